// The Velmar QR Code encoder (ISO/IEC 18004): what a caller of the pipeline
// needs. TEncoder::BuildSymbol turns a text into a TQRCode record holding the
// finished module matrix and the facts of the symbol. Most callers want the
// symbol component in VelmarQRCode.h instead.
//
// Nothing here throws or prints: a stage that cannot do its job sets an error
// flag and the work goes on with what it has. No argument crashes the
// encoder; values out of range are answered as each member says.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "VelmarQRCodeExport.h"

namespace velmar {

// The segment modes of ISO/IEC 18004, in this order (ordinals 0 to 9), and
// qmCodeUnits (10), which only facts carry. The single-segment pipeline
// produces qmNumeric, qmAlphanumeric and qmByte.
enum TMode : uint8_t {
  qmTerminator,
  qmNumeric,
  qmAlphanumeric,
  qmStructuredAppend,
  qmByte,
  qmECI,
  qmKanji,
  qmFNC1FirstPosition,
  qmFNC1SecondPosition,
  qmHanzi,
  // No segment mode: the facts of a text longer than kLongestText, refused
  // before any mode was chosen; their PayloadSize counts UTF-16 code units.
  qmCodeUnits
};

// The longest text, in 16-bit code units, that a symbol or sequence of any
// family could hold: 16 symbols (structured append) of 7089 digits (version
// 40 at level L), a digit being one code unit and no character denser. A
// longer text is refused before it is converted or split, whatever the
// option (characters a filter would leave out count too): it costs no more
// than reading its length.
constexpr int32_t kLongestText = 16 * 7089;

// How a text becomes data (ordinals 0 to 7):
// - qrAuto: numeric when every character is a digit, alphanumeric when every
//   character is in the 45-character set (digits, A-Z upper case, space and
//   $ % * + - . / :), Latin-1 bytes when every character is at most U+00FF,
//   Shift-JIS bytes otherwise (any character beyond Latin-1, and the empty
//   text).
// - qrNumeric, qrAlphanumeric: that mode; characters it cannot carry are
//   left out.
// - qrISO88591: one byte per character; characters above U+00FF are left out.
// - qrUTF8NoBOM: the UTF-8 bytes of the text.
// - qrUTF8BOM: EF BB BF followed by the UTF-8 bytes of the text.
// - qrShiftJIS: code page 932 bytes (Shift-JIS with the Windows extensions).
// - qrOptimal: see below.
// - qrLossless: see below.
// In UTF-8 an unpaired surrogate becomes U+FFFD; in Shift-JIS a character
// without a form becomes '?'. TSymbolFacts counts what was left out or
// replaced.
enum TQRCodeEncoding : uint8_t {
  qrAuto,
  qrNumeric,
  qrAlphanumeric,
  qrISO88591,
  qrUTF8NoBOM,
  qrUTF8BOM,
  qrShiftJIS,
  // The text in Shift-JIS ('?' for a character without a Shift-JIS form),
  // split into numeric, alphanumeric, Kanji and byte segments so that the
  // bit stream is as short as any split can make it, in the smallest
  // version that holds it at the level. Gives a smaller symbol than
  // qrShiftJIS for Kanji and kana (13 bits instead of 16 each) and for runs
  // of digits or capitals; never a larger one. A reader gets the same
  // Shift-JIS bytes back. The record's Mode() is the mode carrying the most
  // data bits (the earlier of equals in the order numeric, alphanumeric,
  // byte, Kanji); an empty text is one empty byte segment.
  qrOptimal,
  // No character lost: qrOptimal when the Shift-JIS bytes read back as the
  // text itself (every character has a form, and none is a look-alike such
  // as U+301C, which reads back as U+FF5E); otherwise the UTF-8 bytes of
  // the text, without byte order mark or ECI, in the shortest mix of
  // numeric, alphanumeric and byte segments (no Kanji). Facts count bits,
  // as under qrOptimal; ECI, when asked, names the character set chosen.
  qrLossless
};

// The number of options, and so the first ordinal that names none.
constexpr int32_t kEncodingCount = qrLossless + 1;

// The option's name as tavrik-encode's --encoding and the JavaScript API take
// it ("shift-jis", "utf-8", "optimal"...; lower case), and a one-line summary
// for a user choosing between them. Both give "" for an ordinal that names no
// option.
VELMAR_EXPORT const char* EncodingName(TQRCodeEncoding Encoding);
VELMAR_EXPORT const char* EncodingSummary(TQRCodeEncoding Encoding);
// The option called Name (exactly as EncodingName gives it). False, and
// Encoding untouched, for any other name.
VELMAR_EXPORT bool EncodingFromName(const std::string& Name, TQRCodeEncoding& Encoding);

// The members of the QR family an encoder makes:
// - sfQR: QR Code (ISO/IEC 18004), versions 1 to 40, square, 21 to 177
//   modules, 8 masks, a quiet zone of 4;
// - sfMicroQR: Micro QR Code (ISO/IEC 18004), sizes M1 to M4 (numbered 1 to
//   4), square, 11 to 17 modules, one finder pattern, 4 masks, a quiet zone
//   of 2; M1 numeric only, M2 numeric and alphanumeric; levels L, M (M2, M3)
//   and Q (M4), M1 error detection only (asked for as level L); no ECI,
//   FNC1 or structured append;
// - sfRMQR: rectangular Micro QR Code (ISO/IEC 23941), the 32 sizes R7x43 to
//   R17x139 (numbered 1 to 32 in the standard's order), 7 to 17 modules
//   high and 27 to 139 wide, one mask, a quiet zone of 2, levels M and H
//   only; ECI and FNC1 but no structured append.
enum TSymbolFamily : uint8_t { sfQR, sfMicroQR, sfRMQR };

// An error-correction level, identified by the two bits the format
// information carries for it: L 1, M 0, Q 3, H 2. Level L restores about 7 %
// of the codewords, M 15 %, Q 25 %, H 30 %. A new object has bits 0 (M).
class VELMAR_EXPORT TErrorCorrectionLevel {
 public:
  TErrorCorrectionLevel() = default;

