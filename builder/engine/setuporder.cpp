// The order in which a build writes (and Setup installs) the project's files: the runtime
// libraries first, then the libraries that the project's programs and components import, so
// that a component is registered after the libraries it needs.
#include "build_engine.h"
#include "dataarray.h"
#include "exefile.h"
#include "placeid.h"
#include "relpath.h"

#include <map>
#include <set>
#include <string>

namespace {

const char* const kRuntimeLibraries[] = {
    "MSVCRT.DLL",   "MSVCRT10.DLL", "MSVCRT20.DLL", "MSVCRT40.DLL", "MSVCR70.DLL",
    "MSVCIRT.DLL",  "MSVCPRT.DLL",  "MSVCP50.DLL",  "MSVCP60.DLL",  "MSVCP70.DLL",
    "OLEAUT32.DLL", "OLEPRO32.DLL", "STDOLE32.TLB", "STDOLE2.TLB",  "STDOLE.TLB",
    "ASYCFILT.DLL", "MFC40.DLL",    "MFC42.DLL",    "MFC70.DLL",
};

const char* const kLibraryExtensions[] = {".dll", ".ocx", ".exe", ".obj", ".tlb", ".bin"};

BOOL HasExtension(const CString& path, const char* ext)
{
    return path.GetLength() >= 4 && path.Right(4).CompareNoCase(ext) == 0;
}

BOOL IsLibraryPath(const CString& path)
{
    for (const char* ext : kLibraryExtensions)
        if (HasExtension(path, ext))
            return TRUE;
    return FALSE;
}

BOOL IsSystemLibrary(const CString& name)
{
    return name.CompareNoCase("kernel32.dll") == 0 || name.CompareNoCase("user32.dll") == 0 ||
           name.CompareNoCase("gdi32.dll") == 0;
}

// The upper-case form of a name, the key under which lists below look names up: a library's
// import list is the file's to choose and may be long, so no lookup walks a list.
std::string NameKey(const CString& name)
{
    std::string key((LPCSTR)name);
    if (!key.empty())
        CharUpperBuffA(&key[0], (DWORD)key.size());
    return key;
}

// The keys of the names of a list from position first on.
std::set<std::string> NameKeys(const CStringArray& list, INT_PTR first)
{
    std::set<std::string> keys;
    for (INT_PTR i = first; i < list.GetSize(); i++)
        keys.insert(NameKey(list[i]));
    return keys;
}

// The path names the file h: it is h, or ends with a backslash and h.
BOOL PathNamesFile(const CString& path, const CString& h)
{
    if (path.CompareNoCase(h) == 0)
        return TRUE;
    int n = h.GetLength();
    return path.GetLength() > n && path[path.GetLength() - n - 1] == '\\' &&
           path.Right(n).CompareNoCase(h) == 0;
}

} // namespace

CString ReplaceFileExtension(const CString& path, const char* ext)
{
    int dot = path.ReverseFind('.');
    int slash = path.ReverseFind('\\');
    CString base = (dot > slash) ? path.Left(dot) : path;
    if (*ext && *ext != '.')
        base += '.';
    return base + ext;
}

void OrderDependencyGroups(CRecordArray<CStringArray>& groups)
{
    // The dependencies of each group (its names after the first), looked up by key.
    std::map<const CStringArray*, std::set<std::string>> dependencies;
    for (INT_PTR g = 0; g < groups.GetSize(); g++)
        dependencies[groups[g]] = NameKeys(*groups[g], 1);
    // A group moves in front of every earlier group that depends on it.
    for (INT_PTR k = 1; k < groups.GetSize(); k++) {
        std::string d = NameKey((*groups[k])[0]);
        INT_PTR p = k;
        for (INT_PTR m = 0; m < k; m++) {
            if (dependencies[groups[m]].count(d)) {
                CStringArray* t = groups[p];
                groups[p] = groups[m];
                groups[m] = t;
                p = m;
            }
        }
    }
}

