// The merge of an incoming device mode into a context of the sample printer: which
// private parts are taken, upgraded or replaced under each caller's flags, what the
// context keeps of its own, and what a malformed device mode can and cannot reach.
#include "core/library_kind.h"
#include "defaults/common_block.h"
#include "devmode/devmode_merge.h"
#include "items/devmode_identity.h"
#include "items/devmode_members.h"
#include "items/item_ids.h"
#include "merge_test_support.h"
#include "storage/item_store.h"

#include "windows.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

// A byte of the private part's reserved area: no item and no step of the merge touches
// it, so it shows whose private part the context ends with.
constexpr std::uint8_t kMarker = 0x5A;
// Answers kMarker when the incoming private part reached the record and 0 when the context's own
// or a default one stands there.
std::uint8_t MarkerOf(const DevmodeRecord* record) { return record->priv.reserved2[0]; }

enum class Class { Same, OlderMinor, OlderMajor, Newer, OtherModel, PublicOnly, Malformed };
// Taken keeps the marker and the incoming version; upgraded keeps the marker but ends with the
// driver's version; replaced loses the marker and has the driver's version.
enum class Private { Taken, Upgraded, Replaced };

// Whose dmCopies the context ends with: the incoming one, the one the sample's
// conversion rule sets while upgrading (1), or its own.
enum class Copies { Incoming, ConversionRule, Own };

struct ClassCase {
    const char* name;
    Class kind;
    Private outcome;  // what becomes of the incoming private part
    Copies copies;
};
// The private and the public part are judged apart: a replaced private part still lets the
// incoming dmCopies through. Only the malformed size, where no part can be relied on, leaves the
// context's own copies, and only the upgrade turns the incoming 7 into 1.
constexpr ClassCase kClasses[] = {
    {"same model and version", Class::Same, Private::Taken, Copies::Incoming},
    {"older minor version", Class::OlderMinor, Private::Upgraded, Copies::ConversionRule},
    {"older major version", Class::OlderMajor, Private::Replaced, Copies::Incoming},
    {"newer version", Class::Newer, Private::Taken, Copies::Incoming},
    {"other model", Class::OtherModel, Private::Replaced, Copies::Incoming},
    {"public part only", Class::PublicOnly, Private::Replaced, Copies::Incoming},
    {"malformed size", Class::Malformed, Private::Replaced, Copies::Own},
};

struct FlagCase {
    const char* name;
    std::uint32_t flags;
};
// Each value has bit 0x8 or bit 0x2000000 set, which is what makes the merge act. The document
// property sheet relies on 0x2000000 alone.
constexpr FlagCase kMergingFlags[] = {
    {"in buffer", 0x8},
    {"PDEV creation", 0x10008},
    {"start of document", 0x20008},
    {"device property sheet", 0x400000A},
    {"document property sheet with prompt", 0x2000004},
    {"document properties, notices queried", 0x2400008},
    {"settings-file load", 0x10000008},
};

// Must differ both from the context's own copies, which the test asserts, and from the 1 of the
// conversion rule; otherwise the three outcomes could not be told apart.
constexpr std::int16_t kIncomingCopies = 7;

class DevmodeMergeTest : public MergeTest {
protected:
    // An incoming device mode of the class, from the context's own record.
    void MakeIncoming(Incoming& in, Class kind) {
        // The marker and copies are set before the switch so that every class carries them,
        // including those whose private part is to be turned down.
        in.record()->priv.reserved2[0] = kMarker;
        in.dm()->dmCopies = kIncomingCopies;
        // dmCopies counts as set only when its bit in dmFields is set as well.
        in.dm()->dmFields |= DM_COPIES;
        switch (kind) {
            case Class::Same: break;
            // Of the two older versions, 321 is close enough to be upgraded, while 222 is
            // replaced.
            case Class::OlderMinor: in.record()->priv.privateVersion = 321; break;
            case Class::OlderMajor: in.record()->priv.privateVersion = 222; break;
            case Class::Newer: in.record()->priv.privateVersion = 323; break;
            case Class::OtherModel: in.Set(ITM_zdmMachineID, kDriverModelIdentity.modelCode + 1); break;
            // Only the size word changes. The marker still stands in the record's memory, so a
            // merge that read private bytes past the stated size would be caught.
            case Class::PublicOnly: in.dm()->dmDriverExtra = 0; break;
            // 300 is beyond the largest public part of 220, and with no extra bytes the size word
            // alone makes the device mode malformed.
            case Class::Malformed: in.dm()->dmSize = 300; in.dm()->dmDriverExtra = 0; break;
        }
    }
};

