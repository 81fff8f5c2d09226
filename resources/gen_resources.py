"""Turns string-table files and dialog-template files into the C++ source of a module's resource table.

A string-table file holds one string a line, "id<TAB>text", in UTF-8; lines that are empty or begin with "#" are
skipped, and one line "@language<TAB>0xLLLL" names the language of all its strings. In a text "\\r", "\\n" and
"\\t" stand for carriage return, line feed and TAB, "\\\\" for a backslash and "\\uXXXX" for one UTF-16 unit.

A dialog-template file (".dlg", UTF-8) describes one dialog, one statement a line; lines that are empty or begin
with "#" are skipped. A statement is a keyword and its tokens, separated by blanks. A token in double quotes is a
text, with the escapes above plus "\\"" for a quote; a number is decimal or 0x hexadecimal and may be negative; a
style is a style name (WS_*, WS_EX_*, DS_*, BS_*, SS_*, ES_*) or a number, several joined with "|".

    dialog ID                  first statement: the dialog's resource id (1..65535)
    language 0xLLLL            the template's language (default 0, neutral)
    caption "TEXT"             the title (default empty)
    style STYLE                the dialog's style; blanks around "|" are allowed here (default WS_POPUP)
    exstyle STYLE              its extended style (default 0)
    rect X Y WIDTH HEIGHT      the dialog's place and size (required)
    units dlu|px               whether places and sizes are dialog units (default) or pixels; px sets
                               DS_USEPIXELS, which the layer honours as Windows CE does
    font POINTS "FACE" [WEIGHT [ITALIC [CHARSET]]]
                               the dialog font; sets DS_SETFONT
    control CLASS ID "TEXT" X Y WIDTH HEIGHT [STYLE [EXSTYLE]]
                               one control, in tab order. CLASS is BUTTON, EDIT, STATIC, LISTBOX, SCROLLBAR,
                               COMBOBOX or the name of any registered window class (bare or quoted); ID -1 is
                               the usual id of static texts. STYLE is one token here (no blanks around "|");
                               WS_CHILD is always added, WS_VISIBLE is not.

Each file becomes one RT_DIALOG resource named by its id, laid out as an extended dialog template (DLGTEMPLATEEX
followed by one DLGITEMTEMPLATEEX a control, each on a 4-byte boundary, with class and text as ordinals or
terminated UTF-16 strings and no creation data).

A menu-template file (".menu", UTF-8) describes one menu the same way, one statement a line, "#" lines and empty
lines skipped, texts quoted as above:

    menu ID                    first statement: the menu's resource id (1..65535)
    language 0xLLLL            the template's language (default 0, neutral)
    popup "TEXT" [FLAGS]       a popup item; its items follow, up to the matching "end" (at least one)
    item ID "TEXT" [FLAGS]     a command item (ID 1..65535)
    separator                  a separator line
    end                        ends the popup opened last

FLAGS are MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_MENUBREAK, MF_MENUBARBREAK and MF_HELP, several joined with "|".
The top level holds at least one item. Each file becomes one RT_MENU resource named by its id, laid out as a menu
template: a 4-byte header of zeros, then each item as its flags (16 bits; MF_POPUP for a popup, MF_END on the last
item of a level), its id (16 bits, not for a popup) and its terminated UTF-16 text, a popup's items right after it;
a separator is an item of id 0 with an empty text.

A file manifest (optional, UTF-8) names binary resources, one a line, "KIND NAME PATH" with the path relative to
the manifest; lines that are empty or begin with "#" are skipped, and one line "language 0xLLLL" names their
language (default 0, neutral). KIND is html (RT_HTML: pages, style sheets, pictures that pages refer to by name),
bitmap (RT_BITMAP: a .bmp file without its 14-byte file header, as a module keeps it) or icon (a .ico file as one
RT_GROUP_ICON directory and one RT_ICON a picture, numbered from 1 in manifest order). NAME is a number, or a name
kept in upper case, as FindResource matches names without regard to case.

A version record file (optional) holds the module's version record text, "key=value" lines in UTF-8; it becomes the
RT_VERSION resource 1 as it stands.

With --bundle the same resources are written as one resource bundle file instead (a resource library that is
opened as data, such as a language library), and no source is made.

The source defines the table's RT_STRING blocks (block n holds the strings 16(n-1) to 16n-1, each a length and its
UTF-16 units), the dialog templates, the files, the version record, and a registrar object that registers the table
for the component's module when the library loads. The same resources are also kept as one resource bundle in a
section of their own, so that a reader that opens the module as data, without running it, finds them there.
"""

