/*
 * Starts each paper test from the sample description in portrait at 600 dpi, and on teardown puts
 * back the library kind and module list a test may have replaced.
 */
#include "paper_test_support.h"

#include "core/library_kind.h"

#include <fstream>
#include <sstream>
#include <string>

namespace zunt::test {

void PaperTest::SetUp() {
    DescriptionTest::SetUp();
    std::ifstream in(PackageDir() + "/zunt510.zpd", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string bytes = text.str();
    ASSERT_NE(Open(bytes), nullptr);
    Set({{ITM_dmOrientation, 1}, {ITM_zdmDstResolutionW, 600}, {ITM_zdmDstResolutionH, 600},
         {ITM_dmPrintQuality, 600}});
}

void PaperTest::TearDown() {
    CoreSetLibraryKind(LibraryKind::Interface);
    // Must come before the base teardown, while ctx_ is still there to restore.
    if (installed_ && ctx_ && ctx_->work) ctx_->work->modules = saved_;
    DescriptionTest::TearDown();
}

void PaperTest::InstallModule(UcfEventHook hook) {
    // Only the first call saves; a second would save &holder_ and lose the original list.
    if (!installed_) saved_ = ctx_->work->modules;
    installed_ = true;
    entry_.event = hook;
    holder_ = {&entry_, 1};
    ctx_->work->modules = &holder_;
}

}  // namespace zunt::test
