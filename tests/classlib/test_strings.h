// String ids of the test program's string table.
#pragma once
#define IDS_TEST_GREETING 1000
#define IDS_TEST_QUESTION 1076
#define IDS_TEST_FORMAT 1100
#define IDS_TEST_MISSING 1999
