// A build whose output folder goes away while it runs (renamed away, or deleted and made again: a
// share's folder that another computer deletes is the like) ends with a message that names the
// file that went missing, and leaves what the next build into the folder settles.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "build_engine.h"
#include "build_progress.h"
#include "builder.h"
#include "engine_strings.h"
#include "engine_test_support.h"
#include "testio.h"

using namespace enginetest;

namespace {

std::string WithoutSlash(const std::string& folder)
{
    return folder.substr(0, folder.size() - 1);
}

// When the folder goes: while the build packs (once the packer has shown progress), as its
// placing begins, once it has moved its first earlier file aside, once it has put its first new
// file in place.
enum Moment { kWhilePacking, kAtPlacingBegins, kAfterMovedAside, kAfterFirstPutInPlace };

// Renames the output folder away, once, at the moment, through the progress display and the
// placing observer; then does what follows (the folder made again, say).
class FolderGoes
{
public:
    FolderGoes(const std::string& out, const std::string& gone, Moment moment, std::function<void()> then = nullptr)
        : m_out(out), m_gone(gone), m_moment(moment), m_then(then)
    {
        s_active = this;
        SetBuildProgressDisplay(Display, nullptr);
        SetPlacingObserver(Placing);
    }
    ~FolderGoes()
    {
        SetBuildProgressDisplay(nullptr, nullptr);
        SetPlacingObserver(nullptr);
        s_active = nullptr;
    }
    bool done = false;

private:
    void Act()
    {
        if (done)
            return;
        done = true;
        EXPECT_TRUE(MoveFileA(WithoutSlash(m_out).c_str(), WithoutSlash(m_gone).c_str())) << GetLastError();
        if (m_then)
            m_then();
    }
    static void Display(CBuilder* builder, int position, void*)
    {
        if (s_active && s_active->m_moment == kWhilePacking && builder->m_nCurrentSize > 0 &&
            position > builder->m_nStepStart)
            s_active->Act();
    }
    static void Placing(PlacingStep step, const char*)
    {
        if (!s_active)
            return;
        Moment m = s_active->m_moment;
        if ((m == kAtPlacingBegins && step == kPlacingBegins) || (m == kAfterMovedAside && step == kPlacingMovedAside) ||
            (m == kAfterFirstPutInPlace && step == kPlacingPutInPlace))
            s_active->Act();
    }

    std::string m_out, m_gone;
    Moment m_moment;
    std::function<void()> m_then;
    static FolderGoes* s_active;
};
FolderGoes* FolderGoes::s_active = nullptr;

const char* const kEarlier[] = {"P.exe", "P.D01", "P.D02", "P.D03"};

// The names in the folder, each followed by a blank.
std::string NamesIn(const std::string& folder)
{
    std::string names;
    for (const auto& file : FilesOf(folder))
        names += file.first + " ";
    return names;
}

// The files of the folder with their texts: "P.exe=E0 ...".
std::string Listing(const std::string& folder)
{
    std::string text;
    for (const auto& file : FilesOf(folder))
        text += file.first + "=" + std::string(file.second.begin(), file.second.end()) + " ";
    return text;
}

// The file that DeleteWhenMovedAside deletes once the placing has moved an earlier file aside.
std::string s_deleteWhenMovedAside;
void DeleteWhenMovedAside(PlacingStep step, const char*)
{
    if (step != kPlacingMovedAside || s_deleteWhenMovedAside.empty())
        return;
    EXPECT_TRUE(DeleteFileA(s_deleteWhenMovedAside.c_str())) << GetLastError();
    s_deleteWhenMovedAside.clear();
}

// The lines of the log that have the text of id (its part before the first "%s").
std::vector<std::string> LinesLike(const RecordingLog& log, UINT id)
{
    std::string text = LoadText(id);
    text = text.substr(0, text.find("%s"));
    std::vector<std::string> lines;
    for (const std::string& line : log.Texts())
        if (line.find(text) != std::string::npos)
            lines.push_back(line);
    return lines;
}

}  // namespace

