#!/usr/bin/env python3
"""Checks the sample package's data against itself and the driver's tables, every model
the manifest installs by the same rules.

    check_package.py PACKAGE_DIR VALUES_TSV DECORATED_STRINGS_CPP

- Every paper the description offers has a printable area at every resolution it offers
  (the driver turns an area for the other orientation, so one orientation is enough).
- No paper, tray, media or resolution value is named on a string id that the decoration table
  decorates for another purpose: a free-size paper may sit on the free-size run, a
  user medium on the custom-media run, nothing else on any run.
- Every value of those options that a capability list may report has a name in the US
  and the German language library, and so has every value of any other option whose
  values the US library names.
- The default presets: the package default file each language of the model INI names
  ("DefaultZst") and the packed file it lists are shipped by the manifest; every preset it
  lists has, in every language, a name that fits the preset name field and a comment; its
  settings are member keys of preset items, with feeds, outputs and media the description
  offers and a watermark stamp the model's stamp list holds; and the languages agree on the
  presets and their settings.
- Every picture of a resource library has an id in the range the driver looks up in that
  library (bitmaps.cpp's table): the language libraries' and the neutral library's.
- The default user qualities the same file lists ("Defqualityfiles"): no more than the
  quality list's eight entries, each with its section in the packed file it names and, in
  every language, a name that fits the user quality's name field; their settings are member
  keys of quality items, and the languages agree on the qualities and their settings.

Prints one line per fault and exits 1, or prints "package holds" and exits 0.
"""
import configparser
import os
import re
import sys

BITMAP_RANGES_CPP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "code64", "ui64", "resources",
                                 "bitmaps.cpp")
NEUTRAL_LIBRARY = "zunCrXX.strings"
ITEMS_TSV = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "code64", "common", "items", "data",
                         "items.tsv")
# Items whose stored value is an outside code of an option's values: the option offering them.
PRESET_VALUE_OPTIONS = {"dmDefaultSource": "ZUD_InputTray", "zdmOutputTrayID": "ZUD_OutputTray",
                        "zdmMediaType": "ZUD_MediaType"}
PRESET_TITLE_KEYS = ("setname", "setcomment")
PRESET_NAME_BYTES = 36      # wdmPresetName holds 37 bytes with its zero
PRESET_COMMENT_BYTES = 512  # wdmPresetComment holds 513
QUALITY_TITLE_KEYS = ("qualityname",)
QUALITY_NAME_BYTES = 32     # wdmUserSetName holds 33 bytes with its zero
QUALITY_ENTRIES = 8         # the user quality list: qualities 1-8

# The options whose values are papers, trays, media and resolutions, and so carry names.
NAMED_OPTIONS = ("ZUD_PaperSize", "ZUD_OutPaperSize", "ZUD_InputTray", "ZUD_OutputTray", "ZUD_MediaType",
                 "ZUD_Tray1PaperSize", "ZUD_Resolution")
LIBRARIES = ("zuntrus.strings", "zuntrgm.strings")
FREE_SIZE_PAPERS = range(384, 394)
CUSTOM_MEDIA = range(1025, 1041)
MEDIA_ITEM = 54


def read_values(path):
    """symbol -> (item, option value, listed, outside code) of the value-name table."""
    values = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            cols = line.rstrip("\n").split("\t")
            if len(cols) < 7 or cols[0] != "V":
                continue
            item = int(cols[1]) if cols[1].lstrip("-").isdigit() else None
            values[cols[5]] = (item, int(cols[3]), cols[4] == "1", int(cols[6]))
    return values


