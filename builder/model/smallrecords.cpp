/*
 * Gives four small record classes their starting values, their copying and their creation by
 * run-time class. Three of the copy constructors hand the work to the assignment operator, while
 * CBkdBitmap lists its members in both places.
 */
#include "smallrecords.h"

// Creation through the run-time class uses the default constructor, so each of these classes must
// keep one.
IMPLEMENT_DYNCREATE(CBkdBitmap, CObject)
IMPLEMENT_DYNCREATE(CIniInfo, CObject)
IMPLEMENT_DYNCREATE(CRegInfo, CObject)
IMPLEMENT_DYNCREATE(CFileInfo, CObject)

CBkdBitmap::CBkdBitmap() : m_nWidth(640), m_nHeight(480) {}

CBkdBitmap::CBkdBitmap(const CString& strPath, int nWidth, int nHeight)
    : m_strPath(strPath), m_nWidth(nWidth), m_nHeight(nHeight)
{
}

CBkdBitmap::CBkdBitmap(const CBkdBitmap& src)
    : CObject(), m_strPath(src.m_strPath), m_nWidth(src.m_nWidth), m_nHeight(src.m_nHeight)
{
}

CBkdBitmap& CBkdBitmap::operator=(const CBkdBitmap& src)
{
    m_strPath = src.m_strPath;
    m_nWidth = src.m_nWidth;
    m_nHeight = src.m_nHeight;
    return *this;
}

CIniInfo::CIniInfo() : m_nFlags(0) {}

// m_nFlags has no value until the assignment sets it, so a number added to the class must also be
// added to operator=, or copies would hold an undefined value. CRegInfo and CFileInfo copy the
// same way.
CIniInfo::CIniInfo(const CIniInfo& src) : CObject()
{
    *this = src;
}

CIniInfo& CIniInfo::operator=(const CIniInfo& src)
{
    m_strFirst = src.m_strFirst;
    m_strSecond = src.m_strSecond;
    m_strThird = src.m_strThird;
    m_strFourth = src.m_strFourth;
    m_nFlags = src.m_nFlags;
    return *this;
}

CRegInfo::CRegInfo() : m_nRoot(0), m_nFlags(0) {}

CRegInfo::CRegInfo(const CRegInfo& src) : CObject()
{
    *this = src;
}

CRegInfo& CRegInfo::operator=(const CRegInfo& src)
{
    m_nRoot = src.m_nRoot;
    m_strKey = src.m_strKey;
    m_strValueName = src.m_strValueName;
    m_strValue = src.m_strValue;
    m_nFlags = src.m_nFlags;
    return *this;
}

CFileInfo::CFileInfo() : m_nFirst(0), m_nSecond(512), m_nThird(0) {}

CFileInfo::CFileInfo(const CFileInfo& src) : CObject()
{
    *this = src;
}

CFileInfo& CFileInfo::operator=(const CFileInfo& src)
{
    m_strFirst = src.m_strFirst;
    m_strSecond = src.m_strSecond;
    m_strThird = src.m_strThird;
    m_nFirst = src.m_nFirst;
    m_nSecond = src.m_nSecond;
    m_nThird = src.m_nThird;
    return *this;
}