import argparse
import os
import re
import struct
import sys

RT_BITMAP = 2
RT_ICON = 3
RT_MENU = 4
RT_DIALOG = 5
RT_STRING = 6
RT_GROUP_ICON = 14
RT_VERSION = 16
RT_HTML = 23
BITMAP_FILE_HEADER_BYTES = 14
ICON_DIRECTORY_BYTES = 6
ICON_ENTRY_BYTES = 16
LARGEST_FILE_BYTES = 4 * 1024 * 1024
MANIFEST_NAME = re.compile(r"[A-Za-z0-9_.\-]+$")
# How a module's table is kept for readers that open the module as data: platform/system/ResourceBundle.h.
BUNDLE_MAGIC = b"ORVEKRSC"
BUNDLE_SECTION = ".orvek_resources"
BUNDLE_NAMED_ENTRY = 0x0001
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

LARGEST_CONTROLS = 0xFFFF
LARGEST_TEMPLATE_BYTES = 65536
DIALOG_TOKEN = re.compile(r'\s*(?:"((?:[^"\\]|\\.)*)"|([^\s"]+))')
NUMBER = re.compile(r"-?(?:0[xX][0-9A-Fa-f]+|\d+)$")
DS_SETFONT = 0x40
DS_USEPIXELS = 0x8000
WS_CHILD = 0x40000000
# The classes a template names by ordinal.
PREDEFINED_CLASSES = {"BUTTON": 0x80, "EDIT": 0x81, "STATIC": 0x82, "LISTBOX": 0x83, "SCROLLBAR": 0x84,
                      "COMBOBOX": 0x85}
