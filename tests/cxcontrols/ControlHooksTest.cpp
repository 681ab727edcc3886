// The control base's hooks around its window: the cursor shown while the
// mouse moves, the focus event, the system scroll-bar size, the place of its
// own bars among the children, invalidation, and the size grip a container
// paints only into an inner control that knows it.
#include "cxContainer.h"
#include "cxControls.h"
#include "cxInnerListBox.h"
#include "lookandfeel/LookAndFeelTest.h"
#include "support/RealInput.h"

#include <gtest/gtest.h>

using namespace tvk;

namespace {

// Shows a hand over its left half; content taller than the control keeps the
// vertical bar up, wider content the horizontal one.
class THooksTestControl : public TcxControl {
public:
  using TcxControl::TcxControl;
  // The horizontal bar is given the range 0 to this value less one, so 400 yields 0 to 399 beside
  // the client width.
  int ContentWidth = 0;
  int ContentHeight = 0;

protected:
  TCursor GetCurrentCursor(int X, int Y) override {
    // With a width of 200 the split falls at 100: X = 10 gives the hand, while X = 150 falls
    // through to the base control's own choice.
    return X < Width() / 2 ? crHandPoint : TcxControl::GetCurrentCursor(X, Y);
  }
  void InitScrollBarsParameters() override {
    const RECT r = ClientBounds();
    SetScrollBarInfo(sbHorizontal, 0, ContentWidth - 1, 1, r.right - r.left, 0, true, true);
    SetScrollBarInfo(sbVertical, 0, ContentHeight - 1, 1, r.bottom - r.top, 0, true, true);
  }
};

// The base fixture is set up before the host window and torn down after it. Test bodies keep their
// controls in locals, so those are destroyed before TearDown runs.
class ControlHooks : public laf_test::LookAndFeel {
protected:
  void SetUp() override {
    laf_test::LookAndFeel::SetUp();
    // The host must be visible, because IsWindowVisible on a child also demands that each of its
    // ancestors is shown.
    FHost = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr, nullptr,
                            nullptr);
  }
  void TearDown() override {
    DestroyWindow(FHost);
    laf_test::LookAndFeel::TearDown();
  }
  std::unique_ptr<THooksTestControl> MakeControl() {
    auto control = std::make_unique<THooksTestControl>(nullptr);
    // Bounds and parent are set before HandleNeeded, so the window is created at its final size
    // inside the host.
    control->SetBounds(0, 0, 200, 100);
    control->SetParentWindow(FHost);
    control->HandleNeeded();
    return control;
  }
  testsupport::TUserHand FHand;
  HWND FHost = nullptr;
};

// The user's pointer moved to the control's client point (X, Y).
void HooksTestMoveTo(TcxControl& AControl, int X, int Y) {
  testsupport::MoveMouseTo(AControl.ClientToScreen(POINT{X, Y}));
}

}  // namespace

TEST_F(ControlHooks, MovingShowsTheCurrentCursorAndKeepsTheControlsOwn) {
  auto control = MakeControl();
  HooksTestMoveTo(*control, 10, 10);
  EXPECT_EQ(crHandPoint, control->Cursor());
  // Cursor is what is shown at the moment, DefaultCursor what the control returns to. A move may
  // change only the first.
  EXPECT_EQ(crDefault, control->DefaultCursor()) << "the shown cursor is not the control's own";
  HooksTestMoveTo(*control, 150, 10);
  EXPECT_EQ(crDefault, control->Cursor());

  control->SetCursor(crCross);
  EXPECT_EQ(crCross, control->DefaultCursor()) << "a cursor set from outside becomes the control's own";
  // Passing over the left half first swaps the shown cursor for the hand. Without this step Cursor
  // would still be the cross from SetCursor, and the last check would prove nothing about
  // restoring it.
  HooksTestMoveTo(*control, 10, 10);
  HooksTestMoveTo(*control, 150, 10);
  EXPECT_EQ(crCross, control->Cursor());
}

TEST_F(ControlHooks, TakingAndLosingTheFocusRaisesTheEvent) {
  auto control = MakeControl();
  std::vector<TObject*> senders;
  control->OnFocusChanged = [&](TObject* ASender) { senders.push_back(ASender); };
  // The messages are sent straight to the window, so the result does not hang on which window
  // really has the focus. SendMessageW returns only after handling, so both events are recorded by
  // the time of the check.
  SendMessageW(control->Handle(), WM_SETFOCUS, 0, 0);
  SendMessageW(control->Handle(), WM_KILLFOCUS, 0, 0);
  EXPECT_EQ((std::vector<TObject*>{control.get(), control.get()}), senders);
}

