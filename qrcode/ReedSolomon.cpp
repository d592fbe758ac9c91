// Error-correction codewords of one block: the remainder of
// data(x) * x^ecBytes divided by the generator of degree ecBytes.
#include "ReedSolomon.h"

#include <algorithm>
#include <iterator>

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
  // Products from one table indexed by the sum of two logs: the exp table
  // twice over (a sum of two logs lies below 2 * order), then zeros, which
  // a zero coefficient (its log taken as 2 * order) always lands in. On the
  // stack for GF(256), with the generator's logs and the remainder.
  int32_t stack[3 * 255 + 2 * 64];
  TIntegerArray heap;
  int32_t* products = stack;
  const size_t span = static_cast<size_t>(order);
  if (3 * span + 2 * n > std::size(stack)) {
    heap.resize(3 * span + 2 * n);
    products = heap.data();
  }
  // A few terms in all (Micro QR's blocks) do not repay the table: there a
  // log sum is brought below order term by term instead.
  const bool table = static_cast<size_t>(DataCount) * n >= 100;
  if (table) {
    std::copy(Exp, Exp + span, products);
    std::copy(Exp, Exp + span, products + span);
    std::fill(products + 2 * span, products + 3 * span, 0);
  }
  int32_t* logs = products + 3 * span;
  int32_t* remainder = logs + n;
  for (size_t j = 0; j < n; ++j) {
    const int32_t c = Generator[j + 1];
    logs[j] = c <= 0 || c >= Size ? 2 * order : Log[c];
    remainder[j] = 0;
  }
  for (int32_t i = 0; i < DataCount; ++i) {
    const int32_t factor = static_cast<int32_t>(Data[i]) ^ remainder[0];
    // Past Size only in a field whose size is no power of two: taken as 0.
    if (factor <= 0 || factor >= Size) {
      for (size_t j = 0; j + 1 < n; ++j) remainder[j] = remainder[j + 1];
      remainder[n - 1] = 0;
      continue;
    }
    if (table) {
      const int32_t* scaled = products + Log[factor];
      for (size_t j = 0; j + 1 < n; ++j) remainder[j] = remainder[j + 1] ^ scaled[logs[j]];
      remainder[n - 1] = scaled[logs[n - 1]];
      continue;
    }
    const auto term = [&](size_t j) {
      const int32_t e = Log[factor] + logs[j];
      return e >= 2 * order ? 0 : Exp[e >= order ? e - order : e];
    };
    for (size_t j = 0; j + 1 < n; ++j) remainder[j] = remainder[j + 1] ^ term(j);
    remainder[n - 1] = term(n - 1);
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
