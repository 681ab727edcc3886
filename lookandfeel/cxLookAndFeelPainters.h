/*
 * Declares a virtual drawing interface for the library's elements, five styles behind it, the
 * registry that owns the painter objects and the caches of prepared glyphs. Callers fetch a
 * painter by style or name, then pass it a canvas, bounds and an element state. Base methods reach
 * borders, sizes and colours through virtual calls, so overriding one part also changes the
 * elements built from it. Standard, Flat and UltraFlat derive from the base, Office11 from
 * UltraFlat, the native style from Standard. The painters hold no data members; shared state lives
 * in the registry and caches, which exist between the unit's start and stop.
 */
#pragma once
// Look-and-feel painters: the stateless objects that give every custom-drawn
// element of the library its default colours, its sizes and its drawing, one
// instance per style for the whole process, kept in the painter registry.
// The base painter fixes the composition of every element; the style
// painters override borders, sizes and colours.
#include "ImageLists.h"
#include "cxClasses.h"
#include "cxGraphics.h"
#include "dxCore.h"
#include "dxThemeManager.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace tvk {

// The numbering differs from TcxLookAndFeelStyle, so a style must go through PainterStyleToKind
// and not through a cast: lfOffice11 is 3 here, while 3 is lfsNative there and lfsOffice11 is 4, a
// value this enum does not have.
enum TcxLookAndFeelKind : uint8_t { lfFlat, lfStandard, lfUltraFlat, lfOffice11 };
// Adds lfsNative and lfsSkin to the four kinds. The registry looks painters up by this value, and
// several registered painters may report the same one.
enum TcxLookAndFeelStyle { lfsFlat, lfsStandard, lfsUltraFlat, lfsNative, lfsOffice11, lfsSkin };

// cxbsDefault is a state of its own, not a missing value. Styles with a wider default border
// answer for it separately in ButtonBorderSize, and the radio-button images treat it as
// cxbsNormal.
enum TcxButtonState { cxbsDefault, cxbsNormal, cxbsHot, cxbsPressed, cxbsDisabled };
// The values are positions 0 to 3, not bits. A set is built by shifting: left and right together
// are (1 << adLeft) | (1 << adRight) = 4 | 8 = 12. Combining the enumerators directly gives a
// wrong set, because adUp is 0.
enum TcxArrowDirection : unsigned { adUp, adDown, adLeft, adRight };
using TcxArrowDirections = unsigned;  // bit 1 << direction
// Unlike the arrow directions these values are bits already and are combined without shifting: a
// header with neighbours on both sides has nLeft | nRight = 1 | 4 = 5.
enum TcxNeighbor : unsigned { nLeft = 1, nTop = 2, nRight = 4, nBottom = 8 };
using TcxNeighbors = unsigned;
// The parts are named for one orientation but serve both, so the drawing methods take AHorizontal
// next to the part, and ScrollBarArrowDirection needs both to choose an arrow.
enum TcxScrollBarPart { sbpNone, sbpLineUp, sbpLineDown, sbpThumbnail, sbpPageUp, sbpPageDown };
// Three-valued, in contrast to the bool of the other DrawCheckButton overload. cbsUnchecked is 0
// and cbsChecked is 1, but cbsGrayed is 2 and would be taken for checked if it were converted to
// bool.
enum TcxCheckBoxState { cbsUnchecked, cbsChecked, cbsGrayed };
enum TcxEditBtnKind {
  cxbkCloseBtn, cxbkComboBtn, cxbkEditorBtn, cxbkEllipsisBtn, cxbkSpinUpBtn, cxbkSpinDownBtn, cxbkSpinLeftBtn,
  cxbkSpinRightBtn
};
enum TcxEditBtnPosition { cxbpLeft, cxbpRight };
enum TcxEditStateColorKind { esckNormal, esckDisabled, esckInactive, esckReadOnly };
enum TcxIndicatorKind { ikNone, ikArrow, ikEdit, ikInsert, ikMultiDot, ikMultiArrow, ikFilter };
enum TcxGroupBoxCaptionPosition { cxgpTop, cxgpBottom, cxgpLeft, cxgpRight, cxgpCenter };
enum TcxTrackBarTicksAlign { tbtaUp, tbtaDown, tbtaBoth };
enum TcxLayoutElement {
  leGroup, leGroupWithoutBorders, leTabbedGroup, leRootGroup, leRootGroupWithoutBorders, leItem
};
enum TcxFilterSmartTagState { fstsNormal, fstsHot, fstsPressed, fstsParentHot };
// These enumerators are unscoped and live directly in the namespace. The prefix cbs is shared with
// TcxCheckBoxState, and cbNone belongs to TcxCalcButtonKind, so a new name here must differ from
// those as well.
enum TcxContainerBorderStyle { cbsNone, cbsSingle, cbsThick, cbsFlat, cbs3D, cbsUltraFlat, cbsOffice11 };
enum TcxEditPopupBorderStyle { epbsDefault, epbsSingle, epbsFrame3D, epbsFlat };
enum TcxPopupBorderStyle { pbsNone, pbsUltraFlat, pbsFlat, pbs3D };
enum TcxCalcButtonKind {
  cbBack, cbCancel, cbClear, cbMC, cbMR, cbMS, cbMP, cbNum0, cbNum1, cbNum2, cbNum3, cbNum4, cbNum5, cbNum6,
  cbNum7, cbNum8, cbNum9, cbSign, cbDecimal, cbDiv, cbMul, cbSub, cbAdd, cbSqrt, cbPercent, cbRev, cbEqual, cbNone
};
enum TdxBevelShape {
  dxbsNone, dxbsBox, dxbsFrame, dxbsLineTop, dxbsLineBottom, dxbsLineLeft, dxbsLineRight, dxbsLineCenteredHorz,
  dxbsLineCenteredVert
};
enum TdxBevelStyle { dxbsLowered, dxbsRaised };
enum TdxBreadcrumbEditButtonState { dxbcbsNormal, dxbcbsFocused, dxbcbsHot, dxbcbsPressed, dxbcbsDisabled };
enum TdxBreadcrumbEditState { dxbcsNormal, dxbcsFocused, dxbcsHot, dxbcsDisabled };
// The checked states repeat the first five in the same order, which puts each checked state
// exactly 5 above its plain one: gisHot is 1 and gisCheckedHot is 6. Insert a new state in both
// halves to keep that relation.
enum TdxGalleryItemViewState {
  gisNormal, gisHot, gisActive, gisPressed, gisDisabled, gisCheckedNormal, gisCheckedHot, gisCheckedActive,
  gisCheckedPressed, gisCheckedDisabled
};
// awbkCustom stands apart from the other kinds: the base painter answers a 10 x 10 glyph for those
// and an empty size for the custom button.
enum TdxAlertWindowButtonKind { awbkClose, awbkPin, awbkDropDown, awbkPrevious, awbkNext, awbkCustom };

using TcxArrowPoints = std::array<POINT, 3>;
using TPointArray = std::vector<POINT>;
using TDateTime = double;
using TImageIndex = int;
// Answers true when it painted the element's background itself.
using TcxDrawBackgroundEvent = std::function<bool(TcxCanvas& ACanvas, const RECT& ABounds)>;

// The registered painters' look-and-feel kind (lfsNative draws as lfStandard, lfsSkin as lfUltraFlat).
TcxLookAndFeelKind PainterStyleToKind(TcxLookAndFeelStyle AStyle);

// Default colours without arguments: name, base answer.
#define TVK_PAINTER_DEFAULT_COLORS_1(X)                                                                       \
  X(DefaultContentColor, clWindow) X(DefaultContentEvenColor, DefaultContentColor())                         \
  X(DefaultContentOddColor, DefaultContentColor()) X(DefaultContentTextColor, clWindowText)
// The second item of a pair is an expression evaluated inside the generated method on every call.
// It may therefore call other virtual methods: a style that overrides DefaultHeaderColor also
// changes DefaultVGridHeaderColor and DefaultVGridCategoryColor, and overriding
// DefaultGridLineColor carries over to the record separator and the tree-list lines. An override
// of a derived entry breaks that link for its own style.
#define TVK_PAINTER_DEFAULT_COLORS_2(X)                                                                       \
  X(DefaultFilterBoxColor, clBtnShadow) X(DefaultFilterBoxTextColor, clBtnHighlight)                         \
  X(DefaultFixedSeparatorColor, clBtnText) X(DefaultFooterColor, clBtnFace) X(DefaultFooterTextColor, clBtnText) \
  X(DefaultGridDetailsSiteColor, clBtnFace) X(DefaultGridLineColor, clBtnShadow)                             \
  X(DefaultGroupByBoxColor, clBtnShadow) X(DefaultGroupByBoxTextColor, clBtnFace) X(DefaultGroupColor, clBtnFace) \
  X(DefaultGroupTextColor, clBtnText) X(DefaultHeaderBackgroundColor, clBtnShadow)                           \
  X(DefaultHeaderBackgroundTextColor, clBtnFace) X(DefaultHeaderColor, clBtnFace)                            \
  X(DefaultHeaderTextColor, clBtnText) X(DefaultHyperlinkTextColor, clBlue) X(DefaultInactiveColor, clBtnFace) \
  X(DefaultInactiveTextColor, clBtnText) X(DefaultPreviewTextColor, clBlue)                                  \
  X(DefaultRecordSeparatorColor, DefaultGridLineColor()) X(DefaultSizeGripAreaColor, clBtnFace)              \
  X(DefaultTreeListGridLineColor, DefaultGridLineColor()) X(DefaultTreeListTreeLineColor, DefaultGridLineColor()) \
  X(DefaultVGridBandLineColor, DefaultVGridLineColor()) X(DefaultVGridCategoryColor, DefaultHeaderColor())   \
  X(DefaultVGridCategoryTextColor, clDefault) X(DefaultVGridHeaderColor, DefaultHeaderColor())               \
  X(DefaultVGridHeaderTextColor, DefaultHeaderTextColor()) X(DefaultVGridLineColor, clBlack)                 \
  X(DefaultDateNavigatorContentColor, DateNavigatorContentColorOf(DefaultEditorBackgroundColor(false)))      \
  X(DefaultDateNavigatorHeaderColor, clBtnFace)
// The entries of this group are plain constants that do not refer to one another, so a style has
// to override them one by one; changing the selection colour does not move the selection text
// colour.
#define TVK_PAINTER_DEFAULT_COLORS_3(X)                                                                       \
  X(DefaultDateNavigatorHolydayTextColor, clRed) X(DefaultDateNavigatorInactiveTextColor, clGrayText)        \
  X(DefaultDateNavigatorSelectionColor, clHighlight) X(DefaultDateNavigatorSelectionTextColor, clHighlightText) \
  X(DefaultDateNavigatorSeparator1Color, clBtnShadow) X(DefaultDateNavigatorSeparator2Color, clWindow)       \
  X(DefaultDateNavigatorTextColor, clWindowText) X(DefaultDateNavigatorTodayFrameColor, clMaroon)            \
  X(DefaultDateNavigatorTodayTextColor, clNavy) X(DefaultSchedulerBackgroundColor, clWindow)                 \
  X(DefaultSchedulerBorderColor, 0x9D9DA1)
// The time ruler follows the header colours and the selected text follows
// DefaultSelectionTextColor. In the Office11 style, for instance, DefaultSchedulerTimeRulerColor
// reaches HeaderGradientStartColor by way of DefaultHeaderColor without an override of its own.
#define TVK_PAINTER_DEFAULT_COLORS_4(X)                                                                       \
  X(DefaultSchedulerControlColor, clBtnFace) X(DefaultSchedulerNavigatorColor, clBtnFace)                    \
  X(DefaultSchedulerTextColor, clWindowText) X(DefaultSchedulerTimeRulerColor, DefaultHeaderColor())         \
  X(DefaultSchedulerTimeRulerTextColor, DefaultHeaderTextColor()) X(DefaultSchedulerViewContentColor, 0xD5FFFF) \
  X(DefaultSchedulerViewSelectedTextColor, DefaultSelectionTextColor())                                       \
  X(DefaultSchedulerViewTextColor, clWindowText)
// The layout view takes its content colours from the general content pair, so a style that changes
// those needs no override here. DefaultLayoutViewSelectionTextColor answers clDefault, which is a
// marker and not a concrete colour; a caller has to be ready to resolve it.
#define TVK_PAINTER_DEFAULT_COLORS_5(X)                                                                       \
  X(DefaultSelectionColor, clHighlight) X(DefaultSelectionTextColor, clHighlightText)                        \
  X(DefaultSeparatorColor, clBtnFace) X(DefaultTabColor, clBtnFace) X(DefaultTabTextColor, clBtnText)        \
  X(DefaultTabsBackgroundColor, clWindow) X(DefaultRootTabsBackgroundColor, clBtnFace)                       \
  X(DefaultTimeGridMajorScaleColor, clWhite) X(DefaultTimeGridMajorScaleTextColor, clBlack)                  \
  X(DefaultTimeGridMinorScaleColor, clBtnFace) X(DefaultTimeGridMinorScaleTextColor, clBtnText)              \
  X(DefaultTimeGridSelectionBarColor, clWhite) X(DefaultChartDiagramValueBorderColor, clBlack)               \
  X(DefaultChartDiagramValueCaptionTextColor, clBlack) X(DefaultChartHistogramAxisColor, clBlack)            \
  X(DefaultChartHistogramGridLineColor, 0xCFCFCF) X(DefaultChartHistogramPlotColor, clWhite)                 \
  X(DefaultChartPieDiagramSeriesSiteBorderColor, clBtnShadow)                                                 \
  X(DefaultChartPieDiagramSeriesSiteCaptionColor, 0xF0CAA6)                                                   \
  X(DefaultChartPieDiagramSeriesSiteCaptionTextColor, clNavy)                                                 \
  X(DefaultChartToolBoxDataLevelInfoBorderColor, clBtnShadow)                                                 \
  X(DefaultChartToolBoxItemSeparatorColor, clBtnShadow) X(DefaultLayoutViewContentColor, DefaultContentColor()) \
  X(DefaultLayoutViewContentTextColor, DefaultContentTextColor()) X(DefaultLayoutViewSelectionTextColor, clDefault)

// Turns one pair of the lists above into a virtual method of the base class. It is undefined again
// right after that class, while the list macros stay defined and can be expanded with another X.
// Both arguments are pasted unchanged, so a value must be an expression valid inside a member
// function.
#define TVK_PAINTER_DECLARE_COLOR(name, value) \
  virtual TColor name() { return value; }

// Many drawing methods here have an empty body, and the matching size answers 0 or an empty RECT,
// so an element a style does not support takes no room and leaves no mark. Override the size and
// the drawing together: a border size without its border method reserves a strip that stays
// unpainted, and a border without its size is drawn over the content. Public non-virtual methods
// are fixed compositions; change them through the virtual methods they call.
class TcxCustomLookAndFeelPainter : public TPersistent {
public:
  TVK_CLASS(TcxCustomLookAndFeelPainter, TPersistent)
  TcxCustomLookAndFeelPainter() = default;

protected:
  // ---- Used by the painter's own drawing
  virtual TColor DefaultHighlightedHeaderTextColor();
  // Common background routine of the group-by box and the filter panel, which pass their arguments
  // straight through. Overriding it changes both; overriding DrawGroupByBox or DrawFilterPanel
  // changes just one.
  virtual void DrawBoxBackground(TcxCanvas& ACanvas, const RECT& R, bool ATransparent, TColor AColor, TBitmap* ABitmap);
  virtual void DrawDropDownArrow(TcxCanvas& ACanvas, const RECT& R, TColor AColor);
  // Takes AOnDrawBackground and AIsFooter without defaults, so a caller has to state whether a
  // footer or another cell is drawn and must pass an empty function when there is no background
  // handler. ABounds is the whole cell, ATextAreaBounds the part the text may use.
  virtual void DrawContent(TcxCanvas& ACanvas, const RECT& ABounds, const RECT& ATextAreaBounds, TcxButtonState AState,
                           TAlignment AAlignmentHorz, TcxAlignmentVert AAlignmentVert, bool AMultiLine,
                           bool AShowEndEllipsis, const WideString& AText, TFont* AFont, TColor ATextColor,
                           TColor ABkColor, const TcxDrawBackgroundEvent& AOnDrawBackground, bool AIsFooter);
  virtual void DrawFilterSmartTagGlyph(TcxCanvas& ACanvas, const RECT& R, TcxFilterSmartTagState AState,
                                       bool AIsFilterActive);
  // The part of the scheduler navigation button that styles replace. The arrow rectangle arrives
  // ready-made from the caller, so an override changes the look and not the layout.
  virtual void DrawSchedulerNavigationButtonContent(TcxCanvas& ACanvas, const RECT& ARect, const RECT& AArrowRect,
                                                    bool AIsNextButton, TcxButtonState AState);
  virtual RECT FooterCellContentBounds(const RECT& ABounds);
  virtual RECT FooterCellTextAreaBounds(const RECT& ABounds);
  virtual TColor FilterSmartTagGlyphColor(TcxFilterSmartTagState AState, bool AIsFilterActive);
  // Narrows R to the strip a separator of ASize occupies. DrawSeparator passes the result to
  // DoDrawSeparator, so the position is decided here and an override of the drawing need not
  // repeat it.
  virtual RECT SeparatorBounds(const RECT& R, int ASize, bool AIsVertical);
  // Where DrawButton puts its caption.
  RECT ButtonTextRect(const RECT& R, TcxButtonState AState, bool ADrawBorder);

public:
  // ---- Identity
  virtual bool GetPainterData(void* AData) { (void)AData; return false; }
  // Answers false and leaves ADetails untouched. A caller must test the result before it reads the
  // buffer, and because the pointer is untyped both sides have to agree on what it points to.
  virtual bool GetPainterDetails(void* ADetails) { (void)ADetails; return false; }
  virtual bool IsInternalPainter() { return false; }
  // The name is the key under which the registry finds, sorts and rejects painters. A painter that
  // keeps this empty answer can be registered once at the most, since a second one counts as a
  // duplicate; a concrete style should override it.
  virtual WideString LookAndFeelName() { return {}; }
  // A derived painter that does not override this reports itself as the standard style. It then
  // competes in the lookup by style, where the first in name order wins: a painter named "Custom"
  // would be found before "Standard".
  virtual TcxLookAndFeelStyle LookAndFeelStyle() { return lfsStandard; }
  // Answered true by styles whose elements have to be painted afresh when their size changes,
  // because a repaint of the newly uncovered part would not match the rest. Office11, with its
  // gradients, does so unconditionally, the native style while themes are available.
  virtual bool NeedRedrawOnResize() { return false; }

