// The print spooler: printers, drivers, printer data, forms and jobs of the machine, with
// Windows' records, byte layouts (x64) and constants.
#pragma once

#include "base/wintypes.h"

// ---------------------------------------------------------------------------------------
// Registry value types (shared with the registry area; each defined once).
#ifndef REG_NONE
#define REG_NONE 0u
// The guard tests REG_NONE alone, so whichever header comes first has to supply the entire group.
// A value type added only here goes missing wherever the registry area's header was included
// first.
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u
// This is a second name for REG_DWORD, with the same value 4, so a switch over value types cannot
// carry a case for both.
#define REG_DWORD_LITTLE_ENDIAN 4u
#define REG_DWORD_BIG_ENDIAN 5u
#define REG_LINK 6u
#define REG_MULTI_SZ 7u
#define REG_QWORD 11u
#endif

// Spooler error codes not in base/errors.h.
#ifndef ERROR_UNKNOWN_PORT
#define ERROR_UNKNOWN_PORT 1796L
#endif
#ifndef ERROR_UNKNOWN_PRINTPROCESSOR
// These codes are guarded one by one, unlike the registry types above, so another header may
// define some of them and leave the rest to this one.
#define ERROR_UNKNOWN_PRINTPROCESSOR 1798L
#endif
#ifndef ERROR_INVALID_PRIORITY
#define ERROR_INVALID_PRIORITY 1800L
#endif
#ifndef ERROR_PRINTER_DRIVER_IN_USE
// Store::DeleteDriver answers this while a printer still uses the driver. Teardown therefore runs
// printers first, then the driver, the reverse of setup, where AddPrinter wants the driver
// installed already.
#define ERROR_PRINTER_DRIVER_IN_USE 3001L
#endif
#ifndef ERROR_SPL_NO_STARTDOC
#define ERROR_SPL_NO_STARTDOC 3003L
#endif

// ---------------------------------------------------------------------------------------
// Device mode.
#define CCHDEVICENAME 32
// This counts characters with the terminating zero, so a name keeps at most 31. The field takes 64
// bytes in DEVMODEW and 32 in DEVMODEA, which is where the layouts start to differ.
#define CCHFORMNAME 32
#define DM_SPECVERSION 0x0401

typedef struct _POINTL {
  LONG x;
  LONG y;
} POINTL, *PPOINTL;
// The size holds only if LONG is 32 bits wide. On a 64-bit Linux host a plain long has 8 bytes and
// would double the record to 16, moving every field behind dmPosition.
static_assert(sizeof(POINTL) == 8);

typedef struct _RECTL {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
} RECTL, *PRECTL, *LPRECTL;
static_assert(sizeof(RECTL) == 16);

// SIZE is declared here and in user/winuser.h, whichever comes first.
#ifndef ZUNT_SIZE_DECLARED
#define ZUNT_SIZE_DECLARED
// Both headers must spell this struct alike: the guard drops the second copy, so a difference
// between them would show up only as a change with include order.
typedef struct tagSIZE {
  LONG cx;
  LONG cy;
} SIZE, *PSIZE, *LPSIZE;
#endif
typedef SIZE SIZEL, *PSIZEL, *LPSIZEL;
// This checks whichever SIZE declaration won, since SIZEL is an alias of it and FORM_INFO_1W
// embeds it.
static_assert(sizeof(SIZEL) == 8);

// A device mode is a variable-length block: dmSize bytes of these public fields, then
// dmDriverExtra bytes private to the driver. With dmSize 220 and dmDriverExtra 100 the block has
// 320 bytes, and copying sizeof(DEVMODEW) would lose the last 100. PrinterRecord::devMode keeps
// the entire block.
typedef struct _devicemodeW {
  // Printer names may run far past 31 characters (see MAX_PRINTER_NAME), so this field can hold a
  // cut name and is no key for looking a printer up.
  WCHAR dmDeviceName[CCHDEVICENAME];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  // The writer's idea of the public size, which may be smaller than 220 for a caller built on an
  // older layout. Check it before reading the later fields, and find the private bytes at dmSize,
  // not at sizeof(DEVMODEW).
  WORD dmSize;
  // Both sizes are 16-bit, so their sum can reach 131070 and has to be computed and kept in a
  // wider type than WORD.
  WORD dmDriverExtra;
  // The DM_ bits here say which members carry a value. A member whose bit is clear may hold
  // anything, so setting a member without its bit has no reliable effect.
  DWORD dmFields;
  // The printer half is eight SHORTs, the display half two LONGs and two DWORDs: 16 bytes either
  // way, offsets 76 to 91. Writing one half overwrites the other; dmPosition alone covers
  // dmOrientation through dmPaperWidth.
  union {
    struct {
      SHORT dmOrientation;
      SHORT dmPaperSize;
      // Length and width are in tenths of a millimetre, so A4 is 2970 by 2100. A SHORT ends at
      // 32767, about 3.27 metres, which bounds the length of roll or banner paper.
      SHORT dmPaperLength;
      SHORT dmPaperWidth;
      SHORT dmScale;
      SHORT dmCopies;
      SHORT dmDefaultSource;
      SHORT dmPrintQuality;
    };
    struct {
      POINTL dmPosition;
      DWORD dmDisplayOrientation;
      DWORD dmDisplayFixedOutput;
    };
  };
  SHORT dmColor;
  SHORT dmDuplex;
  SHORT dmYResolution;
  SHORT dmTTOption;
  SHORT dmCollate;
  // The name starts at offset 102 and takes 64 bytes, so dmLogPixels lands on 166 and dmBitsPerPel
  // on 168, a multiple of four. No hidden padding arises here, and none should be introduced.
  WCHAR dmFormName[CCHFORMNAME];
  WORD dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  // Two names for the DWORD at offset 180. DM_DISPLAYFLAGS or DM_NUP in dmFields tells which
  // meaning applies.
  union {
    DWORD dmDisplayFlags;
    DWORD dmNup;
  };
  DWORD dmDisplayFrequency;
  DWORD dmICMMethod;
  DWORD dmICMIntent;
  DWORD dmMediaType;
  DWORD dmDitherType;
  // The ICC names share storage with the reserved ones. DEVMODEA has the reserved names only, so
  // code converting between the two forms has to go through dmReserved1 and dmReserved2.
  union {
    DWORD dmReserved1;
    DWORD dmICCManufacturer;
  };
  union {
    DWORD dmReserved2;
    DWORD dmICCModel;
  };
  DWORD dmPanningWidth;
  DWORD dmPanningHeight;
} DEVMODEW, *PDEVMODEW, *LPDEVMODEW;
// Private driver bytes begin right after these 220, an offset divisible by four but not by eight.
// A driver's 64-bit members there are not naturally aligned relative to the start of the block.
static_assert(sizeof(DEVMODEW) == 220);
// The size check alone would pass if two fields of equal width changed places, so the offsets are
// pinned too. Device modes also cross into driver libraries and are stored as raw bytes in printer
// records, so a moved field would misread blocks already written.
static_assert(offsetof(DEVMODEW, dmSpecVersion) == 64);
static_assert(offsetof(DEVMODEW, dmSize) == 68);
static_assert(offsetof(DEVMODEW, dmDriverExtra) == 70);
static_assert(offsetof(DEVMODEW, dmFields) == 72);
static_assert(offsetof(DEVMODEW, dmOrientation) == 76);
static_assert(offsetof(DEVMODEW, dmPaperSize) == 78);
static_assert(offsetof(DEVMODEW, dmPrintQuality) == 90);
static_assert(offsetof(DEVMODEW, dmPosition) == 76);
static_assert(offsetof(DEVMODEW, dmDisplayFixedOutput) == 88);
static_assert(offsetof(DEVMODEW, dmColor) == 92);
static_assert(offsetof(DEVMODEW, dmCollate) == 100);
static_assert(offsetof(DEVMODEW, dmFormName) == 102);
static_assert(offsetof(DEVMODEW, dmLogPixels) == 166);
static_assert(offsetof(DEVMODEW, dmBitsPerPel) == 168);
static_assert(offsetof(DEVMODEW, dmNup) == 180);
static_assert(offsetof(DEVMODEW, dmICMMethod) == 188);
static_assert(offsetof(DEVMODEW, dmMediaType) == 196);
static_assert(offsetof(DEVMODEW, dmReserved1) == 204);
static_assert(offsetof(DEVMODEW, dmPanningWidth) == 212);

