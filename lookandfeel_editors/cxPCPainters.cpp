/*
 * Measures, lays out and paints the tabs, navigator buttons and page frame of a tab control in
 * several look-and-feel styles. The standard painter supplies the common course and the style
 * painters override single steps of it. A layout pass measures tabs, splits the control bounds
 * into tab area and page, and places the navigator buttons; a paint pass clips to a tab, draws it
 * through a bitmap and then takes its area out of the clip so that later drawing leaves it alone.
 * Much of the geometry is written as if tabs were on top and then turned to the real position.
 * Values such as FButtonsRect, FCutValue and FRowPosition are set by one step and read by later
 * ones, and cxPCPaintersUnitStart must run first to prepare the shared colours and register the
 * painter classes.
 */
#include "cxPCPainters.h"
#include "Application.h"

#include "cxLookAndFeels.h"
#include "cxPCViewInfo.h"
#include "dxCore.h"
#include "dxOffice11.h"
#include "dxUxTheme.h"

#include <algorithm>
#include <cmath>

namespace tvk {

// ---- Platform answers, shared colours and colour arithmetic

namespace {
// Wrapped in a function so that the query table below can hold a plain function pointer to the
// answer.
bool PCVistaOrLater() { return IsWinVistaOrLater; }
bool PCWin7OrLater() { return IsWin7OrLater; }
// Goes through the replaceable query table instead of the platform flag, so an entry changed there
// takes effect at the next call.
bool VistaOrLater() { return cxPCPlatformQueries().VistaOrLater(); }
bool Win7OrLater() { return cxPCPlatformQueries().Win7OrLater(); }

// Holds plain clBtnFace until cxPCPaintersUnitStart computes the lighter shade.
TColor gLightButtonFaceColor = clBtnFace;
// The same set as the fallback in PrepareOneNoteColors: 0x6A240A is RGB(10, 36, 106), as the red
// byte is the lowest. Readers therefore get usable colours even before the unit is started.
TcxOneNoteColors gOneNoteColors{clBtnShadow, clBtnShadow, TColor(0x6A240A), clBtnFace};
// Exists from cxPCPaintersUnitStart to cxPCPaintersUnitStop; while it lives, a palette change
// refreshes gOneNoteColors.
std::unique_ptr<TcxPaletteChangedNotifier> gPaletteNotifier;
// Counts runs of PrepareOneNoteColors, at start and on palette changes alike.
int gOneNoteColorsPrepared = 0;

// clBtnFace is a system colour index, so ColorToRGB has to resolve it before channels can be added
// to. A face of RGB(212, 208, 200) gives RGB(232, 228, 220).
TColor ComputeLightButtonFaceColor() {
  return MixChannels([](int AChannel) { return AChannel + 20; }, ColorToRGB(clBtnFace));
}
}  // namespace

// The table is a function-local static, built on the first call, so it can be used whatever order
// other statics are set up in. The reference is not const: assigning to a member changes the
// platform answer for the painters here.
TcxPCPlatformQueries& cxPCPlatformQueries() {
  static TcxPCPlatformQueries queries{&PCVistaOrLater, &PCWin7OrLater};
  return queries;
}

TColor LightButtonFaceColor() { return gLightButtonFaceColor; }
const TcxOneNoteColors& OneNoteColors() { return gOneNoteColors; }
bool IsPCPaletteNotifierPresent() { return gPaletteNotifier != nullptr; }
int OneNoteColorsPreparedCount() { return gOneNoteColorsPrepared; }

// Caches the four colours so that painting need not look up the scheme again; whoever changes the
// palette or scheme has to cause another call. References handed out by OneNoteColors stay valid,
// because the same object is overwritten.
void PrepareOneNoteColors() {
  // Frame, inactive outline, hot outline, inactive tint by scheme (blue, olive, silver).
  static constexpr TcxOneNoteColors kSchemes[] = {
      {TColor(RGB(59, 97, 156)), TColor(RGB(0, 53, 154)), TColor(RGB(0, 0, 128)), TColor(RGB(117, 166, 241))},
      {TColor(RGB(96, 128, 88)), TColor(RGB(96, 119, 107)), TColor(RGB(63, 93, 56)), TColor(RGB(176, 194, 140))},
      {TColor(RGB(124, 124, 148)), TColor(RGB(118, 116, 146)), TColor(RGB(75, 75, 111)), TColor(RGB(186, 185, 206))}};
  // Counted before the scheme is looked at, so a run that ends in the fallback counts too.
  ++gOneNoteColorsPrepared;
  const int scheme = GetOffice11ColorScheme();
  // Schemes count from 1 and the table from 0: scheme 2 takes kSchemes[1], the olive row. Other
  // numbers, 0 and negative ones included, must not reach the index and get system colours with a
  // fixed hot outline.
  if (scheme >= 1 && scheme <= 3)
    gOneNoteColors = kSchemes[scheme - 1];
  else
    gOneNoteColors = {clBtnShadow, clBtnShadow, TColor(RGB(10, 36, 106)), clBtnFace};
}

// Inherited handling comes first, then the cached OneNote colours are rebuilt, since they hold
// fixed RGB values that would not follow the new palette by themselves.
void TcxPaletteChangedNotifier::NotifyPaletteChange() {
  Inherited::NotifyPaletteChange();
  PrepareOneNoteColors();
}

// Gives the hue in degrees from 0 to below 360 and saturation and brightness in percent. RGB(255,
// 128, 0) has a maximum of 255 and a minimum of 0, so B = 100, S = 100 and H = 128 * 60 / 255,
// about 30.1. HSBToColor is the way back.
TcxHSB ColorToHSB(TColor AColor) {
  const COLORREF c = ColorToRGB(AColor);
  const long double r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
  const long double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  TcxHSB result{0, 0, mx * 100 / 255};
  // Black has a maximum of 0, which must not become the divisor; it counts as having no
  // saturation.
  result.S = mx == 0 ? 0 : 100 - mn * 100 / mx;
  // With equal channels the span d would be 0 and the hue a division by zero, so greys leave here
  // with hue 0.
  if (result.S == 0) return result;
  const long double d = mx - mn;
  // The highest channel picks the third of the colour circle, centred on 0, 120 or 240 degrees,
  // and the difference of the other two moves the hue up to 60 degrees either way.
  if (r == mx)
    result.H = (g - b) * 60 / d;
  else if (g == mx)
    result.H = (b - r) * 60 / d + 120;
  else
    result.H = (r - g) * 60 / d + 240;
  // Red highest with blue above green comes out negative: RGB(255, 0, 128) gives about -30.1,
  // which becomes 329.9.
  if (result.H < 0) result.H += 360;
  return result;
}

// M is the highest channel, m the lowest and d their distance. In each sector of 60 degrees one
// channel stays at M, one at m, and the third runs between them. H = 90, S = 100, B = 100 gives M
// = 255, m = 0 and red 255 - 255 * 30 / 60 = 127.5, so the result is RGB(128, 255, 0).
TColor HSBToColor(const TcxHSB& A) {
  if (A.B == 0) return clBlack;
  const long double M = A.B * 255 / 100, m = M * (100 - A.S) / 100, d = M - m, h = A.H;
  long double r, g, b;
  // Neighbouring sectors agree on their shared edge, so it does not matter that 60 falls into the
  // first: both formulas give red and green at M there.
  if (h <= 60) {
    r = M, g = m + d * h / 60, b = m;
  } else if (h <= 120) {
    r = M - d * (h - 60) / 60, g = M, b = m;
  } else if (h <= 180) {
    r = m, g = M, b = m + d * (h - 120) / 60;
  } else if (h <= 240) {
    r = m, g = M - d * (h - 180) / 60, b = M;
  } else if (h <= 300) {
    r = m + d * (h - 240) / 60, g = m, b = M;
  } else {
    r = M, g = m, b = M - d * (h - 300) / 60;
  }
  // Nearest integer, ties to even (the default rounding mode); a brightness or
  // saturation past its range stops each channel at its limit.
  const long double channels[] = {r, g, b};
  // The lambda keeps its own counter and hands out red, green and blue in turn, so it relies on
  // being called once per channel and in that order.
  return MixChannels([&channels, i = 0]() mutable {
    const long double v = channels[i++];
    // Clamping before the cast keeps the conversion to an integer defined for huge or infinite
    // values. NaN is not caught by clamp and is turned into 0 first.
    return std::isnan(v) ? std::int64_t(0) : std::int64_t(std::nearbyintl(std::clamp(v, -1.0L, 256.0L)));
  });
}

// Scales only the brightness, by 100 + APercent hundredths, and leaves hue and saturation alone.
// With APercent = 20 a brightness of 60 becomes 72; with 85 it would be 111 and is held at 100.
// Negative percentages darken.
TColor RaiseColorBrightness(TColor AColor, int APercent) {
  TcxHSB hsb = ColorToHSB(AColor);
  // Held to 0 .. 100: a brightness below nothing would give channels read as a system colour.
  hsb.B = std::clamp<long double>(hsb.B * (100.0L + APercent) / 100, 0, 100);
  return HSBToColor(hsb);
}

// Colours come before the registration, so a painter class found through the registry has them
// ready. To be paired with cxPCPaintersUnitStop.
void cxPCPaintersUnitStart() {
  gLightButtonFaceColor = ComputeLightButtonFaceColor();
  PrepareOneNoteColors();
  // Created after the first PrepareOneNoteColors, so the notifier only ever refreshes colours that
  // are already set.
  gPaletteNotifier = std::make_unique<TcxPaletteChangedNotifier>(true);
  for (int i = 0; i < cxPCRegisteredPainterCount; ++i) RegisterPainterClass(RegisteredPCPainterClasses()[i]);
}

// Takes the classes out of the registry first and then drops the notifier, after which palette
// changes no longer reach the OneNote colours. The colours themselves keep their last values.
void cxPCPaintersUnitStop() {
  for (int i = 0; i < cxPCRegisteredPainterCount; ++i) UnregisterPainterClass(RegisteredPCPainterClasses()[i]);
  gPaletteNotifier.reset();
}

// ---- Registry answers

TcxLookAndFeelStyle GetTabPainterStyle(TcxLookAndFeel* ALookAndFeel) {
  // A missing look and feel, or one with no painter for tabs, is reported as lfsSkin. None of the
  // HasLookAndFeel tests below accepts that style, so these painters do not claim such a control.
  TcxCustomLookAndFeelPainter* painter = ALookAndFeel ? ALookAndFeel->GetAvailablePainter(totTab) : nullptr;
  return painter ? painter->LookAndFeelStyle() : lfsSkin;
}

// One painter class serves both styles; whether a given paint is native is decided later by
// UseNativePainting.
bool TcxPCTabsPainter::HasLookAndFeel(TcxPCPainterClass, TcxLookAndFeel* ALookAndFeel) {
  const TcxLookAndFeelStyle style = GetTabPainterStyle(ALookAndFeel);
  return style == lfsStandard || style == lfsNative;
}

// Claims to be the default for a native look and feel; without a look and feel the answer is
// false.
bool TcxPCTabsPainter::IsDefault(TcxPCPainterClass, TcxLookAndFeel* ALookAndFeel) {
  return ALookAndFeel && ALookAndFeel->NativeStyle();
}

bool TcxPCUltraFlatPainter::HasLookAndFeel(TcxPCPainterClass, TcxLookAndFeel* ALookAndFeel) {
  return GetTabPainterStyle(ALookAndFeel) == lfsUltraFlat;
}

bool TcxPCFlatPainter::HasLookAndFeel(TcxPCPainterClass, TcxLookAndFeel* ALookAndFeel) {
  return GetTabPainterStyle(ALookAndFeel) == lfsFlat;
}

// A skin painter rules this class out before the style is even asked for. The null test has to
// stay first, as the next test uses the pointer.
bool TcxPCOffice11Painter::HasLookAndFeel(TcxPCPainterClass, TcxLookAndFeel* ALookAndFeel) {
  return ALookAndFeel && !ALookAndFeel->SkinPainter() && GetTabPainterStyle(ALookAndFeel) == lfsOffice11;
}

namespace {
// Returns null when there is no paintersʼ manager, and also when GetPainter leaves the variable as
// it was set here. Callers have to be ready for null.
TcxCustomLookAndFeelPainter* RegisteredLookAndFeelPainter(TcxLookAndFeelStyle AStyle) {
  TcxCustomLookAndFeelPainter* painter = nullptr;
  if (TcxLookAndFeelPaintersManager* manager = cxLookAndFeelPaintersManager()) manager->GetPainter(AStyle, painter);
  return painter;
}

// A rectangle's sides as one-pixel strips.
RECT LeftSide(const RECT& R) { return {R.left, R.top, R.left + 1, R.bottom}; }
RECT TopSide(const RECT& R) { return {R.left, R.top, R.right, R.top + 1}; }
RECT RightSide(const RECT& R) { return {R.right - 1, R.top, R.right, R.bottom}; }
RECT BottomSide(const RECT& R) { return {R.left, R.bottom - 1, R.right, R.bottom}; }

// Takes the rectangle by value, so the caller's own one is left as it was. A negative D shrinks.
RECT Inflated(RECT R, int D) {
  InflateRect(&R, D, D);
  return R;
}

// The three sides of R away from the page moved in by D, written for APosition.
RECT ShrinkAwayFromPage(const RECT& R, int D, TcxTabPosition APosition) {
  // Offsets are given for a top tab as left, top, right, bottom, so the fourth is the page side.
  // It stays 0 here to keep the result touching the page; elsewhere a negative fourth offset makes
  // a rectangle reach into the page side.
  return DeflateRectForPosition(R, {D, D, D, 0}, APosition);
}
}  // namespace

// ---- TcxPCStandardPainter

namespace {
// Margins for one style and look: Image and Text have one offset for each side, Content and
// LongText have one distance for each end of the tab.
struct TStandardOffsets {
  RECT Image, Text;
  TcxPCDistance Content, LongText;
};
// By standard style, then normal and active look.
constexpr TStandardOffsets kStandardOffsets[3][2] = {
    {{{6, 1, 0, 0}, {5, 1, 5, -1}, {2, 2}, {2, 2}}, {{8, 1, 0, 3}, {5, 1, 5, 2}, {4, 4}, {4, 4}}},
    {{{6, -1, 0, 1}, {6, 0, 4, 1}, {3, 3}, {3, 3}}, {{7, -1, 0, 1}, {6, 0, 4, 1}, {3, 3}, {3, 3}}},
    {{{6, -1, 0, 1}, {6, 0, 4, 1}, {2, 2}, {2, 2}}, {{7, -1, 0, 1}, {6, 0, 4, 1}, {4, 2}, {3, 2}}}};

// Navigator button lengths by kind: tabs on top or bottom, on the left or right.
constexpr int kNavigatorButtonLengths[2][4] = {{20, 20, 12, 20}, {20, 20, 13, 20}};

// Go-dialog menu corner by tab position and navigator position: right?, bottom?
struct TCorner {
  bool Right, Bottom;
};
// Indexed by the raw enum values of tab position and navigator position, so rows and columns must
// stay in the order of those enums.
constexpr TCorner kGoDialogCorners[4][4] = {
    {{false, false}, {false, false}, {true, false}, {true, false}},
    {{false, true}, {false, true}, {true, true}, {true, true}},
    {{false, false}, {false, true}, {false, false}, {false, true}},
    {{true, false}, {true, true}, {true, false}, {true, true}}};

// Fixed glyph corners: arrows by direction, then close, then the go-dialog across and along.
constexpr POINT kFixedArrowCorners[4] = {{5, 7}, {5, 7}, {6, 5}, {8, 5}};

// Arrow triangles of unit size by direction.
constexpr POINT kArrowTriangles[4][3] = {
    {{0, 1}, {1, 0}, {2, 1}}, {{0, 0}, {2, 0}, {1, 1}}, {{0, 1}, {1, 0}, {1, 2}}, {{0, 0}, {1, 1}, {0, 2}}};

struct TSegment {
  POINT A, B;
};
// Three neighbouring strokes for each diagonal make the heavy cross; the two thin ones below have
// two for each.
constexpr TSegment kBoldCross[] = {{{1, 0}, {8, 7}}, {{0, 0}, {8, 8}}, {{0, 1}, {7, 8}},
                                   {{0, 7}, {7, 0}}, {{0, 8}, {8, 0}}, {{1, 8}, {8, 1}}};
// Eight pixels wide and seven high, the size GetGlyphSize reports for nbClose. The vertical table
// is the same shape with width and height exchanged.
constexpr TSegment kThinCrossHorizontal[] = {{{1, 0}, {7, 6}}, {{0, 0}, {6, 6}}, {{0, 6}, {6, 0}}, {{1, 6}, {7, 0}}};
constexpr TSegment kThinCrossVertical[] = {{{0, 0}, {6, 6}}, {{0, 1}, {6, 7}}, {{0, 6}, {6, 0}}, {{0, 7}, {6, 1}}};

// Button frames: outer and inner line, each left-top / right-bottom.
struct TFrameLines {
  TColor OuterLT, OuterRB, InnerLT, InnerRB;
};
// The raised frame has its light colours at the left and top; the sunken one turns the light
// round, which is what makes a button look pressed.
constexpr TFrameLines kRaisedFrame{cl3DLight, cl3DDkShadow, clBtnHighlight, clBtnShadow};
constexpr TFrameLines kSunkenFrame{clBtnShadow, clBtnHighlight, cl3DDkShadow, cl3DLight};
}  // namespace

TcxTabPosition TcxPCStandardPainter::Position() const { return ViewInfo()->TabPosition(); }
bool TcxPCStandardPainter::IsHorizontalTabs() const { return Position() == tpTop || Position() == tpBottom; }
// Options is a bit set in which an option's enum value is its bit number.
bool TcxPCStandardPainter::HasGradientOption() const { return ViewInfo()->Options() & (1u << pcoGradient); }

// Adds the caption to the part that is there without text (margin, image, close button) and then
// lets the tab's view info correct the sum. A tab without a caption skips the text measuring.
int TcxPCStandardPainter::MeasureTabWidthFromContent(int ATab) {
  TcxTabViewInfo* tab = GetTabViewInfo(ATab);
  int width = GetTabWidthWithoutText(ATab);
  if (tab->HasCaption()) width += MeasureTabCaptionWidth(ATab);
  tab->CorrectTabNormalWidth(width);
  return width;
}

// Fill and outline share one colour here. Enabled needs both an enabled control and a button that
// is not disabled; when it is false, DrawNavigatorGlyph draws the engraved form.
void TcxPCStandardPainter::GetNavigatorGlyphParams(TcxPCNavigatorButton, TcxPCNavigatorButtonState AState,
                                                   TcxPCNavigatorGlyphParams& AParams) {
  AParams.FillColor = AParams.LineColor = GetNavigatorGlyphColor(AState);
  AParams.Enabled = ViewInfo()->IsEnabled() && AState != nbsDisabled;
  AParams.Thin = false;
}

// Sums the lengths and the distances between neighbours, with none after the last: lengths 20, 20
// and 12 give 52 without distances and 58 with 3 between them. PlaceNavigatorButtons walks the
// same sequence, so both must change together.
int TcxPCStandardPainter::GetNavigatorButtonsLength() {
  int length = 0;
  const int count = ViewInfo()->NavigatorButtonCount();
  for (int i = 0; i < count; ++i) {
    const TcxPCNavigatorButton kind = ViewInfo()->NavigatorButtonInfos(i)->ButtonType();
    length += GetNavigatorButtonLength(kind);
    if (i + 1 < count) length += GetNavigatorButtonsDistance(kind, ViewInfo()->NavigatorButtonInfos(i + 1)->ButtonType());
  }
  return length;
}

// Computes FButtonsRect, which PlaceNavigatorButtons and InvalidateNavigatorButtons read
// afterwards. The set passed in is not used; the lengths come from the button infos the view info
// already holds.
void TcxPCStandardPainter::CalculateNavigatorArea(TcxPCNavigatorButtons) {
  const int t = GetNavigatorButtonThickness(), w = GetNavigatorButtonsLength();
  const int width = ViewInfo()->Width(), height = ViewInfo()->Height();
  const TcxPCNavigatorPosition np = ViewInfo()->NavigatorPosition();
  if (IsHorizontalTabs()) {
    // At the right end the area is measured back from the control's width: 300 wide, buttons 52
    // long and an end offset of 2 give left = 246.
    const int left = np == npLeftTop || np == npLeftBottom ? GetNavigatorEndOffset() : width - w - GetNavigatorEndOffset();
    const int top = Position() == tpTop ? GetNavigatorEdgeOffset() : height - t - GetNavigatorEdgeOffset();
    FButtonsRect = {left, top, left + w, top + t};
  } else {
    const int left = Position() == tpLeft ? GetNavigatorEdgeOffset() : width - t - GetNavigatorEdgeOffset();
    // On the left or right the row runs downwards, so it is the top or bottom half of the
    // navigator position that picks the end.
    const int top = np == npLeftTop || np == npRightTop ? GetNavigatorEndOffset() : height - w - GetNavigatorEndOffset();
    FButtonsRect = {left, top, left + t, top + w};
  }
}

// Gives each button its bounds along the row. An empty set clears the buttons in the view info and
// leaves FButtonsRect as it was, which is why InvalidateNavigatorButtons checks the count. For
// other sets the button infos must already exist, since only their bounds are written.
void TcxPCStandardPainter::PlaceNavigatorButtons(TcxPCNavigatorButtons AButtons) {
  if (AButtons == 0) {
    ViewInfo()->SetNavigatorButtons(0);
    return;
  }
  // Has to come first: the loop starts from the corner of FButtonsRect.
  CalculateNavigatorArea(AButtons);
  const bool horizontal = IsHorizontalTabs();
  const int thickness = GetNavigatorButtonThickness();
  int along = horizontal ? FButtonsRect.left : FButtonsRect.top;
  const int count = ViewInfo()->NavigatorButtonCount();
  for (int i = 0; i < count; ++i) {
    TcxPCNavigatorButtonViewInfo* button = ViewInfo()->NavigatorButtonInfos(i);
    const TcxPCNavigatorButton kind = button->ButtonType();
    const int length = GetNavigatorButtonLength(kind);
    // Buttons fill the full thickness across the row and their own length along it.
    button->SetBounds(horizontal ? RECT{along, FButtonsRect.top, along + length, FButtonsRect.top + thickness}
                                 : RECT{FButtonsRect.left, along, FButtonsRect.left + thickness, along + length});
    along += length;
    if (i + 1 < count) along += GetNavigatorButtonsDistance(kind, ViewInfo()->NavigatorButtonInfos(i + 1)->ButtonType());
  }
}

// Length the row loses to the navigator. Without buttons it is 0, so neither the end offset nor
// the gap to the tabs is reserved.
int TcxPCStandardPainter::GetNavigatorAreaLength(TcxPCNavigatorButtons) {
  const int length = GetNavigatorButtonsLength();
  return length > 0 ? length + GetNavigatorEndOffset() + GetNavigatorTabsGap() : 0;
}

TColor TcxPCStandardPainter::GetNavigatorButtonColor(TcxPCNavigatorButtonState) { return clBtnFace; }

TColor TcxPCStandardPainter::GetNavigatorGlyphColor(TcxPCNavigatorButtonState AState) {
  return AState == nbsHotTrack ? GetHotTrackColor() : clBtnText;
}

// Centres the glyph by default. Painters whose glyphs have fixed corners override this; either way
// the point is relative to the button, not to the canvas.
void TcxPCStandardPainter::GetNavigatorGlyphPosition(const RECT& R, TcxPCNavigatorButton AKind, POINT& APoint,
                                                     TcxPCNavigatorButtonState AState) {
  GetCenteredGlyphPosition(R, AKind, APoint, AState);
}

int TcxPCStandardPainter::GetNavigatorButtonLength(TcxPCNavigatorButton AKind) {
  return kNavigatorButtonLengths[IsHorizontalTabs() ? 0 : 1][AKind];
}

int TcxPCStandardPainter::GetStandardTabHeight() { return PainterClass()->GetStandardStyle() == tsTabs ? 18 : 20; }
int TcxPCStandardPainter::GetTabIndent() { return PainterClass()->GetStandardStyle() == tsTabs ? 2 : 4; }

// Pushes out the sides that carry no border by their frame width, so the lines of the adjoining
// sides run on to that edge. With a top of 20, a width of 2 and no top border, the left and right
// lines start at 18.
void TcxPCStandardPainter::GetFrameBounds(RECT& R) {
  GetFrameRect(R);
  RECT widths;
  GetFrameWidths(widths);
  // The same side set decides in DrawFrameInRect which lines are drawn, so a side is either drawn
  // or pushed out.
  const unsigned sides = GetTabSideBorders();
  if (!(sides & cxPCSideLeft)) R.left -= widths.left;
  if (!(sides & cxPCSideTop)) R.top -= widths.top;
  if (!(sides & cxPCSideRight)) R.right += widths.right;
  if (!(sides & cxPCSideBottom)) R.bottom += widths.bottom;
}

int TcxPCStandardPainter::GetTabInnerMargin(int) { return 12; }

int TcxPCStandardPainter::GetTabImageAreaLength(int ATab) { return GetImageTextDistance(ATab) + GetImageAreaWidth(); }

// An index of -1 asks for a tab in general: it counts the image area as soon as the control has
// images and cannot have a close button, as there is no view info to ask. A rotated tab reserves
// the image area even without an image.
int TcxPCStandardPainter::GetTabWidthWithoutText(int ATab) {
  int width = GetTabInnerMargin(ATab);
  if ((ATab == -1 && HasImages()) || (ATab != -1 && TabHasImage(ATab)) || ViewInfo()->ActuallyRotate())
    width += GetTabImageAreaLength(ATab);
  if (ATab != -1 && GetTabViewInfo(ATab)->HasCloseButton()) width += GetCloseButtonAreaWidth(-1);
  return width;
}

int TcxPCStandardPainter::MeasureTabCaptionWidth(int ATab) {
  TcxTabViewInfo* tab = GetTabViewInfo(ATab);
  return MeasureTabText(tab, tab->Caption()).cx;
}

// Text gets 8 pixels around it and images 6: a caption height of 13 and an image area of 16 give
// max(21, 22) = 22.
int TcxPCStandardPainter::MeasureTabContentHeight() {
  int height = GetMaxCaptionHeight() + 8;
  if (HasImages()) height = std::max(height, GetImageAreaHeight() + 6);
  return height;
}

// Needs focus on both the tab and the control, so a control without focus shows no frame. The
// rectangle is drawn one pixel inside R.
void TcxPCStandardPainter::PaintTabFocusFrame(TcxCanvas& ACanvas, int ATab, const RECT& R) {
  if (!GetTabViewInfo(ATab)->IsFocused() || !ViewInfo()->IsFocused()) return;
  ACanvas.Pen().SetColor(ViewInfo()->Font()->Color());
  ACanvas.DrawFocusRect(Inflated(R, -1));
}

// ---- A tab buffered where it shows

namespace {

// The part of R the canvas can show: within its clip box.
RECT ShownPart(TcxCanvas& ACanvas, const RECT& R) {
  RECT box{}, shown{};
  // If the clip box cannot be read, the whole rectangle counts as shown: more is buffered than
  // needed, but nothing is left out. An empty clip gives an empty box and so an empty result.
  if (GetClipBox(ACanvas.Handle(), &box) == ERROR) return R;
  IntersectRect(&shown, &R, &box);
  return shown;
}

// How TcxBitmap::Rotate moves a bitmap's pixels: pixel P goes to Origin + P.x * X + P.y * Y, and
// the bitmap becomes Size.
struct TPixelTurn {
  POINT Origin, X, Y;
  SIZE Size;
};

// Origin is where pixel (0, 0) lands, chosen so that the turned bitmap starts at 0 again. A 4 x 2
// bitmap turned by raPlus90 becomes 2 x 4 with Origin (0, 3) and X (0, -1): pixel (3, 0) goes to
// (0, 0) and pixel (0, 0) to (0, 3). These formulas must agree with TcxBitmap::Rotate.
TPixelTurn PixelTurn(SIZE AFrom, TcxRotationAngle AAngle, bool AFlipVertically) {
  const LONG W = AFrom.cx, H = AFrom.cy;
  switch (AAngle) {
    case raPlus90:
      return AFlipVertically ? TPixelTurn{{0, 0}, {0, 1}, {1, 0}, {H, W}} : TPixelTurn{{0, W - 1}, {0, -1}, {1, 0}, {H, W}};
    case raMinus90:
      return AFlipVertically ? TPixelTurn{{H - 1, W - 1}, {0, -1}, {-1, 0}, {H, W}}
                             : TPixelTurn{{H - 1, 0}, {0, 1}, {-1, 0}, {H, W}};
    case ra180:
      return AFlipVertically ? TPixelTurn{{W - 1, 0}, {-1, 0}, {0, 1}, {W, H}}
                             : TPixelTurn{{W - 1, H - 1}, {-1, 0}, {0, -1}, {W, H}};
    default:
      return AFlipVertically ? TPixelTurn{{0, H - 1}, {1, 0}, {0, -1}, {W, H}} : TPixelTurn{{0, 0}, {1, 0}, {0, 1}, {W, H}};
  }
}

// Both points are pixels that belong to the result, in any order, hence the 1 added at the right
// and bottom.
RECT RectThrough(POINT A, POINT B) {
  return {std::min(A.x, B.x), std::min(A.y, B.y), std::max(A.x, B.x) + 1, std::max(A.y, B.y) + 1};
}

// The pixels the turn takes to R.
RECT UnturnedRect(const TPixelTurn& T, const RECT& R) {
  // An empty rectangle needs its own answer. Going through the corners, {5, 5, 5, 5} would use
  // pixels (5, 5) and (4, 4) and come back as 2 x 2.
  if (R.right <= R.left || R.bottom <= R.top) return {};
  auto unturn = [&](LONG x, LONG y) {
    const LONG dx = x - T.Origin.x, dy = y - T.Origin.y;
    // X and Y are unit steps at right angles, so the way back is two dot products. For the 4 x 2
    // bitmap turned by raPlus90, target (0, 0) has dx = 0 and dy = -3, which gives x = -3 * -1 = 3
    // and y = 0.
    return POINT{dx * T.X.x + dy * T.X.y, dx * T.Y.x + dy * T.Y.y};
  };
  // A turn may exchange the corners; RectThrough puts them in order again.
  return RectThrough(unturn(R.left, R.top), unturn(R.right - 1, R.bottom - 1));
}

RECT SizeRect(SIZE ASize) { return {0, 0, ASize.cx, ASize.cy}; }

}  // namespace

// Draws background, shape, content and focus frame into a bitmap in that order, each on top of the
// one before, and then copies the result in one step. The steps are virtual, so the style painters
// change what is drawn without touching the buffering.
void TcxPCStandardPainter::PaintTabBuffered(TcxCanvas& ACanvas, int ATab) {
  TcxTabViewInfo* tab = GetTabViewInfo(ATab);
  RECT r = tab->FullRect();
  // The main tab reaches one pixel further on the page side, over the line where it joins the
  // page.
  if (tab->IsMainTab()) r = DeflateRectForPosition(r, {0, 0, 0, -1}, tab->PaintingPosition());
  // Only the part that shows is buffered, at its own place: the tab is drawn whole through it.
  const RECT shown = ShownPart(ACanvas, r);
  // Nothing of the tab shows, so there is nothing to buffer; this also avoids a bitmap without
  // width or height.
  if (shown.right <= shown.left || shown.bottom <= shown.top) return;
  TcxBitmap32 bitmap(shown.right - shown.left, shown.bottom - shown.top);
  TcxCanvas& canvas = bitmap.cxCanvas();
  // Declared after the bitmap, so it is released before the bitmap goes away.
  const TCanvasLock lock(bitmap.Canvas());
  // Lets the painting steps go on using control coordinates: the point (shown.left, shown.top)
  // falls on pixel (0, 0) of the bitmap.
  canvas.SetWindowOrg({shown.left, shown.top});
  PaintTabBackground(canvas, r, ATab, GetTabColor(ATab));
  PaintTabShape(canvas, ATab);
  PaintTabContent(canvas, ATab);
  PaintTabFocusRect(canvas, ATab);
  // BitBlt reads its source in logical units. With the moved origin still set, source (0, 0) would
  // not be the bitmap's first pixel.
  canvas.SetWindowOrg({0, 0});
  BitBlt(ACanvas.Handle(), shown.left, shown.top, shown.right - shown.left, shown.bottom - shown.top,
         bitmap.Canvas().Handle(), 0, 0, SRCCOPY);
}

void TcxPCStandardPainter::FillNavigatorButton(TcxCanvas& ACanvas, const RECT& R, TcxPCNavigatorButtonState AState) {
  ACanvas.Brush().SetStyle(TBrushStyle::bsSolid);
  ACanvas.FillRect(R, GetNavigatorButtonColor(AState));
}

// Draws two lines on each side and shrinks R by the same 2 pixels, so the fill that follows leaves
// the frame uncovered. An override has to shrink R by whatever it draws.
void TcxPCStandardPainter::PaintNavigatorButtonFrame(TcxCanvas& ACanvas, RECT& R, TcxPCNavigatorButtonState AState) {
  Draw3DFrame(ACanvas, R, false, AState == nbsPressed);
  InflateRect(&R, -2, -2);
}

// The left and top lines stop one pixel short and the right and bottom ones run the full length,
// so the corners at top right and bottom left belong to ARightBottom.
void TcxPCStandardPainter::DrawFrameSides(TcxCanvas& ACanvas, const RECT& R, TColor ALeftTop, TColor ARightBottom) {
  ACanvas.FillRect({R.left, R.top, R.left + 1, R.bottom - 1}, ALeftTop);
  ACanvas.FillRect({R.left, R.top, R.right - 1, R.top + 1}, ALeftTop);
  ACanvas.FillRect(RightSide(R), ARightBottom);
  ACanvas.FillRect(BottomSide(R), ARightBottom);
}

// Two passes, the outer line and then the inner one. Between them r moves in only on the sides
// that have a border, so on an open side both lines run to the edge that GetFrameBounds pushed
// out.
void TcxPCStandardPainter::DrawFrameInRect(TcxCanvas& ACanvas, const RECT& R) {
  const unsigned sides = GetTabSideBorders();
  RECT r = R;
  static constexpr TColor kLines[2][2] = {{clBtnHighlight, cl3DDkShadow}, {cl3DLight, clBtnShadow}};
  for (const auto& line : kLines) {
    if (sides & cxPCSideLeft) ACanvas.FillRect({r.left, r.top, r.left + 1, r.bottom - 1}, line[0]);
    if (sides & cxPCSideTop) ACanvas.FillRect({r.left, r.top, r.right - 1, r.top + 1}, line[0]);
    if (sides & cxPCSideRight) ACanvas.FillRect(RightSide(r), line[1]);
    if (sides & cxPCSideBottom) ACanvas.FillRect(BottomSide(r), line[1]);
    if (sides & cxPCSideLeft) ++r.left;
    if (sides & cxPCSideTop) ++r.top;
    if (sides & cxPCSideRight) --r.right;
    if (sides & cxPCSideBottom) --r.bottom;
  }
}

// A flat frame is one line thick and a normal one two. Pressing exchanges the light and dark
// sides; the caller shrinks its rectangle by 1 or 2 to match.
void TcxPCStandardPainter::Draw3DFrame(TcxCanvas& ACanvas, const RECT& R, bool AFlat, bool APressed) {
  if (AFlat) {
    DrawFrameSides(ACanvas, R, APressed ? cl3DDkShadow : cl3DLight, APressed ? cl3DLight : cl3DDkShadow);
    return;
  }
  const TFrameLines& lines = APressed ? kSunkenFrame : kRaisedFrame;
  DrawFrameSides(ACanvas, R, lines.OuterLT, lines.OuterRB);
  DrawFrameSides(ACanvas, Inflated(R, -1), lines.InnerLT, lines.InnerRB);
}

// A width set on the tab, if above 0, wins over measuring its content.
int TcxPCStandardPainter::MeasureTabNormalWidth(TcxTabViewInfo* ATabViewInfo) {
  const int defined = ATabViewInfo->GetDefinedWidth();
  return defined > 0 ? defined : MeasureTabWidthFromContent(ATabViewInfo->VisibleIndex());
}

void TcxPCStandardPainter::ApplyMinTabWidth(int& AWidth) { AWidth = std::max(AWidth, GetDefaultMinTabWidth()); }

void TcxPCStandardPainter::DrawCloseButtonGlyph(TcxCanvas& ACanvas, const RECT& R, TcxPCNavigatorButtonState AState) {
  // Indexed by the navigator state, so the entries follow the order normal, pressed, hot,
  // disabled.
  static constexpr TcxButtonState kStates[] = {cxbsNormal, cxbsPressed, cxbsHot, cxbsDisabled};
  RECT r = R;
  PaintNavigatorButtonFrame(ACanvas, r, AState);
  FillNavigatorButton(ACanvas, r, AState);
  // Without a registered standard painter the button keeps its frame and fill and has no cross.
  if (TcxCustomLookAndFeelPainter* painter = RegisteredLookAndFeelPainter(lfsStandard))
    painter->DrawButtonCross(ACanvas, r, painter->ButtonSymbolColor(kStates[AState], clDefault), kStates[AState]);
}

// Falls back to the size of the navigator's close button both when the look and feel button is not
// wanted and when it is wanted but no painter is found.
void TcxPCStandardPainter::GetCloseButtonSize(SIZE& ASize) {
  if (UsesLookAndFeelCloseButton())
    if (TcxCustomLookAndFeelPainter* painter = GetLookAndFeelPainter()) {
      ASize = painter->SmallCloseButtonSize();
      return;
    }
  ASize = {GetNavigatorButtonLength(nbClose), GetNavigatorButtonThickness()};
}

void TcxPCStandardPainter::GetFrameRect(RECT& R) {
  TcxPCCustomPainter::GetFrameRect(R);
  // An empty frame stays empty; the minimum below would otherwise give a size to a frame that is
  // not there.
  if (IsRectEmpty(&R)) return;
  const int minimum = GetMinFrameSize();
  // Grows only to the right and down, so the frame's corner stays: with left 10, right 12 and a
  // minimum of 4 the right side becomes 14.
  R.right = std::max<LONG>(R.right, R.left + minimum);
  R.bottom = std::max<LONG>(R.bottom, R.top + minimum);
}

// The active look, a bool, picks the second index, and IsTabActiveLook is virtual. A style that
// treats tracked or pressed tabs as active therefore moves their content through the same table.
void TcxPCStandardPainter::GetTabImageOffsets(int ATab, RECT& AOffsets) {
  AOffsets = kStandardOffsets[PainterClass()->GetStandardStyle()][IsTabActiveLook(ATab)].Image;
}

void TcxPCStandardPainter::GetTabTextOffsets(int ATab, RECT& AOffsets) {
  AOffsets = kStandardOffsets[PainterClass()->GetStandardStyle()][IsTabActiveLook(ATab)].Text;
}

void TcxPCStandardPainter::GetTabContentOffsets(int ATab, TcxPCDistance& AOffsets) {
  AOffsets = kStandardOffsets[PainterClass()->GetStandardStyle()][IsTabActiveLook(ATab)].Content;
}

void TcxPCStandardPainter::GetTabContentOffsetsLongText(int ATab, TcxPCDistance& AOffsets) {
  AOffsets = kStandardOffsets[PainterClass()->GetStandardStyle()][IsTabActiveLook(ATab)].LongText;
  // With native painting and raPlus90 text the first end of the text lies at the other end of the
  // tab, so the two distances change places.
  if (UseNativePainting() && GetTabViewInfo(ATab)->GetRelativeTextRotationAngle() == raPlus90)
    std::swap(AOffsets.First, AOffsets.Second);
}

void TcxPCStandardPainter::GetTabImageOnlyOffsets(int, TcxPCDistance& AOffsets) { AOffsets = {0, 0}; }

// Leaves APoint alone when there is no go-dialog button, so the caller should set a default
// beforehand.
void TcxPCStandardPainter::GetGoDialogPopupPosition(SIZE AMenuSize, POINT& APoint) {
  TcxPCNavigatorButtonViewInfo* button = ViewInfo()->FindNavigatorButton(nbGoDialog);
  if (!button) return;
  const RECT b = button->Bounds();
  const TCorner corner = kGoDialogCorners[Position()][ViewInfo()->NavigatorPosition()];
  // Each flag says which button edge the menu lines up with. For a button at {200, 300, 212, 320},
  // a 120 x 80 menu and both flags set, the point is (212 - 120, 300 - 80) = (92, 220): the menu
  // opens upwards, flush with the button's right edge.
  APoint.x = corner.Right ? b.right - AMenuSize.cx : b.left;
  APoint.y = corner.Bottom ? b.top - AMenuSize.cy : b.bottom;
}

int TcxPCStandardPainter::GetTabMinWidth(int ATab) {
  return std::max(GetTabWidthWithoutText(ATab), GetDefaultMinTabWidth());
}

void TcxPCStandardPainter::GetTabsGap(TcxPCDistance& AGap) {
  // One pair for each standard style: First along the row, Second between rows.
  static constexpr TcxPCDistance kGaps[] = {{0, 0}, {3, 3}, {10, 3}};
  AGap = kGaps[PainterClass()->GetStandardStyle()];
}

// Takes the area for tabs out of the control bounds in steps: first the painter's own offsets,
// then the container margins, then the navigator at its end of the row. Without overlapping tabs
// to allow for, the normal and the extended rectangle are the same here.
void TcxPCStandardPainter::CalculateTabsPosition(TcxPCNavigatorButtons AButtons, TcxPCTabsPosition& APosition) {
  const int n = GetNavigatorAreaLength(AButtons);
  RECT m{};
  if (ViewInfo()->IsTabsContainer()) GetTabsContainerMargins(m);
  RECT offsets;
  GetTabsBoundsOffsets(offsets);
  RECT& e = APosition.ExtendedTabsRect;
  e = DeflateRectForPosition(ViewInfo()->ControlBounds(), offsets, Position());
  const TcxPCNavigatorPosition np = ViewInfo()->NavigatorPosition();
  if (AButtons != 0) {
    // With buttons shown, only the margin on the tab side is taken here. The end margins follow
    // below, as the navigator's end loses n instead of its margin.
    e = DeflateRectForPosition(e, {0, m.top, 0, 0}, Position());
    // The margins are written for top tabs; turned, their left, top, right and bottom are those of
    // the control itself.
    const RECT t = RotateRectForPosition(m, Position());
    if (!IsHorizontalTabs()) {
      if (np == npLeftBottom || np == npRightBottom)
        e.bottom -= n, e.top += t.top;
      else
        e.top += n, e.bottom -= t.bottom;
    } else if (np == npRightTop || np == npRightBottom) {
      // With e from 0 to 300, n = 60 and an end margin of 1, the row runs from 1 to 240.
      e.right -= n, e.left += t.left;
    } else {
      e.left += n, e.right -= t.right;
    }
  } else {
    e = DeflateRectForPosition(e, m, Position());
  }
  // The width of a row is its length along the tabs, so for tabs on the left or right it is a
  // height.
  APosition.NormalRowWidth = IsHorizontalTabs() ? e.right - e.left : e.bottom - e.top;
  APosition.NormalTabsRect = e;
  APosition.ExtendedTopOrLeftTabsRectBottomOrRightBorderOffset = 0;
  APosition.ExtendedBottomOrRightTabsRectTopOrLeftBorderOffset = 0;
  TcxPCDistance gap;
  GetTabsGap(gap);
  APosition.MinDistanceBetweenTopOrLeftAndBottomOrRightExtendedTabsRects = gap.Second;
  // Comes last, but n was already known above, because the navigator's length depends on the
  // button kinds and not on their bounds.
  PlaceNavigatorButtons(AButtons);
}

// A custom draw handler gets the first chance, and the painter steps in only if it did not draw.
// Unlike PaintTab this sets no clip and excludes nothing.
void TcxPCStandardPainter::DrawTab(TcxCanvas& ACanvas, int ATab) {
  if (!DoCustomDrawTab(ATab)) PaintTabBuffered(ACanvas, ATab);
}

bool TcxPCStandardPainter::IsTabActiveLook(int ATab) { return GetTabViewInfo(ATab)->IsMainTab(); }

void TcxPCStandardPainter::PaintNavigatorButton(TcxCanvas& ACanvas, const RECT& R, TcxPCNavigatorButton AKind,
                                                TcxPCNavigatorButtonState AState) {
  RECT inner = R;
  PaintNavigatorButtonFrame(ACanvas, inner, AState);
  FillNavigatorButton(ACanvas, inner, AState);
  TcxPCNavigatorGlyphParams params;
  // The glyph corner is taken from the full button R, not from the rectangle left after the frame,
  // so glyph positions do not depend on the frame's thickness.
  GetNavigatorGlyphParams(AKind, AState, params);
  POINT corner{};
  GetNavigatorGlyphPosition(R, AKind, corner, AState);
  // Turns the button-relative corner into canvas coordinates.
  corner.x += R.left;
  corner.y += R.top;
  DrawNavigatorGlyph(ACanvas, AKind, corner, params);
}

// Works one button at a time: clip to it, paint, restore, then take it out of the clip for
// whatever is painted next.
void TcxPCStandardPainter::PaintNavigatorButtons(TcxCanvas& ACanvas) {
  for (int i = 0; i < ViewInfo()->NavigatorButtonCount(); ++i) {
    TcxPCNavigatorButtonViewInfo* button = ViewInfo()->NavigatorButtonInfos(i);
    const RECT bounds = button->Bounds();
    {
      ACanvas.SaveClipRegion();
      TFinally restoreClip([&] { ACanvas.RestoreClipRegion(); });
      ACanvas.IntersectClipRect(bounds);
      PaintNavigatorButton(ACanvas, bounds, button->ButtonType(), button->State());
    }
    // Must stay behind the inner block. Done inside it, the exclusion would be undone when the
    // saved clip is restored.
    ACanvas.ExcludeClipRect(bounds);
  }
}

void TcxPCStandardPainter::PaintFrame(TcxCanvas& ACanvas) {
  RECT r;
  GetFrameBounds(r);
  DrawFrameInRect(ACanvas, r);
}

// Paints one tab within its own region and then protects the result. The region is built once and
// used twice: a copy as the clip while drawing, and the original afterwards to remove the tab from
// the clip.
void TcxPCStandardPainter::PaintTab(TcxCanvas& ACanvas, int ATab) {
  std::unique_ptr<TcxRegion> region = GetTabClipRegion(ACanvas, ATab);
  const TcxRegionOperation operation = GetTabClipOperation(ATab);
  bool drawn = false;
  {
    ACanvas.SaveClipRegion();
    TFinally restoreClip([&] { ACanvas.RestoreClipRegion(); });
    auto clip = std::make_unique<TcxRegion>();
    // Setting the clip takes ownership of the region passed, so it gets a copy; the false keeps
    // ownership of the original here for use after the drawing.
    clip->Combine(region.get(), roSet, false);
    // Whether the clip is replaced or narrowed is the painter's choice: a tab drawn over its
    // neighbours may replace it.
    ACanvas.SetClipRegion(clip.release(), operation);
    drawn = DoCustomDrawTab(ATab);
    if (!drawn) PaintTabBuffered(ACanvas, ATab);
  }
  // Custom drawn and opaque tabs are finished now. DoAfterPaintTab comes before the subtraction,
  // or its drawing would be clipped away.
  if (drawn || !IsTabTransparent(ATab)) {
    DoAfterPaintTab(ACanvas, ATab);
    ACanvas.SetClipRegion(region.release(), roSubtract);
  } else {
    // A transparent tab still needs the background that is painted after it, so it is not removed
    // as a whole region and its after-paint step is not run here.
    ExcludeTabFromClip(ACanvas, ATab);
  }
}

void TcxPCStandardPainter::PaintTabs(TcxCanvas& ACanvas) {
  // The preset range is empty, so nothing is painted if the view info leaves it unchanged.
  int first = 0, last = -1;
  ViewInfo()->InitializeVisibleTabRange(first, last);
  for (int i = first; i <= last; ++i) PaintTab(ACanvas, i);
}

void TcxPCStandardPainter::InvalidateNavigatorButtons() {
  // Without buttons FButtonsRect may still describe an earlier layout, so the count is tested
  // first.
  if (ViewInfo()->NavigatorButtonCount() > 0) ViewInfo()->InvalidateRect(FButtonsRect, false);
}

void TcxPCStandardPainter::RepaintTab(int ATab, int) { InvalidateTab(ATab); }

// The largest of content, style minimum, default height and close button wins.
int TcxPCStandardPainter::CalculateTabNormalHeight() {
  int h = std::max(MeasureTabContentHeight(), GetStandardTabHeight());
  const int imageHeight = GetImageSize().cy;
  // On a rotated tab with images the room left beside the image is made even, so that it can be
  // split into equal halves: 21 with a 16 pixel image becomes 22, 3 on each side.
  if (ViewInfo()->ActuallyRotate() && imageHeight > 0 && (h - imageHeight) % 2 != 0) ++h;
  h = std::max(h, ViewInfo()->TabsViewInfo()->GetTabDefaultHeight());
  if (ViewInfo()->HasTabCloseButtons()) h = std::max(h, GetCloseButtonAreaHeight(-1));
  return h;
}

// Result is relative to the button. In a 20 x 20 button an arrow of 5 x 9 gets the corner (7, 5),
// and (8, 6) while pressed. The go-dialog glyph sits one pixel lower and moves only down when
// pressed.
void TcxPCStandardPainter::GetCenteredGlyphPosition(const RECT& R, TcxPCNavigatorButton AKind, POINT& APoint,
                                                    TcxPCNavigatorButtonState AState) {
  const SIZE glyph = GetGlyphSize(AKind);
  APoint.x = (R.right - R.left - glyph.cx) / 2;
  APoint.y = (R.bottom - R.top - glyph.cy) / 2;
  if (AKind == nbGoDialog) ++APoint.y;
  if (AState == nbsPressed) {
    if (AKind != nbGoDialog) ++APoint.x;
    ++APoint.y;
  }
}

// Uses set corners and ignores the button's size, so it fits only buttons of the sizes these
// painters return. Pressing moves the glyph one pixel right and down.
void TcxPCStandardPainter::GetFixedGlyphPosition(TcxPCNavigatorButton AKind, POINT& APoint,
                                                 TcxPCNavigatorButtonState AState) {
  switch (AKind) {
    case nbClose: APoint = {5, 5}; break;
    case nbGoDialog: APoint = IsHorizontalTabs() ? POINT{2, 8} : POINT{6, 4}; break;
    default: APoint = kFixedArrowCorners[GetArrowDirection(AKind)]; break;
  }
  if (AState == nbsPressed) ++APoint.x, ++APoint.y;
}

// Size of the box the glyph fills. An arrow of size 5 is 5 along and 9 across for a horizontal
// row, and width and height change places for a vertical one.
SIZE TcxPCStandardPainter::GetGlyphSize(TcxPCNavigatorButton AKind) const {
  SIZE size;
  if (AKind == nbClose) {
    size = {8, 7};
  } else {
    const int s = AKind == nbGoDialog ? 4 : 5;
    size = {s, 2 * s - 1};
    // Leaves before the exchange below, because the go-dialog arrow points down in either
    // orientation and stays 7 x 4.
    if (AKind == nbGoDialog) return {2 * s - 1, s};
  }
  if (!IsHorizontalTabs()) std::swap(size.cx, size.cy);
  return size;
}

// The scroll arrows follow the direction of the row, so the same two kinds point left and right or
// up and down.
TcxArrowDirection TcxPCStandardPainter::GetArrowDirection(TcxPCNavigatorButton AKind) const {
  const bool horizontal = IsHorizontalTabs();
  switch (AKind) {
    case nbTopLeft: return horizontal ? adLeft : adUp;
    case nbBottomRight: return horizontal ? adRight : adDown;
    default: return adDown;
  }
}

void TcxPCStandardPainter::DrawArrowGlyph(TcxCanvas& ACanvas, TcxPCNavigatorButton AKind, POINT ACorner) {
  // Must agree with the sizes used in GetGlyphSize, or centred glyphs would be off.
  const int s = AKind == nbGoDialog ? 4 : 5;
  POINT points[3];
  for (int i = 0; i < 3; ++i) {
    const POINT unit = kArrowTriangles[GetArrowDirection(AKind)][i];
    // Scaled by s - 1, as a run of s pixels has s - 1 steps between its ends. At size 5 the unit
    // point (2, 1) lands 8 to the right and 4 below the corner.
    points[i] = {ACorner.x + unit.x * (s - 1), ACorner.y + unit.y * (s - 1)};
  }
  ACanvas.Canvas()->Polygon(points);
}

// Draws in the pen's current colour, so DrawNavigatorGlyph sets the pen before calling it. The
// thin cross has a separate table for vertical rows, to match the exchanged glyph size.
void TcxPCStandardPainter::DrawCloseGlyph(TcxCanvas& ACanvas, POINT ACorner, bool AThin) {
  auto draw = [&](const auto& ASegments) {
    for (const TSegment& segment : ASegments) {
      const POINT line[] = {{ACorner.x + segment.A.x, ACorner.y + segment.A.y},
                            {ACorner.x + segment.B.x, ACorner.y + segment.B.y}};
      DrawLines(line, 1, ACanvas, ACanvas.Pen().Color());
    }
  };
  if (!AThin)
    draw(kBoldCross);
  else if (IsHorizontalTabs())
    draw(kThinCrossHorizontal);
  else
    draw(kThinCrossVertical);
}

void TcxPCStandardPainter::DrawNavigatorGlyph(TcxCanvas& ACanvas, TcxPCNavigatorButton AKind, POINT ACorner,
                                              const TcxPCNavigatorGlyphParams& AParams) {
  // Sets brush and pen on each run, since the engraved form calls it twice with different colours.
  auto draw = [&](POINT ACornerToUse, TColor AFill, TColor ALine) {
    ACanvas.Brush().SetStyle(TBrushStyle::bsSolid);
    ACanvas.Brush().SetColor(AFill);
    ACanvas.Pen().SetColor(ALine);
    if (AKind == nbClose)
      DrawCloseGlyph(ACanvas, ACornerToUse, AParams.Thin);
    else
      DrawArrowGlyph(ACanvas, AKind, ACornerToUse);
  };
  if (AParams.Enabled) {
    draw(ACorner, AParams.FillColor, AParams.LineColor);
  } else {
    // The engraved look is a highlight copy one pixel right and down with the shadow copy over it;
    // the order matters, as the two overlap.
    draw({ACorner.x + 1, ACorner.y + 1}, GetButtonHighlightColor(), GetButtonHighlightColor());
    draw(ACorner, GetButtonShadowColor(), GetButtonShadowColor());
  }
  ACanvas.Brush().SetStyle(TBrushStyle::bsSolid);
}

// ---- Outline tables: points written against the tab's full rectangle

namespace {
// A coordinate: from the near edge (L or T) or the far edge (R or B), plus D.
struct TCoord {
  bool Far;
  int D;
};
// L and T build the same value, as do R and B; whether it counts from a side or from the top or
// bottom follows from its place as X or Y of an outline point.
constexpr TCoord L(int D = 0) { return {false, D}; }
constexpr TCoord R(int D = 0) { return {true, D}; }
constexpr TCoord T(int D = 0) { return {false, D}; }
constexpr TCoord B(int D = 0) { return {true, D}; }
struct TOutlinePoint {
  TCoord X, Y;
};
// The colours an outline line is drawn in.
enum TOutlineRole { orHighlight, orLight, orDarkShadow, orShadow, orFace, orPale };
// Only the first Count points are used, at most 6, the size of the buffer in DrawOutline. Role is
// an index into the colour array passed there.
struct TOutlineLine {
  TOutlineRole Role;
  int Count;
  TOutlinePoint Points[6];
};
// Lines are drawn in table order, so where two share a pixel the later one shows.
struct TOutline {
  int Count;
  TOutlineLine Lines[4];
};

// Right and bottom lie one past the last pixel, so R(-1) and B(-1) mean the last column and row:
// in {10, 5, 60, 25} they give 59 and 24.
POINT ResolvePoint(const TOutlinePoint& P, const RECT& ARect) {
  return {(P.X.Far ? ARect.right : ARect.left) + P.X.D, (P.Y.Far ? ARect.bottom : ARect.top) + P.Y.D};
}

// The classic 3D outline by painting position.
constexpr TOutline kTabsOutlines[4] = {
    {4,
     {{orHighlight, 4, {{L(), B(-1)}, {L(), T(2)}, {L(2), T()}, {R(-3), T()}}},
      {orLight, 4, {{L(1), B(-1)}, {L(1), T(2)}, {L(2), T(1)}, {R(-3), T(1)}}},
      {orDarkShadow, 3, {{R(-1), B(-1)}, {R(-1), T(2)}, {R(-2), T(1)}}},
      {orShadow, 2, {{R(-2), B(-1)}, {R(-2), T(2)}}}}},
    {4,
     {{orHighlight, 3, {{L(), T()}, {L(), B(-3)}, {L(1), B(-2)}}},
      {orLight, 2, {{L(1), T()}, {L(1), B(-3)}}},
      {orDarkShadow, 4, {{L(2), B(-1)}, {R(-3), B(-1)}, {R(-1), B(-3)}, {R(-1), T()}}},
      {orShadow, 4, {{L(2), B(-2)}, {R(-3), B(-2)}, {R(-2), B(-3)}, {R(-2), T()}}}}},
    {4,
     {{orHighlight, 4, {{L(), B(-3)}, {L(), T(2)}, {L(2), T()}, {R(-1), T()}}},
      {orLight, 4, {{L(1), B(-3)}, {L(1), T(2)}, {L(2), T(1)}, {R(-1), T(1)}}},
      {orDarkShadow, 3, {{L(2), B(-2)}, {L(3), B(-1)}, {R(-1), B(-1)}}},
      {orShadow, 4, {{L(1), B(-2)}, {L(2), B(-1)}, {L(3), B(-2)}, {R(-1), B(-2)}}}}},
    {4,
     {{orHighlight, 3, {{L(), T()}, {R(-3), T()}, {R(-2), T(1)}}},
      {orLight, 2, {{L(), T(1)}, {R(-3), T(1)}}},
      {orDarkShadow, 4, {{L(), B(-1)}, {R(-3), B(-1)}, {R(-1), B(-3)}, {R(-1), T(2)}}},
      {orShadow, 4, {{L(), B(-2)}, {R(-3), B(-2)}, {R(-2), B(-3)}, {R(-2), T(2)}}}}}};

// The one-pixel outline with its pale inner line by painting position.
constexpr TOutline kFlatOutlines[4] = {
    {3,
     {{orHighlight, 5, {{L(), B(-1)}, {L(), T(2)}, {L(2), T()}, {R(-3), T()}, {R(-2), T(1)}}},
      {orShadow, 2, {{R(-1), T(2)}, {R(-1), B(-1)}}},
      {orPale, 6, {{L(1), B(-1)}, {L(1), T(2)}, {L(2), T(1)}, {R(-3), T(1)}, {R(-2), T(2)}, {R(-2), B(-1)}}}}},
    {4,
     {{orHighlight, 3, {{L(), T()}, {L(), B(-3)}, {L(1), B(-2)}}},
      {orShadow, 4, {{L(2), B(-1)}, {R(-3), B(-1)}, {R(-1), B(-3)}, {R(-1), T()}}},
      {orPale, 2, {{L(1), T()}, {L(1), B(-3)}}},
      {orFace, 4, {{L(2), B(-2)}, {R(-3), B(-2)}, {R(-2), B(-3)}, {R(-2), T()}}}}},
    {3,
     {{orShadow, 2, {{R(-1), B(-1)}, {L(2), B(-1)}}},
      {orHighlight, 5, {{L(1), B(-2)}, {L(), B(-3)}, {L(), T(2)}, {L(2), T()}, {R(-1), T()}}},
      {orPale, 6, {{R(-1), B(-2)}, {L(2), B(-2)}, {L(1), B(-3)}, {L(1), T(2)}, {L(2), T(1)}, {R(-1), T(1)}}}}},
    {4,
     {{orHighlight, 3, {{L(), T()}, {R(-3), T()}, {R(-2), T(1)}}},
      {orShadow, 4, {{R(-1), T(2)}, {R(-1), B(-3)}, {R(-3), B(-1)}, {L(), B(-1)}}},
      {orPale, 2, {{L(), T(1)}, {R(-3), T(1)}}},
      {orFace, 4, {{R(-2), T(2)}, {R(-2), B(-3)}, {R(-3), B(-2)}, {L(), B(-2)}}}}}};

// The three pixels outside each cut corner by painting position.
constexpr TOutlinePoint kTabCornerPixels[4][2][3] = {
    {{{L(), T(1)}, {L(), T()}, {L(1), T()}}, {{R(-2), T()}, {R(-1), T()}, {R(-1), T(1)}}},
    {{{L(), B(-2)}, {L(), B(-1)}, {L(1), B(-1)}}, {{R(-2), B(-1)}, {R(-1), B(-1)}, {R(-1), B(-2)}}},
    {{{L(), T(1)}, {L(), T()}, {L(1), T()}}, {{L(), B(-2)}, {L(), B(-1)}, {L(1), B(-1)}}},
    {{{R(-2), T()}, {R(-1), T()}, {R(-1), T(1)}}, {{R(-2), B(-1)}, {R(-1), B(-1)}, {R(-1), B(-2)}}}};

// The active tab's extension by painting position.
constexpr RECT kTabsActiveExtension[4] = {{-2, -2, 2, 1}, {-2, -1, 2, 2}, {-2, -2, 1, 2}, {-1, -2, 2, 2}};

// Native navigator parts: themed type, part and the first state; states follow as normal, pressed, hot, disabled.
constexpr int kNativeStateOrder[4] = {0, 2, 1, 3};

// Resolves each line against the rectangle and draws Count - 1 segments in the colour of its role.
// The array has to list its colours in the order of TOutlineRole.
void DrawOutline(TcxPCCustomPainter& APainter, TcxCanvas& ACanvas, const TOutline& AOutline, const RECT& ARect,
                 const TColor (&AColors)[6]) {
  for (int i = 0; i < AOutline.Count; ++i) {
    const TOutlineLine& line = AOutline.Lines[i];
    POINT points[6];
    for (int p = 0; p < line.Count; ++p) points[p] = ResolvePoint(line.Points[p], ARect);
    APainter.DrawLines(points, line.Count - 1, ACanvas, AColors[line.Role]);
  }
}
}  // namespace

// ---- TcxPCTabsPainter

int TcxPCTabsPainter::GetNativeNavigatorButtonThickness() { return VistaOrLater() ? 21 : 17; }

// Two pixels in from the tab's edges; used for the native drawing only.
void TcxPCTabsPainter::CalculateTabFocusRect(const RECT& ABounds, RECT& AResult) { AResult = Inflated(ABounds, -2); }

void TcxPCTabsPainter::DrawNativeTab(HDC DC, int ATab, const RECT& R) {
  int part = 0, state = 0;
  GetTabNativePartAndState(ATab, part, state);
  // If the theme has no handle the tab is simply left without its themed body.
  if (HTHEME theme = GetThemeHandleForType(totTab)) DrawThemeBackground(theme, DC, part, state, R);
}

namespace {
// The turn that brings a native tab drawn as a top tab to its painting position.
TcxRotationAngle NativeTabAngle(int APaintingPositionIndex) {
  switch (APaintingPositionIndex) {
    case 2: case 9: case 12: return raMinus90;
    case 3: case 6: case 11: return raPlus90;
    case 4: case 7: return ra180;
    // Position indexes not listed above keep the tab as the theme draws it.
    default: return ra0;
  }
}
// These two positions get a vertical flip along with their turns, which puts the page side of a
// top tab on the proper edge.
bool IsMirroredPosition(TcxTabPosition APosition) { return APosition == tpBottom || APosition == tpLeft; }
bool IsVerticalPosition(TcxTabPosition APosition) { return APosition == tpLeft || APosition == tpRight; }

// The turns a native tab's bitmap of R takes: out to the tab's place for its background, back
// to a top tab for the theme, then to its painting position.
struct TNativeTabTurns {
  TPixelTurn Out, Back, ToPosition;
};

// For a vertical tab the bitmap starts with width and height exchanged, so that Out gives it the
// tab's own shape. A 30 x 80 tab starts as 80 x 30, is 30 x 80 for its background, 80 x 30 again
// for the theme and finally 30 x 80.
TNativeTabTurns NativeTabTurns(const RECT& R, TcxTabPosition APosition, int APaintingPositionIndex) {
  const LONG w = R.right - R.left, h = R.bottom - R.top;
  const bool vertical = IsVerticalPosition(APosition), mirrored = IsMirroredPosition(APosition);
  TNativeTabTurns turns;
  turns.Out = PixelTurn(vertical ? SIZE{h, w} : SIZE{w, h}, vertical ? raMinus90 : ra0, mirrored);
  turns.Back = PixelTurn(turns.Out.Size, vertical ? raPlus90 : ra0, mirrored);
  turns.ToPosition = PixelTurn(turns.Back.Size, NativeTabAngle(APaintingPositionIndex), mirrored);
  return turns;
}
}  // namespace

// Paints the native tab for APart only. The wanted pixels are followed back through the three
// turns to find the smallest starting bitmap, and then the turns run forwards with the background
// and the theme drawn in between. APart is in the tab's own pixels after the last turn.
void TcxPCTabsPainter::PaintNativeTabBitmap(TcxBitmap& ABitmap, int ATab, const RECT& APart) {
  TcxTabViewInfo* tab = GetTabViewInfo(ATab);
  const TcxTabPosition position = tab->PaintingPosition();
  RECT r = tab->FullRect();
  if (tab->IsMainTab()) r = DeflateRectForPosition(r, {0, 0, 0, -1}, position);
  const bool vertical = IsVerticalPosition(position), mirrored = IsMirroredPosition(position);
  const TNativeTabTurns turns = NativeTabTurns(r, position, tab->PaintingPositionIndex());
  // Each step holds the pixels of the whole tab's bitmap that end in APart, followed back from it.
  const RECT whole = SizeRect(turns.ToPosition.Size);
  RECT placed{};
  IntersectRect(&placed, &APart, &whole);
  // Undone in the opposite order to the painting: the last turn first. Each result is in the
  // pixels of the whole bitmap at that step, which is what the origins below need.
  const RECT themed = UnturnedRect(turns.ToPosition, placed);
  const RECT out = UnturnedRect(turns.Back, themed);
  const RECT start = UnturnedRect(turns.Out, out);
  ABitmap.SetSize(start.right - start.left, start.bottom - start.top);
  // Nothing has been drawn yet; this only brings the bitmap to the shape it has at the tab's
  // place.
  ABitmap.Rotate(vertical ? raMinus90 : ra0, mirrored);
  // The background is asked for in control coordinates, so it continues what surrounds the tab.
  PaintNativeTabBackground(ABitmap, {r.left + out.left, r.top + out.top, r.left + out.right, r.top + out.bottom}, ATab);
  ABitmap.Rotate(vertical ? raPlus90 : ra0, mirrored);
  // The theme draws the whole tab; the bitmap keeps what falls in it.
  ABitmap.cxCanvas().SetWindowOrg({themed.left, themed.top});
  // The theme gets the size of the whole tab, not of the part, so borders and gradients keep their
  // proportions when only a strip is buffered.
  DrawNativeTab(ABitmap.Canvas().Handle(), ATab, SizeRect(turns.Back.Size));
  // Back to the first pixel before the last turn, and ready for the caller to set its own origin.
  ABitmap.cxCanvas().SetWindowOrg({0, 0});
  ABitmap.Rotate(NativeTabAngle(tab->PaintingPositionIndex()), mirrored);
}

// R is the place in the control that the bitmap stands for. The parent needs it to paint the right
// section; a plain fill does not, and covers the whole bitmap.
void TcxPCTabsPainter::PaintNativeTabBackground(TcxBitmap& ABitmap, const RECT& R, int) {
  if (UseNativePainting() && CanPaintParentBackground() && ViewInfo()->ParentBackground()) {
    if (TWinControl* control = ViewInfo()->IControl()->QueryControl())
      PaintParentIntoCanvas(control, ABitmap.cxCanvas(), R, false);
    return;
  }
  FillBackgroundRect(ABitmap.cxCanvas(), ABitmap.ClientRect());
}

int TcxPCTabsPainter::GetNativeNavigatorButtonsDistance(TcxPCNavigatorButton AKind, TcxPCNavigatorButton AOtherKind) {
  const bool pair = (AKind == nbGoDialog && AOtherKind == nbClose) || (AKind == nbClose && AOtherKind == nbGoDialog);
  return VistaOrLater() && pair ? 1 : 0;
}

// Gives the colours that show outside the two cut corners. Tabs of an outermost row border on the
// control's own colour. Further in, another row lies behind, so button face is used except at the
// row ends next to the main tab.
void TcxPCTabsPainter::GetTabCornerColors(int ATab, TColor& AColor1, TColor& AColor2) {
  TcxTabViewInfo* tab = GetTabViewInfo(ATab);
  const int row = tab->VisibleRow(), part = ViewInfo()->TopOrLeftPartRowCount();
  // part is the number of rows at the top or left. With 3 rows and part = 3 only row 0 is
  // outermost; with part = 1 rows 0 and 2 are.
  const bool outermost = (part > 0 && row == 0) || (part < ViewInfo()->RowCount() && row == ViewInfo()->RowCount() - 1);
  if (outermost) {
    AColor1 = AColor2 = ViewInfo()->Color();
    return;
  }
  AColor1 = AColor2 = clBtnFace;
  if (!tab->IsMainTab() || ViewInfo()->ActuallyRotate()) return;
  TcxPCLineIndexBoundsArray rows;
  ViewInfo()->InitializeLineBoundsArray(rows);
  // A row that is not in the bounds array leaves both corners at button face instead of reading
  // past its end.
  if (row < 0 || row >= int(rows.size())) return;
  if (rows[std::size_t(row)].Left == ATab) AColor1 = ViewInfo()->Color();
  if (rows[std::size_t(row)].Right == ATab) AColor2 = ViewInfo()->Color();
}

void TcxPCTabsPainter::PaintTabCorners(TcxCanvas& ACanvas, int ATab) {
  TcxTabViewInfo* tab = GetTabViewInfo(ATab);
  const TcxTabPosition position = tab->PaintingPosition();
  TColor colors[2];
  GetTabCornerColors(ATab, colors[0], colors[1]);
  // The pixel table lists the upper corner of a vertical tab first. Unless the text is turned by
  // raMinus90, the colours for the start and the end of the row change places to fit.
  if (IsVerticalPosition(position) && ViewInfo()->GetTextRotationAngle() != raMinus90) std::swap(colors[0], colors[1]);
  const RECT r = tab->FullRect();
  for (int corner = 0; corner < 2; ++corner)
    for (const TOutlinePoint& p : kTabCornerPixels[position][corner]) {
      const POINT pixel = ResolvePoint(p, r);
      ACanvas.SetPixel(pixel.x, pixel.y, colors[corner]);
    }
}

// Draws the table outline, then for the main tab the line that replaces the page's border below
// it, and the cut corners at the end.
void TcxPCTabsPainter::PaintTabOutline(TcxCanvas& ACanvas, int ATab) {
  TcxTabViewInfo* tab = GetTabViewInfo(ATab);
  const TcxTabPosition position = tab->PaintingPosition();
  const RECT r = tab->FullRect();
  const TColor c = ViewInfo()->IsTabsContainer() ? clBtnFace : GetTabColor(ATab);
  // The order must follow TOutlineRole, as the role is used as the index.
  const TColor colors[6] = {clBtnHighlight, cl3DLight, cl3DDkShadow, clBtnShadow, clBtnFace, c};
  DrawOutline(*this, ACanvas, kTabsOutlines[position], r, colors);
  if (tab->IsMainTab()) {
    // The line that joins the active tab to the page, one pixel beyond its page side.
    const bool horizontal = !IsVerticalPosition(position);
    const bool nearSide = position == tpTop || position == tpLeft;
    const int start = horizontal ? r.left : r.top, end = horizontal ? r.right : r.bottom;
    const int extent = horizontal ? ViewInfo()->Width() : ViewInfo()->Height();
    // The first pixel row or column beyond the tab on the page side: for a top tab ending at
    // bottom = 20 it is y = 20, for a bottom tab starting at 100 it is y = 99.
    const int across = position == tpTop ? r.bottom : position == tpBottom ? r.top - 1 : position == tpLeft ? r.right : r.left - 1;
    auto run = [&](int AFrom, int ATo, TColor AColor) {  // both ends included
      // A tab narrower than the pieces below gives runs that end before they start; those are
      // skipped.
      if (ATo < AFrom) return;
      ACanvas.FillRect(horizontal ? RECT{AFrom, across, ATo + 1, across + 1} : RECT{across, AFrom, across + 1, ATo + 1},
                       AColor);
    };
    // Only a tab that reaches the end of the control carries its dark border down into the join
    // line.
    const bool atEnd = end == extent;
    if (nearSide) {
      run(start, start, start == 0 ? clBtnHighlight : cl3DLight);
      run(start + 1, start + 1, cl3DLight);
      if (atEnd) {
        // For a tab from 0 to 60 in a control 60 wide: pixel 0 is highlight, 1 light, 2 to 57 the
        // tab's colour, 58 shadow and 59 dark shadow. In a wider control 2 to 59 are all the tab's
        // colour.
        run(start + 2, end - 3, c);
        run(end - 2, end - 2, clBtnShadow);
        run(end - 1, end - 1, cl3DDkShadow);
      } else {
        run(start + 2, end - 1, c);
      }
    } else {
      int from = start;
      // Only a tab at the very start of the control continues the light border; others start with
      // their own colour at once.
      if (start == 0) {
        run(0, 0, clBtnHighlight);
        run(1, 1, cl3DLight);
        from = start + 2;
      }
      run(from, end - 3, c);
      run(end - 2, end - 2, clBtnShadow);
      run(end - 1, end - 1, atEnd ? cl3DDkShadow : clBtnShadow);
    }
  }
  // Comes last so that the corner pixels are not covered by the outline.
  PaintTabCorners(ACanvas, ATab);
}

// Paints the themed page. Parent background and clip exclusion are done only on the control's own
// canvas, as another canvas has neither the parent behind it nor later painting to protect.
void TcxPCTabsPainter::PaintNativePage(TcxCanvas& ACanvas) {
  RECT o;
  GetNativeContentOffsets(o);
  RECT r;
  GetFrameBounds(r);
  // The frame is held at least as large as the theme's borders on both sides together, so the
  // inner area cannot turn out negative.
  r.right = std::max<LONG>(r.right, r.left + o.left + o.right);
  r.bottom = std::max<LONG>(r.bottom, r.top + o.top + o.bottom);
  HTHEME theme = GetThemeHandleForType(totTab);
  const bool ownCanvas = &ACanvas == ViewInfo()->Canvas();
  TWinControl* control = ViewInfo()->IControl()->QueryControl();
  // The parent has to be painted first where the themed part lets it show through; otherwise a
  // fill with the control's colour is enough.
  if (ViewInfo()->ParentBackground() && ownCanvas && theme && control &&
      IsThemeBackgroundPartiallyTransparent(theme, 9, 0))
    DrawControlParentBackground(control, ACanvas, r);
  else
    ACanvas.FillRect(r, ViewInfo()->Color());
  if (theme) DrawThemeBackground(theme, ACanvas.Handle(), 9, 0, r);
  if (ownCanvas) {
    RECT frame;
    GetFrameRect(frame);
    // From here on the page area is settled, and painting that follows on this canvas leaves it
    // alone.
    ACanvas.ExcludeClipRect(frame);
  }
}

// Asked anew on each call, so a change of theme or look and feel takes effect at the next layout
// or paint. A control being destroyed counts as not native, and the theme handle must really be
// there.
bool TcxPCTabsPainter::UseNativePainting() {
  TcxLookAndFeel* lookAndFeel = ViewInfo()->GetLookAndFeel();
  return !ViewInfo()->IControl()->QueryDestroying() && lookAndFeel && lookAndFeel->NativeStyle() &&
         AreThemesAvailable() && GetThemeHandleForType(totTab) != nullptr;
}

TcxCustomLookAndFeelPainter* TcxPCTabsPainter::GetLookAndFeelPainter() {
  return RegisteredLookAndFeelPainter(UseNativePainting() ? lfsNative : lfsStandard);
}

// The main tab grows over its neighbours: at tpTop by 2 to the left, top and right and by 1 toward
// the page. The other tabs keep their size.
void TcxPCTabsPainter::GetTabRectExtension(int ATab, RECT& AOffsets) {
  AOffsets = ATab == ViewInfo()->MainTabVisibleIndex() ? kTabsActiveExtension[GetTabViewInfo(ATab)->PaintingPosition()]
                                                       : RECT{};
}

void TcxPCTabsPainter::PaintTabFocusRect(TcxCanvas& ACanvas, int ATab) {
  TcxTabViewInfo* tab = GetTabViewInfo(ATab);
  if (!tab->IsFocused()) return;
  PaintTabFocusFrame(ACanvas, ATab, DeflateRectForPosition(tab->FullRect(), {2, 2, 2, 1}, tab->PaintingPosition()));
}

// The device context belongs to the page, whose origin is the client rectangle's corner. The frame
// is moved by that corner so the theme texture continues that of the control: a frame at (0, 20),
// grown to (-2, 18), with a client corner of (4, 24) starts at (-6, -6).
void TcxPCTabsPainter::PaintNativePageBackground(HDC DC) {
  RECT r;
  GetFrameRect(r);
  r = Inflated(r, 2);
  RECT client;
  CalculatePageClientRect(client);
  OffsetRect(&r, -client.left, -client.top);
  if (HTHEME theme = GetThemeHandleForType(totTab)) DrawThemeBackground(theme, DC, 9, 0, r);
}

int TcxPCTabsPainter::GetNavigatorButtonsDistance(TcxPCNavigatorButton AKind, TcxPCNavigatorButton AOtherKind) {
  return UseNativePainting() ? GetNativeNavigatorButtonsDistance(AKind, AOtherKind) : 0;
}

int TcxPCTabsPainter::GetNavigatorEdgeOffset() { return ViewInfo()->IsTabsContainer() ? 2 : 0; }
int TcxPCTabsPainter::GetNavigatorEndOffset() { return ViewInfo()->IsTabsContainer() ? 2 : 0; }

void TcxPCTabsPainter::GetCloseButtonMargins(int ATab, RECT& AMargins) {
  TcxPCStandardPainter::GetCloseButtonMargins(ATab, AMargins);
  // An upright tab moves the button one pixel down, and a tab turned by ra180 one pixel the other
  // way. The index -1 has no tab whose rotation could be asked for.
  if (ATab != -1 && !UseNativePainting())
    AMargins.top += GetTabViewInfo(ATab)->GetRelativeTextRotationAngle() == ra180 ? -1 : 1;
}

void TcxPCTabsPainter::GetPageClientRectOffset(RECT& AOffsets) {
  TcxPCStandardPainter::GetPageClientRectOffset(AOffsets);
  if (ViewInfo()->IsTabsContainer() && !UseNativePainting()) AOffsets.top += 3 - GetFrameWidth();
}

void TcxPCTabsPainter::GetTabImageOffsets(int ATab, RECT& AOffsets) {
  TcxPCStandardPainter::GetTabImageOffsets(ATab, AOffsets);
  if (GetTabViewInfo(ATab)->GetRelativeTextRotationAngle() == ra180) ++AOffsets.bottom;
}

void TcxPCTabsPainter::GetTabTextOffsets(int ATab, RECT& AOffsets) {
  TcxPCStandardPainter::GetTabTextOffsets(ATab, AOffsets);
  if (GetTabViewInfo(ATab)->GetRelativeTextRotationAngle() == ra180) ++AOffsets.bottom;
}

// Shifts an image that stands alone, on a rotated main tab only. raMinus90 gives {2, 1}, other
// angles {1, 2}, which native painting at raPlus90 turns into {2, 1} again.
void TcxPCTabsPainter::GetTabImageOnlyOffsets(int ATab, TcxPCDistance& AOffsets) {
  AOffsets = {0, 0};
  TcxTabViewInfo* tab = GetTabViewInfo(ATab);
  if (!ViewInfo()->ActuallyRotate() || !tab->IsMainTab()) return;
  const TcxRotationAngle angle = tab->GetRelativeTextRotationAngle();
  AOffsets = angle == raMinus90 ? TcxPCDistance{2, 1} : TcxPCDistance{1, 2};
  if (UseNativePainting() && angle == raPlus90) std::swap(AOffsets.First, AOffsets.Second);
}

// Native frames take their widths from the theme, so GetFrameBounds pushes open sides out by the
// theme's border instead of the classic one.
void TcxPCTabsPainter::GetFrameWidths(RECT& AWidths) {
  if (UseNativePainting())
    GetNativeContentOffsets(AWidths);
  else
    TcxPCStandardPainter::GetFrameWidths(AWidths);
}

// Highlighting comes before the tab's own colour, and clDefault stands for having none.
TColor TcxPCTabsPainter::GetTabColor(int ATab) {
  if (GetTabViewInfo(ATab)->IsHighlighted()) return GetSelectionColor();
  const TColor color = GetTabDefinedColor(ATab);
  return color == clDefault ? clBtnFace : color;
}

std::unique_ptr<TcxRegion> TcxPCTabsPainter::GetTabClipRegion(TcxCanvas&, int ATab) {
  TcxTabViewInfo* tab = GetTabViewInfo(ATab);
  RECT r = tab->VisibleRect();
  // Includes the pixel line that joins the main tab to the page; without it PaintTabOutline's join
  // line would be clipped off.
  if (tab->IsMainTab()) r = DeflateRectForPosition(r, {0, 0, 0, -1}, tab->PaintingPosition());
  return std::make_unique<TcxRegion>(r);
}

// The main tab is painted first and may lie over its neighbours, so it replaces the clip. The
// others only narrow it and so stay out of the area the main tab has taken.
TcxRegionOperation TcxPCTabsPainter::GetTabClipOperation(int ATab) {
  return GetTabViewInfo(ATab)->IsMainTab() ? roSet : roIntersect;
}

void TcxPCTabsPainter::GetTabContentOffsets(int ATab, TcxPCDistance& AOffsets) {
  TcxTabViewInfo* tab = GetTabViewInfo(ATab);
  if (!tab->IsMainTab())
    AOffsets = {3, 3};
  else
    AOffsets = ViewInfo()->ActuallyRotate() ? TcxPCDistance{4, 5} : TcxPCDistance{5, 5};
  const bool native = UseNativePainting();
  if (native && tab->HasCloseButton()) {
    int part = 0, state = 0;
    GetTabNativePartAndState(ATab, part, state);
    // Part 3 is what GetTabNativePartAndState gives a tab that is not the main one at the end of
    // its row; its close button gets one pixel more.
    if (part == 3) ++AOffsets.Second;
  }
  const TcxRotationAngle angle = tab->GetRelativeTextRotationAngle();
  // First and Second are meant along the text, so they change places where the text starts at the
  // other end.
  if (angle == raMinus90 || (native && angle == raPlus90)) std::swap(AOffsets.First, AOffsets.Second);
}

// Picks the themed part from the tab's place in its row: 0 first, 1 middle, 2 last. In a tabs
// container each tab counts as a middle one.
void TcxPCTabsPainter::GetTabNativePartAndState(int ATab, int& APart, int& AState) {
  TcxTabViewInfo* tab = GetTabViewInfo(ATab);
  AState = GetTabNativeState(ATab);
  // Middle is the starting value and remains in force for containers.
  int place = 1;
  if (!ViewInfo()->IsTabsContainer()) {
    TcxPCLineIndexBoundsArray rows;
    ViewInfo()->InitializeLineBoundsArray(rows);
    const int row = tab->VisibleRow();
    const bool inRow = row >= 0 && row < int(rows.size());
    const bool firstOfRow = inRow && rows[std::size_t(row)].Left == ATab;
    const bool lastOfRow = inRow && rows[std::size_t(row)].Right == ATab;
    const bool singleOrRagged = !ViewInfo()->MultiLine() || ViewInfo()->RaggedRight();
    if (singleOrRagged) {
      int first = 0, last = -1;
      ViewInfo()->InitializeVisibleTabRange(first, last);
      // In a single line or with ragged rows only the very last visible tab counts as last, since
      // other rows need not reach the end. A tab that is both first and last is taken as first
      // here, while full rows below take it as last.
      place = firstOfRow ? 0 : ATab == last ? 2 : 1;
      // The main tab at the end uses the middle form.
      if (tab->IsMainTab() && place == 2) place = 1;
    } else {
      place = lastOfRow ? 2 : firstOfRow ? 0 : 1;
    }
  }
  // Rows are other tabs and the main tab, columns first, middle and last: a main tab that is first
  // in its row gets part 6.
  static constexpr int kParts[2][3] = {{2, 1, 3}, {6, 5, 7}};
  APart = kParts[tab->IsMainTab() ? 1 : 0][place];
}

// Works with the two ends of the row and an inset on the tab side, and maps them to the real
// position at the end. The normal rectangle lies 2 pixels inside the extended one, room for the
// main tab's growth in GetTabRectExtension.
void TcxPCTabsPainter::CalculateTabsPosition(TcxPCNavigatorButtons AButtons, TcxPCTabsPosition& APosition) {
  const RECT bounds = ViewInfo()->ControlBounds();
  const int n = GetNavigatorAreaLength(AButtons);
  RECT m{};
  if (ViewInfo()->IsTabsContainer()) GetTabsContainerMargins(m);
  const bool horizontal = IsHorizontalTabs();
  // Length of the control along the row. Row ends are counted from 0, so the bounds are taken to
  // start there.
  const int size = horizontal ? bounds.right - bounds.left : bounds.bottom - bounds.top;
  // Written for top tabs: the ends of the row along, the tab side across.
  RECT e{m.left, m.top, size - m.left, 0};
  // Only a single line gives up room to the navigator; several lines keep the full length.
  if (AButtons != 0 && !ViewInfo()->MultiLine()) {
    const TcxPCNavigatorPosition np = ViewInfo()->NavigatorPosition();
    const bool atFarEnd = horizontal ? (np == npRightTop || np == npRightBottom) : (np == npLeftBottom || np == npRightBottom);
    e.left = atFarEnd ? m.left : n;
    e.right = atFarEnd ? size - n : size - m.left;
  }
  // Map the along-row ends and the tab-side inset to the real position.
  auto place = [&](int AStart, int AEnd, int AInset) {
    RECT r = bounds;
    switch (Position()) {
      case tpTop: r.left = AStart, r.right = AEnd, r.top += AInset; break;
      case tpBottom: r.left = AStart, r.right = AEnd, r.bottom -= AInset; break;
      case tpLeft: r.top = AStart, r.bottom = AEnd, r.left += AInset; break;
      case tpRight: r.top = AStart, r.bottom = AEnd, r.right -= AInset; break;
    }
    return r;
  };
  APosition.ExtendedTabsRect = place(e.left, e.right, m.top);
  APosition.NormalTabsRect = place(e.left + 2, e.right - 2, m.top + 2);
  // The length between the normal ends, 2 less at each side. In a control 300 long with n = 60 at
  // the far end and no margin, the extended area runs from 0 to 240, the normal one from 2 to 238,
  // and the row width is 236.
  APosition.NormalRowWidth = e.right - e.left - 4;
  APosition.ExtendedTopOrLeftTabsRectBottomOrRightBorderOffset = 0;
  APosition.ExtendedBottomOrRightTabsRectTopOrLeftBorderOffset = 0;
  // One pixel toward the page for the main tab's join line: positive for tabs on top or left,
  // negative for the other two.
  if (Position() == tpTop || Position() == tpLeft)
    APosition.ExtendedTopOrLeftTabsRectBottomOrRightBorderOffset = 1;
  else
    APosition.ExtendedBottomOrRightTabsRectTopOrLeftBorderOffset = -1;
  APosition.MinDistanceBetweenTopOrLeftAndBottomOrRightExtendedTabsRects = 0;
  PlaceNavigatorButtons(AButtons);
}

void TcxPCTabsPainter::CalculateTabsAreaMargins(RECT& AMargins) {
  TcxPCStandardPainter::CalculateTabsAreaMargins(AMargins);
  --AMargins.top;
}

// Includes the line one pixel beyond the tab on the page side, whether or not the tab is the main
// one, as it may just have stopped being so.
void TcxPCTabsPainter::InvalidateTab(int ATab) {
  TcxTabViewInfo* tab = GetTabViewInfo(ATab);
  ViewInfo()->InvalidateRect(DeflateRectForPosition(tab->VisibleRect(), {0, 0, 0, -1}, tab->PaintingPosition()), false);
}

// Translates a button kind and state into theme type, part and state id. UxTheme counts states
// from 1 as normal, hot, pressed, disabled, hence the reordering of the navigator's states.
void TcxPCTabsPainter::GetNativeButtonPart(TcxPCNavigatorButton AKind, TcxPCNavigatorButtonState AState,
                                           TdxThemedObjectType& AType, int& APart, int& AStateId) {
  const int order = kNativeStateOrder[AState];
  switch (AKind) {
    case nbClose: AType = totWindow, APart = 19, AStateId = 1 + order; return;
    case nbGoDialog: AType = totComboBox, APart = 1, AStateId = 1 + order; return;
    default: break;
  }
  const TcxArrowDirection direction = GetArrowDirection(AKind);
  if (VistaOrLater()) {
    // Scroll bar arrows have one part whose states come in groups of four for each direction:
    // direction 2 in the hot state is 1 + 8 + 1 = 10.
    AType = totScrollBar, APart = 1, AStateId = 1 + 4 * int(direction) + order;
  } else {
    // Spin buttons have one part per direction instead, and the last two are numbered the other
    // way round from the arrow directions.
    static constexpr int kSpinParts[4] = {1, 2, 4, 3};
    AType = totSpin, APart = kSpinParts[direction], AStateId = 1 + order;
  }
}

void TcxPCTabsPainter::DrawNativeNavigatorButton(TcxCanvas& ACanvas, const RECT& R, TcxPCNavigatorButton AKind,
                                                 TcxPCNavigatorButtonState AState) {
  TdxThemedObjectType type = totTab;
  int part = 0, state = 0;
  GetNativeButtonPart(AKind, AState, type, part, state);
  HTHEME theme = GetThemeHandleForType(type);
  TWinControl* control = ViewInfo()->IControl()->QueryControl();
  // What lies behind the button is painted first, as the themed part may be partly transparent.
  // Without a theme the plain fill is all that is drawn.
  if (ViewInfo()->ParentBackground() && theme && control && IsThemeBackgroundPartiallyTransparent(theme, part, state))
    DrawControlParentBackground(control, ACanvas, R);
  else
    ACanvas.FillRect(R, ViewInfo()->Color());
  RECT r = R;
  if (VistaOrLater() && (AKind == nbGoDialog || AKind == nbClose)) {
    // These two kinds are drawn one pixel slimmer at both edges across the row; the background
    // above still covers the full button.
    if (IsHorizontalTabs())
      InflateRect(&r, 0, -1);
    else
      InflateRect(&r, -1, 0);
  }
  if (theme) DrawThemeBackground(theme, ACanvas.Handle(), part, state, r);
}

void TcxPCTabsPainter::PaintNavigatorButton(TcxCanvas& ACanvas, const RECT& R, TcxPCNavigatorButton AKind,
                                            TcxPCNavigatorButtonState AState) {
  if (UseNativePainting())
    DrawNativeNavigatorButton(ACanvas, R, AKind, AState);
  else
    TcxPCStandardPainter::PaintNavigatorButton(ACanvas, R, AKind, AState);
}

void TcxPCTabsPainter::PaintFrame(TcxCanvas& ACanvas) {
  TcxPCStandardPainter::PaintFrame(ACanvas);
  if (!ViewInfo()->IsTabsContainer()) return;
  RECT r;
  GetFrameRect(r);
  // In a tabs container the area inside the frame is filled as well, since it is part of the
  // control's own picture.
  ACanvas.FillRect(Inflated(r, -GetFrameWidth()), clBtnFace);
}

// The main tab goes first and is then taken out of the clip, so the neighbours it overlaps are cut
// at its edge. The loop has to skip it, or it would be painted twice.
void TcxPCTabsPainter::PaintTabs(TcxCanvas& ACanvas) {
  const int main = ViewInfo()->MainTabVisibleIndex();
  if (main != -1 && GetTabViewInfo(main)->ActuallyVisible()) PaintTab(ACanvas, main);
  int first = 0, last = -1;
  ViewInfo()->InitializeVisibleTabRange(first, last);
  for (int i = first; i <= last; ++i)
    if (i != main) PaintTab(ACanvas, i);
}

void TcxPCTabsPainter::RepaintTab(int ATab, int AChange) {
  // A tab that has just lost its main state had grown over its neighbours, so more than its own
  // rectangle is out of date.
  if (AChange == tpcIsMainTab && !GetTabViewInfo(ATab)->IsMainTab())
    InvalidateTabsPart(ATab);
  else
    InvalidateTab(ATab);
}

void TcxPCTabsPainter::PaintPageClientArea(TcxCanvas& ACanvas) {
  if (UseNativePainting())
    PaintNativePage(ACanvas);
  else
    TcxPCStandardPainter::PaintPageClientArea(ACanvas);
}

void TcxPCTabsPainter::GetNavigatorGlyphPosition(const RECT&, TcxPCNavigatorButton AKind, POINT& APoint,
                                                 TcxPCNavigatorButtonState AState) {
  GetFixedGlyphPosition(AKind, APoint, AState);
}

int TcxPCTabsPainter::GetNavigatorButtonThickness() {
  return UseNativePainting() ? GetNativeNavigatorButtonThickness() : TcxPCStandardPainter::GetNavigatorButtonThickness();
}

// Arrow and close buttons have a set native length. The go-dialog button takes the system's scroll
// bar measure on Windows 7 and later, and the theme's own part size before that.
int TcxPCTabsPainter::GetNavigatorButtonLength(TcxPCNavigatorButton AKind) {
  if (!UseNativePainting()) return TcxPCStandardPainter::GetNavigatorButtonLength(AKind);
  if (AKind != nbGoDialog) return 17;
  if (Win7OrLater()) return GetSystemMetrics(SM_CYHSCROLL);
  SIZE size{};
  if (HTHEME theme = GetThemeHandleForType(totComboBox))
    if (SUCCEEDED(GetThemePartSize(theme, nullptr, 1, 1, TS_TRUE, size)) && size.cx > 0) return size.cx;
  return 17;
}

int TcxPCTabsPainter::GetMinFrameSize() {
  return ViewInfo()->IsTabsContainer() ? GetFrameWidth() + 3 : TcxPCStandardPainter::GetMinFrameSize();
}

int TcxPCTabsPainter::MeasureTabContentHeight() {
  // Rotated tabs are 2 pixels lower than the standard measure and others 3: a caption height of 13
  // gives 21, so 19 or 18.
  return TcxPCStandardPainter::MeasureTabContentHeight() - 2 - (ViewInfo()->ActuallyRotate() ? 0 : 1);
}

// The classic look uses the standard buffering. The native one draws the body with its turns, adds
// the content as unrotated text, turns the whole bitmap by the text angle and copies it out.
void TcxPCTabsPainter::PaintTabBuffered(TcxCanvas& ACanvas, int ATab) {
  if (!UseNativePainting()) {
    TcxPCStandardPainter::PaintTabBuffered(ACanvas, ATab);
    return;
  }
  TcxTabViewInfo* tab = GetTabViewInfo(ATab);
  RECT d = tab->FullRect();
  if (tab->IsMainTab()) d = DeflateRectForPosition(d, {0, 0, 0, -1}, tab->PaintingPosition());
  const TcxRotationAngle textAngle = ViewInfo()->GetTextRotationAngle();
  // Starts from the size the bitmap has after its last positioning turn, as the text turn is
  // applied on top of that.
  const TPixelTurn textTurn =
      PixelTurn(NativeTabTurns(d, tab->PaintingPosition(), tab->PaintingPositionIndex()).ToPosition.Size, textAngle, false);
  // Only the part that shows is buffered, in the tab's own pixels.
  RECT shown = ShownPart(ACanvas, d), part{};
  // Moves the visible rectangle into the tab's own pixels, the units in which the turns work.
  OffsetRect(&shown, -d.left, -d.top);
  const RECT whole = SizeRect(textTurn.Size);
  IntersectRect(&part, &shown, &whole);
  if (!IsRectEmpty(&part)) {
    // Only a placeholder size; PaintNativeTabBitmap sets the real one.
    TcxBitmap32 bitmap(1, 1);
    {
      const TCanvasLock lock(bitmap.Canvas());
      // The part of the bitmap that the text turn will carry into the visible part, so body and
      // content are drawn for just those pixels.
      const RECT beforeText = UnturnedRect(textTurn, part);
      PaintNativeTabBitmap(bitmap, ATab, beforeText);
      // Under native drawing the tab's content is laid out against the tab's own origin already.
      bitmap.cxCanvas().SetWindowOrg({beforeText.left, beforeText.top});
      PaintTabContent(bitmap.cxCanvas(), ATab);
      // Reset before turning and copying, which both count from the bitmap's first pixel.
      bitmap.cxCanvas().SetWindowOrg({0, 0});
      // Turns body and text together. The body was prepared so that this last turn brings it to
      // its place.
      bitmap.Rotate(textAngle);
    }
    BitBlt(ACanvas.Handle(), d.left + part.left, d.top + part.top, part.right - part.left, part.bottom - part.top,
           bitmap.Canvas().Handle(), 0, 0, SRCCOPY);
  }
  RECT focus;
  // The focus frame goes straight onto the target after the copy, in control coordinates and
  // without taking part in the text turn.
  CalculateTabFocusRect(d, focus);
  PaintTabFocusFrame(ACanvas, ATab, focus);
}

// Fills the body 2 pixels inside the tab, the width of the outline, and draws the outline last.
// The main tab and tabs in a container are filled right through to the page side, so no border
// shows there.
void TcxPCTabsPainter::PaintTabShape(TcxCanvas& ACanvas, int ATab) {
  TcxTabViewInfo* tab = GetTabViewInfo(ATab);
  const TcxTabPosition position = tab->PaintingPosition();
  const RECT full = tab->FullRect();
  RECT r = Inflated(full, -2);
  const bool active = tab->IsMainTab();
  if (active || ViewInfo()->IsTabsContainer()) r = DeflateRectForPosition(r, {0, 0, 0, -2}, position);
  ACanvas.Brush().SetStyle(TBrushStyle::bsSolid);
  ACanvas.FillRect(r, GetTabColor(ATab));
  if (!active) {
    // The strip between the body and the page side shows the control.
    const RECT strip = DeflateRectForPosition(r, {0, 0, 0, -2}, position);
    RECT band;
    // strip and r differ on the page side only, so the difference is a single rectangle, which is
    // the case SubtractRect can express.
    SubtractRect(&band, &strip, &r);
    ACanvas.FillRect(band, ViewInfo()->Color());
  }
  PaintTabOutline(ACanvas, ATab);
}

// ---- TcxPCFlatPainter

TcxCustomLookAndFeelPainter* TcxPCFlatPainter::GetLookAndFeelPainter() { return RegisteredLookAndFeelPainter(lfsFlat); }

// Just the visible rectangle, even for the main tab: this painter's outline has no join line
// beyond the page side.
std::unique_ptr<TcxRegion> TcxPCFlatPainter::GetTabClipRegion(TcxCanvas&, int ATab) {
  return std::make_unique<TcxRegion>(GetTabViewInfo(ATab)->VisibleRect());
}

void TcxPCFlatPainter::GetNavigatorGlyphPosition(const RECT& R, TcxPCNavigatorButton AKind, POINT& APoint,
                                                 TcxPCNavigatorButtonState AState) {
  TcxPCTabsPainter::GetNavigatorGlyphPosition(R, AKind, APoint, AState);
  // One pixel nearer the corner than in the tabs painter; the button frame here is one line thick
  // instead of two.
  --APoint.x, --APoint.y;
}

void TcxPCFlatPainter::PaintNavigatorButtonFrame(TcxCanvas& ACanvas, RECT& R, TcxPCNavigatorButtonState AState) {
  const bool pressed = AState == nbsPressed;
  DrawFrameSides(ACanvas, R, pressed ? clBtnShadow : clBtnHighlight, pressed ? clBtnHighlight : clBtnShadow);
  InflateRect(&R, -1, -1);
}

// A single line for each bordered side, where the standard painter draws two.
void TcxPCFlatPainter::DrawFrameInRect(TcxCanvas& ACanvas, const RECT& R) {
  const unsigned sides = GetTabSideBorders();
  if (sides & cxPCSideLeft) ACanvas.FillRect({R.left, R.top, R.left + 1, R.bottom - 1}, clBtnHighlight);
  if (sides & cxPCSideTop) ACanvas.FillRect({R.left, R.top, R.right - 1, R.top + 1}, clBtnHighlight);
  if (sides & cxPCSideRight) ACanvas.FillRect(RightSide(R), clBtnShadow);
  if (sides & cxPCSideBottom) ACanvas.FillRect(BottomSide(R), clBtnShadow);
}

void TcxPCFlatPainter::PaintTabOutline(TcxCanvas& ACanvas, int ATab) {
  TcxTabViewInfo* tab = GetTabViewInfo(ATab);
  // The last entry, for orPale, is the tab's colour made 85 percent brighter: a brightness of 50
  // becomes 92.5, and anything from about 54 up ends at 100.
  const TColor colors[6] = {clBtnHighlight, cl3DLight, cl3DDkShadow, clBtnShadow, clBtnFace,
                            RaiseColorBrightness(GetTabColor(ATab), 85)};
  DrawOutline(*this, ACanvas, kFlatOutlines[tab->PaintingPosition()], tab->FullRect(), colors);
  PaintTabCorners(ACanvas, ATab);
}

// ---- TcxPCButtonedPainter, TcxPCButtonsPainter, TcxPCFlatButtonsPainter

TcxPCButtonedPainter::TcxPCButtonedPainter(TcxCustomTabControlViewInfo* AViewInfo)
    : TcxPCStandardPainter(AViewInfo), FMainTabBrushBitmap(std::make_unique<TBitmap>()) {
  // A dotted 8 x 8 brush; kept for owners, no drawing of the styles uses it.
  FMainTabBrushBitmap->SetSize(8, 8);
  TCanvas& canvas = FMainTabBrushBitmap->Canvas();
  // SetPixel on the raw device handle takes true RGB values, so the system colours are resolved
  // first.
  const COLORREF light = ColorToRGB(cl3DLight), highlight = ColorToRGB(clBtnHighlight);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) SetPixel(canvas.Handle(), x, y, (x + y) % 2 == 0 ? highlight : light);
}

