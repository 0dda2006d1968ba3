#!/usr/bin/env python3
"""Generates the property pages of the interface from their data files.

    gen_pages.py <data dir> <symbols.tsv> <output dir> [--table NAME]

Reads <data dir>/pages.tsv and controls.tsv, and, when present, controls_gm.tsv (the German
templates' own geometry where German needs more room), measure.tsv, pictures.tsv and
hotspots.tsv. Writes into <output dir>:

- page_tables.cpp: the function NAME (CtxTemplatePageTable by default) that answers the
  page table with the control records and their extra-data blocks (their addresses set at
  its first call), and, from the optional files, the measure-item
  rows, the placement rows of the settings pictures and the hot spots of the tray
  pictures;
- dialogs_us.strings and dialogs_gm.strings: the [Dialog N] section of each page for the
  US and the German resource script, with the labels, titles and geometry of that language.

It refuses, naming the file and line: an unknown UI number, a control id used twice on a
page, a kind outside the control-kind table, a class or style unfit for the kind, and a
control outside its page; in controls_gm.tsv, a row naming no control of the page (or a
label line ambiguously) and a rectangle outside its page.
"""
import re
import sys
from pathlib import Path


class DataError(Exception):
    pass


def read_tsv(path, columns, least=1):
    rows = []
    for number, line in enumerate(path.read_text(encoding='utf-8').splitlines(), 1):
        if not line.strip() or line.startswith('#'):
            continue
        cells = line.split('\t')
        where = f'{path.name}:{number}'
        if len(cells) > columns:
            raise DataError(f'{where}: {len(cells)} columns, at most {columns} expected')
        if len(cells) < least:
            raise DataError(f'{where}: {len(cells)} columns, at least {least} expected')
        cells += [''] * (columns - len(cells))
        rows.append((where, [c.strip() for c in cells]))
    return rows


def number(text, where, what='number'):
    try:
        return int(text, 0)
    except ValueError:
        raise DataError(f'{where}: "{text}" is not a {what}') from None


def optional(text, where):
    return 0 if text in ('', '-') else number(text, where)


# --- Styles and classes ------------------------------------------------------------------

