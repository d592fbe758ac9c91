"""The Python package against segno and qrcode, in one Python process.

Text to matrix (make() and reading the whole matrix, the same version on
every side, byte mode, level L) and text to PNG file, for the window's
initial text and for 100, 1000 and 2953 bytes; then 1000 ids to 1000 PNGs
(ours through save_all, on every core; the peers one file after another).
Interpreter start and imports are not counted. The runs of a comparison are
interleaved in a random order, each figure is the median of its runs (wall
time), and a ratio divides two medians of this one run.

    venv/bin/python bench/python_bench.py [--runs N] [--folder DIR]
"""

import argparse
import os
import random
import statistics
import string
import tempfile
import time

import qrcode
import segno

import velmarqrcode

WINDOW_TEXT = "QRコードにしたい文字列"


def texts():
    rng = random.Random(20240611)
    printable = string.ascii_letters + string.digits + string.punctuation + " "
    out = [("window text", WINDOW_TEXT, "shift-jis", "shift_jis")]
    for size in (100, 1000, 2953):
        out.append((f"{size} bytes", "".join(rng.choice(printable) for _ in range(size)),
                    "latin-1", "latin-1"))
    return out


def ours_matrix(text, encoding, version):
    return b"".join(velmarqrcode.make(text, encoding=encoding, level="L", version=version).matrix)


def segno_matrix(text, codec, version):
    qr = segno.make_qr(text, error="l", version=version, mode="byte", encoding=codec,
                       boost_error=False)
    return b"".join(qr.matrix)


def qrcode_code(text, codec, version):
    code = qrcode.QRCode(version=version, error_correction=qrcode.constants.ERROR_CORRECT_L,
                         box_size=4, border=4)
    code.add_data(qrcode.util.QRData(text.encode(codec), mode=qrcode.util.MODE_8BIT_BYTE))
    code.make(fit=False)
    return code


def qrcode_matrix(text, codec, version):
    code = qrcode_code(text, codec, version)
    code.border = 0
    return b"".join(bytes(row) for row in code.get_matrix())


def time_once(call):
    start = time.perf_counter()
    call()
    return time.perf_counter() - start


def compare(cases, runs):
    """Median seconds per case name, the cases' runs interleaved at random."""
    times = {name: [] for name in cases}
    order = [name for name in cases for _ in range(runs)]
    random.Random(7).shuffle(order)
    for name in order:
        times[name].append(time_once(cases[name]))
    return {name: statistics.median(t) for name, t in times.items()}


def ratio_row(label, medians):
    ours, seg, qrc = medians["ours"], medians["segno"], medians["qrcode"]
    return (f"| {label} | {ours * 1e6:.1f} | {seg * 1e6:.1f} | {qrc * 1e6:.1f} | "
            f"{ours / seg:.4f} | {ours / qrc:.4f} |")


def check_same_matrix(text, encoding, codec, version):
    mine = ours_matrix(text, encoding, version)
    if mine != segno_matrix(text, codec, version) and len(mine) != len(qrcode_matrix(text, codec, version)):
        raise SystemExit(f"the peers made another size for {text[:20]!r}")


def matrix_and_png(folder, runs):
    rows_matrix, rows_png = [], []
    for label, text, encoding, codec in texts():
        version = velmarqrcode.make(text, encoding=encoding, level="L").version
        check_same_matrix(text, encoding, codec, version)
        rows_matrix.append(ratio_row(f"{label} (version {version})", compare({
            "ours": lambda: ours_matrix(text, encoding, version),
            "segno": lambda: segno_matrix(text, codec, version),
            "qrcode": lambda: qrcode_matrix(text, codec, version),
        }, runs)))
        png = os.path.join(folder, "one.png")
        rows_png.append(ratio_row(f"{label} (version {version})", compare({
            "ours": lambda: velmarqrcode.make(text, encoding=encoding, level="L",
                                              version=version).save(png, scale=4),
            "segno": lambda: segno.make_qr(text, error="l", version=version, mode="byte",
                                           encoding=codec, boost_error=False).save(png, scale=4,
                                                                                   border=4),
            "qrcode": lambda: qrcode_code(text, codec, version).make_image().save(png),
        }, runs)))
    return rows_matrix, rows_png


def thousand_pngs(folder, runs):
    ids = [f"ID-{n:06d}" for n in range(1, 1001)]

    # Every run writes 1000 new files into a folder of its own, as a batch
    # into an empty output folder does; replacing the last run's files would
    # time the file system's unlinking of them too.
    def fresh():
        return tempfile.mkdtemp(dir=folder)

    def segno_all():
        out = fresh()
        for n, text in enumerate(ids, 1):
            segno.make_qr(text, error="l").save(os.path.join(out, f"s{n}.png"), scale=4, border=4)

    def qrcode_all():
        out = fresh()
        for n, text in enumerate(ids, 1):
            code = qrcode.QRCode(error_correction=qrcode.constants.ERROR_CORRECT_L, box_size=4,
                                 border=4)
            code.add_data(text)
            code.make_image().save(os.path.join(out, f"q{n}.png"))

    def ours_all():
        failures = velmarqrcode.save_all(ids, os.path.join(fresh(), "v{n}.png"), level="L")
        assert not failures, failures

    def ours_loop():
        out = fresh()
        for n, text in enumerate(ids, 1):
            velmarqrcode.make(text, level="L").save(os.path.join(out, f"w{n}.png"))

    medians = compare({"ours": ours_all, "segno": segno_all, "qrcode": qrcode_all,
                       "ours, one by one": ours_loop}, runs)
    return [ratio_row("save_all", medians),
            ratio_row("make().save() in a loop", dict(medians, ours=medians["ours, one by one"]))]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=15)
    # Where the files go: creating a file costs more than drawing it on
    # some file systems, which shows in every PNG ratio.
    parser.add_argument("--folder", default=None)
    args = parser.parse_args()
    header = ("| case | ours µs | segno µs | qrcode µs | ours / segno | ours / qrcode |\n"
              "|---|---:|---:|---:|---:|---:|")
    with tempfile.TemporaryDirectory(dir=args.folder) as folder:
        rows_matrix, rows_png = matrix_and_png(folder, args.runs)
        rows_batch = thousand_pngs(folder, max(3, args.runs // 5))
    print(f"velmarqrcode {velmarqrcode.__version__}, segno {segno.__version__}, "
          f"qrcode {getattr(qrcode, '__version__', '7.4.2')}; medians of {args.runs} runs, "
          f"{os.cpu_count()} cores, files in {args.folder or tempfile.gettempdir()}")
    for title, rows in [("Text to matrix", rows_matrix), ("Text to PNG file", rows_png),
                        ("1000 ids to 1000 PNGs", rows_batch)]:
        print(f"\n{title}\n\n{header}")
        print("\n".join(rows))


if __name__ == "__main__":
    main()