  // ---- Default colours
  TVK_PAINTER_DEFAULT_COLORS_1(TVK_PAINTER_DECLARE_COLOR)
  virtual TColor DefaultEditorBackgroundColor(bool AIsDisabled);
  // The base has no colour per state kind and answers clDefault, whatever the kind. A caller must
  // treat that as "no special colour" and must not paint with it as if it were one.
  virtual TColor DefaultEditorBackgroundColorEx(TcxEditStateColorKind AKind) { (void)AKind; return clDefault; }
  virtual TColor DefaultEditorTextColor(bool AIsDisabled);
  // Counterpart of DefaultEditorBackgroundColorEx with the same clDefault convention. A style that
  // supplies one of the two should supply the other, or text and background may come from
  // different colour sets.
  virtual TColor DefaultEditorTextColorEx(TcxEditStateColorKind AKind) { (void)AKind; return clDefault; }
  TVK_PAINTER_DEFAULT_COLORS_2(TVK_PAINTER_DECLARE_COLOR)
  virtual TColor DefaultDateNavigatorHeaderTextColor(bool AIsHighlight);
  TVK_PAINTER_DEFAULT_COLORS_3(TVK_PAINTER_DECLARE_COLOR)
  virtual TColor DefaultSchedulerContentColor(int AResourceIndex) { (void)AResourceIndex; return clDefault; }
  TVK_PAINTER_DEFAULT_COLORS_4(TVK_PAINTER_DECLARE_COLOR)
  virtual TColor DefaultSchedulerYearViewUnusedContentColor(bool AIsWorkTime) { (void)AIsWorkTime; return clDefault; }
  TVK_PAINTER_DEFAULT_COLORS_5(TVK_PAINTER_DECLARE_COLOR)
  virtual TColor DefaultGridOptionsTreeViewCategoryColor(bool ASelected) { return ASelected ? clHighlight : clBtnShadow; }
  // Has to stay paired with DefaultGridOptionsTreeViewCategoryColor: the selected text
  // clHighlightText belongs on clHighlight, the unselected clBtnText on clBtnShadow.
  virtual TColor DefaultGridOptionsTreeViewCategoryTextColor(bool ASelected) {
    return ASelected ? clHighlightText : clBtnText;
  }

  // ---- Arrows
  virtual void DrawArrow(TcxCanvas& ACanvas, const RECT& R, TcxArrowDirection AArrowDirection, TColor AColor);
  // Overload that chooses its look from a button state and can add the border, where the other one
  // draws a bare arrow in a given colour. A class that overrides just one of them hides the other
  // name from calls made through that class.
  virtual void DrawArrow(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState, TcxArrowDirection AArrowDirection,
                         bool ADrawBorder = true);
  // The frame and face around an arrow, apart from the arrow itself, so that a style can change
  // the button without touching the arrow's geometry.
  virtual void DrawArrowBorder(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState);
  virtual void DrawCollapseArrow(TcxCanvas& ACanvas, const RECT& R, TColor AColor, int ALineWidth = 1);
  virtual void DrawScrollBarArrow(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState,
                                  TcxArrowDirection AArrowDirection);

  // ---- Borders and separators
  virtual int BorderSize() { return 0; }
  // Follows BorderSize unless a style says otherwise: Standard gets 2 and UltraFlat 1 that way,
  // while Flat, Office11 and the native style set their own value. Changing a style's BorderSize
  // can therefore also widen its separators.
  virtual int SeparatorSize() { return BorderSize(); }
  // An override must stay within BorderSize pixels of the edge of R, because callers use that size
  // to decide where the content begins.
  virtual void DrawBorder(TcxCanvas& ACanvas, const RECT& R) { (void)ACanvas, (void)R; }
  virtual void DrawContainerBorder(TcxCanvas& ACanvas, const RECT& R, TcxContainerBorderStyle AStyle, int AWidth,
                                   TColor AColor, TcxBorders ABorders);
  // Receives the strip already cut down to SeparatorSize by SeparatorBounds. Call DrawSeparator
  // for a whole area; calling this directly with the full rectangle would, in the ultra-flat
  // style, fill all of it.
  virtual void DoDrawSeparator(TcxCanvas& ACanvas, const RECT& R, bool AIsVertical);

  // ---- Buttons
  virtual int ButtonBorderSize(TcxButtonState AState = cxbsNormal) { (void)AState; return 0; }
  // One colour for all states in the base. Hot-tracked styles override it, and their override has
  // to cover cxbsDefault as well, since that is a separate enumerator.
  virtual TColor ButtonColor(TcxButtonState AState) { (void)AState; return clBtnFace; }
  virtual RECT ButtonFocusRect(TcxCanvas& ACanvas, const RECT& R);
  // Used with ButtonTextShift for placing a caption. The two go together by style: Standard and
  // Flat answer 1 and 1, UltraFlat and the native style 2 and 0.
  virtual int ButtonTextOffset() { return 0; }
  virtual int ButtonTextShift() { return 0; }
  // ADefaultColor lets the caller supply the colour of its own element. DrawBreadcrumbEditNode's
  // text colour and the scheduler navigation text come through here, so an override reaches them
  // too.
  virtual TColor ButtonSymbolColor(TcxButtonState AState, TColor ADefaultColor = clDefault);
  // Translates the button's state into the state its symbol is drawn in. The identity here lets a
  // symbol react to a press; a style returns cxbsNormal to keep the symbol still while the button
  // around it changes.
  virtual TcxButtonState ButtonSymbolState(TcxButtonState AState) { return AState; }
  // The default arguments are bound by the static type of the call, not by the override that runs,
  // so an override must repeat exactly the same defaults. clDefault for AColor and ATextColor asks
  // the painter to choose. The navigator and scheduler buttons call this with an empty caption to
  // obtain just the button's body.
  virtual void DrawButton(TcxCanvas& ACanvas, const RECT& R, const WideString& ACaption, TcxButtonState AState,
                          bool ADrawBorder = true, TColor AColor = clDefault, TColor ATextColor = clDefault,
                          bool AWordWrap = false, bool AIsToolButton = false);
  virtual void DrawButtonBorder(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState) {
    (void)ACanvas, (void)R, (void)AState;
  }

  // ---- Expand buttons
  virtual void DrawExpandButton(TcxCanvas& ACanvas, const RECT& R, bool AExpanded, TColor AColor = clDefault) {
    (void)ACanvas, (void)R, (void)AExpanded, (void)AColor;
  }
  // The group-box expand button is drawn through this method, so an override changes it as well.
  // The angle allows one image to serve captions on different sides; ra0 is the unrotated case.
  virtual void DrawExpandButtonEx(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState, bool AExpanded,
                                  TcxRotationAngle ARotationAngle = ra0);
  // Tells the caller whether the expand button comes before the neighbouring drawing or after it.
  // Office11 and the native style answer false; with the wrong order the later drawing would cover
  // the button.
  virtual bool DrawExpandButtonFirst() { return true; }
  // Takes AExpanded before AState, the reverse of DrawExpandButtonEx. The record button of the
  // layout view ends here, so a style needs no separate override for it.
  virtual void DrawGroupExpandButton(TcxCanvas& ACanvas, const RECT& R, bool AExpanded, TcxButtonState AState);
  virtual void DrawSmallExpandButton(TcxCanvas& ACanvas, const RECT& R, bool AExpanded, TColor ABorderColor,
                                     TColor AColor = clDefault);
  // Zero goes with the empty DrawExpandButton. A style that draws the button has to answer its
  // size too, as layout is based on this number: 12 in Standard, 11 in Flat and UltraFlat.
  virtual int ExpandButtonSize() { return 0; }
  virtual int GroupExpandButtonSize() { return 15; }
  virtual bool IsButtonHotTrack() { return false; }
  // Must agree with the shape DrawGroupExpandButton paints, since it decides which clicks reach
  // the button. A style that changes the button's size or outline should check this method as
  // well.
  virtual bool IsPointOverGroupExpandButton(const RECT& R, POINT P);
  virtual int SmallExpandButtonSize() { return 9; }

  // ---- Headers
  virtual void DrawHeader(TcxCanvas& ACanvas, const RECT& ABounds, const RECT& ATextAreaBounds, TcxNeighbors ANeighbors,
                          TcxBorders ABorders, TcxButtonState AState, TAlignment AAlignmentHorz,
                          TcxAlignmentVert AAlignmentVert, bool AMultiLine, bool AShowEndEllipsis,
                          const WideString& AText, TFont* AFont, TColor ATextColor, TColor ABkColor,
                          const TcxDrawBackgroundEvent& AOnDrawBackground = {}, bool AIsLast = false,
                          bool AIsGroup = false);
  // Takes the same arguments as DrawHeader apart from AIsLast and AIsGroup. UltraFlat replaces
  // this method while Office11 replaces DrawHeader, so the two entry points can differ in look
  // within one style.
  virtual void DrawHeaderEx(TcxCanvas& ACanvas, const RECT& ABounds, const RECT& ATextAreaBounds,
                            TcxNeighbors ANeighbors, TcxBorders ABorders, TcxButtonState AState,
                            TAlignment AAlignmentHorz, TcxAlignmentVert AAlignmentVert, bool AMultiLine,
                            bool AShowEndEllipsis, const WideString& AText, TFont* AFont, TColor ATextColor,
                            TColor ABkColor, const TcxDrawBackgroundEvent& AOnDrawBackground = {});
  virtual void DrawHeaderBorder(TcxCanvas& ACanvas, const RECT& R, TcxNeighbors ANeighbors, TcxBorders ABorders) {
    (void)ACanvas, (void)R, (void)ANeighbors, (void)ABorders;
  }
  // A separate step for the pressed look, laid over the header. A style whose header drawing
  // already shows the pressed state must make it empty, or the effect would appear twice.
  virtual void DrawHeaderPressed(TcxCanvas& ACanvas, const RECT& ABounds);
  // Header control sections have their own chain of border, content and text methods, kept apart
  // from grid headers. Override the smallest step that differs; replacing this method bypasses the
  // steps below it unless the override calls them.
  virtual void DrawHeaderControlSection(TcxCanvas& ACanvas, const RECT& ABounds, const RECT& ATextAreaBounds,
                                        TcxNeighbors ANeighbors, TcxBorders ABorders, TcxButtonState AState,
                                        TAlignment AAlignmentHorz, TcxAlignmentVert AAlignmentVert, bool AMultiLine,
                                        bool AShowEndEllipsis, const WideString& AText, TFont* AFont,
                                        TColor ATextColor, TColor ABkColor);
  virtual void DrawHeaderControlSectionBorder(TcxCanvas& ACanvas, const RECT& R, TcxBorders ABorders,
                                              TcxButtonState AState) {
    (void)ACanvas, (void)R, (void)ABorders, (void)AState;
  }
  // The middle step of a section: it receives the full bounds as well as the text area, because it
  // covers the background too, while DrawHeaderControlSectionText gets the text area alone.
  virtual void DrawHeaderControlSectionContent(TcxCanvas& ACanvas, const RECT& ABounds, const RECT& ATextAreaBounds,
                                               TcxButtonState AState, TAlignment AAlignmentHorz,
                                               TcxAlignmentVert AAlignmentVert, bool AMultiLine,
                                               bool AShowEndEllipsis, const WideString& AText, TFont* AFont,
                                               TColor ATextColor, TColor ABkColor);
  virtual void DrawHeaderControlSectionText(TcxCanvas& ACanvas, const RECT& ATextAreaBounds, TcxButtonState AState,
                                            TAlignment AAlignmentHorz, TcxAlignmentVert AAlignmentVert,
                                            bool AMultiLine, bool AShowEndEllipsis, const WideString& AText,
                                            TFont* AFont, TColor ATextColor);
  virtual void DrawHeaderSeparator(TcxCanvas& ACanvas, const RECT& ABounds, int AIndentSize, TColor AColor,
                                   const TcxViewParams& AViewParams);
  virtual void DrawSortingMark(TcxCanvas& ACanvas, const RECT& R, bool AAscendingSorting) {
    (void)ACanvas, (void)R, (void)AAscendingSorting;
  }
  virtual void DrawSummarySortingMark(TcxCanvas& ACanvas, const RECT& R, bool AAscendingSorting) {
    (void)ACanvas, (void)R, (void)AAscendingSorting;
  }
  // The sides a header draws, depending on which neighbours it has. The base draws all four
  // regardless; a style that shares lines between adjoining headers leaves some out here, and its
  // border method must then expect a partial set.
  virtual TcxBorders HeaderBorders(TcxNeighbors ANeighbors) { (void)ANeighbors; return cxBordersAll; }
  virtual int HeaderBorderSize() { return 0; }
  // ABorders has a default here and none in HeaderContentBounds, where the caller has to state the
  // sides, as the content area depends on which of them are drawn.
  virtual RECT HeaderBounds(const RECT& ABounds, TcxNeighbors ANeighbors, TcxBorders ABorders = cxBordersAll);
  virtual RECT HeaderContentBounds(const RECT& ABounds, TcxBorders ABorders);
  virtual bool HeaderDrawCellsFirst() { return true; }
  // Adds the border and 2 pixels of padding above and below the text. A font height of 13 gives 13
  // + 2 * (0 + 2) = 17 with the base border and 13 + 2 * (1 + 2) = 19 in a style whose
  // HeaderBorderSize is 1.
  virtual int HeaderHeight(int AFontHeight) { return AFontHeight + 2 * (HeaderBorderSize() + 2); }
  virtual int HeaderControlSectionBorderSize(TcxButtonState AState = cxbsNormal) { (void)AState; return 1; }
  // Depends on the state because a style's border may be thinner when pressed, which moves the
  // text area. Compute it with the same state that is passed to the drawing call, or the text will
  // not sit inside the drawn border.
  virtual RECT HeaderControlSectionTextAreaBounds(const RECT& ABounds, TcxButtonState AState);
  virtual RECT HeaderControlSectionContentBounds(const RECT& ABounds, TcxButtonState AState);
  virtual int HeaderWidth(TcxCanvas& ACanvas, TcxBorders ABorders, const WideString& AText, TFont* AFont);
  virtual bool IsHeaderHotTrack() { return false; }
  // Reserves a fixed width of 16 and takes the height from the mark itself: {16, 7} for the 8 x 7
  // mark of Standard, {16, 8} for the 7 x 8 mark of UltraFlat. A mark wider than 16 needs an
  // override here as well.
  virtual POINT SortingMarkAreaSize() { return {16, SortingMarkSize().y}; }
  // The base mark is empty, matching the empty DrawSortingMark. The space from SortingMarkAreaSize
  // keeps its width of 16 even then.
  virtual POINT SortingMarkSize() { return {0, 0}; }
  virtual POINT SummarySortingMarkSize() { return {0, 0}; }

  // ---- Grid
  virtual void DrawGroupByBox(TcxCanvas& ACanvas, const RECT& ARect, bool ATransparent, TColor ABackgroundColor,
                              TBitmap* ABackgroundBitmap) {
    DrawBoxBackground(ACanvas, ARect, ATransparent, ABackgroundColor, ABackgroundBitmap);
  }
  // By how much adjoining grid borders share pixels. It has to match HeaderBorders and the border
  // drawing: with two full one-pixel frames side by side an answer of 1 lays one line over the
  // other, an answer of 0 leaves both visible.
  virtual int GridBordersOverlapSize() { return 0; }
  // These three take no part in the general default colours: they serve the Office 11 style of
  // group rows and are available from any painter, whatever style that painter itself has.
  // AHasData tells rows with data from those without.
  virtual TColor GridGroupRowStyleOffice11ContentColor(bool AHasData);
  virtual TColor GridGroupRowStyleOffice11SeparatorColor();
  virtual TColor GridGroupRowStyleOffice11TextColor();
  // Follows the header's own order, so overriding HeaderDrawCellsFirst changes the grid as well.
  // Override this one when the grid alone must differ.
  virtual bool GridDrawHeaderCellsFirst() { return HeaderDrawCellsFirst(); }
  // Reuses the header background pair for the pivot grid. In Office11 the chain runs on to
  // DefaultGroupByBoxColor, so three areas then share one colour.
  virtual TColor PivotGridHeadersAreaColor() { return DefaultHeaderBackgroundColor(); }
  virtual TColor PivotGridHeadersAreaTextColor() { return DefaultHeaderBackgroundTextColor(); }

  // ---- Layout view
  virtual void LayoutViewDrawItem(TcxCanvas& ACanvas, const RECT& ABounds, TcxButtonState AState, TcxBorders ABorders);
  virtual void LayoutViewDrawRecordCaption(TcxCanvas& ACanvas, const RECT& ABounds, TcxGroupBoxCaptionPosition APosition,
                                           TcxButtonState AState);
  virtual void LayoutViewDrawRecordBorder(TcxCanvas& ACanvas, const RECT& ABounds, TcxButtonState AState,
                                          TcxBorders ABorders);
  // ACaptionPosition tells the content which side adjoins the caption, so that caption and content
  // can meet without a double line. ABorders names the sides that are drawn.
  virtual void LayoutViewDrawRecordContent(TcxCanvas& ACanvas, const RECT& ABounds,
                                           TcxGroupBoxCaptionPosition ACaptionPosition, TcxButtonState AState,
                                           TcxBorders ABorders = cxBordersAll);
  virtual void LayoutViewDrawRecordExpandButton(TcxCanvas& ACanvas, const RECT& ABounds, TcxButtonState AState,
                                                bool AExpanded) {
    // The arguments change places on the way: the layout view passes the state first,
    // DrawGroupExpandButton expects the expanded flag first.
    DrawGroupExpandButton(ACanvas, ABounds, AExpanded, AState);
  }
  // An empty braced RECT is all zeros, so the base adds no padding around a layout element of any
  // kind. The spacing below follows the same rule.
  virtual RECT LayoutViewGetPadding(TcxLayoutElement AElement) { (void)AElement; return {}; }
  virtual RECT LayoutViewGetSpacing(TcxLayoutElement AElement) { (void)AElement; return {}; }
  virtual int LayoutViewRecordCaptionTailSize(TcxGroupBoxCaptionPosition ACaptionPosition) {
    (void)ACaptionPosition;
    return 0;
  }

  // ---- Chart
  virtual int ChartToolBoxDataLevelInfoBorderSize() { return 1; }

