/*
 * Lets a tab layout run without a real tab control: it is calculated from fixed metrics, painted
 * into an off-screen bitmap, and its requests are kept in public fields. A hard property change
 * leads to Relayout, which first picks the painter for the current style and then has the layout
 * calculate. PaintSurface later runs that painter on the bitmap, so a Relayout, Resize or
 * RecreatePainter has to come before it. The metrics and their call count are static and outlive
 * each owner, so a test that changes them has to put them back. Nothing here clears the records.
 */
#pragma once
// A stand-in owner of the tab control's layout: a window that answers the
// owner interfaces (component state, tab control, pop-up owner), keeps the
// properties, the layout, a painter of the style the layout selects and a
// controller around the layout's hit test, and records what the layout asks
// of it. TTestTabPainter lays tabs out with fixed metrics under a style of
// its own and outlines what it paints, so that layouts can be checked and
// looked at.
#include "Application.h"
#include "cxLookAndFeels.h"
#include "cxPCCustomPainter.h"

#include <cstdint>
#include "cxPCViewInfo.h"

#include <functional>
#include <memory>
#include <vector>

namespace tvk_test {

// Fixed metrics: tab height, a width per tab (or the caption's width plus
// margins), navigator buttons of 16 pixels at the row's end or start.
class TTestTabPainter : public tvk::TcxPCCustomPainter {
public:
  TVK_PC_PAINTER(TTestTabPainter, tvk::TcxPCCustomPainter)
  static constexpr tvk::TcxPCStyleID kStyleID = 100;
  static tvk::TcxPCStyleID GetStyleID(tvk::TcxPCPainterClass) { return kStyleID; }
  static tvk::WideString GetStyleName(tvk::TcxPCPainterClass) { return L"TestOutline"; }
  static bool IsStandardStyle(tvk::TcxPCPainterClass) { return false; }

  // The metrics the tests set (shared by every painter of the class).
  struct TMetrics {
    int TabHeight = 20;
    // A list shorter than the row covers just the first tabs: with {50, 70} the third tab falls
    // back to its defined width, then to its caption.
    std::vector<int> Widths;  // by visible index; empty: caption width + 2 x 6
    int MinWidth = 10;
    int ButtonSize = 16;
    tvk::TcxPCDistance Gap{0, 0};
    tvk::TcxPCDistance ContentOffsets{6, 6};
    tvk::TcxPCDistance LongTextOffsets{2, 2};
    RECT ImageOffsets{0, 2, 0, 2};
    RECT TextOffsets{0, 2, 0, 2};
    tvk::TcxPCDistance ImageOnlyOffsets{2, 2};
    int ImageTextDistance = 3;
    bool Pressable = false;  // the class answer IsTabPressable stays false; tests read ActiveLook
  };
  // The call that a test makes to set a metric is counted as well, and CalculateTabsPosition calls
  // twice. Read Answers() after the last setting and compare differences, since the count starts
  // at zero once per process and not per painter.
  static TMetrics& Metrics() {
    static TMetrics metrics;
    ++Answers();
    return metrics;
  }
  // The answers the painters of the class gave (each reads the metrics once):
  // the layout's calls, a count of its work.
  static std::uint64_t& Answers() {
    static std::uint64_t answers = 0;
    return answers;
  }
  // Every RepaintTab call: (visible index, code).
  std::vector<std::pair<int, int>> Repaints;
  // The painting steps in order ("tabs", "page", "frame", "background").
  std::vector<const char*> Steps;

