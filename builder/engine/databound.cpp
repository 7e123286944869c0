// The most bytes the package's data area can take: what the build will pack, and nothing else.
#include "build_engine.h"
#include "dataarray.h"
#include "fileitem.h"

#include <map>
#include <vector>

// Sums PackedSizeBound over the files' present sizes, version by version. With bShareIdentical,
// two identical 1,000-byte files add the bound of 1,000 once within a version, but twice when they
// are in different versions, since counted starts empty for each.
ULONGLONG PackedDataBound(CDataArray* project, BOOL bShareIdentical)
{
    ULONGLONG bound = 0;
    for (INT_PTR v = 0; v < project->m_versions.GetSize(); v++) {
        const CData& version = *project->m_versions[v];
        // The files of this version already counted, by length (identical ones share data).
        std::map<ULONGLONG, std::vector<CString>> counted;
        for (INT_PTR n = 0; n < version.m_fileLists.GetSize(); n++) {
            CString folder = version.GetSourceFolder((int)n);
            const CFileItemArray& list = *version.m_fileLists[n];
            for (INT_PTR i = 0; i < list.GetSize(); i++) {
                DWORD flags = list[i]->m_dwFlags;
                if (flags & (FIO_NOINSTALL | FIO_FOLDERONLY))
                    continue;
                CString path = folder + list[i]->m_strPath;
                CFileStatus status;
                // A file whose status cannot be read adds nothing, so the sum covers only what is
                // there at the time of the call.
                if (!CFile::GetStatus(path, status))
                    continue;
                // Files of different lengths cannot be identical, so contents are compared only
                // within one length.
                std::vector<CString>& same = counted[status.m_size];
                bool shared = false;
                // Any result but 0 leaves the file counted in full, which can only raise the
                // bound.
                if (bShareIdentical)
                    for (const CString& earlier : same)
                        if (FilesDiffer(earlier, path) == 0) {
                            shared = true;
                            break;
                        }
                if (shared)
                    continue;
                same.push_back(path);
                bound += PackedSizeBound(status.m_size);
            }
        }
    }
    return bound;
}