  // ---- Footers
  virtual TcxBorders FooterBorders() { return cxBordersAll; }
  // Zero matches the empty DrawFooterBorder. Cell border and offset are separate numbers, because
  // the footer's frame and the frames of its cells are drawn by different methods.
  virtual int FooterBorderSize() { return 0; }
  virtual int FooterCellBorderSize() { return 0; }
  virtual int FooterCellOffset() { return 0; }
  // Decides whether cells are painted before the footer's own background. A style that fills the
  // whole footer must answer false, as its fill would otherwise wipe out cells already drawn.
  virtual bool FooterDrawCellsFirst() { return true; }
  // Also the frame colour of footer and footer cells in UltraFlat and its descendants, so an
  // override of this one colour recolours the separators and both frames there.
  virtual TColor FooterSeparatorColor() { return clBtnShadow; }
  virtual int FooterSeparatorSize() { return 1; }
  // The complete cell, border included. DrawFooterCellContent takes the same arguments, for
  // callers that need the inside without the frame. An empty AOnDrawBackground means the painter
  // fills the background with ABkColor.
  virtual void DrawFooterCell(TcxCanvas& ACanvas, const RECT& ABounds, TAlignment AAlignmentHorz,
                              TcxAlignmentVert AAlignmentVert, bool AMultiLine, const WideString& AText, TFont* AFont,
                              TColor ATextColor, TColor ABkColor, const TcxDrawBackgroundEvent& AOnDrawBackground = {});
  virtual void DrawFooterCellContent(TcxCanvas& ACanvas, const RECT& ABounds, TAlignment AAlignmentHorz,
                                     TcxAlignmentVert AAlignmentVert, bool AMultiLine, const WideString& AText,
                                     TFont* AFont, TColor ATextColor, TColor ABkColor,
                                     const TcxDrawBackgroundEvent& AOnDrawBackground = {});
  virtual void DrawFooterBorder(TcxCanvas& ACanvas, const RECT& R) { (void)ACanvas, (void)R; }
  // Draws just the sides in ABorders, which DrawFooterBorder cannot express. UltraFlat implements
  // the plain method through this one, so there an override of this method covers both.
  virtual void DrawFooterBorderEx(TcxCanvas& ACanvas, const RECT& R, TcxBorders ABorders);
  virtual void DrawFooterCellBorder(TcxCanvas& ACanvas, const RECT& R) { (void)ACanvas, (void)R; }
  virtual void DrawFooterContent(TcxCanvas& ACanvas, const RECT& ARect, const TcxViewParams& AViewParams);
  virtual void DrawFooterSeparator(TcxCanvas& ACanvas, const RECT& R);

  // ---- Filter elements
  virtual void DrawFilterActivateButton(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState, bool AChecked);
  virtual void DrawFilterCloseButton(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState);
  virtual void DrawFilterDropDownButton(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState,
                                        bool AIsFilterActive) {
    (void)ACanvas, (void)R, (void)AState, (void)AIsFilterActive;
  }
  virtual void DrawFilterPanel(TcxCanvas& ACanvas, const RECT& ARect, bool ATransparent, TColor ABackgroundColor,
                               TBitmap* ABackgroundBitmap) {
    DrawBoxBackground(ACanvas, ARect, ATransparent, ABackgroundColor, ABackgroundBitmap);
  }
  virtual void DrawFilterSmartTag(TcxCanvas& ACanvas, const RECT& R, TcxFilterSmartTagState AState,
                                  bool AIsFilterActive);
  virtual POINT FilterActivateButtonSize() { return {13, 13}; }
  virtual POINT FilterCloseButtonSize() { return {16, 14}; }
  // Gives the width alone. The y of 0 cannot serve as a height; the caller has to take that from
  // the header it places the button in.
  virtual POINT FilterDropDownButtonSize() { return {15, 0}; }
  virtual SIZE FilterSmartTagSize() { return {10, 10}; }

  // ---- Popup windows
  virtual void DrawEditPopupWindowBorder(TcxCanvas& ACanvas, RECT& R, TcxEditPopupBorderStyle ABorderStyle,
                                         bool AClientEdge);
  virtual void DrawWindowContent(TcxCanvas& ACanvas, const RECT& ARect) { ACanvas.FillRect(ARect, clBtnFace); }
  // Together with the client edge width this must equal the frame that DrawEditPopupWindowBorder
  // paints; otherwise the popup's content overlaps its border or leaves a gap beside it.
  virtual int GetEditPopupWindowBorderWidth(TcxEditPopupBorderStyle AStyle);
  virtual int GetEditPopupWindowClientEdgeWidth(TcxEditPopupBorderStyle AStyle);
  // A fixed answer that none of the five styles overrides, so the choice of popup border does not
  // vary with the style unless a further painter changes it.
  virtual TcxPopupBorderStyle PopupBorderStyle() { return pbsUltraFlat; }

  // ---- Hints and screen tips
  virtual TColor GetHintBorderColor() { return clDefault; }
  // clDefault for AColor leaves the fill to the painter. The border colour comes from
  // GetHintBorderColor, which in the base is itself clDefault, so a hint may be asked for without
  // naming any colour.
  virtual void DrawHintBackground(TcxCanvas& ACanvas, const RECT& ARect, TColor AColor = clDefault);
  virtual TColor ScreenTipGetDescriptionTextColor() { return clDefault; }
  virtual TColor ScreenTipGetTitleTextColor() { return clDefault; }
  virtual int ScreenTipGetFooterLineSize() { return 3; }
  virtual void ScreenTipDrawBackground(TcxCanvas& ACanvas, const RECT& ARect);
  virtual void ScreenTipDrawFooterLine(TcxCanvas& ACanvas, const RECT& ARect);

  // ---- Tabs
  virtual void DrawTab(TcxCanvas& ACanvas, const RECT& R, TcxBorders ABorders, const WideString& AText,
                       TcxButtonState AState, bool AVertical, TFont* AFont, TColor ATextColor, TColor ABkColor,
                       bool AShowPrefix = false) {
    (void)ACanvas, (void)R, (void)ABorders, (void)AText, (void)AState, (void)AVertical, (void)AFont,
        (void)ATextColor, (void)ABkColor, (void)AShowPrefix;
  }
  // Draws one side of a tab per call: ABorder is the side, ABorders the full set that the tab
  // shows, which is needed to join the corners.
  virtual void DrawTabBorder(TcxCanvas& ACanvas, const RECT& R, TcxBorder ABorder, TcxBorders ABorders,
                             bool AVertical) {
    (void)ACanvas, (void)R, (void)ABorder, (void)ABorders, (void)AVertical;
  }
  virtual void DrawTabsRoot(TcxCanvas& ACanvas, const RECT& R, TcxBorders ABorders, bool AVertical) {
    (void)ACanvas, (void)R, (void)ABorders, (void)AVertical;
  }
  // Must be asked before DrawTab is called, because the base DrawTab paints nothing. A style that
  // overrides DrawTab has to override this as well, for the same AVertical values; with false the
  // caller composes the tab from its borders and text.
  virtual bool IsDrawTabImplemented(bool AVertical) { (void)AVertical; return false; }
  virtual bool IsTabHotTrack(bool AVertical) { (void)AVertical; return false; }
  virtual int TabBorderSize(bool AVertical) { (void)AVertical; return 0; }

  // ---- Indicators
  virtual void DrawIndicatorCustomizationMark(TcxCanvas& ACanvas, const RECT& R, TColor AColor);
  virtual void DrawIndicatorImage(TcxCanvas& ACanvas, const RECT& R, TcxIndicatorKind AKind);
  // The Ex variant below has the same parameters and is a separate virtual method, so an override
  // of one does not change the other.
  virtual void DrawIndicatorItem(TcxCanvas& ACanvas, const RECT& R, TcxIndicatorKind AKind, TColor AColor,
                                 const TcxDrawBackgroundEvent& AOnDrawBackground = {});
  virtual void DrawIndicatorItemEx(TcxCanvas& ACanvas, const RECT& R, TcxIndicatorKind AKind, TColor AColor,
                                   const TcxDrawBackgroundEvent& AOnDrawBackground = {});
  // Same convention as the other methods of this name pattern: the answer fixes the order between
  // the items and the surrounding drawing, and the caller has to respect it to keep the later step
  // from covering the earlier one.
  virtual bool IndicatorDrawItemsFirst() { return true; }

  // ---- Scroll bars
  virtual int ScrollBarMinimalThumbSize(bool AVertical) { (void)AVertical; return 8; }
  virtual void DrawScrollBarBackground(TcxCanvas& ACanvas, const RECT& R, bool AHorizontal) {
    // The whole track is painted as one page area in its normal state, so a style that implements
    // DrawScrollBarPart gets a matching background without further code.
    DrawScrollBarPart(ACanvas, AHorizontal, R, sbpPageUp, cxbsNormal);
  }
  // AHorizontal is needed beside APart because up and down stand for left and right on a
  // horizontal bar. The base leaves R unpainted, which also leaves DrawScrollBarBackground without
  // effect.
  virtual void DrawScrollBarPart(TcxCanvas& ACanvas, bool AHorizontal, const RECT& R, TcxScrollBarPart APart,
                                 TcxButtonState AState) {
    (void)ACanvas, (void)AHorizontal, (void)R, (void)APart, (void)AState;
  }

  // ---- Size grip
  virtual SIZE SizeGripSize();
  // The grip's lines alone, without background or corner. Styles replace this method and leave
  // DrawSizeGrip, which adds ABackgroundColor and ACorner, as it is.
  virtual void DoDrawSizeGrip(TcxCanvas& ACanvas, const RECT& ARect);
  virtual void DrawSizeGrip(TcxCanvas& ACanvas, const RECT& ARect, TColor ABackgroundColor = clDefault,
                            TdxCorner ACorner = coBottomRight);

  // ---- Small close button
  virtual SIZE SmallCloseButtonSize() { return {14, 15}; }
  virtual void DrawSmallCloseButton(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState) {
    // Shares the picture of the filter panel's close button but not its size: 14 x 15 here against
    // 16 x 14 there. The drawing therefore must fit itself to R and not assume the filter button's
    // measures.
    DrawFilterCloseButton(ACanvas, R, AState);
  }

  // ---- Scheduler
  virtual void CalculateSchedulerNavigationButtonRects(bool AIsNextButton, bool ACollapsed, SIZE APrevButtonTextSize,
                                                       SIZE ANextButtonTextSize, RECT& ABounds, RECT& ATextRect,
                                                       RECT& AArrowRect);
  // AArrows is a set of 1 << TcxArrowDirection bits, so both arrows at once are possible; a plain
  // TcxArrowDirection passed here selects the wrong arrows. ASideWidth sets apart room at the
  // sides.
  virtual void DrawMonthHeader(TcxCanvas& ACanvas, const RECT& ABounds, const WideString& AText,
                               TcxNeighbors ANeighbors, const TcxViewParams& AViewParams, TcxArrowDirections AArrows,
                               int ASideWidth, const TcxDrawBackgroundEvent& AOnDrawBackground = {});
  // Falls back on the general border, so a style that overrides DrawBorder changes this too. Note
  // that DefaultSchedulerBorderColor plays no part here; Office11 overrides the method in order to
  // use it.
  virtual void DrawSchedulerBorder(TcxCanvas& ACanvas, const RECT& R) { DrawBorder(ACanvas, R); }
  virtual void DrawSchedulerEventProgress(TcxCanvas& ACanvas, const RECT& ABounds, const RECT& AProgress,
                                          const TcxViewParams& AViewParams, bool ATransparent);
  virtual void DrawSchedulerGroup(TcxCanvas& ACanvas, const RECT& R, TColor AColor);
  virtual void DrawSchedulerMilestone(TcxCanvas& ACanvas, const RECT& R);
  // ATextRect and AArrowRect have to come from CalculateSchedulerNavigationButtonRects for the
  // same AIsNextButton. The button draws into them as given and does not lay itself out again.
  virtual void DrawSchedulerNavigationButton(TcxCanvas& ACanvas, const RECT& ARect, bool AIsNextButton,
                                             TcxButtonState AState, const WideString& AText, const RECT& ATextRect,
                                             const RECT& AArrowRect);
  virtual void DrawSchedulerNavigationButtonArrow(TcxCanvas& ACanvas, const RECT& ARect, bool AIsNextButton,
                                                  TColor AColor);
  virtual void DrawSchedulerNavigatorButton(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState) {
    DrawButton(ACanvas, R, {}, AState);
  }
  virtual void DrawSchedulerSplitterBorder(TcxCanvas& ACanvas, const RECT& R, const TcxViewParams& AViewParams,
                                           bool AIsHorizontal) {
    (void)ACanvas, (void)R, (void)AViewParams, (void)AIsHorizontal;
  }
  // The gap between the event's bounds and its progress strip on the four sides.
  // DrawSchedulerEventProgress gets the progress rectangle from outside, so this number and the
  // frame it draws must fit together.
  virtual RECT SchedulerEventProgressOffsets() { return {2, 2, 2, 2}; }
  virtual TColor SchedulerNavigationButtonTextColor(bool AIsNextButton, TcxButtonState AState,
                                                    TColor ADefaultColor = clDefault) {
    (void)AIsNextButton;
    // The button's side has no influence in the base; both navigation buttons take the colour of
    // an ordinary button symbol in the same state.
    return ButtonSymbolColor(AState, ADefaultColor);
  }
  // Fills three results: the borders, the arrow's size and whether there is room for text. The
  // caller needs the last one, because without a text area the button consists of the arrow alone.
  virtual void SchedulerNavigationButtonSizes(bool AIsNextButton, RECT& ABorders, SIZE& AArrowSize,
                                              bool& AHasTextArea);

  // ---- Editor buttons and container borders
  virtual void DrawEditorButton(TcxCanvas& ACanvas, const RECT& ARect, TcxEditBtnKind AButtonKind,
                                TcxButtonState AState, TcxEditBtnPosition APosition = cxbpRight) {
    (void)ACanvas, (void)ARect, (void)AButtonKind, (void)AState, (void)APosition;
  }
  virtual int EditButtonTextOffset() { return 0; }
  virtual SIZE EditButtonSize() { return {0, 0}; }
  virtual TColor EditButtonTextColor() { return clDefault; }
  // The highlighted border looks like the normal one in the base, which ignores the flag. A style
  // that marks hot or focused containers has to override this.
  virtual TColor GetContainerBorderColor(bool AIsHighlightBorder) { (void)AIsHighlightBorder; return clBtnText; }
  virtual int GetContainerBorderWidth(TcxContainerBorderStyle ABorderStyle);

  // ---- Clock and date navigator
  virtual SIZE ClockSize() { return {130, 130}; }
  virtual void DrawClock(TcxCanvas& ACanvas, const RECT& ARect, TDateTime ADateTime, TColor ABackgroundColor);
  // R is passed by non-const reference, so an override may change it, for instance to leave the
  // area that remains after its border. Callers should hand over a copy if they still need the
  // original bounds.
  virtual void DrawDateNavigatorDateHeader(TcxCanvas& ACanvas, RECT& R);

  // ---- Navigator
  virtual void DrawNavigatorBorder(TcxCanvas& ACanvas, const RECT& R, bool ASelected) {
    (void)ACanvas, (void)R, (void)ASelected;
  }
  virtual void DrawNavigatorButton(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState,
                                   TColor ABackgroundColor) {
    (void)ABackgroundColor;
    // An empty caption yields the bare button; the symbol follows in DrawNavigatorButtonGlyph. The
    // background colour is dropped here, because the button's own face covers the area.
    DrawButton(ACanvas, R, {}, AState);
  }
  virtual void DrawNavigatorButtonGlyph(TcxCanvas& ACanvas, TCustomImageList* AImageList, TImageIndex AImageIndex,
                                        const RECT& AGlyphRect, bool AEnabled, bool AUserGlyphs);
  virtual bool NavigatorBorderOverlap() { return false; }
  virtual int NavigatorBorderSize() { return 0; }
  // Padding, glyph and minimum size agree with one another: 3 + 11 + 3 = 17 wide and 4 + 11 + 4 =
  // 19 high, which is NavigatorButtonMinSize. Change one of the three and the others have to
  // follow, or the glyph no longer fits the smallest button.
  virtual RECT NavigatorButtonGlyphPadding() { return {3, 4, 3, 4}; }
  virtual SIZE NavigatorButtonGlyphSize() { return {11, 11}; }
  // Moves the glyph one pixel right and down while the button is pressed, in step with a bevel
  // that appears to sink. Styles without that effect answer {0, 0}.
  virtual POINT NavigatorButtonPressedGlyphOffset() { return {1, 1}; }
  virtual SIZE NavigatorButtonMinSize() { return {17, 19}; }

  // ---- Progress bar
  virtual void DrawProgressBarBorder(TcxCanvas& ACanvas, const RECT& ARect, bool AVertical) {
    (void)ACanvas, (void)ARect, (void)AVertical;
  }
  virtual void DrawProgressBarChunk(TcxCanvas& ACanvas, const RECT& ARect, bool AVertical) {
    (void)ACanvas, (void)ARect, (void)AVertical;
  }
  // Gets the full bar and the filled chunk as separate rectangles, because text that lies across
  // the end of the chunk may need two colours; ProgressBarTextColorEx tells them apart by its
  // flag.
  virtual void DrawProgressBarText(TcxCanvas& ACanvas, bool AVertical, bool ASolid, const WideString& AText,
                                   const RECT& ATextRect, const RECT& AProgressBarRect, const RECT& AProgressChunkRect,
                                   TColor ATextColor = clDefault);
  virtual RECT ProgressBarBorderSize(bool AVertical) { (void)AVertical; return {}; }
  virtual TColor ProgressBarTextColor() { return ProgressBarTextColorEx(false); }
  // The filled part answers clDefault and thus leaves that choice open, while text on the empty
  // part is clWindowText. ProgressBarTextColor is the shorthand for the empty part.
  virtual TColor ProgressBarTextColorEx(bool AIsFilledArea) { return AIsFilledArea ? clDefault : clWindowText; }

