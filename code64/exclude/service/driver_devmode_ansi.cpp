#include "service/driver_devmode_ansi.h"

#include "api/api_helpers.h"
#include "core/handle_owners.h"
#include "core/sys_memory.h"
#include "devmode/api_devmode.h"
#include "items/devmode_members.h"
#include "lifecycle/context_cache.h"
#include "lifecycle/context_life.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Where the copied runs lie in the two layouts.
constexpr std::size_t kWideSpecVersion = offsetof(DEVMODEW, dmSpecVersion);
constexpr std::size_t kAnsiSpecVersion = offsetof(DEVMODEA, dmSpecVersion);
constexpr std::size_t kHeaderRun = offsetof(DEVMODEW, dmFormName) - kWideSpecVersion;  // to dmCollate's end
constexpr std::size_t kWideLogPixels = offsetof(DEVMODEW, dmLogPixels);
constexpr std::size_t kAnsiLogPixels = offsetof(DEVMODEA, dmLogPixels);
static_assert(kHeaderRun == 38);
static_assert(offsetof(DEVMODEA, dmFormName) - kAnsiSpecVersion == kHeaderRun);
static_assert(kWideDevmodeBytes == kDmStoredSectionSize);

std::uint16_t ReadWord(const std::uint8_t* at) {
    std::uint16_t v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

// The wide form name (up to its NUL, at most 32 characters) in the system code page,
// within 32 bytes; a name whose narrow form does not fit is cut at a character boundary.
void NarrowFormName(const std::uint8_t* wide, std::uint8_t* out) {
    std::array<WCHAR, CCHFORMNAME + 1> name{};
    std::memcpy(name.data(), wide, CCHFORMNAME * sizeof(WCHAR));
    int n = 0;
    while (n < CCHFORMNAME && name[static_cast<std::size_t>(n)]) ++n;
    if (n == 0) return;
    if (WideCharToMultiByte(GetACP(), 0, name.data(), n, reinterpret_cast<char*>(out), CCHFORMNAME, nullptr,
                            nullptr) > 0)
        return;
    zunt::api::ApiWideToAnsi(name.data(), reinterpret_cast<char*>(out), CCHFORMNAME);
}

}  // namespace

void ExcLayOutAnsiDevmode(const std::uint8_t* wide, std::size_t wideBytes, const char* printerName,
                          std::uint8_t* ansi) {
    std::memset(ansi, 0, kAnsiDevmodeBytes);
    if (!wide || wideBytes < sizeof(DEVMODEW)) return;
    std::memcpy(ansi + kAnsiSpecVersion, wide + kWideSpecVersion, kHeaderRun);
    const std::uint16_t wideSize = ReadWord(wide + offsetof(DEVMODEW, dmSize));
    const std::uint16_t extra = ReadWord(wide + offsetof(DEVMODEW, dmDriverExtra));
    const std::uint16_t ansiSize = wideSize >= 64 ? static_cast<std::uint16_t>(wideSize - 64) : 0;
    std::memcpy(ansi + offsetof(DEVMODEA, dmSize), &ansiSize, sizeof ansiSize);

    // dmLogPixels onwards: as long as the record says, but never past the end of the
    // wide record handed in nor of the ANSI one.
    const std::size_t said = std::size_t{ansiSize} + extra;
    std::size_t run = said > kAnsiLogPixels ? said - kAnsiLogPixels : 0;
    run = std::min({run, wideBytes - kWideLogPixels, kAnsiDevmodeBytes - kAnsiLogPixels});
    std::memcpy(ansi + kAnsiLogPixels, wide + kWideLogPixels, run);

    NarrowFormName(wide + offsetof(DEVMODEW, dmFormName), ansi + offsetof(DEVMODEA, dmFormName));
    if (printerName) {
        const std::size_t keep = zunt::api::ApiCutAnsi(printerName, CCHDEVICENAME - 1);
        std::memcpy(ansi + offsetof(DEVMODEA, dmDeviceName), printerName, keep);
    }
}

std::int32_t ExcQueryDriverDevmode(const char* printerName, std::int32_t flags, std::int32_t size, void* buffer,
                                 std::int32_t* length) {
    if (length) *length = static_cast<std::int32_t>(kAnsiDevmodeBytes);
    if (!buffer || size < static_cast<std::int32_t>(kAnsiDevmodeBytes)) return 1;
    if (flags != kExcDevmodeReset) return -1;

    WCHAR name[MAX_PATH] = {};
    if (!printerName || MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, printerName, -1, name, MAX_PATH) == 0) return -1;
    ScopedPrinter printer;
    if (!OpenPrinterW(name, printer.receive(), nullptr) || !printer) return -1;
    // The settings-API rebuild opens the printer again through the context's own name.
    ContextPtr ctx(CtxOpen(printer.get(), printer.get(), nullptr, CTX_KIND_EXCLUSION), ContextCloser{CTX_RELEASE_GENERAL});
    if (!ctx) return -1;
    SysMemoryPtr<std::uint8_t> wide(static_cast<std::uint8_t*>(SysAllocZeroed(kWideDevmodeBytes)));
    std::int32_t result = -1;
    if (wide && zunt::api::GetDevmodeCore(ctx.get(), kExcDevmodeReset, wide.get()) != -1) {
        std::array<std::uint8_t, kAnsiDevmodeBytes> ansi;
        ExcLayOutAnsiDevmode(wide.get(), kWideDevmodeBytes, printerName, ansi.data());
        std::memcpy(buffer, ansi.data(), ansi.size());
        result = 0;
    }
    ctx.reset();
    // No context of this call stays parked for the next caller.
    CtxPurgeCache(1);
    return result;
}
