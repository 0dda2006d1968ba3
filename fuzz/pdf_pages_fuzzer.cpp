// The PDF front end's conversion of a document's pages into what an application hands GDI
// (paths in FIX, clips as regions, text, pictures and masked blits), on documents it did
// not write: the first pages of each input, placed at a low resolution on a page of A4's
// printable area and off its corner.
#include "pdf_source.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const auto source = zuntpdf::PdfSource::Open(std::span<const std::uint8_t>(data, size), &error);
    if (!source) {
        if (error.empty()) std::abort();  // a refusal says why
        return 0;
    }
    zuntpdf::Placement placement;
    placement.dpi = 36;
    placement.width = 335;
    placement.height = 480;
    placement.offsetX = 7;
    placement.offsetY = 7;
    for (int index = 0; index < std::min(source->PageCount(), 2); ++index) {
        const auto page = source->Page(index, placement, &error);
        if (!page) continue;
        for (const auto& op : page->page.operations)
            if (op.kind == zunt::harness::Operation::Kind::Clip && op.clip.empty()) std::abort();
    }
    return 0;
}