TEST_F(DevmodeMergeTest, IncomingClassesUnderEveryCallersFlags) {
    for (const FlagCase& f : kMergingFlags) {
        for (const ClassCase& c : kClasses) {
            SCOPED_TRACE(std::string(f.name) + ", " + c.name);
            // The merge changes the context's record, so every pair of flags and class starts from
            // a new context.
            ContextPtr ctx = Open();
            ASSERT_NE(ctx, nullptr);
            const std::int16_t ownCopies = reinterpret_cast<DEVMODEW*>(ctx->devmode)->dmCopies;
            ASSERT_NE(ownCopies, kIncomingCopies);
            // A context that already held the marker would make a replaced private part look like
            // a taken one.
            ASSERT_EQ(MarkerOf(ctx->devmode), 0);
            Incoming in(ctx.get());
            MakeIncoming(in, c.kind);
            // Read before the merge, as the value a taken private part must still show afterwards.
            const std::uint32_t version = +in.record()->priv.privateVersion;

            ASSERT_EQ(DmMergeDevmode(ctx.get(), in.Handed(), f.flags, in.Bytes().size()), 1);
            // The merge may add kMergeCommonBlockApplied itself, so that bit is masked out; the
            // rest must be exactly the caller's flags.
            EXPECT_EQ(static_cast<std::uint32_t>(ctx->work->mergeFlags) & ~kMergeCommonBlockApplied, f.flags);
            const DevmodeRecord* r = ctx->devmode;
            EXPECT_EQ(MarkerOf(r), c.outcome == Private::Replaced ? 0 : kMarker);
            // EXPECT_EQ takes its arguments by reference, and the unary plus gives it a plain
            // value instead of the record's member.
            EXPECT_EQ(+r->priv.privateVersion, c.outcome == Private::Taken ? version : kDriverModelIdentity.privateVersion);
            const std::int16_t copies = c.copies == Copies::Incoming ? kIncomingCopies
                                        : c.copies == Copies::ConversionRule ? 1 : ownCopies;
            EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(r)->dmCopies, copies);
            // Whatever came in, the header words are the driver's own.
            EXPECT_EQ(std::memcmp(r->priv.signature, "ZUNT", 4), 0);
            EXPECT_EQ(+r->priv.privateSize, kDmPrivateSize);
            EXPECT_EQ(+r->priv.sectionStart[1], kDmSection2Start);
            EXPECT_EQ(+r->priv.sectionStart[2], kDmSection3Start);
            EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(r)->dmSize, kDmPublicSize);
        }
    }
}

TEST_F(DevmodeMergeTest, FlagsWithoutInBufferOrDocumentPropertiesChangeNothing) {
    // None of these has bit 0x8 or 0x2000000. The call still answers 1, so a caller cannot tell
    // from the result that nothing was merged.
    for (std::uint32_t flags : {0x0u, 0x4u, 0x10000000u, 0x400000u, 0x4000004u, 0x40000000u}) {
        SCOPED_TRACE(flags);
        ContextPtr ctx = Open();
        ASSERT_NE(ctx, nullptr);
        // A value the merge would overwrite if it went on, since an acting merge stores its flags
        // here.
        ctx->work->mergeFlags = 0x1234;
        const std::vector<std::uint8_t> before(reinterpret_cast<std::uint8_t*>(ctx->devmode),
                                               reinterpret_cast<std::uint8_t*>(ctx->devmode) + sizeof(DevmodeRecord));
        // The incoming device mode is a valid one with other copies and a marker, so an unchanged
        // record is due to the flags alone.
        Incoming in(ctx.get());
        MakeIncoming(in, Class::Same);
        EXPECT_EQ(DmMergeDevmode(ctx.get(), in.Handed(), flags), 1);
        EXPECT_EQ(ctx->work->mergeFlags, 0x1234);
        EXPECT_EQ(std::memcmp(ctx->devmode, before.data(), before.size()), 0);
    }
}

