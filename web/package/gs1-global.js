// The <script> build with GS1 (velmarqrcode-gs1.global.js): the same one
// global, velmarqrcode, as velmarqrcode.global.js, from velmarqrcode/gs1,
// with the PNG entry's as velmarqrcode.png. A page loads one of the two.
export * from './gs1.js';
export * as png from './png.js';
