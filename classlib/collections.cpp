/*
 * Gives the concrete collections their class records and lets the string and byte arrays store and
 * load themselves. Loading drops the old contents once the count has been read, so a failure after
 * that leaves the array partly filled.
 */
#include "collections.h"
#include "archive.h"

IMPLEMENT_DYNAMIC(CObArray, CObject)
IMPLEMENT_DYNAMIC(CPtrArray, CObject)
IMPLEMENT_SERIAL(CStringArray, CObject, 0)
IMPLEMENT_SERIAL(CByteArray, CObject, 0)
IMPLEMENT_DYNAMIC(CDWordArray, CObject)
IMPLEMENT_DYNAMIC(CObList, CObject)
IMPLEMENT_DYNAMIC(CPtrList, CObject)
IMPLEMENT_DYNAMIC(CMapStringToPtr, CObject)
IMPLEMENT_DYNAMIC(CMapStringToOb, CObject)

void CStringArray::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar.WriteCount((DWORD_PTR)GetSize());
        for (const CString& s : m_a)
            ar << s;
    }
    else
    {
        DWORD_PTR n = ar.ReadCount();
        RemoveAll();
        // Grow while reading, so that a damaged count ends at the end of the file.
        for (DWORD_PTR i = 0; i < n; ++i)
        {
            CString s;
            ar >> s;
            m_a.push_back(s);
        }
    }
}

void CByteArray::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar.WriteCount((DWORD_PTR)GetSize());
        if (!m_a.empty())
            ar.Write(m_a.data(), (UINT)m_a.size());
    }
    else
    {
        DWORD_PTR n = ar.ReadCount();
        RemoveAll();
        // Growing by at most 1 MB before each read makes a false count fail at the end of the file
        // instead of reserving it all at once; 2.5 MB takes three rounds.
        const DWORD_PTR piece = 1u << 20;
        for (DWORD_PTR done = 0; done < n;)
        {
            DWORD_PTR m = n - done < piece ? n - done : piece;
            m_a.resize((size_t)(done + m));
            // Read reports a short result without raising, so the check is made here.
            if (ar.Read(m_a.data() + done, (UINT)m) != m)
                AfxThrowArchiveException(CArchiveException::endOfFile, ar.GetFile()->GetFilePath());
            done += m;
        }
    }
}
