// Builds that end early: every failure deletes the output and the temporary data file, and says
// why (a cancel says nothing).
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <set>

#include "build_engine.h"
#include "build_progress.h"
#include "build_strings.h"
#include "builder.h"
#include "engine_strings.h"
#include "engine_test_support.h"
#include "source_file.h"
#include "guitest.h"
#include "testio.h"

using namespace enginetest;

namespace {

// The failure tests compare the data files left in the temporary folder before and after a build.
// Other test programs running at the same time build into the shared temporary folder too, so
// this program gets a temporary folder of its own.
class OwnTemporaryFolder : public ::testing::Environment
{
public:
    void SetUp() override
    {
        std::string folder = MakeFolder("engine_build_temp");
        SetEnvironmentVariableA("TMP", folder.c_str());
        SetEnvironmentVariableA("TEMP", folder.c_str());
    }
};
const ::testing::Environment* const ownTemporaryFolder =
    ::testing::AddGlobalTestEnvironment(new OwnTemporaryFolder);

// The data files that builds leave in the temporary folder.
std::set<std::string> TempDataFiles()
{
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    std::set<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((std::string(folder) + "imp*.tmp").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do
            names.insert(found.cFileName);
        while (FindNextFileA(find, &found));
        FindClose(find);
    }
    return names;
}

std::unique_ptr<CDataArray> SmallProject(const std::string& name, std::string& out)
{
    std::string src = MakeFolder(name + "_src");
    out = MakeFolder(name + "_out") + "setup.exe";
    WriteBytes(src + "a.txt", MixedBytes(5000, 1));
    WriteBytes(src + "big.dat", MixedBytes(3000000, 2));
    auto project = NewProject(src, out);
    AddItem(*project, "a.txt");
    AddItem(*project, "big.dat");
    return project;
}

// Follows the positions that a build shows; optionally asks for a cancel once packing has moved.
struct ProgressWatch
{
    std::vector<int> positions;
    bool cancelWhilePacking = false;
    bool asked = false;
    // Queue a message at every shown position, as a busy window would.
    bool keepPosting = false;
    static void Display(CBuilder* builder, int position, void* user)
    {
        ProgressWatch* watch = static_cast<ProgressWatch*>(user);
        watch->positions.push_back(position);
        if (watch->keepPosting)
            PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
        if (watch->cancelWhilePacking && !watch->asked && builder->m_nCurrentSize > 1000000 &&
            position > builder->m_nStepStart) {
            // What the Build page's Cancel button does: set the request and queue a message.
            builder->m_nCancelRequest = 1;
            PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
            watch->asked = true;
        }
    }
    ProgressWatch() { SetBuildProgressDisplay(Display, this); }
    ~ProgressWatch() { SetBuildProgressDisplay(nullptr, nullptr); }
};

} // namespace

TEST(BuildFailure, NoFileToInstallAnsweredNoDeletesTheOutput)
{
    for (int answer : {IDNO, IDYES}) {
        std::string out = MakeFolder("nofile_out") + "setup.exe";
        auto project = NewProject(MakeFolder("nofile_src"), out);
        RecordingLog log;
        MessageBoxScript script([&](const std::string&, unsigned) { return answer; });
        CBuilder builder;
        builder.Build(project.get(), &log);
        ASSERT_EQ(1u, script.boxes.size());
        EXPECT_EQ(LoadText(IDS_BUILD_NO_FILE), script.boxes[0].text);
        EXPECT_EQ((unsigned)(MB_YESNO | MB_ICONINFORMATION), script.boxes[0].type);
        EXPECT_EQ(answer == IDYES, FileExists(out));
        EXPECT_EQ(answer == IDYES, log.Find("Result :") != nullptr);
        if (answer == IDYES) {
            PackageReport report = CheckPackage(out, ProjectSources(*project));
            EXPECT_TRUE(report.ok()) << report.ErrorText();
            EXPECT_TRUE(report.entries[0].empty());
        }
    }
}

