/*
 * Raises failures as exception objects made with new and builds the sentences that describe them.
 * A Win32 error code is first mapped to a cause, and both are kept in the file exception.
 * GetErrorMessage uses the cause as an index into a table of sentences, inserts the file name and
 * cuts the result to the caller's buffer. ReportError shows that text through the virtual
 * GetErrorMessage, or a string resource when there is none. Whoever catches a pointer must call
 * Delete when done with it.
 */
#include "exceptions.h"
#include <string.h>
#include "appsupport.h"

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CUserException, CException)

namespace {

// Copies text into the caller's buffer (cut to fit) and gives TRUE.
BOOL CopyMessage(const CString& text, char* pszError, UINT nMaxError, UINT* pnHelpContext)
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    // A size of 0 must be excluded here, because nMaxError - 1 is unsigned and would wrap to a
    // huge limit. With nMaxError 8, "Out of memory." (14 bytes) is cut to the 7 bytes "Out of "
    // and a NUL.
    if (pszError && nMaxError > 0)
    {
        UINT n = (UINT)text.GetLength();
        if (n > nMaxError - 1)
            n = nMaxError - 1;
        memcpy(pszError, (const char*)text, n);
        pszError[n] = '\0';
    }
    return TRUE;
}

// The sentence pattern with "%s" replaced by the file's name.
CString NameInSentence(const char* pattern, const CString& fileName)
{
    CString name = fileName;
    if (name.IsEmpty())
        name = strncmp(pattern, "%s", 2) == 0 ? "An unnamed file" : "an unnamed file";
    CString text;
    // The name is passed as an argument, so a percent sign in it is copied as text. The pattern
    // must hold exactly one "%s".
    text.Format(pattern, (const char*)name);
    return text;
}

} // namespace

BOOL CException::GetErrorMessage(char* pszError, UINT nMaxError, UINT* pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    if (pszError && nMaxError > 0)
        *pszError = '\0';
    return FALSE;
}

int CException::ReportError(UINT nType, UINT nMessageID)
{
    char text[1024];
    // The call is virtual, so a derived class only has to supply its text. Messages of 1024 bytes
    // or more are cut.
    if (GetErrorMessage(text, sizeof text))
        return AfxMessageBox(text, nType);
    CString fallback;
    // nMessageID counts only for an exception without a message. If a nonzero nMessageID cannot be
    // loaded, the built-in English text is used directly, without trying the default id.
    if (!fallback.LoadString(nMessageID ? nMessageID : CLASSLIB_IDS_NO_ERROR_MESSAGE))
        fallback = "No error message is available.";
    return AfxMessageBox(fallback, nType);
}

void CException::Delete()
{
    // The object must come from new, and the caller's pointer is invalid afterwards.
    delete this;
}

// A null pszFileName becomes an empty name, which the message shows as an unnamed file.
CFileException::CFileException(int cause, LONG lOsError, const char* pszFileName)
    : m_cause(cause), m_lOsError(lOsError), m_strFileName(pszFileName)
{
}

int CFileException::OsErrorToException(LONG lOsError)
{
    // Many codes share one cause, so the exact one survives only in m_lOsError. The value -1, used
    // when no system error is known, matches no case and gives genericException.
    switch ((DWORD)lOsError)
    {
    case NO_ERROR:
        return none;
    case ERROR_FILE_NOT_FOUND:
        return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_BAD_NETPATH:
    case ERROR_DIRECTORY:
    case ERROR_FILENAME_EXCED_RANGE:
        return badPath;
    case ERROR_TOO_MANY_OPEN_FILES:
        return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    // An existing file that blocks an operation is reported as accessDenied, not under a cause of
    // its own.
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
    case ERROR_CANNOT_MAKE:
    case ERROR_NETWORK_ACCESS_DENIED:
        return accessDenied;
    case ERROR_INVALID_HANDLE:
        return invalidFile;
    case ERROR_CURRENT_DIRECTORY:
        return removeCurrentDir;
    case ERROR_NO_MORE_FILES:
        return directoryFull;
    case ERROR_SEEK:
    case ERROR_NEGATIVE_SEEK:
        return badSeek;
    case ERROR_NOT_READY:
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
        return hardIO;
    case ERROR_SHARING_VIOLATION:
        return sharingViolation;
    case ERROR_LOCK_VIOLATION:
    case ERROR_LOCK_FAILED:
        return lockViolation;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return diskFull;
    case ERROR_HANDLE_EOF:
        return endOfFile;
    default:
        return genericException;
    }
}

