"""The installed package velmarqrcode against tavrik-encode, zbar, NumPy and
its own promises. TAVRIK_ENCODE names the tavrik-encode to compare with."""

import concurrent.futures
import io
import os
import pickle
import signal
import subprocess
import sys
import tempfile
import textwrap
import unittest
from pathlib import Path

import numpy
from pyzbar import pyzbar

import velmarqrcode as v
from velmarqrcode import _stubs

TAVRIK_ENCODE = os.environ["TAVRIK_ENCODE"]
WINDOW_TEXT = "QRコードにしたい文字列"

# make() options and the same as tavrik-encode's.
CASES = [
    ("", {}, []),
    ("Hello, world", {}, []),
    (WINDOW_TEXT, {}, []),
    ("0123456789" * 20, {"level": "H"}, ["--level", "H"]),
    ("HTTPS://EXAMPLE.COM/ü", {"encoding": "utf-8", "eci": True}, ["--encoding", "utf-8", "--eci"]),
    ("ORDER-20240611山田太郎", {"encoding": "optimal"}, ["--encoding", "optimal"]),
    ("hello", {"version": 5, "mask": 3, "boost": True},
     ["--symversion", "5", "--mask", "3", "--boost"]),
    ("12345", {"symbol": "micro"}, ["--symbol", "micro"]),
    ("AB12", {"version": "M2"}, ["--symversion", "M2"]),
    ("CBL-0042", {"symbol": "rmqr"}, ["--symbol", "rmqr"]),
    ("CBL-0042", {"version": "R13x77", "level": "H"}, ["--symversion", "R13x77", "--level", "H"]),
    ("(01)09501101530003(17)250101(10)ABC", {"gs1": True}, ["--gs1"]),
    ("(01)09501101530003", {"gs1": True, "gs1_digital_link": True},
     ["--gs1", "--gs1-digital-link"]),
    ("quiet", {"quiet_zone": 1}, ["--quiet-zone", "1"]),
    ("é", {"encoding": "latin-1"}, ["--encoding", "latin-1"]),
]


def cli(text, arguments, *more):
    return subprocess.run([TAVRIK_ENCODE, *arguments, *more, "--", text], capture_output=True,
                          check=True).stdout


def modules_of_drawing(drawing: str) -> list[list[int]]:
    """The modules of a half-block drawing (quiet zone included): '█' two
    light modules, ' ' two dark, '▀' light over dark, '▄' dark over light."""
    top = {"█": 0, " ": 1, "▀": 0, "▄": 1}
    bottom = {"█": 0, " ": 1, "▀": 1, "▄": 0}
    rows = []
    for line in drawing.splitlines():
        rows.append([top[c] for c in line])
        rows.append([bottom[c] for c in line])
    return rows


def with_quiet_zone(symbol) -> list[list[int]]:
    q = symbol.quiet_zone
    light = [0] * (symbol.width + 2 * q)
    rows = [list(light) for _ in range(q)]
    rows += [[0] * q + list(row) + [0] * q for row in symbol.matrix]
    return rows + [list(light) for _ in range(q)]


def zbar_read(symbol, scale=3):
    """The texts zbar reads from the symbol drawn as grey pixels."""
    area = numpy.pad(numpy.asarray(symbol), symbol.quiet_zone)
    pixels = numpy.where(area.repeat(scale, 0).repeat(scale, 1) == 1, 0, 255).astype(numpy.uint8)
    found = pyzbar.decode((pixels.tobytes(), pixels.shape[1], pixels.shape[0]))
    return [r.data for r in found]


def zbar_binary(*symbols) -> bytes:
    """The bytes zbarimg reads, as they are, from the symbols side by side
    in one picture (so that it joins a structured append sequence)."""
    scale = 3
    areas = [numpy.pad(numpy.asarray(s), s.quiet_zone) for s in symbols]
    height = max(a.shape[0] for a in areas)
    row = numpy.hstack([numpy.pad(a, ((0, height - a.shape[0]), (0, 0))) for a in areas])
    pixels = numpy.where(row.repeat(scale, 0).repeat(scale, 1) == 1, 0, 255).astype(numpy.uint8)
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "symbols.pgm")
        with open(path, "wb") as out:
            out.write(b"P5 %d %d 255\n" % (pixels.shape[1], pixels.shape[0]) + pixels.tobytes())
        return subprocess.run(["zbarimg", "--raw", "-q", "-Sbinary", path], capture_output=True,
                              check=True).stdout


