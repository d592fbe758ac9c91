#!/usr/bin/env python3
"""Holds C++ and JavaScript functions short: counted from the first line of
the definition to its closing brace.

  function_lengths.py --check ROOT   every function of the folders below
                                     within its folder's limit, unless the
                                     allow-list says why not (the ctest)
  function_lengths.py LIMIT FILE...  lists the definitions over LIMIT

C++ goes through a heuristic scanner, not a parser: comments, strings and
preprocessor lines are blanked first, then braces are matched. JavaScript
goes through TypeScript's parser (js_function_lengths.mjs, run by node
with web/node_modules).
"""
import os
import re
import subprocess
import sys

# Folder -> the most lines a function there may take.
LIMITS = {
    'cli': 60,
    'app': 60,
    'clipboard': 60,
    'picture': 60,
    'common': 60,
    'files': 60,
    'python': 60,
    'web/wasm': 60,
    'qrcode': 80,
    'web/package': 60,
    'web/page': 60,
}

# file:function -> why it may be longer than its folder's limit for now. An
# entry whose function is back within the limit fails the check too, so the
# list only shrinks.
ALLOWED = {
}

SOURCES = ('.cpp', '.h')
JS_SOURCES = ('.js', '.mjs')
JS_SCANNER = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'js_function_lengths.mjs')

OPEN_SCOPE = re.compile(r'^\s*(template\s*<.*>\s*)?(namespace|class|struct|union|enum|extern)\b')


def blank(text):
    return re.sub(r'[^\n]', ' ', text)


