// Types of velmarqrcode: the Velmar QR Code encoder (ISO/IEC 18004, and
// rMQR after ISO/IEC 23941) as WebAssembly.

/** How a text becomes data; the names tavrik-encode uses. */
export type Encoding =
  | 'auto'
  | 'numeric'
  | 'alphanumeric'
  | 'latin-1'
  | 'utf-8'
  | 'utf-8-bom'
  | 'shift-jis'
  | 'optimal'
  | 'lossless';

/** Error-correction level: about 7 %, 15 %, 25 % and 30 % of the codewords restored. */
export type Level = 'L' | 'M' | 'Q' | 'H';

/**
 * A level as encode takes it: the letter or the word (low, medium,
 * quartile, high), in any case.
 */
export type LevelName = Level | Lowercase<Level> | LevelWord | Uppercase<LevelWord> | Capitalize<LevelWord>;
type LevelWord = 'low' | 'medium' | 'quartile' | 'high';

/**
 * The member of the QR family: QR Code (versions 1 to 40, square), Micro QR
 * (M1 to M4, square, one finder pattern) or rMQR (R7x43 to R17x139,
 * rectangular).
 */
export type Symbology = 'qr' | 'micro' | 'rmqr';

/** A Micro QR size, by name. */
export type MicroSize = 'M1' | 'M2' | 'M3' | 'M4';

/**
 * A size by name: '1' to '40', 'M1' to 'M4', 'R7x43' to 'R17x139' (any
 * case); a Micro QR or rMQR name implies its family.
 */
export type SizeName = MicroSize | `R${number}x${number}` | `${number}`;

/** A segment mode of ISO/IEC 18004; a symbol's data is numeric, alphanumeric, byte or kanji. */
export type Mode =
  | 'terminator'
  | 'numeric'
  | 'alphanumeric'
  | 'structured-append'
  | 'byte'
  | 'eci'
  | 'kanji'
  | 'fnc1-first'
  | 'fnc1-second'
  | 'hanzi'
  | 'unknown';

/**
 * What encode takes. Options not given keep their defaults, so a call
 * means the same whatever options are added later. Every option a family
 * or a size lacks throws a RangeError, never dropped in silence.
 */
export interface EncodeRequest {
  /**
   * 'lossless' unless given: Shift-JIS when its bytes decode back to every
   * code point of the text, UTF-8 without BOM or ECI otherwise, each split
   * into the shortest run of segments, so no character is lost.
   * 'shift-jis': the Tavrik window's choice, code page 932 bytes, '?' for a
   * character without a form. 'auto': numeric, alphanumeric, Latin-1 or
   * Shift-JIS bytes by the text. 'optimal': Shift-JIS split into the
   * shortest run of numeric, alphanumeric, Kanji and byte segments (the way
   * to M1 and M2, which have no byte mode). A Uint8Array text takes
   * 'latin-1' alone, its bytes as they are.
   */
  encoding?: Encoding;
  /**
   * The lowest level the family (or the fixed size) has unless given: L in
   * QR and Micro QR, M in rMQR. Micro QR has L, M (M2 to M4) and Q (M4); M1
   * error detection only, asked for and reported as 'L'. rMQR has M and H.
   */
  level?: LevelName;
  /** qrcode's name for level; both given must agree. */
  errorCorrectionLevel?: LevelName;
  /** The family, 'qr' unless given or implied by a version's name. */
  symbol?: Symbology;
  /**
   * A fixed size: a number in the family's count (QR 1 to 40, Micro QR 1 to
   * 4 for M1 to M4, rMQR 1 to 32 in ISO/IEC 23941's order), or a size's
   * name. A text the size does not hold gives tooLong. Unless given, the
   * smallest size that holds the text (rMQR: the smallest area, the lower
   * height between equals).
   */
  version?: number | SizeName;
  /** rMQR only: 7, 9, 11, 13, 15 or 17 fixes the height; the width is chosen. */
  height?: number;
  /** A fixed data mask: QR 0 to 7, Micro QR 0 to 3, rMQR 0; the lowest penalty's unless given. */
  mask?: number;
  /** Raise the level to the highest the chosen size still holds the data at. */
  boost?: boolean;
  /**
   * Start with the ECI designator of the character set (3 Latin-1, 20
   * Shift-JIS, 26 UTF-8), for readers that honour ECI. QR and rMQR.
   */
  eci?: boolean;
  /**
   * The text is a GS1 element string, identifiers in round brackets
   * ('(01)09501101530003(17)250101'), checked as a GS1 verifier does and
   * carried after FNC1; a string that fails throws GS1_FAULT. QR and rMQR;
   * encoding is not used, eci may not be set. From velmarqrcode/gs1 only:
   * the main entry's module has no GS1 and throws GS1_NOT_BUILT.
   */
  gs1?: boolean;
  /**
   * With gs1: check the AIs each AI requires or excludes over the whole
   * string (true unless given). False for a string that is one of several
   * carriers on one item, which may lack or repeat some.
   */
  gs1Associations?: boolean;
  /**
   * With gs1: carry the element string as its GS1 Digital Link URI, plain
   * text under the stem given ('https://id.gs1.org' for true): the primary
   * key and its qualifiers in the path, the data attributes in the query.
   * A string with no primary key or two, or an AI that is neither key,
   * qualifier nor attribute, gives gs1Error; a stem that is not http:// or
   * https:// and a host throws.
   */
  gs1DigitalLink?: boolean | string;
  /** Light modules on every side, 0 to 100; the family's own unless given (QR 4, Micro QR and rMQR 2). */
  quietZone?: number;
  /** qrcode's name for quietZone; both given must agree. */
  margin?: number;
}

