"""segno's Micro QR symbols, for tests that compare them with ours.

Usage: segno_micro.py REQUESTS OUT. REQUESTS holds one request a line,
tab-separated: the size (M1 to M4), the level (L, M, Q; ignored for M1),
the mask (0 to 3), the mode (numeric, alphanumeric, byte, kanji) and the
UTF-8 text. OUT receives, for each request, a line with the symbol's side,
then one line of 0 and 1 per row (1 dark), no quiet zone; or a line "0"
when segno refuses the request.
"""
import sys

import segno


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        lines = [line for line in f.read().split("\n") if line]
    with open(sys.argv[2], "w", encoding="ascii") as out:
        for line in lines:
            version, level, mask, mode, text = line.split("\t")
            try:
                code = segno.make_micro(text, error=None if version == "M1" else level,
                                        version=version, mask=int(mask), mode=mode,
                                        boost_error=False)
            except ValueError:
                out.write("0\n")
                continue
            out.write("%d\n" % len(code.matrix))
            for row in code.matrix:
                out.write("".join("1" if m else "0" for m in row) + "\n")


if __name__ == "__main__":
    main()
