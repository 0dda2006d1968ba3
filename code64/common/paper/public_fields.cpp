/*
 * Settles the public DEVMODE fields against the options in force. A field whose stored value suits
 * its option type and range is kept; otherwise it takes the model's default slot, and the matching
 * dmFields bits are adjusted along the way. DmPublicFromItems runs the whole pass through a
 * short-lived PublicFields object, which works directly on the context's items. Order matters:
 * dmFields gets its starting value before bits are changed, and print quality is settled before
 * the vertical resolution that may copy it. The functions at the end are thin, mostly 16-bit
 * accessors.
 */
#include "paper/public_fields.h"

#include "description/option_nodes.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/model_predicates.h"
#include "model/model_operations.h"
#include "paper/permitted_values.h"
#include "rules/active_option_node.h"
#include "zunt/devmode/devmode_record.h"

#include <array>

namespace {

// ModelConstants slots of the public defaults.
enum : int {
    // These numbers index ctx->model->slot directly, so they must follow the layout of that array.
    // The gaps are slots this code does not read.
    kSpecVersionSlot = 0,
    kDriverVersionSlot = 1,
    kFieldsSlot = 4,
    kOrientationSlot = 11,
    kPaperSizeSlot = 12,
    kPaperLengthSlot = 13,
    kPaperWidthSlot = 14,
    kScaleSlot = 15,
    kCopiesSlot = 16,
    kDefaultSourceSlot = 17,
    kPrintQualitySlot = 18,
    kColorSlot = 19,
    kDuplexSlot = 20,
    kYResolutionSlot = 21,
    kTTOptionSlot = 22,
    // This slot is read as the address of a wide string, not as a number.
    kFormNameSlot = 24,
    kICMMethodSlot = 25,
    kICMIntentSlot = 26,
    kMediaTypeSlot = 27,
    kDitherTypeSlot = 28,
};

class PublicFields {
public:
    explicit PublicFields(DriverContext* ctx) : ctx_(ctx) {}

    std::int32_t Value(std::uint16_t item) { return static_cast<std::int32_t>(ItmGetRawValue(ctx_, item)); }
    void Write(std::uint16_t item, std::uint64_t value) { ItmSetRawValue(ctx_, item, value); }
    // Without a model, a replaced numeric field becomes 0.
    std::uint64_t Slot(int slot) { return ctx_->model ? ctx_->model->slot[slot] : 0; }
    void Bits(std::uint32_t on, std::uint32_t off) {
        const auto fields = static_cast<std::uint32_t>(ItmGetRawValue(ctx_, ITM_dmFields));
        // A bit given in both masks ends up cleared. The change is read-modify-write, so other
        // bits survive.
        Write(ITM_dmFields, (fields | on) & ~off);
    }
    // The type of the item's node in force; 0 without one.
    std::uint16_t Type(std::uint16_t item) {
        const OptionNode* node = DescFindActiveOptionNode(item, ctx_);
        return node ? node->type & kOptionTypeMask : 0;
    }
    bool InRange(std::uint16_t item, std::int32_t value) {
        // The cast fits numeric options only; callers test for kOptionNumeric before they come
        // here. Both bounds are inclusive, and missing values count as out of range.
        const auto* range = static_cast<const NumericValues*>(DescGetOptionValues(item, ctx_));
        return range && range->minimum <= value && value <= range->maximum;
    }
    // Keeps the field when `keep`, else writes the slot; the bits that go with each.
    void Step(std::uint16_t item, bool keep, int slot, std::uint32_t bitKept, std::uint32_t bitElse,
              bool elseOn = true) {
        // A kept value is not written again; only its bit changes. A zero bitElse leaves dmFields
        // as it was when the default is written.
        if (keep) return Bits(bitKept, 0);
        Write(item, Slot(slot));
        if (bitElse) elseOn ? Bits(bitElse, 0) : Bits(0, bitElse);
    }

    void PrintQuality() {
        const std::uint16_t type = Type(ITM_dmPrintQuality);
        const std::int32_t q = Value(ITM_dmPrintQuality);
        // A numeric option accepts its range and a pick-one option any positive value. Both also
        // accept -4 to -1, the DMRES quality codes of DEVMODE, which a numeric range need not
        // include.
        const bool keep = (type == kOptionNumeric && InRange(ITM_dmPrintQuality, q)) ||
                          (type == kOptionPickOne && q > 0) ||
                          ((type == kOptionNumeric || type == kOptionPickOne) && q >= -4 && q <= -1);
        Step(ITM_dmPrintQuality, keep, kPrintQualitySlot, DM_PRINTQUALITY, DM_PRINTQUALITY);
    }

    // One extent field (length or width): kept while positive under a Numeric option.
    void Extent(std::uint16_t item, std::uint16_t other, int slot, std::uint32_t bit) {
        const std::int32_t v = Value(item);
        if (Type(item) == kOptionNumeric && v >= 0) {
            // Zero means no extent was given: neither the value nor its bit is touched.
            if (v == 0) return;
            // The bit is set only when both extents are positive. With length 2970 and width 0,
            // the length keeps its value but loses its bit.
            return Value(other) > 0 ? Bits(bit, 0) : Bits(0, bit);
        }
        Write(item, Slot(slot));
        Bits(0, bit);
    }

