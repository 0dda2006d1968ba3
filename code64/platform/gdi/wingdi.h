// GDI for windows: the object table behind bitmaps (and later brushes, pens, fonts,
// palettes and device contexts), device-independent bitmap records, object counts.
#pragma once
#include "base/wintypes.h"
#include "engine/gdi_records.h"
#include "user/winuser.h"

#pragma pack(push, 2)
typedef struct tagBITMAPFILEHEADER {
  WORD bfType;
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  DWORD bfOffBits;
} BITMAPFILEHEADER, *PBITMAPFILEHEADER;
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14 && offsetof(BITMAPFILEHEADER, bfOffBits) == 10);

typedef struct tagBITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
} BITMAPINFOHEADER, *PBITMAPINFOHEADER, *LPBITMAPINFOHEADER;
static_assert(sizeof(BITMAPINFOHEADER) == 40 && offsetof(BITMAPINFOHEADER, biCompression) == 16);

typedef struct tagRGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
} RGBQUAD;
static_assert(sizeof(RGBQUAD) == 4);

typedef struct tagBITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
} BITMAPINFO, *PBITMAPINFO, *LPBITMAPINFO;
static_assert(sizeof(BITMAPINFO) == 44);

typedef struct tagBITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
} BITMAP, *PBITMAP, *LPBITMAP;
static_assert(sizeof(BITMAP) == 32 && offsetof(BITMAP, bmBits) == 24);

#define BI_RGB 0L
#define BI_RLE8 1L
#define BI_RLE4 2L
#define BI_BITFIELDS 3L

#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1
#define CBM_INIT 0x04L

// Object types (GetObjectType).
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_MEMDC 10

#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(rgb) ((BYTE)(rgb))
#define GetGValue(rgb) ((BYTE)(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) ((BYTE)((rgb) >> 16))

#define FW_NORMAL 400
#define FW_BOLD 700
#define DEFAULT_CHARSET 1

WINAPI_EXPORT BOOL WINAPI DeleteObject(HANDLE object);
// A logical font; its glyphs and metrics come from the DejaVu faces when it is drawn.
WINAPI_EXPORT HFONT WINAPI CreateFontIndirectW(const LOGFONTW* font);
WINAPI_EXPORT DWORD WINAPI GetObjectType(HANDLE object);
// BITMAP for a bitmap; the bytes copied, or the size needed with a null buffer.
WINAPI_EXPORT int WINAPI GetObjectW(HANDLE object, int size, LPVOID buffer);

typedef struct tagTEXTMETRICW {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
} TEXTMETRICW, *LPTEXTMETRICW;
static_assert(sizeof(TEXTMETRICW) == 60);

// Stock objects, system colours, modes.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define SYSTEM_FONT 13
#define DEFAULT_GUI_FONT 17
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
#define COLOR_HOTLIGHT 26
#define COLOR_3DFACE COLOR_BTNFACE
#define TRANSPARENT 1
#define OPAQUE 2
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
#define SRCCOPY 0x00CC0020u
#define SRCPAINT 0x00EE0086u
#define SRCAND 0x008800C6u
#define SRCINVERT 0x00660046u
#define NOTSRCCOPY 0x00330008u
#define MERGECOPY 0x00C000CAu
#define MERGEPAINT 0x00BB0226u
#define NOTSRCERASE 0x001100A6u
#define PATPAINT 0x00FB0A09u
#define PATCOPY 0x00F00021u
#define PATINVERT 0x005A0049u
#define DSTINVERT 0x00550009u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u
#define CLR_INVALID 0xFFFFFFFFu
#define DT_TOP 0x0000
#define DT_LEFT 0x0000
#define DT_CENTER 0x0001
#define DT_RIGHT 0x0002
#define DT_VCENTER 0x0004
#define DT_BOTTOM 0x0008
#define DT_WORDBREAK 0x0010
#define DT_SINGLELINE 0x0020
#define DT_EXPANDTABS 0x0040
#define DT_NOCLIP 0x0100
#define DT_CALCRECT 0x0400
#define DT_NOPREFIX 0x0800
#define DT_END_ELLIPSIS 0x8000
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
#define DI_MASK 0x0001
#define DI_IMAGE 0x0002
#define DI_NORMAL 0x0003
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define RASTERCAPS 38
#define SIZEPALETTE 104
#define RC_PALETTE 0x0100

