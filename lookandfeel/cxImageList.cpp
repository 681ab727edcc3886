/*
 * Keeps each image list in two parallel forms: the system list that draws, and a collection of the
 * pictures, masks and mask colours it was built from, which is what gets streamed and copied.
 * Additions go to the system list first, and the collection then takes as many cells as the system
 * accepted. Compound changes run inside an update, at whose end the two counts are compared: equal
 * counts raise the change notice, different ones make the collection again from the system list.
 * The opposite direction, filling the system list from the collection, sets FSynchronization so
 * that adding and deleting leave the collection alone.
 */
#include "cxImageList.h"
#include "Application.h"

#include "Maths.h"
#include "Streams.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace tvk {

namespace image_list_detail {

// Rounds towards minus infinity, where plain division would round towards zero: -3 gives -((3 + 1)
// / 2) = -2, not -1, and -4 gives -2.
int ImageListFloorHalf(int AValue) { return AValue >= 0 ? AValue / 2 : -((-AValue + 1) / 2); }

// A monochrome bitmap whose bits are all 0: a mask that keeps every pixel.
HBITMAP CreateOpaqueImageMask(int AWidth, int AHeight) {
  // CreateBitmap expects each row padded to whole 16-bit words: 16 pixels take 2 bytes, 17 pixels
  // take 4.
  const std::size_t stride = std::size_t((AWidth + 15) / 16) * 2;
  std::vector<uint8_t> bits(stride * std::size_t(std::max(AHeight, 1)), 0);
  return CreateBitmap(AWidth, AHeight, 1, 1, bits.data());
}

// ADest (its pixel format kept) of ASource's size with its picture (32-bit alpha included).
void CopyImageListPicture(TBitmap& ADest, TBitmap& ASource) {
  // The size is set before the empty test, so an empty source leaves an empty destination rather
  // than its old picture.
  ADest.SetSize(ASource.Width(), ASource.Height());
  if (ASource.Empty()) return;
  BitBlt(ADest.Canvas().Handle(), 0, 0, ASource.Width(), ASource.Height(), ASource.Canvas().Handle(), 0, 0, SRCCOPY);
}

// Gives the format for a new cell bitmap: a custom or device format names no definite depth to
// create one with, so such pictures are cut into 32-bit cells.
TPixelFormat ImageCellFormat(TBitmap& ABitmap) {
  const TPixelFormat format = ABitmap.PixelFormat();
  return format == TPixelFormat::pfCustom || format == TPixelFormat::pfDevice ? TPixelFormat::pf32bit : format;
}

// The part R of AHandle (through a DIB copy of it) into ADest.
void CopyImageListBitmapPart(HBITMAP AHandle, const RECT& R, TBitmap& ADest) {
  // A bitmap can be selected into one device context at a time, so the list's own bitmap is copied
  // and the copy is selected. If copying fails, ADest stays as it was.
  HBITMAP copy = CopyBitmapHandle(AHandle);
  if (!copy) return;
  HDC dc = CreateCompatibleDC(nullptr);
  // Declared before the selection below, so it runs after that has ended: a bitmap still selected
  // into a context cannot be deleted.
  TFinally release([dc, copy] {
    DeleteDC(dc);
    DeleteObject(copy);
  });
  TSelectedObject selected(dc, copy);
  ADest.SetSize(R.right - R.left, R.bottom - R.top);
  BitBlt(ADest.Canvas().Handle(), 0, 0, R.right - R.left, R.bottom - R.top, dc, R.left, R.top, SRCCOPY);
}

// A 32-bit copy of ABitmap at the list size: stretched (blended, smoothed when
// asked) or centred on black or AFillColor.
std::unique_ptr<TcxBitmap32> ResizeBitmapKeepingImage(TBitmap& ABitmap, int AWidth, int AHeight, TColor AFillColor,
                                                      bool AStretch, bool ASmooth) {
  TcxBitmap32 source(ABitmap.Width(), ABitmap.Height(), true);
  CopyImageListPicture(source, ABitmap);
  // A picture without alpha is blended as opaque, and its copy keeps no alpha
  // either: the mask colour, not the alpha channel, then decides what shows.
  const bool sourceAlpha = BitmapHasAlpha(source);
  if (!sourceAlpha) source.MakeOpaque();
  auto result = std::make_unique<TcxBitmap32>(AWidth, AHeight, true);
  if (!AStretch && AFillColor != clNone) {
    result->Canvas().Brush().SetColor(AFillColor);
    result->Canvas().FillRect(result->ClientRect());
  }
  if (AStretch) {
    source.AlphaBlend(*result, result->ClientRect(), ASmooth, 255);
  } else {
    // A picture larger than the list gets a negative start and is cropped on both sides: width 19
    // in a list of 16 starts at -2, losing two columns on the left and one on the right.
    const int x = ImageListFloorHalf(AWidth - source.Width()), y = ImageListFloorHalf(AHeight - source.Height());
    BitBlt(result->Canvas().Handle(), x, y, source.Width(), source.Height(), source.Canvas().Handle(), 0, 0,
           SRCCOPY);
  }
  // Undoes the opaque alpha that MakeOpaque gave the source and that the blend or the copy carried
  // over.
  if (!sourceAlpha) result->SetAlphaChannel(0);
  return result;
}

// Writes a 32-bit byte count and then the picture data, with a count of 0 for an empty bitmap. The
// data goes through memory first because its length has to precede it. ReadImageInfoBitmap relies
// on this layout.
void WriteImageInfoBitmap(TStream& AStream, TcxBitmap& ABitmap) {
  TMemoryStream data;
  if (!ABitmap.Empty()) ABitmap.WriteData(data);
  AStream.WriteValue<int32_t>(int32_t(data.Size()));
  if (data.Size() > 0) AStream.WriteBuffer(data.Memory(), std::size_t(data.Size()));
}

void ReadImageInfoBitmap(TStream& AStream, TcxBitmap& ABitmap) {
  const int32_t size = AStream.ReadValue<int32_t>();
  // The count is checked against what the stream still holds before anything is allocated, so a
  // damaged length raises a read error instead of asking for up to 2 GB.
  if (size < 0 || size > AStream.Size() - AStream.Position()) throw EReadError(L"Stream read error");
  if (size == 0) {
    ABitmap.SetSize(0, 0);
    return;
  }
  std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
  AStream.ReadBuffer(bytes.data(), bytes.size());
  // Decoding from a stream of its own keeps the bitmap reader within its block, and AStream
  // already stands at the next field however much of the block is used.
  TMemoryStream data(std::move(bytes));
  ABitmap.ReadData(data);
}

}  // namespace image_list_detail

