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
// writer is a module of its own, loaded by velmarqrcode/png (png.js), and
// GS1 is in velmarqrcode/gs1 (gs1.js, this file with velmarqrcode-gs1.wasm).
import { lend, PUBLISHED } from './internal.js';
import { codePage, load } from './load.js';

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

// The module of the file (its browsers' URL from url()); png.js loads its
// own alike, with env's functions added.
function instantiate(file, url, env = {}) {
  const instance = load(file, { ...IMPORTS, env: { ...IMPORTS.env, ...env } }, url);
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

// The module is there: at once in Node, after ready in browsers.
function loaded(caller) {
  if (wasm === null) throw failure(Error, caller, NOT_READY, 'the WebAssembly module is still loading; await ready first');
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
let GS1_BUILT, F, FACT_COUNT, FLAG_NAMES, FLAGS, FLAG_DEFAULTS, FLAG_NEEDS, PNG, SVG, RGBA, REASONS, REASON_ITEMS;
/** The names `encode` accepts as `encoding`. */
export let encodings = Object.freeze([]);
/** The names `encode` accepts as `level`, from the lowest. */
export let levels = Object.freeze([]);
/** The names `encode` accepts as `symbol`. */
export let symbols = Object.freeze([]);

// Code page 932 as the platform's Shift-JIS decoder reads it (the loader
// passes the decoder, codePage): each form into forms at its code point,
// where two forms read alike the first outside rows ED and EE, as code page
// 932 writes. Each code is followed by a newline, so that one call decodes
// them all and an undecodable code spoils no other.
function fillForms(forms, decoder) {
  const codes = [];
  for (let code = 0xa1; code < 0xe0; code += 1) codes.push(code);
  for (let lead = 0x81; lead < 0xfd; lead += lead === 0x9f ? 0x41 : 1) {
    for (let trail = 0x40; trail < 0xfd; trail += trail === 0x7e ? 2 : 1) codes.push((lead << 8) | trail);
  }
  const bytes = new Uint8Array(3 * codes.length);
  let n = 0;
  for (const code of codes) {
    if (code > 0xff) bytes[n++] = code >> 8;
    bytes[n++] = code & 0xff;
    bytes[n++] = 10;
  }
  const text = decoder.decode(bytes.subarray(0, n));
  for (let i = 0, at = 0; i < codes.length; i += 1) {
    const end = text.indexOf('\n', at);
    const point = text.charCodeAt(at);
    const held = forms[point];
    if (end === at + 1 && point !== 0xfffd && (held === 0 || (held >= 0xed40 && held < 0xef00))) {
      forms[point] = codes[i];
    }
    at = end + 1;
  }
}

function setUpCodePage() {
  const at = wasm._velmar_code_page_buffer();
  codePage(new Uint16Array(wasm.HEAPU8.buffer, at, 0x10000), fillForms);
  if (!wasm._velmar_code_page_load()) throw new Error("velmarqrcode: this platform's Shift-JIS decoder is not code page 932");
}

function setUp(module) {
  wasm = module;
  setUpCodePage();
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
  setUpReasons();
  // velmarqrcode.wasm is linked without GS1, velmarqrcode-gs1.wasm with it.
  GS1_BUILT = wasm._velmar_gs1_built() === 1;
}

// Why a call made no symbol, by the library's stable codes ('NONE' first),
// and what a refusal speaks of; the codes this file tells apart must be
// among them.
function setUpReasons() {
  REASONS = namesOf(wasm._velmar_reason_code);
  REASON_ITEMS = namesOf(wasm._velmar_reason_item_name);
  for (const code of [NONE, TOO_LONG, OUT_OF_RANGE, NOT_CARRIED, GS1_FAULT, GS1_NOT_BUILT]) {
    if (!REASONS.includes(code)) throw new Error(`velmarqrcode: the module has no reason ${code}`);
  }
}

const sizeName = (family, version) => cString(wasm._velmar_size_name(family, version));

// A value in a message, whatever it is: never converted by the engine, which
// throws for objects without a primitive value and for symbols in strings.
function quoted(value) {
  if (typeof value === 'string') return JSON.stringify(value);
  if (value === null || ['number', 'boolean', 'undefined', 'bigint'].includes(typeof value)) return String(value);
  return { symbol: 'a symbol', function: 'a function' }[typeof value] ?? 'an object';
}

// The library's reasons this file tells apart (setUp checks the module has
// them).
const [NONE, TOO_LONG, OUT_OF_RANGE, NOT_CARRIED, GS1_FAULT, GS1_NOT_BUILT] = ['NONE', 'TOO_LONG', 'OUT_OF_RANGE',
  'NOT_CARRIED', 'GS1_FAULT', 'GS1_NOT_BUILT'];
// The code of a TypeError: an argument of the wrong kind, which no reason
// of the library's covers (the library takes numbers only).
const INVALID_ARGUMENT = 'INVALID_ARGUMENT';

// An error of the package: the caller's name before the message, a stable
// code, and the numbers it speaks of as properties.
function failure(Type, caller, code, message, details = {}) {
  return Object.assign(new Type(`${caller}: ${message}`), { code }, details);
}
// A call in a browser before ready: no reason of the library's, which has not loaded.
const NOT_READY = 'NOT_READY';
const typeFailure = (caller, message, details) => failure(TypeError, caller, INVALID_ARGUMENT, message, details);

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
    /** Kept from the first releases: a refused GS1 string throws now, so always null. */
    this.gs1Error = gs1Error;
    /** Structured append: position (1 to 16), count and parity; 0 for a symbol on its own. */
    this.sequencePosition = facts[F.sequencePosition];
    this.sequenceTotal = facts[F.sequenceTotal];
    this.sequenceParity = facts[F.sequenceParity];
    /** No size holds the text (asked for with tooLong: 'empty'): the quiet zone alone, all light. */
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

// ---------------------------------------------------------------- options

// What each option takes, for the message of a TypeError when it is given
// an object, a function or a symbol instead (color alone takes an object).
const TAKES = {
  encoding: 'a name', symbol: 'a name', version: 'a number or a size\'s name', height: 'a number',
  level: 'a name', errorCorrectionLevel: 'a name', mask: 'a number', boost: 'true or false',
  eci: 'true or false', gs1: 'true or false', gs1Associations: 'true or false',
  gs1DigitalLink: 'true, false or a stem', quietZone: 'a number', margin: 'a number',
  tooLong: '\'throw\' or \'empty\'', parts: 'a number', scale: 'a number', width: 'a number',
  foreground: 'a colour', background: 'a colour', dpi: 'a number', color: 'an object', dark: 'a colour',
  light: 'a colour', invert: 'true or false',
};
const REQUEST_OPTIONS = ['encoding', 'symbol', 'version', 'height', 'level', 'errorCorrectionLevel', 'mask',
  'boost', 'eci', 'gs1', 'gs1Associations', 'gs1DigitalLink', 'quietZone', 'margin'];
const ENCODE_OPTIONS = new Set([...REQUEST_OPTIONS, 'tooLong']);
const SEQUENCE_OPTIONS = new Set([...REQUEST_OPTIONS, 'parts']);
const PICTURE_OPTIONS = new Set(['scale', 'width', 'foreground', 'background', 'color']);
const PNG_OPTIONS = new Set([...PICTURE_OPTIONS, 'dpi']);
const COLOR_OPTIONS = new Set(['dark', 'light']);
const TERMINAL_OPTIONS = new Set(['invert']);

// The options as a plain object, read once: an option of the object's own
// that the call does not know, a getter or a proxy that throws, and an
// object where a primitive belongs give the package's TypeError, and
// nothing read later can change under the checks. The known options are
// read as properties, so an options object may inherit them.
function readOptions(options, known, caller, what = 'options') {
  if (options === undefined) return {};
  if (options === null || typeof options !== 'object') throw typeFailure(caller, `${what} must be an object`);
  let names;
  try {
    names = Object.keys(options);
  } catch {
    throw typeFailure(caller, `${what} cannot be read`);
  }
  const unknown = names.find((name) => !known.has(name));
  if (unknown !== undefined) throw typeFailure(caller, `unknown option ${JSON.stringify(unknown)}`, { option: unknown });
  const read = {};
  for (const name of known) {
    let value;
    try {
      value = options[name];
    } catch {
      throw typeFailure(caller, `option ${name} cannot be read`, { option: name });
    }
    if (value === undefined) continue;
    const primitive = value === null || (typeof value !== 'object' && typeof value !== 'function');
    if (name === 'color' ? primitive : !primitive || typeof value === 'symbol') {
      throw typeFailure(caller, `${name} must be ${TAKES[name]}, not ${quoted(value)}`, { option: name });
    }
    read[name] = value;
  }
  return read;
}

// The one value of an option that has two names (qrcode's beside ours);
// both given must agree.
function eitherName(options, name, other, caller, same = (a, b) => a === b) {
  const value = options[name];
  const alias = options[other];
  if (value !== undefined && alias !== undefined && !same(value, alias)) {
    throw typeFailure(caller, `${name} and ${other} are one option given twice, ${quoted(value)} and ${quoted(alias)}`,
      { option: other });
  }
  return value !== undefined ? value : alias;
}

// A RangeError of an option, with the library's code for it: OUT_OF_RANGE
// for a value outside what the option takes, NOT_CARRIED for what the
// family or the size lacks.
const optionFailure = (caller) => (code, option, message, details = {}) => failure(RangeError, caller, code,
  message, { option, ...details });

// The family and version the options ask for (symbol, version).
function sizeOf(options, fail) {
  let family = -1;
  const { symbol } = options;
  if (symbol !== undefined) {
    family = FAMILY_NAMES.indexOf(symbol);
    if (family < 0) throw fail(OUT_OF_RANGE, 'symbol', `unknown symbol ${quoted(symbol)}; use ${FAMILY_NAMES.join(', ')}`);
  }
  let version = 0;
  const asked = options.version;
  if (typeof asked === 'string') {
    const size = putText(asked) ? wasm._velmar_size_from_name() : -1;
    if (size < 0) throw fail(OUT_OF_RANGE, 'version', `no size is called ${quoted(asked)}`);
    if (family >= 0 && size >> 8 !== family) {
      throw fail(NOT_CARRIED, 'version', `${quoted(asked)} is a ${FAMILY_NAMES[size >> 8]} size, not ${symbol}`);
    }
    family = size >> 8;
    version = size & 0xff;
  }
  if (family < 0) family = 0;
  const facts = FAMILIES[family];
  if (asked !== undefined && typeof asked !== 'string') {
    if (!Number.isInteger(asked) || asked < 1 || asked > facts.sizes) {
      const first = sizeName(family, 1);
      const names = first === '1' ? '' : ` (${first} to ${sizeName(family, facts.sizes)}), or a size's name`;
      throw fail(OUT_OF_RANGE, 'version', `version must be 1 to ${facts.sizes} in ${facts.name}${names}`);
    }
    version = asked;
  }
  return { family, version, facts, named: () => (version > 0 ? sizeName(family, version) : facts.name) };
}

// The words users of other packages give the levels, in any case, beside
// the letters.
const LEVEL_WORDS = { low: 'L', medium: 'M', quartile: 'Q', high: 'H' };
const levelLetter = (name) => (typeof name === 'string' ? LEVEL_WORDS[name.toLowerCase()] ?? name.toUpperCase() : name);

// The level's format bits: the one asked for (level, or qrcode's
// errorCorrectionLevel), or the lowest the size has.
function levelOf(options, { family, version, named }, fail, caller) {
  const hasLevel = (bits) => wasm._velmar_has_level(family, version, bits) === 1;
  const level = eitherName(options, 'level', 'errorCorrectionLevel', caller,
    (a, b) => levelLetter(a) === levelLetter(b));
  if (level === undefined) return LEVEL_BITS.get(LEVELS_IN_ORDER.find((name) => hasLevel(LEVEL_BITS.get(name))));
  const levelBits = LEVEL_BITS.get(levelLetter(level));
  if (levelBits === undefined) {
    throw fail(OUT_OF_RANGE, 'level', `unknown level ${quoted(level)}; use ${LEVELS_IN_ORDER.join(', ')} `
      + `(or ${Object.keys(LEVEL_WORDS).join(', ')}), in any case`);
  }
  if (!hasLevel(levelBits)) {
    const has = LEVELS_IN_ORDER.filter((name) => hasLevel(LEVEL_BITS.get(name)));
    throw fail(NOT_CARRIED, 'level', `${named()} has no level ${LEVEL_NAMES[levelBits]}; it has ${has.join(', ')}`);
  }
  return levelBits;
}

function maskOf(options, facts, fail) {
  if (options.mask === undefined) return -1;
  const { mask } = options;
  if (!Number.isInteger(mask) || mask < 0 || mask >= facts.masks) {
    throw fail(OUT_OF_RANGE, 'mask', `mask must be ${facts.masks > 1 ? `0 to ${facts.masks - 1}` : '0'} in ${facts.name}`);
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
    if (typeof value !== 'boolean') {
      throw fail(OUT_OF_RANGE, name, `${name} must be true or false${bit === FLAGS.gs1DigitalLink ? ', or a stem' : ''}`);
    }
    if (bit === FLAGS.gs1 && !GS1_BUILT) {
      throw fail(GS1_NOT_BUILT, name, 'GS1 is velmarqrcode/gs1\'s: import encode from \'velmarqrcode/gs1\' instead, '
        + 'whose module has GS1\'s checks and dictionary');
    }
    if (facts[name] === 0) throw fail(NOT_CARRIED, name, `${facts.name} has no ${name}`);
    const needs = FLAG_NEEDS[name];
    if (needs !== '' && options[needs] !== true) throw fail(NOT_CARRIED, name, `${name} is an option of ${needs}`);
    flags |= bit;
  }
  if ((flags & FLAGS.eci) !== 0 && (flags & FLAGS.gs1) !== 0) throw fail(NOT_CARRIED, 'eci', 'a GS1 symbol carries no ECI');
  return flags;
}

function heightOf(options, { family, version, facts, named }, fail) {
  if (options.height === undefined) return 0;
  const { height } = options;
  if (family !== RMQR) throw fail(NOT_CARRIED, 'height', 'height is chosen for rmqr symbols only');
  if (!facts.heights.includes(height)) {
    throw fail(OUT_OF_RANGE, 'height', `height must be one of ${facts.heights.join(', ')}`);
  }
  if (version > 0 && wasm._velmar_size_height(family, version) !== height) {
    throw fail(NOT_CARRIED, 'height', `${named()} is not ${height} modules high`);
  }
  return height;
}

// The encoding unless one is given: Shift-JIS when its bytes read back as
// the text, UTF-8 otherwise, so no character is lost.
const DEFAULT_ENCODING = 'lossless';

// The encoding asked for; a Uint8Array's bytes go in as they are, which
// Latin-1 does (each code unit below 256 one byte, in byte mode).
function encodingOf(options, bytes, fail) {
  const name = options.encoding === undefined ? (bytes ? 'latin-1' : DEFAULT_ENCODING) : options.encoding;
  const encoding = ENCODINGS.get(name);
  if (encoding === undefined) {
    throw fail(OUT_OF_RANGE, 'encoding', `unknown encoding ${quoted(name)}; use ${ENCODING_NAMES.join(', ')}`);
  }
  if (bytes && name !== 'latin-1') {
    throw fail(NOT_CARRIED, 'encoding', `a Uint8Array goes in as its bytes: encoding must be latin-1 or left out, not ${quoted(name)}`);
  }
  return encoding;
}

// What the options (read by readOptions) ask for, checked in this order;
// throws as encode says. Names resolve through the library before the
// text goes into the module's buffer.
function requestOf(options, caller, bytes) {
  const fail = optionFailure(caller);
  const size = sizeOf(options, fail);
  const { family, version, facts } = size;
  const levelBits = levelOf(options, size, fail, caller);
  const mask = maskOf(options, facts, fail);
  const flags = flagsOf(options, facts, fail);
  const height = heightOf(options, size, fail);
  const given = eitherName(options, 'quietZone', 'margin', caller);
  const quietZone = given === undefined ? facts.quietZone : given;
  if (!Number.isInteger(quietZone) || quietZone < 0 || quietZone > 100) {
    throw fail(OUT_OF_RANGE, options.quietZone === undefined ? 'margin' : 'quietZone',
      `${options.quietZone === undefined ? 'margin' : 'quietZone'} must be a whole number from 0 to 100`);
  }
  const encoding = encodingOf(options, bytes, fail);
  const stem = typeof options.gs1DigitalLink === 'string' ? options.gs1DigitalLink : '';
  if (stem.length > LONGEST_TEXT) throw fail(OUT_OF_RANGE, 'gs1DigitalLink', 'gs1DigitalLink: the stem is longer than any symbol holds');
  return { encoding, levelBits, quietZone, family, version, mask, flags, height, stem };
}

// ---------------------------------------------------------------- symbols

// The intrinsic getters of typed arrays, which no object can forge: the
// kind of array and its length, read from its internal slots.
const TypedArray = Object.getPrototypeOf(Uint8Array.prototype);
const typedKind = Object.getOwnPropertyDescriptor(TypedArray, Symbol.toStringTag).get;

// The text as a string, or a Uint8Array's bytes copied (so nothing can
// change them under the encoder); a TypeError for anything else.
function textOf(text, caller) {
  if (typeof text === 'string') return text;
  if (ArrayBuffer.isView(text) && typedKind.call(text) === 'Uint8Array') {
    try {
      return new Uint8Array(text);
    } catch {
      throw typeFailure(caller, 'the Uint8Array text cannot be read (its buffer is detached)');
    }
  }
  throw typeFailure(caller, 'text must be a string or a Uint8Array');
}

// The text into the module's buffer: a string's UTF-16 code units, or one
// code unit per byte.
function putInput(input) {
  if (typeof input === 'string') return putText(input);
  const at = wasm._velmar_text_buffer(input.length);
  if (at === 0) return false;
  wasm.HEAPU16.set(input, at >>> 1);
  return true;
}

// Runs an encoding of the text; the one thing the encoder can throw is that
// its memory (2 GiB at most) is full.
function run(input, caller, call) {
  try {
    putInput(input);
    return call();
  } catch (error) {
    if (typeof error === 'number') throw failure(RangeError, caller, TOO_LONG, 'the text does not fit in memory');
    throw error;
  }
}

// A text longer than any symbol or sequence of any family holds, refused
// by the library from its length alone: it never enters the module.
function refuseLength(input, r) {
  return wasm._velmar_refuse_length(input.length, r.encoding, r.levelBits, r.quietZone, r.family, r.version,
    r.mask, r.flags, r.height);
}

// What the module published for each symbol encode made is PUBLISHED
// (internal.js), shared with velmarqrcode/gs1's copy of this file.

// The facts the module published last.
function publishedFacts() {
  const factsAt = wasm._velmar_facts() >>> 2;
  return wasm.HEAP32.slice(factsAt, factsAt + FACT_COUNT);
}

// The symbol the module published last, with its facts.
function published(request, facts) {
  const modulesAt = wasm._velmar_modules();
  const modules = wasm.HEAPU8.slice(modulesAt, modulesAt + facts[F.width] * facts[F.height]);
  const symbol = new QRSymbol(modules, facts, request.quietZone, request.levelBits, null);
  PUBLISHED.set(symbol, {
    modules: modules.slice(), width: facts[F.width], height: facts[F.height],
    quietZone: request.quietZone, version: facts[F.version],
  });
  return symbol;
}

// The error of a refusal the module published: the library's code and its
// one line, and the numbers it speaks of. A text too long says how long
// (payloadSize), what the largest size allowed holds (payloadCapacity), in
// what (unit), and which size that is (capacityVersion, sizeName); a GS1
// string where (position) and why (reason).
function refusal(caller, facts) {
  const code = REASONS[facts[F.reason]];
  const details = {
    item: REASON_ITEMS[facts[F.reasonItem]], value: facts[F.reasonValue],
    min: facts[F.reasonMin], max: facts[F.reasonMax],
  };
  if (code === TOO_LONG) {
    const capacityVersion = facts[F.capacityVersion];
    Object.assign(details, {
      payloadSize: details.value, payloadCapacity: details.max, unit: cString(wasm._velmar_payload_unit()),
      capacityVersion, sizeName: sizeName(facts[F.family], capacityVersion),
    });
  } else if (code === GS1_FAULT) {
    Object.assign(details, { position: facts[F.reasonPosition], reason: cString(wasm._velmar_gs1_message()) });
  }
  return failure(RangeError, caller, code, cString(wasm._velmar_refusal_message()), details);
}

/**
 * Encodes text (a string, or a Uint8Array's bytes as they are) as one
 * symbol of the QR family; see velmarqrcode.d.ts for the options. Any
 * string is accepted, unpaired surrogates included. Throws a TypeError for
 * a text or options of the wrong kind and an unknown option, and a
 * RangeError with the library's code for every refusal: an option out of
 * its range or one the family lacks, a text no size allowed holds
 * (TOO_LONG; the quiet zone alone instead under tooLong: 'empty'), a GS1
 * string that fails its checks.
 */
export function encode(text, options = {}) {
  loaded('encode');
  const input = textOf(text, 'encode');
  const o = readOptions(options, ENCODE_OPTIONS, 'encode');
  const r = requestOf(o, 'encode', typeof input !== 'string');
  const empty = tooLongOf(o, 'encode');
  const width = input.length > LONGEST_TEXT ? refuseLength(input, r) : run(input, 'encode', () => {
    putText(r.stem, wasm._velmar_stem_buffer);
    return wasm._velmar_encode(r.encoding, r.levelBits, r.quietZone, r.family, r.version, r.mask, r.flags, r.height);
  });
  // Every option was checked above but the stem, which the library checks.
  if (width < 0) {
    throw failure(RangeError, 'encode', OUT_OF_RANGE, `gs1DigitalLink: ${cString(wasm._velmar_gs1_message())}`,
      { option: 'gs1DigitalLink' });
  }
  const facts = publishedFacts();
  const code = REASONS[facts[F.reason]];
  if (code !== NONE && !(code === TOO_LONG && empty)) throw refusal('encode', facts);
  return published(r, facts);
}

// Whether a text too long gives the quiet zone alone ('empty') instead of
// throwing ('throw', the default).
function tooLongOf(options, caller) {
  const { tooLong } = options;
  if (tooLong === undefined || tooLong === 'throw') return false;
  if (tooLong === 'empty') return true;
  throw failure(RangeError, caller, OUT_OF_RANGE, `tooLong must be 'throw' or 'empty', not ${quoted(tooLong)}`,
    { option: 'tooLong' });
}

/**
 * Structured append: text over options.parts QR Code symbols (2 to 16; the
 * fewest that hold it unless given), of one version and level, each with
 * its position, the count and the parity. Throws what encode throws, and
 * a RangeError with the library's code and words when the text cannot be
 * split so (TOO_LONG, TOO_FEW_CHARACTERS), for parts out of range
 * (OUT_OF_RANGE), for GS1 (GS1_IN_SEQUENCE) and for families without
 * structured append (NOT_CARRIED).
 */
export function encodeSequence(text, options = {}) {
  loaded('encodeSequence');
  const input = textOf(text, 'encodeSequence');
  const o = readOptions(options, SEQUENCE_OPTIONS, 'encodeSequence');
  const r = requestOf(o, 'encodeSequence', typeof input !== 'string');
  const parts = o.parts === undefined ? 0 : o.parts;
  if (!Number.isInteger(parts) || Math.abs(parts) > 0x7fffffff) {
    throw failure(RangeError, 'encodeSequence', OUT_OF_RANGE, 'parts must be 2 to 16, or 0 for the fewest',
      { option: 'parts' });
  }
  const count = input.length > LONGEST_TEXT ? (refuseLength(input, r), 0)
    : run(input, 'encodeSequence', () => wasm._velmar_encode_sequence(r.encoding, r.levelBits,
      r.quietZone, r.family, r.version, r.mask, r.flags, parts));
  // Every argument was checked above; 0 is the library's refusal.
  if (count < 0) throw failure(RangeError, 'encodeSequence', OUT_OF_RANGE, 'the request is out of range');
  if (count === 0) throw refusal('encodeSequence', publishedFacts());
  const sequence = [];
  for (let i = 0; i < count; i += 1) {
    wasm._velmar_sequence_symbol(i);
    sequence.push(published(r, publishedFacts()));
  }
  return sequence;
}

// ---------------------------------------------------------------- pictures

// The area of a symbol encode made, as the module published it; a
// TypeError for anything else, and for a symbol whose modules were changed
// since (the object is frozen, its bytes are not).
function publishedArea(symbol, caller) {
  const area = PUBLISHED.get(symbol);
  if (area === undefined) throw typeFailure(caller, 'symbol must come from encode');
  const { modules } = symbol;
  if (modules.length !== area.modules.length || modules.some((m, i) => m !== area.modules[i])) {
    throw typeFailure(caller, 'the symbol\'s modules were changed after encode');
  }
  return area;
}

// '#rrggbb' or '#rrggbbaa' ('#' optional) as ARGB, as tavrik-encode reads
// its colours; qrcode's color.dark and color.light may also be '#rgb' and
// '#rgba', each digit doubled, as qrcode reads them.
function argb(colour, name, caller, short = false) {
  let hex = typeof colour === 'string' ? colour.replace(/^#/, '') : '';
  if (short && (hex.length === 3 || hex.length === 4)) hex = hex.replace(/./g, '$&$&');
  const m = /^([0-9a-fA-F]{6})([0-9a-fA-F]{2})?$/.exec(hex);
  if (m === null) {
    throw failure(RangeError, caller, OUT_OF_RANGE, `${name} must be a colour #RRGGBB or #RRGGBBAA${short ? ' (or #RGB, #RGBA)' : ''}`,
      { option: name });
  }
  const alpha = m[2] === undefined ? 0xff : parseInt(m[2], 16);
  return ((alpha << 24) | parseInt(m[1], 16)) >>> 0;
}

// The foreground and background, given as ours or as qrcode's color.dark
// and color.light.
function coloursOf(options, caller) {
  const color = readOptions(options.color, COLOR_OPTIONS, caller, 'color');
  const given = { foreground: options.foreground, background: options.background };
  for (const [name, alias, fallback] of [['foreground', 'dark', '#000000'], ['background', 'light', '#ffffff']]) {
    if (given[name] !== undefined && color[alias] !== undefined) {
      throw typeFailure(caller, `${name} and color.${alias} are one option given twice`, { option: `color.${alias}` });
    }
    given[name] = color[alias] === undefined ? argb(given[name] ?? fallback, name, caller)
      : argb(color[alias], `color.${alias}`, caller, true);
  }
  return given;
}

// Pixels per module: scale (4 unless given), or the largest whole number
// that keeps the picture within width pixels (qrcode's width, which wins
// over scale as there), at least 1 and at most 64.
function scaleOf(options, area, caller) {
  const { width } = options;
  if (width !== undefined) {
    if (!Number.isInteger(width) || width < 1) {
      throw failure(RangeError, caller, OUT_OF_RANGE, 'width must be a whole number of pixels, 1 or more', { option: 'width' });
    }
    return Math.min(64, Math.max(1, Math.floor(width / Math.max(area.width, 1))));
  }
  const scale = options.scale === undefined ? 4 : options.scale;
  if (!Number.isInteger(scale) || scale < 1 || scale > 64) {
    throw failure(RangeError, caller, OUT_OF_RANGE, 'scale must be a whole number of pixels per module from 1 to 64',
      { option: 'scale' });
  }
  return scale;
}

// The area into the module's picture buffer, then drawn by draw, whose
// answer this is.
function drawArea(area, caller, module, draw) {
  if (area.width === 0) throw failure(RangeError, caller, OUT_OF_RANGE, 'a symbol without modules has no picture');
  return run('', caller, () => {
    const at = module._velmar_area_buffer(area.width, area.height);
    // Never more bytes than the module made room for.
    if (at === 0 || area.modules.length !== area.width * area.height) throw typeFailure(caller, 'symbol must come from encode');
    module.HEAPU8.set(area.modules, at);
    return draw();
  });
}

// The symbol as tavrik-encode's file of that format, through the picture
// layer compiled into the module (png.js's own for a PNG).
function picture(symbol, options, format, caller, module = wasm) {
  const area = publishedArea(symbol, caller);
  const o = readOptions(options, format === PNG ? PNG_OPTIONS : PICTURE_OPTIONS, caller);
  const scale = scaleOf(o, area, caller);
  const { foreground, background } = coloursOf(o, caller);
  const dpi = o.dpi === undefined ? 0 : o.dpi;
  if (!Number.isInteger(dpi) || dpi < 0 || dpi > 100000) {
    throw failure(RangeError, caller, OUT_OF_RANGE, 'dpi must be a whole number from 1 to 100000, or 0 for none',
      { option: 'dpi' });
  }
  const length = drawArea(area, caller, module,
    () => module._velmar_picture(format, area.quietZone, area.version, scale, foreground, background, dpi));
  const at = module._velmar_picture_data();
  const heap = module.HEAPU8;
  if (length < 0) throw failure(RangeError, caller, OUT_OF_RANGE, utf8.decode(heap.subarray(at, heap.indexOf(0, at))));
  if (format === RGBA) {
    const data = new Uint8ClampedArray(heap.subarray(at, at + length));
    return { width: area.width * scale, height: area.height * scale, data };
  }
  return format === PNG ? heap.slice(at, at + length) : utf8.decode(heap.subarray(at, at + length));
}

/**
 * The symbol as an SVG document, the one tavrik-encode writes: one unit per
 * module, scale pixels per module on the page (4 unless given, or from
 * width), foreground on background ('#000000' on '#ffffff' unless given,
 * also as color.dark and color.light; an alpha of 00 leaves the background
 * out).
 */
export function toSVG(symbol, options = {}) {
  return picture(symbol, options, SVG, 'toSVG');
}

/**
 * The path of toSVG's dark modules alone, for an SVG of the caller's: its
 * d attribute, one unit per module over the whole area (quiet zone
 * included), for a viewBox of '0 0 width height'.
 */
export function toSVGPath(symbol, options = {}) {
  readOptions(options, new Set(), 'toSVGPath');
  const svg = picture(symbol, { scale: 1 }, SVG, 'toSVGPath');
  return /<path [^>]*\bd="([^"]*)"/.exec(svg)[1];
}

/**
 * The SVG document of toSVG as a data: URL, for an img's src or a CSS
 * url(). Velmarqrcode/png's toDataURL gives the PNG.
 */
export function toDataURL(symbol, options = {}) {
  return `data:image/svg+xml;base64,${base64(new TextEncoder().encode(picture(symbol, options, SVG, 'toDataURL')))}`;
}

// Bytes in base64, through btoa (browsers, and Node 16 and later).
function base64(bytes) {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary);
}

