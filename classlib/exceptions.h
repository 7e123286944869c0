// Exception objects of the builder. They are thrown as pointers made with new and, once
// handled, freed with Delete():
//     try { ... } catch (CException* e) { e->ReportError(); e->Delete(); }
#pragma once
#include <windows.h>
#include "cobject.h"
#include "cstring.h"

// The string id of "No error message is available.", the text that ReportError shows for an
// exception without a message.
#define CLASSLIB_IDS_NO_ERROR_MESSAGE 61472

class CException : public CObject
{
    DECLARE_DYNAMIC(CException)
public:
    // FALSE, and an empty text, when the exception has no message. pnHelpContext, when
    // given, receives 0.
    virtual BOOL GetErrorMessage(char* pszError, UINT nMaxError, UINT* pnHelpContext = NULL) const;
    // Shows the message in a message box (AfxMessageBox) of the given type; without one, the
    // string nMessageID, or "No error message is available." when nMessageID is 0. Returns
    // the button pressed.
    virtual int ReportError(UINT nType = MB_OK, UINT nMessageID = 0);
    // Frees an exception made with new.
    void Delete();

protected:
    CException() {}
};

class CFileException : public CException
{
    DECLARE_DYNAMIC(CFileException)
public:
    enum
    {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile
    };

    CFileException(int cause = none, LONG lOsError = -1, const char* pszFileName = NULL);

    // The cause that a Win32 error code (GetLastError) stands for.
    static int OsErrorToException(LONG lOsError);
    [[noreturn]] static void ThrowOsError(LONG lOsError, const char* pszFileName = NULL);

    // An English sentence naming the file (or "an unnamed file") and the cause.
    BOOL GetErrorMessage(char* pszError, UINT nMaxError, UINT* pnHelpContext = NULL) const override;

    int m_cause;
    LONG m_lOsError; // -1 when no system error is known
    CString m_strFileName;
};

class CArchiveException : public CException
{
    DECLARE_DYNAMIC(CArchiveException)
public:
    enum
    {
        none,
        genericException,
        readOnly,
        endOfFile,
        writeOnly,
        badIndex,
        badClass,
        badSchema
    };

    CArchiveException(int cause = none, const char* pszArchiveName = NULL);

    BOOL GetErrorMessage(char* pszError, UINT nMaxError, UINT* pnHelpContext = NULL) const override;

    int m_cause;
    CString m_strFileName;
};

// Out of memory: "Out of memory.".
class CMemoryException : public CException
{
    DECLARE_DYNAMIC(CMemoryException)
public:
    CMemoryException() {}
    BOOL GetErrorMessage(char* pszError, UINT nMaxError, UINT* pnHelpContext = NULL) const override;
};

// Ends an operation whose user has already been told (or that the user cancelled): reports
// nothing.
class CUserException : public CException
{
    DECLARE_DYNAMIC(CUserException)
public:
    CUserException() {}
    int ReportError(UINT nType = MB_OK, UINT nMessageID = 0) override;
};

[[noreturn]] void AfxThrowFileException(int cause, LONG lOsError = -1, const char* pszFileName = NULL);
[[noreturn]] void AfxThrowArchiveException(int cause, const char* pszArchiveName = NULL);
[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowUserException();
