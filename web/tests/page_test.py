#!/usr/bin/env python3
"""The Tavrik page in a real browser: Debian's Chromium, headless, driven by
chromedriver through Selenium, the page served from its folder on loopback.

What a user sees and pastes is checked, not the page's code: the picture on
the canvas (pixels, compared module for module with the native
tavrik-encode, read back by zbar) and the picture on the browser's clipboard
(read back through the clipboard API, decoded by zbar), at start, after
typing, for a text too long for any symbol, and after the browser first
refuses the clipboard.

    page_test.py SITE_DIR TAVRIK_ENCODE [SCREENSHOT.png]
"""
import base64
import functools
import http.server
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from pathlib import Path

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

SITE = Path(sys.argv[1]) if len(sys.argv) > 1 else None
TAVRIK_ENCODE = sys.argv[2] if len(sys.argv) > 2 else None
SCREENSHOT = Path(sys.argv[3]) if len(sys.argv) > 3 else None

INITIAL = "QRコードにしたい文字列"
INITIAL_SJIS = bytes.fromhex("51 52 83 52 81 5B 83 68 82 C9 82 B5 82 BD 82 A2 95 B6 8E 9A 97 F1")
# Kanji, kana, half-width katakana and ASCII: characters on which every
# code page 932 converter agrees, so Python's gives the expected bytes.
TYPED = "漢字とｶﾀｶﾅ 2024"
SCALE = 4

# Canvas pixels as one character per module ('1' dark, '0' light), and 'x'
# where a 4 x 4 block is not one flat black or white.
CANVAS_MODULES = """
const canvas = document.getElementById('Image1');
const scale = arguments[0];
const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
const across = canvas.width / scale;
const down = canvas.height / scale;
let out = '';
for (let r = 0; r < down; r++) {
  for (let c = 0; c < across; c++) {
    let kind = null;
    for (let y = r * scale; y < (r + 1) * scale; y++) {
      for (let x = c * scale; x < (c + 1) * scale; x++) {
        const i = (y * canvas.width + x) * 4;
        const [R, G, B, A] = [data[i], data[i + 1], data[i + 2], data[i + 3]];
        const k = A === 255 && R === 0 && G === 0 && B === 0 ? '1'
                : A === 255 && R === 255 && G === 255 && B === 255 ? '0' : 'x';
        kind = kind === null || kind === k ? k : 'x';
      }
    }
    out += kind;
  }
}
return {width: canvas.width, height: canvas.height, modules: out,
        png: canvas.toDataURL('image/png').split(',')[1]};
"""

# The clipboard's image/png, base64, or why there is none.
READ_CLIPBOARD = """
const done = arguments[arguments.length - 1];
navigator.clipboard.read().then(async (items) => {
  for (const item of items) {
    if (item.types.includes('image/png')) {
      const bytes = new Uint8Array(await (await item.getType('image/png')).arrayBuffer());
      let s = '';
      for (const b of bytes) s += String.fromCharCode(b);
      return done({png: btoa(s)});
    }
  }
  done({error: 'no image/png on the clipboard: ' + items.map((i) => i.types).join(';')});
}, (e) => done({error: String(e)}));
"""


# toBlob's callback held back by a delay that follows no order (the n-th
# call's from a fixed uneven list), so pictures finish out of order.
SLOW_TO_BLOB = """
(() => {
  const toBlob = HTMLCanvasElement.prototype.toBlob;
  const delays = [700, 40, 350, 0, 500, 120, 250, 10, 600, 80, 30, 400];
  window.toBlobCalls = 0;
  HTMLCanvasElement.prototype.toBlob = function (callback, ...rest) {
    const delay = delays[window.toBlobCalls++ % delays.length];
    return toBlob.call(this, (blob) => setTimeout(() => callback(blob), delay), ...rest);
  };
})();
"""

