// Builds the installation program of a project file without the builder's window:
//   buildproject PROJECT_FILE [OUTPUT_FILE] [/P KB]
// The build log goes to the standard output (one tab-separated row per log line: text, status,
// size, packed size, ratio); message boxes are printed and answered as an unattended build
// answers them (Yes to questions, OK to notices, Cancel to disk prompts). /P sets the maximum
// part size in kilobytes. Exit code 0 when the installation program was written.
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

#include "build_engine.h"
#include "build_log.h"
#include "builder.h"
#include "classlib.h"
#include "dataarray.h"
#include "projectfile.h"

namespace {

int AnswerBox(const char* text, UINT type)
{
    printf("[message] %s\n", text);
    switch (type & MB_TYPEMASK) {
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return IDYES;
    case MB_OKCANCEL:
    case MB_RETRYCANCEL:
        return IDCANCEL;
    default:
        return IDOK;
    }
}

class ConsoleLog : public CBuildLog
{
public:
    ~ConsoleLog() { Flush(); }
    void AddLine(const char* pszText) override
    {
        Flush();
        m_line = pszText;
        m_pending = true;
    }
    void SetResult(UINT nStatusId, uint32_t nSize, uint32_t nPackedSize) override
    {
        CString status;
        status.LoadString(nStatusId);
        char ratio[32] = "-";
        if (nSize != 0 && nPackedSize != 0)
            snprintf(ratio, sizeof ratio, "%.1f%%", 100.0 * nPackedSize / nSize);
        printf("%s\t%s\t%u\t%u\t%s\n", (LPCSTR)m_line, (LPCSTR)status, nSize, nPackedSize, ratio);
        m_pending = false;
    }
    void Flush()
    {
        if (m_pending)
            printf("%s\n", (LPCSTR)m_line);
        m_pending = false;
    }

private:
    CString m_line;
    bool m_pending = false;
};

ULONGLONG FileLength(const char* path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data))
        return 0;
    return ((ULONGLONG)data.nFileSizeHigh << 32) | data.nFileSizeLow;
}

} // namespace

int main(int argc, char** argv)
{
    const char* projectPath = nullptr;
    const char* outputPath = nullptr;
    long partKB = -1;
    for (int i = 1; i < argc; i++) {
        if ((argv[i][0] == '/' || argv[i][0] == '-') && (argv[i][1] == 'P' || argv[i][1] == 'p') &&
            i + 1 < argc)
            partKB = strtol(argv[++i], nullptr, 10);
        else if (!projectPath)
            projectPath = argv[i];
        else if (!outputPath)
            outputPath = argv[i];
    }
    if (!projectPath) {
        fprintf(stderr, "usage: buildproject PROJECT_FILE [OUTPUT_FILE] [/P KB]\n");
        return 2;
    }
    setvbuf(stdout, nullptr, _IONBF, 0);
    AfxSetMessageBoxHook(AnswerBox);

    CDataArray project;
    if (!LoadProjectFile(project, projectPath))
        return 2;
    if (outputPath) {
        char full[MAX_PATH];
        GetFullPathNameA(outputPath, MAX_PATH, full, nullptr);
        project.m_strOutputPath = full;
    }
    if (partKB >= 0)
        project.m_dwMaxPartSize = (DWORD)partKB;
    CString output = project.m_strOutputPath;
    CString folder = output.Left(output.ReverseFind('\\'));
    CreateDirectoryA(folder, nullptr);

    BOOL written;
    {
        ConsoleLog log;
        CBuilder builder;
        written = builder.Build(&project, &log);
    }
    // The build's own result: an earlier program left in place by a build that failed is none.
    if (!written) {
        printf("\nNo installation program was written.\n");
        return 1;
    }
    // Named as the build named its files.
    output = ListedPath(output);
    printf("\nInstallation program: %s (%llu bytes)\n", (LPCSTR)output,
           (unsigned long long)FileLength(output));
    for (int k = 1; k < 100; k++) {
        CString volume = GetVolumeName(output, k);
        if (GetFileAttributesA(volume) == INVALID_FILE_ATTRIBUTES)
            break;
        printf("Volume %d: %s (%llu bytes)\n", k, (LPCSTR)volume,
               (unsigned long long)FileLength(volume));
    }
    return 0;
}
