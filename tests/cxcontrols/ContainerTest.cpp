// The container: its state and the style it picks, the border extent, the
// hot-track border colours, the window region set only when it changes, keys
// forwarded to the inner control and a caption too long for window creation.
#include "Forms.h"
#include "cxContainer.h"
#include "dxOffice11.h"
#include "lookandfeel/LookAndFeelTest.h"
#include "RefreshCountingContainer.h"
#include "support/FreedObjectWatch.h"
#include "support/RealInput.h"

#include <gtest/gtest.h>

#include <utility>

using namespace tvk;

namespace {

// Takes the three key messages for itself and answers 7, a result that shows the reply came from
// here. They do not reach TWinControl, so no key handling of the base class interferes; other
// messages pass through.
class TRecordingInner : public TWinControl {
public:
  using TWinControl::TWinControl;
  std::vector<UINT> Keys;
  void WndProc(TMessage& Message) override {
    if (Message.Msg == WM_KEYDOWN || Message.Msg == WM_CHAR || Message.Msg == WM_KEYUP) {
      Keys.push_back(Message.Msg);
      Message.Result = 7;
      return;
    }
    TWinControl::WndProc(Message);
  }
};

// Gives every test a container of 120 by 40 inside a plain system window. Many expected numbers
// below are worked out from that size, so changing the bounds here breaks them.
class Container : public laf_test::LookAndFeel {
protected:
  void SetUp() override {
    laf_test::LookAndFeel::SetUp();
    FHost = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                            nullptr);
    FContainer = std::make_unique<TcxContainer>(nullptr);
    FContainer->SetBounds(10, 10, 120, 40);
    FContainer->SetParentWindow(FHost);
    // The plain border, whatever visual style the system has.
    FContainer->Style()->LookAndFeel()->SetNativeStyle(false);
  }
  void TearDown() override {
    // The container goes before the host window: destroying a parent window also destroys its
    // child windows, and the control would be left with a handle that no longer exists.
    FContainer.reset();
    DestroyWindow(FHost);
    laf_test::LookAndFeel::TearDown();
  }
  // Runs the hot-track update for a point in the container's own coordinates, without moving the
  // real mouse. The tests pass (-1, -1) for outside and (50, 20) for inside.
  void Refresh(POINT P, bool AMouse = true) { FContainer->UpdateHotTrackState(P, cxmbNone, AMouse, 0); }
  // This thread's messages for Milliseconds, one at a time: it ends even when
  // the queue never empties.
  static void RunMessagesFor(DWORD AMilliseconds) {
    // The elapsed time is an unsigned difference, which stays right even when the tick count wraps
    // past its 32 bits during the wait.
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < AMilliseconds)
      if (!Application().ProcessMessage()) Sleep(1);
  }

  HWND FHost = nullptr;
  std::unique_ptr<TcxContainer> FContainer;
};

}  // namespace

// The state is a set of bits: a hot container is normal and hot at once, while a disabled one has
// the disabled bit alone even with the mouse inside. The point with x = 500 lies beyond the width
// of 120 and counts as outside.
TEST_F(Container, StatePicksTheStyle) {
  FContainer->HandleNeeded();
  struct Case {
    bool Enabled;
    POINT P;
    TcxContainerState State;
  };
  for (const Case c : {Case{true, {-1, -1}, cxStateBit(csNormal)},
                       Case{true, {50, 20}, TcxContainerState(cxStateBit(csNormal) | cxStateBit(csHotTrack))},
                       Case{true, {500, 20}, cxStateBit(csNormal)}, Case{false, {50, 20}, cxStateBit(csDisabled)}}) {
    FContainer->SetEnabled(c.Enabled);
    Refresh(c.P);
    EXPECT_EQ(c.State, FContainer->ViewInfo().ContainerState) << c.P.x << " enabled " << c.Enabled;
  }
  // Relies on the last row, which leaves the container disabled.
  EXPECT_EQ(FContainer->StyleDisabled(), FContainer->GetActiveStyle());
  FContainer->SetEnabled(true);
  Refresh({50, 20});
  EXPECT_EQ(FContainer->StyleHot(), FContainer->GetActiveStyle());
  FContainer->Style()->SetHotTrack(false);
  Refresh({50, 20});
  EXPECT_EQ(chsNoHotTrack, FContainer->ViewInfo().HotState);
  EXPECT_EQ(FContainer->Style(), FContainer->GetActiveStyle()) << "without hot tracking the hot style is not used";
}

TEST_F(Container, BorderExtentByTransparencyEdgesAndShadow) {
  FContainer->HandleNeeded();
  // Asked of the library rather than written as a number. It must be above zero, or the rows with
  // some edges missing would look the same as those with all of them.
  const int single = GetStandardContainerBorderWidth(cbsSingle);
  ASSERT_GT(single, 0);
  struct Case {
    bool Transparent, Shadow;
    TcxBorders Edges;
    RECT Extent;
  };
  // A transparent border takes 2 on all sides whatever the line width is. A shadow adds 3 on the
  // right and below, so 2 becomes 5 there. Without transparency a side takes the line's width if
  // its edge is shown and 0 if not: with the top edge alone and a shadow, the right is 0 + 3.
  for (const Case c : {Case{true, false, cxBordersAll, {2, 2, 2, 2}}, Case{true, true, cxBordersAll, {2, 2, 5, 5}},
                       Case{false, false, cxBordersAll, {single, single, single, single}},
                       Case{false, false, bLeft | bBottom, {single, 0, 0, single}},
                       Case{false, true, bTop, {0, single, 3, 3}}}) {
    FContainer->Style()->SetBorderStyle(cbsSingle);
    FContainer->Style()->SetTransparentBorder(c.Transparent);
    FContainer->Style()->SetShadow(c.Shadow);
    FContainer->Style()->SetEdges(c.Edges);
    Refresh({-1, -1});
    const RECT e = FContainer->GetBorderExtent();
    EXPECT_TRUE(EqualRect(&e, &c.Extent)) << c.Transparent << c.Shadow << " " << e.left << "," << e.top << ","
                                          << e.right << "," << e.bottom;
    // The border rectangle is the container less this extent: with a right extent of 5 it ends at
    // 120 - 5 = 115.
    const RECT& br = FContainer->ViewInfo().BorderRect;
    EXPECT_EQ(c.Extent.left, br.left);
    EXPECT_EQ(120 - c.Extent.right, br.right);
    if (c.Shadow) {
      const RECT visible = FContainer->GetVisibleBounds();
      EXPECT_LE(visible.right, 120 - 3) << "the shadow is not part of the hot-track bounds";
    }
  }
}

// Both styles are reduced to a single line when the view info is worked out, and what sets them
// apart is the colour of that line while hot. The style object keeps the border style it was
// given.
TEST_F(Container, UltraFlatAndOffice11DrawSingleLinesInTheHotTrackColour) {
  FContainer->HandleNeeded();
  for (const TcxContainerBorderStyle style : {cbsUltraFlat, cbsOffice11}) {
    FContainer->Style()->SetBorderStyle(style);
    Refresh({-1, -1});
    EXPECT_EQ(cbsSingle, FContainer->ViewInfo().BorderStyle);
    EXPECT_EQ(clBtnShadow, FContainer->ViewInfo().BorderColor) << "not hot";
    Refresh({50, 20});
    const TColor hot = style == cbsOffice11 ? Office11SchemeColor(22) : clHighlight;
    EXPECT_EQ(hot, FContainer->ViewInfo().BorderColor) << style;
  }
  // A border colour of the style's own is used as it is by the 3D border, here with the mouse
  // outside.
  FContainer->Style()->SetBorderStyle(cbs3D);
  FContainer->Style()->SetBorderColor(clRed);
  Refresh({-1, -1});
  EXPECT_EQ(clRed, FContainer->ViewInfo().BorderColor);
}

