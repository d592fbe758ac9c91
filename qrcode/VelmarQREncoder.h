// The QR Code encoder's classes (ISO/IEC 18004), for callers that drive the
// pipeline themselves and for tests. The symbol component lives in
// VelmarQRCode.h.
//
// The encoder never throws and never prints: a stage that cannot do its job
// sets an error flag and the work goes on with what it has.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace velmar {

using TByteArray = std::vector<uint8_t>;
using TIntegerArray = std::vector<int32_t>;

// ---------------------------------------------------------------- types

enum TMode : uint8_t {
  qmTerminator,
  qmNumeric,
  qmAlphanumeric,
  qmStructuredAppend,
  qmByte,
  qmECI,
  qmKanji,
  qmFNC1FirstPosition,
  qmFNC1SecondPosition,
  qmHanzi
};

enum TQRCodeEncoding : uint8_t {
  qrAuto,
  qrNumeric,
  qrAlphanumeric,
  qrISO88591,
  qrUTF8NoBOM,
  qrUTF8BOM,
  qrShiftJIS,
  // The text in Shift-JIS ('?' for a character without a Shift-JIS form),
  // split into numeric, alphanumeric, Kanji and byte segments so that the
  // bit stream is as short as any split can make it, in the smallest
  // version that holds it at the level. Gives a smaller symbol than
  // qrShiftJIS for Kanji and kana (13 bits instead of 16 each) and for runs
  // of digits or capitals; never a larger one. A reader gets the same
  // Shift-JIS bytes back. The record's Mode() is the mode carrying the most
  // data bits (the earlier of equals in the order numeric, alphanumeric,
  // byte, Kanji); an empty text is one empty byte segment.
  qrOptimal
};

// An error-correction level, identified by the two bits the format
// information carries for it (L 1, M 0, Q 3, H 2).
class TErrorCorrectionLevel {
 public:
  TErrorCorrectionLevel() = default;

  int32_t FBits = 0;

  int32_t Bits() const { return FBits; }
  void Assign(const TErrorCorrectionLevel& Source) { FBits = Source.FBits; }
  // Position of the level's block set in every version: L 0, M 1, Q 2, H 3.
  int32_t Ordinal() const;

  static TErrorCorrectionLevel L() { return WithBits(1); }
  static TErrorCorrectionLevel M() { return WithBits(0); }
  static TErrorCorrectionLevel Q() { return WithBits(3); }
  static TErrorCorrectionLevel H() { return WithBits(2); }

 private:
  static TErrorCorrectionLevel WithBits(int32_t bits) {
    TErrorCorrectionLevel level;
    level.FBits = bits;
    return level;
  }
};

// ---------------------------------------------------------------- bit buffer

// Growable bit sequence, appended most significant bit first. Bit i lives in
// word i / 32 at weight 2^(i % 32). The first few words live inside the
// object, so the short buffers of an encoding (mode indicator, format and
// version words) never touch the heap.
class TBitArray {
 public:
  TBitArray();
  // Reserves room for Size bits; the buffer is still empty.
  explicit TBitArray(int32_t Size);
  TBitArray(const TBitArray& Other) = default;
  TBitArray& operator=(const TBitArray& Other) = default;
  // A moved-from buffer is a new, empty one.
  TBitArray(TBitArray&& Other) noexcept;
  TBitArray& operator=(TBitArray&& Other) noexcept;

  int32_t GetSize() const { return Size; }
  int32_t GetSizeInBytes() const { return static_cast<int32_t>((int64_t{Size} + 7) / 8); }
  // Bits outside the stored words read false.
  bool Get(int32_t I) const {
    if (I < 0 || (I >> 5) >= FNumWords) return false;
    return ((WordData()[I >> 5] >> (I & 31)) & 1U) != 0;
  }
  void SetBit(int32_t Index);
  void AppendBit(bool Bit);
  void AppendBits(int32_t Value, int32_t NumBits);
  void AppendBitArray(const TBitArray& NewBitArray);
  void ToBytes(int32_t BitOffset, TByteArray& Source, int32_t Offset, int32_t NumBytes) const;
  void XorOperation(const TBitArray& Other);

  // The stored words, NumWords() of them, for readers that walk the bits in
  // order; Words() is a copy.
  const uint32_t* WordData() const { return FHeap.empty() ? FInline : FHeap.data(); }
  std::vector<uint32_t> Words() const { return {WordData(), WordData() + FNumWords}; }
  int32_t NumWords() const { return FNumWords; }

