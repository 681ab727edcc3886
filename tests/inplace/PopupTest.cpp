// The container's hint window and the pop-up control base.
#include "CommonUtils.h"
#include "InplaceTest.h"
#include "StdCtrls.h"
#include "support/FreedObjectWatch.h"
#include "support/ScrollCorner.h"
#include "support/RealInput.h"

#include <climits>
#include <utility>

using namespace tvk;
namespace inplace_test {

namespace {

struct Popups : HostFixture {
  TdxInplaceEdit* Edit = nullptr;
  void SetUp() override {
    HostFixture::SetUp();
    Edit = new TdxInplaceEdit(Host);
    Edit->SetParent(Host);
    Host->Editor = Edit;
    Form->Show();
    Host->EditCell(0);
  }
  bool ClosedPosted() {
    MSG m{};
    return PeekMessageW(&m, Edit->Handle(), WM_POPUPCLOSED, WM_POPUPCLOSED, PM_REMOVE) != FALSE;
  }
  // An editor of the form with a pop-up of its own, open and focused, and
  // another edit of the form to click.
  std::pair<TEdit*, TdxInplacePopupControl*> OpenFocusedPopupOf(TdxInplaceEdit* owner) {
    owner->SetParent(Form.get());
    owner->SetBounds(150, 60, 100, 20);
    auto* other = new TEdit(Form.get());
    other->SetParent(Form.get());
    other->SetBounds(150, 20, 100, 24);
    auto* popup = new TdxInplacePopupControl(Form.get());
    popup->OwnerControl = owner;
    popup->SetIsPopupControl(true);
    popup->SetBounds(Form->Left() + 10, Form->Top() + 120, 80, 40);
    SetForegroundWindow(Form->Handle());
    owner->SetFocus();
    popup->ShowPopup();
    SetFocus(popup->Handle());
    Application().ProcessMessages();
    return {other, popup};
  }
};

}  // namespace

TEST_F(Popups, HintNearTheRightEdgeEndsAtTheMonitorsEdge) {
  TdxContainerHintWindow hint(nullptr);
  MONITORINFO info{};
  GetMonitorInfoAtPoint(POINT{10, 10}, info);
  const RECT& m = info.rcMonitor;
  POINT p{m.right - 20, m.top + 50};
  hint.ActivateHintEx(p, 200, L"a hint long enough to wrap within two hundred pixels of width", Host->Font(), false);
  RECT r{};
  GetWindowRect(hint.Handle(), &r);
  EXPECT_EQ(m.right, r.right);
  EXPECT_EQ(p.y, r.top);
  EXPECT_LE(r.right - r.left, 206);
  EXPECT_TRUE(IsWindowVisible(hint.Handle()));
  EXPECT_EQ(HTTRANSPARENT, SendMessageW(hint.Handle(), WM_NCHITTEST, 0, 0));
  EXPECT_EQ(WS_EX_TOOLWINDOW, GetWindowLongW(hint.Handle(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  hint.HideHint();
  EXPECT_FALSE(IsWindowVisible(hint.Handle()));
}

// Wherever the point, even where the point plus the hint's size passes the
// end of the coordinate range.
TEST_F(Popups, HintAtAPointWithNoMonitorEndsAtTheOrigin) {
  const POINT points[] = {{500, 400}, {INT_MAX - 10, INT_MAX - 10}, {INT_MAX, 100}, {100, INT_MAX}, {INT_MIN, INT_MIN}};
  for (POINT p : points) {
    SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
    TdxContainerHintWindow hint(nullptr);
    hint.MonitorInfoAtPoint = [](const POINT&, MONITORINFO& info) { info = MONITORINFO{}; };
    hint.ActivateHint(p, L"nowhere", Host->Font());
    RECT r{};
    GetWindowRect(hint.Handle(), &r);
    EXPECT_EQ(0, r.left);
    EXPECT_EQ(0, r.top);
    EXPECT_GT(r.right, 0);
  }
}

// The host frees the owner editor while its pop-up is open and focused; the
// user then clicks elsewhere: the pop-up closes without touching the editor.
TEST_F(Popups, APopupWhoseOwnerEditorWasFreedLeavesItAlone) {
  testsupport::TFreedObjectWatch watch;
  testsupport::TUserHand hand;
  auto* owner = new testsupport::TGuarded<TdxInplaceEdit>(Form.get());
  auto [other, popup] = OpenFocusedPopupOf(owner);
  ASSERT_EQ(popup->Handle(), GetFocus());
  delete owner;
  EXPECT_EQ(nullptr, popup->OwnerControl.Get());
  testsupport::ClickAt(other->ClientToScreen(POINT{10, 10}));
  testsupport::Settle();
  EXPECT_FALSE(IsWindowVisible(popup->Handle()));
  EXPECT_EQ(0, watch.Touches());
}

TEST_F(Popups, Frame3DWithShadowGivesATenPixelSmallerClientAndCutsTwoCorners) {
  auto* popup = new TdxInplacePopupControl(Form.get());
  popup->OwnerControl = Edit;
  popup->SetIsPopupControl(true);
  popup->SetPopupBorderStyle(pbFrame3D);
  popup->SetShadow(true);
  popup->SetShadowSize(0);  // never below 1
  EXPECT_EQ(1, popup->ShadowSize());
  popup->SetShadowSize(2);
  popup->SetBounds(10, 10, 100, 60);
  popup->HandleNeeded();
  RECT client{};
  GetClientRect(popup->Handle(), &client);
  EXPECT_EQ(90, client.right);
  EXPECT_EQ(50, client.bottom);
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(ERROR, GetWindowRgn(popup->Handle(), rgn));
  EXPECT_FALSE(PtInRegion(rgn, 99, 0));   // top-right corner
  EXPECT_FALSE(PtInRegion(rgn, 0, 59));   // bottom-left corner
  EXPECT_TRUE(PtInRegion(rgn, 99, 59));   // the shadow
  EXPECT_TRUE(PtInRegion(rgn, 0, 0));
  DeleteObject(rgn);
  EXPECT_EQ(MA_NOACTIVATE, SendMessageW(popup->Handle(), WM_MOUSEACTIVATE, 0, 0));
}

// A pop-up with both scroll bars and a shadow: the square its frame paints
// fills the corner between the bars and none of the bars.
TEST_F(Popups, TheScrollCornerOfAShadowedPopupLiesBetweenTheBars) {
  struct TScrolledPopup : TdxInplacePopupControl {
    using TdxInplacePopupControl::TdxInplacePopupControl;
    void CreateParams(TCreateParams& params) override {
      TdxInplacePopupControl::CreateParams(params);
      params.Style |= WS_HSCROLL | WS_VSCROLL;
    }
  };
  for (int shadow : {0, 4}) {
    SCOPED_TRACE(testing::Message() << "shadow " << shadow);
    auto* popup = new TScrolledPopup(Form.get());
    popup->OwnerControl = Edit;
    popup->SetIsPopupControl(true);
    popup->SetPopupBorderStyle(pbSingle);
    popup->SetShadow(shadow > 0);
    if (shadow > 0) popup->SetShadowSize(shadow);
    popup->SetBounds(10, 40, 120, 90);
    popup->ShowPopup();
    RECT window{};
    GetWindowRect(popup->Handle(), &window);
    const RECT vbar = testsupport::ScrollBarRect(popup->Handle(), OBJID_VSCROLL),
               hbar = testsupport::ScrollBarRect(popup->Handle(), OBJID_HSCROLL);
    const RECT between = testsupport::ScrollBarCorner(popup->Handle());
    ASSERT_FALSE(IsRectEmpty(&between));
    TBitmap b;
    MakeBitmap(b, window.right - window.left, window.bottom - window.top, clWhite);
    RECT r{0, 0, b.Width(), b.Height()};
    DrawPopupFrame(b.Canvas().Handle(), r, pbSingle, popup->ShadowSize(), popup->Shadow(), true);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    int squareOutside = 0, cornerMissed = 0;
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x) {
        const POINT p{x, y};
        const bool inCorner = PtInRect(&between, p) != FALSE;
        const bool onBar = PtInRect(&vbar, p) || PtInRect(&hbar, p);
        const bool square = Pixel(b, x, y) == face;
        if (square && onBar && !inCorner) ++squareOutside;
        if (inCorner && !square) ++cornerMissed;
      }
    EXPECT_EQ(0, squareOutside) << "pixels of the square over the bars";
    EXPECT_EQ(0, cornerMissed) << "pixels of the corner the square leaves";
    delete popup;
  }
}

TEST_F(Popups, LosingTheFocusHidesThePopupAndTellsTheEditor) {
  auto* popup = new TdxInplacePopupControl(Form.get());
  popup->OwnerControl = Edit;
  popup->SetIsPopupControl(true);
  popup->SetBounds(10, 40, 80, 40);
  popup->ShowPopup();
  EXPECT_TRUE(IsWindowVisible(popup->Handle()));
  SetApplicationActiveOverride(false);
  const int focusChanges = Host->FocusChanges;
  SendMessageW(popup->Handle(), WM_KILLFOCUS, 0, 0);  // the focus goes to no window of the host
  SetApplicationActiveOverride(std::nullopt);
  EXPECT_FALSE(IsWindowVisible(popup->Handle()));
  EXPECT_TRUE(ClosedPosted());
  EXPECT_EQ(focusChanges + 1, Host->FocusChanges);  // the editor's focus loss reached the host
  // A plain control (not serving as a drop-down) stays a plain control.
  auto* plain = new TdxInplacePopupControl(Form.get());
  plain->SetParent(Form.get());
  plain->SetBounds(0, 0, 20, 20);
  EXPECT_NE(MA_NOACTIVATE, SendMessageW(plain->Handle(), WM_MOUSEACTIVATE, 0, 0));
}

// The user clicks another control of the form while the pop-up has the focus.
TEST_F(Popups, AClickOnAnotherControlHidesThePopupAndThatControlKeepsTheFocus) {
  struct TClosedCounting : TdxInplaceEdit {
    using TdxInplaceEdit::TdxInplaceEdit;
    int Closed = 0;
    void WndProc(TMessage& message) override {
      if (message.Msg == WM_POPUPCLOSED) ++Closed;
      TdxInplaceEdit::WndProc(message);
    }
  };
  testsupport::TUserHand hand;
  auto* owner = new TClosedCounting(Form.get());
  auto [other, popup] = OpenFocusedPopupOf(owner);
  ASSERT_EQ(popup->Handle(), GetFocus());
  ASSERT_TRUE(ApplicationActive());
  owner->Closed = 0;
  testsupport::ClickAt(other->ClientToScreen(POINT{10, 10}));
  EXPECT_FALSE(IsWindowVisible(popup->Handle()));
  EXPECT_EQ(1, owner->Closed);
  EXPECT_EQ(other->Handle(), GetFocus());
}

}  // namespace inplace_test
