// Walks an installation program's wizard like a person, or runs an uninstaller and answers its
// questions, printing what it sees:
//   walk_wizard INSTALLER FOLDER [SHOT_NAME]   every page shown, a screenshot of each saved as
//                                              build/screenshots/SHOT_NAME-NN-KIND.png, the
//                                              licence accepted, FOLDER typed on the folder page
//                                              (and its creation confirmed), Next until the end
//   walk_wizard /uninstall UNINSTALLER          OK to the uninstaller's question and to its report
// The exit code is the program's own, or 1 when the walk could not go on.
#include <stdio.h>
#include <windows.h>

#include <string>

#include "guitest.h"
#include "wizard_walker.h"

namespace {

const int kNext = 1, kCancel = 2, kAgree = 1002, kFolderBox = 1004;

int Fail(const char* what)
{
    fprintf(stderr, "walk_wizard: %s\n", what);
    return 1;
}

// Answers every message box that comes within the wait with its first button (Yes, OK).
void AnswerBoxes(walker::Walker& walk, DWORD waitMs, int button)
{
    while (HWND box = walk.WaitForMessageBox(waitMs)) {
        printf("  question: %s\n", walk.MessageText(box).c_str());
        walk.Answer(box, GetDlgItem(box, button) ? button : IDOK);
    }
}

int Install(const std::string& installer, const std::string& folder, const std::string& shots)
{
    walker::Walker walk;
    if (!walk.Start(installer))
        return Fail("the installation program does not start");
    walker::Page page;
    int number = 0;
    while (walk.WaitForPage(&page, 60000)) {
        ++number;
        char name[64];
        wsprintfA(name, "%s-%02d-%s", shots.c_str(), number, walker::KindName(page.kind));
        std::string shot = walk.Screenshot(name);
        // Pages without a top row are named by their first text.
        std::string title = page.title;
        for (int id = 1000; title.empty() && id <= 1003; ++id)
            title = walk.Text(id);
        printf("page %d (%s): %s\n  screenshot %s\n", number, walker::KindName(page.kind),
               title.substr(0, title.find('\n')).c_str(), shot.c_str());
        switch (page.kind) {
        case walker::PageKind::kLicense:
            walk.Press(walk.Control(kAgree));
            if (!guitest::WaitUntil([&] { return IsWindowEnabled(walk.Control(kNext)) != FALSE; }))
                return Fail("Next stays disabled after the licence was accepted");
            printf("  licence accepted\n");
            walk.PressBar(kNext);
            break;
        case walker::PageKind::kDirectory:
            walk.Type(kFolderBox, folder.c_str());
            printf("  folder: %s\n", folder.c_str());
            walk.PressBar(kNext);
            AnswerBoxes(walk, 1500, IDYES);
            break;
        case walker::PageKind::kInstalling:
            printf("  installing...\n");
            break;
        case walker::PageKind::kEnd:
            printf("  %s\n", walk.Text(1000).c_str());
            walk.PressBar(kCancel);
            break;
        default:
            walk.PressBar(kNext);
            break;
        }
        if (page.kind == walker::PageKind::kEnd)
            break;
    }
    DWORD code = walk.WaitForExit(60000);
    printf("the installation program ended with exit code %d\n", int(code));
    return int(code);
}

int Uninstall(const std::string& uninstaller)
{
    walker::Walker walk;
    if (!walk.Start(uninstaller))
        return Fail("the uninstaller does not start");
    for (int i = 0; i < 2; ++i) {
        HWND box = walk.WaitForMessageBox(30000);
        if (!box)
            return Fail("the uninstaller asked nothing");
        printf("uninstaller: %s\n", walk.MessageText(box).c_str());
        walk.Answer(box, IDOK);
    }
    guitest::ExitCode code = walk.WaitForExit(60000);
    printf("the uninstaller ended with exit code %d\n", int(code));
    // Its folder goes last, through what it started to run on after it; this program's end
    // would end that.
    if (!walk.WaitForStartedToEnd(60000))
        return Fail("what the uninstaller started to remove its folder did not end");
    return int(code);
}

}  // namespace

int main(int argc, char** argv)
{
    setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc == 3 && lstrcmpiA(argv[1], "/uninstall") == 0)
        return Uninstall(argv[2]);
    if (argc < 3 || argc > 4) {
        fprintf(stderr, "usage: walk_wizard INSTALLER FOLDER [SHOT_NAME]\n"
                        "       walk_wizard /uninstall UNINSTALLER\n");
        return 2;
    }
    return Install(argv[1], argv[2], argc == 4 ? argv[3] : "wizard");
}
