// Keys of the quality-list entries in the printer's section of the settings INI.
#pragma once
#include "base/wintypes.h"

#include <cstddef>
#include <cstdint>

// "QualityList<n>" into `buffer` of `capacity` units (always terminated; empty when it
// does not fit).
void UlistFormatQualityKey(WCHAR* buffer, std::size_t capacity, std::int32_t entry);
