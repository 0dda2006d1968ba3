#include <cstdint>

#include "items/item_access.h"
#include "windows.h"
#include "items/item_table.h"
