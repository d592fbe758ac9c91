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
  size_t GeneratorCount() const { return FCachedGenerators.size(); }

 private:
  TGenericGF* FField;
  std::vector<TGenericGFPoly*> FCachedGenerators;
};

}  // namespace velmar
