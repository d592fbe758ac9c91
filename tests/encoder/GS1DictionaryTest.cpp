// The GS1 checks held to GS1's Barcode Syntax Dictionary: the generated
// table against the dictionary file read here on its own, each linter's
// return codes, req= and ex= over a whole string, and GS1 Digital Link URIs
// made, checked and carried as plain text.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FamilyTestUtil.h"
#include "GS1.h"
#include "SymbolReader.h"
#include "VelmarQRCode.h"
#include "ZbarDecode.h"

namespace {

using velmar::TGS1Error;
using velmar::TGS1Lint;

// Widens one char to one 16-bit unit, which is right for ASCII only. Because the mapping is one to
// one, a Position in the result is also the index into the narrow string of the test case.
std::u16string U16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// The >> operator skips any run of blanks, so columns padded for alignment give no empty words,
// and a line without text gives an empty vector.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// "N..20" or "[X2]": set, lengths, optional; the linters after commas.
std::string ComponentText(const velmar::TGS1Component& c) {
  // Writes a component back in the dictionary's own notation so that the two can be compared as
  // text. With set N, Min 1 and Max 20 it gives "N..20"; with Min and Max both 2, set X and
  // Optional it gives "[X2]". A range shows Max alone, so Min matters here only by being equal to
  // Max or not.
  std::string text = c.Optional ? "[" : "";
  // The set's enumerator value is the index into "NXYZ", so the enumerators must keep the order N,
  // X, Y, Z from 0. Reordering them would print the wrong letters.
  text += "NXYZ"[c.Set];
  if (c.Min != c.Max) text += "..";
  text += std::to_string(c.Max);
  if (c.Optional) text += "]";
  // Unused linter slots hold glNone and are skipped; the others are written in table order, so a
  // swapped pair of linters shows up as a difference.
  for (const velmar::TGS1Linter l : c.Linters)
    if (l != velmar::glNone) text += std::string(",") + velmar::GS1LinterName(l);
  return text;
}

}  // namespace