using namespace image_list_detail;

// ---- TcxImageInfo

TcxImageInfo::TcxImageInfo()
    : FImage(std::make_unique<TcxBitmap>()), FMask(std::make_unique<TcxBitmap>()),
      FInternalMask(std::make_unique<TcxBitmap>()) {}

void TcxImageInfo::Assign(const TPersistent& ASource) {
  if (auto* source = dynamic_cast<const TcxImageInfo*>(&ASource)) {
    SetImage(source->FImage.get());
    SetMask(source->FMask.get());
    FMaskColor = source->FMaskColor;
    return;
  }
  TPersistent::Assign(ASource);
}

// Copies the picture in, so the caller keeps its own; null empties the stored one.
void TcxImageInfo::SetImage(TBitmap* AValue) {
  if (AValue) FImage->Assign(*AValue);
  else FImage->SetSize(0, 0);
  // The returned handle is dropped: the call is made for its effect on the bitmap alone.
  if (!FImage->Empty()) FImage->Handle();
}

void TcxImageInfo::SetMask(TBitmap* AValue) {
  if (AValue) FMask->Assign(*AValue);
  else FMask->SetSize(0, 0);
  if (!FMask->Empty()) FMask->Handle();
}

// ---- TcxImageInfoItem

TcxImageInfoItem::TcxImageInfoItem(TCollection* ACollection) : TCollectionItem(ACollection) {
  // A new item takes over the collection's compression setting, so items added after
  // SetCompressData match those it went through.
  if (auto* collection = dynamic_cast<TcxImageInfoCollection*>(ACollection))
    SetCompressData(collection->CompressData());
}

// The delegated constructor runs first, so the compression setting is in place before the pictures
// are assigned.
TcxImageInfoItem::TcxImageInfoItem(TCollection* ACollection, TBitmap* AImage, TBitmap* AMask, TColor AMaskColor)
    : TcxImageInfoItem(ACollection) {
  FImageInfo.SetImage(AImage);
  FImageInfo.SetMask(AMask);
  FImageInfo.SetMaskColor(AMaskColor);
}

// True when both the picture and the mask are compressed. The cast is needed because the info's
// accessors are called here from a const method.
bool TcxImageInfoItem::CompressData() const {
  auto& info = const_cast<TcxImageInfo&>(FImageInfo);
  return info.Image().CompressData() && info.Mask().CompressData();
}

void TcxImageInfoItem::SetCompressData(bool AValue) {
  FImageInfo.Image().SetCompressData(AValue);
  FImageInfo.Mask().SetCompressData(AValue);
}

// ---- TcxImageInfoCollection

TcxImageInfoCollection::TcxImageInfoCollection(TcxImageList* AImageList)
    : TCollection(CollectionItemClassOf<TcxImageInfoItem>()), FImageList(AImageList) {}

// Called after an item is stored or used, so that a long list does not hold live GDI bitmaps for
// its items beside the system list's own copy.
void TcxImageInfo::MakeDormant() {
  if (!FImage->Empty()) FImage->Dormant();
  if (!FMask->Empty()) FMask->Dormant();
}

TcxImageInfoItem* TcxImageInfoCollection::Add(TBitmap* AImage, TBitmap* AMask, TColor AMaskColor) {
  // The item joins the collection through its constructor and belongs to it from then on; the
  // returned pointer must not be deleted by the caller.
  return new TcxImageInfoItem(this, AImage, AMask, AMaskColor);
}

void TcxImageInfoCollection::Move(int ACurrentIndex, int ANewIndex) { Items(ACurrentIndex)->SetIndex(ANewIndex); }

// Index -1 clears everything, the same convention ImageList_Remove follows, so
// TcxImageList::Delete can treat both forms alike.
void TcxImageInfoCollection::Delete(int AIndex) {
  if (AIndex == -1) Clear();
  else TCollection::Delete(AIndex);
}

// Brings the existing items into line; later ones read the setting in their constructor.
void TcxImageInfoCollection::SetCompressData(bool AValue) {
  if (AValue == FCompressData) return;
  FCompressData = AValue;
  for (int i = 0; i < Count(); ++i) Items(i)->SetCompressData(AValue);
}

// ---- TcxImageList

TcxImageList::TcxImageList(TComponent* AOwner)
    : TDragImageList(AOwner), FImages(std::make_unique<TcxImageInfoCollection>(this)) {}

// The collection holds a pointer back to this list, so it is released while the list's other
// members still exist.
TcxImageList::~TcxImageList() { FImages.reset(); }

void TcxImageList::EndUpdate() {
  // An end without its beginning leaves the next update whole.
  if (FLockCount > 0 && --FLockCount == 0) Changed();
}

// Silent while an update is open or the component is loading, reading or being destroyed.
// Different counts mean the system list was changed without the collection, whose items are then
// replaced by copies read from the system. Code that alters the two in separate steps therefore
// has to stay inside an update until they agree again.
void TcxImageList::Changed() {
  if (FLockCount > 0 || (ComponentState() & (csLoading | csReading | csDestroying))) return;
  if (Count() == FImages->Count()) Change();
  else RebuildImageInfoFromHandle();
}

