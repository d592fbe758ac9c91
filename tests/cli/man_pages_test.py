#!/usr/bin/env python3
"""The manual pages given render without a single warning from groff -ww,
and no alternating-font macro (.BR, .IR and their kin) glues two words
together: those macros join their arguments without a space, so that
".BR \\-\\-parts , a file that" reads "--parts,afilethat"."""
import os
import re
import subprocess
import sys

ALTERNATING = {".BR", ".RB", ".IR", ".RI", ".BI", ".IB"}
WORD = re.compile(r"^[A-Za-z]{2,}$")


def arguments(line):
    """A macro line's arguments as roff splits them ("" is a quote inside
    a quoted argument)."""
    args, i = [], 0
    while i < len(line):
        if line[i] in " \t":
            i += 1
        elif line[i] == '"':
            i += 1
            arg = ""
            while i < len(line):
                if line.startswith('""', i):
                    arg, i = arg + '"', i + 2
                elif line[i] == '"':
                    i += 1
                    break
                else:
                    arg, i = arg + line[i], i + 1
            args.append(("quoted", arg))
        else:
            j = i
            while j < len(line) and line[j] not in " \t":
                j += 1
            args.append(("plain", line[i:j]))
            i = j
    return args


def glued(a, b):
    """Two neighbouring arguments that print as one run of words: two words,
    or a punctuation mark with a word right after it."""
    if b[0] != "plain" or not b[1] or not b[1][0].isalpha():
        return False
    return (a[0] == "plain" and WORD.match(a[1]) and WORD.match(b[1])) or a[1][-1:] in ",;:."


failures = []
for page in sys.argv[1:]:
    env = dict(os.environ, LC_ALL="C.UTF-8")
    run = subprocess.run(["groff", "-man", "-Tutf8", "-ww", "-z", page], capture_output=True,
                         text=True, env=env)
    if run.returncode != 0 or run.stdout or run.stderr:
        failures.append(f"{page}: groff: {run.stdout}{run.stderr}".rstrip())
    with open(page, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            words = line.rstrip("\n").split(None, 1)
            if not words or words[0] not in ALTERNATING or len(words) < 2:
                continue
            args = arguments(words[1])
            if any(glued(a, b) for a, b in zip(args, args[1:])):
                failures.append(f"{page}:{number}: words run together: {line.rstrip()}")

for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
