// What a caller may ask beyond text, option and level: a fixed version and
// mask, a boosted level, an ECI designator, structured append. Held module
// for module against segno and zint with everything pinned on both sides,
// and read back by zbar and by our own reader.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CodewordTestUtil.h"
#include "EncoderStages.h"
#include "FamilyReader.h"
#include "SymbolReader.h"
#include "VelmarQRCode.h"
#include "VersionTable.h"
#include "ZbarDecode.h"

using velmar::TErrorCorrectionLevel;
using velmar::TQRCode;
using velmar::TQRCodeEncoding;
using velmar::TSymbolRequest;

namespace {

using Bytes = std::vector<uint8_t>;

using tavrik_test::LevelNamed;

int DataBitsOf(int version, char level) {
  return 8 * velmar::TVersion::GetVersionForNumber(version)->GetDataCodewords(LevelNamed(level));
}

// Characters of one mode that fill the version at the level, less Reserved
// bits (an ECI designator's).
int Capacity(velmar::TMode mode, int version, char level, int reserved = 0) {
  const int room =
      DataBitsOf(version, level) - reserved - 4 - velmar::CharCountBitWidth(mode, version);
  switch (mode) {
    case velmar::qmNumeric:
      return 3 * (room / 10) + (room % 10 >= 7 ? 2 : room % 10 >= 4 ? 1 : 0);
    case velmar::qmAlphanumeric:
      return 2 * (room / 11) + (room % 11 >= 6 ? 1 : 0);
    default:
      return room / 8;
  }
}

// N characters from Alphabet, cycling with a stride so that no long runs form.
std::u16string Fill(const std::u16string& alphabet, int n) {
  std::u16string s;
  for (int i = 0; i < n; ++i) s += alphabet[static_cast<size_t>(i * 7) % alphabet.size()];
  return s;
}

std::string HexUtf8(const std::u16string& text) {
  std::string hex;
  char buffer[3];
  for (uint8_t b : velmar::ToUTF8(text)) {
    std::snprintf(buffer, sizeof buffer, "%02x", b);
    hex += buffer;
  }
  return hex;
}

std::vector<uint8_t> DarkCells(const velmar::TByteMatrix& m) {
  std::vector<uint8_t> dark;
  for (int y = 0; y < m.Height(); ++y)
    for (int x = 0; x < m.Width(); ++x) dark.push_back(m.Get(x, y) == 1);
  return dark;
}

std::optional<Bytes> Zbar(const velmar::TByteMatrix& m) {
  return tavrik_test::DecodeSingle(
      tavrik_test::Render(m.Width(), 4, 3, [&](int x, int y) { return m.Get(x, y) == 1; }));
}

struct Pinned {
  const char* feature;
  TQRCodeEncoding option;
  const char* mode;      // for segno
  const char* encoding;  // the Python codec of the bytes
  std::u16string text;
  int version;
  char level;
  int mask;
  bool boost;
  bool eci;
  const char* peers;  // "segno zint", or one of them
  char boostedTo;     // the level we and segno end with
};

// One run of tests/support/peer_symbols.py for every request of a table.
class PeerSymbols {
 public:
  struct Request {
    std::string peer;
    const Pinned* c;
  };

  explicit PeerSymbols(const std::vector<Request>& requests) {
    // Names of this process's own: other test runs may share the folder.
    const std::string base = testing::TempDir() + "peer_symbols_" + std::to_string(getpid());
    const std::string in = base + "_in.txt", out = base + "_out.txt";
    {
      std::ofstream f(in);
      for (const Request& r : requests)
        // zint keeps the level it is given (--secure): ours after boosting.
        f << r.peer << '\t' << r.c->version << '\t'
          << (r.peer == "zint" ? r.c->boostedTo : r.c->level) << '\t' << r.c->mask << '\t'
          << r.c->boost << '\t' << r.c->eci << '\t' << r.c->mode << '\t' << r.c->encoding << '\t'
          << HexUtf8(r.c->text) << '\n';
    }
    const std::string command =
        std::string("/usr/bin/python3 ") + TAVRIK_PEER_SCRIPT + " " + in + " " + out;
    ok_ = std::system(command.c_str()) == 0;
    std::ifstream f(out);
    std::string line;
    while (ok_ && std::getline(f, line)) {
      std::vector<std::string> rows;
      if (line.rfind("error", 0) == 0 || line.rfind("versions", 0) == 0) {
        rows.push_back(line);
      } else {
        const int side = std::stoi(line);
        for (int y = 0; y < side && std::getline(f, line); ++y) rows.push_back(line);
      }
      symbols_.push_back(rows);
    }
    std::remove(in.c_str());
    std::remove(out.c_str());
  }
  bool Ok() const { return ok_; }
  const std::vector<std::vector<std::string>>& Symbols() const { return symbols_; }

