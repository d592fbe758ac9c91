#include "SvgText.h"

#include <cstdint>
#include <string>

#include "ModulePixels.h"

namespace tavrik {

namespace {

// An alpha of 0 to 254 as a fraction of 255 with four significant digits,
// as printf's %.4g writes it, by whole numbers: printf would bring its
// floating-point formatter into the WebAssembly module for this alone.
std::string Opacity(uint32_t Alpha) {
  if (Alpha == 0) return "0";
  // Digits after the point: four significant ones from the first non-zero.
  int32_t places = 4;
  uint64_t scale = 10000;
  while (Alpha * scale < 1000 * 255ull) {
    ++places;
    scale *= 10;
  }
  // Rounded to nearest; a tie would need a whole number, which is no tie.
  uint64_t digits = (2 * Alpha * scale + 255) / 510;
  while (digits % 10 == 0) {
    digits /= 10;
    --places;
  }
  std::string text = std::to_string(digits);
  return "0." + std::string(static_cast<size_t>(places) - text.size(), '0') + text;
}

// fill="#rrggbb", and its opacity when the colour is not opaque.
std::string Fill(TAlphaColor Color) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string fill = "fill=\"#";
  for (int shift = 20; shift >= 0; shift -= 4) fill += kHex[(Color >> shift) & 0xFu];
  fill += '"';
  const uint32_t alpha = Color >> 24;
  if (alpha != 0xFF) fill += " fill-opacity=\"" + Opacity(alpha) + '"';
  return fill;
}

}  // namespace

std::string SvgText(const TModuleGrid& Grid, const TPictureStyle& Style) {
  const TModulePixels pixels(Grid, Style);
  const std::string columns = std::to_string(Grid.Columns());
  const std::string rows = std::to_string(Grid.Rows());
  std::string out;
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
         std::to_string(pixels.Width()) + "\" height=\"" + std::to_string(pixels.Height()) + "\"";
  out += " viewBox=\"0 0 " + columns + " " + rows + "\" shape-rendering=\"crispEdges\">\n";
  if ((Style.Background >> 24) != 0)
    out += "<rect width=\"" + columns + "\" height=\"" + rows + "\" " + Fill(Style.Background) +
           "/>\n";
  out += "<path " + Fill(Style.Foreground) + " d=\"";
  // One horizontal run of dark modules per subpath, at whole module
  // coordinates (the viewBox is the area in modules, the size its pixels),
  // so the edges fall on pixel edges at any whole scale.
  for (int32_t r = 0; r < Grid.Rows(); ++r) {
    pixels.ForEachRun(r, [&](int32_t First, int32_t End, bool Dark) {
      if (!Dark) return;
      const std::string w = std::to_string(End - First);
      out += 'M';
      out += std::to_string(First);
      out += ' ';
      out += std::to_string(r);
      out += 'h';
      out += w;
      out += "v1h-";
      out += w;
      out += 'z';
    });
  }
  out += "\"/>\n</svg>\n";
  return out;
}

}  // namespace tavrik
