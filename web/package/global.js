// The <script> build (velmarqrcode.global.js): one global, velmarqrcode,
// with the package's exports and the PNG entry's as velmarqrcode.png.
export * from './velmarqrcode.js';
export * as png from './png.js';
