// The sample product installed by its real installation program, then installed again into the
// same folder by a run that does not end well: cancelled by a person while a large file unpacks,
// failing on a damaged data area, or finishing while the installed uninstaller is held open, so
// that its replacement waits for a restart of the whole Wine session. After each, the uninstaller
// that the product's Uninstall key names removes the product completely: drive C: and the
// registry's software keys are as they were before the first installation.
//
// The restart road runs in two halves, "Restart.*", each in a session of its own that
// restart_session.sh starts, stops (the restart) and starts again; the other roads run on a
// screen of the test run.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <stdio.h>
#include <string.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "guitest.h"
#include "package_check.h"
#include "package_format.h"
#include "silent_package.h"
#include "testio.h"
#include "uninstal_driver.h"
#include "wizard_walker.h"

using namespace driver;

namespace {

const char kTitle[] = "Hello Sample";
const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Hello Sample";
const int kNext = 1, kCancel = 2, kAgree = 1002, kFolderBox = 1004;
// The large file: text that packs well and takes a while to unpack.
const char kBigName[] = "big.txt";
const uint32_t kBigSize = 48u << 20;
// Exit codes of Setup: -2 when a restart is needed, else the error state.
const DWORD kRestartNeeded = 0xFFFFFFFE;
const DWORD kInvalidData = 31;   // "This file contains invalid data."

std::string Folder()
{
    return ShellFolder(CSIDL_PROGRAM_FILES) + "\\" + kTitle;
}


// Lines of words drawn from a small vocabulary by a fixed sequence.
std::vector<uint8_t> BigText()
{
    static const char* const kWords[] = {"hello", "sample", "installation", "program", "folder",
                                         "uninstaller", "restart", "cancel", "data", "file",
                                         "wizard", "page", "product", "removal", "key", "value"};
    std::vector<uint8_t> text;
    text.reserve(kBigSize);
    uint32_t seed = 12345;
    while (text.size() < kBigSize) {
        seed = seed * 1103515245u + 12345u;
        const char* word = kWords[(seed >> 16) % 16];
        text.insert(text.end(), word, word + strlen(word));
        text.push_back((seed >> 8) % 11 == 0 ? '\n' : ' ');
    }
    text.resize(kBigSize);
    return text;
}

// What an earlier run may have left of the product.
void RemoveLeftovers()
{
    RemoveTree(Folder());
    RemoveTree(ShellFolder(CSIDL_PROGRAMS) + "\\" + kTitle);
    DeleteFileA((ShellFolder(CSIDL_DESKTOPDIRECTORY) + "\\" + kTitle + ".lnk").c_str());
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kUninstallKey);
    RegDeleteTreeA(HKEY_CURRENT_USER, kUninstallKey);
}

// The sample product (with the large file when asked) built by the build engine into work:
// HelloSetup.exe walks its wizard, HelloSilent.exe installs without it into the default folder.
struct Product {
    std::string source, installer, silent;
};
void BuildProduct(const std::string& work, bool big, Product* product)
{
    RemoveTree(work);
    CreateDirectoryA(work.c_str(), nullptr);
    std::string from = guitest::BinDir() + "..\\examples\\sample\\product";
    product->source = work + "product";
    CreateDirectoryA(product->source.c_str(), nullptr);
    for (const char* name : {"hello.exe", "greet.dll", "readme.txt", "licence.txt"})
        ASSERT_TRUE(CopyFileA((from + "\\" + name).c_str(),
                              (product->source + "\\" + name).c_str(), FALSE)) << name;
    if (big)
        WriteFileBytes(product->source + "\\" + kBigName, BigText());
    std::string project = work + "Sample.qpj";
    product->installer = work + "HelloSetup.exe";
    product->silent = work + "HelloSilent.exe";
    ASSERT_EQ(0u, RunTool("make_sample_project.exe",
                          Quoted(product->source) + " " + Quoted(project)));
    ASSERT_EQ(0u, RunTool("buildproject.exe", Quoted(project) + " " + Quoted(product->installer)));
    std::string error;
    ASSERT_TRUE(WriteSilentInstaller(product->installer, product->silent, "", &error)) << error;
}

// The first installation, silent and whole.
void InstallFirst(const Product& product)
{
    ASSERT_EQ(0u, Finish(Start(product.silent, ""), 120000));
    ASSERT_TRUE(Exists(Folder() + "\\hello.exe"));
    ASSERT_EQ(Folder() + "\\Uninstal.exe", SampleUninstaller());
}

