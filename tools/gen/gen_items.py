#!/usr/bin/env python3
"""Generates the setting-item tables of the core from the data files in
code64/common/items/data.

    gen_items.py <data dir> <output dir>

Writes <output dir>/item_ids.h (one constant per item) and
<output dir>/item_tables.cpp (the static item rows, the value maps, the three
name tables and the message table).

The layout of the device-mode record is computed here: a row with an offset in
items.tsv stays where it is told, any other row goes to the next free place of
its section, aligned to its width; bit rows with rising bit numbers share one
word. The build fails with a message naming the row when a member leaves its
section or region, two members overlap, or a count differs from the one the
stored formats and peers rely on.
"""
import sys
from collections import Counter
from pathlib import Path

SECTION_SIZE = {1: 1236, 2: 5264, 3: 3580}

# Byte ranges of section 1 that belong to the private header and to reserved
# space: no item may lie there except the header members named below.
SECTION1_RESERVED = [(220, 224), (349, 368), (1188, 1218)]

# Where the rows of an id range may lie (section, first byte, end byte).
REGIONS = [
    ((1, 34), 1, 0, 220),
    ((35, 696), 1, 368, 1188),
    ((697, 703), 1, 228, 349),
    ((704, 704), 1, 224, 228),
    ((705, 722), 1, 1218, 1236),
    ((723, 1452), 3, 0, 3580),
    ((1453, 1543), 2, 0, 5264),
    ((1544, 1555), 3, 0, 3580),
    ((10001, 10434), 2, 0, 5264),
]

# Counts that the stored formats and the rest of the driver rely on.
EXPECTED_TYPES = {1: 35, 2: 61, 3: 1, 4: 150, 5: 155, 6: 136, 10: 76, 11: 2, 'bit': 1373}
EXPECTED_ROWS = 1989
EXPECTED_STORAGE = {1: 105, 2: 17}
EXPECTED_GROUPS = {('preset',): 77, ('quality',): 29, ('stamp',): 25, ('preset', 'stamp'): 1}
EXPECTED_WRITERS = 12
# 98 in the driver this follows; the chapter kind and print setting (1002, 1004) carry maps
# here so their boxes show named values while the items keep 0-3 and 0-2.
# The options page's paper and media boxes (work items 1548, 1549) carry the tray maps so
# that they name a tray's stored paper and medium.
# The colour adjustment (128, 129: its radio buttons) and the colour-quality boxes of the
# page and of each kind of object (132-134, 137, 958-969) carry maps to their named values.
# The kinds of the front cover, the mark sheet and the back and reverse covers (124, 122,
# 126, 410) carry one so that their boxes name a blank and a printed sheet while the items
# keep their numbers. The media of the inserted sheets (404-407, 409) carry the media map
# so that their boxes and the job header name the media as the paper's medium is named.
# The chapter rows' tray (1003) carries the feed map, so that a row keeps a feed as the
# paper source and the device's chapter trays keep it. The N-up kind (91) carries one so
# that the lock dialog names the locked kind. The load sharing (227) carries one so that its
# stored kinds (0-2, 16-18) come out as the value ids the settings interface looks for. The
# store dialog's slot of a user quality (928) carries one so that its one byte names the slot's
# picture 6137 + n. The header and footer's places, date forms and text sources (108-110, 112,
# 113) carry maps to their named values, and the print mode (177) one to its radio buttons' ids.
# The punch and staple kinds (120, 121) carry maps to names of their own, as their stored
# codes are tray-label and paper string ids.
EXPECTED_MAPPED_ROWS = 141
# Rows of the value maps of the items whose counts the rest of the driver relies on:
# (first list, second list); the second list is the landscape one of N-up and duplex.
EXPECTED_MAP_ROWS = {
    7: (2, 0), 8: (186, 0), 13: (49, 0), 15: (2, 0), 36: (2, 0), 37: (16, 0), 38: (7, 0), 46: (190, 0),
    53: (52, 0), 54: (73, 0), 87: (4, 0), 111: (4, 0), 92: (43, 43), 94: (10, 10), 119: (7, 0), 171: (2, 0),
    173: (6, 0), 209: (11, 0), 918: (49, 0), 919: (2, 0), 10012: (7, 0), 10434: (16, 0),
}

