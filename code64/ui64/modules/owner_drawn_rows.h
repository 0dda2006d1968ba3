// The rules of an owner-drawn list row split into columns: a one-pixel line just left of
// each column boundary and one along the bottom of the row, in the row's text colour.
#pragma once
#include "gdi/wingdi.h"

#include <cstddef>

// Draws the rules of `row` for the column boundaries `starts` (x positions) on `dc`; the
// pen is made, selected and deleted here, so the device context is left as it came.
void UiDrawRowRules(HDC dc, const RECT& row, COLORREF colour, const LONG* starts, std::size_t count);