TEST(BuildFailure, LockedSourceGivesTheFileErrorAndDeletesTheOutput)
{
    std::string out;
    auto project = SmallProject("locked", out);
    std::string locked = (LPCSTR)(project->m_versions[0]->m_sourceFolders[0] + "big.dat");
    HANDLE hold = CreateFileA(locked.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, hold);
    std::set<std::string> before = TempDataFiles();
    RecordingLog log;
    MessageBoxScript script;
    CBuilder builder;
    builder.Build(project.get(), &log);
    CloseHandle(hold);
    ASSERT_EQ(1u, script.boxes.size());
    EXPECT_NE(std::string::npos, script.boxes[0].text.find("big.dat")) << script.boxes[0].text;
    EXPECT_FALSE(FileExists(out));
    EXPECT_EQ(before, TempDataFiles());
    EXPECT_EQ(nullptr, log.Find("Result :"));
}

TEST(BuildFailure, CancelWhilePackingEndsSilently)
{
    std::string out;
    auto project = SmallProject("cancel", out);
    std::set<std::string> before = TempDataFiles();
    RecordingLog log;
    MessageBoxScript script;
    ProgressWatch watch;
    watch.cancelWhilePacking = true;
    CBuilder builder;
    builder.Build(project.get(), &log);
    ASSERT_TRUE(watch.asked);
    EXPECT_TRUE(builder.m_bStopped);
    // Only the question; the cancel is not reported as a compression error.
    ASSERT_EQ(1u, script.boxes.size());
    EXPECT_EQ(LoadText(IDS_BUILD_ASK_STOP), script.boxes[0].text);
    EXPECT_EQ((unsigned)(MB_YESNO | MB_ICONQUESTION), script.boxes[0].type);
    EXPECT_FALSE(FileExists(out));
    EXPECT_EQ(before, TempDataFiles());
    // The log keeps what was written.
    EXPECT_NE(nullptr, log.Find("a.txt"));
    EXPECT_NE(nullptr, log.Find("big.dat"));
    EXPECT_EQ(nullptr, log.Find("Result :"));
    EXPECT_EQ(nullptr, log.Find(LoadText(IDS_BUILD_INTERNAL_ERROR)));
}

// A failure that is no error the build knows (a fault of the builder itself) ends the build with
// "Internal error." in the log and in a message, the one that an unattended build writes on the
// standard error; the output and the temporary data file go.
TEST(BuildFailure, InternalErrorIsLoggedAndSaid)
{
    std::string out;
    auto project = SmallProject("internal", out);
    std::set<std::string> before = TempDataFiles();
    RecordingLog log;
    MessageBoxScript script;
    SetBuildProgressDisplay([](CBuilder*, int, void*) { throw 1; }, nullptr);
    CBuilder builder;
    builder.Build(project.get(), &log);
    SetBuildProgressDisplay(nullptr, nullptr);
    ASSERT_EQ(1u, script.boxes.size());
    EXPECT_EQ(LoadText(IDS_BUILD_INTERNAL_ERROR), script.boxes[0].text);
    EXPECT_EQ((unsigned)(MB_OK | MB_ICONSTOP), script.boxes[0].type);
    EXPECT_NE(nullptr, log.Find(LoadText(IDS_BUILD_INTERNAL_ERROR)));
    EXPECT_EQ(nullptr, log.Find("Result :"));
    EXPECT_FALSE(FileExists(out));
    EXPECT_EQ(before, TempDataFiles());
}

// After Yes the packer still has to let go of the file; it must neither show more progress nor
// ask again, however many messages arrive meanwhile.
TEST(BuildFailure, CancelWhilePackingAsksOnlyOnce)
{
    std::string out;
    auto project = SmallProject("cancelonce", out);
    RecordingLog log;
    MessageBoxScript script([](const std::string&, unsigned) { return IDYES; });
    ProgressWatch watch;
    watch.cancelWhilePacking = true;
    watch.keepPosting = true;
    CBuilder builder;
    builder.Build(project.get(), &log);
    ASSERT_TRUE(watch.asked);
    ASSERT_EQ(1u, script.boxes.size());
    EXPECT_EQ(LoadText(IDS_BUILD_ASK_STOP), script.boxes[0].text);
    EXPECT_FALSE(FileExists(out));
    EXPECT_EQ(nullptr, log.Find("Result :"));
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
}