  static TErrorCorrectionLevel L() { return WithBits(1); }
  static TErrorCorrectionLevel M() { return WithBits(0); }
  static TErrorCorrectionLevel Q() { return WithBits(3); }
  static TErrorCorrectionLevel H() { return WithBits(2); }

  int32_t Bits() const { return FBits; }
  // Stores the format bits as given. Only 0 to 3 name a level; any other
  // value is kept but encodes with level L's blocks (see Ordinal).
  void SetBits(int32_t Value) { FBits = Value; }
  void Assign(const TErrorCorrectionLevel& Source) { FBits = Source.FBits; }
  // Position of the level's block set in every version: L 0, M 1, Q 2, H 3;
  // 0 for bits outside 0 to 3.
  int32_t Ordinal() const;
  // 'L', 'M', 'Q' or 'H'; '?' for bits outside 0 to 3.
  char Name() const;

 private:
  static TErrorCorrectionLevel WithBits(int32_t Value) {
    TErrorCorrectionLevel level;
    level.FBits = Value;
    return level;
  }

  int32_t FBits = 0;
};

// "qr", "micro", "rmqr"; "" for a value that names no family.
VELMAR_EXPORT const char* SymbolFamilyName(TSymbolFamily Family);
// The family called Name (as SymbolFamilyName gives it); false, Family
// untouched, for any other name.
VELMAR_EXPORT bool SymbolFamilyFromName(const std::string& Name, TSymbolFamily& Family);

// The number of sizes of a family: 40, 4, 32; 0 for no family.
VELMAR_EXPORT int32_t SymbolSizeCount(TSymbolFamily Family);
// Modules across and down of a size (quiet zone not included); 0 for a size
// the family lacks.
VELMAR_EXPORT int32_t SymbolWidth(TSymbolFamily Family, int32_t Version);
VELMAR_EXPORT int32_t SymbolHeight(TSymbolFamily Family, int32_t Version);
// A size's name: "1" to "40", "M1" to "M4", "R7x43" to "R17x139"; "" for a
// size the family lacks.
VELMAR_EXPORT std::string SymbolSizeName(TSymbolFamily Family, int32_t Version);
// The size a name gives, in any case ("12", "m3", "R13x77"), with its
// family; false, both untouched, for a name of no size.
VELMAR_EXPORT bool SymbolSizeFromName(const std::string& Name, TSymbolFamily& Family,
                                      int32_t& Version);
// Whether a size has the level (Version 0: whether any size of the family
// has it).
VELMAR_EXPORT bool SymbolHasLevel(TSymbolFamily Family, int32_t Version,
                                  const TErrorCorrectionLevel& Level);
// The data masks of a family: 8, 4, 1; the quiet zone its standard asks
// for: 4, 2, 2.
VELMAR_EXPORT int32_t SymbolMaskCount(TSymbolFamily Family);
VELMAR_EXPORT int32_t SymbolQuietZone(TSymbolFamily Family);
// Whether a family carries ECI designators (QR, rMQR), FNC1 for GS1 (QR,
// rMQR) and structured append (QR).
VELMAR_EXPORT bool SymbolHasECI(TSymbolFamily Family);
VELMAR_EXPORT bool SymbolHasGS1(TSymbolFamily Family);
VELMAR_EXPORT bool SymbolHasStructuredAppend(TSymbolFamily Family);

// The module matrix: Width x Height cells in rows, each 0 (light), 1 (dark)
// or 255 (empty, not yet placed; reported as -1). A finished symbol holds
// only 0 and 1. Coordinates are (X, Y) = (column, row) from the top left.
// Reads outside the matrix answer -1 and writes outside it do nothing.
class T2DByteArray;
class VELMAR_EXPORT TByteMatrix {
 public:
  static constexpr uint8_t Empty = 255;

