// Background pictures of the full-screen window, and the legacy records that older project
// files carry (read, then discarded).
#pragma once
#include "classlib.h"
#include "recordarray.h"

// One background picture and the screen resolution it is meant for.
class CBkdBitmap : public CObject
{
    DECLARE_DYNCREATE(CBkdBitmap)
public:
    CBkdBitmap();
    CBkdBitmap(const CString& strPath, int nWidth, int nHeight);
    CBkdBitmap(const CBkdBitmap& src);
    CBkdBitmap& operator=(const CBkdBitmap& src);
    void Serialize(CArchive& ar) override; // projectfile.cpp

    CString m_strPath; // stored relative to the project file
    int m_nWidth;      // 640
    int m_nHeight;     // 480
};

class CIniInfo : public CObject
{
    DECLARE_DYNCREATE(CIniInfo)
public:
    CIniInfo();
    CIniInfo(const CIniInfo& src);
    CIniInfo& operator=(const CIniInfo& src);
    void Serialize(CArchive& ar) override; // projectfile.cpp

    CString m_strFirst, m_strSecond, m_strThird, m_strFourth;
    int m_nFlags;
};

#define REGINFO_DWORD 0x2 // the value is a DWORD

class CRegInfo : public CObject
{
    DECLARE_DYNCREATE(CRegInfo)
public:
    CRegInfo();
    CRegInfo(const CRegInfo& src);
    CRegInfo& operator=(const CRegInfo& src);
    void Serialize(CArchive& ar) override; // projectfile.cpp

    int m_nRoot;
    CString m_strKey;
    CString m_strValueName;
    CString m_strValue;
    int m_nFlags; // REGINFO_ bits
};

class CFileInfo : public CObject
{
    DECLARE_DYNCREATE(CFileInfo)
public:
    CFileInfo();
    CFileInfo(const CFileInfo& src);
    CFileInfo& operator=(const CFileInfo& src);
    void Serialize(CArchive& ar) override; // projectfile.cpp

    CString m_strFirst, m_strSecond, m_strThird;
    int m_nFirst;  // 0
    int m_nSecond; // 512
    int m_nThird;  // 0
};

typedef CRecordArray<CBkdBitmap> CBkdBitmapArray;
typedef CRecordArray<CIniInfo> CIniInfoArray;
typedef CRecordArray<CRegInfo> CRegInfoArray;
typedef CRecordArray<CFileInfo> CFileInfoArray;