TEST(BuildFailure, CancelAnsweredNoGoesOn)
{
    std::string out;
    auto project = SmallProject("nocancel", out);
    RecordingLog log;
    MessageBoxScript script([](const std::string&, unsigned) { return IDNO; });
    ProgressWatch watch;
    watch.cancelWhilePacking = true;
    CBuilder builder;
    builder.Build(project.get(), &log);
    ASSERT_TRUE(watch.asked);
    ASSERT_EQ(1u, script.boxes.size());
    EXPECT_EQ(0u, builder.m_nCancelRequest);
    EXPECT_FALSE(builder.m_bStopped);
    PackageReport report = CheckPackage(out, ProjectSources(*project));
    EXPECT_TRUE(report.ok()) << report.ErrorText();
    EXPECT_NE(nullptr, log.Find("Result :"));
    // Positions only climb, from the first step to the end.
    for (size_t i = 1; i < watch.positions.size(); i++)
        EXPECT_LE(watch.positions[i - 1], watch.positions[i]);
    ASSERT_FALSE(watch.positions.empty());
    EXPECT_LE(watch.positions.back(), 10000);
}

TEST(BuildFailure, ProjectOfEmptyFilesBuilds)
{
    std::string src = MakeFolder("zero_src");
    std::string out = MakeFolder("zero_out") + "setup.exe";
    WriteBytes(src + "a.txt", "");
    WriteBytes(src + "b.txt", "");
    auto project = NewProject(src, out);
    AddItem(*project, "a.txt");
    AddItem(*project, "b.txt");
    RecordingLog log;
    MessageBoxScript script;
    ProgressWatch watch;
    CBuilder builder;
    builder.Build(project.get(), &log);
    EXPECT_TRUE(script.boxes.empty());
    PackageReport report = CheckPackage(out, ProjectSources(*project));
    ASSERT_TRUE(report.ok()) << report.ErrorText();
    ASSERT_EQ(2u, report.entries[0].size());
    EXPECT_TRUE(report.entries[0][0].unpacked);
    EXPECT_EQ(report.entries[0][0].offset, report.entries[0][1].offset); // shared
    for (int p : watch.positions) {
        EXPECT_GE(p, 0);
        EXPECT_LE(p, 10000);
    }
}

TEST(BuildFailure, TemporaryFileThatCannotBeCreated)
{
    std::string out;
    auto project = SmallProject("notemp", out);
    WriteBytes(out, "an older installation program");
    RecordingLog log;
    MessageBoxScript script;
    {
        NoTempFolder noTemp;
        CBuilder builder;
        builder.Build(project.get(), &log);
    }
    ASSERT_EQ(1u, script.boxes.size());
    EXPECT_EQ(LoadText(IDS_BUILD_NO_TEMP_FILE), script.boxes[0].text);
    // The build never opened its output: the earlier installation program stays.
    std::vector<uint8_t> kept = ReadFileBytes(out);
    EXPECT_EQ("an older installation program", std::string(kept.begin(), kept.end()));
}

