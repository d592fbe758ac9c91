// velmarqrcode: the Velmar QR Code encoder (ISO/IEC 18004), the library
// behind Tavrik, compiled to WebAssembly for Node and browsers.
//
//   import { encode, toSVG, toPNG } from 'velmarqrcode';
//   const symbol = encode('QRコードにしたい文字列');   // Shift-JIS, level L, quiet zone 4
//   symbol.isDark(row, col);
//
// The WebAssembly module is inside velmarqrcode-wasm.js (base64), so the
// package needs no file of its own at run time: no fetch, no file path.
import createEncoder from './velmarqrcode-wasm.js';

const wasm = await createEncoder();

// The library's encoding options, by the names tavrik-encode uses; the value
// is the option's ordinal in TQRCodeEncoding.
const ENCODINGS = Object.freeze({
  auto: 0,
  numeric: 1,
  alphanumeric: 2,
  'latin-1': 3,
  'utf-8': 4,
  'utf-8-bom': 5,
  'shift-jis': 6,
  optimal: 7,
});
const ENCODING_NAMES = Object.keys(ENCODINGS);

// Format bits of each level, as the symbol carries them.
const LEVELS = Object.freeze({ L: 1, M: 0, Q: 3, H: 2 });
const MODES = ['terminator', 'numeric', 'alphanumeric', 'structured-append', 'byte', 'eci',
  'kanji', 'fnc1-first', 'fnc1-second', 'hanzi'];

/** The names `encode` accepts as `encoding`. */
export const encodings = Object.freeze([...ENCODING_NAMES]);
/** The names `encode` accepts as `level`. */
export const levels = Object.freeze(['L', 'M', 'Q', 'H']);

// The order in which velmar_facts lists the facts (VelmarWasm.cpp).
const FACT_COUNT = 11;

function option(options, name, fallback) {
  const value = options[name];
  return value === undefined ? fallback : value;
}

/**
 * A finished symbol with its quiet zone. Rows and columns count over the
 * whole area, from 0 at the top left.
 */
export class QRSymbol {
  constructor(modules, side, facts, quietZone, level) {
    /** Modules on each side, the quiet zone included. */
    this.size = side;
    /** The same as size (every QR Code symbol is square). */
    this.width = side;
    this.height = side;
    this.quietZone = quietZone;
    /** 1 to 40; -1 when the text is too long for any version. */
    this.version = facts[1];
    /** The data mask, 0 to 7; -1 when the text is too long. */
    this.mask = facts[2];
    this.level = level;
    /** The mode carrying the data ('numeric', 'alphanumeric', 'byte', 'kanji'). */
    this.mode = MODES[facts[3]] ?? 'unknown';
    /** The encoding in effect: 'auto' resolves to the one it chose. */
    this.encoding = ENCODING_NAMES[facts[4]] ?? 'unknown';
    /** Characters the encoding's filter left out (numeric, alphanumeric, latin-1). */
    this.droppedCharacters = facts[5];
    /** Characters the character set lacks, each replaced ('?' in Shift-JIS, U+FFFD in UTF-8). */
    this.replacedCharacters = facts[6];
    /** Bytes (byte mode) or characters after conversion, and the most a version-40 symbol holds. */
    this.payloadSize = facts[7];
    this.payloadCapacity = facts[8];
    /** Bits of the data segments, and of a version-40 symbol at this level. */
    this.dataBits = facts[9];
    this.capacityBits = facts[10];
    /** No version holds the text: the area is the quiet zone alone, all light. */
    this.tooLong = facts[1] < 0;
    /** Row by row, one byte per module: 1 dark, 0 light. */
    this.modules = modules;
    Object.freeze(this);
  }

  /** Whether the module at row, col is dark; anything outside the area is light. */
  isDark(row, col) {
    if (!Number.isInteger(row) || !Number.isInteger(col)) return false;
    if (row < 0 || col < 0 || row >= this.height || col >= this.width) return false;
    return this.modules[row * this.width + col] === 1;
  }
}