class AgainstTavrikEncode(unittest.TestCase):
    def test_module_for_module(self):
        for text, options, arguments in CASES:
            with self.subTest(text=text, options=options):
                symbol = v.make(text, **options)
                # tavrik-encode's own default is the window's Shift-JIS; GS1
                # data takes no encoding.
                plain = "encoding" not in options and "gs1" not in options
                encoding = ["--encoding", v.DEFAULT_ENCODING] if plain else []
                drawing = cli(text, encoding + arguments, "--format", "txt")
                expected = modules_of_drawing(drawing.decode())
                mine = with_quiet_zone(symbol)
                self.assertEqual(expected[:len(mine)], mine)
                self.assertEqual(symbol.terminal(), drawing.decode())

    def test_pictures_are_tavrik_encodes_bytes(self):
        symbol = v.make(WINDOW_TEXT, encoding="shift-jis")
        with tempfile.TemporaryDirectory() as folder:
            for kind, style, arguments in [
                ("png", {}, []),
                ("svg", {}, []),
                ("png", {"scale": 7, "dark": "#112233", "light": "#ffeeddcc", "dpi": 300},
                 ["--scale", "7", "--foreground", "#112233", "--background", "#ffeeddcc",
                  "--dpi", "300"]),
            ]:
                with self.subTest(kind=kind, style=style):
                    mine, theirs = Path(folder, "mine." + kind), Path(folder, "theirs." + kind)
                    symbol.save(mine, **style)
                    cli(WINDOW_TEXT, ["--encoding", "shift-jis", "-o", str(theirs), *arguments])
                    self.assertEqual(mine.read_bytes(), theirs.read_bytes())
                    out = io.BytesIO()
                    symbol.save(out, kind=kind, **style)
                    self.assertEqual(out.getvalue(), theirs.read_bytes())

    def test_window_default_is_lossless(self):
        self.assertEqual(v.DEFAULT_ENCODING, "lossless")
        for text in [WINDOW_TEXT, "Grüße 😀", "\u00a5\u301c"]:
            with self.subTest(text=text):
                symbol = v.make(text)
                self.assertEqual(symbol.facts["replaced"] + symbol.facts["dropped"], 0)


class Families(unittest.TestCase):
    def test_each_family_and_its_sizes(self):
        for name in v.SYMBOLS:
            with self.subTest(symbol=name):
                symbol = v.make("123", symbol=name)
                self.assertEqual(symbol.symbol, name)
                self.assertEqual(len(symbol.matrix), symbol.height)
                self.assertTrue(all(len(r) == symbol.width for r in symbol.matrix))
                self.assertTrue(all(set(r) <= {0, 1} for r in symbol.matrix))
        rmqr = v.make("1", symbol="rmqr")
        self.assertLess(rmqr.height, rmqr.width)

    def test_zbar_reads_them_back(self):
        for text in ["Hello, world", WINDOW_TEXT, "https://example.com/?q=1", "0" * 500]:
            with self.subTest(text=text):
                self.assertEqual(zbar_read(v.make(text, encoding="utf-8")), [text.encode()])
        self.assertEqual(zbar_binary(v.make(b"\x00\xff raw")), b"\x00\xff raw")

    def test_options_reach_the_symbol(self):
        self.assertEqual(v.make("x", version=7).version, 7)
        self.assertEqual(v.make("x", mask=5).mask, 5)
        self.assertEqual(v.make("x", level="q").level, "Q")
        self.assertEqual(v.make("x", boost=True).level, "H")
        self.assertEqual(v.make("ü", encoding="utf-8", eci=True).facts["eci"], 26)
        self.assertEqual(v.make("x", quiet_zone=0).quiet_zone, 0)
        self.assertEqual(v.make("x", symbol="micro").quiet_zone, 2)
        self.assertEqual(v.make("x", version="R11x27").size_name, "R11x27")
        link = v.make("(01)09501101530003", gs1=True, gs1_digital_link="https://example.com")
        plain = v.make("https://example.com/01/09501101530003", encoding="auto")
        self.assertEqual(link.facts["payloadSize"], plain.facts["payloadSize"])
        self.assertRaises(v.Gs1FaultError, v.make, "(10)ABC", gs1=True)
        self.assertEqual(v.make("(10)ABC", gs1=True, gs1_associations=False).symbol, "qr")

    def test_structured_append(self):
        text = "The quick brown fox " * 40
        parts = v.make_sequence(text, parts=3, encoding="utf-8")
        self.assertEqual([p.facts["sequencePosition"] for p in parts], [1, 2, 3])
        self.assertEqual({p.facts["sequenceTotal"] for p in parts}, {3})
        self.assertEqual(zbar_binary(*parts), text.encode())
        self.assertEqual(len(v.make_sequence("x" * 5000)), 2)