SCALAR_TYPES = {'i8': (1, 1), 'i16': (2, 2), 'i32': (3, 4), 'u8': (4, 1), 'u16': (5, 2), 'u32': (6, 4)}
GROUP_BITS = {'preset': 0x4, 'quality': 0x10, 'stamp': 0x40}


class DataError(Exception):
    pass


def read_tsv(path, columns):
    rows = []
    for number, line in enumerate(path.read_text(encoding='utf-8').splitlines(), 1):
        if not line.strip() or line.startswith('#'):
            continue
        cells = line.split('\t')
        if len(cells) > columns:
            raise DataError(f'{path.name}:{number}: {len(cells)} columns, at most {columns} expected')
        cells += [''] * (columns - len(cells))
        rows.append((number, [c.strip() for c in cells]))
    return rows


def parse_int(text, where):
    try:
        return int(text, 0)
    except ValueError:
        raise DataError(f'{where}: "{text}" is not a number') from None


class Item:
    __slots__ = ('id', 'key', 'section', 'offset', 'size', 'vtype', 'bit', 'node', 'storage_kind',
                 'storage_name', 'storage_section', 'groups', 'writer', 'map', 'where')


def read_items(path):
    items = []
    for number, c in read_tsv(path, 11):
        where = f'{path.name}:{number}'
        it = Item()
        it.where = where
        it.id = parse_int(c[0], where)
        it.key = '' if c[1] in ('', '-') else c[1]
        it.section = parse_int(c[2], where)
        it.offset = parse_int(c[3], where) if c[3] else None
        it.size = parse_int(c[4], where)
        t = c[5]
        it.bit = None
        if t in SCALAR_TYPES:
            it.vtype, width = SCALAR_TYPES[t]
            if width != it.size:
                raise DataError(f'{where}: item {it.id}: type {t} needs size {width}, not {it.size}')
        elif t == 'str':
            it.vtype = 10
        elif t == 'wstr':
            it.vtype = 11
            if it.size % 2:
                raise DataError(f'{where}: item {it.id}: a wide string needs an even size')
        elif t.startswith('bit') and t[3:].isdigit():
            it.bit = int(t[3:])
            it.vtype = 16 + it.bit
            if it.size not in (1, 2, 4) or it.bit >= it.size * 8:
                raise DataError(f'{where}: item {it.id}: bit {it.bit} does not fit a {it.size}-byte word')
        else:
            raise DataError(f'{where}: item {it.id}: unknown type "{t}"')
        it.node = parse_int(c[6], where) if c[6] else None
        it.storage_kind, it.storage_name, it.storage_section = 0, None, None
        if c[7]:
            kind, _, rest = c[7].partition(':')
            if kind not in ('P', 'I') or not rest:
                raise DataError(f'{where}: item {it.id}: storage must read P:name[/section] or I:name[/section]')
            it.storage_kind = 1 if kind == 'P' else 2
            name, _, section = rest.partition('/')
            it.storage_name, it.storage_section = name, (section or None)
        it.groups = tuple(sorted(g for g in c[8].split(',') if g)) if c[8] else ()
        for g in it.groups:
            if g not in GROUP_BITS:
                raise DataError(f'{where}: item {it.id}: unknown group "{g}"')
        it.writer = parse_int(c[9], where) if c[9] else 0
        it.map = c[10] or None
        items.append(it)
    return items


def region_of(item_id):
    for (lo, hi), section, start, end in REGIONS:
        if lo <= item_id <= hi:
            return section, start, end
    return None


