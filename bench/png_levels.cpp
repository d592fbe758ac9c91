// PNG filters and zlib levels on our pictures: versions 1 to 40 at scales
// 1 to 10, each written through libpng to memory as the PNG writer writes
// it (grey, one bit a pixel, each module row made once and handed to
// libpng Scale times), under every filter rule, zlib level 1 to 6, memory
// level 5 or 8 and zlib's default strategy or Z_FILTERED (libpng's own
// choice whenever a filter is on). Filter rules: none; Up on every row;
// None|Up chosen per row by libpng's heuristic; and None on the first pixel
// row of each module row with Up on its repeats, which turns them into
// zeros. Prints, for three bands of picture size, each candidate's PNG
// bytes and time (fastest of the runs) against none:4:5 (no filter, level
// 4, memory level 5: the writer's choice up to 96 KiB of rows); with
// candidates named, measures only those and prints them picture by picture.
//   png_levels [runs [filter:level:mem[:filtered] ...]]   (default 20 runs)
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchInputs.h"
#include "EncoderStages.h"
#include "ModuleGrid.h"
#include "ModulePixels.h"
#include "PictureStyle.h"
#include "VelmarQREncoder.h"

namespace {

enum class TFilter { None, Up, Both, Repeats };
constexpr const char* kFilterNames[] = {"none", "up", "both", "repeats"};

struct TCandidate {
  TFilter Filter;
  int Level;
  int MemLevel;
  bool Filtered;  // zlib's Z_FILTERED, libpng's own choice whenever a filter is on
};

std::string Name(const TCandidate& C) {
  return std::string(kFilterNames[static_cast<int>(C.Filter)]) + ":" + std::to_string(C.Level) +
         ":" + std::to_string(C.MemLevel) + (C.Filtered ? ":filtered" : "");
}

// none:4:5, the reference, first.
std::vector<TCandidate> AllCandidates() {
  std::vector<TCandidate> all{{TFilter::None, 4, 5, false}};
  for (const TFilter f : {TFilter::None, TFilter::Up, TFilter::Both, TFilter::Repeats})
    for (const bool filtered : {false, true})
      for (int level = 1; level <= 6; ++level)
        for (const int mem : {5, 8})
          if (f != TFilter::None || level != 4 || mem != 5 || filtered)
            all.push_back({f, level, mem, filtered});
  return all;
}

// A picture's module rows at one bit a pixel, each handed to libpng Scale
// times.
struct TPicture {
  int Version = 0;
  int Scale = 0;
  int Width = 0;
  int Rows = 0;
  size_t RowBytes = 0;
  std::vector<uint8_t> Bits;
  size_t RawBytes() const { return (RowBytes + 1) * static_cast<size_t>(Rows * Scale); }
};

TPicture MakePicture(int Version, int Scale) {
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
  TPicture picture{
      Version, Scale, pixels.Width(), grid.Rows(), static_cast<size_t>(pixels.Width() + 7) / 8, {}};
  picture.Bits.resize(picture.RowBytes * static_cast<size_t>(grid.Rows()));
  for (int r = 0; r < grid.Rows(); ++r)
    pixels.BitRow(r, false, picture.Bits.data() + picture.RowBytes * static_cast<size_t>(r));
  return picture;
}

void Append(png_structp Png, png_bytep Data, size_t Length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(Png));
  out->insert(out->end(), Data, Data + Length);
}

void Flush(png_structp) {}

void Fail(png_structp, png_const_charp Message) {
  std::fprintf(stderr, "libpng: %s\n", Message);
  std::exit(1);
}

int InitialFilters(TFilter Filter) {
  switch (Filter) {
    case TFilter::None:
      return PNG_FILTER_NONE;
    case TFilter::Up:
      return PNG_FILTER_UP;
    default:
      return PNG_FILTER_NONE | PNG_FILTER_UP;
  }
}

// One PNG of Picture to Out, as the PNG writer makes it.
void WritePicture(const TPicture& Picture, const TCandidate& C, std::vector<uint8_t>& Out) {
  Out.clear();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &Out, Append, Flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(Picture.Width),
               static_cast<png_uint_32>(Picture.Rows * Picture.Scale), 1, PNG_COLOR_TYPE_GRAY,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, C.Level);
  png_set_compression_mem_level(png, C.MemLevel);
  png_set_compression_strategy(png, C.Filtered ? Z_FILTERED : Z_DEFAULT_STRATEGY);
  png_set_filter(png, 0, InitialFilters(C.Filter));
  png_write_info(png, info);
  for (int r = 0; r < Picture.Rows; ++r) {
    const uint8_t* row = Picture.Bits.data() + Picture.RowBytes * static_cast<size_t>(r);
    for (int y = 0; y < Picture.Scale; ++y) {
      // The first row goes out before libpng has a previous row to keep.
      if (C.Filter == TFilter::Repeats && (r > 0 || y > 0))
        png_set_filter(png, 0, y == 0 ? PNG_FILTER_NONE : PNG_FILTER_UP);
      png_write_row(png, row);
    }
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
}

struct TResult {
  size_t Bytes = 0;
  double Micros = 1e30;
};