  // Every cell 0. Negative sizes give an empty (0 x 0) matrix.
  TByteMatrix(int32_t Width, int32_t Height);

  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  // 0 light, 1 dark, -1 empty or outside the matrix.
  int32_t Get(int32_t X, int32_t Y) const {
    if (!Inside(X, Y)) return -1;
    const uint8_t v = Bytes[Index(X, Y)];
    return v == Empty ? -1 : v;
  }
  // Stores 1 for true, 0 for false.
  void SetBoolean(int32_t X, int32_t Y, bool Value) {
    if (Inside(X, Y)) Bytes[Index(X, Y)] = Value ? 1 : 0;
  }
  // Stores the low 8 bits of Value (-1 stores the empty mark).
  void SetInteger(int32_t X, int32_t Y, int32_t Value) {
    if (Inside(X, Y)) Bytes[Index(X, Y)] = static_cast<uint8_t>(Value & 0xFF);
  }
  // Stores Value in every cell.
  void Clear(uint8_t Value);
  // Row Y's Width() cells, left to right; Y must be 0 to Height() - 1.
  const uint8_t* Row(int32_t Y) const { return Bytes.data() + static_cast<ptrdiff_t>(Y) * FWidth; }
  uint8_t* Row(int32_t Y) { return Bytes.data() + static_cast<ptrdiff_t>(Y) * FWidth; }
  // The rows themselves, shared with the matrix: Rows[Y][X].
  T2DByteArray GetArray();
  // Makes this matrix an independent copy of Source.
  void Assign(const TByteMatrix& Source);
  // One capital letter per row, top row first: 'A' + (s mod 26), where s sums
  // the row's cells as Get reads them, -1 counted as 255. A short fingerprint
  // for telling two matrices apart in a test or a log line; equal hashes do
  // not prove equal matrices.
  std::string Hash() const;

 private:
  bool Inside(int32_t X, int32_t Y) const { return X >= 0 && Y >= 0 && X < FWidth && Y < FHeight; }
  size_t Index(int32_t X, int32_t Y) const {
    return static_cast<size_t>(Y) * static_cast<size_t>(FWidth) + static_cast<size_t>(X);
  }

  std::vector<uint8_t> Bytes;
  int32_t FWidth;
  int32_t FHeight;
};

// Row view over a matrix's cells, Rows[Y][X]; valid while the matrix lives.
class T2DByteArray {
 public:
  T2DByteArray(uint8_t* Cells, int32_t Width, int32_t Height)
      : FCells(Cells), FWidth(Width), FHeight(Height) {}
  uint8_t* operator[](int32_t Y) const { return FCells + static_cast<ptrdiff_t>(Y) * FWidth; }
  int32_t Length() const { return FHeight; }

