#pragma once
// The objects the loaders' and assigns' tables work on, each seen the same
// way: what it holds (State), the changes it told, and a later change.
#include "DamagedSources.h"

#include "Graphics.h"
#include "dxGDIPlusClasses.h"
#include "Streams.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace loadsandassigns_test {

// Bytes as a short hexadecimal text, for a state.
inline std::string Hex(const std::uint8_t* bytes, std::size_t count) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 15];
  }
  return text;
}

// A picture's size and what it draws into an 8 x 8 piece of lime (its own
// size, at most 8 x 8, at the top left).
inline std::string PictureState(tvk::TGraphic& graphic) {
  std::string state = std::to_string(graphic.Width()) + "x" + std::to_string(graphic.Height());
  if (graphic.Empty()) return state + " empty";
  tvk::TBitmap target;
  target.SetPixelFormat(tvk::TPixelFormat::pf32bit);
  target.SetSize(8, 8);
  target.Canvas().Brush().SetColor(tvk::clLime);
  target.Canvas().FillRect(RECT{0, 0, 8, 8});
  graphic.Draw(target.Canvas(), RECT{0, 0, std::min(graphic.Width(), 8), std::min(graphic.Height(), 8)});
  GdiFlush();
  for (int y = 0; y < 8; ++y) state += " " + Hex(static_cast<const std::uint8_t*>(target.ScanLine(y)), 32);
  return state;
}

// A picture with its OnChange counted.
class TGraphicSubject : public TSubject {
public:
  using TLoad = std::function<void(tvk::TGraphic&, tvk::TStream&)>;
  using TChange = std::function<void(tvk::TGraphic&)>;
  TGraphicSubject(std::unique_ptr<tvk::TGraphic> graphic, TLoad load, TChange change)
      : FGraphic(std::move(graphic)), FLoad(std::move(load)), FChange(std::move(change)) {
    FGraphic->OnChange = [this](tvk::TObject*) { ++FTold; };
  }
  void Load(tvk::TStream& stream) override { FLoad(*FGraphic, stream); }
  std::string State() override { return PictureState(*FGraphic); }
  int Told() override { return FTold; }
  void Change() override { FChange(*FGraphic); }
  tvk::TGraphic& Graphic() { return *FGraphic; }

private:
  std::unique_ptr<tvk::TGraphic> FGraphic;
  TLoad FLoad;
  TChange FChange;
  int FTold = 0;
};

// 3 x 2 of fuchsia with one red pixel: what a subject holds before a load.
inline void PaintSubjectPicture(tvk::TCanvas& canvas) {
  canvas.Brush().SetColor(tvk::clFuchsia);
  canvas.FillRect(RECT{0, 0, 3, 2});
  canvas.SetPixel(1, 1, tvk::clRed);
}

// 2 x 2 of blue with one yellow pixel: what a sample holds.
inline void PaintSamplePicture(tvk::TCanvas& canvas) {
  canvas.Brush().SetColor(tvk::clBlue);
  canvas.FillRect(RECT{0, 0, 2, 2});
  canvas.SetPixel(0, 1, tvk::clYellow);
}

// The subject's picture (or the sample's) as a 32-bit bitmap.
inline tvk::TBitmap& Painted(tvk::TBitmap& bitmap, bool sample) {
  bitmap.SetPixelFormat(tvk::TPixelFormat::pf32bit);
  bitmap.SetSize(sample ? 2 : 3, 2);
  if (sample) PaintSamplePicture(bitmap.Canvas());
  else PaintSubjectPicture(bitmap.Canvas());
  return bitmap;
}

// An icon of the subject's or the sample's picture, all of it opaque.
inline HICON PaintedIcon(bool sample) {
  tvk::TBitmap colour;
  Painted(colour, sample);
  tvk::TBitmap mask;
  mask.SetPixelFormat(tvk::TPixelFormat::pf1bit);
  mask.SetSize(colour.Width(), colour.Height());
  mask.Canvas().Brush().SetColor(tvk::clBlack);
  mask.Canvas().FillRect(RECT{0, 0, colour.Width(), colour.Height()});
  ICONINFO info{TRUE, 0, 0, mask.Handle(), colour.Handle()};
  return CreateIconIndirect(&info);
}

// A picture of class G holding the subject's or the sample's picture.
template <class G>
std::unique_ptr<tvk::TGraphic> PaintedGraphic(bool sample) {
  auto graphic = std::make_unique<G>();
  if constexpr (std::is_same_v<G, tvk::TIcon>) {
    graphic->SetHandle(PaintedIcon(sample));
  } else if constexpr (std::is_same_v<G, tvk::TMetafile>) {
    graphic->SetWidth(sample ? 2 : 3);
    graphic->SetHeight(2);
    tvk::TMetafileCanvas canvas(*graphic, nullptr);
    if (sample) PaintSamplePicture(canvas);
    else PaintSubjectPicture(canvas);
  } else {
    tvk::TBitmap bitmap;
    graphic->Assign(Painted(bitmap, sample));
  }
  return graphic;
}

// A later change of any picture: one more column, or another picture where
// the size is the picture's own.
inline void ChangePicture(tvk::TGraphic& graphic) {
  if (auto* image = dynamic_cast<tvk::TdxGPImage*>(&graphic))
    return image->Resize(image->Width() + 1, std::max(image->Height(), 1));  // an empty image takes a row
  if (auto* icon = dynamic_cast<tvk::TIcon*>(&graphic)) return icon->SetHandle(PaintedIcon(true));
  if (auto* metafile = dynamic_cast<tvk::TMetafile*>(&graphic)) {
    tvk::TMetafile other;
    other.SetWidth(4);
    other.SetHeight(4);
    { tvk::TMetafileCanvas canvas(other, nullptr); }
    return metafile->Assign(other);
  }
  graphic.SetWidth(graphic.Width() + 1);
}

// Bytes a graphic writes through Save.
template <class F>
Bytes Saved(F&& save) {
  tvk::TMemoryStream stream;
  save(stream);
  return stream.Bytes();
}

// A temporary file a file loader reads: the stream's bytes written there, or
// no file at all for an empty stream (a file that is not there).
class TLoadedFile {
public:
  explicit TLoadedFile(const wchar_t* extension) {
    wchar_t folder[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, folder);
    static int serial = 0;
    FName = std::wstring(folder) + L"tvkloads_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
            std::to_wstring(++serial) + extension;
  }
  ~TLoadedFile() { DeleteFileW(FName.c_str()); }
  TLoadedFile(const TLoadedFile&) = delete;
  TLoadedFile& operator=(const TLoadedFile&) = delete;
  const std::wstring& Name() const { return FName; }
  const std::wstring& Write(tvk::TStream& stream) {
    DeleteFileW(FName.c_str());
    const std::int64_t size = stream.Size() - stream.Position();
    if (size > 0) {
      tvk::TFileStream file(FName, tvk::fmCreate);
      file.CopyFrom(stream, size);
    }
    return FName;
  }

private:
  std::wstring FName;
};

}  // namespace loadsandassigns_test
