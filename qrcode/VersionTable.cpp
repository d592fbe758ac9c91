// The 40 versions of ISO/IEC 18004 with their block structures per level.
#include "VersionTable.h"

#include <algorithm>

namespace velmar {

namespace {

// One row per version (ISO/IEC 18004, Tables 1, 9 and E.1), index 0 a
// sentinel: total codewords; error-correction codewords per block and
// number of blocks at levels L, M, Q, H; alignment-pattern centres.
struct TVersionRow {
  // Counts data and error-correction codewords together, so it doesn't depend on the level; the
  // data share is derived by subtraction. The largest value, 3706, needs int16_t.
  int16_t TotalCodewords;
  // The second index of this array and the next is the level in the order L, M, Q, H, the same 0
  // to 3 that the functions below get by clamping Ordinal().
  int8_t ECCodewordsPerBlock[4];
  int8_t NumBlocks[4];
  // Rows with seven centres (versions 35 to 40) fill the array and have no closing -1, so a reader
  // must stop after seven entries as well as at -1. Centres reach 170, too large for int8_t.
  int16_t AlignmentCenters[7];  // ascending, then -1
};

// clang-format off
constexpr TVersionRow kVersions[41] = {
    {   0, { 0,  0,  0,  0}, { 0,  0,  0,  0}, {-1, -1, -1, -1, -1, -1, -1}},  // sentinel
    {  26, { 7, 10, 13, 17}, { 1,  1,  1,  1}, {-1, -1, -1, -1, -1, -1, -1}},  // version 1
    {  44, {10, 16, 22, 28}, { 1,  1,  1,  1}, {6, 18, -1, -1, -1, -1, -1}},  // version 2
    {  70, {15, 26, 18, 22}, { 1,  1,  2,  2}, {6, 22, -1, -1, -1, -1, -1}},  // version 3
    { 100, {20, 18, 26, 16}, { 1,  2,  2,  4}, {6, 26, -1, -1, -1, -1, -1}},  // version 4
    { 134, {26, 24, 18, 22}, { 1,  2,  4,  4}, {6, 30, -1, -1, -1, -1, -1}},  // version 5
    { 172, {18, 16, 24, 28}, { 2,  4,  4,  4}, {6, 34, -1, -1, -1, -1, -1}},  // version 6
    { 196, {20, 18, 18, 26}, { 2,  4,  6,  5}, {6, 22, 38, -1, -1, -1, -1}},  // version 7
    { 242, {24, 22, 22, 26}, { 2,  4,  6,  6}, {6, 24, 42, -1, -1, -1, -1}},  // version 8
    { 292, {30, 22, 20, 24}, { 2,  5,  8,  8}, {6, 26, 46, -1, -1, -1, -1}},  // version 9
    { 346, {18, 26, 24, 28}, { 4,  5,  8,  8}, {6, 28, 50, -1, -1, -1, -1}},  // version 10
    { 404, {20, 30, 28, 24}, { 4,  5,  8, 11}, {6, 30, 54, -1, -1, -1, -1}},  // version 11
    { 466, {24, 22, 26, 28}, { 4,  8, 10, 11}, {6, 32, 58, -1, -1, -1, -1}},  // version 12
    { 532, {26, 22, 24, 22}, { 4,  9, 12, 16}, {6, 34, 62, -1, -1, -1, -1}},  // version 13
    { 581, {30, 24, 20, 24}, { 4,  9, 16, 16}, {6, 26, 46, 66, -1, -1, -1}},  // version 14
    { 655, {22, 24, 30, 24}, { 6, 10, 12, 18}, {6, 26, 48, 70, -1, -1, -1}},  // version 15
    { 733, {24, 28, 24, 30}, { 6, 10, 17, 16}, {6, 26, 50, 74, -1, -1, -1}},  // version 16
    { 815, {28, 28, 28, 28}, { 6, 11, 16, 19}, {6, 30, 54, 78, -1, -1, -1}},  // version 17
    { 901, {30, 26, 28, 28}, { 6, 13, 18, 21}, {6, 30, 56, 82, -1, -1, -1}},  // version 18
    { 991, {28, 26, 26, 26}, { 7, 14, 21, 25}, {6, 30, 58, 86, -1, -1, -1}},  // version 19
    {1085, {28, 26, 30, 28}, { 8, 16, 20, 25}, {6, 34, 62, 90, -1, -1, -1}},  // version 20
    {1156, {28, 26, 28, 30}, { 8, 17, 23, 25}, {6, 28, 50, 72, 94, -1, -1}},  // version 21
    {1258, {28, 28, 30, 24}, { 9, 17, 23, 34}, {6, 26, 50, 74, 98, -1, -1}},  // version 22
    {1364, {30, 28, 30, 30}, { 9, 18, 25, 30}, {6, 30, 54, 78, 102, -1, -1}},  // version 23
    {1474, {30, 28, 30, 30}, {10, 20, 27, 32}, {6, 28, 54, 80, 106, -1, -1}},  // version 24
    {1588, {26, 28, 30, 30}, {12, 21, 29, 35}, {6, 32, 58, 84, 110, -1, -1}},  // version 25
    {1706, {28, 28, 28, 30}, {12, 23, 34, 37}, {6, 30, 58, 86, 114, -1, -1}},  // version 26
    {1828, {30, 28, 30, 30}, {12, 25, 34, 40}, {6, 34, 62, 90, 118, -1, -1}},  // version 27
    {1921, {30, 28, 30, 30}, {13, 26, 35, 42}, {6, 26, 50, 74, 98, 122, -1}},  // version 28
    {2051, {30, 28, 30, 30}, {14, 28, 38, 45}, {6, 30, 54, 78, 102, 126, -1}},  // version 29
    {2185, {30, 28, 30, 30}, {15, 29, 40, 48}, {6, 26, 52, 78, 104, 130, -1}},  // version 30
    {2323, {30, 28, 30, 30}, {16, 31, 43, 51}, {6, 30, 56, 82, 108, 134, -1}},  // version 31
    {2465, {30, 28, 30, 30}, {17, 33, 45, 54}, {6, 34, 60, 86, 112, 138, -1}},  // version 32
    {2611, {30, 28, 30, 30}, {18, 35, 48, 57}, {6, 30, 58, 86, 114, 142, -1}},  // version 33
    {2761, {30, 28, 30, 30}, {19, 37, 51, 60}, {6, 34, 62, 90, 118, 146, -1}},  // version 34
    {2876, {30, 28, 30, 30}, {19, 38, 53, 63}, {6, 30, 54, 78, 102, 126, 150}},  // version 35
    {3034, {30, 28, 30, 30}, {20, 40, 56, 66}, {6, 24, 50, 76, 102, 128, 154}},  // version 36
    {3196, {30, 28, 30, 30}, {21, 43, 59, 70}, {6, 28, 54, 80, 106, 132, 158}},  // version 37
    {3362, {30, 28, 30, 30}, {22, 45, 62, 74}, {6, 32, 58, 84, 110, 136, 162}},  // version 38
    {3532, {30, 28, 30, 30}, {24, 47, 65, 77}, {6, 26, 54, 82, 110, 138, 166}},  // version 39
    {3706, {30, 28, 30, 30}, {25, 49, 68, 81}, {6, 30, 58, 86, 114, 142, 170}},  // version 40
};
// clang-format on

// The standard lists each level's blocks as one or two groups; the longer
// blocks (one more data codeword) are the last total % blocks of them.
TECBlocks MakeBlocks(int32_t version, int32_t level) {
  // Needs a version from 1 to 40 and a level from 0 to 3: the sentinel row has zero blocks and
  // would make the divisions below divide by zero. GetVersionForNumber checks the version before
  // calling.
  const TVersionRow& row = kVersions[version];
  const int32_t total = row.TotalCodewords;
  const int32_t ec = row.ECCodewordsPerBlock[level];
  const int32_t blocks = row.NumBlocks[level];
  // Each block carries the same number of error-correction codewords, so whatever the division
  // leaves over must be data. Version 5 at level Q: 134 codewords in 4 blocks leave 134 % 4 = 2
  // longer blocks, and 134 / 4 - 18 = 15 data codewords in a shorter one, giving 2 blocks of 15
  // and 2 of 16.
  const int32_t longBlocks = total % blocks;
  const int32_t shortData = total / blocks - ec;
  // An even split gets a single group, so that no group with a count of zero is stored.
  if (longBlocks == 0) return TECBlocks(ec, TECB(blocks, shortData));
  return TECBlocks(ec, TECB(blocks - longBlocks, shortData), TECB(longBlocks, shortData + 1));
}

}  // namespace

int32_t DataCodewordsOf(int32_t Version, const TErrorCorrectionLevel& ECLevel) {
  // An unknown version yields a capacity of 0 instead of an error, which callers have to check
  // for.
  if (Version < 1 || Version > 40) return 0;
  const TVersionRow& row = kVersions[Version];
  const int32_t level = std::clamp(ECLevel.Ordinal(), 0, 3);
  // Equals the sum over the groups from MakeBlocks without building them: version 5 at level Q
  // gives 134 - 18 * 4 = 62, which is 2 * 15 + 2 * 16.
  return row.TotalCodewords - row.ECCodewordsPerBlock[level] * row.NumBlocks[level];
}

const int16_t* AlignmentCentersRow(int32_t Version) {
  // The sentinel row is all -1, so an unknown version reads as an empty list, just as version 1
  // does, and the result is never null. The pointer refers to the static table and must not be
  // freed.
  if (Version < 1 || Version > 40) return kVersions[0].AlignmentCenters;
  return kVersions[Version].AlignmentCenters;
}

TECBlocks::TECBlocks(int32_t AECCodewordsPerBlock, TECB ECBlocks1)
    : ECCodewordsPerBlock(AECCodewordsPerBlock), ECBlocks{ECBlocks1} {}

TECBlocks::TECBlocks(int32_t AECCodewordsPerBlock, TECB ECBlocks1, TECB ECBlocks2)
    : ECCodewordsPerBlock(AECCodewordsPerBlock), ECBlocks{ECBlocks1, ECBlocks2} {}

int32_t TECBlocks::GetNumBlocks() const {
  // Adds the counts of both groups, so the 2 short and 2 long blocks of version 5 at level Q give
  // 4.
  int32_t n = 0;
  for (const TECB& b : ECBlocks) n += b.GetCount();
  return n;
}

TECBArray::TECBArray(std::initializer_list<TECB> Groups) {
  // Groups beyond the capacity of FItems are dropped silently; the constructors above pass at most
  // two.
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
  // Runs in the body because it reads ECBlocks, which must be initialised first.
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
  // This is the per-block figure of level L alone; for another level, ask GetECBlocksForLevel.
  ECCodewords = ECBlocks[0].GetECCodewordsPerBlock();
  int32_t total = 0;
  // One level is enough, since data plus error correction comes to the same total at each level of
  // a table row. Version 10 at level L has 2 blocks of 68 + 18 and 2 of 69 + 18, so 172 + 174 =
  // 346.
  for (const TECB& b : ECBlocks[0].GetECBlocks())
    total += b.GetCount() * (b.GetDataCodewords() + ECCodewords);
  TotalCodewords = total;
}

std::unique_ptr<TVersion> TVersion::GetVersionForNumber(int32_t VersionNum) {
  // Callers must test for null. Otherwise each call builds a new object that the caller owns.
  if (VersionNum < 1 || VersionNum > 40) return nullptr;
  const int16_t* row = kVersions[VersionNum].AlignmentCenters;
  // Counts the centres first, because copy_if below writes into existing elements and doesn't grow
  // the array. Version 7 gives three, {6, 22, 38}; version 1 gives an empty array.
  TIntegerArray centers(
      static_cast<size_t>(std::count_if(row, row + 7, [](int16_t c) { return c >= 0; })));
  std::copy_if(row, row + 7, centers.begin(), [](int16_t c) { return c >= 0; });
  return std::make_unique<TVersion>(VersionNum, std::move(centers), MakeBlocks(VersionNum, 0),
                                    MakeBlocks(VersionNum, 1), MakeBlocks(VersionNum, 2),
                                    MakeBlocks(VersionNum, 3));
}

std::unique_ptr<TVersion> TVersion::ChooseVersion(int32_t NumInputBits,
                                                  const TErrorCorrectionLevel& ecLevel) {
  // Rounds up to whole codewords, widened to 64 bits so that adding 7 can't overflow. Nothing is
  // added for headers, so NumInputBits must already include them.
  const int64_t bytesNeeded = (static_cast<int64_t>(NumInputBits) + 7) / 8;
  // Ascending order makes the first fit the smallest version. At level L, 153 bits need 20
  // codewords, more than the 19 of version 1, so version 2 with 34 is chosen. An input of 0 bits
  // gets version 1.
  for (int32_t v = 1; v <= 40; ++v) {
    // Not null here, as v stays within 1 to 40.
    auto version = GetVersionForNumber(v);
    if (version->GetDataCodewords(ecLevel) >= bytesNeeded) return version;
  }
  // Reached when even version 40 is too small at this level, which at level L means more than 3706
  // - 30 * 25 = 2956 codewords.
  return nullptr;
}

const TECBlocks& TVersion::GetECBlocksForLevel(const TErrorCorrectionLevel& ECLevel) const {
  // Clamps just as DataCodewordsOf does, so an ordinal out of range falls to the nearest level in
  // both. The reference points into this object and must not outlive it.
  return ECBlocks[static_cast<size_t>(std::clamp(ECLevel.Ordinal(), 0, 3))];
}

}  // namespace velmar
