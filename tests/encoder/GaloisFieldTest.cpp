/*
 * Checks the arithmetic of a 256-element field and of the polynomials whose coefficients are its
 * elements. Worked answers pin single results, while loops compare whole tables with GfMul and put
 * divided polynomials back together. Polynomials belong to the field they were created over, so
 * the tests pass raw pointers around and free none of them. The field creates its tables on demand
 * and keeps what is built, so tests that look at table state or polynomial counts depend on the
 * order of their calls.
 */
#include <gtest/gtest.h>

#include <memory>

#include "BitArray.h"
#include "CodewordTestUtil.h"
#include "GaloisField.h"
#include "VelmarQREncoder.h"

using namespace velmar;
using codeword_test::GfMul;

namespace {

// GoogleTest constructs a new fixture for each test, so every test starts with a field that has no
// tables and no polynomials.
class GaloisField : public ::testing::Test {
 protected:
  TGenericGFPoly* Poly(TIntegerArray coefficients) {
    return TGenericGFPoly::Create(field.get(), std::move(coefficients));
  }

  std::unique_ptr<TGenericGF> field = TGenericGF::CreateQRCodeField256();
};

}  // namespace

TEST_F(GaloisField, ExpAndLogTablesOfThePrimitivePolynomial) {
  // Doubling 128 gives 256, which leaves the field; XOR with 0x11D (285) brings it back to 29, and
  // the next doubling gives 58.
  const int32_t start[10] = {1, 2, 4, 8, 16, 32, 64, 128, 29, 58};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(field->Exp(i), start[i]);
  EXPECT_EQ(field->Exp(255), 1);

  // Every power, from repeated doubling modulo 0x11D; each non-zero element once.
  uint8_t power = 1;
  std::vector<bool> seen(256, false);
  // Stops at 254 because the powers repeat from there: exponent 255 gives 1 again, whose logarithm
  // is 0 and which is already marked as seen.
  for (int i = 0; i < 255; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(field->Exp(i), power);
    ASSERT_EQ(field->Log(power), i);
    ASSERT_FALSE(seen[power]);
    seen[power] = true;
    power = GfMul(power, 2);
  }
  // Zero has no logarithm, and the 0 returned is also the answer for 1. Multiplication must
  // therefore handle zero separately, or 0 * 7 would come out as Exp(0 + Log(7)) = 7.
  EXPECT_EQ(field->Log(0), 0);
  EXPECT_EQ(field->Log(1), 0);
  EXPECT_EQ(field->Log(2), 1);
  EXPECT_EQ(field->Log(29), 8);
}

TEST_F(GaloisField, MultiplyAndInverseKnownAnswers) {
  EXPECT_EQ(field->Multiply(2, 128), 29);
  EXPECT_EQ(field->Multiply(0, 7), 0);
  EXPECT_EQ(field->Multiply(7, 0), 0);
  // 2 * 142 is 284 (0x11C), and XOR with 0x11D leaves 1.
  EXPECT_EQ(field->Inverse(2), 142);
  EXPECT_EQ(field->Multiply(2, 142), 1);
  EXPECT_EQ(field->Inverse(1), 1);
  EXPECT_EQ(field->Inverse(0), 0);
  EXPECT_EQ(TGenericGF::AddOrSubtract(5, 3), 6);
}

// The whole multiplication table against shift-and-add multiplication.
TEST_F(GaloisField, MultiplyAgreesWithCarrylessMultiplicationEverywhere) {
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b)
      ASSERT_EQ(field->Multiply(a, b), GfMul(static_cast<uint8_t>(a), static_cast<uint8_t>(b)))
          << a << " * " << b;
    if (a != 0) {
      ASSERT_EQ(field->Multiply(a, field->Inverse(a)), 1) << a;
    }
  }
}

TEST_F(GaloisField, ArgumentsOutsideTheFieldGiveZero) {
  for (int32_t bad : {-1, 256, 1 << 20}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(field->Exp(bad), 0);
    EXPECT_EQ(field->Log(bad), 0);
    EXPECT_EQ(field->Inverse(bad), 0);
    EXPECT_EQ(field->Multiply(bad, 3), 0);
    EXPECT_EQ(field->Multiply(3, bad), 0);
  }
}

TEST_F(GaloisField, TablesAreBuiltOnFirstUseOnly) {
  EXPECT_FALSE(field->TablesBuilt());
  EXPECT_EQ(field->GetGeneratorBase(), 0);
  EXPECT_EQ(field->GetSize(), 256);
  EXPECT_FALSE(field->TablesBuilt());
  EXPECT_EQ(field->PolynomialCount(), 0U);

  EXPECT_TRUE(field->GetZero()->IsZero());
  EXPECT_TRUE(field->TablesBuilt());
  EXPECT_EQ(field->PolynomialCount(), 2U);  // zero and one
  EXPECT_EQ(field->GetZero(), field->GetZero());
  EXPECT_EQ(field->PolynomialCount(), 2U);
}