// Records in the collection what the system list has just accepted; AImages is the number of
// entries it gained. A picture that is an exact grid of cells is cut into one item per cell. Any
// other picture is stored whole: one 40 wide in a list of 16 gives one item against two system
// images, and Changed then rebuilds the collection.
void TcxImageList::AddToImageInfo(TBitmap* AImage, TBitmap* AMask, TColor AMaskColor, int AImages) {
  const int w = Width(), h = Height();
  const int iw = AImage->Width(), ih = AImage->Height();
  const bool hasMask = AMask && !AMask->Empty();
  if (iw % w == 0 && ih % h == 0 && (iw != w || ih != h)) {
    // The cells row by row, as many as the system took as images (it takes
    // them from the picture's width): the rows below would be dropped again.
    const int columns = iw / w;
    // For 16 by 16 cells, a picture of 64 by 32 has 4 columns and 2 rows, but the system takes 64
    // / 16 = 4 images, so min(8, 4) = 4 cells are stored.
    const int cells = int(std::min<std::int64_t>(std::int64_t(columns) * (ih / h), AImages));
    for (int cell = 0; cell < cells; ++cell) {
      const int x = cell % columns * w, y = cell / columns * h;
      TcxBitmap image(w, h, ImageCellFormat(*AImage));
      BitBlt(image.Canvas().Handle(), 0, 0, w, h, AImage->Canvas().Handle(), x, y, SRCCOPY);
      std::unique_ptr<TcxBitmap> maskCell;
      if (hasMask) {
        maskCell = std::make_unique<TcxBitmap>(w, h, ImageCellFormat(*AMask));
        BitBlt(maskCell->Canvas().Handle(), 0, 0, w, h, AMask->Canvas().Handle(), x, y, SRCCOPY);
      }
      // The item copies both bitmaps, so the local cells may go at the end of each pass.
      FImages->Add(&image, maskCell.get(), AMaskColor)->ImageInfo().MakeDormant();
    }
  } else {
    FImages->Add(AImage, hasMask ? AMask : nullptr, AMaskColor)->ImageInfo().MakeDormant();
  }
}

// Returns the index of the first image added, or -1 when the picture is null or empty or the
// system added nothing. A strip may add several images in one call.
int TcxImageList::Add(TBitmap* AImage, TBitmap* AMask) {
  if (!AImage || AImage->Empty()) return -1;
  // Without a mask every pixel is kept (a mask as large as the image, so that a strip is covered).
  HBITMAP opaque = AMask ? nullptr : CreateOpaqueImageMask(AImage->Width(), AImage->Height());
  const int before = Count();
  int index = ImageList_Add(Handle(), AImage->Handle(), AMask ? AMask->Handle() : opaque);
  // The system answers an index also for a picture narrower than one image, of which it adds nothing.
  if (Count() == before) index = -1;
  // The system list has copied the bits by now, so the temporary mask can go.
  if (opaque) DeleteObject(opaque);
  // During synchronization the collection is the source being read, so nothing is added to it.
  if (index >= 0 && !FSynchronization) AddToImageInfo(AImage, AMask, clNone, Count() - before);
  Changed();
  return index;
}

int TcxImageList::AddMasked(TBitmap* AImage, TColor AMaskColor) {
  if (AMaskColor == clNone) return Add(AImage, nullptr);
  if (!AImage || AImage->Empty()) return -1;
  return WithinUpdate(*this, [&] {
    // The system call works on a copy, so that AImage reaches AddToImageInfo below exactly as the
    // caller passed it.
    TBitmap copy;
    copy.Assign(*AImage);
    const int before = Count();
    int index = ImageList_AddMasked(Handle(), copy.Handle(), ColorToRGB(AMaskColor));
    // An index equal to the count means nothing was added: with 4 images in the list, an answer of
    // 4 and a count still at 4 becomes -1.
    if (index < 0 || index >= Count()) index = -1;
    if (index >= 0 && !FSynchronization) AddToImageInfo(AImage, nullptr, AMaskColor, Count() - before);
    return index;
  });
}

// An icon is no bitmap to store, so after the system has converted it the resulting picture and
// mask are read back and kept as the item.
int TcxImageList::AddIcon(HICON AIcon) {
  if (!AIcon) return -1;
  return WithinUpdate(*this, [&] {
    // Index -1 makes the replacing call append.
    const int index = ImageList_ReplaceIcon(Handle(), -1, AIcon);
    if (index >= 0 && !FSynchronization) {
      TcxBitmap image(Width(), Height(), TPixelFormat::pf32bit), mask(Width(), Height(), TPixelFormat::pf1bit);
      GetImageInfo(Handle(), index, &image, &mask);
      FImages->Add(&image, &mask, clNone);
    }
    return index;
  });
}

// Adds the picture as a single image of the list size, unlike Add, which lets the system cut a
// strip: 64 by 16 in a list of 16 by 16 is shrunk or cropped to one cell. A mask of another size
// is brought to the list size too.
int TcxImageList::AddBitmap(TBitmap* AImage, TBitmap* AMask, TColor AMaskColor, bool AStretch, bool ASmooth) {
  if (!AImage || AImage->Empty()) return -1;
  std::unique_ptr<TcxBitmap32> image, mask;
  TBitmap* useImage = AImage;
  TBitmap* useMask = AMask && !AMask->Empty() ? AMask : nullptr;
  if (AImage->Width() != Width() || AImage->Height() != Height()) {
    // Smoothing is limited to stretched 32-bit pictures. Mixing neighbouring pixels in others
    // would change the mask colour along the edges, and those pixels would no longer match it.
    const bool smooth = ASmooth && AStretch && GetBitmapBitsPerPixel(*AImage) == 32;
    // A centred picture gets its border filled with the mask colour, so when AddMasked is used the
    // border turns transparent along with the background.
    image = ResizeBitmapKeepingImage(*AImage, Width(), Height(), AStretch ? clNone : AMaskColor, AStretch, smooth);
    useImage = image.get();
  }
  if (useMask && (useMask->Width() != Width() || useMask->Height() != Height())) {
    mask = ResizeBitmapKeepingImage(*useMask, Width(), Height(), clNone, AStretch, false);
    useMask = mask.get();
  }
  return useMask ? Add(useImage, useMask) : AddMasked(useImage, AMaskColor);
}

