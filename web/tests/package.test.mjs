// The npm package as a user gets it: installed from its tarball into a
// scratch project, imported by name from Node and checked by TypeScript.
// Every symbol is compared module for module with the native tavrik-encode
// of the same sources, and read back by two real decoders: jsQR from the
// modules and zbar from the package's own PNG.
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

async function load() {
  if (!pkg) {
    // Resolved by name from inside the scratch project, through its exports.
    const entry = createRequire(join(SCRATCH, 'consumer.js')).resolve('velmarqrcode');
    assert.ok(entry.startsWith(join(SCRATCH, 'node_modules', 'velmarqrcode')), entry);
    pkg = await import(pathToFileURL(entry).href);
  }
  return pkg;
}

const hex = (bytes) => Array.from(bytes, (b) => b.toString(16).toUpperCase().padStart(2, '0')).join(' ');
const repeat = (bytes, times) => Array.from({ length: times }, () => bytes).flat();

// The native symbol: tavrik-encode's SVG, its runs read back into modules.
function nativeSvg(text, { encoding = 'shift-jis', level = 'L', quietZone = 4 } = {}) {
  const run = spawnSync(TAVRIK_ENCODE, ['--format', 'svg', '--encoding', encoding, '--level', level,
    '--quiet-zone', String(quietZone), '--', text], { encoding: 'utf8', maxBuffer: 1 << 26 });
  return { status: run.status, svg: run.stdout, error: run.stderr };
}

function modulesOfSvg(svg) {
  const n = Number(/viewBox="0 0 (\d+) \d+"/.exec(svg)[1]);
  const grid = new Uint8Array(n * n);
  for (const [, c, r, w] of svg.matchAll(/M(\d+) (\d+)h(\d+)v1h-\d+z/g)) {
    grid.fill(1, Number(r) * n + Number(c), Number(r) * n + Number(c) + Number(w));
  }
  return { n, grid };
}

// jsQR reads RGBA pixels: 4 per module, black on white.
function jsqrBytes(symbol) {
  const scale = 4;
  const side = symbol.size * scale;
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

const INITIAL = 'QRコードにしたい文字列';
const INITIAL_SJIS = [0x51, 0x52, 0x83, 0x52, 0x81, 0x5b, 0x83, 0x68, 0x82, 0xc9, 0x82, 0xb5,
  0x82, 0xbd, 0x82, 0xa2, 0x95, 0xb6, 0x8e, 0x9a, 0x97, 0xf1];

// Text, options, the bytes a reader must get back, and what the facts say.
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
      const options = c.options ?? {};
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
      const png = await toPNG(symbol);
      assert.equal(hex(zbarBytes(png, c.name.replace(/\W+/g, '-')) ?? []), hex(c.bytes), 'zbar');
    });
  }

  test('2954 bytes at L: too long, the quiet zone alone, as tavrik-encode refuses it', async () => {
    const { encode, toPNG } = await load();
    const text = 'あ'.repeat(1477);
    const symbol = encode(text);
    assert.equal(symbol.tooLong, true);
    assert.equal(symbol.version, -1);
    assert.equal(symbol.mask, -1);
    assert.equal(symbol.payloadSize, 2954);
    assert.equal(symbol.payloadCapacity, 2953);
    assert.equal(symbol.size, 8);
    assert.equal(symbol.modules.length, 64);
    assert.ok(symbol.modules.every((m) => m === 0));
    const picture = PNG.sync.read(Buffer.from(await toPNG(symbol)));
    assert.equal(picture.width, 32);
    assert.ok(picture.data.every((v) => v === 255), 'all white');
    const native = nativeSvg(text);
    assert.notEqual(native.status, 0);
    assert.match(native.error, /too long/);
  });

  test('the PNG is the window\'s picture: 4 pixels per module, black on white', async () => {
    const { encode, toPNG } = await load();
    const symbol = encode(INITIAL);
    for (const scale of [1, 4, 7]) {
      const picture = PNG.sync.read(Buffer.from(await toPNG(symbol, { scale })));
      assert.equal(picture.width, symbol.size * scale);
      assert.equal(picture.height, symbol.size * scale);
      for (let y = 0; y < picture.height; y += 1) {
        for (let x = 0; x < picture.width; x += 1) {
          const [r, g, b, a] = picture.data.subarray((y * picture.width + x) * 4, (y * picture.width + x) * 4 + 4);
          const dark = symbol.isDark(Math.floor(y / scale), Math.floor(x / scale));
          if (r !== g || g !== b || a !== 255 || r !== (dark ? 0 : 255)) assert.fail(`pixel ${x},${y} at scale ${scale}`);
        }
      }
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
    assert.equal(encodings.length, 8);
    for (const encoding of encodings) assert.equal(encode('1', { encoding }).tooLong, false);
    assert.throws(() => encode(42), TypeError);
    assert.throws(() => encode(undefined), TypeError);
    assert.throws(() => encode('a', null), TypeError);
    assert.throws(() => encode('a', { encoding: 'sjis' }), RangeError);
    assert.throws(() => encode('a', { level: 'l' }), RangeError);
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
    const { encode } = await load();
    const lone = encode('\uDFFF\uD800\uD800x\u0000');
    assert.equal(lone.replacedCharacters, 3);
    assert.equal(hex(jsqrBytes(lone)), '3F 3F 3F 78 00');
    const huge = encode('漢'.repeat(1_000_000));
    assert.equal(huge.tooLong, true);
    assert.equal(huge.payloadSize, 2_000_000);
    assert.equal(hex(jsqrBytes(encode(INITIAL))), hex(INITIAL_SJIS));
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
      "import { encode, toSVG, toPNG, QRSymbol, type EncodeOptions } from 'velmarqrcode';",
      "const options: EncodeOptions = { encoding: 'optimal', level: 'Q', quietZone: 2 };",
      'const s: QRSymbol = encode(\'漢字\', options);',
      'const dark: boolean = s.isDark(0, 0);',
      'const facts: number = s.version + s.mask + s.replacedCharacters + s.width + s.height;',
      'const tooLong: boolean = s.tooLong;',
      'const svg: string = toSVG(s, { scale: 2, foreground: \'#000000\' });',
      'const png: Promise<Uint8Array> = toPNG(s);',
      'export { dark, facts, tooLong, svg, png };',
    ].join('\n'));
    assert.equal(good.status, 0, good.stdout + good.stderr);
    const bad = compile([
      "import { encode } from 'velmarqrcode';",
      "encode(42);",
      "encode('a', { level: 'X' });",
      "encode('a').size = 3;",
    ].join('\n'));
    assert.notEqual(bad.status, 0);
    assert.match(bad.stdout, /consumer\.ts\(2,/);
    assert.match(bad.stdout, /consumer\.ts\(3,/);
    assert.match(bad.stdout, /consumer\.ts\(4,/);
  });
});
