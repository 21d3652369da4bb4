#!/usr/bin/env python3
"""Generates the tables of the url module's IDNA (UTS #46) processing.

The program maps and checks internationalised domain names without a Unicode
library at run time. This script runs on the build machine (for the Windows
cross-build too) and writes one C++ source file with compact range tables:

  * the UTS #46 mapping of every code point, read from the build machine's
    ICU (its "uts46" normalizer, one code point at a time). Browsers and the
    Linux build used that ICU, so taking its data gives exactly its results;
    disallowed code points map to U+FFFD as they do in ICU;
  * canonical combining classes, canonical decompositions and the primary
    composites for NFC (UnicodeData.txt, CompositionExclusions.txt);
  * bidi classes, joining types and the combining marks for the label checks
    (the derived files in the extracted/ folder, which fill in the defaults
    of unassigned code points).

Usage: gen_idna_tables.py --data-dir DIR --output FILE [--icu-library PATH]
"""

import argparse
import ctypes
import ctypes.util
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_unicode_tables import data_lines  # noqa: E402  (the same data file reader)

MAX_CODE_POINT = 0x10FFFF
SURROGATES = range(0xD800, 0xE000)
REPLACEMENT = 0xFFFD

BIDI_CLASSES = ["L", "R", "AL", "EN", "ES", "ET", "AN", "CS", "NSM", "BN", "B", "S", "WS",
                "ON", "LRE", "LRO", "RLE", "RLO", "PDF", "LRI", "RLI", "FSI", "PDI"]
JOINING_TYPES = ["U", "C", "D", "L", "R", "T"]


def code_range(text):
    bounds = text.split("..")
    return int(bounds[0], 16), int(bounds[-1], 16)


def property_ranges(path, values):
    """Ranges of (first, last, value) of a derived property file, merged."""
    points = {}
    for fields in data_lines(path):
        first, last = code_range(fields[0])
        value = fields[1]
        if value not in values:
            sys.exit(f"{path}: unknown value {value}")
        for code in range(first, last + 1):
            points[code] = value
    return merge_ranges((code, points.get(code, values[0])) for code in range(MAX_CODE_POINT + 1))


def merge_ranges(pairs):
    ranges = []
    for code, value in pairs:
        if ranges and ranges[-1][2] == value and ranges[-1][1] + 1 == code:
            ranges[-1][1] = code
        else:
            ranges.append([code, code, value])
    return ranges


def unicode_data(path):
    """Combining classes, canonical decompositions and combining marks."""
    combining = {}
    decompositions = {}
    marks = set()
    for fields in data_lines(path):
        code = int(fields[0], 16)
        if fields[2].startswith("M"):
            marks.add(code)
        if fields[3] != "0":
            combining[code] = int(fields[3])
        if fields[5] and not fields[5].startswith("<"):
            decompositions[code] = [int(part, 16) for part in fields[5].split()]
    return combining, decompositions, marks


def composition_exclusions(path):
    excluded = set()
    for fields in data_lines(path):
        first, last = code_range(fields[0])
        excluded.update(range(first, last + 1))
    return excluded


def primary_composites(decompositions, combining, excluded):
    """(first, second, composite) for the pairs NFC composes."""
    pairs = []
    for code, parts in decompositions.items():
        if len(parts) != 2 or code in excluded:
            continue
        if combining.get(parts[0], 0) != 0:  # non-starter decompositions
            continue
        pairs.append((parts[0], parts[1], code))
    pairs.sort()
    return pairs


class IcuUts46:
    """The build machine's ICU "uts46" normalizer, called through ctypes."""

    def __init__(self, library):
        path = library or ctypes.util.find_library("icuuc")
        if not path:
            sys.exit("ICU's common library (libicuuc) was not found: install libicu-dev")
        match = re.search(r"\.so\.(\d+)", path) or re.search(r"(\d+)", os.path.basename(path))
        suffix = "_" + match.group(1) if match else ""
        self.lib = ctypes.CDLL(path)
        if not hasattr(self.lib, "unorm2_getInstance" + suffix):
            suffix = ""  # an ICU built without versioned symbol names
        get_instance = getattr(self.lib, "unorm2_getInstance" + suffix)
        get_instance.restype = ctypes.c_void_p
        get_instance.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int,
                                 ctypes.POINTER(ctypes.c_int)]
        self.normalize_fn = getattr(self.lib, "unorm2_normalize" + suffix)
        self.normalize_fn.restype = ctypes.c_int32
        self.normalize_fn.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int32,
                                      ctypes.c_void_p, ctypes.c_int32,
                                      ctypes.POINTER(ctypes.c_int)]
        status = ctypes.c_int(0)
        self.norm = get_instance(None, b"uts46", 0, ctypes.byref(status))  # UNORM2_COMPOSE
        if status.value > 0 or not self.norm:
            sys.exit(f"ICU's uts46 normalizer is not available (error {status.value})")
        self.source = (ctypes.c_uint16 * 2)()
        self.dest = (ctypes.c_uint16 * 64)()
        self.status = ctypes.c_int(0)

    def mapping(self, code):
        """The code points one code point maps to."""
        if code < 0x10000:
            self.source[0] = code
            length = 1
        else:
            self.source[0] = 0xD800 + ((code - 0x10000) >> 10)
            self.source[1] = 0xDC00 + ((code - 0x10000) & 0x3FF)
            length = 2
        self.status.value = 0
        out = self.normalize_fn(self.norm, self.source, length, self.dest, 64,
                                ctypes.byref(self.status))
        if self.status.value > 0:
            sys.exit(f"ICU failed to map U+{code:04X} (error {self.status.value})")
        units = self.dest[:out]
        result = []
        at = 0
        while at < len(units):
            unit = units[at]
            if 0xD800 <= unit < 0xDC00 and at + 1 < len(units):
                result.append(0x10000 + ((unit - 0xD800) << 10) + (units[at + 1] - 0xDC00))
                at += 2
            else:
                result.append(unit)
                at += 1
        return tuple(result)


