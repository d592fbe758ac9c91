#!/usr/bin/env python3
"""The package's browser builds in a real browser (Debian's Chromium,
headless, through Selenium), each page served under the strict
Content-Security-Policy: an ES2020 bundle esbuild makes of the tarball
installed in a scratch project, with the .wasm files beside it, and the
plain-<script> build, which must define one global. Each page encodes a
text and makes its PNG; the modules are compared with tavrik-encode's and
the PNG is read back by zbar, and the console must show no error. The
bundle also encodes every character code page 932 has a form for, whose
table the module takes from the browser's Shift-JIS decoder. The same
again for velmarqrcode/gs1 and velmarqrcode-gs1.global.js with a GS1
element string, served with no velmarqrcode.wasm: a GS1 page fetches the
encoder with GS1 alone.

    builds_test.py TARBALL DEV_MODULES SCRATCH TAVRIK_ENCODE DUMP_CP932
"""
import base64
import functools
import http.server
import json
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest
from pathlib import Path

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.support.ui import WebDriverWait

TARBALL, DEV_MODULES, SCRATCH, TAVRIK_ENCODE, DUMP_CP932 = (sys.argv[1:6] + [None] * 5)[:5]
CSP = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'"
TEXT = "QRコードにしたい文字列"
GS1_TEXT = "(01)09501101530003(17)250101(10)ABC"

# What each page does once the modules are in: the symbol's modules and its
# PNG, into the page's dataset for the test to read.
USE = """
const symbol = encode(%s, { %s, level: 'L', quietZone: 4 });
const png = toPNG(symbol);
let bytes = '';
for (const b of png) bytes += String.fromCharCode(b);
document.documentElement.dataset.result = JSON.stringify({
  width: symbol.width, modules: Array.from(symbol.modules).join(''), png: btoa(bytes) });
"""
USE_GS1 = USE % (json.dumps(GS1_TEXT), "gs1: true")
USE = USE % (json.dumps(TEXT), "encoding: 'shift-jis'")


def code_page_texts():
    """Every character beyond ASCII with a code page 932 form in the native
    library (dump_cp932_forms), and a few without one, in texts of 1000."""
    dump = subprocess.run([DUMP_CP932], capture_output=True, check=True).stdout
    forms = [int.from_bytes(dump[2 * c:2 * c + 2], "little") for c in range(0x10000)]
    chars = [chr(c) for c in range(0x80, 0x10000) if forms[c] != 0]
    chars += ["\u0080", "\u00a0", "\uac00", "\ufffd"]
    return ["".join(chars[i:i + 1000]) for i in range(0, len(chars), 1000)]


CODE_PAGE_TEXTS = code_page_texts() if DUMP_CP932 else []

# Each of those texts' modules, as USE's.
TABLE = """
document.documentElement.dataset.table = JSON.stringify(%s.map((text) => Array.from(
  encode(text, { encoding: 'shift-jis', level: 'L', quietZone: 4 }).modules).join('')));
""" % json.dumps(CODE_PAGE_TEXTS)

# Before ready nothing can be encoded: the module is still streaming in.
BUNDLED = """import { encode, ready } from '%s';
import { toPNG, ready as pngReady } from 'velmarqrcode/png';
try {
  encode('early');
} catch (error) {
  document.documentElement.dataset.early = `${error.code} ${error.message}`;
}
Promise.all([ready, pngReady]).then(() => {%s%s});
"""
# The GS1 page imports the PNG entry first: it waits for the encoder entry.
BUNDLED_GS1 = """import { toPNG, ready as pngReady } from 'velmarqrcode/png';
import { encode, ready } from 'velmarqrcode/gs1';
Promise.all([ready, pngReady]).then(() => {%s});
""" % USE_GS1
BUNDLED = BUNDLED % ("velmarqrcode", TABLE, USE)

