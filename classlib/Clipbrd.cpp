/*
 * Moves text, metafiles and pictures between the program and the Windows clipboard. Each put
 * prepares its data first, then opens the clipboard, lets Adding empty it once, hands the handle
 * over and closes again. Nested opens share one count, so the outermost Open takes the system
 * clipboard and the Close that matches it lets go. A handle stays the program's to free until
 * SetClipboardData accepts it.
 */
#include "Clipbrd.h"

#include "Application.h"
#include "Graphics.h"
#include "Streams.h"

#include <cstring>
#include <memory>
#include <vector>

namespace tvk {

void TClipboard::Open() {
  if (FOpenRefCount == 0) {
    // Emptying needs an owner window: the application's, else a message-only
    // window that lives while the clipboard is open.
    HWND owner = Application().Handle();
    if (!owner) {
      FOwnWindow = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
      owner = FOwnWindow;
    }
    // OpenClipboard fails while another window has it open; the count is still 0 then, so the
    // caller owes no Close.
    if (!OpenClipboard(owner)) {
      DestroyOwnWindow();
      throw Exception(L"Cannot open clipboard");
    }
    // Reset by the outermost open alone: two puts within one outer Open empty the clipboard once,
    // and both formats stay.
    FEmptied = false;
  }
  ++FOpenRefCount;
}

void TClipboard::Close() {
  if (FOpenRefCount == 0) return;
  if (--FOpenRefCount == 0) {
    CloseClipboard();
    DestroyOwnWindow();
  }
}

void TClipboard::DestroyOwnWindow() {
  if (FOwnWindow) DestroyWindow(FOwnWindow);
  FOwnWindow = nullptr;
}

void TClipboard::Clear() {
  Open();
  // Empties whatever FEmptied says, so formats put earlier in the same open go too.
  EmptyClipboard();
  Close();
}

void TClipboard::Adding() {
  if (FEmptied) return;
  EmptyClipboard();
  FEmptied = true;
}

bool TClipboard::HasFormat(UINT format) const { return IsClipboardFormatAvailable(format) != 0; }

WideString TClipboard::AsText() {
  WideString text;
  Open();
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* p = static_cast<const wchar_t*>(GlobalLock(data))) {
      // Read no further than the block, null or not.
      std::size_t max = GlobalSize(data) / sizeof(wchar_t);
      // A block of 8 bytes gives max 4: "abc" with its null stops n at 3, four letters without one
      // stop it at 4.
      std::size_t n = 0;
      while (n < max && p[n]) ++n;
      text.assign(p, n);
      GlobalUnlock(data);
    }
  }
  Close();
  return text;
}

void TClipboard::SetAsText(const WideString& text) {
  std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, bytes);
  if (!data) throw Exception(L"Out of memory");
  if (auto* p = static_cast<wchar_t*>(GlobalLock(data))) {
    std::memcpy(p, text.c_str(), bytes);
    GlobalUnlock(data);
  }
  try {
    Open();
  } catch (...) {
    GlobalFree(data);
    throw;
  }
  Adding();
  // The system owns the block once it takes it.
  if (!SetClipboardData(CF_UNICODETEXT, data)) GlobalFree(data);
  Close();
}

void TClipboard::Assign(const TMetafile& metafile) {
  if (!metafile.Handle()) return;
  // The clipboard takes ownership of the handle it is given, so it gets a copy and the metafile
  // keeps its own.
  HENHMETAFILE copy = CopyEnhMetaFileW(metafile.Handle(), nullptr);
  if (!copy) RaiseLastOSError(L"Cannot copy metafile");
  try {
    Open();
  } catch (...) {
    DeleteEnhMetaFile(copy);
    throw;
  }
  Adding();
  if (!SetClipboardData(CF_ENHMETAFILE, copy)) DeleteEnhMetaFile(copy);
  Close();
}

TClipboard& Clipboard() {
  static TClipboard clipboard;
  return clipboard;
}

