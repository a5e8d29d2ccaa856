"""Writes the docstrings of the PyOstrel module from the SDK headers' documentation comments.

    python3 make_docstrings.py --out Docstrings.i [--depfile FILE] HEADER_OR_DIR...

Every documented function, method and constructor of the headers becomes one entry

    %feature("docstring") Ostrel::GenICam::Tokenize "size_t\\nOstrel::GenICam::Tokenize(...)\\n\\n...";

which SWIG appends to the signature and parameter list it writes itself (autodoc). The
headers are ours and written in one style: a /** ... */ comment right before the
declaration, with @param, @return, @throws and @see lines. This is a scanner for that
style, not a C++ parser: it follows namespaces and classes by their braces, skips function
bodies and whatever SWIG does not see (#ifndef SWIG), and stops with file:line on a
documentation comment that belongs to no declaration.

Overloads share one entry, keyed by the plain qualified name and holding the documentation
of every overload in declaration order: SWIG shows one node's docstring for the whole
overload set (the flat function of the module takes the first overload in dispatch order,
the proxy method the last declared one), so per-overload entries would lose all but one.
Member entries of class templates are keyed without template arguments, which is how they
reach every %template instantiation.

The .i files given (directly or in a folder) are read for their out-parameter typemaps
(numinputs=0, and %apply of them): a parameter with such a type is not a Python parameter,
and whether the Python signature has parameters decides how SWIG joins it to the text.
"""
import argparse
import os
import re
import sys

HEADER_SUFFIXES = (".h", ".hpp", ".hxx")

# Words that qualify a declaration but are no part of its return type.
DECL_SPECIFIERS = {"virtual", "static", "inline", "explicit", "constexpr", "extern", "friend", "mutable"}
# Type words that never name a parameter when they come last.
TYPE_WORDS = {
    "void", "bool", "char", "short", "int", "long", "float", "double", "signed", "unsigned",
    "const", "volatile", "wchar_t", "char16_t", "char32_t", "size_t", "auto",
}
TAG_TITLES = {"return": "Returns", "returns": "Returns", "throws": "Throws", "throw": "Throws",
              "exception": "Throws", "see": "See", "sa": "See", "note": "Note",
              "deprecated": "Deprecated"}


class ScanError(Exception):
    def __init__(self, path, line, message):
        super().__init__("%s:%d: error: %s" % (path, line, message))


class Token:
    __slots__ = ("kind", "text", "line")

    def __init__(self, kind, text, line):
        self.kind = kind  # id, num, str, punct, doc, define, barrier
        self.text = text
        self.line = line

    def __repr__(self):
        return "%s(%r)@%d" % (self.kind, self.text, self.line)


# ---------------------------------------------------------------------------------------
# Lexing, with the preprocessor reduced to what SWIG sees
# ---------------------------------------------------------------------------------------

PUNCT3 = ("...", "->*", "<<=", ">>=")
PUNCT2 = ("::", "->", "++", "--", "<<", "==", "!=", "<=", ">=", "&&", "||", "+=", "-=",
          "*=", "/=", "%=", "&=", "|=", "^=", ".*")
ID_RE = re.compile(r"[A-Za-z_]\w*")
BLANK_RE = re.compile(r"[ \t\r\f\v]+")
PUNCT_RE = re.compile("|".join(re.escape(p) for p in PUNCT3 + PUNCT2) + r"|[^\s\w]")
NUM_RE = re.compile(r"\.?\d(?:[\w.]|[eEpP][+-])*")


def swig_condition(directive):
    """For an #if-like directive: 'hidden' when SWIG skips its first branch, 'shown' when it
    skips the #else branch, None when both branches count."""
    m = re.match(r"#\s*(ifdef|ifndef|if)\b(.*)", directive)
    kind, cond = m.group(1), re.sub(r"\s+", "", m.group(2))
    if kind == "ifndef":
        return "hidden" if cond == "SWIG" else None
    if kind == "ifdef":
        return "shown" if cond == "SWIG" else None
    if cond in ("!defined(SWIG)", "!definedSWIG", "0"):
        return "hidden"
    if cond in ("defined(SWIG)", "definedSWIG"):
        return "shown"
    return None


