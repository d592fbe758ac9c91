// Split the data codewords into blocks, add each block's error-correction
// codewords and interleave: data column by column, then EC the same way.
#include <algorithm>

#include "EncoderStages.h"
#include "GaloisField.h"
#include "ReedSolomon.h"

namespace velmar {

bool TEncoderStages::ComputeBlockSizes(int32_t NumTotalBytes, int32_t NumDataBytes,
                                       int32_t NumRSBlocks, int32_t BlockID,
                                       int32_t& NumDataBytesInBlock, int32_t& NumECBytesInBlock) {
  if (NumRSBlocks <= 0 || BlockID < 0 || BlockID >= NumRSBlocks) {
    FEncoderError = true;
    return false;
  }
  const int32_t blocksInGroup2 = NumTotalBytes % NumRSBlocks;
  const int32_t blocksInGroup1 = NumRSBlocks - blocksInGroup2;
  const int32_t totalInGroup1 = NumTotalBytes / NumRSBlocks;
  const int32_t totalInGroup2 = totalInGroup1 + 1;
  const int32_t dataInGroup1 = NumDataBytes / NumRSBlocks;
  const int32_t dataInGroup2 = dataInGroup1 + 1;
  const int32_t ecInGroup1 = totalInGroup1 - dataInGroup1;
  const int32_t ecInGroup2 = totalInGroup2 - dataInGroup2;
  if (ecInGroup1 != ecInGroup2 || blocksInGroup1 + blocksInGroup2 != NumRSBlocks ||
      (dataInGroup1 + ecInGroup1) * blocksInGroup1 + (dataInGroup2 + ecInGroup2) * blocksInGroup2 !=
          NumTotalBytes) {
    FEncoderError = true;
    return false;
  }
  if (BlockID < blocksInGroup1) {
    NumDataBytesInBlock = dataInGroup1;
    NumECBytesInBlock = ecInGroup1;
  } else {
    NumDataBytesInBlock = dataInGroup2;
    NumECBytesInBlock = ecInGroup2;
  }
  return true;
}

namespace {

// A block's error-correction codewords by an encoder over the QR field.
TByteArray ECBytesBy(TReedSolomonEncoder& Encoder, const TByteArray& DataBytes,
                     int32_t NumECBytesInBlock) {
  TByteArray ec(static_cast<size_t>(std::max(0, NumECBytesInBlock)));
  Encoder.EncodeBytes(DataBytes.data(), static_cast<int32_t>(DataBytes.size()),
                      static_cast<int32_t>(ec.size()), ec.data());
  return ec;
}

}  // namespace

TByteArray TEncoderStages::ComputeECBytes(const TByteArray& DataBytes, int32_t NumECBytesInBlock) {
  // The field owns the encoder's polynomials: it must outlive the encoder.
  TGenericGF field(kQRFieldPrimitive, 256, 0);
  TReedSolomonEncoder encoder(&field);
  return ECBytesBy(encoder, DataBytes, NumECBytesInBlock);
}

void TEncoderStages::InterleaveBlocks(const TBitArray& Bits, int32_t NumTotalBytes,
                                      int32_t NumDataBytes, int32_t NumRSBlocks,
                                      TBitArray& Result) {
  if (Bits.GetSizeInBytes() != NumDataBytes || NumRSBlocks <= 0) {
    FEncoderError = true;
    return;
  }
  // One field and one encoder for every block of the symbol: the blocks
  // share a field, and their generator (of one degree) is built once.
  TGenericGF field(kQRFieldPrimitive, 256, 0);
  TReedSolomonEncoder encoder(&field);
  std::vector<TBlockPair> blocks;
  blocks.reserve(static_cast<size_t>(NumRSBlocks));
  int32_t dataOffset = 0;
  size_t maxData = 0;
  size_t maxEC = 0;
  for (int32_t i = 0; i < NumRSBlocks; ++i) {
    int32_t numData = 0;
    int32_t numEC = 0;
    if (!ComputeBlockSizes(NumTotalBytes, NumDataBytes, NumRSBlocks, i, numData, numEC)) continue;
    TByteArray data(static_cast<size_t>(std::max(0, numData)));
    Bits.ToBytes(8 * dataOffset, data, 0, numData);
    TByteArray ec = ECBytesBy(encoder, data, numEC);
    maxData = std::max(maxData, data.size());
    maxEC = std::max(maxEC, ec.size());
    blocks.emplace_back(std::move(data), std::move(ec));
    dataOffset += numData;
  }
  if (dataOffset != NumDataBytes) {
    FEncoderError = true;
    return;
  }
  // The codewords in their interleaved order, then into the stream four at
  // a time (most significant byte first, as four appends of 8 bits).
  TByteArray order;
  order.reserve(static_cast<size_t>(std::max(0, NumTotalBytes)));
  for (size_t i = 0; i < maxData; ++i)
    for (const TBlockPair& b : blocks)
      if (i < b.GetDataBytes().size()) order.push_back(b.GetDataBytes()[i]);
  for (size_t i = 0; i < maxEC; ++i)
    for (const TBlockPair& b : blocks)
      if (i < b.GetErrorCorrectionBytes().size()) order.push_back(b.GetErrorCorrectionBytes()[i]);
  size_t k = 0;
  for (; k + 4 <= order.size(); k += 4)
    Result.AppendBits(static_cast<int32_t>(static_cast<uint32_t>(order[k]) << 24 |
                                           static_cast<uint32_t>(order[k + 1]) << 16 |
                                           static_cast<uint32_t>(order[k + 2]) << 8 | order[k + 3]),
                      32);
  for (; k < order.size(); ++k) Result.AppendBits(order[k], 8);
  if (Result.GetSizeInBytes() != NumTotalBytes) FEncoderError = true;
}

}  // namespace velmar
