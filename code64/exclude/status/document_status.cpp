/*
 * Moves the header and footer, copy protection and chapter settings between caller-supplied
 * records and the driver's items. DocumentSet, DocumentVerify and DocumentGet pick one function
 * per status: sets and verifies answer 1 or -1, gets the record size or -1. The first two settings
 * live in items alone, while chapters are added, deleted and read through ApiModuleAccess, with
 * ITM_wdmChapterNum as their count; AskChapters has to run before a set or get reads that count.
 * Records of statuses 47 and 67 come in two versions, so the version is settled before a version 2
 * field is touched.
 */
#include "status/document_status.h"

#include "api/api_helpers.h"
#include "api/api_state.h"
#include "caps/caps_handlers.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "rules/condition_slots.h"
#include "settingsfiles/userlist_events.h"
#include "status/record_fields.h"
#include "status/single_value.h"
#include "status/status_table.h"
#include "validation/item_actions.h"
#include "validation/value_checks.h"
#include "zunt/api/zuntdrv_api.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

namespace zunt::api {
namespace {

// Version 1 of statuses 47 and 67 ends where the field of version 2 begins.
constexpr StatusVersionRow kHeaderFooterVersions[] = {
    {0, 0},
    {static_cast<std::uint32_t>(offsetof(StatusHeaderFooterRecord, order)), 8},
    {static_cast<std::uint32_t>(sizeof(StatusHeaderFooterRecord)), 10}};
// The row number is the version, and GetChapter takes the size from the row it names; the zero row
// keeps the numbering in step.
constexpr StatusVersionRow kChapterVersions[] = {
    {0, 0},
    {static_cast<std::uint32_t>(offsetof(StatusChapterRecord, lastPage)), 13},
    {static_cast<std::uint32_t>(sizeof(StatusChapterRecord)), 15}};
constexpr auto kCopyProtectSize = static_cast<std::int32_t>(sizeof(StatusCopyProtectRecord));
// The record position for repeated text. It is not kept in the position item: SetCopyProtect turns
// on a repeat switch instead, once the position item has refused the value 64.
constexpr std::uint32_t kRepeatPosition = 64;
// Upper limit for both the first and the last page of a chapter; not to be confused with the
// record field lastPage.
constexpr std::uint32_t kLastPage = 30000;

std::uint32_t F(const void* r, std::size_t at) { return RecordU32(r, at); }
std::uint32_t Raw(DriverContext* ctx, std::uint16_t item) {
    return static_cast<std::uint32_t>(ItmGetRawValue(ctx, item));
}
bool Check(DriverContext* ctx, std::uint16_t item, std::uint32_t value) { return ItmCheckValue(item, value, ctx) == 1; }
void Write(DriverContext* ctx, std::uint16_t item, std::uint32_t value) { ItmSetRawValue(ctx, item, value); }
const std::uint8_t* At(const void* r, std::size_t at) { return static_cast<const std::uint8_t*>(r) + at; }
// Clears a text item by writing a one-byte field that holds just the terminator.
void EmptyText(DriverContext* ctx, std::uint16_t item) {
    const char none = 0;
    StatusWriteText(ctx, item, &none, 1);
}
// Within the item's numeric range (compared unsigned); false without a numeric option.
bool InRange(DriverContext* ctx, std::uint16_t item, std::uint32_t value) {
    const NumericValues* n = CapsNumericOf(ctx, item);
    return n && value >= static_cast<std::uint32_t>(n->minimum) && value <= static_cast<std::uint32_t>(n->maximum);
}

// --- Status 47: header and footer --------------------------------------------------------

using HfRecord = StatusHeaderFooterRecord;
constexpr std::size_t kHfFlags = offsetof(HfRecord, flags), kHfFont = offsetof(HfRecord, fontName),
                      kHfFontSize = offsetof(HfRecord, fontSize), kHfText = offsetof(HfRecord, text),
                      kHfOrder = offsetof(HfRecord, order);
constexpr std::size_t kHfFontField = sizeof HfRecord::fontName, kHfTextField = sizeof HfRecord::text;
constexpr std::size_t kHfTextForm = offsetof(HfRecord, textForm);
// Index 0 is the date, 1 the page number and 2 the text, in this and the following tables. The
// same index is the bit number in the record's flags, so the order cannot change alone.
constexpr std::uint16_t kHfSwitch[3] = {ITM_zdmHFFuncSelectDate, ITM_zdmHFFuncSelectPage, ITM_zdmHFFuncSelectString};
// Position and form items of the date, page number and text (each form item follows its
// position item), and their fields.
constexpr std::uint16_t kHfPosition[3] = {ITM_zdmHFDatePosi, ITM_zdmHFPagePosi, ITM_zdmHFStrPosi};
constexpr std::size_t kHfPositionAt[3] = {offsetof(HfRecord, datePosition), offsetof(HfRecord, pagePosition),
                                          offsetof(HfRecord, textPosition)};
constexpr std::size_t kHfFormAt[3] = {offsetof(HfRecord, dateForm), offsetof(HfRecord, pageForm),
                                      offsetof(HfRecord, textForm)};

// A version 1 record ends before the order field, so the version has to be tested before a caller
// reads it.
bool HfOrderApplies(DriverContext* ctx, std::uint32_t version) {
    return version >= 2 && ApiCapabilityAnswers(ctx, 79);
}

// Checks everything the flags select before the first item is written, so a refused record leaves
// the items as they were. The caller's record is changed in one place, its flags.
std::int32_t SetHeaderFooter(DriverContext* ctx, void* r) {
    const std::uint32_t version = StatusSetVersion(47, r);
    if (!StatusVersionAllowed(kHeaderFooterVersions, std::size(kHeaderFooterVersions), version)) return -1;
    // Refused while the rules disable the function select item of status 18, which is switched on
    // further down. Without a node for that item the test is skipped.
    if (const OptionNode* margin = ApiFindOptionNode(ApiFindFunctionSelect(18), ctx);
        margin && RuleIsDisabled(margin, 0, ctx) == 1)
        return -1;
    const std::uint32_t flags = F(r, kHfFlags) & 7;
    // Unknown bits are dropped and the result is written back, so a later verify of the same
    // record sees the same flags: 13 becomes 5, date and text.
    PutRecordU32(r, kHfFlags, flags);
    // Form 2 is the case in which the record brings its own text; with another form the text field
    // is neither checked nor stored.
    const bool textForm2 = F(r, kHfTextForm) == 2;
    std::string text;
    for (int i = 0; i < 3; ++i) {
        // Fields of a part that is not selected are not checked, so they may hold anything.
        if (!(flags & (1u << i))) continue;
        if (!Check(ctx, kHfPosition[i], F(r, kHfPositionAt[i])) ||
            !Check(ctx, static_cast<std::uint16_t>(kHfPosition[i] + 1), F(r, kHfFormAt[i])))
            return -1;
    }
    // The text goes into a 33-byte item: a longer one or one without its end is refused.
    if ((flags & 4) && textForm2 &&
        (!StatusFieldText(r, kHfText, kHfTextField, text) || text.empty() ||
         !StatusTextFits(ctx, ITM_zdmHFString, At(r, kHfText), kHfTextField)))
        return -1;
    // Font, size and order are shared by the three parts, so they are checked once, and only when
    // at least one part is selected.
    if (flags) {
        std::string font;
        if (!StatusFieldText(r, kHfFont, kHfFontField, font) || font.empty()) return -1;
        if (!ApiIsFontInstalled(ctx, font.c_str())) return SetApiLastError(ctx, kZuntDrvErrorFontMissing), -1;
        if (!Check(ctx, ITM_zdmHFFontPoint, F(r, kHfFontSize))) return -1;
        if (HfOrderApplies(ctx, version) && !Check(ctx, ITM_zdmHFFuncSelectOrder, F(r, kHfOrder))) return -1;
    }
    // All three switches are written, so a part missing from the flags is turned off; its position
    // and form stay stored.
    for (int i = 0; i < 3; ++i) {
        const bool on = flags & (1u << i);
        Write(ctx, kHfSwitch[i], on ? 1 : 0);
        if (!on) continue;
        Write(ctx, kHfPosition[i], F(r, kHfPositionAt[i]));
        Write(ctx, static_cast<std::uint16_t>(kHfPosition[i] + 1), F(r, kHfFormAt[i]));
        if (i == 2 && textForm2) StatusWriteText(ctx, ITM_zdmHFString, At(r, kHfText), kHfTextField);
    }
    // With no part selected, the font, the order and the function of status 18 keep their values.
    if (!flags) return 1;
    Write(ctx, ApiFindFunctionSelect(18), 1);
    StatusWriteText(ctx, ITM_zdmHFFontName, At(r, kHfFont), kHfFontField);
    Write(ctx, ITM_zdmHFFontPoint, F(r, kHfFontSize));
    if (HfOrderApplies(ctx, version)) Write(ctx, ITM_zdmHFFuncSelectOrder, F(r, kHfOrder));
    return 1;
}

// Repeats the conditions of SetHeaderFooter, so that only what a set would have stored is
// compared.
std::int32_t VerifyHeaderFooter(DriverContext* ctx, const void* r) {
    const std::uint32_t version = StatusSetVersion(47, r);
    const std::uint32_t flags = F(r, kHfFlags);
    for (int i = 0; i < 3; ++i) {
        const bool on = flags & (1u << i);
        // Compared as on and off. A part that the record leaves out must be off, or the record
        // does not match.
        if (on != (Raw(ctx, kHfSwitch[i]) != 0)) return -1;
        if (!on) continue;
        if (F(r, kHfPositionAt[i]) != Raw(ctx, kHfPosition[i]) ||
            F(r, kHfFormAt[i]) != Raw(ctx, static_cast<std::uint16_t>(kHfPosition[i] + 1)))
            return -1;
        std::string text;
        // The stored text counts only for form 2, the one form in which SetHeaderFooter writes it.
        if (i == 2 && F(r, kHfTextForm) == 2 &&
            (!StatusFieldText(r, kHfText, kHfTextField, text) || text != StatusItemText(ctx, ITM_zdmHFString)))
            return -1;
    }
    if (!flags) return 1;
    std::string font;
    if (!StatusFieldText(r, kHfFont, kHfFontField, font) || font != StatusItemText(ctx, ITM_zdmHFFontName)) return -1;
    if (F(r, kHfFontSize) != Raw(ctx, ITM_zdmHFFontPoint)) return -1;
    if (!HfOrderApplies(ctx, version)) return 1;
    return F(r, kHfOrder) == Raw(ctx, ITM_zdmHFFuncSelectOrder) ? 1 : -1;
}

// The version must pass the test before it indexes the version table. A null record then asks for
// the size of that version.
std::int32_t GetHeaderFooter(DriverContext* ctx, void* r, std::uint32_t version) {
    if (!StatusVersionAllowed(kHeaderFooterVersions, std::size(kHeaderFooterVersions), version))
        return SetApiLastError(ctx, kZuntDrvErrorVersionTooNew), -1;
    const auto size = static_cast<std::int32_t>(kHeaderFooterVersions[version].size);
    if (!r) return size;
    std::uint32_t flags = 0;
    // Date and text switched on give 1 | 4 = 5.
    for (int i = 0; i < 3; ++i)
        if (Raw(ctx, kHfSwitch[i])) flags |= 1u << i;
    PutRecordU32(r, kHfFlags, flags);
    for (int i = 0; i < 3; ++i) {
        // Position and form are reported for switched-off parts too; the flags tell which of them
        // are in force.
        PutRecordU32(r, kHfPositionAt[i], Raw(ctx, kHfPosition[i]));
        PutRecordU32(r, kHfFormAt[i], Raw(ctx, static_cast<std::uint16_t>(kHfPosition[i] + 1)));
    }
    auto* bytes = static_cast<std::uint8_t*>(r);
    StatusReadText(ctx, ITM_zdmHFString, bytes + kHfText, kHfTextField);
    StatusReadText(ctx, ITM_zdmHFFontName, bytes + kHfFont, kHfFontField);
    PutRecordU32(r, kHfFontSize, Raw(ctx, ITM_zdmHFFontPoint));
    // For version 1 the field lies beyond the size reported to the caller, so it must not be
    // written. Version 2 gets 0 when capability 79 does not answer.
    if (version >= 2)
        PutRecordU32(r, kHfOrder, ApiCapabilityAnswers(ctx, 79) ? Raw(ctx, ITM_zdmHFFuncSelectOrder) : 0);
    return size;
}

// --- Status 55: copy protection ----------------------------------------------------------

using CpRecord = StatusCopyProtectRecord;
constexpr std::size_t kCpMode = offsetof(CpRecord, mode), kCpColour = offsetof(CpRecord, colour),
                      kCpDensity = offsetof(CpRecord, density), kCpTileMask = offsetof(CpRecord, tileMask),
                      kCpSwitchPattern = offsetof(CpRecord, switchPattern), kCpText = offsetof(CpRecord, text),
                      kCpFont = offsetof(CpRecord, fontName), kCpFontSize = offsetof(CpRecord, fontSize),
                      kCpStyle = offsetof(CpRecord, fontStyle), kCpAngle = offsetof(CpRecord, angle),
                      kCpPosition = offsetof(CpRecord, position), kCpLinePitch = offsetof(CpRecord, linePitch),
                      kCpReverse = offsetof(CpRecord, reverse), kCpOutline = offsetof(CpRecord, outline);
constexpr std::size_t kCpTextField = sizeof CpRecord::text, kCpFontField = sizeof CpRecord::fontName;

// The mode decides which fields count: 0 turns copy protection off, 1 is the copy guard without
// text, 2 is text with colour and pattern, 3 is the copy guard together with text. Fields that do
// not belong to the mode are not checked.
std::int32_t SetCopyProtect(DriverContext* ctx, const void* r) {
    const std::uint16_t function = ApiFindFunctionSelect(55);
    const std::uint32_t mode = F(r, kCpMode);
    if (function && mode == 0) return Write(ctx, function, 0), 1;
    Write(ctx, function, 1);
    if (mode == 1) {
        Write(ctx, ITM_zdmCopyProtectFuncSelectCopyGuard, 1);
        // The text must be emptied, because VerifyCopyProtect and GetCopyProtect tell mode 1 from
        // mode 3 only by whether a text is stored.
        EmptyText(ctx, ITM_zdmCopyProtectChar);
        return 1;
    }
    if (mode != 2 && mode != 3) return -1;
    const std::uint32_t mask = F(r, kCpTileMask);
    // A mask of 0 means no mask pattern, so it skips the item's check.
    if (mode == 2 && (!Check(ctx, ITM_zdmCopyProtectColor, F(r, kCpColour)) ||
                      !Check(ctx, ITM_zdmCopyProtectDensity, F(r, kCpDensity)) ||
                      (mask && !Check(ctx, ITM_zdmCopyProtectTileMask, mask)) || F(r, kCpSwitchPattern) > 1))
        return -1;
    std::string text, font;
    if (!StatusFieldText(r, kCpText, kCpTextField, text) || !StatusFieldText(r, kCpFont, kCpFontField, font)) return -1;
    if (font.empty()) return -1;
    if (!ApiIsFontInstalled(ctx, font.c_str())) return SetApiLastError(ctx, kZuntDrvErrorFontMissing), -1;
    if (!InRange(ctx, ITM_zdmCopyProtectFontPoint, F(r, kCpFontSize))) return -1;
    if (!Check(ctx, ITM_zdmCopyProtectFontStyle, F(r, kCpStyle))) return -1;
    const std::uint32_t position = F(r, kCpPosition);
    bool repeat = false;
    // The value 64 is taken as repeated text only when the position item does not accept it as a
    // position of its own.
    if (!Check(ctx, ITM_zdmCopyProtectPosi, position)) {
        if (position != kRepeatPosition) return -1;
        repeat = true;
    }
    // Line pitch and reverse have a meaning only for repeated text, so for a single position they
    // are ignored.
    if (repeat && (!InRange(ctx, ITM_zdmCopyProtectLinePitch, F(r, kCpLinePitch)) || F(r, kCpReverse) > 1)) return -1;
    // The angle counts for repeated text and for position 0. For another position the record's
    // angle is not checked and 0 is stored below.
    const bool withAngle = repeat || position == 0;
    if (withAngle && !InRange(ctx, ITM_zdmCopyProtectAngle, F(r, kCpAngle))) return -1;
    // One field covers two switches: 3 is the outline, 255 the white background, 0 neither. Other
    // values are refused.
    const std::uint32_t outline = F(r, kCpOutline);
    if (outline != 0 && outline != 3 && outline != 255) return -1;

    Write(ctx, ITM_zdmCopyProtectFuncSelectCopyGuard, mode == 3 ? 1 : 0);
    if (mode == 2) {
        Write(ctx, ITM_zdmCopyProtectColor, F(r, kCpColour));
        Write(ctx, ITM_zdmCopyProtectDensity, F(r, kCpDensity));
        // A mask of 0 only turns the switch off and leaves the old mask stored, so readers have to
        // look at the switch first, as GetCopyProtect does.
        Write(ctx, ITM_zdmCopyProtectFuncSelectMaskPattern, mask ? 1 : 0);
        if (mask) Write(ctx, ITM_zdmCopyProtectTileMask, mask);
        Write(ctx, ITM_zdmCopyProtectFuncSelectSwitchPattern, F(r, kCpSwitchPattern));
        // White background is stored for mode 2 only; with 255 in mode 3 neither of the two
        // switches is written.
        if (outline == 255) {
            Write(ctx, ITM_zdmCopyProtectFuncSelectWhiteBackground, 1);
            Write(ctx, ITM_zdmCopyProtectFuncSelectOutline, 0);
        }
    }
    if (repeat) {
        Write(ctx, ITM_zdmCopyProtectFuncSelectRepeat, 1);
        Write(ctx, ITM_zdmCopyProtectFuncSelectReverse, F(r, kCpReverse));
        Write(ctx, ITM_zdmCopyProtectLinePitch, F(r, kCpLinePitch));
    } else {
        Write(ctx, ITM_zdmCopyProtectPosi, position);
        // The repeat switch decides between the two ways of placing the text, so it must be
        // cleared here: a switch left on would make GetCopyProtect report 64 instead of the
        // position just stored.
        Write(ctx, ITM_zdmCopyProtectFuncSelectRepeat, 0);
    }
    Write(ctx, ITM_zdmCopyProtectAngle, withAngle ? F(r, kCpAngle) : 0);
    // Both switches are written together, as in the 255 case, so that outline and white background
    // do not end up on at the same time.
    if (outline == 3 || outline == 0) {
        Write(ctx, ITM_zdmCopyProtectFuncSelectOutline, outline == 3 ? 1 : 0);
        Write(ctx, ITM_zdmCopyProtectFuncSelectWhiteBackground, 0);
    }
    StatusWriteText(ctx, ITM_zdmCopyProtectChar, At(r, kCpText), kCpTextField);
    StatusWriteText(ctx, ITM_zdmCopyProtectFontName, At(r, kCpFont), kCpFontField);
    Write(ctx, ITM_zdmCopyProtectFontPoint, F(r, kCpFontSize));
    Write(ctx, ITM_zdmCopyProtectFontStyle, F(r, kCpStyle));
    return 1;
}

std::int32_t VerifyCopyProtect(DriverContext* ctx, const void* r) {
    const std::uint16_t function = ApiFindFunctionSelect(55);
    if (!function) return -1;
    const std::uint32_t mode = F(r, kCpMode);
    // A record of mode 0 matches without a look at the stored items.
    if (mode == 0) return 1;
    if (!Raw(ctx, function)) return -1;
    const std::string stored = StatusItemText(ctx, ITM_zdmCopyProtectChar);
    const bool guard = Raw(ctx, ITM_zdmCopyProtectFuncSelectCopyGuard) != 0;
    if (mode == 1) return guard && stored.empty() ? 1 : -1;
    // Modes 2 and 3 both need a stored text, and mode 3 needs the guard as well.
    if ((mode == 3 && !guard) || stored.empty()) return -1;
    const std::uint32_t mask = F(r, kCpTileMask), outline = F(r, kCpOutline), position = F(r, kCpPosition);
    if (mode != 3) {
        if (F(r, kCpColour) != Raw(ctx, ITM_zdmCopyProtectColor) || F(r, kCpDensity) != Raw(ctx, ITM_zdmCopyProtectDensity))
            return -1;
        // A nonzero mask is compared with the stored one; a mask of 0 asks for the mask switch to
        // be off, as the old mask may still be stored.
        if (mask ? mask != Raw(ctx, ITM_zdmCopyProtectTileMask) : Raw(ctx, ITM_zdmCopyProtectFuncSelectMaskPattern) != 0)
            return -1;
        if (F(r, kCpSwitchPattern) != Raw(ctx, ITM_zdmCopyProtectFuncSelectSwitchPattern)) return -1;
        // Tested outside mode 3 only, matching SetCopyProtect, which stores the value 255 for mode
        // 2 alone.
        if (outline == 255 && !Raw(ctx, ITM_zdmCopyProtectFuncSelectWhiteBackground)) return -1;
    }
    if (position == kRepeatPosition) {
        if (!Raw(ctx, ITM_zdmCopyProtectFuncSelectRepeat) ||
            (F(r, kCpReverse) != 0) != (Raw(ctx, ITM_zdmCopyProtectFuncSelectReverse) != 0) ||
            F(r, kCpLinePitch) != Raw(ctx, ITM_zdmCopyProtectLinePitch))
            return -1;
    } else if (position != Raw(ctx, ITM_zdmCopyProtectPosi)) {
        return -1;
    }
    // Only the low 16 bits are compared, as signed numbers: -45 is FFFFFFD3 in the record and
    // matches an item whose low half is FFD3. For other positions the record's angle is ignored,
    // since 0 was stored.
    if ((position == 0 || position == kRepeatPosition) &&
        static_cast<std::int16_t>(F(r, kCpAngle)) != static_cast<std::int16_t>(ItmGetRawValue(ctx, ITM_zdmCopyProtectAngle)))
        return -1;
    const bool outlined = Raw(ctx, ITM_zdmCopyProtectFuncSelectOutline) != 0;
    const bool white = Raw(ctx, ITM_zdmCopyProtectFuncSelectWhiteBackground) != 0;
    if (outline == 3 && (white || !outlined)) return -1;
    if (outline == 0 && (white || outlined)) return -1;
    std::string text, font;
    if (!StatusFieldText(r, kCpText, kCpTextField, text) || text != stored) return -1;
    if (!StatusFieldText(r, kCpFont, kCpFontField, font) || font != StatusItemText(ctx, ITM_zdmCopyProtectFontName))
        return -1;
    return F(r, kCpFontSize) == Raw(ctx, ITM_zdmCopyProtectFontPoint) &&
                   F(r, kCpStyle) == Raw(ctx, ITM_zdmCopyProtectFontStyle)
               ? 1
               : -1;
}

// Capability 84 is asked before the size is given, so a printer without copy protection gets -1
// for a null record too.
std::int32_t GetCopyProtect(DriverContext* ctx, void* r) {
    if (!ApiCapabilityAnswers(ctx, 84)) return -1;
    if (!r) return kCopyProtectSize;
    const bool guard = Raw(ctx, ITM_zdmCopyProtectFuncSelectCopyGuard) != 0;
    const bool text = !StatusItemText(ctx, ITM_zdmCopyProtectChar).empty();
    std::uint32_t mode = 0;
    // The mode is not stored but rebuilt from guard and text: both give 3, the guard alone 1, the
    // text alone 2. With neither, the mode reads as 0 even though the function is switched on.
    if (Raw(ctx, ITM_zdmFuncSelectCopyProtect)) mode = guard ? (text ? 3 : 1) : (text ? 2 : 0);
    auto put = [&](std::size_t at, std::uint32_t v) { PutRecordU32(r, at, v); };
    put(kCpMode, mode);
    put(kCpColour, Raw(ctx, ITM_zdmCopyProtectColor));
    put(kCpDensity, Raw(ctx, ITM_zdmCopyProtectDensity));
    put(kCpSwitchPattern, Raw(ctx, ITM_zdmCopyProtectFuncSelectSwitchPattern));
    put(kCpTileMask, Raw(ctx, ITM_zdmCopyProtectFuncSelectMaskPattern) ? Raw(ctx, ITM_zdmCopyProtectTileMask) : 0);
    // The repeat switch wins over the position item, which keeps its earlier value while the text
    // is repeated.
    put(kCpPosition, Raw(ctx, ITM_zdmCopyProtectFuncSelectRepeat) ? kRepeatPosition : Raw(ctx, ITM_zdmCopyProtectPosi));
    put(kCpReverse, Raw(ctx, ITM_zdmCopyProtectFuncSelectReverse));
    put(kCpLinePitch, Raw(ctx, ITM_zdmCopyProtectLinePitch));
    // The outline is asked first, so it is the one reported should both switches be on.
    put(kCpOutline, Raw(ctx, ITM_zdmCopyProtectFuncSelectOutline)            ? 3
                    : Raw(ctx, ITM_zdmCopyProtectFuncSelectWhiteBackground) ? 255
                                                                            : 0);
    auto* bytes = static_cast<std::uint8_t*>(r);
    StatusReadText(ctx, ITM_zdmCopyProtectChar, bytes + kCpText, kCpTextField);
    StatusReadText(ctx, ITM_zdmCopyProtectFontName, bytes + kCpFont, kCpFontField);
    put(kCpFontSize, Raw(ctx, ITM_zdmCopyProtectFontPoint));
    put(kCpStyle, Raw(ctx, ITM_zdmCopyProtectFontStyle));
    // The low 16 bits are widened with their sign, so a stored FFD3 reaches the caller as -45 and
    // not as 65491.
    put(kCpAngle, static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(
                      ItmGetRawValue(ctx, ITM_zdmCopyProtectAngle)))));
    return kCopyProtectSize;
}