// Setting a window region makes the system repaint the window, so doing it on each refresh would
// feed itself. The test compares a running count of the calls instead of looking at the screen.
TEST_F(Container, AnUnchangedWindowRegionIsNotSetAgain) {
  FContainer->Style()->SetShadow(true);
  FContainer->HandleNeeded();
  Refresh({-1, -1});
  // Taken after the first refresh, when the shadow's region is already in place, so the twenty
  // that follow have nothing new to apply.
  const int sets = cxContainerWindowRegionSetCount();
  for (int i = 0; i < 20; ++i) Refresh({-1, -1});
  EXPECT_EQ(sets, cxContainerWindowRegionSetCount());
  // GetWindowRgn copies into a region that must already exist, and returns ERROR when the window
  // has none.
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  EXPECT_NE(ERROR, GetWindowRgn(FContainer->Handle(), region)) << "the shadow shapes the window";
  DeleteObject(region);
  // Changing the style is enough to reshape the window, without a call to Refresh; the refresh
  // after it finds the region up to date.
  FContainer->Style()->SetShadow(false);
  EXPECT_EQ(sets + 1, cxContainerWindowRegionSetCount()) << "the style change reshapes the window";
  Refresh({-1, -1});
  EXPECT_EQ(sets + 1, cxContainerWindowRegionSetCount());
}

// A container narrower or lower than its borders and shadow has a window
// region that comes out empty: that region is as unchanged as any other once
// set, so each small size reshapes the window once and the container goes
// quiet rather than setting its region on every paint.
TEST_F(Container, AContainerTooSmallForItsBordersGoesQuietAtEverySize) {
  struct TLook {
    const char* Name;
    TcxContainerBorderStyle Border;
    bool Shadow;
  };
  // The three looks give different border and shadow widths, so the size at which nothing is left
  // inside differs between them as well.
  const TLook looks[] = {{"default", cbs3D, false}, {"no border", cbsNone, false}, {"shadow", cbs3D, true}};
  FContainer->HandleNeeded();
  for (const TLook& look : looks) {
    FContainer->Style()->SetBorderStyle(look.Border);
    FContainer->Style()->SetShadow(look.Shadow);
    // First the width runs from 0 to 8 at the full height of 40, then the height does so at the
    // full width of 120.
    for (const bool narrowed : {true, false})
      for (int size = 0; size <= 8; ++size) {
        FContainer->SetBounds(10, 10, narrowed ? size : 120, narrowed ? 40 : size);
        // Lets the resize and the paints it causes play out before the count is read. In the
        // longer run after it the count must stand still; if a paint set the region again, that
        // would bring the next paint and the number would climb.
        RunMessagesFor(30);
        const int sets = cxContainerWindowRegionSetCount();
        RunMessagesFor(100);
        EXPECT_EQ(sets, cxContainerWindowRegionSetCount())
            << look.Name << ", " << size << (narrowed ? " wide" : " high") << ": the region is set again and again";
      }
  }
}

// The container's window never has the focus while it has an inner control, so
// no key of the user's reaches it: its forwarding is tried with key messages
// sent to its window by hand.
TEST_F(Container, KeyMessagesSentByHandToTheContainerGoToTheInnerControl) {
  TRecordingInner inner(nullptr);
  inner.SetParent(FContainer.get());
  FContainer->SetInnerControl(&inner);
  FContainer->HandleNeeded();
  EXPECT_EQ(7, FContainer->Perform(WM_CHAR, 'a', 0));
  // The key-down form that the library reflects back to a control is passed on as a plain
  // WM_KEYDOWN, as the recorded list below shows.
  EXPECT_EQ(7, FContainer->Perform(CN_KEYDOWN, VK_LEFT, 0));
  EXPECT_EQ(7, FContainer->Perform(WM_KEYUP, VK_LEFT, 0));
  EXPECT_EQ((std::vector<UINT>{WM_CHAR, WM_KEYDOWN, WM_KEYUP}), inner.Keys);
  // The client rectangle is in the container's coordinates, the same ones the inner control's
  // bounds are in, so the two compare directly.
  const RECT& client = FContainer->ViewInfo().ClientRect;
  EXPECT_EQ(client.left, inner.Left()) << "the inner control sits in the client rectangle";
  EXPECT_EQ(client.right - client.left, inner.Width());
  EXPECT_EQ(0, FContainer->Perform(WM_NCPAINT, 1, 0));
  // The inner control is a local and goes before the fixture's container, so it is taken off its
  // parent first.
  inner.SetParent(nullptr);
}

TEST_F(Container, FreedInnerControlIsForgotten) {
  auto* inner = new TRecordingInner(nullptr);
  FContainer->SetInnerControl(inner);
  // The container still refers to the control at this moment and has to drop the pointer by
  // itself; keeping it would send the key message below to a freed object.
  delete inner;
  EXPECT_EQ(nullptr, FContainer->InnerControl());
  FContainer->HandleNeeded();
  EXPECT_EQ(0, FContainer->Perform(WM_CHAR, 'a', 0)) << "no inner control, no forwarding (a message sent by hand)";
}

TEST_F(Container, CaptionTooLongForWindowCreationStillReachesTheWindow) {
  // The length is one more than 16 bits can count (65535). It is set before the window exists, so
  // it has to survive the window's creation and is not merely sent to a finished window.
  FContainer->SetCaption(WideString(65536, L'x'));
  FContainer->HandleNeeded();
  EXPECT_EQ(65536, GetWindowTextLengthW(FContainer->Handle()));
}

// An unlock without a lock is ignored. Had the count gone to -1, the later lock would bring it to
// 0 and the container would count as unlocked while its caller holds a lock.
TEST_F(Container, LocksNeverDropBelowZero) {
  FContainer->LockAlignControls(false);
  FContainer->LockPopupMenu(false);
  EXPECT_EQ(0, FContainer->AlignControlsLockCount());
  EXPECT_EQ(0, FContainer->PopupMenuLockCount());
  FContainer->LockPopupMenu(true);
  EXPECT_EQ(1, FContainer->PopupMenuLockCount());
}