STYLE_NAMES = {
    "WS_OVERLAPPED": 0x00000000, "WS_POPUP": 0x80000000, "WS_CHILD": 0x40000000, "WS_MINIMIZE": 0x20000000,
    "WS_VISIBLE": 0x10000000, "WS_DISABLED": 0x08000000, "WS_CLIPSIBLINGS": 0x04000000,
    "WS_CLIPCHILDREN": 0x02000000, "WS_MAXIMIZE": 0x01000000, "WS_CAPTION": 0x00C00000, "WS_BORDER": 0x00800000,
    "WS_DLGFRAME": 0x00400000, "WS_VSCROLL": 0x00200000, "WS_HSCROLL": 0x00100000, "WS_SYSMENU": 0x00080000,
    "WS_THICKFRAME": 0x00040000, "WS_GROUP": 0x00020000, "WS_TABSTOP": 0x00010000, "WS_MINIMIZEBOX": 0x00020000,
    "WS_MAXIMIZEBOX": 0x00010000, "WS_OVERLAPPEDWINDOW": 0x00CF0000, "WS_POPUPWINDOW": 0x80880000,
    "WS_EX_DLGMODALFRAME": 0x00000001, "WS_EX_NOPARENTNOTIFY": 0x00000004, "WS_EX_TOPMOST": 0x00000008,
    "WS_EX_ACCEPTFILES": 0x00000010, "WS_EX_TRANSPARENT": 0x00000020, "WS_EX_TOOLWINDOW": 0x00000080,
    "WS_EX_WINDOWEDGE": 0x00000100, "WS_EX_CLIENTEDGE": 0x00000200, "WS_EX_CONTEXTHELP": 0x00000400,
    "WS_EX_STATICEDGE": 0x00020000, "WS_EX_CONTROLPARENT": 0x00010000, "WS_EX_APPWINDOW": 0x00040000,
    "WS_EX_NOACTIVATE": 0x08000000,
    "DS_ABSALIGN": 0x0001, "DS_SYSMODAL": 0x0002, "DS_3DLOOK": 0x0004, "DS_FIXEDSYS": 0x0008,
    "DS_NOFAILCREATE": 0x0010, "DS_LOCALEDIT": 0x0020, "DS_SETFONT": DS_SETFONT, "DS_MODALFRAME": 0x0080,
    "DS_NOIDLEMSG": 0x0100, "DS_SETFOREGROUND": 0x0200, "DS_CONTROL": 0x0400, "DS_CENTER": 0x0800,
    "DS_CENTERMOUSE": 0x1000, "DS_CONTEXTHELP": 0x2000, "DS_USEPIXELS": DS_USEPIXELS, "DS_SHELLFONT": 0x0048,
    "BS_PUSHBUTTON": 0x0000, "BS_DEFPUSHBUTTON": 0x0001, "BS_CHECKBOX": 0x0002, "BS_AUTOCHECKBOX": 0x0003,
    "BS_RADIOBUTTON": 0x0004, "BS_3STATE": 0x0005, "BS_AUTO3STATE": 0x0006, "BS_GROUPBOX": 0x0007,
    "BS_AUTORADIOBUTTON": 0x0009, "BS_OWNERDRAW": 0x000B, "BS_LEFTTEXT": 0x0020, "BS_ICON": 0x0040,
    "BS_BITMAP": 0x0080, "BS_LEFT": 0x0100, "BS_RIGHT": 0x0200, "BS_CENTER": 0x0300, "BS_TOP": 0x0400,
    "BS_BOTTOM": 0x0800, "BS_VCENTER": 0x0C00, "BS_PUSHLIKE": 0x1000, "BS_MULTILINE": 0x2000, "BS_NOTIFY": 0x4000,
    "BS_FLAT": 0x8000,
    "SS_LEFT": 0x0000, "SS_CENTER": 0x0001, "SS_RIGHT": 0x0002, "SS_ICON": 0x0003, "SS_BLACKRECT": 0x0004,
    "SS_GRAYRECT": 0x0005, "SS_WHITERECT": 0x0006, "SS_BLACKFRAME": 0x0007, "SS_GRAYFRAME": 0x0008,
    "SS_WHITEFRAME": 0x0009, "SS_SIMPLE": 0x000B, "SS_LEFTNOWORDWRAP": 0x000C, "SS_OWNERDRAW": 0x000D,
    "SS_BITMAP": 0x000E, "SS_ETCHEDHORZ": 0x0010, "SS_ETCHEDVERT": 0x0011, "SS_ETCHEDFRAME": 0x0012,
    "SS_NOPREFIX": 0x0080, "SS_NOTIFY": 0x0100, "SS_CENTERIMAGE": 0x0200, "SS_REALSIZEIMAGE": 0x0800,
    "SS_SUNKEN": 0x1000, "SS_ENDELLIPSIS": 0x4000, "SS_PATHELLIPSIS": 0x8000, "SS_WORDELLIPSIS": 0xC000,
    "ES_LEFT": 0x0000, "ES_CENTER": 0x0001, "ES_RIGHT": 0x0002, "ES_MULTILINE": 0x0004, "ES_UPPERCASE": 0x0008,
    "ES_LOWERCASE": 0x0010, "ES_PASSWORD": 0x0020, "ES_AUTOVSCROLL": 0x0040, "ES_AUTOHSCROLL": 0x0080,
    "ES_NOHIDESEL": 0x0100, "ES_READONLY": 0x0800, "ES_WANTRETURN": 0x1000, "ES_NUMBER": 0x2000,
}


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


def dialog_tokens(line, where):
    """The tokens of a statement: (text, quoted) pairs."""
    tokens = []
    position = 0
    while line[position:].strip():
        match = DIALOG_TOKEN.match(line, position)
        if not match:
            raise TableError(f"{where}: a text without its closing quote")
        quoted = match.group(1) is not None
        tokens.append((match.group(1) if quoted else match.group(2), quoted))
        position = match.end()
    return tokens


def dialog_number(token, where, low, high):
    text, quoted = token
    if quoted or not NUMBER.match(text):
        raise TableError(f"{where}: expected a number, not {text!r}")
    value = int(text, 0) if not text.startswith("-") else -int(text[1:], 0)
    if not low <= value <= high:
        raise TableError(f"{where}: {value} is outside {low}..{high}")
    return value


def dialog_style(text, where):
    value = 0
    for part in text.split("|"):
        part = part.strip()
        if part in STYLE_NAMES:
            value |= STYLE_NAMES[part]
        elif NUMBER.match(part) and not part.startswith("-"):
            value |= int(part, 0)
        else:
            raise TableError(f"{where}: unknown style {part!r}")
    if value > 0xFFFFFFFF:
        raise TableError(f"{where}: a style has 32 bits")
    return value


