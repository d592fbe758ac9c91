// The GS1 element-string checker: the walk through a bracketed string that
// checks each value against its row of the dictionary's table, the linters,
// the associations, and GS1 Digital Link URIs both ways.
#include "GS1.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <map>
#include <vector>

#include "GS1Support.h"

namespace velmar {

namespace {

#include "GS1Table.inc"

// No AI is a prefix of another, so string order is the order of the rows,
// and a row's AIs lie between its First and Last in that order too.
constexpr bool RowsInOrder() {
  // FindGS1AI searches the rows by First alone and then looks at a single row, which is right only
  // while rows ascend and their ranges do not overlap. First and Last must also have one length,
  // because the length of an AI is compared with First only.
  for (size_t i = 0; i < std::size(kAIs); ++i) {
    const std::string_view first = kAIs[i].First, last = kAIs[i].Last;
    if (first.size() != last.size() || last < first) return false;
    if (i > 0 && std::string_view(kAIs[i - 1].Last) >= first) return false;
  }
  return true;
}
static_assert(RowsInOrder(), "the dictionary's rows must be sorted, apart");

// Compares strictly, so a code listed twice fails as well as one out of order. Listed runs a
// binary search over these arrays, and an unsorted one would make it miss codes that are there.
template <typename T, size_t N>
constexpr bool Sorted(const T (&Codes)[N]) {
  for (size_t i = 1; i < N; ++i)
    if (!(Codes[i - 1] < Codes[i])) return false;
  return true;
}
static_assert(Sorted(kISO3166Numeric) && Sorted(kISO4217Numeric), "codes must be sorted");

// Taken by GS1DigitalLinkURI when the caller passes an empty stem. It has no slash at its end
// because the path is joined on with one.
constexpr const char* kDefaultStem = "https://id.gs1.org";

bool IsDigit(char16_t C) { return C >= u'0' && C <= u'9'; }
bool IsUpper(char16_t C) { return C >= u'A' && C <= u'Z'; }
bool IsLower(char16_t C) { return C >= u'a' && C <= u'z'; }
bool IsHex(char16_t C) {
  return IsDigit(C) || (C >= u'A' && C <= u'F') || (C >= u'a' && C <= u'f');
}
// Expects a character that IsHex has accepted. Setting bit 0x20 turns a capital into its small
// letter, so 'F' and 'f' both give 15.
int HexValue(char C) { return IsDigit(C) ? C - '0' : (C | 0x20) - 'a' + 10; }

// The order matters as well as the membership: CheckPairLint takes a character's index here as its
// value, so '!' counts 0, '0' counts 13 and 'A' follows the punctuation after '9'.
constexpr std::string_view kCSET82 =
    "!\"%&'()*+,-./0123456789:;<=>?ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";
constexpr std::string_view kCSET32 = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";

// The range test comes before the narrowing to char. Without it a code such as 0x0141 would be cut
// to 0x41 and pass as 'A'.
bool InCSET82(char16_t C) {
  return C < 0x80 && C != 0 && kCSET82.find(static_cast<char>(C)) != kCSET82.npos;
}
bool InCSET39(char16_t C) {
  return IsDigit(C) || IsUpper(C) || C == u'#' || C == u'-' || C == u'/';
}
bool InCSET64(char16_t C) {
  return IsDigit(C) || IsUpper(C) || IsLower(C) || C == u'-' || C == u'_';
}

// ---------------------------------------------------------------- linters

// Digits of S as a number (at most 9 of them); -1 if any is not a digit.
int Number(std::string_view S) {
  // Nine digits reach 999,999,999, which an int holds; a tenth could overflow it. Callers
  // therefore bound the length first, and Coordinate, which has ten digits, adds up its own value.
  // An empty string gives 0.
  int n = 0;
  for (const char c : S) {
    if (!IsDigit(static_cast<unsigned char>(c))) return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

// The first non-digit's index, or -1.
int NonDigitAt(std::string_view S) {
  for (size_t i = 0; i < S.size(); ++i)
    if (!IsDigit(static_cast<unsigned char>(S[i]))) return static_cast<int>(i);
  return -1;
}

bool LeapYear(int Year) { return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0); }

// Two-digit years are read within 50 years of today (GS1's sliding window);
// before 2050 that window holds no 2100, so every year divisible by 4 is a
// leap year.
int DaysInMonth(int Year, int Month) {
  // February stands at 29 here and is lowered to 28 outside leap years. Month indexes the table
  // unchecked, so it must be 1 to 12; Date tests the month before it asks for the days.
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return Month == 2 && !LeapYear(Year) ? 28 : kDays[Month - 1];
}

// Reads a year of YearDigits digits, then MM and DD. The length and digit tests come first, so
// that the substrings exist and Number cannot return -1. Day00 lets day 00 through for any month:
// 250200 passes with it and is refused at offset 4 without it. Offset means something only when a
// fault is returned, since a value of digits leaves it at -1.
TGS1Lint Date(std::string_view D, size_t YearDigits, bool Day00, int& Offset) {
  const size_t length = YearDigits + 4;
  if (D.size() < length) return glDateTooShort;
  if (D.size() > length) return Offset = static_cast<int>(length), glDateTooLong;
  if ((Offset = NonDigitAt(D)) >= 0) return glNonDigitCharacter;
  int year = Number(D.substr(0, YearDigits));
  // The century matters only to the leap year rule in DaysInMonth: 240229 is read as 2024 and
  // passes, 230229 as 2023 and fails.
  if (YearDigits == 2) year += 2000;
  const int month = Number(D.substr(YearDigits, 2)), day = Number(D.substr(YearDigits + 2, 2));
  if (month < 1 || month > 12) return Offset = static_cast<int>(YearDigits), glIllegalMonth;
  if (day == 0 ? !Day00 : day > DaysInMonth(year, month))
    return Offset = static_cast<int>(YearDigits + 2), glIllegalDay;
  return glOk;
}

// HH, MI or SS: two digits up to Max.
TGS1Lint TwoDigits(std::string_view D, int Max, TGS1Lint Short, TGS1Lint Long, TGS1Lint Illegal,
                   int& Offset) {
  if (D.size() < 2) return Short;
  if (D.size() > 2) return Offset = 2, Long;
  if ((Offset = NonDigitAt(D)) >= 0) return glNonDigitCharacter;
  // The digit test has just left -1 here, and an illegal number is reported at its first digit.
  Offset = 0;
  return Number(D) > Max ? Illegal : glOk;
}

// Both halves are tested on their own, so 2360 is refused for its minute at offset 2, and 2400 for
// its hour at offset 0.
TGS1Lint HourMinute(std::string_view D, int& Offset) {
  if (D.size() < 4) return glHourWithMinuteTooShort;
  if (D.size() > 4) return Offset = 4, glHourWithMinuteTooLong;
  if ((Offset = NonDigitAt(D)) >= 0) return glNonDigitCharacter;
  if (Number(D.substr(0, 2)) > 23) return Offset = 0, glIllegalHour;
  if (Number(D.substr(2, 2)) > 59) return Offset = 2, glIllegalMinute;
  return glOk;
}

template <typename T, size_t N>
bool Listed(const T (&Codes)[N], const T& Code) {
  // A binary search, which relies on the static_assert on the numeric lists above.
  return std::binary_search(std::begin(Codes), std::end(Codes), Code);
}
bool ListedAlpha2(std::string_view D) {
  // The comparison goes through string_view on both sides because the search calls it with the
  // table entry first as well as second, and the text must be compared, not pointers. The table
  // has to be in ascending string order for this to find a code.
  return D.size() == 2 && std::binary_search(std::begin(kISO3166Alpha2), std::end(kISO3166Alpha2),
                                             D, [](auto a, auto b) {
                                               return std::string_view(a) < std::string_view(b);
                                             });
}

// Whether D is exactly three digits naming a code of the list.
template <size_t N>
bool NumericCode(const uint16_t (&Codes)[N], std::string_view D) {
  // The length is tested before the value, so that 036 finds code 36 while the bare text 36 finds
  // nothing. Text with a letter gives -1 and is no code either.
  const int n = D.size() == 3 ? Number(D) : -1;
  return n >= 0 && Listed(Codes, static_cast<uint16_t>(n));
}

// Recomputes the digit from everything before the last character and compares. Digits are tested
// first because GS1CheckDigit answers a non-digit with a null character, which would be reported
// as a wrong check digit. A mismatch is placed on the last character.
TGS1Lint CheckDigitLint(std::string_view D, int& Offset) {
  if (D.size() < 2) return glTooShortForCheckDigit;
  if ((Offset = NonDigitAt(D)) >= 0) return glNonDigitCharacter;
  Offset = static_cast<int>(D.size()) - 1;
  return GS1CheckDigit(D.substr(0, D.size() - 1)) == D.back() ? glOk : glIncorrectCheckDigit;
}

// The check character pair of alphanumeric keys: CSET 82 values weighted by
// the primes from 2 up, rightmost first, modulo 1021, as two CSET 32
// characters.
TGS1Lint CheckPairLint(std::string_view D, int& Offset) {
  // One prime for each body character, so the body may have 23 characters and the whole value 25.
  // The length test below keeps the index inside this table.
  static constexpr int kPrimes[] = {2,  3,  5,  7,  11, 13, 17, 19, 23, 29, 31, 37,
                                    41, 43, 47, 53, 59, 61, 67, 71, 73, 79, 83};
  if (D.size() < 3) return glTooShortForCheckPair;
  const size_t body = D.size() - 2;
  if (body > std::size(kPrimes)) return glTooLongForCheckPairImplementation;
  int sum = 0;
  for (size_t i = 0; i < body; ++i) {
    // The body 12 has the values 14 and 15; weighted from the right that is 15 * 2 + 14 * 3 = 72.
    // 72 / 32 is 2 and 72 % 32 is 8, the characters '4' and 'A', so 124A passes.
    const size_t value = kCSET82.find(D[i]);
    if (value == kCSET82.npos) return Offset = static_cast<int>(i), glInvalidCset82Character;
    sum += static_cast<int>(value) * kPrimes[body - 1 - i];
  }
  // The remainder is at most 1020, and 1020 / 32 is 31, so both indexes below stay within the 32
  // characters.
  sum %= 1021;
  Offset = static_cast<int>(body);
  return D[body] == kCSET32[static_cast<size_t>(sum / 32)] &&
                 D[body + 1] == kCSET32[static_cast<size_t>(sum % 32)]
             ? glOk
             : glIncorrectCheckPair;
}

// Without GS1's list of Company Prefixes, what can be decided: a GCP is
// digits, four at least.
TGS1Lint GcpLint(std::string_view D, size_t From, int& Offset) {
  // From is where the prefix starts in the value: 0, or 1 where another character precedes it. The
  // length test must come first, as the loop reads four characters from there without looking at
  // the size.
  constexpr size_t kShortest = 4;
  if (D.size() < From + kShortest) return Offset = static_cast<int>(From), glTooShortForGcp;
  for (size_t i = From; i < From + kShortest; ++i)
    if (!IsDigit(static_cast<unsigned char>(D[i])))
      return Offset = static_cast<int>(i), glInvalidGcpPrefix;
  return glOk;
}

// The tests go from form to meaning: length, then the kind of character for each place (two
// capitals, two digits, then either), then the country, then the checksum. The checksum loop
// depends on this order, since it takes whatever is not a digit for a capital letter.
TGS1Lint IbanLint(std::string_view D, int& Offset) {
  if (D.size() < 5) return glIbanTooShort;
  if (D.size() > 34) return Offset = 34, glIbanTooLong;
  for (size_t i = 0; i < D.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(D[i]);
    const bool ok = i < 2 ? IsUpper(c) : i < 4 ? IsDigit(c) : IsDigit(c) || IsUpper(c);
    if (!ok) return Offset = static_cast<int>(i), glInvalidIbanCharacter;
  }
  if (!ListedAlpha2(D.substr(0, 2))) return glIllegalIbanCountryCode;
  // ISO 13616: the first four characters moved to the end, letters as 10
  // to 35, the number modulo 97 is 1.
  int rest = 0;
  // Starting four places in and wrapping round reads the value as if its first four characters
  // stood at the end. A letter is a two-digit number, 10 to 35, and so moves the remainder by 100
  // instead of 10; reducing at each step keeps it small whatever the length.
  for (size_t k = 0; k < D.size(); ++k) {
    const char c = D[(k + 4) % D.size()];
    rest = IsDigit(static_cast<unsigned char>(c)) ? (rest * 10 + (c - '0')) % 97
                                                  : (rest * 100 + (c - 'A' + 10)) % 97;
  }
  // A wrong checksum is reported at the two check digits, which follow the country code.
  Offset = 2;
  return rest == 1 ? glOk : glIncorrectIbanChecksum;
}

// "<pos>/<end>": both numbers without a zero in front, pos <= end.
TGS1Lint PositionInSequence(std::string_view D, int& Offset) {
  // A second slash lands in the right half, where it is a non-digit, so 1/2/3 is malformed. The
  // limit of nine characters leaves at most seven digits on either side, which Number can hold.
  // 3/10 passes, 10/3 has its position past the end, and 03/10 is refused for its zero.
  const size_t slash = D.find('/');
  if (slash == D.npos || slash == 0 || slash + 1 == D.size() ||
      NonDigitAt(D.substr(0, slash)) >= 0 || NonDigitAt(D.substr(slash + 1)) >= 0 || D.size() > 9)
    return glPositionInSequenceMalformed;
  if (D[0] == '0') return glIllegalZeroPrefix;
  if (D[slash + 1] == '0') return Offset = static_cast<int>(slash + 1), glIllegalZeroPrefix;
  return Number(D.substr(0, slash)) > Number(D.substr(slash + 1)) ? glPositionExceedsEnd : glOk;
}

TGS1Lint PieceOfTotal(std::string_view D, int& Offset) {
  // The two halves are the piece number and the total, equally wide: 0203 is piece 2 of 3, and
  // 0402 is refused. Eighteen digits are the most, nine for each half.
  if (D.empty() || D.size() % 2 != 0 || D.size() > 18) return glInvalidLengthForPieceOfTotal;
  if ((Offset = NonDigitAt(D)) >= 0) return glNonDigitCharacter;
  const size_t half = D.size() / 2;
  const std::string_view piece = D.substr(0, half), total = D.substr(half);
  Offset = 0;
  // Zero is looked for by searching for any other digit, so 00 is caught at whatever width without
  // converting it.
  if (piece.find_first_not_of('0') == piece.npos) return glZeroPieceNumber;
  if (total.find_first_not_of('0') == total.npos)
    return Offset = static_cast<int>(half), glZeroTotalPieces;
  // Equal widths: the strings compare as the numbers do.
  return piece > total ? glPieceNumberExceedsTotal : glOk;
}

// A cursor through a coupon's digits: each field takes a length of digits,
// or reports the code for its absence or shortness.
struct TCoupon {
  // D must hold digits only: Digit subtracts '0' without a test, and the coupon linters check the
  // whole value before they make a cursor.
  std::string_view D;
  size_t At = 0;
  // Refers to the offset of the linter's caller, so each read records the place a fault would be
  // reported at, and the functions below can return a bare code.
  int& Offset;
  bool Left() const { return At < D.size(); }
  // One digit; -1 when the data ends (Offset at the end).
  int Digit() {
    // A read past the end leaves At where it was and sets Offset to the length of the data, one
    // past the last digit; CheckValue brings that back onto a character.
    Offset = static_cast<int>(At);
    if (At >= D.size()) return -1;
    return D[At++] - '0';
  }
  // Length digits; false when fewer are left (Offset where they start).
  bool Take(size_t Length) {
    Offset = static_cast<int>(At);
    // At does not pass the end of D, which keeps this unsigned subtraction from wrapping round.
    if (D.size() - At < Length) return false;
    At += Length;
    return true;
  }
};

// The offset inside the date is dropped, because a coupon reports a bad date at its first digit.
// Day 00 is not accepted here.
bool ValidYYMMDD(std::string_view D) {
  int offset = 0;
  return Date(D, 2, false, offset) == glOk;
}

// The codes of one purchase requirement: the first, second or third.
struct TPurchaseCodes {
  // The six that PurchaseRequirement returns, one for each step it can fail at, in the order it
  // takes them.
  TGS1Lint MissingVli, InvalidLength, Truncated, MissingCode, InvalidCode, TruncatedFamily;
  TGS1Lint MissingGcpVli, InvalidGcpLength, TruncatedGcp;  // the second and third only
};
// The last three stay glOk because the first purchase has no GCP of its own: only
// AdditionalPurchase reads them, and it picks the second or third set.
constexpr TPurchaseCodes kFirstPurchase{glCouponMissing1stPurchaseRequirementVli,
                                        glCouponInvalid1stPurchaseRequirementLength,
                                        glCouponTruncated1stPurchaseRequirement,
                                        glCouponMissing1stPurchaseRequirementCode,
                                        glCouponInvalid1stPurchaseRequirementCode,
                                        glCouponTruncated1stPurchaseFamilyCode,
                                        glOk,
                                        glOk,
                                        glOk};
constexpr TPurchaseCodes kSecondPurchase{glCouponMissing2ndPurchaseRequirementVli,
                                         glCouponInvalid2ndPurchaseRequirementLength,
                                         glCouponTruncated2ndPurchaseRequirement,
                                         glCouponMissing2ndPurchaseRequirementCode,
                                         glCouponInvalid2ndPurchaseRequirementCode,
                                         glCouponTruncated2ndPurchaseFamilyCode,
                                         glCouponMissing2ndPurchaseGcpVli,
                                         glCouponInvalid2ndPurchaseGcpLength,
                                         glCouponTruncated2ndPurchaseGcp};
constexpr TPurchaseCodes kThirdPurchase{glCouponMissing3rdPurchaseRequirementVli,
                                        glCouponInvalid3rdPurchaseRequirementLength,
                                        glCouponTruncated3rdPurchaseRequirement,
                                        glCouponMissing3rdPurchaseRequirementCode,
                                        glCouponInvalid3rdPurchaseRequirementCode,
                                        glCouponTruncated3rdPurchaseFamilyCode,
                                        glCouponMissing3rdPurchaseGcpVli,
                                        glCouponInvalid3rdPurchaseGcpLength,
                                        glCouponTruncated3rdPurchaseGcp};

// A length indicator of 1 to 5, that many digits, a code of 0 to 4 or 9,
// and a three-digit family code.
TGS1Lint PurchaseRequirement(TCoupon& C, const TPurchaseCodes& Codes) {
  // The digits 150123 make a whole requirement: length 1, the value 5, code 0 and family 123. The
  // tests for below zero tell data that has ended from a digit that is out of range, so they must
  // stand before the range tests.
  const int vli = C.Digit();
  if (vli < 0) return Codes.MissingVli;
  if (vli < 1 || vli > 5) return Codes.InvalidLength;
  if (!C.Take(static_cast<size_t>(vli))) return Codes.Truncated;
  const int code = C.Digit();
  if (code < 0) return Codes.MissingCode;
  if (code > 4 && code != 9) return Codes.InvalidCode;
  if (!C.Take(3)) return Codes.TruncatedFamily;
  return glOk;
}

// The part every coupon has: GCP, offer code, save value, first purchase.
TGS1Lint CouponPrimary(TCoupon& C) {
  int vli = C.Digit();
  if (vli < 0) return glCouponMissingGcpVli;
  if (vli > 6) return glCouponInvalidGcpLength;
  // The indicator counts digits beyond six, so 0 stands for a GCP of 6 digits and 6 for one of 12.
  // GCP and offer code are taken in one step and share one fault code.
  if (!C.Take(static_cast<size_t>(vli) + 6 + 6)) return glCouponTruncatedGcp;  // GCP, offer code
  if ((vli = C.Digit()) < 0) return glCouponMissingSaveValueVli;
  if (vli < 1 || vli > 5) return glCouponInvalidSaveValueLength;
  if (!C.Take(static_cast<size_t>(vli))) return glCouponTruncatedSaveValue;
  return PurchaseRequirement(C, kFirstPurchase);
}

// Optional fields 1 and 2, the second and third purchase requirements:
// the same fields, the second after its rules code. A GCP length of 9
// means the primary GCP applies, and no digits follow.
TGS1Lint AdditionalPurchase(TCoupon& C, bool Second) {
  if (Second) {
    const int rules = C.Digit();
    if (rules < 0) return glCouponMissingAdditionalPurchaseRulesCode;
    if (rules > 3) return glCouponInvalidAdditionalPurchaseRulesCode;
  }
  // From here the two fields differ only in the codes they report.
  const TPurchaseCodes& codes = Second ? kSecondPurchase : kThirdPurchase;
  const TGS1Lint lint = PurchaseRequirement(C, codes);
  if (lint != glOk) return lint;
  const int vli = C.Digit();
  if (vli < 0) return codes.MissingGcpVli;
  if (vli > 6 && vli != 9) return codes.InvalidGcpLength;
  // With 9 the field ends at its indicator; otherwise 6 to 12 digits of GCP follow.
  if (vli != 9 && !C.Take(static_cast<size_t>(vli) + 6)) return codes.TruncatedGcp;
  return glOk;
}

// Optional fields 3 and 4, the expiration and start dates; At keeps where
// the date starts.
TGS1Lint CouponDate(TCoupon& C, bool Expiration, size_t& At) {
  // Stored before anything is read, so that CouponCode can find the six digits again and compare
  // the two dates once both fields have been seen.
  At = C.At;
  if (!C.Take(6))
    return Expiration ? glCouponTooShortForExpirationDate : glCouponTooShortForStartDate;
  C.Offset = static_cast<int>(At);
  if (!ValidYYMMDD(C.D.substr(At, 6)))
    return Expiration ? glCouponInvalidExpirationDate : glCouponInvalidStartDate;
  return glOk;
}

// Optional field 9: save value code, the item it applies to, the store
// coupon and don't-multiply flags.
TGS1Lint CouponSaveValue(TCoupon& C) {
  // Four digits in a row, each told apart from missing data first. The store coupon flag is only
  // required to be there, with any digit accepted, while the other three have a range.
  const int saveCode = C.Digit();
  if (saveCode < 0) return glCouponMissingSaveValueCode;
  if (saveCode != 0 && saveCode != 1 && saveCode != 2 && saveCode != 5 && saveCode != 6)
    return glCouponInvalidSaveValueCode;
  const int applies = C.Digit();
  if (applies < 0) return glCouponMissingSaveValueAppliesToItem;
  if (applies > 2) return glCouponInvalidSaveValueAppliesToItem;
  if (C.Digit() < 0) return glCouponMissingStoreCouponFlag;
  const int dontMultiply = C.Digit();
  if (dontMultiply < 0) return glCouponMissingDontMultiplyFlag;
  if (dontMultiply > 1) return glCouponInvalidDontMultiplyFlag;
  return glOk;
}

// One optional field after its indicator (1 to 6 or 9); DateAt holds where
// the expiration and start dates start.
TGS1Lint CouponField(TCoupon& C, int Field, size_t (&DateAt)[2]) {
  // Field must have been checked by the caller: anything but 1 to 6 goes to the default, which is
  // meant for 9. Each branch consumes its field completely, so the cursor then stands on the next
  // indicator or at the end.
  int vli = 0;
  switch (Field) {
    case 1:
    case 2:
      return AdditionalPurchase(C, Field == 1);
    case 3:
    case 4:
      // Field 3 fills DateAt[0], the expiration, and field 4 fills DateAt[1], the start.
      return CouponDate(C, Field == 3, DateAt[Field - 3]);
    case 5:  // serial number
      if ((vli = C.Digit()) < 0) return glCouponMissingSerialNumberVli;
      // The serial number has six digits more than its indicator says, 6 to 15 in all.
      if (!C.Take(static_cast<size_t>(vli) + 6)) return glCouponTruncatedSerialNumber;
      return glOk;
    case 6:  // retailer GCP or GLN
      if ((vli = C.Digit()) < 0) return glCouponMissingRetailerGcpOrGlnVli;
      if (vli < 1 || vli > 7) return glCouponInvalidRetailerGcpOrGlnLength;
      if (!C.Take(static_cast<size_t>(vli) + 6)) return glCouponTruncatedRetailerGcpOrGln;
      return glOk;
    default:
      return CouponSaveValue(C);
  }
}

// North American Coupon Code, AI (8110).
TGS1Lint CouponCode(std::string_view D, int& Offset) {
  // Digits are settled for the whole value before the cursor is made, since its reads turn
  // characters into numbers without a test.
  if (NonDigitAt(D) >= 0) return Offset = NonDigitAt(D), glNonDigitCharacter;
  TCoupon c{D, 0, Offset};
  TGS1Lint lint = CouponPrimary(c);
  // The optional fields, each after its indicator, in ascending order.
  size_t dateAt[2] = {D.npos, D.npos};  // expiration, start
  // Each indicator must be greater than the one before it, which refuses a field given twice or
  // out of order. Starting from 0 also refuses indicator 0, and after field 9 nothing can follow.
  for (int last = 0; lint == glOk && c.Left();) {
    const int field = c.Digit();
    if (field <= last || (field > 6 && field != 9)) return glCouponUnknownOptionalField;
    last = field;
    lint = CouponField(c, field, dateAt);
  }
  if (lint != glOk) return lint;
  // Equal widths: the dates compare as strings (both in one century).
  if (dateAt[0] != D.npos && dateAt[1] != D.npos && D.substr(dateAt[0], 6) < D.substr(dateAt[1], 6))
    return Offset = static_cast<int>(dateAt[0]), glCouponExpirationBeforeStart;
  return glOk;
}

// The positive offer file coupon, AI (8112).
TGS1Lint CouponPosOffer(std::string_view D, int& Offset) {
  // Format code, funder ID, offer code and serial number are all required, and the value must end
  // there; unlike CouponCode there are no optional fields. The funder ID has 6 to 12 digits and
  // the serial number 6 to 15, each as its indicator plus six.
  if (NonDigitAt(D) >= 0) return Offset = NonDigitAt(D), glNonDigitCharacter;
  TCoupon c{D, 0, Offset};
  const int format = c.Digit();
  if (format < 0) return glCouponMissingFormatCode;
  if (format > 1) return glCouponInvalidFormatCode;
  int vli = c.Digit();
  if (vli < 0) return glCouponMissingFunderVli;
  if (vli > 6) return glCouponInvalidFunderLength;
  if (!c.Take(static_cast<size_t>(vli) + 6)) return glCouponTruncatedFunder;
  if (!c.Take(6)) return glCouponTruncatedOfferCode;
  if ((vli = c.Digit()) < 0) return glCouponMissingSerialNumberVli;
  if (!c.Take(static_cast<size_t>(vli) + 6)) return glCouponTruncatedSerialNumber;
  // Points at the first digit too many, which is where excess data is reported.
  Offset = static_cast<int>(c.At);
  return c.Left() ? glCouponExcessData : glOk;
}

// Digits no greater than Max, exactly Length of them.
TGS1Lint Coordinate(std::string_view D, long long Max, TGS1Lint BadLength, TGS1Lint Bad,
                    int& Offset) {
  if (D.size() != 10) return BadLength;
  if ((Offset = NonDigitAt(D)) >= 0) return glNonDigitCharacter;
  Offset = 0;
  // Number is no use here, as it is limited to nine digits and ten can exceed an int.
  long long value = 0;  // ten digits: never past long long
  for (const char c : D) value = value * 10 + (c - '0');
  return value > Max ? Bad : glOk;
}

// A single character of Allowed, or Lint.
TGS1Lint OneOf(std::string_view D, const char* Allowed, TGS1Lint Lint) {
  return D.size() == 1 && std::strchr(Allowed, D[0]) != nullptr ? glOk : Lint;
}

TGS1Lint HyphensLint(std::string_view D, int& Offset) {
  // Reports the first character that differs; an empty value has none and passes.
  for (size_t i = 0; i < D.size(); ++i)
    if (D[i] != '-') return Offset = static_cast<int>(i), glNotHyphen;
  return glOk;
}

TGS1Lint ImporterIndexLint(std::string_view D) {
  if (D.size() != 1) return glImporterIdxMustBeOneCharacter;
  return InCSET64(static_cast<unsigned char>(D[0])) ? glOk : glInvalidImportIdxCharacter;
}

// Digits only, then Refused (at offset 0) when Bad holds.
TGS1Lint DigitsLint(std::string_view D, bool Bad, TGS1Lint Refused, int& Offset) {
  // The caller works out Bad before the call, perhaps on text that is not a number, so the digit
  // test has to win: 0A7 is refused for its letter and not for its leading zero.
  if ((Offset = NonDigitAt(D)) >= 0) return glNonDigitCharacter;
  Offset = 0;
  return Bad ? Refused : glOk;
}

// Without the code list, what can be decided: 1 to 4 digits or capitals.
TGS1Lint PackageTypeLint(std::string_view D, int& Offset) {
  if (D.empty() || D.size() > 4) return glInvalidPackageType;
  for (size_t i = 0; i < D.size(); ++i)
    if (!IsDigit(static_cast<unsigned char>(D[i])) && !IsUpper(static_cast<unsigned char>(D[i])))
      return Offset = static_cast<int>(i), glInvalidPackageType;
  return glOk;
}

TGS1Lint PercentLint(std::string_view D, int& Offset) {
  // The two characters after a good '%' are visited again as ordinary ones, which does no harm
  // since neither can be a '%'. In %%41 the first '%' is refused, because what follows it is no
  // hexadecimal digit.
  for (size_t i = 0; i < D.size(); ++i)
    if (D[i] == '%' && (i + 2 >= D.size() || !IsHex(static_cast<unsigned char>(D[i + 1])) ||
                        !IsHex(static_cast<unsigned char>(D[i + 2]))))
      return Offset = static_cast<int>(i), glInvalidPercentSequence;
  return glOk;
}

}  // namespace

TGS1Lint RunGS1Linter(TGS1Linter Linter, std::string_view D, int& Offset) {
  // Starts at 0 so that a linter which returns a fault without setting a place reports the first
  // character. After glOk the value may be -1 and must not be used; CheckValue looks at it only
  // after a refusal.
  Offset = 0;
  switch (Linter) {
    // An unused linter slot in a row passes here, so CheckValue can run through a component's
    // whole list without looking for its end.
    case glNone:
    case glLinterCount:
      return glOk;
    case glCouponCode:
      return CouponCode(D, Offset);
    case glCouponPosOffer:
      return CouponPosOffer(D, Offset);
    case glCsum:
      return CheckDigitLint(D, Offset);
    case glCsumAlpha:
      return CheckPairLint(D, Offset);
    case glGcpPos1:
      return GcpLint(D, 0, Offset);
    case glGcpPos2:
      return GcpLint(D, 1, Offset);
    case glHasNonDigit:
      // The one case that turns the digit search round: finding a non-digit is what passes.
      return NonDigitAt(D) >= 0 ? glOk : glRequiresNonDigitCharacter;
    case glHh:
      return TwoDigits(D, 23, glHourTooShort, glHourTooLong, glIllegalHour, Offset);
    case glHhMi:
      return HourMinute(D, Offset);
    case glMi:
      return TwoDigits(D, 59, glMinuteTooShort, glMinuteTooLong, glIllegalMinute, Offset);
    case glSs:
      return TwoDigits(D, 59, glSecondTooShort, glSecondTooLong, glIllegalSecond, Offset);
    case glHyphen:
      return HyphensLint(D, Offset);
    case glIban:
      return IbanLint(D, Offset);
    case glImporterIdx:
      return ImporterIndexLint(D);
    case glIso3166:
      return NumericCode(kISO3166Numeric, D) ? glOk : glNotIso3166;
    case glIso3166999:
      // 999 is tested apart from the list and accepted whether or not the list holds it.
      return D == "999" || NumericCode(kISO3166Numeric, D) ? glOk : glNotIso3166Or999;
    case glIso3166Alpha2:
      return ListedAlpha2(D) ? glOk : glNotIso3166Alpha2;
    case glIso4217:
      return NumericCode(kISO4217Numeric, D) ? glOk : glNotIso4217;
    case glIso5218:
      return OneOf(D, "0129", glInvalidBiologicalSexCode);
    case glLatitude:
      return Coordinate(D, 1800000000, glLatitudeInvalidLength, glInvalidLatitude, Offset);
    case glLongitude:
      return Coordinate(D, 3600000000, glLongitudeInvalidLength, glInvalidLongitude, Offset);
    case glMediaType:
      return D.size() == 2 && NonDigitAt(D) < 0 ? glOk : glInvalidMediaType;
    case glNonZero:
      // The search finds nothing in 000, nor in an empty value, so both count as zero.
      return DigitsLint(D, D.find_first_not_of('0') == D.npos, glIllegalZeroValue, Offset);
    case glNoZeroPrefix:
      return DigitsLint(D, !D.empty() && D[0] == '0', glIllegalZeroPrefix, Offset);
    case glPackageType:
      return PackageTypeLint(D, Offset);
    case glPcEnc:
      return PercentLint(D, Offset);
    case glPieceOfTotal:
      return PieceOfTotal(D, Offset);
    case glPosInSeqSlash:
      return PositionInSequence(D, Offset);
    case glWinding:
      return OneOf(D, "019", glInvalidWindingDirection);
    case glYesNo:
      return OneOf(D, "01", glNotZeroOrOne);
    case glYyMmD0:
      return Date(D, 2, true, Offset);
    case glYyMmDd:
      return Date(D, 2, false, Offset);
    case glYyyyMmDd:
      return Date(D, 4, false, Offset);
    case glZero:
      return D.size() == 1 && D[0] == '0' ? glOk : glNotZero;
  }
  return glOk;
}

const char* GS1LinterName(TGS1Linter Linter) {
  // Indexed by the enumerator, with the empty first name for glNone. The assertion below checks
  // the number of names but not their order, so a new linter's name must go in at the same place
  // as its enumerator.
  static constexpr const char* kNames[] = {"",
                                           "couponcode",
                                           "couponposoffer",
                                           "csum",
                                           "csumalpha",
                                           "gcppos1",
                                           "gcppos2",
                                           "hasnondigit",
                                           "hh",
                                           "hhmi",
                                           "hyphen",
                                           "iban",
                                           "importeridx",
                                           "iso3166",
                                           "iso3166999",
                                           "iso3166alpha2",
                                           "iso4217",
                                           "iso5218",
                                           "latitude",
                                           "longitude",
                                           "mediatype",
                                           "mi",
                                           "nonzero",
                                           "nozeroprefix",
                                           "packagetype",
                                           "pcenc",
                                           "pieceoftotal",
                                           "posinseqslash",
                                           "ss",
                                           "winding",
                                           "yesno",
                                           "yymmd0",
                                           "yymmdd",
                                           "yyyymmdd",
                                           "zero"};
  static_assert(std::size(kNames) == glLinterCount);
  return Linter < glLinterCount ? kNames[Linter] : "";
}

namespace {

// One phrase per code, in the enumeration's order, each row naming its code.
struct TLintPhrase {
  // Kept beside the phrase only so that PhrasesInOrder can compare it with the index; the lookup
  // goes by index and does not read it.
  TGS1Lint Lint;
  const char* Phrase;
};
// GS1ErrorMessage puts the refused component in front, so each phrase has to read on from it, as
// in "1332 has an hour above 23" for other digits.
constexpr TLintPhrase kLintPhrases[] = {
    {glOk, "is fine"},
    {glNonDigitCharacter, "holds a character that is not a digit"},
    {glIncorrectCheckDigit, "has a wrong check digit"},
    {glTooShortForCheckDigit, "is too short for a check digit"},
    {glIncorrectCheckPair, "has a wrong check character pair"},
    {glTooShortForCheckPair, "is too short for a check character pair"},
    {glTooLongForCheckPairImplementation, "is too long for a check character pair"},
    {glInvalidCset82Character, "holds a character outside GS1's 82-character set"},
    {glInvalidGcpPrefix, "does not start with a GS1 Company Prefix"},
    {glTooShortForGcp, "is too short to start with a GS1 Company Prefix"},
    {glRequiresNonDigitCharacter, "holds digits only, and needs another character"},
    {glHourTooShort, "is too short for an hour HH"},
    {glHourTooLong, "is too long for an hour HH"},
    {glIllegalHour, "has an hour above 23"},
    {glHourWithMinuteTooShort, "is too short for a time HHMI"},
    {glHourWithMinuteTooLong, "is too long for a time HHMI"},
    {glMinuteTooShort, "is too short for minutes MI"},
    {glMinuteTooLong, "is too long for minutes MI"},
    {glIllegalMinute, "has a minute above 59"},
    {glSecondTooShort, "is too short for seconds SS"},
    {glSecondTooLong, "is too long for seconds SS"},
    {glIllegalSecond, "has a second above 59"},
    {glNotHyphen, "is not a hyphen"},
    {glIncorrectIbanChecksum, "has a wrong IBAN checksum"},
    {glIbanTooShort, "is too short for an IBAN"},
    {glIbanTooLong, "is too long for an IBAN"},
    {glInvalidIbanCharacter, "holds a character an IBAN cannot have there"},
    {glIllegalIbanCountryCode, "does not start with an ISO 3166 country code"},
    {glInvalidImportIdxCharacter, "is not an importer index character"},
    {glImporterIdxMustBeOneCharacter, "is not one character, as an importer index is"},
    {glNotIso3166Or999, "is neither an ISO 3166 country code nor 999"},
    {glNotIso3166, "is not an ISO 3166 country code"},
    {glNotIso3166Alpha2, "is not an ISO 3166 two-letter country code"},
    {glNotIso4217, "is not an ISO 4217 currency code"},
    {glInvalidBiologicalSexCode, "is not an ISO/IEC 5218 sex code (0, 1, 2 or 9)"},
    {glLatitudeInvalidLength, "is not 10 digits, as a latitude is"},
    {glInvalidLatitude, "is a latitude above 1800000000"},
    {glLongitudeInvalidLength, "is not 10 digits, as a longitude is"},
    {glInvalidLongitude, "is a longitude above 3600000000"},
    {glInvalidMediaType, "is not an AIDC media type"},
    {glIllegalZeroValue, "is zero"},
    {glIllegalZeroPrefix, "starts with a zero"},
    {glInvalidPackageType, "is not a package type code"},
    {glInvalidPercentSequence, "has '%' without two hexadecimal digits"},
    {glInvalidLengthForPieceOfTotal, "is not of even length, as a piece of total is"},
    {glZeroPieceNumber, "has piece number zero"},
    {glZeroTotalPieces, "has zero pieces in total"},
    {glPieceNumberExceedsTotal, "has a piece number above the total"},
    {glPositionInSequenceMalformed, "is not a position <pos>/<end>"},
    {glPositionExceedsEnd, "has a position after its end"},
    {glInvalidWindingDirection, "is not a winding direction (0, 1 or 9)"},
    {glNotZeroOrOne, "is neither 0 nor 1"},
    {glDateTooShort, "is too short for a date"},
    {glDateTooLong, "is too long for a date"},
    {glIllegalMonth, "has no such month"},
    {glIllegalDay, "has no such day in its month"},
    {glNotZero, "is not 0"},
    {glCouponMissingGcpVli, "lacks the GCP length indicator"},
    {glCouponInvalidGcpLength, "has a GCP length indicator above 6"},
    {glCouponTruncatedGcp, "ends within the GCP or offer code"},
    {glCouponMissingSaveValueVli, "lacks the save value length indicator"},
    {glCouponInvalidSaveValueLength, "has a save value length indicator outside 1 to 5"},
    {glCouponTruncatedSaveValue, "ends within the save value"},
    {glCouponMissing1stPurchaseRequirementVli, "lacks the purchase requirement length indicator"},
    {glCouponInvalid1stPurchaseRequirementLength,
     "has a purchase requirement length indicator outside 1 to 5"},
    {glCouponTruncated1stPurchaseRequirement, "ends within the purchase requirement"},
    {glCouponMissing1stPurchaseRequirementCode, "lacks the purchase requirement code"},
    {glCouponInvalid1stPurchaseRequirementCode,
     "has a purchase requirement code outside 0 to 4 and 9"},
    {glCouponTruncated1stPurchaseFamilyCode, "ends within the purchase family code"},
    {glCouponMissingAdditionalPurchaseRulesCode, "lacks the additional purchase rules code"},
    {glCouponInvalidAdditionalPurchaseRulesCode, "has an additional purchase rules code above 3"},
    {glCouponMissing2ndPurchaseRequirementVli,
     "lacks the second purchase requirement length indicator"},
    {glCouponInvalid2ndPurchaseRequirementLength,
     "has a second purchase requirement length indicator outside 1 to 5"},
    {glCouponTruncated2ndPurchaseRequirement, "ends within the second purchase requirement"},
    {glCouponMissing2ndPurchaseRequirementCode, "lacks the second purchase requirement code"},
    {glCouponInvalid2ndPurchaseRequirementCode,
     "has a second purchase requirement code outside 0 to 4 and 9"},
    {glCouponTruncated2ndPurchaseFamilyCode, "ends within the second purchase family code"},
    {glCouponMissing2ndPurchaseGcpVli, "lacks the second purchase GCP length indicator"},
    {glCouponInvalid2ndPurchaseGcpLength,
     "has a second purchase GCP length indicator outside 0 to 6 and 9"},
    {glCouponTruncated2ndPurchaseGcp, "ends within the second purchase GCP"},
    {glCouponMissing3rdPurchaseRequirementVli,
     "lacks the third purchase requirement length indicator"},
    {glCouponInvalid3rdPurchaseRequirementLength,
     "has a third purchase requirement length indicator outside 1 to 5"},
    {glCouponTruncated3rdPurchaseRequirement, "ends within the third purchase requirement"},
    {glCouponMissing3rdPurchaseRequirementCode, "lacks the third purchase requirement code"},
    {glCouponInvalid3rdPurchaseRequirementCode,
     "has a third purchase requirement code outside 0 to 4 and 9"},
    {glCouponTruncated3rdPurchaseFamilyCode, "ends within the third purchase family code"},
    {glCouponMissing3rdPurchaseGcpVli, "lacks the third purchase GCP length indicator"},
    {glCouponInvalid3rdPurchaseGcpLength,
     "has a third purchase GCP length indicator outside 0 to 6 and 9"},
    {glCouponTruncated3rdPurchaseGcp, "ends within the third purchase GCP"},
    {glCouponTooShortForExpirationDate, "ends within the expiration date"},
    {glCouponInvalidExpirationDate, "has an expiration date that is no date"},
    {glCouponTooShortForStartDate, "ends within the start date"},
    {glCouponInvalidStartDate, "has a start date that is no date"},
    {glCouponExpirationBeforeStart, "expires before it starts"},
    {glCouponMissingSerialNumberVli, "lacks the serial number length indicator"},
    {glCouponTruncatedSerialNumber, "ends within the serial number"},
    {glCouponMissingRetailerGcpOrGlnVli, "lacks the retailer GCP/GLN length indicator"},
    {glCouponInvalidRetailerGcpOrGlnLength,
     "has a retailer GCP/GLN length indicator outside 1 to 7"},
    {glCouponTruncatedRetailerGcpOrGln, "ends within the retailer GCP/GLN"},
    {glCouponMissingSaveValueCode, "lacks the save value code"},
    {glCouponInvalidSaveValueCode, "has a save value code other than 0, 1, 2, 5 and 6"},
    {glCouponMissingSaveValueAppliesToItem, "lacks the item the save value applies to"},
    {glCouponInvalidSaveValueAppliesToItem, "has a save value applying to an item above 2"},
    {glCouponMissingStoreCouponFlag, "lacks the store coupon flag"},
    {glCouponMissingDontMultiplyFlag, "lacks the don't-multiply flag"},
    {glCouponInvalidDontMultiplyFlag, "has a don't-multiply flag other than 0 and 1"},
    {glCouponMissingFormatCode, "lacks the format code"},
    {glCouponInvalidFormatCode, "has a format code other than 0 and 1"},
    {glCouponMissingFunderVli, "lacks the funder ID length indicator"},
    {glCouponInvalidFunderLength, "has a funder ID length indicator above 6"},
    {glCouponTruncatedFunder, "ends within the funder ID"},
    {glCouponTruncatedOfferCode, "ends within the offer code"},
    {glCouponExcessData, "goes on past the serial number"},
    {glCouponUnknownOptionalField, "has an optional field out of order or unknown"},
};

// Checks position and number together: a code added to the enumeration without its phrase, or in
// another place, stops the build instead of shifting the later messages.
constexpr bool PhrasesInOrder() {
  for (size_t i = 0; i < std::size(kLintPhrases); ++i)
    if (kLintPhrases[i].Lint != i) return false;
  return std::size(kLintPhrases) == glLintCount;
}
static_assert(PhrasesInOrder(), "a phrase for every lint code, in order");

}  // namespace

const char* GS1LintPhrase(TGS1Lint Lint) {
  // The bound is tested first, so a number outside the enumeration gets a general phrase and not a
  // read past the table.
  return Lint < glLintCount ? kLintPhrases[Lint].Phrase : "is refused";
}

namespace {

// A value as written, one entry per character after unescaping.
struct TValueChar {
  // For an escaped bracket this is the bracket alone, and Position is that of the backslash before
  // it, so a fault points at where the character starts in the text.
  char16_t Code;
  int32_t Position;  // in the text
  // Set for an unescaped ')' in a value. The walk lets it through as a character, and
  // CheckCharacter refuses it at its place.
  bool StrayBracket;
};

struct TFault {
  // geNone means the check passed, which is why a default TFault serves as success.
  TGS1Error Error = geNone;
  int32_t Position = 0;
  char Expected = 0;
  char Found = 0;
  int32_t Needed = 0;  // geTooShort: the length that completes the component
  TGS1Linter Linter = glNone;
  TGS1Lint Lint = glOk;
  std::string Component;
};

// The refusal of a linter as a reason: check digits, dates, times and
// percent-encoding keep their own; the rest is content out of range.
TGS1Error ErrorOfLint(TGS1Linter Linter, TGS1Lint Lint) {
  // The linter decides only for a non-digit: from the two coupon linters it counts as content out
  // of range, from the others as geNotDigit. The lint code itself is kept beside the reason, so
  // the message can still say what was wrong.
  switch (Lint) {
    case glIncorrectCheckDigit:
      return geCheckDigit;
    case glIllegalMonth:
    case glIllegalDay:
      return geBadDate;
    case glIllegalHour:
    case glIllegalMinute:
    case glIllegalSecond:
      return geBadTime;
    case glInvalidPercentSequence:
      return geBadPercent;
    case glNonDigitCharacter:
      return Linter == glCouponCode || Linter == glCouponPosOffer ? geOutOfRange : geNotDigit;
    default:
      return geOutOfRange;
  }
}

TFault Fault(TGS1Error Error, int32_t Position) {
  TFault fault;
  fault.Error = Error;
  fault.Position = Position;
  return fault;
}

TFault CheckCharacter(TGS1CharSet Set, const TValueChar& C) {
  // Comes before the character sets because ')' belongs to CSET 82 and would pass there unnoticed.
  if (C.StrayBracket) return Fault(geStrayBracket, C.Position);
  switch (Set) {
    case gsN:
      return IsDigit(C.Code) ? TFault{} : Fault(geNotDigit, C.Position);
    case gsX:
      return InCSET82(C.Code) ? TFault{} : Fault(geNotCSET82, C.Position);
    case gsY:
      return InCSET39(C.Code) ? TFault{} : Fault(geNotCSET39, C.Position);
    case gsZ:
      return InCSET64(C.Code) ? TFault{} : Fault(geNotCSET64, C.Position);
  }
  return {};
}

// CSET 64 holds base64url, which may end in one or two '=' of padding.
bool IsPadding(TGS1CharSet Set, const std::vector<TValueChar>& Value, int Index) {
  // Accepts '=' only among the last two characters, with nothing but '=' after it, and not as the
  // first. So ab== passes from index 2 on, a=b fails since a letter follows, and a=== fails at
  // index 1.
  const int length = static_cast<int>(Value.size());
  if (Set != gsZ || Index == 0 || Index < length - 2) return false;
  for (int i = Index; i < length; ++i)
    if (Value[static_cast<size_t>(i)].Code != u'=') return false;
  return true;
}

// The value against the row's components, from the left: characters,
// length, then each linter in the order the dictionary names them. End is
// the index just past the value in the text.
TFault CheckValue(const TGS1AI& Row, const std::vector<TValueChar>& Value, int32_t End) {
  // Works in two passes and returns the first fault. The first deals the value out to the
  // components, each taking as many characters as its Max allows; the second lints each part. A
  // wrong length or character is thus reported ahead of a wrong check digit, and the linters see
  // only parts of proper form.
  const int length = static_cast<int>(Value.size());
  // The form first (characters and lengths of every component), then the
  // content, linter by linter.
  struct TTaken {
    const TGS1Component* Part;
    int At;
    int Length;
  };
  std::vector<TTaken> taken;
  int at = 0;
  for (const TGS1Component& part : Row.Components) {
    // A component with Max 0 marks the end of the row's list.
    if (part.Max == 0) break;
    const int left = length - at;
    // An optional component may be missing entirely, but once a character is left for it, its Min
    // applies as to any other.
    if (left == 0 && part.Optional) break;
    const int take = left < part.Max ? left : part.Max;
    for (int i = at; i < at + take; ++i) {
      const TFault fault = CheckCharacter(part.Set, Value[static_cast<size_t>(i)]);
      // CheckCharacter refuses '=' in CSET 64, and the padding rule then takes that refusal back
      // where '=' may stand.
      if (fault.Error != geNone && !IsPadding(part.Set, Value, i)) return fault;
    }
    if (take < part.Min) {
      TFault fault = Fault(geTooShort, End);
      // Counted from the start of the value: with 6 characters taken already and a component of at
      // least 2, the message asks for 8.
      fault.Needed = at + part.Min;
      return fault;
    }
    taken.push_back({&part, at, take});
    at += take;
  }
  // The components are used up and characters remain; the first of them is the one reported.
  if (at < length) return Fault(geTooLong, Value[static_cast<size_t>(at)].Position);
  for (const TTaken& t : taken) {
    std::string component;
    // Narrowing loses nothing here, because the pass above let through ASCII characters only.
    for (int i = t.At; i < t.At + t.Length; ++i)
      component += static_cast<char>(Value[static_cast<size_t>(i)].Code);
    for (const TGS1Linter linter : t.Part->Linters) {
      int offset = 0;
      const TGS1Lint lint = RunGS1Linter(linter, component, offset);
      if (lint == glOk) continue;
      // A linter that ran out of data may point one past the component, and no character stands
      // there to take a position from.
      offset = std::clamp(offset, 0, t.Length - 1);
      TFault fault =
          Fault(ErrorOfLint(linter, lint), Value[static_cast<size_t>(t.At + offset)].Position);
      if (lint == glIncorrectCheckDigit) {
        // The digit is worked out again for the message, since the linter reports only that it was
        // wrong.
        fault.Expected = GS1CheckDigit(std::string_view(component).substr(0, component.size() - 1));
        fault.Found = component.back();
      }
      fault.Linter = linter;
      fault.Lint = lint;
      fault.Component = component;
      return fault;
    }
  }
  return {};
}

void LengthsOf(const TGS1AI& Row, int32_t& Min, int32_t& Max) {
  // Min leaves out optional components while Max counts them, giving the shortest and longest
  // value of the whole row. Walk uses Max to stop copying and both to word a length fault.
  Min = Max = 0;
  for (const TGS1Component& part : Row.Components) {
    if (!part.Optional) Min += part.Min;
    Max += part.Max;
  }
}

// Data stays empty in a refusal, and the fields not set here keep their defaults unless the caller
// fills them in.
TGS1Result Refuse(TGS1Error Error, size_t Position, std::string AI = {}) {
  TGS1Result result;
  result.Error = Error;
  result.Position = static_cast<int32_t>(Position);
  result.AI = std::move(AI);
  return result;
}

// An AI of a checked string, its plain value and where its AI starts.
struct TElement {
  std::string AI;
  std::string Value;
  int32_t Position;
};

// Whether AI matches a pattern of req= or ex=: the same length, 'n' any
// digit.
bool Matches(std::string_view Pattern, std::string_view AI) {
  // A pattern 392n matches 3920 to 3929 and, being of another length, neither 392 nor 39201.
  if (Pattern.size() != AI.size()) return false;
  for (size_t i = 0; i < AI.size(); ++i)
    if (Pattern[i] != 'n' && Pattern[i] != AI[i]) return false;
  return true;
}

template <typename F>
void Split(std::string_view Text, char By, F&& Each) {
  // Calls Each at least once, with an empty piece for an empty text, and a separator at the end
  // gives an empty last piece. The pieces are views into Text and live no longer than it does.
  size_t start = 0;
  while (true) {
    const size_t end = Text.find(By, start);
    Each(Text.substr(start, end == Text.npos ? Text.npos : end - start));
    if (end == Text.npos) return;
    start = end + 1;
  }
}

// Turns 02+37 with the joint " with " into "(02) with (37)", as the message for a missing AI needs
// it.
std::string Bracketed(std::string_view Patterns, const char* Joint) {
  std::string out;
  Split(Patterns, '+', [&](std::string_view p) {
    out += (out.empty() ? "(" : std::string(Joint) + "(") + std::string(p) + ")";
  });
  return out;
}

// req= and ex= over the whole string, AI by AI from the left.
TGS1Result CheckAssociations(const std::vector<TElement>& Elements) {
  // Gives the first element whose AI matches. The exception lets an exclusion pattern that covers
  // the AI's own number pass over that AI. The cast on the last return gives the lambda one return
  // type.
  auto present = [&](std::string_view pattern, const std::string* except) {
    for (const TElement& e : Elements)
      if ((except == nullptr || e.AI != *except) && Matches(pattern, e.AI)) return &e;
    return static_cast<const TElement*>(nullptr);
  };
  for (const TElement& e : Elements) {
    // Dereferenced without a test: the elements come from Walk, which refuses an AI that has no
    // row.
    const TGS1AI& row = *FindGS1AI(e.AI);
    // Each entry is a demand of its own and all must be met. Within one, commas separate
    // alternatives and '+' joins AIs needed together, so 01,02+37 is met by 01 alone or by 02 and
    // 37 both.
    for (const char* req : row.Req) {
      if (req == nullptr) break;
      bool met = false;
      int groups = 0;
      Split(req, ',', [&](std::string_view group) {
        ++groups;
        bool all = true;
        Split(group, '+', [&](std::string_view p) { all = all && present(p, nullptr) != nullptr; });
        met = met || all;
      });
      if (met) continue;
      TGS1Result result = Refuse(geMissingAI, static_cast<size_t>(e.Position), e.AI);
      std::string other;
      Split(req, ',', [&](std::string_view group) {
        other += (other.empty() ? "" : ", ") + Bracketed(group, " with ");
      });
      // One group is named as it is; with several, the message has to say that any one of them
      // will do.
      result.Other = groups > 1 ? "one of " + other : other;
      return result;
    }
    for (const char* ex : row.Ex) {
      if (ex == nullptr) break;
      const TElement* found = nullptr;
      Split(ex, ',', [&](std::string_view p) {
        // Keeps the first match, so the message names the excluded AI for the earliest pattern in
        // the list that applies.
        if (found == nullptr) found = present(p, &e.AI);
      });
      if (found == nullptr) continue;
      TGS1Result result = Refuse(geExcludedAI, static_cast<size_t>(e.Position), e.AI);
      result.Other = "(" + found->AI + ")";
      return result;
    }
  }
  return {};
}

// The walk through an element string; Elements receives each AI once.
TGS1Result Walk(const std::u16string& Text, uint32_t Options, std::vector<TElement>* Elements) {
  // Takes one bracketed AI and its value per turn, checks the value against the row and appends
  // both to the data. The first fault ends the walk. Associations are checked only after the last
  // element, since an AI may need one that comes later in the text.
  const size_t n = Text.size();
  if (n == 0) return Refuse(geEmpty, 0);
  if (Text[0] != u'(') return Refuse(geNoAI, 0);

  TByteArray data;
  // Tells whether the element before this one needs an end mark, which is written only when
  // another element follows.
  bool separatorDue = false;
  std::vector<TElement> elements;
  // AI -> its index in elements, for AIs given twice.
  std::map<std::string, size_t> seen;
  size_t i = 0;
  while (i < n) {
    // Text[i] is '('.
    const size_t open = i;
    size_t close = open + 1;
    while (close < n && IsDigit(Text[close])) ++close;
    if (close == n || Text[close] != u')') {
      // Looking on to the next bracket tells the two faults apart: (1a) does close, so the AI is
      // bad, at index 2, while (10 and (10(21) are unclosed, at their '('.
      const size_t bracket = Text.find_first_of(u"()", close);
      if (bracket == std::u16string::npos || Text[bracket] == u'(')
        return Refuse(geUnclosedAI, open);
      return Refuse(geBadAI, close);
    }
    // The brackets hold digits only at this point, so the length is all that is left to check
    // before the lookup.
    if (close - open - 1 < 2 || close - open - 1 > 4) return Refuse(geBadAI, open + 1);
    const std::string ai(Text.begin() + static_cast<std::ptrdiff_t>(open + 1),
                         Text.begin() + static_cast<std::ptrdiff_t>(close));
    const TGS1AI* row = FindGS1AI(ai);
    if (row == nullptr) return Refuse(geUnknownAI, open + 1, ai);

    // One character past the longest value is enough to refuse it, and
    // keeps a pasted megabyte from being copied.
    int32_t minLength = 0, maxLength = 0;
    LengthsOf(*row, minLength, maxLength);
    std::vector<TValueChar> value;
    std::string plain;
    i = close + 1;
    // Stops at an unescaped '(' or one character beyond the longest value. In the second case i
    // may stand inside the value, but CheckValue then finds a fault and the walk ends, so a new
    // turn still begins at '('.
    while (i < n && Text[i] != u'(' && static_cast<int32_t>(value.size()) <= maxLength) {
      // Only a backslash directly before a bracket is an escape; any other stays as a character of
      // the value and is left to the character set to judge.
      const bool escaped =
          Text[i] == u'\\' && i + 1 < n && (Text[i + 1] == u'(' || Text[i + 1] == u')');
      const char16_t code = escaped ? Text[i + 1] : Text[i];
      value.push_back({code, static_cast<int32_t>(i), !escaped && code == u')'});
      plain += static_cast<char>(code);
      i += escaped ? 2 : 1;
    }
    if (value.empty()) return Refuse(geEmptyValue, i, ai);
    const TFault fault = CheckValue(*row, value, static_cast<int32_t>(i));
    if (fault.Error != geNone) {
      TGS1Result result = Refuse(fault.Error, static_cast<size_t>(fault.Position), ai);
      if (fault.Error == geTooShort || fault.Error == geTooLong) {
        // For a value that is too short, the least length is that of the component where it ended,
        // which can include an optional component already begun.
        result.MinLength = fault.Error == geTooShort ? fault.Needed : minLength;
        result.MaxLength = maxLength;
      }
      result.Expected = fault.Expected;
      result.Found = fault.Found;
      result.Linter = fault.Linter;
      result.Lint = fault.Lint;
      result.Component = fault.Component;
      return result;
    }
    // An AI given again with the same value is accepted: it is not added to the elements a second
    // time, though its data is still written below. A different value is refused at the second AI.
    const auto previous = seen.find(ai);
    if (previous == seen.end()) {
      seen.emplace(ai, elements.size());
      elements.push_back({ai, plain, static_cast<int32_t>(open + 1)});
    } else if (elements[previous->second].Value != plain) {
      return Refuse(geRepeatedAI, open + 1, ai);
    }

    // With 10 as an AI that is not predefined in length, (10)ABC(21)5 becomes 10ABC, the byte
    // 0x1D, then 215. Without the mark a reader could not tell where ABC ends.
    if (separatorDue) data.push_back(0x1D);
    data.insert(data.end(), ai.begin(), ai.end());
    data.insert(data.end(), plain.begin(), plain.end());
    separatorDue = !row->Predefined;
  }
  // The option leaves out only the rules between AIs; the values have been checked in either case.
  if ((Options & goNoAssociations) == 0) {
    TGS1Result associations = CheckAssociations(elements);
    if (associations.Error != geNone) return associations;
  }
  // Handed over only on success; after a refusal the caller's vector is as it was.
  if (Elements != nullptr) *Elements = std::move(elements);
  TGS1Result result;
  result.Data = std::move(data);
  return result;
}

// ---------------------------------------------------------------- Digital Link

bool Unreserved(char C) {
  return IsDigit(static_cast<unsigned char>(C)) || IsUpper(static_cast<unsigned char>(C)) ||
         IsLower(static_cast<unsigned char>(C)) || C == '-' || C == '.' || C == '_' || C == '~';
}

// Keeps letters, digits and - . _ ~ and writes each other byte as '%' and two capital hexadecimal
// digits, so a slash in a value becomes %2F and cannot be taken for the end of a path segment.
std::string PercentEncode(std::string_view Data) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : Data) {
    if (Unreserved(c)) {
      out += c;
    } else {
      // Made unsigned before the shift: a negative char would otherwise give an index outside
      // kHex.
      const auto b = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

// %XX to their bytes; false for a '%' without two hexadecimal digits (At
// then names it).
bool PercentDecode(std::string_view Text, std::string& Out, size_t& At) {
  // After a refusal Out holds what was decoded up to the bad '%', so callers must go by the return
  // value.
  Out.clear();
  for (size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] != '%') {
      Out += Text[i];
      continue;
    }
    if (i + 2 >= Text.size() || !IsHex(static_cast<unsigned char>(Text[i + 1])) ||
        !IsHex(static_cast<unsigned char>(Text[i + 2]))) {
      At = i;
      return false;
    }
    Out += static_cast<char>(HexValue(Text[i + 1]) * 16 + HexValue(Text[i + 2]));
    // Steps over the two digits; the loop's own increment passes the '%'.
    i += 2;
  }
  return true;
}

bool IsPcEnc(const TGS1AI& Row) {
  for (const TGS1Component& c : Row.Components)
    for (const TGS1Linter l : c.Linters)
      if (l == glPcEnc) return true;
  return false;
}

// The qualifier sequences of a key: "22,10,21|235" as {{22,10,21},{235}}.
std::vector<std::vector<std::string>> Alternatives(const char* DLKey) {
  std::vector<std::vector<std::string>> out;
  // A key without qualifiers gives one empty sequence and not an empty list, so that callers can
  // index the result and a path of the key alone still has a candidate.
  if (DLKey == nullptr || *DLKey == 0) return {{}};
  Split(DLKey, '|', [&](std::string_view a) {
    out.emplace_back();
    Split(a, ',', [&](std::string_view q) { out.back().emplace_back(q); });
  });
  return out;
}

bool IsDLKey(std::string_view AI) {
  // The pointer marks a key, and the text behind it lists the qualifiers; a key that takes none
  // has an empty text, not null.
  const TGS1AI* row = FindGS1AI(AI);
  return row != nullptr && row->DLKey != nullptr;
}

// "http://" or "https://" and a host: the length of that stem, or 0.
size_t StemLength(std::string_view Text) {
  size_t scheme = 0;
  if (Text.substr(0, 7) == "http://") scheme = 7;
  if (Text.substr(0, 8) == "https://") scheme = 8;
  if (scheme == 0) return 0;
  size_t end = scheme;
  while (end < Text.size() && Text[end] != '/' && Text[end] != '?' && Text[end] != '#') ++end;
  return end > scheme ? end : 0;
}

}  // namespace

std::span<const TGS1AI> GS1AIs() { return kAIs; }

const TGS1AI* FindGS1AI(std::string_view AI) {
  // The last row starting at or before AI is the only one that can hold it.
  const auto after =
      std::upper_bound(std::begin(kAIs), std::end(kAIs), AI,
                       [](std::string_view ai, const TGS1AI& row) { return ai < row.First; });
  // AI sorts before the first row, as an empty text does, so there is no row before it to look at.
  if (after == std::begin(kAIs)) return nullptr;
  const TGS1AI& row = *(after - 1);
  // For a row from 3100 to 3105, 3103 is found and 3107 lies past Last. The length test turns away
  // 31035, which sorts inside the range without being one of its AIs.
  return AI.size() == std::strlen(row.First) && AI <= row.Last ? &row : nullptr;
}

char GS1CheckDigit(std::string_view Digits) {
  // Weights alternate 3, 1, 3 from the rightmost digit, and 4 - weight switches between them. For
  // 12 the sum is 2 * 3 + 1 = 7 and the digit 3.
  int sum = 0, weight = 3;
  for (auto it = Digits.rbegin(); it != Digits.rend(); ++it) {
    // Returns the null character, not '0', so that bad input differs from a real check digit of
    // zero.
    if (*it < '0' || *it > '9') return 0;
    sum += (*it - '0') * weight;
    weight = 4 - weight;
  }
  // The outer remainder turns 10 into 0 when the sum is already a multiple of ten.
  return static_cast<char>('0' + (10 - sum % 10) % 10);
}

TGS1Result ParseGS1(const std::u16string& Text, uint32_t Options) {
  return Walk(Text, Options, nullptr);
}

TGS1Result GS1DigitalLinkURI(const std::u16string& ElementString, std::string_view Stem,
                             std::string& URI, uint32_t Options) {
  // Emptied first and left empty by each refusal below, so a caller finds either a whole URI or
  // none.
  URI.clear();
  // Slashes at the end are dropped because the path brings its own. A stem of scheme and slashes
  // alone loses those too and then fails the StemLength test.
  std::string stem(Stem.empty() ? std::string_view(kDefaultStem) : Stem);
  while (!stem.empty() && stem.back() == '/') stem.pop_back();
  // A '?' or '#' in the stem would make the path appended later part of a query or fragment, and
  // characters outside printable ASCII cannot stand in a URI.
  for (const char c : stem)
    if (c <= ' ' || c > '~' || c == '?' || c == '#') return Refuse(geDLBadStem, 0);
  if (StemLength(stem) == 0) return Refuse(geDLBadStem, 0);

  std::vector<TElement> elements;
  TGS1Result result = Walk(ElementString, Options, &elements);
  if (result.Error != geNone) return result;

  const TElement* key = nullptr;
  for (const TElement& e : elements) {
    if (!IsDLKey(e.AI)) continue;
    // A URI has one primary key. Repeats of the same AI do not count as a second one, because Walk
    // lists each AI once.
    if (key != nullptr) {
      TGS1Result two = Refuse(geDLTwoKeys, static_cast<size_t>(e.Position), e.AI);
      two.Other = "(" + key->AI + ")";
      return two;
    }
    key = &e;
  }
  if (key == nullptr) return Refuse(geDLNoKey, 0);

  // The qualifier sequence that takes most of the qualifiers present (the
  // first of equals); the others must be attributes.
  const auto alternatives = Alternatives(FindGS1AI(key->AI)->DLKey);
  auto has = [&](const std::string& ai) {
    return std::any_of(elements.begin(), elements.end(),
                       [&](const TElement& e) { return e.AI == ai; });
  };
  size_t best = 0, bestCount = 0;
  for (size_t a = 0; a < alternatives.size(); ++a) {
    const size_t count =
        static_cast<size_t>(std::count_if(alternatives[a].begin(), alternatives[a].end(), has));
    // The strict comparison keeps the earlier sequence on a tie, and sequence 0 when no qualifier
    // is present.
    if (count > bestCount) best = a, bestCount = count;
  }
  const std::vector<std::string>& path = alternatives[best];

  auto value = [&](const TElement& e) {
    std::string data = e.Value;
    size_t at = 0;
    // A pcenc value arrives already encoded. Decoding it first keeps %2F as %2F; encoding it
    // directly would give %252F.
    if (IsPcEnc(*FindGS1AI(e.AI))) PercentDecode(e.Value, data, at);  // checked by pcenc
    return PercentEncode(data);
  };
  // From here on URI holds text, so the refusal further down has to clear it.
  URI = stem + "/" + key->AI + "/" + value(*key);
  // Goes by the sequence and not by the element string, since qualifiers have a fixed order in the
  // path whatever order they were given in.
  for (const std::string& q : path)
    for (const TElement& e : elements)
      if (e.AI == q) URI += "/" + q + "/" + value(e);
  std::string query;
  for (const TElement& e : elements) {
    // The key is recognised by its address, as it points into this same vector. What is neither
    // key nor qualifier goes into the query, in the order of the element string.
    if (&e == key || std::find(path.begin(), path.end(), e.AI) != path.end()) continue;
    if (!FindGS1AI(e.AI)->DLAttribute) {
      URI.clear();
      return Refuse(geDLNotAttribute, static_cast<size_t>(e.Position), e.AI);
    }
    query += (query.empty() ? "?" : "&") + e.AI + "=" + value(e);
  }
  URI += query;
  // Replaces the element string's data that Walk left here: the bytes to encode are those of the
  // URI.
  result.Data.assign(URI.begin(), URI.end());
  return result;
}

bool LooksLikeGS1DigitalLink(const std::u16string& Text) {
  // Eight characters are enough for the longer scheme, so a long text is not copied or searched.
  // Only the scheme is looked at; whether the rest is a link is for ParseGS1DigitalLink to find.
  const std::u16string head = Text.substr(0, 8);
  return head.rfind(u"http://", 0) == 0 || head.rfind(u"https://", 0) == 0;
}

namespace {

// A path segment of a URI and where it starts.
using TSegment = std::pair<std::string, size_t>;

std::vector<TSegment> PathSegments(const std::string& Text, size_t Stem, size_t Question) {
  std::vector<TSegment> segments;
  // At the top of each turn, at is the index of a slash. A path /01/123 gives the segments 01 and
  // 123, and a slash at the end adds an empty one, which changes whether the count is even.
  for (size_t at = Stem; at < Question;) {
    const size_t end = std::min(Text.find('/', at + 1), Question);
    segments.emplace_back(Text.substr(at + 1, end - at - 1), at + 1);
    at = end;
  }
  return segments;
}

// The element string a URI stands for, built AI by AI, and per AI where it
// stands in the URI.
struct TDLElements {
  std::u16string Text;
  // Entries are added in ascending order of the first index, two per AI: one for the AI and one
  // for its value. ParseGS1DigitalLink relies on that order to carry a fault back.
  std::vector<std::pair<size_t, size_t>> Places;  // element string index -> URI index
  // AddQuery looks here to refuse an AI that has been given before, in the path as well as in the
  // query.
  std::vector<std::string> AIs;                   // in the path and query so far

