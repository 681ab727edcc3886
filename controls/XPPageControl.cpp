/*
 * Draws and runs a strip of tabs above or below a pane, and builds on it a control whose tabs
 * stand for pages shown one at a time. UpdateLayout splits the control into FTabArea and
 * FDisplayRect, which scrolling, hit tests, painting and page placement read, so it has to run
 * before them. A change of tab goes through SetCurrentTab and a change of page through
 * ChangeActivePage; each leads to the other until FCurrentTabIndex and FActivePage agree. Program
 * handlers run in the middle of both, so change counters and free watches tell the outer call when
 * its plan no longer holds. GetThemeMode picks the drawing: classic edges for 0, skin bitmaps for
 * 1, the system theme for 2.
 */
#include "XPPageControl.h"

#include "Application.h"
#include "Forms.h"
#include "Maths.h"
#include "SmoothText.h"
#include "Themes.h"
#include "XPControls.h"
#include "XPGraphics.h"

#include <uxtheme.h>
#include <vssym32.h>

#include <algorithm>
#include <optional>

namespace tvk {

namespace {

// These values index kPageSkins, so both lists must keep the same order: kTabLeftSkin is 3 and the
// row at 3 is TABITEMTOPLEFT. Reordering one alone would put the wrong picture on a tab.
enum TPageSkinIndex : std::size_t { kPaneSkin, kTabBothSkin, kTabSkin, kTabLeftSkin, kTabRightSkin };
constexpr TSkinRow kPageSkins[] = {
    {L"TABPANEEDGE", TSkinKind::skAlphaImage},     {L"TABITEMTOPBOTH", TSkinKind::skAlphaImage},
    {L"TABITEMTOP", TSkinKind::skAlphaImage},      {L"TABITEMTOPLEFT", TSkinKind::skAlphaImage},
    {L"TABITEMTOPRIGHT", TSkinKind::skAlphaImage},
};
// The images in gPageData are taken from this cache, so the cache has to outlive that object;
// XPPageControlShutdown drops them in that order.
TSkinCache gPageSkins(kPageSkins);
std::unique_ptr<TThemePageControlData> gPageData;

// The kinds of tab picture: by whether a shown tab comes before or after it.
enum TTabKind { kTabPlain, kTabLeftEdge, kTabRightEdge, kTabBothEdges };
// Picture states: the skin cell and, plus one, the theme state.
enum TTabPictureState { kTabNormal, kTabHot, kTabSelected };

// The margins of the theme's pane content (left, top, right, bottom) for a 20 x 20 pane.
RECT PaneContentMargins(HWND window) {
  // These margins stand when there is no theme or the theme's query fails, so callers get a usable
  // result in either case.
  RECT margins{3, 3, 3, 3};
  const auto theme = TThemeHandle::System(window, L"TAB");
  if (!theme) return margins;
  const RECT box{0, 0, 20, 20};
  RECT content = box;
  TWindowDC dc(nullptr);
  // The content rectangle is turned into distances from the box's edges. A content of {2, 2, 16,
  // 17} gives the margins {2, 2, 4, 3}.
  if (SUCCEEDED(GetThemeBackgroundContentRect(theme, dc, TABP_PANE, 0, &box, &content)))
    margins = RECT{content.left, content.top, 20 - content.right, 20 - content.bottom};
  return margins;
}

void ThemedTabPart(HWND window, HDC dc, int part, int state, const RECT& rect, const RECT& clip) {
  const auto theme = TThemeHandle::System(window, L"TAB");
  if (theme) DrawThemeBackground(theme, dc, part, state, &rect, &clip);
}

}  // namespace

// ---- Tab captions

void TTabControlStrings::Changed() {
  // A tab is only its place in the list: a handler's change moves what a place holds.
  FTabControl->TabsReshaped();
  TStringList::Changed();
  // Inside an update bracket the strip is not laid out for each string; the reshaping above is
  // still recorded, so a tab change in progress notices it.
  if (UpdateCount() == 0) FTabControl->UpdateTabs();
}

// ---- Skin data

TThemePageControlData::TThemePageControlData()
    : FPaneImage(gPageSkins.AlphaImage(kPaneSkin)),
      FTabBothEdgeImage(gPageSkins.AlphaImage(kTabBothSkin)),
      FTabLeftEdgeImage(gPageSkins.AlphaImage(kTabLeftSkin)),
      FTabImage(gPageSkins.AlphaImage(kTabSkin)),
      FTabRightEdgeImage(gPageSkins.AlphaImage(kTabRightSkin)) {}

// Built at the first use, so skins are not loaded until something is drawn with them. A call after
// XPPageControlShutdown would build the object anew.
TThemePageControlData& TThemePageControlData::Instance() {
  if (!gPageData) gPageData = std::make_unique<TThemePageControlData>();
  return *gPageData;
}

// The two deltas are the pane's border widths by mode: right and bottom here, top in the next one.
// GetPaneTopDelta and GetPaneBottomDelta subtract one, so mode 1 overlaps strip and pane by 1 row
// at the top or 3 at the bottom, and mode 0 by 2 rows on either side.
int TThemePageControlData::NCCalcSizeDelta() { return GetThemeMode() == 1 ? 4 : 3; }
int TThemePageControlData::NCCalcSizeTopDelta() { return GetThemeMode() == 1 ? 2 : 3; }

// Handles modes 0 and 1; mode 2 draws nothing here because the tab control's DrawBackground paints
// the system theme's pane itself before it would get this far.
void TThemePageControlData::DrawPane(HDC dc, const RECT& rect, const RECT& clipRect) {
  TClipRect clip(dc, clipRect);
  switch (GetThemeMode()) {
    case 0: {
      // DrawEdge takes a rectangle it may write to, so it works on a copy of the const one.
      RECT r = rect;
      DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_SOFT);
      break;
    }
    case 1:
      DrawSkinBitmap(rect, RECT{2, 2, 43, 43}, RECT{0, 0, int(FPaneImage.Width()), int(FPaneImage.Height())}, dc,
                     FPaneImage.Handle(), true);
      break;
    default:
      break;
  }
}

void TThemePageControlData::DrawTabImage(TAlphaImage& image, HDC dc, const RECT& rect, int state,
                                         const RECT& clipRect) {
  TClipRect clip(dc, clipRect);
  // The picture holds five cells of equal height, one below the other, and the state picks the
  // cell. With a height of 100 a cell is 20 high, and state 2 (selected) takes rows 40 to 60.
  const int cell = int(image.Height()) / 5;
  DrawSkinBitmap(rect, RECT{5, 5, 12, 12}, RECT{0, cell * state, int(image.Width()), cell * state + cell}, dc,
                 image.Handle(), true);
}

void TThemePageControlData::DrawTab(HDC dc, const RECT& rect, int state, const RECT& clipRect) {
  DrawTabImage(FTabImage, dc, rect, state, clipRect);
}
void TThemePageControlData::DrawTabLeftEdge(HDC dc, const RECT& rect, int state, const RECT& clipRect) {
  DrawTabImage(FTabLeftEdgeImage, dc, rect, state, clipRect);
}
void TThemePageControlData::DrawTabRightEdge(HDC dc, const RECT& rect, int state, const RECT& clipRect) {
  DrawTabImage(FTabRightEdgeImage, dc, rect, state, clipRect);
}
void TThemePageControlData::DrawTabBothEdge(HDC dc, const RECT& rect, int state, const RECT& clipRect) {
  DrawTabImage(FTabBothEdgeImage, dc, rect, state, clipRect);
}

// Draws the tab with edges on three sides; the side towards the pane stays open so that tab and
// pane look joined.
void TThemePageControlData::DrawClassicTab(HDC dc, const RECT& rect, bool top, const RECT& clipRect) {
  RECT r = rect;
  // The right edge goes where the clip ends, not where the tab does. DrawTab may cut the clip two
  // pixels short, and an edge drawn at the tab's own end would then be lost.
  r.right = clipRect.right;
  DrawEdge(dc, &r, EDGE_RAISED, BF_SOFT | BF_MIDDLE | BF_LEFT | BF_RIGHT | (top ? BF_TOP : BF_BOTTOM));
  const COLORREF face = ColorToRGB(clBtnFace), light = ColorToRGB(clBtnHighlight), dark = ColorToRGB(cl3DDkShadow);
  const int l = r.left, rr = r.right;
  // The outer corners rounded by single pixels; a bottom tab's on its bottom rows.
  const int t = top ? r.top : r.bottom - 1, dy = top ? 1 : -1;
  // Right and bottom are exclusive, so the last column is rr - 1. Each corner loses three pixels
  // to the face colour, and the pixel diagonally inside it then takes the light or dark edge
  // colour.
  for (POINT p : {POINT{l, t}, POINT{l, t + dy}, POINT{l + 1, t}, POINT{rr - 1, t}, POINT{rr - 1, t + dy},
                  POINT{rr - 2, t}})
    SetPixel(dc, p.x, p.y, face);
  SetPixel(dc, l + 1, t + dy, light);
  SetPixel(dc, rr - 2, t + dy, dark);
}