TEST_F(GaloisField, ConstructionDropsLeadingZeros) {
  // Coefficients run from the highest degree down, so {0, 0, 5, 1} is 5x + 1. Trailing zeros carry
  // the degree and must stay, as in 3x^2, and an all-zero list keeps one 0.
  const std::pair<TIntegerArray, TIntegerArray> cases[] = {
      {{0, 0, 5, 1}, {5, 1}}, {{0, 0, 0}, {0}}, {{0}, {0}}, {{7}, {7}}, {{3, 0, 0}, {3, 0, 0}},
  };
  for (const auto& [given, kept] : cases) {
    TGenericGFPoly* p = Poly(given);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetCoefficients(), kept);
    EXPECT_EQ(p->GetDegree(), static_cast<int32_t>(kept.size()) - 1);
    EXPECT_EQ(p->IsZero(), kept[0] == 0);
  }
}

TEST_F(GaloisField, CoefficientsByDegreeAndOutsideTheDegree) {
  TGenericGFPoly* p = Poly({5, 0, 9});
  EXPECT_EQ(p->GetCoefficient(0), 9);
  EXPECT_EQ(p->GetCoefficient(1), 0);
  EXPECT_EQ(p->GetCoefficient(2), 5);
  EXPECT_EQ(p->GetCoefficient(3), 0);
  EXPECT_EQ(p->GetCoefficient(-1), 0);
}

TEST_F(GaloisField, AddOrSubtract) {
  TGenericGFPoly* p = Poly({1, 2, 3});
  TGenericGFPoly* zero = field->GetZero();
  // Compares pointers: adding zero hands back the other operand itself, not an equal copy.
  EXPECT_EQ(p->AddOrSubtract(zero), p);
  EXPECT_EQ(zero->AddOrSubtract(p), p);
  EXPECT_TRUE(p->AddOrSubtract(p)->IsZero());
  // The shorter operand lines up with the constant term: 3 XOR 5 = 6.
  EXPECT_EQ(p->AddOrSubtract(Poly({5}))->GetCoefficients(), (TIntegerArray{1, 2, 6}));
  EXPECT_EQ(Poly({5})->AddOrSubtract(p)->GetCoefficients(), (TIntegerArray{1, 2, 6}));
  // Equal leading terms cancel, and construction drops them.
  EXPECT_EQ(p->AddOrSubtract(Poly({1, 7, 3}))->GetCoefficients(), (TIntegerArray{5, 0}));
}

TEST_F(GaloisField, MultiplyAndMultiplyByMonomial) {
  TGenericGFPoly* p = Poly({1, 1});
  EXPECT_EQ(p->Multiply(p)->GetCoefficients(), (TIntegerArray{1, 0, 1}));
  // (2x^2 + 3)(128x + 1): the x^3 term is 2 * 128 = 29, the x^2 term 2 * 1, the x term 3 * 128 and
  // the constant 3 * 1.
  EXPECT_EQ(Poly({2, 0, 3})->Multiply(Poly({128, 1}))->GetCoefficients(),
            (TIntegerArray{29, 2, int32_t{GfMul(3, 128)}, 3}));
  EXPECT_EQ(p->Multiply(field->GetZero()), field->GetZero());
  EXPECT_EQ(field->GetZero()->Multiply(p), field->GetZero());

  EXPECT_EQ(Poly({1, 2})->MultiplyByMonomial(2, 3)->GetCoefficients(), (TIntegerArray{3, 6, 0, 0}));
  EXPECT_EQ(p->MultiplyByMonomial(0, 1)->GetCoefficients(), (TIntegerArray{1, 1}));
  EXPECT_EQ(p->MultiplyByMonomial(3, 0), field->GetZero());
  EXPECT_EQ(p->MultiplyByMonomial(-1, 1), nullptr);
}

TEST_F(GaloisField, BuildMonomial) {
  EXPECT_EQ(field->BuildMonomial(3, 7)->GetCoefficients(), (TIntegerArray{7, 0, 0, 0}));
  EXPECT_EQ(field->BuildMonomial(0, 9)->GetCoefficients(), (TIntegerArray{9}));
  EXPECT_EQ(field->BuildMonomial(2, 0), field->GetZero());
  EXPECT_EQ(field->BuildMonomial(-1, 5), nullptr);
}

TEST_F(GaloisField, DivideKnownAnswersAndMisuse) {
  // Element 0 is the quotient, element 1 the remainder. Taking x(x + 1) from x^2 leaves x, and
  // taking x + 1 from that leaves 1.
  TGenericGFPolyArray qr = Poly({1, 0, 0})->Divide(Poly({1, 1}));
  ASSERT_EQ(qr.size(), 2U);
  EXPECT_EQ(qr[0]->GetCoefficients(), (TIntegerArray{1, 1}));
  EXPECT_EQ(qr[1]->GetCoefficients(), (TIntegerArray{1}));

  // A dividend of lower degree is all remainder.
  qr = Poly({5})->Divide(Poly({1, 1}));
  ASSERT_EQ(qr.size(), 2U);
  EXPECT_TRUE(qr[0]->IsZero());
  EXPECT_EQ(qr[1]->GetCoefficients(), (TIntegerArray{5}));

  // An exact division leaves the zero polynomial.
  qr = Poly({1, 0, 1})->Divide(Poly({1, 1}));
  ASSERT_EQ(qr.size(), 2U);
  EXPECT_EQ(qr[0]->GetCoefficients(), (TIntegerArray{1, 1}));
  EXPECT_TRUE(qr[1]->IsZero());

  EXPECT_TRUE(Poly({1, 2})->Divide(field->GetZero()).empty());
  EXPECT_TRUE(Poly({1, 2})->Divide(nullptr).empty());
}