STYLES = {
    'WS_CHILD': 0x40000000, 'WS_VISIBLE': 0x10000000, 'WS_DISABLED': 0x08000000, 'WS_BORDER': 0x00800000,
    'WS_VSCROLL': 0x00200000, 'WS_HSCROLL': 0x00100000, 'WS_GROUP': 0x00020000, 'WS_TABSTOP': 0x00010000,
    'BS_PUSHBUTTON': 0x0, 'BS_DEFPUSHBUTTON': 0x1, 'BS_CHECKBOX': 0x2, 'BS_AUTOCHECKBOX': 0x3,
    'BS_RADIOBUTTON': 0x4, 'BS_3STATE': 0x5, 'BS_AUTO3STATE': 0x6, 'BS_GROUPBOX': 0x7,
    'BS_AUTORADIOBUTTON': 0x9, 'BS_OWNERDRAW': 0xB, 'BS_LEFTTEXT': 0x20, 'BS_MULTILINE': 0x2000,
    'BS_NOTIFY': 0x4000,
    'ES_LEFT': 0x0, 'ES_CENTER': 0x1, 'ES_RIGHT': 0x2, 'ES_MULTILINE': 0x4, 'ES_PASSWORD': 0x20,
    'ES_AUTOVSCROLL': 0x40, 'ES_AUTOHSCROLL': 0x80, 'ES_READONLY': 0x800, 'ES_WANTRETURN': 0x1000,
    'ES_NUMBER': 0x2000,
    'SS_LEFT': 0x0, 'SS_CENTER': 0x1, 'SS_RIGHT': 0x2, 'SS_ICON': 0x3, 'SS_BLACKFRAME': 0x7,
    'SS_GRAYFRAME': 0x8, 'SS_WHITEFRAME': 0x9, 'SS_SIMPLE': 0xB, 'SS_LEFTNOWORDWRAP': 0xC,
    'SS_OWNERDRAW': 0xD, 'SS_BITMAP': 0xE, 'SS_ETCHEDHORZ': 0x10, 'SS_ETCHEDFRAME': 0x12,
    'SS_NOPREFIX': 0x80, 'SS_NOTIFY': 0x100, 'SS_CENTERIMAGE': 0x200, 'SS_SUNKEN': 0x1000,
    'LBS_NOTIFY': 0x1, 'LBS_SORT': 0x2, 'LBS_MULTIPLESEL': 0x8, 'LBS_OWNERDRAWFIXED': 0x10,
    'LBS_OWNERDRAWVARIABLE': 0x20, 'LBS_HASSTRINGS': 0x40, 'LBS_NOINTEGRALHEIGHT': 0x100,
    'LBS_MULTICOLUMN': 0x200, 'LBS_WANTKEYBOARDINPUT': 0x400, 'LBS_DISABLENOSCROLL': 0x1000,
    'CBS_SIMPLE': 0x1, 'CBS_DROPDOWN': 0x2, 'CBS_DROPDOWNLIST': 0x3, 'CBS_OWNERDRAWFIXED': 0x10,
    'CBS_OWNERDRAWVARIABLE': 0x20, 'CBS_AUTOHSCROLL': 0x40, 'CBS_SORT': 0x100, 'CBS_HASSTRINGS': 0x200,
    'SBS_HORZ': 0x0, 'SBS_VERT': 0x1,
    'TBS_AUTOTICKS': 0x1, 'TBS_HORZ': 0x0, 'TBS_BOTH': 0x8, 'TBS_NOTICKS': 0x10,
    'TCS_TABS': 0x0, 'TCS_MULTILINE': 0x200,
    'TVS_HASBUTTONS': 0x1, 'TVS_HASLINES': 0x2, 'TVS_LINESATROOT': 0x4, 'TVS_SHOWSELALWAYS': 0x20,
    'TVS_CHECKBOXES': 0x100,
    'LVS_REPORT': 0x1, 'LVS_SINGLESEL': 0x4, 'LVS_SHOWSELALWAYS': 0x8, 'LVS_OWNERDRAWFIXED': 0x400,
    'LVS_NOSORTHEADER': 0x8000,
}


def style_value(text, where):
    value = 0
    for token in text.split('|'):
        token = token.strip()
        if token.startswith('NOT '):
            continue  # cleared bits (NOT WS_VISIBLE) are the script's own business
        if token in STYLES:
            value |= STYLES[token]
        else:
            try:
                value |= int(token, 0)
            except ValueError:
                raise DataError(f'{where}: unknown style "{token}"') from None
    return value


def static_type(style):
    return style & 0x1F


def button_type(style):
    return style & 0xF


TEXT_STATICS = {0x0, 0x1, 0x2, 0xB, 0xC}
PICTURE_STATICS = {0x3, 0x7, 0x8, 0x9, 0xD, 0xE, 0x12}


def fit_text(cls, style):
    return cls == 'STATIC' and static_type(style) in TEXT_STATICS


def fit_picture(cls, style):
    return cls == 'STATIC' and static_type(style) in PICTURE_STATICS


def fit_icon(cls, style):
    return cls == 'STATIC' and static_type(style) in (0x3, 0xD, 0xE)


def fit_owner_button(cls, style):
    return cls == 'BUTTON' and button_type(style) == 0xB


# A kind-21 button may also be a plain push button: the system draws the words its template
# gives, where an owner-drawn face shows the control note ("..." for a control the note
# table does not list). A dialog's default button (OK) is one too when its press runs the
# actions of an option.
def fit_push_button(cls, style):
    # plain, default (a dialog's OK with actions of its own) or owner-drawn
    return cls == 'BUTTON' and button_type(style) in (0x0, 0x1, 0xB)


def owner_list(cls, style):
    return cls == 'LISTBOX' and style & 0x30


def owner_combo(cls, style):
    return cls == 'COMBOBOX' and style & 0x30


