// `zunthost dialog`: shows a dialog template of a language resource library, as the
// interface library would create it, and writes what it shows as a PNG picture.
#include "commands.h"
#include "core/handle_owners.h"
#include "host_common.h"

#include "dialogs/windlg.h"
#include "gdi/wingdi.h"
#include "modules/modules.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace zunthost {

void ShowDialogPicture(const std::string& id, const std::string& pngPath, const std::string& moduleName) {
  SelectMachine();
  FindBuiltModulesByName();
  char* end = nullptr;
  const unsigned long number = std::strtoul(id.c_str(), &end, 10);
  const bool byNumber = !id.empty() && *end == '\0' && number > 0 && number <= 0xFFFF;
  const std::u16string name = Wide(id);
  const ScopedModule module(LoadLibraryW(Wide(moduleName).c_str()));
  if (!module) throw HostError("cannot load " + moduleName);
  // No dialog procedure: the template shows as the resource library lays it out.
  HWND dialog =
      CreateDialogParamW(module.get(), byNumber ? MAKEINTRESOURCEW(number) : name.c_str(), nullptr, nullptr, 0);
  if (!dialog) throw HostError("no dialog " + id + " in " + moduleName + " (or one of its controls has no class)");
  ShowWindow(dialog, SW_SHOW);
  const BOOL written = ZuntCaptureWindow(dialog, Wide(pngPath).c_str());
  DestroyWindow(dialog);
  if (!written) throw HostError("cannot write " + pngPath);
  std::printf("dialog %s of %s written to %s\n", id.c_str(), moduleName.c_str(), pngPath.c_str());
}

}  // namespace zunthost
