// Operations that the settings API's engine, capability and status handlers share: the
// model INI and its function bits, the printer handle of a call, checks of texts and
// file names, fonts, option and value availability, value lists, trial copies of the
// device mode, the feature modules' colour-profile and chapter data, presets and the
// job-control library's values.
#pragma once
#include "api/api_state.h"
#include "description/image.h"
#include "settingsfiles/chapters.h"
#include "zunt/context/driver_context.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace zunt::api {

// --- Model INI -------------------------------------------------------------------------------

// "ZUNTAPIVer" of [ZUNTAPI] in the printer's model INI; -1 when missing or unreadable.
std::int32_t ApiGetModelApiVersion(const char* printerName);
std::int32_t ModelIniReadInt(const char* printerName, const WCHAR* section, const WCHAR* key);
WCHAR* ApiGetModelIniPath(HANDLE hPrinter, WCHAR* buffer, std::size_t size);
WCHAR* ApiGetDriverDirectory(HANDLE hPrinter, WCHAR* buffer, std::size_t size);
std::int32_t ApiReadModelIniInt(HANDLE hPrinter, const WCHAR* section, const WCHAR* key);
// Bits of "ZUNTAPIFunc1" (read on every call).
int ApiFuncBits(DriverContext* ctx, std::uint32_t mask);
inline int ApiFuncBit0(DriverContext* ctx) { return ApiFuncBits(ctx, 1); }
inline int ApiFuncBit1(DriverContext* ctx) { return ApiFuncBits(ctx, 2); }
inline int ApiFuncBit2(DriverContext* ctx) { return ApiFuncBits(ctx, 4); }

// --- Printer handle of a call ----------------------------------------------------------------

// Opens the context's printer (its name in the work area); the handle also goes into the
// context's two printer-handle fields until ApiClosePrinter puts the previous ones back.
int ApiOpenPrinter(DriverContext* ctx, HANDLE* out, PRINTER_DEFAULTSW* defaults);
void ApiClosePrinter(DriverContext* ctx, HANDLE hPrinter);
// The scope of one call's printer handle.
class ApiPrinterScope {
 public:
    explicit ApiPrinterScope(DriverContext* ctx, PRINTER_DEFAULTSW* defaults = nullptr);
    ~ApiPrinterScope();
    ApiPrinterScope(const ApiPrinterScope&) = delete;
    ApiPrinterScope& operator=(const ApiPrinterScope&) = delete;
    bool Open() const { return handle_ != nullptr; }
    HANDLE Handle() const { return handle_; }
    // Opens again with other defaults when closed.
    bool Reopen(PRINTER_DEFAULTSW* defaults);

 private:
    DriverContext* ctx_;
    HANDLE handle_ = nullptr;
    HANDLE savedFirst_ = nullptr, savedSecond_ = nullptr;
};

// --- Texts and file names (ANSI, double-byte characters skipped whole) -------------------

int ApiCheckPathChars(const char* text, bool allowBackslash);
int ApiIsValidFileName(const char* text);
int ApiIsValidPathChars(const char* text);
const char* ApiFileNamePart(const char* text);
const char* ApiFileExtension(const char* text, std::size_t* length);
int ApiIsStatusFilePath(const char* text);
int ApiTextHasChar(const char* text, char c);
int ApiIsKind1To3(std::uint32_t value);
// Cuts ANSI text to at most `bytes` bytes without splitting a double-byte character.
std::size_t ApiCutAnsi(const char* text, std::size_t bytes);
// UTF-16 -> ANSI of the system code page into `out` of `capacity` bytes (always
// terminated, cut at a character boundary); false when the text cannot be converted.
bool ApiWideToAnsi(const WCHAR* text, char* out, std::size_t capacity);
// ANSI -> UTF-16, at most `capacity` - 1 characters; false for null or unconvertible.
bool ApiAnsiToWide(const char* text, WCHAR* out, std::size_t capacity);

// --- Files ----------------------------------------------------------------------------------

int ApiIsAbsolutePath(const WCHAR* path);
int ApiCheckFile(DriverContext* ctx, int kind, const char* path);
int ApiGetShortPath(const WCHAR* path, WCHAR* out);
int ApiGetFullPath(const char* path, char* out);

// --- Fonts ----------------------------------------------------------------------------------

int ApiIsFontInstalled(DriverContext* ctx, const char* face);

// --- Options, values and rules ----------------------------------------------------------------

const OptionNode* ApiFindOptionNode(std::uint16_t item, DriverContext* ctx);
int ApiIsItemAvailable(DriverContext* ctx, std::uint16_t item);
int ApiIsItemOnPage(DriverContext* ctx, std::uint16_t item, std::uint16_t pageId);
int ApiIsControlEnabled(DriverContext* ctx, std::uint16_t pageId, std::uint16_t controlId, std::uint32_t flags);
int ApiIsValueAvailable(DriverContext* ctx, std::uint16_t item, std::uint16_t value, std::uint32_t flags);
std::uint16_t ApiFindValueByNumber(DriverContext* ctx, std::uint16_t item, std::uint32_t number);
// Outside values / names of the item's value list; -1 when it cannot be listed. With
// `skipUnavailable`, excluded and disabled values are left out (-1 when none is left).
std::int32_t ApiListValueNumbers(DriverContext* ctx, std::uint16_t* out, std::uint16_t item,
                                 bool skipUnavailable = false);
std::int32_t ApiListValueNames(DriverContext* ctx, WCHAR* out, std::size_t stride, std::uint16_t item,
                               bool skipUnavailable = false);
