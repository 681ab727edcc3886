#pragma once
// The objects the loaders' and assigns' tables work on, each seen the same
// way: what it holds (State), the changes it told, and a later change.
#include "DamagedSources.h"

#include "Graphics.h"
#include "Streams.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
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
