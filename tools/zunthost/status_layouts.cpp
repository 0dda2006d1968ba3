/*
 * Keeps a table of named fields for each status record and uses it to turn name=value words into
 * the record's bytes and the bytes back into readable lines. The lookup by status number feeds
 * filling, reading back and describing alike, so a field added to a table takes part in all three.
 * Bytes 0 to 3 of a record carry its structure version and bytes 4 to 7 are read as the selector,
 * which decides among fields that share bytes. Texts cross between UTF-8 and the driver's code
 * page on the way in and out. The tables are built on first use and stay unchanged.
 */
#include "status_layouts.h"

#include "host_common.h"
#include "zunt/api/zuntdrv_api.h"

#include "windows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

namespace zunthost {
namespace {

// The selectors of status 50 whose fields share offsets.
bool IsVersionTexts(std::uint32_t s) { return s == kZuntDrvServiceVersions; }
// Two single selectors and one unbroken range, so the test relies on the numeric order of the
// constants between the range's ends. The user code passes here and in its own test below, so that
// selector goes with a number and a text.
bool HasServiceValue(std::uint32_t s) {
    return s == kZuntDrvServiceUserCode || s == kZuntDrvServiceStamp ||
           (s >= kZuntDrvServiceSwitchFirst && s <= kZuntDrvServicePrivateFlags);
}
// This selector uses the bytes of "value" under the name "mode", with a size beside it.
bool IsPunchNames(std::uint32_t s) { return s == kZuntDrvServicePunchNames; }
bool IsUserCode(std::uint32_t s) { return s == kZuntDrvServiceUserCode; }
bool IsTrackingId(std::uint32_t s) { return s == kZuntDrvServiceTrackingId; }

// The numbers are a structure inside the record, so a field's offset is this base plus its offset
// in that structure.
constexpr std::size_t kServiceNumbers = offsetof(StatusServiceRecord, numbers);

// Each entry gives the name, the byte offset, the text's size (0 marks a 32-bit number), whether
// the number is signed and the first structure version that has the field. Two optional parts
// follow: whether the field is given, reported or both, and a test of the selectors it goes with.
// A text size counts the terminator, so 260 leaves room for 259 bytes. Offsets and sizes must
// match the driver's records, because filling and describing copy bytes by them without a further
// check.
const std::map<std::uint32_t, StatusLayout>& Layouts() {
    // Stapling and punching: the kind and the switch.
    const StatusLayout finisher{sizeof(StatusFinisherRecord),
                                {{"type", offsetof(StatusFinisherRecord, type), 0, false, 1},
                                 {"switch", offsetof(StatusFinisherRecord, switchOn), 0, false, 1}}};
    // Static, so the map is built once and references to its layouts and fields stay valid while
    // the program runs. Filling keeps pointers to fields and depends on that.
    static const std::map<std::uint32_t, StatusLayout> layouts = {
        {1,
         {sizeof(StatusSettingsFileRecord),
          {{"path", offsetof(StatusSettingsFileRecord, path), 260, false, 1},
           {"preset-name", offsetof(StatusSettingsFileRecord, presetName), 37, false, 1},
           {"preset-comment", offsetof(StatusSettingsFileRecord, presetComment), 513, false, 1}}}},
        {56,
         {sizeof(StatusPresetRecord),
          {{"number", offsetof(StatusPresetRecord, number), 0, false, 2},
           {"name", offsetof(StatusPresetRecord, name), 37, false, 2},
           {"comment", offsetof(StatusPresetRecord, comment), 513, false, 2}}}},
        {7,
         {sizeof(StatusPaperRecord),
          {{"paper", offsetof(StatusPaperRecord, paper), 0, false, 1},
           {"width", offsetof(StatusPaperRecord, width), 0, true, 1},
           {"length", offsetof(StatusPaperRecord, length), 0, true, 1},
           {"orientation", offsetof(StatusPaperRecord, orientation), 0, false, 2}}}},
        {16,
         {sizeof(StatusWatermarkRecord),
          {{"kind", offsetof(StatusWatermarkRecord, kind), 0, false, 1},
           {"position", offsetof(StatusWatermarkRecord, position), 0, false, 1},
           {"opaque", offsetof(StatusWatermarkRecord, opaque), 0, false, 1},
           {"pages", offsetof(StatusWatermarkRecord, pages), 0, false, 1},
           {"font-style", offsetof(StatusWatermarkRecord, fontStyle), 0, false, 1},
           {"effect", offsetof(StatusWatermarkRecord, effect), 0, false, 1},
           {"colour", offsetof(StatusWatermarkRecord, colour), 0, false, 1},
           {"density", offsetof(StatusWatermarkRecord, density), 0, false, 1},
           {"size", offsetof(StatusWatermarkRecord, size), 0, false, 1},
           {"angle", offsetof(StatusWatermarkRecord, angle), 0, false, 1},
           {"text", offsetof(StatusWatermarkRecord, text), 33, false, 1},
           {"font", offsetof(StatusWatermarkRecord, fontName), 32, false, 1},
           {"path", offsetof(StatusWatermarkRecord, path), 260, false, 1},
           {"line-pitch", offsetof(StatusWatermarkRecord, linePitch), 0, false, 2},
           {"text-pattern", offsetof(StatusWatermarkRecord, textPattern), 0, false, 2},
           {"tile-pattern", offsetof(StatusWatermarkRecord, tilePattern), 0, false, 2},
           {"tile-colour", offsetof(StatusWatermarkRecord, tileColour), 0, false, 2},
           {"tile-density", offsetof(StatusWatermarkRecord, tileDensity), 0, false, 2},
           {"tile-mask", offsetof(StatusWatermarkRecord, tileMask), 0, false, 2},
           {"tile-flags", offsetof(StatusWatermarkRecord, tileFlags), 0, false, 2},
           {"secret-pattern", offsetof(StatusWatermarkRecord, secretPattern), 0, false, 2},
           {"two-plane", offsetof(StatusWatermarkRecord, twoPlane), 0, false, 3},
           {"order", offsetof(StatusWatermarkRecord, order), 0, false, 3}}}},
        {17,
         {sizeof(StatusWatermarkSelectRecord),
          {{"watermark", offsetof(StatusWatermarkSelectRecord, watermark), 0, false, 1},
           {"switch", offsetof(StatusWatermarkSelectRecord, switchOn), 0, false, 1}}}},
        // The finishing switches: the function's kind and its switch (duplex, staple, punch,
        // folding), and copy protection by its mode.
        {15,
         {sizeof(StatusDuplexRecord),
          {{"type", offsetof(StatusDuplexRecord, type), 0, false, 1},
           {"switch", offsetof(StatusDuplexRecord, switchOn), 0, false, 1}}}},
        {20, finisher},
        {21, finisher},
        {51,
         {sizeof(StatusSwitchRecord),
          {{"value", offsetof(StatusSwitchRecord, value), 0, false, 1},
           {"switch", offsetof(StatusSwitchRecord, switchOn), 0, false, 1}}}},
        {55,
         {sizeof(StatusCopyProtectRecord),
          {{"mode", offsetof(StatusCopyProtectRecord, mode), 0, false, 1},
           {"colour", offsetof(StatusCopyProtectRecord, colour), 0, false, 1},
           {"density", offsetof(StatusCopyProtectRecord, density), 0, false, 1},
           {"text", offsetof(StatusCopyProtectRecord, text), sizeof StatusCopyProtectRecord::text, false, 1},
           {"font", offsetof(StatusCopyProtectRecord, fontName), sizeof StatusCopyProtectRecord::fontName, false, 1},
           {"position", offsetof(StatusCopyProtectRecord, position), 0, false, 1}}}},
        {10,
         {sizeof(StatusPrintMethodRecord),
          {{"method", offsetof(StatusPrintMethodRecord, method), 0, false, 1},
           {"flags", offsetof(StatusPrintMethodRecord, flags), 0, false, 1},
           {"user-id", offsetof(StatusPrintMethodRecord, userId), 9, false, 1},
           {"job-password", offsetof(StatusPrintMethodRecord, jobPassword4), 5, false, 1},
           {"stored-password", offsetof(StatusPrintMethodRecord, storedPassword4), 5, false, 1},
           {"owner", offsetof(StatusPrintMethodRecord, ownerName), 17, false, 1},
           {"document", offsetof(StatusPrintMethodRecord, documentName), 17, false, 1},
           {"merge-file", offsetof(StatusPrintMethodRecord, mergeFileName), 65, false, 1},
           {"overlay", offsetof(StatusPrintMethodRecord, overlayPath), 260, false, 1},
           {"long-job-password", offsetof(StatusPrintMethodRecord, jobPassword8), 9, false, 2},
           {"long-stored-password", offsetof(StatusPrintMethodRecord, storedPassword8), 9, false, 2},
           {"shared-data", offsetof(StatusPrintMethodRecord, sharedPrinterData), 0, false, 3}}}},
        {47,
         {sizeof(StatusHeaderFooterRecord),
          {{"flags", offsetof(StatusHeaderFooterRecord, flags), 0, false, 1},
           {"font", offsetof(StatusHeaderFooterRecord, fontName), sizeof StatusHeaderFooterRecord::fontName, false, 1},
           {"font-size", offsetof(StatusHeaderFooterRecord, fontSize), 0, false, 1},
           {"date-position", offsetof(StatusHeaderFooterRecord, datePosition), 0, false, 1},
           {"date-form", offsetof(StatusHeaderFooterRecord, dateForm), 0, false, 1},
           {"page-position", offsetof(StatusHeaderFooterRecord, pagePosition), 0, false, 1},
           {"page-form", offsetof(StatusHeaderFooterRecord, pageForm), 0, false, 1},
           {"text-position", offsetof(StatusHeaderFooterRecord, textPosition), 0, false, 1},
           {"text-form", offsetof(StatusHeaderFooterRecord, textForm), 0, false, 1},
           // The driver's text item holds 32 characters, less than the field.
           {"text", offsetof(StatusHeaderFooterRecord, text), 33, false, 1},
           {"order", offsetof(StatusHeaderFooterRecord, order), 0, false, 2}},
          "flags switches on the date (1), the page number (2) and the text (4); each part switched on\n"
          "  needs its position and form from the printer's lists (date-position=, date-form=, page-position=,\n"
          "  page-form=, text-position=, text-form=; text-form=2 prints text=), and any part a font the\n"
          "  machine has with a size the printer offers: set 47 flags=1 font=Arial font-size=10 date-position=2"}},
        {8,
         {sizeof(StatusOutputPaperRecord),
          {{"paper", offsetof(StatusOutputPaperRecord, paper), 0, false, 1},
           {"width", offsetof(StatusOutputPaperRecord, width), 0, true, 2},
           {"length", offsetof(StatusOutputPaperRecord, length), 0, true, 2},
           {"orientation", offsetof(StatusOutputPaperRecord, orientation), 0, false, 3}}}},
        {26,
         {sizeof(StatusUserIdRecord),
          {{"user-id", offsetof(StatusUserIdRecord, userId), sizeof StatusUserIdRecord::userId, false, 1},
           {"flags", offsetof(StatusUserIdRecord, flags), 0, false, 1, FieldUse::reported}}}},
        {50,
         {sizeof(StatusServiceRecord),
          {{"selector", offsetof(StatusServiceRecord, selector), 0, false, 1},
           {"driver-version", offsetof(StatusServiceRecord, driverVersion), sizeof StatusServiceRecord::driverVersion,
            false, 1, FieldUse::reported, IsVersionTexts},
           {"core-version", offsetof(StatusServiceRecord, text), sizeof StatusServiceRecord::text, false, 1,
            FieldUse::reported, IsVersionTexts},
           {"value", kServiceNumbers + offsetof(StatusServiceNumbers, value), 0, false, 1, FieldUse::both,
            HasServiceValue},
           {"mode", kServiceNumbers + offsetof(StatusServiceNumbers, value), 0, false, 1, FieldUse::both,
            IsPunchNames},
           {"size", kServiceNumbers + offsetof(StatusServiceNumbers, size), 0, false, 1, FieldUse::reported,
            IsPunchNames},
           {"user-code", offsetof(StatusServiceRecord, text), sizeof StatusServiceRecord::text, false, 1,
            FieldUse::both, IsUserCode},
           {"tracking-id", offsetof(StatusServiceRecord, text), sizeof StatusServiceRecord::text, false, 1,
            FieldUse::both, IsTrackingId}}}},
        {59,
         {sizeof(StatusAuthUserRecord),
          {{"mode", offsetof(StatusAuthUserRecord, mode), 0, false, 1, FieldUse::reported},
           {"user-name", offsetof(StatusAuthUserRecord, userName), sizeof StatusAuthUserRecord::userName, false, 1,
            FieldUse::given},
           {"password", offsetof(StatusAuthUserRecord, password), sizeof StatusAuthUserRecord::password, false, 1,
            FieldUse::given}}}},
        {60,
         {sizeof(StatusAuthModeRecord),
          {{"mode", offsetof(StatusAuthModeRecord, mode), 0, false, 1},
           {"network-key", offsetof(StatusAuthModeRecord, networkKey), sizeof StatusAuthModeRecord::networkKey, false,
            1, FieldUse::given}}}},
        {63,
         {sizeof(StatusTrayInfoRecord),
          {{"tray", offsetof(StatusTrayInfoRecord, tray), 0, false, 1},
           {"paper", offsetof(StatusTrayInfoRecord, paper), 0, false, 1, FieldUse::reported},
           {"orientation", offsetof(StatusTrayInfoRecord, orientation), 0, false, 1, FieldUse::reported},
           {"media", offsetof(StatusTrayInfoRecord, media), 0, false, 1, FieldUse::reported},
           {"lock", offsetof(StatusTrayInfoRecord, lock), 0, false, 1, FieldUse::reported},
           // Custom sizes a tray takes, in display units: the longest and shortest length,
           // the widest and narrowest width, of paper kind 1 and of the other kind.
           {"kind1-max-length", offsetof(StatusTrayInfoRecord, limitsKind1) + 0, 0, false, 1, FieldUse::reported},
           {"kind1-min-length", offsetof(StatusTrayInfoRecord, limitsKind1) + 4, 0, false, 1, FieldUse::reported},
           {"kind1-max-width", offsetof(StatusTrayInfoRecord, limitsKind1) + 8, 0, false, 1, FieldUse::reported},
           {"kind1-min-width", offsetof(StatusTrayInfoRecord, limitsKind1) + 12, 0, false, 1, FieldUse::reported},
           {"other-max-length", offsetof(StatusTrayInfoRecord, limitsOther) + 0, 0, false, 1, FieldUse::reported},
           {"other-min-length", offsetof(StatusTrayInfoRecord, limitsOther) + 4, 0, false, 1, FieldUse::reported},
           {"other-max-width", offsetof(StatusTrayInfoRecord, limitsOther) + 8, 0, false, 1, FieldUse::reported},
           {"other-min-width", offsetof(StatusTrayInfoRecord, limitsOther) + 12, 0, false, 1, FieldUse::reported}}}},
    };
    return layouts;
}

// Reads the four bytes after the version, by copy because a byte buffer promises no alignment. A
// record under eight bytes gives 0. For a status without selectors these bytes are some other
// field, which does no harm as none of its fields tests the result.
std::uint32_t SelectorOf(const std::vector<std::uint8_t>& record) {
    std::uint32_t selector = 0;
    if (record.size() >= 8) std::memcpy(&selector, record.data() + 4, 4);
    return selector;
}

// The selectors a field goes with, as "249-253" or "0".
std::string SelectorsOf(const StatusField& f) {
    // Finds the selectors by trying the field's test on each number from 0 to 511 and joining
    // neighbours into runs. A test that accepts 3, 4, 5 and 9 gives "3-5, 9".
    std::string list;
    for (std::uint32_t s = 0; s < 512; ++s) {
        // Calls the test without checking that there is one, so a caller must pass only a field
        // that has it.
        if (!f.forSelector(s)) continue;
        std::uint32_t end = s;
        while (end + 1 < 512 && f.forSelector(end + 1)) ++end;
        list += (list.empty() ? "" : ", ") + std::to_string(s) + (end > s ? "-" + std::to_string(end) : "");
        // Continues from the end of the run. The loop's own step then moves past it, so no number
        // is listed twice.
        s = end;
    }
    return list;
}

// A text of a record, widened from the driver's code page for the terminal.
std::string ShownText(const std::string& text) {
    // The conversion treats a length of 0 as an error, so an empty text returns before it.
    if (text.empty()) return {};
    // The first call only measures. An explicit length is passed, so no terminator is counted or
    // written, and the string class supplies its own.
    const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::u16string wide(n > 0 ? static_cast<std::size_t>(n) : 0, u'\0');
    // When the text cannot be converted its bytes are shown as they are, so one unreadable text
    // does not stop the rest of the record from being described.
    if (n <= 0 || MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), n) != n)
        return text;
    return Narrow(wide.c_str());
}

}  // namespace

