// One string as a serialisable object; the build's list of file names is an array of them.
#pragma once
#include "classlib.h"
#include "recordarray.h"

class CStringItem : public CObject
{
    DECLARE_SERIAL(CStringItem)
public:
    CStringItem() {}
    explicit CStringItem(const CString& str) : m_str(str) {}
    CStringItem(const CStringItem& src) : CObject(), m_str(src.m_str) {}
    CStringItem& operator=(const CStringItem& src)
    {
        m_str = src.m_str;
        return *this;
    }
    CStringItem& operator=(const CString& str)
    {
        m_str = str;
        return *this;
    }
    ~CStringItem() override {}

    void Serialize(CArchive& ar) override;

    CString m_str;
};

typedef CRecordArray<CStringItem> CStringItemArray;
