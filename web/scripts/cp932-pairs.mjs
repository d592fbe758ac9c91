// Writes the library's code page 932 table (qrcode/CodePage932Table.h) as
// the package ships it for a Node without a Shift-JIS decoder: each code
// point and its form, two 16-bit little-endian numbers, in the header's
// order.
//   node cp932-pairs.mjs qrcode/CodePage932Table.h velmarqrcode-cp932.bin
import { readFileSync, writeFileSync } from 'node:fs';

const [header, out] = process.argv.slice(2);
const source = readFileSync(header, 'utf8');
const body = source.slice(source.indexOf('kPairs['));
const bytes = [...body.slice(body.indexOf('{') + 1, body.indexOf('}')).matchAll(/0x([0-9A-F]{2})/g)]
  .map((match) => parseInt(match[1], 16));
const count = Number(/kFormCount = (\d+)/.exec(source)[1]);

// The header's numbers: 7 bits a byte, the lowest first.
let at = 0;
const next = () => {
  let value = 0;
  for (let shift = 0; ; shift += 7) {
    const byte = bytes[at];
    at += 1;
    value += (byte & 0x7f) * 2 ** shift;
    if (byte < 0x80) return value;
  }
};
const pairs = Buffer.alloc(count * 4);
let form = 0;
let point = 0;
for (let i = 0; i < count; i += 1) {
  form += next();
  const step = next();
  point += step % 2 === 1 ? -(step + 1) / 2 : step / 2;
  pairs.writeUInt16LE(point, 4 * i);
  pairs.writeUInt16LE(form, 4 * i + 2);
}
if (at !== bytes.length) throw new Error(`${header}: ${bytes.length - at} bytes past ${count} pairs`);
writeFileSync(out, pairs);