 private:
  static constexpr int32_t kInlineWords = 4;

  uint32_t* MutableWords() { return FHeap.empty() ? FInline : FHeap.data(); }
  void ReserveBits(int32_t n);

  // The words: FInline while there are at most kInlineWords of them, FHeap
  // after that. Words beyond FNumWords in FInline stay zero.
  uint32_t FInline[kInlineWords] = {};
  std::vector<uint32_t> FHeap;
  int32_t FNumWords = 0;
  int32_t Size = 0;
};

// ---------------------------------------------------------------- versions

class TECB {
 public:
  TECB(int32_t ACount, int32_t ADataCodewords) : Count(ACount), DataCodewords(ADataCodewords) {}
  int32_t GetCount() const { return Count; }
  int32_t GetDataCodewords() const { return DataCodewords; }

 private:
  int32_t Count;
  int32_t DataCodewords;
};

// The one or two block groups of a structure, held in place (a version is
// built several times per encoding, so its graph avoids small allocations).
class TECBArray {
 public:
  TECBArray(std::initializer_list<TECB> Groups);
  size_t size() const { return FCount; }
  bool empty() const { return FCount == 0; }
  const TECB& operator[](size_t I) const { return FItems[I]; }
  const TECB* begin() const { return FItems; }
  const TECB* end() const { return FItems + FCount; }

 private:
  TECB FItems[2] = {TECB(0, 0), TECB(0, 0)};
  size_t FCount = 0;
};

// The block structure of one version at one level.
class TECBlocks {
 public:
  TECBlocks(int32_t AECCodewordsPerBlock, TECB ECBlocks1);
  TECBlocks(int32_t AECCodewordsPerBlock, TECB ECBlocks1, TECB ECBlocks2);

  int32_t GetECCodewordsPerBlock() const { return ECCodewordsPerBlock; }
  const TECBArray& GetECBlocks() const { return ECBlocks; }
  int32_t GetNumBlocks() const;
  int32_t GetTotalECCodewords() const { return GetNumBlocks() * ECCodewordsPerBlock; }

 private:
  int32_t ECCodewordsPerBlock;
  TECBArray ECBlocks;
};

// Row of the alignment-centre table for a version: seven coordinates in
// ascending order, -1 where the version needs fewer (all -1 for version 1).
const int16_t* AlignmentCentersRow(int32_t Version);

class TVersion {
 public:
  TVersion(int32_t AVersionNumber, const TIntegerArray& AAlignmentPatternCenters,
           TECBlocks ECBlocks1, TECBlocks ECBlocks2, TECBlocks ECBlocks3, TECBlocks ECBlocks4);
  // The same, taking over the coordinate list instead of copying it.
  TVersion(int32_t AVersionNumber, TIntegerArray&& AAlignmentPatternCenters, TECBlocks ECBlocks1,
           TECBlocks ECBlocks2, TECBlocks ECBlocks3, TECBlocks ECBlocks4);

  // A new version graph for 1..40, or none.
  static std::unique_ptr<TVersion> GetVersionForNumber(int32_t VersionNum);
  // The smallest version whose data codewords at the level hold the bits, or none.
  static std::unique_ptr<TVersion> ChooseVersion(int32_t NumInputBits,
                                                 const TErrorCorrectionLevel& ecLevel);

  int32_t GetVersionNumber() const { return VersionNumber; }
  const TIntegerArray& GetAlignmentPatternCenters() const { return AlignmentPatternCenters; }
  int32_t GetTotalCodewords() const { return TotalCodewords; }
  int32_t GetECCodewords() const { return ECCodewords; }
  const TECBlocks& GetECBlocksForLevel(const TErrorCorrectionLevel& ECLevel) const;
  int32_t GetDimensionForVersion() const { return 17 + 4 * VersionNumber; }

  int32_t VersionNumber;

 private:
  TIntegerArray AlignmentPatternCenters;
  std::array<TECBlocks, 4> ECBlocks;  // L, M, Q, H
  int32_t TotalCodewords;
  int32_t ECCodewords;

  void ComputeTotals();
};

// ---------------------------------------------------------------- GF(256)

class TGenericGFPoly;
using TGenericGFPolyArray = std::vector<TGenericGFPoly*>;

// Arithmetic in GF(256). The field owns every polynomial built over it:
// operations hand out non-owning pointers, and "no polynomial" is nullptr.
class TGenericGF {
 public:
  TGenericGF(int32_t Primitive, int32_t Size, int32_t B);
  ~TGenericGF();  // frees every polynomial built over the field, once
  TGenericGF(const TGenericGF&) = delete;
  TGenericGF& operator=(const TGenericGF&) = delete;

