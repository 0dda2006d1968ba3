// The graphics engine's driver interface: the types, records and constants a printer
// driver and the engine hand each other, by their Windows names and x64 layouts, and the
// Eng* services and *OBJ_* calls the engine exports.
#pragma once

#include "base/wintypes.h"
#include "engine/gdi_records.h"
#include "spooler/winspool.h"

// ---- Scalars and handles ----------------------------------------------------------------

typedef ULONG FLONG;
typedef LONG FIX;  // 28.4 fixed point
typedef float FLOATL;
typedef ULONG ROP4;
typedef ULONG MIX;
typedef ULONG HGLYPH;
typedef ULONG IDENT;
// In C++ the empty parameter list means "takes no arguments", so a pointer held as PFN has to be
// cast back to its real signature, one of the PFN_Drv* types below, before it is called.
typedef INT_PTR (*PFN)();
typedef USHORT* PUSHORT;
typedef CHAR* PCHAR;

// Each handle gets its own dummy struct so that the compiler rejects an HSURF where a DHSURF is
// wanted. HSURF and HDEV are the engine's handles; DHSURF and DHPDEV carry values the driver chose
// and gets back unchanged.
struct HSURF__ { int unused; };
typedef HSURF__* HSURF;
struct DHSURF__ { int unused; };
typedef DHSURF__* DHSURF;
struct DHPDEV__ { int unused; };
typedef DHPDEV__* DHPDEV;
struct HDEV__ { int unused; };
typedef HDEV__* HDEV;

// A FIX has four fraction bits, so one pixel is 16 units and 2.5 pixels is 40.
#define FIX_ONE 16
// The shift leaves 28 bits for the whole part, so x must lie between -134217728 and 134217727.
// LTOFX(3) is 48.
#define LTOFX(x) ((FIX)((x) << 4))
// Shifting right rounds toward minus infinity, not toward zero: 40 (2.5) gives 2, and -8 (-0.5)
// gives -1. Add 8 first to round to the nearest pixel.
#define FXTOL(x) ((x) >> 4)

typedef struct _POINTFIX {
  FIX x;
  FIX y;
} POINTFIX, *PPOINTFIX;
// The size and offset checks in this header pin the binary layout shared by separately built
// modules. A changed field then stops the build instead of shifting later fields at run time.
static_assert(sizeof(POINTFIX) == 8);

typedef struct _RECTFX {
  FIX xLeft;
  FIX yTop;
  FIX xRight;
  FIX yBottom;
} RECTFX, *PRECTFX;
static_assert(sizeof(RECTFX) == 16);

// Each coordinate is a 28.36 value: the high 32 bits read alone are an ordinary FIX, and the low
// 32 bits add precision for summing long runs of advances.
typedef struct _POINTQF {
  LARGE_INTEGER x;
  LARGE_INTEGER y;
} POINTQF, *PPOINTQF;
static_assert(sizeof(POINTQF) == 16);

// Nothing in the union says which member is live. In LINEATTRS the LA_GEOMETRIC bit decides:
// geometric lines use e, cosmetic lines use l. Reading the wrong one gives nonsense, since the
// float 1.0 seen through l is 1065353216.
typedef union _FLOAT_LONG {
  FLOATL e;
  LONG l;
} FLOAT_LONG, *PFLOAT_LONG;
static_assert(sizeof(FLOAT_LONG) == 4);

// ---- Surfaces ----------------------------------------------------------------------------

#define STYPE_BITMAP 0
// A device surface has no bits for the engine to address, so code must check iType before it
// follows pvScan0.
#define STYPE_DEVICE 1
#define STYPE_DEVBITMAP 3

// These codes are ordinals, not depths: BMF_24BPP is 5. Bits per pixel have to be looked up from
// the code, not computed from it.
#define BMF_1BPP 1
#define BMF_4BPP 2
#define BMF_8BPP 3
#define BMF_16BPP 4
#define BMF_24BPP 5
#define BMF_32BPP 6
// From here on the formats are compressed. Their rows have no fixed length, so stepping by lDelta
// does not apply.
#define BMF_4RLE 7
#define BMF_8RLE 8
#define BMF_JPEG 9
#define BMF_PNG 10

// Creation flags of EngCreateBitmap and the fjBitmap bits.
#define BMF_TOPDOWN 0x0001
#define BMF_NOZEROINIT 0x0002
#define BMF_DONTCACHE 0x0004
#define BMF_USERMEM 0x0008
#define BMF_KMSECTION 0x0010
#define BMF_NOTSYSMEM 0x0020

// Four 8-byte handles put sizlBitmap at 32. The 4-byte cjBits at 40 is followed by 4 bytes of
// padding, because pvBits needs 8-byte alignment and so starts at 48.
typedef struct _SURFOBJ {
  DHSURF dhsurf;
  HSURF hsurf;
  DHPDEV dhpdev;
  HDEV hdev;
  SIZEL sizlBitmap;
  ULONG cjBits;
  PVOID pvBits;
  // Address of the top row, which differs from pvBits in a bottom-up bitmap. With 50 rows of 300
  // bytes stored bottom-up, pvScan0 is pvBits + 14700 and lDelta is -300. Row y is at pvScan0 + y
  // * lDelta in either orientation, so lDelta must stay signed in the arithmetic.
  PVOID pvScan0;
  LONG lDelta;
  // Changes when the surface's contents change, which lets a driver use it with hsurf to recognise
  // a cached copy.
  ULONG iUniq;
  ULONG iBitmapFormat;
  USHORT iType;
  USHORT fjBitmap;
} SURFOBJ;
static_assert(sizeof(SURFOBJ) == 80);
static_assert(offsetof(SURFOBJ, sizlBitmap) == 32);
static_assert(offsetof(SURFOBJ, cjBits) == 40);
static_assert(offsetof(SURFOBJ, pvBits) == 48);
static_assert(offsetof(SURFOBJ, lDelta) == 64);
static_assert(offsetof(SURFOBJ, iBitmapFormat) == 72);
static_assert(offsetof(SURFOBJ, iType) == 76);

// These bits form the flHooks argument of EngAssociateSurface. A set bit sends that drawing call
// to the driver's own entry point, so the matching INDEX_Drv* row must be in the driver's function
// table; a clear bit leaves the work to the engine.
#define HOOK_BITBLT 0x00000001
#define HOOK_STRETCHBLT 0x00000002
#define HOOK_PLGBLT 0x00000004
#define HOOK_TEXTOUT 0x00000008
#define HOOK_PAINT 0x00000010
#define HOOK_STROKEPATH 0x00000020
#define HOOK_FILLPATH 0x00000040
#define HOOK_STROKEANDFILLPATH 0x00000080
#define HOOK_LINETO 0x00000100
#define HOOK_COPYBITS 0x00000400
#define HOOK_MOVEPANNING 0x00000800
#define HOOK_SYNCHRONIZE 0x00001000
#define HOOK_STRETCHBLTROP 0x00002000
#define HOOK_SYNCHRONIZEACCESS 0x00004000
#define HOOK_TRANSPARENTBLT 0x00008000
#define HOOK_ALPHABLEND 0x00010000
#define HOOK_GRADIENTFILL 0x00020000
// Not the union of the bits above: HOOK_MOVEPANNING (0x800) and HOOK_SYNCHRONIZEACCESS (0x4000)
// are left out of this mask.
#define HOOK_FLAGS 0x0003B5FF

