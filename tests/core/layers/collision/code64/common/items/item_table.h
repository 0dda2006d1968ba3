#pragma once
#include "core/library_kind.h"