def read_decorated_runs(path):
    """(first, last) of every run of the decoration table."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    block = re.search(r"constexpr Run kRuns\[\] = \{(.*?)\n\};", text, re.S)
    if not block:
        raise SystemExit(f"{path}: no decoration runs found")
    return [(int(a), int(b)) for a, b in re.findall(r"\{\s*(\d+),\s*(\d+),", block.group(1))]


def read_strings(path):
    ids = set()
    if not os.path.exists(path):
        return ids
    with open(path, encoding="utf-8") as f:
        in_strings = False
        for line in f:
            line = line.strip()
            if line.startswith("["):
                in_strings = line == "[Strings]"
                continue
            m = re.match(r"(\d+)=", line)
            if in_strings and m:
                ids.add(int(m.group(1)))
    return ids


def read_texts(path):
    """string id -> text of a library's [Strings] section, in the file's order."""
    texts = {}
    if not os.path.exists(path):
        return texts
    with open(path, encoding="utf-8") as f:
        in_strings = False
        for line in f:
            line = line.rstrip("\r\n")
            if line.startswith("["):
                in_strings = line.strip() == "[Strings]"
                continue
            m = re.match(r"(\d+)=(.*)", line)
            if in_strings and m:
                texts[int(m.group(1))] = m.group(2)
    return texts


def check_translations(package):
    """Every US string has a German text, empty only where the US one is."""
    us, gm = (read_texts(os.path.join(package, name)) for name in LIBRARIES)
    faults = []
    for string, text in us.items():
        if string not in gm:
            faults.append(f"{LIBRARIES[1]} has no text for string {string} (\"{text}\" in {LIBRARIES[0]})")
        elif text.strip() and not gm[string].strip():
            faults.append(f"{LIBRARIES[1]} has an empty text for string {string} (\"{text}\" in {LIBRARIES[0]})")
    return faults


def read_description(path):
    """The options' value symbols, in order, and the areas: {(paper, resolution)}."""
    options = {}
    areas = set()
    current = None
    with open(path, encoding="latin-1") as f:
        text = f.read()
    for line in text.splitlines():
        m = re.match(r"\*OpenUI \*(ZUD_\w+):", line)
        if m:
            current = m.group(1)
            options.setdefault(current, [])
            continue
        if line.startswith("*OpenUI"):  # a variant node (a sub-number): not the option's values
            current = None
            continue
        if line.startswith("*CloseUI"):
            current = None
            continue
        m = re.match(r"\*PageValue Area (\w+): (\w+) ", line)
        if m:
            areas.add((m.group(1), m.group(2)))
            continue
        if current is None:
            continue
        m = re.match(r"\*" + current + r" (\w+):", line)
        if m and m.group(1) not in ("True", "False"):
            options[current].append(m.group(1))
            continue
        if line.startswith("*"):
            continue
        # Lines of an IDList: { SYMBOL "text" } or bare symbols.
        for sym in re.findall(r"\b(IDS_\w+|DMRESO_\w+|DMORIENT_\w+)\b", line):
            options[current].append(sym)
    # The IDList opening line itself: *ZUD_X: IDList { SYM ... }
    for m in re.finditer(r"^\*(ZUD_\w+): IDList \{([^\n]*)", text, re.M):
        for sym in re.findall(r"\b(IDS_\w+)\b", m.group(2)):
            if sym not in options.get(m.group(1), []):
                options.setdefault(m.group(1), []).insert(0, sym)
    return options, areas


def manifest_models(package):
    """(description, driver name) of each model the manifest installs, the first model's first."""
    path = os.path.join(package, "manifest.ini")
    manifest = read_ini(path) if os.path.exists(path) else {}
    drivers = [manifest["driver"]] if "driver" in manifest else []
    drivers += [section for name, section in manifest.items() if name.startswith("driver ")]
    models = [(d.get("datafile", ""), d.get("name", "")) for d in drivers if d.get("datafile", "")]
    return models or [("zunt510.zpd", "")]


def model_descriptions(package):
    """The description of each model the manifest installs, the first model's first."""
    return [description for description, _ in manifest_models(package)]


def model_ini_name(package, driver):
    """The model INI a model's printers read: the family's, or the one its section names."""
    family = os.path.join(package, "zuntmodel.ini")
    if not driver or not os.path.exists(family):
        return "zuntmodel.ini"
    return read_ini(family).get(driver.lower(), {}).get("modelini", "") or "zuntmodel.ini"