// ---- Palettes and colour translation --------------------------------------------------

#define PAL_INDEXED 0x00000001
#define PAL_BITFIELDS 0x00000002
#define PAL_RGB 0x00000004
#define PAL_BGR 0x00000008
#define PAL_CMYK 0x00000010

// Bits for flXlate. The XO_SRCPALETTE group after them holds plain selector numbers for the iPal
// argument of XLATEOBJ_cGetPalette. The values overlap, 1 being both XO_TRIVIAL and XO_SRCPALETTE,
// and the compiler will not catch a mix-up.
#define XO_TRIVIAL 0x00000001
#define XO_TABLE 0x00000002
#define XO_TO_MONO 0x00000004
#define XO_FROM_CMYK 0x00000008
#define XO_DEVICE_ICM 0x00000010
#define XO_HOST_ICM 0x00000020

#define XO_SRCPALETTE 1
#define XO_DESTPALETTE 2
#define XO_DESTDCPALETTE 3
#define XO_SRCBITFIELDS 4
#define XO_DESTBITFIELDS 5

// Colour mapping from source to destination. Test flXlate first: XO_TRIVIAL means source values
// pass through unchanged, XO_TABLE means pulXlate can be indexed by the source value, and
// otherwise each colour goes through XLATEOBJ_iXlate. Blit calls may also pass a null XLATEOBJ,
// which means no translation.
typedef struct _XLATEOBJ {
  ULONG iUniq;
  FLONG flXlate;
  USHORT iSrcType;
  USHORT iDstType;
  // Number of ULONG entries in pulXlate, so a source index must be below it.
  ULONG cEntries;
  ULONG* pulXlate;
} XLATEOBJ;
static_assert(sizeof(XLATEOBJ) == 24);
static_assert(offsetof(XLATEOBJ, cEntries) == 12);
static_assert(offsetof(XLATEOBJ, pulXlate) == 16);

// ---- Clipping ----------------------------------------------------------------------------

#define DC_TRIVIAL 0
// With DC_RECT the clip is exactly rclBounds; with DC_COMPLEX the rectangles have to be
// enumerated. The value 2 is skipped, so these do not suit a dense table.
#define DC_RECT 1
#define DC_COMPLEX 3

#define FC_RECT 1
#define FC_RECT4 2
#define FC_COMPLEX 3

#define TC_RECTANGLES 0
#define TC_PATHOBJ 2

#define OC_BANK_CLIP 1

#define CT_RECTANGLES 0L

#define CD_RIGHTDOWN 0x00000000
// Bit 0 means right to left and bit 1 means bottom to top, so CD_LEFTUP is 3; CD_ANY is a separate
// bit. The order matters when a copy overlaps itself: moving pixels right and down on one surface
// needs CD_LEFTUP, or source pixels are overwritten before they are read.
#define CD_LEFTDOWN 0x00000001
#define CD_LEFTWARDS 0x00000001
#define CD_RIGHTUP 0x00000002
#define CD_UPWARDS 0x00000002
#define CD_LEFTUP 0x00000003
#define CD_ANY 0x00000004

typedef struct _CLIPOBJ {
  ULONG iUniq;
  RECTL rclBounds;
  // Selects how the clip is applied, through the DC_* values. rclBounds bounds the region in each
  // case but equals it only for simple clips.
  BYTE iDComplexity;
  BYTE iFComplexity;
  BYTE iMode;
  BYTE fjOptions;
} CLIPOBJ;
static_assert(sizeof(CLIPOBJ) == 24);
static_assert(offsetof(CLIPOBJ, iDComplexity) == 20);

// Header of a variable-length buffer: arcl is declared with one element but c says how many are
// filled. Room for n rectangles takes 4 + 16 * n bytes, so 20 of them need 324.
typedef struct _ENUMRECTS {
  ULONG c;
  RECTL arcl[1];
} ENUMRECTS;
static_assert(sizeof(ENUMRECTS) == 20);

// ---- Brushes -----------------------------------------------------------------------------

#define BR_DEVICE_ICM 0x01
// Bits of BRUSHOBJ.flColorType, which tell how the brush colour is to be interpreted.
#define BR_HOST_ICM 0x02
#define BR_CMYKCOLOR 0x04
#define BR_ORIGCOLOR 0x08

typedef struct _BRUSHOBJ {
  // Holds the device colour of a solid brush. The value 0xFFFFFFFF marks a patterned brush, whose
  // driver-made form comes from BRUSHOBJ_pvGetRbrush.
  ULONG iSolidColor;
  PVOID pvRbrush;
  FLONG flColorType;
} BRUSHOBJ;
static_assert(sizeof(BRUSHOBJ) == 24);
static_assert(offsetof(BRUSHOBJ, pvRbrush) == 8);

// The hatch styles, as GDI names them.
#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5
// A count rather than a style: hatch indexes run from 0 to 5, and a pattern table with HS_DDI_MAX
// entries covers them.
#define HS_DDI_MAX 6

// ---- Transforms, paths and line attributes ----------------------------------------------

typedef struct _XFORMOBJ {
  // The record exposes no coefficients. Read them with XFORMOBJ_iGetXform.
  ULONG ulReserved;
} XFORMOBJ;
static_assert(sizeof(XFORMOBJ) == 4);

// Maps x' = eM11*x + eM21*y + eDx and y' = eM12*x + eM22*y + eDy. With eM11 = 2, eM21 = 0 and eDx
// = 10, x = 5 becomes 20. Swapping eM12 and eM21 reverses the direction of rotation.
typedef struct _XFORML {
  FLOATL eM11;
  FLOATL eM12;
  FLOATL eM21;
  FLOATL eM22;
  FLOATL eDx;
  FLOATL eDy;
} XFORML, *PXFORML;
static_assert(sizeof(XFORML) == 24);

// Results of XFORMOBJ_iGetXform in rising order of complexity, so a value up to GX_SCALE means no
// rotation or shear.
#define GX_IDENTITY 0
#define GX_OFFSET 1
#define GX_SCALE 2
#define GX_GENERAL 3
// As an unsigned number this is above GX_GENERAL, so a switch or a "greater than GX_SCALE" test
// takes a failure for a general transform unless the error is checked first.
#define DDI_ERROR_XFORM 0xFFFFFFFF
// A path or blit hook that failed in a way GDI must not retry.
#define DDI_ERROR 0xFFFFFFFF

// The mode fixes the units on each side. Under an identity transform 5 stays 5 with XF_LTOL but
// becomes 80 with XF_LTOFX, as the output is then in FIX.
#define XF_LTOL 0
#define XF_INV_LTOL 1
#define XF_LTOFX 2
#define XF_INV_FXTOL 3

// Only a summary of the path. The points come from PATHOBJ_vEnumStart followed by repeated
// PATHOBJ_bEnum calls.
typedef struct _PATHOBJ {
  FLONG fl;
  ULONG cCurves;
} PATHOBJ;
static_assert(sizeof(PATHOBJ) == 8);

