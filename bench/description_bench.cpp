// Compile time of printer descriptions: the sample model's and generated large ones.
#include "description/compile.h"
#include "description_generator.h"

#include <benchmark/benchmark.h>
#include <fstream>
#include <sstream>

namespace {

// The text is complete before the loop starts, so making or reading it is not timed. A compile
// that returns null does not stop the run; it leaves the options counter at 0.
void CompileText(benchmark::State& state, const std::string& text) {
    std::size_t options = 0;
    for (auto _ : state) {
        auto builder = zunt::desc::DescCompileText(text);
        options = builder ? builder->options.size() : 0;
        benchmark::DoNotOptimize(builder);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["options"] = static_cast<double>(options);
    state.counters["bytes"] = static_cast<double>(text.size());
}

void BM_CompileSampleDescription(benchmark::State& state) {
    // A file that cannot be opened raises no error here: the text stays empty and the bytes
    // counter reads 0.
    std::ifstream in(ZUNT_BENCH_PACKAGE_DIR "/zunt510.zpd", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    CompileText(state, text.str());
}
BENCHMARK(BM_CompileSampleDescription);

// The one argument sets both counts, so Arg(1000) compiles 1000 variants together with 1000 rules.
void BM_CompileGeneratedDescription(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    CompileText(state, zunt::bench::GenerateLargeDescription(size, size));
}
BENCHMARK(BM_CompileGeneratedDescription)->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace
