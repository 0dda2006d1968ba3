// The PJL header writers of the graphics library fed with what an application and the
// printer's data can hold: the printer's default device mode with option values and
// strings of the input set into its items, the font lists of the printer data replaced by
// the input's bytes, and a document title; then one job of one page through zuntgr.dll
// (DrvEnablePDEV, DrvEnableSurface, DrvStartDoc, the page, DrvEndDoc). A job whose calls
// all succeeded must decode whole.
//
// Input: records, each a tag byte (its value modulo 4) and its fields:
//   0 item value:   u16 item id, u64 value (the raw value, as a device mode can hold it)
//   1 item string:  u16 item id, u8 length, bytes (over the item's member, cut to its size)
//   2 printer data: u8 value name (of the font lists, modulo their count), u8 length, bytes
//   3 title:        u8 length (UTF-16 units), the units
#include "graphics_fuzz.h"
#include "items/item_access.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace zunt;

namespace {

// The printer-data values the graphics library reads its font lists from.
constexpr const char16_t* kFontValues[] = {
    u"DeviceFontNum", u"DeviceFont",      u"OptionFontNum",   u"OptionFont",      u"FontTableNum",
    u"TTFontTable0",  u"DevFontTable0",   u"TTFontTable1",    u"DevFontTable1",   u"DefFontTableNum",
    u"TTFontDefTable0", u"DevFontDefTable0", u"LastFontTableNum",
};
constexpr std::size_t kFontValueCount = sizeof kFontValues / sizeof kFontValues[0];

struct Stored {
    DWORD type = 0;
    std::vector<BYTE> bytes;
};

// Each value as the installed printer holds it (none: absent), to put back after an input.
const std::vector<std::optional<Stored>>& InstalledFontValues() {
    static const std::vector<std::optional<Stored>> values = [] {
        std::vector<std::optional<Stored>> out;
        HANDLE printer = fuzz::FuzzSamplePrinter();
        for (const char16_t* name : kFontValues) {
            DWORD type = 0, needed = 0;
            if (GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, nullptr, 0, &needed) != ERROR_MORE_DATA &&
                needed == 0) {
                out.emplace_back();
                continue;
            }
            Stored s{type, std::vector<BYTE>(needed)};
            if (GetPrinterDataW(printer, const_cast<LPWSTR>(name), &s.type, s.bytes.data(), needed, &needed) !=
                ERROR_SUCCESS)
                out.emplace_back();
            else
                out.emplace_back(std::move(s));
        }
        return out;
    }();
    return values;
}

void RestoreFontValues(const bool* touched) {
    HANDLE printer = fuzz::FuzzSamplePrinter();
    const auto& installed = InstalledFontValues();
    for (std::size_t i = 0; i < kFontValueCount; ++i) {
        if (!touched[i]) continue;
        LPWSTR name = const_cast<LPWSTR>(kFontValues[i]);
        if (installed[i])
            SetPrinterDataW(printer, name, installed[i]->type, const_cast<BYTE*>(installed[i]->bytes.data()),
                            static_cast<DWORD>(installed[i]->bytes.size()));
        else
            DeletePrinterDataW(printer, name);
    }
}

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}
    bool More() const { return p_ < end_; }
    template <typename T>
    T Get() {
        T v{};
        const std::size_t n = std::min<std::size_t>(sizeof v, static_cast<std::size_t>(end_ - p_));
        std::memcpy(&v, p_, n);
        p_ += n;
        return v;
    }
    std::vector<std::uint8_t> Bytes(std::size_t n) {
        n = std::min<std::size_t>(n, static_cast<std::size_t>(end_ - p_));
        std::vector<std::uint8_t> out(p_, p_ + n);
        p_ += n;
        return out;
    }

private:
    const std::uint8_t* p_;
    const std::uint8_t* end_;
};

