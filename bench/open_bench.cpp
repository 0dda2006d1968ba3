// What an application feels when it opens a driver context, as ratios measured in one run:
// the description's .BCS load as the loader runs it against a compile, a warm open against
// a cold one, a context-cache hit against a cold open, and the typed reads of a 4-byte, a
// 16-bit, a bit and a mapped item (as its option value) against raw reads of their bytes.
// Each figure is the median of 21 rounds; a round times a batch of each side back to back,
// so that both see the same machine load.
//
// Freed heap pages stay with the process between rounds (no trimming, no mapping of large
// blocks), so that a round does not pay for the kernel handing pages back and forth.
// Runs on a machine of its own under the temporary folder, removed at the end.
#include "bench_machine.h"
#include "defaults/kept_default_record.h"
#include "description/bcs_file.h"
#include "description/description_cache.h"
#include "description_generator.h"
#include "items/item_access.h"
#include "items/item_table.h"
#include "language/resource_strings.h"
#include "lifecycle/context_cache.h"
#include "lifecycle/context_life.h"
#include "lifecycle/desc_loader.h"
#include "support/sample_printer.h"

#include "base/machine.h"
#include "windows.h"
#include "winspool.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef ZUNT_BENCH_CUPS
// The PPD library's API is marked deprecated; it is what applications parse PPD files with.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>
#endif