  TGS1Result Add(const std::string& AI, const std::string& Encoded, size_t AIAt, size_t ValueAt);
  void AppendValue(const std::string& Data, bool PcEnc);
};

TGS1Result TDLElements::Add(const std::string& AI, const std::string& Encoded, size_t AIAt,
                            size_t ValueAt) {
  std::string data;
  size_t bad = 0;
  // Decoding comes before anything is stored, so a bad '%' leaves the element string as it was,
  // and its place can be given directly as an index in the URI.
  if (!PercentDecode(Encoded, data, bad)) return Refuse(geDLBadText, ValueAt + bad, AI);
  const TGS1AI* row = FindGS1AI(AI);
  // The URI may shorten a GTIN to 8, 12 or 13 digits; the element string has 14.
  if (AI == "01" && (data.size() == 8 || data.size() == 12 || data.size() == 13))
    data.insert(0, 14 - data.size(), '0');
  AIs.push_back(AI);
  // One past the current end, because the bracket appended next takes that place and the AI starts
  // after it.
  Places.emplace_back(Text.size() + 1, AIAt);
  Text += u'(';
  Text.append(AI.begin(), AI.end());
  Text += u')';
  Places.emplace_back(Text.size(), ValueAt);
  AppendValue(data, row != nullptr && IsPcEnc(*row));
  return {};
}

// A pcenc value keeps what CSET 82 lacks percent-encoded; brackets are
// escaped.
void TDLElements::AppendValue(const std::string& Data, bool PcEnc) {
  for (const char c : Data) {
    const auto b = static_cast<unsigned char>(c);
    // The '%' itself is encoded again although CSET 82 has it; left bare, it would look like the
    // start of an encoded byte to the pcenc linter.
    if (PcEnc && (c == '%' || !InCSET82(b))) {
      for (const char e : PercentEncode(std::string(1, c))) Text += static_cast<char16_t>(e);
      continue;
    }
    // Walk would take a bare '(' for the start of the next AI; it removes this backslash again.
    if (c == '(' || c == ')') Text += u'\\';
    Text += static_cast<char16_t>(b);
  }
}

// The key (Segments[K]) and its qualifiers: all from one of the key's
// sequences, in its order.
TGS1Result AddPath(TDLElements& Elements, const std::vector<TSegment>& Segments, size_t K) {
  // Segments from K on must be even in number, AI and value by turns; the caller's choice of K
  // sees to that, and so index s + 1 below exists.
  const std::string& keyAI = Segments[K].first;
  const auto alternatives = Alternatives(FindGS1AI(keyAI)->DLKey);
  TGS1Result fault =
      Elements.Add(keyAI, Segments[K + 1].first, Segments[K].second, Segments[K + 1].second);
  if (fault.Error != geNone) return fault;
  // The sequences that still fit what has been read. Several can share their first qualifiers, so
  // none is chosen until the path rules it out.
  std::vector<size_t> candidates(alternatives.size());
  for (size_t a = 0; a < alternatives.size(); ++a) candidates[a] = a;
  std::vector<size_t> next(alternatives.size(), 0);
  for (size_t s = K + 2; s < Segments.size(); s += 2) {
    const std::string& ai = Segments[s].first;
    std::vector<size_t> still;
    for (const size_t a : candidates) {
      const auto& seq = alternatives[a];
      // Searches from just past the last match, so qualifiers may be left out but not swapped:
      // with 22,10,21 the path 22 then 21 fits, while 21 then 10 finds nothing.
      const auto it = std::find(seq.begin() + static_cast<std::ptrdiff_t>(next[a]), seq.end(), ai);
      if (it == seq.end()) continue;
      next[a] = static_cast<size_t>(it - seq.begin()) + 1;
      still.push_back(a);
    }
    if (still.empty()) return Refuse(geDLBadPath, Segments[s].second, ai);
    candidates = still;
    fault = Elements.Add(ai, Segments[s + 1].first, Segments[s].second, Segments[s + 1].second);
    if (fault.Error != geNone) return fault;
  }
  return {};
}

// The query between Question and Hash: numeric keys are AIs, each a data
// attribute once; other parameters (linkType and the like) are the
// resolver's.
TGS1Result AddQuery(TDLElements& Elements, const std::string& Text, size_t Question, size_t Hash) {
  // The caller limits Question to Hash, so a URI without a query has the two equal.
  if (Question >= Hash) return {};
  // The bound includes Hash so that an empty last parameter is a normal turn. After the last one,
  // at becomes Hash + 1 and the loop ends.
  for (size_t at = Question + 1; at <= Hash;) {
    const size_t end = std::min(Text.find('&', at), Hash);
    const std::string param = Text.substr(at, end - at);
    const size_t equals = param.find('=');
    // Without '=' the whole parameter is the name; if that is numeric it is refused below, since
    // an AI needs a value.
    const std::string name = param.substr(0, equals);
    if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos) {
      const TGS1AI* row = FindGS1AI(name);
      if (row == nullptr || !row->DLAttribute || equals == std::string::npos ||
          std::find(Elements.AIs.begin(), Elements.AIs.end(), name) != Elements.AIs.end())
        return Refuse(geDLBadQuery, at, name);
      const TGS1Result fault = Elements.Add(name, param.substr(equals + 1), at, at + equals + 1);
      if (fault.Error != geNone) return fault;
    }
    at = end + 1;
  }
  return {};
}

}  // namespace

