// What the temporary names cost when the short ones are taken: a build's stage (COutputStage)
// gives an output P.exe and its volumes P.D01 to P.DNN a temporary name each (Add), then places
// them over an earlier program of as many files, each moved aside under a temporary name of its
// own (PlaceAll). The folder is set up three ways:
// - "free": nothing else in it;
// - "running": the 256 names "~bv00" to "~bvff" taken, half by the files of a build that runs
//   (a record of this process), half by a user's files;
// - "killed": the same, the build's record left as a killed build leaves it.
// For each the program prints the time of the names given while writing, of the placing, and
// the message where the stage ends the build. A program to run by hand, not a test:
//   bash scripts/wine-session.sh start build/wine
//   bash scripts/wine-run.sh build/wine build/bin/names_bench.exe [work folder] [volumes]
//   bash scripts/wine-session.sh stop build/wine
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "build_engine.h"
#include "build_log.h"
#include "build_records.h"
#include "classlib.h"
#include "custom_exception.h"

namespace {

class QuietLog : public CBuildLog
{
public:
    void AddLine(const char*) override {}
    void SetResult(UINT, uint32_t, uint32_t) override {}
};

const char kRecords[] = "Software\\Vantorel\\Parcelon\\Build files";

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return (double)(to.QuadPart - from.QuadPart) / (double)frequency.QuadPart;
}

void WriteText(const std::string& path, const char* text)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    DWORD written = 0;
    WriteFile(file, text, lstrlenA(text), &written, NULL);
    CloseHandle(file);
}

// Empties the folder (its files only) or makes it.
void EmptyFolder(const std::string& folder)
{
    CreateDirectoryA(folder.c_str(), NULL);
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            DeleteFileA((folder + data.cFileName).c_str());
    while (FindNextFileA(find, &data));
    FindClose(find);
}

std::string VolumePath(const std::string& folder, int k)
{
    char name[16];
    snprintf(name, sizeof name, k ? "P.D%02d" : "P.exe", k);
    return folder + name;
}

void Run(const char* how, const std::string& folder, int volumes)
{
    EmptyFolder(folder);
    RegDeleteTreeA(HKEY_CURRENT_USER, kRecords);
    for (int k = 0; k <= volumes; k++)
        WriteText(VolumePath(folder, k), "earlier");
    std::unique_ptr<CBuildRecord> other;
    if (std::string(how) != "free") {
        other.reset(new CBuildRecord);
        for (int i = 0; i < 256; i++) {
            char name[8];
            snprintf(name, sizeof name, "~bv%02x", i);
            if (i < 128)
                other->MakeFile((folder + name).c_str(), CBuildRecord::kNew, (folder + "K.exe").c_str());
            else
                WriteText(folder + name, "a user's file");
        }
        if (std::string(how) == "killed")
            other.reset();
    }
    LARGE_INTEGER begin, written, placed;
    std::string message;
    QuietLog log;
    QueryPerformanceCounter(&begin);
    written = placed = begin;
    {
        CBuildRecord record;
        COutputStage stage(VolumePath(folder, 0).c_str(), record);
        try {
            for (int k = 0; k <= volumes; k++) {
                CString temp = stage.Add(VolumePath(folder, k).c_str());
                WriteText((LPCSTR)temp, "new");
                stage.Finished(temp);
            }
            QueryPerformanceCounter(&written);
            stage.PlaceAll(&log);
            QueryPerformanceCounter(&placed);
        } catch (CException* e) {
            char text[1024] = "";
            e->GetErrorMessage(text, sizeof text);
            message = text;
            e->Delete();
        }
    }
    if (message.empty())
        printf("%-8s %d files named while writing in %.2f s, placed in %.2f s\n", how, volumes + 1,
               Seconds(begin, written), Seconds(written, placed));
    else
        printf("%-8s failed: %s\n", how, message.c_str());
    other.reset();
    RegDeleteTreeA(HKEY_CURRENT_USER, kRecords);
    EmptyFolder(folder);
}

}  // namespace

int main(int argc, char** argv)
{
    char current[MAX_PATH];
    GetCurrentDirectoryA(sizeof current, current);
    std::string folder = argc > 1 ? argv[1] : std::string(current) + "\\names_bench";
    if (folder.back() != '\\')
        folder += "\\";
    int volumes = argc > 2 ? atoi(argv[2]) : 90;
    if (volumes < 0 || volumes > 99)
        volumes = 90;
    for (const char* how : {"free", "running", "killed"})
        Run(how, folder, volumes);
    return 0;
}