 private:
  bool ok_ = false;
  std::vector<std::vector<std::string>> symbols_;
};

int Differing(const velmar::TByteMatrix& ours, const std::vector<std::string>& theirs) {
  if (static_cast<int>(theirs.size()) != ours.Height()) return -1;
  int differing = 0;
  for (int y = 0; y < ours.Height(); ++y) {
    if (static_cast<int>(theirs[static_cast<size_t>(y)].size()) != ours.Width()) return -1;
    for (int x = 0; x < ours.Width(); ++x)
      differing +=
          (ours.Get(x, y) == 1) != (theirs[static_cast<size_t>(y)][static_cast<size_t>(x)] == '1');
  }
  return differing;
}

const std::u16string kLower = u"abcdefghijklmnopqrstuvwxyz";
const std::u16string kDigits = u"0123456789";
const std::u16string kCapitals = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
const std::u16string kKana = u"ｱｲｳｴｵｶｷｸｹｺ";  // one byte each in Shift-JIS, byte mode only

std::vector<Pinned> PinnedCases() {
  std::vector<Pinned> cases;
  const int mask = 5;
  // The count-field boundaries (9/10, 26/27) and version 40, every level,
  // each mode filled to the version's capacity.
  for (int version : {1, 9, 10, 26, 27, 40})
    for (char level : {'L', 'M', 'Q', 'H'}) {
      const int m = (version + level) % 8;
      cases.push_back({"version, byte", velmar::qrISO88591, "byte", "latin-1",
                       Fill(kLower, Capacity(velmar::qmByte, version, level)), version, level, m,
                       false, false, "segno zint", level});
      cases.push_back({"version, numeric", velmar::qrNumeric, "numeric", "latin-1",
                       Fill(kDigits, Capacity(velmar::qmNumeric, version, level)), version, level,
                       m, false, false, "segno zint", level});
    }
  for (int version : {9, 10, 27})
    cases.push_back({"version, alphanumeric", velmar::qrAlphanumeric, "alphanumeric", "latin-1",
                     Fill(kCapitals, Capacity(velmar::qmAlphanumeric, version, 'M')), version, 'M',
                     mask, false, false, "segno zint", 'M'});
  // Every mask, pinned. segno 1.4.1 writes a zero codeword too many where
  // the bit stream ends on a codeword boundary with room left (its padding
  // adds 8 - length % 8 bits, so 8 when none are needed; ISO/IEC 18004,
  // 7.4.10, adds none): every byte-mode stream with room does, so segno
  // sees byte mode only where the data fills the symbol. zint and our
  // reader agree with the standard there.
  for (int m = 0; m < 8; ++m) {
    cases.push_back({"mask", velmar::qrISO88591, "byte", "latin-1", u"mask pinned", 3, 'Q', m,
                     false, false, "zint", 'Q'});
    cases.push_back({"mask", velmar::qrNumeric, "numeric", "latin-1", u"3141592653", 3, 'H', m,
                     false, false, "segno zint", 'H'});
  }
  // ECI: each character set's designator, also at the boundaries.
  for (int version : {1, 9, 10, 40}) {
    cases.push_back({"ECI, UTF-8", velmar::qrUTF8NoBOM, "byte", "utf-8",
                     Fill(kLower, Capacity(velmar::qmByte, version, 'L', 8)), version, 'L', mask,
                     false, true, "segno zint", 'L'});
    cases.push_back({"ECI, Shift-JIS", velmar::qrShiftJIS, "byte", "shift_jis",
                     Fill(kKana, Capacity(velmar::qmByte, version, 'M', 8)), version, 'M', mask,
                     false, true, "segno zint", 'M'});
  }
  cases.push_back({"ECI, UTF-8", velmar::qrUTF8NoBOM, "byte", "utf-8", u"Grüße ✓ 東京", 2, 'L', 1,
                   false, true, "segno zint", 'L'});
  cases.push_back({"ECI, Latin-1", velmar::qrISO88591, "byte", "latin-1", u"crème brûlée", 2, 'Q',
                   6, false, true, "segno zint", 'Q'});
  // Boost: the strongest level that still holds the data in the version.
  cases.push_back({"boost to H", velmar::qrNumeric, "numeric", "latin-1", u"12345678", 2, 'L', 2,
                   true, false, "segno zint", 'H'});
  cases.push_back({"boost to Q", velmar::qrISO88591, "byte", "latin-1",
                   Fill(kLower, Capacity(velmar::qmByte, 4, 'Q')), 4, 'L', 0, true, false,
                   "segno zint", 'Q'});
  cases.push_back({"boost to M", velmar::qrISO88591, "byte", "latin-1",
                   Fill(kLower, Capacity(velmar::qmByte, 7, 'M')), 7, 'L', 4, true, false,
                   "segno zint", 'M'});
  cases.push_back({"boost, full at L", velmar::qrISO88591, "byte", "latin-1",
                   Fill(kLower, Capacity(velmar::qmByte, 12, 'L')), 12, 'L', 7, true, false,
                   "segno zint", 'L'});
  cases.push_back({"boost from M", velmar::qrNumeric, "numeric", "latin-1",
                   Fill(kDigits, Capacity(velmar::qmNumeric, 20, 'Q')), 20, 'M', 3, true, false,
                   "segno zint", 'Q'});
  return cases;
}

}  // namespace

