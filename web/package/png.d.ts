// Types of velmarqrcode/png: symbols as PNG files, from a WebAssembly
// module of its own (libpng and zlib), which only this entry loads.
import type { PictureOptions, QRSymbol } from './velmarqrcode.js';

export interface PngOptions extends PictureOptions {
  /** Dots per inch stored in the file, 1 to 100000; none unless given (0). */
  dpi?: number;
}

/**
 * Resolves once both modules, the encoder's and the PNG writer's, are
 * loaded: at once in Node; in a browser after both .wasm files have
 * streamed in. Calling toPNG before throws an Error.
 */
export declare const ready: Promise<void>;

/**
 * The symbol as a PNG file, byte for byte tavrik-encode's: black on white in
 * one bit per pixel (at scale 4 the Tavrik window's picture), other colours
 * as a two-colour palette.
 * @throws TypeError for a symbol encode did not return, or whose modules
 * were changed since.
 * @throws RangeError for options out of range, and for an area without
 * modules (quietZone 0 and no symbol).
 */
export declare function toPNG(symbol: QRSymbol, options?: PngOptions): Uint8Array;


/**
 * toPNG's file as a data: URL ('data:image/png;base64,...'), at once, for
 * an img's src. The main entry's toDataURL gives the SVG's.
 * @throws TypeError and RangeError as toPNG does.
 */
export declare function toDataURL(symbol: QRSymbol, options?: PngOptions): string;