def lay_out(items):
    """Gives every row without an offset the next free place of its section."""
    cursor = {1: 368, 2: 0, 3: 0}
    last = {}
    for it in items:
        region = region_of(it.id)
        if region is None:
            raise DataError(f'{it.where}: item {it.id} is outside the id runs')
        if it.section != region[0]:
            raise DataError(f'{it.where}: item {it.id} belongs to section {region[0]}, not {it.section}')
        prev = last.get(it.section)
        if it.offset is None:
            if (it.bit is not None and prev is not None and prev.bit is not None
                    and prev.size == it.size and prev.bit < it.bit):
                it.offset = prev.offset
            else:
                align = it.size if (it.vtype < 10 or it.bit is not None) else 1
                pos = max(cursor[it.section], region[1])
                it.offset = (pos + align - 1) // align * align
        cursor[it.section] = it.offset + it.size
        last[it.section] = it


def check(items, maps, symbols, values):
    ids = [it.id for it in items]
    if ids != list(range(1, 1556)) + list(range(10001, 10435)):
        raise DataError('item ids must run 1-1555 and 10001-10434 in order, without gaps')
    if len(items) != EXPECTED_ROWS:
        raise DataError(f'{len(items)} item rows, {EXPECTED_ROWS} expected')
    types = Counter('bit' if it.bit is not None else it.vtype for it in items)
    if dict(types) != EXPECTED_TYPES:
        raise DataError(f'value-type counts {dict(types)} differ from {EXPECTED_TYPES}')
    storage = Counter(it.storage_kind for it in items if it.storage_kind)
    if dict(storage) != EXPECTED_STORAGE:
        raise DataError(f'storage-kind counts {dict(storage)} differ from {EXPECTED_STORAGE}')
    groups = Counter(it.groups for it in items if it.groups)
    if dict(groups) != EXPECTED_GROUPS:
        raise DataError(f'group counts {dict(groups)} differ from {EXPECTED_GROUPS}')
    writers = sum(1 for it in items if it.writer)
    if writers != EXPECTED_WRITERS:
        raise DataError(f'{writers} header-writer rows, {EXPECTED_WRITERS} expected')
    keys = Counter(it.key for it in items if it.key)
    dup = [k for k, n in keys.items() if n > 1]
    if dup:
        raise DataError(f'member keys used twice: {", ".join(dup)}')

    # Every member inside its section and region; no two members share a byte
    # unless they are bits of one word.
    owner = {s: [None] * n for s, n in SECTION_SIZE.items()}
    for start, end in SECTION1_RESERVED:
        for b in range(start, end):
            owner[1][b] = 'the private header'
    words = {}
    for it in items:
        _, start, end = region_of(it.id)
        if it.offset < start or it.offset + it.size > end:
            raise DataError(f'{it.where}: item {it.id} at {it.offset}+{it.size} lies outside bytes '
                            f'{start}-{end - 1} of section {it.section}')
        if it.bit is not None:
            word = (it.section, it.offset, it.size)
            bits = words.setdefault(word, set())
            if it.bit in bits:
                raise DataError(f'{it.where}: item {it.id} repeats bit {it.bit} of the word at {it.offset}')
            if bits:
                bits.add(it.bit)
                continue
            bits.add(it.bit)
        for b in range(it.offset, it.offset + it.size):
            if owner[it.section][b] is not None:
                raise DataError(f'{it.where}: item {it.id} at {it.offset}+{it.size} overlaps '
                                f'{owner[it.section][b]} at byte {b} of section {it.section}')
            owner[it.section][b] = f'item {it.id}'

    by_id = {it.id: it for it in items}
    check_nodes(items, symbols)
    for it in items:
        if it.map and it.map not in maps:
            raise DataError(f'{it.where}: item {it.id} names the unknown map "{it.map}"')
    check_maps(items, maps)
    for where, symbol, item, node in symbols:
        if item and item not in by_id:
            raise DataError(f'{where}: symbol {symbol} names the unknown item {item}')
    for where, table, item, *_ in values:
        if item and item not in by_id:
            raise DataError(f'{where}: value row names the unknown item {item}')


