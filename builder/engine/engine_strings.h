// String-table ids of the build engine (the compression error is in build_strings.h; "Please
// insert disk number %d." is the wizard text 2014 of wiztexts.rc).
#pragma once

#define IDS_BUILD_UNINSTALLER         1009
#define IDS_BUILD_ICON_NOT_IN_SOURCE  1074
#define IDS_BUILD_ASK_STOP            1076
#define IDS_BUILD_ADD                 1081
#define IDS_BUILD_NO_FILE             1106
#define IDS_BUILD_RESULT              1151
#define IDS_BUILD_FILE_COUNT          1152
#define IDS_BUILD_TOTAL_UNPACKED      1153
#define IDS_BUILD_TOTAL_PACKED        1154
#define IDS_BUILD_PROGRAM_SIZE        1155
#define IDS_BUILD_UNINST_FOLDER_EMPTY 1181
#define IDS_BUILD_FOLDERS_DIFFER      1183
#define IDS_BUILD_UNINST_FOLDER_DIFF  1184
#define IDS_BUILD_WARNINGS_CONTINUE   1185
#define IDS_BUILD_DISK_NOT_EMPTY      1186
#define IDS_BUILD_CANNOT_BUILD        1248
#define IDS_BUILD_SAME_PATH           1249
#define IDS_BUILD_BAD_ICON_NAME       1279
#define IDS_BUILD_BAD_ICON_FOLDER     1280
#define IDS_BUILD_INTERNAL_ERROR      1328
#define IDS_BUILD_INSERT_DISK         2014
#define IDS_BUILD_DISK_ERROR          2015

// Builds that cannot give a sound installation program.
#define IDS_BUILD_NO_STUB             1901
#define IDS_BUILD_NO_TEMP_FILE        1902
#define IDS_BUILD_NO_UNINSTALLER      1903
#define IDS_BUILD_TOO_LARGE           1904
#define IDS_BUILD_TOO_MANY_VERSIONS   1905
#define IDS_BUILD_NO_WIZARD_LAYOUT    1906
// Limits of what the installer and uninstaller read: the project is refused.
#define IDS_BUILD_KEY_TOO_LONG        1909
#define IDS_BUILD_UNINST_TEXT_LONG    1910
#define IDS_BUILD_UNINST_TEXT_COUNT   1911
#define IDS_BUILD_ENTRY_TOO_LONG      1912
#define IDS_BUILD_RECORD_TOO_LARGE    1913
#define IDS_BUILD_TITLE_TOO_LONG      1917
// A shortcut whose path may not fit on the end user's computer.
#define IDS_BUILD_SHORTCUT_TOO_LONG   1918
// A custom destination folder that no computer can resolve.
#define IDS_BUILD_BAD_CUSTOM_FOLDER   1925
// A volume file of an earlier build that stays beside the new output.
#define IDS_BUILD_VOLUME_NOT_DELETED  1926
// Where the output cannot go, and what a build that cannot put its output in place says.
#define IDS_BUILD_OUTPUT_NO_FOLDER    1940
#define IDS_BUILD_OUTPUT_IS_FOLDER    1941
#define IDS_BUILD_VOLUME_IS_FOLDER    1942
#define IDS_BUILD_NOT_REPLACED        1943
#define IDS_BUILD_EARLIER_NOT_DELETED 1944
#define IDS_BUILD_EARLIER_NOT_RESTORED 1945
#define IDS_BUILD_IN_USE              1946
#define IDS_BUILD_NOT_WRITABLE        1947
#define IDS_BUILD_DISK_FULL_KEPT      1948
#define IDS_BUILD_CANNOT_WRITE        1949
// The temporary files that builds whose process was killed left in the output's folder.
#define IDS_BUILD_LEFTOVER_KEPT       1950
#define IDS_BUILD_LEFTOVER_DELETED    1951
#define IDS_BUILD_LEFTOVER_PUT_BACK   1952
#define IDS_BUILD_LEFTOVER_PLACED     1953
#define IDS_BUILD_LEFTOVER_UNSETTLED  1954
#define IDS_BUILD_LEFTOVER_NOT_OURS   1955
#define IDS_BUILD_VOLUME_PATH_TOO_LONG 1956
#define IDS_BUILD_NO_TEMP_NAME        1957
#define IDS_BUILD_OUTPUT_PATH_TOO_LONG 1958
// Added to a refusal when an earlier installation program is there, kept as it was.
#define IDS_BUILD_EARLIER_LEFT        1959
#define IDS_BUILD_EARLIER_KEPT_ROOM   1960
// A killed build's placing that could be finished neither way.
#define IDS_BUILD_LEFTOVER_INCOMPLETE 1961
#define IDS_BUILD_LEFTOVER_INCOMPLETE_KEPT 1962
#define IDS_BUILD_LEFTOVER_INCOMPLETE_NEW 1963
// A killed build's placing finished one way: the files of the other program deleted, and the
// program now in place, whole.
#define IDS_BUILD_LEFTOVER_NEW_DELETED 1964
#define IDS_BUILD_LEFTOVER_EARLIER_DELETED 1965
#define IDS_BUILD_LEFTOVER_BACK_WHOLE 1966
#define IDS_BUILD_LEFTOVER_FORWARD_WHOLE 1967
// An incomplete program found by a build that writes it anew, and one whose record goes because
// nothing of it is left or the earlier program is back, whole.
#define IDS_BUILD_LEFTOVER_INCOMPLETE_FOUND 1968
#define IDS_BUILD_LEFTOVER_INCOMPLETE_GONE 1969
#define IDS_BUILD_LEFTOVER_INCOMPLETE_BACK 1970
// A file that a killed build left of a program made whole since, which cannot be deleted yet.
#define IDS_BUILD_LEFTOVER_REPLACED_KEPT 1971
// Every temporary name taken, some by builds that still run.
#define IDS_BUILD_NO_TEMP_NAME_BUSY   1972
// A source that another program changed under every read of it.
#define IDS_BUILD_SOURCE_CHANGING     1973
// The lock under which builds place their files into a folder: waited for, or not to be had.
#define IDS_BUILD_PLACING_WAITS       1974
#define IDS_BUILD_PLACING_LOCK_FAILED 1975
// A file of the placing that went missing under it: the build's new file, or an earlier one.
#define IDS_BUILD_NEW_FILE_MISSING    1976
#define IDS_BUILD_EARLIER_MISSING     1977
// Every temporary name taken, some by the files that builds which did not end left there.
#define IDS_BUILD_NO_TEMP_NAME_LEFT   1978
// An earlier file that another program has open, so that it cannot be moved aside.
#define IDS_BUILD_HELD_OPEN           1979

// An icon file without the five accepted images.
#define IDS_INVALID_ICON_FILE         1265