 private:
  uint8_t* FCells;
  int32_t FWidth;
  int32_t FHeight;
};

inline T2DByteArray TByteMatrix::GetArray() { return {Bytes.data(), FWidth, FHeight}; }

// Why BuildSymbol or BuildSequence made no symbol (ordinals 0 to 6). The
// facts carry it with the numbers it speaks of (ReasonItem, ReasonValue,
// ReasonMin, ReasonMax, ReasonPosition, as each value says);
// DescribeRefusal puts it in words.
enum TRefusal : uint8_t {
  // A symbol (or a whole sequence) was made.
  rfNone,
  // The data is larger than what the request allows holds. ReasonValue is
  // its size and ReasonMax the capacity, in PayloadUnit's unit (bits under
  // qrOptimal and GS1). ReasonItem says what sets the capacity: riNone the
  // family's largest size (CapacityVersion), riVersion the size the request
  // fixed, riHeight the widest size of the height it fixed, riParts a
  // sequence of ReasonMin symbols of CapacityVersion: ReasonMax counts all
  // of them beside their structured append headers, ReasonValue the whole
  // data. A text longer than kLongestText (Mode qmCodeUnits): its code
  // units, and kLongestText.
  rfTooLong,
  // A request value outside what it takes: ReasonItem names it (riFamily,
  // riVersion, riMaskPattern, riHeight, riParts), ReasonValue is the value,
  // ReasonMin to ReasonMax the range the family allows (for riHeight the
  // lowest and highest height; the heights between are odd).
  rfOutOfRange,
  // Something the family, or the size the request fixed, does not carry:
  // ReasonItem riECI, riGS1 or riStructuredAppend (the family lacks it);
  // riLevel (ReasonValue the level's bits, ReasonMin the fixed size or 0
  // when no size of the family has it); riMode (ReasonValue the TMode the
  // data needs, qmTerminator under qrOptimal and GS1 when no mode of the
  // size carries some character; ReasonMin the fixed size).
  rfNotCarried,
  // A GS1 element string refused (TSymbolRequest::GS1): ReasonValue is its
  // fault (GS1Error), ReasonPosition where it is (GS1ErrorPosition).
  rfGS1Fault,
  // A sequence of ReasonMin symbols asked for a text of ReasonValue
  // characters (after the option's filter): each symbol takes one at least.
  rfTooFewCharacters,
  // GS1 data in a sequence: it opens with FNC1 once and stays in one symbol.
  rfGS1InSequence,
  // GS1 asked of a build that leaves it out (the npm package's main
  // module; the native library always has it).
  rfGS1NotBuilt,
};

// What a refusal speaks of (ordinals 0 to 10).
enum TReasonItem : uint8_t {
  riNone,
  riFamily,            // TSymbolRequest::Family
  riVersion,           // TSymbolRequest::Version
  riMaskPattern,       // TSymbolRequest::MaskPattern
  riHeight,            // TSymbolRequest::Height
  riParts,             // BuildSequence's Parts
  riECI,               // TSymbolRequest::ECI
  riGS1,               // TSymbolRequest::GS1
  riStructuredAppend,  // BuildSequence
  riLevel,             // the error-correction level
  riMode,              // a segment mode
};

// What became of a text on its way into a symbol. BuildSymbol fills it on
// every run, also when no version holds the data. Characters are counted as
// code points: a surrogate pair is one character, an unpaired surrogate one.
struct TSymbolFacts {
  // The family the symbol belongs to, and its size in modules (0 x 0
  // without a symbol). Version and CapacityVersion below count the
  // family's sizes (QR 1 to 40, Micro QR 1 to 4, rMQR 1 to 32).
  TSymbolFamily Family = sfQR;
  int32_t Width = 0;
  int32_t Height = 0;
  // The mode and the option after the mode choice: qrAuto becomes
  // qrISO88591 or qrShiftJIS when the text goes out in byte mode. A text
  // longer than kLongestText has no mode chosen: qmCodeUnits, and the
  // option as asked (qrOptimal under GS1).
  TMode Mode = qmTerminator;
  TQRCodeEncoding Encoding = qrAuto;
  // The symbol's version (1 to 40; the size in the other families) and data
  // mask (0 to 7; 0 to 3 in Micro QR, 0 in rMQR); -1 for both when no
  // version holds the data.
  int32_t Version = -1;
  int32_t MaskPattern = -1;
  // Characters the option's filter left out (qrNumeric, qrAlphanumeric,
  // qrISO88591); 0 for the other options.
  int32_t DroppedCharacters = 0;
  // Characters the character set cannot represent, each replaced by one
  // substitute: '?' in Shift-JIS, U+FFFD in UTF-8 (an unpaired surrogate).
  int32_t ReplacedCharacters = 0;
  // The payload: in byte mode the bytes after conversion (a byte order mark
  // included), in numeric and alphanumeric mode the characters; under
  // qrOptimal the Shift-JIS bytes. For a text longer than kLongestText
  // (Mode qmCodeUnits), whatever the option, its UTF-16 code units (at
  // most 2^31 - 1), PayloadCapacity is kLongestText and DataBits 2^31 - 1:
  // nothing of it was converted.
  int32_t PayloadSize = 0;
  // The largest payload, in the same unit, that the largest symbol allowed
  // (CapacityVersion: version 40 unless the caller fixed one) holds in this
  // mode at this level (2953 bytes at level L). A payload fits some
  // version exactly when PayloadSize <= PayloadCapacity. Under qrOptimal
  // what fits depends on the split: PayloadCapacity is 0, and the text fits
  // exactly when DataBits <= CapacityBits.
  int32_t PayloadCapacity = 0;
  // Bits of the segment (under qrOptimal, of all segments): mode indicator,
  // count field (at the chosen version's width, version 40's when none holds
  // the data) and data; no terminator or padding. At most 2^31 - 1.
  int32_t DataBits = 0;
  // Data capacity of the largest symbol allowed (version 40, or the version
  // the caller fixed) at the level asked for, in bits.
  int32_t CapacityBits = 0;
  // The version PayloadCapacity and CapacityBits speak of: the largest the
  // request allows (QR 40, M4, R17x139, the widest at a fixed height), or
  // the version the caller fixed (TSymbolRequest::Version).
  int32_t CapacityVersion = 40;
  // The symbol's level as format bits (see TErrorCorrectionLevel): the one
  // asked for, or a higher one under TSymbolRequest::Boost; -1 without a
  // symbol.
  int32_t ECLevelBits = -1;
  // The ECI designator the symbol starts with (3 Latin-1, 20 Shift-JIS,
  // 26 UTF-8), or 0 for none.
  int32_t ECIDesignator = 0;
  // Structured append: the symbol's position in its sequence (1 to 16), the
  // number of symbols (2 to 16) and the parity byte of the whole data; all 0
  // for a symbol on its own.
  int32_t SequencePosition = 0;
  int32_t SequenceTotal = 0;
  int32_t SequenceParity = 0;
  // A GS1 element string that was refused (TSymbolRequest::GS1): the
  // position of the fault (0-based, in 16-bit units of the text; everything
  // before it is ASCII) and a number for its reason; -1 and 0 when nothing
  // was refused. DescribeGS1Error says it in words.
  int32_t GS1ErrorPosition = -1;
  int32_t GS1Error = 0;
  // The level asked for, as format bits (ECLevelBits is the symbol's).
  int32_t RequestLevelBits = -1;
  // Why no symbol was made, rfNone when one was, with its numbers (see
  // TRefusal); 0 and -1 (ReasonPosition) where a reason has none.
  TRefusal Reason = rfNone;
  TReasonItem ReasonItem = riNone;
  int32_t ReasonValue = 0;
  int32_t ReasonMin = 0;
  int32_t ReasonMax = 0;
  int32_t ReasonPosition = -1;
};

// A refusal in one English line, as tavrik-encode prints it ("the text is
// too long for a QR Code symbol: 2954 bytes in Shift-JIS, and the largest
// symbol (version 40) at level L holds 2953"); Text is the text the facts
// are of (a GS1 fault is described from it). Empty for rfNone.
VELMAR_EXPORT std::string DescribeRefusal(const TSymbolFacts& Facts, const std::u16string& Text);
// The same for a text encoded with GS1Options (kGS1NoAssociations): a GS1
// fault is described as the checks that ran found it.
VELMAR_EXPORT std::string DescribeRefusal(const TSymbolFacts& Facts, const std::u16string& Text,
                                          uint32_t GS1Options);

// The ECI designator an option's character set has: 3 for qrISO88591, 26
// for qrUTF8NoBOM and qrUTF8BOM, 20 for qrShiftJIS and qrOptimal; 0 for
// qrNumeric and qrAlphanumeric (their characters are the same in every
// character set), for qrAuto (the designator follows the mode it chooses)
// and for any ordinal that names no option.
VELMAR_EXPORT int32_t ECIDesignator(TQRCodeEncoding Encoding);

// Why a GS1 element string is refused, in one line that names the position,
// the application identifier and the reason ("offset 17, AI (01): check
// digit should be 3, not 4"); empty for a string that is valid.
VELMAR_EXPORT std::string DescribeGS1Error(const std::u16string& ElementString);

// GS1 checks a caller may leave out, a set of flags for the overloads that
// take GS1Options. kGS1NoAssociations skips the AIs each AI requires or
// excludes (GS1's req= and ex=): they hold over all the carriers on one
// item, so a string that is one of several may lack or repeat some.
constexpr uint32_t kGS1NoAssociations = 1;

// The same as DescribeGS1Error above, with the checks GS1Options leaves
// out; a GS1 Digital Link URI (http:// or https://) is checked as one.
VELMAR_EXPORT std::string DescribeGS1Error(const std::u16string& ElementString,
                                           uint32_t GS1Options);

// GS1 Digital Link: the URI of a valid GS1 element string, under Stem
// ("https://id.gs1.org" when empty). The one primary key and its qualifiers
// in the GS1 Syntax Dictionary's order make the path, the data attributes
// the query (in the order written), values percent-encoded. Returns an
// empty string and sets URI, or returns the reason (an element string
// refused, no primary key or two, an AI that is neither key, qualifier nor
// data attribute, a stem that is not http:// or https:// and a host) and
// clears URI.
VELMAR_EXPORT std::string MakeGS1DigitalLink(const std::u16string& ElementString,
                                             const std::string& Stem, std::string& URI,
                                             uint32_t GS1Options = 0);

// What a caller may ask of a symbol beyond its text, option and level. The
// defaults ask for nothing more: the smallest version that holds the text,
// the mask of lowest penalty, the level as given, no ECI, no GS1.
struct TSymbolRequest {
  // 1 to 40 fixes the version: a text it does not hold leaves no symbol, and
  // the facts give that version's capacity. 0 (the default) chooses the
  // smallest version that holds the text. Any other value leaves no symbol
  // (rfOutOfRange).
  int32_t Version = 0;
  // 0 to 7 fixes the data mask, and the penalty is not consulted; -1 (the
  // default) chooses the mask of lowest penalty. Any other value leaves no
  // symbol (rfOutOfRange).
  int32_t MaskPattern = -1;
  // Once the version is chosen, raise the level to the highest (L < M < Q <
  // H) that still holds the data in that version; never lowers it.
  bool Boost = false;
  // Start the symbol with the ECI designator of the character set
  // (ECIDesignator), so that a reader that honours ECI reads UTF-8 as UTF-8.
  // Numeric and alphanumeric data need none and get none. Counted in the
  // capacity and in the optimal split.
  bool ECI = false;
  // The text is a GS1 element string, the application identifiers in round
  // brackets: "(01)09501101530003(17)250101(10)ABC". It is checked as a GS1
  // verifier does (every identifier known, lengths, character sets, check
  // digits); a string that fails leaves no symbol and the facts say where
  // and why. A valid one is carried after FNC1 in first position, variable
  // fields ended by the group separator, in the shortest split; the option
  // and ECI are not used. A GS1 Digital Link URI (http:// or https://) is
  // checked the same way (known primary key, qualifiers in order, every
  // value, attributes allowed) and carried as plain text, no FNC1, no ECI,
  // in the shortest split.
  bool GS1 = false;
  // The family (QR, Micro QR, rMQR). Version then counts that family's
  // sizes (Micro QR 1 to 4, rMQR 1 to 32); MaskPattern 0 to 3 in Micro QR,
  // 0 in rMQR. Features a family lacks (ECI in Micro QR, say) and levels a
  // size lacks are not silently dropped: such a request leaves no symbol,
  // and the facts say why (rfNotCarried).
  TSymbolFamily Family = sfQR;
  // rMQR: 7, 9, 11, 13, 15 or 17 fixes the height and the width is chosen;
  // 0 (the default) leaves both to the smallest area, the lower height
  // between equals; any other value leaves no symbol (rfOutOfRange). The
  // other families have no height to fix and do not read it.
  int32_t Height = 0;
  // GS1: check the AIs each AI requires or excludes (req= and ex=) over the
  // element string. Clear it for a string that is one of several carriers on
  // one item, where GS1 checks them over all the carriers together; the
  // same as kGS1NoAssociations among BuildSymbol's GS1Options.
  bool GS1Associations = true;
};

// What Facts.PayloadSize and PayloadCapacity count, in words: "digits",
// "alphanumeric characters", "bytes in Shift-JIS" and so on; "bits" under
// qrOptimal, whose size and capacity are DataBits and CapacityBits; "UTF-16
// code units" for a text longer than kLongestText (Mode qmCodeUnits), also
// under qrOptimal.
VELMAR_EXPORT const char* PayloadUnit(const TSymbolFacts& Facts);

// The record that BuildSymbol fills. A new record holds no matrix, no level,
// -1 in every number and qmTerminator as its mode.
class VELMAR_EXPORT TQRCode {
 public:
  TQRCode() = default;
  virtual ~TQRCode() = default;
  TQRCode(const TQRCode&) = delete;
  TQRCode& operator=(const TQRCode&) = delete;

