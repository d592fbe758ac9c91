// How Node's require gets the package's WebAssembly: the .wasm file at the
// package's root, read and compiled synchronously, so that the module works
// on the line after the require.
'use strict';
const { readFileSync } = require('node:fs');
const { join } = require('node:path');

/** The instance of the file, at once. */
exports.load = function load(file, imports) {
  const module = new WebAssembly.Module(readFileSync(join(__dirname, '..', file)));
  return new WebAssembly.Instance(module, imports);
};
