// What a browser fetches for a page that uses an encoder, each file gzip -9:
// the page's script as esbuild bundles it (--bundle --minify, for browsers)
// and every .wasm file the bundle names. Ours beside qrcode,
// qrcode-generator and lean-qr, for three pages: encode alone, encode and
// an SVG, encode and a PNG (qrcode-generator makes a GIF, its only
// picture file; qrcode and lean-qr draw their PNG through a canvas). Ours
// twice: the main entry, whose module has no GS1, and velmarqrcode/gs1,
// whose module has it, encoding a GS1 element string.
//
//   node web/bench/size.mjs build-wasm/web/package
//
// size.test.mjs checks the first of ours against its budget.
import { existsSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

const here = dirname(fileURLToPath(import.meta.url));
const esbuild = createRequire(join(here, '..', 'package.json'))('esbuild');

const gzipped = (bytes) => gzipSync(bytes, { level: 9 }).length;

/**
 * The bytes fetched for a page whose script is source, importing
 * velmarqrcode from packageDir: { js, wasm, total }, each gzip -9.
 */
export function fetched(source, packageDir) {
  const result = esbuild.buildSync({
    stdin: { contents: source, resolveDir: join(here, '..') },
    alias: packageDir ? { velmarqrcode: packageDir } : {},
    bundle: true, minify: true, format: 'esm', platform: 'browser', write: false, logLevel: 'silent',
  });
  const script = result.outputFiles[0].contents;
  const names = new Set(Buffer.from(script).toString().match(/[\w-]+\.wasm/g) ?? []);
  let wasm = 0;
  for (const name of names) {
    const file = join(packageDir ?? '', name);
    if (!packageDir || !existsSync(file)) throw new Error(`the bundle names ${name}, which is not in the package`);
    wasm += gzipped(readFileSync(file));
  }
  return { js: gzipped(script), wasm, total: gzipped(script) + wasm };
}

// Each encoder's three pages; the text comes from the page, so nothing is
// folded away.
const T = 'location.hash';
export const PAGES = {
  velmarqrcode: {
    encode: `import { encode, ready } from 'velmarqrcode'; ready.then(() => console.log(encode(${T})));`,
    svg: `import { encode, toSVG, ready } from 'velmarqrcode'; ready.then(() => console.log(toSVG(encode(${T}))));`,
    png: `import { encode } from 'velmarqrcode'; import { toPNG, ready } from 'velmarqrcode/png';
      ready.then(() => console.log(toPNG(encode(${T}))));`,
  },
  'velmarqrcode/gs1': {
    encode: `import { encode, ready } from 'velmarqrcode/gs1'; ready.then(() => console.log(encode(${T}, { gs1: true })));`,
    svg: `import { encode, toSVG, ready } from 'velmarqrcode/gs1';
      ready.then(() => console.log(toSVG(encode(${T}, { gs1: true }))));`,
    png: `import { encode } from 'velmarqrcode/gs1'; import { toPNG, ready } from 'velmarqrcode/png';
      ready.then(() => console.log(toPNG(encode(${T}, { gs1: true }))));`,
  },
  qrcode: {
    encode: `import QRCode from 'qrcode'; console.log(QRCode.create(${T}));`,
    svg: `import QRCode from 'qrcode'; QRCode.toString(${T}, { type: 'svg' }).then(console.log);`,
    png: `import QRCode from 'qrcode'; QRCode.toDataURL(${T}).then(console.log);`,
  },
  'qrcode-generator': {
    encode: `import qrcode from 'qrcode-generator'; const q = qrcode(0, 'L'); q.addData(${T}); q.make(); console.log(q);`,
    svg: `import qrcode from 'qrcode-generator'; const q = qrcode(0, 'L'); q.addData(${T}); q.make(); console.log(q.createSvgTag());`,
    png: `import qrcode from 'qrcode-generator'; const q = qrcode(0, 'L'); q.addData(${T}); q.make(); console.log(q.createDataURL());`,
  },
  'lean-qr': {
    encode: `import { generate } from 'lean-qr'; console.log(generate(${T}));`,
    svg: `import { generate } from 'lean-qr'; import { toSvgSource } from 'lean-qr/extras/svg'; console.log(toSvgSource(generate(${T})));`,
    png: `import { generate } from 'lean-qr'; console.log(generate(${T}).toDataURL({ type: 'image/png' }));`,
  },
};

function table(packageDir) {
  const kb = (bytes) => (bytes / 1024).toFixed(1).padStart(7);
  const ours = fetched(PAGES.velmarqrcode.encode, packageDir).total;
  console.log('bytes fetched, gzip -9 (KiB; JavaScript + WebAssembly), esbuild --bundle --minify');
  console.log(`${'encoder'.padEnd(18)}${'encode'.padStart(22)}${'+ SVG'.padStart(22)}${'+ PNG'.padStart(22)}   ours / peer, encode`);
  for (const [name, pages] of Object.entries(PAGES)) {
    const cells = ['encode', 'svg', 'png'].map((page) => {
      const size = fetched(pages[page], name.startsWith('velmarqrcode') ? packageDir : undefined);
      return `${kb(size.total)} (${kb(size.js).trim()} + ${kb(size.wasm).trim()})`.padStart(22);
    });
    const mine = fetched(pages.encode, name.startsWith('velmarqrcode') ? packageDir : undefined).total;
    console.log(`${name.padEnd(18)}${cells.join('')}   ${(ours / mine).toFixed(2)}x`);
  }
}

if (process.argv[1] === fileURLToPath(import.meta.url)) table(resolve(process.argv[2] ?? 'build-wasm/web/package'));
