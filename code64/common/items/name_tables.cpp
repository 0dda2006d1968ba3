#include "items/name_tables.h"

#include <cstring>

namespace {

bool SameSymbol(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

const ValueSymbolRow* FindValue(const ValueSymbolTable& table, std::uint16_t item, std::uint16_t option) {
    for (std::int64_t i = 0; i < table.count; ++i)
        if (table.rows[i].item == item && table.rows[i].option == option) return &table.rows[i];
    return nullptr;
}

const ValueSymbolRow* FindValueText(const ValueSymbolTable& table, const char* symbol) {
    for (std::int64_t i = 0; i < table.count; ++i)
        if (SameSymbol(table.rows[i].symbol, symbol)) return &table.rows[i];
    return nullptr;
}

const MessageTable& OrShared(const MessageTable* messages) { return messages ? *messages : kMessageTable; }

}  // namespace

const NamedItemRow* CtxFindNamedItem(const char* symbol) {
    if (!symbol) return nullptr;
    for (std::int64_t i = 0; i < kNamedItemTable.count; ++i)
        if (SameSymbol(kNamedItemTable.rows[i].symbol, symbol)) return &kNamedItemTable.rows[i];
    return nullptr;
}

const NamedItemRow* CtxFindNamedItemByNode(std::uint16_t node) {
    for (std::int64_t i = 0; i < kNamedItemTable.count; ++i)
        if (kNamedItemTable.rows[i].node == node) return &kNamedItemTable.rows[i];
    return nullptr;
}

const ValueSymbolRow* CtxFindValueName(std::int16_t item, std::int16_t option) {
    const auto id = static_cast<std::uint16_t>(item);
    const auto value = static_cast<std::uint16_t>(option);
    if (const ValueSymbolRow* row = FindValue(kValueNameTable, id, value)) return row;
    return FindValue(kValueResourceTable, id, value);
}

const ValueSymbolRow* CtxFindValueNameByText(const char* symbol) {
    if (!symbol) return nullptr;
    if (const ValueSymbolRow* row = FindValueText(kValueNameTable, symbol)) return row;
    return FindValueText(kValueResourceTable, symbol);
}

std::int64_t CtxGetMessageCount(const MessageTable* messages) { return OrShared(messages).count; }

const MessageRow* CtxGetMessage(const MessageTable* messages, std::int64_t index) {
    const MessageTable& table = OrShared(messages);
    if (index < 0 || index >= table.count) return nullptr;
    return &table.rows[index];
}

const MessageRow* CtxFindMessage(const MessageTable* messages, std::int16_t node) {
    const MessageTable& table = OrShared(messages);
    for (std::int64_t i = 0; i < table.count; ++i)
        if (table.rows[i].node == node) return &table.rows[i];
    return nullptr;
}

const MessageRow* CtxFindMessageByName(const MessageTable* messages, const char* symbol) {
    if (!symbol) return nullptr;
    const MessageTable& table = OrShared(messages);
    for (std::int64_t i = 0; i < table.count; ++i)
        if (SameSymbol(table.rows[i].symbol, symbol)) return &table.rows[i];
    return nullptr;
}
