#pragma once
// The key of an instrument front plate: a bevelled key in the plate's
// button colour with its caption printed on it, optionally backlit, drawn
// from four prepared face pictures.
#include "InstrumentTypes.h"
#include "XPExtCtrls.h"

namespace tvk {

class TCustomInstrumentButton : public TXPCustomSpeedButton, public IInstrumentPostPaint, public IInstrumentStyleClient {
public:
  TVK_CLASS(TCustomInstrumentButton, TXPCustomSpeedButton)
  explicit TCustomInstrumentButton(TComponent* owner);
  ~TCustomInstrumentButton() override;
  TVK_UNCOUNTED_IUNKNOWN()
  bool GetInterface(const GUID& iid, void** obj) override;

  bool Backlight() const { return FBacklight; }
  void SetBacklight(bool value);
  // Held down by the program.
  bool ButtonDown() const { return FDown2; }
  void SetButtonDown(bool value);

  // Renders the four faces for the current size, caption, font and colour.
  // A key larger than kMaxKeptFacePixels (a megabyte a face) keeps no faces:
  // each paint makes the face over what shows of it.
  void UpdateBitmaps();
  static constexpr std::int64_t kMaxKeptFacePixels = std::int64_t(1) << 18;
  // The face shown now (empty while the key's faces are made as it is painted).
  TBitmap& CurrentFace();
  TBitmap& Face(bool down, bool lit);
  int FaceBuildCount() const { return FBuildCount; }

  void Loaded() override;
  void SetParent(TWinControl* parent) override;
  void PanelStyleChanged(TInstrumentPanelStyle style) override;
  void PaintToBackground(TCustomInstrumentBackgroundPanel* plate) override;

protected:
  virtual TColor GetFaceTextColor(bool down, bool lit);
  virtual std::uint8_t GetFaceFlags(bool down, bool lit);
  virtual std::uint8_t GetFaceTextMode() { return itmAuto; }
  virtual std::uint8_t GetFaceGlowLevel() { return 5; }
  virtual void FaceChanged() { Invalidate(); }
  void Paint() override;
  void Resize() override;
  void RedrawButton(int reason) override;
  bool ShiftWhenDown() override { return false; }
  void DrawCaption(const RECT&, const WideString&, TColor) override {}
  void CalcLayout(const RECT& rect, RECT& textRect, POINT& glyphPos) override;
  TVK_MESSAGES();
  void CMFontChanged(TMessage& message);
  void CMTextChanged(TMessage& message);

private:
  bool Pressed();
  void DrawFace(TBitmap& bitmap, bool down, bool lit, const RECT& rect);
  // Draws the current face, Part of it in the key's own coordinates, onto
  // Canvas with the key's top-left at Origin.
  void DrawFacePart(TCanvas& canvas, POINT origin, const RECT& part);

  std::unique_ptr<TBitmap> FBackground_UpOff, FBackground_DownOff, FBackground_UpOn, FBackground_DownOn;
  bool FFacesOnPaint = false;
  bool FBacklight = false;
  bool FDown2 = false;
  int FLockAppearanceChanged = 0;
  int FBuildCount = 0;
};

class TInstrumentButton : public TCustomInstrumentButton {
public:
  TVK_CLASS(TInstrumentButton, TCustomInstrumentButton)
  using TCustomInstrumentButton::TCustomInstrumentButton;
  // Whether the font differs from the default one (and so is stored in a form).
  bool IsFontStored();
};

}  // namespace tvk
