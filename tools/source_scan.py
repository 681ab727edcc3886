"""The light reading of C++ sources that the build's listing tools share:
class heads with their bases and bodies, and a class body's own statements.
Comments and literals are blanked first (without_comments), keeping the
file's line breaks."""
import re

from gen_declared_events import CLASS_HEAD, matching_brace, members_at_top  # noqa: F401

ACCESS = re.compile(r"\b(?:public|protected|private)\s*:")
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


def member_statements(text, cls):
    """The class body's own declarations, bodies and initializers cut out."""
    return [ACCESS.split(s)[-1] for s in members_at_top(text[cls.start:cls.end]).split(";")]
