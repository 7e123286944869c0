// Stores programs in the form in which the builder carries its installer stubs: a u32 head, then
// the scrambled packed stream of the program file.
//     stubpack OUTPUT INPUT [OUTPUT INPUT ...]
// Run at build time; the builder restores the stubs with the same routines (stubcode.h).
#include <stdio.h>
#include <stdlib.h>
#include "classlib.h"
#include "codec.h"
#include "stubcode.h"

static bool StoreStub(const char* output, const char* input)
{
    CFile source;
    CFileException error;
    if (!source.Open(input, CFile::modeRead | CFile::shareDenyWrite, &error)) {
        fprintf(stderr, "stubpack: cannot open %s\n", input);
        return false;
    }
    ULONGLONG length = source.GetLength();
    if (length == 0 || length > 0x7FFFFFFF) {
        fprintf(stderr, "stubpack: %s is empty or too large\n", input);
        return false;
    }
    CMemFile packed;
    int result = PackStream(&packed, &source, (uint32_t)length, NULL, NULL, false);
    if (result != 0) {
        fprintf(stderr, "stubpack: packing %s failed (%d)\n", input, result);
        return false;
    }
    size_t packedLength = (size_t)packed.GetLength();
    unsigned char* bytes = packed.Detach();
    uint32_t head = MakeStubHead(bytes, packedLength);
    ScrambleStubBytes(head, bytes, packedLength);
    bool written = false;
    try {
        CFile out(output, CFile::modeCreate | CFile::modeWrite);
        out.Write(&head, sizeof head);
        out.Write(bytes, (UINT)packedLength);
        out.Close();
        written = true;
    } catch (CException* e) {
        e->Delete();
        fprintf(stderr, "stubpack: cannot write %s\n", output);
    }
    free(bytes);
    return written;
}

int main(int argc, char** argv)
{
    if (argc < 3 || argc % 2 == 0) {
        fprintf(stderr, "usage: stubpack OUTPUT INPUT [OUTPUT INPUT ...]\n");
        return 2;
    }
    for (int i = 1; i + 1 < argc; i += 2)
        if (!StoreStub(argv[i], argv[i + 1])) {
            DeleteFileA(argv[i]);
            return 1;
        }
    return 0;
}
