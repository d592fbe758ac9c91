#include "PngWriter.h"

#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstring>

#include "ModulePixels.h"

namespace tavrik {

namespace {

// Everything the libpng callbacks touch. libpng reports errors by longjmp,
// so the objects with destructors live outside the function that calls
// setjmp.
struct TPngJob {
  std::FILE* File;               // when writing to a stream
  std::vector<uint8_t>* Memory;  // when writing to memory
  const TModuleGrid* Grid;
  const TPictureStyle* Style;
  uint8_t* Row;
  char Message[200];
};

void OnPngError(png_structp Png, png_const_charp Message) {
  auto* job = static_cast<TPngJob*>(png_get_error_ptr(Png));
  std::snprintf(job->Message, sizeof job->Message, "%s", Message);
  png_longjmp(Png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void AppendToMemory(png_structp Png, png_bytep Data, size_t Length) {
  auto* job = static_cast<TPngJob*>(png_get_io_ptr(Png));
  try {
    job->Memory->insert(job->Memory->end(), Data, Data + Length);
  } catch (...) {
    png_error(Png, "out of memory");
  }
}

void FlushMemory(png_structp) {}

png_color Rgb(TAlphaColor Color) {
  return {static_cast<png_byte>(Color >> 16), static_cast<png_byte>(Color >> 8),
          static_cast<png_byte>(Color)};
}

void WriteHeader(png_structp Png, png_infop Info, const TPictureStyle& Style,
                 const TModulePixels& Pixels) {
  const auto width = static_cast<png_uint_32>(Pixels.Width());
  const auto height = static_cast<png_uint_32>(Pixels.Height());
  if (Style.IsWindowColours()) {
    // One bit per pixel, 1 white: all the window's picture needs.
    png_set_IHDR(Png, Info, width, height, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  } else {
    // Index 0 the light pixels' colour, 1 the dark ones'.
    png_set_IHDR(Png, Info, width, height, 1, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    const TAlphaColor paper = Pixels.Colour(false);
    const TAlphaColor ink = Pixels.Colour(true);
    const png_color palette[2] = {Rgb(paper), Rgb(ink)};
    png_set_PLTE(Png, Info, palette, 2);
    const png_byte alpha[2] = {static_cast<png_byte>(paper >> 24),
                               static_cast<png_byte>(ink >> 24)};
    if (alpha[0] != 0xFF || alpha[1] != 0xFF) png_set_tRNS(Png, Info, alpha, 2, nullptr);
  }
  if (Style.Dpi > 0) {
    const auto perMetre = static_cast<png_uint_32>(std::lround(Style.Dpi / 0.0254));
    png_set_pHYs(Png, Info, perMetre, perMetre, PNG_RESOLUTION_METER);
  }
}

// Up to 96 KiB of rows (a filter byte and the bits of each), zlib level 4
// with memory level 5 writes files 4 % larger than the defaults (6 and 8;
// median, at most 41 %) in 0.56 of their time. Above, it falls far behind
// at scale 8 (version 40: 33 kB against 7 kB), and level 5 with memory
// level 8 is never larger and 27 % smaller in all, for a fifth more time.
// An Up filter on the repeated rows does not help: up to 38 % larger at
// scale 8 (bench/png_levels).
void SetCompression(png_structp Png, const TModulePixels& Pixels) {
  const size_t rowBytes = (static_cast<size_t>(Pixels.Width()) + 7) / 8 + 1;
  const bool large = rowBytes * static_cast<size_t>(Pixels.Height()) > 96 * 1024;
  png_set_compression_level(Png, large ? 5 : 4);
  png_set_compression_mem_level(Png, large ? 8 : 5);
}

bool WritePngRows(TPngJob& Job) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &Job, OnPngError, OnPngWarning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(Job.Message, sizeof Job.Message, "out of memory");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  const TModulePixels pixels(*Job.Grid, *Job.Style);
  if (Job.Memory != nullptr)
    png_set_write_fn(png, &Job, AppendToMemory, FlushMemory);
  else
    png_init_io(png, Job.File);
  WriteHeader(png, info, *Job.Style, pixels);
  SetCompression(png, pixels);
  png_write_info(png, info);
  // Grey: a set bit is white. Palette: a set bit is the foreground. Each row
  // of modules is Scale equal rows of pixels: made once, written Scale times.
  const bool setDark = !Job.Style->IsWindowColours();
  for (int32_t r = 0; r < pixels.Grid().Rows(); ++r) {
    pixels.BitRow(r, setDark, Job.Row);
    for (int32_t y = 0; y < pixels.Scale(); ++y) png_write_row(png, Job.Row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool Write(std::FILE* File, std::vector<uint8_t>* Memory, const TModuleGrid& Grid,
           const TPictureStyle& Style, std::string& Error) {
  std::vector<uint8_t> row((static_cast<size_t>(TModulePixels(Grid, Style).Width()) + 7) / 8);
  TPngJob job{File, Memory, &Grid, &Style, row.data(), {}};
  if (WritePngRows(job)) return true;
  Error = job.Message;
  return false;
}

}  // namespace

bool WritePng(std::FILE* File, const TModuleGrid& Grid, const TPictureStyle& Style,
              std::string& Error) {
  return Write(File, nullptr, Grid, Style, Error);
}

bool EncodePng(const TModuleGrid& Grid, const TPictureStyle& Style, std::vector<uint8_t>& Out,
               std::string& Error) {
  return Write(nullptr, &Out, Grid, Style, Error);
}

}  // namespace tavrik
