// The text by which a setting's value is shown in labels, summaries and messages.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

// The string id that names an option value: the value itself, unless the value-text
// table names it by another string.
std::uint32_t ItmValueTextId(std::uint32_t value);

// The text of the value of the item bound to option node `uiNumber` into `buffer` of
// `length` characters (always terminated): a choice's string, On/Off, a number (a
// length in the display unit) followed by its unit, a text item's text. A UI number the
// description does not have, and a node without an item, show the value as a number.
void ItmFormatNodeValue(DriverContext* ctx, std::uint16_t uiNumber, WCHAR* buffer, std::int32_t length);
