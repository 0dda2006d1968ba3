// A device mode an application hands to GDI, through zuntgr.dll as GDI drives it: the
// first record enables the DC (DrvEnablePDEV, DrvCompletePDEV, DrvEnableSurface), the
// document starts and a page is printed; then ResetDC with the second record (a new PDEV,
// DrvResetPDEV from the old one, DrvStartDoc on the new surface), a second page and the
// document's end, the new PDEV taking over the old one's DEVMODE where the two agree. A
// job whose calls all succeeded must decode whole.
//
// Input: u16 length of the first record, its bytes, then the second record. Each is handed
// over in a buffer as long as its own dmSize and dmDriverExtra say (zeros after the
// input's bytes), as GDI only passes on a record whose sizes fit the memory it holds.
#include "graphics_fuzz.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace zunt;

namespace {

std::vector<std::uint8_t> AsRecord(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size);
    if (bytes.size() < offsetof(DEVMODEW, dmFields)) bytes.resize(offsetof(DEVMODEW, dmFields));
    WORD dmSize = 0, dmDriverExtra = 0;
    std::memcpy(&dmSize, bytes.data() + offsetof(DEVMODEW, dmSize), sizeof dmSize);
    std::memcpy(&dmDriverExtra, bytes.data() + offsetof(DEVMODEW, dmDriverExtra), sizeof dmDriverExtra);
    bytes.resize(std::max<std::size_t>(bytes.size(), std::size_t{dmSize} + dmDriverExtra));
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::GraphicsDriver();
    // The new PDEV takes over the old one's DEVMODE where the two agree.
    DWORD takeOver = 1;
    if (SetPrinterDataW(fuzz::FuzzSamplePrinter(), const_cast<LPWSTR>(u"TakeOver"), REG_DWORD,
                        reinterpret_cast<BYTE*>(&takeOver), sizeof takeOver) != ERROR_SUCCESS)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    std::uint16_t firstLength = 0;
    std::memcpy(&firstLength, data, 2);
    data += 2;
    size -= 2;
    const std::size_t cut = std::min<std::size_t>(firstLength, size);
    std::vector<std::uint8_t> first = AsRecord(data, cut);
    std::vector<std::uint8_t> second = AsRecord(data + cut, size - cut);
    const std::u16string title = u"Reset job";
    fuzz::RunGraphicsJob(reinterpret_cast<DEVMODEW*>(first.data()), title,
                         [&](DWORD job, std::unique_ptr<harness::Dc>& dc) {
                             if (!dc) return false;
                             if (!dc->StartDoc(title, job) || !dc->PlayPage(harness::Page{})) {
                                 dc->EndDoc(true);
                                 return false;
                             }
                             dc = harness::Dc::Reset(std::move(dc), fuzz::FuzzSamplePrinter(),
                                                     reinterpret_cast<DEVMODEW*>(second.data()), title, job);
                             if (!dc) return false;
                             const bool ok = dc->PlayPage(harness::Page{});
                             return dc->EndDoc(!ok) && ok;
                         });
    return 0;
}