// The driver's own situation survives an incoming private part that is taken; the
// notice bits only under 0x400000 and the locked print method except at PDEV creation.
TEST_F(DevmodeMergeTest, KeptValuesOfTheContextsOwnRecord) {
    // These are 1 in the context and 0 in the incoming record, and the two in kFromIncoming the
    // other way round. Both groups must therefore read 1 after the merge, the first from the
    // context and the second from the incoming device mode.
    constexpr EnvFlag kKept[] = {EnvFlag::UserDefault, EnvFlag::OsClass,       EnvFlag::DefaultFile,
                                 EnvFlag::BatchUserCode, EnvFlag::DeviceInfo,  EnvFlag::NoPermission,
                                 EnvFlag::DeviceSheet, EnvFlag::TerminalServer, EnvFlag::Administrator,
                                 EnvFlag::BidiFuncBits};
    constexpr EnvFlag kFromIncoming[] = {EnvFlag::ProviderUserCode, EnvFlag::ProviderUserCode2};
    struct Case {
        std::uint32_t flags;
        bool noticesKept, printMethodKept;
    };
    // 0x400008 and 0x2400008 contain the notice bit 0x400000, so the context's notices stay.
    // 0x10008 contains the PDEV creation bit 0x10000, so the incoming print method 1 replaces the
    // context's 2.
    for (const Case c : {Case{0x8, false, true}, Case{0x400008, true, true}, Case{0x10008, false, false},
                         Case{0x2400008, true, true}}) {
        SCOPED_TRACE(c.flags);
        ContextPtr ctx = Open();
        ASSERT_NE(ctx, nullptr);
        for (EnvFlag flag : kKept) DmSetEnvFlag(ctx.get(), flag, 1);
        for (EnvFlag flag : kFromIncoming) DmSetEnvFlag(ctx.get(), flag, 0);
        DmSetJobCompleteNoticeOf(ctx->devmode, 1);
        DmSetJobErrorNoticeOf(ctx->devmode, 2);
        ItmSetRawValue(ctx.get(), ITM_zdmLock000InfoBitPrintType, 1);
        ItmSetRawValue(ctx.get(), ITM_zdmLockPrnMethod, 2);
        ItmSetRawValue(ctx.get(), ITM_zdmFrontFunc, 0x80);

        // Built from the context's record after the values above were set, so it starts out with
        // the same ones. Each has to be changed below, or a kept value could not be told from an
        // incoming one.
        Incoming in(ctx.get());
        MakeIncoming(in, Class::Same);
        for (EnvFlag flag : kKept) DmSetEnvFlagOf(in.record(), flag, 0);
        for (EnvFlag flag : kFromIncoming) DmSetEnvFlagOf(in.record(), flag, 1);
        DmSetJobCompleteNoticeOf(in.record(), 0);
        DmSetJobErrorNoticeOf(in.record(), 0);
        in.Set(ITM_zdmLockPrnMethod, 1);
        in.Set(ITM_zdmFunc2SelectPreviewFlag, 0);
        in.Set(ITM_zdmFrontFunc, 0x3);

        ASSERT_EQ(DmMergeDevmode(ctx.get(), in.Handed(), c.flags), 1);
        // Checked first, because the kept values prove something only if the incoming private part
        // was really taken.
        ASSERT_EQ(MarkerOf(ctx->devmode), kMarker);
        for (EnvFlag flag : kKept) EXPECT_EQ(DmGetEnvFlag(ctx.get(), flag), 1) << static_cast<int>(flag);
        for (EnvFlag flag : kFromIncoming) EXPECT_EQ(DmGetEnvFlag(ctx.get(), flag), 1) << static_cast<int>(flag);
        // Both notices set read back as 3 in the two low bits; both taken from the incoming record
        // read as 0.
        EXPECT_EQ(DmGetSupportFunc2BitsOf(ctx->devmode) & 3u, c.noticesKept ? 3u : 0u);
        EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_zdmLockPrnMethod), c.printMethodKept ? 2u : 1u);
        // The context's 0x80 stays in all four cases, and nothing of the incoming 0x3 is mixed in.
        EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_zdmFrontFunc), 0x80u);
    }
}

TEST_F(DevmodeMergeTest, OwnRecordReappliedFollowsTheRegistryForTheCompanions) {
    for (auto kind : {zunt::LibraryKind::Interface, zunt::LibraryKind::Service, zunt::LibraryKind::Graphics}) {
        // The kind is set before the context is opened, so opening and merging both run under it.
        zunt::CoreSetLibraryKind(kind);
        SCOPED_TRACE(static_cast<int>(kind));
        ContextPtr ctx = Open();
        ASSERT_NE(ctx, nullptr);
        DmSetPreviewAppFlag(ctx.get(), 1);
        DmSetBinderAppFlag(ctx.get(), 1);
        DmSetNoPermissionFlag(ctx.get(), 1);
        // With no incoming device mode the merge works on the context's own record. The two
        // companion flags set above are then checked again and can fall to 0, while the permission
        // flag keeps its 1.
        ASSERT_EQ(DmMergeDevmode(ctx.get(), nullptr, 0x4000008), 1);
        // No companion is installed on a fresh machine; the graphics library does not ask.
        const std::uint8_t companion = kind == zunt::LibraryKind::Graphics ? 1 : 0;
        EXPECT_EQ(DmGetPreviewAppFlag(ctx.get()), companion);
        EXPECT_EQ(DmGetBinderAppFlag(ctx.get()), companion);
        EXPECT_EQ(DmGetNoPermissionFlag(ctx.get()), 1);
    }
}