// The ANSI form: the two name fields are bytes, so every field after dmDeviceName sits 32
// bytes earlier and every field after dmFormName 64 bytes earlier than in DEVMODEW.
typedef struct _devicemodeA {
  BYTE dmDeviceName[CCHDEVICENAME];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  // Converting from DEVMODEW has to rewrite this to the ANSI size, 156 instead of 220.
  // dmDriverExtra keeps its value, but the private bytes move to the new end of the public part.
  WORD dmSize;
  WORD dmDriverExtra;
  DWORD dmFields;
  union {
    struct {
      SHORT dmOrientation;
      SHORT dmPaperSize;
      SHORT dmPaperLength;
      SHORT dmPaperWidth;
      SHORT dmScale;
      SHORT dmCopies;
      SHORT dmDefaultSource;
      SHORT dmPrintQuality;
    };
    struct {
      POINTL dmPosition;
      DWORD dmDisplayOrientation;
      DWORD dmDisplayFixedOutput;
    };
  };
  SHORT dmColor;
  SHORT dmDuplex;
  SHORT dmYResolution;
  SHORT dmTTOption;
  SHORT dmCollate;
  BYTE dmFormName[CCHFORMNAME];
  WORD dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  union {
    DWORD dmDisplayFlags;
    DWORD dmNup;
  };
  DWORD dmDisplayFrequency;
  DWORD dmICMMethod;
  DWORD dmICMIntent;
  DWORD dmMediaType;
  DWORD dmDitherType;
  DWORD dmReserved1;
  DWORD dmReserved2;
  DWORD dmPanningWidth;
  DWORD dmPanningHeight;
} DEVMODEA, *PDEVMODEA, *LPDEVMODEA;
// The two name fields each lose 32 bytes against the wide form: 220 - 32 - 32 = 156.
static_assert(sizeof(DEVMODEA) == 156);
static_assert(offsetof(DEVMODEA, dmSpecVersion) == 32);
static_assert(offsetof(DEVMODEA, dmSize) == 36);
static_assert(offsetof(DEVMODEA, dmFields) == 40);
static_assert(offsetof(DEVMODEA, dmOrientation) == 44);
static_assert(offsetof(DEVMODEA, dmCollate) == 68);
static_assert(offsetof(DEVMODEA, dmFormName) == 70);
static_assert(offsetof(DEVMODEA, dmLogPixels) == 102);
static_assert(offsetof(DEVMODEA, dmBitsPerPel) == 104);
static_assert(offsetof(DEVMODEA, dmMediaType) == 132);
static_assert(offsetof(DEVMODEA, dmPanningHeight) == 152);

// dmFields bits.
#define DM_ORIENTATION 0x00000001u
// Paper can be described by number, by measurements or by form name, with a bit for each. A4
// portrait by number is DM_ORIENTATION | DM_PAPERSIZE = 0x3; giving a size number with length and
// width is 0x2 | 0x4 | 0x8 = 0xE.
#define DM_PAPERSIZE 0x00000002u
#define DM_PAPERLENGTH 0x00000004u
#define DM_PAPERWIDTH 0x00000008u
#define DM_SCALE 0x00000010u
// This bit, DM_DISPLAYORIENTATION and DM_DISPLAYFIXEDOUTPUT belong to the display half of the
// union. Set together with the printer bits they would claim two meanings for the same bytes.
#define DM_POSITION 0x00000020u
#define DM_NUP 0x00000040u
#define DM_DISPLAYORIENTATION 0x00000080u
#define DM_COPIES 0x00000100u
#define DM_DEFAULTSOURCE 0x00000200u
#define DM_PRINTQUALITY 0x00000400u
#define DM_COLOR 0x00000800u
#define DM_DUPLEX 0x00001000u
#define DM_YRESOLUTION 0x00002000u
#define DM_TTOPTION 0x00004000u
#define DM_COLLATE 0x00008000u
#define DM_FORMNAME 0x00010000u
#define DM_LOGPIXELS 0x00020000u
#define DM_BITSPERPEL 0x00040000u
#define DM_PELSWIDTH 0x00080000u
#define DM_PELSHEIGHT 0x00100000u
#define DM_DISPLAYFLAGS 0x00200000u
#define DM_DISPLAYFREQUENCY 0x00400000u
#define DM_ICMMETHOD 0x00800000u
#define DM_ICMINTENT 0x01000000u
#define DM_MEDIATYPE 0x02000000u
#define DM_DITHERTYPE 0x04000000u
#define DM_PANNINGWIDTH 0x08000000u
#define DM_PANNINGHEIGHT 0x10000000u
#define DM_DISPLAYFIXEDOUTPUT 0x20000000u

