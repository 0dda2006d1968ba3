#!/usr/bin/env python3
"""The item-table generator refuses data that would break the record's layout."""
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

GENERATOR = Path(sys.argv.pop(1))
DATA = Path(sys.argv.pop(1))


def run_with(edit, symbols=None, maps=None):
    """Runs the generator over a copy of the data whose item rows edit(cells) may change
    and whose symbol and map texts symbols(text) and maps(text) may rewrite."""
    with tempfile.TemporaryDirectory() as tmp:
        data = Path(tmp) / 'data'
        shutil.copytree(DATA, data)
        if symbols:
            (data / 'symbols.tsv').write_text(symbols((data / 'symbols.tsv').read_text()))
        if maps:
            (data / 'maps.tsv').write_text(maps((data / 'maps.tsv').read_text()))
        lines = (data / 'items.tsv').read_text().split('\n')
        for i, line in enumerate(lines):
            if line and not line.startswith('#'):
                cells = line.split('\t') + [''] * 11
                edit(cells)
                lines[i] = '\t'.join(cells[:11]).rstrip('\t')
        (data / 'items.tsv').write_text('\n'.join(lines))
        done = subprocess.run([sys.executable, str(GENERATOR), str(data), str(Path(tmp) / 'out')],
                              capture_output=True, text=True)
        return done.returncode, done.stderr


def on(item_id, *changes):
    """Sets columns of one item row: on(id, column, value, column, value, ...)."""
    def edit(cells):
        if cells[0] == str(item_id):
            for column, value in zip(changes[::2], changes[1::2]):
                cells[column] = value
    return edit


class GeneratorChecks(unittest.TestCase):
    def test_the_data_source_passes(self):
        self.assertEqual(run_with(lambda cells: None), (0, ''))

    def test_refused_data(self):
        cases = [
            ('a pinned row on top of another', on(36, 3, '368'), 'overlaps item 35'),
            ('a member past its section', on(1452, 3, '3570'), 'outside bytes'),
            ('a private item in the header', on(100, 3, '300'), 'outside bytes 368-1187'),
            ('a type count that changes', on(36, 5, 'i8'), 'value-type counts'),
            ('a bit used twice', on(56, 3, '436', 5, 'bit0'), 'repeats bit 0'),
            ('a lost storage name', on(209, 7, ''), 'storage-kind counts'),
            ('a map that does not exist', on(8, 10, 'nosuchmap'), 'unknown map'),
            ('a width that does not fit the type', on(35, 4, '2'), 'needs size 1'),
        ]
        for what, edit, message in cases:
            with self.subTest(what):
                code, err = run_with(edit)
                self.assertEqual(code, 1)
                self.assertIn(message, err)

    def test_refused_option_nodes(self):
        # A node names one option; the buttons' answer numbers may be shared only by an
        # option listed before them, so that a lookup by node finds the option.
        cases = [
            ('an option after the button of its node', lambda t: t + 'ZUD_Late\t9\t\n', 'must come before it'),
            ('two options on one node', lambda t: t + 'ZUD_Other\t-\t2001\n', 'names another option'),
        ]
        for what, symbols, message in cases:
            with self.subTest(what):
                code, err = run_with(lambda cells: None, symbols)
                self.assertEqual(code, 1)
                self.assertIn(message, err)

    def test_refused_value_maps(self):
        # Each map holds the rows the item table states for its item, in each list, and
        # the number of items with a map stays as stated.
        def drop_row(name, stored, part='1'):
            return lambda t: t.replace(f'{name}\t{part}\t{stored}\t', '#', 1)
        cases = [
            ('a paper row missing', {'maps': drop_row('papersize', 449)}, 'has 185 + 0 rows, 186 + 0'),
            ('an extra paper row', {'maps': lambda t: t + 'papersize\t1\t600\t65535\n'}, 'has 187 + 0 rows'),
            ('a landscape N-up row missing', {'maps': drop_row('nuptype', 33, '2')}, 'has 43 + 42 rows, 43 + 43'),
            ('a duplex map without its landscape list',
             {'maps': lambda t: '\n'.join(l for l in t.split('\n') if not l.startswith('duplextype\t2'))},
             'has 10 + 0 rows, 10 + 10'),
            ('a stated map taken away', {'edit': on(53, 10, '')}, '140 item rows carry a value map'),
            ('a stated item on another map', {'edit': on(8, 10, 'traypaper')}, 'has 52 + 0 rows, 186 + 0'),
            ('one map too many', {'edit': on(923, 10, 'papersource')}, '142 item rows carry a value map, 141'),
        ]
        for what, change, message in cases:
            with self.subTest(what):
                code, err = run_with(change.get('edit', lambda cells: None), maps=change.get('maps'))
                self.assertEqual(code, 1)
                self.assertIn(message, err)


if __name__ == '__main__':
    unittest.main()
