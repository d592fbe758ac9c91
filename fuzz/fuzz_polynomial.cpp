// GF(256) and its polynomials under random operations, held against the
// algebra rather than the code: field products against carry-less
// multiplication modulo x^8+x^4+x^3+x^2+1, (a*b)/b == a with zero
// remainder, addition self-inverse, quotient*divisor + remainder == dividend
// with a smaller remainder, and Reed-Solomon codewords divisible by their
// generator (every syndrome zero). Misuse gives the neutral answers.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "BitArray.h"
#include "EncoderStages.h"
#include "FuzzCheck.h"
#include "GaloisField.h"
#include "ReedSolomon.h"
#include "VelmarQREncoder.h"

using namespace velmar;

namespace {

int32_t SlowMultiply(int32_t a, int32_t b) {
  int32_t r = 0;
  for (int32_t i = 7; i >= 0; --i) {
    r <<= 1;
    if (r & 0x100) r ^= 0x11D;
    if ((b >> i) & 1) r ^= a;
  }
  return r;
}

bool Same(const TGenericGFPoly* a, const TGenericGFPoly* b) {
  return a && b && a->GetCoefficients() == b->GetCoefficients();
}

// The polynomial keeps the invariants: never empty, no leading zero unless
// it is the zero polynomial, every coefficient a field element.
void CheckShape(const TGenericGFPoly* p) {
  CHECK(p != nullptr);
  const TIntegerArray& c = p->GetCoefficients();
  CHECK(!c.empty());
  CHECK(c[0] != 0 || c.size() == 1, c.size());
  CHECK(p->GetDegree() == static_cast<int32_t>(c.size()) - 1);
  for (int32_t v : c) CHECK(v >= 0 && v <= 255, v);
}

// Value of the polynomial at x, by Horner's rule with the slow product.
int32_t Evaluate(const TIntegerArray& c, int32_t x) {
  int32_t r = 0;
  for (int32_t v : c) r = SlowMultiply(r, x) ^ v;
  return r;
}

TGenericGFPoly* ConsumePoly(FuzzedDataProvider& in, TGenericGF* field) {
  const auto length = in.ConsumeIntegralInRange<size_t>(0, 40);
  TIntegerArray c;
  for (size_t i = 0; i < length; ++i) c.push_back(in.ConsumeIntegral<uint8_t>());
  // Leading zeros now and then, to exercise their removal.
  if (in.ConsumeBool()) c.insert(c.begin(), in.ConsumeIntegralInRange<size_t>(0, 3), 0);
  TGenericGFPoly* p = TGenericGFPoly::Create(field, c);
  CheckShape(p);
  size_t first = 0;
  while (first + 1 < c.size() && c[first] == 0) ++first;
  if (!c.empty())
    CHECK(p->GetCoefficients() ==
          TIntegerArray(c.begin() + static_cast<ptrdiff_t>(first), c.end()));
  return p;
}

void CheckField(TGenericGF& gf, int32_t a, int32_t b) {
  CHECK(gf.Multiply(a, b) == SlowMultiply(a, b), a, b);
  CHECK(TGenericGF::AddOrSubtract(a, b) == (a ^ b), a, b);
  if (a == 0) {
    CHECK(gf.Inverse(0) == 0);
  } else {
    CHECK(SlowMultiply(a, gf.Inverse(a)) == 1, a, gf.Inverse(a));
    CHECK(gf.Exp(gf.Log(a)) == a, a);
  }
  CHECK(gf.Exp(a) == gf.Exp(a % 255), a);  // α^255 = 1
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  auto field = TGenericGF::CreateQRCodeField256();
  TGenericGF* gf = field.get();
  auto stranger = TGenericGF::CreateQRCodeField256();

  int steps = 0;
  while (in.remaining_bytes() > 0 && ++steps <= 24) {
    switch (in.ConsumeIntegralInRange<int>(0, 5)) {
      case 0: {
        CheckField(*gf, in.ConsumeIntegral<uint8_t>(), in.ConsumeIntegral<uint8_t>());
        break;
      }
      case 1: {
        TGenericGFPoly* a = ConsumePoly(in, gf);
        TGenericGFPoly* b = ConsumePoly(in, gf);
        TGenericGFPoly* sum = a->AddOrSubtract(b);
        CheckShape(sum);
        CHECK(Same(sum->AddOrSubtract(b), a));
        CHECK(Same(sum, b->AddOrSubtract(a)));
        CHECK(a->AddOrSubtract(a)->IsZero());
        const int32_t x = in.ConsumeIntegral<uint8_t>();
        CHECK(Evaluate(sum->GetCoefficients(), x) ==
                  (Evaluate(a->GetCoefficients(), x) ^ Evaluate(b->GetCoefficients(), x)),
              x);
        break;
      }
      case 2: {
        TGenericGFPoly* a = ConsumePoly(in, gf);
        TGenericGFPoly* b = ConsumePoly(in, gf);
        TGenericGFPoly* product = a->Multiply(b);
        CheckShape(product);
        CHECK(Same(product, b->Multiply(a)));
        const int32_t x = in.ConsumeIntegral<uint8_t>();
        CHECK(
            Evaluate(product->GetCoefficients(), x) ==
                SlowMultiply(Evaluate(a->GetCoefficients(), x), Evaluate(b->GetCoefficients(), x)),
            x);
        if (!b->IsZero()) {
          const TGenericGFPolyArray qr = product->Divide(b);
          CHECK(qr.size() == 2, qr.size());
          CHECK(Same(qr[0], a) && qr[1]->IsZero());
        }
        break;
      }
      case 3: {
        TGenericGFPoly* a = ConsumePoly(in, gf);
        TGenericGFPoly* d = ConsumePoly(in, gf);
        const TGenericGFPolyArray qr = a->Divide(d);
        if (d->IsZero()) {
          CHECK(qr.empty(), qr.size());
          break;
        }
        CHECK(qr.size() == 2, qr.size());
        CheckShape(qr[0]);
        CheckShape(qr[1]);
        CHECK(qr[1]->IsZero() || qr[1]->GetDegree() < d->GetDegree(), qr[1]->GetDegree(),
              d->GetDegree());
        CHECK(Same(qr[0]->Multiply(d)->AddOrSubtract(qr[1]), a));
        break;
      }
      case 4: {
        TGenericGFPoly* a = ConsumePoly(in, gf);
        const auto degree = in.ConsumeIntegralInRange<int32_t>(-3, 40);
        const int32_t coefficient = in.ConsumeIntegral<uint8_t>();
        TGenericGFPoly* shifted = a->MultiplyByMonomial(degree, coefficient);
        TGenericGFPoly* monomial = gf->BuildMonomial(degree, coefficient);
        if (degree < 0) {
          CHECK(shifted == nullptr && monomial == nullptr);
          break;
        }
        CheckShape(shifted);
        CheckShape(monomial);
        CHECK(Same(shifted, a->Multiply(monomial)));
        if (coefficient == 0) CHECK(monomial == gf->GetZero() && shifted->IsZero());
        // Misuse: another field's polynomial, or none.
        TGenericGFPoly* foreign = stranger->BuildMonomial(1, 1);
        CHECK(a->AddOrSubtract(foreign) == nullptr && a->Multiply(foreign) == nullptr);
        CHECK(a->AddOrSubtract(nullptr) == nullptr && a->Divide(foreign).empty());
        // Coefficients that are no field element: any answer, but no crash.
        TGenericGFPoly* odd = TGenericGFPoly::Create(
            gf, {in.ConsumeIntegral<int32_t>(), in.ConsumeIntegral<int32_t>(), coefficient});
        odd->AddOrSubtract(a);
        odd->Multiply(a);
        odd->MultiplyByMonomial(degree, coefficient);
        odd->Divide(a);
        a->Divide(odd);
        break;
      }
      default: {
        // Reed-Solomon: the codeword is a multiple of the generator, whose
        // roots are α^0 .. α^(ec-1), so it vanishes at each of them.
        const auto length = in.ConsumeIntegralInRange<size_t>(1, 160);
        const auto ecBytes = in.ConsumeIntegralInRange<int32_t>(1, 68);
        TIntegerArray block;
        for (size_t i = 0; i < length; ++i) block.push_back(in.ConsumeIntegral<uint8_t>());
        const TIntegerArray dataPart = block;
        block.resize(length + static_cast<size_t>(ecBytes), 0);
        auto rsField = TGenericGF::CreateQRCodeField256();
        TReedSolomonEncoder encoder(rsField.get());
        encoder.Encode(block, ecBytes);
        CHECK(std::equal(dataPart.begin(), dataPart.end(), block.begin()));
        for (int32_t i = 0; i < ecBytes; ++i) CHECK(Evaluate(block, gf->Exp(i)) == 0, i, ecBytes);
        break;
      }
    }
  }
  return 0;
}
