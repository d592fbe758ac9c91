// Our symbols against Nayuki's qrcodegen: for every version and level, the
// same bytes with the same mask must give the same modules. The levels M, Q
// and H, which the component never uses, are also read back with zbar.
#include <gtest/gtest.h>

#include <cstdint>
#include <qrcodegen.hpp>
#include <string>
#include <vector>

#include "EncoderStages.h"
#include "VelmarQREncoder.h"
#include "VersionTable.h"
#include "ZbarDecode.h"

using qrcodegen::QrCode;
using qrcodegen::QrSegment;
using velmar::TErrorCorrectionLevel;

namespace {

struct Level {
  const char* name;
  TErrorCorrectionLevel ours;
  QrCode::Ecc theirs;
};

const Level kLevels[] = {
    {"L", TErrorCorrectionLevel::L(), QrCode::Ecc::LOW},
    {"M", TErrorCorrectionLevel::M(), QrCode::Ecc::MEDIUM},
    {"Q", TErrorCorrectionLevel::Q(), QrCode::Ecc::QUARTILE},
    {"H", TErrorCorrectionLevel::H(), QrCode::Ecc::HIGH},
};

// The most bytes a byte-mode segment can carry in the version at the level.
int ByteCapacity(int version, const TErrorCorrectionLevel& level) {
  const auto v = velmar::TVersion::GetVersionForNumber(version);
  const int dataCodewords =
      v->GetTotalCodewords() - v->GetECBlocksForLevel(level).GetTotalECCodewords();
  return (8 * dataCodewords - 4 - velmar::CharCountBitWidth(velmar::qmByte, version)) / 8;
}

std::vector<uint8_t> Filler(size_t n, uint32_t seed) {
  std::vector<uint8_t> out(n);
  for (uint8_t& b : out) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(seed >> 24);
  }
  return out;
}

}  // namespace

TEST(PeerComparison, EveryVersionAndLevelMatchesQrcodegen) {
  for (int version = 1; version <= 40; ++version)
    for (const Level& level : kLevels) {
      SCOPED_TRACE(testing::Message() << "version " << version << "-" << level.name);
      const int capacity = ByteCapacity(version, level.ours);
      const std::vector<uint8_t> bytes = Filler(
          static_cast<size_t>(capacity), static_cast<uint32_t>(version * 4 + level.ours.Bits()));
      // Code units 0..255 under the Latin-1 option are exactly these bytes.
      const std::u16string text(bytes.begin(), bytes.end());

      velmar::TEncoderStages encoder;
      velmar::TQRCode record;
      encoder.BuildSymbol(text, velmar::qrISO88591, level.ours, record);
      ASSERT_FALSE(encoder.EncoderError());
      ASSERT_EQ(record.Version(), version);
      ASSERT_NE(record.Matrix(), nullptr);
      const velmar::TByteMatrix& ours = *record.Matrix();

      const QrCode theirs = QrCode::encodeSegments({QrSegment::makeBytes(bytes)}, level.theirs,
                                                   version, version, record.MaskPattern(), false);
      ASSERT_EQ(theirs.getSize(), ours.Width());
      int differing = 0;
      for (int y = 0; y < ours.Height(); ++y)
        for (int x = 0; x < ours.Width(); ++x)
          differing += (ours.Get(x, y) == 1) != theirs.getModule(x, y) ? 1 : 0;
      EXPECT_EQ(differing, 0);

      // The capacity is the standard's: one byte more does not fit.
      std::vector<uint8_t> more = bytes;
      more.push_back(0x41);
      EXPECT_THROW(QrCode::encodeSegments({QrSegment::makeBytes(more)}, level.theirs, version,
                                          version, 0, false),
                   qrcodegen::data_too_long);

      if (level.ours.Bits() == 1) continue;  // level L: the round-trip tests read those
      // Two pixels per module keep zbar quick on the large versions.
      const auto image = tavrik_test::Render(ours.Width(), 4, 2,
                                             [&](int x, int y) { return ours.Get(x, y) == 1; });
      const auto read = tavrik_test::DecodeSingle(image);
      ASSERT_TRUE(read.has_value()) << "zbar found no symbol";
      EXPECT_EQ(*read, bytes);
    }
}
