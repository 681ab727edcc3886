/*
 * Measures, places and paints the tabs, navigator buttons, page frame and page client area of a
 * tab control, with one class per look. The standard painter declares the steps of that work as
 * virtual methods, and the styles replace single metrics or drawing steps and inherit the rest.
 * Styles also derive from one another: Flat from Tabs, Office11 from UltraFlat and that from
 * ExtraFlat, OneNote from Slanted, so a change in one class can reach several looks. Questions
 * about a style as a whole are static functions that receive the painter class, so they need no
 * painter object. The platform answers and the OneNote colours are shared by the whole unit and
 * not held per painter.
 */
#pragma once
// The nine tab painter styles that the painters unit registers, with their
// class-level answers (identifier, name, standard style, look-and-feel
// binding), on the two unregistered bases that answer per standard style.
#include "cxLookAndFeelPainters.h"
#include "cxLookAndFeels.h"
#include "cxPCCustomPainter.h"
#include "dxThemeManager.h"

#include <initializer_list>
#include <memory>
#include <vector>

namespace tvk {

// What a navigator glyph is drawn with.
struct TcxPCNavigatorGlyphParams {
  // Both colours start as clDefault, so an override of GetNavigatorGlyphParams that sets neither
  // still hands on a defined value.
  TColor FillColor = clDefault;
  TColor LineColor = clDefault;
  bool Enabled = true;
  bool Thin = false;  // the close cross in its one-pixel form
};

// The platform answers the painters branch on; tests replace them.
struct TcxPCPlatformQueries {
  // Both pointers are null in a fresh struct, and calling through a null function pointer is
  // undefined, so code that fills in its own struct must set the two of them and not just the one
  // it cares about.
  bool (*VistaOrLater)() = nullptr;
  bool (*Win7OrLater)() = nullptr;
};
// The reference is not const: assigning through it changes the answers for the whole unit, so a
// test that replaces them has to put the earlier pointers back.
TcxPCPlatformQueries& cxPCPlatformQueries();

// The button face with each channel raised by 20 (236 and above give 255),
// taken once when the painters unit starts.
TColor LightButtonFaceColor();
// The four OneNote colours, read again on every system palette change.
struct TcxOneNoteColors {
  TColor Frame, InactiveOutline, HotOutline, InactiveTint;
};
// Read the colours at the time of painting, as TcxPCOneNotePainter::GetSlantFrameColor does. A
// colour copied into a painter would go stale at the next palette change.
const TcxOneNoteColors& OneNoteColors();
void PrepareOneNoteColors();
// How many times the OneNote colours were read since the process started.
int OneNoteColorsPreparedCount();
// Whether the painters unit's palette notifier exists (between start and stop).
bool IsPCPaletteNotifierPresent();

// Hue (0..360), saturation and brightness (0..100) in extended precision.
struct TcxHSB {
  // The scales differ: hue is an angle, the other two are percentages. Pure red (255, 0, 0) is {0,
  // 100, 100}, and black has a brightness of 0.
  long double H, S, B;
};
TcxHSB ColorToHSB(TColor AColor);
TColor HSBToColor(const TcxHSB& AHSB);
TColor RaiseColorBrightness(TColor AColor, int APercent);

// Keeps the OneNote colours current.
class TcxPaletteChangedNotifier : public TcxSystemPaletteChangedNotifier {
public:
  TVK_CLASS(TcxPaletteChangedNotifier, TcxSystemPaletteChangedNotifier)
  using Inherited::Inherited;
  void NotifyPaletteChange() override;
};

// The base of the nine styles: navigator buttons, close buttons, the page
// frame, the tab metrics by standard style and buffered tab painting.
class TcxPCStandardPainter : public TcxPCCustomPainter {
public:
  TVK_PC_PAINTER(TcxPCStandardPainter, TcxPCCustomPainter)
  static bool IsStandardStyle(TcxPCPainterClass) { return true; }
  // Self is the class being asked, which may be a derived one. These functions are static, so they
  // must go through Self to reach the derived answer: asked of TcxPCTabsPainter, whose style is
  // tsTabs, this gives true; asked of TcxPCButtonsPainter, whose style is tsButtons, it gives
  // false.
  static bool IsMainTabBoundWithClient(TcxPCPainterClass Self) { return Self->GetStandardStyle() == tsTabs; }
  // The reverse of the test above, as is the next one: a style that is not tsTabs both accepts
  // several selected tabs and lets its tabs be pressed. A new style gets all three answers from
  // the standard style it names, unless it declares its own.
  static bool IsMultiSelectionAccepted(TcxPCPainterClass Self) { return Self->GetStandardStyle() != tsTabs; }
  static bool IsTabPressable(TcxPCPainterClass Self) { return Self->GetStandardStyle() != tsTabs; }

