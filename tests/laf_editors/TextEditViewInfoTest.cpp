// The text editor painted and measured without a window: layout flags, the
// text rectangle, the wrap test, draw values, selection colours, the text
// output with its ellipsis and selection, the base line and content sizes.
#include "EditorsTest.h"
#include "Variants.h"
#include "cxTextEdit.h"
#include "support/ColourInk.h"

using namespace tvk;

namespace laf_editors_test {

namespace {

// Drives an editor's layout and painting on an off-screen bitmap, so the tests need neither a
// window nor focus. Data() builds a new view data from the fields as they stand; Calculate() uses
// one to put the text and then the layout into ViewInfo; a test then reads ViewInfo or paints it
// into Bitmap. ViewInfo, Properties and the style last as long as the fixture, so a second
// Calculate() works on what the first left. Set options, alignments and fonts before calling
// Calculate() or Data().
struct TTextEditor {
  TTextEditor() : Properties(nullptr), Styles(nullptr, ContainerStyleClassOf<TcxEditStyle>()), Bitmap(200, 60) {
    Style().LookAndFeel()->SetNativeStyle(false);
    Style().SetTransparentBorder(false);
    // The font is handed over here because Calculate() itself passes on only the value, the bounds
    // and the mouse state.
    ViewInfo.Font = Style().GetVisibleFont();
    ViewInfo.TextColor = clBlack;
  }
  TcxEditStyle& Style() { return *static_cast<TcxEditStyle*>(Styles.Style()); }
  // The options and alignments are copied at creation: a later change to Horz, Vert or
  // PaintOptions reaches only the view data made after it.
  std::unique_ptr<TcxCustomTextEditViewData> Data(bool AInplace = false) {
    auto data = std::make_unique<TcxCustomTextEditViewData>(Properties, Style(), AInplace);
    data->PaintOptions = PaintOptions;
    data->HorzAlignment = Horz;
    data->VertAlignment = Vert;
    return data;
  }
  // The value's text, then the layout in ABounds.
  void Calculate(const Variant& AValue, const RECT& ABounds, bool AInplace = false) {
    // One view data does both steps, and the text goes first because the layout measures it to
    // decide on wrapping and alignment.
    auto data = Data(AInplace);
    data->EditValueToDrawValue(AValue, ViewInfo);
    // The point (-1, -1) lies outside bounds that start at the origin and no button is down, so
    // the mouse plays no part in the result.
    data->CalculateEx(Bitmap.cxCanvas(), ABounds, POINT{-1, -1}, cxmbNone, 0, ViewInfo, false);
  }
  TEXTMETRICW Metrics() {
    // GetTextMetricsW reports on the font selected into the device context, so the style's font
    // has to be assigned before the handle is fetched.
    Bitmap.cxCanvas().Font().Assign(*Style().GetVisibleFont());
    TEXTMETRICW metrics{};
    GetTextMetricsW(Bitmap.cxCanvas().Canvas()->StateHandle(), &metrics);  // with that font selected
    return metrics;
  }
  // The style's font large and bold, its text red: nothing like the context's own font.
  void UseLargeRedFont() {
    TFont font;
    font.SetName(L"Tahoma");
    // A negative height asks for 24 pixels of character height without the internal leading; the
    // row itself comes out taller.
    font.SetHeight(-24);
    font.SetStyle(fsBold);
    Style().SetFont(&font);
    Style().SetTextColor(clRed);
    // Fetched again since the style's font has just changed. ViewInfo.TextColor stays black here,
    // so red ink in a painted text has come through Calculate().
    ViewInfo.Font = Style().GetVisibleFont();
  }
  // The width and rows of AText in the style's font.
  SIZE Extent(const WideString& AText) {
    Bitmap.cxCanvas().Font().Assign(*Style().GetVisibleFont());
    return Bitmap.cxCanvas().TextExtent(AText);
  }
  TcxTextEditProperties Properties;
  TcxContainerStyles Styles;
  TcxBitmap Bitmap;
  TcxCustomTextEditViewInfo ViewInfo;
  TcxEditPaintOptions PaintOptions = 0;
  TAlignment Horz = TAlignment::taLeftJustify;
  TcxEditVertAlignment Vert = taTopJustify;
};

}  // namespace

using TextEditViewInfo = EditorsUnits;

TEST_F(TextEditViewInfo, LayoutFlagsFollowTheAlignments) {
  TTextEditor editor;
  // Expected whatever the alignment; single-line is among them because the fixture sets no paint
  // options by default.
  constexpr unsigned kAlways = CXTO_SINGLELINE | CXTO_PREVENT_LEFT_EXCEED | CXTO_PREVENT_TOP_EXCEED;
  const struct {
    TAlignment Horz;
    TcxEditVertAlignment Vert;
    unsigned Flags;
  } cases[] = {{TAlignment::taLeftJustify, taTopJustify, CXTO_LEFT | CXTO_TOP},
               {TAlignment::taRightJustify, taBottomJustify, CXTO_RIGHT | CXTO_BOTTOM},
               {TAlignment::taCenter, taVCenter, CXTO_CENTER_HORIZONTALLY | CXTO_CENTER_VERTICALLY}};
  for (const auto& c : cases) {
    editor.Horz = c.Horz;
    editor.Vert = c.Vert;
    EXPECT_EQ(c.Flags | kAlways, editor.Data()->GetDrawTextFlags());
  }
}

TEST_F(TextEditViewInfo, TheTextRectangleIsTheClientLessTheOffsetsAndOneMoreWithoutTyping) {
  TTextEditor editor;
  // This first layout is the baseline: its client rectangle is kept and compared with the second
  // layout, made in the same bounds.
  editor.Calculate(Variant(L"abc"), RECT{0, 0, 121, 21});
  const RECT client = editor.ViewInfo.ClientRect;
  const RECT offsets = editor.Data()->ContentParamsOffsets;
  EXPECT_EQ(client.left + offsets.left, editor.ViewInfo.TextRect.left);
  EXPECT_EQ(client.top + offsets.top, editor.ViewInfo.TextRect.top);
  EXPECT_EQ(esEdit, editor.ViewInfo.EditingStyle);
  // Hiding the cursor rules out typing, which moves the text one pixel further in, both across and
  // down.
  editor.Properties.SetViewStyle(vsHideCursor);
  editor.Calculate(Variant(L"abc"), RECT{0, 0, 121, 21});
  EXPECT_EQ(esNoEdit, editor.ViewInfo.EditingStyle);
  EXPECT_EQ(client.left + offsets.left + 1, editor.ViewInfo.TextRect.left);
  EXPECT_EQ(client.top + offsets.top + 1, editor.ViewInfo.TextRect.top);
  EXPECT_EQ(L"abc", editor.ViewInfo.Text);
}

TEST_F(TextEditViewInfo, DrawValuesMaskPasswords) {
  TTextEditor editor;
  editor.Properties.SetEchoMode(eemPassword);
  editor.Data()->DisplayValueToDrawValue(Variant(L"secret"), editor.ViewInfo);
  EXPECT_EQ(L"******", editor.ViewInfo.Text);
  // One mask per character: a surrogate pair is one.
  editor.Data()->DisplayValueToDrawValue(Variant(L"a\U0001F600b"), editor.ViewInfo);
  // The literal is four UTF-16 units, as the middle character takes two, yet three masks are
  // expected.
  EXPECT_EQ(L"***", editor.ViewInfo.Text);
  auto preview = editor.Data();
  // Password echo is still on and Text still holds the last masks, so an empty result shows that
  // preview drops the value and overwrites the old text.
  preview->PreviewMode = true;
  preview->EditValueToDrawValue(Variant(L"x"), editor.ViewInfo);
  EXPECT_EQ(L"", editor.ViewInfo.Text);
}

TEST_F(TextEditViewInfo, TheBaseLineFollowsTheVerticalAlignment) {
  TTextEditor editor;
  const TEXTMETRICW m = editor.Metrics();
  // Set by hand, without a layout, so the expected lines depend only on this 20 pixel high
  // rectangle and the font. With an ascent of 11 and a descent of 2, for example, top gives 4 + 11
  // + 1 = 16, bottom 24 - 2 + 1 = 23 and centre 4 + 3 + 11 + 1 = 19.
  editor.ViewInfo.TextRect = RECT{0, 4, 100, 24};
  const struct {
    unsigned Flags;
    int BaseLine;
  } cases[] = {{CXTO_TOP, 4 + m.tmAscent + 1},
               {CXTO_BOTTOM, 24 - m.tmDescent + 1},
               {CXTO_CENTER_VERTICALLY, 4 + (20 - m.tmHeight) / 2 + m.tmAscent + 1}};
  for (const auto& c : cases) {
    editor.ViewInfo.DrawTextFlags = c.Flags | CXTO_SINGLELINE;
    EXPECT_EQ(c.BaseLine, editor.ViewInfo.GetTextBaseLine()) << c.Flags;
  }
}

TEST_F(TextEditViewInfo, AnOverlongTextEndsWithAnEllipsisAndSelectionsStayInsideTheText) {
  TTextEditor editor;
  editor.PaintOptions = epoShowEndEllipsis;
  editor.Calculate(Variant(L"a text far too long for the little editor it is shown in"), RECT{0, 0, 60, 21});
  EXPECT_TRUE(editor.ViewInfo.DrawTextFlags & CXTO_END_ELLIPSIS);
  // Far beyond the last character, so no part of the selection lies within the text.
  editor.ViewInfo.SelStart = 200;
  editor.ViewInfo.SelLength = 5;
  // TextOutData is read only after Paint(), which works out the ellipsis and the visible
  // selection.
  editor.ViewInfo.Paint(editor.Bitmap.cxCanvas());
  EXPECT_TRUE(editor.ViewInfo.TextOutData.ForceEndEllipsis);
  EXPECT_EQ(0, editor.ViewInfo.TextOutData.SelLength) << "a start past the end highlights nothing";

  // The same ViewInfo is used again, so the ellipsis forced by the long text must be cleared for
  // one that fits.
  editor.Calculate(Variant(L"short"), RECT{0, 0, 120, 21});
  editor.ViewInfo.SelStart = 3;
  // From 3 the selection would run to 13, but the text has five characters: 5 - 3 leaves 2.
  editor.ViewInfo.SelLength = 10;
  editor.ViewInfo.Paint(editor.Bitmap.cxCanvas());
  EXPECT_FALSE(editor.ViewInfo.TextOutData.ForceEndEllipsis);
  EXPECT_EQ(2, editor.ViewInfo.TextOutData.SelLength) << "cut at the text's end";
}

using testsupport::ColourInk;
using testsupport::DrawnInk;
ColourInk InkOf(TBitmap& ABitmap, const RECT& R, COLORREF AColor) {
  return testsupport::InkOf(ABitmap.Canvas().Handle(), R, AColor);
}

TEST_F(TextEditViewInfo, TheSelectionIsPaintedInItsColours) {
  TTextEditor editor;
  editor.UseLargeRedFont();
  editor.Calculate(Variant(L"WWWW"), RECT{0, 0, 200, 40});
  editor.ViewInfo.SelStart = 0;
  editor.ViewInfo.SelLength = 4;
  editor.ViewInfo.SelBackgroundColor = clBlue;
  // A TColor keeps red in its lowest byte, so this value is the RGB(255, 255, 0) searched for
  // below.
  editor.ViewInfo.SelTextColor = TColor(0x00FFFF);  // yellow
  editor.ViewInfo.Paint(editor.Bitmap.cxCanvas());
  const RECT text = editor.ViewInfo.TextRect;
  EXPECT_GT(InkOf(editor.Bitmap, text, RGB(0, 0, 255)).Pixels, 20) << "the selection's background";
  const ColourInk selected = InkOf(editor.Bitmap, text, RGB(255, 255, 0));
  // Stops here when no such pixel is found, as comparing rows would then say nothing about the
  // font.
  ASSERT_GT(selected.Pixels, 0) << "the selection's text colour";
  // As high as the word in the style's font.
  const ColourInk expected = DrawnInk(*editor.Style().GetVisibleFont(), L"WWWW");
  EXPECT_EQ(expected.Rows(), selected.Rows());
}

TEST_F(TextEditViewInfo, TheTextIsPaintedInTheStylesFontAndTextColour) {
  TTextEditor editor;
  editor.UseLargeRedFont();
  editor.Calculate(Variant(L"WWWW"), RECT{0, 0, 200, 60});
  editor.ViewInfo.Paint(editor.Bitmap.cxCanvas());
  const ColourInk painted = InkOf(editor.Bitmap, editor.ViewInfo.TextRect, RGB(255, 0, 0));
  // The same word drawn in that font and colour.
  const ColourInk expected = DrawnInk(*editor.Style().GetVisibleFont(), L"WWWW");
  // Guards the comparison below: with more than 100 pixels the tenth allowed as tolerance is at
  // least 10, and an empty drawing can't pass as a match.
  ASSERT_GT(expected.Pixels, 100);
  EXPECT_NEAR(expected.Pixels, painted.Pixels, expected.Pixels / 10);
  EXPECT_EQ(expected.Rows(), painted.Rows()) << "the ink as high as the font's";
}

TEST_F(TextEditViewInfo, AHintIsNeededOnlyForTextThatDoesNotFitAsItIsDrawn) {
  TTextEditor editor;
  editor.UseLargeRedFont();
  WideString hintText;
  RECT hintRect{};
  bool multiLine = false;
  // Sets text, rectangle and flags directly, bypassing the layout, so each call tests one exact
  // fit. The point is two pixels inside the rectangle, which puts the mouse over the text.
  const auto needHint = [&](const WideString& AText, const RECT& ATextRect, unsigned AFlags) {
    editor.ViewInfo.Text = AText;
    editor.ViewInfo.TextRect = ATextRect;
    editor.ViewInfo.DrawTextFlags = AFlags;
    const POINT inside{ATextRect.left + 2, ATextRect.top + 2};
    return editor.ViewInfo.NeedShowHint(editor.Bitmap.cxCanvas(), inside, RECT{}, hintRect, multiLine, hintText);
  };
  constexpr unsigned kSingle = CXTO_LEFT | CXTO_TOP | CXTO_SINGLELINE;
  constexpr unsigned kWrapped = CXTO_LEFT | CXTO_TOP | CXTO_WORDBREAK;
  const int wide = editor.Extent(L"WWWW").cx, row = editor.Extent(L"Zg").cy;
  // Four pixels too narrow here and four to spare in the next call, while the height suffices in
  // both, so width alone decides.
  EXPECT_TRUE(needHint(L"WWWW", RECT{0, 0, wide - 4, row + 4}, kSingle)) << "wider than the rectangle in its font";
  EXPECT_FALSE(needHint(L"WWWW", RECT{0, 0, wide + 4, row + 4}, kSingle));
  // Both output values come from the latest call, so multiLine has to be checked before needHint
  // runs again.
  EXPECT_FALSE(multiLine);
  // Each row takes two words; wrapped, the eight words need four rows.
  const WideString words = L"one two three four five six seven eight";
  // The trailing space gives a pair of words a little room without letting a third one in.
  const int width = editor.Extent(L"three four ").cx;
  EXPECT_FALSE(needHint(words, RECT{0, 0, width, 5 * row}, kWrapped)) << "the wrapped rows fit";
  EXPECT_TRUE(multiLine);
  EXPECT_TRUE(needHint(words, RECT{0, 0, width, 2 * row}, kWrapped)) << "two rows of four fit";
}

TEST_F(TextEditViewInfo, SelectionColoursFromTheViewDataSelection) {
  TTextEditor editor;
  // A background that is given is kept, and a missing colour is the inverse of the given one:
  // 0xFFFFFF less 0x0000FF is 0xFFFF00. With neither given the system's highlight pair is used,
  // except on a style already in the highlight colour, where the selection would not show and
  // black and white take over.
  const struct {
    TColor Background, Text, Style;
    TColor ExpectedBackground, ExpectedText;
  } cases[] = {
      {clDefault, TColor(0x0000FF), clWindow, TColor(0xFFFF00), TColor(0x0000FF)},  // the inverse of the text colour
      {clDefault, clDefault, clHighlight, clBlack, clWhite},
      {clDefault, clDefault, clWindow, clHighlight, clHighlightText},
      {TColor(0x00FF00), clDefault, clWindow, TColor(0x00FF00), TColor(0xFF00FF)},
      {TColor(0x00FF00), clBlue, clWindow, TColor(0x00FF00), clBlue},
  };
  for (const auto& c : cases) {
    auto data = editor.Data();
    data->SelStart = 1;
    data->SelLength = 2;
    data->SelBackgroundColor = c.Background;
    data->SelTextColor = c.Text;
    data->StyleColor = c.Style;
    // New for each case, so no colour from the case before can satisfy the checks.
    TcxCustomTextEditViewInfo info;
    data->PrepareSelection(info);
    EXPECT_EQ(c.ExpectedBackground, info.SelBackgroundColor);
    EXPECT_EQ(c.ExpectedText, info.SelTextColor);
    EXPECT_EQ(1, info.SelStart);
  }
  auto none = editor.Data();
  TcxCustomTextEditViewInfo info;
  none->PrepareSelection(info);
  EXPECT_EQ(clDefault, info.SelBackgroundColor) << "no selection: colours untouched";
}

TEST_F(TextEditViewInfo, AnAutoHeightEditorWrapsWhatDoesNotFitAndTopAlignsWhatOverflows) {
  TTextEditor editor;
  editor.PaintOptions = epoAutoHeight;
  // Centred on purpose: the change to top alignment would not show if the editor were top-aligned
  // from the start.
  editor.Vert = taVCenter;
  const Variant longText(L"several words that cannot share one row of this narrow editor");
  editor.Calculate(longText, RECT{0, 0, 80, 200});
  EXPECT_FALSE(editor.ViewInfo.DrawTextFlags & CXTO_SINGLELINE);
  EXPECT_TRUE(editor.ViewInfo.DrawTextFlags & CXTO_WORDBREAK);
  EXPECT_TRUE(editor.ViewInfo.DrawTextFlags & CXTO_CENTER_VERTICALLY) << "the rows fit";
  // Same text and width, so the same rows; only the height shrinks, to less than they need.
  // Centring them would cut off the first row as well as the last.
  editor.Calculate(longText, RECT{0, 0, 80, 21});
  EXPECT_FALSE(editor.ViewInfo.DrawTextFlags & (CXTO_CENTER_VERTICALLY | CXTO_BOTTOM)) << "too many rows: top";
  editor.Calculate(Variant(L"ok"), RECT{0, 0, 80, 21});
  EXPECT_TRUE(editor.ViewInfo.DrawTextFlags & CXTO_SINGLELINE) << "one row stays single-line";

  // Measured in the style's font, which makes this text too wide for one row.
  editor.UseLargeRedFont();
  const WideString words(L"WW WW");
  const int width = editor.Extent(words).cx;
  // Eight pixels less than the words need in the large font. Measured in a smaller font they could
  // fit on one row, and the wrap flag would be missing.
  editor.Calculate(Variant(words), RECT{0, 0, width - 8, 200});
  EXPECT_TRUE(editor.ViewInfo.DrawTextFlags & CXTO_WORDBREAK) << "wrapped in the style's font";
}

// A stand-alone editor's text rectangle holds at least one row of its own
// font, within the client; a row of the default font fits as it is.
TEST_F(TextEditViewInfo, AStandAloneEditorsTextRectangleHoldsOneRowOfItsOwnFont) {
  // The default font leaves the rectangle at 2 to 17, three pixels above the client's bottom. A
  // row of the large font needs at least 24 pixels, more than the client has below 2, so the
  // rectangle grows but stops at the client's bottom, 20.
  const struct {
    bool LargeFont;
    LONG Bottom;  // of the text rectangle; 0: the client's
  } cases[] = {{false, 17}, {true, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.LargeFont ? "large font" : "default font");
    TTextEditor editor;
    if (c.LargeFont) editor.UseLargeRedFont();
    editor.Calculate(Variant(L"abc"), RECT{0, 0, 200, 21});
    const RECT client = editor.ViewInfo.ClientRect;
    // The expected bottoms hold only for a client from 1 to 20, which is what 21 pixel high bounds
    // leave inside a one pixel border.
    ASSERT_EQ(1, client.top);
    ASSERT_EQ(20, client.bottom);
    EXPECT_EQ(2, editor.ViewInfo.TextRect.top);
    EXPECT_EQ(c.Bottom ? c.Bottom : client.bottom, editor.ViewInfo.TextRect.bottom);
  }
}

TEST_F(TextEditViewInfo, ContentSizes) {
  TTextEditor editor;
  TcxCanvas& canvas = editor.Bitmap.cxCanvas();
  // Metrics() also assigns the style's font to the canvas shared here, the one the expected width
  // is measured on.
  const int textHeight = editor.Metrics().tmHeight;
  // Has to come before Data(), which copies the options. It lets an empty text have height 0,
  // without even the correction added.
  editor.PaintOptions = epoAllowZeroHeight;
  auto data = editor.Data();
  const SIZE correction = data->GetEditContentSizeCorrection();
  TcxEditSizeProperties given;
  given.Width = 100;
  EXPECT_EQ(0, data->CalculateTextContentSize(canvas, L"", given, data->GetDrawTextFlags(), 0, true).cy);
  EXPECT_EQ(100, data->CalculateTextContentSize(canvas, L"", given, data->GetDrawTextFlags(), 0, true).cx);
  const SIZE oneRow = data->CalculateTextContentSize(canvas, L"abc", given, data->GetDrawTextFlags(), 0, true);
  EXPECT_EQ(textHeight + correction.cy, oneRow.cy);
  // With no size given, the width is the text's own plus the correction; a given width, as above,
  // comes back unchanged.
  const SIZE free = data->CalculateTextContentSize(canvas, L"abc", {}, data->GetDrawTextFlags(), 0, true);
  EXPECT_EQ(canvas.TextExtent(L"abc").cx + correction.cx, free.cx);
  given.Width = 30;
  const SIZE wrapped =
      data->CalculateTextContentSize(canvas, L"one two three four", given, data->GetDrawTextFlags(), 0, true);
  EXPECT_GT(wrapped.cy, oneRow.cy) << "a given width wraps";
  // Without the correction the height must be a whole number of rows: three rows of 13 pixels,
  // say, make 39 and leave no remainder.
  EXPECT_EQ(0, (wrapped.cy - correction.cy) % textHeight);
}

TEST_F(TextEditViewInfo, AFocusedStandAloneEditorWithoutItsInnerEditDrawsAFocusRectangle) {
  TTextEditor editor;
  // The text is empty so that no glyph can leave ink on the edge examined below.
  editor.Calculate(Variant(L""), RECT{0, 0, 120, 21});
  // Bitmap and editor background are both white, so a pixel of another colour in the examined
  // column can only come from the focus rectangle.
  editor.Bitmap.Canvas().Brush().SetColor(clWhite);
  editor.Bitmap.Canvas().FillRect(RECT{0, 0, 200, 60});
  editor.ViewInfo.AssignBackgroundColor(clWhite);
  editor.ViewInfo.Paint(editor.Bitmap.cxCanvas());
  RECT inner = editor.ViewInfo.ClientRect;
  // The focus rectangle is expected one pixel inside the client.
  InflateRect(&inner, -1, -1);
  const auto darkOnLeftEdge = [&] {
    int dark = 0;
    for (int y = inner.top; y < inner.bottom; ++y)
      if (editor.Bitmap.Canvas().Pixel(inner.left, y) != clWhite) ++dark;
    return dark;
  };
  EXPECT_EQ(0, darkOnLeftEdge()) << "not focused";
  // Set after the layout: Paint() alone has to react to it, over the picture already drawn without
  // focus.
  editor.ViewInfo.Focused = true;
  editor.ViewInfo.Paint(editor.Bitmap.cxCanvas());
  // A dotted line colours every other pixel, and one is allowed for where the dots start. An inner
  // height of 17 asks for at least 17 / 2 - 1 = 7.
  EXPECT_GE(darkOnLeftEdge(), (inner.bottom - inner.top) / 2 - 1) << "a dotted line";
}

}  // namespace laf_editors_test