  static std::unique_ptr<TGenericGF> CreateQRCodeField256();

  int32_t Exp(int32_t A);
  int32_t Log(int32_t A);
  int32_t Inverse(int32_t A);
  int32_t Multiply(int32_t A, int32_t B);
  static int32_t AddOrSubtract(int32_t A, int32_t B) { return A ^ B; }
  TGenericGFPoly* GetZero();
  int32_t GetGeneratorBase() const { return FGeneratorBase; }
  int32_t GetSize() const { return FSize; }
  TGenericGFPoly* BuildMonomial(int32_t Degree, int32_t Coefficient);

  bool TablesBuilt() const { return FInitialized; }
  size_t PolynomialCount() const { return FPolyList.size(); }

 private:
  friend class TGenericGFPoly;
  void EnsureTables() {
    if (!FInitialized) BuildTables();
  }
  void BuildTables();

  TIntegerArray FExpTable;
  TIntegerArray FLogTable;
  TGenericGFPoly* FZero = nullptr;
  TGenericGFPoly* FOne = nullptr;
  int32_t FSize;
  int32_t FPrimitive;
  int32_t FGeneratorBase;
  bool FInitialized = false;
  // Every polynomial created over the field, in order of creation. They
  // live in blocks the field allocates (one allocation for many of them)
  // and are destroyed with it.
  struct PolyBlock;
  TGenericGFPoly* NewPoly(TIntegerArray Coefficients);
  std::vector<std::unique_ptr<PolyBlock>> FPolyBlocks;
  std::vector<TGenericGFPoly*> FPolyList;
};

// A polynomial over a field, coefficients highest power first. Immutable.
class TGenericGFPoly {
 public:
  // Builds a polynomial owned by AField (leading zeros removed).
  static TGenericGFPoly* Create(TGenericGF* AField, TIntegerArray ACoefficients);

  const TIntegerArray& Coefficients() const { return FCoefficients; }
  const TIntegerArray& GetCoefficients() const { return FCoefficients; }
  int32_t GetDegree() const { return static_cast<int32_t>(FCoefficients.size()) - 1; }
  bool IsZero() const { return FCoefficients[0] == 0; }
  // Coefficient of x^Degree; 0 outside 0..GetDegree().
  int32_t GetCoefficient(int32_t Degree) const;
  TGenericGF* Field() const { return FField; }

  TGenericGFPoly* AddOrSubtract(TGenericGFPoly* Other);
  TGenericGFPoly* Multiply(TGenericGFPoly* Other);
  TGenericGFPoly* MultiplyByMonomial(int32_t Degree, int32_t Coefficient);
  // (quotient, remainder), or empty.
  TGenericGFPolyArray Divide(TGenericGFPoly* Other);

 private:
  TGenericGFPoly(TGenericGF* AField, TIntegerArray ACoefficients);
  friend class TGenericGF;

  TGenericGF* FField;
  TIntegerArray FCoefficients;
};

class TReedSolomonEncoder {
 public:
  explicit TReedSolomonEncoder(TGenericGF* AField);

  TGenericGFPoly* BuildGenerator(int32_t Degree);
  // ToEncode holds the data codewords followed by ECBytes entries, which
  // receive the error-correction codewords.
  void Encode(TIntegerArray& ToEncode, int32_t ECBytes);
  size_t GeneratorCount() const { return FCachedGenerators.size(); }

 private:
  TGenericGF* FField;
  std::vector<TGenericGFPoly*> FCachedGenerators;
};

// ---------------------------------------------------------------- blocks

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

// ---------------------------------------------------------------- matrix

// Row view over a matrix's cells: Rows[y][x]. Shares the matrix's storage.
class T2DByteArray {
 public:
  T2DByteArray(uint8_t* Cells, int32_t Width, int32_t Height)
      : FCells(Cells), FWidth(Width), FHeight(Height) {}
  uint8_t* operator[](int32_t Y) const { return FCells + static_cast<ptrdiff_t>(Y) * FWidth; }
  int32_t Length() const { return FHeight; }

 private:
  uint8_t* FCells;
  int32_t FWidth;
  int32_t FHeight;
};

// Cells: 0 light, 1 dark, 255 empty (reported as -1). Coordinates outside
// the matrix read -1 and are not written.
class TByteMatrix {
 public:
  static constexpr uint8_t Empty = 255;

