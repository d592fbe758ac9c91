// The encoder's face to JavaScript: plain C functions over TEncoder,
// sharing memory with the caller (the pictures are VelmarWasmPicture.cpp's).
// JavaScript writes the text's UTF-16 code units into the buffer
// velmar_text_buffer gives, calls velmar_encode, then reads the modules and
// the facts in place; no string or object crosses the boundary, so one
// encoding costs one call. Every name and number the JavaScript uses comes
// from the library's tables, which this file only serialises: encodings,
// levels, families and sizes, the facts' names and order, the flags, the
// modes and what a family has (BindingTables.h), and the picture formats
// (PictureFormat.h). So the JavaScript side keeps no list of its own.
#include "VelmarWasm.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "BindingTables.h"
#include "CodePage.h"
#include "EncoderStages.h"
#include "GS1Support.h"
#include "PictureFormat.h"
#include "SymbolFamily.h"
#include "VelmarQREncoder.h"

namespace {

std::u16string gText;
std::u16string gStem;             // gs1DigitalLink's stem; empty for GS1's own
uint32_t gGS1Options = 0;         // the GS1 checks the last encoding left out
std::string gGS1Refusal;          // why the last gs1DigitalLink was refused
velmar::TSymbolFacts gPublished;  // the facts Publish handed out last
std::vector<uint8_t> gModules;
std::vector<std::unique_ptr<velmar::TQRCode>> gSequence;
int32_t gQuietZone = 0;
std::string gName;             // the last name handed out
std::vector<uint16_t> gForms;  // code page 932's forms, until the table is made

// The facts of the last encoding, in the order of velmar::FactFields().
std::vector<int32_t> gFacts(velmar::FactFields().size());

bool IsFamily(int32_t Family) { return Family >= 0 && Family < velmar::FamilyCount(); }

// kMostSymbolSide against the library's sizes, as the module loads: a
// larger symbol would have no picture.
[[maybe_unused]] const bool gSidesChecked = [] {
  for (int32_t f = 0; f < velmar::FamilyCount(); ++f) {
    const auto family = static_cast<velmar::TSymbolFamily>(f);
    for (int32_t v = 1; v <= velmar::SymbolSizeCount(family); ++v)
      if (std::max(velmar::SymbolWidth(family, v), velmar::SymbolHeight(family, v)) >
          kMostSymbolSide)
        __builtin_trap();
  }
  return true;
}();

// The name at Index of a table of the library; "" past its end.
template <typename TTable, typename TName>
const char* NameAt(const TTable& Table, int32_t Index, TName NameOf) {
  if (Index < 0 || static_cast<size_t>(Index) >= Table.size()) return "";
  return NameOf(Table[static_cast<size_t>(Index)]);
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
  gPublished = Record.Facts();
  const std::span<const velmar::TFactField> fields = velmar::FactFields();
  for (size_t f = 0; f < fields.size(); ++f) gFacts[f] = fields[f].Read(Record, QuietZone);
  const velmar::TByteMatrix* matrix = Record.Matrix();
  const int32_t w = matrix != nullptr ? matrix->Width() : 0;
  const int32_t h = matrix != nullptr ? matrix->Height() : 0;
  const int32_t width = w + 2 * QuietZone;
  const int32_t height = h + 2 * QuietZone;
  gModules.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  for (int32_t y = 0; y < h; ++y)
    std::memcpy(gModules.data() + static_cast<size_t>(y + QuietZone) * width + QuietZone,
                matrix->Row(y), static_cast<size_t>(w));

  return width;
}

// The request the arguments describe, or false for arguments out of range.
bool RequestOf(int32_t Encoding, int32_t LevelBits, int32_t QuietZone, int32_t Family,
               int32_t Version, int32_t Mask, int32_t Flags, int32_t Height,
               velmar::TBindingRequest& Binding) {
  if (Encoding < velmar::qrAuto || Encoding >= velmar::kEncodingCount || LevelBits < 0 ||
      LevelBits > 3 || QuietZone < 0 || QuietZone > kMostQuietZone || !IsFamily(Family))
    return false;
  velmar::TSymbolRequest& request = Binding.Symbol;
  request.Family = static_cast<velmar::TSymbolFamily>(Family);
  request.Version = Version;
  request.MaskPattern = Mask;
  request.Height = Height;
  velmar::ApplyRequestFlags(Flags, Binding);
  return true;
}

// gs1DigitalLink: the element string in the text buffer becomes its URI.
// A refusal answers false with the reason in gGS1Refusal and a GS1
// refusal's facts in Record (where, and which fault); a stem that is no
// stem leaves Record without them.
bool LinkText(const velmar::TGS1Support& GS1, const velmar::TBindingRequest& Binding,
              velmar::TQRCode& Record) {
  std::string stem;  // beyond ASCII: DEL, which no stem holds
  for (const char16_t c : gStem) stem += c < 0x80 ? static_cast<char>(c) : '\x7f';
  std::string uri;
  const velmar::TGS1Result result = GS1.DigitalLinkURI(gText, stem, uri, Binding.GS1Options);
  if (result.Error == velmar::geNone) {
    gText.assign(uri.begin(), uri.end());
    return true;
  }
  if (result.Error == velmar::geDLBadStem) {
    gGS1Refusal = GS1.MakeDigitalLink(gText, stem, uri, Binding.GS1Options);
    return false;
  }
  gGS1Refusal = GS1.ErrorMessage(result);
  velmar::TSymbolFacts facts;
  facts.Family = Binding.Symbol.Family;
  facts.Encoding = velmar::qrOptimal;
  facts.GS1Error = result.Error;
  facts.GS1ErrorPosition = result.Position;
  facts.Reason = velmar::rfGS1Fault;
  facts.ReasonItem = velmar::riGS1;
  facts.ReasonValue = result.Error;
  facts.ReasonPosition = result.Position;
  Record.SetFacts(facts);
  return false;
}

}  // namespace

