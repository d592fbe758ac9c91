// velmarqrcode: the Velmar QR Code encoder (ISO/IEC 18004; Micro QR, and
// rMQR after ISO/IEC 23941), the library behind Tavrik, compiled to
// WebAssembly for Node and browsers.
//
//   import { encode, toSVG, ready } from 'velmarqrcode';
//   await ready;                                       // browsers; Node needs no wait
//   const symbol = encode('QRコードにしたい文字列');
//   symbol.isDark(row, col);
//
// The WebAssembly is velmarqrcode.wasm, beside this file: Node reads and
// compiles it synchronously as the package is imported (load-node.js),
// browsers fetch it and compile it while it streams (load.js). The PNG
// writer is a module of its own, loaded by velmarqrcode/png (png.js).
import { lent } from './internal.js';
import { load } from './load.js';

// The module's exports under the names the code below calls, its memory's
// views taken anew after the memory grew (growing replaces the buffer).
function moduleOf(instance) {
  const { exports } = instance;
  const module = {};
  for (const [name, value] of Object.entries(exports)) module[`_${name}`] = value;
  const views = new Map();
  const view = (Type) => {
    const { buffer } = exports.memory;
    let held = views.get(Type);
    if (held === undefined || held.buffer !== buffer) {
      held = new Type(buffer);
      views.set(Type, held);
    }
    return held;
  };
  Object.defineProperties(module, {
    HEAPU8: { get: () => view(Uint8Array) },
    HEAPU16: { get: () => view(Uint16Array) },
    HEAP32: { get: () => view(Int32Array) },
  });
  // The C++ static constructors.
  exports._initialize();
  return module;
}

// What a module may ask of its host: its growth (nothing to do, the views
// follow) and an exit, which only an abort makes (a memory that cannot
// grow). JavaScript sees a number, as from a C++ throw.
const stopped = (code) => {
  throw code;
};
const IMPORTS = {
  env: { emscripten_notify_memory_growth() {} },
  wasi_snapshot_preview1: { proc_exit: stopped, fd_write: stopped, fd_close: stopped, fd_seek: stopped },
};

// png.js loads its own module alike, with env's functions added.
function instantiate(file, env = {}) {
  const instance = load(file, { ...IMPORTS, env: { ...IMPORTS.env, ...env } });
  return instance instanceof Promise ? instance.then(moduleOf) : moduleOf(instance);
}

let wasm = null;

const utf8 = new TextDecoder();

// A NUL-terminated string the module handed out.
function cString(at) {
  const heap = wasm.HEAPU8;
  const end = heap.indexOf(0, at);
  return utf8.decode(heap.subarray(at, end));
}

// The text into the module's buffer (the text's, unless another is given)
// as UTF-16 code units; false, nothing written, for a text longer than the
// buffer takes (LONGEST_TEXT).
function putText(text, buffer = wasm._velmar_text_buffer) {
  const at = buffer(text.length);
  if (at === 0) return false;
  // Taken after the call: the memory may have grown, which replaces the views.
  const units = wasm.HEAPU16;
  for (let i = 0, j = at >>> 1; i < text.length; i += 1, j += 1) units[j] = text.charCodeAt(i);
  return true;
}

function checkLength(text, caller) {
  if (wasm === null) throw new Error(`${caller}: the WebAssembly module is still loading; await ready first`);
  if (text.length > LONGEST_TEXT) {
    throw new RangeError(`${caller}: the text is ${text.length} UTF-16 code units long; `
      + `no symbol or sequence holds more than ${LONGEST_TEXT}`);
  }
}

// Names the library gives for 0, 1, 2... up to the first that names nothing.
function namesOf(nameOf) {
  const names = [];
  for (let name = cString(nameOf(0)); name !== ''; name = cString(nameOf(names.length))) names.push(name);
  return names;
}

// Each name the library gives, with its number.
const numbered = (nameOf) => Object.fromEntries(namesOf(nameOf).map((name, ordinal) => [name, ordinal]));

// The module's tables, read once it is loaded.
let LONGEST_TEXT, ENCODING_NAMES, ENCODINGS, LEVEL_NAMES, LEVEL_BITS, LEVELS_IN_ORDER;
let FAMILY_NAMES, FAMILY_FIELDS, FAMILIES, RMQR, MODES;
let F, FACT_COUNT, FLAG_NAMES, FLAGS, FLAG_DEFAULTS, FLAG_NEEDS, PNG, SVG, RGBA;
/** The names `encode` accepts as `encoding`. */
export let encodings = Object.freeze([]);
/** The names `encode` accepts as `level`, from the lowest. */
export let levels = Object.freeze([]);
/** The names `encode` accepts as `symbol`. */
export let symbols = Object.freeze([]);