  TMode Mode() const { return FMode; }
  void SetMode(TMode Value) { FMode = Value; }
  // QR unless BuildSymbol made a Micro QR or rMQR symbol; Version() and
  // MaskPattern() then count in that family.
  TSymbolFamily Family() const { return FFamily; }
  void SetFamily(TSymbolFamily Value) { FFamily = Value; }
  // The record's own copy of the level; null until a symbol is built.
  const TErrorCorrectionLevel* ECLevel() const { return FECLevel.get(); }
  // Frees the current copy and keeps a new copy of NewECLevel.
  void SetECLevel(const TErrorCorrectionLevel& NewECLevel);
  // 1 to 40 after a successful build (the size in Micro QR and rMQR); -1
  // otherwise.
  int32_t Version() const { return FVersion; }
  void SetVersion(int32_t Value) { FVersion = Value; }
  // 0 to 7 after a successful build (Micro QR 0 to 3, rMQR 0); -1
  // otherwise.
  int32_t MaskPattern() const { return FMaskPattern; }
  void SetMaskPattern(int32_t Value) { FMaskPattern = Value; }
  // After a successful build: the matrix's width (4 * Version + 17 in QR),
  // all codewords, data codewords and Reed-Solomon blocks of the version at
  // the level. -1 otherwise.
  int32_t MatrixWidth() const { return FMatrixWidth; }
  int32_t NumTotalBytes() const { return FNumTotalBytes; }
  int32_t NumDataBytes() const { return FNumDataBytes; }
  int32_t NumRSBlocks() const { return FNumRSBlocks; }
  // Stores the six numbers as given, unchecked; IsValid checks them against
  // each other and the matrix. BuildSymbol completes its record with it; a
  // caller that assembles a record of its own does the same.
  void SetAll(int32_t VersionNum, int32_t NumBytes, int32_t NumDataBytes, int32_t NumRSBlocks,
              int32_t NumECBytes, int32_t MatrixWidth);

