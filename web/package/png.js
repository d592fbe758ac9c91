// velmarqrcode/png: symbols as PNG files, through libpng and zlib compiled
// into a WebAssembly module of their own (velmarqrcode-png.wasm), which only
// callers of this entry load.
//
//   import { encode } from 'velmarqrcode';
//   import { toPNG, ready } from 'velmarqrcode/png';
//   await ready;                                       // browsers; Node needs no wait
//   const png = toPNG(encode('QRコードにしたい文字列'));
import { lent } from './internal.js';
import { ready as encoderReady } from './velmarqrcode.js';

const { instantiate, pictureAsPNG, base64 } = lent;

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

const loading = instantiate('velmarqrcode-png.wasm', () => new URL('./velmarqrcode-png.wasm', import.meta.url), ENV);
if (!(loading instanceof Promise)) module = loading;

/** Resolves when encode and toPNG can be called (at once in Node); rejects when a module fails to load. */
export const ready = Promise.all([encoderReady, loading]).then(([, loaded]) => {
  module = loaded;
});

/**
 * The symbol as a PNG file, byte for byte the one tavrik-encode writes
 * (libpng and zlib): scale pixels per module (4 unless given), black on
 * white in one bit per pixel unless colours are given, dpi stored when
 * given. Black on white at 4 pixels per module is the picture the Tavrik
 * window puts on the clipboard.
 */
export function toPNG(symbol, options = {}) {
  if (module === null) throw new Error('toPNG: the PNG module is still loading; await ready first');
  return pictureAsPNG(symbol, options, 'toPNG', module);
}

/**
 * toPNG's file as a data: URL ('data:image/png;base64,...'), at once, for
 * an img's src; the options are toPNG's.
 */
export function toDataURL(symbol, options = {}) {
  if (module === null) throw new Error('toDataURL: the PNG module is still loading; await ready first');
  return `data:image/png;base64,${base64(pictureAsPNG(symbol, options, 'toDataURL', module))}`;
}
