// Dynamic arrays, lists and string-keyed maps of the builder.
#pragma once
#include <windows.h>
#include <map>
#include <string>
#include <vector>
#include "cobject.h"
#include "cstring.h"

class CArchive;

// Opaque place in a list or map; NULL means "none" (before the first or after the last).
struct ListPosition;
typedef ListPosition* POSITION;

// A dynamic array of values. Indexes run from 0 to GetUpperBound(); reading out of range gives
// a default value, writing out of range (SetAt) is ignored; SetAtGrow grows the array.
template <class TYPE> class CArrayOf : public CObject
{
public:
    INT_PTR GetSize() const { return (INT_PTR)m_a.size(); }
    INT_PTR GetCount() const { return (INT_PTR)m_a.size(); }
    INT_PTR GetUpperBound() const { return (INT_PTR)m_a.size() - 1; }
    BOOL IsEmpty() const { return m_a.empty(); }
    // New elements get the default value; nGrowBy is accepted for compatibility and unused.
    void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1)
    {
        (void)nGrowBy;
        m_a.resize(nNewSize > 0 ? (size_t)nNewSize : 0);
    }
    TYPE GetAt(INT_PTR i) const { return InRange(i) ? m_a[(size_t)i] : TYPE(); }
    void SetAt(INT_PTR i, const TYPE& v)
    {
        if (InRange(i))
            m_a[(size_t)i] = v;
    }
    void SetAtGrow(INT_PTR i, const TYPE& v)
    {
        if (i < 0)
            return;
        if ((size_t)i >= m_a.size())
            m_a.resize((size_t)i + 1);
        m_a[(size_t)i] = v;
    }
    // Must be in range.
    TYPE& ElementAt(INT_PTR i) { return m_a[(size_t)i]; }
    const TYPE& ElementAt(INT_PTR i) const { return m_a[(size_t)i]; }
    TYPE& operator[](INT_PTR i) { return m_a[(size_t)i]; }
    const TYPE& operator[](INT_PTR i) const { return m_a[(size_t)i]; }
    TYPE* GetData() { return m_a.data(); }
    const TYPE* GetData() const { return m_a.data(); }

    // Index of the new element.
    INT_PTR Add(const TYPE& v)
    {
        m_a.push_back(v);
        return (INT_PTR)m_a.size() - 1;
    }
    // An index past the end grows the array first.
    void InsertAt(INT_PTR i, const TYPE& v, INT_PTR nCount = 1)
    {
        if (i < 0 || nCount <= 0)
            return;
        if ((size_t)i > m_a.size())
            m_a.resize((size_t)i);
        m_a.insert(m_a.begin() + i, (size_t)nCount, v);
    }
    // Removes what of the range lies inside the array.
    void RemoveAt(INT_PTR i, INT_PTR nCount = 1)
    {
        if (i < 0 || nCount <= 0 || (size_t)i >= m_a.size())
            return;
        size_t end = (size_t)i + (size_t)nCount;
        if (end > m_a.size())
            end = m_a.size();
        m_a.erase(m_a.begin() + i, m_a.begin() + end);
    }
    void RemoveAll() { m_a.clear(); }
    void Copy(const CArrayOf& src)
    {
        if (&src != this)
            m_a = src.m_a;
    }
    // Index of the first appended element.
    INT_PTR Append(const CArrayOf& src)
    {
        INT_PTR first = GetSize();
        std::vector<TYPE> copy(src.m_a);
        m_a.insert(m_a.end(), copy.begin(), copy.end());
        return first;
    }

protected:
    bool InRange(INT_PTR i) const { return i >= 0 && (size_t)i < m_a.size(); }
    std::vector<TYPE> m_a;
};

// Pointers to objects; the array does not own them.
class CObArray : public CArrayOf<CObject*>
{
    DECLARE_DYNAMIC(CObArray)
};

class CPtrArray : public CArrayOf<void*>
{
    DECLARE_DYNAMIC(CPtrArray)
};

// Stored as a count followed by the strings.
class CStringArray : public CArrayOf<CString>
{
    DECLARE_SERIAL(CStringArray)
public:
    void Serialize(CArchive& ar) override;
};

// Stored as a count followed by the bytes.
class CByteArray : public CArrayOf<BYTE>
{
    DECLARE_SERIAL(CByteArray)
public:
    void Serialize(CArchive& ar) override;
};

class CDWordArray : public CArrayOf<DWORD>
{
    DECLARE_DYNAMIC(CDWordArray)
};

