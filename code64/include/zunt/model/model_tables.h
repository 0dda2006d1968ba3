// The static tables that describe the model family beside the item table: resolutions,
// supported values, device code maps, tray maps, finishers, N-up steps, fixed id lists,
// free-size limits, pictures and hot spots of the settings pages, and the installable
// options check list. All are constant data shared by every context; the accessors
// return the tables' addresses (some take an argument they do not need, as callers pass
// the model code). Callers that must change a row take a copy of their own.
#pragma once
#include "base/wintypes.h"

#include <cstddef>
#include <cstdint>

struct DriverContext;

// --- Resolutions -------------------------------------------------------------------

struct ResolutionRow {
    std::uint16_t code;
    std::uint16_t x;
    std::uint16_t y;
};
static_assert(sizeof(ResolutionRow) == 6);

// Ended by a zero row.
const ResolutionRow* ItmGetResolutionTable();
// The row of a code; null for 0 or an unknown code.
const ResolutionRow* ItmFindResolution(std::uint16_t code);
// The code of the first row with these resolutions; 0 when none or either is 0.
std::uint16_t ItmFindResolutionCode(std::uint16_t x, std::uint16_t y);

// --- Supported values ----------------------------------------------------------------

// The stored values an item may take. Ended by item id 0.
struct SupportedValueRow {
    std::int32_t item;
    std::int32_t count;
    const std::int32_t* values;
};
static_assert(sizeof(SupportedValueRow) == 16);
static_assert(offsetof(SupportedValueRow, values) == 8);

inline constexpr int kSupportedValueRowCount = 263;

const SupportedValueRow* ItmGetSupportedValueIndex();
// The item's row, or null when it has none.
const SupportedValueRow* ItmFindSupportedValues(std::int32_t item);
// Whether a list holds the value (false for a null row).
bool ItmListContains(const SupportedValueRow* row, std::int32_t value);
// Whether the value is among the item's supported values; false when the item has no row.
bool ItmIsSupportedValue(std::int32_t item, std::int32_t value);

// --- Device code maps ----------------------------------------------------------------

// {value, 0, device code}: a paper, media or paper-source value, or an item id, tied to
// a device code or device tray number. Every map ends with an all-zero row.
struct DeviceCodeRow {
    std::uint16_t value;
    std::uint16_t zero;
    std::uint32_t deviceCode;
};
static_assert(sizeof(DeviceCodeRow) == 8);
static_assert(offsetof(DeviceCodeRow, deviceCode) == 4);

// Default device-tray maps, 13 rows each: device tray -> presence, orientation, paper,
// media and lock item, and paper-source value.
const DeviceCodeRow* ItmGetTrayFieldMap(std::int32_t model = 0);
const DeviceCodeRow* ItmGetTrayOrientMap(std::int32_t model = 0);
const DeviceCodeRow* ItmGetTrayPaperMap(std::int32_t model = 0);
const DeviceCodeRow* ItmGetTrayMediaMap(std::int32_t model = 0);
const DeviceCodeRow* ItmGetTrayLockMap(std::int32_t model = 0);
const DeviceCodeRow* ItmGetTraySourceMap(std::int32_t model = 0);
// The model's tray maps (device trays 51-54, 60 and 1), tried before the defaults.
const DeviceCodeRow* ItmGetModelTrayFieldMap(std::int32_t model = 0);
const DeviceCodeRow* ItmGetModelTrayOrientMap(std::int32_t model = 0);
const DeviceCodeRow* ItmGetModelTrayPaperMap(std::int32_t model = 0);
const DeviceCodeRow* ItmGetModelTrayMediaMap(std::int32_t model = 0);
const DeviceCodeRow* ItmGetModelTrayLockMap(std::int32_t model = 0);
const DeviceCodeRow* ItmGetModelTraySourceMap(std::int32_t model = 0);
// Device paper codes (normal and turned feed) and media codes to values; value 2048
// (and 2049 for paper) means nothing loaded.
const DeviceCodeRow* ItmGetDevicePaperMap(std::int32_t model = 0);
const DeviceCodeRow* ItmGetDevicePaperMapRotated(std::int32_t model = 0);
const DeviceCodeRow* ItmGetDeviceMediaMap(std::int32_t model = 0);
// Installed-option codes of a device reply -> option item.
const DeviceCodeRow* ItmGetOptionCodeMap(std::int32_t model = 0);
// The value of the first row with this device code; 0 when none.
std::uint16_t ItmLookupDeviceCode(const DeviceCodeRow* map, std::uint32_t deviceCode);
// Rows of a map before its end row.
std::size_t ItmCountDeviceCodeRows(const DeviceCodeRow* map);