TEST(SymbolRequest, PinnedSymbolsMatchSegnoAndZint) {
  const std::vector<Pinned> cases = PinnedCases();
  std::vector<PeerSymbols::Request> requests;
  for (const Pinned& c : cases)
    for (const char* peer : {"segno", "zint"})
      if (std::string(c.peers).find(peer) != std::string::npos) requests.push_back({peer, &c});
  const PeerSymbols peers(requests);
  ASSERT_TRUE(peers.Ok());
  ASSERT_EQ(peers.Symbols().size(), requests.size());

  size_t r = 0;
  for (const Pinned& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.feature << ": version " << c.version << "-" << c.level << ", mask " << c.mask
                 << ", " << c.text.size() << " characters");
    TSymbolRequest request;
    request.Version = c.version;
    request.MaskPattern = c.mask;
    request.Boost = c.boost;
    request.ECI = c.eci;
    velmar::TEncoder encoder;
    TQRCode record;
    encoder.BuildSymbol(c.text, c.option, LevelNamed(c.level), request, record);
    ASSERT_FALSE(encoder.EncoderError());
    ASSERT_NE(record.Matrix(), nullptr);
    EXPECT_EQ(record.Version(), c.version);
    EXPECT_EQ(record.MaskPattern(), c.mask);
    EXPECT_EQ(record.ECLevel()->Name(), c.boostedTo);
    EXPECT_EQ(record.Facts().ECLevelBits, LevelNamed(c.boostedTo).Bits());
    EXPECT_EQ(record.Facts().ECIDesignator, c.eci ? velmar::ECIDesignator(c.option) : 0);

    for (; r < requests.size() && requests[r].c == &c; ++r) {
      SCOPED_TRACE(requests[r].peer);
      EXPECT_EQ(Differing(*record.Matrix(), peers.Symbols()[r]), 0) << peers.Symbols()[r].front();
    }

    // Our reader sees the designator and the bytes after it; zbar honours
    // the designator and gives the text in UTF-8.
    const tavrik_test::ReadSymbol read =
        tavrik_test::ReadQrSymbol(record.Matrix()->Width(), DarkCells(*record.Matrix()));
    ASSERT_EQ(read.error, "");
    ASSERT_FALSE(read.segments.empty());
    EXPECT_EQ(read.segments.front().mode == 7, c.eci);
    if (c.eci) {
      EXPECT_EQ(read.segments.front().count, velmar::ECIDesignator(c.option));
    }
    velmar::TEncoderStages stages;
    velmar::TPayload payload;
    velmar::TSymbolFacts facts;
    stages.PreparePayload(c.text, c.option, request, payload, facts);
    EXPECT_EQ(read.bytes, payload.Bytes);
    const auto zbar = Zbar(*record.Matrix());
    ASSERT_TRUE(zbar.has_value());
    EXPECT_EQ(*zbar, c.eci ? velmar::ToUTF8(c.text) : payload.Bytes);
  }
}

