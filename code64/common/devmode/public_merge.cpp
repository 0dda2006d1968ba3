/*
 * Settles the public DEVMODE fields of a merged record against what the model and its options
 * accept, then carries the result into the driver's private items. DmMergePublicFields first
 * copies the announced incoming values, then checks them group by group, correcting both the value
 * and its dmFields bit. DmMergePrintQuality handles the resolution and opens its own RecordScope,
 * so it also works when called alone. DmApplyPublicToItems chooses its work by the bits both
 * records carry, so it depends on the bits the merge left. Item access goes through the context,
 * which must point at the merged record throughout.
 */
#include "devmode/public_merge.h"

#include "context/context_extensions.h"
#include "context/feature_modules.h"
#include "core/library_kind.h"
#include "description/option_nodes.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/model_predicates.h"
#include "items/units.h"
#include "model/model_operations.h"
#include "paper/paper_items.h"
#include "paper/public_fields.h"
#include "paper/resolution_codes.h"
#include "paper/resolution_limit.h"
#include "rules/active_option_node.h"
#include "settingsfiles/quality_lists.h"
#include "settingsfiles/stamps.h"
#include "storage/system_info.h"
#include "userlists/free_sizes.h"
#include "userlists/paper_queries.h"
#include "validation/item_actions.h"
#include "validation/public_field_tests.h"
#include "validation/record_scope.h"
#include "validation/validator_table.h"
#include "validation/value_checks.h"
#include "zunt/model/model_tables.h"

#include <array>
#include <cstring>
#include <utility>

namespace {

// ModelConstants slots of the public defaults and ranges.
enum : int {
    kOrientationSlot = 11,
    kPaperSizeSlot = 12,
    kScaleSlot = 15,
    kCopiesSlot = 16,
    kDefaultSourceSlot = 17,
    kPrintQualitySlot = 18,
    kColorSlot = 19,
    kDuplexSlot = 20,
    kTTOptionSlot = 22,
    kICMMethodSlot = 25,
    kICMIntentSlot = 26,
    kMediaTypeSlot = 27,
    kDitherTypeSlot = 28,
    kScaleMinimumSlot = 29,
    kScaleMaximumSlot = 30,
    kCopiesMinimumSlot = 31,
    kCopiesMaximumSlot = 32,
};

// Merge flags read here.
constexpr std::uint32_t kFlagInPrompt = 0x4;
constexpr std::uint32_t kFlagDocumentProperties = 0x2000000;
constexpr std::uint32_t kFlagSettingsFile = 0x10000000;

constexpr std::uint32_t kDotsPerInch = 1200;  // custom sizes are kept in 1/1200 inch
// An extent counts only when both bits are set, so tests compare against the whole mask; a length
// without a width is not an extent.
constexpr std::uint32_t kExtentBits = DM_PAPERLENGTH | DM_PAPERWIDTH;
// Stored zdmUserPrintMacro values that name a user quality: 32-39 and 160.
constexpr std::uint64_t kUserQualityFirst = 32;
constexpr std::uint64_t kUserQualityLast = 39;
constexpr std::uint64_t kUserQualityExtra = 160;
// Fixed id lists of the duplex types for the two combinations of dmDuplex and orientation.
constexpr std::uint16_t kDuplexFirstList = 0;   // 1, 17, 20
constexpr std::uint16_t kDuplexSecondList = 1;  // 2, 3, 18, 19, 21, 22

// The cast through 16 bits stops sign extension: -1 is stored as 0xFFFF, not as 64 one bits, and
// Merged::Short turns it back into -1.
std::uint64_t Stored(SHORT value) { return static_cast<std::uint16_t>(value); }
std::uint64_t Stored(DWORD value) { return value; }

// The public fields that step 1 copies from the incoming device mode.
struct FieldCopy {
    std::uint32_t bit;
    std::uint16_t item;
    std::uint64_t (*read)(const DEVMODEW&);
};
#define ZUNT_FIELD(bit, name) {bit, ITM_##name, [](const DEVMODEW& d) { return Stored(d.name); }}
// These values go into the record unchecked. PublicFieldMerge::Run must correct the refused ones
// afterwards, so a field added here needs its check there.
constexpr FieldCopy kFieldCopies[] = {
    ZUNT_FIELD(DM_ORIENTATION, dmOrientation),     ZUNT_FIELD(DM_PAPERSIZE, dmPaperSize),
    ZUNT_FIELD(DM_PAPERLENGTH, dmPaperLength),     ZUNT_FIELD(DM_PAPERWIDTH, dmPaperWidth),
    ZUNT_FIELD(DM_SCALE, dmScale),                 ZUNT_FIELD(DM_COPIES, dmCopies),
    ZUNT_FIELD(DM_DEFAULTSOURCE, dmDefaultSource), ZUNT_FIELD(DM_PRINTQUALITY, dmPrintQuality),
    ZUNT_FIELD(DM_COLOR, dmColor),                 ZUNT_FIELD(DM_DUPLEX, dmDuplex),
    ZUNT_FIELD(DM_YRESOLUTION, dmYResolution),     ZUNT_FIELD(DM_TTOPTION, dmTTOption),
    ZUNT_FIELD(DM_COLLATE, dmCollate),             ZUNT_FIELD(DM_ICMMETHOD, dmICMMethod),
    ZUNT_FIELD(DM_ICMINTENT, dmICMIntent),         ZUNT_FIELD(DM_MEDIATYPE, dmMediaType),
    ZUNT_FIELD(DM_DITHERTYPE, dmDitherType),
};
#undef ZUNT_FIELD

// The public part of a working copy, read as a DEVMODEW of its own.
DEVMODEW PublicPartOf(const DevmodeRecord* record) {
    // A copy on the stack, so the incoming values stay as they were while the merge writes, even
    // if both record pointers name the same record.
    DEVMODEW d;
    std::memcpy(&d, record, sizeof d);
    return d;
}

bool IsGraphics() { return zunt::CoreLibraryKind() == zunt::LibraryKind::Graphics; }

// Without a work area the flags read as 0, so the user-quality step is skipped and the steps that
// only a settings-file merge omits are run.
std::uint32_t MergeFlagsOf(const DriverContext* ctx) {
    return ctx->work ? static_cast<std::uint32_t>(ctx->work->mergeFlags) : 0;
}

// Item access on the merged record (the scope points the context at it).
class Merged {
public:
    explicit Merged(DriverContext* ctx) : ctx_(ctx) {}