// --- Status 67: chapters -----------------------------------------------------------------

using ChRecord = StatusChapterRecord;
constexpr std::size_t kChSwitch = offsetof(ChRecord, switchOn), kChOperation = offsetof(ChRecord, operation),
                      kChCount = offsetof(ChRecord, count), kChNumber = offsetof(ChRecord, number),
                      kChFirst = offsetof(ChRecord, firstPage), kChKind = offsetof(ChRecord, kind),
                      kChTray = offsetof(ChRecord, tray), kChPrint = offsetof(ChRecord, printing),
                      kChLast = offsetof(ChRecord, lastPage);

// The loaded mark is cleared before the query. Callers read ITM_wdmChapterNum only after this, so
// the order in SetChapter and GetChapter matters.
void AskChapters(DriverContext* ctx) {
    UcfClearChapterLoadedMark(ctx);
    UlistQueryPluginHook(ctx);
}

// Operation 0 only sets the switch, 1 adds a chapter, 2 deletes one and 3 deletes them all. The
// first switch statement checks the operation's fields, the second fills the items and calls the
// chapters module.
std::int32_t SetChapter(DriverContext* ctx, const void* r) {
    const std::uint32_t version = StatusSetVersion(67, r);
    const std::uint32_t on = F(r, kChSwitch), operation = F(r, kChOperation);
    if (!StatusVersionAllowed(kChapterVersions, std::size(kChapterVersions), version) || on > 1) return -1;
    AskChapters(ctx);
    // This is the count before the change: it limits the number that can be deleted and tells
    // whether the last chapter goes.
    const std::uint32_t count = Raw(ctx, ITM_wdmChapterNum);
    // Chapters cannot be switched on while there are none: on = 1 with count 0 stores 0, with
    // count 2 it stores 1.
    if (operation == 0) return Write(ctx, ITM_zdmFuncSelectChapter, on == 1 && count == 0 ? 0 : on), 1;
    Write(ctx, ITM_zdmFuncSelectChapter, 1);
    const std::uint32_t n = F(r, kChNumber), first = F(r, kChFirst), kind = F(r, kChKind), tray = F(r, kChTray);
    // A version 1 record ends before the last page, so that field must not be read; 0 takes its
    // place.
    const std::uint32_t print = F(r, kChPrint), last = version >= 2 ? F(r, kChLast) : 0;
    switch (operation) {
        case 1:
            if (first == 0 || first > kLastPage || (kind != 0 && kind != 1 && kind != 3) ||
                (kind == 3 && ApiGetVersion() < 15))
                return -1;
            if (kind == 0) {
                if (!Check(ctx, ITM_wdmChapterTray, tray) || print > 2) return -1;
                // A print value of 2 is accepted only while duplex is on.
                if (print == 2 && !Raw(ctx, ITM_zdmFuncSelectDuplex)) return SetApiLastError(ctx, kZuntDrvErrorHandler15), -1;
                // The tray is stored before the print value is judged, because the judgement works
                // on the context as it stands.
                Write(ctx, ITM_wdmChapterTray, tray);
                if (ApiJudgeItemValue(ItmFindDescriptor(ctx, ITM_wdmChapterPrint), ITM_wdmChapterPrint, print, ctx) == 4)
                    return SetApiLastError(ctx, kZuntDrvErrorHandler15), -1;
            } else if (kind == 3) {
                if (!Check(ctx, ITM_wdmChapterTray, tray)) return -1;
                // The range may be a single page: first 5 with last 5 passes, last 4 is refused. A
                // version 1 record has no last page to test.
                if (version >= 2 && (last == 0 || last > kLastPage || last < first)) return -1;
            }
            break;
        case 2:
            // Chapter numbers start at 1: with 3 chapters 1 to 3 are valid, and with none each
            // number is refused.
            if (n < 1 || n > count) return -1;
            break;
        case 3: break;
        default: return -1;
    }
    Write(ctx, ITM_zdmFuncSelectChapter, on);
    ModuleAccessRecord access{};
    switch (operation) {
        case 1: {
            // The access record carries only the two page numbers. Kind, tray and print travel in
            // the work items, so these must be written before the module is called.
            Write(ctx, ITM_wdmChapterKind, kind);
            // Large enough for the ten digits of a 32-bit number and the terminator; the page is
            // kept as text.
            char page[17] = {};
            std::snprintf(page, sizeof page, "%u", first);
            StatusWriteText(ctx, ITM_wdmChapterPage, page, sizeof page);
            if (kind == 0 || kind == 3) Write(ctx, ITM_wdmChapterTray, tray);
            if (kind == 0) Write(ctx, ITM_wdmChapterPrint, print);
            access.field[0] = first;
            access.field[2] = last;
            // An add counts only when the chapters module answered and took the page.
            access.field[3] = 1;
            if (ApiModuleAccess(ctx, 2, &access) == 1 && access.field[3] == 0) return 1;
            return SetApiLastError(ctx, kZuntDrvErrorHandler15), -1;
        }
        case 2:
            // The module counts from 0, the record from 1, so chapter 3 is sent as 2.
            access.field[0] = n - 1;
            // Set to 1 beforehand and expected back as 0, so a call that leaves the record
            // untouched counts as a failure.
            access.field[1] = 1;
            if (ApiModuleAccess(ctx, 3, &access) != 1 || access.field[1] != 0)
                return SetApiLastError(ctx, kZuntDrvErrorGeneral), -1;
            // When the only chapter has been deleted the function is switched off, which
            // VerifyChapter expects.
            if (count == 1) Write(ctx, ITM_zdmFuncSelectChapter, 0);
            return 1;
        // Only operation 3 arrives here, as the first switch statement refused the unknown ones.
        default:
            access.field[0] = 1;
            if (ApiModuleAccess(ctx, 4, &access) != 1 || access.field[0] != 0)
                return SetApiLastError(ctx, kZuntDrvErrorGeneral), -1;
            Write(ctx, ITM_zdmFuncSelectChapter, 0);
            return 1;
    }
}

