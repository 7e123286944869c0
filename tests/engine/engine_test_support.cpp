/*
 * Builds the surroundings of an engine test and records what the build says. Folders and source
 * files are made on disk first, then a project is filled through the model classes, and the
 * finished package is checked against the sources that the project's own lookup finds. Message
 * boxes reach the living script through a global pointer, so one script at a time can be in use.
 */
#include "engine_test_support.h"

#include <windows.h>
#include <shellapi.h>
#include <string.h>

#include "build_engine.h"
#include "testio.h"

namespace enginetest {

namespace {

MessageBoxScript* g_script = nullptr;

// The box is recorded before the answer is chosen, so an answer function already finds it in
// boxes.
int ScriptedBox(const char* text, UINT type)
{
    MessageBoxScript* script = g_script;
    script->boxes.push_back({text, type});
    if (script->answer)
        return script->answer(text, type);
    // The mask drops the icon and default-button bits, leaving the button set alone.
    switch (type & MB_TYPEMASK) {
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return IDYES;
    case MB_RETRYCANCEL:
        return IDCANCEL;
    default:
        return IDOK;
    }
}

} // namespace

std::string FullPath(const std::string& path)
{
    char full[MAX_PATH];
    DWORD n = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    // A result too long for the buffer returns the size needed, which is MAX_PATH or more; the
    // path then comes back unchanged, as it does on failure.
    return n > 0 && n < MAX_PATH ? std::string(full) : path;
}

NoTempFolder::NoTempFolder()
{
    // The buffers start empty so that a variable that is not set reads as an empty string.
    char tmp[MAX_PATH] = "", temp[MAX_PATH] = "";
    GetEnvironmentVariableA("TMP", tmp, MAX_PATH);
    GetEnvironmentVariableA("TEMP", temp, MAX_PATH);
    m_tmp = tmp;
    m_temp = temp;
    std::string missing = FullPath("no_such_folder\\deeper");
    SetEnvironmentVariableA("TMP", missing.c_str());
    SetEnvironmentVariableA("TEMP", missing.c_str());
}

NoTempFolder::~NoTempFolder()
{
    SetEnvironmentVariableA("TMP", m_tmp.c_str());
    SetEnvironmentVariableA("TEMP", m_temp.c_str());
}

std::string MakeFolder(const std::string& name)
{
    std::string folder = FullPath(name);
    if (folder.back() != '\\')
        folder += '\\';
    RemoveTree(folder);
    // This makes one level only, so the parent of the folder must exist.
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    // The search starts at 3 to pass the root: for C:\out\sub\b.txt it makes C:\out, then
    // C:\out\sub. A folder that exists already just makes the call fail, which is harmless here.
    for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1))
        CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    if (!bytes.empty())
        WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, nullptr);
    CloseHandle(file);
}

std::string MixedBytes(size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    // Unsigned arithmetic wraps, so a seed gives the same bytes on each run. The bytes are taken
    // from the high bits of x, as the low bits of such a generator repeat quickly. Bytes 0 to 63
    // are noise, 64 to 191 are letters from a to p, and noise returns at 192.
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; i++) {
        x = x * 1103515245u + 12345u;
        // Runs of text-like bytes mixed with noise.
        bytes[i] = (i / 64) % 3 == 0 ? (char)(x >> 24) : (char)('a' + (x >> 28));
    }
    return bytes;
}

bool FileExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

uint64_t FileSize(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    // A missing file gives 0, the same as an empty one; FileExists tells them apart.
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    return ((uint64_t)data.nFileSizeHigh << 32) | data.nFileSizeLow;
}

std::unique_ptr<CDataArray> NewProject(const std::string& folder, const std::string& output)
{
    std::unique_ptr<CDataArray> project(new CDataArray);
    CData* version = project->m_versions.AddNew();
    version->m_sourceFolders.SetSize(1);
    version->m_sourceFolders[0] = folder.c_str();
    version->m_fileLists.SetSize(1);
    version->m_strUninstallerName = "";
    project->m_nCurrent = 0;
    project->m_strOutputPath = output.c_str();
    return project;
}

CFileItem* AddItem(CDataArray& project, const std::string& path, int v, int n)
{
    CFileItemArray& list = *project.m_versions[v]->m_fileLists[n];
    // The index is dropped before the list changes and built again afterwards, so that it covers
    // the new item. Version v and list n must exist already.
    list.FreeIndex();
    CFileItem* item = new CFileItem(CString(path.c_str()));
    list.Add(item);
    list.BuildIndex();
    return item;
}

CData* AddVersion(CDataArray& project, const std::string& folder)
{
    CData* version = project.m_versions.AddNew();
    *version = *project.m_versions[0];
    version->m_sourceFolders.SetSize(1);
    version->m_sourceFolders[0] = folder.c_str();
    // Going through size 0 discards the lists copied from version 0; setting the size to 1 alone
    // would keep its first list.
    version->m_fileLists.SetSize(0);
    version->m_fileLists.SetSize(1);
    return version;
}

void RecordingLog::AddLine(const char* pszText)
{
    LogLine line;
    line.text = pszText;
    lines.push_back(line);
}

void RecordingLog::SetResult(UINT nStatusId, uint32_t nSize, uint32_t nPackedSize)
{
    // A result belongs to the line added last; one that comes before any line is dropped.
    if (lines.empty())
        return;
    lines.back().hasResult = true;
    lines.back().status = nStatusId;
    lines.back().size = nSize;
    lines.back().packed = nPackedSize;
}

std::vector<std::string> RecordingLog::Texts() const
{
    std::vector<std::string> texts;
    for (const LogLine& line : lines)
        texts.push_back(line.text);
    return texts;
}

// Gives the first line whose whole text matches, or null. The pointer goes into lines, so a line
// added later can invalidate it.
const LogLine* RecordingLog::Find(const std::string& text) const
{
    for (const LogLine& line : lines)
        if (line.text == text)
            return &line;
    return nullptr;
}

MessageBoxScript::MessageBoxScript(std::function<int(const std::string&, unsigned)> a)
    : answer(a)
{
    // Set before the hook, because ScriptedBox uses the pointer without a check; the destructor
    // removes them in the opposite order.
    g_script = this;
    AfxSetMessageBoxHook(ScriptedBox);
}

MessageBoxScript::~MessageBoxScript()
{
    AfxSetMessageBoxHook(nullptr);
    g_script = nullptr;
}

std::string LoadText(unsigned id)
{
    CString text;
    text.LoadString(id);
    return (LPCSTR)text;
}

std::unique_ptr<CDataArray> PartsProject(const std::string& name, std::string& out)
{
    std::string source = MakeFolder(name + "_src");
    out = MakeFolder(name + "_out");
    WriteFileBytes(source + "a.bin", Noise(40000, 2463534242u));
    auto project = NewProject(source, out + "P.exe");
    project->m_dwMaxPartSize = 16;
    AddItem(*project, "a.bin");
    return project;
}

SourceLookup ProjectSources(const CDataArray& project)
{
    // The lookup keeps a pointer, not a copy: the project must outlive it, and changes made to the
    // project later are seen. An unknown version or an unlisted file gives an empty path.
    const CDataArray* p = &project;
    return [p](int v, const std::string& path) -> std::string {
        if (v < 0 || v >= p->m_versions.GetSize())
            return "";
        int folder;
        if (!p->m_versions[v]->FindFile(path.c_str(), folder))
            return "";
        return (LPCSTR)(p->m_versions[v]->GetSourceFolder(folder) + path.c_str());
    };
}

} // namespace enginetest
