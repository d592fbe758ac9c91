/*
 * Walks a stream of single bits segment by segment and collects counts and decoded data in one
 * ReadStream. ReadSegments reads an indicator, lets the SegmentGrammar turn it into a mode number,
 * and ReadSegmentBody goes on with the same BitReader where that stopped. The lengths of complete
 * segments add up in out.bits, from which CheckPadding works out what the rest of the capacity
 * should hold. FNC1 in first position changes how later alphanumeric segments are decoded.
 */
#include "SegmentReader.h"

#include <algorithm>

namespace tavrik_test {

namespace {

// Keeps a reference, so the vector must outlive the reader.
class BitReader {
 public:
  explicit BitReader(const std::vector<uint8_t>& bits) : bits_(bits) {}
  int Left() const { return static_cast<int>(bits_.size()) - pos_; }
  int Position() const { return pos_; }
  // Past the end reads zeros: a damaged header cannot read outside.
  int Read(int n) {
    int v = 0;
    for (int i = 0; i < n; ++i, ++pos_)
      v = (v << 1) | (pos_ < static_cast<int>(bits_.size()) ? bits_[static_cast<size_t>(pos_)] : 0);
    return v;
  }

 private:
  const std::vector<uint8_t>& bits_;
  int pos_ = 0;
};

constexpr char kAlphanumeric[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";

// Length of the data after a count field; it has to match what ReadData consumes. Eight digits are
// two groups of three and one of two, 10 * 2 + 7 = 27 bits.
int DataBits(int mode, int count) {
  switch (mode) {
    case 1:
      return 10 * (count / 3) + (count % 3 == 0 ? 0 : count % 3 == 1 ? 4 : 7);
    case 2:
      return 11 * (count / 2) + 6 * (count % 2);
    case 4:
      return 8 * count;
    default:
      return 13 * count;
  }
}

// The characters of a numeric, alphanumeric, byte or Kanji segment.
void ReadData(BitReader& in, int mode, int count, ReadStream& out) {
  // Collected for the whole segment first, because a "%%" can straddle two 11-bit pairs.
  std::string alphanumeric;
  for (int left = count; left > 0;) {
    if (mode == 1) {
      const int digits = std::min(left, 3);
      const int value = in.Read(digits * 3 + 1);
      // The added power of ten keeps leading zeros: 7 in a group of three becomes 1007, and
      // dropping the first character leaves 007.
      const std::string s = std::to_string(value + (digits == 3 ? 1000 : digits == 2 ? 100 : 10));
      for (char c : s.substr(1)) out.bytes.push_back(static_cast<uint8_t>(c));
      left -= digits;
    } else if (mode == 2) {
      if (left >= 2) {
        const int value = in.Read(11);
        // Eleven bits reach 2047, and 2047 / 45 = 45 lies past the last character, so the
        // remainder keeps the index in the table.
        alphanumeric.push_back(kAlphanumeric[(value / 45) % 45]);
        alphanumeric.push_back(kAlphanumeric[value % 45]);
        left -= 2;
      } else {
        alphanumeric.push_back(kAlphanumeric[in.Read(6) % 45]);
        left -= 1;
      }
    } else if (mode == 4) {
      out.bytes.push_back(static_cast<uint8_t>(in.Read(8)));
      left -= 1;
    } else {
      const int value = in.Read(13);
      int code = (value / 0xC0) << 8 | (value % 0xC0);
      // The two offsets skip the gap between the lead-byte ranges: value 5951 gives 0x1EBF and
      // then 0x9FFF, value 5952 gives 0x1F00 and then 0xE040.
      code += code < 0x1F00 ? 0x8140 : 0xC140;
      out.bytes.push_back(static_cast<uint8_t>(code >> 8));
      out.bytes.push_back(static_cast<uint8_t>(code & 0xFF));
      left -= 1;
    }
  }
  for (size_t i = 0; i < alphanumeric.size(); ++i) {
    char c = alphanumeric[i];
    if (out.fnc1First && c == '%') {
      const bool doubled = i + 1 < alphanumeric.size() && alphanumeric[i + 1] == '%';
      c = doubled ? '%' : '\x1D';
      i += doubled ? 1 : 0;
    }
    out.bytes.push_back(static_cast<uint8_t>(c));
  }
}

// One segment after its indicator; false with out.error set when it cannot
// be read, false without an error for the end of the segments.
bool ReadSegmentBody(BitReader& in, const SegmentGrammar& g, int start, ReadSegment& seg,
                     ReadStream& out) {
  const int mode = seg.mode;
  if (mode == 7) {
    if (in.Left() < 8) return false;
    int designator = in.Read(8);
    // The three-byte prefix is tested first, as its top bit would also pass the two-byte test.
    // Bytes 0x81 0x02 give 1 << 8 | 2 = 258.
    if ((designator & 0xE0) == 0xC0)
      designator = (designator & 0x1F) << 16 | in.Read(16);
    else if (designator & 0x80)
      designator = (designator & 0x3F) << 8 | in.Read(8);
    seg.count = designator;
  } else if (mode == 3) {
    if (in.Left() < 16) {
      out.error = "structured-append header cut off";
      return false;
    }
    out.sequencePosition = in.Read(4);
    out.sequenceTotal = in.Read(4) + 1;
    out.sequenceParity = in.Read(8);
  } else if (mode == 5) {
    out.fnc1First = true;
  } else if (mode == 9) {
    seg.count = in.Read(8);
  } else if (mode == 1 || mode == 2 || mode == 4 || mode == 8) {
    const int width = g.countBits(mode);
    if (width == 0 || in.Left() < width) {
      out.error = "count field cut off or mode not carried";
      return false;
    }
    // A numeric count of 0 ends the stream only if indicator and count field together are as long
    // as the terminator. QR Code's 4 + 10 or more bits exceed its 4, so an empty segment there is
    // kept as a segment.
    seg.count = in.Read(width);
    // The Micro QR terminator reads as an empty numeric segment.
    if (mode == 1 && seg.count == 0 && in.Position() - start == g.terminatorBits) return false;
    if (in.Left() < DataBits(mode, seg.count)) {
      out.error = "segment data cut off";
      return false;
    }
    ReadData(in, mode, seg.count, out);
  } else {
    out.error = mode < 0 ? "unknown mode indicator" : "unknown mode " + std::to_string(mode);
    return false;
  }
  return true;
}

// What the standard writes after the segments, against Bits.
void CheckPadding(const std::vector<uint8_t>& Bits, const SegmentGrammar& g, ReadStream& out) {
  const int capacity = static_cast<int>(Bits.size());
  const int end = out.bits;
  std::vector<uint8_t> expected(Bits.begin(), Bits.begin() + end);
  auto zeros = [&expected](int n) { expected.insert(expected.end(), static_cast<size_t>(n), 0); };
  zeros(std::min(g.terminatorBits, capacity - end));
  // A capacity of 20 bits has whole = 16: pad codewords fill up to bit 16 at most, and the last
  // four bits are zeros.
  const int whole = capacity / 8 * 8;
  if (static_cast<int>(expected.size()) < whole) {
    zeros((8 - static_cast<int>(expected.size()) % 8) % 8);
    for (int i = 0; static_cast<int>(expected.size()) < whole; ++i) {
      const int pad = i % 2 == 0 ? 0xEC : 0x11;
      for (int b = 7; b >= 0; --b) expected.push_back(static_cast<uint8_t>((pad >> b) & 1));
    }
  }
  zeros(capacity - static_cast<int>(expected.size()));
  for (int i = end; i < capacity; ++i) {
    if (expected[static_cast<size_t>(i)] == Bits[static_cast<size_t>(i)]) continue;
    const int from = i / 8 * 8;
    const int to = std::min(capacity, from + 8);
    std::string want, found;
    for (int j = from; j < to; ++j) {
      want += static_cast<char>('0' + expected[static_cast<size_t>(j)]);
      found += static_cast<char>('0' + Bits[static_cast<size_t>(j)]);
    }
    out.padding = "data codeword " + std::to_string(i / 8) + " (after the segments' " +
                  std::to_string(end) + " bits) is " + found + ", not " + want;
    break;
  }
}

}  // namespace

ReadStream ReadSegments(const std::vector<uint8_t>& Bits, const SegmentGrammar& Grammar) {
  ReadStream out;
  BitReader in(Bits);
  // A terminator cut short by the end of the capacity is all zeros.
  while (in.Left() > 0 && in.Left() >= Grammar.terminatorBits) {
    const int start = in.Position();
    ReadSegment seg;
    seg.mode = Grammar.modeOf(in.Read(Grammar.indicatorBits));
    // The bits of a terminator or a failed segment are not added to out.bits, which therefore ends
    // at the last complete segment.
    if (seg.mode == 0 || !ReadSegmentBody(in, Grammar, start, seg, out)) break;
    seg.bits = in.Position() - start;
    out.bits += seg.bits;
    out.segments.push_back(seg);
  }
  if (out.error.empty()) CheckPadding(Bits, Grammar, out);
  return out;
}

}  // namespace tavrik_test
