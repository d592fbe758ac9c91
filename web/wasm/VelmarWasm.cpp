// The encoder's face to JavaScript: plain C functions over TEncoder and the
// picture layer's PNG and SVG writers, sharing memory with the caller.
// JavaScript writes the text's UTF-16 code units into the buffer
// velmar_text_buffer gives, calls velmar_encode, then reads the modules and
// the facts in place; no string or object crosses the boundary, so one
// encoding costs one call. The names (encodings, levels, families, sizes)
// come from the library here, so the JavaScript side keeps no list of its
// own.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ModuleGrid.h"
#include "ModulePixels.h"
#include "PictureStyle.h"
#include "PngWriter.h"
#include "SvgText.h"
#include "SymbolFamily.h"
#include "VelmarQREncoder.h"

namespace {

std::u16string gText;
std::vector<uint8_t> gModules;
std::vector<std::unique_ptr<velmar::TQRCode>> gSequence;
int32_t gQuietZone = 0;
std::string gName;  // the last name handed out
// A picture's area, as JavaScript hands it back, and the file made of it.
std::vector<uint8_t> gArea;
int32_t gAreaWidth = 0;
int32_t gAreaHeight = 0;
std::vector<uint8_t> gPicture;

// The facts of the last encoding, in this order (velmarqrcode.js reads them
// by these positions).
enum TFact : int {
  kWidth,  // the area, quiet zone included
  kHeight,
  kFamily,
  kVersion,
  kMask,
  kLevelBits,
  kMode,
  kEncoding,
  kDropped,
  kReplaced,
  kPayloadSize,
  kPayloadCapacity,
  kDataBits,
  kCapacityBits,
  kCapacityVersion,
  kECIDesignator,
  kGS1ErrorPosition,
  kGS1Error,
  kSequencePosition,
  kSequenceTotal,
  kSequenceParity,
  kFactCount
};
int32_t gFacts[kFactCount];

// Options of velmar_encode's Flags.
constexpr int32_t kBoost = 1;
constexpr int32_t kECI = 2;
constexpr int32_t kGS1 = 4;

// The widest quiet zone a request takes, in modules.
constexpr int32_t kMostQuietZone = 100;

bool IsFamily(int32_t Family) { return Family >= 0 && Family < velmar::FamilyCount(); }

// The longest side of any area Publish hands out: the largest symbol of
// every family in the widest quiet zone. velmar_area_buffer takes no more.
int32_t MostAreaSide() {
  int32_t most = 0;
  for (int32_t f = 0; f < velmar::FamilyCount(); ++f) {
    const auto family = static_cast<velmar::TSymbolFamily>(f);
    for (int32_t v = 1; v <= velmar::SymbolSizeCount(family); ++v)
      most = std::max({most, velmar::SymbolWidth(family, v), velmar::SymbolHeight(family, v)});
  }
  return most + 2 * kMostQuietZone;
}

velmar::TErrorCorrectionLevel LevelOf(int32_t Bits) {
  velmar::TErrorCorrectionLevel level;
  level.SetBits(Bits);
  return level;
}

// The text buffer as a name: ASCII only, as every name of the library is.
bool NameOfText(std::string& Name) {
  Name.clear();
  for (char16_t c : gText) {
    if (c == 0 || c > 0x7E) return false;
    Name += static_cast<char>(c);
  }
  return true;
}

const char* Hand(std::string Name) {
  gName = std::move(Name);
  return gName.c_str();
}

// The record's area into gModules and its facts into gFacts; without a
// matrix the area is the quiet zone alone, all light.
int32_t Publish(const velmar::TQRCode& Record, int32_t QuietZone) {
  const velmar::TByteMatrix* matrix = Record.Matrix();
  const int32_t w = matrix != nullptr ? matrix->Width() : 0;
  const int32_t h = matrix != nullptr ? matrix->Height() : 0;
  const int32_t width = w + 2 * QuietZone;
  const int32_t height = h + 2 * QuietZone;
  gModules.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  for (int32_t y = 0; y < h; ++y)
    std::memcpy(gModules.data() + static_cast<size_t>(y + QuietZone) * width + QuietZone,
                matrix->Row(y), static_cast<size_t>(w));

  const velmar::TSymbolFacts& facts = Record.Facts();
  gFacts[kWidth] = width;
  gFacts[kHeight] = height;
  gFacts[kFamily] = facts.Family;
  gFacts[kVersion] = facts.Version;
  gFacts[kMask] = facts.MaskPattern;
  gFacts[kLevelBits] = facts.ECLevelBits;
  gFacts[kMode] = facts.Mode;
  gFacts[kEncoding] = facts.Encoding;
  gFacts[kDropped] = facts.DroppedCharacters;
  gFacts[kReplaced] = facts.ReplacedCharacters;
  gFacts[kPayloadSize] = facts.PayloadSize;
  gFacts[kPayloadCapacity] = facts.PayloadCapacity;
  gFacts[kDataBits] = facts.DataBits;
  gFacts[kCapacityBits] = facts.CapacityBits;
  gFacts[kCapacityVersion] = facts.CapacityVersion;
  gFacts[kECIDesignator] = facts.ECIDesignator;
  gFacts[kGS1ErrorPosition] = facts.GS1ErrorPosition;
  gFacts[kGS1Error] = facts.GS1Error;
  gFacts[kSequencePosition] = facts.SequencePosition;
  gFacts[kSequenceTotal] = facts.SequenceTotal;
  gFacts[kSequenceParity] = facts.SequenceParity;
  return width;
}

// The request the arguments describe, or false for arguments out of range.
bool RequestOf(int32_t Encoding, int32_t LevelBits, int32_t QuietZone, int32_t Family,
               int32_t Version, int32_t Mask, int32_t Flags, int32_t Height,
               velmar::TSymbolRequest& Request) {
  if (Encoding < velmar::qrAuto || Encoding >= velmar::kEncodingCount || LevelBits < 0 ||
      LevelBits > 3 || QuietZone < 0 || QuietZone > kMostQuietZone || !IsFamily(Family))
    return false;
  Request.Family = static_cast<velmar::TSymbolFamily>(Family);
  Request.Version = Version;
  Request.MaskPattern = Mask;
  Request.Boost = (Flags & kBoost) != 0;
  Request.ECI = (Flags & kECI) != 0;
  Request.GS1 = (Flags & kGS1) != 0;
  Request.Height = Height;
  return true;
}

}  // namespace

