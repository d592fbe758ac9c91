// A page that imports encode alone fetches at most VELMARQRCODE_BUDGET bytes
// (JavaScript and WebAssembly, each gzip -9, the script bundled by esbuild
// --bundle --minify), as web/bench/size.mjs measures them.
//
// Environment (set by ctest): VELMARQRCODE_PACKAGE, the built package's
// folder, and VELMARQRCODE_BUDGET in bytes.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { fetched, PAGES } from '../bench/size.mjs';

const PACKAGE = process.env.VELMARQRCODE_PACKAGE;
const BUDGET = Number(process.env.VELMARQRCODE_BUDGET);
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