TEST_F(Container, AContextMenuWaitsForTheLockAndAPlaceThatAllowsIt) {
  // Stands for a popup menu that counts how often it is asked to show and opens nothing, so no
  // menu loop holds up the test.
  class TCountingMenu : public TComponent, public IcxPopupMenu {
  public:
    using TComponent::TComponent;
    bool IsShortCut(TMessage&) override { return false; }
    void Popup(int, int) override { ++Shown; }
    int Shown = 0;

  protected:
    // The container has to find the menu through this interface, so the class answers for that one
    // id and leaves the others to TComponent.
    bool GetInterface(REFIID iid, void** object) override {
      if (!IsEqualGUID(iid, IID_IcxPopupMenu)) return TComponent::GetInterface(iid, object);
      *object = static_cast<IcxPopupMenu*>(this);
      return true;
    }
  };
  class TPlacedContainer : public TcxContainer {
  public:
    using TcxContainer::TcxContainer;
    bool Refuses = false;

  protected:
    // Plays a place where the container allows no menu, such as one that a derived control keeps
    // for itself.
    bool CanShowContextPopupAt(POINT) override { return !Refuses; }
  };
  TCountingMenu menu(nullptr);
  TPlacedContainer container(nullptr);
  container.SetBounds(10, 60, 120, 40);
  container.SetParentWindow(FHost);
  container.SetPopupMenu(&menu);
  // A request the container did not take would go on to its parent.
  static int parentAsked;
  // Both are static because the window procedure below is a lambda without captures, the only kind
  // that turns into a plain function pointer. Statics keep their values between runs, so they are
  // set anew each time.
  static WNDPROC parentProc;
  parentAsked = 0;
  parentProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
      FHost, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND window, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        // The default window procedure sends an unhandled WM_CONTEXTMENU on to the parent window,
        // so counting here shows whether the container let a request through.
        if (msg == WM_CONTEXTMENU) ++parentAsked;
        return CallWindowProcW(parentProc, window, msg, w, l);
      })));
  testsupport::TUserHand hand;
  // The user asks by a right click inside, or by the menu key with the focus there.
  struct Case {
    bool Locked, Refuses, Keyboard;
    int Shown;
  };
  // A place that refuses stops the mouse request and not the keyboard one, since a key points at
  // no place. The lock stops both. In none of the rows may the request travel on to the parent.
  for (const Case c : {Case{false, false, false, 1}, Case{false, true, false, 0}, Case{false, true, true, 1},
                       Case{true, false, false, 0}, Case{true, false, true, 0}}) {
    SCOPED_TRACE(testing::Message() << "locked " << c.Locked << " refuses " << c.Refuses << " keyboard "
                                    << c.Keyboard);
    container.LockPopupMenu(c.Locked);
    container.Refuses = c.Refuses;
    menu.Shown = 0;
    if (c.Keyboard) {
      ASSERT_TRUE(testsupport::TakeKeyboard(container.Handle()));
      testsupport::PressKey(VK_APPS);
    } else {
      // Two right clicks close together would make a double click, which is a different message
      // from the press this row needs.
      testsupport::WaitOutDoubleClick();
      testsupport::ClickAt(container.ClientToScreen({5, 5}), testsupport::TInputButton::Right);
    }
    testsupport::Settle();
    EXPECT_EQ(c.Shown, menu.Shown);
    EXPECT_EQ(0, parentAsked) << "taken either way";
    // Locks are counted, so the rows that lock must give theirs back or the count would build up
    // from row to row. In an unlocked row this call does nothing.
    container.LockPopupMenu(false);
  }
  // The host window lives on until TearDown, so it gets its own procedure back before the test
  // leaves.
  SetWindowLongPtrW(FHost, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(parentProc));
}

TEST(ContainerRoutines, FrameStripsAndRectShrinking) {
  RECT r{0, 0, 100, 50};
  // The edges named are the ones that stay. Left and bottom keep their places, and the missing top
  // and right move in by 2: top goes from 0 to 2 and right from 100 to 98.
  ShrinkRectOutsideEdges(r, 2, bLeft | bBottom);
  const RECT expected{0, 2, 98, 50};
  EXPECT_TRUE(EqualRect(&r, &expected));
  EXPECT_EQ(clBtnShadow, GetHotTrackBorderColor(false, true));
  EXPECT_EQ(clHighlight, GetHotTrackBorderColor(true, false));
  // There is no region when the shadow is off, and none when both flags are set. Otherwise the
  // caller owns the region that comes back, hence the unique_ptr.
  EXPECT_EQ(nullptr, BuildShadowRegion({0, 0, 10, 10}, {}, {}, false, false));
  EXPECT_EQ(nullptr, BuildShadowRegion({0, 0, 10, 10}, {}, {}, true, true));
  std::unique_ptr<TcxRegion> shadow(BuildShadowRegion({0, 0, 10, 10}, {}, {}, true, false));
  ASSERT_NE(nullptr, shadow);
  // The shadow lies below and to the right of the 10 by 10 box. The point (12, 12) is past the
  // corner and inside it; (12, 1) is right of the box too, but above where the shadow begins.
  EXPECT_TRUE(PtInRegion(shadow->Handle(), 12, 12));
  EXPECT_FALSE(PtInRegion(shadow->Handle(), 12, 1));
}

// The colour runs both ways between the control and its normal style. Each side writes to the
// other, so the checks after the second change make sure the value settles and is not written back
// as something else.
TEST_F(Container, AColourSetOnTheControlBecomesTheNormalStylesOwnAndFlowsBack) {
  FContainer->HandleNeeded();
  EXPECT_FALSE(FContainer->Style()->AssignedValues() & cxStyleValueBit(svColor));
  FContainer->SetColor(clRed);
  EXPECT_EQ(clRed, FContainer->Style()->Color());
  EXPECT_TRUE(FContainer->Style()->AssignedValues() & cxStyleValueBit(svColor));
  FContainer->Style()->SetColor(clBlue);
  EXPECT_EQ(clBlue, FContainer->Color()) << "the style's colour reaches the control";
  EXPECT_EQ(clBlue, FContainer->Style()->Color()) << "and does not come back changed";
}

TEST_F(Container, AFontSetOnTheControlIsKeptWhenTheStyleRefreshes) {
  FContainer->HandleNeeded();
  FContainer->Font().SetSize(17);
  EXPECT_EQ(17, FContainer->Style()->Font()->Size()) << "the font flows into the normal style";
  EXPECT_TRUE(FContainer->Style()->AssignedValues() & cxStyleValueBit(svFont));
  // Has the style resolve its values again, as it does when a controller changes. An own font must
  // come through that, while a font not marked as assigned could be replaced by the default.
  FContainer->Style()->ControllerStyleChanged();
  EXPECT_EQ(17, FContainer->Style()->Font()->Size()) << "not reset to the default font";
  EXPECT_EQ(17, FContainer->Font().Size());
  FContainer->Style()->Font()->SetSize(9);
  EXPECT_EQ(9, FContainer->Font().Size()) << "the style's font reaches the control";
}

// The same way from control to style as for an own font, except that here the size comes from the
// parent. The style shows it but must not mark it as assigned, or the container would stop
// following the parent.
TEST_F(Container, AFontThatCameWithParentFontStaysTheParents) {
  TWinControl parent(nullptr);
  parent.SetBounds(0, 0, 300, 200);
  parent.SetParentWindow(FHost);
  parent.Font().SetSize(13);
  FContainer->SetParent(&parent);
  FContainer->HandleNeeded();
  FContainer->SetParentFont(true);
  EXPECT_EQ(13, FContainer->Font().Size());
  EXPECT_EQ(13, FContainer->Style()->Font()->Size());
  EXPECT_FALSE(FContainer->Style()->AssignedValues() & cxStyleValueBit(svFont));
  EXPECT_TRUE(FContainer->ParentFont());
  FContainer->Style()->ControllerStyleChanged();
  EXPECT_EQ(13, FContainer->Font().Size()) << "a container with ParentFont keeps the font it was given";
  EXPECT_TRUE(FContainer->ParentFont()) << "the style's refresh does not make the font the container's own";
  // The parent is a local and is destroyed before the fixture's container, so the two are
  // separated first.
  FContainer->SetParent(nullptr);
}

