#!/usr/bin/env python3
"""Lists the events (data members named On... or FOn..., and accessors
On...() that hand out a handler to set) that the classes of some source
folders declare in their headers, for the tests that check their event tables
against the code. Writes one C++ initializer line per event,
{"TClass", "OnEvent"}, sorted, into OUTPUT; a member FOnX is listed as OnX.
Usage: gen_declared_events.py OUTPUT FOLDER..."""
import os
import re
import sys

CLASS_HEAD = re.compile(r"\b(?:class|struct)\s+(?:\[\[[^\]]*\]\]\s*)?([A-Za-z_]\w*)\s*(?:final\s*)?(?::[^;{]*)?\{")
EVENT_NAME = re.compile(r"\bF?(On[A-Z]\w*)\s*(?=[,;={])")
# A member function On...() answering a handler by (non-const) reference: the
# class's event, kept by a part it owns.
EVENT_ACCESSOR = re.compile(r"^(?![^()]*\bconst\b)[^()]*&\s*(On[A-Z]\w*)\s*\(\s*\)\s*\{?\s*$")


def strip_comments_and_strings(text):
    """Blanks comments and the insides of literals, keeping line breaks."""
    out, i, n = [], 0, len(text)
    while i < n:
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif text[i] in "\"'":
            quote, j = text[i], i + 1
            while j < n and text[j] != quote:
                j += 2 if text[j] == "\\" else 1
            out.append(quote + " " * (j - i - 1) + quote)
            i = j + 1
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def matching_brace(text, open_at):
    depth = 0
    for k in range(open_at, len(text)):
        if text[k] == "{":
            depth += 1
        elif text[k] == "}":
            depth -= 1
            if depth == 0:
                return k
    raise ValueError("unbalanced braces")


def members_at_top(body):
    """The class body's own statements: nested bodies (inline functions,
    nested classes, brace initializers) are cut out."""
    out, depth, paren = [], 0, 0
    for ch in body:
        if ch == "(":
            paren += 1
        elif ch == ")":
            paren -= 1
        if ch == "{":
            depth += 1
            if depth == 1:
                # A brace initializer of a member keeps its name visible to the pattern.
                out.append("{")
            continue
        if ch == "}":
            depth -= 1
            if depth == 0:
                out.append(";")
            continue
        if depth == 0:
            out.append(ch)
    return "".join(out)


def events_of(path):
    text = strip_comments_and_strings(open(path, encoding="utf-8").read())
    found = []
    for head in CLASS_HEAD.finditer(text):
        open_at = head.end() - 1
        body = text[open_at + 1:matching_brace(text, open_at)]
        statements = members_at_top(body)
        for statement in statements.split(";"):
            # A member function's declaration names its parameters in brackets; an
            # event's type may too (std::function<void(...)>), so only what follows the
            # last closing bracket or angle bracket is the declarators' list.
            tail = re.split(r"[)>]", statement)[-1]
            if re.search(r"\boperator\b|\busing\b|\btypedef\b|\bfriend\b", statement):
                continue
            # A flag named after an event (bool OnChangeEvent) is not one.
            if re.match(r"\s*bool\b", statement):
                continue
            accessor = EVENT_ACCESSOR.match(statement)
            if accessor:
                found.append((head.group(1), accessor.group(1)))
                continue
            for name in EVENT_NAME.finditer(tail + ";"):
                found.append((head.group(1), name.group(1)))
    return found


def write_listing(output, text):
    """Writes Text to Output unless it holds it already (the build then
    leaves what includes it alone)."""
    os.makedirs(os.path.dirname(output) or ".", exist_ok=True)
    if not os.path.exists(output) or open(output).read() != text:
        with open(output, "w") as f:
            f.write(text)


def main():
    output, folders = sys.argv[1], sys.argv[2:]
    events = set()
    for folder in folders:
        for name in sorted(os.listdir(folder)):
            if name.endswith(".h"):
                events.update(events_of(os.path.join(folder, name)))
    lines = "".join('{"%s", "%s"},\n' % event for event in sorted(events))
    write_listing(output, lines)


if __name__ == "__main__":
    main()