// DocumentProperties modes.
#define DM_UPDATE 1
#define DM_COPY 2
#define DM_PROMPT 4
#define DM_MODIFY 8
// The IN and OUT names are aliases that tell the direction. Merging a caller's device mode without
// a dialog is DM_IN_BUFFER | DM_OUT_BUFFER = 8 | 2 = 10; the advanced sheet asks for 4 | 2 | 0x10
// = 0x16.
#define DM_IN_BUFFER DM_MODIFY
#define DM_IN_PROMPT DM_PROMPT
#define DM_OUT_BUFFER DM_COPY
#define DM_OUT_DEFAULT DM_UPDATE

#define DMORIENT_PORTRAIT 1
#define DMORIENT_LANDSCAPE 2

// Naming DMPAPER_LETTER before its definition works because a macro is expanded where it is used,
// not where it is defined.
#define DMPAPER_FIRST DMPAPER_LETTER
#define DMPAPER_LETTER 1
#define DMPAPER_LETTERSMALL 2
#define DMPAPER_TABLOID 3
#define DMPAPER_LEDGER 4
#define DMPAPER_LEGAL 5
#define DMPAPER_STATEMENT 6
#define DMPAPER_EXECUTIVE 7
#define DMPAPER_A3 8
#define DMPAPER_A4 9
#define DMPAPER_A4SMALL 10
#define DMPAPER_A5 11
#define DMPAPER_B4 12
#define DMPAPER_B5 13
#define DMPAPER_FOLIO 14
#define DMPAPER_QUARTO 15
#define DMPAPER_10X14 16
#define DMPAPER_11X17 17
#define DMPAPER_NOTE 18
#define DMPAPER_ENV_9 19
#define DMPAPER_ENV_10 20
#define DMPAPER_ENV_11 21
#define DMPAPER_ENV_12 22
#define DMPAPER_ENV_14 23
#define DMPAPER_CSHEET 24
#define DMPAPER_DSHEET 25
#define DMPAPER_ESHEET 26
#define DMPAPER_ENV_DL 27
#define DMPAPER_ENV_C5 28
#define DMPAPER_ENV_C3 29
#define DMPAPER_ENV_C4 30
#define DMPAPER_ENV_C6 31
#define DMPAPER_ENV_C65 32
#define DMPAPER_ENV_B4 33
#define DMPAPER_ENV_B5 34
#define DMPAPER_ENV_B6 35
#define DMPAPER_ENV_ITALY 36
#define DMPAPER_ENV_MONARCH 37
#define DMPAPER_ENV_PERSONAL 38
#define DMPAPER_FANFOLD_US 39
#define DMPAPER_FANFOLD_STD_GERMAN 40
#define DMPAPER_FANFOLD_LGL_GERMAN 41
#define DMPAPER_ISO_B4 42
#define DMPAPER_JAPANESE_POSTCARD 43
#define DMPAPER_9X11 44
#define DMPAPER_10X11 45
#define DMPAPER_15X11 46
#define DMPAPER_ENV_INVITE 47
// The two reserved numbers keep their places in the sequence, so the sizes after them still start
// at 50.
#define DMPAPER_RESERVED_48 48
#define DMPAPER_RESERVED_49 49
#define DMPAPER_LETTER_EXTRA 50
#define DMPAPER_LEGAL_EXTRA 51
#define DMPAPER_TABLOID_EXTRA 52
#define DMPAPER_A4_EXTRA 53
#define DMPAPER_LETTER_TRANSVERSE 54
#define DMPAPER_A4_TRANSVERSE 55
#define DMPAPER_LETTER_EXTRA_TRANSVERSE 56
#define DMPAPER_A_PLUS 57
#define DMPAPER_B_PLUS 58
#define DMPAPER_LETTER_PLUS 59
#define DMPAPER_A4_PLUS 60
#define DMPAPER_A5_TRANSVERSE 61
#define DMPAPER_B5_TRANSVERSE 62
#define DMPAPER_A3_EXTRA 63
#define DMPAPER_A5_EXTRA 64
#define DMPAPER_B5_EXTRA 65
#define DMPAPER_A2 66
#define DMPAPER_A3_TRANSVERSE 67
#define DMPAPER_A3_EXTRA_TRANSVERSE 68
#define DMPAPER_DBL_JAPANESE_POSTCARD 69
#define DMPAPER_A6 70
#define DMPAPER_JENV_KAKU2 71
#define DMPAPER_JENV_KAKU3 72
#define DMPAPER_JENV_CHOU3 73
#define DMPAPER_JENV_CHOU4 74
#define DMPAPER_LETTER_ROTATED 75
#define DMPAPER_A3_ROTATED 76
#define DMPAPER_A4_ROTATED 77
#define DMPAPER_A5_ROTATED 78
#define DMPAPER_B4_JIS_ROTATED 79
#define DMPAPER_B5_JIS_ROTATED 80
#define DMPAPER_JAPANESE_POSTCARD_ROTATED 81
#define DMPAPER_DBL_JAPANESE_POSTCARD_ROTATED 82
#define DMPAPER_A6_ROTATED 83
#define DMPAPER_JENV_KAKU2_ROTATED 84
#define DMPAPER_JENV_KAKU3_ROTATED 85
#define DMPAPER_JENV_CHOU3_ROTATED 86
#define DMPAPER_JENV_CHOU4_ROTATED 87
#define DMPAPER_B6_JIS 88
#define DMPAPER_B6_JIS_ROTATED 89
#define DMPAPER_12X11 90
#define DMPAPER_JENV_YOU4 91
#define DMPAPER_JENV_YOU4_ROTATED 92
#define DMPAPER_P16K 93
#define DMPAPER_P32K 94
#define DMPAPER_P32KBIG 95
#define DMPAPER_PENV_1 96
// The numbers jump from 96 to 105 and from 106 to 118. A value between DMPAPER_FIRST and
// DMPAPER_LAST can thus have no name here, 100 for example, and a range check is no proof that a
// table has an entry for it.
#define DMPAPER_PENV_10 105
#define DMPAPER_P16K_ROTATED 106
#define DMPAPER_PENV_10_ROTATED 118
#define DMPAPER_LAST DMPAPER_PENV_10_ROTATED
// A driver's own paper numbers start here, above DMPAPER_LAST, so code has to expect values it has
// no name for and ask the driver about them.
#define DMPAPER_USER 256