// quotient * divisor + remainder == dividend, with the remainder of lower
// degree, for divisors with any leading coefficient and inner zeros.
TEST_F(GaloisField, DivisionReassemblesTheDividend) {
  // A fixed seed makes failures repeatable. The top byte of each state is 0 to 255, so it is a
  // field element.
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525U + 1013904223U;
    return static_cast<int32_t>(seed >> 24);
  };
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    // The two lengths cycle with different periods, so some dividends are shorter than their
    // divisor: round 40 pairs one coefficient with two.
    TIntegerArray a(static_cast<size_t>(1 + round % 40));
    TIntegerArray b(static_cast<size_t>(1 + round % 13));
    for (int32_t& c : a) c = next();
    for (int32_t& c : b) c = round % 3 == 0 ? (next() & 1) * next() : next();
    // A zero here would be dropped by construction, and a divisor of zero alone would make Divide
    // return an empty array.
    if (b[0] == 0) b[0] = 1 + round % 255;
    TGenericGFPoly* dividend = Poly(a);
    TGenericGFPoly* divisor = Poly(b);
    const TGenericGFPolyArray qr = dividend->Divide(divisor);
    ASSERT_EQ(qr.size(), 2U);
    // The zero polynomial has degree 0, which is not below the degree of a constant divisor, so it
    // is exempt.
    if (!qr[1]->IsZero()) {
      EXPECT_LT(qr[1]->GetDegree(), divisor->GetDegree());
    }
    const TGenericGFPoly* back = qr[0]->Multiply(divisor)->AddOrSubtract(qr[1]);
    // Compares with the dividend's own coefficients, not with a, which may start with zeros that
    // construction removed.
    EXPECT_EQ(back->GetCoefficients(), dividend->GetCoefficients());
  }
}

TEST_F(GaloisField, PolynomialsOfAnotherFieldAreRefused) {
  // Both fields have the same parameters and both polynomials the same coefficients, so only the
  // identity of the field can cause the refusal.
  auto other = TGenericGF::CreateQRCodeField256();
  TGenericGFPoly* mine = Poly({1, 2});
  TGenericGFPoly* theirs = TGenericGFPoly::Create(other.get(), {1, 2});
  EXPECT_EQ(mine->AddOrSubtract(theirs), nullptr);
  EXPECT_EQ(mine->Multiply(theirs), nullptr);
  EXPECT_TRUE(mine->Divide(theirs).empty());
  EXPECT_EQ(mine->AddOrSubtract(nullptr), nullptr);
  EXPECT_EQ(mine->Multiply(nullptr), nullptr);
}

// The field keeps every polynomial built over it; results that are an
// operand or the zero polynomial add nothing. Freeing the field frees them
// all (run this suite under valgrind or ASan to see it).
TEST_F(GaloisField, FieldOwnsEveryPolynomialBuiltOverIt) {
  field->GetZero();
  TGenericGFPoly* p = Poly({3, 4});
  const size_t afterFirst = field->PolynomialCount();
  EXPECT_EQ(afterFirst, 3U);  // zero, one and p
  p->AddOrSubtract(field->GetZero());
  p->MultiplyByMonomial(2, 0);
  field->BuildMonomial(4, 0);
  EXPECT_EQ(field->PolynomialCount(), afterFirst);
  p->Multiply(p);
  EXPECT_EQ(field->PolynomialCount(), afterFirst + 1);

  for (int i = 0; i < 500; ++i) {
    // The leading coefficient stays within 1 to 255, so the product always has degree 3 and the
    // division below has a non-zero quotient.
    TGenericGFPoly* a = Poly({1 + i % 255, i % 256, 5})->Multiply(p);
    const TGenericGFPolyArray qr = a->Divide(Poly({2, 0, 1}));
    ASSERT_EQ(qr.size(), 2U);
  }
  // Each turn adds at least a factor, a product, a divisor and a quotient: 4 * 500 on top of the 4
  // already there.
  EXPECT_GT(field->PolynomialCount(), 2000U);
  // From here on p and every other polynomial pointer of this test dangles.
  field.reset();
}

TEST(GaloisFieldLifetime, AFieldUsedForNothingBuildsNoTables) {
  auto field = TGenericGF::CreateQRCodeField256();
  EXPECT_FALSE(field->TablesBuilt());
  // Addition is a static XOR, so it needs neither a field object nor its tables.
  EXPECT_EQ(TGenericGF::AddOrSubtract(0xF0, 0x0F), 0xFF);
  EXPECT_FALSE(field->TablesBuilt());
}