  // ---- New operations, in order
  virtual int MeasureTabWidthFromContent(int ATab);
  // Fills the struct that DrawNavigatorGlyph takes, so a style can change colours or the thin
  // cross here without touching the glyph drawing itself.
  virtual void GetNavigatorGlyphParams(TcxPCNavigatorButton AKind, TcxPCNavigatorButtonState AState,
                                       TcxPCNavigatorGlyphParams& AParams);
  virtual void CalculateNavigatorArea(TcxPCNavigatorButtons AButtons);
  virtual void PlaceNavigatorButtons(TcxPCNavigatorButtons AButtons);
  virtual int GetNavigatorAreaLength(TcxPCNavigatorButtons AButtons);
  virtual TColor GetNavigatorButtonColor(TcxPCNavigatorButtonState AState);
  virtual TColor GetNavigatorGlyphColor(TcxPCNavigatorButtonState AState);
  virtual void GetNavigatorGlyphPosition(const RECT& R, TcxPCNavigatorButton AKind, POINT& APoint,
                                         TcxPCNavigatorButtonState AState);
  // Styles replace this with their own figure, such as 13 in ExtraFlat, 15 in UltraFlat and 17 in
  // Slanted. Flat instead derives its value from that of Tabs.
  virtual int GetNavigatorButtonThickness() { return 20; }
  virtual int GetNavigatorButtonLength(TcxPCNavigatorButton AKind);
  virtual int GetStandardTabHeight();
  virtual int GetTabIndent();
  virtual int GetDefaultMinTabWidth() { return 42; }
  virtual void GetFrameBounds(RECT& R);
  // Room for the frame on two opposite sides. GetFrameWidth is virtual, so the result follows the
  // style: 2 * 2 = 4 with the width given here, 2 * 1 = 2 in ExtraFlat, which overrides the width
  // and not this method.
  virtual int GetMinFrameSize() { return 2 * GetFrameWidth(); }
  virtual int GetTabInnerMargin(int ATab);
  virtual int GetTabImageAreaLength(int ATab);
  virtual int GetTabWidthWithoutText(int ATab);
  // Sets all four sides to zero, so R need not be cleared before the call. An override likewise
  // has to fill every side, because R may arrive with any content.
  virtual void GetTabsBoundsOffsets(RECT& R) { R = {}; }
  virtual int MeasureTabCaptionWidth(int ATab);
  virtual int MeasureTabContentHeight();
  virtual void PaintTabFocusFrame(TcxCanvas& ACanvas, int ATab, const RECT& R);
  virtual void PaintTabBuffered(TcxCanvas& ACanvas, int ATab);
  virtual void FillNavigatorButton(TcxCanvas& ACanvas, const RECT& R, TcxPCNavigatorButtonState AState);
  // R is passed by reference, so an override may move it in past the frame it has drawn. A caller
  // that still needs the full button rectangle must keep a copy.
  virtual void PaintNavigatorButtonFrame(TcxCanvas& ACanvas, RECT& R, TcxPCNavigatorButtonState AState);
  virtual void DrawFrameInRect(TcxCanvas& ACanvas, const RECT& R);
  // Pure virtual, so neither this class nor TcxPCButtonedPainter, which leaves it open, can be
  // created. Flat inherits the shape of Tabs, UltraFlat and Office11 that of ExtraFlat, and
  // OneNote that of Slanted; a change to one of those shapes shows in the derived looks too.
  virtual void PaintTabShape(TcxCanvas& ACanvas, int ATab) = 0;

  // ---- Overrides
  int MeasureTabNormalWidth(TcxTabViewInfo* ATabViewInfo) override;
  // AWidth is both input and result. Styles treat it differently: ExtraFlat adds a fixed amount
  // and Slanted leaves it as it came, so callers cannot assume that the result is a plain lower
  // limit.
  void ApplyMinTabWidth(int& AWidth) override;
  void DrawCloseButtonGlyph(TcxCanvas& ACanvas, const RECT& R, TcxPCNavigatorButtonState AState) override;
  void GetCloseButtonSize(SIZE& ASize) override;
  void GetFrameRect(RECT& R) override;
  void GetTabImageOffsets(int ATab, RECT& AOffsets) override;
  void GetTabTextOffsets(int ATab, RECT& AOffsets) override;
  void GetTabContentOffsets(int ATab, TcxPCDistance& AOffsets) override;
  void GetTabContentOffsetsLongText(int ATab, TcxPCDistance& AOffsets) override;
  void GetTabImageOnlyOffsets(int ATab, TcxPCDistance& AOffsets) override;
  // Other metrics are computed from this value, GetMinFrameSize among them, so overriding it
  // changes more than the line thickness.
  int GetFrameWidth() override { return 2; }
  void GetGoDialogPopupPosition(SIZE AMenuSize, POINT& APoint) override;
  int GetImageTextDistance(int) override { return 6; }
  int GetTabMinWidth(int ATab) override;
  void GetOwnerSizeMetric(TcxPCDistance& AMetric) override { AMetric = {4, 4}; }
  void GetTabsGap(TcxPCDistance& AGap) override;
  void CalculateTabsPosition(TcxPCNavigatorButtons AButtons, TcxPCTabsPosition& APosition) override;
  void DrawTab(TcxCanvas& ACanvas, int ATab) override;
  bool IsTabActiveLook(int ATab) override;
  void PaintNavigatorButton(TcxCanvas& ACanvas, const RECT& R, TcxPCNavigatorButton AKind,
                            TcxPCNavigatorButtonState AState) override;
  void PaintNavigatorButtons(TcxCanvas& ACanvas) override;
  void PaintFrame(TcxCanvas& ACanvas) override;
  void PaintTab(TcxCanvas& ACanvas, int ATab) override;
  void PaintTabs(TcxCanvas& ACanvas) override;
  void InvalidateNavigatorButtons() override;
  void RepaintTab(int ATab, int AChange) override;
  int CalculateTabNormalHeight() override;

  // ---- Shared services
  int GetNavigatorButtonsLength();
  void GetCenteredGlyphPosition(const RECT& R, TcxPCNavigatorButton AKind, POINT& APoint,
                                TcxPCNavigatorButtonState AState);
  // No button rectangle is passed, unlike in GetCenteredGlyphPosition, so the answer cannot follow
  // the button's size. A style that changes its button thickness or length has to check the
  // positions it gets this way.
  void GetFixedGlyphPosition(TcxPCNavigatorButton AKind, POINT& APoint, TcxPCNavigatorButtonState AState);
  SIZE GetGlyphSize(TcxPCNavigatorButton AKind) const;
  TcxArrowDirection GetArrowDirection(TcxPCNavigatorButton AKind) const;
  void DrawNavigatorGlyph(TcxCanvas& ACanvas, TcxPCNavigatorButton AKind, POINT ACorner,
                          const TcxPCNavigatorGlyphParams& AParams);
  static void Draw3DFrame(TcxCanvas& ACanvas, const RECT& R, bool AFlat, bool APressed);
  // One-pixel lines on the four sides: left and top, right and bottom.
  static void DrawFrameSides(TcxCanvas& ACanvas, const RECT& R, TColor ALeftTop, TColor ARightBottom);
  bool IsHorizontalTabs() const;
  TcxTabPosition Position() const;
  bool HasGradientOption() const;
  // Lends the private member by reference: the rectangle seen through it changes when the member
  // does. Copy it if the old value is needed for comparison.
  const RECT& ButtonsRect() const { return FButtonsRect; }

private:
  // This and DrawCloseGlyph are private, so derived styles draw their glyphs through
  // DrawNavigatorGlyph and change the look by way of its parameters.
  void DrawArrowGlyph(TcxCanvas& ACanvas, TcxPCNavigatorButton AKind, POINT ACorner);
  void DrawCloseGlyph(TcxCanvas& ACanvas, POINT ACorner, bool AThin);
  RECT FButtonsRect{};
};

// The base of the two button styles.
class TcxPCButtonedPainter : public TcxPCStandardPainter {
public:
  TVK_PC_PAINTER(TcxPCButtonedPainter, TcxPCStandardPainter)
  explicit TcxPCButtonedPainter(TcxCustomTabControlViewInfo* AViewInfo);
  // The painter owns its brush bitmap through a unique_ptr, so the bitmap goes when the painter
  // does. As the destructor is only declared here, the deletion is compiled where the destructor
  // is defined, and TBitmap must be a complete type there.
  ~TcxPCButtonedPainter() override;
  // The pointer is lent, not given: callers must not delete it or keep it beyond the life of the
  // painter. It is null as long as FMainTabBrushBitmap holds nothing.
  TBitmap* MainTabBrushBitmap() const { return FMainTabBrushBitmap.get(); }

