// The item table as tab-separated text, one line per static row after a header:
// id member_key section offset size value_type storage_kind storage_section
// storage_name groups writer_kind map_rows
#pragma once
#include <ostream>

void ItmWriteTableTsv(std::ostream& out);