// A typed view of a pointer array (CObArray or CPtrArray) holding pointers of type TYPE.
template <class BASE_CLASS, class TYPE> class CTypedPtrArray : public BASE_CLASS
{
public:
    TYPE GetAt(INT_PTR i) const { return (TYPE)BASE_CLASS::GetAt(i); }
    void SetAt(INT_PTR i, TYPE p) { BASE_CLASS::SetAt(i, p); }
    void SetAtGrow(INT_PTR i, TYPE p) { BASE_CLASS::SetAtGrow(i, p); }
    TYPE& ElementAt(INT_PTR i) { return (TYPE&)BASE_CLASS::ElementAt(i); }
    TYPE& operator[](INT_PTR i) { return (TYPE&)BASE_CLASS::ElementAt(i); }
    TYPE operator[](INT_PTR i) const { return (TYPE)BASE_CLASS::ElementAt(i); }
    INT_PTR Add(TYPE p) { return BASE_CLASS::Add(p); }
    void InsertAt(INT_PTR i, TYPE p, INT_PTR nCount = 1) { BASE_CLASS::InsertAt(i, p, nCount); }
    TYPE* GetData() { return (TYPE*)BASE_CLASS::GetData(); }
};

// A doubly linked list of values. A POSITION stays valid until its element is removed.
template <class TYPE> class CListOf : public CObject
{
public:
    CListOf() {}
    ~CListOf() { RemoveAll(); }

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    // The list must not be empty.
    TYPE& GetHead() { return m_pHead->value; }
    const TYPE& GetHead() const { return m_pHead->value; }
    TYPE& GetTail() { return m_pTail->value; }
    const TYPE& GetTail() const { return m_pTail->value; }

    POSITION AddHead(const TYPE& v) { return ToPos(Insert(nullptr, m_pHead, v)); }
    POSITION AddTail(const TYPE& v) { return ToPos(Insert(m_pTail, nullptr, v)); }
    TYPE RemoveHead()
    {
        TYPE v = m_pHead->value;
        Unlink(m_pHead);
        return v;
    }
    TYPE RemoveTail()
    {
        TYPE v = m_pTail->value;
        Unlink(m_pTail);
        return v;
    }
    void RemoveAt(POSITION pos) { Unlink(ToNode(pos)); }
    void RemoveAll()
    {
        while (m_pHead)
            Unlink(m_pHead);
    }

    POSITION GetHeadPosition() const { return ToPos(m_pHead); }
    POSITION GetTailPosition() const { return ToPos(m_pTail); }
    // The element at pos; pos moves to the next (or previous) one, NULL after the last.
    TYPE& GetNext(POSITION& pos)
    {
        Node* n = ToNode(pos);
        pos = ToPos(n->next);
        return n->value;
    }
    const TYPE& GetNext(POSITION& pos) const
    {
        Node* n = ToNode(pos);
        pos = ToPos(n->next);
        return n->value;
    }
    TYPE& GetPrev(POSITION& pos)
    {
        Node* n = ToNode(pos);
        pos = ToPos(n->prev);
        return n->value;
    }
    const TYPE& GetPrev(POSITION& pos) const
    {
        Node* n = ToNode(pos);
        pos = ToPos(n->prev);
        return n->value;
    }
    TYPE& GetAt(POSITION pos) { return ToNode(pos)->value; }
    const TYPE& GetAt(POSITION pos) const { return ToNode(pos)->value; }
    void SetAt(POSITION pos, const TYPE& v) { ToNode(pos)->value = v; }

    // First element equal to v after startAfter (NULL: from the head), or NULL.
    POSITION Find(const TYPE& v, POSITION startAfter = nullptr) const
    {
        Node* n = startAfter ? ToNode(startAfter)->next : m_pHead;
        for (; n; n = n->next)
            if (n->value == v)
                return ToPos(n);
        return nullptr;
    }

private:
    struct Node
    {
        Node* prev;
        Node* next;
        TYPE value;
    };
    static POSITION ToPos(Node* n) { return reinterpret_cast<POSITION>(n); }
    static Node* ToNode(POSITION p) { return reinterpret_cast<Node*>(p); }
    Node* Insert(Node* prev, Node* next, const TYPE& v)
    {
        Node* n = new Node{prev, next, v};
        (prev ? prev->next : m_pHead) = n;
        (next ? next->prev : m_pTail) = n;
        ++m_nCount;
        return n;
    }
    void Unlink(Node* n)
    {
        (n->prev ? n->prev->next : m_pHead) = n->next;
        (n->next ? n->next->prev : m_pTail) = n->prev;
        --m_nCount;
        delete n;
    }
    Node* m_pHead = nullptr;
    Node* m_pTail = nullptr;
    INT_PTR m_nCount = 0;
};