/**
 * Encodes text as one QR Code symbol.
 *
 * options.encoding: one of `encodings`, 'shift-jis' unless given.
 * options.level: 'L', 'M', 'Q' or 'H', 'L' unless given.
 * options.quietZone: a whole number of modules from 0 to 100, 4 unless given.
 *
 * Any string is accepted, unpaired surrogates included; a text no version
 * holds gives a symbol with tooLong set. Throws a TypeError when text is not
 * a string and a RangeError for an option out of its range.
 */
export function encode(text, options = {}) {
  if (typeof text !== 'string') throw new TypeError('encode: text must be a string');
  if (options === null || typeof options !== 'object') {
    throw new TypeError('encode: options must be an object');
  }
  const encoding = option(options, 'encoding', 'shift-jis');
  if (!Object.hasOwn(ENCODINGS, encoding)) {
    throw new RangeError(`encode: unknown encoding ${JSON.stringify(encoding)}; use ${ENCODING_NAMES.join(', ')}`);
  }
  const level = option(options, 'level', 'L');
  if (!Object.hasOwn(LEVELS, level)) {
    throw new RangeError(`encode: unknown level ${JSON.stringify(level)}; use L, M, Q or H`);
  }
  const quietZone = option(options, 'quietZone', 4);
  if (!Number.isInteger(quietZone) || quietZone < 0 || quietZone > 100) {
    throw new RangeError('encode: quietZone must be a whole number from 0 to 100');
  }

  let side;
  try {
    const at = wasm._velmar_text_buffer(text.length);
    // Taken after the call: the memory may have grown, which replaces the views.
    const units = wasm.HEAPU16;
    for (let i = 0, j = at >>> 1; i < text.length; i += 1, j += 1) units[j] = text.charCodeAt(i);
    side = wasm._velmar_encode(ENCODINGS[encoding], LEVELS[level], quietZone);
  } catch (error) {
    // The one thing the encoder can throw: its memory (2 GiB at most) is full.
    if (typeof error === 'number') throw new RangeError('encode: the text does not fit in memory');
    throw error;
  }
  const modulesAt = wasm._velmar_modules();
  const modules = wasm.HEAPU8.slice(modulesAt, modulesAt + side * side);
  const factsAt = wasm._velmar_facts() >>> 2;
  const facts = wasm.HEAP32.slice(factsAt, factsAt + FACT_COUNT);
  return new QRSymbol(modules, side, facts, quietZone, level);
}

function scaleOf(options, fallback) {
  const scale = option(options, 'scale', fallback);
  if (!Number.isInteger(scale) || scale < 1 || scale > 64) {
    throw new RangeError('scale must be a whole number of pixels per module from 1 to 64');
  }
  return scale;
}

// '#rrggbb' or '#rrggbbaa' to the SVG fill attributes, as tavrik-encode writes them.
function fill(colour, name) {
  const m = typeof colour === 'string' ? /^#?([0-9a-fA-F]{6})([0-9a-fA-F]{2})?$/.exec(colour) : null;
  if (m === null) throw new RangeError(`${name} must be a colour #RRGGBB or #RRGGBBAA`);
  const alpha = m[2] === undefined ? 255 : parseInt(m[2], 16);
  let out = `fill="#${m[1].toLowerCase()}"`;
  if (alpha !== 255) out += ` fill-opacity="${Number((alpha / 255).toPrecision(4))}"`;
  return { attributes: out, alpha };
}

/**
 * The symbol as an SVG document: one unit per module, scale pixels per
 * module on the page (4 unless given), foreground on background
 * ('#000000' on '#ffffff' unless given; an alpha of 00 leaves the
 * background out).
 */
