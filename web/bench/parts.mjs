// What the encoder's WebAssembly is made of: its functions' code grouped by
// what they belong to (names from velmarqrcode.wasm.symbols, which the
// build writes beside the module: --emit-symbol-map), and its data, with
// the largest segments apart; raw bytes and gzip -9 of each part.
//
//   node web/bench/parts.mjs build-wasm/web/package [velmarqrcode-gs1.wasm] [--functions N]
//
// The main entry's module unless another is named: velmarqrcode-gs1.wasm
// is the encoder with GS1, which velmarqrcode/gs1 loads. --functions N
// lists the N largest function bodies after the table, raw bytes each,
// with their part: after link-time optimisation most of the encoder is
// inlined into a few of them, which this names.
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';

const args = process.argv.slice(2);
const listAt = args.indexOf('--functions');
const listed = listAt >= 0 ? Number(args.splice(listAt, 2)[1]) : 0;
if (!(listed >= 0)) throw new Error('--functions takes a number of functions');
const dir = resolve(args[0] ?? 'build-wasm/web/package');
const file = args[1] ?? 'velmarqrcode.wasm';
const wasm = readFileSync(join(dir, file));
const names = new Map(readFileSync(join(dir, `${file}.symbols`), 'utf8').trim().split('\n')
  .map((line) => [Number(line.slice(0, line.indexOf(':'))), line.slice(line.indexOf(':') + 1)]));

// An unsigned LEB128 number of bytes at at.i, which moves past it.
function leb(bytes, at) {
  let value = 0;
  let shift = 0;
  for (;;) {
    const byte = bytes[at.i];
    at.i += 1;
    value += (byte & 0x7f) * 2 ** shift;
    shift += 7;
    if (byte < 0x80) return value;
  }
}

// The sections' bodies by id; imported functions come first in the index
// space.
const sections = new Map();
for (const at = { i: 8 }; at.i < wasm.length;) {
  const id = wasm[at.i];
  at.i += 1;
  const size = leb(wasm, at);
  sections.set(id, wasm.subarray(at.i, at.i + size));
  at.i += size;
}
const imported = (names.size > 0 ? [...names.keys()] : []).filter((index) => names.get(index).startsWith('__wasi')
  || names.get(index).startsWith('emscripten_')).length;

// The parts, by the names of what they hold.
const PARTS = [
  ['GS1', /GS1|Gs1|TDLElements|Walk\(|Alternatives|Coordinate|ListedAlpha|DigitalLink|Lint|::Date\(/],
  ['calls from JavaScript, SVG, pixels', /^velmar_|^tavrik::|^_initialize/],
  ['encoder', /^velmar::/],
  ['C runtime, C++ templates', /./],
];
const groups = new Map(PARTS.map(([part]) => [part, []]));
const functions = []; // [raw bytes, name, part]
function code() {
  const body = sections.get(10);
  const at = { i: 0 };
  const count = leb(body, at);
  for (let f = 0; f < count; f += 1) {
    const size = leb(body, at);
    const name = names.get(imported + f) ?? '';
    const [part] = PARTS.find(([, pattern]) => pattern.test(name));
    groups.get(part).push(body.subarray(at.i, at.i + size));
    functions.push([size, name, part]);
    at.i += size;
  }
}

function data() {
  const body = sections.get(11);
  const at = { i: 0 };
  const count = leb(body, at);
  const segments = [];
  for (let s = 0; s < count; s += 1) {
    leb(body, at); // active, memory 0
    at.i += 1; // i32.const
    leb(body, at);
    at.i += 1; // end
    const size = leb(body, at);
    segments.push(body.subarray(at.i, at.i + size));
    at.i += size;
  }
  return segments.sort((a, b) => b.length - a.length);
}

code();
const segments = data();
const kb = (n) => `${(n / 1024).toFixed(1)} KiB`.padStart(10);
const row = (what, pieces) => {
  const all = Buffer.concat(pieces);
  console.log(`${what.padEnd(44)}${kb(all.length)}${kb(gzipSync(all, { level: 9 }).length)}`);
};
console.log(`${file}, ${(wasm.length / 1024).toFixed(1)} KiB; gzip -9 of each part alone`);
console.log(`${'part'.padEnd(44)}${'raw'.padStart(10)}${'gzip'.padStart(10)}`);
for (const [part, pieces] of groups) row(`code: ${part}`, pieces);
for (const [i, segment] of segments.slice(0, 3).entries()) row(`data: segment ${i + 1} of the largest`, [segment]);
row('data: the rest', segments.slice(3));
row('the whole module', [wasm]);

if (listed > 0) {
  // The map writes a name's punctuation as \hh ("\28" for "(").
  const plain = (name) => name.replace(/\\([0-9a-f]{2})/g, (_, hex) => String.fromCharCode(parseInt(hex, 16)))
    .replaceAll('std::__2::', 'std::');
  console.log(`\nthe ${listed} largest of ${functions.length} functions, raw bytes`);
  for (const [size, name, part] of functions.sort((a, b) => b[0] - a[0]).slice(0, listed))
    console.log(`${String(size).padStart(7)}  ${part.padEnd(36)}${plain(name || '(no name)')}`);
}