// The device option codes that a device reply hands on to the device-mode step.
bool ItmIsKeyOptionCode(std::uint32_t code);

// --- Custom media --------------------------------------------------------------------

struct CustomMediaRow {
    std::uint16_t slot;         // 1-16
    std::uint16_t media;        // media value 13708-13723
    std::uint16_t quoteItem;    // 1496-1511
    std::uint16_t nameItem;     // 1512-1527
    std::uint16_t charsetItem;  // 1528-1543
};
static_assert(sizeof(CustomMediaRow) == 10);

// 16 rows, ended by a zero row.
const CustomMediaRow* ItmGetCustomMediaTable();

// --- Restore codes of the settings lock --------------------------------------------

struct RestoreCodeRow {
    std::uint16_t code;  // notify code 10000-11976 ("BF_" + member key)
    std::uint16_t item;
};
static_assert(sizeof(RestoreCodeRow) == 4);

// Ended by code 0.
const RestoreCodeRow* ItmGetRestoreCodeTable();

// --- Settings pictures ---------------------------------------------------------------

// Item size answered to an owner-drawn list's measure request. Ended by control 0.
struct MeasureItemRow {
    std::uint16_t control;
    std::int16_t width;
    std::int16_t height;
};
static_assert(sizeof(MeasureItemRow) == 6);

const MeasureItemRow* ItmGetMeasureItemTable();

// Where a settings picture is drawn. Ended by picture id 0.
struct BitmapPlacementRow {
    std::uint16_t picture;
    std::uint16_t underlay;
    std::int16_t x;
    std::int16_t y;
    std::uint32_t flags;  // 0x50 centred
    std::uint16_t width;
    std::uint16_t height;
    std::uint16_t kind;
    std::uint16_t spare;
    std::uint32_t colour;
};
static_assert(sizeof(BitmapPlacementRow) == 24);
static_assert(offsetof(BitmapPlacementRow, flags) == 8);
static_assert(offsetof(BitmapPlacementRow, colour) == 20);

inline constexpr std::uint32_t kPictureCentred = 0x50;

const BitmapPlacementRow* ItmGetBitmapPlacementTable();

// A rectangle in the picture's client coordinates.
struct HotSpotRect {
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
};
static_assert(sizeof(HotSpotRect) == 16);

// While `item` reads 1 the hot spot moves by (dx, dy). Ended by item 0.
struct HotSpotOffset {
    std::uint16_t item;
    std::int32_t dx;
    std::int32_t dy;
};
static_assert(sizeof(HotSpotOffset) == 12);

// One clickable region of a tray picture. Ended by value 0.
struct HotSpotRow {
    HotSpotRect rect;
    std::uint16_t conditionItem;  // 0 none; else the row applies while the item is 1
    std::uint16_t value;          // option value of the tray (string id of its name)
    std::uint16_t matchItem;      // 0 none; else the row applies while it holds matchValue
    std::int32_t matchValue;
    const HotSpotOffset* offsets;
};
static_assert(sizeof(HotSpotRow) == 40);
static_assert(offsetof(HotSpotRow, matchValue) == 24);
static_assert(offsetof(HotSpotRow, offsets) == 32);

// Input-tray picture (control 2007) and output-tray picture (control 2066).
const HotSpotRow* ItmGetInTrayPictureAreas(std::int32_t model = 0);
const HotSpotRow* ItmGetOutTrayPictureAreas(std::int32_t model = 0);

// --- Installable options -------------------------------------------------------------

struct OptionItemValue {
    std::int16_t item;  // 0 ends a list
    std::int32_t value;
};
static_assert(sizeof(OptionItemValue) == 8);

struct OptionRequirement {
    std::int16_t marker;  // non-zero; 0 ends the list
    std::uint16_t option;
};
static_assert(sizeof(OptionRequirement) == 4);

