// The data-area reader across the program file and its volume files: seeking, reading across a
// volume boundary, missing and short volumes, the disk prompt, and the decoders pulling from it.
#include <gtest/gtest.h>

#include <windows.h>
#include <string.h>

#include "data_area.h"
#include "file_io.h"
#include "package.h"
#include "package_fixture.h"
#include "package_records.h"
#include "setup_test_support.h"
#include "state.h"
#include "testio.h"
#include "unpack.h"

using namespace setuptest;

namespace {

// Writes small installers whose data is cut into a piece in the program file and further pieces in
// volume files, then drives the reader over them through the shared g_setup state. The usual order
// is ResetSetup, write and read the package, OpenDataArea, SeekPackageData, ReadPackageData,
// CloseDataArea. The checks compare the bytes read with a seeded pattern, so a wrong offset shows
// as different bytes, and look at the volume number, remaining bytes and handle left in g_setup.
// Two tests need no installer: one maps decoder results to error states, the other reads a plain
// file to see when window messages are dispatched.
std::vector<uint8_t> Pattern(size_t n, unsigned seed)
{
    std::vector<uint8_t> bytes(n);
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; i++) {
        x = x * 1103515245u + 12345u;
        // The low bits of such a generator repeat after a few steps (the lowest one just
        // alternates), so the byte is taken from bits 16 to 23.
        bytes[i] = (uint8_t)(x >> 16);
    }
    return bytes;
}

// An installer whose data area is `data` only: `main` bytes in the program file, the rest in
// volumes of `volume` bytes; read by the package reader. Returns the installer's path.
std::string VolumeInstaller(const std::string& name, const std::vector<uint8_t>& data,
                            uint32_t main, uint32_t volume)
{
    std::string folder = FreshFolder(name);
    fixture::Package p;
    fixture::Version v;
    // The data as one entry's, for no Windows version so that it is never installed: the
    // reader takes volume files only for data that entries use.
    fixture::Entry e;
    e.strings[0] = "data.bin";
    e.flags = 0;
    e.keepValues = true;
    // The entry claims the whole data, so the volumes count as used. With 1000 bytes, `main` 600
    // and `volume` 400, the program file holds offsets 0 to 599 and .D01 holds 600 to 999.
    e.packed = (uint32_t)data.size();
    v.entries.push_back(e);
    p.versions.push_back(v);
    p.extraData = data;
    p.mainPieceLength = main;
    p.volumePieceLength = volume;
    std::string path = folder + "setup.exe";
    // EXPECT, because ASSERT_TRUE returns without a value and does not compile in a function that
    // returns a string.
    EXPECT_TRUE(WriteAndRead(path, p));
    return path;
}

TEST(DataArea, ReadsAcrossTheVolumeBoundary)
{
    ResetSetup();
    std::vector<uint8_t> data = Pattern(1000, 1);
    VolumeInstaller("span", data, 600, 400);
    ASSERT_EQ(kStateNone, OpenDataArea());
    ASSERT_EQ(kSeekOk, SeekPackageData(500));
    std::vector<uint8_t> buffer(200, 0xEE);
    // From offset 500 the program file still has 100 bytes, so the other 100 of the 200 must come
    // from the volume within the same call.
    ASSERT_EQ(kReadOk, ReadPackageData(DataAreaSource(), buffer.data(), 200));
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), data.begin() + 500));
    // The reader now stands in volume 1, 100 bytes into its 400, so 300 remain; earlierTotal is
    // the 600 bytes of the piece in front of it.
    EXPECT_EQ(1u, g_setup.volumeNumber);
    EXPECT_EQ(300u, g_setup.bytesRemaining);
    EXPECT_EQ(600u, g_setup.earlierTotal);
    EXPECT_NE(INVALID_HANDLE_VALUE, g_setup.dataHandle);
    // Reading beyond the last volume fails.
    buffer.resize(301);
    EXPECT_EQ(kReadFailed, ReadPackageData(DataAreaSource(), buffer.data(), 301));
    CloseDataArea();
    EXPECT_EQ(INVALID_HANDLE_VALUE, g_setup.dataHandle);
}