// Every row of the dictionary, read here line by line, is a row of the
// table with the same AIs, flags, components, linters and attributes.
TEST(GS1Dictionary, TheTableIsTheDictionary) {
  // The path is given by a macro and the file is opened at run time, so the test needs the
  // dictionary where it runs.
  std::ifstream file(TAVRIK_GS1_DICTIONARY);
  // Stops the test here: with an unopened file the loop would not run at all, and the failure
  // would appear only as a wrong row count at the end.
  ASSERT_TRUE(file) << TAVRIK_GS1_DICTIONARY;
  const auto table = velmar::GS1AIs();
  // Counts the table rows used so far. File and table are walked in step, so one missing or extra
  // row makes the comparisons after it fail too; the first failure reported is the one to look at.
  size_t row = 0;
  for (std::string line; std::getline(file, line);) {
    // Skips blank lines and whole-line comments. The empty() test must come first, since line[0]
    // is looked at only when there is a character.
    if (line.empty() || line[0] == '#') continue;
    // A '#' further along the line starts the title. Without one, find gives npos: the title is
    // then empty and substr(0, npos) keeps the whole line as words.
    const size_t hash = line.find('#');
    const std::string title = hash == std::string::npos ? "" : line.substr(hash + 1);
    std::vector<std::string> words = Words(line.substr(0, hash));
    // An ASSERT and not an EXPECT, because the next line indexes the table with row; a file with
    // more rows than the table must end the test before that.
    ASSERT_LT(row, table.size()) << line;
    const velmar::TGS1AI& ai = table[row++];
    SCOPED_TRACE(line);
    // A first word such as "3100-3105" must give First 3100 and Last 3105. A word without a dash
    // is a single AI, and then First and Last are both that word.
    const size_t dash = words[0].find('-');
    EXPECT_EQ(ai.First, words[0].substr(0, dash));
    EXPECT_EQ(ai.Last, dash == std::string::npos ? words[0] : words[0].substr(dash + 1));
    size_t w = 1;
    std::string flags;
    // The flags column is optional. It is used up only when the word begins with '*' or '?';
    // otherwise w stays put and the same word is read below as a component. One word may carry
    // both flags, in either order.
    if (w < words.size() && (words[w][0] == '*' || words[w][0] == '?')) flags = words[w++];
    EXPECT_EQ(ai.Predefined, flags.find('*') != std::string::npos);
    EXPECT_EQ(ai.DLAttribute, flags.find('?') != std::string::npos);
    std::vector<std::string> components, req, ex;
    // "(none)" marks a row without dlpkey, which must stay distinct from a bare dlpkey, written as
    // an empty string. The table makes the same distinction with a null DLKey and an empty one.
    std::string dlkey = "(none)";
    for (; w < words.size(); ++w) {
      const std::string& word = words[w];
      // rfind with start 0 can match only at the beginning of the word, so this is a prefix test.
      // A row may have several req= and ex= words, and each is kept in the order of the file.
      if (word.rfind("req=", 0) == 0)
        req.push_back(word.substr(4));
      else if (word.rfind("ex=", 0) == 0)
        ex.push_back(word.substr(3));
      else if (word == "dlpkey")
        dlkey = "";
      else if (word.rfind("dlpkey=", 0) == 0)
        dlkey = word.substr(7);
      else
        components.push_back(word);
    }
    // The table's components are gathered under the same notation as the file's. A Max of 0 marks
    // an unused slot, which the dictionary has no word for. Any word the loop above did not
    // recognise sits in components, so an unfamiliar attribute fails this comparison and does not
    // pass unnoticed.
    std::vector<std::string> ours;
    for (const velmar::TGS1Component& c : ai.Components)
      if (c.Max > 0) ours.push_back(ComponentText(c));
    EXPECT_EQ(ours, components);
    // Null pointers fill the unused slots of Req and Ex and are left out before comparing. The
    // vectors are compared element by element, so the order of the attributes counts as well as
    // their text.
    std::vector<std::string> ourReq, ourEx;
    for (const char* r : ai.Req)
      if (r != nullptr) ourReq.emplace_back(r);
    for (const char* e : ai.Ex)
      if (e != nullptr) ourEx.emplace_back(e);
    EXPECT_EQ(ourReq, req);
    EXPECT_EQ(ourEx, ex);
    // The null test comes first because a std::string must not be built from a null pointer.
    EXPECT_EQ(ai.DLKey == nullptr ? "(none)" : std::string(ai.DLKey), dlkey);
    // Drops the blanks between '#' and the title. A title of blanks alone gives npos and counts as
    // empty, since substr(npos) would throw.
    const size_t start = title.find_first_not_of(' ');
    EXPECT_EQ(ai.Title, start == std::string::npos ? "" : title.substr(start));
  }
  // The check inside the loop catches a table that is too short; this one catches a table with
  // rows left over after the last line of the file.
  EXPECT_EQ(row, table.size());
  // Keeps the test from passing on nothing: an empty dictionary and an empty table would agree at
  // 0 rows.
  EXPECT_GT(row, 200u);
}

