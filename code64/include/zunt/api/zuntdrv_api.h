// The settings API of the service library zuntexc.dll, as an outside application sees
// it: the ZUNTDrv* exports (looked up by name with GetProcAddress), the records they
// exchange and the error codes that ZUNTDrvGetLastError answers. Everything here is a
// fixed interface: the records are little-endian and their offsets never move.
//
// Calling order: ZUNTDrvCheckAPIVer (the version the printer's model offers), ZUNTDrvInit
// (the application's own version, once per process), ZUNTDrvEnable (a handle on one
// printer), any of the other calls on the handle, ZUNTDrvDisable.
#pragma once
#include <cstddef>
#include <cstdint>

// --- Handles and versions --------------------------------------------------------------

// A handle is of pointer width; 0 is no handle.
using ZuntDrvHandle = std::intptr_t;

// The highest interface version this library offers.
inline constexpr std::int32_t kZuntDrvApiVersionMax = 16;

// The record of ZUNTDrvInit.
struct ZuntDrvInitRecord {
    std::uint32_t reserved;       // not read
    std::int32_t callerVersion;   // the interface version the application was written for
};
static_assert(sizeof(ZuntDrvInitRecord) == 8);
static_assert(offsetof(ZuntDrvInitRecord, callerVersion) == 4);

// --- Error codes (ZUNTDrvGetLastError, from interface version 9 on) ---------------------

inline constexpr std::int32_t kZuntDrvErrorNone = 0;
inline constexpr std::int32_t kZuntDrvErrorNoAction = 1;           // no device-mode action in the flags
inline constexpr std::int32_t kZuntDrvErrorUnsupported = 2;        // id unsupported, disabled or needs a later version
inline constexpr std::int32_t kZuntDrvErrorNotOffered = 3;         // the model does not offer this list
inline constexpr std::int32_t kZuntDrvErrorMissingInput = 5;       // status record or input device mode missing or refused
inline constexpr std::int32_t kZuntDrvErrorVersionTooNew = 6;      // the caller's structure version is later than the driver's
inline constexpr std::int32_t kZuntDrvErrorRefused = 7;            // the option rules or a handler refused the change
inline constexpr std::int32_t kZuntDrvErrorHandler8 = 8;           // codes 8-15: reasons of single status items
inline constexpr std::int32_t kZuntDrvErrorFontMissing = 8;       // statuses 16, 47, 55: the font is not installed
inline constexpr std::int32_t kZuntDrvErrorNoWorkingStamp = 9;    // status 16: no working watermark saved yet
inline constexpr std::int32_t kZuntDrvErrorFileRefused = 10;      // status 16: the image or overlay file is not usable
inline constexpr std::int32_t kZuntDrvErrorSettingsFile = 10;      // status 1: the path is not absolute or the file is missing
inline constexpr std::int32_t kZuntDrvErrorPrintMethodText = 11;   // status 10: a name or password with a character it may not hold
inline constexpr std::int32_t kZuntDrvErrorSelectorSet = 12;      // status 50: the selector cannot be set at this version
inline constexpr std::int32_t kZuntDrvErrorSelectorRead = 13;     // status 50: the selector cannot be read at this version
inline constexpr std::int32_t kZuntDrvErrorNotAdministrator = 14;  // statuses 50, 60: the caller is no administrator
inline constexpr std::int32_t kZuntDrvErrorCustomPaper = 15;       // statuses 7, 8: the custom size conflicts with the printer
inline constexpr std::int32_t kZuntDrvErrorHandler15 = 15;
inline constexpr std::int32_t kZuntDrvErrorGeneral = 100;          // general failure
inline constexpr std::int32_t kZuntDrvErrorDevice = 200;           // device communication failed
inline constexpr std::int32_t kZuntDrvErrorDeviceMemory = 201;
inline constexpr std::int32_t kZuntDrvErrorDeviceEnvironment = 202;
inline constexpr std::int32_t kZuntDrvErrorMacroFixed = 1000;      // colour settings fixed by the user macro
inline constexpr std::int32_t kZuntDrvErrorHandler1001 = 1001;     // a status item's own reason
inline constexpr std::int32_t kZuntDrvErrorLoadFailed = 1001;     // status 1: the settings file could not be loaded
inline constexpr std::int32_t kZuntDrvErrorTerminalClient = 1002;  // job actions fixed on a terminal-server client

// --- Capabilities -----------------------------------------------------------------------

// ZUNTDrvGetCaps ids beyond the numbered capabilities.
inline constexpr std::uint32_t kZuntDrvCapsStatusBitmap = 0;          // the supported-status bitmap
inline constexpr std::uint32_t kZuntDrvCapsGatherAll = 0x80000001u;   // answers an AllCapsRecord*
inline constexpr std::uint32_t kZuntDrvCapsFreeAll = 0x80000002u;     // frees the record given as buffer
inline constexpr std::uint32_t kZuntDrvCapsMachineColor = 0x30000u;

// Id bitmaps: the bit of id n is 0x80 >> ((n - 1) % 8) of byte (n - 1) / 8. 32 bytes
// below interface version 6, else 64.
inline constexpr bool ZuntDrvBitmapHas(const std::uint8_t* bitmap, std::uint32_t id) {
    return id >= 1 && id <= 512 && (bitmap[(id - 1) / 8] & (0x80u >> ((id - 1) % 8))) != 0;
}

// --- Status records -----------------------------------------------------------------------

// The record of the single-value statuses (and of several others): status 54 answers the
// authentication mode in `value` (kZuntDrvAuthOff, On, Secure), status 61 the load-share
// value in API terms.
struct StatusValueRecord {
    std::uint32_t version;  // structure version (written by ZUNTDrvGetStatus)
    std::uint32_t value;    // the item's stored value
    std::uint8_t reserved[24];
};
static_assert(sizeof(StatusValueRecord) == 32);
static_assert(offsetof(StatusValueRecord, value) == 4);
static_assert(offsetof(StatusValueRecord, reserved) == 8);

// Status 1: a settings file, loaded by a set; a get describes it without applying it.
struct StatusSettingsFileRecord {
    std::uint32_t version;
    char path[260];          // absolute path of the settings file, ANSI, ended by 0
    char presetName[37];     // filled by a get
    char presetComment[513]; // filled by a get; line breaks as CR LF
    std::uint8_t reserved[10];
};
static_assert(sizeof(StatusSettingsFileRecord) == 824);
static_assert(offsetof(StatusSettingsFileRecord, path) == 4);
static_assert(offsetof(StatusSettingsFileRecord, presetName) == 264);
static_assert(offsetof(StatusSettingsFileRecord, presetComment) == 301);
static_assert(offsetof(StatusSettingsFileRecord, reserved) == 814);

// Status 56: a preset of the printer's list (version 2 only). A get names preset `number`
// (counted from 1; 0 asks for the current one); a set applies it.
struct StatusPresetRecord {
    std::uint32_t version;
    std::uint8_t reserved1[260];
    char name[37];       // filled by a get
    char comment[513];   // filled by a get; line breaks as CR LF
    std::uint8_t reserved2[2];
    std::uint32_t number;
    std::uint8_t reserved3[4];
};
static_assert(sizeof(StatusPresetRecord) == 824);
static_assert(offsetof(StatusPresetRecord, name) == 264);
static_assert(offsetof(StatusPresetRecord, comment) == 301);
static_assert(offsetof(StatusPresetRecord, number) == 816);
static_assert(offsetof(StatusPresetRecord, reserved2) == 814);
static_assert(offsetof(StatusPresetRecord, reserved3) == 820);

// Lengths in status records are display units: 0.1 mm when the settings are metric,
// else 1/100 inch.