// Judges by the items as they stand, without asking for the chapters again. After an add it
// compares the work items that SetChapter filled, not the entry in the chapter list.
std::int32_t VerifyChapter(DriverContext* ctx, const void* r) {
    const std::uint32_t count = Raw(ctx, ITM_wdmChapterNum), on = F(r, kChSwitch);
    const bool chaptersOff = Raw(ctx, ITM_zdmFuncSelectChapter) == 0;
    switch (F(r, kChOperation)) {
        // Follows the rule of operation 0 in SetChapter: without chapters the switch must be 0,
        // whatever the record asked for.
        case 0: return Raw(ctx, ITM_zdmFuncSelectChapter) == (count ? on : 0) ? 1 : -1;
        case 1: {
            const std::uint32_t kind = F(r, kChKind);
            if (!count || on != Raw(ctx, ITM_zdmFuncSelectChapter) || kind != Raw(ctx, ITM_wdmChapterKind)) return -1;
            // The page is stored as text and turned back into a number. A text without digits
            // gives 0, which SetChapter does not accept as a first page.
            if (F(r, kChFirst) != std::strtoul(StatusItemText(ctx, ITM_wdmChapterPage).c_str(), nullptr, 10)) return -1;
            if ((kind == 0 || kind == 3) &&
                static_cast<std::int16_t>(F(r, kChTray)) != static_cast<std::int16_t>(ItmGetRawValue(ctx, ITM_wdmChapterTray)))
                return -1;
            if (kind == 0 && F(r, kChPrint) != Raw(ctx, ITM_wdmChapterPrint)) return -1;
            return 1;
        }
        // After one deletion either chapters remain or the function must be off; after deleting
        // all, both no chapters and a switched-off function are required.
        case 2: return count || chaptersOff ? 1 : -1;
        case 3: return !count && chaptersOff ? 1 : -1;
        default: return 1;
    }
}

