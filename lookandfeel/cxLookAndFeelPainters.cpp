/*
 * Draws the parts of the library's controls in several styles. A base painter holds the shared
 * geometry and default drawing; the standard, flat, ultra-flat, Office 2003 and native painters
 * override colours, borders and whole parts, and the native one falls back on inherited drawing in
 * many methods when no theme is open. A manager owns the registered painters, finds them by style
 * or name and tells the root look and feel and its listeners of changes.
 * cxLookAndFeelPaintersUnitStart has to run before the shared patterns, images and painters are
 * used; cxLookAndFeelPaintersUnitStop takes them down again.
 */
#include "cxLookAndFeelPainters.h"
#include "Application.h"

#include "DateTimes.h"
#include "Lists.h"
#include "cxLookAndFeels.h"
#include "dxCore.h"
#include "dxOffice11.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>
#include <tuple>
#include <utility>

namespace tvk {

namespace {

// Plain int subtraction, meant for rectangles of ordinary size. Code below that must take sides
// further apart than an int counts subtracts in 64 bits itself instead of calling these two.
int PntWidth(const RECT& R) { return R.right - R.left; }
int PntHeight(const RECT& R) { return R.bottom - R.top; }
// A rectangle's end moved by a few pixels, held within an int: the rectangle may reach either end of one.
LONG PntMoved(LONG AValue, std::int64_t ABy) { return ClampSize(std::int64_t(AValue) + ABy, INT_MIN, INT_MAX); }
// A negative N grows the rectangle: DrawHintBackground of the native painter passes -4. The result
// may come out empty or inverted when the rectangle is narrower than 2 * N, so callers that need
// an area test it with PntIsEmpty.
RECT PntShrink(const RECT& R, int N) {
  return {PntMoved(R.left, N), PntMoved(R.top, N), PntMoved(R.right, -N), PntMoved(R.bottom, -N)};
}
// M is a set of four margins and not a place: its left and top are added, its right and bottom
// taken off. With margins {2, 6, 0, 6} the rectangle {0, 0, 20, 50} becomes {2, 6, 20, 44}.
RECT PntShrink(const RECT& R, const RECT& M) {
  return {PntMoved(R.left, M.left), PntMoved(R.top, M.top), PntMoved(R.right, -M.right), PntMoved(R.bottom, -M.bottom)};
}
// Each edge is held within an int by itself, so a rectangle that already touches an end keeps that
// edge while the opposite one moves: with right at INT_MAX and DX of 5 the left goes 5 further and
// the width shrinks by 5.
RECT PntOffset(const RECT& R, int DX, int DY) {
  return {PntMoved(R.left, DX), PntMoved(R.top, DY), PntMoved(R.right, DX), PntMoved(R.bottom, DY)};
}
// Also true for an inverted rectangle, which the shrinking helpers can produce from a small one.
bool PntIsEmpty(const RECT& R) { return R.right <= R.left || R.bottom <= R.top; }

// Turns the two alignment enumerations into the canvas's text flags. The tables are indexed by the
// enumerators' ordinals, so their order (left, right, centre and top, bottom, centre) has to
// follow the enumerations. Text is either broken into words or kept on a single line, never both.
int PntTextFlags(TAlignment AHorz, TcxAlignmentVert AVert, bool AMultiLine, bool AShowEndEllipsis) {
  static constexpr int kHorz[] = {cxTextAlignLeft, cxTextAlignRight, cxTextAlignHCenter};
  static constexpr int kVert[] = {cxTextAlignTop, cxTextAlignBottom, cxTextAlignVCenter};
  int flags = kHorz[int(AHorz)] | kVert[int(AVert)] | (AMultiLine ? cxTextWordBreak : cxTextSingleLine);
  if (AShowEndEllipsis) flags |= cxTextShowEndEllipsis;
  return flags;
}

// Brush and pen get the same colour because the system draws a polygon as a filled inside plus an
// outline in the current pen. With a one-pixel pen of the fill colour the corner points themselves
// belong to the shape, which the arrow geometry below counts on.
void PntSetBrushAndPen(TcxCanvas& ACanvas, TColor AColor) {
  ACanvas.Brush().SetStyle(TBrushStyle::bsSolid);
  ACanvas.Brush().SetColor(AColor);
  ACanvas.Pen().SetStyle(TPenStyle::psSolid);
  ACanvas.Pen().SetWidth(1);
  ACanvas.Pen().SetColor(AColor);
}

// Style and width are set along with the colour, since whatever drew on the canvas before may have
// left a dashed or thicker pen.
void PntSetPen(TcxCanvas& ACanvas, TColor AColor) {
  ACanvas.Pen().SetStyle(TPenStyle::psSolid);
  ACanvas.Pen().SetWidth(1);
  ACanvas.Pen().SetColor(AColor);
}

// Fills a closed shape together with its outline. The points are cut down to what the canvas can
// show before the system sees them.
void PntPolygon(TcxCanvas& ACanvas, std::span<const POINT> APoints, TColor AColor) {
  PntSetBrushAndPen(ACanvas, AColor);
  // An arrow as large as its rectangle costs the system what shows of it.
  const std::vector<POINT> shown = PolygonWithinReach(ACanvas.Handle(), APoints);
  // Nothing is left of a polygon that lies wholly out of sight, and then the system is not called.
  if (!shown.empty()) ACanvas.Canvas()->Polygon(shown);
}

// The system lays out a frame control over its whole rectangle: one reaching far past what
// shows is handed only as much as can matter.
void PntFrameControl(TcxCanvas& ACanvas, const RECT& R, UINT AType, UINT AState) {
  // Two kinds of empty rectangle have to be told apart here: one emptied by the cut shows nothing
  // and is skipped, while one that was empty from the start is still handed on.
  RECT r = RectWithinReach(ACanvas.Handle(), R, kWholePartReach);
  if (IsRectEmpty(&r) && !IsRectEmpty(&R)) return;
  DrawFrameControl(ACanvas.Handle(), &r, AType, AState);
}

// The system leaves out the end point of a line, so the pixel at (X2, Y2) is not painted. Callers
// that want it add one to the end, as DrawSummarySortingArrow does with xc + a + 1.
void PntLine(TcxCanvas& ACanvas, int X1, int Y1, int X2, int Y2) {
  ACanvas.Canvas()->MoveTo(X1, Y1);
  ACanvas.Canvas()->LineTo(X2, Y2);
}

// A null font keeps the one the canvas already has; callers such as DrawIndicatorItem pass null
// together with an empty text.
void PntSetFont(TcxCanvas& ACanvas, TFont* AFont) {
  if (AFont) ACanvas.Font().Assign(*AFont);
}

// The Office 2003 scheme colours the base painter borrows.
constexpr int kOffice11GroupRowColor = 4, kOffice11GroupRowSeparatorColor = 17, kOffice11GroupRowTextColor = 5,
              kOffice11DisabledBorderColor = 32, kOffice11HighlightedBorderColor = 22;

// ---- Process-wide state of the unit

TcxLookAndFeelPaintersManager* gPaintersManager = nullptr;
// Built on first use by GetRadioButtonImageList and freed by cxLookAndFeelPaintersUnitStop. It
// stays null while gPaintersFinalizing is set, so users have to test it.
TcxRadioButtonImageList* gRadioButtonImageList = nullptr;
// Leads from the number ImageIndex computes for a combination of state, kind and flags to the
// position of its picture in the image list; -1 marks a number without a picture. It describes the
// contents of gRadioButtonImageList and is cleared together with it.
std::vector<int> gRadioButtonImageIndexMap;
// Measured once at unit start; until then it is 0 x 0.
SIZE gCheckBoxGlyphSize{};
// Stays null when none of the indicator bitmaps is found among the resources, and
// DrawIndicatorImage then draws nothing.
TImageList* gIndicatorImages = nullptr;
// Index 0 is the pattern of a scroll bar's page area at rest, index 1 the one while it is pressed.
TBitmap* gScrollBarPatterns[2] = {};
// Set before unit start as well as after unit stop: in both spans GetRadioButtonImageList creates
// nothing and returns whatever pointer there is.
bool gPaintersFinalizing = true;

// Follows changes of the system palette for the radio-button pictures, which have their colours
// baked in as pixels and would otherwise keep the old ones.
class TPaintersPaletteNotifier : public TcxSystemPaletteChangedNotifier {
public:
  TPaintersPaletteNotifier() : TcxSystemPaletteChangedNotifier(true) {}
  void NotifyPaletteChange() override {
    // Only a list that already exists is rebuilt; one created later reads the new colours anyway.
    if (gRadioButtonImageList) gRadioButtonImageList->Reset();
  }
};
TPaintersPaletteNotifier* gPaintersPaletteNotifier = nullptr;

// The system check-box bitmap: 4 columns and 3 rows of equal cells.
constexpr int kObmCheckBoxes = 32759;  // OBM_CHECKBOXES (defined only under OEMRESOURCE)
SIZE MeasureSystemCheckBoxCell() {
  HBITMAP bitmap = static_cast<HBITMAP>(LoadImageW(nullptr, MAKEINTRESOURCEW(kObmCheckBoxes), IMAGE_BITMAP, 0, 0,
                                                   LR_DEFAULTCOLOR | LR_SHARED));
  BITMAP info{};
  SIZE size{13, 13};
  // One cell is a quarter of the bitmap's width and a third of its height: a bitmap of 52 x 39
  // gives 13 x 13. The same 13 x 13 set above stands when the bitmap cannot be loaded or
  // described.
  if (bitmap && GetObjectW(bitmap, sizeof(info), &info)) size = {info.bmWidth / 4, info.bmHeight / 3};
  if (bitmap) DeleteObject(bitmap);
  return size;
}

// The order of the names is the order of the images, and DrawIndicatorImage takes the indicator
// kind minus one as the image index. A new bitmap therefore goes where its kind stands in the
// enumeration.
constexpr const wchar_t* kIndicatorBitmaps[] = {L"CX_ARROWBITMAP",     L"CX_EDITBITMAP",       L"CX_INSERTBITMAP",
                                                L"CX_MULTIDOTBITMAP", L"CX_MULTIARROWBITMAP", L"CX_FILTERBITMAP"};

// Fills gIndicatorImages from the resources of the class library's module.
void LoadIndicatorImages() {
  for (const wchar_t* name : kIndicatorBitmaps) {
    // A name the module does not hold is passed over, so that the load below is not asked for a
    // missing resource.
    if (!FindResourceW(ClassLibraryInstance(), name, MAKEINTRESOURCEW(2))) continue;  // RT_BITMAP
    TBitmap bitmap;
    bitmap.LoadFromResourceName(ClassLibraryInstance(), name);
    // The first bitmap found fixes the size of the images in the list; the list is created only
    // then, which is why it can stay null.
    if (!gIndicatorImages) {
      gIndicatorImages = new TImageList(nullptr);
      gIndicatorImages->SetSize(bitmap.Width(), bitmap.Height());
    }
    // White pixels become the transparent part of the image, so the header drawn before it shows
    // through.
    gIndicatorImages->AddMasked(bitmap, clWhite);
  }
}

}  // namespace

// Reduces a painter's style to one of the four looks the radio-button pictures exist in. Several
// styles share a look: the second and fourth entries both give lfStandard, the third and sixth
// lfUltraFlat. The table is indexed by the style, so a new style needs an entry of its own.
TcxLookAndFeelKind PainterStyleToKind(TcxLookAndFeelStyle AStyle) {
  static constexpr TcxLookAndFeelKind kKinds[] = {lfFlat, lfStandard, lfUltraFlat, lfStandard, lfOffice11, lfUltraFlat};
  return kKinds[AStyle];
}

// ===================================================================== base painter: shared

TColor TcxCustomLookAndFeelPainter::DefaultHighlightedHeaderTextColor() {
  return IsWinVistaOrLater ? TColor(0xCC6600) : clHighlightText;
}

// An opaque box is filled with AColor and its bitmap ignored. A transparent one shows the bitmap
// if there is one, and without a bitmap nothing is painted, leaving what lies below.
void TcxCustomLookAndFeelPainter::DrawBoxBackground(TcxCanvas& ACanvas, const RECT& R, bool ATransparent,
                                                    TColor AColor, TBitmap* ABitmap) {
  if (!ATransparent)
    ACanvas.FillRect(R, AColor);
  else if (ABitmap)
    ACanvas.FillRect(R, ABitmap);
}

// The arrow takes half the rectangle's width, made odd so that the tip falls on a single pixel,
// and a height that gives sides of 45 degrees. For a width of 16 the half is 8, raised to 9; the
// height is 9 / 2 + 1 = 5, and the points are (x0, y), (x0 + 8, y) and (x0 + 4, y + 4).
void TcxCustomLookAndFeelPainter::DrawDropDownArrow(TcxCanvas& ACanvas, const RECT& R, TColor AColor) {
  int w = PntWidth(R) / 2;
  if (w % 2 == 0) ++w;
  const int h = w / 2 + 1;
  const int y = CenteredStart(R.top, R.bottom, h, TcxHalving::hvAwayFromZero);
  const int x0 = CenteredStart(R.left, R.right, w);
  const POINT p[] = {{x0, y}, {x0 + w - 1, y}, {x0 + w / 2, y + h - 1}};
  PntPolygon(ACanvas, p, AColor);
}

// Shared by headers and footer cells: background first, then the text. ABounds is what gets filled
// and ATextAreaBounds where the text goes; the two need not agree. The state and the footer flag
// do nothing here but are used by the Office 2003 override.
void TcxCustomLookAndFeelPainter::DrawContent(TcxCanvas& ACanvas, const RECT& ABounds, const RECT& ATextAreaBounds,
                                              TcxButtonState AState, TAlignment AAlignmentHorz,
                                              TcxAlignmentVert AAlignmentVert, bool AMultiLine,
                                              bool AShowEndEllipsis, const WideString& AText, TFont* AFont,
                                              TColor ATextColor, TColor ABkColor,
                                              const TcxDrawBackgroundEvent& AOnDrawBackground, bool AIsFooter) {
  (void)AState, (void)AIsFooter;
  // The handler answers true when it has painted the background itself. Without a handler, or when
  // it answers false, the plain fill is done, so the area is covered either way.
  if (!(AOnDrawBackground && CallHandler(AOnDrawBackground, ACanvas, ABounds))) ACanvas.FillRect(ABounds, ABkColor);
  if (AText.empty()) return;
  // With a clear brush the text paints no box of its own over the background just drawn. The brush
  // is set back to solid at the end, the state the other methods leave it in.
  ACanvas.Brush().SetStyle(TBrushStyle::bsClear);
  PntSetFont(ACanvas, AFont);
  ACanvas.Font().SetColor(ATextColor);
  ACanvas.DrawTexT(AText, ATextAreaBounds, PntTextFlags(AAlignmentHorz, AAlignmentVert, AMultiLine, AShowEndEllipsis));
  ACanvas.Brush().SetStyle(TBrushStyle::bsSolid);
}

// Draws the funnel as an open outline of thirteen points in a 6 x 6 box centred in R; it has no
// filling, so the tag's background shows inside. Its colour comes from the same method that
// colours the tag's frame.
void TcxCustomLookAndFeelPainter::DrawFilterSmartTagGlyph(TcxCanvas& ACanvas, const RECT& R,
                                                          TcxFilterSmartTagState AState, bool AIsFilterActive) {
  static constexpr POINT kFunnel[] = {{0, 0}, {5, 0}, {5, 2}, {4, 2}, {4, 3}, {3, 3}, {3, 5},
                                      {2, 5}, {2, 3}, {1, 3}, {1, 2}, {0, 2}, {0, 0}};
  const int x0 = CenteredStart(R.left, R.right, 6, TcxHalving::hvDown), y0 = CenteredStart(R.top, R.bottom, 6, TcxHalving::hvDown);
  POINT p[std::size(kFunnel)];
  // The table holds the funnel from its own top-left corner; each point is moved to the centred
  // place.
  for (std::size_t i = 0; i < std::size(kFunnel); ++i) p[i] = {kFunnel[i].x + x0, kFunnel[i].y + y0};
  PntSetPen(ACanvas, FilterSmartTagGlyphColor(AState, AIsFilterActive));
  ACanvas.Canvas()->Polyline(p);
}

// Text sits two pixels inside this rectangle, as the next method lays down. Both follow
// FooterCellBorderSize, so a painter that overrides the border size moves fill and text together.
RECT TcxCustomLookAndFeelPainter::FooterCellContentBounds(const RECT& ABounds) {
  return PntShrink(ABounds, FooterCellBorderSize());
}

RECT TcxCustomLookAndFeelPainter::FooterCellTextAreaBounds(const RECT& ABounds) {
  return PntShrink(FooterCellContentBounds(ABounds), 2);
}

// An active filter shows only at rest or while the parent is hot; under the mouse or pressed, the
// colour is the same with and without a filter.
TColor TcxCustomLookAndFeelPainter::FilterSmartTagGlyphColor(TcxFilterSmartTagState AState, bool AIsFilterActive) {
  switch (AState) {
    case fstsNormal:
    case fstsParentHot: return AIsFilterActive ? TColor(0xFF2600) : TColor(0x909090);
    case fstsHot: return 0x848484;
    case fstsPressed: return 0x303030;
  }
  // Reached only for a state outside the enumerators handled above.
  return 0x909090;
}

// Cuts a strip ASize thick out of the middle of R, along its whole length. Across 0 to 10 the
// middle is 5: a thickness of 2 gives 4 to 6, and one of 3 gives 4 to 7, the odd pixel going to
// the right or bottom.
RECT TcxCustomLookAndFeelPainter::SeparatorBounds(const RECT& R, int ASize, bool AIsVertical) {
  RECT result = R;
  if (AIsVertical) {
    result.left = CenteredStart(R.left, R.right, 0, TcxHalving::hvDown) - ASize / 2;
    result.right = result.left + ASize;
  } else {
    result.top = CenteredStart(R.top, R.bottom, 0, TcxHalving::hvDown) - ASize / 2;
    result.bottom = result.top + ASize;
  }
  return result;
}

// A two-state front for the extended version: painters override the extended one, and callers that
// know only enabled or disabled still reach it. The text colour below works the same way.
TColor TcxCustomLookAndFeelPainter::DefaultEditorBackgroundColor(bool AIsDisabled) {
  return DefaultEditorBackgroundColorEx(AIsDisabled ? esckDisabled : esckNormal);
}

TColor TcxCustomLookAndFeelPainter::DefaultEditorTextColor(bool AIsDisabled) {
  return DefaultEditorTextColorEx(AIsDisabled ? esckDisabled : esckNormal);
}

// A highlighted header text has a colour of its own; otherwise the navigator uses the same text
// colour as an ordinary header.
TColor TcxCustomLookAndFeelPainter::DefaultDateNavigatorHeaderTextColor(bool AIsHighlight) {
  return AIsHighlight ? DefaultHighlightedHeaderTextColor() : DefaultHeaderTextColor();
}

// ===================================================================== arrows

void TcxCustomLookAndFeelPainter::CalculateArrowPoints(const RECT& R, TcxArrowPoints& P,
                                                       TcxArrowDirection AArrowDirection, bool AProportional,
                                                       int AArrowSize) {
  // Works on a copy, since the proportional case narrows the rectangle to a square before the
  // arrow is measured.
  RECT r = R;
  // Extents in 64 bits: the sides may lie further apart than an int counts.
  const auto wide = [](LONG ALow, LONG AHigh) { return std::int64_t(AHigh) - ALow; };
  if (AProportional) {
    // Positive when the rectangle is wider than tall. A 20 x 10 rectangle at the origin gives 10,
    // so its left side moves to 5 and its right to 5 + 10 = 15.
    const std::int64_t d = wide(r.left, r.right) - wide(r.top, r.bottom);
    // Square about the centre; an odd difference leaves the extra pixel on the right (bottom).
    if (d > 0) {
      r.left = LONG(r.left + d / 2);
      r.right = LONG(r.left + wide(r.top, r.bottom));
    } else if (d < 0) {
      r.top = LONG(r.top + -d / 2);
      r.bottom = LONG(r.top + wide(r.left, r.right));
    }
  }
  const bool vertical = AArrowDirection == adUp || AArrowDirection == adDown;
  // The side the arrow's base runs along: the width for arrows up and down, the height for left
  // and right.
  const std::int64_t extent = vertical ? wide(r.left, r.right) : wide(r.top, r.bottom);
  // n is the arrow's depth from base to tip. Without a given size it is a quarter of the extent,
  // rounded up: 17 gives 16 / 4 + 1 = 5 and 16 gives 15 / 4 + 1 = 4. An extent of 0 still yields
  // 1, so there is at least a dot.
  const int n = AArrowSize ? AArrowSize : int((extent - 1) / 4 + 1);
  // The base is 2 * n - 1 pixels, always odd, so the tip stands over one middle pixel and both
  // sides run at 45 degrees.
  const int cx = vertical ? 2 * n - 1 : n, cy = vertical ? n : 2 * n - 1;
  const int L = r.left, T = r.top, Rt = r.right, B = r.bottom;
  // P[1] is the tip in all four directions and P[0] and P[2] are the ends of the base. The points
  // are inclusive pixels, hence the - 1 in the sums. An up arrow in 17 x 17 at the origin has n =
  // 5, a base of 9, and comes out as P[1] = (8, 6), P[0] = (4, 10) and P[2] = (12, 10).
  switch (AArrowDirection) {
    case adUp:
      P[1] = {CenteredStart(L, Rt, 1), CenteredStart(T, B, cy, TcxHalving::hvAwayFromZero)};
      P[0] = {CenteredStart(L, Rt, cx), P[1].y + cy - 1};
      P[2] = {P[0].x + cx - 1, P[0].y};
      break;
    case adDown:
      P[2] = {CenteredStart(L, Rt, cx), CenteredStart(T, B, cy, TcxHalving::hvAwayFromZero)};
      P[0] = {P[2].x + cx - 1, P[2].y};
      P[1] = {CenteredStart(L, Rt, 1), P[2].y + cy - 1};
      break;
    case adLeft:
      P[1] = {CenteredStart(L, Rt, cx), CenteredStart(T, B, 0)};
      P[2] = {P[1].x + cx - 1, CenteredStart(T, B, cy, TcxHalving::hvAwayFromZero)};
      P[0] = {P[2].x, P[2].y + cy - 1};
      break;
    case adRight:
      P[0] = {CenteredStart(L, Rt, cx), CenteredStart(T, B, cy, TcxHalving::hvAwayFromZero)};
      P[1] = {P[0].x + cx - 1, CenteredStart(T, B, 0)};
      P[2] = {P[0].x, P[0].y + cy - 1};
      break;
  }
}

// The arrow alone, in a square around the centre of R, over whatever is already there.
void TcxCustomLookAndFeelPainter::DrawArrow(TcxCanvas& ACanvas, const RECT& R, TcxArrowDirection AArrowDirection,
                                            TColor AColor) {
  TcxArrowPoints p;
  CalculateArrowPoints(R, p, AArrowDirection, true);
  PntPolygon(ACanvas, p, AColor);
}

// The arrow with a button face under it. The rectangle is not made square first, so the arrow's
// size follows the side its base lies along, even in a long narrow button.
void TcxCustomLookAndFeelPainter::DrawArrow(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState,
                                            TcxArrowDirection AArrowDirection, bool ADrawBorder) {
  TcxArrowPoints p;
  CalculateArrowPoints(R, p, AArrowDirection, false);
  // DrawArrowBorder fills the face as well as drawing the border, so the plain fill is needed only
  // when no border is wanted.
  if (ADrawBorder)
    DrawArrowBorder(ACanvas, R, AState);
  else
    ACanvas.FillRect(R, ButtonColor(AState));
  // The arrow goes last, since both branches above paint over the whole rectangle.
  PntPolygon(ACanvas, p, ButtonSymbolColor(AState));
}

// The face is filled to the edges first and the border laid over it; in the other order the fill
// would wipe the border out.
void TcxCustomLookAndFeelPainter::DrawArrowBorder(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState) {
  ACanvas.FillRect(R, ButtonColor(AState));
  DrawButtonBorder(ACanvas, R, AState);
}

// Draws two chevrons side by side, each built from small blocks that step one column right and one
// row away from the middle line.
void TcxCustomLookAndFeelPainter::DrawCollapseArrow(TcxCanvas& ACanvas, const RECT& R, TColor AColor,
                                                    int ALineWidth) {
  // n is the number of steps in each half of a chevron, about a quarter of the smaller side: 17 x
  // 17 gives 16 / 4 = 4. A side below 5 gives 0 and nothing is drawn.
  const int n = (std::min(PntWidth(R), PntHeight(R)) - 1) / 4;
  // Width of the pair: one chevron covers n + ALineWidth - 1 columns and the second starts 2 *
  // ALineWidth further right. With 4 steps and a line of 1 that is 6 columns: 0 to 3 and 2 to 5.
  const int w = n + 3 * ALineWidth - 1;
  // In 64 bits: the rectangle may reach either end of an int.
  const std::int64_t twiceX = std::int64_t(R.left) + R.right - w;
  // Halves downwards for negative sums too, so the picture does not shift by a pixel when the
  // rectangle crosses zero: a sum of 11 gives 5 and one of -5 gives -3.
  const std::int64_t x = twiceX >= 0 ? twiceX / 2 : -((-twiceX + 1) / 2);
  const std::int64_t yc = (std::int64_t(R.top) + R.bottom) / 2;
  RECT shown{};
  if (n <= 0 || !ShownBox(ACanvas.Handle(), shown)) return;
  for (int chevron = 0; chevron < 2; ++chevron) {
    // The gap between the chevrons equals the line's width, because the second starts two line
    // widths after the first.
    const std::int64_t x0 = x + chevron * 2 * std::int64_t(ALineWidth);
    // Step i fills a block in row Yc - i and one in row Yc + i, one column on each step:
    // only the steps whose blocks can show are walked.
    const TStepSpan columns = StepsWithin(x0, 1, ALineWidth, n, shown.left, shown.right);
    const TStepSpan rows[] = {StepsWithin(yc, -1, 1, n, shown.top, shown.bottom),
                              StepsWithin(yc, 1, 1, n, shown.top, shown.bottom)};
    for (int half = 0; half < 2; ++half)
      for (std::int64_t i = std::max(columns.From, rows[half].From); i < std::min(columns.To, rows[half].To); ++i) {
        // Half 0 climbs from the middle row and half 1 descends. Step 0 of both fills the same
        // block, the chevron's point in the middle row.
        const LONG left = LONG(x0 + i), y = LONG(half == 0 ? yc - i : yc + i);
        ACanvas.FillRect(RECT{left, y, LONG(left + ALineWidth), y + 1}, AColor);
      }
  }
}

// Scroll-bar arrows are always drawn square, unlike the arrows of DrawArrow with a state, so they
// keep their shape in a squeezed button.
void TcxCustomLookAndFeelPainter::DrawScrollBarArrow(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState,
                                                     TcxArrowDirection AArrowDirection) {
  RECT r = R;
  // The pressed arrow moves along with the caption shift used for button texts.
  if (AState == cxbsPressed) r = PntOffset(r, ButtonTextShift(), ButtonTextShift());
  TcxArrowPoints p;
  CalculateArrowPoints(r, p, AArrowDirection, true);
  if (AState == cxbsDisabled) {
    // The disabled arrow looks engraved: a light copy one pixel down and right goes first and the
    // dark one is laid over it, leaving only the light edge in view.
    TcxArrowPoints moved = p;
    for (POINT& q : moved) ++q.x, ++q.y;
    PntPolygon(ACanvas, moved, clBtnHighlight);
    PntPolygon(ACanvas, p, clBtnShadow);
  } else
    PntPolygon(ACanvas, p, ButtonSymbolColor(AState));
}

// ===================================================================== borders, buttons

void TcxCustomLookAndFeelPainter::DrawContainerBorder(TcxCanvas& ACanvas, const RECT& R,
                                                      TcxContainerBorderStyle AStyle, int AWidth, TColor AColor,
                                                      TcxBorders ABorders) {
  // The single and thick styles take the given colour and width and frame all sides. The flat and
  // 3-D ones have a fixed look of two nested rings in system colours, and most of that look is
  // limited to ABorders. The widths have to agree with GetContainerBorderWidth, by which a control
  // lays out its inside.
  switch (AStyle) {
    case cbsSingle:
    case cbsThick: ACanvas.FrameRect(R, AColor, AWidth); break;
    case cbsFlat:
      ACanvas.DrawEdge(R, true, true, ABorders);
      ACanvas.FrameRect(PntShrink(R, 1), clBtnFace, 1);
      break;
    case cbs3D:
      ACanvas.DrawEdge(R, true, true, ABorders);
      ACanvas.DrawComplexFrame(PntShrink(R, 1), cl3DDkShadow, cl3DLight, ABorders, 1);
      break;
    default: break;
  }
}

void TcxCustomLookAndFeelPainter::DoDrawSeparator(TcxCanvas& ACanvas, const RECT& R, bool AIsVertical) {
  (void)AIsVertical;
  // One row and one column are kept free for the light copy, which is the same rectangle moved by
  // (1, 1). For a separator two pixels thick, the dark line takes the first pixel and the light
  // one the second, giving an etched groove.
  const RECT r{R.left, R.top, R.right - 1, R.bottom - 1};
  ACanvas.FillRect(r, clBtnShadow);
  ACanvas.FillRect(PntOffset(r, 1, 1), clBtnHighlight);
}

// The place for a caption: inside the border, adjusted so that single lines centre alike, and
// shifted while the button is pressed.
RECT TcxCustomLookAndFeelPainter::ButtonTextRect(const RECT& R, TcxButtonState AState, bool ADrawBorder) {
  RECT r = ADrawBorder ? PntShrink(R, ButtonBorderSize(AState)) : R;
  // An even text height centres one-line captions the same way in every height.
  if (PntHeight(r) % 2 != 0) --r.bottom;
  // A low button gives its text one more row at the top. A height of 17 inside the border first
  // loses its bottom row, becoming 16, which is below 18, and then gains one at the top.
  if (PntHeight(r) < 18) --r.top;
  // The shift comes after the adjustments, so a pressed caption is the unpressed one moved and not
  // laid out afresh.
  if (AState == cxbsPressed) r = PntOffset(r, ButtonTextShift(), ButtonTextShift());
  return r;
}

// The focus frame lies four pixels inside the button. A button of 8 pixels or less in either
// direction leaves nothing there, and the whole rectangle is used instead.
RECT TcxCustomLookAndFeelPainter::ButtonFocusRect(TcxCanvas& ACanvas, const RECT& R) {
  (void)ACanvas;
  const RECT r = PntShrink(R, 4);
  return PntIsEmpty(r) ? R : r;
}

// A disabled button's symbol is grey whatever colour the caller asks for; otherwise clDefault
// stands for the normal text colour.
TColor TcxCustomLookAndFeelPainter::ButtonSymbolColor(TcxButtonState AState, TColor ADefaultColor) {
  if (AState == cxbsDisabled) return clBtnShadow;
  return ADefaultColor == clDefault ? clBtnText : ADefaultColor;
}

// Draws border, face and caption in that order. Callers that want only the face, such as
// DrawExpandButtonEx, pass an empty caption. clDefault for a colour means the painter's own for
// the state.
void TcxCustomLookAndFeelPainter::DrawButton(TcxCanvas& ACanvas, const RECT& R, const WideString& ACaption,
                                             TcxButtonState AState, bool ADrawBorder, TColor AColor,
                                             TColor ATextColor, bool AWordWrap, bool AIsToolButton) {
  (void)AIsToolButton;
  if (ADrawBorder) DrawButtonBorder(ACanvas, R, AState);
  // The fill stops inside the border, whose thickness depends on the state: in the standard and
  // flat painters the default button has an extra ring. ButtonBorderSize and DrawButtonBorder have
  // to agree for each state, or a gap or an overpainted line appears.
  ACanvas.FillRect(ADrawBorder ? PntShrink(R, ButtonBorderSize(AState)) : R,
                   AColor == clDefault ? ButtonColor(AState) : AColor);
  ACanvas.Font().SetColor(ATextColor == clDefault ? ButtonSymbolColor(AState) : ATextColor);
  ACanvas.Brush().SetStyle(TBrushStyle::bsClear);
  const RECT r = ButtonTextRect(R, AState, ADrawBorder);
  // The prefix flag turns an ampersand in the caption into an underlined letter. The last argument
  // passes on whether the button is enabled.
  if (!ACaption.empty())
    ACanvas.DrawTexT(ACaption, r,
                     cxTextAlignHCenter | cxTextAlignVCenter | cxTextShowPrefix |
                         (AWordWrap ? cxTextWordBreak : cxTextSingleLine),
                     AState != cxbsDisabled);
  ACanvas.Brush().SetStyle(TBrushStyle::bsSolid);
}

// The cross takes its size from FilterCloseButtonSize and not from R, so a larger rectangle only
// moves it.
void TcxCustomLookAndFeelPainter::DrawButtonCross(TcxCanvas& ACanvas, const RECT& R, TColor AColor,
                                                  TcxButtonState AState) {
  // Half the close button's width, made odd so that the two strokes meet in one middle pixel: a
  // width of 16 gives 8, then 7.
  int s = FilterCloseButtonSize().x / 2;
  if (s % 2 == 0) --s;
  int x = CenteredStart(R.left, R.right, s), y = CenteredStart(R.top, R.bottom, s);
  // The cross shifts by one pixel when pressed, independently of ButtonTextShift.
  if (AState == cxbsPressed) ++x, ++y;
  PntSetPen(ACanvas, AColor);
  // Each stroke is drawn twice, one column apart, which makes it two pixels wide. As a line's end
  // point is not painted, the rising stroke aims one row above the box and stops in its first row.
  for (int dx = 0; dx < 2; ++dx) {
    PntLine(ACanvas, x + dx, y, x + dx + s, y + s);
    PntLine(ACanvas, x + dx, y + s - 1, x + dx + s, y - 1);
  }
}

// ===================================================================== expand buttons

void TcxCustomLookAndFeelPainter::DrawPlusMinusSign(TcxCanvas& ACanvas, const RECT& R, bool AExpanded,
                                                    TColor AColor) {
  // The minus is a bar through the middle, and a collapsed node gets a second bar across it. Both
  // bars take their length from the width: for a width of 9, half is (9 - 4) / 2 = 2, so each runs
  // from two pixels before the centre to two after it, five in all.
  const int cx = CenteredStart(R.left, R.right, 0), cy = CenteredStart(R.top, R.bottom, 0);
  // In 64 bits: the sides may lie further apart than an int counts.
  const std::int64_t half = (std::int64_t(R.right) - R.left - 4) / 2;
  ACanvas.FillRect(RECT{PntMoved(cx, -half), cy, PntMoved(cx, half + 1), cy + 1}, AColor);
  if (!AExpanded) ACanvas.FillRect(RECT{cx, PntMoved(cy, -half), cx + 1, PntMoved(cy, half + 1)}, AColor);
}

void TcxCustomLookAndFeelPainter::DrawSmallExpandButton(TcxCanvas& ACanvas, const RECT& R, bool AExpanded,
                                                        TColor ABorderColor, TColor AColor) {
  ACanvas.FrameRect(R, ABorderColor);
  // With clDefault the inside is left as it is, so the sign stands on the background.
  if (AColor != clDefault) ACanvas.FillRect(PntShrink(R, 1), AColor);
  DrawPlusMinusSign(ACanvas, R, AExpanded, clBtnText);
}

// Draws two chevrons one above the other, pointing up when expanded and down when collapsed. The
// shape has a fixed size of about 7 x 8 pixels, centred in R, and does not grow with the button.
void TcxCustomLookAndFeelPainter::DrawGroupExpandGlyph(TcxCanvas& ACanvas, const RECT& R, bool AExpanded,
                                                       TcxButtonState AState) {
  constexpr int N = 3;
  const int x = CenteredStart(R.left, R.right, 2 * N + 1);
  const int y0 = CenteredStart(R.top, R.bottom, 8);
  const int c = AExpanded ? 1 : -1;
  // Rows at which the four lines start. Rows 0 and 1 make the first chevron two pixels thick, rows
  // 4 and 5 the second.
  static constexpr int kRows[] = {0, 1, 4, 5};
  PntSetPen(ACanvas, ButtonSymbolColor(AState));
  for (int k = 0; k < 4; ++k) {
    // Every other line is one pixel shorter at each end, which keeps the doubled line slanted at
    // its ends.
    const int f = AExpanded ? k % 2 : 1 - k % 2;
    const int yy = y0 + kRows[k] + (AExpanded ? N : 0);
    // The third point lies one step beyond the last pixel wanted, because a polyline leaves its
    // end out. Expanded, the first line is (x, y0 + 3), (x + 3, y0), (x + 7, y0 + 4), and the last
    // pixel painted is (x + 6, y0 + 3).
    const POINT p[] = {{x + f, yy - c * f}, {x + N, yy - N * c}, {x + 2 * N + 1 - f, yy + (1 - f) * c}};
    ACanvas.Canvas()->Polyline(p);
  }
}

void TcxCustomLookAndFeelPainter::DrawGroupExpandButton(TcxCanvas& ACanvas, const RECT& R, bool AExpanded,
                                                        TcxButtonState AState) {
  DrawButton(ACanvas, R, {}, AState);
  DrawGroupExpandGlyph(ACanvas, R, AExpanded, AState);
}

// Like DrawGroupExpandButton with the glyph turned by ARotationAngle. The face is drawn straight
// onto the canvas; the glyph is drawn unturned in a bitmap, turned there and then laid over the
// part in view.
void TcxCustomLookAndFeelPainter::DrawExpandButtonEx(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState,
                                                     bool AExpanded, TcxRotationAngle ARotationAngle) {
  DrawButton(ACanvas, R, {}, AState);
  // Only the part that shows is buffered: the part of the unturned glyph
  // picture that turning brings there, with the glyph where it lies in the whole.
  const RECT shown = RectWithinReach(ACanvas.Handle(), R, 0);
  if (PntIsEmpty(shown)) return;
  const bool turned = ARotationAngle == raPlus90 || ARotationAngle == raMinus90;
  const std::int64_t width = std::int64_t(R.right) - R.left, height = std::int64_t(R.bottom) - R.top;
  // A quarter turn swaps the sides: a button of 20 x 10 takes its glyph from an unturned picture
  // 10 wide and 20 high.
  const std::int64_t wholeWidth = turned ? height : width, wholeHeight = turned ? width : height;
  const std::int64_t x0 = shown.left - std::int64_t(R.left), x1 = shown.right - std::int64_t(R.left);
  const std::int64_t y0 = shown.top - std::int64_t(R.top), y1 = shown.bottom - std::int64_t(R.top);
  std::int64_t left = x0, top = y0, right = x1, bottom = y1;
  // Finds which part of the unturned picture ends up in the visible part. For raPlus90 in that 20
  // x 10 button, with only rows 0 to 4 in view, left is 10 - 4 = 6, right 10, top 0 and bottom 20:
  // a bitmap of 4 x 20 that becomes 20 x 4 once turned.
  switch (ARotationAngle) {
    case raPlus90: left = wholeWidth - y1, right = wholeWidth - y0, top = x0, bottom = x1; break;
    case raMinus90: left = y0, right = y1, top = wholeHeight - x1, bottom = wholeHeight - x0; break;
    case ra180: left = wholeWidth - x1, right = wholeWidth - x0, top = wholeHeight - y1, bottom = wholeHeight - y0; break;
    default: break;
  }
  TcxBitmap32 bitmap(int(right - left), int(bottom - top));
  bitmap.cxCanvas().FillRect(bitmap.ClientRect(), ButtonColor(AState));
  // The glyph is 7 x 8, centred in the whole picture.
  const std::int64_t glyphX = (wholeWidth - 7) / 2 - left, glyphY = (wholeHeight - 8) / 2 - top;
  DrawGroupExpandGlyph(bitmap.cxCanvas(), RECT{LONG(glyphX), LONG(glyphY), LONG(glyphX + 7), LONG(glyphY + 8)},
                       AExpanded, AState);
  TcxCanvas::RotateBitmap(bitmap, ARotationAngle);
  DrawGlyphOrImage(ACanvas.Handle(), shown, shown, &bitmap, nullptr, -1, idmNormal, false, nullptr, clNone, false);
}

// Right and bottom edges lie outside, as in the system's own rectangles, so two buttons that touch
// never both claim a point.
bool TcxCustomLookAndFeelPainter::IsPointOverGroupExpandButton(const RECT& R, POINT P) {
  return P.x >= R.left && P.x < R.right && P.y >= R.top && P.y < R.bottom;
}

// ===================================================================== headers

void TcxCustomLookAndFeelPainter::DrawHeader(TcxCanvas& ACanvas, const RECT& ABounds, const RECT& ATextAreaBounds,
                                             TcxNeighbors ANeighbors, TcxBorders ABorders, TcxButtonState AState,
                                             TAlignment AAlignmentHorz, TcxAlignmentVert AAlignmentVert,
                                             bool AMultiLine, bool AShowEndEllipsis, const WideString& AText,
                                             TFont* AFont, TColor ATextColor, TColor ABkColor,
                                             const TcxDrawBackgroundEvent& AOnDrawBackground, bool AIsLast,
                                             bool AIsGroup) {
  (void)AIsLast, (void)AIsGroup;
  // The border goes round ABounds and the content is then painted inside the sides actually asked
  // for in ABorders, so a side left out is filled up to the edge.
  DrawHeaderBorder(ACanvas, ABounds, ANeighbors, ABorders);
  DrawContent(ACanvas, HeaderContentBounds(ABounds, ABorders), ATextAreaBounds, AState, AAlignmentHorz,
              AAlignmentVert, AMultiLine, AShowEndEllipsis, AText, AFont, ATextColor, ABkColor, AOnDrawBackground,
              false);
}

// Here the same as DrawHeader; the ultra-flat painter overrides it to place the border one pixel
// further in.
void TcxCustomLookAndFeelPainter::DrawHeaderEx(TcxCanvas& ACanvas, const RECT& ABounds, const RECT& ATextAreaBounds,
                                               TcxNeighbors ANeighbors, TcxBorders ABorders, TcxButtonState AState,
                                               TAlignment AAlignmentHorz, TcxAlignmentVert AAlignmentVert,
                                               bool AMultiLine, bool AShowEndEllipsis, const WideString& AText,
                                               TFont* AFont, TColor ATextColor, TColor ABkColor,
                                               const TcxDrawBackgroundEvent& AOnDrawBackground) {
  DrawHeader(ACanvas, ABounds, ATextAreaBounds, ANeighbors, ABorders, AState, AAlignmentHorz, AAlignmentVert,
             AMultiLine, AShowEndEllipsis, AText, AFont, ATextColor, ABkColor, AOnDrawBackground, false, false);
}

// Inverts the pixels already there. It has to follow the drawing of the header, and a second call
// would undo the first.
void TcxCustomLookAndFeelPainter::DrawHeaderPressed(TcxCanvas& ACanvas, const RECT& ABounds) {
  ACanvas.InvertRect(ABounds);
}

// Grows a header over the borders that were asked for but that HeaderBorders leaves out beside a
// neighbour, so that it overlaps the neighbour's line. With a border of 1, all borders asked for
// and the left one left out, the left edge moves one pixel to the left.
RECT TcxCustomLookAndFeelPainter::HeaderBounds(const RECT& ABounds, TcxNeighbors ANeighbors, TcxBorders ABorders) {
  const TcxBorders grow = ABorders & ~HeaderBorders(ANeighbors);
  const int s = HeaderBorderSize();
  RECT r = ABounds;
  if (grow & bLeft) r.left -= s;
  if (grow & bTop) r.top -= s;
  if (grow & bRight) r.right += s;
  if (grow & bBottom) r.bottom += s;
  return r;
}

// The counterpart for the inside: only sides named in ABorders are taken off. DrawHeader and the
// standard month header fill exactly this area.
RECT TcxCustomLookAndFeelPainter::HeaderContentBounds(const RECT& ABounds, TcxBorders ABorders) {
  const int s = HeaderBorderSize();
  RECT r = ABounds;
  if (ABorders & bLeft) r.left += s;
  if (ABorders & bTop) r.top += s;
  if (ABorders & bRight) r.right -= s;
  if (ABorders & bBottom) r.bottom -= s;
  return r;
}

// Moves the text, not the section, by one pixel while pressed. DrawHeaderControlSectionContent
// applies it, so an override that draws the text itself decides whether to shift.
RECT TcxCustomLookAndFeelPainter::HeaderControlSectionTextAreaBounds(const RECT& ABounds, TcxButtonState AState) {
  return AState == cxbsPressed ? PntOffset(ABounds, 1, 1) : ABounds;
}

// The border's thickness depends on the state, so the filled area changes with it when a section
// is pressed.
RECT TcxCustomLookAndFeelPainter::HeaderControlSectionContentBounds(const RECT& ABounds, TcxButtonState AState) {
  return PntShrink(ABounds, HeaderControlSectionBorderSize(AState));
}

int TcxCustomLookAndFeelPainter::HeaderWidth(TcxCanvas& ACanvas, TcxBorders ABorders, const WideString& AText,
                                             TFont* AFont) {
  PntSetFont(ACanvas, AFont);
  int result = ACanvas.TextWidth(AText) + 4;
  if (ABorders & bLeft) result += HeaderBorderSize();
  if (ABorders & bRight) result -= HeaderBorderSize();
  return result;
}

// Draws a section of a header control as border, then filled content, then text, each in a method
// of its own so that a painter can replace one step. The neighbours are not used by this version.
void TcxCustomLookAndFeelPainter::DrawHeaderControlSection(
    TcxCanvas& ACanvas, const RECT& ABounds, const RECT& ATextAreaBounds, TcxNeighbors ANeighbors, TcxBorders ABorders,
    TcxButtonState AState, TAlignment AAlignmentHorz, TcxAlignmentVert AAlignmentVert, bool AMultiLine,
    bool AShowEndEllipsis, const WideString& AText, TFont* AFont, TColor ATextColor, TColor ABkColor) {
  (void)ANeighbors;
  DrawHeaderControlSectionBorder(ACanvas, ABounds, ABorders, AState);
  DrawHeaderControlSectionContent(ACanvas, HeaderControlSectionContentBounds(ABounds, AState), ATextAreaBounds, AState,
                                  AAlignmentHorz, AAlignmentVert, AMultiLine, AShowEndEllipsis, AText, AFont,
                                  ATextColor, ABkColor);
}

void TcxCustomLookAndFeelPainter::DrawHeaderControlSectionContent(
    TcxCanvas& ACanvas, const RECT& ABounds, const RECT& ATextAreaBounds, TcxButtonState AState,
    TAlignment AAlignmentHorz, TcxAlignmentVert AAlignmentVert, bool AMultiLine, bool AShowEndEllipsis,
    const WideString& AText, TFont* AFont, TColor ATextColor, TColor ABkColor) {
  // The fill goes up to the inner edge of the border drawn just before.
  ACanvas.FillRect(ABounds, ABkColor);
  DrawHeaderControlSectionText(ACanvas, HeaderControlSectionTextAreaBounds(ATextAreaBounds, AState), AState,
                               AAlignmentHorz, AAlignmentVert, AMultiLine, AShowEndEllipsis, AText, AFont,
                               ATextColor);
}

void TcxCustomLookAndFeelPainter::DrawHeaderControlSectionText(TcxCanvas& ACanvas, const RECT& ATextAreaBounds,
                                                               TcxButtonState AState, TAlignment AAlignmentHorz,
                                                               TcxAlignmentVert AAlignmentVert, bool AMultiLine,
                                                               bool AShowEndEllipsis, const WideString& AText,
                                                               TFont* AFont, TColor ATextColor) {
  // Returns before the brush or the font is touched, so an empty caption leaves the canvas as it
  // was.
  if (AText.empty()) return;
  ACanvas.Brush().SetStyle(TBrushStyle::bsClear);
  PntSetFont(ACanvas, AFont);
  const int flags = PntTextFlags(AAlignmentHorz, AAlignmentVert, AMultiLine, AShowEndEllipsis);
  // A disabled caption is engraved: a light copy goes one pixel down and right, and the grey text
  // is then drawn over it by the common call below. The order matters, as the light copy would
  // otherwise cover the text.
  if (AState == cxbsDisabled) {
    ACanvas.Font().SetColor(clBtnHighlight);
    ACanvas.DrawTexT(AText, PntOffset(ATextAreaBounds, 1, 1), flags);
    ACanvas.Font().SetColor(clBtnShadow);
  } else
    ACanvas.Font().SetColor(ATextColor);
  ACanvas.DrawTexT(AText, ATextAreaBounds, flags);
  ACanvas.Brush().SetStyle(TBrushStyle::bsSolid);
}

// The separator leaves AIndentSize pixels free at each end. These are filled from the view
// parameters and only the middle takes AColor, so the three pieces together cover the bounds
// without overlap.
void TcxCustomLookAndFeelPainter::DrawHeaderSeparator(TcxCanvas& ACanvas, const RECT& ABounds, int AIndentSize,
                                                      TColor AColor, const TcxViewParams& AViewParams) {
  RECT left{ABounds.left, ABounds.top, ABounds.left + AIndentSize, ABounds.bottom};
  RECT right{ABounds.right - AIndentSize, ABounds.top, ABounds.right, ABounds.bottom};
  ACanvas.FillRect(left, AViewParams, 0, clNone, 0);
  ACanvas.FillRect(right, AViewParams, 0, clNone, 0);
  ACanvas.FillRect(RECT{ABounds.left + AIndentSize, ABounds.top, ABounds.right - AIndentSize, ABounds.bottom}, AColor);
}

// Draws a triangle as one continuous line in two colours. The pen changes between the strokes
// while the current position stays, so each LineTo goes on from where the last one ended and the
// order of the calls is part of the shape.
void TcxCustomLookAndFeelPainter::DrawSortingArrow(TcxCanvas& ACanvas, const RECT& R, TColor ADarkColor,
                                                   TColor ALightColor, bool AAscending) {
  const POINT size = SortingMarkSize();
  // s is the vertical direction from the tip: +1 walks down from it for ascending, -1 up from it
  // for descending, so the same strokes draw both.
  const int w = size.x, h = size.y, s = AAscending ? 1 : -1;
  // An even width has no middle column; the tip then takes the left one of the two.
  const int xc = CenteredStart(R.left, R.right, 0) - (w % 2 == 0 ? 1 : 0);
  // Row of the tip. Between 0 and 15 with a height of 7, ascending gives (15 - 7) / 2 = 4 and
  // descending (15 + 7) / 2 - 1 = 10, the first and last rows of the same centred box.
  const int yb = AAscending ? CenteredStart(R.top, R.bottom, h) : CenteredStart(R.top, R.bottom, -h) - 1;
  const int a = w / 2, b = (w - 1) / 2;
  TCanvas& c = *ACanvas.Canvas();
  PntSetPen(ACanvas, ALightColor);
  // The right side is drawn twice, out to the tip and back with its lower end one row further,
  // which thickens it.
  c.MoveTo(xc + a, yb + (h - 2) * s);
  c.LineTo(xc + a - b, yb);
  c.LineTo(xc + a, yb + (h - 1) * s);
  // The base takes the dark colour for a descending arrow, where it lies on top, and the light one
  // for an ascending arrow, where it lies below. The left side is dark in both.
  if (!AAscending) PntSetPen(ACanvas, ADarkColor);
  c.LineTo(xc - b, yb + (h - 1) * s);
  if (AAscending) PntSetPen(ACanvas, ADarkColor);
  c.LineTo(xc, yb);
  // The left side is thickened in the same way; its last stroke ends one row earlier for an odd
  // width.
  c.LineTo(xc - b, yb + (h - (w % 2)) * s);
}

// The mark for sorting by a summary: a line along the top of R with a sorting arrow under it. The
// arrow is drawn with the same strokes as in DrawSortingArrow, two rows lower and two less high
// than the mark, to leave room for the line.
void TcxCustomLookAndFeelPainter::DrawSummarySortingArrow(TcxCanvas& ACanvas, const RECT& R, TColor ADarkColor,
                                                          TColor ALightColor, bool AAscending) {
  const POINT size = SummarySortingMarkSize();
  const int w = size.x, h = size.y - 2, s = AAscending ? 1 : -1;
  const int xc = CenteredStart(R.left, R.right, 0) - (w % 2 == 0 ? 1 : 0);
  const int a = w / 2, b = (w - 1) / 2;
  PntSetPen(ACanvas, ADarkColor);
  PntLine(ACanvas, xc - b, R.top, xc + a + 1, R.top);
  // With equal colours, as the ultra-flat painter passes, the second line would only thicken the
  // first and is left out.
  if (ADarkColor != ALightColor) {
    PntSetPen(ACanvas, ALightColor);
    PntLine(ACanvas, xc - b, R.top + 1, xc + a + 1, R.top + 1);
  }
  // The tip's row as in the plain arrow, plus the two rows the line takes at the top.
  const int yb = (AAscending ? CenteredStart(R.top, R.bottom, h) : CenteredStart(R.top, R.bottom, -h) - 1) + 2;
  TCanvas& c = *ACanvas.Canvas();
  PntSetPen(ACanvas, ALightColor);
  c.MoveTo(xc + a, yb + (h - 2) * s);
  c.LineTo(xc + a - b, yb);
  c.LineTo(xc + a, yb + (h - 1) * s);
  if (!AAscending) PntSetPen(ACanvas, ADarkColor);
  c.LineTo(xc - b, yb + (h - 1) * s);
  if (AAscending) PntSetPen(ACanvas, ADarkColor);
  c.LineTo(xc, yb);
  c.LineTo(xc - b, yb + (h - (w % 2)) * s);
}

// Any part other than sbpLineUp counts as the far button, so callers are expected to pass one of
// the two line buttons.
TcxArrowDirection TcxCustomLookAndFeelPainter::ScrollBarArrowDirection(bool AHorizontal, TcxScrollBarPart APart) {
  if (AHorizontal) return APart == sbpLineUp ? adLeft : adRight;
  return APart == sbpLineUp ? adUp : adDown;
}

// ===================================================================== grid, layout view

TColor TcxCustomLookAndFeelPainter::GridGroupRowStyleOffice11ContentColor(bool AHasData) {
  // A group row that shows data keeps the window colour; only a bare one takes the scheme's band
  // colour.
  return AHasData ? clWindow : Office11SchemeColor(kOffice11GroupRowColor);
}

TColor TcxCustomLookAndFeelPainter::GridGroupRowStyleOffice11SeparatorColor() {
  return Office11SchemeColor(kOffice11GroupRowSeparatorColor);
}

TColor TcxCustomLookAndFeelPainter::GridGroupRowStyleOffice11TextColor() {
  return Office11SchemeColor(kOffice11GroupRowTextColor);
}

void TcxCustomLookAndFeelPainter::LayoutViewDrawItem(TcxCanvas& ACanvas, const RECT& ABounds, TcxButtonState AState,
                                                     TcxBorders ABorders) {
  (void)ABorders;
  // Only the pressed state counts as selected here; a hot item looks like one at rest.
  ACanvas.FillRect(ABounds, AState == cxbsPressed ? DefaultSelectionColor() : DefaultGroupColor());
}

void TcxCustomLookAndFeelPainter::LayoutViewDrawRecordBorder(TcxCanvas& ACanvas, const RECT& ABounds,
                                                             TcxButtonState AState, TcxBorders ABorders) {
  // For the record's border it is the hot state that brings the selection colour. The caption
  // below follows the same rule, so frame and caption change together.
  ACanvas.FrameRect(ABounds, AState == cxbsHot ? DefaultSelectionColor() : clBtnShadow, 1, ABorders, true);
}

void TcxCustomLookAndFeelPainter::LayoutViewDrawRecordCaption(TcxCanvas& ACanvas, const RECT& ABounds,
                                                              TcxGroupBoxCaptionPosition APosition,
                                                              TcxButtonState AState) {
  (void)APosition;
  LayoutViewDrawRecordBorder(ACanvas, ABounds, AState, cxBordersAll);
  ACanvas.FillRect(ABounds, AState == cxbsHot ? DefaultSelectionColor() : DefaultGroupColor());
}

void TcxCustomLookAndFeelPainter::LayoutViewDrawRecordContent(TcxCanvas& ACanvas, const RECT& ABounds,
                                                              TcxGroupBoxCaptionPosition ACaptionPosition,
                                                              TcxButtonState AState, TcxBorders ABorders) {
  (void)ACaptionPosition;
  // The border is drawn before the inside, as in the caption, and the content keeps the group
  // colour in every state.
  LayoutViewDrawRecordBorder(ACanvas, ABounds, AState, ABorders);
  ACanvas.FillRect(ABounds, DefaultGroupColor());
}

// ===================================================================== footers

void TcxCustomLookAndFeelPainter::DrawFooterCell(TcxCanvas& ACanvas, const RECT& ABounds, TAlignment AAlignmentHorz,
                                                 TcxAlignmentVert AAlignmentVert, bool AMultiLine,
                                                 const WideString& AText, TFont* AFont, TColor ATextColor,
                                                 TColor ABkColor, const TcxDrawBackgroundEvent& AOnDrawBackground) {
  DrawFooterCellBorder(ACanvas, ABounds);
  DrawFooterCellContent(ACanvas, ABounds, AAlignmentHorz, AAlignmentVert, AMultiLine, AText, AFont, ATextColor,
                        ABkColor, AOnDrawBackground);
}

// Split from DrawFooterCell so that a cell's content can be drawn without its border. It passes
// the footer flag, by which the Office 2003 painter picks a plain fill in place of the header's
// gradient.
void TcxCustomLookAndFeelPainter::DrawFooterCellContent(TcxCanvas& ACanvas, const RECT& ABounds,
                                                        TAlignment AAlignmentHorz, TcxAlignmentVert AAlignmentVert,
                                                        bool AMultiLine, const WideString& AText, TFont* AFont,
                                                        TColor ATextColor, TColor ABkColor,
                                                        const TcxDrawBackgroundEvent& AOnDrawBackground) {
  DrawContent(ACanvas, FooterCellContentBounds(ABounds), FooterCellTextAreaBounds(ABounds), cxbsDefault,
              AAlignmentHorz, AAlignmentVert, AMultiLine, false, AText, AFont, ATextColor, ABkColor,
              AOnDrawBackground, true);
}

// Divides the footer's frame into a separator band along the top and the border around the rest,
// FooterSeparatorSize deciding how many rows the band takes.
void TcxCustomLookAndFeelPainter::DrawFooterBorderEx(TcxCanvas& ACanvas, const RECT& R, TcxBorders ABorders) {
  (void)ABorders;
  const int band = FooterSeparatorSize();
  DrawFooterSeparator(ACanvas, RECT{R.left, R.top, R.right, R.top + band});
  DrawFooterBorder(ACanvas, RECT{R.left, R.top + band, R.right, R.bottom});
}

void TcxCustomLookAndFeelPainter::DrawFooterContent(TcxCanvas& ACanvas, const RECT& ARect,
                                                    const TcxViewParams& AViewParams) {
  // An empty footer has nothing to fill, and the fill from view parameters is not called for it.
  if (PntIsEmpty(ARect)) return;
  RECT r = ARect;
  ACanvas.FillRect(r, AViewParams, 0, clNone, 0);
}

void TcxCustomLookAndFeelPainter::DrawFooterSeparator(TcxCanvas& ACanvas, const RECT& R) {
  ACanvas.FillRect(R, FooterSeparatorColor());
}

void TcxCustomLookAndFeelPainter::DrawFooterPanel(TcxCanvas& ACanvas, const RECT& ABounds,
                                                  const TcxViewParams& AViewParams, TcxBorders ABorders) {
  // The clip keeps content and border from reaching past the panel. The border is drawn after the
  // content, which fills the whole bounds.
  ACanvas.SaveClipRegion();
  // The restoring runs when the method is left, also when a drawing call raises, so that the saved
  // region is not left on the canvas's stack.
  TFinally restoreClip([&] { ACanvas.RestoreClipRegion(); });
  ACanvas.IntersectClipRect(ABounds);
  DrawFooterContent(ACanvas, ABounds, AViewParams);
  DrawFooterBorderEx(ACanvas, ABounds, ABorders);
}

// ===================================================================== filter elements

void TcxCustomLookAndFeelPainter::DrawFilterActivateButton(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState,
                                                           bool AChecked) {
  DrawCheckButton(ACanvas, R, AState, AChecked);
}

void TcxCustomLookAndFeelPainter::DrawFilterCloseButton(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState) {
  DrawButtonBorder(ACanvas, R, AState);
  // The border size of the normal state is used for every state, so the cross does not jump when
  // the button is pressed or becomes hot.
  const RECT r = PntShrink(R, ButtonBorderSize(cxbsNormal));
  ACanvas.FillRect(r, ButtonColor(AState));
  // The cross is given the inner rectangle and a state from ButtonSymbolState, not AState itself,
  // so a painter can decide whether it shifts.
  DrawButtonCross(ACanvas, r, ButtonSymbolColor(AState), ButtonSymbolState(AState));
}

void TcxCustomLookAndFeelPainter::DrawFilterSmartTag(TcxCanvas& ACanvas, const RECT& R, TcxFilterSmartTagState AState,
                                                     bool AIsFilterActive) {
  // A clear brush makes Rectangle draw only its outline. The glyph then draws itself with the same
  // colour, and the solid brush is put back.
  ACanvas.Brush().SetStyle(TBrushStyle::bsClear);
  PntSetPen(ACanvas, FilterSmartTagGlyphColor(AState, AIsFilterActive));
  ACanvas.Canvas()->Rectangle(R.left, R.top, R.right, R.bottom);
  DrawFilterSmartTagGlyph(ACanvas, R, AState, AIsFilterActive);
  ACanvas.Brush().SetStyle(TBrushStyle::bsSolid);
}

// ===================================================================== popups, hints

void TcxCustomLookAndFeelPainter::DrawEditPopupWindowBorder(TcxCanvas& ACanvas, RECT& R,
                                                            TcxEditPopupBorderStyle ABorderStyle, bool AClientEdge) {
  switch (ABorderStyle) {
    case epbsSingle: ACanvas.FrameRect(R, clBtnText); break;
    case epbsFrame3D:
    case epbsFlat:
      ACanvas.DrawEdge(R, false, true);
      R = PntShrink(R, 1);
      ACanvas.DrawEdge(R, false, false);
      // The flat style ends after its two edges; the 3-D one adds a ring and then an inner edge,
      // whose colours tell whether the window has a client edge.
      if (ABorderStyle == epbsFrame3D) {
        R = PntShrink(R, 1);
        ACanvas.FrameRect(R, AClientEdge ? TColor(kSystemColor | COLOR_INACTIVEBORDER) : clBtnFace);
        R = PntShrink(R, 1);
        if (AClientEdge)
          ACanvas.FrameRect(R, clBtnFace);
        else
          ACanvas.DrawEdge(R, true, true);
      }
      break;
    case epbsDefault: break;
  }
  // Takes off the last ring drawn above; the earlier ones were taken off as they were drawn.
  R = PntShrink(R, 1);
}

int TcxCustomLookAndFeelPainter::GetEditPopupWindowBorderWidth(TcxEditPopupBorderStyle AStyle) {
  // Has to agree with what DrawEditPopupWindowBorder takes off R, 4 for the 3-D frame and 2 for
  // the flat one, because the window is laid out by these numbers. The table is indexed by the
  // style.
  static constexpr int kWidths[] = {0, 1, 4, 2};
  return kWidths[AStyle];
}

int TcxCustomLookAndFeelPainter::GetEditPopupWindowClientEdgeWidth(TcxEditPopupBorderStyle AStyle) {
  static constexpr int kWidths[] = {0, 2, 2, 1};
  return kWidths[AStyle];
}

void TcxCustomLookAndFeelPainter::DrawHintBackground(TcxCanvas& ACanvas, const RECT& ARect, TColor AColor) {
  // clDefault stands for the system's tooltip colour; any other value is used as given.
  ACanvas.FillRect(ARect, AColor == clDefault ? TColor(kSystemColor | COLOR_INFOBK) : AColor);
}

// The background is kept one pixel inside so that the frame, drawn after it, has its own ring. The
// clear brush leaves the background in place, and the frame's corners are rounded by two pixels.
void TcxCustomLookAndFeelPainter::ScreenTipDrawBackground(TcxCanvas& ACanvas, const RECT& ARect) {
  DrawHintBackground(ACanvas, PntShrink(ARect, 1), clDefault);
  PntSetPen(ACanvas, kSystemColor | COLOR_WINDOWFRAME);
  ACanvas.Brush().SetStyle(TBrushStyle::bsClear);
  // The frame's sides lying far out of sight are pulled in: the system walks the whole outline.
  const RECT r = RectWithinReach(ACanvas.Handle(), ARect);
  // The second half of the condition lets a rectangle that was empty from the start through, and
  // holds back only one emptied by the cut.
  if (!IsRectEmpty(&r) || IsRectEmpty(&ARect))
    RoundRect(ACanvas.Canvas()->StateHandle(), r.left, r.top, r.right, r.bottom, 2, 2);
  ACanvas.Brush().SetStyle(TBrushStyle::bsSolid);
}

// Two rows, a dark one and a white one under it, which read as an engraved line. Only the top of
// ARect is used.
void TcxCustomLookAndFeelPainter::ScreenTipDrawFooterLine(TcxCanvas& ACanvas, const RECT& ARect) {
  ACanvas.FillRect(RECT{ARect.left, ARect.top, ARect.right, ARect.top + 1}, kSystemColor | COLOR_WINDOWFRAME);
  ACanvas.FillRect(RECT{ARect.left, ARect.top + 1, ARect.right, ARect.top + 2}, clWhite);
}

// The panel has to hold the tallest of its pieces with their margins: the grip needs two pixels
// above and below, which CalculatePopupPanelClientRect keeps free, hence the + 4.
int TcxCustomLookAndFeelPainter::PopupPanelSize() {
  return std::max({GetSystemMetrics(SM_CYHSCROLL) + 3, int(SizeGripSize().cy) + 4,
                   int(SmallCloseButtonSize().cy) + 6});
}

// Splits a pop-up window's client area into a panel strip, at the top or bottom by the grip's
// corner, and the rest. AClientRect goes in as the whole and comes out as the rest. For 200 x 100
// without borders, a height of 20 and coBottomRight, the panel is rows 80 to 100 and the client
// keeps 0 to 80.
void TcxCustomLookAndFeelPainter::CalculatePopupPanelClientRect(RECT& AClientRect, RECT& APanelRect, RECT& AGripRect,
                                                                RECT& ACloseButtonRect, TdxCorner ACorner,
                                                                const RECT& ABorders, const RECT& APanelBorders,
                                                                int APanelHeight, bool AShowCloseButton,
                                                                bool AShowGripSize) {
  // A height of 0 asks for the painter's own size.
  const int height = APanelHeight ? APanelHeight : PopupPanelSize();
  const bool top = ACorner == coTopLeft || ACorner == coTopRight;
  const bool right = ACorner == coTopRight || ACorner == coBottomRight;
  // The window's borders come off first, and the panel is cut from what is left.
  AClientRect = PntShrink(AClientRect, ABorders);
  APanelRect = AClientRect;
  if (top) {
    APanelRect.bottom = APanelRect.top + height;
    AClientRect.top = APanelRect.bottom;
  } else {
    APanelRect.top = APanelRect.bottom - height;
    AClientRect.bottom = APanelRect.top;
  }
  // Pieces that are not shown come out as empty rectangles and not as leftovers of an earlier
  // call.
  AGripRect = {};
  if (AShowGripSize) {
    const SIZE grip = SizeGripSize();
    // The grip sits two pixels from its corner: in the example above a grip of 16 x 16 starts at
    // 200 - 2 - 16 = 182 and row 100 - 2 - 16 = 82.
    AGripRect.left = right ? APanelRect.right - 2 - grip.cx : APanelRect.left + 2;
    AGripRect.top = top ? APanelRect.top + 2 : APanelRect.bottom - 2 - grip.cy;
    AGripRect.right = AGripRect.left + grip.cx;
    AGripRect.bottom = AGripRect.top + grip.cy;
  }
  ACloseButtonRect = {};
  if (AShowCloseButton) {
    const RECT r = PntShrink(APanelRect, APanelBorders);
    const int side = PntHeight(r);
    // The close button goes to the end opposite the grip, centred in a square as wide as the panel
    // is high. With a panel of 20 rows, no panel borders and a button of 14, the square is 0 to 20
    // and the button 3 to 17.
    const RECT square = right ? RECT{r.left, r.top, r.left + side, r.bottom} : RECT{r.right - side, r.top, r.right, r.bottom};
    const SIZE size = SmallCloseButtonSize();
    ACloseButtonRect.left = CenteredStart(square.left, square.right, size.cx);
    ACloseButtonRect.top = CenteredStart(square.top, square.bottom, size.cy);
    ACloseButtonRect.right = ACloseButtonRect.left + size.cx;
    ACloseButtonRect.bottom = ACloseButtonRect.top + size.cy;
  }
}

// Paints the panel of a pop-up window in its non-client area, through a window device context. The
// close button's and grip's rectangles come in screen coordinates and are moved to the window's
// own origin here.
void TcxCustomLookAndFeelPainter::DrawPopupNCPanel(HWND AHandle, bool AMouseAboveCloseButton,
                                                   bool ACloseButtonIsTracking, TdxCorner ACorner,
                                                   const RECT& ACloseButtonRect, const RECT& AGripRect,
                                                   TColor ABorderColor) {
  TcxPaintCanvas* canvas = GetPaintCanvas();
  // Without a paint canvas, or without a device context below, nothing is painted.
  if (!canvas) return;
  TWindowDC dc(AHandle, true);
  if (!dc) return;
  const auto endPaint = [&] {
    canvas->EndPaint();
  };
  // Painting is bracketed by BeginPaint and EndPaint on the canvas, with the drawing itself in the
  // third argument.
  WithinBracket([&] { canvas->BeginPaint(dc); }, endPaint, [&] {
    RECT window{}, client{};
    GetWindowRect(AHandle, &window);
    GetClientRect(AHandle, &client);
    // The client rectangle starts at (0, 0) of its own area. It is mapped to the screen and then
    // moved by the window's corner, so that it and the window are measured from the same point.
    MapWindowPoints(AHandle, nullptr, reinterpret_cast<POINT*>(&client), 2);
    client = PntOffset(client, -window.left, -window.top);
    const RECT whole = PntOffset(window, -window.left, -window.top);
    // The distance from the window's left edge to the client area is taken as the border's width
    // on every side.
    const int border = client.left;
    canvas->FrameRect(whole, ABorderColor, border);
    // The panel's band is what remains between the border and the client area at the top or the
    // bottom, so it needs no height of its own.
    RECT band = PntShrink(whole, border);
    const bool top = ACorner == coTopLeft || ACorner == coTopRight;
    if (top)
      band.bottom = client.top;
    else
      band.top = client.bottom;
    const RECT grip = PntOffset(AGripRect, -window.left, -window.top);
    const RECT close = PntOffset(ACloseButtonRect, -window.left, -window.top);
    // Over the button and tracking it means pressed; only one of the two, such as a press dragged
    // off the button, means hot.
    const TcxButtonState state = AMouseAboveCloseButton && ACloseButtonIsTracking   ? cxbsPressed
                                 : AMouseAboveCloseButton || ACloseButtonIsTracking ? cxbsHot
                                                                                    : cxbsNormal;
    // A single line on the side of the band that faces the client area: the bottom of a top panel,
    // the top of a bottom one.
    const RECT separator = top ? RECT{0, 0, 0, 1} : RECT{0, 1, 0, 0};
    DrawPopupPanelBand(*canvas, band, grip, close, ACorner, state, separator, ABorderColor, true, true);
  });
}

namespace {

// The part of a size grip's rectangle that shows on a context, and where that part lies in
// the grip as drawn for the bottom-right corner, before it is turned for its own corner.
struct TShownGripPart {
  int Left = 0, Top = 0, Width = 0, Height = 0;  // on the context
  std::int64_t FromX = 0, FromY = 0;             // in the unturned grip, from its top-left
  std::int64_t GripWidth = 0, GripHeight = 0;
  // The whole grip's rectangle placed so that the part lies at (0, 0) of a buffer of its size
  // (ends beyond an int's reach pulled in: nothing of them shows).
  RECT WholeInBuffer() const {
    // The sums are kept in 64 bits and held to an int's range only at the end, when they become a
    // rectangle.
    const auto within = [](std::int64_t v) { return LONG(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX)); };
    return RECT{within(-FromX), within(-FromY), within(GripWidth - FromX), within(GripHeight - FromY)};
  }
};

// Works out which part of a grip can be seen and where that part lies in the grip before it is
// turned. Answers false, with APart left as it was, for an empty rectangle or one wholly out of
// sight.
bool ShownGripPart(HDC ADC, const RECT& ARect, TdxCorner ACorner, TShownGripPart& APart) {
  const std::int64_t width = std::int64_t(ARect.right) - ARect.left, height = std::int64_t(ARect.bottom) - ARect.top;
  RECT shown{};
  if (width <= 0 || height <= 0 || !ShownBox(ADC, shown)) return false;
  const std::int64_t x0 = std::max<std::int64_t>(ARect.left, shown.left) - ARect.left;
  const std::int64_t y0 = std::max<std::int64_t>(ARect.top, shown.top) - ARect.top;
  const std::int64_t x1 = std::min<std::int64_t>(ARect.right, shown.right) - ARect.left;
  const std::int64_t y1 = std::min<std::int64_t>(ARect.bottom, shown.bottom) - ARect.top;
  if (x1 <= x0 || y1 <= y0) return false;
  // A grip for a left corner is the bottom-right grip mirrored from left to right, one for a top
  // corner mirrored from top to bottom. TurnGripForCorner turns the picture by the same rule, and
  // the two have to stay in step.
  const bool mirrorX = ACorner == coTopLeft || ACorner == coBottomLeft;
  const bool mirrorY = ACorner == coTopLeft || ACorner == coTopRight;
  APart.Left = int(ARect.left + x0), APart.Top = int(ARect.top + y0);
  APart.Width = int(x1 - x0), APart.Height = int(y1 - y0);
  // Takes the visible part back to the unturned grip. In a grip 16 wide for the top-left corner
  // with only columns 10 to 16 in view, FromX is 16 - 16 = 0: those columns come from the first
  // six of the drawing.
  APart.FromX = mirrorX ? width - x1 : x0, APart.FromY = mirrorY ? height - y1 : y0;
  APart.GripWidth = width, APart.GripHeight = height;
  return true;
}

// Mirrors the drawn bottom-right grip into the other corners. A half turn mirrors both ways and
// serves the top-left corner; the flip alone serves the top-right one, and both together leave a
// mirroring from left to right for the bottom-left.
void TurnGripForCorner(TBitmap& ABitmap, TdxCorner ACorner) {
  switch (ACorner) {
    case coBottomRight: break;
    case coTopLeft: TcxCanvas::RotateBitmap(ABitmap, ra180); break;
    case coTopRight: TcxCanvas::RotateBitmap(ABitmap, ra0, true); break;
    case coBottomLeft: TcxCanvas::RotateBitmap(ABitmap, ra180, true); break;
  }
}

}  // namespace