    std::uint64_t Raw(std::uint16_t item) const { return ItmGetRawValue(ctx_, item); }
    std::int16_t Short(std::uint16_t item) const { return static_cast<std::int16_t>(Raw(item)); }
    void Put(std::uint16_t item, std::uint64_t value) const { ItmSetRawValue(ctx_, item, value); }
    std::uint64_t Slot(int slot) const { return ctx_->model ? ctx_->model->slot[slot] : 0; }
    std::uint32_t Fields() const { return static_cast<std::uint32_t>(Raw(ITM_dmFields)); }
    // Bits in `off` win over the same bits in `on`, because they are masked out last.
    void Bits(std::uint32_t on, std::uint32_t off) const { Put(ITM_dmFields, (Fields() | on) & ~off); }
    bool Landscape() const { return Short(ITM_dmOrientation) == DMORIENT_LANDSCAPE; }
    // The option's default when the description has an option for the item, else the
    // model's constant.
    void ResetOrDefault(std::uint16_t item, int slot) const {
        if (DescFindOptionNode(item, ctx_)) ItmResetToOptionDefault(ctx_, ItmFindDescriptor(ctx_, item));
        else Put(item, Slot(slot));
    }
    // The range of a Numeric option with values in force, else the model's slots.
    std::pair<std::int16_t, std::int16_t> Range(std::uint16_t item, int minimumSlot, int maximumSlot) const {
        // All three conditions must hold, or the range comes from the model's slots; without a
        // model both ends are then 0 and only the value 0 lies inside.
        const OptionNode* node = DescFindActiveOptionNode(item, ctx_);
        const auto* values = static_cast<const NumericValues*>(DescGetOptionValues(item, ctx_));
        if (node && (node->type & kOptionTypeMask) == kOptionNumeric && values)
            return {static_cast<std::int16_t>(values->minimum), static_cast<std::int16_t>(values->maximum)};
        return {static_cast<std::int16_t>(Slot(minimumSlot)), static_cast<std::int16_t>(Slot(maximumSlot))};
    }
    // Length and width (0.1 mm) into 341/340 in 1/1200 inch.
    void CustomSizeItems() const {
        CustomSizeItem(ITM_zdmPaperFreeSizeLength, ITM_dmPaperLength);
        CustomSizeItem(ITM_zdmPaperFreeSizeWidth, ITM_dmPaperWidth);
    }
    // A size the item holds finer than the field can (one typed in 1/100 inch: 8.27 in
    // lies between two tenths of a millimetre) stays while the field is still what the
    // paper items make of it, so the page keeps the size asked; a field that moved gives
    // the item anew.
    void CustomSizeItem(std::uint16_t item, std::uint16_t field) const {
        const auto tenths = static_cast<std::uint32_t>(static_cast<std::uint16_t>(Short(field)));
        // Zero or a value wider than 32 bits counts as no held size, and the item is then computed
        // from the field.
        const std::uint64_t held = Raw(item);
        if (held != 0 && held <= 0xFFFFFFFFu &&
            ItmDotsToUnits(kUnitTenthMm, static_cast<std::uint32_t>(held), kDotsPerInch) == tenths)
            return;
        Put(item, ItmUnitsToDots(kUnitTenthMm, tenths, kDotsPerInch));
    }
    // Only the two values change places; the dmFields bits and the 1/1200 inch items stay, so a
    // caller that needs those items in step runs CustomSizeItems afterwards.
    void SwapExtent() const {
        const std::uint64_t length = Raw(ITM_dmPaperLength);
        Put(ITM_dmPaperLength, Raw(ITM_dmPaperWidth));
        Put(ITM_dmPaperWidth, length);
    }
    // The paper option's extent of the record's paper, turned for landscape.
    bool TakePaperExtent() const {
        // When the paper has no extent the two fields keep what they hold. The dmFields bits are
        // left to the caller in either case.
        DescPaperExtent extent{};
        if (!DescGetPaperExtent(ctx_, &extent, 0)) return false;
        Put(ITM_dmPaperLength, static_cast<std::uint16_t>(extent.length));
        Put(ITM_dmPaperWidth, static_cast<std::uint16_t>(extent.width));
        return true;
    }
    bool IsCustomCode(std::int16_t code) const {
        return ItmIsCustomPaperCode(static_cast<std::uint16_t>(code), ctx_);
    }

private:
    DriverContext* ctx_;
};

// Needs a RecordScope on the merged record for as long as it runs, since Merged reaches the items
// through the context. The DEVMODEW is held by reference and must outlive the object.
class PublicFieldMerge {
public:
    PublicFieldMerge(DriverContext* ctx, DevmodeRecord* merged, const DevmodeRecord* incoming, const DEVMODEW& in)
        : ctx_(ctx), m_(ctx), record_(merged), incoming_(incoming), in_(in) {}

