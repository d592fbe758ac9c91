// GF(256) with the QR Code primitive polynomial, and polynomials over it.
#include "GaloisField.h"

#include <algorithm>
#include <memory>
#include <new>

namespace velmar {

// ---------------------------------------------------------------- field

TGenericGF::TGenericGF(int32_t Primitive, int32_t Size, int32_t B)
    : FSize(Size), FPrimitive(Primitive), FGeneratorBase(B) {}

struct TGenericGF::PolyBlock {
  // User-provided, so that make_unique leaves Storage unset (as
  // make_unique_for_overwrite would, which not every standard library has).
  PolyBlock() {}  // NOLINT(modernize-use-equals-default)
  static constexpr size_t kCapacity = 32;
  alignas(TGenericGFPoly) unsigned char Storage[kCapacity * sizeof(TGenericGFPoly)];
  size_t Used = 0;
};

TGenericGF::~TGenericGF() {
  // Each polynomial is listed once; its block goes with the field.
  for (TGenericGFPoly* poly : FPolyList) poly->~TGenericGFPoly();
}

TGenericGFPoly* TGenericGF::NewPoly(TIntegerArray Coefficients) {
  if (FPolyBlocks.empty() || FPolyBlocks.back()->Used == PolyBlock::kCapacity)
    FPolyBlocks.push_back(std::make_unique<PolyBlock>());
  if (FPolyList.size() == FPolyList.capacity())
    FPolyList.reserve(std::max<size_t>(64, 2 * FPolyList.size()));
  PolyBlock& block = *FPolyBlocks.back();
  auto* poly = ::new (block.Storage + block.Used * sizeof(TGenericGFPoly))
      TGenericGFPoly(this, std::move(Coefficients));
  ++block.Used;
  FPolyList.push_back(poly);
  return poly;
}

std::unique_ptr<TGenericGF> TGenericGF::CreateQRCodeField256() {
  return std::make_unique<TGenericGF>(0x011D, 256, 0);
}

void TGenericGF::BuildTables() {
  if (FSize < 2) FSize = 2;
  FExpTable.resize(static_cast<size_t>(FSize));
  FLogTable.assign(static_cast<size_t>(FSize), 0);
  int32_t* exp = FExpTable.data();
  int32_t* log = FLogTable.data();
  const int32_t size = FSize;
  const int32_t primitive = FPrimitive;
  // Both tables in one walk over the powers of x. Entries the walk never
  // reaches (none for a primitive polynomial) keep 0; where a power
  // repeats (a polynomial that is not primitive), the last exponent wins.
  int32_t x = 1;
  for (int32_t i = 0; i < size - 1; ++i) {
    exp[i] = x;
    log[x] = i;
    x <<= 1;
    x = x >= size ? (x ^ primitive) & (size - 1) : x;
  }
  exp[size - 1] = x;
  FInitialized = true;
  FZero = TGenericGFPoly::Create(this, {0});
  FOne = TGenericGFPoly::Create(this, {1});
}

int32_t TGenericGF::Exp(int32_t A) {
  EnsureTables();
  if (A < 0 || A >= FSize) return 0;
  return FExpTable[static_cast<size_t>(A)];
}

int32_t TGenericGF::Log(int32_t A) {
  EnsureTables();
  if (A <= 0 || A >= FSize) return 0;
  return FLogTable[static_cast<size_t>(A)];
}

int32_t TGenericGF::Inverse(int32_t A) {
  EnsureTables();
  if (A <= 0 || A >= FSize) return 0;
  return FExpTable[static_cast<size_t>(FSize - 1 - FLogTable[static_cast<size_t>(A)])];
}

int32_t TGenericGF::Multiply(int32_t A, int32_t B) {
  EnsureTables();
  if (A <= 0 || B <= 0 || A >= FSize || B >= FSize) return 0;
  return FExpTable[static_cast<size_t>(
      (FLogTable[static_cast<size_t>(A)] + FLogTable[static_cast<size_t>(B)]) % (FSize - 1))];
}

TGenericGFPoly* TGenericGF::GetZero() {
  EnsureTables();
  return FZero;
}

TGenericGFPoly* TGenericGF::BuildMonomial(int32_t Degree, int32_t Coefficient) {
  EnsureTables();
  if (Degree < 0) return nullptr;
  if (Coefficient == 0) return FZero;
  TIntegerArray c(static_cast<size_t>(Degree) + 1, 0);
  c[0] = Coefficient;
  return TGenericGFPoly::Create(this, std::move(c));
}

// ---------------------------------------------------------------- polynomial

TGenericGFPoly::TGenericGFPoly(TGenericGF* AField, TIntegerArray ACoefficients)
    : FField(AField), FCoefficients(std::move(ACoefficients)) {}

TGenericGFPoly* TGenericGFPoly::Create(TGenericGF* AField, TIntegerArray ACoefficients) {
  if (AField == nullptr) return nullptr;
  if (ACoefficients.empty()) ACoefficients.push_back(0);
  if (ACoefficients.size() > 1 && ACoefficients[0] == 0) {
    const auto first = std::find_if(ACoefficients.begin() + 1, ACoefficients.end(),
                                    [](int32_t c) { return c != 0; });
    if (first == ACoefficients.end()) {
      AField->EnsureTables();
      ACoefficients.assign(1, 0);
    } else {
      ACoefficients.erase(ACoefficients.begin(), first);
    }
  }
  return AField->NewPoly(std::move(ACoefficients));
}

int32_t TGenericGFPoly::GetCoefficient(int32_t Degree) const {
  if (Degree < 0 || Degree > GetDegree()) return 0;
  return FCoefficients[FCoefficients.size() - 1 - static_cast<size_t>(Degree)];
}

TGenericGFPoly* TGenericGFPoly::AddOrSubtract(TGenericGFPoly* Other) {
  if (Other == nullptr || Other->FField != FField) return nullptr;
  if (IsZero()) return Other;
  if (Other->IsZero()) return this;
  const TIntegerArray* smaller = &FCoefficients;
  const TIntegerArray* larger = &Other->FCoefficients;
  if (larger->size() < smaller->size()) std::swap(smaller, larger);
  TIntegerArray sum(*larger);
  const size_t d = larger->size() - smaller->size();
  for (size_t i = d; i < larger->size(); ++i) sum[i] = (*smaller)[i - d] ^ (*larger)[i];
  return Create(FField, std::move(sum));
}

TGenericGFPoly* TGenericGFPoly::Multiply(TGenericGFPoly* Other) {
  if (Other == nullptr || Other->FField != FField) return nullptr;
  if (IsZero() || Other->IsZero()) return FField->GetZero();
  const TIntegerArray& a = FCoefficients;
  const TIntegerArray& b = Other->FCoefficients;
  TIntegerArray product(a.size() + b.size() - 1, 0);
  // The field's Multiply, with its tables read directly: a product with 0,
  // or with a value that is no field element, is 0 and changes nothing.
  FField->EnsureTables();
  const int32_t* exp = FField->FExpTable.data();
  const int32_t* log = FField->FLogTable.data();
  const int32_t size = FField->FSize;
  const int32_t order = size - 1;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] <= 0 || a[i] >= size) continue;
    const int32_t logA = log[a[i]];
    for (size_t j = 0; j < b.size(); ++j) {
      if (b[j] <= 0 || b[j] >= size) continue;
      int32_t e = logA + log[b[j]];
      if (e >= order) e -= order;
      product[i + j] ^= exp[e];
    }
  }
  return Create(FField, std::move(product));
}

