// Base of the builder's objects: run-time class information, dynamic creation and serialisation.
#pragma once
#include <windows.h>

class CObject;
class CArchive;

// Describes one class: its name, its base, its schema number and, for classes that can be
// created by name, the function that creates an instance.
struct CRuntimeClass
{
    const char* m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;
    CObject* (*m_pfnCreateObject)();
    const CRuntimeClass* m_pBaseClass;

    CObject* CreateObject() const; // NULL when the class cannot be created by name
    BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
};

class CObject
{
public:
    virtual ~CObject() {}
    virtual const CRuntimeClass* GetRuntimeClass() const;
    BOOL IsKindOf(const CRuntimeClass* pClass) const;
    virtual void Serialize(CArchive& ar);

    static const CRuntimeClass classCObject;

protected:
    CObject() {}

private:
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

// In the class body: run-time class information only.
#define DECLARE_DYNAMIC(class_name) \
public: \
    static const CRuntimeClass class##class_name; \
    const CRuntimeClass* GetRuntimeClass() const override;

// In the class body: run-time class information and creation by name (needs a default constructor).
#define DECLARE_DYNCREATE(class_name) \
    DECLARE_DYNAMIC(class_name) \
    static CObject* CreateObject();

// Serialisable classes are created by name as well.
#define DECLARE_SERIAL(class_name) DECLARE_DYNCREATE(class_name)

#define CLASSLIB_RUNTIME_CLASS(class_name, base_class_name, schema, create) \
    const CRuntimeClass class_name::class##class_name = { \
        #class_name, (int)sizeof(class_name), (UINT)(schema), create, RUNTIME_CLASS(base_class_name)}; \
    const CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

// In one source file.
#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
    CLASSLIB_RUNTIME_CLASS(class_name, base_class_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name) \
    CObject* class_name::CreateObject() { return new class_name; } \
    CLASSLIB_RUNTIME_CLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject)

#define IMPLEMENT_SERIAL(class_name, base_class_name, schema) \
    CObject* class_name::CreateObject() { return new class_name; } \
    CLASSLIB_RUNTIME_CLASS(class_name, base_class_name, schema, class_name::CreateObject)