  // Three sources in order: the width set for the visible index, the tab's own defined width if
  // above zero, then the caption. A caption measuring 30 with the default offsets gives 30 + 6 + 6
  // = 42.
  int MeasureTabNormalWidth(tvk::TcxTabViewInfo* ATab) override {
    const TMetrics& m = Metrics();
    const int index = ATab->VisibleIndex();
    if (index < int(m.Widths.size())) return m.Widths[std::size_t(index)];
    if (ATab->GetDefinedWidth() > 0) return ATab->GetDefinedWidth();
    return tvk::MeasureTabText(ATab, ATab->Caption()).cx + m.ContentOffsets.First + m.ContentOffsets.Second;
  }
  int CalculateTabNormalHeight() override { return Metrics().TabHeight; }
  void GetTabsGap(tvk::TcxPCDistance& AGap) override { AGap = Metrics().Gap; }
  int GetTabMinWidth(int) override { return Metrics().MinWidth; }
  void GetTabContentOffsets(int, tvk::TcxPCDistance& AOffsets) override { AOffsets = Metrics().ContentOffsets; }
  void GetTabContentOffsetsLongText(int, tvk::TcxPCDistance& AOffsets) override {
    AOffsets = Metrics().LongTextOffsets;
  }
  void GetTabImageOffsets(int, RECT& AOffsets) override { AOffsets = Metrics().ImageOffsets; }
  void GetTabImageOnlyOffsets(int, tvk::TcxPCDistance& AOffsets) override { AOffsets = Metrics().ImageOnlyOffsets; }
  void GetTabTextOffsets(int, RECT& AOffsets) override { AOffsets = Metrics().TextOffsets; }
  int GetImageTextDistance(int) override { return Metrics().ImageTextDistance; }
  void GetOwnerSizeMetric(tvk::TcxPCDistance& AMetric) override { AMetric = {0, 0}; }
  void GetGoDialogPopupPosition(SIZE, POINT& ATopLeft) override { ATopLeft = {0, 0}; }
  tvk::TColor GetTabColor(int ATab) override {
    return GetTabViewInfo(ATab)->IsMainTab() ? tvk::TColor(0xFFFFFF) : tvk::TColor(0xE8E8E8);
  }
  bool IsTabActiveLook(int ATab) override { return GetTabViewInfo(ATab)->IsMainTab(); }
  // Draws nothing; a test sees the request in Repaints, and the pixels stay as the last full paint
  // left them.
  void RepaintTab(int ATab, int AType) override { Repaints.emplace_back(ATab, AType); }

  // The rows take the whole client area; the navigator buttons take the
  // row's end (or start) across the first row.
  void CalculateTabsPosition(tvk::TcxPCNavigatorButtons AButtons, tvk::TcxPCTabsPosition& APosition) override {
    tvk::TcxCustomTabControlViewInfo* viewInfo = ViewInfo();
    const RECT client = viewInfo->ControlBounds();
    const bool horizontal = viewInfo->TabPosition() == tvk::tpTop || viewInfo->TabPosition() == tvk::tpBottom;
    const int size = Metrics().ButtonSize;
    // AButtons is a bit set with one bit for each of four buttons: binary 0101 counts 2, which
    // reserves 32 pixels at the default button size.
    int count = 0;
    for (int b = 0; b < 4; ++b) count += (AButtons >> b) & 1;
    const tvk::TcxPCNavigatorPosition np = viewInfo->NavigatorPosition();
    // The start is the left end of a horizontal row but the top end of a vertical one, so the same
    // navigator position can mean the start in one direction and the end in the other: npRightTop
    // is the end of a horizontal row and the start of a vertical one.
    const bool atStart = horizontal ? (np == tvk::npLeftTop || np == tvk::npLeftBottom)
                                    : (np == tvk::npLeftTop || np == tvk::npRightTop);
    APosition = {};
    APosition.ExtendedTabsRect = client;
    APosition.NormalTabsRect = client;
    const int reserved = count * size;
    // With a client from 0 to 300 and 32 pixels reserved, the row runs from 0 to 268 when the
    // buttons stand at the end, and from 32 to 300 when they stand at the start; both give a row
    // width of 268.
    if (horizontal) {
      (atStart ? APosition.NormalTabsRect.left : APosition.NormalTabsRect.right) += atStart ? reserved : -reserved;
      APosition.NormalRowWidth = APosition.NormalTabsRect.right - APosition.NormalTabsRect.left;
    } else {
      (atStart ? APosition.NormalTabsRect.top : APosition.NormalTabsRect.bottom) += atStart ? reserved : -reserved;
      APosition.NormalRowWidth = APosition.NormalTabsRect.bottom - APosition.NormalTabsRect.top;
    }
    // Replaces the full client set above, so it has to follow the reservation; otherwise the
    // extended rows would run beneath the buttons.
    APosition.ExtendedTabsRect = APosition.NormalTabsRect;  // the buttons clip the rows
    // Buttons hug the edge that the tabs are on: top or left when near, bottom or right when far.
    // Their depth across the row is the tab height, not the button size.
    const bool nearSide = viewInfo->TabPosition() == tvk::tpTop || viewInfo->TabPosition() == tvk::tpLeft;
    const int across = Metrics().TabHeight;
    // The subtraction belongs to the end case alone: 300 - 32 = 268 is the first button's left
    // side there, while at the start it is simply the client's edge.
    int along = atStart ? (horizontal ? client.left : client.top)
                        : (horizontal ? client.right : client.bottom) - reserved;
    // Space was reserved by the bits of AButtons, but the bounds go to the layout's own button
    // list, so the two have to agree for the buttons to fill the strip exactly.
    for (int i = 0; i < viewInfo->NavigatorButtonCount(); ++i) {
      RECT r;
      if (horizontal)
        r = nearSide ? RECT{along, client.top, along + size, client.top + across}
                     : RECT{along, client.bottom - across, along + size, client.bottom};
      else
        r = nearSide ? RECT{client.left, along, client.left + across, along + size}
                     : RECT{client.right - across, along, client.right, along + size};
      viewInfo->NavigatorButtonInfos(i)->SetBounds(r);
      along += size;
    }
  }