def lex(path, text):
    tokens = []
    n = len(text)
    i = 0
    line = 1
    at_line_start = True
    # Condition stack: for each open #if, whether its current branch is hidden from SWIG,
    # and what the #else branch would be.
    conds = []

    def hidden():
        return any(h for h, _ in conds)

    def read_directive(pos):
        """The directive starting at pos (continuations joined, comments dropped); returns
        (text, end position, newlines consumed)."""
        parts = []
        lines = 0
        while True:
            end = text.find("\n", pos)
            if end < 0:
                end = n
            chunk = text[pos:end]
            if chunk.endswith("\\") and end < n:
                parts.append(chunk[:-1])
                pos = end + 1
                lines += 1
                continue
            parts.append(chunk)
            break
        joined = " ".join(parts)
        joined = re.sub(r"/\*.*?\*/", " ", joined)
        joined = re.sub(r"//.*", "", joined)
        return joined.strip(), end, lines

    def directive(text_, at):
        """Applies a directive to the condition stack; returns a token or None."""
        word = re.match(r"#\s*(\w*)", text_).group(1)
        was_hidden = hidden()
        if word in ("if", "ifdef", "ifndef"):
            cond = swig_condition(text_)
            conds.append((cond == "hidden", cond == "shown"))
        elif word in ("else", "elif"):
            if not conds:
                raise ScanError(path, at, "#%s without #if" % word)
            else_hidden = conds[-1][1]
            conds[-1] = (else_hidden, else_hidden)
        elif word == "endif":
            if not conds:
                raise ScanError(path, at, "#endif without #if")
            conds.pop()
        elif word == "define" and not was_hidden:
            return Token("define", text_, at)
        if hidden() and not was_hidden:
            return Token("barrier", text_, at)
        return None

    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
            at_line_start = True
            continue
        if c in " \t\r\f\v":
            i = BLANK_RE.match(text, i).end()
            continue
        if c == "#" and at_line_start:
            d, end, extra = read_directive(i)
            tok = directive(d, line)
            if tok:
                tokens.append(tok)
            line += extra
            i = end
            # Skip what SWIG does not see, line by line, directives excepted. The barrier
            # keeps the skipped code, to tell a hidden declaration from a hidden attribute.
            skipped = []
            while hidden() and i < n:
                i += 1  # past the newline
                line += 1
                m = re.match(r"[ \t]*#", text[i:i + 200])
                if m:
                    d, end, extra = read_directive(i + m.end() - 1)
                    directive(d, line)
                    line += extra
                    i = end
                else:
                    end = text.find("\n", i)
                    end = n if end < 0 else end
                    skipped.append(text[i:end])
                    i = end
            if tok is not None and tok.kind == "barrier":
                tok.text = "\n".join(skipped)
            continue
        at_line_start = False
        if text.startswith("//", i):
            end = text.find("\n", i)
            i = n if end < 0 else end
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            if end < 0:
                raise ScanError(path, line, "unterminated comment")
            body = text[i:end + 2]
            is_doc = (body.startswith("/**") or body.startswith("/*!")) and not body.startswith("/**/")
            if is_doc and body[3:4] != "<":
                tokens.append(Token("doc", body, line))
            line += body.count("\n")
            i = end + 2
            continue
        if c in "\"'" or (c in "uUL" and re.match(r"(?:u8|u|U|L)?R?[\"']", text[i:i + 4])):
            m = re.match(r"(?:u8|u|U|L)?", text[i:])
            j = i + m.end()
            quote = text[j]
            j += 1
            while j < n and text[j] != quote:
                if text[j] == "\\":
                    j += 1
                if j < n and text[j] == "\n":
                    raise ScanError(path, line, "unterminated literal")
                j += 1
            tokens.append(Token("str", text[i:j + 1], line))
            i = j + 1
            continue
        m = ID_RE.match(text, i)
        if m:
            tokens.append(Token("id", m.group(0), line))
            i = m.end()
            continue
        m = NUM_RE.match(text, i)
        if m:
            tokens.append(Token("num", m.group(0), line))
            i = m.end()
            continue
        m = PUNCT_RE.match(text, i)
        tokens.append(Token("punct", m.group(0), line))
        i = m.end()
    if conds:
        raise ScanError(path, line, "#if without #endif")
    return tokens


# ---------------------------------------------------------------------------------------
# Documentation comments
# ---------------------------------------------------------------------------------------