# The control-kind table: kind -> (what it is, whether a class and style fit it).
KINDS = {
    1: ('static text', fit_text), 5: ('static text', fit_text), 6: ('static text', fit_text),
    44: ('static text', fit_text), 45: ('static text', fit_text), 46: ('static text', fit_text),
    64: ('static text', fit_text), 65: ('static text', fit_text), 83: ('static text', fit_text),
    101: ('static text', fit_text), 102: ('static text', fit_text),
    2: ('picture', fit_picture),
    3: ('value icon', fit_icon),
    4: ('group frame', lambda c, s: c == 'BUTTON' and button_type(s) == 0x7),
    21: ('push button', fit_push_button),
    24: ('owner-drawn push button', fit_owner_button),
    22: ('check box', lambda c, s: c == 'BUTTON' and button_type(s) in (0x2, 0x3, 0x5, 0x6)),
    41: ('radio button', lambda c, s: c == 'BUTTON' and button_type(s) in (0x4, 0x9)),
    42: ('list box', lambda c, s: c == 'LISTBOX' and not s & 0x30),
    43: ('combo box', lambda c, s: c == 'COMBOBOX' and not s & 0x30 and s & 0x3 in (0x2, 0x3)),
    47: ('owner-drawn picture list', owner_list),
    48: ('owner-drawn combo box', owner_combo),
    49: ('check list', owner_list),
    50: ('preset list', owner_list),
    61: ('text edit', lambda c, s: c == 'EDIT'),
    62: ('text edit', lambda c, s: c == 'EDIT'),
    63: ('numeric edit', lambda c, s: c == 'EDIT'),
    23: ('spin scroll bar', lambda c, s: c == 'SCROLLBAR'),
    81: ('spin scroll bar', lambda c, s: c == 'SCROLLBAR'),
    82: ('slider', lambda c, s: c in ('SCROLLBAR', 'msctls_trackbar32')),
    84: ('painted slider', lambda c, s: c == 'SCROLLBAR' and not s & 0x1),
    85: ('track bar', lambda c, s: c == 'msctls_trackbar32'),
    104: ('tab control', lambda c, s: c == 'SysTabControl32'),
    105: ('tree view or list view', lambda c, s: c in ('SysTreeView32', 'SysListView32')),
}
assert len(KINDS) == 34

# Control ids the templates of the common dialogs and the message answers name.
CONTROL_NAMES = {
    'IDOK': 1, 'IDCANCEL': 2, 'IDYES': 6, 'IDNO': 7, 'IDCLOSE': 8, 'IDHELP': 9, 'IDC_STATIC': 0xFFFF,
    'stc1': 0x440, 'stc2': 0x441, 'stc3': 0x442, 'stc4': 0x443, 'lst1': 0x460, 'lst2': 0x461,
    'cmb1': 0x470, 'cmb2': 0x471, 'edt1': 0x480, 'chx1': 0x410, 'psh15': 0x40E,
}

DIALOG_FONT = '8,MS Shell Dlg'


def page_style(flags):
    if flags & 0x4:
        return 'DS_MODALFRAME|DS_3DLOOK|DS_CENTER|WS_POPUP|WS_CAPTION|WS_SYSMENU'
    if flags & 0xBF00:
        return 'DS_MODALFRAME|DS_3DLOOK|WS_POPUP|WS_CAPTION|WS_SYSMENU'
    return 'DS_3DLOOK|DS_CONTROL|WS_CHILD|WS_CAPTION'


# --- UI numbers --------------------------------------------------------------------------

def read_ui_numbers(path):
    """The option nodes the named-item table knows, by symbol and as a set of numbers:
    a row's own node, else its item's id."""
    by_symbol, known = {}, set()
    for where, c in read_tsv(path, 3):
        item = 0 if c[1] in ('', '-') else number(c[1], where)
        node = number(c[2], where) if c[2] else item
        if node:
            by_symbol.setdefault(c[0], node)
            known.add(node)
    return by_symbol, known


class UiNumbers:
    def __init__(self, by_symbol, known):
        self.by_symbol, self.known = by_symbol, known

    def resolve(self, text, where):
        if text in ('', '-', '0'):
            return 0
        if text in self.by_symbol:
            return self.by_symbol[text]
        try:
            value = int(text, 0)
        except ValueError:
            raise DataError(f'{where}: unknown UI number "{text}"') from None
        if value not in self.known:
            raise DataError(f'{where}: unknown UI number {value}')
        return value


