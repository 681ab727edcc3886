// The styled edit painted into a 32-bit bitmap in the three look modes, the
// button edit, and the transparent edits' registry and hook.
#include "Panels.h"
#include "XPEditTest.h"
#include "support/FreedObjectWatch.h"
#include "support/RealInput.h"

#include <uxtheme.h>
#include <vssym32.h>

using namespace tvk;
namespace xpedit_test {
using styled_test::InkIn;
using styled_test::PixelAt;

namespace {

// The fixture for painted output: a test paints an edit into a bitmap of its own through
// instrument_test::PaintInto and reads the pixels back, so the colours checked are those the edit
// drew and not what a screen shows.
struct EditPainting : EditFixture {
  // The colour at the right end of the text rectangle (past any text).
  TColor BackgroundOf(TCustomXPEdit& edit) {
    TBitmap bitmap;
    instrument_test::PaintInto(edit, bitmap);
    RECT r;
    edit.GetTextRect(r);
    // Two pixels in from the right and two down from the top keeps the sample inside the rectangle
    // and off the frame. It is background as long as the edit's text is too short to reach that
    // end; the tests that use it leave the text unset.
    return PixelAt(bitmap, r.right - 2, r.top + 2);
  }
};

TEST_F(EditPainting, StateColoursInEveryLook) {
  struct {
    int Mode;
    bool Enabled, ReadOnly;
    // A pointer, so the colour is read when its row is checked, after Look has run, and not when
    // the table is built.
    TColor* Expected;
  } cases[] = {
      {0, true, false, &SubstWindowColor},       {0, true, true, &SubstWindowColor},
      {0, false, false, &SubstWindowColor},      {1, true, false, &SubstWindowColor},
      {1, true, true, &SubstBtnHighlightColor},  {1, false, false, &SubstBtnHighlightColor},
  };
  for (const auto& c : cases) {
    Look(c.Mode);
    auto* edit = Make<TXPEdit>();
    edit->SetColor(clRed);  // the native look ignores it
    edit->SetEnabled(c.Enabled);
    edit->SetReadOnly(c.ReadOnly);
    EXPECT_EQ(TColor(ColorToRGB(*c.Expected)), TColor(BackgroundOf(*edit)))
        << "mode " << c.Mode << " enabled " << c.Enabled << " read-only " << c.ReadOnly;
    if (!c.Enabled) {
      EXPECT_EQ(SubstBtnShadowColor, edit->GetColors().Text);
    }
    // Gone before the next row switches the look, so an edit made under one mode is never painted
    // under another.
    delete edit;
  }
  // The themed look before Vista fills the text with the theme's fill colour of
  // the edit's normal and read-only states (the window colour where the theme has none);
  // custom colours take Color.
  Look(2);
  // Version 5.1 is Windows XP, which puts the edit on the road taken before Vista (6.0).
  OverrideWin32Version(5, 1);
  auto* edit = Make<TXPEdit>();
  for (bool readOnly : {false, true}) {
    edit->SetReadOnly(readOnly);
    // The fallback, which stands when no theme opens for the window or when the theme has no fill
    // colour for the state.
    TColor expected = readOnly ? SubstBtnHighlightColor : SubstWindowColor;
    if (HTHEME theme = ::OpenThemeData(edit->Handle(), L"EDIT")) {
      COLORREF fill;
      // Part 1 of the EDIT class, in state 6 when read-only and state 1 otherwise. The fill is
      // read from the running system's theme, so the test holds under whatever theme is active.
      if (SUCCEEDED(::GetThemeColor(theme, 1, readOnly ? 6 : 1, TMT_FILLCOLOR, &fill))) expected = TColor(fill);
      ::CloseThemeData(theme);
    }
    EXPECT_EQ(TColor(ColorToRGB(expected)), TColor(BackgroundOf(*edit))) << "read-only " << readOnly;
  }
  edit->SetReadOnly(false);
  edit->SetUseColor(true);
  // The bytes run blue, green, red, so this is red 0xFF, green 0xC0 and blue 0, an orange unlike
  // the window and highlight colours tested above.
  edit->SetColor(0x00C0FF);
  EXPECT_EQ(TColor(0x00C0FF), TColor(BackgroundOf(*edit)));
}

TEST_F(EditPainting, EmulatedLookHasItsFrameAndAnEmptyTextStillFillsTheTextArea) {
  Look(1);
  auto* edit = Make<TXPEdit>();
  TBitmap bitmap;
  instrument_test::PaintInto(*edit, bitmap);
  EXPECT_EQ(TColor(0xB99D7F), PixelAt(bitmap, 0, 0));
  RECT r;
  edit->GetTextRect(r);
  // InkIn counts the pixels that differ from the given colour, so 0 means the whole text rectangle
  // was filled although there is no text to draw.
  EXPECT_EQ(0, InkIn(bitmap, ColorToRGB(SubstWindowColor), r));
  edit->SetFrameColor(clRed);
  // The frame colour is set together with UseColor, and the same corner pixel that showed the
  // look's own frame above must now be red.
  edit->SetUseColor(true);
  instrument_test::PaintInto(*edit, bitmap);
  EXPECT_EQ(TColor(ColorToRGB(clRed)), PixelAt(bitmap, 0, 0));
}

TEST_F(EditPainting, SelectionShowsWhenFocusedOrNotHidden) {
  Look(0);
  auto* other = Make<TXPEdit>(10, 60);
  auto* edit = Make<TXPEdit>();
  edit->SetText(L"MMMMMM");
  edit->SelectAll();
  // The focus needs another edit to go to, so that the selection made above is left in an edit
  // without focus.
  other->SetFocus();
  // Paints the edit afresh on every call and counts the highlight-coloured pixels in its text
  // rectangle; 0 means that no selection is shown.
  auto highlighted = [&] {
    TBitmap bitmap;
    instrument_test::PaintInto(*edit, bitmap);
    RECT r;
    edit->GetTextRect(r);
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += PixelAt(bitmap, x, y) == TColor(ColorToRGB(SubstHighlightColor));
    return n;
  };
  EXPECT_EQ(0, highlighted());
  edit->SetHideSelection(false);
  EXPECT_GT(highlighted(), 0);
  edit->SetHideSelection(true);
  edit->SetFocus();
  EXPECT_GT(highlighted(), 0);
  // Disabled: the selection is the text's colours swapped.
  edit->SetEnabled(false);
  edit->SetHideSelection(false);
  EXPECT_EQ(edit->GetColors().Text, edit->GetColors().SelBack);
}

// A button edit with the ellipsis glyph.
class TEllipsisEdit : public TXPCustomButtonEdit {
public:
  using TXPCustomButtonEdit::TXPCustomButtonEdit;
  // Returns the address of the resource manager's shared bitmap, so the caller must not free it.
  // DrawButtonGlyph is named below because the test calls it directly.
  TGraphic* GetButtonGlyph(TXPEditButton&) override { return &TXPEditResourceManager::EllipsisGlyph(); }
  using TXPCustomButtonEdit::DrawButtonGlyph;
};

TEST_F(EditPainting, ButtonEditButtonSitsRightAndClicksWithCtrlEnter) {
  Look(1);
  auto* edit = Make<TEllipsisEdit>();
  EXPECT_EQ(145, edit->Width());
  EXPECT_EQ(19, edit->Button().Width());
  RECT text, button;
  edit->GetTextRect(text);
  edit->GetButtonRect(button);
  // The button ends one frame width inside the client area, and the text has to stop at or before
  // the button's left edge.
  EXPECT_EQ(edit->ClientWidth() - edit->FrameSize(), button.right);
  EXPECT_LE(text.right, button.left);
  TObject* sender = nullptr;
  int clicks = 0;
  edit->OnButtonClick = [&](TObject* s) {
    sender = s;
    ++clicks;
  };
  edit->SetFocus();
  Key(edit->Handle(), VK_RETURN, ssCtrl);
  EXPECT_EQ(1, clicks);
  EXPECT_EQ(&edit->Button(), sender);  // the button, not the edit
  // Ctrl+Enter has just clicked the button, yet the edit declines the Enter key here until
  // WantsReturn is set.
  EXPECT_EQ(0, edit->Perform(CM_WANTSPECIALKEY, VK_RETURN));
  edit->SetWantsReturn(true);
  EXPECT_EQ(1, edit->Perform(CM_WANTSPECIALKEY, VK_RETURN));

  // A disabled edit draws the glyph's right (disabled) half.
  TBitmap& glyph = TXPEditResourceManager::EllipsisGlyph();
  // The glyph holds two halves 10 pixels wide, so x = 1 and x = 11 are the same spot in the
  // enabled and the disabled picture.
  TColor enabledInk = glyph.Canvas().Pixel(1, 1), disabledInk = glyph.Canvas().Pixel(10 + 1, 1);
  // The counts below prove one half by the absence of the other's colour, which would mean nothing
  // if the two colours were equal.
  ASSERT_NE(enabledInk, disabledInk);
  // How many pixels of the button show Ink when the edit is enabled or not.
  auto inkOf = [&](bool enabled, TColor ink) {
    edit->SetEnabled(enabled);
    TBitmap b;
    styled_test::MakeCanvas(b, 19, 21, clWhite);
    // The button's canvas is pointed at the bitmap for one drawing and must be detached again
    // before the bitmap goes out of scope, or it would keep the handle of a destroyed canvas.
    edit->Button().Canvas().SetHandle(b.Canvas().Handle());
    edit->DrawButtonGlyph(edit->Button(), RECT{0, 0, 19, 21});
    edit->Button().Canvas().SetHandle(nullptr);
    // InkIn gives the pixels that are not Ink, so taking them from the 399 of the 19 by 21 area
    // leaves those that are: a result of 389 would mean 10 pixels of Ink.
    return 19 * 21 - InkIn(b, ColorToRGB(ink), RECT{0, 0, 19, 21});
  };
  EXPECT_GT(inkOf(true, enabledInk), 0);
  EXPECT_EQ(0, inkOf(true, disabledInk));
  EXPECT_GT(inkOf(false, disabledInk), 0);
  EXPECT_EQ(0, inkOf(false, enabledInk));
}

TEST_F(EditPainting, TransparentButtonEditShowsItsButtonOnlyWhenFocusedOrHovered) {
  auto* other = Make<TXPEdit>(10, 60);
  auto* edit = Make<TEllipsisEdit>();
  edit->SetTransparent(true);
  other->SetFocus();
  // Called outright, so the check does not depend on when the edit would update its button by
  // itself.
  edit->UpdateButtonVisibility();
  EXPECT_FALSE(edit->Button().Visible());
  // The message is performed on the edit directly, so the hover is tested without moving the real
  // pointer.
  edit->Perform(CM_MOUSEENTER);
  EXPECT_TRUE(edit->Button().Visible());
  edit->Perform(CM_MOUSELEAVE);
  EXPECT_FALSE(edit->Button().Visible());
  edit->SetFocus();
  edit->UpdateButtonVisibility();
  EXPECT_TRUE(edit->Button().Visible());
}

TEST_F(EditPainting, ThePointerUnderlinesOnlyATransparentHotTrackingEditAndNeverTakesTheProgramsUnderline) {
  testsupport::TUserHand hand;
  auto* plain = Make<TXPEdit>(10, 10);
  plain->SetText(L"underlined text");
  plain->Font().SetStyle(fsBold | fsUnderline);
  auto* tracking = Make<TXPEdit>(10, 60);
  tracking->SetText(L"link");
  tracking->SetTransparent(true);
  tracking->SetHotTrack(true);
  // With no style to begin with, an underline seen on this edit later can come from hot tracking
  // alone.
  ASSERT_EQ(0u, tracking->Font().Style());
  SetForegroundWindow(form->Handle());
  const POINT away = form->ClientToScreen(POINT{600, 200});
  // Moves the real pointer to 8 pixels from the left at half height and waits up to 2000 ms for
  // the edit to turn hot; false means it never did.
  auto hover = [&](TCustomXPEdit* edit) {
    testsupport::MoveMouseTo(edit->ClientToScreen(POINT{8, edit->Height() / 2}));
    return testsupport::PumpUntil([&] { return edit->Hot(); }, 2000);
  };
  auto leave = [&](TCustomXPEdit* edit) {
    testsupport::MoveMouseTo(away);
    return testsupport::PumpUntil([&] { return !edit->Hot(); }, 2000);
  };
  // Starting off both edits makes the first hover a true entry.
  testsupport::MoveMouseTo(away);

  ASSERT_TRUE(hover(plain));
  EXPECT_EQ(TFontStyles(fsBold | fsUnderline), plain->Font().Style()) << "plain edit, pointer over it";
  ASSERT_TRUE(leave(plain));
  EXPECT_EQ(TFontStyles(fsBold | fsUnderline), plain->Font().Style()) << "plain edit, pointer gone";
  plain->SetHotTrack(true);
  EXPECT_EQ(TFontStyles(fsBold | fsUnderline), plain->Font().Style()) << "plain edit, hot tracking on";

  ASSERT_TRUE(hover(tracking));
  EXPECT_EQ(TFontStyles(fsUnderline), tracking->Font().Style()) << "tracking edit, pointer over it";
  ASSERT_TRUE(leave(tracking));
  EXPECT_EQ(0u, tracking->Font().Style()) << "tracking edit, pointer gone";
  ASSERT_TRUE(hover(tracking));
  // The underline has to go at this call and not wait for the pointer to leave.
  tracking->SetHotTrack(false);
  EXPECT_EQ(0u, tracking->Font().Style()) << "hot tracking switched off under the pointer";
  ASSERT_TRUE(leave(tracking));
  EXPECT_EQ(0u, tracking->Font().Style()) << "hot tracking off, pointer gone";
  // Switched on under the pointer it underlines; made opaque there, the underline goes.
  ASSERT_TRUE(hover(tracking));
  tracking->SetHotTrack(true);
  EXPECT_EQ(TFontStyles(fsUnderline), tracking->Font().Style()) << "hot tracking switched on under the pointer";
  tracking->SetTransparent(false);
  EXPECT_EQ(0u, tracking->Font().Style()) << "made opaque under the pointer";
}

TEST_F(EditPainting, TransparentEditsShareOneHookAndOnlyAnOverlappedOneIsInvalidated) {
  auto* first = Make<TXPEdit>(10, 10);
  auto* second = Make<TXPEdit>(300, 10);
  // Holds if no transparent edit is left over from an earlier test, since the hook is shared.
  EXPECT_EQ(nullptr, TXPEditResourceManager::TransparentHook());
  first->SetTransparent(true);
  HHOOK hook = TXPEditResourceManager::TransparentHook();
  EXPECT_NE(nullptr, hook);
  second->SetTransparent(true);
  EXPECT_EQ(hook, TXPEditResourceManager::TransparentHook());
  EXPECT_EQ(2, TXPEditResourceManager::TransparentCount());
  EXPECT_NE(0, GetWindowLongW(first->Handle(), GWL_EXSTYLE) & WS_EX_TRANSPARENT);

  auto* sibling = new TPanel(form.get());
  sibling->SetParent(form.get());
  // It spans x 50 to 90, while the second edit starts at x = 300.
  sibling->SetBounds(50, 15, 40, 40);  // over the first edit only
  sibling->HandleNeeded();
  // Clears what is still waiting to be painted, so that the update areas read below come from the
  // size message alone.
  ValidateRect(first->Handle(), nullptr);
  ValidateRect(second->Handle(), nullptr);
  SendMessageW(sibling->Handle(), WM_SIZE, 0, MAKELPARAM(40, 40));
  EXPECT_TRUE(GetUpdateRect(first->Handle(), nullptr, FALSE));
  EXPECT_FALSE(GetUpdateRect(second->Handle(), nullptr, FALSE));

  // Deleting a transparent edit gives up its share of the hook just as switching transparency off
  // does; the hook goes with the last one.
  delete first;
  EXPECT_EQ(hook, TXPEditResourceManager::TransparentHook());
  second->SetTransparent(false);
  EXPECT_EQ(nullptr, TXPEditResourceManager::TransparentHook());
  EXPECT_EQ(0, TXPEditResourceManager::TransparentCount());
}

// A pane whose background is erased for a transparent edit's repaint runs
// what the program does on that erase once.
class TErasingPane : public TPanel {
public:
  using TPanel::TPanel;
  std::function<void()> OnErase;

protected:
  void WndProc(TMessage& message) override {
    // The handler is taken out of the member before it runs, so an erase nested inside it does not
    // run it again, and an empty OnErase afterwards shows that it ran. It may free the pane's
    // children but not the pane, whose own handling goes on in the next line.
    if (message.Msg == WM_ERASEBKGND && OnErase) std::exchange(OnErase, nullptr)();
    TPanel::WndProc(message);
  }
};

// The user clicks a pane under two transparent edits, which repaints it at
// once; the first edit's repaint erases their parent, whose handler frees the
// second edit, or the pane itself: the hook goes on with what is still there.
TEST_F(EditPainting, AnEraseThatFreesAnotherTransparentEditOrThePaintedPaneTouchesNothingFreed) {
  for (bool freePane : {false, true}) {
    SCOPED_TRACE(freePane ? "the painted pane freed" : "the second edit freed");
    testsupport::TFreedObjectWatch watch;
    auto* parent = new TErasingPane(form.get());
    parent->SetParent(form.get());
    parent->SetBounds(0, 0, 400, 200);
    auto* pane = new testsupport::TGuarded<TPanel>(form.get());
    pane->SetParent(parent);
    pane->SetBounds(10, 10, 300, 100);
    TCustomXPEdit* edits[2];
    for (int i = 0; i < 2; ++i) {
      edits[i] = new testsupport::TGuarded<TXPEdit>(form.get());
      edits[i]->SetParent(parent);
      // The edits cover x 20 to 140 and 160 to 280, both within the pane's 10 to 310, so
      // repainting the pane concerns both.
      edits[i]->SetBounds(20 + 140 * i, 20, 120, 21);
      edits[i]->SetTransparent(true);
      edits[i]->HandleNeeded();
    }
    int clicks = 0;
    pane->OnClick = [&](TObject*) {
      ++clicks;
      // Armed inside the click, so that erases from the set-up cannot use up the handler; Update
      // then paints at once, while the click is still being handled.
      parent->OnErase = [&] {
        if (freePane) delete std::exchange(pane, nullptr);
        else delete std::exchange(edits[1], nullptr);
      };
      pane->Invalidate();
      pane->Update();
    };
    testsupport::TUserHand hand;
    // This is (160, 90) in the parent, below the edits, which end at y = 41, so the click lands on
    // the pane itself.
    testsupport::ClickAt(pane->ClientToScreen(POINT{150, 80}));
    testsupport::Settle();
    EXPECT_EQ(1, clicks);
    EXPECT_FALSE(parent->OnErase) << "a repaint erased the parent";
    EXPECT_EQ(0, watch.Touches()) << "nothing freed was touched";
    // Freeing the pane leaves both edits counted, since they are the parent's children and not the
    // pane's.
    EXPECT_EQ(freePane ? 2 : 1, TXPEditResourceManager::TransparentCount());
    delete parent;  // and what is left in it
    EXPECT_EQ(0, TXPEditResourceManager::TransparentCount());
  }
}

TEST_F(EditPainting, GlyphsFollowTheLookAndComeInTwoHalves) {
  Look(0);
  TBitmap* classic = &TXPEditResourceManager::ComboButtonGlyph();
  Look(2);
  TBitmap* themed = &TXPEditResourceManager::ComboButtonGlyph();
  // The looks keep separate bitmaps, 18 and 20 pixels wide, which makes halves of 9 and 10.
  EXPECT_NE(classic, themed);
  EXPECT_EQ(18, classic->Width());
  EXPECT_EQ(20, themed->Width());
  EXPECT_EQ(64, TXPEditResourceManager::ComboButton().Height());
  EXPECT_EQ(11, TXPEditResourceManager::DirectoryGlyph().Height());
}

TEST_F(EditPainting, AutoWidthOfAnEmptyEditIsItsFrameAndHeightFollowsTheFont) {
  Look(1);
  auto* edit = Make<TXPEdit>();
  // Empty text adds no width, which leaves the frame and border on both sides.
  EXPECT_EQ(2 * (edit->FrameSize() + edit->BorderSize()), edit->GetAutoWidth());
  edit->SetText(L"Some text");
  EXPECT_GT(edit->GetAutoWidth(), 40);
  int before = edit->Height();
  // Nothing else is called before the height is read again, so the font change itself must resize
  // the edit.
  edit->Font().SetSize(20);
  EXPECT_GT(edit->Height(), before);
}

}  // namespace

}  // namespace xpedit_test
