// Web parts fetched from a local web server started by the test and from "file://" locations:
// a good part installs; a missing part, a cut connection and a wrong checksum each stop the
// installation and leave no partial file; a retry fetches again.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "download.h"
#include "install.h"
#include "install_harness.h"
#include "integration.h"
#include "package_format.h"
#include "package_records.h"
#include "setup_test_support.h"
#include "state.h"
#include "system_support.h"
#include "test_bytes.h"
#include "testio.h"

namespace {

// One number names the part on disk and is stored as the entry's offset, so the installer asks for
// the same "4242.bin" that the tests write, delete or replace.
const uint32_t kOffset = 4242;

// A web-part entry whose part (its packed stream, "<offset>.bin") is written into root.
fixture::Entry WebEntry(const std::string& name, const std::vector<uint8_t>& data,
                        const std::string& root, uint32_t checksumDelta = 0)
{
    // The entry carries no data in the package: its content exists only as the part file, which
    // this call writes, replacing an earlier one. The packed size is that of the part, while size
    // and checksum describe the unpacked data. A checksumDelta other than 0 makes only the
    // checksum wrong, so the part still arrives and unpacks at its full length.
    fixture::Entry e = harness::FileEntry(name, {}, 0xFE000 | kEntryWebPart);
    std::vector<uint8_t> part = fixture::PackedStream(data, kPackedZlib);
    WriteFileBytes(root + std::to_string(kOffset) + ".bin", part);
    e.hasData = false;
    e.keepValues = true;
    e.offset = kOffset;
    e.packed = (uint32_t)part.size();
    e.size = (uint32_t)data.size();
    e.checksum = RotateAddChecksum(0, data.data(), data.size()) + checksumDelta;
    return e;
}

// Takes a folder without a trailing backslash, and gives an empty list when it cannot be listed,
// for instance because it does not exist.
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(found.cFileName);
    while (FindNextFileA(h, &found));
    FindClose(h);
    return names;
}

std::string FileUrl(const std::string& folder)
{
    std::string url = "file://" + folder;
    for (char& c : url)
        if (c == '\\')
            c = '/';
    return url;
}

class Downloads : public systest::FolderTest {
protected:
    void SetUp() override
    {
        // The base class goes first because folder_, which root_ is built from, is its work.
        FolderTest::SetUp();
        root_ = folder_ + "parts\\";
        CreateDirectoryA(root_.c_str(), nullptr);
    }
    void Load(const fixture::Entry& entry, const std::string& base)
    {
        // The download base is part of the settings record, so it must be in place before the
        // package is loaded.
        package_.settingsBody = systest::SettingsWithDownloadBase(package_.settingsFlags, base);
        package_.versions = {harness::Version({entry})};
        ASSERT_TRUE(harness::LoadPackage(package_, folder_, {}));
    }
    // One installation of the loaded package; the download folder's files afterwards.
    harness::Result Install(std::vector<std::string>* parts)
    {
        InstallSilently();
        *parts = FilesIn(g_setup.downloadFolder);
        return harness::Outcome();
    }
    void Unload()
    {
        // The name is copied before the folder is deleted, so the check below does not depend on
        // what the deletion leaves in g_setup. Without a download folder there is nothing to
        // check.
        std::string downloads = g_setup.downloadFolder;
        DeleteDownloadFolder();
        if (!downloads.empty()) {
            EXPECT_FALSE(systest::Exists(downloads)) << "the download folder is removed";
        }
        harness::UnloadPackage();
    }
    fixture::Package package_;
    std::string root_;
};

TEST(DownloadLocations, FileLocationsParsedWithinBounds)
{
    struct {
        std::string location;
        const char* path;   // null: refused
    } cases[] = {
        {"C:/parts/1.bin", "C:\\parts\\1.bin"},
        {"/C:/parts/1.bin", "C:\\parts\\1.bin"},
        {"localhost/D:\\x.bin", "D:\\x.bin"},
        {":/x.bin", nullptr},
        {"C:", nullptr},
        {"", nullptr},
        {"server/share/1.bin", nullptr},
        {"C:/" + std::string(300, 'a'), nullptr},
    };
    for (const auto& c : cases) {
        char path[MAX_PATH];
        // Filled with a character no case expects, without a NUL, so a result that was not written
        // or not ended cannot match by chance.
        memset(path, '#', sizeof path);
        bool ok = ParseFileLocation(c.location.c_str(), path, sizeof path);
        EXPECT_EQ(ok, c.path != nullptr) << c.location;
        if (ok && c.path) {
            EXPECT_STREQ(path, c.path);
        }
    }
}

