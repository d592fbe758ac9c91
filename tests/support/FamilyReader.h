// Reads Micro QR (ISO/IEC 18004) and rMQR (ISO/IEC 23941) symbols, whoever
// made them: format information, unmasking, codewords in placement order,
// blocks de-interleaved, a Reed-Solomon check of every block, the segments
// up to the terminator, and whether the padding after them is the
// standard's. Where two encoders disagree, this says which one is right.
//
// The function-module maps, placement order, masks, format words and the
// Reed-Solomon check are the reader's own; the per-size numbers (data and
// error-correction codewords, blocks, count widths) come from the library's
// tables, which the reader checks against the module count it finds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "SegmentReader.h"
#include "VelmarQREncoder.h"

namespace tavrik_test {

struct FamilySymbol {
  std::string error;  // empty when the symbol was read
  int version = 0;    // Micro QR 1-4 (M1-M4), rMQR 1-32 (R7x43-R17x139)
  char level = '?';   // Micro QR 'L', 'M', 'Q' (M1, error detection only: 'L'); rMQR 'M', 'H'
  int mask = -1;      // Micro QR 0-3; rMQR 0
  // Data codewords, the blocks joined in order; M1's and M3's 4-bit final
  // codeword in the high nibble.
  std::vector<uint8_t> codewords;
  // Every block's syndromes are zero.
  bool errorCorrectionOk = false;
  // Segments, their bits (terminator excluded) and the data, as
  // ReadSegments gives them.
  std::vector<ReadSegment> segments;
  int bits = 0;
  std::vector<uint8_t> bytes;
  // Empty when the terminator, the bit padding and the pad codewords (0xEC,
  // 0x11 alternately; 0000 in a final 4-bit codeword) are as the standard
  // writes them; otherwise where and how they differ.
  std::string padding;
};

// The level a letter names, 'L', 'M', 'Q' or 'H' (M, a new level's, for
// any other): the tests' tables write levels as letters.
velmar::TErrorCorrectionLevel LevelNamed(char name);

// Side x side modules, no quiet zone; dark[y * side + x] nonzero for dark.
FamilySymbol ReadMicroQrSymbol(int side, const std::vector<uint8_t>& dark);
// Width x height modules, no quiet zone; dark[y * width + x].
FamilySymbol ReadRmqrSymbol(int width, int height, const std::vector<uint8_t>& dark);

}  // namespace tavrik_test