  TByteMatrix(int32_t Width, int32_t Height);

  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  int32_t Get(int32_t X, int32_t Y) const {
    if (!Inside(X, Y)) return -1;
    const uint8_t v = Bytes[Index(X, Y)];
    return v == Empty ? -1 : v;
  }
  void SetBoolean(int32_t X, int32_t Y, bool Value) {
    if (Inside(X, Y)) Bytes[Index(X, Y)] = Value ? 1 : 0;
  }
  void SetInteger(int32_t X, int32_t Y, int32_t Value) {
    if (Inside(X, Y)) Bytes[Index(X, Y)] = static_cast<uint8_t>(Value & 0xFF);
  }
  void Clear(uint8_t Value);
  T2DByteArray GetArray() { return {Bytes.data(), FWidth, FHeight}; }
  const uint8_t* Row(int32_t Y) const { return Bytes.data() + static_cast<ptrdiff_t>(Y) * FWidth; }
  uint8_t* Row(int32_t Y) { return Bytes.data() + static_cast<ptrdiff_t>(Y) * FWidth; }
  void Assign(const TByteMatrix& Source);
  std::string Hash() const;

 private:
  bool Inside(int32_t X, int32_t Y) const { return X >= 0 && Y >= 0 && X < FWidth && Y < FHeight; }
  size_t Index(int32_t X, int32_t Y) const {
    return static_cast<size_t>(Y) * static_cast<size_t>(FWidth) + static_cast<size_t>(X);
  }

  std::vector<uint8_t> Bytes;
  int32_t FWidth;
  int32_t FHeight;
};

class TMaskUtil {
 public:
  // True when the module at column X, row Y is inverted under the mask.
  static bool GetDataMaskBit(int32_t MaskPattern, int32_t X, int32_t Y);
};

// Lays out a whole symbol on a matrix. Public steps are exposed for tests.
class TMatrixUtil {
 public:
  TMatrixUtil() = default;
  bool MatrixUtilError() const { return FMatrixUtilError; }

  void BuildMatrix(const TBitArray& DataBits, const TErrorCorrectionLevel& ECLevel,
                   int32_t Version, int32_t MaskPattern, TByteMatrix& Matrix);

  // Steps of BuildMatrix, in order.
  void ResetMatrix(TByteMatrix& Matrix);
  void PlaceFunctionPatterns(int32_t Version, TByteMatrix& Matrix);
  void PlaceFormatInfo(const TErrorCorrectionLevel& ECLevel, int32_t MaskPattern,
                       TByteMatrix& Matrix);
  void PlaceVersionInfo(int32_t Version, TByteMatrix& Matrix);
  void PlaceDataBits(const TBitArray& DataBits, int32_t MaskPattern, TByteMatrix& Matrix);

  void BuildFormatInfoBits(const TErrorCorrectionLevel& ECLevel, int32_t MaskPattern,
                           TBitArray& Bits);
  void BuildVersionInfoBits(int32_t Version, TBitArray& Bits);
  static int32_t BchRemainder(int32_t Value, int32_t Generator);
  static int32_t BitLength(uint32_t Value);

 private:
  void PlaceFindersAndSeparators(TByteMatrix& Matrix);
  void PlaceDarkModule(TByteMatrix& Matrix);
  void PlaceAlignmentPatterns(int32_t Version, TByteMatrix& Matrix);
  void PlaceTimingPatterns(TByteMatrix& Matrix);
  void PlaceBlock(int32_t X, int32_t Y, int32_t W, int32_t H, const uint8_t* Cells,
                  TByteMatrix& Matrix);

  bool FMatrixUtilError = false;
};

// ---------------------------------------------------------------- record

class TQRCode {
 public:
  TQRCode() = default;
  virtual ~TQRCode() = default;

  TMode Mode() const { return FMode; }
  void SetMode(TMode Value) { FMode = Value; }
  const TErrorCorrectionLevel* ECLevel() const { return FECLevel.get(); }
  int32_t Version() const { return FVersion; }
  void SetVersion(int32_t Value) { FVersion = Value; }
  int32_t MatrixWidth() const { return FMatrixWidth; }
  int32_t MaskPattern() const { return FMaskPattern; }
  void SetMaskPattern(int32_t Value) { FMaskPattern = Value; }
  int32_t NumTotalBytes() const { return FNumTotalBytes; }
  int32_t NumDataBytes() const { return FNumDataBytes; }
  int32_t NumRSBlocks() const { return FNumRSBlocks; }
  bool QRCodeError() const { return FQRCodeError; }

