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

// A project of 40 KB that does not pack, in parts of 16 KB: P.exe and three volumes in out.
std::unique_ptr<CDataArray> PartsProject(const std::string& name, std::string& out)
{
    std::string source = MakeFolder(name + "_src");
    out = MakeFolder(name + "_out");
    WriteFileBytes(source + "a.bin", Noise(40000, 2463534242u));
    auto project = NewProject(source, out + "P.exe");
    project->m_dwMaxPartSize = 16;
    AddItem(*project, "a.bin");
    return project;
}

const char* const kEarlier[] = {"P.exe", "P.D01", "P.D02", "P.D03"};

// The names in the folder, each followed by a blank.
std::string NamesIn(const std::string& folder)
{
    std::string names;
    for (const auto& file : FilesOf(folder))
        names += file.first + " ";
    return names;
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