def comment_lines(body):
    """The lines of a /** */ comment without the comment markers and the leading '*'."""
    inner = body[3:-2]
    lines = inner.split("\n")
    out = []
    for raw in lines:
        s = raw.strip()
        if s.startswith("*"):
            s = raw.lstrip()[1:]
            if s.startswith(" "):
                s = s[1:]
        else:
            s = raw.strip()
        out.append(s.rstrip())
    while out and not out[0].strip():
        out.pop(0)
    while out and not out[-1].strip():
        out.pop()
    return out


def doc_text(token, path):
    """The documentation text of a comment: its description as written, then the
    parameters, the result, the exceptions and the references, each with its title."""
    description = []
    params = []
    sections = []  # (title, lines)
    current = None  # the list that continuation lines go to
    for text in comment_lines(token.text):
        stripped = text.strip()
        m = re.match(r"[@\\](\w+)(\[[^\]]*\])?\s*(.*)", stripped)
        if m:
            tag, rest = m.group(1), m.group(3)
            if tag == "param":
                pm = re.match(r"(\w+)\s*(.*)", rest)
                if not pm:
                    raise ScanError(path, token.line, "@param without a parameter name")
                params.append([pm.group(1) + ": " + pm.group(2)])
                current = params[-1]
            elif tag in ("brief", "details"):
                description.append(rest)
                current = description
            elif tag in TAG_TITLES:
                sections.append((TAG_TITLES[tag], [rest]))
                current = sections[-1][1]
            else:
                raise ScanError(path, token.line, "unknown documentation tag @%s" % tag)
            continue
        if current is None or current is description:
            description.append(text)
            current = description
        elif not stripped:
            current = None
        else:
            current.append("    " + stripped)
    while description and not description[-1].strip():
        description.pop()
    parts = []
    if description:
        parts.append("\n".join(_squeeze_blank(description)))
    if params:
        parts.append("Parameters:\n-----------\n" + "\n".join("\n".join(p) for p in params))
    for title, lines in sections:
        parts.append(title + ": " + "\n".join(lines))
    return "\n\n".join(parts)


def _squeeze_blank(lines):
    out = []
    for text in lines:
        if not text.strip() and out and not out[-1].strip():
            continue
        out.append(text)
    return out


# ---------------------------------------------------------------------------------------
# Declarations
# ---------------------------------------------------------------------------------------

class Param:
    def __init__(self, type_tokens, name, default):
        self.type_tokens = type_tokens
        self.name = name
        self.default = default

    def render(self):
        t = render_type(self.type_tokens)
        if self.name:
            t = t + self.name if t.endswith(("*", "&")) else t + " " + self.name
        if self.default is not None:
            t += "=" + self.default
        return t


class Function:
    def __init__(self, key, display, ret, params, quals, doc, path, line):
        self.key = key  # Ostrel::GenICam::gcstring::find
        self.display = display  # Ostrel::GenICam::gcstring::find
        self.ret = ret  # rendered return type, or None
        self.params = params
        self.quals = quals  # " const"
        self.doc = doc  # Token or None
        self.path = path
        self.line = line

    def declaration(self):
        return "%s(%s)%s" % (self.display, ", ".join(p.render() for p in self.params), self.quals)


def render_type(tokens):
    """A type as Doxygen prints it: 'const gcstring &', 'CPointer< T, B >'."""
    out = ""
    prev = ""
    for t in tokens:
        x = t.text
        if not out or x in ("::", ",") or prev in ("::", "<", "("):
            out += x if x != "<" else "< "
        elif x in ("*", "&", "&&"):
            out += x if prev in ("*", "&", "&&") else " " + x
        elif x == "<":
            out += "< "
        elif x == ">":
            out += " >"
        else:
            out += " " + x
        prev = x
    return out


def split_top(tokens, sep=","):
    """Splits tokens at sep outside (), [], {} and <>."""
    parts = [[]]
    depth = 0
    for t in tokens:
        if t.kind == "punct" and t.text in "([{<" and len(t.text) == 1:
            depth += 1
        elif t.kind == "punct" and t.text in ")]}>" and len(t.text) == 1:
            depth -= 1
        if depth == 0 and t.kind == "punct" and t.text == sep:
            parts.append([])
        else:
            parts[-1].append(t)
    if parts == [[]]:
        return []
    return parts


def matching(tokens, start, open_, close):
    depth = 0
    for k in range(start, len(tokens)):
        t = tokens[k]
        if t.kind == "punct" and t.text == open_:
            depth += 1
        elif t.kind == "punct" and t.text == close:
            depth -= 1
            if depth == 0:
                return k
    return -1