#define PO_BEZIERS 0x00000001
#define PO_ELLIPSE 0x00000002
#define PO_ALL_INTEGERS 0x00000004
#define PO_ENUM_AS_INTEGERS 0x00000008

// A subpath can span several PATHDATA records: one without PD_BEGINSUBPATH continues from the last
// point of the record before, so that point must be remembered. With PD_BEZIERS the points come in
// threes after the current point; a record that also begins the subpath with 7 points holds a
// start point and two curves.
#define PD_BEGINSUBPATH 0x00000001
#define PD_ENDSUBPATH 0x00000002
#define PD_RESETSTYLE 0x00000004
#define PD_CLOSEFIGURE 0x00000008
#define PD_BEZIERS 0x00000010
#define PD_ALL (PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_RESETSTYLE | PD_CLOSEFIGURE | PD_BEZIERS)

typedef struct _PATHDATA {
  FLONG flags;
  ULONG count;
  // Points to count coordinates in FIX, not whole pixels; shift them with FXTOL or scale by 1/16.
  POINTFIX* pptfx;
} PATHDATA, *PPATHDATA;
static_assert(sizeof(PATHDATA) == 16);

// Fill rules for flOptions. For two nested squares drawn in the same direction, alternate mode
// leaves the inner one empty (two crossings, an even count), while winding mode fills it (winding
// number 2, not zero).
#define FP_ALTERNATEMODE 1
#define FP_WINDINGMODE 2

// LA_GEOMETRIC also decides how the FLOAT_LONG fields of LINEATTRS are read. LA_STARTGAP makes the
// style array begin with a gap instead of a dash.
#define LA_GEOMETRIC 0x00000001
#define LA_ALTERNATE 0x00000002
#define LA_STARTGAP 0x00000004
#define LA_STYLED 0x00000008

#define JOIN_ROUND 0
#define JOIN_BEVEL 1
#define JOIN_MITER 2

// Round is zero for both joins and caps, so a zero-filled LINEATTRS asks for round ends, not butt
// ones.
#define ENDCAP_ROUND 0
#define ENDCAP_SQUARE 1
#define ENDCAP_BUTT 2

// Six 4-byte fields end at 24, where pstyle is already aligned. elStyleState ends at 36, and 4
// bytes of tail padding bring the size to 40.
typedef struct _LINEATTRS {
  FLONG fl;
  ULONG iJoin;
  ULONG iEndCap;
  FLOAT_LONG elWidth;
  FLOATL eMiterLimit;
  // Number of dash and gap lengths at pstyle; zero means a solid line, and pstyle is then not to
  // be read.
  ULONG cstyle;
  PFLOAT_LONG pstyle;
  // Position within the dash pattern at which stroking starts, so that a pattern can continue from
  // one piece of a line to the next.
  FLOAT_LONG elStyleState;
} LINEATTRS, *PLINEATTRS;
static_assert(sizeof(LINEATTRS) == 40);
static_assert(offsetof(LINEATTRS, pstyle) == 24);
static_assert(offsetof(LINEATTRS, elStyleState) == 32);

// Mixes: the low byte is the foreground R2 code (engine/gdi_records.h), the next byte the
// background one.

// ---- Driver entry ------------------------------------------------------------------------

typedef struct _DRVFN {
  // Says which entry point the row supplies, as an INDEX_Drv* value. Rows are matched by this
  // number, so their order in the table carries no meaning.
  ULONG iFunc;
  PFN pfn;
} DRVFN, *PDRVFN;
static_assert(sizeof(DRVFN) == 16);

// Filled in by the driver's PFN_DrvEnableDriver entry. The engine reads the table through pdrvfn
// after that call has returned, so the rows need static storage, not the function's stack.
typedef struct tagDRVENABLEDATA {
  ULONG iDriverVersion;
  // Number of DRVFN rows at pdrvfn, not their size in bytes.
  ULONG c;
  DRVFN* pdrvfn;
} DRVENABLEDATA, *PDRVENABLEDATA;
static_assert(sizeof(DRVENABLEDATA) == 16);

// Later interface versions have larger values, so "at least this version" can be tested with a
// plain comparison.
#define DDI_DRIVER_VERSION_NT4 0x00020000
#define DDI_DRIVER_VERSION_SP3 0x00020003
#define DDI_DRIVER_VERSION_NT5 0x00030000
#define DDI_DRIVER_VERSION_NT5_01 0x00030100
#define DDI_DRIVER_VERSION_NT5_01_SP1 0x00030101

#define DRVQUERY_USERMODE 0x00000001

// These numbers are part of the binary contract and must not be renumbered. Gaps such as 9, 21, 36
// and 39 are left open on purpose of the numbering, not free for other use.
#define INDEX_DrvEnablePDEV 0L
#define INDEX_DrvCompletePDEV 1L
#define INDEX_DrvDisablePDEV 2L
#define INDEX_DrvEnableSurface 3L
#define INDEX_DrvDisableSurface 4L
#define INDEX_DrvAssertMode 5L
#define INDEX_DrvOffset 6L
#define INDEX_DrvResetPDEV 7L
#define INDEX_DrvDisableDriver 8L
#define INDEX_DrvCreateDeviceBitmap 10L
#define INDEX_DrvDeleteDeviceBitmap 11L
#define INDEX_DrvRealizeBrush 12L
#define INDEX_DrvDitherColor 13L
#define INDEX_DrvStrokePath 14L
#define INDEX_DrvFillPath 15L
#define INDEX_DrvStrokeAndFillPath 16L
#define INDEX_DrvPaint 17L
#define INDEX_DrvBitBlt 18L
#define INDEX_DrvCopyBits 19L
#define INDEX_DrvStretchBlt 20L
#define INDEX_DrvSetPalette 22L
#define INDEX_DrvTextOut 23L
#define INDEX_DrvEscape 24L
#define INDEX_DrvDrawEscape 25L
#define INDEX_DrvQueryFont 26L
#define INDEX_DrvQueryFontTree 27L
#define INDEX_DrvQueryFontData 28L
#define INDEX_DrvSetPointerShape 29L
#define INDEX_DrvMovePointer 30L
#define INDEX_DrvLineTo 31L
#define INDEX_DrvSendPage 32L
#define INDEX_DrvStartPage 33L
#define INDEX_DrvEndDoc 34L
#define INDEX_DrvStartDoc 35L
#define INDEX_DrvGetGlyphMode 37L
#define INDEX_DrvSynchronize 38L
#define INDEX_DrvSaveScreenBits 40L
#define INDEX_DrvGetModes 41L
#define INDEX_DrvFree 42L
#define INDEX_DrvDestroyFont 43L
#define INDEX_DrvQueryFontCaps 44L
#define INDEX_DrvLoadFontFile 45L
#define INDEX_DrvUnloadFontFile 46L
#define INDEX_DrvFontManagement 47L
#define INDEX_DrvQueryTrueTypeTable 48L
#define INDEX_DrvQueryTrueTypeOutline 49L
#define INDEX_DrvGetTrueTypeFile 50L
#define INDEX_DrvQueryFontFile 51L
#define INDEX_DrvMovePanning 52L
#define INDEX_DrvQueryAdvanceWidths 53L
#define INDEX_DrvSetPixelFormat 54L
#define INDEX_DrvDescribePixelFormat 55L
#define INDEX_DrvSwapBuffers 56L
#define INDEX_DrvStartBanding 57L
#define INDEX_DrvNextBand 58L
#define INDEX_DrvGetDirectDrawInfo 59L
#define INDEX_DrvEnableDirectDraw 60L
#define INDEX_DrvDisableDirectDraw 61L
#define INDEX_DrvQuerySpoolType 62L
#define INDEX_DrvIcmCreateColorTransform 64L
#define INDEX_DrvIcmDeleteColorTransform 65L
#define INDEX_DrvIcmCheckBitmapBits 66L
#define INDEX_DrvIcmSetDeviceGammaRamp 67L
#define INDEX_DrvGradientFill 68L
#define INDEX_DrvStretchBltROP 69L
#define INDEX_DrvPlgBlt 70L
#define INDEX_DrvAlphaBlend 71L
#define INDEX_DrvTransparentBlt 74L
// An upper bound for tables indexed by iFunc: INDEX_LAST entries cover 0 to 88, and the highest
// entry defined above is 74.
#define INDEX_LAST 89L

