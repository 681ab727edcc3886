#pragma once
// Free routines the driver framework, the debug-interface layer and the
// driver's windows share: the toolchain and flow action of a Supports request,
// the bracket around a channel or transaction, the binary text of JTAG scans, two number formatters, the overlay of the
// device picture and the FPGA vendor tools the host knows.
#include "Exception.h"

#include <windows.h>

#include <cstdint>
#include <string_view>
#include <type_traits>

namespace tvk {

// The value of "ToolchainName" in Request (a parameter list); false and an
// empty Value when it is not there.
bool GetToolchainName(std::wstring_view request, WideString& value);
// The position in the process-flow command table of Request's "Action" value,
// or of Request itself when it has none; 0 ("None") when nothing matches.
std::int32_t GetFlowActionIndex(std::wstring_view request);

// Runs Body between Open and Close (a channel, a transaction) and answers
// what Body answers. Close runs also when Body raises, so that an error never
// leaves the bracket open; an error of Open leaves it unopened.
template <class Open, class Close, class Body>
auto Bracketed(Open&& open, Close&& close, Body&& body) {
  open();
  if constexpr (std::is_void_v<decltype(body())>) {
    try {
      body();
    } catch (...) {
      close();
      throw;
    }
    close();
  } else {
    auto answer = [&] {
      try {
        return body();
      } catch (...) {
        close();
        throw;
      }
    }();
    close();
    return answer;
  }
}

// The target's address space runs from 0 to 0xFFFFFFFF. An address fits when
// it lies in it (a negative one or one of 2^32 and above does not: its low 32
// bits are another address), and a range of Bytes from there when it ends at
// 0xFFFFFFFF at the latest. A range that would run past the end never wraps
// to address 0.
constexpr std::uint64_t kAddressSpaceEnd = 0x100000000ull;
constexpr bool FitsAddressSpace(std::int64_t address, std::int64_t bytes) {
  if (address < 0 || std::uint64_t(address) >= kAddressSpaceEnd) return false;
  return bytes <= 0 || std::uint64_t(bytes) <= kAddressSpaceEnd - std::uint64_t(address);
}
// Address as a target address; raises, before anything moves, when it or
// Bytes from there do not fit the address space.
inline std::uint32_t AddressInSpace(std::int64_t address, std::int64_t bytes) {
  if (!FitsAddressSpace(address, bytes)) throw Exception(L"The memory request runs past the end of the address space");
  return std::uint32_t(address);
}

// '0'/'1' text with an optional leading "B"/"b"; blanks and "-" are passed
// over; only the last 32 digits count. False (Value 0) for any other character.
bool ParseBinaryText(std::wstring_view text, std::uint32_t& value);
// Upper-case hexadecimal with at least (Bits + 3) / 4 digits.
void IntToHexMinDigits(std::uint32_t value, std::int32_t bits, WideString& text);
// Two decimals, "." as separator, at least two characters.
void FloatToFixed2(double x, WideString& text);

// Copies Source's pixels onto Target at (X, Y), clipped to Target; with
// SkipCorners the four corner pixels of Source are left out.
void OverlayBitmap(HBITMAP source, HBITMAP target, int x, bool skipCorners, int y);
// OverlayBitmap centred on Target.
void CenterOverlayBitmap(HBITMAP source, HBITMAP target, bool skipCorners);

// ---- FPGA vendor tools (false or empty when the host has no vendor-tool
// manager)

bool XilinxToolsInstalled();
bool LatticeToolsInstalled();
bool AlteraToolsInstalled();
bool ActelToolsInstalled();
void XilinxToolsDescriptor(WideString& text);
void LatticeToolsDescriptor(WideString& text);
void AlteraToolsDescriptor(WideString& text);
void ActelToolsDescriptor(WideString& text);

}  // namespace tvk