// A fixed version that the text outgrows leaves no symbol, and the facts give
// that version's capacity; one character less fits.
TEST(SymbolRequest, FixedVersionTooSmallSaysWhatItHolds) {
  struct Case {
    TQRCodeEncoding option;
    velmar::TMode mode;
    std::u16string alphabet;
    int version;
    char level;
    bool eci;
  };
  const Case cases[] = {
      {velmar::qrISO88591, velmar::qmByte, kLower, 9, 'L', false},
      {velmar::qrISO88591, velmar::qmByte, kLower, 10, 'H', false},
      {velmar::qrNumeric, velmar::qmNumeric, kDigits, 26, 'Q', false},
      {velmar::qrAlphanumeric, velmar::qmAlphanumeric, kCapitals, 27, 'M', false},
      {velmar::qrUTF8NoBOM, velmar::qmByte, kLower, 40, 'L', true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version << "-" << c.level);
    const int capacity = Capacity(c.mode, c.version, c.level, c.eci ? 12 : 0);
    TSymbolRequest request;
    request.Version = c.version;
    request.ECI = c.eci;
    for (int n : {capacity, capacity + 1}) {
      velmar::TEncoder encoder;
      TQRCode record;
      encoder.BuildSymbol(Fill(c.alphabet, n), c.option, LevelNamed(c.level), request, record);
      const velmar::TSymbolFacts& facts = record.Facts();
      EXPECT_EQ(record.Matrix() != nullptr, n == capacity) << n;
      EXPECT_EQ(encoder.EncoderError(), n != capacity);
      EXPECT_EQ(facts.CapacityVersion, c.version);
      EXPECT_EQ(facts.PayloadCapacity, capacity);
      EXPECT_EQ(facts.PayloadSize, n);
      EXPECT_EQ(facts.CapacityBits, DataBitsOf(c.version, c.level));
      EXPECT_EQ(facts.DataBits <= facts.CapacityBits, n == capacity);
      EXPECT_EQ(facts.Version, n == capacity ? c.version : -1);
    }
  }
}

// Numeric and alphanumeric data get no designator; the empty text under
// qrOptimal has no segment at all. (A version or mask out of range is
// refused: RefusalTest.)
TEST(SymbolRequest, EdgesOfTheRequest) {
  struct Case {
    std::u16string text;
    TQRCodeEncoding option;
    TSymbolRequest request;
    int version;
    int eci;
    int dataBits;
  };
  TSymbolRequest eci;
  eci.ECI = true;
  const Case cases[] = {
      {u"12345", velmar::qrAuto, eci, 1, 0, 4 + 10 + 17},
      {u"HELLO", velmar::qrAlphanumeric, eci, 1, 0, 4 + 9 + 28},
      {u"hello", velmar::qrAuto, eci, 1, 3, 12 + 4 + 8 + 40},
      {u"点", velmar::qrOptimal, eci, 1, 20, 12 + 4 + 8 + 13},
      {u"", velmar::qrOptimal, TSymbolRequest(), 1, 0, 0},
      {u"", velmar::qrOptimal, eci, 1, 20, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << velmar::EncodingName(c.option) << " "
                                    << codeword_test::Hex(velmar::ToUTF8(c.text)));
    velmar::TEncoder encoder;
    TQRCode record;
    encoder.BuildSymbol(c.text, c.option, TErrorCorrectionLevel::L(), c.request, record);
    ASSERT_NE(record.Matrix(), nullptr);
    EXPECT_EQ(record.Version(), c.version);
    EXPECT_EQ(record.Facts().ECIDesignator, c.eci);
    EXPECT_EQ(record.Facts().DataBits, c.dataBits);
    const tavrik_test::ReadSymbol read =
        tavrik_test::ReadQrSymbol(record.Matrix()->Width(), DarkCells(*record.Matrix()));
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(read.bits, c.dataBits);
  }

  // The component takes a request like any setting: once per change.
  velmar::TVelmarQRCode component;
  component.SetData(u"hello");
  const int runs = component.RegenerationCount();
  TSymbolRequest pinned;
  pinned.Version = 5;
  pinned.MaskPattern = 2;
  component.SetRequest(pinned);
  component.SetRequest(pinned);
  EXPECT_EQ(component.RegenerationCount(), runs + 1);
  EXPECT_EQ(component.Rows(), 4 * 5 + 17 + 8);
  EXPECT_EQ(component.Facts().MaskPattern, 2);
}

