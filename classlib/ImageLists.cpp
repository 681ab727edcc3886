/*
 * Keeps a system image list that comes into being at the first call of Handle and is thrown away,
 * pictures and all, when the size, colour depth or masking changes. Whatever alters the list ends
 * in Change, which tells the registered links and then OnChange. Reading from a stream gathers the
 * bytes, checks them against the header and only then lets the system build a new list, which
 * SetHandle puts in place. The drag class adds a small state machine over the system's drag calls:
 * set the image, begin, move, end.
 */
#include "ImageLists.h"

#include "ComRef.h"
#include "Lists.h"
#include "WindowClasses.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include <shlwapi.h>

namespace tvk {

TCustomImageList::TCustomImageList(TComponent* owner) : TComponent(owner) {}

TCustomImageList::~TCustomImageList() {
  // Links may outlive the list. Without this, a link's destructor would call UnRegisterChanges on
  // a list that is gone.
  for (TChangeLink* link : FChangeLinks) link->FSender = nullptr;
  FreeHandle();
}

TChangeLink::~TChangeLink() {
  if (FSender) FSender->UnRegisterChanges(this);
}

void TChangeLink::Change() {
  if (OnChange) CallHandler(OnChange, FSender);
}

void TCustomImageList::RegisterChanges(TChangeLink* link) {
  // Registering the same link twice does nothing, so it is told once per change.
  if (!link || std::find(FChangeLinks.begin(), FChangeLinks.end(), link) != FChangeLinks.end()) return;
  // A link listens to one list at a time, and its old list must drop its pointer before FSender is
  // overwritten.
  if (link->FSender) link->FSender->UnRegisterChanges(link);
  link->FSender = this;
  FChangeLinks.push_back(link);
}

void TCustomImageList::UnRegisterChanges(TChangeLink* link) {
  if (!link || link->FSender != this) return;
  std::erase(FChangeLinks, link);
  link->FSender = nullptr;
}

void TCustomImageList::FreeHandle() {
  if (FHandle) ImageList_Destroy(FHandle);
  FHandle = nullptr;
}

void TCustomImageList::SetSize(int width, int height) {
  width = ClampSize(width, 1);
  height = ClampSize(height, 1);
  if (width == FWidth && height == FHeight) return;
  // The pictures go with the handle. The next Handle call makes an empty list with the new
  // measures, so callers have to add their pictures again.
  FreeHandle();
  FWidth = width;
  FHeight = height;
  Change();
}

void TCustomImageList::SetColorDepth(TColorDepth depth) {
  if (depth == FColorDepth) return;
  FreeHandle();
  FColorDepth = depth;
  Change();
}

void TCustomImageList::SetMasked(bool masked) {
  if (masked == FMasked) return;
  FreeHandle();
  FMasked = masked;
  Change();
}

HIMAGELIST TCustomImageList::Handle() {
  if (!FHandle) {
    // Indexed by the value of TColorDepth, so the entries must stay in the order of that
    // enumeration.
    static constexpr UINT kDepth[] = {ILC_COLORDDB, ILC_COLOR4, ILC_COLOR8, ILC_COLOR16, ILC_COLOR24, ILC_COLOR32};
    UINT flags = kDepth[int(FColorDepth)] | (FMasked ? ILC_MASK : 0);
    FHandle = ImageList_Create(FWidth, FHeight, flags, 4, 4);
    if (!FHandle) RaiseLastOSError(L"Cannot create image list");
  }
  return FHandle;
}

void TCustomImageList::SetHandle(HIMAGELIST list) {
  // Setting the present handle again must stop here, or FreeHandle would destroy the very list
  // about to be kept.
  if (list == FHandle) return;
  FreeHandle();
  // The list is owned from here on: FreeHandle destroys it at the next change of size or handle,
  // or in the destructor.
  FHandle = list;
  if (list) ImageList_GetIconSize(list, &FWidth, &FHeight);
  Change();
}

bool TCustomImageList::GetInstRes(HINSTANCE instance, TImageResType type, const WideString& name, int width,
                                  UINT loadFlags, TColor maskColor) {
  static constexpr UINT kTypes[] = {IMAGE_BITMAP, IMAGE_CURSOR, IMAGE_ICON};
  // The two special colours have their own system values and must not go through ColorToRGB, which
  // is for real colours.
  const COLORREF mask = maskColor == clNone ? CLR_NONE : maskColor == clDefault ? CLR_DEFAULT : ColorToRGB(maskColor);
  HIMAGELIST list = ImageList_LoadImageW(instance, name.c_str(), width, 4, mask, kTypes[int(type)], loadFlags);
  // A failed load leaves the present list and its pictures as they were, and tells no listener.
  if (!list) return false;
  SetHandle(list);
  return true;
}

bool TCustomImageList::GetResource(TImageResType type, const WideString& name, int width, UINT loadFlags,
                                   TColor maskColor) {
  return GetInstRes(ClassLibraryInstance(), type, name, width, loadFlags, maskColor);
}

namespace {

#pragma pack(push, 2)
// The image-list stream's header, as ImageList_Write begins it.
struct TImageListStreamHeader {
  std::uint16_t Magic, Version;
  std::int16_t Count, Capacity, Grow, Width, Height;
  // The packing matters here: seven 16-bit fields end at byte 14, and natural alignment would move
  // this one to 16. Packed, the header takes 28 bytes.
  std::uint32_t Background;
  std::uint16_t Flags;
  std::int16_t Overlays[4];
};
#pragma pack(pop)

// The length of the bitmap file at Data, which must lie whole within Size
// bytes (an uncompressed picture, of the sizes a list's strip can have); 0
// when it does not.
std::size_t BitmapFileLength(const std::uint8_t* data, std::size_t size, BITMAPINFOHEADER& info) {
  BITMAPFILEHEADER file{};
  if (size < sizeof file + sizeof info) return 0;
  std::memcpy(&file, data, sizeof file);
  std::memcpy(&info, data + sizeof file, sizeof info);
  constexpr std::int64_t kMaxSide = 0x10000;
  // Widened before the sign is dropped, since the lowest 32-bit height has no positive 32-bit
  // counterpart. A negative height marks a picture stored top row first.
  const std::int64_t width = info.biWidth, height = std::abs(std::int64_t(info.biHeight));
  const WORD bits = info.biBitCount;
  if (file.bfType != 0x4D42 || file.bfOffBits < sizeof file + sizeof info || width <= 0 || width > kMaxSide ||
      height == 0 || height > kMaxSide || (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) ||
      (info.biCompression != BI_RGB && info.biCompression != BI_BITFIELDS))
    return 0;
  // Each row is rounded up to 4 bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 * 4 = 32
  // bytes. The largest sides allowed at 32 bits give 2^34 bytes, hence the 64-bit sum, compared
  // with the size before it is narrowed.
  const std::uint64_t length = std::uint64_t(file.bfOffBits) + std::uint64_t((width * bits + 31) / 32 * 4 * height);
  return length <= size ? std::size_t(length) : 0;
}

// Whether the stream's header agrees with the strips of pictures and masks
// that follow it, each whole: the system's reader copies as many pictures as
// the header claims out of the strips, whatever they hold.
bool ImageListStreamSound(const std::vector<std::uint8_t>& data) {
  TImageListStreamHeader head{};
  if (data.size() < sizeof head) return false;
  std::memcpy(&head, data.data(), sizeof head);
  constexpr int kMaxSide = 0x8000;
  if (head.Magic != 0x4C49 || head.Width <= 0 || head.Height <= 0 || head.Width > kMaxSide ||
      head.Height > kMaxSide || head.Count < 0 || head.Count > head.Capacity)
    return false;
  std::size_t at = sizeof head;
  // The mask strip, when the flags announce one, follows directly after the picture strip and has
  // to pass the same test.
  for (int strip = 0; strip < ((head.Flags & ILC_MASK) ? 2 : 1); ++strip) {
    BITMAPINFOHEADER info{};
    const std::size_t length = BitmapFileLength(data.data() + at, data.size() - at, info);
    // Whole pictures only, across times down: a 70 by 32 strip of 16 by 16 pictures holds 4 * 2 =
    // 8. The divisors were checked above to be positive.
    const std::int64_t held = std::int64_t(info.biWidth / head.Width) *
                              (std::abs(std::int64_t(info.biHeight)) / head.Height);
    // Measured against Capacity, which is at least Count, so both claims are covered. A length
    // within the remaining bytes also keeps the next subtraction from wrapping.
    if (length == 0 || held < head.Capacity) return false;
    at += length;
  }
  return true;
}

}  // namespace

void TCustomImageList::ReadData(TStream& stream) {
  // Read whole and its header checked before the system's reader sees it.
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[4096];
  // Takes everything up to the end of the stream, not just one list's worth.
  for (std::size_t n; (n = stream.Read(buffer, sizeof buffer)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
  if (!ImageListStreamSound(bytes)) throw EReadError(L"Failed to read ImageList data from stream");
  TMemoryView view(bytes.data(), bytes.size());
  auto adapter = ComRef<IStream>::Adopt(TStreamAdapter::Create(view));
  HIMAGELIST list = ImageList_Read(adapter.Get());
  if (!list) throw EReadError(L"Failed to read ImageList data from stream");
  // Reached only after a successful read, so either exception above leaves the old list in place.
  SetHandle(list);
}

void TCustomImageList::WriteData(TStream& stream) {
  auto adapter = ComRef<IStream>::Adopt(TStreamAdapter::Create(stream));
  // Version 6 of the common controls writes the same stream through
  // ImageList_WriteEx when asked for the older layout.
  using WriteEx = HRESULT(WINAPI*)(HIMAGELIST, DWORD, IStream*);
  auto writeEx = reinterpret_cast<WriteEx>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"comctl32.dll"), "ImageList_WriteEx")));
  bool ok = writeEx && CommonControlsVersion() >= 6 ? SUCCEEDED(writeEx(Handle(), ILP_DOWNLEVEL, adapter.Get()))
                                                     : ImageList_Write(Handle(), adapter.Get()) != FALSE;
  if (!ok) throw EWriteError(L"Failed to write ImageList data to stream");
}

