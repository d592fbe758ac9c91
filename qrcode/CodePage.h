// The text conversions the stages use. The installed header VelmarQRCode.h
// offers the same conversions to callers (ToUTF8, ToShiftJIS, FromUTF8).
#pragma once

#include <cstdint>
#include <string>
#ifdef __EMSCRIPTEN__
#include <span>
#endif

#include "BitArray.h"

namespace velmar {

// UTF-8 bytes of 16-bit text; a surrogate pair gives four bytes, an unpaired
// surrogate EF BF BD (U+FFFD), counted in Replaced.
TByteArray UTF8Bytes(const std::u16string& Text, int32_t& Replaced);

// Code page 932 bytes; a character without a form becomes one '?', counted
// in Replaced. ASCII maps to itself.
TByteArray ShiftJISBytes(const std::u16string& Text, int32_t& Replaced);

// True when the code page 932 bytes of Text read back as Text itself: every
// character has a form, and none is a look-alike that reads back as another
// (U+301C -> 81 60 -> U+FF5E, U+00A5 -> 5C -> '\\').
bool ShiftJISKeeps(const std::u16string& Text);

#ifdef __EMSCRIPTEN__
// The WebAssembly module's table, from its host's Shift-JIS decoder: the
// form of each code point the decoder reads back (0 for none), where two
// forms read back alike the one code page 932 writes. Called once before
// any conversion; the look-alikes' forms and ASCII are added here. False,
// the table unusable, when the forms are not as many as the library's.
bool SetCodePage932Forms(std::span<uint16_t, 0x10000> Forms);
#endif

// 16-bit text from UTF-8, each invalid sequence one U+FFFD.
std::u16string TextFromUTF8(const std::string& Text);

}  // namespace velmar
