#!/usr/bin/env python3
"""Turns string-table files into the C++ source of a module's resource table.

A string-table file holds one string a line, "id<TAB>text", in UTF-8; lines that are empty or begin with "#" are
skipped, and one line "@language<TAB>0xLLLL" names the language of all its strings. In a text "\\r", "\\n" and
"\\t" stand for carriage return, line feed and TAB, "\\\\" for a backslash and "\\uXXXX" for one UTF-16 unit.

A version record file (optional) holds the module's version record text, "key=value" lines in UTF-8; it becomes the
RT_VERSION resource 1 as it stands.

The source defines the table's RT_STRING blocks (block n holds the strings 16(n-1) to 16n-1, each a length and its
UTF-16 units), the version record, and a registrar object that registers the table for the component's module when
the library loads.
"""

import argparse
import os
import re
import sys

RT_STRING = 6
RT_VERSION = 16
VERSION_RESOURCE_NAME = 1
LARGEST_RECORD_BYTES = 16384
BYTES_PER_LINE = 16
STRINGS_PER_BLOCK = 16
LARGEST_ID = 0xFFFF
LARGEST_LENGTH = 0xFFFF
UNITS_PER_LINE = 12

ESCAPES = {"r": [0x0D], "n": [0x0A], "t": [0x09], "\\": [0x5C]}
LANGUAGE_LINE = re.compile(r"@language\t0x([0-9A-Fa-f]{4})$")
STRING_LINE = re.compile(r"(\d+)\t(.*)$")


class TableError(Exception):
    """A line of a string-table file that cannot be read; the message names the file and line."""


def utf16_units(text):
    data = text.encode("utf-16-le")
    return [data[i] | data[i + 1] << 8 for i in range(0, len(data), 2)]


def parse_text(text, where):
    """The UTF-16 units of a text with its escapes resolved."""
    units = []
    plain = []
    i = 0
    while i < len(text):
        ch = text[i]
        if ch != "\\":
            plain.append(ch)
            i += 1
            continue
        units += utf16_units("".join(plain))
        plain = []
        code = text[i + 1:i + 2]
        if code in ESCAPES:
            units += ESCAPES[code]
            i += 2
        elif code == "u" and re.fullmatch(r"[0-9A-Fa-f]{4}", text[i + 2:i + 6]):
            units.append(int(text[i + 2:i + 6], 16))
            i += 6
        else:
            raise TableError(f"{where}: unknown escape \\{code}")
    return units + utf16_units("".join(plain))


def read_table(path):
    """(language, {id: units}) of one string-table file."""
    language = None
    strings = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            where = f"{path}:{number}"
            if not line or line.startswith("#"):
                continue
            match = LANGUAGE_LINE.match(line)
            if match:
                if language is not None:
                    raise TableError(f"{where}: a second @language line")
                language = int(match.group(1), 16)
                continue
            match = STRING_LINE.match(line)
            if not match:
                raise TableError(f"{where}: expected id<TAB>text")
            string_id = int(match.group(1))
            if string_id > LARGEST_ID:
                raise TableError(f"{where}: id {string_id} is above {LARGEST_ID}")
            if string_id in strings:
                raise TableError(f"{where}: id {string_id} is defined twice")
            units = parse_text(match.group(2), where)
            if not units or len(units) > LARGEST_LENGTH:
                raise TableError(f"{where}: a string holds 1 to {LARGEST_LENGTH} UTF-16 units")
            strings[string_id] = units
    if language is None:
        raise TableError(f"{path}: no @language line")
    return language, strings