TcxPCButtonedPainter::~TcxPCButtonedPainter() = default;

void TcxPCButtonedPainter::PaintTabFocusRect(TcxCanvas& ACanvas, int ATab) {
  PaintTabFocusFrame(ACanvas, ATab, Inflated(GetTabViewInfo(ATab)->FullRect(), -1));
}

int TcxPCButtonedPainter::GetNavigatorEdgeOffset() { return ViewInfo()->IsTabsContainer() ? 2 : 0; }
int TcxPCButtonedPainter::GetNavigatorEndOffset() { return ViewInfo()->IsTabsContainer() ? 2 : 0; }

void TcxPCButtonedPainter::GetTabImageOnlyOffsets(int ATab, TcxPCDistance& AOffsets) {
  AOffsets = {0, 0};
  // Zero for tabs that are up; a pressed look moves a lone image like any other content.
  AdjustPressedContentOffsets(ATab, AOffsets);
}

TcxCustomLookAndFeelPainter* TcxPCButtonedPainter::GetLookAndFeelPainter() {
  return RegisteredLookAndFeelPainter(lfsStandard);
}

TColor TcxPCButtonedPainter::GetTabColor(int ATab) {
  TcxTabViewInfo* tab = GetTabViewInfo(ATab);
  if (tab->IsHighlighted()) return GetSelectionColor();
  const TColor color = GetTabDefinedColor(ATab);
  if (color != clDefault) return color;
  return tab->IsMainTab() ? clBtnHighlight : clBtnFace;
}