// Limits of the package format are refused before anything is written.
TEST(BuildFailure, TooManyVersionsOrTooMuchData)
{
    {
        std::string out;
        auto project = SmallProject("versions", out);
        for (int v = 1; v < 17; v++) {
            AddVersion(*project, (LPCSTR)project->m_versions[0]->m_sourceFolders[0]);
            AddItem(*project, "a.txt", v);
        }
        RecordingLog log;
        MessageBoxScript script;
        CBuilder builder;
        builder.Build(project.get(), &log);
        ASSERT_EQ(1u, script.boxes.size());
        EXPECT_EQ(LoadText(IDS_BUILD_TOO_MANY_VERSIONS), script.boxes[0].text);
        EXPECT_FALSE(FileExists(out));
        EXPECT_TRUE(log.lines.empty());
    }
    // A sparse file just under 4 GiB: with its packing overhead the data cannot fit, but only
    // data that will be written counts, and the refusal comes after the validation.
    const struct
    {
        const char* name;
        DWORD flags;
        bool sameNameTwice;
        UINT message;
    } hugeCases[] = {
        {"installed", 0, false, IDS_BUILD_TOO_LARGE},
        {"not installed", FIO_NOINSTALL, false, 0},
        {"folder only", FIO_FOLDERONLY, false, 0},
        {"invalid project", 0, true, IDS_BUILD_CANNOT_BUILD},
    };
    for (const auto& c : hugeCases) {
        SCOPED_TRACE(c.name);
        std::string out;
        auto project = SmallProject("huge", out);
        std::string src = (LPCSTR)project->m_versions[0]->m_sourceFolders[0];
        HANDLE file = CreateFileA((src + "huge.bin").c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        DWORD returned = 0;
        DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
        LARGE_INTEGER size;
        size.QuadPart = 0xFFFFF000ll;
        SetFilePointerEx(file, size, nullptr, FILE_BEGIN);
        ASSERT_TRUE(SetEndOfFile(file));
        CloseHandle(file);
        AddItem(*project, "huge.bin")->m_dwFlags |= c.flags;
        if (c.sameNameTwice) {
            std::string second = MakeFolder("huge_second");
            WriteBytes(second + "a.txt", "x");
            project->m_versions[0]->m_sourceFolders.SetSize(2);
            project->m_versions[0]->m_sourceFolders[1] = second.c_str();
            project->m_versions[0]->m_fileLists.SetSize(2);
            AddItem(*project, "a.txt", 0, 1);
        }
        RecordingLog log;
        MessageBoxScript script;
        CBuilder builder;
        builder.Build(project.get(), &log);
        DeleteFileA((src + "huge.bin").c_str());
        if (c.message) {
            ASSERT_EQ(1u, script.boxes.size());
            EXPECT_EQ(LoadText(c.message), script.boxes[0].text);
            EXPECT_FALSE(FileExists(out));
        } else {
            EXPECT_TRUE(script.boxes.empty()) << script.boxes[0].text;
            EXPECT_TRUE(FileExists(out));
        }
    }
}

// A registry key the uninstaller could not take is refused with the validation: no file has been
// packed (no row in the log, no data file) and nothing is written. The Uninstall entry's key is
// made from the title, so a long title is enough.
TEST(BuildFailure, RegistryKeyTooLongForTheUninstallerRefusedBeforePacking)
{
    const std::string uninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
    const struct
    {
        const char* name;
        size_t titleLength;
        size_t removeKeyLength;
        bool refused;
    } cases[] = {
        {"title at the limit", 259 - uninstallKey.size(), 0, false},
        {"title one past the limit", 260 - uninstallKey.size(), 0, true},
        {"key to remove past the limit", 10, 260, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        auto project = SmallProject("longkey", out);
        CData& version = *project->m_versions[0];
        version.m_dwFlags |= VF_CONTROLPANEL;
        version.m_strTitle = CString('t', (int)c.titleLength);
        std::string overlong = uninstallKey + std::string(c.titleLength, 't');
        if (c.removeKeyLength) {
            overlong = std::string(c.removeKeyLength, 'k');
            version.m_removeKeys.Add(("HKEY_CURRENT_USER\\" + overlong).c_str());
        }
        std::set<std::string> before = TempDataFiles();
        RecordingLog log;
        MessageBoxScript script;
        CBuilder builder;
        builder.Build(project.get(), &log);
        if (!c.refused) {
            EXPECT_TRUE(script.boxes.empty());
            EXPECT_TRUE(FileExists(out));
            continue;
        }
        // A long title is named as the title, not as the key the build makes of it.
        char expected[1024];
        if (c.removeKeyLength)
            snprintf(expected, sizeof expected, LoadText(IDS_BUILD_KEY_TOO_LONG).c_str(), (int)overlong.size(), 259,
                     overlong.c_str());
        else
            snprintf(expected, sizeof expected, LoadText(IDS_BUILD_TITLE_TOO_LONG).c_str(), (int)c.titleLength,
                     (int)(259 - uninstallKey.size()), std::string(c.titleLength, 't').c_str());
        ASSERT_EQ(1u, script.boxes.size());
        EXPECT_EQ(expected, script.boxes[0].text);
        // Each line of the message is a line of its own in the build log: a line break inside
        // one shows as a box there.
        std::string text = expected;
        size_t lineBreak = text.find('\n');
        ASSERT_NE(std::string::npos, lineBreak);
        EXPECT_EQ((std::vector<std::string>{text.substr(0, lineBreak), text.substr(lineBreak + 1)}), log.Texts());
        EXPECT_FALSE(FileExists(out));
        EXPECT_EQ(before, TempDataFiles());
    }
}

namespace {

// The builder's resources replaced by those of a damaged module for as long as it exists.
class DamagedResources
{
public:
    explicit DamagedResources(const char* name)
    {
        module_ = LoadLibraryExA((guitest::BinDir() + name).c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE);
        previous_ = AfxGetResourceHandle();
        if (module_)
            AfxSetResourceHandle(module_);
    }
    ~DamagedResources()
    {
        AfxSetResourceHandle(previous_);
        if (module_)
            FreeLibrary(module_);
    }
    bool loaded() const { return module_ != nullptr; }

private:
    HMODULE module_;
    HINSTANCE previous_;
};

} // namespace

// A stub that cannot be restored, a missing uninstaller and one without its data slot: each
// ends the build with its message, and the older installation program stays as it was.
TEST(BuildFailure, DamagedBuilderResources)
{
    const struct
    {
        const char* module;
        unsigned message;
    } cases[] = {
        {"engine_res_nostub.dll", IDS_BUILD_NO_STUB},
        {"engine_res_nouninst.dll", IDS_BUILD_NO_UNINSTALLER},
        {"engine_res_nomarker.dll", IDS_BUILD_NO_UNINSTALLER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.module);
        std::string out;
        auto project = SmallProject("damaged", out);
        project->m_versions[0]->m_strUninstallerName = "Uninstal.exe";
        WriteBytes(out, "an older installation program");
        std::set<std::string> before = TempDataFiles();
        const std::string folder = out.substr(0, out.rfind('\\') + 1);
        auto earlier = FilesOf(folder);
        std::string expected = LoadText(c.message);
        DamagedResources damaged(c.module);
        ASSERT_TRUE(damaged.loaded());
        RecordingLog log;
        MessageBoxScript script;
        CBuilder builder;
        builder.Build(project.get(), &log);
        ASSERT_EQ(1u, script.boxes.size());
        EXPECT_EQ(expected, script.boxes[0].text);
        EXPECT_TRUE(earlier == FilesOf(folder)) << "the older program changed";
        EXPECT_EQ(before, TempDataFiles());
    }
}

// The application quitting while a file is packed: the build ends silently, deletes its output,
// and the quit message stays for the application, with exit code 1.
TEST(BuildFailure, QuitWhilePacking)
{
    std::string out;
    auto project = SmallProject("quit", out);
    RecordingLog log;
    MessageBoxScript script;
    struct Quit
    {
        static void Display(CBuilder* builder, int position, void* user)
        {
            bool& posted = *static_cast<bool*>(user);
            if (!posted && builder->m_nCurrentSize > 1000000 && position > builder->m_nStepStart) {
                PostQuitMessage(0);
                posted = true;
            }
        }
    };
    bool posted = false;
    SetBuildProgressDisplay(Quit::Display, &posted);
    CBuilder builder;
    builder.Build(project.get(), &log);
    SetBuildProgressDisplay(nullptr, nullptr);
    ASSERT_TRUE(posted);
    EXPECT_TRUE(script.boxes.empty());
    EXPECT_FALSE(FileExists(out));
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(1, (int)msg.wParam);
}

// A rebuild that does not succeed, wherever and however it ends, leaves the output's folder as it
// was: the earlier installation program and each of its volumes byte for byte (a volume of an
// earlier, larger build among them), nothing of its own (no temporary file), and it says what
// stopped it. The rebuild would write P.exe and P.D01 to P.D03 or so.
TEST(BuildFailure, RebuildThatDoesNotSucceedLeavesTheFolderAsItWas)
{
    struct Case
    {
        const char* name;
        const char* heldSource;  // a source held open without sharing
        const char* heldEarlier; // an earlier file held open for reading and writing, not deleting
        const char* folder;      // a folder in place of the earlier file of this name
        bool cancel;             // Cancel while packing, answered Yes
        bool internal;           // a fault inside the build
        bool noFileAnsweredNo;   // the project lists nothing, and the author does not build it
        UINT message;            // the string-table text the box starts with (up to its first %)
        const char* named;       // the file that the box names, in the output folder
    } cases[] = {
        {"source_unreadable", "big.dat", nullptr, nullptr, false, false, false, 0, nullptr},
        {"volume_held", nullptr, "P.D02", nullptr, false, false, false, IDS_BUILD_HELD_OPEN, "P.D02"},
        {"output_held", nullptr, "P.exe", nullptr, false, false, false, IDS_BUILD_HELD_OPEN, "P.exe"},
        {"larger_build_volume_held", nullptr, "P.D99", nullptr, false, false, false, IDS_BUILD_HELD_OPEN,
         "P.D99"},
        {"volume_name_a_folder", nullptr, nullptr, "P.D02", false, false, false,
         IDS_BUILD_VOLUME_IS_FOLDER, "P.D02"},
        {"cancel", nullptr, nullptr, nullptr, true, false, false, IDS_BUILD_ASK_STOP, nullptr},
        {"internal_error", nullptr, nullptr, nullptr, false, true, false, IDS_BUILD_INTERNAL_ERROR, nullptr},
        {"no_file_answered_no", nullptr, nullptr, nullptr, false, false, true, IDS_BUILD_NO_FILE, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string src = MakeFolder(std::string("unplaced_") + c.name + "_src");
        std::string out = MakeFolder(std::string("unplaced_") + c.name + "_out");
        RemoveTree(out);
        CreateDirectoryA(out.c_str(), nullptr);
        WriteFileBytes(src + "a.bin", Noise(40000, 2463534242u));
        // The build spends its time packing it, and the cancel comes then.
        WriteBytes(src + "big.dat", MixedBytes(1200000, 5));
        auto project = NewProject(src, out + "P.exe");
        project->m_dwMaxPartSize = 256;
        AddItem(*project, "a.bin");
        AddItem(*project, "big.dat");
        {
            MessageBoxScript script;
            RecordingLog log;
            CBuilder builder;
            builder.Build(project.get(), &log);
            ASSERT_TRUE(script.boxes.empty()) << script.boxes[0].text;
        }
        ASSERT_TRUE(FileExists(out + "P.D02")) << Names(FilesOf(out));
        ASSERT_FALSE(FileExists(out + "P.D05")) << Names(FilesOf(out));
        WriteFileBytes(out + "P.D99", Noise(300, 7));
        if (c.folder) {
            ASSERT_TRUE(DeleteFileA((out + c.folder).c_str()));
            ASSERT_TRUE(CreateDirectoryA((out + c.folder).c_str(), nullptr));
        }
        if (c.noFileAnsweredNo)
            project = NewProject(src, out + "P.exe");
        auto earlier = FilesOf(out);
        std::set<std::string> temporary = TempDataFiles();

        HANDLE hold = INVALID_HANDLE_VALUE;
        if (c.heldSource)
            hold = CreateFileA((src + c.heldSource).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        else if (c.heldEarlier)
            hold = CreateFileA((out + c.heldEarlier).c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_TRUE((c.heldSource || c.heldEarlier) == (hold != INVALID_HANDLE_VALUE));
        RecordingLog log;
        MessageBoxScript script([](const std::string& text, unsigned type) {
            if (text == LoadText(IDS_BUILD_NO_FILE))
                return IDNO;
            return (type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
        });
        ProgressWatch watch;
        watch.cancelWhilePacking = c.cancel;
        if (c.internal)
            // Once the first file is in, when the next one's step begins.
            SetBuildProgressDisplay([](CBuilder* builder, int, void*) {
                if (builder->m_nFileCount >= 1)
                    throw 1;
            }, nullptr);
        {
            CBuilder builder;
            EXPECT_FALSE(builder.Build(project.get(), &log)) << "the build says that it put its files in place";
        }
        if (hold != INVALID_HANDLE_VALUE)
            CloseHandle(hold);
        EXPECT_EQ(c.cancel, watch.asked);

        ASSERT_EQ(1u, script.boxes.size());
        const std::string& said = script.boxes[0].text;
        if (c.message) {
            std::string format = LoadText(c.message);
            EXPECT_EQ(0u, said.rfind(format.substr(0, format.find('%')), 0)) << said;
            // The words after the name too: which program keeps the file, and what to do.
            EXPECT_NE(std::string::npos, said.find(format.substr(format.rfind('%') + 2))) << said;
        }
        std::string named = c.heldSource ? c.heldSource : c.named ? out + c.named : "";
        EXPECT_NE(std::string::npos, said.find(named)) << said;
        EXPECT_EQ(nullptr, log.Find("Result :"));
        auto after = FilesOf(out);
        EXPECT_EQ(Names(earlier), Names(after));
        EXPECT_TRUE(earlier == after) << "the earlier files changed";
        EXPECT_EQ(temporary, TempDataFiles());
        if (c.folder) {
            DWORD attributes = GetFileAttributesA((out + c.folder).c_str());
            EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
        } else {
            PackageReport report = CheckPackage(out + "P.exe", ProjectSources(*project));
            EXPECT_TRUE(c.noFileAnsweredNo || report.ok()) << report.ErrorText();
        }
    }
}

// An earlier file that another program has open when a rebuild places. Another build that packs
// it as its source (when one project's sources hold another's output) holds nothing back: the
// rebuild puts its files in place, the reader reads the earlier bytes to the end, and once it
// closes the file nothing of the rebuild is left. A program that does not let the file be moved,
// or writes it without sharing writing, ends the rebuild with words that say so and every earlier
// file as it was.
TEST(BuildFailure, EarlierFileThatAnotherProgramHasOpen)
{
    const struct
    {
        const char* name;
        DWORD access, share;  // 0: opened by the build's own source reader
        UINT message;         // 0: the rebuild puts its files in place
    } cases[] = {
        {"packed_by_another_build", 0, 0, 0},
        {"read_sharing_reading", GENERIC_READ, FILE_SHARE_READ, IDS_BUILD_HELD_OPEN},
        {"written_sharing_deletion", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, IDS_BUILD_IN_USE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string src = MakeFolder(std::string("open_earlier_") + c.name + "_src");
        std::string out = MakeFolder(std::string("open_earlier_") + c.name + "_out");
        RemoveTree(out);
        CreateDirectoryA(out.c_str(), nullptr);
        WriteFileBytes(src + "a.bin", Noise(90000, 2463534250u));
        auto project = NewProject(src, out + "P.exe");
        project->m_dwMaxPartSize = 32;
        AddItem(*project, "a.bin");
        {
            MessageBoxScript script;
            RecordingLog log;
            CBuilder builder;
            ASSERT_TRUE(builder.Build(project.get(), &log));
        }
        ASSERT_TRUE(FileExists(out + "P.D02")) << Names(FilesOf(out));
        auto earlier = FilesOf(out);
        const std::vector<uint8_t>& volume = earlier[std::string("P.D02")];
        WriteFileBytes(src + "a.bin", Noise(90000, 2463534251u));

        const std::string held = out + "P.D02";
        std::unique_ptr<CSourceFile> source;
        HANDLE open = INVALID_HANDLE_VALUE;
        if (c.access)
            open = CreateFileA(held.c_str(), c.access, c.share, nullptr, OPEN_EXISTING, 0, nullptr);
        else
            source.reset(new CSourceFile(held.c_str()));
        ASSERT_TRUE(source || open != INVALID_HANDLE_VALUE) << GetLastError();
        RecordingLog log;
        MessageBoxScript script;
        BOOL placed;
        {
            CBuilder builder;
            placed = builder.Build(project.get(), &log);
        }
        if (open != INVALID_HANDLE_VALUE)
            CloseHandle(open);
        if (!c.message) {
            EXPECT_TRUE(placed);
            EXPECT_TRUE(script.boxes.empty()) << script.boxes[0].text;
            SourceRead read = source->ReadWhole(), expected;
            expected.Add(volume.data(), (UINT)volume.size());
            EXPECT_TRUE(read.count == expected.count && read.digest == expected.digest)
                << "the other build did not read the earlier volume whole";
            source.reset();
            for (const auto& file : FilesOf(out))
                EXPECT_NE('~', file.first[0]) << file.first << " is left in the folder";
            PackageReport report = CheckPackage(out + "P.exe", ProjectSources(*project));
            EXPECT_TRUE(report.ok()) << report.ErrorText();
            continue;
        }
        EXPECT_FALSE(placed);
        ASSERT_EQ(1u, script.boxes.size());
        std::string text = LoadText(c.message);
        char said[1024];
        snprintf(said, sizeof said, text.c_str(), held.c_str());
        EXPECT_EQ(said, script.boxes[0].text);
        auto after = FilesOf(out);
        EXPECT_EQ(Names(earlier), Names(after));
        EXPECT_TRUE(earlier == after) << "the earlier files changed";
    }
}

// An output that cannot be where it is asked for is refused before anything is written, with a
// message that names the cause: a folder that does not exist, or a folder where the program
// should be.
TEST(BuildFailure, OutputPathThatCannotBeWrittenIsNamed)
{
    std::string src = MakeFolder("output_path_src");
    std::string top = MakeFolder("output_path_out");
    WriteBytes(src + "a.txt", MixedBytes(5000, 1));
    CreateDirectoryA((top + "Setup.exe").c_str(), nullptr);
    struct Case
    {
        const char* name;
        std::string output;
        UINT message;
        std::string named;
    } cases[] = {
        {"missing_folder", top + "missing\\Setup.exe", IDS_BUILD_OUTPUT_NO_FOLDER, top + "missing\\"},
        {"a_folder", top + "Setup.exe", IDS_BUILD_OUTPUT_IS_FOLDER, top + "Setup.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto project = NewProject(src, c.output);
        AddItem(*project, "a.txt");
        std::set<std::string> temporary = TempDataFiles();
        auto before = FilesOf(top);
        RecordingLog log;
        MessageBoxScript script;
        CBuilder builder;
        builder.Build(project.get(), &log);
        ASSERT_EQ(1u, script.boxes.size());
        CString expected;
        expected.Format(LoadText(c.message).c_str(), c.named.c_str());
        EXPECT_EQ((LPCSTR)expected, script.boxes[0].text);
        EXPECT_EQ(temporary, TempDataFiles());
        EXPECT_TRUE(before == FilesOf(top));
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((top + "missing").c_str()));
    }
}
