// An option sheet embedded in a page: fitted, with its tab control and active page, onto the
// rectangle of a hidden static control of the page.
#pragma once
#include "propsheet.h"

void FitSheetToPlace(CWnd* pPage, CPropertySheet* pSheet, int nPlaceId);
