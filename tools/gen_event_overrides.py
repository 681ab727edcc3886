#!/usr/bin/env python3
"""Lists the overrides, in the classes of some source folders, that raise an
event a base class of theirs declares, for the event tables that drive every
event through every class whose own method raises it.

A class's virtual method (one its body declares virtual or override) raises
an event of its own when its body calls the event's handler (directly or
through CallHandler), or calls a method of its object that raises it, at any
depth; but for its call of the same method of its bases: what the inherited
method raises is the base class's row. What a body runs now counts: a lambda
it stores or returns, hands to another object's method or wraps to store,
runs later on others' terms and is left out; one it hands to a function of
its own runs now. The
methods of the class that declares the event are its own row, not listed.

Writes one C++ initializer line per event and class,
{"TEventClass", "OnEvent", "TClass", "Method ..."}, sorted, into OUTPUT.
Usage: gen_event_overrides.py OUTPUT FOLDER..."""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_declared_events import events_of  # noqa: E402
from source_scan import (MACRO_CALL, classes_in, definitions_in, inline_functions,  # noqa: E402
                         matching_brace, matching_paren, member_statements, without_comments, without_templates)

# A handler called as a member of the method's own object: directly, or
# through the library's one calling function.
DIRECT_CALL = re.compile(r"(?<![\w.>:])(F?On[A-Z]\w*)\s*\(")
HELPER_CALL = re.compile(r"\bCallHandler\s*\(\s*(F?On[A-Z]\w*)\s*[,)]")
# A call of a method of the object itself: plain, or qualified by a class.
OWN_CALL = re.compile(r"(?<![\w.>])(?:(\w+)::)?(~?[A-Za-z_]\w*)\s*\(")
VIRTUAL = re.compile(r"\bvirtual\b|\)\s*(?:const\s*)?(?:noexcept\s*)?(?:override|final)\b")
# A lambda's capture list and, after its parameters, its body's brace.
LAMBDA_CAPTURE = re.compile(r"(?<![\w\])])\[[^\[\];]*\]\s*(?=[({])")
LAMBDA_TAIL = re.compile(r"\s*(?:mutable\b\s*)?(?:noexcept\b\s*)?(?:->[^{;]*)?\{")


def _handed_elsewhere(body, at):
    """Whether the lambda starting at At is kept to run later: stored by an
    assignment (a local made with auto is the body's own), returned, or an
    argument of a call of another object's method or of a wrapper whose
    result is assigned."""
    depth, k = 0, at - 1
    while k >= 0:
        ch = body[k]
        if ch in ")]}":
            depth += 1
        elif ch in "([{":
            if depth == 0:
                break
            depth -= 1
        elif depth == 0 and ch in ";":
            break
        k -= 1
    if k < 0 or body[k] != "(":
        return _stored_before(body, at) or re.search(r"\breturn\s*$", body[:at]) is not None
    callee = re.search(r"(\.|->)?\s*~?[A-Za-z_][\w:]*\s*(?:<[^<>()]*>)?\s*$", body[:k])
    if not callee:
        return False
    # Another object's method keeps it; so does a wrapper whose result is stored.
    return callee.group(1) is not None or _stored_before(body, callee.start())


def _stored_before(body, at):
    """Whether the expression starting at At is assigned."""
    return re.search(r"(?<![=!<>+\-*/%&|^])=\s*$", body[:at]) is not None and \
        re.search(r"\bauto\s+\w+\s*=\s*$", body[:at]) is None


def without_lambdas(body):
    """Body with the bodies of the lambdas it keeps to run later blanked (the
    lambdas it runs now, through a function of its own, stay)."""
    out, at = [], 0
    for capture in LAMBDA_CAPTURE.finditer(body):
        if capture.start() < at:
            continue
        k = capture.end()
        if body[k] == "(":
            k = matching_paren(body, k) + 1
        tail = LAMBDA_TAIL.match(body, k)
        if not tail or not _handed_elsewhere(body, capture.start()):
            continue
        open_at = tail.end() - 1
        try:
            close = matching_brace(body, open_at)
        except ValueError:
            continue
        out.append(body[at:open_at + 1])
        out.append(re.sub(r"[^\n]", " ", body[open_at + 1:close]))
        at = close
    out.append(body[at:])
    return "".join(out)