// Moves the content one pixel along the tab without changing the sum of the two distances, so the
// room for text stays the same. At raPlus90 the text runs the other way and the signs change.
void TcxPCButtonedPainter::AdjustPressedContentOffsets(int ATab, TcxPCDistance& AOffsets) {
  if (!PainterClass()->IsTabPressable() || !IsTabActiveLook(ATab)) return;
  if (GetEffectiveTextRotation(ViewInfo()) == raPlus90)
    --AOffsets.First, ++AOffsets.Second;
  else
    ++AOffsets.First, --AOffsets.Second;
}

// A pressed tab with images and upright text goes from {3, 4} to {4, 3}. At raPlus90 the pressed
// shift gives {2, 5}, and the last step brings it back to {3, 4}.
void TcxPCButtonedPainter::GetTabContentOffsets(int ATab, TcxPCDistance& AOffsets) {
  AOffsets = HasImages() ? TcxPCDistance{3, 4} : TcxPCDistance{4, 4};
  AdjustPressedContentOffsets(ATab, AOffsets);
  if (PainterClass()->IsTabPressable() && HasImages() && GetEffectiveTextRotation(ViewInfo()) == raPlus90)
    ++AOffsets.First, --AOffsets.Second;
}

void TcxPCButtonedPainter::CalculateTabsAreaMargins(RECT& AMargins) {
  TcxPCStandardPainter::CalculateTabsAreaMargins(AMargins);
  AMargins.top += 2;
}