// Results[picture][candidate], the fastest of Runs (fewer for large
// pictures), the candidates taking turns within each run.
std::vector<std::vector<TResult>> MeasureAll(const std::vector<TPicture>& Pictures,
                                             const std::vector<TCandidate>& Candidates, int Runs) {
  std::vector<std::vector<TResult>> results(Pictures.size(),
                                            std::vector<TResult>(Candidates.size()));
  std::vector<uint8_t> out;
  for (size_t p = 0; p < Pictures.size(); ++p) {
    const int runs = Pictures[p].RawBytes() > 20000 ? Runs / 5 + 1 : Runs;
    for (int run = 0; run < runs; ++run)
      for (size_t c = 0; c < Candidates.size(); ++c) {
        const auto start = std::chrono::steady_clock::now();
        WritePicture(Pictures[p], Candidates[c], out);
        const std::chrono::duration<double, std::micro> took =
            std::chrono::steady_clock::now() - start;
        results[p][c].Bytes = out.size();
        results[p][c].Micros = std::min(results[p][c].Micros, took.count());
      }
  }
  return results;
}

double Median(std::vector<double> Values) {
  if (Values.empty()) return 0;
  std::sort(Values.begin(), Values.end());
  return Values[Values.size() / 2];
}

// Pictures by their bytes of rows (a filter byte and the bits of each):
// the batch's small ones, the middle, and the large ones, where the writer
// takes level 5.
struct TBand {
  const char* Name;
  size_t Above;
  size_t UpTo;
};
constexpr TBand kBands[] = {{"up to 16 KiB of rows", 0, 16 * 1024},
                            {"16 to 96 KiB of rows", 16 * 1024, 96 * 1024},
                            {"above 96 KiB of rows", 96 * 1024, SIZE_MAX}};

// Against none:4:5, over the band's pictures: all bytes, the median
// and worst picture's bytes, the median picture's time and all the time.
void PrintBand(const TBand& Band, const std::vector<TPicture>& Pictures,
               const std::vector<TCandidate>& Candidates,
               const std::vector<std::vector<TResult>>& Results) {
  std::vector<size_t> in;
  for (size_t p = 0; p < Pictures.size(); ++p)
    if (Pictures[p].RawBytes() > Band.Above && Pictures[p].RawBytes() <= Band.UpTo) in.push_back(p);
  std::printf(
      "\n%s (%zu pictures)\n\n| candidate | all bytes | median bytes | worst bytes (picture) "
      "| median time | all time |\n|---|---:|---:|---:|---:|---:|\n",
      Band.Name, in.size());
  for (size_t c = 0; c < Candidates.size(); ++c) {
    double bytes = 0, todayBytes = 0, micros = 0, todayMicros = 0, worst = 0;
    std::string worstAt;
    std::vector<double> byteRatios, timeRatios;
    for (const size_t p : in) {
      const TResult& r = Results[p][c];
      const TResult& today = Results[p][0];
      byteRatios.push_back(static_cast<double>(r.Bytes) / static_cast<double>(today.Bytes));
      timeRatios.push_back(r.Micros / today.Micros);
      bytes += static_cast<double>(r.Bytes);
      todayBytes += static_cast<double>(today.Bytes);
      micros += r.Micros;
      todayMicros += today.Micros;
      if (byteRatios.back() > worst) {
        worst = byteRatios.back();
        worstAt = std::to_string(Pictures[p].Version) + "x" + std::to_string(Pictures[p].Scale);
      }
    }
    std::printf("| %s | %.3f | %.3f | %.3f (%s) | %.3f | %.3f |\n", Name(Candidates[c]).c_str(),
                bytes / todayBytes, Median(byteRatios), worst, worstAt.c_str(), Median(timeRatios),
                micros / todayMicros);
  }
}

void PrintTable(const std::vector<TPicture>& Pictures, const std::vector<TCandidate>& Candidates,
                const std::vector<std::vector<TResult>>& Results,
                const std::vector<size_t>& Shown) {
  std::printf("\n| version | scale | rows bytes |");
  for (const size_t c : Shown) std::printf(" %s: bytes, µs |", Name(Candidates[c]).c_str());
  std::printf("\n|---:|---:|---:|");
  for (size_t i = 0; i < Shown.size(); ++i) std::printf("---:|");
  std::printf("\n");
  for (size_t p = 0; p < Pictures.size(); ++p) {
    std::printf("| %d | %d | %zu |", Pictures[p].Version, Pictures[p].Scale,
                Pictures[p].RawBytes());
    for (const size_t c : Shown)
      std::printf(" %zu, %.1f |", Results[p][c].Bytes, Results[p][c].Micros);
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  // Named candidates are the only ones measured (after none:4:5), which
  // keeps their times apart from the others' use of the caches.
  std::vector<TCandidate> candidates = AllCandidates();
  std::vector<TCandidate> named{candidates[0]};
  for (int a = 2; a < argc; ++a) {
    size_t c = 0;
    while (c < candidates.size() && Name(candidates[c]) != argv[a]) ++c;
    if (c == candidates.size()) {
      std::fprintf(stderr, "unknown candidate %s (filter:level:mem[:filtered])\n", argv[a]);
      return 2;
    }
    named.push_back(candidates[c]);
  }
  std::vector<size_t> shown;
  if (argc > 2) {
    candidates = named;
    for (size_t c = 0; c < candidates.size(); ++c) shown.push_back(c);
  }
  std::vector<TPicture> pictures;
  for (int version = 1; version <= 40; ++version)
    for (int scale = 1; scale <= 10; ++scale) pictures.push_back(MakePicture(version, scale));
  const auto results = MeasureAll(pictures, candidates, runs);
  std::printf(
      "%zu pictures (versions 1 to 40, scales 1 to 10), fastest of %d runs (%d above 20000 bytes "
      "of rows); ratios to none:4:5\n",
      pictures.size(), runs, runs / 5 + 1);
  for (const TBand& band : kBands) PrintBand(band, pictures, candidates, results);
  if (!shown.empty()) PrintTable(pictures, candidates, results, shown);
  return 0;
}