def source_text(tokens):
    """Tokens as written, blanks only where two words would run together."""
    out = ""
    for t in tokens:
        if out and (out[-1].isalnum() or out[-1] == "_") and (t.text[0].isalnum() or t.text[0] in "_\"'"):
            out += " "
        out += t.text
    return out


def parse_param(tokens):
    default = None
    for k, t in enumerate(tokens):
        if t.kind == "punct" and t.text == "=":
            default = source_text(tokens[k + 1:])
            tokens = tokens[:k]
            break
    name = None
    if (len(tokens) > 1 and tokens[-1].kind == "id" and tokens[-1].text not in TYPE_WORDS
            and tokens[-2].text != "::"):
        name = tokens[-1].text
        tokens = tokens[:-1]
    return Param(tokens, name, default)


def drop_attributes(tokens):
    """Tokens without [[...]] attributes."""
    out = []
    k = 0
    while k < len(tokens):
        if tokens[k].text == "[" and k + 1 < len(tokens) and tokens[k + 1].text == "[":
            depth = 0
            while k < len(tokens):
                depth += {"[": 1, "]": -1}.get(tokens[k].text, 0)
                k += 1
                if depth == 0:
                    break
            continue
        out.append(tokens[k])
        k += 1
    return out


def strip_template_prefix(tokens):
    """Removes a leading template <...>; returns (tokens, parameter names or None)."""
    if tokens and tokens[0].text == "template" and len(tokens) > 1 and tokens[1].text == "<":
        end = matching(tokens, 1, "<", ">")
        names = []
        for part in split_top(tokens[2:end]):
            for k, t in enumerate(part):
                if t.text == "=":
                    part = part[:k]
                    break
            ids = [t.text for t in part if t.kind == "id" and t.text not in ("class", "typename")]
            if ids:
                names.append(ids[-1])
        return tokens[end + 1:], names or None
    return tokens, None


def find_param_list(tokens):
    """Index of the '(' that opens the parameter list of a function declaration, and the
    index where the declarator name starts; (-1, -1) when this declares no function."""
    depth = 0
    k = 0
    while k < len(tokens):
        t = tokens[k]
        if t.kind == "punct" and t.text == "<":
            depth += 1
        elif t.kind == "punct" and t.text == ">":
            depth -= 1
        elif t.kind == "punct" and t.text == "=" and depth == 0:
            return -1, -1
        elif t.kind == "id" and t.text == "operator":
            # operator() / operator== / operator bool: the name runs up to the '(' of the
            # parameter list, which for operator() is the second one.
            j = k + 1
            if j < len(tokens) and tokens[j].text == "(":
                j += 2
            while j < len(tokens) and tokens[j].text != "(":
                j += 1
            if j >= len(tokens):
                return -1, -1
            name_start = k
            while name_start >= 2 and tokens[name_start - 1].text == "::":
                name_start -= 2
            return j, name_start
        elif t.kind == "punct" and t.text == "(" and depth == 0:
            if k == 0 or k + 1 >= len(tokens):
                return -1, -1
            if tokens[k + 1].text in ("*", "&", "^"):  # pointer to function
                return -1, -1
            if tokens[k - 1].kind != "id":
                return -1, -1
            name_start = k - 1
            if name_start >= 1 and tokens[name_start - 1].text == "~":
                name_start -= 1
            while name_start >= 2 and tokens[name_start - 1].text == "::":
                name_start -= 2
            return k, name_start
        k += 1
    return -1, -1


# ---------------------------------------------------------------------------------------
# Scanning a header
# ---------------------------------------------------------------------------------------

class Scope:
    def __init__(self, kind, name=None, template=None, access="public"):
        self.kind = kind  # namespace, class, enum, extern, block
        self.name = name
        self.template = template
        self.access = access


