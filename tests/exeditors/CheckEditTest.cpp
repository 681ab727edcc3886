// The check-box editor and the extended editors' start-up.
#include "support/VariantValues.h"
#include "ExEditorsTest.h"
#include "dxCheckEdit.h"
#include "dxExEdtr.h"
#include "StdCtrls.h"
#include "support/DoubleClickWatch.h"
#include "support/RealInput.h"

#include <algorithm>
#include <functional>

using namespace tvk;
namespace exeditors_test {
using namespace inplace_test;

namespace {

// Each test gets its own editor, wired to a host that has three cells. Changes counts OnChange
// calls and is never reset by the fixture, so tests that measure part of their run set it to zero
// first. A test may also swap OnChange for its own handler, and then Changes stops counting.
struct CheckEdits : HostFixture {
  TdxInplaceCheckEdit* Edit = nullptr;
  int Changes = 0;
  void SetUp() override {
    HostFixture::SetUp();
    FailOnException();
    Edit = new TdxInplaceCheckEdit(Host);
    Edit->SetParent(Host);
    Edit->OnChange = [this](TObject*) { ++Changes; };
    Host->Editor = Edit;
    // The cell texts are check states as numbers: "0" loads as unchecked, "1" as checked and "2"
    // as the third state.
    Host->Cells = {L"0", L"1", L"2"};
    Form->Show();
  }
  // OnException belongs to the application object, not to the fixture, so a handler left there
  // would carry over into the next test.
  void TearDown() override { tvk::Application().OnException = nullptr; }
};

// A strip of Count images of 13 x 13, image i filled with the i-th colour; each one's bottom-left pixel transparent.
constexpr COLORREF kStripColors[] = {RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200),
                                     RGB(200, 200, 0), RGB(0, 200, 200), RGB(200, 0, 200)};

// The count may not exceed the six entries of kStripColors, since the loop indexes that array
// directly. Image i covers x from 13*i to 13*i+12, because the right edge of a RECT is exclusive:
// image 4 spans 52 to 64.
void MakeStrip(TBitmap& strip, int count) {
  MakeBitmap(strip, 13 * count, 13, clWhite);
  for (int i = 0; i < count; ++i) {
    HBRUSH brush = CreateSolidBrush(kStripColors[i]);
    RECT r{13 * i, 0, 13 * i + 13, 13};
    FillRect(strip.Canvas().Handle(), &r, brush);
    // FillRect takes the brush without selecting it into the canvas, so it can be deleted at once;
    // otherwise each pass would leak a GDI handle.
    DeleteObject(brush);
    // This must follow the fill, which would paint over it. The marker colour matches none of the
    // strip colours, so a marker drawn by mistake can be told from the image around it.
    SetPixel(strip.Canvas().Handle(), 13 * i, 12, RGB(1, 2, 3));
  }
}

}  // namespace

// Nothing here calls start-up: the test expects it to have run already and reads only the shared
// state it leaves behind.
TEST(ExEditorsStartup, EditorsFindTheTextsTheCursorAndTheCheckStyleAfterStartUp) {
  EXPECT_EQ(L"Cu&t", ToolbarButtonCaption(0));
  EXPECT_EQ(L"&Save To...", ToolbarButtonCaption(5));
  EXPECT_EQ(L"Save to file...", ToolbarButtonHint(5));
  EXPECT_TRUE(ToolbarButtonCaption(6).empty());
  EXPECT_EQ(L"&Close", BlobPopupCaption(bpbClose));
  EXPECT_EQ(L"Invalid Date", InvalidDateText());
  EXPECT_EQ(L"SUNDAY", DateKeyword(3));
  EXPECT_EQ(L"NOW", DateKeyword(19));
  // Times are fractions of a day, so an hour is 1/24 and the last time of day, 23:59:59, is
  // 86399/86400.
  EXPECT_DOUBLE_EQ(1.0 / 24, TimeConstants().OneHour);
  EXPECT_DOUBLE_EQ(86399.0 / 86400, TimeConstants().LastTimeOfDay);
  ASSERT_TRUE(Screen().HasCursor(crdxHandPoint));
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(Screen().Cursors(crdxHandPoint), &info));
  EXPECT_EQ(7u, info.xHotspot);
  EXPECT_EQ(1u, info.yHotspot);
  // GetIconInfo hands over new bitmaps that the caller must delete. The colour bitmap is null for
  // a monochrome cursor, hence the checks.
  if (info.hbmMask) DeleteObject(info.hbmMask);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  EXPECT_GT(StandardCheckWidth(), 0);
  EXPECT_GT(StandardCheckHeight(), 0);
  ASSERT_NE(nullptr, SharedCanvas());
  ASSERT_NE(nullptr, DefaultCheckEditStyleController());
  TdxInplaceCheckEdit edit(nullptr);
  EXPECT_EQ(xbsNone, edit.Style().BorderStyle());  // check editors look borderless with 3D boxes
  EXPECT_EQ(bts3D, edit.Style().ButtonStyle());
}