#define DMBIN_FIRST DMBIN_UPPER
#define DMBIN_UPPER 1
// Same value as DMBIN_UPPER, so the two cannot be told apart in a stored device mode nor both be
// cases of one switch.
#define DMBIN_ONLYONE 1
#define DMBIN_LOWER 2
#define DMBIN_MIDDLE 3
#define DMBIN_MANUAL 4
#define DMBIN_ENVELOPE 5
#define DMBIN_ENVMANUAL 6
#define DMBIN_AUTO 7
#define DMBIN_TRACTOR 8
#define DMBIN_SMALLFMT 9
#define DMBIN_LARGEFMT 10
#define DMBIN_LARGECAPACITY 11
// 12 and 13 have no name here, so a loop from DMBIN_FIRST to DMBIN_LAST meets two numbers without
// a bin.
#define DMBIN_CASSETTE 14
#define DMBIN_FORMSOURCE 15
#define DMBIN_LAST DMBIN_FORMSOURCE
#define DMBIN_USER 256

// Negative values in dmPrintQuality are these grades; a positive value is a resolution in dots per
// inch. The field must be read as signed: taken as a WORD, DMRES_HIGH turns into 65532.
#define DMRES_DRAFT (-1)
#define DMRES_LOW (-2)
#define DMRES_MEDIUM (-3)
#define DMRES_HIGH (-4)

// Both values are nonzero, so testing dmColor for truth takes monochrome for colour. Compare with
// DMCOLOR_COLOR; duplex needs the same care, since DMDUP_SIMPLEX is 1. Only the collate pair below
// works as a plain truth value.
#define DMCOLOR_MONOCHROME 1
#define DMCOLOR_COLOR 2

#define DMDUP_SIMPLEX 1
#define DMDUP_VERTICAL 2
#define DMDUP_HORIZONTAL 3

#define DMTT_BITMAP 1
#define DMTT_DOWNLOAD 2
#define DMTT_SUBDEV 3
#define DMTT_DOWNLOAD_OUTLINE 4

#define DMCOLLATE_FALSE 0
#define DMCOLLATE_TRUE 1

#define DMICMMETHOD_NONE 1
#define DMICMMETHOD_SYSTEM 2
#define DMICMMETHOD_DRIVER 3
#define DMICMMETHOD_DEVICE 4
#define DMICMMETHOD_USER 256

#define DMICM_SATURATE 1
#define DMICM_CONTRAST 2
#define DMICM_COLORIMETRIC 3
#define DMICM_ABS_COLORIMETRIC 4
#define DMICM_USER 256

#define DMMEDIA_STANDARD 1
#define DMMEDIA_TRANSPARENCY 2
#define DMMEDIA_GLOSSY 3
#define DMMEDIA_USER 256

#define DMDITHER_NONE 1
#define DMDITHER_COARSE 2
#define DMDITHER_FINE 3
#define DMDITHER_LINEART 4
#define DMDITHER_ERRORDIFFUSION 5
// The value jumps from 5 to 10, so these cannot index a dense table.
#define DMDITHER_GRAYSCALE 10
#define DMDITHER_USER 256

#define DMNUP_SYSTEM 1
#define DMNUP_ONEUP 2

// DeviceCapabilitiesW and DrvDeviceCapabilities: what is asked for.
#define DC_FIELDS 1
// DC_PAPERS, DC_PAPERSIZE and DC_PAPERNAMES describe the same papers in the same order, so entry i
// of each belongs together. A call without an output buffer gives the count. Names take 64
// characters apiece: three papers need 3 * 64 * 2 = 384 bytes, and a name filling its slot has no
// terminating zero.
#define DC_PAPERS 2
#define DC_PAPERSIZE 3
#define DC_MINEXTENT 4
#define DC_MAXEXTENT 5
#define DC_BINS 6
#define DC_DUPLEX 7
// The answers to this and DC_EXTRA are the driver's dmSize and dmDriverExtra; their sum is the
// buffer a full device mode needs.
#define DC_SIZE 8
#define DC_EXTRA 9
#define DC_VERSION 10
#define DC_DRIVER 11
#define DC_BINNAMES 12
#define DC_ENUMRESOLUTIONS 13
#define DC_FILEDEPENDENCIES 14
#define DC_TRUETYPE 15
#define DC_PAPERNAMES 16
#define DC_ORIENTATION 17
#define DC_COPIES 18
#define DC_BINADJUST 19
#define DC_EMF_COMPLIANT 20
#define DC_DATATYPE_PRODUCED 21
#define DC_COLLATE 22
#define DC_MANUFACTURER 23
#define DC_MODEL 24
#define DC_PERSONALITY 25
// The number means nothing without DC_PRINTRATEUNIT, which may say pages, characters, lines or
// inches per minute or second. DC_PRINTRATEPPM answers in pages per minute directly.
#define DC_PRINTRATE 26
#define DC_PRINTRATEUNIT 27
#define DC_PRINTERMEM 28
#define DC_MEDIAREADY 29
#define DC_STAPLE 30
#define DC_PRINTRATEPPM 31
#define DC_COLORDEVICE 32
#define DC_NUP 33
#define DC_MEDIATYPENAMES 34
#define DC_MEDIATYPES 35

// DC_TRUETYPE: how TrueType text reaches the printer.
#define DCTT_BITMAP 0x0000001u
// These are bits that can be combined, while the DMTT_ values in dmTTOption are ordinals. Option n
// matches bit 1 << (n - 1): DMTT_SUBDEV is 3 and DCTT_SUBDEV is 1 << 2 = 4, so comparing the two
// sets directly goes wrong from the third on.
#define DCTT_DOWNLOAD 0x0000002u
#define DCTT_SUBDEV 0x0000004u
#define DCTT_DOWNLOAD_OUTLINE 0x0000008u

// DC_PRINTRATEUNIT: the unit of DC_PRINTRATE.
#define PRINTRATEUNIT_PPM 1
#define PRINTRATEUNIT_CPS 2
#define PRINTRATEUNIT_LPM 3
#define PRINTRATEUNIT_IPM 4

