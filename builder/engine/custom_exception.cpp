/*
 * Keeps a build's failure message either as a string id, loaded only when GetErrorMessage asks for
 * it, or, under id 0, as finished text, the form that ThrowBuildError throws.
 */
#include "custom_exception.h"

#include <stdarg.h>
#include <string.h>

IMPLEMENT_DYNAMIC(cCustomException, CException)

cCustomException::cCustomException(UINT nStringId, HINSTANCE hInstance)
    : m_nStringId(nStringId), m_hInstance(hInstance)
{
}

BOOL cCustomException::GetErrorMessage(char* pszError, UINT nMaxError, UINT*) const
{
    if (!pszError || nMaxError == 0)
        return FALSE;
    // From here on, a FALSE for want of a text still leaves the caller an empty string.
    pszError[0] = '\0';
    if (m_nStringId != 0) {
        HINSTANCE module = m_hInstance ? m_hInstance : AfxGetResourceHandle();
        return LoadStringA(module, m_nStringId, pszError, (int)nMaxError) > 0;
    }
    if (m_strText.IsEmpty())
        return FALSE;
    lstrcpynA(pszError, m_strText, (int)nMaxError);
    return TRUE;
}

void ThrowBuildError(UINT nStringId, ...)
{
    CString format;
    format.LoadString(nStringId);
    cCustomException* e = new cCustomException(0);
    va_list args;
    va_start(args, nStringId);
    e->m_strText.FormatV(format, args);
    va_end(args);
    // Thrown as a pointer to a heap object, so a handler must catch it by pointer.
    throw e;
}
