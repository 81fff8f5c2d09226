#!/usr/bin/env python3
"""Fails when a source includes a header of a folder its layer does not name, or when the component reaches into the
platform layer's own names instead of its Windows-shaped interface.

The layers and what each names come from the build (layers.txt, written by cmake/OrvekLayers.cmake): one line per layer,
"<target> <folder> : <named layers>". A quoted include is resolved the way the build resolves it: a public header under
include/ first, else the folder it is spelled from."""
import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
# The component may use platform names only from the Linux hooks header.
PLATFORM_NAME = re.compile(r'\bplatform::(?!hooks::)\w+')
PLATFORM_NAMESPACE = re.compile(r'\bnamespace\s+platform\b|\busing\s+namespace\s+platform\b')
COMPONENT_FOLDERS = ('rkosal', 'qsa_helper', 'rklog4cplus', 'qsa/')
SOURCE_SUFFIXES = ('.h', '.cpp', '.cc')


def read_layers(path):
    layers = {}
    order = []
    with open(path) as listing:
        for line in listing:
            head, _, named = line.partition(':')
            target, folder = head.split()
            layers[target] = (folder, named.replace(';', ' ').split())
            order.append(target)
    return layers, order


def folder_targets(layers):
    """Maps each layer's folder to its target; the longest folder that prefixes a path owns it."""
    return sorted(((folder, target) for target, (folder, _) in layers.items() if target != 'platform'),
                  key=lambda item: -len(item[0]))


def owner(path, folders):
    for folder, target in folders:
        if path == folder or path.startswith(folder + '/'):
            return target
    return None


def allowed_targets(target, layers):
    named = set(layers[target][1])
    # The platform library stands for all of its folders.
    if 'platform' in named:
        named |= set(layers['platform'][1])
    return named | {target, 'orvek_public'}


def included_target(spelled, source_root, folders):
    if os.path.exists(os.path.join(source_root, 'include', spelled)):
        return 'orvek_public'
    return owner(spelled, folders)


def strip_comments(text):
    text = re.sub(r'/\*.*?\*/', '', text, flags=re.S)
    text = re.sub(r'//[^\n]*', '', text)
    return re.sub(r'"(?:\\.|[^"\\\n])*"', '""', text)


def check(source_root, layers):
    folders = folder_targets(layers)
    faults = []
    for folder, target in folders:
        allowed = allowed_targets(target, layers)
        for directory, _, files in os.walk(os.path.join(source_root, folder)):
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(directory, name)
                relative = os.path.relpath(path, source_root)
                if owner(relative, folders) != target:
                    continue
                with open(path, errors='replace') as source:
                    text = source.read()
                for spelled in INCLUDE.findall(text):
                    used = included_target(spelled, source_root, folders)
                    if used is not None and used not in allowed:
                        faults.append(f'{relative}: includes "{spelled}" of {used}, which {target} does not name')
                if relative.startswith(COMPONENT_FOLDERS):
                    code = strip_comments(text)
                    for found in sorted(set(PLATFORM_NAME.findall(code))):
                        faults.append(f'{relative}: uses {found}, a name of the platform layer\'s own')
                    if PLATFORM_NAMESPACE.search(code):
                        faults.append(f'{relative}: opens the platform layer\'s namespace')
    return faults


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--source', required=True)
    parser.add_argument('--layers', required=True)
    arguments = parser.parse_args()
    layers, _ = read_layers(arguments.layers)
    faults = check(arguments.source, layers)
    for fault in faults:
        print(fault)
    print(f'{len(layers)} layers checked, {len(faults)} faults')
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
