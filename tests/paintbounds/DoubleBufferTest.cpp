// A double-buffered panel, as the pin-state panel's list panel is: its
// repaint builds the buffer over what shows of the update (cut to the client,
// less what a covering child hides), whatever the panel's size.
#include "PaintBounds.h"

#include "Forms.h"
#include "StdCtrls.h"
#include "XPPanels.h"

#include <gtest/gtest.h>

namespace paintbounds_test {
namespace {

using namespace tvk;

struct BufferedPanel : TOnAShownForm<400, 400> {
  TXPExtPanel* Panel = new TXPExtPanel(Form.get());
  TXPExtPanel* Cover = new TXPExtPanel(Form.get());
  BufferedPanel() {
    Panel->SetParent(Form.get());
    Panel->SetKind(TXPExtPanelKind::epkGradient);
    Panel->SetDoubleBuffered(true);
    Cover->SetParent(Panel);
    Cover->SetKind(TXPExtPanelKind::epkSimple);
  }
  // The panel Width x Height at the form's corner, the cover over all of it but a strip of Strip at its left.
  void Size(int width, int height, int strip) {
    Panel->SetBounds(0, 0, width, height);
    Cover->SetBounds(strip, 0, width - strip, height);
    Panel->HandleNeeded();
    RedrawWindow(Form->Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  }
  // The work of the panel's repaint of Update (null: all of it).
  TDrawingWork Repaint(TDrawingCount& count, const RECT* update) {
    count.Take();
    InvalidateRect(Panel->Handle(), update, TRUE);
    UpdateWindow(Panel->Handle());
    return count.Take();
  }
};

// At the sizes a panel spanning several screens reaches, up to the largest
// a window takes: a repaint of the whole panel buffers only the strip the
// cover leaves within the form, one of a part of that strip only the part,
// and a panel the cover hides whole buffers nothing.
TEST_F(BufferedPanel, ARepaintUnderACoveringChildBuffersWhatShowsOfTheUpdate) {
  constexpr int kStrip = 40;
  const RECT client = Form->ClientRect();
  const std::uint64_t stripShown = std::uint64_t(kStrip) * std::uint64_t(client.bottom);
  const RECT part{5, 100, 37, 164};
  struct TSize {
    int Width, Height;
  };
  TDrawingCount count;
  for (const TSize size : {TSize{661, 597}, TSize{11181, 2057}, TSize{15661, 7897}, TSize{32000, 32000}}) {
    SCOPED_TRACE(testing::Message() << size.Width << " x " << size.Height);
    Size(size.Width, size.Height, kStrip);
    const TDrawingWork whole = Repaint(count, nullptr);
    ASSERT_LE(whole.BitmapPixels, stripShown) << WorkText(whole);
    const TDrawingWork partly = Repaint(count, &part);
    ASSERT_LE(partly.BitmapPixels, std::uint64_t(32 * 64)) << WorkText(partly);
    Size(size.Width, size.Height, 0);
    const TDrawingWork hidden = Repaint(count, nullptr);
    ASSERT_EQ(hidden.BitmapPixels, 0u) << WorkText(hidden);
  }
}

// The buffered paint beside the whole draw: each kind of panel, with a
// border and a label on it, painted whole on a surface, and again through
// the buffer with the surface clipped to a window of it: the window's pixels
// agree.
struct TBufferedExtPanel : TXPExtPanel {
  using TXPExtPanel::TXPExtPanel;
  using TCustomControl::PaintBuffered;
};

struct BufferedPaint : TOnAShownForm<400, 400> {
  TBufferedExtPanel* Panel = new TBufferedExtPanel(Form.get());
  BufferedPaint() {
    Panel->SetParent(Form.get());
    Panel->SetColor(0x3070C0);
    Panel->SetBorderWidth(3);
    Panel->SetShowBorder(true);
    auto* label = new TLabel(Form.get());
    label->SetParent(Panel);
    label->SetBounds(90, 60, 120, 40);
    label->SetCaption(L"Pin 12: LED0");
    Panel->SetDoubleBuffered(true);
  }
};

TEST_F(BufferedPaint, ShowsWhatTheWholeDrawShows) {
  constexpr int kSide = 320;
  const RECT window{101, 37, 229, 190};
  const TXPExtPanelKind kinds[] = {TXPExtPanelKind::epkGradient, TXPExtPanelKind::epkWavy,
                                   TXPExtPanelKind::epkVerticalWavy, TXPExtPanelKind::epkSimple,
                                   TXPExtPanelKind::epkBackground};
  TcxBitmap32 surface(kSide, kSide);
  HDC dc = surface.Canvas().Handle();
  Panel->SetBounds(0, 0, kSide, kSide);
  Panel->HandleNeeded();
  for (const TXPExtPanelKind kind : kinds) {
    SCOPED_TRACE(testing::Message() << "kind " << int(kind));
    Panel->SetKind(kind);
    PatBlt(dc, 0, 0, kSide, kSide, WHITENESS);
    Panel->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(dc));
    Panel->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    const std::vector<std::uint32_t> whole = PixelsIn(surface, window);
    PatBlt(dc, 0, 0, kSide, kSide, WHITENESS);
    IntersectClipRect(dc, window.left, window.top, window.right, window.bottom);
    Panel->PaintBuffered(dc);
    SelectClipRgn(dc, nullptr);
    EXPECT_EQ(DifferingColours(whole, PixelsIn(surface, window)), 0u) << "pixels differ in the window";
  }
}

}  // namespace
}  // namespace paintbounds_test