WINAPI_EXPORT HDC WINAPI GetDC(HWND window);
WINAPI_EXPORT int WINAPI ReleaseDC(HWND window, HDC dc);
WINAPI_EXPORT HDC WINAPI CreateCompatibleDC(HDC dc);
WINAPI_EXPORT HDC WINAPI CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const void* devmode);
WINAPI_EXPORT BOOL WINAPI DeleteDC(HDC dc);
// A printer escape on a DC: what the DC's device driver answers (DrvEscape of its PDEV);
// 0 on a DC without a device driver (the escape is not implemented), -1 and
// ERROR_INVALID_HANDLE for a handle that is no DC.
WINAPI_EXPORT int WINAPI ExtEscape(HDC dc, int escape, int inputSize, LPCSTR input, int outputSize, LPSTR output);
// Stand-in administration (not Windows): a printer DC whose escapes go to `handler`
// (the graphics engine's PDEV behind it), freed with DeleteDC.
typedef int (*ZUNT_PRINTER_DC_ESCAPE)(void* context, int escape, int inputSize, const void* input, int outputSize,
                                      void* output);
WINAPI_EXPORT HDC ZuntCreatePrinterDc(ZUNT_PRINTER_DC_ESCAPE handler, void* context);
WINAPI_EXPORT HANDLE WINAPI SelectObject(HDC dc, HANDLE object);
WINAPI_EXPORT HANDLE WINAPI GetStockObject(int index);
WINAPI_EXPORT HBRUSH WINAPI CreateSolidBrush(COLORREF color);
WINAPI_EXPORT HANDLE WINAPI CreatePen(int style, int width, COLORREF color);
WINAPI_EXPORT HBITMAP WINAPI CreateCompatibleBitmap(HDC dc, int width, int height);
// A device-dependent bitmap: 1 bit per pixel (0 black, 1 white) or 16, 24 or 32 bits, its
// rows in `bits` padded to 16 bits; without bits its pixels are 0. A zero width or height
// gives the 1 x 1 monochrome stock bitmap.
WINAPI_EXPORT HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
WINAPI_EXPORT DWORD WINAPI GetSysColor(int index);
WINAPI_EXPORT HBRUSH WINAPI GetSysColorBrush(int index);
WINAPI_EXPORT COLORREF WINAPI SetTextColor(HDC dc, COLORREF color);
WINAPI_EXPORT COLORREF WINAPI SetBkColor(HDC dc, COLORREF color);
WINAPI_EXPORT int WINAPI SetBkMode(HDC dc, int mode);
// The mix of pen and brush with the pixels under them for lines and figures (not for
// FillRect, text or transfers): an R2_ code; the old one, or 0.
WINAPI_EXPORT int WINAPI SetROP2(HDC dc, int mode);
WINAPI_EXPORT int WINAPI GetROP2(HDC dc);
// Where TextOutW and ExtTextOutW put their reference point on the text: left, right or
// centre; top, bottom or baseline; with TA_UPDATECP the current position is the reference
// point and moves past the text. DrawTextW lays its text out itself.
#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
// The old alignment, or GDI_ERROR.
WINAPI_EXPORT UINT WINAPI SetTextAlign(HDC dc, UINT align);
WINAPI_EXPORT UINT WINAPI GetTextAlign(HDC dc);
// A DC's state on a stack: selected objects, colours, modes, clip region, origin and
// current position. SaveDC answers the new depth (0 on failure); RestoreDC takes a depth,
// or a negative count back from the top, and drops that state and every later one.
WINAPI_EXPORT int WINAPI SaveDC(HDC dc);
WINAPI_EXPORT BOOL WINAPI RestoreDC(HDC dc, int saved);
WINAPI_EXPORT int WINAPI GetDeviceCaps(HDC dc, int index);
WINAPI_EXPORT BOOL WINAPI SetViewportOrgEx(HDC dc, int x, int y, LPPOINT old);
WINAPI_EXPORT int WINAPI IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
WINAPI_EXPORT int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush);
WINAPI_EXPORT int WINAPI FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
// Inverts every pixel of the rectangle (logical coordinates) inside the clip.
WINAPI_EXPORT BOOL WINAPI InvertRect(HDC dc, const RECT* rect);
WINAPI_EXPORT BOOL WINAPI Rectangle(HDC dc, int left, int top, int right, int bottom);
WINAPI_EXPORT BOOL WINAPI Ellipse(HDC dc, int left, int top, int right, int bottom);
WINAPI_EXPORT BOOL WINAPI Polygon(HDC dc, const POINT* points, int count);
WINAPI_EXPORT BOOL WINAPI MoveToEx(HDC dc, int x, int y, LPPOINT old);
WINAPI_EXPORT BOOL WINAPI LineTo(HDC dc, int x, int y);
WINAPI_EXPORT COLORREF WINAPI GetPixel(HDC dc, int x, int y);
// A display-compatible bitmap of the header's size; with CBM_INIT its pixels come from the
// DIB (`bits` in the layout `info` describes, DIB_RGB_COLORS only).
WINAPI_EXPORT HBITMAP WINAPI CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                                            const BITMAPINFO* info, UINT usage);
// Copies DIB pixels unscaled onto the DC: the width x height rectangle whose origin in the
// DIB is (sx, sy) (lower-left based for bottom-up DIBs) at (x, y). The number of scan
// lines set, 0 on failure.
WINAPI_EXPORT int WINAPI SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int sx, int sy,
                                           UINT startScan, UINT lines, const void* bits, const BITMAPINFO* info,
                                           UINT usage);