/** What encode takes besides the request. */
export interface SymbolOptions extends EncodeRequest {
  /**
   * A text no size allowed holds: 'throw' (the default) throws a
   * RangeError with code 'TOO_LONG'; 'empty' gives the quiet zone alone,
   * every module light, with tooLong set (the Tavrik window's behaviour).
   */
  tooLong?: 'throw' | 'empty';
}

/** The options of encode: the request and tooLong. */
export type EncodeOptions = SymbolOptions;

/** What encodeSequence takes besides the request. */
export interface SequenceOptions extends EncodeRequest {
  /** 2 to 16 symbols; the fewest that hold the text unless given. */
  parts?: number;
}

/**
 * The stable code of every error the package throws: a reason of the
 * library's (on a RangeError), INVALID_ARGUMENT (on a TypeError), or
 * NOT_READY (on an Error: a browser's call before ready).
 */
export type ErrorCode =
  | 'TOO_LONG'
  | 'OUT_OF_RANGE'
  | 'NOT_CARRIED'
  | 'GS1_FAULT'
  | 'TOO_FEW_CHARACTERS'
  | 'GS1_IN_SEQUENCE'
  | 'GS1_NOT_BUILT'
  | 'INVALID_ARGUMENT'
  | 'NOT_READY';

/**
 * What the package's errors carry beside the message (the caller's name,
 * then the library's words). Which properties are set depends on the code.
 */
export interface VelmarErrorProperties {
  readonly code: ErrorCode;
  /** The option at fault, by the name it was given under ('color.dark' inside color). */
  readonly option?: string;
  /** What a refusal of the library speaks of: 'none', 'version', 'parts', 'gs1', 'mode'... */
  readonly item?: string;
  /** The refusal's numbers, as the library gives them. */
  readonly value?: number;
  readonly min?: number;
  readonly max?: number;
  /** TOO_LONG: the data's size, what the largest size allowed holds, in what, and which size that is. */
  readonly payloadSize?: number;
  readonly payloadCapacity?: number;
  readonly unit?: string;
  readonly capacityVersion?: number;
  readonly sizeName?: string;
  /** GS1_FAULT: where (UTF-16 code units from 0) and why, in GS1's words. */
  readonly position?: number;
  readonly reason?: string;
}

/** A RangeError or TypeError of the package. */
export type VelmarError = (RangeError | TypeError) & VelmarErrorProperties;

/** Why a GS1 element string was refused (kept for the first releases' callers). */
export interface GS1Error {
  /** The fault's position in the text, in UTF-16 code units from 0. */
  readonly position: number;
  /** One line naming the position, the application identifier and the reason. */
  readonly message: string;
}

