// How Node gets the package's WebAssembly: the .wasm file at the package's
// root, read and compiled synchronously, so that the module works on the
// line after the import.
import { readFileSync } from 'node:fs';

/** The instance of the file, at once. */
export function load(file, imports) {
  const module = new WebAssembly.Module(readFileSync(new URL(`../${file}`, import.meta.url)));
  return new WebAssembly.Instance(module, imports);
}

/**
 * Code page 932's forms into forms, through fill and Node's decoder; a Node
 * without one (built with small ICU) reads the table shipped beside the
 * module, each code point and its form as two 16-bit numbers.
 */
export function codePage(forms, fill) {
  let decoder;
  try {
    decoder = new TextDecoder('shift_jis');
  } catch {
    const pairs = readFileSync(new URL('../velmarqrcode-cp932.bin', import.meta.url));
    for (let i = 0; i < pairs.length; i += 4) forms[pairs.readUInt16LE(i)] = pairs.readUInt16LE(i + 2);
    return;
  }
  fill(forms, decoder);
}
