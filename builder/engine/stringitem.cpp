/*
 * Saves or loads the item's string, as the archive's direction says.
 */
#include "stringitem.h"

IMPLEMENT_SERIAL(CStringItem, CObject, 1)

void CStringItem::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << m_str;
    else
        ar >> m_str;
}