// A stored mask takes precedence over the mask colour; with neither, AddMasked passes the picture
// on to Add, which keeps every pixel.
int TcxImageList::AddFromImageInfo(TcxImageInfo& AInfo) {
  return !AInfo.Mask().Empty() ? Add(&AInfo.Image(), &AInfo.Mask()) : AddMasked(&AInfo.Image(), AInfo.MaskColor());
}

// The copy is appended, so its index is the count before copying. A null list or an index out of
// range gives -1.
int TcxImageList::AddImage(TCustomImageList* AValue, int AIndex) {
  if (!AValue || AIndex < 0 || AIndex >= AValue->Count()) return -1;
  const int result = Count();
  CopyImages(AValue, AIndex, AIndex);
  return result;
}

void TcxImageList::AddImages(TCustomImageList* AImages) {
  if (AImages) CopyImages(AImages, 0, -1);
}

// Appends a range of another list's images, both ends included; an end that is negative or too
// large means the last image. Where the source has a collection in step with its images, the
// stored pictures and mask colours are added again, so they survive the copy.
void TcxImageList::CopyImages(TCustomImageList* AImages, int AStartIndex, int AEndIndex) {
  if (!AImages) return;
  WithinUpdate(*this, [&] {
    // Read once before anything is added, so copying a list into itself stops at its original last
    // image.
    const int last = AImages->Count() - 1;
    if (AEndIndex < 0 || AEndIndex > last) AEndIndex = last;
    AStartIndex = std::max(AStartIndex, 0);
    auto* source = dynamic_cast<TcxImageList*>(AImages);
    if (source && source->FImages->Count() == source->Count()) {
      for (int i = AStartIndex; i <= AEndIndex; ++i) AddFromImageInfo(source->FImages->Items(i)->ImageInfo());
    } else if (source) {
      // Inside its own update a list may hold more images than items (a picture
      // the system cut into several): its images are read from the system list.
      for (int i = AStartIndex; i <= AEndIndex; ++i) {
        TcxBitmap image(source->Width(), source->Height(), TPixelFormat::pf32bit),
            mask(source->Width(), source->Height(), TPixelFormat::pf1bit);
        GetImageInfo(source->Handle(), i, &image, &mask);
        Add(&image, &mask);
      }
    } else {
      // A plain list has no stored pictures; assigning it to a temporary list of this class
      // creates them, after which they are added the same way as above.
      TcxImageList temporary(nullptr);
      temporary.Assign(*AImages);
      for (int i = AStartIndex; i <= AEndIndex; ++i) AddFromImageInfo(temporary.FImages->Items(i)->ImageInfo());
    }
  });
}

namespace image_list_detail {
// Exchanges two entries of the system list by replacing each with the other
// (the system's own swap loses 32-bit pictures on some platforms).
void SwapSystemImages(HIMAGELIST AHandle, int A, int B) {
  TBitmap imageA, imageB, maskA, maskB;
  // The formats are set first because the copying only changes the size: 32 bits keep the alpha
  // channel, and one bit suits a mask.
  for (TBitmap* image : {&imageA, &imageB}) image->SetPixelFormat(TPixelFormat::pf32bit);
  for (TBitmap* mask : {&maskA, &maskB}) mask->SetPixelFormat(TPixelFormat::pf1bit);
  // Both entries are read before either is written, since the first replacement overwrites A.
  TcxImageList::GetImageInfo(AHandle, A, &imageA, &maskA);
  TcxImageList::GetImageInfo(AHandle, B, &imageB, &maskB);
  ImageList_Replace(AHandle, A, imageB.Handle(), maskB.Handle());
  ImageList_Replace(AHandle, B, imageA.Handle(), maskA.Handle());
}
}  // namespace image_list_detail

// Walks the image to its place by swapping neighbours, so the images passed keep their order:
// moving 0 to 3 turns ABCD into BACD, BCAD and BCDA. The collection does the same in one step. The
// indexes are not checked here, and no change is reported; callers do both.
void TcxImageList::MoveImage(int ACurIndex, int ANewIndex) {
  const int step = ANewIndex > ACurIndex ? 1 : -1;
  for (int i = ACurIndex; i != ANewIndex; i += step) SwapSystemImages(Handle(), i, i + step);
  // Within an update the collection may be shorter than the system list, hence the test against
  // its own count.
  if (!FSynchronization && ACurIndex < FImages->Count()) FImages->Move(ACurIndex, ANewIndex);
}

void TcxImageList::Move(int ACurIndex, int ANewIndex) {
  const int count = Count();
  if (ACurIndex == ANewIndex || ACurIndex < 0 || ACurIndex >= count || ANewIndex < 0 || ANewIndex >= count) return;
  WithinUpdate(*this, [&] {
    MoveImage(ACurIndex, ANewIndex);
  });
}

// Appends first, then moves each new image to its place. Two images added to a, b, c at index 1
// arrive at 3 and 4: moving 3 to 1 gives a x b c y, and moving 4 to 2 gives a x y b c. An index
// equal to the count is allowed and amounts to appending.
void TcxImageList::Insert(int AIndex, TBitmap* AImage, TBitmap* AMask) {
  if (AIndex < 0 || AIndex > Count()) return;
  WithinUpdate(*this, [&] {
    const int before = Count();
    if (Add(AImage, AMask) >= 0)
      for (int i = 0; i < Count() - before; ++i) MoveImage(before + i, AIndex + i);
  });
}

