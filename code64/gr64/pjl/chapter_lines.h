// The lines of a page header that start a chapter at the page: the chapter's options as the
// description words them (its pages, its kind, and for an inserted sheet or a page range
// the feed and the print setting of the sheet), from the chapter row of that page.
#pragma once
#include "pjl/pjl_output.h"
#include "zunt/context/driver_context.h"

#include <cstdint>

// Nothing when chapters are off, when no chapter begins at `page` (from 1) or when the
// description has no option for a line.
void PjlWriteChapterStart(DriverContext* ctx, std::int32_t page, PjlOutput& out);
