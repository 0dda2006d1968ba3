/*
 * Strokes a list row's column and bottom rules with one temporary pen.
 */
#include "modules/owner_drawn_rows.h"

void UiDrawRowRules(HDC dc, const RECT& row, COLORREF colour, const LONG* starts, std::size_t count) {
    HANDLE pen = CreatePen(PS_SOLID, 1, colour);
    HANDLE oldPen = SelectObject(dc, pen);
    for (std::size_t c = 0; c < count; ++c) {
        MoveToEx(dc, starts[c] - 1, row.top, nullptr);
        LineTo(dc, starts[c] - 1, row.bottom);
    }
    // The bottom edge is exclusive: with bottom 20, the row's last pixel line is 19.
    MoveToEx(dc, row.left, row.bottom - 1, nullptr);
    LineTo(dc, row.right, row.bottom - 1);
    // The pen must be deselected before it can be deleted.
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}
