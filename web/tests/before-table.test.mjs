// The before-table of the npm package: each line of before_table_npm.txt is
// a SHA-256 and a call as JSON, [call, text, options, style]: call one of
// exports, encode, encodeSequence, toPNG, toSVG, toPixels (the picture
// calls draw encode(text, options); a null text draws a symbol made by
// hand). A long text is written {"repeat": piece, "times": n}. The hash covers what the call returns, every property of each
// symbol with its modules, or the type and message of what it throws, so a
// refactor that changes one npm result fails here. A change meant to alter
// them rewrites the table from the package at hand (review the diff):
//   TAVRIK_BEFORE_TABLE_WRITE=1 ctest --test-dir build-wasm -R web.before_table
//
// A call with gs1: true goes to velmarqrcode/gs1 (gs1.js), whose module
// has GS1; it must give what the one entry gave before GS1 moved there.
//
// Environment (set by ctest): VELMARQRCODE_MODULE, the built package's
// velmarqrcode.js.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';

const module = process.env.VELMARQRCODE_MODULE;
if (!module) throw new Error('VELMARQRCODE_MODULE is not set; run this test through ctest');
const pkg = await import(pathToFileURL(module).href);
const png = await import(pathToFileURL(module.replace(/velmarqrcode\.js$/, 'png.js')).href);
const gs1 = await import(pathToFileURL(module.replace(/velmarqrcode\.js$/, 'gs1.js')).href);
const TABLE = new URL('./before_table_npm.txt', import.meta.url);

const base64 = (bytes) => Buffer.from(bytes.buffer, bytes.byteOffset, bytes.byteLength).toString('base64');

// A symbol as text: its own properties in their order, its size's name and
// its modules.
function describeSymbol(symbol) {
  const fields = Object.entries(symbol).map(([key, value]) => [key, key === 'modules' ? base64(value) : value]);
  return JSON.stringify([...fields, ['sizeName', symbol.sizeName]]);
}

function describe(result) {
  if (Array.isArray(result)) return `[${result.map(describe).join(',')}]`;
  if (result instanceof pkg.QRSymbol || result instanceof gs1.QRSymbol) return describeSymbol(result);
  if (result instanceof Uint8Array) return `png ${base64(result)}`;
  if (typeof result === 'string') return `svg ${result}`;
  return `pixels ${result.width} ${result.height} ${base64(result.data)}`;
}

const PICTURES = { toPNG: png.toPNG, toSVG: pkg.toSVG, toPixels: pkg.toPixels };

const textOf = (text) => (text !== null && typeof text === 'object' ? text.repeat.repeat(text.times) : text);

function call([name, written, options, style]) {
  const text = textOf(written);
  const args = options === undefined ? [text] : [text, options];
  if (name === 'exports') return `${Object.keys(pkg).join(' ')}|${pkg.encodings}|${pkg.levels}|${pkg.symbols}`;
  const entry = options?.gs1 === true ? gs1 : pkg;
  if (name === 'encode' || name === 'encodeSequence') return describe(entry[name](...args));
  const symbol = text === null ? Object.create(pkg.QRSymbol.prototype) : entry.encode(...args);
  return describe(style === undefined ? PICTURES[name](symbol) : PICTURES[name](symbol, style));
}

function hashOf(row) {
  let outcome;
  try {
    outcome = `ok ${call(row)}`;
  } catch (error) {
    outcome = `throws ${error.constructor.name}: ${error.message}`;
  }
  return createHash('sha256').update(outcome).digest('hex');
}

test('every npm call of the before-table gives what it gave', () => {
  const lines = readFileSync(TABLE, 'utf8').split('\n');
  if (lines.at(-1) === '') lines.pop();
  const differing = [];
  let rows = 0;
  const rewritten = lines.map((line) => {
    if (line === '' || line.startsWith('#')) return line;
    const space = line.indexOf(' ');
    const words = line.slice(space + 1);
    const actual = hashOf(JSON.parse(words));
    rows += 1;
    if (actual !== line.slice(0, space)) differing.push(words);
    return `${actual} ${words}`;
  });
  if (process.env.TAVRIK_BEFORE_TABLE_WRITE === '1') {
    writeFileSync(TABLE, `${rewritten.join('\n')}\n`);
    return;
  }
  assert.ok(rows > 0, 'the table has no rows');
  assert.deepEqual(differing, [], `${differing.length} of ${rows} rows differ`);
});
