// The pipeline's stages as operations of the encoder, for the library itself,
// its tests and fuzz targets. BuildSymbol runs them in this order: mode
// choice and filter (ModeSelection.cpp), segment bits and padding
// (SegmentEncoding.cpp), blocks and interleaving (BlockInterleave.cpp), mask
// choice and penalty (MaskPenalty.cpp). Each stage that cannot do its job
// sets FEncoderError.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BitArray.h"
#include "VelmarQREncoder.h"

namespace velmar {

class TVersion;
struct TFamilyDescription;

// The 4-bit mode indicator of ISO/IEC 18004; 0 for an ordinal outside TMode.
int32_t GetModeIndicator(TMode Mode);
// Width of the character count field for the mode at the version.
int32_t GetCharCountBitWidth(TMode Mode, const TVersion& Version);
// The same width by version number (1 to 40; 0 outside).
int32_t CharCountBitWidth(TMode Mode, int32_t VersionNumber);

// One segment as the bit stream carries it: the mode indicator, the count
// field at the version's width, then Data.
struct TSegmentBits {
  TMode Mode = qmByte;
  // Characters (bytes in byte mode) for the count field.
  int32_t Count = 0;
  TBitArray Data;
};
using TSegmentList = std::vector<TSegmentBits>;

// Bits of the segments at a size of the family: indicators, count fields
// and data, no terminator.
int64_t SegmentListBits(const TSegmentList& Segments, const TFamilyDescription& Family,
                        int32_t Version);
// Whether the size carries every segment's mode and every count fits its
// field there.
bool SegmentsFit(const TSegmentList& Segments, const TFamilyDescription& Family, int32_t Version);

// The three count-field width classes: versions 1-9 (0), 10-26 (1), 27-40 (2).
constexpr int32_t kCountWidthRanges = 3;
// The largest version of each class.
constexpr int32_t kRangeLastVersion[kCountWidthRanges] = {9, 26, 40};
// Class of a version (1..40) by count-field width; -1 outside.
int32_t CountWidthRange(int32_t Version);

// The segments that carry a text at the sizes of a width class (see
// WidthClass in SymbolFamily.h), or null when none stays within MaxBits
// there: a single segment is the same in every class, a split may differ.
using TSegmentsForClass = std::function<const TSegmentList*(int32_t Class, int64_t MaxBits)>;

// The first size of Order (SizeSearchOrder) that has the level, carries the
// modes of the segments of its class and holds them, their counts within
// their fields; 0 when none does. SegmentsFor is asked once per class, with
// the largest capacity of that class's sizes in Order.
int32_t ChooseSize(const TSegmentsForClass& SegmentsFor, const TFamilyDescription& Family,
                   const std::vector<int32_t>& Order, const TErrorCorrectionLevel& ECLevel);

// What an option (or GS1) makes of a text before any segment is written.
struct TPayload {
  // qmNumeric, qmAlphanumeric or qmByte: one segment in that mode.
  // qmTerminator: the shortest split of Bytes (qrOptimal, GS1).
  TMode Mode = qmByte;
  // The option after the mode choice (qrAuto becomes the character set).
  TQRCodeEncoding Encoding = qrAuto;
  bool GS1 = false;
  // The split's bytes are UTF-8 (qrLossless): characters end where UTF-8
  // says, and no Kanji segment reads them.
  bool UTF8 = false;
  // The data: the characters of numeric and alphanumeric text, the bytes
  // of byte mode, the Shift-JIS bytes of qrOptimal, GS1 data with its
  // separators.
  TByteArray Bytes;
  // The ECI designator the symbol starts with, 0 for none.
  int32_t ECIDesignator = 0;
};

// A symbol before its matrix: its segments at the chosen version, and the
// level (raised under Boost).
struct TSymbolPlan {
  TSymbolFamily Family = sfQR;
  int32_t Version = 0;  // 0: nothing fits
  TErrorCorrectionLevel Level;
  TSegmentList Segments;
  // What the record's Mode() says: a single segment's mode; for a split the
  // mode carrying the most data bits (the earlier of equals in the order
  // numeric, alphanumeric, byte, Kanji), qmTerminator for no data at all.
  TMode Mode = qmTerminator;
};

// Where a symbol stands in a structured-append sequence; Total 0 for none.
struct TSequencePlace {
  int32_t Position = 0;  // 0 to 15
  int32_t Total = 0;     // 2 to 16
  int32_t Parity = 0;    // the XOR of every byte of the whole data
};

// One block's data codewords and its error-correction codewords.
class TBlockPair {
 public:
  TBlockPair(TByteArray BA1, TByteArray BA2)
      : FDataBytes(std::move(BA1)), FErrorCorrectionBytes(std::move(BA2)) {}
  const TByteArray& GetDataBytes() const { return FDataBytes; }
  const TByteArray& GetErrorCorrectionBytes() const { return FErrorCorrectionBytes; }

