// The escapes an application sends through GDI to zuntgr.dll (ExtEscape), with inputs of
// any length and content: some before the document starts, some during its one page,
// some after it; the job must then decode whole (no escape of a job outside passthrough
// mode can put unframed bytes into it).
//
// Input: records of {u8 selector, u16 length, that many bytes (fewer at the input's
// end)}. The selector's low 5 bits choose the code from the table below, bits 5-6 when the
// escape comes (0 before DrvStartDoc, 1 during the page, 2 after it, 3 with a zero-size
// output), bit 7 an output of 8 bytes instead of 64.
#include "graphics_fuzz.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace zunt;

namespace {

constexpr ULONG kCodes[] = {8,   17,  18,  19,  20,  42,  111, 112, 113, 114, 115, 116, 117, 118, 119, 120,
                            121, 122, 123, 124, 125, 126, 127, 140, 141, 0,   1,   4096, 19, 122, 17, 8};
static_assert(std::size(kCodes) == 32);

struct Call {
    ULONG code;
    int when;
    std::size_t outputSize;
    std::vector<std::uint8_t> input;
};

std::vector<Call> Calls(const std::uint8_t* data, std::size_t size) {
    std::vector<Call> calls;
    while (size >= 3 && calls.size() < 64) {
        const std::uint8_t selector = data[0];
        std::uint16_t length = 0;
        std::memcpy(&length, data + 1, sizeof length);
        data += 3;
        size -= 3;
        const std::size_t n = std::min<std::size_t>(length, size);
        const int when = (selector >> 5) & 3;
        calls.push_back({kCodes[selector & 31], when, when == 3 ? 0u : (selector & 0x80) ? 8u : 64u,
                         std::vector<std::uint8_t>(data, data + n)});
        data += n;
        size -= n;
    }
    return calls;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::GraphicsDriver();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<Call> calls = Calls(data, size);
    std::vector<std::uint8_t> record = fuzz::DefaultRecord();
    const std::u16string title = u"Escape job";
    auto send = [&](harness::Dc& dc, int when) {
        for (const Call& c : calls) {
            if (c.when != when && !(when == 0 && c.when == 3)) continue;
            std::vector<std::uint8_t> output(c.outputSize);
            dc.Escape(c.code, c.input, c.outputSize ? &output : nullptr);
        }
    };
    fuzz::RunGraphicsJob(reinterpret_cast<DEVMODEW*>(record.data()), title,
                         [&](DWORD job, std::unique_ptr<harness::Dc>& dc) {
                             if (!dc) return false;
                             send(*dc, 0);
                             if (!dc->StartDoc(title, job)) {
                                 dc->EndDoc(true);
                                 return false;
                             }
                             harness::Page page;
                             harness::Operation fill;
                             fill.kind = harness::Operation::Kind::Fill;
                             fill.rect = {50, 50, 300, 200};
                             page.operations.push_back(fill);
                             for (const Call& c : calls) {
                                 if (c.when != 1) continue;
                                 harness::Operation escape;
                                 escape.kind = harness::Operation::Kind::Escape;
                                 escape.escape = c.code;
                                 escape.escapeData = c.input;
                                 page.operations.push_back(escape);
                             }
                             const bool ok = dc->PlayPage(page);
                             send(*dc, 2);
                             return dc->EndDoc(!ok) && ok;
                         });
    return 0;
}
