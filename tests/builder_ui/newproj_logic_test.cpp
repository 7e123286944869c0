// The new-project wizard's rules that need no window: the title carried into the installation
// folder, source folders and the files that must lie in them, the page buttons, the background
// picture's check and screen resolution, the template's common pictures and the gradient.
#include <gtest/gtest.h>

#include "instwiz.h"
#include "newprojlogic.h"
#include "winoptsheet.h"
#include "winpage.h"
#include "testio.h"

namespace {

TEST(NewProjectTitle, CarriedOnlyIntoAFolderThatEndsWithTheOldTitle)
{
    const struct
    {
        const char *folder, *oldTitle, *newTitle, *result;
    } cases[] = {
        {"#Program Files#\\MyProduct", "MyProduct", "Tool", "#Program Files#\\Tool"},
        {"#Program Files#\\myproduct", "MyProduct", "Tool", "#Program Files#\\Tool"},
        // The author's own folders: the old title is only the end of a longer component, or not
        // the last component at all.
        {"C:\\Apps\\SuperMyProduct", "MyProduct", "Tool", "C:\\Apps\\SuperMyProduct"},
        {"C:\\MyProduct\\bin", "MyProduct", "Tool", "C:\\MyProduct\\bin"},
        {"C:\\Apps\\Mine", "", "Tool", "C:\\Apps\\Mine"},
        // The title was cleared: the folder ends with an empty component, and only such a folder
        // takes the next title.
        {"#Program Files#\\MyProduct", "MyProduct", "", "#Program Files#\\"},
        {"#Program Files#\\", "", "Tool", "#Program Files#\\Tool"},
        {"MyProduct", "MyProduct", "Tool", "Tool"},
        {"", "", "Tool", "Tool"},
    };
    for (const auto& c : cases) {
        CString folder = c.folder;
        BOOL changed = CarryTitleIntoFolder(folder, c.oldTitle, c.newTitle);
        EXPECT_STREQ((const char*)folder, c.result) << c.folder << " / " << c.oldTitle;
        EXPECT_EQ(changed != FALSE, strcmp(c.folder, c.result) != 0) << c.folder;
    }
}

TEST(NewProjectFolders, SourceFolderIsAFullPathAndExistenceLeavesTheCurrentFolder)
{
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(sizeof cwd, cwd);
    std::string here = cwd;
    if (here.back() != '\\')
        here += '\\';
    CreateDirectoryA("np_src", NULL);

    EXPECT_STREQ((const char*)MakeSourceFolder("np_src"), (here + "np_src\\").c_str());
    EXPECT_STREQ((const char*)MakeSourceFolder("np_src\\"), (here + "np_src\\").c_str());
    EXPECT_STREQ((const char*)MakeSourceFolder(".\\np_src\\..\\np_src"), (here + "np_src\\").c_str());
    EXPECT_STREQ((const char*)MakeSourceFolder("C:\\x"), "C:\\x\\");
    EXPECT_TRUE(MakeSourceFolder("").IsEmpty());

    EXPECT_TRUE(DirectoryExists((here + "np_src\\").c_str()));
    EXPECT_FALSE(DirectoryExists((here + "np_missing\\").c_str()));
    WriteFileBytes(here + "np_file", "x", 1);
    EXPECT_FALSE(DirectoryExists((here + "np_file").c_str()));
    EXPECT_FALSE(DirectoryExists(""));
    GetCurrentDirectoryA(sizeof cwd, cwd);
    EXPECT_EQ(here, std::string(cwd) + (std::string(cwd).back() == '\\' ? "" : "\\"));

    EXPECT_TRUE(FileReadable((here + "np_file").c_str()));
    EXPECT_FALSE(FileReadable((here + "np_src").c_str()));
    EXPECT_FALSE(FileReadable((here + "np_missing").c_str()));
    DeleteFileA((here + "np_file").c_str());
    RemoveDirectoryA("np_src");
}

TEST(NewProjectFolders, ChosenFilesMustLieWhereTheScanLooks)
{
    const struct
    {
        const char* path;
        BOOL subFolders;
        BOOL inside;
        const char* rest;
    } cases[] = {
        {"C:\\src\\app.exe", FALSE, TRUE, "app.exe"},
        {"c:\\SRC\\App.exe", FALSE, TRUE, "App.exe"},
        {"C:\\src\\bin\\app.exe", TRUE, TRUE, "bin\\app.exe"},
        // A sub-folder that the scan does not enter.
        {"C:\\src\\bin\\app.exe", FALSE, FALSE, ""},
        {"C:\\other\\app.exe", TRUE, FALSE, ""},
        {"D:\\app.exe", TRUE, FALSE, ""},
        {"C:\\srcx\\app.exe", TRUE, FALSE, ""},
        {"C:\\src\\..\\app.exe", TRUE, FALSE, ""},
        {"C:\\src\\.\\app.exe", TRUE, FALSE, ""},
        {"C:\\src\\", TRUE, FALSE, ""},
        {"C:\\src", TRUE, FALSE, ""},
        {"", TRUE, FALSE, ""},
    };
    for (const auto& c : cases) {
        CString rest;
        EXPECT_EQ(LiesInSourceFolder(c.path, "C:\\src\\", c.subFolders, rest) != FALSE, c.inside != FALSE) << c.path;
        if (c.inside) {
            EXPECT_STREQ((const char*)rest, c.rest) << c.path;
        }
    }
}

TEST(NewProjectButtons, ShellAndEndOptionsRules)
{
    // Shell: nothing named goes on; a program needs a name for its shortcut and must be readable.
    EXPECT_EQ(ShellPageButtons("", "", FALSE), (DWORD)(NPB_BACK | NPB_NEXT));
    EXPECT_EQ(ShellPageButtons("", "Hello", FALSE), (DWORD)(NPB_BACK | NPB_NEXT));
    EXPECT_EQ(ShellPageButtons("C:\\a.exe", "", TRUE), (DWORD)NPB_BACK);
    EXPECT_EQ(ShellPageButtons("C:\\a.exe", "Hello", FALSE), (DWORD)NPB_BACK);
    EXPECT_EQ(ShellPageButtons("C:\\a.exe", "Hello", TRUE), (DWORD)(NPB_BACK | NPB_NEXT));
    // End page options: each named file must be readable.
    EXPECT_EQ(EndOptionsButtons("", FALSE, "", FALSE), (DWORD)(NPB_BACK | NPB_NEXT));
    EXPECT_EQ(EndOptionsButtons("r.txt", TRUE, "", FALSE), (DWORD)(NPB_BACK | NPB_NEXT));
    EXPECT_EQ(EndOptionsButtons("r.txt", FALSE, "", FALSE), (DWORD)NPB_BACK);
    EXPECT_EQ(EndOptionsButtons("", FALSE, "a.exe", FALSE), (DWORD)NPB_BACK);
    EXPECT_EQ(EndOptionsButtons("r.txt", TRUE, "a.exe", TRUE), (DWORD)(NPB_BACK | NPB_NEXT));
}

TEST(NewProjectBitmaps, ScreenResolutionOfAPicture)
{
    const struct
    {
        int w, h, cx, cy;
    } cases[] = {
        {640, 480, 640, 480},     {641, 100, 800, 600},     {100, 481, 800, 600},
        {800, 600, 800, 600},     {1024, 768, 1024, 768},   {1152, 864, 1280, 1024},
        {1280, 1024, 1280, 1024}, {1400, 1050, 1400, 1050}, {1300, 1000, 1400, 1050},
        {1401, 1000, 1600, 1200}, {1000, 1051, 1600, 1200}, {4000, 3000, 1600, 1200},
    };
    for (const auto& c : cases) {
        SIZE s = ChooseScreenResolution(c.w, c.h);
        EXPECT_EQ(s.cx, c.cx) << c.w << "x" << c.h;
        EXPECT_EQ(s.cy, c.cy) << c.w << "x" << c.h;
    }
}

// The first bytes of a 24-bit BMP file of the given size.
std::vector<uint8_t> BitmapHead(int32_t width, int32_t height, size_t length)
{
    std::vector<uint8_t> b = MakeBitmapFile(width, height < 0 ? -1 : 1, 24, 0);
    // The stated height stays as given; the pixels of one row are enough for a header test.
    uint32_t h = (uint32_t)height;
    memcpy(b.data() + 22, &h, 4);
    b.resize(length, 0);
    return b;
}

TEST(NewProjectBitmaps, APictureIsTakenOnlyWithItsWholeHeader)
{
    std::vector<uint8_t> good = BitmapHead(1152, 864, 58);
    std::vector<uint8_t> notBm = good;
    notBm[0] = 'X';
    std::vector<uint8_t> shortHead = BitmapHead(1152, 864, 53);
    std::vector<uint8_t> header40 = BitmapHead(1152, 864, 41);  // the information header cut short
    std::vector<uint8_t> topDown = BitmapHead(640, -480, 58);
    std::vector<uint8_t> noWidth = BitmapHead(0, 480, 58);
    const struct
    {
        const char* name;
        const std::vector<uint8_t>* bytes;
        BOOL usable;
    } cases[] = {
        {"good", &good, TRUE},          {"notbm", &notBm, FALSE},     {"short", &shortHead, FALSE},
        {"header40", &header40, FALSE}, {"topdown", &topDown, FALSE}, {"nowidth", &noWidth, FALSE},
    };
    for (const auto& c : cases) {
        std::string path = std::string("np_") + c.name + ".bmp";
        WriteFileBytes(path, *c.bytes);
        SIZE size = {0, 0};
        BOOL fileError = TRUE;
        EXPECT_EQ(ReadBitmapSize(path.c_str(), size, fileError) != FALSE, c.usable != FALSE) << c.name;
        EXPECT_FALSE(fileError) << c.name;
        if (c.usable) {
            EXPECT_EQ(size.cx, 1152);
            EXPECT_EQ(size.cy, 864);
        }
        DeleteFileA(path.c_str());
    }
}

// Whether the template's left (top) picture can be edited: some layout has the column and
// their pictures agree.
bool CanEdit(const CInstWizTemplate& t, BOOL bLeft)
{
    BOOL any = FALSE, agree = FALSE;
    GetBitmapState(t, bLeft, any, agree);
    return any && agree;
}

TEST(NewProjectTemplate, PicturesReplacedOnTheLayoutsThatShareThem)
{
    CInstWizTemplate t;
    t.ResetPages();
    for (int i = 0; i < t.m_pages.GetSize(); i++) {
        t.m_pages[i]->m_nLeftWidth = 0;
        t.m_pages[i]->m_strLeftBitmap.Empty();
        t.m_pages[i]->m_nTopHeight = 0;
        t.m_pages[i]->m_strTopBitmap.Empty();
    }
    EXPECT_FALSE(CanEdit(t, TRUE));
    EXPECT_EQ(FirstWizardBitmapPage(t, TRUE), -1);

    // Left columns on pages 2 and 5 without pictures: an empty common path fills both.
    t.m_pages[2]->m_nLeftWidth = 100;
    t.m_pages[5]->m_nLeftWidth = 100;
    EXPECT_TRUE(CanEdit(t, TRUE));
    ReplaceWizardBitmap(t, TRUE, GetCommonBitmap(t, TRUE), "side.bmp");
    EXPECT_STREQ((const char*)t.m_pages[2]->m_strLeftBitmap, "side.bmp");
    EXPECT_STREQ((const char*)t.m_pages[5]->m_strLeftBitmap, "side.bmp");
    EXPECT_TRUE(t.m_pages[3]->m_strLeftBitmap.IsEmpty());
    EXPECT_EQ(FirstWizardBitmapPage(t, TRUE), 2);

    // Two different pictures: the field cannot be edited.
    t.m_pages[5]->m_strLeftBitmap = "other.bmp";
    EXPECT_FALSE(CanEdit(t, TRUE));
    // A picture on a layout without the column is replaced too when it matches; letter case does
    // not make pictures differ; other pictures stay.
    t.m_pages[5]->m_strLeftBitmap = "SIDE.BMP";
    t.m_pages[7]->m_strLeftBitmap = "side.bmp";
    t.m_pages[8]->m_strLeftBitmap = "keep.bmp";
    ReplaceWizardBitmap(t, TRUE, "side.bmp", "new.bmp");
    EXPECT_STREQ((const char*)t.m_pages[2]->m_strLeftBitmap, "new.bmp");
    EXPECT_STREQ((const char*)t.m_pages[5]->m_strLeftBitmap, "new.bmp");
    EXPECT_STREQ((const char*)t.m_pages[7]->m_strLeftBitmap, "new.bmp");
    EXPECT_STREQ((const char*)t.m_pages[8]->m_strLeftBitmap, "keep.bmp");

    // The top row works the same way on its own fields.
    t.m_pages[4]->m_nTopHeight = 40;
    ReplaceWizardBitmap(t, FALSE, GetCommonBitmap(t, FALSE), "top.bmp");
    EXPECT_STREQ((const char*)t.m_pages[4]->m_strTopBitmap, "top.bmp");
    EXPECT_EQ(FirstWizardBitmapPage(t, FALSE), 4);
    EXPECT_STREQ((const char*)t.m_pages[2]->m_strLeftBitmap, "new.bmp");
}

TEST(NewProjectWindow, GradientRows)
{
    const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
    EXPECT_EQ(GradientRowColor(red, blue, 0, 100), red);
    EXPECT_EQ(GradientRowColor(red, blue, 50, 100), RGB(255 - 127, 0, 127));
    EXPECT_EQ(GradientRowColor(red, blue, 99, 100), RGB(255 - 252, 0, 252));
    // Truncation towards 0 for falling channels too.
    EXPECT_EQ(GradientRowColor(RGB(10, 0, 0), RGB(0, 0, 0), 1, 3), RGB(10 - 3, 0, 0));
    EXPECT_EQ(GradientRowColor(red, blue, 0, 0), red);
}

}  // namespace
