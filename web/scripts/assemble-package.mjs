// Lays out the npm package from web/package/ (make wasm runs this):
//   velmarqrcode.js, png.js, load.js    ES modules for browsers and bundlers
//   node/                               the same for Node's import, load.js
//                                       reading the .wasm synchronously
//   cjs/                                the same for Node's require
//   velmarqrcode.global.js              the plain-<script> build, one global
// with the types beside each, and the .wasm files (built by CMake) at the
// root.
//   node assemble-package.mjs SOURCE_DIR PACKAGE_DIR ESBUILD_MODULE
import { copyFileSync, mkdirSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';

const [source, out, esbuildModule] = process.argv.slice(2);
const esbuild = createRequire(esbuildModule)('esbuild');
const ENTRIES = ['velmarqrcode', 'png'];

const copy = (from, to) => copyFileSync(join(source, from), join(out, to));
for (const dir of ['node', 'cjs']) mkdirSync(join(out, dir), { recursive: true });
for (const name of ['README.md', 'load.js', 'internal.js']) copy(name, name);
copy('internal.js', 'node/internal.js');
copy('load-node.js', 'node/load.js');
copy('load-node.cjs', 'cjs/load.js');
writeFileSync(join(out, 'cjs', 'package.json'), `${JSON.stringify({ type: 'commonjs' })}\n`);
for (const entry of ENTRIES) {
  copy(`${entry}.js`, `${entry}.js`);
  copy(`${entry}.js`, `node/${entry}.js`);
  copy(`${entry}.d.ts`, `${entry}.d.ts`);
  // Under a "type": "commonjs" folder TypeScript reads the same types as
  // CommonJS's.
  copy(`${entry}.d.ts`, `cjs/${entry}.d.ts`);
}

// ES2020 throughout: no top-level await, nothing newer in the syntax.
esbuild.buildSync({
  entryPoints: [...ENTRIES, 'internal'].map((entry) => join(source, `${entry}.js`)),
  outdir: join(out, 'cjs'),
  format: 'cjs',
  platform: 'node',
  target: 'es2020',
  // The browsers' URL of the .wasm, which Node's loader does not use.
  logOverride: { 'empty-import-meta': 'silent' },
  logLevel: 'warning',
});
esbuild.buildSync({
  entryPoints: [join(source, 'global.js')],
  outfile: join(out, 'velmarqrcode.global.js'),
  bundle: true,
  minify: true,
  format: 'iife',
  globalName: 'velmarqrcode',
  target: 'es2020',
  // The script finds its .wasm beside itself (document.currentScript).
  logOverride: { 'empty-import-meta': 'silent' },
  logLevel: 'warning',
});
