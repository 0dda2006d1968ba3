#pragma once
#include "items/item_access.h"
