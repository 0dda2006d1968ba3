/*
 * Builds the fixtures in layers and takes them down in reverse: machine, printer handle, then a
 * bare context opened on that handle and closed before it.
 */
#include "context_test_support.h"

#include "core/library_kind.h"
#include "core/sys_memory.h"

#include "windows.h"
#include "winspool.h"

#include <cstring>
#include <string>

namespace zunt::test {

void SamplePrinterTest::SetUp() {
  MachineTest::SetUp();
  zunt::CoreSetLibraryKind(zunt::LibraryKind::Interface);
  ASSERT_TRUE(InstallSamplePrinter("x", &printer_));
}

void SamplePrinterTest::TearDown() {
  // GoogleTest calls TearDown even when an ASSERT in SetUp failed, so the handle may still be null
  // here.
  if (printer_) ClosePrinter(printer_);
  zunt::CoreSetLibraryKind(zunt::LibraryKind::Interface);
}

DevmodeRecord* NewEmptyRecord() {
  auto* record = static_cast<DevmodeRecord*>(SysAllocZeroed(sizeof(DevmodeRecord)));
  record->priv.sectionStart[0] = kDmSection1Start;
  record->priv.sectionStart[1] = kDmSection2Start;
  record->priv.sectionStart[2] = kDmSection3Start;
  return record;
}

ContextPtr SamplePrinterTest::OpenWithRecord(std::uint32_t kind) {
  ContextPtr ctx(CtxCreate(printer_, printer_, nullptr, CTX_OPEN_BARE, kind, 0, nullptr));
  if (ctx) ctx->devmode = NewEmptyRecord();  // the context frees it with the rest
  return ctx;
}

void RecordContextTest::SetUp() {
  SamplePrinterTest::SetUp();
  ctx_ = OpenWithRecord();
  ASSERT_TRUE(ctx_);
}

void RecordContextTest::TearDown() {
  // The context was created on the printer handle, so it goes before the base class closes that
  // handle.
  ctx_.reset();
  SamplePrinterTest::TearDown();
}

}  // namespace zunt::test