class Errors(unittest.TestCase):
    def test_every_reason_raises_its_class(self):
        table = [
            (lambda: v.make("x" * 2954, encoding="latin-1"), v.DataOverflowError, "TOO_LONG"),
            (lambda: v.make("x", version=41), v.OutOfRangeError, "OUT_OF_RANGE"),
            (lambda: v.make("x", mask=8), v.OutOfRangeError, "OUT_OF_RANGE"),
            (lambda: v.make_sequence("abcdef", parts=17), v.OutOfRangeError, "OUT_OF_RANGE"),
            (lambda: v.make_sequence("abcdef", parts=1), v.OutOfRangeError, "OUT_OF_RANGE"),
            (lambda: v.make("1", symbol="micro", eci=True), v.NotCarriedError, "NOT_CARRIED"),
            (lambda: v.make("1", symbol="rmqr", level="L"), v.NotCarriedError, "NOT_CARRIED"),
            (lambda: v.make("(01)09501101530004", gs1=True), v.Gs1FaultError, "GS1_FAULT"),
            (lambda: v.make_sequence("ab", parts=3), v.TooFewCharactersError, "TOO_FEW_CHARACTERS"),
            (lambda: v.make_sequence("(01)09501101530003", gs1=True), v.Gs1InSequenceError,
             "GS1_IN_SEQUENCE"),
        ]
        # GS1_NOT_BUILT comes from builds without GS1 (the npm package's main
        # module); this package always has it.
        self.assertEqual({code for _, _, code in table}, set(v.REASONS) - {"NONE", "GS1_NOT_BUILT"})
        for call, cls, code in table:
            with self.subTest(code=code):
                with self.assertRaises(cls) as caught:
                    call()
                self.assertIsInstance(caught.exception, ValueError)
                self.assertEqual(caught.exception.code, code)
                self.assertTrue(str(caught.exception))

    def test_numbers_of_a_refusal(self):
        with self.assertRaises(v.DataOverflowError) as caught:
            v.make("x" * 2954, encoding="latin-1")
        self.assertEqual((caught.exception.payload_size, caught.exception.capacity), (2954, 2953))
        self.assertIn("2954", str(caught.exception))
        with self.assertRaises(v.OutOfRangeError) as caught:
            v.make("x", version=41)
        e = caught.exception
        self.assertEqual((e.item, e.value, e.minimum, e.maximum), ("version", 41, 1, 40))
        with self.assertRaises(v.OutOfRangeError) as caught:
            v.make_sequence("abcdef", parts=1)
        self.assertEqual((caught.exception.item, caught.exception.value), ("parts", 1))
        with self.assertRaises(v.Gs1FaultError) as caught:
            v.make("(01)09501101530004", gs1=True)
        self.assertEqual(caught.exception.position, 17)

    def test_wrong_types_and_names(self):
        for call, cls in [
            (lambda: v.make(12), TypeError),
            (lambda: v.make("x", level=1), TypeError),
            (lambda: v.make("x", colour="red"), TypeError),
            (lambda: v.make("x", boost=1), TypeError),
            (lambda: v.make("x", encoding="ebcdic"), v.OptionError),
            (lambda: v.make("x", symbol="aztec"), v.OptionError),
            (lambda: v.make("x", version="Z9"), v.OptionError),
            (lambda: v.make("x", quiet_zone=101), ValueError),
            (lambda: v.make(b"x", encoding="utf-8"), v.OptionError),
            (lambda: v.make("x", gs1_digital_link=True), v.OptionError),
            (lambda: v.make("x").save(io.BytesIO()), v.OptionError),
            (lambda: v.make("x").save(io.BytesIO(), kind="png", scale=0), ValueError),
            (lambda: v.make("x").svg_inline(dark="blue"), v.OptionError),
        ]:
            with self.subTest(cls=cls):
                self.assertRaises(cls, call)