TGS1Result ParseGS1DigitalLink(const std::u16string& URI, uint32_t Options) {
  std::string text;
  for (size_t i = 0; i < URI.size(); ++i) {
    // Only printable ASCII without the space passes, so each character becomes one byte, and an
    // index in text is the same index in the URI.
    if (URI[i] <= u' ' || URI[i] > u'~') return Refuse(geDLBadText, i);
    text += static_cast<char>(URI[i]);
  }
  const size_t stem = StemLength(text);
  if (stem == 0) return Refuse(geDLBadStem, 0);
  const size_t hash = std::min(text.find('#'), text.size());
  // Limited to the hash, because a '?' after it belongs to the fragment. With neither present,
  // both are the length of the text.
  const size_t question = std::min(text.find('?'), hash);

  const std::vector<TSegment> segments = PathSegments(text, stem, question);
  // The key: the first segment naming one with an even count from it on.
  size_t k = 0;
  // Segments before the key may be anything, as a resolver may have a path of its own. The even
  // count makes sure that the key has a value and each qualifier after it too.
  while (k < segments.size() && !(IsDLKey(segments[k].first) && (segments.size() - k) % 2 == 0))
    ++k;
  if (k == segments.size()) return Refuse(geDLNoKey, stem);

  TDLElements elements;
  TGS1Result result = AddPath(elements, segments, k);
  if (result.Error == geNone) result = AddQuery(elements, text, question, hash);
  if (result.Error != geNone) return result;

  // The rebuilt element string goes through the same walk as one typed by a user, so a link is
  // held to the same rules on values and associations.
  result = Walk(elements.Text, Options, nullptr);
  if (result.Error != geNone) {
    // From the element string back to the URI: the place of the AI or value
    // the fault lies in.
    size_t uri = stem;
    // The last entry at or before the fault wins, as the entries ascend. The result is the start
    // of the AI or value, not the exact character, since decoding and padding may have moved the
    // characters inside.
    for (const auto& [element, place] : elements.Places)
      if (static_cast<size_t>(result.Position) >= element) uri = place;
    result.Position = static_cast<int32_t>(uri);
    return result;
  }
  // The data is the URI as it was given, not the element string built from it.
  result.Data.assign(text.begin(), text.end());
  return result;
}