int ApiAlertMatches(DriverContext* ctx, std::uint16_t item, std::uint16_t messageId, std::uint64_t trial, int mode);
std::uint16_t ApiGetItemVariant(DriverContext* ctx, std::uint16_t item, std::uint32_t object);
std::uint16_t ApiItemForAdjustObject(DriverContext* ctx, std::uint16_t item);
int ApiIsUserMacro160(DriverContext* ctx);
std::int32_t ApiJudgeItemValue(ItemDescriptor* item, std::uint16_t id, std::uint64_t value, DriverContext* ctx);
int ApiIsTerminalServerClient(DriverContext* ctx);
int ApiIsTerminalServerUser(DriverContext* ctx);
// The PickOne entries of a node, at most its value count.
std::vector<std::uint16_t> ApiNodeValueIds(const OptionNode* node, DriverContext* ctx);

// --- Trial copies -----------------------------------------------------------------------------

std::unique_ptr<std::uint8_t[]> ApiCopyDevmode(DriverContext* ctx);
void ApiRestoreDevmode(DriverContext* ctx, std::unique_ptr<std::uint8_t[]> copy, bool restore);
std::uint8_t* ApiGetWorkSection(DriverContext* ctx);
inline constexpr std::size_t kApiWorkSectionSize = 3580;
std::unique_ptr<std::uint8_t[]> ApiCopyWorkSection(DriverContext* ctx);
void ApiRestoreWorkSection(DriverContext* ctx, std::unique_ptr<std::uint8_t[]> copy, bool restore);
void ApiSaveWorkItems(DriverContext* ctx);

// --- Margin follow-up of a set ---------------------------------------------------------------

int ApiNeedsMarginCheck(DriverContext* ctx, std::uint32_t statusId);
void ApiClearMarginsIfOff(DriverContext* ctx);

// --- Colour-profile and chapter data ----------------------------------------------------------

// The record of ApiModuleAccess: u32 fields and pointers, as the operations name them.
struct ModuleAccessRecord {
    std::uint32_t field[6];
    void* pointer[2];
};
int ApiModuleAccess(DriverContext* ctx, int operation, ModuleAccessRecord* record);
int ApiCompareChapterArrays(DriverContext* ctx, const ChapterEntry* a, const ChapterEntry* b);
std::int32_t ApiGetProfileCount(DriverContext* ctx);
int ApiLoadProfileEntry(DriverContext* ctx, std::uint32_t entry, WCHAR* name);

// --- Presets ----------------------------------------------------------------------------------

std::int32_t ApiApplyPresetFile(DriverContext* ctx, const WCHAR* listKey);
void ApiApplyPreset(DriverContext* ctx, std::int32_t n);

// --- Job-control values -----------------------------------------------------------------------

int ApiReadJobControlValue(HANDLE hPrinter, std::uint32_t kind, std::uint32_t format, std::uint16_t* out);
void ApiLoadJobControlValues(DriverContext* ctx, std::uint32_t mask);
// Hands the item of one job kind to the job-control library; 1 when it was delivered. A
// set whose value never reaches the library fails: the graphics library takes job values
// from there, not from the device mode.
int ApiStoreJobControlValue(DriverContext* ctx, std::uint32_t maskBit);

// --- Other steps on items ---------------------------------------------------------------------

// The action word, the stores that a set writes at once: queued and committed only when
// the set succeeds (see store_queue.h).
void ApiWriteActionItem(DriverContext* ctx, ItemDescriptor* item, const WCHAR* iniPath);
void ApiRefreshPaperOrNotify(DriverContext* ctx, std::uint32_t what);
int ApiHasStamp256(DriverContext* ctx);
void ApiBindItemControl(std::uint16_t item, DriverContext* ctx);
void ApiMarkLoadShareValues(DriverContext* ctx);
std::int32_t ApiRefreshDeviceState(DriverContext* ctx, int mayQuery);
// The silent device query; when a call into the bidirectional library failed on the way,
// its system error becomes the handle's last error (ApiRecordSystemError). Its result.
std::int32_t ApiQueryDevice(DriverContext* ctx);

// --- Rule tests of the service library --------------------------------------------------------

const ConditionRecord* ApiFindConditionRecord(std::uint16_t item, DriverContext* ctx);
std::int32_t ApiIsValueExcluded(std::uint16_t item, std::uint16_t valueId, DriverContext* ctx);
std::int32_t ApiIsExclusiveExcluded(std::uint16_t uiNumber, std::uint16_t value, DriverContext* ctx);
std::int32_t ApiIsExclusiveDisabled(std::uint16_t uiNumber, std::uint16_t value, DriverContext* ctx);
// -1 no usable resolution option, 0 a value list, 1 numeric.
std::int32_t ApiGetResolutionKind(DriverContext* ctx);

// Tables read by the handlers.
struct ObjectVariantRow {
    std::uint16_t unused[2];
    std::uint16_t item, text, line, image;
};
extern const ObjectVariantRow kObjectVariantTable[17];
struct WatermarkColourRow {
    std::uint8_t index, red, green, blue;
};
extern const WatermarkColourRow kWatermarkColourTable[7];
const WatermarkColourRow* ApiFindWatermarkColour(std::uint32_t index);
inline constexpr std::uint32_t kWatermarkKindList[4] = {1, 2, 3, 128};
extern const std::int32_t kTraySourceTable[32];

}  // namespace zunt::api
