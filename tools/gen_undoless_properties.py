#!/usr/bin/env python3
"""Lists every property that a DefineProperties defines without an undo while
it may have no data to write: a named property (DefineProperty) or a binary
one (DefineBinaryProperty) given no unset step, whose has-data argument is not
simply true. A failed load puts back what it set from the data written before
it; a property without data has only its unset step for that, so each one
listed needs a reason why a failed load leaves its object whole without one.
Writes one C++ initializer line per property, {"folder/file", "Class::Function",
"name"}, into OUTPUT; the name is the property's name, or the expression that
gives it where it is not a literal.
Usage: gen_undoless_properties.py OUTPUT ROOT FOLDER_OR_FILE..."""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from source_scan import COMMENT_OR_LITERAL, definitions_in, matching_paren, source_paths, write_listing  # noqa: E402

CALL = re.compile(r"(?<![\w:])(?:\w+\s*(?:\.|->)\s*)?(DefineProperty|DefineBinaryProperty)\s*\(")
# A declaration or a definition of the filer's own member, not a call.
DECLARED_BEFORE = re.compile(r"(?:\bvoid|::)\s*$")


def arguments(text, open_at):
    """The top-level arguments of the call whose bracket opens at Open_at."""
    close = matching_paren(text, open_at)
    parts, depth, start = [], 0, open_at + 1
    for k in range(open_at + 1, close):
        ch = text[k]
        if ch in "([{":
            depth += 1
        elif ch in ")]}":
            depth -= 1
        elif ch == "," and depth == 0:
            parts.append((start, k))
            start = k + 1
    parts.append((start, close))
    return parts


def blanked(raw):
    """Raw with its comments and the insides of its literals turned to
    blanks, every offset kept."""
    def blank(match):
        text = match.group(0)
        if text.startswith(("//", "/*")):
            return re.sub(r"[^\n]", " ", text)
        return text[0] + " " * max(0, len(text) - 2) + (text[-1] if len(text) > 1 else "")
    return COMMENT_OR_LITERAL.sub(blank, raw)


def name_of(raw, span):
    text = " ".join(raw[span[0]:span[1]].split())
    literal = re.fullmatch(r'L"([^"]*)"', text)
    return literal.group(1) if literal else text


def main():
    output, root, entries = sys.argv[1], sys.argv[2], sys.argv[3:]
    lines = []
    for rel in sorted(source_paths(root, entries)):
        raw = open(os.path.join(root, rel), encoding="utf-8").read()
        text = blanked(raw)
        functions = definitions_in(text)
        for m in CALL.finditer(text):
            if DECLARED_BEFORE.search(text[max(0, m.start() - 40):m.start()]):
                continue
            args = arguments(text, m.end() - 1)
            if len(args) < 4:
                continue
            unset = " ".join(text[args[4][0]:args[4][1]].split()) if len(args) > 4 else ""
            has_data = " ".join(text[args[3][0]:args[3][1]].split())
            if has_data == "true" or unset not in ("", "nullptr", "{}"):
                continue
            inside = [f"{cls}::{name}" for cls, name, start, end in functions if start <= m.start() < end]
            function = inside[-1] if inside else ""
            if not function:
                before = [name for name in re.findall(r"\b(\w+)\s*\([^;{}]*\)\s*\{", text[:m.start()])
                          if name not in ("if", "for", "while", "switch", "catch")]
                function = before[-1] if before else ""
            lines.append(f'{{"{rel}", "{function}", "{name_of(raw, args[0])}"}},\n')
    write_listing(output, "".join(lines))


if __name__ == "__main__":
    main()