// Each linter passes good data and refuses with every code linters.md
// lists for it, so a linter that always passes fails here.
TEST(GS1Dictionary, EveryLinterRefusesWithEachOfItsCodes) {
  using namespace velmar;
  // The rows of a linter begin with data it accepts, then change as little as possible to reach
  // each refusal. For glCsum, 0950110153000 weighted 3, 1, 3 and so on from the left sums to 47,
  // so the check digit is 3 and a final 4 is refused. Limits are tried on both sides: hour 23 and
  // 24, latitude 1800000000 and 1800000001. The date rows tell the linters apart: 250100 passes
  // glYyMmD0 but is an illegal day for glYyMmDd, and 29 February passes in 2000 but not in 2100.
  const struct {
    velmar::TGS1Linter linter;
    const char* data;
    // The exact code expected, not just a refusal, so a linter that refuses for the wrong reason
    // fails too.
    TGS1Lint lint;
  } cases[] = {
      {glCsum, "09501101530003", glOk},
      {glCsum, "09501101530004", glIncorrectCheckDigit},
      {glCsum, "0", glTooShortForCheckDigit},
      {glCsum, "0950110153000A", glNonDigitCharacter},
      {glCsumAlpha, "1987654Ad4X4bL5ttr2310c2K", glOk},
      {glCsumAlpha, "1987654Ad4X4bL5ttr2310c2L", glIncorrectCheckPair},
      {glCsumAlpha, "2K", glTooShortForCheckPair},
      {glCsumAlpha, "123456789012345678901234AA", glTooLongForCheckPairImplementation},
      {glCsumAlpha, "19#2K", glInvalidCset82Character},
      {glGcpPos1, "0614141ABC", glOk},
      {glGcpPos1, "061A41", glInvalidGcpPrefix},
      {glGcpPos1, "061", glTooShortForGcp},
      {glGcpPos2, "10614", glOk},
      {glGcpPos2, "1A614", glInvalidGcpPrefix},
      {glGcpPos2, "1061", glTooShortForGcp},
      {glHasNonDigit, "12A", glOk},
      {glHasNonDigit, "123", glRequiresNonDigitCharacter},
      {glHh, "23", glOk},
      {glHh, "2", glHourTooShort},
      {glHh, "230", glHourTooLong},
      {glHh, "2A", glNonDigitCharacter},
      {glHh, "24", glIllegalHour},
      {glHhMi, "2359", glOk},
      {glHhMi, "235", glHourWithMinuteTooShort},
      {glHhMi, "23590", glHourWithMinuteTooLong},
      {glHhMi, "23A9", glNonDigitCharacter},
      {glHhMi, "2459", glIllegalHour},
      {glHhMi, "2360", glIllegalMinute},
      {glMi, "59", glOk},
      {glMi, "5", glMinuteTooShort},
      {glMi, "590", glMinuteTooLong},
      {glMi, "5A", glNonDigitCharacter},
      {glMi, "60", glIllegalMinute},
      {glSs, "59", glOk},
      {glSs, "5", glSecondTooShort},
      {glSs, "590", glSecondTooLong},
      {glSs, "A9", glNonDigitCharacter},
      {glSs, "60", glIllegalSecond},
      {glHyphen, "--", glOk},
      {glHyphen, "-+", glNotHyphen},
      {glIban, "GB82WEST12345698765432", glOk},
      {glIban, "GB83WEST12345698765432", glIncorrectIbanChecksum},
      {glIban, "GB82", glIbanTooShort},
      {glIban, "GB8212345678901234567890123456789012", glIbanTooLong},
      {glIban, "GB82west12345698765432", glInvalidIbanCharacter},
      {glIban, "XX82WEST12345698765432", glIllegalIbanCountryCode},
      {glImporterIdx, "_", glOk},
      {glImporterIdx, "#", glInvalidImportIdxCharacter},
      {glImporterIdx, "AB", glImporterIdxMustBeOneCharacter},
      {glIso3166, "528", glOk},
      {glIso3166, "999", glNotIso3166},
      {glIso3166999, "999", glOk},
      {glIso3166999, "998", glNotIso3166Or999},
      {glIso3166Alpha2, "NL", glOk},
      {glIso3166Alpha2, "XX", glNotIso3166Alpha2},
      {glIso4217, "978", glOk},
      {glIso4217, "000", glNotIso4217},
      {glIso5218, "9", glOk},
      {glIso5218, "3", glInvalidBiologicalSexCode},
      {glLatitude, "1800000000", glOk},
      {glLatitude, "180000000", glLatitudeInvalidLength},
      {glLatitude, "1800000001", glInvalidLatitude},
      {glLongitude, "3600000000", glOk},
      {glLongitude, "36000000000", glLongitudeInvalidLength},
      {glLongitude, "3600000001", glInvalidLongitude},
      {glMediaType, "01", glOk},
      {glMediaType, "1", glInvalidMediaType},
      {glNonZero, "0010", glOk},
      {glNonZero, "0000", glIllegalZeroValue},
      {glNonZero, "00A0", glNonDigitCharacter},
      {glNoZeroPrefix, "10", glOk},
      {glNoZeroPrefix, "01", glIllegalZeroPrefix},
      {glNoZeroPrefix, "1A", glNonDigitCharacter},
      {glPackageType, "BX", glOk},
      {glPackageType, "bx", glInvalidPackageType},
      {glPcEnc, "A%2Fb", glOk},
      {glPcEnc, "A%2", glInvalidPercentSequence},
      {glPieceOfTotal, "0102", glOk},
      {glPieceOfTotal, "012", glInvalidLengthForPieceOfTotal},
      {glPieceOfTotal, "01A2", glNonDigitCharacter},
      {glPieceOfTotal, "0002", glZeroPieceNumber},
      {glPieceOfTotal, "0100", glZeroTotalPieces},
      {glPieceOfTotal, "0302", glPieceNumberExceedsTotal},
      {glPosInSeqSlash, "1/2", glOk},
      {glPosInSeqSlash, "1-2", glPositionInSequenceMalformed},
      {glPosInSeqSlash, "0/2", glIllegalZeroPrefix},
      {glPosInSeqSlash, "3/2", glPositionExceedsEnd},
      {glWinding, "9", glOk},
      {glWinding, "3", glInvalidWindingDirection},
      {glYesNo, "1", glOk},
      {glYesNo, "2", glNotZeroOrOne},
      {glZero, "0", glOk},
      {glZero, "1", glNotZero},
      {glYyMmD0, "250100", glOk},
      {glYyMmD0, "25010", glDateTooShort},
      {glYyMmD0, "2501000", glDateTooLong},
      {glYyMmD0, "25A100", glNonDigitCharacter},
      {glYyMmD0, "251300", glIllegalMonth},
      {glYyMmD0, "250230", glIllegalDay},
      {glYyMmDd, "240229", glOk},
      {glYyMmDd, "25010", glDateTooShort},
      {glYyMmDd, "2501010", glDateTooLong},
      {glYyMmDd, "2501A1", glNonDigitCharacter},
      {glYyMmDd, "250001", glIllegalMonth},
      {glYyMmDd, "250100", glIllegalDay},
      {glYyyyMmDd, "20000229", glOk},
      {glYyyyMmDd, "2025010", glDateTooShort},
      {glYyyyMmDd, "202501010", glDateTooLong},
      {glYyyyMmDd, "2025A101", glNonDigitCharacter},
      {glYyyyMmDd, "20251301", glIllegalMonth},
      {glYyyyMmDd, "21000229", glIllegalDay},
      // couponposoffer: format, funder, offer, serial.
      {glCouponPosOffer, "0106141411234560123456", glOk},
      {glCouponPosOffer, "", glCouponMissingFormatCode},
      {glCouponPosOffer, "2", glCouponInvalidFormatCode},
      {glCouponPosOffer, "0", glCouponMissingFunderVli},
      {glCouponPosOffer, "07", glCouponInvalidFunderLength},
      {glCouponPosOffer, "01061414", glCouponTruncatedFunder},
      {glCouponPosOffer, "01061414112345", glCouponTruncatedOfferCode},
      {glCouponPosOffer, "010614141123456", glCouponMissingSerialNumberVli},
      {glCouponPosOffer, "01061414112345601234", glCouponTruncatedSerialNumber},
      {glCouponPosOffer, "01061414112345601234567", glCouponExcessData},
  };
  for (const auto& c : cases) {
    // All rows share the assertion below, so the trace is what tells which linter and which data
    // failed.
    SCOPED_TRACE(std::string(velmar::GS1LinterName(c.linter)) + " " + c.data);
    // RunGS1Linter needs somewhere to put an offset, but this test does not compare it. Positions
    // are compared through ParseGS1 in ElementStringsAsTheDictionaryJudgesThem.
    int offset = -1;
    // The linter is run a second time for the message only when the comparison fails, as gtest
    // evaluates what is streamed only then.
    EXPECT_EQ(velmar::RunGS1Linter(c.linter, c.data, offset), c.lint)
        << velmar::GS1LintPhrase(velmar::RunGS1Linter(c.linter, c.data, offset));
  }
}