# Globals before the build, then the build's, then the use, each a file of
# its own (the policy allows no inline script).
KEYS = "document.documentElement.dataset.keys = JSON.stringify(Object.keys(globalThis));\n"
SCRIPTED = """const { encode } = velmarqrcode;
const { toPNG } = velmarqrcode.png;
const before = JSON.parse(document.documentElement.dataset.keys);
document.documentElement.dataset.added = JSON.stringify(
  Object.keys(globalThis).filter((key) => !before.includes(key)));
Promise.all([velmarqrcode.ready, velmarqrcode.png.ready]).then(() => {%s});
"""
SCRIPTED_GS1 = SCRIPTED % USE_GS1
SCRIPTED = SCRIPTED % USE


ICON = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1 1"><rect width="1" height="1"/></svg>'


def page(scripts, module=False):
    kind = ' type="module"' if module else ""
    tags = "".join(f'<script{kind} src="{s}"></script>' for s in scripts)
    # An icon of its own, or the browser asks for /favicon.ico.
    return (f'<!doctype html><html><head><meta charset="utf-8"><link rel="icon" href="icon.svg">'
            f'{tags}</head><body></body></html>')


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

    def end_headers(self):
        self.send_header("Content-Security-Policy", CSP)
        super().end_headers()

    def log_message(self, *args):
        pass


def native_modules(text, *how):
    svg = subprocess.run([TAVRIK_ENCODE, "--format", "svg", *how, "--", text],
                         capture_output=True, text=True, check=True).stdout
    n = int(re.search(r'viewBox="0 0 (\d+) \d+"', svg).group(1))
    grid = [["0"] * n for _ in range(n)]
    for c, r, w in re.findall(r"M(\d+) (\d+)h(\d+)v1h-\d+z", svg):
        for x in range(int(c), int(c) + int(w)):
            grid[int(r)][x] = "1"
    return "".join("".join(row) for row in grid)


def zbar(png):
    with tempfile.NamedTemporaryFile(suffix=".png") as f:
        f.write(png)
        f.flush()
        run = subprocess.run(["zbarimg", "--raw", "-q", "-Sbinary", f.name], capture_output=True)
    if run.returncode != 0:
        return None
    return run.stdout[:-1] if run.stdout.endswith(b"\n") else run.stdout


class BuildsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        scratch = Path(SCRATCH)
        shutil.rmtree(scratch, ignore_errors=True)
        scratch.mkdir(parents=True)
        (scratch / "package.json").write_text(json.dumps({"name": "scratch", "private": True}))
        subprocess.run(["npm", "install", "--offline", "--no-audit", "--no-fund", "--loglevel=error",
                        TARBALL], cwd=scratch, check=True)
        installed = scratch / "node_modules" / "velmarqrcode"
        site = scratch / "site"
        for folder, encoder in (("bundle", "velmarqrcode.wasm"), ("script", "velmarqrcode.wasm"),
                                ("gs1-bundle", "velmarqrcode-gs1.wasm"),
                                ("gs1-script", "velmarqrcode-gs1.wasm")):
            (site / folder).mkdir(parents=True)
            (site / folder / "icon.svg").write_text(ICON)
            for wasm in (encoder, "velmarqrcode-png.wasm"):
                shutil.copy(installed / wasm, site / folder / wasm)

        # The bundle, as an app's build makes it: the .wasm files beside it.
        (scratch / "app.js").write_text(BUNDLED)
        subprocess.run([str(Path(DEV_MODULES) / ".bin" / "esbuild"), "app.js",
                        "--bundle", "--minify", "--format=esm", "--target=es2020",
                        "--outfile=site/bundle/app.js", "--log-level=warning"], cwd=scratch, check=True)
        (site / "bundle" / "index.html").write_text(page(["app.js"], module=True))
        (scratch / "app-gs1.js").write_text(BUNDLED_GS1)
        subprocess.run([str(Path(DEV_MODULES) / ".bin" / "esbuild"), "app-gs1.js",
                        "--bundle", "--minify", "--format=esm", "--target=es2020",
                        "--outfile=site/gs1-bundle/app.js", "--log-level=warning"], cwd=scratch,
                       check=True)
        (site / "gs1-bundle" / "index.html").write_text(page(["app.js"], module=True))

        shutil.copy(installed / "velmarqrcode.global.js", site / "script")
        (site / "script" / "keys.js").write_text(KEYS)
        (site / "script" / "use.js").write_text(SCRIPTED)
        (site / "script" / "index.html").write_text(
            page(["keys.js", "velmarqrcode.global.js", "use.js"]))
        shutil.copy(installed / "velmarqrcode-gs1.global.js", site / "gs1-script")
        (site / "gs1-script" / "keys.js").write_text(KEYS)
        (site / "gs1-script" / "use.js").write_text(SCRIPTED_GS1)
        (site / "gs1-script" / "index.html").write_text(
            page(["keys.js", "velmarqrcode-gs1.global.js", "use.js"]))

        handler = functools.partial(Handler, directory=str(site))
        cls.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        cls.origin = f"http://localhost:{cls.server.server_address[1]}"
        cls.profile = tempfile.mkdtemp(prefix="velmarqrcode-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
        for flag in ("--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--disable-dev-shm-usage", f"--user-data-dir={cls.profile}"):
            options.add_argument(flag)
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        service = Service(executable_path=shutil.which("chromedriver") or "/usr/bin/chromedriver")
        cls.driver = webdriver.Chrome(service=service, options=options)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.shutdown()
        cls.server.server_close()
        shutil.rmtree(cls.profile, ignore_errors=True)

    def result_of(self, path, text=TEXT, how=("--encoding", "shift-jis"),
                  data=TEXT.encode("cp932")):
        """The page's symbol and PNG, checked; the console's errors must be none."""
        self.driver.get_log("browser")
        self.driver.get(self.origin + path)
        WebDriverWait(self.driver, 30).until(
            lambda d: d.execute_script("return document.documentElement.dataset.result"),
            f"{path} never encoded")
        result = json.loads(self.driver.execute_script(
            "return document.documentElement.dataset.result"))
        self.assertEqual(result["modules"], native_modules(text, *how))
        self.assertEqual(zbar(base64.b64decode(result["png"])), data)
        errors = [e["message"] for e in self.driver.get_log("browser")
                  if e["level"] in ("SEVERE", "ERROR")]
        self.assertEqual(errors, [])

    def test_es2020_bundle(self):
        self.result_of("/bundle/index.html")
        self.assertEqual(self.driver.execute_script("return document.documentElement.dataset.early"),
                         "NOT_READY encode: the WebAssembly module is still loading; await ready first")

    def test_code_page_from_the_browser(self):
        self.result_of("/bundle/index.html")
        table = json.loads(self.driver.execute_script(
            "return document.documentElement.dataset.table"))
        self.assertEqual(len(table), len(CODE_PAGE_TEXTS))
        for i, (text, modules) in enumerate(zip(CODE_PAGE_TEXTS, table)):
            self.assertEqual(modules, native_modules(text), f"text {i}, from U+{ord(text[0]):04X}")

    def test_script_build_defines_one_global(self):
        self.result_of("/script/index.html")
        added = json.loads(self.driver.execute_script(
            "return document.documentElement.dataset.added"))
        self.assertEqual(added, ["velmarqrcode"])

    def gs1_result_of(self, path):
        self.result_of(path, GS1_TEXT, ("--gs1",), b"01095011015300031725010110ABC")

    def test_gs1_bundle_fetches_the_encoder_with_gs1_alone(self):
        self.gs1_result_of("/gs1-bundle/index.html")

    def test_gs1_script_build_defines_the_same_global(self):
        self.gs1_result_of("/gs1-script/index.html")
        added = json.loads(self.driver.execute_script(
            "return document.documentElement.dataset.added"))
        self.assertEqual(added, ["velmarqrcode"])


if __name__ == "__main__":
    if DUMP_CP932 is None:
        sys.exit(__doc__)
    unittest.main(argv=sys.argv[:1], verbosity=2)