def strip(text):
    """Comments, strings, characters and preprocessor lines (with their
    continuations) blanked; line breaks kept, so line numbers hold."""
    out = []
    i, n = 0, len(text)
    line_start = True  # only blanks since the last line break
    while i < n:
        c = text[i]
        if c == '#' and line_start:
            j = i
            while True:  # to the end of the line, past every backslash-newline
                j = text.find('\n', j)
                if j < 0:
                    j = n
                    break
                if text[i:j].rstrip().endswith('\\'):
                    j += 1
                    continue
                break
            out.append(blank(text[i:j]))
            i = j
            continue
        if text.startswith('//', i):
            j = text.find('\n', i)
            j = n if j < 0 else j
            out.append(' ' * (j - i))
            i = j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            out.append(blank(text[i:j]))
            i = j
        elif c == 'R' and re.match(r'R"[^(\s]*\(', text[i:i + 20]):
            m = re.match(r'R"([^(]*)\(', text[i:])
            end = text.find(')' + m.group(1) + '"', i)
            end = n if end < 0 else end + len(m.group(1)) + 2
            out.append(blank(text[i:end]))
            i = end
        elif c in '"\'':
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == '\\' else 1
            out.append(c + blank(text[i + 1:j]) + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
        if c == '\n':
            line_start = True
        elif not c.isspace():
            line_start = False
    return ''.join(out)


# What may stand between a function's parameter list and its body.
QUALIFIERS = re.compile(
    r'^\s*(?:(?:const|volatile|noexcept|override|final|mutable|&&?|->[^{;]*)\s*)*$')
# A constructor's initializer list, and a lambda's introducer and parameters.
INIT_LIST = re.compile(r'\)\s*(?:noexcept\s*)?:(?!:)')
LAMBDA = re.compile(
    r'(?:^|[=(,])\s*\[[^\[\]]*\]\s*(?:\(.*\))?\s*(?:mutable|constexpr|noexcept|->[^{;]*|\s)*$',
    re.S)
ACCESS = re.compile(r'^\s*(?:(?:public|private|protected)\s*:(?!:)\s*)+')
NAME = re.compile(r'((?:[\w:]*::)?operator\s*(?:\(\)|[^\s(]+)|[~\w:]+)\s*\(')


def brace_kind(head):
    """'function' for a body, 'lambda' for one outside any function, 'init'
    for a braced initializer within a declaration (T{...}, a{1} in an
    initializer list), 'scope' otherwise."""
    if OPEN_SCOPE.match(head):
        return 'scope'
    if LAMBDA.search(head):
        return 'lambda'
    if '(' not in head or re.search(r'=\s*$', head):
        return 'scope'
    if head.count('(') != head.count(')'):
        return 'init'  # inside parentheses: f(T{...})
    if INIT_LIST.search(head):  # a constructor's body follows ) or }
        return 'function' if head.rstrip()[-1] in ')}' else 'init'
    return 'function' if QUALIFIERS.match(head[head.rfind(')') + 1:]) else 'init'


def functions(path):
    """(name, first line, lines) of every function definition in path."""
    with open(path, encoding='utf-8') as f:
        text = strip(f.read())
    stack = []  # per open brace: (kind, first offset, name); a brace in a function: 'body'
    start = 0  # where the current declaration began
    for i, c in enumerate(text):
        inside = bool(stack) and stack[-1][0] in ('function', 'body')
        if c == '{':
            head = text[start:i]
            kind = 'body' if inside else brace_kind(head)
            entry = (kind, None, None)
            if kind in ('function', 'lambda'):
                head = ACCESS.sub('', head)
                names = NAME.findall(head)
                name = names[0] if kind == 'function' and names else 'lambda'
                entry = ('function', i - len(head.lstrip()), name)
            stack.append(entry)
            if kind == 'scope':
                start = i + 1
        elif c == '}':
            kind, first, name = stack.pop() if stack else ('scope', None, None)
            if kind == 'function':
                line0 = text.count('\n', 0, first) + 1
                line1 = text.count('\n', 0, i) + 1
                yield (name, line0, line1 - line0 + 1)
            if kind in ('scope', 'function') and not (stack and
                                                     stack[-1][0] in ('function', 'body')):
                start = i + 1
        elif c == ';' and not inside:
            start = i + 1


def js_functions(root, paths):
    """(path, name, first line, lines) of every JavaScript function in paths."""
    for path in paths:
        run = subprocess.run(['node', JS_SCANNER, root, path], capture_output=True, text=True,
                             check=True)
        for line in run.stdout.splitlines():
            name, first, length = line.rsplit(' ', 2)
            yield (path, name, int(first), int(length))


def sources(root, folder, suffixes=SOURCES + JS_SOURCES):
    for base, _, files in os.walk(os.path.join(root, folder)):
        for name in sorted(files):
            if name.endswith(suffixes):
                yield os.path.join(base, name)


def definitions(root, folder):
    """(path, name, first line, lines) of every function below folder."""
    for path in sources(root, folder, SOURCES):
        for name, line, length in functions(path):
            yield (path, name, line, length)
    yield from js_functions(root, list(sources(root, folder, JS_SOURCES)))


def check(root):
    failures = []
    seen = set()
    for folder, limit in LIMITS.items():
        found = 0
        for path, name, line, length in definitions(root, folder):
            rel = os.path.relpath(path, root)
            found += 1
            key = f'{rel}:{name}'
            if length <= limit:
                continue
            if key in ALLOWED:
                seen.add(key)
                continue
            failures.append(f'{rel}:{line}: {name} is {length} lines, over the {limit} '
                            f'of {folder}/: split it, or say why in ALLOWED')
        if found == 0:
            failures.append(f'{folder}/: no function found; the scanner or the folder moved')
    for key, why in ALLOWED.items():
        if key not in seen:
            failures.append(f'{key} ({why}) is no longer over its limit: take it off ALLOWED')
    for failure in failures:
        print(failure)
    print(f'function lengths: {len(failures)} failed')
    return 1 if failures else 0


def main():
    if len(sys.argv) == 3 and sys.argv[1] == '--check':
        return check(sys.argv[2])
    if len(sys.argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    limit = int(sys.argv[1])
    worst = []
    cpp = [path for path in sys.argv[2:] if not path.endswith(JS_SOURCES)]
    found = [(path, *f) for path in cpp for f in functions(path)]
    found += js_functions(os.path.dirname(os.path.dirname(JS_SCANNER)), [path for path in sys.argv[2:] if path.endswith(JS_SOURCES)])
    for path, name, line, length in found:
        if length > limit:
            worst.append((length, path, line, name))
    for length, path, line, name in sorted(worst, reverse=True):
        print(f'{length:4d} {path}:{line} {name}')
    return 0


if __name__ == '__main__':
    sys.exit(main())