# --- Pages and controls ------------------------------------------------------------------

class Page:
    __slots__ = ('id', 'ui', 'flags', 'name', 'help', 'cx', 'cy', 'title', 'controls', 'where', 'size')


class Control:
    __slots__ = ('page', 'ui', 'id', 'kind', 'help', 'hint', 'note', 'link', 'builtin', 'flags', 'lock_note',
                 'lock_item', 'extra', 'cls', 'style', 'style_text', 'rect', 'label', 'where', 'rects', 'state')


def read_pages(path, ui):
    pages = {}
    for where, c in read_tsv(path, 8, 8):
        p = Page()
        p.where = where
        p.id = number(c[0], where)
        p.ui = ui.resolve(c[1], where)
        p.flags = number(c[2], where)
        p.name = c[3]
        if not p.name.startswith('ZUD_'):
            raise DataError(f'{where}: page name "{p.name}" must begin with ZUD_')
        p.help = optional(c[4], where)
        size = c[5].split(',')
        if len(size) != 2:
            raise DataError(f'{where}: the size must read width,height')
        p.cx, p.cy = (number(s, where) for s in size)
        p.size = {'us': (p.cx, p.cy), 'gm': (p.cx, p.cy)}
        p.title = {'us': c[6], 'gm': c[7]}
        p.controls = []
        if p.id in pages:
            raise DataError(f'{where}: page {p.id} is listed twice')
        pages[p.id] = p
    return pages


def control_id(text, where):
    if text in CONTROL_NAMES:
        return CONTROL_NAMES[text]
    value = number(text, where, 'control id')
    if not 0 < value <= 0xFFFF:
        raise DataError(f'{where}: control id {value} outside 1-65535')
    return value


def read_controls(path, pages, ui):
    for where, c in read_tsv(path, 19, 18):
        k = Control()
        k.where = where
        k.page = number(c[0], where)
        page = pages.get(k.page)
        if page is None:
            raise DataError(f'{where}: page {k.page} is not in pages.tsv')
        k.id = control_id(c[2], where)
        if c[3] in ('', '-'):
            k.kind = None  # a template line without a control record (a label, a frame)
            if c[1] not in ('', '-') or any(x not in ('', '-', '0') for x in c[4:13]):
                raise DataError(f'{where}: a line without a kind carries no record fields')
        else:
            k.kind = number(c[3], where)
            if k.kind not in KINDS:
                raise DataError(f'{where}: kind {k.kind} is not in the control-kind table')
        k.ui = ui.resolve(c[1], where)
        k.help, k.hint, k.note = (optional(x, where) for x in c[4:7])
        k.link = link_value(c[7], where, ui)
        k.builtin = optional(c[8], where)
        k.flags = optional(c[9], where)
        k.lock_note, k.lock_item = optional(c[10], where), optional(c[11], where)
        k.extra = parse_extra(c[12], where, ui)
        k.cls = c[13]
        if not k.cls:
            raise DataError(f'{where}: no window class')
        k.style_text = c[14] or '0'
        k.style = style_value(k.style_text, where)
        if k.kind is not None and not KINDS[k.kind][1](k.cls, k.style):
            raise DataError(f'{where}: class {k.cls} with style {k.style_text} does not fit kind {k.kind} '
                            f'({KINDS[k.kind][0]})')
        rect = c[15].split(',')
        if len(rect) != 4:
            raise DataError(f'{where}: the rectangle must read x,y,width,height')
        k.rect = tuple(number(r, where) for r in rect)
        check_inside(k.rect, k.id, page, (page.cx, page.cy), where)
        k.rects = {'us': k.rect, 'gm': k.rect}
        k.label = {'us': c[16], 'gm': c[17] or c[16]}
        # "declared": hidden until the printer's description declares the control's option
        # (a control without an option node keeps the state of its record).
        if c[18] not in ('', 'declared'):
            raise DataError(f'{where}: shown must be empty or "declared"')
        if c[18] and (k.kind is None or k.ui == 0):
            raise DataError(f'{where}: only a control bound to an option can wait for it to be declared')
        k.state = 1 if c[18] else 0
        if k.kind is not None:
            for other in page.controls:
                if other.kind is not None and other.id == k.id:
                    raise DataError(f'{where}: control id {k.id} is used twice on page {page.id} '
                                    f'(first at {other.where})')
        page.controls.append(k)


