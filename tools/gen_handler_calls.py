#!/usr/bin/env python3
"""Lists every call of a stored handler in some source folders that does not
go through the library's CallHandler, for the test that holds the library to
calling each handler through a copy that lives until the call returns.

A handler type is std::function or a name that stands for one (a `using`
alias, at any depth). A stored handler is a data member, a variable at
namespace scope or a static local of a handler type; a local reference of a
handler type, and a reference parameter of an event's type (a handler type
named ...Event), stand for one too. A parameter or local held by value is a
copy of its own and may be called. A call is the name followed by an
argument list inside a function's body: plainly (a member of the function's
class or its bases, or one of the above), or through an object (x.Name( or
x->Name(, a data member of a handler type of some class; where a function of
the folders bears the same name, the class x is declared with decides).
Writes one C++ initializer line per call, {"folder/file", line, "name"},
into OUTPUT.
Usage: gen_handler_calls.py OUTPUT ROOT FOLDER_OR_FILE..."""
import bisect
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from source_scan import (ACCESS, CLASS_HEAD, classes_in, line_of, member_statements,  # noqa: E402
                         read_sources, without_templates, write_listing)

ALIAS = re.compile(r"\busing\s+(\w+)\s*=\s*(?:typename\s+)?(?:::)?([\w:]+)")
STORAGE = r"(?P<qual>(?:(?:static|extern|inline|mutable|const|constexpr|thread_local)\s+)*)"
KEYWORD_BEFORE = re.compile(r"\b(?:return|throw|co_return|else|do|case)\s*$")
# A type name, or a type and a declarator (T& or T*), before a name makes a
# declaration of a function of that name, not a call.
TYPE_BEFORE = re.compile(r"(?:\w|(?<!-)>)\s*$|[\w>]\s*(?<![&*])[&*]\s*$")
QUALIFIED_HEAD = re.compile(r"\b([A-Za-z_]\w*)(?:<[^;{}()]*>)?::~?[A-Za-z_]\w*\s*\(")


def handler_types(texts):
    types = {"function"}
    changed = True
    while changed:
        changed = False
        for text in texts:
            for m in ALIAS.finditer(text):
                if m.group(2).split("::")[-1] in types and m.group(1) not in types:
                    types.add(m.group(1))
                    changed = True
    return types


def declarations(text, types):
    """Every declaration of a handler-typed name: (offset, name, reference?,
    parameter?, static?, type)."""
    names = "|".join(sorted(map(re.escape, types), key=len, reverse=True))
    pattern = re.compile(
        r"(?P<lead>[;{}(,]|:(?!:)|^)\s*" + STORAGE + r"(?:(?:std|tvk)::)?(?P<type>" + names + r")\b"
        r"(?:\s*<[^;{}]*?>)?\s*(?P<ref>&&?)?\s*(?P<name>[A-Za-z_]\w*)\s*(?=[;={,)\[])", re.M)
    for m in pattern.finditer(text):
        yield (m.start("name"), m.group("name"), bool(m.group("ref")), m.group("lead") in ("(", ","),
               "static" in m.group("qual") or "extern" in m.group("qual"), m.group("type"))


class Blocks:
    """The brace blocks of a file, each a namespace, a class or code."""

    def __init__(self, text):
        self.text, self.spans = text, []  # (start, end, kind, head, parent)
        stack, start = [], 0
        for m in re.finditer(r"[{};]", text):
            i, ch = m.start(), m.group(0)
            if ch != "{":
                if ch == "}" and stack:
                    index = stack.pop()
                    s, _, kind, head, parent = self.spans[index]
                    self.spans[index] = (s, i, kind, head, parent)
                start = i + 1
                continue
            head = text[start:i]
            flat = without_templates(ACCESS.split(head[-300:])[-1])
            if re.search(r"\bnamespace\b", flat) or flat.strip().startswith("extern"):
                kind = "namespace"
            elif re.search(r"\b(?:class|struct|union)\s+\w[^()]*$", flat) and "(" not in flat.split(":")[0]:
                kind = "class"
            elif re.search(r"\benum\b", flat):
                kind = "enum"
            else:
                kind = "code"
            self.spans.append((i + 1, len(text), kind, head, stack[-1] if stack else None))
            stack.append(len(self.spans) - 1)
            start = i + 1
        self.starts = [span[0] for span in self.spans]

    def chain(self, offset):
        """The blocks around Offset, innermost first."""
        inner = bisect.bisect_right(self.starts, offset) - 1
        while inner is not None and inner >= 0 and self.spans[inner][1] < offset:
            inner = self.spans[inner][4]
        if inner is not None and inner < 0:
            inner = None
        chain = []
        while inner is not None:
            chain.append(inner)
            inner = self.spans[inner][4]
        return chain

    def function_of(self, offset):
        """The outermost code block around Offset (a function's body), or None."""
        code = [i for i in self.chain(offset) if self.spans[i][2] == "code"]
        return code[-1] if code else None

    def class_of_function(self, index):
        """The class whose method the function block Index is, or None."""
        _, _, _, head, parent = self.spans[index]
        qualified = QUALIFIED_HEAD.search(head)
        if qualified:
            return qualified.group(1)
        while parent is not None:
            if self.spans[parent][2] == "class":
                return class_name_before(self.text, self.spans[parent][0])
            parent = self.spans[parent][4]
        return None


def class_name_before(text, body_start):
    """The name of the class whose body begins at Body_start."""
    head = text[max(0, body_start - 400):body_start]
    match = None
    for match in CLASS_HEAD.finditer(head):
        pass
    return match.group(1) if match else None


