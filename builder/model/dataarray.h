// The project: its versions, the wizard template, the full-screen window and the build options.
#pragma once
#include <memory>
#include "classlib.h"
#include "data.h"
#include "instwiz.h"
#include "recordarray.h"
#include "smallrecords.h"

// Window modes.
#define WINMODE_SMALL      0 // the wizard window alone
#define WINMODE_FULLSCREEN 1 // the wizard over a full-screen background window

// Window flags of the project.
#define WF_GRADIENT      0x1    // gradient between the two background colours
#define WF_MAXIMISED     0x2    // background window maximised
#define WF_CAPTION       0x4    // background window has a caption
#define WF_STRETCH       0x8    // background bitmap stretched
#define WF_HALIGNMASK    0x30   // horizontal alignment of the background bitmap (0-3)
#define WF_HALIGNSHIFT   4
#define WF_TILED         0x80   // background bitmap tiled
#define WF_VALIGNMASK    0x300  // vertical alignment of the background bitmap (0-3)
#define WF_VALIGNSHIFT   8
#define WF_TITLERIGHT    0x800  // background title aligned right
#define WF_SILENTRESTART 0x1000 // a silent installation still asks whether to restart
#define WF_DEFAULT       3
#define WF_OLDPROJECT    0x85   // projects from before the colour settings

// Compression mode: zlib only, and no sharing of identical file data.
#define COMPRESS_ZLIBONLY 2

class CDataArray : public CObject
{
    DECLARE_DYNCREATE(CDataArray)
public:
    // A new project without versions (the document adds the first one).
    CDataArray();
    CDataArray(const CDataArray& src);
    // Copies every field; the versions one by one, the attached data into a new buffer.
    CDataArray& operator=(const CDataArray& src);

    // The state of a new project: settings back to their defaults, the template named
    // "Default", no versions, no background bitmaps, no icons, attached file or output path.
    // The title font and the batch flag stay.
    void Reset();
    // The project file; loading expects a project that Reset has just reset (projectfile.cpp).
    void Serialize(CArchive& ar) override;

    // Asks for a file and stores the project's template in it; errors are reported.
    void ExportTemplate();
    // Asks for a template file in the template folder and loads it; FALSE when cancelled.
    BOOL ImportTemplate();
    // Loads a template file into the project's template.
    void LoadTemplate(const char* pszPath);

    // The current version, or NULL when the index is not valid.
    CData* GetCurrentData() const;

    CDataList m_versions;
    int m_nCurrent;                 // index of the version that the pages edit
    CInstWizTemplate m_template;
    CByteArray m_pageOrder;         // page types of the first wizard pages: 0, 1, 2
    int m_nWindowMode;              // WINMODE_
    CBkdBitmapArray m_bitmaps;      // background pictures, one per screen resolution
    CString m_strBkdTitle;          // "MyProduct"
    LOGFONTA m_titleFont;           // Arial 50, weight 900, italic
    COLORREF m_crShadow;            // 0
    COLORREF m_crText;              // 0xFFFFFF
    COLORREF m_crBack1;             // 0xFF0000
    COLORREF m_crBack2;             // 0
    DWORD m_dwWindowFlags;          // WF_ bits
    DWORD m_dwUninstallOthers;      // non-zero: remove other installed versions first
    CString m_strAttachedFile;      // stored relative to the project file
    DWORD m_dwAttachedSize;         // bytes in m_pAttachedData
    std::unique_ptr<BYTE[]> m_pAttachedData; // written back unchanged
    CString m_strReserved[4];       // emptied on loading
    CString m_strInstallerIcon;     // relative
    CString m_strUninstallerIcon;   // relative
    CString m_strOutputPath;        // relative; last output file of a build
    int m_nReserved;                // 1
    DWORD m_dwMaxPartSize;          // kilobytes per output file; 0 = one file
    DWORD m_dwCompression;          // COMPRESS_ZLIBONLY or 0
    int m_bBatch;                   // not stored; unattended build ("/B")

private:
    void SetDefaults();
};

// The default font of the background title.
void GetDefaultTitleFont(LOGFONTA& lf);
// The file that Export Wizard Template proposes: "Untitled.qtm" in the folder of the previous
// export of this run, or in the template folder.
CString GetTemplateExportProposal();
