// The order in which a build writes (and Setup installs) the project's files: the runtime
// libraries first, then the libraries that the project's programs and components import, so
// that a component is registered after the libraries it needs.
#include "build_engine.h"
#include "dataarray.h"
#include "exefile.h"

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

CString FileNamePart(const CString& path)
{
    int slash = path.ReverseFind('\\');
    return slash < 0 ? path : path.Mid(slash + 1);
}

BOOL HoldsNoCase(const CStringArray& list, INT_PTR first, const CString& name)
{
    for (INT_PTR i = first; i < list.GetSize(); i++)
        if (list[i].CompareNoCase(name) == 0)
            return TRUE;
    return FALSE;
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
    // A group moves in front of every earlier group that depends on it.
    for (INT_PTR k = 1; k < groups.GetSize(); k++) {
        CString d = (*groups[k])[0];
        INT_PTR p = k;
        for (INT_PTR m = 0; m < k; m++) {
            if (HoldsNoCase(*groups[m], 1, d)) {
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
    CMapStringToPtr listed;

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
                if (fullPath.CompareNoCase(project->m_strOutputPath) == 0)
                    continue;
                if (IsLibraryPath(path)) {
                    CString name = FileNamePart(path);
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
                        CStringArray* group = nullptr;
                        for (INT_PTR g = 0; g < groups.GetSize() && !group; g++)
                            if ((*groups[g])[0].CompareNoCase(name) == 0)
                                group = groups[g];
                        if (group) {
                            for (INT_PTR d = 1; d < deps.GetSize(); d++)
                                if (!HoldsNoCase(*group, 1, deps[d]))
                                    group->Add(deps[d]);
                        } else {
                            CStringArray* added = groups.AddNew();
                            for (INT_PTR d = 0; d < deps.GetSize(); d++)
                                added->Add(deps[d]);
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

    for (INT_PTR g = 0; g < groups.GetSize(); g++)
        for (INT_PTR d = 1; d < groups[g]->GetSize(); d++)
            if (!HoldsNoCase(head, 0, (*groups[g])[d]))
                head.Add((*groups[g])[d]);

    // Bring the named files forward.
    INT_PTR q = 0;
    for (INT_PTR h = 0; h < head.GetSize(); h++) {
        for (INT_PTR i = q; i < names.GetSize(); i++) {
            if (!PathNamesFile(names[i]->m_str, head[h]))
                continue;
            if (i != q) {
                CStringItem* t = names[q];
                names[q] = names[i];
                names[i] = t;
            }
            q++;
            break;
        }
    }
}
