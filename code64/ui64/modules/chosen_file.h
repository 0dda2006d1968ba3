// The path last chosen in a settings-file dialog, as the feature modules read it after a
// sub-dialog was applied: the path in the context, its file-name offset for the process.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

inline constexpr std::size_t kUcfChosenPathChars = 260;

// The context's buffer of the chosen path (kUcfChosenPathChars characters); null without
// a work area.
WCHAR* UcfGetChosenFilePath(DriverContext* ctx);
// The file-name offset of that path (the dialog's nFileOffset): where the folder ends and
// the name, or the names of a multiple selection, begin.
void UcfSetChosenFileNameOffset(std::int32_t offset);
std::int32_t UcfGetChosenFileNameOffset();