// ---- Device capabilities ----------------------------------------------------------------

typedef LONG LDECI4;

// LDECI4 is an integer with four implied decimals, so 10000 stands for 1.0 and a chromaticity of
// 0.3127 is stored as 3127.
typedef struct _CIECHROMA {
  LDECI4 x;
  LDECI4 y;
  LDECI4 Y;
} CIECHROMA;
static_assert(sizeof(CIECHROMA) == 12);

typedef struct _COLORINFO {
  CIECHROMA Red;
  CIECHROMA Green;
  CIECHROMA Blue;
  CIECHROMA Cyan;
  CIECHROMA Magenta;
  CIECHROMA Yellow;
  CIECHROMA AlignmentWhite;
  // Gammas use the same scale as the chromaticities: 10000 is a gamma of 1.0.
  LDECI4 RedGamma;
  LDECI4 GreenGamma;
  LDECI4 BlueGamma;
  LDECI4 MagentaInCyanDye;
  LDECI4 YellowInCyanDye;
  LDECI4 CyanInMagentaDye;
  LDECI4 YellowInMagentaDye;
  LDECI4 CyanInYellowDye;
  LDECI4 MagentaInYellowDye;
} COLORINFO, *PCOLORINFO;
static_assert(sizeof(COLORINFO) == 120);

// The driver fills this during PFN_DrvEnablePDEV, where it arrives as a ULONG pointer with a byte
// count. The driver must write no more than that count, since the caller's record may be shorter
// than this one.
typedef struct _GDIINFO {
  ULONG ulVersion;
  ULONG ulTechnology;
  ULONG ulHorzSize;
  ULONG ulVertSize;
  // Printable size in device pixels, while ulHorzSize and ulVertSize give physical lengths. The
  // two pairs have to agree with ulLogPixelsX and ulLogPixelsY: 8 inches at 600 dpi is 4800
  // pixels.
  ULONG ulHorzRes;
  ULONG ulVertRes;
  ULONG cBitsPixel;
  ULONG cPlanes;
  ULONG ulNumColors;
  ULONG flRaster;
  ULONG ulLogPixelsX;
  ULONG ulLogPixelsY;
  ULONG flTextCaps;
  ULONG ulDACRed;
  ULONG ulDACGreen;
  ULONG ulDACBlue;
  // Relative pixel width, height and diagonal. For square pixels with 600 in X and Y, the diagonal
  // is the square root of 720000, about 849.
  ULONG ulAspectX;
  ULONG ulAspectY;
  ULONG ulAspectXY;
  // A styled line advances xStyleStep / denStyleStep style units per pixel, so steps of 1 over 3
  // make one unit three pixels long. denStyleStep is a divisor and must not be zero.
  LONG xStyleStep;
  LONG yStyleStep;
  LONG denStyleStep;
  // Offset from the sheet's corner to the printable area, in pixels, with szlPhysSize giving the
  // whole sheet. At 600 dpi a sheet 8.5 inches wide is 5100 pixels; quarter-inch margins make the
  // offset 150 and leave ulHorzRes at 4800.
  POINTL ptlPhysOffset;
  SIZEL szlPhysSize;
  ULONG ulNumPalReg;
  COLORINFO ciDevice;
  ULONG ulDevicePelsDPI;
  ULONG ulPrimaryOrder;
  ULONG ulHTPatternSize;
  ULONG ulHTOutputFormat;
  ULONG flHTFlags;
  ULONG ulVRefresh;
  ULONG ulBltAlignment;
  ULONG ulPanningHorzRes;
  ULONG ulPanningVertRes;
  ULONG xPanningAlignment;
  ULONG yPanningAlignment;
  // Dimensions of the custom halftone patterns at pHTPatA to pHTPatC, which go with
  // HT_PATSIZE_USER in ulHTPatternSize.
  ULONG cxHTPat;
  ULONG cyHTPat;
  LPBYTE pHTPatA;
  LPBYTE pHTPatB;
  LPBYTE pHTPatC;
  ULONG flShadeBlend;
  ULONG ulPhysicalPixelCharacteristics;
  ULONG ulPhysicalPixelGamma;
} GDIINFO, *PGDIINFO;
static_assert(sizeof(GDIINFO) == 320);
static_assert(offsetof(GDIINFO, ptlPhysOffset) == 88);
static_assert(offsetof(GDIINFO, ulNumPalReg) == 104);
static_assert(offsetof(GDIINFO, ciDevice) == 108);
static_assert(offsetof(GDIINFO, ulDevicePelsDPI) == 228);
static_assert(offsetof(GDIINFO, ulHTPatternSize) == 236);
static_assert(offsetof(GDIINFO, cxHTPat) == 272);
static_assert(offsetof(GDIINFO, pHTPatA) == 280);
static_assert(offsetof(GDIINFO, flShadeBlend) == 304);

#define GDI_DRIVER_VERSION 0x4000

// Halftone pattern sizes (ulHTPatternSize); the _M forms are the same cells.
#define HT_PATSIZE_2x2 0
#define HT_PATSIZE_2x2_M 1
#define HT_PATSIZE_4x4 2
#define HT_PATSIZE_4x4_M 3
#define HT_PATSIZE_6x6 4
#define HT_PATSIZE_6x6_M 5
#define HT_PATSIZE_8x8 6
#define HT_PATSIZE_8x8_M 7
#define HT_PATSIZE_10x10 8
#define HT_PATSIZE_10x10_M 9
#define HT_PATSIZE_12x12 10
#define HT_PATSIZE_12x12_M 11
#define HT_PATSIZE_14x14 12
#define HT_PATSIZE_14x14_M 13
#define HT_PATSIZE_16x16 14
#define HT_PATSIZE_16x16_M 15
#define HT_PATSIZE_SUPERCELL 16
#define HT_PATSIZE_SUPERCELL_M 17
#define HT_PATSIZE_USER 18
// Highest valid index, not a count: a table over the pattern sizes needs 19 entries.
#define HT_PATSIZE_MAX_INDEX HT_PATSIZE_USER
#define HT_PATSIZE_DEFAULT HT_PATSIZE_SUPERCELL_M