TGenericGFPoly* TGenericGFPoly::MultiplyByMonomial(int32_t Degree, int32_t Coefficient) {
  if (Degree < 0) return nullptr;
  if (Coefficient == 0) return FField->GetZero();
  TIntegerArray product(FCoefficients.size() + static_cast<size_t>(Degree), 0);
  FField->EnsureTables();
  const int32_t size = FField->FSize;
  if (Coefficient > 0 && Coefficient < size) {
    const int32_t* exp = FField->FExpTable.data();
    const int32_t* log = FField->FLogTable.data();
    const int32_t order = size - 1;
    const int32_t logC = log[Coefficient];
    for (size_t i = 0; i < FCoefficients.size(); ++i) {
      const int32_t c = FCoefficients[i];
      if (c <= 0 || c >= size) continue;
      int32_t e = log[c] + logC;
      if (e >= order) e -= order;
      product[i] = exp[e];
    }
  }
  return Create(FField, std::move(product));
}

TGenericGFPolyArray TGenericGFPoly::Divide(TGenericGFPoly* Other) {
  if (Other == nullptr || Other->FField != FField || Other->IsZero()) return {};
  TGenericGF* field = FField;
  field->EnsureTables();
  const int32_t otherDegree = Other->GetDegree();
  if (IsZero() || GetDegree() < otherDegree) return {field->GetZero(), this};
  // The tables below are indexed by coefficients: a value that is no field
  // element is misuse, answered like division by zero.
  const auto outside = [field](int32_t c) { return c < 0 || c >= field->FSize; };
  if (std::any_of(FCoefficients.begin(), FCoefficients.end(), outside) ||
      std::any_of(Other->FCoefficients.begin(), Other->FCoefficients.end(), outside))
    return {};

  // Long division in place: each step clears the remainder's leading term by
  // subtracting scale * x^difference * Other, exactly as term-by-term
  // division does, without building the intermediate polynomials.
  const TIntegerArray& exp = field->FExpTable;
  const TIntegerArray& log = field->FLogTable;
  const int32_t order = field->FSize - 1;
  const TIntegerArray& divisor = Other->FCoefficients;
  const int32_t logInverse = order - log[static_cast<size_t>(divisor[0])];

  // The products scale * divisor[j] come from one table indexed by the sum
  // of their logs: the exp table twice over (a sum of two logs lies below
  // 2 * order), then zeros, which a zero coefficient (its log taken as
  // 2 * order) always lands in. Built for this division only; on the stack
  // for GF(256).
  const size_t span = static_cast<size_t>(order);
  int32_t stackProducts[3 * 255];
  TIntegerArray heapProducts;
  int32_t* products = stackProducts;
  if (3 * span > std::size(stackProducts)) {
    heapProducts.resize(3 * span);
    products = heapProducts.data();
  }
  std::copy(exp.begin(), exp.begin() + static_cast<ptrdiff_t>(span), products);
  std::copy(exp.begin(), exp.begin() + static_cast<ptrdiff_t>(span), products + span);
  std::fill(products + 2 * span, products + 3 * span, 0);

  // Logs of the divisor's coefficients (on the stack for every generator a
  // symbol uses).
  int32_t stackLogs[64];
  TIntegerArray heapLogs;
  int32_t* divisorLog = stackLogs;
  if (divisor.size() > std::size(stackLogs)) {
    heapLogs.resize(divisor.size());
    divisorLog = heapLogs.data();
  }
  for (size_t j = 0; j < divisor.size(); ++j)
    divisorLog[j] = divisor[j] == 0 ? 2 * order : log[static_cast<size_t>(divisor[j])];

  // One working copy: no step reads entry i again after step i, so it then
  // holds quotient entry i; the entries after the last step are the
  // remainder.
  TIntegerArray work(FCoefficients);
  const size_t steps = work.size() - divisor.size() + 1;
  for (size_t i = 0; i < steps; ++i) {
    const int32_t lead = work[i];
    if (lead == 0) continue;
    const int32_t logScale = (log[static_cast<size_t>(lead)] + logInverse) % order;
    const int32_t* scaled = products + logScale;
    int32_t* row = work.data() + i;
    for (size_t j = 0; j < divisor.size(); ++j) row[j] ^= scaled[divisorLog[j]];
    work[i] = exp[static_cast<size_t>(logScale)];
  }
  TIntegerArray remainder(work.begin() + static_cast<ptrdiff_t>(steps), work.end());
  if (remainder.empty()) remainder.push_back(0);
  work.resize(steps);
  return {Create(field, std::move(work)), Create(field, std::move(remainder))};
}

}  // namespace velmar