  // Cell at column X, row Y: 0 light, 1 dark, -1 empty; needs a matrix
  // (without one it answers -1 and flags the error).
  int32_t At(int32_t X, int32_t Y);
  bool IsValid() const;
  static bool IsValidMaskPattern(int32_t MaskPattern) { return MaskPattern >= 0 && MaskPattern <= 7; }
  void SetMatrix(std::unique_ptr<TByteMatrix> NewMatrix) { FMatrix = std::move(NewMatrix); }
  void SetECLevel(const TErrorCorrectionLevel& NewECLevel);
  void SetAll(int32_t VersionNum, int32_t NumBytes, int32_t NumDataBytes, int32_t NumRSBlocks,
              int32_t NumECBytes, int32_t MatrixWidth);

  // The finished matrix, or null when no version held the data.
  const TByteMatrix* Matrix() const { return FMatrix.get(); }

 private:
  TMode FMode = qmTerminator;
  std::unique_ptr<TErrorCorrectionLevel> FECLevel;
  int32_t FVersion = -1;
  int32_t FMatrixWidth = -1;
  int32_t FMaskPattern = -1;
  int32_t FNumTotalBytes = -1;
  int32_t FNumDataBytes = -1;
  int32_t FNumECBytes = -1;
  int32_t FNumRSBlocks = -1;
  std::unique_ptr<TByteMatrix> FMatrix;
  bool FQRCodeError = false;
};

// ---------------------------------------------------------------- encoder

int32_t GetModeIndicator(TMode Mode);
int32_t GetCharCountBitWidth(TMode Mode, const TVersion& Version);
// The same width by version number (1..40; 0 outside).
int32_t CharCountBitWidth(TMode Mode, int32_t VersionNumber);

class TEncoder {
 public:
  TEncoder() = default;
  bool EncoderError() const { return FEncoderError; }

  // Encodes Content with the option (a TQRCodeEncoding ordinal) at the level
  // into a freshly created record.
  void BuildSymbol(const std::u16string& Content, int32_t Encoding,
                   const TErrorCorrectionLevel& ECLevel, TQRCode& QRCode);

  // The stages, in pipeline order; public so that tests can drive them.
  TMode SelectMode(const std::u16string& Content, TQRCodeEncoding& Encoding);
  std::u16string RestrictTextToMode(const std::u16string& Content, TMode Mode,
                                    TQRCodeEncoding Encoding);
  static int32_t AlphanumericValue(char16_t Code);

  void AppendTextBits(const std::u16string& Content, TMode Mode, TBitArray& Bits,
                      TQRCodeEncoding Encoding);
  void AppendNumericBits(const std::u16string& Content, TBitArray& Bits);
  void AppendAlphanumericBits(const std::u16string& Content, TBitArray& Bits);
  void AppendByteBits(const std::u16string& Content, TBitArray& Bits, TQRCodeEncoding Encoding);
  void AppendModeIndicator(TMode Mode, TBitArray& Bits);
  void AppendCharCount(int32_t NumLetters, int32_t VersionNum, TMode Mode, TBitArray& Bits);
  void PadToDataCapacity(int32_t NumDataBytes, TBitArray& Bits);

  void InterleaveBlocks(const TBitArray& Bits, int32_t NumTotalBytes, int32_t NumDataBytes,
                        int32_t NumRSBlocks, TBitArray& Result);
  // False (results untouched) when the block cannot be sized.
  bool ComputeBlockSizes(int32_t NumTotalBytes, int32_t NumDataBytes, int32_t NumRSBlocks,
                         int32_t BlockID, int32_t& NumDataBytesInBlock,
                         int32_t& NumECBytesInBlock);
  TByteArray ComputeECBytes(const TByteArray& DataBytes, int32_t NumECBytesInBlock);

  int32_t SelectMaskPattern(const TBitArray& Bits, const TErrorCorrectionLevel& ECLevel,
                            int32_t Version, TByteMatrix& Matrix);
  static int32_t ScoreRuns(TByteMatrix& Matrix);
  static int32_t ScoreRunsInLines(TByteMatrix& Matrix, bool Horizontal);
  static int32_t ScoreBlocks(TByteMatrix& Matrix);
  static int32_t ScoreFinderLikes(TByteMatrix& Matrix);
  static int32_t ScoreDarkBalance(TByteMatrix& Matrix);
  static int32_t SumMaskPenalty(TByteMatrix& Matrix);

 private:
  bool FEncoderError = false;
};

}  // namespace velmar
