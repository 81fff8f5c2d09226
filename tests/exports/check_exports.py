#!/usr/bin/env python3
"""Checks the exports of the component's and the platform's shared libraries against the lists checked in beside
this script, that neither exports the standard library's symbols, that the component needs the platform library and
finds it through RUNPATH $ORIGIN, and that both lie in one folder.

usage: check_exports.py COMPONENT_LIBRARY PLATFORM_LIBRARY"""

import difflib
import os
import subprocess
import sys

import exports

HERE = os.path.dirname(os.path.abspath(__file__))


def dynamic_entries(library, tag):
    out = subprocess.run(["readelf", "-d", library], check=True, capture_output=True, text=True).stdout
    return [line.split("[", 1)[1].rstrip("]") for line in out.splitlines() if f"({tag})" in line and "[" in line]


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    libraries = {"component": argv[1], "platform": argv[2]}
    faults = []
    if os.path.dirname(os.path.realpath(argv[1])) != os.path.dirname(os.path.realpath(argv[2])):
        faults.append(f"the libraries lie in different folders: {argv[1]}, {argv[2]}")
    platform_name = os.path.basename(argv[2])
    if platform_name not in dynamic_entries(argv[1], "NEEDED"):
        faults.append(f"the component does not name {platform_name} as NEEDED")
    runpath = dynamic_entries(argv[1], "RUNPATH")
    if runpath != ["$ORIGIN"]:
        faults.append(f"the component's RUNPATH is {runpath}, not ['$ORIGIN']")
    for which, library in libraries.items():
        standard = exports.standard_lines(library)
        if standard:
            faults.append(f"the {which} library exports {len(standard)} standard-library symbols:\n  " +
                          "\n  ".join(standard[:20]))
    for file_name, lines_of, which in exports.expected_lists():
        with open(os.path.join(HERE, file_name), encoding="utf-8") as expected_file:
            expected = expected_file.read().splitlines()
        actual = lines_of(libraries[which])
        if actual != expected:
            diff = difflib.unified_diff(expected, actual, f"tests/exports/{file_name}", f"{which} library", lineterm="")
            faults.append(f"the {which} library's exports differ from tests/exports/{file_name} (if the change is "
                          f"meant, run tests/exports/update_exports.py):\n" + "\n".join(diff))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