extern "C" {

// Room for Length code units; the text Encode reads, and the name the
// *_from_name functions read. Null when Length is negative or beyond
// velmar_longest_text, which no symbol holds. Memory that cannot grow that
// far throws (JavaScript sees a number, which velmarqrcode.js turns into a
// RangeError).
char16_t* velmar_text_buffer(int32_t Length) {
  if (Length < 0 || Length > velmar::kLongestText) return nullptr;
  gText.resize(static_cast<size_t>(Length));
  return gText.data();
}

// The longest text, in UTF-16 code units, that a symbol or sequence of any
// family could hold; the library refuses a longer one by its length.
int32_t velmar_longest_text() { return velmar::kLongestText; }

// ---------------------------------------------------------------- names

// An encoding option's name; "" past the last one.
const char* velmar_encoding_name(int32_t Encoding) {
  return velmar::EncodingName(static_cast<velmar::TQRCodeEncoding>(Encoding));
}

// The ordinal of the encoding named in the text buffer, or -1.
int32_t velmar_encoding_from_name() {
  std::string name;
  velmar::TQRCodeEncoding encoding = velmar::qrAuto;
  return NameOfText(name) && velmar::EncodingFromName(name, encoding) ? encoding : -1;
}

// 'L', 'M', 'Q' or 'H' for a level's format bits (0 to 3).
int32_t velmar_level_name(int32_t Bits) { return LevelOf(Bits).Name(); }

// A level's place in the order L, M, Q, H (0 to 3), for its format bits.
int32_t velmar_level_ordinal(int32_t Bits) { return LevelOf(Bits).Ordinal(); }

// A family's name ("qr", "micro", "rmqr"); "" past the last one.
const char* velmar_family_name(int32_t Family) {
  return velmar::SymbolFamilyName(static_cast<velmar::TSymbolFamily>(Family));
}

// What a family has: its number of sizes, masks, its quiet zone, and 1 or 0
// for ECI, GS1 and structured append, in that order (Field 0 to 5).
int32_t velmar_family_fact(int32_t Family, int32_t Field) {
  if (!IsFamily(Family)) return 0;
  const velmar::TFamilyDescription& family =
      *velmar::DescriptionOf(static_cast<velmar::TSymbolFamily>(Family));
  switch (Field) {
    case 0:
      return family.SizeCount;
    case 1:
      return family.MaskCount;
    case 2:
      return family.QuietZone;
    case 3:
      return family.HasECI ? 1 : 0;
    case 4:
      return family.HasGS1 ? 1 : 0;
    case 5:
      return family.HasStructuredAppend ? 1 : 0;
    default:
      return 0;
  }
}

// A size's name ("7", "M3", "R13x77"; "" for none) and its modules down.
const char* velmar_size_name(int32_t Family, int32_t Version) {
  return Hand(velmar::SymbolSizeName(static_cast<velmar::TSymbolFamily>(Family), Version));
}
int32_t velmar_size_height(int32_t Family, int32_t Version) {
  return velmar::SymbolHeight(static_cast<velmar::TSymbolFamily>(Family), Version);
}

// The size named in the text buffer, in any case, as family * 256 +
// version; -1 for a name of no size.
int32_t velmar_size_from_name() {
  std::string name;
  velmar::TSymbolFamily family = velmar::sfQR;
  int32_t version = 0;
  if (!NameOfText(name) || !velmar::SymbolSizeFromName(name, family, version)) return -1;
  return family * 256 + version;
}

// Whether a size (Version 0: any size of the family) has the level.
int32_t velmar_has_level(int32_t Family, int32_t Version, int32_t LevelBits) {
  return velmar::SymbolHasLevel(static_cast<velmar::TSymbolFamily>(Family), Version,
                                LevelOf(LevelBits))
             ? 1
             : 0;
}

// ---------------------------------------------------------------- symbols

// Encodes the text in the buffer with the option (a TQRCodeEncoding
// ordinal), the level's format bits (L 1, M 0, Q 3, H 2), the quiet zone
// (0 to 100 modules) and the request: family, version (0 chooses), mask
// (-1 chooses), Flags (1 boost, 2 ECI, 4 GS1) and rMQR height (0 chooses).
// Without a symbol (no size holds the text, a GS1 string refused) the area
// is the quiet zone alone, all light. Answers the area's width;
// out-of-range arguments answer -1.
int32_t velmar_encode(int32_t Encoding, int32_t LevelBits, int32_t QuietZone, int32_t Family,
                      int32_t Version, int32_t Mask, int32_t Flags, int32_t Height) {
  velmar::TSymbolRequest request;
  if (!RequestOf(Encoding, LevelBits, QuietZone, Family, Version, Mask, Flags, Height, request))
    return -1;
  velmar::TEncoder encoder;
  velmar::TQRCode record;
  encoder.BuildSymbol(gText, Encoding, LevelOf(LevelBits), request, record);
  return Publish(record, QuietZone);
}

// Structured append: the text over Parts symbols (2 to 16; 0 the fewest),
// as TEncoder::BuildSequence makes them. Answers the number of symbols,
// each then published by velmar_sequence_symbol; 0 when the text cannot be
// split so; -1 for arguments out of range.
int32_t velmar_encode_sequence(int32_t Encoding, int32_t LevelBits, int32_t QuietZone,
                               int32_t Family, int32_t Version, int32_t Mask, int32_t Flags,
                               int32_t Parts) {
  velmar::TSymbolRequest request;
  if (!RequestOf(Encoding, LevelBits, QuietZone, Family, Version, Mask, Flags, 0, request))
    return -1;
  velmar::TEncoder encoder;
  encoder.BuildSequence(gText, Encoding, LevelOf(LevelBits), request, Parts, gSequence);
  gQuietZone = QuietZone;
  return static_cast<int32_t>(gSequence.size());
}

// Symbol Index (from 0) of the last sequence into the modules and the
// facts, as velmar_encode leaves them; -1 for no such symbol.
int32_t velmar_sequence_symbol(int32_t Index) {
  if (Index < 0 || Index >= static_cast<int32_t>(gSequence.size())) return -1;
  return Publish(*gSequence[static_cast<size_t>(Index)], gQuietZone);
}

// The last encoding's area, row by row, one byte per module: 1 dark, 0 light.
const uint8_t* velmar_modules() { return gModules.data(); }

// The last encoding's facts, kFactCount numbers in the order of TFact.
const int32_t* velmar_facts() { return gFacts; }

// Why the GS1 element string in the text buffer is refused, in one line;
// "" for a valid one.
const char* velmar_gs1_message() { return Hand(velmar::DescribeGS1Error(gText)); }

// ---------------------------------------------------------------- pictures

// Room for an area of Width x Height modules, one byte each (1 dark), that
// velmar_picture draws; null for a negative size or a side longer than any
// area velmar_encode publishes.
uint8_t* velmar_area_buffer(int32_t Width, int32_t Height) {
  const int32_t most = MostAreaSide();
  if (Width < 0 || Height < 0 || Width > most || Height > most) return nullptr;
  gArea.assign(static_cast<size_t>(Width) * static_cast<size_t>(Height), 0);
  gAreaWidth = Width;
  gAreaHeight = Height;
  return gArea.data();
}

// The area in the buffer, a symbol inside a quiet zone of QuietZone
// modules, as the file tavrik-encode writes: Format 0 a PNG, 1 an SVG
// document; or 2 its pixels as the bytes R, G, B, A, row by row (a canvas's
// ImageData); Scale pixels per module (1 to 64), the colours as ARGB, Dpi (0
// none) in a PNG's pHYs. Answers the file's length (its bytes at
// velmar_picture_data), or -1 with the reason there, ended by a NUL.
int32_t velmar_picture(int32_t Format, int32_t QuietZone, int32_t Version, int32_t Scale,
                       uint32_t Foreground, uint32_t Background, int32_t Dpi) {
  std::string error;
  if (Format < 0 || Format > 2 || QuietZone < 0 || QuietZone > kMostQuietZone ||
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
    if (Format == 2) {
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
    if (Format == 1) {
      const std::string svg = tavrik::SvgText(grid, style);
      gPicture.assign(svg.begin(), svg.end());
      return static_cast<int32_t>(gPicture.size());
    }
    if (tavrik::EncodePng(grid, style, gPicture, error))
      return static_cast<int32_t>(gPicture.size());
  }
  gPicture.assign(error.c_str(), error.c_str() + error.size() + 1);
  return -1;
}

const uint8_t* velmar_picture_data() { return gPicture.data(); }

}  // extern "C"