// North American coupons (8110): the primary part, then optional fields
// 1 to 6 and 9, each reported where its structure breaks.
TEST(GS1Dictionary, CouponCodeRefusesWithEachOfItsCodes) {
  using namespace velmar;
  // VLI 1: GCP 0614141; offer 123456; save value 5; purchase 1, code 0,
  // family 123.
  const std::string base = "1061414112345615110123";
  // Each refused row is cut off, or given one bad digit, just where the named check looks. base +
  // "1215" holds field 1, rules code 2, length 1 and requirement 5, then ends, so the requirement
  // code is missing; one more digit, 5, makes that code invalid. A length digit counts what
  // follows it: save value length 2 with the single digit 1 is truncated. A GCP length of 9 in
  // field 1 is accepted with nothing after it. Giving field 3 twice is refused with the code for
  // an unknown field.
  const struct {
    std::string data;
    TGS1Lint lint;
  } cases[] = {
      {base, glOk},
      {base + "1" + "2" + "1" + "5" + "0" + "123" + "9", glOk},
      {base + "3" + "251231" + "4" + "250101" + "5" + "0" + "123456" + "6" + "1" + "0614141" + "9" +
           "0" + "1" + "0" + "1",
       glOk},
      {"", glCouponMissingGcpVli},
      {"7", glCouponInvalidGcpLength},
      {"106141411234", glCouponTruncatedGcp},
      {"1061414112345", glCouponTruncatedGcp},
      {"10614141123456", glCouponMissingSaveValueVli},
      {"106141411234560", glCouponInvalidSaveValueLength},
      {"1061414112345621", glCouponTruncatedSaveValue},
      {"1061414112345615", glCouponMissing1stPurchaseRequirementVli},
      {"10614141123456150", glCouponInvalid1stPurchaseRequirementLength},
      {"106141411234561521", glCouponTruncated1stPurchaseRequirement},
      {"106141411234561511", glCouponMissing1stPurchaseRequirementCode},
      {"1061414112345615115", glCouponInvalid1stPurchaseRequirementCode},
      {"106141411234561511012", glCouponTruncated1stPurchaseFamilyCode},
      {base + "1", glCouponMissingAdditionalPurchaseRulesCode},
      {base + "14", glCouponInvalidAdditionalPurchaseRulesCode},
      {base + "12", glCouponMissing2ndPurchaseRequirementVli},
      {base + "126", glCouponInvalid2ndPurchaseRequirementLength},
      {base + "1221", glCouponTruncated2ndPurchaseRequirement},
      {base + "1215", glCouponMissing2ndPurchaseRequirementCode},
      {base + "12155", glCouponInvalid2ndPurchaseRequirementCode},
      {base + "121501", glCouponTruncated2ndPurchaseFamilyCode},
      {base + "12150123", glCouponMissing2ndPurchaseGcpVli},
      {base + "121501237", glCouponInvalid2ndPurchaseGcpLength},
      {base + "1215012300614", glCouponTruncated2ndPurchaseGcp},
      {base + "2", glCouponMissing3rdPurchaseRequirementVli},
      {base + "20", glCouponInvalid3rdPurchaseRequirementLength},
      {base + "221", glCouponTruncated3rdPurchaseRequirement},
      {base + "215", glCouponMissing3rdPurchaseRequirementCode},
      {base + "2158", glCouponInvalid3rdPurchaseRequirementCode},
      {base + "21501", glCouponTruncated3rdPurchaseFamilyCode},
      {base + "2150123", glCouponMissing3rdPurchaseGcpVli},
      {base + "21501238", glCouponInvalid3rdPurchaseGcpLength},
      {base + "2150123006", glCouponTruncated3rdPurchaseGcp},
      {base + "32512", glCouponTooShortForExpirationDate},
      {base + "3251301", glCouponInvalidExpirationDate},
      {base + "42501", glCouponTooShortForStartDate},
      {base + "4250230", glCouponInvalidStartDate},
      {base + "3250101" + "4251231", glCouponExpirationBeforeStart},
      {base + "5", glCouponMissingSerialNumberVli},
      {base + "5012345", glCouponTruncatedSerialNumber},
      {base + "6", glCouponMissingRetailerGcpOrGlnVli},
      {base + "68", glCouponInvalidRetailerGcpOrGlnLength},
      {base + "61061414", glCouponTruncatedRetailerGcpOrGln},
      {base + "9", glCouponMissingSaveValueCode},
      {base + "93", glCouponInvalidSaveValueCode},
      {base + "90", glCouponMissingSaveValueAppliesToItem},
      {base + "903", glCouponInvalidSaveValueAppliesToItem},
      {base + "901", glCouponMissingStoreCouponFlag},
      {base + "9010", glCouponMissingDontMultiplyFlag},
      {base + "90102", glCouponInvalidDontMultiplyFlag},
      {base + "7", glCouponUnknownOptionalField},
      {base + "3251231" + "3251231", glCouponUnknownOptionalField},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    int offset = -1;
    // The code is kept in a variable so that the comparison and the phrase in the message come
    // from the same run.
    const TGS1Lint lint = velmar::RunGS1Linter(glCouponCode, c.data, offset);
    EXPECT_EQ(lint, c.lint) << velmar::GS1LintPhrase(lint);
  }
}

