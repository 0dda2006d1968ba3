// The PDEV pool, the clip and glyph caches and the text conversion.
#include "drawing/clip_cache.h"
#include "entry/pdev.h"
#include "support/machine_fixture.h"
#include "text/glyph_cache.h"
#include "text/text_convert.h"

#include "base/machine.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// These tests allocate from a PDEV's pool, fill its caches and check what freeing, resetting and
// flushing leave behind. The pool test compares live allocation counts before and after, so other
// live allocations do not matter. The cache tests build a zeroed Pdev inside its own pool and end
// by destroying that pool. The conversion test switches the code page setting before each call.
TEST(PdevPoolTest, FreesBlocksItOwnsAndIgnoresOthers) {
  PdevPool* pool = PoolCreate();
  ASSERT_NE(pool, nullptr);
  void* a = PoolAlloc(pool, 16);
  void* b = PoolAlloc(pool, 1000);
  void* c = PoolAlloc(pool, 1);
  ASSERT_TRUE(a && b && c);
  std::memset(b, 0x5A, 1000);
  PoolFree(pool, b);  // from the middle of the chain
  int outside = 0;
  PoolFree(pool, &outside);  // not a block: ignored
  PoolFree(pool, nullptr);
  // No bookkeeping can be added to this size without wrapping, so the answer has to be null, not a
  // short block.
  EXPECT_EQ(PoolAlloc(pool, SIZE_MAX), nullptr);
  // Marked blocks go in one walk, the others stay.
  void* d = PoolAlloc(pool, 8);
  void* e = PoolAlloc(pool, 8);
  ASSERT_TRUE(d && e);
  const SIZE_T live = ZuntLiveAllocationCount();
  PoolMark(a);
  PoolMark(e);
  PoolFreeMarked(pool);
  EXPECT_EQ(ZuntLiveAllocationCount(), live - 2);
  PoolFree(pool, c);
  PoolFreeMarked(pool);  // nothing marked: nothing freed
  EXPECT_EQ(ZuntLiveAllocationCount(), live - 3);
  PoolDestroy(pool);  // frees d
  PoolDestroy(nullptr);
}

// The Pdev is itself a block of the pool it points to, so PoolDestroy(p->pool) releases it too.
// The pool pointer is stored after the memset, which would wipe it.
Pdev* NewPdev() {
  PdevPool* pool = PoolCreate();
  auto* p = static_cast<Pdev*>(PoolAlloc(pool, sizeof(Pdev)));
  std::memset(p, 0, sizeof(Pdev));
  p->pool = pool;
  return p;
}

TEST(PdevCachesTest, ClipCacheStartsEmptyAndResetKeepsTheRest) {
  Pdev* p = NewPdev();
  ClipCache* cache = ClipCacheCreate(p);
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(cache->valid, 0u);
  EXPECT_EQ(cache->token, nullptr);
  cache->valid = 1;
  cache->clipId = 42;
  cache->kind = 1;
  ClipCacheReset(cache);
  ClipCacheReset(nullptr);
  EXPECT_EQ(cache->valid, 0u);
  // Reset clears valid but leaves the old clipId, so clipId means something only while valid is
  // set.
  EXPECT_EQ(cache->clipId, 42u);
  ClipCacheFree(p, cache);
  PoolDestroy(p->pool);
}

TEST(PdevCachesTest, GlyphCacheFlushEmptiesEveryBucketAndWrapsTheGeneration) {
  Pdev* p = NewPdev();
  for (int bucket : {0, 7, 1023})
    for (int i = 0; i < 3; ++i) {
      auto* e = static_cast<GlyphCacheEntry*>(PoolAlloc(p->pool, sizeof(GlyphCacheEntry)));
      std::memset(e, 0, sizeof(*e));
      e->next = p->glyphCache[bucket];
      p->glyphCache[bucket] = e;
    }
  // The counter is at its 16-bit limit: 0xFFFF + 1 wraps to 0, and flushing the now empty cache
  // still counts on to 1.
  p->glyphCacheGeneration = 0xFFFF;
  EXPECT_TRUE(GlcFlush(p));
  for (GlyphCacheEntry* head : p->glyphCache) EXPECT_EQ(head, nullptr);
  EXPECT_EQ(p->glyphCacheGeneration, 0);
  EXPECT_TRUE(GlcFlush(p));
  EXPECT_EQ(p->glyphCacheGeneration, 1);
  PoolDestroy(p->pool);
}

class TextConvertTest : public zunt::test::MachineTest {};

TEST_F(TextConvertTest, AsciiAndU0080AsBytesOthersThroughTheCodePage) {
  struct Case {
    const char* acp;
    std::u16string in;
    std::string out;
  };
  // Byte 0x80 is reached two ways in 1252: U+0080 passes straight through, while U+20AC is mapped
  // there.
  for (const Case& c : {Case{"1252", u"Ab\u0080", "Ab\x80"}, Case{"1252", u"\u00e9\u20ac", "\xe9\x80"},
                        Case{"1252", u"\u3042", "?"}, Case{"932", u"x\u3042", "x\x82\xa0"}}) {
    ASSERT_TRUE(ZuntMachineSetSetting("acp", c.acp));
    char out[16] = {};
    std::uint32_t n = TxtWideToAnsi(out, c.in.data(), static_cast<std::uint32_t>(c.in.size() * 2), kTextModeAnsi);
    EXPECT_EQ(std::string(out, n), c.out) << c.acp;
  }
}

}  // namespace