// A tab being tracked does not count as active here; TcxPCButtonsPainter overrides this and lets
// it count.
bool TcxPCButtonedPainter::IsTabActiveLook(int ATab) {
  TcxTabViewInfo* tab = GetTabViewInfo(ATab);
  return !tab->IsTracking() && (tab->IsPressed() || tab->IsSelected() || tab->IsMainTab());
}

void TcxPCButtonedPainter::GetNavigatorGlyphPosition(const RECT&, TcxPCNavigatorButton AKind, POINT& APoint,
                                                     TcxPCNavigatorButtonState AState) {
  GetFixedGlyphPosition(AKind, APoint, AState);
}

// Has to name the same conditions as PaintTabShape below, so that content shifts exactly when the
// sunken frame is drawn.
bool TcxPCButtonsPainter::IsTabActiveLook(int ATab) {
  TcxTabViewInfo* tab = GetTabViewInfo(ATab);
  return tab->IsTracking() || tab->IsPressed() || tab->IsSelected() || tab->IsMainTab();
}

void TcxPCButtonsPainter::PaintTabShape(TcxCanvas& ACanvas, int ATab) {
  TcxTabViewInfo* tab = GetTabViewInfo(ATab);
  const RECT r = tab->FullRect();
  const bool down = tab->IsPressed() || tab->IsSelected() || tab->IsMainTab() || tab->IsTracking();
  // Up: the raised frame; down: the sunken one with the outer and inner colours of a pressed button.
  static constexpr TFrameLines kUp{clBtnHighlight, cl3DDkShadow, cl3DLight, clBtnShadow};
  static constexpr TFrameLines kDown{cl3DDkShadow, clBtnHighlight, clBtnShadow, cl3DLight};
  const TFrameLines& lines = down ? kDown : kUp;
  // Two nested one-pixel frames; the fill below starts 2 pixels in and leaves them uncovered.
  DrawFrameSides(ACanvas, r, lines.OuterLT, lines.OuterRB);
  DrawFrameSides(ACanvas, Inflated(r, -1), lines.InnerLT, lines.InnerRB);
  ACanvas.Brush().SetStyle(TBrushStyle::bsSolid);
  ACanvas.FillRect(Inflated(r, -2), GetTabColor(ATab));
}

