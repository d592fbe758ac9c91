// zlib's levels on our PNG rows: versions 1 to 40 at seven scales, each
// picture's rows made as the PNG writer makes them (a filter byte, one bit
// a pixel) and compressed as libpng drives zlib (its window narrowed to
// the picture, one deflate call a row, Z_FINISH at the end). Prints the
// deflate bytes and the fastest time of each level, then a summary of
// level 2 against level 4 for the pictures of up to 16 KiB of rows.
//   png_levels [runs]   (default 20)
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchInputs.h"
#include "EncoderStages.h"
#include "ModuleGrid.h"
#include "ModulePixels.h"
#include "PictureStyle.h"
#include "VelmarQREncoder.h"

namespace {

struct TLevel {
  int Level;
  int MemLevel;
};
constexpr TLevel kLevels[] = {{4, 5}, {2, 5}, {1, 5}, {3, 5}, {6, 8}};
constexpr int kScales[] = {1, 2, 3, 4, 6, 8, 10};
constexpr size_t kSmall = 16 * 1024;

struct TResult {
  size_t Bytes = 0;
  double Micros = 0;
};

// The picture's rows, each a filter byte (none) and its bits.
std::vector<uint8_t> Rows(int Version, int Scale, size_t& RowBytes) {
  velmar::TSymbolRequest request;
  request.Version = Version;
  velmar::TEncoderStages encoder;
  velmar::TQRCode record;
  const std::u16string text = tavrik_bench::Widen("ID-" + std::to_string(Version * 7919));
  encoder.BuildSymbol(text, velmar::qrISO88591, velmar::TErrorCorrectionLevel::L(), request,
                      record);
  if (record.Matrix() == nullptr) std::exit(1);
  const tavrik::TModuleGrid grid(*record.Matrix(), Version, 4);
  tavrik::TPictureStyle style;
  style.Scale = Scale;
  const tavrik::TModulePixels pixels(grid, style);
  RowBytes = static_cast<size_t>(pixels.Width() + 7) / 8 + 1;
  std::vector<uint8_t> rows(RowBytes * static_cast<size_t>(pixels.Height()));
  for (int r = 0; r < grid.Rows(); ++r)
    for (int y = 0; y < Scale; ++y) {
      uint8_t* row = rows.data() + RowBytes * static_cast<size_t>(r * Scale + y);
      row[0] = 0;
      pixels.BitRow(r, !style.IsWindowColours(), row + 1);
    }
  return rows;
}

// One compression as libpng makes it; the deflate bytes.
size_t Compress(const std::vector<uint8_t>& Rows, size_t RowBytes, TLevel Level,
                std::vector<uint8_t>& Out) {
  int windowBits = 15;
  if (Rows.size() <= 16384)
    for (size_t half = size_t{1} << (windowBits - 1); Rows.size() + 262 <= half; half >>= 1)
      --windowBits;
  if (windowBits == 8) windowBits = 9;
  z_stream z{};
  deflateInit2(&z, Level.Level, Z_DEFLATED, windowBits, Level.MemLevel, Z_DEFAULT_STRATEGY);
  Out.resize(Rows.size() + 1024);
  z.next_out = Out.data();
  z.avail_out = static_cast<uInt>(Out.size());
  for (size_t at = 0; at < Rows.size(); at += RowBytes) {
    z.next_in = const_cast<Bytef*>(Rows.data() + at);
    z.avail_in = static_cast<uInt>(RowBytes);
    deflate(&z, Z_NO_FLUSH);
  }
  deflate(&z, Z_FINISH);
  const size_t bytes = z.total_out;
  deflateEnd(&z);
  return bytes;
}

TResult Measure(const std::vector<uint8_t>& Rows, size_t RowBytes, TLevel Level, int Runs) {
  std::vector<uint8_t> out;
  TResult result;
  result.Micros = 1e30;
  for (int run = 0; run < Runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    result.Bytes = Compress(Rows, RowBytes, Level, out);
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    result.Micros = std::min(result.Micros, took.count());
  }
  return result;
}

double Median(std::vector<double> Values) {
  std::sort(Values.begin(), Values.end());
  return Values.empty() ? 0 : Values[Values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  std::printf("| version | scale | rows bytes |");
  for (const TLevel& l : kLevels) std::printf(" level %d/mem %d: bytes, µs |", l.Level, l.MemLevel);
  std::printf("\n|---:|---:|---:|");
  for (size_t i = 0; i < std::size(kLevels); ++i) std::printf("---:|");
  std::printf("\n");
  std::vector<double> sizeRatios, timeRatios;
  size_t largest = 0;
  for (int version = 1; version <= 40; ++version)
    for (const int scale : kScales) {
      size_t rowBytes = 0;
      const std::vector<uint8_t> rows = Rows(version, scale, rowBytes);
      std::printf("| %d | %d | %zu |", version, scale, rows.size());
      std::vector<TResult> results;
      for (const TLevel& l : kLevels) {
        results.push_back(Measure(rows, rowBytes, l, rows.size() > 20000 ? runs / 5 + 1 : runs));
        std::printf(" %zu, %.1f |", results.back().Bytes, results.back().Micros);
      }
      std::printf("\n");
      if (rows.size() > kSmall) continue;
      sizeRatios.push_back(static_cast<double>(results[1].Bytes) / results[0].Bytes);
      timeRatios.push_back(results[1].Micros / results[0].Micros);
      largest = std::max(largest, results[1].Bytes);
    }
  std::printf(
      "\nUp to %zu bytes of rows (%zu pictures), level 2 against level 4: bytes %.2f times "
      "(median; at most %.2f; largest %zu), time %.2f times (median)\n",
      kSmall, sizeRatios.size(), Median(sizeRatios),
      *std::max_element(sizeRatios.begin(), sizeRatios.end()), largest, Median(timeRatios));
  return 0;
}
