// The formats a symbol's picture is made in, numbered alike on every
// surface: tavrik-encode's --format and the WebAssembly module's
// velmar_picture, whose JavaScript reads the names below at load.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tavrik {

// Terminal is the half-block drawing (a "txt" file); Rgba the pixels as the
// bytes R, G, B, A row by row, which no file of tavrik-encode holds.
enum class TPictureFormat : uint8_t { Terminal, Png, Svg, Rgba };

// The names, at the formats' ordinals.
inline constexpr std::array<const char*, 4> kPictureFormatNames = {"txt", "png", "svg", "rgba"};

// The format of that (lower-case) name, if any.
inline std::optional<TPictureFormat> PictureFormatNamed(std::string_view Name) {
  for (size_t f = 0; f < kPictureFormatNames.size(); ++f)
    if (Name == kPictureFormatNames[f]) return static_cast<TPictureFormat>(f);
  return std::nullopt;
}

// Whether tavrik-encode writes the format as a file.
constexpr bool IsFileFormat(TPictureFormat Format) { return Format != TPictureFormat::Rgba; }

}  // namespace tavrik
