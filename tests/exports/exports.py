"""What the component's and the platform's shared libraries export, in a form worth comparing: every exported name
of the component, and for the platform its global functions and variables and the classes and namespaces it exports
members of (from names alone a class and a namespace look the same: both are a "scope"). Used by check_exports.py
and update_exports.py."""

import subprocess

STANDARD_NAMESPACES = ("std::", "__gnu_cxx::")
# Symbols that stand for a class as a whole, and symbols that stand for a function or variable of one.
CLASS_PREFIXES = ("vtable for ", "typeinfo for ", "typeinfo name for ", "VTT for ")
MEMBER_PREFIXES = ("guard variable for ", "non-virtual thunk to ", "virtual thunk to ", "covariant return thunk to ")
# Symbol kinds of the library's own definitions. Weak ones (inline functions, template instances, vtables of classes
# without a key function: W and V) and unique ones (inline variables of headers: u) are emitted where they are used
# and come and go with the compiler's inlining; they are looked at only for the standard library's.
DEFINITION_KINDS = set("TDBR")


def exported_symbols(library):
    """The (kind, demangled name) of each symbol the library defines in its dynamic table."""
    out = subprocess.run(["nm", "-D", "--defined-only", "-C", library], check=True, capture_output=True, text=True)
    symbols = []
    for line in out.stdout.splitlines():
        parts = line.split(" ", 2)
        if len(parts) == 3:
            symbols.append((parts[1], parts[2]))
    return symbols


def exported_names(library):
    return [name for _, name in exported_symbols(library)]


def split_top_level(text, separator):
    """Parts of text split at separator where it is outside <>, () and []."""
    parts, depth, start, i = [], 0, 0, 0
    while i < len(text):
        c = text[i]
        if c in "<([":
            depth += 1
        elif c in ">)]":
            depth -= 1
        elif depth == 0 and text.startswith(separator, i):
            parts.append(text[start:i])
            i += len(separator)
            start = i
            continue
        i += 1
    parts.append(text[start:])
    return parts


def qualified_name(symbol):
    """The entity a symbol names, without return type, parameters and template arguments, as a list of its
    qualifiers and name ("CString::Format(...)" gives ["CString", "Format"])."""
    symbol = without_prefix(symbol)
    head = symbol
    depth = 0
    for i, c in enumerate(symbol):
        if c in "<[":
            depth += 1
        elif c in ">]":
            depth -= 1
        elif c == "(" and depth == 0 and not symbol.startswith("operator()", max(0, i - 8)):
            head = symbol[:i]
            break
    head = split_top_level(head, " ")[-1] if not head.startswith("operator") else head
    parts = []
    for part in split_top_level(head, "::"):
        if part.startswith("{"):  # a lambda or the like inside a function: the function names it
            break
        parts.append((part if part.startswith("operator") else part.split("<", 1)[0]).replace("[abi:cxx11]", ""))
    return parts


def without_prefix(symbol):
    """The symbol's entity, without the words that say which of its parts the symbol is."""
    for prefix in CLASS_PREFIXES + MEMBER_PREFIXES:
        if symbol.startswith(prefix):
            return symbol[len(prefix):]
    return symbol


def is_standard(symbol):
    """Whether a symbol belongs to the standard library."""
    return qualified_name(symbol)[0] + "::" in STANDARD_NAMESPACES


def component_lines(library):
    """Every name the component exports."""
    return sorted(set(exported_names(library)))


def standard_lines(library):
    """The symbols of the standard library the library exports, which should be none."""
    return sorted({name for name in exported_names(library) if is_standard(name)})


def platform_lines(library):
    """The global functions and variables and the scopes the platform defines names of, and its classes."""
    lines = set()
    for kind, symbol in exported_symbols(library):
        if is_standard(symbol):
            continue
        if kind not in DEFINITION_KINDS:
            continue
        parts = qualified_name(symbol)
        if symbol.startswith(CLASS_PREFIXES):
            lines.add("scope " + "::".join(parts))
        elif len(parts) > 1:
            lines.add("scope " + "::".join(parts[:-1]))
        else:
            lines.add(("function " if "(" in symbol else "variable ") + parts[0])
    return sorted(lines)


def expected_lists():
    """The checked-in lists: (file name, function making the lines from the library, which library)."""
    return [("orvekqsa.txt", component_lines, "component"), ("orvekplatform.txt", platform_lines, "platform")]