const char* GS1ErrorPhrase(TGS1Error Error) {
  // Has no default, and a value outside the enumeration reaches the general phrase after the
  // switch.
  switch (Error) {
    case geNone:
      return "no error";
    case geEmpty:
      return "empty element string";
    case geNoAI:
      return "expected '(' and an application identifier";
    case geUnclosedAI:
      return "'(' without ')'";
    case geStrayBracket:
      return "')' without '(' (a value writes it as \\))";
    case geBadAI:
      return "an application identifier is 2 to 4 digits";
    case geUnknownAI:
      return "unknown application identifier";
    case geEmptyValue:
      return "empty value";
    case geTooShort:
      return "value too short";
    case geTooLong:
      return "value too long";
    case geNotDigit:
      return "not a digit";
    case geNotCSET82:
      return "character outside GS1's 82-character set";
    case geNotCSET39:
      return "character outside GS1's 39-character set (# - / 0-9 A-Z)";
    case geNotCSET64:
      return "character outside GS1's 64-character set (- 0-9 A-Z _ a-z)";
    case geCheckDigit:
      return "wrong check digit";
    case geBadDate:
      return "not a date YYMMDD";
    case geBadTime:
      return "not a time of day";
    case geOutOfRange:
      return "value out of range";
    case geBadPercent:
      return "'%' not followed by two hexadecimal digits";
    case geRepeatedAI:
      return "application identifier repeated with another value";
    case geMissingAI:
      return "an application identifier it requires is missing";
    case geExcludedAI:
      return "goes with an application identifier it excludes";
    case geDLNoKey:
      return "no GS1 Digital Link primary key";
    case geDLTwoKeys:
      return "a second GS1 Digital Link primary key";
    case geDLNotAttribute:
      return "neither a primary key, its qualifier nor a GS1 Digital Link data attribute";
    case geDLBadStem:
      return "a GS1 Digital Link URI starts with http:// or https:// and a host";
    case geDLBadPath:
      return "not a qualifier of the primary key in its place in the path";
    case geDLBadQuery:
      return "not a data attribute of the query";
    case geDLBadText:
      return "not a URI character, or '%' without two hexadecimal digits";
  }
  return "unknown error";
}

