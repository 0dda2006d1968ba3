// Developer commands of the host program: views of the core's built-in tables.
#include "commands.h"
#include "description/compile.h"
#include "host_common.h"
#include "items/item_table_tsv.h"

#include "base/text.h"

#include <iostream>

namespace zunthost {

void PrintItemTable() { ItmWriteTableTsv(std::cout); }

void CheckDescription(const std::string& windowsPath) {
  RequireMachine();
  std::u16string path = zunt::win::ToUtf16(windowsPath);
  if (!zunt::desc::DescCheckFile(path.c_str(), std::cout))
    throw HostError("description: no usable description in " + windowsPath);
}

}  // namespace zunthost