# The strictest policy the page must work under: its own files, and
# WebAssembly compiled from them.
CSP = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'"


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    """Every file under the strict policy, .wasm as application/wasm."""
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

    def end_headers(self):
        self.send_header("Content-Security-Policy", CSP)
        super().end_headers()

    def log_message(self, *args):
        pass


def zbar(png: bytes):
    """The bytes zbar reads from a PNG (binary mode), or None."""
    with tempfile.NamedTemporaryFile(suffix=".png") as f:
        f.write(png)
        f.flush()
        run = subprocess.run(["zbarimg", "--raw", "-q", "-Sbinary", f.name], capture_output=True)
    if run.returncode != 0:
        return None
    return run.stdout[:-1] if run.stdout.endswith(b"\n") else run.stdout


def png_size(png: bytes):
    assert png[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    return int.from_bytes(png[16:20], "big"), int.from_bytes(png[20:24], "big")


def native_modules(text: str) -> str:
    """tavrik-encode's symbol of the window (Shift-JIS, L, quiet zone 4),
    one character per module, row by row."""
    svg = subprocess.run([TAVRIK_ENCODE, "--format", "svg", "--", text], capture_output=True,
                         text=True, check=True).stdout
    n = int(re.search(r'viewBox="0 0 (\d+) \d+"', svg).group(1))
    grid = [["0"] * n for _ in range(n)]
    for c, r, w in re.findall(r"M(\d+) (\d+)h(\d+)v1h-\d+z", svg):
        for x in range(int(c), int(c) + int(w)):
            grid[int(r)][x] = "1"
    return "".join("".join(row) for row in grid)


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        handler = functools.partial(QuietHandler, directory=str(SITE))
        cls.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        # localhost is a secure context, as the clipboard API needs.
        cls.origin = f"http://localhost:{cls.server.server_address[1]}"
        cls.profile = tempfile.mkdtemp(prefix="tavrik-chromium-")

        options = webdriver.ChromeOptions()
        options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
        # Headless as root on a closed network: no sandbox, nothing that
        # phones home, a profile of its own.
        for flag in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-quic",
                     "--no-first-run", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync",
                     "--disable-dev-shm-usage", "--window-size=800,720",
                     f"--user-data-dir={cls.profile}"):
            options.add_argument(flag)
        # The console, for what the policy refused.
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        service = Service(executable_path=shutil.which("chromedriver") or "/usr/bin/chromedriver")
        cls.driver = webdriver.Chrome(service=service, options=options)
        cls.driver.set_script_timeout(30)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.shutdown()
        cls.server.server_close()
        shutil.rmtree(cls.profile, ignore_errors=True)

    # ------------------------------------------------------------ helpers

    def permit_clipboard(self, allowed: bool):
        self.driver.execute_cdp_cmd("Browser.resetPermissions", {})
        if allowed:
            self.driver.execute_cdp_cmd("Browser.grantPermissions", {
                "origin": self.origin,
                "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
        else:
            self.driver.execute_cdp_cmd("Browser.setPermission", {
                "origin": self.origin,
                "permission": {"name": "clipboard-write"}, "setting": "denied"})

    def counter(self, name: str) -> int:
        return int(self.driver.execute_script(
            f"return document.documentElement.dataset.{name} || '0'"))

    def wait_for_writes(self, at_least: int):
        WebDriverWait(self.driver, 30).until(
            lambda d: self.counter("clipboardWrites") >= at_least,
            f"the page never wrote the clipboard {at_least} times")

    def settled(self) -> int:
        """Writes ended: taken, refused, or superseded by a newer change."""
        return sum(self.counter(name) for name in
                   ("clipboardWrites", "clipboardRefusals", "clipboardSuperseded"))

    def wait_for_settled(self, at_least: int):
        WebDriverWait(self.driver, 30).until(
            lambda d: self.settled() >= at_least,
            f"fewer than {at_least} clipboard writes ever ended")

    def field(self):
        return self.driver.find_element(By.ID, "Edit1")

    def replace_text(self, text: str):
        field = self.field()
        field.send_keys(Keys.CONTROL, "a")
        field.send_keys(Keys.DELETE)
        field.send_keys(text)

    def paste(self, text: str):
        """The field's text replaced as a paste does, and the write waited for."""
        writes = self.counter("clipboardWrites")
        self.driver.execute_script(
            "const f = arguments[0]; f.value = arguments[1]; f.focus();"
            "f.dispatchEvent(new InputEvent('input', {inputType: 'insertFromPaste'}));",
            self.field(), text)
        self.wait_for_writes(writes + 1)

    def check_quiet_zone_alone(self):
        """No symbol: the white quiet zone alone, on the canvas and on the clipboard."""
        canvas = self.canvas()
        self.assertEqual((canvas["width"], canvas["height"]), (8 * SCALE, 8 * SCALE))
        self.assertEqual(canvas["modules"], "0" * 64)
        png = self.clipboard_png()
        self.assertEqual(png_size(png), (32, 32))
        self.assertIsNone(zbar(png))

    def canvas(self):
        return self.driver.execute_script(CANVAS_MODULES, SCALE)

    def clipboard_png(self) -> bytes:
        got = self.driver.execute_async_script(READ_CLIPBOARD)
        self.assertNotIn("error", got, got.get("error"))
        return base64.b64decode(got["png"])

    def check_picture(self, text: str, expected: bytes):
        """The canvas holds the window's picture of text, and so does the clipboard."""
        canvas = self.canvas()
        modules = native_modules(text)
        side = int(len(modules) ** 0.5)
        self.assertEqual((canvas["width"], canvas["height"]), (side * SCALE, side * SCALE))
        self.assertNotIn("x", canvas["modules"], "a module that is not one flat black or white square")
        self.assertEqual(canvas["modules"], modules, "the canvas differs from tavrik-encode")
        self.assertEqual(zbar(base64.b64decode(canvas["png"])), expected)

        # The counter counts finished writes, but the browser's clipboard
        # may take a moment more to serve the newest picture: wait for it,
        # and fail if it never comes.
        deadline = time.monotonic() + 10
        while True:
            png = self.clipboard_png()
            if zbar(png) == expected or time.monotonic() > deadline:
                break
            time.sleep(0.2)
        self.assertEqual(png_size(png), (side * SCALE, side * SCALE))
        self.assertEqual(zbar(png), expected)

    # ------------------------------------------------------------ the test

    def test_page(self):
        self.permit_clipboard(True)
        self.driver.get(self.origin + "/index.html")
        self.assertEqual(self.driver.title, "Tavrik")
        self.assertEqual(self.driver.find_element(By.ID, "Label1").text,
                         "QRコードを生成する文字列を入力(ShiftJIS)：")
        self.assertEqual(self.driver.find_element(By.ID, "Label2").text,
                         "(テキストを変更すると、即時にクリップボードに画像が入ります）")
        self.assertEqual(self.field().get_attribute("value"), INITIAL)

        # At start: the initial text, on the canvas and on the clipboard.
        self.wait_for_writes(1)
        self.check_picture(INITIAL, INITIAL_SJIS)
        self.assertEqual(self.counter("clipboardRefusals"), 0)
        if SCREENSHOT:
            self.driver.save_screenshot(str(SCREENSHOT))

        # Typed, key by key: every change writes or is superseded by the
        # next, the last picture stays.
        settled = self.settled()
        writes = self.counter("clipboardWrites")
        self.replace_text(TYPED)
        self.wait_for_settled(settled + 1 + len(TYPED))  # the deletion, then each key
        self.assertGreater(self.counter("clipboardWrites"), writes)
        self.assertEqual(self.counter("clipboardRefusals"), 0)
        self.assertEqual(self.field().get_attribute("value"), TYPED)
        self.check_picture(TYPED, TYPED.encode("cp932"))

        # 2953 bytes fit (version 40); one more byte leaves the quiet zone
        # alone, white, on the canvas and on the clipboard; deleting it
        # brings the symbol back.
        fits = "あ" * 1476 + "a"
        self.paste(fits)
        self.check_picture(fits, fits.encode("cp932"))

        writes = self.counter("clipboardWrites")
        self.field().send_keys(Keys.END, "b")
        self.wait_for_writes(writes + 1)
        self.check_quiet_zone_alone()

        writes = self.counter("clipboardWrites")
        self.field().send_keys(Keys.BACKSPACE)
        self.wait_for_writes(writes + 1)
        self.check_picture(fits, fits.encode("cp932"))

        # Past 16 x 7089 code units the package refuses the text by its
        # length; the page shows it as too long, like any other.
        self.paste("x" * 113425)
        self.check_quiet_zone_alone()
        self.paste(fits)
        self.check_picture(fits, fits.encode("cp932"))

    def test_bursts_with_pictures_finishing_out_of_order(self):
        # The canvas's toBlob wrapped before the page loads: each picture is
        # handed back after a delay of its own, so later keystrokes' pictures
        # often finish before earlier ones. Whatever the order, the
        # clipboard must end with the picture of the field's text.
        script = self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {
            "source": SLOW_TO_BLOB})
        try:
            self.permit_clipboard(True)
            self.driver.get_log("browser")  # what earlier pages left
            self.driver.get(self.origin + "/index.html")
            self.wait_for_settled(1)
            for burst in ("abc漢字", "ﾃｽﾄ12", "xyz"):
                settled = self.settled()
                self.field().send_keys(burst)
                self.wait_for_settled(settled + len(burst))
                text = self.field().get_attribute("value")
                self.check_picture(text, text.encode("cp932"))
            self.assertGreater(self.counter("clipboardSuperseded"), 0,
                               "no burst ever had a write superseded: the delays did not bite")
            self.assertEqual(self.counter("clipboardRefusals"), 0)
            self.assertGreater(self.driver.execute_script("return window.toBlobCalls"), 10)
            # A superseded write is dropped without a word: no uncaught
            # rejection, no error in the console.
            errors = [entry["message"] for entry in self.driver.get_log("browser")
                      if entry["level"] in ("SEVERE", "ERROR")]
            self.assertEqual(errors, [])
        finally:
            self.driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {
                "identifier": script["identifier"]})

    def test_strict_csp(self):
        # Served under the strict policy, the page loads its module and
        # draws, and the console shows no error (a refused script, fetch or
        # compilation shows as one).
        self.permit_clipboard(True)
        self.driver.get_log("browser")  # what earlier pages left
        self.driver.get(self.origin + "/index.html")
        self.wait_for_writes(1)
        self.check_picture(INITIAL, INITIAL_SJIS)
        errors = [entry["message"] for entry in self.driver.get_log("browser")
                  if entry["level"] in ("SEVERE", "ERROR")]
        self.assertEqual(errors, [])

    def test_refused_clipboard(self):
        # The browser refuses: the picture is still drawn, nothing breaks,
        # and once the clipboard is allowed the next change writes it.
        self.permit_clipboard(False)
        self.driver.get(self.origin + "/index.html")
        WebDriverWait(self.driver, 30).until(
            lambda d: self.counter("clipboardRefusals") >= 1, "the refusal never came")
        self.assertEqual(self.counter("clipboardWrites"), 0)
        canvas = self.canvas()
        self.assertEqual(canvas["modules"], native_modules(INITIAL))

        self.permit_clipboard(True)
        self.field().send_keys(Keys.END, "!")
        self.wait_for_writes(1)
        self.check_picture(INITIAL + "!", INITIAL_SJIS + b"!")


if __name__ == "__main__":
    if SITE is None or TAVRIK_ENCODE is None:
        sys.exit(__doc__)
    unittest.main(argv=sys.argv[:1], verbosity=2)
