// The shortest bit stream for a text in Shift-JIS: a split into numeric,
// alphanumeric, Kanji and byte segments that no other split beats, then the
// smallest version that holds it (the pipeline's FinishSymbol then makes the
// symbol, as for any other option). Internal to the library and its tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "BitArray.h"
#include "EncoderStages.h"
#include "VelmarQREncoder.h"

namespace velmar {

// One segment over the Shift-JIS bytes: Offset and Length in bytes, Count as
// its count field holds it (characters; bytes in byte mode).
struct TSegment {
  TMode Mode = qmByte;
  int32_t Offset = 0;
  int32_t Length = 0;
  int32_t Count = 0;
  bool operator==(const TSegment&) const = default;
};

struct TSegmentation {
  std::vector<TSegment> Segments;
  // Mode indicators, count fields and data; no terminator.
  int64_t Bits = 0;
  // Split as GS1 data (see SegmentShiftJIS).
  bool GS1 = false;
};

// FNC1 between the fields of GS1 data, as byte mode carries it.
constexpr uint8_t kGroupSeparator = 0x1D;

// The shortest split of ShiftJIS with the count widths of Range (0..2).
// Numeric and alphanumeric take only single-byte ASCII characters, Kanji
// only double-byte characters in 8140-9FFC and E040-EBBF; byte mode takes
// anything. Bits is exact: partial digit groups and odd alphanumeric
// characters are counted as they are coded.
//
// Work stops once every split is longer than MaxBits; the result then has
// no segments and Bits is past MaxBits. An empty text has no segment at all
// (0 bits).
//
// GS1 splits GS1 data instead (ASCII with kGroupSeparator between fields):
// in alphanumeric mode the separator is written '%' and a '%' of the data
// "%%" (ISO/IEC 18004, 7.4.8.2); in byte mode both are themselves.
TSegmentation SegmentShiftJIS(const TByteArray& ShiftJIS, int32_t Range,
                              int64_t MaxBits = INT64_MAX, bool GS1 = false);

// What opening a segment costs at a size: its mode indicator and count
// field, in bits; -1 for a mode the size lacks.
struct TSplitHeaders {
  int64_t Numeric = -1;
  int64_t Alphanumeric = -1;
  int64_t Kanji = -1;
  int64_t Byte = -1;
};
TSplitHeaders SplitHeaders(const TFamilyDescription& Family, int32_t Version);

// SegmentShiftJIS with the headers of any size, of any family. A character
// that no mode the size has can take (a letter in M1) leaves no split: Bits
// is then past MaxBits. UTF8 splits UTF-8 bytes instead: characters as
// UTF-8 delimits them, and no Kanji segment.
TSegmentation SegmentBytes(const TByteArray& ShiftJIS, const TSplitHeaders& Headers,
                           int64_t MaxBits = INT64_MAX, bool GS1 = false, bool UTF8 = false);

// Kanji-mode data (ISO/IEC 18004, 8.4.5): 13 bits per double-byte character.
// Flags nothing and appends nothing for a pair outside the Kanji ranges or
// an odd length: returns false.
bool AppendKanjiBits(const uint8_t* ShiftJIS, int32_t Length, TBitArray& Bits);

// The split's segments as the bit stream carries them (SegmentListBits of
// the result equals the split's Bits at any version of its class).
TSegmentList SegmentListOf(TEncoderStages& Stages, const TByteArray& ShiftJIS,
                           const TSegmentation& Segmentation);

// What the optimal encoding of a text at a level comes to.
struct TOptimalPlan {
  TByteArray ShiftJIS;
  // Characters without a Shift-JIS form, each carried as '?'.
  int32_t Replaced = 0;
  // The split for the chosen version's class; when nothing fits, the split
  // at versions 27-40 (its Bits may stop early, just past Capacity).
  TSegmentation Segmentation;
  // The same as the bit stream carries it; empty when nothing fits.
  TSegmentList Segments;
  int32_t Version = 0;  // 0: no version holds the text
  // Data bits of the chosen version at the level, or of version 40 when
  // nothing fits.
  int64_t Capacity = 0;
  // What the record's Mode() says: the mode carrying the most data bits
  // (the earlier of equals, in the order numeric, alphanumeric, byte, Kanji).
  TMode Mode = qmByte;
};

TOptimalPlan PlanOptimal(const std::u16string& Content, const TErrorCorrectionLevel& ECLevel);

}  // namespace velmar