// Status 7: the paper (versions 1 and 2).
inline constexpr std::uint32_t kZuntDrvPaperCustom = 256;
struct StatusPaperRecord {
    std::uint32_t version;
    std::uint32_t paper;        // the stored dmPaperSize; 256 custom size
    std::int32_t width;         // custom size: a set swaps the two when the length is the shorter
    std::int32_t length;
    std::uint32_t orientation;  // custom size orientation (version 2)
    std::uint8_t reserved[12];
};
static_assert(sizeof(StatusPaperRecord) == 32);
static_assert(offsetof(StatusPaperRecord, paper) == 4);
static_assert(offsetof(StatusPaperRecord, width) == 8);
static_assert(offsetof(StatusPaperRecord, length) == 12);
static_assert(offsetof(StatusPaperRecord, orientation) == 16);

// Status 8: the output paper (versions 1 to 3).
inline constexpr std::uint32_t kZuntDrvOutputPaperCustom = 448;
inline constexpr std::uint32_t kZuntDrvOutputPaperSameAsInput = 1024;
struct StatusOutputPaperRecord {
    std::uint32_t version;
    std::uint32_t paper;        // 1024 the input paper, 448 output custom size
    std::int32_t width;         // version 2 on
    std::int32_t length;        // version 2 on
    std::uint32_t orientation;  // output custom size orientation (version 3)
    std::uint8_t reserved[12];
};
static_assert(sizeof(StatusOutputPaperRecord) == 32);
static_assert(offsetof(StatusOutputPaperRecord, paper) == 4);
static_assert(offsetof(StatusOutputPaperRecord, width) == 8);
static_assert(offsetof(StatusOutputPaperRecord, length) == 12);
static_assert(offsetof(StatusOutputPaperRecord, orientation) == 16);

// Status 10: the print method and the texts it needs (version 1 392 bytes, 2 408, 3 484).
// A set takes the texts whose flag bits are given; a get sets the flags it can fill.
inline constexpr std::uint32_t kZuntDrvPrintFlagUserId = 0x1;
inline constexpr std::uint32_t kZuntDrvPrintFlagJobPassword4 = 0x2;
inline constexpr std::uint32_t kZuntDrvPrintFlagStoredPassword4 = 0x4;
inline constexpr std::uint32_t kZuntDrvPrintFlagOwner = 0x8;
inline constexpr std::uint32_t kZuntDrvPrintFlagDocument = 0x10;            // method 3
inline constexpr std::uint32_t kZuntDrvPrintFlagMergeFile = 0x20;
inline constexpr std::uint32_t kZuntDrvPrintFlagOverlay = 0x40;
inline constexpr std::uint32_t kZuntDrvPrintFlagJobPassword8 = 0x80;         // version 2 on
inline constexpr std::uint32_t kZuntDrvPrintFlagStoredPassword8 = 0x100;     // method 3, version 2 on
inline constexpr std::uint32_t kZuntDrvPrintFlagDocument8 = 0x200;           // method 8
inline constexpr std::uint32_t kZuntDrvPrintFlagDocument9 = 0x400;           // method 9
inline constexpr std::uint32_t kZuntDrvPrintFlagStoredPassword9 = 0x800;     // method 9
inline constexpr std::uint32_t kZuntDrvPrintFlagDocument10 = 0x1000;         // method 10
inline constexpr std::uint32_t kZuntDrvPrintFlagStoredPassword10 = 0x2000;   // method 10
inline constexpr std::uint32_t kZuntDrvPrintFlagSharedData = 0x4000;         // methods 9, 10, version 3
struct StatusPrintMethodRecord {
    std::uint32_t version;
    std::uint32_t method;          // the stored zdmPrnMethod
    std::uint32_t flags;
    char userId[9];                // letters and digits
    char jobPassword4[5];          // method 1: exactly 4 digits
    char storedPassword4[5];       // method 3: empty or 4 digits
    char ownerName[17];
    char documentName[17];
    char mergeFileName[65];        // a plain file name
    char overlayPath[260];         // a path of a .zpo file
    char jobPassword8[9];          // version 2 on: 4 to 8 digits
    char storedPassword8[9];       // version 2 on: empty or 4 to 8 digits
    char documentName2[17];        // version 3: copies filled by a get
    char documentName3[17];
    char storedPassword2[9];
    char documentName4[17];
    char storedPassword3[9];
    std::uint8_t reserved[3];
    std::uint32_t sharedPrinterData;  // version 3
};
static_assert(sizeof(StatusPrintMethodRecord) == 484);
static_assert(offsetof(StatusPrintMethodRecord, flags) == 8);
static_assert(offsetof(StatusPrintMethodRecord, userId) == 12);
static_assert(offsetof(StatusPrintMethodRecord, jobPassword4) == 21);
static_assert(offsetof(StatusPrintMethodRecord, storedPassword4) == 26);
static_assert(offsetof(StatusPrintMethodRecord, ownerName) == 31);
static_assert(offsetof(StatusPrintMethodRecord, documentName) == 48);
static_assert(offsetof(StatusPrintMethodRecord, mergeFileName) == 65);
static_assert(offsetof(StatusPrintMethodRecord, overlayPath) == 130);
static_assert(offsetof(StatusPrintMethodRecord, jobPassword8) == 390);
static_assert(offsetof(StatusPrintMethodRecord, storedPassword8) == 399);
static_assert(offsetof(StatusPrintMethodRecord, documentName2) == 408);
static_assert(offsetof(StatusPrintMethodRecord, documentName3) == 425);
static_assert(offsetof(StatusPrintMethodRecord, storedPassword2) == 442);
static_assert(offsetof(StatusPrintMethodRecord, documentName4) == 451);
static_assert(offsetof(StatusPrintMethodRecord, storedPassword3) == 468);
static_assert(offsetof(StatusPrintMethodRecord, sharedPrinterData) == 480);

// The 32-byte records of statuses 11 to 21: u32 fields from offset 4 and the function's
// on/off switch at offset 28 (a switch of 0 turns the function off and nothing else).
// Status 11: scaling (version 2 adds the centring).
struct StatusScaleRecord {
    std::uint32_t version;
    std::uint32_t type;
    std::uint32_t horizontal;
    std::uint32_t vertical;
    std::uint32_t centring;
    std::uint8_t reserved[8];
    std::uint32_t switchOn;
};
static_assert(sizeof(StatusScaleRecord) == 32);
static_assert(offsetof(StatusScaleRecord, switchOn) == 28);
static_assert(offsetof(StatusScaleRecord, type) == 4);
static_assert(offsetof(StatusScaleRecord, horizontal) == 8);
static_assert(offsetof(StatusScaleRecord, vertical) == 12);
static_assert(offsetof(StatusScaleRecord, centring) == 16);

// Status 12: the front cover.
struct StatusCoverRecord {
    std::uint32_t version;
    std::uint32_t type;
    std::uint32_t inputTray;
    std::uint8_t reserved[16];
    std::uint32_t switchOn;
};
static_assert(sizeof(StatusCoverRecord) == 32);
static_assert(offsetof(StatusCoverRecord, switchOn) == 28);
static_assert(offsetof(StatusCoverRecord, type) == 4);
static_assert(offsetof(StatusCoverRecord, inputTray) == 8);

// Status 13: the mark sheet.
struct StatusMarkSheetRecord {
    std::uint32_t version;
    std::uint32_t paperType;
    std::uint32_t inputTray;
    std::uint8_t reserved[16];
    std::uint32_t switchOn;
};
static_assert(sizeof(StatusMarkSheetRecord) == 32);
static_assert(offsetof(StatusMarkSheetRecord, switchOn) == 28);
static_assert(offsetof(StatusMarkSheetRecord, paperType) == 4);
static_assert(offsetof(StatusMarkSheetRecord, inputTray) == 8);

