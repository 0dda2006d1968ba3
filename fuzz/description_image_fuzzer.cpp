// A compiled description (.BCS file) as another process or an attacker left it: the
// check and relocation a loaded image passes, then every query on an accepted image.
#include "context/context.h"
#include "core/sys_memory.h"
#include "description/bcs_file.h"
#include "fuzz_machine.h"
#include "image_queries_walk.h"

#include <cstdint>
#include <cstring>

using namespace zunt;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::FuzzSamplePrinter();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kDescHeaderSize) return 0;  // the loader reads no shorter file
    desc::DescImagePtr image(static_cast<CompiledDescription*>(SysAllocZeroed(size)));
    if (!image) return 0;
    std::memcpy(image.get(), data, size);
    // The loader only passes on a file whose length is its ImageSize; stating it here
    // keeps the fuzzer's inserted and removed bytes from failing that first test.
    image->imageSize = static_cast<std::uint32_t>(size);
    if (!desc::DescRelocateImage(image.get(), size)) return 0;
    const fuzz::FuzzContext ctx(image.get());
    desc::test::WalkImageQueries(ctx.get());
    return 0;
}