// What a change of the parent's colour or font leaves in the normal style.
TEST_F(Container, ParentColourAndFontChangesKeepOnlyTheStylesOwnValues) {
  TWinControl parent(nullptr);
  parent.SetBounds(0, 0, 300, 200);
  parent.SetParentWindow(FHost);
  parent.SetColor(clBtnFace);
  // Read from the fixture's container before it is replaced, so the row that has neither source
  // can expect the default without naming a number.
  const int defaultSize = FContainer->Font().Size();
  struct Case {
    const char* Name;
    bool ParentColor, OwnColor, ParentFont, OwnFont;
    TColor Color;  // the container's colour after the parent turned clMaroon
    bool ColorAssigned;
    int FontSize;  // the container's font size after the parent's became 15
    bool FontAssigned;
  };
  // A value follows the parent or belongs to the style. The last row has both, and the parent
  // wins: turning ParentColor and ParentFont on takes away the assigned bits that the own values
  // had set.
  for (const Case c : {
           Case{"follows the parent", true, false, true, false, clMaroon, false, 15, false},
           Case{"keeps its own", false, true, false, true, clNavy, true, 11, true},
           Case{"neither own nor the parent's", false, false, false, false, clWindow, false, defaultSize, false},
           Case{"ParentColor turned on after an own colour", true, true, true, true, clMaroon, false, 15, false},
       }) {
    SCOPED_TRACE(c.Name);
    // Each row starts with a new container, so no assigned bit is left from the row before; the
    // assignment frees the old one.
    FContainer = std::make_unique<TcxContainer>(nullptr);
    FContainer->SetBounds(10, 10, 120, 40);
    FContainer->SetParent(&parent);
    FContainer->HandleNeeded();
    // The own values come first and the parent switches second, because the last row is about a
    // switch turned on over an existing own value.
    if (c.OwnColor) FContainer->SetColor(clNavy);
    if (c.OwnFont) FContainer->Font().SetSize(11);
    FContainer->SetParentColor(c.ParentColor);
    FContainer->SetParentFont(c.ParentFont);
    // The parent changes after everything is set up, so the row sees what a later change leaves
    // behind and not what was picked up on joining.
    parent.SetColor(clMaroon);
    parent.Font().SetSize(15);
    TcxContainerStyle* style = FContainer->Style();
    EXPECT_EQ(c.Color, FContainer->Color());
    EXPECT_EQ(c.Color, style->Color());
    EXPECT_EQ(c.ColorAssigned, (style->AssignedValues() & cxStyleValueBit(svColor)) != 0);
    EXPECT_EQ(c.FontSize, FContainer->Font().Size());
    EXPECT_EQ(c.FontSize, style->Font()->Size());
    EXPECT_EQ(c.FontAssigned, (style->AssignedValues() & cxStyleValueBit(svFont)) != 0);
    EXPECT_EQ(c.ParentColor, FContainer->ParentColor());
    EXPECT_EQ(c.ParentFont, FContainer->ParentFont());
    // Detached before the parent is put back, so the restoring does not reach this container. The
    // next row then begins with a parent that is neither maroon nor of size 15.
    FContainer->SetParent(nullptr);
    parent.SetColor(clBtnFace);
    parent.SetParentFont(false);
    parent.Font().SetSize(8);
  }
}

// A windowed child sticking out of the area inside the border is cut by a
// window region; the inner control's part is set only when it changed.
TEST_F(Container, AnInnerControlStickingOutOfTheBorderIsCutByItsRegion) {
  FContainer->HandleNeeded();
  TWinControl inner(nullptr);
  inner.SetParent(FContainer.get());
  FContainer->SetInnerControl(&inner);
  inner.HandleNeeded();
  // Refreshes without the mouse, to have the client rectangle and the inner control's place worked
  // out before they are read.
  Refresh({-1, -1}, false);
  const RECT client = FContainer->ViewInfo().ClientRect;
  ASSERT_FALSE(IsRectEmpty(&client));
  const int w = client.right - client.left, h = client.bottom - client.top;
  // Reads the box of the inner window's region, in that window's own coordinates. The result is
  // false when the window has no region or an empty one, and the box is not to be relied on then.
  const auto regionBox = [&](RECT& ABox) {
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    const int kind = GetWindowRgn(inner.Handle(), region);
    GetRgnBox(region, &ABox);
    DeleteObject(region);
    return kind == SIMPLEREGION || kind == COMPLEXREGION;
  };
  RECT box{};
  EXPECT_FALSE(regionBox(box)) << "a placed inner control needs no region";

  int sets = cxContainerWindowRegionSetCount();
  // Moved 4 to the left and made 3 higher, the control sticks out on the left and below. In its
  // own coordinates the part still inside runs from 4 to w across and from 0 to h down, which is
  // the box expected.
  inner.SetBounds(client.left - 4, client.top, w, h + 3);
  EXPECT_EQ(sets + 1, cxContainerWindowRegionSetCount());
  ASSERT_TRUE(regionBox(box));
  const RECT cut{4, 0, w, h};
  EXPECT_TRUE(EqualRect(&cut, &box)) << box.left << "," << box.top << "," << box.right << "," << box.bottom;

  sets = cxContainerWindowRegionSetCount();
  // Hiding and showing makes the container align its children again, but the cut comes out the
  // same as the saved one, so the window is left alone.
  inner.Hide();
  inner.Show();
  EXPECT_EQ(sets, cxContainerWindowRegionSetCount()) << "an unchanged part is not applied again";
  // Dropping the saved part makes the next alignment apply it even though nothing moved, which
  // brings the count to one above the last baseline.
  FContainer->ClearSavedChildControlRegions();
  inner.Hide();
  EXPECT_EQ(sets + 1, cxContainerWindowRegionSetCount()) << "a forgotten part is applied again";

  FContainer->LockAlignControls(true);
  // The move takes the control back inside, yet its old region stays on because alignment is
  // locked. Unlocking is followed by another small move, and that one makes the container catch
  // up.
  inner.SetBounds(client.left, client.top, w, h);
  EXPECT_EQ(sets + 1, cxContainerWindowRegionSetCount()) << "nothing while alignment is locked";
  FContainer->LockAlignControls(false);
  inner.SetBounds(client.left, client.top + 1, w, h - 1);
  EXPECT_FALSE(regionBox(box)) << "moved back inside, the region goes";

  // A child that is not the inner control has no saved part to compare with, so both moves below
  // apply its region although it lies fully inside each time.
  TWinControl other(nullptr);
  other.SetBounds(client.left, client.top, 10, 10);
  other.SetParent(FContainer.get());
  other.HandleNeeded();
  sets = cxContainerWindowRegionSetCount();
  other.SetBounds(client.left + 1, client.top, 10, 10);
  other.SetBounds(client.left + 2, client.top, 10, 10);
  EXPECT_EQ(sets + 2, cxContainerWindowRegionSetCount()) << "a child other than the inner control is always applied";
  // Both children get the same size and the same overhang, so their cuts are equal. The other one
  // goes first: if its part were saved as the inner control's, the inner control would be taken
  // for up to date and left uncut.
  other.SetBounds(client.left - 4, client.top, 10, 10);
  inner.SetBounds(client.left - 4, client.top, 10, 10);
  EXPECT_TRUE(regionBox(box)) << "another child's part does not pass for the inner control's";
  other.SetParent(nullptr);
  FContainer->SetInnerControl(nullptr);
  inner.SetParent(nullptr);
}