// Paints the panel from its small pieces to its background: border, grip, close button, then the
// window content for what remains. Each piece is taken out of the clipping region once drawn, so
// the background fill cannot cover it and nothing flickers through.
void TcxCustomLookAndFeelPainter::DrawPopupPanelBand(TcxCanvas& ACanvas, const RECT& ABounds, const RECT& AGripRect,
                                                     const RECT& ACloseButtonRect, TdxCorner AGripCorner,
                                                     TcxButtonState ACloseButtonState, const RECT& ABorders,
                                                     TColor ABorderColor, bool AShowGripSize, bool AShowCloseButton) {
  const RECT interior = PntShrink(ABounds, ABorders);
  {
    // The clip saved here serves the border alone: with the interior excluded, one fill of the
    // whole bounds paints just the frame. It is restored before the grip is drawn.
    ACanvas.SaveClipRegion();
    TFinally restoreClip([&] { ACanvas.RestoreClipRegion(); });
    ACanvas.ExcludeClipRect(interior);
    ACanvas.FillRect(ABounds, ABorderColor);
  }
  if (AShowGripSize) {
    // The grip's own bitmap holds the window content under the grip, which the grip is turned
    // with. Only the part that shows is buffered: the content and the grip for the bottom-right
    // corner are drawn at the turned place of that part, and turned as DrawSizeGrip turns.
    TShownGripPart part;
    if (ShownGripPart(ACanvas.Handle(), AGripRect, AGripCorner, part)) {
      // The bitmap is the size of the visible part; the rectangle handed to the drawing is the
      // whole grip, moved so that this part falls into the bitmap.
      TcxBitmap grip(part.Width, part.Height);
      const RECT whole = part.WholeInBuffer();
      DrawWindowContent(grip.cxCanvas(), whole);
      DrawSizeGrip(grip.cxCanvas(), whole, clNone, coBottomRight);
      TurnGripForCorner(grip, AGripCorner);
      BitBlt(ACanvas.Handle(), part.Left, part.Top, part.Width, part.Height, grip.Canvas().Handle(), 0, 0, SRCCOPY);
    }
    // Done even when no part of the grip was drawn, so the background leaves its place alone in
    // any case.
    ACanvas.ExcludeClipRect(AGripRect);
  }
  if (AShowCloseButton) {
    // The button's own background goes under it first, since the final fill below no longer
    // reaches this rectangle.
    DrawWindowContent(ACanvas, ACloseButtonRect);
    DrawSmallCloseButton(ACanvas, ACloseButtonRect, ACloseButtonState);
    ACanvas.ExcludeClipRect(ACloseButtonRect);
  }
  DrawWindowContent(ACanvas, interior);
  // Not undone here: the band stays out of the clipping region, so that what the caller paints
  // next does not run over it.
  ACanvas.ExcludeClipRect(ABounds);
}