function setUp(module) {
  wasm = module;
  // The longest text a symbol or sequence of any family could hold, in UTF-16
  // code units (16 version 40 symbols of digits); a longer one is refused by
  // its length before it enters the module.
  LONGEST_TEXT = wasm._velmar_longest_text();
  // The encoding options by the names tavrik-encode uses, at their ordinals.
  ENCODING_NAMES = namesOf(wasm._velmar_encoding_name);
  ENCODINGS = new Map(ENCODING_NAMES.map((name, ordinal) => [name, ordinal]));

  // The levels in the order L, M, Q, H, each with the format bits the symbol
  // carries for it.
  LEVEL_NAMES = [];
  LEVEL_BITS = new Map();
  for (let bits = 0; bits < 4; bits += 1) {
    const name = String.fromCharCode(wasm._velmar_level_name(bits));
    LEVEL_NAMES[bits] = name;
    LEVEL_BITS.set(name, bits);
  }
  LEVELS_IN_ORDER = [...LEVEL_BITS.keys()].sort(
    (a, b) => wasm._velmar_level_ordinal(LEVEL_BITS.get(a)) - wasm._velmar_level_ordinal(LEVEL_BITS.get(b)));

  // The families and what each has, by the library's names for it (sizes,
  // masks, quietZone; eci, gs1 and sequence 1 or 0).
  FAMILY_NAMES = namesOf(wasm._velmar_family_name);
  FAMILY_FIELDS = namesOf(wasm._velmar_family_field_name);
  FAMILIES = FAMILY_NAMES.map((name, ordinal) => {
    const facts = Object.fromEntries(FAMILY_FIELDS.map((field, i) => [field, wasm._velmar_family_fact(ordinal, i)]));
    const heights = new Set();
    for (let v = 1; v <= facts.sizes; v += 1) heights.add(wasm._velmar_size_height(ordinal, v));
    return { name, ...facts, heights: [...heights].sort((a, b) => a - b) };
  });
  // The one family whose height is chosen apart from its width.
  RMQR = FAMILY_NAMES.indexOf('rmqr');

  MODES = namesOf(wasm._velmar_mode_name);

  encodings = Object.freeze([...ENCODING_NAMES]);
  levels = Object.freeze([...LEVELS_IN_ORDER]);
  symbols = Object.freeze([...FAMILY_NAMES]);

  // The positions of velmar_facts, by the facts' names.
  F = numbered(wasm._velmar_fact_name);
  FACT_COUNT = Object.keys(F).length;
  // velmar_encode's flags: each option's bit, by its name (boost, eci, gs1,
  // gs1Associations, gs1DigitalLink); the bit is set when the option is not
  // its default. Each option's default and the flag it belongs to.
  FLAG_NAMES = namesOf(wasm._velmar_flag_name);
  FLAGS = Object.fromEntries(FLAG_NAMES.map((name, place) => [name, 1 << place]));
  FLAG_DEFAULTS = Object.fromEntries(FLAG_NAMES.map((name, place) => [name, wasm._velmar_flag_default(place) === 1]));
  FLAG_NEEDS = Object.fromEntries(FLAG_NAMES.map((name, place) => [name, cString(wasm._velmar_flag_needs(place))]));
  // velmar_picture's formats, by the library's names for them.
  ({ png: PNG, svg: SVG, rgba: RGBA } = numbered(wasm._velmar_format_name));
}

const sizeName = (family, version) => cString(wasm._velmar_size_name(family, version));
const quoted = (value) => (typeof value === 'string' ? JSON.stringify(value) : String(value));

/**
 * A finished symbol with its quiet zone. Rows and columns count over the
 * whole area, from 0 at the top left.
 */
