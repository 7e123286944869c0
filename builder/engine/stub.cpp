// The installer stub: restored from the builder's resources, given the author's icon and title.
#include "stub.h"
#include "stubcode.h"
#include "stubpatch.h"
#include "icons.h"
#include "codec.h"
#include "classlib.h"
#include <memory>
#include <vector>

BYTE* RestoreStub(UINT stubId, DWORD& length)
{
    // Set first, so that every failure return leaves a length of 0.
    length = 0;
    HINSTANCE module = AfxGetResourceHandle();
    HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(stubId), MAKEINTRESOURCEA(10));
    if (!resource)
        return NULL;
    DWORD size = SizeofResource(module, resource);
    HGLOBAL loaded = LoadResource(module, resource);
    const BYTE* stored = loaded ? (const BYTE*)LockResource(loaded) : NULL;
    if (!stored || size <= 4)
        return NULL;

    uint32_t head;
    memcpy(&head, stored, 4);
    // The resource's own memory is not for writing, so the bytes after the head are copied and
    // unscrambled in the copy.
    std::vector<BYTE> packed(stored + 4, stored + size);
    RestoreStubBytes(head, packed.data(), packed.size());

    CMemFile source;
    source.Write(packed.data(), (UINT)packed.size());
    source.SeekToBegin();
    CMemFile unpacked(1024);
    uint32_t count = 0;
    if (UnpackStream(&unpacked, &source, (uint32_t)packed.size(), &count) != 0 ||
        unpacked.GetLength() == 0)
        return NULL;
    // The length must be read before Detach, which takes the buffer away from the memory file.
    length = (DWORD)unpacked.GetLength();
    return unpacked.Detach();
}

uint32_t WriteAdaptedStub(CFile* output, UINT stubId, const char* iconPath, const char* title)
{
    CWaitCursor wait;
    DWORD length;
    // The image is adapted in place and freed however the call ends.
    std::unique_ptr<BYTE, void (*)(void*)> image(RestoreStub(stubId, length), free);
    if (!image)
        return 0;
    // A NULL or empty path keeps the icons that the stub came with.
    if (iconPath && *iconPath)
        ReplaceExeIcons(image.get(), length, iconPath);
    // A NULL title counts as empty, which fills the placeholder slots with zeros. The number of
    // slots is not checked: a stub without any is still written.
    PatchVersionTitle(image.get(), length, title ? title : "");
    output->Write(image.get(), length);
    return length;
}
