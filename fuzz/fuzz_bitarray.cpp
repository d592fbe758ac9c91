// The bit buffer under random sequences of operations on two buffers,
// checked after every step against a plain model: every stored position
// (including those beyond Size, which SetBit and XorOperation may set and
// appends never clear) as a std::vector<bool>.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "BitArray.h"
#include "FuzzCheck.h"
#include "VelmarQREncoder.h"

using namespace velmar;

namespace {

struct Model {
  std::vector<bool> store;  // 32 positions per word of the buffer
  int64_t size = 0;

  bool At(int64_t i) const {
    return i >= 0 && i < static_cast<int64_t>(store.size()) && store[static_cast<size_t>(i)];
  }
  void Append(bool bit) {
    if (size >= static_cast<int64_t>(store.size()))
      store.resize(static_cast<size_t>(size) + 1, false);
    if (bit) store[static_cast<size_t>(size)] = true;
    ++size;
  }
};

// Self-appends double a buffer: past this many bits an append is skipped,
// which keeps every step's full comparison cheap.
constexpr int64_t kMaxModelBits = 1 << 14;

struct Pair {
  TBitArray buffer;
  Model model;
};

// The buffer and its model agree everywhere, and the buffer keeps its
// invariants: room for Size bits, growth only by zero words.
void Sync(Pair& p) {
  const int64_t room = 32 * static_cast<int64_t>(p.buffer.NumWords());
  CHECK(room >= static_cast<int64_t>(p.model.store.size()), room, p.model.store.size());
  p.model.store.resize(static_cast<size_t>(room), false);
  CHECK(p.buffer.GetSize() == p.model.size, p.buffer.GetSize(), p.model.size);
  CHECK(p.buffer.GetSizeInBytes() == (p.model.size + 7) / 8, p.buffer.GetSizeInBytes(),
        p.model.size);
  CHECK(p.buffer.NumWords() >= 1 || p.model.size == 0);
  for (int64_t i = 0; i < room; ++i)
    CHECK(p.buffer.Get(static_cast<int32_t>(i)) == p.model.At(i), i, p.model.size);
  for (int32_t i :
       {-1, -32, INT_MIN, static_cast<int32_t>(room), static_cast<int32_t>(room + 31), INT_MAX})
    CHECK(!p.buffer.Get(i), i);
}

int32_t ConsumeIndex(FuzzedDataProvider& in, int64_t around) {
  if (in.ConsumeBool()) return in.ConsumeIntegral<int32_t>();
  return static_cast<int32_t>(in.ConsumeIntegralInRange<int64_t>(-40, around + 40));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  Pair pairs[2];
  Sync(pairs[0]);
  Sync(pairs[1]);
  int steps = 0;
  while (in.remaining_bytes() > 0 && ++steps <= 200) {
    const auto op = in.ConsumeIntegralInRange<int>(0, 7);
    Pair& p = pairs[in.ConsumeBool() ? 1 : 0];
    Pair& other = pairs[in.ConsumeBool() ? 1 : 0];  // may be p itself
    switch (op) {
      case 0: {
        const bool bit = in.ConsumeBool();
        p.buffer.AppendBit(bit);
        p.model.Append(bit);
        break;
      }
      case 1: {
        const auto value = in.ConsumeIntegral<int32_t>();
        const auto numBits = in.ConsumeIntegralInRange<int32_t>(-3, 40);
        p.buffer.AppendBits(value, numBits);
        for (int32_t i = std::min(numBits, 32) - 1; i >= 0; --i)
          p.model.Append(((static_cast<uint32_t>(value) >> i) & 1U) != 0);
        break;
      }
      case 2: {
        if (p.model.size + other.model.size > kMaxModelBits) break;
        const Model source = other.model;  // a copy: other may be p
        p.buffer.AppendBitArray(other.buffer);
        for (int64_t i = 0; i < source.size; ++i) p.model.Append(source.At(i));
        break;
      }
      case 3: {
        const int32_t index = ConsumeIndex(in, static_cast<int64_t>(p.model.store.size()));
        p.buffer.SetBit(index);
        if (index >= 0 && index < static_cast<int64_t>(p.model.store.size()))
          p.model.store[static_cast<size_t>(index)] = true;
        break;
      }
      case 4: {
        const bool sameWords = p.buffer.NumWords() == other.buffer.NumWords();
        const std::vector<bool> source = other.model.store;
        p.buffer.XorOperation(other.buffer);
        if (sameWords)
          for (size_t i = 0; i < source.size(); ++i)
            p.model.store[i] = p.model.store[i] != source[i];
        break;
      }
      case 5: {
        const auto length = in.ConsumeIntegralInRange<size_t>(0, 64);
        const int32_t bitOffset = ConsumeIndex(in, p.model.size);
        const auto offset = in.ConsumeIntegralInRange<int32_t>(-2, 70);
        const int32_t numBytes = in.ConsumeBool() ? in.ConsumeIntegral<int32_t>()
                                                  : in.ConsumeIntegralInRange<int32_t>(-2, 70);
        TByteArray bytes(length, 0xA5);
        TByteArray expected = bytes;
        p.buffer.ToBytes(bitOffset, bytes, offset, numBytes);
        if (numBytes > 0 && offset >= 0) {
          const int64_t count = std::min<int64_t>(numBytes, static_cast<int64_t>(length) - offset);
          for (int64_t k = 0; k < count; ++k) {
            uint8_t b = 0;
            for (int64_t j = 0; j < 8; ++j)
              b = static_cast<uint8_t>(b << 1 | (p.model.At(bitOffset + 8 * k + j) ? 1 : 0));
            expected[static_cast<size_t>(offset + k)] = b;
          }
        }
        CHECK(bytes == expected, bitOffset, numBytes);
        break;
      }
      case 6: {
        // A fresh buffer, by either constructor (the sized one only reserves).
        const bool sized = in.ConsumeBool();
        const auto reserve = in.ConsumeIntegralInRange<int32_t>(-100, 5000);
        p.buffer = sized ? TBitArray(reserve) : TBitArray();
        p.model = Model{};
        Sync(p);
        if (!sized)
          CHECK(p.buffer.NumWords() == 1, p.buffer.NumWords());
        else
          CHECK(32 * static_cast<int64_t>(p.buffer.NumWords()) >= reserve, p.buffer.NumWords(),
                reserve);
        break;
      }
      default: {
        // A run of bits, to reach multi-word and unaligned appends quickly.
        const auto count = in.ConsumeIntegralInRange<int32_t>(0, 300);
        const bool bit = in.ConsumeBool();
        if (p.model.size + count > kMaxModelBits) break;
        for (int32_t i = 0; i < count; ++i) {
          p.buffer.AppendBit(bit != (i % 3 == 0));
          p.model.Append(bit != (i % 3 == 0));
        }
        break;
      }
    }
    Sync(pairs[0]);
    Sync(pairs[1]);
  }
  return 0;
}