  void PaintTabFocusRect(TcxCanvas& ACanvas, int ATab) override;
  int GetNavigatorEdgeOffset() override;
  int GetNavigatorEndOffset() override;
  void GetTabImageOnlyOffsets(int ATab, TcxPCDistance& AOffsets) override;
  TcxCustomLookAndFeelPainter* GetLookAndFeelPainter() override;
  TColor GetTabColor(int ATab) override;
  void GetTabContentOffsets(int ATab, TcxPCDistance& AOffsets) override;
  // A long caption gets the same offsets as a short one. The call is virtual, so a derived button
  // style that overrides GetTabContentOffsets changes both cases at once.
  void GetTabContentOffsetsLongText(int ATab, TcxPCDistance& AOffsets) override { GetTabContentOffsets(ATab, AOffsets); }
  // In RECT order: 2 pixels on the left, top and right, none at the bottom.
  void GetTabsContainerMargins(RECT& AMargins) override { AMargins = {2, 2, 2, 0}; }
  void CalculateTabsAreaMargins(RECT& AMargins) override;
  bool IsTabActiveLook(int ATab) override;
  bool UsesLookAndFeelCloseButton() override { return true; }
  void GetNavigatorGlyphPosition(const RECT& R, TcxPCNavigatorButton AKind, POINT& APoint,
                                 TcxPCNavigatorButtonState AState) override;

protected:
  // Works on AOffsets in place, so the struct must already hold the offsets of the tab. Calling it
  // twice on one struct would adjust that struct twice.
  void AdjustPressedContentOffsets(int ATab, TcxPCDistance& AOffsets);

private:
  std::unique_ptr<TBitmap> FMainTabBrushBitmap;
};

// The identifier, name and standard style of a registered style.
#define TVK_PC_STYLE(Id, Name, Standard)                                              \
  static TcxPCStyleID GetStyleID(TcxPCPainterClass) { return Id; }                    \
  static WideString GetStyleName(TcxPCPainterClass) { return Name; }                  \
  static TcxPCStandardStyle GetStandardStyle(TcxPCPainterClass) { return Standard; }

// This style can draw either through the Windows theme or with its own lines and colours, and
// UseNativePainting tells which. The methods with Native in their names belong to the themed way.
// A metric that depends on the way of drawing must take the same branch as the painting, or the
// tabs would be laid out for one look and drawn in the other.
class TcxPCTabsPainter : public TcxPCStandardPainter {
public:
  TVK_PC_PAINTER(TcxPCTabsPainter, TcxPCStandardPainter)
  TVK_PC_STYLE(1, L"Tabs", tsTabs)
  static bool HasLookAndFeel(TcxPCPainterClass, TcxLookAndFeel* ALookAndFeel);
  // Among the classes here only this one declares IsDefault; the others keep the answer they
  // inherit from the custom painter.
  static bool IsDefault(TcxPCPainterClass, TcxLookAndFeel* ALookAndFeel);

  // ---- New operations, in order
  virtual int GetNativeNavigatorButtonThickness();
  virtual void CalculateTabFocusRect(const RECT& ABounds, RECT& AResult);
  virtual void DrawNativeTab(HDC DC, int ATab, const RECT& R);
  // The part APart of the tab as the theme draws it, before its text turns (pixels of the tab
  // drawn whole, from its corner): ABitmap gets APart's size and only those pixels.
  virtual void PaintNativeTabBitmap(TcxBitmap& ABitmap, int ATab, const RECT& APart);
  virtual void PaintNativeTabBackground(TcxBitmap& ABitmap, const RECT& R, int ATab);
  // The distance depends on the pair of neighbouring buttons, not on one button alone, which is
  // why two kinds are passed. GetNavigatorButtonsDistance below has the same parameters and also
  // covers drawing without the theme.
  virtual int GetNativeNavigatorButtonsDistance(TcxPCNavigatorButton AKind, TcxPCNavigatorButton AOtherKind);
  virtual void GetTabCornerColors(int ATab, TColor& AColor1, TColor& AColor2);
  virtual void PaintTabCorners(TcxCanvas& ACanvas, int ATab);
  virtual void PaintTabOutline(TcxCanvas& ACanvas, int ATab);
  virtual void PaintNativePage(TcxCanvas& ACanvas);

