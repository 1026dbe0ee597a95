#!/usr/bin/env python3
"""Writes console/unicode_tables.cpp from the Unicode Character Database.

    python3 console/make_unicode_tables.py <data folder> [<output .cpp>]

The data folder is where the database's files are, as Debian's unicode-data
package installs them (UnicodeData.txt, EastAsianWidth.txt,
emoji/emoji-data.txt, auxiliary/GraphemeBreakProperty.txt). Without an output
path the table goes to standard output. The same files give the same bytes.
"""

import pathlib
import re
import sys

# The property values of unicode_tables.h's GraphemeBreak, by the names the
# data files give them.
GRAPHEME_BREAKS = {
    "CR": "carriageReturn",
    "LF": "lineFeed",
    "Control": "control",
    "Extend": "extend",
    "ZWJ": "zeroWidthJoiner",
    "Regional_Indicator": "regionalIndicator",
    "Prepend": "prepend",
    "SpacingMark": "spacingMark",
    "L": "hangulL",
    "V": "hangulV",
    "T": "hangulT",
    "LV": "hangulLV",
    "LVT": "hangulLVT",
}


def data_lines(path):
    """The fields of each data line of a file, comments left out."""
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            line = line.split("#", 1)[0].strip()
            if line:
                yield [field.strip() for field in line.split(";")]


def code_points(field):
    """The code points of a field such as 0041 or 0041..005A."""
    first, _, last = field.partition("..")
    return range(int(first, 16), int(last or first, 16) + 1)


def version_of(path):
    """The Unicode version that a file's first line names."""
    with open(path, encoding="utf-8") as lines:
        found = re.search(r"-(\d+\.\d+\.\d+)\.txt", lines.readline())
    if not found:
        sys.exit(f"{path}: no version on its first line")
    return found.group(1)


def ranges(values):
    """Sorted (first, last, value) runs of a {code point: value} map."""
    runs = []
    for code_point in sorted(values):
        value = values[code_point]
        if runs and runs[-1][1] == code_point - 1 and runs[-1][2] == value:
            runs[-1][1] = code_point
        else:
            runs.append([code_point, code_point, value])
    return runs


def unicode_data(folder):
    """General categories, simple upper and lower case mappings."""
    categories, upper, lower = {}, {}, {}
    range_start = None
    for fields in data_lines(folder / "UnicodeData.txt"):
        code_point, name, category = int(fields[0], 16), fields[1], fields[2]
        if name.endswith(", First>"):
            range_start = code_point
            continue
        first = range_start if name.endswith(", Last>") else code_point
        range_start = None
        for each in range(first, code_point + 1):
            categories[each] = category
        if fields[12]:
            upper[code_point] = int(fields[12], 16)
        if fields[13]:
            lower[code_point] = int(fields[13], 16)
    return categories, upper, lower


def case_ranges(mapping):
    """Runs of code points whose mapping adds the same difference, each code
    point of a run or every other one (as in Latin Extended-A, where capitals
    and small letters alternate)."""
    runs = []
    for code_point in sorted(mapping):
        delta = mapping[code_point] - code_point
        if runs and runs[-1][2] == delta:
            last = runs[-1]
            step = code_point - last[1]
            if (step == 1 and last[3] in (0, 1)) or (step == 2 and last[3] in (0, 2)):
                last[1] = code_point
                last[3] = step
                continue
        runs.append([code_point, code_point, delta, 0])
    return [(first, last, delta, step or 1) for first, last, delta, step in runs]


def hex_code(code_point):
    return f"0x{code_point:04X}"