// The separator lies in the gap outside the tab, so it is drawn after the tab's own clip has been
// dropped.
void TcxPCFlatButtonsPainter::PaintTab(TcxCanvas& ACanvas, int ATab) {
  TcxPCButtonedPainter::PaintTab(ACanvas, ATab);
  PaintTabSeparator(ACanvas, ATab);
}

// frame records how thick a border was drawn, so the fill starts right behind it: 2 for a sunken
// tab, 1 for a hot or tracked one, 0 for a plain one.
void TcxPCFlatButtonsPainter::PaintTabShape(TcxCanvas& ACanvas, int ATab) {
  TcxTabViewInfo* tab = GetTabViewInfo(ATab);
  const RECT r = tab->FullRect();
  int frame = 0;
  if (!tab->IsTracking() && (tab->IsPressed() || tab->IsSelected() || tab->IsMainTab())) {
    Draw3DFrame(ACanvas, r, false, true);
    frame = 2;
  } else if (tab->IsHotTrack() || tab->IsTracking()) {
    DrawFrameSides(ACanvas, r, clBtnHighlight, clBtnShadow);
    frame = 1;
  }
  ACanvas.Brush().SetStyle(TBrushStyle::bsSolid);
  ACanvas.FillRect(Inflated(r, -frame), GetTabColor(ATab));
}

// Upright tabs need a separator when the next tab stands in the same row. For rotated tabs it
// separates rows, so it is needed only if a tab of the next row starts at the same place.
bool TcxPCFlatButtonsPainter::NeedsTabSeparator(int ATab) {
  int first = 0, last = -1;
  ViewInfo()->InitializeVisibleTabRange(first, last);
  TcxTabViewInfo* tab = GetTabViewInfo(ATab);
  if (!ViewInfo()->ActuallyRotate())
    return ATab != last && ATab + 1 < ViewInfo()->TabViewInfoCount() &&
           GetTabViewInfo(ATab + 1)->VisibleRow() == tab->VisibleRow();
  // The last row has nothing beyond it, and a single row needs no separators.
  if (ViewInfo()->RowCount() <= 1 || tab->VisibleRow() == ViewInfo()->RowCount() - 1) return false;
  const bool horizontal = IsHorizontalTabs();
  const int start = horizontal ? tab->FullRect().left : tab->FullRect().top;
  for (int i = first; i <= last; ++i) {
    TcxTabViewInfo* other = GetTabViewInfo(i);
    if (other->VisibleRow() == tab->VisibleRow() + 1 &&
        (horizontal ? other->FullRect().left : other->FullRect().top) == start)
      return true;
  }
  return false;
}

// Draws a shadow and a highlight line in the middle of the gap, fills the rest with the control's
// colour and takes the gap out of the clip.
void TcxPCFlatButtonsPainter::PaintTabSeparator(TcxCanvas& ACanvas, int ATab) {
  if (!NeedsTabSeparator(ATab)) return;
  TcxPCDistance gap;
  GetTabsGap(gap);
  // c centres the pair of lines: a gap of 10 gives 4, so for a gap starting at x = 100 the shadow
  // is at 104 and the highlight at 105.
  const int g = gap.First, c = (g - 2) / 2;
  const RECT full = GetTabViewInfo(ATab)->FullRect();
  const bool vertical = ViewInfo()->IsVerticalText();
  RECT r;
  if (vertical)
    r = ViewInfo()->IsBottomToTopAlignment() ? RECT{full.left, full.top - g, full.right, full.top}
                                             : RECT{full.left, full.bottom, full.right, full.bottom + g};
  else
    r = ViewInfo()->IsRightToLeftAlignment() ? RECT{full.left - g, full.top, full.left, full.bottom}
                                             : RECT{full.right, full.top, full.right + g, full.bottom};
  // If nothing of the gap shows there is no clip to restore either, so this returns before the
  // restoring guard is set up.
  if (!ClipToRect(ACanvas, r)) return;
  {
    TFinally restoreClip([&] { RestoreClip(ACanvas); });
    RECT lines[2];
    if (vertical) {
      lines[0] = {r.left + 1, r.top + c, r.right - 1, r.top + c + 1};
      lines[1] = {r.left + 1, r.top + c + 1, r.right - 1, r.top + c + 2};
    } else {
      lines[0] = {r.left + c, r.top + 1, r.left + c + 1, r.bottom - 1};
      lines[1] = {r.left + c + 1, r.top + 1, r.left + c + 2, r.bottom - 1};
    }
    ACanvas.FillRect(lines[0], clBtnShadow);
    ACanvas.FillRect(lines[1], clBtnHighlight);
    // The lines leave the clip first, so the background fill below goes around them.
    ACanvas.ExcludeClipRect(lines[0]);
    ACanvas.ExcludeClipRect(lines[1]);
    ACanvas.Brush().SetStyle(TBrushStyle::bsSolid);
    ACanvas.FillRect(r, ViewInfo()->Color());
  }
  // Stands outside the block, as the restored clip would otherwise bring the gap back.
  ACanvas.ExcludeClipRect(r);
}

// ---- TcxPCExtraFlatPainter

namespace {
// DrawSideLines' sides.
enum : int { sdLeft, sdTop, sdRight, sdBottom };
// The side of a rectangle that faces the page, by painting position.
constexpr int kPageSide[4] = {sdBottom, sdTop, sdRight, sdLeft};
// The focused tab's frame: offsets added to the full rectangle by tab position.
constexpr RECT kExtraFlatFocusOffsets[4] = {{0, 0, -1, 1}, {1, -1, -1, -1}, {0, 0, 1, -1}, {-1, 1, -1, -1}};

// Rows with a number below TopOrLeftPartRowCount lie at the top or left, the rest on the opposite
// side, whatever the control's own tab position is.
TcxTabPosition RowPosition(const TcxCustomTabControlViewInfo* AViewInfo, int ARow) {
  const bool horizontal = AViewInfo->TabPosition() == tpTop || AViewInfo->TabPosition() == tpBottom;
  if (ARow < AViewInfo->TopOrLeftPartRowCount()) return horizontal ? tpTop : tpLeft;
  return horizontal ? tpBottom : tpRight;
}
}  // namespace

// Draws one-pixel lines and shrinks R by each, so the order decides who owns the corners. For {0,
// 0, 10, 10} with left then top, the left line is 10 high, the top one starts at x = 1, and R ends
// as {1, 1, 10, 10}. With AClip the drawn lines also leave the clip.
void TcxPCExtraFlatPainter::DrawSideLines(TcxCanvas& ACanvas, RECT& R, std::initializer_list<std::pair<int, TColor>> ALines,
                                          bool AClip) {
  const RECT start = R;
  for (const auto& [side, color] : ALines) {
    switch (side) {
      case sdLeft: ACanvas.FillRect(LeftSide(R), color), ++R.left; break;
      case sdTop: ACanvas.FillRect(TopSide(R), color), ++R.top; break;
      case sdRight: ACanvas.FillRect(RightSide(R), color), --R.right; break;
      default: ACanvas.FillRect(BottomSide(R), color), --R.bottom; break;
    }
  }
  if (AClip) ExcludeBand(ACanvas, start, R);
}

// Takes the ring between the two rectangles out of the clip. Both calls take over the region they
// are given, so nothing is freed here.
void TcxPCExtraFlatPainter::ExcludeBand(TcxCanvas& ACanvas, const RECT& AOuter, const RECT& AInner) {
  auto band = std::make_unique<TcxRegion>(AOuter);
  band->Combine(new TcxRegion(AInner), roSubtract);
  ACanvas.SetClipRegion(band.release(), roSubtract);
}

// The side that faces the tabs is left open, since the row's edge lines are drawn there; without
// visible tabs the frame is closed on four sides.
void TcxPCExtraFlatPainter::PaintFrameSides(TcxCanvas& ACanvas, TColor ALeftTop, TColor ARightBottom) {
  RECT r;
  GetFrameRect(r);
  if (ViewInfo()->HideTabs() || ViewInfo()->RowCount() == 0) {
    DrawFrameSides(ACanvas, r, ALeftTop, ARightBottom);
    return;
  }
  switch (Position()) {
    case tpTop: DrawSideLines(ACanvas, r, {{sdRight, ARightBottom}, {sdBottom, ARightBottom}, {sdLeft, ALeftTop}}); break;
    case tpBottom: DrawSideLines(ACanvas, r, {{sdRight, ARightBottom}, {sdTop, ALeftTop}, {sdLeft, ALeftTop}}); break;
    case tpLeft: DrawSideLines(ACanvas, r, {{sdBottom, ARightBottom}, {sdRight, ARightBottom}, {sdTop, ALeftTop}}); break;
    case tpRight: DrawSideLines(ACanvas, r, {{sdBottom, ARightBottom}, {sdLeft, ALeftTop}, {sdTop, ALeftTop}}); break;
  }
}

// Draws the three sides of the main tab that face away from the page and takes them out of the
// clip in one go. Without a main tab the control's position decides which side stays open.
void TcxPCExtraFlatPainter::DrawEdgeLinesForPosition(TcxCanvas& ACanvas, const RECT& R, TColor ALight, TColor ADark) {
  const int main = ViewInfo()->MainTabVisibleIndex();
  const TcxTabPosition position = main == -1 ? Position() : GetTabViewInfo(main)->PaintingPosition();
  RECT r = R;
  bool corner = false;
  switch (position) {
    case tpTop: DrawSideLines(ACanvas, r, {{sdLeft, ALight}, {sdTop, ALight}, {sdRight, ADark}}); break;
    case tpBottom:
      DrawSideLines(ACanvas, r, {{sdLeft, ALight}, {sdBottom, ADark}, {sdRight, ADark}});
      corner = true;
      break;
    case tpLeft: DrawSideLines(ACanvas, r, {{sdTop, ALight}, {sdLeft, ALight}, {sdBottom, ADark}}); break;
    case tpRight:
      DrawSideLines(ACanvas, r, {{sdTop, ALight}, {sdRight, ADark}, {sdBottom, ADark}});
      corner = true;
      break;
  }
  // The corner lies on a line already drawn: it is set before the lines leave the clip.
  if (corner) ACanvas.SetPixel(R.left, R.top, ADark);
  ExcludeBand(ACanvas, R, r);
}

// Draws the lines one after another from the page side inwards and shrinks R for each, so the
// first colour lies nearest the page. Reads FRowPosition, which PaintTabs must have set for this
// row.
void TcxPCExtraFlatPainter::DrawRowEdgeLines(TcxCanvas& ACanvas, RECT& R, std::initializer_list<TColor> AColors) {
  for (TColor color : AColors) {
    switch (kPageSide[FRowPosition]) {
      case sdLeft: DrawSideLines(ACanvas, R, {{sdLeft, color}}); break;
      case sdTop: DrawSideLines(ACanvas, R, {{sdTop, color}}); break;
      case sdRight: DrawSideLines(ACanvas, R, {{sdRight, color}}); break;
      default: DrawSideLines(ACanvas, R, {{sdBottom, color}}); break;
    }
  }
}

// Without a main tab no row is the active one.
bool TcxPCExtraFlatPainter::IsActiveTabRow(int ARow) const {
  const int main = ViewInfo()->MainTabVisibleIndex();
  return main != -1 && ViewInfo()->TabViewInfo(main)->VisibleRow() == ARow;
}

// Takes the extent across from the band of the row's first tab and stretches it along the whole
// control, less one pixel at each end when the tabs area is framed: 300 wide gives 1 to 299. A row
// that does not exist gives an empty rectangle.
RECT TcxPCExtraFlatPainter::GetTabRowRect(int ARow) {
  TcxPCLineIndexBoundsArray rows;
  ViewInfo()->InitializeLineBoundsArray(rows);
  if (ARow < 0 || ARow >= int(rows.size())) return {};
  RECT r;
  GetTabBandRect(rows[std::size_t(ARow)].Left, true, r);
  const int framed = IsTabsAreaFramed() ? 1 : 0;
  if (IsHorizontalTabs())
    r.left = framed, r.right = ViewInfo()->Width() - framed;
  else
    r.top = framed, r.bottom = ViewInfo()->Height() - framed;
  return r;
}

// Bars stand only between two neighbours in one row of which neither is the main tab, as the main
// tab has edge lines of its own.
bool TcxPCExtraFlatPainter::NeedsTabSeparatorBar(int ATab) {
  int first = 0, last = -1;
  ViewInfo()->InitializeVisibleTabRange(first, last);
  TcxTabViewInfo* tab = GetTabViewInfo(ATab);
  if (tab->IsMainTab() || ATab >= last) return false;
  TcxTabViewInfo* next = GetTabViewInfo(ATab + 1);
  return !next->IsMainTab() && next->VisibleRow() == tab->VisibleRow();
}

void TcxPCExtraFlatPainter::CalculateFocusedTabFocusRect(RECT& R) {
  const int focused = ViewInfo()->FocusedTabVisibleIndex();
  // No focused tab gives an empty rectangle instead of an index of -1 into the tabs.
  R = focused == -1 ? RECT{} : AddRectOffsets(GetTabViewInfo(focused)->FullRect(), kExtraFlatFocusOffsets[Position()]);
}

// An index of -1 paints the background of a row. Tabs other than the main one get a one-pixel rim
// in the area's colour, so a coloured tab stands apart from its surroundings.
void TcxPCExtraFlatPainter::PaintTabBody(TcxCanvas& ACanvas, const RECT& R, int ATab) {
  RECT inside = R;
  if (ATab != -1 && !GetTabViewInfo(ATab)->IsMainTab()) {
    ACanvas.FrameRect(R, GetTabsAreaColor());
    inside = Inflated(R, -1);
  }
  ACanvas.Brush().SetStyle(TBrushStyle::bsSolid);
  ACanvas.FillRect(inside, ATab == -1 ? GetTabsAreaColor() : GetTabColor(ATab));
}

// Takes back one of the 2 pixels that GetPageClientRectOffset adds for visible tabs, so a framed
// page starts 1 pixel further down and an unframed one 2.
void TcxPCExtraFlatPainter::AdjustPageClientTop(RECT& AOffsets) {
  if (HasFrame() && !ViewInfo()->HideTabs() && ViewInfo()->RowCount() > 0) --AOffsets.top;
}