def check_inside(rect, cid, page, size, where):
    x, y, cx, cy = rect
    if x < 0 or y < 0 or cx <= 0 or cy <= 0 or x + cx > size[0] or y + cy > size[1]:
        raise DataError(f'{where}: control {cid} at {x},{y},{cx},{cy} lies outside page {page.id} '
                        f'({size[0]} x {size[1]})')


def read_language_geometry(path, pages, language):
    """A language's own geometry where its texts need other room than the US ones: rows of
    page, control id (IDC_STATIC for a label line, then told apart by its US text), the US
    text or -, and the rectangle x,y,width,height; a row "page size - width,height" sizes the
    page. Ids, classes, styles and the tab order stay those of controls.tsv."""
    seen = set()
    for where, c in read_tsv(path, 4, 4):
        page = pages.get(number(c[0], where))
        if page is None:
            raise DataError(f'{where}: page {c[0]} is not in pages.tsv')
        parts = c[3].split(',')
        if c[1] == 'size':
            if len(parts) != 2:
                raise DataError(f'{where}: a page size reads width,height')
            page.size[language] = tuple(number(p, where) for p in parts)
            key = (page.id, 'size')
        else:
            cid = control_id(c[1], where)
            text = None if c[2] in ('', '-') else c[2]
            found = [k for k in page.controls if k.id == cid and (text is None or k.label['us'] == text)]
            if not found:
                raise DataError(f'{where}: page {page.id} has no control {c[1]}'
                                + (f' reading "{text}"' if text is not None else ''))
            if len(found) > 1:
                raise DataError(f'{where}: page {page.id} has {len(found)} lines {c[1]}'
                                + (f' reading "{text}"' if text is not None else '') + '; name one by its US text')
            if len(parts) != 4:
                raise DataError(f'{where}: the rectangle must read x,y,width,height')
            found[0].rects[language] = tuple(number(p, where) for p in parts)
            key = (page.id, found[0].where)
        if key in seen:
            raise DataError(f'{where}: the same control or page size is given twice')
        seen.add(key)
    # Every line must lie inside its page as this language sizes it.
    for page in pages.values():
        for k in page.controls:
            check_inside(k.rects[language], k.id, page, page.size[language], f'{path.name} (page {page.id})')


def link_value(text, where, ui):
    """A control id, or a UI number named by its symbol."""
    if text in ('', '-'):
        return 0
    if text in ui.by_symbol:
        return ui.by_symbol[text]
    value = number(text, where)
    if not -0x8000 <= value <= 0x7FFF:
        raise DataError(f'{where}: link {value} does not fit 16 bits')
    return value


def parse_extra(text, where, ui):
    """Extra data: 'kind:fields'. 1 and 8 list items or UI numbers; 3 line,page,picture;
    4 refuse,picture; 5 id=delta,...; 6 title=id id id;...; 9 caption,second,line;
    'items' a check list's item ids; 'summary:NAME' a summary list of summary.tsv."""
    if text in ('', '-'):
        return None
    head, _, body = text.partition(':')
    fields = [f.strip() for f in body.split(',')] if body else []
    if head == 'items':
        return ('items', [number(f, where) for f in fields])
    if head == 'summary':
        if len(fields) != 1 or not re.fullmatch(r'[A-Za-z0-9_]+', fields[0]):
            raise DataError(f'{where}: a summary block names one list')
        return ('summary', fields[0])
    kind = number(head, where, 'extra-data kind')
    if kind == 1:
        if len(fields) != 8:
            raise DataError(f'{where}: a kind-1 block has two words and six sources')
        return (1, [number(f, where) for f in fields])
    if kind == 8:
        if len(fields) != 14:
            raise DataError(f'{where}: a kind-8 block lists fourteen UI numbers')
        return (8, [ui.resolve(f, where) if f not in ('0', '') else 0 for f in fields])
    if kind == 3 and len(fields) == 3:
        return (3, [number(f, where) for f in fields])
    if kind == 4 and len(fields) == 2:
        return (4, [number(f, where) for f in fields])
    if kind == 9 and len(fields) == 3:
        return (9, [number(f, where) for f in fields])
    if kind == 5:
        rows = []
        for f in fields:
            cid, _, delta = f.partition('=')
            rows.append((control_id(cid, where), number(delta, where)))
        return (5, rows)
    if kind == 6:
        tabs = []
        for tab in body.split(';'):
            title, _, ids = tab.partition('=')
            tabs.append((number(title, where), [control_id(i, where) for i in ids.split()]))
        return (6, tabs)
    raise DataError(f'{where}: extra data "{text}" is not a block the kinds read')