def check_maps(items, maps):
    """Each stated map has its stated rows in each list; the number of rows with a map is fixed."""
    mapped = sum(1 for it in items if it.map)
    if mapped != EXPECTED_MAPPED_ROWS:
        raise DataError(f'{mapped} item rows carry a value map, {EXPECTED_MAPPED_ROWS} expected')
    for it in items:
        expected = EXPECTED_MAP_ROWS.get(it.id)
        if expected is None:
            continue
        if not it.map:
            raise DataError(f'{it.where}: item {it.id} needs a value map of {expected[0]} rows')
        lists = maps[it.map]
        found = (len(lists[1]), len(lists[2]))
        if found != expected:
            raise DataError(f'{it.where}: item {it.id}: map "{it.map}" has {found[0]} + {found[1]} rows, '
                            f'{expected[0]} + {expected[1]} expected')


# The message-box buttons carry the dialog answer (IDOK 1 ... IDHELP 9) as their node;
# they name no option, so an option may share that number as long as its row comes
# first: a lookup by node then finds the option, a lookup by name the button.
BUTTON_SYMBOLS = ('IDOKBUTTON', 'IDCANCELBUTTON', 'IDABORTBUTTON', 'IDRETRYBUTTON', 'IDIGNOREBUTTON',
                  'IDYESBUTTON', 'IDNOBUTTON', 'IDCLOSEBUTTON', 'IDHELPBUTTON')


def check_nodes(items, symbols):
    """One option node stands for one thing: rows that share a node name the same item."""
    nodes = item_nodes(items, symbols)
    seen = {}
    for where, symbol, item, node in symbols:
        node = node if node is not None else (nodes.get(item) or item)
        if node == 0:
            raise DataError(f'{where}: symbol {symbol} has no option node')
        first = seen.get(node)
        if first is None:
            seen[node] = (where, symbol, item)
            continue
        if symbol in BUTTON_SYMBOLS:
            continue
        if first[1] in BUTTON_SYMBOLS:
            raise DataError(f'{where}: symbol {symbol} shares node {node} with the button {first[1]} '
                            f'and must come before it')
        if first[2] != item or item == 0:
            raise DataError(f'{where}: symbol {symbol} shares node {node} with {first[1]} ({first[0]}), '
                            f'which names another option')


def read_maps(path):
    maps = {}
    for number, c in read_tsv(path, 4):
        where = f'{path.name}:{number}'
        name, part = c[0], parse_int(c[1], where)
        stored, option = parse_int(c[2], where), parse_int(c[3], where)
        if part not in (1, 2):
            raise DataError(f'{where}: a map has a first list (1) and may have a second (2)')
        if not 0 < option <= 0xFFFF:
            raise DataError(f'{where}: option value {option} must be 1-65535 (0 ends a list)')
        lists = maps.setdefault(name, {1: [], 2: []})
        lists[part].append((stored & 0xFFFFFFFF, option))
    for name, lists in maps.items():
        if not lists[1]:
            raise DataError(f'{path.name}: map "{name}" has no first list')
    return maps


def read_symbols(path):
    rows = []
    for number, c in read_tsv(path, 3):
        where = f'{path.name}:{number}'
        item = parse_int(c[1], where) if c[1] not in ('', '-') else 0
        node = parse_int(c[2], where) if c[2] else None
        rows.append((where, c[0], item, node))
    return rows


def read_values(path):
    rows = []
    for number, c in read_tsv(path, 7):
        where = f'{path.name}:{number}'
        if c[0] not in ('V', 'R'):
            raise DataError(f'{where}: table must be V (value names) or R (value resources)')
        item = parse_int(c[1], where) if c[1] not in ('', '-') else 0
        node = parse_int(c[2], where) if c[2] else None
        rows.append((where, c[0], item, node, parse_int(c[3], where), parse_int(c[4], where), c[5],
                     parse_int(c[6], where) if c[6] else 0))
    return rows


def read_messages(path):
    rows = []
    for number, c in read_tsv(path, 6):
        where = f'{path.name}:{number}'
        rows.append((parse_int(c[0], where), parse_int(c[1], where), parse_int(c[2] or '0', where),
                     parse_int(c[3] or '0', where), c[4], parse_int(c[5] or '0', where)))
    return rows