 private:
  TByteArray FDataBytes;
  TByteArray FErrorCorrectionBytes;
};

// The reason a plan that fits no size leaves in its facts (measured by
// PlanSymbol): the mode the size lacks, or too long for what is allowed.
void NoteNoSize(const TFamilyDescription& Family, const TPayload& Payload,
                const TSymbolRequest& Request, TSymbolFacts& Facts);

class TEncoderStages : public TEncoder {
 public:
  // Mode choice and input filter.
  TMode SelectMode(const std::u16string& Content, TQRCodeEncoding& Encoding);
  std::u16string RestrictTextToMode(const std::u16string& Content, TMode Mode,
                                    TQRCodeEncoding Encoding);
  static int32_t AlphanumericValue(char16_t Code);

  // Segment bits. Replaced, when given, receives how many characters the
  // byte conversion replaced with a substitute.
  void AppendTextBits(const std::u16string& Content, TMode Mode, TBitArray& Bits,
                      TQRCodeEncoding Encoding, int32_t* Replaced = nullptr);
  void AppendNumericBits(const std::u16string& Content, TBitArray& Bits);
  void AppendAlphanumericBits(const std::u16string& Content, TBitArray& Bits);
  void AppendByteBits(const std::u16string& Content, TBitArray& Bits, TQRCodeEncoding Encoding,
                      int32_t* Replaced = nullptr);
  void AppendModeIndicator(TMode Mode, TBitArray& Bits);
  void AppendCharCount(int32_t NumLetters, int32_t VersionNum, TMode Mode, TBitArray& Bits);
  void PadToDataCapacity(int32_t NumDataBytes, TBitArray& Bits);
  // Every segment's mode indicator, count field at the version and data.
  void AppendSegments(const TSegmentList& Segments, int32_t VersionNum, TBitArray& Bits);
  // The same at a size of any family, with its indicators and widths.
  void AppendFamilySegments(const TSegmentList& Segments, const TFamilyDescription& Family,
                            int32_t Version, TBitArray& Bits);
  // An ECI designator (ISO/IEC 18004, 7.4.2.2): 8, 16 or 24 bits for 0 to
  // 127, to 16383, to 999999; sets the flag and appends nothing beyond.
  void AppendECIDesignator(int32_t Designator, TBitArray& Bits);

  // Blocks, error correction and interleaving.
  void InterleaveBlocks(const TBitArray& Bits, int32_t NumTotalBytes, int32_t NumDataBytes,
                        int32_t NumRSBlocks, TBitArray& Result);
  // False (results untouched) when the block cannot be sized.
  bool ComputeBlockSizes(int32_t NumTotalBytes, int32_t NumDataBytes, int32_t NumRSBlocks,
                         int32_t BlockID, int32_t& NumDataBytesInBlock, int32_t& NumECBytesInBlock);
  TByteArray ComputeECBytes(const TByteArray& DataBytes, int32_t NumECBytesInBlock);

