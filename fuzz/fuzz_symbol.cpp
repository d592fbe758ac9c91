// The symbol component and the pipeline behind it, on arbitrary 16-bit text,
// every encoding option (and ordinals outside the enumeration), every level
// and quiet zones in and out of range.
//
// Checked on every run: the component's size and quiet zone, the finder,
// separator and timing patterns and the dark module, the format and version
// words, light answers outside the symbol, that the record's matrix holds
// only light and dark cells, that a symbol appears exactly when the data
// fits version 40, and module for module agreement with qrcodegen for the
// same segments (the optimal option's plan among them), level and mask.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <qrcodegen.hpp>
#include <string>
#include <vector>

#include "CodePage.h"
#include "EncoderStages.h"
#include "FuzzCheck.h"
#include "Segmentation.h"
#include "VelmarQRCode.h"

using namespace velmar;

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsAlnum(char16_t c) {
  return IsDigit(c) || (c >= u'A' && c <= u'Z') || c == u' ' || c == u'$' || c == u'%' ||
         c == u'*' || c == u'+' || c == u'-' || c == u'.' || c == u'/' || c == u':';
}

// The segment the encoder should have built, as qrcodegen sees it, and the
// number of data bits it needs at version 40 (widest count field).
struct Segment {
  enum Kind { Numeric, Alphanumeric, Bytes } kind = Bytes;
  std::string chars;           // numeric and alphanumeric
  std::vector<uint8_t> bytes;  // byte mode
};

Segment ExpectedSegment(const std::u16string& text, int32_t encoding) {
  Segment s;
  auto keep = [&](auto pred) {
    for (char16_t c : text)
      if (pred(c)) s.chars.push_back(static_cast<char>(c));
  };
  auto all = [&](auto pred) {
    if (text.empty()) return false;
    for (char16_t c : text)
      if (!pred(c)) return false;
    return true;
  };
  if (encoding == qrAuto) {
    if (all(IsDigit))
      encoding = qrNumeric;
    else if (all(IsAlnum))
      encoding = qrAlphanumeric;
    else if (all([](char16_t c) { return c <= 0xFF; }))
      encoding = qrISO88591;
    else
      encoding = qrShiftJIS;
  }
  switch (encoding) {
    case qrNumeric:
      s.kind = Segment::Numeric;
      keep(IsDigit);
      break;
    case qrAlphanumeric:
      s.kind = Segment::Alphanumeric;
      keep(IsAlnum);
      break;
    case qrISO88591:
      for (char16_t c : text)
        if (c <= 0xFF) s.bytes.push_back(static_cast<uint8_t>(c));
      break;
    case qrUTF8NoBOM:
      s.bytes = ToUTF8(text);
      break;
    case qrUTF8BOM:
      s.bytes = {0xEF, 0xBB, 0xBF};
      for (uint8_t b : ToUTF8(text)) s.bytes.push_back(b);
      break;
    case qrShiftJIS:
      s.bytes = ToShiftJIS(text);
      break;
    default:
      break;  // an unknown option: byte mode without bytes
  }
  return s;
}

int64_t BitsAtVersion40(const Segment& s) {
  const int64_t n =
      static_cast<int64_t>(s.kind == Segment::Bytes ? s.bytes.size() : s.chars.size());
  switch (s.kind) {
    case Segment::Numeric:
      return 4 + 14 + 10 * (n / 3) + (n % 3 == 0 ? 0 : n % 3 == 1 ? 4 : 7);
    case Segment::Alphanumeric:
      return 4 + 13 + 11 * (n / 2) + 6 * (n % 2);
    default:
      return 4 + 16 + 8 * n;
  }
}

// Data codewords of version 40 at each level, by format bits (M, L, H, Q).
constexpr int64_t kVersion40DataBits[4] = {8 * 2334, 8 * 2956, 8 * 1276, 8 * 1666};
constexpr qrcodegen::QrCode::Ecc kEcc[4] = {
    qrcodegen::QrCode::Ecc::MEDIUM, qrcodegen::QrCode::Ecc::LOW, qrcodegen::QrCode::Ecc::HIGH,
    qrcodegen::QrCode::Ecc::QUARTILE};

int32_t BchRemainder(int32_t value, int32_t generator, int32_t degree) {
  int32_t v = value << degree;
  for (int32_t bit = 30; bit >= degree; --bit)
    if ((v >> bit) & 1) v ^= generator << (bit - degree);
  return v;
}