class HeaderScanner:
    def __init__(self, path, text):
        self.path = path
        self.tokens = lex(path, text)
        self.functions = []
        self.typedefs = {}  # plain name -> plain name of the type it stands for

    def error(self, line, message):
        raise ScanError(self.path, line, message)

    def scan(self):
        toks = self.tokens
        scopes = []
        stmt = []
        doc = None
        after_type_body = False  # the declarators after a class or enum body: ignored
        k = 0
        while k < len(toks):
            t = toks[k]
            k += 1
            if t.kind == "doc":
                if doc is not None and not stmt:
                    self.error(doc.line, "documentation comment followed by another one instead of a declaration")
                if stmt:
                    self.error(t.line, "documentation comment inside a declaration")
                doc = t
                continue
            if t.kind == "barrier":
                # A comment right before code that SWIG does not see documents that code when
                # the code holds a declaration; a hidden attribute leaves it to what follows.
                if doc is not None and not stmt and re.search(r"[;{}]", re.sub(r"//[^\n]*|/\*.*?\*/", "", t.text, flags=re.S)):
                    doc = None
                continue
            if t.kind == "define":
                if stmt:
                    self.error(t.line, "#define inside a declaration")
                doc = None  # documents the macro
                continue
            in_enum = scopes and scopes[-1].kind == "enum"
            if in_enum:
                if t.text == ",":
                    stmt, doc = [], None
                elif t.text == "}":
                    if doc is not None and not stmt:
                        self.error(doc.line, "documentation comment at the end of an enumeration")
                    scopes.pop()
                    stmt, doc = [], None
                    after_type_body = True
                else:
                    stmt.append(t)
                continue
            if t.kind == "punct" and t.text == ";":
                if not after_type_body:
                    self.declaration(stmt, doc, scopes)
                after_type_body = False
                stmt, doc = [], None
                continue
            if t.kind == "punct" and t.text == "{":
                k, opened = self.open_brace(k, stmt, doc, scopes)
                if opened == "initializer":
                    # A braced initialiser belongs to its statement, which goes on to ';'.
                    stmt.append(Token("punct", "{}", t.line))
                else:
                    stmt, doc = [], None
                continue
            if t.kind == "punct" and t.text == "}":
                if doc is not None and not stmt:
                    self.error(doc.line, "documentation comment at the end of a block, before no declaration")
                if not scopes:
                    self.error(t.line, "'}' without '{'")
                closed = scopes.pop()
                stmt, doc = [], None
                after_type_body = closed.kind == "class"
                continue
            if (not stmt and t.kind == "id" and t.text in ("public", "protected", "private")
                    and k < len(toks) and toks[k].text == ":"):
                if doc is not None:
                    self.error(doc.line, "documentation comment before an access specifier")
                if scopes and scopes[-1].kind == "class":
                    scopes[-1].access = t.text
                k += 1
                continue
            stmt.append(t)
        if doc is not None:
            self.error(doc.line, "documentation comment at the end of the file")
        if scopes:
            self.error(toks[-1].line if toks else 1, "unbalanced braces: %d block(s) left open" % len(scopes))
        return self

    def open_brace(self, k, stmt, doc, scopes):
        """Handles a '{' at index k - 1: opens a scope, or skips a function body or a braced
        initialiser. Returns the index to go on from and what the brace opened."""
        body, template = strip_template_prefix(stmt)
        words = [t.text for t in body]
        if words[:1] == ["namespace"]:
            scopes.append(Scope("namespace", words[1] if len(words) > 1 and body[1].kind == "id" else None))
            return k, "scope"
        if words[:1] == ["extern"] and len(body) > 1 and body[1].kind == "str":
            scopes.append(Scope("extern"))
            return k, "scope"
        head = [w for w in words if w != "typedef"]
        if head[:1] in (["class"], ["struct"], ["union"]):
            name = None
            for t in body[1:]:
                if t.text in (":", "final", "<"):
                    break
                if t.kind == "id" and not re.fullmatch(r"[A-Z0-9_]+_API", t.text):
                    name = t.text
            default_access = "private" if head[0] == "class" else "public"
            scopes.append(Scope("class", name, template, default_access))
            return k, "scope"
        if head[:1] == ["enum"]:
            scopes.append(Scope("enum"))
            return k, "scope"
        is_function = bool(body) and find_param_list(body)[0] >= 0
        if is_function:
            self.declaration(stmt, doc, scopes)
        elif not stmt and doc is not None:
            self.error(doc.line, "documentation comment before a block, not a declaration")
        depth = 1
        toks = self.tokens
        while k < len(toks) and depth:
            if toks[k].text == "{":
                depth += 1
            elif toks[k].text == "}":
                depth -= 1
            k += 1
        if depth:
            self.error(toks[k - 1].line, "unbalanced braces")
        # A bare block ends whatever came before it, like a function body.
        return k, "function" if is_function or not stmt else "initializer"

    def declaration(self, stmt, doc, scopes):
        if not stmt:
            if doc is not None:
                self.error(doc.line, "documentation comment before no declaration")
            return
        body, template = strip_template_prefix(drop_attributes(stmt))
        first = body[0].text if body else ""
        if first in ("typedef", "using"):
            self.record_typedef(body)
            return
        if first in ("friend", "static_assert", "class", "struct", "union", "enum"):
            return
        if any(s.kind in ("enum", "block") for s in scopes):
            return
        if any(s.kind == "class" and s.access == "private" for s in scopes):
            return
        lp, name_start = find_param_list(body)
        if lp < 0:
            return  # a variable or a macro use: documented, nothing to wrap
        rp = matching(body, lp, "(", ")")
        if rp < 0:
            self.error(body[lp].line, "unbalanced parentheses")
        tail = body[rp + 1:]
        tail_words = [t.text for t in tail]
        if tail_words[-2:] == ["=", "delete"]:
            return
        quals = []
        for t in tail:
            if t.text in ("const", "volatile", "&", "&&"):
                quals.append(t.text)
            elif t.text in (":", "=", "->", "noexcept", "override", "final", "throw"):
                break
        params = [parse_param(p) for p in split_top(body[lp + 1:rp])]
        if len(params) == 1 and not params[0].name and [t.text for t in params[0].type_tokens] == ["void"]:
            params = []
        name = source_text(body[name_start:lp])
        ret_tokens = [t for t in body[:name_start]
                      if t.text not in DECL_SPECIFIERS and not re.fullmatch(r"[A-Z0-9_]+_API", t.text)]
        scope_names = [s.name for s in scopes if s.kind in ("namespace", "class") and s.name]
        display_scopes = []
        for s in scopes:
            if s.kind in ("namespace", "class") and s.name:
                if s.kind == "class" and s.template:
                    display_scopes.append("%s< %s >" % (s.name, ", ".join(s.template)))
                else:
                    display_scopes.append(s.name)
        key = "::".join(scope_names + [name])
        display = "::".join(display_scopes + [name])
        ret = render_type(ret_tokens) if ret_tokens else None
        self.functions.append(Function(key, display, ret, params, "".join(" " + q for q in quals),
                                       doc, self.path, body[0].line))

    def record_typedef(self, body):
        words = [t for t in body if t.text not in ("typedef",)]
        if body[0].text == "using":
            if len(body) > 3 and body[2].text == "=":
                target = [t for t in body[3:] if t.kind == "id"]
                if target:
                    self.typedefs[body[1].text] = target[-1].text
            return
        if len(words) >= 2 and words[-1].kind == "id" and not any(t.text == "(" for t in words):
            target = [t for t in words[:-1] if t.kind == "id" and t.text not in ("const", "struct", "class")]
            if len(target) >= 1 and not any(t.text in ("*", "&", "<") for t in words[:-1]):
                self.typedefs[words[-1].text] = target[-1].text


