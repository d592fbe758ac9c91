// The module carries no code page 932 table: the package hands it the
// forms its platform's Shift-JIS decoder reads back, or, in a Node without
// one, those of the table shipped beside the module. Either way the
// module must convert every BMP code unit as the native library does,
// both ways: each native form is the module's, and the module has no form
// the native library lacks. A decoder that reads otherwise stops the
// package from loading.
//
// Environment (set by ctest): VELMARQRCODE_MODULE, the built package's
// velmarqrcode.js for Node, beside internal.js; TAVRIK_DUMP_CP932, the
// native build's dump_cp932_forms.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';

const module = process.env.VELMARQRCODE_MODULE;
const dump = process.env.TAVRIK_DUMP_CP932;
if (!module || !dump) throw new Error('VELMARQRCODE_MODULE or TAVRIK_DUMP_CP932 is not set; run this test through ctest');

const formsOf = (bytes) => Array.from({ length: 0x10000 }, (_, c) => bytes.readUInt16LE(2 * c));
const native = formsOf(execFileSync(dump, { maxBuffer: 1 << 20 }));

// Node's TextDecoder, with the Shift-JIS labels refused or their reading
// changed when asked, counted on stderr.
const DECODERS = {
  platform: '',
  refused: `if (/shift.?jis/i.test(label)) { process.stderr.write('refused\\n'); throw new RangeError(label); }`,
  // 88 9F (亜) read as U+FFFD: one form fewer.
  different: `if (/shift.?jis/i.test(label)) { process.stderr.write('changed\\n');
    const decode = this.decode.bind(this); this.decode = (b) => decode(b).replace('\\u4e9c', '\\ufffd'); }`,
};

// Every code unit's form as the package's module converts it, from a
// process of its own.
function moduleForms(decoder) {
  const script = `
    const Platform = globalThis.TextDecoder;
    globalThis.TextDecoder = class extends Platform {
      constructor(label, ...rest) { super(label, ...rest); ${DECODERS[decoder]} }
    };
    await import(${JSON.stringify(pathToFileURL(module).href)});
    const { lent } = await import(${JSON.stringify(pathToFileURL(join(dirname(module), 'internal.js')).href)});
    const forms = new Uint16Array(0x10000);
    for (let c = 0; c < 0x10000; c += 1) forms[c] = lent.codePageForm(c);
    process.stdout.write(Buffer.from(forms.buffer));`;
  const run = spawnSync(process.execPath, ['--input-type=module', '-e', script], { maxBuffer: 1 << 20 });
  return { status: run.status, stderr: run.stderr.toString(), forms: run.status === 0 ? formsOf(run.stdout) : null };
}

const hex = (n) => n.toString(16).toUpperCase().padStart(4, '0');
// The code units whose forms differ, each as U+XXXX native/module.
function differences(forms) {
  const found = [];
  for (let c = 0; c < 0x10000; c += 1) {
    if (forms[c] !== native[c]) found.push(`U+${hex(c)} ${hex(native[c])}/${hex(forms[c])}`);
  }
  return found;
}

test('the native table is the one the module must match', () => {
  // A few well-known forms, so that an empty or shifted dump cannot pass.
  const known = { 0x41: 0x41, 0xff61: 0xa1, 0x3042: 0x82a0, 0x4e9c: 0x889f, 0x301c: 0x8160, 0xff5e: 0x8160,
    0x00a5: 0x5c, 0x2170: 0xfa40, 0x7e8a: 0xfa5c, 0x2235: 0x81e6, 0xe000: 0xf040, 0xac00: 0 };
  for (const [c, form] of Object.entries(known)) assert.equal(native[c], form, `U+${hex(Number(c))}`);
});

for (const [decoder, mark] of [['platform', ''], ['refused', 'refused']]) {
  test(`every code unit converts as natively, forms from the ${decoder} decoder`, () => {
    const { status, stderr, forms } = moduleForms(decoder);
    assert.equal(status, 0, stderr);
    assert.equal(stderr.includes('refused'), mark === 'refused', 'the table file was read only without a decoder');
    assert.deepEqual(differences(forms).slice(0, 20), []);
  });
}

test('a decoder that reads a code otherwise stops the package from loading', () => {
  const { status, stderr } = moduleForms('different');
  assert.ok(stderr.includes('changed'), stderr);
  assert.notEqual(status, 0);
  assert.match(stderr, /velmarqrcode: this platform's Shift-JIS decoder is not code page 932/);
});