  // ---- Overrides
  bool UseNativePainting() override;
  TcxCustomLookAndFeelPainter* GetLookAndFeelPainter() override;
  void GetTabRectExtension(int ATab, RECT& AOffsets) override;
  void PaintTabFocusRect(TcxCanvas& ACanvas, int ATab) override;
  void PaintNativePageBackground(HDC DC) override;
  int GetNavigatorButtonsDistance(TcxPCNavigatorButton AKind, TcxPCNavigatorButton AOtherKind) override;
  int GetNavigatorEdgeOffset() override;
  int GetNavigatorEndOffset() override;
  void GetCloseButtonMargins(int ATab, RECT& AMargins) override;
  void GetPageClientRectOffset(RECT& AOffsets) override;
  void GetTabImageOffsets(int ATab, RECT& AOffsets) override;
  void GetTabTextOffsets(int ATab, RECT& AOffsets) override;
  void GetTabImageOnlyOffsets(int ATab, TcxPCDistance& AOffsets) override;
  void GetFrameWidths(RECT& AWidths) override;
  TColor GetTabColor(int ATab) override;
  // The region belongs with the answer of GetTabClipOperation: one gives the area, the other how
  // it is combined with the clip. Flat overrides both together and intersects. Overriding just one
  // could keep the part of the tab that was meant to be cut away. Ownership of the region passes
  // to the caller.
  std::unique_ptr<TcxRegion> GetTabClipRegion(TcxCanvas& ACanvas, int ATab) override;
  TcxRegionOperation GetTabClipOperation(int ATab) override;
  void GetTabContentOffsets(int ATab, TcxPCDistance& AOffsets) override;
  void GetTabContentOffsetsLongText(int ATab, TcxPCDistance& AOffsets) override { GetTabContentOffsets(ATab, AOffsets); }
  void GetTabNativePartAndState(int ATab, int& APart, int& AState) override;
  void GetTabsContainerMargins(RECT& AMargins) override { AMargins = {2, 2, 2, 0}; }
  void CalculateTabsPosition(TcxPCNavigatorButtons AButtons, TcxPCTabsPosition& APosition) override;
  void CalculateTabsAreaMargins(RECT& AMargins) override;
  void InvalidateTab(int ATab) override;
  // True for whatever tab and point are passed, so it cannot serve as a hit test on its own: the
  // tab's rectangle has to be checked as well. Slanted, whose tabs do not fill their rectangles,
  // works out an answer of its own.
  bool IsPointInTab(int, int, int) override { return true; }
  bool HasFrame() override { return true; }
  void PaintNavigatorButton(TcxCanvas& ACanvas, const RECT& R, TcxPCNavigatorButton AKind,
                            TcxPCNavigatorButtonState AState) override;
  void PaintFrame(TcxCanvas& ACanvas) override;
  void PaintTabs(TcxCanvas& ACanvas) override;
  void RepaintTab(int ATab, int AChange) override;
  bool UsesLookAndFeelCloseButton() override { return true; }
  void PaintPageClientArea(TcxCanvas& ACanvas) override;
  void GetNavigatorGlyphPosition(const RECT& R, TcxPCNavigatorButton AKind, POINT& APoint,
                                 TcxPCNavigatorButtonState AState) override;
  int GetNavigatorButtonThickness() override;
  int GetNavigatorButtonLength(TcxPCNavigatorButton AKind) override;
  int GetMinFrameSize() override;
  int MeasureTabContentHeight() override;
  void PaintTabBuffered(TcxCanvas& ACanvas, int ATab) override;
  void PaintTabShape(TcxCanvas& ACanvas, int ATab) override;

  // The theme part and state of a navigator button; the themed type goes to AType.
  void GetNativeButtonPart(TcxPCNavigatorButton AKind, TcxPCNavigatorButtonState AState, TdxThemedObjectType& AType,
                           int& APart, int& AState2);
  void DrawNativeNavigatorButton(TcxCanvas& ACanvas, const RECT& R, TcxPCNavigatorButton AKind,
                                 TcxPCNavigatorButtonState AState);
};

// Naming tsButtons settles the class answers inherited from the standard painter: the main tab is
// not bound with the client, several tabs may be selected, and tabs can be pressed.
class TcxPCButtonsPainter : public TcxPCButtonedPainter {
public:
  TVK_PC_PAINTER(TcxPCButtonsPainter, TcxPCButtonedPainter)
  TVK_PC_STYLE(2, L"Buttons", tsButtons)
  bool IsTabActiveLook(int ATab) override;
  void PaintTabShape(TcxCanvas& ACanvas, int ATab) override;
};

// Has the same class answers as Buttons, since tsFlatButtons is not tsTabs either. It also draws
// separators between tabs, for which it overrides PaintTab in addition to the tab shape.
class TcxPCFlatButtonsPainter : public TcxPCButtonedPainter {
public:
  TVK_PC_PAINTER(TcxPCFlatButtonsPainter, TcxPCButtonedPainter)
  TVK_PC_STYLE(3, L"FlatButtons", tsFlatButtons)
  void PaintTab(TcxCanvas& ACanvas, int ATab) override;
  void PaintTabShape(TcxCanvas& ACanvas, int ATab) override;
  // Ask this before calling PaintTabSeparator for the same tab; the painting method returns
  // nothing that would tell whether a separator belonged there.
  bool NeedsTabSeparator(int ATab);
  void PaintTabSeparator(TcxCanvas& ACanvas, int ATab);
};

// Paints tabs row by row, with an edge along the row and separator bars between tabs. It is the
// base of UltraFlat and, through it, of Office11, which both replace single steps such as
// PaintRowEdge and PaintActiveTabEdges.
class TcxPCExtraFlatPainter : public TcxPCStandardPainter {
public:
  TVK_PC_PAINTER(TcxPCExtraFlatPainter, TcxPCStandardPainter)
  TVK_PC_STYLE(5, L"ExtraFlat", tsTabs)
  static bool IsMainTabBoundWithClient(TcxPCPainterClass) { return true; }
  // With the function above, these two state outright what the inherited tests give for tsTabs. A
  // class derived from this one therefore keeps the answers whatever standard style it names.
  static bool IsMultiSelectionAccepted(TcxPCPainterClass) { return false; }
  static bool IsTabPressable(TcxPCPainterClass) { return false; }