TEST_F(Container, FocusGoesOnToTheInnerControlAndComingBackFromItChangesNothing) {
  TWinControl inner(nullptr);
  inner.SetParent(FContainer.get());
  FContainer->SetInnerControl(&inner);
  FContainer->HandleNeeded();
  // The host window is made the active one first, so that the focus call that follows acts inside
  // an active window.
  SetActiveWindow(FHost);
  FContainer->SetFocus();
  EXPECT_EQ(inner.Handle(), GetFocus()) << "the container hands the focus on";
  EXPECT_TRUE(FContainer->IsContainerFocused());
  // A WM_SETFOCUS that names the inner control as the window losing the focus. Handing the focus
  // on again here would send the user straight back into the control being left.
  TMessage back{WM_SETFOCUS, reinterpret_cast<WPARAM>(inner.Handle()), 0, 0};
  // Goes through the window procedure directly, so the message can be looked at afterwards; the
  // container marks it as dealt with by setting its number to 0.
  FContainer->WindowProc()(back);
  EXPECT_EQ(0u, back.Msg) << "ignored";
  EXPECT_EQ(inner.Handle(), GetFocus());
  FContainer->SetInnerControl(nullptr);
  inner.SetParent(nullptr);
}

// The order makes the odd state: the container takes the focus while it has no inner control, so
// the focus is on its own window when one arrives. A change of bounds is then what passes it on,
// and the form's active control has to follow.
TEST_F(Container, MovingAFocusedContainerHandsTheFocusToTheInnerControl) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 300, 200);
  FContainer->SetParent(&form);
  form.Show();
  FContainer->SetFocus();
  ASSERT_EQ(FContainer->Handle(), GetFocus());
  TWinControl inner(nullptr);
  inner.SetParent(FContainer.get());
  FContainer->SetInnerControl(&inner);
  inner.HandleNeeded();
  ASSERT_EQ(FContainer->Handle(), GetFocus()) << "taking an inner control moves no focus";
  FContainer->SetBounds(20, 20, 120, 40);
  EXPECT_EQ(inner.Handle(), GetFocus());
  EXPECT_EQ(&inner, form.ActiveControl());
  FContainer->SetInnerControl(nullptr);
  inner.SetParent(nullptr);
  FContainer->SetParent(nullptr);
}

namespace {

// An inner control that counts what the container passes on to it.
class TCountingInner : public TWinControl {
public:
  using TWinControl::TWinControl;
  // Counted before the base class is called. Tests set a counter to zero right before the call
  // they look at, since building the windows may already have raised it.
  int Invalidates = 0;
  int Updates = 0;
  void Invalidate() override {
    ++Invalidates;
    TWinControl::Invalidate();
  }
  void Update() override {
    ++Updates;
    TWinControl::Update();
  }
};

// A container that records whether each press may focus it, and can be loading.
class TPressRecordingContainer : public TcxContainer {
public:
  using TcxContainer::TcxContainer;
  std::vector<bool> FocusOnClick;
  // Puts the component into or out of the loading state by hand, with no stream being read.
  void SetLoading(bool AValue) { SetComponentState(csLoading, AValue); }

protected:
  void MouseDown(TMouseButton AButton, TShiftState AShift, int X, int Y) override {
    // Asked before the base class handles the press, because that is when the answer decides
    // whether the container takes the focus.
    FocusOnClick.push_back(CanFocusOnClick());
    TcxContainer::MouseDown(AButton, AShift, X, Y);
  }
};

}  // namespace

// Calls on the container have to be passed on, since the inner control has a window of its own
// that covers the client area and would otherwise keep its old picture or cursor.
TEST_F(Container, InvalidateUpdateAndCursorReachTheInnerControl) {
  TCountingInner inner(nullptr);
  inner.SetParent(FContainer.get());
  FContainer->SetInnerControl(&inner);
  FContainer->HandleNeeded();
  inner.Invalidates = 0;
  FContainer->Invalidate();
  EXPECT_EQ(1, inner.Invalidates);
  inner.Updates = 0;
  FContainer->Update();
  EXPECT_EQ(1, inner.Updates);
  FContainer->SetCursor(crHandPoint);
  EXPECT_EQ(crHandPoint, inner.Cursor());
  FContainer->SetInnerControl(nullptr);
  inner.SetParent(nullptr);
}

TEST_F(Container, IsFocusedWhileItsInnerControlHasTheFocus) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 300, 200);
  FContainer->SetParent(&form);
  TWinControl inner(nullptr);
  inner.SetParent(FContainer.get());
  FContainer->SetInnerControl(&inner);
  form.Show();
  FContainer->SetFocus();
  ASSERT_EQ(inner.Handle(), GetFocus());
  // The container's own window does not have the focus here. Focused looks at the inner control as
  // well, so code that asks the container gets the answer the user would give.
  EXPECT_TRUE(FContainer->Focused()) << "the inner control's focus is the container's";
  EXPECT_EQ(&inner, form.ActiveControl());
  // A second call finds the focus already inside and must leave it there, not pull it to the
  // container first.
  FContainer->SetFocus();
  EXPECT_EQ(inner.Handle(), GetFocus()) << "already focused: nothing moves";
  ::SetFocus(form.Handle());
  EXPECT_FALSE(FContainer->Focused());
  FContainer->SetInnerControl(nullptr);
  inner.SetParent(nullptr);
  FContainer->SetParent(nullptr);
}

// The focus change a Tab makes runs the container's OnExit and the next
// control's OnEnter; either may free the container (a form that rebuilds its
// editors as the focus moves on), and the key's handling then touches nothing.
TEST_F(Container, ATabWhoseFocusChangeFreesTheContainerTouchesNothingFreed) {
  enum TFreer { NextEnter, ContainerExit };
  struct TCase {
    const char* What;
    std::initializer_list<WORD> Held;
    TFreer Freer;
  };
  // Every direction is run with both events, because the container may go before the focus has
  // left it or after it has arrived elsewhere.
  const TCase cases[] = {{"Tab, the next control's OnEnter", {}, NextEnter},
                         {"Tab, the container's OnExit", {}, ContainerExit},
                         {"Shift+Tab, the previous control's OnEnter", {VK_SHIFT}, NextEnter},
                         {"Shift+Tab, the container's OnExit", {VK_SHIFT}, ContainerExit}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 200);
    testsupport::TFreedObjectWatch watch;
    TWinControl before(nullptr), after(nullptr);
    // The controls join the form in the order before, container, after. That is their tab order,
    // so Tab leads to the last of them and Shift+Tab to the first.
    before.SetParent(&form);
    before.SetBounds(10, 70, 50, 20);
    before.SetTabStop(true);
    // The guarded type lets the watch count any use of the object after it is freed, which could
    // otherwise pass unnoticed.
    auto* container = new testsupport::TGuarded<TcxContainer>(nullptr);
    container->SetParent(&form);
    container->SetBounds(10, 10, 120, 40);
    after.SetParent(&form);
    after.SetBounds(10, 100, 50, 20);
    after.SetTabStop(true);
    TWinControl& next = c.Held.size() ? before : after;
    bool freed = false;
    const TNotifyEvent freeContainer = [&](TObject*) {
      // The flag is set before the delete, because destroying a focused control can move the focus
      // and raise the same event again.
      if (freed) return;
      freed = true;
      delete container;
    };
    (c.Freer == NextEnter ? next.OnEnter : container->OnExit) = freeContainer;
    form.Show();
    testsupport::TUserHand hand;
    ASSERT_TRUE(testsupport::TakeKeyboard(container->Handle()));
    testsupport::PressKey(VK_TAB, c.Held);
    EXPECT_TRUE(freed);
    // The focus change that was under way still completes, although the control it started from is
    // gone.
    EXPECT_EQ(next.Handle(), GetFocus());
    EXPECT_EQ(0, watch.Touches());
    if (!freed) delete container;
    before.SetParent(nullptr);
    after.SetParent(nullptr);
  }
}

