// Arithmetic in GF(256) and polynomials over it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "BitArray.h"
#include "VelmarQREncoder.h"

namespace velmar {

class TGenericGFPoly;
using TGenericGFPolyArray = std::vector<TGenericGFPoly*>;

// x^8 + x^4 + x^3 + x^2 + 1, the QR Code field's primitive polynomial.
constexpr int32_t kQRFieldPrimitive = 0x011D;

// Arithmetic in GF(256). The field owns every polynomial built over it:
// operations hand out non-owning pointers, and "no polynomial" is nullptr.
class TGenericGF {
 public:
  TGenericGF(int32_t Primitive, int32_t Size, int32_t B);
  ~TGenericGF();  // frees every polynomial built over the field, once
  TGenericGF(const TGenericGF&) = delete;
  TGenericGF& operator=(const TGenericGF&) = delete;

  static std::unique_ptr<TGenericGF> CreateQRCodeField256();

  int32_t Exp(int32_t A);
  int32_t Log(int32_t A);
  int32_t Inverse(int32_t A);
  int32_t Multiply(int32_t A, int32_t B);
  static int32_t AddOrSubtract(int32_t A, int32_t B) { return A ^ B; }
  TGenericGFPoly* GetZero();
  int32_t GetGeneratorBase() const { return FGeneratorBase; }
  int32_t GetSize() const { return FSize; }
  TGenericGFPoly* BuildMonomial(int32_t Degree, int32_t Coefficient);

  // The tables themselves, built first: GetSize() entries each.
  const int32_t* ExpTable() {
    EnsureTables();
    return FExpTable;
  }
  const int32_t* LogTable() {
    EnsureTables();
    return FLogTable;
  }

  bool TablesBuilt() const { return FInitialized; }
  size_t PolynomialCount() const { return FPolyCount; }

 private:
  friend class TGenericGFPoly;
  void EnsureTables() {
    if (!FInitialized) BuildTables();
  }
  void BuildTables();

  // The tables live in the field itself up to GF(256), the one field the
  // encoder uses: no allocation of their own.
  static constexpr int32_t kInlineSize = 256;
  int32_t* FExpTable = nullptr;
  int32_t* FLogTable = nullptr;
  int32_t FInlineTables[2][kInlineSize];
  TIntegerArray FHeapTables;
  TGenericGFPoly* FZero = nullptr;
  TGenericGFPoly* FOne = nullptr;
  int32_t FSize;
  int32_t FPrimitive;
  int32_t FGeneratorBase;
  bool FInitialized = false;
  // Every polynomial created over the field lives in blocks of the field:
  // the first inside the field itself, which a symbol's generators fill
  // only at its largest blocks, the others allocated (one allocation for
  // many). All are destroyed with the field.
  struct PolyBlock {
    static constexpr size_t kCapacity = 32;
    alignas(void*) unsigned char Storage[kCapacity * 4 * sizeof(void*)];
    size_t Used = 0;
  };
  TGenericGFPoly* NewPoly(TIntegerArray Coefficients);
  PolyBlock FFirstBlock;
  std::vector<std::unique_ptr<PolyBlock>> FPolyBlocks;
  size_t FPolyCount = 0;
};

// A polynomial over a field, coefficients highest power first. Immutable.
class TGenericGFPoly {
 public:
  // Builds a polynomial owned by AField (leading zeros removed).
  static TGenericGFPoly* Create(TGenericGF* AField, TIntegerArray ACoefficients);

  const TIntegerArray& Coefficients() const { return FCoefficients; }
  const TIntegerArray& GetCoefficients() const { return FCoefficients; }
  int32_t GetDegree() const { return static_cast<int32_t>(FCoefficients.size()) - 1; }
  bool IsZero() const { return FCoefficients[0] == 0; }
  // Coefficient of x^Degree; 0 outside 0..GetDegree().
  int32_t GetCoefficient(int32_t Degree) const;
  TGenericGF* Field() const { return FField; }

  TGenericGFPoly* AddOrSubtract(TGenericGFPoly* Other);
  TGenericGFPoly* Multiply(TGenericGFPoly* Other);
  TGenericGFPoly* MultiplyByMonomial(int32_t Degree, int32_t Coefficient);
  // (quotient, remainder), or empty.
  TGenericGFPolyArray Divide(TGenericGFPoly* Other);

 private:
  TGenericGFPoly(TGenericGF* AField, TIntegerArray ACoefficients);
  friend class TGenericGF;

  TGenericGF* FField;
  TIntegerArray FCoefficients;
};

}  // namespace velmar
