// The context cache: parking at release, lookups within 500 ms, eviction of the oldest,
// the two tables, and the tick count's wrap.
#include "items/item_access.h"
#include "lifecycle/context_cache.h"
#include "lifecycle/context_life.h"
#include "rules_test_support.h"

#include "windows.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace zunt::test {
namespace {

class CacheTest : public RulesTest {
 protected:
  void SetUp() override {
    RulesTest::SetUp();
    CtxClearCache();
  }
  void TearDown() override {
    CtxPurgeCache(1);
    ZuntSetTickCountOverride(-1);
    RulesTest::TearDown();
  }
  static void At(std::uint32_t tick) { ZuntSetTickCountOverride(tick); }

  // A request that may take a bare context: it builds a bare one itself.
  static constexpr std::uint16_t kBareRequest = CTX_OPEN_MATCH_ANY_MODE | CTX_OPEN_BARE;

  // A context of `kind` built with `flags` (bare unless asked), released with `type` at
  // tick `at`.
  DriverContext* Park(std::uint32_t kind, std::uint16_t type, std::uint32_t at,
                      std::uint16_t flags = CTX_OPEN_BARE) {
    At(at);
    DriverContext* ctx = CtxCreate(Printer(), Printer(), nullptr, flags, kind, 0, nullptr);
    EXPECT_NE(ctx, nullptr);
    CtxRelease(ctx, type);
    return ctx;
  }
  // What the lookup before building a context finds.
  DriverContext* Take(std::uint32_t kind, std::uint32_t at, std::uint16_t flags = kBareRequest,
                      HANDLE printer = nullptr, std::int32_t matchValue = 0) {
    At(at);
    return CtxLookupCache(printer ? printer : Printer(), flags, kind, matchValue, nullptr);
  }
};

TEST_F(CacheTest, ReleasedContextComesBackWithin500MsAndNotAfter) {
  struct Case {
    std::uint32_t parkedAt, askedAt;
    bool found;
  };
  const Case cases[] = {
      {1000, 1499, true},
      {1000, 1500, true},               // exactly 500 ms stays
      {1000, 1501, false},              // the lookup's purge frees it first
      {0xFFFFFF00u, 0xFFFFFF10u, true}, // just before the wrap
      {0xFFFFFFF0u, 0x1E0u, true},      // 496 ms across the wrap
      {0xFFFFFF00u, 0x100u, false},     // 512 ms across the wrap
  };
  for (const Case& c : cases) {
    DriverContext* parked = Park(CTX_KIND_GENERAL, CTX_RELEASE_GENERAL, c.parkedAt);
    ASSERT_EQ(CtxPeekCacheSlot(2, 0), parked);
    DriverContext* got = Take(CTX_KIND_GENERAL, c.askedAt);
    EXPECT_EQ(got, c.found ? parked : nullptr) << c.parkedAt << " -> " << c.askedAt;
    EXPECT_EQ(CtxPeekCacheSlot(2, 0), nullptr);
    CtxRelease(got, CTX_RELEASE_FREE);
  }
}

TEST_F(CacheTest, CreateTakesWhatReleaseParked) {
  DriverContext* parked = Park(CTX_KIND_GENERAL, CTX_RELEASE_GENERAL, 100, 0);
  At(200);
  DriverContext* got = CtxCreate(Printer(), Printer(), nullptr, 0, CTX_KIND_GENERAL, 0, nullptr);
  EXPECT_EQ(got, parked);
  CtxClose(got);  // parked again
  EXPECT_EQ(CtxPeekCacheSlot(2, 0), parked);
}

TEST_F(CacheTest, ThirdReleaseEvictsTheOldestAndLookupsTakeSlotZeroFirst) {
  DriverContext* first = Park(CTX_KIND_GENERAL, CTX_RELEASE_GENERAL, 0xFFFFFFF0u);
  DriverContext* second = Park(CTX_KIND_GENERAL, CTX_RELEASE_GENERAL, 0x5);
  EXPECT_EQ(CtxPeekCacheSlot(2, 0), first);
  EXPECT_EQ(CtxPeekCacheSlot(2, 1), second);

  // The third goes where the oldest was, by elapsed time (a smaller stamp across the
  // wrap is the newer one); the evicted context comes back to be freed.
  At(0x10);
  DriverContext* third = CtxCreate(Printer(), Printer(), nullptr, CTX_OPEN_BARE, CTX_KIND_GENERAL, 0, nullptr);
  EXPECT_EQ(CtxCacheOnRelease(third, CTX_RELEASE_GENERAL), first);
  CtxRelease(first, CTX_RELEASE_FREE);
  EXPECT_EQ(CtxPeekCacheSlot(2, 0), third);
  EXPECT_EQ(CtxPeekCacheSlot(2, 1), second);

  EXPECT_EQ(Take(CTX_KIND_GENERAL, 0x20), third);
  EXPECT_EQ(Take(CTX_KIND_GENERAL, 0x20), second);
  CtxRelease(third, CTX_RELEASE_FREE);
  CtxRelease(second, CTX_RELEASE_FREE);
}

TEST_F(CacheTest, StoreEvictsTheSmallerElapsedTieToTheEarlierSlot) {
  DriverContext* a = reinterpret_cast<DriverContext*>(0x10);
  DriverContext* b = reinterpret_cast<DriverContext*>(0x20);
  DriverContext* c = reinterpret_cast<DriverContext*>(0x30);
  DriverContext* slots[2] = {a, b};
  std::uint32_t stamps[2] = {100, 100};
  EXPECT_EQ(CtxStoreInCache(c, slots, stamps, 2, 200), a);  // equal ages: the earlier slot
  EXPECT_EQ(slots[0], c);
  EXPECT_EQ(stamps[0], 200u);
}

TEST_F(CacheTest, TheTwoTablesNeverCross) {
  // A capabilities context released as general lands in table 2, where capabilities
  // lookups never search; a general context released with type 4 lands in table 1,
  // where only capabilities lookups search, and its kind never matches them.
  DriverContext* caps = Park(CTX_KIND_CAPABILITIES, CTX_RELEASE_GENERAL, 100);
  DriverContext* general = Park(CTX_KIND_GENERAL, CTX_RELEASE_CAPABILITIES, 100);
  EXPECT_EQ(CtxPeekCacheSlot(2, 0), caps);
  EXPECT_EQ(CtxPeekCacheSlot(1, 0), general);
  EXPECT_EQ(Take(CTX_KIND_CAPABILITIES, 200), nullptr);
  EXPECT_EQ(Take(CTX_KIND_GENERAL, 200), nullptr);
  EXPECT_EQ(CtxPeekCacheSlot(2, 0), caps);
  EXPECT_EQ(CtxPeekCacheSlot(1, 0), general);

  DriverContext* capsRight = Park(CTX_KIND_CAPABILITIES, CTX_RELEASE_CAPABILITIES, 300);
  EXPECT_EQ(CtxPeekCacheSlot(1, 1), capsRight);
  EXPECT_EQ(Take(CTX_KIND_CAPABILITIES, 300), capsRight);
  CtxRelease(capsRight, CTX_RELEASE_FREE);
}

TEST_F(CacheTest, MatchRulesOfFlagsHandleAndRequestMode) {
  HANDLE other = nullptr;
  std::u16string name = kSamplePrinter;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(name.data(), &other, &defaults));

