// The encoding options, one row each: every fact about an option (its name,
// what it says to a user, which characters it keeps, how they become bytes,
// what its payload counts) lives in its row, and the mode choice, the input
// filter, the byte conversion and the public lookups all read the rows.
// Adding an option is one row plus its conversion.
#pragma once

#include <cstdint>
#include <string>

#include "BitArray.h"
#include "VelmarQREncoder.h"

namespace velmar {

struct TEncodingTraits {
  TQRCodeEncoding Encoding;
  // As tavrik-encode's --encoding and the JavaScript API take it.
  const char* Name;
  // One line for a user choosing between the options.
  const char* Summary;
  // The mode the option writes; qmTerminator where it depends on the text
  // (qrAuto chooses one mode, qrOptimal mixes them).
  TMode Mode;
  // The characters the option keeps; null keeps every one.
  bool (*Keeps)(char16_t Code);
  // The bytes of a byte-mode option; Replaced counts the characters that
  // became a substitute. Null for the other options.
  TByteArray (*Bytes)(const std::u16string& Text, int32_t& Replaced);
  // What the payload counts, in words ("bytes in Shift-JIS").
  const char* PayloadUnit;
  // The ECI designator of the character set; 0 where the data needs none
  // (numeric, alphanumeric) or the option has no one set (qrAuto).
  int32_t ECIDesignator;
};

// The row of an option, or null for an ordinal that names none.
const TEncodingTraits* FindEncoding(int32_t Encoding);

// The filters, for the stages that test characters one by one.
bool IsNumericCharacter(char16_t Code);
bool IsAlphanumericCharacter(char16_t Code);
bool IsLatin1Character(char16_t Code);

}  // namespace velmar
