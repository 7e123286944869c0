// Arrays, lists and maps.
#include <gtest/gtest.h>
#include <set>
#include <string>
#include "collections.h"

namespace {

// Derives from CObject so that it can be stored in the object containers. The tests keep items on
// the stack, so the containers may hold their addresses but must not delete them.
class CItem : public CObject
{
public:
    explicit CItem(int v) : value(v) {}
    int value;
};

// The typed wrappers return CItem* without a cast at the call; one sits on an array of CObject
// pointers, the other on a list of void pointers.
typedef CTypedPtrArray<CObArray, CItem*> CItemArray;
typedef CTypedPtrList<CPtrList, CItem*> CItemList;

// A separator follows each element, so empty strings stay visible: two of them between c and f
// give "c;;;f;".
std::string Joined(const CStringArray& a)
{
    std::string s;
    for (INT_PTR i = 0; i < a.GetSize(); ++i)
        s += std::string(a[i]) + ";";
    return s;
}

} // namespace

TEST(ArrayTest, AddInsertRemove)
{
    CStringArray a;
    EXPECT_EQ(a.GetSize(), 0);
    // The upper bound is the last valid index, hence -1 for an empty array.
    EXPECT_EQ(a.GetUpperBound(), -1);
    EXPECT_EQ(a.Add("b"), 0);
    EXPECT_EQ(a.Add("d"), 1);
    a.InsertAt(0, "a");
    a.InsertAt(2, "c");
    EXPECT_EQ(Joined(a), "a;b;c;d;");
    a.InsertAt(1, "x", 2);
    EXPECT_EQ(Joined(a), "a;x;x;b;c;d;");
    a.RemoveAt(1, 2);
    EXPECT_EQ(Joined(a), "a;b;c;d;");
    a.RemoveAt(3, 5); // only what lies inside
    EXPECT_EQ(Joined(a), "a;b;c;");
    // A start outside the array, past the end or negative, removes nothing.
    a.RemoveAt(7);
    a.RemoveAt(-1);
    EXPECT_EQ(Joined(a), "a;b;c;");
    a.InsertAt(5, "f"); // past the end: grows first
    // The array had three elements, so positions 3 and 4 are filled with empty strings and "f"
    // lands at 5.
    EXPECT_EQ(Joined(a), "a;b;c;;;f;");
    EXPECT_EQ(a.GetUpperBound(), 5);
    a.RemoveAll();
    EXPECT_EQ(a.GetSize(), 0);
}

TEST(ArrayTest, SizeAndOutOfRange)
{
    CDWordArray a;
    // Elements added by growing start at 0.
    a.SetSize(3);
    EXPECT_EQ(a.GetSize(), 3);
    EXPECT_EQ(a[2], 0u);
    a.SetAt(1, 5);
    a.SetAt(3, 9);  // out of range: ignored
    a.SetAt(-1, 9);
    EXPECT_EQ(a.GetSize(), 3);
    EXPECT_EQ(a.GetAt(1), 5u);
    // Reading out of range gives 0 and does not raise, just as writing there with SetAt is
    // ignored; SetAtGrow is the call that extends the array, here from 3 to 5.
    EXPECT_EQ(a.GetAt(3), 0u);
    EXPECT_EQ(a.GetAt(-1), 0u);
    a.SetAtGrow(4, 8);
    EXPECT_EQ(a.GetSize(), 5);
    EXPECT_EQ(a[4], 8u);
    a[0] = 1;
    EXPECT_EQ(a.GetAt(0), 1u);
    a.SetSize(1);
    EXPECT_EQ(a.GetSize(), 1);
    // A negative size counts as 0 and empties the array.
    a.SetSize(-4);
    EXPECT_EQ(a.GetSize(), 0);
}

TEST(ArrayTest, CopyAndAppend)
{
    CByteArray a, b;
    a.Add(1);
    a.Add(2);
    b.Add(9);
    // Append returns the index of the first element it added, which is the old size.
    EXPECT_EQ(b.Append(a), 1);
    ASSERT_EQ(b.GetSize(), 3);
    EXPECT_EQ(b[2], 2);
    EXPECT_EQ(b.Append(b), 3); // appending itself doubles it
    EXPECT_EQ(b.GetSize(), 6);
    a.Copy(b);
    EXPECT_EQ(a.GetSize(), 6);
    // After the doubling b held 9, 1, 2, 9, 1, 2, so index 3 is the start of the second copy.
    EXPECT_EQ(a[3], 9);
}