SMART_POINTERS = ("unique_ptr", "shared_ptr", "optional", "reference_wrapper")


def type_of_object(before, text, at, texts):
    """The class of the object named just before a member access (x. or x->)
    at offset At of Text, read from the nearest declaration of x before it,
    else from one in another file; None when unknown (a call's result, a
    structured binding, auto)."""
    obj = re.search(r"(?<![\w)\]])([A-Za-z_]\w*)\s*(?:->|\.)\s*$", before)
    if not obj or obj.group(1) == "this":
        return None
    declared = re.compile(r"(?:^|[;{}(,])\s*(?:(?:const|static|mutable)\s+)*([A-Za-z_][\w:]*)"
                          r"(?:\s*<\s*([\w:]+)[^;{}()]*>)?\s*[*&]*\s*\b" + re.escape(obj.group(1)) + r"\s*[;={,)(\[]",
                          re.M)

    def class_of(m):
        name = m.group(1).split("::")[-1]
        if name in SMART_POINTERS and m.group(2):
            name = m.group(2).split("::")[-1]
        return None if name in ("auto", "return", "else", "const", "new", "delete") else name

    nearest = [c for c in (class_of(m) for m in declared.finditer(text, 0, at)) if c]
    if nearest:
        return nearest[-1]
    for source in texts.values():
        for m in declared.finditer(source):
            if class_of(m):
                return class_of(m)
    return None


def called_here(before):
    """Whether a name after the text Before is called rather than declared."""
    if re.search(r"(?:->|\.)\s*$", before) or KEYWORD_BEFORE.search(before):
        return True
    return not TYPE_BEFORE.search(before)


def main():
    output, root, entries = sys.argv[1], sys.argv[2], sys.argv[3:]
    texts = read_sources(root, entries)
    types = handler_types(texts.values())
    bases, handler_members, methods = {}, {}, {}
    every_member, every_function = set(), set()
    blocks = {rel: Blocks(text) for rel, text in texts.items()}
    for rel, text in texts.items():
        for cls in classes_in(text):
            bases[cls.name] = cls.bases
            for statement in member_statements(text, cls):
                flat = without_templates(statement)
                member = re.match(r"\s*(?:(?:static|inline|mutable|const)\s+)*(?:(?:std|tvk)::)?(\w+)\s*&?\s*"
                                  r"(\w+(?:\s*,\s*\w+)*)\s*(?:=.*|\{)?\s*$", flat, re.S)
                if member and member.group(1) in types:
                    for name in re.findall(r"\w+", member.group(2)):
                        handler_members.setdefault(cls.name, set()).add(name)
                        every_member.add(name)
                    continue
                function = re.search(r"(~?[A-Za-z_]\w*)\s*\(", flat)
                if function:
                    methods.setdefault(cls.name, set()).add(function.group(1))
                    every_function.add(function.group(1))
        for m in re.finditer(r"(?:[\w>&*]\s+|::)(~?[A-Za-z_]\w*)\s*\([^;{}]*\)\s*(?:const\s*)?(?:noexcept\s*)?\{",
                             without_templates(text)):
            every_function.add(m.group(1))
    ambiguous = every_member & every_function

    def chain_of(cls):
        seen, queue = [], [cls]
        while queue:
            c = queue.pop(0)
            if c and c not in seen:
                seen.append(c)
                queue.extend(bases.get(c, []))
        return seen

    found = []
    for rel, text in sorted(texts.items()):
        b = blocks[rel]
        stored_here, copies = set(), {}  # copies: function block -> names held by value
        for offset, name, ref, param, static, type_name in declarations(text, types):
            function = b.function_of(offset)
            if param:
                if ref and type_name.endswith("Event"):
                    stored_here.add(name)
                elif not ref:
                    # A parameter of the function whose head this is (or of a lambda).
                    after = text.find("{", offset)
                    owner = b.function_of(after + 1) if after >= 0 else None
                    copies.setdefault(owner, set()).add(name)
            elif function is None:
                if b.chain(offset) and b.spans[b.chain(offset)[0]][2] == "class":
                    continue  # a data member: known by its class
                stored_here.add(name)
            elif ref or static:
                stored_here.add(name)
            else:
                copies.setdefault(function, set()).add(name)
        names = every_member | stored_here
        if not names:
            continue
        call = re.compile(r"(?<![\w:~])(" + "|".join(sorted(map(re.escape, names), key=len, reverse=True)) + r")\s*\(")
        for m in call.finditer(text):
            name = m.group(1)
            function = b.function_of(m.start())
            if function is None:
                continue
            before = text[max(0, m.start() - 40):m.start()]
            if not called_here(before):
                continue
            if re.search(r"(?:->|\.)\s*$", before):
                real = name in every_member
                if name in ambiguous:
                    cls = type_of_object(before, text, m.start(), texts)
                    chain = chain_of(cls) if cls else []
                    if any(name in methods.get(c, ()) for c in chain):
                        real = False
            else:
                cls = b.class_of_function(function)
                chain = chain_of(cls)
                if name in copies.get(function, set()) or any(name in methods.get(c, ()) for c in chain):
                    real = False
                else:
                    real = any(name in handler_members.get(c, ()) for c in chain) or name in stored_here
            if real:
                found.append((rel, line_of(text, m.start()), name))
    content = "".join('{"%s", %d, "%s"},\n' % entry for entry in found)
    write_listing(output, content)


if __name__ == "__main__":
    main()