export class QRSymbol {
  constructor(modules, facts, quietZone, levelBits, gs1Error) {
    /** Modules across and down, the quiet zone included (an rMQR symbol is wider than high). */
    this.width = facts[F.width];
    this.height = facts[F.height];
    /** The width: modules on each side of a square symbol. */
    this.size = this.width;
    this.quietZone = quietZone;
    /** 'qr', 'micro' or 'rmqr'. */
    this.symbol = FAMILY_NAMES[facts[F.family]];
    /** The size in the family's count (QR 1 to 40, M1 to M4 1 to 4, rMQR 1 to 32); -1 without a symbol. */
    this.version = facts[F.version];
    /** The data mask (QR 0 to 7, Micro QR 0 to 3, rMQR 0); -1 without a symbol. */
    this.mask = facts[F.mask];
    /** The symbol's level: the one asked for, or higher under boost. */
    this.level = LEVEL_NAMES[facts[F.levelBits] >= 0 ? facts[F.levelBits] : levelBits];
    /** The mode carrying the data ('numeric', 'alphanumeric', 'byte', 'kanji'). */
    this.mode = MODES[facts[F.mode]] ?? 'unknown';
    /** The encoding in effect: 'auto' resolves to the one it chose. */
    this.encoding = ENCODING_NAMES[facts[F.encoding]] ?? 'unknown';
    /** Characters the encoding's filter left out (numeric, alphanumeric, latin-1). */
    this.droppedCharacters = facts[F.dropped];
    /** Characters the character set lacks, each replaced ('?' in Shift-JIS, U+FFFD in UTF-8). */
    this.replacedCharacters = facts[F.replaced];
    /** Bytes (byte mode) or characters after conversion, and the most the largest size allowed holds. */
    this.payloadSize = facts[F.payloadSize];
    this.payloadCapacity = facts[F.payloadCapacity];
    /** Bits of the data segments, and of the largest size allowed at this level. */
    this.dataBits = facts[F.dataBits];
    this.capacityBits = facts[F.capacityBits];
    /** The size payloadCapacity and capacityBits speak of: the largest allowed, or the one fixed. */
    this.capacityVersion = facts[F.capacityVersion];
    /** The ECI designator the symbol starts with (3, 20, 26), 0 for none. */
    this.eciDesignator = facts[F.eci];
    /** A refused GS1 element string: where (in UTF-16 units) and why; null otherwise. */
    this.gs1Error = gs1Error;
    /** Structured append: position (1 to 16), count and parity; 0 for a symbol on its own. */
    this.sequencePosition = facts[F.sequencePosition];
    this.sequenceTotal = facts[F.sequenceTotal];
    this.sequenceParity = facts[F.sequenceParity];
    /** No size holds the text: the area is the quiet zone alone, all light. */
    this.tooLong = this.version < 0 && gs1Error === null;
    /** Row by row, one byte per module: 1 dark, 0 light. */
    this.modules = modules;
    Object.freeze(this);
  }

  /** The size's name: '2', 'M3', 'R13x77'; '' without a symbol. */
  get sizeName() {
    return this.version < 0 ? '' : sizeName(FAMILY_NAMES.indexOf(this.symbol), this.version);
  }

  /** Whether the module at row, col is dark; anything outside the area is light. */
  isDark(row, col) {
    if (!Number.isInteger(row) || !Number.isInteger(col)) return false;
    if (row < 0 || col < 0 || row >= this.height || col >= this.width) return false;
    return this.modules[row * this.width + col] === 1;
  }
}

// The family and version the options ask for (symbol, version).
function sizeOf(options, fail) {
  let family = -1;
  const { symbol } = options;
  if (symbol !== undefined) {
    family = FAMILY_NAMES.indexOf(symbol);
    if (family < 0) throw fail(`unknown symbol ${quoted(symbol)}; use ${FAMILY_NAMES.join(', ')}`);
  }
  let version = 0;
  const asked = options.version;
  if (typeof asked === 'string') {
    const size = putText(asked) ? wasm._velmar_size_from_name() : -1;
    if (size < 0) throw fail(`no size is called ${quoted(asked)}`);
    if (family >= 0 && size >> 8 !== family) throw fail(`${quoted(asked)} is a ${FAMILY_NAMES[size >> 8]} size, not ${symbol}`);
    family = size >> 8;
    version = size & 0xff;
  }
  if (family < 0) family = 0;
  const facts = FAMILIES[family];
  if (asked !== undefined && typeof asked !== 'string') {
    if (!Number.isInteger(asked) || asked < 1 || asked > facts.sizes) {
      const first = sizeName(family, 1);
      const names = first === '1' ? '' : ` (${first} to ${sizeName(family, facts.sizes)}), or a size's name`;
      throw fail(`version must be 1 to ${facts.sizes} in ${facts.name}${names}`);
    }
    version = asked;
  }
  return { family, version, facts, named: () => (version > 0 ? sizeName(family, version) : facts.name) };
}

