/*
 * Replaces a string array's contents by clearing it, then appending copies.
 */
#include "recordarray.h"

void CopyStringArray(CStringArray& dst, const CStringArray& src)
{
    // On a self-copy, RemoveAll would empty the source too.
    if (&dst == &src)
        return;
    dst.RemoveAll();
    for (INT_PTR i = 0; i < src.GetSize(); i++)
        dst.Add(src.GetAt(i));
}
