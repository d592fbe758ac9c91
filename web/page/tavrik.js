// The Tavrik window as a page: every change of the field encodes the whole
// text (Shift-JIS bytes, level L, a quiet zone of four modules), paints the
// symbol at four pixels per module, black on white, and writes the picture
// to the system clipboard as image/png. A text too long for any version
// gives the quiet zone alone.
import { encode } from './velmarqrcode/velmarqrcode.js';

const PIXELS_PER_MODULE = 4;
const QUIET_ZONE = 4;
const BLACK = 0xff000000; // ABGR in a little-endian Uint32Array
const WHITE = 0xffffffff;

const field = document.getElementById('Edit1');
const canvas = document.getElementById('Image1');
// How many writes the clipboard took and refused, for whoever checks the
// page (its tests); nothing is shown.
const state = document.documentElement.dataset;
state.clipboardWrites = '0';
state.clipboardRefusals = '0';

// The symbol of the text; a text longer than any symbol or sequence holds,
// which encode refuses by its length, is too long like any other: the
// quiet zone alone.
function symbolOf(text) {
  try {
    return encode(text, { encoding: 'shift-jis', level: 'L', quietZone: QUIET_ZONE });
  } catch (error) {
    if (!(error instanceof RangeError)) throw error;
    const side = 2 * QUIET_ZONE;
    return { width: side, height: side, version: -1, modules: new Uint8Array(side * side) };
  }
}

function paint(text) {
  const symbol = symbolOf(text);
  // Across and down apart: the same code draws any member of the family.
  const { width, height } = symbol;
  const across = width * PIXELS_PER_MODULE;
  const down = height * PIXELS_PER_MODULE;
  canvas.width = across;
  canvas.height = down;
  const context = canvas.getContext('2d');
  const image = context.createImageData(across, down);
  const pixels = new Uint32Array(image.data.buffer);
  // Little-endian machines (all that run browsers today) store RGBA as ABGR.
  for (let y = 0; y < down; y += 1) {
    const row = Math.floor(y / PIXELS_PER_MODULE) * width;
    for (let x = 0; x < across; x += 1) {
      pixels[y * across + x] = symbol.modules[row + Math.floor(x / PIXELS_PER_MODULE)] === 1 ? BLACK : WHITE;
    }
  }
  context.putImageData(image, 0, 0);
  state.version = String(symbol.version);
}

function pictureBlob() {
  return new Promise((resolve, reject) => {
    canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error('no picture'))), 'image/png');
  });
}

// The write starts inside the change, where the browser still sees the
// user's action; the picture follows as a promise. A browser that refuses
// (no permission, no secure context, no user action yet) leaves the page as
// it is, and the next change tries again.
async function copyToClipboard() {
  try {
    if (!window.isSecureContext || !navigator.clipboard || typeof ClipboardItem !== 'function') {
      throw new Error('no asynchronous clipboard here');
    }
    const blob = pictureBlob();
    let item;
    try {
      item = new ClipboardItem({ 'image/png': blob });
    } catch {
      item = new ClipboardItem({ 'image/png': await blob }); // no promises in ClipboardItem
    }
    await navigator.clipboard.write([item]);
    state.clipboardWrites = String(Number(state.clipboardWrites) + 1);
  } catch {
    state.clipboardRefusals = String(Number(state.clipboardRefusals) + 1);
  }
}

let shown = null;
function change() {
  const text = field.value;
  if (text === shown) return;
  shown = text;
  paint(text);
  copyToClipboard();
}

// Text being composed by an input method is not the field's text yet; the
// composition's end is the change.
field.addEventListener('input', (event) => {
  if (!event.isComposing) change();
});
field.addEventListener('compositionend', change);
change();
field.focus();
