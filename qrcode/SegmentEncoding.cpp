// The segment's bit string: mode indicator, character count, data bits of
// the mode, terminator and pad codewords.
#include "EncoderStages.h"
#include "Encodings.h"
#include "SymbolFamily.h"
#include "VersionTable.h"

namespace velmar {

namespace {

// Indexed by TMode ordinal.
constexpr int32_t kModeIndicator[10] = {0, 1, 2, 3, 4, 7, 8, 5, 9, 13};

// Count-field widths for versions 1-9, 10-26 and 27-40, by TMode ordinal.
constexpr int32_t kCharCountBits[10][3] = {
    {0, 0, 0},     // terminator
    {10, 12, 14},  // numeric
    {9, 11, 13},   // alphanumeric
    {0, 0, 0},     // structured append
    {8, 16, 16},   // byte
    {0, 0, 0},     // ECI
    {8, 10, 12},   // kanji
    {0, 0, 0},     // FNC1 first
    {0, 0, 0},     // FNC1 second
    {8, 10, 12},   // hanzi
};

}  // namespace

// A mode past the end of the table gets 0, the value the terminator has too.
int32_t GetModeIndicator(TMode Mode) { return Mode < 10 ? kModeIndicator[Mode] : 0; }

// A mode or version out of range gives width 0, the same as a mode whose table row is all zeros.
// Byte mode shows the step between columns: 8 bits at version 9, 16 at version 10.
int32_t CharCountBitWidth(TMode Mode, int32_t VersionNumber) {
  if (Mode >= 10 || VersionNumber < 1 || VersionNumber > 40) return 0;
  const int column = VersionNumber <= 9 ? 0 : (VersionNumber <= 26 ? 1 : 2);
  return kCharCountBits[Mode][column];
}

int32_t GetCharCountBitWidth(TMode Mode, const TVersion& Version) {
  return CharCountBitWidth(Mode, Version.VersionNumber);
}

int32_t CountWidthRange(int32_t Version) {
  if (Version < 1 || Version > 40) return -1;
  return Version <= 9 ? 0 : (Version <= 26 ? 1 : 2);
}

// Leaves out the terminator and padding. With a 4-bit indicator and a 10-bit count field, five
// digits come to 4 + 10 + 17 = 31 bits.
int64_t SegmentListBits(const TSegmentList& Segments, const TFamilyDescription& Family,
                        int32_t Version) {
  const int64_t indicator = Family.ModeIndicatorBits(Version);
  int64_t bits = 0;
  for (const TSegmentBits& s : Segments)
    bits += indicator + Family.CountFieldBits(Version, s.Mode) + int64_t{s.Data.GetSize()};
  return bits;
}

// Checks each segment on its own: the size must have the mode, and the count must fit its field.
// The total length is not compared with the capacity here; an empty list passes.
bool SegmentsFit(const TSegmentList& Segments, const TFamilyDescription& Family, int32_t Version) {
  for (const TSegmentBits& s : Segments) {
    if (Family.ModeIndicatorValue(Version, s.Mode) < 0) return false;
    // A field of w bits holds counts up to 2^w - 1, so 8 bits take 255 and refuse 256. The shift
    // is done in 64 bits so that a wide field cannot overflow it.
    if (s.Count < 0 || s.Count >= (int64_t{1} << Family.CountFieldBits(Version, s.Mode)))
      return false;
  }
  return true;
}

// A count that does not fit sets FEncoderError and its field is left out, but the loop goes on.
// Bits is therefore a usable stream only while the flag stays clear.
void TEncoderStages::AppendSegments(const TSegmentList& Segments, int32_t VersionNum,
                                    TBitArray& Bits) {
  for (const TSegmentBits& s : Segments) {
    AppendModeIndicator(s.Mode, Bits);
    AppendCharCount(s.Count, VersionNum, s.Mode, Bits);
    Bits.AppendBitArray(s.Data);
  }
}

void TEncoderStages::AppendFamilySegments(const TSegmentList& Segments,
                                          const TFamilyDescription& Family, int32_t Version,
                                          TBitArray& Bits) {
  const int32_t indicator = Family.ModeIndicatorBits(Version);
  for (const TSegmentBits& s : Segments) {
    const int32_t value = Family.ModeIndicatorValue(Version, s.Mode);
    const int32_t width = Family.CountFieldBits(Version, s.Mode);
    // The same conditions as SegmentsFit, tested before anything of this segment is written. On
    // failure the segments before it remain in Bits.
    if (value < 0 || s.Count < 0 || s.Count >= (int64_t{1} << width)) {
      FEncoderError = true;
      return;
    }
    Bits.AppendBits(value, indicator);
    Bits.AppendBits(s.Count, width);
    Bits.AppendBitArray(s.Data);
  }
}

void TEncoderStages::AppendECIDesignator(int32_t Designator, TBitArray& Bits) {
  if (Designator < 0 || Designator > 999999) {
    FEncoderError = true;
  } else if (Designator < 128) {
    // Below 128 the top bit of the eight is 0, and that bit is the prefix of the one-byte form.
    Bits.AppendBits(Designator, 8);
  } else if (Designator < 16384) {
    // The prefix 10 and 14 value bits make two bytes: 1000 becomes 10 00001111101000.
    Bits.AppendBits(0b10, 2);
    Bits.AppendBits(Designator, 14);
  } else {
    // Three prefix bits and 21 value bits make three bytes. The field could hold more than 999999,
    // so the limit rests on the range check above.
    Bits.AppendBits(0b110, 3);
    Bits.AppendBits(Designator, 21);
  }
}

void TEncoderStages::AppendModeIndicator(TMode Mode, TBitArray& Bits) {
  Bits.AppendBits(GetModeIndicator(Mode), 4);
}

void TEncoderStages::AppendCharCount(int32_t NumLetters, int32_t VersionNum, TMode Mode,
                                     TBitArray& Bits) {
  const auto version = TVersion::GetVersionForNumber(VersionNum);
  // Without a version the width is 0, and the check below then lets only a count of 0 through.
  const int32_t width = version ? GetCharCountBitWidth(Mode, *version) : 0;
  if (NumLetters < 0 || static_cast<int64_t>(NumLetters) > (int64_t{1} << width) - 1) {
    FEncoderError = true;
    return;
  }
  Bits.AppendBits(NumLetters, width);
}

void TEncoderStages::AppendTextBits(const std::u16string& Content, TMode Mode, TBitArray& Bits,
                                    TQRCodeEncoding Encoding, int32_t* Replaced) {
  switch (Mode) {
    case qmNumeric:
      AppendNumericBits(Content, Bits);
      break;
    case qmAlphanumeric:
      AppendAlphanumericBits(Content, Bits);
      break;
    case qmByte:
      AppendByteBits(Content, Bits, Encoding, Replaced);
      break;
    // Appends nothing and raises no error; AppendKanjiBits writes Kanji data, from Shift-JIS bytes
    // rather than UTF-16.
    case qmKanji:
      break;
    default:
      FEncoderError = true;
      break;
  }
}

// The characters must already be known to be digits, since none is checked here. "12345" is
// written as 123 in 10 bits and 45 in 7.
void TEncoderStages::AppendNumericBits(const std::u16string& Content, TBitArray& Bits) {
  const size_t n = Content.size();
  auto digit = [&](size_t i) { return static_cast<int32_t>(Content[i]) - u'0'; };
  size_t i = 0;
  for (; i + 3 <= n; i += 3) Bits.AppendBits(digit(i) * 100 + digit(i + 1) * 10 + digit(i + 2), 10);
  if (n - i == 2) {
    Bits.AppendBits(digit(i) * 10 + digit(i + 1), 7);
  } else if (n - i == 1) {
    Bits.AppendBits(digit(i), 4);
  }
}

void TEncoderStages::AppendAlphanumericBits(const std::u16string& Content, TBitArray& Bits) {
  const size_t n = Content.size();
  for (size_t i = 0; i < n;) {
    const int32_t a = AlphanumericValue(Content[i]);
    // Both characters of a pair are checked before the pair is written, so an error leaves only
    // whole earlier pairs in Bits.
    if (a < 0) {
      FEncoderError = true;
      return;
    }
    if (i + 1 < n) {
      const int32_t b = AlphanumericValue(Content[i + 1]);
      if (b < 0) {
        FEncoderError = true;
        return;
      }
      // The largest pair is 44 * 45 + 44 = 2024, which fits 11 bits.
      Bits.AppendBits(a * 45 + b, 11);
      i += 2;
    } else {
      Bits.AppendBits(a, 6);
      ++i;
    }
  }
}

void TEncoderStages::AppendByteBits(const std::u16string& Content, TBitArray& Bits,
                                    TQRCodeEncoding Encoding, int32_t* Replaced) {
  const TEncodingTraits* row = FindEncoding(Encoding);
  // An encoding with no converter adds no bits and leaves *Replaced as it was.
  if (row == nullptr || row->Bytes == nullptr) return;
  int32_t replaced = 0;
  for (uint8_t b : row->Bytes(Content, replaced)) Bits.AppendBits(b, 8);
  if (Replaced != nullptr) *Replaced = replaced;
}

// The order matters: terminator, zeros to the byte boundary, then whole pad codewords. For 19 data
// bytes and 31 bits, the terminator gives 35, five zeros give 40, and 14 pads fill the rest.
void TEncoderStages::PadToDataCapacity(int32_t NumDataBytes, TBitArray& Bits) {
  const int64_t capacity = 8 * int64_t{NumDataBytes};
  if (Bits.GetSize() > capacity) {
    FEncoderError = true;
    return;
  }
  // The terminator is cut short when fewer than four bits remain, and is absent when the data
  // fills the capacity exactly.
  for (int32_t i = 0; i < 4 && Bits.GetSize() < capacity; ++i) Bits.AppendBit(false);
  // Capacity is a whole number of bytes, so filling up the last partial byte cannot exceed it.
  const int32_t partial = Bits.GetSize() & 7;
  if (partial > 0) Bits.AppendBits(0, 8 - partial);
  const int32_t pads = NumDataBytes - Bits.GetSizeInBytes();
  for (int32_t i = 0; i < pads; ++i) Bits.AppendBits((i & 1) == 0 ? 0xEC : 0x11, 8);
  if (Bits.GetSize() != capacity) FEncoderError = true;
}

}  // namespace velmar