TEST_F(ControlHooks, SystemScrollBarSizeReachesTheBarsAtOnceWhileTheControlLives) {
  TcxSettingsController* settings = GetSettingsController();
  ASSERT_NE(nullptr, settings);
  auto control = MakeControl();
  // The count is exact, so this needs no other listening control to be alive when the test starts.
  EXPECT_EQ(1, settings->ListenerCount());
  // Odd sizes are set first, so that matching the system metrics afterwards can only come from the
  // settings message.
  control->VScrollBar()->SetWidth(5);
  control->HScrollBar()->SetHeight(6);
  ASSERT_TRUE(IsWindow(settings->WindowHandle()));
  SendMessageW(settings->WindowHandle(), WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS, 0);
  EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), control->VScrollBar()->Width());
  EXPECT_EQ(GetSystemMetrics(SM_CYHSCROLL), control->HScrollBar()->Height());

  // The control is destroyed early, while the settings pointer is still used to see the listener
  // count fall from 1 to 0.
  control.reset();
  EXPECT_EQ(0, settings->ListenerCount());
  EXPECT_EQ(nullptr, settings->WindowHandle()) << "the last control leaving takes the hidden window with it";
}

TEST_F(ControlHooks, OwnBarsStayAboveOtherChildrenAndShowAgainAfterPainting) {
  auto control = MakeControl();
  // 400 exceeds both the 200 width and the 100 height, so both bars are needed, and with them the
  // grip in their corner.
  control->ContentWidth = 400;
  control->ContentHeight = 400;
  control->CheckUpdateScrollBars();
  ASSERT_TRUE(control->SizeGrip()->Visible());

  TWinControl other(nullptr);
  other.SetBounds(0, 0, 300, 300);
  other.SetParent(control.get());
  other.HandleNeeded();
  // The other child is forced to the front through the system call, and the next check confirms
  // it. Otherwise the bars might already be on top and the update would have nothing to do.
  SetWindowPos(other.Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ASSERT_EQ(other.Handle(), GetWindow(control->Handle(), GW_CHILD));
  control->CheckUpdateScrollBars();
  // GW_CHILD returns the topmost child and GW_HWNDNEXT the one just below, so the expected order
  // from the top is grip, vertical bar, horizontal bar.
  HWND top = GetWindow(control->Handle(), GW_CHILD);
  EXPECT_EQ(control->SizeGrip()->Handle(), top) << "bars, then the grip, come to the front";
  EXPECT_EQ(control->VScrollBar()->Handle(), GetWindow(top, GW_HWNDNEXT));
  EXPECT_EQ(control->HScrollBar()->Handle(), GetWindow(GetWindow(top, GW_HWNDNEXT), GW_HWNDNEXT));
  other.SetParent(nullptr);

  // The bar is hidden behind the control object's back, so only the window's state changes and
  // painting has to bring it back.
  ShowWindow(control->VScrollBar()->Handle(), SW_HIDE);
  HDC dc = GetDC(control->Handle());
  // The device context travels in the message's WParam, so the control paints at once into it
  // without waiting for an invalid region.
  SendMessageW(control->Handle(), WM_PAINT, WPARAM(dc), 0);
  ReleaseDC(control->Handle(), dc);
  EXPECT_TRUE(IsWindowVisible(control->VScrollBar()->Handle())) << "painting refreshes the bars' showing state";
}

namespace {

// Lets the parent's background show through when asked; records the
// invalidate notifications its children send it.
class THooksTestSeeThrough : public TcxControl {
public:
  using TcxControl::BoundsChanged;
  using TcxControl::TcxControl;
  bool SeeThrough = false;
  std::vector<WPARAM> Notifications;
  void WndProc(TMessage& Message) override {
    // The message is recorded before the base handles it, and is still passed on, so the normal
    // behaviour stays in force.
    if (Message.Msg == CM_INVALIDATE) Notifications.push_back(Message.WParam);
    TcxControl::WndProc(Message);
  }

protected:
  bool HasScrollBars() override { return false; }
  bool HasTransparency() override { return SeeThrough; }
};

// A windowed child that says itself whether it is transparent.
class THooksTestAnsweringChild : public TWinControl, public IcxTransparentControl {
public:
  explicit THooksTestAnsweringChild(bool ATransparent) : TWinControl(nullptr), FTransparent(ATransparent) {}
  bool IsTransparent() override { return FTransparent; }

protected:
  // The cast matters: with two bases the interface part lies at its own address, and a plain
  // pointer to the object would be wrong behind the untyped out parameter. Other identifiers go to
  // the base.
  bool GetInterface(REFIID iid, void** object) override {
    if (IsEqualGUID(iid, IID_IcxTransparentControl)) {
      *object = static_cast<IcxTransparentControl*>(this);
      return true;
    }
    return TWinControl::GetInterface(iid, object);
  }

private:
  bool FTransparent;
};

// With no rectangle and no erasing, GetUpdateRect only reports whether an update region is pending
// and leaves it in place, so a window can be asked repeatedly.
bool HooksTestNeedsPaint(HWND AWnd) { return GetUpdateRect(AWnd, nullptr, FALSE) != FALSE; }

}  // namespace

TEST_F(ControlHooks, InvalidatingTellsTheParentAndRepaintsTransparentChildrenOnlyWithTransparency) {
  THooksTestSeeThrough parent(nullptr);
  parent.SetBounds(0, 0, 200, 200);
  parent.SetParentWindow(FHost);
  parent.HandleNeeded();
  THooksTestSeeThrough control(nullptr);
  control.SetBounds(0, 0, 150, 150);
  control.SetParent(&parent);
  TWinControl plain(nullptr), opaque(nullptr);
  THooksTestAnsweringChild clear(true), solid(false);
  // The four children cover the cases: plain has neither the opaque style nor an answer, opaque
  // has the style, and clear and solid answer for themselves.
  opaque.SetControlStyle(opaque.ControlStyle() | csOpaque);
  for (TWinControl* child : {&plain, &opaque, static_cast<TWinControl*>(&clear), static_cast<TWinControl*>(&solid)}) {
    child->SetBounds(0, 0, 20, 20);
    child->SetParent(&control);
  }
  control.HandleNeeded();
  // Drops pending repaints for the parent and everything below it, so each later check sees only
  // what the following Invalidate caused.
  const auto validateAll = [&] { RedrawWindow(parent.Handle(), nullptr, nullptr, RDW_VALIDATE | RDW_ALLCHILDREN); };

  validateAll();
  // Setting up may already have sent notifications, and the next check expects exactly one, with
  // WParam 1.
  parent.Notifications.clear();
  control.Invalidate();
  EXPECT_EQ(std::vector<WPARAM>{1}, parent.Notifications) << "the parent is told, not repainted";
  EXPECT_FALSE(HooksTestNeedsPaint(parent.Handle()));
  EXPECT_TRUE(HooksTestNeedsPaint(control.Handle()));
  EXPECT_FALSE(HooksTestNeedsPaint(plain.Handle())) << "children are left alone without transparency";

  control.SeeThrough = true;
  validateAll();
  control.Invalidate();
  EXPECT_TRUE(HooksTestNeedsPaint(plain.Handle()));
  EXPECT_FALSE(HooksTestNeedsPaint(opaque.Handle()));
  EXPECT_TRUE(HooksTestNeedsPaint(clear.Handle()));
  // Solid was never given csOpaque, unlike the opaque child, so its false answer is what keeps it
  // from being repainted.
  EXPECT_FALSE(HooksTestNeedsPaint(solid.Handle())) << "the child's own answer wins over its style";

  for (TWinControl* child : {&plain, &opaque, static_cast<TWinControl*>(&clear), static_cast<TWinControl*>(&solid)})
    child->SetParent(nullptr);
}

TEST_F(ControlHooks, NewBoundsRepaintTheControlOnlyWhenItIsTransparent) {
  THooksTestSeeThrough control(nullptr);
  control.SetBounds(0, 0, 100, 100);
  control.SetParentWindow(FHost);
  control.HandleNeeded();
  for (const bool seeThrough : {false, true}) {
    control.SeeThrough = seeThrough;
    ValidateRect(control.Handle(), nullptr);
    // The hook is called directly and the bounds stay the same, so the system adds no repaint of
    // its own to confuse the result.
    control.BoundsChanged();
    EXPECT_EQ(seeThrough, HooksTestNeedsPaint(control.Handle())) << seeThrough;
  }
}

namespace {

// An inner control that counts the non-client paints its container sends it.
class THooksTestPlainInner : public TWinControl {
public:
  using TWinControl::TWinControl;
  int NcPaints = 0;
  void WndProc(TMessage& Message) override {
    if (Message.Msg == WM_NCPAINT) ++NcPaints;
    TWinControl::WndProc(Message);
  }
};

class THooksTestKnownInner : public THooksTestPlainInner, public IcxContainerInnerControl {
public:
  using THooksTestPlainInner::THooksTestPlainInner;
  // A plain link back to the container, not ownership; the test sets it by hand.
  TcxContainer* Owner = nullptr;
  TWinControl* GetInnerControl() override { return this; }
  TcxContainer* GetOwnerContainer() override { return Owner; }

protected:
  bool GetInterface(REFIID iid, void** object) override {
    if (IsEqualGUID(iid, IID_IcxContainerInnerControl)) {
      *object = static_cast<IcxContainerInnerControl*>(this);
      return true;
    }
    return THooksTestPlainInner::GetInterface(iid, object);
  }
};

class THooksTestBarsContainer : public TcxContainer {
public:
  using TcxContainer::TcxContainer;

protected:
  bool HasScrollBars() override { return true; }
};

}  // namespace

TEST_F(ControlHooks, TheGripIsPaintedOnlyIntoAnInnerControlThatKnowsItsContainer) {
  for (const bool known : {false, true}) {
    THooksTestBarsContainer container(nullptr);
    container.SetBounds(10, 10, 200, 150);
    container.SetParentWindow(FHost);
    // Both inner controls exist in each round, but only the chosen one is attached to the
    // container.
    THooksTestKnownInner knownInner(nullptr);
    THooksTestPlainInner plainInner(nullptr);
    THooksTestPlainInner& inner = known ? knownInner : plainInner;
    knownInner.Owner = &container;
    inner.SetBounds(0, 0, 200, 150);
    inner.SetParent(&container);
    container.SetInnerControl(&inner);
    container.HandleNeeded();
    // The bars are placed by hand in the 200 by 150 container. The horizontal one ends at x = 180
    // and the vertical one at y = 130, which leaves a 20 by 20 corner at (180, 130) for the grip.
    container.HScrollBar()->SetBounds(0, 130, 180, 20);
    container.VScrollBar()->SetBounds(180, 0, 20, 130);
    container.HScrollBar()->SetVisible(true);
    container.VScrollBar()->SetVisible(true);
    // Creating and showing the windows can already send non-client paints, so counting starts
    // afresh just before the call under test.
    inner.NcPaints = 0;
    container.SetScrollBarsParameters(true);
    EXPECT_EQ(known ? 1 : 0, inner.NcPaints) << known;

    auto* active = Supports<IcxContainerActiveControl>(&container, IID_IcxContainerActiveControl);
    ASSERT_NE(nullptr, active);
    EXPECT_EQ(&inner, active->GetActiveControl());
    if (known) {
      const RECT grip = GetSizeGripBounds(&knownInner);
      RECT window{};
      GetWindowRect(inner.Handle(), &window);
      // The corner goes from container to screen coordinates, then the inner window's top left is
      // subtracted. That origin includes any border, as non-client painting requires.
      POINT corner{180, 130};
      ClientToScreen(container.Handle(), &corner);
      const RECT expected{corner.x - window.left, corner.y - window.top, corner.x - window.left + 20,
                          corner.y - window.top + 20};
      EXPECT_TRUE(EqualRect(&expected, &grip)) << "in the inner control's window coordinates";
      container.VScrollBar()->SetVisible(false);
      const RECT none = GetSizeGripBounds(&knownInner);
      EXPECT_TRUE(IsRectEmpty(&none)) << "no grip with one bar";
    }
    // The inner controls are declared after the container and so die first. Detaching here keeps
    // the container from holding a pointer to a destroyed control.
    container.SetInnerControl(nullptr);
    inner.SetParent(nullptr);
  }
}

TEST_F(ControlHooks, TheInnerListBoxKnowsItsContainer) {
  THooksTestBarsContainer container(nullptr);
  TcxCustomInnerListBox list(nullptr);
  // No window is created here: the link set by this call is enough for the interface to answer.
  list.SetContainer(&container);
  auto* inner = Supports<IcxContainerInnerControl>(&list, IID_IcxContainerInnerControl);
  ASSERT_NE(nullptr, inner);
  EXPECT_EQ(&list, inner->GetInnerControl());
  EXPECT_EQ(&container, inner->GetOwnerContainer());
}
