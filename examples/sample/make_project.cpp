// Describes the sample product as a Borvane project and saves it as a project file:
//   make_sample_project PRODUCT_FOLDER PROJECT_FILE
// The project's output is HelloSetup.exe in the folder "installer" beside the product folder.
#include <stdio.h>
#include <windows.h>

#include "classlib.h"
#include "dataarray.h"
#include "projectfile.h"

namespace {

// Has the form of a message box routine, but prints the text and answers IDOK at once, whatever
// buttons the ignored second parameter asks for.
int PrintBox(const char* text, UINT)
{
    printf("message: %s\n", text);
    return IDOK;
}

CString FullFolder(const char* path)
{
    char full[MAX_PATH];
    GetFullPathNameA(path, MAX_PATH, full, nullptr);
    CString folder(full);
    // The callers append names directly, as in product + "licence.txt", so the result must end
    // with a backslash.
    if (folder.Right(1) != "\\")
        folder += "\\";
    return folder;
}

// The whole text file.
bool ReadTextFile(const CString& path, CString* text)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    char buffer[4096];
    DWORD got = 0;
    bool ok = ReadFile(file, buffer, sizeof buffer - 1, &got, nullptr) != FALSE;
    CloseHandle(file);
    // Ends the text behind the bytes read; after a failed read the NUL goes to index 0 and the
    // text is empty.
    buffer[ok ? got : 0] = 0;
    *text = buffer;
    return ok;
}

} // namespace

// Exit codes: 2 for a wrong argument count, 1 when no files are found, the licence cannot be read
// or saving fails, 0 on success. Saving comes last, so an earlier failure leaves an existing
// project file untouched.
int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: make_sample_project PRODUCT_FOLDER PROJECT_FILE\n");
        return 2;
    }
    AfxSetMessageBoxHook(PrintBox);
    CString product = FullFolder(argv[1]);

    CDataArray project;
    CData* version = project.m_versions.AddNew();
    version->m_strTitle = "Hello Sample";
    version->m_strInstallFolder = "#Program Files#\\Hello Sample";
    version->m_sourceFolders.SetSize(1);
    version->m_sourceFolders[0] = product;
    version->m_fileLists.SetSize(1);
    CFileItemArray& files = *version->m_fileLists[0];
    files.ScanFolder(product, product, TRUE);
    if (files.GetSize() == 0) {
        fprintf(stderr, "no files in %s\n", (LPCSTR)product);
        return 1;
    }
    files.FreeIndex();
    for (INT_PTR i = 0; i < files.GetSize(); i++) {
        CFileItem& item = *files[i];
        // The whole stored path is compared, ignoring case: HELLO.EXE matches, bin\hello.exe does
        // not.
        if (item.m_strPath.CompareNoCase("hello.exe") == 0) {
            item.m_strMenuFolder = "#Title";
            item.m_strMenuName = "#Title";
            item.m_strIconFile = "hello.exe";
            item.m_strDesktopName = "#Title";
        } else if (item.m_strPath.CompareNoCase("readme.txt") == 0) {
            // The End page's View button opens it.
            item.SetFlags(FIO_VIEW | (FIO_WHEN_ENDBUTTON << FIO_WHENSHIFT), FIO_WHENMASK);
        }
    }
    // Built again only after the loop, so that it is made from the items' final fields.
    files.BuildIndex();
    // The licence page shows the product's licence (text 3 of its group) with its agreement.
    CString licence;
    if (!ReadTextFile(product + "licence.txt", &licence)) {
        fprintf(stderr, "cannot read %slicence.txt\n", (LPCSTR)product);
        return 1;
    }
    version->m_texts[2]->SetAtGrow(3, licence);
    // Clears bit 2 and keeps the others: 0x0F would become 0x0B.
    version->m_dwPageFlags &= ~(1u << 2);
    version->m_strUninstallerName = "Uninstal.exe";
    version->m_strUninstallerFolder = "#Title";
    version->m_strUninstallerShortcut = "Uninstall #Title";
    project.m_nCurrent = 0;
    project.m_strOutputPath = FullFolder(product + "..") + "installer\\HelloSetup.exe";

    if (!SaveProjectFile(project, argv[2]))
        return 1;
    printf("project %s: %d files from %s\n", argv[2], (int)files.GetSize(), (LPCSTR)product);
    return 0;
}
