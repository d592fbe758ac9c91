// The Velmar QR Code encoder's symbol component: set a text, an encoding
// option, an error-correction level and a quiet zone, then ask for every
// module whether it is dark. This header alone serves a caller:
//
//   velmar::TVelmarQRCode qr;
//   qr.SetEncoding(velmar::qrShiftJIS);
//   qr.SetData(velmar::FromUTF8("QRコード"));
//   for (int32_t r = 0; r < qr.Rows(); ++r)
//     for (int32_t c = 0; c < qr.Columns(); ++c) paint(r, c, qr.IsBlack(r, c));
//
// Nothing here throws or prints.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "VelmarQRCodeExport.h"
#include "VelmarQRCodeVersion.h"
#include "VelmarQREncoder.h"

namespace velmar {

// ---------------------------------------------------------------- text

// UTF-8 bytes of 16-bit text; a surrogate pair gives four bytes, an unpaired
// surrogate EF BF BD (U+FFFD). Replaced, when given, receives the number of
// unpaired surrogates.
VELMAR_EXPORT std::vector<uint8_t> ToUTF8(const std::u16string& Text, int32_t* Replaced = nullptr);

// Code page 932 bytes (Shift-JIS with the Windows extensions and look-alikes
// such as U+00A5 -> 5C, U+301C -> 81 60). A character without a form (an
// emoji, Hangul, an unpaired surrogate) becomes one '?'; Replaced, when
// given, receives how many did. ASCII maps to itself.
VELMAR_EXPORT std::vector<uint8_t> ToShiftJIS(const std::u16string& Text,
                                              int32_t* Replaced = nullptr);

// 16-bit text from UTF-8. Never fails: each invalid sequence (a stray or
// missing continuation byte, an overlong form, a surrogate, a code point
// above U+10FFFF) becomes one U+FFFD, so ToUTF8(FromUTF8(s)) == s exactly
// when s is valid UTF-8.
VELMAR_EXPORT std::u16string FromUTF8(const std::string& Text);

// ---------------------------------------------------------------- grid

// Element [x][y] is true for a dark module in column x, row y: one inner
// array per column, each as long as the symbol is high. Empty when there is
// no symbol.
using T2DBooleanArray = std::vector<std::vector<bool>>;

// Encodes Text with the option (a TQRCodeEncoding ordinal) at level L and
// fills Grid with the symbol, N columns of N modules (no quiet zone; width
// columns of height modules for the other families). When no version holds
// the text Grid is left as it was.
VELMAR_EXPORT void GenerateGrid(const std::u16string& Text, int32_t Encoding,
                                T2DBooleanArray& Grid);

// The same at any level. Facts, when given, receives what became of the
// text (also when no version holds it).
VELMAR_EXPORT void GenerateGrid(const std::u16string& Text, int32_t Encoding,
                                const TErrorCorrectionLevel& Level, T2DBooleanArray& Grid,
                                TSymbolFacts* Facts);

// The same with what Request asks for (see TSymbolRequest).
VELMAR_EXPORT void GenerateGrid(const std::u16string& Text, int32_t Encoding,
                                const TErrorCorrectionLevel& Level, const TSymbolRequest& Request,
                                T2DBooleanArray& Grid, TSymbolFacts* Facts);

// ---------------------------------------------------------------- component

// The symbol of a text with its quiet zone. A new component holds the empty
// text, qrAuto, level L and a quiet zone of 4, and no symbol yet (Rows() and
// Columns() are 0 until the first encoding).
//
// Every setter that changes a value encodes again at once; one that does not
// change it, or is out of range, does nothing. There is no cache: each
// encoding builds the symbol anew.
//
// A text that fits no version (at level L more than 2953 bytes after
// conversion, 4296 alphanumeric characters or 7089 digits; or not the
// version the request fixes; or a GS1 string refused) leaves no symbol:
// HasSymbol() is false, Rows() = Columns() = 2 * QuietZone(), every module
// reads light, and Facts() says how large the payload is and what fits. A
// text longer than kLongestText is refused so before any conversion.
class VELMAR_EXPORT TVelmarQRCode {
 public:
  TVelmarQRCode() = default;

  const std::u16string& Data() const { return FData; }
  // Any 16-bit text, unpaired surrogates included.
  void SetData(const std::u16string& Value);

  TQRCodeEncoding Encoding() const { return FEncoding; }
  // One of the kEncodingCount options; see TQRCodeEncoding. Any other value
  // is stored and encodes as byte mode with no bytes, as BuildSymbol does.
  void SetEncoding(TQRCodeEncoding Value);

  // The level, L unless set.
  TErrorCorrectionLevel ECLevel() const { return FECLevel; }
  // Takes levels L, M, Q and H (bits 0 to 3); any other bits are ignored.
  void SetECLevel(const TErrorCorrectionLevel& Value);

  // A fixed version or mask, boost, ECI, GS1 (see TSymbolRequest); by
  // default none. A request equal to the current one changes nothing.
  const TSymbolRequest& Request() const { return FRequest; }
  void SetRequest(const TSymbolRequest& Value);

  int32_t QuietZone() const { return FQuietZone; }
  // The light margin on every side, in modules: 0 to 100; any other value
  // is ignored. Rows() and Columns() change by twice the difference.
  void SetQuietZone(int32_t Value);

  // The whole area in modules, quiet zone included: the symbol's height
  // (Rows) and width (Columns) + 2 * QuietZone(), or 2 * QuietZone()
  // without a symbol. Equal for QR (4 * version + 17) and Micro QR; an
  // rMQR symbol is wider than high.
  int32_t Rows() const { return FRows; }
  int32_t Columns() const { return FColumns; }

  // Whether the module at Row, Column (over the whole area, quiet zone
  // included, from 0 at the top left) is dark. Any position in the quiet
  // zone or outside the area reads light.
  bool GetIsBlack(int32_t Row, int32_t Column) const;
  bool IsBlack(int32_t Row, int32_t Column) const { return GetIsBlack(Row, Column); }

  // Whether the last encoding produced a symbol.
  bool HasSymbol() const { return !FElements.empty(); }
  // What the last encoding made of the text: version and mask (-1 without a
  // symbol), characters left out or replaced, payload size and capacity.
  // All zero and -1 before the first encoding.
  const TSymbolFacts& Facts() const { return FFacts; }

  // How many encodings this component has run: a caller can see that a
  // setter which changed nothing encoded nothing (every encoding builds the
  // whole symbol anew, so an idle write is worth knowing about).
  int32_t RegenerationCount() const { return FRegenerations; }

 private:
  void RegenerateSymbol();

  std::u16string FData;
  int32_t FRows = 0;
  int32_t FColumns = 0;
  TQRCodeEncoding FEncoding = qrAuto;
  int32_t FQuietZone = 4;
  T2DBooleanArray FElements;
  TErrorCorrectionLevel FECLevel = TErrorCorrectionLevel::L();
  TSymbolFacts FFacts;
  int32_t FRegenerations = 0;
  TSymbolRequest FRequest;
};

}  // namespace velmar