# --- Optional tables ---------------------------------------------------------------------

def read_summaries(path, ui):
    """Summary lists: list name, label string id, switch node, value node (a UI symbol or
    number; 0 none), one row an entry in list order."""
    lists = {}
    for where, c in read_tsv(path, 4, 4):
        name = c[0]
        if not re.fullmatch(r'[A-Za-z0-9_]+', name):
            raise DataError(f'{where}: "{name}" is no list name')
        label = number(c[1], where, 'label')
        nodes = [0 if f in ('0', '-', '') else ui.resolve(f, where) & 0xFFFF for f in c[2:4]]
        if not 0 < label < 0x10000:
            raise DataError(f'{where}: label {label} is no string id')
        lists.setdefault(name, []).append((label, nodes[0], nodes[1]))
    return lists


def read_measure(path):
    rows = []
    for where, c in read_tsv(path, 3, 3):
        rows.append(tuple(number(x, where) for x in c))
    return rows


def read_pictures(path):
    rows = []
    for where, c in read_tsv(path, 7, 7):
        picture, x, y, flags, width, height = (number(x, where) for x in c[:6])
        rows.append((picture, x, y, flags, width, height, c[6]))
    return rows


def read_hotspots(path):
    rows = {'in': [], 'out': []}
    for where, c in read_tsv(path, 9, 6):
        if c[0] not in rows:
            raise DataError(f'{where}: a hot spot belongs to the "in" or the "out" picture')
        rect = c[1].split(',')
        if len(rect) != 4:
            raise DataError(f'{where}: the rectangle must read left,top,right,bottom')
        offsets = []
        for o in c[6].split(';') if c[6] else []:
            parts = o.split(':')
            if len(parts) != 3:
                raise DataError(f'{where}: an offset reads item:dx:dy')
            offsets.append(tuple(number(p, where) for p in parts))
        rows[c[0]].append(([number(r, where) for r in rect], optional(c[2], where), number(c[3], where),
                           optional(c[4], where), optional(c[5], where), offsets, c[7]))
    return rows


# --- Output ------------------------------------------------------------------------------

def c_name(text):
    if any(ord(ch) < 0x20 or ord(ch) > 0x7E or ch in '"\\' for ch in text):
        raise DataError(f'"{text}" holds a character the tables do not take')
    return f'"{text}"'


