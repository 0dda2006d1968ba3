/*
 * Sets and reads the watermark record of status 16, which lives as working stamp 256 in the
 * settings rather than in the handle's own watermark. A set validates the whole record in Check,
 * copies it into the watermark items with WriteItems and saves those as the stamp; a get applies
 * the stamp to the items and copies them out. Both borrow the handle's items for this, so the work
 * happens inside a SnapshotScope that brings them back. The record version limits which fields are
 * used, and the kind decides which of them matter.
 */
#include "status/watermark_status.h"

#include "api/api_helpers.h"
#include "api/api_state.h"
#include "context/context_extensions.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "settingsfiles/stamps.h"
#include "status/finishing_status.h"
#include "status/record_fields.h"
#include "status/single_value.h"
#include "status/status_engine.h"
#include "zunt/api/zuntdrv_api.h"
#include "zunt/model/model_tables.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace zunt::api {
namespace {

using Record = StatusWatermarkRecord;

// Version 1 ends where the tile fields begin, version 2 where the two-plane fields begin,
// version 3 is the whole record.
constexpr auto kVersion1Bytes = static_cast<std::uint32_t>(offsetof(Record, linePitch));
constexpr auto kVersion2Bytes = static_cast<std::uint32_t>(offsetof(Record, twoPlane));
constexpr auto kVersion3Bytes = static_cast<std::uint32_t>(sizeof(Record));
// Ties the layout to the public sizes: a field inserted or resized ahead of these offsets stops
// the build instead of shifting the record for callers.
static_assert(kVersion1Bytes == kZuntDrvWatermarkSizeV1 && kVersion2Bytes == kZuntDrvWatermarkSizeV2);
// Indexed by record version, as Status16Get does to find the size; row 0 is only a placeholder,
// since versions start at 1.
constexpr StatusVersionRow kVersions[] = {{0, 0}, {kVersion1Bytes, 1}, {kVersion2Bytes, 3}, {kVersion3Bytes, 10}};
constexpr std::int32_t kWorkingStamp = 256;

// The fields of the public record, by offset.
constexpr std::size_t kKind = offsetof(Record, kind), kPosition = offsetof(Record, position),
                      kOpaque = offsetof(Record, opaque), kPages = offsetof(Record, pages),
                      kFontStyle = offsetof(Record, fontStyle), kEffect = offsetof(Record, effect),
                      kColour = offsetof(Record, colour), kDensity = offsetof(Record, density),
                      kSize = offsetof(Record, size), kAngle = offsetof(Record, angle), kText = offsetof(Record, text),
                      kFont = offsetof(Record, fontName), kPath = offsetof(Record, path),
                      kLinePitch = offsetof(Record, linePitch), kTextPattern = offsetof(Record, textPattern),
                      kTilePattern = offsetof(Record, tilePattern), kTileColour = offsetof(Record, tileColour),
                      kTileDensity = offsetof(Record, tileDensity), kTileMask = offsetof(Record, tileMask),
                      kTileFlags = offsetof(Record, tileFlags), kSecret = offsetof(Record, secretPattern),
                      kTwoPlane = offsetof(Record, twoPlane), kOrder = offsetof(Record, order);
constexpr std::size_t kTextSize = sizeof Record::text, kFontSize = sizeof Record::fontName,
                      kPathSize = sizeof Record::path;
// A printer stamp's text, kept in the path field, is at most 32 bytes.
constexpr std::size_t kStampTextMost = 32;

std::uint32_t F(const void* r, std::size_t at) { return RecordU32(r, at); }
std::uint32_t Raw(DriverContext* ctx, std::uint16_t item) {
    return static_cast<std::uint32_t>(ItmGetRawValue(ctx, item));
}
void Write(DriverContext* ctx, std::uint16_t item, std::uint32_t v) { ItmSetRawValue(ctx, item, v); }
// Values above 0x7FFFFFFF would turn negative in the cast, so they are refused before the lookup.
bool Permitted(std::uint16_t item, std::uint32_t v) {
    return v <= 0x7FFFFFFF && ItmIsSupportedValue(item, static_cast<std::int32_t>(v));
}
bool OffOn(std::uint32_t v) { return v == 0 || v == 1; }
void EmptyText(DriverContext* ctx, std::uint16_t item) {
    // An item without a descriptor is skipped; otherwise a single zero byte makes the text empty.
    if (ItemDescriptor* d = ItmFindDescriptor(ctx, item)) {
        const char none = 0;
        ItmWriteMemberBytes(ctx, d, &none, 1);
    }
}
// Takes the item number of the red part and expects green and blue at the next two numbers. An
// index without a row writes nothing.
void WriteColour(DriverContext* ctx, std::uint32_t index, std::uint16_t red) {
    if (const WatermarkColourRow* row = ApiFindWatermarkColour(index)) {
        Write(ctx, red, row->red);
        Write(ctx, static_cast<std::uint16_t>(red + 1), row->green);
        Write(ctx, static_cast<std::uint16_t>(red + 2), row->blue);
    }
}

// Which kinds the printer prints in two planes (capability 77: 1 text, 2 image).
struct TwoPlane {
    bool text = false, image = false;
    bool AppliesTo(std::uint32_t kind) const { return (kind == 1 && text) || (kind == 2 && image); }
};
// If the capability list cannot be had, both flags stay false and the printer counts as having no
// two-plane printing.
TwoPlane ReadTwoPlane(DriverContext* ctx) {
    TwoPlane out;
    std::vector<std::uint32_t> kinds;
    if (StatusCapsList(ctx, 77, kinds)) {
        out.text = std::find(kinds.begin(), kinds.end(), 1u) != kinds.end();
        out.image = std::find(kinds.begin(), kinds.end(), 2u) != kinds.end();
    }
    return out;
}

// The checks of a set, before anything is written: -1 refused (with its code set).
std::int32_t Check(DriverContext* ctx, const void* r, std::uint32_t version, const TwoPlane& planes,
                   std::uint32_t& colour, bool& text128) {
    const std::uint32_t kind = F(r, kKind);
    if (!Permitted(ITM_zdmWmKind, kind)) return -1;
    std::string text, font, path;
    // A text field without its terminator is refused before it could run into the next.
    if (!StatusFieldText(r, kText, kTextSize, text) || !StatusFieldText(r, kFont, kFontSize, font) ||
        !StatusFieldText(r, kPath, kPathSize, path))
        return -1;
    // A printer stamp needs API version 3, a record of version 2 or later, because version 1 lacks
    // its fields, and the function bit.
    if (kind == kZuntDrvWatermarkPrinterStamp && (ApiGetVersion() < 3 || version == 1 || !ApiFuncBit0(ctx)))
        return -1;
    // A printer stamp that carries text is checked and written like a text watermark as well; one
    // without text relies on its path field.
    text128 = kind == kZuntDrvWatermarkPrinterStamp && !text.empty();
    const bool textLike = kind == 1 || text128;
    if ((textLike || kind == 2) && !Permitted(ITM_wdmWmPosi, F(r, kPosition))) return -1;
    if ((textLike || kind == 2 || kind == 3) && !OffOn(F(r, kOpaque))) return -1;
    if (!OffOn(F(r, kPages))) return -1;
    colour = F(r, kColour);
    if (textLike) {
        if (!Permitted(ITM_wdmWmFontStyle, F(r, kFontStyle)) || !Permitted(ITM_wdmWmEffect, F(r, kEffect))) return -1;
        if (kind == 1) {
            // Where text is printed in two planes, the record's colour is ignored and replaced by
            // 0 instead of being checked. The result goes back through the reference, so
            // WriteItems must use it and not the field.
            if (version == 3 && planes.text) colour = 0;
            else if (!Permitted(ITM_wdmWmColor, colour)) return -1;
        } else if (colour != 0 && colour != 4 && colour != 5) {
            return -1;
        }
        if (F(r, kDensity) > 100) return -1;
    }
    const std::uint32_t size = F(r, kSize);
    // One field serves two purposes: a font size of 6 to 999 for text, and a scale of 30 to 999
    // for an image, tested next.
    if (textLike && (size < 6 || size > 999)) return -1;
    if (kind == 2 && (size < 30 || size > 999)) return -1;
    if (textLike) {
        const std::uint32_t angle = F(r, kAngle), position = F(r, kPosition);
        // Angles run from 0 to 359. A text watermark needs text, and a font name is needed in
        // either text case.
        if (angle >= 360 || (kind == 1 && text.empty()) || font.empty()) return -1;
        if (!ApiIsFontInstalled(ctx, font.c_str())) return SetApiLastError(ctx, kZuntDrvErrorFontMissing), -1;
        // Turned text is accepted only at positions 0 and 64: an angle of 45 at position 1 is
        // refused, while angle 0 goes with any permitted position.
        if (angle != 0 && position != 0 && position != 64) return -1;
    }
    if (kind == 2 || kind == 3) {
        // The empty path is tested first, so ApiCheckFile is not asked about it. The kind is
        // passed along as the sort of file expected.
        if (path.empty() || !ApiCheckFile(ctx, static_cast<int>(kind), path.c_str()))
            return SetApiLastError(ctx, kZuntDrvErrorFileRefused), -1;
    }
    if (kind == kZuntDrvWatermarkPrinterStamp && path.size() > kStampTextMost) return -1;
    if (text128) {
        if (F(r, kLinePitch) >= 1000 || !Permitted(ITM_wdmWmTextPattern, F(r, kTextPattern)) ||
            !Permitted(ITM_wdmWmTilePattern, F(r, kTilePattern)) || !Permitted(ITM_wdmWmTileColor, F(r, kTileColour)) ||
            !Permitted(ITM_wdmWmTileMask, F(r, kTileMask)) || F(r, kTileDensity) > 100)
            return -1;
    }
    if (kind == kZuntDrvWatermarkPrinterStamp && !Permitted(ITM_wdmWmSecretPattern, F(r, kSecret))) return -1;
    // These fields exist only in version 3, and each is checked only if the printer has the
    // matching capability, so otherwise its content does not matter.
    if (version == 3 && (kind == 1 || kind == 2)) {
        if (planes.AppliesTo(kind) && !OffOn(F(r, kTwoPlane))) return -1;
        if (ApiCapabilityAnswers(ctx, 78) && !OffOn(F(r, kOrder))) return -1;
    }
    return 1;
}

// Copies the record into the items under the same conditions on kind and version that Check uses.
// It validates nothing itself and so must run only after Check has returned 1.
void WriteItems(DriverContext* ctx, const void* r, std::uint32_t version, const TwoPlane& planes,
                std::uint32_t colour, bool text128) {
    const std::uint32_t kind = F(r, kKind);
    const bool textLike = kind == 1 || text128;
    Write(ctx, ITM_zdmWmKind, kind);
    if (textLike) Write(ctx, ITM_wdmWmUnit, 0);
    if (textLike || kind == 2) Write(ctx, ITM_wdmWmPosi, F(r, kPosition));
    Write(ctx, ITM_wdmWmOpaque, F(r, kOpaque));
    Write(ctx, ITM_wdmWmPage, F(r, kPages));
    Write(ctx, ITM_wdmWmStartPage, 1);
    Write(ctx, ITM_wdmWmEndPage, 1);
    if (textLike) {
        Write(ctx, ITM_wdmWmFontStyle, F(r, kFontStyle));
        Write(ctx, ITM_wdmWmEffect, F(r, kEffect));
        Write(ctx, ITM_wdmWmColor, colour);
        // The colour is kept twice, as an index and as its red, green and blue parts, and the two
        // have to be written together.
        WriteColour(ctx, colour, ITM_wdmWmColorR);
        Write(ctx, ITM_wdmWmDensity, F(r, kDensity));
        Write(ctx, ITM_wdmWmFontPoint, F(r, kSize));
        Write(ctx, ITM_wdmWmAngle, F(r, kAngle));
        StatusWriteText(ctx, ITM_wdmWmChar, static_cast<const std::uint8_t*>(r) + kText, kTextSize);
        StatusWriteText(ctx, ITM_wdmWmFontName, static_cast<const std::uint8_t*>(r) + kFont, kFontSize);
    }
    // The size field of an image goes to the scale item, whereas that of a text went to the font
    // point item above.
    if (kind == 2) Write(ctx, ITM_wdmWmFontScale, F(r, kSize));
    if (kind == 2 || kind == 3 || kind == kZuntDrvWatermarkPrinterStamp)
        StatusWriteText(ctx, ITM_wdmWmImage, static_cast<const std::uint8_t*>(r) + kPath, kPathSize);
    if (text128) {
        Write(ctx, ITM_wdmWmLinePitch, F(r, kLinePitch));
        Write(ctx, ITM_wdmWmTextPattern, F(r, kTextPattern));
        Write(ctx, ITM_wdmWmTilePattern, F(r, kTilePattern));
        Write(ctx, ITM_wdmWmTileColor, F(r, kTileColour));
        WriteColour(ctx, F(r, kTileColour), ITM_wdmWmTileColorR);
        Write(ctx, ITM_wdmWmTileDensity, F(r, kTileDensity));
        Write(ctx, ITM_wdmWmTileMask, F(r, kTileMask));
        // Bit 0 of the flags is stored as 2, not 1. Status16Get turns any nonzero value back into
        // 1.
        Write(ctx, ITM_wdmWmTileRotate, (F(r, kTileFlags) & 1) ? 2 : 0);
    }
    if (kind == kZuntDrvWatermarkPrinterStamp) {
        // This also writes the empty text of a stamp without one, which matters because
        // Status16Get tells the two forms apart by whether this item is empty.
        StatusWriteText(ctx, ITM_wdmWmChar, static_cast<const std::uint8_t*>(r) + kText, kTextSize);
        Write(ctx, ITM_wdmWmSecretPattern, F(r, kSecret));
    }
    if (version == 3 && (kind == 1 || kind == 2)) {
        if (planes.AppliesTo(kind)) Write(ctx, ITM_wdmWMPrinterStamp2PlanePrint, F(r, kTwoPlane));
        if (ApiCapabilityAnswers(ctx, 78)) Write(ctx, ITM_wdmWMFuncSelectOrder, F(r, kOrder));
    }
}

// The snapshot a set or get works in: the handle's watermark comes back at its end.
class SnapshotScope {
 public:
    // Push and pop are tied to the object's life, so each early return of a get or set also
    // restores the items.
    explicit SnapshotScope(DriverContext* ctx) : ctx_(ctx) { CtxPushSnapshot(ctx_); }
    ~SnapshotScope() { CtxPopSnapshot(ctx_, 1); }
    SnapshotScope(const SnapshotScope&) = delete;
    SnapshotScope& operator=(const SnapshotScope&) = delete;

