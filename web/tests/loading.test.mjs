// How the package loads, from its tarball in a scratch project: Node's
// import and require each work on the line after, TypeScript compiles
// against every entry from ES modules and from CommonJS, and esbuild bundles
// it for ES2020 browsers (no top-level await). The browser side of the
// bundles is builds_test.py's.
//
// Environment (set by ctest): VELMARQRCODE_TARBALL, TAVRIK_DEV_MODULES
// (web/node_modules) and TAVRIK_SCRATCH.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { before, test } from 'node:test';

const env = (name) => {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set; run this test through ctest`);
  return value;
};
const TARBALL = env('VELMARQRCODE_TARBALL');
const DEV_MODULES = env('TAVRIK_DEV_MODULES');
const SCRATCH = env('TAVRIK_SCRATCH');
const esbuild = createRequire(join(DEV_MODULES, 'package.json'))('esbuild');

before(() => {
  rmSync(SCRATCH, { recursive: true, force: true });
  mkdirSync(SCRATCH, { recursive: true });
  // No "type": the project's .js files are CommonJS, as Node's default.
  writeFileSync(join(SCRATCH, 'package.json'), JSON.stringify({ name: 'scratch', private: true }));
  execFileSync('npm', ['install', '--offline', '--no-audit', '--no-fund', '--loglevel=error', TARBALL],
    { cwd: SCRATCH, stdio: 'inherit' });
});

// A program run by Node in the scratch project; what it printed.
function run(file, source) {
  writeFileSync(join(SCRATCH, file), source);
  const result = spawnSync(process.execPath, [file], { cwd: SCRATCH, encoding: 'utf8' });
  assert.equal(result.status, 0, result.stderr);
  return result.stdout;
}

// Each program prints the symbol of one text, its PNG's signature and the
// SVG's length: the same from every way in.
const USE = `
const symbol = encode('QRコード 2024');
const png = toPNG(symbol, { scale: 2 });
console.log(JSON.stringify([symbol.version, symbol.mode, Array.from(symbol.modules).join(''),
  Array.from(png.subarray(0, 8)), toSVG(symbol).length]));
`;

let viaImport;

test('import: encode and toPNG work on the line after', () => {
  viaImport = run('esm.mjs', `import { encode, toSVG } from 'velmarqrcode';
import { toPNG } from 'velmarqrcode/png';
${USE}`);
  const [version, mode, modules, signature] = JSON.parse(viaImport);
  assert.equal(version, 1);
  assert.equal(mode, 'byte');
  assert.equal(modules.length, 29 * 29);
  assert.deepEqual(signature, [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
});

test('require: the same symbol and files, on the line after', () => {
  const viaRequire = run('cjs.js', `const { encode, toSVG } = require('velmarqrcode');
const { toPNG } = require('velmarqrcode/png');
${USE}`);
  assert.equal(viaRequire, viaImport);
});

// velmarqrcode/gs1 alike, with the PNG entry imported first: toPNG draws
// its symbols, on the line after, from import and from require.
const USE_GS1 = `
const symbol = encode('(01)09501101530003(17)250101', { gs1: true });
const png = toPNG(symbol, { scale: 2 });
console.log(JSON.stringify([symbol.version, symbol.mode, Array.from(symbol.modules).join(''),
  Array.from(png.subarray(0, 8)), toSVG(symbol).length]));
`;

test('velmarqrcode/gs1 from import and from require: the same GS1 symbol on the line after', () => {
  const viaImportGS1 = run('gs1.mjs', `import { toPNG } from 'velmarqrcode/png';
import { encode, toSVG } from 'velmarqrcode/gs1';
${USE_GS1}`);
  const [version, mode, modules, signature] = JSON.parse(viaImportGS1);
  assert.equal(version, 1);
  assert.equal(mode, 'numeric');
  assert.equal(modules.length, 29 * 29);
  assert.deepEqual(signature, [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  const viaRequireGS1 = run('gs1.js', `const { toPNG } = require('velmarqrcode/png');
const { encode, toSVG } = require('velmarqrcode/gs1');
${USE_GS1}`);
  assert.equal(viaRequireGS1, viaImportGS1);
});

test('ready resolves in Node, where the module is there at once', () => {
  const out = run('ready.mjs', `import { ready, encodings } from 'velmarqrcode';
import { ready as pngReady } from 'velmarqrcode/png';
const before = encodings.length;
await Promise.all([ready, pngReady]);
console.log(before, encodings.length);`);
  const [before, after] = out.trim().split(' ').map(Number);
  assert.ok(before > 0);
  assert.equal(before, after);
});

test('TypeScript against every entry, from ES modules and from CommonJS', () => {
  const tsc = join(DEV_MODULES, 'typescript', 'bin', 'tsc');
  const program = (from) => `${from}
const symbol: QRSymbol = encode('a', { level: 'M' });
const png: Uint8Array = toPNG(symbol, { dpi: 72 });
const svg: string = toSVG(symbol);
const waits: Promise<void>[] = [ready, pngReady];
export { png, svg, waits };
`;
  writeFileSync(join(SCRATCH, 'typed.mts'), program(`import { encode, toSVG, ready, type QRSymbol } from 'velmarqrcode';
import { toPNG, ready as pngReady } from 'velmarqrcode/png';`));
  writeFileSync(join(SCRATCH, 'typed.cts'), program(`import { encode, toSVG, ready, type QRSymbol } from 'velmarqrcode';
import { toPNG, ready as pngReady } from 'velmarqrcode/png';`));
  for (const extension of ['mts', 'cts']) {
    writeFileSync(join(SCRATCH, `typed-gs1.${extension}`), program(`import { encode, toSVG, ready, type QRSymbol } from 'velmarqrcode/gs1';
import { toPNG, ready as pngReady } from 'velmarqrcode/png';`).replace("encode('a', { level: 'M' })", "encode('(01)09501101530003', { gs1: true })"));
  }
  // toPNG is not the main entry's.
  writeFileSync(join(SCRATCH, 'wrong.mts'), "import { toPNG } from 'velmarqrcode';\nexport { toPNG };\n");
  const compile = (...files) => spawnSync(process.execPath, [tsc, '--strict', '--target', 'es2020',
    '--module', 'nodenext', '--moduleResolution', 'nodenext', '--outDir', 'typed', ...files],
  { cwd: SCRATCH, encoding: 'utf8' });
  const good = compile('typed.mts', 'typed.cts', 'typed-gs1.mts', 'typed-gs1.cts');
  assert.equal(good.status, 0, good.stdout + good.stderr);
  // What tsc made runs: CommonJS's require and ES modules' import.
  for (const file of ['typed/typed.mjs', 'typed/typed.cjs', 'typed/typed-gs1.mjs', 'typed/typed-gs1.cjs']) {
    const ran = spawnSync(process.execPath, ['-e', `import('./${file}').then((m) => console.log(m.svg.length))`],
      { cwd: SCRATCH, encoding: 'utf8' });
    assert.equal(ran.status, 0, ran.stderr);
    assert.ok(Number(ran.stdout) > 100, file);
  }
  const wrong = compile('wrong.mts');
  assert.notEqual(wrong.status, 0);
  assert.match(wrong.stdout, /wrong\.mts\(1,10\).*toPNG/);
});

test('esbuild bundles it for ES2020 browsers, which have no top-level await', () => {
  const source = `import { encode, toSVG, ready } from 'velmarqrcode';
import { toPNG, ready as pngReady } from 'velmarqrcode/png';
Promise.all([ready, pngReady]).then(() => console.log(toSVG(encode('a')).length, toPNG(encode('a')).length));`;
  for (const target of [['es2020'], ['chrome87', 'firefox78', 'safari14', 'edge88']]) {
    const result = esbuild.buildSync({
      stdin: { contents: source, resolveDir: SCRATCH },
      bundle: true, minify: true, format: 'esm', platform: 'browser', target, write: false, logLevel: 'silent',
    });
    assert.deepEqual(result.errors, [], target.join());
    assert.ok(result.outputFiles[0].text.includes('velmarqrcode.wasm'), 'the module is fetched, not embedded');
  }
});

test('a GS1 page bundles one encoder module, the one with GS1', () => {
  const source = `import { toPNG, ready as pngReady } from 'velmarqrcode/png';
import { encode, toSVG, ready } from 'velmarqrcode/gs1';
Promise.all([ready, pngReady]).then(() => console.log(toSVG(encode('(01)09501101530003', { gs1: true })).length));`;
  const result = esbuild.buildSync({
    stdin: { contents: source, resolveDir: SCRATCH },
    bundle: true, minify: true, format: 'esm', platform: 'browser', target: ['es2020'], write: false, logLevel: 'silent',
  });
  assert.deepEqual(result.errors, []);
  const modules = [...new Set(result.outputFiles[0].text.match(/[\w-]+\.wasm/g))].sort();
  assert.deepEqual(modules, ['velmarqrcode-gs1.wasm', 'velmarqrcode-png.wasm']);
});
