#!/usr/bin/env python3
"""Checks that include blocks follow the include rules of the root .clang-format.

A block is a run of #include lines, blank lines between them allowed; any other line ends
it. In a block come first a source file's own header (its name's stem equals the
file's), then each category of IncludeCategories in the order of its priority, each
sorted case-sensitively and set off from the next by one blank line. The categories are
read from .clang-format, so the check and the formatter keep one rule; the stand-in's
category must name every area of code64/platform.

Usage: check_includes.py [--fix] REPO FOLDER... [--skip=FOLDER]...   (FOLDER relative to
REPO; prints each file out of order, exit status 1 when there is one). --fix puts the
blocks in order with clang-format, touching the include lines alone. --skip leaves a
folder out, such as the small trees the tests of the checks plant out of order.
"""
import os
import re
import subprocess
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"][^>"]*[>"])')
SOURCE_SUFFIXES = ('.cpp', '.cc', '.c')


def read_rules(repo):
    """The categories [(regex, priority)] and the main-header suffix rule of .clang-format."""
    categories = []
    main_suffix = '(Test)?$'
    regex = None
    for line in open(os.path.join(repo, '.clang-format'), encoding='utf-8'):
        found = re.match(r"\s*-\s*Regex:\s*'(.*)'\s*$", line)
        if found:
            regex = found.group(1).replace("''", "'")
            continue
        found = re.match(r'\s*Priority:\s*(-?\d+)\s*$', line)
        if found and regex is not None:
            categories.append((re.compile(regex), int(found.group(1))))
            regex = None
            continue
        found = re.match(r"\s*IncludeIsMainRegex:\s*'(.*)'\s*$", line)
        if found:
            main_suffix = found.group(1)
    if not categories:
        sys.exit('check_includes: no IncludeCategories in .clang-format')
    return categories, re.compile(main_suffix)


def priority(target, categories):
    for regex, value in categories:
        if regex.search(target):
            return value
    return 1 << 31


def is_main(path, target, main_suffix):
    if not path.endswith(SOURCE_SUFFIXES):
        return False
    file_stem = os.path.splitext(os.path.basename(path))[0]
    header_stem = os.path.splitext(os.path.basename(target[1:-1]))[0]
    return (file_stem.lower().startswith(header_stem.lower())
            and main_suffix.fullmatch(file_stem[len(header_stem):]) is not None)


def blocks(lines):
    """(first, last) line indexes of each include block; a line that is neither an include
    nor blank ends one."""
    start = last = None
    for i, line in enumerate(lines):
        if INCLUDE.match(line):
            if start is None:
                start = i
            last = i
        elif line.strip() and start is not None:
            yield start, last
            start = None
    if start is not None:
        yield start, last


def expected_block(path, block, categories, main_suffix, first_block):
    """The block in order; only the first block of a file can hold its own header, and
    only the first include that could be it is."""
    entries = []
    main_found = not first_block
    for line in block:
        if not line.strip():
            continue
        target = INCLUDE.match(line).group(1)
        if not main_found and is_main(path, target, main_suffix):
            rank, main_found = 0, True
        else:
            rank = priority(target, categories)
        entries.append((rank, target, line))
    entries.sort(key=lambda e: (e[0], e[1]))
    out = []
    for i, (rank, _, line) in enumerate(entries):
        if i and rank != entries[i - 1][0]:
            out.append('')
        out.append(line)
    return out


def files(repo, folders, skipped):
    skipped = {os.path.normpath(os.path.join(repo, folder)) for folder in skipped}
    for folder in folders:
        for parent, subfolders, names in os.walk(os.path.join(repo, folder)):
            subfolders[:] = [s for s in subfolders if os.path.normpath(os.path.join(parent, s)) not in skipped]
            for name in sorted(names):
                if name.endswith(('.h', '.cpp')):
                    yield os.path.join(parent, name)


def main():
    args = sys.argv[1:]
    fix = bool(args) and args[0] == '--fix'
    if fix:
        args = args[1:]
    skipped = [a[len('--skip='):] for a in args if a.startswith('--skip=')]
    args = [a for a in args if not a.startswith('--skip=')]
    if len(args) < 2:
        sys.exit(__doc__)
    repo, folders = os.path.abspath(args[0]), args[1:]
    categories, main_suffix = read_rules(repo)

    problems = []
    # Every area of the stand-in is in the stand-in's category (resources/ by its own
    # headers: the interface library has a resources folder too).
    platform = os.path.join(repo, 'code64/platform')
    stand_in = priority('"windows.h"', categories)
    for area in sorted(os.listdir(platform)) if os.path.isdir(platform) else []:
        if not os.path.isdir(os.path.join(platform, area)):
            continue
        probe = '"resources/winres.h"' if area == 'resources' else f'"{area}/{area}.h"'
        if priority(probe, categories) != stand_in:
            problems.append(f'.clang-format: the stand-in\'s area {area}/ is not in the stand-in\'s category')

    for path in files(repo, folders, skipped):
        lines = open(path, encoding='utf-8').read().split('\n')
        spans = []
        for n, (first, last) in enumerate(blocks(lines)):
            block = lines[first:last + 1]
            targets = [INCLUDE.match(line).group(1) for line in block if line.strip()]
            if len(set(targets)) != len(targets):
                problems.append(f'{os.path.relpath(path, repo)}:{first + 1}: an include named twice')
            if block != expected_block(path, block, categories, main_suffix, n == 0):
                spans.append((first + 1, last + 1))
        if not spans:
            continue
        if fix:
            command = ['clang-format', '-i', '--style=file'] + [f'--lines={a}:{b}' for a, b in spans] + [path]
            subprocess.run(command, check=True)
        else:
            problems.append(f'{os.path.relpath(path, repo)}:{spans[0][0]}: includes out of order '
                            '(own header, the project\'s, the stand-in\'s, the standard library\'s)')

    for line in problems:
        print(line)
    if problems:
        return 1
    print('include blocks in order')
    return 0


if __name__ == '__main__':
    sys.exit(main())
