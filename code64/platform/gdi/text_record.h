// Internal: the texts DrawTextW and ExtTextOutW draw on one DC, each with the room it
// needs, collected while a recording lives (the layout check reads what an owner draws on
// its controls).
#pragma once

#include "gdi/wingdi.h"

#include <string>
#include <utility>
#include <vector>

namespace zunt::win::gdi {

struct PlacedText {
  std::u16string text;
  RECT rect;      // where it was drawn (an ExtTextOutW run: its clip rectangle), in the
                  // DC's logical units
  UINT format;    // DrawTextW's; an ExtTextOutW run is DT_SINGLELINE
  SIZE needed;    // DrawTextW's DT_CALCRECT result in `rect`'s width, with the font it drew;
                  // for a run, from the rectangle's left to the run's end
  int lineHeight; // one line of that font
};

// Records every text DrawTextW draws on `dc` from this thread until it ends, and every
// upright ExtTextOutW run; recordings on one thread nest (the innermost records).
class TextRecording {
 public:
  explicit TextRecording(HDC dc);
  ~TextRecording();
  TextRecording(const TextRecording&) = delete;
  TextRecording& operator=(const TextRecording&) = delete;

  HDC dc() const { return dc_; }
  const std::vector<PlacedText>& texts() const { return texts_; }
  void Add(PlacedText text) { texts_.push_back(std::move(text)); }

 private:
  HDC dc_;
  TextRecording* outer_;
  std::vector<PlacedText> texts_;
};

}  // namespace zunt::win::gdi
