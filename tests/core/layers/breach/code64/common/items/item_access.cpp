#include "items/item_access.h"

#include "rules/evaluator.h"
