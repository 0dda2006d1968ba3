#!/usr/bin/env python3
"""Checks that the stand-in's list of departures from Windows names the files that carry
a departure marker, and no others.

A departure is marked in code64/platform by `ZUNT-DEPARTURE:` or, in the window system,
by `Stand-in (not Windows)`. The section "### Departures from Windows" of
docs/architecture.md names each such file by its path under code64/platform.

Usage: check_departures.py [REPO]   (prints each difference; exit status 1 when there is one)
"""
import os
import re
import sys

MARKER = re.compile(r'ZUNT-DEPARTURE:|Stand-in \(not Windows\)')
NAMED = re.compile(r'\b([a-z_]+/[a-z_0-9]+\.(?:cpp|h))\b')


def marked_files(platform):
    found = set()
    for parent, _, files in os.walk(platform):
        for name in files:
            if name.endswith(('.cpp', '.h')):
                path = os.path.join(parent, name)
                if MARKER.search(open(path, encoding='utf-8').read()):
                    found.add(os.path.relpath(path, platform).replace(os.sep, '/'))
    return found


def listed_files(architecture):
    text = open(architecture, encoding='utf-8').read()
    found = re.search(r'^### Departures from Windows\n(.*?)(?=^#|\Z)', text, re.MULTILINE | re.DOTALL)
    if not found:
        sys.exit('check_departures: no section "### Departures from Windows" in docs/architecture.md')
    return set(NAMED.findall(found.group(1)))


def main():
    repo = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..'))
    marked = marked_files(os.path.join(repo, 'code64/platform'))
    listed = listed_files(os.path.join(repo, 'docs/architecture.md'))
    differences = [f'code64/platform/{name} carries a departure marker but is not in the list' for name in sorted(marked - listed)]
    differences += [f'{name} is in the list but carries no departure marker' for name in sorted(listed - marked)]
    for line in differences:
        print(line)
    if differences:
        return 1
    print(f'the departures list names the {len(marked)} files that carry a marker')
    return 0


if __name__ == '__main__':
    sys.exit(main())