namespace {

struct Sequence {
  std::vector<std::unique_ptr<TQRCode>> symbols;
  velmar::TSymbolFacts facts;
  bool error = false;
};

// The symbols side by side in one picture, each in its quiet zone.
tavrik_test::GrayImage InARow(const std::vector<std::unique_ptr<TQRCode>>& symbols) {
  constexpr int kScale = 3, kQuiet = 4;
  const int side = symbols.front()->Matrix()->Width();
  const int cell = side + 2 * kQuiet;
  tavrik_test::GrayImage image;
  image.width = cell * kScale * static_cast<int>(symbols.size());
  image.height = cell * kScale;
  image.pixels.assign(static_cast<size_t>(image.width) * static_cast<size_t>(image.height), 255);
  for (size_t k = 0; k < symbols.size(); ++k) {
    const velmar::TByteMatrix& m = *symbols[k]->Matrix();
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x)
        if (m.Get(x, y) == 1)
          for (int dy = 0; dy < kScale; ++dy)
            for (int dx = 0; dx < kScale; ++dx)
              image.pixels[static_cast<size_t>((kQuiet + y) * kScale + dy) *
                               static_cast<size_t>(image.width) +
                           static_cast<size_t>((static_cast<int>(k) * cell + kQuiet + x) * kScale +
                                               dx)] = 0;
  }
  return image;
}

Sequence BuildSequence(const std::u16string& text, TQRCodeEncoding option, int parts,
                       char level = 'L', TSymbolRequest request = TSymbolRequest()) {
  Sequence s;
  velmar::TEncoder encoder;
  encoder.BuildSequence(text, option, LevelNamed(level), request, parts, s.symbols, &s.facts);
  s.error = encoder.EncoderError();
  return s;
}

}  // namespace

