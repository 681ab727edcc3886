// Windowless editors painted: the button style by look and feel or frame,
// border extents, room for scroll bars, button widths, every button style's
// frame in every state, ellipsis dots, update regions, the arrow against the
// painter's own, the background painting modes, the custom button border and
// background, and the brush cache after the first paint.
#include "EditorsTest.h"
#include "cxEditPaintUtils.h"
#include "cxEditViewInfo.h"

#include <tuple>

using namespace tvk;

namespace laf_editors_test {

namespace {

// Turns a RECT into a tuple in the order left, top, right, bottom, because RECT has no equality
// operator of its own and the EXPECT_EQ checks need one.
std::tuple<LONG, LONG, LONG, LONG> PaintedSides(const RECT& R) { return {R.left, R.top, R.right, R.bottom}; }

// A stand-alone classic editor (no theme) on a white 24-bit canvas.
struct TPaintedEditor {
  // Pins down the settings that would otherwise move pixels: native style off, no transparent
  // border, a single-line frame. The white fill gives the tests a known colour for places nothing
  // has painted. A test that needs another frame overrides the style after construction and before
  // calculating.
  TPaintedEditor() : Properties(nullptr), Styles(nullptr, ContainerStyleClassOf<TcxEditStyle>()), Bitmap(200, 40) {
    Style().LookAndFeel()->SetNativeStyle(false);
    Style().SetTransparentBorder(false);
    Style().SetBorderStyle(ebsSingle);
    Canvas().FillRect(RECT{0, 0, 200, 40}, clWhite);
  }
  // The downcast relies on the container having been constructed with TcxEditStyle as its style
  // class; change one and the other must follow.
  TcxEditStyle& Style() { return *static_cast<TcxEditStyle*>(Styles.Style()); }
  TcxCanvas& Canvas() { return Bitmap.cxCanvas(); }
  // A width of 0 leaves the size to the button's content. Buttons have to be added before
  // Calculate, which lays them out.
  TcxEditButton* AddButton(int AWidth, TcxEditButtonKind AKind) {
    TcxEditButton* button = Properties.Buttons().Add();
    button->SetWidth(AWidth);
    button->SetKind(AKind);
    return button;
  }
  // Lays the editor out into ViewInfo and has to run before anything is painted or a button's
  // bounds are read. The mouse position (-1, -1) lies outside the bounds and no mouse button is
  // down, so the pointer makes no button hot or pressed; tests that want those states set them
  // through OnGetButtonState.
  void Calculate(const RECT& ABounds, bool AInplace = false) {
    TcxCustomEditViewData data(Properties, Style(), AInplace);
    data.CalculateEx(Canvas(), ABounds, POINT{-1, -1}, cxmbNone, 0, ViewInfo, false);
  }
  COLORREF Pixel(int X, int Y) { return GetPixel(Canvas().Handle(), X, Y); }
  // Members are destroyed in reverse order of declaration, so the view info goes first, before the
  // bitmap, styles and properties it was worked out from.
  TcxCustomEditProperties Properties;
  TcxContainerStyles Styles;
  TcxBitmap Bitmap;
  TcxCustomEditViewInfo ViewInfo;
};

// Resolves system colours such as clBtnFace to their actual RGB value, the only form that can be
// compared with what GetPixel returns.
COLORREF Rgb(TColor AColor) { return ColorToRGB(AColor); }

TcxCustomLookAndFeelPainter* PaintedPainter(TcxLookAndFeelStyle AStyle) {
  return cxLookAndFeelPaintersManager()->GetPainter(AStyle);
}

}  // namespace

using EditPainting = EditorsUnits;

TEST_F(EditPainting, TheDefaultButtonStyleFollowsTheLookAndFeelOrTheFrame) {
  struct TCase {
    bool Inplace;
    TcxEditBorderStyle Border;
    bool HotTrack;
    TcxLookAndFeelKind Kind;
    TcxEditButtonStyle Assigned;
    TcxEditButtonStyle Expected;
  };
  // In the stand-alone rows decided by the frame, the look and feel kind is chosen to disagree
  // with it, so a mix-up of the two sources shows. For example, ebsSingle goes with lfStandard,
  // which would give bts3D by the look and feel, while the frame gives btsHotFlat.
  const TCase cases[] = {
      {true, ebsSingle, true, lfFlat, btsDefault, btsFlat},
      {true, ebsSingle, true, lfStandard, btsDefault, bts3D},
      {true, ebsSingle, true, lfUltraFlat, btsDefault, btsUltraFlat},
      {true, ebsSingle, true, lfOffice11, btsDefault, btsOffice11},
      {false, ebsNone, false, lfOffice11, btsDefault, btsOffice11},  // no frame, no hot tracking: by the look and feel
      {false, ebsNone, true, lfOffice11, btsDefault, btsSimple},     // by the frame from here on
      {false, ebsSingle, true, lfStandard, btsDefault, btsHotFlat},
      {false, ebsThick, true, lfFlat, btsDefault, bts3D},
      {false, ebsFlat, true, lfStandard, btsDefault, btsFlat},
      {false, ebs3D, true, lfFlat, btsDefault, bts3D},
      {false, ebsUltraFlat, true, lfStandard, btsDefault, btsUltraFlat},
      {false, ebsOffice11, true, lfStandard, btsDefault, btsOffice11},
      {true, ebsSingle, true, lfOffice11, btsSimple, btsSimple},  // an assigned style stands
  };
  for (const TCase& c : cases) {
    TPaintedEditor editor;
    editor.Style().SetBorderStyle(c.Border);
    editor.Style().SetHotTrack(c.HotTrack);
    editor.Style().LookAndFeel()->SetKind(c.Kind);
    // Rows with btsDefault skip the setter, so the style keeps its unassigned state and the
    // effective style has to be derived.
    if (c.Assigned != btsDefault) editor.Style().SetButtonStyle(c.Assigned);
    TcxCustomEditViewData data(editor.Properties, editor.Style(), c.Inplace);
    EXPECT_EQ(c.Expected, data.EffectiveButtonStyle())
        << c.Inplace << " " << c.Border << " " << c.HotTrack << " " << int(c.Kind);
  }
}

TEST_F(EditPainting, BorderExtentsByFrameEdgesShadowAndTransparentBorder) {
  struct TCase {
    TcxEditBorderStyle Border;
    TcxBorders Edges;
    bool Shadow;
    bool TransparentBorder;
    RECT Expected;
  };
  // A shadow adds 3 pixels to the right and bottom only: a single line gives 1 + 3 = 4 there, and
  // the 2 pixels of a transparent border give 5. An edge left out of the set counts 0, so a 3D
  // frame with left and top edges alone gives {2, 2, 0, 0}.
  const TCase cases[] = {
      {ebsNone, cxBordersAll, false, false, {0, 0, 0, 0}},
      {ebsSingle, cxBordersAll, false, false, {1, 1, 1, 1}},
      {ebsThick, cxBordersAll, false, false, {2, 2, 2, 2}},
      {ebsFlat, cxBordersAll, false, false, {2, 2, 2, 2}},
      {ebs3D, cxBordersAll, false, false, {2, 2, 2, 2}},
      {ebsUltraFlat, cxBordersAll, false, false, {1, 1, 1, 1}},  // counted as a single line
      {ebsOffice11, cxBordersAll, false, false, {1, 1, 1, 1}},
      {ebs3D, bLeft | bTop, false, false, {2, 2, 0, 0}},
      {ebsSingle, cxBordersAll, true, false, {1, 1, 4, 4}},
      {ebsNone, cxBordersAll, false, true, {2, 2, 2, 2}},
      {ebsNone, cxBordersAll, true, true, {2, 2, 5, 5}},
  };
  for (const TCase& c : cases) {
    TPaintedEditor editor;
    editor.Style().SetBorderStyle(c.Border);
    editor.Style().SetEdges(c.Edges);
    editor.Style().SetShadow(c.Shadow);
    editor.Style().SetTransparentBorder(c.TransparentBorder);
    TcxCustomEditViewData data(editor.Properties, editor.Style(), false);
    EXPECT_EQ(PaintedSides(c.Expected), PaintedSides(data.GetBorderExtent())) << c.Border << " " << c.Edges;
  }
  // In place the frame is the content offset, whatever the style says.
  TPaintedEditor editor;
  // If the style were consulted in place, the single line with this shadow would give {1, 1, 4,
  // 4}; the offset set below has four different sides, so a swapped side would be noticed too.
  editor.Style().SetShadow(true);
  TcxCustomEditViewData data(editor.Properties, editor.Style(), true);
  data.ContentOffset = RECT{1, 2, 3, 4};
  EXPECT_EQ(PaintedSides(RECT{1, 2, 3, 4}), PaintedSides(data.GetBorderExtent()));
}

TEST_F(EditPainting, TheClientAreaLeavesRoomForTheEditorsScrollBars) {
  // Only the horizontal bar's height, 13, and the vertical bar's width, 11, enter into the
  // expected client areas; their lengths do not matter.
  TcxControlScrollBar horizontal(nullptr), vertical(nullptr);
  horizontal.SetBounds(0, 0, 50, 13);
  vertical.SetBounds(0, 0, 11, 50);
  struct TCase {
    bool Horizontal;
    bool Vertical;
    int Buttons;
    RECT Client;
  };
  // The editor is 100 by 40 with a 1-pixel frame, so the client area starts as {1, 1, 99, 39}. The
  // horizontal bar takes the bottom to 39 - 13 = 26 and the vertical one the right side to 99 - 11
  // = 88. With a 20-pixel button the right side is already at 79, left of 88, so the bar takes
  // nothing more.
  const TCase cases[] = {
      {false, false, 0, {1, 1, 99, 39}},
      {true, false, 0, {1, 1, 99, 26}},
      {false, true, 0, {1, 1, 88, 39}},
      {true, true, 0, {1, 1, 88, 26}},
      {false, true, 1, {1, 1, 79, 39}},  // a wider button already keeps the client area clear
  };
  for (const TCase& c : cases) {
    TPaintedEditor editor;
    if (c.Buttons) editor.AddButton(20, bkEllipsis);
    // The view data is built here rather than through Calculate because the scroll bars have to be
    // set on it before CalculateEx runs.
    TcxCustomEditViewData data(editor.Properties, editor.Style(), false);
    data.HScrollBar = c.Horizontal ? &horizontal : nullptr;
    data.VScrollBar = c.Vertical ? &vertical : nullptr;
    data.CalculateEx(editor.Canvas(), RECT{0, 0, 100, 40}, POINT{-1, -1}, cxmbNone, 0, editor.ViewInfo, false);
    EXPECT_EQ(PaintedSides(c.Client), PaintedSides(editor.ViewInfo.ClientRect))
        << c.Horizontal << c.Vertical << c.Buttons;
  }
}

TEST_F(EditPainting, ButtonWidthsFromTheSettingTheGlyphOrTheCaption) {
  TPaintedEditor editor;
  TBitmap glyph;
  glyph.SetSize(10, 8);
  // Read from the system at run time, since the arrow size depends on the machine's settings. It
  // is also the least width of a caption button.
  const int arrow = GetSystemMetrics(SM_CYHSCROLL);
  // Two border pixels on either side, the text as measured on this canvas, and 3 pixels more.
  // Measuring with the same canvas that is later passed to GetEditButtonWidth keeps the font the
  // same on both sides of the comparison.
  const int caption = 4 + int(editor.Canvas().TextWidth(L"Go")) + 3;
  struct TCase {
    int Width;
    TcxEditButtonKind Kind;
    bool Glyph;
    int Expected;
  };
  // A set width wins over the content but is raised to the 4 border pixels, so 2 becomes 4. The
  // 10-pixel glyph gives 10 + 4 = 14 even where a scroll-bar arrow is wider, while a caption is
  // held to the arrow's width.
  const TCase cases[] = {
      {27, bkEllipsis, false, 27},
      {2, bkEllipsis, false, 4},  // never narrower than its border
      {0, bkGlyph, true, 14},     // glyph width and border, no lower bound
      {0, bkEllipsis, false, arrow},
      {0, bkDown, false, arrow},
      {0, bkGlyph, false, arrow},  // nothing to show: as wide as a scroll-bar arrow
      {0, bkText, false, std::max(caption, arrow)},
  };
  for (const TCase& c : cases) {
    TcxEditButtonViewInfo info;
    info.Width = c.Width;
    info.Data.Kind = c.Kind;
    // The caption is set in every row, which also shows that kinds other than bkText take no
    // notice of it when measured.
    info.Data.VisibleCaption = L"Go";
    if (c.Glyph) info.Glyph = &glyph;
    EXPECT_EQ(c.Expected, GetEditButtonWidth(editor.Canvas(), info)) << c.Width << " " << c.Kind;
  }
}

TEST_F(EditPainting, EveryButtonStyleDrawsItsFrameInEveryState) {
  constexpr TcxEditButtonState kStates[] = {ebsNormal, ebsSelected, ebsPressed, ebsDisabled};
  // The real background colour is known only once an editor exists, so the table holds this marker
  // and the loop swaps it for the colour. Its top byte is set, which no resolved RGB colour has,
  // so it cannot be mistaken for a real entry.
  constexpr COLORREF back = 0xFF000000;  // stands for the editor's background colour
  const COLORREF face = Rgb(clBtnFace), shadow = Rgb(clBtnShadow),
                 highlight = Rgb(clBtnHighlight);
  const COLORREF office11Normal = Rgb(PaintedPainter(lfsOffice11)->ButtonColor(cxbsNormal));
  // Per style, the button's top-left pixel and the one diagonally inside it, in
  // the states normal, hot, pressed, disabled.
  struct TCase {
    TcxEditButtonStyle Style;
    COLORREF Corner[4];
    COLORREF Inside[4];
  };
  // btsSimple has no border while normal or disabled, so its corner shows the editor's background;
  // hot and pressed it matches the btsFlat row. btsHotFlat keeps the same corner in all four
  // states and only its inner pixel tells them apart. A disabled Office 11 button falls back to
  // the plain button face inside.
  const TCase cases[] = {
      {bts3D, {Rgb(cl3DLight), Rgb(cl3DLight), shadow, Rgb(cl3DLight)}, {highlight, highlight, face, highlight}},
      {btsFlat, {face, face, face, face}, {highlight, highlight, shadow, highlight}},
      {btsSimple, {back, face, face, back}, {face, highlight, shadow, face}},  // flat while hot or pressed
      {btsHotFlat, {shadow, shadow, shadow, shadow}, {face, shadow, Rgb(clBtnText), face}},
      {btsUltraFlat,
       {back, Rgb(GetEditButtonFrameColor(false)), Rgb(GetEditButtonFrameColor(false)), back},
       {face, Rgb(GetEditButtonHighlightColor(false, false)), Rgb(GetEditButtonHighlightColor(true, false)), face}},
      {btsOffice11,
       {back, Rgb(GetEditButtonFrameColor(true)), Rgb(GetEditButtonFrameColor(true)), back},
       {office11Normal, Rgb(GetEditButtonHighlightColor(false, true)), Rgb(GetEditButtonHighlightColor(true, true)),
        face}},
  };
  // A new editor for each style and state pair, so no pixel of an earlier paint can satisfy a
  // check.
  for (const TCase& c : cases)
    for (int s = 0; s < 4; ++s) {
      TPaintedEditor editor;
      editor.Style().SetButtonStyle(c.Style);
      editor.Style().SetColor(clWindow);
      editor.AddButton(20, bkEllipsis);
      // Forces the state directly instead of simulating the mouse. The lambda captures the loop
      // variable by reference, which is fine because the editor does not outlive the iteration.
      editor.ViewInfo.OnGetButtonState = [&](TcxCustomEditViewInfo*, int, TcxEditButtonState& AState) {
        AState = kStates[s];
      };
      editor.Calculate(RECT{0, 0, 100, 22});
      editor.ViewInfo.Paint(editor.Canvas());
      const RECT& b = editor.ViewInfo.Button(0).Bounds;
      const COLORREF corner = c.Corner[s] == back ? Rgb(editor.ViewInfo.BackgroundColor()) : c.Corner[s];
      // Several entries differ only in background against button face. On a system where the two
      // colours coincide those checks would prove nothing, so the test stops here instead.
      ASSERT_NE(Rgb(editor.ViewInfo.BackgroundColor()), face) << "the background must differ from the button face";
      EXPECT_EQ(corner, editor.Pixel(b.left, b.top)) << "style " << c.Style << ", state " << kStates[s];
      EXPECT_EQ(c.Inside[s], editor.Pixel(b.left + 1, b.top + 1)) << "style " << c.Style << ", state " << kStates[s];
    }
}

TEST_F(EditPainting, EllipsisDotsAreSmallInANarrowButtonAndCentred) {
  struct TCase {
    int Width;
    bool Pressed;
    int DotPixels;
  };
  // 3D frames take two pixels a side: a content 11 pixels wide or less gets 1-pixel dots.
  const TCase cases[] = {{15, false, 3}, {16, false, 12}, {24, false, 12}, {24, true, 12}};
  for (const TCase& c : cases) {
    TPaintedEditor editor;
    editor.Style().SetButtonStyle(bts3D);
    editor.AddButton(c.Width, bkEllipsis);
    editor.ViewInfo.OnGetButtonState = [&](TcxCustomEditViewInfo*, int, TcxEditButtonState& AState) {
      AState = c.Pressed ? ebsPressed : ebsNormal;
    };
    editor.Calculate(RECT{0, 0, 100, 22});
    editor.ViewInfo.Paint(editor.Canvas());
    const RECT& b = editor.ViewInfo.Button(0).Bounds;
    int pixels = 0;
    // Starts inside out, with the far edges as the near ones, so the first dot pixel found sets
    // all four sides through min and max. The right and bottom sides are exclusive, hence x + 1
    // and y + 1.
    RECT box{b.right, b.bottom, b.left, b.top};
    // Dots are recognised by the button text colour alone, so the count holds only while the frame
    // and face use other colours.
    for (int y = b.top; y < b.bottom; ++y)
      for (int x = b.left; x < b.right; ++x)
        if (editor.Pixel(x, y) == Rgb(clBtnText)) {
          ++pixels;
          box = RECT{std::min<LONG>(box.left, x), std::min<LONG>(box.top, y), std::max<LONG>(box.right, x + 1),
                     std::max<LONG>(box.bottom, y + 1)};
        }
    EXPECT_EQ(c.DotPixels, pixels) << c.Width;
    const int s = c.DotPixels == 3 ? 1 : 2;
    // Three dots of s pixels with two gaps of 2 pixels: 3 + 4 = 7 for the small dots, 6 + 4 = 10
    // for the large ones.
    EXPECT_EQ(3 * s + 4, box.right - box.left) << "two pixels apart";
    // Centred in the content (halves toward the top-left), a pixel right and down when pressed.
    const int contentLeft = b.left + 2, contentWidth = b.right - b.left - 4;
    const int contentTop = b.top + 2, contentHeight = b.bottom - b.top - 4;
    // For width 24 the content is 20 wide and the dots 10, so they start (20 - 10) / 2 = 5 pixels
    // into the content, or 6 when pressed.
    EXPECT_EQ(contentLeft + (contentWidth - (3 * s + 4)) / 2 + (c.Pressed ? 1 : 0), box.left) << c.Width;
    EXPECT_EQ(contentTop + (contentHeight - s) / 2 + (c.Pressed ? 1 : 0), box.top) << c.Width;
  }
}

TEST_F(EditPainting, TheUpdateRegionIsTheChangedButtonsOrTheWholeEditor) {
  TPaintedEditor editor;
  editor.AddButton(20, bkEllipsis);
  editor.AddButton(17, bkDown);
  editor.Calculate(RECT{0, 0, 100, 22});
  TcxCustomEditViewInfo previous;
  // Compares the current view info with the previous one and reduces the region to its bounding
  // box. An empty region gives an all-zero box, which is how "nothing changed" is told. The caller
  // owns the returned region, so the unique_ptr frees it.
  const auto updateBox = [&] {
    const std::unique_ptr<TcxRegion> region = editor.ViewInfo.GetUpdateRegion(&previous);
    RECT box{};
    GetRgnBox(region->Handle(), &box);
    return PaintedSides(box);
  };
  // Assign makes the two view infos alike. Each case then alters the previous one, since only the
  // difference between them counts, and a later Assign wipes the alterations out again.
  previous.Assign(&editor.ViewInfo);
  EXPECT_EQ(PaintedSides(RECT{}), updateBox()) << "nothing changed";

  previous.Button(1).Data.State = ebsSelected;
  EXPECT_EQ(PaintedSides(editor.ViewInfo.Button(1).Bounds), updateBox()) << "the button that changed";
  // Button 1 still differs from the step before, so the box now has to span both buttons.
  previous.Button(0).Data.BackgroundColor = clRed;
  RECT both{};
  UnionRect(&both, &editor.ViewInfo.Button(0).Bounds, &editor.ViewInfo.Button(1).Bounds);
  EXPECT_EQ(PaintedSides(both), updateBox());

  previous.Assign(&editor.ViewInfo);
  previous.BorderStyle = cbs3D;
  EXPECT_EQ(PaintedSides(RECT{0, 0, 100, 22}), updateBox()) << "another frame: all of it";
  previous.Assign(&editor.ViewInfo);
  // The current editor has two buttons. With a different count the buttons cannot be compared pair
  // by pair, and the whole bounds are expected.
  previous.SetButtonCount(1);
  EXPECT_EQ(PaintedSides(RECT{0, 0, 100, 22}), updateBox()) << "another button count";
}

TEST_F(EditPainting, TheArrowIsTheStandardPaintersOwnOverTheWholeButtonWidth) {
  for (const bool pressed : {false, true}) {
    TPaintedEditor editor;
    editor.Style().SetButtonStyle(bts3D);
    editor.AddButton(21, bkDown);
    editor.ViewInfo.OnGetButtonState = [&](TcxCustomEditViewInfo*, int, TcxEditButtonState& AState) {
      AState = pressed ? ebsPressed : ebsNormal;
    };
    editor.Calculate(RECT{0, 0, 100, 22});
    editor.ViewInfo.Paint(editor.Canvas());
    const RECT b = editor.ViewInfo.Button(0).Bounds;
    const RECT content{b.left + 2, b.top + 2, b.right - 2, b.bottom - 2};
    // The arrow's rectangle spans the full button width, frame included, but only the content's
    // height. A rectangle narrowed to the content would centre or size the arrow differently.
    RECT arrow{b.left, content.top, b.right, content.bottom};
    if (pressed) OffsetRect(&arrow, 1, 1);

    TcxBitmap expected(200, 40);
    TcxCanvas& canvas = expected.cxCanvas();
    // The reference canvas is filled with the button face because that is what the editor shows
    // around the arrow; another colour would count as a difference at every pixel the arrow leaves
    // free.
    canvas.FillRect(RECT{0, 0, 200, 40}, clBtnFace);
    // The arrow's rectangle is wider than the content, and when pressed it is also shifted by a
    // pixel, so the clip keeps the reference drawing off the frame as in the editor.
    canvas.IntersectClipRect(content);
    PaintedPainter(lfsStandard)->DrawArrow(canvas, arrow, adDown, clBtnText);
    int differences = 0, arrowPixels = 0;
    for (int y = content.top; y < content.bottom; ++y)
      for (int x = content.left; x < content.right; ++x) {
        const COLORREF want = GetPixel(canvas.Handle(), x, y);
        differences += want != editor.Pixel(x, y);
        arrowPixels += want == Rgb(clBtnText);
      }
    // Guards the comparison below: two canvases without an arrow would be identical as well.
    EXPECT_GT(arrowPixels, 0) << pressed;
    EXPECT_EQ(0, differences) << pressed;
  }
}

TEST_F(EditPainting, BackgroundModesPaintTheirBoundsAndLeaveTheContentOut) {
  // The content lies strictly inside the bounds, which leaves room on all sides for a pixel that
  // belongs to the background but not to the content.
  const RECT bounds{10, 5, 110, 25}, content{40, 10, 60, 20};
  enum TExpect { Untouched, Background, Handler, Frame };
  struct TCase {
    bool Inplace;
    bool Transparent;
    bool WithHandler;
    int Mode;
    TExpect Fill;
  };
  // The mode depends on three things. In place, a handler gives 0; without one, transparency
  // decides between 2 and 3. Stand-alone, the handler plays no part, and transparency decides
  // between 4 and 1.
  const TCase cases[] = {
      {true, false, true, 0, Handler},
      {true, true, true, 0, Handler},  // a handler outweighs transparency
      {true, true, false, 2, Untouched},
      {true, false, false, 3, Background},
      {false, false, false, 1, Frame},    // the editor routine: frame and fill
      {false, true, false, 4, Untouched},  // the parent shows through, and there is none
      {false, false, true, 1, Frame},     // stand-alone, a handler is not asked
  };
  for (const TCase& c : cases)
    for (const bool fillContent : {false, true}) {
      TPaintedEditor editor;
      editor.Style().SetColor(clYellow);
      editor.Properties.SetTransparent(c.Transparent);
      int handlerCalls = 0;
      if (c.WithHandler)
        editor.ViewInfo.OnDrawBackground = [&](TcxCustomEditViewInfo*, TcxCanvas& ACanvas, bool& AHandled) {
          ++handlerCalls;
          ACanvas.FillRect(RECT{0, 0, 200, 40}, clRed);  // the clip keeps it inside
          AHandled = true;
        };
      // The view info sits at the origin while the background is drawn with bounds starting at
      // (10, 5). That separation lets the last check tell a frame drawn at the view info's place
      // from one drawn at the bounds passed in.
      editor.Calculate(RECT{0, 0, 100, 20}, c.Inplace);
      ASSERT_EQ(c.Mode, editor.ViewInfo.BackgroundPaintingMode()) << c.Inplace << c.Transparent << c.WithHandler;
      // Modes 1 and 3 are the ones in which the editor fills with its own colour. Mode 0 counts as
      // transparent although the handler may cover everything.
      EXPECT_EQ(c.Mode != 1 && c.Mode != 3, editor.ViewInfo.IsBackgroundTransparent());
      editor.ViewInfo.DrawEditBackground(editor.Canvas(), bounds, content, fillContent);
      const COLORREF fill = c.Fill == Handler ? Rgb(clRed) : c.Fill == Untouched ? Rgb(clWhite) : Rgb(clYellow);
      // This is the pixel (30, 15): inside the bounds and left of the content, which starts at 40,
      // so it must be filled whatever fillContent says.
      const COLORREF inside = editor.Pixel(bounds.left + 20, bounds.top + 10);
      EXPECT_EQ(fill, inside) << "mode " << c.Mode;
      // The pixel (50, 15) lies in the middle of the content and stays white unless the content
      // was to be filled as well.
      EXPECT_EQ(fillContent ? fill : Rgb(clWhite), editor.Pixel(50, 15)) << "mode " << c.Mode << " content";
      EXPECT_EQ(Rgb(clWhite), editor.Pixel(bounds.right + 5, bounds.top + 5)) << "mode " << c.Mode << " outside";
      EXPECT_EQ(c.Fill == Handler ? 1 : 0, handlerCalls);
      if (c.Fill == Frame) {
        EXPECT_NE(Rgb(clWhite), editor.Pixel(0, 0)) << "the routine draws the frame at the view info's place";
      }
    }
}

// The cache is full of colours found before, so the editor's new background
// colour is the first the cache would let go; a background handler that
// leaves the painting to the editor asks for colours of its own meanwhile.
// The background is still filled with the editor's colour.
TEST_F(EditPainting, ABackgroundHandlersOwnColoursLeaveTheEditorsFillItsColour) {
  TcxSolidBrushCache& cache = *SolidBrushCache();
  // The cache is shared with the other tests, so it is emptied before the fill and again at the
  // end; brushes left over would upset the order in which entries are let go.
  cache.Clear();
  // Each grey is asked for twice, so the second request finds the brush already there. One grey
  // per slot fills the cache to its depth.
  for (int i = 0; i < cache.MaxDepth(); ++i)
    for (int found = 0; found < 2; ++found) GetSolidBrush(TColor(0x010101 * (i + 1)));
  TPaintedEditor editor;
  constexpr TColor kBackground = TColor(0x00C08040);
  editor.Style().SetColor(kBackground);
  int asked = 0;
  editor.ViewInfo.OnDrawBackground = [&](TcxCustomEditViewInfo*, TcxCanvas&, bool& AHandled) {
    // Three new colours while the cache is full force entries out between the moment the handler
    // is called and the editor's own fill.
    for (int i = 0; i < 3; ++i) GetSolidBrush(TColor(0x00008000 + i));
    ++asked;
    AHandled = false;
  };
  // Laid out in place, because a stand-alone editor would not ask the handler and the test would
  // not reach the case it is for.
  editor.Calculate(RECT{0, 0, 100, 20}, true);
  PaintEditBackground(editor.Canvas(), editor.ViewInfo, true, bpsSolid);
  EXPECT_EQ(1, asked);
  EXPECT_EQ(Rgb(kBackground), editor.Pixel(50, 10));
  cache.Clear();
}

TEST_F(EditPainting, TheBackgroundHandlerCanPaintAtAnOffset) {
  TPaintedEditor editor;
  POINT seenOrigin{-1, -1};
  editor.ViewInfo.OnDrawBackground = [&](TcxCustomEditViewInfo*, TcxCanvas& ACanvas, bool& AHandled) {
    GetWindowOrgEx(ACanvas.Handle(), &seenOrigin);
    ACanvas.FillRect(RECT{0, 0, 1, 1}, clRed);
    AHandled = true;
  };
  editor.Calculate(RECT{0, 0, 100, 20}, true);
  // The offset becomes the canvas's window origin, so logical (0, 0) lands on device pixel (0 + 5,
  // 0 + 3). The handler can draw as if its area began at zero, and its one-pixel fill shows up at
  // (5, 3).
  EXPECT_TRUE(editor.ViewInfo.DrawBackground(editor.Canvas(), POINT{-5, -3}));
  EXPECT_EQ(-5, seenOrigin.x);
  EXPECT_EQ(-3, seenOrigin.y);
  EXPECT_EQ(Rgb(clRed), editor.Pixel(5, 3));
  // The origin has to be restored after the handler returns, or later drawing on the same canvas
  // would be shifted. The pixel check above relies on this too, as GetPixel takes logical
  // coordinates.
  POINT after{};
  GetWindowOrgEx(editor.Canvas().Handle(), &after);
  EXPECT_EQ(0, after.x) << "the origin is back";

  editor.Calculate(RECT{0, 0, 100, 20}, false);
  EXPECT_FALSE(editor.ViewInfo.DrawBackground(editor.Canvas(), POINT{0, 0})) << "stand-alone: never the handler's";
}

TEST_F(EditPainting, CustomButtonBorderAndBackgroundReplaceTheStylesOwn) {
  for (const bool handled : {false, true}) {
    TPaintedEditor editor;
    editor.Style().SetButtonStyle(bts3D);
    editor.AddButton(20, bkText);
    RECT givenBackground{};
    editor.ViewInfo.OnDrawButtonBorder = [&](TcxCustomEditViewInfo* AViewInfo, TcxCanvas&, int AIndex,
                                             RECT& ABackgroundRect, RECT& AContentRect, bool& AHandled) {
      // Offers the whole button, frame included, as the background and an empty content rectangle.
      // These values count only if the handler reports the border as handled; when it declines,
      // the background handler gets the style's rectangle instead.
      ABackgroundRect = AViewInfo->Button(AIndex).Bounds;
      AContentRect = RECT{};
      AHandled = handled;
    };
    editor.ViewInfo.OnDrawButtonBackground = [&](TcxCustomEditViewInfo*, TcxCanvas& ACanvas, const RECT& ARect, int,
                                                 bool& AHandled) {
      givenBackground = ARect;
      if (handled) ACanvas.FillRect(ARect, clLime);
      AHandled = handled;
    };
    // Attaching the handlers is enough to make the button custom; whether they later accept or
    // decline plays no part. Border and background handlers together still do not count as drawing
    // the entire button.
    EXPECT_TRUE(editor.ViewInfo.IsCustomButton());
    EXPECT_TRUE(editor.ViewInfo.IsCustomButtonBorder());
    EXPECT_TRUE(editor.ViewInfo.IsCustomButtonBackground());
    EXPECT_FALSE(editor.ViewInfo.IsCustomDrawButton());
    editor.Calculate(RECT{0, 0, 100, 22});
    editor.ViewInfo.Paint(editor.Canvas());
    const RECT& b = editor.ViewInfo.Button(0).Bounds;
    if (handled) {
      EXPECT_EQ(PaintedSides(b), PaintedSides(givenBackground)) << "the handler's background rectangle";
      EXPECT_EQ(Rgb(clLime), editor.Pixel(b.left, b.top)) << "no 3D frame";
      EXPECT_EQ(Rgb(clLime), editor.Pixel((b.left + b.right) / 2, (b.top + b.bottom) / 2));
    } else {
      // The 3D frame takes 2 pixels a side, so the background handler sees the bounds reduced by
      // that much. It declines as well, and the face colour is checked at 3 pixels in, just past
      // the frame.
      EXPECT_EQ(PaintedSides(RECT{b.left + 2, b.top + 2, b.right - 2, b.bottom - 2}), PaintedSides(givenBackground));
      EXPECT_EQ(Rgb(cl3DLight), editor.Pixel(b.left, b.top)) << "declined: the style draws";
      EXPECT_EQ(Rgb(clBtnFace), editor.Pixel(b.left + 3, b.top + 3));
    }
  }
}

TEST_F(EditPainting, PaintingAgainMakesNoBrushAfterTheFirstPaint) {
  TPaintedEditor editor;
  editor.AddButton(0, bkEllipsis);
  editor.AddButton(0, bkDown);
  editor.Style().SetColor(TColor(RGB(12, 34, 56)));  // a colour the cache cannot hold yet
  editor.Calculate(RECT{0, 0, 120, 22});
  editor.ViewInfo.Paint(editor.Canvas());
  // The count covers brushes made so far, including those of earlier tests, so only its change
  // from here on says anything.
  const int afterFirst = SolidBrushCache()->CreatedCount();
  EXPECT_GE(afterFirst, 1);
  for (int i = 0; i < 5; ++i) {
    // The layout is repeated along with the paint, so a brush made during calculation would show
    // in the count as well.
    editor.Calculate(RECT{0, 0, 120, 22});
    editor.ViewInfo.Paint(editor.Canvas());
  }
  EXPECT_EQ(afterFirst, SolidBrushCache()->CreatedCount());
}

}  // namespace laf_editors_test
