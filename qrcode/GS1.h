// GS1 element strings: the bracketed form a person writes,
// "(01)09501101530003(17)250101(10)ABC", checked AI by AI as a GS1 verifier
// does (GS1 General Specifications), and turned into the data a GS1 QR Code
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

// The format of an AI's value in the notation of the GS1 General
// Specifications: one to four parts, fixed (N6) or variable (X..20), some
// optional ([N6]), each with its character set and, where GS1 has one, a
// rule for its content. Only a value's last parts are variable or optional,
// so a value is cut into its parts from the left.
enum TGS1CharSet : uint8_t {
  gsN,  // digits
  gsX,  // CSET 82
  gsY,  // CSET 39
  gsZ,  // CSET 64
};

enum TGS1Rule : uint8_t {
  grNone,
  grCheck,         // the last digit is the GS1 mod-10 check digit of the others
  grDate,          // YYMMDD
  grDateDay00,     // YYMMDD, DD 00 for the month as a whole
  grDateHour,      // YYMMDDHH
  grDateTime,      // YYMMDDHHMM
  grHourMinute,    // HHMM
  grMinute,        // MM (or SS)
  grZero,          // the digit 0
  grPieceOfTotal,  // PPTT: piece PP of TT, 1 <= PP <= TT
  grYesNo,         // 0 or 1
  grHyphen,        // '-'
};

struct TGS1Part {
  TGS1CharSet Set = gsN;
  uint8_t Min = 0;  // Max 0: no part (past a row's last part)
  uint8_t Max = 0;
  TGS1Rule Rule = grNone;
  bool Optional = false;
};

struct TGS1AI {
  // The AIs of the row, First..Last, with the same number of digits.
  const char* First;
  const char* Last;
  std::array<TGS1Part, 4> Parts;
  // Percent-encoded values: '%' only as %XX.
  bool Percent = false;
};

// Every AI known, in order. The country codes, currencies, IBANs, coupon
// codes and GMN check pairs that some values hold are checked for their form
// only.
std::span<const TGS1AI> GS1AIs();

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
  geOutOfRange,  // a digit or a number the AI's format does not allow there
  geBadPercent,  // '%' not followed by two hexadecimal digits, in a percent-encoded AI
  geRepeatedAI,  // the same AI again, with another value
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
// value must have the AI's length, character sets, check digit, dates
// (YYMMDD; day 00 where GS1 allows it: AIs 11-17), times and other rules of
// its format (TGS1Rule; percent-encoding where the row says so). An AI may
// appear twice only with the same value. The first fault found, AI by AI
// from the left, is the result; Data is then empty. Takes any text; linear
// in its length.
TGS1Result ParseGS1(const std::u16string& Text);

// A short English phrase for a reason ("unknown application identifier").
const char* GS1ErrorPhrase(TGS1Error Error);

// One line for a person: where, which AI, why, and what was expected when
// known: "offset 17, AI (01): check digit should be 3, not 4". Empty for
// geNone.
std::string GS1ErrorMessage(const TGS1Result& Result);

// The GS1 mod-10 check digit ('0'..'9') that follows Digits (ASCII digits):
// weights 3 and 1 alternate from the rightmost digit, which weighs 3.
// Returns 0 when Digits holds anything but digits.
char GS1CheckDigit(std::string_view Digits);

}  // namespace velmar