class Scan:
    def __init__(self):
        self.bases = {}      # class -> its base classes
        self.virtuals = {}   # class -> names it declares virtual or override
        self.events = {}     # class -> events it declares (OnX)
        self.bodies = {}     # (class, method) -> [body text]

    def read_header(self, path):
        text = without_comments(open(path, encoding="utf-8").read())
        for cls, event in events_of(path):
            self.events.setdefault(cls, set()).add(event)
        for cls in classes_in(text):
            self.bases[cls.name] = cls.bases
            virtuals = self.virtuals.setdefault(cls.name, set())
            for statement in member_statements(text, cls):
                statement = without_templates(MACRO_CALL.sub(" ", statement))
                name = re.search(r"(~?[A-Za-z_]\w*)\s*\(", statement)
                if VIRTUAL.search(statement) and name and not name.group(1).startswith("~"):
                    virtuals.add(name.group(1))
            for name, start, end in inline_functions(text, cls):
                self.bodies.setdefault((cls.name, name), []).append(without_lambdas(text[start:end]))

    def read_source(self, path):
        text = without_comments(open(path, encoding="utf-8").read())
        for cls, name, start, end in definitions_in(text):
            self.bodies.setdefault((cls, name), []).append(without_lambdas(text[start:end]))

    def ancestors(self, cls):
        """The class and its bases, nearest first."""
        seen, order, queue = set(), [], [cls]
        while queue:
            c = queue.pop(0)
            if c not in seen:
                seen.add(c)
                order.append(c)
                queue.extend(self.bases.get(c, []))
        return order

    def resolve(self, cls, name):
        """The (class, method) whose body a call of Name from Cls runs, or None."""
        for c in self.ancestors(cls):
            if (c, name) in self.bodies:
                return (c, name)
        return None

    def event_class(self, cls, event):
        for c in self.ancestors(cls):
            if event in self.events.get(c, ()):
                return c
        return None

    def calls_of(self, key, inherited=True):
        """The bodies Key's body calls on its own object; without Inherited,
        but for the same method of its bases."""
        cls, method = key
        calls = set()
        for body in self.bodies[key]:
            for m in OWN_CALL.finditer(body):
                qualifier, name = m.group(1), m.group(2)
                if qualifier == "Inherited":
                    start = (self.bases.get(cls) or [None])[0]
                elif qualifier:
                    start = qualifier if qualifier in self.ancestors(cls) else None
                else:
                    start = cls
                if not inherited and qualifier and name == method:
                    continue
                target = self.resolve(start, name) if start else None
                if target and target != key:
                    calls.add(target)
        return calls

    def raised_directly(self, key):
        raised = set()
        for body in self.bodies[key]:
            for pattern in (DIRECT_CALL, HELPER_CALL):
                for m in pattern.finditer(body):
                    event = m.group(1)[1:] if m.group(1).startswith("F") else m.group(1)
                    owner = self.event_class(key[0], event)
                    if owner:
                        raised.add((owner, event))
        return raised

    def own_raises(self):
        """Each body's events other than those of the same method of its
        bases: raised by it or by the methods it calls, at any depth."""
        raised = {key: self.raised_directly(key) for key in self.bodies}
        own = {key: set(events) for key, events in raised.items()}
        calls = {key: self.calls_of(key) for key in self.bodies}
        changed = True
        while changed:
            changed = False
            for key in raised:
                for callee in calls[key]:
                    new = raised[callee] - raised[key]
                    if new:
                        raised[key] |= new
                        changed = True
        for key in own:
            for callee in self.calls_of(key, inherited=False):
                own[key] |= raised[callee]
        return own


def main():
    output, folders = sys.argv[1], sys.argv[2:]
    scan = Scan()
    for suffix, read in ((".h", scan.read_header), (".cpp", scan.read_source)):
        for folder in folders:
            for name in sorted(os.listdir(folder)):
                if name.endswith(suffix):
                    read(os.path.join(folder, name))
    rows = {}
    for (cls, method), events in scan.own_raises().items():
        if method not in scan.virtuals.get(cls, ()):
            continue
        for owner, event in events:
            if owner != cls:
                rows.setdefault((owner, event, cls), set()).add(method)
    lines = "".join('{"%s", "%s", "%s", "%s"},\n' % (owner, event, cls, " ".join(sorted(methods)))
                    for (owner, event, cls), methods in sorted(rows.items()))
    os.makedirs(os.path.dirname(output) or ".", exist_ok=True)
    if not os.path.exists(output) or open(output).read() != lines:
        with open(output, "w") as f:
            f.write(lines)


if __name__ == "__main__":
    main()