// The level's format bits: the one asked for, or the lowest the size has.
function levelOf(options, { family, version, named }, fail) {
  const hasLevel = (bits) => wasm._velmar_has_level(family, version, bits) === 1;
  const { level } = options;
  if (level === undefined) return LEVEL_BITS.get(LEVELS_IN_ORDER.find((name) => hasLevel(LEVEL_BITS.get(name))));
  const levelBits = LEVEL_BITS.get(level);
  if (levelBits === undefined) throw fail(`unknown level ${quoted(level)}; use ${LEVELS_IN_ORDER.join(', ')}`);
  if (!hasLevel(levelBits)) {
    const has = LEVELS_IN_ORDER.filter((name) => hasLevel(LEVEL_BITS.get(name)));
    throw fail(`${named()} has no level ${level}; it has ${has.join(', ')}`);
  }
  return levelBits;
}

function maskOf(options, facts, fail) {
  if (options.mask === undefined) return -1;
  const { mask } = options;
  if (!Number.isInteger(mask) || mask < 0 || mask >= facts.masks) {
    throw fail(`mask must be ${facts.masks > 1 ? `0 to ${facts.masks - 1}` : '0'} in ${facts.name}`);
  }
  return mask;
}

// The flags the options set; a family fact of a flag's name says whether
// the family allows it. gs1DigitalLink may be a stem, which means true.
function flagsOf(options, facts, fail) {
  let flags = 0;
  for (const [name, bit] of Object.entries(FLAGS)) {
    const given = options[name];
    const stem = bit === FLAGS.gs1DigitalLink && typeof given === 'string';
    const value = stem ? true : given;
    if (value === undefined || value === FLAG_DEFAULTS[name]) continue;
    if (typeof value !== 'boolean') throw fail(`${name} must be true or false${bit === FLAGS.gs1DigitalLink ? ', or a stem' : ''}`);
    if (facts[name] === 0) throw fail(`${facts.name} has no ${name}`);
    const needs = FLAG_NEEDS[name];
    if (needs !== '' && options[needs] !== true) throw fail(`${name} is an option of ${needs}`);
    flags |= bit;
  }
  if ((flags & FLAGS.eci) !== 0 && (flags & FLAGS.gs1) !== 0) throw fail('a GS1 symbol carries no ECI');
  return flags;
}

function heightOf(options, { family, version, facts, named }, fail) {
  if (options.height === undefined) return 0;
  const { height } = options;
  if (family !== RMQR) throw fail('height is chosen for rmqr symbols only');
  if (!facts.heights.includes(height)) throw fail(`height must be one of ${facts.heights.join(', ')}`);
  if (version > 0 && wasm._velmar_size_height(family, version) !== height) {
    throw fail(`${named()} is not ${height} modules high`);
  }
  return height;
}

// What the options ask for, checked in this order; throws as encode says.
// Names resolve through the library before the text goes into the module's
// buffer.
function requestOf(options, caller) {
  if (options === null || typeof options !== 'object') throw new TypeError(`${caller}: options must be an object`);
  const fail = (message) => new RangeError(`${caller}: ${message}`);
  const size = sizeOf(options, fail);
  const { family, version, facts } = size;
  const levelBits = levelOf(options, size, fail);
  const mask = maskOf(options, facts, fail);
  const flags = flagsOf(options, facts, fail);
  const height = heightOf(options, size, fail);
  const quietZone = options.quietZone === undefined ? facts.quietZone : options.quietZone;
  if (!Number.isInteger(quietZone) || quietZone < 0 || quietZone > 100) {
    throw fail('quietZone must be a whole number from 0 to 100');
  }
  const encodingName = options.encoding === undefined ? 'shift-jis' : options.encoding;
  const encoding = ENCODINGS.get(encodingName);
  if (encoding === undefined) throw fail(`unknown encoding ${quoted(encodingName)}; use ${ENCODING_NAMES.join(', ')}`);
  const stem = typeof options.gs1DigitalLink === 'string' ? options.gs1DigitalLink : '';
  if (stem.length > LONGEST_TEXT) throw fail('gs1DigitalLink: the stem is longer than any symbol holds');
  return { encoding, levelBits, quietZone, family, version, mask, flags, height, stem };
}