// Status 14: N-up (version 2 adds the frame line).
struct StatusNupRecord {
    std::uint32_t version;
    std::uint32_t type;
    std::uint32_t frameLine;
    std::uint8_t reserved[16];
    std::uint32_t switchOn;
};
static_assert(sizeof(StatusNupRecord) == 32);
static_assert(offsetof(StatusNupRecord, switchOn) == 28);
static_assert(offsetof(StatusNupRecord, type) == 4);
static_assert(offsetof(StatusNupRecord, frameLine) == 8);

// Status 15: duplex; binding margins in 0.1 mm.
struct StatusDuplexRecord {
    std::uint32_t version;
    std::uint32_t type;
    std::uint32_t marginOdd;
    std::uint32_t marginEven;
    std::uint8_t reserved[12];
    std::uint32_t switchOn;
};
static_assert(sizeof(StatusDuplexRecord) == 32);
static_assert(offsetof(StatusDuplexRecord, switchOn) == 28);
static_assert(offsetof(StatusDuplexRecord, type) == 4);
static_assert(offsetof(StatusDuplexRecord, marginOdd) == 8);
static_assert(offsetof(StatusDuplexRecord, marginEven) == 12);

// Status 16: the watermark definition, kept as the working stamp 256 of the settings INI
// (texts ANSI, ended by 0). Version 1 is 372 bytes, 2 (the tile fields) 412, 3 (two-plane
// and order) 420. Kinds: 0 none, 1 text, 2 image, 3 overlay, 128 printer stamp.
inline constexpr std::uint32_t kZuntDrvWatermarkText = 1;
inline constexpr std::uint32_t kZuntDrvWatermarkImage = 2;
inline constexpr std::uint32_t kZuntDrvWatermarkOverlay = 3;
inline constexpr std::uint32_t kZuntDrvWatermarkPrinterStamp = 128;
struct StatusWatermarkRecord {
    std::uint32_t version;
    std::uint32_t kind;
    std::uint32_t position;
    std::uint32_t opaque;
    std::uint32_t pages;
    std::uint32_t fontStyle;
    std::uint32_t effect;
    std::uint32_t colour;
    std::uint32_t density;      // 0-100
    std::uint32_t size;         // points (text) or percent (image)
    std::uint32_t angle;        // 0-359
    char text[33];
    char fontName[32];
    char path[260];             // image or overlay file; kind 128: a text of at most 32 bytes
    std::uint8_t reserved0[3];
    std::uint32_t linePitch;    // version 2 on
    std::uint32_t textPattern;
    std::uint32_t tilePattern;
    std::uint32_t tileColour;
    std::uint32_t tileDensity;
    std::uint32_t tileMask;
    std::uint32_t tileFlags;    // bit 0: rotated tiles
    std::uint32_t secretPattern;
    std::uint8_t reserved1[8];
    std::uint32_t twoPlane;     // version 3
    std::uint32_t order;
};
static_assert(sizeof(StatusWatermarkRecord) == 420);
static_assert(offsetof(StatusWatermarkRecord, kind) == 4);
static_assert(offsetof(StatusWatermarkRecord, angle) == 40);
static_assert(offsetof(StatusWatermarkRecord, text) == 44);
static_assert(offsetof(StatusWatermarkRecord, fontName) == 77);
static_assert(offsetof(StatusWatermarkRecord, path) == 109);
static_assert(offsetof(StatusWatermarkRecord, reserved0) == 369);
static_assert(offsetof(StatusWatermarkRecord, linePitch) == 372);
static_assert(offsetof(StatusWatermarkRecord, tileFlags) == 396);
static_assert(offsetof(StatusWatermarkRecord, secretPattern) == 400);
static_assert(offsetof(StatusWatermarkRecord, reserved1) == 404);
static_assert(offsetof(StatusWatermarkRecord, twoPlane) == 412);
static_assert(offsetof(StatusWatermarkRecord, order) == 416);
inline constexpr std::uint32_t kZuntDrvWatermarkSizeV1 = 372, kZuntDrvWatermarkSizeV2 = 412;

// Status 17: the watermark chosen: 256 that of status 16, else the stamp number + 1.
struct StatusWatermarkSelectRecord {
    std::uint32_t version;
    std::uint32_t watermark;
    std::uint8_t reserved[20];
    std::uint32_t switchOn;
};
static_assert(sizeof(StatusWatermarkSelectRecord) == 32);
static_assert(offsetof(StatusWatermarkSelectRecord, switchOn) == 28);
static_assert(offsetof(StatusWatermarkSelectRecord, watermark) == 4);

// Status 18: the margin shift in 0.1 mm (the set switches it on; no switch field is read).
struct StatusMarginShiftRecord {
    std::uint32_t version;
    std::uint32_t direction;
    std::uint32_t horizontal;
    std::uint32_t vertical;
    std::uint8_t reserved[12];
    std::uint32_t switchOn;
};
static_assert(sizeof(StatusMarginShiftRecord) == 32);
static_assert(offsetof(StatusMarginShiftRecord, switchOn) == 28);
static_assert(offsetof(StatusMarginShiftRecord, direction) == 4);
static_assert(offsetof(StatusMarginShiftRecord, horizontal) == 8);
static_assert(offsetof(StatusMarginShiftRecord, vertical) == 12);

// Status 19: sorting (version 2 adds the separation sheet and its cycle).
struct StatusSortRecord {
    std::uint32_t version;
    std::uint32_t type;
    std::uint32_t separationSheet;
    std::uint32_t separationCycle;
    std::uint8_t reserved[12];
    std::uint32_t switchOn;
};
static_assert(sizeof(StatusSortRecord) == 32);
static_assert(offsetof(StatusSortRecord, switchOn) == 28);
static_assert(offsetof(StatusSortRecord, type) == 4);
static_assert(offsetof(StatusSortRecord, separationSheet) == 8);
static_assert(offsetof(StatusSortRecord, separationCycle) == 12);

// Status 20 and 21: the staple or punch type.
struct StatusFinisherRecord {
    std::uint32_t version;
    std::uint32_t type;
    std::uint8_t reserved[20];
    std::uint32_t switchOn;
};
static_assert(sizeof(StatusFinisherRecord) == 32);
static_assert(offsetof(StatusFinisherRecord, switchOn) == 28);
static_assert(offsetof(StatusFinisherRecord, type) == 4);

// Status 35: the colour planes used (items of cyan, magenta, yellow, black); not all 0.
struct StatusPlaneRecord {
    std::uint32_t version;
    std::uint32_t cyan, magenta, yellow, black;
    std::uint8_t reserved[12];
};
static_assert(sizeof(StatusPlaneRecord) == 32);
static_assert(offsetof(StatusPlaneRecord, cyan) == 4);
static_assert(offsetof(StatusPlaneRecord, black) == 16);

// Statuses 39-42, 46, 267, 269: one colour adjustment. A set applies `value` to the page,
// or to one object class while the adjustment is per object; a get reports the page's
// value and the three object classes'.
struct StatusAdjustRecord {
    std::uint32_t version;
    std::uint8_t reserved0[4];
    std::int16_t value;
    std::int16_t text, line, image;  // get only
    std::uint8_t reserved1[16];
};
static_assert(sizeof(StatusAdjustRecord) == 32);
static_assert(offsetof(StatusAdjustRecord, value) == 8);
static_assert(offsetof(StatusAdjustRecord, text) == 10);
static_assert(offsetof(StatusAdjustRecord, line) == 12);
static_assert(offsetof(StatusAdjustRecord, image) == 14);

// Status 43: the colour balance (red, green, blue); a get adds each object class's.
struct StatusColorBalanceRecord {
    std::uint32_t version;
    std::uint8_t reserved[4];
    std::int16_t red, green, blue;
    std::int16_t textRed, textGreen, textBlue;
    std::int16_t lineRed, lineGreen, lineBlue;
    std::int16_t imageRed, imageGreen, imageBlue;
};
static_assert(sizeof(StatusColorBalanceRecord) == 32);
static_assert(offsetof(StatusColorBalanceRecord, red) == 8);
static_assert(offsetof(StatusColorBalanceRecord, textRed) == 14);
static_assert(offsetof(StatusColorBalanceRecord, lineRed) == 20);
static_assert(offsetof(StatusColorBalanceRecord, imageRed) == 26);