// The layout every symbol shares: finders with separators, timing, the dark
// module, and the two format words (level and mask), the version words.
void CheckLayout(const TByteMatrix& m, int32_t version, int32_t levelBits, int32_t mask) {
  const int32_t n = m.Width();
  CHECK(m.Height() == n && n == 4 * version + 17, n, version);
  for (int32_t y = 0; y < n; ++y)
    for (int32_t x = 0; x < n; ++x) CHECK(m.Get(x, y) == 0 || m.Get(x, y) == 1, x, y);

  const int32_t corners[3][2] = {{0, 0}, {n - 7, 0}, {0, n - 7}};
  for (const auto& c : corners) {
    for (int32_t dy = -1; dy <= 7; ++dy) {
      for (int32_t dx = -1; dx <= 7; ++dx) {
        const int32_t x = c[0] + dx, y = c[1] + dy;
        if (x < 0 || y < 0 || x >= n || y >= n) continue;
        const int32_t ring = std::max(std::abs(dx - 3), std::abs(dy - 3));
        // Rings from the centre: 3x3 dark, light, dark border, light separator.
        const int32_t want = ring == 4 ? 0 : (ring == 2 ? 0 : 1);
        CHECK(m.Get(x, y) == want, x, y);
      }
    }
  }
  for (int32_t i = 8; i < n - 8; ++i) {
    CHECK(m.Get(i, 6) == (i % 2 == 0 ? 1 : 0), i, 6);
    CHECK(m.Get(6, i) == (i % 2 == 0 ? 1 : 0), 6, i);
  }
  CHECK(m.Get(8, n - 8) == 1, 8, n - 8);

  // Format word bit i, first copy: down column 8 (skipping the timing row),
  // then left along row 8 (skipping the timing column); second copy: right
  // along row 8, then down column 8.
  constexpr int32_t kFirst[15][2] = {{8, 0}, {8, 1}, {8, 2}, {8, 3}, {8, 4}, {8, 5}, {8, 7}, {8, 8},
                                     {7, 8}, {5, 8}, {4, 8}, {3, 8}, {2, 8}, {1, 8}, {0, 8}};
  int32_t first = 0, second = 0;
  for (int32_t i = 0; i < 15; ++i) {
    first |= m.Get(kFirst[i][0], kFirst[i][1]) << i;
    second |= (i < 8 ? m.Get(n - 1 - i, 8) : m.Get(8, n - 15 + i)) << i;
  }
  CHECK(first == second, first, second);
  const int32_t data = (first ^ 0x5412) >> 10;
  CHECK(BchRemainder(data, 0x537, 10) == ((first ^ 0x5412) & 0x3FF), first, data);
  CHECK(data >> 3 == (levelBits & 3) && (data & 7) == mask, data, mask);

  if (version >= 7) {
    const int32_t word = version << 12 | BchRemainder(version, 0x1F25, 12);
    for (int32_t i = 0; i < 18; ++i) {
      const int32_t a = n - 11 + i % 3, b = i / 3;
      CHECK(m.Get(a, b) == ((word >> i) & 1) && m.Get(b, a) == ((word >> i) & 1), i, word);
    }
  }
}

// Module for module what qrcodegen makes of the same segments at the
// record's mask, in the same version.
void CheckAgainstQrcodegen(const std::vector<qrcodegen::QrSegment>& Segments, int32_t LevelBits,
                           const TQRCode& Record) {
  const TByteMatrix* m = Record.Matrix();
  const qrcodegen::QrCode peer = qrcodegen::QrCode::encodeSegments(Segments, kEcc[LevelBits], 1, 40,
                                                                   Record.MaskPattern(), false);
  CHECK(peer.getVersion() == Record.Version(), peer.getVersion(), Record.Version());
  for (int32_t y = 0; y < m->Height(); ++y)
    for (int32_t x = 0; x < m->Width(); ++x)
      CHECK(peer.getModule(x, y) == (m->Get(x, y) == 1), x, y);
}