namespace {

constexpr int kRounds = 21;
constexpr char16_t kDataPath[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\zunt510.zpd";

// A generated description at least ten times the sample's size, of the driver's version
// so that its .BCS file is kept.
std::string LargeText(std::size_t sampleSize) {
    std::string text;
    for (int n = 50; text.size() < 10 * sampleSize; n += 25) text = zunt::bench::GenerateLargeDescription(n, n);
    return text;
}

// Nanoseconds per call of `op`, run `batch` times.
double TimeBatch(const std::function<void()>& op, int batch) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < batch; ++i) op();
    const auto stop = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(stop - start).count() / batch;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Pair {
    double slow;
    double fast;
};

// The medians of both sides over the rounds. `settle`, when given, runs untimed before
// each batch of the fast side.
Pair Measure(const std::function<void()>& slow, const std::function<void()>& fast, int slowBatch, int fastBatch,
             const std::function<void()>& settle = {}) {
    slow();
    fast();
    std::vector<double> s, f;
    for (int round = 0; round < kRounds; ++round) {
        s.push_back(TimeBatch(slow, slowBatch));
        if (settle) settle();
        f.push_back(TimeBatch(fast, fastBatch));
    }
    return {Median(s), Median(f)};
}

// The read loops of the typed-read figures, each a function of its own placed at a 64-byte
// boundary, its loop aligned too (the target is built with -falign-loops=64): at a few
// nanoseconds a read, where the compiler happens to put a loop moves the figure as much as
// the code does. Each holds what it reads through in locals, as a caller holds its context
// and descriptor in registers (the memory clobber between reads would otherwise make both
// sides reload them from a lambda's captures on every read), and asks nothing of its own
// per read beside the read.
constexpr int kReads = 1000;

[[gnu::noinline, gnu::aligned(64)]] void TypedReads(DriverContext* const ctx, const ItemDescriptor* const item) {
    for (int i = 0; i < kReads; ++i) {
        benchmark::DoNotOptimize(ItmReadMember(ctx, item));
        benchmark::ClobberMemory();
    }
}

[[gnu::noinline, gnu::aligned(64)]] void OptionReads(DriverContext* const ctx, const ItemDescriptor* const item) {
    for (int i = 0; i < kReads; ++i) {
        benchmark::DoNotOptimize(ItmGetOptionValue(ctx, item));
        benchmark::ClobberMemory();
    }
}

// Raw reads of the member's width, passed on as the typed read passes its answer (a value
// held in a variable would let the compiler drop the load altogether).
[[gnu::noinline, gnu::aligned(64)]] void RawReads32(const std::uint8_t* const member) {
    for (int i = 0; i < kReads; ++i) {
        std::uint32_t v;
        std::memcpy(&v, member, sizeof v);
        benchmark::DoNotOptimize(static_cast<std::uint64_t>(v));
        benchmark::ClobberMemory();
    }
}

[[gnu::noinline, gnu::aligned(64)]] void RawReads16(const std::uint8_t* const member) {
    for (int i = 0; i < kReads; ++i) {
        std::uint16_t v;
        std::memcpy(&v, member, sizeof v);
        benchmark::DoNotOptimize(static_cast<std::uint64_t>(v));
        benchmark::ClobberMemory();
    }
}

[[gnu::noinline, gnu::aligned(64)]] void RawReads8(const std::uint8_t* const member) {
    for (int i = 0; i < kReads; ++i) {
        benchmark::DoNotOptimize(static_cast<std::uint64_t>(member[0]));
        benchmark::ClobberMemory();
    }
}

// The figures the fast opens are held to, gathered as they are measured and printed again
// together at the end.
struct Figure {
    std::string name;
    double ratio;
    double aim;
    bool atMost;  // the aim is a ceiling (a cost in raw reads), else a floor
};
std::vector<Figure> g_figures;

void Keep(const std::string& name, double ratio, double aim, bool atMost) { g_figures.push_back({name, ratio, aim, atMost}); }

void Report(const char* figure, const char* slowName, const char* fastName, Pair pair, const char* aim) {
    std::printf("%-58s %9.2f us %-18s %9.3f us %-18s %7.2fx  (%s%s)\n", figure, pair.slow / 1000, slowName,
                pair.fast / 1000, fastName, pair.slow / pair.fast, aim ? "aim: " : "no aim", aim ? aim : "");
}

// A machine stamp that never vouches: nothing is kept or laid, as before keeping existed.
BOOL RefuseStamp(ZUNT_CHANGE_STAMP*) { return FALSE; }

void Put(const std::u16string& path, const std::string& bytes) {
    if (!zunt::test::WriteMachineFile(path, bytes)) std::abort();
}

// Puts the text in place as the printer's description with a fresh .BCS file, then lets
// both files settle as an installed driver's files have: the stand-in keeps what it read
// of a file's stored metadata only once its last change is 50 ms old.
void UseDescription(const std::string& text) {
    DescFreeCache();
    zunt::desc::BcsDelete(kDataPath);
    Put(kDataPath, text);
    if (!zunt::desc::DescBuildImage(nullptr, kDataPath, true)) std::abort();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
}

// The loader against a compile, on the description in place. The context only names the
// printer; its borrowed image is put back after the loop.
Pair LoadAgainstCompile(DriverContext* ctx) {
    const Pair pair = Measure([] { benchmark::DoNotOptimize(zunt::desc::DescBuildImage(nullptr, kDataPath, false)); },
                              [ctx] {
                                  DescFreeCache();
                                  benchmark::DoNotOptimize(DescLoadCompiled(ctx));
                              },
                              3, 30);
    ctx->description = DescLoadCompiled(ctx);
    return pair;
}

}  // namespace

