// GS1 element strings: the bracketed form a person writes,
// "(01)09501101530003(17)250101(10)ABC", checked as GS1's Barcode Syntax
// Dictionary checks it (every AI's components and their linters, then the
// AIs each requires or excludes), and turned into the data a GS1 QR Code
// carries after its FNC1-in-first-position indicator (ISO/IEC 18004, 7.4.8).
// Internal to the library and its tests.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "BitArray.h"

namespace velmar {

// A row of GS1's Barcode Syntax Dictionary (qrcode/gs1/), generated into
// the library at build time: an AI or a range of AIs, its components (each
// with a character set, a length and the linters that check its content),
// and its attributes: the AIs it requires (req=) or excludes (ex=), and its
// place in a GS1 Digital Link URI (dlpkey=, and '?' for a data attribute).
// Only a value's last components are variable or optional, so a value is
// cut into its components from the left.
enum TGS1CharSet : uint8_t {
  gsN,  // digits
  gsX,  // CSET 82
  gsY,  // CSET 39
  gsZ,  // CSET 64
};

// The linters the dictionary names, as its linters.md describes them.
enum TGS1Linter : uint8_t {
  glNone,
  glCouponCode,
  glCouponPosOffer,
  glCsum,
  glCsumAlpha,
  glGcpPos1,
  glGcpPos2,
  glHasNonDigit,
  glHh,
  glHhMi,
  glHyphen,
  glIban,
  glImporterIdx,
  glIso3166,
  glIso3166999,
  glIso3166Alpha2,
  glIso4217,
  glIso5218,
  glLatitude,
  glLongitude,
  glMediaType,
  glMi,
  glNonZero,
  glNoZeroPrefix,
  glPackageType,
  glPcEnc,
  glPieceOfTotal,
  glPosInSeqSlash,
  glSs,
  glWinding,
  glYesNo,
  glYyMmD0,
  glYyMmDd,
  glYyyyMmDd,
  glZero,
  glLinterCount
};

// What a linter reports: the return codes linters.md lists (GS1_LINTER_
// left off), and one of ours at the end.
enum TGS1Lint : uint8_t {
  glOk,
  glNonDigitCharacter,
  glIncorrectCheckDigit,
  glTooShortForCheckDigit,
  glIncorrectCheckPair,
  glTooShortForCheckPair,
  glTooLongForCheckPairImplementation,
  glInvalidCset82Character,
  glInvalidGcpPrefix,
  glTooShortForGcp,
  glRequiresNonDigitCharacter,
  glHourTooShort,
  glHourTooLong,
  glIllegalHour,
  glHourWithMinuteTooShort,
  glHourWithMinuteTooLong,
  glMinuteTooShort,
  glMinuteTooLong,
  glIllegalMinute,
  glSecondTooShort,
  glSecondTooLong,
  glIllegalSecond,
  glNotHyphen,
  glIncorrectIbanChecksum,
  glIbanTooShort,
  glIbanTooLong,
  glInvalidIbanCharacter,
  glIllegalIbanCountryCode,
  glInvalidImportIdxCharacter,
  glImporterIdxMustBeOneCharacter,
  glNotIso3166Or999,
  glNotIso3166,
  glNotIso3166Alpha2,
  glNotIso4217,
  glInvalidBiologicalSexCode,
  glLatitudeInvalidLength,
  glInvalidLatitude,
  glLongitudeInvalidLength,
  glInvalidLongitude,
  glInvalidMediaType,
  glIllegalZeroValue,
  glIllegalZeroPrefix,
  glInvalidPackageType,
  glInvalidPercentSequence,
  glInvalidLengthForPieceOfTotal,
  glZeroPieceNumber,
  glZeroTotalPieces,
  glPieceNumberExceedsTotal,
  glPositionInSequenceMalformed,
  glPositionExceedsEnd,
  glInvalidWindingDirection,
  glNotZeroOrOne,
  glDateTooShort,
  glDateTooLong,
  glIllegalMonth,
  glIllegalDay,
  glNotZero,
  // couponcode (AI 8110) and couponposoffer (AI 8112)
  glCouponMissingGcpVli,
  glCouponInvalidGcpLength,
  glCouponTruncatedGcp,
  glCouponMissingSaveValueVli,
  glCouponInvalidSaveValueLength,
  glCouponTruncatedSaveValue,
  glCouponMissing1stPurchaseRequirementVli,
  glCouponInvalid1stPurchaseRequirementLength,
  glCouponTruncated1stPurchaseRequirement,
  glCouponMissing1stPurchaseRequirementCode,
  glCouponInvalid1stPurchaseRequirementCode,
  glCouponTruncated1stPurchaseFamilyCode,
  glCouponMissingAdditionalPurchaseRulesCode,
  glCouponInvalidAdditionalPurchaseRulesCode,
  glCouponMissing2ndPurchaseRequirementVli,
  glCouponInvalid2ndPurchaseRequirementLength,
  glCouponTruncated2ndPurchaseRequirement,
  glCouponMissing2ndPurchaseRequirementCode,
  glCouponInvalid2ndPurchaseRequirementCode,
  glCouponTruncated2ndPurchaseFamilyCode,
  glCouponMissing2ndPurchaseGcpVli,
  glCouponInvalid2ndPurchaseGcpLength,
  glCouponTruncated2ndPurchaseGcp,
  glCouponMissing3rdPurchaseRequirementVli,
  glCouponInvalid3rdPurchaseRequirementLength,
  glCouponTruncated3rdPurchaseRequirement,
  glCouponMissing3rdPurchaseRequirementCode,
  glCouponInvalid3rdPurchaseRequirementCode,
  glCouponTruncated3rdPurchaseFamilyCode,
  glCouponMissing3rdPurchaseGcpVli,
  glCouponInvalid3rdPurchaseGcpLength,
  glCouponTruncated3rdPurchaseGcp,
  glCouponTooShortForExpirationDate,
  glCouponInvalidExpirationDate,
  glCouponTooShortForStartDate,
  glCouponInvalidStartDate,
  glCouponExpirationBeforeStart,
  glCouponMissingSerialNumberVli,
  glCouponTruncatedSerialNumber,
  glCouponMissingRetailerGcpOrGlnVli,
  glCouponInvalidRetailerGcpOrGlnLength,
  glCouponTruncatedRetailerGcpOrGln,
  glCouponMissingSaveValueCode,
  glCouponInvalidSaveValueCode,
  glCouponMissingSaveValueAppliesToItem,
  glCouponInvalidSaveValueAppliesToItem,
  glCouponMissingStoreCouponFlag,
  glCouponMissingDontMultiplyFlag,
  glCouponInvalidDontMultiplyFlag,
  glCouponMissingFormatCode,
  glCouponInvalidFormatCode,
  glCouponMissingFunderVli,
  glCouponInvalidFunderLength,
  glCouponTruncatedFunder,
  glCouponTruncatedOfferCode,
  glCouponExcessData,
  // Ours: an optional field whose indicator NACC does not define.
  glCouponUnknownOptionalField,
  glLintCount
};

constexpr size_t kGS1MaxComponents = 5;
constexpr size_t kGS1MaxLinters = 3;

struct TGS1Component {
  TGS1CharSet Set = gsN;
  uint8_t Min = 0;  // Max 0: no component (past a row's last)
  uint8_t Max = 0;
  bool Optional = false;
  std::array<TGS1Linter, kGS1MaxLinters> Linters{};  // glNone after the last
};

struct TGS1AI {
  // The AIs of the row, First..Last, with the same number of digits.
  const char* First;
  const char* Last;
  bool Predefined;   // '*': a length its first two digits fix, no separator
  bool DLAttribute;  // '?': allowed in a Digital Link URI's query
  std::array<TGS1Component, kGS1MaxComponents> Components;
  // "01+21,02,35nn": one of the groups, each whole ('n' any digit); null
  // after the last.
  std::array<const char*, 2> Req;
  // "8111,394n": none of these (an AI never excludes itself); null after.
  std::array<const char*, 2> Ex;
  // Null: no Digital Link primary key; "": a key without qualifiers;
  // "22,10,21|235": the qualifiers in order, alternatives after '|'.
  const char* DLKey;
  const char* Title;
};

// Every AI of the dictionary, in order.
std::span<const TGS1AI> GS1AIs();

// A linter applied to one component (ASCII). Offset receives where in Data
// the fault lies. Without GS1's lists of Company Prefixes and codes, the
// GCP linters check that the value starts with digits enough for the
// shortest GS1 Company Prefix (4), mediatype that a code is two digits and
// packagetype that it is 1 to 4 digits or capitals.
TGS1Lint RunGS1Linter(TGS1Linter Linter, std::string_view Data, int& Offset);

// The linter's name in the dictionary ("iso3166"); a return code's phrase,
// to follow the refused component ("is not an ISO 3166 country code").
const char* GS1LinterName(TGS1Linter Linter);
const char* GS1LintPhrase(TGS1Lint Lint);

// The row of an AI ("01", "3103"), or null for an AI GS1 does not define.
const TGS1AI* FindGS1AI(std::string_view AI);

// Why an element string is refused.
enum TGS1Error : uint8_t {
  geNone,
  geEmpty,         // the text is empty
  geNoAI,          // the text does not start with '('
  geUnclosedAI,    // a '(' without its ')'
  geStrayBracket,  // a ')' in a value (a value writes a bracket as \( or \))
  geBadAI,         // not 2 to 4 digits between the brackets
  geUnknownAI,     // no such application identifier
  geEmptyValue,    // nothing after the AI
  geTooShort,
  geTooLong,
  geNotDigit,    // where the AI's format wants a digit
  geNotCSET82,   // outside GS1's 82 characters: ! " % & ' ( ) * + , - . / 0-9 : ; < = > ? A-Z _ a-z
  geNotCSET39,   // outside GS1's 39 characters: # - / 0-9 A-Z
  geNotCSET64,   // outside GS1's 64 characters: - 0-9 A-Z _ a-z, with '=' padding at the end
  geCheckDigit,  // the GS1 mod-10 check digit does not match
  geBadDate,     // not a YYMMDD date (day 00 only where the AI allows it)
  geBadTime,     // hour above 23, minute or second above 59
  geOutOfRange,  // a linter refused the content (Linter, Lint say which and why)
  geBadPercent,  // '%' not followed by two hexadecimal digits, in a percent-encoded AI
  geRepeatedAI,  // the same AI again, with another value
  geMissingAI,   // an AI without the AIs it requires (req=); Other names them
  geExcludedAI,  // an AI with an AI it excludes (ex=); Other names it
  // GS1 Digital Link
  geDLNoKey,         // no primary key
  geDLTwoKeys,       // a second primary key (Other names the first)
  geDLNotAttribute,  // an AI neither the key, its qualifier nor a data attribute
  geDLBadStem,       // a stem or URI not http:// or https:// and a host
  geDLBadPath,       // a URI path without a key, or an AI out of its place
  geDLBadQuery,      // a query parameter that is no attribute, or repeated
  geDLBadText,       // a character a URI cannot hold, or a bad %XX
};

// Checks a caller may leave out (a flag set).
enum TGS1Option : uint32_t {
  // req= and ex=: for a string that is one of several carriers on an item,
  // whose associations hold over all of them together.
  goNoAssociations = 1,
};

struct TGS1Result {
  TGS1Error Error = geNone;
  // Where the fault is: a 0-based index into the text, in 16-bit units.
  // Every unit before it is ASCII, so it is also the byte offset in the
  // text's UTF-8 form. A value that is too short or empty names the index
  // just past it (the next '(' or the end of the text).
  int32_t Position = 0;
  // The AI the fault lies in, as written ("01"); empty before the first AI
  // and for a malformed AI.
  std::string AI;
  // geTooShort and geTooLong: the shortest length that would do (for
  // geTooShort, the one completing the part the value stops in: 10 for a
  // 9-digit (8008), whose lengths are 8, 10 and 12) and the AI's longest.
  int32_t MinLength = 0;
  int32_t MaxLength = 0;
  // geCheckDigit: the digit that belongs there and the one written.
  char Expected = 0;
  char Found = 0;
  // geOutOfRange (and the other linter faults): the linter and its code,
  // and the component it refused.
  TGS1Linter Linter = glNone;
  TGS1Lint Lint = glOk;
  std::string Component;
  // geMissingAI: what would do, "(37)" or "one of (01), (02)";
  // geExcludedAI, geDLTwoKeys: the other AI, "(02)".
  std::string Other;
  // On success: every AI followed by its value, in the order written, with
  // the group separator 0x1D (FNC1 in the symbol) after each value whose
  // length the AI's first two digits do not predefine, except the last.
  // Escaped brackets are plain '(' and ')' here; a '%' is one byte (its
  // doubling in alphanumeric mode is the encoder's). Empty on failure.
  TByteArray Data;
};

// Checks a bracketed GS1 element string and gives the data it stands for.
//
// Text is "(AI)value(AI)value...": every value non-empty; a '(' or ')' in a
// value written as \( or \). Each AI must be one of GS1AIs(), and its
// value must pass its row's components: lengths, character sets and every
// linter. An AI may appear twice only with the same value. Then, unless
// Options has goNoAssociations, each AI's req= and ex= hold over the whole
// string. The first fault by position is the result, component faults
// before associations, an association fault at the AI that requires or
// excludes; Data is then empty. Takes any text; linear in its length.
TGS1Result ParseGS1(const std::u16string& Text, uint32_t Options = 0);

// GS1 Digital Link: the URI of a valid element string. The one primary key
// and its qualifiers (in the dictionary's dlpkey order) make the path, the
// data attributes ('?') the query, in the order written; values are
// percent-encoded past RFC 3986's unreserved characters (a pcenc AI's own
// %XX stand for their characters first). Stem is "https://id.gs1.org"
// when empty. On failure URI is empty and the result says why.
TGS1Result GS1DigitalLinkURI(const std::u16string& ElementString, std::string_view Stem,
                             std::string& URI, uint32_t Options = 0);

// Whether Text is meant as a Digital Link URI (http:// or https://).
bool LooksLikeGS1DigitalLink(const std::u16string& Text);

// Checks a Digital Link URI as its element string is checked: a known
// primary key, its qualifiers in order, check digits and every component,
// attributes allowed in the query, associations. A GTIN of 8, 12 or 13
// digits counts as its 14-digit form. Positions are in the URI; Data is the
// URI's bytes as they are (ASCII) when it is valid.
TGS1Result ParseGS1DigitalLink(const std::u16string& URI, uint32_t Options = 0);

// A short English phrase for a reason ("unknown application identifier").
const char* GS1ErrorPhrase(TGS1Error Error);

// One line for a person: where, which AI, why, and what was expected when
// known: "offset 17, AI (01): check digit should be 3, not 4", "offset 4,
// AI (421): 999 is not an ISO 3166 country code". Empty for geNone.
std::string GS1ErrorMessage(const TGS1Result& Result);

// The GS1 mod-10 check digit ('0'..'9') that follows Digits (ASCII digits):
// weights 3 and 1 alternate from the rightmost digit, which weighs 3.
// Returns 0 when Digits holds anything but digits.
char GS1CheckDigit(std::string_view Digits);

}  // namespace velmar
