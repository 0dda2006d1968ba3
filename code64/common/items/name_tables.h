// Finders over the shared, read-only symbol tables: the named-item table (symbols
// of option nodes), the value-name and value-resource tables (symbols of option
// values) and the message table. Linear scans in row order; the first match
// wins; symbols compare exactly and case-sensitively.
#pragma once
#include "zunt/items/item_records.h"

#include <cstdint>

const NamedItemRow* CtxFindNamedItem(const char* symbol);
const NamedItemRow* CtxFindNamedItemByNode(std::uint16_t node);

// Value-name table first, then the value-resource table.
const ValueSymbolRow* CtxFindValueName(std::int16_t item, std::int16_t option);
const ValueSymbolRow* CtxFindValueNameByText(const char* symbol);

// The message table of a context, or the shared one when the context has none.
std::int64_t CtxGetMessageCount(const MessageTable* messages);
const MessageRow* CtxGetMessage(const MessageTable* messages, std::int64_t index);
const MessageRow* CtxFindMessage(const MessageTable* messages, std::int16_t node);
const MessageRow* CtxFindMessageByName(const MessageTable* messages, const char* symbol);
