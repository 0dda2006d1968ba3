#!/usr/bin/env python3
"""The page generator takes the package's and the tests' pages and refuses broken rows,
naming the file and line."""
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

GENERATOR = Path(sys.argv.pop(1))
SYMBOLS = Path(sys.argv.pop(1))
SOURCES = [Path(p) for p in sys.argv[1:]]
del sys.argv[1:]
TEST_PAGES = SOURCES[-1]


def run(data, table='g_testPages'):
    with tempfile.TemporaryDirectory() as out:
        done = subprocess.run([sys.executable, str(GENERATOR), str(data), str(SYMBOLS), out, '--table', table],
                              capture_output=True, text=True)
        files = {p.name: p.read_text(encoding='utf-8') for p in Path(out).iterdir()}
        return done.returncode, done.stderr, files


def run_with(file, line):
    """Runs the generator over the test pages with one more line at the end of `file`; returns
    the exit code, the error and the number of the added line."""
    with tempfile.TemporaryDirectory() as tmp:
        data = Path(tmp) / 'data'
        shutil.copytree(TEST_PAGES, data)
        path = data / file
        text = path.read_text(encoding='utf-8') if path.exists() else ''
        if text and not text.endswith('\n'):
            text += '\n'
        number = text.count('\n') + 1
        path.write_text(text + line.replace('^', '\t') + '\n', encoding='utf-8')
        code, err, _ = run(data)
        return code, err, number