// Runs the uninstaller that the Uninstall key names, quietly, and checks that the product is
// gone without a trace.
void ExpectRemovedCompletely(const std::set<std::string>& before)
{
    std::string uninstaller = SampleUninstaller();
    ASSERT_FALSE(uninstaller.empty()) << "no Uninstall key";
    ASSERT_TRUE(Exists(uninstaller)) << uninstaller;
    EXPECT_EQ(0u, Finish(Start(uninstaller, "/Q"), 120000));
    EXPECT_TRUE(WaitUntilGone(uninstaller, 30000)) << "the uninstaller is still there";
    // The batch file that deletes the uninstaller deletes itself last.
    std::set<std::string> after;
    guitest::WaitUntil([&] {
        after = Snapshot();
        return Difference(after, before).empty() && Difference(before, after).empty();
    }, 30000);
    EXPECT_EQ("", Difference(after, before)) << "left behind";
    EXPECT_EQ("", Difference(before, after)) << "removed although it was there before";
}

class Reinstall : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        product_ = new Product;
        BuildProduct(WorkDir() + "reinstall\\", true, product_);
    }
    static void TearDownTestSuite()
    {
        delete product_;
        product_ = nullptr;
    }

    void SetUp() override
    {
        ASSERT_FALSE(HasFatalFailure()) << "the product could not be built";
        RemoveLeftovers();
        before_ = Snapshot();
        InstallFirst(*product_);
        uninstaller_ = ReadFileBytes(Folder() + "\\Uninstal.exe");
    }

    void TearDown() override { RemoveLeftovers(); }

    // The earlier installation's uninstaller is there as it was, nothing waits beside it, and
    // the Uninstall key names it.
    void ExpectEarlierUninstallerKept()
    {
        EXPECT_EQ(uninstaller_, ReadFileBytes(Folder() + "\\Uninstal.exe"));
        EXPECT_FALSE(Exists(Folder() + "\\Uninstal.$$A"));
        EXPECT_EQ(Folder() + "\\Uninstal.exe", SampleUninstaller());
    }

    static Product* product_;
    std::set<std::string> before_;
    std::vector<uint8_t> uninstaller_;
};
Product* Reinstall::product_ = nullptr;

TEST_F(Reinstall, CancelledWhileALargeFileUnpacksKeepsTheEarlierProductRemovable)
{
    walker::Walker walk;
    ASSERT_TRUE(walk.Start(product_->installer));
    walker::Page page;
    for (;;) {
        ASSERT_TRUE(walk.WaitForPage(&page, 60000)) << "no page";
        if (page.kind == walker::PageKind::kInstalling)
            break;
        ASSERT_NE(walker::PageKind::kEnd, page.kind) << "the installation ended by itself";
        if (page.kind == walker::PageKind::kLicense) {
            walk.Press(walk.Control(kAgree));
            ASSERT_TRUE(guitest::WaitUntil([&] { return IsWindowEnabled(walk.Control(kNext)) != FALSE; }));
        } else if (page.kind == walker::PageKind::kDirectory) {
            // The folder of the earlier installation, which exists: no question.
            EXPECT_EQ(Folder(), walk.Text(kFolderBox));
        }
        walk.PressBar(kNext);
    }
    // Cancel while the large file is being written under its temporary name; the question
    // comes from inside its unpacking, which waits for the answer.
    const std::string temporary = Folder() + "\\big.$$A";
    ASSERT_TRUE(guitest::WaitUntil([&] { return Exists(temporary); }, 120000))
        << "the large file was never written";
    walk.PressBar(kCancel);
    HWND question = walk.WaitForMessageBox();
    ASSERT_NE(nullptr, question);
    printf("question: %s\n", walk.MessageText(question).c_str());
    EXPECT_TRUE(Exists(temporary)) << "the question came after the large file was written";
    walk.Screenshot("reinstall-cancel-question");
    walk.Answer(question, IDYES);
    // Whatever the wizard says after that is acknowledged until it ends.
    guitest::WaitUntil([&] {
        if (HWND box = walk.WaitForMessageBox(0)) {
            printf("notice: %s\n", walk.MessageText(box).c_str());
            walk.Answer(box, IDOK);
        }
        return !walk.Running();
    }, 60000);
    EXPECT_EQ("", walk.WaitForExit(30000).Failure());
    EXPECT_FALSE(Exists(temporary));
    EXPECT_EQ(ReadFileBytes(product_->source + "\\" + kBigName),
              ReadFileBytes(Folder() + "\\" + kBigName)) << "the earlier file stays whole";
    ExpectEarlierUninstallerKept();
    ExpectRemovedCompletely(before_);
}

