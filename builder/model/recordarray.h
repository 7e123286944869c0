// Arrays that own their records: the array creates, copies, stores and deletes its elements.
#pragma once
#include "classlib.h"

// Empties dst, then appends a copy of every string of src.
void CopyStringArray(CStringArray& dst, const CStringArray& src);

// How one element of a record array is copied: records with their copy constructor, string
// arrays string by string.
template <class T> inline T* CloneRecord(const T& src) { return new T(src); }
inline CStringArray* CloneRecord(const CStringArray& src)
{
    CStringArray* p = new CStringArray;
    CopyStringArray(*p, src);
    return p;
}

// A typed array of records that owns them. Stored form: the count, then every record in order
// through its own Serialize (no class tags).
template <class T> class CRecordArray : public CTypedPtrArray<CObArray, T*>
{
    typedef CTypedPtrArray<CObArray, T*> Base;

public:
    CRecordArray() {}
    CRecordArray(const CRecordArray& src) : Base() { CopyFrom(src); }
    ~CRecordArray() override { RemoveAll(); }
    CRecordArray& operator=(const CRecordArray& src)
    {
        CopyFrom(src);
        return *this;
    }

    // Deep copy: the elements of this array are deleted, every element of src is copied.
    void CopyFrom(const CRecordArray& src)
    {
        if (&src == this)
            return;
        RemoveAll();
        for (INT_PTR i = 0; i < src.GetSize(); i++)
            this->Add(CloneRecord(*src.GetAt(i)));
    }

    // Appends a default record and returns it.
    T* AddNew()
    {
        T* p = new T;
        this->Add(p);
        return p;
    }

    // Deletes the elements.
    void RemoveAll()
    {
        for (INT_PTR i = 0; i < this->GetSize(); i++)
            delete this->GetAt(i);
        Base::RemoveAll();
    }
    void RemoveAt(INT_PTR i, INT_PTR nCount = 1)
    {
        for (INT_PTR k = i; k < i + nCount && k >= 0 && k < this->GetSize(); k++)
            delete this->GetAt(k);
        Base::RemoveAt(i, nCount);
    }
    // Shrinking deletes the elements cut off; growing appends default records.
    void SetSize(INT_PTR nNewSize)
    {
        if (nNewSize < 0)
            nNewSize = 0;
        if (nNewSize < this->GetSize())
            RemoveAt(nNewSize, this->GetSize() - nNewSize);
        while (this->GetSize() < nNewSize)
            AddNew();
    }

    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) {
            ar.WriteCount((DWORD_PTR)this->GetSize());
            for (INT_PTR i = 0; i < this->GetSize(); i++)
                this->GetAt(i)->Serialize(ar);
        } else {
            RemoveAll();
            DWORD_PTR n = ar.ReadCount();
            for (DWORD_PTR i = 0; i < n; i++)
                AddNew()->Serialize(ar); // owned before it is read: nothing leaks on a failure
        }
    }
};