// Works like Insert, with transparency taken from a colour instead of a mask.
void TcxImageList::InsertMasked(int AIndex, TBitmap* AImage, TColor AMaskColor) {
  if (AIndex < 0 || AIndex > Count()) return;
  WithinUpdate(*this, [&] {
    const int before = Count();
    if (AddMasked(AImage, AMaskColor) >= 0)
      for (int i = 0; i < Count() - before; ++i) MoveImage(before + i, AIndex + i);
  });
}

void TcxImageList::InsertIcon(int AIndex, HICON AIcon) {
  if (AIndex < 0 || AIndex > Count()) return;
  WithinUpdate(*this, [&] {
    // An icon adds exactly one image, so a single move is enough.
    const int before = Count();
    if (AddIcon(AIcon) >= 0) MoveImage(before, AIndex);
  });
}

// Deletes and inserts within one update, so listeners are not told of the shorter list in between.
// As Insert accepts strips, one image may be replaced by several.
void TcxImageList::Replace(int AIndex, TBitmap* AImage, TBitmap* AMask) {
  if (!IsReplaceableIndex(AIndex)) return;
  WithinUpdate(*this, [&] {
    Delete(AIndex);
    Insert(AIndex, AImage, AMask);
  });
}

void TcxImageList::ReplaceMasked(int AIndex, TBitmap* AImage, TColor AMaskColor) {
  if (!IsReplaceableIndex(AIndex)) return;
  WithinUpdate(*this, [&] {
    Delete(AIndex);
    InsertMasked(AIndex, AImage, AMaskColor);
  });
}

void TcxImageList::ReplaceIcon(int AIndex, HICON AIcon) {
  if (!IsReplaceableIndex(AIndex)) return;
  WithinUpdate(*this, [&] {
    Delete(AIndex);
    InsertIcon(AIndex, AIcon);
  });
}

// Removes one image, or all of them for -1; other indexes out of range are ignored.
void TcxImageList::Delete(int AIndex) {
  if (AIndex < -1 || AIndex >= Count()) return;
  // Asking for the handle could create a system list just to remove from it, so its existence is
  // tested first.
  if (HandleAllocated()) ImageList_Remove(Handle(), AIndex);
  if (!FSynchronization) {
    if (AIndex == -1) FImages->Delete(-1);
    else if (AIndex < FImages->Count()) FImages->Delete(AIndex);
  }
  Changed();
}

// Changing the size empties the list, because the images of one system list share a single size.
// An unchanged size returns before that, and the images stay.
void TcxImageList::SetSize(int AWidth, int AHeight) {
  AWidth = ClampSize(AWidth, 1);
  AHeight = ClampSize(AHeight, 1);
  if (AWidth == Width() && AHeight == Height()) return;
  WithinUpdate(*this, [&] {
    Clear();
    TCustomImageList::SetSize(AWidth, AHeight);
  });
}

bool TcxImageList::GetInstRes(HINSTANCE AInstance, TImageResType AType, const WideString& AName, int AWidth,
                              UINT ALoadFlags, TColor AMaskColor) {
  return WithinUpdate(*this, [&] {
    const bool loaded = TCustomImageList::GetInstRes(AInstance, AType, AName, AWidth, ALoadFlags, AMaskColor);
    // The inherited loader fills the system list without touching the collection, so every item,
    // earlier ones included, is read back from the system list.
    if (loaded) RebuildImageInfoFromHandle();
    return loaded;
  });
}

// Appends the loaded images to those already here. Returns false, with the list unchanged, when
// the system cannot load the resource.
bool TcxImageList::LoadImage(HINSTANCE AInstance, const WideString& AResourceName, TColor AMaskColor, int AWidth,
                             TLoadResources AFlags) {
  static constexpr struct {
    TLoadResource Flag;
    UINT System;
  } kFlags[] = {{lrDefaultColor, 0},
                {lrDefaultSize, LR_DEFAULTSIZE},
                {lrFromFile, LR_LOADFROMFILE},
                {lrMap3DColors, LR_LOADMAP3DCOLORS},
                {lrTransparent, LR_LOADTRANSPARENT},
                {lrMonoChrome, LR_MONOCHROME}};
  // Always set, so the loaded pictures are DIB sections with their own colour depth rather than
  // bitmaps matched to the display.
  UINT flags = LR_CREATEDIBSECTION;
  for (const auto& f : kFlags)
    if (AFlags & f.Flag) flags |= f.System;
  // The two special colours have counterparts of their own in the system and must not pass through
  // ColorToRGB: clNone means no mask, and clDefault lets the system take the mask colour from the
  // bitmap's first pixel.
  const COLORREF mask = AMaskColor == clNone ? CLR_NONE : AMaskColor == clDefault ? CLR_DEFAULT : ColorToRGB(AMaskColor);
  HIMAGELIST handle = ImageList_LoadImageW(AInstance, AResourceName.c_str(), AWidth, 4, mask, IMAGE_BITMAP, flags);
  if (!handle) return false;
  TCustomImageList loaded(nullptr);
  loaded.TCustomImageList::SetHandle(handle);  // destroyed with it
  TcxImageList temporary(nullptr);
  temporary.Assign(loaded);
  CopyImages(&temporary);
  return true;
}

// Takes over the images, not the handle itself: they are copied into this list and AValue is then
// destroyed. The caller must not use AValue afterwards, nor expect Handle() to return it.
void TcxImageList::SetHandle(HIMAGELIST AValue) {
  // Its own handle given back: wrapped, it would be emptied and destroyed with the wrapper.
  if (AValue && HandleAllocated() && AValue == Handle()) return;
  TCustomImageList wrapper(nullptr);
  wrapper.TCustomImageList::SetHandle(AValue);  // destroyed with the wrapper
  Assign(wrapper);
}

