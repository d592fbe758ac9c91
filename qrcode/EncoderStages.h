// The pipeline's stages as operations of the encoder, for the library itself,
// its tests and fuzz targets. BuildSymbol runs them in this order: mode
// choice and filter (ModeSelection.cpp), segment bits and padding
// (SegmentEncoding.cpp), blocks and interleaving (BlockInterleave.cpp), mask
// choice and penalty (MaskPenalty.cpp). Each stage that cannot do its job
// sets FEncoderError.
#pragma once

#include <cstdint>
#include <string>

#include "BitArray.h"
#include "VelmarQREncoder.h"

namespace velmar {

class TVersion;

// The 4-bit mode indicator of ISO/IEC 18004; 0 for an ordinal outside TMode.
int32_t GetModeIndicator(TMode Mode);
// Width of the character count field for the mode at the version.
int32_t GetCharCountBitWidth(TMode Mode, const TVersion& Version);
// The same width by version number (1 to 40; 0 outside).
int32_t CharCountBitWidth(TMode Mode, int32_t VersionNumber);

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
  // The penalty rules of ISO/IEC 18004 (7.8.3), on any matrix; cells other
  // than 1 count as light.
  static int32_t ScoreRuns(TByteMatrix& Matrix);
  static int32_t ScoreRunsInLines(TByteMatrix& Matrix, bool Horizontal);
  static int32_t ScoreBlocks(TByteMatrix& Matrix);
  static int32_t ScoreFinderLikes(TByteMatrix& Matrix);
  static int32_t ScoreDarkBalance(TByteMatrix& Matrix);
  static int32_t SumMaskPenalty(TByteMatrix& Matrix);

  // The whole pipeline on this encoder's flag; TEncoder::BuildSymbol runs it.
  void Build(const std::u16string& Content, int32_t Encoding, const TErrorCorrectionLevel& ECLevel,
             TQRCode& QRCode);
  // The same for qrOptimal: the shortest split into segments (Segmentation.h).
  void BuildOptimal(const std::u16string& Content, const TErrorCorrectionLevel& ECLevel,
                    TQRCode& QRCode);
};

}  // namespace velmar