  DriverContext* parked = Park(CTX_KIND_GENERAL, CTX_RELEASE_GENERAL, 100, 0x300);
  EXPECT_EQ(Take(CTX_KIND_GENERAL, 100, 0x300), nullptr);         // option bits: builds its own
  EXPECT_EQ(Take(CTX_KIND_GENERAL, 100, 0x1b00, other), parked);  // any mode, any handle
  CtxRelease(parked, CTX_RELEASE_FREE);
  parked = Park(CTX_KIND_GENERAL, CTX_RELEASE_GENERAL, 100, 0);
  EXPECT_EQ(Take(CTX_KIND_GENERAL, 100, 0, other), nullptr);   // another handle
  EXPECT_EQ(Take(CTX_KIND_GENERAL, 100, 0x800, other), nullptr);
  EXPECT_EQ(Take(CTX_KIND_GENERAL, 100, 0x1800, other), parked);  // any mode, any handle
  CtxRelease(parked, CTX_RELEASE_FREE);

  // Document properties with match value 2 wants a context of request mode 2.
  At(100);
  DriverContext* mode1 =
      CtxCreate(Printer(), Printer(), nullptr, CTX_OPEN_BARE, CTX_KIND_DOCUMENT_PROPERTIES, 0, nullptr);
  DriverContext* mode2 =
      CtxCreate(Printer(), Printer(), nullptr, CTX_OPEN_BARE, CTX_KIND_DOCUMENT_PROPERTIES, 0, nullptr);
  mode1->work->requestMode = 1;
  mode2->work->requestMode = 2;
  CtxRelease(mode1, CTX_RELEASE_GENERAL);
  CtxRelease(mode2, CTX_RELEASE_GENERAL);
  EXPECT_EQ(Take(CTX_KIND_DOCUMENT_PROPERTIES, 100, kBareRequest, nullptr, 2), mode2);
  EXPECT_EQ(Take(CTX_KIND_DOCUMENT_PROPERTIES, 100, kBareRequest, nullptr, 2), nullptr);
  EXPECT_EQ(Take(CTX_KIND_DOCUMENT_PROPERTIES, 100, kBareRequest, nullptr, 1), mode1);
  CtxRelease(mode1, CTX_RELEASE_FREE);
  CtxRelease(mode2, CTX_RELEASE_FREE);
  ClosePrinter(other);
}

