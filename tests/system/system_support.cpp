/*
 * Lets tests prepare folders, registry values and command lines for a run, then read back what the
 * run left behind. Reads report failure in their result, as an empty string, "<missing>" or false,
 * so a test can compare them directly. Processes start through StartCommand, which RunCommand and
 * WebServer build on. WebServer learns its port and the requests made from two files its server
 * process writes, and uses HTTP just to ask it to quit.
 */
#include "system_support.h"

#include <wininet.h>

#include "guitest.h"
#include "package_fixture.h"
#include "package_records.h"
#include "setup_test_support.h"
#include "testio.h"

namespace systest {

void FolderTest::SetUp()
{
    // Saved before anything else, because TearDown restores it even when the test moved the
    // current folder. The joins below add no separator, so folder_ has to end in a backslash.
    GetCurrentDirectoryA(MAX_PATH, current_);
    folder_ = setuptest::FreshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    target_ = folder_ + "target\\";
    CreateDirectoryA(target_.c_str(), nullptr);
}

void FolderTest::TearDown()
{
    SetCurrentDirectoryA(current_);
}

std::string Fixture(const std::string& name)
{
    return guitest::BinDir() + name;
}

std::string ReadText(const std::string& path)
{
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

void WriteText(const std::string& path, const std::string& text)
{
    WriteFileBytes(path, text.data(), text.size());
}

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string RegValue(HKEY root, const std::string& key, const std::string& name)
{
    HKEY opened;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return "<missing>";
    // The buffer bounds what can be read: a value of more than 4096 bytes makes the query fail and
    // comes back as "<missing>" too.
    std::vector<char> data(4096);
    DWORD size = (DWORD)data.size(), type = 0;
    LONG r = RegQueryValueExA(opened, name.c_str(), nullptr, &type,
                              reinterpret_cast<BYTE*>(data.data()), &size);
    RegCloseKey(opened);
    if (r != ERROR_SUCCESS)
        return "<missing>";
    if (type == REG_DWORD)
        return "<dword " + std::to_string(*reinterpret_cast<DWORD*>(data.data())) + ">";
    // Drops one stored terminator: "abc" held as 4 bytes gives 3 characters. The size is tested
    // first, so an empty value is not indexed at all.
    return std::string(data.data(), size && data[size - 1] == 0 ? size - 1 : size);
}

bool RegKeyExists(HKEY root, const std::string& key)
{
    HKEY opened;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return false;
    RegCloseKey(opened);
    return true;
}

void RegSetString(HKEY root, const std::string& key, const std::string& name,
                  const std::string& value)
{
    HKEY opened;
    if (RegCreateKeyA(root, key.c_str(), &opened) == ERROR_SUCCESS) {
        RegSetValueExA(opened, name.c_str(), 0, REG_SZ, (const BYTE*)value.c_str(),
                       (DWORD)value.size() + 1);
        RegCloseKey(opened);
    }
}

void RegSetNumber(HKEY root, const std::string& key, const std::string& name, DWORD value)
{
    HKEY opened;
    if (RegCreateKeyA(root, key.c_str(), &opened) == ERROR_SUCCESS) {
        RegSetValueExA(opened, name.c_str(), 0, REG_DWORD, (const BYTE*)&value, 4);
        RegCloseKey(opened);
    }
}

std::string RegistrationRecord(const std::string& path)
{
    return RegValue(HKEY_CURRENT_USER, "Software\\Borvane Tests\\Registration", path);
}

std::vector<std::string> RunOnceCommands(const std::string& text, bool remove)
{
    std::vector<std::string> found;
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        HKEY key;
        // Full access, because the same handle enumerates and deletes. A root that refuses it is
        // skipped, and its values are not reported.
        if (RegOpenKeyExA(root, "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce", 0,
                          KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
            continue;
        // Names are gathered here and deleted after the loop: deleting during the enumeration
        // would shift the indexes and skip values.
        std::vector<std::string> names;
        for (DWORD i = 0;; ++i) {
            char name[256], data[2048];
            // Set again on each pass, since RegEnumValueA overwrites both sizes with the lengths
            // it returned.
            DWORD nameSize = sizeof name, dataSize = sizeof data, type;
            LONG read = RegEnumValueA(key, i, name, &nameSize, nullptr, &type, (BYTE*)data, &dataSize);
            // A value too long for the buffers is no command of a run: the next one is read. Any
            // other answer ends the read (the key deleted meanwhile answers so for every index).
            if (read == ERROR_MORE_DATA)
                continue;
            if (read != ERROR_SUCCESS)
                break;
            std::string value(data, dataSize && data[dataSize - 1] == 0 ? dataSize - 1 : dataSize);
            if (value.find(text) != std::string::npos) {
                found.push_back(value);
                names.push_back(name);
            }
        }
        if (remove)
            for (const std::string& n : names)
                RegDeleteValueA(key, n.c_str());
        RegCloseKey(key);
    }
    return found;
}

bool StartCommand(const std::string& commandLine, HANDLE* process)
{
    *process = nullptr;
    PROCESS_INFORMATION pi;
    if (!guitest::StartProcess("", commandLine, &pi))
        return false;
    if (pi.hThread)
        CloseHandle(pi.hThread);
    *process = pi.hProcess;
    return true;
}

guitest::ExitCode RunCommand(const std::string& commandLine, DWORD timeoutMs)
{
    HANDLE process;
    if (!StartCommand(commandLine, &process) || !process)
        return guitest::ExitCode(0xFFFFFFFF, commandLine + ": not started, or without a process to wait for");
    guitest::ExitCode code = guitest::WaitForExit(process, timeoutMs);
    CloseHandle(process);
    return code;
}

std::vector<uint8_t> SettingsWithDownloadBase(uint32_t flags, const std::string& base)
{
    std::vector<uint8_t> body = fixture::SettingsBody(flags);
    // The offset is the body's size before the string is added: with a 100-byte body the field
    // holds 100 and the text starts at byte 100. Taken after the insert, it would point past the
    // text.
    StoreU32(body.data() + kSettingsDownloadBase, (uint32_t)body.size());
    body.insert(body.end(), base.begin(), base.end());
    body.push_back(0);
    return body;
}

namespace {

// The Unix path of a Windows path, through the Wine loader's own conversion.
std::string UnixPath(const std::string& path)
{
    typedef char*(CDECL * ToUnix)(LPCWSTR);
    ToUnix toUnix = reinterpret_cast<ToUnix>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    // Wine exports this function and Windows does not; without it the path comes back empty.
    if (!toUnix)
        return "";
    std::wstring wide(path.begin(), path.end());
    char* unix = toUnix(wide.c_str());
    if (!unix)
        return "";
    std::string result = unix;
    // Wine allocates the string on the process heap, so it is copied first and then released with
    // HeapFree.
    HeapFree(GetProcessHeap(), 0, unix);
    return result;
}

std::string FullPath(const std::string& name)
{
    char full[MAX_PATH];
    GetFullPathNameA(name.c_str(), MAX_PATH, full, nullptr);
    return full;
}

}  // namespace

WebServer::WebServer(const std::string& root)
{
    static int serial = 0;
    // Process id and serial keep servers apart, both within one program and between programs
    // running together: web1234_1, then web1234_2.
    work_ = FullPath("web" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++serial));
    CreateDirectoryA(work_.c_str(), nullptr);
    // A process id can come round again, and an old port file would end the wait below with a dead
    // port.
    DeleteFileA((work_ + "\\port").c_str());
    DeleteFileA((work_ + "\\requests").c_str());
    std::string command = "/usr/bin/python3 \"" BORVANE_WEB_SERVER "\" \"" + UnixPath(FullPath(root)) +
                          "\" \"" + UnixPath(work_) + "/port\" \"" + UnixPath(work_) + "/requests\"";
    HANDLE process;
    if (!StartCommand(command, &process))
        return;
    if (process)
        CloseHandle(process);
    // Waits up to 200 times 50 ms, about 10 seconds, for the server to write its port. If none
    // appears, port_ stays 0, Running() is false and the destructor sends nothing.
    for (int i = 0; i < 200 && !port_; ++i) {
        std::string text = ReadText(work_ + "\\port");
        if (!text.empty())
            port_ = atoi(text.c_str());
        else
            Sleep(50);
    }
}

WebServer::~WebServer()
{
    if (!port_)
        return;
    // Asked to end through its own address; it also ends by itself when left idle.
    HINTERNET session = InternetOpenA("test", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    if (session) {
        HINTERNET request = InternetOpenUrlA(session, Url("quit").c_str(), nullptr, 0,
                                             INTERNET_FLAG_RELOAD, 0);
        if (request)
            InternetCloseHandle(request);
        InternetCloseHandle(session);
    }
}

std::string WebServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + path;
}

std::vector<std::string> WebServer::Requests() const
{
    std::vector<std::string> lines;
    std::string text = ReadText(work_ + "\\requests"), line;
    // A line counts once its newline is written: "a\nb" gives just "a", so a request still being
    // logged is left out.
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    return lines;
}

}  // namespace systest