    void Run() {
        // Despite the name, the slot is written only when the item has no active option node.
        const auto always = [&](std::uint16_t item, int slot) {
            if (!DescFindActiveOptionNode(item, ctx_)) Write(item, Slot(slot));
        };
        always(ITM_dmSpecVersion, kSpecVersionSlot);
        always(ITM_dmDriverVersion, kDriverVersionSlot);
        if (!DescFindActiveOptionNode(ITM_dmSize, ctx_)) Write(ITM_dmSize, kDmPublicSize);
        if (!DescFindActiveOptionNode(ITM_dmDriverExtra, ctx_)) Write(ITM_dmDriverExtra, kDmPrivateSize);
        // Has to precede the steps below, which add and remove single bits; written later, it
        // would discard their work.
        always(ITM_dmFields, kFieldsSlot);

        const std::int32_t orientation = Value(ITM_dmOrientation);
        // The same bit is passed for both outcomes, so the field is marked valid whether it was
        // kept or replaced.
        Step(ITM_dmOrientation, Type(ITM_dmOrientation) == kOptionPickOne && (orientation == 1 || orientation == 2),
             kOrientationSlot, DM_ORIENTATION, DM_ORIENTATION);
        const std::int32_t paper = Value(ITM_dmPaperSize);
        // Accepts codes 1 to 118 and those from 256 up, where DEVMODE places driver-defined
        // papers; 119 to 255 fall back to the default.
        Step(ITM_dmPaperSize,
             Type(ITM_dmPaperSize) == kOptionPickPage && ((paper >= 1 && paper <= 118) || paper >= 256),
             kPaperSizeSlot, DM_PAPERSIZE, DM_PAPERSIZE);
        Extent(ITM_dmPaperLength, ITM_dmPaperWidth, kPaperLengthSlot, DM_PAPERLENGTH);
        // Runs second, so it may see a length that was just replaced from its slot.
        Extent(ITM_dmPaperWidth, ITM_dmPaperLength, kPaperWidthSlot, DM_PAPERWIDTH);
        const std::int32_t scale = Value(ITM_dmScale);
        const std::uint16_t scaleType = Type(ITM_dmScale);
        // Scale changes no dmFields bit in either case.
        Step(ITM_dmScale,
             (scaleType == kOptionPickOne && scale > 0) || (scaleType == kOptionNumeric && InRange(ITM_dmScale, scale)),
             kScaleSlot, 0, 0);
        const std::int32_t copies = Value(ITM_dmCopies);
        // The extra test for a positive count refuses 0 even when the option's range would admit
        // it.
        Step(ITM_dmCopies, Type(ITM_dmCopies) == kOptionNumeric && InRange(ITM_dmCopies, copies) && copies > 0,
             kCopiesSlot, DM_COPIES, DM_COPIES);
        const std::int32_t source = Value(ITM_dmDefaultSource);
        Step(ITM_dmDefaultSource,
             Type(ITM_dmDefaultSource) == kOptionPickSlot && ((source >= 1 && source <= 15) || source >= 256),
             kDefaultSourceSlot, DM_DEFAULTSOURCE, DM_DEFAULTSOURCE);
        PrintQuality();
        // DM_COLOR is set for a kept value, but left as it was when the default is written.
        Step(ITM_dmColor, Type(ITM_dmColor) == kOptionPickOne && Value(ITM_dmColor) > 0, kColorSlot, DM_COLOR, 0);
        const std::uint16_t duplexType = Type(ITM_dmDuplex);
        Step(ITM_dmDuplex, (duplexType == kOptionPickOne || duplexType == kOptionBoolean) && Value(ITM_dmDuplex) > 0,
             kDuplexSlot, DM_DUPLEX, DM_DUPLEX);
        YResolution();
        Step(ITM_dmTTOption, Type(ITM_dmTTOption) == kOptionPickOne && Value(ITM_dmTTOption) > 0, kTTOptionSlot,
             DM_TTOPTION, DM_TTOPTION);
        Collate();
        FormName();
        // Any non-zero value of a pick-one option is kept. The bit is added only then and is not
        // cleared otherwise; dmMediaType passes 0 and so never touches dmFields.
        const auto nonZero = [&](std::uint16_t item, int slot, std::uint32_t bit) {
            Step(item, Type(item) == kOptionPickOne && Value(item) != 0, slot, bit, 0);
        };
        nonZero(ITM_dmICMMethod, kICMMethodSlot, DM_ICMMETHOD);
        nonZero(ITM_dmICMIntent, kICMIntentSlot, DM_ICMINTENT);
        nonZero(ITM_dmMediaType, kMediaTypeSlot, 0);
        nonZero(ITM_dmDitherType, kDitherTypeSlot, DM_DITHERTYPE);
    }

