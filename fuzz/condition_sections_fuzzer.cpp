// The condition, disable and watermark sections of a preset or quality file that a
// package brings: the file's text is checked on a full context of the sample printer, as
// the installation does before it lists the file. The same bytes are also read as one
// condition line by the evaluator alone.
#include "fuzz_machine.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "settingsfiles/condition_sections.h"

#include "windows.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace zunt;

namespace {

constexpr WCHAR kPath[] = u"C:\\FuzzData\\preset.zsr";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::FuzzSamplePrinter();
    if (!CreateDirectoryW(u"C:\\FuzzData", nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The evaluator alone: names by their first letter (vowels hold, 'x' is unknown).
    const std::u16string line(data, data + size);
    SfileEvaluateConditionLine(line, [](std::u16string_view name) -> int {
        if (name.empty() || name[0] == u'x') return -1;
        return std::u16string_view(u"aeiouAEIOU").find(name[0]) != std::u16string_view::npos ? 1 : 0;
    });

    // The whole file on the sample printer, with the tint-block switch on.
    HANDLE file = CreateFileW(kPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) std::abort();
    DWORD written = 0;
    WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr);
    CloseHandle(file);
    fuzz::FuzzContext ctx;
    if (!ctx.get()) return 0;
    ItmSetRawValue(ctx.get(), ITM_zdmFunc2SelectTintBlockUI, 1);
    SfileCheckConditions(kPath, ctx.get());
    SfileIsEnabledForDriver(kPath, ctx.get());
    SfileCheckWatermarkKey(kPath, ctx.get());
    return 0;
}