class Python(unittest.TestCase):
    def test_immutable_symbol(self):
        symbol = v.make("x")
        for name in ["width", "version", "matrix", "facts"]:
            with self.assertRaises(AttributeError):
                setattr(symbol, name, 1)
        symbol.facts["version"] = 9  # a copy
        self.assertEqual(symbol.version, 1)

    def test_numpy_through_the_buffer(self):
        symbol = v.make("rMQR", symbol="rmqr")
        array = numpy.asarray(symbol)
        self.assertEqual(array.dtype, numpy.uint8)
        self.assertEqual(array.shape, (symbol.height, symbol.width))
        self.assertEqual([bytes(r) for r in array], list(symbol.matrix))
        self.assertFalse(array.flags.writeable)

    def test_jupyter_reprs(self):
        symbol = v.make("Jupyter")
        self.assertTrue(symbol._repr_svg_().startswith("<svg"))
        png = symbol._repr_png_()
        self.assertEqual(png[:8], b"\x89PNG\r\n\x1a\n")
        self.assertEqual(symbol.png_data_uri().split(",")[0], "data:image/png;base64")
        from PIL import Image
        self.assertEqual(pyzbar.decode(Image.open(io.BytesIO(png)))[0].data, b"Jupyter")

    def test_gil_released_while_encoding(self):
        v._velmarqrcode._gil_probe(True)
        try:
            v.make("released")
            with tempfile.TemporaryDirectory() as folder:
                v.save_all(["a"], os.path.join(folder, "{n}.png"))
            self.assertEqual(v._velmarqrcode._gil_probed(), [0, 0])
        finally:
            v._velmarqrcode._gil_probe(False)
        self.assertEqual(v._velmarqrcode._gil_probed(), [])

    def test_threads_give_the_same_symbols(self):
        texts = [f"thread {i}" * 20 for i in range(64)]
        alone = [v.make(t).matrix for t in texts]
        with concurrent.futures.ThreadPoolExecutor(8) as pool:
            self.assertEqual(list(pool.map(lambda t: v.make(t).matrix, texts)), alone)

    def test_process_pools_take_symbols_back(self):
        texts = ["pool", WINDOW_TEXT, "0" * 300]
        with concurrent.futures.ProcessPoolExecutor(2) as pool:
            symbols = list(pool.map(v.make, texts))
        for text, symbol in zip(texts, symbols):
            alone = v.make(text)
            self.assertEqual((symbol.matrix, symbol.facts, symbol.quiet_zone, symbol.level),
                             (alone.matrix, alone.facts, alone.quiet_zone, alone.level))
            self.assertEqual(symbol._repr_png_(), alone._repr_png_())
        copy = pickle.loads(pickle.dumps(v.make("x")))
        self.assertEqual(copy.matrix, v.make("x").matrix)
        empty = v.Symbol.__new__(v.Symbol)
        self.assertRaises(ValueError, empty.__setstate__, (21, 21, 4, 1, b"", []))

    def test_stubs_follow_the_library(self):
        installed = Path(v.__file__).with_name("__init__.pyi").read_text()
        self.assertEqual(installed, _stubs.stub_text(v))
        for name in v.FACTS + v.ENCODINGS:
            self.assertIn(repr(name), installed)
        for cls in v._ERRORS.values():
            self.assertIn(f"class {cls.__name__}(", installed)