// ===================================================================== indicators, scroll bars, size grip

void TcxCustomLookAndFeelPainter::DrawIndicatorCustomizationMark(TcxCanvas& ACanvas, const RECT& R, TColor AColor) {
  // The mark is a small list of five lines on every second row, nine rows in all and centred, with
  // three pixels kept free at the sides.
  const int x = R.left + 3, w = PntWidth(R) - 6, y0 = CenteredStart(R.top, R.bottom, 9);
  for (int k = 0; k < 5; ++k) {
    const int y = y0 + 2 * k;
    // A cell too narrow for the lines keeps its dots alone: the canvas fills
    // no line whose range came out empty.
    ACanvas.FillRect(RECT{x + 2, y, x + w, y + 1}, AColor);
    // Only the first, third and fifth lines have a dot before them.
    if (k % 2 == 0) ACanvas.FillRect(RECT{x, y, x + 1, y + 1}, AColor);
  }
}

void TcxCustomLookAndFeelPainter::DrawIndicatorImage(TcxCanvas& ACanvas, const RECT& R, TcxIndicatorKind AKind) {
  TImageList* images = IndicatorImages();
  // The kinds are numbered from 1 in the list, ikNone having no picture. A kind beyond the images
  // actually loaded draws nothing, and neither does a missing list.
  if (AKind == ikNone || !images || int(AKind) > images->Count()) return;
  // Held until the drawing is done, as the image list draws on the canvas's underlying TCanvas
  // directly.
  TCanvasLock lock(*ACanvas.Canvas());
  images->Draw(*ACanvas.Canvas(), CenteredStart(R.left, R.right, images->Width()),
               CenteredStart(R.top, R.bottom, images->Height()),
               int(AKind) - 1, true);
}

// An indicator cell is drawn as a header without text, with the image centred over it. The same
// rectangle serves as bounds and text area because there is no text to place.
void TcxCustomLookAndFeelPainter::DrawIndicatorItem(TcxCanvas& ACanvas, const RECT& R, TcxIndicatorKind AKind,
                                                    TColor AColor, const TcxDrawBackgroundEvent& AOnDrawBackground) {
  DrawHeader(ACanvas, R, R, 0, HeaderBorders(nTop | nBottom), cxbsNormal, TAlignment::taLeftJustify,
             TcxAlignmentVert::vaTop, false, false, {}, nullptr, clNone, AColor, AOnDrawBackground, false, false);
  DrawIndicatorImage(ACanvas, R, AKind);
}

// The same by way of DrawHeaderEx and with all borders, which makes a difference in painters that
// override it.
void TcxCustomLookAndFeelPainter::DrawIndicatorItemEx(TcxCanvas& ACanvas, const RECT& R, TcxIndicatorKind AKind,
                                                      TColor AColor, const TcxDrawBackgroundEvent& AOnDrawBackground) {
  DrawHeaderEx(ACanvas, R, R, 0, cxBordersAll, cxbsNormal, TAlignment::taLeftJustify, TcxAlignmentVert::vaTop, false,
               false, {}, nullptr, clNone, AColor, AOnDrawBackground);
  DrawIndicatorImage(ACanvas, R, AKind);
}

// The grip fills the corner where a vertical and a horizontal scroll bar meet, so it takes the
// width of one and the height of the other.
SIZE TcxCustomLookAndFeelPainter::SizeGripSize() {
  return {GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYHSCROLL)};
}