 private:
    DriverContext* ctx_;
};

}  // namespace

std::int32_t Status16Set(DriverContext* ctx, std::uint32_t id, void* record, std::uint8_t*, std::int32_t) {
    const std::uint32_t version = StatusSetVersion(id, record);
    if (!StatusVersionAllowed(kVersions, std::size(kVersions), version)) return -1;
    // The record is read only after its version has been accepted.
    const std::uint32_t kind = F(record, kKind);
    TwoPlane planes;
    // The capability is looked up only for version 3 text and image records, the only ones whose
    // checks and writes use it; for others both flags stay false.
    if (version == 3 && (kind == 1 || kind == 2)) planes = ReadTwoPlane(ctx);
    std::uint32_t colour = 0;
    bool text128 = false;
    // The working texts are emptied first, so the handle keeps none of the new watermark.
    EmptyText(ctx, ITM_wdmWmChar);
    EmptyText(ctx, ITM_wdmWmImage);
    // Runs before the snapshot and before WriteItems, so a refused record never reaches the items
    // or the stored stamp.
    if (Check(ctx, record, version, planes, colour, text128) != 1) return -1;
    SnapshotScope snapshot(ctx);
    WriteItems(ctx, record, version, planes, colour, text128);
    // The save is evaluated while the snapshot is still open; the destructor restores the items
    // only after the result is known. Saving later would store the handle's watermark instead.
    return UlistSaveStamp(ctx, kWorkingStamp) ? 1 : (SetApiLastError(ctx, kZuntDrvErrorGeneral), -1);
}