// Status 262: the print macros; with the switch on, the user print macro (160 = the
// user's own quality settings, kept as quality entry 128).
struct StatusMacroRecord {
    std::uint32_t version;
    std::uint32_t printMacro;
    std::uint32_t balanceMacro;
    std::uint32_t userPrintMacro;
    std::uint8_t reserved[12];
    std::uint32_t switchOn;
};
static_assert(sizeof(StatusMacroRecord) == 32);
static_assert(offsetof(StatusMacroRecord, userPrintMacro) == 12);
static_assert(offsetof(StatusMacroRecord, switchOn) == 28);

// Status 264 (toner save) and statuses 51 and 68: a value with its on/off switch.
struct StatusSwitchRecord {
    std::uint32_t version;
    std::uint32_t value;
    std::uint8_t reserved[20];
    std::uint32_t switchOn;
};
static_assert(sizeof(StatusSwitchRecord) == 32);
static_assert(offsetof(StatusSwitchRecord, value) == 4);
static_assert(offsetof(StatusSwitchRecord, switchOn) == 28);

// Status 28: the paper rotation (version 1); the rotation mode (2 on); the N-up and booklet
// layouts (3).
struct StatusRotationRecord {
    std::uint32_t version;
    std::uint32_t rotation;
    std::uint32_t mode;
    std::uint32_t nupLayout;
    std::uint32_t bookLayout;
    std::uint8_t reserved[12];
};
static_assert(sizeof(StatusRotationRecord) == 32);
static_assert(offsetof(StatusRotationRecord, mode) == 8);
static_assert(offsetof(StatusRotationRecord, bookLayout) == 16);

// Statuses 58 (manual-tray orientation switch, orientation), 70 (crop marks, first page's
// marks) and 71 (creep margins inside, outside, 0.1 mm): two values.
struct StatusPairRecord {
    std::uint32_t version;
    std::uint32_t first;
    std::uint32_t second;
    std::uint8_t reserved[20];
};
static_assert(sizeof(StatusPairRecord) == 32);
static_assert(offsetof(StatusPairRecord, second) == 8);

// Statuses 64 (back cover: modes 1-3) and 65 (reverse cover: modes 1-2); mode 0 is off.
struct StatusBackCoverRecord {
    std::uint32_t version;
    std::uint32_t mode;
    std::uint32_t inputTray;
    std::uint32_t printOutside;
    std::uint8_t reserved[16];
};
static_assert(sizeof(StatusBackCoverRecord) == 32);
static_assert(offsetof(StatusBackCoverRecord, printOutside) == 12);

// Status 79: folding (type 255 = off); flags bit 0 punch, bit 1 corner.
inline constexpr std::uint32_t kZuntDrvFoldingOff = 255;
struct StatusFoldingRecord {
    std::uint32_t version;
    std::uint32_t type;
    std::uint32_t subType;
    std::uint32_t flags;
    std::uint8_t reserved[16];
};
static_assert(sizeof(StatusFoldingRecord) == 32);
static_assert(offsetof(StatusFoldingRecord, subType) == 8);
static_assert(offsetof(StatusFoldingRecord, flags) == 12);

// Status 47: header and footer (version 1: 104 bytes from interface version 8; 2: 108 from
// 10). Flags: bit 0 the date, bit 1 the page number, bit 2 the text.
struct StatusHeaderFooterRecord {
    std::uint32_t version;
    std::uint32_t flags;
    char fontName[32];
    std::uint32_t fontSize;
    std::uint32_t datePosition, dateForm;
    std::uint32_t pagePosition, pageForm;
    std::uint32_t textPosition, textForm;  // form 2: the text below
    char text[36];                         // at most 32 characters
    std::uint32_t order;                   // version 2
};
static_assert(sizeof(StatusHeaderFooterRecord) == 108);
static_assert(offsetof(StatusHeaderFooterRecord, fontName) == 8);
static_assert(offsetof(StatusHeaderFooterRecord, fontSize) == 40);
static_assert(offsetof(StatusHeaderFooterRecord, datePosition) == 44);
static_assert(offsetof(StatusHeaderFooterRecord, textForm) == 64);
static_assert(offsetof(StatusHeaderFooterRecord, text) == 68);
static_assert(offsetof(StatusHeaderFooterRecord, order) == 104);

// Status 55: copy protection. Modes: 0 off, 1 copy guard only, 2 pattern with text, 3 copy
// guard with text. Position 64 repeats the text over the page; outline 0, 3 or 255 (white
// background).
struct StatusCopyProtectRecord {
    std::uint32_t version;
    std::uint32_t mode;
    std::uint32_t colour;
    std::uint32_t density;
    std::uint32_t tileMask;
    std::uint32_t switchPattern;
    char text[65];                 // at most 64 characters
    char fontName[32];
    std::uint8_t reserved0[3];
    std::uint32_t fontSize;
    std::uint32_t fontStyle;
    std::uint32_t angle;
    std::uint32_t position;
    std::uint32_t linePitch;
    std::uint32_t reverse;
    std::uint32_t outline;
    std::uint8_t reserved1[20];
};
static_assert(sizeof(StatusCopyProtectRecord) == 172);
static_assert(offsetof(StatusCopyProtectRecord, text) == 24);
static_assert(offsetof(StatusCopyProtectRecord, fontName) == 89);
static_assert(offsetof(StatusCopyProtectRecord, fontSize) == 124);
static_assert(offsetof(StatusCopyProtectRecord, position) == 136);
static_assert(offsetof(StatusCopyProtectRecord, outline) == 148);

// Status 67: chapters (version 1: 36 bytes from interface version 13; 2: 40 from 15).
// Operations of a set: 0 switch only, 1 add, 2 delete chapter `number`, 3 delete all.
struct StatusChapterRecord {
    std::uint32_t version;
    std::uint32_t switchOn;
    std::uint32_t operation;
    std::uint32_t count;       // get
    std::uint32_t number;      // from 1; a get's 0 describes none
    std::uint32_t firstPage;   // 1-30000
    std::uint32_t kind;        // 0, 1, or 3 (a page range, interface version 15)
    std::uint32_t tray;
    std::uint32_t printing;    // 0, 1, 2 (2 needs duplex)
    std::uint32_t lastPage;    // version 2, kind 3
};
static_assert(sizeof(StatusChapterRecord) == 40);
static_assert(offsetof(StatusChapterRecord, number) == 16);
static_assert(offsetof(StatusChapterRecord, printing) == 32);
static_assert(offsetof(StatusChapterRecord, lastPage) == 36);

// Status 26: the user ID of the job (laid out like version 1 of the print-method record).
// A get sets flag bit 0 when it reports a user ID.
inline constexpr std::uint32_t kZuntDrvUserIdReported = 0x1;
struct StatusUserIdRecord {
    std::uint32_t version;
    std::uint8_t reserved0[4];
    std::uint32_t flags;
    char userId[9];               // at most 8 ASCII letters and digits
    std::uint8_t reserved1[371];
};
static_assert(sizeof(StatusUserIdRecord) == 392);
static_assert(offsetof(StatusUserIdRecord, flags) == 8);
static_assert(offsetof(StatusUserIdRecord, userId) == 12);
static_assert(offsetof(StatusUserIdRecord, reserved1) == 21);

