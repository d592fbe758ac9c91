// The WebAssembly encoder in Node against the npm encoders, side by side in
// one run: the median time per symbol for the window's initial text and for
// 100, 1000 and 2953 bytes, at level L, as ratios (ours / peer; below 1 is
// faster). Absolute times depend on the machine; the ratios are the result.
//
//   node web/bench/bench.mjs build-wasm/web/package [--rounds N] [--batch-ms M]
//
// The peers: fast_qr 0.9.0 (Rust compiled to WebAssembly), qrcode 1.5.4,
// qrcode-generator 2.0.4 and lean-qr 2.7.4, from web/node_modules. fast_qr's
// JavaScript API has no level: it always encodes at Q, where 2953 bytes do
// not fit. Its ratios are therefore given twice, against ours at L (what a
// caller of each gets by default) and against ours at Q (the same work), and
// a version-40 row at Q (1663 bytes) stands in for the full symbol.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

const args = process.argv.slice(2);
const flag = (name, fallback) => {
  const at = args.indexOf(name);
  return at >= 0 ? Number(args[at + 1]) : fallback;
};
const packageDir = resolve(args.find((a, i) => !a.startsWith('--') && !args[i - 1]?.startsWith('--')) ?? 'build-wasm/web/package');
const ROUNDS = flag('--rounds', 21);
const BATCH_MS = flag('--batch-ms', 20);

// Node's entry, which compiles the module synchronously.
const { encode } = await import(pathToFileURL(join(packageDir, 'node', 'velmarqrcode.js')).href);
const dev = createRequire(new URL('../package.json', import.meta.url));
const QRCode = dev('qrcode');
const qrcodeGenerator = dev('qrcode-generator');
const { generate, correction, mode } = dev('lean-qr');
// fast_qr ships an ES module without "type": "module"; loaded as one from
// its source, with its WebAssembly given as bytes (no fetch).
const fastQrDir = join(dev.resolve('fast_qr/package.json'), '..');
const fastQr = await import(`data:text/javascript,${encodeURIComponent(readFileSync(join(fastQrDir, 'fast_qr.js'), 'utf8'))}`);
fastQr.initSync(readFileSync(join(fastQrDir, 'fast_qr_bg.wasm')));

// Printable ASCII from a fixed seed (mulberry32): the same text every run.
function printableAscii(size, seed = 20240611 + size) {
  let a = seed >>> 0;
  let s = '';
  for (let i = 0; i < size; i += 1) {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    const r = ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    s += String.fromCharCode(0x20 + Math.floor(r * 95));
  }
  return s;
}

// Each encoder's call for a text, in byte mode where the API lets it be
// chosen (the window's text goes to each as it would by default), and the
// version it made, to show that like is compared with like.
const ENCODERS = {
  ours: { run: (t) => encode(t, { level: 'L' }), version: (s) => s.version },
  'ours-Q': { run: (t) => encode(t, { level: 'Q' }), version: (s) => s.version },
  fast_qr: { run: (t) => fastQr.qr(t), version: (m) => (Math.sqrt(m.length) - 17) / 4 },
  qrcode: {
    run: (t, bytes) => QRCode.create(bytes ? [{ data: t, mode: 'byte' }] : t, { errorCorrectionLevel: 'L' }),
    version: (q) => q.version,
  },
  'qrcode-generator': {
    run: (t) => {
      const q = qrcodeGenerator(0, 'L');
      q.addData(t, 'Byte');
      q.make();
      return q;
    },
    version: (q) => (q.getModuleCount() - 17) / 4,
  },
  'lean-qr': {
    run: (t, bytes) => generate(bytes ? mode.ascii(t) : t,
      { minCorrectionLevel: correction.L, maxCorrectionLevel: correction.L }),
    version: (q) => (q.size - 17) / 4,
  },
};

const INPUTS = [
  { name: 'window text', text: 'QRコードにしたい文字列', bytes: false },
  { name: '100 B', text: printableAscii(100), bytes: true },
  { name: '1000 B', text: printableAscii(1000), bytes: true },
  { name: '2953 B', text: printableAscii(2953), bytes: true, skip: ['ours-Q', 'fast_qr'] },
  { name: '1663 B (v40 at Q)', text: printableAscii(1663), bytes: true, only: ['ours-Q', 'fast_qr'] },
];

function median(values) {
  const s = [...values].sort((a, b) => a - b);
  return s[s.length >> 1];
}

// Microseconds per symbol: batches of calls sized to about BATCH_MS, every
// encoder once per round in a new random order, the median of the rounds.
function measure(input, names) {
  const calls = {};
  for (const name of names) {
    const run = () => ENCODERS[name].run(input.text, input.bytes);
    let n = 1;
    for (;;) {
      const t0 = performance.now();
      for (let i = 0; i < n; i += 1) run();
      if (performance.now() - t0 >= BATCH_MS || n >= 1 << 20) break;
      n *= 2;
    }
    calls[name] = n;
  }
  const samples = Object.fromEntries(names.map((name) => [name, []]));
  for (let round = 0; round < ROUNDS; round += 1) {
    const order = [...names].sort(() => Math.random() - 0.5);
    for (const name of order) {
      const run = ENCODERS[name].run;
      const { text, bytes } = input;
      const t0 = performance.now();
      for (let i = 0; i < calls[name]; i += 1) run(text, bytes);
      samples[name].push(((performance.now() - t0) * 1000) / calls[name]);
    }
  }
  return Object.fromEntries(names.map((name) => [name, median(samples[name])]));
}

const results = [];
for (const input of INPUTS) {
  const names = Object.keys(ENCODERS).filter((n) => (input.only ? input.only.includes(n) : !input.skip?.includes(n)));
  const versions = Object.fromEntries(names.map((n) => [n, ENCODERS[n].version(ENCODERS[n].run(input.text, input.bytes))]));
  results.push({ input, versions, us: measure(input, names) });
}

const fmt = (v) => (v === undefined ? '—' : v < 10 ? v.toFixed(2) : v.toFixed(1));
const ratio = (a, b) => (a === undefined || b === undefined ? '—' : (a / b).toFixed(3));
console.log(`\nvelmarqrcode (WebAssembly) in Node ${process.version}: median µs per symbol over ${ROUNDS} rounds, level L`);
console.log('(fast_qr always at Q); version in brackets\n');
const peers = ['fast_qr', 'qrcode', 'qrcode-generator', 'lean-qr'];
console.log(`| input | ours | ours at Q | ${peers.join(' | ')} |`);
console.log(`|---|${'---:|'.repeat(2 + peers.length)}`);
for (const { input, versions, us } of results) {
  const cell = (n) => (us[n] === undefined ? '—' : `${fmt(us[n])} (${versions[n]})`);
  console.log(`| ${input.name} | ${cell('ours')} | ${cell('ours-Q')} | ${peers.map(cell).join(' | ')} |`);
}
console.log('\nRatios, ours / peer (below 1: ours is faster):\n');
console.log('| input | ours / fast_qr | ours at Q / fast_qr | ours / qrcode | ours / qrcode-generator | ours / lean-qr |');
console.log('|---|---:|---:|---:|---:|---:|');
for (const { input, us } of results) {
  console.log(`| ${input.name} | ${ratio(us.ours, us.fast_qr)} | ${ratio(us['ours-Q'], us.fast_qr)} | ${ratio(us.ours, us.qrcode)} | ` +
    `${ratio(us.ours, us['qrcode-generator'])} | ${ratio(us.ours, us['lean-qr'])} |`);
}