// ---------------------------------------------------------------------------------------
// Printers.
#define PRINTER_ATTRIBUTE_QUEUED 0x00000001u
#define PRINTER_ATTRIBUTE_DIRECT 0x00000002u
#define PRINTER_ATTRIBUTE_DEFAULT 0x00000004u
#define PRINTER_ATTRIBUTE_SHARED 0x00000008u
#define PRINTER_ATTRIBUTE_NETWORK 0x00000010u
#define PRINTER_ATTRIBUTE_HIDDEN 0x00000020u
#define PRINTER_ATTRIBUTE_LOCAL 0x00000040u
#define PRINTER_ATTRIBUTE_ENABLE_DEVQ 0x00000080u
#define PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS 0x00000100u
#define PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST 0x00000200u
#define PRINTER_ATTRIBUTE_WORK_OFFLINE 0x00000400u
#define PRINTER_ATTRIBUTE_ENABLE_BIDI 0x00000800u
#define PRINTER_ATTRIBUTE_RAW_ONLY 0x00001000u
#define PRINTER_ATTRIBUTE_PUBLISHED 0x00002000u

#define PRINTER_STATUS_PAUSED 0x00000001u
#define PRINTER_STATUS_ERROR 0x00000002u
#define PRINTER_STATUS_PENDING_DELETION 0x00000004u
#define PRINTER_STATUS_PAPER_JAM 0x00000008u
#define PRINTER_STATUS_PAPER_OUT 0x00000010u
#define PRINTER_STATUS_OFFLINE 0x00000080u
#define PRINTER_STATUS_BUSY 0x00000200u
#define PRINTER_STATUS_PRINTING 0x00000400u

#define PRINTER_ACCESS_ADMINISTER 0x00000004u
#define PRINTER_ACCESS_USE 0x00000008u
#define PRINTER_ACCESS_MANAGE_LIMITED 0x00000040u
// With the usual standard rights this is 0xF0000 | 0x4 | 0x8 = 0xF000C.
// PRINTER_ACCESS_MANAGE_LIMITED is not part of it and has to be asked for by itself.
#define PRINTER_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | PRINTER_ACCESS_ADMINISTER | PRINTER_ACCESS_USE)
#define PRINTER_READ (STANDARD_RIGHTS_READ | PRINTER_ACCESS_USE)
// The standard read, write and execute rights are the same bit on Windows, so PRINTER_READ,
// PRINTER_WRITE and PRINTER_EXECUTE all come to 0x20008. Write access here means printing;
// changing the printer's settings takes PRINTER_ACCESS_ADMINISTER.
#define PRINTER_WRITE (STANDARD_RIGHTS_WRITE | PRINTER_ACCESS_USE)
#define PRINTER_EXECUTE (STANDARD_RIGHTS_EXECUTE | PRINTER_ACCESS_USE)
// Server rights reuse the low bits with other meanings: administering is 1 on a server and 4 on a
// printer. A mask can only be judged together with the kind of handle it was asked for.
#define SERVER_ACCESS_ADMINISTER 0x00000001u
#define SERVER_ACCESS_ENUMERATE 0x00000002u
#define SERVER_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | SERVER_ACCESS_ADMINISTER | SERVER_ACCESS_ENUMERATE)
#define SERVER_READ (STANDARD_RIGHTS_READ | SERVER_ACCESS_ENUMERATE)
#define SERVER_WRITE (STANDARD_RIGHTS_WRITE | SERVER_ACCESS_ADMINISTER | SERVER_ACCESS_ENUMERATE)
#define SERVER_EXECUTE (STANDARD_RIGHTS_EXECUTE | SERVER_ACCESS_ENUMERATE)

#define PRINTER_ENUM_DEFAULT 0x00000001u
#define PRINTER_ENUM_LOCAL 0x00000002u
#define PRINTER_ENUM_CONNECTIONS 0x00000004u
// An alias of PRINTER_ENUM_CONNECTIONS. Local printers and connections together are 2 | 4 = 6.
#define PRINTER_ENUM_FAVORITE 0x00000004u
#define PRINTER_ENUM_NAME 0x00000008u
#define PRINTER_ENUM_REMOTE 0x00000010u
#define PRINTER_ENUM_SHARED 0x00000020u
#define PRINTER_ENUM_NETWORK 0x00000040u
#define PRINTER_ENUM_ICON8 0x00800000u

// SetPrinterW level 0 commands.
#define PRINTER_CONTROL_PAUSE 1
#define PRINTER_CONTROL_RESUME 2
#define PRINTER_CONTROL_PURGE 3
#define PRINTER_CONTROL_SET_STATUS 4

// PRINTER_INFO_7 actions.
#define DSPRINT_PUBLISH 0x00000001u
#define DSPRINT_UPDATE 0x00000002u
#define DSPRINT_UNPUBLISH 0x00000004u
#define DSPRINT_REPUBLISH 0x00000008u

// This counts characters, and its match with the 220 bytes of DEVMODEW is chance. For a connection
// the name includes the server part.
#define MAX_PRINTER_NAME 220

typedef struct _PRINTER_DEFAULTSW {
  LPWSTR pDatatype;
  LPDEVMODEW pDevMode;
  ACCESS_MASK DesiredAccess;
} PRINTER_DEFAULTSW, *PPRINTER_DEFAULTSW, *LPPRINTER_DEFAULTSW;
static_assert(sizeof(PRINTER_DEFAULTSW) == 24);

typedef struct _PRINTER_INFO_1W {
  DWORD Flags;
  LPWSTR pDescription;
  LPWSTR pName;
  LPWSTR pComment;
} PRINTER_INFO_1W, *PPRINTER_INFO_1W, *LPPRINTER_INFO_1W;
static_assert(sizeof(PRINTER_INFO_1W) == 32);

// The thirteen pointers fill bytes 0 to 103 and the eight DWORDs bytes 104 to 135. When a printer
// is read, the strings and device mode sit in the caller's buffer behind the record, so the
// pointers are good only while that buffer stays in place.
typedef struct _PRINTER_INFO_2W {
  LPWSTR pServerName;
  LPWSTR pPrinterName;
  LPWSTR pShareName;
  LPWSTR pPortName;
  LPWSTR pDriverName;
  LPWSTR pComment;
  LPWSTR pLocation;
  LPDEVMODEW pDevMode;
  LPWSTR pSepFile;
  LPWSTR pPrintProcessor;
  LPWSTR pDatatype;
  LPWSTR pParameters;
  // PrinterRecord has no counterpart for this field, nor for cJobs and AveragePPM below, so a
  // value for them cannot come from the stored printer file alone.
  PVOID pSecurityDescriptor;
  DWORD Attributes;
  DWORD Priority;
  DWORD DefaultPriority;
  // StartTime and UntilTime are minutes after midnight UTC, so 480 is 08:00. PrinterRecord starts
  // both at 0, an equal pair that sets no limit on the hours.
  DWORD StartTime;
  DWORD UntilTime;
  DWORD Status;
  DWORD cJobs;
  DWORD AveragePPM;
} PRINTER_INFO_2W, *PPRINTER_INFO_2W, *LPPRINTER_INFO_2W;
static_assert(sizeof(PRINTER_INFO_2W) == 136);
static_assert(offsetof(PRINTER_INFO_2W, pDevMode) == 56);
static_assert(offsetof(PRINTER_INFO_2W, Attributes) == 104);
static_assert(offsetof(PRINTER_INFO_2W, AveragePPM) == 132);

