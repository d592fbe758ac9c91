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

  bool TablesBuilt() const { return FInitialized; }
  size_t PolynomialCount() const { return FPolyList.size(); }

 private:
  friend class TGenericGFPoly;
  void EnsureTables() {
    if (!FInitialized) BuildTables();
  }
  void BuildTables();

  TIntegerArray FExpTable;
  TIntegerArray FLogTable;
  TGenericGFPoly* FZero = nullptr;
  TGenericGFPoly* FOne = nullptr;
  int32_t FSize;
  int32_t FPrimitive;
  int32_t FGeneratorBase;
  bool FInitialized = false;
  // Every polynomial created over the field, in order of creation. They
  // live in blocks the field allocates (one allocation for many of them)
  // and are destroyed with it.
  struct PolyBlock;
  TGenericGFPoly* NewPoly(TIntegerArray Coefficients);
  std::vector<std::unique_ptr<PolyBlock>> FPolyBlocks;
  std::vector<TGenericGFPoly*> FPolyList;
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