TEST_F(Container, APressOfTheInnerControlDoesNotFocusTheContainer) {
  TPressRecordingContainer container(nullptr);
  container.SetBounds(10, 10, 120, 40);
  container.SetParentWindow(FHost);
  TWinControl inner(nullptr);
  inner.SetParent(&container);
  container.SetInnerControl(&inner);
  container.HandleNeeded();
  testsupport::TUserHand hand;
  ASSERT_TRUE(testsupport::TakeKeyboard(FHost));
  // On the container's border, beside the inner control.
  const POINT border = container.ClientToScreen(POINT{0, 0});
  ASSERT_EQ(container.Handle(), WindowFromPoint(border));
  testsupport::ClickAt(border);
  ::SetFocus(FHost);
  // What an inner control calls to pass on its own press. It runs the container's MouseDown too,
  // so both presses are recorded, but this one must not take the focus away from the control that
  // was pressed.
  container.InnerControlMouseDown(TMouseButton::mbLeft, 0, 5, 5);
  ASSERT_EQ(2u, container.FocusOnClick.size());
  EXPECT_TRUE(container.FocusOnClick[0]) << "a press of the container itself";
  EXPECT_FALSE(container.FocusOnClick[1]) << "a press that the inner control passed on";
  container.SetInnerControl(nullptr);
  inner.SetParent(nullptr);
}

TEST_F(Container, LoadedAppliesWhatTheNormalStyleGotWhileLoading) {
  TPressRecordingContainer container(nullptr);
  container.SetBounds(10, 10, 120, 40);
  container.SetParentWindow(FHost);
  container.Style()->LookAndFeel()->SetNativeStyle(false);
  TWinControl inner(nullptr);
  inner.SetParent(&container);
  container.SetInnerControl(&inner);
  container.HandleNeeded();
  container.SetLoading(true);
  container.Style()->SetColor(clRed);
  // A wrong place given on purpose: while loading the container does not correct it, so the check
  // after Loaded can tell that the alignment was made up for.
  inner.SetBounds(0, 0, 5, 5);
  EXPECT_NE(clRed, container.Color()) << "nothing while loading";
  // Ends the loading state and applies what was held back: the style's colour goes to the control,
  // and the inner control is put into the client rectangle.
  container.Loaded();
  EXPECT_FALSE(container.ComponentState() & csLoading);
  EXPECT_EQ(clRed, container.Color());
  const RECT client = container.ViewInfo().ClientRect;
  const RECT placed = inner.BoundsRect();
  EXPECT_TRUE(EqualRect(&client, &placed)) << placed.left << "," << placed.top << "," << placed.right << ","
                                           << placed.bottom;
  container.SetInnerControl(nullptr);
  inner.SetParent(nullptr);
}

// A scroll bar inside the container is a child and not its inner control, and it still has to
// follow the enabled state in both directions.
TEST_F(Container, EnabledReachesItsScrollBars) {
  FContainer->HandleNeeded();
  TcxScrollBar bar(nullptr);
  bar.SetParent(FContainer.get());
  FContainer->SetEnabled(false);
  EXPECT_FALSE(bar.Enabled());
  FContainer->SetEnabled(true);
  EXPECT_TRUE(bar.Enabled());
  bar.SetParent(nullptr);
}

TEST_F(Container, APressStartsTheContainersOwnDragInAutomaticMode) {
  FContainer->HandleNeeded();
  testsupport::TUserHand hand;
  ASSERT_TRUE(testsupport::TakeKeyboard(FContainer->Handle()));
  testsupport::MoveMouseTo(FContainer->ClientToScreen(POINT{5, 5}));
  // In the default drag mode a press starts nothing. This is the comparison for the same press in
  // automatic mode below.
  testsupport::MouseDown();
  EXPECT_FALSE(FContainer->Dragging());
  testsupport::MouseUp();
  FContainer->SetDragMode(TDragMode::dmAutomatic);
  // Without the wait the second press would arrive as a double click of the first.
  testsupport::WaitOutDoubleClick();
  testsupport::MouseDown();
  EXPECT_TRUE(FContainer->Dragging());
  // While dragging, the container holds the mouse capture so that it sees moves outside its
  // window; ending the drag has to give the capture up.
  EXPECT_EQ(FContainer->Handle(), GetCapture());
  testsupport::PressKey(VK_ESCAPE);
  EXPECT_FALSE(FContainer->Dragging()) << "Escape ends it";
  EXPECT_NE(FContainer->Handle(), GetCapture());
  // Escape ended the drag while the button was still down, so it is let go here and not left
  // pressed for the next test.
  testsupport::MouseUp();
}

namespace {

// A system list box as a plain inner control, with both native bars.
class TNativeListInner : public TWinControl {
public:
  TVK_CLASS(TNativeListInner, TWinControl)  // a window class of its own over LISTBOX
  using TWinControl::TWinControl;

protected:
  void CreateParams(TCreateParams& AParams) override {
    TWinControl::CreateParams(AParams);
    // The window class is built on the system's own list box, so its scroll bars are real native
    // ones with their own ranges and positions.
    AParams.SubClassName = L"LISTBOX";
    // Keeps the list box from rounding its height down to whole rows, which would leave it smaller
    // than the client rectangle it is given.
    AParams.Style |= WS_VSCROLL | WS_HSCROLL | LBS_NOINTEGRALHEIGHT;
  }
};

// A container that mirrors its inner control's bars with its own.
class TMirroringContainer : public TcxContainer {
public:
  using TcxContainer::TcxContainer;

protected:
  // Turns on the container's own bars, which the mirroring test needs.
  bool HasScrollBars() override { return true; }
};

}  // namespace

