/*
 * Turns a missing context, description or name into an empty text, never null.
 */
#include "description/description_names.h"

#include "description/image.h"
#include "zunt/context/driver_context.h"

const WCHAR* DescGetUiResDllName(const DriverContext* ctx) {
  const WCHAR* name = ctx && ctx->description ? DescWideText(ctx->description->uiResDllName) : nullptr;
  return name ? name : u"";
}
