// A page that imports encode alone fetches at most VELMARQRCODE_BUDGET bytes
// (JavaScript and WebAssembly, each gzip -9, the script bundled by esbuild
// --bundle --minify), as web/bench/size.mjs measures them.
//
// Environment (set by ctest): VELMARQRCODE_PACKAGE, the built package's
// folder, and VELMARQRCODE_BUDGET in bytes.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { createRequire } from 'node:module';

import { fetched, PAGES } from '../bench/size.mjs';

const PACKAGE = process.env.VELMARQRCODE_PACKAGE;
const BUDGET = Number(process.env.VELMARQRCODE_BUDGET);
const esbuild = createRequire(new URL('../package.json', import.meta.url))('esbuild');
if (!PACKAGE || !(BUDGET > 0)) throw new Error('VELMARQRCODE_PACKAGE and VELMARQRCODE_BUDGET are not set; run this test through ctest');

test(`encode alone fetches at most ${BUDGET} bytes`, () => {
  const size = fetched(PAGES.velmarqrcode.encode, PACKAGE);
  // The module is fetched, and only the encoder's: no PNG writer.
  assert.ok(size.wasm > 0, 'no .wasm file named by the bundle');
  assert.ok(size.total <= BUDGET, `${size.total} bytes (${size.js} of JavaScript, ${size.wasm} of WebAssembly), `
    + `${size.total - BUDGET} past ${BUDGET}`);
});

test('the PNG writer comes with velmarqrcode/png alone', () => {
  const encode = fetched(PAGES.velmarqrcode.encode, PACKAGE);
  const svg = fetched(PAGES.velmarqrcode.svg, PACKAGE);
  const png = fetched(PAGES.velmarqrcode.png, PACKAGE);
  assert.equal(svg.wasm, encode.wasm);
  assert.ok(png.wasm > encode.wasm, 'velmarqrcode/png fetches the PNG module besides');
});

// GS1's code and dictionary are in velmarqrcode-gs1.wasm alone: a page of
// the main entry never fetches them, a GS1 page fetches that module in
// place of the main one, never both.
test('GS1 comes with velmarqrcode/gs1 alone, in place of the main module', () => {
  const names = (source) => {
    const { outputFiles } = esbuild.buildSync({
      stdin: { contents: source, resolveDir: PACKAGE }, alias: { velmarqrcode: PACKAGE },
      bundle: true, format: 'esm', platform: 'browser', write: false, logLevel: 'silent',
    });
    return [...new Set(Buffer.from(outputFiles[0].contents).toString().match(/[\w-]+\.wasm/g))].sort();
  };
  assert.deepEqual(names(PAGES.velmarqrcode.encode), ['velmarqrcode.wasm']);
  assert.deepEqual(names(PAGES['velmarqrcode/gs1'].encode), ['velmarqrcode-gs1.wasm']);
  assert.deepEqual(names(PAGES['velmarqrcode/gs1'].png), ['velmarqrcode-gs1.wasm', 'velmarqrcode-png.wasm']);
  const main = fetched(PAGES.velmarqrcode.encode, PACKAGE);
  const gs1 = fetched(PAGES['velmarqrcode/gs1'].encode, PACKAGE);
  assert.ok(gs1.wasm > main.wasm, `the module with GS1 (${gs1.wasm} bytes) is the larger (${main.wasm})`);
});