// Status 50: one record whose selector picks a small setting or text. Below a selector's
// lowest interface version a set does nothing and succeeds, a get fills nothing.
inline constexpr std::uint32_t kZuntDrvServiceVersions = 0;       // get: driver and core version texts
inline constexpr std::uint32_t kZuntDrvServiceUserCode = 246;     // `text`: 1 to 8 digits (version 13)
inline constexpr std::uint32_t kZuntDrvServiceStamp = 247;        // set: `value` a stamp number (version 12)
inline constexpr std::uint32_t kZuntDrvServicePunchNames = 248;   // get: the PJL names of the punch settings
inline constexpr std::uint32_t kZuntDrvServiceSwitchFirst = 249;  // 249-253 get: function switches in `value`
inline constexpr std::uint32_t kZuntDrvServiceSwitchLast = 253;
inline constexpr std::uint32_t kZuntDrvServicePrivateFlags = 254; // `value`: the private flags word (version 12)
inline constexpr std::uint32_t kZuntDrvServiceTrackingId = 256;   // `text`: at most 20 characters (version 10)
// Offsets 8-39 of the record: the driver version text of selector 0, or these numbers.
struct StatusServiceNumbers {
    std::uint8_t reserved0[16];
    std::uint32_t value;       // offset 24: selectors 246 (get: 1 the user code is usable), 247, 249-254;
                               // selector 248 the mode (0 size query, 1 fill)
    std::uint32_t size;        // offset 28, selector 248: mode 0 the list's size (out); mode 1 the
                               // buffer's address, its low half
    std::uint32_t bufferHigh;  // offset 32, selector 248 mode 1: the buffer address's high half
    std::uint8_t reserved1[4];
};
static_assert(sizeof(StatusServiceNumbers) == 32);
static_assert(offsetof(StatusServiceNumbers, value) == 16);
static_assert(offsetof(StatusServiceNumbers, size) == 20);
static_assert(offsetof(StatusServiceNumbers, bufferHigh) == 24);
struct StatusServiceRecord {
    std::uint32_t version;
    std::uint32_t selector;
    union {
        char driverVersion[32];         // selector 0: at most 31 characters
        StatusServiceNumbers numbers;
    };
    char text[260];  // selector 0 the core version; 246 the user code; 256 the tracking id (a
                     // 20-character id arrives without a terminator)
};
static_assert(sizeof(StatusServiceRecord) == 300);
static_assert(offsetof(StatusServiceRecord, selector) == 4);
static_assert(offsetof(StatusServiceRecord, driverVersion) == 8);
static_assert(offsetof(StatusServiceRecord, numbers) == 8);
static_assert(offsetof(StatusServiceRecord, text) == 40);

// The printer login's modes (statuses 54, 59, 60).
inline constexpr std::uint32_t kZuntDrvAuthOff = 0;
inline constexpr std::uint32_t kZuntDrvAuthOn = 1;
inline constexpr std::uint32_t kZuntDrvAuthSecure = 2;

// Status 59: the login's user name and password (set); a get answers the mode alone.
struct StatusAuthUserRecord {
    std::uint32_t version;
    std::uint32_t mode;       // get
    char userName[257];
    char password[257];
    std::uint8_t reserved[2];
};
static_assert(sizeof(StatusAuthUserRecord) == 524);
static_assert(offsetof(StatusAuthUserRecord, mode) == 4);
static_assert(offsetof(StatusAuthUserRecord, userName) == 8);
static_assert(offsetof(StatusAuthUserRecord, password) == 265);
static_assert(offsetof(StatusAuthUserRecord, reserved) == 522);

// Status 60: the login's mode and, for the secure mode, the network key (set); a get
// answers the mode alone.
struct StatusAuthModeRecord {
    std::uint32_t version;
    std::uint32_t mode;
    char networkKey[33];      // at most 32 characters from 32 to 126
    std::uint8_t reserved[3];
};
static_assert(sizeof(StatusAuthModeRecord) == 44);
static_assert(offsetof(StatusAuthModeRecord, mode) == 4);
static_assert(offsetof(StatusAuthModeRecord, networkKey) == 8);
static_assert(offsetof(StatusAuthModeRecord, reserved) == 41);

// Status 63 (get only): what the printer holds for one input tray. The limits of a paper
// kind, in display units: longest and shortest length, widest and narrowest width.
struct StatusTrayInfoRecord {
    std::uint32_t version;
    std::uint32_t tray;        // in: a dmDefaultSource value the printer lists
    std::uint32_t paper;
    std::uint32_t orientation;
    std::uint32_t media;
    std::uint32_t lock;
    std::uint32_t limitsKind1[4];
    std::uint32_t limitsOther[4];
};
static_assert(sizeof(StatusTrayInfoRecord) == 56);
static_assert(offsetof(StatusTrayInfoRecord, tray) == 4);
static_assert(offsetof(StatusTrayInfoRecord, paper) == 8);
static_assert(offsetof(StatusTrayInfoRecord, orientation) == 12);
static_assert(offsetof(StatusTrayInfoRecord, media) == 16);
static_assert(offsetof(StatusTrayInfoRecord, lock) == 20);
static_assert(offsetof(StatusTrayInfoRecord, limitsKind1) == 24);
static_assert(offsetof(StatusTrayInfoRecord, limitsOther) == 40);

// --- Device modes -------------------------------------------------------------------------

// ZUNTDrvGetDevmode flags: the first of 1, 2, 4 acts.
inline constexpr std::int32_t kZuntDrvDevmodeReset = 0x1;        // rebuild from the defaults
inline constexpr std::int32_t kZuntDrvDevmodeReload = 0x2;       // rebuild from the stored settings
inline constexpr std::int32_t kZuntDrvDevmodeRecompute = 0x4;    // keep the settings, recompute
inline constexpr std::int32_t kZuntDrvDevmodeMerge = 0x8;        // ZUNTDrvGetDevmodeEx alone: merge the input
inline constexpr std::int32_t kZuntDrvDevmodeQueryDevice = 0x10;
inline constexpr std::int32_t kZuntDrvDevmodeNotification = 0x20;  // version 10 on
inline constexpr std::int32_t kZuntDrvDevmodePresets = 0x40;       // version 11 on
// Bytes of the device mode the calls copy out (public and private part).
inline constexpr std::int32_t kZuntDrvDevmodeSize = 1236;

// --- The all-capabilities record ---------------------------------------------------------