  // ---- Outlines
  void DrawCloseButtonGlyph(tvk::TcxCanvas& ACanvas, const RECT& R, tvk::TcxPCNavigatorButtonState AState) override {
    ACanvas.FrameRect(R, AState == tvk::nbsHotTrack ? tvk::TColor(0x0000FF) : tvk::TColor(0x404040));
    HDC dc = ACanvas.Handle();
    // LineTo leaves out its end point, hence the uneven offsets: in a 16 pixel square both strokes
    // cover columns 3 to 12 and mirror each other.
    MoveToEx(dc, R.left + 3, R.top + 3, nullptr);
    LineTo(dc, R.right - 3, R.bottom - 3);
    MoveToEx(dc, R.right - 4, R.top + 3, nullptr);
    LineTo(dc, R.left + 2, R.bottom - 3);
  }
  void PaintNavigatorButton(tvk::TcxCanvas& ACanvas, const RECT& R, tvk::TcxPCNavigatorButton AButton,
                            tvk::TcxPCNavigatorButtonState AState) override {
    // Picked by the numeric value of the button kind, so the order here has to follow that
    // enumeration.
    static constexpr const wchar_t* kGlyphs[] = {L"<", L">", L"v", L"x"};
    ACanvas.FillRect(R, AState == tvk::nbsDisabled ? tvk::TColor(0xC0C0C0) : tvk::TColor(0xF0D0A0));
    ACanvas.FrameRect(R, tvk::TColor(0x806040));
    // DrawTextW takes a rectangle it may write to, and R is const.
    RECT r = R;
    SetBkMode(ACanvas.Handle(), TRANSPARENT);
    DrawTextW(ACanvas.Handle(), kGlyphs[AButton], -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  void PaintNavigatorButtons(tvk::TcxCanvas& ACanvas) override {
    for (int i = 0; i < ViewInfo()->NavigatorButtonCount(); ++i) {
      tvk::TcxPCNavigatorButtonViewInfo* button = ViewInfo()->NavigatorButtonInfos(i);
      PaintNavigatorButton(ACanvas, button->Bounds(), button->ButtonType(), button->State());
      // Taken out of the clip after it is drawn, so that later painting cannot cover the button.
      ACanvas.ExcludeClipRect(button->Bounds());
    }
  }
  void DrawTab(tvk::TcxCanvas& ACanvas, int ATab) override {
    tvk::TcxTabViewInfo* tab = GetTabViewInfo(ATab);
    const RECT full = tab->FullRect();
    ACanvas.FillRect(full, GetTabColor(ATab));
    ACanvas.FrameRect(full, tab->IsMainTab() ? tvk::TColor(0xC00000) : tvk::TColor(0x707070));
    if (!::IsRectEmpty(&tab->ContentRect())) ACanvas.FrameRect(tab->ContentRect(), tvk::TColor(0xD0D0D0));
    PaintTabContent(ACanvas, ATab);
  }
  void PaintTabs(tvk::TcxCanvas& ACanvas) override {
    // Steps holds pointers to literals, so compare the entries as strings and not by address.
    Steps.push_back("tabs");
    for (int i = 0; i < ViewInfo()->TabViewInfoCount(); ++i)
      if (tvk::TcxTabViewInfo* tab = GetTabViewInfo(i); tab->ActuallyVisible()) {
        DrawTab(ACanvas, i);
        // Has to follow DrawTab, or the tab would be clipped away itself. Where two tabs overlap,
        // the one with the lower index therefore stays on top.
        ExcludeTabFromClip(ACanvas, i);
      }
  }
  void PaintPageClientBackground(tvk::TcxCanvas& ACanvas) override {
    // Noted before the base class runs, so any background fill it makes is listed after this step.
    Steps.push_back("page");
    TcxPCCustomPainter::PaintPageClientBackground(ACanvas);
  }
  void PaintFrame(tvk::TcxCanvas& ACanvas) override {
    Steps.push_back("frame");
    RECT r;
    GetFrameRect(r);
    ACanvas.FrameRect(r, tvk::TColor(0x000000));
  }
  int GetFrameWidth() override { return 1; }
  tvk::TColor GetDefaultPageClientColor() override { return tvk::TColor(0xFFFFFF); }
  void FillBackgroundRect(tvk::TcxCanvas& ACanvas, const RECT& R) override {
    Steps.push_back("background");
    TcxPCCustomPainter::FillBackgroundRect(ACanvas, R);
  }
  // Belongs to one painter: a painter made anew starts with true again.
  bool PaintTabsFirst() override { return TabsFirst; }
  bool TabsFirst = true;
};

// The layout with the owner's answers a test can switch.
class TTestTabViewInfo : public tvk::TcxCustomTabControlViewInfo {
public:
  TVK_CLASS(TTestTabViewInfo, tvk::TcxCustomTabControlViewInfo)
  using tvk::TcxCustomTabControlViewInfo::TcxCustomTabControlViewInfo;
  bool FullFrame = true;
  bool HasFullFrame() const override { return FullFrame; }
  // Every after-paint notice: the tab and its image and text rectangles.
  std::vector<std::pair<tvk::TcxTab*, tvk::TcxPCOutTabImageAndTextData>> AfterPaint;
  // The data is copied, but the tab is kept as a bare pointer, which is good only while that tab
  // exists.
  void NotifyAfterPaintTab(tvk::TcxCanvas&, tvk::TcxTab* ATab, const tvk::TcxPCOutTabImageAndTextData& AData) override {
    AfterPaint.emplace_back(ATab, AData);
  }
};

// The controller keeps a pointer to its owner, and the owner creates the controller, so one of
// them has to be declared ahead.
class TTabOwner;

// Answers the layout from plain fields and records clicks, actions and dialog requests without
// carrying them out: a recorded TabClick selects no tab.
class TTabController : public tvk::TcxCustomTabControlController {
public:
  TVK_CLASS(TTabController, tvk::TcxCustomTabControlController)
  explicit TTabController(TTabOwner* AOwner) : FOwner(AOwner), FHitTest(this) {}
  tvk::TcxPCHitTest& HitTest() override { return FHitTest; }
  bool IsGoDialogShowing() const override { return GoDialogShowing; }
  void SetGoDialogShowing(bool AValue) override { GoDialogShowing = AValue; }
  POINT MousePos() const override { return Mouse; }
  void TabClick(int AVisibleIndex, tvk::TShiftState AShift) override { Clicks.emplace_back(AVisibleIndex, AShift); }
  void DoTabAction(int AVisibleIndex, int AAction) override { Actions.emplace_back(AVisibleIndex, AAction); }
  void ShowGoDialog() override { ++GoDialogs; }
  tvk::IcxTabControl* Control() const override;

  bool GoDialogShowing = false;
  // Outside the control until a test places it.
  POINT Mouse{-1, -1};
  std::vector<std::pair<int, tvk::TShiftState>> Clicks;
  std::vector<std::pair<int, int>> Actions;
  int GoDialogs = 0;

private:
  TTabOwner* FOwner;
  tvk::TcxPCHitTest FHitTest;
};

class TTabOwner : public tvk::TCustomControl,
                  public tvk::IcxTabControl,
                  public tvk::IcxTabControlPopupOwner {
public:
  TVK_CLASS(TTabOwner, tvk::TCustomControl)
  explicit TTabOwner(int AWidth = 300, int AHeight = 200, tvk::TComponent* AOwner = nullptr)
      : tvk::TCustomControl(AOwner),
        FSurface(std::make_unique<tvk::TcxBitmap32>(AWidth, AHeight)),
        FLookAndFeel(std::make_unique<tvk::TcxLookAndFeel>(nullptr)) {
    SetBounds(0, 0, AWidth, AHeight);
    FProperties = std::make_unique<tvk::TcxCustomTabControlProperties>(this);
    // The handlers use FViewInfo unchecked and are attached before it exists, so no property may
    // change until the constructor has created it. Changes other than pctHard are recorded but lay
    // nothing out.
    FProperties->OnChanged = [this](tvk::TObject*, tvk::TcxCustomTabControlPropertiesChangedType AType) {
      ChangeKinds.push_back(AType);
      if (AType == tvk::pctHard) Relayout();
    };
    // Swaps the painter without calculating; positions stay those of the old style until a layout
    // follows.
    FProperties->OnStyleChanged = [this](tvk::TObject*) {
      ++StyleChanges;
      RecreatePainter();
    };
    FController = std::make_unique<TTabController>(this);
    FViewInfo = std::make_unique<TTestTabViewInfo>(static_cast<tvk::TObject*>(this));
    // A fixed face and size keep measured caption widths from following the default font.
    FFont.SetName(L"Tahoma");
    FFont.SetHeight(-11);
  }
  ~TTabOwner() override {
    // Set first, so that a layout request made during the teardown is counted but not carried out.
    // The painter goes before the layout it was created on, and the layout before the properties.
    FDestroying = true;
    FPainter.reset();
    FViewInfo.reset();
    FProperties.reset();
  }

  tvk::TcxCustomTabControlProperties& Properties() { return *FProperties; }
  TTestTabViewInfo& ViewInfo() { return *FViewInfo; }
  TTabController& Controller() { return *FController; }
  // Null when no painter exists or another style's is in use. The pointer lasts until
  // RecreatePainter replaces the painter.
  TTestTabPainter* TestPainter() { return dynamic_cast<TTestTabPainter*>(FPainter.get()); }
  tvk::TcxLookAndFeel& OwnLookAndFeel() { return *FLookAndFeel; }
  tvk::TcxBitmap32& Surface() { return *FSurface; }
  tvk::TFont& OwnFont() { return FFont; }

  // The painter of the style the layout selects (made again when it changes).
  void RecreatePainter() {
    tvk::TcxPCPainterClass painterClass = FViewInfo->GetPainterClass();
    // The same class keeps the painter, and with it its Repaints, Steps and TabsFirst; a change of
    // class loses them.
    if (FPainter && FPainter->PainterClass() == painterClass) return;
    // Cleared before the attempt, so a style that cannot be created leaves no painter rather than
    // the previous one. Exceptions other than EAbstractError pass through to the caller.
    FPainter.reset();
    // A style without drawing of its own yet makes no painter.
    if (painterClass) try {
        FPainter = painterClass->Create(FViewInfo.get());
      } catch (const tvk::EAbstractError&) {
      }
  }
  void Relayout() {
    ++Layouts;
    // Comes before Calculate because the metrics and row positions are the painter's to give.
    RecreatePainter();
    FViewInfo->Calculate();
  }
  // Sizes the surface too.
  void Resize(int AWidth, int AHeight) {
    // Bounds and bitmap have to change together: SetBounds alone would leave the surface at its
    // old size.
    SetBounds(Left(), Top(), AWidth, AHeight);
    FSurface->SetSize(AWidth, AHeight);
    Relayout();
  }
  // Paints the control on its surface.
  void PaintSurface() {
    // Covers the last paint, so pixels the painter leaves alone show this colour.
    FSurface->cxCanvas().FillRect(FSurface->ClientRect(), tvk::TColor(0x123456));
    FSurface->cxCanvas().SaveClipRegion();
    // A handler that raises mid-paint must not leave the paint's clip on the surface for the next.
    tvk::TFinally restoreClip([&] { FSurface->cxCanvas().RestoreClipRegion(); });
    // FPainter is not checked; a style that made no painter must not get here.
    FPainter->Paint(FSurface->cxCanvas());
  }

  // Answers the tests set.
  bool Designing = false, Loading = false, Enabled = true, HotTrackSuppressed = false, Focused = false;
  tvk::TColor OwnColor = tvk::clBtnFace;
  // Records.
  std::vector<tvk::TcxCustomTabControlPropertiesChangedType> ChangeKinds;
  std::vector<RECT> Invalidated;
  int Layouts = 0, LayoutRequests = 0, Modified = 0, StyleChanges = 0;

  // ---- Interfaces
  bool GetInterface(const GUID& iid, void** obj) override {
    // The cast picks the interface's own part of the object before it becomes an untyped pointer;
    // a bare this would give the address of the control part. No reference is added.
    if (iid == tvk::IID_IcxControlComponentState || iid == tvk::IID_IcxTabControl) {
      *obj = static_cast<tvk::IcxTabControl*>(this);
      return true;
    }
    if (iid == tvk::IID_IcxTabControlPopupOwner) {
      *obj = static_cast<tvk::IcxTabControlPopupOwner*>(this);
      return true;
    }
    return tvk::TCustomControl::GetInterface(iid, obj);
  }
  bool QueryDesigning() override { return Designing; }
  bool QueryDestroying() override { return FDestroying; }
  bool QueryLoading() override { return Loading; }
  tvk::TcxCustomTabControlController* QueryController() override { return FController.get(); }
  tvk::TcxPCCustomPainter* QueryPainter() override { return FPainter.get(); }
  tvk::TcxCustomTabControlProperties* QueryProperties() override { return FProperties.get(); }
  tvk::TcxCustomTabControlViewInfo* QueryViewInfo() override { return FViewInfo.get(); }
  bool QueryCanDrawParentBackground() override { return false; }
  // In the parent's coordinates, so it moves with Left and Top.
  void QueryBoundsRect(RECT& ABounds) override { ABounds = {Left(), Top(), Left() + Width(), Top() + Height()}; }
  // The bitmap's canvas rather than a window's, so what is drawn or measured through it needs no
  // window on the screen.
  tvk::TcxCanvas* QueryCanvas() override { return &FSurface->cxCanvas(); }
  tvk::TWinControl* QueryControl() override { return this; }
  tvk::TColor QueryColor() override { return OwnColor; }
  void Reserved() override {}
  bool QueryHotTrackSuppressed() override { return HotTrackSuppressed; }
  tvk::TFont* QueryFont() override { return &FFont; }
  tvk::TcxLookAndFeel* QueryLookAndFeel() override { return FLookAndFeel.get(); }
  // Records the rectangle and repaints nothing; a test calls PaintSurface to see the change.
  void RequestInvalidateRect(const RECT& ARect, bool) override { Invalidated.push_back(ARect); }
  void NotifyModified() override { ++Modified; }
  bool QueryEnabled() override { return Enabled; }
  bool QueryFocused() override { return Focused; }
  bool QueryParentBackground() override { return false; }
  // Unlike Relayout, keeps the current painter and leaves Layouts as it is, so the two counters
  // tell the layout's own requests from those of the owner.
  void RequestLayout() override {
    ++LayoutRequests;
    if (!FDestroying) FViewInfo->Calculate();
  }
  tvk::TObject* GetPopupOwnerObject() override { return this; }

private:
  bool FDestroying = false;
  std::unique_ptr<tvk::TcxBitmap32> FSurface;
  std::unique_ptr<tvk::TcxLookAndFeel> FLookAndFeel;
  tvk::TFont FFont;
  std::unique_ptr<tvk::TcxCustomTabControlProperties> FProperties;
  std::unique_ptr<TTabController> FController;
  std::unique_ptr<TTestTabViewInfo> FViewInfo;
  std::unique_ptr<tvk::TcxPCCustomPainter> FPainter;
};

// Defined here because turning the owner into its interface needs the complete class.
inline tvk::IcxTabControl* TTabController::Control() const { return FOwner; }

}  // namespace tvk_test