TEST_F(Downloads, PartsInstallOrStopWithTheirErrorState)
{
    systest::WebServer server(root_);
    ASSERT_TRUE(server.Running());
    std::vector<uint8_t> data = Bytes(20000, 7);
    struct {
        const char* what;
        std::string base;
        bool servePart;
        uint32_t checksumDelta;
        // In this table 0 is a finished installation, 16 a part that could not be fetched, from
        // the web or a local folder, and 21 a part that was fetched but failed its checksum.
        int errorState;
    } cases[] = {
        {"a good part", server.Url(""), true, 0, 0},
        {"a part the server does not have", server.Url(""), false, 0, 16},
        {"a cut connection", server.Url("cut/"), true, 0, 16},
        {"a wrong checksum", server.Url(""), true, 1, 21},
        {"a good local part", FileUrl(root_), true, 0, 0},
        {"a missing local part", FileUrl(root_ + "none\\"), true, 0, 16},
        {"a local location without a drive", "file://server/share/", true, 0, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // This writes the part again for each case, so the deletion for a part the server lacks
        // has to follow it.
        fixture::Entry entry = WebEntry("web.bin", data, root_, c.checksumDelta);
        if (!c.servePart)
            DeleteFileA((root_ + std::to_string(kOffset) + ".bin").c_str());
        // Without this, the web.bin of an earlier good case would still be there when a failing
        // case checks that none was installed.
        RemoveTree(target_);
        Load(entry, c.base);
        std::vector<std::string> parts;
        harness::Result r = Install(&parts);
        EXPECT_EQ(r.errorState, c.errorState) << r.errorArgument;
        if (c.errorState == 0) {
            EXPECT_EQ(ReadFileBytes(target_ + "web.bin"), data);
            // After a good installation the part stays in the download folder until Unload, for a
            // local location as well as for a web one.
            EXPECT_EQ(parts, std::vector<std::string>{std::to_string(kOffset) + ".bin"});
        } else {
            EXPECT_FALSE(systest::Exists(target_ + "web.bin"));
            // The message is built only when the expectation fails, so parts[0] is read only when
            // there is an element.
            EXPECT_TRUE(parts.empty()) << "no partial part stays: " << parts[0];
        }
        // Only for the web bases is the argument compared: it is the full address of the part. A
        // checksum error names the installed file instead.
        if (c.errorState == 16 && c.base.rfind("http", 0) == 0) {
            EXPECT_EQ(r.errorArgument, c.base + std::to_string(kOffset) + ".bin");
        }
        if (c.errorState == 21) {
            EXPECT_EQ(r.errorArgument, target_ + "web.bin");
        }
        Unload();
    }
}

TEST_F(Downloads, ARetryFetchesAgainAndAFetchedPartIsUsedAgain)
{
    systest::WebServer server(root_);
    ASSERT_TRUE(server.Running());
    // Two runs of one repeated letter with equal length pack to equal length. Both sizes in the
    // entry then fit the bad part too, and only the checksum can refuse it.
    std::vector<uint8_t> good(3000, 'g'), bad(3000, 'b');
    std::string part = root_ + std::to_string(kOffset) + ".bin";
    fixture::Entry entry = WebEntry("again.txt", good, root_);
    // WebEntry has just written the good part; it is kept here because the steps below delete and
    // overwrite that file.
    std::vector<uint8_t> goodPart = ReadFileBytes(part);
    std::vector<uint8_t> badPart = fixture::PackedStream(bad, kPackedZlib);
    ASSERT_EQ(badPart.size(), goodPart.size()) << "the same length, other bytes";
    std::string path = "/" + std::to_string(kOffset) + ".bin";

    // Loaded once for all three steps, so whatever one installation leaves in the download folder
    // is what the next one finds.
    Load(entry, server.Url(""));
    struct {
        const char* what;
        const std::vector<uint8_t>* served;   // null: the server has no part
        int errorState;
        // The count runs over all steps, so 1, 2, 3 means exactly one request per installation:
        // the refused part is not used again, and the good one is not fetched twice.
        size_t requests;   // requests for the part so far
    } steps[] = {
        {"no part yet", nullptr, 16, 1},
        {"a part that fails its check", &badPart, 21, 2},
        // Fetched once by the download pass and used again for the file itself.
        {"the good part", &goodPart, 0, 3},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.served)
            WriteFileBytes(part, *s.served);
        else
            DeleteFileA(part.c_str());
        std::vector<std::string> parts;
        harness::Result r = Install(&parts);
        EXPECT_EQ(r.errorState, s.errorState) << r.errorArgument;
        EXPECT_EQ(parts.size(), s.errorState ? 0u : 1u);
        size_t requests = 0;
        // Adds 1 for each request whose path is the part's; other requests do not count.
        for (const std::string& p : server.Requests())
            requests += p == path;
        EXPECT_EQ(requests, s.requests);
    }
    EXPECT_EQ(ReadFileBytes(target_ + "again.txt"), good);
    Unload();
}

}  // namespace
