"""Symbols of two independent encoders, segno and zint, with everything
pinned, for tests that compare them with ours module for module.

Usage: peer_symbols.py REQUESTS OUT. Each line of REQUESTS is tab-separated:
    peer  version  level  mask  boost  eci  mode  encoding  text
peer is segno or zint, zint-gs1 (the text a GS1 element string with round
brackets), or segno-sequence for a structured-append sequence
of as many symbols as the version column says, of which only the versions
are written ("versions 5 5 5"); version 1-40 (0: zint's choice); level L, M, Q or H; mask 0-7; boost 0
or 1 (segno only: zint always gets --secure, so it keeps the level); eci 0
or 1; mode numeric, alphanumeric or byte (segno only: zint chooses modes
itself, so give it texts with one possible mode); encoding the Python codec
of the text in byte mode (latin-1, utf-8, shift_jis); text in hexadecimal
UTF-8. OUT receives for each request a line with the symbol's side, then one
line of 0 and 1 per row (1 dark), no quiet zone; or a line "error MESSAGE".
"""
import subprocess
import sys

import segno

LEVEL_NUMBER = {"L": 1, "M": 2, "Q": 3, "H": 4}
ECI_NUMBER = {"latin-1": 3, "shift_jis": 20, "utf-8": 26}


def segno_rows(version, level, mask, boost, eci, mode, encoding, text):
    code = segno.make_qr(text, error=level, version=version, mode=mode, mask=mask,
                         encoding=encoding if mode == "byte" else None, eci=eci,
                         boost_error=boost)
    return ["".join("1" if m else "0" for m in row) for row in code.matrix]


def zint_rows(version, level, mask, eci, encoding, text, gs1=False):
    args = ["zint", "-b", "QRCODE", "--dump", "--secure=%d" % LEVEL_NUMBER[level],
            "--mask=%d" % mask]
    if version:
        args.append("--vers=%d" % version)
    if gs1:
        args += ["--gs1", "--gs1parens"]
    if eci:
        args.append("--eci=%d" % ECI_NUMBER[encoding])
    args += ["-d", text]
    run = subprocess.run(args, capture_output=True, text=True, check=False)
    if run.returncode != 0:
        raise ValueError(run.stderr.strip() or run.stdout.strip())
    lines = run.stdout.splitlines()
    side = len(lines)
    rows = []
    for line in lines:
        bits = "".join(format(int(h, 16), "04b") for h in line.replace(" ", ""))
        rows.append(bits[:side])
    return rows


def main():
    with open(sys.argv[1], encoding="ascii") as f:
        requests = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    with open(sys.argv[2], "w", encoding="ascii") as out:
        for peer, version, level, mask, boost, eci, mode, encoding, hexed in requests:
            text = bytes.fromhex(hexed).decode("utf-8")
            try:
                if peer == "segno-sequence":
                    sequence = segno.make_sequence(text, error=level, mode=mode,
                                                   encoding=encoding if mode == "byte" else None,
                                                   symbol_count=int(version), boost_error=False)
                    out.write("versions %s\n" % " ".join(str(c.version) for c in sequence))
                    continue
                if peer == "segno":
                    rows = segno_rows(int(version), level, int(mask), boost == "1", eci == "1",
                                      mode, encoding, text)
                else:
                    rows = zint_rows(int(version), level, int(mask), eci == "1", encoding, text,
                                     gs1=peer == "zint-gs1")
            except Exception as e:  # the test names the request that failed
                out.write("error %s\n" % str(e).replace("\n", " "))
                continue
            out.write("%d\n" % len(rows))
            for row in rows:
                out.write(row + "\n")


if __name__ == "__main__":
    main()