def dialog_text(token, where):
    text, quoted = token
    if not quoted:
        raise TableError(f"{where}: expected a quoted text, not {text!r}")
    return parse_text(text.replace('\\"', "\\u0022"), where)


def read_control(tokens, where):
    if not 7 <= len(tokens) <= 9:
        raise TableError(f"{where}: expected control CLASS ID \"TEXT\" X Y WIDTH HEIGHT [STYLE [EXSTYLE]]")
    name, quoted = tokens[0]
    window_class = PREDEFINED_CLASSES.get(name.upper()) if not quoted else None
    if window_class is None:
        window_class = utf16_units(name)
        if not window_class:
            raise TableError(f"{where}: a control needs a class")
    control_id = dialog_number(tokens[1], where, -1, 0xFFFFFFFF) & 0xFFFFFFFF
    text = dialog_text(tokens[2], where)
    place = [dialog_number(t, where, -32768, 32767) for t in tokens[3:7]]
    style = dialog_style(tokens[7][0], where) if len(tokens) > 7 else 0
    ex_style = dialog_style(tokens[8][0], where) if len(tokens) > 8 else 0
    return {"class": window_class, "id": control_id, "text": text, "place": place, "style": style | WS_CHILD,
            "exstyle": ex_style}


def read_dialog(path):
    """(language, id, template bytes) of one dialog-template file."""
    dialog = {"language": 0, "caption": [], "style": 0x80000000, "exstyle": 0, "rect": None, "pixels": False,
              "font": None, "controls": []}
    dialog_id = None
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            where = f"{path}:{number}"
            line = line.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            keyword, _, rest = line.strip().partition(" ")
            tokens = dialog_tokens(rest, where)
            if dialog_id is None:
                if keyword != "dialog" or len(tokens) != 1:
                    raise TableError(f"{where}: a template begins with dialog ID")
                dialog_id = dialog_number(tokens[0], where, 1, LARGEST_ID)
            elif keyword == "language" and len(tokens) == 1:
                dialog["language"] = dialog_number(tokens[0], where, 0, 0xFFFF)
            elif keyword == "caption" and len(tokens) == 1:
                dialog["caption"] = dialog_text(tokens[0], where)
            elif keyword in ("style", "exstyle") and tokens:
                dialog[keyword] = dialog_style(rest, where)
            elif keyword == "rect" and len(tokens) == 4:
                dialog["rect"] = [dialog_number(t, where, -32768, 32767) for t in tokens]
            elif keyword == "units" and len(tokens) == 1 and tokens[0][0] in ("dlu", "px"):
                dialog["pixels"] = tokens[0][0] == "px"
            elif keyword == "font" and 2 <= len(tokens) <= 5:
                extra = [dialog_number(t, where, 0, high) for t, high in zip(tokens[2:], (1000, 1, 255))]
                dialog["font"] = [dialog_number(tokens[0], where, 1, 0xFFFF), dialog_text(tokens[1], where)] + extra
            elif keyword == "control":
                dialog["controls"].append(read_control(tokens, where))
            else:
                raise TableError(f"{where}: unknown or malformed statement {keyword!r}")
    if dialog_id is None:
        raise TableError(f"{path}: no dialog statement")
    if dialog["rect"] is None:
        raise TableError(f"{path}: no rect statement")
    if dialog["style"] & DS_SETFONT and dialog["font"] is None:
        raise TableError(f"{path}: DS_SETFONT without a font statement")
    if len(dialog["controls"]) > LARGEST_CONTROLS:
        raise TableError(f"{path}: more than {LARGEST_CONTROLS} controls")
    data = dialog_template(dialog)
    if len(data) > LARGEST_TEMPLATE_BYTES:
        raise TableError(f"{path}: a template holds at most {LARGEST_TEMPLATE_BYTES} bytes")
    return dialog["language"], dialog_id, data


def sz_or_ord(value):
    """A class or text: 0xFFFF and an ordinal, or terminated UTF-16 units."""
    units = [0xFFFF, value] if isinstance(value, int) else value + [0]
    return b"".join(u.to_bytes(2, "little") for u in units)


