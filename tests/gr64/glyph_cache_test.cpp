// The downloaded-glyph cache: buckets, keys, generations.
#include "entry/pdev.h"
#include "text/glyph_cache.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// Checks bucket arithmetic, key comparison and flushing of the glyph cache held in a Pdev. Each
// test starts from a zeroed Pdev, so with generation 0 and empty chains, allocated from the same
// pool it points to. GlcHash yields the bucket, which the test hands to GlcInsert and GlcContains
// along with the full key; GlcFlush steps the generation that feeds the hash.
class GlyphCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PdevPool* pool = PoolCreate();
    pdev = static_cast<Pdev*>(PoolAlloc(pool, sizeof(Pdev)));
    std::memset(pdev, 0, sizeof(Pdev));
    // Set after the clearing, which would wipe it; TearDown reads it to destroy the pool.
    pdev->pool = pool;
  }
  void TearDown() override { PoolDestroy(pdev->pool); }
  Pdev* pdev = nullptr;
};

TEST_F(GlyphCacheTest, AGlyphIsFoundUntilTheNextFlushMovesItsBucket) {
  // The bucket is (id + generation + code) modulo 1,024: 1 + 0 + 65 = 66, then 67 once the flush
  // has raised the generation to 1.
  const std::uint32_t bucket = GlcHash(pdev, 1, pdev->glyphCacheGeneration, 0x41);
  EXPECT_EQ(bucket, 66u);
  EXPECT_FALSE(GlcContains(pdev, bucket, 1, 0, 0x41, 2));
  ASSERT_NE(GlcInsert(pdev, bucket, 1, 0, 0x41, 2), nullptr);
  EXPECT_TRUE(GlcContains(pdev, bucket, 1, 0, 0x41, 2));
  GlcFlush(pdev);
  const std::uint32_t after = GlcHash(pdev, 1, pdev->glyphCacheGeneration, 0x41);
  EXPECT_EQ(after, 67u);
  EXPECT_FALSE(GlcContains(pdev, after, 1, pdev->glyphCacheGeneration, 0x41, 2));
  // The old key is gone from its old bucket too: a flush drops the entries as well as changing the
  // hash.
  EXPECT_FALSE(GlcContains(pdev, bucket, 1, 0, 0x41, 2));
  // The sum wraps in 32 bits before the mask.
  EXPECT_EQ(GlcHash(pdev, 0xFFFFFFFFu, 1, 0x3FF), 0x3FFu);
}

TEST_F(GlyphCacheTest, KeysOfOneBucketAreToldApartByEveryField) {
  const std::uint32_t b = GlcHash(pdev, 5, 0, 0x30);
  ASSERT_NE(GlcInsert(pdev, b, 5, 0, 0x30, 2), nullptr);
  EXPECT_FALSE(GlcContains(pdev, b, 5, 0, 0x30, 3));  // the text kind is not hashed, but compared
  ASSERT_NE(GlcInsert(pdev, b, 5, 0, 0x30, 3), nullptr);
  // Further keys landing in the same bucket: (id + generation + code) equal modulo 1,024.
  ASSERT_NE(GlcInsert(pdev, b, 4, 0, 0x31, 2), nullptr);
  ASSERT_NE(GlcInsert(pdev, b, 5 + 1024, 0, 0x30, 2), nullptr);
  ASSERT_NE(GlcInsert(pdev, b, 3, 1, 0x31, 2), nullptr);
  for (auto [id, gen, code, kind] : {std::tuple{5u, 0, 0x30, 2}, {5u, 0, 0x30, 3}, {4u, 0, 0x31, 2},
                                     {5u + 1024, 0, 0x30, 2}, {3u, 1, 0x31, 2}})
    EXPECT_TRUE(GlcContains(pdev, b, id, static_cast<std::uint16_t>(gen), static_cast<std::uint16_t>(code),
                            static_cast<std::uint8_t>(kind)))
        << id << " " << gen << " " << code << " " << kind;
  EXPECT_FALSE(GlcContains(pdev, b, 4, 0, 0x31, 3));
  // New keys go to the end of the chain.
  int length = 0;
  for (GlyphCacheEntry* e = pdev->glyphCache[b]; e; e = e->next) ++length;
  EXPECT_EQ(length, 5);
  EXPECT_EQ(pdev->glyphCache[b]->textKind, 2);
  EXPECT_EQ(pdev->glyphCache[b]->next->textKind, 3);
}

TEST_F(GlyphCacheTest, BucketsOutOfRangeAndPoolFailures) {
  // Buckets run from 0 to 1,023, so 1,024 is the first one refused.
  EXPECT_EQ(GlcInsert(pdev, 1024, 1, 0, 0x41, 2), nullptr);
  EXPECT_FALSE(GlcContains(pdev, 1024, 1, 0, 0x41, 2));
  EXPECT_FALSE(GlcContains(pdev, 0xFFFFFFFFu, 1, 0, 0x41, 2));
  ZuntFailAllocationAt(1);
  EXPECT_EQ(GlcInsert(pdev, 66, 1, 0, 0x41, 2), nullptr);
  ZuntFailAllocationAt(0);
  EXPECT_FALSE(GlcContains(pdev, 66, 1, 0, 0x41, 2));
}

// The generation is 16 bits wide, so 65,536 flushes bring it back to 0, where the first glyph's
// key would match again. The emptied chains are what keeps a stale entry from being found.
TEST_F(GlyphCacheTest, TheGenerationWrapsAfter65536Flushes) {
  ASSERT_NE(GlcInsert(pdev, 3, 3, 0, 0, 2), nullptr);
  for (int i = 0; i < 65536; ++i) GlcFlush(pdev);
  EXPECT_EQ(pdev->glyphCacheGeneration, 0);
  for (GlyphCacheEntry* head : pdev->glyphCache) EXPECT_EQ(head, nullptr);
}

}  // namespace
