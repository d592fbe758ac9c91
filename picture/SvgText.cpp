#include "SvgText.h"

#include <cstdio>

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
  const std::string columns = std::to_string(Grid.Columns());
  const std::string rows = std::to_string(Grid.Rows());
  std::string out;
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
         std::to_string(Grid.Columns() * Style.Scale) + "\" height=\"" +
         std::to_string(Grid.Rows() * Style.Scale) + "\"";
  out += " viewBox=\"0 0 " + columns + " " + rows + "\" shape-rendering=\"crispEdges\">\n";
  if ((Style.Background >> 24) != 0)
    out += "<rect width=\"" + columns + "\" height=\"" + rows + "\" " + Fill(Style.Background) +
           "/>\n";
  out += "<path " + Fill(Style.Foreground) + " d=\"";
  // One horizontal run of dark modules per subpath, at whole module
  // coordinates, so the edges fall on pixel edges at any whole scale.
  for (int32_t r = 0; r < Grid.Rows(); ++r) {
    for (int32_t c = 0; c < Grid.Columns();) {
      if (!Grid.IsBlack(r, c)) {
        ++c;
        continue;
      }
      int32_t end = c;
      while (end < Grid.Columns() && Grid.IsBlack(r, end)) ++end;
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

}  // namespace tavrik
