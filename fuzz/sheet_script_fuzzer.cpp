// The script a user hands `zunthost sheet`: any bytes are read whole or refused with a line
// and a reason, and every action read is one the sheet can run.
#include "sheet_script.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const zunthost::SheetScript s = zunthost::ParseSheetScript(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!s.error.empty() && (!s.steps.empty() || s.error.rfind("line ", 0) != 0)) std::abort();
  if (s.steps.size() > zunthost::kSheetScriptMaxSteps) std::abort();
  for (const zunthost::SheetStep& step : s.steps) {
    using zunthost::SheetStepKind;
    if (step.line < 1) std::abort();
    switch (step.kind) {
      case SheetStepKind::Page:
        if ((step.pageMove == 0) == (step.control == 0)) std::abort();
        break;
      case SheetStepKind::Click:
      case SheetStepKind::Type:
      case SheetStepKind::Choose:
      case SheetStepKind::Hover:
        if (step.control < 1 || step.control > 0xFFFF) std::abort();
        // An entry is a number or a text, never both; only a hover may name none (the
        // mouse rests on the control itself).
        if ((step.kind == SheetStepKind::Choose || step.kind == SheetStepKind::Hover) && step.entry >= 0 &&
            !step.text.empty())
          std::abort();
        if (step.kind == SheetStepKind::Choose && step.entry < 0 && step.text.empty()) std::abort();
        break;
      case SheetStepKind::Scroll:
        if (step.control < 1 || step.code < 0 || step.code > 3) std::abort();
        break;
      case SheetStepKind::Drag:
        if (step.control < 1 || step.code < -0x7FFF || step.code > 0x7FFF) std::abort();
        break;
      case SheetStepKind::Key:
        if (step.keys.empty()) std::abort();
        for (int key : step.keys)
          if (key <= 0 || key > 0xFF) std::abort();
        break;
      default: break;
    }
  }
  return 0;
}
