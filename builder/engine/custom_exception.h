// The build exception: carries a string-table message (or a text) and ends the build with it.
#pragma once

#include "classlib.h"

class cCustomException : public CException
{
    DECLARE_DYNAMIC(cCustomException)
public:
    // The message is string nStringId of hInstance (NULL: the application's resource module).
    explicit cCustomException(UINT nStringId, HINSTANCE hInstance = NULL);

    // With a string id: that string, truncated to nMaxError. With id 0: the text, when not
    // empty. FALSE when there is no message. The help context is not touched.
    BOOL GetErrorMessage(char* pszError, UINT nMaxError, UINT* pnHelpContext = NULL) const override;

    UINT m_nStringId;
    HINSTANCE m_hInstance;
    CString m_strText;
};

// Raises the build exception with string nStringId of the application's resource module as the
// format of its text and the arguments as Format takes them.
[[noreturn]] void ThrowBuildError(UINT nStringId, ...);