# ---------------------------------------------------------------------------------------
# Out-parameter typemaps of the interface files
# ---------------------------------------------------------------------------------------

def type_key(tokens, typedefs):
    """A type reduced for comparison: names without their namespaces, typedefs resolved."""
    out = []
    for k, t in enumerate(tokens):
        if t.text == "::":
            continue
        if k + 1 < len(tokens) and tokens[k + 1].text == "::":
            continue  # a qualifier
        text = t.text
        seen = set()
        while text in typedefs and text not in seen:
            seen.add(text)
            text = typedefs[text]
        out.append(text)
    return " ".join(out)


def out_parameter_types(path, text, typedefs):
    """(type key, parameter name or None) of every typemap that takes no Python argument."""
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r"//[^\n]*", "", text)
    found = []

    def entries(chunk):
        # Drops the (locals) after each type, then splits the type list.
        chunk = re.sub(r"\([^()]*\)", "", chunk)
        toks = [t for t in lex(path, chunk) if t.kind != "doc"]
        return [(p.type_tokens, p.name) for p in (parse_param(part) for part in split_top(toks) if part)]

    for m in re.finditer(r"%typemap\s*\(\s*in\s*,([^)]*)\)\s*([^{;=\"%]*)", text):
        if re.search(r"numinputs\s*=\s*0\b", m.group(1)):
            for type_tokens, name in entries(m.group(2)):
                found.append((type_key(type_tokens, typedefs), name))
    hidden = set(found)
    for m in re.finditer(r"%apply\s+([^{;]*)\{([^}]*)\}", text):
        sources = entries(m.group(1))
        if not sources:
            continue
        source_tokens, source_name = sources[0]
        key = type_key(source_tokens, typedefs)
        if (key, source_name) in hidden or (key, None) in hidden or source_name == "OUTPUT":
            for type_tokens, name in entries(m.group(2)):
                found.append((type_key(type_tokens, typedefs), name))
    return found


