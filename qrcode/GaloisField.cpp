// GF(256) with the QR Code primitive polynomial, and polynomials over it.
#include "GaloisField.h"

#include <algorithm>
#include <memory>
#include <new>

namespace velmar {

// ---------------------------------------------------------------- field

TGenericGF::TGenericGF(int32_t Primitive, int32_t Size, int32_t B)
    : FSize(Size), FPrimitive(Primitive), FGeneratorBase(B) {}

namespace {

// A block holds polynomials side by side; it is declared before the
// polynomial's class is complete.
constexpr size_t kPolySlot = 4 * sizeof(void*);
static_assert(sizeof(TGenericGFPoly) <= kPolySlot && alignof(TGenericGFPoly) <= alignof(void*));

}  // namespace

TGenericGF::~TGenericGF() {
  const auto destroy = [](PolyBlock& block) {
    for (size_t i = 0; i < block.Used; ++i)
      std::launder(reinterpret_cast<TGenericGFPoly*>(block.Storage + i * kPolySlot))
          ->~TGenericGFPoly();
  };
  destroy(FFirstBlock);
  for (const std::unique_ptr<PolyBlock>& block : FPolyBlocks) destroy(*block);
}

TGenericGFPoly* TGenericGF::NewPoly(TIntegerArray Coefficients) {
  PolyBlock* block = FPolyBlocks.empty() ? &FFirstBlock : FPolyBlocks.back().get();
  if (block->Used == PolyBlock::kCapacity) {
    FPolyBlocks.push_back(std::make_unique<PolyBlock>());
    block = FPolyBlocks.back().get();
  }
  auto* poly = ::new (block->Storage + block->Used * kPolySlot)
      TGenericGFPoly(this, std::move(Coefficients));
  ++block->Used;
  ++FPolyCount;
  return poly;
}

std::unique_ptr<TGenericGF> TGenericGF::CreateQRCodeField256() {
  return std::make_unique<TGenericGF>(kQRFieldPrimitive, 256, 0);
}

namespace {

// Both tables in one walk over the powers of x. Entries the walk never
// reaches (none for a primitive polynomial) keep 0; where a power repeats
// (a polynomial that is not primitive), the last exponent wins.
void WalkPowers(int32_t Size, int32_t Primitive, int32_t* Exp, int32_t* Log) {
  std::fill(Log, Log + Size, 0);
  int32_t x = 1;
  for (int32_t i = 0; i < Size - 1; ++i) {
    Exp[i] = x;
    Log[x] = i;
    x <<= 1;
    x = x >= Size ? (x ^ Primitive) & (Size - 1) : x;
  }
  Exp[Size - 1] = x;
}

// x^K in the QR field, worked out by the compiler.
constexpr uint32_t PowerOfX(int32_t K) {
  uint32_t x = 1;
  for (int32_t i = 0; i < K; ++i) {
    x <<= 1;
    if (x >= 256) x = (x ^ kQRFieldPrimitive) & 0xFF;
  }
  return x;
}

// The same walk for the QR field, four powers at a time: x^i, x^(i + 64),
// x^(i + 128) and x^(i + 192) as the bytes of one word, each step
// multiplying all four by x (a shift, and the primitive polynomial's low
// byte where a byte overflows). Every nonzero element is reached once.
void WalkQRField(int32_t* Exp, int32_t* Log) {
  constexpr uint32_t kReduce = kQRFieldPrimitive & 0xFF;
  uint32_t powers = 1U | PowerOfX(64) << 8 | PowerOfX(128) << 16 | PowerOfX(192) << 24;
  Log[0] = 0;
  for (int32_t i = 0; i < 64; ++i) {
    const uint32_t p0 = powers & 0xFF, p1 = (powers >> 8) & 0xFF;
    const uint32_t p2 = (powers >> 16) & 0xFF, p3 = powers >> 24;
    Exp[i] = static_cast<int32_t>(p0);
    Exp[i + 64] = static_cast<int32_t>(p1);
    Exp[i + 128] = static_cast<int32_t>(p2);
    Exp[i + 192] = static_cast<int32_t>(p3);  // x^255 = 1 last
    Log[p0] = i;
    Log[p1] = i + 64;
    Log[p2] = i + 128;
    if (i < 63) Log[p3] = i + 192;
    powers = ((powers & 0x7F7F7F7FU) << 1) ^ (((powers >> 7) & 0x01010101U) * kReduce);
  }
}

}  // namespace

void TGenericGF::BuildTables() {
  if (FSize < 2) FSize = 2;
  if (FSize <= kInlineSize) {
    FExpTable = FInlineTables[0];
    FLogTable = FInlineTables[1];
  } else {
    FHeapTables.resize(2 * static_cast<size_t>(FSize));
    FExpTable = FHeapTables.data();
    FLogTable = FExpTable + FSize;
  }
  if (FSize == 256 && FPrimitive == kQRFieldPrimitive)
    WalkQRField(FExpTable, FLogTable);
  else
    WalkPowers(FSize, FPrimitive, FExpTable, FLogTable);
  FInitialized = true;
  FZero = TGenericGFPoly::Create(this, {0});
  FOne = TGenericGFPoly::Create(this, {1});
}

int32_t TGenericGF::Exp(int32_t A) {
  EnsureTables();
  if (A < 0 || A >= FSize) return 0;
  return FExpTable[A];
}

int32_t TGenericGF::Log(int32_t A) {
  EnsureTables();
  if (A <= 0 || A >= FSize) return 0;
  return FLogTable[A];
}

int32_t TGenericGF::Inverse(int32_t A) {
  EnsureTables();
  if (A <= 0 || A >= FSize) return 0;
  return FExpTable[FSize - 1 - FLogTable[A]];
}

int32_t TGenericGF::Multiply(int32_t A, int32_t B) {
  EnsureTables();
  if (A <= 0 || B <= 0 || A >= FSize || B >= FSize) return 0;
  return FExpTable[(FLogTable[A] + FLogTable[B]) % (FSize - 1)];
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
  const int32_t* exp = FField->FExpTable;
  const int32_t* log = FField->FLogTable;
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
    const int32_t* exp = FField->FExpTable;
    const int32_t* log = FField->FLogTable;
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
  const int32_t* exp = field->FExpTable;
  const int32_t* log = field->FLogTable;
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
  std::copy(exp, exp + span, products);
  std::copy(exp, exp + span, products + span);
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
