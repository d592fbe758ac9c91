// What velmarqrcode.js lends png.js, out of the package's exports:
// instantiate, ready and pictureAsPNG, set as velmarqrcode.js loads.
export const lent = {};
