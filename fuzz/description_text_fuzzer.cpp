// Printer-description text, as a data file beside the driver holds it: compiled with
// the template's tables, laid out as an image, relocated, and every query run on it.
// The image the writer lays out must pass the check a loaded .BCS file passes.
#include "context/context.h"
#include "core/sys_memory.h"
#include "description/bcs_file.h"
#include "description/compile.h"
#include "description/image_writer.h"
#include "fuzz_machine.h"
#include "image_queries_walk.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string_view>

using namespace zunt;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::FuzzSamplePrinter();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    desc::DescCompileOptions options;
    options.pages = CtxGetTemplate().pages;
    options.messages = CtxGetTemplate().messages;
    std::size_t refused = 0;
    options.diagnostics = [&](const desc::DescDiagnostic&) { ++refused; };
    std::unique_ptr<desc::DescriptionBuilder> builder = desc::DescCompileText(text, options);
    if (!builder) return 0;

    // The checker's dump of what was kept.
    std::ostringstream dump;
    desc::DescDumpBuilder(*builder, dump);

    if (desc::DescDeclaresNothing(*builder)) return 0;  // refused as the driver's build refuses it
    const std::size_t imageSize = desc::DescImageSize(*builder);
    desc::DescImagePtr image(static_cast<CompiledDescription*>(SysAllocZeroed(imageSize)));
    if (!image) return 0;
    if (!desc::DescSerializeImage(image.get(), imageSize, std::move(builder))) {
        std::fprintf(stderr, "the writer's sizes disagree with what it wrote\n");
        std::abort();
    }
    if (!desc::DescRelocateImage(image.get(), imageSize)) {
        std::fprintf(stderr, "the image check refuses the image the writer laid out\n");
        std::abort();
    }
    const fuzz::FuzzContext ctx(image.get());
    desc::test::WalkImageQueries(ctx.get());
    return 0;
}
