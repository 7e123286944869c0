// Helpers of the texts and project-file tests: files in the test's folder, captured message boxes.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "classlib.h"

// Full path of a file in the test's working folder.
inline std::string WorkPath(const char* name)
{
    char full[MAX_PATH];
    GetFullPathNameA(name, MAX_PATH, full, nullptr);
    return full;
}

// The folder of a path, with its trailing backslash.
inline std::string FolderOf(const std::string& path)
{
    return path.substr(0, path.rfind('\\') + 1);
}

inline std::string ReadWholeFile(const std::string& path)
{
    std::string bytes;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return bytes;
    char buffer[65536];
    DWORD n;
    while (ReadFile(h, buffer, sizeof buffer, &n, nullptr) && n > 0)
        bytes.append(buffer, n);
    CloseHandle(h);
    return bytes;
}

inline void WriteWholeFile(const std::string& path, const std::string& bytes)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n = 0;
    if (h != INVALID_HANDLE_VALUE) {
        WriteFile(h, bytes.data(), (DWORD)bytes.size(), &n, nullptr);
        CloseHandle(h);
    }
}

inline std::string Str(const CString& s)
{
    return std::string(s, s.GetLength());
}

// Records every message box of the class library while it exists; each is answered with OK.
class MessageCapture
{
public:
    MessageCapture() { m_previous = AfxSetMessageBoxHook(Hook); Messages().clear(); }
    ~MessageCapture() { AfxSetMessageBoxHook(m_previous); }
    static std::vector<std::string>& Messages()
    {
        static std::vector<std::string> messages;
        return messages;
    }

private:
    static int Hook(const char* text, UINT)
    {
        Messages().push_back(text);
        return IDOK;
    }
    AfxMessageBoxHook m_previous;
};