// Answered by ZUNTDrvGetCaps (handle, kZuntDrvCapsGatherAll, null); freed by ZUNTDrvGetCaps
// (handle, kZuntDrvCapsFreeAll, record). A list is {count, array}; names are fixed ANSI
// slots of 24, 64 or 260 bytes; capability 12 is {i32 width, i32 length} pairs. A field
// the printer's statuses or the interface version do not call for stays zero.
struct AllCapsRecord {
    std::uint8_t* supportedStatus;  // the supported-status bitmap (capability 0)
    std::int32_t caps1;
    std::int32_t caps2Count;
    std::uint32_t* caps2List;
    std::int32_t caps3Count;
    std::uint8_t reserved0[4];
    char* caps3List;
    std::int32_t caps4Count;
    std::uint8_t reserved1[4];
    std::uint32_t* caps4List;
    std::int32_t caps5Count;
    std::uint8_t reserved2[4];
    char* caps5List;
    std::int32_t caps6Count;
    std::uint8_t reserved3[4];
    std::uint32_t* caps6List;
    std::int32_t caps7Count;
    std::uint8_t reserved4[4];
    char* caps7List;
    std::int32_t caps8;
    std::int32_t caps9;
    std::int32_t caps10Count;
    std::uint8_t reserved5[4];
    std::uint32_t* caps10List;
    std::int32_t caps11Count;
    std::uint8_t reserved6[4];
    char* caps11List;
    std::int32_t caps12Count;
    std::uint8_t reserved7[4];
    std::int32_t* caps12List;
    std::int16_t caps13Width;
    std::int16_t caps13Length;
    std::int16_t caps14Width;
    std::int16_t caps14Length;
    std::int32_t caps15Count;
    std::uint8_t reserved8[4];
    std::uint32_t* caps15List;
    std::int32_t caps16Count;
    std::uint8_t reserved9[4];
    char* caps16List;
    std::int32_t caps17;
    std::int32_t caps18Count;
    std::uint32_t* caps18List;
    std::int32_t caps19;
    std::int16_t caps20Horizontal;
    std::int16_t caps20Vertical;
    std::int16_t caps21Horizontal;
    std::int16_t caps21Vertical;
    std::int32_t caps22;
    std::int32_t caps23;
    std::int32_t caps24;
    std::int32_t caps25;
    std::int32_t caps26;
    std::int32_t caps27;
    std::int32_t caps28;
    std::int32_t caps29;
    std::int32_t caps30Count;
    std::uint32_t* caps30List;
    std::int32_t caps31;
    std::int32_t caps32Count;
    std::uint32_t* caps32List;
    std::int32_t caps33Count;
    std::uint8_t reserved10[4];
    char* caps33List;
    std::int32_t caps34;
    std::int32_t caps35;
    std::int32_t caps36;
    std::int32_t caps37;
    std::int32_t caps38;
    std::int32_t caps39Count;
    std::uint32_t* caps39List;
    std::int32_t caps40Count;
    std::uint8_t reserved11[4];
    std::uint32_t* caps40List;
    std::int32_t caps41Count;
    std::uint8_t reserved12[4];
    std::uint32_t* caps41List;
    std::int32_t caps42;
    std::int32_t caps43;
    std::int32_t caps44;
    std::int32_t caps45Count;
    std::uint32_t* caps45List;
    std::int32_t caps46;
    std::int32_t caps47Count;
    std::uint32_t* caps47List;
    std::int32_t caps48;
    std::int32_t caps49;
    std::int32_t caps50;
    std::int32_t caps51;
    std::int32_t caps52;
    std::int32_t caps53;
    std::int32_t caps54Count;
    std::uint8_t reserved13[4];
    std::uint32_t* caps54List;
    std::int32_t caps55;
    std::int32_t caps56Count;
    std::uint32_t* caps56List;
    std::int32_t caps57;
    std::int32_t caps66Count;
    std::uint32_t* caps66List;
    std::int32_t caps67Count;
    std::uint8_t reserved14[4];
    std::uint32_t* caps67List;
    std::int32_t caps60;
    std::int32_t caps257;
    std::int32_t caps61Count;
    std::uint8_t reserved15[4];
    std::uint32_t* caps61List;
    std::int32_t caps62;
    std::int32_t caps258;
    std::int32_t caps259;
    std::int32_t caps63;
    std::int32_t caps260;
    std::int32_t caps261;
    std::int32_t caps64;
    std::int32_t caps262;
    std::int32_t caps263;
    std::int32_t caps65;
    std::int32_t caps264;
    std::int32_t caps265;
    std::int32_t caps266Count;
    std::uint8_t reserved16[4];
    std::uint32_t* caps266List;
    std::int32_t caps267Count;
    std::uint8_t reserved17[4];
    char* caps267List;
    std::int32_t caps268Count;
    std::uint8_t reserved18[4];
    std::uint32_t* caps268List;
    std::int32_t caps269Count;
    std::uint8_t reserved19[4];
    char* caps269List;
    std::int32_t caps270;
    std::int32_t caps271Count;
    std::uint32_t* caps271List;
    std::int32_t caps272Count;
    std::uint8_t reserved20[4];
    char* caps272List;
    std::int32_t caps69;
    std::int32_t caps273;
    std::int32_t caps274;
    std::int32_t caps275Count;
    std::uint32_t* caps275List;
    std::int32_t caps70;
    std::int32_t caps71;
    std::int32_t caps72;
    std::int32_t caps73;
    std::int32_t caps74;
    std::int32_t caps75Count;
    std::uint32_t* caps75List;
    std::int32_t caps76;
    std::int32_t caps77Count;
    std::uint32_t* caps77List;
    std::int32_t caps78;
    std::int32_t caps79;
    std::int32_t caps80;
    std::int32_t caps81;
    std::int32_t caps82;
    std::int32_t caps83;
    std::int32_t caps276;
    std::int32_t caps277Count;
    std::uint32_t* caps277List;
    std::int32_t caps278Count;
    std::uint8_t reserved21[4];
    std::uint32_t* caps278List;
    std::int32_t caps279Count;
    std::uint8_t reserved22[4];
    char* caps279List;
    std::int32_t caps280;
    std::int32_t caps281Count;
    std::uint32_t* caps281List;
    std::int32_t caps282Count;
    std::uint8_t reserved23[4];
    char* caps282List;
    std::int32_t caps85Count;
    std::uint8_t reserved24[4];
    std::uint32_t* caps85List;
    std::int32_t caps86Count;
    std::uint8_t reserved25[4];
    char* caps86List;
    std::int32_t caps84;
    std::int32_t caps87;
    std::int32_t caps88;
    std::int32_t caps89;
    std::int32_t caps90;
    std::int32_t caps91;
    std::int32_t caps92Count;
    std::uint8_t reserved26[4];
    std::uint32_t* caps92List;
    std::int32_t caps93Count;
    std::uint8_t reserved27[4];
    std::uint32_t* caps93List;
    std::int32_t caps94;
    std::int32_t caps95;
    std::int32_t caps96;
    std::int32_t caps97;
    std::int32_t caps98;
    std::int32_t caps99;
    std::int32_t caps100;
    std::int32_t caps101;
    std::int32_t caps102;
    std::int32_t caps103Count;
    std::uint32_t* caps103List;
    std::int32_t caps104Count;
    std::uint8_t reserved28[4];
    std::uint32_t* caps104List;
    std::int32_t caps105Count;
    std::uint8_t reserved29[4];
    std::uint32_t* caps105List;
    std::int32_t caps106Count;
    std::uint8_t reserved30[4];
    std::uint32_t* caps106List;
    std::int32_t caps107Count;
    std::uint8_t reserved31[4];
    std::uint32_t* caps107List;
    std::int32_t caps108;
    std::int32_t caps109Count;
    std::uint32_t* caps109List;
    std::int32_t caps110;
    std::int32_t caps111;
    std::int32_t caps112;
    std::int32_t caps113;
    std::int32_t caps114;
    std::int32_t caps115;
    std::int32_t caps116;
    std::int32_t caps117;
    std::int32_t caps118;
    std::int32_t caps119;
    std::int32_t caps120;
    std::int32_t caps121;
    std::int32_t caps122;
    std::int32_t caps123;
    std::int32_t caps124Width;
    std::int32_t caps124Length;
    std::int32_t caps125Width;
    std::int32_t caps125Length;
    std::int32_t caps126;
    std::int32_t caps127Count;
    char* caps127List;
};
static_assert(sizeof(AllCapsRecord) == 1144);
static_assert(offsetof(AllCapsRecord, supportedStatus) == 0);
static_assert(offsetof(AllCapsRecord, caps1) == 8);
static_assert(offsetof(AllCapsRecord, caps2Count) == 12);
static_assert(offsetof(AllCapsRecord, caps2List) == 16);
static_assert(offsetof(AllCapsRecord, caps3Count) == 24);
static_assert(offsetof(AllCapsRecord, caps3List) == 32);
static_assert(offsetof(AllCapsRecord, caps4Count) == 40);
static_assert(offsetof(AllCapsRecord, caps4List) == 48);
static_assert(offsetof(AllCapsRecord, caps5Count) == 56);
static_assert(offsetof(AllCapsRecord, caps5List) == 64);
static_assert(offsetof(AllCapsRecord, caps6Count) == 72);
static_assert(offsetof(AllCapsRecord, caps6List) == 80);
static_assert(offsetof(AllCapsRecord, caps7Count) == 88);
static_assert(offsetof(AllCapsRecord, caps7List) == 96);
static_assert(offsetof(AllCapsRecord, caps8) == 104);
static_assert(offsetof(AllCapsRecord, caps9) == 108);
static_assert(offsetof(AllCapsRecord, caps10Count) == 112);
static_assert(offsetof(AllCapsRecord, caps10List) == 120);
static_assert(offsetof(AllCapsRecord, caps11Count) == 128);
static_assert(offsetof(AllCapsRecord, caps11List) == 136);
static_assert(offsetof(AllCapsRecord, caps12Count) == 144);
static_assert(offsetof(AllCapsRecord, caps12List) == 152);
static_assert(offsetof(AllCapsRecord, caps13Width) == 160);
static_assert(offsetof(AllCapsRecord, caps13Length) == 162);
static_assert(offsetof(AllCapsRecord, caps14Width) == 164);
static_assert(offsetof(AllCapsRecord, caps14Length) == 166);
static_assert(offsetof(AllCapsRecord, caps15Count) == 168);
static_assert(offsetof(AllCapsRecord, caps15List) == 176);
static_assert(offsetof(AllCapsRecord, caps16Count) == 184);
static_assert(offsetof(AllCapsRecord, caps16List) == 192);
static_assert(offsetof(AllCapsRecord, caps17) == 200);
static_assert(offsetof(AllCapsRecord, caps18Count) == 204);
static_assert(offsetof(AllCapsRecord, caps18List) == 208);
static_assert(offsetof(AllCapsRecord, caps19) == 216);
static_assert(offsetof(AllCapsRecord, caps20Horizontal) == 220);
static_assert(offsetof(AllCapsRecord, caps20Vertical) == 222);
static_assert(offsetof(AllCapsRecord, caps21Horizontal) == 224);
static_assert(offsetof(AllCapsRecord, caps21Vertical) == 226);
static_assert(offsetof(AllCapsRecord, caps22) == 228);
static_assert(offsetof(AllCapsRecord, caps23) == 232);
static_assert(offsetof(AllCapsRecord, caps24) == 236);
static_assert(offsetof(AllCapsRecord, caps25) == 240);
static_assert(offsetof(AllCapsRecord, caps26) == 244);
static_assert(offsetof(AllCapsRecord, caps27) == 248);
static_assert(offsetof(AllCapsRecord, caps28) == 252);
static_assert(offsetof(AllCapsRecord, caps29) == 256);
static_assert(offsetof(AllCapsRecord, caps30Count) == 260);
static_assert(offsetof(AllCapsRecord, caps30List) == 264);
static_assert(offsetof(AllCapsRecord, caps31) == 272);
static_assert(offsetof(AllCapsRecord, caps32Count) == 276);
static_assert(offsetof(AllCapsRecord, caps32List) == 280);
static_assert(offsetof(AllCapsRecord, caps33Count) == 288);
static_assert(offsetof(AllCapsRecord, caps33List) == 296);
static_assert(offsetof(AllCapsRecord, caps34) == 304);
static_assert(offsetof(AllCapsRecord, caps35) == 308);
static_assert(offsetof(AllCapsRecord, caps36) == 312);
static_assert(offsetof(AllCapsRecord, caps37) == 316);
static_assert(offsetof(AllCapsRecord, caps38) == 320);
static_assert(offsetof(AllCapsRecord, caps39Count) == 324);
static_assert(offsetof(AllCapsRecord, caps39List) == 328);
static_assert(offsetof(AllCapsRecord, caps40Count) == 336);
static_assert(offsetof(AllCapsRecord, caps40List) == 344);
static_assert(offsetof(AllCapsRecord, caps41Count) == 352);
static_assert(offsetof(AllCapsRecord, caps41List) == 360);
static_assert(offsetof(AllCapsRecord, caps42) == 368);
static_assert(offsetof(AllCapsRecord, caps43) == 372);
static_assert(offsetof(AllCapsRecord, caps44) == 376);
static_assert(offsetof(AllCapsRecord, caps45Count) == 380);
static_assert(offsetof(AllCapsRecord, caps45List) == 384);
static_assert(offsetof(AllCapsRecord, caps46) == 392);
static_assert(offsetof(AllCapsRecord, caps47Count) == 396);
static_assert(offsetof(AllCapsRecord, caps47List) == 400);
static_assert(offsetof(AllCapsRecord, caps48) == 408);
static_assert(offsetof(AllCapsRecord, caps49) == 412);
static_assert(offsetof(AllCapsRecord, caps50) == 416);
static_assert(offsetof(AllCapsRecord, caps51) == 420);
static_assert(offsetof(AllCapsRecord, caps52) == 424);
static_assert(offsetof(AllCapsRecord, caps53) == 428);
static_assert(offsetof(AllCapsRecord, caps54Count) == 432);
static_assert(offsetof(AllCapsRecord, caps54List) == 440);
static_assert(offsetof(AllCapsRecord, caps55) == 448);
static_assert(offsetof(AllCapsRecord, caps56Count) == 452);
static_assert(offsetof(AllCapsRecord, caps56List) == 456);
static_assert(offsetof(AllCapsRecord, caps57) == 464);
static_assert(offsetof(AllCapsRecord, caps66Count) == 468);
static_assert(offsetof(AllCapsRecord, caps66List) == 472);
static_assert(offsetof(AllCapsRecord, caps67Count) == 480);
static_assert(offsetof(AllCapsRecord, caps67List) == 488);
static_assert(offsetof(AllCapsRecord, caps60) == 496);
static_assert(offsetof(AllCapsRecord, caps257) == 500);
static_assert(offsetof(AllCapsRecord, caps61Count) == 504);
static_assert(offsetof(AllCapsRecord, caps61List) == 512);
static_assert(offsetof(AllCapsRecord, caps62) == 520);
static_assert(offsetof(AllCapsRecord, caps258) == 524);
static_assert(offsetof(AllCapsRecord, caps259) == 528);
static_assert(offsetof(AllCapsRecord, caps63) == 532);
static_assert(offsetof(AllCapsRecord, caps260) == 536);
static_assert(offsetof(AllCapsRecord, caps261) == 540);
static_assert(offsetof(AllCapsRecord, caps64) == 544);
static_assert(offsetof(AllCapsRecord, caps262) == 548);
static_assert(offsetof(AllCapsRecord, caps263) == 552);
static_assert(offsetof(AllCapsRecord, caps65) == 556);
static_assert(offsetof(AllCapsRecord, caps264) == 560);
static_assert(offsetof(AllCapsRecord, caps265) == 564);
static_assert(offsetof(AllCapsRecord, caps266Count) == 568);
static_assert(offsetof(AllCapsRecord, caps266List) == 576);
static_assert(offsetof(AllCapsRecord, caps267Count) == 584);
static_assert(offsetof(AllCapsRecord, caps267List) == 592);
static_assert(offsetof(AllCapsRecord, caps268Count) == 600);
static_assert(offsetof(AllCapsRecord, caps268List) == 608);
static_assert(offsetof(AllCapsRecord, caps269Count) == 616);
static_assert(offsetof(AllCapsRecord, caps269List) == 624);
static_assert(offsetof(AllCapsRecord, caps270) == 632);
static_assert(offsetof(AllCapsRecord, caps271Count) == 636);
static_assert(offsetof(AllCapsRecord, caps271List) == 640);
static_assert(offsetof(AllCapsRecord, caps272Count) == 648);
static_assert(offsetof(AllCapsRecord, caps272List) == 656);
static_assert(offsetof(AllCapsRecord, caps69) == 664);
static_assert(offsetof(AllCapsRecord, caps273) == 668);
static_assert(offsetof(AllCapsRecord, caps274) == 672);
static_assert(offsetof(AllCapsRecord, caps275Count) == 676);
static_assert(offsetof(AllCapsRecord, caps275List) == 680);
static_assert(offsetof(AllCapsRecord, caps70) == 688);
static_assert(offsetof(AllCapsRecord, caps71) == 692);
static_assert(offsetof(AllCapsRecord, caps72) == 696);
static_assert(offsetof(AllCapsRecord, caps73) == 700);
static_assert(offsetof(AllCapsRecord, caps74) == 704);
static_assert(offsetof(AllCapsRecord, caps75Count) == 708);
static_assert(offsetof(AllCapsRecord, caps75List) == 712);
static_assert(offsetof(AllCapsRecord, caps76) == 720);
static_assert(offsetof(AllCapsRecord, caps77Count) == 724);
static_assert(offsetof(AllCapsRecord, caps77List) == 728);
static_assert(offsetof(AllCapsRecord, caps78) == 736);
static_assert(offsetof(AllCapsRecord, caps79) == 740);
static_assert(offsetof(AllCapsRecord, caps80) == 744);
static_assert(offsetof(AllCapsRecord, caps81) == 748);
static_assert(offsetof(AllCapsRecord, caps82) == 752);
static_assert(offsetof(AllCapsRecord, caps83) == 756);
static_assert(offsetof(AllCapsRecord, caps276) == 760);
static_assert(offsetof(AllCapsRecord, caps277Count) == 764);
static_assert(offsetof(AllCapsRecord, caps277List) == 768);
static_assert(offsetof(AllCapsRecord, caps278Count) == 776);
static_assert(offsetof(AllCapsRecord, caps278List) == 784);
static_assert(offsetof(AllCapsRecord, caps279Count) == 792);
static_assert(offsetof(AllCapsRecord, caps279List) == 800);
static_assert(offsetof(AllCapsRecord, caps280) == 808);
static_assert(offsetof(AllCapsRecord, caps281Count) == 812);
static_assert(offsetof(AllCapsRecord, caps281List) == 816);
static_assert(offsetof(AllCapsRecord, caps282Count) == 824);
static_assert(offsetof(AllCapsRecord, caps282List) == 832);
static_assert(offsetof(AllCapsRecord, caps85Count) == 840);
static_assert(offsetof(AllCapsRecord, caps85List) == 848);
static_assert(offsetof(AllCapsRecord, caps86Count) == 856);
static_assert(offsetof(AllCapsRecord, caps86List) == 864);
static_assert(offsetof(AllCapsRecord, caps84) == 872);
static_assert(offsetof(AllCapsRecord, caps87) == 876);
static_assert(offsetof(AllCapsRecord, caps88) == 880);
static_assert(offsetof(AllCapsRecord, caps89) == 884);
static_assert(offsetof(AllCapsRecord, caps90) == 888);
static_assert(offsetof(AllCapsRecord, caps91) == 892);
static_assert(offsetof(AllCapsRecord, caps92Count) == 896);
static_assert(offsetof(AllCapsRecord, caps92List) == 904);
static_assert(offsetof(AllCapsRecord, caps93Count) == 912);
static_assert(offsetof(AllCapsRecord, caps93List) == 920);
static_assert(offsetof(AllCapsRecord, caps94) == 928);
static_assert(offsetof(AllCapsRecord, caps95) == 932);
static_assert(offsetof(AllCapsRecord, caps96) == 936);
static_assert(offsetof(AllCapsRecord, caps97) == 940);
static_assert(offsetof(AllCapsRecord, caps98) == 944);
static_assert(offsetof(AllCapsRecord, caps99) == 948);
static_assert(offsetof(AllCapsRecord, caps100) == 952);
static_assert(offsetof(AllCapsRecord, caps101) == 956);
static_assert(offsetof(AllCapsRecord, caps102) == 960);
static_assert(offsetof(AllCapsRecord, caps103Count) == 964);
static_assert(offsetof(AllCapsRecord, caps103List) == 968);
static_assert(offsetof(AllCapsRecord, caps104Count) == 976);
static_assert(offsetof(AllCapsRecord, caps104List) == 984);
static_assert(offsetof(AllCapsRecord, caps105Count) == 992);
static_assert(offsetof(AllCapsRecord, caps105List) == 1000);
static_assert(offsetof(AllCapsRecord, caps106Count) == 1008);
static_assert(offsetof(AllCapsRecord, caps106List) == 1016);
static_assert(offsetof(AllCapsRecord, caps107Count) == 1024);
static_assert(offsetof(AllCapsRecord, caps107List) == 1032);
static_assert(offsetof(AllCapsRecord, caps108) == 1040);
static_assert(offsetof(AllCapsRecord, caps109Count) == 1044);
static_assert(offsetof(AllCapsRecord, caps109List) == 1048);
static_assert(offsetof(AllCapsRecord, caps110) == 1056);
static_assert(offsetof(AllCapsRecord, caps111) == 1060);
static_assert(offsetof(AllCapsRecord, caps112) == 1064);
static_assert(offsetof(AllCapsRecord, caps113) == 1068);
static_assert(offsetof(AllCapsRecord, caps114) == 1072);
static_assert(offsetof(AllCapsRecord, caps115) == 1076);
static_assert(offsetof(AllCapsRecord, caps116) == 1080);
static_assert(offsetof(AllCapsRecord, caps117) == 1084);
static_assert(offsetof(AllCapsRecord, caps118) == 1088);
static_assert(offsetof(AllCapsRecord, caps119) == 1092);
static_assert(offsetof(AllCapsRecord, caps120) == 1096);
static_assert(offsetof(AllCapsRecord, caps121) == 1100);
static_assert(offsetof(AllCapsRecord, caps122) == 1104);
static_assert(offsetof(AllCapsRecord, caps123) == 1108);
static_assert(offsetof(AllCapsRecord, caps124Width) == 1112);
static_assert(offsetof(AllCapsRecord, caps124Length) == 1116);
static_assert(offsetof(AllCapsRecord, caps125Width) == 1120);
static_assert(offsetof(AllCapsRecord, caps125Length) == 1124);
static_assert(offsetof(AllCapsRecord, caps126) == 1128);
static_assert(offsetof(AllCapsRecord, caps127Count) == 1132);
static_assert(offsetof(AllCapsRecord, caps127List) == 1136);

