// A symbol's area as a picture: plain C functions over the picture layer,
// sharing memory with the caller. The encoder's module has the SVG and the
// pixels; the PNG writer (libpng, zlib) is built into a module of its own
// (VELMAR_WASM_PNG), which only callers of toPNG load.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ModuleGrid.h"
#include "ModulePixels.h"
#include "PictureFormat.h"
#include "PictureStyle.h"
#include "SvgText.h"
#include "VelmarWasm.h"
#ifndef VELMAR_WASM_PNG
#include "TerminalText.h"
#endif
#ifdef VELMAR_WASM_PNG
#include "PngWriter.h"
#endif

namespace {

// A picture's area, as JavaScript hands it back, and the file made of it.
std::vector<uint8_t> gArea;
int32_t gAreaWidth = 0;
int32_t gAreaHeight = 0;
std::vector<uint8_t> gPicture;

}  // namespace

extern "C" {

// Room for an area of Width x Height modules, one byte each (1 dark), that
// velmar_picture draws; null for a negative size or a side longer than any
// area velmar_encode publishes.
uint8_t* velmar_area_buffer(int32_t Width, int32_t Height) {
  if (Width < 0 || Height < 0 || Width > kMostAreaSide || Height > kMostAreaSide) return nullptr;
  gArea.assign(static_cast<size_t>(Width) * static_cast<size_t>(Height), 0);
  gAreaWidth = Width;
  gAreaHeight = Height;
  return gArea.data();
}

// The area in the buffer, a symbol inside a quiet zone of QuietZone
// modules, as the file tavrik-encode writes, a PNG or an SVG document, or
// its pixels as the bytes R, G, B, A, row by row (a canvas's ImageData), by
// Format (a TPictureFormat; the terminal drawing is not made here); Scale pixels per module (1 to
// 64), the colours as ARGB, Dpi (0 none) in a PNG's pHYs. Answers the file's length (its bytes at
// velmar_picture_data), or -1 with the reason there, ended by a NUL.
int32_t velmar_picture(int32_t Format, int32_t QuietZone, int32_t Version, int32_t Scale,
                       uint32_t Foreground, uint32_t Background, int32_t Dpi) {
  std::string error;
  const bool known =
      Format >= 0 && static_cast<size_t>(Format) < tavrik::kPictureFormatNames.size();
  const auto format =
      known ? static_cast<tavrik::TPictureFormat>(Format) : tavrik::TPictureFormat::Terminal;
  if (format == tavrik::TPictureFormat::Terminal || QuietZone < 0 || QuietZone > kMostQuietZone ||
      2 * QuietZone > std::min(gAreaWidth, gAreaHeight) || Scale < 1 || Scale > 64 || Dpi < 0) {
    error = "arguments out of range";
  } else {
    const int32_t width = gAreaWidth - 2 * QuietZone;
    const int32_t height = gAreaHeight - 2 * QuietZone;
    velmar::TByteMatrix matrix(width, height);
    for (int32_t y = 0; y < height; ++y)
      std::memcpy(matrix.Row(y),
                  gArea.data() + static_cast<size_t>(y + QuietZone) * gAreaWidth + QuietZone,
                  static_cast<size_t>(width));
    const tavrik::TModuleGrid grid(matrix, Version, QuietZone);
    tavrik::TPictureStyle style;
    style.Scale = Scale;
    style.Foreground = Foreground;
    style.Background = Background;
    style.Dpi = Dpi;
    gPicture.clear();
    if (format == tavrik::TPictureFormat::Rgba) {
      // Four bytes a pixel: the length must stay a positive int32_t.
      const tavrik::TModulePixels pixels(grid, style);
      if (static_cast<int64_t>(pixels.Width()) * pixels.Height() > INT32_MAX / 4) {
        error = "the pixels do not fit in memory";
        gPicture.assign(error.c_str(), error.c_str() + error.size() + 1);
        return -1;
      }
      tavrik::RgbaPixels(pixels, gPicture);
      return static_cast<int32_t>(gPicture.size());
    }
    if (format == tavrik::TPictureFormat::Svg) {
      const std::string svg = tavrik::SvgText(grid, style);
      gPicture.assign(svg.begin(), svg.end());
      return static_cast<int32_t>(gPicture.size());
    }
#ifdef VELMAR_WASM_PNG
    if (tavrik::EncodePng(grid, style, gPicture, error))
      return static_cast<int32_t>(gPicture.size());
#else
    error = "PNG pictures come from velmarqrcode/png";
#endif
  }
  gPicture.assign(error.c_str(), error.c_str() + error.size() + 1);
  return -1;
}

const uint8_t* velmar_picture_data() { return gPicture.data(); }

#ifndef VELMAR_WASM_PNG
// The area in the buffer, a symbol inside a quiet zone of QuietZone
// modules, drawn for a terminal as tavrik-encode draws it without -o: half
// blocks, two module rows a line, light modules the blocks unless Invert
// (then the dark ones). Answers the text's length, its UTF-8 bytes at
// velmar_picture_data; -1 for a quiet zone the area cannot have.
int32_t velmar_terminal(int32_t QuietZone, int32_t Version, int32_t Invert) {
  if (QuietZone < 0 || QuietZone > kMostQuietZone ||
      2 * QuietZone > std::min(gAreaWidth, gAreaHeight))
    return -1;
  velmar::TByteMatrix matrix(gAreaWidth - 2 * QuietZone, gAreaHeight - 2 * QuietZone);
  for (int32_t y = 0; y < matrix.Height(); ++y)
    std::memcpy(matrix.Row(y),
                gArea.data() + static_cast<size_t>(y + QuietZone) * gAreaWidth + QuietZone,
                static_cast<size_t>(matrix.Width()));
  const std::string text =
      tavrik::TerminalText(tavrik::TModuleGrid(matrix, Version, QuietZone), Invert != 0);
  gPicture.assign(text.begin(), text.end());
  return static_cast<int32_t>(gPicture.size());
}
#endif

}  // extern "C"