// A separate numbering from the BMF_* codes: 8 bits per pixel is 4 here but 3 as BMF_8BPP.
// ulHTOutputFormat takes these, while DEVINFO.iDitherFormat takes a BMF_* code.
#define HT_FORMAT_1BPP 0
#define HT_FORMAT_4BPP 2
#define HT_FORMAT_4BPP_IRGB 3
#define HT_FORMAT_8BPP 4
#define HT_FORMAT_16BPP 5
#define HT_FORMAT_24BPP 6
#define HT_FORMAT_32BPP 7

// Three 92-byte LOGFONTW records after flGraphicsCaps put cFonts at 280. Four padding bytes follow
// cyDither so that the palette handle lands on 296.
typedef struct tagDEVINFO {
  FLONG flGraphicsCaps;
  LOGFONTW lfDefaultFont;
  LOGFONTW lfAnsiVarFont;
  LOGFONTW lfAnsiFixFont;
  // Number of device fonts the driver offers. Font queries then name a face by a one-based index,
  // so valid faces run from 1 to cFonts.
  ULONG cFonts;
  ULONG iDitherFormat;
  USHORT cxDither;
  USHORT cyDither;
  // The driver makes this palette with EngCreatePalette and still owns it, so it has to release it
  // with EngDeletePalette when the device is disabled.
  HPALETTE hpalDefault;
  FLONG flGraphicsCaps2;
} DEVINFO, *PDEVINFO;
static_assert(sizeof(DEVINFO) == 312);
static_assert(offsetof(DEVINFO, cFonts) == 280);
static_assert(offsetof(DEVINFO, cxDither) == 288);
static_assert(offsetof(DEVINFO, hpalDefault) == 296);
static_assert(offsetof(DEVINFO, flGraphicsCaps2) == 304);

// Promises to the engine about what the drawing hooks accept. Without GCAPS_BEZIERS, for example,
// curves are flattened to lines before the driver sees them, so setting a bit without handling its
// case loses output.
#define GCAPS_BEZIERS 0x00000001
#define GCAPS_GEOMETRICWIDE 0x00000002
#define GCAPS_ALTERNATEFILL 0x00000004
#define GCAPS_WINDINGFILL 0x00000008
#define GCAPS_HALFTONE 0x00000010
#define GCAPS_COLOR_DITHER 0x00000020
#define GCAPS_HORIZSTRIKE 0x00000040
#define GCAPS_VERTSTRIKE 0x00000080
// With this bit the text hook receives the opaque background rectangle along with the string and
// has to paint it before the glyphs.
#define GCAPS_OPAQUERECT 0x00000100
#define GCAPS_VECTORFONT 0x00000200
#define GCAPS_MONO_DITHER 0x00000400
#define GCAPS_ASYNCCHANGE 0x00000800
#define GCAPS_ASYNCMOVE 0x00001000
#define GCAPS_DONTJOURNAL 0x00002000
#define GCAPS_DIRECTDRAW 0x00004000
#define GCAPS_ARBRUSHOPAQUE 0x00008000
#define GCAPS_PANNING 0x00010000
#define GCAPS_HIGHRESTEXT 0x00040000
#define GCAPS_PALMANAGED 0x00080000
#define GCAPS_DITHERONREALIZE 0x00200000
#define GCAPS_NO64BITMEMACCESS 0x00400000
#define GCAPS_FORCEDITHER 0x00800000
#define GCAPS_GRAY16 0x01000000
#define GCAPS_ICM 0x02000000
#define GCAPS_CMYKCOLOR 0x04000000
#define GCAPS_LAYERED 0x08000000
#define GCAPS_ARBRUSHTEXT 0x10000000
#define GCAPS_SCREENPRECISION 0x20000000
#define GCAPS_FONT_RASTERIZER 0x40000000
#define GCAPS_NUP 0x80000000

#define DM_DEFAULT 0x00000001
#define DM_MONOCHROME 0x00000002

// ---- Time --------------------------------------------------------------------------------

typedef struct _ENG_TIME_FIELDS {
  USHORT usYear;
  USHORT usMonth;
  USHORT usDay;
  USHORT usHour;
  USHORT usMinute;
  USHORT usSecond;
  USHORT usMilliseconds;
  // The weekday comes last, whereas SYSTEMTIME has it third, after the month. Both records are
  // eight 16-bit words, so a block copy between them would compile but scramble the day and the
  // time.
  USHORT usWeekday;  // 0 is Sunday
} ENG_TIME_FIELDS, *PENG_TIME_FIELDS;
static_assert(sizeof(ENG_TIME_FIELDS) == 16);

// ---- Engine services -------------------------------------------------------------------

WINAPI_EXPORT HBITMAP WINAPI EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits);
// Makes a surface without pixel storage; dhsurf is handed back in SURFOBJ.dhsurf on later drawing
// calls. The surface still has to be tied to its device with EngAssociateSurface before the driver
// returns it.
WINAPI_EXPORT HSURF WINAPI EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat);
WINAPI_EXPORT BOOL WINAPI EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks);
WINAPI_EXPORT BOOL WINAPI EngMarkBandingSurface(HSURF hsurf);
// Turns a handle into a SURFOBJ that drawing calls accept, or returns null on failure. Each
// successful lock needs one EngUnlockSurface, and this must come before EngDeleteSurface.
WINAPI_EXPORT SURFOBJ* WINAPI EngLockSurface(HSURF hsurf);
WINAPI_EXPORT VOID WINAPI EngUnlockSurface(SURFOBJ* pso);
WINAPI_EXPORT BOOL WINAPI EngDeleteSurface(HSURF hsurf);
WINAPI_EXPORT BOOL WINAPI EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor);

// iMode chooses which arguments count: PAL_INDEXED uses cColors and pulColors, while PAL_BITFIELDS
// uses the three channel masks.
WINAPI_EXPORT HPALETTE WINAPI EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed,
                                               FLONG flGreen, FLONG flBlue);
WINAPI_EXPORT BOOL WINAPI EngDeletePalette(HPALETTE hpal);

// The low byte of rop4 applies where the mask bit is 1 and the next byte where it is 0. 0xCCCC
// copies the source everywhere; 0xAACC copies it under the mask and keeps the destination
// elsewhere. psoSrc may be null if neither byte uses a source.
WINAPI_EXPORT BOOL WINAPI EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                    RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo,
                                    POINTL* pptlBrush, ROP4 rop4);
WINAPI_EXPORT BOOL WINAPI EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                      RECTL* prclDest, POINTL* pptlSrc);

// Must run before CLIPOBJ_bEnum, as it resets the enumeration. cLimit bounds the counting effort:
// if there are more rectangles than that, the result is 0xFFFFFFFF and not a count.
WINAPI_EXPORT ULONG WINAPI CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection, ULONG cLimit);
// cj is the buffer size in bytes and pul points at an ENUMRECTS. TRUE means more rectangles
// remain, but the call that returns FALSE can still deliver some, so use the buffer first and test
// the result afterwards.
WINAPI_EXPORT BOOL WINAPI CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul);

WINAPI_EXPORT ULONG WINAPI XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor);
// cPal counts ULONG entries, not bytes; iPal is one of the XO_SRCPALETTE group.
WINAPI_EXPORT ULONG WINAPI XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal);