// One entry of the installable-options check list. Ended by option value 0.
struct OptionCheckRow {
    std::uint16_t option;
    std::int16_t item;
    std::int32_t value;
    std::int16_t secondItem;
    std::int32_t secondValue;
    const OptionItemValue* greyCondition;
    const OptionRequirement* requirements;
    const OptionItemValue* onList;
    const OptionItemValue* offList;
    std::uint32_t rebuildTrays;
    std::uint32_t repaintList;
    std::uint64_t reserved;
};
static_assert(sizeof(OptionCheckRow) == 64);
static_assert(offsetof(OptionCheckRow, secondValue) == 12);
static_assert(offsetof(OptionCheckRow, greyCondition) == 16);
static_assert(offsetof(OptionCheckRow, rebuildTrays) == 48);

const OptionCheckRow* ItmGetOptionCheckTable(std::int32_t model = 0);

// --- Free sizes ----------------------------------------------------------------------

struct FreeSizeLimitPair {
    std::uint32_t maximum;
    std::uint32_t minimum;
};

// Custom paper limits of a tray, 1/1200 inch: length and width for metric display,
// then both for inch display. Ended by tray value 0.
struct FreeSizeLimitRow {
    std::int16_t platform;  // 2 Windows NT, 3 both (1, Windows 9x only, never listed)
    std::int16_t tray;
    std::int16_t paperKind;
    std::int16_t zero;
    FreeSizeLimitPair metricLength;
    FreeSizeLimitPair metricWidth;
    FreeSizeLimitPair inchLength;
    FreeSizeLimitPair inchWidth;
};
static_assert(sizeof(FreeSizeLimitRow) == 40);
static_assert(offsetof(FreeSizeLimitRow, metricLength) == 8);

const FreeSizeLimitRow* ItmGetFreeSizeLimitTable();

// Per-model overrides of the limit table; ended by mask 0 (none in this family).
struct ModelFreeSizeLimits {
    std::uint32_t modelMask;
    const FreeSizeLimitRow* table;
};
static_assert(sizeof(ModelFreeSizeLimits) == 16);

const ModelFreeSizeLimits* ItmGetModelFreeSizeLimits();

// {value, replacement, condition item}; ended by value 0 (none in this family).
struct ValueSubstitutionRow {
    std::uint16_t value;
    std::uint16_t replacement;
    std::uint16_t conditionItem;
};
static_assert(sizeof(ValueSubstitutionRow) == 6);

const ValueSubstitutionRow* ItmGetValueSubstitutions();

// --- Finishers, N-up, fit sizes, controls ----------------------------------------

struct FinisherRow {
    std::int16_t item;  // -1 ends the table
    std::int16_t deviceCode;
    std::int16_t blankCode;
};
static_assert(sizeof(FinisherRow) == 6);

const FinisherRow* ItmGetFinisherTable();
// The first row whose option item is set in the context, else the end row.
const FinisherRow* ItmFindActiveFinisher(DriverContext* ctx);
// Whether a code is a finisher's device code or blank-form code.
bool ItmIsFinisherCode(std::int32_t code);

struct NupRow {
    std::int32_t kind;
    std::int32_t pages;
};
static_assert(sizeof(NupRow) == 8);

// The DC_NUP steps; `count` (when given) receives 5.
const NupRow* CapGetNupTable(std::int32_t* count = nullptr);

// Paper values fitted to the A-series output (ended by 0); a second list for the inch
// region would follow a 1027 separator.
const std::int32_t* ItmGetFitSourceList();
inline constexpr std::int32_t kFitSourceSeparator = 1027;

struct ItemControlRow {
    std::uint16_t item;
    std::uint16_t page;
    std::uint16_t control;
};
static_assert(sizeof(ItemControlRow) == 6);

const ItemControlRow* ItmGetItemControlTable();
std::int32_t ItmGetItemControlCount();
// The item's row, or null.
const ItemControlRow* ItmFindItemControl(std::uint16_t item);

// --- Fixed id lists -----------------------------------------------------------------

struct IdListRow {
    std::int16_t marker;  // -1
    std::int32_t count;
    const std::int32_t* ids;
};
static_assert(sizeof(IdListRow) == 16);

inline constexpr std::int32_t kIdListCount = 14;

const IdListRow* ItmGetIdListTable();
// Row n for n 0-12; null for 13 and above (row 13 is the table's spare).
const IdListRow* ItmGetIdList(std::uint16_t n);
bool ItmIsInIdList(std::uint16_t n, std::int32_t value);

// --- Model code text ------------------------------------------------------------------

// The identification text the printer expects for a model variant (the low byte of
// zdmDriverType): 14 characters, device data rather than a secret.
const char* ItmGetModelCodeText(std::uint32_t driverType);
