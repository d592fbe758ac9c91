// How Node gets the package's WebAssembly: the .wasm file at the package's
// root, read and compiled synchronously, so that the module works on the
// line after the import.
import { readFileSync } from 'node:fs';

/** The instance of the file, at once. */
export function load(file, imports) {
  const module = new WebAssembly.Module(readFileSync(new URL(`../${file}`, import.meta.url)));
  return new WebAssembly.Instance(module, imports);
}