def align4(data):
    return data + b"\0" * (-len(data) % 4)


def dialog_template(dialog):
    """The bytes of an extended dialog template."""
    style = dialog["style"] | (DS_USEPIXELS if dialog["pixels"] else 0) | (DS_SETFONT if dialog["font"] else 0)
    data = (1).to_bytes(2, "little") + (0xFFFF).to_bytes(2, "little") + bytes(4)
    data += dialog["exstyle"].to_bytes(4, "little") + style.to_bytes(4, "little")
    data += len(dialog["controls"]).to_bytes(2, "little")
    data += b"".join(v.to_bytes(2, "little", signed=True) for v in dialog["rect"])
    data += sz_or_ord([]) + sz_or_ord([]) + sz_or_ord(dialog["caption"])
    if dialog["font"]:
        points, face, *extra = dialog["font"]
        weight, italic, charset = (extra + [0, 0, 1][len(extra):])[:3]
        data += points.to_bytes(2, "little") + weight.to_bytes(2, "little") + bytes([italic, charset])
        data += sz_or_ord(face)
    for control in dialog["controls"]:
        data = align4(data) + bytes(4)
        data += control["exstyle"].to_bytes(4, "little") + control["style"].to_bytes(4, "little")
        data += b"".join(v.to_bytes(2, "little", signed=True) for v in control["place"])
        data += control["id"].to_bytes(4, "little") + sz_or_ord(control["class"]) + sz_or_ord(control["text"])
        data += bytes(2)
    return data


MF_GRAYED = 0x0001
MF_DISABLED = 0x0002
MF_CHECKED = 0x0008
MF_POPUP = 0x0010
MF_MENUBARBREAK = 0x0020
MF_MENUBREAK = 0x0040
MF_END = 0x0080
MF_HELP = 0x4000
MENU_FLAG_NAMES = {"MF_GRAYED": MF_GRAYED, "MF_DISABLED": MF_DISABLED, "MF_CHECKED": MF_CHECKED,
                   "MF_MENUBREAK": MF_MENUBREAK, "MF_MENUBARBREAK": MF_MENUBARBREAK, "MF_HELP": MF_HELP}
LARGEST_MENU_DEPTH = 16


def menu_flags(tokens, where):
    if not tokens:
        return 0
    if len(tokens) != 1 or tokens[0][1]:
        raise TableError(f"{where}: expected FLAGS joined with '|'")
    value = 0
    for part in tokens[0][0].split("|"):
        if part not in MENU_FLAG_NAMES:
            raise TableError(f"{where}: unknown menu flag {part!r}")
        value |= MENU_FLAG_NAMES[part]
    return value


def menu_level_bytes(items):
    """The bytes of one level: each item, MF_END on the last."""
    data = b""
    for index, (flags, item_id, text, children) in enumerate(items):
        flags |= MF_END if index == len(items) - 1 else 0
        data += flags.to_bytes(2, "little")
        if children is None:
            data += item_id.to_bytes(2, "little")
        data += sz_or_ord(text)
        if children is not None:
            data += menu_level_bytes(children)
    return data


def read_menu(path):
    """(language, id, template bytes) of one menu-template file."""
    menu_id = None
    language = 0
    top = []
    open_levels = [(top, None)]
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            where = f"{path}:{number}"
            line = line.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            keyword, _, rest = line.strip().partition(" ")
            tokens = dialog_tokens(rest, where)
            items = open_levels[-1][0]
            if menu_id is None:
                if keyword != "menu" or len(tokens) != 1:
                    raise TableError(f"{where}: a menu template begins with menu ID")
                menu_id = dialog_number(tokens[0], where, 1, LARGEST_ID)
            elif keyword == "language" and len(tokens) == 1 and len(open_levels) == 1 and not top:
                language = dialog_number(tokens[0], where, 0, 0xFFFF)
            elif keyword == "item" and 2 <= len(tokens) <= 3:
                items.append((menu_flags(tokens[2:], where), dialog_number(tokens[0], where, 1, LARGEST_ID),
                              dialog_text(tokens[1], where), None))
            elif keyword == "separator" and not tokens:
                items.append((0, 0, [], None))
            elif keyword == "popup" and 1 <= len(tokens) <= 2:
                if len(open_levels) > LARGEST_MENU_DEPTH:
                    raise TableError(f"{where}: popups nest at most {LARGEST_MENU_DEPTH} deep")
                children = []
                items.append((menu_flags(tokens[1:], where) | MF_POPUP, 0, dialog_text(tokens[0], where), children))
                open_levels.append((children, where))
            elif keyword == "end" and not tokens and len(open_levels) > 1:
                children, opened = open_levels.pop()
                if not children:
                    raise TableError(f"{opened}: a popup holds at least one item")
            else:
                raise TableError(f"{where}: unknown or malformed statement {keyword!r}")
    if menu_id is None:
        raise TableError(f"{path}: no menu statement")
    if len(open_levels) > 1:
        raise TableError(f"{open_levels[-1][1]}: a popup without its end")
    if not top:
        raise TableError(f"{path}: a menu holds at least one item")
    data = bytes(4) + menu_level_bytes(top)
    if len(data) > LARGEST_TEMPLATE_BYTES:
        raise TableError(f"{path}: a template holds at most {LARGEST_TEMPLATE_BYTES} bytes")
    return language, menu_id, data