void TCustomImageList::DefineProperties(TFiler& filer) {
  TComponent::DefineProperties(filer);
  filer.DefineBinaryProperty(L"Bitmap", [this](TStream& s) { ReadData(s); }, [this](TStream& s) { WriteData(s); },
                             Count() > 0);
}

// Asks without making a list: an unused component counts 0 and stays without a handle.
int TCustomImageList::Count() const { return FHandle ? ImageList_GetImageCount(FHandle) : 0; }

void TCustomImageList::CheckIndex(int index) const {
  // With no handle Count is 0 and every index fails, so code past this check may use FHandle
  // directly.
  if (index < 0 || index >= Count()) throw EInvalidOperation(L"Invalid image list index " + std::to_wstring(index));
}

namespace {

// The system answers an index also for a picture narrower than one image, of
// which it adds nothing: only a list that grew was given a picture.
template <class AddToList>
int IndexOfAddedPicture(HIMAGELIST list, AddToList&& add) {
  const int before = ImageList_GetImageCount(list);
  const int index = add();
  return index >= 0 && ImageList_GetImageCount(list) > before ? index : -1;
}

}  // namespace

// A strip several images wide adds them all and returns the index of the first: 48 pixels added to
// a list of five 16-pixel images gives index 5 and a count of 8.
int TCustomImageList::Add(TBitmap& image, TBitmap* mask) {
  if (image.Empty()) return -1;
  HIMAGELIST list = Handle();
  int index = IndexOfAddedPicture(list, [&] {
    return ImageList_Add(list, image.Handle(), mask ? mask->Handle() : nullptr);
  });
  Change();
  return index;
}