// The output folder renamed away while the build runs (Wine lets a folder with open files in it
// be renamed; a share's folder that another computer deletes is the like): the build ends, says
// which file went missing, and leaves its files recorded; once the folder is back, the next build
// into it settles them (none is named as a file that no build is known to have left) and puts its
// own program in place.
TEST(OutputFolder, RenamedAwayEndsTheBuildAndTheNextBuildSettlesWhatItLeft)
{
    struct Case
    {
        const char* name;
        Moment moment;
        bool earlier;  // an earlier program (P.exe and its three volumes) is there
        bool parts = true;  // the build writes volumes (else P.exe alone)
    } cases[] = {
        {"packing_single", kWhilePacking, false, false},
        {"packing_single_over_earlier", kWhilePacking, true, false},
        {"placing_single", kAtPlacingBegins, true, false},
        {"packing", kWhilePacking, false},
        {"packing_over_earlier", kWhilePacking, true},
        {"placing_begins", kAtPlacingBegins, false},
        {"placing_begins_over_earlier", kAtPlacingBegins, true},
        {"moved_aside", kAfterMovedAside, true},
        {"first_put_in_place", kAfterFirstPutInPlace, false},
        {"first_put_in_place_over_earlier", kAfterFirstPutInPlace, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        auto project = PartsProject(std::string("folder_gone_") + c.name, out);
        if (!c.parts)
            project->m_dwMaxPartSize = 0;
        std::string gone = WithoutSlash(out) + "_away\\";
        RemoveTree(gone);
        if (c.earlier)
            for (int i = 0; i < 4; i++)
                WriteBytes(out + kEarlier[i], "E" + std::to_string(i));
        {
            MessageBoxScript script;
            RecordingLog log;
            FolderGoes goes(out, gone, c.moment);
            CBuilder builder;
            EXPECT_FALSE(builder.Build(project.get(), &log));
            ASSERT_TRUE(goes.done);
            ASSERT_EQ(1u, script.boxes.size());
            EXPECT_NE(std::string::npos, script.boxes[0].text.find(out)) << script.boxes[0].text;
        }
        // The folder back, with what the build left in it.
        ASSERT_TRUE(MoveFileA(WithoutSlash(gone).c_str(), WithoutSlash(out).c_str()));
        MessageBoxScript script;
        RecordingLog log;
        {
            CBuilder builder;
            EXPECT_TRUE(builder.Build(project.get(), &log));
        }
        EXPECT_TRUE(script.boxes.empty()) << script.boxes[0].text;
        EXPECT_TRUE(LinesLike(log, IDS_BUILD_LEFTOVER_KEPT).empty()) << LinesLike(log, IDS_BUILD_LEFTOVER_KEPT)[0];
        EXPECT_EQ(c.parts ? "P.D01 P.D02 P.D03 P.exe " : "P.exe ", NamesIn(out));
        PackageReport report = CheckPackage(out + "P.exe", ProjectSources(*project));
        EXPECT_TRUE(report.ok()) << report.ErrorText();
    }
}

// The folder deleted and made again while the build runs (here renamed away and an empty folder
// made under its name; with an earlier program put there again, as a copy of the folder's files
// would), or an earlier file deleted while the build moves the earlier files aside: the build
// ends and its message names the file that went missing, as the build's new file or as the
// earlier one, and speaks of an earlier program only where there is one. What is in the folder
// stays as it was.
TEST(OutputFolder, FileThatWentMissingIsNamedAsWhatItWas)
{
    struct Case
    {
        const char* name;
        Moment moment;
        bool earlierBefore;  // an earlier program (P.exe, P.D01) in the folder as the build begins
        bool madeAgain;      // the folder made again at the moment, empty ...
        bool earlierAgain;   // ... or with an earlier program (P.exe, P.D01)
        UINT message;        // what the box says, of
        const char* named;   // this file of the folder
        bool earlierWords;   // followed by the words that the earlier program was left as it was
    } cases[] = {
        {"made_again_while_packing", kWhilePacking, false, true, false, IDS_BUILD_NEW_FILE_MISSING, "P.exe", false},
        {"made_again_while_packing_with_earlier", kWhilePacking, true, true, true, IDS_BUILD_NEW_FILE_MISSING,
         "P.exe", true},
        {"made_again_before_placing", kAtPlacingBegins, false, true, false, IDS_BUILD_NEW_FILE_MISSING, "P.exe",
         false},
        {"made_again_before_placing_earlier_gone", kAtPlacingBegins, true, true, false, IDS_BUILD_NEW_FILE_MISSING,
         "P.exe", false},
        {"made_again_before_placing_with_earlier", kAtPlacingBegins, false, true, true, IDS_BUILD_NEW_FILE_MISSING,
         "P.exe", true},
        {"earlier_file_deleted", kAfterMovedAside, true, false, false, IDS_BUILD_EARLIER_MISSING, "P.D01", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        auto project = PartsProject(std::string("folder_anew_") + c.name, out);
        project->m_dwMaxPartSize = 0;
        std::string gone = WithoutSlash(out) + "_away\\";
        RemoveTree(gone);
        auto putEarlier = [&] {
            WriteBytes(out + "P.exe", "E0");
            WriteBytes(out + "P.D01", "E1");
        };
        if (c.earlierBefore)
            putEarlier();
        std::function<void()> then;
        if (c.madeAgain)
            then = [&] {
                EXPECT_TRUE(CreateDirectoryA(out.c_str(), nullptr));
                if (c.earlierAgain)
                    putEarlier();
            };
        MessageBoxScript script;
        RecordingLog log;
        if (c.madeAgain) {
            FolderGoes goes(out, gone, c.moment, then);
            CBuilder builder;
            EXPECT_FALSE(builder.Build(project.get(), &log));
            ASSERT_TRUE(goes.done);
        } else {
            // The first earlier file is aside: the second one is deleted before its turn.
            s_deleteWhenMovedAside = out + "P.D01";
            SetPlacingObserver(DeleteWhenMovedAside);
            CBuilder builder;
            EXPECT_FALSE(builder.Build(project.get(), &log));
            SetPlacingObserver(nullptr);
            ASSERT_TRUE(s_deleteWhenMovedAside.empty());
        }
        ASSERT_EQ(1u, script.boxes.size());
        CString expected;
        expected.Format(LoadText(c.message).c_str(), (out + c.named).c_str());
        std::string words = c.earlierWords ? LoadText(IDS_BUILD_EARLIER_LEFT) : "";
        EXPECT_EQ((LPCSTR)expected + words, script.boxes[0].text);
        // Nothing of the build's in the folder, and the earlier program there as it was.
        EXPECT_EQ(c.earlierAgain ? "P.D01=E1 P.exe=E0 " : c.madeAgain ? "" : "P.exe=E0 ", Listing(out));
    }
}