def manifest_name(text, where):
    """A resource name: a number, or a name in upper case."""
    if NUMBER.match(text):
        return dialog_number((text, False), where, 1, LARGEST_ID)
    if not MANIFEST_NAME.match(text):
        raise TableError(f"{where}: a name is letters, digits, '_', '.' and '-', not {text!r}")
    return text.upper()


def read_file_bytes(path, where):
    with open(path, "rb") as f:
        data = f.read(LARGEST_FILE_BYTES + 1)
    if not data or len(data) > LARGEST_FILE_BYTES:
        raise TableError(f"{where}: {path} holds 1 to {LARGEST_FILE_BYTES} bytes")
    return data


def bitmap_resource(data, where):
    """A .bmp file without its file header."""
    if len(data) < BITMAP_FILE_HEADER_BYTES + 40 or data[:2] != b"BM":
        raise TableError(f"{where}: not a BMP file")
    return data[BITMAP_FILE_HEADER_BYTES:]


def icon_resources(data, name, first_id, where):
    """(RT_GROUP_ICON directory, [(RT_ICON id, picture)]) of a .ico file."""
    if len(data) < ICON_DIRECTORY_BYTES:
        raise TableError(f"{where}: not an ICO file")
    reserved, kind, count = struct.unpack_from("<HHH", data)
    if reserved != 0 or kind != 1 or count == 0 or len(data) < ICON_DIRECTORY_BYTES + count * ICON_ENTRY_BYTES:
        raise TableError(f"{where}: not an ICO file")
    group = bytearray(data[:ICON_DIRECTORY_BYTES])
    pictures = []
    for index in range(count):
        entry = ICON_DIRECTORY_BYTES + index * ICON_ENTRY_BYTES
        size, offset = struct.unpack_from("<II", data, entry + 8)
        if size == 0 or offset + size > len(data) or first_id + index > LARGEST_ID:
            raise TableError(f"{where}: picture {index + 1} lies outside the file")
        group += data[entry:entry + 12] + struct.pack("<H", first_id + index)
        pictures.append((first_id + index, data[offset:offset + size]))
    return bytes(group), pictures


def read_manifest(path):
    """(language, [(type, name, bytes)]) of a file manifest."""
    language = 0
    resources = []
    next_icon_id = 1
    folder = os.path.dirname(os.path.abspath(path))
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            where = f"{path}:{number}"
            fields = line.split()
            if not fields or fields[0].startswith("#"):
                continue
            if fields[0] == "language" and len(fields) == 2:
                language = dialog_number((fields[1], False), where, 0, 0xFFFF)
                continue
            if len(fields) != 3 or fields[0] not in ("html", "bitmap", "icon"):
                raise TableError(f"{where}: expected html|bitmap|icon NAME PATH")
            kind, name, relative = fields[0], manifest_name(fields[1], where), fields[2]
            data = read_file_bytes(os.path.join(folder, relative), where)
            if kind == "html":
                resources.append((RT_HTML, name, data))
            elif kind == "bitmap":
                resources.append((RT_BITMAP, name, bitmap_resource(data, where)))
            else:
                group, pictures = icon_resources(data, name, next_icon_id, where)
                next_icon_id += len(pictures)
                resources += [(RT_ICON, picture_id, picture) for picture_id, picture in pictures]
                resources.append((RT_GROUP_ICON, name, group))
    keys = [(kind, name) for kind, name, _ in resources]
    if len(set(keys)) != len(keys):
        raise TableError(f"{path}: a resource is named twice")
    return language, resources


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
    lines = [f"alignas(4) const BYTE {name}[] = {{"]
    for start in range(0, len(data), BYTES_PER_LINE):
        lines.append("    " + ", ".join(f"0x{b:02X}" for b in data[start:start + BYTES_PER_LINE]) + ",")
    lines.append("};")
    return lines