  // ---- Group box
  virtual void DrawGroupBoxBackground(TcxCanvas& ACanvas, const RECT& ABounds, const RECT& ARect) {
    (void)ACanvas, (void)ABounds, (void)ARect;
  }
  virtual void DrawGroupBoxCaption(TcxCanvas& ACanvas, const RECT& ACaptionRect,
                                   TcxGroupBoxCaptionPosition ACaptionPosition) {
    (void)ACanvas, (void)ACaptionRect, (void)ACaptionPosition;
  }
  // A second empty step beside the frame: content covers the inside of the box, DrawGroupBoxFrame
  // its outline. ACaptionPosition lets a style leave open the side where the caption adjoins.
  virtual void DrawGroupBoxContent(TcxCanvas& ACanvas, const RECT& ABorderRect,
                                   TcxGroupBoxCaptionPosition ACaptionPosition, TcxBorders ABorders = cxBordersAll) {
    (void)ACanvas, (void)ABorderRect, (void)ACaptionPosition, (void)ABorders;
  }
  virtual void DrawGroupBoxExpandButton(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState, bool AExpanded,
                                        TcxRotationAngle ARotationAngle = ra0) {
    DrawExpandButtonEx(ACanvas, R, AState, AExpanded, ARotationAngle);
  }
  virtual void DrawGroupBoxFrame(TcxCanvas& ACanvas, const RECT& R, bool AEnabled,
                                 TcxGroupBoxCaptionPosition ACaptionPosition, TcxBorders ABorders = cxBordersAll) {
    (void)ACanvas, (void)R, (void)AEnabled, (void)ACaptionPosition, (void)ABorders;
  }
  // Returns the thickness per side and not one number, as the caption widens one side alone. The
  // flag is needed because without a caption that side shrinks back to a plain border.
  virtual RECT GroupBoxBorderSize(bool ACaption, TcxGroupBoxCaptionPosition ACaptionPosition) {
    (void)ACaption, (void)ACaptionPosition;
    return {};
  }
  virtual int GroupBoxCaptionTailSize(TcxGroupBoxCaptionPosition ACaptionPosition) {
    (void)ACaptionPosition;
    return 0;
  }
  virtual TColor GroupBoxTextColor(bool AEnabled, TcxGroupBoxCaptionPosition ACaptionPosition) {
    (void)ACaptionPosition;
    // Disabled captions take the shadow colour instead of clGrayText. The position is ignored,
    // which is why PanelTextColor may pass cxgpTop without effect on the result in this class.
    return AEnabled ? clWindowText : clBtnShadow;
  }
  // When true the caller has to paint what lies behind the box first, since the painter leaves it
  // visible. Caption and content are asked about separately through AIsCaption.
  virtual bool IsGroupBoxTransparent(bool AIsCaption, TcxGroupBoxCaptionPosition ACaptionPosition) {
    (void)AIsCaption, (void)ACaptionPosition;
    return false;
  }

  // ---- Check boxes and radio buttons
  virtual int CheckBorderSize() { return 2; }
  virtual TColor CheckButtonColor(TcxButtonState AState);
  virtual SIZE CheckButtonSize();
  // Draws the inside and the mark, with no border; DrawCheckBorder supplies the frame of
  // CheckBorderSize pixels. Styles mostly replace the border and keep this method.
  virtual void DrawCheck(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState, bool AChecked, TColor AColor);
  virtual void DrawCheckBorder(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState) {
    (void)ACanvas, (void)R, (void)AState;
  }
  virtual void DrawCheckButton(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState, bool AChecked);
  // Overload for three-state boxes. The type of the last argument picks the overload: a bool can
  // express checked and unchecked, while cbsGrayed needs the enum.
  virtual void DrawCheckButton(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState,
                               TcxCheckBoxState ACheckState);
  // Takes a position without a size, because the button is an image of fixed measures;
  // RadioButtonSize tells how much room it covers. ABrushColor is the colour behind the round
  // shape, needed where the image's corners are outside it.
  virtual void DrawRadioButton(TcxCanvas& ACanvas, int X, int Y, TcxButtonState AButtonState, bool AChecked,
                               bool AFocused, TColor ABrushColor, bool AIsDesigning = false);
  virtual TColor RadioButtonBodyColor(TcxButtonState AState);
  virtual SIZE RadioButtonSize();

  // ---- Label line
  virtual void DrawLabelLine(TcxCanvas& ACanvas, const RECT& R, TColor AOuterColor, TColor AInnerColor,
                             bool AIsVertical);
  virtual int LabelLineHeight() { return 2; }

  // ---- Panel
  virtual void DrawPanelBackground(TcxCanvas& ACanvas, TWinControl* AControl, const RECT& ABounds,
                                   TColor AColorFrom = clDefault, TColor AColorTo = clDefault) {
    (void)AControl, (void)AColorFrom, (void)AColorTo;
    // Passes the panel's bounds twice, as the box and as the area to paint. The control and the
    // gradient colours are ignored here, so a style that wants them must override this method and
    // not the group-box one.
    DrawGroupBoxBackground(ACanvas, ABounds, ABounds);
  }
  virtual void DrawPanelBorders(TcxCanvas& ACanvas, const RECT& ABorderRect) { (void)ACanvas, (void)ABorderRect; }
  virtual void DrawPanelCaption(TcxCanvas& ACanvas, const RECT& ACaptionRect,
                                TcxGroupBoxCaptionPosition ACaptionPosition) {
    DrawGroupBoxCaption(ACanvas, ACaptionRect, ACaptionPosition);
  }
  virtual void DrawPanelContent(TcxCanvas& ACanvas, const RECT& ABorderRect, bool ABorder) {
    (void)ABorder;
    // Fills the whole area with or without a border. Any border has to be drawn afterwards, since
    // this fill would cover it.
    ACanvas.FillRect(ABorderRect, clBtnFace);
  }
  virtual RECT PanelBorderSize() { return {}; }
  // Treats a panel as an enabled group box captioned at the top: clWindowText in the base, and
  // whatever GroupBoxTextColor answers in a style that overrides it.
  virtual TColor PanelTextColor() { return GroupBoxTextColor(true, cxgpTop); }

  // ---- Track bar
  virtual void CorrectThumbRect(TcxCanvas& ACanvas, RECT& ARect, bool AHorizontal, TcxTrackBarTicksAlign ATicks);
  virtual void DrawTrackBarTrack(TcxCanvas& ACanvas, const RECT& ARect, const RECT& ASelection, bool AShowSelection,
                                 bool AEnabled, bool AHorizontal, TColor ATrackColor);
  virtual void DrawTrackBarTrackBounds(TcxCanvas& ACanvas, const RECT& ARect) { (void)ACanvas, (void)ARect; }
  // Composed from a fill in AThumbColor and one of the two border methods: the polylines for a
  // thumb that points up or down, the rectangle for ticks on both sides. Styles can therefore
  // replace the border and keep the shape.
  virtual void DrawTrackBarThumb(TcxCanvas& ACanvas, const RECT& ARect, TcxButtonState AState, bool AHorizontal,
                                 TcxTrackBarTicksAlign ATicks, TColor AThumbColor);
  // The caller computes the outline and hands it over as three polylines for the light, shadow and
  // dark edges. A style chooses how many colours to use, but must draw every line it wants
  // visible, because the fill alone has no edge.
  virtual void DrawTrackBarThumbBorderUpDown(TcxCanvas& ACanvas, const TPointArray& ALightPolyLine,
                                             const TPointArray& AShadowPolyLine, const TPointArray& ADarkPolyLine) {
    (void)ACanvas, (void)ALightPolyLine, (void)AShadowPolyLine, (void)ADarkPolyLine;
  }
  virtual void DrawTrackBarThumbBorderBoth(TcxCanvas& ACanvas, const RECT& ARect) { (void)ACanvas, (void)ARect; }
  // Zero in the base, as is the track size. No style in this header overrides either, so a caller
  // has to supply its own measures unless another painter answers them.
  virtual SIZE TrackBarThumbSize(bool AHorizontal) { (void)AHorizontal; return {0, 0}; }
  virtual TColor TrackBarTicksColor(bool AText) { (void)AText; return clDefault; }
  virtual int TrackBarTrackSize() { return 0; }

  // ---- Splitter
  virtual TColor GetSplitterInnerColor(bool AHighlighted) { (void)AHighlighted; return clWhite; }
  virtual TColor GetSplitterOuterColor(bool AHighlighted) { (void)AHighlighted; return clBtnShadow; }
  virtual void DrawSplitter(TcxCanvas& ACanvas, const RECT& ARect, bool AHighlighted, bool AClicked,
                            bool AHorizontal);
  // The long side runs along the splitter: 17 x 2 when horizontal, 2 x 17 when vertical. Derived
  // styles change the thin side and keep the 17 by asking this method first.
  virtual SIZE GetSplitterSize(bool AHorizontal) { return AHorizontal ? SIZE{17, 2} : SIZE{2, 17}; }

  // ---- Other areas
  virtual TColor LayoutControlEmptyAreaColor() { return clBtnFace; }
  virtual void DrawLayoutControlBackground(TcxCanvas& ACanvas, const RECT& R) {
    ACanvas.FillRect(R, LayoutControlEmptyAreaColor());
  }
  virtual void DrawScrollBoxBackground(TcxCanvas& ACanvas, const RECT& R, TColor AColor) { ACanvas.FillRect(R, AColor); }
  // Wider at the right and bottom, 4 against 2, which leaves room for a shadow along those two
  // edges. Page and content rectangles have to be kept apart by these amounts.
  virtual RECT PrintPreviewPageBordersWidth() { return {2, 2, 4, 4}; }
  virtual void DrawPrintPreviewBackground(TcxCanvas& ACanvas, const RECT& R) { ACanvas.FillRect(R, clBtnShadow); }
  // The border and content rectangles are separate so that the frame can be repainted, for example
  // when the selection changes, without touching the page: ADrawContent false leaves the content
  // area alone.
  virtual void DrawPrintPreviewPageBackground(TcxCanvas& ACanvas, const RECT& ABorderRect, const RECT& AContentRect,
                                              bool ASelected, bool ADrawContent);
  virtual TColor CalcEditButtonTextColor(TcxCalcButtonKind AButtonKind);
  virtual TColor GetCustomizationFormListBackgroundColor() { return clBtnFace; }
  // AFont may be null, which is its default, and AColor may be clNone; the painter then has to
  // choose for itself, so an override must handle both before using them.
  virtual void DrawMessageBox(TcxCanvas& ACanvas, const RECT& ABounds, const WideString& AMessage,
                              TFont* AFont = nullptr, TColor AColor = clNone);

  // ---- Breadcrumb edit
  virtual TColor BreadcrumbEditBackgroundColor(TdxBreadcrumbEditState AState) { (void)AState; return clBtnFace; }
  virtual RECT BreadcrumbEditBordersSize() { return {1, 1, 1, 1}; }
  virtual int BreadcrumbEditButtonAreaSeparatorSize() { return 2; }
  virtual RECT BreadcrumbEditButtonContentOffsets(bool AIsFirst, bool AIsLast);
  // Taken from the system on each call, so the button is as wide as a scroll-bar arrow and follows
  // a change of that setting without a cached value to refresh.
  virtual int BreadcrumbEditDropDownButtonWidth() { return GetSystemMetrics(SM_CXHSCROLL); }
  virtual bool BreadcrumbEditIsFadingSupports() { return false; }
  // Scaled by the screen's resolution, in contrast to the border sizes of this group, which are
  // plain pixels. Glyph and text grow with it while the one-pixel lines stay thin.
  virtual int BreadcrumbEditNodeDelimiterSize() { return ScaleByScreenDPI(16); }
  virtual TColor BreadcrumbEditNodeTextColor(TdxBreadcrumbEditButtonState AState) {
    // Reduces five states to two: focused, hot and pressed nodes keep the normal colour, disabled
    // ones take the disabled symbol colour. The conversion is needed because the two enums number
    // their states differently, with normal at 0 there and 1 in TcxButtonState.
    return ButtonSymbolColor(AState == dxbcbsDisabled ? cxbsDisabled : cxbsNormal, clDefault);
  }
  virtual RECT BreadcrumbEditNodeTextOffsets();
  virtual SIZE BreadcrumbEditProgressChunkOverlaySize() { return {0, 0}; }
  virtual RECT BreadcrumbEditProgressChunkPadding() { return {1, 1, 1, 1}; }
  virtual void DrawBreadcrumbEditBorders(TcxCanvas& ACanvas, const RECT& ARect, TcxBorders ABorders,
                                         TdxBreadcrumbEditState AState) {
    (void)AState;
    // The shadow colour comes first and the highlight second, giving the frame two tones; ABorders
    // limits it to some sides so that the separator between edit and buttons can use the same
    // routine.
    ACanvas.DrawComplexFrame(ARect, clBtnShadow, clBtnHighlight, ABorders, 1);
  }
  virtual void DrawBreadcrumbEditButtonAreaSeparator(TcxCanvas& ACanvas, const RECT& ARect,
                                                     TdxBreadcrumbEditState AState) {
    (void)ACanvas, (void)ARect, (void)AState;
  }
  virtual void DrawBreadcrumbEditButton(TcxCanvas& ACanvas, const RECT& ARect, TdxBreadcrumbEditButtonState AState,
                                        bool AIsFirst, bool AIsLast);
  virtual void DrawBreadcrumbEditDropDownButton(TcxCanvas& ACanvas, const RECT& ARect,
                                                TdxBreadcrumbEditButtonState AState, bool AIsInEditor);
  virtual void DrawBreadcrumbEditDropDownButtonGlyph(TcxCanvas& ACanvas, const RECT& ARect,
                                                     TdxBreadcrumbEditButtonState AState, bool AIsInEditor);
  virtual void DrawBreadcrumbEditNode(TcxCanvas& ACanvas, const RECT& R, TdxBreadcrumbEditButtonState AState,
                                      bool AHasDelimiter) {
    DrawBreadcrumbEditButton(ACanvas, R, AState, false, AHasDelimiter);
  }
  virtual void DrawBreadcrumbEditNodeDelimiter(TcxCanvas& ACanvas, const RECT& R,
                                               TdxBreadcrumbEditButtonState AState) {
    // A delimiter is a button that is neither first nor last, so that its borders join those of
    // the nodes on either side.
    DrawBreadcrumbEditButton(ACanvas, R, AState, false, false);
  }
  virtual void DrawBreadcrumbEditNodeDelimiterGlyph(TcxCanvas& ACanvas, const RECT& R,
                                                    TdxBreadcrumbEditButtonState AState) {
    DrawArrow(ACanvas, R, adDown, BreadcrumbEditNodeTextColor(AState));
  }
  virtual void DrawBreadcrumbEditNodeMoreButtonGlyph(TcxCanvas& ACanvas, const RECT& R,
                                                     TdxBreadcrumbEditButtonState AState) {
    // The button for hidden nodes reuses the delimiter's arrow. A style that overrides the
    // delimiter glyph changes both unless it also overrides this one.
    DrawBreadcrumbEditNodeDelimiterGlyph(ACanvas, R, AState);
  }
  virtual void DrawBreadcrumbEditProgressChunk(TcxCanvas& ACanvas, const RECT& R) { ACanvas.FillRect(R, 0xAAA8A4); }
  virtual void DrawBreadcrumbEditProgressChunkOverlay(TcxCanvas& ACanvas, const RECT& R) { (void)ACanvas, (void)R; }

  // ---- Drop-down list box
  virtual void DrawDropDownListBoxBackground(TcxCanvas& ACanvas, const RECT& ARect, bool AHasBorders);
  virtual void DrawDropDownListBoxGutterBackground(TcxCanvas& ACanvas, const RECT& ARect) { (void)ACanvas, (void)ARect; }
  virtual void DrawDropDownListBoxSelection(TcxCanvas& ACanvas, const RECT& ARect, const RECT& AGutterRect) {
    (void)AGutterRect;
    // The flag marks the low bits as a system colour index and not as a literal colour, so the
    // value is looked up when it is drawn and follows the user's scheme. Without the flag the
    // small index would be painted as nearly black.
    ACanvas.FillRect(ARect, kSystemColor | COLOR_MENUHILIGHT);
  }
  virtual void DrawDropDownListBoxSeparator(TcxCanvas& ACanvas, const RECT& ARect, const RECT& AGutterRect);
  virtual int DropDownListBoxBordersSize() { return 3; }
  virtual RECT DropDownListBoxItemImageOffsets();
  virtual TColor DropDownListBoxItemTextColor(bool ASelected) {
    // Has to match DrawDropDownListBoxSelection: clHighlightText suits a strong selection fill. A
    // style with a pale fill must override both, or selected items become hard to read.
    return ASelected ? clHighlightText : kSystemColor | COLOR_MENUTEXT;
  }
  virtual RECT DropDownListBoxItemTextOffsets();
  virtual int DropDownListBoxSeparatorSize() { return ScaleByScreenDPI(8); }

  // ---- Alert window
  virtual RECT AlertWindowButtonContentOffsets(TdxAlertWindowButtonKind AKind) { (void)AKind; return {3, 3, 3, 3}; }
  virtual SIZE AlertWindowButtonGlyphSize(TdxAlertWindowButtonKind AKind) {
    // A custom button's glyph is not the painter's own, so no size can be given for it and the
    // caller has to use the image's. For the others 10 plus the offsets of 3 on both sides makes a
    // button 16 pixels wide and high.
    return AKind == awbkCustom ? SIZE{0, 0} : SIZE{10, 10};
  }
  virtual RECT AlertWindowContentOffsets() { return {4, 4, 4, 4}; }
  // Zero means square corners. With a radius the window needs a shape to match, since the painter
  // cannot leave the corners open by drawing alone.
  virtual int AlertWindowCornerRadius() { return 0; }
  // Follows the window's text colour, so a style that overrides AlertWindowTextColor needs to
  // touch this one just when the navigation panel has a different background.
  virtual TColor AlertWindowNavigationPanelTextColor() { return AlertWindowTextColor(); }
  virtual TColor AlertWindowTextColor() { return clBtnText; }
  virtual void DrawAlertWindowBackground(TcxCanvas& ACanvas, const RECT& ABounds);
  // ADown is separate from AState because a pin can stay down while the mouse is elsewhere; the
  // button then has a normal or hot state and still looks pushed.
  virtual void DrawAlertWindowButton(TcxCanvas& ACanvas, const RECT& ABounds, TcxButtonState AState,
                                     TdxAlertWindowButtonKind AKind, bool ADown = false);
  virtual void DrawAlertWindowNavigationPanel(TcxCanvas& ACanvas, const RECT& ABounds) {
    ACanvas.FrameRect(ABounds, clBtnShadow, 1, cxBordersAll);
  }

  // ---- Gallery
  virtual TColor GetGalleryItemImageFrameColor() { return clBtnShadow; }
  virtual void DrawGalleryBackground(TcxCanvas& ACanvas, const RECT& ABounds) { ACanvas.FillRect(ABounds, clWhite); }
  virtual void DrawGalleryGroupHeader(TcxCanvas& ACanvas, const RECT& ABounds, const RECT& ATextAreaBounds,
                                      const WideString& AText, TFont* AFont, TColor ATextColor);
  virtual void DrawGalleryItemSelection(TcxCanvas& ACanvas, const RECT& R, TdxGalleryItemViewState AViewState);
  virtual void DrawGalleryItemImageFrame(TcxCanvas& ACanvas, const RECT& R) {
    // The colour comes from its own virtual method, so a style can recolour the frame without
    // replacing the drawing.
    ACanvas.FrameRect(R, GetGalleryItemImageFrameColor());
  }
  virtual TColor GetColorGalleryGlyphFrameColor() { return 0xE2E4E6; }