// The pieces: the smallest version, then the smallest largest piece, then
// the earliest cuts (SequenceCutTest), no character is cut, every symbol
// has the header (position, total,
// parity of the whole data), one version and level for all; our reader and
// zbar read each piece's bytes, which join to the whole; segno's sequence of
// as many symbols is never smaller.
TEST(SymbolRequest, StructuredAppendSplitsOnCharactersAndReadsBack) {
  struct Case {
    std::u16string text;
    TQRCodeEncoding option;
    const char* mode;
    const char* encoding;
    int parts;
    std::vector<int> lengths;  // payload bytes of each piece
    int version;
  };
  std::u16string ascii;
  for (int i = 0; i < 100; ++i) ascii += static_cast<char16_t>(u'a' + i % 26);
  const Case cases[] = {
      // 34 bytes at most in each, the first cut as early as that allows.
      {ascii, velmar::qrISO88591, "byte", "latin-1", 3, {32, 34, 34}, 3},
      {ascii,
       velmar::qrISO88591,
       "byte",
       "latin-1",
       16,
       {1, 1, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7},
       1},
      // Two-byte characters are never cut: 7 of the 13 bytes at most in each.
      {u"あいうえおABC", velmar::qrShiftJIS, "byte", "shift_jis", 2, {6, 7}, 1},
      {u"ééé", velmar::qrUTF8NoBOM, "byte", "utf-8", 2, {2, 4}, 1},
      {Fill(kDigits, 100), velmar::qrNumeric, "numeric", "latin-1", 4, {25, 25, 25, 25}, 1},
      // Each piece split optimally: the digits become numeric segments, six
      // of them after the first kanji (118 bits) and two before the last
      // (118 bits).
      {u"注文番号20240611山田太郎様", velmar::qrOptimal, "byte", "shift_jis", 2, {14, 12}, 1},
  };
  std::vector<PeerSymbols::Request> requests;
  std::vector<Pinned> asked;
  asked.reserve(std::size(cases));
  for (const Case& c : cases)
    asked.push_back({"sequence", c.option, c.mode, c.encoding, c.text, c.parts, 'L', 0, false,
                     false, "segno-sequence", 'L'});
  for (const Pinned& p : asked) requests.push_back({p.peers, &p});
  const PeerSymbols segno(requests);
  ASSERT_TRUE(segno.Ok());
  ASSERT_EQ(segno.Symbols().size(), requests.size());

  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(testing::Message() << velmar::EncodingName(c.option) << ", " << c.parts
                                    << " parts of " << c.text.size() << " characters");
    const Sequence seq = BuildSequence(c.text, c.option, c.parts);
    ASSERT_FALSE(seq.error);
    ASSERT_EQ(seq.symbols.size(), static_cast<size_t>(c.parts));

    velmar::TEncoderStages stages;
    velmar::TPayload whole;
    velmar::TSymbolFacts ignored;
    stages.PreparePayload(c.text, c.option, TSymbolRequest(), whole, ignored);
    int parity = 0;
    for (uint8_t b : whole.Bytes) parity ^= b;

    Bytes joined;
    for (size_t p = 0; p < seq.symbols.size(); ++p) {
      const TQRCode& record = *seq.symbols[p];
      ASSERT_NE(record.Matrix(), nullptr);
      EXPECT_EQ(record.Version(), c.version);
      EXPECT_EQ(record.ECLevel()->Name(), 'L');
      EXPECT_EQ(record.Facts().SequencePosition, static_cast<int>(p) + 1);
      EXPECT_EQ(record.Facts().SequenceTotal, c.parts);
      EXPECT_EQ(record.Facts().SequenceParity, parity);
      const tavrik_test::ReadSymbol read =
          tavrik_test::ReadQrSymbol(record.Matrix()->Width(), DarkCells(*record.Matrix()));
      ASSERT_EQ(read.error, "");
      EXPECT_EQ(read.segments.front().mode, 3);
      EXPECT_EQ(read.sequencePosition, static_cast<int>(p));
      EXPECT_EQ(read.sequenceTotal, c.parts);
      EXPECT_EQ(read.sequenceParity, parity);
      EXPECT_EQ(static_cast<int>(read.bytes.size()), c.lengths[p]) << "piece " << p;
      joined.insert(joined.end(), read.bytes.begin(), read.bytes.end());
    }
    EXPECT_EQ(joined, whole.Bytes);
    // zbar, shown the whole sequence at once, checks the headers and parity
    // and joins the pieces itself.
    const auto zbar = tavrik_test::DecodeAll(InARow(seq.symbols));
    ASSERT_EQ(zbar.size(), 1u);
    EXPECT_EQ(zbar.front(), whole.Bytes);

    const std::string& versions = segno.Symbols()[i].front();
    ASSERT_EQ(versions.rfind("versions", 0), 0u) << versions;
    int largest = 0;
    for (size_t at = versions.find(' '); at != std::string::npos; at = versions.find(' ', at + 1))
      largest = std::max(largest, std::stoi(versions.substr(at + 1)));
    EXPECT_LE(c.version, largest) << versions;
  }
}

TEST(SymbolRequest, StructuredAppendTakesTheFewestPartsAndRefusesWhatCannotBe) {
  // A version-40 symbol at level L holds 2951 bytes after the 20-bit header:
  // 5000 bytes take two symbols of 2500, which version 37 holds (2561; 36
  // holds 2429), 12000 five; past 16 symbols nothing fits.
  const std::u16string bytes5000 = Fill(kLower, 5000);
  Sequence two = BuildSequence(bytes5000, velmar::qrISO88591, 0);
  ASSERT_FALSE(two.error);
  EXPECT_EQ(two.symbols.size(), 2u);
  EXPECT_EQ(two.symbols.front()->Version(), 37);
  EXPECT_EQ(two.symbols.back()->Version(), 37);
  Sequence five = BuildSequence(Fill(kLower, 12000), velmar::qrISO88591, 0);
  EXPECT_EQ(five.symbols.size(), 5u);

  // A fixed version: the fewest parts of that version.
  TSymbolRequest v10;
  v10.Version = 10;
  Sequence tens = BuildSequence(Fill(kLower, 1000), velmar::qrISO88591, 0, 'L', v10);
  ASSERT_FALSE(tens.error);
  EXPECT_EQ(tens.symbols.size(), 4u);  // 269 bytes a piece at 10-L
  for (const auto& s : tens.symbols) EXPECT_EQ(s->Version(), 10);

  // Boost: the strongest level every piece still holds, the same for all.
  TSymbolRequest boost;
  boost.Boost = true;
  Sequence boosted = BuildSequence(Fill(kLower, 60), velmar::qrISO88591, 3, 'L', boost);
  ASSERT_FALSE(boosted.error);
  for (const auto& s : boosted.symbols) {
    EXPECT_EQ(s->Version(), boosted.symbols.front()->Version());
    EXPECT_EQ(s->ECLevel()->Name(), boosted.symbols.front()->ECLevel()->Name());
  }
  EXPECT_NE(boosted.symbols.front()->ECLevel()->Name(), 'L');

  struct Refused {
    const char* why;
    std::u16string text;
    int parts;
  };
  const Refused refused[] = {
      {"one part", u"abc", 1},
      {"seventeen parts", bytes5000, 17},
      {"negative", u"abc", -2},
      {"fewer characters than parts", u"ab", 3},
      {"the empty text", u"", 2},
      {"too long for 16 symbols", Fill(kLower, 16 * 2951 + 1), 0},
      {"too long for two parts", Fill(kLower, 2 * 2951 + 1), 2},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.why);
    Sequence none = BuildSequence(r.text, velmar::qrISO88591, r.parts);
    EXPECT_TRUE(none.error);
    EXPECT_TRUE(none.symbols.empty());
  }
}