  // The finished matrix, or null when no version held the data.
  const TByteMatrix* Matrix() const { return FMatrix.get(); }
  // Takes NewMatrix over, freeing the matrix held before.
  void SetMatrix(std::unique_ptr<TByteMatrix> NewMatrix) { FMatrix = std::move(NewMatrix); }
  // The cell at column X, row Y: 0 light, 1 dark, -1 empty or outside. Any
  // answer other than 0 or 1 (also: no matrix at all) sets QRCodeError, so
  // a reader that walks the cells with At learns afterwards, from one flag,
  // whether every cell it read was a real module. Reading through Matrix()
  // sets nothing.
  int32_t At(int32_t X, int32_t Y);
  // Set by At only; never cleared.
  bool QRCodeError() const { return FQRCodeError; }

  // True for every record that BuildSymbol finished: level, version, mask,
  // all counts and a matrix of MatrixWidth present and consistent, square
  // in QR and Micro QR, of the size's height in rMQR. False for a new record
  // and after a text that fits no version.
  bool IsValid() const;
  static bool IsValidMaskPattern(int32_t MaskPattern) {
    return MaskPattern >= 0 && MaskPattern <= 7;
  }

  // What became of the text; see TSymbolFacts.
  const TSymbolFacts& Facts() const { return FFacts; }
  void SetFacts(const TSymbolFacts& Value) { FFacts = Value; }