int TCustomImageList::AddMasked(TBitmap& image, TColor maskColor) {
  if (image.Empty()) return -1;
  HIMAGELIST list = Handle();
  int index = IndexOfAddedPicture(list, [&] {
    // A list without masks has nowhere to keep the transparency, so the colour is ignored and the
    // picture goes in as it is.
    return FMasked ? ImageList_AddMasked(list, image.Handle(), ColorToRGB(maskColor))
                   : ImageList_Add(list, image.Handle(), nullptr);
  });
  Change();
  return index;
}

int TCustomImageList::AddIcon(HICON icon) {
  if (!icon) return -1;
  // Index -1 appends the icon instead of replacing a picture.
  int index = ImageList_ReplaceIcon(Handle(), -1, icon);
  Change();
  return index;
}

void TCustomImageList::Delete(int index) {
  CheckIndex(index);
  // Later pictures move down by one: after deleting index 2, the former 3 is the new 2.
  ImageList_Remove(FHandle, index);
  Change();
}

void TCustomImageList::Clear() {
  // Index -1 removes all pictures but keeps the handle, with its size and depth.
  if (FHandle) ImageList_Remove(FHandle, -1);
  Change();
}

UINT TCustomImageList::DrawingStyleFlags() const {
  // Indexed by the value of TDrawingStyle, so the order must match that enumeration.
  static constexpr UINT kStyle[] = {ILD_FOCUS, ILD_SELECTED, ILD_NORMAL, ILD_TRANSPARENT};
  return kStyle[int(FDrawingStyle)];
}

void TCustomImageList::Draw(TCanvas& canvas, int x, int y, int index, bool enabled) {
  // A disabled picture is blended half and half with what already lies on the canvas, whatever the
  // list's drawing style.
  CheckIndex(index);
  // The blend of the focus and selection styles is the system's highlight colour.
  ImageList_DrawEx(FHandle, index, canvas.Handle(), x, y, 0, 0, CLR_NONE, enabled ? CLR_DEFAULT : CLR_NONE,
                   enabled ? DrawingStyleFlags() : ILD_NORMAL | ILD_BLEND50);
}