  // ---- New operations, in order
  virtual int GetRowEdgeWidth() { return 3; }
  virtual void CalculateFocusedTabFocusRect(RECT& R);
  virtual void GetTabSeparatorMargins(TcxPCDistance& AMargins) { AMargins = {2, 2}; }
  virtual void PaintTabBody(TcxCanvas& ACanvas, const RECT& R, int ATab);
  virtual void AdjustPageClientTop(RECT& AOffsets);
  virtual TColor GetActiveTabColor();
  virtual void GetTabsPageStripRect(RECT& R);
  virtual void GetTabBandRect(int ATab, bool ARow, RECT& R);
  // Must agree with the bar that DrawTabSeparatorBar draws, as the two are separate methods.
  // Office11 overrides both, with a width of 2.
  virtual int GetTabSeparatorWidth() { return 1; }
  virtual TColor GetTabsAreaColor();
  virtual bool IsTabsAreaFramed() { return false; }
  virtual void PaintActiveTabEdges(TcxCanvas& ACanvas, const RECT& R);
  virtual void DrawTabSeparatorBar(TcxCanvas& ACanvas, const RECT& R);
  // The edge drawn here must fit the width from GetRowEdgeWidth, which is 3 in this style and 1 in
  // Office11. If only one of them changes, the edge overlaps the tabs or leaves a gap. R is passed
  // by reference, so it may come back changed.
  virtual void PaintRowEdge(TcxCanvas& ACanvas, RECT& R, int ARow);

  // ---- Overrides
  int MeasureTabNormalWidth(TcxTabViewInfo* ATabViewInfo) override;
  // Adds 12 to any width and does not compare it with a minimum: 50 becomes 62, and a second call
  // on the same value would make it 74. It must therefore be applied once per measured width.
  void ApplyMinTabWidth(int& AWidth) override { AWidth += 12; }
  void GetTabRectExtension(int ATab, RECT& AOffsets) override;
  void PaintTabFocusRect(TcxCanvas& ACanvas, int ATab) override;
  int GetNavigatorButtonsDistance(TcxPCNavigatorButton AKind, TcxPCNavigatorButton AOtherKind) override;
  int GetNavigatorEdgeOffset() override { return 6; }
  int GetNavigatorEndOffset() override;
  void GetCloseButtonMargins(int ATab, RECT& AMargins) override;
  TColor GetBackgroundColor() override { return clBtnFace; }
  void GetPageClientRectOffset(RECT& AOffsets) override;
  TColor GetDefaultPageClientColor() override;
  void GetTabImageOffsets(int ATab, RECT& AOffsets) override;
  void GetTabTextOffsets(int ATab, RECT& AOffsets) override;
  int GetFrameWidth() override { return 1; }
  // The least width is that of the tab without its caption, so a tab may lose all of its text
  // before it reaches the limit.
  int GetTabMinWidth(int ATab) override { return GetTabWidthWithoutText(ATab); }
  TColor GetTabColor(int ATab) override;
  void GetTabContentOffsets(int ATab, TcxPCDistance& AOffsets) override;
  void GetTabContentOffsetsLongText(int ATab, TcxPCDistance& AOffsets) override { GetTabContentOffsets(ATab, AOffsets); }
  void GetTabsGap(TcxPCDistance& AGap) override;
  void CalculateTabsPosition(TcxPCNavigatorButtons AButtons, TcxPCTabsPosition& APosition) override;
  void CalculateTabsAreaMargins(RECT& AMargins) override;
  bool PaintTabsFirst() override { return false; }
  bool IsTabsAreaVisible(TcxCanvas&) override { return true; }
  void PaintFrame(TcxCanvas& ACanvas) override;
  // FRowPosition tells the painting steps which way the current row faces, because methods such as
  // PaintRowEdge receive only the row number. Code that paints part of a row by another path has
  // to set the field first, or the steps would use the position left by the row painted before.
  void PaintTabs(TcxCanvas& ACanvas) override;
  void RepaintTab(int ATab, int AChange) override;
  void PaintPageClientArea(TcxCanvas& ACanvas) override;
  int CalculateTabNormalHeight() override;
  void GetNavigatorGlyphParams(TcxPCNavigatorButton AKind, TcxPCNavigatorButtonState AState,
                               TcxPCNavigatorGlyphParams& AParams) override;
  TColor GetNavigatorButtonColor(TcxPCNavigatorButtonState AState) override;
  TColor GetNavigatorGlyphColor(TcxPCNavigatorButtonState AState) override;
  void GetNavigatorGlyphPosition(const RECT& R, TcxPCNavigatorButton AKind, POINT& APoint,
                                 TcxPCNavigatorButtonState AState) override;
  int GetNavigatorButtonThickness() override { return 13; }
  int GetNavigatorButtonLength(TcxPCNavigatorButton) override { return 13; }
  int GetStandardTabHeight() override { return 17; }
  int GetTabIndent() override { return 2; }
  int GetTabInnerMargin(int) override { return 0; }
  int GetTabImageAreaLength(int) override { return GetImageAreaWidth() + 4; }
  // This width and the content height below are each 3 less than the standard measure, so a
  // standard 60 gives 57. Changes to the standard measures therefore move this style, and with it
  // UltraFlat and Office11, which override neither.
  int MeasureTabCaptionWidth(int ATab) override { return TcxPCStandardPainter::MeasureTabCaptionWidth(ATab) - 3; }
  int MeasureTabContentHeight() override { return TcxPCStandardPainter::MeasureTabContentHeight() - 3; }
  void PaintNavigatorButtonFrame(TcxCanvas& ACanvas, RECT& R, TcxPCNavigatorButtonState AState) override;
  void PaintTabShape(TcxCanvas& ACanvas, int ATab) override;