 private:
  TMode FMode = qmTerminator;
  TSymbolFamily FFamily = sfQR;
  std::unique_ptr<TErrorCorrectionLevel> FECLevel;
  int32_t FVersion = -1;
  int32_t FMatrixWidth = -1;
  int32_t FMaskPattern = -1;
  int32_t FNumTotalBytes = -1;
  int32_t FNumDataBytes = -1;
  int32_t FNumECBytes = -1;
  int32_t FNumRSBlocks = -1;
  std::unique_ptr<TByteMatrix> FMatrix;
  bool FQRCodeError = false;
  TSymbolFacts FFacts;
};

// The encoder. Use a new one for every symbol: its error flag is never
// cleared.
class VELMAR_EXPORT TEncoder {
 public:
  TEncoder() = default;

  // Encodes Content (16-bit code units; unpaired surrogates allowed) with
  // the option Encoding (a TQRCodeEncoding ordinal) at ECLevel, in the
  // smallest version that holds it, with the data mask of lowest penalty,
  // into QRCode (a new record; the caller keeps ownership of both
  // arguments). Every option but qrOptimal writes one segment in one mode;
  // qrOptimal writes as many segments as its shortest split has.
  // - Fits: QRCode holds the matrix, mode, level copy, version, mask and
  //   counts, IsValid() is true.
  // - No version holds the data (at level L more than 2953 bytes, 4296
  //   alphanumeric characters or 7089 digits): EncoderError() becomes true,
  //   QRCode keeps no matrix, no level, -1 in every number, IsValid() false;
  //   only QRCode.Facts() is filled, saying how large the payload is and
  //   what fits. A text longer than kLongestText is answered so at once,
  //   before any conversion, its facts counted in code units.
  // An ordinal outside 0 to 7 is an option no stage knows: byte mode with no
  // bytes (the empty symbol).
  void BuildSymbol(const std::u16string& Content, int32_t Encoding,
                   const TErrorCorrectionLevel& ECLevel, TQRCode& QRCode);