// Runs an encoding of the text; the one thing the encoder can throw is that
// its memory (2 GiB at most) is full.
function run(text, caller, call) {
  checkLength(text, caller);
  try {
    putText(text);
    return call();
  } catch (error) {
    if (typeof error === 'number') throw new RangeError(`${caller}: the text does not fit in memory`);
    throw error;
  }
}

// What the module published for each symbol encode made, out of the
// caller's reach: the pictures draw from this alone. A symbol it lacks (one
// made by hand, an Object.create of a real one) is no symbol of ours.
const PUBLISHED = new WeakMap();

// The symbol the module published last.
function published(request) {
  const factsAt = wasm._velmar_facts() >>> 2;
  const facts = wasm.HEAP32.slice(factsAt, factsAt + FACT_COUNT);
  const modulesAt = wasm._velmar_modules();
  const modules = wasm.HEAPU8.slice(modulesAt, modulesAt + facts[F.width] * facts[F.height]);
  const gs1Error = facts[F.gs1Error] === 0 ? null
    : Object.freeze({ position: facts[F.gs1ErrorPosition], message: cString(wasm._velmar_gs1_message()) });
  const symbol = new QRSymbol(modules, facts, request.quietZone, request.levelBits, gs1Error);
  PUBLISHED.set(symbol, {
    modules: modules.slice(), width: facts[F.width], height: facts[F.height],
    quietZone: request.quietZone, version: facts[F.version],
  });
  return symbol;
}

// The area of a symbol encode made, as the module published it; a
// TypeError for anything else, and for a symbol whose modules were changed
// since (the object is frozen, its bytes are not).
function publishedArea(symbol, caller) {
  const area = PUBLISHED.get(symbol);
  if (area === undefined) throw new TypeError(`${caller}: symbol must come from encode`);
  const { modules } = symbol;
  if (modules.length !== area.modules.length || modules.some((m, i) => m !== area.modules[i])) {
    throw new TypeError(`${caller}: the symbol's modules were changed after encode`);
  }
  return area;
}

/**
 * Encodes text as one symbol of the QR family; see velmarqrcode.d.ts for
 * the options. Any string is accepted, unpaired surrogates included; a text
 * no size holds gives a symbol with tooLong set, a GS1 string refused one
 * with gs1Error. Throws a TypeError when text is not a string and a
 * RangeError for an option out of its range or one the family lacks, and
 * for a text longer than any symbol or sequence could hold (113424 UTF-16
 * code units), refused by its length alone.
 */
export function encode(text, options = {}) {
  if (typeof text !== 'string') throw new TypeError('encode: text must be a string');
  checkLength(text, 'encode');
  const r = requestOf(options, 'encode');
  const width = run(text, 'encode', () => {
    putText(r.stem, wasm._velmar_stem_buffer);
    return wasm._velmar_encode(r.encoding, r.levelBits, r.quietZone, r.family, r.version, r.mask, r.flags, r.height);
  });
  // Every option was checked above but the stem, which the library checks.
  if (width < 0) throw new RangeError(`encode: gs1DigitalLink: ${cString(wasm._velmar_gs1_message())}`);
  return published(r);
}

/**
 * Structured append: text over options.parts QR Code symbols (2 to 16; the
 * fewest that hold it unless given), of one version and level, each with
 * its position, the count and the parity. Throws a RangeError when the text
 * cannot be split so (too long, fewer characters than parts), for GS1 and
 * for families without structured append, besides what encode throws.
 */
export function encodeSequence(text, options = {}) {
  if (typeof text !== 'string') throw new TypeError('encodeSequence: text must be a string');
  checkLength(text, 'encodeSequence');
  const r = requestOf(options, 'encodeSequence');
  // GS1 data opens with FNC1, which every piece would repeat.
  if ((r.flags & FLAGS.gs1) !== 0) throw new RangeError('encodeSequence: GS1 data goes in one symbol');
  if (!FAMILIES[r.family].sequence) throw new RangeError(`encodeSequence: ${FAMILY_NAMES[r.family]} has no structured append`);
  const parts = options.parts === undefined ? 0 : options.parts;
  if (!Number.isInteger(parts) || parts === 1 || parts < 0 || parts > 16) {
    throw new RangeError('encodeSequence: parts must be 2 to 16, or 0 for the fewest');
  }
  const count = run(text, 'encodeSequence', () => wasm._velmar_encode_sequence(r.encoding, r.levelBits,
    r.quietZone, r.family, r.version, r.mask, r.flags, parts));
  if (count <= 0) {
    const into = parts === 0 ? 'at most 16' : String(parts);
    throw new RangeError(`encodeSequence: the text does not split into ${into} symbols of this size and level`);
  }
  const sequence = [];
  for (let i = 0; i < count; i += 1) {
    wasm._velmar_sequence_symbol(i);
    sequence.push(published(r));
  }
  return sequence;
}