std::string GS1ErrorMessage(const TGS1Result& Result) {
  if (Result.Error == geNone) return {};
  // The offset counts from 0. A whole message reads "offset 4, AI (01): check digit should be 3,
  // not 4".
  std::string message = "offset " + std::to_string(Result.Position);
  if (!Result.AI.empty()) message += ", AI (" + Result.AI + ")";
  message += ": ";
  switch (Result.Error) {
    case geCheckDigit:
      message += std::string("check digit should be ") + Result.Expected + ", not " + Result.Found;
      break;
    case geTooShort:
    case geTooLong:
      message += GS1ErrorPhrase(Result.Error);
      // Equal bounds mean one fixed length, so the message names just that; otherwise it names the
      // bound that was missed.
      if (Result.MinLength == Result.MaxLength)
        message += " (" + std::to_string(Result.MaxLength) + " characters)";
      else if (Result.Error == geTooShort)
        message += " (at least " + std::to_string(Result.MinLength) + " characters)";
      else
        message += " (at most " + std::to_string(Result.MaxLength) + " characters)";
      break;
    case geMissingAI:
      message += "requires " + Result.Other;
      break;
    case geExcludedAI:
      message += "does not go with " + Result.Other;
      break;
    case geDLTwoKeys:
      message += std::string(GS1ErrorPhrase(Result.Error)) + " beside " + Result.Other;
      break;
    default:
      // A refusal by a linter is worded from its own phrase, with the component in front and the
      // linter's name behind. Faults found without one have Lint at glOk and take the general
      // phrase of the error.
      if (Result.Lint != glOk)
        message += Result.Component + " " + GS1LintPhrase(Result.Lint) + " (" +
                   GS1LinterName(Result.Linter) + ")";
      else
        message += GS1ErrorPhrase(Result.Error);
  }
  return message;
}

