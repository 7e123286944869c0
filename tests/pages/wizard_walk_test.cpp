// The sample product installed by walking its installation program's wizard like a person (a
// process of its own, each page found by its controls, Back, Cancel and Next pressed, the licence
// accepted, a folder typed), the installed files checked against the product, then removed by its
// uninstaller. Screenshots of the pages go to build/screenshots/walk-NN-KIND.png.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "guitest.h"
#include "testio.h"
#include "wizard_walker.h"

namespace {

using walker::PageKind;

// Walker::Control looks for these three ids on the button bar, and for any other id in the body of
// the page last taken.
const int kNext = 1, kCancel = 2, kBack = 1045;
const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Hello Sample";

// The current directory with a trailing backslash, so that callers append a name directly.
std::string WorkDir()
{
    char path[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, path);
    return std::string(path) + "\\";
}

// True for a file and for a folder alike, since only the attributes are read; the test uses it to
// see the installed folder go.
bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Runs a console step through a Walker without waiting for any page. A tool that cannot be started
// gives the exit code -1 with a reason, so a comparison with 0 fails either way.
guitest::ExitCode RunTool(const std::string& tool, const std::string& arguments)
{
    walker::Walker run;
    if (!run.Start(guitest::BinDir() + tool, arguments))
        return guitest::ExitCode(DWORD(-1), tool + " did not start");
    return run.WaitForExit(120000);
}

// The uninstaller's path as registered, the machine's key before the user's. An empty result means
// that neither root has the value, which is how the test knows that the entry is gone after the
// removal.
std::string UninstallString()
{
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        char value[MAX_PATH] = "";
        DWORD size = sizeof value;
        if (RegGetValueA(root, kUninstallKey, "UninstallString", RRF_RT_REG_SZ, nullptr, value,
                         &size) != ERROR_SUCCESS)
            continue;
        std::string path = value;
        // Walker::Start puts its own quotes round the program, so a quoted path has to lose its
        // pair here. The length check keeps a text of one single quote from passing as a pair.
        if (path.size() >= 2 && path.front() == '"' && path.back() == '"')
            path = path.substr(1, path.size() - 2);
        return path;
    }
    return "";
}

// Waits for the next page, saves its screenshot and checks its kind.
void NextPage(walker::Walker& walk, walker::Page* page, PageKind kind, int* number)
{
    ASSERT_TRUE(walk.WaitForPage(page, 30000)) << "no page after page " << *number;
    // Counts every page taken, also one shown again, so no screenshot replaces an earlier one:
    // Welcome is walk-01-text, and walk-03-text after Back from the licence.
    ++*number;
    char name[32];
    wsprintfA(name, "walk-%02d-%s", *number, walker::KindName(page->kind));
    // Saved before the kind is checked, so an unexpected page is still on a picture, under the
    // kind it really has.
    walk.Screenshot(name);
    ASSERT_STREQ(walker::KindName(kind), walker::KindName(page->kind)) << "page " << *number;
}

// Cancel answered No: the question is the wizard's, and the page stays.
void CancelAnsweredNo(walker::Walker& walk, const walker::Page& page)
{
    walk.PressBar(kCancel);
    HWND box = walk.WaitForMessageBox();
    ASSERT_NE(nullptr, box);
    EXPECT_EQ("Install has not completed. Are you sure you want to exit?", walk.MessageText(box));
    walk.Answer(box, IDNO);
    // The answer is posted, so the wizard gets a moment to act on it before its page is looked at.
    Sleep(200);
    walker::Page now;
    // WaitForPage would pass over a body it has already returned; CurrentPage reports it, and
    // leaves the walker's last body as it is.
    ASSERT_TRUE(walk.CurrentPage(&now));
    EXPECT_EQ(page.body, now.body) << "the page stays after No";
}