TEST(ArrayTest, TypedPointerArray)
{
    CItem one(1), two(2);
    CItemArray a;
    a.Add(&one);
    a.Add(&two);
    CItem* p = a[1];
    EXPECT_EQ(p->value, 2);
    EXPECT_EQ(a.GetAt(0)->value, 1);
    // The index operator gives a reference, so a pointer can be replaced in place; only the
    // array's slot changes, not the item.
    a[0] = &two;
    EXPECT_EQ(a.GetAt(0), &two);
    EXPECT_EQ(a.GetAt(5), nullptr);
    EXPECT_EQ(a.GetData()[1], &two);
}

TEST(ListTest, OrderPositionsAndRemoval)
{
    CItem a(1), b(2), c(3), d(4);
    CItemList list;
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    list.AddTail(&b);
    list.AddTail(&c);
    list.AddHead(&a);
    POSITION pd = list.AddTail(&d);
    EXPECT_EQ(list.GetCount(), 4);

    std::string order;
    // GetNext returns the element at pos and then moves pos on; it becomes null after the last
    // one, which ends the loop.
    for (POSITION pos = list.GetHeadPosition(); pos;)
        order += std::to_string(list.GetNext(pos)->value);
    EXPECT_EQ(order, "1234");
    order.clear();
    for (POSITION pos = list.GetTailPosition(); pos;)
        order += std::to_string(list.GetPrev(pos)->value);
    EXPECT_EQ(order, "4321");

    // A position returned by AddTail keeps naming its element.
    EXPECT_EQ(list.GetAt(pd), &d);
    POSITION pb = list.Find(&b);
    ASSERT_NE(pb, nullptr);
    list.RemoveAt(pb);
    EXPECT_EQ(list.Find(&b), nullptr);
    EXPECT_EQ(list.RemoveHead(), &a);
    EXPECT_EQ(list.RemoveTail(), &d);
    // With b, a and d removed, c is the only element left and so both head and tail.
    EXPECT_EQ(list.GetHead(), &c);
    EXPECT_EQ(list.GetTail(), &c);
    EXPECT_EQ(list.GetCount(), 1);
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetTailPosition(), nullptr);
}

TEST(MapTest, LookupAndEnumeration)
{
    CMapStringToPtr map;
    // Only the addresses serve as values; the map never looks behind them.
    int x = 0, y = 0, z = 0;
    map.SetAt("readme.txt", &x);
    map["Setup.exe"] = &y;
    map.SetAt("a\\b.dll", &z);
    map.SetAt("readme.txt", &y); // replaces
    EXPECT_EQ(map.GetCount(), 3);

    void* found = nullptr;
    EXPECT_TRUE(map.Lookup("readme.txt", found));
    EXPECT_EQ(found, &y);
    EXPECT_FALSE(map.Lookup("README.TXT", found)); // keys keep their case
    EXPECT_FALSE(map.Lookup("missing", found));

    // A map promises no order, so the keys are gathered in a set and compared as a whole.
    std::set<std::string> keys;
    POSITION pos = map.GetStartPosition();
    while (pos)
    {
        CString key;
        void* value;
        // Fills in key and value and advances pos, which turns null after the last entry.
        map.GetNextAssoc(pos, key, value);
        void* again;
        ASSERT_TRUE(map.Lookup(key, again));
        EXPECT_EQ(again, value);
        keys.insert((const char*)key);
    }
    EXPECT_EQ(keys, (std::set<std::string>{"readme.txt", "Setup.exe", "a\\b.dll"}));

    EXPECT_TRUE(map.RemoveKey("Setup.exe"));
    // The key is already gone, so the second removal reports false and leaves the count at 2.
    EXPECT_FALSE(map.RemoveKey("Setup.exe"));
    EXPECT_EQ(map.GetCount(), 2);
    map.RemoveAll();
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(map.GetStartPosition(), nullptr);

    CMapStringToOb objects;
    CItem item(5);
    objects["item"] = &item;
    // The object map returns its values as CObject*, so the lookup needs a variable of the base
    // type.
    CObject* o = nullptr;
    EXPECT_TRUE(objects.Lookup("item", o));
    EXPECT_EQ(o, &item);
}