    void Run() {
        // A working copy of the announced bits: Paper may rewrite the paper bits in it, while
        // in_.dmFields keeps what the caller really sent.
        std::uint32_t f = in_.dmFields;
        for (const FieldCopy& field : kFieldCopies)
            if (f & field.bit) m_.Put(field.item, field.read(in_));
        if (f & DM_DEFAULTSOURCE) {
            if (!DmIsValidDefaultSource(ctx_, in_.dmDefaultSource)) m_.ResetOrDefault(ITM_dmDefaultSource, kDefaultSourceSlot);
            m_.Bits(DM_DEFAULTSOURCE, 0);
        }
        // Orientation has to be final before Paper runs, because Landscape decides there whether
        // an extent is swapped.
        if (f & DM_ORIENTATION) {
            if (!DmIsValidOrientation(ctx_, in_.dmOrientation)) m_.ResetOrDefault(ITM_dmOrientation, kOrientationSlot);
            m_.Bits(DM_ORIENTATION, 0);
        }
        Paper(f);
        Scale(f);
        Copies(f);
        if ((f & DM_MEDIATYPE) && !DmIsValidMediaType(ctx_, static_cast<std::int32_t>(in_.dmMediaType)))
            m_.Put(ITM_dmMediaType, m_.Slot(kMediaTypeSlot));
        if (f & DM_PRINTQUALITY) DmMergePrintQuality(record_, incoming_, ctx_);
        // Runs even when no print quality came in, so the vertical resolution always equals
        // dmPrintQuality and an incoming dmYResolution copied above is overwritten.
        m_.Put(ITM_dmYResolution, Stored(m_.Short(ITM_dmPrintQuality)));
        m_.Bits(DM_YRESOLUTION, 0);
        if (f & DM_DUPLEX) {
            if (!DmIsValidDuplex(ctx_, in_.dmDuplex)) m_.Put(ITM_dmDuplex, m_.Slot(kDuplexSlot));
            m_.Bits(DM_DUPLEX, 0);
        }
        if (f & DM_COLOR) {
            if (!DmIsValidColor(ctx_, in_.dmColor)) m_.Put(ITM_dmColor, m_.Slot(kColorSlot));
            m_.Bits(DM_COLOR, 0);
        }
        // The validity test is evaluated whether or not the bit is set; KeptOrDefault returns
        // before using the answer when the field was not announced.
        KeptOrDefault(f, DM_TTOPTION, ITM_dmTTOption, DmIsValidTTOption(ctx_, in_.dmTTOption), kTTOptionSlot);
        Collate();
        KeptOrDefault(f, DM_ICMMETHOD, ITM_dmICMMethod,
                      DmIsValidICMMethod(ctx_, static_cast<std::int32_t>(in_.dmICMMethod)), kICMMethodSlot);
        KeptOrDefault(f, DM_ICMINTENT, ITM_dmICMIntent,
                      DmIsValidICMIntent(ctx_, static_cast<std::int32_t>(in_.dmICMIntent)), kICMIntentSlot);
        KeptOrDefault(f, DM_DITHERTYPE, ITM_dmDitherType,
                      DmIsValidDitherType(ctx_, static_cast<std::int32_t>(in_.dmDitherType)), kDitherTypeSlot);
    }

private:
    // Taken with its bit set when valid; else the model default, the bit as it was.
    void KeptOrDefault(std::uint32_t f, std::uint32_t bit, std::uint16_t item, bool valid, int slot) {
        if (!(f & bit)) return;
        if (valid) m_.Bits(bit, 0);
        else m_.Put(item, m_.Slot(slot));
    }

