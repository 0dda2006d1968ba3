// The public fields of an incoming device mode merged into a context of the sample
// printer, and carried into the duplex items.
#include "description/option_nodes.h"
#include "devmode/public_merge.h"
#include "items/item_ids.h"
#include "items/units.h"
#include "merge_test_support.h"
#include "paper/public_fields.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

// Views the live record through its public part, so a call after the merge reads the merged
// values.
const DEVMODEW& Public(const DriverContext* ctx) { return *reinterpret_cast<const DEVMODEW*>(ctx->devmode); }

// One row of the table below. Each prepare assigns dmFields outright, because the incoming record
// starts as a copy of the context's and would otherwise bring that record's bits along.
struct EdgeCase {
    const char* name;
    // Prepares the context's record and the incoming device mode (dmFields starts empty).
    std::function<void(DriverContext*, Incoming&)> prepare;
    std::function<void(DriverContext*)> check;
};

class PublicMergeTest : public MergeTest {};

// Every case runs on one context whose record is put back first, so the rows do not depend on
// their order. Items set on the context in a prepare change only its own record, as the incoming
// copy has already been taken.
TEST_F(PublicMergeTest, EdgeCasesOfThePublicFields) {
    const std::vector<EdgeCase> cases = {
        {"a user-size code with an extent is a custom size",
         [](DriverContext* ctx, Incoming& in) {
             // With this item at 0 the merge keeps the two extent bits and drops DM_PAPERSIZE,
             // although all three came in; the next case sends the same paper fields with 1 and
             // keeps the bit.
             ItmSetRawValue(ctx, ITM_zdmHidden2Func24, 0);
             in.dm()->dmFields = DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
             in.dm()->dmPaperSize = DMPAPER_USER;
             in.dm()->dmPaperLength = 4200;
             in.dm()->dmPaperWidth = 2970;
         },
         [](DriverContext* ctx) {
             EXPECT_EQ(Public(ctx).dmPaperLength, 4200);
             EXPECT_EQ(Public(ctx).dmPaperWidth, 2970);
             EXPECT_EQ(Public(ctx).dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH | DM_PAPERSIZE),
                       DM_PAPERLENGTH | DM_PAPERWIDTH);
             // The public fields keep tenths of a millimetre, so 4200 is 420 mm, while the
             // free-size items hold the same extent converted to dots.
             EXPECT_EQ(ItmGetRawValue(ctx, ITM_zdmPaperFreeSizeLength), ItmUnitsToDots(kUnitTenthMm, 4200, 1200));
             EXPECT_EQ(ItmGetRawValue(ctx, ITM_zdmPaperFreeSizeWidth), ItmUnitsToDots(kUnitTenthMm, 2970, 1200));
         }},
        {"the paper-size bit of a custom size follows zdmHidden2Func24",
         [](DriverContext* ctx, Incoming& in) {
             ItmSetRawValue(ctx, ITM_zdmHidden2Func24, 1);
             in.dm()->dmFields = DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
             in.dm()->dmPaperSize = DMPAPER_USER;
             in.dm()->dmPaperLength = 4200;
             in.dm()->dmPaperWidth = 2970;
         },
         [](DriverContext* ctx) { EXPECT_TRUE(Public(ctx).dmFields & DM_PAPERSIZE); }},
        {"after an oversized free size an extent gives way to the paper code",
         [](DriverContext* ctx, Incoming& in) {
             // The opposite outcome to the custom sizes above: only the extent bits come in, yet
             // the merged record has DM_PAPERSIZE alone. That is why dmPaperSize is filled in here
             // without its bit being set.
             ItmSetRawValue(ctx, ITM_zdmFuncSelectFreeShortOver, 1);
             in.dm()->dmFields = DM_PAPERLENGTH | DM_PAPERWIDTH;
             in.dm()->dmPaperSize = DMPAPER_A4;
             in.dm()->dmPaperLength = 1000;
             in.dm()->dmPaperWidth = 1000;
         },
         [](DriverContext* ctx) {
             EXPECT_EQ(Public(ctx).dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH | DM_PAPERSIZE), DM_PAPERSIZE);
             EXPECT_EQ(Public(ctx).dmPaperSize, DMPAPER_A4);
         }},
        {"a scale of 0 is no scale", [](DriverContext*, Incoming& in) {
             in.dm()->dmFields = DM_SCALE;
             in.dm()->dmScale = 0;
         },
         [](DriverContext* ctx) {
             EXPECT_EQ(Public(ctx).dmScale, 100);
             EXPECT_FALSE(Public(ctx).dmFields & DM_SCALE);
         }},
        // The sample's scale option is Numeric, 250-4000 (in 0.1 %); the model's own
        // range (1-1000) only applies without one.
        {"a scale within the option's range is taken, its bit still off", [](DriverContext*, Incoming& in) {
             // 1001 lies just above the model's upper limit of 1000 but inside 250-4000, so
             // keeping it shows that the option's range decides.
             in.dm()->dmFields = DM_SCALE;
             in.dm()->dmScale = 1001;
         },
         [](DriverContext* ctx) {
             EXPECT_EQ(Public(ctx).dmScale, 1001);
             EXPECT_FALSE(Public(ctx).dmFields & DM_SCALE);
         }},
        {"one below it takes the model default", [](DriverContext*, Incoming& in) {
             // 150 would pass the model's range of 1-1000 but is under the option's 250. The
             // fallback of 100 is itself below 250, so the default is not held to the option's
             // range.
             in.dm()->dmFields = DM_SCALE;
             in.dm()->dmScale = 150;
         },
         [](DriverContext* ctx) {
             EXPECT_EQ(Public(ctx).dmScale, 100);
             EXPECT_FALSE(Public(ctx).dmFields & DM_SCALE);
         }},
        {"a quality code stands for the print-quality default", [](DriverContext* ctx, Incoming& in) {
             // The DMRES codes are negative, so a result above 0 shows that the code itself was
             // not stored as a resolution.
             ItmSetRawValue(ctx, ITM_dmPrintQuality, 1200);
             in.dm()->dmFields = DM_PRINTQUALITY;
             in.dm()->dmPrintQuality = DMRES_HIGH;
         },
         [](DriverContext* ctx) {
             EXPECT_GT(Public(ctx).dmPrintQuality, 0);
             EXPECT_TRUE(Public(ctx).dmFields & DM_PRINTQUALITY);
         }},
        {"a print quality no option offers takes the option's default", [](DriverContext*, Incoming& in) {
             in.dm()->dmFields = DM_PRINTQUALITY;
             in.dm()->dmPrintQuality = 601;
         },
         [](DriverContext* ctx) {
             EXPECT_EQ(Public(ctx).dmPrintQuality, 600);
             // Only DM_PRINTQUALITY came in, yet the y resolution is expected to match the quality
             // that was settled on.
             EXPECT_EQ(Public(ctx).dmYResolution, 600);
         }},
        {"and so does a negative one that is no quality code", [](DriverContext* ctx, Incoming& in) {
             // The context holds 300 beforehand, so a result of 600 can be neither the old value
             // left standing nor the incoming -100.
             ItmSetRawValue(ctx, ITM_dmPrintQuality, 300);
             in.dm()->dmFields = DM_PRINTQUALITY;
             in.dm()->dmPrintQuality = -100;
         },
         [](DriverContext* ctx) { EXPECT_EQ(Public(ctx).dmPrintQuality, 600); }},
        {"the y resolution always follows the print quality", [](DriverContext* ctx, Incoming& in) {
             // The context's 300 and the incoming 1200 are both set up to be overruled: the check
             // compares the y resolution with whatever print quality the record has, and expects
             // DM_YRESOLUTION on all the same.
             ItmSetRawValue(ctx, ITM_dmYResolution, 300);
             in.dm()->dmFields = DM_YRESOLUTION;
             in.dm()->dmYResolution = 1200;
         },
         [](DriverContext* ctx) {
             EXPECT_EQ(Public(ctx).dmYResolution, Public(ctx).dmPrintQuality);
             EXPECT_TRUE(Public(ctx).dmFields & DM_YRESOLUTION);
         }},
        {"collate without its bit follows the sort setting", [](DriverContext* ctx, Incoming& in) {
             ItmSetRawValue(ctx, ITM_zdmFuncSelectSort, 1);
             in.dm()->dmFields = 0;
             in.dm()->dmCollate = 0;
         },
         [](DriverContext* ctx) {
             // The expectation depends on whether the sample printer offers collating. If it does,
             // the sort setting of 1 gives dmCollate 1 and turns DM_COLLATE on, even though the
             // incoming value is 0 without its bit; if not, both stay off.
             const bool offered = DmIsCollateSupported(ctx) != 0;
             EXPECT_EQ(Public(ctx).dmCollate, offered ? 1 : 0);
             EXPECT_EQ((Public(ctx).dmFields & DM_COLLATE) != 0, offered);
         }},
        {"a form name needs one in the record", [](DriverContext* ctx, Incoming& in) {
             // Empties the name in the context's record only. The incoming A3 is then ignored and
             // DM_FORMNAME ends up off, whereas the next case starts from A4 and takes the new
             // name.
             ItmSetString(ctx, ItmFindDescriptor(ctx, ITM_dmFormName), u"");
             in.dm()->dmFields = DM_FORMNAME;
             // Six bytes are two UTF-16 characters and the terminator.
             std::memcpy(in.dm()->dmFormName, u"A3", 6);
         },
         [](DriverContext* ctx) {
             EXPECT_EQ(Public(ctx).dmFormName[0], 0);
             EXPECT_FALSE(Public(ctx).dmFields & DM_FORMNAME);
         }},
        {"and replaces the one there", [](DriverContext* ctx, Incoming& in) {
             ItmSetString(ctx, ItmFindDescriptor(ctx, ITM_dmFormName), u"A4");
             in.dm()->dmFields = DM_FORMNAME;
             std::memcpy(in.dm()->dmFormName, u"A3", 6);
         },
         [](DriverContext* ctx) {
             EXPECT_EQ(std::u16string(Public(ctx).dmFormName), u"A3");
             EXPECT_TRUE(Public(ctx).dmFields & DM_FORMNAME);
         }},
        {"copies out of range take the default", [](DriverContext*, Incoming& in) {
             // A negative count becomes 1, and unlike the scale cases the field's bit stays on.
             in.dm()->dmFields = DM_COPIES;
             in.dm()->dmCopies = -3;
         },
         [](DriverContext* ctx) {
             EXPECT_EQ(Public(ctx).dmCopies, 1);
             EXPECT_TRUE(Public(ctx).dmFields & DM_COPIES);
         }},
    };
    ContextPtr ctx = Open();
    ASSERT_NE(ctx, nullptr);
    std::vector<std::uint8_t> own(sizeof(DevmodeRecord));
    // Only the record's bytes are saved, not the rest of the context.
    std::memcpy(own.data(), ctx->devmode, own.size());
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before Incoming is built, since that copies the context's record and would
        // pick up what the previous case merged.
        std::memcpy(ctx->devmode, own.data(), own.size());
        Incoming in(ctx.get());
        c.prepare(ctx.get(), in);
        DmMergePublicFields(ctx->devmode, in.record(), ctx.get());
        c.check(ctx.get());
    }
}