// The one step of DrawSizeGrip that painters replace. It draws the grip for the bottom-right
// corner only; the turning is left to the caller.
void TcxCustomLookAndFeelPainter::DoDrawSizeGrip(TcxCanvas& ACanvas, const RECT& ARect) {
  PntFrameControl(ACanvas, ARect, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
}

void TcxCustomLookAndFeelPainter::DrawSizeGrip(TcxCanvas& ACanvas, const RECT& ARect, TColor ABackgroundColor,
                                               TdxCorner ACorner) {
  // Only the part that shows is buffered; the grip is drawn at its place in the whole rectangle,
  // which may be wider than an int counts. The grip is drawn for the bottom-right corner and then
  // turned: the part that shows comes from the turned part of the drawing.
  TShownGripPart part;
  // Nothing in view means nothing to buffer; this also covers an empty rectangle.
  if (!ShownGripPart(ACanvas.Handle(), ARect, ACorner, part)) return;
  const int w = part.Width, h = part.Height;
  TcxBitmap32 bitmap(w, h);
  bitmap.Canvas().Brush().Assign(ACanvas.Brush());
  if (ABackgroundColor == clNone)
    BitBlt(bitmap.Canvas().Handle(), 0, 0, w, h, ACanvas.Handle(), int(ARect.left + part.FromX),
           int(ARect.top + part.FromY), SRCCOPY);
  else
    bitmap.cxCanvas().FillRect(bitmap.ClientRect(), ABackgroundColor);
  // The grip is drawn as if whole, and the bitmap's edges cut it to the part wanted. The turning
  // follows, as it works on finished pixels.
  DoDrawSizeGrip(bitmap.cxCanvas(), part.WholeInBuffer());
  TurnGripForCorner(bitmap, ACorner);
  BitBlt(ACanvas.Handle(), part.Left, part.Top, w, h, bitmap.Canvas().Handle(), 0, 0, SRCCOPY);
}

// ===================================================================== scheduler, date navigator

void TcxCustomLookAndFeelPainter::SchedulerNavigationButtonSizes(bool AIsNextButton, RECT& ABorders,
                                                                 SIZE& AArrowSize, bool& AHasTextArea) {
  // The margin of two pixels is on the left of a next button and on the right of a previous one;
  // the other side has none.
  ABorders = AIsNextButton ? RECT{2, 6, 0, 6} : RECT{0, 6, 2, 6};
  AArrowSize = {7, 7};
  AHasTextArea = true;
}

// Lays out a scheduler navigation button. Collapsed, or in a style without text, the button
// shrinks to its arrow; otherwise the arrow takes the top and the turned text the rest. ABounds
// goes in as the place offered and comes out as the button's real bounds.
void TcxCustomLookAndFeelPainter::CalculateSchedulerNavigationButtonRects(bool AIsNextButton, bool ACollapsed,
                                                                          SIZE APrevButtonTextSize,
                                                                          SIZE ANextButtonTextSize, RECT& ABounds,
                                                                          RECT& ATextRect, RECT& AArrowRect) {
  RECT borders{};
  SIZE arrow{};
  bool hasText = false;
  SchedulerNavigationButtonSizes(AIsNextButton, borders, arrow, hasText);
  // The arrow's share of the button is three times its height, 21 rows for the base painter's
  // arrow of 7.
  const int a = 3 * arrow.cy;
  if (ACollapsed || !hasText) {
    ATextRect = {};
    const int h = a + borders.top + borders.bottom;
    // The collapsed button keeps the middle of the place offered. With bounds from 0 to 100 its
    // height is 21 + 6 + 6 = 33 and its top (100 - 33) / 2 = 33, so it ends at 66.
    ABounds.top += (PntHeight(ABounds) - h) / 2;
    ABounds.bottom = ABounds.top + h;
    AArrowRect.left = CenteredStart(ABounds.left, ABounds.right, arrow.cx);
    AArrowRect.top = CenteredStart(ABounds.top, ABounds.bottom, arrow.cy);
  } else {
    const RECT c = PntShrink(ABounds, borders);
    AArrowRect.left = CenteredStart(c.left, c.right, arrow.cx);
    // Centres the arrow in the first a rows: from c.top this is (21 - 7) / 2 = 7 rows down.
    AArrowRect.top = CenteredStart(c.top, c.top, arrow.cy - a);
    // The text begins five rows below the arrow's share and stops two arrow heights before the
    // bottom.
    ATextRect = {c.left, c.top + a + 5, c.right, c.bottom - 2 * arrow.cy};
    // The text runs along the height, so its width is compared with the height there is. The wider
    // of both buttons' texts counts, which lets the previous and the next button come out equally
    // tall.
    const int e = std::max(APrevButtonTextSize.cx, ANextButtonTextSize.cx) - PntHeight(ATextRect);
    if (e >= 1) {
      // The missing length is added at the top and again at the bottom, and the arrow moves up
      // with the top edge. With a text 10 too long the button grows by 20.
      AArrowRect.top -= e;
      ATextRect.top -= e, ATextRect.bottom += e;
      ABounds.top -= e, ABounds.bottom += e;
    }
  }
  // Both branches set only the arrow's top-left corner; the size is added here.
  AArrowRect.right = AArrowRect.left + arrow.cx;
  AArrowRect.bottom = AArrowRect.top + arrow.cy;
}

// A header with centred text, with the scroll arrows drawn over its ends where they are wanted.
void TcxCustomLookAndFeelPainter::DrawMonthHeader(TcxCanvas& ACanvas, const RECT& ABounds, const WideString& AText,
                                                  TcxNeighbors ANeighbors, const TcxViewParams& AViewParams,
                                                  TcxArrowDirections AArrows, int ASideWidth,
                                                  const TcxDrawBackgroundEvent& AOnDrawBackground) {
  (void)ASideWidth;
  DrawHeader(ACanvas, ABounds, ABounds, ANeighbors, HeaderBorders(ANeighbors), cxbsNormal, TAlignment::taCenter,
             TcxAlignmentVert::vaCenter, false, false, AText, AViewParams.Font, AViewParams.TextColor,
             AViewParams.Color, AOnDrawBackground, false, false);
  // AArrows is a set of bits, one per direction at the place of its enumerator. Each arrow gets a
  // square as wide as the header is high.
  const int side = PntHeight(ABounds);
  if (AArrows & (1u << adLeft))
    DrawArrow(ACanvas, RECT{ABounds.left, ABounds.top, ABounds.left + side, ABounds.bottom}, adLeft, clWindowText);
  if (AArrows & (1u << adRight))
    DrawArrow(ACanvas, RECT{ABounds.right - side, ABounds.top, ABounds.right, ABounds.bottom}, adRight, clWindowText);
}

void TcxCustomLookAndFeelPainter::DrawSchedulerEventProgress(TcxCanvas& ACanvas, const RECT& ABounds,
                                                             const RECT& AProgress, const TcxViewParams& AViewParams,
                                                             bool ATransparent) {
  // A transparent event keeps its background and gets only a frame; otherwise the frame and the
  // filling come from one call. The progress is drawn after either, over the bounds.
  if (ATransparent)
    ACanvas.FrameRect(ABounds, clGray);
  else {
    RECT r = ABounds;
    ACanvas.FillRect(r, AViewParams, cxBordersAll, clGray, 1);
  }
  ACanvas.FillRect(AProgress, clNavy);
}

// Draws the bar of a group of tasks: a band whose two ends run down to points. T and B leave two
// pixels free at the top and bottom, and Rt is the last column, as polygon points are inclusive.
void TcxCustomLookAndFeelPainter::DrawSchedulerGroup(TcxCanvas& ACanvas, const RECT& R, TColor AColor) {
  const std::int64_t L = R.left, T = std::int64_t(R.top) + 2, Rt = std::int64_t(R.right) - 1,
                     B = std::int64_t(R.bottom) - 2;
  // Half the height is the depth of the end points and also their width. For a height of 14, T is
  // 2, B is 12 and k is 5: the band's lower edge lies at row 7 and the ends reach down to row 12.
  const std::int64_t k = (B - T) / 2;
  const TWidePoint p[] = {{L, T}, {Rt, T}, {Rt, B}, {Rt - k, B - k}, {L + k, B - k}, {L, B}};
  PntPolygon(ACanvas, PolygonWithinReach(ACanvas.Handle(), p), AColor);
}

// Draws a diamond as large as the smaller side allows, centred in R.
void TcxCustomLookAndFeelPainter::DrawSchedulerMilestone(TcxCanvas& ACanvas, const RECT& R) {
  // In 64 bits: the sides may lie further apart than an int counts.
  std::int64_t s = std::min(std::int64_t(R.right) - R.left, std::int64_t(R.bottom) - R.top);
  const auto start = [s](LONG ALow, LONG AHigh) {
    // Halves downwards on both sides of zero, so the diamond stays in the same place relative to R
    // wherever R lies.
    const std::int64_t twice = std::int64_t(ALow) + AHigh - s;
    return twice >= 0 ? twice / 2 : -((-twice + 1) / 2);
  };
  const std::int64_t x0 = start(R.left, R.right), y0 = start(R.top, R.bottom);
  // Made even only after the start was computed, so that the half points are whole pixels. In 11 x
  // 11 at the origin the start is 0 and s becomes 10: the corners are (0, 5), (5, 0), (10, 5) and
  // (5, 10), which cover all 11 pixels.
  s -= s % 2;
  const TWidePoint p[] = {{x0, y0 + s / 2}, {x0 + s / 2, y0}, {x0 + s, y0 + s / 2}, {x0 + s / 2, y0 + s}};
  PntPolygon(ACanvas, PolygonWithinReach(ACanvas.Handle(), p), clGray);
}

void TcxCustomLookAndFeelPainter::DrawSchedulerNavigationButtonContent(TcxCanvas& ACanvas, const RECT& ARect,
                                                                       const RECT& AArrowRect, bool AIsNextButton,
                                                                       TcxButtonState AState) {
  ACanvas.FillRect(ARect, clBtnFace);
  // The button is attached to the edge of the view, so the side at that edge, right for a next
  // button and left for a previous one, gets no line.
  const TcxBorders sides = bTop | bBottom | (AIsNextButton ? bLeft : bRight);
  ACanvas.FrameRect(ARect, clBtnShadow, 1, sides);
  // The inner ring lies one pixel inside the frame on the three framed sides and runs up to the
  // edge on the open one.
  RECT inner = ARect;
  ++inner.top, --inner.bottom;
  if (AIsNextButton)
    ++inner.left;
  else
    --inner.right;
  // Pressed, the light and dark sides change places and the button looks sunk; the arrow is drawn
  // last in either case.
  if (AState == cxbsPressed)
    ACanvas.DrawComplexFrame(inner, clBtnShadow, clBtnHighlight, sides, 1);
  else
    ACanvas.DrawComplexFrame(inner, clBtnHighlight, clBtnFace, sides, 1);
  DrawSchedulerNavigationButtonArrow(ACanvas, AArrowRect, AIsNextButton, ButtonSymbolColor(AState));
}

void TcxCustomLookAndFeelPainter::DrawSchedulerNavigationButtonArrow(TcxCanvas& ACanvas, const RECT& ARect,
                                                                     bool AIsNextButton, TColor AColor) {
  // In 64 bits: the rectangle may be as tall as an int counts.
  const std::int64_t n = (std::int64_t(ARect.bottom) - ARect.top + 1) / 2;
  RECT shown{};
  if (n > 0 && ShownBox(ACanvas.Handle(), shown)) {
    // Step i fills a 2 x 1 block in row Top + i and one in row Bottom - 1 - i, moving one column
    // each step: only the steps whose blocks can show are walked.
    const TStepSpan columns = AIsNextButton
                                  ? StepsWithin(ARect.left, 1, 2, n, shown.left, shown.right)
                                  : StepsWithin(std::int64_t(ARect.right) - 2, -1, 2, n, shown.left, shown.right);
    const TStepSpan rows[] = {StepsWithin(ARect.top, 1, 1, n, shown.top, shown.bottom),
                              StepsWithin(std::int64_t(ARect.bottom) - 1, -1, 1, n, shown.top, shown.bottom)};
    for (int end = 0; end < 2; ++end)
      for (std::int64_t i = std::max(columns.From, rows[end].From); i < std::min(columns.To, rows[end].To); ++i) {
        // The next arrow steps to the right from the left edge, the previous one to the left from
        // the right edge, so both run towards the upright bar drawn below.
        const LONG x = LONG(AIsNextButton ? ARect.left + i : ARect.right - 2 - i);
        const LONG y = LONG(end == 0 ? ARect.top + i : ARect.bottom - 1 - i);
        ACanvas.FillRect(RECT{x, y, x + 2, y + 1}, AColor);
      }
  }
  // The bar stands at the tip's side, over the full height. It is a single fill and is drawn even
  // when no step was in view.
  const int column = AIsNextButton ? ARect.right - 1 : ARect.left;
  ACanvas.FillRect(RECT{column, ARect.top, column + 1, ARect.bottom}, AColor);
}

void TcxCustomLookAndFeelPainter::DrawSchedulerNavigationButton(TcxCanvas& ACanvas, const RECT& ARect,
                                                                bool AIsNextButton, TcxButtonState AState,
                                                                const WideString& AText, const RECT& ATextRect,
                                                                const RECT& AArrowRect) {
  // The content comes first, as it fills the whole button.
  DrawSchedulerNavigationButtonContent(ACanvas, ARect, AArrowRect, AIsNextButton, AState);
  // A collapsed button has an empty text rectangle, and a style can answer clNone to have no text.
  // The colour is asked for a second time below with the font's colour as the default, in case the
  // painter has none of its own.
  if (PntIsEmpty(ATextRect) || SchedulerNavigationButtonTextColor(AIsNextButton, AState, clDefault) == clNone) return;
  DrawRotatedText(ACanvas, AText, ATextRect, raPlus90,
                  SchedulerNavigationButtonTextColor(AIsNextButton, AState, ACanvas.Font().Color()),
                  DT_SINGLELINE | DT_CENTER | DT_VCENTER);
}

// R comes back one pixel smaller, so the caller draws the text inside the edge.
void TcxCustomLookAndFeelPainter::DrawDateNavigatorDateHeader(TcxCanvas& ACanvas, RECT& R) {
  ACanvas.FillRect(R, DefaultDateNavigatorHeaderColor());
  ACanvas.DrawEdge(R, false, false);
  R = PntShrink(R, 1);
}

// ===================================================================== clock

void TcxCustomLookAndFeelPainter::DrawClock(TcxCanvas& ACanvas, const RECT& ARect, TDateTime ADateTime,
                                            TColor ABackgroundColor) {
  // Draws a round clock face with twelve marks and three hands. The marks are drawn first and
  // protected from the background fill, which lets the face be painted in one piece without wiping
  // them; the hands follow on top.
  constexpr double kPi = std::numbers::pi;
  const int cx = CenteredStart(ARect.left, ARect.right, 0), cy = CenteredStart(ARect.top, ARect.bottom, 0);
  // The radii stay two pixels inside the rectangle to leave room for the marks, which reach one
  // pixel round their centre. They differ when the rectangle is not square, giving an oval face.
  const double rx = PntWidth(ARect) / 2.0 - 2, ry = PntHeight(ARect) / 2.0 - 2;
  ACanvas.SaveClipRegion();
  TFinally restoreClip([&] { ACanvas.RestoreClipRegion(); });
  // Steps of 5 minutes over 60 give the twelve hour marks.
  for (int i = 0; i < 60; i += 5) {
    const double a = i * 2 * kPi / 60;
    // Angle 0 points right and angles grow clockwise, as rows count downwards: at i = 15 the angle
    // is a quarter turn and the mark lies below the centre.
    const int x = int(std::lround(rx * std::cos(a) + cx)), y = int(std::lround(ry * std::sin(a) + cy));
    ACanvas.SetPixel(x, y, 0x808000);
    PntSetPen(ACanvas, 0xFFFF00);
    // A light corner at the top left and a dark one at the bottom right make each mark a small
    // raised dot.
    const POINT light[] = {{x - 1, y + 1}, {x - 1, y - 1}, {x, y - 1}};
    ACanvas.Canvas()->Polyline(light);
    PntSetPen(ACanvas, clBtnText);
    const POINT dark[] = {{x, y + 1}, {x + 1, y + 1}, {x + 1, y - 1}};
    ACanvas.Canvas()->Polyline(dark);
    // The whole 3 x 3 block is taken out of the clipping region, so that the fill after the loop
    // leaves it standing. Hands crossing a mark are cut there as well, until the region is
    // restored at the end.
    ACanvas.ExcludeClipRect(RECT{x - 1, y - 1, x + 2, y + 2});
  }
  ACanvas.FillRect(ARect, ABackgroundColor);
  // The time of day, also of a date before 30 December 1899.
  int h = 0, m = 0, s = 0, ms = 0;
  DecodeTime(ADateTime, h, m, s, ms);
  // A hand is a thin diamond: the tip at kt of the radius, the tail at kb on the opposite side,
  // and two side points w / 2 away from the centre at right angles.
  auto hand = [&](double a, double w, double kt, double kb) {
    const double half = w / 2;
    const POINT p[] = {
        {int(std::lround(cx + kt * rx * std::cos(a))), int(std::lround(cy + kt * ry * std::sin(a)))},
        {int(std::lround(cx + half * std::cos(a + kPi / 2))), int(std::lround(cy + half * std::sin(a + kPi / 2)))},
        {int(std::lround(cx + kb * rx * std::cos(a + kPi))), int(std::lround(cy + kb * ry * std::sin(a + kPi)))},
        {int(std::lround(cx + half * std::cos(a - kPi / 2))), int(std::lround(cy + half * std::sin(a - kPi / 2)))}};
    PntPolygon(ACanvas, p, 0x808000);
  };
  // Seconds since twelve, less 10800, because the angle starts at three o'clock and not at twelve.
  // At 3:00:00 this is 10800 - 10800 = 0 and the hand points right; at 6:00:00 it is a quarter of
  // 43200 and points down.
  hand(((h % 12) * 3600 + m * 60 + s - 10800) * 2 * kPi / 43200, 9, 0.75, 0.15);
  // The same for the minute hand: a full turn is 3600 seconds and 900 of them are the quarter
  // between twelve and three. Counting the seconds in lets the hand move smoothly between minutes.
  hand((m * 60 + s - 900) * 2 * kPi / 3600, 7, 0.85, 0.2);
  // The second hand is a plain line from the centre, 15 seconds being its quarter turn.
  const double sa = (s - 15) * 2 * kPi / 60;
  PntSetPen(ACanvas, clRed);
  PntLine(ACanvas, cx, cy, int(std::lround(cx + 0.9 * rx * std::cos(sa))), int(std::lround(cy + 0.9 * ry * std::sin(sa))));
}

// ===================================================================== navigator, progress bar

void TcxCustomLookAndFeelPainter::DrawNavigatorButtonGlyph(TcxCanvas& ACanvas, TCustomImageList* AImageList,
                                                           TImageIndex AImageIndex, const RECT& AGlyphRect,
                                                           bool AEnabled, bool AUserGlyphs) {
  (void)AUserGlyphs;
  // An index of -1 or one beyond the list means no glyph and draws nothing.
  if (!AImageList || AImageIndex < 0 || AImageIndex >= AImageList->Count()) return;
  // The library's disabled look, not the image list's own.
  DrawGlyphOrImage(ACanvas.Handle(), AGlyphRect, AGlyphRect, nullptr, AImageList, AImageIndex,
                   AEnabled ? idmNormal : idmDisabled);
}

namespace {

// Selects a copy of the canvas font turned by 270 degrees while it lives.
class TPntVerticalFont {
public:
  // The system gives font angles in tenths of a degree, so 2700 turns the text to run downwards.
  // The font is a copy with both angles changed; the caller's own font is not touched.
  TPntVerticalFont(HDC ADC, HFONT AFont) : FDC(ADC) {
    LOGFONTW font{};
    GetObjectW(AFont, sizeof(font), &font);
    font.lfEscapement = font.lfOrientation = 2700;
    FFont = CreateFontIndirectW(&font);
    FOld = SelectObject(FDC, FFont);
  }
  // The old font is selected back before the copy is deleted, since the system does not delete a
  // font that is still selected into a context.
  ~TPntVerticalFont() {
    SelectObject(FDC, FOld);
    DeleteObject(FFont);
  }
  // The object owns the font handle and the selection; a copy would release both twice.
  TPntVerticalFont(const TPntVerticalFont&) = delete;
  TPntVerticalFont& operator=(const TPntVerticalFont&) = delete;

private:
  HDC FDC;
  HFONT FFont;
  HGDIOBJ FOld;
};

// A text origin on the device as seen from the corner of the part of it a
// bitmap holds; one so far off that no text could reach the bitmap stays far
// off, within an int.
POINT PntOriginFrom(POINT AOrigin, const RECT& APart) {
  // Far enough from both ends of an int that the system can still add the text's own extent to it.
  constexpr int kFarOff = 1 << 30;
  return {LONG(ClampSize(std::int64_t(AOrigin.x) - APart.left, -kFarOff, kFarOff)),
          LONG(ClampSize(std::int64_t(AOrigin.y) - APart.top, -kFarOff, kFarOff))};
}

// Writes a text at a point in a font, upright or turned downwards, with a transparent background.
// The context gets its former font back on leaving: the turned font by its own destructor, the
// upright one by the last line.
void PntWriteText(HDC ADC, HFONT AFont, bool AVertical, POINT AOrigin, const WideString& AText, TColor AColor) {
  std::unique_ptr<TPntVerticalFont> turned;
  HGDIOBJ old = nullptr;
  // Only one of the two branches selects a font, which is why old stays null in the vertical case
  // and the last line skips it.
  if (AVertical)
    turned = std::make_unique<TPntVerticalFont>(ADC, AFont);
  else
    old = SelectObject(ADC, AFont);
  SetBkMode(ADC, TRANSPARENT);
  SetTextColor(ADC, ColorToRGB(AColor));
  TextOutW(ADC, AOrigin.x, AOrigin.y, AText.c_str(), int(AText.size()));
  if (old) SelectObject(ADC, old);
}

}  // namespace

void TcxCustomLookAndFeelPainter::DrawProgressBarText(TcxCanvas& ACanvas, bool AVertical, bool ASolid,
                                                      const WideString& AText, const RECT& ATextRect,
                                                      const RECT& AProgressBarRect, const RECT& AProgressChunkRect,
                                                      TColor ATextColor) {
  (void)AProgressBarRect;
  // The caller's colour counts only for a solid bar, and only when it is not clDefault; otherwise
  // the painter's colour is used.
  const TColor color = ATextColor == clDefault || !ASolid ? ProgressBarTextColor() : ATextColor;
  // Text turned downwards has its upper side on the right, so it starts at the top-right corner of
  // its rectangle.
  const POINT origin = AVertical ? POINT{ATextRect.right, ATextRect.top} : POINT{ATextRect.left, ATextRect.top};
  // The canvas state and the clipping region are both put back on leaving. The two are undone in
  // the reverse order, the region first, as it was saved last.
  ACanvas.SaveState();
  TFinally restoreState([&] { ACanvas.RestoreState(); });
  ACanvas.SaveClipRegion();
  TFinally restoreClip([&] { ACanvas.RestoreClipRegion(); });
  HDC dc = ACanvas.Canvas()->StateHandle();
  HFONT font = ACanvas.Font().Handle();
  // The bitmaps below hold only the part of the text's rectangle that shows.
  RECT shown{};
  const bool showing = ShownBox(dc, shown) && IntersectRect(&shown, &shown, &ATextRect);
  // Three ways to keep the text legible over the bar's edge: one colour for a solid bar, inversion
  // when the painter names no colour for text over the bar, and otherwise two colours split
  // exactly at the edge.
  if (ASolid)
    PntWriteText(dc, font, AVertical, origin, AText, color);
  else if (ProgressBarTextColorEx(true) == clDefault) {
    // The inversion works on a bitmap of the visible part, so with nothing in view there is no
    // bitmap to make.
    if (!showing) return;
    // White text on black, combined by XOR: the text inverts what lies below.
    TcxBitmap text(shown);
    // Combined by XOR, black leaves a pixel as it is and white inverts it, so only the letters
    // change what lies below.
    text.cxCanvas().FillRect(text.ClientRect(), clBlack);
    text.Canvas().Font().Assign(ACanvas.Font());
    HDC textDC = text.Canvas().StateHandle();
    PntWriteText(textDC, text.Canvas().Font().Handle(), AVertical, PntOriginFrom(origin, shown), AText, clWhite);
    BitBlt(dc, shown.left, shown.top, PntWidth(shown), PntHeight(shown), textDC, 0, 0, SRCINVERT);
  } else {
    RECT covered{};
    // When the text and the bar do not meet, a single colour does and no pixels have to be saved.
    if (!IntersectRect(&covered, &ATextRect, &AProgressChunkRect))
      PntWriteText(dc, font, AVertical, origin, AText, color);
    else if (!showing || !IntersectRect(&covered, &covered, &shown))
      // None of the covered part shows: the text in the colour over the bar is all that can.
      PntWriteText(dc, font, AVertical, origin, AText, ProgressBarTextColorEx(false));
    else {
      // The split is done with the pixels themselves. The part over the bar is saved, the whole
      // text written in the outer colour, and the saved part put back, which removes the letters
      // there. The same text is then written in the inner colour, clipped to that part, so both
      // halves of a letter meet without a gap.
      TcxBitmap saved(covered);
      BitBlt(saved.Canvas().Handle(), 0, 0, PntWidth(covered), PntHeight(covered), dc, covered.left, covered.top,
             SRCCOPY);
      PntWriteText(dc, font, AVertical, origin, AText, ProgressBarTextColorEx(false));
      BitBlt(dc, covered.left, covered.top, PntWidth(covered), PntHeight(covered), saved.Canvas().Handle(), 0, 0,
             SRCCOPY);
      ACanvas.IntersectClipRect(covered);
      // The handle is asked for again after the clip has changed, so that the second text is
      // written under the new region.
      dc = ACanvas.Canvas()->StateHandle();
      PntWriteText(dc, font, AVertical, origin, AText, ProgressBarTextColorEx(true));
    }
  }
}

// ===================================================================== track bar, splitter

void TcxCustomLookAndFeelPainter::CorrectThumbRect(TcxCanvas& ACanvas, RECT& ARect, bool AHorizontal,
                                                   TcxTrackBarTicksAlign ATicks) {
  (void)ACanvas, (void)AHorizontal, (void)ATicks;
  // The thumb's outline is drawn with inclusive points, so the rectangle gives up its last column
  // and row.
  --ARect.right, --ARect.bottom;
}

// Fills the track and then lets the painter's own border lie over the edge of the fill. The
// selection, the enabled state and the direction make no difference in this version.
void TcxCustomLookAndFeelPainter::DrawTrackBarTrack(TcxCanvas& ACanvas, const RECT& ARect, const RECT& ASelection,
                                                    bool AShowSelection, bool AEnabled, bool AHorizontal,
                                                    TColor ATrackColor) {
  (void)ASelection, (void)AShowSelection, (void)AEnabled, (void)AHorizontal;
  ACanvas.FillRect(ARect, ATrackColor);
  DrawTrackBarTrackBounds(ACanvas, ARect);
}

// Draws the thumb as a plain block for ticks on both sides, and otherwise as a block with one side
// tapered to a point. The points are worked out for the four cases and handed on as a body and
// three edge lines, so that each painter chooses only how many lines it draws and their colours.
void TcxCustomLookAndFeelPainter::DrawTrackBarThumb(TcxCanvas& ACanvas, const RECT& ARect, TcxButtonState AState,
                                                    bool AHorizontal, TcxTrackBarTicksAlign ATicks,
                                                    TColor AThumbColor) {
  (void)AState;
  PntSetBrushAndPen(ACanvas, AThumbColor);
  if (ATicks == tbtaBoth) {
    ACanvas.FillRect(ARect, AThumbColor);
    DrawTrackBarThumbBorderBoth(ACanvas, ARect);
    return;
  }
  // In 64 bits: the sides may lie further apart than an int reaches, and the
  // corners beyond one are cut away to what can show.
  const std::int64_t L = ARect.left, T = ARect.top, R = ARect.right, B = ARect.bottom;
  // c is the middle across the thumb and t the depth of the taper, half its breadth, which makes
  // the slopes run at 45 degrees.
  const std::int64_t c = AHorizontal ? L + (R - L) / 2 : T + (B - T) / 2;
  const std::int64_t t = AHorizontal ? (R - L) / 2 : (B - T) / 2;
  std::vector<TWidePoint> body, light, shadow, dark;
  // The tip points up. For a thumb of 10 x 20 at the origin c and t are both 5: the body has its
  // tip at (5, 0), its shoulders at row 4 and its lower corners at row 18. The light and dark
  // lines run one pixel outside the body and the shadow line lies on its edge.
  if (ATicks == tbtaUp && AHorizontal) {
    body = {{R - 1, B - 2}, {L + 1, B - 2}, {L + 1, T + t - 1}, {c, T}, {R - 1, T + t - 1}};
    light = {{L, B - 1}, {L, T + t - 1}, {c, T - 1}};
    shadow = {{c, T}, {R - 1, T + t - 1}, {R - 1, B - 2}, {L, B - 2}};
    dark = {{c, T - 1}, {R, T + t - 1}, {R, B - 1}, {L, B - 1}};
  } else if (ATicks == tbtaUp) {
    body = {{R - 2, B - 1}, {R - 2, T + 1}, {L + t - 1, T + 1}, {L, c}, {L + t - 1, B - 1}};
    light = {{R - 1, T}, {L + t - 1, T}, {L - 1, c}};
    shadow = {{L, c}, {L + t - 1, B - 1}, {R - 2, B - 1}, {R - 2, T}};
    dark = {{L - 1, c}, {L + t - 1, B}, {R - 1, B}, {R - 1, T}};
  } else if (AHorizontal) {
    body = {{R - 1, T + 1}, {L + 1, T + 1}, {L + 1, B - t}, {c, B - 1}, {R - 1, B - t}};
    light = {{R, T}, {L, T}, {L, B - t}, {c, B}};
    shadow = {{c, B - 1}, {R - 1, B - t}, {R - 1, T}};
    dark = {{c, B}, {R, B - t}, {R, T}};
  } else {
    body = {{L + 1, B - 1}, {L + 1, T + 1}, {R - t, T + 1}, {R - 1, c}, {R - t, B - 1}};
    light = {{L, B}, {L, T}, {R - t, T}, {R, c}};
    shadow = {{R - 1, c}, {R - t, B - 1}, {L, B - 1}};
    dark = {{R, c}, {R - t, B}, {L, B}};
  }
  // Each line is cut to what can show by itself, as its ends may lie beyond an int.
  HDC dc = ACanvas.Handle();
  // The body goes first; the edge lines are laid over its rim.
  PntPolygon(ACanvas, PolygonWithinReach(dc, body), AThumbColor);
  DrawTrackBarThumbBorderUpDown(ACanvas, PolylineWithinReach(dc, light), PolylineWithinReach(dc, shadow),
                                PolylineWithinReach(dc, dark));
}

void TcxCustomLookAndFeelPainter::DrawSplitter(TcxCanvas& ACanvas, const RECT& ARect, bool AHighlighted,
                                               bool AClicked, bool AHorizontal) {
  (void)AClicked;
  const SIZE size = GetSplitterSize(AHorizontal);
  // Only a splitter more than one pixel thick gets the second, inner line.
  const bool thick = (AHorizontal ? size.cy : size.cx) > 1;
  auto grip = [&](int AOffset) {
    // Along the splitter: solid, three 2-pixel dashes around the centre, solid.
    const int start = AHorizontal ? ARect.left : ARect.top, end = AHorizontal ? ARect.right : ARect.bottom;
    const int across = (AHorizontal ? CenteredStart(ARect.top, ARect.bottom, 0)
                                    : CenteredStart(ARect.left, ARect.right, 0)) + AOffset;
    // With a splitter from 0 to 100 the centre is 50 and the pieces are 0 to 45, 46 to 48, 49 to
    // 51, 52 to 54 and 55 to 100, each one pixel from the next.
    const int centre = CenteredStart(start, end, 0);
    const int pieces[][2] = {{start, centre - 5}, {centre - 4, centre - 2}, {centre - 1, centre + 1},
                             {centre + 2, centre + 4}, {centre + 5, end}};
    for (const auto& piece : pieces) {
      // AOffset moves the whole pattern along the splitter as well as across it, so the inner line
      // lies diagonally below the outer one. On a short splitter, pieces past the end are cut or
      // come out empty and are skipped.
      const int from = piece[0] + AOffset, to = std::min(piece[1] + AOffset, end + AOffset);
      if (to <= from) continue;
      if (AHorizontal)
        PntLine(ACanvas, from, across, to, across);
      else
        PntLine(ACanvas, across, from, across, to);
    }
  };
  PntSetPen(ACanvas, GetSplitterOuterColor(AHighlighted));
  grip(0);
  if (thick) {
    PntSetPen(ACanvas, GetSplitterInnerColor(AHighlighted));
    grip(1);
  }
}

// ===================================================================== other areas

void TcxCustomLookAndFeelPainter::DrawPrintPreviewPageBackground(TcxCanvas& ACanvas, const RECT& ABorderRect,
                                                                 const RECT& AContentRect, bool ASelected,
                                                                 bool ADrawContent) {
  // Paints a page from the inside out: the sheet, its frame, then its shadow. Each finished piece
  // is excluded from the clip, so the larger fill that follows shows only around it.
  ACanvas.SaveClipRegion();
  TFinally restoreClip([&] { ACanvas.RestoreClipRegion(); });
  if (ADrawContent) ACanvas.FillRect(AContentRect, clWindow);
  // Excluded even when the content is not painted, which keeps what the caller has drawn there.
  ACanvas.ExcludeClipRect(AContentRect);
  // Two pixels on the right and bottom are left for the shadow.
  RECT page{ABorderRect.left, ABorderRect.top, ABorderRect.right - 2, ABorderRect.bottom - 2};
  // A selected page has a frame one pixel wider on each side than an unselected one.
  if (!ASelected) page = PntShrink(page, 1);
  ACanvas.FillRect(page, ASelected ? clHighlight : clWindowText);
  ACanvas.ExcludeClipRect(page);
  // The same rectangle moved by two pixels: what the page does not cover remains as a shadow along
  // its right and lower edges.
  ACanvas.FillRect(PntOffset(page, 2, 2), clWindowText);
}

TColor TcxCustomLookAndFeelPainter::CalcEditButtonTextColor(TcxCalcButtonKind AButtonKind) {
  // Editing keys dark red, memory and operator keys red, digits and the sign blue.
  if (AButtonKind <= cbClear) return clMaroon;
  if (AButtonKind <= cbMP) return clRed;
  if (AButtonKind <= cbDecimal) return clBlue;
  if (AButtonKind <= cbEqual) return clRed;
  return clBtnText;
}

void TcxCustomLookAndFeelPainter::DrawMessageBox(TcxCanvas& ACanvas, const RECT& ABounds, const WideString& AMessage,
                                                 TFont* AFont, TColor AColor) {
  // The frame goes before the fill, with clNone as the sign for the painter's own group colour.
  // The message is a single line centred in the whole box and is not wrapped.
  ACanvas.FrameRect(ABounds, DefaultGridLineColor(), 1, cxBordersAll, true);
  ACanvas.FillRect(ABounds, AColor == clNone ? DefaultGroupColor() : AColor);
  PntSetFont(ACanvas, AFont);
  ACanvas.Brush().SetStyle(TBrushStyle::bsClear);
  ACanvas.DrawTexT(AMessage, ABounds, cxTextAlignHCenter | cxTextAlignVCenter | cxTextSingleLine);
  ACanvas.Brush().SetStyle(TBrushStyle::bsSolid);
}

// ===================================================================== breadcrumb, drop-down list box

namespace {
TcxButtonState PntBreadcrumbState(TdxBreadcrumbEditButtonState AState) {
  // Button states have no counterpart for a focused breadcrumb button, so two entries map to
  // cxbsNormal; painters that show the focus look at the breadcrumb state themselves. The table is
  // indexed by that state.
  static constexpr TcxButtonState kStates[] = {cxbsNormal, cxbsNormal, cxbsHot, cxbsPressed, cxbsDisabled};
  return kStates[AState];
}
}  // namespace

RECT TcxCustomLookAndFeelPainter::BreadcrumbEditButtonContentOffsets(bool AIsFirst, bool AIsLast) {
  (void)AIsFirst, (void)AIsLast;
  // The margins are given for the unscaled screen and enlarged with its resolution, as are those
  // of the breadcrumb's texts and of the list box's items below.
  return ScaleRectByScreenDPI(RECT{3, 3, 3, 3});
}

RECT TcxCustomLookAndFeelPainter::BreadcrumbEditNodeTextOffsets() { return ScaleRectByScreenDPI(RECT{4, 4, 4, 4}); }

void TcxCustomLookAndFeelPainter::DrawBreadcrumbEditButton(TcxCanvas& ACanvas, const RECT& ARect,
                                                           TdxBreadcrumbEditButtonState AState, bool AIsFirst,
                                                           bool AIsLast) {
  (void)AIsFirst, (void)AIsLast;
  // A button at rest or disabled has no face of its own, so the edit's background stays visible.
  if (AState == dxbcbsNormal || AState == dxbcbsDisabled) return;
  DrawButton(ACanvas, ARect, {}, PntBreadcrumbState(AState));
}

void TcxCustomLookAndFeelPainter::DrawBreadcrumbEditDropDownButton(TcxCanvas& ACanvas, const RECT& ARect,
                                                                   TdxBreadcrumbEditButtonState AState,
                                                                   bool AIsInEditor) {
  // Inside an editor the drop-down button is an ordinary button and is drawn in every state.
  // Elsewhere it behaves like a breadcrumb button that is first and last at once, and shows only
  // when active.
  if (AIsInEditor)
    DrawButton(ACanvas, ARect, {}, PntBreadcrumbState(AState));
  else
    DrawBreadcrumbEditButton(ACanvas, ARect, AState, true, true);
}

void TcxCustomLookAndFeelPainter::DrawBreadcrumbEditDropDownButtonGlyph(TcxCanvas& ACanvas, const RECT& ARect,
                                                                        TdxBreadcrumbEditButtonState AState,
                                                                        bool AIsInEditor) {
  (void)AIsInEditor;
  DrawDropDownArrow(ACanvas, PntShrink(ARect, 2), ButtonSymbolColor(PntBreadcrumbState(AState)));
}

// With borders, two nested rings take two pixels from each side; the outer one is dark at the
// lower right and the inner one light at the upper left, which gives the raised look of a menu.
void TcxCustomLookAndFeelPainter::DrawDropDownListBoxBackground(TcxCanvas& ACanvas, const RECT& ARect,
                                                                bool AHasBorders) {
  RECT r = ARect;
  if (AHasBorders) {
    ACanvas.DrawComplexFrame(r, cl3DLight, cl3DDkShadow);
    r = PntShrink(r, 1);
    ACanvas.DrawComplexFrame(r, clBtnHighlight, clBtnShadow);
    r = PntShrink(r, 1);
  }
  ACanvas.FillRect(r, kSystemColor | COLOR_MENU);
}

void TcxCustomLookAndFeelPainter::DrawDropDownListBoxSeparator(TcxCanvas& ACanvas, const RECT& ARect,
                                                               const RECT& AGutterRect) {
  (void)AGutterRect;
  // The separator takes two rows in the middle, dark over light. It runs the full width here,
  // while other painters start it to the right of the gutter.
  const int y = CenteredStart(ARect.top, ARect.bottom, 2, TcxHalving::hvDown);
  ACanvas.FillRect(RECT{ARect.left, y, ARect.right, y + 1}, clBtnShadow);
  ACanvas.FillRect(RECT{ARect.left, y + 1, ARect.right, y + 2}, clBtnHighlight);
}

RECT TcxCustomLookAndFeelPainter::DropDownListBoxItemImageOffsets() { return ScaleRectByScreenDPI(RECT{5, 3, 5, 3}); }

RECT TcxCustomLookAndFeelPainter::DropDownListBoxItemTextOffsets() { return ScaleRectByScreenDPI(RECT{5, 2, 5, 2}); }

// ===================================================================== alert window, pin

void TcxCustomLookAndFeelPainter::DrawAlertWindowBackground(TcxCanvas& ACanvas, const RECT& ABounds) {
  ACanvas.FillRect(ABounds, clBtnFace);
  const int radius = AlertWindowCornerRadius();
  // The system sums the ends in 32 bits: it is handed only as much as can show, whose cut
  // ends lie farther out than the corners reach.
  const RECT r = RectWithinReach(ACanvas.Canvas()->StateHandle(), ABounds, std::max(kDrawingReach, radius));
  if (IsRectEmpty(&r) && !IsRectEmpty(&ABounds)) return;
  RoundRect(ACanvas.Canvas()->StateHandle(), r.left, r.top, r.right, r.bottom, radius, radius);
}

void TcxCustomLookAndFeelPainter::DrawAlertWindowButton(TcxCanvas& ACanvas, const RECT& ABounds,
                                                        TcxButtonState AState, TdxAlertWindowButtonKind AKind,
                                                        bool ADown) {
  // A button that is held down looks pressed whatever the mouse state says.
  const TcxButtonState state = ADown ? cxbsPressed : AState;
  DrawButton(ACanvas, ABounds, {}, state);
  // The glyph's area depends on the kind of button, so each glyph can have its own margins.
  const RECT r = PntShrink(ABounds, AlertWindowButtonContentOffsets(AKind));
  const TColor color = ButtonSymbolColor(state);
  switch (AKind) {
    case awbkClose: DrawButtonCross(ACanvas, r, color, state); break;
    case awbkPin: DrawPin(ACanvas, r, color, ADown); break;
    case awbkDropDown: DrawArrow(ACanvas, r, adDown, color); break;
    case awbkPrevious: DrawArrow(ACanvas, r, adLeft, color); break;
    case awbkNext: DrawArrow(ACanvas, r, adRight, color); break;
    // A custom button gets only the face from here.
    case awbkCustom: break;
  }
}

// Draws a push pin from three blocks in a row: the grip, a wide thin plate and a narrow needle.
// Pinned, it stands upright and is built from the top down; otherwise it lies and is built from
// right to left. All three blocks are centred across the same axis.
void TcxCustomLookAndFeelPainter::DrawPin(TcxCanvas& ACanvas, const RECT& ABounds, TColor AColor, bool APinned) {
  static constexpr double kWidthFactors[] = {0.5, 0.9, 0.1}, kLengthFactors[] = {0.5, 0.1, 0.5};
  // Upright the pin's length runs down the height; lying, along the width.
  // In 64 bits: the sides may lie further apart than an int counts.
  const std::int64_t width64 = std::int64_t(ABounds.right) - ABounds.left;
  const std::int64_t height64 = std::int64_t(ABounds.bottom) - ABounds.top;
  const std::int64_t across = APinned ? width64 : height64, along = APinned ? height64 : width64;
  // A part centred across the pin, its start and end held within an int.
  const auto centred = [](LONG ALow, LONG AHigh, std::int64_t ASize) {
    const LONG start = PntMoved(0, (std::int64_t(ALow) + AHigh - ASize) / 2);
    return std::pair{start, PntMoved(start, ASize)};
  };
  LONG position = APinned ? ABounds.top : ABounds.right;
  for (int part = 0; part < 3; ++part) {
    // Always odd, so that the blocks share one middle line. For 20 pixels across, the factors give
    // 5 * 2 + 1 = 11, 9 * 2 + 1 = 19 and 1 * 2 + 1 = 3.
    const std::int64_t width = std::int64_t(double(across) * kWidthFactors[part] / 2) * 2 + 1;
    const std::int64_t length = std::llround(double(along) * kLengthFactors[part]);
    RECT r;
    if (APinned) {
      std::tie(r.left, r.right) = centred(ABounds.left, ABounds.right, width);
      r.top = position, r.bottom = PntMoved(position, length);
      // The next block starts on the last row of this one, so they join without a gap. With 20
      // pixels along, the lengths are 10, 2 and 10 and the blocks cover 0 to 10, 9 to 11 and 10 to
      // 20.
      position = PntMoved(r.bottom, -1);
    } else {
      std::tie(r.top, r.bottom) = centred(ABounds.top, ABounds.bottom, width);
      r.right = position, r.left = PntMoved(position, -length);
      position = PntMoved(r.left, 1);
    }
    // The grip is a frame with one half filled, right half upright and lower half lying, which
    // reads as shading; the other two blocks are solid.
    if (part == 0) {
      ACanvas.FrameRect(r, AColor);
      RECT half = r;
      if (APinned)
        half.left = CenteredStart(r.left, r.right, 0);
      else
        half.top = CenteredStart(r.top, r.bottom, 0);
      ACanvas.FillRect(half, AColor);
    } else
      ACanvas.FillRect(r, AColor);
  }
}

// ===================================================================== gallery, bevel

void TcxCustomLookAndFeelPainter::DrawGalleryGroupHeader(TcxCanvas& ACanvas, const RECT& ABounds,
                                                         const RECT& ATextAreaBounds, const WideString& AText,
                                                         TFont* AFont, TColor ATextColor) {
  // The group's header is an ordinary header without neighbours, left-aligned on one line, in the
  // painter's own header colour. No background handler is passed.
  DrawHeader(ACanvas, ABounds, ATextAreaBounds, 0, cxBordersAll, cxbsNormal, TAlignment::taLeftJustify,
             TcxAlignmentVert::vaCenter, false, true, AText, AFont, ATextColor, DefaultHeaderColor(), {}, false,
             false);
}

void TcxCustomLookAndFeelPainter::DrawGalleryItemSelection(TcxCanvas& ACanvas, const RECT& R,
                                                           TdxGalleryItemViewState AViewState) {
  // The strength of the tint for each view state, from 0 to 255; a 0 means the state has no
  // selection look, and neither the tint nor the frame is drawn. The table is indexed by the
  // state.
  static constexpr uint8_t kAlpha[] = {0, 80, 0, 96, 0, 112, 128, 128, 144, 112};
  const uint8_t alpha = kAlpha[AViewState];
  // The tint works on the pixels under it: only those that show are read and written.
  const RECT shown = RectWithinReach(ACanvas.Handle(), R, 0);
  if (alpha == 0 || PntIsEmpty(shown)) return;
  // The pixels under the item are copied out, tinted and written back, since the tint needs to
  // know what lies below.
  TcxBitmap32 under(PntWidth(shown), PntHeight(shown));
  BitBlt(under.Canvas().Handle(), 0, 0, under.Width(), under.Height(), ACanvas.Handle(), shown.left, shown.top,
         SRCCOPY);
  const COLORREF tintColor = ColorToRGB(0x582801);
  for (int y = 0; y < under.Height(); ++y) {
    auto* row = static_cast<RGBQUAD*>(under.ScanLine(y));
    for (int x = 0; x < under.Width(); ++x) {
      // A weighted mean in whole numbers, with 127 added to round to the nearest. At strength 128,
      // a white channel of 255 under a tint of 0 gives (255 * 127 + 127) / 255 = 127.
      auto mix = [alpha](BYTE below, BYTE over) { return BYTE((over * alpha + below * (255 - alpha) + 127) / 255); };
      row[x].rgbRed = mix(row[x].rgbRed, GetRValue(tintColor));
      row[x].rgbGreen = mix(row[x].rgbGreen, GetGValue(tintColor));
      row[x].rgbBlue = mix(row[x].rgbBlue, GetBValue(tintColor));
    }
  }
  // The frame lies on the whole rectangle's edges; an edge beyond the part shown stays just outside it.
  const auto within = [](std::int64_t v, int size) { return LONG(std::clamp<std::int64_t>(v, -1, size + 1)); };
  const RECT frame{within(std::int64_t(R.left) - shown.left, under.Width()),
                   within(std::int64_t(R.top) - shown.top, under.Height()),
                   within(std::int64_t(R.right) - shown.left, under.Width()),
                   within(std::int64_t(R.bottom) - shown.top, under.Height())};
  // Drawn after the tint, so that the frame keeps its full colour.
  under.cxCanvas().FrameRect(frame, 0xBD8753);
  BitBlt(ACanvas.Handle(), shown.left, shown.top, under.Width(), under.Height(), under.Canvas().Handle(), 0, 0,
         SRCCOPY);
}

void TcxCustomLookAndFeelPainter::DrawBevelFrame(TcxCanvas& ACanvas, const RECT& R, TColor AColor1, TColor AColor2,
                                                 bool ABoxStyle) {
  // Without a second colour there is just one line. A box has one ring with light and dark sides,
  // which looks raised or sunk; a frame has two rings one pixel apart, which look engraved.
  if (AColor2 == clNone)
    ACanvas.FrameRect(R, AColor1);
  else if (ABoxStyle)
    ACanvas.DrawComplexFrame(R, AColor1, AColor2);
  else {
    // The second colour goes first, moved by (1, 1), and the first is drawn over it; where the two
    // rings cross, the first colour wins.
    ACanvas.FrameRect(RECT{R.left + 1, R.top + 1, R.right, R.bottom}, AColor2);
    ACanvas.FrameRect(RECT{R.left, R.top, R.right - 1, R.bottom - 1}, AColor1);
  }
}

void TcxCustomLookAndFeelPainter::DrawBevelLine(TcxCanvas& ACanvas, const RECT& R, TColor AColor1, TColor AColor2,
                                                bool AIsVertical) {
  // The two colours go to the two long sides of the line, so a bevel line is two pixels thick when
  // both colours are given.
  if (AColor2 == clNone)
    ACanvas.FillRect(R, AColor1);
  else
    ACanvas.DrawComplexFrame(R, AColor1, AColor2, AIsVertical ? bLeft | bRight : bTop | bBottom, 1);
}

void TcxCustomLookAndFeelPainter::DrawBevelShape(TcxCanvas& ACanvas, const RECT& R, TdxBevelShape AShape,
                                                 TdxBevelStyle AStyle) {
  TColor c1, c2;
  GetBevelShapeColors(c1, c2);
  // The styles differ only in the order of the colours, a raised bevel having them the other way
  // round.
  if (AStyle == dxbsRaised) std::swap(c1, c2);
  // Has to follow the swap above: the drawing methods test only the second colour for clNone, so a
  // missing colour must end up there whichever style was asked for.
  if (c1 == clNone) std::swap(c1, c2);
  const SIZE size = GetBevelMinimalShapeSize(AShape);
  switch (AShape) {
    case dxbsNone: break;
    case dxbsBox:
    case dxbsFrame: DrawBevelFrame(ACanvas, R, c1, c2, AShape == dxbsBox); break;
    // The line shapes use only a strip of R, as thick as the painter's smallest size for the
    // shape, at the named side or in the middle.
    case dxbsLineTop: DrawBevelLine(ACanvas, RECT{R.left, R.top, R.right, R.top + size.cy}, c1, c2, false); break;
    case dxbsLineBottom:
      DrawBevelLine(ACanvas, RECT{R.left, R.bottom - size.cy, R.right, R.bottom}, c1, c2, false);
      break;
    case dxbsLineLeft: DrawBevelLine(ACanvas, RECT{R.left, R.top, R.left + size.cx, R.bottom}, c1, c2, true); break;
    case dxbsLineRight:
      DrawBevelLine(ACanvas, RECT{R.right - size.cx, R.top, R.right, R.bottom}, c1, c2, true);
      break;
    case dxbsLineCenteredHorz: {
      const int x = CenteredStart(R.left, R.right, size.cx, TcxHalving::hvDown);
      DrawBevelLine(ACanvas, RECT{x, R.top, x + size.cx, R.bottom}, c1, c2, true);
      break;
    }
    case dxbsLineCenteredVert: {
      const int y = CenteredStart(R.top, R.bottom, size.cy, TcxHalving::hvDown);
      DrawBevelLine(ACanvas, RECT{R.left, y, R.right, y + size.cy}, c1, c2, false);
      break;
    }
  }
}

// ===================================================================== check boxes, radio buttons, label line

TColor TcxCustomLookAndFeelPainter::CheckButtonColor(TcxButtonState AState) {
  return AState == cxbsPressed || AState == cxbsDisabled ? clBtnFace : clWindow;
}

SIZE TcxCustomLookAndFeelPainter::CheckButtonSize() { return CheckBoxGlyphSize(); }

void TcxCustomLookAndFeelPainter::DrawCheck(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState, bool AChecked,
                                            TColor AColor) {
  // A clear brush is the caller's sign that the background is to stay; otherwise the box is filled
  // by state.
  if (ACanvas.Brush().Style() != TBrushStyle::bsClear) ACanvas.FillRect(R, CheckButtonColor(AState));
  // Reached after the fill, so an unchecked box still gets its background.
  if (!AChecked) return;
  const int w = PntWidth(R) - 2, h = PntHeight(R) - 4;
  const int x0 = CenteredStart(R.left, R.right, 0) - 1;
  PntSetPen(ACanvas, AColor);
  // Three strokes one row apart make a mark three pixels high. In an area of 10 x 9 at the origin,
  // w is 8 and h is 5; the first stroke goes from (1, 3) to (4, 5) and up towards (10, 0), whose
  // end pixel is not painted.
  for (int k = 0; k < 3; ++k) {
    const int y = CenteredStart(R.top, R.bottom, -h) - 2 + k;
    const POINT p[] = {{x0 - (w / 2 - 1), y - h / 2}, {x0, y}, {x0 + w / 2 + 2, y - h}};
    ACanvas.Canvas()->Polyline(p);
  }
}

void TcxCustomLookAndFeelPainter::DrawCheckButton(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState,
                                                  TcxCheckBoxState ACheckState) {
  DrawCheckBorder(ACanvas, R, AState);
  // Any state but unchecked draws the mark. A grayed one is told apart from a checked one by its
  // colour only, and on a disabled box both look the same.
  DrawCheck(ACanvas, PntShrink(R, CheckBorderSize()), AState, ACheckState != cbsUnchecked,
            AState == cxbsDisabled || ACheckState == cbsGrayed ? clGrayText : clBtnText);
}

void TcxCustomLookAndFeelPainter::DrawCheckButton(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState,
                                                  bool AChecked) {
  DrawCheckButton(ACanvas, R, AState, AChecked ? cbsChecked : cbsUnchecked);
}

void TcxCustomLookAndFeelPainter::DrawRadioButton(TcxCanvas& ACanvas, int X, int Y, TcxButtonState AButtonState,
                                                  bool AChecked, bool AFocused, TColor ABrushColor,
                                                  bool AIsDesigning) {
  // The base painter takes a ready picture for the combination of state and look. Before the unit
  // starts there is no list and nothing is drawn.
  if (TcxRadioButtonImageList* list = GetRadioButtonImageList())
    list->Draw(ACanvas, X, Y, ABrushColor, PainterStyleToKind(LookAndFeelStyle()), AButtonState, AChecked, AFocused,
               AIsDesigning);
}

TColor TcxCustomLookAndFeelPainter::RadioButtonBodyColor(TcxButtonState AState) {
  return AState == cxbsPressed || AState == cxbsDisabled ? clBtnFace : clWindow;
}

SIZE TcxCustomLookAndFeelPainter::RadioButtonSize() {
  TcxRadioButtonImageList* list = GetRadioButtonImageList();
  // Without a list the size is zero, which goes with nothing being drawn.
  return list ? list->GetSize() : SIZE{0, 0};
}

void TcxCustomLookAndFeelPainter::DrawLabelLine(TcxCanvas& ACanvas, const RECT& R, TColor AOuterColor,
                                                TColor AInnerColor, bool AIsVertical) {
  // clDefault stands for the usual etched pair, the dark colour on the left or top and the light
  // one on the right or bottom.
  ACanvas.DrawComplexFrame(R, AInnerColor == clDefault ? clBtnShadow : AInnerColor,
                           AOuterColor == clDefault ? clBtnHighlight : AOuterColor,
                           AIsVertical ? bLeft | bRight : bTop | bBottom, 1);
}

int TcxCustomLookAndFeelPainter::GetContainerBorderWidth(TcxContainerBorderStyle ABorderStyle) {
  // Indexed by the border style; the numbers are the rings DrawContainerBorder paints for its
  // styles, and a control uses them to place its content.
  static constexpr int kWidths[] = {0, 1, 2, 2, 2, 1, 1};
  return kWidths[ABorderStyle];
}

// ===================================================================== standard and flat painters

namespace {

void PntPolyline(TcxCanvas& ACanvas, const TPointArray& APoints, TColor AColor) {
  PntSetPen(ACanvas, AColor);
  ACanvas.Canvas()->Polyline(APoints);
}

// The side strips of a classic tab; adjacent tabs share the highlight corner pixels.
void PntClassicTabBorder(TcxCanvas& ACanvas, const RECT& R, TcxBorder ABorder, TcxBorders ABorders, bool AVertical) {
  RECT r = R;
  if (!AVertical) {
    if (ABorder == bLeft || ABorder == bRight) {
      // Where the tab has a top border the side starts two rows lower, leaving the corner to the
      // top strip and its two single pixels.
      if (ABorders & bTop) r.top += 2;
      if (ABorders & bBottom) r.bottom -= 1;
    } else if (ABorder == bTop) {
      // The top strip is one pixel shorter at both ends, and the pixels set below it lie
      // diagonally between it and the sides, which rounds the corners.
      ++r.left, --r.right;
      ACanvas.SetPixel(r.left - 1, r.top + 1, clBtnHighlight);
      ACanvas.SetPixel(r.right, r.top + 1, clBtnHighlight);
    }
  } else if (ABorder == bLeft) {
    // On an upright tab the left strip plays the part the top one plays on a lying tab, with the
    // corner pixels beside its ends.
    r.top += ABorders & bTop ? 2 : 1;
    r.bottom -= ABorders & bBottom ? 2 : 1;
    ACanvas.SetPixel(r.left + 1, r.top - 1, clBtnHighlight);
    ACanvas.SetPixel(r.left + 1, r.bottom, clBtnHighlight);
  } else if ((ABorder == bTop || ABorder == bBottom) && (ABorders & bLeft))
    ++r.left;
  // One strip is in shadow: the right one of a lying tab and the bottom one of an upright tab. The
  // others are lit.
  const bool shadow = AVertical ? ABorder == bBottom : ABorder == bRight;
  ACanvas.FillRect(r, shadow ? clBtnShadow : clBtnHighlight);
}

// Raised inner edge; neighbouring headers join without a notch.
void PntClassicHeaderBorder(TcxCanvas& ACanvas, const RECT& R, TcxNeighbors ANeighbors) {
  ACanvas.DrawEdge(R, false, false);
  if (ANeighbors & nLeft) {
    // Beside a neighbour on the left, the light edge gives way to the face colour near its ends,
    // so the joint shows as a short divider.
    ACanvas.SetPixel(R.left, R.top + 1, clBtnFace);
    ACanvas.SetPixel(R.left, R.bottom - 2, clBtnFace);
  }
  if (ANeighbors & nRight) {
    // The same on the right, except that the top pixel is lit to carry the upper edge on into the
    // next header.
    ACanvas.SetPixel(R.right - 1, R.top, clBtnHighlight);
    ACanvas.SetPixel(R.right - 1, R.top + 1, clBtnFace);
    ACanvas.SetPixel(R.right - 1, R.bottom - 2, clBtnFace);
  }
}

void PntClassicFilterDropDownButton(TcxCustomLookAndFeelPainter& APainter, TcxCanvas& ACanvas, const RECT& R,
                                    TcxButtonState AState, bool AIsFilterActive, void (TcxCustomLookAndFeelPainter::*
                                    ADrawArrow)(TcxCanvas&, const RECT&, TColor)) {
  // Pressed, both edge flags are set and the button looks sunk; otherwise raised. The arrow is
  // blue when the filter is active.
  ACanvas.DrawEdge(R, AState == cxbsPressed, AState == cxbsPressed);
  ACanvas.FillRect(PntShrink(R, 1), clBtnFace);
  (APainter.*ADrawArrow)(ACanvas, PntShrink(R, 1), AIsFilterActive ? clBlue : clBtnText);
}

void PntPatternPart(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState) {
  // The page area of a scroll bar is filled with the two-colour pattern; only pressing it changes
  // the pattern.
  ACanvas.FillRect(R, ScrollBarPatternBitmap(AState == cxbsPressed ? 1 : 0));
}

// Lines along the two long sides of a splitter, then the rest moved inward by one.
RECT PntSplitterLines(TcxCanvas& ACanvas, const RECT& R, bool AIsHorizontal, TColor AFirst, TColor ASecond) {
  // Returns the rest one pixel longer at both ends, so a second call or the final fill covers the
  // full length of the splitter with its own ends out of sight. For {0, 0, 100, 6} lying, the rest
  // is {-1, 1, 101, 5}.
  if (AIsHorizontal) {
    ACanvas.FillRect(RECT{R.left, R.top, R.right, R.top + 1}, AFirst);
    ACanvas.FillRect(RECT{R.left, R.bottom - 1, R.right, R.bottom}, ASecond);
    return {PntMoved(R.left, -1), R.top + 1, PntMoved(R.right, 1), R.bottom - 1};
  }
  ACanvas.FillRect(RECT{R.left, R.top, R.left + 1, R.bottom}, AFirst);
  ACanvas.FillRect(RECT{R.right - 1, R.top, R.right, R.bottom}, ASecond);
  return {R.left + 1, PntMoved(R.top, -1), R.right - 1, PntMoved(R.bottom, 1)};
}

void PntMonthArrows(TcxCustomLookAndFeelPainter& APainter, TcxCanvas& ACanvas, const RECT& ABounds,
                    TcxArrowDirections AArrows) {
  // The arrows of a month header for the painters that replace the base drawing of the header; the
  // squares at its ends are as wide as the header is high.
  const int side = PntHeight(ABounds);
  if (AArrows & (1u << adLeft))
    APainter.DrawArrow(ACanvas, RECT{ABounds.left, ABounds.top, ABounds.left + side, ABounds.bottom}, adLeft,
                       clWindowText);
  if (AArrows & (1u << adRight))
    APainter.DrawArrow(ACanvas, RECT{ABounds.right - side, ABounds.top, ABounds.right, ABounds.bottom}, adRight,
                       clWindowText);
}

}  // namespace

// Two nested rings, the outer dark at the top left and the inner darker still, give the sunk edge.
void TcxStandardLookAndFeelPainter::DrawBorder(TcxCanvas& ACanvas, const RECT& R) {
  ACanvas.DrawComplexFrame(R, clBtnShadow, clBtnHighlight);
  ACanvas.DrawComplexFrame(PntShrink(R, 1), cl3DDkShadow, cl3DLight);
}

void TcxStandardLookAndFeelPainter::DrawButtonBorder(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState) {
  // The pressed border has the same dark colour on all sides and no light side, so the button
  // looks pushed in flat.
  if (AState == cxbsPressed) {
    ACanvas.FrameRect(R, clBlack);
    ACanvas.FrameRect(PntShrink(R, 1), clBtnShadow);
    return;
  }
  RECT r = R;
  // The default button gets a black ring outside and the usual two rings one pixel further in,
  // three in all; ButtonBorderSize is asked with the state for that reason.
  if (AState == cxbsDefault) {
    ACanvas.FrameRect(r, clBlack);
    r = PntShrink(r, 1);
  }
  ACanvas.DrawComplexFrame(r, clBtnHighlight, cl3DDkShadow);
  ACanvas.DrawComplexFrame(PntShrink(r, 1), cl3DLight, clBtnShadow);
}

void TcxStandardLookAndFeelPainter::DrawExpandButton(TcxCanvas& ACanvas, const RECT& R, bool AExpanded,
                                                     TColor AColor) {
  // The upper left sides take the light edge and the lower right ones the dark, as two calls for
  // two pairs of sides.
  ACanvas.DrawEdge(R, false, false, bLeft | bTop);
  ACanvas.DrawEdge(R, false, true, bRight | bBottom);
  const RECT r = PntShrink(R, 1);
  ACanvas.DrawEdge(r, false, false, bRight | bBottom);
  // One column and one row are left out of the fill, as the inner edge has been drawn there.
  ACanvas.FillRect(RECT{r.left, r.top, r.right - 1, r.bottom - 1}, AColor == clDefault ? clBtnFace : AColor);
  DrawPlusMinusSign(ACanvas, R, AExpanded, clBtnText);
  // The finished button leaves the clipping region, so that the row or tree lines painted
  // afterwards do not cover it.
  ACanvas.ExcludeClipRect(R);
}

void TcxStandardLookAndFeelPainter::DrawGroupExpandButton(TcxCanvas& ACanvas, const RECT& R, bool AExpanded,
                                                          TcxButtonState AState) {
  TcxCustomLookAndFeelPainter* flat =
      cxLookAndFeelPaintersManager() ? cxLookAndFeelPaintersManager()->GetPainter(lfsFlat) : nullptr;
  // The button is borrowed from the flat painter. The test against this keeps a painter registered
  // under the flat style from calling itself without end; without a manager or a flat painter the
  // base drawing is used.
  if (flat && flat != this)
    flat->DrawGroupExpandButton(ACanvas, R, AExpanded, AState);
  else
    TcxCustomLookAndFeelPainter::DrawGroupExpandButton(ACanvas, R, AExpanded, AState);
}

void TcxStandardLookAndFeelPainter::DrawCheckBorder(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState) {
  (void)AState;
  ACanvas.DrawEdge(R, true, false);
  ACanvas.DrawEdge(PntShrink(R, 1), true, true);
}

void TcxStandardLookAndFeelPainter::DrawHeaderBorder(TcxCanvas& ACanvas, const RECT& R, TcxNeighbors ANeighbors,
                                                     TcxBorders ABorders) {
  (void)ABorders;
  // The neighbours alone decide how the edges join; the border set plays no part in the drawing.
  PntClassicHeaderBorder(ACanvas, R, ANeighbors);
}

void TcxStandardLookAndFeelPainter::DrawHeaderControlSectionBorder(TcxCanvas& ACanvas, const RECT& R,
                                                                   TcxBorders ABorders, TcxButtonState AState) {
  // Pressed, the section has a single dark ring, against two rings at rest, so the inside is
  // larger by the difference and HeaderControlSectionBorderSize is asked with the state.
  if (AState == cxbsPressed) {
    ACanvas.DrawComplexFrame(R, clBtnShadow, clBtnShadow, ABorders);
    return;
  }
  ACanvas.DrawComplexFrame(R, clBtnHighlight, cl3DDkShadow, ABorders);
  ACanvas.DrawComplexFrame(PntShrink(R, 1), cl3DLight, clBtnShadow, ABorders);
}

void TcxStandardLookAndFeelPainter::DrawSortingMark(TcxCanvas& ACanvas, const RECT& R, bool AAscendingSorting) {
  // Dark and light sides differ here, which gives the mark its engraved look; the ultra-flat
  // painter passes one colour for both.
  DrawSortingArrow(ACanvas, R, clBtnShadow, clBtnHighlight, AAscendingSorting);
}

void TcxStandardLookAndFeelPainter::DrawSummarySortingMark(TcxCanvas& ACanvas, const RECT& R,
                                                           bool AAscendingSorting) {
  DrawSummarySortingArrow(ACanvas, R, clBtnShadow, clBtnHighlight, AAscendingSorting);
}

void TcxStandardLookAndFeelPainter::DrawFilterDropDownButton(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState,
                                                             bool AIsFilterActive) {
  PntClassicFilterDropDownButton(*this, ACanvas, R, AState, AIsFilterActive,
                                 &TcxStandardLookAndFeelPainter::DrawDropDownArrow);
}

void TcxStandardLookAndFeelPainter::DrawTabBorder(TcxCanvas& ACanvas, const RECT& R, TcxBorder ABorder,
                                                  TcxBorders ABorders, bool AVertical) {
  PntClassicTabBorder(ACanvas, R, ABorder, ABorders, AVertical);
}

void TcxStandardLookAndFeelPainter::DrawScrollBarButtonFrame(TcxCanvas& ACanvas, const RECT& R, bool APressedArrow) {
  // Pressed, a dark ring with a face-coloured one inside it takes away the raised edge.
  if (APressedArrow) {
    ACanvas.DrawComplexFrame(R, clBtnShadow, clBtnShadow);
    ACanvas.DrawComplexFrame(PntShrink(R, 1), clBtnFace, clBtnFace);
  } else {
    ACanvas.DrawComplexFrame(R, clBtnFace, cl3DDkShadow);
    ACanvas.DrawComplexFrame(PntShrink(R, 1), clBtnHighlight, clBtnShadow);
  }
}

void TcxStandardLookAndFeelPainter::DrawScrollBarPart(TcxCanvas& ACanvas, bool AHorizontal, const RECT& R,
                                                      TcxScrollBarPart APart, TcxButtonState AState) {
  // A disabled thumb is not drawn at all, so the bar looks empty.
  if (PntIsEmpty(R) || (APart == sbpThumbnail && AState == cxbsDisabled)) return;
  // This style does not react to the mouse hovering, so a hot part is drawn as one at rest.
  if (AState == cxbsHot) AState = cxbsNormal;
  switch (APart) {
    case sbpThumbnail:
      // The thumb always has the raised frame and never looks pressed.
      DrawScrollBarButtonFrame(ACanvas, R, false);
      ACanvas.FillRect(PntShrink(R, ButtonBorderSize(cxbsNormal)), clBtnFace);
      break;
    case sbpLineUp:
    case sbpLineDown: {
      // First index: 0 for a vertical bar, 1 for a horizontal one; second: 0 for the near button,
      // 1 for the far one.
      static constexpr UINT kGlyphs[2][2] = {{DFCS_SCROLLUP, DFCS_SCROLLDOWN}, {DFCS_SCROLLLEFT, DFCS_SCROLLRIGHT}};
      UINT flags = kGlyphs[AHorizontal ? 1 : 0][APart == sbpLineDown ? 1 : 0];
      if (AState == cxbsDisabled) flags |= DFCS_INACTIVE;
      if (AState == cxbsPressed) flags |= DFCS_FLAT;
      // The system draws the arrow with its face, and the painter's own frame is laid over its
      // edge afterwards. A pressed arrow is moved by one pixel, which the frame does not follow.
      PntFrameControl(ACanvas, AState == cxbsPressed ? PntOffset(R, 1, 1) : R, DFC_SCROLL, flags);
      DrawScrollBarButtonFrame(ACanvas, R, AState == cxbsPressed);
      break;
    }
    case sbpPageUp:
    case sbpPageDown: PntPatternPart(ACanvas, R, AState); break;
    default: break;
  }
}

void TcxStandardLookAndFeelPainter::DrawMonthHeader(TcxCanvas& ACanvas, const RECT& ABounds, const WideString& AText,
                                                    TcxNeighbors ANeighbors, const TcxViewParams& AViewParams,
                                                    TcxArrowDirections AArrows, int ASideWidth,
                                                    const TcxDrawBackgroundEvent& AOnDrawBackground) {
  (void)ASideWidth;
  TcxBorders sides = cxBordersAll;
  // A side with a neighbour gets no black line, so months side by side share one frame.
  if (ANeighbors & nRight) sides &= ~unsigned(bRight);
  if (ANeighbors & nLeft) sides &= ~unsigned(bLeft);
  ACanvas.FrameRect(ABounds, clBlack, 1, sides);
  // The header is drawn inside the black frame, and on a side without a line it reaches the edge.
  const RECT content = HeaderContentBounds(ABounds, sides);
  DrawHeader(ACanvas, content, content, ANeighbors, cxBordersAll, cxbsNormal, TAlignment::taCenter,
             TcxAlignmentVert::vaCenter, false, false, AText, AViewParams.Font, AViewParams.TextColor,
             AViewParams.Color, AOnDrawBackground);
  PntMonthArrows(*this, ACanvas, ABounds, AArrows);
}

void TcxStandardLookAndFeelPainter::DrawSchedulerSplitterBorder(TcxCanvas& ACanvas, const RECT& R,
                                                                const TcxViewParams& AViewParams,
                                                                bool AIsHorizontal) {
  // Two pairs of lines from the outside in; the second call works on what the first left over, and
  // the fill takes the rest.
  RECT r = PntSplitterLines(ACanvas, R, AIsHorizontal, clBtnFace, cl3DDkShadow);
  r = PntSplitterLines(ACanvas, r, AIsHorizontal, clBtnHighlight, clBtnShadow);
  ACanvas.FillRect(r, AViewParams, 0, clDefault, 1);
}

void TcxStandardLookAndFeelPainter::DrawGroupBoxFrame(TcxCanvas& ACanvas, const RECT& R, bool AEnabled,
                                                      TcxGroupBoxCaptionPosition ACaptionPosition,
                                                      TcxBorders ABorders) {
  (void)AEnabled, (void)ACaptionPosition;
  // One row and one column are kept for the light frame, which is the same rectangle moved by (1,
  // 1): dark and light side by side give an etched line.
  const RECT r{R.left, R.top, R.right - 1, R.bottom - 1};
  ACanvas.FrameRect(r, clBtnShadow, 1, ABorders, true);
  ACanvas.FrameRect(PntOffset(r, 1, 1), clBtnHighlight, 1, ABorders);
}

void TcxStandardLookAndFeelPainter::DrawTrackBarTrackBounds(TcxCanvas& ACanvas, const RECT& ARect) {
  ACanvas.DrawComplexFrame(ARect, clBtnShadow, clBtnHighlight);
  ACanvas.DrawComplexFrame(PntShrink(ARect, 1), cl3DDkShadow, cl3DLight);
}

void TcxStandardLookAndFeelPainter::DrawTrackBarThumbBorderUpDown(TcxCanvas& ACanvas, const TPointArray& ALightPolyLine,
                                                                  const TPointArray& AShadowPolyLine,
                                                                  const TPointArray& ADarkPolyLine) {
  // From light to dark: where the lines meet, the later and darker one keeps the pixel.
  PntPolyline(ACanvas, ALightPolyLine, clBtnHighlight);
  PntPolyline(ACanvas, AShadowPolyLine, clBtnShadow);
  PntPolyline(ACanvas, ADarkPolyLine, cl3DDkShadow);
}

void TcxStandardLookAndFeelPainter::DrawTrackBarThumbBorderBoth(TcxCanvas& ACanvas, const RECT& ARect) {
  ACanvas.DrawComplexFrame(ARect, clBtnHighlight, cl3DDkShadow);
  ACanvas.DrawComplexFrame(PntShrink(ARect, 1), cl3DLight, clBtnShadow);
}

void TcxStandardLookAndFeelPainter::DrawBreadcrumbEditButton(TcxCanvas& ACanvas, const RECT& ARect,
                                                             TdxBreadcrumbEditButtonState AState, bool AIsFirst,
                                                             bool AIsLast) {
  (void)AIsFirst, (void)AIsLast;
  // An empty button rectangle has no frame to draw. Only the frame is drawn here, with no face:
  // sunk when pressed, raised when focused or hot.
  if (PntIsEmpty(ARect)) return;
  if (AState == dxbcbsPressed)
    ACanvas.DrawComplexFrame(ARect, clBtnShadow, clBtnHighlight);
  else if (AState == dxbcbsFocused || AState == dxbcbsHot)
    ACanvas.DrawComplexFrame(ARect, clBtnHighlight, clBtnShadow);
}

void TcxFlatLookAndFeelPainter::DrawButtonBorder(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState) {
  // Pressed, the single ring changes its sides; the default button has a black ring round it,
  // which makes two.
  if (AState == cxbsPressed) {
    ACanvas.DrawComplexFrame(R, clBtnShadow, clBtnHighlight);
    return;
  }
  RECT r = R;
  if (AState == cxbsDefault) {
    ACanvas.FrameRect(r, clBlack);
    r = PntShrink(r, 1);
  }
  ACanvas.DrawComplexFrame(r, clBtnHighlight, clBtnShadow);
}

void TcxFlatLookAndFeelPainter::DrawExpandButton(TcxCanvas& ACanvas, const RECT& R, bool AExpanded, TColor AColor) {
  DrawButton(ACanvas, R, {}, cxbsNormal, true, AColor);
  // The sign is measured from the rectangle inside the border, so it is a little smaller than in
  // the standard style.
  DrawPlusMinusSign(ACanvas, PntShrink(R, 1), AExpanded, clBtnText);
  ACanvas.ExcludeClipRect(R);
}

void TcxFlatLookAndFeelPainter::DrawCheckBorder(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState) {
  // The sunk edge is one pixel here; the second ring takes the box's own colour, so the box keeps
  // the thickness of the standard one while looking flat.
  ACanvas.DrawEdge(R, true, true);
  ACanvas.FrameRect(PntShrink(R, 1), CheckButtonColor(AState));
}

void TcxFlatLookAndFeelPainter::DrawHeaderBorder(TcxCanvas& ACanvas, const RECT& R, TcxNeighbors ANeighbors,
                                                 TcxBorders ABorders) {
  (void)ABorders;
  PntClassicHeaderBorder(ACanvas, R, ANeighbors);
}

void TcxFlatLookAndFeelPainter::DrawHeaderControlSectionBorder(TcxCanvas& ACanvas, const RECT& R, TcxBorders ABorders,
                                                               TcxButtonState AState) {
  if (AState == cxbsPressed)
    ACanvas.DrawComplexFrame(R, clBtnShadow, clBtnHighlight, ABorders);
  else
    ACanvas.DrawComplexFrame(R, clBtnHighlight, clBtnShadow, ABorders);
}

void TcxFlatLookAndFeelPainter::DrawSortingMark(TcxCanvas& ACanvas, const RECT& R, bool AAscendingSorting) {
  DrawSortingArrow(ACanvas, R, clBtnShadow, clBtnHighlight, AAscendingSorting);
}

void TcxFlatLookAndFeelPainter::DrawSummarySortingMark(TcxCanvas& ACanvas, const RECT& R, bool AAscendingSorting) {
  DrawSummarySortingArrow(ACanvas, R, clBtnShadow, clBtnHighlight, AAscendingSorting);
}

void TcxFlatLookAndFeelPainter::DrawFilterDropDownButton(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState,
                                                         bool AIsFilterActive) {
  PntClassicFilterDropDownButton(*this, ACanvas, R, AState, AIsFilterActive,
                                 &TcxFlatLookAndFeelPainter::DrawDropDownArrow);
}

void TcxFlatLookAndFeelPainter::DrawTabBorder(TcxCanvas& ACanvas, const RECT& R, TcxBorder ABorder,
                                              TcxBorders ABorders, bool AVertical) {
  PntClassicTabBorder(ACanvas, R, ABorder, ABorders, AVertical);
}

void TcxFlatLookAndFeelPainter::DrawScrollBarPart(TcxCanvas& ACanvas, bool AHorizontal, const RECT& R,
                                                  TcxScrollBarPart APart, TcxButtonState AState) {
  if (PntIsEmpty(R) || (APart == sbpThumbnail && AState == cxbsDisabled)) return;
  if (AState == cxbsHot) AState = cxbsNormal;
  switch (APart) {
    case sbpLineUp:
    case sbpLineDown:
    case sbpThumbnail:
      // All three parts are buttons without a caption; the two line buttons then get an arrow
      // inside the normal border, the thumb stays bare.
      DrawButton(ACanvas, R, {}, AState);
      if (APart != sbpThumbnail)
        DrawScrollBarArrow(ACanvas, PntShrink(R, ButtonBorderSize(cxbsNormal)), AState,
                           ScrollBarArrowDirection(AHorizontal, APart));
      break;
    case sbpPageUp:
    case sbpPageDown: PntPatternPart(ACanvas, R, AState); break;
    default: break;
  }
}

void TcxFlatLookAndFeelPainter::DrawSchedulerSplitterBorder(TcxCanvas& ACanvas, const RECT& R,
                                                            const TcxViewParams& AViewParams, bool AIsHorizontal) {
  // One pair of lines in place of the standard painter's two.
  RECT r = PntSplitterLines(ACanvas, R, AIsHorizontal, clBtnHighlight, clBtnShadow);
  ACanvas.FillRect(r, AViewParams, 0, clDefault, 1);
}

void TcxFlatLookAndFeelPainter::DrawGroupBoxFrame(TcxCanvas& ACanvas, const RECT& R, bool AEnabled,
                                                  TcxGroupBoxCaptionPosition ACaptionPosition, TcxBorders ABorders) {
  (void)AEnabled, (void)ACaptionPosition;
  ACanvas.FrameRect(R, clBtnShadow, 1, ABorders);
  ACanvas.FrameRect(PntShrink(R, 1), clBtnHighlight, 1, ABorders);
}

void TcxFlatLookAndFeelPainter::DrawTrackBarTrackBounds(TcxCanvas& ACanvas, const RECT& ARect) {
  ACanvas.DrawComplexFrame(ARect, clBtnShadow, clBtnHighlight);
  ACanvas.DrawComplexFrame(PntShrink(ARect, 1), clBtnFace, clBtnFace);
}

void TcxFlatLookAndFeelPainter::DrawTrackBarThumbBorderUpDown(TcxCanvas& ACanvas, const TPointArray& ALightPolyLine,
                                                              const TPointArray& AShadowPolyLine,
                                                              const TPointArray& ADarkPolyLine) {
  (void)AShadowPolyLine;
  // Only two of the three lines are drawn, the inner shadow being left out, so the thumb looks
  // flatter.
  PntPolyline(ACanvas, ALightPolyLine, clBtnHighlight);
  PntPolyline(ACanvas, ADarkPolyLine, clBtnShadow);
}

void TcxFlatLookAndFeelPainter::DrawDateNavigatorDateHeader(TcxCanvas& ACanvas, RECT& R) {
  ACanvas.FillRect(R, DefaultDateNavigatorHeaderColor());
  // A single line along the bottom sets the header off, and only that row is taken from R for the
  // caller.
  ACanvas.FillRect(RECT{R.left, R.bottom - 1, R.right, R.bottom}, clBtnFace);
  --R.bottom;
}

// ===================================================================== ultra-flat painter

TColor TcxUltraFlatLookAndFeelPainter::ButtonColor(TcxButtonState AState) {
  // Hot and pressed buttons take the light selection colours; the other states, the default one
  // included, share the button face.
  if (AState == cxbsHot) return GetLightHotColor();
  if (AState == cxbsPressed) return GetLightPressedColor();
  return clBtnFace;
}

RECT TcxUltraFlatLookAndFeelPainter::ButtonFocusRect(TcxCanvas& ACanvas, const RECT& R) {
  (void)ACanvas;
  // One pixel closer to the edge than in the base painter, as this style's border is thinner.
  const RECT r = PntShrink(R, 3);
  return PntIsEmpty(r) ? R : r;
}

TColor TcxUltraFlatLookAndFeelPainter::ButtonSymbolColor(TcxButtonState AState, TColor ADefaultColor) {
  // Pressed symbols use the selection's text colour, even if the button is given a colour by the
  // caller; the other states follow the base rules.
  return AState == cxbsPressed ? clHighlightText : TcxCustomLookAndFeelPainter::ButtonSymbolColor(AState, ADefaultColor);
}

void TcxUltraFlatLookAndFeelPainter::DrawButtonBorder(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState) {
  // The default button has two rings of the same colour, that is, a frame twice as thick.
  if (AState == cxbsDefault) {
    ACanvas.FrameRect(R, clWindowFrame);
    ACanvas.FrameRect(PntShrink(R, 1), clWindowFrame);
    return;
  }
  // Indexed by the state; the first entry is not reached, since the default state has returned
  // above.
  static constexpr TColor kColors[] = {clWindowFrame, clBtnText, clHighlight, clHighlight, clBtnShadow};
  ACanvas.FrameRect(R, kColors[AState]);
}

void TcxUltraFlatLookAndFeelPainter::DrawExpandButton(TcxCanvas& ACanvas, const RECT& R, bool AExpanded,
                                                      TColor AColor) {
  ACanvas.FrameRect(R, clBtnShadow);
  ACanvas.FillRect(PntShrink(R, 1), AColor == clDefault ? clBtnFace : AColor);
  DrawPlusMinusSign(ACanvas, R, AExpanded, clBtnText);
  ACanvas.ExcludeClipRect(R);
}

void TcxUltraFlatLookAndFeelPainter::DrawCheckBorder(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState) {
  ACanvas.FrameRect(R, clBtnText);
  // The second ring has the box's own colour and only keeps the mark away from the frame.
  ACanvas.FrameRect(PntShrink(R, 1), CheckButtonColor(AState));
}

TColor TcxUltraFlatLookAndFeelPainter::RadioButtonBodyColor(TcxButtonState AState) {
  switch (AState) {
    case cxbsNormal: return clWindow;
    case cxbsHot: return GetLightHotColor();
    case cxbsPressed: return GetLightPressedColor();
    // The disabled and the default state share this colour.
    default: return clBtnFace;
  }
}

void TcxUltraFlatLookAndFeelPainter::DrawSortingMark(TcxCanvas& ACanvas, const RECT& R, bool AAscendingSorting) {
  // Both sides of the mark get one colour, which makes it a flat outline. For the summary mark it
  // also means a single line at the top.
  DrawSortingArrow(ACanvas, R, clBtnShadow, clBtnShadow, AAscendingSorting);
}

void TcxUltraFlatLookAndFeelPainter::DrawSummarySortingMark(TcxCanvas& ACanvas, const RECT& R,
                                                            bool AAscendingSorting) {
  DrawSummarySortingArrow(ACanvas, R, clBtnShadow, clBtnShadow, AAscendingSorting);
}

void TcxUltraFlatLookAndFeelPainter::DrawHeaderBorder(TcxCanvas& ACanvas, const RECT& R, TcxNeighbors ANeighbors,
                                                      TcxBorders ABorders) {
  (void)ANeighbors;
  // The right and bottom lines are drawn in any case and the other two only when asked for.
  // HeaderBorders below leaves out left and top beside a neighbour, so two headers share the one
  // line between them.
  ACanvas.FrameRect(R, clBtnText, 1, (ABorders & (bLeft | bTop)) | bRight | bBottom);
}

void TcxUltraFlatLookAndFeelPainter::DrawHeaderEx(TcxCanvas& ACanvas, const RECT& ABounds, const RECT& ATextAreaBounds,
                                                  TcxNeighbors ANeighbors, TcxBorders ABorders, TcxButtonState AState,
                                                  TAlignment AAlignmentHorz, TcxAlignmentVert AAlignmentVert,
                                                  bool AMultiLine, bool AShowEndEllipsis, const WideString& AText,
                                                  TFont* AFont, TColor ATextColor, TColor ABkColor,
                                                  const TcxDrawBackgroundEvent& AOnDrawBackground) {
  // The content fills the bounds first, and the border is then drawn one pixel inside it, so a rim
  // of the background colour stays visible around the line. The text moves in by a pixel to keep
  // clear of it.
  DrawContent(ACanvas, ABounds, PntShrink(ATextAreaBounds, 1), AState, AAlignmentHorz, AAlignmentVert, AMultiLine,
              AShowEndEllipsis, AText, AFont, ATextColor, ABkColor, AOnDrawBackground, false);
  DrawHeaderBorder(ACanvas, PntShrink(ABounds, 1), ANeighbors, ABorders);
}

void TcxUltraFlatLookAndFeelPainter::DrawHeaderControlSectionBorder(TcxCanvas& ACanvas, const RECT& R,
                                                                    TcxBorders ABorders, TcxButtonState AState) {
  ACanvas.FrameRect(R, AState == cxbsDisabled ? clBtnShadow : clBlack, 1, ABorders);
}

void TcxUltraFlatLookAndFeelPainter::DrawHeaderControlSectionContent(
    TcxCanvas& ACanvas, const RECT& ABounds, const RECT& ATextAreaBounds, TcxButtonState AState,
    TAlignment AAlignmentHorz, TcxAlignmentVert AAlignmentVert, bool AMultiLine, bool AShowEndEllipsis,
    const WideString& AText, TFont* AFont, TColor ATextColor, TColor ABkColor) {
  // In these three states the section shows the button colour and ignores ABkColor. The text is
  // drawn where it is asked for, without the shift of a pressed section in the base painter.
  const bool own = AState == cxbsHot || AState == cxbsPressed || AState == cxbsDisabled;
  ACanvas.FillRect(ABounds, own ? ButtonColor(AState) : ABkColor);
  DrawHeaderControlSectionText(ACanvas, ATextAreaBounds, AState, AAlignmentHorz, AAlignmentVert, AMultiLine,
                               AShowEndEllipsis, AText, AFont, ATextColor);
}

TcxBorders TcxUltraFlatLookAndFeelPainter::HeaderBorders(TcxNeighbors ANeighbors) {
  // Starts from all borders and takes away the left or top one where a neighbour already draws
  // that line.
  TcxBorders borders = cxBordersAll;
  if (ANeighbors & nLeft) borders &= ~unsigned(bLeft);
  if (ANeighbors & nTop) borders &= ~unsigned(bTop);
  return borders;
}

void TcxUltraFlatLookAndFeelPainter::DrawFilterDropDownButton(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState,
                                                              bool AIsFilterActive) {
  ACanvas.FrameRect(R, FilterDropDownButtonBorderColor(AState));
  ACanvas.FillRect(PntShrink(R, 1), ButtonColor(AState));
  // An active filter is marked by a blue arrow in every state of the button.
  DrawDropDownArrow(ACanvas, PntShrink(R, 1), AIsFilterActive ? clBlue : ButtonSymbolColor(AState, clDefault));
}

void TcxUltraFlatLookAndFeelPainter::DrawTabBorder(TcxCanvas& ACanvas, const RECT& R, TcxBorder ABorder,
                                                   TcxBorders ABorders, bool AVertical) {
  (void)ABorders;
  RECT r = R;
  bool strong = false;
  if (!AVertical && ABorder == bRight) {
    // The right side stops short by the width of the bottom border, leaving the corner to it.
    r.bottom -= TabBorderSize(AVertical);
    strong = true;
  } else if (AVertical && ABorder == bBottom)
    strong = true;
  // Only the right side of a lying tab and the bottom of an upright one are drawn in the strong
  // colour; the rest are muted.
  ACanvas.FillRect(r, strong ? StrongFrameColor() : MutedFrameColor());
}

void TcxUltraFlatLookAndFeelPainter::DrawScrollBarPart(TcxCanvas& ACanvas, bool AHorizontal, const RECT& R,
                                                       TcxScrollBarPart APart, TcxButtonState AState) {
  if (PntIsEmpty(R) || (APart == sbpThumbnail && AState == cxbsDisabled)) return;
  switch (APart) {
    case sbpLineUp:
    case sbpLineDown:
    case sbpThumbnail:
      DrawButton(ACanvas, R, {}, AState);
      // The arrow is given the whole button and not its inside, so it comes out slightly larger
      // than in the flat style. Hot buttons keep their own look here.
      if (APart != sbpThumbnail)
        DrawScrollBarArrow(ACanvas, R, AState, ScrollBarArrowDirection(AHorizontal, APart));
      break;
    case sbpPageUp:
    case sbpPageDown: PntPatternPart(ACanvas, R, AState); break;
    default: break;
  }
}

void TcxUltraFlatLookAndFeelPainter::DrawSchedulerNavigationButtonContent(TcxCanvas& ACanvas, const RECT& ARect,
                                                                          const RECT& AArrowRect, bool AIsNextButton,
                                                                          TcxButtonState AState) {
  ACanvas.FillRect(ARect, clBtnFace);
  // Under the mouse the frame takes the muted colour, at other times the strong one.
  const TColor frame = AState == cxbsHot ? MutedFrameColor() : StrongFrameColor();
  ACanvas.DrawComplexFrame(ARect, frame, frame, bTop | bBottom | (AIsNextButton ? bLeft : bRight));
  DrawSchedulerNavigationButtonArrow(ACanvas, AArrowRect, AIsNextButton, ButtonSymbolColor(AState, clDefault));
}

void TcxUltraFlatLookAndFeelPainter::DrawSchedulerSplitterBorder(TcxCanvas& ACanvas, const RECT& R,
                                                                 const TcxViewParams& AViewParams,
                                                                 bool AIsHorizontal) {
  const TColor border = DefaultSchedulerBorderColor();
  RECT r = PntSplitterLines(ACanvas, R, AIsHorizontal, border, border);
  ACanvas.FillRect(r, AViewParams, 0, clDefault, 1);
}

void TcxUltraFlatLookAndFeelPainter::DrawNavigatorButton(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState,
                                                         TColor ABackgroundColor) {
  const bool quiet = AState == cxbsNormal || AState == cxbsDisabled;
  // At rest the frame has the colour of what lies behind, so the button has no visible border
  // until the mouse is over it or it is pressed.
  ACanvas.FrameRect(R, quiet ? ABackgroundColor : BorderHighlightColor());
  ACanvas.FillRect(PntShrink(R, 1), ButtonColor(AState));
}

void TcxUltraFlatLookAndFeelPainter::DrawTrackBarThumbBorderUpDown(TcxCanvas& ACanvas,
                                                                   const TPointArray& ALightPolyLine,
                                                                   const TPointArray& AShadowPolyLine,
                                                                   const TPointArray& ADarkPolyLine) {
  (void)AShadowPolyLine;
  // Both outlines get the same colour and together close into one thin line around the thumb.
  PntPolyline(ACanvas, ALightPolyLine, clWindowText);
  PntPolyline(ACanvas, ADarkPolyLine, clWindowText);
}

void TcxUltraFlatLookAndFeelPainter::DrawPrintPreviewBackground(TcxCanvas& ACanvas, const RECT& R) {
  // Lightens the shadow colour by a third of the way to white, channel by channel: 128 becomes 128
  // + 127 / 3 = 170.
  ACanvas.FillRect(R, MixChannels([](int v) { return v + (255 - v) / 3; }, ColorToRGB(clBtnShadow)));
}

void TcxUltraFlatLookAndFeelPainter::DrawDropDownListBoxBackground(TcxCanvas& ACanvas, const RECT& ARect,
                                                                   bool AHasBorders) {
  RECT r = ARect;
  if (AHasBorders) {
    ACanvas.FrameRect(r, clBtnShadow);
    r = PntShrink(r, 1);
    // The inner ring is light and belongs to the border: both together take the two pixels the
    // base painter's bevels take.
    ACanvas.FrameRect(r, clBtnHighlight);
    r = PntShrink(r, 1);
  }
  ACanvas.FillRect(r, clWindow);
}

namespace {
// The middle row of a list-box separator: the sum rounded down to even, then halved.
int PntSeparatorRow(const RECT& R) { return CenteredStart(R.top, R.bottom, 1, TcxHalving::hvDown); }
}  // namespace

void TcxUltraFlatLookAndFeelPainter::DrawDropDownListBoxSeparator(TcxCanvas& ACanvas, const RECT& ARect,
                                                                  const RECT& AGutterRect) {
  const int y = PntSeparatorRow(ARect);
  // The line starts four pixels right of the gutter, so the gutter runs through unbroken.
  ACanvas.FillRect(RECT{PntMoved(AGutterRect.right, 4), y, ARect.right, y + 1}, clBtnShadow);
}

RECT TcxUltraFlatLookAndFeelPainter::BreadcrumbEditButtonContentOffsets(bool AIsFirst, bool AIsLast) {
  // An end button has no line at its outer side, as DrawBreadcrumbEditButton leaves it out, and
  // needs one pixel less there.
  return ScaleRectByScreenDPI(RECT{AIsFirst ? 2 : 3, 3, AIsLast ? 2 : 3, 3});
}

void TcxUltraFlatLookAndFeelPainter::DrawBreadcrumbEditBorders(TcxCanvas& ACanvas, const RECT& ARect,
                                                               TcxBorders ABorders, TdxBreadcrumbEditState AState) {
  // Focus and hover are shown alike, by the selection colour.
  const bool lit = AState == dxbcsFocused || AState == dxbcsHot;
  ACanvas.FrameRect(ARect, lit ? clHighlight : clBtnShadow, 1, ABorders);
}

void TcxUltraFlatLookAndFeelPainter::DrawBreadcrumbEditButtonArea(TcxCanvas& ACanvas, const RECT& R,
                                                                  TdxBreadcrumbEditButtonState AState,
                                                                  TcxBorders ABorders) {
  // The focused state has the face of a normal button and differs only in its frame. At rest there
  // is a face and no frame.
  ACanvas.FillRect(R, ButtonColor(PntBreadcrumbState(AState)));
  if (AState == dxbcbsFocused)
    ACanvas.FrameRect(R, clBtnShadow, 1, ABorders);
  else if (AState == dxbcbsHot || AState == dxbcbsPressed)
    ACanvas.FrameRect(R, clHighlight, 1, ABorders);
}

void TcxUltraFlatLookAndFeelPainter::DrawBreadcrumbEditButton(TcxCanvas& ACanvas, const RECT& ARect,
                                                              TdxBreadcrumbEditButtonState AState, bool AIsFirst,
                                                              bool AIsLast) {
  if (AState == dxbcbsNormal || AState == dxbcbsDisabled) return;
  // The edit's own border already closes the row at both ends, so the first button drops its left
  // line and the last its right.
  TcxBorders sides = bLeft | bRight;
  if (AIsFirst) sides &= ~unsigned(bLeft);
  if (AIsLast) sides &= ~unsigned(bRight);
  DrawBreadcrumbEditButtonArea(ACanvas, ARect, AState, sides);
}

void TcxUltraFlatLookAndFeelPainter::DrawBreadcrumbEditDropDownButton(TcxCanvas& ACanvas, const RECT& ARect,
                                                                      TdxBreadcrumbEditButtonState AState,
                                                                      bool AIsInEditor) {
  // In an editor the drop-down area is painted in every state, so it covers the edit's background;
  // outside, only while focused, hot or pressed.
  if (AIsInEditor || (AState != dxbcbsNormal && AState != dxbcbsDisabled))
    DrawBreadcrumbEditButtonArea(ACanvas, ARect, AState, bLeft);
}

// ===================================================================== Office 2003 painter

namespace {

// The scheme colour of each role (0: the role has no scheme colour and is
// derived from the system colours in every scheme).
constexpr int kOffice11RoleColors[] = {3,  4,  1,  2,  15, 16, 5,  0,  20, 5, 22,
                                       21, 23, 25, 28, 31, 32, 0,  12, 28, 37, 33};

}  // namespace

// Gives a painter role its colour. Two roles are worked out from the system colours in every
// scheme; the others are looked up in the table above, whose order has to follow the enumeration
// of roles.
TColor TcxOffice11LookAndFeelPainter::RoleColor(TRole ARole) {
  switch (ARole) {
    case rFilterBoxText: return clBtnHighlight;
    case rGroupByBox: return BlendColorsByPercent(clBtnShadow, clBtnFace, 50);
    default: return Office11SchemeColor(kOffice11RoleColors[ARole]);
  }
}

TColor TcxOffice11LookAndFeelPainter::HeaderGradientStartColor() {
  // Halfway between the two band colours, so headers are a shade between the ends of a band's
  // gradient.
  return BlendColorsByPercent(RoleColor(rBand1), RoleColor(rBand2), 50);
}

TColor TcxOffice11LookAndFeelPainter::ButtonColor(TcxButtonState AState) {
  switch (AState) {
    case cxbsHot: return RoleColor(rSelected1);
    case cxbsPressed: return RoleColor(rPressed);
    case cxbsDisabled: return clBtnFace;
    default: return RoleColor(rFace);
  }
}

TColor TcxOffice11LookAndFeelPainter::ButtonSymbolColor(TcxButtonState AState, TColor ADefaultColor) {
  (void)ADefaultColor;
  // Without the themed colour scheme a pressed button is dark enough to need the selection's text
  // colour. The caller's default colour is not used in this style.
  if (AState == cxbsPressed && !IsOffice11Themed()) return clHighlightText;
  return RoleColor(AState == cxbsDisabled ? rDisabledText : rText);
}

TColor TcxOffice11LookAndFeelPainter::CheckButtonColor(TcxButtonState AState) {
  // Active and disabled boxes take the button's colours; the other states fall through to the
  // inherited window colour.
  if (AState == cxbsHot || AState == cxbsPressed || AState == cxbsDisabled) return ButtonColor(AState);
  return TcxUltraFlatLookAndFeelPainter::CheckButtonColor(AState);
}

TColor TcxOffice11LookAndFeelPainter::RadioButtonBodyColor(TcxButtonState AState) {
  // Every state but normal follows the button's colour, the default one included.
  return AState == cxbsNormal ? clWindow : ButtonColor(AState);
}

void TcxOffice11LookAndFeelPainter::DoDrawSeparator(TcxCanvas& ACanvas, const RECT& R, bool AIsVertical) {
  (void)AIsVertical;
  const RECT r{R.left, R.top, R.right - 1, R.bottom - 1};
  // The groove of the base painter, with the scheme's two separator colours.
  ACanvas.FillRect(r, RoleColor(rSeparatorDark));
  ACanvas.FillRect(PntOffset(r, 1, 1), RoleColor(rSeparatorLight));
}

void TcxOffice11LookAndFeelPainter::DrawButtonBorder(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState) {
  switch (AState) {
    // The default button keeps the double frame of the ultra-flat style; the remaining states have
    // a single line each.
    case cxbsDefault: TcxUltraFlatLookAndFeelPainter::DrawButtonBorder(ACanvas, R, AState); break;
    case cxbsNormal: ACanvas.FrameRect(R, clBtnText); break;
    case cxbsDisabled: ACanvas.FrameRect(R, RoleColor(rDisabledText)); break;
    default: ACanvas.FrameRect(R, RoleColor(rHighlightFrame)); break;
  }
}

void TcxOffice11LookAndFeelPainter::DrawExpandButton(TcxCanvas& ACanvas, const RECT& R, bool AExpanded,
                                                     TColor AColor) {
  (void)AColor;
  // The scheme's own glyph, held with the scheme colours for as long as the library runs.
  TBitmap* source = Office11ExpandButtonBitmap(AExpanded);
  if (!source || source->Empty()) return;
  const int width = source->Width(), height = source->Height();
  // The glyph is copied first, because its corners are changed for the place it is drawn at and
  // the source is shared by all expand buttons.
  TcxBitmap32 glyph(width, height);
  TcxCanvas& g = glyph.cxCanvas();
  BitBlt(g.Handle(), 0, 0, width, height, source->Canvas().Handle(), 0, 0, SRCCOPY);
  // The corners fade into what lies under them.
  const TColor topLeft = TColor(GetPixel(ACanvas.Handle(), R.left, R.top));
  const TColor bottomRight = TColor(GetPixel(ACanvas.Handle(), R.right - 1, R.bottom - 1));
  g.SetPixel(0, 0, BlendColorsByPercent(kOffice11ExpandButtonColor1, topLeft, 25));
  // The three corners other than the top-left one are blended with the same colour, sampled at the
  // lower right.
  const TColor outer = BlendColorsByPercent(kOffice11ExpandButtonColor2, bottomRight, 25);
  for (const POINT p : {POINT{width - 1, height - 1}, POINT{0, height - 1}, POINT{width - 1, 0}})
    g.SetPixel(p.x, p.y, outer);
  BitBlt(ACanvas.Handle(), R.left, R.top, width, height, glyph.Canvas().Handle(), 0, 0, SRCCOPY);
}

void TcxOffice11LookAndFeelPainter::DrawSortingMark(TcxCanvas& ACanvas, const RECT& R, bool AAscendingSorting) {
  // The mark uses the header's own line colours, so it looks engraved into the gradient.
  DrawSortingArrow(ACanvas, R, HeaderShadowLineColor(), HeaderHighlightLineColor(), AAscendingSorting);
}

void TcxOffice11LookAndFeelPainter::DrawSummarySortingMark(TcxCanvas& ACanvas, const RECT& R,
                                                           bool AAscendingSorting) {
  DrawSummarySortingArrow(ACanvas, R, HeaderShadowLineColor(), HeaderHighlightLineColor(), AAscendingSorting);
}

void TcxOffice11LookAndFeelPainter::DrawContent(TcxCanvas& ACanvas, const RECT& ABounds, const RECT& ATextAreaBounds,
                                                TcxButtonState AState, TAlignment AAlignmentHorz,
                                                TcxAlignmentVert AAlignmentVert, bool AMultiLine,
                                                bool AShowEndEllipsis, const WideString& AText, TFont* AFont,
                                                TColor ATextColor, TColor ABkColor,
                                                const TcxDrawBackgroundEvent& AOnDrawBackground, bool AIsFooter) {
  // A handler that answers true replaces the gradient; the text and the hot underline are still
  // drawn afterwards.
  if (!(AOnDrawBackground && CallHandler(AOnDrawBackground, ACanvas, ABounds))) {
    // A hot header is filled with one band colour, so both ends of its gradient are the same.
    const TColor c1 = AState == cxbsHot ? RoleColor(rBand1) : HeaderGradientStartColor();
    const TColor c2 = AState == cxbsHot ? RoleColor(rBand1) : HeaderGradientEndColor();
    if (AIsFooter)
      ACanvas.FillRect(ABounds, c1);
    else {
      // The bands are measured up from the bottom; a header lower than them keeps them inside.
      const auto fromBottom = [&](int rows) { return std::max(ABounds.top, PntMoved(ABounds.bottom, -rows)); };
      // The upper part is plain and only the last rows carry the gradient. In a header from 0 to
      // 20 the plain fill covers 0 to 17 and the gradient 16 to 20, one row overlapping so that no
      // seam can appear.
      ACanvas.FillRect(RECT{ABounds.left, ABounds.top, ABounds.right, fromBottom(3)}, c1);
      FillGradientRect(ACanvas.Handle(), RECT{ABounds.left, fromBottom(4), ABounds.right, ABounds.bottom}, c1, c2,
                       false);
    }
  }
  // The base drawing adds the text; the background is already there.
  TcxUltraFlatLookAndFeelPainter::DrawContent(ACanvas, ABounds, ATextAreaBounds, AState, AAlignmentHorz,
                                              AAlignmentVert, AMultiLine, AShowEndEllipsis, AText, AFont, ATextColor,
                                              ABkColor, [](TcxCanvas&, const RECT&) { return true; }, AIsFooter);
  // A hot header gets a coloured bar along its lower edge. It is drawn last and reaches one pixel
  // beyond the bottom and the left, over the border drawn before it.
  if (AState == cxbsHot)
    FillGradientRect(ACanvas.Handle(),
                     RECT{PntMoved(ABounds.left, -1), std::max(ABounds.top, PntMoved(ABounds.bottom, -2)),
                          ABounds.right, PntMoved(ABounds.bottom, 1)},
                     RoleColor(rSelected1), RoleColor(rSelected2), false);
}

void TcxOffice11LookAndFeelPainter::DrawHeader(TcxCanvas& ACanvas, const RECT& ABounds, const RECT& ATextAreaBounds,
                                               TcxNeighbors ANeighbors, TcxBorders ABorders, TcxButtonState AState,
                                               TAlignment AAlignmentHorz, TcxAlignmentVert AAlignmentVert,
                                               bool AMultiLine, bool AShowEndEllipsis, const WideString& AText,
                                               TFont* AFont, TColor ATextColor, TColor ABkColor,
                                               const TcxDrawBackgroundEvent& AOnDrawBackground, bool AIsLast,
                                               bool AIsGroup) {
  (void)AOnDrawBackground, (void)AIsGroup;
  TcxUltraFlatLookAndFeelPainter::DrawHeader(ACanvas, ABounds, ATextAreaBounds, ANeighbors, ABorders, AState,
                                             AAlignmentHorz, AAlignmentVert, AMultiLine, AShowEndEllipsis, AText,
                                             AFont, ATextColor, ABkColor, {}, AIsLast, false);
}

void TcxOffice11LookAndFeelPainter::DrawHeaderBorder(TcxCanvas& ACanvas, const RECT& R, TcxNeighbors ANeighbors,
                                                     TcxBorders ABorders) {
  const TColor top = HeaderGradientStartColor(), bottom = HeaderGradientEndColor();
  const TColor shadow = HeaderShadowLineColor(), light = HeaderHighlightLineColor();
  // A step between the gradient's ends for the third row from the bottom, where the side lines
  // break off.
  const TColor quarter = BlendColorsByPercent(top, bottom, 25);
  // The corner pixels and side lines are placed from the top and bottom edges: on a header lower
  // than they reach, only what falls within its rows is drawn.
  const auto column = [&](int X, int ATop, int ABottom, TColor AColor) {
    ATop = std::max<int>(ATop, R.top);
    ABottom = std::min<int>(ABottom, R.bottom);
    if (ATop < ABottom) ACanvas.FillRect(RECT{X, ATop, X + 1, ABottom}, AColor);
  };
  const auto pixel = [&](int X, int Y, TColor AColor) {
    if (Y >= R.top && Y < R.bottom) ACanvas.SetPixel(X, Y, AColor);
  };
  // Top and bottom lines run the full width and come first; the side pieces below then overwrite
  // their end pixels where needed.
  if (ABorders & bTop) ACanvas.FillRect(RECT{R.left, R.top, R.right, R.top + 1}, top);
  if (ABorders & bBottom) ACanvas.FillRect(RECT{R.left, R.bottom - 1, R.right, R.bottom}, shadow);
  if (ABorders & bLeft) {
    pixel(R.left, R.top + 1, top);
    // Beside a neighbour the side line stops short at both ends and the rows there take the
    // gradient's colours, so the joint looks like an engraved divider: light on the left of one
    // header, shadow on the right of the other.
    if (ANeighbors & nLeft) {
      pixel(R.left, R.top + 2, top);
      pixel(R.left, R.bottom - 3, quarter);
      pixel(R.left, R.bottom - 2, bottom);
      column(R.left, R.top + 2, R.bottom - 3, light);
    } else {
      // At an outer side the line runs almost the whole height.
      pixel(R.left, R.bottom - 2, bottom);
      column(R.left, R.top + 1, R.bottom - 2, light);
    }
  }
  if (ABorders & bRight) {
    const int x = R.right - 1;
    if (ANeighbors & nRight) {
      pixel(x, R.top + 1, top);
      pixel(x, R.top + 2, top);
      pixel(x, R.bottom - 3, quarter);
      pixel(x, R.bottom - 2, bottom);
      column(x, R.top + 2, R.bottom - 3, shadow);
    } else {
      // The outer right corner is softened: its two end pixels are halfway between the gradient
      // and the shadow line.
      pixel(x, R.top, BlendColorsByPercent(top, shadow, 50));
      pixel(x, R.bottom - 2, BlendColorsByPercent(bottom, shadow, 50));
      column(x, R.top + 1, R.bottom - 2, shadow);
    }
  }
}

void TcxOffice11LookAndFeelPainter::DrawHeaderControlSection(
    TcxCanvas& ACanvas, const RECT& ABounds, const RECT& ATextAreaBounds, TcxNeighbors ANeighbors,
    TcxBorders ABorders, TcxButtonState AState, TAlignment AAlignmentHorz, TcxAlignmentVert AAlignmentVert,
    bool AMultiLine, bool AShowEndEllipsis, const WideString& AText, TFont* AFont, TColor ATextColor,
    TColor ABkColor) {
  // Here a section of a header control is drawn like a grid header, and the pressed look is made
  // afterwards by inverting what has been drawn.
  DrawHeader(ACanvas, ABounds, ATextAreaBounds, ANeighbors, ABorders, AState, AAlignmentHorz, AAlignmentVert,
             AMultiLine, AShowEndEllipsis, AText, AFont, ATextColor, ABkColor);
  if (AState == cxbsPressed) DrawHeaderPressed(ACanvas, ABounds);
}

void TcxOffice11LookAndFeelPainter::LayoutViewDrawRecordCaption(TcxCanvas& ACanvas, const RECT& ABounds,
                                                                TcxGroupBoxCaptionPosition APosition,
                                                                TcxButtonState AState) {
  LayoutViewDrawRecordBorder(ACanvas, ABounds, AState, cxBordersAll);
  // Only the background is wanted: the text and its area are empty. The last argument picks a
  // plain fill for a caption at the top and the header's gradient for the other positions.
  DrawContent(ACanvas, ABounds, RECT{}, AState, TAlignment::taLeftJustify, TcxAlignmentVert::vaTop, false, false, {},
              nullptr, clDefault, clDefault, {}, APosition == cxgpTop);
}

TcxCustomLookAndFeelPainter* TcxOffice11LookAndFeelPainter::NativePainter() {
  // Looked up by style at each call and not kept, since a painter can be unregistered at any time;
  // null when it or the manager is missing.
  return cxLookAndFeelPaintersManager() ? cxLookAndFeelPaintersManager()->GetPainter(lfsNative) : nullptr;
}

int TcxOffice11LookAndFeelPainter::ScrollBarMinimalThumbSize(bool AVertical) {
  // Scroll bars are drawn by the native painter, so the size of the thumb has to come from it too;
  // the two methods choose between the painters by the same test.
  if (TcxCustomLookAndFeelPainter* native = NativePainter()) return native->ScrollBarMinimalThumbSize(AVertical);
  return TcxUltraFlatLookAndFeelPainter::ScrollBarMinimalThumbSize(AVertical);
}

void TcxOffice11LookAndFeelPainter::DrawScrollBarPart(TcxCanvas& ACanvas, bool AHorizontal, const RECT& R,
                                                      TcxScrollBarPart APart, TcxButtonState AState) {
  if (TcxCustomLookAndFeelPainter* native = NativePainter())
    native->DrawScrollBarPart(ACanvas, AHorizontal, R, APart, AState);
  else
    TcxUltraFlatLookAndFeelPainter::DrawScrollBarPart(ACanvas, AHorizontal, R, APart, AState);
}

void TcxOffice11LookAndFeelPainter::DrawSchedulerNavigatorButton(TcxCanvas& ACanvas, const RECT& R,
                                                                 TcxButtonState AState) {
  // Borrowed from the native painter when it is registered, with the ultra-flat look as the
  // fallback.
  if (TcxCustomLookAndFeelPainter* native = NativePainter())
    native->DrawSchedulerNavigatorButton(ACanvas, R, AState);
  else
    TcxUltraFlatLookAndFeelPainter::DrawSchedulerNavigatorButton(ACanvas, R, AState);
}

void TcxOffice11LookAndFeelPainter::DrawGroupBoxFrame(TcxCanvas& ACanvas, const RECT& R, bool AEnabled,
                                                      TcxGroupBoxCaptionPosition ACaptionPosition,
                                                      TcxBorders ABorders) {
  // Unlike the scroll bars, the group box goes to the native painter only while the system theme
  // for buttons is available. The text colour below uses the same test, so frame and caption
  // always come from one painter.
  TcxCustomLookAndFeelPainter* native = AreThemesAvailable(ThemedTypes({totButton})) ? NativePainter() : nullptr;
  if (native)
    native->DrawGroupBoxFrame(ACanvas, R, AEnabled, ACaptionPosition, ABorders);
  else
    TcxUltraFlatLookAndFeelPainter::DrawGroupBoxFrame(ACanvas, R, AEnabled, ACaptionPosition, ABorders);
}

TColor TcxOffice11LookAndFeelPainter::GroupBoxTextColor(bool AEnabled, TcxGroupBoxCaptionPosition ACaptionPosition) {
  TcxCustomLookAndFeelPainter* native = AreThemesAvailable(ThemedTypes({totButton})) ? NativePainter() : nullptr;
  if (native) return native->GroupBoxTextColor(AEnabled, ACaptionPosition);
  return TcxCustomLookAndFeelPainter::GroupBoxTextColor(AEnabled, ACaptionPosition);
}

void TcxOffice11LookAndFeelPainter::DrawSchedulerNavigationButtonContent(TcxCanvas& ACanvas, const RECT& ARect,
                                                                         const RECT& AArrowRect, bool AIsNextButton,
                                                                         TcxButtonState AState) {
  // Only hot and pressed have a colour of their own here; a default or disabled button keeps the
  // normal one, and its arrow alone tells the state.
  ACanvas.FillRect(ARect, ButtonColor(AState == cxbsHot || AState == cxbsPressed ? AState : cxbsNormal));
  const TColor border = DefaultSchedulerBorderColor();
  ACanvas.DrawComplexFrame(ARect, border, border, bTop | bBottom | (AIsNextButton ? bLeft : bRight));
  DrawSchedulerNavigationButtonArrow(ACanvas, AArrowRect, AIsNextButton, ButtonSymbolColor(AState, clDefault));
}

void TcxOffice11LookAndFeelPainter::DrawMonthHeader(TcxCanvas& ACanvas, const RECT& ABounds, const WideString& AText,
                                                    TcxNeighbors ANeighbors, const TcxViewParams& AViewParams,
                                                    TcxArrowDirections AArrows, int ASideWidth,
                                                    const TcxDrawBackgroundEvent& AOnDrawBackground) {
  (void)ANeighbors, (void)ASideWidth;
  // The header is painted one pixel inside its bounds and without borders; the arrows still
  // measure themselves by the full bounds.
  const RECT r = PntShrink(ABounds, 1);
  if (!(AOnDrawBackground && CallHandler(AOnDrawBackground, ACanvas, r))) ACanvas.FillRect(r, AViewParams.Color);
  PntSetFont(ACanvas, AViewParams.Font);
  ACanvas.Font().SetColor(AViewParams.TextColor);
  ACanvas.Brush().SetStyle(TBrushStyle::bsClear);
  ACanvas.DrawTexT(AText, r, cxTextAlignHCenter | cxTextAlignVCenter | cxTextSingleLine);
  ACanvas.Brush().SetStyle(TBrushStyle::bsSolid);
  PntMonthArrows(*this, ACanvas, ABounds, AArrows);
}

void TcxOffice11LookAndFeelPainter::DoDrawSizeGrip(TcxCanvas& ACanvas, const RECT& ARect) {
  DrawOffice11SizeGrip(ACanvas.Handle(), ARect);
}

void TcxOffice11LookAndFeelPainter::DrawPanelBackground(TcxCanvas& ACanvas, TWinControl* AControl, const RECT& ABounds,
                                                        TColor AColorFrom, TColor AColorTo) {
  // clDefault as the first colour asks for transparency: the parent is painted into the panel. As
  // the second colour it means a plain fill, and only two real colours give a gradient.
  if (AColorFrom == clDefault)
    PaintParentIntoCanvas(AControl, ACanvas, ABounds, true);
  else if (AColorTo == clDefault)
    ACanvas.FillRect(ABounds, AColorFrom);
  else
    FillGradientRect(ACanvas.Handle(), ABounds, AColorFrom, AColorTo, false);
}

void TcxOffice11LookAndFeelPainter::DrawLayoutControlBackground(TcxCanvas& ACanvas, const RECT& R) {
  // The gradient between the two band colours, whose middle is the start colour of the headers.
  FillGradientRect(ACanvas.Handle(), R, RoleColor(rBand1), RoleColor(rBand2), false);
}

void TcxOffice11LookAndFeelPainter::DrawAlertWindowBackground(TcxCanvas& ACanvas, const RECT& ABounds) {
  // Frame first, then the gradient inside it, so the two do not overlap.
  ACanvas.FrameRect(ABounds, RoleColor(rBorder));
  FillGradientRect(ACanvas.Handle(), PntShrink(ABounds, 1), RoleColor(rLightFace), RoleColor(rFace), false);
}

void TcxOffice11LookAndFeelPainter::DrawTrackBarThumbBorderUpDown(TcxCanvas& ACanvas,
                                                                  const TPointArray& ALightPolyLine,
                                                                  const TPointArray& AShadowPolyLine,
                                                                  const TPointArray& ADarkPolyLine) {
  (void)AShadowPolyLine;
  // One colour for both lines, as in the ultra-flat style.
  PntPolyline(ACanvas, ALightPolyLine, clBtnText);
  PntPolyline(ACanvas, ADarkPolyLine, clBtnText);
}

void TcxOffice11LookAndFeelPainter::DrawBreadcrumbEditButtonArea(TcxCanvas& ACanvas, const RECT& R,
                                                                 TdxBreadcrumbEditButtonState AState,
                                                                 TcxBorders ABorders) {
  if (PntIsEmpty(R)) return;
  // Starts from the header colour for both ends, so a state not named below has a plain face.
  // Focused is plain as well, hot and pressed run between two colours.
  TColor from = HeaderGradientStartColor(), to = from;
  switch (AState) {
    case dxbcbsFocused: from = to = RoleColor(rSelected1); break;
    case dxbcbsHot: from = RoleColor(rSelected1), to = RoleColor(rSelected2); break;
    case dxbcbsPressed: from = RoleColor(rPressedStart), to = RoleColor(rSelected1); break;
    default: break;
  }
  FillOffice11Gradient(ACanvas.Handle(), R, from, to, false);
  // The frame is drawn in every state in the border colour, unlike in the ultra-flat style, where
  // the state chooses it.
  ACanvas.FrameRect(R, RoleColor(rBorder), 1, ABorders);
}

void TcxOffice11LookAndFeelPainter::DrawDropDownListBoxBackground(TcxCanvas& ACanvas, const RECT& ARect,
                                                                  bool AHasBorders) {
  RECT r = ARect;
  if (AHasBorders) {
    ACanvas.FrameRect(r, RoleColor(rBorder));
    r = PntShrink(r, 1);
    // The inner ring has the list's own colour, so it is only a margin between border and items.
    ACanvas.FrameRect(r, RoleColor(rListBackground));
    r = PntShrink(r, 1);
  }
  ACanvas.FillRect(r, RoleColor(rListBackground));
}

void TcxOffice11LookAndFeelPainter::DrawDropDownListBoxSelection(TcxCanvas& ACanvas, const RECT& ARect,
                                                                 const RECT& AGutterRect) {
  (void)AGutterRect;
  ACanvas.FillRect(ARect, RoleColor(rSelected1));
  // The scheme's frame: the highlight text colour on a black face.
  const bool blackFace = IsBlackButtonFace() || IsBlackFaceScheme();
  ACanvas.FrameRect(ARect, blackFace ? clHighlightText : RoleColor(rHighlightFrame));
}

void TcxOffice11LookAndFeelPainter::DrawDropDownListBoxSeparator(TcxCanvas& ACanvas, const RECT& ARect,
                                                                 const RECT& AGutterRect) {
  const int y = PntSeparatorRow(ARect);
  // Begins eight pixels to the right of the gutter, further in than in the ultra-flat style.
  ACanvas.FillRect(RECT{PntMoved(AGutterRect.right, 8), y, ARect.right, y + 1}, RoleColor(rSeparatorDark));
}

void TcxOffice11LookAndFeelPainter::DrawDropDownListBoxGutterBackground(TcxCanvas& ACanvas, const RECT& ARect) {
  // The gutter shades from one band colour to the other, like the scheme's menus.
  FillOffice11Gradient(ACanvas.Handle(), ARect, RoleColor(rBand1), RoleColor(rBand2), true);
}

// ===================================================================== native painter

namespace {

constexpr int kTmtButtonColor = 204, kTmtSizingMargins = 3601, kTmtContentMargins = 3602, kTmtBorderColor = 3801,
              kTmtTextColor = 3803, kTmtEdgeLightColor = 3804, kTmtEdgeHighlightColor = 3805;

// Null when the theme has no data for the type or none is active. Many methods of the native
// painter begin with this and go to the inherited drawing without a handle, so a change of theme
// takes effect at the next call.
HTHEME XPTheme(TdxThemedObjectType AType) { return GetThemeHandleForType(AType); }

int XPPlainState(TcxButtonState AState) {
  // For parts whose states run normal, hot, pressed, disabled from 1; the default button state has
  // no entry there and counts as normal.
  static constexpr int kStates[] = {1, 1, 2, 3, 4};
  return kStates[AState];
}

int XPHeaderState(TcxButtonState AState) {
  // Headers have no disabled state in the table, so a disabled header is drawn as one at rest.
  static constexpr int kStates[] = {1, 1, 2, 3, 1};
  return kStates[AState];
}

int XPScrollBarState(TcxButtonState AState) {
  switch (AState) {
    case cxbsHot: return 2;
    case cxbsPressed: return 3;
    case cxbsDisabled: return 4;
    default: return 1;
  }
}

// The TS_TRUE (or other) size of a part; false without a handle or when the query fails.
bool XPPartSize(TdxThemedObjectType AType, int APartId, int AStateId, THEMESIZE AKind, SIZE& ASize,
                HDC DC = nullptr) {
  HTHEME theme = XPTheme(AType);
  return theme && SUCCEEDED(GetThemePartSize(theme, DC, APartId, AStateId, AKind, ASize));
}

// The content rectangle of a part inside (0, 0, 100, 100).
bool XPContent(TdxThemedObjectType AType, int APartId, int AStateId, RECT& AContent) {
  HTHEME theme = XPTheme(AType);
  // Measured in a box of 100 x 100 at the origin, so the content's left and top are directly the
  // widths of the part's borders: a content of {3, 3, 97, 97} means a border of 3.
  return theme && SUCCEEDED(GetThemeBackgroundContentRect(theme, nullptr, APartId, AStateId, RECT{0, 0, 100, 100},
                                                          AContent));
}

// A side of a part grown past its rectangle by a margin, in 64 bits and
// stopped at the ends of an int: a rectangle reaching one end keeps its part.
LONG XPGrown(LONG AValue, std::int64_t ABy) { return ClampSize(std::int64_t(AValue) + ABy, INT_MIN, INT_MAX); }

// The clipping region saved now is restored on leaving, also on an exception.
class XPClipGuard {
public:
  // The region is saved before it is narrowed; the destructor's restoring call belongs to this
  // save, so guards have to be nested and not crossed.
  XPClipGuard(TcxCanvas& ACanvas, const RECT& R) : FCanvas(ACanvas) {
    FCanvas.SaveClipRegion();
    FCanvas.IntersectClipRect(R);
  }
  ~XPClipGuard() { FCanvas.RestoreClipRegion(); }
  // A copy would restore the region a second time.
  XPClipGuard(const XPClipGuard&) = delete;
  XPClipGuard& operator=(const XPClipGuard&) = delete;

private:
  TcxCanvas& FCanvas;
};

}  // namespace

bool TcxWinXPLookAndFeelPainter::TryGetThemeColor(TdxThemedObjectType AType, int APartId, int AStateId, int APropId,
                                                  TColor& AColor) {
  HTHEME theme = XPTheme(AType);
  COLORREF color = 0;
  // AColor is written only on success, so callers choose the fallback by the result and must not
  // read the colour after a failure.
  if (!theme || FAILED(tvk::GetThemeColor(theme, APartId, AStateId, APropId, color))) return false;
  AColor = TColor(color);
  return true;
}

int TcxWinXPLookAndFeelPainter::ButtonStateToNativeState(TcxButtonState AState) {
  // The theme numbers the default push button after the four plain states, hence the 5 for
  // cxbsDefault.
  static constexpr int kStates[] = {5, 1, 2, 3, 4};
  return kStates[AState];
}

TColor TcxWinXPLookAndFeelPainter::DefaultSchedulerBorderColor() {
  TColor color;
  // The border colour is borrowed from the combo box's theme; without it the inherited colour is
  // used.
  return TryGetThemeColor(totComboBox, 1, 1, kTmtBorderColor, color) ? color : inherited::DefaultSchedulerBorderColor();
}

void TcxWinXPLookAndFeelPainter::DrawArrow(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState,
                                           TcxArrowDirection AArrowDirection, bool ADrawBorder) {
  HTHEME theme = XPTheme(totScrollBar);
  if (!theme) return inherited::DrawArrow(ACanvas, R, AState, AArrowDirection, ADrawBorder);
  // The theme numbers the arrows in blocks of four states per direction. For the second direction,
  // which starts at 5, a hot arrow is 5 + 1 = 6. The default and the normal state share an offset
  // of 0.
  static constexpr int kFirst[] = {1, 5, 9, 13};
  static constexpr int kOffset[] = {0, 0, 1, 2, 3};
  // The theme's arrow includes its button, so ADrawBorder makes no difference once a theme is
  // open.
  DrawThemeBackground(theme, ACanvas.Handle(), 1, kFirst[AArrowDirection] + kOffset[AState], R);
}

void TcxWinXPLookAndFeelPainter::DrawArrowBorder(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState) {
  HTHEME theme = XPTheme(totButton);
  if (!theme) return inherited::DrawArrowBorder(ACanvas, R, AState);
  // The push button's theme part stands for border and face together.
  DrawThemeBackground(theme, ACanvas.Handle(), 1, ButtonStateToNativeState(AState), R);
}

// Has to agree with DrawBorder below, which leaves open all but one pixel at each side.
int TcxWinXPLookAndFeelPainter::BorderSize() { return XPTheme(totListView) ? 1 : inherited::BorderSize(); }

void TcxWinXPLookAndFeelPainter::DrawBorder(TcxCanvas& ACanvas, const RECT& R) {
  HTHEME theme = XPTheme(totListView);
  if (!theme) return inherited::DrawBorder(ACanvas, R);
  ACanvas.SaveDC();
  TFinally restore([&] { ACanvas.RestoreDC(); });
  // The list view's part covers its whole rectangle, inside included. With the inside excluded
  // only the one-pixel rim is painted, and the caller's content stays.
  ACanvas.ExcludeClipRect(PntShrink(R, 1));
  DrawThemeBackground(theme, ACanvas.Handle(), 5, 0, R);
}

void TcxWinXPLookAndFeelPainter::DoDrawSeparator(TcxCanvas& ACanvas, const RECT& R, bool AIsVertical) {
  HTHEME theme = XPTheme(totToolBar);
  if (!theme) return inherited::DoDrawSeparator(ACanvas, R, AIsVertical);
  // The toolbar part is chosen by direction, 5 for a vertical separator and 6 for a horizontal
  // one.
  DrawThemeBackground(theme, ACanvas.Handle(), AIsVertical ? 5 : 6, 1, R);
}

int TcxWinXPLookAndFeelPainter::ButtonBorderSize(TcxButtonState AState) {
  RECT content;
  if (!XPContent(totButton, 1, ButtonStateToNativeState(AState), content))
    return inherited::ButtonBorderSize(cxbsNormal);
  // The left side of the content in the 100 x 100 probe is the border's width.
  return content.left;
}

TColor TcxWinXPLookAndFeelPainter::ButtonColor(TcxButtonState AState) {
  TColor color;
  return TryGetThemeColor(totButton, 1, ButtonStateToNativeState(AState), kTmtButtonColor, color)
             ? color
             : inherited::ButtonColor(AState);
}

RECT TcxWinXPLookAndFeelPainter::ButtonFocusRect(TcxCanvas& ACanvas, const RECT& R) {
  HTHEME theme = XPTheme(totButton);
  RECT content;
  // The focus frame follows the content area of the theme's button, which is asked for the real
  // rectangle and not for the probe.
  if (theme && SUCCEEDED(GetThemeBackgroundContentRect(theme, ACanvas.Handle(), 1, 1, R, content))) return content;
  return inherited::ButtonFocusRect(ACanvas, R);
}

TColor TcxWinXPLookAndFeelPainter::ButtonSymbolColor(TcxButtonState AState, TColor ADefaultColor) {
  TColor color;
  return TryGetThemeColor(totButton, 1, ButtonStateToNativeState(AState), kTmtTextColor, color)
             ? color
             : inherited::ButtonSymbolColor(AState, ADefaultColor);
}

void TcxWinXPLookAndFeelPainter::DrawButton(TcxCanvas& ACanvas, const RECT& R, const WideString& ACaption,
                                            TcxButtonState AState, bool ADrawBorder, TColor AColor, TColor ATextColor,
                                            bool AWordWrap, bool AIsToolButton) {
  // A tool button is drawn from the toolbar's theme, with the same part and state numbers.
  HTHEME theme = XPTheme(AIsToolButton ? totToolBar : totButton);
  if (!theme)
    return inherited::DrawButton(ACanvas, R, ACaption, AState, ADrawBorder, AColor, ATextColor, AWordWrap,
                                 AIsToolButton);
  const int state = ButtonStateToNativeState(AState);
  // With a theme the part covers face and border, and the text goes over it on one line. The
  // colours, the wrapping and the border flag count only in the fallback.
  DrawThemeBackground(theme, ACanvas.Handle(), 1, state, R);
  tvk::DrawThemeText(theme, ACanvas.Canvas()->StateHandle(), 1, state, ACaption.c_str(), -1,
                     DT_CENTER | DT_VCENTER | DT_SINGLELINE, 0, R);
}

void TcxWinXPLookAndFeelPainter::DrawExpandButton(TcxCanvas& ACanvas, const RECT& R, bool AExpanded, TColor AColor) {
  HTHEME theme = XPTheme(totTreeview);
  if (!theme) return inherited::DrawExpandButton(ACanvas, R, AExpanded, AColor);
  // State 2 is the open glyph, state 1 the closed one. The glyph is then protected from later
  // painting, as in the other styles.
  DrawThemeBackground(theme, ACanvas.Handle(), 2, AExpanded ? 2 : 1, R);
  ACanvas.ExcludeClipRect(R);
}

void TcxWinXPLookAndFeelPainter::DrawGroupExpandButton(TcxCanvas& ACanvas, const RECT& R, bool AExpanded,
                                                       TcxButtonState AState) {
  HTHEME theme = XPTheme(totExplorerBar);
  if (!theme) return inherited::DrawGroupExpandButton(ACanvas, R, AExpanded, AState);
  static constexpr int kStates[] = {1, 1, 2, 3, 1};
  // The two glyphs are separate parts of the theme, 6 for collapsing and 7 for expanding; a
  // disabled button uses the state at rest.
  DrawThemeBackground(theme, ACanvas.Handle(), AExpanded ? 6 : 7, kStates[AState], R);
}

void TcxWinXPLookAndFeelPainter::DrawSmallExpandButton(TcxCanvas& ACanvas, const RECT& R, bool AExpanded,
                                                       TColor ABorderColor, TColor AColor) {
  (void)ABorderColor;
  if (XPTheme(totTreeview))
    DrawExpandButton(ACanvas, R, AExpanded, clDefault);
  else
    TcxCustomLookAndFeelPainter::DrawSmallExpandButton(ACanvas, R, AExpanded, AColor, clDefault);
}

int TcxWinXPLookAndFeelPainter::ExpandButtonSize() {
  SIZE size;
  // The size comes from the theme's own glyph, so it is drawn without stretching; only the width
  // is used, the button being square.
  return XPPartSize(totTreeview, 2, 2, TS_TRUE, size) ? int(size.cx) : inherited::ExpandButtonSize();
}

int TcxWinXPLookAndFeelPainter::GroupExpandButtonSize() {
  SIZE size;
  return XPPartSize(totExplorerBar, 7, 1, TS_TRUE, size) ? int(size.cx) : inherited::GroupExpandButtonSize();
}

int TcxWinXPLookAndFeelPainter::SmallExpandButtonSize() {
  // The small button is the same glyph as the large one when a theme is open, and takes its size.
  return XPTheme(totTreeview) ? ExpandButtonSize() : inherited::SmallExpandButtonSize();
}

bool TcxWinXPLookAndFeelPainter::IsPointOverGroupExpandButton(const RECT& R, POINT P) {
  HTHEME theme = XPTheme(totExplorerBar);
  if (!theme) return inherited::IsPointOverGroupExpandButton(R, P);
  HRGN region = nullptr;
  // Tests the point against the shape of the glyph and not its rectangle, so the corners of a
  // round button do not react. A region that cannot be made counts as a miss.
  if (FAILED(GetThemeBackgroundRegion(theme, nullptr, 7, 2, R, region)) || !region) return false;
  const bool inside = PtInRegion(region, P.x, P.y) != FALSE;
  // The region belongs to the caller of the theme function and is freed before returning.
  DeleteObject(region);
  return inside;
}

// The theme's check box picture includes its border, so the border's size is 0, DrawCheckBorder
// draws nothing and DrawCheck gets the full rectangle. The three methods make the same test and
// belong together.
int TcxWinXPLookAndFeelPainter::CheckBorderSize() { return XPTheme(totButton) ? 0 : inherited::CheckBorderSize(); }

SIZE TcxWinXPLookAndFeelPainter::CheckButtonSize() {
  SIZE size;
  return XPPartSize(totButton, 3, 5, TS_TRUE, size) ? size : inherited::CheckButtonSize();
}

void TcxWinXPLookAndFeelPainter::DrawCheck(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState, bool AChecked,
                                           TColor AColor) {
  HTHEME theme = XPTheme(totButton);
  if (!theme) return inherited::DrawCheck(ACanvas, R, AState, AChecked, AColor);
  // The checked states follow the four unchecked ones: a hot box is 2, a hot checked one 2 + 4 =
  // 6.
  DrawThemeBackground(theme, ACanvas.Handle(), 3, XPPlainState(AState) + (AChecked ? 4 : 0), R);
}

void TcxWinXPLookAndFeelPainter::DrawCheckBorder(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState) {
  if (!XPTheme(totButton)) inherited::DrawCheckBorder(ACanvas, R, AState);
}

void TcxWinXPLookAndFeelPainter::DrawRadioButton(TcxCanvas& ACanvas, int X, int Y, TcxButtonState AButtonState,
                                                 bool AChecked, bool AFocused, TColor ABrushColor, bool AIsDesigning) {
  (void)AFocused, (void)ABrushColor, (void)AIsDesigning;
  const SIZE size = RadioButtonSize();
  DrawThemeBackground(XPTheme(totButton), ACanvas.Handle(), 2, XPPlainState(AButtonState) + (AChecked ? 4 : 0),
                      RECT{X, Y, X + size.cx, Y + size.cy});
}

SIZE TcxWinXPLookAndFeelPainter::RadioButtonSize() {
  SIZE size;
  return XPPartSize(totButton, 2, 1, TS_TRUE, size) ? size : inherited::RadioButtonSize();
}

void TcxWinXPLookAndFeelPainter::DrawHeader(TcxCanvas& ACanvas, const RECT& ABounds, const RECT& ATextAreaBounds,
                                            TcxNeighbors ANeighbors, TcxBorders ABorders, TcxButtonState AState,
                                            TAlignment AAlignmentHorz, TcxAlignmentVert AAlignmentVert,
                                            bool AMultiLine, bool AShowEndEllipsis, const WideString& AText,
                                            TFont* AFont, TColor ATextColor, TColor ABkColor,
                                            const TcxDrawBackgroundEvent& AOnDrawBackground, bool AIsLast,
                                            bool AIsGroup) {
  HTHEME theme = XPTheme(totHeader);
  if (!theme)
    return inherited::DrawHeader(ACanvas, ABounds, ATextAreaBounds, ANeighbors, ABorders, AState, AAlignmentHorz,
                                 AAlignmentVert, AMultiLine, AShowEndEllipsis, AText, AFont, ATextColor, ABkColor,
                                 AOnDrawBackground, AIsLast, AIsGroup);
  const int state = XPHeaderState(AState);
  const int scheme = GetOffice11ColorScheme();
  // The last header has a part of its own in two of the colour schemes, and only at rest; a hot or
  // pressed one uses the normal part.
  const int part = AIsLast && state == 1 && (scheme == 1 || scheme == 2) ? 3 : 1;
  DrawThemeBackground(theme, ACanvas.Handle(), part, state, ABounds);
  // The text moves by a pixel while pressed; the background does not.
  const RECT text = AState == cxbsPressed ? PntOffset(ATextAreaBounds, 1, 1) : ATextAreaBounds;
  DrawThemedContentText(ACanvas, theme, part, state, ABounds, text, AAlignmentHorz, AAlignmentVert, AMultiLine,
                        AShowEndEllipsis, false, AText, AFont, ATextColor, ABkColor);
}

void TcxWinXPLookAndFeelPainter::DrawHeaderControlSection(
    TcxCanvas& ACanvas, const RECT& ABounds, const RECT& ATextAreaBounds, TcxNeighbors ANeighbors,
    TcxBorders ABorders, TcxButtonState AState, TAlignment AAlignmentHorz, TcxAlignmentVert AAlignmentVert,
    bool AMultiLine, bool AShowEndEllipsis, const WideString& AText, TFont* AFont, TColor ATextColor,
    TColor ABkColor) {
  // The face is filled under the header, as the theme part need not cover the whole section.
  ACanvas.FillRect(ABounds, clBtnFace);
  DrawHeader(ACanvas, ABounds, ATextAreaBounds, ANeighbors, ABorders, AState, AAlignmentHorz, AAlignmentVert,
             AMultiLine, AShowEndEllipsis, AText, AFont, ATextColor, ABkColor);
}

int TcxWinXPLookAndFeelPainter::HeaderBorderSize() {
  RECT content;
  if (!XPContent(totHeader, 1, 1, content)) return inherited::HeaderBorderSize();
  // The mean of the left and top borders, but at least 1: borders of 3 and 2 give 5 / 2 = 2.
  return std::max<int>(1, (content.left + content.top) / 2);
}

RECT TcxWinXPLookAndFeelPainter::HeaderControlSectionContentBounds(const RECT& ABounds, TcxButtonState AState) {
  if (!XPTheme(totHeader)) return inherited::HeaderControlSectionContentBounds(ABounds, AState);
  // One border size for every state, as the theme's border does not change when a section is
  // pressed.
  return PntShrink(ABounds, HeaderBorderSize());
}

void TcxWinXPLookAndFeelPainter::DrawMonthHeader(TcxCanvas& ACanvas, const RECT& ABounds, const WideString& AText,
                                                 TcxNeighbors ANeighbors, const TcxViewParams& AViewParams,
                                                 TcxArrowDirections AArrows, int ASideWidth,
                                                 const TcxDrawBackgroundEvent& AOnDrawBackground) {
  (void)ASideWidth;
  // Without a neighbour on the right the header is the last one, which can give it the theme's
  // part for the end of the row.
  DrawHeader(ACanvas, ABounds, ABounds, ANeighbors, cxBordersAll, cxbsNormal, TAlignment::taCenter,
             TcxAlignmentVert::vaCenter, false, false, AText, AViewParams.Font, AViewParams.TextColor,
             AViewParams.Color, AOnDrawBackground, (ANeighbors & nRight) == 0, false);
  PntMonthArrows(*this, ACanvas, ABounds, AArrows);
}

void TcxWinXPLookAndFeelPainter::DrawFooterBorder(TcxCanvas& ACanvas, const RECT& R) {
  HTHEME theme = XPTheme(totEdit);
  if (!theme) return inherited::DrawFooterBorder(ACanvas, R);
  // Asks the theme for a raised edge on all sides, without a content rectangle in return.
  DrawThemeEdge(theme, ACanvas.Handle(), 0, 0, R, BDR_RAISEDINNER, BF_RECT, nullptr);
}

void TcxWinXPLookAndFeelPainter::DrawFooterCell(TcxCanvas& ACanvas, const RECT& ABounds, TAlignment AAlignmentHorz,
                                                TcxAlignmentVert AAlignmentVert, bool AMultiLine,
                                                const WideString& AText, TFont* AFont, TColor ATextColor,
                                                TColor ABkColor, const TcxDrawBackgroundEvent& AOnDrawBackground) {
  HTHEME theme = XPTheme(totTrackBar);
  if (!theme)
    return inherited::DrawFooterCell(ACanvas, ABounds, AAlignmentHorz, AAlignmentVert, AMultiLine, AText, AFont,
                                     ATextColor, ABkColor, AOnDrawBackground);
  // A footer cell is drawn as the channel of a track bar, whose sunk look suits it; border size
  // and offset below come from the same theme type.
  DrawThemeBackground(theme, ACanvas.Handle(), 1, 1, ABounds);
  DrawThemedContentText(ACanvas, theme, 1, 1, ABounds, FooterCellTextAreaBounds(ABounds), AAlignmentHorz,
                        AAlignmentVert, AMultiLine, false, false, AText, AFont, ATextColor, ABkColor);
}

int TcxWinXPLookAndFeelPainter::FooterBorderSize() { return XPTheme(totEdit) ? 1 : inherited::FooterBorderSize(); }

int TcxWinXPLookAndFeelPainter::FooterCellBorderSize() {
  RECT content;
  return XPContent(totTrackBar, 1, 1, content) ? int(content.left) : inherited::FooterCellBorderSize();
}

int TcxWinXPLookAndFeelPainter::FooterCellOffset() {
  return XPTheme(totTrackBar) ? 1 : inherited::FooterCellOffset();
}

void TcxWinXPLookAndFeelPainter::DrawFilterCloseButton(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState) {
  HTHEME theme = XPTheme(totWindow);
  if (!theme) return inherited::DrawFilterCloseButton(ACanvas, R, AState);
  // The small close button of a window's caption serves here, with the plain numbering of states.
  DrawThemeBackground(theme, ACanvas.Handle(), 19, XPPlainState(AState), R);
}

void TcxWinXPLookAndFeelPainter::DrawFilterDropDownButton(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState,
                                                          bool AIsFilterActive) {
  HTHEME theme = XPTheme(totComboBox);
  if (!theme) return inherited::DrawFilterDropDownButton(ACanvas, R, AState, AIsFilterActive);
  DrawThemeBackground(theme, ACanvas.Handle(), 1, XPPlainState(AState), R);
}

POINT TcxWinXPLookAndFeelPainter::FilterActivateButtonSize() {
  SIZE size;
  // The filter's check button has the size of a themed check box, in its checked state at rest.
  return XPPartSize(totButton, 3, 5, TS_TRUE, size) ? POINT{size.cx, size.cy} : inherited::FilterActivateButtonSize();
}

POINT TcxWinXPLookAndFeelPainter::FilterCloseButtonSize() {
  SIZE size;
  // Two pixels are added on each side of the glyph; SmallCloseButtonSize returns the same glyph
  // without them.
  return XPPartSize(totWindow, 19, 1, TS_TRUE, size) ? POINT{size.cx + 4, size.cy + 4}
                                                     : inherited::FilterCloseButtonSize();
}

SIZE TcxWinXPLookAndFeelPainter::SmallCloseButtonSize() {
  SIZE size;
  return XPPartSize(totWindow, 19, 1, TS_TRUE, size) ? size : inherited::SmallCloseButtonSize();
}

void TcxWinXPLookAndFeelPainter::LayoutViewDrawRecordCaption(TcxCanvas& ACanvas, const RECT& ABounds,
                                                             TcxGroupBoxCaptionPosition APosition,
                                                             TcxButtonState AState) {
  LayoutViewDrawRecordBorder(ACanvas, ABounds, AState, cxBordersAll);
  // The caption is drawn as a tab without text, upright unless it lies at the top.
  DrawTab(ACanvas, ABounds, 0, {}, AState, APosition != cxgpTop, nullptr, clDefault, clDefault, false);
}

void TcxWinXPLookAndFeelPainter::DrawTab(TcxCanvas& ACanvas, const RECT& R, TcxBorders ABorders,
                                         const WideString& AText, TcxButtonState AState, bool AVertical, TFont* AFont,
                                         TColor ATextColor, TColor ABkColor, bool AShowPrefix) {
  HTHEME theme = XPTheme(totTab);
  if (!theme)
    return inherited::DrawTab(ACanvas, R, ABorders, AText, AState, AVertical, AFont, ATextColor, ABkColor,
                              AShowPrefix);
  // Draws a tab with its text. An upright tab is worked out lying at the origin, because the theme
  // knows only lying tabs; its picture is turned, and the rectangles are turned back for the text.
  const int state = XPPlainState(AState);
  RECT c = R;
  const LONG l0 = R.left, t0 = R.top;
  if (AVertical) {
    // Lying at the origin: its sides as far apart as an int reaches at most.
    c = RECT{0, 0, LONG(ClampSize(std::int64_t(R.right) - l0, INT_MIN, INT_MAX)),
             LONG(ClampSize(std::int64_t(R.bottom) - t0, INT_MIN, INT_MAX))};
    // The sides are exchanged: a tab of 20 x 80 is laid down as 80 x 20.
    std::swap(c.right, c.bottom);
  }
  // d is where the theme draws and c what may show of it. d is made larger wherever an edge is to
  // disappear beyond the clip.
  RECT d = c;
  // A side without a border is pushed two pixels outside, so its line is cut away.
  if (!(ABorders & (AVertical ? bTop : bLeft))) d.left = PntMoved(d.left, -2);
  if (!(ABorders & (AVertical ? bBottom : bRight))) d.right = PntMoved(d.right, 2);
  // The pressed, that is the selected, tab reaches one row lower and covers the line under the
  // tabs; the others give up their last row to that line.
  if (AState == cxbsPressed)
    d.bottom = PntMoved(d.bottom, 1);
  else
    c.bottom = PntMoved(c.bottom, -1);
  if (!AVertical)
    DrawThemeBackground(theme, ACanvas.Handle(), 1, state, d, c);
  else {
    // Drawn lying and turned upright: only the part that shows is buffered, its place in the
    // lying tab being the turned place of what shows (c is the lying tab, D what is drawn of it).
    RECT shown{};
    if (ShownBox(ACanvas.Handle(), shown)) {
      // On the lying tab the axes are exchanged, so the upright tab's width is c.bottom and its
      // height c.right. What results is the visible part, counted from the tab's own corner.
      const std::int64_t x0 = std::max<std::int64_t>(l0, shown.left) - l0;
      const std::int64_t y0 = std::max<std::int64_t>(t0, shown.top) - t0;
      const std::int64_t x1 = std::min<std::int64_t>(std::int64_t(l0) + c.bottom, shown.right) - l0;
      const std::int64_t y1 = std::min<std::int64_t>(std::int64_t(t0) + c.right, shown.bottom) - t0;
      if (x1 > x0 && y1 > y0) {
        const int w = int(x1 - x0), h = int(y1 - y0);
        // Height and width change places in the bitmap as well; the turn below brings it to w x h.
        TcxBitmap32 bitmap(h, w);
        // The visible part's offset is exchanged in the same way: its distance from the top
        // becomes the distance from the left in the lying tab.
        DrawThemeBackground(theme, bitmap.Canvas().Handle(), 1, state, PntOffset(d, -int(y0), -int(x0)),
                            PntOffset(c, -int(y0), -int(x0)));
        // The quarter turn together with the flip exchanges rows and columns, so a point (x, y)
        // lands at (y, x), which is what the swapped rectangles above assume.
        TcxCanvas::RotateBitmap(bitmap, raPlus90, true);
        BitBlt(ACanvas.Handle(), int(l0 + x0), int(t0 + y0), w, h, bitmap.Canvas().Handle(), 0, 0, SRCCOPY);
      }
    }
    // The rectangles are stood up again and moved back to the tab's place for the text. This also
    // happens when no part of the tab was in view.
    std::swap(c.right, c.bottom);
    std::swap(d.right, d.bottom);
    c = PntOffset(c, l0, t0);
    d = PntOffset(d, l0, t0);
  }
  // Takes back the growth of a selected tab for its text, which would otherwise not sit in the
  // middle.
  if (AState == cxbsPressed) {
    if (AVertical)
      d.right = PntMoved(d.right, -2);
    else
      d.bottom = PntMoved(d.bottom, -2);
  }
  DrawThemedContentText(ACanvas, theme, 1, state, c, d, TAlignment::taCenter, TcxAlignmentVert::vaCenter, false, false,
                        AShowPrefix, AText, AFont, ATextColor, ABkColor);
}

void TcxWinXPLookAndFeelPainter::DrawTabBorder(TcxCanvas& ACanvas, const RECT& R, TcxBorder ABorder,
                                               TcxBorders ABorders, bool AVertical) {
  // The tab's theme part brings its own edges, so separate border strips are drawn only without a
  // theme.
  if (!XPTheme(totTab)) inherited::DrawTabBorder(ACanvas, R, ABorder, ABorders, AVertical);
}

void TcxWinXPLookAndFeelPainter::DrawTabsRoot(TcxCanvas& ACanvas, const RECT& R, TcxBorders ABorders, bool AVertical) {
  HTHEME theme = XPTheme(totTab);
  if (!theme) return inherited::DrawTabsRoot(ACanvas, R, ABorders, AVertical);
  RECT c = R;
  // c starts as R, so a failed query leaves equal margins on both sides and nothing is added for
  // them.
  GetThemeBackgroundContentRect(theme, ACanvas.Handle(), 9, 0, R, c);
  RECT d = R;
  if (!AVertical) {
    // Makes up for uneven borders: with R ending at 100 and a content from 2 to 96, the right
    // border is 4 and the left 2, so the part is drawn 2 wider and the surplus is cut off.
    d.right = XPGrown(d.right, (std::int64_t(R.right) - c.right) - (std::int64_t(c.left) - R.left));
    // The pane's far edge is pushed ten pixels outside, so that only the side next to the tabs
    // shows as a line.
    d.bottom = XPGrown(d.bottom, 10);
  } else {
    d.bottom = XPGrown(d.bottom, (std::int64_t(R.bottom) - c.bottom) - (std::int64_t(c.top) - R.top));
    d.right = XPGrown(d.right, 10);
  }
  DrawThemeBackground(theme, ACanvas.Handle(), 9, 0, d, R);
}

bool TcxWinXPLookAndFeelPainter::IsDrawTabImplemented(bool AVertical) {
  // Tells the control that DrawTab draws the whole tab, which is so in both directions once a
  // theme is open.
  return XPTheme(totTab) ? true : inherited::IsDrawTabImplemented(AVertical);
}

bool TcxWinXPLookAndFeelPainter::IsTabHotTrack(bool AVertical) {
  // A themed tab has a hot state and needs repainting when the mouse enters or leaves it.
  return XPTheme(totTab) ? true : inherited::IsTabHotTrack(AVertical);
}

int TcxWinXPLookAndFeelPainter::TabBorderSize(bool AVertical) {
  return XPTheme(totTab) ? 1 : inherited::TabBorderSize(AVertical);
}

void TcxWinXPLookAndFeelPainter::DrawIndicatorItem(TcxCanvas& ACanvas, const RECT& R, TcxIndicatorKind AKind,
                                                   TColor AColor, const TcxDrawBackgroundEvent& AOnDrawBackground) {
  TcxCustomLookAndFeelPainter* flat =
      cxLookAndFeelPaintersManager() ? cxLookAndFeelPaintersManager()->GetPainter(lfsFlat) : nullptr;
  // The indicator cell is borrowed from the flat painter, theme or not; the inherited drawing is
  // used only if that painter is not registered.
  if (flat)
    flat->DrawIndicatorItem(ACanvas, R, AKind, AColor, AOnDrawBackground);
  else
    inherited::DrawIndicatorItem(ACanvas, R, AKind, AColor, AOnDrawBackground);
}

int TcxWinXPLookAndFeelPainter::ScrollBarMinimalThumbSize(bool AVertical) {
  const int part = AVertical ? 3 : 2;
  SIZE size;
  if (!XPPartSize(totScrollBar, part, 1, TS_MIN, size)) return inherited::ScrollBarMinimalThumbSize(AVertical);
  int result = AVertical ? size.cy : size.cx;
  MARGINS margins{};
  if (IsWinVistaOrLater &&
      SUCCEEDED(GetThemeMargins(XPTheme(totScrollBar), nullptr, part, 1, kTmtContentMargins, nullptr, margins)))
    result += AVertical ? margins.cyTopHeight + margins.cyBottomHeight : margins.cxLeftWidth + margins.cxRightWidth;
  return result;
}

void TcxWinXPLookAndFeelPainter::DrawScrollBarPart(TcxCanvas& ACanvas, bool AHorizontal, const RECT& R,
                                                   TcxScrollBarPart APart, TcxButtonState AState) {
  if (PntIsEmpty(R)) return;
  HTHEME theme = XPTheme(totScrollBar);
  if (!theme) return inherited::DrawScrollBarPart(ACanvas, AHorizontal, R, APart, AState);
  const int state = XPScrollBarState(AState);
  switch (APart) {
    case sbpLineUp:
    // The direction carries both the axis and the end of the bar, so one call serves all four line
    // buttons.
    case sbpLineDown: DrawArrow(ACanvas, R, AState, ScrollBarArrowDirection(AHorizontal, APart), true); break;
    case sbpThumbnail: {
      const int part = AHorizontal ? 2 : 3;
      DrawThemeBackground(theme, ACanvas.Handle(), part, state, R);
      SIZE size;
      const bool sized = SUCCEEDED(GetThemePartSize(theme, ACanvas.Handle(), part, 1, TS_TRUE, size));
      // The grip lines in the middle are drawn only if the thumb is longer than the part's own
      // thickness, which leaves a very short thumb plain. If the size cannot be had, they are
      // drawn as well.
      if (!sized || (AHorizontal ? PntWidth(R) > size.cy : PntHeight(R) > size.cx))
        DrawThemeBackground(theme, ACanvas.Handle(), AHorizontal ? 8 : 9, state, R);
      break;
    }
    // The areas before and after the thumb are separate parts, and each differs between horizontal
    // and vertical bars.
    case sbpPageUp: DrawThemeBackground(theme, ACanvas.Handle(), AHorizontal ? 4 : 6, state, R); break;
    case sbpPageDown: DrawThemeBackground(theme, ACanvas.Handle(), AHorizontal ? 5 : 7, state, R); break;
    default: break;
  }
}

SIZE TcxWinXPLookAndFeelPainter::SizeGripSize() {
  SIZE size;
  return XPPartSize(totScrollBar, 10, 1, TS_TRUE, size) ? size : inherited::SizeGripSize();
}

void TcxWinXPLookAndFeelPainter::DoDrawSizeGrip(TcxCanvas& ACanvas, const RECT& ARect) {
  HTHEME theme = XPTheme(totScrollBar);
  if (!theme) return inherited::DoDrawSizeGrip(ACanvas, ARect);
  // Drawn for the bottom-right corner, as DrawSizeGrip expects, with the turning done there.
  DrawThemeBackground(theme, ACanvas.Handle(), 10, 1, ARect);
}

void TcxWinXPLookAndFeelPainter::DrawSchedulerNavigationButtonContent(TcxCanvas& ACanvas, const RECT& ARect,
                                                                      const RECT& AArrowRect, bool AIsNextButton,
                                                                      TcxButtonState AState) {
  HTHEME theme = XPTheme(totTab);
  if (!theme) return inherited::DrawSchedulerNavigationButtonContent(ACanvas, ARect, AArrowRect, AIsNextButton, AState);
  // The tab is drawn turned on its side: only the part that shows is buffered, turned, and
  // drawn as its place in the whole turned tab.
  const std::int64_t width = std::int64_t(ARect.right) - ARect.left, height = std::int64_t(ARect.bottom) - ARect.top;
  RECT shown{};
  if (width > 0 && height > 0 && ShownBox(ACanvas.Handle(), shown)) {
    const std::int64_t x0 = std::max<std::int64_t>(ARect.left, shown.left) - ARect.left;
    const std::int64_t y0 = std::max<std::int64_t>(ARect.top, shown.top) - ARect.top;
    const std::int64_t x1 = std::min<std::int64_t>(ARect.right, shown.right) - ARect.left;
    const std::int64_t y1 = std::min<std::int64_t>(ARect.bottom, shown.bottom) - ARect.top;
    if (x1 > x0 && y1 > y0) {
      const int w = int(x1 - x0), h = int(y1 - y0);
      const int left = int(ARect.left + x0), top = int(ARect.top + y0);
      // The part's top-left in the turned tab, which is Height wide and Width tall.
      const std::int64_t tx = AIsNextButton ? height - y1 : y0, ty = AIsNextButton ? x0 : width - x1;
      const auto within = [](std::int64_t v) { return LONG(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX)); };
      TcxBitmap32 bitmap(w, h);
      // What lies on the canvas is copied in and turned along, so that places the theme leaves
      // open show the right background once the bitmap is turned back.
      BitBlt(bitmap.Canvas().Handle(), 0, 0, w, h, ACanvas.Handle(), left, top, SRCCOPY);
      TcxCanvas::RotateBitmap(bitmap, AIsNextButton ? raMinus90 : raPlus90);
      DrawThemeBackground(theme, bitmap.Canvas().Handle(), 1, XPPlainState(AState),
                          RECT{within(-tx), within(-ty), within(height - tx), within(width - ty)});
      // The opposite of the first turn, which puts background and tab upright again before they go
      // to the canvas.
      TcxCanvas::RotateBitmap(bitmap, AIsNextButton ? raPlus90 : raMinus90);
      BitBlt(ACanvas.Handle(), left, top, w, h, bitmap.Canvas().Handle(), 0, 0, SRCCOPY);
    }
  }
  // The arrow is drawn straight onto the canvas, over the turned tab, and so is not turned itself.
  DrawSchedulerNavigationButtonArrow(ACanvas, AArrowRect, AIsNextButton, ButtonSymbolColor(AState, clDefault));
}