// The input's records applied to `record` through `ctx`, whose own record becomes the
// application's copy first (laid over the whole of `pristine`, the context's record as it
// was built); the record's bytes afterwards. Printer data and the title are set as the
// records say.
std::vector<std::uint8_t> ApplyRecords(DriverContext* ctx, const std::vector<std::uint8_t>& pristine,
                                       std::vector<std::uint8_t> record, const std::uint8_t* data, std::size_t size,
                                       std::u16string& title, bool* touched) {
    auto* own = reinterpret_cast<std::uint8_t*>(ctx->devmode);
    std::memcpy(own, pristine.data(), pristine.size());
    std::memcpy(own, record.data(), record.size());
    Reader in(data, size);
    while (in.More()) {
        switch (in.Get<std::uint8_t>() % 4) {
            case 0: {
                const auto id = in.Get<std::uint16_t>();
                const auto value = in.Get<std::uint64_t>();
                if (ItmFindDescriptor(ctx, id)) ItmSetRawValue(ctx, id, value);
                break;
            }
            case 1: {
                const auto id = in.Get<std::uint16_t>();
                const std::vector<std::uint8_t> text = in.Bytes(in.Get<std::uint8_t>());
                const ItemDescriptor* item = ItmFindDescriptor(ctx, id);
                std::uint8_t* at = item ? ItmGetMemberAddress(ctx, item) : nullptr;
                if (!at || text.empty()) break;
                const std::size_t room = ItmTypeSize(item->type);
                const std::size_t inRecord =
                    at >= own && at < own + record.size() ? static_cast<std::size_t>(own + record.size() - at) : 0;
                std::memcpy(at, text.data(), std::min<std::size_t>({text.size(), room, inRecord}));
                break;
            }
            case 2: {
                const std::size_t which = in.Get<std::uint8_t>() % kFontValueCount;
                std::vector<std::uint8_t> bytes = in.Bytes(in.Get<std::uint8_t>());
                touched[which] = true;
                SetPrinterDataW(fuzz::FuzzSamplePrinter(), const_cast<LPWSTR>(kFontValues[which]), REG_BINARY,
                                bytes.data(), static_cast<DWORD>(bytes.size()));
                break;
            }
            default: {
                const std::vector<std::uint8_t> units = in.Bytes(2u * in.Get<std::uint8_t>());
                title.assign(units.size() / 2, u'\0');
                if (!title.empty()) std::memcpy(title.data(), units.data(), title.size() * 2);
                break;
            }
        }
    }
    std::memcpy(record.data(), own, record.size());
    return record;
}

// The context the items are set through, opened once for the run: what an input's records
// do to the record depends on the record's bytes alone (the row flags and the
// pending-update word the writes leave behind are read by none of them), and each input
// lays the context's whole record anew (as built, then the application's copy over it),
// so every input starts from the state a context opened for it would give. The first
// inputs are also run on a context opened for them, and must give the same record, title
// and printer data.
struct KeptContext {
    fuzz::FuzzContext ctx;
    std::vector<std::uint8_t> pristine;
    KeptContext() : pristine(sizeof(DevmodeRecord)) { std::memcpy(pristine.data(), ctx.get()->devmode, pristine.size()); }
};
constexpr int kCheckedInputs = 16;

KeptContext& Kept() {
    static auto* const kept = new KeptContext;  // kept for the run, as the driver is
    return *kept;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::GraphicsDriver();
    fuzz::DefaultRecord();
    InstalledFontValues();
    Kept();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    KeptContext* const kept = &Kept();
    static int checked = 0;
    std::u16string title = u"Fuzz job";
    bool touched[kFontValueCount] = {};
    // The check's own context is opened first, as the input's own was: before its records
    // set any printer data.
    std::optional<fuzz::FuzzContext> fresh;
    if (checked < kCheckedInputs) fresh.emplace();
    std::vector<std::uint8_t> record =
        ApplyRecords(kept->ctx.get(), kept->pristine, fuzz::DefaultRecord(), data, size, title, touched);
    if (fresh) {
        ++checked;
        std::vector<std::uint8_t> built(sizeof(DevmodeRecord));
        std::memcpy(built.data(), fresh->get()->devmode, built.size());
        std::u16string again = u"Fuzz job";
        bool touchedAgain[kFontValueCount] = {};
        if (ApplyRecords(fresh->get(), built, fuzz::DefaultRecord(), data, size, again, touchedAgain) != record ||
            again != title || !std::equal(touched, touched + kFontValueCount, touchedAgain)) {
            std::fputs("the kept context gave another record than a context opened for the input\n", stderr);
            std::abort();
        }
        fresh.reset();
    }
    // GDI hands on only a record whose sizes fit the memory it holds: a dmSize or
    // dmDriverExtra the input set is met with zeros after the record.
    auto* header = reinterpret_cast<DEVMODEW*>(record.data());
    record.resize(std::max<std::size_t>(record.size(), std::size_t{header->dmSize} + header->dmDriverExtra));
    auto* devmode = reinterpret_cast<DEVMODEW*>(record.data());
    fuzz::RunGraphicsJob(devmode, title, [&](DWORD job, std::unique_ptr<harness::Dc>& dc) {
        if (!dc) return false;
        const bool ok = dc->StartDoc(title, job) && dc->PlayPage(harness::Page{});
        return dc->EndDoc(!ok) && ok;
    });
    RestoreFontValues(touched);
    return 0;
}
