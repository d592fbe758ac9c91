// Types of velmarqrcode: the Velmar QR Code encoder (ISO/IEC 18004) as
// WebAssembly.

/** How a text becomes data; the names tavrik-encode uses. */
export type Encoding =
  | 'auto'
  | 'numeric'
  | 'alphanumeric'
  | 'latin-1'
  | 'utf-8'
  | 'utf-8-bom'
  | 'shift-jis'
  | 'optimal';

/** Error-correction level: about 7 %, 15 %, 25 % and 30 % of the codewords restored. */
export type Level = 'L' | 'M' | 'Q' | 'H';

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

export interface EncodeOptions {
  /**
   * 'shift-jis' unless given (the Tavrik window's choice: code page 932 bytes,
   * '?' for a character without a form). 'auto': numeric, alphanumeric,
   * Latin-1 or Shift-JIS bytes by the text. 'optimal': Shift-JIS split into
   * the shortest run of numeric, alphanumeric, Kanji and byte segments.
   */
  encoding?: Encoding;
  /** 'L' unless given. */
  level?: Level;
  /** Light modules on every side, 0 to 100; 4 unless given. */
  quietZone?: number;
}

/** A finished symbol with its quiet zone; rows and columns from 0 at the top left. */
export declare class QRSymbol {
  private constructor();
  /** Modules on each side, the quiet zone included. */
  readonly size: number;
  /** Equal to size: every QR Code symbol is square. */
  readonly width: number;
  readonly height: number;
  readonly quietZone: number;
  /** 1 to 40; -1 when the text is too long for any version. */
  readonly version: number;
  /** The data mask, 0 to 7; -1 when the text is too long. */
  readonly mask: number;
  readonly level: Level;
  /** The mode carrying the most data bits. */
  readonly mode: Mode;
  /** The encoding in effect: 'auto' resolves to the one it chose. */
  readonly encoding: Encoding | 'unknown';
  /** No version holds the text: size is 2 × quietZone and every module is light. */
  readonly tooLong: boolean;
  /** Characters the encoding's filter left out (numeric, alphanumeric, latin-1). */
  readonly droppedCharacters: number;
  /** Characters the character set lacks, each replaced: '?' in Shift-JIS, U+FFFD in UTF-8. */
  readonly replacedCharacters: number;
  /** Bytes (byte mode) or characters after conversion. */
  readonly payloadSize: number;
  /** The largest payload a version-40 symbol holds at this level (0 under 'optimal'). */
  readonly payloadCapacity: number;
  /** Bits of the data segments: mode indicators, counts and data. */
  readonly dataBits: number;
  /** Data bits a version-40 symbol holds at this level. */
  readonly capacityBits: number;
  /** size × size bytes, row by row: 1 dark, 0 light. */
  readonly modules: Uint8Array;
  /** Whether the module at row, col is dark; anything outside the area is light. */
  isDark(row: number, col: number): boolean;
}

/** The names encode accepts. */
export declare const encodings: readonly Encoding[];
export declare const levels: readonly Level[];

/**
 * Encodes any string (unpaired surrogates included) as one QR Code symbol.
 * A text no version holds gives tooLong, not an error.
 * @throws TypeError when text is not a string; RangeError for an option out of range.
 */
export declare function encode(text: string, options?: EncodeOptions): QRSymbol;

export interface PictureOptions {
  /** Pixels per module, 1 to 64; 4 unless given. */
  scale?: number;
}

export interface SvgOptions extends PictureOptions {
  /** '#RRGGBB' or '#RRGGBBAA'; '#000000' unless given. */
  foreground?: string;
  /** '#RRGGBB' or '#RRGGBBAA'; '#ffffff' unless given; alpha 00 leaves it out. */
  background?: string;
}

/** The symbol as an SVG document, one unit per module. */
export declare function toSVG(symbol: QRSymbol, options?: SvgOptions): string;

/** The symbol as a one-bit black-on-white PNG file, the Tavrik window's picture. */
export declare function toPNG(symbol: QRSymbol, options?: PictureOptions): Promise<Uint8Array>;