TEST(SampleWizard, WalkedLikeAPersonInstallsTheSampleAndItsUninstallerRemovesIt)
{
    const std::string work = WorkDir() + "sample\\";
    RemoveTree(work);
    CreateDirectoryA(work.c_str(), nullptr);
    const std::string product = guitest::BinDir() + "..\\examples\\sample\\product\\";
    const std::string project = work + "Sample.qpj", installer = work + "HelloSetup.exe";
    // (No backslash before a closing quote: it would escape the quote.)
    const std::string productFolder = product.substr(0, product.size() - 1);
    // The order matters: the project file written here is what the next tool builds the installer
    // from.
    ASSERT_EQ(0u, RunTool("make_sample_project.exe", "\"" + productFolder + "\" \"" + project + "\""));
    ASSERT_EQ(0u, RunTool("buildproject.exe", "\"" + project + "\" \"" + installer + "\""));
    const std::string folder = work + "Hello by Wizard";

    walker::Walker walk;
    ASSERT_TRUE(walk.Start(installer));
    walker::Page page;
    int number = 0;
    NextPage(walk, &page, PageKind::kText, &number);   // Welcome
    EXPECT_FALSE(IsWindowEnabled(walk.Control(kBack)));
    CancelAnsweredNo(walk, page);
    walk.PressBar(kNext);

    NextPage(walk, &page, PageKind::kLicense, &number);
    EXPECT_NE(std::string::npos, walk.Text(1001).find("Hello Sample licence"));
    // Next stays disabled until the agree button 1002 is pressed.
    EXPECT_FALSE(IsWindowEnabled(walk.Control(kNext)));
    walk.PressBar(kBack);
    NextPage(walk, &page, PageKind::kText, &number);   // Back: Welcome again
    walk.PressBar(kNext);
    NextPage(walk, &page, PageKind::kLicense, &number);
    walk.Press(walk.Control(1002));
    // Press only posts the click, so the button is enabled some time after the call returns.
    EXPECT_TRUE(guitest::WaitUntil([&] { return IsWindowEnabled(walk.Control(kNext)) != FALSE; }));
    walk.PressBar(kNext);

    NextPage(walk, &page, PageKind::kDirectory, &number);
    EXPECT_NE(std::string::npos, walk.Text(1004).find("Hello Sample"));
    CancelAnsweredNo(walk, page);
    walk.Type(1004, folder.c_str());
    walk.PressBar(kNext);
    // The work folder was emptied at the start, so the typed folder cannot exist yet and the
    // wizard has to ask.
    HWND box = walk.WaitForMessageBox();
    ASSERT_NE(nullptr, box);
    EXPECT_EQ("The destination directory doesn't exist. Do you want it to be created?",
              walk.MessageText(box));
    walk.Answer(box, IDYES);

    NextPage(walk, &page, PageKind::kText, &number);   // Confirmation
    EXPECT_EQ("This program will install Hello Sample into " + folder + ".", walk.Text(1001));
    walk.PressBar(kBack);
    NextPage(walk, &page, PageKind::kDirectory, &number);
    EXPECT_EQ(folder, walk.Text(1004)) << "the folder chosen stays";
    walk.PressBar(kNext);   // it exists now: no question
    NextPage(walk, &page, PageKind::kText, &number);
    EXPECT_EQ("&Start", walk.Text(kNext));
    walk.PressBar(kNext);

    // Not NextPage, which demands one certain kind: the Installing page may come and go between
    // two looks, so the End page is accepted as the first one seen too.
    ASSERT_TRUE(walk.WaitForPage(&page, 30000));
    if (page.kind == PageKind::kInstalling) {
        walk.Screenshot("walk-installing");
        ASSERT_TRUE(walk.WaitForPage(&page, 30000));
    }
    walk.Screenshot("walk-end");
    ASSERT_STREQ("end", walker::KindName(page.kind));
    EXPECT_EQ("Hello Sample has been successfully installed.", walk.Text(1000));
    EXPECT_EQ("View readme.txt", walk.Text(1014));
    EXPECT_TRUE(IsWindowVisible(walk.Control(1014)));
    // Next is hidden on the End page, so Cancel is the button that closes the program.
    walk.PressBar(kCancel);
    EXPECT_EQ(0u, walk.WaitForExit(30000));

    for (const char* name : {"hello.exe", "greet.dll", "readme.txt", "licence.txt"})
        EXPECT_EQ(ReadFileBytes(product + name), ReadFileBytes(folder + "\\" + name)) << name;
    const std::string uninstaller = UninstallString();
    // Compared without regard to case, as Windows paths are.
    EXPECT_EQ(0, lstrcmpiA((folder + "\\Uninstal.exe").c_str(), uninstaller.c_str())) << uninstaller;

    // The uninstaller removes it all again.
    walker::Walker removal;
    ASSERT_TRUE(removal.Start(uninstaller));
    // The two boxes come in this order. Answer returns once the first is off the screen, so the
    // next wait does not normally find that one again.
    for (const char* text :
         {"This program will uninstall Hello Sample from your hard drive. Click OK to continue.",
          "Hello Sample has been successfully removed from your hard drive."}) {
        HWND question = removal.WaitForMessageBox(30000);
        ASSERT_NE(nullptr, question) << text;
        EXPECT_EQ(text, removal.MessageText(question));
        removal.Answer(question, IDOK);
    }
    EXPECT_EQ(0u, removal.WaitForExit(30000));
    // The folder may outlast the uninstaller's own process, so its end alone does not prove the
    // removal. The result of the wait is left to the check below.
    guitest::WaitUntil([&] { return !Exists(folder); }, 30000);
    EXPECT_FALSE(Exists(folder));
    EXPECT_EQ("", UninstallString());
}

}  // namespace