  // ---- Bevel
  virtual SIZE GetBevelMinimalShapeSize(TdxBevelShape AShape) { (void)AShape; return {2, 2}; }
  // Answers the two colours of a bevel line pair in a fixed order, shadow first. Exchanging them
  // turns a lowered shape into a raised one, so TdxBevelStyle needs no colours of its own.
  virtual void GetBevelShapeColors(TColor& AColor1, TColor& AColor2) {
    AColor1 = clBtnShadow;
    AColor2 = clBtnHighlight;
  }
  // ABoxStyle tells dxbsBox from dxbsFrame: a box has one tone on two sides and the other tone on
  // the opposite two, a frame has both tones along all its sides.
  virtual void DrawBevelFrame(TcxCanvas& ACanvas, const RECT& R, TColor AColor1, TColor AColor2, bool ABoxStyle);
  virtual void DrawBevelLine(TcxCanvas& ACanvas, const RECT& R, TColor AColor1, TColor AColor2, bool AIsVertical);
  // Entry point for a bevel: it picks the colours through GetBevelShapeColors and ends in
  // DrawBevelFrame or DrawBevelLine according to the shape. A style therefore changes the colours
  // or the two primitives and leaves this dispatch alone.
  virtual void DrawBevelShape(TcxCanvas& ACanvas, const RECT& R, TdxBevelShape AShape, TdxBevelStyle AStyle);

  // ---- Operations every style inherits
  void CalculateArrowPoints(const RECT& R, TcxArrowPoints& P, TcxArrowDirection AArrowDirection, bool AProportional,
                            int AArrowSize = 0);
  void DrawSeparator(TcxCanvas& ACanvas, const RECT& R, bool AIsVertical) {
    // Not virtual, so the narrowing to SeparatorSize happens the same way in all styles. With the
    // native style's size of 6, DoDrawSeparator gets a strip 6 pixels thick; with UltraFlat's it
    // gets 1.
    DoDrawSeparator(ACanvas, SeparatorBounds(R, SeparatorSize(), AIsVertical), AIsVertical);
  }
  void DrawButtonCross(TcxCanvas& ACanvas, const RECT& R, TColor AColor, TcxButtonState AState);
  void DrawPin(TcxCanvas& ACanvas, const RECT& ABounds, TColor AColor, bool APinned);
  // Combines DrawFooterContent for the background with DrawFooterBorderEx for the sides in
  // ABorders. Both are virtual, which is how a style takes part although this method is fixed.
  void DrawFooterPanel(TcxCanvas& ACanvas, const RECT& ABounds, const TcxViewParams& AViewParams,
                       TcxBorders ABorders);
  int PopupPanelSize();
  // The first four rectangles are passed by reference and receive the layout: AClientRect loses
  // the room that the panel takes, the others are set for the panel, grip and close button. Run it
  // before the drawing methods below, which take the grip and close button rectangles as they are.
  // An APanelHeight of 0 asks for the standard height from PopupPanelSize.
  void CalculatePopupPanelClientRect(RECT& AClientRect, RECT& APanelRect, RECT& AGripRect, RECT& ACloseButtonRect,
                                     TdxCorner ACorner, const RECT& ABorders, const RECT& APanelBorders,
                                     int APanelHeight = 0, bool AShowCloseButton = true, bool AShowGripSize = true);
  // Works on a window handle and not on a canvas because the panel lies in the window's non-client
  // area, which needs a device context of the whole window. The two close-button flags are reduced
  // to one button state.
  void DrawPopupNCPanel(HWND AHandle, bool AMouseAboveCloseButton, bool ACloseButtonIsTracking, TdxCorner ACorner,
                        const RECT& ACloseButtonRect, const RECT& AGripRect, TColor ABorderColor);
  // The canvas-based part of the popup panel. Both flags default to true, so a panel without a
  // grip or a close button must say so, and an empty rectangle alone should not be relied on.
  void DrawPopupPanelBand(TcxCanvas& ACanvas, const RECT& ABounds, const RECT& AGripRect,
                          const RECT& ACloseButtonRect, TdxCorner AGripCorner, TcxButtonState ACloseButtonState,
                          const RECT& ABorders, TColor ABorderColor, bool AShowGripSize = true,
                          bool AShowCloseButton = true);

  // Shared with the style painters.
  void DrawPlusMinusSign(TcxCanvas& ACanvas, const RECT& R, bool AExpanded, TColor AColor);
  void DrawGroupExpandGlyph(TcxCanvas& ACanvas, const RECT& R, bool AExpanded, TcxButtonState AState);
  // Two colours shade the arrow's edges. Passing the same colour twice gives a flat arrow, as the
  // native style does, so one routine serves the bevelled and the single-colour looks.
  void DrawSortingArrow(TcxCanvas& ACanvas, const RECT& R, TColor ADarkColor, TColor ALightColor, bool AAscending);
  void DrawSummarySortingArrow(TcxCanvas& ACanvas, const RECT& R, TColor ADarkColor, TColor ALightColor,
                               bool AAscending);
  // Static because the answer depends on the orientation and the part alone, not on a style. It is
  // meant for the two line parts; the thumb and the page areas have no arrow.
  static TcxArrowDirection ScrollBarArrowDirection(bool AHorizontal, TcxScrollBarPart APart);

private:
  TColor DateNavigatorContentColorOf(TColor AEditorColor) {
    // Takes clDefault to mean that the editor has no colour of its own. With
    // DefaultEditorBackgroundColor(false) answering clDefault the navigator gets
    // DefaultContentColor(), clWindow in the base; a concrete colour is returned unchanged.
    // Passing the colour in as an argument means that the virtual editor method runs once per
    // query.
    return AEditorColor == clDefault ? DefaultContentColor() : AEditorColor;
  }
};

#undef TVK_PAINTER_DECLARE_COLOR

// The classic three-dimensional style: two-pixel bevels in the system button colours.
class TcxStandardLookAndFeelPainter : public TcxCustomLookAndFeelPainter {
public:
  TVK_CLASS(TcxStandardLookAndFeelPainter, TcxCustomLookAndFeelPainter)
  WideString LookAndFeelName() override { return L"Standard"; }
  TcxLookAndFeelStyle LookAndFeelStyle() override { return lfsStandard; }
  // A plain window background in place of the base's tinted one. The native style inherits from
  // this class and has to set the tinted value again.
  TColor DefaultSchedulerViewContentColor() override { return clWindow; }
  // Also sets SeparatorSize to 2, which the base derives from this number.
  int BorderSize() override { return 2; }
  void DrawBorder(TcxCanvas& ACanvas, const RECT& R) override;
  // The default button gets one pixel more for an extra outer line. The content area shrinks by
  // that pixel on every side, so the same cxbsDefault must reach both the size query and
  // DrawButtonBorder.
  int ButtonBorderSize(TcxButtonState AState = cxbsNormal) override { return AState == cxbsDefault ? 3 : 2; }
  int ButtonTextOffset() override { return 1; }
  // The shift of 1 belongs to the sunken look of a pressed bevel; the navigator glyph's pressed
  // offset of {1, 1} fits the same movement.
  int ButtonTextShift() override { return 1; }
  void DrawButtonBorder(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState) override;
  void DrawExpandButton(TcxCanvas& ACanvas, const RECT& R, bool AExpanded, TColor AColor = clDefault) override;
  void DrawGroupExpandButton(TcxCanvas& ACanvas, const RECT& R, bool AExpanded, TcxButtonState AState) override;
  int ExpandButtonSize() override { return 12; }
  void DrawHeaderBorder(TcxCanvas& ACanvas, const RECT& R, TcxNeighbors ANeighbors, TcxBorders ABorders) override;
  void DrawHeaderControlSectionBorder(TcxCanvas& ACanvas, const RECT& R, TcxBorders ABorders,
                                      TcxButtonState AState) override;
  void DrawSortingMark(TcxCanvas& ACanvas, const RECT& R, bool AAscendingSorting) override;
  void DrawSummarySortingMark(TcxCanvas& ACanvas, const RECT& R, bool AAscendingSorting) override;
  // Raises HeaderHeight by 2 compared with the base, one pixel at the top and one at the bottom,
  // without an override of that method.
  int HeaderBorderSize() override { return 1; }
  int HeaderControlSectionBorderSize(TcxButtonState AState = cxbsNormal) override {
    // A pressed section has a single line instead of the two-pixel bevel, so its content area is
    // larger by one pixel on each side than in the normal state. DrawHeaderControlSectionBorder
    // must draw the same widths.
    return AState == cxbsPressed ? 1 : 2;
  }
  POINT SortingMarkSize() override { return {8, 7}; }
  POINT SummarySortingMarkSize() override { return {8, 8}; }
  int FooterBorderSize() override { return 1; }
  int FooterCellBorderSize() override { return 1; }
  int FooterCellOffset() override { return 1; }
  // The flags are the opposite of those for the cells in the next method, which gives the footer
  // and its cells contrasting edges. Exchanging them would make the cells blend into the footer.
  void DrawFooterBorder(TcxCanvas& ACanvas, const RECT& R) override { ACanvas.DrawEdge(R, false, false); }
  void DrawFooterCellBorder(TcxCanvas& ACanvas, const RECT& R) override { ACanvas.DrawEdge(R, true, true); }
  void DrawFilterDropDownButton(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState,
                                bool AIsFilterActive) override;
  void DrawTabBorder(TcxCanvas& ACanvas, const RECT& R, TcxBorder ABorder, TcxBorders ABorders,
                     bool AVertical) override;
  void DrawTabsRoot(TcxCanvas& ACanvas, const RECT& R, TcxBorders ABorders, bool AVertical) override {
    (void)AVertical;
    // ABorders leaves out the side where the selected tab joins the page. Orientation does not
    // matter, because the caller has already chosen the sides.
    ACanvas.DrawEdge(R, false, false, ABorders);
  }
  int TabBorderSize(bool AVertical) override { (void)AVertical; return 1; }
  void DrawScrollBarPart(TcxCanvas& ACanvas, bool AHorizontal, const RECT& R, TcxScrollBarPart APart,
                         TcxButtonState AState) override;
  void DrawMonthHeader(TcxCanvas& ACanvas, const RECT& ABounds, const WideString& AText, TcxNeighbors ANeighbors,
                       const TcxViewParams& AViewParams, TcxArrowDirections AArrows, int ASideWidth,
                       const TcxDrawBackgroundEvent& AOnDrawBackground = {}) override;
  void DrawSchedulerSplitterBorder(TcxCanvas& ACanvas, const RECT& R, const TcxViewParams& AViewParams,
                                   bool AIsHorizontal) override;
  void DrawGroupBoxFrame(TcxCanvas& ACanvas, const RECT& R, bool AEnabled, TcxGroupBoxCaptionPosition ACaptionPosition,
                         TcxBorders ABorders = cxBordersAll) override;
  void DrawTrackBarTrackBounds(TcxCanvas& ACanvas, const RECT& ARect) override;
  // Maps the three polylines to the bevel colours of this style. Their order matters where the
  // lines share end points, since the line drawn last keeps the corner.
  void DrawTrackBarThumbBorderUpDown(TcxCanvas& ACanvas, const TPointArray& ALightPolyLine,
                                     const TPointArray& AShadowPolyLine, const TPointArray& ADarkPolyLine) override;
  void DrawTrackBarThumbBorderBoth(TcxCanvas& ACanvas, const RECT& ARect) override;
  void DrawBreadcrumbEditButton(TcxCanvas& ACanvas, const RECT& ARect, TdxBreadcrumbEditButtonState AState,
                                bool AIsFirst, bool AIsLast) override;
  void DrawCheckBorder(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState) override;

protected:
  // The frame of a standard scroll-bar button (arrow or thumb).
  void DrawScrollBarButtonFrame(TcxCanvas& ACanvas, const RECT& R, bool APressedArrow);
};

// The same elements with one-pixel bevels.
class TcxFlatLookAndFeelPainter : public TcxCustomLookAndFeelPainter {
public:
  TVK_CLASS(TcxFlatLookAndFeelPainter, TcxCustomLookAndFeelPainter)
  WideString LookAndFeelName() override { return L"Flat"; }
  TcxLookAndFeelStyle LookAndFeelStyle() override { return lfsFlat; }
  int BorderSize() override { return 1; }
  // Set explicitly because the one-pixel BorderSize above would otherwise carry over, and a
  // separator of two tones needs two pixels.
  int SeparatorSize() override { return 2; }
  void DrawBorder(TcxCanvas& ACanvas, const RECT& R) override { ACanvas.DrawEdge(R, true, true); }
  // As in Standard the default button is one pixel wider than the other states, here 2 against 1.
  int ButtonBorderSize(TcxButtonState AState = cxbsNormal) override { return AState == cxbsDefault ? 2 : 1; }
  int ButtonTextOffset() override { return 1; }
  int ButtonTextShift() override { return 1; }
  void DrawButtonBorder(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState) override;
  void DrawExpandButton(TcxCanvas& ACanvas, const RECT& R, bool AExpanded, TColor AColor = clDefault) override;
  // An odd size leaves a middle pixel row and column, so the one-pixel lines of a plus sign can be
  // centred: 5 pixels, the line, 5 pixels.
  int ExpandButtonSize() override { return 11; }
  void DrawCheckBorder(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState) override;
  void DrawHeaderBorder(TcxCanvas& ACanvas, const RECT& R, TcxNeighbors ANeighbors, TcxBorders ABorders) override;
  void DrawHeaderControlSectionBorder(TcxCanvas& ACanvas, const RECT& R, TcxBorders ABorders,
                                      TcxButtonState AState) override;
  void DrawSortingMark(TcxCanvas& ACanvas, const RECT& R, bool AAscendingSorting) override;
  void DrawSummarySortingMark(TcxCanvas& ACanvas, const RECT& R, bool AAscendingSorting) override;
  int HeaderBorderSize() override { return 1; }
  POINT SortingMarkSize() override { return {8, 7}; }
  POINT SummarySortingMarkSize() override { return {8, 8}; }
  int FooterBorderSize() override { return 1; }
  int FooterCellBorderSize() override { return 1; }
  int FooterCellOffset() override { return 1; }
  void DrawFooterBorder(TcxCanvas& ACanvas, const RECT& R) override { ACanvas.DrawEdge(R, false, false); }
  // Uses the same edge as DrawBorder, so footer cells look like small framed controls within the
  // footer, whose own edge takes the opposite flags.
  void DrawFooterCellBorder(TcxCanvas& ACanvas, const RECT& R) override { ACanvas.DrawEdge(R, true, true); }
  void DrawFilterDropDownButton(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState,
                                bool AIsFilterActive) override;
  void DrawTabBorder(TcxCanvas& ACanvas, const RECT& R, TcxBorder ABorder, TcxBorders ABorders,
                     bool AVertical) override;
  void DrawTabsRoot(TcxCanvas& ACanvas, const RECT& R, TcxBorders ABorders, bool AVertical) override {
    (void)AVertical;
    ACanvas.DrawEdge(R, false, false, ABorders);
  }
  int TabBorderSize(bool AVertical) override { (void)AVertical; return 1; }
  void DrawScrollBarPart(TcxCanvas& ACanvas, bool AHorizontal, const RECT& R, TcxScrollBarPart APart,
                         TcxButtonState AState) override;
  void DrawSchedulerSplitterBorder(TcxCanvas& ACanvas, const RECT& R, const TcxViewParams& AViewParams,
                                   bool AIsHorizontal) override;
  void DrawGroupBoxFrame(TcxCanvas& ACanvas, const RECT& R, bool AEnabled, TcxGroupBoxCaptionPosition ACaptionPosition,
                         TcxBorders ABorders = cxBordersAll) override;
  void DrawTrackBarTrackBounds(TcxCanvas& ACanvas, const RECT& ARect) override;
  void DrawTrackBarThumbBorderUpDown(TcxCanvas& ACanvas, const TPointArray& ALightPolyLine,
                                     const TPointArray& AShadowPolyLine, const TPointArray& ADarkPolyLine) override;
  void DrawTrackBarThumbBorderBoth(TcxCanvas& ACanvas, const RECT& ARect) override {
    // Highlight first and shadow second, the reverse of the base's breadcrumb border, so the thumb
    // stands out where that border appears sunken.
    ACanvas.DrawComplexFrame(ARect, clBtnHighlight, clBtnShadow);
  }
  void DrawDateNavigatorDateHeader(TcxCanvas& ACanvas, RECT& R) override;
  TColor GetSplitterOuterColor(bool AHighlighted) override {
    // The highlighted line is one step darker and not coloured. For the normal case the base is
    // asked with false, which keeps this style tied to the base colour should that change.
    return AHighlighted ? cl3DDkShadow : TcxCustomLookAndFeelPainter::GetSplitterOuterColor(false);
  }
};