// A text given on the command line (UTF-8) in the code page the driver's texts are in, as
// a handler takes it; a character the code page lacks is refused, not replaced.
std::string DriverText(const std::string& utf8, const std::string& name) {
    // Goes from UTF-8 through UTF-16 to the code page, so the result can differ in length from the
    // input. The euro sign is three bytes in UTF-8 and one in code page 1252, which is why callers
    // must check sizes on the result.
    const std::u16string wide = Wide(utf8);
    if (wide.empty()) return {};
    BOOL replaced = FALSE;
    // Windows refuses the call if a replacement flag is asked for while the code page is UTF-8, so
    // the pointer is null then and "replaced" stays FALSE.
    BOOL* replacedOut = GetACP() == CP_UTF8 ? nullptr : &replaced;
    const int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                      replacedOut);
    std::string text(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    // The text is refused when it cannot be measured, when the second call writes another number
    // of bytes than the first counted, or when a default character had to stand in for one of the
    // text's own.
    if (n <= 0 || WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n, nullptr,
                                      replacedOut) != n || replaced)
        throw HostError("settings: " + name + " holds a character that code page " + std::to_string(GetACP()) +
                        " of the driver's texts lacks: " + utf8);
    return text;
}

// A number without a table of its own is not refused: it gets a record with a single unsigned
// field, "value". The result refers to static storage, so callers may keep it.
const StatusLayout& StatusLayoutOf(std::uint32_t id) {
    const auto& layouts = Layouts();
    const auto found = layouts.find(id);
    if (found != layouts.end()) return found->second;
    static const StatusLayout value{sizeof(StatusValueRecord), {{"value", offsetof(StatusValueRecord, value), 0, false, 1}}};
    return value;
}