void TcxImageList::Assign(const TPersistent& ASource) {
  // The cast away from const is needed because reading a list's handle and images goes through
  // non-const methods.
  auto* source = dynamic_cast<TCustomImageList*>(const_cast<TPersistent*>(&ASource));
  if (!source) {
    TCustomImageList::Assign(ASource);
    return;
  }
  // Clear below would otherwise empty the source before it is read.
  if (source == this) return;
  WithinUpdate(*this, [&] {
    Clear();
    TCustomImageList::SetSize(source->Width(), source->Height());
    // A list of this class hands over its drawing settings and stored pictures; from any other
    // list, each image is read as a 32-bit picture with a one-bit mask.
    if (auto* cxSource = dynamic_cast<TcxImageList*>(source)) {
      FAlphaBlending = cxSource->FAlphaBlending;
      SetDrawingStyle(cxSource->DrawingStyle());
      FImageType = cxSource->FImageType;
      for (int i = 0; i < cxSource->FImages->Count(); ++i) AddFromImageInfo(cxSource->FImages->Items(i)->ImageInfo());
    } else {
      for (int i = 0; i < source->Count(); ++i) {
        TcxBitmap image(Width(), Height(), TPixelFormat::pf32bit), mask(Width(), Height(), TPixelFormat::pf1bit);
        GetImageInfo(source->Handle(), i, &image, &mask);
        Add(&image, &mask);
      }
    }
  });
}

// Makes one item per system image, which brings the counts back in step. The items are 32-bit
// pictures with explicit masks, so earlier mask colours and pixel formats are not kept.
void TcxImageList::RebuildImageInfoFromHandle() {
  FImages->Clear();
  for (int i = 0; i < Count(); ++i) {
    TcxBitmap image(Width(), Height(), TPixelFormat::pf32bit), mask(Width(), Height(), TPixelFormat::pf1bit);
    GetImageInfo(Handle(), i, &image, &mask);
    FImages->Add(&image, &mask, clNone)->ImageInfo().MakeDormant();
  }
}

// Fills the system list anew from the collection. The enclosing update matters: without it, the
// first of five items added would make Changed see 1 against 5 and replace the collection while
// the loop is still reading it.
void TcxImageList::RebuildHandleFromImageInfo() {
  WithinUpdate(*this, [&] {
    TValueScope synchronizing(FSynchronization, true);
    if (HandleAllocated()) ImageList_Remove(Handle(), -1);
    for (int i = 0; i < FImages->Count();) {
      // Items the system refuses are removed, and the index advances only after a success.
      if (AddFromImageInfo(FImages->Items(i)->ImageInfo()) < 0) FImages->Delete(i);  // the next takes its index
      else FImages->Items(i++)->ImageInfo().MakeDormant();
    }
    // An item the system took as several images (a strip): the collection is
    // made again from what the system holds, also while the form is loading,
    // when the change that would make it is not told.
    if (Count() != FImages->Count()) RebuildImageInfoFromHandle();
  });
}

// Serves 32-bit pictures from the stored item and other formats from the system list, except on
// Win9x, where the stored item is used for all. An index missing from either form leaves both
// outputs untouched.
void TcxImageList::GetImageInfo(int AIndex, TBitmap* AImage, TBitmap* AMask) {
  if (AIndex < 0 || AIndex >= Count() || AIndex >= FImages->Count()) return;
  TcxImageInfo& info = FImages->Items(AIndex)->ImageInfo();
  if (info.Image().PixelFormat() == TPixelFormat::pf32bit || GraphicsPlatform().Win9x) {
    if (AImage) CopyImageListPicture(*AImage, info.Image());
    if (AMask) {
      if (!info.Mask().Empty()) {
        CopyImageListPicture(*AMask, info.Mask());
      } else {
        // An item stored with a mask colour has no mask of its own; the one the system derived is
        // read once and kept for later calls.
        if (info.InternalMask().Empty()) GetImageInfo(Handle(), AIndex, nullptr, &info.InternalMask());
        CopyImageListPicture(*AMask, info.InternalMask());
      }
    }
    // Copying used the picture's canvas, so it is made dormant again.
    info.Image().Dormant();
  } else {
    GetImageInfo(Handle(), AIndex, AImage, AMask);
  }
}

void TcxImageList::GetImageInfo(TCustomImageList* AImages, int AIndex, TBitmap* AImage, TBitmap* AMask) {
  if (!AImages) return;
  if (auto* list = dynamic_cast<TcxImageList*>(AImages)) list->GetImageInfo(AIndex, AImage, AMask);
  else if (AIndex < AImages->Count()) GetImageInfo(AImages->Handle(), AIndex, AImage, AMask);
}

// Reads one image, or for a negative index the whole bitmap in which the system keeps them all.
// The bitmaps in info still belong to the list and are not deleted here.
void TcxImageList::GetImageInfo(HIMAGELIST AHandle, int AIndex, TBitmap* AImage, TBitmap* AMask) {
  IMAGEINFO info{};
  // The system wants an existing index even when the whole bitmap is asked for, so a negative one
  // becomes 0; an empty list therefore returns here with the outputs unchanged.
  if (!AHandle || !ImageList_GetImageInfo(AHandle, std::max(AIndex, 0), &info)) return;
  RECT part = info.rcImage;
  if (AIndex < 0) {
    BITMAP data{};
    GetObjectW(info.hbmImage, sizeof data, &data);
    part = RECT{0, 0, data.bmWidth, std::abs(data.bmHeight)};
  }
  if (AMask) {
    if (info.hbmMask) {
      CopyImageListBitmapPart(info.hbmMask, part, *AMask);
    } else {
      AMask->SetSize(part.right - part.left, part.bottom - part.top);
      // A list without a mask shows every pixel, which is what a mask of zero bits says.
      PatBlt(AMask->Canvas().Handle(), 0, 0, AMask->Width(), AMask->Height(), BLACKNESS);
    }
  }
  if (AImage) CopyImageListBitmapPart(info.hbmImage, part, *AImage);
}