TEST(DataArea, SeeksIntoALaterVolume)
{
    ResetSetup();
    std::vector<uint8_t> data = Pattern(1000, 2);
    std::string path = VolumeInstaller("seek", data, 600, 400);
    // A seek before the data area was opened opens it first.
    ASSERT_EQ(INVALID_HANDLE_VALUE, g_setup.dataHandle);
    // Offset 700 lies 700 - 600 = 100 bytes into the volume, which leaves 300 of its 400. The file
    // position is 104 because the piece length takes the first 4 bytes.
    ASSERT_EQ(kSeekOk, SeekPackageData(700));
    EXPECT_EQ(1u, g_setup.volumeNumber);
    EXPECT_EQ(104u, GetFilePosition(g_setup.dataHandle));   // behind the volume's u32
    EXPECT_EQ(300u, g_setup.bytesRemaining);
    // The volume's path is the program's with the four characters ".exe" replaced by ".D01".
    EXPECT_EQ(path.substr(0, path.size() - 4) + ".D01", g_setup.volumePath);
    uint8_t b[4];
    ASSERT_EQ(kReadOk, ReadPackageData(DataAreaSource(), b, 4));
    EXPECT_EQ(0, memcmp(b, data.data() + 700, 4));
    // A seek within the same piece moves forward without opening anything.
    ASSERT_EQ(kSeekOk, SeekPackageData(900));
    // The last read ended at 704; the seek goes on to 900 in the same volume and leaves 1000 - 900
    // = 100 bytes.
    EXPECT_EQ(100u, g_setup.bytesRemaining);
    ASSERT_EQ(kReadOk, ReadPackageData(DataAreaSource(), b, 4));
    EXPECT_EQ(0, memcmp(b, data.data() + 900, 4));
    // Back into the program file: the reader starts again from there.
    ASSERT_EQ(kSeekOk, SeekPackageData(100));
    // Going back needs the program file again: volume number 0, and 600 - 100 = 500 bytes left in
    // its piece.
    EXPECT_EQ(0u, g_setup.volumeNumber);
    EXPECT_EQ(500u, g_setup.bytesRemaining);
    ASSERT_EQ(kReadOk, ReadPackageData(DataAreaSource(), b, 4));
    EXPECT_EQ(0, memcmp(b, data.data() + 100, 4));
    CloseDataArea();
}