  // The same with what Request asks for (a fixed version or mask, boost,
  // ECI, GS1). A default request gives exactly the symbol above. A text that
  // does not fit a fixed version leaves QRCode as a text too long for every
  // version does.
  void BuildSymbol(const std::u16string& Content, int32_t Encoding,
                   const TErrorCorrectionLevel& ECLevel, const TSymbolRequest& Request,
                   TQRCode& QRCode);

  // The same with the GS1 checks GS1Options leaves out (kGS1NoAssociations).
  void BuildSymbol(const std::u16string& Content, int32_t Encoding,
                   const TErrorCorrectionLevel& ECLevel, const TSymbolRequest& Request,
                   uint32_t GS1Options, TQRCode& QRCode);

  // Structured append: Content split over Parts symbols (2 to 16) of one
  // version and level, so that they print alike, each starting with its
  // position, the number of symbols and the parity of the whole data. The
  // data (after the option's filter and conversion, so the bytes a reader
  // joins back together) is cut into Parts consecutive pieces on character
  // boundaries (a character is never cut), each piece split as the option
  // splits it (under qrOptimal optimally, on its own). Of every such cut,
  // the one taken has the smallest version that holds all its pieces (or
  // Request's version), then the fewest bits in its largest piece, then
  // the earliest cuts (each cut as near the start as the rest allows).
  // Parts 0 takes the fewest symbols (2 to 16) that fit version 40 or
  // Request's version, then cuts them so.
  // - Fits: Symbols receives the records, first to last, each as
  //   BuildSymbol fills one, their facts naming their place in the sequence.
  // - Otherwise (a request BuildSymbol refuses; a family without structured
  //   append; Parts outside 0 and 2 to 16; GS1 data, which stays in one
  //   symbol; fewer characters than Parts; a text too long for Parts
  //   symbols, or for 16): EncoderError() becomes true, Symbols is left
  //   empty, and the facts say why.
  // Facts, when given, receives after a sequence the facts of the symbol
  // holding the most data bits (the first of equals), as its record has
  // them; after a refusal the whole text's facts as one symbol of
  // CapacityVersion would have them, with the reason. A text longer than
  // kLongestText is refused before it is converted or split, its facts as
  // BuildSymbol gives them.
  void BuildSequence(const std::u16string& Content, int32_t Encoding,
                     const TErrorCorrectionLevel& ECLevel, const TSymbolRequest& Request,
                     int32_t Parts, std::vector<std::unique_ptr<TQRCode>>& Symbols,
                     TSymbolFacts* Facts = nullptr);

  // True once a stage met a condition it could not satisfy or no version
  // held the data.
  bool EncoderError() const { return FEncoderError; }

 protected:
  bool FEncoderError = false;
};

}  // namespace velmar