def emit_cpp(pages, table, measure, pictures, hotspots, summaries=None):
    out = ['// Generated by tools/gen/gen_pages.py. Do not edit.',
           '#include "zunt/items/control_blocks.h"',
           '#include "zunt/items/item_records.h"']
    if measure is not None or pictures is not None or hotspots is not None:
        out.append('#include "zunt/model/model_tables.h"')
    out += ['', 'namespace {', '']
    # The records hold no addresses as stored: each one is set by the table's function at the
    # first ask, so the loader writes none of these pages at a process's start.
    links = []
    for page in pages.values():
        for k in page.controls:
            if k.kind is None or k.extra is None:
                continue
            name = f'kExtra_{page.id}_{k.id}'
            kind, data = k.extra
            if kind == 'items':
                out.append(f'std::uint16_t {name}[] = {{{", ".join(map(str, data + [0]))}}};')
            elif kind == 'summary':
                rows = summaries.get(data) if summaries is not None else None
                if not rows:
                    raise DataError(f'{k.where}: summary list "{data}" is not in summary.tsv')
                cells = ', '.join(f'{{{label}, {switch}, {value}}}' for label, switch, value in rows)
                out.append(f'const SummaryEntry {name}_rows[] = {{{cells}}};')
                out.append(f'SummaryListBlock {name} = {{4, {len(rows)}, nullptr}};')
                links.append(f'{name}.entries = {name}_rows;')
            elif kind in (1, 8):
                out.append(f'std::uint16_t {name}[] = {{{kind}, {", ".join(str(v & 0xFFFF) for v in data)}}};')
            elif kind == 3:
                out.append(f'ScrollStepBlock {name} = {{3, {data[0]}, {data[1]}, {data[2]}}};')
            elif kind == 4:
                out.append(f'ListOptionBlock {name} = {{4, {data[0]}u, {data[1]}}};')
            elif kind == 9:
                out.append(f'CaptionBlock {name} = {{9, {data[0]}, {data[1]}, {data[2]}u}};')
            elif kind == 5:
                rows = ', '.join(f'{{{cid}, {delta}}}' for cid, delta in data)
                out.append(f'const StepGroupRow {name}_rows[] = {{{rows}}};')
                out.append(f'StepGroupBlock {name} = {{5, {len(data)}, nullptr}};')
                links.append(f'{name}.rows = {name}_rows;')
            elif kind == 6:
                for i, (_, ids) in enumerate(data):
                    out.append(f'const std::uint16_t {name}_tab{i}[] = {{{", ".join(map(str, ids or [0]))}}};')
                    links.append(f'{name}_rows[{i}].controlIds = {name}_tab{i};')
                rows = ', '.join(f'{{{title}, {len(ids)}, nullptr}}' for title, ids in data)
                out.append(f'TabPageRow {name}_rows[] = {{{rows}}};')
                out.append(f'TabPagesBlock {name} = {{6, {len(data)}, nullptr}};')
                links.append(f'{name}.tabs = {name}_rows;')
    out.append('')
    for page in pages.values():
        records = [k for k in page.controls if k.kind is not None]
        if not records:
            continue
        out.append(f'ControlRecord kControls_{page.id}[] = {{')
        for i, k in enumerate(records):
            if k.extra:
                amp = '' if k.extra[0] in ('items', 1, 8) else '&'
                links.append(f'kControls_{page.id}[{i}].extra = {amp}kExtra_{page.id}_{k.id};')
            out.append(f'    {{{k.ui}, {k.id}, {k.kind}, 0, {k.help}, {k.hint}, {k.note}, {k.link}, 0, {k.builtin}, '
                       f'0, nullptr, nullptr, nullptr, nullptr, 0x{k.flags:X}u, {k.state}, nullptr, 0, {k.lock_note}, '
                       f'{k.lock_item}}},')
        out.append('};')
    out.append(f'PageRecord kPages[{max(len(pages), 1)}] = {{')
    for i, page in enumerate(pages.values()):
        records = [k for k in page.controls if k.kind is not None]
        links.append(f'kPages[{i}].name = {c_name(page.name)};')
        if records:
            links.append(f'kPages[{i}].controls = kControls_{page.id};')
        out.append(f'    {{{page.id}, {page.ui}, 0x{page.flags:X}, nullptr, {page.help}u, nullptr, {len(records)}, '
                   f'nullptr, 0}},')
    out += ['};', '', f'PageTable kTable = {{{len(pages)}, nullptr}};', '',
            'void SetAddresses() {'] + [f'    {line}' for line in links] + ['    kTable.rows = kPages;', '}', '',
            '}  // namespace', '',
            f'PageTable& {table}() {{',
            '    static const bool set = (SetAddresses(), true);',
            '    (void)set;',
            '    return kTable;',
            '}', '']
    if measure is not None:
        out.append('extern const MeasureItemRow g_measureItemRows[] = {')
        out += [f'    {{{a}, {b}, {c}}},' for a, b, c in measure] + ['    {0, 0, 0},', '};', '']
    if pictures is not None:
        out.append('extern const BitmapPlacementRow g_bitmapPlacementRows[] = {')
        out += [f'    {{{p}, 0, {x}, {y}, 0x{f:X}u, {w}, {h}, 0, 0, 0}},  // {note}'
                for p, x, y, f, w, h, note in pictures]
        out += ['    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},', '};', '']
    if hotspots is not None:
        for side in ('in', 'out'):
            for i, row in enumerate(hotspots[side]):
                if row[5]:
                    offs = ', '.join(f'{{{a}, {b}, {c}}}' for a, b, c in row[5])
                    out.append(f'const HotSpotOffset k{side}Offsets{i}[] = {{{offs}, {{0, 0, 0}}}};')
            out.append(f'extern const HotSpotRow g_{side}TrayHotSpots[] = {{')
            for i, (r, cond, value, match, match_value, offs, note) in enumerate(hotspots[side]):
                ptr = f'k{side}Offsets{i}' if offs else 'nullptr'
                out.append(f'    {{{{{r[0]}, {r[1]}, {r[2]}, {r[3]}}}, {cond}, {value}, {match}, {match_value}, {ptr}}},'
                           f'  // {note}')
            out += ['    {{0, 0, 0, 0}, 0, 0, 0, 0, nullptr},', '};', '']
    return '\n'.join(out)