  // ---- Shared services
  // Each colour a one-pixel line along its side of R, the side then moving in;
  // with AClip the band drawn leaves the clip.
  static void DrawSideLines(TcxCanvas& ACanvas, RECT& R, std::initializer_list<std::pair<int, TColor>> ALines,
                            bool AClip = false);
  // The band between AOuter and AInner leaves the clip.
  static void ExcludeBand(TcxCanvas& ACanvas, const RECT& AOuter, const RECT& AInner);
  void PaintFrameSides(TcxCanvas& ACanvas, TColor ALeftTopColor, TColor ARightBottomColor);
  void DrawEdgeLinesForPosition(TcxCanvas& ACanvas, const RECT& R, TColor ALight, TColor ADark);
  // AColors only borrows its elements for the length of the call, so it must not be stored. R may
  // come back changed, as it is passed by reference.
  void DrawRowEdgeLines(TcxCanvas& ACanvas, RECT& R, std::initializer_list<TColor> AColors);
  RECT GetTabRowRect(int ARow);
  bool IsActiveTabRow(int ARow) const;
  // Decides for one tab whether a bar is due, while DrawTabSeparatorBar just draws in the
  // rectangle it is given, so the question has to come first.
  bool NeedsTabSeparatorBar(int ATab);

protected:
  // The painting position of the row being painted.
  TcxTabPosition FRowPosition = tpTop;
};

// Keeps the row-by-row painting of ExtraFlat and changes the navigator buttons, the frame and the
// edges. Metrics not listed here, such as the 17 pixel standard tab height and the added 12 pixels
// of width, still come from ExtraFlat.
class TcxPCUltraFlatPainter : public TcxPCExtraFlatPainter {
public:
  TVK_PC_PAINTER(TcxPCUltraFlatPainter, TcxPCExtraFlatPainter)
  TVK_PC_STYLE(6, L"UltraFlat", tsTabs)
  static bool HasLookAndFeel(TcxPCPainterClass, TcxLookAndFeel* ALookAndFeel);

  void GetNavigatorGlyphParams(TcxPCNavigatorButton AKind, TcxPCNavigatorButtonState AState,
                               TcxPCNavigatorGlyphParams& AParams) override;
  TColor GetNavigatorButtonColor(TcxPCNavigatorButtonState AState) override;
  void GetNavigatorGlyphPosition(const RECT& R, TcxPCNavigatorButton AKind, POINT& APoint,
                                 TcxPCNavigatorButtonState AState) override;
  int GetNavigatorButtonThickness() override { return 15; }
  // Depends on the kind of button, whereas ExtraFlat has one length for all. Code for this style
  // must not take the buttons to be square.
  int GetNavigatorButtonLength(TcxPCNavigatorButton AKind) override;
  int GetNavigatorButtonsDistance(TcxPCNavigatorButton AKind, TcxPCNavigatorButton AOtherKind) override;
  int GetNavigatorEdgeOffset() override { return 3; }
  void PaintNavigatorButtonFrame(TcxCanvas& ACanvas, RECT& R, TcxPCNavigatorButtonState AState) override;
  void CalculateFocusedTabFocusRect(RECT& R) override;
  void PaintFrame(TcxCanvas& ACanvas) override;
  void PaintActiveTabEdges(TcxCanvas& ACanvas, const RECT& R) override;
  void PaintRowEdge(TcxCanvas& ACanvas, RECT& R, int ARow) override;
};

// Derives from Tabs and not from the ExtraFlat line, in spite of the similar names. Changes to the
// Tabs metrics reach this style, changes to ExtraFlat do not. Its UseNativePainting answers false,
// so it stays off the themed way of drawing even when a theme is active.
class TcxPCFlatPainter : public TcxPCTabsPainter {
public:
  TVK_PC_PAINTER(TcxPCFlatPainter, TcxPCTabsPainter)
  TVK_PC_STYLE(7, L"Flat", tsTabs)
  static bool HasLookAndFeel(TcxPCPainterClass, TcxLookAndFeel* ALookAndFeel);

  TcxCustomLookAndFeelPainter* GetLookAndFeelPainter() override;
  int GetFrameWidth() override { return 1; }
  std::unique_ptr<TcxRegion> GetTabClipRegion(TcxCanvas& ACanvas, int ATab) override;
  TcxRegionOperation GetTabClipOperation(int) override { return roIntersect; }
  bool UseNativePainting() override { return false; }
  void GetNavigatorGlyphPosition(const RECT& R, TcxPCNavigatorButton AKind, POINT& APoint,
                                 TcxPCNavigatorButtonState AState) override;
  // Two less than Tabs, as is the length below; this equals the difference between frames of 2 and
  // 1 pixels counted on two sides. The inherited method still runs on this object, so the virtual
  // calls it makes, such as UseNativePainting, get the answers of Flat.
  int GetNavigatorButtonThickness() override { return TcxPCTabsPainter::GetNavigatorButtonThickness() - 2; }
  int GetNavigatorButtonLength(TcxPCNavigatorButton AKind) override {
    return TcxPCTabsPainter::GetNavigatorButtonLength(AKind) - 2;
  }
  void PaintNavigatorButtonFrame(TcxCanvas& ACanvas, RECT& R, TcxPCNavigatorButtonState AState) override;
  void DrawFrameInRect(TcxCanvas& ACanvas, const RECT& R) override;
  void PaintTabOutline(TcxCanvas& ACanvas, int ATab) override;
};

// Adds gradients to the UltraFlat painting. Because IsClientAreaGradient also decides
// UseOwnerNativePainting, a change to that test affects how the owner paints as well as the client
// area.
class TcxPCOffice11Painter : public TcxPCUltraFlatPainter {
public:
  TVK_PC_PAINTER(TcxPCOffice11Painter, TcxPCUltraFlatPainter)
  TVK_PC_STYLE(8, L"Office11", tsTabs)
  static bool HasLookAndFeel(TcxPCPainterClass, TcxLookAndFeel* ALookAndFeel);

  virtual TColor GetOffice11FrameColor();