// Skips fields that only the driver fills. For status 59 "mode" is reported, so the answer is
// "user-name". If all fields were reported the first would be returned, and so a layout must have
// at least one field.
const StatusField& FirstGivenField(std::uint32_t id) {
    const StatusLayout& layout = StatusLayoutOf(id);
    const auto given = std::find_if(layout.fields.begin(), layout.fields.end(),
                                    [](const StatusField& f) { return f.use != FieldUse::reported; });
    return given != layout.fields.end() ? *given : layout.fields.front();
}

// Gives a fixed text for any code, so callers need no null test and nothing has to be freed. A
// code without a case gets the general wording of the default.
const char* ApiErrorMeaning(std::int32_t code) {
    switch (code) {
        case kZuntDrvErrorNone: return "none";
        case kZuntDrvErrorNoAction: return "no device-mode action in the flags";
        case kZuntDrvErrorUnsupported: return "not supported, not offered or needs a later interface version";
        case kZuntDrvErrorNotOffered: return "the printer does not offer this list";
        case kZuntDrvErrorMissingInput: return "the record or input device mode is missing or refused";
        case kZuntDrvErrorVersionTooNew: return "the structure version is later than the driver's";
        case kZuntDrvErrorRefused: return "the option rules or the status refused the change";
        case kZuntDrvErrorFontMissing: return "the font is not installed";
        case kZuntDrvErrorNoWorkingStamp: return "no working watermark is saved yet";
        case kZuntDrvErrorSettingsFile: return "the settings file's path is not absolute or the file is missing";
        case kZuntDrvErrorPrintMethodText: return "a name or password holds a character it may not hold";
        case kZuntDrvErrorSelectorSet: return "the selector cannot be set at this interface version";
        case kZuntDrvErrorSelectorRead: return "the selector cannot be read at this interface version";
        case kZuntDrvErrorNotAdministrator: return "the caller is no administrator";
        case kZuntDrvErrorCustomPaper: return "the custom size conflicts with the printer";
        case kZuntDrvErrorGeneral: return "general failure";
        case kZuntDrvErrorDevice: return "the device could not be reached";
        case kZuntDrvErrorDeviceMemory: return "the device ran out of memory";
        case kZuntDrvErrorDeviceEnvironment: return "the device environment is wrong";
        case kZuntDrvErrorMacroFixed: return "the colour settings are fixed by the user macro";
        case kZuntDrvErrorLoadFailed: return "the settings file could not be loaded";
        case kZuntDrvErrorTerminalClient: return "job actions are fixed on a terminal-server client";
        case -1: return "not kept below interface version 9";
        default: return "a status item's own reason";
    }
}