def merged(code_point_set):
    return [(first, last) for first, last, _ in ranges(dict.fromkeys(code_point_set, True))]


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    folder = pathlib.Path(sys.argv[1])
    versions = {
        version_of(folder / name)
        for name in ("EastAsianWidth.txt", "auxiliary/GraphemeBreakProperty.txt",
                     "DerivedCoreProperties.txt")
    }
    if len(versions) != 1:
        sys.exit(f"{folder}: files of several Unicode versions: {sorted(versions)}")
    version = versions.pop()
    # Unicode 15.1 added a rule (GB9c, by the Indic_Conjunct_Break property)
    # that the clusters of unicode_text.cpp do not follow.
    with open(folder / "DerivedCoreProperties.txt", encoding="utf-8") as derived:
        if "InCB" in derived.read():
            sys.exit(f"Unicode {version} breaks clusters by Indic_Conjunct_Break, "
                     "which unicode_text.cpp does not: add rule GB9c first")

    categories, upper, lower = unicode_data(folder)

    emoji = {}
    for fields in data_lines(folder / "emoji/emoji-data.txt"):
        for code_point in code_points(fields[0]):
            emoji.setdefault(fields[1], set()).add(code_point)
    pictographic = emoji["Extended_Pictographic"]

    breaks = {}
    for fields in data_lines(folder / "auxiliary/GraphemeBreakProperty.txt"):
        for code_point in code_points(fields[0]):
            breaks[code_point] = GRAPHEME_BREAKS[fields[1]]
    # Extended_Pictographic code points are all of the property value Other,
    # so one table holds both.
    clash = pictographic & breaks.keys()
    if clash:
        sys.exit(f"Extended_Pictographic code points with a break property: {sorted(clash)}")
    breaks.update(dict.fromkeys(pictographic, "extendedPictographic"))

    wide = set(emoji["Emoji_Presentation"])
    for fields in data_lines(folder / "EastAsianWidth.txt"):
        if fields[1] in ("W", "F"):
            wide.update(code_points(fields[0]))

    # A soft hyphen is shown as a hyphen by terminals.
    zero_width = {code_point for code_point, category in categories.items()
                  if category in ("Mn", "Me", "Cf") and code_point != 0x00AD}
    letters_and_digits = {code_point for code_point, category in categories.items()
                          if category[0] in "LN"}

    out = [
        f"// Generated from the Unicode {version} data files by",
        "//   python3 console/make_unicode_tables.py <unicode data folder> "
        "console/unicode_tables.cpp",
        "// (the folder of Debian's unicode-data package: /usr/share/unicode). Do not edit.",
        '#include "console/unicode_tables.h"',
        "",
        "namespace verantis::unicode_tables {",
        "",
        f'const std::string_view unicodeVersion = "{version}";',
        "",
        "namespace {",
        "",
        "// clang-format off",
        "constexpr GraphemeBreakRange graphemeBreakData[] = {",
    ]
    out += [f"    {{{hex_code(first)}, {hex_code(last)}, GraphemeBreak::{value}}},"
            for first, last, value in ranges(breaks)]
    out.append("};")
    for name, mapping in (("upperCaseData", upper), ("lowerCaseData", lower)):
        out.append(f"constexpr CaseRange {name}[] = {{")
        out += [f"    {{{hex_code(first)}, {hex_code(last)}, {delta}, {step}}},"
                for first, last, delta, step in case_ranges(mapping)]
        out.append("};")
    for name, code_point_set in (("wideData", wide),
                                 ("emojiData", emoji["Emoji"] | pictographic),
                                 ("zeroWidthData", zero_width),
                                 ("letterOrDigitData", letters_and_digits)):
        out.append(f"constexpr CodePointRange {name}[] = {{")
        out += [f"    {{{hex_code(first)}, {hex_code(last)}}}," for first, last in merged(code_point_set)]
        out.append("};")
    out += [
        "// clang-format on",
        "",
        "}  // namespace",
        "",
        "const std::span<const GraphemeBreakRange> graphemeBreaks{graphemeBreakData};",
        "const std::span<const CaseRange> upperCases{upperCaseData};",
        "const std::span<const CaseRange> lowerCases{lowerCaseData};",
        "const std::span<const CodePointRange> wide{wideData};",
        "const std::span<const CodePointRange> emoji{emojiData};",
        "const std::span<const CodePointRange> zeroWidth{zeroWidthData};",
        "const std::span<const CodePointRange> lettersAndDigits{letterOrDigitData};",
        "",
        "}  // namespace verantis::unicode_tables",
        "",
    ]
    text = "\n".join(out)
    if len(sys.argv) == 3:
        pathlib.Path(sys.argv[2]).write_text(text, encoding="utf-8", newline="\n")
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main()