// The strings GS1 refuses and our checks used to pass, and the reverse;
// each refusal at its AI and position, in words.
TEST(GS1Dictionary, ElementStringsAsTheDictionaryJudgesThem) {
  // Positions count characters from 0, brackets included. In the second row (415) with its value
  // takes 18 characters, (8020)ABC takes 9 and "(3911)" takes 6, so the currency code starts at
  // 33. A linter's fault points into the value, while a missing or excluded AI points at the first
  // digit of the AI that has the rule, as 19 does for (37) after the 18 characters of (02).
  const struct {
    const char* text;
    // geMissingAI and geExcludedAI are the two association faults; the loop below treats every
    // other error as one of the components.
    TGS1Error error;
    int position;
    const char* message;  // empty: not compared
  } cases[] = {
      {"(421)9991234", velmar::geOutOfRange, 5,
       "offset 5, AI (421): 999 is not an ISO 3166 country code (iso3166)"},
      {"(415)5412345678908(8020)ABC(3911)00012", velmar::geOutOfRange, 33,
       "offset 33, AI (3911): 000 is not an ISO 4217 currency code (iso4217)"},
      {"(01)09501101530003(8001)12345678901234", velmar::geOutOfRange, 36,
       "offset 36, AI (8001): 3 is not a winding direction (0, 1 or 9) (winding)"},
      {"(02)09501101530003", velmar::geMissingAI, 1, "offset 1, AI (02): requires (37)"},
      {"(02)09501101530003(37)5", velmar::geMissingAI, 19,
       "offset 19, AI (37): requires one of (00) with (02), (00) with (8026)"},
      {"(02)09501101530003(37)5(00)106141412345678908(01)09501101530003", velmar::geExcludedAI, 1,
       "offset 1, AI (02): does not go with (01)"},
      {"(00)106141412345678908(4324)2501000000", velmar::geNone, 0, ""},
      {"(421)5281234", velmar::geNone, 0, ""},
      // Components before associations, wherever they stand.
      {"(10)ABC(01)09501101530004", velmar::geCheckDigit, 24, ""},
      // The first association fault by position; an AI never excludes
      // itself, though it matches its own pattern.
      {"(01)09501101530003(3103)000100(3102)000200", velmar::geExcludedAI, 19,
       "offset 19, AI (3103): does not go with (3102)"},
      {"(01)09501101530003(3103)000100(3103)000100", velmar::geNone, 0, ""},
      {"(01)09501101530003(250)A", velmar::geMissingAI, 19,
       "offset 19, AI (250): requires one of (01) with (21), (03) with (21), (8006) with (21)"},
      {"(01)09501101530003(21)1(250)A", velmar::geNone, 0, ""},
      {"(8013)1987654Ad4X4bL5ttr2310c2L", velmar::geOutOfRange, 29, ""},
      {"(8110)1061414112345615110123", velmar::geNone, 0, ""},
      {"(8110)10614141123456151101237", velmar::geOutOfRange, 28, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const velmar::TGS1Result result = velmar::ParseGS1(U16(c.text));
    EXPECT_EQ(result.Error, c.error) << velmar::GS1ErrorMessage(result);
    EXPECT_EQ(result.Position, c.position);
    // Rows with an empty message still have their error and position checked; only the wording is
    // left open.
    if (*c.message != 0) {
      EXPECT_EQ(velmar::GS1ErrorMessage(result), c.message);
    }
    // Without associations only the components count.
    const bool association = c.error == velmar::geMissingAI || c.error == velmar::geExcludedAI;
    // Parses the same text again with associations off. A missing or excluded AI must then vanish,
    // while a component fault must remain the same error, which shows that the option switches off
    // nothing else.
    EXPECT_EQ(velmar::ParseGS1(U16(c.text), velmar::goNoAssociations).Error,
              association ? velmar::geNone : c.error);
  }
}

// Element string to URI: key, qualifiers in dlpkey order, attributes in the
// query as written, values percent-encoded; and the URI checked back.
TEST(GS1Dictionary, DigitalLinkURIs) {
  // In the second row (10) and (21) are qualifiers of (01) and go into the path, the slash in X/1
  // becoming %2F, while (17) goes into the query. In the third, (22) comes before (21) although it
  // was written after it. The %2F already in the (4300) value is not encoded again. An attribute
  // given twice with the same value appears once, even when it was written before the key.
  const struct {
    const char* text;
    const char* stem;
    const char* uri;  // empty: refused with error
    TGS1Error error;
  } cases[] = {
      {"(01)09501101530003", "", "https://id.gs1.org/01/09501101530003", velmar::geNone},
      {"(01)09501101530003(17)250101(10)ABC(21)X/1", "https://example.com/",
       "https://example.com/01/09501101530003/10/ABC/21/X%2F1?17=250101", velmar::geNone},
      {"(21)S(01)09501101530003(22)V", "", "https://id.gs1.org/01/09501101530003/22/V/21/S",
       velmar::geNone},
      {"(00)106141412345678908(4300)A%2Fb%20c(3303)000100", "",
       "https://id.gs1.org/00/106141412345678908?4300=A%2Fb%20c&3303=000100", velmar::geNone},
      {"(414)0614141000005(254)A1", "", "https://id.gs1.org/414/0614141000005/254/A1",
       velmar::geNone},
      {"(3103)000100(01)09501101530003(3103)000100", "",
       "https://id.gs1.org/01/09501101530003?3103=000100", velmar::geNone},
      {"(400)PO1", "", "", velmar::geDLNoKey},
      {"(414)0614141000005(01)09501101530003", "", "", velmar::geDLTwoKeys},
      {"(01)09501101530003(21)1(8200)https", "", "", velmar::geDLNotAttribute},
      {"(01)09501101530003", "ftp://x", "", velmar::geDLBadStem},
      {"(01)09501101530004", "", "", velmar::geCheckDigit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string uri;
    // The result carries the error, and the URI itself comes back through the last argument.
    const velmar::TGS1Result made = velmar::GS1DigitalLinkURI(U16(c.text), c.stem, uri);
    EXPECT_EQ(made.Error, c.error) << velmar::GS1ErrorMessage(made);
    // Compared for refused rows too: their expected URI is empty, so a half-built URI left behind
    // by a refusal would fail here.
    EXPECT_EQ(uri, c.uri);
    // A refused row has no URI to read back.
    if (*c.uri == 0) continue;
    // The URI checked as one gives the same element data back.
    const velmar::TGS1Result back = velmar::ParseGS1DigitalLink(U16(uri));
    EXPECT_EQ(back.Error, velmar::geNone) << velmar::GS1ErrorMessage(back);
    // For a Digital Link, Data holds the characters of the URI itself, not AIs and values joined
    // with separators, so it is compared with uri.
    EXPECT_EQ(std::string(back.Data.begin(), back.Data.end()), uri);
  }
}

// URIs that GS1DigitalLinkURI would not make itself, as well as good ones: a path before the key,
// a 13-digit GTIN, and a query name that is not an AI, linkType, which is let through.
TEST(GS1Dictionary, DigitalLinkURIsGivenAsText) {
  const struct {
    const char* uri;
    TGS1Error error;
    int position;
  } cases[] = {
      {"https://id.gs1.org/01/09501101530003/10/ABC?17=250101&linkType=all", velmar::geNone, 0},
      {"https://example.com/some/path/01/9501101530003", velmar::geNone, 0},  // GTIN-13
      {"https://id.gs1.org/01/09501101530003/21/S/10/ABC", velmar::geDLBadPath, 42},
      {"https://id.gs1.org/01/09501101530003/22/V/235/T", velmar::geDLBadPath, 42},
      {"https://id.gs1.org/01/09501101530004", velmar::geCheckDigit, 22},
      {"https://id.gs1.org/400/PO1", velmar::geDLNoKey, 18},
      {"https://id.gs1.org/01/09501101530003?21=S", velmar::geDLBadQuery, 37},
      {"https://id.gs1.org/01/09501101530003?4321=1", velmar::geMissingAI, 37},
      {"https://id.gs1.org/01/09501101530003?421=9991234", velmar::geOutOfRange, 41},
      {"https://id.gs1.org/01/0950110153%3", velmar::geDLBadText, 32},
      {"https://id.gs1.org/01/09501101530003 x", velmar::geDLBadText, 36},
      {"https:///01/09501101530003", velmar::geDLBadStem, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    const velmar::TGS1Result result = velmar::ParseGS1DigitalLink(U16(c.uri));
    EXPECT_EQ(result.Error, c.error) << velmar::GS1ErrorMessage(result);
    // Rows without an error expect position 0.
    EXPECT_EQ(result.Position, c.position);
  }
  // Without associations (4321) needs no (00).
  EXPECT_EQ(velmar::ParseGS1DigitalLink(u"https://id.gs1.org/01/09501101530003?4321=1",
                                        velmar::goNoAssociations)
                .Error,
            velmar::geNone);
}

// A URI under the GS1 request goes into the symbol as plain text: no FNC1,
// no ECI, read back by zbar as written.
TEST(GS1Dictionary, DigitalLinkSymbolsCarryTheURIAsText) {
  // This is exactly the URI that the element string at the end of the test must give, so both ways
  // in are held to one string.
  const std::string uri = "https://id.gs1.org/01/09501101530003/10/ABC?17=250101";
  velmar::TSymbolRequest request;
  // Asks for GS1 data although the text is a URI; the encoder has to tell the two forms apart and
  // leave out the FNC1 that an element string would get.
  request.GS1 = true;
  velmar::TEncoder encoder;
  velmar::TQRCode record;
  // The character set passed is Shift JIS, yet no ECI is expected below.
  encoder.BuildSymbol(U16(uri), velmar::qrShiftJIS, velmar::TErrorCorrectionLevel::M(), request,
                      record);
  // A null matrix means that no symbol was made. It has to stop the test, because the matrix is
  // dereferenced next; the message then gives the GS1 reason.
  ASSERT_NE(record.Matrix(), nullptr) << velmar::DescribeGS1Error(U16(uri));
  EXPECT_EQ(record.Facts().ECIDesignator, 0);
  const velmar::TByteMatrix& m = *record.Matrix();
  // The symbol is read twice. This reader works on the modules themselves and can tell whether
  // FNC1 was present; zbar below decodes a rendered picture and confirms the text independently.
  const tavrik_test::ReadSymbol read =
      tavrik_test::ReadQrSymbol(m.Width(), family_test::DarkCells(m));
  // Must hold before the other fields are used: after a failed read, a false fnc1First would prove
  // nothing.
  ASSERT_EQ(read.error, "");
  EXPECT_FALSE(read.fnc1First);
  EXPECT_EQ(std::string(read.bytes.begin(), read.bytes.end()), uri);
  // The lambda hands Render the matrix cell by cell, and a cell counts as set only when it holds
  // 1.
  const auto zbar = tavrik_test::DecodeSingle(
      tavrik_test::Render(m.Width(), 4, 4, [&](int x, int y) { return m.Get(x, y) == 1; }));
  // zbar is an optional and is dereferenced on the next line, so a failed decode has to end the
  // test here.
  ASSERT_TRUE(zbar.has_value());
  EXPECT_EQ(std::string(zbar->begin(), zbar->end()), uri);

  // The same string as an element string, through MakeGS1DigitalLink.
  std::string made;
  // MakeGS1DigitalLink returns its message as a string, empty on success, and the URI through the
  // last argument. (17) is written before (10), but it still lands in the query, after the path.
  EXPECT_EQ(velmar::MakeGS1DigitalLink(u"(01)09501101530003(17)250101(10)ABC", "", made), "");
  EXPECT_EQ(made, uri);
  // (10) is only a qualifier, so without a key such as (01) there is nothing to build a URI on and
  // a message must come back.
  EXPECT_NE(velmar::MakeGS1DigitalLink(u"(10)ABC", "", made), "");
  // made still held the URI of the successful call, so this shows that a refusal clears the output
  // and does not leave the old value for the caller to use.
  EXPECT_EQ(made, "");
}
