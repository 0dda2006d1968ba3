#!/usr/bin/env python3
"""Checks the layers of the core's headers.

The folders of code64/common form layers, listed lowest first in ZUNT_CORE_LAYERS of
code64/common/CMakeLists.txt; the shared headers (code64/include, all under zunt/) come
right after the first of them, core/. A header may include headers of its own layer, of
an earlier one and of the stand-in; never of a later layer.
The include roots must not share a top-level name, so that an include names one file.

Usage: check_layers.py [REPO]   (prints each breach; exit status 1 when there is one)
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def core_layers(repo):
    text = open(os.path.join(repo, 'code64/common/CMakeLists.txt'), encoding='utf-8').read()
    found = re.search(r'set\(ZUNT_CORE_LAYERS\s+([^)]*)\)', text)
    if not found:
        sys.exit('check_layers: no ZUNT_CORE_LAYERS in code64/common/CMakeLists.txt')
    return found.group(1).split()


def top_names(folder):
    return {name for name in os.listdir(folder) if not name.startswith('.') and name != 'CMakeLists.txt'}


def headers(folder):
    for parent, _, files in os.walk(folder):
        for name in sorted(files):
            if name.endswith('.h'):
                yield os.path.join(parent, name)


def main():
    repo = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..'))
    common = os.path.join(repo, 'code64/common')
    shared = os.path.join(repo, 'code64/include')
    platform = os.path.join(repo, 'code64/platform')
    layers = core_layers(repo)
    layers = layers[:1] + ['zunt'] + layers[1:]
    rank = {name: i for i, name in enumerate(layers)}
    breaches = []

    folders = {n for n in top_names(common) if os.path.isdir(os.path.join(common, n))}
    for name in sorted(folders - set(layers) | (folders & {'zunt'})):
        breaches.append(f'code64/common/{name}/ is in no layer of ZUNT_CORE_LAYERS')
    roots = {'code64/common': folders, 'code64/include': top_names(shared), 'code64/platform': top_names(platform)}
    if roots['code64/include'] != {'zunt'}:
        breaches.append('code64/include holds more than zunt/: ' + ' '.join(sorted(roots['code64/include'] - {'zunt'})))
    names = sorted(roots)
    for i, a in enumerate(names):
        for b in names[i + 1:]:
            for shared_name in sorted(roots[a] & roots[b]):
                breaches.append(f'{shared_name} is a top-level name of both {a} and {b}')

    for path in headers(common):
        own = os.path.relpath(path, common).split(os.sep)[0]
        if own not in rank:
            continue  # reported above
        for target in INCLUDE.findall(open(path, encoding='utf-8').read()):
            first = target.split('/')[0]
            if first in rank and rank[first] > rank[own]:
                breaches.append(f'{os.path.relpath(path, repo)} includes {target} from the later layer {first}/')
    for path in headers(shared):
        for target in INCLUDE.findall(open(path, encoding='utf-8').read()):
            first = target.split('/')[0]
            if first in rank and rank[first] > rank['zunt']:
                breaches.append(f'{os.path.relpath(path, repo)} includes {target} from the later layer {first}/')

    for line in breaches:
        print(line)
    if breaches:
        return 1
    print(f'layers hold: {" < ".join(layers)}')
    return 0


if __name__ == '__main__':
    sys.exit(main())
