// Reed-Solomon error-correction codewords over GF(256).
#pragma once

#include <cstdint>
#include <vector>

#include "BitArray.h"
#include "VelmarQREncoder.h"

namespace velmar {

class TGenericGF;
class TGenericGFPoly;
class TReedSolomonEncoder {
 public:
  explicit TReedSolomonEncoder(TGenericGF* AField);

  TGenericGFPoly* BuildGenerator(int32_t Degree);
  // ToEncode holds the data codewords followed by ECBytes entries, which
  // receive the error-correction codewords.
  void Encode(TIntegerArray& ToEncode, int32_t ECBytes);
  // The same over GF(256) on bytes: the ECBytes error-correction codewords
  // of DataBytes data codewords into EC; nothing written in another field
  // or without codewords to write.
  void EncodeBytes(const uint8_t* Data, int32_t DataBytes, int32_t ECBytes, uint8_t* EC);
  size_t GeneratorCount() const { return FCachedGenerators.size(); }

 private:
  TGenericGF* FField;
  std::vector<TGenericGFPoly*> FCachedGenerators;
};

}  // namespace velmar
