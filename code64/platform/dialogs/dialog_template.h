// Internal: dialog templates read into records, in both layouts (DLGTEMPLATE and
// DLGTEMPLATEEX), every field checked against the template's size.
#pragma once

#include "dialogs/windlg.h"

#include <string>
#include <utility>
#include <vector>

namespace zunt::win::dlg {

struct TemplateItem {
  DWORD helpId = 0, exStyle = 0, style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  DWORD id = 0;
  std::u16string className;  // a standard class given by atom is named here
  std::u16string text;       // an ordinal text is 0xFFFF and its id
  std::vector<BYTE> creationData;
};

struct DialogTemplate {
  bool extended = false;
  DWORD helpId = 0, exStyle = 0, style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  std::u16string menu, className, caption;
  WORD points = 0, weight = 0;
  BYTE italic = 0, charset = 0;
  std::u16string face;
  std::vector<TemplateItem> items;

  // A visible child control of the stand-in's own dialogs.
  void AddChild(DWORD childStyle, short left, short top, short width, short height, DWORD childId,
                std::u16string childClass, std::u16string childText) {
    TemplateItem& it = items.emplace_back();
    it.style = childStyle | WS_CHILD | WS_VISIBLE;
    it.x = left;
    it.y = top;
    it.cx = width;
    it.cy = height;
    it.id = childId;
    it.className = std::move(childClass);
    it.text = std::move(childText);
  }
};

// False when the template does not fit in `size` bytes or names an unknown class atom.
// `used` receives the template's length in bytes.
bool ParseDialogTemplate(const BYTE* data, size_t size, DialogTemplate& out, size_t* used = nullptr);

// The bytes of a plain (DLGTEMPLATE) template for the record: the font when its style has
// DS_SETFONT, each item's class by name, no creation data; for the stand-in's own windows.
std::vector<BYTE> WriteDialogTemplate(const DialogTemplate& dialog);

}  // namespace zunt::win::dlg