// Works in one pass over the words, then checks the selector and writes the version, both of which
// depend on the full set of words. Any bad word throws, so a caller gets a complete record or
// none. No words at all give a zeroed record with the lowest version.
std::vector<std::uint8_t> FillStatusRecord(std::uint32_t id, const std::vector<std::string>& words) {
    const StatusLayout& layout = StatusLayoutOf(id);
    // The zeros matter: a field not named stays 0, and each text gets its terminator from them.
    std::vector<std::uint8_t> record(layout.size, 0);
    // The first structure version the status has.
    std::uint32_t version = layout.fields.empty() ? 1 : layout.fields.front().fromVersion;
    // Takes the lowest version of any field as the start, and each named field can raise it.
    // Status 7 with only paper= stays at 1, and adding orientation= makes it 2. Status 56 starts
    // at 2 because all its fields do.
    for (const StatusField& f : layout.fields) version = std::min(version, f.fromVersion);
    std::vector<const StatusField*> named;
    for (const std::string& word : words) {
        // Splits at the first equals sign, so a value may hold more of them: "text=a=b" sets text
        // to "a=b". Without a sign the whole word becomes the name and is refused below.
        const std::size_t eq = word.find('=');
        const std::string name = word.substr(0, eq);
        // Names must match exactly, including upper and lower case.
        const auto field = std::find_if(layout.fields.begin(), layout.fields.end(),
                                        [&](const StatusField& f) { return name == f.name; });
        if (eq == std::string::npos || field == layout.fields.end()) {
            // Lists just the names that may be given, so the message does not suggest a field the
            // next check would refuse.
            std::string known;
            for (const StatusField& f : layout.fields)
                if (f.use != FieldUse::reported) known += std::string(known.empty() ? "" : ", ") + f.name;
            throw HostError("settings: status " + std::to_string(id) + " has the fields " + known + ", as name=value: " + word);
        }
        if (field->use == FieldUse::reported)
            throw HostError("settings: " + name + " of status " + std::to_string(id) + " is filled by the driver, not given");
        // A second value would be laid over the first's bytes, leaving a mix of both.
        if (std::find(named.begin(), named.end(), &*field) != named.end())
            throw HostError("settings: " + name + " of status " + std::to_string(id) + " is given twice");
        named.push_back(&*field);
        const std::string value = word.substr(eq + 1);
        // The record must claim a version that includes the latest field it carries, whatever the
        // order of the words.
        version = std::max(version, field->fromVersion);
        if (field->textSize) {
            const std::string text = DriverText(value, name);
            // Compares the converted bytes, not the characters typed, and keeps one byte for the
            // terminator. A preset name with a field of 37 takes 36 bytes.
            if (text.size() >= field->textSize)
                throw HostError("settings: " + name + " holds at most " + std::to_string(field->textSize - 1) + " bytes");
            // Copies no terminator, as the zeroed record already has one after the text. An empty
            // value copies nothing and leaves the text empty.
            std::memcpy(record.data() + field->offset, text.data(), text.size());
            continue;
        }
        // The parser throws for an empty value, for a word that is no number and for one too
        // large. The range check throws as well, so all of them end in the same message.
        try {
            std::size_t used = 0;
            // Base 0 lets the prefix choose: 16 and 0x10 are both sixteen, while a leading zero
            // means octal, so 010 is eight.
            const long long v = std::stoll(value, &used, 0);
            // Parsed wider than the field, so that a value out of range is seen instead of
            // wrapped. A signed field takes -2147483648 to 2147483647, the others 0 to 4294967295.
            const bool fits = field->isSigned ? v >= INT32_MIN && v <= INT32_MAX : v >= 0 && v <= UINT32_MAX;
            // The used length must cover the whole value, or "12mm" would pass as 12.
            if (used != value.size() || !fits) throw std::out_of_range(value);
            // A negative number keeps its two's complement bits, so -1 is stored as 0xffffffff and
            // reads back as -1 where the field is signed.
            const auto bits = static_cast<std::uint32_t>(v);
            std::memcpy(record.data() + field->offset, &bits, 4);
        } catch (const std::exception&) {
            throw HostError("settings: " + name + " must be a number: " + value);
        }
    }
    // Fields that share their bytes with other selectors' go with their own selector.
    const std::uint32_t selector = SelectorOf(record);
    for (const StatusField* f : named)
        if (f->forSelector && !f->forSelector(selector))
            throw HostError("settings: " + std::string(f->name) + " of status " + std::to_string(id) +
                            " goes with selector=" + SelectorsOf(*f) + ", not " + std::to_string(selector));
    // Written last, when every word has had its chance to raise the version.
    std::memcpy(record.data(), &version, 4);
    return record;
}

