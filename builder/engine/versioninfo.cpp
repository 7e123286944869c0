// Version information read from a program file's own bytes.
#include "versioninfo.h"

#include "exefile.h"
#include "peread.h"
#include "resfinder.h"

using namespace peread;

namespace {

const DWORD FIXED_INFO_SIGNATURE = 0xFEEF04BD;
const DWORD FIXED_INFO_SIZE = 52;   // VS_FIXEDFILEINFO
const DWORD NODE_HEAD_SIZE = 6;     // u16 length, u16 value length, u16 type
const WORD NODE_TYPE_TEXT = 1;      // the value length then counts 16-bit characters

size_t AlignFour(size_t n)
{
    return (n + 3) & ~(size_t)3;
}

// One node of a version block: u16 length (of the node with its children), u16 value length,
// u16 type, the key (UTF-16, NUL-terminated), padding to four bytes, the value, padding to four
// bytes, the children. Offsets are relative to the block.
struct VersionNode
{
    size_t start;
    size_t end;            // start + the node's length, inside the block
    size_t key;            // first character of the key
    size_t value;          // 0 when the value does not lie inside the node
    size_t valueLength;    // in bytes
    size_t children;       // first child (may equal end)
};

// Reads the node at start; false when its head or key does not fit inside limit.
bool ReadNode(const BYTE* block, size_t limit, size_t start, VersionNode& node)
{
    if (!Fits(limit, start, NODE_HEAD_SIZE))
        return false;
    size_t length = LoadU16(block + start);
    if (length < NODE_HEAD_SIZE || !Fits(limit, start, length))
        return false;
    node.start = start;
    node.end = start + length;
    node.key = start + NODE_HEAD_SIZE;
    size_t at = node.key;
    while (true) {
        if (!Fits(node.end, at, 2))
            return false;
        if (LoadU16(block + at) == 0)
            break;
        at += 2;
    }
    size_t valueLength = LoadU16(block + start + 2);
    if (LoadU16(block + start + 4) == NODE_TYPE_TEXT)
        valueLength *= 2;
    size_t value = AlignFour(at + 2);
    if (Fits(node.end, value, valueLength)) {
        node.value = value;
        node.valueLength = valueLength;
        node.children = AlignFour(value + valueLength);
    } else {
        node.value = 0;
        node.valueLength = 0;
        node.children = value;
    }
    if (node.children > node.end)
        node.children = node.end;
    return true;
}

WORD AsciiUpper(WORD c)
{
    return c >= 'a' && c <= 'z' ? (WORD)(c - 'a' + 'A') : c;
}

// TRUE when the node's key is the ASCII text (letter case ignored, as the system compares them).
bool KeyIs(const BYTE* block, const VersionNode& node, const char* text)
{
    size_t at = node.key;
    for (; *text; text++, at += 2) {
        WORD c = LoadU16(block + at); // inside the node: the key ends with a NUL inside it
        if (c == 0 || AsciiUpper(c) != AsciiUpper((BYTE)*text))
            return false;
    }
    return LoadU16(block + at) == 0;
}

// The first child of parent whose key is the text; false when there is none. Children follow
// each other at four-byte boundaries; a child that does not fit ends the search.
bool FindChild(const BYTE* block, const VersionNode& parent, const char* key, VersionNode& child)
{
    size_t at = parent.children;
    while (at < parent.end) {
        if (!ReadNode(block, parent.end, at, child))
            return false;
        if (KeyIs(block, child, key))
            return true;
        at = AlignFour(child.end);
    }
    return false;
}

}  // namespace

BOOL ParseVersionBlock(const BYTE* block, DWORD length, FileVersionValues& values)
{
    memset(&values, 0, sizeof values);
    VersionNode root;
    if (!block || !ReadNode(block, length, 0, root) || root.value == 0 ||
        root.valueLength < FIXED_INFO_SIZE || LoadU32(block + root.value) != FIXED_INFO_SIGNATURE)
        return FALSE;
    const BYTE* fixed = block + root.value;
    values.fileVersionMS = LoadU32(fixed + 8);
    values.fileVersionLS = LoadU32(fixed + 12);
    values.productVersionMS = LoadU32(fixed + 16);
    values.productVersionLS = LoadU32(fixed + 20);

    VersionNode varInfo, translation;
    if (FindChild(block, root, "VarFileInfo", varInfo) &&
        FindChild(block, varInfo, "Translation", translation) && translation.value != 0 &&
        translation.valueLength >= 4) {
        const BYTE* first = block + translation.value;
        values.translation = (DWORD)LoadU16(first) | ((DWORD)LoadU16(first + 2) << 16);
        values.hasTranslation = true;
    }
    return TRUE;
}

BOOL ReadFileVersionValues(const char* path, FileVersionValues& values, HANDLE open)
{
    memset(&values, 0, sizeof values);
    CMappedFile file;
    file.ReadThrough(open);
    if (!file.Open(path))
        return FALSE;
    // The finder only reads the image; the view is read-only.
    CImageResFinder finder(file.m_pView, file.m_dwSize);
    const BYTE* block = finder.FindVersion();
    return block && ParseVersionBlock(block, finder.GetResultSize(), values);
}