    void Paper(std::uint32_t& f) {
        const std::int16_t code = in_.dmPaperSize;
        // The user size asks for an extent rather than a code. With 2100 by 2970 the extent bits
        // go on, DM_PAPERSIZE goes off and CustomExtent follows. With a zero width no extent
        // results, and the orientation or the form name is tried instead.
        if (code == DMPAPER_USER) f = (f | kExtentBits) & ~DM_PAPERSIZE;
        // The last free size was too large for a public extent: only the code counts.
        const bool over = m_.Raw(ITM_zdmFuncSelectFreeShortOver) == 1;
        if (over) f = (f & ~kExtentBits) | DM_PAPERSIZE;
        const bool extent = (f & kExtentBits) == kExtentBits && in_.dmPaperWidth > 0 && in_.dmPaperLength > 0;
        const bool customCode = m_.IsCustomCode(code);
        // An extent beside a paper code normally loses to the code; it wins only in the graphics
        // library when that code is a custom one.
        if (extent && (!(f & DM_PAPERSIZE) || (IsGraphics() && customCode))) return CustomExtent(code, customCode);
        // At most one branch runs, in falling rank: extent, paper code, orientation, form name. A
        // form name sent along with an orientation is therefore not looked at.
        if (f & DM_PAPERSIZE) return PaperCode(code, over);
        if (f & DM_ORIENTATION) return IsGraphics() ? GraphicsOrientation() : Orientation();
        if (f & DM_FORMNAME) FormName();
    }

    void CustomExtent(std::int16_t code, bool customCode) {
        // The graphics library names every custom extent as the user size.
        m_.Put(ITM_dmPaperSize, Stored(IsGraphics() && !customCode ? static_cast<SHORT>(DMPAPER_USER) : code));
        m_.Put(ITM_dmPaperLength, Stored(in_.dmPaperLength));
        m_.Put(ITM_dmPaperWidth, Stored(in_.dmPaperWidth));
        m_.Bits(kExtentBits, 0);
        // DM_PAPERSIZE normally goes off so that the extent alone names the paper; a nonzero
        // zdmHidden2Func24 keeps the code announced beside it.
        if (m_.Raw(ITM_zdmHidden2Func24) != 0) m_.Bits(DM_PAPERSIZE, 0);
        else m_.Bits(0, DM_PAPERSIZE);
        // The swap comes before the event and the item conversion, so both see the extent already
        // turned.
        if (IsGraphics() && m_.Landscape()) m_.SwapExtent();
        // Modules get the record before the 1/1200 inch items are derived, so a length or width
        // they change here still reaches those items.
        CtxFireModuleEvent(ctx_, kEventCustomExtentTaken, record_);
        m_.CustomSizeItems();
    }

    // Three outcomes: a user paper takes its size from the free-size list, a valid standard code
    // takes the paper option's extent, and a refused code gives way to the default. DM_PAPERSIZE
    // is set in all three.
    void PaperCode(std::int16_t code, bool over) {
        const auto paper = static_cast<std::uint16_t>(code);
        if (ItmIsUserPaperCode(paper, ctx_)) {
            m_.Put(ITM_dmPaperSize, paper);
            if (over) {
                m_.Bits(0, kExtentBits);
            } else {
                // Keep this order: the lists are loaded before the index is looked up, and the
                // size is read back only after UlistFreeSizeFromCustom has worked on that index.
                UlistLoadAllFreeSizes(ctx_);
                const std::uint16_t index = UlistPaperToFreeSizeIndex(paper, ctx_);
                UlistFreeSizeFromCustom(ctx_, paper, index);
                const FreeSizeFields size = UlistGetFreeSizeFields(ctx_, index);
                // List sizes are in 1/1200 inch and the public fields in tenths of a millimetre:
                // 12000 dots are 10 inches, which gives 2540.
                m_.Put(ITM_dmPaperLength, static_cast<std::uint16_t>(ItmDotsToUnits(kUnitTenthMm, size.length, kDotsPerInch)));
                m_.Put(ITM_dmPaperWidth, static_cast<std::uint16_t>(ItmDotsToUnits(kUnitTenthMm, size.width, kDotsPerInch)));
                if (IsGraphics() && m_.Landscape()) m_.SwapExtent();
                m_.Bits(kExtentBits, 0);
            }
        } else if (DmIsValidPaperSize(ctx_, code)) {
            m_.Put(ITM_dmPaperSize, paper);
            // The extent fields are still filled below for readers of the record, but without
            // their bits the code alone decides the paper.
            m_.Bits(0, kExtentBits);
            if (!over) m_.TakePaperExtent();
        } else {
            m_.ResetOrDefault(ITM_dmPaperSize, kPaperSizeSlot);
            m_.Bits(0, kExtentBits);
        }
        m_.Bits(DM_PAPERSIZE, 0);
    }

