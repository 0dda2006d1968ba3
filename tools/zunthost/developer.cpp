// Developer commands of the host program: views of the core's built-in tables.
#include <iostream>

#include "commands.h"
#include "items/item_table_tsv.h"

namespace zunthost {

void PrintItemTable() { ItmWriteTableTsv(std::cout); }

}  // namespace zunthost
