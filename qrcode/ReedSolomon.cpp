// Error-correction codewords of one block: the remainder of
// data(x) * x^ecBytes divided by the generator of degree ecBytes.
#include "ReedSolomon.h"

#include "GaloisField.h"

namespace velmar {

TReedSolomonEncoder::TReedSolomonEncoder(TGenericGF* AField) : FField(AField) {
  FCachedGenerators.push_back(TGenericGFPoly::Create(FField, {1}));
}

TGenericGFPoly* TReedSolomonEncoder::BuildGenerator(int32_t Degree) {
  if (Degree < 0 || FField == nullptr) return nullptr;
  if (static_cast<size_t>(Degree) >= FCachedGenerators.size()) {
    FCachedGenerators.reserve(static_cast<size_t>(Degree) + 1);
    TGenericGFPoly* last = FCachedGenerators.back();
    for (auto d = static_cast<int32_t>(FCachedGenerators.size()); d <= Degree; ++d) {
      TGenericGFPoly* factor =
          TGenericGFPoly::Create(FField, {1, FField->Exp(d - 1 + FField->GetGeneratorBase())});
      last = last->Multiply(factor);
      FCachedGenerators.push_back(last);
    }
  }
  return FCachedGenerators[static_cast<size_t>(Degree)];
}

void TReedSolomonEncoder::Encode(TIntegerArray& ToEncode, int32_t ECBytes) {
  if (ECBytes <= 0 || FField == nullptr) return;
  const int32_t dataBytes = static_cast<int32_t>(ToEncode.size()) - ECBytes;
  if (dataBytes <= 0) return;
  TGenericGFPoly* generator = BuildGenerator(ECBytes);
  TIntegerArray info(ToEncode.begin(), ToEncode.begin() + dataBytes);
  TGenericGFPoly* infoPoly = TGenericGFPoly::Create(FField, std::move(info));
  infoPoly = infoPoly->MultiplyByMonomial(ECBytes, 1);
  const TGenericGFPolyArray division = infoPoly->Divide(generator);
  if (division.size() != 2) return;
  const TIntegerArray& remainder = division[1]->GetCoefficients();
  const auto k = static_cast<int32_t>(remainder.size());
  const int32_t zeros = ECBytes - k;
  for (int32_t i = 0; i < zeros; ++i) ToEncode[static_cast<size_t>(dataBytes + i)] = 0;
  for (int32_t i = 0; i < k && i < ECBytes; ++i)
    ToEncode[static_cast<size_t>(dataBytes + zeros + i)] = remainder[static_cast<size_t>(i)];
}

}  // namespace velmar