TEST(DataArea, DecodersPullEntriesFromEveryVolume)
{
    ResetSetup();
    std::string folder = FreshFolder("entries");
    fixture::Package p;
    fixture::Version v;
    for (int i = 0; i < 4; i++) {
        fixture::Entry e;
        e.strings[0] = "file" + std::to_string(i);
        // Pseudo-random bytes hardly shrink when packed, so the four entries (3000 to 6000 bytes)
        // fill the 700 bytes in the program file and many volumes of 900. Each entry's packed
        // stream is cut by several boundaries.
        e.data = Pattern(3000 + 1000 * i, 10 + i);
        // Both decoders take part, zlib for entries 0 and 2 and bzip2 for 1 and 3, since each
        // pulls its input from the reader in its own way.
        e.method = i % 2 ? kPackedBzip2 : kPackedZlib;
        v.entries.push_back(e);
    }
    p.versions.push_back(v);
    p.mainPieceLength = 700;
    p.volumePieceLength = 900;
    std::string path = folder + "parts.exe";
    ASSERT_TRUE(WriteAndRead(path, p));
    ASSERT_EQ(kStateNone, OpenDataArea());
    const uint8_t* entry = g_setup.firstEntry;
    for (uint32_t i = 0; i < g_setup.entryCount; i++, entry = NextFileEntry(entry)) {
        SCOPED_TRACE(i);
        // Every entry is found by its own stored offset, so it does not matter where the decoder
        // of the entry before stopped reading.
        ASSERT_EQ(kSeekOk, SeekPackageData(LoadU32(entry + kEntryDataOffset)));
        std::string out = folder + "out" + std::to_string(i);
        HANDLE h = CreateFileA(out.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        uint32_t checksum = 0, count = 0;
        // EXPECT lets the test go on to CloseHandle after a failure. The file was opened without
        // sharing, so it must be closed before ReadFileBytes can open it.
        EXPECT_EQ(kUnpackOk, UnpackToFile(h, DataAreaSource(), LoadU32(entry + kEntryPackedLength),
                                          &checksum, &count));
        CloseHandle(h);
        EXPECT_EQ(LoadU32(entry + kEntryFileSize), count);
        EXPECT_EQ(LoadU32(entry + kEntryChecksum), checksum);
        EXPECT_EQ(p.versions[0].entries[i].data, ReadFileBytes(out));
    }
    EXPECT_GE(g_setup.volumeNumber, 2u);
    CloseDataArea();
}

TEST(DataArea, AMissingVolumeWithoutATemporaryCopyFailsWithoutAPrompt)
{
    const struct {
        const char* what;
        bool remove;     // the volume is gone
        bool truncate;   // the volume holds only 2 bytes
    } cases[] = {{"missing", true, false}, {"two bytes", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetSetup();
        std::vector<uint8_t> data = Pattern(1500, 3);
        std::string path = VolumeInstaller("missing", data, 600, 400);
        std::string d01 = path.substr(0, path.size() - 4) + ".D01";
        if (c.remove)
            DeleteFileA(d01.c_str());
        // The two bytes are the low half of the length 400 (0x190) as a little-endian u32, so the
        // volume exists but ends inside its own length field.
        if (c.truncate)
            WriteFileBytes(d01, "\x90\x01", 2);
        BoxAnswerer boxes([](const Box&, size_t) { return IDCANCEL; });
        ASSERT_EQ(kStateNone, OpenDataArea());
        // The seek still reports success. The failure is recorded in errorState and errorArgument,
        // and it is the following read that fails.
        EXPECT_EQ(kSeekOk, SeekPackageData(700));
        EXPECT_EQ((uint32_t)kStateCorrupt, g_setup.context.errorState);
        EXPECT_EQ(d01, g_setup.errorArgument);
        uint8_t b[4];
        EXPECT_EQ(kReadFailed, ReadPackageData(DataAreaSource(), b, 4));
        // A later offset does not skip ahead to the next volume, which is there.
        EXPECT_EQ(kSeekOk, SeekPackageData(1100));
        EXPECT_EQ(kReadFailed, ReadPackageData(DataAreaSource(), b, 4));
        // Offset 1100 belongs to .D02, which covers 1000 to 1399, but the reader stays at the
        // volume it could not open.
        EXPECT_EQ(1u, g_setup.volumeNumber);
        EXPECT_EQ(d01, g_setup.volumePath);
        // Leaves time for a box to appear and be recorded before the list is expected to be empty.
        Sleep(100);
        EXPECT_TRUE(boxes.Boxes().empty());
        CloseDataArea();
    }
}

TEST(DataArea, TheDiskPromptOfATemporaryCopy)
{
    struct Case {
        const char* what;
        std::vector<int> answers;   // for the boxes in order
        bool appearsOnFirstOk;      // the volume is put back when the first prompt gets OK
        int expectedSeek;
        uint32_t expectedState;
        size_t expectedBoxes;
    } cases[] = {
        {"OK after the volume appears", {IDOK}, true, kSeekOk, kStateNone, 1},
        {"Cancel, then Yes", {IDCANCEL, IDYES}, false, kSeekCancelled, kStateCancelled, 2},
        {"Cancel, No, then OK", {IDCANCEL, IDNO, IDOK}, true, kSeekOk, kStateNone, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetSetup();
        // This flag is what makes a missing volume lead to a prompt; with it unset, the test above
        // expects a plain failure.
        g_setup.tempCopy = 1;
        std::vector<uint8_t> data = Pattern(1000, 4);
        std::string path = VolumeInstaller("prompt", data, 600, 400);
        std::string d01 = path.substr(0, path.size() - 4) + ".D01";
        std::string away = d01 + ".away";
        MoveFileA(d01.c_str(), away.c_str());
        ASSERT_EQ(kStateNone, OpenDataArea());
        // The callback gets the index of the box and takes the answer with that index; a box
        // beyond the list gets Cancel, so an unexpected extra prompt does not hang the test. The
        // volume is moved back before OK is returned, so it is there when the reader tries again.
        BoxAnswerer boxes([&](const Box&, size_t i) {
            int answer = i < c.answers.size() ? c.answers[i] : IDCANCEL;
            if (answer == IDOK && c.appearsOnFirstOk)
                MoveFileA(away.c_str(), d01.c_str());
            return answer;
        });
        EXPECT_EQ(c.expectedSeek, SeekPackageData(700));
        EXPECT_EQ(c.expectedState, g_setup.context.errorState);
        std::vector<Box> shown = boxes.Boxes();
        // ASSERT, because shown[0] is read next. In the third case the boxes are the prompt, the
        // question answered with No, and the prompt once more.
        ASSERT_EQ(c.expectedBoxes, shown.size());
        // The program file counts as disk 1, so volume number 1 is disk 2.
        EXPECT_EQ("Please insert disk number 2.", shown[0].text);
        if (shown.size() > 1) {
            EXPECT_NE(std::string::npos, shown[1].text.find("Are you sure you want to cancel?"));
        }
        if (c.expectedSeek == kSeekOk) {
            uint8_t b[4];
            ASSERT_EQ(kReadOk, ReadPackageData(DataAreaSource(), b, 4));
            EXPECT_EQ(0, memcmp(b, data.data() + 700, 4));
            EXPECT_EQ(0, g_setup.aborted);
        } else {
            // The abort is left to the installation engine; the handle is closed and invalid.
            EXPECT_EQ(kPageCancel, g_setup.pageResult);
            EXPECT_EQ(1, g_setup.aborted);
            EXPECT_EQ(1, g_setup.abortPending);
            EXPECT_EQ(INVALID_HANDLE_VALUE, g_setup.dataHandle);
        }
        CloseDataArea();
        // Puts the volume back after the cancelled case. After an OK it has already been moved,
        // and this call finds nothing to move.
        MoveFileA(away.c_str(), d01.c_str());
    }
}

TEST(DataArea, OpeningTheProgramFileFails)
{
    ResetSetup();
    VolumeInstaller("gone", Pattern(10, 5), 0, 0);
    // The path is changed after the package was read, so only OpenDataArea meets the file that
    // does not exist.
    strcpy(g_setup.packagePath, (WorkDir() + "gone\\other.exe").c_str());
    EXPECT_EQ(kStateCannotOpen, OpenDataArea());
    EXPECT_EQ(WorkDir() + "gone\\other.exe", g_setup.errorArgument);
    EXPECT_EQ(INVALID_HANDLE_VALUE, g_setup.dataHandle);
}

TEST(DataArea, DecoderResultsBecomeErrorStates)
{
    const struct {
        int result;
        int state;
        const char* argument;
    } cases[] = {
        {kUnpackNoMemory, kStateNoMemory, "name"},
        {kUnpackReadError, kStateCorrupt, "name"},
        {kUnpackWriteError, kStateCannotWrite, "second"},
        {kUnpackDataError, kStateInvalidData, "name"},
        {77, kStateInvalidData, "name"},
    };
    for (const auto& c : cases) {
        // The marker shows that each call sets the argument itself. Only a write error names the
        // second string; the unknown result 77 is treated as invalid data.
        strcpy(g_setup.errorArgument, "marker");
        EXPECT_EQ(c.state, UnpackErrorToState(c.result, "name", "second"));
        EXPECT_STREQ(c.argument, g_setup.errorArgument);
    }
    strcpy(g_setup.errorArgument, "marker");
    // A null name must give an empty argument and not leave the marker behind.
    UnpackErrorToState(kUnpackReadError, nullptr, "second");
    EXPECT_STREQ("", g_setup.errorArgument);
}

LONG g_pumped;
// Counts the test's own message. The test has no message loop, so a posted message arrives here
// only when the reader dispatches it.
LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM w, LPARAM l)
{
    if (message == WM_USER + 7)
        InterlockedIncrement(&g_pumped);
    return DefWindowProcA(window, message, w, l);
}

TEST(DataArea, ReadsKeepTheWindowsAlive)
{
    ResetSetup();
    WNDCLASSA wc = {};
    wc.lpfnWndProc = CountingProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "BorvanePumpTest";
    RegisterClassA(&wc);
    HWND window = CreateWindowA("BorvanePumpTest", "", 0, 0, 0, 10, 10, nullptr, nullptr,
                                wc.hInstance, nullptr);
    WriteFileBytes("pump.bin", Pattern(10000, 6));
    HANDLE file = CreateFileA("pump.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    std::vector<uint8_t> buffer(3000);
    g_pumped = 0;
    // Messages wait until 4096 bytes have been read since the last pump (the budget starts at 0).
    PostMessageA(window, WM_USER + 7, 0, 0);
    ASSERT_EQ(kReadOk, ReadPackageData(FileSource(file), buffer.data(), 1));
    EXPECT_EQ(1, g_pumped);
    PostMessageA(window, WM_USER + 7, 0, 0);
    // The first read pumped at once. These 3000 bytes stay below 4096, so the second message
    // waits; the next 1096 make exactly 4096 and let it through.
    ASSERT_EQ(kReadOk, ReadPackageData(FileSource(file), buffer.data(), 3000));
    EXPECT_EQ(1, g_pumped);
    ASSERT_EQ(kReadOk, ReadPackageData(FileSource(file), buffer.data(), 1096));
    EXPECT_EQ(2, g_pumped);
    CloseHandle(file);
    DestroyWindow(window);
}

}  // namespace