    // A new orientation: a standard paper takes its extent for it.
    void Orientation() {
        // This tests the record's own bits, since the caller announced no paper. A user paper
        // keeps its extent as it stands.
        if ((m_.Fields() & DM_PAPERSIZE) && !ItmIsUserPaperCode(static_cast<std::uint16_t>(m_.Short(ITM_dmPaperSize)), ctx_))
            m_.TakePaperExtent();
    }

    // The graphics library turns a custom extent with the page.
    void GraphicsOrientation() {
        // Only an orientation came in, so the paper is judged by the record's own bits and extent,
        // not by the incoming ones.
        const std::uint32_t fields = m_.Fields();
        const bool customCode = m_.IsCustomCode(m_.Short(ITM_dmPaperSize));
        const bool extent = (fields & kExtentBits) == kExtentBits && m_.Short(ITM_dmPaperLength) >= 1 &&
                            m_.Short(ITM_dmPaperWidth) >= 1;
        if (extent && (!(fields & DM_PAPERSIZE) || customCode)) {
            if (m_.Landscape()) m_.SwapExtent();
            m_.CustomSizeItems();
        } else if (fields & DM_PAPERSIZE) {
            if (!customCode) m_.TakePaperExtent();
            else if (m_.Landscape()) m_.SwapExtent();
        }
    }

    // A named form is taken only over a name the record already holds.
    void FormName() {
        ItemDescriptor* item = ItmFindDescriptor(ctx_, ITM_dmFormName);
        // One element more than dmFormName holds, all zero at first, so a name that fills the
        // whole field is still terminated.
        std::array<WCHAR, CCHFORMNAME + 1> incoming{};
        std::memcpy(incoming.data(), in_.dmFormName, sizeof in_.dmFormName);
        std::array<WCHAR, CCHFORMNAME + 1> current{};
        ItmGetString(ctx_, item, current.data(), current.size());
        if (!incoming[0]) {
            ItmSetString(ctx_, item, u"");
            m_.Bits(0, DM_FORMNAME);
        } else if (current[0]) {
            ItmSetString(ctx_, item, incoming.data());
            m_.Bits(DM_FORMNAME, 0);
        } else {
            // The record held no name, so the incoming one is dropped and the bit goes off with
            // it.
            m_.Bits(0, DM_FORMNAME);
        }
    }

    // The scale is taken within its range but never announced: the graphics library
    // scales through the private items.
    void Scale(std::uint32_t f) {
        if (f & DM_SCALE) {
            const auto [low, high] = m_.Range(ITM_dmScale, kScaleMinimumSlot, kScaleMaximumSlot);
            const std::int16_t v = in_.dmScale;
            // A value outside the range is replaced by the model's default, not clamped: with a
            // range of 25 to 400, a scale of 500 yields the slot value, not 400.
            m_.Put(ITM_dmScale, low <= v && v <= high ? Stored(v) : m_.Slot(kScaleSlot));
        }
        m_.Bits(0, DM_SCALE);
    }

    void Copies(std::uint32_t f) {
        if (!(f & DM_COPIES)) return;
        const auto [low, high] = m_.Range(ITM_dmCopies, kCopiesMinimumSlot, kCopiesMaximumSlot);
        const std::int16_t v = in_.dmCopies;
        // Replaces the value Run copied earlier. With a range of 1 to 99, 0 copies become the
        // model's default; the bit is set either way.
        m_.Put(ITM_dmCopies, low <= v && v <= high ? Stored(v) : m_.Slot(kCopiesSlot));
        m_.Bits(DM_COPIES, 0);
    }

