// velmarqrcode/png: symbols as PNG files, through libpng and zlib compiled
// into a WebAssembly module of their own (velmarqrcode-png.wasm), which only
// callers of this entry load.
//
//   import { encode } from 'velmarqrcode';
//   import { toPNG, ready } from 'velmarqrcode/png';
//   await ready;                                       // browsers; Node needs no wait
//   const png = toPNG(encode('QRコードにしたい文字列'));
//
// Symbols from velmarqrcode and from velmarqrcode/gs1 alike: the entry
// imports neither, so a GS1 page does not fetch the encoder without GS1
// too. What it needs of them it borrows from whichever loaded first.
import { encoderLent, lent } from './internal.js';

let module = null;

// libpng reports an error by longjmp, which emscripten's module makes
// through its host: every call that may be jumped out of comes back here as
// invoke_<signature>(function, ...arguments), and the jump is a throw.
const jump = new Error('longjmp');
let tempRet = 0;
function invoke(index, ...args) {
  const stack = module._stackSave();
  try {
    return module.___indirect_function_table.get(index)(...args);
  } catch (error) {
    module._stackRestore(stack);
    if (error !== jump) throw error;
    module._setThrew(1, 0);
    return 0;
  }
}
const ENV = {
  _emscripten_throw_longjmp() {
    throw jump;
  },
  getTempRet0: () => tempRet,
  setTempRet0(value) {
    tempRet = value;
  },
};
for (const signature of ['ii', 'iii', 'iiii', 'iiiii', 'vii', 'viiii']) ENV[`invoke_${signature}`] = invoke;

// The PNG module, once an encoder entry has lent its loader: at once when
// one was imported before this entry (in Node, synchronously), else on the
// first call or when ready runs.
let loading = null;
function start() {
  if (loading === null && lent.instantiate !== undefined) {
    loading = lent.instantiate('velmarqrcode-png.wasm', () => new URL('./velmarqrcode-png.wasm', import.meta.url), ENV);
    if (!(loading instanceof Promise)) module = loading;
  }
  return module;
}
start();

/** Resolves when encode and toPNG can be called (at once in Node); rejects when a module fails to load. */
export const ready = encoderLent.then(() => {
  start();
  return loading;
}).then((loaded) => {
  module = loaded;
});

// The module, or the caller's Error while it loads.
function loaded(caller) {
  if (start() === null) {
    throw Object.assign(new Error(`${caller}: the PNG module is still loading; await ready first`), { code: 'NOT_READY' });
  }
  return module;
}

/**
 * The symbol as a PNG file, byte for byte the one tavrik-encode writes
 * (libpng and zlib): scale pixels per module (4 unless given), black on
 * white in one bit per pixel unless colours are given, dpi stored when
 * given. Black on white at 4 pixels per module is the picture the Tavrik
 * window puts on the clipboard.
 */
export function toPNG(symbol, options = {}) {
  return lent.pictureAsPNG(symbol, options, 'toPNG', loaded('toPNG'));
}

/**
 * toPNG's file as a data: URL ('data:image/png;base64,...'), at once, for
 * an img's src; the options are toPNG's.
 */
export function toDataURL(symbol, options = {}) {
  const png = lent.pictureAsPNG(symbol, options, 'toDataURL', loaded('toDataURL'));
  return `data:image/png;base64,${lent.base64(png)}`;
}