WINAPI_EXPORT COLORREF WINAPI SetPixel(HDC dc, int x, int y, COLORREF color);
WINAPI_EXPORT BOOL WINAPI PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
WINAPI_EXPORT BOOL WINAPI BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop);
WINAPI_EXPORT BOOL WINAPI StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy,
                                     int swidth, int sheight, DWORD rop);
WINAPI_EXPORT BOOL WINAPI DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT step,
                                     HBRUSH flicker, UINT flags);
WINAPI_EXPORT BOOL WINAPI DrawIcon(HDC dc, int x, int y, HICON icon);
WINAPI_EXPORT BOOL WINAPI GetTextMetricsW(HDC dc, LPTEXTMETRICW metrics);
WINAPI_EXPORT BOOL WINAPI GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, LPSIZE size);
WINAPI_EXPORT BOOL WINAPI TextOutW(HDC dc, int x, int y, LPCWSTR text, int count);
WINAPI_EXPORT BOOL WINAPI ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count,
                                      const INT* dx);
WINAPI_EXPORT int WINAPI DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format);

// Clip regions. A region lists disjoint rectangles; the clip calls keep the caller's region
// apart from the system's (the visible or update area), which they only narrow.
#define ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5
WINAPI_EXPORT HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom);
WINAPI_EXPORT HRGN WINAPI CreateRectRgnIndirect(const RECT* rect);
WINAPI_EXPORT BOOL WINAPI SetRectRgn(HRGN region, int left, int top, int right, int bottom);
// The kind of the result into `dest` (which may be a source), or ERROR.
WINAPI_EXPORT int WINAPI CombineRgn(HRGN dest, HRGN a, HRGN b, int mode);
WINAPI_EXPORT int WINAPI OffsetRgn(HRGN region, int dx, int dy);
WINAPI_EXPORT int WINAPI GetRgnBox(HRGN region, LPRECT box);
WINAPI_EXPORT BOOL WINAPI PtInRegion(HRGN region, int x, int y);
WINAPI_EXPORT BOOL WINAPI EqualRgn(HRGN a, HRGN b);
WINAPI_EXPORT BOOL WINAPI FillRgn(HDC dc, HRGN region, HBRUSH brush);
// The DC's clip region becomes a copy of the region (device coordinates); a null region
// removes the caller's clip.
WINAPI_EXPORT int WINAPI SelectClipRgn(HDC dc, HRGN region);
WINAPI_EXPORT int WINAPI ExtSelectClipRgn(HDC dc, HRGN region, int mode);
WINAPI_EXPORT int WINAPI ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
// The caller's clip region into `region`: 1, or 0 when the DC has none, -1 on error.
WINAPI_EXPORT int WINAPI GetClipRgn(HDC dc, HRGN region);
// The bounds of what can be drawn, in logical coordinates.
WINAPI_EXPORT int WINAPI GetClipBox(HDC dc, LPRECT box);
WINAPI_EXPORT BOOL WINAPI PtVisible(HDC dc, int x, int y);

