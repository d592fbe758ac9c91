// The segments of a data bit stream, whichever family of the QR family
// wrote it, once its mode indicators and count widths are known: counts and
// data, ECI designators, structured append and FNC1 headers, up to the
// terminator; then whether what follows them is the standard's padding.
// The QR Code reader and the Micro QR and rMQR reader both read through it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tavrik_test {

struct ReadSegment {
  // QR's mode numbers: 1 numeric, 2 alphanumeric, 4 byte, 8 Kanji, 7 ECI,
  // 3 structured append, 5 and 9 FNC1 in first and second position.
  int mode = 0;
  int count = 0;  // the count field (the designator for ECI, the
                  // application indicator for FNC1 in second position)
  int bits = 0;   // indicator, count field and data
};

// How one family writes its segments.
struct SegmentGrammar {
  int indicatorBits = 0;
  // QR's mode number for an indicator value; 0 for the terminator, -1 for
  // none.
  std::function<int(int)> modeOf;
  // Count width for a QR mode number; 0 where the family lacks the mode.
  std::function<int(int)> countBits;
  int terminatorBits = 0;
};

struct ReadStream {
  std::string error;  // empty when every segment was read
  std::vector<ReadSegment> segments;
  int bits = 0;  // bits of every segment, terminator excluded
  // Digits and alphanumeric characters in ASCII, bytes as they are, Kanji as
  // Shift-JIS. After FNC1 in first position (GS1) an alphanumeric '%' is the
  // group separator 0x1D and "%%" is '%'.
  std::vector<uint8_t> bytes;
  // The structured-append header: position from 0, number of symbols and
  // parity; -1, 0 and -1 without one.
  int sequencePosition = -1;
  int sequenceTotal = 0;
  int sequenceParity = -1;
  bool fnc1First = false;
  // Empty when the terminator, the bit padding and the pad codewords (0xEC,
  // 0x11 alternately; zeros in a last part codeword) are as the standard
  // writes them; otherwise where and how they differ. Not checked after an
  // error.
  std::string padding;
};

// Bits: the data codewords' bits, one per element, first bit first, as
// many as the symbol's data capacity.
ReadStream ReadSegments(const std::vector<uint8_t>& Bits, const SegmentGrammar& Grammar);

}  // namespace tavrik_test