TColor TcxPCExtraFlatPainter::GetActiveTabColor() {
  const int main = ViewInfo()->MainTabVisibleIndex();
  if (main == -1) return clBtnFace;
  const TColor color = GetTabDefinedColor(main);
  return color == clDefault ? clBtnFace : color;
}

// The two-pixel strip between the tabs and the page, painted in the main tab's colour: a page of
// {0, 30, 200, 150} under top tabs gives {0, 28, 200, 30}. Empty when no tabs are shown.
void TcxPCExtraFlatPainter::GetTabsPageStripRect(RECT& R) {
  R = {};
  if (ViewInfo()->HideTabs() || ViewInfo()->RowCount() == 0) return;
  RECT page;
  CalculatePageClientRect(page);
  const RECT grown = DeflateRectForPosition(page, {0, -2, 0, 0}, Position());
  SubtractRect(&R, &grown, &page);
}

// For a row or an ordinary tab this is the normal rectangle grown by 3 away from the page and by
// the row's edge lines toward it. For the main tab it is the inside of its three edge lines.
void TcxPCExtraFlatPainter::GetTabBandRect(int ATab, bool ARow, RECT& R) {
  TcxTabViewInfo* tab = GetTabViewInfo(ATab);
  const TcxTabPosition position = tab->PaintingPosition();
  if (ARow || !tab->IsMainTab())
    R = DeflateRectForPosition(tab->NormalRect(), {0, -3, 0, -GetRowEdgeWidth()}, position);
  else
    R = ShrinkAwayFromPage(tab->FullRect(), 1, position);
}

TColor TcxPCExtraFlatPainter::GetTabsAreaColor() {
  return ViewInfo()->IsTabsContainer() ? ViewInfo()->Color() : LightButtonFaceColor();
}

void TcxPCExtraFlatPainter::PaintActiveTabEdges(TcxCanvas& ACanvas, const RECT& R) {
  DrawEdgeLinesForPosition(ACanvas, R, clWhite, clBlack);
}

void TcxPCExtraFlatPainter::DrawTabSeparatorBar(TcxCanvas& ACanvas, const RECT& R) {
  ACanvas.FillRect(R, clBtnShadow);
  // The row's background is painted after the bars, so a bar has to leave the clip to survive.
  ACanvas.ExcludeClipRect(R);
}

// Two lines in the page's colour and then one that looks lit on the near side and dark on the far
// side. R comes back smaller by 3, ready for the row's background.
void TcxPCExtraFlatPainter::PaintRowEdge(TcxCanvas& ACanvas, RECT& R, int) {
  const bool nearSide = Position() == tpTop || Position() == tpLeft;
  DrawRowEdgeLines(ACanvas, R, {clBtnFace, clBtnFace, nearSide ? clWhite : clBlack});
}

int TcxPCExtraFlatPainter::MeasureTabNormalWidth(TcxTabViewInfo* ATabViewInfo) {
  return std::max(TcxPCStandardPainter::MeasureTabNormalWidth(ATabViewInfo), GetTabMinWidth(ATabViewInfo->VisibleIndex()));
}

void TcxPCExtraFlatPainter::GetTabRectExtension(int ATab, RECT& AOffsets) {
  // One pixel on each side, which the edge lines of the main tab take up.
  AOffsets = ATab == ViewInfo()->MainTabVisibleIndex() ? RECT{-1, -1, 1, 1} : RECT{};
}

void TcxPCExtraFlatPainter::PaintTabFocusRect(TcxCanvas& ACanvas, int ATab) {
  if (!GetTabViewInfo(ATab)->IsFocused()) return;
  RECT r;
  CalculateFocusedTabFocusRect(r);
  PaintTabFocusFrame(ACanvas, ATab, r);
}

int TcxPCExtraFlatPainter::GetNavigatorButtonsDistance(TcxPCNavigatorButton AKind, TcxPCNavigatorButton AOtherKind) {
  const bool pair = (AKind == nbGoDialog && AOtherKind == nbClose) || (AKind == nbClose && AOtherKind == nbGoDialog);
  return pair ? 0 : 3;
}

int TcxPCExtraFlatPainter::GetNavigatorEndOffset() { return 1 + (IsTabsAreaFramed() ? GetFrameWidth() : 0); }

void TcxPCExtraFlatPainter::GetCloseButtonMargins(int ATab, RECT& AMargins) {
  TcxPCStandardPainter::GetCloseButtonMargins(ATab, AMargins);
  ++AMargins.left;
}

// Visible tabs push the page 2 pixels down for the strip painted by PaintPageClientArea;
// AdjustPageClientTop then corrects for a frame.
void TcxPCExtraFlatPainter::GetPageClientRectOffset(RECT& AOffsets) {
  TcxPCStandardPainter::GetPageClientRectOffset(AOffsets);
  if (!ViewInfo()->HideTabs() && ViewInfo()->RowCount() > 0) AOffsets.top += 2;
  AdjustPageClientTop(AOffsets);
}

TColor TcxPCExtraFlatPainter::GetDefaultPageClientColor() {
  return IsPageActive() ? TcxPCStandardPainter::GetDefaultPageClientColor() : GetBackgroundColor();
}

void TcxPCExtraFlatPainter::GetTabImageOffsets(int ATab, RECT& AOffsets) {
  AOffsets = GetTabViewInfo(ATab)->IsMainTab() ? RECT{3, 0, 0, 0} : RECT{2, 0, 0, 0};
}

void TcxPCExtraFlatPainter::GetTabTextOffsets(int ATab, RECT& AOffsets) {
  TcxTabViewInfo* tab = GetTabViewInfo(ATab);
  const bool active = tab->IsMainTab();
  AOffsets = active ? RECT{6, 2, 3, 0} : RECT{5, 2, 3, 0};
  if (tab->GetRelativeTextRotationAngle() == ra180) AOffsets.top = AOffsets.bottom = 0;
  // With images both looks end up at the same left offset: 6 + 1 for the main tab and 5 + 2 for
  // the others.
  if (GetRotatedImageSize().cx > 0) AOffsets.left += active ? 1 : 2;
}

TColor TcxPCExtraFlatPainter::GetTabColor(int ATab) {
  TcxTabViewInfo* tab = GetTabViewInfo(ATab);
  if (tab->IsHighlighted()) return GetSelectionColor();
  const TColor color = GetTabDefinedColor(ATab);
  if (color != clDefault) return color;
  if (tab->IsMainTab()) return clBtnFace;
  return ViewInfo()->IsTabsContainer() ? ViewInfo()->Color() : LightButtonFaceColor();
}

void TcxPCExtraFlatPainter::GetTabContentOffsets(int ATab, TcxPCDistance& AOffsets) {
  AOffsets = GetTabViewInfo(ATab)->IsMainTab() ? TcxPCDistance{3, 3} : TcxPCDistance{2, 2};
}

// Along the row the gap is the separator's width. Between rows it is the edge lines plus 3, the
// distance by which GetTabBandRect lets a band reach past its tabs. Rotation exchanges the two.
void TcxPCExtraFlatPainter::GetTabsGap(TcxPCDistance& AGap) {
  AGap = {GetTabSeparatorWidth(), GetRowEdgeWidth() + 3};
  if (ViewInfo()->ActuallyRotate()) std::swap(AGap.First, AGap.Second);
}

void TcxPCExtraFlatPainter::CalculateTabsPosition(TcxPCNavigatorButtons AButtons, TcxPCTabsPosition& APosition) {
  const int n = GetNavigatorAreaLength(AButtons);
  RECT m{6, 3, 6, 0};
  // A framed tab area keeps the rows on the page's far side inside the frame
  // too: their bands reach as far beyond them as the near rows' do.
  if (IsTabsAreaFramed()) m.top += GetFrameWidth(), m.bottom = m.top;
  RECT& normal = APosition.NormalTabsRect;
  normal = DeflateRectForPosition(ViewInfo()->ControlBounds(), m, Position());
  // The 12 stands for the margins of 6 at both ends. A control 300 wide with n = 60 gives 228,
  // which is also what remains between 6 and 294 once the navigator is taken off.
  APosition.NormalRowWidth = (IsHorizontalTabs() ? ViewInfo()->Width() : ViewInfo()->Height()) - n - 12;
  const TcxPCNavigatorPosition np = ViewInfo()->NavigatorPosition();
  if (!IsHorizontalTabs())
    (np == npLeftBottom || np == npRightBottom) ? normal.bottom -= n : normal.top += n;
  else
    (np == npRightTop || np == npRightBottom) ? normal.right -= n : normal.left += n;
  // One pixel more on the three sides away from the page, for the main tab's extension.
  APosition.ExtendedTabsRect = DeflateRectForPosition(normal, {-1, -1, -1, 0}, Position());
  APosition.ExtendedTopOrLeftTabsRectBottomOrRightBorderOffset = 0;
  APosition.ExtendedBottomOrRightTabsRectTopOrLeftBorderOffset = 0;
  if (Position() == tpTop || Position() == tpLeft)
    APosition.ExtendedTopOrLeftTabsRectBottomOrRightBorderOffset = 1;
  else
    APosition.ExtendedBottomOrRightTabsRectTopOrLeftBorderOffset = -1;
  TcxPCDistance gap;
  GetTabsGap(gap);
  APosition.MinDistanceBetweenTopOrLeftAndBottomOrRightExtendedTabsRects = gap.Second - 1;
  PlaceNavigatorButtons(AButtons);
}

void TcxPCExtraFlatPainter::CalculateTabsAreaMargins(RECT& AMargins) {
  TcxPCStandardPainter::CalculateTabsAreaMargins(AMargins);
  if (ViewInfo()->IsTabsOnBothSides()) AMargins.bottom += 3;
}

void TcxPCExtraFlatPainter::PaintFrame(TcxCanvas& ACanvas) { PaintFrameSides(ACanvas, clBtnHighlight, clBtnShadow); }

// Works row by row. Tabs and bars are painted first and leave the clip, so the edge lines and the
// row's background, painted afterwards, fill only what is left, including the area behind
// transparent tabs.
void TcxPCExtraFlatPainter::PaintTabs(TcxCanvas& ACanvas) {
  TcxPCLineIndexBoundsArray rows;
  ViewInfo()->InitializeLineBoundsArray(rows);
  TcxPCDistance margins;
  for (int row = 0; row < int(rows.size()); ++row) {
    const TcxPCIndexInterval bounds = rows[std::size_t(row)];
    // Set before anything of the row is drawn, as DrawRowEdgeLines takes the page side from it.
    FRowPosition = RowPosition(ViewInfo(), row);
    RECT r{};
    {
      ACanvas.SaveClipRegion();
      TFinally restoreClip([&] { ACanvas.RestoreClipRegion(); });
      for (int i = bounds.Left; i <= bounds.Right; ++i) {
        PaintTab(ACanvas, i);
        if (!NeedsTabSeparatorBar(i)) continue;
        GetTabSeparatorMargins(margins);
        const RECT full = GetTabViewInfo(i)->FullRect();
        const int w = GetTabSeparatorWidth();
        RECT bar;
        // The bar sits in the gap behind the tab, which is on its left or top when the tabs run
        // that way, and is shortened across by the separator margins.
        if (IsHorizontalTabs())
          bar = ViewInfo()->IsRightToLeftAlignment() ? RECT{full.left - w, 0, full.left, 0} : RECT{full.right, 0, full.right + w, 0},
          bar.top = full.top + margins.First, bar.bottom = full.bottom - margins.Second;
        else
          bar = ViewInfo()->IsBottomToTopAlignment() ? RECT{0, full.top - w, 0, full.top} : RECT{0, full.bottom, 0, full.bottom + w},
          bar.left = full.left + margins.First, bar.right = full.right - margins.Second;
        DrawTabSeparatorBar(ACanvas, bar);
      }
      r = GetTabRowRect(row);
      // A copy, because PaintRowEdge shrinks it; r stays whole for the exclusion at the end.
      RECT edge = r;
      PaintRowEdge(ACanvas, edge, row);
      PaintTabBody(ACanvas, edge, -1);
    }
    // PaintTab left this step out for transparent tabs; now their background is there to draw on.
    for (int i = bounds.Left; i <= bounds.Right; ++i)
      if (IsTabTransparent(i)) DoAfterPaintTab(ACanvas, i);
    // After the restore, so the finished row stays excluded while the next one is painted.
    ACanvas.ExcludeClipRect(r);
  }
}

void TcxPCExtraFlatPainter::RepaintTab(int ATab, int AChange) {
  TcxTabViewInfo* tab = GetTabViewInfo(ATab);
  if (AChange == tpcIsMainTab && !tab->IsMainTab())
    InvalidateTabsPart(ATab);
  else
    InvalidateTab(ATab);
  // The strip next to the page carries the main tab's colour, so it has to be repainted with that
  // tab.
  if (tab->IsMainTab()) {
    RECT strip;
    GetTabsPageStripRect(strip);
    ViewInfo()->InvalidateRect(strip, false);
  }
}

void TcxPCExtraFlatPainter::PaintPageClientArea(TcxCanvas& ACanvas) {
  RECT strip;
  GetTabsPageStripRect(strip);
  if (!IsRectEmpty(&strip)) ACanvas.FillRect(strip, GetActiveTabColor());
  TcxPCStandardPainter::PaintPageClientArea(ACanvas);
}

int TcxPCExtraFlatPainter::CalculateTabNormalHeight() {
  int h = std::max(MeasureTabContentHeight(), GetStandardTabHeight());
  const int imageHeight = GetImageSize().cy;
  if (ViewInfo()->ActuallyRotate() && imageHeight > 0 && (h - imageHeight) % 2 != 0) ++h;
  // The default height counts 4 less here, and only if that is at least 17 and above the measured
  // height: 25 gives 21, while 20 gives 16 and is ignored.
  const int d = ViewInfo()->TabsViewInfo()->GetTabDefaultHeight() - 4;
  if (d >= 17 && d > h) h = d;
  if (ViewInfo()->HasTabCloseButtons()) h = std::max(h, GetCloseButtonAreaHeight(-1));
  return h;
}

void TcxPCExtraFlatPainter::GetNavigatorGlyphParams(TcxPCNavigatorButton AKind, TcxPCNavigatorButtonState AState,
                                                    TcxPCNavigatorGlyphParams& AParams) {
  TcxPCStandardPainter::GetNavigatorGlyphParams(AKind, AState, AParams);
  // Kept true so that the glyph is drawn once and not engraved; a disabled button is told apart by
  // the thin form and its lighter fill.
  AParams.Enabled = true;
  AParams.Thin = AKind == nbClose || !ViewInfo()->IsEnabled() || AState == nbsDisabled;
  if (AParams.Thin) AParams.FillColor = LightButtonFaceColor();
}

TColor TcxPCExtraFlatPainter::GetNavigatorButtonColor(TcxPCNavigatorButtonState AState) {
  return AState == nbsPressed || AState == nbsHotTrack ? clBtnFace : GetTabsAreaColor();
}

TColor TcxPCExtraFlatPainter::GetNavigatorGlyphColor(TcxPCNavigatorButtonState AState) {
  if (!ViewInfo()->IsEnabled() || AState == nbsDisabled) return clBtnShadow;
  return AState == nbsPressed ? clBtnHighlight : clBtnText;
}

void TcxPCExtraFlatPainter::GetNavigatorGlyphPosition(const RECT&, TcxPCNavigatorButton AKind, POINT& APoint,
                                                      TcxPCNavigatorButtonState AState) {
  static constexpr POINT kArrows[4] = {{2, 5}, {2, 3}, {5, 2}, {3, 2}};
  switch (AKind) {
    // Only the go-dialog arrow moves when pressed; the other glyphs keep their corner.
    case nbGoDialog: APoint = {3, AState == nbsPressed ? 5 : 4}; break;
    case nbClose: APoint = IsHorizontalTabs() ? POINT{2, 3} : POINT{3, 2}; break;
    default: APoint = kArrows[GetArrowDirection(AKind)]; break;
  }
}

void TcxPCExtraFlatPainter::PaintNavigatorButtonFrame(TcxCanvas& ACanvas, RECT& R, TcxPCNavigatorButtonState AState) {
  // A button at rest has no frame, and R stays whole, so the fill covers the entire button.
  if (AState != nbsPressed && AState != nbsHotTrack) return;
  Draw3DFrame(ACanvas, R, true, AState == nbsPressed);
  InflateRect(&R, -1, -1);
}

void TcxPCExtraFlatPainter::PaintTabShape(TcxCanvas& ACanvas, int ATab) {
  TcxTabViewInfo* tab = GetTabViewInfo(ATab);
  // The edge lines take themselves out of the clip, which keeps the body painted next from
  // covering them.
  if (tab->IsMainTab()) PaintActiveTabEdges(ACanvas, tab->FullRect());
  // A transparent tab gets no body; its row's background shows in its place.
  if (!IsTabTransparent(ATab)) PaintTabBody(ACanvas, tab->FullRect(), ATab);
}

// ---- TcxPCUltraFlatPainter

void TcxPCUltraFlatPainter::GetNavigatorGlyphParams(TcxPCNavigatorButton AKind, TcxPCNavigatorButtonState AState,
                                                    TcxPCNavigatorGlyphParams& AParams) {
  TcxPCExtraFlatPainter::GetNavigatorGlyphParams(AKind, AState, AParams);
  // Only a disabled control gives the engraved glyph. A single disabled button is drawn once, in
  // the disabled colour.
  AParams.Enabled = ViewInfo()->IsEnabled();
  AParams.Thin = AKind == nbClose;
  // Makes the glyph solid, replacing the lighter fill the inherited step chooses for thin glyphs.
  AParams.FillColor = AParams.LineColor;
}

TColor TcxPCUltraFlatPainter::GetNavigatorButtonColor(TcxPCNavigatorButtonState AState) {
  switch (AState) {
    case nbsHotTrack: return clBtnFace;
    case nbsPressed: return clBtnShadow;
    default: return LightButtonFaceColor();
  }
}

void TcxPCUltraFlatPainter::GetNavigatorGlyphPosition(const RECT& R, TcxPCNavigatorButton AKind, POINT& APoint,
                                                      TcxPCNavigatorButtonState AState) {
  GetCenteredGlyphPosition(R, AKind, APoint, AState);
}

int TcxPCUltraFlatPainter::GetNavigatorButtonLength(TcxPCNavigatorButton AKind) {
  static constexpr int kLengths[4] = {15, 15, 11, 14};
  return kLengths[AKind];
}

int TcxPCUltraFlatPainter::GetNavigatorButtonsDistance(TcxPCNavigatorButton AKind, TcxPCNavigatorButton AOtherKind) {
  return AKind == nbClose || AOtherKind == nbClose ? 3 : 1;
}

void TcxPCUltraFlatPainter::PaintNavigatorButtonFrame(TcxCanvas& ACanvas, RECT& R, TcxPCNavigatorButtonState AState) {
  ACanvas.FrameRect(R, AState == nbsPressed || AState == nbsHotTrack ? clBlack : clBtnShadow);
  InflateRect(&R, -1, -1);
}

// One pixel in on the three outer sides, following the focused tab's own painting position, which
// on the far side differs from the control's.
void TcxPCUltraFlatPainter::CalculateFocusedTabFocusRect(RECT& R) {
  const int focused = ViewInfo()->FocusedTabVisibleIndex();
  R = focused == -1 ? RECT{}
                    : ShrinkAwayFromPage(GetTabViewInfo(focused)->FullRect(), 1, GetTabViewInfo(focused)->PaintingPosition());
}

void TcxPCUltraFlatPainter::PaintFrame(TcxCanvas& ACanvas) { PaintFrameSides(ACanvas, clBtnShadow, clBtnShadow); }

void TcxPCUltraFlatPainter::PaintActiveTabEdges(TcxCanvas& ACanvas, const RECT& R) {
  DrawEdgeLinesForPosition(ACanvas, R, clBlack, clBlack);
}

void TcxPCUltraFlatPainter::PaintRowEdge(TcxCanvas& ACanvas, RECT& R, int ARow) {
  // Colours run from the page inwards. In the main tab's row the black line lies next to the tabs,
  // in other rows it lies in the middle of the three.
  if (IsActiveTabRow(ARow))
    DrawRowEdgeLines(ACanvas, R, {clBtnFace, clBtnFace, clBlack});
  else
    DrawRowEdgeLines(ACanvas, R, {clBtnFace, clBlack, clBtnFace});
}

// ---- TcxPCOffice11Painter

namespace {
// The Office 2003 scheme colours by role.
enum TOffice11Role : int {
  // The values are the indexes passed to Office11SchemeColor, so they cannot be renumbered.
  o11Band1 = 1, o11Band2 = 2, o11SeparatorDark = 15, o11SeparatorLight = 16, o11Frame = 22, o11Selected1 = 23,
  o11Selected2 = 24, o11Pressed1 = 25, o11Pressed2 = 26, o11Text = 31, o11DisabledText = 32
};
TColor Office11(TOffice11Role ARole) { return Office11SchemeColor(ARole); }
TColor HalfBlend(TColor A, TColor B) { return BlendColorsByPercent(A, B, 50); }
}  // namespace

TColor TcxPCOffice11Painter::GetOffice11FrameColor() { return Office11(o11Frame); }

TColor TcxPCOffice11Painter::GetDefaultPageClientColor() { return HalfBlend(Office11(o11Band1), Office11(o11Band2)); }

// Tells whether, without a frame, there are also rows on the side opposite the control's tab
// position. For tabs on top or left that means rows beyond the first part, for the other two a
// first part that is not empty.
bool TcxPCOffice11Painter::HasUnframedSecondTabPart() {
  if (HasFrame()) return false;
  const int part = ViewInfo()->TopOrLeftPartRowCount();
  return Position() == tpTop || Position() == tpLeft ? part != ViewInfo()->RowCount() : part > 0;
}

void TcxPCOffice11Painter::GetPageClientRectOffset(RECT& AOffsets) {
  TcxPCUltraFlatPainter::GetPageClientRectOffset(AOffsets);
  // Makes room for the frame-coloured line that PaintPageClientArea draws on that far side.
  if (HasUnframedSecondTabPart()) ++AOffsets.bottom;
}

bool TcxPCOffice11Painter::IsClientAreaGradient() {
  const TcxPCOptions both = PCOptions({pcoGradient, pcoGradientClientArea});
  // Both bits have to be set; comparing with the mask keeps a single one of them from passing.
  return (ViewInfo()->Options() & both) == both;
}

void TcxPCOffice11Painter::PaintPageClientBackground(TcxCanvas& ACanvas) {
  // A page colour taken from the active tab goes before the gradient.
  if (IsActivePageColorUsed() || !IsClientAreaGradient()) {
    TcxPCUltraFlatPainter::PaintPageClientBackground(ACanvas);
    return;
  }
  RECT r;
  CalculatePageClientRect(r);
  FillGradientRect(ACanvas.Handle(), r, Office11(o11Band1), Office11(o11Band2), !IsHorizontalTabs());
}

TcxCustomLookAndFeelPainter* TcxPCOffice11Painter::GetLookAndFeelPainter() {
  return RegisteredLookAndFeelPainter(lfsOffice11);
}

// May return clDefault, unlike the other painters' versions. That is the sign for a gradient body
// and, for ordinary tabs, for being transparent.
TColor TcxPCOffice11Painter::GetTabColor(int ATab) {
  return GetTabViewInfo(ATab)->IsHighlighted() ? GetSelectionColor() : GetTabDefinedColor(ATab);
}

// Ordinary tabs without a colour of their own let the row's gradient through, so PaintTab
// postpones their after-paint step.
bool TcxPCOffice11Painter::IsTabTransparent(int ATab) {
  return !GetTabViewInfo(ATab)->IsMainTab() && GetTabColor(ATab) == clDefault;
}

// An index of -1 asks for the row's own colours. Without the gradient option both results are the
// same half blend, so FillGradientRect produces a flat fill and callers need no second path.
void TcxPCOffice11Painter::GetOffice11GradientColors(int ATab, bool AReverse, TColor& AColor1, TColor& AColor2) {
  if (ATab != -1 && GetTabViewInfo(ATab)->IsMainTab())
    AColor1 = Office11(o11Selected1), AColor2 = Office11(o11Selected2);
  else
    AColor1 = Office11(o11Band1), AColor2 = Office11(o11Band2);
  if (!HasGradientOption())
    AColor1 = AColor2 = HalfBlend(AColor1, AColor2);
  else if (AReverse)
    std::swap(AColor1, AColor2);
}