void TCustomImageList::GetBitmap(int index, TBitmap& bitmap, TColor background) {
  CheckIndex(index);
  bitmap.SetSize(FWidth, FHeight);
  TCanvas& canvas = bitmap.Canvas();
  canvas.Brush().SetColor(background);
  // Filled first, because transparent parts of the picture leave the canvas untouched and would
  // show the bitmap's former content.
  canvas.FillRect(RECT{0, 0, FWidth, FHeight});
  Draw(canvas, 0, 0, index);
}

int CommonControlsVersion() {
  using GetVersion = HRESULT(CALLBACK*)(DLLVERSIONINFO*);
  auto get = reinterpret_cast<GetVersion>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"comctl32.dll"), "DllGetVersion")));
  DLLVERSIONINFO info{};
  info.cbSize = sizeof info;
  // Answers 0 when the library is not loaded or does not tell its version, which sends WriteData
  // to the plain ImageList_Write.
  return get && SUCCEEDED(get(&info)) ? int(info.dwMajorVersion) : 0;
}

void TCustomImageList::Change() {
  // Links hear of the change in the order they registered, all before the list's own handler.
  TellListed(FChangeLinks, TListOrder::FirstToLast, [](TChangeLink* link) { link->Change(); });
  if (OnChange) CallHandler(OnChange, this);
}

// ---- TDragImageList

TDragImageList::~TDragImageList() {
  if (FDragging) EndDrag();
}

void TDragImageList::SetDragImage(int index, int hotSpotX, int hotSpotY) {
  // Only noted here; BeginDrag checks the index against the list, and a drag already running keeps
  // its picture.
  FDragIndex = index;
  FDragHotspot = POINT{hotSpotX, hotSpotY};
}

bool TDragImageList::BeginSystemDrag() {
  if (DrawingStyle() != TDrawingStyle::dsFocus && DrawingStyle() != TDrawingStyle::dsSelected)
    return ImageList_BeginDrag(Handle(), FDragIndex, FDragHotspot.x, FDragHotspot.y) != FALSE;
  // The system's drag shows a picture as it is: it gets a copy drawn in the list's style
  // (the drag keeps a copy of its own, so this one may go at once).
  const TColor key = clFuchsia;
  TBitmap styled;
  styled.SetSize(Width(), Height());
  styled.Canvas().Brush().SetColor(key);
  // The key colour fills what the picture leaves open, so that AddMasked can tell it from the
  // picture.
  styled.Canvas().FillRect(RECT{0, 0, Width(), Height()});
  Draw(styled.Canvas(), 0, 0, FDragIndex);
  TImageList copy(nullptr);
  copy.SetSize(Width(), Height());
  if (copy.AddMasked(styled, key) < 0) return false;
  // The copy holds just the one picture, so its index is 0 and not FDragIndex.
  return ImageList_BeginDrag(copy.Handle(), 0, FDragHotspot.x, FDragHotspot.y) != FALSE;
}

bool TDragImageList::BeginDrag(HWND window, int x, int y) {
  if (FDragging || FDragIndex < 0 || FDragIndex >= Count()) return false;
  if (!BeginSystemDrag()) return false;
  if (!ImageList_DragEnter(window, x, y)) {
    // The system's drag has already begun and must be ended here, since FDragging is still false
    // and EndDrag would do nothing.
    ImageList_EndDrag();
    return false;
  }
  FDragging = true;
  FVisible = true;
  FDragWindow = window;
  FDragPosition = POINT{x, y};
  return true;
}

bool TDragImageList::DragMove(int x, int y) {
  if (!FDragging) return false;
  FDragPosition = POINT{x, y};
  return ImageList_DragMove(x, y) != FALSE;
}

bool TDragImageList::EndDrag() {
  if (!FDragging) return false;
  // Cleared first, so a second call, or the destructor after it, returns at the check above. The
  // window is left before the system's drag ends, and the result is that of the leaving.
  FDragging = false;
  FVisible = false;
  const bool left = ImageList_DragLeave(std::exchange(FDragWindow, nullptr)) != FALSE;
  ImageList_EndDrag();
  return left;
}

void TDragImageList::ShowDragImage() {
  if (!FDragging) return;
  FVisible = true;
  ImageList_DragShowNolock(TRUE);
}

void TDragImageList::HideDragImage() {
  if (!FDragging) return;
  // Just the picture goes; the drag runs on, and ShowDragImage brings it back.
  FVisible = false;
  ImageList_DragShowNolock(FALSE);
}

}  // namespace tvk