// Gives the bits per pixel of the system list's bitmap, or 0 for a null handle or an empty list,
// where there is no image 0 to ask about.
int TcxImageList::GetPixelFormat(HIMAGELIST AHandle) {
  IMAGEINFO info{};
  BITMAP data{};
  if (!AHandle || !ImageList_GetImageInfo(AHandle, 0, &info) || !GetObjectW(info.hbmImage, sizeof data, &data))
    return 0;
  return data.bmBitsPixel;
}

UINT TcxImageList::DrawingFlags() const {
  return DrawingStyleFlags() | (FImageType == TImageType::itMask ? ILD_MASK : 0);
}

void TcxImageList::Draw(TCanvas& ACanvas, const RECT& ARect, int AIndex, bool AStretch, bool ASmoothResize,
                        bool AEnabled) {
  if (AIndex < 0 || AIndex >= Count()) return;
  const int w = Width(), h = Height();
  // Stretching to the image's own size is drawn as plain output. The differences are taken in 64
  // bits because the sides of a rectangle may lie further apart than an int can hold.
  const bool stretch =
      AStretch && !(std::int64_t(ARect.right) - ARect.left == w && std::int64_t(ARect.bottom) - ARect.top == h);
  // Centred in 64 bits: the rectangle may lie at either end of an int, and the image stays off the surface with it.
  const int x = CenteredStart(ARect.left, ARect.right, w, TcxHalving::hvDown);
  const int y = CenteredStart(ARect.top, ARect.bottom, h, TcxHalving::hvDown);
  // The far edges are clamped: with x at INT_MAX - 5 and a width of 16, the right edge becomes
  // INT_MAX instead of wrapping to a negative number.
  const RECT imageRect = stretch ? ARect
                                 : RECT{x, y, ClampSize(std::int64_t(x) + w, INT_MIN, INT_MAX),
                                        ClampSize(std::int64_t(y) + h, INT_MIN, INT_MAX)};
  const int mode = AEnabled ? idmNormal : idmDisabled;
  if (FAlphaBlending) {
    DrawGlyphOrImage(ACanvas.Handle(), imageRect, ARect, nullptr, this, AIndex, mode, ASmoothResize, nullptr, clNone,
                     false);
  } else if (stretch) {
    // The system call here draws at the natural size, so the image goes into a picture first and
    // that picture is then scaled into ARect.
    TcxBitmap picture(w, h, TPixelFormat::pf32bit);
    ImageList_DrawEx(Handle(), AIndex, picture.Canvas().Handle(), 0, 0, 0, 0, CLR_NONE, CLR_NONE, DrawingFlags());
    DrawGlyphOrImage(ACanvas.Handle(), ARect, ARect, &picture, nullptr, -1, mode, ASmoothResize, nullptr, clNone,
                     false);
  } else {
    ImageList_DrawEx(Handle(), AIndex, ACanvas.Handle(), imageRect.left, imageRect.top, 0, 0, CLR_NONE, CLR_NONE,
                     DrawingFlags() | (AEnabled ? 0 : ILD_BLEND50));
  }
}

// The rectangle has exactly the image's size, so centring leaves the image at X, Y.
void TcxImageList::Draw(TCanvas& ACanvas, int X, int Y, int AIndex, bool AEnabled) {
  Draw(ACanvas, RECT{X, Y, X + Width(), Y + Height()}, AIndex, false, false, AEnabled);
}

namespace {

// The images a load replaced, as the list held them before its first change
// of them: a failed load puts them back.
struct THeldImages {
  // Deleting the copy constructor suppresses the implicit default one, which make_shared needs.
  THeldImages() = default;
  // Two copies would both destroy the same handle.
  THeldImages(const THeldImages&) = delete;
  THeldImages& operator=(const THeldImages&) = delete;
  ~THeldImages() {
    // The handle is still here when the load succeeded, since nothing needed to be put back.
    if (Handle) ImageList_Destroy(Handle);
  }
  // A flag of its own, because a null handle is also a valid state to have saved.
  bool Taken = false;
  HIMAGELIST Handle = nullptr;  // a copy of the list's; none: it had none, only a size
  int Width = 0, Height = 0;
  std::unique_ptr<TcxImageInfoCollection> Images;
};

}  // namespace