def resource_id_source(value):
    """A resource type or name as the table keeps it: a UTF-16 literal for a name, else the number."""
    return f'{{u"{value}", 0}}' if isinstance(value, str) else f"{{nullptr, {value}}}"


def entry_source(resource_type, name, language, data):
    return (f"    {{{resource_id_source(resource_type)}, {resource_id_source(name)}, 0x{language:04X}, {data}, "
            f"sizeof {data}}},")


def bundle_bytes(resources):
    """The table as a resource bundle: BUNDLE_MAGIC, the entry count (32 bits), then each entry as its type, name
    and language (16 bits each), its flags (16 bits), its size (32 bits) and its bytes, padded to 4 bytes;
    little-endian. A name that is a text sets flag BUNDLE_NAMED_ENTRY: the name field holds its length, and its
    UTF-16 units, terminated and padded to 4 bytes, come before the bytes."""
    data = bytearray(BUNDLE_MAGIC + struct.pack("<I", len(resources)))
    for resource_type, name, language, payload in resources:
        if isinstance(name, str):
            units = utf16_units(name)
            text = struct.pack(f"<{len(units) + 1}H", *units, 0)
            data += struct.pack("<HHHHI", resource_type, len(units), language, BUNDLE_NAMED_ENTRY, len(payload))
            data += text + bytes(-len(text) % 4)
        else:
            data += struct.pack("<HHHHI", resource_type, name, language, 0, len(payload))
        data += payload + bytes(-len(payload) % 4)
    return bytes(data)


def bundle_source(resources):
    """The bundle in its own section of the module, where a reader of the file finds it without running the module."""
    lines = bytes_source("kResourceBundle", bundle_bytes(resources))
    lines[0] = f'[[gnu::section("{BUNDLE_SECTION}"), gnu::used]] ' + lines[0]
    return lines


def table_resources(tables, dialogs, menus, record, files):
    """Every resource of the table as (type, name, language, bytes), in table order."""
    resources = []
    for language, strings in tables:
        for block, slots in blocks_of(strings).items():
            units = [value for _, slot in slots for value in [len(slot)] + slot]
            resources.append((RT_STRING, block, language, struct.pack(f"<{len(units)}H", *units)))
    resources += [(RT_DIALOG, dialog_id, language, bytes(data)) for language, dialog_id, data in dialogs]
    resources += [(RT_MENU, menu_id, language, bytes(data)) for language, menu_id, data in menus]
    file_language, file_resources = files
    resources += [(resource_type, name, file_language, bytes(data)) for resource_type, name, data in file_resources]
    if record:
        resources.append((RT_VERSION, VERSION_RESOURCE_NAME, 0, bytes(record)))
    return resources