TEST_F(Container, OwnBarsMirrorTheInnerControlsNativeOnesAndTheGripFollows) {
  TMirroringContainer mirror(nullptr);
  mirror.SetBounds(10, 60, 200, 150);
  mirror.SetParentWindow(FHost);
  TNativeListInner inner(nullptr);
  inner.SetParent(&mirror);
  mirror.SetInnerControl(&inner);
  mirror.HandleNeeded();
  // Each own bar shows exactly where and while the native one does, with its range.
  auto expectMirrored = [&](TcxScrollBar* ABar, LONG AObjectId, int ANativeBar) {
    SCROLLBARINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetScrollBarInfo(inner.Handle(), AObjectId, &info));
    // The first state entry describes the bar as a whole. A bar counts as not shown if it is
    // invisible or has been moved off the screen.
    const bool shown = !(info.rgstate[0] & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN));
    ASSERT_EQ(shown, ABar->Visible()) << AObjectId;
    if (!shown) return;
    // The system reports the bar's place in screen coordinates, while the own bar's Left and Top
    // are relative to the container.
    POINT topLeft{info.rcScrollBar.left, info.rcScrollBar.top};
    ScreenToClient(mirror.Handle(), &topLeft);
    EXPECT_EQ(topLeft.x, ABar->Left());
    EXPECT_EQ(topLeft.y, ABar->Top());
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    GetScrollInfo(inner.Handle(), ANativeBar, &si);
    EXPECT_EQ(si.nMax, ABar->Max());
    EXPECT_EQ(si.nPos, ABar->Position());
  };
  // Fifty rows are far more than the height of 150 can hold, and with row 7 at the top the native
  // position is a number other than the starting 0.
  for (int i = 0; i < 50; ++i) SendMessageW(inner.Handle(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"row"));
  SendMessageW(inner.Handle(), LB_SETTOPINDEX, 7, 0);
  // Asks for the update without doing it at once: a message is posted to the container. The test
  // takes that one message out of the queue and dispatches it, so nothing else that is waiting
  // runs in between.
  mirror.UpdateScrollBarsParameters();
  MSG posted;
  ASSERT_TRUE(PeekMessageW(&posted, mirror.Handle(), cxContainerUpdateScrollBarsMessage,
                           cxContainerUpdateScrollBarsMessage, PM_REMOVE));
  DispatchMessageW(&posted);
  TcxScrollBar* v = mirror.VScrollBar();
  ASSERT_TRUE(v->Visible()) << "fifty rows need the vertical bar";
  EXPECT_EQ(7, v->Position());
  expectMirrored(v, OBJID_VSCROLL, SB_VERT);
  expectMirrored(mirror.HScrollBar(), OBJID_HSCROLL, SB_HORZ);

  // A text extent of 1000 is well over the container's width of 200, so the native horizontal bar
  // comes up. The update that follows is made directly, with no posted message.
  SendMessageW(inner.Handle(), LB_SETHORIZONTALEXTENT, 1000, 0);
  mirror.SetScrollBarsParameters(false);
  ASSERT_TRUE(mirror.HScrollBar()->Visible());
  expectMirrored(mirror.HScrollBar(), OBJID_HSCROLL, SB_HORZ);
  // The grip is the corner that the two bars leave free, so it is as wide as the vertical bar and
  // as high as the horizontal one.
  const RECT grip = mirror.GetInnerSizeGripBounds();
  EXPECT_EQ(v->Width(), grip.right - grip.left);
  EXPECT_EQ(mirror.HScrollBar()->Height(), grip.bottom - grip.top);
  mirror.SetInnerControl(nullptr);
  inner.SetParent(nullptr);
}

TEST_F(Container, APlainMouseMoveMakesItHotAndAPressedButtonDoesNot) {
  FContainer->HandleNeeded();
  testsupport::TUserHand hand;
  // The keyboard goes to the host, so the container becomes hot through the mouse alone and not
  // through having the focus.
  ASSERT_TRUE(testsupport::TakeKeyboard(FHost));
  testsupport::MoveMouseTo(FContainer->ClientToScreen(POINT{50, 20}));
  EXPECT_TRUE(FContainer->ViewInfo().ContainerState & cxStateBit(csHotTrack));
  EXPECT_TRUE(IsMouseTracking(FContainer.get())) << "it watches for the mouse leaving";
  // With the button held, a move of 2 pixels inside the same container is enough to take the hot
  // state away, so a press that turns into a drag does not keep it lit.
  testsupport::MouseDown();
  testsupport::MoveMouseTo(FContainer->ClientToScreen(POINT{52, 20}));
  EXPECT_FALSE(FContainer->ViewInfo().ContainerState & cxStateBit(csHotTrack));
  testsupport::MouseUp();
}

// The list the form walks for Tab has one place for the container. The inner control takes that
// place while it is active, because the walk starts from the active control and would not find it
// otherwise.
TEST_F(Container, TabbingGoesOnFromTheInnerControlWhileItIsActive) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 300, 200);
  FContainer->SetParent(&form);
  TWinControl after(nullptr);
  after.SetParent(&form);
  after.SetBounds(10, 100, 50, 20);
  after.SetTabStop(true);
  TWinControl inner(nullptr);
  inner.SetParent(FContainer.get());
  inner.SetTabStop(true);
  FContainer->SetInnerControl(&inner);
  form.Show();

  std::vector<TWinControl*> list;
  form.GetTabOrderList(list);
  EXPECT_EQ((std::vector<TWinControl*>{FContainer.get(), &after}), list) << "the inner control is not a tab stop of its own";

  inner.SetFocus();
  ASSERT_EQ(&inner, form.ActiveControl());
  // Emptied first, so the comparison sees the result of this call alone.
  list.clear();
  form.GetTabOrderList(list);
  EXPECT_EQ((std::vector<TWinControl*>{&inner, &after}), list) << "the inner control in the container's place";
  std::vector<TWinControl*> beside;
  // The control stays a child of the container and merely stops being its inner control, after
  // which the container has its own place in the list back.
  FContainer->SetInnerControl(nullptr);
  form.GetTabOrderList(beside);
  EXPECT_EQ((std::vector<TWinControl*>{FContainer.get(), &after}), beside) << "without an inner control nothing stands in";

  inner.SetParent(nullptr);
  after.SetParent(nullptr);
  FContainer->SetParent(nullptr);
}

namespace {

// The system's edit control as an inner control.
class TNativeEditInner : public TWinControl {
public:
  TVK_CLASS(TNativeEditInner, TWinControl)  // a window class of its own over EDIT
  using TWinControl::TWinControl;

protected:
  void CreateParams(TCreateParams& AParams) override {
    TWinControl::CreateParams(AParams);
    // Based on the system's edit control, so Tab is tried with a window that does its own key
    // handling.
    AParams.SubClassName = L"EDIT";
    AParams.Style |= ES_AUTOHSCROLL;
  }
};

}  // namespace

// Leaves the inner edit by three routes in both directions: the form's SelectNext, a real key
// press in the edit, and a key message to the container. Each route must reach the same neighbour,
// and the edit is focused again before each one.
TEST_F(Container, TabAndShiftTabLeaveAFocusedInnerEditBothWays) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 300, 200);
  TWinControl before(nullptr);
  before.SetParent(&form);
  before.SetBounds(10, 10, 50, 20);
  before.SetTabStop(true);
  FContainer->SetParent(&form);
  FContainer->SetBounds(10, 40, 120, 40);
  TWinControl after(nullptr);
  after.SetParent(&form);
  after.SetBounds(10, 100, 50, 20);
  after.SetTabStop(true);
  TNativeEditInner inner(nullptr);
  inner.SetParent(FContainer.get());
  FContainer->SetInnerControl(&inner);
  form.Show();
  testsupport::TUserHand hand;

  struct Case {
    const char* Way;
    bool Forward;
    TWinControl* Expected;
  };
  for (const Case c : {Case{"Tab", true, &after}, Case{"Shift+Tab", false, &before}}) {
    SCOPED_TRACE(c.Way);
    inner.SetFocus();
    ASSERT_EQ(inner.Handle(), GetFocus());
    ASSERT_EQ(&inner, form.ActiveControl());
    EXPECT_TRUE(form.SelectNext(form.ActiveControl(), c.Forward, true));
    EXPECT_EQ(c.Expected->Handle(), GetFocus()) << "through the form's SelectNext";
    EXPECT_EQ(c.Expected, form.ActiveControl());

    ASSERT_TRUE(testsupport::TakeKeyboard(inner.Handle()));
    if (c.Forward)
      testsupport::PressKey(VK_TAB);
    else
      testsupport::PressKey(VK_TAB, {VK_SHIFT});
    EXPECT_EQ(c.Expected->Handle(), GetFocus()) << "the inner edit's Tab key";

    // No key of the user's reaches the container's own window: its Tab is a
    // message sent by hand, with Shift really held.
    inner.SetFocus();
    // The key message does not say whether Shift is down; that is read from the keyboard's state,
    // so the key has to be held while the message is handled.
    if (!c.Forward) testsupport::KeyDown(VK_SHIFT);
    FContainer->Perform(WM_KEYDOWN, VK_TAB, 0);
    if (!c.Forward) testsupport::KeyUp(VK_SHIFT);
    EXPECT_EQ(c.Expected->Handle(), GetFocus()) << "the container's Tab key";
  }
  // Into the container from either side: the inner edit takes the focus.
  after.SetFocus();
  // Coming backwards from the last control, the next stop is the container, which gives the focus
  // to its edit. The call from the first control does the same going forwards.
  EXPECT_TRUE(form.SelectNext(&after, false, true));
  EXPECT_EQ(inner.Handle(), GetFocus());
  before.SetFocus();
  EXPECT_TRUE(form.SelectNext(&before, true, true));
  EXPECT_EQ(inner.Handle(), GetFocus());

  FContainer->SetInnerControl(nullptr);
  inner.SetParent(nullptr);
  before.SetParent(nullptr);
  after.SetParent(nullptr);
  FContainer->SetParent(nullptr);
}