// For use while the driver realizes a brush. The engine owns the block and frees it with the
// brush, so the driver must not free it or keep the pointer elsewhere.
WINAPI_EXPORT PVOID WINAPI BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj);
// Returns the stored realization or, if there is none, calls the driver's brush realization entry
// to make one. It can therefore re-enter the driver in the middle of a drawing call, and a null
// result has to be handled.
WINAPI_EXPORT PVOID WINAPI BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo);
WINAPI_EXPORT ULONG WINAPI BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo);

WINAPI_EXPORT VOID WINAPI PATHOBJ_vEnumStart(PATHOBJ* ppo);
// As with clip rectangles, the record filled by the call that returns FALSE is still part of the
// path. A loop that tests before using it drops the last piece.
WINAPI_EXPORT BOOL WINAPI PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd);
// The box is in FIX units. To cover whole pixels, round the left and top down and the right and
// bottom up: a right edge of 40 gives (40 + 15) >> 4 = 3.
WINAPI_EXPORT VOID WINAPI PATHOBJ_vGetBounds(PATHOBJ* ppo, PRECTFX prectfx);
// The caller owns the returned path and releases it with EngDeletePath.
WINAPI_EXPORT PATHOBJ* WINAPI CLIPOBJ_ppoGetPath(CLIPOBJ* pco);
WINAPI_EXPORT VOID WINAPI EngDeletePath(PATHOBJ* ppo);

WINAPI_EXPORT BOOL WINAPI EngStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                                        POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);
WINAPI_EXPORT BOOL WINAPI EngFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                                      MIX mix, FLONG flOptions);
// The stroke brush comes before the line attributes and the fill brush after them. Both have the
// same type, so swapping them compiles and exchanges the colours.
WINAPI_EXPORT BOOL WINAPI EngStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                               BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                                               POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions);

// Twelve 16-bit words. caSize holds the size in bytes, 24, and the last four fields are signed
// because they adjust in both directions around zero.
typedef struct tagCOLORADJUSTMENT {
  WORD caSize;
  WORD caFlags;
  WORD caIlluminantIndex;
  WORD caRedGamma;
  WORD caGreenGamma;
  WORD caBlueGamma;
  WORD caReferenceBlack;
  WORD caReferenceWhite;
  SHORT caContrast;
  SHORT caBrightness;
  SHORT caColorfulness;
  SHORT caRedGreenTint;
} COLORADJUSTMENT, *PCOLORADJUSTMENT;
static_assert(sizeof(COLORADJUSTMENT) == 24);

// Values for iMode of the stretch calls. The first three choose how dropped rows and columns
// combine; HALFTONE averages instead, and is the mode in which the colour adjustment and halftone
// origin matter.
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4

WINAPI_EXPORT BOOL WINAPI EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                        XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                                        RECTL* prclSrc, POINTL* pptlMask, ULONG iMode);
// Extends EngStretchBlt with a brush and a rop4, which is read as in EngBitBlt; 0xCCCC makes it a
// plain stretch.
WINAPI_EXPORT BOOL WINAPI EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                           XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                                           RECTL* prclSrc, POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4);

WINAPI_EXPORT VOID WINAPI EngQueryLocalTime(PENG_TIME_FIELDS ptf);
WINAPI_EXPORT VOID WINAPI EngGetCurrentCodePage(PUSHORT OemCodePage, PUSHORT AnsiCodePage);
// Both lengths are in bytes, though the source is UTF-16: two ASCII characters are 4 bytes in and
// 2 out. Allow two output bytes per character for double-byte code pages, and take the length from
// BytesInMultiByteString, as no terminator is added.
WINAPI_EXPORT VOID WINAPI EngUnicodeToMultiByteN(PCHAR MultiByteString, ULONG MaxBytesInMultiByteString,
                                                 PULONG BytesInMultiByteString, PWSTR UnicodeString,
                                                 ULONG BytesInUnicodeString);

// ---- Fonts and text ------------------------------------------------------------------------

typedef struct _FONTOBJ {
  ULONG iUniq;
  ULONG iFace;
  ULONG cxMax;
  FLONG flFontType;
  ULONG_PTR iTTUniq;
  ULONG_PTR iFile;
  SIZE sizLogResPpi;
  ULONG ulStyleSize;
  // Set aside for the driver that draws with the font, while pvProducer belongs to the one that
  // supplies it. Neither side should touch the other's pointer.
  PVOID pvConsumer;
  PVOID pvProducer;
} FONTOBJ;
static_assert(sizeof(FONTOBJ) == 64);
static_assert(offsetof(FONTOBJ, iFile) == 24);
static_assert(offsetof(FONTOBJ, sizLogResPpi) == 32);
static_assert(offsetof(FONTOBJ, pvConsumer) == 48);

#define FO_TYPE_RASTER 0x00000001
#define FO_TYPE_DEVICE 0x00000002
#define FO_TYPE_TRUETYPE 0x00000004
#define FO_TYPE_OPENTYPE 0x00000008
// The FO_SIM_* bits mean the style is synthesised. A driver that downloads the font file itself
// has to add the emboldening or slant, as the font data lacks it.
#define FO_SIM_BOLD 0x00002000
#define FO_SIM_ITALIC 0x00004000
#define FO_EM_HEIGHT 0x00008000
#define FO_GRAY16 0x00010000
#define FO_NOGRAY16 0x00020000
#define FO_NOHINTS 0x00040000
#define FO_NO_CHOICE 0x00080000
#define FO_CFF 0x00100000
#define FO_POSTSCRIPT 0x00200000
#define FO_MULTIPLEMASTER 0x00400000
#define FO_VERT_FACE 0x00800000
#define FO_DBCS_FONT 0x01000000
#define FO_NOCLEARTYPE 0x02000000
#define FO_CLEARTYPE_X 0x10000000
#define FO_CLEARTYPE_Y 0x20000000

// Glyph modes of FONTOBJ_cGetGlyphs and DrvGetGlyphMode.
#define FO_HGLYPHS 0
// The mode also decides which member of GLYPHDEF is valid: pgb for FO_GLYPHBITS, ppo for
// FO_PATHOBJ. FO_HGLYPHS asks for handles alone.
#define FO_GLYPHBITS 1
#define FO_PATHOBJ 2

// PFN_DrvQueryFontData returns a signed LONG, in which this value appears as -1.
#define FD_ERROR 0xFFFFFFFF

// DrvQueryFontTree modes and DrvQueryAdvanceWidths modes.
#define QFT_LIGATURES 1L
#define QFT_KERNPAIRS 2L
#define QFT_GLYPHSET 3L
#define QAW_GETWIDTHS 0
#define QAW_GETEASYWIDTHS 1

typedef struct _FD_KERNINGPAIR {
  WCHAR wcFirst;
  WCHAR wcSecond;
  SHORT fwdKern;  // FWORD
} FD_KERNINGPAIR;
static_assert(sizeof(FD_KERNINGPAIR) == 6);