  // Goes through the virtual GetOffice11FrameColor, so background and frame stay the same colour
  // even if a derived class changes it.
  TColor GetBackgroundColor() override { return GetOffice11FrameColor(); }
  TColor GetDefaultPageClientColor() override;
  void GetPageClientRectOffset(RECT& AOffsets) override;
  void PaintPageClientBackground(TcxCanvas& ACanvas) override;
  TcxCustomLookAndFeelPainter* GetLookAndFeelPainter() override;
  TColor GetTabColor(int ATab) override;
  bool IsTabTransparent(int ATab) override;
  bool UseOwnerNativePainting() override { return IsClientAreaGradient(); }
  void PaintTabBackground(TcxCanvas& ACanvas, const RECT& R, int ATab, TColor AColor) override;
  bool UsesLookAndFeelCloseButton() override { return true; }
  void PaintPageClientArea(TcxCanvas& ACanvas) override;
  TColor GetNavigatorGlyphColor(TcxPCNavigatorButtonState AState) override;
  void FillNavigatorButton(TcxCanvas& ACanvas, const RECT& R, TcxPCNavigatorButtonState AState) override;
  void PaintNavigatorButtonFrame(TcxCanvas& ACanvas, RECT& R, TcxPCNavigatorButtonState AState) override;
  void PaintFrame(TcxCanvas& ACanvas) override;
  int GetRowEdgeWidth() override { return 1; }
  void CalculateFocusedTabFocusRect(RECT& R) override;
  void GetTabSeparatorMargins(TcxPCDistance& AMargins) override;
  void PaintTabBody(TcxCanvas& ACanvas, const RECT& R, int ATab) override;
  // Empty on purpose: removing it would bring back the adjustment that ExtraFlat makes to the top
  // of the page client area.
  void AdjustPageClientTop(RECT&) override {}
  TColor GetActiveTabColor() override;
  void GetTabsPageStripRect(RECT& R) override;
  int GetTabSeparatorWidth() override { return 2; }
  // ExtraFlat answers false outright; here the tabs area is framed exactly when the page has a
  // frame.
  bool IsTabsAreaFramed() override { return HasFrame(); }
  void PaintActiveTabEdges(TcxCanvas& ACanvas, const RECT& R) override;
  void DrawTabSeparatorBar(TcxCanvas& ACanvas, const RECT& R) override;
  void PaintRowEdge(TcxCanvas& ACanvas, RECT& R, int ARow) override;

  bool IsClientAreaGradient();
  void GetOffice11GradientColors(int ATab, bool AReverse, TColor& AColor1, TColor& AColor2);
  void PaintGradientTabBody(TcxCanvas& ACanvas, const RECT& R, bool AReverse, int ATab);
  bool HasUnframedSecondTabPart();
};

// Tabs with slanted sides, whose outlines are regions and not rectangles. Filling, clipping and
// hit testing therefore have to agree on one outline, and the size of the slant comes from the cut
// value. OneNote derives from this class and replaces the region, the outline and the overlap.
class TcxPCSlantedPainter : public TcxPCStandardPainter {
public:
  TVK_PC_PAINTER(TcxPCSlantedPainter, TcxPCStandardPainter)
  TVK_PC_STYLE(9, L"Slanted", tsTabs)

  // ---- New operations, in order
  virtual bool IsTabSlantTowardContent(int ATab);
  virtual bool IsActiveTabHotGradient() { return false; }
  virtual void FillTabBody(TcxCanvas& ACanvas, const RECT& R, bool AReverse, bool AAcrossRows, int ATab);
  virtual void PaintActiveTabBase(TcxCanvas& ACanvas, int ATab);
  virtual void GetTabGradientColors(int ATab, TColor& AColor1, TColor& AColor2);
  virtual int SlantMinTabWidth();
  virtual TColor GetSlantFrameColor() { return clBtnShadow; }
  virtual TcxTabSlantPositions OverlapSlantSides();
  virtual void GetTabImageAreaSize(SIZE& ASize);
  virtual bool GetSlantedStyleFlag() { return false; }
  virtual int GetCutValue();
  // AForPaint tells whether the region is wanted for painting or for another use, so a region made
  // for one should not be reused for the other. The caller owns the result.
  virtual std::unique_ptr<TcxRegion> CreateTabRegion(TcxCanvas& ACanvas, int ATab, bool AForPaint);
  virtual void PaintTabOutlineLines(TcxCanvas& ACanvas, int ATab, const RECT& R);
  virtual void PaintTabAccent(TcxCanvas& ACanvas, int ATab);

  // ---- Overrides
  int MeasureTabNormalWidth(TcxTabViewInfo* ATabViewInfo) override;
  // Leaves the width as it came, so any minimum must already be in what MeasureTabNormalWidth
  // returns.
  void ApplyMinTabWidth(int&) override {}
  void PaintTabFocusRect(TcxCanvas& ACanvas, int ATab) override;
  int GetNavigatorButtonsDistance(TcxPCNavigatorButton AKind, TcxPCNavigatorButton AOtherKind) override;
  int GetNavigatorTabsGap() override { return 1; }
  int GetNavigatorEdgeOffset() override;
  int GetNavigatorEndOffset() override;
  TColor GetPageClientColor() override;
  void GetCloseButtonSize(SIZE& ASize) override { ASize = {14, 15}; }
  void GetPageClientBackgroundRect(RECT& R) override;
  void GetPageClientRectOffset(RECT& AOffsets) override;
  void GetTabImageOffsets(int ATab, RECT& AOffsets) override;
  void GetTabTextOffsets(int ATab, RECT& AOffsets) override;
  int GetFrameWidth() override { return 1; }
  bool IsTabShapeSlanted() override { return true; }
  int GetImageTextDistance(int) override { return 3; }
  int GetTabMinWidth(int ATab) override { return GetTabWidthWithoutText(ATab); }
  TColor GetTabColor(int ATab) override;
  std::unique_ptr<TcxRegion> GetTabClipRegion(TcxCanvas& ACanvas, int ATab) override;
  void GetTabContentOffsets(int ATab, TcxPCDistance& AOffsets) override;
  // OneNote overrides only GetTabContentOffsets, and this virtual call gives it the same offsets
  // for long captions.
  void GetTabContentOffsetsLongText(int ATab, TcxPCDistance& AOffsets) override { GetTabContentOffsets(ATab, AOffsets); }
  void GetTabsContainerMargins(RECT& AMargins) override;
  void GetTabsGap(TcxPCDistance& AGap) override;
  void PrepareLayout() override;
  // The rectangles of slanted tabs include corners that the tab does not cover, where the point
  // may belong to a neighbour. A rectangle test alone would pick the wrong tab there.
  bool IsPointInTab(int ATab, int X, int Y) override;
  bool IsTabActiveLook(int) override { return false; }
  void PaintFrame(TcxCanvas& ACanvas) override;
  void PaintTabs(TcxCanvas& ACanvas) override;
  void PaintTabBackground(TcxCanvas& ACanvas, const RECT& R, int ATab, TColor AColor) override;
  void GetNavigatorGlyphParams(TcxPCNavigatorButton AKind, TcxPCNavigatorButtonState AState,
                               TcxPCNavigatorGlyphParams& AParams) override;
  TColor GetNavigatorButtonColor(TcxPCNavigatorButtonState AState) override;
  TColor GetNavigatorGlyphColor(TcxPCNavigatorButtonState AState) override;
  int GetNavigatorButtonThickness() override { return 17; }
  int GetNavigatorButtonLength(TcxPCNavigatorButton AKind) override;
  // Zero, where ExtraFlat gives 17, so this style sets no fixed height and depends on the measured
  // content.
  int GetStandardTabHeight() override { return 0; }
  int GetTabInnerMargin(int ATab) override;
  int GetTabImageAreaLength(int) override;
  int GetTabWidthWithoutText(int ATab) override;
  void GetTabsBoundsOffsets(RECT& R) override;
  int MeasureTabCaptionWidth(int ATab) override;
  int MeasureTabContentHeight() override;
  void PaintNavigatorButtonFrame(TcxCanvas& ACanvas, RECT& R, TcxPCNavigatorButtonState AState) override;
  void PaintTabShape(TcxCanvas& ACanvas, int ATab) override;

