// The 40 versions of ISO/IEC 18004 with their block structures per level.
#include <algorithm>

#include "VersionTable.h"

namespace velmar {

namespace {

// Total codewords of each version (index 0 unused).
constexpr int16_t kTotalCodewords[41] = {
    0,    26,   44,   70,   100,  134,  172,  196,  242,  292,  346,  404,  466,  532,
    581,  655,  733,  815,  901,  991,  1085, 1156, 1258, 1364, 1474, 1588, 1706, 1828,
    1921, 2051, 2185, 2323, 2465, 2611, 2761, 2876, 3034, 3196, 3362, 3532, 3706};

// Error-correction codewords per block, by level (L, M, Q, H) and version.
constexpr int8_t kECCodewordsPerBlock[4][41] = {
    {0,  7,  10, 15, 20, 26, 18, 20, 24, 30, 18, 20, 24, 26, 30, 22, 24, 28, 30, 28, 28,
     28, 28, 30, 30, 26, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {0,  10, 16, 26, 18, 24, 16, 18, 22, 22, 26, 30, 22, 22, 24, 24, 28, 28, 26, 26, 26,
     26, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28},
    {0,  13, 22, 18, 26, 18, 24, 18, 22, 20, 24, 28, 26, 24, 20, 30, 24, 28, 28, 26, 30,
     28, 30, 30, 30, 30, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {0,  17, 28, 22, 16, 22, 28, 26, 26, 24, 28, 24, 28, 22, 24, 24, 30, 28, 28, 26, 28,
     30, 24, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
};

// Number of blocks, by level (L, M, Q, H) and version.
constexpr int8_t kNumBlocks[4][41] = {
    {0,  1,  1,  1,  1,  1,  2,  2,  2,  2,  4,  4,  4,  4,  4,  6,  6,  6,  6,  7,  8,
     8,  9,  9,  10, 12, 12, 12, 13, 14, 15, 16, 17, 18, 19, 19, 20, 21, 22, 24, 25},
    {0,  1,  1,  1,  2,  2,  4,  4,  4,  5,  5,  5,  8,  9,  9,  10, 10, 11, 13, 14, 16,
     17, 17, 18, 20, 21, 23, 25, 26, 28, 29, 31, 33, 35, 37, 38, 40, 43, 45, 47, 49},
    {0,  1,  1,  2,  2,  4,  4,  6,  6,  8,  8,  8,  10, 12, 16, 12, 17, 16, 18, 21, 20,
     23, 23, 25, 27, 29, 34, 34, 35, 38, 40, 43, 45, 48, 51, 53, 56, 59, 62, 65, 68},
    {0,  1,  1,  2,  4,  4,  4,  5,  6,  8,  8,  11, 11, 16, 16, 18, 16, 19, 21, 25, 25,
     25, 34, 30, 32, 35, 37, 40, 42, 45, 48, 51, 54, 57, 60, 63, 66, 70, 74, 77, 81},
};

// Alignment-pattern centre coordinates (Annex E), -1 where unused.
constexpr int16_t kAlignmentCenters[41][7] = {
    {-1, -1, -1, -1, -1, -1, -1},       {-1, -1, -1, -1, -1, -1, -1},
    {6, 18, -1, -1, -1, -1, -1},        {6, 22, -1, -1, -1, -1, -1},
    {6, 26, -1, -1, -1, -1, -1},        {6, 30, -1, -1, -1, -1, -1},
    {6, 34, -1, -1, -1, -1, -1},        {6, 22, 38, -1, -1, -1, -1},
    {6, 24, 42, -1, -1, -1, -1},        {6, 26, 46, -1, -1, -1, -1},
    {6, 28, 50, -1, -1, -1, -1},        {6, 30, 54, -1, -1, -1, -1},
    {6, 32, 58, -1, -1, -1, -1},        {6, 34, 62, -1, -1, -1, -1},
    {6, 26, 46, 66, -1, -1, -1},        {6, 26, 48, 70, -1, -1, -1},
    {6, 26, 50, 74, -1, -1, -1},        {6, 30, 54, 78, -1, -1, -1},
    {6, 30, 56, 82, -1, -1, -1},        {6, 30, 58, 86, -1, -1, -1},
    {6, 34, 62, 90, -1, -1, -1},        {6, 28, 50, 72, 94, -1, -1},
    {6, 26, 50, 74, 98, -1, -1},        {6, 30, 54, 78, 102, -1, -1},
    {6, 28, 54, 80, 106, -1, -1},       {6, 32, 58, 84, 110, -1, -1},
    {6, 30, 58, 86, 114, -1, -1},       {6, 34, 62, 90, 118, -1, -1},
    {6, 26, 50, 74, 98, 122, -1},       {6, 30, 54, 78, 102, 126, -1},
    {6, 26, 52, 78, 104, 130, -1},      {6, 30, 56, 82, 108, 134, -1},
    {6, 34, 60, 86, 112, 138, -1},      {6, 30, 58, 86, 114, 142, -1},
    {6, 34, 62, 90, 118, 146, -1},      {6, 30, 54, 78, 102, 126, 150},
    {6, 24, 50, 76, 102, 128, 154},     {6, 28, 54, 80, 106, 132, 158},
    {6, 32, 58, 84, 110, 136, 162},     {6, 26, 54, 82, 110, 138, 166},
    {6, 30, 58, 86, 114, 142, 170},
};

// The standard lists each level's blocks as one or two groups; the longer
// blocks (one more data codeword) are the last total % blocks of them.
TECBlocks MakeBlocks(int32_t version, int32_t level) {
  const int32_t total = kTotalCodewords[version];
  const int32_t ec = kECCodewordsPerBlock[level][version];
  const int32_t blocks = kNumBlocks[level][version];
  const int32_t longBlocks = total % blocks;
  const int32_t shortData = total / blocks - ec;
  if (longBlocks == 0) return TECBlocks(ec, TECB(blocks, shortData));
  return TECBlocks(ec, TECB(blocks - longBlocks, shortData), TECB(longBlocks, shortData + 1));
}

}  // namespace

const int16_t* AlignmentCentersRow(int32_t Version) {
  if (Version < 1 || Version > 40) return kAlignmentCenters[0];
  return kAlignmentCenters[Version];
}

TECBlocks::TECBlocks(int32_t AECCodewordsPerBlock, TECB ECBlocks1)
    : ECCodewordsPerBlock(AECCodewordsPerBlock), ECBlocks{ECBlocks1} {}

TECBlocks::TECBlocks(int32_t AECCodewordsPerBlock, TECB ECBlocks1, TECB ECBlocks2)
    : ECCodewordsPerBlock(AECCodewordsPerBlock), ECBlocks{ECBlocks1, ECBlocks2} {}

int32_t TECBlocks::GetNumBlocks() const {
  int32_t n = 0;
  for (const TECB& b : ECBlocks) n += b.GetCount();
  return n;
}

TECBArray::TECBArray(std::initializer_list<TECB> Groups) {
  for (const TECB& group : Groups)
    if (FCount < std::size(FItems)) FItems[FCount++] = group;
}

TVersion::TVersion(int32_t AVersionNumber, const TIntegerArray& AAlignmentPatternCenters,
                   TECBlocks ECBlocks1, TECBlocks ECBlocks2, TECBlocks ECBlocks3,
                   TECBlocks ECBlocks4)
    : VersionNumber(AVersionNumber),
      AlignmentPatternCenters(AAlignmentPatternCenters),
      ECBlocks{std::move(ECBlocks1), std::move(ECBlocks2), std::move(ECBlocks3),
               std::move(ECBlocks4)} {
  ComputeTotals();
}

TVersion::TVersion(int32_t AVersionNumber, TIntegerArray&& AAlignmentPatternCenters,
                   TECBlocks ECBlocks1, TECBlocks ECBlocks2, TECBlocks ECBlocks3,
                   TECBlocks ECBlocks4)
    : VersionNumber(AVersionNumber),
      AlignmentPatternCenters(std::move(AAlignmentPatternCenters)),
      ECBlocks{std::move(ECBlocks1), std::move(ECBlocks2), std::move(ECBlocks3),
               std::move(ECBlocks4)} {
  ComputeTotals();
}

void TVersion::ComputeTotals() {
  ECCodewords = ECBlocks[0].GetECCodewordsPerBlock();
  int32_t total = 0;
  for (const TECB& b : ECBlocks[0].GetECBlocks())
    total += b.GetCount() * (b.GetDataCodewords() + ECCodewords);
  TotalCodewords = total;
}

std::unique_ptr<TVersion> TVersion::GetVersionForNumber(int32_t VersionNum) {
  if (VersionNum < 1 || VersionNum > 40) return nullptr;
  const int16_t* row = kAlignmentCenters[VersionNum];
  TIntegerArray centers(
      static_cast<size_t>(std::count_if(row, row + 7, [](int16_t c) { return c >= 0; })));
  std::copy_if(row, row + 7, centers.begin(), [](int16_t c) { return c >= 0; });
  return std::make_unique<TVersion>(VersionNum, std::move(centers), MakeBlocks(VersionNum, 0),
                                    MakeBlocks(VersionNum, 1), MakeBlocks(VersionNum, 2),
                                    MakeBlocks(VersionNum, 3));
}

std::unique_ptr<TVersion> TVersion::ChooseVersion(int32_t NumInputBits,
                                                  const TErrorCorrectionLevel& ecLevel) {
  const int64_t bytesNeeded = (static_cast<int64_t>(NumInputBits) + 7) / 8;
  for (int32_t v = 1; v <= 40; ++v) {
    auto version = GetVersionForNumber(v);
    const int32_t capacity =
        version->GetTotalCodewords() - version->GetECBlocksForLevel(ecLevel).GetTotalECCodewords();
    if (capacity >= bytesNeeded) return version;
  }
  return nullptr;
}

const TECBlocks& TVersion::GetECBlocksForLevel(const TErrorCorrectionLevel& ECLevel) const {
  return ECBlocks[static_cast<size_t>(std::clamp(ECLevel.Ordinal(), 0, 3))];
}

}  // namespace velmar