// Rows of a monochrome glyph are padded to whole bytes, not to 4 bytes as in bitmaps. A glyph 12
// wide and 10 high takes 2 * 10 = 20 bytes after the 16-byte header, 36 in all. Size buffers from
// the offset of aj, because sizeof includes padding and gives 20.
typedef struct _GLYPHBITS {
  POINTL ptlOrigin;
  SIZEL sizlBitmap;
  BYTE aj[1];
} GLYPHBITS;
static_assert(offsetof(GLYPHBITS, aj) == 16);

typedef union _GLYPHDEF {
  GLYPHBITS* pgb;
  PATHOBJ* ppo;
} GLYPHDEF;
static_assert(sizeof(GLYPHDEF) == 8);

typedef struct _GLYPHPOS {
  HGLYPH hg;
  GLYPHDEF* pgdf;
  POINTL ptl;
} GLYPHPOS, *PGLYPHPOS;
static_assert(sizeof(GLYPHPOS) == 24);
static_assert(offsetof(GLYPHPOS, ptl) == 16);

// Metrics of one glyph in device space. fxA is the gap before the ink and fxAB the distance to its
// end, so the ink width is their difference: 8 and 136 give 128, or 8 pixels. fxD is the advance
// to the next glyph.
typedef struct _GLYPHDATA {
  GLYPHDEF gdf;
  HGLYPH hg;
  FIX fxD;
  FIX fxA;
  FIX fxAB;
  FIX fxInkTop;
  FIX fxInkBottom;
  RECTL rclInk;
  POINTQF ptqD;
} GLYPHDATA;
static_assert(sizeof(GLYPHDATA) == 64);
static_assert(offsetof(GLYPHDATA, rclInk) == 32);
static_assert(offsetof(GLYPHDATA, ptqD) == 48);

typedef struct _STROBJ {
  ULONG cGlyphs;
  FLONG flAccel;
  // When nonzero, the fixed advance between glyphs. Only the first glyph's position is then to be
  // relied on, and the others are computed by adding this value.
  ULONG ulCharInc;
  RECTL rclBkGround;
  // Can be null when the glyphs are not held in one array; STROBJ_vEnumStart and STROBJ_bEnum then
  // deliver them in batches.
  GLYPHPOS* pgp;
  LPWSTR pwszOrg;
} STROBJ;
static_assert(sizeof(STROBJ) == 48);
static_assert(offsetof(STROBJ, pgp) == 32);

#define SO_FLAG_DEFAULT_PLACEMENT 0x00000001
#define SO_HORIZONTAL 0x00000002
#define SO_VERTICAL 0x00000004
#define SO_REVERSED 0x00000008
#define SO_ZERO_BEARINGS 0x00000010
#define SO_CHAR_INC_EQUAL_BM_BASE 0x00000020
#define SO_MAXEXT_EQUAL_BM_SIDE 0x00000040
#define SO_DO_NOT_SUBSTITUTE_DEVICE_FONT 0x00000080
#define SO_GLYPHINDEX_TEXTOUT 0x00000100
#define SO_ESC_NOT_ORIENT 0x00000200
#define SO_DXDY 0x00000400
#define SO_CHARACTER_EXTRA 0x00000800
#define SO_BREAK_EXTRA 0x00001000

// The font metrics record; laid out with the font services.
struct _IFIMETRICS;
// Declared early so that pointers to it can be used; the full record follows once FWORD, PTRDIFF
// and PANOSE exist.
typedef struct _IFIMETRICS IFIMETRICS, *PIFIMETRICS;
struct tagLOGCOLORSPACEW;
typedef struct tagLOGCOLORSPACEW* LPLOGCOLORSPACEW;

#define DCR_SOLID 0
#define DCR_DRIVER 1
#define DCR_HALFTONE 2

// Flag in the FLONG argument of PFN_DrvEndDoc, set when the document is being cancelled rather
// than finished.
#define ED_ABORTDOC 0x00000001

// ---- Font metrics ---------------------------------------------------------------------------

typedef SHORT FWORD;
typedef LONG_PTR PTRDIFF;

typedef struct _PANOSE {
  BYTE bFamilyType;
  BYTE bSerifStyle;
  BYTE bWeight;
  BYTE bProportion;
  BYTE bContrast;
  BYTE bStrokeVariation;
  BYTE bArmStyle;
  BYTE bLetterform;
  BYTE bMidline;
  BYTE bXHeight;
} PANOSE;
static_assert(sizeof(PANOSE) == 10);

// A relocatable block: the dp* fields are byte offsets from the start of the record, not pointers.
// The family name is at (BYTE*)pifi + dpwszFamilyName, so the strings have to travel with the
// record when it is copied.
struct _IFIMETRICS {
  // Size in bytes of the whole block, including the data the offsets lead to, so it is normally
  // larger than sizeof(IFIMETRICS).
  ULONG cjThis;
  ULONG cjIfiExtra;
  PTRDIFF dpwszFamilyName;
  PTRDIFF dpwszStyleName;
  PTRDIFF dpwszFaceName;
  PTRDIFF dpwszUniqueName;
  PTRDIFF dpFontSim;
  LONG lEmbedId;
  LONG lItalicAngle;
  LONG lCharBias;
  // Zero when there is no character set list, in which case jWinCharSet alone applies. Four bytes
  // of padding after lCharBias keep this field at 64.
  PTRDIFF dpCharSets;
  BYTE jWinCharSet;
  BYTE jWinPitchAndFamily;
  USHORT usWinWeight;
  ULONG flInfo;
  USHORT fsSelection;
  USHORT fsType;
  // Scale of the design-unit fields that follow. With 2048 units per em at 50 pixels per em, a
  // height of 1024 is 25 pixels. It is a divisor, so it must not be zero.
  FWORD fwdUnitsPerEm;
  FWORD fwdLowestPPEm;
  FWORD fwdWinAscender;
  FWORD fwdWinDescender;
  FWORD fwdMacAscender;
  FWORD fwdMacDescender;
  FWORD fwdMacLineGap;
  FWORD fwdTypoAscender;
  FWORD fwdTypoDescender;
  FWORD fwdTypoLineGap;
  FWORD fwdAveCharWidth;
  FWORD fwdMaxCharInc;
  FWORD fwdCapHeight;
  FWORD fwdXHeight;
  FWORD fwdSubscriptXSize;
  FWORD fwdSubscriptYSize;
  FWORD fwdSubscriptXOffset;
  FWORD fwdSubscriptYOffset;
  FWORD fwdSuperscriptXSize;
  FWORD fwdSuperscriptYSize;
  FWORD fwdSuperscriptXOffset;
  FWORD fwdSuperscriptYOffset;
  FWORD fwdUnderscoreSize;
  FWORD fwdUnderscorePosition;
  FWORD fwdStrikeoutSize;
  FWORD fwdStrikeoutPosition;
  BYTE chFirstChar;
  BYTE chLastChar;
  BYTE chDefaultChar;
  BYTE chBreakChar;
  WCHAR wcFirstChar;
  WCHAR wcLastChar;
  WCHAR wcDefaultChar;
  WCHAR wcBreakChar;
  POINTL ptlBaseline;
  POINTL ptlAspect;
  POINTL ptlCaret;
  RECTL rclFontBox;
  BYTE achVendId[4];
  ULONG cKerningPairs;
  ULONG ulPanoseCulture;
  PANOSE panose;
  PVOID Align;  // keeps the record's size a multiple of 8 on 64-bit Windows
};
static_assert(offsetof(IFIMETRICS, dpCharSets) == 64);
static_assert(offsetof(IFIMETRICS, jWinCharSet) == 72);
static_assert(offsetof(IFIMETRICS, fsType) == 82);
static_assert(offsetof(IFIMETRICS, fwdUnitsPerEm) == 84);
static_assert(offsetof(IFIMETRICS, chFirstChar) == 136);
static_assert(offsetof(IFIMETRICS, ptlBaseline) == 148);
static_assert(offsetof(IFIMETRICS, rclFontBox) == 172);
static_assert(offsetof(IFIMETRICS, panose) == 200);
static_assert(sizeof(IFIMETRICS) == 224);

