// Error-correction codewords of one block: the remainder of
// data(x) * x^ecBytes divided by the generator of degree ecBytes.
#include "ReedSolomon.h"

#include <algorithm>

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
    const int32_t* exp = FField->ExpTable();
    const int32_t* log = FField->LogTable();
    const int32_t order = FField->GetSize() - 1;
    for (auto d = static_cast<int32_t>(FCachedGenerators.size()); d <= Degree; ++d) {
      // last * (x + a), a = alpha^(d - 1 + base), written out: what Multiply
      // gives for the factor {1, a}, without building the factor.
      const int32_t a = FField->Exp(d - 1 + FField->GetGeneratorBase());
      const TIntegerArray& g = last->GetCoefficients();
      TIntegerArray next(g.size() + 1);
      const auto times = [&](int32_t c) {
        if (c <= 0 || c > order || a <= 0 || a > order) return 0;
        const int32_t e = log[c] + log[a];
        return exp[e >= order ? e - order : e];
      };
      next[0] = g[0];
      for (size_t i = 1; i < g.size(); ++i) next[i] = g[i] ^ times(g[i - 1]);
      next[g.size()] = times(g.back());
      last = TGenericGFPoly::Create(FField, std::move(next));
      FCachedGenerators.push_back(last);
    }
  }
  return FCachedGenerators[static_cast<size_t>(Degree)];
}

namespace {

// The remainder of data(x) * x^N by a monic generator of degree N (the
// long division that term-by-term division does, without its intermediate
// polynomials): one data codeword at a time, each step's quotient term the
// remainder's leading term plus the codeword. Data values lie in the field.
template <class TData, class TOut>
void DivideByGenerator(const TData* Data, int32_t DataCount, const TIntegerArray& Generator,
                       int32_t Size, const int32_t* Exp, const int32_t* Log, TOut* Remainder) {
  const int32_t order = Size - 1;
  const size_t n = Generator.size() - 1;
  // Logs of the generator's lower coefficients, 2 * order for a zero one
  // (a log sum past 2 * order - 2 reads as zero below).
  int32_t stack[2 * 64];
  TIntegerArray heap;
  int32_t* logs = stack;
  if (n > 64) {
    heap.resize(2 * n);
    logs = heap.data();
  }
  int32_t* remainder = logs + n;
  for (size_t j = 0; j < n; ++j) {
    const int32_t c = Generator[j + 1];
    logs[j] = c <= 0 || c >= Size ? 2 * order : Log[c];
    remainder[j] = 0;
  }
  for (int32_t i = 0; i < DataCount; ++i) {
    const int32_t factor = static_cast<int32_t>(Data[i]) ^ remainder[0];
    for (size_t j = 0; j + 1 < n; ++j) remainder[j] = remainder[j + 1];
    remainder[n - 1] = 0;
    if (factor <= 0 || factor >= Size) continue;  // past Size: a size no power of two
    const int32_t logFactor = Log[factor];
    for (size_t j = 0; j < n; ++j) {
      int32_t e = logFactor + logs[j];
      if (e >= 2 * order) continue;
      if (e >= order) e -= order;
      remainder[j] ^= Exp[e];
    }
  }
  for (size_t j = 0; j < n; ++j) Remainder[j] = static_cast<TOut>(remainder[j]);
}

}  // namespace

void TReedSolomonEncoder::Encode(TIntegerArray& ToEncode, int32_t ECBytes) {
  if (ECBytes <= 0 || FField == nullptr) return;
  const int32_t dataBytes = static_cast<int32_t>(ToEncode.size()) - ECBytes;
  if (dataBytes <= 0) return;
  const int32_t size = FField->GetSize();
  // A value that is no field element is misuse: nothing is written.
  for (int32_t i = 0; i < dataBytes; ++i)
    if (ToEncode[static_cast<size_t>(i)] < 0 || ToEncode[static_cast<size_t>(i)] >= size) return;
  const TIntegerArray& generator = BuildGenerator(ECBytes)->GetCoefficients();
  DivideByGenerator(ToEncode.data(), dataBytes, generator, size, FField->ExpTable(),
                    FField->LogTable(), ToEncode.data() + dataBytes);
}

void TReedSolomonEncoder::EncodeBytes(const uint8_t* Data, int32_t DataBytes, int32_t ECBytes,
                                      uint8_t* EC) {
  if (ECBytes <= 0 || FField == nullptr || FField->GetSize() != 256) return;
  const TIntegerArray& generator = BuildGenerator(ECBytes)->GetCoefficients();
  DivideByGenerator(Data, std::max(DataBytes, 0), generator, 256, FField->ExpTable(),
                    FField->LogTable(), EC);
}

}  // namespace velmar