def c_str(text, wide):
    if text is None:
        return 'nullptr'
    if any(ord(ch) < 0x20 or ord(ch) > 0x7E or ch in '"\\' for ch in text):
        raise DataError(f'"{text}" holds a character the tables do not take')
    return ('u"' if wide else '"') + text + '"'


def item_nodes(items, symbols):
    """The option node of each item: as told, else its id when a symbol names it."""
    named = {item for _, _, item, _ in symbols if item}
    return {it.id: (it.node if it.node is not None else (it.id if it.id in named else 0)) for it in items}


class Pool:
    """Texts or map rows laid end to end; place 0 holds an entry no reference uses, so
    that 0 can stand for "none". A text or map met twice is stored once."""

    def __init__(self, first):
        self.entries = [first]
        self.size = 1
        self.places = {}

    def place(self, key, entries, size):
        """The place of `key`, whose `entries` (source text) take `size` places."""
        if key not in self.places:
            self.places[key] = self.size
            self.entries += entries
            self.size += size
        return self.places[key]


def emit_item_rows(items, maps, nodes):
    """The rows of the item table without pointers: texts as places in one pool of UTF-16
    characters, maps as places in one pool of map rows. Loading a module then relocates
    nothing of them (each pointer in a table is a relocation and a written page)."""
    map_pool = Pool('    {0, 0, 0},')
    for name, lists in sorted(maps.items()):
        rows = [f'{{0x{s:X}u, {o}, 0}}' for s, o in lists[1]] + ['{0, 0, 0}']
        if lists[2]:
            rows += [f'{{0x{s:X}u, {o}, 0}}' for s, o in lists[2]] + ['{0, 0, 0}']
        lines = [f'    // {name} at {map_pool.size}']
        lines += ['    ' + ', '.join(rows[i:i + 6]) + ',' for i in range(0, len(rows), 6)]
        map_pool.place(name, lines, len(rows))
    if map_pool.size > 0xFFFF:
        raise DataError(f'the value maps hold {map_pool.size} rows, more than a row\'s 16-bit place reaches')

    text_pool = Pool('u"\\0"')

    def text(value):
        if value is None:
            return 0
        c_str(value, True)  # refuses what a literal cannot carry
        return text_pool.place(value, [f'u"{value}\\0"'], len(value) + 1)

    rows = []
    for it in items:
        type_word = it.size | (it.vtype << 24) | (it.section << 30)
        flags = sum(GROUP_BITS[g] for g in it.groups)
        if it.offset > 0xFFFF or nodes[it.id] > 0xFFFF:
            raise DataError(f'{it.where}: item {it.id}: offset or node does not fit 16 bits')
        rows.append(f'    {{{it.id}, {nodes[it.id]}, 0x{type_word:08X}u, {it.offset}, {it.storage_kind}, '
                    f'{it.writer}, 0x{flags:X}, {map_pool.places[it.map] if it.map else 0}, '
                    f'{text(it.storage_section)}, {text(it.storage_name)}, {text(it.key or None)}}},')

    cpp = ['const ValueMapRow kItemMapPool[] = {'] + map_pool.entries + ['};', '']
    # The sheets' preset map is no item's; the interface library swaps it in.
    if 'sheetpreset' in map_pool.places:
        cpp += ['extern const ValueMapRow* const kSheetPresetMap;',
                f'const ValueMapRow* const kSheetPresetMap = kItemMapPool + {map_pool.places["sheetpreset"]};', '']
    cpp.append('const WCHAR kItemTextPool[] =')
    cpp += [f'    {entry}' for entry in text_pool.entries]
    cpp[-1] += ';'
    cpp += ['', f'const PackedItemRow kPackedItemRows[{len(items)}] = {{'] + rows + ['};', '']
    return cpp


