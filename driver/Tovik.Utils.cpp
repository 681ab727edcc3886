/*
 * Turns request parameters, numbers and bitmaps into the forms the driver needs, and asks the host
 * which FPGA tools it has. The text routines write into a caller's string or value and keep
 * nothing between calls. The overlay reads both bitmaps into memory as 24-bit rows, copies the
 * clipped pixels there and writes the target back in one piece. The tool queries fetch the host's
 * vendor-tool manager afresh on each call or test for a tool path.
 */
#include "Tovik.Utils.h"

#include "Convert.h"
#include "Graphics.h"
#include "Tovik.Types.h"
#include "ZUL.HostModules.h"
#include "ZUL.Param.h"

#include <algorithm>
#include <cstdint>
#include <charconv>
#include <vector>

namespace tvk {

namespace {

// A bitmap's pixels as top-down 24-bit rows.
struct Pixels24 {
  int Width = 0, Height = 0;
  std::size_t Stride = 0;
  std::vector<BYTE> Bits;
  // Filled by Read and passed again by Write, so Write is valid only after a Read that succeeded.
  BITMAPINFO Info{};

  bool Read(HDC dc, HBITMAP bitmap) {
    BITMAP b{};
    if (!bitmap || !GetObjectW(bitmap, sizeof b, &b) || b.bmWidth <= 0 || b.bmHeight <= 0) return false;
    Width = b.bmWidth;
    Height = b.bmHeight;
    // DIB rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and gets a
    // stride of 16.
    Stride = (std::size_t(Width) * 3 + 3) & ~std::size_t(3);
    Bits.assign(Stride * std::size_t(Height), 0);
    Info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    Info.bmiHeader.biWidth = Width;
    Info.bmiHeader.biHeight = -Height;  // top-down
    Info.bmiHeader.biPlanes = 1;
    Info.bmiHeader.biBitCount = 24;
    Info.bmiHeader.biCompression = BI_RGB;
    // GetDIBits answers the number of rows copied; a partial copy counts as failure.
    return GetDIBits(dc, bitmap, 0, UINT(Height), Bits.data(), &Info, DIB_RGB_COLORS) == Height;
  }
  bool Write(HDC dc, HBITMAP bitmap) {
    return SetDIBits(dc, bitmap, 0, UINT(Height), Bits.data(), &Info, DIB_RGB_COLORS) == Height;
  }
  // Does no bounds check; the caller clips column and row first.
  BYTE* At(int column, int row) { return Bits.data() + std::size_t(row) * Stride + std::size_t(column) * 3; }
};

struct BitmapSize {
  int Width = 0, Height = 0;
};

bool VendorToolInstalled(const wchar_t* vendor) {
  IVendorToolManager manager = GetVendorToolManager();
  return manager && manager.IsVendorToolInstalled(vendor);
}

WideString VendorToolDescriptor(const wchar_t* vendor) {
  IVendorToolManager manager = GetVendorToolManager();
  return manager ? manager.GetVendorToolDescriptor(vendor) : WideString();
}

// Answers 0 x 0 for a null or unreadable bitmap, which OverlayBitmap takes as nothing to draw.
BitmapSize SizeOf(HBITMAP bitmap) {
  BITMAP b{};
  if (!bitmap || !GetObjectW(bitmap, sizeof b, &b)) return {};
  return {b.bmWidth, b.bmHeight};
}

}  // namespace

bool GetToolchainName(std::wstring_view request, WideString& value) {
  return GetParameterValue(request, L"ToolchainName", value);
}

std::int32_t GetFlowActionIndex(std::wstring_view request) {
  WideString action;
  if (!GetParameterValue(request, L"Action", action)) action = request;
  // The unused slot's empty entry names no action: an empty text is "None".
  if (action.empty()) return 0;
  // The index itself is the answer, so reordering the table changes what callers receive.
  for (std::size_t i = 0; i < kProcessFlowCommands.size(); ++i)
    if (SameAsciiText(kProcessFlowCommands[i], action)) return std::int32_t(i);
  return 0;
}

bool ParseBinaryText(std::wstring_view text, std::uint32_t& value) {
  if (!text.empty() && AsciiUpper(text.front()) == L'B') text.remove_prefix(1);
  value = 0;
  for (wchar_t c : text) {
    // Unsigned arithmetic drops the oldest digit off the top after 32. "B10-11" gives 2, then 5,
    // then 11; empty text succeeds with 0.
    if (c == L'0' || c == L'1') value = value * 2 + std::uint32_t(c - L'0');
    else if (c != L' ' && c != L'-') {
      value = 0;
      return false;
    }
  }
  return true;
}

void IntToHexMinDigits(std::uint32_t value, std::int32_t bits, WideString& text) {
  static constexpr wchar_t kDigits[] = L"0123456789ABCDEF";
  text.assign(8, L'0');
  for (int i = 7; i >= 0; --i, value >>= 4) text[std::size_t(i)] = kDigits[value & 0xF];
  // Integer division toward zero, as the width rule is written.
  const std::int64_t keep = (std::int64_t(bits) + 3) / 4;
  // Only zeros beyond the width go, never a significant digit: with 12 bits, 0x5 becomes "005"
  // while 0x12345 stays "12345". With 0 bits a zero value leaves an empty text.
  std::size_t leading = 0;
  while (leading < text.size() && text[leading] == L'0' && std::int64_t(text.size() - leading) > keep) ++leading;
  text.erase(0, leading);
}

void FloatToFixed2(double x, WideString& text) {
  // The largest double has 309 digits before the point, so sign, point and two decimals still fit.
  char buffer[400];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 2);
  std::string narrow = ec == std::errc() ? std::string(buffer, end) : std::string();
  text.assign(narrow.begin(), narrow.end());
  if (text.size() < 2) text.insert(0, 2 - text.size(), L' ');
}

