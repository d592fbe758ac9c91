// What velmarqrcode.js (and velmarqrcode/gs1's copy of it) lends png.js,
// out of the package's exports: instantiate, ready, pictureAsPNG and
// base64, from the first encoder entry that loads.
export const lent = {};
let resolveLent;
/** Resolves with the lending entry's ready once an encoder entry has loaded. */
export const encoderLent = new Promise((resolve) => {
  resolveLent = resolve;
});
export function lend(entry) {
  if (lent.instantiate !== undefined) return;
  Object.assign(lent, entry);
  resolveLent(entry.ready);
}

// What the module published for each symbol encode made, out of the
// caller's reach: the pictures draw from this alone, whichever entry made
// the symbol. A symbol it lacks (one made by hand, an Object.create of a
// real one) is no symbol of ours.
export const PUBLISHED = new WeakMap();