def mapping_ranges(icu):
    """(first, last, mapping) where None means each code point maps to itself."""
    def each():
        for code in range(MAX_CODE_POINT + 1):
            if code in SURROGATES:
                yield code, (REPLACEMENT,)
                continue
            mapped = icu.mapping(code)
            yield code, None if mapped == (code,) else mapped
    return merge_ranges(each())


def write_table(out, ctype, name, rows):
    out.write(f"extern const {ctype} {name}[] = {{\n")
    for row in rows:
        out.write("    {" + ", ".join(row) + "},\n")
    out.write("};\n")
    out.write(f"extern const std::size_t {name}_size = sizeof({name}) / sizeof({name}[0]);\n\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--data-dir", required=True)
    parser.add_argument("--output", required=True)
    parser.add_argument("--icu-library", default="")
    args = parser.parse_args()
    data = args.data_dir
    extracted = os.path.join(data, "extracted")

    combining, decompositions, marks = unicode_data(os.path.join(data, "UnicodeData.txt"))
    excluded = composition_exclusions(os.path.join(data, "CompositionExclusions.txt"))
    composites = primary_composites(decompositions, combining, excluded)
    bidi = property_ranges(os.path.join(extracted, "DerivedBidiClass.txt"), BIDI_CLASSES)
    joining = property_ranges(os.path.join(extracted, "DerivedJoiningType.txt"), JOINING_TYPES)
    mark_ranges = [r for r in merge_ranges((c, True) for c in sorted(marks))]
    combining_ranges = merge_ranges(sorted(combining.items()))
    mappings = mapping_ranges(IcuUts46(args.icu_library))

    pool = []
    pool_index = {}
    mapping_rows = []
    for first, last, mapped in mappings:
        if mapped is None:
            mapping_rows.append((f"0x{first:X}", f"0x{last:X}", "0", "0", "true"))
            continue
        if mapped not in pool_index:
            pool_index[mapped] = len(pool)
            pool.extend(mapped)
        mapping_rows.append((f"0x{first:X}", f"0x{last:X}", str(pool_index[mapped]),
                             str(len(mapped)), "false"))

    os.makedirs(os.path.dirname(os.path.abspath(args.output)), exist_ok=True)
    temporary = args.output + ".tmp"
    with open(temporary, "w", encoding="utf-8") as out:
        out.write("// Generated by scripts/gen_idna_tables.py. Do not edit.\n")
        out.write('#include "core/url/idna_tables.hpp"\n\nnamespace orv::core::idna_tables {\n\n')
        out.write("extern const char32_t kMappingPool[] = {\n")
        for at in range(0, len(pool), 12):
            out.write("    " + ", ".join(f"0x{c:X}" for c in pool[at:at + 12]) + ",\n")
        out.write("};\n\n")
        write_table(out, "MappingRange", "kMappings", mapping_rows)
        write_table(out, "CombiningClassRange", "kCombiningClasses",
                    [(f"0x{a:X}", f"0x{b:X}", str(v)) for a, b, v in combining_ranges])
        write_table(out, "Decomposition", "kDecompositions",
                    [(f"0x{c:X}", f"0x{p[0]:X}", f"0x{p[1]:X}" if len(p) > 1 else "0")
                     for c, p in sorted(decompositions.items())])
        write_table(out, "Composition", "kCompositions",
                    [(f"0x{a:X}", f"0x{b:X}", f"0x{c:X}") for a, b, c in composites])
        write_table(out, "BidiRange", "kBidiClasses",
                    [(f"0x{a:X}", f"0x{b:X}", f"BidiClass::{v}") for a, b, v in bidi])
        write_table(out, "JoiningRange", "kJoiningTypes",
                    [(f"0x{a:X}", f"0x{b:X}", f"JoiningType::{v}") for a, b, v in joining])
        write_table(out, "CodeRange", "kCombiningMarks",
                    [(f"0x{a:X}", f"0x{b:X}") for a, b, _ in mark_ranges])
        out.write("}  // namespace orv::core::idna_tables\n")
    os.replace(temporary, args.output)


if __name__ == "__main__":
    main()
