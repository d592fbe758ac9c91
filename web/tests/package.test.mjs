// The npm package as a user gets it: installed from its tarball into a
// scratch project, imported by name from Node and checked by TypeScript.
// Every symbol is compared module for module with the native tavrik-encode
// of the same sources, and read back by two real decoders: jsQR from the
// modules and zbar from the package's own PNG; its PNG and SVG files are
// tavrik-encode's, byte for byte. What tavrik-encode cannot make here
// (Micro QR, rMQR, fixed sizes and masks, ECI, GS1, structured append) is
// compared module for module with zint, pinned alike.
//
// Environment (set by ctest): VELMARQRCODE_TARBALL, TAVRIK_ENCODE,
// TAVRIK_DEV_MODULES (web/node_modules) and TAVRIK_SCRATCH.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { before, describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';

const env = (name) => {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set; run this test through ctest`);
  return value;
};
const TARBALL = env('VELMARQRCODE_TARBALL');
const TAVRIK_ENCODE = env('TAVRIK_ENCODE');
const DEV_MODULES = env('TAVRIK_DEV_MODULES');
const SCRATCH = env('TAVRIK_SCRATCH');

const dev = createRequire(join(DEV_MODULES, 'package.json'));
const jsQR = dev('jsqr');
const { PNG } = dev('pngjs');

let pkg; // the installed package's exports

before(() => {
  rmSync(SCRATCH, { recursive: true, force: true });
  mkdirSync(SCRATCH, { recursive: true });
  writeFileSync(join(SCRATCH, 'package.json'),
    JSON.stringify({ name: 'scratch', private: true, type: 'module' }));
  // The package has no dependencies, so nothing is asked of a registry.
  execFileSync('npm', ['install', '--offline', '--no-audit', '--no-fund', '--loglevel=error', TARBALL],
    { cwd: SCRATCH, stdio: 'inherit' });
});

// An entry's exports, resolved by name from inside the scratch project
// through its exports map (import's), as a consumer module saying source.
async function importFromScratch(file, source, entry) {
  const consumer = join(SCRATCH, file);
  writeFileSync(consumer, source);
  const exports = await import(pathToFileURL(consumer).href);
  const resolved = createRequire(consumer).resolve(entry);
  assert.ok(resolved.startsWith(join(SCRATCH, 'node_modules', 'velmarqrcode')), resolved);
  return exports;
}

// The main entry, with toPNG from its own entry.
async function load() {
  pkg ??= await importFromScratch('consumer.mjs',
    "export * from 'velmarqrcode';\nexport { toPNG, toDataURL as toPNGDataURL } from 'velmarqrcode/png';\n",
    'velmarqrcode');
  return pkg;
}

let gs1; // velmarqrcode/gs1's exports

async function loadGS1() {
  gs1 ??= await importFromScratch('consumer-gs1.mjs', "export * from 'velmarqrcode/gs1';\n",
    'velmarqrcode/gs1');
  return gs1;
}

const hex = (bytes) => Array.from(bytes, (b) => b.toString(16).toUpperCase().padStart(2, '0')).join(' ');
const repeat = (bytes, times) => Array.from({ length: times }, () => bytes).flat();

// The package's encoding unless one is given, which tavrik-encode offers
// by name.
const DEFAULT_ENCODING = 'lossless';

// The native symbol: tavrik-encode's SVG, its runs read back into modules.
function nativeSvg(text, { encoding = DEFAULT_ENCODING, level = 'L', quietZone = 4 } = {}) {
  const run = spawnSync(TAVRIK_ENCODE, ['--format', 'svg', '--encoding', encoding, '--level', level,
    '--quiet-zone', String(quietZone), '--', text], { encoding: 'utf8', maxBuffer: 1 << 26 });
  return { status: run.status, svg: run.stdout, error: run.stderr };
}

// tavrik-encode's file of a symbol in a style (scale, colours, dpi).
function nativeFile(format, text, { encoding = DEFAULT_ENCODING, level = 'L', quietZone = 4 } = {}, style = {}) {
  const args = ['--format', format, '-o', '-', '--encoding', encoding, '--level', level,
    '--quiet-zone', String(quietZone)];
  for (const name of ['scale', 'foreground', 'background', 'dpi']) {
    if (style[name] !== undefined) args.push(`--${name}`, String(style[name]));
  }
  const run = spawnSync(TAVRIK_ENCODE, [...args, '--', text], { maxBuffer: 1 << 26 });
  assert.equal(run.status, 0, String(run.stderr));
  return run.stdout;
}

// zint's symbol, pinned as ours is (size, mask, level; --secure keeps the
// level, zint would raise it otherwise), from --dump: one line per row, the
// modules in hex, the first bit the leftmost.
const ZINT_SYMBOLOGY = { qr: 'QRCODE', micro: 'MICROQR', rmqr: 'RMQR' };
function zintModules(symbol, text, extra = []) {
  const args = ['-b', ZINT_SYMBOLOGY[symbol.symbol], '--dump', `--vers=${symbol.version}`,
    `--secure=${['L', 'M', 'Q', 'H'].indexOf(symbol.level) + 1}`, ...extra];
  if (symbol.symbol !== 'rmqr') args.push(`--mask=${symbol.mask}`);
  const run = spawnSync('zint', [...args, '-d', text], { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  const width = symbol.width - 2 * symbol.quietZone;
  return run.stdout.trim().split('\n').map((line) => [...line.replace(/ /g, '')]
    .map((h) => parseInt(h, 16).toString(2).padStart(4, '0')).join('').slice(0, width)).join('\n');
}

// Our symbol without its quiet zone, as zintModules writes it.
function innerModules(symbol) {
  const q = symbol.quietZone;
  const rows = [];
  for (let r = q; r < symbol.height - q; r += 1) {
    let row = '';
    for (let c = q; c < symbol.width - q; c += 1) row += symbol.isDark(r, c) ? '1' : '0';
    rows.push(row);
  }
  return rows.join('\n');
}

function modulesOfSvg(svg) {
  const [, width, height] = /viewBox="0 0 (\d+) (\d+)"/.exec(svg).map(Number);
  const grid = new Uint8Array(width * height);
  for (const [, c, r, w] of svg.matchAll(/M(\d+) (\d+)h(\d+)v1h-\d+z/g)) {
    grid.fill(1, Number(r) * width + Number(c), Number(r) * width + Number(c) + Number(w));
  }
  return { n: width, width, height, grid };
}

// Every pixel of a PNG is its module's, black or white, scale to a module.
function checkPixels(png, symbol, scale) {
  const picture = PNG.sync.read(Buffer.from(png));
  assert.equal(picture.width, symbol.width * scale);
  assert.equal(picture.height, symbol.height * scale);
  for (let y = 0; y < picture.height; y += 1) {
    for (let x = 0; x < picture.width; x += 1) {
      const [r, g, b, a] = picture.data.subarray((y * picture.width + x) * 4, (y * picture.width + x) * 4 + 4);
      const dark = symbol.isDark(Math.floor(y / scale), Math.floor(x / scale));
      if (r !== g || g !== b || a !== 255 || r !== (dark ? 0 : 255)) assert.fail(`pixel ${x},${y} at scale ${scale}`);
    }
  }
}

// jsQR reads RGBA pixels: 4 per module, black on white.
function jsqrBytes(symbol) {
  const scale = 4;
  const side = symbol.width * scale;
  const rgba = new Uint8ClampedArray(side * side * 4).fill(255);
  for (let y = 0; y < side; y += 1) {
    for (let x = 0; x < side; x += 1) {
      if (symbol.isDark(Math.floor(y / scale), Math.floor(x / scale))) {
        rgba.fill(0, (y * side + x) * 4, (y * side + x) * 4 + 3);
      }
    }
  }
  const result = jsQR(rgba, side, side, { inversionAttempts: 'dontInvert' });
  return result ? result.binaryData : null;
}

// zbar reads the package's own PNG file, raw bytes (binary mode).
function zbarBytes(png, name) {
  const file = join(SCRATCH, `${name}.png`);
  writeFileSync(file, png);
  const run = spawnSync('zbarimg', ['--raw', '-q', '-Sbinary', file], { maxBuffer: 1 << 20 });
  if (run.status !== 0) return null;
  let out = run.stdout;
  if (out.length > 0 && out[out.length - 1] === 0x0a) out = out.subarray(0, out.length - 1);
  return Array.from(out);
}

// A canvas as the package sees one, its pixels kept as a browser's 2D
// context keeps them (createImageData, putImageData at a place); Node has
// none, and the page's test draws on Chromium's.
function fakeCanvas(width = 1, height = 1) {
  const canvas = { width, height };
  const pixels = () => {
    if (!canvas.image || canvas.image.width !== canvas.width || canvas.image.height !== canvas.height) {
      canvas.image = { width: canvas.width, height: canvas.height, data: new Uint8ClampedArray(canvas.width * canvas.height * 4) };
    }
    return canvas.image;
  };
  const context = {
    canvas,
    createImageData: (w, h) => ({ width: w, height: h, data: new Uint8ClampedArray(w * h * 4) }),
    putImageData(image, x, y) {
      const target = pixels();
      for (let row = 0; row < image.height && row + y < target.height; row += 1) {
        const from = image.data.subarray(row * image.width * 4, (row + 1) * image.width * 4);
        target.data.set(from.subarray(0, Math.max(0, Math.min(image.width, target.width - x)) * 4), ((row + y) * target.width + x) * 4);
      }
    },
  };
  canvas.getContext = (kind) => (kind === '2d' ? context : null);
  canvas.pixels = pixels;
  return canvas;
}
const fakeContext = () => fakeCanvas(1, 1).getContext('2d');

const INITIAL = 'QRコードにしたい文字列';
const INITIAL_SJIS = [0x51, 0x52, 0x83, 0x52, 0x81, 0x5b, 0x83, 0x68, 0x82, 0xc9, 0x82, 0xb5,
  0x82, 0xbd, 0x82, 0xa2, 0x95, 0xb6, 0x8e, 0x9a, 0x97, 0xf1];

// Text, options (the window's Shift-JIS unless a case gives another
// encoding), the bytes a reader must get back, and what the facts say.
const CASES = [
  { name: 'the window\'s initial text', text: INITIAL, bytes: INITIAL_SJIS, version: 2 },
  ...['M', 'Q', 'H'].map((level) => ({
    name: `the initial text at level ${level}`, text: INITIAL, options: { level }, bytes: INITIAL_SJIS,
  })),
  { name: 'kanji', text: '漢字表記', bytes: [0x8a, 0xbf, 0x8e, 0x9a, 0x95, 0x5c, 0x8b, 0x4c] },
  { name: 'half-width kana', text: 'ｱｲｳｴｵﾞ', bytes: [0xb1, 0xb2, 0xb3, 0xb4, 0xb5, 0xde] },
  { name: 'look-alikes', text: '¥〜－', bytes: [0x5c, 0x81, 0x60, 0x81, 0x7c] },
  { name: 'an emoji between kanji', text: '日\u{1F600}本', bytes: [0x93, 0xfa, 0x3f, 0x96, 0x7b], replaced: 1 },
  { name: 'the empty text', text: '', bytes: [], version: 1 },
  {
    name: '2953 bytes at L, version 40', text: 'あ'.repeat(1476) + 'a',
    bytes: [...repeat([0x82, 0xa0], 1476), 0x61], version: 40,
  },
  { name: 'UTF-8', text: 'QRコード', options: { encoding: 'utf-8' }, bytes: [...Buffer.from('QRコード')] },
  { name: 'auto, digits', text: '0123456789012', options: { encoding: 'auto' }, bytes: [...Buffer.from('0123456789012')], mode: 'numeric' },
  {
    name: 'optimal, kanji and digits', text: '漢字12345678漢字', options: { encoding: 'optimal', level: 'M' },
    bytes: [0x8a, 0xbf, 0x8e, 0x9a, ...Buffer.from('12345678'), 0x8a, 0xbf, 0x8e, 0x9a],
  },
  { name: 'no quiet zone', text: INITIAL, options: { quietZone: 0 }, bytes: INITIAL_SJIS },
];

describe('velmarqrcode from its tarball', () => {
  for (const c of CASES) {
    test(c.name, async () => {
      const { encode, toSVG, toPNG } = await load();
      const options = { encoding: 'shift-jis', ...c.options };
      const symbol = encode(c.text, options);
      const quietZone = options.quietZone ?? 4;
      assert.equal(symbol.tooLong, false);
      assert.equal(symbol.width, symbol.size);
      assert.equal(symbol.height, symbol.size);
      assert.equal(symbol.size, 4 * symbol.version + 17 + 2 * quietZone);
      if (c.version) assert.equal(symbol.version, c.version);
      assert.ok(symbol.mask >= 0 && symbol.mask <= 7);
      assert.equal(symbol.level, options.level ?? 'L');
      assert.equal(symbol.replacedCharacters, c.replaced ?? 0);
      if (c.mode) assert.equal(symbol.mode, c.mode);

      // Module for module what the native library draws, and the same SVG.
      const native = nativeSvg(c.text, options);
      assert.equal(native.status, 0, native.error);
      const { n, grid } = modulesOfSvg(native.svg);
      assert.equal(symbol.size, n);
      for (let r = 0; r < n; r += 1) {
        for (let col = 0; col < n; col += 1) {
          if (symbol.isDark(r, col) !== (grid[r * n + col] === 1)) {
            assert.fail(`module ${r},${col} differs from tavrik-encode`);
          }
        }
      }
      assert.deepEqual(symbol.modules, grid);
      assert.equal(toSVG(symbol), native.svg);

      // Two readers get the exact bytes back.
      assert.equal(hex(jsqrBytes(symbol) ?? []), hex(c.bytes), 'jsQR');
      const png = toPNG(symbol);
      assert.equal(hex(zbarBytes(png, c.name.replace(/\W+/g, '-')) ?? []), hex(c.bytes), 'zbar');
    });
  }

  // No character lost unless asked: Shift-JIS when its bytes read back as
  // the text (a look-alike such as 〜 → 81 60 does not), UTF-8 without a
  // BOM or ECI otherwise, each through the shortest split; tavrik-encode's
  // lossless symbol, module for module, and jsQR reads the bytes back.
  const LOSSLESS = [
    ['Café ✓ 😀', 'utf-8'],
    ['¥〜－', 'utf-8'],
    ['日\u{1F600}本', 'utf-8'],
    ['한국어 QR', 'utf-8'],
    ['a\uD800b', 'utf-8', 1],
    [INITIAL, 'shift-jis'],
    ['漢字12345678漢字ｶﾅ', 'shift-jis'],
    ['HELLO 2024', 'shift-jis'],
  ];
  test('the default encoding loses no character: Shift-JIS where it reads back, UTF-8 otherwise', async () => {
    const { encode } = await load();
    for (const [text, bytesIn, replaced = 0] of LOSSLESS) {
      const symbol = encode(text);
      // The window's bytes where Shift-JIS keeps the text.
      const expected = bytesIn === 'utf-8' ? [...Buffer.from(text)] : jsqrBytes(encode(text, { encoding: 'shift-jis' }));
      assert.equal(symbol.encoding, 'lossless', text);
      assert.equal(symbol.replacedCharacters, replaced, text);
      assert.equal(symbol.eciDesignator, 0, text);
      const native = nativeSvg(text, { encoding: 'lossless' });
      assert.equal(native.status, 0, native.error);
      assert.deepEqual(symbol.modules, modulesOfSvg(native.svg).grid, text);
      const read = Buffer.from(jsqrBytes(symbol) ?? []);
      assert.equal(hex(read), hex(expected), `jsQR: ${text}`);
      if (replaced === 0) assert.equal(new TextDecoder(bytesIn === 'utf-8' ? 'utf-8' : 'shift_jis').decode(read), text, text);
      // Named, the same symbol.
      assert.deepEqual(encode(text, { encoding: 'lossless' }).modules, symbol.modules, text);
    }
    // The window's encoding, asked for, still replaces what it lacks.
    assert.equal(encode('Café ✓ 😀', { encoding: 'shift-jis' }).replacedCharacters, 3);
  });

  test('2954 bytes at L: a RangeError in tavrik-encode\'s words, or the quiet zone alone when asked', async () => {
    const { encode: encodeAny, toPNG } = await load();
    const encode = (text, options) => encodeAny(text, { encoding: 'shift-jis', ...options });
    const text = 'あ'.repeat(1477);
    const native = nativeSvg(text, { encoding: 'shift-jis' });
    assert.notEqual(native.status, 0);
    assert.throws(() => encode(text), (error) => {
      assert.ok(error instanceof RangeError);
      assert.equal(error.message, `encode: ${native.error.replace(/^tavrik-encode: /, '').trim()}`);
      assert.deepEqual({ ...error }, {
        code: 'TOO_LONG', item: 'none', value: 2954, min: 0, max: 2953, payloadSize: 2954, payloadCapacity: 2953,
        unit: 'bytes in Shift-JIS', capacityVersion: 40, sizeName: '40',
      });
      return true;
    });
    const symbol = encode(text, { tooLong: 'empty' });
    assert.equal(symbol.tooLong, true);
    assert.equal(symbol.version, -1);
    assert.equal(symbol.mask, -1);
    assert.equal(symbol.payloadSize, 2954);
    assert.equal(symbol.payloadCapacity, 2953);
    assert.equal(symbol.size, 8);
    assert.equal(symbol.modules.length, 64);
    assert.ok(symbol.modules.every((m) => m === 0));
    const picture = PNG.sync.read(Buffer.from(toPNG(symbol)));
    assert.equal(picture.width, 32);
    assert.ok(picture.data.every((v) => v === 255), 'all white');
    assert.equal(encode(text.slice(1), { tooLong: 'empty' }).version, 40);
  });

  test('the PNG is the window\'s picture: 4 pixels per module, black on white', async () => {
    const { encode, toPNG } = await load();
    const symbol = encode(INITIAL);
    for (const scale of [1, 4, 7]) checkPixels(toPNG(symbol, { scale }), symbol, scale);
  });

  // Texts, options and styles: tavrik-encode's files, byte for byte (libpng
  // and zlib built from the same Debian sources as WebAssembly).
  const FILES = [
    { text: INITIAL },
    { text: INITIAL, style: { scale: 1 } },
    { text: 'hello', options: { level: 'H' }, style: { scale: 7, dpi: 300 } },
    { text: 'あ'.repeat(1476) + 'a', style: { scale: 2 } },
    { text: '漢字12345678漢字', options: { encoding: 'optimal', level: 'M' }, style: { foreground: '#1a237e', background: '#fafafa' } },
    { text: 'https://example.com/', options: { encoding: 'auto', quietZone: 0 }, style: { foreground: '#11223344', background: '#ffffff00' } },
    { text: 'abc', options: { quietZone: 10, level: 'Q' }, style: { scale: 64, foreground: 'C0FFEE', background: '#000000', dpi: 100000 } },
  ];
  test('toPNG and toSVG write tavrik-encode\'s files, byte for byte', async () => {
    const { encode, toPNG, toSVG } = await load();
    for (const { text, options = {}, style = {} } of FILES) {
      const what = `${JSON.stringify(text.slice(0, 20))} ${JSON.stringify(options)} ${JSON.stringify(style)}`;
      const symbol = encode(text, options);
      const png = Buffer.from(toPNG(symbol, style));
      assert.ok(png.equals(nativeFile('png', text, options, style)), `PNG of ${what}`);
      const { dpi, ...svgStyle } = style;
      assert.equal(toSVG(symbol, svgStyle), nativeFile('svg', text, options, svgStyle).toString(), `SVG of ${what}`);
    }
  });

  // The page draws these: the PNG's very pixels, colours and alpha included,
  // at any scale and for a symbol wider than high.
  test('toPixels gives the pixels of toPNG\'s picture', async () => {
    const { encode, toPNG, toPixels } = await load();
    const cases = [
      ...FILES,
      { text: 'R7x139', options: { version: 'R7x139' }, style: { scale: 3, foreground: '#80ff0000' } },
      { text: 'a'.repeat(2954), options: { quietZone: 1, tooLong: 'empty' }, style: { scale: 1 } },
    ];
    for (const { text, options = {}, style = {} } of cases) {
      const what = `${JSON.stringify(text.slice(0, 20))} ${JSON.stringify(options)} ${JSON.stringify(style)}`;
      const symbol = encode(text, options);
      const { dpi, ...pixelStyle } = style;
      const pixels = toPixels(symbol, pixelStyle);
      const png = PNG.sync.read(Buffer.from(toPNG(symbol, style)));
      assert.ok(pixels.data instanceof Uint8ClampedArray, what);
      assert.deepEqual([pixels.width, pixels.height], [png.width, png.height], what);
      assert.ok(Buffer.from(pixels.data.buffer, pixels.data.byteOffset, pixels.data.length).equals(png.data), what);
    }
  });

  // The library's options through the package: each symbol module for
  // module as zint makes it with the same size, mask and level pinned, its
  // facts as asked, and QR Code read back by zbar.
  const PINNED = [
    // Micro QR: every size. M3 'hello' ends in pad codewords, where segno
    // writes zeros and zint the standard's 11101100 00010001.
    { text: '12345', options: { symbol: 'micro', encoding: 'optimal' }, size: 'M1', level: 'L' },
    { text: 'AB12', options: { version: 'M2', level: 'M', mask: 1, encoding: 'optimal' }, size: 'M2', mask: 1 },
    { text: 'hello', options: { version: 'm3', mask: 0 }, size: 'M3', level: 'L', mask: 0 },
    { text: '漢字', options: { symbol: 'micro', level: 'M', encoding: 'optimal' }, size: 'M3', mode: 'kanji' },
    { text: 'hello', options: { symbol: 'micro', level: 'Q', mask: 3 }, size: 'M4', mask: 3 },
    // rMQR: the smallest area, a fixed size or height, ECI.
    { text: 'HELLO', options: { symbol: 'rmqr', encoding: 'optimal' }, size: 'R11x27', level: 'M' },
    { text: 'hi', options: { version: 'r7x43', level: 'H' }, size: 'R7x43' },
    { text: 'RMQR 2024', options: { symbol: 'rmqr', height: 7, encoding: 'optimal' }, size: 'R7x59' },
    { text: '漢字とカナ12345', options: { version: 'R17x139', level: 'H', encoding: 'optimal' }, size: 'R17x139' },
    { text: 'héllo', options: { symbol: 'rmqr', encoding: 'utf-8', eci: true }, eci: 26, zint: ['--eci=26'] },
    { text: '(01)09501101530003(17)250101', options: { symbol: 'rmqr', gs1: true }, zint: ['--gs1', '--gs1parens'] },
    // QR Code: a fixed version with every mask, version 40, ECI, boost, GS1.
    ...[0, 1, 2, 3, 4, 5, 6, 7].map((mask) => ({
      text: 'hello', options: { version: 5, mask }, size: '5', mask, bytes: [...Buffer.from('hello')],
    })),
    { text: 'x', options: { version: '40', level: 'H' }, size: '40', bytes: [0x78] },
    { text: 'héllo', options: { encoding: 'utf-8', eci: true }, eci: 26, zint: ['--eci=26'], bytes: [...Buffer.from('héllo')] },
    { text: 'hi', options: { version: 1, boost: true }, level: 'H', bytes: [0x68, 0x69] },
    {
      text: '(01)09501101530003(17)250101(10)ABC', options: { gs1: true }, zint: ['--gs1', '--gs1parens'],
      bytes: [...Buffer.from('01095011015300031725010110ABC')],
    },
  ];
  test('families, sizes, masks, levels, ECI and GS1 (from velmarqrcode/gs1) as zint makes them', async () => {
    const { encode, toPNG } = await load();
    const { encode: encodeGS1 } = await loadGS1();
    for (const c of PINNED) {
      const what = `${c.text} ${JSON.stringify(c.options)}`;
      const symbol = (c.options.gs1 ? encodeGS1 : encode)(c.text, c.options);
      assert.equal(symbol.tooLong, false, what);
      assert.equal(symbol.gs1Error, null, what);
      const family = c.options.symbol ?? (c.size?.[0] === 'M' ? 'micro' : c.size?.[0] === 'R' ? 'rmqr' : 'qr');
      assert.equal(symbol.symbol, family, what);
      if (c.size) assert.equal(symbol.sizeName, c.size, what);
      if (c.level) assert.equal(symbol.level, c.level, what);
      if (c.mask !== undefined) assert.equal(symbol.mask, c.mask, what);
      if (c.mode) assert.equal(symbol.mode, c.mode, what);
      assert.equal(symbol.eciDesignator, c.eci ?? 0, what);
      assert.equal(symbol.quietZone, family === 'qr' ? 4 : 2, what);
      assert.equal(innerModules(symbol), zintModules(symbol, c.text, c.zint), what);
      if (c.bytes) assert.equal(hex(zbarBytes(toPNG(symbol), 'pinned') ?? []), hex(c.bytes), `zbar: ${what}`);
    }
  });

  test('rMQR pictures: width and height apart', async () => {
    const { encode, toPNG, toSVG } = await load();
    const symbol = encode('R7x139: the widest and lowest', { version: 'R7x139', encoding: 'optimal', level: 'M' });
    assert.deepEqual([symbol.width, symbol.height], [139 + 4, 7 + 4]);
    checkPixels(toPNG(symbol, { scale: 3 }), symbol, 3);
    const { width, height, grid } = modulesOfSvg(toSVG(symbol));
    assert.deepEqual([width, height], [symbol.width, symbol.height]);
    assert.deepEqual(grid, symbol.modules);
  });

  test('options the family or size lacks, sizes that do not exist: a RangeError with its code that says so', async () => {
    const { encode, encodeSequence } = await load();
    const BAD = [
      [{ symbol: 'micro', level: 'H' }, 'NOT_CARRIED', /micro has no level H; it has L, M, Q/],
      [{ symbol: 'rmqr', level: 'L' }, 'NOT_CARRIED', /rmqr has no level L; it has M, H/],
      [{ version: 'M3', level: 'Q' }, 'NOT_CARRIED', /M3 has no level Q; it has L, M/],
      [{ version: 'M2', level: 'H' }, 'NOT_CARRIED', /M2 has no level H/],
      [{ version: 'M2', errorCorrectionLevel: 'high' }, 'NOT_CARRIED', /M2 has no level H/],
      [{ version: 'M5' }, 'OUT_OF_RANGE', /no size is called "M5"/],
      [{ version: 'R7x44' }, 'OUT_OF_RANGE', /no size is called "R7x44"/],
      [{ version: 'M03' }, 'OUT_OF_RANGE', /no size is called "M03"/],
      [{ version: 41 }, 'OUT_OF_RANGE', /version must be 1 to 40 in qr/],
      [{ version: 2.5 }, 'OUT_OF_RANGE', /version must be 1 to 40/],
      [{ symbol: 'micro', version: 5 }, 'OUT_OF_RANGE', /version must be 1 to 4 in micro \(M1 to M4\)/],
      [{ symbol: 'rmqr', version: 0 }, 'OUT_OF_RANGE', /version must be 1 to 32 in rmqr \(R7x43 to R17x139\)/],
      [{ symbol: 'qr', version: 'R13x77' }, 'NOT_CARRIED', /"R13x77" is a rmqr size, not qr/],
      [{ symbol: 'micro', version: '12' }, 'NOT_CARRIED', /"12" is a qr size, not micro/],
      [{ symbol: 'aztec' }, 'OUT_OF_RANGE', /unknown symbol "aztec"; use qr, micro, rmqr/],
      [{ mask: 8 }, 'OUT_OF_RANGE', /mask must be 0 to 7 in qr/],
      [{ symbol: 'micro', mask: 4 }, 'OUT_OF_RANGE', /mask must be 0 to 3 in micro/],
      [{ symbol: 'rmqr', mask: 1 }, 'OUT_OF_RANGE', /mask must be 0 in rmqr/],
      [{ symbol: 'micro', eci: true }, 'NOT_CARRIED', /micro has no eci/],
      [{ boost: 'yes' }, 'OUT_OF_RANGE', /boost must be true or false/],
      [{ height: 7 }, 'NOT_CARRIED', /height is chosen for rmqr symbols only/],
      [{ symbol: 'rmqr', height: 8 }, 'OUT_OF_RANGE', /height must be one of 7, 9, 11, 13, 15, 17/],
      [{ version: 'R7x43', height: 9 }, 'NOT_CARRIED', /R7x43 is not 9 modules high/],
      [{ encoding: 'sjis' }, 'OUT_OF_RANGE', /unknown encoding "sjis"/],
      [{ margin: 101 }, 'OUT_OF_RANGE', /^encode: margin must be a whole number from 0 to 100$/],
      [{ tooLong: 'blank' }, 'OUT_OF_RANGE', /^encode: tooLong must be 'throw' or 'empty', not "blank"$/],
    ];
    for (const [options, code, message] of BAD) {
      assert.throws(() => encode('1', options), (e) => e instanceof RangeError && e.code === code && message.test(e.message),
        JSON.stringify(options));
    }
    const { encode: encodeGS1, encodeSequence: encodeSequenceGS1 } = await loadGS1();
    for (const [options, message] of [
      [{ symbol: 'micro', gs1: true }, /micro has no gs1/], [{ gs1: true, eci: true }, /a GS1 symbol carries no ECI/]]) {
      assert.throws(() => encodeGS1('1', options), (e) => e instanceof RangeError && e.code === 'NOT_CARRIED'
        && message.test(e.message), JSON.stringify(options));
    }
    assert.throws(() => encodeSequenceGS1('(01)09501101530003', { gs1: true }), (e) => e instanceof RangeError
      && e.code === 'GS1_IN_SEQUENCE' && /^encodeSequence: GS1 data stays in one symbol/.test(e.message));
    // The same options, each where the family or size has it, are accepted.
    for (const options of [{ version: 'M4', level: 'Q' }, { symbol: 'rmqr', level: 'H', mask: 0, height: 9 },
      { symbol: 'micro', mask: 3, encoding: 'optimal' }, { version: 'r7X43' }, { symbol: 'rmqr', eci: true, gs1: false }]) {
      assert.equal(encode('1', options).tooLong, false, JSON.stringify(options));
    }
    // A sequence's refusals are the library's, in its words.
    for (const [text, options, code, message] of [
      ['ab', { symbol: 'micro' }, 'NOT_CARRIED', /^encodeSequence: structured append is QR Code's alone, and Micro QR has none$/],
      ['ab', { parts: 1 }, 'OUT_OF_RANGE', /^encodeSequence: a sequence of 1 symbols is not one structured append makes: it joins 2 to 16/],
      ['ab', { parts: 17 }, 'OUT_OF_RANGE', /it joins 2 to 16 \(0 for the fewest\)$/],
      ['ab', { parts: 2.5 }, 'OUT_OF_RANGE', /^encodeSequence: parts must be 2 to 16, or 0 for the fewest$/],
      ['ab', { parts: 3 }, 'TOO_FEW_CHARACTERS', /^encodeSequence: the text is too short for 3 symbols: each takes one character at least$/],
    ]) {
      assert.throws(() => encodeSequence(text, options), (e) => e instanceof RangeError && e.code === code && message.test(e.message),
        JSON.stringify(options));
    }
  });

  test('a GS1 string refused: a RangeError that says where and why, in tavrik-encode\'s words', async () => {
    const { encode } = await loadGS1();
    const run = spawnSync(TAVRIK_ENCODE, ['--gs1', '-o', '-', '--format', 'svg', '(01)09501101530004'], { encoding: 'utf8' });
    assert.notEqual(run.status, 0);
    for (const symbol of ['qr', 'rmqr']) {
      for (const tooLong of ['throw', 'empty']) {
        assert.throws(() => encode('(01)09501101530004', { gs1: true, symbol, tooLong }), (error) => {
          assert.ok(error instanceof RangeError);
          assert.equal(error.message, `encode: ${run.stderr.replace(/^tavrik-encode: /, '').trim()}`);
          assert.equal(error.code, 'GS1_FAULT');
          assert.equal(error.position, 17);
          assert.equal(error.reason, 'offset 17, AI (01): check digit should be 3, not 4');
          return true;
        });
      }
      assert.equal(encode('(01)09501101530003', { gs1: true, symbol }).gs1Error, null);
    }
  });

  // GS1 Digital Link: the element string's URI in the symbol as plain text,
  // under GS1's stem or the one given, read back by jsQR.
  test('gs1DigitalLink: the element string carried as its URI', async () => {
    const { encode } = await loadGS1();
    for (const [text, gs1DigitalLink, uri] of [
      ['(01)09501101530003(17)250101(10)ABC', true, 'https://id.gs1.org/01/09501101530003/10/ABC?17=250101'],
      ['(01)09501101530003(10)A/B', 'https://example.com/', 'https://example.com/01/09501101530003/10/A%2FB'],
    ]) {
      const symbol = encode(text, { gs1: true, gs1DigitalLink });
      assert.equal(symbol.gs1Error, null, text);
      assert.equal(symbol.eciDesignator, 0, text);
      assert.equal(Buffer.from(jsqrBytes(symbol) ?? []).toString('latin1'), uri, `jsQR: ${text}`);
    }
  });

  test('gs1DigitalLink refusals: a RangeError that says where and why, a bad stem or option throws', async () => {
    const { encode } = await loadGS1();
    for (const [text, position, message] of [
      ['(01)09501101530004', 17, /^offset 17, AI \(01\): check digit should be 3, not 4$/],
      ['(400)PO1', 0, /no GS1 Digital Link primary key/],
      ['(414)0614141000005(01)09501101530003', 19, /AI \(01\): a second GS1 Digital Link primary key beside \(414\)/],
      ['(01)09501101530003(21)1(8200)https', 24, /AI \(8200\): neither a primary key/],
    ]) {
      assert.throws(() => encode(text, { gs1: true, gs1DigitalLink: true }), (error) => {
        assert.ok(error instanceof RangeError, text);
        assert.deepEqual([error.code, error.position], ['GS1_FAULT', position], text);
        assert.match(error.reason, message, text);
        assert.equal(error.message, `encode: ${error.reason}`, text);
        return true;
      });
    }
    for (const [options, message] of [
      [{ gs1: true, gs1DigitalLink: 'ftp://x' }, /gs1DigitalLink: the stem is not http:\/\/ or https:\/\/ and a host/],
      [{ gs1: true, gs1DigitalLink: 'https://ex\u0161mple.com' }, /the stem is not http/],
      [{ gs1: true, gs1DigitalLink: 3 }, /gs1DigitalLink must be true or false, or a stem/],
      [{ gs1DigitalLink: true }, /gs1DigitalLink is an option of gs1/],
      [{ gs1Associations: false }, /gs1Associations is an option of gs1/],
      [{ gs1: true, gs1Associations: 'no' }, /gs1Associations must be true or false/],
    ]) {
      assert.throws(() => encode('(01)09501101530003', options), (e) => e instanceof RangeError && message.test(e.message),
        JSON.stringify(options));
    }
  });

  test('gs1Associations: false skips the AIs an AI requires', async () => {
    const { toPNG } = await load();
    const { encode } = await loadGS1();
    assert.throws(() => encode('(10)ABC', { gs1: true, gs1Associations: true }),
      (error) => error.code === 'GS1_FAULT' && error.position === 1 && /AI \(10\): requires/.test(error.reason));
    const symbol = encode('(10)ABC', { gs1: true, gs1Associations: false });
    assert.equal(symbol.gs1Error, null);
    assert.equal(hex(zbarBytes(toPNG(symbol), 'associations') ?? []), hex([...Buffer.from('10ABC')]));
  });

  // The main entry's module is linked without GS1: every way of asking for
  // it throws, with a code that names the entry that has it, and nothing is
  // encoded as plain text instead.
  test('GS1 from the main entry: a RangeError GS1_NOT_BUILT that names velmarqrcode/gs1', async () => {
    const { encode, encodeSequence } = await load();
    for (const [call, options] of [
      [encode, { gs1: true }], [encode, { gs1: true, symbol: 'rmqr' }], [encode, { gs1: true, symbol: 'micro' }],
      [encode, { gs1: true, gs1DigitalLink: true }], [encode, { gs1: true, gs1Associations: false }],
      [encode, { gs1: true, tooLong: 'empty' }], [encodeSequence, { gs1: true }]]) {
      for (const text of ['(01)09501101530003', '(01)09501101530004', 'https://id.gs1.org/01/09501101530003']) {
        assert.throws(() => call(text, options), (e) => {
          assert.equal(e.constructor, RangeError);
          assert.deepEqual([e.code, e.option], ['GS1_NOT_BUILT', 'gs1']);
          assert.match(e.message, new RegExp(`^${call.name}: GS1 is velmarqrcode/gs1's: import encode from 'velmarqrcode/gs1'`));
          return true;
        }, `${call.name} ${text} ${JSON.stringify(options)}`);
      }
    }
    // gs1: false is no GS1, as before: the brackets are carried as text.
    const plain = encode('(01)09501101530003', { gs1: false });
    assert.equal(Buffer.from(jsqrBytes(plain) ?? []).toString('latin1'), '(01)09501101530003');
  });

  // One set of symbols: what either entry made, every picture function of
  // the other draws, as tavrik-encode draws it; a forged or altered symbol
  // is refused by all of them.
  test('velmarqrcode/gs1\'s symbols and the main entry\'s: every picture function draws both', async () => {
    const main = await load();
    const withGS1 = await loadGS1();
    const text = '(01)09501101530003(17)250101(10)ABC';
    const symbol = withGS1.encode(text, { gs1: true });
    const native = spawnSync(TAVRIK_ENCODE, ['--gs1', '--level', 'L', '--format', 'svg', '-o', '-', text], { encoding: 'utf8' });
    assert.equal(native.status, 0, native.stderr);
    assert.equal(main.toSVG(symbol), native.stdout);
    assert.equal(withGS1.toSVG(symbol), native.stdout);
    assert.equal(hex(zbarBytes(main.toPNG(symbol), 'gs1 entry') ?? []), hex([...Buffer.from('01095011015300031725010110ABC')]));
    const plain = main.encode('hello');
    for (const s of [symbol, plain]) {
      for (const name of ['toSVG', 'toSVGPath', 'toDataURL', 'toString']) assert.equal(withGS1[name](s), main[name](s), name);
      assert.deepEqual(withGS1.toPixels(s), main.toPixels(s));
    }
    const forged = [Object.create(withGS1.QRSymbol.prototype), Object.create(main.QRSymbol.prototype), { ...symbol }];
    const altered = withGS1.encode(text, { gs1: true });
    altered.modules[0] ^= 1;
    for (const s of [...forged, altered]) {
      for (const draw of [main.toSVG, withGS1.toSVG, withGS1.toPixels, main.toPNG, main.toPNGDataURL, withGS1.toString]) {
        assert.throws(() => draw(s), (e) => e instanceof TypeError && e.code === 'INVALID_ARGUMENT', draw.name);
      }
    }
  });

  test('structured append: the pieces as zint makes them, joined back into the text', async () => {
    const { encodeSequence } = await load();
    const text = 'structured append splits one text over several symbols, each a part of it';
    for (const parts of [3, undefined]) {
      const sequence = encodeSequence(text, { parts, encoding: 'latin-1', version: parts ? undefined : 1 });
      assert.equal(sequence.length, parts ?? Math.ceil(text.length / 17));
      let at = 0;
      for (const [i, symbol] of sequence.entries()) {
        assert.equal(symbol.sequencePosition, i + 1);
        assert.equal(symbol.sequenceTotal, sequence.length);
        assert.equal(symbol.version, sequence[0].version);
        const piece = text.slice(at, at + symbol.payloadSize);
        at += symbol.payloadSize;
        assert.equal(innerModules(symbol), zintModules(symbol, piece,
          [`--structapp=${i + 1},${sequence.length},${symbol.sequenceParity}`]));
      }
      assert.equal(at, text.length);
      assert.equal(sequence[0].sequenceParity, [...Buffer.from(text)].reduce((p, b) => p ^ b, 0));
    }
  });

  test('the facts: replaced and dropped characters, payload and capacity', async () => {
    const { encode } = await load();
    const emoji = encode('a\u{1F600}b\uD800c', { encoding: 'shift-jis' });
    assert.equal(emoji.replacedCharacters, 2);
    assert.equal(emoji.payloadSize, 5);
    assert.equal(emoji.payloadCapacity, 2953);
    const utf8 = encode('a\uDC00', { encoding: 'utf-8' });
    assert.equal(utf8.replacedCharacters, 1);
    assert.equal(utf8.payloadSize, 4);
    const numeric = encode('12ab34', { encoding: 'numeric' });
    assert.equal(numeric.droppedCharacters, 2);
    assert.equal(numeric.mode, 'numeric');
    assert.equal(numeric.payloadSize, 4);
    assert.equal(encode('ÀB', { encoding: 'auto' }).encoding, 'latin-1');
    assert.equal(encode('日本', { encoding: 'auto' }).encoding, 'shift-jis');
    // Data codewords of version 40: 2956 at L, 1276 at H.
    assert.equal(encode('x', { level: 'L' }).capacityBits, 2956 * 8);
    assert.equal(encode('x', { level: 'H' }).capacityBits, 1276 * 8);
  });

  test('arguments out of range throw; everything outside the area is light', async () => {
    const { encode, encodings, levels } = await load();
    assert.deepEqual([...levels], ['L', 'M', 'Q', 'H']);
    assert.equal(encodings.length, 9);
    for (const encoding of encodings) assert.equal(encode('1', { encoding }).tooLong, false);
    assert.throws(() => encode(42), TypeError);
    assert.throws(() => encode(undefined), TypeError);
    assert.throws(() => encode('a', null), TypeError);
    assert.throws(() => encode('a', { encoding: 'sjis' }), RangeError);
    assert.throws(() => encode('a', { level: 'x' }), RangeError);
    for (const quietZone of [-1, 101, 1.5, '4']) {
      assert.throws(() => encode('a', { quietZone }), RangeError, String(quietZone));
    }
    const symbol = encode('a', { quietZone: 100 });
    assert.equal(symbol.size, 21 + 200);
    for (const [r, c] of [[-1, 0], [0, -1], [221, 0], [0, 221], [0.5, 100], [NaN, 0]]) {
      assert.equal(symbol.isDark(r, c), false);
    }
    assert.equal(symbol.isDark(100, 100), true);
    assert.ok(Object.isFrozen(symbol));
  });

  test('hostile texts: lone surrogates, NULs, a million characters; the encoder goes on', async () => {
    const { encode, encodeSequence } = await load();
    const lone = encode('\uDFFF\uD800\uD800x\u0000', { encoding: 'shift-jis' });
    assert.equal(lone.replacedCharacters, 3);
    assert.equal(hex(jsqrBytes(lone)), '3F 3F 3F 78 00');
    const long = encode('漢'.repeat(100_000), { tooLong: 'empty', encoding: 'shift-jis' });
    assert.equal(long.tooLong, true);
    assert.equal(long.payloadSize, 200_000);
    assert.throws(() => encode('漢'.repeat(100_000), { encoding: 'shift-jis' }), { code: 'TOO_LONG', payloadSize: 200_000, payloadCapacity: 2953 });
    // At 16 x 7089 code units a text is still encoded (and found too long);
    // past that no symbol or sequence holds it, and its length refuses it.
    const bound = encode('1'.repeat(113_424), { encoding: 'numeric', tooLong: 'empty' });
    assert.equal(bound.tooLong, true);
    assert.equal(bound.payloadSize, 113_424);
    assert.throws(() => encode('1'.repeat(113_424), { encoding: 'numeric' }), { code: 'TOO_LONG', unit: 'digits' });
    for (const [text, units] of [['1'.repeat(113_425), 113_425], ['漢'.repeat(1_000_000), 1_000_000]]) {
      for (const [call, name] of [[encode, 'encode'], [encodeSequence, 'encodeSequence']]) {
        assert.throws(() => call(text, { encoding: 'numeric' }), {
          name: 'RangeError', code: 'TOO_LONG', payloadSize: units, payloadCapacity: 113424, unit: 'UTF-16 code units',
          message: `${name}: the text is too long for any symbol or sequence: ${units} UTF-16 code units, and 16 symbols hold at most 113424`,
        });
      }
      const empty = encode(text, { tooLong: 'empty', quietZone: 3 });
      assert.deepEqual([empty.tooLong, empty.payloadSize, empty.width, empty.height], [true, units, 6, 6]);
    }
    assert.equal(hex(jsqrBytes(encode(INITIAL))), hex(INITIAL_SJIS));
  });

  test('forged and changed symbols: a TypeError from every picture, and the module goes on', async () => {
    const { encode, encodeSequence, toPNG, toSVG, toPixels, toDataURL, toPNGDataURL, toSVGPath, toCanvas, toString, QRSymbol } = await load();
    const real = encode('hello');
    const png = toPNG(real);
    const svg = toSVG(real);
    const own = (width, height, modules) => Object.create(real, {
      width: { value: width }, height: { value: height }, modules: { value: modules },
    });
    const changed = encode('hello');
    changed.modules[changed.modules.length - 1] = 1;
    const forged = [
      ['a 1x1 area with 64 KiB of modules', own(1, 1, new Uint8Array(65536).fill(1))],
      ['fewer modules than the area', own(29, 29, new Uint8Array(10))],
      ['an area larger than any symbol', own(400, 400, new Uint8Array(160000))],
      ['sides at the top of the 32-bit range', own(2 ** 31 - 1, 2 ** 31 - 1, new Uint8Array(1))],
      ['a real symbol under another object', Object.create(real)],
      ['a QRSymbol made by hand', new QRSymbol(new Uint8Array(65536), [1, 1, 0, 1], 0, 1, null)],
      ['a plain object', { width: 1, height: 1, quietZone: 0, version: 1, modules: new Uint8Array(1) }],
      ['a symbol whose modules were changed', changed],
      ['null', null],
    ];
    const canvas = fakeCanvas(5, 5);
    for (const [name, symbol] of forged) {
      for (const [call, picture] of [['toPNG', toPNG], ['toSVG', (s) => toSVG(s, { scale: 2 })], ['toPixels', toPixels],
        ['toDataURL', toDataURL], ['toDataURL', toPNGDataURL], ['toSVGPath', toSVGPath], ['toCanvas', (s) => toCanvas(canvas, s)],
        ['toString', toString]]) {
        assert.throws(() => picture(symbol), (e) => e.constructor === TypeError && e.code === 'INVALID_ARGUMENT'
          && e.message.startsWith(`${call}: `), `${call}: ${name}`);
      }
    }
    // A refused drawing leaves the canvas as it was.
    assert.deepEqual([canvas.width, canvas.height, canvas.image], [5, 5, undefined]);
    // The module's memory is as it was: the same files, new symbols, sequences.
    assert.deepEqual(toPNG(encode('hello')), png);
    assert.equal(toSVG(real), svg);
    assert.equal(toSVG(encode(INITIAL)), nativeSvg(INITIAL).svg);
    assert.match(toSVG(encodeSequence('hello world', { parts: 2 })[1]), /^<\?xml[^]*<svg /);
  });

  // Every refusal reason of the library, reached through the package: the
  // type, the stable code, the numbers as properties and, where
  // tavrik-encode can make the same request, its very words.
  test('every refusal: a RangeError with the library\'s code, its numbers and tavrik-encode\'s words', async () => {
    const { encode, encodeSequence } = await load();
    const { encode: encodeGS1, encodeSequence: encodeSequenceGS1 } = await loadGS1();
    const REFUSALS = [
      [() => encode('x'.repeat(4297), { encoding: 'latin-1' }), 'encode',
        { code: 'TOO_LONG', payloadSize: 4297, payloadCapacity: 2953, unit: 'bytes in Latin-1', sizeName: '40' },
        ['--encoding', 'latin-1', 'x'.repeat(4297)]],
      [() => encode('1'.repeat(42), { version: 1, level: 'H', encoding: 'numeric' }), 'encode',
        { code: 'TOO_LONG', item: 'version', payloadSize: 42, payloadCapacity: 17, capacityVersion: 1, unit: 'digits' },
        ['--encoding', 'numeric', '--symversion', '1', '--level', 'H', '1'.repeat(42)]],
      [() => encode('ABC', { version: 'M1' }), 'encode', { code: 'NOT_CARRIED', item: 'mode', min: 1 }],
      [() => encodeGS1('(01)09501101530004', { gs1: true }), 'encode', { code: 'GS1_FAULT', item: 'gs1', position: 17 },
        ['--gs1', '(01)09501101530004']],
      [() => encode('(01)09501101530003', { gs1: true }), 'encode', { code: 'GS1_NOT_BUILT', option: 'gs1' }],
      [() => encodeSequence('ab', { parts: 17 }), 'encodeSequence', { code: 'OUT_OF_RANGE', item: 'parts', value: 17, min: 2, max: 16 }],
      [() => encodeSequence('ab', { symbol: 'rmqr' }), 'encodeSequence', { code: 'NOT_CARRIED', item: 'sequence' }],
      [() => encodeSequence('ab', { parts: 3 }), 'encodeSequence', { code: 'TOO_FEW_CHARACTERS', item: 'parts', value: 2, min: 3 },
        ['--parts', '3', 'ab']],
      [() => encodeSequenceGS1('(01)09501101530003', { gs1: true }), 'encodeSequence', { code: 'GS1_IN_SEQUENCE' }],
      [() => encodeSequence('x'.repeat(50000), { encoding: 'latin-1' }), 'encodeSequence',
        { code: 'TOO_LONG', item: 'parts', min: 16, payloadSize: 50000, unit: 'bytes in Latin-1' },
        ['--encoding', 'latin-1', '--parts', 'auto', 'x'.repeat(50000)]],
      [() => encode('a', { mask: 9 }), 'encode', { code: 'OUT_OF_RANGE', option: 'mask' }],
    ];
    const seen = new Set();
    for (const [call, name, properties, cli] of REFUSALS) {
      const what = `${name} ${JSON.stringify(properties)}`;
      assert.throws(call, (error) => {
        assert.equal(error.constructor, RangeError, what);
        assert.ok(error.message.startsWith(`${name}: `), what);
        for (const [key, value] of Object.entries(properties)) assert.equal(error[key], value, `${what}: ${key}`);
        if (cli) {
          const output = cli.includes('--parts') ? join(SCRATCH, 'part-{n}.svg') : '-';
          const run = spawnSync(TAVRIK_ENCODE, ['-o', output, '--format', 'svg', ...cli], { encoding: 'utf8', maxBuffer: 1 << 26 });
          assert.notEqual(run.status, 0, what);
          assert.equal(`${name}: ${run.stderr.replace(/^tavrik-encode: /, '').trim()}`, error.message, what);
        }
        seen.add(error.code);
        return true;
      });
    }
    assert.deepEqual([...seen].sort(), ['GS1_FAULT', 'GS1_IN_SEQUENCE', 'GS1_NOT_BUILT', 'NOT_CARRIED', 'OUT_OF_RANGE',
      'TOO_FEW_CHARACTERS', 'TOO_LONG']);
  });

  // Whatever a caller hands in, the error is the package's: its TypeError,
  // its prefix and code, naming the option, never the engine's.
  test('unknown options and odd values: the package\'s own TypeError, naming the option', async () => {
    const { encode, encodeSequence, toSVG, toPNG, toPixels, toDataURL, toPNGDataURL, toSVGPath, toCanvas, toString } = await load();
    const symbol = encode('hello');
    const calls = {
      encode: (options) => encode('a', options),
      encodeSequence: (options) => encodeSequence('ab', options),
      toSVG: (options) => toSVG(symbol, options),
      toPNG: (options) => toPNG(symbol, options),
      toPixels: (options) => toPixels(symbol, options),
      toDataURL: (options) => toDataURL(symbol, options),
      'toDataURL of velmarqrcode/png': (options) => toPNGDataURL(symbol, options),
      toSVGPath: (options) => toSVGPath(symbol, options),
      toString: (options) => toString(symbol, options),
      toCanvas: (options) => toCanvas(fakeContext(), symbol, options),
    };
    const throwing = (name) => ({ get [name]() { throw new Error('no'); } });
    // Each call's own options, hostile: [options, the option named].
    const REQUEST = [[{ errorCorrection: 'H' }, 'errorCorrection'], [throwing('level'), 'level'],
      [{ level: Object.create(null) }, 'level'], [{ level: Symbol('L') }, 'level'], [{ color: {} }, 'color']];
    const PICTURE = [[{ errorCorrection: 'H' }, 'errorCorrection'], [throwing('scale'), 'scale'],
      [{ scale: Object.create(null) }, 'scale'], [{ width: Symbol('w') }, 'width'], [{ color: throwing('dark') }, 'dark'],
      [{ color: '#000' }, 'color'], [{ color: { darker: '#000' } }, 'darker'], [{ level: 'H' }, 'level']];
    const proxy = new Proxy({}, { ownKeys() { throw new Error('no'); } });
    for (const [name, call] of Object.entries(calls)) {
      const prefix = name.split(' ')[0];
      const table = name.startsWith('encode') ? REQUEST
        : ['toSVGPath', 'toString'].includes(name) ? [...REQUEST, [{ scale: 2 }, 'scale'], [{ invert: {} }, 'invert']] : PICTURE;
      for (const [options, option] of table) {
        assert.throws(() => call(options), (e) => e.constructor === TypeError && e.code === 'INVALID_ARGUMENT'
          && e.option === option && e.message.startsWith(`${prefix}: `), `${name}: ${option}`);
      }
      assert.throws(() => call(proxy), (e) => e.constructor === TypeError && e.message === `${prefix}: options cannot be read`, name);
      assert.throws(() => call(7), (e) => e.constructor === TypeError && e.message === `${prefix}: options must be an object`, name);
    }
    for (const [options, message] of [
      [{ level: Object.create(null) }, /^encode: level must be a name, not an object$/],
      [{ version: { valueOf() { throw new Error('no'); } } }, /^encode: version must be a number or a size's name, not an object$/],
      [{ quietZone: Symbol('q') }, /^encode: quietZone must be a number, not a symbol$/],
      [{ dpi: 300 }, /^encode: unknown option "dpi"$/],
      [{ level: 'H', errorCorrectionLevel: 'L' }, /^encode: level and errorCorrectionLevel are one option given twice, "H" and "L"$/],
      [{ quietZone: 1, margin: 2 }, /^encode: quietZone and margin are one option given twice, 1 and 2$/],
    ]) {
      assert.throws(() => encode('a', options), (e) => e.constructor === TypeError && message.test(e.message), message.source);
    }
    const detached = new Uint8Array(4);
    structuredClone(detached.buffer, { transfer: [detached.buffer] });
    for (const [call, message] of [
      [() => toSVG(symbol, { dpi: 300 }), /^toSVG: unknown option "dpi"$/],
      [() => toPNG(symbol, { foreground: '#000000', color: { dark: '#000' } }), /^toPNG: foreground and color.dark are one option given twice$/],
      [() => toCanvas({}, symbol), /^toCanvas: the first argument must be a canvas or its 2D context$/],
      [() => toCanvas({ getContext: () => null }, symbol), /^toCanvas: the canvas has no 2D context/],
      [() => encode(new Int8Array(3)), /^encode: text must be a string or a Uint8Array$/],
      [() => encode(Object.create(Uint8Array.prototype)), /^encode: text must be a string or a Uint8Array$/],
      [() => encode(new Proxy(new Uint8Array(3), {})), /^encode: text must be a string or a Uint8Array$/],
      [() => encode(detached), /^encode: the Uint8Array text cannot be read \(its buffer is detached\)$/],
    ]) {
      assert.throws(call, (e) => e.constructor === TypeError && e.code === 'INVALID_ARGUMENT' && message.test(e.message), message.source);
    }
    // The same levels and margins as the names agree.
    assert.equal(encode('a', { level: 'h', errorCorrectionLevel: 'High' }).level, 'H');
    // Known options may be inherited, as from a class's instance; only the
    // object's own names are checked for unknown ones.
    assert.equal(encode('a', Object.create({ level: 'Q', mystery: 1 })).level, 'Q');
    assert.equal(toPixels(symbol, Object.create({ scale: 2 })).width, symbol.width * 2);
    assert.equal(encode('a', { quietZone: 2, margin: 2 }).quietZone, 2);
  });

  // What users of qrcode write means the same here: its level names and
  // margin in encode, scale, width and color in the pictures, pixel for
  // pixel what qrcode's own renderer makes of the same modules.
  test('qrcode\'s option names: the same symbol and the same pixels as qrcode', async () => {
    const { encode, toPixels, toPNG } = await load();
    const QRCode = dev('qrcode');
    const renderer = dev('qrcode/lib/renderer/utils');
    const text = 'https://example.com/qrcode?names=same';
    // qrcode's width scales by any fraction, ours by whole pixels: the
    // widths here are whole multiples of the area, where the two agree.
    for (const [errorCorrectionLevel, margin, styleOf] of [
      ['L', 4, () => ({ scale: 4 })],
      ['m', 1, (across) => ({ width: 6 * across })],
      ['Quartile', 0, () => ({ scale: 3, color: { dark: '#1a237eff', light: '#fafafa' } })],
      ['high', 2, (across) => ({ width: 5 * across, color: { dark: '#f00', light: '#0f08' } })],
    ]) {
      const ours = encode(text, { errorCorrectionLevel, margin, encoding: 'latin-1' });
      const style = styleOf(ours.width);
      const what = `${errorCorrectionLevel} ${margin} ${JSON.stringify(style)}`;
      const theirs = QRCode.create(text, { errorCorrectionLevel, version: ours.version, maskPattern: ours.mask });
      assert.equal(ours.quietZone, margin, what);
      const n = theirs.modules.size;
      const inner = Array.from({ length: n * n }, (_, i) => (ours.isDark(margin + Math.floor(i / n), margin + (i % n)) ? 1 : 0));
      assert.deepEqual(inner, [...theirs.modules.data], what);
      const options = renderer.getOptions({ margin, ...style });
      const side = renderer.getImageWidth(n, options);
      const expected = new Uint8ClampedArray(side * side * 4);
      renderer.qrToImageData(expected, theirs, options);
      const pixels = toPixels(ours, style);
      assert.deepEqual([pixels.width, pixels.height], [side, side], what);
      assert.ok(Buffer.from(pixels.data).equals(Buffer.from(expected)), `pixels: ${what}`);
      assert.deepEqual(PNG.sync.read(Buffer.from(toPNG(ours, style))).data, Buffer.from(expected), `PNG: ${what}`);
    }
    // width: the largest whole scale within it, at least 1, at most 64.
    const symbol = encode('hello'); // 29 modules across
    for (const [width, side] of [[29 * 7 + 28, 29 * 7], [29 * 7, 29 * 7], [10, 29], [29 * 65, 29 * 64]]) {
      assert.equal(toPixels(symbol, { width, scale: 2 }).width, side, `width ${width}`);
    }
    for (const width of [0, -5, 2.5, '100']) {
      assert.throws(() => toPixels(symbol, { width }), { name: 'RangeError', code: 'OUT_OF_RANGE', option: 'width' }, String(width));
    }
    assert.throws(() => toPixels(symbol, { color: { dark: '#12345' } }), { name: 'RangeError', option: 'color.dark' });
  });

  test('levels by name in any case, and low, medium, quartile, high', async () => {
    const { encode, levels } = await load();
    const words = { low: 'L', medium: 'M', quartile: 'Q', high: 'H' };
    for (const level of levels) {
      const word = Object.keys(words).find((w) => words[w] === level);
      const reference = encode(INITIAL, { level });
      for (const name of [level.toLowerCase(), word, word.toUpperCase(), `${word[0].toUpperCase()}${word.slice(1)}`]) {
        for (const option of ['level', 'errorCorrectionLevel']) {
          const symbol = encode(INITIAL, { [option]: name });
          assert.equal(symbol.level, level, `${option} ${name}`);
          assert.deepEqual(symbol.modules, reference.modules, `${option} ${name}`);
        }
      }
    }
    for (const level of ['lo', 'quart', 'X', '']) {
      assert.throws(() => encode('a', { level }), { name: 'RangeError', code: 'OUT_OF_RANGE', option: 'level' }, level);
    }
  });

  test('a Uint8Array text: its bytes as they are, read back by jsQR and zbar', async () => {
    const { encode, toPNG } = await load();
    const every = Uint8Array.from({ length: 256 }, (_, i) => i);
    for (const [name, bytes] of [
      ['every byte', every],
      ['a Buffer of UTF-8', Buffer.from('QRコード ✓')],
      ['a view into a larger buffer', new Uint8Array(every.buffer, 250, 6)],
      ['no bytes', new Uint8Array(0)],
    ]) {
      const symbol = encode(bytes, { level: 'M' });
      assert.deepEqual([symbol.mode, symbol.encoding, symbol.payloadSize], ['byte', 'latin-1', bytes.length], name);
      assert.equal(hex(jsqrBytes(symbol) ?? []), hex(bytes), `jsQR: ${name}`);
      if (bytes.length > 0) assert.equal(hex(zbarBytes(toPNG(symbol), 'bytes') ?? []), hex(bytes), `zbar: ${name}`);
    }
    assert.equal(encode(every, { encoding: 'latin-1' }).payloadSize, 256);
    assert.throws(() => encode(every, { encoding: 'utf-8' }), { name: 'RangeError', code: 'NOT_CARRIED', option: 'encoding' });
    assert.throws(() => encode(new Uint8Array(3000)), { name: 'RangeError', code: 'TOO_LONG', payloadSize: 3000, unit: 'bytes in Latin-1' });
    // Copied as it is encoded: a later change of the array changes nothing.
    const bytes = Uint8Array.from([0x41, 0x42]);
    const symbol = encode(bytes);
    bytes[0] = 0x5a;
    assert.equal(hex(jsqrBytes(symbol)), '41 42');
  });

  test('toCanvas and toDataURL, read back', async () => {
    const { encode, toCanvas, toDataURL, toSVG, toSVGPath, toPixels, toPNG, toPNGDataURL } = await load();
    for (const [text, options, style] of [
      [INITIAL, {}, {}],
      ['R13x77', { version: 'R13x77' }, { scale: 2, color: { dark: '#000080' } }],
      ['hello', { quietZone: 0 }, { width: 100 }],
    ]) {
      const symbol = encode(text, options);
      const what = `${text} ${JSON.stringify(style)}`;
      // On a canvas it takes the picture's size; on a context it draws at the
      // top left of a canvas left its size.
      const canvas = fakeCanvas(3, 3);
      assert.equal(toCanvas(canvas, symbol, style), canvas);
      const pixels = toPixels(symbol, style);
      assert.deepEqual([canvas.width, canvas.height], [pixels.width, pixels.height], what);
      assert.deepEqual(canvas.pixels().data, pixels.data, what);
      const bigger = fakeCanvas(pixels.width + 10, pixels.height + 3);
      toCanvas(bigger.getContext('2d'), symbol, style);
      assert.deepEqual([bigger.width, bigger.height], [pixels.width + 10, pixels.height + 3], what);
      assert.deepEqual(bigger.pixels().data.subarray(0, pixels.width * 4), pixels.data.subarray(0, pixels.width * 4), what);
      if (symbol.symbol === 'qr') {
        const read = jsQR(canvas.pixels().data, canvas.width, canvas.height);
        assert.equal(Buffer.from(read.binaryData).toString('latin1'), Buffer.from(text === INITIAL ? INITIAL_SJIS : [...Buffer.from(text)]).toString('latin1'), what);
      }
      // The data: URL holds toSVG's document, whose modules are the symbol's.
      const url = toDataURL(symbol, style);
      assert.match(url, /^data:image\/svg\+xml;base64,/);
      const svg = Buffer.from(url.slice(url.indexOf(',') + 1), 'base64').toString('utf8');
      assert.equal(svg, toSVG(symbol, style), what);
      assert.deepEqual(modulesOfSvg(svg).grid, symbol.modules, what);
      assert.ok(svg.includes(` d="${toSVGPath(symbol)}"`), what);
      // velmarqrcode/png's holds toPNG's file, whose pixels are toPixels's.
      const pngUrl = toPNGDataURL(symbol, style);
      assert.match(pngUrl, /^data:image\/png;base64,/);
      const png = Buffer.from(pngUrl.slice(pngUrl.indexOf(',') + 1), 'base64');
      assert.ok(png.equals(Buffer.from(toPNG(symbol, style))), what);
      assert.deepEqual(PNG.sync.read(png).data, Buffer.from(pixels.data), what);
    }
  });

  test('toString: tavrik-encode\'s terminal drawing, character for character', async () => {
    const { encode, toString } = await load();
    for (const [text, options, invert] of [
      [INITIAL, { encoding: 'shift-jis' }, false],
      ['hello', { level: 'H', quietZone: 1 }, true],
      ['A', { quietZone: 0, encoding: 'optimal' }, undefined],
    ]) {
      const args = ['--encoding', options.encoding ?? DEFAULT_ENCODING, '--level', options.level ?? 'L',
        '--quiet-zone', String(options.quietZone ?? 4), ...(invert ? ['--invert'] : []), '--', text];
      const native = spawnSync(TAVRIK_ENCODE, args, { encoding: 'utf8' });
      assert.equal(native.status, 0, native.stderr);
      const drawn = toString(encode(text, options), invert === undefined ? undefined : { invert });
      assert.equal(drawn, native.stdout, `${text} ${JSON.stringify(options)} ${invert}`);
    }
    assert.throws(() => toString(encode('a'), { invert: 'yes' }), { name: 'RangeError', code: 'OUT_OF_RANGE', option: 'invert' });
  });

  test('imported by name from a Node program in the scratch project', async () => {
    writeFileSync(join(SCRATCH, 'consumer.mjs'), [
      "import { encode, toSVG } from 'velmarqrcode';",
      "const s = encode(process.argv[2], { level: 'M' });",
      "console.log(JSON.stringify({ size: s.size, version: s.version, svg: toSVG(s) }));",
    ].join('\n'));
    const out = JSON.parse(execFileSync(process.execPath, ['consumer.mjs', INITIAL], { cwd: SCRATCH, encoding: 'utf8' }));
    assert.equal(out.version, 2);
    assert.equal(out.svg, nativeSvg(INITIAL, { level: 'M' }).svg);
  });

  test('the TypeScript declarations: a correct program compiles, a wrong one does not', () => {
    const tsc = join(DEV_MODULES, 'typescript', 'bin', 'tsc');
    const compile = (source) => {
      writeFileSync(join(SCRATCH, 'consumer.ts'), source);
      return spawnSync(process.execPath, [tsc, '--noEmit', '--strict', '--target', 'es2022', '--module', 'nodenext',
        '--moduleResolution', 'nodenext', 'consumer.ts'], { cwd: SCRATCH, encoding: 'utf8' });
    };
    const good = compile([
      "import { encode, encodeSequence, toSVG, toPixels, toDataURL, toSVGPath, toCanvas, toString, QRSymbol, type EncodeOptions, type ErrorCode, type VelmarError } from 'velmarqrcode';",
      "import { toPNG, toDataURL as toPNGDataURL } from 'velmarqrcode/png';",
      "import { encode as encodeGS1, toSVG as toSVGGS1, type QRSymbol as GS1Symbol } from 'velmarqrcode/gs1';",
      "const pngUrl: string = toPNGDataURL(encode('a'), { dpi: 72 });",
      "const options: EncodeOptions = { encoding: 'optimal', level: 'Q', quietZone: 2 };",
      'const s: QRSymbol = encode(\'漢字\', options);',
      "const m = encode('12', { symbol: 'micro', version: 'M2', mask: 3, level: 'M' });",
      "const r = encode('AB', { symbol: 'rmqr', height: 9, eci: true, boost: true, version: 'R9x43' });",
      "const g = encodeGS1('(01)09501101530003', { gs1: true, version: 3 });",
      "const gsvg: string = toSVG(g) + toPNG(g).length + toSVGGS1(s);",
      'const gs1Symbol: GS1Symbol = s;',
      'const dark: boolean = s.isDark(0, 0);',
      'const facts: number = s.version + s.mask + s.replacedCharacters + s.width + s.height + r.eciDesignator;',
      "const names: string = m.sizeName + m.symbol + m.level + (g.gs1Error?.message ?? '') + (g.gs1Error?.position ?? 0);",
      'const tooLong: boolean = s.tooLong;',
      "const parts: QRSymbol[] = encodeSequence('abc', { parts: 2 });",
      'const svg: string = toSVG(s, { scale: 2, foreground: \'#000000\' });',
      "const png: Uint8Array = toPNG(s, { dpi: 300, background: '#ffffff00' });",
      'const rgba: Uint8ClampedArray = toPixels(s, { scale: 2 }).data;',
      "const q: QRSymbol = encode(new Uint8Array([1, 2]), { errorCorrectionLevel: 'high', margin: 2, tooLong: 'empty' });",
      "const url: string = toDataURL(q, { width: 200, color: { dark: '#000', light: '#ffffff00' } });",
      'const path: string = toSVGPath(q);',
      'const terminal: string = toString(q, { invert: true });',
      "const drawn: { getContext(kind: '2d'): unknown; width: number; height: number } = toCanvas({ getContext: () => null, width: 1, height: 1 }, q);",
      "try { encode('x'); } catch (e) { const code: ErrorCode = (e as VelmarError).code; const size = (e as VelmarError).payloadSize; void code; void size; }",
      'export { dark, facts, names, tooLong, parts, svg, png, rgba, url, path, drawn, pngUrl, terminal, gsvg, gs1Symbol };',
    ].join('\n'));
    assert.equal(good.status, 0, good.stdout + good.stderr);
    const bad = compile([
      "import { encode } from 'velmarqrcode'; import { toPNG } from 'velmarqrcode/png';",
      "encode(42);",
      "encode('a', { level: 'X' });",
      "encode('a').size = 3;",
      "encode('a', { symbol: 'aztec' });",
      "encode('a', { version: 'M5' });",
      "const p: Promise<Uint8Array> = toPNG(encode('a'));",
      "encode('a', { tooLong: 'blank' });",
      "encode('a', { errorCorrectionLevel: 'lowest' });",
    ].join('\n'));
    assert.notEqual(bad.status, 0);
    for (const line of [2, 3, 4, 5, 6, 7, 8, 9]) assert.match(bad.stdout, new RegExp(`consumer\\.ts\\(${line},`));
  });
});