// Landscape turns type 19 into 17 and portrait turns 17 into 19. A type that already fits stays
// (landscape with 17), and so does 22, which portrait leaves alone.
TEST_F(PublicMergeTest, DuplexTypeFollowsTheOrientation) {
    struct Case {
        std::int16_t orientation;
        std::uint64_t before, after;
    };
    ContextPtr ctx = Open();
    ASSERT_NE(ctx, nullptr);
    std::vector<std::uint8_t> own(sizeof(DevmodeRecord));
    std::memcpy(own.data(), ctx->devmode, own.size());
    for (const Case c : {Case{DMORIENT_LANDSCAPE, 19, 17}, Case{DMORIENT_PORTRAIT, 17, 19},
                         Case{DMORIENT_LANDSCAPE, 17, 17}, Case{DMORIENT_PORTRAIT, 22, 22}}) {
        SCOPED_TRACE(std::to_string(c.orientation) + " " + std::to_string(c.before));
        std::memcpy(ctx->devmode, own.data(), own.size());
        ItmSetRawValue(ctx.get(), ITM_dmOrientation, static_cast<std::uint16_t>(c.orientation));
        ItmSetRawValue(ctx.get(), ITM_dmDuplex, DMDUP_VERTICAL);
        // Adds the duplex bit to the bits already in the record instead of replacing them.
        ItmSetRawValue(ctx.get(), ITM_dmFields, Public(ctx.get()).dmFields | DM_DUPLEX);
        ItmSetRawValue(ctx.get(), ITM_zdmFuncSelectDuplex, 1);
        ItmSetRawValue(ctx.get(), ITM_zdmDuplexType, c.before);
        // Built after the items are set, so the incoming record carries the same orientation and
        // vertical duplex as the context. Its dmFields is then cut down to DM_DUPLEX, leaving the
        // orientation present as a value but without its bit.
        Incoming in(ctx.get());
        in.dm()->dmFields = DM_DUPLEX;
        DmApplyPublicToItems(ctx->devmode, in.record(), ctx.get());
        EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_zdmDuplexType), c.after);
    }
}

}  // namespace
}  // namespace zunt::test
