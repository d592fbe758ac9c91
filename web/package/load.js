// How a browser or a bundler's output gets the package's WebAssembly: the
// .wasm file beside this one (a bundle's output needs it beside itself),
// fetched and compiled while it streams. The <script> build
// (velmarqrcode.global.js) finds it beside the script.
const here = typeof document !== 'undefined' && document.currentScript ? document.currentScript.src : import.meta.url;

/** The instance of the file, as a promise: a browser compiles large modules only asynchronously. */
export async function load(file, imports) {
  const response = fetch(new URL(file, here));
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

