// The Tavrik window as a page: every change of the field encodes the whole
// text (Shift-JIS bytes, level L, a quiet zone of four modules), paints the
// symbol at four pixels per module, black on white, and writes the picture
// to the system clipboard as image/png. A text too long for any version
// gives the quiet zone alone.
import { encode, ready, toCanvas } from './velmarqrcode/velmarqrcode.js';

const PIXELS_PER_MODULE = 4;
const QUIET_ZONE = 4;

const field = document.getElementById('Edit1');
const canvas = document.getElementById('Image1');
// How many writes the clipboard took and refused, and how many a newer
// change superseded, for whoever checks the page (its tests); nothing is
// shown.
const state = document.documentElement.dataset;
state.clipboardWrites = '0';
state.clipboardRefusals = '0';
state.clipboardSuperseded = '0';
const count = (name) => {
  state[name] = String(Number(state[name]) + 1);
};

// The package's own pixels, width and height apart, black on white: the
// same rule as the window's bitmap and tavrik-encode's PNG. A text too long
// for any symbol, also one refused by its length, is the quiet zone alone,
// as in the window.
function paint(text) {
  const symbol = encode(text, { encoding: 'shift-jis', level: 'L', quietZone: QUIET_ZONE, tooLong: 'empty' });
  toCanvas(canvas, symbol, { scale: PIXELS_PER_MODULE });
  state.version = String(symbol.version);
}

// The canvas's picture as it is now: toBlob takes the pixels at the call,
// whenever its callback comes.
function pictureBlob() {
  return new Promise((resolve, reject) => {
    canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error('no picture'))), 'image/png');
  });
}

class Superseded extends Error {}

// The window's rule: a newer change supersedes any write still in
// progress. Each write's picture is handed over only after the write before
// it has ended, and only while no newer change has come; so, whatever order
// the pictures finish in, an older one never lands after a newer one.
let latest = 0;
let previous = Promise.resolve();

// The write starts inside the change, where the browser still sees the
// user's action; the picture follows as a promise. A browser that refuses
// (no permission, no secure context, no user action yet) leaves the page as
// it is, and the next change tries again.
async function copyToClipboard() {
  latest += 1;
  const change = latest;
  const blob = pictureBlob();
  const before = previous;
  const picture = Promise.all([blob, before]).then(([png]) => {
    if (change !== latest) throw new Superseded();
    return png;
  });
  picture.catch(() => {}); // its refusal is the write's, counted below
  const write = writePicture(picture);
  previous = write;
  await write;
}

async function writePicture(picture) {
  try {
    if (!window.isSecureContext || !navigator.clipboard || typeof ClipboardItem !== 'function') {
      throw new Error('no asynchronous clipboard here');
    }
    let item;
    try {
      item = new ClipboardItem({ 'image/png': picture });
    } catch {
      item = new ClipboardItem({ 'image/png': await picture }); // no promises in ClipboardItem
    }
    await navigator.clipboard.write([item]);
    count('clipboardWrites');
  } catch {
    // A superseded picture may fail the write under another name.
    const superseded = await picture.then(() => false, (error) => error instanceof Superseded);
    count(superseded ? 'clipboardSuperseded' : 'clipboardRefusals');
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
