// 100 million characters, far past what any symbol or sequence holds:
// encode and encodeSequence refuse them by their length, under every
// encoding, before the text enters the module. ctest runs this file under an
// address-space limit that leaves no room to convert the text, with a
// timeout (web/CMakeLists.txt); the module must work afterwards.
//
// Environment (set by ctest): VELMARQRCODE_MODULE, the built package's
// velmarqrcode.js.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';

const module = process.env.VELMARQRCODE_MODULE;
if (!module) throw new Error('VELMARQRCODE_MODULE is not set; run this test through ctest');
const { encode, encodeSequence, encodings, toSVG } = await import(pathToFileURL(module).href);

test('100 million characters: a RangeError at once under every encoding, and the module goes on', () => {
  const text = 'x'.repeat(100_000_000);
  for (const encoding of encodings) {
    for (const [call, name] of [[encode, 'encode'], [encodeSequence, 'encodeSequence']]) {
      assert.throws(() => call(text, { encoding }), {
        name: 'RangeError',
        code: 'TOO_LONG',
        payloadSize: 100_000_000,
        message: `${name}: the text is too long for any symbol or sequence: 100000000 UTF-16 code units, and 16 symbols hold at most 113424`,
      }, `${name}, ${encoding}`);
    }
  }
  // The window's behaviour: the quiet zone alone, the text never copied.
  assert.equal(encode(text, { tooLong: 'empty' }).payloadSize, 100_000_000);
  const symbol = encode('hello', { encoding: 'optimal' });
  assert.equal(symbol.version, 1);
  assert.match(toSVG(symbol), /<svg /);
});
