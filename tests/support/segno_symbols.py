"""segno's symbols for texts, for tests that read them back.

Usage: segno_symbols.py TEXTS OUT. TEXTS holds one UTF-8 text per line. OUT
receives, for each text, a line with the symbol's side, then one line of
0 and 1 per row (1 dark), no quiet zone. Level L, no boosted level, no
Micro QR: segno picks modes and version itself.
"""
import sys

import segno


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        texts = f.read().split("\n")
    if texts and texts[-1] == "":
        texts.pop()
    with open(sys.argv[2], "w", encoding="ascii") as out:
        for text in texts:
            code = segno.make(text, error="L", micro=False, boost_error=False)
            out.write("%d\n" % len(code.matrix))
            for row in code.matrix:
                out.write("".join("1" if m else "0" for m in row) + "\n")


if __name__ == "__main__":
    main()
