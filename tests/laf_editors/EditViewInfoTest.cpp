// Windowless editors: button layout, the buttons-only share of spare width,
// button states under the mouse, hint parts, and pixels of painted buttons.
#include "CustomEditTest.h"
#include "cxEditViewInfo.h"
#include "dxOffice11.h"

#include <tuple>

using namespace tvk;

namespace laf_editors_test {

namespace {

// RECT has no operator== and gtest would print it as raw bytes. A tuple of its sides compares by
// value and, when a test fails, prints left, top, right and bottom in that order.
std::tuple<LONG, LONG, LONG, LONG> Sides(const RECT& R) { return {R.left, R.top, R.right, R.bottom}; }

// Properties, a stand-alone classic style (no theme) and a canvas to lay out on.
struct TEditor {
  // Both style settings are made before any layout because the expected rectangles count on them:
  // a non-native look and an opaque border, where ebsSingle takes one pixel on each side.
  TEditor() : Properties(nullptr), Styles(nullptr, ContainerStyleClassOf<TcxEditStyle>()), Bitmap(200, 40) {
    Style().LookAndFeel()->SetNativeStyle(false);
    Style().SetTransparentBorder(false);
  }
  // The cast holds because the constructor passes TcxEditStyle as the container's style class.
  // Change one and the other must follow, or the cast is undefined behaviour.
  TcxEditStyle& Style() { return *static_cast<TcxEditStyle*>(Styles.Style()); }
  // Call order gives the index that ViewInfo.Button() uses later. A width of 0 leaves the width to
  // the content, as the glyph button in the edit size test shows.
  TcxEditButton* AddButton(int AWidth, TcxEditButtonKind AKind = bkDown) {
    TcxEditButton* button = Properties.Buttons().Add();
    button->SetWidth(AWidth);
    button->SetKind(AKind);
    return button;
  }
  // Each call builds new view data, so changes made to Properties, the style or Focused since the
  // last call take effect, while ViewInfo is kept and laid out again in place. The default point
  // lies outside the bounds the tests pass, so no button is hot.
  void Calculate(const RECT& ABounds, POINT P = {-1, -1}, TcxMouseButton AButton = cxmbNone, TShiftState AShift = 0,
                 bool AInplace = false) {
    TcxCustomEditViewData data(Properties, Style(), AInplace);
    data.Focused = Focused;
    data.Bounds = ABounds;  // as laid out before: the mouse's state is taken against these
    data.CalculateEx(Bitmap.cxCanvas(), ABounds, P, AButton, AShift, ViewInfo, true);
  }
  bool Focused = false;  // the editor laid out as the active one
  TcxCustomEditProperties Properties;
  TcxContainerStyles Styles;
  TcxBitmap Bitmap;
  TcxCustomEditViewInfo ViewInfo;
};

}  // namespace

using EditViewInfo = EditorsUnits;

TEST_F(EditViewInfo, RightButtonsArePlacedFromTheLastItemInsideTheBorder) {
  TEditor editor;
  editor.Style().SetBorderStyle(ebsSingle);
  editor.AddButton(20);
  editor.AddButton(17);
  // The single border takes one pixel a side, leaving 1..99. From the right, the 17-wide button
  // starts at 99 - 17 = 82, the 20-wide one at 82 - 20 = 62, and the client area ends there.
  editor.Calculate(RECT{0, 0, 100, 20});
  ASSERT_EQ(2, editor.ViewInfo.ButtonCount());
  EXPECT_EQ(Sides(RECT{1, 1, 99, 19}), Sides(editor.ViewInfo.BorderRect));
  EXPECT_EQ(Sides(RECT{82, 1, 99, 19}), Sides(editor.ViewInfo.Button(1).Bounds)) << "the last item at the right";
  EXPECT_EQ(Sides(RECT{62, 1, 82, 19}), Sides(editor.ViewInfo.Button(0).Bounds));
  EXPECT_EQ(62, editor.ViewInfo.ClientRect.right);
  EXPECT_TRUE(editor.ViewInfo.Button(1).Data.Rightmost);
  EXPECT_TRUE(editor.ViewInfo.Button(0).Data.Leftmost);

  // Too little room: the bounds keep their width, the visible part is cut.
  editor.Calculate(RECT{0, 0, 30, 20});
  // The inside now ends at 29, so the last button starts at 29 - 17 = 12. The first one runs from
  // 12 - 20 = -8 to 12, and cutting it at the border's inner edge, 1, leaves 11 visible pixels.
  EXPECT_EQ(12, editor.ViewInfo.Button(1).Bounds.left);
  EXPECT_EQ(17, editor.ViewInfo.Button(1).Bounds.right - editor.ViewInfo.Button(1).Bounds.left);
  EXPECT_EQ(20, editor.ViewInfo.Button(0).Bounds.right - editor.ViewInfo.Button(0).Bounds.left);
  EXPECT_EQ(11, editor.ViewInfo.Button(0).VisibleBounds.right - editor.ViewInfo.Button(0).VisibleBounds.left);
}

TEST_F(EditViewInfo, ButtonsOnlyShareTheSpareWidthThreeThreeFour) {
  TEditor editor;
  editor.Style().SetBorderStyle(ebsNone);
  editor.Properties.SetButtonsViewStyle(bvsButtonsOnly);
  for (int i = 0; i < 3; ++i) editor.AddButton(20);
  // Without a border all 70 pixels go to the buttons. Three times 20 is 60, which leaves 10: each
  // button gets 10 / 3 = 3, and the 1 left over goes to the first, so 24 + 23 + 23 = 70.
  editor.Calculate(RECT{0, 0, 70, 20});
  ASSERT_EQ(3, editor.ViewInfo.ButtonCount());
  const int widths[] = {24, 23, 23};  // the first visible button takes the remainder
  for (int i = 0; i < 3; ++i) {
    const RECT& b = editor.ViewInfo.Button(i).Bounds;
    EXPECT_EQ(widths[i], b.right - b.left) << i;
  }
  EXPECT_EQ(editor.ViewInfo.Button(1).Bounds.left, editor.ViewInfo.Button(0).Bounds.right) << "no gap";
}

TEST_F(EditViewInfo, ButtonStatesFollowPointButtonAndShift) {
  TEditor editor;
  editor.Style().SetBorderStyle(ebsSingle);
  editor.AddButton(20);
  // The button spans 79..99 inside the border, so the first point is on it and the second is in
  // the client area.
  const POINT over{90, 10}, outside{10, 10};
  // The state depends on both the mouse button of the event and the buttons held in Shift. Left
  // held in Shift alone still presses, as in a move with the button down, while the right button
  // over the item gives ebsNormal, not ebsSelected.
  const struct {
    POINT P;
    TcxMouseButton Button;
    TShiftState Shift;
    TcxEditButtonState State;
  } cases[] = {
      {over, cxmbNone, 0, ebsSelected},
      {over, cxmbLeft, ssLeft, ebsPressed},
      {over, cxmbNone, ssLeft, ebsPressed},  // still down
      {outside, cxmbNone, 0, ebsNormal},
      {over, cxmbRight, ssRight, ebsNormal},
      {over, cxmbNone, ssShift, ebsSelected},  // the keys are masked away
  };
  // The rows share one editor, so their order tests something too: the fourth row finds the button
  // pressed by the third and must bring it back to normal.
  for (const auto& c : cases) {
    editor.Calculate(RECT{0, 0, 100, 20}, c.P, c.Button, c.Shift);
    EXPECT_EQ(c.State, editor.ViewInfo.Button(0).Data.State) << c.P.x << " " << c.Button << " " << c.Shift;
  }
  // This comes after the loop because the button stays disabled. The point and mouse button are
  // those of the row that gave ebsPressed, so being disabled wins over being pressed.
  editor.Properties.Buttons().Items(0)->SetEnabled(false);
  editor.Calculate(RECT{0, 0, 100, 20}, over, cxmbLeft, ssLeft);
  EXPECT_EQ(ebsDisabled, editor.ViewInfo.Button(0).Data.State);
  // Part indexes are the button's index from 0 up, -1 for the editor's inside beside the buttons
  // and -2 for the border or beyond. A disabled button still counts as a part.
  EXPECT_EQ(0, editor.ViewInfo.GetPartIndexAt(over));
  EXPECT_EQ(-1, editor.ViewInfo.GetPartIndexAt(outside));
  EXPECT_EQ(-2, editor.ViewInfo.GetPartIndexAt(POINT{0, 0})) << "on the border, outside the frame's inside";
}

TEST_F(EditViewInfo, HideInactiveShowsNoButtonsUntilActive) {
  TEditor editor;
  editor.Style().SetButtonTransparency(ebtHideInactive);
  editor.AddButton(20);
  editor.Calculate(RECT{0, 0, 100, 20});
  // ButtonCount counts the buttons laid out, not the items in Properties. The item is still there,
  // and the next layout has to bring its view info back.
  EXPECT_EQ(0, editor.ViewInfo.ButtonCount());
  editor.Focused = true;
  editor.Calculate(RECT{0, 0, 100, 20});
  EXPECT_EQ(1, editor.ViewInfo.ButtonCount()) << "the active editor shows them";
}

TEST_F(EditViewInfo, ButtonTransparencyHidesOrClearsTheButtonsByTheEditorsState) {
  enum TState { kNormal, kHot, kActive };
  // The hiding modes take the button out of the count, while the clearing modes keep it and set
  // Transparent. Being hot is enough for ebtHideUnselected but not for ebtHideInactive. In rows
  // with 0 buttons the Transparent column is not checked.
  const struct {
    TcxEditButtonTransparency Transparency;
    TState State;
    int Buttons;
    bool Transparent;
  } cases[] = {
      {ebtNone, kNormal, 1, false},          {ebtNone, kActive, 1, false},
      {ebtInactive, kNormal, 1, true},       {ebtInactive, kHot, 1, false},     {ebtInactive, kActive, 1, false},
      {ebtAlways, kNormal, 1, true},         {ebtAlways, kActive, 1, true},
      {ebtHideInactive, kHot, 0, false},     {ebtHideInactive, kActive, 1, false},
      {ebtHideUnselected, kNormal, 0, false}, {ebtHideUnselected, kHot, 1, false},
      {ebtHideUnselected, kActive, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "transparency " << c.Transparency << " state " << c.State);
    // A new editor for each row, since AddButton on a shared one would add to the buttons of the
    // rows before and break the counts.
    TEditor editor;
    editor.Style().SetButtonTransparency(c.Transparency);
    editor.AddButton(20);
    editor.Focused = c.State == kActive;
    // The hot point is in the text area, away from the button at the right, so it is the editor
    // being hot that counts here, not the button.
    editor.Calculate(RECT{0, 0, 100, 20}, c.State == kHot ? POINT{10, 10} : POINT{-1, -1});
    ASSERT_EQ(c.Buttons, editor.ViewInfo.ButtonCount());
    if (c.Buttons > 0) {
      EXPECT_EQ(c.Transparent, editor.ViewInfo.Button(0).Data.Transparent);
    }
  }
}

TEST_F(EditViewInfo, ADisabledEllipsisDrawsItsDotsTwice) {
  TEditor editor;
  editor.Style().SetBorderStyle(ebsSingle);
  editor.Style().SetButtonStyle(btsFlat);
  TcxEditButton* button = editor.AddButton(24, bkEllipsis);
  button->SetEnabled(false);
  editor.Calculate(RECT{0, 0, 100, 20});
  TcxCanvas& canvas = editor.Bitmap.cxCanvas();
  // The fill covers the whole bitmap, so that no pixel from before can be taken for a painted one.
  canvas.FillRect(RECT{0, 0, 200, 40}, clWhite);
  editor.ViewInfo.Paint(canvas);
  const TcxEditButtonViewInfo& info = editor.ViewInfo.Button(0);
  // clBtnShadow and clBtnHighlight name system colours, while GetPixel returns plain RGB values,
  // so they are resolved before the comparison.
  const COLORREF shadow = ColorToRGB(clBtnShadow), highlight = ColorToRGB(clBtnHighlight);
  int shadows = 0, highlights = 0;
  // Two pixels are left out on each side, to keep the button's own edges, which may use the same
  // colours, out of the count.
  for (int y = info.Bounds.top + 2; y < info.Bounds.bottom - 2; ++y)
    for (int x = info.Bounds.left + 2; x < info.Bounds.right - 2; ++x) {
      const COLORREF pixel = GetPixel(canvas.Handle(), x, y);
      shadows += pixel == shadow;
      highlights += pixel == highlight;
    }
  EXPECT_EQ(3 * 2 * 2, shadows) << "three 2 x 2 dots in the shadow colour";
  // This is a lower bound because the shadow dots, counted whole above, cover part of the
  // highlight beneath them.
  EXPECT_GE(highlights, 3) << "their highlight one pixel down and right shows";
}

namespace {

// A visible window off the screen whose update region a test reads.
struct TPaintWindow {
  // The window must be visible, since Windows keeps no update region for a hidden one. As a popup
  // without a border its client area is the full 300 x 100.
  TPaintWindow() {
    Handle = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, -3000, -3000, 300, 100, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
  }
  ~TPaintWindow() { DestroyWindow(Handle); }
  // The destructor destroys the window, so a copy would destroy the same handle a second time.
  TPaintWindow(const TPaintWindow&) = delete;
  TPaintWindow& operator=(const TPaintWindow&) = delete;
  // The box of what is invalid, then valid again.
  RECT TakeUpdateRect() {
    RECT r{};
    GetUpdateRect(Handle, &r, FALSE);
    ValidateRect(Handle, nullptr);
    return r;
  }
  HWND Handle;
};

// It adds no behaviour to its base. Its own class name is what lets the hint test tell which class
// the shared window was made from.
class TOwnHintWindow : public THintWindow {
public:
  TVK_CLASS(TOwnHintWindow, THintWindow)
  using THintWindow::THintWindow;
};

}  // namespace

TEST_F(EditViewInfo, RepaintInvalidatesWhatChanged) {
  TEditor editor;
  editor.Style().SetBorderStyle(ebsSingle);
  editor.AddButton(20);
  TPaintWindow window;
  ASSERT_NE(nullptr, window.Handle);
  // A new visible window starts out wholly invalid. Without this call that area would be mixed
  // into the first result.
  window.TakeUpdateRect();
  // The bounds are off the origin on purpose: the view info's rectangles start at the editor's
  // corner and the update region at the window's, so a forgotten offset shows up.
  const RECT bounds{10, 5, 110, 25};
  TcxCustomEditViewData data(editor.Properties, editor.Style(), false);
  data.CalculateEx(editor.Bitmap.cxCanvas(), bounds, POINT{-1, -1}, cxmbNone, 0, editor.ViewInfo, false);

  // The result does not say whether something was invalidated. It is false here, where the whole
  // editor is, and true further down, where just a button changed its state.
  EXPECT_FALSE(editor.ViewInfo.Repaint(window.Handle, nullptr));
  EXPECT_EQ(Sides(bounds), Sides(window.TakeUpdateRect())) << "without a previous state: all of it";

  TcxCustomEditViewInfo previous;
  previous.Assign(&editor.ViewInfo);
  ASSERT_EQ(1, previous.ButtonCount());
  EXPECT_FALSE(editor.ViewInfo.Repaint(window.Handle, &previous));
  const RECT none = window.TakeUpdateRect();
  EXPECT_TRUE(IsRectEmpty(&none)) << "nothing changed";

  // The mouse over the button: only the button repaints.
  data.CalculateEx(editor.Bitmap.cxCanvas(), bounds, POINT{100, 15}, cxmbNone, 0, editor.ViewInfo, true);
  ASSERT_EQ(ebsSelected, editor.ViewInfo.Button(0).Data.State);
  // The mouse can change the editor's own state as well as the button's. Making the two equal
  // leaves the button's change to stand alone in the update region.
  previous.ContainerState = editor.ViewInfo.ContainerState;
  EXPECT_TRUE(editor.ViewInfo.Repaint(window.Handle, &previous));
  // The button is at 79, 1, 99, 19 within the editor, so in the window it is expected at 89, 6,
  // 109, 24.
  EXPECT_EQ(Sides(OffsetRectBy(editor.ViewInfo.Button(0).Bounds, 10, 5)), Sides(window.TakeUpdateRect()));

  // A new border colour: the frame.
  previous.Assign(&editor.ViewInfo);
  previous.BorderColor = clRed;
  EXPECT_FALSE(editor.ViewInfo.Repaint(window.Handle, &previous));
  EXPECT_EQ(Sides(bounds), Sides(window.TakeUpdateRect()));
  EXPECT_FALSE(editor.ViewInfo.Repaint(nullptr, &previous)) << "nothing without a window";
}

TEST_F(EditViewInfo, HintsComeFromTheButtonUnderThePoint) {
  TEditor editor;
  editor.Style().SetBorderStyle(ebsSingle);
  editor.AddButton(20)->SetHint(L"Save|Saves the file");
  const RECT bounds{10, 5, 110, 25};
  TcxCustomEditViewData data(editor.Properties, editor.Style(), false);
  // This layout has the mouse outside. The hint below must therefore come from the point passed to
  // NeedShowHint, not from a button that is already hot.
  data.CalculateEx(editor.Bitmap.cxCanvas(), bounds, POINT{-1, -1}, cxmbNone, 0, editor.ViewInfo, false);
  RECT textRect{};
  // The results start with values the call must not leave behind, so one that never writes them
  // fails the checks.
  bool multiLine = true;
  WideString text = L"x";
  const POINT overButton{100, 15};
  ASSERT_TRUE(editor.ViewInfo.NeedShowHint(editor.Bitmap.cxCanvas(), overButton, textRect, multiLine, text));
  EXPECT_EQ(L"Save", text) << "the short hint";
  EXPECT_FALSE(multiLine);
  EXPECT_EQ(overButton.x, textRect.left);
  EXPECT_EQ(overButton.y + GetCurrentCursorSize().cy, textRect.top) << "below the cursor";
  EXPECT_GT(textRect.right - textRect.left, 0);

  struct TCase {
    POINT P;
    int Part;
  };
  // Less the editor's corner (10, 5), the points become (40, 10) in the text area, (0, 0) on the
  // frame and (190, 10) past the right edge at 100.
  const TCase outside[] = {{{50, 15}, -1}, {{10, 5}, -2}, {{200, 15}, -2}};
  for (const TCase& c : outside) {
    // GetPartIndexAt takes a point relative to the editor, NeedShowHint one in the window, so the
    // offset is taken off here and not in the next call.
    EXPECT_EQ(c.Part, editor.ViewInfo.GetPartIndexAt(POINT{c.P.x - 10, c.P.y - 5}));
    EXPECT_FALSE(editor.ViewInfo.NeedShowHint(editor.Bitmap.cxCanvas(), c.P, textRect, multiLine, text));
    // The first row finds text and rectangle still filled by the successful call above, so a
    // refusal has to clear them itself.
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(IsRectEmpty(&textRect));
  }

  // The shared hint window follows the current hint-window class.
  THintWindow* window = cxEditHintWindow();
  ASSERT_NE(nullptr, window);
  EXPECT_EQ(window, cxEditHintWindow());
  // From here the window is asked for anew each time. The earlier pointer is not used again,
  // because a change of class brings another window.
  SetHintWindowClass(ComponentClassOf<TOwnHintWindow>());
  EXPECT_STREQ(L"TOwnHintWindow", cxEditHintWindow()->ClassName().c_str());
  // The class is a setting shared by the whole program, so this also restores it for the tests
  // that follow.
  SetHintWindowClass(nullptr);
  EXPECT_STREQ(L"THintWindow", cxEditHintWindow()->ClassName().c_str());
}

TEST_F(EditViewInfo, EditSizesAddTheFrameButtonsAndContent) {
  TEditor editor;
  editor.Style().SetBorderStyle(ebsSingle);
  TcxCanvas& canvas = editor.Bitmap.cxCanvas();
  // Starting from -1 shows that the call wrote the 0 expected below.
  SIZE minContent{-1, -1};
  EXPECT_EQ(2, editor.Properties.GetEditConstantPartSize(canvas, editor.Style(), false, {}, minContent).cx);
  EXPECT_EQ(0, minContent.cy);
  SIZE size = editor.Properties.GetEditSize(canvas, editor.Style(), false, Variant(), {});
  EXPECT_EQ(2, size.cx) << "the base class has no content";
  EXPECT_EQ(2, size.cy);

  // A tall glyph needs room: its height, the buttons' frame and the button border.
  TcxEditButton* button = editor.AddButton(0, bkGlyph);
  button->Glyph()->SetSize(10, 30);
  size = editor.Properties.GetEditSize(canvas, editor.Style(), false, Variant(), {});
  // Two for the frame, 10 for the glyph and 4 around it. The button's own width is 0, so the glyph
  // decides.
  EXPECT_EQ(2 + 10 + 4, size.cx);
  // The vertical allowance is asked of the library because it depends on the canvas. The other
  // terms are fixed pixels around the 30 of the glyph.
  EXPECT_EQ(2 + 30 + 2 + GetEditButtonVertAllowance(canvas, btsHotFlat, false) - 2, size.cy);

  // Buttons only: the text height plus the content correction.
  editor.Properties.SetButtonsViewStyle(bvsButtonsOnly);
  const SIZE content = editor.Properties.GetEditContentSize(canvas, editor.Style(), false, Variant(), {});
  // The expected height is measured on this same canvas, so the style's font has to be selected
  // first. Otherwise the text height would be that of another font.
  editor.Bitmap.cxCanvas().Font().Assign(*editor.Style().GetVisibleFont());
  EXPECT_EQ(0, content.cx);
  EXPECT_EQ(1 + 3 + 0 + GetDCTextHeight(canvas.Canvas()->StateHandle()), content.cy);
}

TEST_F(EditViewInfo, AnOffice11GradientButtonFillsWithTheSchemeGradient) {
  TEditor editor;
  editor.Style().SetBorderStyle(ebsSingle);
  editor.Style().SetButtonStyle(btsOffice11);
  editor.AddButton(20, bkText);
  TcxCanvas& canvas = editor.Bitmap.cxCanvas();
  // Both calls paint the same bitmap, so each one lays out and clears again before painting.
  // Otherwise the second result could hold pixels of the first.
  const auto paintedColumn = [&](bool AGradient) {
    editor.Style().SetGradientButtons(AGradient);
    editor.Calculate(RECT{0, 0, 100, 30});
    canvas.FillRect(RECT{0, 0, 200, 40}, clWhite);
    editor.ViewInfo.Paint(canvas);
    const RECT& b = editor.ViewInfo.Button(0).Bounds;
    // The button spans 1..29 in height, so the samples are at y 4 and 25. Each has three rows
    // between it and the button's edge, which keeps the border out of the comparison.
    return std::pair<COLORREF, COLORREF>{GetPixel(canvas.Handle(), b.left + 3, b.top + 3),
                                         GetPixel(canvas.Handle(), b.left + 3, b.bottom - 4)};
  };
  const auto flat = paintedColumn(false);
  EXPECT_EQ(flat.first, flat.second) << "a flat fill";
  const auto gradient = paintedColumn(true);
  EXPECT_NE(gradient.first, gradient.second) << "top and bottom differ";
  // This ties the result to the scheme: top and bottom differ exactly when its colours 1 and 2 do.
  EXPECT_EQ(ColorToRGB(Office11SchemeColor(1)) != ColorToRGB(Office11SchemeColor(2)), gradient.first != gradient.second);
}

TEST_F(EditViewInfo, DefaultPopupBorderTable) {
  struct TCase {
    bool Inplace;
    TcxEditBorderStyle Border;
    bool Buttons;
    TcxEditButtonStyle FirstButton;
    TcxLookAndFeelKind Kind;
    TcxEditPopupBorderStyle Expected;
  };
  // In place, the look and feel's kind decides. Otherwise a border decides, and just ebsFlat gives
  // a flat popup, even beside a bts3D button. With no border the first button's style decides, and
  // with no buttons either the result is epbsFlat.
  const TCase cases[] = {
      {true, ebsNone, true, btsFlat, lfFlat, epbsFlat},
      {true, ebs3D, true, btsFlat, lfStandard, epbsFrame3D},
      {true, ebsNone, false, btsDefault, lfUltraFlat, epbsSingle},
      {true, ebsNone, false, btsDefault, lfOffice11, epbsSingle},
      {false, ebsNone, false, btsDefault, lfStandard, epbsFlat},
      {false, ebsSingle, true, btsFlat, lfStandard, epbsSingle},
      {false, ebsThick, true, btsFlat, lfFlat, epbsSingle},
      {false, ebsFlat, true, bts3D, lfStandard, epbsFlat},
      {false, ebs3D, true, btsFlat, lfFlat, epbsSingle},
      {false, ebsUltraFlat, false, btsFlat, lfFlat, epbsSingle},
      {false, ebsOffice11, true, btsFlat, lfFlat, epbsSingle},
      {false, ebsNone, true, btsDefault, lfFlat, epbsFrame3D},  // by the button's kind, not the look and feel's
      {false, ebsNone, true, bts3D, lfFlat, epbsFrame3D},
      {false, ebsNone, true, btsSimple, lfStandard, epbsFlat},
      {false, ebsNone, true, btsHotFlat, lfStandard, epbsFlat},
      {false, ebsNone, true, btsUltraFlat, lfStandard, epbsSingle},
      {false, ebsNone, true, btsOffice11, lfStandard, epbsSingle},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(c.Expected, TcxCustomEditViewData::DefaultPopupBorderStyle(c.Inplace, c.Border, c.Buttons, c.FirstButton,
                                                                         c.Kind))
        << c.Inplace << " " << c.Border << " " << c.Buttons << " " << c.FirstButton << " " << int(c.Kind);

  // Without an editor the style's value stands.
  TEditor editor;
  editor.Calculate(RECT{0, 0, 100, 20});
  // The view info here was laid out from bare view data, so epbsDefault is not resolved. The next
  // test uses real editors for that.
  EXPECT_EQ(epbsDefault, editor.ViewInfo.PopupBorderStyle);
}

TEST_F(EditViewInfo, AnEditorsDefaultPopupBorderFollowsItsLookAndFeelBorderOrFirstButton) {
  struct TCase {
    bool Inplace;
    TcxLookAndFeelKind Kind;
    TcxEditBorderStyle Border;
    bool HotTrack;
    int Buttons;
    TcxEditPopupBorderStyle Assigned;
    TcxEditPopupBorderStyle Expected;
  };
  const TCase cases[] = {
      {true, lfStandard, ebsSingle, true, 1, epbsDefault, epbsFrame3D},
      {true, lfFlat, ebsSingle, true, 0, epbsDefault, epbsFlat},
      {true, lfOffice11, ebsSingle, true, 1, epbsDefault, epbsSingle},
      {false, lfStandard, ebsSingle, true, 1, epbsDefault, epbsSingle},
      {false, lfStandard, ebsFlat, true, 1, epbsDefault, epbsFlat},
      {false, lfStandard, ebsNone, false, 0, epbsDefault, epbsFlat},     // no border, no buttons: by the border
      {false, lfStandard, ebsNone, false, 1, epbsDefault, epbsFrame3D},  // by the first button's 3D style
      {false, lfUltraFlat, ebsNone, false, 2, epbsDefault, epbsSingle},
      {false, lfStandard, ebsNone, true, 1, epbsDefault, epbsFlat},      // a hot-tracked frame makes simple buttons
      {true, lfStandard, ebsSingle, true, 1, epbsFlat, epbsFlat},        // an assigned value stands
      {false, lfFlat, ebsSingle, true, 0, epbsFrame3D, epbsFrame3D},
  };
  TForm form(nullptr);  // a window for the editors: only they lay themselves out
  form.SetBounds(-2000, -2000, 300, 100);
  for (const TCase& c : cases) {
    // The unique_ptr owns the editor, not the form, so each row's editor is gone before the next
    // is made and before the form goes.
    std::unique_ptr<TTestEdit> edit(CreateComponent<TTestEdit>(nullptr, c.Inplace));
    edit->SetParent(&form);
    // Unfocused, so that the normal style's border stands (a focused one may differ).
    edit->Properties().FocusDependent = true;
    TcxCustomEditStyle& style = *edit->Style();
    style.LookAndFeel()->SetNativeStyle(false);
    style.LookAndFeel()->SetKind(c.Kind);
    style.SetBorderStyle(c.Border);
    style.SetHotTrack(c.HotTrack);
    // Rows with epbsDefault leave the style's value unset, since a value once assigned is kept as
    // it is.
    if (c.Assigned != epbsDefault) style.SetPopupBorderStyle(c.Assigned);
    for (int i = 0; i < c.Buttons; ++i) edit->Properties().Buttons().Add()->SetKind(bkEllipsis);
    edit->SetBounds(0, 0, 120, 22);
    // Asking for the handle first gives the editor a window before the refresh below lays it out.
    ASSERT_NE(nullptr, edit->Handle());
    edit->ShortRefreshContainer(false);
    EXPECT_EQ(c.Buttons, edit->ViewInfo().ButtonCount());
    EXPECT_EQ(c.Expected, edit->ViewInfo().PopupBorderStyle)
        << c.Inplace << " " << int(c.Kind) << " " << c.Border << " " << c.HotTrack << " " << c.Buttons;
  }
}

TEST_F(EditViewInfo, AssignCopiesStatesAndButtons) {
  TEditor editor;
  editor.Style().SetBorderStyle(ebsSingle);
  editor.AddButton(20);
  editor.AddButton(17);
  // The 17-wide last button spans 82..99, so the press at 90 lands on index 1, the value checked
  // in the copy.
  editor.Calculate(RECT{0, 0, 100, 20}, POINT{90, 10}, cxmbLeft, ssLeft);
  TcxCustomEditViewInfo copy;
  copy.Assign(&editor.ViewInfo);
  ASSERT_EQ(2, copy.ButtonCount());
  EXPECT_EQ(editor.ViewInfo.PressedButton, copy.PressedButton);
  EXPECT_EQ(1, copy.PressedButton);
  EXPECT_EQ(ebsPressed, copy.Button(1).Data.State);
  EXPECT_EQ(Sides(editor.ViewInfo.Button(0).Bounds), Sides(copy.Button(0).Bounds));
  EXPECT_EQ(editor.ViewInfo.BackgroundColor(), copy.BackgroundColor());
  EXPECT_EQ(editor.ViewInfo.BorderStyle, copy.BorderStyle);
  EXPECT_EQ(Sides(editor.ViewInfo.ClientRect), Sides(copy.ClientRect));
  const std::unique_ptr<TcxRegion> none = editor.ViewInfo.GetUpdateRegion(&copy);
  EXPECT_TRUE(RegionIsEmpty(none->Handle())) << "a copy shows the same";
  // The target now has fewer buttons than the source, so Assign must fill the one it has and add
  // the second.
  copy.SetButtonCount(1);
  copy.Assign(&editor.ViewInfo);
  EXPECT_EQ(2, copy.ButtonCount()) << "missing button view infos are made";
}

}  // namespace laf_editors_test