// A common-block request is applied by the interface library alone, and marks the
// merge, which then ends with the derived items refreshed.
TEST_F(DevmodeMergeTest, CommonBlockRequestOnlyInTheInterfaceLibrary) {
    for (auto kind : {zunt::LibraryKind::Interface, zunt::LibraryKind::Service, zunt::LibraryKind::Graphics}) {
        zunt::CoreSetLibraryKind(kind);
        SCOPED_TRACE(static_cast<int>(kind));
        ContextPtr ctx = Open();
        ASSERT_NE(ctx, nullptr);
        Incoming in(ctx.get());
        MakeIncoming(in, Class::Same);
        // Everything but the present mark is zero, so the block asks to be applied without naming
        // values. It is copied bytewise into the private part's member, which needs no particular
        // alignment for that.
        CommonBlockRequest request{};
        request.present = 1;
        std::memcpy(in.record()->priv.commonMember, &request, sizeof request);
        ASSERT_EQ(DmMergeDevmode(ctx.get(), in.Handed(), 0x8), 1);
        // The merge leaves its mark in the same word that holds the caller's flags, so the bit can
        // be read only after the call.
        const bool applied = ctx->work->mergeFlags & static_cast<std::int32_t>(kMergeCommonBlockApplied);
        EXPECT_EQ(applied, kind == zunt::LibraryKind::Interface);
        // The private part is taken under all three kinds, so a missing mark comes from the
        // library kind and not from a refused device mode.
        EXPECT_EQ(MarkerOf(ctx->devmode), kMarker);
    }
}

TEST_F(DevmodeMergeTest, ImageFormJobAtStartOfDocument) {
    // The flags differ only in bit 0x20000, the start of a document, so the reset seen with the
    // first value and not with the second hangs on that bit.
    for (std::uint32_t flags : {0x20008u, 0x8u}) {
        SCOPED_TRACE(flags);
        ContextPtr ctx = Open();
        ASSERT_NE(ctx, nullptr);
        // Set before the incoming device mode is made from this record, so both sides carry the
        // image form job.
        ItmSetRawValue(ctx.get(), ITM_wdmImageFormJob, 1);
        Incoming in(ctx.get());
        MakeIncoming(in, Class::Same);
        in.Set(ITM_zdmFuncSelectScale, 1);
        in.Set(ITM_zdmExtOutput2A4Fit, 1);
        ASSERT_EQ(DmMergeDevmode(ctx.get(), in.Handed(), flags), 1);
        const bool reset = flags & 0x20000;
        // The paper size of 1024 is demanded only with the reset; with 0x8 alone the second
        // operand makes the expression true whatever the size is.
        EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_zdmOutPaperSize) == 1024 || !reset, true);
        EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_zdmFuncSelectScale), reset ? 0u : 1u);
        EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_zdmExtOutput2A4Fit), reset ? 0u : 1u);
    }
}

// The section-1 items stored for the printer win over the incoming device mode's for
// the callers that reload them.
TEST_F(DevmodeMergeTest, StoredSectionOneItemsWin) {
    for (std::uint32_t flags : {0x400000Au, 0x8000008u, 0x8u, 0x1000008u}) {
        SCOPED_TRACE(flags);
        ContextPtr ctx = Open();
        ASSERT_NE(ctx, nullptr);
        ItmSetRawValue(ctx.get(), ITM_zdmFrontFunc, 0);
        // Three print methods are in play: 3 is stored for the printer, the incoming device mode
        // below brings 0, and the result shows which one won.
        ItmSetRawValue(ctx.get(), ITM_zdmPrnMethod, 3);
        // The items must be stored before the merge, since the reload reads them from the printer
        // and not from the context.
        ASSERT_EQ(PrnSaveItems(Printer(), ctx.get(), 1, 0), 1);
        Incoming in(ctx.get());
        MakeIncoming(in, Class::Same);
        in.Set(ITM_zdmPrnMethod, 0);
        ASSERT_EQ(DmMergeDevmode(ctx.get(), in.Handed(), flags), 1);
        // Taken from the merge's own mask, so the expectation follows when a caller is added to it
        // or removed.
        const bool reloads = flags & kMergeStoredItemCallers;
        EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_zdmPrnMethod), reloads ? 3u : 0u);
    }
}

