#include "status_layouts.h"

#include "host_common.h"
#include "zunt/api/zuntdrv_api.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

namespace zunthost {
namespace {

const std::map<std::uint32_t, StatusLayout>& Layouts() {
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
        {8,
         {sizeof(StatusOutputPaperRecord),
          {{"paper", offsetof(StatusOutputPaperRecord, paper), 0, false, 1},
           {"width", offsetof(StatusOutputPaperRecord, width), 0, true, 2},
           {"length", offsetof(StatusOutputPaperRecord, length), 0, true, 2},
           {"orientation", offsetof(StatusOutputPaperRecord, orientation), 0, false, 3}}}},
    };
    return layouts;
}

const StatusLayout kValueLayout{sizeof(StatusValueRecord), {{"value", offsetof(StatusValueRecord, value), 0, false, 1}}};

}  // namespace

const StatusLayout& StatusLayoutOf(std::uint32_t id) {
    const auto& layouts = Layouts();
    const auto found = layouts.find(id);
    return found != layouts.end() ? found->second : kValueLayout;
}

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

std::vector<std::uint8_t> FillStatusRecord(std::uint32_t id, const std::vector<std::string>& words) {
    const StatusLayout& layout = StatusLayoutOf(id);
    std::vector<std::uint8_t> record(layout.size, 0);
    // The first structure version the status has.
    std::uint32_t version = layout.fields.empty() ? 1 : layout.fields.front().fromVersion;
    for (const StatusField& f : layout.fields) version = std::min(version, f.fromVersion);
    for (const std::string& word : words) {
        const std::size_t eq = word.find('=');
        const std::string name = word.substr(0, eq);
        const auto field = std::find_if(layout.fields.begin(), layout.fields.end(),
                                        [&](const StatusField& f) { return name == f.name; });
        if (eq == std::string::npos || field == layout.fields.end()) {
            std::string known;
            for (const StatusField& f : layout.fields) known += std::string(known.empty() ? "" : ", ") + f.name;
            throw HostError("settings: status " + std::to_string(id) + " has the fields " + known + ", as name=value: " + word);
        }
        const std::string value = word.substr(eq + 1);
        version = std::max(version, field->fromVersion);
        if (field->textSize) {
            if (value.size() >= field->textSize)
                throw HostError("settings: " + name + " holds at most " + std::to_string(field->textSize - 1) + " bytes");
            std::memcpy(record.data() + field->offset, value.data(), value.size());
            continue;
        }
        try {
            std::size_t used = 0;
            const long long v = std::stoll(value, &used, 0);
            const bool fits = field->isSigned ? v >= INT32_MIN && v <= INT32_MAX : v >= 0 && v <= UINT32_MAX;
            if (used != value.size() || !fits) throw std::out_of_range(value);
            const auto bits = static_cast<std::uint32_t>(v);
            std::memcpy(record.data() + field->offset, &bits, 4);
        } catch (const std::exception&) {
            throw HostError("settings: " + name + " must be a number: " + value);
        }
    }
    std::memcpy(record.data(), &version, 4);
    return record;
}

std::string DescribeStatusRecord(std::uint32_t id, const std::vector<std::uint8_t>& record, std::size_t size) {
    std::string out;
    char line[640];
    std::uint32_t version = 0;
    if (size >= 4) std::memcpy(&version, record.data(), 4);
    std::snprintf(line, sizeof line, "  structure version %u\n", version);
    out += line;
    for (const StatusField& f : StatusLayoutOf(id).fields) {
        if (f.fromVersion > version || f.offset + (f.textSize ? f.textSize : 4) > size) continue;
        if (f.textSize) {
            const char* text = reinterpret_cast<const char*>(record.data() + f.offset);
            std::snprintf(line, sizeof line, "  %s \"%.*s\"\n", f.name, static_cast<int>(strnlen(text, f.textSize)), text);
        } else {
            std::uint32_t bits = 0;
            std::memcpy(&bits, record.data() + f.offset, 4);
            if (f.isSigned) std::snprintf(line, sizeof line, "  %s %d\n", f.name, static_cast<std::int32_t>(bits));
            else std::snprintf(line, sizeof line, "  %s %u\n", f.name, bits);
        }
        out += line;
    }
    return out;
}

}  // namespace zunthost
