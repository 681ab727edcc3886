#pragma once
// A program image on the flash path: a target address and a run of cells (one
// byte in the low 8 bits of each 32-bit element); the served object that
// carries one across the dispatch boundary; and the helper that collects a
// program file into one run of cells.
#include "Extension.SCH.Util.h"
#include "ZUL.Types.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tvk {

// A dynamic array of 32-bit words whose copies share their elements, as an
// image record and the served image made from it do.
class TDynamicLongWordArray {
public:
  TDynamicLongWordArray() : FCells(std::make_shared<std::vector<std::uint32_t>>()) {}
  explicit TDynamicLongWordArray(std::vector<std::uint32_t> cells)
      : FCells(std::make_shared<std::vector<std::uint32_t>>(std::move(cells))) {}

  std::size_t Length() const { return FCells->size(); }
  // New elements are 0. More than kMaxCellCount raises and changes nothing.
  void SetLength(std::uint64_t length);
  std::uint32_t* Data() { return FCells->data(); }
  const std::uint32_t* Data() const { return FCells->data(); }
  std::uint32_t& operator[](std::size_t i) { return (*FCells)[i]; }
  std::uint32_t operator[](std::size_t i) const { return (*FCells)[i]; }
  std::vector<std::uint32_t>& Cells() { return *FCells; }
  const std::vector<std::uint32_t>& Cells() const { return *FCells; }
  bool SharesWith(const TDynamicLongWordArray& other) const { return FCells == other.FCells; }

private:
  std::shared_ptr<std::vector<std::uint32_t>> FCells;
};

// The most bytes a served image takes through its length setters: the
// largest flash a writer of the module serves (32 MB of external flash). A
// longer image could never be programmed, and its cells would only take the
// host's memory.
inline constexpr std::uint32_t kMaxServedImageLength = 0x2000000;

struct TDataChunkImage {
  std::uint32_t TargetAddr = 0;     // target address of the first byte
  TDynamicLongWordArray DataArray;  // one byte per cell
  std::uint32_t DataLen = 0;        // bytes = cells in use
};

// "DataChunkImageInterface": an image served to the host and the writers.
class TDataChunkImageInterface : public TAbstractSupportService {
public:
  TDataChunkImageInterface() = default;
  // The element array is shared with Image, not copied.
  explicit TDataChunkImageInterface(const TDataChunkImage& Image);
  TDataChunkImageInterface(std::uint32_t TargetAddr, std::uint32_t DataLen, const TDynamicLongWordArray& DataArray);

  TVK_SERVED_LEVEL();

  // ---- Served operations (508709-508714)
  HRESULT GetTargetAddress(std::uint32_t& Result);
  HRESULT SetTargetAddress(std::uint32_t Value);
  HRESULT GetDataLength(std::uint32_t& Result);
  // Resizes the element array to N (new elements 0) and sets the length;
  // a length past kMaxServedImageLength fails and leaves the image as it was.
  HRESULT SetDataLength(std::uint32_t N);
  // The element at Index; 0 past the last element.
  HRESULT GetDataWord(std::uint32_t Index, std::uint32_t& Result);
  // Grows the image to Length when Length is past its last element (as
  // SetDataLength); a shorter Length and the second value change nothing.
  HRESULT ExtendDataLength(std::uint32_t Length, std::uint32_t Unused);

  const TDynamicLongWordArray& DataArray() const { return FInternalDataArray; }

private:
  std::uint32_t FInternalTargetAddr = 0;
  TDynamicLongWordArray FInternalDataArray;
  std::uint32_t FinternalDataLen = 0;
};

// One run of bytes a program file names: the address of its first byte and
// its cells.
struct TDataBlock {
  std::uint32_t Address = 0;
  std::vector<std::uint32_t> Cells;
  std::uint64_t End() const { return std::uint64_t(Address) + Cells.size(); }  // one past its last byte
};

// Collects a program file as the runs of bytes it names, each at its address:
// chunks that overlap or meet are one block (where they overlap, the chunk
// reported later gives the bytes); a byte no chunk names is in no block.
class TLoadFileCallBackHelper {
public:
  explicit TLoadFileCallBackHelper(TMainRequestFunction Loader) : FMainFunction(Loader) {}

  // Empties the collection and runs the loader on Path with Callback as its
  // sink: the loader's result.
  bool ProcessFile(const WideString& Path);
  // The file's blocks in address order.
  const std::vector<TDataBlock>& Blocks() const;
  // The file's bytes from its first to its last, each at its distance from
  // the first; a byte the file does not name is 0 (a target-resident
  // program, which runs wherever it is placed). Raises when that run would be
  // longer than kMaxServedImageLength.
  TDynamicLongWordArray GetBuffer() const;
  // Takes one chunk; raises when it would end past the address space or the
  // file's cells would outgrow kMaxCellCount.
  void Callback(std::uint64_t Address, std::uint64_t Size, const std::uint32_t* Buffer);

private:
  TMainRequestFunction FMainFunction;
  std::vector<TDataBlock> FChunks;          // as reported
  std::uint64_t FCellCount = 0;             // of every chunk
  mutable std::vector<TDataBlock> FBlocks;  // made from the chunks when first asked
  mutable bool FBlocksMade = false;
};

}  // namespace tvk