// Makes a zeroed record of the right size for reading a status after it was set. Only the selector
// is carried over, so none of the values just set can be mistaken for an answer.
std::vector<std::uint8_t> ReadBackRecord(std::uint32_t id, const std::vector<std::uint8_t>& set) {
    const StatusLayout& layout = StatusLayoutOf(id);
    std::vector<std::uint8_t> record(layout.size, 0);
    // True when at least one field depends on a selector, which in these tables is status 50
    // alone. For other statuses bytes 4 to 7 are an ordinary field and stay zero.
    const bool bySelector =
        std::any_of(layout.fields.begin(), layout.fields.end(), [](const StatusField& f) { return f.forSelector; });
    if (bySelector && set.size() >= 8 && record.size() >= 8) std::memcpy(record.data() + 4, set.data() + 4, 4);
    return record;
}

// Prints the version, then each field that the version, the size, the use and the selector all
// allow. The size is the number of bytes that count and must not exceed the record's length,
// because the reads below are held to it and not to the vector.
std::string DescribeStatusRecord(std::uint32_t id, const std::vector<std::uint8_t>& record, std::size_t size) {
    std::string out;
    // Carries the version and number lines only. Texts are added to the result directly, so their
    // length does not matter here.
    char line[96];
    std::uint32_t version = 0;
    // Under four bytes the version stays 0, and since every field starts at version 1 or later,
    // none is then printed.
    if (size >= 4) std::memcpy(&version, record.data(), 4);
    std::snprintf(line, sizeof line, "  structure version %u\n", version);
    out += line;
    const std::uint32_t selector = SelectorOf(record);
    for (const StatusField& f : StatusLayoutOf(id).fields) {
        // A field counts only if the record's version has it and all its bytes lie within the
        // size; a text needs its whole field, not just its characters. A status 7 record of
        // version 1 shows no orientation, even when the buffer is long enough for it.
        if (f.fromVersion > version || f.offset + (f.textSize ? f.textSize : 4) > size) continue;
        // Leaves out what is only handed to the driver, such as the password of status 59, and
        // fields whose bytes mean something else under this selector.
        if (f.use == FieldUse::given || (f.forSelector && !f.forSelector(selector))) continue;
        if (f.textSize) {
            const char* text = reinterpret_cast<const char*>(record.data() + f.offset);
            // The length is bounded by the field, so a text that fills it without a terminator
            // does not run on into the next one.
            out += "  " + std::string(f.name) + " \"" + ShownText(std::string(text, strnlen(text, f.textSize))) + "\"\n";
            continue;
        }
        // Copied as raw bits first; the field's sign then decides how they read, so 0xfffffffb
        // prints as -5 or as 4294967291.
        std::uint32_t bits = 0;
        std::memcpy(&bits, record.data() + f.offset, 4);
        if (f.isSigned) std::snprintf(line, sizeof line, "  %s %d\n", f.name, static_cast<std::int32_t>(bits));
        else std::snprintf(line, sizeof line, "  %s %u\n", f.name, bits);
        out += line;
    }
    return out;
}

}  // namespace zunthost