// --- The exports --------------------------------------------------------------------------

extern "C" {
using PFN_ZUNTDrvCheckAPIVer = std::int32_t (*)(const char* printerName);
using PFN_ZUNTDrvInit = std::int32_t (*)(std::int32_t enable, const ZuntDrvInitRecord* record);
using PFN_ZUNTDrvEnable = ZuntDrvHandle (*)(const char* printerName);
using PFN_ZUNTDrvDisable = std::int32_t (*)(ZuntDrvHandle handle);
using PFN_ZUNTDrvGetLastError = std::int32_t (*)(ZuntDrvHandle handle);
// The answer, or for kZuntDrvCapsGatherAll the record's address.
using PFN_ZUNTDrvGetCaps = std::intptr_t (*)(ZuntDrvHandle handle, std::uint32_t id, void* buffer);
using PFN_ZUNTDrvSetStatus = std::int32_t (*)(ZuntDrvHandle handle, std::uint32_t id, void* record,
                                              std::uint8_t* changed, std::int32_t mode);
using PFN_ZUNTDrvGetStatus = std::int32_t (*)(ZuntDrvHandle handle, std::uint32_t id, void* record,
                                              std::uint32_t callerVersion);
using PFN_ZUNTDrvGetDevmode = std::int32_t (*)(ZuntDrvHandle handle, std::int32_t flags, void* out);
// `in` is a whole device mode (its dmSize and dmDriverExtra say how long); it is checked
// before anything is merged.
using PFN_ZUNTDrvGetDevmodeEx = std::int32_t (*)(ZuntDrvHandle handle, std::int32_t flags, void* out,
                                                 const void* in);
using PFN_ZUNTDrvSaveQualityData = std::int32_t (*)(ZuntDrvHandle handle);
using PFN_ZUNTDrvRestoreQualityData = std::int32_t (*)(ZuntDrvHandle handle);
}