std::string DescribeGS1Error(const std::u16string& ElementString) {
  return DescribeGS1Error(ElementString, 0);
}

std::string DescribeGS1Error(const std::u16string& ElementString, uint32_t GS1Options) {
  // The scheme decides which parser reads the text, so one call serves both forms. Text without a
  // fault gives an empty string.
  return GS1ErrorMessage(LooksLikeGS1DigitalLink(ElementString)
                             ? ParseGS1DigitalLink(ElementString, GS1Options)
                             : ParseGS1(ElementString, GS1Options));
}

}  // namespace velmar

namespace velmar {

// The flag has a name in each of two headers, and the options are passed on unconverted, so the
// values have to agree.
static_assert(kGS1NoAssociations == goNoAssociations, "one flag, two names");

std::string MakeGS1DigitalLink(const std::u16string& ElementString, const std::string& Stem,
                               std::string& URI, uint32_t GS1Options) {
  const TGS1Result result = GS1DigitalLinkURI(ElementString, Stem, URI, GS1Options);
  // An empty return means success, with the link in URI; otherwise the text says what went wrong
  // and URI is empty.
  if (result.Error == geNone) return {};
  if (result.Error == geDLBadStem) return "the stem is not http:// or https:// and a host";
  // Depends on the order of TGS1Error: faults of the element string itself run up to geExcludedAI,
  // and those of Digital Link come after it. A new error must be placed on its proper side.
  return (result.Error <= geExcludedAI ? "the text is not a valid GS1 element string: "
                                       : "the element string has no GS1 Digital Link URI: ") +
         GS1ErrorMessage(result);
}

const TGS1Support* GS1Support() {
  // Filled by position, so the entries must follow the order of the members of TGS1Support. The
  // table is static, and the pointer returned stays good for the whole run.
  static constexpr TGS1Support kSupport = {
      ParseGS1,
      ParseGS1DigitalLink,
      LooksLikeGS1DigitalLink,
      [](const std::u16string& Text, uint32_t Options) { return DescribeGS1Error(Text, Options); },
      GS1DigitalLinkURI,
      MakeGS1DigitalLink,
      GS1ErrorMessage,
  };
  return &kSupport;
}

}  // namespace velmar