TEST_F(Reinstall, FailingOnADamagedDataAreaKeepsTheEarlierProductRemovable)
{
    // The large file's packed data, which follows the uninstaller's entry, gets a run of
    // inverted bytes: the run fails after the new uninstaller was written. The silent copy
    // ends with the built program's data area as it stands.
    PackageReport report = CheckPackage(product_->installer, [&](int, const std::string& path) {
        return product_->source + "\\" + path;
    });
    ASSERT_TRUE(report.ok()) << report.ErrorText();
    ASSERT_EQ(1u, report.pieceLengths.size()) << "the data area lies in the program file";
    ASSERT_FALSE(report.entries.empty());
    const std::vector<CheckedEntry>& entries = report.entries[0];
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ("Uninstal.exe", entries[0].path) << "the uninstaller comes first";
    const CheckedEntry* big = report.Find(0, kBigName);
    ASSERT_NE(nullptr, big);
    ASSERT_GT(big->packed, 4096u);
    std::vector<uint8_t> damaged = ReadFileBytes(product_->silent);
    size_t at = damaged.size() - report.dataLength + big->offset + big->packed / 2;
    for (size_t i = 0; i < 64; ++i)
        damaged[at + i] ^= 0xFF;
    std::string path = WorkDir() + "reinstall\\Damaged.exe";
    WriteFileBytes(path, damaged);

    DWORD code = Finish(Start(path, ""), 120000);
    EXPECT_EQ(kInvalidData, code);
    EXPECT_FALSE(Exists(Folder() + "\\big.$$A"));
    ExpectEarlierUninstallerKept();
    ExpectRemovedCompletely(before_);
}

// ---- The restart road, in two halves ---------------------------------------------------------

std::string RestartWork()
{
    return WorkDir() + "restart\\";
}

// The snapshot before the first installation, kept for the second half.
void SaveSnapshot(const std::set<std::string>& items, const std::string& path)
{
    std::ofstream out(path.c_str(), std::ios::binary);
    for (const std::string& item : items)
        out << item << "\n";
}

std::set<std::string> LoadSnapshot(const std::string& path)
{
    std::set<std::string> items;
    std::ifstream in(path.c_str(), std::ios::binary);
    for (std::string line; std::getline(in, line);)
        items.insert(line);
    return items;
}

TEST(Restart, BeforeTheRestartTheHeldUninstallerIsReplacedLater)
{
    Product product;
    BuildProduct(RestartWork(), false, &product);
    ASSERT_FALSE(HasFatalFailure());
    RemoveLeftovers();
    std::set<std::string> before = Snapshot();
    ASSERT_FALSE(before.empty());
    SaveSnapshot(before, RestartWork() + "before.txt");
    InstallFirst(product);
    ASSERT_FALSE(HasFatalFailure());

    // The earlier uninstaller runs (held with read and write sharing, without delete sharing)
    // while the product is installed again.
    const std::string uninstaller = Folder() + "\\Uninstal.exe";
    std::vector<uint8_t> earlier = ReadFileBytes(uninstaller);
    HeldFile running;
    ASSERT_TRUE(running.Hold(uninstaller, FILE_SHARE_READ | FILE_SHARE_WRITE));
    EXPECT_EQ(kRestartNeeded, Finish(Start(product.silent, ""), 120000));
    running.Release();

    // Until the restart the earlier uninstaller stays as it was, and the Uninstall key names
    // the place where the completed new one goes at the restart.
    EXPECT_EQ(earlier, ReadFileBytes(uninstaller));
    EXPECT_EQ(uninstaller, SampleUninstaller());
    std::vector<uint8_t> waiting = ReadFileBytes(Folder() + "\\Uninstal.$$A");
    ASSERT_GT(waiting.size(), size_t(kRecordHeaderSize));
    PackageRecordHeader last = DecodeRecordHeader(waiting.data() + waiting.size() - kRecordHeaderSize);
    EXPECT_EQ(kRecordEnd, last.id);
    EXPECT_EQ(kRecordFlagFinalUninstall, last.flags) << "the waiting uninstaller is complete";
}

TEST(Restart, AfterTheRestartTheUninstallerRemovesTheProduct)
{
    std::set<std::string> before = LoadSnapshot(RestartWork() + "before.txt");
    ASSERT_FALSE(before.empty()) << "the first half did not run";
    EXPECT_FALSE(Exists(Folder() + "\\Uninstal.$$A")) << "the replacement was carried out";
    ExpectRemovedCompletely(before);
    RemoveLeftovers();
}

}  // namespace