typedef struct _PRINTER_INFO_4W {
  // Name first, then server: the reverse of PRINTER_INFO_2W. Both are LPWSTR, so the compiler will
  // not notice a swap when code is carried from one level to the other.
  LPWSTR pPrinterName;
  LPWSTR pServerName;
  DWORD Attributes;
} PRINTER_INFO_4W, *PPRINTER_INFO_4W, *LPPRINTER_INFO_4W;
static_assert(sizeof(PRINTER_INFO_4W) == 24);

typedef struct _PRINTER_INFO_5W {
  LPWSTR pPrinterName;
  LPWSTR pPortName;
  DWORD Attributes;
  // Milliseconds, as is the next field. A new PrinterRecord has 15000 and 45000, that is 15 and 45
  // seconds.
  DWORD DeviceNotSelectedTimeout;
  DWORD TransmissionRetryTimeout;
} PRINTER_INFO_5W, *PPRINTER_INFO_5W, *LPPRINTER_INFO_5W;
static_assert(sizeof(PRINTER_INFO_5W) == 32);

typedef struct _PRINTER_INFO_7W {
  LPWSTR pszObjectGUID;
  DWORD dwAction;
} PRINTER_INFO_7W, *PPRINTER_INFO_7W, *LPPRINTER_INFO_7W;
static_assert(sizeof(PRINTER_INFO_7W) == 16);

typedef struct _PRINTER_INFO_8W {
  LPDEVMODEW pDevMode;
} PRINTER_INFO_8W, *PPRINTER_INFO_8W, *LPPRINTER_INFO_8W;
// Levels 8 and 9 have the same layout, so only the Level argument separates them: 8 is the
// printer's default device mode, 9 the calling user's own, matching devMode and userDevModes in
// PrinterRecord.
typedef struct _PRINTER_INFO_9W {
  LPDEVMODEW pDevMode;
} PRINTER_INFO_9W, *PPRINTER_INFO_9W, *LPPRINTER_INFO_9W;
static_assert(sizeof(PRINTER_INFO_8W) == 8 && sizeof(PRINTER_INFO_9W) == 8);

// ---------------------------------------------------------------------------------------
// Drivers.
typedef struct _DRIVER_INFO_1W {
  LPWSTR pName;
} DRIVER_INFO_1W, *PDRIVER_INFO_1W, *LPDRIVER_INFO_1W;
static_assert(sizeof(DRIVER_INFO_1W) == 8);

typedef struct _DRIVER_INFO_2W {
  DWORD cVersion;
  LPWSTR pName;
  LPWSTR pEnvironment;
  LPWSTR pDriverPath;
  LPWSTR pDataFile;
  LPWSTR pConfigFile;
} DRIVER_INFO_2W, *PDRIVER_INFO_2W, *LPDRIVER_INFO_2W;
static_assert(sizeof(DRIVER_INFO_2W) == 48);

typedef struct _DRIVER_INFO_3W {
  DWORD cVersion;
  LPWSTR pName;
  LPWSTR pEnvironment;
  LPWSTR pDriverPath;
  LPWSTR pDataFile;
  LPWSTR pConfigFile;
  LPWSTR pHelpFile;
  // A list in one buffer: each name ends with a zero and one more zero ends the list. "a.dll" and
  // "b.dll" take 6 + 6 + 1 = 13 characters, 26 bytes. Measuring it with a plain string length
  // would stop after the first name.
  LPWSTR pDependentFiles;
  LPWSTR pMonitorName;
  LPWSTR pDefaultDataType;
} DRIVER_INFO_3W, *PDRIVER_INFO_3W, *LPDRIVER_INFO_3W;
static_assert(sizeof(DRIVER_INFO_3W) == 80);
// Offset 48 is exactly where DRIVER_INFO_2W ends: level 3 begins with all of level 2's fields in
// the same places.
static_assert(offsetof(DRIVER_INFO_3W, pHelpFile) == 48);
static_assert(offsetof(DRIVER_INFO_3W, pDefaultDataType) == 72);

// The environment of this machine's drivers.
#define ZUNT_SPOOLER_ENVIRONMENT u"Windows x64"

// AddPrinterDriverEx flags.
#define APD_STRICT_UPGRADE 0x00000001u
#define APD_STRICT_DOWNGRADE 0x00000002u
#define APD_COPY_ALL_FILES 0x00000004u
#define APD_COPY_NEW_FILES 0x00000008u

// ---------------------------------------------------------------------------------------
// Forms.
// ZUNT-DEPARTURE: AddFormW and DeleteFormW are absent; the forms are the machine's fixed
// list, which the driver only reads (EnumFormsW, GetFormW).
#define FORM_USER 0x00000000u
// FORM_USER is 0, so it cannot be tested with a mask; a user form is one with neither this bit nor
// FORM_PRINTER.
#define FORM_BUILTIN 0x00000001u
#define FORM_PRINTER 0x00000002u

typedef struct _FORM_INFO_1W {
  DWORD Flags;
  LPWSTR pName;
  // Forms are measured in thousandths of a millimetre, device modes in tenths. A4 is 210000 by
  // 297000 here, and dividing by 100 gives the 2100 and 2970 of dmPaperWidth and dmPaperLength.
  SIZEL Size;
  // Edges as coordinates on the sheet, not margin widths: a 4 mm margin on A4 gives left 4000 and
  // right 206000.
  RECTL ImageableArea;
} FORM_INFO_1W, *PFORM_INFO_1W, *LPFORM_INFO_1W;
static_assert(sizeof(FORM_INFO_1W) == 40);
static_assert(offsetof(FORM_INFO_1W, Size) == 16);
static_assert(offsetof(FORM_INFO_1W, ImageableArea) == 24);