    void Collate() {
        // Collation starts switched off, so on a device without support neither an incoming value
        // nor an old bit survives the early return.
        m_.Bits(0, DM_COLLATE);
        m_.Put(ITM_dmCollate, 0);
        if (!DmIsCollateSupported(ctx_)) return;
        m_.Bits(DM_COLLATE, 0);
        // An announced dmCollate decides; otherwise the driver's own sort item does, which keeps
        // the public field in step with it.
        const bool on = (in_.dmFields & DM_COLLATE) ? in_.dmCollate == DMCOLLATE_TRUE
                                                    : m_.Raw(ITM_zdmFuncSelectSort) != 0;
        m_.Put(ITM_dmCollate, on ? 1 : 0);
    }

    DriverContext* ctx_;
    Merged m_;
    DevmodeRecord* record_;
    const DevmodeRecord* incoming_;
    const DEVMODEW& in_;
};

// Module event 32 on a resolution value; the value the modules leave.
std::uint64_t RaiseResolutionRejected(DriverContext* ctx, DevmodeRecord* record, std::uint16_t item,
                                      std::uint64_t value) {
    // Modules answer by overwriting event.value. If none does, the caller gets its own value back
    // and has to judge it again.
    ResolutionRejectedEvent event{record, ItmFindDescriptor(ctx, item), value};
    CtxFireModuleEvent(ctx, kEventResolutionRejected, &event);
    return event.value;
}

// A disabled value counts as accepted, so it is neither reported to the modules nor replaced by a
// default.
bool Accepts(DriverContext* ctx, std::uint16_t item, std::uint64_t value) {
    const std::int32_t judged = ItmJudgeValueOnly(ItmFindDescriptor(ctx, item), item, value, ctx);
    return judged == kJudgeAcceptable || judged == kJudgeDisabled;
}

// The stored form of the default of the item's option; `otherwise` without an option.
std::uint64_t OptionDefaultStored(DriverContext* ctx, std::uint16_t item, std::uint64_t otherwise) {
    const ItemDescriptor* descriptor = ItmFindDescriptor(ctx, item);
    // An option default of 0 is treated as having no default, and the caller's value is returned
    // unchanged.
    const std::uint32_t option = DescGetOptionDefault(item, ctx);
    if (!descriptor || option == 0 || !DescFindOptionNode(item, ctx)) return otherwise;
    return ItmToStoredValue(ctx, descriptor, option);
}

// dmDuplex 2 or 3 against the orientation: the duplex type must be one of the list that
// binds on the edge the two together name; a type of the other list moves to its
// counterpart.
void DuplexTypeFor(const Merged& m, std::int16_t duplex) {
    const bool landscape = m.Landscape();
    // Vertical (2) on landscape and horizontal (3) on portrait share the first list. On landscape
    // with dmDuplex 2, type 18 becomes 17, 22 becomes 20 and 3 becomes 1.
    const bool firstList = (duplex == DMDUP_VERTICAL && landscape) || (duplex == DMDUP_HORIZONTAL && !landscape);
    const std::uint64_t type = m.Raw(ITM_zdmDuplexType);
    std::uint64_t to = type;
    if (firstList) {
        if (!ItmIsInIdList(kDuplexFirstList, static_cast<std::int32_t>(type)))
            to = (type == 18 || type == 19) ? 17 : (type == 21 || type == 22) ? 20 : 1;
    } else if (!ItmIsInIdList(kDuplexSecondList, static_cast<std::int32_t>(type))) {
        // The way back for the second list: on portrait with dmDuplex 2, type 17 becomes 19, 20
        // becomes 22 and anything else outside the list becomes 3.
        to = type == 17 ? 19 : type == 20 ? 22 : 3;
    }
    m.Put(ITM_zdmDuplexType, to);
}

void Duplex(DriverContext* ctx, const Merged& m) {
    const std::int16_t duplex = m.Short(ITM_dmDuplex);
    if (duplex == DMDUP_VERTICAL || duplex == DMDUP_HORIZONTAL) {
        // Duplex already on keeps its kind of type and is only moved to the right list; the plain
        // types 1 and 3 below are for duplex being switched on now.
        if (m.Raw(ITM_zdmFuncSelectDuplex) != 0) return DuplexTypeFor(m, duplex);
        const bool landscape = m.Landscape();
        m.Put(ITM_zdmFuncSelectDuplex, 1);
        // The same rule as in DuplexTypeFor in short form: vertical with landscape, or horizontal
        // with portrait, makes both sides equal and gives 1.
        m.Put(ITM_zdmDuplexType, (duplex == DMDUP_VERTICAL) == landscape ? 1 : 3);
    } else if (!ItmGetCustomFuncBit(ctx, ITM_wdmCustomFunc0)) {
        // Any other dmDuplex switches duplex off, unless the wdmCustomFunc0 bit holds it. The type
        // is left, so it is not lost.
        m.Put(ITM_zdmFuncSelectDuplex, 0);
    }
}

}  // namespace

