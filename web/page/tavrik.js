// The Tavrik window as a page: every change of the field encodes the whole
// text (Shift-JIS bytes, level L, a quiet zone of four modules), paints the
// symbol at four pixels per module, black on white, and writes the picture
// to the system clipboard as image/png. A text too long for any version
// gives the quiet zone alone.
import { encode, ready, toPixels } from './velmarqrcode/velmarqrcode.js';

const PIXELS_PER_MODULE = 4;
const QUIET_ZONE = 4;

const field = document.getElementById('Edit1');
const canvas = document.getElementById('Image1');
// How many writes the clipboard took and refused, for whoever checks the
// page (its tests); nothing is shown.
const state = document.documentElement.dataset;
state.clipboardWrites = '0';
state.clipboardRefusals = '0';

function paintQuietZone() {
  canvas.width = canvas.height = 2 * QUIET_ZONE * PIXELS_PER_MODULE;
  const context = canvas.getContext('2d');
  context.fillStyle = '#ffffff';
  context.fillRect(0, 0, canvas.width, canvas.height);
  state.version = '-1';
}

function paint(text) {
  let symbol;
  try {
    symbol = encode(text, { encoding: 'shift-jis', level: 'L', quietZone: QUIET_ZONE });
  } catch (error) {
    // A text longer than any symbol or sequence holds, refused by its
    // length, is too long like any other: the quiet zone alone.
    if (!(error instanceof RangeError)) throw error;
    paintQuietZone();
    return;
  }
  // The library's own pixels, width and height apart, black on white: the
  // same rule as the window's bitmap and tavrik-encode's PNG.
  const { width, height, data } = toPixels(symbol, { scale: PIXELS_PER_MODULE });
  canvas.width = width;
  canvas.height = height;
  canvas.getContext('2d').putImageData(new ImageData(data, width, height), 0, 0);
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
// The first picture once the encoder's module has streamed in.
ready.then(() => {
  change();
  field.focus();
});