// Three sets of flags share the prefix: FM_INFO_* goes in flInfo, FM_SEL_* in fsSelection, and the
// first two in fsType. Values repeat between them, 0x20 being both FM_INFO_1BPP and FM_SEL_BOLD.
#define FM_TYPE_LICENSED 0x0002
#define FM_READONLY_EMBED 0x0004
#define FM_INFO_TECH_TRUETYPE 0x00000008
#define FM_INFO_ARB_XFORMS 0x00000010
#define FM_INFO_1BPP 0x00000020
#define FM_INFO_RETURNS_OUTLINES 0x00000200
#define FM_INFO_RETURNS_BITMAPS 0x00000400
#define FM_INFO_RIGHT_HANDED 0x00004000
#define FM_INFO_CONSTANT_WIDTH 0x00100000
#define FM_SEL_ITALIC 0x0001
#define FM_SEL_BOLD 0x0020
#define FM_SEL_REGULAR 0x0040

WINAPI_EXPORT ULONG WINAPI XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform);
// The transform belongs to the font object, so the caller reads it with XFORMOBJ_iGetXform and
// does not free it.
WINAPI_EXPORT XFORMOBJ* WINAPI FONTOBJ_pxoGetXform(FONTOBJ* pfo);
WINAPI_EXPORT IFIMETRICS* WINAPI FONTOBJ_pifi(FONTOBJ* pfo);
WINAPI_EXPORT ULONG WINAPI FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph);
WINAPI_EXPORT VOID WINAPI STROBJ_vEnumStart(STROBJ* pstro);
// Follows the same pattern as the other enumerations: process the *pc positions received, then
// look at the result to see whether more remain.
WINAPI_EXPORT BOOL WINAPI STROBJ_bEnum(STROBJ* pstro, ULONG* pc, PGLYPHPOS* ppgpos);
WINAPI_EXPORT BOOL WINAPI EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                                     RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                                     MIX mix);

// The driver's entry points as GDI calls them (the exports and the hook table's rows).
typedef BOOL(WINAPI* PFN_DrvQueryDriverInfo)(DWORD, PVOID, DWORD, PDWORD);
// Looked up by export name, since it has no INDEX_Drv* number; it is the call that supplies the
// table holding the numbered entries.
typedef BOOL(WINAPI* PFN_DrvEnableDriver)(ULONG, ULONG, DRVENABLEDATA*);
typedef VOID(WINAPI* PFN_DrvDisableDriver)();
// The first ULONG and HSURF pointer describe the pattern surfaces; the next two pairs are byte
// counts with buffers for GDIINFO and DEVINFO. The result is the driver's own device value, passed
// back as DHPDEV, and null reports failure.
typedef DHPDEV(WINAPI* PFN_DrvEnablePDEV)(DEVMODEW*, LPWSTR, ULONG, HSURF*, ULONG, ULONG*, ULONG, DEVINFO*, HDEV,
                                          LPWSTR, HANDLE);
// Delivers the engine's finished HDEV. The driver has to store it, because EngAssociateSurface
// needs it when PFN_DrvEnableSurface runs later.
typedef VOID(WINAPI* PFN_DrvCompletePDEV)(DHPDEV, HDEV);
typedef VOID(WINAPI* PFN_DrvDisablePDEV)(DHPDEV);
// Takes the old device first and the new one second, so that state can be carried over when
// settings change within a job.
typedef BOOL(WINAPI* PFN_DrvResetPDEV)(DHPDEV, DHPDEV);
typedef HSURF(WINAPI* PFN_DrvEnableSurface)(DHPDEV);
typedef VOID(WINAPI* PFN_DrvDisableSurface)(DHPDEV);
typedef BOOL(WINAPI* PFN_DrvStartPage)(SURFOBJ*);
typedef BOOL(WINAPI* PFN_DrvStartDoc)(SURFOBJ*, LPWSTR, DWORD);
typedef BOOL(WINAPI* PFN_DrvEndDoc)(SURFOBJ*, FLONG);
typedef BOOL(WINAPI* PFN_DrvStartBanding)(SURFOBJ*, POINTL*);
// After the escape number come input size and buffer, then output size and buffer.
typedef ULONG(WINAPI* PFN_DrvEscape)(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID);
// The drawing entries take the same arguments in the same order as their Eng* counterparts, so a
// hook can pass a case it does not handle on to the engine unchanged.
typedef BOOL(WINAPI* PFN_DrvBitBlt)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*,
                                    BRUSHOBJ*, POINTL*, ROP4);
typedef BOOL(WINAPI* PFN_DrvCopyBits)(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*);
typedef BOOL(WINAPI* PFN_DrvStretchBlt)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*,
                                        RECTL*, RECTL*, POINTL*, ULONG);
typedef BOOL(WINAPI* PFN_DrvStretchBltROP)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*,
                                           POINTL*, RECTL*, RECTL*, POINTL*, ULONG, BRUSHOBJ*, DWORD);
typedef BOOL(WINAPI* PFN_DrvStrokePath)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX);
typedef BOOL(WINAPI* PFN_DrvFillPath)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG);
typedef BOOL(WINAPI* PFN_DrvStrokeAndFillPath)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*,
                                                POINTL*, MIX, FLONG);
typedef BOOL(WINAPI* PFN_DrvTextOut)(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*,
                                     POINTL*, MIX);
// Returns one of the glyph modes FO_HGLYPHS, FO_GLYPHBITS or FO_PATHOBJ, which fixes what the text
// hook later finds for each glyph.
typedef ULONG(WINAPI* PFN_DrvGetGlyphMode)(DHPDEV, FONTOBJ*);
typedef PIFIMETRICS(WINAPI* PFN_DrvQueryFont)(DHPDEV, ULONG_PTR, ULONG, ULONG_PTR*);
typedef PVOID(WINAPI* PFN_DrvQueryFontTree)(DHPDEV, ULONG_PTR, ULONG, ULONG, ULONG_PTR*);
// The last two arguments are a buffer and its size. A null buffer asks for the number of bytes
// needed, so callers typically call twice; FD_ERROR reports failure.
typedef LONG(WINAPI* PFN_DrvQueryFontData)(DHPDEV, FONTOBJ*, ULONG, HGLYPH, GLYPHDATA*, PVOID, ULONG);
typedef BOOL(WINAPI* PFN_DrvQueryAdvanceWidths)(DHPDEV, FONTOBJ*, ULONG, HGLYPH*, PVOID, ULONG);
