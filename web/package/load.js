// How a browser or a bundler's output gets the package's WebAssembly: the
// .wasm file beside the entry, fetched and compiled while it streams. Each
// entry names its file as new URL('./x.wasm', import.meta.url), which
// bundlers that handle assets (webpack, Vite, Parcel) copy beside their
// output; with others the file is copied by hand. The <script> build
// (velmarqrcode.global.js), which has no import.meta, finds it beside the
// script.
const script = typeof document !== 'undefined' && document.currentScript ? document.currentScript.src : null;

/** The instance of the file at url(), as a promise: a browser compiles large modules only asynchronously. */
export async function load(file, imports, url) {
  const response = fetch(script === null ? url() : new URL(file, script));
  if (typeof WebAssembly.instantiateStreaming === 'function') {
    try {
      return (await WebAssembly.instantiateStreaming(response, imports)).instance;
    } catch (error) {
      // A server that sends .wasm under another type: compiled from its bytes.
      if (!(error instanceof TypeError)) throw error;
    }
  }
  const answer = await response;
  if (!answer.ok) throw new Error(`velmarqrcode: ${answer.status} fetching ${answer.url}`);
  return (await WebAssembly.instantiate(await answer.arrayBuffer(), imports)).instance;
}


/** Code page 932's forms into forms, through fill and the browser's decoder. */
export const codePage = (forms, fill) => fill(forms, new TextDecoder('shift_jis'));
