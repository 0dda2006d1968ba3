/*
 * Compiles description text into a relocated image and lends that image to a bare context. The
 * symbol lookups let a test name items and options without fixed numbers.
 */
#include "description_fixture.h"

#include "core/sys_memory.h"
#include "description/compile.h"
#include "description/image_writer.h"
#include "rules/evaluator.h"
#include "zunt/items/item_records.h"

#include <cstring>
#include <string>

namespace zunt::test {

desc::DescImagePtr BuildImage(std::string_view text) {
    auto builder = desc::DescCompileText(text);
    if (!builder) return nullptr;
    // The size has to be read now, because the serializer takes the builder over; the same size
    // then serves the allocation, the serializer and the relocation.
    const std::size_t size = desc::DescImageSize(*builder);
    desc::DescImagePtr block(static_cast<CompiledDescription*>(SysAllocZeroed(size)));
    if (!desc::DescSerializeImage(block.get(), size, std::move(builder))) return nullptr;
    if (!desc::DescRelocateImage(block.get(), size)) return nullptr;
    return block;
}

std::uint16_t ItemOf(const char* symbol) {
    for (std::int64_t i = 0; i < ItmNamedItemTable().count; ++i)
        if (std::strcmp(ItmNamedItemTable().rows[i].symbol, symbol) == 0) return ItmNamedItemTable().rows[i].item;
    ADD_FAILURE() << "no item symbol " << symbol;
    // ADD_FAILURE marks the test failed but does not stop it, so the caller carries on with 0.
    return 0;
}

std::uint16_t ValueOf(const char* symbol) {
    for (std::int64_t i = 0; i < ItmValueNameTable().count; ++i)
        if (std::strcmp(ItmValueNameTable().rows[i].symbol, symbol) == 0) return ItmValueNameTable().rows[i].option;
    ADD_FAILURE() << "no value symbol " << symbol;
    return 0;
}

DriverContext* DescriptionTest::Open(std::string_view text) {
    image_ = BuildImage(text);
    EXPECT_TRUE(image_);
    ctx_ = OpenWithRecord();
    EXPECT_TRUE(ctx_);
    if (ctx_) {
        // A borrowed pointer: image_ keeps ownership and has to stay in place while the context
        // uses it.
        ctx_->description = image_.get();
        RuleAllocStack(ctx_.get());  // a bare context has no evaluation stack of its own
    }
    return ctx_.get();
}

void DescriptionTest::TearDown() {
    // The context goes first because it still points into the image.
    ctx_.reset();
    image_.reset();
    SamplePrinterTest::TearDown();
}

}  // namespace zunt::test