void TcxPCOffice11Painter::PaintGradientTabBody(TcxCanvas& ACanvas, const RECT& R, bool AReverse, int ATab) {
  TColor c1, c2;
  GetOffice11GradientColors(ATab, AReverse, c1, c2);
  // Only tabs with a colour of their own get a solid body; the gradient covers rows and uncoloured
  // tabs.
  if (ATab == -1 || GetTabColor(ATab) == clDefault) {
    FillGradientRect(ACanvas.Handle(), R, c1, c2, !IsHorizontalTabs());
    return;
  }
  RECT r = R;
  TcxTabViewInfo* tab = GetTabViewInfo(ATab);
  if (!tab->IsMainTab()) {
    // The page side keeps a line of the row's gradient.
    switch (tab->PaintingPosition()) {
      case tpTop: DrawSideLines(ACanvas, r, {{sdBottom, c2}}); break;
      case tpBottom: DrawSideLines(ACanvas, r, {{sdTop, c1}}); break;
      case tpLeft: DrawSideLines(ACanvas, r, {{sdRight, c2}}); break;
      case tpRight: DrawSideLines(ACanvas, r, {{sdLeft, c1}}); break;
    }
  }
  ACanvas.Brush().SetStyle(TBrushStyle::bsSolid);
  ACanvas.FillRect(r, GetTabColor(ATab));
}

// Lays the gradient over the tab's whole band, less the row's edge lines, and clips it to R. The
// buffered piece therefore continues the gradient that the row shows around the tab.
void TcxPCOffice11Painter::PaintTabBackground(TcxCanvas& ACanvas, const RECT& R, int ATab, TColor) {
  RECT r;
  GetTabBandRect(ATab, false, r);
  r = DeflateRectForPosition(r, {0, 0, 0, GetRowEdgeWidth()}, GetTabViewInfo(ATab)->PaintingPosition());
  ACanvas.SaveClipRegion();
  TFinally restoreClip([&] { ACanvas.RestoreClipRegion(); });
  ACanvas.IntersectClipRect(R);
  PaintGradientTabBody(ACanvas, r, false, ATab);
}

void TcxPCOffice11Painter::PaintPageClientArea(TcxCanvas& ACanvas) {
  if (HasUnframedSecondTabPart()) {
    RECT page;
    CalculatePageClientRect(page);
    // One pixel longer on the side away from the tabs; what it has beyond the page is the line to
    // draw.
    const RECT longer = DeflateRectForPosition(page, {0, 0, 0, -1}, Position());
    RECT line;
    SubtractRect(&line, &longer, &page);
    ACanvas.FillRect(line, GetOffice11FrameColor());
  }
  TcxPCUltraFlatPainter::PaintPageClientArea(ACanvas);
}

TColor TcxPCOffice11Painter::GetNavigatorGlyphColor(TcxPCNavigatorButtonState AState) {
  return Office11(AState == nbsDisabled ? o11DisabledText : o11Text);
}

void TcxPCOffice11Painter::FillNavigatorButton(TcxCanvas& ACanvas, const RECT& R, TcxPCNavigatorButtonState AState) {
  // False means the button does not show; then no clip was set and none may be restored.
  if (!ClipToRect(ACanvas, R)) return;
  TFinally restoreClip([&] { RestoreClip(ACanvas); });
  // The button shows the part of the first row's gradient that lies under it.
  const RECT row = GetTabRowRect(0);
  TColor c1, c2;
  switch (AState) {
    case nbsHotTrack: c1 = Office11(o11Selected1), c2 = Office11(o11Selected2); break;
    case nbsPressed: c1 = Office11(o11Pressed1), c2 = Office11(o11Pressed2); break;
    default:
      // A button at rest repeats the row's background. The guard above restores the clip on this
      // early return too.
      PaintTabBody(ACanvas, row, -1);
      return;
  }
  if (!HasGradientOption()) c1 = c2 = HalfBlend(c1, c2);
  FillGradientRect(ACanvas.Handle(), row, c1, c2, !IsHorizontalTabs());
}

void TcxPCOffice11Painter::PaintNavigatorButtonFrame(TcxCanvas& ACanvas, RECT& R, TcxPCNavigatorButtonState AState) {
  const bool disabled = !ViewInfo()->IsEnabled() || AState == nbsDisabled;
  ACanvas.FrameRect(R, disabled ? Office11(o11DisabledText) : GetOffice11FrameColor());
  InflateRect(&R, -1, -1);
}

void TcxPCOffice11Painter::PaintFrame(TcxCanvas& ACanvas) {
  RECT r;
  CalculatePageClientRect(r);
  // Lies just outside the page's client rectangle, so the page never covers it.
  ACanvas.FrameRect(Inflated(r, 1), GetOffice11FrameColor());
}

void TcxPCOffice11Painter::CalculateFocusedTabFocusRect(RECT& R) { TcxPCUltraFlatPainter::CalculateFocusedTabFocusRect(R); }

void TcxPCOffice11Painter::GetTabSeparatorMargins(TcxPCDistance& AMargins) {
  AMargins = Position() == tpTop || Position() == tpLeft ? TcxPCDistance{0, 2} : TcxPCDistance{3, -1};
}

void TcxPCOffice11Painter::PaintTabBody(TcxCanvas& ACanvas, const RECT& R, int ATab) {
  PaintGradientTabBody(ACanvas, R, false, ATab);
}

TColor TcxPCOffice11Painter::GetActiveTabColor() {
  const int main = ViewInfo()->MainTabVisibleIndex();
  if (main != -1) {
    const TColor color = GetTabDefinedColor(main);
    if (color != clDefault) return color;
  }
  if (!HasGradientOption()) return HalfBlend(Office11(o11Selected1), Office11(o11Selected2));
  // The strip beside the page takes the gradient's end that faces the page: the second colour for
  // tabs on top or left, the first for the other two.
  return Position() == tpTop || Position() == tpLeft ? Office11(o11Selected2) : Office11(o11Selected1);
}

void TcxPCOffice11Painter::GetTabsPageStripRect(RECT& R) {
  R = {};
  if (ViewInfo()->HideTabs() || ViewInfo()->RowCount() == 0) return;
  RECT frame;
  GetFrameRect(frame);
  switch (Position()) {
    case tpTop: R = {frame.left, frame.top, frame.right, frame.top + 2}; break;
    case tpBottom: R = {frame.left, frame.bottom - 2, frame.right, frame.bottom}; break;
    case tpLeft: R = {frame.left, frame.top, frame.left + 2, frame.bottom}; break;
    case tpRight: R = {frame.right - 2, frame.top, frame.right, frame.bottom}; break;
  }
}

void TcxPCOffice11Painter::PaintActiveTabEdges(TcxCanvas& ACanvas, const RECT& R) {
  DrawEdgeLinesForPosition(ACanvas, R, GetOffice11FrameColor(), GetOffice11FrameColor());
}

// Two bars set off by one pixel each way. For {100, 2, 102, 20} the dark one is {100, 2, 101, 19}
// and the light one {101, 3, 102, 20}.
void TcxPCOffice11Painter::DrawTabSeparatorBar(TcxCanvas& ACanvas, const RECT& R) {
  RECT dark{R.left, R.top, R.right - 1, R.bottom - 1};
  ACanvas.FillRect(dark, Office11(o11SeparatorDark));
  // Taken out of the clip so that neither the light bar nor the row's background can cover it.
  ACanvas.ExcludeClipRect(dark);
  OffsetRect(&dark, 1, 1);
  ACanvas.FillRect(dark, Office11(o11SeparatorLight));
  ACanvas.ExcludeClipRect(dark);
}

void TcxPCOffice11Painter::PaintRowEdge(TcxCanvas& ACanvas, RECT& R, int) {
  DrawRowEdgeLines(ACanvas, R, {GetOffice11FrameColor()});
}

// ---- TcxPCSlantedPainter

namespace {
// Names the eight directions around an outline, clockwise from the left side. The values index the
// two tables below, so their order is fixed.
enum TLinePosition : int { lpL, lpLT, lpT, lpRT, lpR, lpRB, lpB, lpLB };

// A tab's size along and across its row.
SIZE RectSizeForPosition(const RECT& R, TcxTabPosition APosition) {
  // For vertical positions the height is the length along the row.
  const int w = R.right - R.left, h = R.bottom - R.top;
  return IsVerticalPosition(APosition) ? SIZE{h, w} : SIZE{w, h};
}

int SlantCount(TcxTabSlantPositions APositions) { return int((APositions >> spLeft) & 1) + int((APositions >> spRight) & 1); }
bool HasSlant(TcxTabSlantPositions APositions, TcxTabSlantPosition APosition) { return (APositions >> APosition) & 1; }

// Line positions of a top tab's outline turned to the painting position.
constexpr TLinePosition kOrientedLinePositions[4][8] = {
    {lpL, lpLT, lpT, lpRT, lpR, lpRB, lpB, lpLB},
    {lpL, lpLB, lpB, lpRB, lpR, lpRB, lpB, lpLB},
    {lpB, lpLB, lpL, lpLT, lpT, lpRB, lpB, lpLB},
    {lpB, lpRB, lpR, lpRT, lpT, lpRB, lpB, lpLB}};
// How the last outline point is pushed out by the last segment's position.
constexpr POINT kOutlineExtension[8] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};

std::unique_ptr<TcxRegion> CreateOutlineRegion(std::vector<POINT> APoints, std::vector<int> APositions, const RECT& ARect,
                                               TcxTabPosition APosition, bool AForPaint) {
  // Makes a region from an outline written for a top tab: turn the points, name the segments anew
  // for the real position, then shift single segments by a pixel to fit how GDI fills polygons.
  // There has to be one more point than positions.
  for (POINT& p : APoints) TcxPCCustomPainter::RotatePointInRect(ARect, p, APosition);
  // Points and positions are reversed together, so that position i still describes the segment
  // from point i to point i + 1.
  if (APosition == tpBottom || APosition == tpRight) {
    std::reverse(APoints.begin(), APoints.end());
    std::reverse(APositions.begin(), APositions.end());
  }
  for (int& position : APositions) position = kOrientedLinePositions[APosition][position];
  if (!APositions.empty()) {
    // Moves the last point one pixel on in the direction in which the last segment runs, so the
    // region includes the outline's end.
    const POINT d = kOutlineExtension[APositions.back()];
    APoints.back().x += d.x, APoints.back().y += d.y;
    if (APosition == tpLeft && APositions.front() == lpLB) ++APoints.front().x, ++APoints.front().y;
  }
  // Its bool result is also added to coordinates below as 0 or 1.
  auto used = [&](int APos) { return std::find(APositions.begin(), APositions.end(), APos) != APositions.end(); };
  for (std::size_t i = 0; i < APositions.size(); ++i) {
    POINT& s = APoints[i];
    POINT& e = APoints[i + 1];
    const int position = APositions[i];
    // GDI leaves the right and bottom edge pixels out of a polygon region. For painting, the left
    // and top segments move in by one so that the outline stays uncovered on every side. For
    // clipping, the right and bottom segments move out by one so that the outline is included.
    if (AForPaint) {
      switch (position) {
        case lpL: ++s.x, ++e.x, s.y += used(lpLB), e.y -= used(lpLT); break;
        // For a diagonal, the axis to shift depends on which neighbouring segment exists, so that
        // the two still meet.
        case lpLT: (used(lpL) ? s.y : s.x) += 1, (used(lpT) ? e.x : e.y) += 1; break;
        case lpT: ++s.y, ++e.y, s.x -= used(lpLT), e.x += used(lpRT); break;
        case lpLB: used(lpB) ? ++s.x : --s.y, used(lpL) ? --e.y : ++e.x; break;
        default: break;
      }
    } else {
      switch (position) {
        case lpRT: used(lpT) ? ++s.x : --s.y, used(lpR) ? --e.y : ++e.x; break;
        case lpR: ++s.x, ++e.x, s.y += used(lpRT), e.y -= used(lpRB); break;
        case lpRB: (used(lpR) ? s.y : s.x) += 1, (used(lpB) ? e.x : e.y) += 1; break;
        case lpB: ++s.y, ++e.y, s.x -= used(lpRB), e.x += used(lpLB); break;
        default: break;
      }
    }
  }
  return std::make_unique<TcxRegion>(CreatePolygonRgn(APoints.data(), int(APoints.size()), WINDING));
}
}  // namespace

bool TcxPCSlantedPainter::IsTabSlantTowardContent(int ATab) {
  if (ATab == -1) return false;
  const int index = GetTabViewInfo(ATab)->PaintingPositionIndex();
  const TcxTabSlantPositions positions = ViewInfo()->TabSlants().Positions();
  return index == 5 || index == 8 ? HasSlant(positions, spLeft) : HasSlant(positions, spRight);
}

// The main tab is filled with its plain colour unless it is hot and the painter wants a gradient
// for that. Other tabs get a gradient, or one colour passed twice when the gradient option is off.
void TcxPCSlantedPainter::FillTabBody(TcxCanvas& ACanvas, const RECT& R, bool AReverse, bool AAcrossRows, int ATab) {
  TcxTabViewInfo* tab = GetTabViewInfo(ATab);
  const bool hotActive = tab->IsMainTab() && tab->IsHotTrack() && IsActiveTabHotGradient();
  if (tab->IsMainTab() && !hotActive) {
    ACanvas.FillRect(R, GetTabColor(ATab));
    return;
  }
  TColor c1, c2;
  if (HasGradientOption())
    GetTabGradientColors(ATab, c1, c2);
  else
    c1 = c2 = GetTabColor(ATab);
  // Keeps the lighter end on the side away from the page for tabs at the bottom or right.
  if (hotActive && (tab->PaintingPosition() == tpBottom || tab->PaintingPosition() == tpRight)) std::swap(c1, c2);
  if (AReverse) std::swap(c1, c2);
  FillGradientRect(ACanvas.Handle(), R, c1, c2, AAcrossRows);
}

// The one-pixel strip just beyond the tab's page side, where the page's frame line would otherwise
// cut the main tab off.
RECT TcxPCSlantedPainter::GetPageSideStripRect(int ATab) {
  TcxTabViewInfo* tab = GetTabViewInfo(ATab);
  const RECT v = tab->VisibleRect();
  switch (tab->PaintingPosition()) {
    case tpTop: return {v.left, v.bottom, v.right, v.bottom + 1};
    case tpBottom: return {v.left, v.top - 1, v.right, v.top};
    case tpLeft: return {v.right, v.top, v.right + 1, v.bottom};
    default: return {v.left - 1, v.top, v.left, v.bottom};
  }
}

// Opens the main tab to the page by painting the strip in its colour, then closes the strip with a
// frame-coloured pixel at each end that has no overlapping slant.
void TcxPCSlantedPainter::PaintActiveTabBase(TcxCanvas& ACanvas, int ATab) {
  TcxTabViewInfo* tab = GetTabViewInfo(ATab);
  ACanvas.FillRect(GetPageSideStripRect(ATab), GetTabColor(ATab));
  const RECT full = tab->FullRect();
  const SIZE size = RectSizeForPosition(full, tab->PaintingPosition());
  const TcxTabSlantPositions slanted = OverlapSlantSides();
  // Written for a top tab and indexed by the slant position, then turned to the real position in
  // the loop.
  const POINT ends[2] = {{full.left, full.bottom}, {full.left + size.cx - 1, full.bottom}};
  for (TcxTabSlantPosition end : {spLeft, spRight}) {
    if (HasSlant(slanted, end)) continue;
    POINT p = ends[end];
    RotatePointInRect(full, p, tab->PaintingPosition());
    ACanvas.SetPixel(p.x, p.y, GetSlantFrameColor());
  }
}

// A hot tab runs from 20 percent brighter to its own colour, others from 13 percent brighter to 90
// percent of it. A brightness of 50 starts at 60 when hot and at 56.5 otherwise.
void TcxPCSlantedPainter::GetTabGradientColors(int ATab, TColor& AColor1, TColor& AColor2) {
  const TColor c = GetTabColor(ATab);
  if (GetTabViewInfo(ATab)->IsHotTrack()) {
    AColor1 = RaiseColorBrightness(c, 20);
    AColor2 = c;
  } else {
    AColor1 = RaiseColorBrightness(c, 13);
    AColor2 = ScaleColorByPercent(c, 90);
  }
}

int TcxPCSlantedPainter::SlantMinTabWidth() {
  if (ViewInfo()->ActuallyRotate()) return 0;
  const TcxTabSlants& slants = ViewInfo()->TabSlants();
  const int n = SlantCount(slants.Positions());
  if (n == 0) return 8;
  // Two slants with FCutValue = 19 need 38 - 4 + 8 = 42 pixels; one cut corner of 6 with a frame
  // width of 1 needs 6 + 1 + 4 = 11.
  return slants.Kind() == skSlant ? FCutValue * n - 2 * n + 8 : FCutValue * n + GetFrameWidth() * (2 - n) + 4;
}

// Only full slants on upright tabs make neighbours overlap. The result is 0 in other cases, which
// callers take as no overlap at either end.
TcxTabSlantPositions TcxPCSlantedPainter::OverlapSlantSides() {
  const TcxTabSlants& slants = ViewInfo()->TabSlants();
  return slants.Kind() == skSlant && !ViewInfo()->ActuallyRotate() ? slants.Positions() : 0;
}

void TcxPCSlantedPainter::GetTabImageAreaSize(SIZE& ASize) {
  ASize = HasImages() ? SIZE{GetImageAreaWidth(), GetImageAreaHeight()} : SIZE{0, 0};
}

int TcxPCSlantedPainter::GetCutValue() {
  // A slant rises at 45 degrees over the full height, so its run is the height less one: 19 for a
  // tab 20 high.
  return ViewInfo()->TabSlants().Kind() == skSlant ? CalculateTabNormalHeight() - 1 : 6;
}

// Reads the FCutValue stored by PrepareLayout, so it is meaningful only after that has run.
int TcxPCSlantedPainter::GetSlantOffset() const {
  return ViewInfo()->TabSlants().Kind() == skSlant ? FCutValue : 6;
}

// Walks the outline of a top tab from the lower left corner up, across and down, from the corner
// of the full rectangle and its size along and across the row. The callers turn the points to the
// real position. With L = 0, B = 20, w = 80, h = 20 and both slants, the points are (0, 19), (19,
// 0), (60, 0) and (79, 19).
void TcxPCSlantedPainter::BuildTabOutline(int ATab, std::vector<POINT>& APoints, std::vector<int>& ALinePositions) {
  TcxTabViewInfo* tab = GetTabViewInfo(ATab);
  const RECT full = tab->FullRect();
  const SIZE size = RectSizeForPosition(full, tab->PaintingPosition());
  const int L = full.left, B = full.bottom, w = size.cx, h = size.cy;
  const TcxTabSlants& slants = ViewInfo()->TabSlants();
  const bool rotated = ViewInfo()->ActuallyRotate();
  const bool anySet = slants.Positions() != 0;
  APoints.clear();
  ALinePositions.clear();
  auto append = [&](std::initializer_list<POINT> APointsToAdd, std::initializer_list<int> APositions) {
    APoints.insert(APoints.end(), APointsToAdd);
    ALinePositions.insert(ALinePositions.end(), APositions);
  };
  auto applies = [&](TcxTabSlantPosition AEnd) {
    // Rotated tabs ignore full slants but keep cut corners, which have a set size.
    return HasSlant(slants.Positions(), AEnd) && !(rotated && slants.Kind() == skSlant);
  };
  if (applies(spLeft) && slants.Kind() == skSlant)
    append({{L, B - 1}, {L + h - 1, B - h}}, {lpLT});
  else if (applies(spLeft))
    append({{L, B - 1}, {L, B - h + 6}, {L + 6, B - h}}, {lpL, lpLT});
  else if (slants.Kind() == skCutCorner && anySet)
    append({{L, B - 1}, {L, B - h}}, {lpL});
  else
    append({{L, B - 1}, {L, B - h + 2}, {L + 2, B - h}}, {lpL, lpLT});
  // The first position given here, lpT, belongs to the segment that joins the left part's last
  // point to the first one added, so the count stays one below the points.
  if (applies(spRight) && slants.Kind() == skSlant)
    append({{L + w - h, B - h}, {L + w - 1, B - 1}}, {lpT, lpRT});
  else if (applies(spRight))
    append({{L + w - 7, B - h}, {L + w - 1, B - h + 6}, {L + w - 1, B - 1}}, {lpT, lpRT, lpR});
  else if (slants.Kind() == skCutCorner && anySet)
    append({{L + w - 1, B - h}, {L + w - 1, B - 1}}, {lpT, lpR});
  else
    append({{L + w - 3, B - h}, {L + w - 1, B - h + 2}, {L + w - 1, B - 1}}, {lpT, lpRT, lpR});
}

std::unique_ptr<TcxRegion> TcxPCSlantedPainter::CreateTabRegion(TcxCanvas&, int ATab, bool AForPaint) {
  std::vector<POINT> points;
  std::vector<int> positions;
  BuildTabOutline(ATab, points, positions);
  TcxTabViewInfo* tab = GetTabViewInfo(ATab);
  return CreateOutlineRegion(points, positions, tab->FullRect(), tab->PaintingPosition(), AForPaint);
}

// Strokes the same points that CreateTabRegion uses, so line and region always describe one shape.
void TcxPCSlantedPainter::PaintTabOutlineLines(TcxCanvas& ACanvas, int ATab, const RECT& R) {
  std::vector<POINT> points;
  std::vector<int> positions;
  BuildTabOutline(ATab, points, positions);
  DrawRotatedLines(ACanvas, R, GetSlantFrameColor(), GetTabViewInfo(ATab)->PaintingPosition(), int(points.size()) - 1,
                   points.data());
}

// A band in the highlight colour along the outer side of hot and main tabs, as thick as the frame
// width plus 3. It leaves the clip so that the body fill following it does not cover it.
void TcxPCSlantedPainter::PaintTabAccent(TcxCanvas& ACanvas, int ATab) {
  TcxTabViewInfo* tab = GetTabViewInfo(ATab);
  if (!tab->IsHotTrack() && !tab->IsMainTab()) return;
  const RECT full = tab->FullRect();
  const RECT inner = DeflateRectForPosition(full, {0, GetFrameWidth() + 3, 0, 0}, tab->PaintingPosition());
  RECT strip;
  SubtractRect(&strip, &full, &inner);
  ACanvas.FillRect(strip, clHighlight);
  ACanvas.ExcludeClipRect(strip);
}

int TcxPCSlantedPainter::MeasureTabNormalWidth(TcxTabViewInfo* ATabViewInfo) {
  return std::max(TcxPCStandardPainter::MeasureTabNormalWidth(ATabViewInfo), GetTabMinWidth(ATabViewInfo->VisibleIndex()));
}

void TcxPCSlantedPainter::PaintTabFocusRect(TcxCanvas& ACanvas, int ATab) {
  TcxTabViewInfo* tab = GetTabViewInfo(ATab);
  RECT r = tab->TextRect();
  // Without text there is nothing to put a focus frame around.
  if (IsRectEmpty(&r)) return;
  // Leaves 3 pixels along the text and 2 across it, so the amounts change places with the text's
  // direction.
  switch (ViewInfo()->GetTextRotationAngle()) {
    case ra0: InflateRect(&r, 3, 2); break;
    case raPlus90: case raMinus90: InflateRect(&r, 2, 3); break;
    default: break;
  }
  ACanvas.Brush().SetColor(GetTabColor(ATab));
  PaintTabFocusFrame(ACanvas, ATab, r);
}

int TcxPCSlantedPainter::GetNavigatorButtonsDistance(TcxPCNavigatorButton AKind, TcxPCNavigatorButton AOtherKind) {
  return AKind == nbClose || AOtherKind == nbClose ? 3 : 1;
}

int TcxPCSlantedPainter::GetNavigatorEdgeOffset() { return ViewInfo()->IsTabsContainer() ? 2 : 1; }
int TcxPCSlantedPainter::GetNavigatorEndOffset() { return ViewInfo()->IsTabsContainer() ? 2 : 0; }

TColor TcxPCSlantedPainter::GetPageClientColor() {
  const int main = ViewInfo()->MainTabVisibleIndex();
  // In a tabs container the page takes on the main tab's colour, so the tab and the area below it
  // look like one piece.
  if (ViewInfo()->IsTabsContainer() && main != -1) {
    const TColor color = GetTabDefinedColor(main);
    return color == clDefault ? clBtnFace : color;
  }
  return TcxPCStandardPainter::GetPageClientColor();
}