// The single-line style: one-pixel frames, hot tracking in light selection colours.
class TcxUltraFlatLookAndFeelPainter : public TcxCustomLookAndFeelPainter {
public:
  TVK_CLASS(TcxUltraFlatLookAndFeelPainter, TcxCustomLookAndFeelPainter)
  WideString LookAndFeelName() override { return L"UltraFlat"; }
  TcxLookAndFeelStyle LookAndFeelStyle() override { return lfsUltraFlat; }
  TColor DefaultSchedulerBorderColor() override { return clBtnShadow; }
  int BorderSize() override { return 1; }
  // One line of BorderSize pixels; unlike the bevels there is a single colour on all sides, so
  // adjoining elements can share it.
  void DrawBorder(TcxCanvas& ACanvas, const RECT& R) override { ACanvas.FrameRect(R, clBtnShadow); }
  void DoDrawSeparator(TcxCanvas& ACanvas, const RECT& R, bool AIsVertical) override {
    (void)AIsVertical;
    // R is already just SeparatorSize thick, which is 1 here, so filling it draws the line. The
    // orientation is contained in the shape of R and needs no test.
    ACanvas.FillRect(R, clBtnShadow);
  }
  // The second pixel for the default button keeps its frame visible beside ordinary buttons, which
  // have a single line.
  int ButtonBorderSize(TcxButtonState AState = cxbsNormal) override { return AState == cxbsDefault ? 2 : 1; }
  TColor ButtonColor(TcxButtonState AState) override;
  RECT ButtonFocusRect(TcxCanvas& ACanvas, const RECT& R) override;
  int ButtonTextOffset() override { return 2; }
  int ButtonTextShift() override { return 0; }
  // Needed along with ButtonColor: a hot or pressed button changes its face in this style, and the
  // symbol has to remain readable on it.
  TColor ButtonSymbolColor(TcxButtonState AState, TColor ADefaultColor = clDefault) override;
  // A pressed symbol does not move.
  TcxButtonState ButtonSymbolState(TcxButtonState AState) override { (void)AState; return cxbsNormal; }
  void DrawButtonBorder(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState) override;
  void DrawExpandButton(TcxCanvas& ACanvas, const RECT& R, bool AExpanded, TColor AColor = clDefault) override;
  int ExpandButtonSize() override { return 11; }
  // Tells controls to repaint a button when the mouse enters or leaves it. Without that the hot
  // colours from ButtonColor would not appear, as the painter itself does not follow the mouse.
  bool IsButtonHotTrack() override { return true; }
  void DrawHeaderEx(TcxCanvas& ACanvas, const RECT& ABounds, const RECT& ATextAreaBounds, TcxNeighbors ANeighbors,
                    TcxBorders ABorders, TcxButtonState AState, TAlignment AAlignmentHorz,
                    TcxAlignmentVert AAlignmentVert, bool AMultiLine, bool AShowEndEllipsis, const WideString& AText,
                    TFont* AFont, TColor ATextColor, TColor ABkColor,
                    const TcxDrawBackgroundEvent& AOnDrawBackground = {}) override;
  void DrawHeaderBorder(TcxCanvas& ACanvas, const RECT& R, TcxNeighbors ANeighbors, TcxBorders ABorders) override;
  void DrawHeaderControlSectionBorder(TcxCanvas& ACanvas, const RECT& R, TcxBorders ABorders,
                                      TcxButtonState AState) override;
  void DrawHeaderControlSectionContent(TcxCanvas& ACanvas, const RECT& ABounds, const RECT& ATextAreaBounds,
                                       TcxButtonState AState, TAlignment AAlignmentHorz,
                                       TcxAlignmentVert AAlignmentVert, bool AMultiLine, bool AShowEndEllipsis,
                                       const WideString& AText, TFont* AFont, TColor ATextColor,
                                       TColor ABkColor) override;
  void DrawSortingMark(TcxCanvas& ACanvas, const RECT& R, bool AAscendingSorting) override;
  void DrawSummarySortingMark(TcxCanvas& ACanvas, const RECT& R, bool AAscendingSorting) override;
  // Leaves out the lines that a neighbour already draws, so adjoining headers share one line
  // instead of showing two. DrawHeaderBorder has to cope with a partial set, and
  // GridBordersOverlapSize accounts for the shared pixel.
  TcxBorders HeaderBorders(TcxNeighbors ANeighbors) override;
  int HeaderBorderSize() override { return 1; }
  // Taller than wide, unlike the 8 x 7 mark of Standard and Flat, so SortingMarkAreaSize grows to
  // 16 x 8 by itself.
  POINT SortingMarkSize() override { return {7, 8}; }
  POINT SummarySortingMarkSize() override { return {7, 9}; }
  int GridBordersOverlapSize() override { return 1; }
  // The same two sides that DrawFooterBorder passes on below. Keep the two in step, because this
  // answer is used for layout and the other for drawing.
  TcxBorders FooterBorders() override { return bRight | bBottom; }
  int FooterBorderSize() override { return 1; }
  int FooterCellBorderSize() override { return 1; }
  // One pixel more than in Standard and Flat.
  int FooterCellOffset() override { return 2; }
  void DrawFooterBorder(TcxCanvas& ACanvas, const RECT& R) override { DrawFooterBorderEx(ACanvas, R, bRight | bBottom); }
  void DrawFooterBorderEx(TcxCanvas& ACanvas, const RECT& R, TcxBorders ABorders) override {
    // Colour and width come from the separator methods, so Office11 changes this frame by
    // overriding FooterSeparatorColor alone.
    ACanvas.FrameRect(R, FooterSeparatorColor(), FooterSeparatorSize(), ABorders);
  }
  void DrawFooterCellBorder(TcxCanvas& ACanvas, const RECT& R) override {
    ACanvas.FrameRect(R, FooterSeparatorColor());
  }
  void DrawFilterDropDownButton(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState,
                                bool AIsFilterActive) override;
  POINT FilterCloseButtonSize() override {
    const POINT p = TcxCustomLookAndFeelPainter::FilterCloseButtonSize();
    // Adds one pixel to the base's height: 16 x 14 becomes 16 x 15. Being relative, it follows a
    // change of the base size.
    return {p.x, p.y + 1};
  }
  void DrawTabBorder(TcxCanvas& ACanvas, const RECT& R, TcxBorder ABorder, TcxBorders ABorders,
                     bool AVertical) override;
  void DrawTabsRoot(TcxCanvas& ACanvas, const RECT& R, TcxBorders ABorders, bool AVertical) override {
    // The same colour for both tones makes the two-tone routine draw a flat line. MutedFrameColor
    // is virtual, so Office11 gets its own colour here without overriding the method.
    ACanvas.DrawComplexFrame(R, MutedFrameColor(), MutedFrameColor(), ABorders, TabBorderSize(AVertical));
  }
  int TabBorderSize(bool AVertical) override { (void)AVertical; return 1; }
  void DrawScrollBarPart(TcxCanvas& ACanvas, bool AHorizontal, const RECT& R, TcxScrollBarPart APart,
                         TcxButtonState AState) override;
  void DrawCheckBorder(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState) override;
  TColor RadioButtonBodyColor(TcxButtonState AState) override;
  void DrawSchedulerNavigationButtonContent(TcxCanvas& ACanvas, const RECT& ARect, const RECT& AArrowRect,
                                            bool AIsNextButton, TcxButtonState AState) override;
  void DrawSchedulerNavigatorButton(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState) override {
    // A navigator button at rest shows no frame; it appears when the button is hot or pressed. The
    // caption stays empty because the button's symbol is drawn separately.
    DrawButton(ACanvas, R, {}, AState, AState == cxbsHot || AState == cxbsPressed);
  }
  void DrawSchedulerSplitterBorder(TcxCanvas& ACanvas, const RECT& R, const TcxViewParams& AViewParams,
                                   bool AIsHorizontal) override;
  void DrawNavigatorButton(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState,
                           TColor ABackgroundColor) override;
  void DrawNavigatorBorder(TcxCanvas& ACanvas, const RECT& R, bool ASelected) override {
    // The selected colour comes from BorderHighlightColor, which Office11 redefines, while the
    // unselected clBtnShadow is fixed in this method.
    ACanvas.FrameRect(R, ASelected ? BorderHighlightColor() : clBtnShadow, 1, cxBordersAll, true);
  }
  bool NavigatorBorderOverlap() override { return true; }
  // Tied to BorderSize so that frame and layout agree. The border may overlap that of the buttons,
  // as NavigatorBorderOverlap says, which avoids a double line at the edge.
  int NavigatorBorderSize() override { return BorderSize(); }
  void DrawGroupBoxFrame(TcxCanvas& ACanvas, const RECT& R, bool AEnabled, TcxGroupBoxCaptionPosition ACaptionPosition,
                         TcxBorders ABorders = cxBordersAll) override {
    (void)ACaptionPosition;
    // An enabled box is framed in the selection colour and a disabled one in the shadow colour.
    // The caption's position is ignored, so a gap for it has to come from ABorders or from the
    // caption being drawn over the frame.
    ACanvas.FrameRect(R, AEnabled ? clHighlight : clBtnShadow, 1, ABorders, true);
  }
  void DrawTrackBarTrackBounds(TcxCanvas& ACanvas, const RECT& ARect) override { ACanvas.FrameRect(ARect, clWindowText); }
  void DrawTrackBarThumbBorderUpDown(TcxCanvas& ACanvas, const TPointArray& ALightPolyLine,
                                     const TPointArray& AShadowPolyLine, const TPointArray& ADarkPolyLine) override;
  void DrawTrackBarThumbBorderBoth(TcxCanvas& ACanvas, const RECT& ARect) override {
    ACanvas.FrameRect(ARect, clWindowText);
  }
  SIZE GetSplitterSize(bool AHorizontal) override {
    const SIZE s = TcxCustomLookAndFeelPainter::GetSplitterSize(AHorizontal);
    // Keeps the length from the base and reduces the thickness to one pixel: 17 x 2 becomes 17 x
    // 1, and 2 x 17 becomes 1 x 17.
    return AHorizontal ? SIZE{s.cx, 1} : SIZE{1, s.cy};
  }
  TColor GetSplitterOuterColor(bool AHighlighted) override {
    return AHighlighted ? clHighlight : TcxCustomLookAndFeelPainter::GetSplitterOuterColor(false);
  }
  void DrawPrintPreviewBackground(TcxCanvas& ACanvas, const RECT& R) override;
  void DrawDropDownListBoxBackground(TcxCanvas& ACanvas, const RECT& ARect, bool AHasBorders) override;
  void DrawDropDownListBoxSelection(TcxCanvas& ACanvas, const RECT& ARect, const RECT& AGutterRect) override {
    (void)AGutterRect;
    // The fill has to come first, as it covers the full rectangle; drawn after the frame it would
    // erase the line.
    ACanvas.FillRect(ARect, GetLightHotColor());
    ACanvas.FrameRect(ARect, clHighlight);
  }
  void DrawDropDownListBoxGutterBackground(TcxCanvas& ACanvas, const RECT& ARect) override {
    // The gutter is set off by the button face from the rest of the list. Standard and Flat keep
    // the base's empty method and have no visible gutter.
    ACanvas.FillRect(ARect, clBtnFace);
  }
  void DrawDropDownListBoxSeparator(TcxCanvas& ACanvas, const RECT& ARect, const RECT& AGutterRect) override;
  // The selection is a light fill with a frame, not the strong menu highlight, so selected items
  // keep the ordinary menu text colour. Returning clHighlightText as the base does would put light
  // text on a light fill.
  TColor DropDownListBoxItemTextColor(bool ASelected) override { (void)ASelected; return kSystemColor | COLOR_MENUTEXT; }
  int BreadcrumbEditButtonAreaSeparatorSize() override { return 1; }
  RECT BreadcrumbEditButtonContentOffsets(bool AIsFirst, bool AIsLast) override;
  void DrawBreadcrumbEditBorders(TcxCanvas& ACanvas, const RECT& ARect, TcxBorders ABorders,
                                 TdxBreadcrumbEditState AState) override;
  void DrawBreadcrumbEditButtonAreaSeparator(TcxCanvas& ACanvas, const RECT& ARect,
                                             TdxBreadcrumbEditState AState) override {
    // The separator is the left side of the edit's own border, so it has the same colour in each
    // state and a style that overrides the borders changes both. Its width of 1 is answered by
    // BreadcrumbEditButtonAreaSeparatorSize.
    DrawBreadcrumbEditBorders(ACanvas, ARect, bLeft, AState);
  }
  void DrawBreadcrumbEditButton(TcxCanvas& ACanvas, const RECT& ARect, TdxBreadcrumbEditButtonState AState,
                                bool AIsFirst, bool AIsLast) override;
  void DrawBreadcrumbEditDropDownButton(TcxCanvas& ACanvas, const RECT& ARect, TdxBreadcrumbEditButtonState AState,
                                        bool AIsInEditor) override;
  SIZE GetBevelMinimalShapeSize(TdxBevelShape AShape) override { (void)AShape; return {1, 1}; }
  // clNone as the second colour leaves out the second line of a bevel, which is why the minimal
  // size is reduced to 1 x 1. A descendant that sets two colours again must restore the size as
  // well.
  void GetBevelShapeColors(TColor& AColor1, TColor& AColor2) override {
    AColor1 = clBtnShadow;
    AColor2 = clNone;
  }
  // Appended by this style.
  virtual TColor FilterDropDownButtonBorderColor(TcxButtonState AState) {
    // cxbsNormal is the sole muted case; the default, hot, pressed and disabled states all take
    // the highlight colour.
    return AState == cxbsNormal ? clBtnShadow : clHighlight;
  }
  virtual void DrawBreadcrumbEditButtonArea(TcxCanvas& ACanvas, const RECT& R, TdxBreadcrumbEditButtonState AState,
                                            TcxBorders ABorders);
  // This colour and the two after it let a descendant recolour the single-line geometry without
  // copying the drawing code. Use them instead of a literal colour in new methods of this style,
  // or Office11 will not follow.
  virtual TColor MutedFrameColor() { return clBtnShadow; }
  virtual TColor StrongFrameColor() { return clBtnText; }
  virtual TColor BorderHighlightColor() { return clHighlight; }
};

// The Office 2003 style: scheme colours and vertical gradients on the
// single-line geometry; scroll bars and a few other elements borrowed from
// the native painter while it is registered.
class TcxOffice11LookAndFeelPainter : public TcxUltraFlatLookAndFeelPainter {
public:
  TVK_CLASS(TcxOffice11LookAndFeelPainter, TcxUltraFlatLookAndFeelPainter)
  // The scheme colours this style draws with.
  enum TRole {
    // Names colours by the purpose they serve in this style. The drawing code asks for a role and
    // leaves the lookup to RoleColor, so a change of scheme does not touch the painter.
    rFace, rLightFace, rBand1, rBand2, rSeparatorDark, rSeparatorLight, rFilterBox, rFilterBoxText,
    rListBackground, rBorder, rHighlightFrame, rSelected1, rSelected2, rPressed, rPressedStart, rText,
    rDisabledText, rGroupByBox, rGroup, rDateNavigatorSelection, rSchedulerBorder, rSchedulerControl
  };
  // Static, since a role's colour depends on the current scheme and not on a painter object. Query
  // it while drawing and do not store the result, or the colour will be out of date after a scheme
  // change.
  static TColor RoleColor(TRole ARole);

  WideString LookAndFeelName() override { return L"Office11"; }
  TcxLookAndFeelStyle LookAndFeelStyle() override { return lfsOffice11; }
  bool NeedRedrawOnResize() override { return true; }
  TColor DefaultHighlightedHeaderTextColor() override { return clHighlightText; }
  TColor DefaultDateNavigatorHeaderColor() override { return RoleColor(rFace); }
  TColor DefaultFooterColor() override { return RoleColor(rFace); }
  TColor DefaultTimeGridMinorScaleColor() override { return RoleColor(rFace); }
  TColor DefaultDateNavigatorSelectionColor() override { return RoleColor(rDateNavigatorSelection); }
  TColor DefaultDateNavigatorSelectionTextColor() override { return clWindowText; }
  TColor DefaultFilterBoxColor() override { return RoleColor(rFilterBox); }
  TColor DefaultFilterBoxTextColor() override { return RoleColor(rFilterBoxText); }
  // Tied to the header text colour, so both change together, although the footer's background
  // comes from a different role than the header's.
  TColor DefaultFooterTextColor() override { return DefaultHeaderTextColor(); }
  TColor DefaultGroupColor() override { return RoleColor(rGroup); }
  TColor DefaultGroupByBoxColor() override { return RoleColor(rGroupByBox); }
  TColor DefaultGroupByBoxTextColor() override { return RoleColor(rBand1); }
  // The first colour of the header gradient stands for the whole header wherever a single colour
  // is wanted. Through the base's defaults it also reaches the vertical grid's headers and
  // categories and the scheduler's time ruler.
  TColor DefaultHeaderColor() override { return HeaderGradientStartColor(); }
  // Follows the group-by box, so the area behind the headers and the box above them appear as one
  // surface. The pivot grid's header area gets the same colour through the base.
  TColor DefaultHeaderBackgroundColor() override { return DefaultGroupByBoxColor(); }
  TColor DefaultSchedulerBorderColor() override { return RoleColor(rSchedulerBorder); }
  TColor DefaultSchedulerControlColor() override { return RoleColor(rSchedulerControl); }
  TColor DefaultTimeGridSelectionBarColor() override { return DefaultSchedulerControlColor(); }
  TColor DefaultTabColor() override { return RoleColor(rLightFace); }
  // Tab and tab background are both rLightFace by way of DefaultTabColor, so the frame lines alone
  // separate the tabs from the strip behind them.
  TColor DefaultTabsBackgroundColor() override { return DefaultTabColor(); }
  // Recolours the inherited footer border and cell frames as well, because the ultra-flat methods
  // ask for this colour. The value is rSeparatorDark by way of HeaderShadowLineColor.
  TColor FooterSeparatorColor() override { return HeaderShadowLineColor(); }
  TColor GetSplitterInnerColor(bool AHighlighted) override { (void)AHighlighted; return RoleColor(rSeparatorLight); }
  TColor GetSplitterOuterColor(bool AHighlighted) override {
    return RoleColor(AHighlighted ? rHighlightFrame : rSeparatorDark);
  }
  TColor BreadcrumbEditBackgroundColor(TdxBreadcrumbEditState AState) override {
    (void)AState;
    return HeaderGradientStartColor();
  }
  // Brings back the second tone that the ultra-flat style removes, a dark line with a light one
  // beside it. That takes two pixels, hence the 2 x 2 minimal size that follows.
  void GetBevelShapeColors(TColor& AColor1, TColor& AColor2) override {
    AColor1 = RoleColor(rSeparatorDark);
    AColor2 = RoleColor(rSeparatorLight);
  }
  SIZE GetBevelMinimalShapeSize(TdxBevelShape AShape) override { (void)AShape; return {2, 2}; }
  // Restores the two pixels that a dark and a light line need; inherited from BorderSize it would
  // be 1 and DoDrawSeparator would have no room for the second tone.
  int SeparatorSize() override { return 2; }
  // The small button is drawn by the ordinary DrawExpandButton below, so it must report the same
  // size, 11. With the base's 9 the layout would reserve too little room for the glyph.
  int SmallExpandButtonSize() override { return ExpandButtonSize(); }
  bool DrawExpandButtonFirst() override { return false; }
  // Goes back to four sides for each header, undoing the shared lines of the ultra-flat style.
  // GridBordersOverlapSize is set to 0 for the same reason; change the two together.
  TcxBorders HeaderBorders(TcxNeighbors ANeighbors) override { (void)ANeighbors; return cxBordersAll; }
  bool IsHeaderHotTrack() override { return true; }
  int GridBordersOverlapSize() override { return 0; }
  int NavigatorBorderSize() override { return 1; }

