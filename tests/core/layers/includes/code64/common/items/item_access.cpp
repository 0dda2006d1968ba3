#include "items/item_access.h"

#include "items/item_table.h"

#include "windows.h"

#include <cstdint>