void TcxWinXPLookAndFeelPainter::DrawSchedulerEventProgress(TcxCanvas& ACanvas, const RECT& ABounds,
                                                            const RECT& AProgress, const TcxViewParams& AViewParams,
                                                            bool ATransparent) {
  HTHEME theme = XPTheme(totProgress);
  if (!theme) return inherited::DrawSchedulerEventProgress(ACanvas, ABounds, AProgress, AViewParams, ATransparent);
  DrawThemeBackground(theme, ACanvas.Handle(), 1, 0, ABounds);
  // The progress is laid over the bar's trough as a solid part; the view parameters and
  // transparency count only in the fallback.
  DrawThemeBackground(theme, ACanvas.Handle(), 3, 0, AProgress);
}

void TcxWinXPLookAndFeelPainter::DrawSchedulerNavigatorButton(TcxCanvas& ACanvas, const RECT& R,
                                                              TcxButtonState AState) {
  HTHEME theme = XPTheme(totToolBar);
  if (!theme) return inherited::DrawSchedulerNavigatorButton(ACanvas, R, AState);
  // At rest the button is shown as hot, so it always has a visible face, and under the mouse it
  // uses the checked look.
  static constexpr int kStates[] = {2, 2, 5, 3, 4};
  DrawThemeBackground(theme, ACanvas.Handle(), 1, kStates[AState], R);
}

