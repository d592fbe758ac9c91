#include "Outputs.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "QRImage.h"

namespace tavrik_cli {

std::string TerminalText(const TSymbol& Symbol, bool Invert) {
  const int32_t n = Symbol.Modules();
  auto ink = [&](int32_t r, int32_t c) { return r < n && Symbol.IsBlack(r, c) == Invert; };
  std::string out;
  for (int32_t r = 0; r < n; r += 2) {
    for (int32_t c = 0; c < n; ++c) {
      const bool top = ink(r, c);
      const bool bottom = ink(r + 1, c);
      out += top ? (bottom ? "\u2588" : "\u2580") : (bottom ? "\u2584" : " ");
    }
    out += '\n';
  }
  return out;
}

std::string SvgText(const TSymbol& Symbol, int32_t Scale) {
  const std::string n = std::to_string(Symbol.Modules());
  const std::string px = std::to_string(Symbol.Modules() * Scale);
  std::string out;
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + px +
         "\" height=\"" + px + "\"";
  out += " viewBox=\"0 0 " + n + " " + n + "\" shape-rendering=\"crispEdges\">\n";
  out += "<rect width=\"" + n + "\" height=\"" + n + "\" fill=\"#ffffff\"/>\n";
  out += "<path fill=\"#000000\" d=\"";
  // One horizontal run of dark modules per subpath, at whole module
  // coordinates, so the edges fall on pixel edges at any whole scale.
  for (int32_t r = 0; r < Symbol.Modules(); ++r) {
    for (int32_t c = 0; c < Symbol.Modules();) {
      if (!Symbol.IsBlack(r, c)) {
        ++c;
        continue;
      }
      int32_t end = c;
      while (end < Symbol.Modules() && Symbol.IsBlack(r, end)) ++end;
      const std::string w = std::to_string(end - c);
      out += 'M';
      out += std::to_string(c);
      out += ' ';
      out += std::to_string(r);
      out += 'h';
      out += w;
      out += "v1h-";
      out += w;
      out += 'z';
      c = end;
    }
  }
  out += "\"/>\n</svg>\n";
  return out;
}

void PaintSymbol(const TSymbol& Symbol, int32_t Scale, tavrik::TBitmap& Bitmap) {
  tavrik::PaintModules(Bitmap, Symbol.Modules(), Symbol.Modules(), Scale,
                       [&Symbol](int32_t r, int32_t c) { return Symbol.IsBlack(r, c); });
}

namespace {

// Everything the libpng callbacks touch. libpng reports errors by longjmp,
// so the objects with destructors live outside the function that calls
// setjmp.
struct TPngJob {
  std::FILE* File;
  const TSymbol* Symbol;
  int32_t Scale;
  tavrik::TBitmap* Band;
  uint8_t* Row;
  char Message[200];
};

void OnPngError(png_structp Png, png_const_charp Message) {
  auto* job = static_cast<TPngJob*>(png_get_error_ptr(Png));
  std::snprintf(job->Message, sizeof job->Message, "%s", Message);
  png_longjmp(Png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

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
  const int32_t modules = Job.Symbol->Modules();
  const auto side = static_cast<png_uint_32>(modules * Job.Scale);
  png_init_io(png, Job.File);
  // One bit per pixel, 1 white: the painter knows only opaque black and white.
  png_set_IHDR(png, info, side, side, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int32_t r = 0; r < modules; ++r) {
    const TSymbol& symbol = *Job.Symbol;
    tavrik::PaintModules(*Job.Band, 1, modules, Job.Scale,
                         [&symbol, r](int32_t, int32_t c) { return symbol.IsBlack(r, c); });
    for (int32_t y = 0; y < Job.Band->Height(); ++y) {
      std::memset(Job.Row, 0, (side + 7) / 8);
      for (png_uint_32 x = 0; x < side; ++x)
        if (Job.Band->Pixel(static_cast<int32_t>(x), y) == tavrik::claWhite)
          Job.Row[x / 8] |= static_cast<uint8_t>(0x80u >> (x % 8));
      png_write_row(png, Job.Row);
    }
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WritePng(std::FILE* File, const TSymbol& Symbol, int32_t Scale, std::string& Error) {
  tavrik::TBitmap band;
  std::vector<uint8_t> row(
      (static_cast<size_t>(Symbol.Modules()) * static_cast<size_t>(Scale) + 7) / 8);
  TPngJob job{File, &Symbol, Scale, &band, row.data(), {}};
  if (WritePngRows(job)) return true;
  Error = job.Message;
  return false;
}

}  // namespace tavrik_cli
