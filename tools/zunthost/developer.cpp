// Developer commands of the host program: views of the core's built-in tables.
#include "commands.h"
#include "description/compile.h"
#include "host_common.h"
#include "items/item_table_tsv.h"
#include "zunt/context/driver_context.h"

#include "base/text.h"

#include <cstdio>
#include <sstream>

namespace zunthost {
namespace {

// The text is gathered and written to stdout in one piece: the standard streams are not
// used, since a program that names std::cout sets them up at its start, whatever command
// it runs.
void WriteOut(const std::ostringstream& text) {
  const std::string bytes = text.str();
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

}  // namespace

void PrintItemTable() {
  std::ostringstream table;
  ItmWriteTableTsv(table);
  WriteOut(table);
}

void CheckDescription(const std::string& windowsPath) {
  RequireMachine();
  std::u16string path = zunt::win::ToUtf16(windowsPath);
  std::ostringstream report;
  // With the tables the driver's loader compiles with, so that the pages and controls that
  // actions and alert answers name are listed as the driver will hold them.
  const DriverContext& shape = CtxGetTemplate();
  const bool usable = zunt::desc::DescCheckFile(path.c_str(), report, shape.pages, shape.messages);
  WriteOut(report);
  if (!usable) throw HostError("description: no usable description in " + windowsPath);
}

}  // namespace zunthost