// GS1: FNC1 in first position, the fields in the shortest split with the
// group separator as '%' in alphanumeric mode ("%%" for a '%' of the data),
// never more bits than zint spends on the same string; a refused string
// leaves no symbol and says where and why.
TEST(SymbolRequest, GS1ElementStringsInTheShortestSplit) {
  struct Case {
    std::u16string text;
    Bytes data;        // what a GS1 reader gets: the fields, 0x1D between them
    int alphanumeric;  // alphanumeric segments in our split
  };
  // Adjacent literals keep a hexadecimal escape from running on.
  auto data = [](const char* s) { return Bytes(s, s + std::char_traits<char>::length(s)); };
  const Case cases[] = {
      {u"(01)09501101530003(17)250101(10)ABC", data("01095011015300031725010110ABC"), 1},
      {u"(10)ABC123(21)XYZ",
       data("10ABC123\x1D"
            "21XYZ"),
       1},
      {u"(01)09501101530003(10)AB%CD(21)12345678901234567890",
       data("010950110153000310AB%CD\x1D"
            "2112345678901234567890"),
       1},
      // Capitals around a '%' and a separator: one alphanumeric run, so the
      // '%' goes as "%%" and the separator as '%'.
      {u"(10)LOT%BATCHNUMBER(21)SERIALNUMBERABC",
       data("10LOT%BATCHNUMBER\x1D"
            "21SERIALNUMBERABC"),
       1},
      {u"(00)106141412345678908", data("00106141412345678908"), 0},
      {u"(400)PO-2024/17(7003)2406111230",
       data("400PO-2024/17\x1D"
            "70032406111230"),
       1},
  };
  std::vector<Pinned> asked;
  asked.reserve(std::size(cases));
  for (const Case& c : cases)
    asked.push_back({"GS1", velmar::qrOptimal, "byte", "latin-1", c.text, 0, 'L', 0, false, false,
                     "zint-gs1", 'L'});
  std::vector<PeerSymbols::Request> requests;
  for (const Pinned& p : asked) requests.push_back({p.peers, &p});
  const PeerSymbols zint(requests);
  ASSERT_TRUE(zint.Ok());
  ASSERT_EQ(zint.Symbols().size(), requests.size());

  TSymbolRequest gs1;
  gs1.GS1 = true;
  gs1.MaskPattern = 0;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(codeword_test::Hex(velmar::ToUTF8(c.text)));
    velmar::TEncoder encoder;
    TQRCode record;
    // Strings about the split, some without the AIs their AIs require.
    encoder.BuildSymbol(c.text, velmar::qrShiftJIS, TErrorCorrectionLevel::L(), gs1,
                        velmar::kGS1NoAssociations, record);
    ASSERT_FALSE(encoder.EncoderError());
    ASSERT_NE(record.Matrix(), nullptr);
    EXPECT_EQ(record.Facts().GS1Error, 0);
    EXPECT_EQ(velmar::DescribeGS1Error(c.text, velmar::kGS1NoAssociations), "");

    const tavrik_test::ReadSymbol ours =
        tavrik_test::ReadQrSymbol(record.Matrix()->Width(), DarkCells(*record.Matrix()));
    ASSERT_EQ(ours.error, "");
    ASSERT_FALSE(ours.segments.empty());
    EXPECT_EQ(ours.segments.front().mode, 5);  // FNC1 in first position, first
    EXPECT_TRUE(ours.fnc1First);
    EXPECT_EQ(ours.bytes, c.data);
    EXPECT_EQ(ours.bits, record.Facts().DataBits);
    EXPECT_EQ(std::count_if(ours.segments.begin(), ours.segments.end(),
                            [](const tavrik_test::ReadSegment& s) { return s.mode == 2; }),
              c.alphanumeric);

    const std::vector<std::string>& rows = zint.Symbols()[i];
    ASSERT_GT(rows.size(), 1u) << rows.front();
    std::vector<uint8_t> dark;
    for (const std::string& row : rows)
      for (char m : row) dark.push_back(m == '1');
    const tavrik_test::ReadSymbol theirs =
        tavrik_test::ReadQrSymbol(static_cast<int>(rows.size()), dark);
    ASSERT_EQ(theirs.error, "");
    EXPECT_TRUE(theirs.fnc1First);
    EXPECT_EQ(theirs.bytes, c.data);  // the reader reads zint's GS1 symbol right
    EXPECT_LE(ours.bits, theirs.bits);
    EXPECT_LE(record.Version(), theirs.version);

    const auto zbar = Zbar(*record.Matrix());
    ASSERT_TRUE(zbar.has_value());
    const auto zbarTheirs = tavrik_test::DecodeSingle(tavrik_test::Render(
        static_cast<int>(rows.size()), 4, 3,
        [&](int x, int y) { return rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == '1'; }));
    ASSERT_TRUE(zbarTheirs.has_value());
    EXPECT_EQ(*zbar, *zbarTheirs);  // zbar reads ours as it reads zint's
  }

  // Refused: no symbol, the facts say where and why.
  struct Refused {
    std::u16string text;
    int position;
  };
  const Refused refused[] = {
      {u"(01)09501101530004", 17},  // check digit
      {u"(99)", 4},                 // empty value
      {u"01)123", 0},               // no opening bracket
      {u"(10)ABC(2)X", 8},          // a malformed AI
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(codeword_test::Hex(velmar::ToUTF8(r.text)));
    velmar::TEncoder encoder;
    TQRCode record;
    encoder.BuildSymbol(r.text, velmar::qrShiftJIS, TErrorCorrectionLevel::L(), gs1, record);
    EXPECT_TRUE(encoder.EncoderError());
    EXPECT_EQ(record.Matrix(), nullptr);
    EXPECT_NE(record.Facts().GS1Error, 0);
    EXPECT_EQ(record.Facts().GS1ErrorPosition, r.position);
    EXPECT_NE(velmar::DescribeGS1Error(r.text), "");
  }
}

