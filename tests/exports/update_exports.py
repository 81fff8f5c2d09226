#!/usr/bin/env python3
"""Writes the lists of what the component's and the platform's shared libraries export, which check_exports.py
compares them with, from the libraries as built. Review the diff before committing it.

usage: update_exports.py COMPONENT_LIBRARY PLATFORM_LIBRARY (for instance build/lib/liborvekqsa.so
       build/lib/liborvekplatform.so)"""

import os
import sys

import exports

HERE = os.path.dirname(os.path.abspath(__file__))


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    libraries = {"component": argv[1], "platform": argv[2]}
    for file_name, lines_of, which in exports.expected_lists():
        lines = lines_of(libraries[which])
        with open(os.path.join(HERE, file_name), "w", encoding="utf-8") as out:
            out.write("".join(line + "\n" for line in lines))
        print(f"tests/exports/{file_name}: {len(lines)} lines")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
