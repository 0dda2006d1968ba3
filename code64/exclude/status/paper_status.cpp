/*
 * Handles three statuses of the driver's public interface: loading a settings file into the
 * context (1), the input paper (7) and the output paper (8), each with a set and a get, and the
 * papers with a verify. Sizes exist in three units that must agree: the caller's display unit, 0.1
 * mm in the 16-bit fields of the Windows device mode, and 1/1200 inch in the driver's own items.
 * The paper setters check the record first, write, let the paper be judged again, and take the
 * size back if it is refused. The paper items are refreshed last.
 */
#include "status/paper_status.h"

#include "api/api_helpers.h"
#include "api/api_state.h"
#include "context/context_extensions.h"
#include "devmode/api_devmode.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/model_predicates.h"
#include "items/units.h"
#include "paper/paper_items.h"
#include "printer/printer_info.h"
#include "settingsfiles/settings_files.h"
#include "status/record_fields.h"
#include "status/status_engine.h"
#include "storage/file_utils.h"
#include "storage/item_store.h"
#include "storage/printer_paths.h"
#include "storage/settings_items.h"
#include "userlists/paper_queries.h"
#include "validation/public_field_tests.h"
#include "validation/value_checks.h"
#include "zunt/api/zuntdrv_api.h"

#include "windows.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

