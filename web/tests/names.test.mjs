// The package keeps no list of names or numbers of its own: every fact
// position, flag, mode, family fact and picture format it uses comes from
// the module, which serialises the library's tables. This reads the
// module's tables and the package's source, and fails when a name the
// package uses is not the module's (the two drifted apart).
//
// Environment (set by ctest): VELMARQRCODE_MODULE, the built package's
// velmarqrcode.js for Node, beside internal.js.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';

const module = process.env.VELMARQRCODE_MODULE;
if (!module) throw new Error('VELMARQRCODE_MODULE is not set; run this test through ctest');
await import(pathToFileURL(module).href);
const { lent } = await import(pathToFileURL(join(dirname(module), 'internal.js')).href);
// A module of its own, loaded as the package loads its.
const wasm = lent.instantiate('velmarqrcode.wasm');
const source = readFileSync(module, 'utf8');

function namesOf(nameOf) {
  assert.equal(typeof nameOf, 'function', 'the module exports the table');
  const names = [];
  for (;;) {
    const at = nameOf(names.length);
    const name = new TextDecoder().decode(wasm.HEAPU8.subarray(at, wasm.HEAPU8.indexOf(0, at)));
    if (name === '') return names;
    names.push(name);
  }
}

// The properties the package reads as OBJECT.name.
const used = (object) => new Set([...source.matchAll(new RegExp(`\\b${object}\\.(\\w+)`, 'g'))].map((m) => m[1]));

test('every name the package reads is one of the module\'s tables', () => {
  const tables = [
    ['F', namesOf(wasm._velmar_fact_name)],
    ['FLAGS', namesOf(wasm._velmar_flag_name)],
    ['facts', [...namesOf(wasm._velmar_family_field_name), 'name', 'heights']],
  ];
  for (const [object, names] of tables) {
    const reads = used(object);
    assert.ok(reads.size > 0, `the package reads ${object} by name`);
    for (const name of reads) assert.ok(names.includes(name), `${object}.${name} is not in the module's table`);
  }
  const formats = namesOf(wasm._velmar_format_name);
  for (const name of ['png', 'svg', 'rgba']) assert.ok(formats.includes(name), name);
  assert.deepEqual(namesOf(wasm._velmar_mode_name).slice(0, 5),
    ['terminator', 'numeric', 'alphanumeric', 'structured-append', 'byte']);
});

test('the package holds no numbered table of its own', () => {
  // A name mapped to a bare number (`width: 0`, `const GS1 = 4`).
  const numbered = [...source.matchAll(/^\s*(?:const [A-Z0-9_]+ = \d+;|.*\b\w+: \d+,)/gm)].map((m) => m[0].trim());
  assert.deepEqual(numbered, []);
});
