/*
 * Reads and writes small installation settings in INI files, derives country defaults from the
 * user's locale, and moves or clears job-control items picked by a bit mask. The mask functions
 * share one path: a bit becomes a kind, the kind an item id, and the id a descriptor that a
 * callback works on. Results of the path and locale functions are kept in the context's work area,
 * so these need a context that has one.
 */
#include "install/install_services.h"

#include "items/item_access.h"
#include "items/item_ids.h"
#include "printer/printer_info.h"
#include "storage/ini_access.h"
#include "storage/item_store.h"

#include "windows.h"
#include "winspool.h"

#include <string>

namespace {

struct KindItem {
    std::uint32_t kind;
    std::uint16_t item;
};
// Kinds 256 to 258 have no row on purpose of the lookup: JcItemOfKind answers 0 for them, and the
// walk over the mask skips them.
constexpr KindItem kKindItems[] = {
    {1, ITM_zdmUserCode},     {2, ITM_zdmOwnerName},  {3, ITM_zdmJOBPassword},
    {4, ITM_zdmUserID},       {5, ITM_zdmDocumentName}, {6, ITM_zdmTelNo},
    {7, ITM_zdmTelLine},      {8, ITM_zdmStoredPassword}, {9, ITM_wdmAuthenticationUserName},
    {10, ITM_wdmAuthenticationPassword}, {11, ITM_wdmAuthenticationNetworkKey},
};

// The bits are not in kind order. Bit 7 gives 8, bit 8 gives 256, bit 10 gives 258, bit 11 drops
// back to 9 and bit 13 gives 11.
std::uint32_t KindOfMaskBit(int bit) {
    if (bit == 0) return 1;
    if (bit <= 7) return static_cast<std::uint32_t>(bit + 1);
    if (bit <= 10) return static_cast<std::uint32_t>(256 + bit - 8);
    if (bit <= 13) return static_cast<std::uint32_t>(9 + bit - 11);
    return 0;
}

// Calls `each` with the item of every masked kind that has one.
template <class Each>
void ForEachKindItem(DriverContext* ctx, std::uint32_t kindMask, Each&& each) {
    if (!ctx) return;
    // Higher mask bits are ignored. The mask 0x389E has bits 1-4, 7 and 11-13 set, which selects
    // kinds 2-5, 8 and 9-11.
    for (int bit = 0; bit < 14; ++bit) {
        if (!(kindMask & (1u << bit))) continue;
        const std::uint16_t item = JcItemOfKind(KindOfMaskBit(bit));
        if (ItemDescriptor* d = item ? ItmFindDescriptor(ctx, item) : nullptr) each(d);
    }
}

}  // namespace

void JcClearItems(DriverContext* ctx, std::uint32_t kindMask) {
    constexpr std::uint8_t kNothing = 0;
    // The length of 0 is what empties the item; kNothing merely supplies an address to pass.
    ForEachKindItem(ctx, kindMask, [&](ItemDescriptor* d) { ItmWriteMemberBytes(ctx, d, &kNothing, 0); });
}

// The result points into the work area and is rebuilt by each call, so a pointer kept from an
// earlier call sees the new content.
const WCHAR* InstGetBatchIniPath(DriverContext* ctx) {
    if (!ctx || !ctx->work) return u"";
    WCHAR* out = ctx->work->batchIniPath;
    const std::size_t capacity = std::size(ctx->work->batchIniPath);
    out[0] = 0;
    WCHAR system[MAX_PATH] = {};
    const UINT n = GetSystemDirectoryW(system, MAX_PATH);
    // GetSystemDirectoryW returns 0 on failure and the needed size when the buffer is too short;
    // in both cases there is no usable path.
    if (n == 0 || n >= MAX_PATH) return out;
    std::u16string path = std::u16string(system, n) + u"\\ZUNT.ini";
    // The comparison includes equality because the closing zero needs a unit of its own.
    if (path.size() >= capacity) return out;
    CtxCopyField(out, capacity, path.c_str());
    return out;
}

int InstReadDrvInstSet(const WCHAR* iniPath, const WCHAR* section) {
    if (!iniPath || !iniPath[0] || !section) return 0;
    // 32767 is the default for a missing key, so a stored 32767 cannot be told from no key at all.
    const UINT value = IniReadInt(section, u"DrvInstSet", 32767, iniPath);
    return value != 0 && value != 32767 ? 1 : 0;
}

int InstWriteDrvInstSet(const WCHAR* iniPath, const WCHAR* section, std::int32_t value) {
    if (!iniPath || !iniPath[0] || !section) return 0;
    const std::u16string text = [&] {
        std::string digits = std::to_string(value);
        return std::u16string(digits.begin(), digits.end());
    }();
    return IniWriteString(section, u"DrvInstSet", text.c_str(), iniPath) ? 1 : 0;
}

std::int32_t InstGetLocaleCountryClass() {
    // Stays zero-filled if the locale call fails, which leads to class 0. Only the first digit
    // counts: "1" gives class 1, "52" gives 5, and "44" gives 0.
    WCHAR country[7] = {};
    GetLocaleInfoW(GetUserDefaultLCID(), LOCALE_ICOUNTRY, country, 7);
    if (country[0] == u'1' || country[0] == u'2' || country[0] == u'5') return country[0] - u'0';
    return 0;
}

void InstApplyLocaleCountry(DriverContext* ctx) {
    if (!ctx || !ctx->work) return;
    const std::int32_t cls = InstGetLocaleCountryClass();
    auto& options = ctx->work->installOptions;
    options.countryClass = cls;
    options.countryUnit = cls ? 1 : 0;    // 1 inch, 0 metric
    options.countryPaper = cls ? 1 : 9;   // Letter, A4
    ItmSetRawValue(ctx, ITM_zdmLocaleID, static_cast<std::uint64_t>(cls));
}

int InstReadIniText(const WCHAR* iniPath, const WCHAR* section, const WCHAR* key, WCHAR* out) {
    if (!iniPath || !section || !key || !out) return 0;
    out[0] = 0;
    return IniReadString(section, key, u"", out, MAX_PATH, iniPath) > 0 ? 1 : 0;
}

std::uint16_t JcItemOfKind(std::uint32_t kind) {
    for (const KindItem& k : kKindItems)
        if (k.kind == kind) return k.item;
    return 0;
}

// The return value is constant, so a caller learns nothing from it about items that could not be
// read.
int JcReadItemsFromPrinterData(DriverContext* ctx, std::uint32_t kindMask) {
    ForEachKindItem(ctx, kindMask, [&](ItemDescriptor* d) { PrnReadItemByMemberName(ctx->hPrinter, ctx, d); });
    return 0;
}

void JcWriteItemsToPrinterData(DriverContext* ctx, std::uint32_t kindMask) {
    ForEachKindItem(ctx, kindMask, [&](ItemDescriptor* d) { PrnWriteItemByMemberName(ctx->hPrinter, ctx, d); });
}