// ---------------------------------------------------------------------------------------
// Jobs and documents.
#define JOB_STATUS_PAUSED 0x00000001u
// The first three bits agree with the printer's status bits, the later ones do not: 0x10 is
// printing for a job but paper out for a printer, and offline is 0x20 here against 0x80 there. A
// status cannot be passed from one to the other unchanged.
#define JOB_STATUS_ERROR 0x00000002u
#define JOB_STATUS_DELETING 0x00000004u
#define JOB_STATUS_SPOOLING 0x00000008u
#define JOB_STATUS_PRINTING 0x00000010u
#define JOB_STATUS_OFFLINE 0x00000020u
#define JOB_STATUS_PAPEROUT 0x00000040u
#define JOB_STATUS_PRINTED 0x00000080u
#define JOB_STATUS_DELETED 0x00000100u
#define JOB_STATUS_COMPLETE 0x00001000u

// Zero lies outside the valid range of 1 to 99, so code that accepts it as "not given" has to test
// for it before checking the range.
#define NO_PRIORITY 0
#define MAX_PRIORITY 99
#define MIN_PRIORITY 1
#define DEF_PRIORITY 1

typedef struct _JOB_INFO_1W {
  // Job ids come from the counter shared with printers and drivers, so consecutive jobs need not
  // have consecutive numbers. The store's ids have 64 bits, and this field can show only those up
  // to 4294967295.
  DWORD JobId;
  LPWSTR pPrinterName;
  LPWSTR pMachineName;
  LPWSTR pUserName;
  LPWSTR pDocument;
  LPWSTR pDatatype;
  LPWSTR pStatus;
  DWORD Status;
  DWORD Priority;
  // JobRecord holds no position; it follows from the job's place among the printer's other jobs
  // and changes as they leave.
  DWORD Position;
  DWORD TotalPages;
  DWORD PagesPrinted;
  SYSTEMTIME Submitted;
} JOB_INFO_1W, *PJOB_INFO_1W, *LPJOB_INFO_1W;
static_assert(sizeof(JOB_INFO_1W) == 96);
static_assert(offsetof(JOB_INFO_1W, Status) == 56);
// 8 + 6 * 8 = 56 for Status, then five DWORDs reach 76. SYSTEMTIME ends at 92, and four bytes of
// tail padding make the 96 that separates array entries.
static_assert(offsetof(JOB_INFO_1W, Submitted) == 76);

typedef struct _JOB_INFO_2W {
  DWORD JobId;
  LPWSTR pPrinterName;
  LPWSTR pMachineName;
  LPWSTR pUserName;
  LPWSTR pDocument;
  LPWSTR pNotifyName;
  LPWSTR pDatatype;
  LPWSTR pPrintProcessor;
  LPWSTR pParameters;
  LPWSTR pDriverName;
  LPDEVMODEW pDevMode;
  LPWSTR pStatus;
  PVOID pSecurityDescriptor;
  DWORD Status;
  DWORD Priority;
  DWORD Position;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD TotalPages;
  DWORD Size;
  SYSTEMTIME Submitted;
  DWORD Time;
  // PagesPrinted comes after Submitted and Time here, but before Submitted in JOB_INFO_1W, so the
  // tails of the two levels cannot be copied as one block.
  DWORD PagesPrinted;
} JOB_INFO_2W, *PJOB_INFO_2W, *LPJOB_INFO_2W;
static_assert(sizeof(JOB_INFO_2W) == 160);
static_assert(offsetof(JOB_INFO_2W, pDevMode) == 80);
static_assert(offsetof(JOB_INFO_2W, Status) == 104);
static_assert(offsetof(JOB_INFO_2W, Submitted) == 132);
static_assert(offsetof(JOB_INFO_2W, PagesPrinted) == 152);

typedef struct _DOC_INFO_1W {
  LPWSTR pDocName;
  LPWSTR pOutputFile;
  LPWSTR pDatatype;
} DOC_INFO_1W, *PDOC_INFO_1W, *LPDOC_INFO_1W;
static_assert(sizeof(DOC_INFO_1W) == 24);

// One value of EnumPrinterDataExW; names and data follow the array in the same buffer.
typedef struct _PRINTER_ENUM_VALUESW {
  LPWSTR pValueName;
  // For a value named "Depth" this is (5 + 1) * 2 = 12.
  DWORD cbValueName;  // bytes, the terminating zero included
  DWORD dwType;
  LPBYTE pData;
  DWORD cbData;
} PRINTER_ENUM_VALUESW, *PPRINTER_ENUM_VALUESW;
// The tail padding after cbData counts in the array: with three values the names and data can
// start no earlier than byte 96.
static_assert(sizeof(PRINTER_ENUM_VALUESW) == 32);
static_assert(offsetof(PRINTER_ENUM_VALUESW, pData) == 16);

// The key of the printer data that GetPrinterDataW and SetPrinterDataW work on.
#define SPLREG_PRINTER_DRIVER_DATA u"PrinterDriverData"

// ---------------------------------------------------------------------------------------
// Functions.
WINAPI_EXPORT BOOL WINAPI OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault);
// A handle value can be handed out again after it is closed, so a stale copy may come to mean
// another printer. Drop every copy at the close.
WINAPI_EXPORT BOOL WINAPI ClosePrinter(HANDLE hPrinter);
// The result is an open handle that the caller must close with ClosePrinter, or null on failure.
WINAPI_EXPORT HANDLE WINAPI AddPrinterW(LPWSTR pName, DWORD Level, LPBYTE pPrinter);
WINAPI_EXPORT BOOL WINAPI DeletePrinter(HANDLE hPrinter);
// Call once to learn pcbNeeded, then again with a buffer of that many bytes. Printers can be added
// between the two calls, so the second may again report too little room and has to be repeated.
WINAPI_EXPORT BOOL WINAPI EnumPrintersW(DWORD Flags, LPWSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf,
                                        LPDWORD pcbNeeded, LPDWORD pcReturned);
WINAPI_EXPORT BOOL WINAPI GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded);
WINAPI_EXPORT BOOL WINAPI SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command);

// The printer-data functions return an error code, not a BOOL: success is 0, so testing the result
// the way GetPrinterW is tested turns the meaning round. A short buffer is reported as
// ERROR_MORE_DATA, with the size in pcbNeeded.
WINAPI_EXPORT DWORD WINAPI GetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData,
                                           DWORD nSize, LPDWORD pcbNeeded);
