// The preview package: its records, and the program started from it.
#include <gtest/gtest.h>
#include <windows.h>

#include "builder.h"
#include "engine_test_support.h"
#include "guitest.h"
#include "package_format.h"
#include "package_records.h"

using namespace enginetest;

namespace {

// Counts the processes that this test program starts (they join its job).
class ProcessCounter
{
public:
    ProcessCounter()
    {
        job_ = CreateJobObjectA(nullptr, nullptr);
        assigned_ = job_ && AssignProcessToJobObject(job_, GetCurrentProcess());
    }
    ~ProcessCounter()
    {
        if (job_)
            CloseHandle(job_);
    }
    bool ready() const { return assigned_; }
    DWORD Started() const
    {
        JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info = {};
        QueryInformationJobObject(job_, JobObjectBasicAccountingInformation, &info, sizeof info,
                                  nullptr);
        return info.TotalProcesses;
    }
    // Ends the programs started from this test (a preview wizard waits for its user): those of
    // its job, and the owner of the preview's wizard window once it shows (under Wine the job's
    // process list may stay empty; a preview left running would hold the test's output open).
    void StopStarted() const
    {
        if (StopJobProcesses())
            return;
        guitest::WaitUntil([&] { return StopWizardOwners(); }, 30000);
    }

private:
    // Ends every process that owns a background window of the installation program; false when
    // there is none. The test holds the screen lock, so no other test's window is among them.
    static bool StopWizardOwners()
    {
        bool found = false;
        for (int n = 0; n < 16; ++n) {
            HWND w = FindWindowA("RovelClass", nullptr);
            if (!w)
                break;
            DWORD pid = 0;
            GetWindowThreadProcessId(w, &pid);
            HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
            if (!process || pid == GetCurrentProcessId())
                break;
            TerminateProcess(process, 0);
            WaitForSingleObject(process, 5000);
            CloseHandle(process);
            found = true;
        }
        return found;
    }

    // Ends the processes of the job but this one; false when there was none to end.
    bool StopJobProcesses() const
    {
        bool ended = false;
        struct
        {
            JOBOBJECT_BASIC_PROCESS_ID_LIST list;
            ULONG_PTR more[63];
        } ids = {};
        ids.list.NumberOfAssignedProcesses = 64;
        if (!QueryInformationJobObject(job_, JobObjectBasicProcessIdList, &ids, sizeof ids, nullptr))
            return false;
        for (DWORD i = 0; i < ids.list.NumberOfProcessIdsInList; i++) {
            DWORD pid = (DWORD)ids.list.ProcessIdList[i];
            if (pid == GetCurrentProcessId())
                continue;
            HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
            if (process) {
                TerminateProcess(process, 0);
                WaitForSingleObject(process, 5000);
                CloseHandle(process);
                ended = true;
            }
        }
        return ended;
    }

    HANDLE job_;
    bool assigned_ = false;
};

ProcessCounter& Counter()
{
    static ProcessCounter counter;
    return counter;
}

std::unique_ptr<CDataArray> PreviewProject()
{
    auto project = NewProject(MakeFolder("preview_src"), "");
    AddVersion(*project, MakeFolder("preview_src2"));
    project->m_nCurrent = 1;
    return project;
}

} // namespace

TEST(Preview, RecordsAndSelector)
{
    ASSERT_TRUE(Counter().ready());
    struct Case
    {
        int page;
        uint16_t stored;
    };
    for (const Case& c : {Case{-1, 0xFFFF}, Case{3, 3}}) {
        SCOPED_TRACE(c.page);
        // A path with spaces: the program is named as the application, not by a command line.
        std::string path =
            MakeFolder("preview dir " + std::to_string(c.page)) + "pre view.exe";
        auto project = PreviewProject();
        MessageBoxScript script;
        DWORD before = Counter().Started();
        CBuilder builder;
        builder.Preview(project.get(), path.c_str(), c.page);
        EXPECT_TRUE(script.boxes.empty());
        EXPECT_EQ(before + 1, Counter().Started());
        Counter().StopStarted();
        PackageReport report = CheckPackage(path, ProjectSources(*project));
        ASSERT_TRUE(report.ok()) << report.ErrorText();
        std::vector<uint16_t> ids;
        for (const CheckedRecord& r : report.records)
            if (r.id != kRecordWizardBitmaps)
                ids.push_back(r.id);
        std::vector<uint16_t> expected = {kRecordSetupSettings,        kRecordVersionRecord,
                                          kRecordVersionUninstallData, kRecordVersionRecord,
                                          kRecordVersionUninstallData, kRecordPreviewSelector,
                                          kRecordEnd};
        EXPECT_EQ(expected, ids);
        EXPECT_EQ(0u, report.records.back().size);
        EXPECT_EQ(kPreviewSelectorSize, report.records[report.records.size() - 2].size);
        EXPECT_TRUE(report.hasPreview);
        EXPECT_EQ(c.stored, report.previewPage);
        EXPECT_EQ(1, report.previewVersion);
        EXPECT_EQ(0u, report.dataLength);
        EXPECT_EQ(std::vector<uint32_t>{0}, report.pieceLengths);
    }
}

// While the previous preview's file is in use, a new preview writes and starts nothing.
TEST(Preview, PreviousPreviewStillRunning)
{
    ASSERT_TRUE(Counter().ready());
    std::string path = MakeFolder("preview_busy") + "preview.exe";
    WriteBytes(path, "the running preview");
    HANDLE running = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, running);
    auto project = PreviewProject();
    MessageBoxScript script;
    DWORD before = Counter().Started();
    CBuilder builder;
    builder.Preview(project.get(), path.c_str(), -1);
    EXPECT_EQ(before, Counter().Started());
    EXPECT_TRUE(script.boxes.empty());
    CloseHandle(running);
    EXPECT_EQ(19u, FileSize(path));
    // Once it has ended, the next preview works.
    builder.Preview(project.get(), path.c_str(), -1);
    EXPECT_EQ(before + 1, Counter().Started());
    Counter().StopStarted();
    EXPECT_GT(FileSize(path), 1020u);
}

TEST(Preview, EmptyPathDoesNothing)
{
    auto project = PreviewProject();
    MessageBoxScript script;
    DWORD before = Counter().Started();
    CBuilder builder;
    builder.Preview(project.get(), "", 0);
    EXPECT_EQ(before, Counter().Started());
    EXPECT_TRUE(script.boxes.empty());
}
