// The device-information cache zuntdev.ini, loaded as a settings file of its own kind
// (declared with the context's other calls in context/context_seams.h).
#include "context/context_seams.h"
#include "settingsfiles/settings_files.h"
#include "storage/data_folders.h"

#include "windows.h"

#include <array>

int BidiLoadDeviceCache(DriverContext* ctx) {
    if (!ctx) return 0;
    std::array<WCHAR, MAX_PATH> path{};
    if (!PathInDataDir(path.data(), static_cast<std::uint32_t>(path.size()), u"zuntdev.ini", ctx)[0]) return 0;
    return SfileLoad(ctx->hPrinter, path.data(), SFILE_DEVICE_CACHE, ctx) ? 1 : 0;
}
