/*
 * Dumps the static item table as text, a header line and then one tab-separated line per row in
 * table order. The type code of a row is expanded by the type helpers into section, size and value
 * type, while the local helpers turn wide texts, group bits and value maps into printable columns.
 * No context is needed.
 */
#include "items/item_table_tsv.h"

#include "zunt/items/item_records.h"

#include <string>

namespace {

// The table's texts are ASCII (the generator refuses anything else).
std::string Narrow(const WCHAR* text) {
    std::string out;
    // Null text gives an empty column, so the later columns keep their places.
    if (text)
        for (; *text; ++text) out.push_back(static_cast<char>(*text));
    return out;
}

std::string Groups(std::uint64_t flags) {
    std::string out;
    const auto add = [&](std::uint64_t bit, const char* name) {
        if (!(flags & bit)) return;
        if (!out.empty()) out += ',';
        out += name;
    };
    add(kGroupPreset, "preset");
    add(kGroupQuality, "quality");
    add(kGroupStamp, "stamp");
    return out;
}

// Counts the entries before the first with option 0, so options 3, 5, 0 give 2; a null map gives
// 0.
int FirstListRows(const ValueMapRow* map) {
    int rows = 0;
    if (map)
        while (map[rows].option != 0) ++rows;
    return rows;
}

}  // namespace

void ItmWriteTableTsv(std::ostream& out) {
    out << "id\tmember_key\tsection\toffset\tsize\tvalue_type\tstorage_kind\tstorage_section\tstorage_name\t"
           "groups\twriter_kind\tmap_rows\n";
    const StaticItemTable& staticTable = ItmStaticTable();
    for (std::int64_t i = 0; i < staticTable.count; ++i) {
        const StaticItemRow& r = staticTable.rows[i];
        out << r.id << '\t' << Narrow(r.memberKey) << '\t' << ItmTypeSection(r.type) << '\t' << r.offset << '\t'
            << ItmTypeSize(r.type) << '\t' << ItmTypeValueType(r.type) << '\t' << r.storageKind << '\t'
            << Narrow(r.storageSection) << '\t' << Narrow(r.storageName) << '\t' << Groups(r.groups) << '\t'
            << r.writerKind << '\t' << FirstListRows(r.map) << '\n';
    }
}