def generate(tables, dialogs, menus, record, files, sources):
    out = [
        "// Generated at build time by resources/gen_resources.py from " + ", ".join(sources) + ".",
        "// The component's resource table: its string-table blocks, dialog and menu templates, files and version",
        "// record, registered for the component's module while it is loaded.",
        "#include <iterator>",
        "",
        '#include "platform/system/LinuxHooks.h"',
        '#include "platform/system/Module.h"',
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
    for language, dialog_id, data in dialogs:
        name = f"kDialog{language:04X}Id{dialog_id}"
        out += bytes_source(name, data) + [""]
        entries.append(entry_source(RT_DIALOG, dialog_id, language, name))
    for language, menu_id, data in menus:
        name = f"kMenu{language:04X}Id{menu_id}"
        out += bytes_source(name, data) + [""]
        entries.append(entry_source(RT_MENU, menu_id, language, name))
    file_language, file_resources = files
    for index, (resource_type, name, data) in enumerate(file_resources):
        symbol = f"kFile{index}Type{resource_type}"
        out += bytes_source(symbol, data) + [""]
        entries.append(entry_source(resource_type, name, file_language, symbol))
    if record:
        out += bytes_source("kVersionRecord", record) + [""]
        entries.append(entry_source(RT_VERSION, VERSION_RESOURCE_NAME, 0, "kVersionRecord"))
    out += bundle_source(table_resources(tables, dialogs, menus, record, files)) + [""]
    out += ["const platform::hooks::ResourceEntry kComponentResources[] = {"] + entries + ["};", ""]
    out += [
        "// The module that holds this table, found as a library finds its own handle.",
        "HMODULE OwnModule() {",
        "  HMODULE module = nullptr;",
        "  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,",
        "                     reinterpret_cast<LPCWSTR>(&kComponentResources), &module);",
        "  return module;",
        "}",
        "",
        "// Makes the table the component module's resources and the module the component when the library loads, and",
        "// withdraws both at unload.",
        "class ComponentResourceRegistrar {",
        " public:",
        "  ComponentResourceRegistrar() : m_module(OwnModule()) {",
        "    platform::hooks::RegisterResourceTable(m_module, kComponentResources, std::size(kComponentResources));",
        "    platform::hooks::SetComponentModule(m_module);",
        "  }",
        "  ~ComponentResourceRegistrar() {",
        "    platform::hooks::ClearComponentModule(m_module);",
        "    platform::hooks::UnregisterResourceTable(m_module);",
        "  }",
        "  ComponentResourceRegistrar(const ComponentResourceRegistrar&) = delete;",
        "  ComponentResourceRegistrar& operator=(const ComponentResourceRegistrar&) = delete;",
        "",
        " private:",
        "  const HMODULE m_module;",
        "};",
        "",
        "// Built with the string pools, before every other static object: the module is known from the start, as a",
        "// library's own handle is on Windows.",
        "const ComponentResourceRegistrar g_componentResourceRegistrar __attribute__((init_priority(101)));",
        "",
        "}  // namespace",
        "",
    ]
    return "\n".join(out)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    outputs = parser.add_mutually_exclusive_group(required=True)
    outputs.add_argument("--output", help="the C++ source to write")
    outputs.add_argument("--bundle", help="the resource bundle file to write instead")
    parser.add_argument("--version-record", help="the module's version record text")
    parser.add_argument("--dialog", action="append", default=[], help="a dialog-template file (repeatable)")
    parser.add_argument("--menu", action="append", default=[], help="a menu-template file (repeatable)")
    parser.add_argument("--files", help="a manifest of pages, style sheets, pictures, bitmaps and icons")
    parser.add_argument("tables", nargs="*", help="string-table files, one per language")
    args = parser.parse_args(argv)
    try:
        tables = [read_table(path) for path in args.tables]
        dialogs = [read_dialog(path) for path in args.dialog]
        menus = [read_menu(path) for path in args.menu]
        record = read_version_record(args.version_record) if args.version_record else b""
        files = read_manifest(args.files) if args.files else (0, [])
    except (TableError, OSError, UnicodeDecodeError) as error:
        print(f"gen_resources: {error}", file=sys.stderr)
        return 1
    languages = [language for language, _ in tables]
    if len(set(languages)) != len(languages):
        print("gen_resources: two string tables have the same language", file=sys.stderr)
        return 1
    for kind, templates in (("dialog", dialogs), ("menu", menus)):
        names = [(language, template_id) for language, template_id, _ in templates]
        if len(set(names)) != len(names):
            print(f"gen_resources: two {kind} templates have the same id and language", file=sys.stderr)
            return 1
    if args.bundle:
        write_atomically(args.bundle, bundle_bytes(table_resources(tables, dialogs, menus, record, files)))
        return 0
    inputs = args.tables + args.dialog + args.menu + [path for path in (args.files, args.version_record) if path]
    source = generate(tables, dialogs, menus, record, files, [os.path.basename(path) for path in inputs])
    write_atomically(args.output, source.encode("utf-8"))
    return 0


def write_atomically(path, data):
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    temporary = path + ".tmp"
    with open(temporary, "wb") as f:
        f.write(data)
    os.replace(temporary, path)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