/** A finished symbol with its quiet zone; rows and columns from 0 at the top left. */
export declare class QRSymbol {
  private constructor();
  /** Modules across, the quiet zone included. */
  readonly width: number;
  /** Modules down, the quiet zone included; below width in rMQR. */
  readonly height: number;
  /** The width: modules on each side of a QR Code or Micro QR symbol. */
  readonly size: number;
  readonly quietZone: number;
  readonly symbol: Symbology;
  /** The size in the family's count (see EncodeOptions.version); -1 without a symbol. */
  readonly version: number;
  /** The size's name: '2', 'M3', 'R13x77'; '' without a symbol. */
  readonly sizeName: string;
  /** The data mask: QR 0 to 7, Micro QR 0 to 3, rMQR 0; -1 without a symbol. */
  readonly mask: number;
  /** The symbol's level: the one asked for, or higher under boost. */
  readonly level: Level;
  /** The mode carrying the most data bits. */
  readonly mode: Mode;
  /** The encoding in effect: 'auto' resolves to the one it chose. */
  readonly encoding: Encoding | 'unknown';
  /** No size allowed holds the text (under tooLong: 'empty'): width and height are 2 × quietZone, every module light. */
  readonly tooLong: boolean;
  /** Always null: a refused GS1 element string throws a RangeError with code 'GS1_FAULT'. */
  readonly gs1Error: GS1Error | null;
  /** Characters the encoding's filter left out (numeric, alphanumeric, latin-1). */
  readonly droppedCharacters: number;
  /** Characters the character set lacks, each replaced: '?' in Shift-JIS, U+FFFD in UTF-8. */
  readonly replacedCharacters: number;
  /** Bytes (byte mode) or characters after conversion. */
  readonly payloadSize: number;
  /** The largest payload the size capacityVersion holds at this level (0 under 'optimal'). */
  readonly payloadCapacity: number;
  /** Bits of the data segments: mode indicators, counts and data. */
  readonly dataBits: number;
  /** Data bits the size capacityVersion holds at the level asked for. */
  readonly capacityBits: number;
  /** The largest size allowed (QR 40, M4, R17x139...), or the one fixed. */
  readonly capacityVersion: number;
  /** The ECI designator the symbol starts with, 0 for none. */
  readonly eciDesignator: number;
  /** Structured append: the symbol's position (1 to 16), the count and the data's parity; 0 on its own. */
  readonly sequencePosition: number;
  readonly sequenceTotal: number;
  readonly sequenceParity: number;
  /** width × height bytes, row by row: 1 dark, 0 light. */
  readonly modules: Uint8Array;
  /** Whether the module at row, col is dark; anything outside the area is light. */
  isDark(row: number, col: number): boolean;
}

/**
 * Resolves once the WebAssembly module is loaded and the functions below
 * can be called: at once in Node, which compiles it as the package is
 * imported; in a browser after the .wasm file has streamed in. Rejects when
 * it cannot be loaded. Calling encode before throws an Error.
 */
export declare const ready: Promise<void>;

/** The names encode accepts (empty in a browser until ready). */
export declare const encodings: readonly Encoding[];
/** From the lowest. */
export declare const levels: readonly Level[];
export declare const symbols: readonly Symbology[];

/**
 * Encodes any string (unpaired surrogates included), or a Uint8Array's
 * bytes as they are, as one symbol of the QR family.
 * @throws TypeError (code INVALID_ARGUMENT) when text is neither, options
 * not an object, an option unknown or given an object, a symbol or a
 * getter that throws.
 * @throws RangeError with the library's code: OUT_OF_RANGE for an option
 * out of range or a size that does not exist, NOT_CARRIED for what the
 * family or size lacks, TOO_LONG for a text no size allowed holds (unless
 * tooLong: 'empty'), GS1_FAULT for a GS1 string that fails its checks.
 */
export declare function encode(text: string | Uint8Array, options?: EncodeOptions): QRSymbol;