WINAPI_EXPORT DWORD WINAPI GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType,
                                             LPBYTE pData, DWORD nSize, LPDWORD pcbNeeded);
// cbData counts bytes, and a string's terminating zero belongs in it: "A4" as REG_SZ is (2 + 1) *
// 2 = 6.
WINAPI_EXPORT DWORD WINAPI SetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, DWORD Type, LPBYTE pData,
                                           DWORD cbData);
WINAPI_EXPORT DWORD WINAPI SetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, DWORD Type,
                                             LPBYTE pData, DWORD cbData);
WINAPI_EXPORT DWORD WINAPI DeletePrinterDataW(HANDLE hPrinter, LPWSTR pValueName);
WINAPI_EXPORT DWORD WINAPI DeletePrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName);
WINAPI_EXPORT DWORD WINAPI EnumPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPBYTE pEnumValues, DWORD cbEnumValues,
                                              LPDWORD pcbEnumValues, LPDWORD pnEnumValues);
// Deleting a value moves the later ones down by one, as the store erases it from its list. A loop
// that deletes while it counts dwIndex upward skips the value after each deleted one; stay at the
// same index or work from the end.
WINAPI_EXPORT DWORD WINAPI EnumPrinterDataW(HANDLE hPrinter, DWORD dwIndex, LPWSTR pValueName, DWORD cbValueName,
                                            LPDWORD pcbValueName, LPDWORD pType, LPBYTE pData, DWORD cbData,
                                            LPDWORD pcbData);

WINAPI_EXPORT BOOL WINAPI AddPrinterDriverW(LPWSTR pName, DWORD Level, LPBYTE pDriverInfo);
WINAPI_EXPORT BOOL WINAPI DeletePrinterDriverW(LPWSTR pName, LPWSTR pEnvironment, LPWSTR pDriverName);
WINAPI_EXPORT BOOL WINAPI GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo,
                                            DWORD cbBuf, LPDWORD pcbNeeded);
WINAPI_EXPORT BOOL WINAPI EnumPrinterDriversW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo,
                                              DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned);
// The output is a bare path string, not a record with pointers, and cbBuf still counts bytes.
WINAPI_EXPORT BOOL WINAPI GetPrinterDriverDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level,
                                                     LPBYTE pDriverDirectory, DWORD cbBuf, LPDWORD pcbNeeded);

WINAPI_EXPORT BOOL WINAPI EnumFormsW(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded,
                                     LPDWORD pcReturned);
WINAPI_EXPORT BOOL WINAPI GetFormW(HANDLE hPrinter, LPWSTR pFormName, DWORD Level, LPBYTE pForm, DWORD cbBuf,
                                   LPDWORD pcbNeeded);

// The answer is the job's id, or 0 on failure. A document runs StartDocPrinterW, then
// StartPagePrinter, WritePrinter and EndPagePrinter for each page, then EndDocPrinter, all on the
// same handle.
WINAPI_EXPORT DWORD WINAPI StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo);
WINAPI_EXPORT BOOL WINAPI StartPagePrinter(HANDLE hPrinter);
// Compare pcWritten with cbBuf as well as testing the result, and continue from the byte after the
// last one taken when it is smaller.
WINAPI_EXPORT BOOL WINAPI WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten);
WINAPI_EXPORT BOOL WINAPI EndPagePrinter(HANDLE hPrinter);
WINAPI_EXPORT BOOL WINAPI EndDocPrinter(HANDLE hPrinter);
// Ends the document by discarding its spooled data, where EndDocPrinter completes the job.
WINAPI_EXPORT BOOL WINAPI AbortPrinter(HANDLE hPrinter);
// Opens the printer pDevice, loads its driver's ConfigFile (the interface library) and
// answers what its DrvDeviceCapabilities answers for fwCapability (-1 when the printer
// does not open or the library or its export cannot be had). pPort is not used. The
// interface library stays loaded once used, so a burst of queries finds it in place.
WINAPI_EXPORT int WINAPI DeviceCapabilitiesW(LPCWSTR pDevice, LPCWSTR pPort, WORD fwCapability, LPWSTR pOutput,
                                             const DEVMODEW* pDevMode);
// The printer's device mode through its interface library's DrvDocumentPropertySheets:
// fMode 0 or no output answers the size; DM_IN_PROMPT shows the document sheet through
// the property-sheet service (IDOK or IDCANCEL); otherwise the driver's no-UI answer
// (IDOK, or its negative answer). The output buffer is taken to hold the driver's size.
// With no hPrinter the printer pDeviceName is opened for the call.
WINAPI_EXPORT LONG WINAPI DocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName,
                                              PDEVMODEW pDevModeOutput, PDEVMODEW pDevModeInput, DWORD fMode);
// The advanced document sheet (DM_IN_PROMPT | DM_OUT_BUFFER | DM_ADVANCED): 1 after OK,
// else 0; without an output, the size.
WINAPI_EXPORT LONG WINAPI AdvancedDocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName,
                                                      PDEVMODEW pDevModeOutput, PDEVMODEW pDevModeInput);
// The printer-properties sheet: the library's PrinterProperties entry, or its device sheet
// through the property-sheet service.
WINAPI_EXPORT BOOL WINAPI PrinterProperties(HWND hWnd, HANDLE hPrinter);

// Level 1 or 2 selects the record type written to pJob, and JobId is the number StartDocPrinterW
// gave.
WINAPI_EXPORT BOOL WINAPI GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf,
                                  LPDWORD pcbNeeded);

// Stand-in administration (not Windows): records a connection to a printer shared by
// another computer, as the spooler keeps it after AddPrinterConnection. The record carries
// serverName ("\\SERVER") and the name "\\SERVER\<pPrinterName>"; the driver must be
// installed on this machine. Returns TRUE, or FALSE with the same errors as AddPrinterW.
WINAPI_EXPORT BOOL ZuntAddPrinterConnection(LPCWSTR serverName, const PRINTER_INFO_2W* info);
// Stand-in administration (not Windows): the number of spooler calls this process made
// with a printer handle it had closed (and that was not handed out again) since it started.
WINAPI_EXPORT long ZuntClosedPrinterHandleCalls();
// Stand-in administration (not Windows): the number of OpenPrinterW calls this process
// made since it started, DeviceCapabilitiesW's own included.
WINAPI_EXPORT long ZuntOpenPrinterCalls();