def read_version_record(path):
    """The bytes of a version record file, checked to be "key=value" lines."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) > LARGEST_RECORD_BYTES:
        raise TableError(f"{path}: a version record holds at most {LARGEST_RECORD_BYTES} bytes")
    for number, line in enumerate(data.decode("utf-8").splitlines(), 1):
        line = line.strip()
        if line and not line.startswith(("#", ";")) and "=" not in line:
            raise TableError(f"{path}:{number}: expected key=value")
    return data


def blocks_of(strings):
    """{block number: [(id, units)]} with all 16 slots of every block that holds a string."""
    result = {}
    for block in sorted({string_id // STRINGS_PER_BLOCK + 1 for string_id in strings}):
        first = (block - 1) * STRINGS_PER_BLOCK
        result[block] = [(i, strings.get(i, [])) for i in range(first, first + STRINGS_PER_BLOCK)]
    return result


def block_source(name, slots):
    lines = [f"const WCHAR {name}[] = {{"]
    for string_id, units in slots:
        values = [len(units)] + units
        for start in range(0, len(values), UNITS_PER_LINE):
            prefix = f"/* {string_id:5d} */ " if start == 0 else " " * 12
            lines.append("    " + prefix + ", ".join(f"0x{v:04X}" for v in values[start:start + UNITS_PER_LINE]) + ",")
    lines.append("};")
    return lines


def bytes_source(name, data):
    lines = [f"const BYTE {name}[] = {{"]
    for start in range(0, len(data), BYTES_PER_LINE):
        lines.append("    " + ", ".join(f"0x{b:02X}" for b in data[start:start + BYTES_PER_LINE]) + ",")
    lines.append("};")
    return lines


def entry_source(resource_type, name, language, data):
    return f"    {{{{nullptr, {resource_type}}}, {{nullptr, {name}}}, 0x{language:04X}, {data}, sizeof {data}}},"


def generate(tables, record, sources):
    out = [
        "// Generated at build time by resources/gen_resources.py from " + ", ".join(sources) + ".",
        "// The component's resource table: its string-table blocks and version record, registered for the",
        "// component's module while it is loaded.",
        "#include <iterator>",
        "",
        '#include "platform/system/Module.h"',
        '#include "platform/system/Resources.h"',
        "",
        "namespace {",
        "",
    ]
    entries = []
    for language, strings in tables:
        for block, slots in blocks_of(strings).items():
            name = f"kStrings{language:04X}Block{block}"
            out += block_source(name, slots) + [""]
            entries.append(entry_source(RT_STRING, block, language, name))
    if record:
        out += bytes_source("kVersionRecord", record) + [""]
        entries.append(entry_source(RT_VERSION, VERSION_RESOURCE_NAME, 0, "kVersionRecord"))
    out += ["const platform::ResourceEntry kComponentResources[] = {"] + entries + ["};", ""]
    out += [
        "// Makes the table the component module's resources when the library loads and withdraws it at unload.",
        "class ComponentResourceRegistrar {",
        " public:",
        "  ComponentResourceRegistrar() {",
        "    platform::RegisterResourceTable(platform::ComponentModule(), kComponentResources,",
        "                                    std::size(kComponentResources));",
        "  }",
        "  ~ComponentResourceRegistrar() { platform::UnregisterResourceTable(platform::ComponentModule()); }",
        "};",
        "",
        "const ComponentResourceRegistrar g_componentResourceRegistrar;",
        "",
        "}  // namespace",
        "",
    ]
    return "\n".join(out)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--output", required=True, help="the C++ source to write")
    parser.add_argument("--version-record", help="the module's version record text")
    parser.add_argument("tables", nargs="+", help="string-table files, one per language")
    args = parser.parse_args(argv)
    try:
        tables = [read_table(path) for path in args.tables]
        record = read_version_record(args.version_record) if args.version_record else b""
    except (TableError, OSError, UnicodeDecodeError) as error:
        print(f"gen_resources: {error}", file=sys.stderr)
        return 1
    languages = [language for language, _ in tables]
    if len(set(languages)) != len(languages):
        print("gen_resources: two string tables have the same language", file=sys.stderr)
        return 1
    inputs = args.tables + ([args.version_record] if args.version_record else [])
    source = generate(tables, record, [os.path.basename(path) for path in inputs])
    os.makedirs(os.path.dirname(os.path.abspath(args.output)), exist_ok=True)
    temporary = args.output + ".tmp"
    with open(temporary, "w", encoding="utf-8") as f:
        f.write(source)
    os.replace(temporary, args.output)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
