#pragma once
// The LED of an instrument front plate: a lamp or key-cap glyph with an
// optional caption, a switch when clicked, a status lamp when set from code.
#include "AlphaImage.h"
#include "InstrumentTypes.h"
#include "Panels.h"

namespace tvk {

class TCustomInstrumentCheckBox : public TGraphicControl, public IInstrumentPrePaint, public IInstrumentStyleClient {
public:
  TVK_CLASS(TCustomInstrumentCheckBox, TGraphicControl)
  explicit TCustomInstrumentCheckBox(TComponent* owner);
  // A box baked into a plate's picture takes itself out of it.
  ~TCustomInstrumentCheckBox() override;
  TVK_UNCOUNTED_IUNKNOWN()
  bool GetInterface(const GUID& iid, void** obj) override;

  // taRightJustify: glyph at the left, caption to its right.
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment value);
  bool Checked() const { return FChecked; }
  // Fires OnClick also for changes from code; a call while one runs is ignored.
  void SetChecked(bool value);
  TInstrumentCheckStyle GlyphStyle() const { return FGlyphStyle; }
  void SetGlyphStyle(TInstrumentCheckStyle value);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value) { FReadOnly = value; }
  // Its accelerator clicks it (a read-only box takes none).
  bool HasAccel(wchar_t key) override { return !FReadOnly && ShownAndEnabled() && IsAccel(key, Caption()); }

  // The box is also baked into its plate's picture: every repaint, move or
  // resize rebuilds that too, and so does leaving or joining a plate.
  void Invalidate() override;
  void SetBounds(int left, int top, int width, int height) override;
  void SetParent(TWinControl* parent) override;
  void PaintToBackground(TCustomInstrumentBackgroundPanel* plate) override;
  void PanelStyleChanged(TInstrumentPanelStyle style) override;
  // Draws the box into R of Canvas for a plate of Style.
  void DrawBox(TCanvas& canvas, const RECT& r, TInstrumentPanelStyle style);

protected:
  virtual void CheckStateChanged() {}
  void Click() override;
  void Paint() override;
  TVK_MESSAGES();
  void CMTextChanged(TMessage& message);
  void CMVisibleChanged(TMessage& message);
  void CMDialogChar(TMessage& message);

private:
  TAlignment FAlignment = TAlignment::taRightJustify;
  bool FChecked = false;
  TInstrumentCheckStyle FGlyphStyle = TInstrumentCheckStyle::icsRed;
  bool FReadOnly = false;
  bool FInChanging = false;
};

class TInstrumentCheckBox : public TCustomInstrumentCheckBox {
public:
  TVK_CLASS(TInstrumentCheckBox, TCustomInstrumentCheckBox)
  using TCustomInstrumentCheckBox::TCustomInstrumentCheckBox;
};

// The glyph of a style on a plate of PanelStyle (two halves: off, on).
TAlphaBitmap& InstrumentCheckGlyph(TInstrumentCheckStyle style, TInstrumentPanelStyle panelStyle);
// How often the glyphs were loaded (once per process until shut-down).
int InstrumentCheckGlyphLoadCount();
void InstrumentChecksShutdown();

}  // namespace tvk