void OrderSetupFiles(CDataArray* project, CStringItemArray& names)
{
    CStringArray head;
    for (const char* name : kRuntimeLibraries)
        head.Add(name);
    CRecordArray<CStringArray> groups;
    std::map<std::string, CStringArray*> groupOf;              // key of a group's first name
    std::map<const CStringArray*, std::set<std::string>> held;  // keys of a group's dependencies
    CMapStringToPtr listed;
    // The build's own output and its volumes (an earlier build's among them) are never files of
    // it, whatever name the source folder that holds them was given (a mapped drive, an 8.3
    // name): they are told by what the file system says.
    const COutputFiles output(project->m_strOutputPath);

    // Collect.
    for (INT_PTR v = 0; v < project->m_versions.GetSize(); v++) {
        const CData& version = *project->m_versions[v];
        for (INT_PTR k = 0; k < version.m_fileLists.GetSize(); k++) {
            const CFileItemArray& list = *version.m_fileLists[k];
            CString folder = version.GetSourceFolder((int)k);
            for (INT_PTR i = 0; i < list.GetSize(); i++) {
                const CFileItem& item = *list[i];
                const CString& path = item.m_strPath;
                CString fullPath = folder + path;
                if (output.Holds(fullPath))
                    continue;
                if (IsLibraryPath(path)) {
                    CString name = GetFileNameOfPath(path);
                    if (item.m_nDestination == FDEST_SYSTEM && IsSystemLibrary(name))
                        continue;
                    CStringArray deps;
                    deps.Add(name);
                    if (HasExtension(path, ".tlb")) {
                        deps.Add(ReplaceFileExtension(name, ".ocx"));
                        deps.Add(ReplaceFileExtension(name, ".dll"));
                    } else {
                        CPEFile pe;
                        if (pe.Open(fullPath))
                            pe.GetImportedDlls(deps, TRUE);
                    }
                    if (deps.GetSize() > 1) {
                        std::string key = NameKey(name);
                        auto found = groupOf.find(key);
                        if (found != groupOf.end()) {
                            CStringArray* group = found->second;
                            for (INT_PTR d = 1; d < deps.GetSize(); d++)
                                if (held[group].insert(NameKey(deps[d])).second)
                                    group->Add(deps[d]);
                        } else {
                            CStringArray* added = groups.AddNew();
                            for (INT_PTR d = 0; d < deps.GetSize(); d++)
                                added->Add(deps[d]);
                            groupOf[key] = added;
                            held[added] = NameKeys(*added, 1);
                        }
                    }
                }
                void* unused;
                if (!listed.Lookup(path, unused)) {
                    names.Add(new CStringItem(path));
                    listed.SetAt(path, nullptr);
                }
            }
        }
    }

    OrderDependencyGroups(groups);

    std::set<std::string> inHead = NameKeys(head, 0);
    for (INT_PTR g = 0; g < groups.GetSize(); g++)
        for (INT_PTR d = 1; d < groups[g]->GetSize(); d++)
            if (inHead.insert(NameKey((*groups[g])[d])).second)
                head.Add((*groups[g])[d]);

    // Bring the named files forward. A path can name h only when its file name is h's file name,
    // so the files are looked up by the key of their file name, each key giving the positions
    // that hold such a file (kept up to date as files swap places).
    std::map<std::string, std::set<INT_PTR>> positions;
    for (INT_PTR i = 0; i < names.GetSize(); i++)
        positions[NameKey(GetFileNameOfPath(names[i]->m_str))].insert(i);
    INT_PTR q = 0;
    for (INT_PTR h = 0; h < head.GetSize() && q < names.GetSize(); h++) {
        auto found = positions.find(NameKey(GetFileNameOfPath(head[h])));
        if (found == positions.end())
            continue;
        for (auto at = found->second.lower_bound(q); at != found->second.end(); ++at) {
            INT_PTR i = *at;
            if (!PathNamesFile(names[i]->m_str, head[h]))
                continue;
            if (i != q) {
                std::set<INT_PTR>& moved = positions[NameKey(GetFileNameOfPath(names[q]->m_str))];
                moved.erase(q);
                moved.insert(i);
                found->second.erase(i);
                found->second.insert(q);
                CStringItem* t = names[q];
                names[q] = names[i];
                names[i] = t;
            }
            q++;
            break;
        }
    }
}
