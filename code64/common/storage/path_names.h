// Taking file names apart: leaf, extension, base name, and replacing an extension.
#pragma once
#include "base/wintypes.h"

#include <cstdint>

// The text after the last '\' (the whole path without one); null for null.
const WCHAR* PathFindLeaf(const WCHAR* path);
// The text after the last '.' of the leaf, with its length. A leaf without '.' gives the
// leaf itself with length 0; an empty leaf the path itself with length 0.
const WCHAR* PathFindExtension(const WCHAR* path, std::uint32_t* length = nullptr);
// The leaf, with the number of its characters before the first '.'.
const WCHAR* PathFindBaseName(const WCHAR* path, std::uint32_t* length = nullptr);
// A non-empty base and an extension of 1 to 3 characters.
bool PathHasShortExtension(const WCHAR* path);
// The source copied into `destination` (at least `size` characters) with the text that
// PathFindExtension gives replaced by `extension`: the dot stays, a leaf without a dot is
// replaced whole. False for a null argument, an empty source or a result that does not fit.
bool PathReplaceExtension(WCHAR* destination, std::uint32_t size, const WCHAR* source, const WCHAR* extension);
bool PathSetQualityExtension(WCHAR* destination, const WCHAR* source, std::uint32_t size);