def read_bitmap_ranges(path):
    """(first, last, neutral) rows of the driver's table of picture id ranges."""
    with open(path, encoding="utf-8") as f:
        return [(int(a), int(b), kind == "Neutral")
                for a, b, kind in re.findall(r"\{(\d+), (\d+), kRes(Neutral|Primary)Library\}", f.read())]


def check_picture_libraries(package, ranges):
    """A picture is looked up only in the library its id's range names: one shipped in the
    other is never drawn."""
    faults = []
    for name in LIBRARIES + (NEUTRAL_LIBRARY,):
        path = os.path.join(package, name)
        if not os.path.exists(path):
            continue
        neutral = name == NEUTRAL_LIBRARY
        with open(path, encoding="utf-8") as f:
            section = None
            for line in f:
                line = line.strip()
                if line.startswith("["):
                    section = line
                    continue
                m = re.match(r"(\d+)=", line)
                if section != "[Bitmaps]" or not m:
                    continue
                picture = int(m.group(1))
                looked = [n for a, b, n in ranges if a <= picture <= b]
                if not looked:
                    faults.append(f"{name}: picture {picture} has an id no library is looked up for")
                elif looked[0] != neutral:
                    other = "the language libraries" if looked[0] is False else NEUTRAL_LIBRARY
                    faults.append(f"{name}: picture {picture} is looked up in {other}, not here")
    return faults


def check(package, values_path, decorated_path):
    """Every model's description, and its presets against its own description, by the same rules."""
    faults = []
    models = manifest_models(package)
    values = read_values(values_path)
    for description, driver in models:
        options, model_faults = check_description(package, description, values_path, decorated_path)
        faults += [f"{description}: {fault}" if len(models) > 1 else fault for fault in model_faults]
        model_ini = model_ini_name(package, driver)
        if not os.path.exists(os.path.join(package, model_ini)):
            # A fixture without the family's model INI checks its description alone.
            if model_ini != "zuntmodel.ini":
                faults.append(f"{description}: its model INI {model_ini} is not in the package")
            continue
        faults += check_presets(package, values, options, ITEMS_TSV, model_ini)
    faults += check_translations(package)
    faults += check_picture_libraries(package, read_bitmap_ranges(BITMAP_RANGES_CPP))
    return faults


def check_rule_order(path):
    """A rule may name another rule only once it is defined: the compiler reads a name
    defined further down as rule 0, which holds always (a judge) or does nothing (an
    action), and says nothing. A rule defined later is named by its number (Judge280)."""
    faults = []
    defined = {}
    with open(path, encoding="utf-8", errors="replace") as text:
        lines = text.read().splitlines()
    for at, line in enumerate(lines):
        m = re.match(r"\*(Judge|Action|Transact|Alert|AlertAction) (\d+)=(\w+)", line)
        if m:
            defined.setdefault(m.group(3), (m.group(1), m.group(2), at))
    for at, line in enumerate(lines):
        m = re.match(r"\*(Judge|Action|Transact|Alert|AlertAction) (\d+)(?:=\w+)?:(.*)", line)
        if not m:
            continue
        for name in re.findall(r"\b[A-Za-z]\w*\b", m.group(3)):
            if name in defined and defined[name][2] > at:
                kind, number, _ = defined[name]
                faults.append(f"{m.group(1)} {m.group(2)} names {name} before {kind} {number} defines it")
    return faults