def script_text(text):
    return '"' + text.replace('"', '""') + '"'


def emit_dialogs(pages, language):
    out = [f'# Generated by tools/gen/gen_pages.py (language "{language}"). Do not edit.']
    for page in pages.values():
        cx, cy = page.size[language]
        out += ['', f'[Dialog {page.id}]', f'Style={page_style(page.flags)}', f'Rect=0,0,{cx},{cy}',
                f'Caption={page.title[language]}', f'Font={DIALOG_FONT}']
        for k in page.controls:
            label = k.label[language]
            text = label[1:] if label.startswith('#') and label[1:].isdigit() else script_text(label)
            x, y, cx, cy = k.rects[language]
            out.append(f'Control={text},{k.id},{k.cls},{k.style_text},{x},{y},{cx},{cy}')
    return '\n'.join(out) + '\n'


def main(argv):
    args = argv[1:]
    table = 'CtxTemplatePageTable'
    if '--table' in args:
        i = args.index('--table')
        table = args[i + 1]
        del args[i:i + 2]
    if len(args) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    data, symbols, out_dir = Path(args[0]), Path(args[1]), Path(args[2])
    try:
        ui = UiNumbers(*read_ui_numbers(symbols))
        pages = read_pages(data / 'pages.tsv', ui)
        read_controls(data / 'controls.tsv', pages, ui)
        if (data / 'controls_gm.tsv').exists():
            read_language_geometry(data / 'controls_gm.tsv', pages, 'gm')
        measure = read_measure(data / 'measure.tsv') if (data / 'measure.tsv').exists() else None
        pictures = read_pictures(data / 'pictures.tsv') if (data / 'pictures.tsv').exists() else None
        hotspots = read_hotspots(data / 'hotspots.tsv') if (data / 'hotspots.tsv').exists() else None
        summaries = read_summaries(data / 'summary.tsv', ui) if (data / 'summary.tsv').exists() else None
        files = {'page_tables.cpp': emit_cpp(pages, table, measure, pictures, hotspots, summaries),
                 'dialogs_us.strings': emit_dialogs(pages, 'us'),
                 'dialogs_gm.strings': emit_dialogs(pages, 'gm')}
    except DataError as e:
        print(f'gen_pages.py: error: {e}', file=sys.stderr)
        return 1
    out_dir.mkdir(parents=True, exist_ok=True)
    for name, text in files.items():
        path = out_dir / name
        # Unchanged outputs keep their time stamps, so a configure run rebuilds nothing.
        if not path.exists() or path.read_text(encoding='utf-8') != text:
            path.write_text(text, encoding='utf-8')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