// The record is input as well: its number field selects the chapter to read, and 0 asks for the
// switch and the count only.
std::int32_t GetChapter(DriverContext* ctx, void* r, std::uint32_t version) {
    if (!StatusVersionAllowed(kChapterVersions, std::size(kChapterVersions), version))
        return SetApiLastError(ctx, kZuntDrvErrorVersionTooNew), -1;
    const auto size = static_cast<std::int32_t>(kChapterVersions[version].size);
    if (!r) return size;
    AskChapters(ctx);
    const std::uint32_t count = Raw(ctx, ITM_wdmChapterNum), n = F(r, kChNumber);
    // Number 3 with two chapters is refused before the record is written to.
    if (count < n) return SetApiLastError(ctx, kZuntDrvErrorRefused), -1;
    CtxFireRevalidateEvent(ctx);
    ApiSaveWorkItems(ctx);
    PutRecordU32(r, kChSwitch, Raw(ctx, ITM_zdmFuncSelectChapter));
    // Read again instead of using the count from above, as the event and the saving of the work
    // items came in between.
    PutRecordU32(r, kChCount, Raw(ctx, ITM_wdmChapterNum));
    if (n) {
        ModuleAccessRecord access{};
        // The record's numbers start at 1, those of the module at 0.
        access.field[0] = n - 1;
        ApiModuleAccess(ctx, 5, &access);
        PutRecordU32(r, kChFirst, access.field[1]);
        PutRecordU32(r, kChKind, access.field[2]);
        PutRecordU32(r, kChTray, access.field[3]);
        PutRecordU32(r, kChPrint, access.field[4]);
        // A version 1 record ends before this field, so writing it would go past the size reported
        // for that version.
        if (version >= 2) PutRecordU32(r, kChLast, access.field[5]);
    }
    return size;
}

}  // namespace

std::int32_t DocumentSet(DriverContext* ctx, std::uint32_t id, void* record, std::uint8_t*, std::int32_t) {
    switch (id) {
        case 47: return SetHeaderFooter(ctx, record);
        case 55: return SetCopyProtect(ctx, record);
        case 67: return SetChapter(ctx, record);
        default: return -1;
    }
}

std::int32_t DocumentVerify(DriverContext* ctx, std::uint32_t id, void* record, std::uint8_t*, std::int32_t) {
    switch (id) {
        case 47: return VerifyHeaderFooter(ctx, record);
        case 55: return VerifyCopyProtect(ctx, record);
        case 67: return VerifyChapter(ctx, record);
        default: return -1;
    }
}

// The copy protection record has a single form, so the version is passed on for statuses 47 and 67
// only.
std::int32_t DocumentGet(DriverContext* ctx, std::uint32_t id, void* record, std::uint32_t version) {
    switch (id) {
        case 47: return GetHeaderFooter(ctx, record, version);
        case 55: return GetCopyProtect(ctx, record);
        case 67: return GetChapter(ctx, record, version);
        default: return -1;
    }
}

}  // namespace zunt::api
