// The builder's class library: everything at once.
//
// Conventions:
// - Serialisable records derive from CObject, put DECLARE_SERIAL(CName) in the class body and
//   IMPLEMENT_SERIAL(CName, CBase, schema) in one source file, and override
//   Serialize(CArchive&), testing ar.IsStoring() / ar.IsLoading(). DECLARE_DYNAMIC /
//   IMPLEMENT_DYNAMIC give only the class information (IsKindOf(RUNTIME_CLASS(CName))).
// - Failures are exception objects thrown as pointers (AfxThrow... helpers) and caught by
//   pointer; the handler frees them:
//       try { ... } catch (CException* e) { e->ReportError(); e->Delete(); }
//   CUserException ends an operation silently.
// - Every message box goes through AfxMessageBox, whose one hook tests replace with
//   AfxSetMessageBoxHook to answer and record them.
// - Archive operators take BYTE, WORD, DWORD, LONG, int and CString: cast other integer types.
//   Pass a CString to printf-style arguments (Format) as (LPCSTR)s.
#pragma once
#include "cobject.h"
#include "cstring.h"
#include "collections.h"
#include "exceptions.h"
#include "file.h"
#include "archive.h"
#include "appsupport.h"
#include "filedialog.h"
