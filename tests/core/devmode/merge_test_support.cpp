/*
 * Fixture that installs the sample printer for each test and opens contexts on it, freeing the
 * description cache at both ends.
 */
#include "merge_test_support.h"

#include "core/library_kind.h"
#include "description/description_cache.h"
#include "storage/printer_paths.h"
#include "support/sample_printer.h"

#include "windows.h"
#include "winspool.h"

#include <string>

namespace zunt::test {

void MergeTest::SetUp() {
    MachineTest::SetUp();
    zunt::CoreSetLibraryKind(zunt::LibraryKind::Interface);
    DescFreeCache();
    ASSERT_TRUE(InstallSamplePrinter(SampleDescriptionText(), &printer_));
}

void MergeTest::TearDown() {
    DescFreeCache();
    // Still null when the install failed, since TearDown runs even then.
    if (printer_) ClosePrinter(printer_);
    zunt::CoreSetLibraryKind(zunt::LibraryKind::Interface);
}

ContextPtr MergeTest::Open() {
    ContextPtr ctx(CtxCreate(printer_, printer_, nullptr, 0, CTX_KIND_GENERAL, 0, nullptr));
    if (ctx) {
        std::u16string folder = CtxGetSettingsIniPath(ctx.get());
        // Cuts the path at its last backslash, leaving the folder.
        folder.resize(folder.rfind(u'\\'));
        CreateDirectoryW(folder.c_str(), nullptr);
    }
    return ctx;
}

}  // namespace zunt::test