/**
 * Structured append: the text over several QR Code symbols of one version
 * and level, which a reader joins back into the whole.
 * @throws TypeError and RangeError as encode does; RangeError NOT_CARRIED
 * for a family other than QR, GS1_IN_SEQUENCE for GS1, OUT_OF_RANGE for
 * parts, TOO_LONG and TOO_FEW_CHARACTERS when the text does not split into
 * that many symbols.
 */
export declare function encodeSequence(text: string | Uint8Array, options?: SequenceOptions): QRSymbol[];

export interface PictureOptions {
  /** Pixels per module, 1 to 64; 4 unless given. */
  scale?: number;
  /**
   * qrcode's width in pixels: the scale is the largest whole number that
   * keeps the picture within it, at least 1 (and at most 64); it wins over
   * scale.
   */
  width?: number;
  /** '#RRGGBB' or '#RRGGBBAA' ('#' optional); '#000000' unless given. */
  foreground?: string;
  /** '#RRGGBB' or '#RRGGBBAA'; '#ffffff' unless given; alpha 00 leaves it out. */
  background?: string;
  /** qrcode's colours: dark for foreground, light for background, also '#RGB' and '#RGBA'. */
  color?: { dark?: string; light?: string };
}

/**
 * The symbol as an SVG document, one unit per module: tavrik-encode's file.
 * @throws TypeError for a symbol encode did not return, or whose modules
 * were changed since.
 * @throws RangeError for options out of range, and for an area without
 * modules (quietZone 0 and no symbol).
 */
export declare function toSVG(symbol: QRSymbol, options?: SvgOptions): string;

/** A picture's pixels, as a canvas's ImageData holds them. */
export interface Pixels {
  /** Pixels across: the symbol's width in modules times the scale. */
  width: number;
  /** Pixels down. */
  height: number;
  /** R, G, B, A bytes, row by row: new ImageData(data, width, height). */
  data: Uint8ClampedArray;
}

/**
 * The pixels of toPNG's picture (foreground and background as given, alpha
 * included), from the same rule as every picture of the library.
 * @throws TypeError and RangeError as toSVG does.
 */
export declare function toPixels(symbol: QRSymbol, options?: PictureOptions): Pixels;

/** The name the first release gave toSVG's options. */
export type SvgOptions = PictureOptions;

/**
 * toSVG's document as a data: URL ('data:image/svg+xml;base64,...'), for
 * an img's src. The PNG's is velmarqrcode/png's toDataURL.
 * @throws TypeError and RangeError as toSVG does.
 */
export declare function toDataURL(symbol: QRSymbol, options?: PictureOptions): string;

/**
 * The d attribute of toSVG's path of dark modules alone, one unit per
 * module over the whole area, quiet zone included: for a viewBox of
 * `0 0 ${width} ${height}` in an SVG of the caller's.
 * @throws TypeError for a symbol encode did not return, and for any option.
 */
export declare function toSVGPath(symbol: QRSymbol, options?: Record<string, never>): string;

/** What toCanvas draws on: a canvas (HTMLCanvasElement, OffscreenCanvas) or its 2D context. */
export type CanvasTarget =
  | { getContext(kind: '2d'): unknown; width: number; height: number }
  | { putImageData(image: any, x: number, y: number): void; createImageData(width: number, height: number): any };

/**
 * Draws toPixels's picture, synchronously: a canvas takes the picture's
 * size, a 2D context gets it at its top left, its canvas's size unchanged;
 * every pixel is replaced, alpha included. Answers what it was given.
 * @throws TypeError for anything else than a canvas or a 2D context, and
 * as toSVG does.
 */
export declare function toCanvas<T extends CanvasTarget>(target: T, symbol: QRSymbol, options?: PictureOptions): T;

/**
 * The symbol drawn for a terminal, as tavrik-encode draws it without -o:
 * half blocks, two module rows a line, the quiet zone included, each line
 * ended by a newline. Light modules are the blocks (light text on a dark
 * background) unless invert.
 * @throws TypeError for a symbol encode did not return and for unknown
 * options; RangeError for an area without modules.
 */
export declare function toString(symbol: QRSymbol, options?: { invert?: boolean }): string;