export function toSVG(symbol, options = {}) {
  if (!(symbol instanceof QRSymbol)) throw new TypeError('toSVG: symbol must come from encode');
  const scale = scaleOf(options, 4);
  const ink = fill(option(options, 'foreground', '#000000'), 'foreground');
  const paper = fill(option(options, 'background', '#ffffff'), 'background');
  const n = symbol.size;
  const px = n * scale;
  const parts = [
    '<?xml version="1.0" encoding="UTF-8"?>\n',
    `<svg xmlns="http://www.w3.org/2000/svg" version="1.1" width="${px}" height="${px}"`,
    ` viewBox="0 0 ${n} ${n}" shape-rendering="crispEdges">\n`,
  ];
  if (paper.alpha !== 0) parts.push(`<rect width="${n}" height="${n}" ${paper.attributes}/>\n`);
  parts.push(`<path ${ink.attributes} d="`);
  // One horizontal run of dark modules per subpath, on whole module coordinates.
  for (let r = 0; r < n; r += 1) {
    for (let c = 0; c < n;) {
      if (symbol.modules[r * n + c] !== 1) {
        c += 1;
        continue;
      }
      let end = c;
      while (end < n && symbol.modules[r * n + end] === 1) end += 1;
      parts.push(`M${c} ${r}h${end - c}v1h-${end - c}z`);
      c = end;
    }
  }
  parts.push('"/>\n</svg>\n');
  return parts.join('');
}

let crcTable = null;
function crc32(bytes, start, end) {
  if (crcTable === null) {
    crcTable = new Uint32Array(256);
    for (let n = 0; n < 256; n += 1) {
      let c = n;
      for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      crcTable[n] = c >>> 0;
    }
  }
  let c = 0xffffffff;
  for (let i = start; i < end; i += 1) c = crcTable[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const out = new Uint8Array(12 + data.length);
  const view = new DataView(out.buffer);
  view.setUint32(0, data.length);
  for (let i = 0; i < 4; i += 1) out[4 + i] = type.charCodeAt(i);
  out.set(data, 8);
  view.setUint32(8 + data.length, crc32(out, 4, 8 + data.length));
  return out;
}

async function deflate(bytes) {
  const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

/**
 * The symbol as a PNG file at scale pixels per module (4 unless given),
 * black on white in one bit per pixel: the picture the Tavrik window puts
 * on the clipboard. Resolves to the file's bytes. Compression is the
 * platform's (CompressionStream, in browsers and in Node 18 and later).
 */
export async function toPNG(symbol, options = {}) {
  if (!(symbol instanceof QRSymbol)) throw new TypeError('toPNG: symbol must come from encode');
  const scale = scaleOf(options, 4);
  const side = symbol.size * scale;
  if (side === 0) throw new RangeError('toPNG: a symbol without modules has no picture');
  const stride = 1 + Math.ceil(side / 8);
  const raw = new Uint8Array(stride * side);  // filter type 0 (none) on every row
  const row = new Uint8Array(stride);
  for (let r = 0; r < symbol.size; r += 1) {
    row.fill(0);
    for (let x = 0; x < side; x += 1) {
      // 1 is white in a one-bit grey PNG.
      if (symbol.modules[r * symbol.size + Math.floor(x / scale)] !== 1) row[1 + (x >> 3)] |= 0x80 >> (x & 7);
    }
    for (let k = 0; k < scale; k += 1) raw.set(row, (r * scale + k) * stride);
  }
  const header = new Uint8Array(13);
  const view = new DataView(header.buffer);
  view.setUint32(0, side);
  view.setUint32(4, side);
  header.set([1, 0, 0, 0, 0], 8);  // bit depth 1, grey, deflate, adaptive filtering, no interlace
  const parts = [
    Uint8Array.of(0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a),
    chunk('IHDR', header),
    chunk('IDAT', await deflate(raw)),
    chunk('IEND', new Uint8Array(0)),
  ];
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.length;
  }
  return out;
}