// A 3.51 device mode with a short private part whose header claims this driver: its
// section starts never reach the context's record, and item access stays inside it.
TEST_F(DevmodeMergeTest, OldShortDevmodeBringsNoSectionStarts) {
    ContextPtr ctx = Open();
    ASSERT_NE(ctx, nullptr);
    // Long enough to hold the header fields changed below, but only part of a full private part.
    // The whole device mode is 188 + 400 = 588 bytes.
    constexpr std::uint16_t kExtra = 400;
    std::vector<std::uint8_t> bytes(188 + kExtra);
    std::memcpy(bytes.data(), ctx->devmode, 188);
    // The private bytes are copied from their place in the record to offset 188, directly behind
    // the shorter public part, where a reader going by dmSize looks for them.
    std::memcpy(bytes.data() + 188, &ctx->devmode->priv, kExtra);
    auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
    dm->dmSize = 188;
    dm->dmSpecVersion = 0x320;
    dm->dmDriverExtra = kExtra;
    auto* priv = reinterpret_cast<PrivateDevmode*>(bytes.data() + 188);
    // All three lie far outside the 588 bytes handed over. If they reached the record, items of
    // the sections would be looked up at those distances.
    const std::uint16_t farAway[3] = {9000, 60000, 65000};
    std::memcpy(priv->sectionStart, farAway, sizeof farAway);
    std::memcpy(priv->signature, "EVIL", 4);
    // A size of its own that also disagrees with dmDriverExtra; the merge must write the driver's
    // value instead.
    priv->privateSize = 4000;

    // The same context takes all three merges in turn, so the header must hold up against repeated
    // merges as well as different callers.
    for (std::uint32_t flags : {0x8u, 0x4000008u, 0x2000004u}) {
        SCOPED_TRACE(flags);
        ASSERT_EQ(DmMergeDevmode(ctx.get(), dm, flags, bytes.size()), 1);
        const DevmodeRecord* r = ctx->devmode;
        EXPECT_EQ(std::memcmp(r->priv.signature, "ZUNT", 4), 0);
        EXPECT_EQ(+r->priv.privateSize, kDmPrivateSize);
        EXPECT_EQ(+r->priv.sectionStart[0], kDmSection1Start);
        EXPECT_EQ(+r->priv.sectionStart[1], kDmSection2Start);
        EXPECT_EQ(+r->priv.sectionStart[2], kDmSection3Start);
        // Items of every section are reachable where they belong.
        ItmSetRawValue(ctx.get(), ITM_wdmImageFormJob, 1);
        // Written and read back through the item calls, which shows that the section starts left
        // by the merge lead to usable places.
        EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_wdmImageFormJob), 1u);
        EXPECT_NE(ItmGetMemberAddress(ctx.get(), ItmFindDescriptor(ctx.get(), ITM_zdmLock000InfoBitPrintType)),
                  nullptr);
    }
}

TEST_F(DevmodeMergeTest, MemoryRunningOutChangesNoRecord) {
    ContextPtr ctx = Open();
    ASSERT_NE(ctx, nullptr);
    Incoming in(ctx.get());
    // An older minor version is used because it has to be upgraded, and only that path reaches the
    // second allocation, the saved record.
    MakeIncoming(in, Class::OlderMinor);
    // The comparison covers the record up to kDmStoredSectionSize.
    const std::vector<std::uint8_t> before(reinterpret_cast<std::uint8_t*>(ctx->devmode),
                                           reinterpret_cast<std::uint8_t*>(ctx->devmode) + kDmStoredSectionSize);
    // The working copy, then the upgrade's saved record.
    const DEVMODEW* handed = in.Handed();
    for (DWORD at : {1u, 2u}) {
        SCOPED_TRACE(at);
        // Set directly before the merge, with the incoming pointer already fetched, so allocations
        // of the setup are not counted. At 1 the working copy fails; at 2 it succeeds and the
        // saved record fails.
        ZuntFailAllocationAt(at);
        // The answer is 0 here, against 1 in the merges above, so a caller can recognise the
        // failure.
        EXPECT_EQ(DmMergeDevmode(ctx.get(), handed, 0x8), 0);
        EXPECT_EQ(ZuntFailAllocationAt(0), 0u);
        // Because the record is unchanged after the first failure, the second round can use the
        // same context and the same incoming device mode.
        EXPECT_EQ(std::memcmp(ctx->devmode, before.data(), before.size()), 0);
    }
}

}  // namespace
}  // namespace zunt::test
