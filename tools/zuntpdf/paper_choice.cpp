/*
 * Settles on a paper by working through fallbacks, returning at the first that serves. The list of
 * papers is searched for a match and then for the smallest sheet that holds the page; the custom
 * extents come next, and the largest size on offer last. Pages and papers are compared short side
 * with short side and long with long, so neither one's orientation affects the choice. Each return
 * fills `note` with the reason, and nothing is kept between calls.
 */
#include "paper_choice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zuntpdf {
namespace {

// A PDF's sizes are points: 3 points either way still match a paper (round-off of sizes
// given in inches or millimetres).
constexpr long kMatchTolerance = 11;

// A 2095 x 2975 page matches a 2100 x 2970 paper, both sides being 5 off; a 2088 x 2970 page does
// not, as 12 is past the tolerance.
bool Matches(const PrinterPaper& p, long shortSide, long longSide) {
  return std::labs(std::min(p.width, p.length) - shortSide) <= kMatchTolerance &&
         std::labs(std::max(p.width, p.length) - longSide) <= kMatchTolerance;
}

bool Holds(const PrinterPaper& p, long shortSide, long longSide) {
  return std::min(p.width, p.length) + kMatchTolerance >= shortSide &&
         std::max(p.width, p.length) + kMatchTolerance >= longSide;
}

}  // namespace

std::string SizeText(long width, long length) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f x %.1f mm", width / 10.0, length / 10.0);
  return text;
}

PaperChoice ChoosePaper(const std::vector<PrinterPaper>& papers, const CustomExtents& custom, long width, long height,
                        bool fit) {
  const long shortSide = std::min(width, height), longSide = std::max(width, height);
  const std::string page = "the " + SizeText(width, height) + " page";
  PaperChoice choice;
  auto named = [](const PrinterPaper& p) { return p.name + " (" + SizeText(p.width, p.length) + ")"; };

  for (const PrinterPaper& p : papers)
    if (Matches(p, shortSide, longSide)) {
      choice.code = p.code;
      choice.note = "paper: " + named(p) + ", the document's size";
      return choice;
    }

  const PrinterPaper* smallest = nullptr;
  // Areas are compared as doubles because a long has 32 bits on Windows, where 50000 x 50000 would
  // overflow. The strict `<` keeps the first listed of two equal areas.
  for (const PrinterPaper& p : papers)
    if (Holds(p, shortSide, longSide) && (!smallest || double(p.width) * p.length < double(smallest->width) * smallest->length))
      smallest = &p;
  if (smallest) {
    choice.code = smallest->code;
    choice.note = "paper: " + named(*smallest) + ", the smallest that holds " + page;
    return choice;
  }

  // Larger than every listed paper: a custom size cut from the roll, when the printer takes it.
  if (custom.offered && shortSide <= custom.maxWidth && longSide <= custom.maxLength) {
    choice.code = kCustomPaper;
    // The page may be smaller than the custom minimum on one side, so each side is raised to it.
    choice.customWidth = std::max(shortSide, custom.minWidth);
    choice.customLength = std::max(longSide, custom.minLength);
    choice.note = "paper: custom size " + SizeText(choice.customWidth, choice.customLength) + " on the roll: " + page +
                  " is larger than any listed paper";
    return choice;
  }

  // Larger than anything the printer takes: its largest paper, or its largest custom size.
  const PrinterPaper* largest = nullptr;
  for (const PrinterPaper& p : papers)
    if (!largest || double(p.width) * p.length > double(largest->width) * largest->length) largest = &p;
  long paperShort = 0, paperLong = 0;
  std::string target;
  if (custom.offered && (!largest || double(custom.maxWidth) * custom.maxLength > double(largest->width) * largest->length)) {
    choice.code = kCustomPaper;
    choice.customWidth = paperShort = custom.maxWidth;
    choice.customLength = paperLong = custom.maxLength;
    target = "the largest custom size, " + SizeText(paperShort, paperLong);
  } else if (largest) {
    choice.code = largest->code;
    paperShort = std::min(largest->width, largest->length);
    paperLong = std::max(largest->width, largest->length);
    target = "its largest paper, " + named(*largest);
  } else {
    choice.note = "the printer lists no paper: printed on its default paper";
    return choice;
  }
  const std::string larger = page + " is larger than any paper of the printer";
  if (fit) {
    // The smaller ratio makes both sides fit: a 10000 x 20000 page on 9140 x 19000 gives 0.914 and
    // 0.95, so 0.914. One ratio is below 1 here, or an earlier step would have returned.
    choice.fit = std::min(double(paperShort) / shortSide, double(paperLong) / longSide);
    char percent[32];
    // Rounded down to a tenth, so the note does not overstate the scale: 0.91479 reads 91.4%.
    std::snprintf(percent, sizeof percent, "%.1f%%", std::floor(choice.fit * 1000) / 10);
    choice.note = larger + ": scaled to " + percent + " onto " + target;
  } else {
    choice.note = larger + ": printed on " + target + ", cut at its edges (--fit scales it down)";
  }
  return choice;
}

}  // namespace zuntpdf