// A context opened without the settings lock or the administrator test, or a bare one,
// never serves a request that would build one with them; only a request built the same
// way (and allowed any mode) takes it.
TEST_F(CacheTest, AParkedContextServesOnlyARequestBuiltTheSameWay) {
  struct Case {
    std::uint16_t built, asked;
    bool taken;
  };
  const Case cases[] = {
      {0x300, 0, false},          // a plain open after a no-lock, no-admin-check one
      {0x100, 0, false},
      {0x200, 0, false},
      {CTX_OPEN_BARE, 0, false},  // a full open never gets a bare context
      {CTX_OPEN_BARE, 0x1b00, false},
      {0x300, 0x1b00, true},      // built alike, any mode and handle allowed
      {0x300, 0x1900, false},     // the request keeps the administrator test
      {0x301, 0x1b01, true},
      {0x301, 0x1b00, false},     // another mode
      {0x401, 0x1c01, true},
      {0x401, 0x1801, false},     // would not load the stored items
      {0, 0, true},
      {0, 0x1b00, false},
  };
  for (const Case& c : cases) {
    DriverContext* parked = Park(CTX_KIND_GENERAL, CTX_RELEASE_GENERAL, 100, c.built);
    DriverContext* got = Take(CTX_KIND_GENERAL, 100, c.asked);
    EXPECT_EQ(got, c.taken ? parked : nullptr) << std::hex << c.built << " asked " << c.asked;
    CtxRelease(got, CTX_RELEASE_FREE);
    CtxPurgeCache(1);
  }

  // Through CtxCreate: the plain open after a 0x300 one builds its own context, which
  // takes the settings lock and runs the administrator test.
  DriverContext* noLock = Park(CTX_KIND_GENERAL, CTX_RELEASE_GENERAL, 200, 0x300);
  At(300);
  ContextPtr plain(CtxCreate(Printer(), Printer(), nullptr, 0, CTX_KIND_GENERAL, 0, nullptr));
  ASSERT_NE(plain, nullptr);
  EXPECT_NE(plain.get(), noLock);
  EXPECT_EQ(plain->work->takeSettingsLock, 1);
  EXPECT_EQ(plain->work->checkAdministrator, 1);
  EXPECT_EQ(CtxPeekCacheSlot(2, 0), noLock);
}

TEST_F(CacheTest, OnlyTypesZeroAndFourParkAndThePrivateFlagKeepsAContextOut) {
  for (std::uint16_t type : {1, 2, 3, 5}) {
    At(100);
    DriverContext* ctx = CtxCreate(Printer(), Printer(), nullptr, CTX_OPEN_BARE, CTX_KIND_GENERAL, 0, nullptr);
    EXPECT_EQ(CtxCacheOnRelease(ctx, type), ctx) << type;
    CtxRelease(ctx, CTX_RELEASE_FREE);
  }
  ContextPtr flagged = OpenWithRecord();
  ItmSetRawValue(flagged.get(), 704, 1);
  EXPECT_EQ(CtxCacheOnRelease(flagged.get(), CTX_RELEASE_GENERAL), flagged.get());
  EXPECT_EQ(CtxPeekCacheSlot(2, 0), nullptr);
}

}  // namespace
}  // namespace zunt::test
