// The settings INI of the machine data folder, which every user may write, as the user
// lists read it: the counts ("Count", "QualityCount", "StampCount") and the entries
// ("PresetListN", "QualityListN", the stamp sections). Each input is the whole INI; then
// the settings interface's list capabilities (85/86 presets, 32/33 stamps, 271/272 quality
// macros; a size call, then a fill of a buffer of that size), the exclusion service's
// watermark lists, and on a full context of the sample printer the lists' counts and
// stored entries and the refreshes a sheet runs (presets, quality lists, stamps).
//
// Files outside the data folders that an input's lists may name are never written: a
// preset, quality and stamp file in a folder of their own are checked after each input.
#include "exclusion_fuzz.h"
#include "printer/printer_info.h"
#include "settings_api_fuzz.h"
#include "settingsfiles/presets.h"
#include "settingsfiles/quality_lists.h"
#include "settingsfiles/stamps.h"
#include "storage/folder_security.h"
#include "storage/printer_paths.h"
#include "support/sample_printer.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace zunt;

namespace {

constexpr char16_t kOutsideFolder[] = u"C:\\FuzzOutside";
constexpr const char16_t* kOutsideFiles[] = {u"C:\\FuzzOutside\\victim.zsd", u"C:\\FuzzOutside\\victim.zsq",
                                             u"C:\\FuzzOutside\\victim.zst"};
constexpr char kOutsideText[] = "[condition]\r\nConditionOption0_0=RollFeed\r\n[us]\r\ndmCopies=3\r\n";

std::u16string SettingsIni() {
    const fuzz::FuzzContext ctx;
    if (!PathCreateMachineDataDir(ctx.get())) std::abort();
    return CtxGetSettingsIniPath(ctx.get());
}

// A size call, then a fill with a buffer of what it answered (the widest element any list
// capability writes is a 64-byte name).
void AskList(ZuntDrvHandle h, std::uint32_t id) {
    const auto n = ZUNTDrvGetCaps(h, id, nullptr);
    if (n <= 0 || n > 70000) return;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(n) * 64, 0);
    ZUNTDrvGetCaps(h, id, buffer.data());
}

void AskWatermarks(ExcHandle* h, int selector) {
    int length = 0;
    if (ExcGetWaterMarkList(h, selector, 0, nullptr, &length) != 0 || length <= 0) return;
    std::vector<char> buffer(static_cast<std::size_t>(length));
    ExcGetWaterMarkList(h, selector, length, buffer.data(), &length);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::SettingsApiHandle();
    fuzz::ExclusionHandle();
    CoreSetLibraryKind(LibraryKind::Interface);
    if (!CreateDirectoryW(kOutsideFolder, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) std::abort();
    for (const char16_t* file : kOutsideFiles)
        if (!test::WriteMachineFile(file, kOutsideText)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::u16string ini = SettingsIni();
    if (!test::WriteMachineFile(ini, std::string_view(reinterpret_cast<const char*>(data), size))) std::abort();

    CoreSetLibraryKind(LibraryKind::Service);
    const ZuntDrvHandle api = fuzz::SettingsApiHandle();
    for (std::uint32_t id : {85u, 86u, 32u, 33u, 271u, 272u}) AskList(api, id);
    ExcHandle* exclusion = fuzz::ExclusionHandle();
    AskWatermarks(exclusion, 0);
    AskWatermarks(exclusion, 1);

    CoreSetLibraryKind(LibraryKind::Interface);
    {
        const fuzz::FuzzContext context;
        DriverContext* ctx = context.get();
        UlistGetPresetCount(ctx);
        UlistGetQualityCount(ctx);
        UlistGetStampCount(ctx);
        UlistStoredQualityEntries(ctx);
        for (const std::int32_t n : UlistStoredStampNumbers(ctx)) UlistStampExists(ctx, n);
        UlistRefreshPresets(ctx);
        UlistRefreshQualityLists(ctx);
        UlistRefreshStamps(ctx);
    }
    for (const char16_t* file : kOutsideFiles)
        if (fuzz::FuzzReadMachineFile(file) != kOutsideText) {
            std::fprintf(stderr, "a list refresh wrote a file outside the data folders\n");
            std::abort();
        }
    return 0;
}
