// The preview installation program: the wizard of the project without any file, started at once.
#include "builder.h"
#include "custom_exception.h"
#include "dataarray.h"
#include "engine_strings.h"
#include "headerrecords.h"
#include "pack_writer.h"
#include "versionrecords.h"

void CBuilder::Preview(CDataArray* pProject, const char* pszPath, int nPage)
{
    m_pProject = pProject;
    m_pLog = nullptr;
    // A previous preview that still runs keeps its file; the new one waits until it has ended.
    if (!pszPath || !*pszPath)
        return;
    if (GetFileAttributesA(pszPath) != INVALID_FILE_ATTRIBUTES && !DeleteFileA(pszPath))
        return;
    try {
        CFile file;
        CFileException* error = new CFileException;
        if (!file.Open(pszPath, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite,
                       error))
            throw error;
        error->Delete();
        uint32_t stubLength = WriteStub(&file, 500, pProject);
        WORD markerWord = kPackageMarkerWord;
        DWORD markerTag = kPackageMarkerTag;
        file.Write(&markerWord, 2);
        file.Write(&markerTag, 4);
        if (stubLength == 0) {
            file.Abort();
            DeleteFileA(pszPath);
            throw new cCustomException(IDS_BUILD_NO_STUB);
        }
        CPackWriter writer(&file);
        WriteProjectToPackage(writer, *pProject, nPage);
        for (INT_PTR v = 0; v < pProject->m_versions.GetSize(); v++)
            WriteVersionToPackage(writer, *pProject->m_versions[v], *pProject);
        WritePreviewSelector(writer, file, nPage == -1 ? 0xFFFF : (WORD)nPage,
                             (WORD)pProject->m_nCurrent);
        writer.WriteHeader(kRecordEnd, 0, 0);
        DWORD zero = 0;
        file.Write(&zero, 4);
        file.Close();

        // The path is the application name, so that no part of it is read as a command line.
        STARTUPINFOA startup;
        memset(&startup, 0, sizeof startup);
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_SHOWNORMAL;
        PROCESS_INFORMATION process;
        if (CreateProcessA(pszPath, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                           &startup, &process)) {
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
    } catch (CException* e) {
        e->ReportError();
        e->Delete();
    } catch (...) {
    }
}
