"""The light reading of C++ sources that the build's listing tools share:
class heads with their bases and bodies, a class body's own statements and
inline function bodies, and the function definitions of a source file with
their bodies. Comments and literals are blanked first (without_comments),
keeping the file's line breaks."""
import os
import re

from gen_declared_events import CLASS_HEAD, matching_brace, members_at_top, write_listing  # noqa: F401

ACCESS = re.compile(r"\b(?:public|protected|private)\s*:")
MACRO_CALL = re.compile(r"\bTVK_[A-Z_]+\s*\([^()]*\)")
# After a definition's parameter list: qualifiers, a trailing return type,
# and a constructor's initializer list, up to the body's brace.
AFTER_PARAMETERS = re.compile(r"\s*(?:const\b\s*)?(?:noexcept\b\s*)?(?:override\b\s*|final\b\s*)*(?:->[^{;]*)?")
QUALIFIED_NAME = re.compile(r"\b([A-Za-z_]\w*)::(~?[A-Za-z_]\w*)\s*\(")
FUNCTION_NAME = re.compile(r"(~?[A-Za-z_]\w*|operator\s*\(\s*\)|operator\W+)\s*\($")
INITIALIZERS = re.compile(r"\)\s*(?:const\b\s*)?(?:noexcept\b\s*)?:(?!:)")
COMMENT_OR_LITERAL = re.compile(r"//[^\n]*|/\*.*?(?:\*/|\Z)|([\"'])(?:\\.|(?!\1)[^\\])*?(?:\1|\Z)", re.S)


def _blanked(match):
    text = match.group(0)
    if text.startswith("//"):
        return ""
    if text.startswith("/*"):
        return re.sub(r"[^\n]", " ", text)
    return text[0] + " " * max(0, len(text) - 2) + (text[-1] if len(text) > 1 else "")


def without_comments(text):
    """Text with comments taken out and the insides of literals blanked, as
    gen_declared_events.strip_comments_and_strings does, line breaks kept."""
    return COMMENT_OR_LITERAL.sub(_blanked, text)


def without_templates(text):
    """The text with every <...> argument list cut out (-> kept)."""
    out, depth, previous = [], 0, ""
    for ch in text:
        if ch == "<":
            depth += 1
        elif ch == ">" and depth and previous != "-":
            depth -= 1
        elif depth == 0:
            out.append(ch)
        previous = ch
    return "".join(out)


def line_of(text, offset):
    return text.count("\n", 0, offset) + 1


def matching_paren(text, open_at):
    depth = 0
    for k in range(open_at, len(text)):
        if text[k] == "(":
            depth += 1
        elif text[k] == ")":
            depth -= 1
            if depth == 0:
                return k
    return len(text) - 1


def bases_of(head):
    """The base classes named in a class head (the text after the class's name)."""
    colon = re.search(r"(?<!:):(?!:)", head)
    if not colon:
        return []
    names = []
    for part in without_templates(head[colon.end():].rstrip("{")).split(","):
        words = [w for w in re.findall(r"[A-Za-z_]\w*", part.split("::")[-1])
                 if w not in ("public", "protected", "private", "virtual", "final")]
        if words:
            names.append(words[-1])
    return names


class ClassBody:
    """A class (or struct) of a file: its name, bases and the span of its body."""

    def __init__(self, name, bases, start, end):
        self.name, self.bases, self.start, self.end = name, bases, start, end


def classes_in(text):
    found = []
    for head in CLASS_HEAD.finditer(text):
        open_at = head.end() - 1
        found.append(ClassBody(head.group(1), bases_of(text[head.end(1):open_at]), open_at + 1,
                               matching_brace(text, open_at)))
    return found


def _function_head_name(statement):
    """The name of the function whose head Statement (the text up to its
    body's brace) is, or None: a name and its parameter list, followed only
    by qualifiers, a trailing return type or a constructor's initializer list."""
    flat = without_templates(MACRO_CALL.sub(" ", ACCESS.split(statement)[-1])).rstrip()
    initializers = INITIALIZERS.search(flat)
    if initializers:
        flat = flat[:initializers.start() + 1]
    close = len(flat) - 1
    while close >= 0 and flat[close] != ")":
        close -= 1
    if close < 0 or not AFTER_PARAMETERS.fullmatch(flat[close + 1:]):
        return None
    depth = 0
    for k in range(close, -1, -1):
        if flat[k] == ")":
            depth += 1
        elif flat[k] == "(":
            depth -= 1
            if depth == 0:
                if "=" in flat[:k]:
                    return None
                match = FUNCTION_NAME.search(flat[:k + 1])
                return match.group(1) if match else None
    return None


def inline_functions(text, cls):
    """The functions a class body defines in place: (name, start, end) of each body."""
    found, start, i = [], cls.start, cls.start
    while i < cls.end:
        ch = text[i]
        if ch in ";}":
            start = i + 1
        elif ch == "{":
            statement = text[start:i]
            close = matching_brace(text, i)
            # A brace initializer inside a constructor's initializer list.
            if INITIALIZERS.search(without_templates(statement)) and re.search(r"\w\s*$", statement):
                i = close + 1
                continue
            if not re.search(r"\b(?:class|struct|union|enum)\b", statement):
                name = _function_head_name(statement)
                if name:
                    found.append((name, i + 1, close))
            i = close
            start = i + 1
        i += 1
    return found


def member_statements(text, cls):
    """The class body's own declarations, bodies and initializers cut out."""
    return [ACCESS.split(s)[-1] for s in members_at_top(text[cls.start:cls.end]).split(";")]


def definitions_in(text):
    """The out-of-class definitions Class::Method of a source file: (class,
    method, start, end) of each body, in order."""
    found, at = [], 0
    while True:
        match = QUALIFIED_NAME.search(text, at)
        if not match:
            return found
        close = matching_paren(text, match.end() - 1)
        rest = text[close + 1:close + 400]
        tail = AFTER_PARAMETERS.match(rest)
        open_at = close + 1 + tail.end()
        if open_at < len(text) and text[open_at] == ":" and text[open_at:open_at + 2] != "::" and \
                match.group(1) == match.group(2).lstrip("~"):
            # A constructor's initializer list: items up to the body's brace.
            k = open_at + 1
            while k < len(text):
                item = re.compile(r"\s*[\w:]+\s*(?:<[^;{}]*?>)?\s*").match(text, k)
                k = item.end()
                if k < len(text) and text[k] == "(":
                    k = matching_paren(text, k) + 1
                elif k < len(text) and text[k] == "{":
                    k = matching_brace(text, k) + 1
                else:
                    break
                comma = re.compile(r"\s*,").match(text, k)
                if not comma:
                    break
                k = comma.end()
            open_at = re.compile(r"\s*").match(text, k).end()
        if open_at < len(text) and text[open_at] == "{":
            end = matching_brace(text, open_at)
            found.append((match.group(1), match.group(2), open_at + 1, end))
            at = end + 1
        else:
            at = match.end()


def source_paths(root, entries):
    """The headers and sources of Entries (folders or files under Root), by
    their path under Root."""
    for entry in entries:
        if os.path.isfile(os.path.join(root, entry)):
            yield entry
            continue
        for name in sorted(os.listdir(os.path.join(root, entry))):
            if name.endswith((".h", ".cpp")):
                yield entry + "/" + name


def read_sources(root, entries):
    """The headers and sources of Entries (source_paths), each without
    comments (without_comments)."""
    return {rel: without_comments(open(os.path.join(root, rel), encoding="utf-8").read())
            for rel in source_paths(root, entries)}