// The optimal option: a symbol exactly when the plan found a version, and
// module for module what qrcodegen makes of the plan's segments.
void CheckOptimal(const std::u16string& text, const TErrorCorrectionLevel& level, int32_t levelBits,
                  const TEncoder& encoder, const TQRCode& record) {
  const TOptimalPlan plan = PlanOptimal(text, level);
  const TByteMatrix* m = record.Matrix();
  CHECK((plan.Version != 0) == (m != nullptr), plan.Version);
  CHECK(encoder.EncoderError() == (m == nullptr));
  if (!m) return;
  CHECK(record.Version() == plan.Version, record.Version(), plan.Version);
  CheckLayout(*m, record.Version(), levelBits, record.MaskPattern());

  std::vector<qrcodegen::QrSegment> segs;
  for (const TSegment& s : plan.Segmentation.Segments) {
    const uint8_t* data = plan.ShiftJIS.data() + s.Offset;
    if (s.Mode == qmNumeric) {
      segs.push_back(qrcodegen::QrSegment::makeNumeric(std::string(data, data + s.Length).c_str()));
    } else if (s.Mode == qmAlphanumeric) {
      segs.push_back(
          qrcodegen::QrSegment::makeAlphanumeric(std::string(data, data + s.Length).c_str()));
    } else if (s.Mode == qmKanji) {
      // ISO/IEC 18004 8.4.5, worked here apart from the library.
      std::vector<bool> bits;
      for (int32_t i = 0; i < s.Length; i += 2) {
        const int32_t code = data[i] << 8 | data[i + 1];
        const int32_t offset = code - (code <= 0x9FFC ? 0x8140 : 0xC140);
        const int32_t value = (offset >> 8) * 0xC0 + (offset & 0xFF);
        CHECK(offset >= 0 && value < 8192, code);
        for (int32_t b = 12; b >= 0; --b) bits.push_back(((value >> b) & 1) != 0);
      }
      segs.emplace_back(qrcodegen::QrSegment::Mode::KANJI, s.Count, bits);
    } else {
      segs.push_back(qrcodegen::QrSegment::makeBytes(std::vector<uint8_t>(data, data + s.Length)));
    }
  }
  CheckAgainstQrcodegen(segs, levelBits, record);
}

// Lossless: the optimal symbol itself when Shift-JIS reads back as the
// text; otherwise UTF-8 split at least as well as one byte segment.
void CheckLossless(const std::u16string& text, const TErrorCorrectionLevel& level,
                   const TEncoder& encoder, const TQRCode& record) {
  TEncoder other;
  TQRCode baseline;
  const bool keeps = ShiftJISKeeps(text);
  other.BuildSymbol(text, keeps ? qrOptimal : qrUTF8NoBOM, level, baseline);
  const TByteMatrix* m = record.Matrix();
  const TByteMatrix* b = baseline.Matrix();
  CHECK(encoder.EncoderError() == (m == nullptr));
  if (keeps) {
    CHECK((m == nullptr) == (b == nullptr));
    if (m == nullptr) return;
    CHECK(m->Width() == b->Width(), m->Width(), b->Width());
    for (int32_t y = 0; y < m->Height(); ++y)
      for (int32_t x = 0; x < m->Width(); ++x) CHECK(m->Get(x, y) == b->Get(x, y), x, y);
    return;
  }
  if (b != nullptr) CHECK(m != nullptr && record.Version() <= baseline.Version(), record.Version());
  if (m != nullptr) CheckLayout(*m, record.Version(), level.Bits(), record.MaskPattern());
}

// Runs the pipeline once and holds the result against the expected segment.
void CheckPipeline(const std::u16string& text, int32_t encoding, int32_t levelBits) {
  TErrorCorrectionLevel level;
  level.SetBits(levelBits);
  TEncoderStages encoder;
  TQRCode record;
  encoder.BuildSymbol(text, encoding, level, record);
  const TByteMatrix* m = record.Matrix();
  if (levelBits < 0 || levelBits > 3) {
    // A level the format word cannot carry: only sound cells are promised.
    if (m) {
      for (int32_t y = 0; y < m->Height(); ++y)
        for (int32_t x = 0; x < m->Width(); ++x)
          CHECK(m->Get(x, y) == 0 || m->Get(x, y) == 1, x, y);
    }
    return;
  }
  if (encoding == qrOptimal) {
    CheckOptimal(text, level, levelBits, encoder, record);
    return;
  }
  if (encoding == qrLossless) {
    CheckLossless(text, level, encoder, record);
    return;
  }
  const Segment seg = ExpectedSegment(text, encoding);
  const bool fits = BitsAtVersion40(seg) <= kVersion40DataBits[levelBits];
  CHECK(fits == (m != nullptr), BitsAtVersion40(seg), levelBits);
  if (!m) {
    CHECK(encoder.EncoderError());
    CHECK(record.Version() == -1);
    return;
  }
  CHECK(record.Version() >= 1 && record.Version() <= 40, record.Version());
  CHECK(record.MaskPattern() >= 0 && record.MaskPattern() <= 7, record.MaskPattern());
  CheckLayout(*m, record.Version(), levelBits, record.MaskPattern());
  if (encoder.EncoderError()) return;  // the count field outgrew the estimate

  std::vector<qrcodegen::QrSegment> segs;
  if (seg.kind == Segment::Numeric)
    segs.push_back(qrcodegen::QrSegment::makeNumeric(seg.chars.c_str()));
  else if (seg.kind == Segment::Alphanumeric)
    segs.push_back(qrcodegen::QrSegment::makeAlphanumeric(seg.chars.c_str()));
  else
    segs.push_back(qrcodegen::QrSegment::makeBytes(seg.bytes));
  CheckAgainstQrcodegen(segs, levelBits, record);
}