// Both bitmaps are read whole before a pixel moves, so Source and Target may be the same bitmap.
// Neither may be selected into a device context meanwhile, as GetDIBits and SetDIBits require.
void OverlayBitmap(HBITMAP source, HBITMAP target, int x, bool skipCorners, int y) {
  BitmapSize s = SizeOf(source), t = SizeOf(target);
  if (s.Width <= 0 || s.Height <= 0 || t.Width <= 0 || t.Height <= 0) return;
  TWindowDC dc(nullptr);  // the screen's, for GetDIBits and SetDIBits
  Pixels24 from, to;
  if (!from.Read(dc.Get(), source) || !to.Read(dc.Get(), target)) return;
  // Only the part of Source that lands inside Target is copied; the bounds run in 64 bits so that
  // any offset, however far out, clips rather than overflows.
  const std::int64_t x64 = x, y64 = y;
  const std::int64_t firstRow = std::max<std::int64_t>(0, -y64), lastRow = std::min<std::int64_t>(from.Height, to.Height - y64);
  // With x = -3, a source 10 wide and a target 5 wide, source columns 3 to 7 land on target
  // columns 0 to 4.
  const std::int64_t firstColumn = std::max<std::int64_t>(0, -x64), lastColumn = std::min<std::int64_t>(from.Width, to.Width - x64);
  if (firstRow >= lastRow || firstColumn >= lastColumn) return;
  for (int r = int(firstRow); r < int(lastRow); ++r) {
    const bool edgeRow = r == 0 || r == from.Height - 1;
    for (int c = int(firstColumn); c < int(lastColumn); ++c) {
      // Corners are judged in Source's coordinates, so clipping does not turn another pixel into a
      // corner.
      if (skipCorners && edgeRow && (c == 0 || c == from.Width - 1)) continue;
      std::copy_n(from.At(c, r), 3, to.At(int(x64 + c), int(y64 + r)));
    }
  }
  to.Write(dc.Get(), target);
}

// A source larger than the target gets a negative offset and is cropped: widths 10 and 5 give x =
// -2.
void CenterOverlayBitmap(HBITMAP source, HBITMAP target, bool skipCorners) {
  BitmapSize s = SizeOf(source), t = SizeOf(target);
  OverlayBitmap(source, target, (t.Width - s.Width) / 2, skipCorners, (t.Height - s.Height) / 2);
}

// ---- FPGA vendor tools

bool XilinxToolsInstalled() { return VendorToolInstalled(L"Xilinx"); }
bool LatticeToolsInstalled() { return VendorToolInstalled(L"Lattice"); }
// Judged by whether a tool path is found, without asking the vendor-tool manager here.
bool AlteraToolsInstalled() { return !GetAlteraToolPath(L"Quartus_Cmd").empty(); }
bool ActelToolsInstalled() { return !GetActelToolPath(L"designer").empty(); }
void XilinxToolsDescriptor(WideString& text) { text = VendorToolDescriptor(L"Xilinx"); }
void LatticeToolsDescriptor(WideString& text) { text = VendorToolDescriptor(L"Lattice"); }
// A fixed text, set whether or not the tools are installed.
void AlteraToolsDescriptor(WideString& text) { text = L"Altera Quartus II"; }
void ActelToolsDescriptor(WideString& text) { text = L"ACTEL LiberoIDE"; }

}  // namespace tvk