class SaveAsTavrikEncode(unittest.TestCase):
    def test_links_stay_links_and_files_keep_their_rights(self):
        with tempfile.TemporaryDirectory() as folder:
            target = Path(folder, "target.png")
            target.write_bytes(b"old")
            target.chmod(0o640)
            subprocess.run(["setfacl", "-m", "u:nobody:r", str(target)], check=True)
            link = Path(folder, "link.png")
            link.symlink_to("target.png")
            dangling = Path(folder, "dangling.png")
            dangling.symlink_to("made.png")
            symbol = v.make("links")
            symbol.save(link)
            symbol.save(dangling)
            self.assertTrue(link.is_symlink() and dangling.is_symlink())
            self.assertEqual(target.read_bytes(), symbol._repr_png_())
            self.assertEqual(Path(folder, "made.png").read_bytes(), symbol._repr_png_())
            self.assertEqual(target.stat().st_mode & 0o777, 0o640)
            acl = subprocess.run(["getfacl", "-c", str(target)], capture_output=True, text=True,
                                 check=True).stdout
            self.assertIn("user:nobody:r--", acl)
            self.assertEqual(sorted(os.listdir(folder)),
                             ["dangling.png", "link.png", "made.png", "target.png"])

    def test_refusals_name_the_path(self):
        with tempfile.TemporaryDirectory() as folder:
            os.mkdir(os.path.join(folder, "a.png"))
            with self.assertRaises(OSError) as caught:
                v.make("x").save(os.path.join(folder, "a.png"))
            self.assertIn("a.png", str(caught.exception))
            self.assertEqual(os.listdir(folder), ["a.png"])


class SaveAll(unittest.TestCase):
    def test_files_as_make_writes_them(self):
        with tempfile.TemporaryDirectory() as folder:
            texts = [f"id-{i}" for i in range(1, 101)]
            self.assertEqual(v.save_all(texts, Path(folder, "{n:3}.svg"), level="M"), [])
            self.assertEqual(sorted(os.listdir(folder)), [f"{i:03}.svg" for i in range(1, 101)])
            out = io.BytesIO()
            v.make("id-42", level="M").save(out, kind="svg")
            self.assertEqual(Path(folder, "042.svg").read_bytes(), out.getvalue())

    def test_refusals(self):
        with tempfile.TemporaryDirectory() as folder:
            os.symlink("1.png", os.path.join(folder, "3.png"))
            failures = v.save_all(["a", "x" * 3000, "c", "d"], os.path.join(folder, "{n}.png"))
            self.assertEqual([(f.number, f.path) for f in failures],
                             [(2, os.path.join(folder, "2.png")), (3, os.path.join(folder, "3.png"))])
            self.assertIn("too long", failures[0].reason)
            self.assertIn("the same file as text 1's output", failures[1].reason)
            self.assertEqual(sorted(os.listdir(folder)), ["1.png", "3.png", "4.png"])
            self.assertRaises(ValueError, v.save_all, ["a"], os.path.join(folder, "x.png"))
            self.assertRaises(OSError, v.save_all, ["a"], os.path.join(folder, "no", "{n}.png"))

    def test_keyboard_interrupt_leaves_no_temporary_file(self):
        with tempfile.TemporaryDirectory() as folder:
            script = textwrap.dedent(f"""
                import os, signal, threading, time, velmarqrcode
                # Python keeps SIGINT ignored when it starts so (a background
                # job of a shell without job control): ask for the usual.
                signal.signal(signal.SIGINT, signal.default_int_handler)
                def interrupt():
                    while len(os.listdir({folder!r})) < 50:
                        time.sleep(0.001)
                    os.kill(os.getpid(), signal.SIGINT)
                threading.Thread(target=interrupt, daemon=True).start()
                try:
                    velmarqrcode.save_all(["%06d" % i * 40 for i in range(200000)],
                                          {folder!r} + "/{{n}}.png", scale=8)
                except KeyboardInterrupt:
                    print("interrupted")
            """)
            run = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                                 timeout=300)
            self.assertEqual(run.stdout.strip(), "interrupted", run.stderr)
            names = os.listdir(folder)
            self.assertLess(len(names), 200000)
            self.assertEqual([n for n in names if not n[:-4].isdigit() or not n.endswith(".png")], [])


if __name__ == "__main__":
    unittest.main()