// The order matters: the repeated start-up is compared with pointers taken while the shared
// objects are alive, then shut-down clears them, and the final start-up puts them back for the
// tests that run afterwards in the same process.
TEST(ExEditorsStartup, ASecondStartUpChangesNothingAndShutDownFreesWhatStartUpMade) {
  TdxCheckEditStyleController* controller = DefaultCheckEditStyleController();
  TCanvas* canvas = SharedCanvas();
  HCURSOR hand = Screen().Cursors(crdxHandPoint);
  ASSERT_TRUE(DxExEdtrUnitStartup());
  EXPECT_EQ(controller, DefaultCheckEditStyleController());
  EXPECT_EQ(canvas, SharedCanvas());
  EXPECT_EQ(hand, Screen().Cursors(crdxHandPoint));

  DxExEdtrUnitShutdown();
  EXPECT_EQ(nullptr, DefaultCheckEditStyleController());
  EXPECT_EQ(nullptr, SharedCanvas());
  EXPECT_FALSE(Screen().HasCursor(crdxHandPoint));
  EXPECT_TRUE(InvalidDateText().empty());
  EXPECT_EQ(L"TODAY", DateKeyword(0));  // the built-in keywords stand outside start-up
  ASSERT_TRUE(DxExEdtrUnitStartup());
  // Only presence is checked, because the controller is a new object and its address says nothing
  // about the old one.
  EXPECT_NE(nullptr, DefaultCheckEditStyleController());
  EXPECT_EQ(L"&OK", BlobPopupCaption(bpbOK));
}

// With gray allowed the cycle is unchecked, grayed, checked, unchecked. Without it the toggle
// alternates between checked and unchecked, and an editor loaded with "2" leaves the third state
// for checked.
TEST_F(CheckEdits, TogglingCyclesThroughGrayedOnlyWhenAllowed) {
  struct Case {
    bool AllowGrayed;
    const wchar_t* Start;
    std::vector<TdxCheckBoxState> After;
  } const cases[] = {
      {false, L"0", {cbsChecked, cbsUnchecked, cbsChecked}},
      {false, L"2", {cbsChecked, cbsUnchecked}},
      {true, L"0", {cbsGrayed, cbsChecked, cbsUnchecked, cbsGrayed}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "grayed " << c.AllowGrayed << " from " << UTF8Encode(c.Start));
    Edit->FAllowGrayed = c.AllowGrayed;
    Changes = 0;
    // The previous case's toggles left the flag set. Clearing it before the value is loaded lets
    // the check below show that loading does not set it either.
    Edit->SetEditModified(false);
    Edit->SetEditValue(c.Start);
    EXPECT_EQ(0, Changes);  // a host value fires nothing
    EXPECT_FALSE(Edit->GetEditModified());
    for (TdxCheckBoxState state : c.After) {
      Edit->Toggle();
      EXPECT_EQ(state, Edit->State());
    }
    EXPECT_EQ(static_cast<int>(c.After.size()), Changes);
    EXPECT_TRUE(Edit->GetEditModified());
    // The value was loaded as text but comes back as a 32-bit integer holding the state.
    EXPECT_EQ(Variant(static_cast<std::int32_t>(c.After.back())), Edit->GetEditValue());
  }
}