void TcxImageList::DefineProperties(TFiler& AFiler) {
  TComponent::DefineProperties(AFiler);
  auto* ancestor = dynamic_cast<TcxImageList*>(AFiler.Ancestor());
  AFiler.DefineBinaryProperty(
      L"FormatVersion", [this](TStream& s) { FFormatVersion = s.ReadValue<int32_t>(); },
      [](TStream& s) { s.WriteValue<int32_t>(1); }, true, [this, held = FFormatVersion] { FFormatVersion = held; });
  AFiler.DefineBinaryProperty(
      L"DesignInfo", [this](TStream& s) { FDesignInfo = s.ReadValue<int32_t>(); },
      [this](TStream& s) { s.WriteValue<int32_t>(FDesignInfo); }, !ancestor || ancestor->FDesignInfo != FDesignInfo,
      [this, held = FDesignInfo] { FDesignInfo = held; });
  // Either of the images' properties may come first; what the first one read
  // replaced is what a failed load puts back, stored or not.
  auto held = std::make_shared<THeldImages>();
  using TReader = std::unique_ptr<TcxImageInfoCollection> (TcxImageList::*)(TStream&);
  // Saves the size and the system list before the reader changes them, on the first property read
  // alone: a second one would otherwise save what the first had loaded.
  const auto read = [this, held](TStream& s, TReader reader) {
    const bool first = !held->Taken;
    if (first) {
      held->Taken = true;
      held->Width = Width();
      held->Height = Height();
      if (HandleAllocated() && !(held->Handle = ImageList_Duplicate(Handle())))
        RaiseLastOSError(L"Cannot copy image list");
    }
    std::unique_ptr<TcxImageInfoCollection> replaced = (this->*reader)(s);
    // Reached only when the reader returned. If the first reader throws, Images stays empty and
    // unset leaves the list alone.
    if (first) held->Images = std::move(replaced);
  };
  const auto unset = [this, held] {
    // Both properties register this function; moving Images out makes the second call do nothing.
    if (!held->Images) return;
    FImages = std::move(held->Images);
    if (held->Handle) {
      // The inherited setter adopts the handle, where this class's own would copy the images and
      // rebuild the collection just restored. The exchange leaves null behind, so the destructor
      // does not destroy a handle now in use.
      TCustomImageList::SetHandle(std::exchange(held->Handle, nullptr));
    } else {
      TCustomImageList::SetHandle(nullptr);
      TCustomImageList::SetSize(held->Width, held->Height);
    }
  };
  // Written when the images differ from the ancestor's or, without an ancestor, when there are
  // any.
  AFiler.DefineBinaryProperty(
      L"ImageInfo", [read](TStream& s) { read(s, &TcxImageList::ReadImageInfo); },
      [this](TStream& s) { WriteImageInfo(s); }, ancestor ? !ImageListsEqual(this, ancestor) : Count() > 0, unset);
  // Has no writer and is marked as having nothing to store, so this form is read but not written.
  AFiler.DefineBinaryProperty(
      L"Bitmap", [read](TStream& s) { read(s, &TcxImageList::ReadLegacyBitmap); }, nullptr, false, unset);
}

// Layout: the item count, then for each item the picture block, the mask block, a byte telling
// whether a mask colour follows, and the colour if so. ReadImageInfo reads the fields in the same
// order, so both have to change together.
void TcxImageList::WriteImageInfo(TStream& AStream) {
  AStream.WriteValue<int32_t>(FImages->Count());
  for (int i = 0; i < FImages->Count(); ++i) {
    TcxImageInfo& info = FImages->Items(i)->ImageInfo();
    WriteImageInfoBitmap(AStream, info.Image());
    WriteImageInfoBitmap(AStream, info.Mask());
    const bool hasMaskColor = info.MaskColor() != clNone;
    AStream.WriteValue<uint8_t>(hasMaskColor ? 1 : 0);
    if (hasMaskColor) AStream.WriteValue<int32_t>(int32_t(info.MaskColor()));
  }
}

// Returns the collection that was replaced, so the caller can put it back if the load fails later.
std::unique_ptr<TcxImageInfoCollection> TcxImageList::ReadImageInfo(TStream& AStream) {
  // Read whole into a collection of its own first: damaged data leaves the list as it was.
  auto images = std::make_unique<TcxImageInfoCollection>(this);
  // Set before the items are created, because each reads the setting in its constructor.
  images->SetCompressData(FImages->CompressData());
  const int32_t count = AStream.ReadValue<int32_t>();
  if (count < 0) throw EReadError(L"Stream read error");
  for (int32_t i = 0; i < count; ++i) {
    // Owned by the new collection from construction on, so a read error further down frees it
    // along with the rest.
    auto* item = new TcxImageInfoItem(images.get());
    ReadImageInfoBitmap(AStream, item->ImageInfo().Image());
    ReadImageInfoBitmap(AStream, item->ImageInfo().Mask());
    if (AStream.ReadValue<uint8_t>() != 0) item->ImageInfo().SetMaskColor(TColor(AStream.ReadValue<int32_t>()));
  }
  // From here images holds the old collection, while the new one is in place for rebuilding the
  // system list.
  std::swap(FImages, images);
  RebuildHandleFromImageInfo();
  return images;
}

// Here the stream fills the system list and the collection is derived from it, the reverse of
// ReadImageInfo. Reading comes first, so the collection is not replaced if it throws.
std::unique_ptr<TcxImageInfoCollection> TcxImageList::ReadLegacyBitmap(TStream& AStream) {
  ReadData(AStream);
  auto replaced = std::exchange(FImages, std::make_unique<TcxImageInfoCollection>(this));
  FImages->SetCompressData(replaced->CompressData());
  RebuildImageInfoFromHandle();
  return replaced;
}

// Counts whole cells: 64 by 32 with cells of 16 by 16 gives 4 * 2 = 8. A picture that does not
// divide evenly, such as 40 by 16, counts as one image, as does a null bitmap or a cell size that
// is not positive.
int GetBitmapImageCount(TBitmap* ABitmap, int AWidth, int AHeight) {
  if (!ABitmap || AWidth <= 0 || AHeight <= 0 || ABitmap->Width() % AWidth != 0 || ABitmap->Height() % AHeight != 0)
    return 1;
  return (ABitmap->Width() / AWidth) * (ABitmap->Height() / AHeight);
}

// Compares the streamed form byte by byte. A null list counts as empty, and two empty lists are
// equal whatever their image sizes; past the second test neither pointer can be null.
bool ImageListsEqual(TCustomImageList* A, TCustomImageList* B) {
  const int countA = A ? A->Count() : 0, countB = B ? B->Count() : 0;
  if (countA != countB) return false;
  if (countA == 0) return true;
  TMemoryStream streamA, streamB;
  A->WriteData(streamA);
  B->WriteData(streamB);
  return streamA.Bytes() == streamB.Bytes();
}

// Sizes of 0 keep the original dimensions. The caller owns the copy and must delete it; null means
// the copy failed.
HBITMAP CopyBitmapHandle(HBITMAP AHandle) {
  return static_cast<HBITMAP>(CopyImage(AHandle, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

}  // namespace tvk