void TcxPCSlantedPainter::GetPageClientBackgroundRect(RECT& R) {
  TcxPCStandardPainter::GetPageClientBackgroundRect(R);
  if (ViewInfo()->IsTabsContainer()) R = DeflateRectForPosition(R, {0, -2, 0, 0}, Position());
}

// Adds 2 for a container and 1 for the frame line when there is no frame, so a frameless container
// gets 3. With tabs on both sides the far side gets its line too.
void TcxPCSlantedPainter::GetPageClientRectOffset(RECT& AOffsets) {
  TcxPCStandardPainter::GetPageClientRectOffset(AOffsets);
  const bool tabsShown = !ViewInfo()->HideTabs() && ViewInfo()->RowCount() > 0;
  if (!tabsShown) return;
  if (ViewInfo()->IsTabsContainer()) AOffsets.top += 2;
  if (!HasFrame()) {
    ++AOffsets.top;
    if (ViewInfo()->IsTabsOnBothSides()) ++AOffsets.bottom;
  }
}

void TcxPCSlantedPainter::GetTabImageOffsets(int, RECT& AOffsets) {
  const int w = GetFrameWidth();
  if (!ViewInfo()->ActuallyRotate()) {
    AOffsets = {0, w + 3, 0, 1};
    return;
  }
  const TcxTabSlants& slants = ViewInfo()->TabSlants();
  // Rotated tabs with cut corners keep one pixel more on both sides of the image.
  const int v = slants.Kind() == skCutCorner && slants.Positions() != 0 ? w + 2 : w + 1;
  AOffsets = {0, v, 0, v};
}

void TcxPCSlantedPainter::GetTabTextOffsets(int, RECT& AOffsets) {
  const int w = GetFrameWidth();
  AOffsets = ViewInfo()->ActuallyRotate() ? RECT{0, w + 3, 0, w + 1} : RECT{0, w + 4, 0, 1};
}

TColor TcxPCSlantedPainter::GetTabColor(int ATab) {
  if (GetTabViewInfo(ATab)->IsHighlighted()) return GetSelectionColor();
  const TColor color = GetTabDefinedColor(ATab);
  if (color != clDefault) return color;
  return ViewInfo()->IsTabsContainer() ? clBtnFace : ViewInfo()->Color();
}

// The region of the outline cut to what is visible. The strip toward the page lies outside the
// visible rectangle, so it has to be added after the intersection.
std::unique_ptr<TcxRegion> TcxPCSlantedPainter::GetTabClipRegion(TcxCanvas& ACanvas, int ATab) {
  TcxTabViewInfo* tab = GetTabViewInfo(ATab);
  std::unique_ptr<TcxRegion> region = CreateTabRegion(ACanvas, ATab, false);
  region->Combine(new TcxRegion(tab->VisibleRect()), roIntersect);
  if (tab->IsMainTab()) region->Combine(new TcxRegion(GetPageSideStripRect(ATab)), roAdd);
  return region;
}

// An end with a slant keeps the text clear of the slope, the other end has the frame width plus 2:
// a left slant with FCutValue = 19 and a frame width of 1 gives {19, 3}.
void TcxPCSlantedPainter::GetTabContentOffsets(int ATab, TcxPCDistance& AOffsets) {
  const int w = GetFrameWidth();
  const TcxTabSlants& slants = ViewInfo()->TabSlants();
  if (ViewInfo()->ActuallyRotate()) {
    AOffsets = {2, w + 5 + (slants.Kind() == skCutCorner && slants.Positions() != 0 ? 1 : 0)};
    if (GetTabViewInfo(ATab)->GetRelativeTextRotationAngle() == raMinus90) std::swap(AOffsets.First, AOffsets.Second);
    return;
  }
  AOffsets = {HasSlant(slants.Positions(), spLeft) ? GetSlantOffset() : w + 2,
              HasSlant(slants.Positions(), spRight) ? GetSlantOffset() : w + 2};
  if (ViewInfo()->GetTextRotationAngle() == raMinus90) std::swap(AOffsets.First, AOffsets.Second);
}

void TcxPCSlantedPainter::GetTabsContainerMargins(RECT& AMargins) {
  AMargins = {};
  if (!ViewInfo()->IsTabsContainer()) return;
  AMargins = {0, 2, 0, 0};
  const TcxTabSlantPositions slanted = OverlapSlantSides();
  // For tabs at the bottom or right the margins are turned as well, so the two ends are exchanged
  // beforehand.
  const bool swapEnds = Position() == tpBottom || Position() == tpRight;
  if (HasSlant(slanted, spLeft)) (swapEnds ? AMargins.right : AMargins.left) = 1;
  if (HasSlant(slanted, spRight)) (swapEnds ? AMargins.left : AMargins.right) = 1;
}

void TcxPCSlantedPainter::GetTabsGap(TcxPCDistance& AGap) {
  const TcxTabSlantPositions slanted = OverlapSlantSides();
  // The negative gap lets slopes overlap by half a cut for each slanted end: FCutValue = 19 gives
  // -9 for one slant and -18 for two. Rows overlap by 3.
  AGap = {slanted != 0 ? -(FCutValue / 2) * SlantCount(slanted) : 1, -3};
  if (ViewInfo()->ActuallyRotate()) std::swap(AGap.First, AGap.Second);
}

void TcxPCSlantedPainter::PrepareLayout() {
  TcxPCStandardPainter::PrepareLayout();
  // Stored before tabs are measured and placed, as gaps, offsets and minimum widths read it. It
  // depends on the tab height and so has to be renewed with each layout.
  FCutValue = GetCutValue();
}

// Tests the real shape, since the rectangles of slanted neighbours overlap. Where the next tab is
// the main one and covers the point, the point belongs to that tab. Without a canvas no region can
// be built and the rectangle's answer stands.
bool TcxPCSlantedPainter::IsPointInTab(int ATab, int X, int Y) {
  TcxCanvas* canvas = ViewInfo()->Canvas();
  if (!canvas) return true;
  if (!GetTabClipRegion(*canvas, ATab)->PtInRegion(X, Y)) return false;
  int first = 0, last = -1;
  ViewInfo()->InitializeVisibleTabRange(first, last);
  const int next = ATab + 1;
  if (next <= last && GetTabViewInfo(next)->IsMainTab() && GetTabClipRegion(*canvas, next)->PtInRegion(X, Y))
    return false;
  return true;
}

void TcxPCSlantedPainter::PaintFrame(TcxCanvas& ACanvas) {
  RECT r;
  CalculatePageClientRect(r);
  r = Inflated(r, 1);
  if (ViewInfo()->IsTabsContainer()) r = DeflateRectForPosition(r, {0, -2, 0, 0}, Position());
  ACanvas.FrameRect(r, GetSlantFrameColor());
}

// Paints the row's ordinary tabs, then the line under them. The main tab was painted before and is
// out of the clip, so the line stops at its edges.
void TcxPCSlantedPainter::PaintRowTabs(TcxCanvas& ACanvas, int ARow, int AFirst, int ALast) {
  for (int i = AFirst; i <= ALast; ++i)
    if (!GetTabViewInfo(i)->IsMainTab()) PaintTab(ACanvas, i);
  // The row's base lines.
  RECT r{};
  for (int i = AFirst; i <= ALast; ++i) {
    const RECT v = GetTabViewInfo(i)->VisibleRect();
    // The first rectangle is taken over as it is, and the others widen it to cover the row.
    if (IsRectEmpty(&r))
      r = v;
    else
      UnionRect(&r, &r, &v);
  }
  const int part = ViewInfo()->TopOrLeftPartRowCount();
  // The rows next to the page on either side: with part = 2 these are rows 1 and 2. Their line
  // runs the full length of the control even without slants.
  const bool nearest = ARow == part - 1 || ARow == part;
  const TcxTabSlantPositions slanted = OverlapSlantSides();
  const bool horizontal = IsHorizontalTabs();
  const bool stretchStart = nearest || HasSlant(slanted, spLeft), stretchEnd = nearest || HasSlant(slanted, spRight);
  if (horizontal) {
    if (stretchStart) r.left = 0;
    if (stretchEnd) r.right = ViewInfo()->Width();
  } else {
    // A vertical row starts at the bottom, so its start reaches down to the control's height and
    // its end up to 0.
    if (stretchStart) r.bottom = ViewInfo()->Height();
    if (stretchEnd) r.top = 0;
  }
  const TcxTabPosition position = RowPosition(ViewInfo(), ARow);
  // Starts 3 pixels in from the outer side and reaches 1 beyond the tabs on the page side, where
  // the base line goes.
  r = DeflateRectForPosition(r, {0, 3, 0, -1}, position);
  const bool outermost = (part > 0 && ARow == 0) || (part < ViewInfo()->RowCount() && ARow == ViewInfo()->RowCount() - 1);
  const TColor color = GetSlantFrameColor();
  // A row with another one further out also gets side lines at its slanted ends; an outermost row
  // does not.
  if (!outermost) {
    if (HasSlant(slanted, spLeft)) TcxPCExtraFlatPainter::DrawSideLines(ACanvas, r, {{horizontal ? sdLeft : sdBottom, color}}, true);
    if (HasSlant(slanted, spRight)) TcxPCExtraFlatPainter::DrawSideLines(ACanvas, r, {{horizontal ? sdRight : sdTop, color}}, true);
  }
  TcxPCExtraFlatPainter::DrawSideLines(ACanvas, r, {{kPageSide[position], color}}, true);
}

// Whatever is painted first stays on top, because it leaves the clip. So the main tab comes first,
// then the rows on each side from the page outwards, and nearer rows cover the farther ones they
// overlap.
void TcxPCSlantedPainter::PaintTabs(TcxCanvas& ACanvas) {
  int first = 0, last = -1;
  ViewInfo()->InitializeVisibleTabRange(first, last);
  const int main = ViewInfo()->MainTabVisibleIndex();
  if (main != -1 && main >= first && main <= last) PaintTab(ACanvas, main);
  TcxPCLineIndexBoundsArray rows;
  ViewInfo()->InitializeLineBoundsArray(rows);
  // Held to the number of rows in the array, so neither loop can index past it.
  const int part = std::min<int>(ViewInfo()->TopOrLeftPartRowCount(), int(rows.size()));
  for (int row = part - 1; row >= 0; --row) PaintRowTabs(ACanvas, row, rows[std::size_t(row)].Left, rows[std::size_t(row)].Right);
  for (int row = part; row < int(rows.size()); ++row)
    PaintRowTabs(ACanvas, row, rows[std::size_t(row)].Left, rows[std::size_t(row)].Right);
}

void TcxPCSlantedPainter::PaintTabBackground(TcxCanvas& ACanvas, const RECT& R, int ATab, TColor) {
  ACanvas.SaveClipRegion();
  TFinally restoreClip([&] { ACanvas.RestoreClipRegion(); });
  ACanvas.IntersectClipRect(R);
  // The gradient covers the full tab and is only clipped to R, so a partly visible tab shows the
  // right section of it.
  FillTabBody(ACanvas, GetTabViewInfo(ATab)->FullRect(), false, !IsHorizontalTabs(), ATab);
}

void TcxPCSlantedPainter::GetNavigatorGlyphParams(TcxPCNavigatorButton AKind, TcxPCNavigatorButtonState AState,
                                                  TcxPCNavigatorGlyphParams& AParams) {
  TcxPCStandardPainter::GetNavigatorGlyphParams(AKind, AState, AParams);
  // Keeps the glyph from being engraved; a disabled button shows through the shadow colour from
  // GetNavigatorGlyphColor.
  AParams.Enabled = true;
  AParams.Thin = AKind == nbClose;
}

TColor TcxPCSlantedPainter::GetNavigatorButtonColor(TcxPCNavigatorButtonState AState) {
  switch (AState) {
    case nbsHotTrack: return BlendColorsByPercent(clBtnFace, clWhite, 35);
    case nbsPressed: return BlendColorsByPercent(clBtnFace, clBlack, 90);
    default: return clBtnFace;
  }
}

TColor TcxPCSlantedPainter::GetNavigatorGlyphColor(TcxPCNavigatorButtonState AState) {
  if (!ViewInfo()->IsEnabled() || AState == nbsDisabled) return clBtnShadow;
  return AState == nbsPressed ? BlendColorsByPercent(ViewInfo()->Color(), clWhite, 10) : clBtnText;
}

int TcxPCSlantedPainter::GetNavigatorButtonLength(TcxPCNavigatorButton AKind) {
  static constexpr int kLengths[4] = {17, 17, 13, 16};
  return kLengths[AKind];
}

int TcxPCSlantedPainter::GetTabInnerMargin(int ATab) {
  TcxPCDistance offsets;
  GetTabContentOffsets(ATab, offsets);
  return offsets.First + offsets.Second;
}

// Without the distance between image and text that the standard painter includes;
// MeasureTabCaptionWidth adds it, so a tab with an image but no caption does not get it.
int TcxPCSlantedPainter::GetTabImageAreaLength(int) {
  SIZE size;
  GetTabImageAreaSize(size);
  return size.cx;
}

int TcxPCSlantedPainter::GetTabWidthWithoutText(int ATab) {
  return std::max(TcxPCStandardPainter::GetTabWidthWithoutText(ATab), SlantMinTabWidth());
}

// Leaves one pixel at slanted ends for the side lines drawn by PaintRowTabs. In a vertical row the
// left slant is at the bottom.
void TcxPCSlantedPainter::GetTabsBoundsOffsets(RECT& R) {
  R = {};
  const TcxTabSlantPositions slanted = OverlapSlantSides();
  const bool horizontal = IsHorizontalTabs();
  if (HasSlant(slanted, spLeft)) (horizontal ? R.left : R.bottom) = 1;
  if (HasSlant(slanted, spRight)) (horizontal ? R.right : R.top) = 1;
}

int TcxPCSlantedPainter::MeasureTabCaptionWidth(int ATab) {
  int width = TcxPCStandardPainter::MeasureTabCaptionWidth(ATab);
  if (TabHasImage(ATab) || (HasImages() && ViewInfo()->ActuallyRotate())) width += GetImageTextDistance(ATab);
  return width;
}

// Asks for the offsets with index -1, which works because this painter's versions ignore the
// index. With a frame width of 1 and upright tabs, a caption of 13 needs 13 + 5 + 1 = 19 and an
// image of 16 needs 16 + 4 + 1 = 21, so the result is 21.
int TcxPCSlantedPainter::MeasureTabContentHeight() {
  RECT text, image;
  GetTabTextOffsets(-1, text);
  GetTabImageOffsets(-1, image);
  SIZE imageArea;
  GetTabImageAreaSize(imageArea);
  return std::max<int>(GetMaxCaptionHeight() + text.top + text.bottom, imageArea.cy + image.top + image.bottom);
}

void TcxPCSlantedPainter::PaintNavigatorButtonFrame(TcxCanvas& ACanvas, RECT& R, TcxPCNavigatorButtonState AState) {
  ACanvas.FrameRect(R, AState == nbsPressed || AState == nbsHotTrack ? clBlack : clBtnShadow);
  InflateRect(&R, -1, -1);
}

// The outline is stroked first over the whole tab. The clip then shrinks to the region made for
// painting, which leaves the outline out, and accent and body fill what is inside.
void TcxPCSlantedPainter::PaintTabShape(TcxCanvas& ACanvas, int ATab) {
  TcxTabViewInfo* tab = GetTabViewInfo(ATab);
  const RECT full = tab->FullRect();
  {
    ACanvas.SaveClipRegion();
    TFinally restoreClip([&] { ACanvas.RestoreClipRegion(); });
    PaintTabOutlineLines(ACanvas, ATab, full);
    ACanvas.SetClipRegion(CreateTabRegion(ACanvas, ATab, true).release(), roIntersect);
    PaintTabAccent(ACanvas, ATab);
    FillTabBody(ACanvas, full, false, !IsHorizontalTabs(), ATab);
  }
  // After the restore, because the base strip lies beyond the region used for the body.
  if (tab->IsMainTab()) PaintActiveTabBase(ACanvas, ATab);
}

// ---- TcxPCOneNotePainter

int TcxPCOneNotePainter::GetNavigatorEdgeOffset() { return ViewInfo()->IsTabsContainer() ? 2 : 0; }

void TcxPCOneNotePainter::GetTabContentOffsets(int, TcxPCDistance& AOffsets) {
  // The slope is at the first end, so its distance is the whole cut; the other end needs 4.
  AOffsets = {FCutValue, 4};
  if (ViewInfo()->GetTextRotationAngle() == raMinus90) std::swap(AOffsets.First, AOffsets.Second);
}

void TcxPCOneNotePainter::GetTabsContainerMargins(RECT& AMargins) {
  AMargins = {};
  if (ViewInfo()->IsTabsContainer()) AMargins.top = 2;
}

// Tabs overlap by their slope less 5 pixels: FCutValue = 19 gives -14.
void TcxPCOneNotePainter::GetTabsGap(TcxPCDistance& AGap) { AGap = {5 - FCutValue, -3}; }

void TcxPCOneNotePainter::GetTabsBoundsOffsets(RECT& R) { R = RotateRectForPosition({4, 0, 4, 0}, Position()); }

bool TcxPCOneNotePainter::IsTabSlantTowardContent(int ATab) {
  if (ATab == -1) return false;
  const int index = GetTabViewInfo(ATab)->PaintingPositionIndex();
  return index == 5 || index == 8;
}

// Draws the line on the page side of a tab: in the tab's colour for the main tab, so that it opens
// to the page, and in the frame colour otherwise. The first pixel is a half blend, which softens
// the step to the slope.
void TcxPCOneNotePainter::PaintActiveTabBase(TcxCanvas& ACanvas, int ATab) {
  TcxTabViewInfo* tab = GetTabViewInfo(ATab);
  const TColor c = tab->IsMainTab() ? GetTabColor(ATab) : GetSlantFrameColor();
  const RECT full = tab->FullRect();
  const SIZE size = RectSizeForPosition(full, tab->PaintingPosition());
  const int L = full.left, B = full.bottom, w = size.cx;
  const POINT corner[] = {{L, B}};
  DrawRotatedLines(ACanvas, full, HalfBlend(GetSlantFrameColor(), c), tab->PaintingPosition(), 0, corner);
  const POINT line[] = {{L + 1, B}, {L + w - 1, B}};
  DrawRotatedLines(ACanvas, full, c, tab->PaintingPosition(), 1, line);
}

// Builds the curved shape as a GDI path. For painting the polygon lies inside the outline; for
// clipping it is traced on a rectangle one pixel larger, so that the outline falls within it.
std::unique_ptr<TcxRegion> TcxPCOneNotePainter::CreateTabRegion(TcxCanvas& ACanvas, int ATab, bool AForPaint) {
  TcxTabViewInfo* tab = GetTabViewInfo(ATab);
  const TcxTabPosition position = tab->PaintingPosition();
  RECT r = tab->FullRect();
  std::vector<POINT> points;
  if (AForPaint) {
    // The correction of the rectangle and the three numbers below differ by position, as pixel
    // rounding falls on other sides once the shape is turned.
    switch (position) {
      case tpTop: ++r.top, ++r.bottom; break;
      case tpBottom: ++r.left; break;
      case tpLeft: ++r.top, ++r.left, ++r.right; break;
      case tpRight: ++r.top; break;
    }
    const SIZE size = RectSizeForPosition(r, position);
    const int L = r.left, B = r.bottom, w = size.cx, h = size.cy, R = L + w;
    static constexpr int kShape[4][3] = {{2, 3, 2}, {3, 4, 2}, {2, 3, 2}, {1, 3, 3}};
    const int a = kShape[position][0], b = kShape[position][1], c = kShape[position][2];
    points = {{L + 2, B - 1}, {L + h - a, B - h + b}, {L + h + c, B - h + 1}, {R - 2, B - h + 1}, {R - 2, B - 1}};
  } else {
    r = Inflated(r, 1);
    const SIZE size = RectSizeForPosition(r, position);
    const int L = r.left, B = r.bottom, w = size.cx, h = size.cy;
    switch (position) {
      case tpRight:
        points = {{L - 1, B - 1}, {L - 1, B - 3}, {L + 2, B - 3}, {L + h - 2, B - h + 2},
                  {L + h + 2, B - h}, {L + w - 4, B - h}, {L + w - 1, B - h + 3}, {L + w - 1, B - 1}};
        break;
      case tpLeft:
        points = {{L, B - 2}, {L + 1, B - 2}, {L + h - 3, B - h + 3}, {L + h + 2, B - h},
                  {L + w - 5, B - h}, {L + w - 1, B - h + 4}, {L + w - 1, B - 1}};
        break;
      default:
        points = {{L, B - 2}, {L + 1, B - 2}, {L + h - 3, B - h + 3}, {L + h + 2, B - h},
                  {L + w - 4, B - h}, {L + w - 1, B - h + 3}, {L + w - 1, B - 1}};
        break;
    }
  }
  // The points are written for a top tab up to here; the turn uses the corrected rectangle, not
  // the tab's full one.
  for (POINT& p : points) RotatePointInRect(r, p, position);
  // The path is closed and made a region even when drawing it fails.
  HDC dc = ACanvas.Handle();
  // Between BeginPath and EndPath the Polyline is recorded and not drawn, so nothing shows on the
  // canvas.
  BeginPath(dc);
  Polyline(dc, points.data(), int(points.size()));
  EndPath(dc);
  // In the canvas's own units, as the tab's other regions and its clip take them.
  return ACanvas.PathToRegion();
}

// P is given for a top tab and turned here. The answer is the colour of the tab found at that
// place, or the control's colour where there is none; PaintTabOutlineLines blends its end pixels
// with it.
TColor TcxPCOneNotePainter::GetColorBehindPoint(int ATab, POINT P) {
  TcxTabViewInfo* tab = GetTabViewInfo(ATab);
  RotatePointInRect(tab->FullRect(), P, tab->PaintingPosition());
  const int index = ViewInfo()->VisibleIndexOfTabAt(P.x, P.y);
  return index == -1 ? ViewInfo()->Color() : GetTabColor(index);
}

// Draws an outer line, a lighter line one pixel inside it and a separate colour for the inner
// line's far end. Two pixels of the outer line are blended with what lies behind, which smooths
// the steep slope.
void TcxPCOneNotePainter::PaintTabOutlineLines(TcxCanvas& ACanvas, int ATab, const RECT& R) {
  TcxTabViewInfo* tab = GetTabViewInfo(ATab);
  const TcxTabPosition position = tab->PaintingPosition();
  const TcxOneNoteColors& colors = OneNoteColors();
  const TColor tabColor = GetTabColor(ATab);
  TColor outer, inner, innerRight;
  // Hot tracking is tested first, so a hot main tab also gets the single hot colour for its three
  // lines.
  if (tab->IsHotTrack()) {
    outer = inner = innerRight = colors.HotOutline;
  } else if (tab->IsMainTab()) {
    outer = colors.Frame;
    inner = BlendColorsByPercent(clWhite, tabColor, 60);
    innerRight = BlendColorsByPercent(inner, tabColor, 70);
  } else {
    outer = colors.InactiveOutline;
    inner = HalfBlend(HalfBlend(clWhite, colors.InactiveTint), tabColor);
    innerRight = HalfBlend(colors.InactiveTint, tabColor);
  }
  const SIZE size = RectSizeForPosition(R, position);
  const int L = R.left, B = R.bottom, w = size.cx, h = size.cy;
  auto lines = [&](TColor AColor, std::initializer_list<POINT> APoints) {
    // DrawRotatedLines wants the number of segments, one less than the points; a single point is
    // passed with 0.
    DrawRotatedLines(ACanvas, R, AColor, position, int(APoints.size()) - 1, APoints.begin());
  };
  lines(BlendColorsByPercent(outer, GetColorBehindPoint(ATab, {L - 1, B - 1}), 25), {{L, B - 1}});
  lines(outer, {{L + 1, B - 1}, {L + h - 3, B - h + 3}, {L + h + 2, B - h}, {L + w - 3, B - h}, {L + w - 1, B - h + 2},
                {L + w - 1, B - 1}});
  // Replaces a pixel of the line just drawn, at the bend where the slope meets the top, so it has
  // to come after it.
  lines(BlendColorsByPercent(outer, GetColorBehindPoint(ATab, {L + h + 1, B - h}), 60), {{L + h + 2, B - h}});
  lines(inner, {{L + 2, B - 1}, {L + h - 3, B - h + 4}, {L + h + 2, B - h + 1}, {L + w - 4, B - h + 1}});
  lines(innerRight, {{L + w - 3, B - h + 1}, {L + w - 2, B - h + 2}, {L + w - 2, B - 1}});
}

}  // namespace tvk