// Scaling the parent: an own font is scaled once, in the control and in the
// style alike; a font that came with ParentFont stays the parent's.
// A resize raised while the container is scaled (its own, or its inner
// control's) frees the container: the scaling touches nothing of it after.
TEST_F(Container, AResizeThatFreesTheContainerWhileItIsScaledTouchesNothingFreed) {
  // The two sources differ in depth: the container's own resize comes from scaling the container
  // itself, the inner control's from scaling its children within that.
  for (const bool byInner : {false, true}) {
    SCOPED_TRACE(byInner ? "the inner control's resize" : "the container's resize");
    testsupport::TFreedObjectWatch watch;
    TWinControl parent(nullptr);
    parent.SetBounds(0, 0, 300, 200);
    auto* container = new testsupport::TGuarded<TcxContainer>(nullptr);
    container->SetParent(&parent);
    container->SetBounds(10, 10, 120, 40);
    container->Font().SetSize(10);  // the style's own font: the scaling rescales it
    auto* inner = new TWinControl(nullptr);
    inner->SetParent(container);
    inner->SetBounds(0, 0, 50, 20);
    bool freed = false;
    (byInner ? inner->OnResize : container->OnResize) = [&](TObject*) {
      // Frees the container from inside an event of the scaling, once only. The code that raised
      // the event is still running and must not go back to the object.
      if (!std::exchange(freed, true)) delete container;
    };
    parent.ScaleBy(2, 1);
    EXPECT_TRUE(freed);
    EXPECT_EQ(0, watch.Touches());
    if (!freed) delete container;
  }
}

TEST_F(Container, ScalingRescalesTheStyleFontOnlyWhenItIsTheContainersOwn) {
  struct Case {
    const char* Name;
    bool OwnFont;
    int FontSize;  // after the parent's 8 became 12
    bool FontAssigned;
  };
  // With the factor 3/2 an own size of 10 becomes 15. Were the control's font and the style's font
  // scaled one after the other, it would be 22 or more. The parent's 8 becomes 12, and the
  // container without a font of its own shows that.
  for (const Case c : {Case{"own font", true, 15, true}, Case{"the parent's font", false, 12, false}}) {
    SCOPED_TRACE(c.Name);
    TWinControl parent(nullptr);
    parent.SetBounds(0, 0, 300, 200);
    parent.SetParentWindow(FHost);
    // Gives the parent a font of its own, so that scaling the parent changes it.
    parent.SetParentFont(false);
    parent.Font().SetSize(8);
    FContainer = std::make_unique<TcxContainer>(nullptr);
    FContainer->SetBounds(10, 10, 120, 40);
    FContainer->SetParent(&parent);
    FContainer->HandleNeeded();
    if (c.OwnFont) FContainer->Font().SetSize(10);
    parent.ScaleBy(3, 2);
    TcxContainerStyle* style = FContainer->Style();
    EXPECT_EQ(c.FontSize, FContainer->Font().Size());
    EXPECT_EQ(c.FontSize, style->Font()->Size());
    EXPECT_EQ(c.FontAssigned, (style->AssignedValues() & cxStyleValueBit(svFont)) != 0);
    EXPECT_EQ(!c.OwnFont, FContainer->ParentFont());
    // Place and size are scaled together: 10 becomes 15, the width of 120 becomes 180 and the
    // height of 40 becomes 60, so the right is 15 + 180 = 195 and the bottom 15 + 60 = 75.
    const RECT bounds = FContainer->BoundsRect(), expected{15, 15, 195, 75};
    EXPECT_TRUE(EqualRect(&expected, &bounds));
    // The refresh resolves the style's font once more; a style still holding the unscaled size
    // would bring it back to the control.
    style->ControllerStyleChanged();
    EXPECT_EQ(c.FontSize, FContainer->Font().Size()) << "the style's refresh keeps the scaled font";
    FContainer->SetParent(nullptr);
  }
}

TEST_F(Container, ACtl3DOrSystemColourChangeRefreshesTheContainer) {
  TWinControl parent(nullptr);
  parent.SetBounds(0, 0, 300, 200);
  parent.SetParentWindow(FHost);
  auto* container = new cxcontrols_test::TRefreshCountingContainer(nullptr);
  container->SetBounds(10, 10, 120, 40);
  container->SetParent(&parent);
  container->HandleNeeded();
  // The count is taken after the window exists, because setting up refreshes the container as
  // well. The checks below are steps above this base.
  const int before = container->Refreshes;
  parent.SetCtl3D(false);
  EXPECT_FALSE(container->Ctl3D());
  EXPECT_EQ(before + 1, container->Refreshes);
  // Setting the value on the container itself stops it following the parent, so the parent's next
  // change leaves the count at 2.
  container->SetCtl3D(true);
  EXPECT_EQ(before + 2, container->Refreshes);
  parent.SetCtl3D(true);
  EXPECT_EQ(before + 2, container->Refreshes) << "a container with its own Ctl3D hears nothing";
  // The system tells top-level windows only; the parent passes it down.
  SendMessageW(parent.Handle(), WM_SYSCOLORCHANGE, 0, 0);
  EXPECT_EQ(before + 3, container->Refreshes) << "a change of the system colours";
}

TEST_F(Container, WhileLoadingTheStyleFontIsScaledOnlyWithTheFontFlag) {
  class TLoadingContainer : public TcxContainer {
  public:
    using TcxContainer::TcxContainer;
    void SetLoading(bool AValue) { SetComponentState(csLoading, AValue); }
  };
  struct Case {
    TScalingFlags Flags;
    int FontSize, Width;
  };
  // The flags pick what is scaled while loading. With sfFont the font goes from 10 to 15 and the
  // width stays 120; with sfWidth the width goes from 120 to 180 and the font stays 10.
  for (const Case c : {Case{sfFont, 15, 120}, Case{sfWidth, 10, 180}}) {
    SCOPED_TRACE(c.Flags);
    TLoadingContainer container(nullptr);
    container.SetBounds(10, 10, 120, 40);
    // Set before loading begins, so the font reaches the style and is its own; the assertion makes
    // sure the scaling has a style font to work on.
    container.Font().SetSize(10);
    ASSERT_TRUE(container.Style()->IsValueAssigned(svFont));
    container.SetLoading(true);
    container.SetScalingFlags(c.Flags);
    container.ScaleControl(3, 2);
    EXPECT_EQ(c.FontSize, container.Style()->Font()->Size());
    EXPECT_EQ(c.FontSize, container.Font().Size());
    EXPECT_EQ(c.Width, container.Width());
  }
}
