#include "SvgText.h"

#include <cstdio>

#include "ModulePixels.h"

namespace tavrik {

namespace {

// fill="#rrggbb", and its opacity when the colour is not opaque.
std::string Fill(TAlphaColor Color) {
  char buffer[64];
  const unsigned alpha = Color >> 24;
  int n = std::snprintf(buffer, sizeof buffer, "fill=\"#%06x\"", Color & 0xFFFFFFu);
  if (alpha != 0xFF)
    std::snprintf(buffer + n, sizeof buffer - static_cast<size_t>(n), " fill-opacity=\"%.4g\"",
                  alpha / 255.0);
  return buffer;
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
