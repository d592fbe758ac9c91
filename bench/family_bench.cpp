// Micro QR and rMQR side by side with their peers in one run: Micro QR
// against libqrencode's QRcode_encodeStringMQR and libzint, rMQR against
// libzint (the one library of the peers that makes rMQR). Digits at level L
// (Micro QR) and M (rMQR), each encoder choosing the smallest size itself;
// before timing, the sizes are checked to be the same for all.
//
//   family_bench micro|rmqr [benchmark flags]
#include <benchmark/benchmark.h>
#include <qrencode.h>
#include <zint.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "RatioReport.h"
#include "VelmarQREncoder.h"

namespace {

// Digits that fill each Micro QR size at level L (M1 5, M2 10, M3 23, M4 35),
// and a spread of rMQR sizes at M (R11x27, R13x43, R13x99, R17x139).
const std::vector<int> kMicroDigits = {5, 10, 23, 35};
const std::vector<int> kRMQRDigits = {12, 60, 160, 361};

std::string Digits(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>('0' + (i * 7 + 3) % 10);
  return s;
}

velmar::TSymbolRequest RequestFor(velmar::TSymbolFamily family) {
  velmar::TSymbolRequest request;
  request.Family = family;
  return request;
}

velmar::TErrorCorrectionLevel LevelFor(velmar::TSymbolFamily family) {
  return family == velmar::sfRMQR ? velmar::TErrorCorrectionLevel::M()
                                  : velmar::TErrorCorrectionLevel::L();
}

// Width x height of each encoder's symbol, 0 x 0 when it made none.
struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

Size Ours(velmar::TSymbolFamily family, const std::string& digits) {
  velmar::TEncoder encoder;
  velmar::TQRCode record;
  encoder.BuildSymbol(std::u16string(digits.begin(), digits.end()), velmar::qrNumeric,
                      LevelFor(family), RequestFor(family), record);
  const velmar::TByteMatrix* m = record.Matrix();
  return m ? Size{m->Width(), m->Height()} : Size{};
}

Size Qrencode(const std::string& digits) {
  QRcode* code = QRcode_encodeStringMQR(digits.c_str(), 1, QR_ECLEVEL_L, QR_MODE_8, 1);
  const Size size = code ? Size{code->width, code->width} : Size{};
  QRcode_free(code);
  return size;
}

Size Zint(velmar::TSymbolFamily family, const std::string& digits) {
  zint_symbol* symbol = ZBarcode_Create();
  symbol->symbology = family == velmar::sfRMQR ? BARCODE_RMQR : BARCODE_MICROQR;
  symbol->option_1 = family == velmar::sfRMQR ? 2 : 1;  // level M, level L
  const int error = ZBarcode_Encode(symbol, reinterpret_cast<const unsigned char*>(digits.data()),
                                    static_cast<int>(digits.size()));
  const Size size = error < ZINT_ERROR ? Size{symbol->width, symbol->rows} : Size{};
  ZBarcode_Delete(symbol);
  return size;
}

void TimeOurs(benchmark::State& state, velmar::TSymbolFamily family) {
  const std::string digits = Digits(static_cast<int>(state.range(0)));
  const std::u16string text(digits.begin(), digits.end());
  const velmar::TSymbolRequest request = RequestFor(family);
  const velmar::TErrorCorrectionLevel level = LevelFor(family);
  for (auto _ : state) {
    velmar::TEncoder encoder;
    velmar::TQRCode record;
    encoder.BuildSymbol(text, velmar::qrNumeric, level, request, record);
    benchmark::DoNotOptimize(record.Matrix());
  }
}

void TimeQrencode(benchmark::State& state) {
  const std::string digits = Digits(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    QRcode* code = QRcode_encodeStringMQR(digits.c_str(), 1, QR_ECLEVEL_L, QR_MODE_8, 1);
    benchmark::DoNotOptimize(code);
    QRcode_free(code);
  }
}

void TimeZint(benchmark::State& state, velmar::TSymbolFamily family) {
  const std::string digits = Digits(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    zint_symbol* symbol = ZBarcode_Create();
    symbol->symbology = family == velmar::sfRMQR ? BARCODE_RMQR : BARCODE_MICROQR;
    symbol->option_1 = family == velmar::sfRMQR ? 2 : 1;
    benchmark::DoNotOptimize(ZBarcode_Encode(symbol,
                                             reinterpret_cast<const unsigned char*>(digits.data()),
                                             static_cast<int>(digits.size())));
    ZBarcode_Delete(symbol);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool rmqr = argc > 1 && std::strcmp(argv[1], "rmqr") == 0;
  if (argc < 2 || (!rmqr && std::strcmp(argv[1], "micro") != 0)) {
    std::fprintf(stderr, "usage: family_bench micro|rmqr [benchmark flags]\n");
    return 2;
  }
  const velmar::TSymbolFamily family = rmqr ? velmar::sfRMQR : velmar::sfMicroQR;
  const std::vector<int>& sizes = rmqr ? kRMQRDigits : kMicroDigits;

  // A ratio only means something when every encoder makes the same size.
  for (int n : sizes) {
    const std::string digits = Digits(n);
    const Size ours = Ours(family, digits);
    const Size zint = Zint(family, digits);
    const bool same = ours.width > 0 && ours == zint && (rmqr || ours == Qrencode(digits));
    if (!same) {
      std::fprintf(stderr, "family_bench: sizes differ for %d digits; not timing\n", n);
      return 2;
    }
    std::printf("%d digits: %dx%d for all\n", n, ours.width, ours.height);
  }

  auto add = [&sizes](benchmark::internal::Benchmark* b) {
    for (int n : sizes) b->Arg(n);
    b->Unit(benchmark::kMicrosecond);
  };
  add(benchmark::RegisterBenchmark("ours", TimeOurs, family));
  add(benchmark::RegisterBenchmark("libzint", TimeZint, family));
  std::vector<tavrik_bench::MedianColumn> medians = {{"ours", "ours"}, {"libzint", "libzint"}};
  std::vector<tavrik_bench::RatioColumn> ratios = {{"ours / libzint", "ours", "libzint"}};
  if (!rmqr) {
    add(benchmark::RegisterBenchmark("libqrencode", TimeQrencode));
    medians.push_back({"libqrencode", "libqrencode"});
    ratios.insert(ratios.begin(), {"ours / libqrencode", "ours", "libqrencode"});
  }
  // The program's own first argument is not a benchmark flag.
  argv[1] = argv[0];
  return tavrik_bench::RunWithRatioTable(
      argc - 1, argv + 1, rmqr ? "rMQR, level M, digits" : "Micro QR, level L, digits", medians,
      ratios, sizes, "digits");
}
