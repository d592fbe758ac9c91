// Lays out the npm package from web/package/ (make wasm runs this):
//   velmarqrcode.js, png.js, load.js    ES modules for browsers and bundlers
//   gs1.js                              velmarqrcode.js with the encoder
//                                       that has GS1 (velmarqrcode-gs1.wasm)
//   node/                               the same for Node's import, load.js
//                                       reading the .wasm synchronously
//   cjs/                                the same for Node's require
//   velmarqrcode.global.js              the plain-<script> build, one global
//   velmarqrcode-gs1.global.js          the same with GS1
// with the types beside each, and the .wasm files (built by CMake) at the
// root.
//   node assemble-package.mjs SOURCE_DIR PACKAGE_DIR ESBUILD_MODULE
import { copyFileSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';

const [source, out, esbuildModule] = process.argv.slice(2);
const esbuild = createRequire(esbuildModule)('esbuild');
const ENTRIES = ['velmarqrcode', 'png'];

const copy = (from, to) => copyFileSync(join(source, from), join(out, to));

// velmarqrcode/gs1 is velmarqrcode.js loading the encoder with GS1 instead:
// the same code, so one cannot drift from the other; the symbols of both
// are kept in internal.js, which the two share.
function gs1Entry() {
  const main = readFileSync(join(source, 'velmarqrcode.js'), 'utf8');
  const loads = (file) => `instantiate('${file}', () => new URL('./${file}', import.meta.url))`;
  const parts = main.split(loads('velmarqrcode.wasm'));
  if (parts.length !== 2) throw new Error('velmarqrcode.js must load velmarqrcode.wasm in one place, in one line');
  return `// velmarqrcode/gs1: velmarqrcode.js, written out by assemble-package.mjs
// with the encoder that has GS1's checks and dictionary
// (velmarqrcode-gs1.wasm) in place of velmarqrcode.wasm.
//
//   import { encode, toSVG, ready } from 'velmarqrcode/gs1';
//   await ready;                                       // browsers; Node needs no wait
//   const symbol = encode('(01)09501101530003(17)250101', { gs1: true });
//
${parts.join(loads('velmarqrcode-gs1.wasm'))}`;
}
for (const dir of ['node', 'cjs']) mkdirSync(join(out, dir), { recursive: true });
for (const name of ['README.md', 'load.js', 'internal.js']) copy(name, name);
copy('internal.js', 'node/internal.js');
copy('load-node.js', 'node/load.js');
copy('load-node.cjs', 'cjs/load.js');
writeFileSync(join(out, 'cjs', 'package.json'), `${JSON.stringify({ type: 'commonjs' })}\n`);
const gs1 = gs1Entry();
writeFileSync(join(out, 'gs1.js'), gs1);
writeFileSync(join(out, 'node', 'gs1.js'), gs1);
copy('gs1.d.ts', 'gs1.d.ts');
copy('gs1.d.ts', 'cjs/gs1.d.ts');
for (const entry of ENTRIES) {
  copy(`${entry}.js`, `${entry}.js`);
  copy(`${entry}.js`, `node/${entry}.js`);
  copy(`${entry}.d.ts`, `${entry}.d.ts`);
  // Under a "type": "commonjs" folder TypeScript reads the same types as
  // CommonJS's.
  copy(`${entry}.d.ts`, `cjs/${entry}.d.ts`);
}

// ES2020 throughout: no top-level await, nothing newer in the syntax. The
// sources and the written gs1.js apart, so that each lands in cjs/ itself.
const CJS = {
  outdir: join(out, 'cjs'),
  format: 'cjs',
  platform: 'node',
  target: 'es2020',
  // The browsers' URL of the .wasm, which Node's loader does not use.
  logOverride: { 'empty-import-meta': 'silent' },
  logLevel: 'warning',
};
esbuild.buildSync({ ...CJS, entryPoints: [...ENTRIES, 'internal'].map((entry) => join(source, `${entry}.js`)) });
esbuild.buildSync({ ...CJS, entryPoints: [join(out, 'gs1.js')] });
for (const [entry, file] of [['global.js', 'velmarqrcode.global.js'], ['gs1-global.js', 'velmarqrcode-gs1.global.js']]) {
  esbuild.buildSync({
    // From the package's folder, where gs1.js is.
    stdin: { contents: readFileSync(join(source, entry), 'utf8'), resolveDir: out },
    outfile: join(out, file),
    bundle: true,
    minify: true,
    format: 'iife',
    globalName: 'velmarqrcode',
    target: 'es2020',
    // The script finds its .wasm beside itself (document.currentScript).
    logOverride: { 'empty-import-meta': 'silent' },
    logLevel: 'warning',
  });
}