void TcxWinXPLookAndFeelPainter::DrawSchedulerSplitterBorder(TcxCanvas& ACanvas, const RECT& R,
                                                             const TcxViewParams& AViewParams, bool AIsHorizontal) {
  TColor border;
  // Both the list view's theme and the border colour are needed; if either is missing the
  // inherited splitter is drawn whole, so no half-themed mix comes out.
  if (!XPTheme(totListView) || !TryGetThemeColor(totComboBox, 1, 1, kTmtBorderColor, border))
    return inherited::DrawSchedulerSplitterBorder(ACanvas, R, AViewParams, AIsHorizontal);
  RECT r = PntSplitterLines(ACanvas, R, AIsHorizontal, border, border);
  ACanvas.FillRect(r, AViewParams, 0, clDefault, 1);
}

void TcxWinXPLookAndFeelPainter::DrawGroupBoxFrame(TcxCanvas& ACanvas, const RECT& R, bool AEnabled,
                                                   TcxGroupBoxCaptionPosition ACaptionPosition, TcxBorders ABorders) {
  HTHEME theme = XPTheme(totButton);
  if (!theme) return inherited::DrawGroupBoxFrame(ACanvas, R, AEnabled, ACaptionPosition, ABorders);
  // State 2 is the disabled frame. The caption's colour below is read from the same part and
  // states.
  DrawThemeBackground(theme, ACanvas.Handle(), 4, AEnabled ? 1 : 2, R);
}

