/*
 * Turns packed symbol rows into tables of resolved rows and searches those tables by linear scan.
 * Each table is resolved on its first request inside a function-local static, so the first caller
 * pays for it and later callers share the same rows. Value lookups fall back from one table to a
 * second, and message lookups use the caller's table or, when that is null, the shared one. A
 * search without a match gives null; otherwise the pointer leads into the table itself and is not
 * the caller's to free.
 */
#include "items/name_tables.h"

#include "items/item_pools.h"

#include <cstring>
#include <iterator>

namespace {

// Resolves `count` stored rows into `rows` and gives the table over them.
template <typename Table, typename Row, typename Packed>
Table Resolve(Row* rows, const Packed* packed, int count) {
    for (int i = 0; i < count; ++i) rows[i] = ItmResolveRow(packed[i]);
    // The table keeps the pointer, not a copy of the rows, so `rows` must live as long as the
    // table does.
    return Table{count, rows};
}

// The rows the accessors resolve into, once each; zero pages until then.
NamedItemRow g_namedItemRows[std::size(kPackedNamedItemRows)];
// The arrays take their length from the packed data, while Resolve runs up to a separate row-count
// constant, so that constant must not exceed the array.
ValueSymbolRow g_valueNameRows[std::size(kPackedValueNameRows)];
ValueSymbolRow g_valueResourceRows[std::size(kPackedValueResourceRows)];
MessageRow g_messageRows[std::size(kPackedMessageRows)];

}  // namespace

const NamedItemTable& ItmNamedItemTable() {
    // The initializer of a local static runs once even when several threads arrive together, so no
    // caller sees half-resolved rows.
    static const auto table = Resolve<NamedItemTable>(g_namedItemRows, kPackedNamedItemRows, kNamedItemRowCount);
    return table;
}

const ValueSymbolTable& ItmValueNameTable() {
    static const auto table = Resolve<ValueSymbolTable>(g_valueNameRows, kPackedValueNameRows, kValueNameRowCount);
    return table;
}

const ValueSymbolTable& ItmValueResourceTable() {
    static const auto table =
        Resolve<ValueSymbolTable>(g_valueResourceRows, kPackedValueResourceRows, kValueResourceRowCount);
    return table;
}

const MessageTable& ItmMessageTable() {
    static const auto table = Resolve<MessageTable>(g_messageRows, kPackedMessageRows, kMessageRowCount);
    return table;
}

namespace {

// Null equals nothing, not even another null, so the scans pass over a row without a symbol.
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

// A null table selects the shared one, which is resolved here if nothing has asked for it before.
const MessageTable& OrShared(const MessageTable* messages) { return messages ? *messages : ItmMessageTable(); }

}  // namespace

const NamedItemRow* CtxFindNamedItem(const char* symbol) {
    // Answered before the table is requested, so a null symbol does not set off the first resolve.
    if (!symbol) return nullptr;
    const NamedItemTable& table = ItmNamedItemTable();
    for (std::int64_t i = 0; i < table.count; ++i)
        if (SameSymbol(table.rows[i].symbol, symbol)) return &table.rows[i];
    return nullptr;
}

const NamedItemRow* CtxFindNamedItemByNode(std::uint16_t node) {
    const NamedItemTable& table = ItmNamedItemTable();
    for (std::int64_t i = 0; i < table.count; ++i)
        if (table.rows[i].node == node) return &table.rows[i];
    return nullptr;
}

const ValueSymbolRow* CtxFindValueName(std::int16_t item, std::int16_t option) {
    // FindValue's keys are unsigned, so the same 16 bits are reread: an option of -1 searches for
    // 65535.
    const auto id = static_cast<std::uint16_t>(item);
    const auto value = static_cast<std::uint16_t>(option);
    if (const ValueSymbolRow* row = FindValue(ItmValueNameTable(), id, value)) return row;
    return FindValue(ItmValueResourceTable(), id, value);
}

const ValueSymbolRow* CtxFindValueNameByText(const char* symbol) {
    if (!symbol) return nullptr;
    if (const ValueSymbolRow* row = FindValueText(ItmValueNameTable(), symbol)) return row;
    return FindValueText(ItmValueResourceTable(), symbol);
}

std::int64_t CtxGetMessageCount(const MessageTable* messages) { return OrShared(messages).count; }

const MessageRow* CtxGetMessage(const MessageTable* messages, std::int64_t index) {
    const MessageTable& table = OrShared(messages);
    // With a count of 3, indexes 0 to 2 give a row, while -1 and 3 give null.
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
