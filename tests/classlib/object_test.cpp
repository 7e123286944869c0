// Run-time class information and creation by name.
#include <gtest/gtest.h>
#include <string.h>
#include "archive.h"
#include "cobject.h"
#include "collections.h"
#include "exceptions.h"

namespace {

// Has run-time class information but no creation by name, which the creation test relies on.
class CShape : public CObject
{
    DECLARE_DYNAMIC(CShape)
};
IMPLEMENT_DYNAMIC(CShape, CObject)

class CCircle : public CShape
{
    // Adds creation and storing in an archive to the class information; the matching
    // IMPLEMENT_SERIAL supplies the schema number.
    DECLARE_SERIAL(CCircle)
public:
    // The starting value shows that an object created by name was really constructed.
    DWORD m_radius = 7;
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            ar << m_radius;
        else
            ar >> m_radius;
    }
};
IMPLEMENT_SERIAL(CCircle, CShape, 0x6001)

class CSquare : public CShape
{
    DECLARE_DYNCREATE(CSquare)
};
IMPLEMENT_DYNCREATE(CSquare, CShape)

} // namespace

TEST(CObjectTest, ClassNamesAndKinds)
{
    CCircle circle;
    // Going through the base pointer makes the answers depend on the virtual GetRuntimeClass.
    CObject* obj = &circle;
    EXPECT_STREQ(obj->GetRuntimeClass()->m_lpszClassName, "CCircle");
    EXPECT_EQ(obj->GetRuntimeClass()->m_wSchema, 0x6001u);
    EXPECT_TRUE(obj->IsKindOf(RUNTIME_CLASS(CCircle)));
    EXPECT_TRUE(obj->IsKindOf(RUNTIME_CLASS(CShape)));
    EXPECT_TRUE(obj->IsKindOf(RUNTIME_CLASS(CObject)));
    // Siblings under CShape are not of each other's kind.
    EXPECT_FALSE(obj->IsKindOf(RUNTIME_CLASS(CSquare)));

    CSquare square;
    EXPECT_FALSE(square.IsKindOf(RUNTIME_CLASS(CCircle)));

    CFileException fileError;
    EXPECT_TRUE(fileError.IsKindOf(RUNTIME_CLASS(CException)));
    EXPECT_FALSE(fileError.IsKindOf(RUNTIME_CLASS(CArchiveException)));
    CStringArray strings;
    EXPECT_STREQ(strings.GetRuntimeClass()->m_lpszClassName, "CStringArray");
}

TEST(CObjectTest, CreationByName)
{
    CObject* made = RUNTIME_CLASS(CCircle)->CreateObject();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CCircle)));
    EXPECT_EQ(static_cast<CCircle*>(made)->m_radius, 7u);
    // The caller owns an object made by CreateObject and deletes it through the base.
    delete made;

    made = RUNTIME_CLASS(CSquare)->CreateObject();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CSquare)));
    delete made;

    // Only run-time information: no creation.
    EXPECT_EQ(RUNTIME_CLASS(CShape)->CreateObject(), nullptr);
}

TEST(CObjectTest, SerializeThroughTheBase)
{
    CMemFile mem;
    {
        CCircle circle;
        circle.m_radius = 0x01020304;
        CArchive ar(&mem, CArchive::store);
        static_cast<CObject&>(circle).Serialize(ar);
        // Writes out what the archive still buffers, so the length checked below is complete.
        ar.Close();
    }
    // Calling Serialize directly stores just the DWORD, with no class name or schema.
    EXPECT_EQ(mem.GetLength(), 4u);
    // Storing left the position at the end, where loading would find nothing.
    mem.SeekToBegin();
    CCircle back;
    CArchive ar(&mem, CArchive::load);
    static_cast<CObject&>(back).Serialize(ar);
    EXPECT_EQ(back.m_radius, 0x01020304u);
}