void DmMergePublicFields(DevmodeRecord* merged, const DevmodeRecord* incoming, DriverContext* ctx) {
    if (!merged || !incoming || !ctx) return;
    // The copy is taken before anything is written to the merged record.
    const DEVMODEW in = PublicPartOf(incoming);
    RecordScope scope(ctx, merged);
    PublicFieldMerge(ctx, merged, incoming, in).Run();
}

// Works in stages, each able to override the one before: take or replace the incoming value, check
// it against the resolution option, let a user quality decide, then apply the resolution limit.
// DM_PRINTQUALITY is set at the end whatever was chosen.
void DmMergePrintQuality(DevmodeRecord* merged, const DevmodeRecord* incoming, DriverContext* ctx) {
    if (!merged || !incoming || !ctx) return;
    RecordScope scope(ctx, merged);
    const Merged m(ctx);
    const std::int16_t q = PublicPartOf(incoming).dmPrintQuality;
    // A standard resolution value is never stored as such; the default takes its place.
    if (DmIsStandardResolution(q)) {
        m.ResetOrDefault(ITM_dmPrintQuality, kPrintQualitySlot);
    } else if (DmIsValidPrintQuality(ctx, q)) {
        m.Put(ITM_dmPrintQuality, Stored(q));
    } else if (DescFindOptionNode(ITM_zdmDstResolutionW, ctx)) {
        const auto found =
            static_cast<std::int16_t>(RaiseResolutionRejected(ctx, merged, ITM_zdmDstResolutionW, Stored(q)));
        // A value no module replaced with one the options take is no resolution to lay
        // pages out in: the option's default stands for it.
        if (DmIsValidPrintQuality(ctx, found)) m.Put(ITM_dmPrintQuality, Stored(found));
        else m.ResetOrDefault(ITM_dmPrintQuality, kPrintQualitySlot);
    } else {
        m.Put(ITM_dmPrintQuality, m.Slot(kPrintQualitySlot));
    }

    // The resolution item to check: the resolution code when the dpi option is Numeric.
    const auto quality = static_cast<std::uint16_t>(m.Raw(ITM_dmPrintQuality));
    std::uint16_t item = ITM_zdmDstResolutionW;
    std::uint64_t value = quality;
    if (DescGetOptionType(ITM_zdmDstResolutionW, ctx) == kOptionNumeric) {
        item = ITM_zdmDstResolutionBoth;
        const auto current = static_cast<std::uint16_t>(m.Raw(ITM_zdmDstResolutionBoth));
        const ResolutionRow* row = ItmFindResolution(current);
        // Several codes can share one horizontal resolution. While a user macro is in force, the
        // current code is kept if its x already matches, rather than moving to another code with
        // the same x.
        if (m.Raw(ITM_zdmUseUserMacro) == 1 && row && row->x == quality) {
            value = current;
        } else {
            // The first accepted code wins and 0 ends the walk. If none is accepted, value is
            // still the plain dpi number and goes through the check below in that form.
            for (std::uint16_t code = ItmFindResolutionCodeByX(quality); code != 0;
                 code = ItmNextResolutionCodeByX(quality, code)) {
                if (Accepts(ctx, item, code)) {
                    value = code;
                    break;
                }
            }
        }
    }
    if (!Accepts(ctx, item, value)) {
        std::uint64_t found = RaiseResolutionRejected(ctx, merged, item, value);
        // Still refused after the modules: the resolution option's default.
        if (!Accepts(ctx, item, found)) found = OptionDefaultStored(ctx, item, found);
        // Here found is a resolution code, so its row's x is what goes into dmPrintQuality; a code
        // without a row leaves the field as it was. For the other item found is the resolution
        // itself.
        if (item == ITM_zdmDstResolutionBoth) {
            if (const ResolutionRow* row = ItmFindResolution(static_cast<std::uint16_t>(found)))
                m.Put(ITM_dmPrintQuality, row->x);
        } else {
            m.Put(ITM_dmPrintQuality, static_cast<std::uint16_t>(found));
        }
    }

    const std::uint32_t flags = MergeFlagsOf(ctx);
    if (m.Raw(ITM_zdmUseUserMacro) == 1 && (flags & kFlagDocumentProperties) && (flags & kFlagInPrompt)) {
        const std::uint64_t macro = m.Raw(ITM_zdmUserPrintMacro);
        if ((macro >= kUserQualityFirst && macro <= kUserQualityLast) || macro == kUserQualityExtra) {
            // The user quality decides the print quality and nothing else.
            CtxPushSnapshot(ctx);
            // The stored value becomes an index from 0: 32 gives 0, 39 gives 7 and 160 gives 128.
            UlistApplyQuality(ctx, static_cast<std::int32_t>(macro - kUserQualityFirst));
            // Has to be read before the snapshot is popped, while the items still show the applied
            // quality.
            const auto chosen = static_cast<std::uint16_t>(m.Raw(ITM_zdmDstResolutionW));
            CtxPopSnapshot(ctx, 1);
            if (chosen != static_cast<std::uint16_t>(m.Raw(ITM_dmPrintQuality))) m.Put(ITM_dmPrintQuality, chosen);
        }
    }
    // Comes last so that the limit also overrides a user quality. A limit of 0 means there is
    // none, and a settings-file merge keeps its value.
    if (!(flags & kFlagSettingsFile)) {
        if (const std::uint16_t limit = JudgeGetResolutionLimit(ctx, 0)) m.Put(ITM_dmPrintQuality, limit);
    }
    m.Bits(DM_PRINTQUALITY, 0);
}

