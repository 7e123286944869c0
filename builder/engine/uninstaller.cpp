// The uninstaller in the package: its program image, its texts and its entry in every version
// that has one.
#include "builder.h"
#include "build_log.h"
#include "build_strings.h"
#include "codec.h"
#include "custom_exception.h"
#include "dataarray.h"
#include "engine_strings.h"
#include "fileentries.h"
#include "icons.h"
#include "pack_writer.h"
#include "uninstalldata.h"

#include <new>
#include <vector>

namespace {

// Puts the uninstaller into the package in two passes over the versions. The first writes a single
// program image to the output, for all versions together, and stops at the first version that
// needs it. The second adds a file entry for each version that names an uninstaller and packs that
// version's texts into pTemp. pCounts and ppLists run parallel to the versions, and both passes
// add to the builder's totals and to the local sums that the log line shows.
const UINT kUninstallerResource = 503;

} // namespace

void CBuilder::WriteUninstaller(CDataArray* pProject, CFile* pOutput, CFile* pTemp, DWORD* pCounts,
                                CMemFile** ppLists)
{
    uint32_t unpacked = 0, packed = 0;
    const CDataList& versions = pProject->m_versions;

    // The program image, once.
    for (INT_PTR v = 0; v < versions.GetSize(); v++) {
        const CData& version = *versions[v];
        if (version.m_strUninstallerName.IsEmpty() || (version.m_dwFlags & VF_ADDTOEXISTING))
            continue;
        HMODULE module = AfxGetResourceHandle();
        HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(kUninstallerResource),
                                       MAKEINTRESOURCEA(10));
        HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
        const BYTE* data = loaded ? (const BYTE*)LockResource(loaded) : nullptr;
        DWORD length = resource ? SizeofResource(module, resource) : 0;
        if (!data || length == 0)
            throw new cCustomException(IDS_BUILD_NO_UNINSTALLER);
        // The icons and the length are patched into a copy, since the resource's own memory is not
        // to be written to.
        std::vector<BYTE> image;
        try {
            image.assign(data, data + length);
        } catch (const std::bad_alloc&) {
            // Turned into the MFC exception, so that handlers for CException see it.
            AfxThrowMemoryException();
        }
        if (!pProject->m_strUninstallerIcon.IsEmpty())
            ReplaceExeIcons(image.data(), length, pProject->m_strUninstallerIcon);
        BYTE* marker = FindPackageMarker(image.data(), length, kPackageMarkerTag);
        // The four bytes behind the marker take the length, so they must lie inside the image too.
        if (!marker || marker + kPackageMarkerSize + 4 > image.data() + length)
            throw new cCustomException(IDS_BUILD_NO_UNINSTALLER);
        StoreU32(marker + kPackageMarkerSize, length);
        // The difference of the two positions counts all that the record takes in the output, not
        // just its body.
        ULONGLONG before = pOutput->GetPosition();
        CPackWriter(pOutput).Write(kRecordUninstallerImage, image.data(), length, 0);
        uint32_t written = (uint32_t)(pOutput->GetPosition() - before);
        m_nTotalUnpacked += length;
        m_nTotalPacked += written;
        unpacked += length;
        packed += written;
        break;
    }

    // The entry at the head of each version's list, with the texts in the data area.
    for (INT_PTR v = 0; v < versions.GetSize(); v++) {
        const CData& version = *versions[v];
        if (version.m_strUninstallerName.IsEmpty())
            continue;
        // The old count is the entry's position: a count of 0 gives position 0 and leaves 1 for
        // the next entry.
        uint32_t position = pCounts[v];
        pCounts[v]++;
        CFileItem item;
        item.m_strPath = version.m_strUninstallerName;
        item.m_nDestination = 0;
        item.m_nIconIndex = 0;
        // Such a version gets an entry with zero sizes and offset, and no texts or shortcut.
        if (version.m_dwFlags & VF_ADDTOEXISTING) {
            AddFileEntry(ppLists[v], (int)v, item, 0, 0, 0, 0, FIO_ALWAYS, 0, 2, nullptr, nullptr,
                         position);
            continue;
        }
        CMemFile stream(1024);
        WriteUninstallTexts(stream, version);
        uint32_t size = (uint32_t)stream.GetLength();
        // Writing left the position at the end, and the packing has to start at the first byte.
        stream.SeekToBegin();
        // Taken before packing, as it is both the entry's data offset and the base for the packed
        // size.
        uint32_t offset = (uint32_t)pTemp->GetPosition();
        if (PackStream(pTemp, &stream, size, nullptr, nullptr, false) != 0)
            throw new cCustomException(IDS_INTERNAL_COMPRESSION_ERROR);
        uint32_t streamPacked = (uint32_t)(pTemp->GetPosition() - offset);
        m_nTotalUnpacked += size;
        m_nTotalPacked += streamPacked;
        unpacked += size;
        packed += streamPacked;
        item.m_strMenuFolder = version.m_strUninstallerFolder;
        item.m_strMenuName = version.m_strUninstallerShortcut;
        AddFileEntry(ppLists[v], (int)v, item, 0, size, offset, streamPacked, FIO_ALWAYS, 0, 2,
                     nullptr, nullptr, position);
    }

    CString line;
    line.LoadString(IDS_BUILD_UNINSTALLER);
    m_pLog->AddLine(line);
    m_pLog->SetResult(IDS_BUILD_ADD, unpacked, packed);
    m_nFileCount++;
}
