#!/usr/bin/env python3
"""Writes data/mens1-edition1.txt: for every absolute index of the catalogue's first
edition, the name of the unit it stands for in the current catalogue.

Settings written before the program kept unit names hold only indices of the first
edition; this map lets them find their units again after the catalogue was reordered.

  tools/edition1-map.py            regenerate the map from git and data/mens1.txt
  tools/edition1-map.py --check    fail when the committed map is out of date

A unit of the first edition keeps its name or carries it among the other names of
its new entry (";=" line); a name found in neither place, or in several, is an error.
"""

import argparse
import pathlib
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
FIRST_EDITION = "f524be1:data/mens1.txt"
CATALOGUE = ROOT / "data" / "mens1.txt"
MAP = ROOT / "data" / "mens1-edition1.txt"
OTHER_NAMES = ";="

HEADER = [
    "; Positionen der ersten Auflage des Katalogs (mens1.txt) und die Einheit, die sie",
    "; in dieser Auflage meinen: Index, Tabulator, Name, Tabulator, Faktor der ersten",
    "; Auflage. Eine Kategorie meint ihre erste Einheit, ein Wert seine Einheit.",
    "; Erzeugt von tools/edition1-map.py; nicht von Hand ändern.",
]


def decode(data: bytes) -> str:
    # The program's own rule: UTF-8 when the bytes are UTF-8, else Windows-1252.
    if data.startswith(b"\xef\xbb\xbf"):
        data = data[3:]
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError:
        text = data.decode("cp1252")
    text = text.split("\x1a", 1)[0]
    return text.replace("\r\n", "\n").replace("\r", "\n")


def read_catalogue(text: str):
    """Entries in depth-first order as (level, text, unit index) and, per unit
    index, its other names."""
    entries, other_names = [], {}
    last_unit = None  # the unit the next ";=" line belongs to
    for line in text.split("\n"):
        if line.startswith(OTHER_NAMES) and last_unit is not None:
            other_names.setdefault(last_unit, []).extend(n for n in line[2:].split("\t") if n)
            continue
        last_unit = None
        if not line or line.startswith(";"):
            continue
        if "[" in line:
            entries.append((0, line, None))
            continue
        fields = line.split("\t")
        last_unit = len(entries)
        entries.append((1, fields[0], last_unit))
        for value in fields[1:4]:
            if value:
                entries.append((2, value, last_unit))
    return entries, other_names


def unit_of(entries, index):
    """The unit entry an absolute index stands for, as the program resolves it."""
    level, _, unit = entries[index]
    if level == 0:
        following = entries[index + 1] if index + 1 < len(entries) else None
        return following[2] if following and following[0] == 1 else None
    return unit


def factor_of(entries, unit):
    following = entries[unit + 1] if unit + 1 < len(entries) else None
    return following[1] if following and following[0] == 2 and following[2] == unit else ""


def build_map(first_text: str, second_text: str):
    first, _ = read_catalogue(first_text)
    second, other_names = read_catalogue(second_text)
    by_name = {}
    for level, name, unit in second:
        if level == 1:
            by_name.setdefault(name, []).append(("name", unit))
    for unit, names in other_names.items():
        for name in names:
            by_name.setdefault(name, []).append(("other", unit))

    lines, errors = [], []
    for index in range(len(first)):
        unit = unit_of(first, index)
        if unit is None:
            errors.append(f"{index}: Kategorie ohne Einheit in der ersten Auflage")
            continue
        old_name = first[unit][1]
        found = by_name.get(old_name, [])
        exact = [u for kind, u in found if kind == "name"]
        if len(exact) == 1 and len(found) == 1:
            target = exact[0]
        elif not exact and len(found) == 1:
            target = found[0][1]
        else:
            errors.append(f"{index}: „{old_name}“ ist {len(found)}-mal in der neuen Auflage")
            continue
        lines.append(f"{index}\t{second[target][1]}\t{factor_of(first, unit)}")
    return lines, errors


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--check", action="store_true", help="compare with the committed map")
    parser.add_argument("--first", help="first edition file (default: git " + FIRST_EDITION + ")")
    args = parser.parse_args()

    if args.first:
        first = pathlib.Path(args.first).read_bytes()
    else:
        first = subprocess.run(["git", "-C", str(ROOT), "show", FIRST_EDITION],
                               check=True, capture_output=True).stdout
    lines, errors = build_map(decode(first), decode(CATALOGUE.read_bytes()))
    if errors:
        print("\n".join(errors), file=sys.stderr)
        return 1
    data = "\r\n".join(HEADER + lines).encode("cp1252") + b"\r\n"
    if args.check:
        if not MAP.exists() or MAP.read_bytes() != data:
            print(f"{MAP.relative_to(ROOT)} ist veraltet: tools/edition1-map.py ausführen", file=sys.stderr)
            return 1
        return 0
    temporary = MAP.with_suffix(".tmp")
    temporary.write_bytes(data)
    temporary.replace(MAP)
    return 0


if __name__ == "__main__":
    sys.exit(main())