  TColor ButtonColor(TcxButtonState AState) override;
  TColor ButtonSymbolColor(TcxButtonState AState, TColor ADefaultColor = clDefault) override;
  TColor CheckButtonColor(TcxButtonState AState) override;
  TColor RadioButtonBodyColor(TcxButtonState AState) override;
  void DrawBorder(TcxCanvas& ACanvas, const RECT& R) override { ACanvas.FrameRect(R, RoleColor(rBorder)); }
  void DoDrawSeparator(TcxCanvas& ACanvas, const RECT& R, bool AIsVertical) override;
  void DrawButtonBorder(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState) override;
  void DrawSortingMark(TcxCanvas& ACanvas, const RECT& R, bool AAscendingSorting) override;
  void DrawSummarySortingMark(TcxCanvas& ACanvas, const RECT& R, bool AAscendingSorting) override;
  // The scheme's 11 x 11 glyph with its corners tinted toward the background; AColor is not used.
  void DrawExpandButton(TcxCanvas& ACanvas, const RECT& R, bool AExpanded, TColor AColor = clDefault) override;
  void DrawSmallExpandButton(TcxCanvas& ACanvas, const RECT& R, bool AExpanded, TColor ABorderColor,
                             TColor AColor = clDefault) override {
    (void)ABorderColor;
    // The border colour is dropped because the scheme's glyph brings its own frame.
    DrawExpandButton(ACanvas, R, AExpanded, AColor);
  }
  // Replaces the full header, because the gradient has to be laid under the text in place of a
  // plain ABkColor fill. AIsLast and AIsGroup reach this method but not DrawHeaderEx.
  void DrawHeader(TcxCanvas& ACanvas, const RECT& ABounds, const RECT& ATextAreaBounds, TcxNeighbors ANeighbors,
                  TcxBorders ABorders, TcxButtonState AState, TAlignment AAlignmentHorz,
                  TcxAlignmentVert AAlignmentVert, bool AMultiLine, bool AShowEndEllipsis, const WideString& AText,
                  TFont* AFont, TColor ATextColor, TColor ABkColor, const TcxDrawBackgroundEvent& AOnDrawBackground = {},
                  bool AIsLast = false, bool AIsGroup = false) override;
  void DrawHeaderBorder(TcxCanvas& ACanvas, const RECT& R, TcxNeighbors ANeighbors, TcxBorders ABorders) override;
  void DrawHeaderControlSection(TcxCanvas& ACanvas, const RECT& ABounds, const RECT& ATextAreaBounds,
                                TcxNeighbors ANeighbors, TcxBorders ABorders, TcxButtonState AState,
                                TAlignment AAlignmentHorz, TcxAlignmentVert AAlignmentVert, bool AMultiLine,
                                bool AShowEndEllipsis, const WideString& AText, TFont* AFont, TColor ATextColor,
                                TColor ABkColor) override;
  void LayoutViewDrawRecordCaption(TcxCanvas& ACanvas, const RECT& ABounds, TcxGroupBoxCaptionPosition APosition,
                                   TcxButtonState AState) override;
  // Depends on whether the native painter is registered, as the scroll bars are borrowed from it;
  // the minimal thumb must fit the parts that are actually drawn.
  int ScrollBarMinimalThumbSize(bool AVertical) override;
  // Uses the same choice of painter as ScrollBarMinimalThumbSize. The two must test for the native
  // painter alike, or a thumb could be drawn smaller than its style allows.
  void DrawScrollBarPart(TcxCanvas& ACanvas, bool AHorizontal, const RECT& R, TcxScrollBarPart APart,
                         TcxButtonState AState) override;
  void DrawSchedulerNavigatorButton(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState) override;
  void DrawGroupBoxFrame(TcxCanvas& ACanvas, const RECT& R, bool AEnabled, TcxGroupBoxCaptionPosition ACaptionPosition,
                         TcxBorders ABorders = cxBordersAll) override;
  TColor GroupBoxTextColor(bool AEnabled, TcxGroupBoxCaptionPosition ACaptionPosition) override;
  void DrawSchedulerNavigationButtonContent(TcxCanvas& ACanvas, const RECT& ARect, const RECT& AArrowRect,
                                            bool AIsNextButton, TcxButtonState AState) override;
  void DrawSchedulerBorder(TcxCanvas& ACanvas, const RECT& R) override {
    // Does not go through DrawBorder, since the scheduler's frame has a role of its own here,
    // rSchedulerBorder in place of rBorder.
    ACanvas.FrameRect(R, DefaultSchedulerBorderColor());
  }
  void DrawMonthHeader(TcxCanvas& ACanvas, const RECT& ABounds, const WideString& AText, TcxNeighbors ANeighbors,
                       const TcxViewParams& AViewParams, TcxArrowDirections AArrows, int ASideWidth,
                       const TcxDrawBackgroundEvent& AOnDrawBackground = {}) override;
  void DrawDateNavigatorDateHeader(TcxCanvas& ACanvas, RECT& R) override {
    // A plain fill over the whole of R with no border, so R is left unchanged for the caller
    // although the signature would allow changing it.
    ACanvas.FillRect(R, DefaultDateNavigatorHeaderColor());
  }
  void DoDrawSizeGrip(TcxCanvas& ACanvas, const RECT& ARect) override;
  void DrawPanelBackground(TcxCanvas& ACanvas, TWinControl* AControl, const RECT& ABounds,
                           TColor AColorFrom = clDefault, TColor AColorTo = clDefault) override;
  void DrawLayoutControlBackground(TcxCanvas& ACanvas, const RECT& R) override;
  void DrawAlertWindowBackground(TcxCanvas& ACanvas, const RECT& ABounds) override;
  void DrawTrackBarTrackBounds(TcxCanvas& ACanvas, const RECT& ARect) override { ACanvas.FrameRect(ARect, clBtnText); }
  void DrawTrackBarThumbBorderBoth(TcxCanvas& ACanvas, const RECT& ARect) override {
    ACanvas.FrameRect(ARect, clBtnText);
  }
  void DrawTrackBarThumbBorderUpDown(TcxCanvas& ACanvas, const TPointArray& ALightPolyLine,
                                     const TPointArray& AShadowPolyLine, const TPointArray& ADarkPolyLine) override;
  void DrawBreadcrumbEditBorders(TcxCanvas& ACanvas, const RECT& ARect, TcxBorders ABorders,
                                 TdxBreadcrumbEditState AState) override {
    (void)AState;
    // One colour for all states and sides. The inherited area separator draws a left border
    // through this method and so gets the same colour.
    ACanvas.FrameRect(ARect, RoleColor(rBorder), 1, ABorders);
  }
  void DrawDropDownListBoxBackground(TcxCanvas& ACanvas, const RECT& ARect, bool AHasBorders) override;
  void DrawDropDownListBoxSelection(TcxCanvas& ACanvas, const RECT& ARect, const RECT& AGutterRect) override;
  void DrawDropDownListBoxSeparator(TcxCanvas& ACanvas, const RECT& ARect, const RECT& AGutterRect) override;
  // The inherited version fills with the plain button face; this one has to fit the list
  // background drawn by DrawDropDownListBoxBackground, so adapt the two together.
  void DrawDropDownListBoxGutterBackground(TcxCanvas& ACanvas, const RECT& ARect) override;

  // Redefined additions of the ultra-flat style.
  TColor FilterDropDownButtonBorderColor(TcxButtonState AState) override {
    // Like the inherited version it treats everything except cxbsNormal as highlighted, but with
    // the scheme's colours.
    return AState == cxbsNormal ? HeaderShadowLineColor() : RoleColor(rHighlightFrame);
  }
  void DrawBreadcrumbEditButtonArea(TcxCanvas& ACanvas, const RECT& R, TdxBreadcrumbEditButtonState AState,
                                    TcxBorders ABorders) override;
  // Reaches the inherited DrawTabsRoot, which draws both of its tones in this colour.
  TColor MutedFrameColor() override { return HeaderShadowLineColor(); }
  TColor StrongFrameColor() override { return clBtnText; }
  TColor BorderHighlightColor() override { return RoleColor(rHighlightFrame); }
  // Appended by this style.
  virtual TColor HeaderGradientEndColor() { return RoleColor(rBand2); }
  // This dark line and the light one in the next method form the groove between headers. Footer
  // separators and muted frames use the dark one too, so an override here has a wide effect.
  virtual TColor HeaderShadowLineColor() { return RoleColor(rSeparatorDark); }
  virtual TColor HeaderHighlightLineColor() { return RoleColor(rSeparatorLight); }
  // Also the answer of DefaultHeaderColor and the breadcrumb background. An override must not call
  // either of them, as that would recurse without end.
  virtual TColor HeaderGradientStartColor();

protected:
  // Overridden for headers and footers alike; AIsFooter is what lets the footer keep a plain
  // background while headers get the gradient.
  void DrawContent(TcxCanvas& ACanvas, const RECT& ABounds, const RECT& ATextAreaBounds, TcxButtonState AState,
                   TAlignment AAlignmentHorz, TcxAlignmentVert AAlignmentVert, bool AMultiLine, bool AShowEndEllipsis,
                   const WideString& AText, TFont* AFont, TColor ATextColor, TColor ABkColor,
                   const TcxDrawBackgroundEvent& AOnDrawBackground, bool AIsFooter) override;
  // The registered native painter (null when there is none).
  TcxCustomLookAndFeelPainter* NativePainter();
};

// Draws through the system's visual styles; an element whose theme class the
// current style lacks (handle 0) is drawn as by the standard painter.
class TcxWinXPLookAndFeelPainter : public TcxStandardLookAndFeelPainter {
  using inherited = TcxStandardLookAndFeelPainter;

public:
  TVK_CLASS(TcxWinXPLookAndFeelPainter, TcxStandardLookAndFeelPainter)
  WideString LookAndFeelName() override { return L"Native"; }
  TcxLookAndFeelStyle LookAndFeelStyle() override { return lfsNative; }
  // Asked anew at each call, because themes can be switched on or off while the program runs.
  // Without themes the standard drawing takes over, which does not depend on the full size.
  bool NeedRedrawOnResize() override { return AreThemesAvailable(); }

  TColor DefaultSchedulerBorderColor() override;
  // Repeats the base's value, since the direct ancestor, the standard style, answers clWindow.
  TColor DefaultSchedulerViewContentColor() override { return 0xD5FFFF; }
  void DrawArrow(TcxCanvas& ACanvas, const RECT& R, TcxArrowDirection AArrowDirection, TColor AColor) override {
    // Goes to the base class directly. Declaring this overload as well as the next one matters:
    // overriding one alone would hide the other from callers that hold this type.
    TcxCustomLookAndFeelPainter::DrawArrow(ACanvas, R, AArrowDirection, AColor);
  }
  void DrawArrow(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState, TcxArrowDirection AArrowDirection,
                 bool ADrawBorder = true) override;
  void DrawArrowBorder(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState) override;
  // Not a constant as in the other styles: with the theme class available the number has to match
  // the themed border, without it the standard 2. Callers must not keep it across a theme change.
  int BorderSize() override;
  void DrawBorder(TcxCanvas& ACanvas, const RECT& R) override;
  // Wider than the other styles' 1 or 2 pixels, and independent of whether a theme is active. The
  // bevel's minimal size of 6 x 6 in this style fits the same thickness.
  int SeparatorSize() override { return 6; }
  void DoDrawSeparator(TcxCanvas& ACanvas, const RECT& R, bool AIsVertical) override;
  int ButtonBorderSize(TcxButtonState AState = cxbsNormal) override;
  TColor ButtonColor(TcxButtonState AState) override;
  RECT ButtonFocusRect(TcxCanvas& ACanvas, const RECT& R) override;
  TColor ButtonSymbolColor(TcxButtonState AState, TColor ADefaultColor = clDefault) override;
  int ButtonTextOffset() override { return 2; }
  // The caption stays in place when pressed, as the themed button shows the state by its face. The
  // inherited value of 1 would move it.
  int ButtonTextShift() override { return 0; }
  void DrawButton(TcxCanvas& ACanvas, const RECT& R, const WideString& ACaption, TcxButtonState AState,
                  bool ADrawBorder = true, TColor AColor = clDefault, TColor ATextColor = clDefault,
                  bool AWordWrap = false, bool AIsToolButton = false) override;
  // Answers true with or without themes, so a button may be repainted on hover even where the
  // standard drawing looks the same.
  bool IsButtonHotTrack() override { return true; }
  void DrawExpandButton(TcxCanvas& ACanvas, const RECT& R, bool AExpanded, TColor AColor = clDefault) override;
  bool DrawExpandButtonFirst() override { return false; }
  void DrawGroupExpandButton(TcxCanvas& ACanvas, const RECT& R, bool AExpanded, TcxButtonState AState) override;
  void DrawSmallExpandButton(TcxCanvas& ACanvas, const RECT& R, bool AExpanded, TColor ABorderColor,
                             TColor AColor = clDefault) override;
  int ExpandButtonSize() override;
  int GroupExpandButtonSize() override;
  int SmallExpandButtonSize() override;
  // The hit test is overridden together with the drawing and the size of the button, since a
  // themed button can differ in extent and outline from the inherited one.
  bool IsPointOverGroupExpandButton(const RECT& R, POINT P) override;
  int CheckBorderSize() override;
  SIZE CheckButtonSize() override;
  void DrawCheck(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState, bool AChecked, TColor AColor) override;
  void DrawCheckBorder(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState) override;
  void DrawRadioButton(TcxCanvas& ACanvas, int X, int Y, TcxButtonState AButtonState, bool AChecked, bool AFocused,
                       TColor ABrushColor, bool AIsDesigning = false) override;
  SIZE RadioButtonSize() override;

  void DrawHeader(TcxCanvas& ACanvas, const RECT& ABounds, const RECT& ATextAreaBounds, TcxNeighbors ANeighbors,
                  TcxBorders ABorders, TcxButtonState AState, TAlignment AAlignmentHorz,
                  TcxAlignmentVert AAlignmentVert, bool AMultiLine, bool AShowEndEllipsis, const WideString& AText,
                  TFont* AFont, TColor ATextColor, TColor ABkColor, const TcxDrawBackgroundEvent& AOnDrawBackground = {},
                  bool AIsLast = false, bool AIsGroup = false) override;
  // Deliberately empty: the header is drawn with its pressed state by the theme, so the overlay of
  // the base would be a second effect on top.
  void DrawHeaderPressed(TcxCanvas& ACanvas, const RECT& ABounds) override { (void)ACanvas, (void)ABounds; }
  void DrawHeaderControlSection(TcxCanvas& ACanvas, const RECT& ABounds, const RECT& ATextAreaBounds,
                                TcxNeighbors ANeighbors, TcxBorders ABorders, TcxButtonState AState,
                                TAlignment AAlignmentHorz, TcxAlignmentVert AAlignmentVert, bool AMultiLine,
                                bool AShowEndEllipsis, const WideString& AText, TFont* AFont, TColor ATextColor,
                                TColor ABkColor) override;
  int HeaderBorderSize() override;
  int HeaderControlSectionBorderSize(TcxButtonState AState = cxbsNormal) override {
    (void)AState;
    // The same size in all states, where the inherited method answers 1 for pressed and 2
    // otherwise. Content therefore does not jump when a section is pressed.
    return HeaderBorderSize();
  }
  RECT HeaderControlSectionContentBounds(const RECT& ABounds, TcxButtonState AState) override;
  bool IsHeaderHotTrack() override { return true; }
  POINT SortingMarkSize() override { return {7, 8}; }
  void DrawSortingMark(TcxCanvas& ACanvas, const RECT& R, bool AAscendingSorting) override {
    // Passing clBtnShadow for both tones gives a flat arrow in place of the bevelled one of the
    // standard style.
    DrawSortingArrow(ACanvas, R, clBtnShadow, clBtnShadow, AAscendingSorting);
  }
  void DrawSummarySortingMark(TcxCanvas& ACanvas, const RECT& R, bool AAscendingSorting) override {
    DrawSummarySortingArrow(ACanvas, R, clBtnShadow, clBtnShadow, AAscendingSorting);
  }
  void DrawMonthHeader(TcxCanvas& ACanvas, const RECT& ABounds, const WideString& AText, TcxNeighbors ANeighbors,
                       const TcxViewParams& AViewParams, TcxArrowDirections AArrows, int ASideWidth,
                       const TcxDrawBackgroundEvent& AOnDrawBackground = {}) override;
  // Border drawing, border size and cell offset are all overridden, because each has to choose
  // between the themed and the inherited footer by the same test; a mixture would misplace the
  // cells.
  void DrawFooterBorder(TcxCanvas& ACanvas, const RECT& R) override;
  void DrawFooterCell(TcxCanvas& ACanvas, const RECT& ABounds, TAlignment AAlignmentHorz,
                      TcxAlignmentVert AAlignmentVert, bool AMultiLine, const WideString& AText, TFont* AFont,
                      TColor ATextColor, TColor ABkColor, const TcxDrawBackgroundEvent& AOnDrawBackground = {}) override;
  int FooterBorderSize() override;
  int FooterCellBorderSize() override;
  int FooterCellOffset() override;
  // The themed footer paints its whole background, so it has to come before the cells. The base
  // order would cover cells that were already drawn.
  bool FooterDrawCellsFirst() override { return false; }

  void DrawFilterCloseButton(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState) override;
  void DrawFilterDropDownButton(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState,
                                bool AIsFilterActive) override;
  POINT FilterActivateButtonSize() override;
  POINT FilterCloseButtonSize() override;
  void LayoutViewDrawRecordCaption(TcxCanvas& ACanvas, const RECT& ABounds, TcxGroupBoxCaptionPosition APosition,
                                   TcxButtonState AState) override;
  // Used just when IsDrawTabImplemented, overridden below, answers true. Both depend on AVertical,
  // so a caller should pass the same value to each.
  void DrawTab(TcxCanvas& ACanvas, const RECT& R, TcxBorders ABorders, const WideString& AText, TcxButtonState AState,
               bool AVertical, TFont* AFont, TColor ATextColor, TColor ABkColor, bool AShowPrefix = false) override;
  void DrawTabBorder(TcxCanvas& ACanvas, const RECT& R, TcxBorder ABorder, TcxBorders ABorders,
                     bool AVertical) override;
  void DrawTabsRoot(TcxCanvas& ACanvas, const RECT& R, TcxBorders ABorders, bool AVertical) override;
  bool IsDrawTabImplemented(bool AVertical) override;
  bool IsTabHotTrack(bool AVertical) override;
  int TabBorderSize(bool AVertical) override;
  // Leaves the splitter unpainted, so what the control has drawn there stays visible. The sizes
  // and colours inherited for splitters then have no effect on this method.
  void DrawSplitter(TcxCanvas& ACanvas, const RECT& ARect, bool AHighlighted, bool AClicked,
                    bool AHorizontal) override {
    (void)ACanvas, (void)ARect, (void)AHighlighted, (void)AClicked, (void)AHorizontal;
  }
  void DrawIndicatorItem(TcxCanvas& ACanvas, const RECT& R, TcxIndicatorKind AKind, TColor AColor,
                         const TcxDrawBackgroundEvent& AOnDrawBackground = {}) override;
  int ScrollBarMinimalThumbSize(bool AVertical) override;
  void DrawScrollBarPart(TcxCanvas& ACanvas, bool AHorizontal, const RECT& R, TcxScrollBarPart APart,
                         TcxButtonState AState) override;
  // Overridden together with DoDrawSizeGrip, as the themed grip has its own measures; the size
  // answered here is the room that the popup panel's layout has to leave for it.
  SIZE SizeGripSize() override;
  void DoDrawSizeGrip(TcxCanvas& ACanvas, const RECT& ARect) override;
  SIZE SmallCloseButtonSize() override;