function option(options, name, fallback) {
  const value = options[name];
  return value === undefined ? fallback : value;
}

// '#rrggbb' or '#rrggbbaa' ('#' optional) as ARGB, as tavrik-encode reads
// its colours.
function argb(colour, name, caller) {
  const m = typeof colour === 'string' ? /^#?([0-9a-fA-F]{6})([0-9a-fA-F]{2})?$/.exec(colour) : null;
  if (m === null) throw new RangeError(`${caller}: ${name} must be a colour #RRGGBB or #RRGGBBAA`);
  const alpha = m[2] === undefined ? 0xff : parseInt(m[2], 16);
  return ((alpha << 24) | parseInt(m[1], 16)) >>> 0;
}


// The symbol as tavrik-encode's file of that format, through the picture
// layer compiled into the module (png.js's own for a PNG).
function picture(symbol, options, format, caller, module = wasm) {
  const area = publishedArea(symbol, caller);
  if (options === null || typeof options !== 'object') throw new TypeError(`${caller}: options must be an object`);
  const scale = option(options, 'scale', 4);
  if (!Number.isInteger(scale) || scale < 1 || scale > 64) {
    throw new RangeError(`${caller}: scale must be a whole number of pixels per module from 1 to 64`);
  }
  const foreground = argb(option(options, 'foreground', '#000000'), 'foreground', caller);
  const background = argb(option(options, 'background', '#ffffff'), 'background', caller);
  const dpi = format === PNG ? option(options, 'dpi', 0) : 0;
  if (!Number.isInteger(dpi) || dpi < 0 || dpi > 100000) {
    throw new RangeError(`${caller}: dpi must be a whole number from 1 to 100000, or 0 for none`);
  }
  if (area.width === 0) throw new RangeError(`${caller}: a symbol without modules has no picture`);
  const length = run('', caller, () => {
    const at = module._velmar_area_buffer(area.width, area.height);
    // Never more bytes than the module made room for.
    if (at === 0 || area.modules.length !== area.width * area.height) {
      throw new TypeError(`${caller}: symbol must come from encode`);
    }
    module.HEAPU8.set(area.modules, at);
    return module._velmar_picture(format, area.quietZone, area.version, scale, foreground, background, dpi);
  });
  const at = module._velmar_picture_data();
  if (length < 0) throw new RangeError(`${caller}: ${utf8.decode(module.HEAPU8.subarray(at, module.HEAPU8.indexOf(0, at)))}`);
  if (format === RGBA) {
    const data = new Uint8ClampedArray(module.HEAPU8.subarray(at, at + length));
    return { width: symbol.width * scale, height: symbol.height * scale, data };
  }
  return format === PNG ? module.HEAPU8.slice(at, at + length) : utf8.decode(module.HEAPU8.subarray(at, at + length));
}

/**
 * The symbol as an SVG document, the one tavrik-encode writes: one unit per
 * module, scale pixels per module on the page (4 unless given), foreground
 * on background ('#000000' on '#ffffff' unless given; an alpha of 00
 * leaves the background out).
 */
export function toSVG(symbol, options = {}) {
  return picture(symbol, options, SVG, 'toSVG');
}

// toPNG is png.js's, which hands its own module here.
function pictureAsPNG(symbol, options, caller, module) {
  return picture(symbol, options, PNG, caller, module);
}

/**
 * The symbol's pixels, those of toPNG's picture, as a canvas's ImageData
 * holds them: { width, height, data }, data a Uint8ClampedArray of R, G, B,
 * A bytes row by row, for new ImageData(data, width, height). Options as
 * toSVG's.
 */
export function toPixels(symbol, options = {}) {
  return picture(symbol, options, RGBA, 'toPixels');
}

// Node has the module at once; browsers once it has streamed in.
const loading = instantiate('velmarqrcode.wasm');
/** Resolves when encode and the rest can be called (at once in Node); rejects when the module fails to load. */
export const ready = loading instanceof Promise ? loading.then(setUp) : Promise.resolve(setUp(loading));
Object.assign(lent, { instantiate, ready, pictureAsPNG });