// Pointers to objects; the list does not own them.
class CObList : public CListOf<CObject*>
{
    DECLARE_DYNAMIC(CObList)
};

class CPtrList : public CListOf<void*>
{
    DECLARE_DYNAMIC(CPtrList)
};

// A typed view of a pointer list (CObList or CPtrList) holding pointers of type TYPE.
template <class BASE_CLASS, class TYPE> class CTypedPtrList : public BASE_CLASS
{
public:
    TYPE& GetHead() { return (TYPE&)BASE_CLASS::GetHead(); }
    TYPE GetHead() const { return (TYPE)BASE_CLASS::GetHead(); }
    TYPE& GetTail() { return (TYPE&)BASE_CLASS::GetTail(); }
    TYPE GetTail() const { return (TYPE)BASE_CLASS::GetTail(); }
    TYPE RemoveHead() { return (TYPE)BASE_CLASS::RemoveHead(); }
    TYPE RemoveTail() { return (TYPE)BASE_CLASS::RemoveTail(); }
    POSITION AddHead(TYPE p) { return BASE_CLASS::AddHead(p); }
    POSITION AddTail(TYPE p) { return BASE_CLASS::AddTail(p); }
    TYPE& GetNext(POSITION& pos) { return (TYPE&)BASE_CLASS::GetNext(pos); }
    TYPE GetNext(POSITION& pos) const { return (TYPE)BASE_CLASS::GetNext(pos); }
    TYPE& GetPrev(POSITION& pos) { return (TYPE&)BASE_CLASS::GetPrev(pos); }
    TYPE GetPrev(POSITION& pos) const { return (TYPE)BASE_CLASS::GetPrev(pos); }
    TYPE& GetAt(POSITION pos) { return (TYPE&)BASE_CLASS::GetAt(pos); }
    TYPE GetAt(POSITION pos) const { return (TYPE)BASE_CLASS::GetAt(pos); }
    void SetAt(POSITION pos, TYPE p) { BASE_CLASS::SetAt(pos, p); }
};

// A map from case-sensitive string keys to values; iteration order is unspecified.
template <class VALUE> class CMapStringTo : public CObject
{
public:
    INT_PTR GetCount() const { return (INT_PTR)m_m.size(); }
    INT_PTR GetSize() const { return (INT_PTR)m_m.size(); }
    BOOL IsEmpty() const { return m_m.empty(); }
    // TRUE and the value when the key is present.
    BOOL Lookup(const char* key, VALUE& rValue) const
    {
        auto it = m_m.find(key);
        if (it == m_m.end())
            return FALSE;
        rValue = it->second;
        return TRUE;
    }
    // The value of the key, added with a default value when absent.
    VALUE& operator[](const char* key) { return m_m[key]; }
    void SetAt(const char* key, VALUE v) { m_m[key] = v; }
    BOOL RemoveKey(const char* key) { return m_m.erase(key) != 0; }
    void RemoveAll() { m_m.clear(); }
    POSITION GetStartPosition() const { return m_m.empty() ? nullptr : ToPos(&*m_m.begin()); }
    // Key and value at pos; pos moves on, NULL after the last.
    void GetNextAssoc(POSITION& pos, CString& rKey, VALUE& rValue) const
    {
        const Entry* e = reinterpret_cast<const Entry*>(pos);
        rKey = e->first.c_str();
        rValue = e->second;
        auto it = m_m.find(e->first);
        ++it;
        pos = it == m_m.end() ? nullptr : ToPos(&*it);
    }

private:
    typedef std::pair<const std::string, VALUE> Entry;
    static POSITION ToPos(const Entry* e) { return reinterpret_cast<POSITION>(const_cast<Entry*>(e)); }
    std::map<std::string, VALUE> m_m;
};

class CMapStringToPtr : public CMapStringTo<void*>
{
    DECLARE_DYNAMIC(CMapStringToPtr)
};

// Pointers to objects; the map does not own them.
class CMapStringToOb : public CMapStringTo<CObject*>
{
    DECLARE_DYNAMIC(CMapStringToOb)
};