def check_description(package, description, values_path, decorated_path):
    faults = []
    values = read_values(values_path)
    runs = read_decorated_runs(decorated_path)
    path = os.path.join(package, description)
    if not os.path.exists(path):
        return {}, [f"the manifest names {description}, which is not in the package"]
    options, areas = read_description(path)

    # A rule's number names it to the compiler: two rules of one kind under one number leave
    # only one of them in the compiled description.
    with open(path, encoding="utf-8", errors="replace") as text:
        numbered = re.findall(r"^\*(Judge|Action|Transact|Alert|Message|Exclusive) (\d+)=(\w+)", text.read(), re.M)
    seen = {}
    for kind, number, name in numbered:
        if (kind, number) in seen:
            faults.append(f"{kind} {number} is both {seen[(kind, number)]} and {name}")
        seen[(kind, number)] = name
    faults += check_rule_order(path)

    resolutions = options.get("ZUD_Resolution", [])
    for paper in options.get("ZUD_PaperSize", []):
        for reso in resolutions:
            if (paper, reso) not in areas:
                faults.append(f"{paper} is offered without a printable area at {reso}")

    libraries = {name: read_strings(os.path.join(package, name)) for name in LIBRARIES}

    def named_in_every_library(option, sym, string):
        for name, ids in libraries.items():
            if string not in ids:
                faults.append(f"{option} value {sym} (string {string}) has no name in {name}")

    for option in NAMED_OPTIONS:
        for sym in options.get(option, []):
            if sym not in values:
                faults.append(f"{option} value {sym} has no row in the value-name table")
                continue
            item, option_value, listed, outside = values[sym]
            for first, last in runs:
                if not first <= option_value <= last:
                    continue
                own = (first, last) == (109, 118) and outside in FREE_SIZE_PAPERS or \
                    (first, last) == (13708, 13723) and item == MEDIA_ITEM and outside in CUSTOM_MEDIA
                if not own:
                    faults.append(f"{option} value {sym} is named on string {option_value}, "
                                  f"which the decoration table decorates ({first}-{last})")
            if listed:
                named_in_every_library(option, sym, option_value)
    # Any other option whose values the first library names all (each option value is one
    # of its strings; an option of small ordinals may hit one by chance) has them named in
    # every library: a box or a summary shows each value by that string.
    first = libraries[LIBRARIES[0]]
    for option, symbols in options.items():
        named = [sym for sym in symbols if sym in values]
        if option in NAMED_OPTIONS or not named or any(values[sym][1] not in first for sym in named):
            continue
        for sym in named:
            named_in_every_library(option, sym, values[sym][1])
    return options, faults


def read_ini(path):
    """section (lower case) -> {key (lower case): value}, as the profile API reads the file."""
    parser = configparser.RawConfigParser(strict=False, delimiters=("=",), comment_prefixes=(";",),
                                          inline_comment_prefixes=None, interpolation=None)
    parser.optionxform = str.lower
    with open(path, encoding="cp1252") as f:
        parser.read_file(f)
    return {name.lower(): dict(parser.items(name)) for name in parser.sections()}


def read_group_keys(path, group):
    """The member keys of the items in a group (preset, quality, stamp)."""
    keys = set()
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            cols = line.rstrip("\n").split("\t")
            if len(cols) > 8 and cols[1] != "-" and group in cols[8].split(","):
                keys.add(cols[1])
    return keys