// toPNG and the PNG's toDataURL are png.js's, which hands its own module
// here.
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

/**
 * The symbol drawn for a terminal, as tavrik-encode draws it without -o:
 * half blocks, two module rows a line, the quiet zone included, each line
 * ended by a newline. Light modules are the blocks, for light text on a
 * dark background; invert: true makes the dark ones the blocks, for dark
 * text on a light one.
 */
export function toString(symbol, options = {}) {
  const area = publishedArea(symbol, 'toString');
  const { invert = false } = readOptions(options, TERMINAL_OPTIONS, 'toString');
  if (typeof invert !== 'boolean') {
    throw failure(RangeError, 'toString', OUT_OF_RANGE, 'invert must be true or false', { option: 'invert' });
  }
  const length = drawArea(area, 'toString', wasm, () => wasm._velmar_terminal(area.quietZone, area.version, invert ? 1 : 0));
  const at = wasm._velmar_picture_data();
  return utf8.decode(wasm.HEAPU8.subarray(at, at + length));
}

// The 2D context of a canvas (HTMLCanvasElement, OffscreenCanvas), or the
// context given; a TypeError for anything else.
function contextOf(target, caller) {
  if (target !== null && typeof target === 'object') {
    if (typeof target.getContext === 'function') {
      const context = target.getContext('2d');
      if (context !== null && typeof context === 'object') return context;
      throw typeFailure(caller, 'the canvas has no 2D context (it has another kind already)');
    }
    if (typeof target.putImageData === 'function' && typeof target.createImageData === 'function') return target;
  }
  throw typeFailure(caller, 'the first argument must be a canvas or its 2D context');
}

/**
 * Draws toPixels's picture on a canvas, which takes the picture's size,
 * or on a 2D context at its top left, its canvas's size unchanged; every
 * pixel replaced, alpha included. Synchronous; answers what it was given.
 * Options as toSVG's.
 */
export function toCanvas(target, symbol, options = {}) {
  const context = contextOf(target, 'toCanvas');
  const { width, height, data } = picture(symbol, options, RGBA, 'toCanvas');
  if (context !== target) {
    target.width = width;
    target.height = height;
  }
  const image = context.createImageData(width, height);
  image.data.set(data);
  context.putImageData(image, 0, 0);
  return target;
}

// Node has the module at once; browsers once it has streamed in.
const loading = instantiate('velmarqrcode.wasm', () => new URL('./velmarqrcode.wasm', import.meta.url));
/** Resolves when encode and the rest can be called (at once in Node); rejects when the module fails to load. */
export const ready = loading instanceof Promise ? loading.then(setUp) : Promise.resolve(setUp(loading));
lend({ instantiate, ready, pictureAsPNG, base64, codePageForm: (c) => wasm._velmar_code_page_form(c) });
