// Reads a built installation program as the installation program does and checks every entry's
// data against the project's source files:
//   checkpackage INSTALLER PROJECT_FILE
// Prints the records, the data pieces and every entry; exit code 0 when everything checks out.
#include <stdio.h>
#include <windows.h>

#include "classlib.h"
#include "dataarray.h"
#include "package_check.h"
#include "projectfile.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: checkpackage INSTALLER PROJECT_FILE\n");
        return 2;
    }
    CDataArray project;
    if (!LoadProjectFile(project, argv[2]))
        return 2;
    SourceLookup lookup = [&project](int v, const std::string& path) -> std::string {
        if (v < 0 || v >= project.m_versions.GetSize())
            return "";
        int folder;
        if (!project.m_versions[v]->FindFile(path.c_str(), folder))
            return "";
        return (LPCSTR)(project.m_versions[v]->GetSourceFolder(folder) + path.c_str());
    };
    PackageReport report = CheckPackage(argv[1], lookup);

    printf("package marker at %u; %d records; data area %u bytes in %d file(s):",
           report.markerOffset, (int)report.records.size(), report.dataLength,
           (int)report.pieceLengths.size());
    for (uint32_t length : report.pieceLengths)
        printf(" %u", length);
    printf("\n");
    for (size_t v = 0; v < report.entries.size(); v++) {
        printf("version %d: %d entries\n", (int)v, (int)report.entries[v].size());
        for (const CheckedEntry& e : report.entries[v])
            printf("  %-24s size %8u  packed %8u  at %8u  %s\n", e.path.c_str(), e.size, e.packed,
                   e.offset,
                   e.unpacked ? "unpacked and checked" : (e.packed ? "NOT CHECKED" : "no data"));
    }
    if (!report.ok()) {
        printf("ERRORS:\n%s", report.ErrorText().c_str());
        return 1;
    }
    printf("All entries check out.\n");
    return 0;
}
