// DrvResetPDEV on PDEVs built by hand: before the document nothing moves, a bad PDEV is
// refused and left alone, a running document is carried to the new PDEV.
#include "entry/pdev.h"
#include "entry/pdev_hooks.h"
#include "entry/pdev_pool.h"
#include "support/machine_fixture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A HandPdev is a zeroed Pdev with valid marks at both ends, living in a pool that its destructor
// destroys. The tests pass two of them to DrvResetPDEV as the old and the new PDEV. Where nothing
// may change, they compare byte snapshots taken before and after the call. Where a document is
// running, they check the individual fields that were carried over.
struct HandPdev {
  Pdev* pdev;
  HandPdev() {
    PdevPool* pool = PoolCreate();
    pdev = static_cast<Pdev*>(PoolAlloc(pool, sizeof(Pdev)));
    std::memset(pdev, 0, sizeof(Pdev));
    pdev->pool = pool;
    pdev->magic = pdev->magicEnd = kPdevMagic;
  }
  ~HandPdev() { PoolDestroy(pdev->pool); }
  DHPDEV Handle() const { return reinterpret_cast<DHPDEV>(pdev); }
  // Copies the raw structure, padding included, which compares reliably because the constructor
  // zeroed all of it. Data behind its pointers is not covered.
  std::vector<BYTE> Bytes() const {
    auto* b = reinterpret_cast<const BYTE*>(pdev);
    return std::vector<BYTE>(b, b + sizeof(Pdev));
  }
};

class ResetPdevTest : public zunt::test::MachineTest {};

TEST_F(ResetPdevTest, BeforeTheDocumentNothingMovesAndBadPdevsAreRefused) {
  HandPdev from, to;
  from.pdev->pageCount = 3;
  from.pdev->jobId = 41;
  from.pdev->glyphCacheGeneration = 9;
  from.pdev->takeOver = 1;
  to.pdev->resolution = 600;
  const std::vector<BYTE> oldBytes = from.Bytes(), newBytes = to.Bytes();
  EXPECT_TRUE(DrvResetPDEV(from.Handle(), to.Handle()));
  EXPECT_EQ(from.Bytes(), oldBytes);
  EXPECT_EQ(to.Bytes(), newBytes);

  // Either PDEV bad: ERROR_INVALID_PARAMETER, FALSE, and the good one untouched.
  from.pdev->flags = PDEV_DOCUMENT_STARTED;
  // A fresh snapshot is needed because the flags changed after oldBytes. With a document started,
  // a refused call can be told from one that had nothing to carry.
  const std::vector<BYTE> started = from.Bytes();
  to.pdev->magicEnd = 0;
  SetLastError(0);
  EXPECT_FALSE(DrvResetPDEV(from.Handle(), to.Handle()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(from.Bytes(), started);
  to.pdev->magicEnd = kPdevMagic;
  // The refusal before this left the same error code, so without clearing it the next check could
  // pass on a stale value.
  SetLastError(0);
  EXPECT_FALSE(DrvResetPDEV(nullptr, to.Handle()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(to.Bytes(), newBytes);
}

TEST_F(ResetPdevTest, RunningDocumentIsCarriedOver) {
  HandPdev from, to;
  from.pdev->flags = PDEV_DOCUMENT_STARTED;
  from.pdev->pageCount = 3;
  from.pdev->jobId = 41;
  from.pdev->glyphCacheGeneration = 9;
  char name[] = "Plan A1";
  from.pdev->documentName = name;
  // The length counts the seven characters without the terminator.
  from.pdev->documentNameLength = 7;
  ASSERT_TRUE(DrvResetPDEV(from.Handle(), to.Handle()));
  EXPECT_EQ(to.pdev->pageCount, 3u);
  EXPECT_EQ(to.pdev->jobId, 41u);
  EXPECT_EQ(from.pdev->flags, PDEV_DOCUMENT_STARTED | PDEV_CARRIED_OVER);
  EXPECT_EQ(to.pdev->flags, PDEV_DOCUMENT_STARTED | PDEV_CARRIED_OVER);
  ASSERT_NE(to.pdev->documentName, nullptr);
  EXPECT_NE(to.pdev->documentName, name);  // a copy in the new pool
  EXPECT_STREQ(to.pdev->documentName, "Plan A1");
  EXPECT_EQ(from.pdev->glyphCacheGeneration, 10);  // the old cache emptied
  // The new PDEV started at 0 and takes the old one's count after its flush, 9 + 1 = 10.
  EXPECT_EQ(to.pdev->glyphCacheGeneration, 10);
}

}  // namespace
