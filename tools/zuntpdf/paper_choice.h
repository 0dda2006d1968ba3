// The paper a document prints on, chosen as a wide-format user expects: the printer's paper
// that matches the pages (either way round), else the smallest listed paper or roll that
// holds them, else a custom size on the roll within the printer's extents, else the largest
// the printer takes, the pages cut at its edges or scaled down to it.
#pragma once

#include <string>
#include <vector>

namespace zuntpdf {

// Sizes in tenths of a millimetre, as the spooler's capabilities give them.
struct PrinterPaper {
  int code = 0;
  std::string name;
  long width = 0, length = 0;
};

// The custom size's extents (DC_MINEXTENT, DC_MAXEXTENT); none when the printer lists no
// custom size.
struct CustomExtents {
  bool offered = false;
  long minWidth = 0, minLength = 0, maxWidth = 0, maxLength = 0;
};

constexpr int kCustomPaper = 256;  // DMPAPER_USER

struct PaperChoice {
  int code = 0;                           // the device mode's dmPaperSize
  long customWidth = 0, customLength = 0;  // dmPaperWidth and dmPaperLength for the custom size
  double fit = 1;                          // the pages' scale (below 1 only when asked to fit)
  std::string note;                        // what was chosen and why, one line
};

// The paper for pages of at most `width` x `height` (tenths of a millimetre, as laid out:
// the larger of each side over the document's pages). `fit`: scale the pages down when
// nothing holds them. The papers list holds no custom-size entry (code 256).
PaperChoice ChoosePaper(const std::vector<PrinterPaper>& papers, const CustomExtents& custom, long width, long height,
                        bool fit);

// "594.0 x 841.0 mm"
std::string SizeText(long width, long length);

}  // namespace zuntpdf
