// Finds icon images and the version block among the resources of a PE program image held in
// memory in file layout (a program file read or restored into a buffer).
#pragma once
#include <windows.h>
#include <set>

class CImageResFinder
{
public:
    enum { KIND_NONE = 0, KIND_NE = 1, KIND_PE = 2 };
    enum { MODE_IDLE = 0, MODE_ICON = 1, MODE_VERSION = 4 };

    // The image stays owned by the caller and must outlive the finder. Nothing outside the
    // length bytes from image is ever read.
    CImageResFinder(BYTE* image, DWORD length);

    // The data of the first resource that the mode looks for (MODE_ICON: an icon image of the
    // wanted width and depth; MODE_VERSION: the version block), or NULL.
    BYTE* Find(DWORD mode);
    // Find(MODE_ICON) for an icon image of the given width and bit count.
    BYTE* FindIcon(int width, int depth);
    // The version block in the language that the system's resource lookup would choose: neutral,
    // the user's interface language and its primary language, the user's and the system's
    // default languages, English, and else the first one stored.
    BYTE* FindVersion();
    // Byte count of the resource that the last Find returned (0 when it found nothing).
    DWORD GetResultSize() const { return m_dwResultSize; }

    BYTE* m_pImage;
    DWORD m_dwKind;
    DWORD m_dwMode;
    BYTE* m_pResult;
    int m_nWantedWidth;
    int m_nWantedDepth;

private:
    void WalkDirectory(DWORD offset, int depth, DWORD type);
    void TakeData(DWORD entryOffset, DWORD type);

    DWORD m_dwLength;
    DWORD m_dwResultSize;
    size_t m_nPEOffset;
    BYTE* m_pSection;           // start of the ".rsrc" section's bytes in the image
    DWORD m_dwSectionLength;    // how many of them the image holds
    DWORD m_dwResourceRva;      // RVA of the resource data directory
    int m_nWantedLanguage;      // language id of the data entry a Find takes; -1 any
    std::set<DWORD> m_visited;  // directories walked by the current Find
};