// The caption is matched without regard to case and rewritten in a fixed spelling: "true" on a
// checked box becomes "False" once the toggle unchecks it. Any other caption, such as "Yes", stays
// as it is.
TEST_F(CheckEdits, ATrueOrFalseCaptionFollowsTheUsersToggle) {
  struct Case {
    const wchar_t* Caption;
    const wchar_t* Start;
    const wchar_t* After;
  } const cases[] = {{L"true", L"1", L"False"}, {L"FALSE", L"0", L"True"}, {L"Yes", L"1", L"Yes"},
                     {L"True", L"1", L"False"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(UTF8Encode(c.Caption));
    Edit->SetText(c.Caption);
    Edit->SetEditValue(c.Start);
    Edit->Toggle();
    EXPECT_EQ(c.After, Edit->Text());
  }
  Edit->FAllowGrayed = true;
  Edit->SetText(L"False");
  Edit->SetEditValue(L"0");
  Edit->Toggle();  // grayed leaves the caption
  EXPECT_EQ(L"False", Edit->Text());
}

TEST_F(CheckEdits, SpaceHeldShowsThePushedBoxAndItsReleaseTogglesOnce) {
  testsupport::TUserHand hand;
  Host->EditCell(0);
  ASSERT_TRUE(testsupport::TakeKeyboard(Edit->Handle()));
  ASSERT_EQ(cbsUnchecked, Edit->State());
  testsupport::KeyDown(VK_SPACE);  // its character comes with it
  EXPECT_TRUE(Edit->Pressed());
  EXPECT_TRUE(static_cast<TdxCheckEditViewData&>(*Edit->CreateViewData(false)).Pressed);
  EXPECT_EQ(cbsUnchecked, Edit->State());
  // The toggle happens on release, so the character that came with the key down must not have
  // toggled as well; a double toggle would leave the box unchecked here.
  testsupport::KeyUp(VK_SPACE);
  EXPECT_FALSE(Edit->Pressed());
  EXPECT_EQ(cbsChecked, Edit->State());
  // The Space that started editing is handed on by the host as a character
  // alone, with no key down before it: sent by hand, as the host sends it.
  SendMessageW(Edit->Handle(), WM_CHAR, L' ', 0);
  EXPECT_EQ(cbsUnchecked, Edit->State());
  Edit->SetReadOnly(true);
  testsupport::PressKey(VK_SPACE);
  EXPECT_EQ(cbsUnchecked, Edit->State());
}

// The Space that made the host open the editor toggles once, through the
// character the host hands on; the same key still held down repeats into the
// editor and its release toggles nothing more. The next whole press toggles.
TEST_F(CheckEdits, TheSpaceThatOpenedTheEditorTogglesOnceHoweverLongItIsHeld) {
  // Zero repeats covers a short tap, where the editor sees only the handed-on character and the
  // release.
  for (const int repeats : {0, 1, 3}) {
    SCOPED_TRACE(testing::Message() << repeats << " repeats");
    testsupport::TUserHand hand;
    Host->EditCell(0);
    Edit->SetEditValue(L"0");
    Changes = 0;
    // The keyboard goes to the host first so that the key down lands there. It moves to the editor
    // only afterwards, which leaves the editor with a release whose press it never saw.
    ASSERT_TRUE(testsupport::TakeKeyboard(Host->Handle()));
    testsupport::KeyDown(VK_SPACE);  // reaches the host, which opens the editor for it
    testsupport::Settle();
    ASSERT_TRUE(testsupport::TakeKeyboard(Edit->Handle()));
    SendMessageW(Edit->Handle(), WM_CHAR, L' ', 1);  // handed on by the host, as it hands it on
    ASSERT_EQ(cbsChecked, Edit->State());
    for (int i = 0; i < repeats; ++i) testsupport::KeyDown(VK_SPACE);  // the key's own repeat
    testsupport::KeyUp(VK_SPACE);
    testsupport::Settle();
    EXPECT_EQ(cbsChecked, Edit->State());
    EXPECT_EQ(1, Changes);
    EXPECT_FALSE(Edit->Pressed());
    // A full press proves that ignoring the held key ended with its release: the box goes from
    // checked to unchecked and the count from 1 to 2.
    testsupport::PressKey(VK_SPACE);
    EXPECT_EQ(cbsUnchecked, Edit->State());
    EXPECT_EQ(2, Changes);
  }
}

// A box held down by Space comes up untoggled when the mode is cancelled or the
// focus goes elsewhere; the key's later release toggles nothing, and the next
// whole press in the editor toggles once.
TEST_F(CheckEdits, SpaceHeldThenInterruptedComesUpWithoutToggling) {
  auto* other = new TEdit(Form.get());
  other->SetParent(Form.get());
  other->SetBounds(150, 10, 100, 21);
  struct Row {
    const char* Name;
    std::function<void()> Interrupt;
  } const rows[] = {
      // As the library sends it when a modal window comes up.
      {"cancel mode", [&] { SendMessageW(Edit->Handle(), WM_CANCELMODE, 0, 0); }},
      {"the user clicks another control",
       [&] { testsupport::ClickAt(other->ClientToScreen(POINT{50, 10})); }},
      {"the program focuses another control", [&] { other->SetFocus(); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    testsupport::TUserHand hand;
    Host->EditCell(0);
    ASSERT_TRUE(testsupport::TakeKeyboard(Edit->Handle()));
    Edit->SetEditValue(L"0");
    Changes = 0;
    testsupport::KeyDown(VK_SPACE);
    // The box has to be down before the interruption, or the row would pass without testing
    // anything.
    ASSERT_TRUE(Edit->Pressed());
    row.Interrupt();
    testsupport::Settle();
    EXPECT_FALSE(Edit->Pressed());
    EXPECT_FALSE(static_cast<TdxCheckEditViewData&>(*Edit->CreateViewData(false)).Pressed);
    // After the two rows that move the focus, this release goes to the other control; after the
    // cancel it still reaches the editor, which must ignore it.
    testsupport::KeyUp(VK_SPACE);
    testsupport::Settle();
    EXPECT_EQ(cbsUnchecked, Edit->State());
    EXPECT_EQ(0, Changes);
    // Two of the rows took the focus away, so the editor must get it back before the next press.
    ASSERT_TRUE(testsupport::TakeKeyboard(Edit->Handle()));
    testsupport::PressKey(VK_SPACE);
    EXPECT_EQ(cbsChecked, Edit->State());
    EXPECT_EQ(1, Changes);
    EXPECT_FALSE(Edit->Pressed());
  }
}

// A toggle whose change handler closes the editor, or moves it to the next
// cell, leaves that edit alone: not modified, and a single-click host hears
// no Enter for it.
TEST_F(CheckEdits, AToggleWhoseChangeHandlerClosesTheEditorOrMovesItLeavesThatEditAlone) {
  Host->FSingleClickCheckEdit = true;
  for (const bool nextCell : {false, true}) {
    SCOPED_TRACE(nextCell ? "edits the next cell" : "closes the editor");
    testsupport::TUserHand hand;
    // The cells are refilled so that the second pass starts from the same values, whatever the
    // first edit wrote back.
    Host->Cells = {L"0", L"1", L"2"};
    Host->EditCell(0);
    ASSERT_TRUE(testsupport::TakeKeyboard(Edit->Handle()));
    int changes = 0;
    // This handler replaces the fixture's counter and counts into the local variable, so it has to
    // be detached before that variable goes out of scope at the end of the pass.
    Edit->OnChange = Host->EndEditAtFirstChange(changes, nextCell);
    Host->KeysDown.clear();
    testsupport::PressKey(VK_SPACE);
    Edit->OnChange = nullptr;
    EXPECT_EQ(1, changes);
    EXPECT_EQ(0, std::count(Host->KeysDown.begin(), Host->KeysDown.end(), WORD(VK_RETURN))) << "no Enter";
    EXPECT_FALSE(Edit->GetEditModified()) << "no editor is left modified";
    // When the handler moved on to the next cell, that edit is still open and is closed here so
    // the next pass starts without one.
    if (Host->EditingCell >= 0) Host->CloseEditor();
  }
}

TEST_F(CheckEdits, ASingleClickHostGetsEnterAfterTheToggleAndOnlyAClickOnTheBoxCounts) {
  Host->FSingleClickCheckEdit = true;
  Host->EditCell(0);
  const RECT client = Edit->ClientRect();
  RECT text = client, box{};
  // The box position comes from the class's own layout routine, so the clicks stay on target
  // whatever check size the system reports.
  TdxInplaceCheckEditClass::CalcCheckRects(StandardCheckWidth(), StandardCheckHeight(), TAlignment::taLeftJustify,
                                           text, box);
  Host->KeysDown.clear();
  Edit->MouseClick(client.right - 3, box.top + 1);  // beside the box
  EXPECT_EQ(cbsUnchecked, Edit->State());
  Edit->MouseClick(box.left + 1, box.top + 1);
  EXPECT_EQ(cbsChecked, Edit->State());
  // Exactly one Enter is recorded for both clicks, which also shows that the click beside the box
  // sent none.
  EXPECT_EQ(std::vector<WORD>{VK_RETURN}, Host->KeysDown);
}

// The user's quick second click on the box toggles it again, as a slow one
// does. The editor raises no click events, so an OnDblClick handler hears
// nothing and takes no press away.
TEST_F(CheckEdits, AQuickSecondClickOnTheBoxTogglesItAgain) {
  Host->EditCell(0);
  RECT text = Edit->ClientRect(), box{};
  TdxInplaceCheckEditClass::CalcCheckRects(StandardCheckWidth(), StandardCheckHeight(), TAlignment::taLeftJustify,
                                           text, box);
  // The hand clicks in screen coordinates, so the middle of the box is converted from the editor's
  // client area.
  const POINT onBox = Edit->ClientToScreen(POINT{(box.left + box.right) / 2, (box.top + box.bottom) / 2});
  for (const bool handler : {false, true}) {
    SCOPED_TRACE(handler ? "with OnDblClick" : "without OnDblClick");
    int dblClicks = 0;
    Edit->OnDblClick = nullptr;
    if (handler) Edit->OnDblClick = [&](TObject*) { ++dblClicks; };
    Edit->SetEditValue(L"0");
    Changes = 0;
    {
      testsupport::TUserHand hand;
      ASSERT_TRUE(testsupport::ClickTwiceQuicklyAt(onBox, onBox)) << "the system made the second press a double click";
    }
    // Two toggles bring the box back to unchecked, the same state as no toggle at all; only the
    // count of 2 tells them apart.
    EXPECT_EQ(2, Changes);
    EXPECT_EQ(cbsUnchecked, Edit->State());
    EXPECT_EQ(0, dblClicks);
  }
  // The last handler captured a variable local to the loop by reference, so it must not stay
  // attached.
  Edit->OnDblClick = nullptr;
}

// For an enabled box in state 2, the null style picks the look: plain three-state, inactive or
// checked. A disabled box uses the three-state frame even when unchecked, and in state 2 it gains
// the pushed and checked flags.
TEST(CheckEditClass, FrameControlFlagsAndStripImagesByState) {
  struct Flags {
    int State;
    TdxShowNullFieldStyle Null;
    bool Pressed, Enabled;
    UINT Expected;
  } const flags[] = {
      {0, nsGrayedChecked, false, true, 0},
      {1, nsGrayedChecked, true, true, DFCS_CHECKED | DFCS_PUSHED},
      {2, nsUnchecked, false, true, DFCS_BUTTON3STATE},
      {2, nsInactive, false, true, DFCS_BUTTON3STATE | DFCS_INACTIVE},
      {2, nsGrayedChecked, false, true, DFCS_BUTTON3STATE | DFCS_CHECKED},
      {2, nsInactive, false, false, DFCS_BUTTON3STATE | DFCS_PUSHED | DFCS_CHECKED},
      {0, nsInactive, false, false, DFCS_BUTTON3STATE | DFCS_PUSHED | DFCS_INACTIVE},
  };
  for (const Flags& f : flags) {
    SCOPED_TRACE(testing::Message() << "state " << f.State << " null " << f.Null << " enabled " << f.Enabled);
    EXPECT_EQ(f.Expected, TdxInplaceCheckEditClass::FrameControlFlags(f.State, f.Null, f.Pressed, f.Enabled));
  }
  // In a six-image strip the pressed images follow the three normal ones, so pressed and checked
  // gives 3 + 1 = 4. A three-image strip has no pressed set and falls back to 1. The index is not
  // clamped to the count: grayed gives 2 even for a count of 1.
  EXPECT_EQ(4, TdxInplaceCheckEditClass::GlyphIndex(cbsChecked, true, 6));
  EXPECT_EQ(1, TdxInplaceCheckEditClass::GlyphIndex(cbsChecked, true, 3));
  EXPECT_EQ(2, TdxInplaceCheckEditClass::GlyphIndex(cbsGrayed, false, 1));
}

TEST(CheckEditClass, AGlyphStripSizesTheBoxAndThePressedCheckedImageIsDrawn) {
  TBitmap strip;
  MakeStrip(strip, 6);
  int w = 0, h = 0;
  // The width is that of one image, not of the strip: 78 / 6 = 13.
  EXPECT_TRUE(TdxInplaceCheckEditClass::CalcCheckSize(&strip, 6, w, h));
  EXPECT_EQ(13, w);
  EXPECT_EQ(13, h);
  // A count of zero means no usable glyph, so the call returns false and yields the standard check
  // size.
  EXPECT_FALSE(TdxInplaceCheckEditClass::CalcCheckSize(&strip, 0, w, h));
  EXPECT_EQ(StandardCheckWidth(), w);
  for (int count : {6, 3}) {
    SCOPED_TRACE(count);
    MakeStrip(strip, count);
    TBitmap canvas;
    MakeBitmap(canvas, 60, 20, clWhite);
    auto vd = CellViewData(TdxInplaceCheckEditClass::Instance(), RECT{0, 0, 60, 20}, bts3D);
    auto& data = static_cast<TdxCheckEditViewData&>(*vd);
    data.Glyph = &strip;
    data.GlyphCount = count;
    data.Pressed = true;
    data.Data = L"1";
    data.Caption = L"x";
    RECT r{0, 0, 60, 20};
    TdxInplaceCheckEditClass::Instance().DrawClientArea(canvas.Canvas().Handle(), r, data, false);
    // The box starts at x = 2 and is centred between 2 and 18, which gives a top of 33 / 2 - 13 /
    // 2 = 3 in whole pixels. The first sample, (8, 9), is therefore the middle of the image and
    // the second, (2, 15), its bottom-left pixel.
    const int top = (2 + 18 - 13) / 2;
    EXPECT_EQ(kStripColors[count == 6 ? 4 : 1], Pixel(canvas, 2 + 6, top + 6));
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), Pixel(canvas, 2, top + 12));  // the transparent pixel shows the brush
  }
}

TEST(CheckEditClass, EveryButtonStyleDrawsTheBoxInsideItsRectangle) {
  for (TdxEditButtonViewStyle style : {bts3D, btsFlat, btsSimple, btsHotFlat, btsDefault}) {
    SCOPED_TRACE(style);
    // A fresh canvas for each style keeps ink from the previous one out of the checks.
    TBitmap canvas;
    MakeBitmap(canvas, 60, 24, clWhite);
    auto vd = CellViewData(TdxInplaceCheckEditClass::Instance(), RECT{0, 0, 60, 24}, style);
    vd->Alignment = TAlignment::taCenter;
    vd->Data = L"1";
    RECT r{0, 0, 60, 24};
    TdxInplaceCheckEditClass::Instance().DrawClientArea(canvas.Canvas().Handle(), r, *vd, false);
    RECT text = r, box{};
    TdxInplaceCheckEditClass::CalcCheckRects(StandardCheckWidth(), StandardCheckHeight(), TAlignment::taCenter, text,
                                             box);
    EXPECT_TRUE(HasInk(canvas, box, GetSysColor(COLOR_WINDOW)));
    RECT outside{box.right + 1, 0, 60, 24};
    EXPECT_FALSE(HasInk(canvas, outside, GetSysColor(COLOR_WINDOW)));
    HRGN clip = CreateRectRgn(0, 0, 0, 0);
    // GetClipRgn returns 0 when the canvas has no clip region, but it still needs an existing
    // region to write to, hence the empty one made above.
    EXPECT_EQ(0, GetClipRgn(canvas.Canvas().Handle(), clip));  // the clip is put back
    DeleteObject(clip);
  }
}

TEST_F(CheckEdits, ReadOnlyHidesTheCaptionAndTheBoxAloneActivatesAndSetsTheMinimumHeight) {
  Edit->SetText(L"Caption");
  EXPECT_EQ(L"Caption", static_cast<TdxCheckEditViewData&>(*Edit->CreateViewData(false)).Caption);
  Edit->SetReadOnly(true);
  EXPECT_TRUE(static_cast<TdxCheckEditViewData&>(*Edit->CreateViewData(false)).Caption.empty());

  const auto& cls = TdxInplaceCheckEditClass::Instance();
  const RECT cell{0, 0, 100, 20};
  // The same centring formula as the drawing uses: a 13-pixel box in this 20-pixel cell starts at
  // (20 - 13) / 2 = 3.
  const int boxTop = (2 + 18 - StandardCheckHeight()) / 2;
  EXPECT_TRUE(cls.DoesEditorNeedActivating(cell, TAlignment::taLeftJustify, 3, boxTop + 1));
  // The point is level with the box but well to its right, so it is the horizontal miss that keeps
  // the editor from activating.
  EXPECT_FALSE(cls.DoesEditorNeedActivating(cell, TAlignment::taLeftJustify, 50, boxTop + 1));
  EXPECT_TRUE(cls.DoesEditorNeedActivating(cell, TAlignment::taRightJustify, 95, boxTop + 1));

  auto vd = CellViewData(cls, RECT{0, 0, 100, 20}, bts3D);
  EXPECT_GE(cls.GetMinHeight(*vd), StandardCheckHeight());
  TBitmap tall;
  MakeBitmap(tall, 60, 40, clWhite);
  static_cast<TdxCheckEditViewData&>(*vd).Glyph = &tall;
  // The minimum height follows the glyph even when it is taller than the cell, here 40 against 20.
  EXPECT_EQ(40, cls.GetMinHeight(*vd));
}

}  // namespace exeditors_test