class PageGenerator(unittest.TestCase):
    def test_the_sources_pass(self):
        for source in SOURCES:
            with self.subTest(str(source)):
                code, err, files = run(source)
                self.assertEqual((code, err), (0, ''))
                self.assertEqual(sorted(files), ['dialogs_gm.strings', 'dialogs_us.strings', 'page_tables.cpp'])

    def test_dialog_sections_carry_each_language(self):
        _, _, files = run(TEST_PAGES)
        self.assertIn('[Dialog 4031]\nStyle=DS_3DLOOK|DS_CONTROL|WS_CHILD|WS_CAPTION\nRect=0,0,252,218\n'
                      'Caption=Limitation\n', files['dialogs_us.strings'])
        self.assertIn('Caption=Einschränkung\n', files['dialogs_gm.strings'])
        self.assertIn('Control="Tonersparmodus",2127,BUTTON,BS_AUTOCHECKBOX|WS_TABSTOP,27,7,120,10',
                      files['dialogs_gm.strings'])
        # A modal sub-dialog is a popup; a template-only line has no control record.
        self.assertIn('[Dialog 1019]\nStyle=DS_MODALFRAME|DS_3DLOOK|DS_CENTER|WS_POPUP', files['dialogs_us.strings'])
        self.assertIn('{1019, 21019, 0x4, nullptr, 119u, nullptr, 2, nullptr, 0}', files['page_tables.cpp'])
        self.assertIn('kPages[3].name = "ZUD_IDD_DIALOG_PRINTTYPE";\n    kPages[3].controls = kControls_1019;',
                      files['page_tables.cpp'])

    def test_german_geometry_applies_to_the_german_templates_only(self):
        with tempfile.TemporaryDirectory() as tmp:
            data = Path(tmp) / 'data'
            shutil.copytree(TEST_PAGES, data)
            (data / 'controls.tsv').write_text((data / 'controls.tsv').read_text(encoding='utf-8') +
                                               '4031\t-\tIDC_STATIC\t-\t\t\t\t\t\t\t\t\t\tSTATIC\tSS_LEFT\t'
                                               '27,60,40,8\tLimit:\tEinschränkung:\n', encoding='utf-8')
            (data / 'controls_gm.tsv').write_text('# German\n4031\tsize\t-\t260,218\n'
                                                  '4031\t2127\t-\t27,7,150,10\n'
                                                  '4031\tIDC_STATIC\tLimit:\t27,60,70,8\n', encoding='utf-8')
            code, err, files = run(data)
        self.assertEqual((code, err), (0, ''))
        us, gm = files['dialogs_us.strings'], files['dialogs_gm.strings']
        self.assertIn('Control="Save toner",2127,BUTTON,BS_AUTOCHECKBOX|WS_TABSTOP,27,7,120,10', us)
        self.assertIn('Control="Tonersparmodus",2127,BUTTON,BS_AUTOCHECKBOX|WS_TABSTOP,27,7,150,10', gm)
        self.assertIn('Control="Limit:",65535,STATIC,SS_LEFT,27,60,40,8', us)
        self.assertIn('Control="Einschränkung:",65535,STATIC,SS_LEFT,27,60,70,8', gm)
        self.assertIn('[Dialog 4031]\nStyle=DS_3DLOOK|DS_CONTROL|WS_CHILD|WS_CAPTION\nRect=0,0,252,218\n', us)
        self.assertIn('[Dialog 4031]\nStyle=DS_3DLOOK|DS_CONTROL|WS_CHILD|WS_CAPTION\nRect=0,0,260,218\n', gm)

    def test_refused_german_geometry(self):
        cases = [
            ('a control the page lacks', '4031^2999^-^27,7,150,10', 'page 4031 has no control 2999'),
            ('a label the page lacks', '4031^IDC_STATIC^Nothing^27,7,150,10',
             'page 4031 has no control IDC_STATIC reading "Nothing"'),
            ('a page that is not listed', '4999^2127^-^27,7,150,10', 'page 4999 is not in pages.tsv'),
            ('a short rectangle', '4031^2127^-^27,7,150', 'the rectangle must read x,y,width,height'),
            ('a control past the edge', '4031^2127^-^200,7,150,10',
             'control 2127 at 200,7,150,10 lies outside page 4031 (252 x 218)'),
        ]
        for what, line, message in cases:
            with self.subTest(what):
                code, err, number = run_with('controls_gm.tsv', line)
                self.assertEqual(code, 1, err)
                self.assertIn(message, err)

    def test_refused_rows(self):
        ok = '^^^^^^^^^^BUTTON^BS_AUTOCHECKBOX^27,50,120,10^Label^Etikett'
        cases = [
            ('an unknown UI number by symbol', 'controls.tsv', '4031^ZUD_NoSuchOption^2200^22' + ok,
             'unknown UI number "ZUD_NoSuchOption"'),
            ('an unknown UI number by value', 'controls.tsv', '4031^17^2200^22' + ok, 'unknown UI number 17'),
            ('an unknown page UI number', 'pages.tsv', '4091^ZUD_IDD_NOSUCH^0x1^ZUD_IDD_X^1^252,218^X^X',
             'unknown UI number "ZUD_IDD_NOSUCH"'),
            ('a control id twice on a page', 'controls.tsv', '4031^ZUD_TonerSave^2127^22' + ok,
             'control id 2127 is used twice on page 4031'),
            ('a kind outside the table', 'controls.tsv', '4031^-^2200^7' + ok, 'kind 7 is not in the control-kind table'),
            ('a class unfit for the kind', 'controls.tsv',
             '4031^-^2200^43^^^^^^^^^^EDIT^ES_LEFT^27,50,120,10^^', 'class EDIT with style ES_LEFT does not fit kind 43'),
            ('a style unfit for the kind', 'controls.tsv',
             '4031^-^2200^41^^^^^^^^^^BUTTON^BS_AUTOCHECKBOX^27,50,120,10^^',
             'class BUTTON with style BS_AUTOCHECKBOX does not fit kind 41'),
            ('a picture drawn as text', 'controls.tsv', '4031^-^2200^2^^^^^^^^^^STATIC^SS_LEFT^27,50,20,20^^',
             'class STATIC with style SS_LEFT does not fit kind 2'),
            ('a control past the right edge', 'controls.tsv', '4031^-^2200^22' + ok.replace('27,50,120', '200,50,60'),
             'control 2200 at 200,50,60,10 lies outside page 4031 (252 x 218)'),
            ('a control above the page', 'controls.tsv', '4031^-^2200^22' + ok.replace('27,50', '27,-2'),
             'control 2200 at 27,-2,120,10 lies outside page 4031'),
            ('a control of a page that is not listed', 'controls.tsv', '4999^-^2200^22' + ok,
             'page 4999 is not in pages.tsv'),
            ('an unknown style', 'controls.tsv', '4031^-^2200^22' + ok.replace('BS_AUTOCHECKBOX', 'BS_SHINY'),
             'unknown style "BS_SHINY"'),
            ('extra data no kind reads', 'controls.tsv', '4031^-^2200^22^^^^^^^^^7:1^BUTTON^BS_AUTOCHECKBOX^27,50,120,10^^',
             'extra data "7:1" is not a block the kinds read'),
            ('a label waiting for an option', 'controls.tsv', '4031^-^2200^22' + ok + '^declared',
             'only a control bound to an option can wait for it to be declared'),
            ('an unknown word for shown', 'controls.tsv', '4031^ZUD_TonerSave^2200^22' + ok + '^hidden',
             'shown must be empty or "declared"'),
        ]
        for what, file, line, message in cases:
            with self.subTest(what):
                code, err, number = run_with(file, line)
                self.assertEqual(code, 1, err)
                self.assertIn(f'{file}:{number}: {message}', err)


if __name__ == '__main__':
    unittest.main()