    void YResolution() {
        const std::uint16_t type = Type(ITM_dmYResolution);
        const std::int32_t y = Value(ITM_dmYResolution);
        if ((type == kOptionPickOne && y > 0) || (type == kOptionNumeric && InRange(ITM_dmYResolution, y)))
            return Bits(DM_YRESOLUTION, 0);
        // Without a usable value of its own, the vertical resolution follows print quality if that
        // has an option. DM_YRESOLUTION is not changed on either fallback path.
        if (DescFindActiveOptionNode(ITM_dmPrintQuality, ctx_)) {
            PrintQuality();
            // PrintQuality has just kept or replaced the value, so the copy is a settled one. The
            // cast keeps a negative code to 16 bits: -3 is passed as 65533.
            Write(ITM_dmYResolution, static_cast<std::uint16_t>(Value(ITM_dmPrintQuality)));
        } else {
            Write(ITM_dmYResolution, Slot(kYResolutionSlot));
        }
    }

    void Collate() {
        const auto fields = static_cast<std::uint32_t>(ItmGetRawValue(ctx_, ITM_dmFields));
        // Support comes from the permitted values of zdmSortType, not from an option node of
        // dmCollate.
        if (!DmIsCollateSupported(ctx_)) {
            Bits(0, DM_COLLATE);
            // The value is cleared with the bit, so no old collate setting remains behind.
            Write(ITM_dmCollate, 0);
        } else if (!(fields & DM_COLLATE)) {
            // With the bit unset, dmCollate is seeded from the driver's own sort item. If the bit
            // was already set, the stored dmCollate stands.
            Write(ITM_dmCollate, ItmGetRawValue(ctx_, ITM_zdmFuncSelectSort) != 0 ? 1 : 0);
            Bits(DM_COLLATE, 0);
        }
    }

    void FormName() {
        ItemDescriptor* item = ItmFindDescriptor(ctx_, ITM_dmFormName);
        // Room for 32 characters and the terminator; zero filling makes the test of name[0] valid
        // even if nothing is copied.
        std::array<WCHAR, 33> name{};
        ItmGetString(ctx_, item, name.data(), name.size());
        if (DescFindActiveOptionNode(ITM_dmFormName, ctx_) && name[0]) return Bits(DM_FORMNAME, 0);
        // A null slot leaves the stored name alone. DM_FORMNAME is cleared either way, so a
        // default name is not marked as valid.
        if (const auto* text = reinterpret_cast<const WCHAR*>(static_cast<std::uintptr_t>(Slot(kFormNameSlot))))
            ItmSetString(ctx_, item, text);
        Bits(0, DM_FORMNAME);
    }

private:
    DriverContext* ctx_;
};

}  // namespace

void DmPublicFromItems(DriverContext* ctx) {
    // Only the context and its record are required; a missing model is handled in Slot.
    if (!ctx || !ctx->devmode) return;
    PublicFields(ctx).Run();
}

// A failed query in CapCanCollate also answers 0, and Collate then switches the field off.
std::int32_t DmIsCollateSupported(DriverContext* ctx) { return CapCanCollate(ctx) ? 1 : 0; }
void DmSetBalanceMacroFor(std::int32_t value, DriverContext* ctx) { ItmSetBalanceMacro(value, ctx); }

std::int16_t ItmGetPrintQuality(DriverContext* ctx) { return static_cast<std::int16_t>(ItmGetRawValue(ctx, ITM_dmPrintQuality)); }
std::int16_t ItmGetDstResolutionW(DriverContext* ctx) {
    return static_cast<std::int16_t>(ItmGetRawValue(ctx, ITM_zdmDstResolutionW));
}
std::int16_t ItmGetDstResolutionH(DriverContext* ctx) {
    return static_cast<std::int16_t>(ItmGetRawValue(ctx, ITM_zdmDstResolutionH));
}
// Going through uint16 stops the sign from spreading when the value is widened: -4 is passed as
// 65532, and narrowing to int16 gives -4 again.
void ItmSetPrintQuality(DriverContext* ctx, std::int16_t v) { ItmSetRawValue(ctx, ITM_dmPrintQuality, static_cast<std::uint16_t>(v)); }
void ItmSetYResolution(DriverContext* ctx, std::int16_t v) { ItmSetRawValue(ctx, ITM_dmYResolution, static_cast<std::uint16_t>(v)); }
void ItmSetDstResolutionW(DriverContext* ctx, std::int16_t v) {
    ItmSetRawValue(ctx, ITM_zdmDstResolutionW, static_cast<std::uint16_t>(v));
}
void ItmSetDstResolutionH(DriverContext* ctx, std::int16_t v) {
    ItmSetRawValue(ctx, ITM_zdmDstResolutionH, static_cast<std::uint16_t>(v));
}
// The context is not read, so a null one is accepted.
std::uint16_t DmGetForcedResolution(DriverContext*) { return 0; }