void CFileException::ThrowOsError(LONG lOsError, const char* pszFileName)
{
    AfxThrowFileException(OsErrorToException(lOsError), lOsError, pszFileName);
}

BOOL CFileException::GetErrorMessage(char* pszError, UINT nMaxError, UINT* pnHelpContext) const
{
    // Indexed by m_cause, so the order must follow the enum in the class: fileNotFound is 2 and
    // takes the third sentence. A new cause needs a sentence at the same place and a new upper
    // limit below.
    static const char* const patterns[] = {
        "No error occurred while accessing %s.",
        "An unexpected error occurred while accessing %s.",
        "%s was not found.",
        "%s contains an incorrect path.",
        "%s could not be opened because there are too many open files.",
        "Access to %s was denied.",
        "An incorrect file handle was associated with %s.",
        "%s could not be removed because it is the current folder.",
        "%s could not be created because the folder is full.",
        "Seek failed on %s.",
        "A hardware input/output error was reported while accessing %s.",
        "A sharing violation occurred while accessing %s.",
        "A locking violation occurred while accessing %s.",
        "The disk is full while accessing %s.",
        "An attempt was made to access %s past its end.",
    };
    // m_cause is a public int and may hold any number; one outside the enum is treated as
    // genericException instead of indexing past the table.
    int cause = m_cause >= none && m_cause <= endOfFile ? m_cause : genericException;
    return CopyMessage(NameInSentence(patterns[cause], m_strFileName), pszError, nMaxError, pnHelpContext);
}

CArchiveException::CArchiveException(int cause, const char* pszArchiveName)
    : m_cause(cause), m_strFileName(pszArchiveName)
{
}

BOOL CArchiveException::GetErrorMessage(char* pszError, UINT nMaxError, UINT* pnHelpContext) const
{
    // In the order of this class's own enum. Its numbers differ from those of CFileException:
    // endOfFile is 3 here and 14 there, so causes cannot be passed from one class to the other.
    static const char* const patterns[] = {
        "No error occurred while reading or writing %s.",
        "An unexpected error occurred while reading or writing %s.",
        "An attempt was made to write to %s while reading it.",
        "An attempt was made to read %s past its end.",
        "An attempt was made to read from %s while writing it.",
        "%s has a bad format.",
        "%s contains an unexpected object.",
        "%s contains an object of an unsupported version.",
    };
    int cause = m_cause >= none && m_cause <= badSchema ? m_cause : genericException;
    return CopyMessage(NameInSentence(patterns[cause], m_strFileName), pszError, nMaxError, pnHelpContext);
}

BOOL CMemoryException::GetErrorMessage(char* pszError, UINT nMaxError, UINT* pnHelpContext) const
{
    return CopyMessage("Out of memory.", pszError, nMaxError, pnHelpContext);
}

int CUserException::ReportError(UINT, UINT)
{
    // No message box button has the id 0, so callers can tell that nothing was shown.
    return 0;
}

void AfxThrowFileException(int cause, LONG lOsError, const char* pszFileName)
{
    // The pointer converts to its base classes, so a handler for CException* catches it as well as
    // one for CFileException*.
    throw new CFileException(cause, lOsError, pszFileName);
}

void AfxThrowArchiveException(int cause, const char* pszArchiveName)
{
    throw new CArchiveException(cause, pszArchiveName);
}

void AfxThrowMemoryException()
{
    throw new CMemoryException;
}

void AfxThrowUserException()
{
    throw new CUserException;
}
