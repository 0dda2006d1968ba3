// A printer's answers over the bidirectional channel, as the device sends them: the
// library's stand-in hands the driver each reply from the machine's registry, and the
// full device query of the sample printer takes them into a context.
//
// Input: byte 0 bit 0 asks for the tray details; then records {u8 reply; u16 length
// (little-endian); bytes}, the reply being one of kReplies (a reply's value takes the
// bytes; the Result values take the first four as the count the reading call reports).
#include "bidi/device_query.h"
#include "context/device_query_events.h"
#include "context/feature_modules.h"
#include "fuzz_machine.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "zunt/devmode/devmode_record.h"

#include "windows.h"
#include "winspool.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

using namespace zunt;

namespace {

constexpr WCHAR kDeviceKey[] = u"SOFTWARE\\TAVIK\\BidiDevice\\ZUNT Sample";

struct ReplyValue {
    const WCHAR* name;
    DWORD type;
};
constexpr ReplyValue kReplies[] = {
    {u"ModelName", REG_SZ},        {u"Class1", REG_BINARY},       {u"Class20", REG_BINARY},
    {u"Class21", REG_BINARY},      {u"Class23", REG_BINARY},      {u"Class2", REG_BINARY},
    {u"Class11", REG_BINARY},      {u"Class8", REG_BINARY},       {u"Class15_258", REG_BINARY},
    {u"Class15_2", REG_BINARY},    {u"Class15_259", REG_BINARY},  {u"Result1", REG_DWORD},
    {u"Result2", REG_DWORD},       {u"Result8", REG_DWORD},       {u"Result11", REG_DWORD},
    {u"Result20", REG_DWORD},      {u"Result23", REG_DWORD},      {u"StartError", REG_DWORD},
};

bool g_details = false;
std::int32_t DetailsHook(DriverContext*, std::uint32_t event, void* data, void*) {
    if (event != kBidiEventWantTrayDetails || !g_details) return 0;
    static_cast<BidiAnswerRecord*>(data)->answer = 1;
    return 1;
}

void Fail(const char* what) {
    std::fputs(what, stderr);
    std::fputc('\n', stderr);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    HANDLE printer = fuzz::FuzzSamplePrinter();
    // The printer's bidirectional support on, as its properties set it.
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    if (!GetPrinterW(printer, 2, buffer.data(), needed, &needed)) std::abort();
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
    info->Attributes |= PRINTER_ATTRIBUTE_ENABLE_BIDI;
    if (!SetPrinterW(printer, 2, buffer.data(), 0)) std::abort();
    std::int32_t count = 0;
    const UcfModuleEntry& row = UcfGetModuleTable(&count)[9];
    UcfSetModuleHooks(9, row.notify, row.message, DetailsHook);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    g_details = (data[0] & 1) != 0;
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kDeviceKey);
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kDeviceKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        std::abort();
    // The device names the sample's model unless the input says otherwise.
    constexpr WCHAR kModel[] = u"TAVIK Vornel TX 510";
    RegSetValueExW(key, u"ModelName", 0, REG_SZ, reinterpret_cast<const BYTE*>(kModel), sizeof kModel);
    for (std::size_t at = 1; at + 3 <= size;) {
        const ReplyValue& reply = kReplies[data[at] % std::size(kReplies)];
        std::size_t length = data[at + 1] | data[at + 2] << 8;
        at += 3;
        length = std::min(length, size - at);
        if (reply.type == REG_DWORD) {
            DWORD value = 0;
            std::memcpy(&value, data + at, std::min<std::size_t>(length, sizeof value));
            RegSetValueExW(key, reply.name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        } else {
            RegSetValueExW(key, reply.name, 0, reply.type, data + at, static_cast<DWORD>(length));
        }
        at += length;
    }
    RegCloseKey(key);

    const fuzz::FuzzContext ctx;
    DevmodeRecord* record = ctx.get()->devmode;
    std::vector<std::uint8_t> before(record->extension, record->extension + kDmExtensionSize);
    const BOOL answered = QueryDeviceInformation(ctx.get(), nullptr, kBidiNoWindow);
    if (DmGetDeviceInfoFlag(ctx.get()) != (answered ? 1 : 0)) Fail("the device-information flag does not follow the answer");
    // A query that failed leaves the device items as they were, but for the two versions
    // it empties.
    if (!answered) {
        for (const std::uint16_t id : {ITM_zdmSystemVersion, ITM_zdmEmulationVersion}) {
            const ItemDescriptor* item = ItmFindDescriptor(ctx.get(), id);
            const std::uint8_t* member = ItmGetMemberAddress(ctx.get(), item);
            if (!member) Fail("a version item has no member");
            std::memset(before.data() + (member - record->extension), 0, ItmTypeSize(item->type));
        }
        if (std::memcmp(before.data(), record->extension, kDmExtensionSize) != 0)
            Fail("a query that failed changed the device items");
    }
    return 0;
}