// The component against a record built the same way, quiet zone included.
void CheckComponent(const TVelmarQRCode& code, int32_t quietZone) {
  CHECK(code.QuietZone() == quietZone, code.QuietZone(), quietZone);
  CHECK(code.Rows() == code.Columns(), code.Rows(), code.Columns());
  if (code.RegenerationCount() == 0) {
    // Nothing encoded yet: no symbol and not even a quiet zone.
    CHECK(code.Rows() == 0 && !code.IsBlack(0, 0) && !code.IsBlack(quietZone, quietZone));
    return;
  }
  const int32_t n = code.Rows() - 2 * quietZone;
  CHECK(n == 0 || (n >= 21 && n <= 177 && (n - 17) % 4 == 0), n);

  TEncoderStages encoder;
  TQRCode record;
  encoder.BuildSymbol(code.Data(), code.Encoding(), TErrorCorrectionLevel::L(), record);
  const TByteMatrix* m = record.Matrix();
  CHECK((m ? m->Width() : 0) == n, n);
  for (int32_t r = 0; r < code.Rows(); ++r) {
    for (int32_t c = 0; c < code.Columns(); ++c) {
      const int32_t y = r - quietZone, x = c - quietZone;
      const bool inside = x >= 0 && y >= 0 && x < n && y < n;
      CHECK(code.IsBlack(r, c) == (inside && m->Get(x, y) == 1), r, c);
    }
  }
  const int32_t far[] = {INT_MIN, -1, code.Rows(), code.Rows() + 1, INT_MAX};
  for (int32_t a : far) {
    for (int32_t b : {0, quietZone, quietZone + n / 2, code.Rows() - 1}) {
      CHECK(!code.IsBlack(a, b), a, b);
      CHECK(!code.IsBlack(b, a), b, a);
    }
  }
}

int32_t ConsumeQuietZone(FuzzedDataProvider& in) {
  const uint8_t pick = in.ConsumeIntegral<uint8_t>();
  if (pick < 200) return pick - 50;  // -50..149: around both ends of the range
  return in.ConsumeIntegral<int32_t>();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const auto encoding = in.ConsumeIntegral<uint8_t>();
  const int32_t quietZone = ConsumeQuietZone(in);
  const uint8_t levelPick = in.ConsumeIntegral<uint8_t>();
  const int32_t levelBits = levelPick < 250 ? levelPick % 4 : in.ConsumeIntegral<int32_t>();
  const auto repeat = in.ConsumeBool() ? in.ConsumeIntegralInRange<uint16_t>(1, 600) : 1;
  const auto secondEncoding = in.ConsumeIntegral<uint8_t>();

  // The rest is the text, little-endian code units, repeated to reach long
  // texts without long inputs.
  const std::vector<uint8_t> raw = in.ConsumeRemainingBytes<uint8_t>();
  std::u16string unit;
  for (size_t i = 0; i + 1 < raw.size(); i += 2)
    unit.push_back(static_cast<char16_t>(raw[i] | (raw[i + 1] << 8)));
  std::u16string text;
  for (int i = 0; i < repeat && text.size() < 8000; ++i) text += unit;

  CheckPipeline(text, encoding, levelBits);

  TVelmarQRCode code;
  CHECK(code.Rows() == 0 && code.Columns() == 0 && !code.IsBlack(0, 0));
  code.SetQuietZone(quietZone);
  const int32_t zone = quietZone >= 0 && quietZone <= 100 ? quietZone : 4;
  code.SetEncoding(static_cast<TQRCodeEncoding>(encoding));
  code.SetData(text);
  CheckComponent(code, zone);

  // Writes that change nothing encode nothing.
  const int32_t runs = code.RegenerationCount();
  code.SetData(text);
  code.SetEncoding(static_cast<TQRCodeEncoding>(encoding));
  code.SetQuietZone(zone);
  code.SetQuietZone(quietZone);
  CHECK(code.RegenerationCount() == runs, code.RegenerationCount(), runs);

  code.SetEncoding(static_cast<TQRCodeEncoding>(secondEncoding));
  CheckComponent(code, zone);
  return 0;
}
