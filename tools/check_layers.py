#!/usr/bin/env python3
"""Checks the layers of the core and what the deliverables include.

The folders of code64/common form layers, listed lowest first in ZUNT_CORE_LAYERS of
code64/common/CMakeLists.txt; the shared headers (code64/include, all under zunt/) come
right after the first of them, core/. A header or source of the core may include headers
of its own layer, of an earlier one and of the stand-in; never of a later layer.
The include roots must not share a top-level name, so that an include names one file.

The deliverables (code64/gr64, code64/ui64, code64/exclude) include their own headers,
the core's (code64/common, code64/include, the generated item ids) and the stand-in's
public headers (ZUNTWIN_PUBLIC_HEADERS of code64/platform/CMakeLists.txt), nothing else.

Where a lower layer needs a call of a higher one, the higher layer installs it as a hook
at start; there is no list of exceptions.

Outside the stand-in, the core, the deliverables and the tools make no folders
themselves (the host layer's MakeHostFolders makes them); the host programs
(tools/zunthost, tools/zuntpdf) free no module and close no descriptor themselves (the
core's ScopedModule and the host layer's UniqueFd own them).

Usage: check_layers.py [REPO]   (prints each breach; exit status 1 when there is one)
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
FOLDER_MAKER = re.compile(r'\bcreate_director(?:y|ies)\s*\(')
MODULE_FREE = re.compile(r'(?<![\w.>:])FreeLibrary\s*\(')
DESCRIPTOR_CLOSE = re.compile(r'(?<![\w.>])(?:::)?close\s*\(')
HOST_PROGRAMS = ('tools/zunthost', 'tools/zuntpdf')
DELIVERABLES = ('code64/gr64', 'code64/ui64', 'code64/exclude')
GENERATED = {'items/item_ids.h'}


def core_layers(repo):
    text = open(os.path.join(repo, 'code64/common/CMakeLists.txt'), encoding='utf-8').read()
    found = re.search(r'set\(ZUNT_CORE_LAYERS\s+([^)]*)\)', text)
    if not found:
        sys.exit('check_layers: no ZUNT_CORE_LAYERS in code64/common/CMakeLists.txt')
    return found.group(1).split()


def public_platform_headers(repo):
    path = os.path.join(repo, 'code64/platform/CMakeLists.txt')
    if not os.path.exists(path):
        return set()
    found = re.search(r'set\(ZUNTWIN_PUBLIC_HEADERS\s+([^)]*)\)', open(path, encoding='utf-8').read())
    return set(found.group(1).split()) if found else set()


def top_names(folder):
    if not os.path.isdir(folder):
        return set()
    return {name for name in os.listdir(folder) if not name.startswith('.') and name != 'CMakeLists.txt'}


def sources(folder):
    for parent, _, files in os.walk(folder):
        for name in sorted(files):
            if name.endswith(('.h', '.cpp')):
                yield os.path.join(parent, name)


def includes(path):
    return INCLUDE.findall(open(path, encoding='utf-8').read())


def main():
    repo = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..'))
    common = os.path.join(repo, 'code64/common')
    shared = os.path.join(repo, 'code64/include')
    platform = os.path.join(repo, 'code64/platform')
    layers = core_layers(repo)
    layers = layers[:1] + ['zunt'] + layers[1:]
    rank = {name: i for i, name in enumerate(layers)}
    breaches = []
    upward = set()

    folders = {n for n in top_names(common) if os.path.isdir(os.path.join(common, n))}
    for name in sorted(folders - set(layers) | (folders & {'zunt'})):
        breaches.append(f'code64/common/{name}/ is in no layer of ZUNT_CORE_LAYERS')
    roots = {'code64/common': folders, 'code64/include': top_names(shared), 'code64/platform': top_names(platform)}
    if roots['code64/include'] - {'zunt'}:
        breaches.append('code64/include holds more than zunt/: ' + ' '.join(sorted(roots['code64/include'] - {'zunt'})))
    names = sorted(roots)
    for i, a in enumerate(names):
        for b in names[i + 1:]:
            for shared_name in sorted(roots[a] & roots[b]):
                breaches.append(f'{shared_name} is a top-level name of both {a} and {b}')

    def check_layer(path, own):
        for target in includes(path):
            first = target.split('/')[0]
            if first in rank and rank[first] > rank[own]:
                upward.add((os.path.relpath(path, repo), target, first))

    for path in sources(common):
        own = os.path.relpath(path, common).split(os.sep)[0]
        if own in rank:  # a folder in no layer is reported above
            check_layer(path, own)
    for path in sources(shared):
        check_layer(path, 'zunt')

    # The deliverables: every include names a file of their own, of the core or a public
    # header of the stand-in.
    public = public_platform_headers(repo)
    for deliverable in DELIVERABLES:
        root = os.path.join(repo, deliverable)
        for path in sources(root):
            here = os.path.dirname(path)
            for target in includes(path):
                if (os.path.exists(os.path.join(here, target)) or os.path.exists(os.path.join(root, target))
                        or os.path.exists(os.path.join(common, target)) or os.path.exists(os.path.join(shared, target))
                        or target in GENERATED or target in public):
                    continue
                breaches.append(f'{os.path.relpath(path, repo)} includes {target}, '
                                'neither its own nor the core\'s nor a public header of the stand-in')

    # Folders and owners: what the stand-in's host layer and the core's owners do is not
    # done again beside them.
    for root in ('code64', 'tools'):
        for path in sources(os.path.join(repo, root)):
            relative = os.path.relpath(path, repo).replace(os.sep, '/')
            if relative.startswith('code64/platform/'):
                continue
            text = open(path, encoding='utf-8').read()
            if FOLDER_MAKER.search(text):
                breaches.append(f'{relative} makes folders itself: the host layer\'s MakeHostFolders makes them')
            if relative.startswith(HOST_PROGRAMS):
                if MODULE_FREE.search(text):
                    breaches.append(f'{relative} frees a module itself: ScopedModule (core/handle_owners.h) owns it')
                if DESCRIPTOR_CLOSE.search(text):
                    breaches.append(f'{relative} closes a descriptor itself: the host layer\'s UniqueFd owns it')

    for source, target, first in sorted(upward):
        breaches.append(f'{source} includes {target} from the later layer {first}/')

    for line in breaches:
        print(line)
    if breaches:
        return 1
    print(f'layers hold: {" < ".join(layers)}')
    return 0


if __name__ == '__main__':
    sys.exit(main())
