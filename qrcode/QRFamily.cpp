// QR Code's row of the description: the version table's capacities and
// count widths, the 4-bit mode indicators, and the stages of
// TEncoderStages for padding, blocks, the mask of lowest penalty and the
// matrix.
#include "QRFamily.h"

#include "EncoderStages.h"
#include "MatrixUtil.h"
#include "VersionTable.h"

namespace velmar {

namespace {

// The highest version, which is both the bound of the range check and the size count in the
// family's row, so the two cannot drift apart.
constexpr int32_t kQRVersions = 40;

bool IsQRVersion(int32_t Version) { return Version >= 1 && Version <= kQRVersions; }

// Each version adds 4 modules to a side: version 1 gives 4 * 1 + 17 = 21, version 40 gives 177. A
// number out of range gives 0.
int32_t Side(int32_t Version) { return IsQRVersion(Version) ? 4 * Version + 17 : 0; }

// The upper bound compares enumerator values, so it depends on the declaration order of TMode: a
// mode placed after qmHanzi gets -1, as does the terminator.
int32_t ModeIndicatorValue(int32_t Version, TMode Mode) {
  return IsQRVersion(Version) && Mode != qmTerminator && Mode <= qmHanzi ? GetModeIndicator(Mode)
                                                                         : -1;
}

// Returns the mask used, or -1 on failure. Any negative MaskPattern asks for a mask to be chosen;
// other values go to the matrix builder as they are.
int32_t BuildSymbol(const TBitArray& Bits, int32_t Version, const TErrorCorrectionLevel& Level,
                    int32_t MaskPattern, TByteMatrix& Matrix) {
  const auto version = TVersion::GetVersionForNumber(Version);
  if (!version) return -1;
  const TECBlocks& ecBlocks = version->GetECBlocksForLevel(Level);
  const int32_t numDataBytes = version->GetDataCodewords(Level);
  TEncoderStages stages;
  // Padding works in place, so it runs on a copy and the caller's Bits stay as they were.
  TBitArray codewordBits(Bits);
  TBitArray finalBits;
  stages.PadToDataCapacity(numDataBytes, codewordBits);
  stages.InterleaveBlocks(codewordBits, version->GetTotalCodewords(), numDataBytes,
                          ecBlocks.GetNumBlocks(), finalBits);
  const int32_t dimension = version->GetDimensionForVersion();
  int32_t mask = MaskPattern;
  if (mask < 0) {
    // The choice needs the interleaved stream, so it comes after the blocks. It works on a scratch
    // matrix, leaving Matrix to the final build.
    TByteMatrix trial(dimension, dimension);
    mask = stages.SelectMaskPattern(finalBits, Level, Version, trial);
  }
  TMatrixUtil builder;
  builder.BuildMatrix(finalBits, Level, Version, mask, Matrix);
  // The error state is read only after the build, so Matrix may already have been written when
  // this returns -1.
  return stages.EncoderError() ? -1 : mask;
}

int32_t ECCodewords(int32_t Version, const TErrorCorrectionLevel& Level) {
  const auto version = TVersion::GetVersionForNumber(Version);
  return version ? version->GetECBlocksForLevel(Level).GetTotalECCodewords() : 0;
}

int32_t NumBlocks(int32_t Version, const TErrorCorrectionLevel& Level) {
  const auto version = TVersion::GetVersionForNumber(Version);
  return version ? version->GetECBlocksForLevel(Level).GetNumBlocks() : 0;
}

int32_t TotalCodewords(int32_t Version) {
  const auto version = TVersion::GetVersionForNumber(Version);
  return version ? version->GetTotalCodewords() : 0;
}

}  // namespace

// A constexpr object at namespace scope has internal linkage by default; the extern declaration
// before it lets other files link to the row.
extern const TFamilyDescription kQRFamily;
constexpr TFamilyDescription kQRFamily = {
    "qr",
    "QR Code",
    "a QR Code symbol",
    "a QR Code version",
    "version ",
    "version ",
    nullptr,
    nullptr,
    kQRVersions,
    8,
    4,
    true,
    true,
    true,
    Side,
    Side,
    [](int32_t Version) { return IsQRVersion(Version) ? std::to_string(Version) : std::string(); },
    [](int32_t Version, const TErrorCorrectionLevel&) { return IsQRVersion(Version); },
    [](int32_t) { return false; },
    // A record assembled by hand may pair any version with a square matrix.
    [](int32_t, int32_t Width, int32_t Height) { return Width == Height; },
    [](int32_t Version, const TErrorCorrectionLevel& Level) {
      // Data codewords are all 8 bits wide here, so the capacity is a whole number of bytes.
      return 8 * DataCodewordsOf(Version, Level);
    },
    [](int32_t) { return 4; },
    ModeIndicatorValue,
    [](int32_t Version, TMode Mode) { return CharCountBitWidth(Mode, Version); },
    CountWidthRange,
    [](int32_t Class) { return kRangeLastVersion[Class]; },
    BuildSymbol,
    TotalCodewords,
    ECCodewords,
    NumBlocks,
};

}  // namespace velmar