  // Mask choice: the mask of lowest penalty; Matrix is scratch.
  int32_t SelectMaskPattern(const TBitArray& Bits, const TErrorCorrectionLevel& ECLevel,
                            int32_t Version, TByteMatrix& Matrix);
  // The penalty (SumMaskPenalty) of the symbol BuildMatrix makes under each
  // mask 0 to 7; Matrix is scratch.
  static void MaskPenalties(const TBitArray& Bits, const TErrorCorrectionLevel& ECLevel,
                            int32_t Version, TByteMatrix& Matrix, int32_t (&Penalties)[8]);
  // The penalty rules of ISO/IEC 18004 (7.8.3), on any matrix; cells other
  // than 1 count as light.
  static int32_t ScoreRuns(TByteMatrix& Matrix);
  static int32_t ScoreRunsInLines(TByteMatrix& Matrix, bool Horizontal);
  static int32_t ScoreBlocks(TByteMatrix& Matrix);
  static int32_t ScoreFinderLikes(TByteMatrix& Matrix);
  static int32_t ScoreDarkBalance(TByteMatrix& Matrix);
  static int32_t SumMaskPenalty(TByteMatrix& Matrix);

  // GS1 checks to leave out (kGS1NoAssociations).
  uint32_t GS1Options = 0;

  // The whole pipeline on this encoder's flag; TEncoder::BuildSymbol runs it.
  void Build(const std::u16string& Content, int32_t Encoding, const TErrorCorrectionLevel& ECLevel,
             const TSymbolRequest& Request, TQRCode& QRCode);
  // A text of Length code units longer than kLongestText, which nothing
  // holds: the facts say so in code units, with the capacity of the largest
  // symbol the request allows, the flag is set and true is answered. Only
  // the length is asked, so a binding can refuse a text it never copied.
  // False, Facts untouched, for any other length.
  bool RefuseLongText(size_t Length, int32_t Encoding, const TErrorCorrectionLevel& ECLevel,
                      const TSymbolRequest& Request, TSymbolFacts& Facts);
  // A request the family cannot take, before any text is read: a value out
  // of range, a feature or level the family (or fixed size) lacks, and for
  // a sequence (Parts given) its parts, the family's structured append and
  // GS1. The facts get the reason, the flag is set and true is answered;
  // false, and only Family and RequestLevelBits set, otherwise.
  bool RefuseRequest(const TErrorCorrectionLevel& ECLevel, const TSymbolRequest& Request,
                     const int32_t* Parts, TSymbolFacts& Facts);
  // The text as data: the mode choice, the filter and the conversion, or
  // the GS1 check. Fills the facts it knows (mode, option, characters left
  // out or replaced, GS1's refusal); false when GS1 refused the text.
  bool PreparePayload(const std::u16string& Content, int32_t Encoding,
                      const TSymbolRequest& Request, TPayload& Payload, TSymbolFacts& Facts);
  // A payload of one mode as its one segment.
  TSegmentBits SingleSegment(const TPayload& Payload);
  // The segments that open a symbol before its data: the structured-append
  // header, the ECI designator, FNC1 in first position.
  TSegmentList OpeningSegments(const TPayload& Payload, const TSequencePlace& Place);
  // The version (Request's, or the smallest that holds the data), the level
  // under Boost and the segments; Facts gets the sizes and capacities.
  TSymbolPlan PlanSymbol(const TPayload& Payload, const TSegmentList& Opening,
                         const TErrorCorrectionLevel& ECLevel, const TSymbolRequest& Request,
                         TSymbolFacts& Facts);
  // Plans and finishes one symbol into QRCode with its facts; false (and
  // the flag set) when nothing fits.
  bool MakeSymbol(const TPayload& Payload, const TSegmentList& Opening,
                  const TErrorCorrectionLevel& ECLevel, const TSymbolRequest& Request,
                  TSymbolFacts& Facts, TQRCode& QRCode);
  // The one ending of every symbol, whichever road made its segments: bit
  // stream, terminator and padding, blocks, the mask (MaskPattern within the
  // family's masks, or chosen by its rule for any other value: the lowest
  // penalty in QR, the highest score in Micro QR), matrix, and the record
  // (family, level copy, Mode, version, mask, counts).
  void FinishSymbol(const TSegmentList& Segments, const TSymbolPlan& Plan, int32_t MaskPattern,
                    TQRCode& QRCode);
};

}  // namespace velmar
