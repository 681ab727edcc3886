/*
 * Serves a program image to callers through numbered operations, and builds such images from
 * program files. The loader run by ProcessFile hands its chunks to Callback, which only stores
 * them; Blocks merges them on first request and keeps the outcome until another chunk arrives.
 * GetBuffer lays the blocks out as one zero-filled run. Cells are shared between copies of an
 * array, so resizing or writing one copy shows in the others.
 */
#include "Tovik.Classes.DataChunkImage.h"

#include <algorithm>

namespace tvk {

void TDynamicLongWordArray::SetLength(std::uint64_t length) {
  if (length > kMaxCellCount) throw Exception(L"Out of memory");
  FCells->resize(std::size_t(length), 0);
}

// ---- TDataChunkImageInterface

TDataChunkImageInterface::TDataChunkImageInterface(const TDataChunkImage& Image)
    : TDataChunkImageInterface(Image.TargetAddr, Image.DataLen, Image.DataArray) {}

TDataChunkImageInterface::TDataChunkImageInterface(std::uint32_t TargetAddr, std::uint32_t DataLen,
                                                   const TDynamicLongWordArray& DataArray)
    : FInternalTargetAddr(TargetAddr), FInternalDataArray(DataArray), FinternalDataLen(DataLen) {}

// Callers reach a method by the number in its row, so a number has to stay with its method.
static constexpr TServedRow<TDataChunkImageInterface> kDataChunkImageRows[] = {
    TVK_SERVED_ROW(TDataChunkImageInterface, 508709, GetTargetAddress),
    TVK_SERVED_ROW(TDataChunkImageInterface, 508710, SetTargetAddress),
    TVK_SERVED_ROW(TDataChunkImageInterface, 508711, GetDataLength),
    TVK_SERVED_ROW(TDataChunkImageInterface, 508712, SetDataLength),
    TVK_SERVED_ROW(TDataChunkImageInterface, 508713, GetDataWord),
    TVK_SERVED_ROW(TDataChunkImageInterface, 508714, ExtendDataLength),
};
TVK_SERVED_LEVEL_IMPL(TDataChunkImageInterface, TAbstractSupportService, kDataChunkImageRows,
                      L"DataChunkImageInterface")

HRESULT TDataChunkImageInterface::GetTargetAddress(std::uint32_t& Result) {
  Result = FInternalTargetAddr;
  return S_OK;
}

HRESULT TDataChunkImageInterface::SetTargetAddress(std::uint32_t Value) {
  FInternalTargetAddr = Value;
  return S_OK;
}

HRESULT TDataChunkImageInterface::GetDataLength(std::uint32_t& Result) {
  Result = FinternalDataLen;
  return S_OK;
}

HRESULT TDataChunkImageInterface::SetDataLength(std::uint32_t N) {
  return Guard([&] {
    if (N > kMaxServedImageLength) throw Exception(L"The image would be longer than any flash it could program");
    // Only the cells are shared with other holders of the array: they see the new size at once,
    // while their own length fields keep the old value.
    FInternalDataArray.SetLength(N);  // raises before anything changes
    FinternalDataLen = N;
  });
}

HRESULT TDataChunkImageInterface::GetDataWord(std::uint32_t Index, std::uint32_t& Result) {
  // The limit is the number of cells, not the stored data length, and an index past it still
  // succeeds.
  Result = Index < FInternalDataArray.Length() ? FInternalDataArray[Index] : 0;
  return S_OK;
}

HRESULT TDataChunkImageInterface::ExtendDataLength(std::uint32_t Length, std::uint32_t) {
  // An equal Length goes through as well. It leaves the cells alone but brings the stored length
  // into line with them.
  return Length >= FInternalDataArray.Length() ? SetDataLength(Length) : S_OK;
}

// ---- TLoadFileCallBackHelper

bool TLoadFileCallBackHelper::ProcessFile(const WideString& Path) {
  // Emptied before the loader runs, so a second file never mixes with the first. If the loader
  // fails midway, the chunks taken so far remain.
  FChunks.clear();
  FBlocks.clear();
  FCellCount = 0;
  FBlocksMade = false;
  return FMainFunction(Path, [this](std::uint64_t address, std::uint64_t size, const std::uint32_t* buffer) {
    Callback(address, size, buffer);
  });
}

void TLoadFileCallBackHelper::Callback(std::uint64_t Address, std::uint64_t Size, const std::uint32_t* Buffer) {
  // Size is tested alone first, so the sum in the second test can't overflow.
  if (Size > kMaxCellCount || FCellCount + Size > kMaxCellCount) throw Exception(L"Out of memory");
  // Subtracting avoids a wrapping Address + Size. At 0xFFFFFFFC a chunk of 4 bytes passes and one
  // of 5 is refused.
  if (Address > 0x100000000ull - Size) throw Exception(L"The file names bytes past the end of the address space");
  if (Size == 0) return;
  TDataBlock chunk;
  chunk.Address = std::uint32_t(Address);
  chunk.Cells.assign(Buffer, Buffer + Size);
  FChunks.push_back(std::move(chunk));
  FCellCount += Size;
  FBlocksMade = false;
}

const std::vector<TDataBlock>& TLoadFileCallBackHelper::Blocks() const {
  if (FBlocksMade) return FBlocks;
  FBlocks.clear();
  // The chunks in address order; those that overlap or meet join one block,
  // whose cells are then painted by the chunks in the order they came.
  std::vector<std::size_t> order(FChunks.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  // Indices are sorted, not the chunks, because their order of arrival is needed again for
  // painting.
  std::stable_sort(order.begin(), order.end(),
                   [this](std::size_t a, std::size_t b) { return FChunks[a].Address < FChunks[b].Address; });
  std::vector<std::vector<std::size_t>> members;
  for (std::size_t k : order) {
    const TDataBlock& chunk = FChunks[k];
    // A chunk starting exactly at the block's end joins it: after 16 bytes at 0x100, one at 0x110
    // extends the block and one at 0x111 opens a new one.
    if (FBlocks.empty() || chunk.Address > FBlocks.back().End()) {
      FBlocks.push_back({chunk.Address, {}});
      FBlocks.back().Cells.resize(chunk.Cells.size());
      members.emplace_back();
    } else if (chunk.End() > FBlocks.back().End()) {
      // Grows only; a chunk lying wholly inside the block leaves its size as it is.
      FBlocks.back().Cells.resize(std::size_t(chunk.End() - FBlocks.back().Address));
    }
    members.back().push_back(k);
  }
  for (std::size_t b = 0; b < FBlocks.size(); ++b) {
    // Back to order of arrival, so that a later chunk overwrites an earlier one even if its
    // address is lower.
    std::sort(members[b].begin(), members[b].end());
    for (std::size_t k : members[b])
      std::copy(FChunks[k].Cells.begin(), FChunks[k].Cells.end(),
                FBlocks[b].Cells.begin() + std::ptrdiff_t(FChunks[k].Address - FBlocks[b].Address));
  }
  FBlocksMade = true;
  return FBlocks;
}

TDynamicLongWordArray TLoadFileCallBackHelper::GetBuffer() const {
  const std::vector<TDataBlock>& blocks = Blocks();
  TDynamicLongWordArray buffer;
  if (blocks.empty()) return buffer;
  const std::uint32_t first = blocks.front().Address;
  const std::uint64_t length = blocks.back().End() - first;
  // Checked before allocating, since two tiny blocks far apart would demand a huge run. Blocks of
  // 0x100 bytes at 0x08000000 and 0x10 bytes at 0x08000200 need 0x210 cells, with zeros from 0x100
  // to 0x1FF.
  if (length > kMaxServedImageLength) throw Exception(L"The file's bytes lie too far apart to be one image");
  buffer.SetLength(length);
  for (const TDataBlock& block : blocks)
    std::copy(block.Cells.begin(), block.Cells.end(), buffer.Data() + (block.Address - first));
  return buffer;
}

}  // namespace tvk