def emit_name_tables(symbols, values, messages, nodes):
    """The named-item, value-name, value-resource and message rows without pointers: each
    symbol a place in one pool of narrow texts."""
    pool = Pool('"\\0"')

    def symbol(value):
        c_str(value, False)  # refuses what a literal cannot carry
        return pool.place(value, [f'"{value}\\0"'], len(value) + 1)

    def fits(value, bits, what):
        if not 0 <= value < (1 << bits):
            raise DataError(f'{what} {value} does not fit {bits} bits')
        return value

    named = []
    for where, name, item, node in symbols:
        node = node if node is not None else (nodes.get(item) or item)
        named.append(f'    {{{item}, {fits(node, 16, where + ": node")}, {symbol(name)}}},')
    value_rows = {}
    for table in ('V', 'R'):
        value_rows[table] = []
        for where, _, item, node, option, listed, name, outside in (r for r in values if r[1] == table):
            node = node if node is not None else nodes.get(item, 0)
            value_rows[table].append(f'    {{{item}, {fits(node, 16, where + ": node")}, {fits(option, 16, where + ": option")}, '
                                     f'{listed}, {symbol(name)}, {fits(outside, 32, where + ": code")}u}},')
    message_rows = [f'    {{{node}, {string_id}, {a}, {b}, {symbol(name)}, {fits(extra, 32, "message word")}u}},'
                    for node, string_id, a, b, name, extra in messages]

    cpp = ['const char kItemSymbolPool[] ='] + [f'    {entry}' for entry in pool.entries]
    cpp[-1] += ';'
    cpp.append('')
    for kind, count, rows in (('NamedItemRow', 'kNamedItemRowCount', named),
                              ('ValueSymbolRow', 'kValueNameRowCount', value_rows['V']),
                              ('ValueSymbolRow', 'kValueResourceRowCount', value_rows['R']),
                              ('MessageRow', 'kMessageRowCount', message_rows)):
        table = 'kPacked' + count[1:-len('RowCount')] + 'Rows'
        cpp += [f'const Packed{kind} {table}[{count} > 0 ? {count} : 1] = {{'] + rows + ['};', '']
    return cpp


def emit(items, maps, symbols, values, messages, out_dir):
    nodes = item_nodes(items, symbols)
    ids_h = ['// Generated by tools/gen/gen_items.py from code64/common/items/data. Do not edit.',
             '#pragma once', '#include <cstdint>', '',
             '// One constant per setting item: ITM_<member key>, or ITM_<id> for rows without a key.']
    for it in items:
        ids_h.append(f'inline constexpr std::uint16_t ITM_{it.key or it.id} = {it.id};')
    ids_h += ['', '// Rows of the item table and of the name tables.',
              f'inline constexpr int kItemRowCount = {len(items)};',
              f'inline constexpr int kNamedItemRowCount = {len(symbols)};',
              f'inline constexpr int kValueNameRowCount = {sum(1 for r in values if r[1] == "V")};',
              f'inline constexpr int kValueResourceRowCount = {sum(1 for r in values if r[1] == "R")};',
              f'inline constexpr int kMessageRowCount = {len(messages)};', '']
    (out_dir / 'item_ids.h').write_text('\n'.join(ids_h), encoding='utf-8')

    cpp = ['// Generated by tools/gen/gen_items.py from code64/common/items/data. Do not edit.',
           '#include "items/item_pools.h"', '#include "zunt/items/item_records.h"', '']
    cpp += emit_item_rows(items, maps, nodes)
    cpp += emit_name_tables(symbols, values, messages, nodes)
    (out_dir / 'item_tables.cpp').write_text('\n'.join(cpp), encoding='utf-8')


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    data, out_dir = Path(argv[1]), Path(argv[2])
    try:
        items = read_items(data / 'items.tsv')
        maps = read_maps(data / 'maps.tsv')
        symbols = read_symbols(data / 'symbols.tsv')
        values = read_values(data / 'values.tsv')
        messages = read_messages(data / 'messages.tsv')
        lay_out(items)
        check(items, maps, symbols, values)
        out_dir.mkdir(parents=True, exist_ok=True)
        emit(items, maps, symbols, values, messages, out_dir)
    except DataError as e:
        print(f'gen_items.py: error: {e}', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
