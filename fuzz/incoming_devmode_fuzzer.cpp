// A device mode as an application, the spooler or another process hands it in: merged
// into a full context of the sample printer under the flags of one caller (as one of the
// three libraries), and converted as DrvConvertDevMode asks.
//
// Input: byte 0 picks the caller and the library, byte 1 the conversion mode and the
// output's layout, bytes 2-3 the size the caller claims for the output; the rest is the
// device mode, whose length the merge is told.
#include "core/library_kind.h"
#include "devmode/devmode_copy.h"
#include "devmode/devmode_merge.h"
#include "fuzz_machine.h"

#include <cstdint>
#include <cstring>
#include <vector>

using namespace zunt;

namespace {

// The flag words the driver's callers pass.
constexpr std::uint32_t kCallerFlags[] = {
    0x8,         // any caller's DM_IN_BUFFER
    0x10008,     // PDEV creation
    0x20008,     // start of document
    0x400000A,   // device property sheet
    0x2000004,   // document property sheet with prompt
    0x22000008,  // document properties without a sheet
    0x1000008,   // device capabilities
    0x4000008,   // DrvConvertDevMode
    0x8000008,   // DevQueryPrintEx
    0x10000008,  // settings-file load
    0x2220000A,  // the settings service
    0x408000C,   // the settings-lock module
};
constexpr std::uint32_t kModes[] = {1, 2, 4, 3};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::FuzzSamplePrinter();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const std::uint8_t pick = data[0];
    const std::uint8_t convert = data[1];
    std::int32_t claimed = data[2] | (data[3] << 8);
    // Exactly the device mode's bytes, so that any read past them is seen.
    const std::vector<std::uint8_t> bytes(data + 4, data + size);
    const auto* incoming = bytes.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(bytes.data());

    const LibraryKind kinds[] = {LibraryKind::Interface, LibraryKind::Graphics, LibraryKind::Service};
    CoreSetLibraryKind(kinds[(pick >> 4) % 3]);
    {
        const fuzz::FuzzContext ctx;
        if (ctx.get()) {
            const std::uint32_t flags = kCallerFlags[(pick & 0x0F) % std::size(kCallerFlags)];
            DmMergeDevmode(ctx.get(), incoming, flags, bytes.size());
        }
    }
    CoreSetLibraryKind(LibraryKind::Interface);

    // The conversion has no input length (the spooler vouches for the input's sizes), so
    // it gets only inputs whose sizes hold. The output is the driver's own layout (or the
    // 3.51 one) in a buffer of the size the caller claims, within what is there.
    if (DmIsReadableDevmode(incoming, bytes.size())) {
        std::vector<std::uint8_t> out(kDmStoredSectionSize);
        auto* output = reinterpret_cast<DEVMODEW*>(out.data());
        output->dmSize = (convert & 0x10) ? 188 : kDmPublicSize;
        output->dmSpecVersion = (convert & 0x10) ? 0x320 : 0x401;
        output->dmDriverExtra = kDmPrivateSize;
        if (claimed > static_cast<std::int32_t>(out.size())) claimed = static_cast<std::int32_t>(out.size());
        DmConvertDevModeCore(u"ZUNT Sample", incoming, (convert & 0x20) ? nullptr : output, &claimed,
                             kModes[convert % std::size(kModes)]);
    }
    return 0;
}
