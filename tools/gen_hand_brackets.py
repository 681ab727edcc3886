#!/usr/bin/env python3
"""Lists every device-context or theme bracket opened by hand in some source
folders, for the test that holds the library to closing each through a
holder: a window's context (GetDC, GetWindowDC), a memory context
(CreateCompatibleDC), a saved context state (SaveDC) and a theme's data
(OpenThemeData).

An opening passed over is one held by an object: made in the initializer
list of a constructor of a class with a destructor, stored in a member
(F...), the opening step of a WithinBracket, or closed by a TFinally or a
TryFinally begun within the next six lines. A member function of the same
name (x.SaveDC(), T::SaveDC, one without arguments) and a declaration are
not openings.
Writes one C++ initializer line per opening, {"folder/file", line,
"function", "call"}, into OUTPUT.
Usage: gen_hand_brackets.py OUTPUT ROOT FOLDER_OR_FILE..."""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from source_scan import line_of, matching_brace, matching_paren, read_sources, write_listing  # noqa: E402

OPENINGS = ("GetDC", "GetWindowDC", "CreateCompatibleDC", "SaveDC", "OpenThemeData")
OPENING = re.compile(r"(?<![\w.>])(?:::)?(" + "|".join(OPENINGS) + r")\s*\((?!\s*\))")
# A type (or a type and WINAPI) before the name declares a function of that name.
DECLARATION_BEFORE = re.compile(r"\b(?!return\b|else\b|case\b)[A-Za-z_]\w*\s+$")
QUALIFIED_BEFORE = re.compile(r"\w\s*::\s*$|(?:\.|->)\s*$")
DESTRUCTOR = re.compile(r"~\s*([A-Za-z_]\w*)\s*\(")
MEMBER_BEFORE = re.compile(r"(?<![\w.>])F[A-Z]\w*\s*=\s*$")
FUNCTION_AT = re.compile(r"(~?[A-Za-z_][\w:]*)\s*\([^;{}]*\)[^;{}()]*\{\s*$")


def constructors(text, name):
    """Spans of Name's constructors' heads and initializer lists."""
    spans = []
    for m in re.finditer(r"(?<![~\w])" + name + r"\s*\(", text):
        k = matching_paren(text, m.end() - 1) + 1
        initializers = False
        while k < len(text):
            ch = text[k]
            if ch == ";":
                break
            if ch == ":" and text[k:k + 2] != "::":
                initializers = True
            elif ch == "(":
                k = matching_paren(text, k)
            elif ch == "{":
                previous = text[:k].rstrip()[-1:]
                if initializers and (previous.isalnum() or previous == "_"):
                    k = matching_brace(text, k)
                else:
                    spans.append((m.start(), k))
                    break
            k += 1
    return spans


def closed_by_finally(text, at):
    """Whether a TFinally or TryFinally begun in the next lines closes a bracket."""
    following = "\n".join(text[at:].split("\n")[1:7])
    return re.search(r"\b(?:TFinally\s+\w+|TryFinally)\s*\([\s\S]{0,200}?\b(?:ReleaseDC|DeleteDC|RestoreDC|CloseThemeData)\s*\(",
                     following) is not None


def within_bracket_openings(text):
    """Spans of WithinBracket's first argument, its opening step."""
    spans = []
    for m in re.finditer(r"\bWithinBracket\s*\(", text):
        depth, k = 0, m.end()
        start = k
        while k < len(text):
            ch = text[k]
            if ch in "([{":
                depth += 1
            elif ch in ")]}":
                if depth == 0:
                    break
                depth -= 1
            elif ch == "," and depth == 0:
                break
            k += 1
        spans.append((start, k))
    return spans


def enclosing_function(text, offset):
    """The name of the innermost function whose body holds Offset."""
    depth, k = 0, offset
    while k > 0:
        k -= 1
        if text[k] == "}":
            depth += 1
        elif text[k] == "{":
            if depth:
                depth -= 1
                continue
            head = FUNCTION_AT.search(text[max(0, k - 400):k + 1])
            if head and head.group(1) not in ("if", "for", "while", "switch", "catch"):
                return head.group(1)
    return ""


def main():
    output, root, entries = sys.argv[1], sys.argv[2], sys.argv[3:]
    texts = read_sources(root, entries)
    holders = {m.group(1) for text in texts.values() for m in DESTRUCTOR.finditer(text)}
    lines = []
    for rel, text in sorted(texts.items()):
        held = [span for name in holders if name in text for span in constructors(text, name)]
        held += within_bracket_openings(text)
        for m in OPENING.finditer(text):
            before = text[max(0, m.start() - 80):m.start()]
            if QUALIFIED_BEFORE.search(before) or DECLARATION_BEFORE.search(before) or MEMBER_BEFORE.search(before):
                continue
            if any(start <= m.start() < end for start, end in held) or closed_by_finally(text, m.end()):
                continue
            lines.append(f'{{"{rel}", {line_of(text, m.start())}, "{enclosing_function(text, m.start())}", '
                         f'"{m.group(1)}"}},\n')
    write_listing(output, "".join(lines))


if __name__ == "__main__":
    main()