TColor TcxWinXPLookAndFeelPainter::GroupBoxTextColor(bool AEnabled, TcxGroupBoxCaptionPosition ACaptionPosition) {
  TColor color;
  return TryGetThemeColor(totButton, 4, AEnabled ? 1 : 2, kTmtTextColor, color)
             ? color
             : inherited::GroupBoxTextColor(AEnabled, ACaptionPosition);
}

void TcxWinXPLookAndFeelPainter::DrawPanelBackground(TcxCanvas& ACanvas, TWinControl* AControl, const RECT& ABounds,
                                                     TColor AColorFrom, TColor AColorTo) {
  (void)AColorTo;
  // clDefault shows the parent through the panel; the second colour is not used, since this style
  // has no gradients.
  if (AColorFrom == clDefault)
    PaintParentIntoCanvas(AControl, ACanvas, ABounds, true);
  else
    ACanvas.FillRect(ABounds, AColorFrom);
}

void TcxWinXPLookAndFeelPainter::DrawEditPopupWindowBorder(TcxCanvas& ACanvas, RECT& R,
                                                           TcxEditPopupBorderStyle ABorderStyle, bool AClientEdge) {
  (void)ABorderStyle, (void)AClientEdge;
  if (IsWinVistaOrLater)
    DrawThemeBackground(XPTheme(totListBox), ACanvas.Handle(), 3, 3, R);
  else
    ACanvas.FrameRect(R, clBtnText);
  // One pixel is taken off whichever way the border was drawn, so the content's place does not
  // depend on the system.
  R = PntShrink(R, 1);
}

TColor TcxWinXPLookAndFeelPainter::GetHintBorderColor() {
  return XPTheme(totToolTip) ? clWindowFrame : inherited::GetHintBorderColor();
}

void TcxWinXPLookAndFeelPainter::DrawHintBackground(TcxCanvas& ACanvas, const RECT& ARect, TColor AColor) {
  HTHEME theme = XPTheme(totToolTip);
  if (!theme) return inherited::DrawHintBackground(ACanvas, ARect, AColor);
  // Drawn four pixels larger on every side, so the theme's own edge and rounded corners fall
  // outside ARect and only the filling remains.
  DrawThemeBackground(theme, ACanvas.Handle(), 1, 1, PntShrink(ARect, -4));
}

TColor TcxWinXPLookAndFeelPainter::ScreenTipGetDescriptionTextColor() {
  TColor color;
  return TryGetThemeColor(totToolTip, 1, 1, kTmtTextColor, color) ? color
                                                                   : inherited::ScreenTipGetDescriptionTextColor();
}

namespace {
int XPThumbPart(bool AHorizontal, TcxTrackBarTicksAlign ATicks) {
  // The first index is the side of the ticks, the second the direction, with 1 for a horizontal
  // bar. The part decides both which way the thumb points and its size, so CorrectThumbRect and
  // DrawTrackBarThumb have to use the same table.
  static constexpr int kParts[3][2] = {{7, 5}, {8, 4}, {6, 3}};
  return kParts[ATicks][AHorizontal ? 1 : 0];
}
}  // namespace

void TcxWinXPLookAndFeelPainter::CorrectThumbRect(TcxCanvas& ACanvas, RECT& ARect, bool AHorizontal,
                                                  TcxTrackBarTicksAlign ATicks) {
  HTHEME theme = XPTheme(totTrackBar);
  SIZE size;
  // Asks for the size at which the theme would draw the thumb in ARect; without it the inherited
  // correction applies.
  if (!theme || FAILED(GetThemePartSize(theme, ACanvas.Handle(), XPThumbPart(AHorizontal, ATicks), 1, &ARect, TS_DRAW,
                                        size)))
    return inherited::CorrectThumbRect(ACanvas, ARect, AHorizontal, ATicks);
  // In 64 bits, held within an int: the rectangle may reach either end of one, or span more than it counts.
  const LONG left = PntMoved(ARect.left, (std::int64_t(ARect.right) - ARect.left - size.cx) / 2);
  const LONG top = PntMoved(ARect.top, (std::int64_t(ARect.bottom) - ARect.top - size.cy) / 2);
  ARect = {left, top, PntMoved(left, size.cx), PntMoved(top, size.cy)};
}

void TcxWinXPLookAndFeelPainter::DrawTrackBarTrack(TcxCanvas& ACanvas, const RECT& ARect, const RECT& ASelection,
                                                   bool AShowSelection, bool AEnabled, bool AHorizontal,
                                                   TColor ATrackColor) {
  HTHEME theme = XPTheme(totTrackBar);
  if (!theme)
    return inherited::DrawTrackBarTrack(ACanvas, ARect, ASelection, AShowSelection, AEnabled, AHorizontal,
                                        ATrackColor);
  // Horizontal and vertical channels are two parts; the selection and the track colour count only
  // without a theme.
  DrawThemeBackground(theme, ACanvas.Handle(), AHorizontal ? 1 : 2, 1, ARect);
}

void TcxWinXPLookAndFeelPainter::DrawTrackBarThumb(TcxCanvas& ACanvas, const RECT& ARect, TcxButtonState AState,
                                                   bool AHorizontal, TcxTrackBarTicksAlign ATicks,
                                                   TColor AThumbColor) {
  HTHEME theme = XPTheme(totTrackBar);
  if (!theme) return inherited::DrawTrackBarThumb(ACanvas, ARect, AState, AHorizontal, ATicks, AThumbColor);
  // A default thumb is drawn like a hot one, and the disabled state has the number 5.
  static constexpr int kStates[] = {2, 1, 2, 3, 5};
  DrawThemeBackground(theme, ACanvas.Handle(), XPThumbPart(AHorizontal, ATicks), kStates[AState], ARect);
}

void TcxWinXPLookAndFeelPainter::DrawDateNavigatorDateHeader(TcxCanvas& ACanvas, RECT& R) {
  DrawThemeBackground(XPTheme(totHeader), ACanvas.Handle(), 2, 1, R);
}

TColor TcxWinXPLookAndFeelPainter::DropDownListBoxItemTextColor(bool ASelected) {
  TColor color;
  // Read from the menu's item part, the one the selection is drawn with, in its state at rest; the
  // selected flag counts only in the fallback.
  return TryGetThemeColor(totMenu, 14, 1, kTmtTextColor, color) ? color
                                                                 : inherited::DropDownListBoxItemTextColor(ASelected);
}

int TcxWinXPLookAndFeelPainter::DropDownListBoxSeparatorSize() {
  SIZE size;
  return XPPartSize(totMenu, 15, 0, TS_TRUE, size) ? int(size.cy) : inherited::DropDownListBoxSeparatorSize();
}

void TcxWinXPLookAndFeelPainter::DrawDropDownListBoxBackground(TcxCanvas& ACanvas, const RECT& ARect,
                                                               bool AHasBorders) {
  // Two tests on purpose: without themes at all the inherited look is used, while with themes but
  // without data for menus the two rings and a plain fill in this style remain.
  if (!AreThemesAvailable()) return inherited::DrawDropDownListBoxBackground(ACanvas, ARect, AHasBorders);
  HTHEME theme = XPTheme(totMenu);
  RECT r = ARect;
  if (AHasBorders) {
    TColor color;
    // Each ring takes its colour from the theme if it has one and a system colour otherwise, so
    // either can fail by itself.
    ACanvas.FrameRect(r, TryGetThemeColor(totMenu, 9, 0, kTmtEdgeLightColor, color) ? color : clBtnShadow);
    r = PntShrink(r, 1);
    ACanvas.FrameRect(r, TryGetThemeColor(totMenu, 9, 0, kTmtEdgeHighlightColor, color) ? color : clBtnHighlight);
    r = PntShrink(r, 1);
  }
  if (theme)
    DrawThemeBackground(theme, ACanvas.Handle(), 9, 0, r);
  else
    ACanvas.FillRect(r, clWindow);
}

void TcxWinXPLookAndFeelPainter::DrawDropDownListBoxGutterBackground(TcxCanvas& ACanvas, const RECT& ARect) {
  HTHEME theme = XPTheme(totMenu);
  if (!theme) return inherited::DrawDropDownListBoxGutterBackground(ACanvas, ARect);
  DrawThemeBackground(theme, ACanvas.Handle(), 13, 0, ARect);
}

void TcxWinXPLookAndFeelPainter::DrawDropDownListBoxSelection(TcxCanvas& ACanvas, const RECT& ARect,
                                                              const RECT& AGutterRect) {
  HTHEME theme = XPTheme(totMenu);
  if (!theme) return inherited::DrawDropDownListBoxSelection(ACanvas, ARect, AGutterRect);
  // The second state of the item part is the highlighted one; it covers the whole item, gutter
  // included.
  DrawThemeBackground(theme, ACanvas.Handle(), 14, 2, ARect);
}

void TcxWinXPLookAndFeelPainter::DrawDropDownListBoxSeparator(TcxCanvas& ACanvas, const RECT& ARect,
                                                              const RECT& AGutterRect) {
  HTHEME theme = XPTheme(totMenu);
  if (!theme) return inherited::DrawDropDownListBoxSeparator(ACanvas, ARect, AGutterRect);
  // Starts at zero, so a failed query gives a separator of no height and not a random one.
  SIZE size{};
  GetThemePartSize(theme, ACanvas.Handle(), 15, 0, TS_TRUE, size);
  const int top = CenteredStart(ARect.top, ARect.bottom, size.cy, TcxHalving::hvDown);
  // The line begins two pixels right of the gutter and is as high as the theme says, in the middle
  // of the item.
  DrawThemeBackground(theme, ACanvas.Handle(), 15, 0,
                      RECT{PntMoved(AGutterRect.right, 2), top, ARect.right, PntMoved(top, size.cy)});
}

RECT TcxWinXPLookAndFeelPainter::BreadcrumbEditButtonContentOffsets(bool AIsFirst, bool AIsLast) {
  HTHEME theme = XPTheme(totButton);
  MARGINS margins{};
  // The margins come from the push button's theme, so that the content clears its border; first
  // and last buttons do not differ here.
  if (!theme || FAILED(GetThemeMargins(theme, nullptr, 1, 0, kTmtContentMargins, nullptr, margins)))
    return inherited::BreadcrumbEditButtonContentOffsets(AIsFirst, AIsLast);
  return {margins.cxLeftWidth, margins.cyTopHeight, margins.cxRightWidth, margins.cyBottomHeight};
}

SIZE TcxWinXPLookAndFeelPainter::BreadcrumbEditProgressChunkOverlaySize() {
  SIZE size;
  // The overlay exists only from Windows Vista on; earlier systems get the inherited size.
  if (IsWinVistaOrLater && XPPartSize(totProgress, 8, 0, TS_TRUE, size)) return size;
  return inherited::BreadcrumbEditProgressChunkOverlaySize();
}

