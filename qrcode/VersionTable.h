// The 40 versions of ISO/IEC 18004 and their error-correction block
// structures; every request builds a new version graph.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "BitArray.h"
#include "VelmarQREncoder.h"

namespace velmar {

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

// TVersion::GetDataCodewords of a version (1..40) at the level, read from
// the table without building the version (the size search asks for it
// often); 0 outside 1..40.
int32_t DataCodewordsOf(int32_t Version, const TErrorCorrectionLevel& ECLevel);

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
  // Data codewords at the level: all codewords less the level's
  // error-correction codewords.
  int32_t GetDataCodewords(const TErrorCorrectionLevel& ECLevel) const {
    return TotalCodewords - GetECBlocksForLevel(ECLevel).GetTotalECCodewords();
  }
  int32_t GetDimensionForVersion() const { return 17 + 4 * VersionNumber; }

  int32_t VersionNumber;

 private:
  TIntegerArray AlignmentPatternCenters;
  std::array<TECBlocks, 4> ECBlocks;  // L, M, Q, H
  int32_t TotalCodewords;
  int32_t ECCodewords;

  void ComputeTotals();
};

}  // namespace velmar