def check_presets(package, values, options, items_path, model_ini="zuntmodel.ini"):
    faults = []
    model_path = os.path.join(package, model_ini)
    if not os.path.exists(model_path):
        return faults
    model = read_ini(model_path)
    manifest_path = os.path.join(package, "manifest.ini")
    shipped = set(read_ini(manifest_path).get("files", {})) if os.path.exists(manifest_path) else set()
    preset_keys = {k.lower(): k for k in read_group_keys(items_path, "preset")}
    offered = {}
    for key, option in PRESET_VALUE_OPTIONS.items():
        offered[key.lower()] = {values[sym][3] for sym in options.get(option, []) if sym in values}

    def shipped_file(name, what):
        if not os.path.exists(os.path.join(package, name)):
            faults.append(f"{what} {name} is not in the package")
            return False
        if name.lower() not in shipped:
            faults.append(f"{what} {name} is not shipped by the manifest")
        return True

    settings_by_leaf = {}
    quality_keys = {k.lower(): k for k in read_group_keys(items_path, "quality")}
    qualities_by_leaf = {}
    for language, section in model.items():
        named = section.get("defaultzst", "")
        if not named or "freesize" in language or "stamp" in language:
            continue
        if not shipped_file(named, "package default file"):
            continue
        listing = read_ini(os.path.join(package, named)).get(language, {})
        packed_name = listing.get("deficonfiles0", "")
        if not packed_name or not shipped_file(packed_name, "packed preset file"):
            faults.append(f"{named} [{language}] names no packed preset file")
            continue
        packed = read_ini(os.path.join(package, packed_name))
        count = int(listing.get("numdeficonfiles", "0"))
        stamps = int(section.get("stampcount", "0"))
        for n in range(1, count + 1):
            listed = listing.get(f"deficonfiles{n}", "")
            leaf = re.sub(r"^%sysdir%", "", listed, flags=re.I)
            where = f"{leaf or n} ({language})"
            preset = packed.get(language + leaf.lower())
            if not leaf or preset is None:
                faults.append(f"{named} [{language}] lists preset {n} ({listed}) without its section in {packed_name}")
                continue
            name, comment = preset.get("setname", ""), preset.get("setcomment", "")
            if not name or not comment:
                faults.append(f"{where}: the preset has no name or no comment")
            if len(name.encode("cp1252")) > PRESET_NAME_BYTES or len(comment.encode("cp1252")) > PRESET_COMMENT_BYTES:
                faults.append(f"{where}: the name or comment is longer than its field")
            settings = {k: v for k, v in preset.items() if k not in PRESET_TITLE_KEYS}
            for key, value in settings.items():
                if key not in preset_keys:
                    faults.append(f"{where}: {key} is not a preset item")
                elif key in offered and int(value) not in offered[key]:
                    faults.append(f"{where}: {preset_keys[key]} {value} is not a value the description offers")
            if settings.get("zdmfuncselectwatermark", "0") != "0" and int(settings.get("zdmwmid", "0")) >= stamps:
                faults.append(f"{where}: the watermark names stamp {settings.get('zdmwmid', '0')}, "
                              f"beyond the {stamps} stamps of the language")
            kept = settings_by_leaf.setdefault(leaf.lower(), (language, settings))
            if kept[1] != settings:
                faults.append(f"{where}: the settings differ from those of language {kept[0]}")
        faults += check_qualities(package, language, named, listing, quality_keys, qualities_by_leaf, shipped_file)
    return faults


def check_qualities(package, language, named, listing, quality_keys, kept_by_leaf, shipped_file):
    """The default user qualities one language of the package default file lists."""
    faults = []
    count = int(listing.get("numdefqualityfiles", "0"))
    if not count:
        return faults
    if count > QUALITY_ENTRIES:
        faults.append(f"{named} [{language}] lists {count} user qualities, more than the list's {QUALITY_ENTRIES}")
    packed_name = listing.get("defqualityfiles0", "")
    if not packed_name or not shipped_file(packed_name, "packed quality file"):
        faults.append(f"{named} [{language}] names no packed quality file")
        return faults
    packed = read_ini(os.path.join(package, packed_name))
    for n in range(1, count + 1):
        listed = listing.get(f"defqualityfiles{n}", "")
        leaf = re.sub(r"^%sysdir%", "", listed, flags=re.I)
        where = f"{leaf or n} ({language})"
        quality = packed.get(language + leaf.lower())
        if not leaf or quality is None:
            faults.append(f"{named} [{language}] lists user quality {n} ({listed}) without its section in {packed_name}")
            continue
        name = quality.get("qualityname", "")
        if not name:
            faults.append(f"{where}: the user quality has no name")
        elif len(name.encode("cp1252")) > QUALITY_NAME_BYTES:
            faults.append(f"{where}: the name is longer than its field")
        settings = {k: v for k, v in quality.items() if k not in QUALITY_TITLE_KEYS}
        if not settings:
            faults.append(f"{where}: the user quality holds no settings")
        for key in settings:
            if key not in quality_keys:
                faults.append(f"{where}: {key} is not a quality item")
        kept = kept_by_leaf.setdefault(leaf.lower(), (language, settings))
        if kept[1] != settings:
            faults.append(f"{where}: the settings differ from those of language {kept[0]}")
    return faults


def main(argv):
    if len(argv) != 4:
        print(__doc__.strip().splitlines()[2].strip())
        return 2
    faults = check(argv[1], argv[2], argv[3])
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print("package holds")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