int main(int argc, char** argv) {
    // "bench_open ONE [COUNT]" runs one figure's fast side alone, COUNT times, for a
    // profiler: load (the sample's .BCS load), load10x (a description 10x the sample),
    // load100 (the 100 options of the PPD comparison), check (the image check and relocation
    // of the sample's .BCS bytes alone), warm0, warm1 (warm opens), cold0, cold1 (cold opens:
    // the cold side of the open figures), hit (a context-cache hit).
    const std::string only = argc > 1 ? argv[1] : "";
    const int count = argc > 2 ? std::atoi(argv[2]) : 2000;
    // A third argument "off" refuses the machine stamp: nothing is kept or laid.
    if (argc > 3 && std::string(argv[3]) == "off") DmSetStampSource(RefuseStamp);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    mallopt(M_MMAP_THRESHOLD, 256 << 20);

    zunt::bench::MakeBenchMachine("open-bench");
    const std::string sample = zunt::bench::SampleDescriptionText();
    HANDLE printer = nullptr;
    if (!zunt::test::InstallSamplePrinter(sample, &printer)) std::abort();

    std::printf("%-58s %12s %-18s %12s %-18s %8s\n", "figure (medians of 21 rounds)", "slow", "", "fast", "", "ratio");
    DriverContext* ctx = CtxCreate(printer, printer, nullptr, 1, CTX_KIND_GENERAL, 0, nullptr);
    if (!ctx) std::abort();

    if (!only.empty()) {
        if (only == "load10x") UseDescription(LargeText(sample.size()));
        else if (only == "load100") UseDescription(zunt::bench::GenerateLargeDescription(100, 100));
        else UseDescription(sample);
        ctx->description = DescLoadCompiled(ctx);
        std::function<void()> op;
        if (only == "load" || only == "load10x" || only == "load100") op = [ctx] {
            DescFreeCache();
            benchmark::DoNotOptimize(DescLoadCompiled(ctx));
        };
        for (std::uint16_t mode : {0, 1}) {
            if (only == "cold" + std::to_string(mode)) op = [printer, mode] {
                DescFreeCache();
                CtxRelease(CtxCreate(printer, printer, nullptr, mode, CTX_KIND_GENERAL, 0, nullptr), CTX_RELEASE_FREE);
            };
            // second0, second1: a cold open and the printer's second open, which keeps its outcome.
            if (only == "second" + std::to_string(mode)) op = [printer, mode] {
                DescFreeCache();
                for (int i = 0; i < 2; ++i)
                    CtxRelease(CtxCreate(printer, printer, nullptr, mode, CTX_KIND_GENERAL, 0, nullptr),
                               CTX_RELEASE_FREE);
            };
            if (only == "warm" + std::to_string(mode)) op = [printer, mode] {
                CtxRelease(CtxCreate(printer, printer, nullptr, mode, CTX_KIND_GENERAL, 0, nullptr), CTX_RELEASE_FREE);
            };
        }
        // The image check and relocation alone, on a copy of the .BCS bytes laid anew each time.
        zunt::desc::DescImagePtr unrelocated;
        std::vector<std::uint64_t> block;
        if (only == "check" && (unrelocated = zunt::desc::BcsLoadFresh(kDataPath))) {
            const std::size_t bytes = unrelocated->imageSize;
            block.resize((bytes + 7) / 8);
            op = [&unrelocated, &block, bytes] {
                std::memcpy(block.data(), unrelocated.get(), bytes);
                auto* image = reinterpret_cast<CompiledDescription*>(block.data());
                if (!zunt::desc::DescRelocateImage(image, bytes)) std::abort();
                benchmark::ClobberMemory();
            };
        }
        if (only == "hit") op = [printer] {
            CtxRelease(CtxCreate(printer, printer, nullptr, 0, CTX_KIND_GENERAL, 0, nullptr), CTX_RELEASE_GENERAL);
        };
        if (!op) return 2;
        const double ns = TimeBatch(op, count);
        std::printf("%s: %.2f us a call\n", only.c_str(), ns / 1000);
        return 0;
    }

    UseDescription(sample);
    Report(".BCS load of the sample description vs a compile", "compile", "loader", LoadAgainstCompile(ctx),
           ">= 20x");
    UseDescription(LargeText(sample.size()));
    Report(".BCS load of a description 10x the sample vs a compile", "compile", "loader", LoadAgainstCompile(ctx),
           ">= 40x");
#ifdef ZUNT_BENCH_CUPS
    {
        // The same 100 options and 100 constraints as a PPD file, parsed, marked with its
        // defaults and checked for conflicts, against the loader's .BCS load of the
        // description.
        UseDescription(zunt::bench::GenerateLargeDescription(100, 100));
        const std::string ppdPath = std::string(std::getenv("ZUNT_MACHINE")) + "/bench.ppd";
        std::ofstream(ppdPath, std::ios::binary) << zunt::bench::GenerateLargePpd(100, 100);
        ppd_file_t* probe = ppdOpenFile(ppdPath.c_str());
        if (!probe || ppdFindOption(probe, "Variant100") == nullptr) std::abort();
        ppdClose(probe);
        const Pair pair = Measure(
            [&] {
                ppd_file_t* ppd = ppdOpenFile(ppdPath.c_str());
                ppdMarkDefaults(ppd);
                benchmark::DoNotOptimize(ppdConflicts(ppd));
                ppdClose(ppd);
            },
            [ctx] {
                DescFreeCache();
                benchmark::DoNotOptimize(DescLoadCompiled(ctx));
            },
            10, 30);
        ctx->description = DescLoadCompiled(ctx);
        Report(".BCS load vs the PPD library on the same 100 options", "PPD parse", "loader", pair, ">= 10x");
    }
#else
    std::printf("%-58s (built without the PPD library: install libcups2-dev)\n", ".BCS load vs the PPD library");
#endif
    UseDescription(sample);
    ctx->description = DescLoadCompiled(ctx);

    // Mode 0 builds the full context an application gets (defaults, stored items); mode 1
    // a bare one, which is never parked in the context cache.
    auto open = [printer](std::uint16_t mode, std::uint16_t release) {
        DriverContext* opened = CtxCreate(printer, printer, nullptr, mode, CTX_KIND_GENERAL, 0, nullptr);
        if (!opened) std::abort();
        CtxRelease(opened, release);
    };
    auto cold = [&](std::uint16_t mode) {
        DescFreeCache();
        open(mode, CTX_RELEASE_FREE);
    };
    // A warm open lays the outcome kept by an earlier open of the description and machine
    // state: the first open of a key is only seen and the second keeps its outcome, so the
    // warm side settles with two opens before each batch.
    auto withoutKeeping = [](const std::function<void()>& op) {
        DmSetStampSource(RefuseStamp);
        op();
        DmSetStampSource(nullptr);
    };
    for (std::uint16_t mode : {1, 0}) {
        const std::string m = std::to_string(mode);
        auto warm = [&, mode] { open(mode, CTX_RELEASE_FREE); };
        auto settle = [&] {
            warm();
            warm();
        };
        const Pair warmCold = Measure([&, mode] { cold(mode); }, warm, 20, 20, settle);
        Report(("context open (mode " + m + "), description cached vs cold").c_str(), "cold open", "warm open",
               warmCold, ">= 10x");
        Keep("warm vs cold open, mode " + m, warmCold.slow / warmCold.fast, 10, false);
        Report(("context open (mode " + m + "), cached vs cold, keeping off in cold").c_str(), "cold, not kept",
               "warm open", Measure([&, mode] { withoutKeeping([&, mode] { cold(mode); }); }, warm, 20, 20, settle),
               ">= 10x");
        // What keeping costs a printer's first open (nothing is noted), and its first two
        // opens together (the second notes its build).
        Report(("cold open (mode " + m + "), keeping on vs off").c_str(), "keeping on", "keeping off",
               Measure([&, mode] { cold(mode); }, [&, mode] { withoutKeeping([&, mode] { cold(mode); }); }, 20, 20),
               nullptr);
        auto twoOpens = [&, mode] {
            cold(mode);
            open(mode, CTX_RELEASE_FREE);
        };
        Report(("cold open + second open (mode " + m + "), keeping on vs off").c_str(), "keeping on", "keeping off",
               Measure(twoOpens, [&] { withoutKeeping(twoOpens); }, 20, 20), nullptr);
    }
    const Pair hit = Measure([&] { cold(0); }, [&] { open(0, CTX_RELEASE_GENERAL); }, 20, 200);
    Report("context-cache hit vs cold open (mode 0)", "cold open", "cache hit", hit, ">= 100x");
    Keep("context-cache hit vs cold open", hit.slow / hit.fast, 100, false);
    ctx->description = DescLoadCompiled(ctx);
    CtxPurgeCache(1);

    // A context open that takes its language library, in a process where no other context
    // holds the library (the open loads it as a data file, the release lets it go) vs one
    // where another context keeps it loaded. Each round times a batch of each side, the
    // keeping context opened between them.
    {
        auto openWithLanguage = [printer] {
            DriverContext* opened = CtxCreate(printer, printer, nullptr, 0, CTX_KIND_GENERAL, 0, nullptr);
            if (!opened || !ResGetResourceModule(opened)) std::abort();
            CtxRelease(opened, CTX_RELEASE_FREE);
        };
        ResFreeResourceModules(ctx);
        openWithLanguage();
        std::vector<double> alone, kept;
        for (int round = 0; round < kRounds; ++round) {
            alone.push_back(TimeBatch(openWithLanguage, 20));
            DriverContext* keeper = CtxCreate(printer, printer, nullptr, 0, CTX_KIND_GENERAL, 0, nullptr);
            if (!keeper || !ResGetResourceModule(keeper)) std::abort();
            kept.push_back(TimeBatch(openWithLanguage, 20));
            CtxRelease(keeper, CTX_RELEASE_FREE);
        }
        Report("context open, language library loaded vs kept by another", "no other open", "another keeps it",
               Pair{Median(alone), Median(kept)}, "<= 1.5x");
    }

    // A 4-byte item (dmPaperSize's neighbour: the scale) read typed and raw, 1,000 reads a call.
    ItemDescriptor* item = nullptr;
    for (std::uint16_t id = 1; id < 2000 && !item; ++id) {
        ItemDescriptor* d = ItmFindDescriptor(ctx, id);
        if (d && ItmTypeSize(d->type) == 4 && !ItmTypeIsBit(d->type) && ItmGetMemberAddress(ctx, d)) item = d;
    }
    if (!item) std::abort();
    const std::uint8_t* member = ItmGetMemberAddress(ctx, item);
    const Pair reads = Measure([ctx, item] { TypedReads(ctx, item); }, [member] { RawReads32(member); }, 200, 200);
    Keep("ItmReadMember, 4-byte item vs a raw read", reads.slow / reads.fast, 2, true);
    // Reported the other way round: the typed read's cost in raw reads.
    std::printf("%-58s %9.3f ns %-18s %9.3f ns %-18s %7.2fx  (aim: <= 2x)\n", "ItmReadMember of a 4-byte item vs a raw read",
                reads.slow / kReads, "typed read", reads.fast / kReads, "raw read", reads.slow / reads.fast);

    // The other kinds read inline, each against a raw read of the same bytes: a 16-bit item,
    // a bit item (the byte read, shifted and masked), and a mapped item read as its option
    // value (the typed read, then the value's row in the item's map).
    auto findItem = [&](auto&& wanted) -> ItemDescriptor* {
        for (std::uint16_t id = 1; id < 2000; ++id) {
            ItemDescriptor* d = ItmFindDescriptor(ctx, id);
            if (d && ItmGetMemberAddress(ctx, d) && wanted(d)) return d;
        }
        std::abort();
    };
    auto kindRow = [&](const char* what, const ItemDescriptor* d, bool mapped, const char* aim) {
        const std::uint8_t* const m = ItmGetMemberAddress(ctx, d);
        const std::uint32_t size = ItmTypeIsBit(d->type) ? 1 : ItmTypeSize(d->type);
        if (size != 1 && size != 2) std::abort();
        const std::function<void()> typed = [ctx, d] { TypedReads(ctx, d); };
        const std::function<void()> option = [ctx, d] { OptionReads(ctx, d); };
        // The raw read of the member's width (a bit's: its byte).
        const std::function<void()> raw16 = [m] { RawReads16(m); };
        const std::function<void()> raw8 = [m] { RawReads8(m); };
        const Pair pair = Measure(mapped ? option : typed, size == 2 ? raw16 : raw8, 200, 200);
        std::printf("%-58s %9.3f ns %-18s %9.3f ns %-18s %7.2fx  (aim: %s)\n", what, pair.slow / kReads, "typed read",
                    pair.fast / kReads, "raw read", pair.slow / pair.fast, aim);
        return pair.slow / pair.fast;
    };
    Keep("ItmReadMember, 16-bit item vs a raw read",
         kindRow("ItmReadMember of a 16-bit item vs a raw read",
                 findItem([](const ItemDescriptor* d) {
                     return !ItmTypeIsBit(d->type) && ItmTypeSize(d->type) == 2 &&
                            ItmTypeValueType(d->type) == kValueSigned16;
                 }),
                 false, "<= 2x"),
         2, true);
    Keep("ItmReadMember, bit item vs a raw read",
         kindRow("ItmReadMember of a bit item vs a raw read",
                 findItem([](const ItemDescriptor* d) { return ItmTypeIsBit(d->type); }), false, "<= 2x"),
         2, true);
    kindRow("ItmGetOptionValue of a mapped item vs a raw read",
            findItem([](const ItemDescriptor* d) {
                return ItmGetValueMap(d) != nullptr && !ItmTypeIsBit(d->type) && ItmTypeSize(d->type) == 2;
            }),
            true,
            "<= 4x");
    // The paper size, whose list has 186 rows, holding its last offered size (row 56).
    ItemDescriptor* paper = ItmFindDescriptor(ctx, ITM_dmPaperSize);
    const std::uint64_t heldPaper = ItmReadMember(ctx, paper);
    ItmWriteMember(ctx, paper, 562);
    kindRow("ItmGetOptionValue of dmPaperSize (186 rows) vs a raw read", paper, true, "<= 4x");
    ItmWriteMember(ctx, paper, heldPaper);

    // The two other accessors an open runs most, each against what it stands for, for the
    // record (no aim): the lookup of an id against indexing the rows, and the typed write
    // (marks included) against a raw store of the same bytes.
    const std::uint16_t id = static_cast<std::uint16_t>(item->id);
    const Pair finds = Measure(
        [ctx, id] {
            DriverContext* const c = ctx;
            for (int i = 0; i < kReads; ++i) {
                benchmark::DoNotOptimize(ItmFindDescriptor(c, id));
                benchmark::ClobberMemory();
            }
        },
        [ctx, id] {
            DriverContext* const c = ctx;
            for (int i = 0; i < kReads; ++i) {
                benchmark::DoNotOptimize(&c->items->rows[id - 1]);
                benchmark::ClobberMemory();
            }
        },
        200, 200);
    std::printf("%-58s %9.3f ns %-18s %9.3f ns %-18s %7.2fx  (no aim)\n", "ItmFindDescriptor of an id vs indexing the rows",
                finds.slow / kReads, "lookup", finds.fast / kReads, "index", finds.slow / finds.fast);
    std::uint8_t* target = ItmGetMemberAddress(ctx, item);
    const Pair writes = Measure(
        [ctx, item] {
            DriverContext* const c = ctx;
            ItemDescriptor* const d = item;
            for (int i = 0; i < kReads; ++i) {
                benchmark::DoNotOptimize(ItmWriteMember(c, d, static_cast<std::uint32_t>(i)));
                benchmark::ClobberMemory();
            }
        },
        [target] {
            std::uint8_t* const t = target;
            for (int i = 0; i < kReads; ++i) {
                const auto v = static_cast<std::uint32_t>(i);
                std::memcpy(t, &v, sizeof v);
                benchmark::ClobberMemory();
            }
        },
        200, 200);
    std::printf("%-58s %9.3f ns %-18s %9.3f ns %-18s %7.2fx  (no aim)\n", "ItmWriteMember of a 4-byte item vs a raw write",
                writes.slow / kReads, "typed write", writes.fast / kReads, "raw write", writes.slow / writes.fast);

    // The fast opens' figures together, as bench/README.md keeps them.
    std::printf("\n%-44s %8s %8s  %s\n", "fast opens (ratios of this run)", "ratio", "aim", "");
    for (const Figure& f : g_figures)
        std::printf("%-44s %7.2fx %3s%4.0fx  %s\n", f.name.c_str(), f.ratio, f.atMost ? "<=" : ">=", f.aim,
                    (f.atMost ? f.ratio <= f.aim : f.ratio >= f.aim) ? "met" : "NOT MET");

    CtxRelease(ctx, CTX_RELEASE_FREE);
    return 0;
}