void TcxWinXPLookAndFeelPainter::DrawBreadcrumbEditBorders(TcxCanvas& ACanvas, const RECT& ARect, TcxBorders ABorders,
                                                           TdxBreadcrumbEditState AState) {
  HTHEME theme = XPTheme(totEdit);
  if (!theme) return inherited::DrawBreadcrumbEditBorders(ACanvas, ARect, ABorders, AState);
  // Indexed by the edit's state.
  static constexpr int kStates[] = {1, 5, 2, 4};
  const int part = IsWinVistaOrLater ? 6 : 1;
  // With all four borders the part can be drawn as it is, and no clip is needed.
  if (ABorders == cxBordersAll) {
    DrawThemeBackground(theme, ACanvas.Handle(), part, kStates[AState], ARect);
    return;
  }
  XPClipGuard clip(ACanvas, ARect);
  MARGINS m{};
  // The sizing margins are the strips of the part that hold its border. Growing a side by its
  // margin pushes that border outside the clip, which hides it; m is zeroed first, so a failed
  // query hides nothing.
  GetThemeMargins(theme, ACanvas.Handle(), part, 0, kTmtSizingMargins, nullptr, m);
  RECT r = ARect;
  if (!(ABorders & bLeft)) r.left = XPGrown(r.left, -std::int64_t(m.cxLeftWidth));
  if (!(ABorders & bTop)) r.top = XPGrown(r.top, -std::int64_t(m.cyTopHeight));
  if (!(ABorders & bRight)) r.right = XPGrown(r.right, m.cxRightWidth);
  if (!(ABorders & bBottom)) r.bottom = XPGrown(r.bottom, m.cyBottomHeight);
  DrawThemeBackground(theme, ACanvas.Handle(), part, kStates[AState], r);
}

void TcxWinXPLookAndFeelPainter::DrawBreadcrumbEditButton(TcxCanvas& ACanvas, const RECT& ARect,
                                                          TdxBreadcrumbEditButtonState AState, bool AIsFirst,
                                                          bool AIsLast) {
  HTHEME theme = XPTheme(totButton);
  if (!theme) return inherited::DrawBreadcrumbEditButton(ACanvas, ARect, AState, AIsFirst, AIsLast);
  if (AState == dxbcbsNormal || AState == dxbcbsDisabled) return;
  XPClipGuard clip(ACanvas, ARect);
  RECT o = BreadcrumbEditButtonContentOffsets(AIsFirst, AIsLast);
  // Left and right grow by one pixel only, so that neighbouring buttons overlap in a thin line,
  // while top and bottom lose their whole border outside the clip.
  o.left = o.right = 1;
  // The breadcrumb state's number is passed on as the theme's state without a table; normal and
  // disabled have already returned above.
  DrawThemeBackground(theme, ACanvas.Handle(), 1, int(AState),
                      RECT{XPGrown(ARect.left, -std::int64_t(o.left)), XPGrown(ARect.top, -std::int64_t(o.top)),
                           XPGrown(ARect.right, o.right), XPGrown(ARect.bottom, o.bottom)});
}

void TcxWinXPLookAndFeelPainter::DrawBreadcrumbEditThemedButton(TcxCanvas& ACanvas, const RECT& R,
                                                                TdxBreadcrumbEditButtonState AState,
                                                                TcxBorders ABorders) {
  // A node at rest is not drawn, so the edit's background shows through.
  if (AState == dxbcbsNormal || AState == dxbcbsDisabled || PntIsEmpty(R)) return;
  XPClipGuard clip(ACanvas, R);
  RECT o = BreadcrumbEditButtonContentOffsets(true, true);
  // The margins begin at full size, which hides all four borders beyond the clip. A side named in
  // ABorders grows by just one pixel, so its inner line stays in view.
  if (ABorders & bLeft) o.left = 1;
  if (ABorders & bTop) o.top = 1;
  if (ABorders & bRight) o.right = 1;
  if (ABorders & bBottom) o.bottom = 1;
  DrawThemeBackground(XPTheme(totButton), ACanvas.Handle(), 1, int(AState),
                      RECT{XPGrown(R.left, -std::int64_t(o.left)), XPGrown(R.top, -std::int64_t(o.top)),
                           XPGrown(R.right, o.right), XPGrown(R.bottom, o.bottom)});
}

void TcxWinXPLookAndFeelPainter::DrawBreadcrumbEditNode(TcxCanvas& ACanvas, const RECT& R,
                                                        TdxBreadcrumbEditButtonState AState, bool AHasDelimiter) {
  if (!XPTheme(totButton)) return inherited::DrawBreadcrumbEditNode(ACanvas, R, AState, AHasDelimiter);
  // A node followed by a delimiter leaves its right line to the delimiter, which draws both of its
  // own sides.
  DrawBreadcrumbEditThemedButton(ACanvas, R, AState, AHasDelimiter ? TcxBorders(bLeft) : TcxBorders(bLeft | bRight));
}

void TcxWinXPLookAndFeelPainter::DrawBreadcrumbEditNodeDelimiter(TcxCanvas& ACanvas, const RECT& R,
                                                                 TdxBreadcrumbEditButtonState AState) {
  if (!XPTheme(totButton)) return inherited::DrawBreadcrumbEditNodeDelimiter(ACanvas, R, AState);
  DrawBreadcrumbEditThemedButton(ACanvas, R, AState, bLeft | bRight);
}

void TcxWinXPLookAndFeelPainter::DrawBreadcrumbEditNodeDelimiterGlyph(TcxCanvas& ACanvas, const RECT& R,
                                                                      TdxBreadcrumbEditButtonState AState) {
  // The arrow turns downwards while the drop-down is open, that is pressed, and points to the next
  // node otherwise.
  DrawArrow(ACanvas, PntShrink(R, 1), AState == dxbcbsPressed ? adDown : adRight, BreadcrumbEditNodeTextColor(AState));
}

void TcxWinXPLookAndFeelPainter::DrawBreadcrumbEditProgressChunk(TcxCanvas& ACanvas, const RECT& R) {
  HTHEME theme = XPTheme(totProgress);
  if (!theme) return inherited::DrawBreadcrumbEditProgressChunk(ACanvas, R);
  // The same filling part as in other progress bars; the overlay below is a separate part, drawn
  // over it from Windows Vista on.
  DrawThemeBackground(theme, ACanvas.Handle(), 3, 1, R);
}

void TcxWinXPLookAndFeelPainter::DrawBreadcrumbEditProgressChunkOverlay(TcxCanvas& ACanvas, const RECT& R) {
  HTHEME theme = IsWinVistaOrLater ? XPTheme(totProgress) : nullptr;
  if (!theme) return inherited::DrawBreadcrumbEditProgressChunkOverlay(ACanvas, R);
  DrawThemeBackground(theme, ACanvas.Handle(), 8, 0, R);
}

void TcxWinXPLookAndFeelPainter::DrawBevelFrame(TcxCanvas& ACanvas, const RECT& R, TColor AColor1, TColor AColor2,
                                                bool ABoxStyle) {
  HTHEME theme = XPTheme(totButton);
  if (!theme) return inherited::DrawBevelFrame(ACanvas, R, AColor1, AColor2, ABoxStyle);
  // Frame and box both become the theme's group box, and the two colours are not used.
  DrawThemeBackground(theme, ACanvas.Handle(), 4, 1, R);
}

void TcxWinXPLookAndFeelPainter::DrawBevelLine(TcxCanvas& ACanvas, const RECT& R, TColor AColor1, TColor AColor2,
                                               bool AIsVertical) {
  HTHEME theme = XPTheme(totToolBar);
  if (!theme) return inherited::DrawBevelLine(ACanvas, R, AColor1, AColor2, AIsVertical);
  // The line becomes a toolbar separator, chosen by direction as in DoDrawSeparator.
  DrawThemeBackground(theme, ACanvas.Handle(), AIsVertical ? 5 : 6, 1, R);
}

void TcxWinXPLookAndFeelPainter::DrawThemedContentText(TcxCanvas& ACanvas, HTHEME ATheme, int APartId, int AStateId,
                                                       const RECT& AClipRect, const RECT& ATextRect,
                                                       TAlignment AAlignmentHorz, TcxAlignmentVert AAlignmentVert,
                                                       bool AMultiLine, bool AShowEndEllipsis, bool AShowPrefix,
                                                       const WideString& AText, TFont* AFont, TColor ATextColor,
                                                       TColor ABkColor) {
  (void)AClipRect, (void)ABkColor;
  if (AText.empty()) return;
  // Font and colour are set on the canvas first, as the theme draws with the font selected in its
  // device context.
  PntSetFont(ACanvas, AFont);
  ACanvas.Font().SetColor(ATextColor);
  RECT r = ATextRect;
  if (AMultiLine)
    ACanvas.AlignMultiLineTextRectVertically(r, AText, AAlignmentVert, true, AShowPrefix, true, false,
                                             AShowEndEllipsis);
  static constexpr DWORD kHorz[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
  static constexpr DWORD kVert[] = {DT_TOP, DT_BOTTOM, DT_VCENTER};
  DWORD flags = kHorz[int(AAlignmentHorz)] | kVert[int(AAlignmentVert)] | DT_EDITCONTROL;
  if (AShowEndEllipsis) flags |= DT_END_ELLIPSIS;
  // Without this an ampersand in the text would be swallowed and the next letter underlined.
  if (!AShowPrefix) flags |= DT_NOPREFIX;
  flags |= AMultiLine ? DT_WORDBREAK : DT_SINGLELINE;
  tvk::DrawThemeText(ATheme, ACanvas.Canvas()->StateHandle(), APartId, AStateId, AText.c_str(), -1, flags, 0, r);
}

// ===================================================================== registry

int ComparePaintersByName(TcxCustomLookAndFeelPainter* AItem1, TcxCustomLookAndFeelPainter* AItem2) {
  const WideString n1 = AItem1->LookAndFeelName(), n2 = AItem2->LookAndFeelName();
  // The system answers 1, 2 or 3 for less, equal and greater; taking off CSTR_EQUAL, which is 2,
  // gives the -1, 0 and 1 a sort expects. The order is that of the user's locale.
  return CompareStringW(LOCALE_USER_DEFAULT, 0, n1.c_str(), int(n1.size()), n2.c_str(), int(n2.size())) - CSTR_EQUAL;
}

// The list is created as the owner of its painters, which is why Register hands them over with
// release.
TcxLookAndFeelPaintersManager::TcxLookAndFeelPaintersManager() : FPainters(std::make_unique<TcxObjectList>(true)) {}

// The listeners go first, and the painters are then freed without any notice, so the end of the
// manager does not call into objects that may be gone.
TcxLookAndFeelPaintersManager::~TcxLookAndFeelPaintersManager() {
  FListeners.clear();
  FPainters.reset();
}

// Takes the painter over in any case, whether it is accepted or not. The caller must not use one
// that was refused, except the very object that was registered before.
bool TcxLookAndFeelPaintersManager::Register(TcxCustomLookAndFeelPainter* APainter) {
  // The registered painter offered again stays registered, and is not freed.
  if (APainter && FPainters->IndexOf(APainter) >= 0) return false;
  std::unique_ptr<TcxCustomLookAndFeelPainter> offered(APainter);
  // Names are compared without regard to ASCII case, so two painters differing only in that cannot
  // stand side by side.
  if (!offered || GetPainter(offered->LookAndFeelName())) return false;  // the offered painter is freed
  // Ownership passes to the list here; up to this point the unique pointer frees the painter on
  // any way out.
  FPainters->Add(offered.release());
  Sort();
  // The notice comes last, when the painter is in its sorted place and can be found by style and
  // name.
  NotifyAdded(APainter);
  return true;
}

// Takes a painter out by name, tells the others and frees it. Answers false if there is none of
// that name or if it is the last one.
bool TcxLookAndFeelPaintersManager::Unregister(const WideString& AName) {
  TcxCustomLookAndFeelPainter* painter = GetPainter(AName);
  // The last painter stays: every control draws with a registered one.
  if (!painter || Count() == 1) return false;
  // Out of the list before anyone is told, so that a look and feel refreshing itself finds another
  // painter and not this one again. The painter is still alive while the listeners are called.
  FPainters->Remove(painter);
  std::unique_ptr<TcxCustomLookAndFeelPainter> owned(painter);  // freed also when a listener raises
  NotifyRemoving(painter);
  return true;
}

void TcxLookAndFeelPaintersManager::Sort() {
  // The list holds untyped pointers, so the comparison casts them back. Painters are kept in order
  // of their names for lists shown to the user.
  FPainters->Sort([](const void* a, const void* b) {
    return ComparePaintersByName(static_cast<TcxCustomLookAndFeelPainter*>(const_cast<void*>(a)),
                                 static_cast<TcxCustomLookAndFeelPainter*>(const_cast<void*>(b)));
  });
}

// The first painter of the style in name order is found. APainter is set to null when there is
// none, so it need not be initialised by the caller.
bool TcxLookAndFeelPaintersManager::GetPainter(TcxLookAndFeelStyle AStyle,
                                               TcxCustomLookAndFeelPainter*& APainter) const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->LookAndFeelStyle() == AStyle) {
      APainter = Items(i);
      return true;
    }
  APainter = nullptr;
  return false;
}

// The same search for callers that need only the pointer, null meaning not registered.
TcxCustomLookAndFeelPainter* TcxLookAndFeelPaintersManager::GetPainter(TcxLookAndFeelStyle AStyle) const {
  TcxCustomLookAndFeelPainter* painter = nullptr;
  GetPainter(AStyle, painter);
  return painter;
}

bool TcxLookAndFeelPaintersManager::GetPainter(const WideString& AName, TcxCustomLookAndFeelPainter*& APainter) const {
  // Only the letters A to Z are folded, without the locale, so the same names match on every
  // system. The sorting above does use the locale.
  auto asciiLower = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? wchar_t(c - L'A' + L'a') : c; };
  for (int i = 0; i < Count(); ++i) {
    const WideString name = Items(i)->LookAndFeelName();
    // Lengths are compared first, which also lets the comparison below run over both names without
    // a bound for the second.
    if (name.size() == AName.size() && std::equal(name.begin(), name.end(), AName.begin(), [&](wchar_t a, wchar_t b) {
          return asciiLower(a) == asciiLower(b);
        })) {
      APainter = Items(i);
      return true;
    }
  }
  APainter = nullptr;
  return false;
}

TcxCustomLookAndFeelPainter* TcxLookAndFeelPaintersManager::GetPainter(const WideString& AName) const {
  TcxCustomLookAndFeelPainter* painter = nullptr;
  GetPainter(AName, painter);
  return painter;
}

// A listener is kept once, however often it is added, and a null one is ignored. The manager holds
// only the pointer, so a listener has to remove itself before it goes.
void TcxLookAndFeelPaintersManager::AddListener(IcxLookAndFeelPainterListener* AListener) {
  if (AListener && std::find(FListeners.begin(), FListeners.end(), AListener) == FListeners.end())
    FListeners.push_back(AListener);
}

void TcxLookAndFeelPaintersManager::RemoveListener(IcxLookAndFeelPainterListener* AListener) {
  std::erase(FListeners, AListener);
}

void TcxLookAndFeelPaintersManager::NotifyListeners(
    const std::function<bool()>& AGoesOn, const std::function<void(IcxLookAndFeelPainterListener*)>& ATell) {
  // The most recently added listener hears first. AGoesOn says whether the rest are still to be
  // told.
  TellListed(FListeners, TListOrder::LastToFirst, ATell, AGoesOn);
}

void TcxLookAndFeelPaintersManager::NotifyAdded(TcxCustomLookAndFeelPainter* APainter) {
  // The root look and feel is refreshed before the listeners are called, so they already see the
  // controls with the new set of painters.
  if (TcxLookAndFeel* root = GetRootLookAndFeel()) root->Refresh();
  // A listener may unregister the new painter: the rest hear nothing of a freed one.
  NotifyListeners([&] { return FPainters->IndexOf(APainter) >= 0; },
                  [&](IcxLookAndFeelPainterListener* listener) { listener->PainterRegistered(APainter); });
}

void TcxLookAndFeelPaintersManager::NotifyRemoving(TcxCustomLookAndFeelPainter* APainter) {
  if (TcxLookAndFeel* root = GetRootLookAndFeel()) {
    // A look and feel that assigns all its values heard nothing of the refresh, and
    // one a failing handler kept it from: each lets go before the painter is freed.
    TFirstError error;
    error.Run([root] { root->Refresh(); });
    error.Run([root, APainter] { root->ReleasePainter(APainter); });
    error.Raise();
  }
  NotifyListeners([] { return true; },
                  [&](IcxLookAndFeelPainterListener* listener) { listener->PainterUnregistering(APainter); });
}

// Null before the unit starts and after it stops, so callers test it.
TcxLookAndFeelPaintersManager* cxLookAndFeelPaintersManager() { return gPaintersManager; }

// ===================================================================== radio-button images

TcxRadioButtonImageList::TcxRadioButtonImageList() {
  // Everything after this depends on the measured glyph: the size of the list's images, the mask
  // and the pattern.
  MeasureRadioButtonGlyph();
  FList = std::make_unique<TImageList>(nullptr);
  FList->SetSize(PntWidth(FRadioButtonRect), PntHeight(FRadioButtonRect));
  CreateRadioButtonMask();
  BuildRadioButtonPattern();
}

TcxRadioButtonImageList::~TcxRadioButtonImageList() = default;

// Finds the size of the system's radio button and the place of its dot by having the system draw
// them and looking at the pixels. The results are in coordinates of a check-box cell, with the
// glyph anywhere inside it.
void TcxRadioButtonImageList::MeasureRadioButtonGlyph() {
  const SIZE cell = MeasureSystemCheckBoxCell();
  TBitmap bitmap;
  bitmap.SetPixelFormat(TPixelFormat::pf24bit);
  bitmap.SetSize(cell.cx, cell.cy);
  TCanvas& canvas = bitmap.Canvas();
  const RECT whole{0, 0, cell.cx, cell.cy};
  auto fillBlack = [&] {
    canvas.Brush().SetColor(clBlack);
    canvas.FillRect(whole);
  };
  fillBlack();
  RECT r = whole;
  // The mask leaves the button's shape black, which tells it from the surroundings by colour.
  DrawFrameControl(canvas.Handle(), &r, DFC_BUTTON, DFCS_BUTTONRADIOMASK | DFCS_FLAT);
  int left = -1, width = 0, top = -1, height = 0;
  for (int x = 0; x < cell.cx; ++x)
    for (int y = 0; y < cell.cy; ++y)
      if (canvas.Pixel(x, y) == clBlack) {
        if (left < 0) left = x;
        ++width;
        break;
      }
  for (int y = 0; y < cell.cy; ++y)
    for (int x = 0; x < cell.cx; ++x)
      if (canvas.Pixel(x, y) == clBlack) {
        if (top < 0) top = y;
        ++height;
        break;
      }
  // If the mask shows no shape, the whole cell is taken as the button.
  if (width == 0 || height == 0) left = top = 0, width = cell.cx, height = cell.cy;
  FRadioButtonRect = {left, top, left + width, top + height};

  // The bitmap is cleared before the second drawing, so nothing of the mask is mistaken for the
  // dot.
  fillBlack();
  r = whole;
  DrawFrameControl(canvas.Handle(), &r, DFC_BUTTON, DFCS_BUTTONRADIOIMAGE | DFCS_CHECKED | DFCS_FLAT);
  // The dot is recognised by the system's text colour alone.
  const TColor dot = TColor(ColorToRGB(clWindowText));
  auto isDot = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < cell.cx && y < cell.cy && canvas.Pixel(x, y) == dot;
  };
  // The walks stop at the cell's edges.
  auto walk = [&](int vx, int vy, int hx, int hy) {
    int dotTop = vy;
    while (isDot(vx, dotTop - 1)) --dotTop;
    int dotBottom = dotTop;
    while (isDot(vx, dotBottom)) ++dotBottom;
    int dotLeft = hx;
    while (isDot(dotLeft - 1, hy)) --dotLeft;
    int dotRight = dotLeft;
    while (isDot(dotRight, hy)) ++dotRight;
    return RECT{dotLeft, dotTop, dotRight, dotBottom};
  };
  const int cx = left + width / 2, cy = top + height / 2;
  FRadioButtonCheckRect = walk(cx - 1, cy - 2, cx - 2, cy - 1);
  // A system whose dot misses the usual probe points (or is drawn in another
  // colour) would leave checked buttons looking unchecked: probe the centre,
  // and failing that take a centred dot a third of the button wide.
  if (PntIsEmpty(FRadioButtonCheckRect)) FRadioButtonCheckRect = walk(cx, cy, cx, cy);
  if (PntIsEmpty(FRadioButtonCheckRect)) {
    // Each side is a third of the button, raised by one where its evenness differs from the
    // button's, so that it can be centred exactly. A width of 12 gives 4, one of 13 gives 4 + 1 =
    // 5 with 4 pixels left on each side; at least 2 are taken.
    const int w = std::max(2, width / 3 + ((width / 3 - width) % 2 != 0)), h = std::max(2, height / 3 + ((height / 3 - height) % 2 != 0));
    FRadioButtonCheckRect.left = left + (width - w) / 2;
    FRadioButtonCheckRect.top = top + (height - h) / 2;
    FRadioButtonCheckRect.right = FRadioButtonCheckRect.left + w;
    FRadioButtonCheckRect.bottom = FRadioButtonCheckRect.top + h;
  }
}

// In the mask of an image list black marks the pixels that are drawn and white the transparent
// ones. The round shape has to be the same as the outline in BuildRadioButtonPattern, which uses
// the same call.
void TcxRadioButtonImageList::CreateRadioButtonMask() {
  const SIZE size = GetSize();
  FButtonMask = std::make_unique<TBitmap>();
  FButtonMask->SetPixelFormat(TPixelFormat::pf1bit);
  FButtonMask->SetSize(size.cx, size.cy);
  TCanvas& canvas = FButtonMask->Canvas();
  canvas.Brush().SetColor(clWhite);
  canvas.FillRect(RECT{0, 0, size.cx, size.cy});
  canvas.Brush().SetColor(clBlack);
  canvas.Pen().SetColor(clBlack);
  // Rounding almost as large as the rectangle itself turns it into an ellipse.
  RoundRect(canvas.StateHandle(), 0, 0, size.cx, size.cy, size.cx - 1, size.cy - 1);
}

// Works out, once for all colours, which role each pixel of the button plays: 0 outside, 1 and 2
// the upper-left and lower-right outer ring, 3 and 4 the same halves of the inner ring, 5 the body
// and 6 the dot. Prepare then only looks up a colour by the number.
void TcxRadioButtonImageList::BuildRadioButtonPattern() {
  const SIZE size = GetSize();
  const int W = size.cx, H = size.cy;
  FRadioButtonPattern.assign(H, std::vector<uint8_t>(W, 0));
  // True below the diagonal from the lower left to the upper right corner, the line between the
  // lit and the shaded half. It is multiplied out to stay in whole numbers: in 12 x 12, row 6 and
  // column 6 give 11 * 5 = 55 < 6 * 11 = 66, so that pixel is shaded.
  auto below = [&](int i, int j) { return (H - 1) * (W - j - 1) < i * (W - 1); };
  TBitmap bitmap;
  bitmap.SetPixelFormat(TPixelFormat::pf24bit);
  bitmap.SetSize(W, H);
  TCanvas& canvas = bitmap.Canvas();
  canvas.Brush().SetColor(clWhite);
  canvas.FillRect(RECT{0, 0, W, H});
  canvas.Brush().SetStyle(TBrushStyle::bsClear);
  canvas.Pen().SetColor(clBlack);
  RoundRect(canvas.StateHandle(), 0, 0, W, H, W - 1, H - 1);
  for (int i = 0; i < H; ++i)
    for (int j = 0; j < W; ++j)
      if (canvas.Pixel(j, i) == clBlack) FRadioButtonPattern[i][j] = below(i, j) ? 2 : 1;
  // Body: from the middle column outward while nothing is set.
  for (int i = 1; i < H - 1; ++i) {
    // Filling stops at the ring on either side, so the outside keeps its 0. It has to come after
    // the outline is entered.
    for (int j = W / 2 - 1; j >= 0 && FRadioButtonPattern[i][j] == 0; --j) FRadioButtonPattern[i][j] = 5;
    for (int j = W / 2; j < W && FRadioButtonPattern[i][j] == 0; ++j) FRadioButtonPattern[i][j] = 5;
  }
  auto innerCode = [&](int i, int j) {
    // Pixels exactly on the diagonal are divided by the middle column: the right half is counted
    // as lower right.
    if ((H - 1) * (W - j - 1) == i * (W - 1)) return j > W / 2 - 1 ? 4 : 3;
    return below(i, j) ? 4 : 3;
  };
  // Inner ring: the last body pixel reached from the middle on each side; the
  // first and last rows (columns) of the walk take every pixel walked over.
  for (int i = 1; i < H - 1; ++i) {
    // The first and last rows inside the outline lie wholly on the inner ring, so every pixel
    // passed there is taken and not just the last.
    const bool whole = i == 1 || i == H - 2;
    for (int step : {-1, 1}) {
      int j = W / 2, last = -1;
      // Codes from 3 up are the inside: the body and the parts of the inner ring already set. The
      // walk ends at the outer ring or at the edge of the picture.
      while (j >= 0 && j < W && FRadioButtonPattern[i][j] >= 3) {
        if (whole) FRadioButtonPattern[i][j] = uint8_t(innerCode(i, j));
        last = j;
        j += step;
      }
      if (last >= 0) FRadioButtonPattern[i][last] = uint8_t(innerCode(i, last));
    }
  }
  // The same walk along the columns. Both are needed, as each finds only the ring pixels at the
  // ends of its own direction and leaves gaps where the ring runs along it.
  for (int j = 1; j < W - 1; ++j) {
    const bool whole = j == 1 || j == W - 2;
    for (int step : {-1, 1}) {
      int i = H / 2, last = -1;
      while (i >= 0 && i < H && FRadioButtonPattern[i][j] >= 3) {
        if (whole) FRadioButtonPattern[i][j] = uint8_t(innerCode(i, j));
        last = i;
        i += step;
      }
      if (last >= 0) FRadioButtonPattern[last][j] = uint8_t(innerCode(last, j));
    }
  }
  // The check dot.
  RECT dot = PntOffset(FRadioButtonCheckRect, -FRadioButtonRect.left, -FRadioButtonRect.top);
  // The bitmap is used a second time for the dot, which is drawn as an ellipse like the outline.
  // Its pixels are entered last, over the body.
  if (!PntIsEmpty(dot)) {
    canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    canvas.Brush().SetColor(clWhite);
    canvas.FillRect(RECT{0, 0, W, H});
    canvas.Brush().SetColor(clBlack);
    canvas.Pen().SetColor(clBlack);
    RoundRect(canvas.StateHandle(), dot.left, dot.top, dot.right, dot.bottom, PntWidth(dot) - 1, PntHeight(dot) - 1);
    for (int i = 0; i < H; ++i)
      for (int j = 0; j < W; ++j)
        if (canvas.Pixel(j, i) == clBlack) FRadioButtonPattern[i][j] = 6;
  }
}

// Packs a combination into one number: four states, then a bit for checked, two for the kind, and
// one each for designing and focused. With a checked, hot button of the kind numbered 0 it is 1 +
// 4 = 5, and 128 combinations fill 0 to 127.
int TcxRadioButtonImageList::ImageIndex(TcxButtonState AState, bool AChecked, TcxLookAndFeelKind AKind,
                                        bool AIsDesigning, bool AFocused) {
  // The default state has no pictures of its own and uses those of the normal one.
  const int state = AState == cxbsDefault ? cxbsNormal : AState;
  return (state - 1) + 4 * AChecked + 8 * AKind + 32 * AIsDesigning + 64 * AFocused;
}

// Gives the seven colours for the numbers of the pattern. The kind decides how rings are coloured:
// flat and standard have lit and shaded halves, ultra-flat and Office 2003 a single line with the
// inner ring merged into the body.
std::array<TColor, 7> TcxRadioButtonImageList::RadioButtonImageColors(TcxLookAndFeelKind AKind,
                                                                      TcxButtonState AState, bool AChecked,
                                                                      bool AFocused, bool AIsDesigning) {
  static constexpr TcxLookAndFeelStyle kStyles[] = {lfsFlat, lfsStandard, lfsUltraFlat, lfsOffice11};
  TColor body = clWindow;
  // The body colour comes from the painter registered for the kind, so it matches the style's own
  // rules; without one it stays the window colour.
  if (TcxLookAndFeelPaintersManager* manager = cxLookAndFeelPaintersManager())
    if (TcxCustomLookAndFeelPainter* painter = manager->GetPainter(kStyles[AKind]))
      body = painter->RadioButtonBodyColor(AState);
  const bool disabled = AState == cxbsDisabled;
  // Focus, hovering and pressing all light up the border in the last two kinds.
  const bool active = AFocused || AState == cxbsHot || AState == cxbsPressed;
  std::array<TColor, 7> colors{};
  colors[0] = clBlack;
  colors[5] = body;
  switch (AKind) {
    case lfFlat: colors[1] = clBtnShadow, colors[2] = clBtnHighlight, colors[3] = colors[4] = cl3DLight; break;
    case lfStandard: colors[1] = clBtnShadow, colors[2] = clBtnHighlight, colors[3] = cl3DDkShadow, colors[4] = cl3DLight; break;
    case lfUltraFlat:
      colors[1] = colors[2] = active || (AIsDesigning && !disabled) ? clHighlight : clBtnShadow;
      colors[3] = colors[4] = body;
      break;
    case lfOffice11:
      colors[1] = colors[2] = disabled                   ? Office11SchemeColor(kOffice11DisabledBorderColor)
                              : active || AIsDesigning ? Office11SchemeColor(kOffice11HighlightedBorderColor)
                                                       : clBtnText;
      colors[3] = colors[4] = body;
      break;
  }
  // An unchecked button has the dot's pixels painted in the body colour, which makes it vanish;
  // one pattern thus serves both.
  if (!AChecked)
    colors[6] = body;
  else if (!disabled)
    colors[6] = clWindowText;
  else
    colors[6] = AKind == lfOffice11 ? Office11SchemeColor(kOffice11DisabledBorderColor) : clBtnShadow;
  return colors;
}

void TcxRadioButtonImageList::Prepare() {
  // The pictures are made once; Reset empties the list to have them made again.
  if (FList->Count() > 0) return;
  const SIZE size = GetSize();
  TcxBitmap32 bitmap(size.cx, size.cy);
  static constexpr TcxButtonState kStates[] = {cxbsNormal, cxbsHot, cxbsPressed, cxbsDisabled};
  // The loops run over every combination ImageIndex can number, 2 * 2 * 4 * 2 * 4 = 128 pictures.
  // Their order does not matter, since the map notes where each one went.
  for (bool focused : {false, true})
    for (bool designing : {false, true})
      for (TcxLookAndFeelKind kind : {lfFlat, lfStandard, lfUltraFlat, lfOffice11})
        for (bool checked : {false, true})
          for (TcxButtonState state : kStates) {
            const auto colors = RadioButtonImageColors(kind, state, checked, focused, designing);
            COLORREF rgb[7];
            for (int k = 0; k < 7; ++k) rgb[k] = ColorToRGB(colors[k]);
            for (int i = 0; i < size.cy; ++i) {
              auto* row = static_cast<RGBQUAD*>(bitmap.ScanLine(i));
              for (int j = 0; j < size.cx; ++j) {
                const COLORREF c = rgb[FRadioButtonPattern[i][j]];
                // The bitmap's pixels hold blue first, the reverse of the order in a COLORREF, so
                // the channels are moved one by one.
                row[j] = RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0};
              }
            }
            const int position = FList->Add(bitmap, FButtonMask.get());
            const int index = ImageIndex(state, checked, kind, designing, focused);
            // Entries the map gains on growing are -1 until their picture has been added.
            if (index >= int(gRadioButtonImageIndexMap.size())) gRadioButtonImageIndexMap.resize(index + 1, -1);
            gRadioButtonImageIndexMap[index] = position;
          }
}

// For a change of colours: the pattern and the mask hold no colours and are kept, and only the
// pictures are made again.
void TcxRadioButtonImageList::Reset() {
  FList->Clear();
  Prepare();
}

void TcxRadioButtonImageList::Draw(TcxCanvas& ACanvas, int X, int Y, TColor ABrushColor,
                                   TcxLookAndFeelKind ALookAndFeelKind, TcxButtonState AButtonState, bool AChecked,
                                   bool AFocused, bool AIsDesigning) {
  const int index = ImageIndex(AButtonState, AChecked, ALookAndFeelKind, AIsDesigning, AFocused);
  // A combination without a picture draws nothing.
  if (index < 0 || index >= int(gRadioButtonImageIndexMap.size()) || gRadioButtonImageIndexMap[index] < 0) return;
  const int image = gRadioButtonImageIndexMap[index];
  // clDefault draws the round button alone, with the surroundings left as they are. Any other
  // colour also paints the corners.
  if (ABrushColor == clDefault) {
    FList->Draw(*ACanvas.Canvas(), X, Y, image, true);
    return;
  }
  const SIZE size = GetSize();
  // Background and button are put together off the screen and copied in one step, which avoids
  // flicker.
  TcxBitmap bitmap(size.cx, size.cy);
  bitmap.cxCanvas().FillRect(bitmap.ClientRect(), TColor(ColorToRGB(ABrushColor)));
  FList->Draw(bitmap.Canvas(), 0, 0, image, true);
  BitBlt(ACanvas.Handle(), X, Y, size.cx, size.cy, bitmap.Canvas().Handle(), 0, 0, SRCCOPY);
}

TcxRadioButtonImageList* GetRadioButtonImageList() {
  // Not created once the unit is shutting down, as nothing would free it any more.
  if (!gRadioButtonImageList && !gPaintersFinalizing) {
    gRadioButtonImageList = new TcxRadioButtonImageList();
    // The global is already set at this point, so drawing done while the pictures are made finds
    // the list.
    gRadioButtonImageList->Prepare();
  }
  return gRadioButtonImageList;
}

const std::vector<int>& RadioButtonImageIndexMap() { return gRadioButtonImageIndexMap; }

SIZE CheckBoxGlyphSize() { return gCheckBoxGlyphSize; }

TImageList* IndicatorImages() { return gIndicatorImages; }

// Index 0 is the pattern at rest and 1 the pressed one. The bitmap belongs to this unit, and
// callers must not free it.
TBitmap* ScrollBarPatternBitmap(int AIndex) { return gScrollBarPatterns[AIndex]; }

// Paints the two patterns as a checkerboard of single pixels. Bitmaps that exist are painted anew
// and not replaced, so the method can be called again after a change of colours and pointers
// handed out before stay good.
void PaintScrollBarPatternBitmaps() {
  static constexpr TColor kColors[2][2] = {{clBtnFace, clBtnHighlight}, {clBlack, cl3DDkShadow}};
  for (int k = 0; k < 2; ++k) {
    if (!gScrollBarPatterns[k]) {
      gScrollBarPatterns[k] = new TBitmap();
      gScrollBarPatterns[k]->SetPixelFormat(TPixelFormat::pf24bit);
      gScrollBarPatterns[k]->SetSize(8, 8);
    }
    TCanvas& canvas = gScrollBarPatterns[k]->Canvas();
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) canvas.SetPixel(x, y, kColors[k][(x % 2 == y % 2) ? 0 : 1]);
  }
}

TObject* PaintersPaletteNotifier() { return gPaintersPaletteNotifier; }

// ===================================================================== unit

void cxLookAndFeelPaintersUnitStart() {
  // Cleared first: until then the radio-button pictures cannot be created.
  gPaintersFinalizing = false;
  gPaintersManager = new TcxLookAndFeelPaintersManager();
  gPaintersPaletteNotifier = new TPaintersPaletteNotifier();
  LoadIndicatorImages();
  PaintScrollBarPatternBitmaps();
  gCheckBoxGlyphSize = MeasureSystemCheckBoxCell();
  // The order of these calls does not matter for the result, as the manager sorts by name after
  // each one. It becomes the owner of the painters.
  gPaintersManager->Register(new TcxFlatLookAndFeelPainter());
  gPaintersManager->Register(new TcxOffice11LookAndFeelPainter());
  gPaintersManager->Register(new TcxStandardLookAndFeelPainter());
  gPaintersManager->Register(new TcxUltraFlatLookAndFeelPainter());
  gPaintersManager->Register(new TcxWinXPLookAndFeelPainter());
}

void cxLookAndFeelPaintersUnitStop() {
  // Set first, so that nothing done by the destructors below can bring the radio-button list back
  // to life.
  gPaintersFinalizing = true;
  // Each global is set to null before its object is destroyed, so code that runs during the
  // destruction finds null and not a half-destroyed object.
  delete std::exchange(gPaintersPaletteNotifier, nullptr);
  for (TBitmap*& pattern : gScrollBarPatterns) delete std::exchange(pattern, nullptr);
  delete std::exchange(gIndicatorImages, nullptr);
  delete std::exchange(gPaintersManager, nullptr);
  // Freed after the manager, since painters can still ask for the list up to their own end.
  delete std::exchange(gRadioButtonImageList, nullptr);
  // The map's positions refer to the list just freed. The memory is given back as well, so the
  // unit can be started again from nothing.
  gRadioButtonImageIndexMap.clear();
  gRadioButtonImageIndexMap.shrink_to_fit();
}

}  // namespace tvk