void DmApplyPublicToItems(DevmodeRecord* merged, const DevmodeRecord* incoming, DriverContext* ctx) {
    if (!merged || !incoming || !ctx) return;
    const DEVMODEW in = PublicPartOf(incoming);
    RecordScope scope(ctx, merged);
    const Merged m(ctx);
    // A field counts only if the caller announced it and the merge left its bit on. For a valid
    // standard code sent with an extent, PaperCode clears the extent bits, so only DM_PAPERSIZE
    // remains and the code picks the source paper.
    const std::uint32_t both = in.dmFields & m.Fields();
    if (both & DM_DUPLEX) Duplex(ctx, m);
    if (both & DM_MEDIATYPE)
        m.Put(ITM_zdmMediaType, static_cast<std::uint16_t>(static_cast<std::int16_t>(m.Raw(ITM_dmMediaType))));

    // Stamp, quality list and module events come before the resolution step, so that step works on
    // the items as these calls leave them.
    UlistReapplyStamp(ctx);
    ItmLoadUserQualityList(ctx);
    CtxFireModuleEvent(ctx, kEventQualityReapplied, nullptr);
    CtxFireMergeDoneEvent(ctx);
    CtxNotifyModules(ctx, kNotifyPublicApplied);

    if (!(MergeFlagsOf(ctx) & kFlagSettingsFile)) DmResolutionFromPrintQuality(merged, ctx);

    // The source paper: an extent alone, else the paper code; a new orientation alone
    // makes the same choice on the record's own fields.
    const bool positive = m.Short(ITM_dmPaperWidth) > 0 && m.Short(ITM_dmPaperLength) > 0;
    // An extent beside an announced paper code does not count as alone; the code is then used.
    const auto extentAlone = [&](std::uint32_t fields) {
        return (fields & kExtentBits) == kExtentBits && positive && !(fields & DM_PAPERSIZE);
    };
    const auto paperCode = [&] {
        DmSetSrcPaperAsGiven(static_cast<std::uint16_t>(m.Short(ITM_dmPaperSize)), ITM_dmPaperSize, ctx, merged);
    };
    if (extentAlone(both)) {
        DmSrcPaperFromExtent(merged, ctx);
    } else if (both & DM_PAPERSIZE) {
        paperCode();
    } else if (both & DM_ORIENTATION) {
        // The caller named no paper, so the record's own bits say whether its paper is an extent
        // or a code; with neither, the source paper is left.
        const std::uint32_t fields = m.Fields();
        if (extentAlone(fields)) DmSrcPaperFromExtent(merged, ctx);
        else if (fields & DM_PAPERSIZE) paperCode();
    }
    // The output paper is set again from its own item after the source paper is settled, even when
    // no paper field came in.
    DmSetDstPaperAsGiven(static_cast<std::uint32_t>(m.Raw(ITM_zdmOutPaperSize)), ITM_zdmOutPaperSize, ctx, merged);

    DmSetUiModeChangeFlag(ctx, m.Raw(ITM_zdmUIModeChange) != 0 ? 1 : 0);
    DmSetBidiEnabledFlag(ctx, PrnIsBidiEnabled(ctx) ? 1 : 0);
    DmSetConnectionFlag(ctx, PrnIsConnection(ctx) ? 1 : 0);
    // Two characters are enough, because only whether the text is empty matters; an empty one is
    // filled by ItmStoreModelCodeText.
    WCHAR other[2] = {};
    ItmGetString(ctx, ItmFindDescriptor(ctx, ITM_zdmOther), other, 2);
    if (!other[0]) ItmStoreModelCodeText(ctx);
    m.Put(ITM_wdmUIStart, 0);
    // The check pass runs last, so it sees the papers, resolution and flags set above.
    ItmRunCheckPass(merged, ctx, 2);
}