// Palettes. The display has 32 bits per pixel and no system palette: realising a logical
// palette maps nothing, and GetNearestColor answers a colour unchanged. On a memory DC of
// an indexed bitmap the nearest colour is the bitmap's nearest table entry.
typedef struct tagPALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
} PALETTEENTRY, *PPALETTEENTRY, *LPPALETTEENTRY;
static_assert(sizeof(PALETTEENTRY) == 4);
typedef struct tagLOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];
} LOGPALETTE, *PLOGPALETTE, *LPLOGPALETTE;
static_assert(sizeof(LOGPALETTE) == 8 && offsetof(LOGPALETTE, palPalEntry) == 4);
#define DEFAULT_PALETTE 15
#define PALETTEINDEX(i) ((COLORREF)(0x01000000u | (DWORD)(WORD)(i)))
#define GDI_ERROR 0xFFFFFFFFu
WINAPI_EXPORT HPALETTE WINAPI CreatePalette(const LOGPALETTE* palette);
WINAPI_EXPORT HPALETTE WINAPI SelectPalette(HDC dc, HPALETTE palette, BOOL background);
WINAPI_EXPORT UINT WINAPI RealizePalette(HDC dc);
WINAPI_EXPORT UINT WINAPI GetPaletteEntries(HPALETTE palette, UINT start, UINT count, LPPALETTEENTRY entries);
WINAPI_EXPORT COLORREF WINAPI GetNearestColor(HDC dc, COLORREF color);

// Lines and figures with the selected pen (and brush for closed figures). Arcs run
// counter-clockwise from the start radial to the end radial; equal radials give the whole
// ellipse.
WINAPI_EXPORT BOOL WINAPI Polyline(HDC dc, const POINT* points, int count);
WINAPI_EXPORT BOOL WINAPI Arc(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
                              int yEnd);
WINAPI_EXPORT BOOL WINAPI Pie(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
                              int yEnd);
WINAPI_EXPORT BOOL WINAPI Chord(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
                                int yEnd);
WINAPI_EXPORT BOOL WINAPI RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height);
// The dotted rectangle of the focus, drawn by inverting: a second call takes it away.
WINAPI_EXPORT BOOL WINAPI DrawFocusRect(HDC dc, const RECT* rect);

// Path brackets: between BeginPath and EndPath, lines, figures and text outlines go into the
// DC's path instead of onto the target.
WINAPI_EXPORT BOOL WINAPI BeginPath(HDC dc);
WINAPI_EXPORT BOOL WINAPI EndPath(HDC dc);
WINAPI_EXPORT BOOL WINAPI AbortPath(HDC dc);
WINAPI_EXPORT BOOL WINAPI CloseFigure(HDC dc);
WINAPI_EXPORT BOOL WINAPI StrokePath(HDC dc);
WINAPI_EXPORT BOOL WINAPI FillPath(HDC dc);
WINAPI_EXPORT BOOL WINAPI StrokeAndFillPath(HDC dc);

// Widths of characters in the selected font: the A space before the ink, the B width of
// the ink and the C space after it, in logical units.
typedef struct _ABC {
  int abcA;
  UINT abcB;
  int abcC;
} ABC, *PABC, *LPABC;
static_assert(sizeof(ABC) == 12);
WINAPI_EXPORT BOOL WINAPI GetCharABCWidthsW(HDC dc, UINT first, UINT last, LPABC widths);

// Font families installed on the machine (the machine setting `fonts`, see font_list.cpp).
#define RASTER_FONTTYPE 0x0001
#define DEVICE_FONTTYPE 0x0002
#define TRUETYPE_FONTTYPE 0x0004
typedef int(CALLBACK* FONTENUMPROCW)(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD type, LPARAM param);
// With a null family, one call per family; with a family name, the faces of that family
// (none: 1 without a call). Stops when the callback answers 0; returns its last answer.
WINAPI_EXPORT int WINAPI EnumFontFamiliesW(HDC dc, LPCWSTR family, FONTENUMPROCW proc, LPARAM param);

// The whole window, frame included.
WINAPI_EXPORT HDC WINAPI GetWindowDC(HWND window);

// Stand-in administration (not Windows): paints a window with its frame and its children
// now and writes what it shows as an 8-bit RGB PNG file at a host path.
WINAPI_EXPORT BOOL WINAPI ZuntCaptureWindow(HWND window, LPCWSTR hostPath);

// Stand-in administration (not Windows): paints a window and its children now and gives
// the texts drawn into them, as a person reads them off the screen: each run of text
// drawn, in drawing order, ended by a line feed. The length of the whole text is returned;
// the buffer receives as much as fits, ended by NUL.
WINAPI_EXPORT int WINAPI ZuntReadDrawnText(HWND window, LPWSTR buffer, int size);

// Stand-in administration (not Windows): objects alive of one OBJ_ kind, or of every kind
// with 0, so a test can end with nothing leaked.
WINAPI_EXPORT UINT WINAPI ZuntGdiObjectCount(DWORD kind);

// Stand-in administration (not Windows): bit-block transfers from a source DC onto DCs of
// windows since the process started, so a test can tell how often a window was drawn.
WINAPI_EXPORT UINT WINAPI ZuntGdiWindowBlitCount(void);