std::int32_t Status16Get(DriverContext* ctx, std::uint32_t, void* record, std::uint32_t version) {
    if (!StatusVersionAllowed(kVersions, std::size(kVersions), version)) {
        SetApiLastError(ctx, kZuntDrvErrorVersionTooNew);
        return -1;
    }
    // The size depends on the version asked for, and a null record gets it even when no working
    // stamp exists yet.
    const auto size = kVersions[version].size;
    if (!record) return static_cast<std::int32_t>(size);
    if (!ApiHasStamp256(ctx)) return SetApiLastError(ctx, kZuntDrvErrorNoWorkingStamp), -1;
    SnapshotScope snapshot(ctx);
    // The texts are emptied after the push, so the handle's own come back at the end, and before
    // the stamp is applied, so they cannot be reported as part of it.
    EmptyText(ctx, ITM_wdmWmChar);
    EmptyText(ctx, ITM_wdmWmImage);
    UlistApplyStamp(ctx, kWorkingStamp);
    const std::uint32_t kind = Raw(ctx, ITM_zdmWmKind);
    // A version 1 record has no room for the fields of a printer stamp, so the caller is told that
    // a newer version is needed.
    if (kind == kZuntDrvWatermarkPrinterStamp && version == 1) return SetApiLastError(ctx, kZuntDrvErrorVersionTooNew), -1;
    const bool text128 = kind == kZuntDrvWatermarkPrinterStamp && !StatusItemText(ctx, ITM_wdmWmChar).empty();
    const bool textLike = kind == 1 || text128;
    auto* bytes = static_cast<std::uint8_t*>(record);
    // Clears from the kind field up to the size of the requested version and no further, since a
    // caller with an older version owns only that much memory. Fields that do not apply to the
    // kind therefore read as 0.
    std::memset(bytes + kKind, 0, size - kKind);
    auto put = [&](std::size_t at, std::uint32_t v) { PutRecordU32(record, at, v); };
    put(kKind, kind);
    if (textLike || kind == 2) put(kPosition, Raw(ctx, ITM_wdmWmPosi));
    if (textLike || kind == 2 || kind == 3) put(kOpaque, Raw(ctx, ITM_wdmWmOpaque));
    put(kPages, Raw(ctx, ITM_wdmWmPage));
    if (textLike) {
        put(kFontStyle, Raw(ctx, ITM_wdmWmFontStyle));
        put(kEffect, Raw(ctx, ITM_wdmWmEffect));
        put(kColour, Raw(ctx, ITM_wdmWmColor));
        put(kDensity, Raw(ctx, ITM_wdmWmDensity));
        put(kSize, Raw(ctx, ITM_wdmWmFontPoint));
        put(kAngle, Raw(ctx, ITM_wdmWmAngle));
        StatusReadText(ctx, ITM_wdmWmFontName, bytes + kFont, kFontSize);
    }
    if (textLike || kind == kZuntDrvWatermarkPrinterStamp) StatusReadText(ctx, ITM_wdmWmChar, bytes + kText, kTextSize);
    // The counterpart of WriteItems: for an image the size field comes from the scale item.
    if (kind == 2) put(kSize, Raw(ctx, ITM_wdmWmFontScale));
    if (kind == 2 || kind == 3 || kind == kZuntDrvWatermarkPrinterStamp)
        StatusReadText(ctx, ITM_wdmWmImage, bytes + kPath, kPathSize);
    // These fields lie beyond the end of a version 1 record, so writing them there would overrun
    // the caller's memory.
    if (version >= 2) {
        if (text128) {
            put(kLinePitch, Raw(ctx, ITM_wdmWmLinePitch));
            put(kTextPattern, Raw(ctx, ITM_wdmWmTextPattern));
            put(kTilePattern, Raw(ctx, ITM_wdmWmTilePattern));
            put(kTileColour, Raw(ctx, ITM_wdmWmTileColor));
            put(kTileDensity, Raw(ctx, ITM_wdmWmTileDensity));
            put(kTileMask, Raw(ctx, ITM_wdmWmTileMask));
            put(kTileFlags, Raw(ctx, ITM_wdmWmTileRotate) ? 1 : 0);
        }
        if (kind == kZuntDrvWatermarkPrinterStamp) put(kSecret, Raw(ctx, ITM_wdmWmSecretPattern));
    }
    // The two-plane fields are reported under the same conditions under which a set writes them;
    // without the capability they keep the 0 from the clearing above.
    if (version == 3 && (kind == 1 || kind == 2)) {
        if (ReadTwoPlane(ctx).AppliesTo(kind)) put(kTwoPlane, Raw(ctx, ITM_wdmWMPrinterStamp2PlanePrint));
        if (ApiCapabilityAnswers(ctx, 78)) put(kOrder, Raw(ctx, ITM_wdmWMFuncSelectOrder));
    }
    return static_cast<std::int32_t>(size);
}

}  // namespace zunt::api
