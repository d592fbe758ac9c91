// Types of velmarqrcode/gs1: the main entry's functions, from the encoder
// with GS1 (velmarqrcode-gs1.wasm), so that encode and encodeSequence take
// gs1, gs1Associations and gs1DigitalLink. Its symbols work with every
// picture function, the main entry's and velmarqrcode/png's.
export * from './velmarqrcode.js';