  void DrawSchedulerNavigationButtonContent(TcxCanvas& ACanvas, const RECT& ARect, const RECT& AArrowRect,
                                            bool AIsNextButton, TcxButtonState AState) override;
  void DrawSchedulerEventProgress(TcxCanvas& ACanvas, const RECT& ABounds, const RECT& AProgress,
                                  const TcxViewParams& AViewParams, bool ATransparent) override;
  // One pixel more than the base on each side, to make room for the frame of the themed progress
  // strip.
  RECT SchedulerEventProgressOffsets() override { return {3, 3, 3, 3}; }
  void DrawSchedulerNavigatorButton(TcxCanvas& ACanvas, const RECT& R, TcxButtonState AState) override;
  void DrawSchedulerSplitterBorder(TcxCanvas& ACanvas, const RECT& R, const TcxViewParams& AViewParams,
                                   bool AIsHorizontal) override;
  void DrawGroupBoxFrame(TcxCanvas& ACanvas, const RECT& R, bool AEnabled, TcxGroupBoxCaptionPosition ACaptionPosition,
                         TcxBorders ABorders = cxBordersAll) override;
  TColor GroupBoxTextColor(bool AEnabled, TcxGroupBoxCaptionPosition ACaptionPosition) override;
  void DrawPanelBackground(TcxCanvas& ACanvas, TWinControl* AControl, const RECT& ABounds,
                           TColor AColorFrom = clDefault, TColor AColorTo = clDefault) override;
  void DrawEditPopupWindowBorder(TcxCanvas& ACanvas, RECT& R, TcxEditPopupBorderStyle ABorderStyle,
                                 bool AClientEdge) override;
  int GetEditPopupWindowBorderWidth(TcxEditPopupBorderStyle AStyle) override { (void)AStyle; return 1; }
  // Added to the border width of 1 this makes 3 pixels between the window's edge and its content,
  // whatever the border style asked for. DrawEditPopupWindowBorder has to fill exactly those.
  int GetEditPopupWindowClientEdgeWidth(TcxEditPopupBorderStyle AStyle) override { (void)AStyle; return 2; }
  TColor GetHintBorderColor() override;
  void DrawHintBackground(TcxCanvas& ACanvas, const RECT& ARect, TColor AColor = clDefault) override;
  TColor ScreenTipGetDescriptionTextColor() override;
  // Title and description share one colour here, so overriding the description's colour is enough
  // for both.
  TColor ScreenTipGetTitleTextColor() override { return ScreenTipGetDescriptionTextColor(); }
  // Changes ARect in place before the thumb is drawn, because a themed thumb has a natural size
  // that the computed rectangle may not match. Run it ahead of DrawTrackBarThumb and use the
  // corrected rectangle for hit tests too.
  void CorrectThumbRect(TcxCanvas& ACanvas, RECT& ARect, bool AHorizontal, TcxTrackBarTicksAlign ATicks) override;
  void DrawTrackBarTrack(TcxCanvas& ACanvas, const RECT& ARect, const RECT& ASelection, bool AShowSelection,
                         bool AEnabled, bool AHorizontal, TColor ATrackColor) override;
  void DrawTrackBarThumb(TcxCanvas& ACanvas, const RECT& ARect, TcxButtonState AState, bool AHorizontal,
                         TcxTrackBarTicksAlign ATicks, TColor AThumbColor) override;

  void DrawDateNavigatorDateHeader(TcxCanvas& ACanvas, RECT& R) override;
  // No movement on a press, in line with ButtonTextShift 0 in this style.
  POINT NavigatorButtonPressedGlyphOffset() override { return {0, 0}; }
  // One pixel wider than the 17 that the inherited padding and glyph add up to (3 + 11 + 3); the
  // height of 19 is unchanged.
  SIZE NavigatorButtonMinSize() override { return {18, 19}; }
  TColor DropDownListBoxItemTextColor(bool ASelected) override;
  int DropDownListBoxSeparatorSize() override;
  void DrawDropDownListBoxBackground(TcxCanvas& ACanvas, const RECT& ARect, bool AHasBorders) override;
  void DrawDropDownListBoxGutterBackground(TcxCanvas& ACanvas, const RECT& ARect) override;
  void DrawDropDownListBoxSelection(TcxCanvas& ACanvas, const RECT& ARect, const RECT& AGutterRect) override;
  void DrawDropDownListBoxSeparator(TcxCanvas& ACanvas, const RECT& ARect, const RECT& AGutterRect) override;
  TColor BreadcrumbEditBackgroundColor(TdxBreadcrumbEditState AState) override {
    (void)AState;
    return DefaultContentColor();
  }
  RECT BreadcrumbEditBordersSize() override { return {1, 1, 1, 1}; }
  RECT BreadcrumbEditButtonContentOffsets(bool AIsFirst, bool AIsLast) override;
  bool BreadcrumbEditIsFadingSupports() override { return true; }
  SIZE BreadcrumbEditProgressChunkOverlaySize() override;
  // The themed chunk fills the bar up to its edge, so the base's one-pixel gap on each side is
  // removed.
  RECT BreadcrumbEditProgressChunkPadding() override { return {0, 0, 0, 0}; }
  void DrawBreadcrumbEditBorders(TcxCanvas& ACanvas, const RECT& ARect, TcxBorders ABorders,
                                 TdxBreadcrumbEditState AState) override;
  void DrawBreadcrumbEditButtonAreaSeparator(TcxCanvas& ACanvas, const RECT& ARect,
                                             TdxBreadcrumbEditState AState) override {
    (void)ACanvas, (void)ARect, (void)AState;
  }
  void DrawBreadcrumbEditButton(TcxCanvas& ACanvas, const RECT& ARect, TdxBreadcrumbEditButtonState AState,
                                bool AIsFirst, bool AIsLast) override;
  void DrawBreadcrumbEditDropDownButton(TcxCanvas& ACanvas, const RECT& ARect, TdxBreadcrumbEditButtonState AState,
                                        bool AIsInEditor) override {
    (void)AIsInEditor;
    // First and last at once, so a single drop-down button gets its full outline, whether it is
    // inside an editor or not.
    DrawBreadcrumbEditButton(ACanvas, ARect, AState, true, true);
  }
  void DrawBreadcrumbEditNode(TcxCanvas& ACanvas, const RECT& R, TdxBreadcrumbEditButtonState AState,
                              bool AHasDelimiter) override;
  void DrawBreadcrumbEditNodeDelimiter(TcxCanvas& ACanvas, const RECT& R,
                                       TdxBreadcrumbEditButtonState AState) override;
  void DrawBreadcrumbEditNodeDelimiterGlyph(TcxCanvas& ACanvas, const RECT& R,
                                            TdxBreadcrumbEditButtonState AState) override;
  void DrawBreadcrumbEditNodeMoreButtonGlyph(TcxCanvas& ACanvas, const RECT& R,
                                             TdxBreadcrumbEditButtonState AState) override {
    // Draws a chevron where the base repeats the delimiter's arrow, so hidden nodes can be told
    // from an ordinary delimiter. The line width is scaled to stay visible at high resolutions.
    DrawCollapseArrow(ACanvas, R, BreadcrumbEditNodeTextColor(AState), ScaleByScreenDPI(2));
  }
  void DrawBreadcrumbEditProgressChunk(TcxCanvas& ACanvas, const RECT& R) override;
  void DrawBreadcrumbEditProgressChunkOverlay(TcxCanvas& ACanvas, const RECT& R) override;
  int AlertWindowCornerRadius() override { return 5; }
  // The smallest bevel is larger than in the other styles, where 2 x 2 or less is enough for plain
  // lines, because DrawBevelFrame and DrawBevelLine are replaced here too.
  SIZE GetBevelMinimalShapeSize(TdxBevelShape AShape) override { (void)AShape; return {6, 6}; }
  void DrawBevelFrame(TcxCanvas& ACanvas, const RECT& R, TColor AColor1, TColor AColor2, bool ABoxStyle) override;
  void DrawBevelLine(TcxCanvas& ACanvas, const RECT& R, TColor AColor1, TColor AColor2, bool AIsVertical) override;

  // Appended by this style.
  virtual void DrawBreadcrumbEditThemedButton(TcxCanvas& ACanvas, const RECT& R, TdxBreadcrumbEditButtonState AState,
                                              TcxBorders ABorders);
  // Separates the clip rectangle from the text rectangle, so text may be laid out in one area and
  // cut off at another. The theme, part and state come from the caller, who must have a valid
  // handle; the missing-theme case is handled before this call.
  virtual void DrawThemedContentText(TcxCanvas& ACanvas, HTHEME ATheme, int APartId, int AStateId,
                                     const RECT& AClipRect, const RECT& ATextRect, TAlignment AAlignmentHorz,
                                     TcxAlignmentVert AAlignmentVert, bool AMultiLine, bool AShowEndEllipsis,
                                     bool AShowPrefix, const WideString& AText, TFont* AFont, TColor ATextColor,
                                     TColor ABkColor);

  // A colour of the theme: false without a handle or when the query fails.
  static bool TryGetThemeColor(TdxThemedObjectType AType, int APartId, int AStateId, int APropId, TColor& AColor);
  // The native state of a button state (default 5, normal 1, hot 2, pressed 3, disabled 4).
  static int ButtonStateToNativeState(TcxButtonState AState);
};

// ---- The registry

// {76678442-2C4B-48B9-E4E3-B60A4128EB23}
inline constexpr GUID IID_IcxLookAndFeelPainterListener = {
    0x76678442, 0x2C4B, 0x48B9, {0xE4, 0xE3, 0xB6, 0x0A, 0x41, 0x28, 0xEB, 0x23}};
// The protected destructor keeps a listener from being deleted through this interface, which fits
// the registry: it stores plain pointers and does not own them.
struct IcxLookAndFeelPainterListener {
  virtual void PainterRegistered(TcxCustomLookAndFeelPainter* APainter) = 0;
  // The last moment at which the painter may be used. A listener has to drop its pointer and
  // switch to another painter here, since the object is freed after the announcement.
  virtual void PainterUnregistering(TcxCustomLookAndFeelPainter* APainter) = 0;

protected:
  ~IcxLookAndFeelPainterListener() = default;
};

// Owns the registered painters, kept sorted by name.
class TcxLookAndFeelPaintersManager : public TObject {
public:
  TVK_CLASS(TcxLookAndFeelPaintersManager, TObject)
  TcxLookAndFeelPaintersManager();
  ~TcxLookAndFeelPaintersManager() override;

  // Takes APainter over. A name already registered (ignoring ASCII case)
  // frees it and answers false: the caller must not use it afterwards.
  bool Register(TcxCustomLookAndFeelPainter* APainter);
  // Hands ownership over explicitly. On a duplicate name the other overload frees the painter, so
  // nothing leaks although the smart pointer has already let go; keep that behaviour if the
  // overload above is changed.
  bool Register(std::unique_ptr<TcxCustomLookAndFeelPainter> APainter) { return Register(APainter.release()); }
  // Announces the removal while the painter still lives, then frees it. The
  // last painter is not removed (false): no control is left without one.
  bool Unregister(const WideString& AName);
  // The first in name order.
  bool GetPainter(TcxLookAndFeelStyle AStyle, TcxCustomLookAndFeelPainter*& APainter) const;
  // Convenience form that returns the pointer itself, where the bool form also reports whether a
  // painter was found. Neither passes ownership on; the registry may free the painter on
  // Unregister, so long-lived users should listen for its removal.
  TcxCustomLookAndFeelPainter* GetPainter(TcxLookAndFeelStyle AStyle) const;
  // The lookup by name identifies one painter, since Register refuses a second with the same name;
  // the lookup by style may have several candidates.
  bool GetPainter(const WideString& AName, TcxCustomLookAndFeelPainter*& APainter) const;
  TcxCustomLookAndFeelPainter* GetPainter(const WideString& AName) const;
  void AddListener(IcxLookAndFeelPainterListener* AListener);
  // Must be called before the listener is destroyed, as the registry would otherwise call through
  // a dangling pointer at the next registration or removal.
  void RemoveListener(IcxLookAndFeelPainterListener* AListener);
  int Count() const { return FPainters->Count(); }
  TcxCustomLookAndFeelPainter* Items(int AIndex) const {
    // The downcast relies on Register being the one way into the list, so other object types must
    // not be added to FPainters. The index is an order by name and can shift with each
    // registration or removal.
    return static_cast<TcxCustomLookAndFeelPainter*>(FPainters->Items(AIndex));
  }
  int ListenerCount() const { return int(FListeners.size()); }

private:
  // Restores the name order that the lookup by style depends on. It has to run after a painter is
  // added; a removal leaves the order intact.
  void Sort();
  void NotifyAdded(TcxCustomLookAndFeelPainter* APainter);
  void NotifyRemoving(TcxCustomLookAndFeelPainter* APainter);
  // Shared loop of the two notifications. AGoesOn is the condition for carrying on, needed because
  // a listener may itself change the registry while it is being told; ATell is the call made for
  // one listener.
  void NotifyListeners(const std::function<bool()>& AGoesOn,
                       const std::function<void(IcxLookAndFeelPainterListener*)>& ATell);

  // The owning list: freeing an entry frees the painter. Held by a pointer, so Count and Items
  // need it to be set, which the constructor has to ensure before either is used.
  std::unique_ptr<TcxObjectList> FPainters;
  // Not owned, in contrast to FPainters. Callbacks may add or remove entries, so a loop over this
  // vector must not keep iterators across a call to a listener.
  std::vector<IcxLookAndFeelPainterListener*> FListeners;
};

// The process's registry (null before the unit's start and after its stop).
TcxLookAndFeelPaintersManager* cxLookAndFeelPaintersManager();
// The locale-aware, case-sensitive comparison the registry sorts by.
int ComparePaintersByName(TcxCustomLookAndFeelPainter* AItem1, TcxCustomLookAndFeelPainter* AItem2);

// ---- Glyph caches

// The radio-button images of every style, state and flag, built from a
// pattern measured on the system's own radio button.
class TcxRadioButtonImageList : public TObject {
public:
  TVK_CLASS(TcxRadioButtonImageList, TObject)
  TcxRadioButtonImageList();
  ~TcxRadioButtonImageList() override;
  // Has to run before GetSize, Draw or ImageCount give useful results, since it builds the pattern
  // and from it the images. GetRadioButtonImageList does this on first use, so callers that go
  // through it need no call of their own.
  void Prepare();
  // Discards what Prepare built, for use when system colours or glyphs change. Prepare must follow
  // before the next drawing.
  void Reset();
  SIZE GetSize() const { return {FList->Width(), FList->Height()}; }
  // Chooses one prepared image by style, state and flags and draws it at X, Y. ABrushColor is the
  // colour for the area outside the circle, where the mask is needed; it is applied while drawing
  // and so does not multiply the number of images.
  void Draw(TcxCanvas& ACanvas, int X, int Y, TColor ABrushColor, TcxLookAndFeelKind ALookAndFeelKind,
            TcxButtonState AButtonState, bool AChecked, bool AFocused, bool AIsDesigning);
  int ImageCount() { return FList->Count(); }
  // The pattern code of a pixel (0 outside, 1..4 rings, 5 body, 6 dot).
  int PatternCode(int ARow, int AColumn) const { return FRadioButtonPattern[ARow][AColumn]; }
  // Bounds of the button within its glyph, found by measuring. The check rectangle that follows is
  // the dot inside it, so body and dot can be coloured separately.
  const RECT& RadioButtonRect() const { return FRadioButtonRect; }
  const RECT& RadioButtonCheckRect() const { return FRadioButtonCheckRect; }
  TBitmap& ButtonMask() { return *FButtonMask; }
  // The image's position in the list (cxbsDefault takes cxbsNormal's).
  static int ImageIndex(TcxButtonState AState, bool AChecked, TcxLookAndFeelKind AKind, bool AIsDesigning,
                        bool AFocused);
  // The colour of each pattern code for one combination.
  static std::array<TColor, 7> RadioButtonImageColors(TcxLookAndFeelKind AKind, TcxButtonState AState, bool AChecked,
                                                     bool AFocused, bool AIsDesigning);

private:
  // First of three steps that build on one another: the rectangles measured here are needed for
  // the mask, and the pattern assigns a code to each pixel within them. Calling them in another
  // order works on empty rectangles.
  void MeasureRadioButtonGlyph();
  void CreateRadioButtonMask();
  void BuildRadioButtonPattern();

  std::unique_ptr<TBitmap> FButtonMask;
  // Holds images for up to 4 styles x 4 states x 2 x 2 x 2 for the three flags = 128 combinations,
  // with cxbsDefault sharing the images of cxbsNormal. ImageIndex translates a combination into a
  // position, so the order of filling has to agree with it.
  std::unique_ptr<TImageList> FList;
  RECT FRadioButtonCheckRect{};
  // Indexed by row first and column second, as PatternCode does without a range check; a caller
  // must stay within the measured glyph. Storing codes in place of colours lets one measurement
  // serve all styles, as RadioButtonImageColors supplies 7 colours, one for each code from 0 to 6.
  std::vector<std::vector<uint8_t>> FRadioButtonPattern;
  RECT FRadioButtonRect{};
};

// Created and prepared on first use; null once the unit's stop began.
TcxRadioButtonImageList* GetRadioButtonImageList();
// The image-index map (empty until the images are prepared).
const std::vector<int>& RadioButtonImageIndexMap();
// The check-box glyph size measured at start-up.
SIZE CheckBoxGlyphSize();
// The six indicator images (null before start-up or when none could be loaded).
TImageList* IndicatorImages();
// The scroll-bar track patterns, 8 x 8 (index 0: face and highlight; 1: black and dark shadow).
TBitmap* ScrollBarPatternBitmap(int AIndex);
// Creates them when missing and paints them with the current system colours.
void PaintScrollBarPatternBitmaps();
// The unit's primary palette notifier (null outside start-up and shut-down).
TObject* PaintersPaletteNotifier();

// Sets up the registry and the shared glyph data, so it must run before a painter is requested;
// until then cxLookAndFeelPaintersManager answers null.
void cxLookAndFeelPaintersUnitStart();
// Reverses the start. From here on the registry and the radio-button images answer null, so code
// that may still draw during shut-down has to test for that, and painter pointers obtained earlier
// must no longer be used.
void cxLookAndFeelPaintersUnitStop();

}  // namespace tvk
