// Reads the bit stream out of a finished QR Code symbol, whoever made it:
// format information, unmasking, codewords in placement order, blocks
// de-interleaved, then the segments up to the terminator (SegmentReader). Lets tests
// count the bits another encoder spent on a text, which no encoder reports.
// Error correction is not applied: the symbols read are undamaged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "SegmentReader.h"

namespace tavrik_test {

struct ReadSymbol {
  std::string error;  // empty when the symbol was read
  int version = 0;
  int levelBits = -1;  // as the format information carries it: L 1, M 0, Q 3, H 2
  int mask = -1;
  std::vector<ReadSegment> segments;
  // Bits of every segment, up to the terminator or the end of the data
  // codewords.
  int bits = 0;
  // The data as bytes: digits and alphanumeric characters in ASCII, byte
  // segments as they are, Kanji as Shift-JIS. After FNC1 in first position
  // (GS1) an alphanumeric '%' is the group separator 0x1D and "%%" is '%'.
  std::vector<uint8_t> bytes;
  // The structured-append header: position from 0, number of symbols and
  // parity; -1, 0 and -1 without one.
  int sequencePosition = -1;
  int sequenceTotal = 0;
  int sequenceParity = -1;
  bool fnc1First = false;
};

// Side modules, no quiet zone; dark[y * side + x] is nonzero for a dark
// module.
ReadSymbol ReadQrSymbol(int side, const std::vector<uint8_t>& dark);

}  // namespace tavrik_test