# ---------------------------------------------------------------------------------------
# Output
# ---------------------------------------------------------------------------------------

def swig_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n") + '"'


def entry_text(overloads, out_params, typedefs):
    blocks = []
    for f in overloads:
        if f.doc is None:
            continue
        head = ([f.ret] if f.ret else []) + [f.declaration()]
        text = doc_text(f.doc, f.path)
        blocks.append("\n".join(head) + ("\n\n" + text if text else ""))
    # SWIG joins its signature part and this text with one newline. Its signature part
    # ends with a newline when the last overload has Python parameters (the parameter
    # list); otherwise the text brings the blank line itself.
    last = overloads[-1]
    has_python_params = any(
        (type_key(p.type_tokens, typedefs), None) not in out_params
        and (type_key(p.type_tokens, typedefs), p.name) not in out_params
        for p in last.params)
    return ("" if has_python_params else "\n") + "\n\n".join(blocks)


def collect_inputs(paths, out_path):
    headers, interfaces = [], []
    out_real = os.path.realpath(out_path)

    def add(path):
        if os.path.realpath(path) == out_real:
            return
        if path.endswith(".i"):
            interfaces.append(path)
        elif path.endswith(HEADER_SUFFIXES) or "." not in os.path.basename(path):
            headers.append(path)

    for path in paths:
        if os.path.isdir(path):
            for root, dirs, files in os.walk(path):
                dirs.sort()
                for name in sorted(files):
                    if not name.startswith("."):
                        add(os.path.join(root, name))
        elif os.path.isfile(path):
            if path.endswith(".i") or path.endswith(HEADER_SUFFIXES) or "." not in os.path.basename(path):
                add(path)
            else:
                raise SystemExit("make_docstrings.py: %s is neither a header nor an interface file" % path)
        else:
            raise SystemExit("make_docstrings.py: %s does not exist" % path)
    return headers, interfaces


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def generate(headers, interfaces):
    scanners = [HeaderScanner(path, read(path)).scan() for path in headers]
    typedefs = {}
    for s in scanners:
        typedefs.update(s.typedefs)
    out_params = set()
    for path in interfaces:
        out_params.update(out_parameter_types(path, read(path), typedefs))
    by_key = {}
    for s in scanners:
        for f in s.functions:
            by_key.setdefault(f.key, []).append(f)
    lines = ["// Generated by make_docstrings.py from the documentation comments of the SDK headers.",
             "// Do not edit: change the comment in the header instead.", ""]
    for key, overloads in by_key.items():
        if any(f.doc is not None for f in overloads):
            lines.append('%%feature("docstring") %s %s;' % (key, swig_string(entry_text(overloads, out_params, typedefs))))
    return "\n".join(lines) + "\n"


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--out", required=True, help="the SWIG file to write")
    parser.add_argument("--depfile", help="also write a Makefile dependency file listing every input read")
    parser.add_argument("inputs", nargs="+", help="headers, interface files, or folders of them")
    args = parser.parse_args(argv)
    headers, interfaces = collect_inputs(args.inputs, args.out)
    try:
        content = generate(headers, interfaces)
    except ScanError as e:
        print(e, file=sys.stderr)
        return 1
    try:
        old = read(args.out)
    except FileNotFoundError:
        old = None
    if old != content:
        os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
        tmp = args.out + ".tmp"
        with open(tmp, "w", encoding="utf-8") as f:
            f.write(content)
        os.replace(tmp, args.out)
    if args.depfile:
        deps = " \\\n  ".join(os.path.abspath(p).replace(" ", "\\ ") for p in headers + interfaces)
        dep = "%s: \\\n  %s\n" % (os.path.abspath(args.out).replace(" ", "\\ "), deps)
        try:
            old_dep = read(args.depfile)
        except FileNotFoundError:
            old_dep = None
        if old_dep != dep:
            with open(args.depfile, "w", encoding="utf-8") as f:
                f.write(dep)
    return 0


if __name__ == "__main__":
    sys.exit(main())