namespace zunt::api {
namespace {

// Paper codes that name no fixed size: custom input and custom output take theirs from the record,
// and the third makes the output follow the input paper.
constexpr std::uint32_t kCustomPaper = 256, kOutputCustom = 448, kSameAsInput = 1024;
// Just under 32767, the most a signed 16-bit field can hold. A larger size is kept in the 1/1200
// inch items alone, and ITM_zdmFuncSelectFreeShortOver is set to tell the readers so.
constexpr std::int32_t kFieldLimit = 32760;  // the largest paper field of a device mode
constexpr std::uint16_t kPaperLockAlert = 10205;

// Every structure version of statuses 7 and 8 has the whole 32-byte record.
constexpr auto kPaperBytes = static_cast<std::uint32_t>(sizeof(StatusPaperRecord));
constexpr auto kOutputPaperBytes = static_cast<std::uint32_t>(sizeof(StatusOutputPaperRecord));
// The row index is the structure version, and Status7Get returns the size of that row. Version 2
// adds the orientation to the code, width and length of version 1.
constexpr StatusVersionRow kStatus7Versions[] = {{0, 0}, {kPaperBytes, 1}, {kPaperBytes, 12}};
// Version 1 carries the paper code alone, version 2 adds width and length, and version 3 the
// orientation.
constexpr StatusVersionRow kStatus8Versions[] = {
    {0, 0}, {kOutputPaperBytes, 1}, {kOutputPaperBytes, 10}, {kOutputPaperBytes, 12}};

// The fields of the public records, by offset.
constexpr std::size_t kPathAt = offsetof(StatusSettingsFileRecord, path),
                      kPathSize = sizeof StatusSettingsFileRecord::path,
                      kNameAt = offsetof(StatusSettingsFileRecord, presetName),
                      kNameSize = sizeof StatusSettingsFileRecord::presetName,
                      kCommentAt = offsetof(StatusSettingsFileRecord, presetComment),
                      kCommentSize = sizeof StatusSettingsFileRecord::presetComment;
constexpr auto kSettingsFileRecordSize = static_cast<std::int32_t>(sizeof(StatusSettingsFileRecord));
constexpr std::size_t kPaper = offsetof(StatusPaperRecord, paper), kWidth = offsetof(StatusPaperRecord, width),
                      kLength = offsetof(StatusPaperRecord, length),
                      kOrientation = offsetof(StatusPaperRecord, orientation);
constexpr std::size_t kOutPaper = offsetof(StatusOutputPaperRecord, paper),
                      kOutWidth = offsetof(StatusOutputPaperRecord, width),
                      kOutLength = offsetof(StatusOutputPaperRecord, length),
                      kOutOrientation = offsetof(StatusOutputPaperRecord, orientation);

// A view of the context's own device mode and not a copy, so a write through it takes effect at
// once and has to be undone by hand.
DEVMODEW* Public(DriverContext* ctx) { return reinterpret_cast<DEVMODEW*>(ctx->devmode); }

// Ten codes, 384 to 393, whose dimensions and orientation come from the items of the free sizes
// when the device mode's fields cannot tell them.
bool IsFreeSize(std::uint64_t paper) { return paper >= 384 && paper <= 393; }

// The path field of a settings-file record as a wide absolute path of an existing file;
// code 10 otherwise.
bool SettingsFilePath(DriverContext* ctx, const void* record, WCHAR* wide) {
    // The field is filled by the caller and may lack its end mark, so the mark is looked for
    // within the field's bounds before the text is read as a string.
    const auto* field = static_cast<const char*>(record) + kPathAt;
    const bool terminated = std::find(field, field + kPathSize, '\0') != field + kPathSize;
    // The tests stop at the first that fails, so the conversion gets a terminated text and the
    // path tests get a converted one. The caller's buffer must hold MAX_PATH + 1 characters.
    if (!terminated || !ApiAnsiToWide(field, wide, MAX_PATH + 1) || !ApiIsAbsolutePath(wide) || !PathFileExists(wide)) {
        SetApiLastError(ctx, kZuntDrvErrorSettingsFile);
        return false;
    }
    return true;
}

// The job values that a loaded settings file carries and the job-control library keeps.
constexpr std::uint32_t kLoadedJobValueBits[] = {0x2, 0x4, 0x8, 0x10, 0x80, 0x800};

std::int32_t CustomLimits(DriverContext* ctx, std::int32_t* minimum, std::int32_t* maximum) {
    // Element 0 is the width and element 1 the length, in 0.1 mm as the caller compares them.
    // Below interface version 16 the lists have 16-bit elements, so they are fetched into small
    // arrays and widened.
    if (ApiGetVersion() < 16) {
        std::int16_t low[2] = {}, high[2] = {};
        const auto a = ApiGetCapsOfContext(ctx, 14, low), b = ApiGetCapsOfContext(ctx, 13, high);
        // Both -1 and 0 mean that no limits were had. The caller then refuses the custom size
        // instead of accepting it unchecked.
        if (a == -1 || a == 0 || b == -1 || b == 0) return 0;
        minimum[0] = low[0], minimum[1] = low[1], maximum[0] = high[0], maximum[1] = high[1];
        return 1;
    }
    const auto a = ApiGetCapsOfContext(ctx, 125, minimum), b = ApiGetCapsOfContext(ctx, 124, maximum);
    return a != -1 && a != 0 && b != -1 && b != 0 ? 1 : 0;
}

bool Within(std::int32_t v, std::int32_t low, std::int32_t high, bool sixteenBits) {
    if (sixteenBits) v = static_cast<std::int16_t>(v);
    // Both limits are themselves allowed.
    return v >= low && v <= high;
}

}  // namespace

// Into the device mode's fields as the paper items put a size kept in 1/1200 inch there
// (ItmDotsToUnits); back to the nearest 1/100 inch, so that a size typed in 1/100 inch
// reads back as typed (a field is at most one tenth above 2.54 times the size typed).
std::int32_t ApiDisplayToTenthMm(DriverContext* ctx, std::int32_t display) {
    // With metric units the display value already is in 0.1 mm. Zero and negative values also pass
    // unchanged, so callers have to test for them themselves.
    if (ItmIsMetricUnit(ctx) || display <= 0) return display;
    // Goes by way of dots so that the result agrees with the items, which keep dots: 850 (8.5
    // inches) is 10200 dots and comes out at 2159, or one tenth above if the conversion rounds up.
    const std::uint32_t dots = ItmSetFromDisplayUnits(ctx, 0, display);
    // Capped before the cast, so a huge size stays positive and still fails an upper limit.
    return static_cast<std::int32_t>(std::min<std::uint32_t>(ItmDotsToUnits(kUnitTenthMm, dots, 1200), INT32_MAX));
}

std::int32_t ApiTenthMmToDisplay(DriverContext* ctx, std::int32_t tenthMm) {
    if (ItmIsMetricUnit(ctx) || tenthMm <= 0) return tenthMm;
    // Adding 127, half of 254, rounds to the nearest 1/100 inch: 2159 gives 216027 / 254 = 850,
    // and 2160 gives 850 too, so the extra tenth does no harm. The product is formed in 64 bits
    // because it can outgrow 32.
    return static_cast<std::int32_t>((static_cast<std::int64_t>(tenthMm) * 100 + 127) / 254);
}

// --- Status 1: settings file ---------------------------------------------------------------------

std::int32_t Status1Set(DriverContext* ctx, std::uint32_t, void* record, std::uint8_t*, std::int32_t) {
    // Under print methods 3, 5 and 7 no settings file is taken, and this is settled before the
    // path is even read.
    const auto method = ItmGetRawValue(ctx, ITM_zdmPrnMethod);
    if (method == 3 || method == 5 || method == 7) return -1;
    WCHAR path[MAX_PATH + 1] = {};
    if (!SettingsFilePath(ctx, record, path)) return -1;
    // With a lock in force the file is checked against the locked items before it is loaded, so a
    // conflict leaves the settings as they are.
    if (ItmHasAnyLock(ctx)) {
        WCHAR printer[MAX_PATH] = {};
        lstrcpynW(printer, CtxGetPrinterName(ctx), MAX_PATH);
        if (!SfileCheckLockItems(ctx, path, printer, 0)) return -1;
    }
    // The load changes the context directly. Its outcome is read from the context's last error
    // below, where 1 means failure.
    SfileLoad(ctx->hPrinter, path, 0, ctx);
    // A load that failed (header refused, nothing read) is told apart before anything is
    // handed on.
    if (CtxGetLastError(ctx) == 1) {
        SetApiLastError(ctx, kZuntDrvErrorHandler1001);
        return -1;
    }
    // With the margin function off after the load, the margin items are cleared so that they do
    // not keep values the function no longer covers.
    if (ItmGetRawValue(ctx, ITM_zdmFuncSelectMargin) == 0) ApiClearMarginItems(ctx);
    // Follows the load because the values stored next are those the file has just brought in. They
    // go out bit by bit, and the first that cannot be stored ends the call with the general error.
    ApiLoadJobControlValues(ctx, 0x1);
    for (std::uint32_t bit : kLoadedJobValueBits)
        if (!ApiStoreJobControlValue(ctx, bit)) {
            SetApiLastError(ctx, kZuntDrvErrorGeneral);
            return -1;
        }
    // Saved last, once the file and the job values have gone through, so a failure before this
    // point saves nothing here.
    if (!PrnSaveSections3And1(ctx->hPrinter, ctx)) {
        SetApiLastError(ctx, kZuntDrvErrorGeneral);
        return -1;
    }
    return 1;
}

std::int32_t Status1Get(DriverContext* ctx, std::uint32_t, void* record, std::uint32_t) {
    // A null record asks for the size alone, before the path is needed.
    if (!record) return kSettingsFileRecordSize;
    WCHAR path[MAX_PATH + 1] = {};
    // The record works both ways: the caller fills in the path, and the preset's name and comment
    // are written into the same record below.
    if (!SettingsFilePath(ctx, record, path)) return -1;
    // The file is loaded just to see whether it can be read. The snapshot around the load keeps
    // the caller's settings from being replaced by those of the file.
    CtxPushSnapshot(ctx);
    SfileLoad(ctx->hPrinter, path, 0x8000, ctx);
    // Read between the load and the pop, while the context still shows how the load ended. The
    // error code is set after the pop, so that it is not part of what the pop deals with.
    const bool failed = CtxGetLastError(ctx) == 1;
    CtxPopSnapshot(ctx, 1);
    if (failed) {
        SetApiLastError(ctx, kZuntDrvErrorHandler1001);
        return -1;
    }
    WCHAR name[kNameSize] = {}, comment[kCommentSize] = {};
    // Both texts stand in the file's section named after the printer. A missing key gives an empty
    // text, and one too long is cut to the buffer with its end mark. The line breaks are then put
    // back in place, two characters for two, so the length does not change.
    GetPrivateProfileStringW(CtxGetPrinterName(ctx), u"wdmPresetName", u"", name, kNameSize, path);
    GetPrivateProfileStringW(CtxGetPrinterName(ctx), u"wdmPresetComment", u"", comment, kCommentSize, path);
    // A stored comment keeps its line breaks as the two characters '\' 'n'.
    for (std::size_t i = 0; comment[i] && comment[i + 1]; ++i)
        if (comment[i] == u'\\' && comment[i + 1] == u'n') comment[i] = u'\r', comment[i + 1] = u'\n', ++i;
    // Narrowed within each field: a double-byte character that does not fit is left out.
    auto* bytes = static_cast<char*>(record);
    ApiWideToAnsi(name, bytes + kNameAt, kNameSize);
    ApiWideToAnsi(comment, bytes + kCommentAt, kCommentSize);
    return kSettingsFileRecordSize;
}

// --- Status 7: paper ----------------------------------------------------------------------------

std::int32_t Status7Set(DriverContext* ctx, std::uint32_t id, void* record, std::uint8_t*, std::int32_t) {
    // Everything that can be tested beforehand is tested before the first write; what remains is
    // the judgement of a custom size, which needs the new values in place and takes them back on
    // refusal. Width and length of the record count for the custom paper code alone.
    const std::uint32_t version = StatusSetVersion(id, record);
    if (!StatusVersionAllowed(kStatus7Versions, std::size(kStatus7Versions), version)) return -1;
    const std::uint32_t paper = RecordU32(record, kPaper);
    std::int32_t width = RecordI32(record, kWidth), length = RecordI32(record, kLength);
    const std::uint32_t orientation = RecordU32(record, kOrientation);
    if (ItmCheckValue(ITM_dmPaperSize, paper, ctx) != 1) return -1;
    // Asked only while a lock is in force: a paper that matches the lock alert is refused although
    // the item itself would take it.
    if (ItmHasAnyLock(ctx) && ApiAlertMatches(ctx, ITM_dmPaperSize, kPaperLockAlert, paper, 1) == 1) return -1;
    if (paper == kCustomPaper) {
        // Zero is caught here because the unit conversion passes it through unchanged.
        if (width == 0 || length == 0) return -1;
        std::int32_t low[2] = {}, high[2] = {};
        if (!CustomLimits(ctx, low, high)) return -1;
        const bool sixteen = ApiGetVersion() < 16;
        // The limits hold for the size as it is kept, the shorter side the width: a size
        // typed with its sides the other way round is turned below, not refused.
        const std::int32_t shorter = std::min(width, length), longer = std::max(width, length);
        if (!Within(ApiDisplayToTenthMm(ctx, shorter), low[0], high[0], sixteen) ||
            !Within(ApiDisplayToTenthMm(ctx, longer), low[1], high[1], sixteen))
            return -1;
        // Orientation exists from version 2 on, so a version 1 caller's field is not examined.
        if (version == 2 && ItmCheckValue(ITM_zdmPaperFreeSizeOrient, orientation, ctx) != 1) return -1;
    }
    // Kept because a refused custom size below has to bring the old paper code back.
    const auto storedPaper = ItmGetRawValue(ctx, ITM_dmPaperSize);
    ItmSetRawValue(ctx, ITM_dmPaperSize, paper);
    DEVMODEW* dm = Public(ctx);
    if (paper == kCustomPaper) {
        // The kept form has the shorter side as width: 2970 by 2100 becomes 2100 by 2970. The
        // record is turned as well, because Status7Verify compares its fields with what is stored
        // and would otherwise report a mismatch.
        if (length < width) {
            std::swap(width, length);
            PutRecordU32(record, kWidth, static_cast<std::uint32_t>(width));
            PutRecordU32(record, kLength, static_cast<std::uint32_t>(length));
        }
        // Taken before the writes below, as the way back if the judgement refuses the size.
        const short keptWidth = dm->dmPaperWidth, keptLength = dm->dmPaperLength;
        const DWORD keptFields = dm->dmFields;
        const auto kept340 = ItmGetRawValue(ctx, ITM_zdmPaperFreeSizeWidth);
        const auto kept341 = ItmGetRawValue(ctx, ITM_zdmPaperFreeSizeLength);
        // The same size in the two stored units: dots for the driver's items, 0.1 mm for the
        // device mode.
        const std::uint32_t w = ItmSetFromDisplayUnits(ctx, 0, width), l = ItmSetFromDisplayUnits(ctx, 0, length);
        // The device mode's paper fields hold 0.1 mm in 16 bits.
        const std::int32_t wmm = ApiDisplayToTenthMm(ctx, width), lmm = ApiDisplayToTenthMm(ctx, length);
        // One side too long is enough. A banner of 2970 by 40000 exceeds 32760, so both device
        // mode fields become 0 and the dots items alone carry the size.
        const bool over = wmm > kFieldLimit || lmm > kFieldLimit;
        ItmSetRawValue(ctx, ITM_zdmFuncSelectFreeShortOver, over ? 1 : 0);
        if (over) {
            dm->dmPaperWidth = dm->dmPaperLength = 0;
            // The field flags tell Windows which members count. Without usable dimensions the
            // paper code has to count, and in the other branch the dimensions do and the code does
            // not.
            dm->dmFields = (dm->dmFields & ~static_cast<DWORD>(DM_PAPERLENGTH | DM_PAPERWIDTH)) | DM_PAPERSIZE;
        } else {
            // The casts lose nothing, as both values are at most 32760 here.
            dm->dmPaperWidth = static_cast<short>(wmm);
            dm->dmPaperLength = static_cast<short>(lmm);
            dm->dmFields = (dm->dmFields | DM_PAPERLENGTH | DM_PAPERWIDTH) & ~static_cast<DWORD>(DM_PAPERSIZE);
        }
        ItmSetRawValue(ctx, ITM_zdmPaperFreeSizeWidth, w);
        ItmSetRawValue(ctx, ITM_zdmPaperFreeSizeLength, l);
        // Runs after the writes because it judges what the device mode now holds; 1 means refused.
        // The paper code, the device mode's fields with their flags and the two size items are
        // then put back.
        if (ApiRecomputePaperJudge(ctx) == 1) {
            ItmSetRawValue(ctx, ITM_dmPaperSize, storedPaper);
            dm->dmPaperWidth = keptWidth, dm->dmPaperLength = keptLength, dm->dmFields = keptFields;
            ItmSetRawValue(ctx, ITM_zdmPaperFreeSizeWidth, kept340);
            ItmSetRawValue(ctx, ITM_zdmPaperFreeSizeLength, kept341);
            SetApiLastError(ctx, kZuntDrvErrorCustomPaper);
            return -1;
        }
        // Written after the size is accepted, so the way back above need not deal with it.
        if (version == 2) ItmSetRawValue(ctx, ITM_zdmPaperFreeSizeOrient, orientation);
    } else {
        // A fixed paper is named by its code, so dimensions left from an earlier custom size no
        // longer count.
        dm->dmFields = (dm->dmFields & ~static_cast<DWORD>(DM_PAPERLENGTH | DM_PAPERWIDTH)) | DM_PAPERSIZE;
    }
    // Comes last in both cases, so that the items which depend on the paper follow the final
    // choice.
    ItmRefreshPaperItems(ctx, 1);
    return 1;
}

std::int32_t Status7Verify(DriverContext* ctx, std::uint32_t id, void* record, std::uint8_t*, std::int32_t) {
    const std::uint32_t version = StatusSetVersion(id, record);
    const std::uint32_t paper = RecordU32(record, kPaper);
    // Cut to 16 bits, the width of the device mode's paper size, before it is compared with the
    // 32-bit field.
    if (paper != static_cast<std::uint32_t>(static_cast<std::uint16_t>(ItmGetRawValue(ctx, ITM_dmPaperSize)))) return -1;
    if (paper != kCustomPaper) return 1;
    const std::int32_t width = RecordI32(record, kWidth), length = RecordI32(record, kLength);
    // When the size was too large for the device mode its fields are 0, so this comparison is left
    // out and the dots below decide alone.
    if (ItmGetRawValue(ctx, ITM_zdmFuncSelectFreeShortOver) == 0) {
        const DEVMODEW* dm = Public(ctx);
        if (ApiDisplayToTenthMm(ctx, width) != dm->dmPaperWidth || ApiDisplayToTenthMm(ctx, length) != dm->dmPaperLength)
            return -1;
    }
    // Uses the conversion of Status7Set, so equal input gives equal dots and no tolerance is
    // needed.
    if (ItmSetFromDisplayUnits(ctx, 0, width) != ItmGetRawValue(ctx, ITM_zdmPaperFreeSizeWidth) ||
        ItmSetFromDisplayUnits(ctx, 0, length) != ItmGetRawValue(ctx, ITM_zdmPaperFreeSizeLength))
        return -1;
    if (version == 2 && RecordU32(record, kOrientation) != ItmGetRawValue(ctx, ITM_zdmPaperFreeSizeOrient)) return -1;
    return 1;
}

std::int32_t Status7Get(DriverContext* ctx, std::uint32_t, void* record, std::uint32_t version) {
    if (!StatusVersionAllowed(kStatus7Versions, std::size(kStatus7Versions), version)) {
        SetApiLastError(ctx, kZuntDrvErrorVersionTooNew);
        return -1;
    }
    // The version passed the table test above, so it is a valid index.
    const std::int32_t size = static_cast<std::int32_t>(kStatus7Versions[version].size);
    if (!record) return size;
    const DEVMODEW* dm = Public(ctx);
    const auto paper = static_cast<std::uint16_t>(ItmGetRawValue(ctx, ITM_dmPaperSize));
    // The device mode's fields are the normal source. They are replaced below when the size was
    // too large for them, since they then hold 0.
    std::int32_t width = ApiTenthMmToDisplay(ctx, dm->dmPaperWidth);
    std::int32_t length = ApiTenthMmToDisplay(ctx, dm->dmPaperLength);
    std::uint32_t orientation = 0;
    if (ItmGetRawValue(ctx, ITM_zdmFuncSelectFreeShortOver)) {
        if (paper == kCustomPaper) {
            // Taken from the dots items, which have room for sizes beyond 16 bits. Codes 384 to
            // 393 have their own pair of items.
            width = static_cast<std::int32_t>(ItmGetInDisplayUnits(ctx, ITM_zdmPaperFreeSizeWidth, 0));
            length = static_cast<std::int32_t>(ItmGetInDisplayUnits(ctx, ITM_zdmPaperFreeSizeLength, 0));
        } else if (IsFreeSize(paper)) {
            width = static_cast<std::int32_t>(ItmGetInDisplayUnits(ctx, ITM_wdmFreeSizeWidth, 0));
            length = static_cast<std::int32_t>(ItmGetInDisplayUnits(ctx, ITM_wdmFreeSizeLength, 0));
        }
    }
    // Papers that are neither custom nor a free size report orientation 0.
    if (paper == kCustomPaper) orientation = static_cast<std::uint32_t>(ItmGetRawValue(ctx, ITM_zdmPaperFreeSizeOrient));
    else if (IsFreeSize(paper)) orientation = static_cast<std::uint32_t>(ItmGetRawValue(ctx, ITM_wdmSrcFreeSizeOrient));
    PutRecordU32(record, kPaper, paper);
    PutRecordU32(record, kWidth, static_cast<std::uint32_t>(width));
    PutRecordU32(record, kLength, static_cast<std::uint32_t>(length));
    if (version == 2) PutRecordU32(record, kOrientation, orientation);
    return size;
}

// --- Status 8: output paper ------------------------------------------------------------------

std::int32_t Status8Set(DriverContext* ctx, std::uint32_t id, void* record, std::uint8_t*, std::int32_t) {
    // Follows the pattern of Status7Set: checks, writes, judgement, way back. Here the size has no
    // place in the device mode's public fields, so just items are written.
    const std::uint32_t version = StatusSetVersion(id, record);
    if (!StatusVersionAllowed(kStatus8Versions, std::size(kStatus8Versions), version)) return -1;
    const std::uint32_t value = RecordU32(record, kOutPaper);
    const std::uint32_t orientation = RecordU32(record, kOutOrientation);
    if (ItmCheckValue(ITM_zdmOutPaperSize, value, ctx) != 1) return -1;
    // The output that follows the input is exempt from this second judgement; other codes must be
    // judged exactly 1.
    if (value != kSameAsInput &&
        ApiJudgeItemValue(ItmFindDescriptor(ctx, ITM_zdmOutPaperSize), ITM_zdmOutPaperSize, value, ctx) != 1)
        return -1;
    std::uint32_t w = 0, l = 0;
    if (value == kOutputCustom) {
        // A version 1 record has no size to give, so it cannot ask for the custom output.
        if (version < 2) return -1;
        w = ItmSetFromDisplayUnits(ctx, 0, RecordI32(record, kOutWidth));
        l = ItmSetFromDisplayUnits(ctx, 0, RecordI32(record, kOutLength));
        // Width and length are judged in dots, the unit in which the items keep them.
        if (ApiJudgeItemValue(ItmFindDescriptor(ctx, ITM_zdmPrintFreeSizeWidth), ITM_zdmPrintFreeSizeWidth, w, ctx) != 1 ||
            ApiJudgeItemValue(ItmFindDescriptor(ctx, ITM_zdmPrintFreeSizeLength), ITM_zdmPrintFreeSizeLength, l, ctx) != 1)
            return -1;
        if (version == 3 && ItmCheckValue(ITM_zdmPrintFreeSizeOrient, orientation, ctx) != 1) return -1;
    }
    const auto stored = ItmGetRawValue(ctx, ITM_zdmOutPaperSize);
    ItmSetRawValue(ctx, ITM_zdmOutPaperSize, value);
    if (value == kOutputCustom) {
        const auto kept344 = ItmGetRawValue(ctx, ITM_zdmPrintFreeSizeWidth);
        const auto kept345 = ItmGetRawValue(ctx, ITM_zdmPrintFreeSizeLength);
        ItmSetRawValue(ctx, ITM_zdmPrintFreeSizeWidth, w);
        ItmSetRawValue(ctx, ITM_zdmPrintFreeSizeLength, l);
        // Needs the new code and size in place, hence the order. On refusal the three items return
        // to the values read before they were written; the orientation has not been touched yet.
        if (ApiRecomputePaperJudge(ctx) == 1) {
            ItmSetRawValue(ctx, ITM_zdmOutPaperSize, stored);
            ItmSetRawValue(ctx, ITM_zdmPrintFreeSizeWidth, kept344);
            ItmSetRawValue(ctx, ITM_zdmPrintFreeSizeLength, kept345);
            SetApiLastError(ctx, kZuntDrvErrorCustomPaper);
            return -1;
        }
        if (version == 3) ItmSetRawValue(ctx, ITM_zdmPrintFreeSizeOrient, orientation);
    }
    ItmRefreshPaperItems(ctx, 1);
    return 1;
}

std::int32_t Status8Verify(DriverContext* ctx, std::uint32_t id, void* record, std::uint8_t*, std::int32_t) {
    const std::uint32_t version = StatusSetVersion(id, record);
    const std::uint32_t value = RecordU32(record, kOutPaper);
    if (value != static_cast<std::uint32_t>(static_cast<std::uint16_t>(ItmGetRawValue(ctx, ITM_zdmOutPaperSize)))) return -1;
    // A fixed code is settled by the comparison above, and a version 1 record has no size to
    // compare.
    if (value != kOutputCustom || version < 2) return 1;
    // Compared in display units, with the stored dots converted back, while Status7Verify turns
    // the record into dots.
    if (RecordU32(record, kOutWidth) != ItmGetInDisplayUnits(ctx, ITM_zdmPrintFreeSizeWidth, 0) ||
        RecordU32(record, kOutLength) != ItmGetInDisplayUnits(ctx, ITM_zdmPrintFreeSizeLength, 0))
        return -1;
    if (version == 3 && RecordU32(record, kOutOrientation) != ItmGetRawValue(ctx, ITM_zdmPrintFreeSizeOrient)) return -1;
    return 1;
}

std::int32_t Status8Get(DriverContext* ctx, std::uint32_t, void* record, std::uint32_t version) {
    const auto value = static_cast<std::uint16_t>(ItmGetRawValue(ctx, ITM_zdmOutPaperSize));
    if (!StatusVersionAllowed(kStatus8Versions, std::size(kStatus8Versions), version) ||
        (version == 1 && value == kOutputCustom)) {
        SetApiLastError(ctx, kZuntDrvErrorVersionTooNew);
        return -1;
    }
    const std::int32_t size = static_cast<std::int32_t>(kStatus8Versions[version].size);
    if (!record) return size;
    PutRecordU32(record, kOutPaper, value);
    // The fields after the paper code are left as the caller had them.
    if (version == 1) return size;
    std::int32_t width = 0, length = 0;
    std::uint32_t orientation = 0;
    const DEVMODEW* dm = Public(ctx);
    const auto paper = static_cast<std::uint16_t>(ItmGetRawValue(ctx, ITM_dmPaperSize));
    auto display = [&](std::uint16_t item) { return static_cast<std::int32_t>(ItmGetInDisplayUnits(ctx, item, 0)); };
    if (value == kSameAsInput) {
        // The input paper's size is reported, found as in Status7Get: from the device mode, or
        // from the dots items when the size was too large for it.
        width = ApiTenthMmToDisplay(ctx, dm->dmPaperWidth);
        length = ApiTenthMmToDisplay(ctx, dm->dmPaperLength);
        if (ItmGetRawValue(ctx, ITM_zdmFuncSelectFreeShortOver)) {
            if (paper == kCustomPaper) width = display(ITM_zdmPaperFreeSizeWidth), length = display(ITM_zdmPaperFreeSizeLength);
            else if (IsFreeSize(paper)) width = display(ITM_wdmFreeSizeWidth), length = display(ITM_wdmFreeSizeLength);
        }
    } else if (value == kOutputCustom || ItmIsUserPaperCode(value, ctx)) {
        // Custom output has its own size and orientation items; the user papers share those of the
        // free size.
        const bool custom = value == kOutputCustom;
        width = display(custom ? ITM_zdmPrintFreeSizeWidth : ITM_wdmFreeSizeWidth);
        length = display(custom ? ITM_zdmPrintFreeSizeLength : ITM_wdmFreeSizeLength);
        orientation = static_cast<std::uint32_t>(ItmGetRawValue(ctx, custom ? ITM_zdmPrintFreeSizeOrient : ITM_wdmFreeSizeOrient));
    } else {
        DescPaperExtent extent{};
        // For a fixed code the extent comes in 0.1 mm and is turned into display units. If no
        // extent is found, width and length stay 0 and the call still succeeds.
        if (DescGetPaperExtent(ctx, &extent, ITM_zdmOutPaperSize)) {
            width = ApiTenthMmToDisplay(ctx, extent.width);
            length = ApiTenthMmToDisplay(ctx, extent.length);
        }
    }
    PutRecordU32(record, kOutWidth, static_cast<std::uint32_t>(width));
    PutRecordU32(record, kOutLength, static_cast<std::uint32_t>(length));
    if (version == 3) PutRecordU32(record, kOutOrientation, orientation);
    return size;
}

}  // namespace zunt::api