  // Returns the stored value, while GetCutValue works out a new one. After a change of font or tab
  // height the two differ until the field is set again.
  int CutValue() const { return FCutValue; }
  int GetSlantOffset() const;
  // The outline of a tab written as for top tabs, with one line position per segment.
  void BuildTabOutline(int ATab, std::vector<POINT>& APoints, std::vector<int>& ALinePositions);
  RECT GetPageSideStripRect(int ATab);

protected:
  // Zero until layout stores a value. Anything read earlier is too small: the least width in
  // OneNote, FCutValue + 4, would come out as 4.
  int FCutValue = 0;

private:
  // Private and not virtual, so OneNote can neither call nor replace it. It alters the tabs of a
  // row through virtual steps such as PaintActiveTabBase.
  void PaintRowTabs(TcxCanvas& ACanvas, int ARow, int AFirst, int ALast);
};

class TcxPCOneNotePainter : public TcxPCSlantedPainter {
public:
  TVK_PC_PAINTER(TcxPCOneNotePainter, TcxPCSlantedPainter)
  TVK_PC_STYLE(10, L"OneNote", tsTabs)
  static bool IsRotationSupported(TcxPCPainterClass) { return false; }

  int GetNavigatorEdgeOffset() override;
  // Leaves 3 pixels above and 1 below. The text offsets in the next method start at 4, so the text
  // area begins one pixel lower than the image area.
  void GetTabImageOffsets(int, RECT& AOffsets) override { AOffsets = {0, 3, 0, 1}; }
  void GetTabTextOffsets(int, RECT& AOffsets) override { AOffsets = {0, 4, 0, 1}; }
  void GetTabContentOffsets(int ATab, TcxPCDistance& AOffsets) override;
  void GetTabsContainerMargins(RECT& AMargins) override;
  void GetTabsGap(TcxPCDistance& AGap) override;
  void GetTabsBoundsOffsets(RECT& R) override;
  bool IsTabSlantTowardContent(int ATab) override;
  bool IsActiveTabHotGradient() override { return true; }
  void PaintActiveTabBase(TcxCanvas& ACanvas, int ATab) override;
  // Grows with the slant: with a normal height of 20 the cut value is 22, and the least width
  // becomes 26. It reads the stored field, so the cut value has to be set first.
  int SlantMinTabWidth() override { return FCutValue + 4; }
  TColor GetSlantFrameColor() override { return OneNoteColors().Frame; }
  // The result is a set with one bit per slant position, here the left side alone. Test it with a
  // shifted bit, not by comparing it with spLeft.
  TcxTabSlantPositions OverlapSlantSides() override { return 1u << spLeft; }
  // The slant follows the tab height, so CalculateTabNormalHeight must not ask for the cut value
  // in turn, or the two would call each other without end.
  int GetCutValue() override { return CalculateTabNormalHeight() + 2; }
  std::unique_ptr<TcxRegion> CreateTabRegion(TcxCanvas& ACanvas, int ATab, bool AForPaint) override;
  void PaintTabOutlineLines(TcxCanvas& ACanvas, int ATab, const RECT& R) override;
  // Empty, so the accent that Slanted may add to a tab is left out.
  void PaintTabAccent(TcxCanvas&, int) override {}

  TColor GetColorBehindPoint(int ATab, POINT P);
};

#undef TVK_PC_STYLE

// The nine registered classes in their registration order.
inline TcxPCPainterClass const* RegisteredPCPainterClasses() {
  // Positions in this array are not style identifiers. The identifiers skip 4, so ExtraFlat has
  // identifier 5 but index 3; look a style up by asking each class for its GetStyleID. The array
  // is static, so the returned pointer stays valid.
  static const TcxPCPainterClass classes[] = {
      TcxPCTabsPainter::Class(),      TcxPCButtonsPainter::Class(), TcxPCFlatButtonsPainter::Class(),
      TcxPCExtraFlatPainter::Class(), TcxPCUltraFlatPainter::Class(), TcxPCFlatPainter::Class(),
      TcxPCOffice11Painter::Class(),  TcxPCSlantedPainter::Class(),   TcxPCOneNotePainter::Class()};
  return classes;
}
// Has to be changed together with the array above, since the pointer returned there carries no
// length. A count that is too low hides the last classes, and one that is too high makes a loop
// read past the end.
constexpr int cxPCRegisteredPainterCount = 9;

// The painter style of the painter that ALookAndFeel offers for tabs.
TcxLookAndFeelStyle GetTabPainterStyle(TcxLookAndFeel* ALookAndFeel);

// Must run before the painters are used: it takes the light button face colour, which later
// palette changes do not renew, and creates the palette notifier. After the stop the OneNote
// colours no longer follow the palette by themselves.
void cxPCPaintersUnitStart();
void cxPCPaintersUnitStop();

}  // namespace tvk
