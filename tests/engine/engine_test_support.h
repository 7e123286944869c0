// Helpers of the build engine tests: source files on disk, projects made with the model classes,
// a recording build log, scripted message-box answers and the package checker's source lookup.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "build_log.h"
#include "classlib.h"
#include "dataarray.h"
#include "package_check.h"

namespace enginetest {

// A fresh folder under the test's working directory (emptied first), with a trailing backslash.
std::string MakeFolder(const std::string& name);
// Absolute form of a path relative to the working directory.
std::string FullPath(const std::string& path);
// Writes the bytes (sub-folders are created).
void WriteBytes(const std::string& path, const std::string& bytes);
// Pseudo-random bytes that compress a little (seeded).
std::string MixedBytes(size_t size, unsigned seed);
bool FileExists(const std::string& path);
// While it lives, TMP and TEMP name a folder that does not exist, so that no temporary file can be
// made; the two are restored when it ends.
class NoTempFolder
{
public:
    NoTempFolder();
    ~NoTempFolder();

private:
    std::string m_tmp, m_temp;
};
uint64_t FileSize(const std::string& path);

// A project with one version whose first source folder is folder; no uninstaller, output set.
std::unique_ptr<CDataArray> NewProject(const std::string& folder, const std::string& output);
// Appends a file item with this relative path to list n of version v; returns it.
CFileItem* AddItem(CDataArray& project, const std::string& path, int v = 0, int n = 0);
// A project of 40 KB that does not pack, in parts of 16 KB, from the folder NAME_src into
// NAME_out\P.exe (out receives that folder): P.exe and three volumes.
std::unique_ptr<CDataArray> PartsProject(const std::string& name, std::string& out);
// Adds a version (a copy of version 0's settings but with its own source folder and no files).
CData* AddVersion(CDataArray& project, const std::string& folder);

// Every line and result of a build.
struct LogLine
{
    std::string text;
    bool hasResult = false;
    unsigned status = 0;
    uint32_t size = 0;
    uint32_t packed = 0;
};
class RecordingLog : public CBuildLog
{
public:
    void AddLine(const char* pszText) override;
    void SetResult(UINT nStatusId, uint32_t nSize, uint32_t nPackedSize) override;
    std::vector<LogLine> lines;
    // The lines' texts, one per line.
    std::vector<std::string> Texts() const;
    const LogLine* Find(const std::string& text) const;
};

// Answers the class library's message boxes while it exists: every box is recorded, and the
// answer comes from the function (default: IDOK for OK boxes, IDYES for Yes/No boxes).
struct Box
{
    std::string text;
    unsigned type;
};
class MessageBoxScript
{
public:
    explicit MessageBoxScript(std::function<int(const std::string& text, unsigned type)> answer =
                                  nullptr);
    ~MessageBoxScript();
    std::vector<Box> boxes;
    std::function<int(const std::string&, unsigned)> answer;
};

// The text of a string-table entry.
std::string LoadText(unsigned id);

// The package checker's source of an entry: the version's source folder of that file.
SourceLookup ProjectSources(const CDataArray& project);

} // namespace enginetest