extern "C" {

// Room for Length code units of gs1DigitalLink's stem ("" for GS1's own);
// null when Length is negative or beyond velmar_longest_text.
char16_t* velmar_stem_buffer(int32_t Length) {
  if (Length < 0 || Length > velmar::kLongestText) return nullptr;
  gStem.resize(static_cast<size_t>(Length));
  return gStem.data();
}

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

// ---------------------------------------------------------------- code page 932

// Room for the form of every BMP code unit, which the package fills from
// its host's Shift-JIS decoder as the module loads.
uint16_t* velmar_code_page_buffer() {
  gForms.assign(0x10000, 0);
  return gForms.data();
}

// The table from that buffer, which is then freed; 0 when the forms are
// not the library's.
int32_t velmar_code_page_load() {
  const bool made =
      velmar::SetCodePage932Forms(std::span<uint16_t, 0x10000>(gForms.data(), 0x10000));
  std::vector<uint16_t>().swap(gForms);
  return made ? 1 : 0;
}

// The form of code unit C as the module converts it (00XX or HHLL), 0
// without one: the tests compare the table with the native library's.
int32_t velmar_code_page_form(int32_t C) {
  int32_t replaced = 0;
  const velmar::TByteArray bytes =
      velmar::ShiftJISBytes(std::u16string(1, static_cast<char16_t>(C)), replaced);
  if (replaced != 0) return 0;
  return bytes.size() == 1 ? bytes[0] : (bytes[0] << 8) | bytes[1];
}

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

// The name of what a family has at Field (velmar::FamilyFields()); "" past
// the last.
const char* velmar_family_field_name(int32_t Field) {
  return NameAt(velmar::FamilyFields(), Field, [](const auto& f) { return f.Name; });
}

// What a family has at Field; 0 for a family or field out of range.
int32_t velmar_family_fact(int32_t Family, int32_t Field) {
  const std::span<const velmar::TFamilyField> fields = velmar::FamilyFields();
  if (!IsFamily(Family) || Field < 0 || static_cast<size_t>(Field) >= fields.size()) return 0;
  return fields[static_cast<size_t>(Field)].Read(
      *velmar::DescriptionOf(static_cast<velmar::TSymbolFamily>(Family)));
}

// The name of the fact at Index of velmar_facts (velmar::FactFields()); ""
// past the last.
const char* velmar_fact_name(int32_t Index) {
  return NameAt(velmar::FactFields(), Index, [](const auto& f) { return f.Name; });
}

// The name of the option at bit 1 << Index of velmar_encode's Flags
// (velmar::RequestFlags()); "" past the last.
const char* velmar_flag_name(int32_t Index) {
  return NameAt(velmar::RequestFlags(), Index, [](const auto& f) { return f.Name; });
}

// 1 when the option at Index is on with its bit clear, else 0.
int32_t velmar_flag_default(int32_t Index) {
  const std::span<const velmar::TRequestFlag> flags = velmar::RequestFlags();
  return Index >= 0 && static_cast<size_t>(Index) < flags.size() &&
         flags[static_cast<size_t>(Index)].Default;
}

// The flag the option at Index belongs to ("gs1"); "" for none.
const char* velmar_flag_needs(int32_t Index) {
  return NameAt(velmar::RequestFlags(), Index, [](const auto& f) { return f.Needs; });
}

// The name of the mode the fact "mode" gives as Mode; "" for none.
const char* velmar_mode_name(int32_t Mode) {
  return NameAt(velmar::ModeNames(), Mode, [](const char* name) { return name; });
}

// A refusal's stable code ("TOO_LONG") for the fact "reason", and the name
// of what it speaks of for "reasonItem"; "" past the last.
const char* velmar_reason_code(int32_t Reason) {
  return NameAt(velmar::ReasonCodes(), Reason, [](const char* name) { return name; });
}
const char* velmar_reason_item_name(int32_t Item) {
  return NameAt(velmar::ReasonItemNames(), Item, [](const char* name) { return name; });
}

// The name of the picture format velmar_picture takes as Format; "" past
// the last.
const char* velmar_format_name(int32_t Format) {
  return NameAt(tavrik::kPictureFormatNames, Format, [](const char* name) { return name; });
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
// (-1 chooses), Flags (see velmar_flag_name) and rMQR height (0 chooses).
// Under gs1DigitalLink the element string is carried as its URI, under
// the stem in velmar_stem_buffer. Without a symbol (no size holds the text,
// a GS1 string refused) the area is the quiet zone alone, all light.
// Answers the area's width; out-of-range arguments, and a stem that is not
// http:// or https:// and a host (velmar_gs1_message says so), answer -1.
int32_t velmar_encode(int32_t Encoding, int32_t LevelBits, int32_t QuietZone, int32_t Family,
                      int32_t Version, int32_t Mask, int32_t Flags, int32_t Height) {
  velmar::TBindingRequest binding;
  if (!RequestOf(Encoding, LevelBits, QuietZone, Family, Version, Mask, Flags, Height, binding))
    return -1;
  gGS1Options = binding.GS1Options;
  gGS1Refusal.clear();
  velmar::TQRCode record;
  // Without GS1 in the module, BuildSymbol refuses the request.
  const velmar::TGS1Support* gs1 = velmar::GS1Support();
  if (gs1 != nullptr && binding.Symbol.GS1 && binding.GS1DigitalLink &&
      !LinkText(*gs1, binding, record))
    return record.Facts().GS1Error == 0 ? -1 : Publish(record, QuietZone);
  velmar::TEncoder encoder;
  encoder.BuildSymbol(gText, Encoding, LevelOf(LevelBits), binding.Symbol, binding.GS1Options,
                      record);
  return Publish(record, QuietZone);
}

// Structured append: the text over Parts symbols (0 the fewest; the library
// refuses anything but 2 to 16), as TEncoder::BuildSequence makes them.
// Answers the number of symbols, each then published by
// velmar_sequence_symbol; 0 when the text cannot be split so, the refusal
// then published as velmar_encode publishes one; -1 for arguments out of
// range.
int32_t velmar_encode_sequence(int32_t Encoding, int32_t LevelBits, int32_t QuietZone,
                               int32_t Family, int32_t Version, int32_t Mask, int32_t Flags,
                               int32_t Parts) {
  velmar::TBindingRequest binding;
  if (!RequestOf(Encoding, LevelBits, QuietZone, Family, Version, Mask, Flags, 0, binding))
    return -1;
  velmar::TEncoder encoder;
  velmar::TSymbolFacts facts;
  gGS1Options = binding.GS1Options;
  gGS1Refusal.clear();
  encoder.BuildSequence(gText, Encoding, LevelOf(LevelBits), binding.Symbol, Parts, gSequence,
                        &facts);
  gQuietZone = QuietZone;
  if (gSequence.empty()) {
    velmar::TQRCode record;
    record.SetFacts(facts);
    Publish(record, QuietZone);
  }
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

// The last encoding's facts, one number each in the order of
// velmar_fact_name.
const int32_t* velmar_facts() { return gFacts.data(); }

// Why the last encoding's GS1 element string or Digital Link was refused,
// in one line; "" for a valid one.
const char* velmar_gs1_message() {
  const velmar::TGS1Support* gs1 = velmar::GS1Support();
  if (!gGS1Refusal.empty() || gs1 == nullptr) return Hand(gGS1Refusal);
  return Hand(gs1->Describe(gText, gGS1Options));
}

// 1 when the module has GS1, 0 when it was linked without (velmarqrcode.wasm:
// GS1 is in velmarqrcode-gs1.wasm).
int32_t velmar_gs1_built() { return velmar::GS1Support() != nullptr ? 1 : 0; }

// A text of Length code units, longer than any symbol or sequence holds,
// refused by its length alone as the library refuses it, without the text
// entering the module; published as velmar_encode publishes a refusal.
// Answers the area's width; -1 for arguments out of range or a length the
// library would read.
int32_t velmar_refuse_length(int32_t Length, int32_t Encoding, int32_t LevelBits, int32_t QuietZone,
                             int32_t Family, int32_t Version, int32_t Mask, int32_t Flags,
                             int32_t Height) {
  velmar::TBindingRequest binding;
  if (!RequestOf(Encoding, LevelBits, QuietZone, Family, Version, Mask, Flags, Height, binding))
    return -1;
  velmar::TEncoderStages stages;
  velmar::TSymbolFacts facts;
  if (Length < 0 || !stages.RefuseLongText(static_cast<size_t>(Length), Encoding,
                                           LevelOf(LevelBits), binding.Symbol, facts))
    return -1;
  gText.clear();
  gGS1Refusal.clear();
  velmar::TQRCode record;
  record.SetFacts(facts);
  return Publish(record, QuietZone);
}

// Why the last symbol published has no symbol, in the library's one line
// (DescribeRefusal), a refused Digital Link in GS1's words; "" for none.
const char* velmar_refusal_message() {
  if (gPublished.Reason == velmar::rfGS1Fault && !gGS1Refusal.empty()) return Hand(gGS1Refusal);
  return Hand(velmar::DescribeRefusal(gPublished, gText, gGS1Options));
}

// What the last refusal's size and capacity count ("bytes in Shift-JIS",
// "bits"...).
const char* velmar_payload_unit() { return velmar::PayloadUnit(gPublished); }

}  // extern "C"