void TThemePageControlData::DrawRoot(HDC dc, const RECT& rect, TColor color) {
  HBRUSH brush = CreateSolidBrush(ColorToRGB(color));
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

void XPPageControlShutdown() {
  // The images go before the cache they came from; the other order would leave this object holding
  // images of a released cache.
  gPageData.reset();
  gPageSkins.Release();
}

// ---- Tab control

TWinXPCustomTabControl::TWinXPCustomTabControl(TComponent* owner) : TXPCustomControl(owner) {
  SetControlStyle(ControlStyle() | csAcceptsControls | csDoubleClicks);
  FImageChangeLink = std::make_unique<TChangeLink>();
  FImageChangeLink->OnChange = [this](TObject* sender) { ImageListChange(sender); };
  // In a constructor a virtual call reaches this class's own version, so a derived control gets
  // the plain string list here and has to call CreateTabs again in its own constructor, as
  // TWinXPPageControl does.
  FTabs = CreateTabs();
  // The arrows have no owner, so the destructor deletes them. The field is set before SetParent
  // because ValidateInsert recognises the arrows by comparing with it.
  FScrollBtns = new TXPUpDown(nullptr);
  FScrollBtns->SetControlStyle(FScrollBtns->ControlStyle() | csNoDesignVisible);
  FScrollBtns->SetControl(this);
  FScrollBtns->SetVisible(false);
  FScrollBtns->SetParent(this);
  FScrollBtns->OnUpClick = [this](TObject*) {
    // Scrolling by the arrows may move the active tab out of sight. With the flag still set,
    // SetStartTab would pull the strip back to that tab at once.
    FShowActiveTab = false;
    ScrollTabs(-1);
  };
  FScrollBtns->OnDownClick = [this](TObject*) {
    FShowActiveTab = false;
    ScrollTabs(1);
  };
  SetBounds(Left(), Top(), 289, 193);
  SetTabStop(true);
}

TWinXPCustomTabControl::~TWinXPCustomTabControl() {
  delete FScrollBtns;
  // Set to null because layout and painting test this pointer and can still be reached while the
  // base classes are torn down.
  FScrollBtns = nullptr;
  FTabs.reset();
  FImageChangeLink.reset();
}

std::unique_ptr<TStrings> TWinXPCustomTabControl::CreateTabs() { return std::make_unique<TTabControlStrings>(this); }

// In a plain tab control an index in range is a tab that is shown, can be chosen and has no image.
// The page control answers these four questions from its pages instead.
bool TWinXPCustomTabControl::CanShowTab(int index) { return index >= 0 && index < FTabs->Count(); }
bool TWinXPCustomTabControl::TabVisible(int index) { return index >= 0 && index < FTabs->Count(); }
bool TWinXPCustomTabControl::TabHasNoImage(int index) { return index >= 0 && index < FTabs->Count(); }
int TWinXPCustomTabControl::TabImageIndex(int) { return -1; }

// Called from inside SetCurrentTab this comes straight back to it, and FUpdatingTabIndex ends the
// second call. Called from elsewhere it is an ordinary change of tab.
void TWinXPCustomTabControl::SetActivePageIndex(int index) { SetCurrentTab(index); }

bool TWinXPCustomTabControl::CanChange() {
  // Starts as true, so a control without an OnChanging handler, or a handler that leaves the value
  // alone, allows the change.
  bool allow = true;
  if (OnChanging) CallHandler(OnChanging, this, allow);
  return allow;
}

bool TWinXPCustomTabControl::CanChangeTab(int) { return CanChange(); }

void TWinXPCustomTabControl::Change() {
  // Properties set while the control is being loaded are not the user's doing, so OnChange stays
  // silent.
  if (Loading()) return;
  if (OnChange) CallHandler(OnChange, this);
}

void TWinXPCustomTabControl::SetImages(TCustomImageList* value) {
  if (value == FImages) return;
  if (FImages) {
    // The old list must forget the link and the free notification first, or its later changes and
    // its end would still be reported to this control.
    FImages->UnRegisterChanges(FImageChangeLink.get());
    FImages->RemoveFreeNotification(this);
  }
  FImages = value;
  if (FImages) {
    FImages->RegisterChanges(FImageChangeLink.get());
    FImages->FreeNotification(this);
  }
  // With no list left both the sender and FImages are null and therefore equal, so ImageListChange
  // still lays the strip out again for narrower tabs.
  ImageListChange(FImages);
}

void TWinXPCustomTabControl::ImageListChange(TObject* sender) {
  // Dropped before the handle is tested: widths can be measured without a window, and a cached set
  // would otherwise survive the change.
  DropTabWidths();
  if (!HandleAllocated() || sender != FImages) return;
  // Wider tabs may no longer fit, narrower ones fit again: the arrows follow.
  UpdateScrollButtons();
  ScrollToShowActive();
  InvalidateTabArea();
}

void TWinXPCustomTabControl::Notification(TComponent* component, TOperation operation) {
  TXPCustomControl::Notification(component, operation);
  if (operation == TOperation::opRemove && component == FImages) {
    // The list is on its way out, so the pointer is cleared before anything is laid out; the
    // layout would otherwise ask the list for its sizes.
    FImages = nullptr;
    DropTabWidths();
    if (HandleAllocated() && !IsDestroying()) {
      UpdateLayout();
      InvalidateTabArea();
    }
  }
}

void TWinXPCustomTabControl::SetTabPosition(TWinXPTabPosition value) {
  if (value == FTabPosition) return;
  FTabPosition = value;
  // This lays out strip and pane for the new side before it places the arrows, so the repaint
  // below finds both rectangles up to date.
  UpdateScrollButtons();
  Invalidate();
}

// Counts shown tabs only, while FCurrentTabIndex counts all of them. With tab 1 of four hidden and
// tab 3 current the result is 2; it is -1 when no shown tab is current.
int TWinXPCustomTabControl::GetTabIndex() {
  if (FCurrentTabIndex < 0 || FCurrentTabIndex >= FTabs->Count() || !TabVisible(FCurrentTabIndex)) return -1;
  int n = 0;
  for (int i = 0; i < FCurrentTabIndex; ++i) n += TabVisible(i) ? 1 : 0;
  return n;
}

void TWinXPCustomTabControl::SetTabIndex(int value) {
  if (value < 0) {
    SetCurrentTab(-1);
    return;
  }
  // The way back from a shown position to a list index. With tab 1 hidden, value 2 passes tab 0 (n
  // becomes 1) and tab 2 (n becomes 2) and stops at tab 3. A value past the last shown tab changes
  // nothing.
  for (int i = 0, n = 0; i < FTabs->Count(); ++i)
    if (TabVisible(i) && n++ == value) {
      SetCurrentTab(i);
      return;
    }
}

// The one place where the current tab changes with the program's consent: OnChanging may refuse,
// then the page is switched, the strip scrolled and OnChange called. The control may be freed by a
// handler at any of these steps, hence the tests of the watch.
void TWinXPCustomTabControl::SetCurrentTab(int index) {
  if (Loading()) {
    // While loading, the first index asked for is kept for Loaded and later ones are ignored; -2
    // means that none was asked for, since -1 is a valid request for no tab.
    if (FSavedTabIndex == -2) FSavedTabIndex = index;
    return;
  }
  // Switching the page calls back here through SetActivePage, and a handler may do the same. The
  // change already under way is the one that counts, so inner calls end here.
  if (FUpdatingTabIndex) return;
  // Below zero means no tab, and too large an index means the last one: 7 with three tabs becomes
  // 2, and with an empty list it becomes -1.
  if (index < 0) index = -1;
  else if (index >= FTabs->Count()) index = FTabs->Count() - 1;
  if (index == FCurrentTabIndex) return;
  // True when Loaded applies the saved index, which it resets only afterwards. Restoring the
  // stored tab then asks no OnChanging and reports no OnChange. At other times the saved value is
  // -2, which no index here can equal.
  const bool streamed = index == FSavedTabIndex;
  TControlFreeWatch watch(*this);
  {
    FUpdatingTabIndex = true;
    TClearUnlessFreed updating{FUpdatingTabIndex, watch};
    // Compared again after each piece of program code: a different value means the tabs were
    // reshaped and the index may name another tab.
    const unsigned tabs = FTabsChanges;
    if (!streamed && !CanChangeTab(index)) return;
    if (watch.Freed()) return;
    if (FTabsChanges != tabs) {
      // OnChanging added, removed, hid or showed tabs: the tab asked for may be
      // another one now or gone; what the handler left stands.
      FollowShownTab();
      InvalidateTabArea();
      return;
    }
    // Set before the page is switched, so that OnShow and OnHide handlers already see the new tab
    // as the current one.
    FCurrentTabIndex = index;
    SetActivePageIndex(index);
    if (watch.Freed()) return;
    // A page's OnShow or OnHide changed the tabs meanwhile.
    if (FTabsChanges != tabs) FollowShownTab();
  }
  ScrollToShowActive();
  // Outside the bracket: a change of tabs or pages that OnChange makes runs whole.
  if (!streamed) Change();
  if (watch.Freed()) return;
  InvalidateTabArea();
}

void TWinXPCustomTabControl::Loaded() {
  TXPCustomControl::Loaded();
  // The saved index is reset after this call, not before, because SetCurrentTab compares with it
  // to keep OnChanging and OnChange out.
  if (FSavedTabIndex != -2) SetCurrentTab(FSavedTabIndex);
  FSavedTabIndex = -2;
}

// Walks round the list from Start and returns the next tab, or -1 if none qualifies. When Start is
// the only tab shown, the result is Start itself, and callers that want another tab have to test
// for that.
int TWinXPCustomTabControl::FindNextTab(int start, bool goForward, bool checkTabVisible) {
  const int count = FTabs->Count();
  if (count == 0) return -1;
  if (start < -1 || start >= count) start = -1;
  int i = start;
  // Without a start the walk is set one step outside the list. With four tabs, forward begins at 3
  // so that the first candidate is 0, and backward begins at 0 so that it is 3.
  if (start == -1) i = goForward ? count - 1 : 0;
  // Count steps: the walk ends where it began, so Start is the last candidate.
  for (int step = 0; step < count; ++step) {
    i = goForward ? (i + 1) % count : (i + count - 1) % count;
    if (!checkTabVisible || TabVisible(i)) return i;
  }
  return -1;
}

// Keeps the index within a list that has become shorter; an empty list gives -1. The page control
// follows its active page instead.
void TWinXPCustomTabControl::FollowShownTab() { FCurrentTabIndex = std::min(FCurrentTabIndex, FTabs->Count() - 1); }

int TWinXPCustomTabControl::ShownTabCount() {
  int n = 0;
  for (int i = 0; i < FTabs->Count(); ++i) n += TabVisible(i) ? 1 : 0;
  return n;
}

void TWinXPCustomTabControl::SelectNextPage(bool goForward) {
  const int t = FindNextTab(FCurrentTabIndex, goForward, true);
  // With a single shown tab the search returns to it, and OnChanging is not asked about a change
  // that would not happen.
  if (t < 0 || t == FCurrentTabIndex) return;
  const unsigned tabs = FTabsChanges;
  if (!CanChange()) return;
  // OnChanging added, removed, hid or showed tabs: what it left stands.
  if (FTabsChanges != tabs) {
    FollowShownTab();
    InvalidateTabArea();
    return;
  }
  SetCurrentTab(t);
}

// Summed in 64 bits: a delta near the ends of an int scrolls to the end, never round to the start.
void TWinXPCustomTabControl::ScrollTabs(int delta) {
  SetStartTab(ClampSize(std::int64_t(FStartTab) + delta, INT_MIN, INT_MAX));
}

// Tabs left of the first shown one have empty rectangles and cannot be hit. The current tab's
// rectangle overlaps its neighbours by a few pixels, and there the lower index is the answer.
int TWinXPCustomTabControl::IndexOfTabAt(int x, int y) {
  const POINT p{x, y};
  for (int i = 0; i < FTabs->Count(); ++i) {
    RECT r = TabRect(i);
    if (PtInRect(&r, p)) return i;
  }
  return -1;
}

int TWinXPCustomTabControl::TabAtPoint(int x, int y) {
  // The leftmost column of pixels stands for the tab just before the first shown one, so a
  // scrolled strip can be stepped back by clicking there. With nothing scrolled this gives -1,
  // which the mouse handler takes as no tab.
  if (x == 0 && y >= FTabArea.top && y < FTabArea.bottom) return FStartTab - 1;
  return IndexOfTabAt(x, y);
}

// ---- Geometry

int TWinXPCustomTabControl::FontHeight() {
  TMeasureCanvas measure;
  measure.Font().Assign(Font());
  TEXTMETRICW tm{};
  GetTextMetricsW(measure.StateHandle(), &tm);
  // The cell height, ascent plus descent, so the row has room for any letter of the font whatever
  // the captions say.
  return tm.tmHeight;
}

int TWinXPCustomTabControl::CaptionWidth(const WideString& caption) {
  TMeasureCanvas measure;
  measure.Font().Assign(Font());
  return CaptionWidth(measure, caption);
}

// The canvas must already hold the control's font. The width is measured by the same smooth or
// plain choice as DrawTab uses for the text; in the plain case the ampersands that mark
// accelerators are taken out first, as they take no room.
int TWinXPCustomTabControl::CaptionWidth(TCanvas& measure, const WideString& caption) {
  if (SmoothDraw()) return SmoothTextWidth(measure, caption, RECT{0, 0, 10000, 10000}, dcfSmoothText);
  return measure.TextWidth(RemoveAmpersands(caption));
}

int TWinXPCustomTabControl::MeasureTabWidth(TCanvas& measure, int index) {
  // A hidden tab is given no width at all. The sums of widths rely on this, and so does the way
  // DrawTab finds the first and the last tab.
  if (!TabVisible(index)) return 0;
  int w = CaptionWidth(measure, FTabs->Get(index));
  if (FImages && !TabHasNoImage(index)) w += FImages->Width() + 2;
  // A short caption still gets a tab that is easy to hit. A caption of 10 pixels gives 30 + 12 =
  // 42; one of 50 with a 16 pixel image gives 50 + 18 + 12 = 80.
  return std::max(w, 30) + 12;
}

// Painting, hovering and scrolling ask for every tab's place: the captions
// are measured once for all of them, not once a question.
void TWinXPCustomTabControl::MeasureTabs() {
  const int count = FTabs->Count();
  // An entry per tab and one for the total, so an empty vector never passes as measured. The test
  // notices only a changed number of tabs; a new caption, font, image or visibility has to call
  // DropTabWidths.
  if (FTabLefts.size() == std::size_t(count) + 1) return;
  TMeasureCanvas measure;
  measure.Font().Assign(Font());
  std::vector<std::int64_t> lefts(std::size_t(count) + 1, 0);
  // Running sums from zero: widths of 42, 80 and 50 give 0, 42, 122 and 172. Any distance along
  // the strip is then one subtraction.
  for (int i = 0; i < count; ++i) lefts[std::size_t(i) + 1] = lefts[std::size_t(i)] + MeasureTabWidth(measure, i);
  // Filled apart and moved in at the end, so a failure while measuring leaves no half-built table
  // behind.
  FTabLefts = std::move(lefts);
}

int TWinXPCustomTabControl::GetTabWidth(int index) {
  if (index < 0 || index >= FTabs->Count()) return 0;
  MeasureTabs();
  return int(FTabLefts[std::size_t(index) + 1] - FTabLefts[std::size_t(index)]);
}

int TWinXPCustomTabControl::GetTabHeight(int index) {
  if (!TabVisible(index)) return 0;
  const int h = std::max(FontHeight(), FImages ? FImages->Height() : 0) + 6;
  // The current tab is two pixels taller. With a 13 pixel font and 16 pixel images the others are
  // 22 high and it is 24.
  return index == FCurrentTabIndex ? h + 2 : h;
}

int TWinXPCustomTabControl::GetTabTop(int index) {
  // Tabs above the pane that are not current start two rows lower. That makes up for their smaller
  // height, so 2 + 22 and 0 + 24 end on the same row.
  return FTabPosition == TWinXPTabPosition::tpTop && TabVisible(index) && index != FCurrentTabIndex ? 2 : 0;
}

// Count is a number of tabs, not an index, so the full count is allowed and gives the width of the
// whole strip. The 64-bit sum is cut to what an int can hold.
int TWinXPCustomTabControl::GetTabsWidthBefore(int count) {
  if (count < 0 || count > FTabs->Count()) return 0;
  MeasureTabs();
  return int(std::min<std::int64_t>(FTabLefts[std::size_t(count)], INT_MAX));
}

int TWinXPCustomTabControl::GetPaneTopDelta() {
  // The theme's margins need a window to ask for, so before there is one the fixed deltas are used
  // even in mode 2. The result is the number of rows by which pane and strip overlap.
  if (GetThemeMode() == 2 && HandleAllocated()) return PaneContentMargins(Handle()).top - 1;
  return TThemePageControlData::NCCalcSizeTopDelta() - 1;
}

int TWinXPCustomTabControl::GetPaneBottomDelta() {
  if (GetThemeMode() == 2 && HandleAllocated()) return PaneContentMargins(Handle()).bottom - 1;
  return TThemePageControlData::NCCalcSizeDelta() - 1;
}

// Sets the strip and pane rectangles from FWidth and FHeight rather than from the control's own
// size, because WMNCCalcSize calls it with a size the window is only about to get.
void TWinXPCustomTabControl::UpdateLayout() {
  DropTabWidths();
  if (!HandleAllocated()) return;
  // Both still zero means that no size has been recorded yet, so the control's own is taken.
  if (FWidth == 0 && FHeight == 0) {
    FWidth = Width();
    FHeight = Height();
  }
  FDisplayRect = RECT{0, 0, FWidth, FHeight};
  // An empty strip keeps a height of two pixels.
  int h = 2;
  if (FTabs->Count() > 0) {
    h = 0;
    for (int i = 0; i < FTabs->Count(); ++i) h = std::max(h, GetTabTop(i) + GetTabHeight(i));
  }
  if (FTabPosition == TWinXPTabPosition::tpTop) {
    FTabArea = RECT{0, 0, FWidth, h};
    // The pane reaches up under the strip. With a control of 300 x 200, tabs 24 high and an
    // overlap of 2, the strip is {0, 0, 300, 24} and the pane starts at row 22.
    FDisplayRect.top = FTabArea.bottom - GetPaneTopDelta();
  } else {
    // Below the pane the strip gets one more row. In the same 300 x 200 control it starts at 200 -
    // 24 - 1 = 175, and the pane ends at 177.
    FTabArea = RECT{0, FDisplayRect.bottom - h - 1, FWidth, FDisplayRect.bottom};
    FDisplayRect.bottom = FTabArea.top + GetPaneBottomDelta();
  }
}

void TWinXPCustomTabControl::AdjustClientRect(RECT& rect) {
  // Without a window the pane has not been laid out, so the rectangle handed in is used as it is.
  // Either way four pixels on each side are kept free for the border.
  if (HandleAllocated()) rect = FDisplayRect;
  InflateRect(&rect, -4, -4);
  TXPCustomControl::AdjustClientRect(rect);
}

RECT TWinXPCustomTabControl::TabRect(int index) {
  if (index < FStartTab || index < 0 || index >= FTabs->Count()) return RECT{0, 0, 0, 0};
  const bool current = index == FCurrentTabIndex;
  // The current tab starts two pixels further left than the others and ends six further right.
  // With widths of 42, 80 and 50 and tab 1 current, the tabs span 2 to 44, 42 to 128 and 124 to
  // 174, so the current one covers a little of both neighbours.
  const int x = GetTabsWidthBefore(index) - GetTabsWidthBefore(FStartTab) + (current ? 0 : 2);
  RECT r{x, FTabArea.top + GetTabTop(index), x + GetTabWidth(index), FTabArea.bottom};
  if (current) {
    r.right += 6;
  } else if (FTabPosition == TWinXPTabPosition::tpTop) {
    // Tabs that are not current stop where the pane begins; the current one runs on to the end of
    // the strip, over the pane's edge, and so looks open to it.
    r.bottom = FDisplayRect.top;
  } else {
    r.top = FDisplayRect.bottom;
    r.bottom -= 2;
  }
  return r;
}

// ---- Scrolling the strip

int TWinXPCustomTabControl::GetTabsRightLimit() {
  return FScrollBtns && FScrollBtns->Visible() ? FScrollBtns->Left() : Width();
}

void TWinXPCustomTabControl::UpdateScrollButtons() {
  if (!HandleAllocated() || !FScrollBtns) return;
  UpdateLayout();
  // Two square buttons side by side at the right end. In a strip 24 high each is 20 wide, so
  // together they start 40 pixels before the right edge.
  const int a = (FTabArea.bottom - FTabArea.top) - 4;
  FScrollBtns->SetBounds(Width() - 2 * a, FTabArea.top + 1, 2 * a, a);
  // Within a bracket of tab changes the count may still be moving. The outermost EndTabsChange
  // runs UpdateTabs, which comes here again and settles it.
  if (FLockTabsChangesCount > 0) return;
  // The six pixels taken off match what TabRect adds to the right of the current tab, so a last
  // tab that is current still fits.
  const bool show = FTabs->Count() > 0 && GetTabsWidthBefore(FTabs->Count()) > Width() - 6;
  FScrollBtns->SetVisible(show);
  // The arrows are hidden before this call, so SetStartTab already counts the full width as its
  // limit.
  if (!show) SetStartTab(0);
}

// Chooses the first shown tab near the wanted value: no needless gap is left at the right, and
// with FShowActiveTab set the active tab is brought into view. Without a window nothing happens.
void TWinXPCustomTabControl::SetStartTab(int value) {
  if (!HandleAllocated()) return;
  const int count = FTabs->Count();
  value = std::clamp(value, 0, std::max(count - 1, 0));
  const int old = FStartTab;
  const int limit = GetTabsRightLimit();
  // The right end of tab Index laid out from Start.
  auto rightOf = [this](int index, int start) { return GetTabsWidthBefore(index + 1) - GetTabsWidthBefore(start); };
  // The active tab lies to the left of what is shown now, so the strip starts with it and the
  // wanted value is passed over.
  if (FShowActiveTab && FCurrentTabIndex >= 0 && FCurrentTabIndex < FStartTab) {
    FStartTab = FCurrentTabIndex;
  } else {
    FStartTab = value;
    // Back while the last tab still ends within the limit from one tab earlier.
    while (FStartTab > 0 && count > 0 && rightOf(count - 1, FStartTab - 1) <= limit) --FStartTab;
    if (FShowActiveTab && FCurrentTabIndex >= 0 && FCurrentTabIndex < count) {
      // Steps right until the active tab's end fits. With the same tabs, a start of 0 and tab 3
      // active, the end falls from 400 to 300 to 200 and the start stops at 2. A tab wider than
      // the limit can never fit, so the strip does not chase it.
      while (FStartTab < FCurrentTabIndex && rightOf(FCurrentTabIndex, FStartTab) > limit &&
             GetTabWidth(FCurrentTabIndex) <= limit)
        ++FStartTab;
    }
  }
  if (FStartTab != old) InvalidateTabArea();
}

void TWinXPCustomTabControl::ScrollToShowActive() {
  // Set for this one call only; afterwards the strip goes back to staying where the arrows left
  // it, if that was so before.
  TValueScope showActive(FShowActiveTab, true);
  SetStartTab(FStartTab);
}

void TWinXPCustomTabControl::UpdateTabs() {
  if (!HandleAllocated()) return;
  // Gives the control a current tab if it has none that is shown, by choosing the first shown one;
  // with no tab shown it has no effect.
  if (GetTabIndex() < 0) SetTabIndex(0);
  // Comes before Realign, which places the children by the pane rectangle that AdjustClientRect
  // reads.
  UpdateLayout();
  UpdateScrollButtons();
  UpdateActivePage();
  Realign();
  InvalidateTabArea();
}

void TWinXPCustomTabControl::EndTabsChange() {
  // Brackets may nest, and only the last one to close lays the strip out. The first test keeps a
  // closing call without an opening one from taking the count below zero.
  if (FLockTabsChangesCount > 0 && --FLockTabsChangesCount == 0) UpdateTabs();
}

void TWinXPCustomTabControl::InvalidateTabArea() {
  if (!HandleAllocated()) return;
  // No erasing is asked for: Paint puts a finished picture over the whole strip, and erasing first
  // would only flicker.
  InvalidateRect(Handle(), &FTabArea, FALSE);
}

// ---- Painting

void TWinXPCustomTabControl::DrawBackground(HDC dc, const RECT& rect, const RECT& clip) {
  if (GetThemeMode() == 2) {
    const auto theme = TThemeHandle::System(Handle(), L"TAB");
    if (theme) DrawThemeBackground(theme, dc, TABP_PANE, 0, &rect, &clip);
    return;
  }
  TThemePageControlData::Instance().DrawPane(dc, rect, clip);
}

void TWinXPCustomTabControl::WMEraseBkgnd(TMessage& message) {
  auto dc = reinterpret_cast<HDC>(message.WParam);
  // The pane without the part that the strip paints.
  RECT clip = FDisplayRect;
  // Pane and strip share a few rows, and those belong to Paint. With the pane starting at 22 and
  // an overlap of 2 the erasing starts at 24, just below the strip.
  if (FTabPosition == TWinXPTabPosition::tpTop) clip.top += GetPaneTopDelta();
  else clip.bottom -= GetPaneBottomDelta();
  DrawBackground(dc, FDisplayRect, clip);
  // Tells Windows that the background is done, so it does not fill it with the class brush.
  message.Result = 1;
}

void TWinXPCustomTabControl::Paint() {
  if (Width() <= 0 || FTabArea.bottom <= FTabArea.top) return;
  HDC target = Canvas().Handle();
  // The buffer covers the strip only where it shows: a font far taller than
  // the control makes a strip far taller than it.
  RECT strip{FTabArea.left, FTabArea.top, FTabArea.left + Width(), FTabArea.bottom};
  const RECT client = ClientRect();
  if (!IntersectRect(&strip, &strip, &client)) return;
  strip = RectWithinReach(target, strip, 0);
  const int w = strip.right - strip.left, h = strip.bottom - strip.top;
  if (w <= 0 || h <= 0) return;
  HDC memDC = CreateCompatibleDC(target);
  HBITMAP bitmap = CreateCompatibleBitmap(target, w, h);
  TFinally freeBuffer([memDC, bitmap] {
    DeleteObject(bitmap);
    DeleteDC(memDC);
  });
  // Declared after freeBuffer and so undone before it: a bitmap still selected into a device
  // context cannot be deleted.
  const TSelectedObject selected(memDC, bitmap);
  // Shifts the origin so that drawing code can go on using the control's coordinates although the
  // buffer holds only the visible part of the strip.
  SetWindowOrgEx(memDC, strip.left, strip.top, nullptr);
  {
    TCanvas canvas;
    canvas.SetHandle(memDC);
    canvas.Font().Assign(Font());
    // DrawTabs, DrawTab and DrawTabBackground draw on this canvas. It is set only during this
    // block, so they must not be called from elsewhere.
    TValueScope<TCanvas*> drawing(FDrawCanvas, &canvas);
    DrawTabs();
    // The canvas lets go of the context before it ends, as the context belongs to the buffer and
    // is freed there.
    canvas.SetHandle(nullptr);
  }
  // The origin goes back so that the copy can read the buffer from 0, 0.
  SetWindowOrgEx(memDC, 0, 0, nullptr);
  BitBlt(target, strip.left, strip.top, w, h, memDC, 0, 0, SRCCOPY);
}

void TWinXPCustomTabControl::DrawTabs() {
  HDC dc = FDrawCanvas->Handle();
  // The strip outside the pane shows the parent; the pane's edge inside it is the pane's.
  {
    const TClipRectOut clip(dc, FDisplayRect);
    DrawParentBackground(*this, dc, &FTabArea);
  }
  DrawBackground(dc, FDisplayRect, FTabArea);
  const bool buttons = FScrollBtns && FScrollBtns->Visible();
  // Keeps the tabs from drawing over the arrows. Held in an optional so that it can be lifted
  // before the function ends; without arrows the rectangle is empty and cuts out nothing.
  std::optional<TClipRectOut> clip(std::in_place, dc, buttons ? FScrollBtns->BoundsRect() : RECT{0, 0, 0, 0});
  // Only the tabs that show: they lie left to right from the first shown.
  RECT shown{};
  ShownBox(dc, shown);
  for (int i = std::max(FStartTab, 0); i < FTabs->Count(); ++i) {
    // Left for the end: the current tab is wider than its place and has to lie on top of both
    // neighbours.
    if (i == FCurrentTabIndex) continue;
    const RECT r = TabRect(i);
    if (r.left >= shown.right) break;
    if (r.right > shown.left) DrawTab(i, r, false);
  }
  if (FCurrentTabIndex >= 0 && FCurrentTabIndex < FTabs->Count())
    DrawTab(FCurrentTabIndex, TabRect(FCurrentTabIndex), true);
  clip.reset();
  if (buttons) FScrollBtns->Invalidate();
}

void TWinXPCustomTabControl::DrawTabBackground(const RECT& rect, const RECT& clip, int kind, int state) {
  HDC dc = FDrawCanvas->Handle();
  const std::uint8_t mode = GetThemeMode();
  if (mode == 0) {
    TThemePageControlData::Instance().DrawClassicTab(dc, rect, FTabPosition == TWinXPTabPosition::tpTop, clip);
    return;
  }
  auto drawPicture = [&](HDC target, const RECT& r, const RECT& c) {
    if (mode == 2) {
      // The kinds follow the order of the theme's top tab parts, so adding the kind finds the
      // part: plain, left edge, right edge, both edges. Theme states start at 1, hence state + 1.
      ThemedTabPart(Handle(), target, TABP_TOPTABITEM + kind, state + 1, r, c);
      return;
    }
    auto& data = TThemePageControlData::Instance();
    switch (kind) {
      case kTabLeftEdge: data.DrawTabLeftEdge(target, r, state, c); break;
      case kTabRightEdge: data.DrawTabRightEdge(target, r, state, c); break;
      case kTabBothEdges: data.DrawTabBothEdge(target, r, state, c); break;
      default: data.DrawTab(target, r, state, c); break;
    }
  };
  if (FTabPosition == TWinXPTabPosition::tpTop) {
    drawPicture(dc, rect, clip);
    return;
  }
  // Bottom tabs: the top picture drawn upside down over what is there (so
  // its see-through parts show the strip), then turned back into place.
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  if (w <= 0 || h <= 0) return;
  HDC memDC = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
  TFinally freeBuffer([memDC, bitmap] {
    DeleteObject(bitmap);
    DeleteDC(memDC);
  });
  const TSelectedObject selected(memDC, bitmap);
  // A negative height turns the picture over: the target starts at the bottom row and runs
  // upwards, so with 20 rows source row 0 lands on row 19. The same call with source and target
  // swapped turns it back at the end.
  StretchBlt(memDC, 0, h - 1, w, -h, dc, rect.left, rect.top, w, h, SRCCOPY);
  const RECT local{0, 0, w, h};
  RECT localClip = clip;
  OffsetRect(&localClip, -rect.left, -rect.top);
  // The clip mirrored too, so that what it cuts off stays at the same side of the picture.
  localClip = RECT{localClip.left, h - localClip.bottom, localClip.right, h - localClip.top};
  drawPicture(memDC, local, localClip);
  {
    TClipRect clipped(dc, clip);
    StretchBlt(dc, rect.left, rect.top + h - 1, w, -h, memDC, 0, 0, w, h, SRCCOPY);
  }
}

void TWinXPCustomTabControl::DrawTab(int index, RECT rect, bool current) {
  if (!TabVisible(index) || index < FStartTab) return;
  TCanvas& canvas = *FDrawCanvas;
  HDC dc = canvas.Handle();
  // A hidden tab takes no room: no room before or after it means no tab shown there.
  const bool first = GetTabsWidthBefore(index) == 0;
  // Nothing of any width follows when the total equals the sum up to and including this tab;
  // hidden tabs after it do not count, as they add zero.
  const bool last = GetTabsWidthBefore(FTabs->Count()) == GetTabsWidthBefore(index + 1);
  const int kind = first && last ? kTabBothEdges : first ? kTabLeftEdge : last ? kTabRightEdge : kTabPlain;
  // Being current wins over being under the mouse, so hovering does not change the look of the
  // current tab.
  const int state = current ? kTabSelected : index == FHighlightedIndex ? kTabHot : kTabNormal;
  RECT clip = rect, focus = rect;
  const bool top = FTabPosition == TWinXPTabPosition::tpTop;
  // A current tab at the end of a longer strip gets a focus frame two pixels narrower. Its picture
  // is cut by as much, unless the tab reaches into the control's last two columns.
  if (current && last && !first) {
    focus.right -= 2;
    if (rect.right < Width() - 2) clip.right -= 2;
  }
  // The picture grows by one row towards the pane, but the clip was copied before that, so the
  // picture's last row falls outside and is not seen.
  if (current) {
    if (top) ++rect.bottom;
    else --rect.top;
  }
  DrawTabBackground(rect, clip, kind, state);
  RECT text = rect;
  text.left += 6;
  if (current) {
    // Makes up for the two pixels by which TabRect starts the current tab further left, so the
    // caption does not jump sideways when its tab is chosen.
    text.left += 2;
    text.bottom -= 2;
    focus.left += 3;
    focus.right -= 3;
    if (top) {
      focus.top += 3;
      focus.bottom -= 2;
    } else {
      focus.top += 2;
      focus.bottom -= 3;
    }
  }
  const WideString caption = FTabs->Get(index);
  {
    TClipRect clipped(dc, clip);
    // A clear brush leaves the tab's picture visible between the letters.
    canvas.Brush().SetStyle(TBrushStyle::bsClear);
    DrawXPCaption(canvas, text, caption, canvas.Font(), clBtnText, TAlignment::taLeftJustify, TTextLayout::tlCenter,
                  SmoothDraw() ? TXPDrawCaptionFlags(dcfSmoothText) : 0, TEllipsisPosition::epNone, 100);
  }
  if (current && Focused()) DrawFocusRect(dc, &focus);
  // The image only where its room was reserved.
  const int image = TabImageIndex(index);
  if (FImages && FImages->Count() > 0 && !TabHasNoImage(index) && image >= 0 && image < FImages->Count()) {
    // To the right of the caption with a gap of two, the same two pixels that MeasureTabWidth
    // added to the image's width.
    const int x = text.left + CaptionWidth(caption) + 2;
    const int y = (current ? focus.top : text.top) + 2;
    FImages->Draw(canvas, x, y, image, Enabled());
  }
}

// ---- Window

void TWinXPCustomTabControl::CreateParams(TCreateParams& params) {
  TXPCustomControl::CreateParams(params);
  // Keeps the control's erasing and painting off the page and the arrows, which are windows of
  // their own, and so avoids flicker.
  params.Style |= WS_CLIPCHILDREN;
}

void TWinXPCustomTabControl::CreateHandle() {
  TXPCustomControl::CreateHandle();
  if (FWidth == 0 && FHeight == 0) {
    FWidth = Width();
    FHeight = Height();
  }
  // Layout steps asked for before there was a window ended without doing anything, so they are all
  // made up for here.
  UpdateTabs();
  UpdateScrollButtons();
}

void TWinXPCustomTabControl::SetBounds(int left, int top, int width, int height) {
  if (!LivesThrough(*this, [&] { TXPCustomControl::SetBounds(left, top, width, height); })) return;
  // Once there is a window, WMNCCalcSize records the size instead, with the new values already in
  // hand.
  if (!HandleAllocated()) {
    FWidth = Width();  // as the constraints left it
    FHeight = Height();
  }
  UpdateScrollButtons();
}

void TWinXPCustomTabControl::Resize() {
  // Laid out before the inherited call, so that resize handlers find the new strip and pane.
  UpdateLayout();
  TXPCustomControl::Resize();
  ScrollToShowActive();
}

void TWinXPCustomTabControl::SmoothDrawChanged() {
  TXPCustomControl::SmoothDrawChanged();
  // The resize handler may free the control: the program's setter ends quietly then.
  if (!LivesThrough(*this, [this] { Resize(); })) return;
  UpdateScrollButtons();
  Invalidate();
}

void TWinXPCustomTabControl::WMNCCalcSize(TMessage& message) {
  // In this form LParam points to a single rectangle and no old contents can be kept, so only the
  // new size is recorded.
  if (!message.WParam) {
    const auto* r = reinterpret_cast<const RECT*>(message.LParam);
    FWidth = r->right - r->left;
    FHeight = r->bottom - r->top;
    UpdateLayout();
    TVK_INHERITED(message);
    return;
  }
  auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(message.LParam);
  // On entry the first rectangle is the proposed window and the second the old one.
  const RECT proposed = params->rgrc[0], oldWindow = params->rgrc[1];
  FWidth = proposed.right - proposed.left;
  FHeight = proposed.bottom - proposed.top;
  // Done before the window has its new size, so that the painting that follows already finds
  // matching rectangles.
  UpdateLayout();
  int dx = TThemePageControlData::NCCalcSizeDelta(), dy = dx;
  if (GetThemeMode() == 2) {
    const RECT margins = PaneContentMargins(Handle());
    dx = margins.right;
    dy = margins.bottom;
  }
  // No frame; the pane's right and bottom borders are painted again rather than copied.
  RECT dest = proposed;
  // From 300 to 320 wide with dx 4, the part kept is min(320, 300) - 4 = 296 wide; the old right
  // border and the new room beyond it are painted afresh. An unchanged width keeps all of it.
  if (proposed.right - proposed.left != oldWindow.right - oldWindow.left)
    dest.right = dest.left + std::min(proposed.right - proposed.left, oldWindow.right - oldWindow.left) - dx;
  if (proposed.bottom - proposed.top != oldWindow.bottom - oldWindow.top)
    dest.bottom = dest.top + std::min(proposed.bottom - proposed.top, oldWindow.bottom - oldWindow.top) - dy;
  RECT source = dest;
  // The same area as it lay in the old window, so a move alone copies the contents without
  // repainting.
  OffsetRect(&source, oldWindow.left - proposed.left, oldWindow.top - proposed.top);
  // On return the three mean the new client area, here the whole window, then where the kept
  // pixels go and where they come from. WVR_VALIDRECTS makes Windows use the last two.
  params->rgrc[0] = proposed;
  params->rgrc[1] = dest;
  params->rgrc[2] = source;
  message.Result = WVR_VALIDRECTS;
}

void TWinXPCustomTabControl::WMGetDlgCode(TMessage& message) {
  TVK_INHERITED(message);
  // Without this a dialog would take the arrow keys to move the focus, and DoKeyDown would not get
  // them.
  message.Result |= DLGC_WANTARROWS;
}

void TWinXPCustomTabControl::WMSetFocus(TMessage& message) {
  TVK_INHERITED(message);
  // The focus frame is drawn inside the current tab, so gaining or losing the focus means painting
  // the strip again.
  InvalidateTabArea();
}

void TWinXPCustomTabControl::WMKillFocus(TMessage& message) {
  TVK_INHERITED(message);
  InvalidateTabArea();
}

void TWinXPCustomTabControl::SetHighlightedIndex(int index) {
  if (index == FHighlightedIndex) return;
  FHighlightedIndex = index;
  // While designing the index is noted but nothing is repainted for it.
  if (ComponentState() & csDesigning) return;
  InvalidateTabArea();
  if (FScrollBtns && FScrollBtns->Visible()) FScrollBtns->Invalidate();
}

void TWinXPCustomTabControl::WMMouseMove(TMessage& message) {
  TVK_INHERITED(message);
  // The coordinates are signed 16-bit values; without the casts a point just left of the control
  // would come out as 65535 instead of -1.
  SetHighlightedIndex(IndexOfTabAt(short(LOWORD(message.LParam)), short(HIWORD(message.LParam))));
}

void TWinXPCustomTabControl::CMMouseLeave(TMessage& message) {
  TVK_INHERITED(message);
  SetHighlightedIndex(-1);
}

void TWinXPCustomTabControl::WMLButtonDown(TMessage& message) {
  TVK_INHERITED(message);
  const int tab = TabAtPoint(short(LOWORD(message.LParam)), short(HIWORD(message.LParam)));
  if (tab >= 0) SetCurrentTab(tab);
  // The tab is changed first, so that the page control can pass the focus to the page that has
  // just come up.
  if (!(ComponentState() & csDesigning) && TabStop() && CanFocus()) FocusAfterTabClick();
}

bool TWinXPCustomTabControl::DoKeyDown(TMessage& message) {
  if (message.Msg == WM_KEYDOWN) {
    // The positions count shown tabs, so the arrow keys stop at the first and the last one,
    // although SelectNextPage by itself would go round. Ctrl+Tab does go round.
    if (message.WParam == VK_LEFT && TabIndex() > 0) SelectNextPage(false);
    else if (message.WParam == VK_RIGHT && TabIndex() < ShownTabCount() - 1) SelectNextPage(true);
  }
  return TXPCustomControl::DoKeyDown(message);
}

void TWinXPCustomTabControl::CMDialogKey(TMessage& message) {
  const HWND focus = GetFocus();
  // The key is taken only when the focus is on this control or within it, so that another control
  // that could answer it still gets its turn.
  const bool inside = HandleAllocated() && focus && (focus == Handle() || IsChild(Handle(), focus));
  if (inside && message.WParam == VK_TAB && (KeyboardShiftState(message.LParam) & ssCtrl)) {
    SelectNextPage(!(KeyboardShiftState(message.LParam) & ssShift));
    message.Result = 1;
    return;
  }
  TVK_INHERITED(message);
}

int TWinXPCustomTabControl::AccelTab(wchar_t key) {
  if (!CanFocus()) return -1;
  for (int i = 0; i < FTabs->Count(); ++i)
    if (IsAccel(key, FTabs->Get(i)) && CanShowTab(i)) return i;
  return -1;
}

void TWinXPCustomTabControl::CMDialogChar(TMessage& message) {
  const int tab = AccelTab(wchar_t(message.WParam));
  if (tab < 0) {
    TVK_INHERITED(message);
    return;
  }
  message.Result = 1;
  if (CanChange()) SetCurrentTab(tab);
}

void TWinXPCustomTabControl::CMEnabledChanged(TMessage& message) {
  TVK_INHERITED(message);
  Invalidate();
  for (int i = 0; i < ControlCount(); ++i) {
    // Each child gets its own copy, so a result that one child writes does not reach the next.
    TMessage copy = message;
    Controls(i)->WindowProc()(copy);
  }
}

void TWinXPCustomTabControl::CMFontChanged(TMessage& message) {
  TVK_INHERITED(message);
  // The layout inside this call drops the cached widths, so the tabs are measured in the new font
  // before the strip is scrolled.
  UpdateScrollButtons();
  ScrollToShowActive();
  Invalidate();
}

void TWinXPCustomTabControl::ValidateInsert(TControl* control) {
  TXPCustomControl::ValidateInsert(control);
  if (control->Is<TWinXPTabSheet>() || (FScrollBtns && control == FScrollBtns)) return;
  throw Exception(control->ClassName() + L" can't be inserted into " + ClassName() + L".");
}

TVK_MESSAGE_MAP(TWinXPCustomTabControl, {WM_SETFOCUS, &TWinXPCustomTabControl::WMSetFocus},
                {WM_KILLFOCUS, &TWinXPCustomTabControl::WMKillFocus},
                {WM_ERASEBKGND, &TWinXPCustomTabControl::WMEraseBkgnd},
                {WM_NCCALCSIZE, &TWinXPCustomTabControl::WMNCCalcSize},
                {WM_GETDLGCODE, &TWinXPCustomTabControl::WMGetDlgCode},
                {WM_MOUSEMOVE, &TWinXPCustomTabControl::WMMouseMove},
                {WM_LBUTTONDOWN, &TWinXPCustomTabControl::WMLButtonDown},
                {CM_DIALOGKEY, &TWinXPCustomTabControl::CMDialogKey},
                {CM_DIALOGCHAR, &TWinXPCustomTabControl::CMDialogChar},
                {CM_ENABLEDCHANGED, &TWinXPCustomTabControl::CMEnabledChanged},
                {CM_FONTCHANGED, &TWinXPCustomTabControl::CMFontChanged},
                {CM_MOUSELEAVE, &TWinXPCustomTabControl::CMMouseLeave})

// ---- Tab sheet

TWinXPTabSheet::TWinXPTabSheet(TComponent* owner) : TXPCustomControl(owner) {
  SetAlign(TAlign::alClient);
  SetControlStyle(ControlStyle() | csAcceptsControls | csDoubleClicks | csNoDesignVisible);
  // A page starts hidden; it is shown by ChangeActivePage when it becomes the active one.
  SetVisible(false);
  SetTabStop(false);
}

TWinXPTabSheet::~TWinXPTabSheet() {
  // Takes the page out of the list while it can still be found there, and lets the page control
  // move on to another page.
  if (FPageControl) FPageControl->RemovePage(this);
}

void TWinXPTabSheet::SetPageControl(TWinXPPageControl* value) {
  if (value == FPageControl) return;
  // The page leaves its old control before it gets a new parent. A null value stops after that,
  // with the page belonging nowhere.
  if (FPageControl) FPageControl->RemovePage(this);
  SetParent(value);
  if (value) value->InsertPage(this);
}

int TWinXPTabSheet::PageIndex() const { return FPageControl ? FPageControl->IndexOfPage(this) : -1; }

void TWinXPTabSheet::SetPageIndex(int value) {
  if (!FPageControl) return;
  FPageControl->MovePage(this, value);
}

// The place among the tabs that show, where PageIndex counts all pages. With the second of three
// pages hidden, the third has the page index 2 and the tab index 1.
int TWinXPTabSheet::TabIndex() const {
  if (!FTabShowing) return -1;
  int n = 0;
  for (int i = 0; i < FPageControl->PageCount(); ++i) {
    TWinXPTabSheet* page = FPageControl->Pages(i);
    if (page == this) break;
    n += page->FTabShowing ? 1 : 0;
  }
  return n;
}

void TWinXPTabSheet::SetTabVisible(bool value) {
  if (value == FTabVisible) return;
  FTabVisible = value;
  UpdateTabShowing();
}

void TWinXPTabSheet::SetImageIndex(int value) {
  if (value == FImageIndex) return;
  FImageIndex = value;
  // The control's own list is passed as the sender because ImageListChange ignores any other; the
  // tab may now need more or less room.
  if (FTabShowing) FPageControl->ImageListChange(FPageControl->Images());
}

// Compares what should show with what did, so the strip is changed once for each real change,
// whether it came from the page's own setting or from a new page control. A tab that goes is
// handed to TabRemoved, which finds another if it was the current one.
void TWinXPTabSheet::UpdateTabShowing() {
  const bool showing = FPageControl && FTabVisible;
  if (showing == FTabShowing) return;
  const int index = PageIndex();
  FTabShowing = showing;
  if (FPageControl) FPageControl->TabsReshaped();
  if (showing) FPageControl->UpdateTabs();
  else if (FPageControl) FPageControl->TabRemoved(this, index);
}

void TWinXPTabSheet::DoShow() {
  if (OnShow) CallHandler(OnShow, this);
}

void TWinXPTabSheet::DoHide() {
  if (OnHide) CallHandler(OnHide, this);
}

void TWinXPTabSheet::CreateParams(TCreateParams& params) {
  TXPCustomControl::CreateParams(params);
  params.Style |= WS_CLIPCHILDREN;
  // With these class styles each change of size would repaint the whole page; without them only
  // the uncovered part is painted.
  params.WindowClassStyle &= ~UINT(CS_HREDRAW | CS_VREDRAW);
}

void TWinXPTabSheet::ValidateContainer(TWinControl* container) {
  TXPCustomControl::ValidateContainer(container);
  if (Owner() && container && !container->Is<TWinXPPageControl>())
    throw Exception(ClassName() + L" can be inserted only in TWinXPPageControl.");
}

void TWinXPTabSheet::WMEraseBkgnd(TMessage& message) {
  auto dc = reinterpret_cast<HDC>(message.WParam);
  if (GetThemeMode() == 2) {
    RECT r = ClientRect();
    DrawThemeParentBackground(Handle(), dc, &r);
  } else if (Parent()) {
    // The parent paints in its own coordinates. For a page at 4, 26 the shift makes the parent's
    // point 4, 26 fall on the page's corner, so the pane runs on behind the page; the second shift
    // undoes the first.
    MoveWindowOrg(dc, -Left(), -Top());
    Parent()->Perform(WM_ERASEBKGND, message.WParam, message.WParam);
    MoveWindowOrg(dc, Left(), Top());
  }
  message.Result = 1;
}

void TWinXPTabSheet::CMShowingChanged(TMessage& message) {
  TVK_INHERITED(message);
  const bool showing = Showing();
  // The message may come without a real change, and OnShow and OnHide are to run once for each
  // one.
  if (showing == FWasShowing) return;
  FWasShowing = showing;
  // The handlers' failures are the application's to report; the page still changes.
  try {
    if (showing) DoShow();
    else DoHide();
  } catch (...) {
    Application().HandleException(this);
  }
}

// The tab shows the caption: the strip measures it again.
void TWinXPTabSheet::CMTextChanged(TMessage& message) {
  TVK_INHERITED(message);
  if (!FPageControl || !FTabShowing) return;
  // The number of tabs is the same, so MeasureTabs would keep the old widths. UpdateScrollButtons
  // does nothing without a window, so the widths are dropped here in any case.
  FPageControl->DropTabWidths();
  FPageControl->UpdateScrollButtons();
  FPageControl->ScrollToShowActive();
  FPageControl->InvalidateTabArea();
}

void TWinXPTabSheet::CMEnabledChanged(TMessage& message) {
  TVK_INHERITED(message);
  for (int i = 0; i < ControlCount(); ++i) {
    TMessage copy = message;
    Controls(i)->WindowProc()(copy);
  }
}

TVK_MESSAGE_MAP(TWinXPTabSheet, {WM_ERASEBKGND, &TWinXPTabSheet::WMEraseBkgnd},
                {CM_SHOWINGCHANGED, &TWinXPTabSheet::CMShowingChanged},
                {CM_TEXTCHANGED, &TWinXPTabSheet::CMTextChanged},
                {CM_ENABLEDCHANGED, &TWinXPTabSheet::CMEnabledChanged})

// ---- The page control's tab list

TWinXPTabSheet* TPageControlStrings::Page(int index) const {
  // Checked here for the methods that go through it, so a bad index ends in an exception before a
  // page is touched.
  if (index < 0 || index >= FTabControl->PageCount())
    throw EStringListError(L"List index out of bounds (" + std::to_wstring(index) + L")");
  return FTabControl->Pages(index);
}

// The list stores nothing of its own: count, texts and objects are read from the pages, so the two
// cannot differ.
int TPageControlStrings::Count() const { return FTabControl->PageCount(); }
WideString TPageControlStrings::Get(int index) const { return Page(index)->Caption(); }
TObject* TPageControlStrings::Objects(int index) const { return Page(index)->FData; }

// Every change between the two brackets: the tabs are laid out once at the end.
namespace {
// The result must be kept in a named variable. A discarded one would end at once, and the bracket
// would close before the change it is meant to cover.
auto TabsChange(TWinXPPageControl* control) {
  control->BeginTabsChange();
  return TFinally([control] { control->EndTabsChange(); }, control);
}
}  // namespace

void TPageControlStrings::Put(int index, const WideString& s) {
  auto change = TabsChange(FTabControl);
  Page(index)->SetCaption(s);
}

void TPageControlStrings::PutObject(int index, TObject* object) {
  auto change = TabsChange(FTabControl);
  Page(index)->FData = object;
}

void TPageControlStrings::Insert(int index, const WideString& s) {
  auto change = TabsChange(FTabControl);
  // The new page has the same owner as the page control. Unlike the other methods this one accepts
  // any index, since InsertPageAt brings it into range.
  auto* sheet = new TWinXPTabSheet(FTabControl->Owner());
  sheet->SetCaption(s);
  FTabControl->InsertPageAt(index, sheet);
}

void TPageControlStrings::Delete(int index) {
  auto change = TabsChange(FTabControl);
  // Deleting the page is enough: its destructor calls RemovePage, which takes it out of the list.
  delete Page(index);
}

void TPageControlStrings::Clear() {
  auto change = TabsChange(FTabControl);
  // From the end, because each page deleted takes itself out of the list and moves the later ones
  // down.
  for (int i = FTabControl->PageCount() - 1; i >= 0; --i) delete FTabControl->Pages(i);
}

void TPageControlStrings::Exchange(int a, int b) {
  auto change = TabsChange(FTabControl);
  FTabControl->TabsReshaped();
  // Called only for the range check, so a bad index throws before the list has changed; the
  // bracket still closes then.
  Page(a);
  Page(b);
  FTabControl->FPages.Exchange(a, b);
  // The same page stays active at its new place. If it was at 0 and changed places with 2, the
  // current index becomes 2, without OnChanging or OnChange.
  FTabControl->FollowActivePage();
}

void TPageControlStrings::Move(int from, int to) {
  auto change = TabsChange(FTabControl);
  FTabControl->TabsReshaped();
  Page(from);
  Page(to);
  FTabControl->FPages.Move(from, to);
  FTabControl->FollowActivePage();
}

// ---- Page control

TWinXPPageControl::TWinXPPageControl(TComponent* owner) : TWinXPCustomTabControl(owner) {
  SetControlStyle(ControlStyle() & ~TControlStyle(csAcceptsControls));
  // The tab list is a view of the pages, which only now exist.
  FTabs = CreateTabs();
}

TWinXPPageControl::~TWinXPPageControl() {
  // The pages may outlive this destructor. With their pointer cleared, their own destructors do
  // not call RemovePage on a control that is already gone.
  for (int i = 0; i < FPages.Count(); ++i) Pages(i)->FPageControl = nullptr;
  FPages.Clear();
  FActivePage = nullptr;
}

std::unique_ptr<TStrings> TWinXPPageControl::CreateTabs() { return std::make_unique<TPageControlStrings>(this); }

// A page that is disabled cannot be reached by its accelerator; whether its tab shows is a
// separate question, answered by TabVisible.
bool TWinXPPageControl::CanShowTab(int index) {
  return index >= 0 && index < FPages.Count() && Pages(index)->Enabled();
}

bool TWinXPPageControl::TabVisible(int index) {
  return index >= 0 && index < FPages.Count() && Pages(index)->TabVisible();
}

bool TWinXPPageControl::TabHasNoImage(int index) {
  if (index < 0 || index >= FPages.Count()) return false;
  const int image = Pages(index)->ImageIndex();
  return image < 0 || !Images() || image > Images()->Count();
}

int TWinXPPageControl::TabImageIndex(int index) {
  return index >= 0 && index < FPages.Count() ? Pages(index)->ImageIndex() : -1;
}

void TWinXPPageControl::InsertPage(TWinXPTabSheet* page) { InsertPageAt(FPages.Count(), page); }

void TWinXPPageControl::InsertPageAt(int index, TWinXPTabSheet* page) {
  // A page already in the list is left where it is; MovePage is the way to change its place.
  if (!page || FPages.IndexOf(page) >= 0) return;
  if (page->FPageControl) page->FPageControl->RemovePage(page);
  page->SetParent(this);
  // An index out of range is brought to the nearest end: with three pages, 9 appends and -1 puts
  // the page first.
  FPages.Insert(std::clamp(index, 0, FPages.Count()), page);
  // A page put before the active one moves it up by one, so the current index is read again.
  FollowActivePage();
  page->FPageControl = this;
  page->SetAlign(TAlign::alClient);
  page->SetVisible(false);
  // Needs FPageControl, set just above; the page finds that its tab is now to show and has the
  // strip laid out.
  page->UpdateTabShowing();
  if (Loading()) page->HandleNeeded();
}

void TWinXPPageControl::RemovePage(TWinXPTabSheet* page) {
  const int index = FPages.IndexOf(page);
  if (index < 0) return;
  TabsReshaped();
  // Looked for while the page is still in the list, since the search starts from its place. It
  // goes round, so removing the last of three gives the first. While designing, pages with hidden
  // tabs count as well.
  TWinXPTabSheet* next = FindNextPage(page, true, !(ComponentState() & csDesigning));
  if (next == page) next = nullptr;
  FPages.Delete(index);
  if (page->FTabShowing) {
    page->FTabShowing = false;
    TabRemoved(page, index);
  }
  page->FPageControl = nullptr;
  SetActivePage(next);
}

void TWinXPPageControl::TabRemoved(TWinXPTabSheet* page, int index) {
  auto end = TabsChange(this);
  InvalidateTabArea();
  if (page == FActivePage) {
    if (FPages.IndexOf(page) < 0) {
      // The list has already closed up, so the same index names the page that followed. For the
      // last of three it is min(2, 1) = 1, and for the only page it is -1.
      SetCurrentTab(std::min(index, Tabs().Count() - 1));
    } else {
      // Still a page, without a tab: the current tab moves on to the next tab shown.
      const int next = FindNextTab(index, true, true);
      SetCurrentTab(next == index ? -1 : next);
    }
  } else {
    FollowActivePage();
  }
  UpdateActivePage();
}

// Sets the index directly, because the active page is the same and only its place is new; going
// through SetCurrentTab would ask and tell the program about a change that is none.
void TWinXPPageControl::FollowActivePage() {
  if (FActivePage && FPages.IndexOf(FActivePage) >= 0) FCurrentTabIndex = FPages.IndexOf(FActivePage);
}

void TWinXPPageControl::FollowShownTab() {
  // With no active page there is no current tab either, whatever index was left over.
  if (!FActivePage) FCurrentTabIndex = -1;
  else FollowActivePage();
}

void TWinXPPageControl::MovePage(TWinXPTabSheet* page, int newIndex) {
  const int from = FPages.IndexOf(page);
  if (from < 0) return;
  TabsReshaped();
  newIndex = std::clamp(newIndex, 0, FPages.Count() - 1);
  {
    auto change = TabsChange(this);
    FPages.Move(from, newIndex);
    FollowActivePage();
  }
  // Runs after the bracket has closed, so the strip is laid out in the new order before the moved
  // page is asked to become current.
  SetCurrentTab(newIndex);
}

TWinXPTabSheet* TWinXPPageControl::FindNextPage(TWinXPTabSheet* curPage, bool goForward, bool checkTabVisible) {
  // A page that is null or not in the list gives -1, and the search then starts from the end of
  // the list that suits its direction.
  const int i = FindNextTab(FPages.IndexOf(curPage), goForward, checkTabVisible);
  return i < 0 ? nullptr : Pages(i);
}

void TWinXPPageControl::SetActivePageIndex(int index) {
  SetActivePage(index >= 0 && index < FPages.Count() ? Pages(index) : nullptr);
  // A page's OnShow or OnHide may have activated another page: the tab follows it.
  FollowActivePage();
}

void TWinXPPageControl::SetActivePage(TWinXPTabSheet* page) {
  // A page of another control is refused, as its index would mean nothing in this one.
  if (page && page->FPageControl != this) return;
  ChangeActivePage(page);
  if (!page) {
    // Brings the tab in line with the page. SetCurrentTab calls back here with the page that is
    // already active, and the second round ends there.
    if (!Loading()) SetCurrentTab(-1);
  } else if (page == FActivePage) {
    SetCurrentTab(page->PageIndex());
  }
}

// The order matters: focus leaves the old page's controls, the new page is placed and shown, focus
// moves to it, and only then is the old page hidden. The focus thus never sits in a page being
// hidden, and no empty pane shows in between.
void TWinXPPageControl::ChangeActivePage(TWinXPTabSheet* page) {
  if (page == FActivePage) return;
  // The focus moves and the pages' OnShow and OnHide run program code, which may change the
  // active page itself (or free pages): once it did, its change stands, and the page this change
  // showed is hidden again unless it is the one active now.
  const unsigned change = ++FActiveChanges;
  std::optional<TControlFreeWatch> shown;
  if (page) shown.emplace(*page);
  const auto superseded = [&] {
    if (FActiveChanges == change) return false;
    if (page && !shown->Freed() && page != FActivePage && FPages.IndexOf(page) >= 0) page->SetVisible(false);
    return true;
  };
  TCustomForm* form = GetParentForm(this);
  // The focus goes to the old page itself first, which gives the control that had it the chance to
  // hold on to it before anything on the screen has changed.
  if (form && FActivePage && form->ActiveControl() && FActivePage->ContainsControl(form->ActiveControl())) {
    form->SetActiveControl(FActivePage);
    if (superseded() || (page && shown->Freed())) return;
    if (form->ActiveControl() != FActivePage) {
      // The focused control kept the focus: the tab goes back.
      FollowActivePage();
      InvalidateTabArea();
      return;
    }
  }
  if (page) {
    RECT area = ClientRect();
    AdjustClientRect(area);
    // Placed and brought to the front before it is made visible, so it does not appear first at an
    // old place or size.
    page->SetBounds(area.left, area.top, area.right - area.left, area.bottom - area.top);
    if (page->HandleAllocated())
      SetWindowPos(page->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    page->SetVisible(true);
    if (superseded() || shown->Freed()) return;
    if (form && FActivePage && form->ActiveControl() == FActivePage) {
      // A page that cannot take the focus leaves it to the tab control, so that it does not stay
      // in the page about to be hidden.
      form->SetActiveControl(page->CanFocus() ? static_cast<TWinControl*>(page) : this);
      if (superseded() || shown->Freed()) return;
    }
  }
  if (FActivePage) {
    // The page left may free the one shown in its OnHide: its removal chose the active page then.
    FActivePage->SetVisible(false);
    if (superseded() || (page && shown->Freed())) return;
  }
  FActivePage = page;
  // If the page itself holds the focus, it is passed on to a control inside it.
  if (form && page && form->ActiveControl() == page) page->SelectNext(nullptr, true, true);
}

void TWinXPPageControl::FocusAfterTabClick() {
  // The first child in the order of Controls that can take the focus gets it, then the page
  // itself. If neither can, the focus stays where it is, and the tab control does not take it.
  if (PassFocusOnChange() && FActivePage) {
    for (int i = 0; i < FActivePage->ControlCount(); ++i)
      if (auto* child = dynamic_cast<TWinControl*>(FActivePage->Controls(i)); child && child->CanFocus()) {
        child->SetFocus();
        return;
      }
    if (FActivePage->CanFocus()) FActivePage->SetFocus();
    return;
  }
  if (CanFocus()) SetFocus();
}

void TWinXPPageControl::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) {
  // Pages come first and in tab order. The second loop leaves them out so that none is reported
  // twice, and passes on just those controls that belong to the root.
  for (int i = 0; i < FPages.Count(); ++i) proc(Pages(i));
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (c->Owner() == root && FPages.IndexOf(c) < 0) proc(c);
  }
}

void TWinXPPageControl::Notification(TComponent* component, TOperation operation) {
  TWinXPCustomTabControl::Notification(component, operation);
}

}  // namespace tvk