UINT PictureClipFormat() {
  static const UINT format = RegisterClipboardFormatW(L"TvkPicture");
  return format;
}

void TClipboard::Assign(const TPicture& picture) {
  TGraphic* graphic = picture.Graphic();
  if (!graphic || graphic->Empty()) {
    Clear();
    return;
  }
  // Class name length (characters), class name, then the graphic's file bytes.
  TMemoryStream stream;
  const WideString className = graphic->ClassName();
  // The length tells AssignTo where the name ends: a 7-character name takes 4 + 14 = 18 bytes
  // before the graphic's data.
  stream.WriteValue(std::uint32_t(className.size()));
  stream.WriteBuffer(className.data(), className.size() * sizeof(wchar_t));
  graphic->SaveToStream(stream);
  HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, stream.Bytes().size());
  if (!data) throw Exception(L"Out of memory");
  if (void* p = GlobalLock(data)) {
    std::memcpy(p, stream.Memory(), stream.Bytes().size());
    GlobalUnlock(data);
  }
  // Also in the graphic's own clipboard format (a bitmap: CF_BITMAP), for other programs.
  UINT ownFormat = 0;
  HANDLE ownData = nullptr;
  // Rendered before Open, so a failure here leaves the clipboard's contents alone.
  try {
    graphic->SaveToClipboardFormat(ownFormat, ownData);
  } catch (const EInvalidGraphicOperation&) {
    ownData = nullptr;  // a kind without one
  } catch (...) {
    GlobalFree(data);
    throw;
  }
  // CF_BITMAP data is a GDI object, not global memory, so the two need different calls.
  auto freeOwnData = [&] {
    if (!ownData) return;
    if (ownFormat == CF_BITMAP) DeleteObject(ownData);
    else GlobalFree(ownData);
  };
  try {
    Open();
  } catch (...) {
    GlobalFree(data);
    freeOwnData();
    throw;
  }
  Adding();
  if (!SetClipboardData(PictureClipFormat(), data)) GlobalFree(data);
  if (ownData && !SetClipboardData(ownFormat, ownData)) freeOwnData();
  Close();
}

void TClipboard::AssignTo(TPicture& picture) {
  Open();
  TFinally closer([this] { Close(); });
  if (HANDLE data = GetClipboardData(PictureClipFormat())) {
    // The handle remains the clipboard's, so its bytes are copied out and the block unlocked
    // before parsing, which may raise.
    std::vector<std::uint8_t> bytes(GlobalSize(data));
    if (const void* p = GlobalLock(data)) {
      std::memcpy(bytes.data(), p, bytes.size());
      GlobalUnlock(data);
    }
    TMemoryStream stream(std::move(bytes));
    std::uint32_t length = 0;
    // Dividing the bytes left avoids the overflow that multiplying length could bring: 20 bytes in
    // all leave 16 after the length, so at most 8 characters pass.
    if (stream.Read(&length, sizeof length) != sizeof length ||
        length > std::uint64_t(stream.Size() - stream.Position()) / sizeof(wchar_t))
      throw EInvalidGraphic(L"Clipboard picture is not valid");
    WideString className(length, L'\0');
    stream.ReadBuffer(className.data(), length * sizeof(wchar_t));
    TGraphicClass graphicClass = TPicture::FindGraphicClass(className);
    if (!graphicClass) throw EInvalidGraphic(L"Unknown picture format " + className);
    // Loaded apart from the picture, which is changed only once the graphic has been read.
    std::unique_ptr<TGraphic> graphic = graphicClass->Create();
    graphic->LoadFromStream(stream);
    picture.SetGraphic(std::move(graphic));
    return;
  }
  // Reached only without the picture format; damaged data in that format raises above instead of
  // falling back to the bitmap.
  if (HANDLE data = GetClipboardData(CF_BITMAP)) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->LoadFromClipboardFormat(CF_BITMAP, data);
    picture.SetGraphic(std::move(bitmap));
    return;
  }
  throw EInvalidGraphic(L"The clipboard holds no picture");
}

}  // namespace tvk