// The request member skips the associations as the option bit does, and
// nothing else: a component fault is still refused.
TEST(SymbolRequest, GS1AssociationsMemberSkipsRequiredAndExcludedAIs) {
  struct Case {
    std::u16string text;
    bool withAssociations;  // valid with req= and ex= checked
    bool without;           // valid with them skipped
  };
  const Case cases[] = {
      {u"(02)09501101530003", false, true},                    // needs (37) and (00)
      {u"(01)09501101530003(02)09501101530003", false, true},  // (01) excludes (02)
      {u"(02)09501101530003(37)10(00)106141412345678908", true, true},
      {u"(421)9991234", false, false},  // no country 999
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(codeword_test::Hex(velmar::ToUTF8(c.text)));
    for (bool associations : {true, false}) {
      TSymbolRequest request;
      request.GS1 = true;
      request.GS1Associations = associations;
      velmar::TEncoder encoder;
      TQRCode byMember;
      encoder.BuildSymbol(c.text, velmar::qrShiftJIS, TErrorCorrectionLevel::L(), request,
                          byMember);
      EXPECT_EQ(byMember.Matrix() != nullptr, associations ? c.withAssociations : c.without);
      request.GS1Associations = true;
      TQRCode byOption;
      encoder.BuildSymbol(c.text, velmar::qrShiftJIS, TErrorCorrectionLevel::L(), request,
                          associations ? 0 : velmar::kGS1NoAssociations, byOption);
      EXPECT_EQ(byMember.Facts().GS1Error, byOption.Facts().GS1Error);
      if (byMember.Matrix() != nullptr && byOption.Matrix() != nullptr) {
        EXPECT_TRUE(DarkCells(*byMember.Matrix()) == DarkCells(*byOption.Matrix()));
      }
    }
  }
}
