/*
 * Lays an editor out, paints it with its buttons, and answers size queries. A view data reads the
 * properties and the style and fills a view info in Calculate: state and border first, then
 * colours, then buttons, and last the client area, which depends on where the buttons ended up.
 * The view info works from those stored results when it paints, hit-tests, or compares itself with
 * a predecessor to invalidate what changed, so Calculate has to come first. Size queries run the
 * same layout in a huge rectangle, on a view info borrowed from a process-wide cache. Event
 * handlers run in the middle of layout and may change the buttons being laid out, so the button
 * steps check afterwards that these are still there.
 */
#include "cxEditViewInfo.h"

#include "Application.h"
#include "HintWindow.h"
#include "dxOffice11.h"

#include "cxControls.h"
#include "cxGeometry.h"
#include "cxLookAndFeelPainters.h"
#include "dxCore.h"
#include "dxThemeManager.h"
#include "dxUxTheme.h"

#include <algorithm>
#include <optional>

namespace tvk {

namespace {

// An inverted rectangle counts as empty too, so the result of deflating or cutting a rectangle can
// be passed on without checking its order first.
bool IsEmptyRect(const RECT& R) { return R.right <= R.left || R.bottom <= R.top; }

// The margins of a themed element's content in a 100-pixel box (zero without a theme).
RECT ThemedContentMargins(HDC ADC, TdxThemedObjectType AType, int APart, int AState) {
  const RECT bounds{0, 0, 100, 100};
  RECT content = bounds;
  // A missing theme or a failed query leaves the content equal to the box, which makes all four
  // margins zero.
  if (HTHEME theme = GetThemeHandleForType(AType))
    if (FAILED(GetThemeBackgroundContentRect(theme, ADC, APart, AState, bounds, content))) content = bounds;
  // Turns the far edges into distances from the box: a content of {3, 2, 96, 98} gives the margins
  // {3, 2, 4, 2}.
  return RECT{content.left, content.top, 100 - content.right, 100 - content.bottom};
}

// Null before the painters' manager exists, so each caller checks the result and does without the
// painter's colour or arrow.
TcxCustomLookAndFeelPainter* RegisteredPainter(TcxLookAndFeelStyle AStyle) {
  TcxLookAndFeelPaintersManager* manager = cxLookAndFeelPaintersManager();
  return manager ? manager->GetPainter(AStyle) : nullptr;
}

// Saves the canvas's DC for a scope (restored also when painting raises).
class TSavedCanvasDC {
public:
  explicit TSavedCanvasDC(TcxCanvas& ACanvas) : FCanvas(ACanvas) { FCanvas.SaveDC(); }
  ~TSavedCanvasDC() { FCanvas.RestoreDC(); }
  // A copy would restore the DC a second time for a single save.
  TSavedCanvasDC(const TSavedCanvasDC&) = delete;
  TSavedCanvasDC& operator=(const TSavedCanvasDC&) = delete;

private:
  TcxCanvas& FCanvas;
};

}  // namespace

// ---- The paint routines that read editor objects

int GetEditButtonWidth(TcxCanvas& ACanvas, TcxEditButtonViewInfo& AButtonViewInfo) {
  TcxEditButtonViewInfoData& data = AButtonViewInfo.Data;
  const TdxThemedObjectType type = data.ComboBoxStyle ? totComboBox : totButton;
  // The flag arrives as the editor's setting and is narrowed here to what the theme can draw for
  // this kind of button. CalculateButtonNativeInfo reads it later, so taking the width has a
  // lasting effect on how the button is drawn.
  if (data.NativeStyle) data.NativeStyle = CanUseThemedDrawing(true, type);
  int allowance = 4;
  if (data.NativeStyle) {
    const RECT margins = ThemedContentMargins(ACanvas.Handle(), type, 1, 1);
    allowance = margins.left + margins.right;
  }
  // A fixed width wins over the content but does not go below the margins: a width of 2 with an
  // allowance of 4 gives 4.
  if (AButtonViewInfo.Width > 0) return std::max(AButtonViewInfo.Width, allowance);
  if (data.Kind == bkGlyph && IsBitmapNonEmpty(AButtonViewInfo.Glyph)) return AButtonViewInfo.Glyph->Width() + allowance;
  if (data.Kind == bkGlyph && IsImageIndexValid(AButtonViewInfo.Images, AButtonViewInfo.ImageIndex))
    return allowance + AButtonViewInfo.Images->Width();
  // A caption 30 pixels wide with an allowance of 4 gives 37. Ellipsis and down buttons, and glyph
  // buttons without a usable picture, come here with 0 and get the height of the system's
  // horizontal scroll bar as their width.
  const int width = data.Kind == bkText ? allowance + ACanvas.TextWidth(data.VisibleCaption) + 3 : 0;
  return std::max(width, GetSystemMetrics(SM_CYHSCROLL));
}

// One more pixel of height for an in-place editor that has buttons. The count takes in the buttons
// that are not visible.
int NativeContentHeightCorrection(TcxCustomEditProperties& AProperties, bool AIsInplace) {
  return AIsInplace && AProperties.Buttons().Count() > 0 ? 1 : 0;
}

// A themed editor has no shadow, whatever its style says. Both the border extent and the view
// info's Shadow flag follow this answer.
bool EditViewDataHasShadow(TcxCustomEditViewData& AViewData) {
  return AViewData.Style().Shadow() && !TcxCustomEditViewData::IsNativeStyle(AViewData.Style().LookAndFeel());
}

// Works from the outside in: shadow, border, fill, then the buttons. AFillAll asks for the whole
// inside; without it a stand-alone editor that is not themed gets just its border and, where
// needed, the ground under its buttons.
void PaintEditBackground(TcxCanvas& ACanvas, TcxCustomEditViewInfo& AViewInfo, bool AFillAll,
                         TcxEditBackgroundPaintingStyle ABackgroundStyle) {
  TcxCustomEditViewInfo& v = AViewInfo;
  {
    TSavedCanvasDC saved(ACanvas);
    // The first button answers for all of them. When its themed part lets the ground show through,
    // the background has to be painted beneath the buttons; otherwise their areas are clipped out.
    const bool buttonsOverBackground = v.ButtonCount() > 0 && v.Button(0).Data.BackgroundPartiallyTransparent;
    if (!buttonsOverBackground)
      for (const auto& button : v.ButtonsInfo) ACanvas.ExcludeClipRect(button->VisibleBounds);
    if (!v.DrawBackground(ACanvas)) {
      // Taken after the handler: colours it asked the cache for may have let a brush taken earlier go.
      HBRUSH brush = GetSolidBrush(ACanvas, v.BackgroundColor());
      if (v.NativeStyle) {
        v.DrawNativeStyleEditBackground(ACanvas, AFillAll, brush, ABackgroundStyle);
      } else {
        RECT r = v.BorderRect;
        const auto borderStyle = TcxContainerBorderStyle(v.BorderStyle);
        const int w = v.Painter ? v.Painter->GetContainerBorderWidth(borderStyle) : GetStandardContainerBorderWidth(borderStyle);
        // Grows the inside back to the outer rectangle. The shadow follows the visible outline, so
        // right and bottom grow before it only where there is an edge; the other sides are added
        // afterwards for the border painter. With a width of 2 and no right edge, {2, 2, 98, 18}
        // gives the shadow {0, 0, 98, 20} and the border {0, 0, 100, 20}.
        r.left -= w;
        r.top -= w;
        if (v.Edges & bRight) r.right += w;
        if (v.Edges & bBottom) r.bottom += w;
        if (v.Shadow) PaintContainerShadow(ACanvas, r);
        if (!(v.Edges & bRight)) r.right += w;
        if (!(v.Edges & bBottom)) r.bottom += w;
        if (v.BorderStyle != cbsNone && v.Painter)
          v.Painter->DrawContainerBorder(ACanvas, r, borderStyle, w, v.BorderColor, v.Edges);
        const auto fill = [&](const RECT& R) {
          if (brush && !IsEmptyRect(R)) ::FillRect(ACanvas.Handle(), &R, brush);
        };
        // Does nothing for opaque buttons: their areas are outside the clip region at this point,
        // and they cover their own ground.
        const auto fillButtons = [&] {
          if (v.Transparent || !buttonsOverBackground) return;
          for (const auto& button : v.ButtonsInfo) fill(button->Bounds);
        };
        if (v.IsInplace) {
          if (!v.Transparent) {
            if (AFillAll) {
              fill(v.Bounds);
            } else {
              const RECT& b = v.Bounds;
              const RECT& i = v.BorderRect;
              // Four strips around the inside that do not overlap and leave the inside itself
              // alone. Bounds {0, 0, 100, 20} around {2, 1, 98, 19} give {0, 0, 2, 20}, {2, 0, 98,
              // 1}, {2, 19, 98, 20} and {98, 0, 100, 20}.
              if (v.HasContentOffsets) {
                fill(RECT{b.left, b.top, i.left, b.bottom});
                fill(RECT{i.left, b.top, i.right, i.top});
                fill(RECT{i.left, i.bottom, i.right, b.bottom});
                fill(RECT{i.right, b.top, b.right, b.bottom});
              }
              fillButtons();
            }
          }
        } else if (AFillAll) {
          // Fills the inside of the border, not the bounds, because the border has already been
          // drawn around it.
          if (!v.Transparent) fill(v.BorderRect);
        } else {
          fillButtons();
        }
      }
    }
  }
  // Stands outside the scope above so that the clipping which kept the button areas out has been
  // undone; within it the buttons would not show.
  v.DrawButtons(ACanvas);
}

// ---- TcxEditButtonViewInfo

void TcxEditButtonViewInfo::Assign(const TPersistent& Source) {
  const auto* source = dynamic_cast<const TcxEditButtonViewInfo*>(&Source);
  if (!source) {
    TPersistent::Assign(Source);
    return;
  }
  // Copies the four values that GetUpdateRegion and Repaint compare, and the bounds. The result
  // serves as the earlier side of a comparison; caption, kind and visible bounds are not taken
  // over, so it is not enough to paint from.
  Data.NativeState = source->Data.NativeState;
  Data.BackgroundColor = source->Data.BackgroundColor;
  Bounds = source->Bounds;
  Data.Style = source->Data.Style;
  Data.State = source->Data.State;
}

// An empty region when nothing that shows has changed, else the whole button. The comparison is by
// look alone and does not take in the bounds. The caller owns the region.
std::unique_ptr<TcxRegion> TcxEditButtonViewInfo::GetUpdateRegion(const TcxEditButtonViewInfo& APrev) const {
  const bool same = Data.Style == APrev.Data.Style && Data.State == APrev.Data.State &&
                    Data.BackgroundColor == APrev.Data.BackgroundColor && Data.NativeState == APrev.Data.NativeState;
  return same ? std::make_unique<TcxRegion>() : std::make_unique<TcxRegion>(Bounds);
}

// Reports a difference even without a window, in which case nothing is invalidated. Bounds are
// relative to the editor, so AEditPosition moves them into the window.
bool TcxEditButtonViewInfo::Repaint(HWND AWindow, const TcxEditButtonViewInfo& APrev, POINT AEditPosition) const {
  const bool differs = Data.Style != APrev.Data.Style || Data.State != APrev.Data.State ||
                       Data.BackgroundColor != APrev.Data.BackgroundColor ||
                       Data.NativeState != APrev.Data.NativeState;
  if (differs && AWindow)
    InvalidateRectFrame(AWindow, OffsetRectBy(Bounds, AEditPosition.x, AEditPosition.y), RECT{}, HasBackground);
  return differs;
}

// ---- The shared hint window and the cached view infos

namespace {

// Owns the shared hint window and the idle view infos. The hint window's class is kept beside it
// so that a change of the application's hint class can be noticed at the next request.
struct TEditViewInfoCache {
  std::unique_ptr<THintWindow> HintWindow;
  TComponentClass HintWindowClass = nullptr;
  // One idle view info per class for size queries; taken out while in use.
  std::vector<std::unique_ptr<TcxCustomEditViewInfo>> SizeViewInfos;
};
TEditViewInfoCache gEditViewInfoCache;
// Up from FreeEditViewInfoCache to ResetEditViewInfoCache. While it is up, no hint window is
// created and returned view infos are not kept.
bool gEditViewInfoCacheFreed = false;

}  // namespace

// The cache keeps ownership. The pointer holds until the hint class changes or the cache is freed,
// so callers ask again each time instead of storing it, and must expect null after the cache was
// freed.
THintWindow* cxEditHintWindow() {
  if (gEditViewInfoCacheFreed) return nullptr;
  TEditViewInfoCache& cache = gEditViewInfoCache;
  if (!cache.HintWindow || cache.HintWindowClass != HintWindowClass()) {
    // The old window goes first. Should creating the new one raise, the cache holds none, and the
    // next call tries again.
    cache.HintWindow.reset();
    cache.HintWindowClass = HintWindowClass();
    cache.HintWindow = CreateHintWindow(cache.HintWindowClass);
  }
  return cache.HintWindow.get();
}

void FreeEditViewInfoCache() {
  // Raised before the clearing, so a view info that is still on loan is destroyed when it comes
  // back instead of entering the cache again.
  gEditViewInfoCacheFreed = true;
  gEditViewInfoCache.SizeViewInfos.clear();
  gEditViewInfoCache.HintWindow.reset();
  gEditViewInfoCache.HintWindowClass = nullptr;
}

// Lets the cache fill again after it was freed; the hint window and the view infos are made on the
// next demand.
void ResetEditViewInfoCache() { gEditViewInfoCacheFreed = false; }

namespace {

// A view info of AClass for a size query: a cached idle one, else a new one.
std::unique_ptr<TcxCustomEditViewInfo> TakeSizeViewInfo(TcxCustomEditViewInfoClass AClass) {
  auto& cached = gEditViewInfoCache.SizeViewInfos;
  // Matches the exact class. A derived view info would bring its own overrides into the measuring.
  for (auto it = cached.begin(); it != cached.end(); ++it)
    if ((*it)->ClassType() == AClass->Info) {
      std::unique_ptr<TcxCustomEditViewInfo> viewInfo = std::move(*it);
      // Removed from the list while in use, so a size query of the same class that starts during
      // this one gets an object of its own.
      cached.erase(it);
      return viewInfo;
    }
  return std::unique_ptr<TcxCustomEditViewInfo>(AClass->Create());
}

void ReturnSizeViewInfo(std::unique_ptr<TcxCustomEditViewInfo> AViewInfo) {
  // With the cache freed, the view info is destroyed here as the parameter goes out of scope.
  if (!gEditViewInfoCacheFreed) gEditViewInfoCache.SizeViewInfos.push_back(std::move(AViewInfo));
}

}  // namespace

// ---- TcxCustomEditViewInfo

TcxCustomEditViewInfo::~TcxCustomEditViewInfo() = default;

void TcxCustomEditViewInfo::Assign(TObject* ASource) {
  if (auto* source = dynamic_cast<TcxCustomEditViewInfo*>(ASource)) {
    AssignBackgroundColor(source->BackgroundColor());
    BorderColor = source->BorderColor;
    BorderStyle = source->BorderStyle;
    ContainerState = source->ContainerState;
    NativeState = source->NativeState;
    // The numbers of buttons have to agree before the loop, which indexes both sides with the same
    // i.
    SetButtonCount(source->ButtonCount());
    for (int i = 0; i < ButtonCount(); ++i) Button(i).Assign(source->Button(i));
    PressedButton = source->PressedButton;
    SelectedButton = source->SelectedButton;
  }
  // Runs for any source, after this class's own fields, so a source that is some other container
  // view info still hands over the common part.
  TcxContainerViewInfo::Assign(ASource);
}

bool TcxCustomEditViewInfo::Repaint(HWND AWindow, TcxCustomEditViewInfo* APrev) {
  return Repaint(AWindow, RECT{}, APrev);
}

// Invalidates what differs from APrev. The result tells whether a button was repainted; a change
// of the frame alone still returns false.
bool TcxCustomEditViewInfo::Repaint(HWND AWindow, const RECT& AInnerEditRect, TcxCustomEditViewInfo* APrev) {
  if (!AWindow) return false;
  // Bounds and BorderRect are relative to the editor, whose place in the window is Left, Top.
  const RECT r = OffsetRectBy(Bounds, Left, Top);
  RECT inner{};
  if (!IsEmptyRect(AInnerEditRect)) IntersectRect(&inner, &AInnerEditRect, &ClientRect);
  // With nothing to compare against, everything outside the inner editor counts as changed.
  if (!APrev) {
    InvalidateRectFrame(AWindow, r, inner, HasBackground);
    return false;
  }
  RECT frameInner{};
  bool invalidate = true;
  // Changes that show over the whole editor leave out just the inner editor. A change of the
  // border alone leaves out the whole inside, so a ring is invalidated: for an editor at 10, 5
  // with Bounds {0, 0, 100, 20} and BorderRect {2, 2, 98, 18}, the area between {10, 5, 110, 25}
  // and {12, 7, 108, 23}.
  if (NativeState != APrev->NativeState || BackgroundColor() != APrev->BackgroundColor() ||
      (ContainerState != APrev->ContainerState && RepaintsOnStateChange()) || ButtonCount() != APrev->ButtonCount())
    frameInner = inner;
  else if ((BorderColor != APrev->BorderColor && BorderStyle != cbsNone) || BorderStyle != APrev->BorderStyle)
    frameInner = OffsetRectBy(BorderRect, Left, Top);
  else
    invalidate = false;
  // When the part left out is as large as the editor, no ring remains to invalidate.
  if (invalidate && !IsEmptyRect(Bounds) && !EqualRect(&r, &frameInner))
    InvalidateRectFrame(AWindow, r, frameInner, APrev->HasBackground);
  bool repainted = false;
  // With different numbers of buttons there are no pairs to compare, and the branch above has
  // already taken the whole editor. Repaint stands on the left of the or, so each button gets its
  // call even after an earlier one reported a change.
  if (ButtonCount() == APrev->ButtonCount())
    for (int i = 0; i < ButtonCount(); ++i)
      repainted = Button(i).Repaint(AWindow, APrev->Button(i), POINT{Left, Top}) || repainted;
  return repainted;
}

bool TcxCustomEditViewInfo::NeedShowHint(TcxCanvas& ACanvas, POINT P, RECT& ATextRect, bool& AIsMultiLine,
                                         WideString& AText) {
  AText.clear();
  return NeedShowHint(ACanvas, P, RECT{}, ATextRect, AIsMultiLine, AText);
}

bool TcxCustomEditViewInfo::NeedShowHint(TcxCanvas&, POINT P, const RECT&, RECT& ATextRect, bool& AIsMultiLine,
                                         WideString& AText) {
  ATextRect = RECT{};
  AIsMultiLine = false;
  AText.clear();
  // P comes in the coordinates that Left and Top are in, while the parts are relative to the
  // editor. Both negative results, inside but on no button and outside, mean no hint.
  const int index = GetPartIndexAt(POINT{P.x - Left, P.y - Top});
  if (index < 0) return false;
  const WideString& hint = Button(index).Data.Hint;
  // Shows the part before the bar: "Open|Opens the list" gives "Open". Without a bar the find
  // fails and the whole text is taken; a hint that starts with the bar leaves nothing to show.
  AText = hint.substr(0, hint.find(L'|'));
  if (AText.empty()) return false;
  // Without a hint window the answer is still true and the text is set, but ATextRect stays empty.
  if (THintWindow* window = cxEditHintWindow()) {
    ATextRect = window->CalcHintRect(GetSystemMetrics(SM_CXSCREEN), AText);
    // Moved down by the cursor's height so that the hint does not lie under the cursor.
    OffsetRect(&ATextRect, P.x, P.y + GetCurrentCursorSize().cy);
  }
  return true;
}

// Adds and removes at the end, so the remaining view infos keep their addresses and their
// contents. CalculateButtonStates depends on that: it reads a button's previous state from the
// same object. A negative count is taken as zero.
void TcxCustomEditViewInfo::SetButtonCount(int ACount) {
  ACount = std::max(ACount, 0);
  while (int(ButtonsInfo.size()) > ACount) ButtonsInfo.pop_back();
  while (int(ButtonsInfo.size()) < ACount) ButtonsInfo.push_back(std::make_unique<TcxEditButtonViewInfo>());
}

void TcxCustomEditViewInfo::Paint(TcxCanvas& ACanvas) {
  // Comes before the painting, so what the handler changes in this view info takes part in the
  // same paint.
  if (OnPaint) CallHandler(OnPaint, this, ACanvas);
  TcxContainerViewInfo::Paint(ACanvas);
}

// Paints a view info laid out around 0, 0 at its place on the canvas. With Left 30 and an origin
// of 0 the window origin becomes -30, and local x 0 lands on 30.
void TcxCustomEditViewInfo::PaintEx(TcxCanvas& ACanvas) {
  POINT old{};
  GetWindowOrgEx(ACanvas.Handle(), &old);
  SetWindowOrgEx(ACanvas.Handle(), old.x - Left, old.y - Top, nullptr);
  // Puts the origin back when Paint raises as well; the canvas would otherwise stay shifted for
  // whoever draws next.
  TFinally restore([dc = ACanvas.Handle(), old] { SetWindowOrgEx(dc, old.x, old.y, nullptr); });
  Paint(ACanvas);
}

void TcxCustomEditViewInfo::InternalDrawBackground(TcxCanvas& ACanvas) { PaintEditBackground(ACanvas, *this, true, bpsSolid); }

// Asks the handler for in-place editors alone. False means that nothing was drawn and the caller
// has to paint the background itself.
bool TcxCustomEditViewInfo::DrawBackground(TcxCanvas& ACanvas) {
  if (!IsInplace || !OnDrawBackground) return false;
  bool handled = false;
  CallHandler(OnDrawBackground, this, ACanvas, handled);
  return handled;
}

// Moves the origin the opposite way from PaintEx: what lies at APos in this view info's
// coordinates lands at the canvas's own origin.
bool TcxCustomEditViewInfo::DrawBackground(TcxCanvas& ACanvas, POINT APos) {
  POINT old{};
  GetWindowOrgEx(ACanvas.Handle(), &old);
  SetWindowOrgEx(ACanvas.Handle(), old.x + APos.x, old.y + APos.y, nullptr);
  TFinally restore([dc = ACanvas.Handle(), old] { SetWindowOrgEx(dc, old.x, old.y, nullptr); });
  return DrawBackground(ACanvas);
}

// Chooses how the ground is laid: 0 the handler, 1 the full background routine, 2 nothing, 3 a
// plain fill, 4 the parent painted through, 5 the parent's background. In-place editors get 0, 2
// or 3 and stand-alone ones 1, 3, 4 or 5. For the latter transparency comes before a custom
// background, and an opaque themed editor ends at 3. The numbers are matched in DrawEditBackground
// and IsBackgroundTransparent, so all three change together.
int TcxCustomEditViewInfo::BackgroundPaintingMode() {
  TcxEditViewHost* host = EditViewHostOf(Edit);
  const bool transparent = Transparent || (host && host->IsEditTransparent());
  if (IsInplace) return IsCustomBackground() ? 0 : transparent ? 2 : 3;
  return transparent ? 4 : host && host->HasCustomBackground() ? 5 : !NativeStyle ? 1 : 3;
}

// Only modes 1 and 3 lay the editor's own colour. A background drawn by a handler counts as
// transparent too, since nothing here can tell what it covers.
bool TcxCustomEditViewInfo::IsBackgroundTransparent() {
  const int mode = BackgroundPaintingMode();
  return mode != 1 && mode != 3;
}

void TcxCustomEditViewInfo::DrawEditBackground(TcxCanvas& ACanvas, const RECT& ABounds, const RECT& AContentRect,
                                               bool AFillContent) {
  TSavedCanvasDC saved(ACanvas);
  // Keeps the content area out of every mode below at once, so none of them has to know about it.
  if (!AFillContent) ACanvas.ExcludeClipRect(AContentRect);
  // The parent shows through only under an editor's window.
  auto* control = dynamic_cast<TWinControl*>(Edit);
  // Mode 2 falls to the default and paints nothing. Mode 1 does not look at ABounds: it paints the
  // whole editor, border and buttons included, limited by the clip region alone.
  switch (BackgroundPaintingMode()) {
    case 0:
      // The handler is not told ABounds, so the clip region holds it to them.
      ACanvas.IntersectClipRect(ABounds);
      DrawBackground(ACanvas);
      break;
    case 1: PaintEditBackground(ACanvas, *this, true, bpsSolid); break;
    case 3:
      if (HBRUSH brush = GetSolidBrush(ACanvas, BackgroundColor()); brush && !IsEmptyRect(ABounds))
        ::FillRect(ACanvas.Handle(), &ABounds, brush);
      break;
    case 4:
      if (control) PaintParentIntoCanvas(control, ACanvas, ABounds, false);
      break;
    case 5:
      if (control) DrawControlParentBackground(control, ACanvas, ABounds);
      break;
    default: break;
  }
}

void TcxCustomEditViewInfo::DrawNativeStyleEditBackground(TcxCanvas& ACanvas, bool AFillAll, HBRUSH ABrush,
                                                          TcxEditBackgroundPaintingStyle ABackgroundStyle) {
  const bool vista = IsWinVistaOrLater;
  // An in-place editor and one without a border get no themed frame; their content stays the whole
  // bounds.
  const bool framed = !IsInplace && BorderStyle != cbsNone;
  RECT content = Bounds;
  if (framed) {
    TdxThemedObjectType type = totEdit;
    int part = vista ? 6 : 1;
    RECT themeRect = Bounds;
    // From Vista on, a drop-down list is drawn as a themed button, one pixel larger on each side
    // than the editor.
    if (ABackgroundStyle == bpsComboListEdit && vista) {
      type = totButton;
      part = 1;
      InflateRect(&themeRect, 1, 1);
    }
    HTHEME theme = GetThemeHandleForType(type);
    // Works out the area that the themed frame must not touch. For bounds {0, 0, 100, 20},
    // bpsSolid on Vista gives {2, 2, 98, 18} and bpsComboEdit gives {3, 3, 96, 17}, the right side
    // giving up one pixel more. A Vista drop-down list leaves it empty, so the button look covers
    // the whole editor.
    switch (ABackgroundStyle) {
      case bpsSolid:
        if (vista) {
          InflateRect(&content, -2, -2);
        } else if (!theme || FAILED(GetThemeBackgroundContentRect(theme, ACanvas.Handle(), part, NativeState, Bounds, content))) {
          content = Bounds;
        }
        break;
      case bpsComboEdit:
        InflateRect(&content, -3, -3);
        --content.right;
        break;
      case bpsComboListEdit:
        content = vista ? RECT{} : ClientRect;
        break;
    }
    if (theme) {
      TSavedCanvasDC saved(ACanvas);
      // The theme draws a full box; clipping the content out reduces it to the frame and keeps
      // what was already drawn inside.
      if (!IsEmptyRect(content)) ACanvas.ExcludeClipRect(content);
      // Has to come before the theme's own drawing, which would otherwise blend with whatever the
      // canvas held.
      if (IsThemeBackgroundPartiallyTransparent(theme, part, NativeState))
        DrawThemeParentBackground(nullptr, ACanvas.Handle(), &themeRect);
      DrawThemeBackground(theme, ACanvas.Handle(), part, NativeState, themeRect);
    }
  }
  if (Transparent || !ABrush) return;
  // Without AFillAll a framed editor fills just the gap between the border's inside and the
  // content: {2, 2, 98, 18} less {3, 3, 96, 17} is a line on the left, top and bottom and two on
  // the right. An unframed editor is filled over its whole bounds whatever AFillAll says.
  if (!AFillAll && framed) {
    // The themed button already serves as the ground, and a fill would cover it.
    if (ABackgroundStyle == bpsComboListEdit) return;
    TcxRegion frame(BorderRect);
    TcxRegion inner(content);
    CombineRgn(frame.Handle(), frame.Handle(), inner.Handle(), RGN_DIFF);
    FillRgn(ACanvas.Handle(), frame.Handle(), ABrush);
  } else if (!IsEmptyRect(content)) {
    ::FillRect(ACanvas.Handle(), &content, ABrush);
  }
}

void TcxCustomEditViewInfo::DrawButtons(TcxCanvas& ACanvas) {
  // A draw handler may have the background painted again, and PaintEditBackground ends in this
  // method. The flag stops that loop.
  if (FPaintingButtons) return;
  if (TcxEditViewHost* host = EditViewHostOf(Edit); host && host->PaintsButtonsItself()) return;
  TValueScope end(FPaintingButtons, true);
  for (int i = 0; i < ButtonCount(); ++i) DrawButton(ACanvas, i);
}

void TcxCustomEditViewInfo::DrawButton(TcxCanvas& ACanvas, int AVisibleIndex) {
  TcxEditButtonViewInfo& button = Button(AVisibleIndex);
  // Set before the test for visible bounds, because Repaint and GetUpdateRegion compare this
  // colour for hidden buttons too.
  button.Data.BackgroundColor = BackgroundColor();
  if (IsEmptyRect(button.VisibleBounds)) return;
  const RECT& b = button.Bounds;
  const bool clipped = b.left < BorderRect.left || b.top < BorderRect.top || b.right > BorderRect.right ||
                       b.bottom > BorderRect.bottom;
  // Held in an optional so that the DC is saved for a clipped button alone, yet the clipping lasts
  // to the end of the method, over both the handler and the default drawing.
  std::optional<TSavedCanvasDC> saved;
  if (clipped) {
    saved.emplace(ACanvas);
    ACanvas.IntersectClipRect(button.VisibleBounds);
  }
  bool handled = false;
  if (OnDrawButton) CallHandler(OnDrawButton, this, ACanvas, AVisibleIndex, handled);
  if (!handled) InternalDrawButton(ACanvas, AVisibleIndex);
}

void TcxCustomEditViewInfo::InternalDrawButton(TcxCanvas& ACanvas, int AIndex) {
  TcxEditButtonViewInfo& button = Button(AIndex);
  const RECT& b = button.Bounds;
  // Drawn on a 24-bit copy of what lies under the part of the button that shows, then copied
  // back: a button as wide as the size bound shows no more than the editor holds.
  RECT part{};
  if (!IntersectRect(&part, &b, &button.VisibleBounds)) return;
  RECT shown{};
  if (!ShownBox(ACanvas.Handle(), shown) || !IntersectRect(&part, &part, &shown)) return;
  const int width = part.right - part.left, height = part.bottom - part.top;
  TcxBitmap bitmap(width, height, TPixelFormat::pf24bit);
  TcxCanvas& canvas = bitmap.cxCanvas();
  // The bitmap starts with what is already on the canvas, so themed parts that are partly
  // transparent, and pixels no step draws, keep the ground beneath them.
  BitBlt(canvas.Handle(), 0, 0, width, height, ACanvas.Handle(), part.left, part.top, SRCCOPY);
  // Lets the drawing methods go on using the editor's coordinates: for a part that starts at x 80,
  // drawing at 80 reaches column 0 of the bitmap.
  SetWindowOrgEx(canvas.Handle(), part.left, part.top, nullptr);
  canvas.Font().Assign(ACanvas.Font());
  TColor brushColor = clBtnFace, penColor = clBtnText;
  // The starting values matter to an OnDrawButtonBorder handler: one that handles the border
  // without setting the rectangles gets a background over the whole button and no content.
  RECT content{}, background = b;
  DrawButtonBorder(canvas, AIndex, brushColor, penColor, content, background);
  if (!IsEmptyRect(background)) DrawButtonBackground(canvas, AIndex, brushColor, background);
  if (!IsEmptyRect(content)) {
    TcxEditViewHost* host = EditViewHostOf(Edit);
    // Pressed content moves by a pixel unless the host opts out; without a host it moves.
    const bool offset = button.Data.State == ebsPressed && (!host || (host->GetContentOptions() & ecoOffsetButtonContent));
    DrawButtonContent(canvas, AIndex, offset, brushColor, penColor, content);
  }
  // BitBlt reads its source in logical coordinates, so the shift has to go before the copy from 0,
  // 0.
  SetWindowOrgEx(canvas.Handle(), 0, 0, nullptr);
  BitBlt(ACanvas.Handle(), part.left, part.top, width, height, canvas.Handle(), 0, 0, SRCCOPY);
}

// Draws the frame and tells the later steps what to use: the brush for the background, the pen for
// the content, and the two rectangles. An empty rectangle makes InternalDrawButton skip that step.
void TcxCustomEditViewInfo::DrawButtonBorder(TcxCanvas& ACanvas, int AIndex, TColor& ABrushColor, TColor& APenColor,
                                             RECT& AContentRect, RECT& ABackgroundRect) {
  TcxEditButtonViewInfo& button = Button(AIndex);
  const TcxEditButtonViewInfoData& data = button.Data;
  RECT r = button.Bounds;
  APenColor = clBtnText;
  if (OnDrawButtonBorder) {
    bool handled = false;
    CallHandler(OnDrawButtonBorder, this, ACanvas, AIndex, ABackgroundRect, AContentRect, handled);
    if (handled) return;
  }
  // A themed combo box button keeps an empty content rectangle, so no arrow is drawn by hand; the
  // one in the theme's part is used. Other themed buttons get the theme's content area, or the
  // whole button if the query fails.
  if (data.NativeState != 0) {
    HTHEME theme = GetThemeHandleForType(data.ComboBoxStyle ? totComboBox : totButton);
    AContentRect = RECT{};
    if (!data.ComboBoxStyle && theme &&
        FAILED(GetThemeBackgroundContentRect(theme, ACanvas.Handle(), 1, data.NativeState, r, AContentRect)))
      AContentRect = r;
    ABackgroundRect = r;
    return;
  }
  const bool pressed = data.State == ebsPressed, hot = data.State == ebsSelected;
  const bool transparentButton = data.Transparent;
  TcxEditButtonStyle style = data.Style;
  // A simple button shows its state by borrowing the flat frame while it is hot or pressed.
  if (style == btsSimple && (pressed || hot)) style = btsFlat;
  ABrushColor = transparentButton ? data.BackgroundColor : clBtnFace;
  // Shrinks r as it goes, so successive calls nest: two of them turn {80, 2, 97, 18} into {82, 4,
  // 95, 16}, and what is left becomes both content and background below.
  const auto frame = [&](TColor ALeftTop, TColor ARightBottom) {
    ACanvas.DrawComplexFrame(r, ALeftTop, ARightBottom);
    InflateRect(&r, -1, -1);
  };
  const auto edges = [&](TcxBorders AEdges, TColor AColor) { DrawEdgeLines(ACanvas, r, AEdges, AColor); };
  switch (style) {
    case btsDefault:
    case bts3D:
      if (pressed) {
        frame(clBtnShadow, clBtnShadow);
        frame(ABrushColor, ABrushColor);
      } else {
        frame(cl3DLight, cl3DDkShadow);
        frame(clBtnHighlight, clBtnShadow);
      }
      break;
    case btsFlat:
      edges(bLeft, ABrushColor);
      if (pressed)
        frame(clBtnShadow, clBtnHighlight);
      else
        frame(clBtnHighlight, clBtnShadow);
      edges(bRight, ABrushColor);
      break;
    case btsSimple:
      if (!Transparent) ACanvas.FrameRect(r, data.BackgroundColor);
      InflateRect(&r, -1, -1);
      edges(bLeft | bRight, ABrushColor);
      break;
    case btsHotFlat: {
      if (!transparentButton)
        ABrushColor = data.State == ebsPressed ? clBtnText : data.State == ebsSelected ? clBtnShadow : clBtnFace;
      // The button next to the text area gets a closed frame. The others leave the side towards it
      // in the brush colour, so two neighbours are parted by one line instead of two.
      const bool outer = (data.LeftAlignment && data.Rightmost) || (!data.LeftAlignment && data.Leftmost);
      if (outer) {
        frame(clBtnShadow, clBtnShadow);
      } else if (data.LeftAlignment) {
        edges(bLeft | bTop | bBottom, clBtnShadow);
        edges(bRight, ABrushColor);
      } else {
        edges(bTop | bRight | bBottom, clBtnShadow);
        edges(bLeft, ABrushColor);
      }
      edges(bLeft | bRight, ABrushColor);
      if (pressed || hot) APenColor = transparentButton && hot ? clBtnShadow : clWindow;
      break;
    }
    case btsUltraFlat:
    case btsOffice11: {
      const bool office11 = style == btsOffice11;
      // A transparent button keeps the editor's background colour in every state, hot and pressed
      // included.
      if (!transparentButton) {
        if (pressed || hot)
          ABrushColor = GetEditButtonHighlightColor(pressed, office11);
        else if (data.State == ebsNormal && office11)
          if (TcxCustomLookAndFeelPainter* painter = RegisteredPainter(lfsOffice11))
            ABrushColor = painter->ButtonColor(cxbsNormal);
      }
      const TColor frameColor = GetEditButtonFrameColor(office11);
      // A frame of its own is drawn for a button at rest or disabled, and for any button without
      // an editor border around it. A hot or pressed button inside a border shares that border
      // instead.
      const bool framed = data.State == ebsDisabled || data.State == ebsNormal || (!IsInplace && BorderStyle == cbsNone) ||
                          (IsInplace && !(PaintOptions & epoHasExternalBorder));
      if (framed) {
        if (pressed || hot)
          ACanvas.FrameRect(r, frameColor);
        else if (!Transparent)
          ACanvas.FrameRect(r, data.BackgroundColor);
        // The background fills what is inside the frame, and the content is a pixel narrower on
        // each side: {80, 2, 97, 18} gives {81, 3, 96, 17} and {82, 3, 95, 17}.
        InflateRect(&r, -1, -1);
        ABackgroundRect = r;
        AContentRect = RECT{r.left + 1, r.top, r.right - 1, r.bottom};
        return;
      }
      // Frame-colour lines on the inner sides only.
      if (data.LeftAlignment) {
        // On a side that meets the editor's border no line is drawn and the button gives up a
        // pixel there, since the border serves as its edge.
        if (data.Leftmost) ++r.left; else edges(bLeft, frameColor);
        if (r.right >= BorderRect.right) --r.right; else edges(bRight, frameColor);
      } else {
        if (data.Rightmost) --r.right; else edges(bRight, frameColor);
        if (r.left <= BorderRect.left) ++r.left; else edges(bLeft, frameColor);
      }
      ABackgroundRect = r;
      InflateRect(&r, -1, -1);
      AContentRect = r;
      return;
    }
  }
  AContentRect = r;
  ABackgroundRect = r;
}

void TcxCustomEditViewInfo::DrawButtonBackground(TcxCanvas& ACanvas, int AIndex, TColor ABrushColor, const RECT& ARect) {
  if (OnDrawButtonBackground) {
    bool handled = false;
    CallHandler(OnDrawButtonBackground, this, ACanvas, ARect, AIndex, handled);
    if (handled) return;
  }
  TcxEditButtonViewInfo& button = Button(AIndex);
  if (button.Data.NativeState != 0) {
    const TdxThemedObjectType type = button.Data.ComboBoxStyle ? totComboBox : totButton;
    if (HTHEME theme = GetThemeHandleForType(type)) {
      // A button filled by Assign can carry a state without a part, because Assign copies
      // NativeState but not NativePart. Part 0 is raised to 1 for that case.
      DrawThemeBackground(theme, ACanvas.Handle(), std::max(button.Data.NativePart, 1), button.Data.NativeState, ARect);
      return;
    }
  }
  DrawUsualButtonBackground(ACanvas, AIndex, ABrushColor, ARect);
}

void TcxCustomEditViewInfo::DrawUsualButtonBackground(TcxCanvas& ACanvas, int AIndex, TColor ABrushColor,
                                                      const RECT& ARect) {
  const TcxEditButtonViewInfoData& data = Button(AIndex).Data;
  if (data.Style == btsOffice11 && data.Gradient && !data.Transparent && data.State != ebsDisabled) {
    // The scheme's button gradients by state, top to bottom.
    const bool pressed = data.State == ebsPressed, hot = data.State == ebsSelected;
    const int from = pressed ? 10 : hot ? 8 : 1, to = pressed ? 7 : hot ? 9 : 2;
    // The gradient runs over the height of the editor's inside, not of ARect, and the clip region
    // cuts out this button's share. At rest it starts and ends a pixel further in.
    RECT r{ARect.left, BorderRect.top, ARect.right, BorderRect.bottom};
    if (!pressed && !hot) InflateRect(&r, 0, -1);
    TSavedCanvasDC saved(ACanvas);
    ACanvas.IntersectClipRect(ARect);
    FillOffice11Gradient(ACanvas.Handle(), r, Office11SchemeColor(from), Office11SchemeColor(to), false);
    return;
  }
  ACanvas.FillRect(ARect, ABrushColor);
}

void TcxCustomEditViewInfo::DrawButtonContent(TcxCanvas& ACanvas, int AIndex, bool AOffsetContent, TColor,
                                              TColor APenColor, const RECT& AContentRect) {
  TcxEditButtonViewInfo& button = Button(AIndex);
  const TcxEditButtonViewInfoData& data = button.Data;
  const bool disabled = data.State == ebsDisabled;
  TSavedCanvasDC saved(ACanvas);
  // Keeps an oversized glyph, caption or arrow off the button's frame.
  ACanvas.IntersectClipRect(AContentRect);
  const RECT& c = AContentRect;
  const int cw = c.right - c.left, ch = c.bottom - c.top;
  // Centres a size in the content, a pixel further right and down when pressed and there is room.
  const auto centred = [&](int AWidth, int AHeight) {
    // In a content 15 wide, a glyph of 11 starts 2 pixels in, and 3 when pressed. A glyph as wide
    // as the content stays where it is, since the move would push its edge out.
    POINT p{c.left + (cw - AWidth) / 2, c.top + (ch - AHeight) / 2};
    if (AOffsetContent) {
      if (p.x + AWidth < c.right) ++p.x;
      if (p.y + AHeight < c.bottom) ++p.y;
    }
    return p;
  };
  switch (data.Kind) {
    case bkEllipsis: {
      // Three dots with gaps of 2 between them: 10 pixels for dots of 2, and 7 for dots of 1 when
      // the content is 11 wide or less.
      const int s = cw > 11 ? 2 : 1;
      const POINT p = centred(3 * s + 4, s);
      const auto dots = [&](int DX, int DY, TColor AColor) {
        for (int i = 0; i < 3; ++i) {
          const int x = p.x + DX + i * (s + 2);
          ACanvas.FillRect(RECT{x, p.y + DY, x + s, p.y + DY + s}, AColor);
        }
      };
      // The highlight goes first and one pixel lower right, so the shadow colour drawn over it
      // looks engraved. Disabled arrows and captions are drawn the same way.
      if (disabled) {
        dots(1, 1, clBtnHighlight);
        dots(0, 0, clBtnShadow);
      } else {
        dots(0, 0, APenColor);
      }
      break;
    }
    case bkDown: {
      RECT r = c;
      const RECT& b = button.Bounds;
      // Grows the content back to the full size of the button so that the arrow is placed by the
      // button and not by its frame. An odd pixel goes to the low side, or to the high side when
      // pressed: 13 grown to 16 adds 2 and 1, or 1 and 2.
      const auto widen = [&](LONG& ALow, LONG& AHigh, LONG AFullLow, LONG AFullHigh) {
        const int extra = (AFullHigh - AFullLow) - (AHigh - ALow);
        const int half = extra / 2, odd = extra % 2;
        ALow -= half + (AOffsetContent ? 0 : odd);
        AHigh += half + (AOffsetContent ? odd : 0);
      };
      widen(r.left, r.right, b.left, b.right);
      // A stand-alone editor's arrow keeps the height of the content; in place it gets the
      // button's full height.
      if (data.IsInplace) widen(r.top, r.bottom, b.top, b.bottom);
      if (AOffsetContent) OffsetRect(&r, 1, 1);
      TcxCustomLookAndFeelPainter* painter = RegisteredPainter(lfsStandard);
      if (!painter) break;
      if (disabled) {
        painter->DrawArrow(ACanvas, OffsetRectBy(r, 1, 1), adDown, clBtnHighlight);
        painter->DrawArrow(ACanvas, r, adDown, clBtnShadow);
      } else {
        painter->DrawArrow(ACanvas, r, adDown, APenColor);
      }
      break;
    }
    case bkGlyph: {
      // A button's own glyph wins over the image list. With neither, the button stays blank.
      const bool hasGlyph = IsBitmapNonEmpty(button.Glyph);
      if (!hasGlyph && !IsImageIndexValid(button.Images, button.ImageIndex)) break;
      const SIZE size = hasGlyph ? SIZE{button.Glyph->Width(), button.Glyph->Height()}
                                 : SIZE{button.Images->Width(), button.Images->Height()};
      const POINT p = centred(size.cx, size.cy);
      const RECT glyphRect{p.x, p.y, p.x + size.cx, p.y + size.cy};
      DrawGlyphOrImage(ACanvas.Handle(), glyphRect, c, hasGlyph ? button.Glyph : nullptr, button.Images,
                       button.ImageIndex, disabled ? idmDisabled : idmNormal);
      break;
    }
    case bkText: {
      RECT r = c;
      InflateRect(&r, -1, IsInplace ? 0 : -1);
      --r.right;
      if (AOffsetContent) OffsetRect(&r, 1, 1);
      // Hot and pressed btsHotFlat buttons have a strong background, so their caption takes the
      // pen colour chosen with it. In the other cases the button's text colour counts, and
      // clDefault stands for the editor's.
      TColor color = data.Style == btsHotFlat && (data.State == ebsPressed || data.State == ebsSelected)
                         ? APenColor
                         : data.TextColor;
      if (color == clDefault) color = TextColor;
      if (Font) ACanvas.Font().Assign(*Font);
      SetBkMode(ACanvas.Handle(), TRANSPARENT);
      const int alignment = data.ContentAlignment == TAlignment::taLeftJustify    ? cxTextAlignLeft
                            : data.ContentAlignment == TAlignment::taRightJustify ? cxTextAlignRight
                                                                                  : cxTextAlignHCenter;
      const int flags = alignment | cxTextAlignVCenter | cxTextSingleLine | cxTextShowPrefix | cxTextShowEndEllipsis;
      if (disabled) {
        ACanvas.Font().SetColor(clBtnHighlight);
        ACanvas.DrawTexT(data.VisibleCaption, OffsetRectBy(r, 1, 1), flags);
        color = clBtnShadow;
      }
      ACanvas.Font().SetColor(color);
      ACanvas.DrawTexT(data.VisibleCaption, r, flags);
      break;
    }
  }
}

// Goes by the button states of the last layout; the overload with a point tests the geometry
// instead and takes no notice of states.
bool TcxCustomEditViewInfo::IsHotTrack() const {
  return std::any_of(ButtonsInfo.begin(), ButtonsInfo.end(), [](const auto& b) { return b->Data.State == ebsSelected; });
}

bool TcxCustomEditViewInfo::IsHotTrack(POINT P) const {
  // The point arrives in the coordinates of Left and Top and is made relative to the editor, as
  // the button bounds are.
  P.x -= Left;
  P.y -= Top;
  return std::any_of(ButtonsInfo.begin(), ButtonsInfo.end(), [P](const auto& b) { return PtInRect(&b->Bounds, P); });
}

// Expects a point relative to the editor. Gives the button's visible index, -1 for the rest of the
// inside and -2 outside. Buttons are asked first because they lie within the inside as well.
int TcxCustomEditViewInfo::GetPartIndexAt(POINT P) const {
  for (int i = 0; i < int(ButtonsInfo.size()); ++i)
    if (PtInRect(&ButtonsInfo[std::size_t(i)]->Bounds, P)) return i;
  return PtInRect(&BorderRect, P) ? -1 : -2;
}

RECT TcxCustomEditViewInfo::GetPartBounds(int AIndex) const {
  if (AIndex >= 0) return AIndex < int(ButtonsInfo.size()) ? ButtonsInfo[std::size_t(AIndex)]->Bounds : RECT{};
  if (AIndex != -1) return RECT{};
  // Part -1 is what the buttons leave free. The innermost button of each side marks its edge, so
  // BorderRect {2, 2, 98, 18} with a right-aligned button from 80 on gives {2, 2, 80, 18}.
  RECT r = BorderRect;
  for (const auto& b : ButtonsInfo) {
    if (b->Data.LeftAlignment && b->Data.Rightmost) r.left = std::max(r.left, b->Bounds.right);
    if (!b->Data.LeftAlignment && b->Data.Leftmost) r.right = std::min(r.right, b->Bounds.left);
  }
  return r;
}

std::unique_ptr<TcxRegion> TcxCustomEditViewInfo::GetUpdateRegion(TcxContainerViewInfo* APrev) {
  std::unique_ptr<TcxRegion> region = TcxContainerViewInfo::GetUpdateRegion(APrev);
  auto* prev = dynamic_cast<TcxCustomEditViewInfo*>(APrev);
  // A predecessor of another class gives null here and so counts as a changed frame. The border
  // colour does not matter when there is no border to show it.
  const bool sameFrame = prev && (BorderColor == prev->BorderColor || BorderStyle == cbsNone) &&
                         BorderStyle == prev->BorderStyle && ButtonCount() == prev->ButtonCount() &&
                         NativeState == prev->NativeState;
  if (sameFrame) {
    for (int i = 0; i < ButtonCount(); ++i) {
      std::unique_ptr<TcxRegion> part = Button(i).GetUpdateRegion(prev->Button(i));
      // Adds to the region the base class returned, which already covers the changes it knows of.
      CombineRgn(region->Handle(), region->Handle(), part->Handle(), RGN_OR);
    }
  } else if (!IsEmptyRect(Bounds)) {
    const TcxRegion whole(Bounds);
    CombineRgn(region->Handle(), region->Handle(), whole.Handle(), RGN_OR);
  }
  return region;
}

void TcxCustomEditViewInfo::Offset(int DX, int DY) {
  TcxContainerViewInfo::Offset(DX, DY);
  OffsetRect(&InnerEditRect, DX, DY);
  OffsetRect(&ShadowRect, DX, DY);
  // Both rectangles have to move together: hit-testing by part uses Bounds, while the button
  // states and the painting go by VisibleBounds.
  for (const auto& button : ButtonsInfo) {
    OffsetRect(&button->Bounds, DX, DY);
    OffsetRect(&button->VisibleBounds, DX, DY);
  }
}

// ---- TcxCustomEditViewData

TcxCustomEditViewData::TcxCustomEditViewData(TcxCustomEditProperties& AProperties, TcxCustomEditStyle& AStyle,
                                             bool AIsInplace)
    : FProperties(AProperties), FStyle(&AStyle), FIsInplace(AIsInplace) {
  // Counted once here. The layout goes by this number instead of asking the collection again.
  ButtonVisibleCount = FProperties.Buttons().VisibleCount();
  const TcxEditAlignment& alignment = FProperties.Alignment();
  HorzAlignment = alignment.Horz();
  VertAlignment = alignment.Vert();
  NativeStyle = IsNativeStyle(AStyle.LookAndFeel());
  ContentParamsOffsets = DefaultContentOffsets();
  // Chosen so that the offsets and the correction add up to 3 in width whatever the default
  // offsets are: offsets of 1 and 1 leave a correction of 1.
  ContentParamsSizeCorrection.cx = 3 - ContentParamsOffsets.left - ContentParamsOffsets.right;
  ContentParamsSizeCorrection.cy = NativeStyle ? NativeContentHeightCorrection(FProperties, FIsInplace) : 0;
}

// The two flags are derived at each call and added to a copy, so PaintOptions itself stays as it
// was set.
TcxEditPaintOptions TcxCustomEditViewData::GetPaintOptions() {
  TcxEditPaintOptions options = PaintOptions;
  if (!IsRectEmpty(&ContentParamsExternalBorderBounds)) options |= epoHasExternalBorder;
  if (ContentParamsOptions & ecoShowFocusRectWhenInplace) options |= epoShowFocusRectWhenInplace;
  return options;
}

SIZE TcxCustomEditViewData::GetEditContentSizeCorrection() {
  return SIZE{ContentParamsOffsets.left + ContentParamsOffsets.right + ContentParamsSizeCorrection.cx,
              ContentParamsOffsets.top + ContentParamsOffsets.bottom + ContentParamsSizeCorrection.cy};
}

WideString TcxCustomEditViewData::ConvertEditValueToText(const Variant& AValue) {
  WideString text = ValueToDisplayText(AValue);
  // Comes last, so the handler sees the finished text and can replace it.
  if (OnGetDisplayText) CallHandler(OnGetDisplayText, this, text);
  return text;
}

SIZE TcxCustomEditViewData::GetEditContentSize(TcxCanvas& ACanvas, const Variant& AEditValue,
                                               const TcxEditSizeProperties& ASizeProperties) {
  // In the other views the buttons make up the width, so the content adds none; its height is
  // still that of a line of text.
  if (FProperties.ButtonsViewStyle() == bvsNormal) return CalcContentSize(ACanvas, AEditValue, ASizeProperties);
  if (TFont* font = FStyle->GetVisibleFont()) ACanvas.Font().Assign(*font);
  // Measured with the font selected into the context, not whatever the context held before.
  return SIZE{0, GetEditContentSizeCorrection().cy + GetDCTextHeight(ACanvas.Canvas()->StateHandle())};
}

// Splits off what does not depend on the value: the margins around the client area, and the least
// content height that the buttons' pictures and captions need. Expects a view info that Calculate
// has already filled.
void TcxCustomEditViewData::CalcConstantPartSize(TcxCanvas& ACanvas, const TcxEditSizeProperties&,
                                                 SIZE& AConstantPartSize, SIZE& MinContentSize,
                                                 TcxCustomEditViewInfo& AViewInfo) {
  // From the margins, not Bounds less ClientRect: an editor narrower than its border and buttons
  // has an empty client area, yet its constant part is all of them.
  const RECT& margins = AViewInfo.ClientExtent;
  AConstantPartSize = SIZE{margins.left + margins.right, margins.top + margins.bottom};
  MinContentSize = SIZE{0, 0};
  int height = 0;
  for (const auto& button : AViewInfo.ButtonsInfo) {
    if (button->Data.Kind == bkGlyph) {
      if (button->Glyph && IsBitmapNonEmpty(button->Glyph))
        height = std::max(height, button->Glyph->Height());
      else if (IsImageIndexValid(button->Images, button->ImageIndex))
        height = std::max(height, button->Images->Height());
    } else if (button->Data.Kind == bkText && FIsInplace) {
      if (TFont* font = FStyle->GetVisibleFont()) ACanvas.Font().Assign(*font);
      AViewInfo.PrepareCanvasFont(ACanvas);
      height = std::max(height, int(ACanvas.TextHeight(button->Data.VisibleCaption)));
    }
  }
  // No picture or measured caption: the minimum stays zero and the text alone decides the height.
  if (height <= 0) return;
  const RECT extent = GetButtonsExtent(ACanvas);
  height += extent.top + extent.bottom;
  height += GetEditButtonVertAllowance(ACanvas, EffectiveButtonStyle(), AViewInfo.NativeStyle);
  // The caller adds the constant height again, so it is taken off here. A glyph of 16 with extents
  // of 2 and 2 and an allowance of 4 needs 24; with a constant part of 4 the minimum is 20.
  MinContentSize.cy = std::max(0, height - int(AConstantPartSize.cy));
}

SIZE TcxCustomEditViewData::GetEditConstantPartSize(TcxCanvas& ACanvas, const TcxEditSizeProperties& ASizeProperties,
                                                    SIZE& MinContentSize, TcxCustomEditViewInfo* AViewInfo) {
  SIZE constant{};
  // A view info from the caller is read as it stands, without a new layout.
  if (AViewInfo) {
    CalcConstantPartSize(ACanvas, ASizeProperties, constant, MinContentSize, *AViewInfo);
    return constant;
  }
  // A cached view info goes back to the cache even on failure.
  struct TLoan {
    std::unique_ptr<TcxCustomEditViewInfo> ViewInfo;
    ~TLoan() { ReturnSizeViewInfo(std::move(ViewInfo)); }
  } loan{TakeSizeViewInfo(FProperties.GetViewInfoClass())};
  // The largest possible right edge marks a size query, and Calculate tests for that very number.
  // The point lies outside the rectangle, so the mouse cannot make a button hot.
  Calculate(ACanvas, RECT{0, 0, 2147483647, 2147483647}, POINT{-1, -1}, cxmbNone, 0, *loan.ViewInfo, false);
  CalcConstantPartSize(ACanvas, ASizeProperties, constant, MinContentSize, *loan.ViewInfo);
  return constant;
}

namespace {

SIZE InternalGetEditSize(TcxCustomEditViewData& AData, TcxCanvas& ACanvas, const Variant& AEditValue,
                         TcxEditSizeProperties ASizeProperties, TcxCustomEditViewInfo* AViewInfo, bool AEditing) {
  SIZE minContent{};
  const SIZE constant = AData.GetEditConstantPartSize(ACanvas, ASizeProperties, minContent, AViewInfo);
  // A given size is that of the whole editor, and the content is measured with what remains: 100
  // less a constant part of 21 leaves 79. A negative size means none was given and is passed on as
  // it is.
  if (ASizeProperties.Height >= 0) ASizeProperties.Height -= constant.cy;
  if (ASizeProperties.Width >= 0) ASizeProperties.Width -= constant.cx;
  SIZE content = AEditing && (AData.Properties().GetSupportedOperations() & cxOperationBit(esoEditingAutoHeight))
                     ? AData.GetEditingContentSize(ACanvas, AEditValue, ASizeProperties)
                     : AData.GetEditContentSize(ACanvas, AEditValue, ASizeProperties);
  // Applied before the constant part is added, because the minimum was worked out without it.
  EnlargeSize(content, minContent);
  SIZE size{constant.cx + content.cx, constant.cy + content.cy};
  // A stand-alone editor's size keeps to its constraints.
  if (auto* edit = dynamic_cast<TControl*>(AData.Edit); edit && !AData.IsInplace()) {
    const TSizeConstraints& limits = edit->Constraints();
    size.cx = TSizeConstraints::Held(int(size.cx), limits.MinWidth(), limits.MaxWidth());
    size.cy = TSizeConstraints::Held(int(size.cy), limits.MinHeight(), limits.MaxHeight());
  }
  return size;
}

}  // namespace

SIZE TcxCustomEditViewData::GetEditSize(TcxCanvas& ACanvas, const Variant& AEditValue,
                                        TcxEditSizeProperties ASizeProperties, TcxCustomEditViewInfo* AViewInfo) {
  return InternalGetEditSize(*this, ACanvas, AEditValue, ASizeProperties, AViewInfo, false);
}

SIZE TcxCustomEditViewData::GetEditingSize(TcxCanvas& ACanvas, const Variant& AEditValue,
                                           TcxEditSizeProperties ASizeProperties, TcxCustomEditViewInfo* AViewInfo) {
  return InternalGetEditSize(*this, ACanvas, AEditValue, ASizeProperties, AViewInfo, true);
}

// No look and feel means not native. Otherwise its setting has to be on and the theme has to
// support edits.
bool TcxCustomEditViewData::IsNativeStyle(TcxLookAndFeel* ALookAndFeel) {
  return ALookAndFeel && CanUseThemedDrawing(ALookAndFeel->NativeStyle(), totEdit);
}

TcxLookAndFeelKind TcxCustomEditViewData::LookAndFeelKind() {
  TcxLookAndFeel* lookAndFeel = FStyle->LookAndFeel();
  return lookAndFeel ? lookAndFeel->Kind() : lfStandard;
}

void TcxCustomEditViewData::CalculateEx(TcxCanvas& ACanvas, const RECT& ABounds, POINT P, TcxMouseButton AButton,
                                        TShiftState AShift, TcxCustomEditViewInfo& AViewInfo, bool AIsMouseEvent) {
  // Keeps the place in Left and Top and lays out around 0, 0. Bounds {30, 40, 130, 60} become {0,
  // 0, 100, 20}, and a point at 35, 45 becomes 5, 5. PaintEx and Repaint add the place again.
  AViewInfo.Left = ABounds.left;
  AViewInfo.Top = ABounds.top;
  const RECT bounds = OffsetRectBy(ABounds, ABounds.left, ABounds.top, false);
  Calculate(ACanvas, bounds, OffsetPointBy(P, ABounds.left, ABounds.top, false), AButton, AShift, AViewInfo,
            AIsMouseEvent);
}

void TcxCustomEditViewData::CalculateState(TcxCustomEditViewInfo& AViewInfo, POINT P, TcxMouseButton AButton,
                                           TShiftState AShift) {
  ContainerState = GetContainerStateAt(P, AButton, AShift);
  AViewInfo.ContainerState = ContainerState;
  // Focus counts as selected as well as the mouse. Buttons with ebtInactive transparency go by
  // this flag.
  Selected = (ContainerState & (cxStateBit(csActive) | cxStateBit(csHotTrack))) != 0;
  AViewInfo.HotState = IsDesigning || FIsInplace || !FStyle->HotTrack() ? chsNoHotTrack
                       : Selected                                       ? chsSelected
                                                                        : chsNormal;
  // The host's style for its present state replaces FStyle, so the border, colours and fonts read
  // afterwards are those of that state. It has to happen before the border style is taken.
  if (TcxEditViewHost* host = EditViewHostOf(Edit))
    if (TcxCustomEditStyle* style = host->GetEditActiveStyle()) FStyle = style;
  // A stand-alone themed editor takes the border of the base style, so its border does not change
  // from one state to another.
  AViewInfo.BorderStyle = TcxContainerBorderStyle(FIsInplace || !NativeStyle ? GetBorderStyle()
                                                                             : FStyle->BaseStyle()->BorderStyle());
}

void TcxCustomEditViewData::Calculate(TcxCanvas& ACanvas, const RECT& ABounds, POINT P, TcxMouseButton AButton,
                                      TShiftState AShift, TcxCustomEditViewInfo& AViewInfo, bool AIsMouseEvent) {
  // The shift state is cut to this mask before any test, so all steps below judge the same bits.
  AShift &= 0xFE78;
  // Read before CalculateState overwrites the border style of the last layout.
  const int previousWidth = GetStandardContainerBorderWidth(AViewInfo.BorderStyle);
  CalculateState(AViewInfo, P, AButton, AShift);
  // A border thinner than at the last layout has the state worked out again, this time starting
  // from the style that the first pass may have switched to.
  if (!FIsInplace && !NativeStyle && GetStandardContainerBorderWidth(AViewInfo.BorderStyle) < previousWidth)
    CalculateState(AViewInfo, P, AButton, AShift);
  // For an in-place editor any view but the normal one fills the cell with buttons, except in a
  // size query, where they would be stretched over the huge rectangle.
  ButtonsOnlyStyle = FIsInplace ? ABounds.right != 2147483647 && FProperties.ButtonsViewStyle() != bvsNormal
                                : FProperties.ButtonsViewStyle() == bvsButtonsOnly;

  // Set before the extents and the buttons, since GetClientExtent measures the buttons from these
  // bounds.
  Bounds = ABounds;
  AViewInfo.UpdateStyle(FStyle);
  AViewInfo.Bounds = Bounds;
  AViewInfo.Enabled = Enabled;
  AViewInfo.Focused = Focused;
  TcxEditViewHost* host = EditViewHostOf(Edit);
  AViewInfo.HasBackground = host && host->NeedsEraseBackground();
  RECT innerEditBounds{};
  AViewInfo.HasInnerEdit = host && host->GetShownInnerEditBounds(innerEditBounds);
  AViewInfo.IsContainerInnerControl = host && host->IsContainerInnerControl();
  AViewInfo.WindowHandle = WindowHandle;
  AViewInfo.IsDesigning = IsDesigning;
  AViewInfo.IsInplace = FIsInplace;
  AViewInfo.IsSelected = IsSelected;
  AViewInfo.PaintOptions = GetPaintOptions();
  AViewInfo.Edges = FStyle->Edges();
  AViewInfo.Font = FStyle->DirectAccessMode() ? FStyle->Font() : FStyle->GetVisibleFont();
  AViewInfo.Shadow = !FIsInplace && HasShadow();
  AViewInfo.Transparent = FProperties.Transparent();

  AViewInfo.NativeStyle = NativeStyle;
  // Follows CalculateState, whose container state it reads. Zero stands for an editor without a
  // theme.
  AViewInfo.NativeState = NativeStyle ? GetEditNativeState() : 0;
  AViewInfo.BorderExtent = GetBorderExtent();
  AViewInfo.BorderRect = Bounds;
  DeflateRectByMargins(AViewInfo.BorderRect, AViewInfo.BorderExtent);
  // Smaller than its border, the editor has an empty inside at the border's top left, not an inverted one.
  AViewInfo.BorderRect.right = std::max(AViewInfo.BorderRect.right, AViewInfo.BorderRect.left);
  AViewInfo.BorderRect.bottom = std::max(AViewInfo.BorderRect.bottom, AViewInfo.BorderRect.top);
  AViewInfo.ShadowRect = AViewInfo.BorderRect;
  AViewInfo.HasContentOffsets = ContentOffset.left || ContentOffset.top || ContentOffset.right || ContentOffset.bottom;
  AViewInfo.BorderWidth = AViewInfo.Painter ? AViewInfo.Painter->GetContainerBorderWidth(AViewInfo.BorderStyle)
                                            : GetStandardContainerBorderWidth(AViewInfo.BorderStyle);
  if (!FIsInplace) AViewInfo.BorderColor = GetBorderColor();
  // Colours: the style's, or the themed fill of a disabled native editor.
  AViewInfo.TextColor = FStyle->TextColor();
  TColor background = FStyle->Color();
  // The theme's colour steps in when nobody has chosen one: not the style, and not a host that
  // follows its parent. If the theme has no answer, the style's colour stays.
  if (!(host && host->UsesParentColorByDefault()) && NativeStyle && !Enabled && !FStyle->IsValueAssigned(svColor))
    if (HTHEME theme = GetThemeHandleForType(totEdit)) {
      COLORREF fill = 0;
      if (SUCCEEDED(GetThemeColor(theme, IsWinVistaOrLater ? 3 : 1, AViewInfo.NativeState, 3802, fill)))
        background = TColor(fill);
    }
  // Comes before the buttons, which copy this colour and compare it later to find out whether they
  // changed.
  AViewInfo.AssignBackgroundColor(background);

  CalculateButtonsViewInfo(ACanvas, ABounds, P, AButton, AShift, AViewInfo, AIsMouseEvent);
  // Follows the buttons because the margins are read off their bounds.
  AViewInfo.ClientExtent = GetClientExtent(ACanvas, AViewInfo);
  AViewInfo.ClientRect = ABounds;
  DeflateRectByMargins(AViewInfo.ClientRect, AViewInfo.ClientExtent);
  // An editor narrower than its margins gets an empty client area, not an inverted one.
  // ClientExtent still holds the full margins, and the size queries use those.
  AViewInfo.ClientRect.right = std::max(AViewInfo.ClientRect.right, AViewInfo.ClientRect.left);
  AViewInfo.ClientRect.bottom = std::max(AViewInfo.ClientRect.bottom, AViewInfo.ClientRect.top);
  AViewInfo.InnerEditRect = AViewInfo.HasInnerEdit ? innerEditBounds : AViewInfo.ClientRect;
  AViewInfo.PopupBorderStyle = FStyle->PopupBorderStyle();
  // Follows the layout of the buttons, because the default depends on the style of the first one.
  if (AViewInfo.PopupBorderStyle == epbsDefault && Edit)
    AViewInfo.PopupBorderStyle = DefaultPopupBorderStyle(
        FIsInplace, TcxEditBorderStyle(AViewInfo.BorderStyle), AViewInfo.ButtonCount() > 0,
        AViewInfo.ButtonCount() > 0 ? AViewInfo.Button(0).Data.Style : btsDefault, LookAndFeelKind());
}

TcxEditPopupBorderStyle TcxCustomEditViewData::DefaultPopupBorderStyle(bool AIsInplace, TcxEditBorderStyle ABorderStyle,
                                                                      bool AHasButtons,
                                                                      TcxEditButtonStyle AFirstButtonStyle,
                                                                      TcxLookAndFeelKind AKind) {
  // The tables are indexed by enumeration value, so a new or moved value needs its entry here.
  // Border style ebsFlat is 3 and gives epbsFlat; ebsSingle is 1 and gives epbsSingle.
  constexpr TcxEditPopupBorderStyle kByKind[] = {epbsFlat, epbsFrame3D, epbsSingle, epbsSingle};  // by TcxLookAndFeelKind
  constexpr TcxEditPopupBorderStyle kByBorder[] = {epbsFlat, epbsSingle, epbsSingle, epbsFlat,
                                                   epbsSingle, epbsSingle, epbsSingle};  // by TcxEditBorderStyle
  constexpr TcxLookAndFeelKind kKindByButton[] = {lfStandard, lfStandard, lfFlat,     lfFlat,
                                                  lfFlat,     lfUltraFlat, lfOffice11};  // by TcxEditButtonStyle
  if (AIsInplace) return kByKind[AKind];
  // A borderless editor with buttons takes the look of its first button, turned into a look and
  // feel kind first. The ebsNone entry of kByBorder therefore serves editors without buttons.
  if (ABorderStyle != ebsNone || !AHasButtons) return kByBorder[ABorderStyle];
  return kByKind[kKindByButton[AFirstButtonStyle]];
}

TcxContainerState TcxCustomEditViewData::GetContainerStateAt(POINT P, TcxMouseButton, TShiftState AShift) {
  // Disabled comes before everything else, and an editor being designed shows neither focus nor
  // mouse. Hot is a bit added to active or normal, so an editor can be both.
  if (!Enabled) return cxStateBit(csDisabled);
  if (IsDesigning) return cxStateBit(csNormal);
  TcxEditViewHost* host = EditViewHostOf(Edit);
  TcxContainerState state = cxStateBit((host ? host->InternalFocused() : Focused) ? csActive : csNormal);
  RECT visible = Bounds;
  if (host)
    visible = host->GetEditVisibleBounds();
  else
    DeflateRectByMargins(visible, ContentOffset);
  // With a mouse button held the editor does not become hot, unless its host has the capture and
  // the press is therefore its own.
  if (PtInRect(&visible, P) && (IsPlainMouseMove(AShift) || (host && host->HoldsMouseCapture())))
    state |= cxStateBit(csHotTrack);
  return state;
}

// The first match wins, so a focused editor under the mouse gives 2, not 5, and a read-only one
// gives 6 only when it is neither hot nor focused.
int TcxCustomEditViewData::GetEditNativeState() {
  if (!Enabled) return 4;
  if (ContainerState & cxStateBit(csHotTrack)) return 2;
  if (Focused) return 5;
  if (FProperties.ReadOnly()) return 6;
  return 1;
}

TcxEditBorderStyle TcxCustomEditViewData::GetBorderStyle() {
  if (FIsInplace) return ebsNone;
  const TcxEditBorderStyle style = FStyle->BorderStyle();
  // These two styles are single lines in a colour of their own, which GetBorderColor supplies;
  // their width is that of ebsSingle.
  return style == ebsUltraFlat || style == ebsOffice11 ? ebsSingle : style;
}

RECT TcxCustomEditViewData::GetBorderExtentByEdges(int AWidth) {
  const TcxBorders edges = FStyle->Edges();
  // Sides without an edge take no room: a width of 2 with the left and top edges alone gives {2,
  // 2, 0, 0}.
  return RECT{edges & bLeft ? AWidth : 0, edges & bTop ? AWidth : 0, edges & bRight ? AWidth : 0,
              edges & bBottom ? AWidth : 0};
}

RECT TcxCustomEditViewData::GetBorderExtent() {
  if (FIsInplace) return ContentOffset;
  RECT extent;
  // A transparent border keeps its 2 pixels even though nothing is drawn there, so the content
  // does not move when a border appears.
  if (FStyle->TransparentBorder())
    extent = RECT{2, 2, 2, 2};
  else if (!FStyle->HasBorder() || (NativeStyle && FStyle->BaseStyle()->BorderStyle() == ebsNone))
    extent = RECT{};
  else if (NativeStyle)
    extent = RECT{2, 2, 2, 2};
  else
    extent = GetBorderExtentByEdges(GetStandardContainerBorderWidth(TcxContainerBorderStyle(GetBorderStyle())));
  // Added on top of the border at the right and bottom alone, where the shadow falls.
  if (HasShadow()) {
    extent.right += cxContainerShadowWidth;
    extent.bottom += cxContainerShadowWidth;
  }
  return extent;
}

RECT TcxCustomEditViewData::GetButtonsExtent(TcxCanvas& ACanvas) {
  if (FIsInplace) return ContentOffset;
  if (!NativeStyle) return GetBorderExtent();
  const bool border = FStyle->BaseStyle()->BorderStyle() != ebsNone;
  // A themed editor's buttons keep to the margins of the theme, which need not be the 2 pixels
  // that GetBorderExtent uses for the frame.
  if (border) return ThemedContentMargins(ACanvas.Handle(), totEdit, 1, 1);
  return FStyle->TransparentBorder() ? RECT{2, 2, 2, 2} : RECT{};
}

RECT TcxCustomEditViewData::GetClientExtent(TcxCanvas& ACanvas, TcxCustomEditViewInfo& AViewInfo) {
  RECT extent = GetBorderExtent();
  if (FProperties.ButtonsViewStyle() != bvsNormal && AViewInfo.ButtonCount() > 0) {
    const RECT buttons = GetButtonsExtent(ACanvas);
    extent.left = buttons.left;
    extent.right = buttons.right;
  }
  if (HScrollBar) extent.bottom += HScrollBar->Height();
  if (VScrollBar) extent.right += VScrollBar->Width();
  // Each button pushes the margin of its side to its inner edge, and the maximum makes their order
  // irrelevant: in bounds 100 wide, a right-aligned button from 80 on gives a right margin of 20.
  // Full bounds are used, so a button that is cut off still counts with its whole width.
  for (const auto& button : AViewInfo.ButtonsInfo) {
    if (button->Data.LeftAlignment)
      extent.left = std::max<LONG>(extent.left, button->Bounds.right - Bounds.left);
    else
      extent.right = std::max<LONG>(extent.right, Bounds.right - button->Bounds.left);
  }
  return extent;
}

TColor TcxCustomEditViewData::GetBorderColor() {
  const bool highlighted = (ContainerState & cxStateBit(csActive)) ||
                           ((ContainerState & cxStateBit(csHotTrack)) && FStyle->HotTrack());
  const TcxEditBorderStyle style = FStyle->BorderStyle();
  if (style == ebsUltraFlat || style == ebsOffice11)
    return GetHotTrackBorderColor(highlighted || (IsDesigning && Enabled), style == ebsOffice11);
  return FStyle->BorderColor();
}

bool TcxCustomEditViewData::HasShadow() { return EditViewDataHasShadow(*this); }

// A style set explicitly wins. Otherwise the border decides, so ebs3D gives bts3D and ebsSingle
// gives btsHotFlat. In place, or without both border and hot tracking, there is no border to go by
// and the look and feel decides.
TcxEditButtonStyle TcxCustomEditViewData::EffectiveButtonStyle() {
  const TcxEditButtonStyle style = FStyle->ButtonStyle();
  if (style != btsDefault) return style;
  if (FIsInplace || (FStyle->BorderStyle() == ebsNone && !FStyle->HotTrack())) {
    constexpr TcxEditButtonStyle kByKind[] = {btsFlat, bts3D, btsUltraFlat, btsOffice11};  // by TcxLookAndFeelKind
    return kByKind[LookAndFeelKind()];
  }
  constexpr TcxEditButtonStyle kByBorder[] = {btsSimple, btsHotFlat, bts3D, btsFlat, bts3D, btsUltraFlat, btsOffice11};
  return kByBorder[FStyle->BorderStyle()];
}

void TcxCustomEditViewData::CalculateButtonsViewInfo(TcxCanvas& ACanvas, const RECT& ABounds, POINT P,
                                                     TcxMouseButton AButton, TShiftState AShift,
                                                     TcxCustomEditViewInfo& AViewInfo, bool AIsMouseEvent) {
  const bool active = ContainerState & cxStateBit(csActive), hot = ContainerState & cxStateBit(csHotTrack);
  const TcxEditButtonTransparency transparency = FStyle->ButtonTransparency();
  // ebtHideInactive wants focus, while ebtHideUnselected is content with the mouse. Hidden buttons
  // get no view info at all, so the client area takes over their room.
  const bool hidden = ButtonVisibleCount == 0 || (!active && transparency == ebtHideInactive) ||
                      (!active && !hot && transparency == ebtHideUnselected);
  AViewInfo.SetButtonCount(hidden ? 0 : ButtonVisibleCount);
  AViewInfo.IsButtonReallyPressed = false;
  // Read before the reset below. It lets a button that was held down stay pressed, and counts for
  // mouse events alone.
  const int previousPressed = AIsMouseEvent ? AViewInfo.PressedButton : -1;
  AViewInfo.PressedButton = AViewInfo.SelectedButton = -1;
  FLeftSideLeftmostButtonIndex = FLeftSideRightmostButtonIndex = -1;
  FRightSideLeftmostButtonIndex = FRightSideRightmostButtonIndex = -1;
  AViewInfo.HasTextButtons = false;
  if (hidden) return;

  TcxEditButtons& buttons = FProperties.Buttons();
  RECT r = ABounds;
  const bool comboFirst = buttons.Count() == 1 && buttons.Items(0)->Kind() == bkDown;
  // A stand-alone themed editor whose single button is a down button lets it reach the outer edge
  // from Vista on; all others keep their buttons inside the border.
  if (FIsInplace || !NativeStyle || !comboFirst || !IsWinVistaOrLater) DeflateRectByMargins(r, GetButtonsExtent(ACanvas));
  const int width = r.right - r.left;
  int visibleIndex = ButtonVisibleCount;
  // Runs from the last button to the first and takes each from the edge of its side, so the last
  // right-aligned button ends up at the far right. The visible index counts down with it: of three
  // buttons with the middle one hidden, the third gets 1 and the first gets 0.
  for (int i = buttons.Count() - 1; i >= 0 && visibleIndex > 0; --i) {
    // A windowless layout goes on after a handler changed the buttons: only with what is still there.
    if (i >= buttons.Count() || visibleIndex > AViewInfo.ButtonCount()) break;
    TcxEditButton* button = buttons.Items(i);
    if (!button->Visible()) continue;
    --visibleIndex;
    // The font is prepared once, for the first caption met, and serves the others as well.
    if (button->Kind() == bkText && !AViewInfo.HasTextButtons) {
      ACanvas.Font().Assign(*FStyle->GetVisibleFont());
      AViewInfo.PrepareCanvasFont(ACanvas);
      AViewInfo.HasTextButtons = true;
    }
    TcxEditButtonViewInfo& info = AViewInfo.Button(visibleIndex);
    // Links the view info to its button. The two indexes differ as soon as a button before it is
    // hidden.
    info.ButtonIndex = i;
    info.Data.Style = EffectiveButtonStyle();
    CalculateButtonViewInfo(ACanvas, AViewInfo, visibleIndex, r);
  }
  // Compares the room before and after the loop to learn what is left to share out.
  CheckButtonsOnly(AViewInfo, width, std::max<LONG>(r.right - r.left, 0));
  // Follows the stretching, since the states test the mouse against the final bounds.
  CalculateButtonStates(AViewInfo, P, AButton, AShift, previousPressed);

  const auto setEdge = [&](int AIndex, bool TcxEditButtonViewInfoData::*AEdge) {
    if (AIndex >= 0) AViewInfo.Button(AIndex).Data.*AEdge = true;
  };
  const bool leftSide = FLeftSideLeftmostButtonIndex >= 0, rightSide = FRightSideRightmostButtonIndex >= 0;
  setEdge(FLeftSideLeftmostButtonIndex, &TcxEditButtonViewInfoData::Leftmost);
  // When the buttons fill the whole editor, the two groups meet in the middle. Their inner ends
  // are then no ends of the row and get no flag.
  if (!(ButtonsOnlyStyle && rightSide)) setEdge(FLeftSideRightmostButtonIndex, &TcxEditButtonViewInfoData::Rightmost);
  if (!(ButtonsOnlyStyle && leftSide)) setEdge(FRightSideLeftmostButtonIndex, &TcxEditButtonViewInfoData::Leftmost);
  setEdge(FRightSideRightmostButtonIndex, &TcxEditButtonViewInfoData::Rightmost);
  // Cleared last: the stretching and the edge flags above still need to know the sides. From here
  // on the row counts as one right-aligned group.
  if (ButtonsOnlyStyle)
    for (const auto& info : AViewInfo.ButtonsInfo) info->Data.LeftAlignment = false;
}

void TcxCustomEditViewData::CalculateButtonViewInfo(TcxCanvas& ACanvas, TcxCustomEditViewInfo& AViewInfo, int AIndex,
                                                    RECT& AButtonsRect) {
  TcxEditButtonViewInfo& info = AViewInfo.Button(AIndex);
  TcxEditButton* button = FProperties.Buttons().Items(info.ButtonIndex);
  TcxEditButtonViewInfoData& data = info.Data;
  // Depends on all buttons, not just the visible ones: a down button beside a hidden one is drawn
  // as a plain button.
  data.ComboBoxStyle = FProperties.Buttons().Count() == 1 && button->Kind() == bkDown;
  data.UseSkins = false;
  data.Kind = button->Kind();
  if (data.Kind == bkText) {
    data.Caption = button->Caption();
    data.TextColor = button->TextColor();
    data.VisibleCaption = button->VisibleCaption();
  }
  data.ContentAlignment = button->ContentAlignment();
  data.Default = button->Default();
  info.Images = FProperties.Images();
  info.ImageIndex = button->ImageIndex();
  info.Glyph = button->HasGlyph() ? button->Glyph() : nullptr;
  info.HasBackground = AViewInfo.HasBackground;
  data.Gradient = FStyle->GradientButtons();
  data.Hint = button->Hint();
  data.ActionLink = button->ActionLink();
  if (data.ActionLink) {
    // The handler works on a local copy. It may remove the button's view info, and data would then
    // refer to an object that is gone; the text is stored after the check.
    WideString hint = data.Hint;
    if (!AskKeepingButtons(AViewInfo, info.ButtonIndex, [&] { data.ActionLink->PrepareHint(hint); })) return;
    data.Hint = hint;
  }
  data.IsInplace = FIsInplace;
  data.LeftAlignment = button->LeftAlignment();
  // Clears the marks of the last layout; CalculateButtonsViewInfo sets them again once all buttons
  // have their place.
  data.Leftmost = data.Rightmost = false;
  data.NativeStyle = AViewInfo.NativeStyle;
  info.Stretchable = button->Stretchable();
  info.Width = button->Width();
  // Zero means no fixed width. The handler may supply one, and if it stays zero GetEditButtonWidth
  // measures the content.
  if (info.Width == 0) {
    int width = 0;
    if (OnGetDefaultButtonWidth) CallHandler(OnGetDefaultButtonWidth, this, AIndex, width);
    info.Width = width;
  }
  const TcxEditButtonTransparency transparency = FStyle->ButtonTransparency();
  data.Transparent = transparency == ebtAlways || (transparency == ebtInactive && !Selected);
  data.BackgroundColor = AViewInfo.BackgroundColor();
  CalculateButtonBounds(ACanvas, AViewInfo, AIndex, AButtonsRect);
}

void TcxCustomEditViewData::CalculateButtonBounds(TcxCanvas& ACanvas, TcxCustomEditViewInfo& AViewInfo, int AIndex,
                                                  RECT& AButtonsRect) {
  TcxEditButtonViewInfo& info = AViewInfo.Button(AIndex);
  RECT& r = AButtonsRect;
  // No room is left for this button. It gets empty bounds and does not become an end of its side.
  if (IsEmptyRect(r)) {
    info.Bounds = info.VisibleBounds = RECT{};
    return;
  }
  const int w = GetEditButtonWidth(ACanvas, info);
  // Bounds keep the full width while VisibleBounds stop at the room there is. With {2, 2, 12, 18}
  // left and a width of 17, a right-aligned button gets the bounds {-5, 2, 12, 18} and shows {2,
  // 2, 12, 18}.
  const int visible = std::min<int>(w, r.right - r.left);
  if (info.Data.LeftAlignment) {
    info.Bounds = RECT{r.left, r.top, r.left + w, r.bottom};
    info.VisibleBounds = RECT{r.left, r.top, r.left + visible, r.bottom};
    r.left += visible;
    // The first button placed on a side is its outermost. Each later one lies further in and takes
    // over the inner mark.
    if (FLeftSideLeftmostButtonIndex < 0) FLeftSideLeftmostButtonIndex = AIndex;
    FLeftSideRightmostButtonIndex = AIndex;
  } else {
    info.Bounds = RECT{r.right - w, r.top, r.right, r.bottom};
    info.VisibleBounds = RECT{r.right - visible, r.top, r.right, r.bottom};
    r.right -= visible;
    if (FRightSideRightmostButtonIndex < 0) FRightSideRightmostButtonIndex = AIndex;
    FRightSideLeftmostButtonIndex = AIndex;
  }
}

template <class F>
bool TcxCustomEditViewData::AskKeepingButtons(TcxCustomEditViewInfo& AViewInfo, int AButtonIndex, F&& AAsk) {
  // The handler may delete or clear the buttons, or lay the editor out anew:
  // inside the editor's layout walk that ends this layout before it touches a
  // button or its view info again; a windowless layout stops the step.
  const TcxEditButtons& buttons = FProperties.Buttons();
  const int count = buttons.Count(), infos = AViewInfo.ButtonCount();
  const TcxEditButton* button = buttons.Items(AButtonIndex);
  const auto kept = [&] {
    // The count is compared first, because AButtonIndex is known to be a valid index only while it
    // is unchanged.
    return buttons.Count() == count && buttons.Items(AButtonIndex) == button && AViewInfo.ButtonCount() == infos;
  };
  const auto ask = [&] {
    AAsk();
    if (Walks && !kept()) Walks->Freed();
  };
  if (Walks)
    Walks->Raise(ask);
  else
    ask();
  // Asked again for a layout without Walks, where the caller has to return on false before it uses
  // its references.
  return kept();
}

void TcxCustomEditViewData::CalculateButtonStates(TcxCustomEditViewInfo& AViewInfo, POINT P, TcxMouseButton AButton,
                                                  TShiftState AShift, int APrevPressed) {
  TcxEditViewHost* host = EditViewHostOf(Edit);
  for (int i = 0; i < AViewInfo.ButtonCount(); ++i) {
    TcxEditButtonViewInfo& info = AViewInfo.Button(i);
    // Read before the new state is stored; it tells a press that goes on from one that slides in
    // from elsewhere.
    const TcxEditButtonState previous = info.Data.State;
    TcxEditButtonState state = ebsNormal;
    const bool forced = IsButtonForcedPressed(i);
    // Comes before the forced press, so a disabled button is not shown pressed.
    if (!Enabled || !FProperties.Buttons().Items(info.ButtonIndex)->Enabled()) {
      state = ebsDisabled;
    } else if (forced || (!IsDesigning && PtInRect(&info.VisibleBounds, P))) {
      // The mouse comes back, left button still down, to the button that holds the capture: it
      // counts as pressed again although its last state was normal.
      const bool capture = host && AButton == cxmbNone && (AShift & ssLeft) && previous == ebsNormal &&
                           i == host->CaptureButtonVisibleIndex();
      const bool leftDown = AButton == cxmbLeft && IsLeftButtonOnly(AShift, true);
      const bool stillDown = previous == ebsPressed && (AShift & ssLeft);
      // Records the press itself. It is set even where AllowsButtonPress then keeps the button
      // from looking pressed.
      if (forced || leftDown || stillDown || capture) AViewInfo.IsButtonReallyPressed = true;
      // A mere move selects. Pressed needs a forced state, a returning capture, a new left press
      // that is allowed, or a press that goes on; a left button dragged in from outside meets none
      // of these and leaves the state normal.
      if (!forced && IsPlainMouseMove(AShift) && !capture) {
        state = ebsSelected;
        AViewInfo.SelectedButton = i;
      } else if (forced || (capture && AllowsButtonPress()) ||
                 (IsLeftButtonOnly(AShift, true) && ((AButton == cxmbLeft && AllowsButtonPress()) || APrevPressed == i)) ||
                 stillDown) {
        state = ebsPressed;
        AViewInfo.PressedButton = i;
      }
    }
    // The handler has the last word on the state, and the themed values are derived after it so
    // that both agree. If the buttons changed meanwhile, info may be gone and the method stops.
    if (AViewInfo.OnGetButtonState &&
        !AskKeepingButtons(AViewInfo, info.ButtonIndex,
                           [&] { CallHandler(AViewInfo.OnGetButtonState, &AViewInfo, i, state); }))
      return;
    info.Data.State = state;
    CalculateButtonNativeInfo(info);
  }
}

void TcxCustomEditViewData::CalculateButtonNativeInfo(TcxEditButtonViewInfo& AButton) {
  TcxEditButtonViewInfoData& data = AButton.Data;
  const TdxThemedObjectType type = data.ComboBoxStyle ? totComboBox : totButton;
  HTHEME theme = data.NativeStyle ? GetThemeHandleForType(type) : nullptr;
  // Part 0 together with state 0 marks a button without a theme; the drawing methods test the
  // state and then use the ordinary look.
  data.NativePart = 0;
  if (theme) data.NativePart = data.ComboBoxStyle && !FIsInplace && IsWinVistaOrLater ? (data.LeftAlignment ? 7 : 6) : 1;
  constexpr int kNativeStates[] = {4, 1, 3, 2};  // by TcxEditButtonState
  data.NativeState = data.NativePart ? kNativeStates[data.State] : 0;
  data.BackgroundPartiallyTransparent =
      data.NativePart && IsThemeBackgroundPartiallyTransparent(theme, data.NativePart, data.NativeState);
}

// Spreads the width that the buttons left over among them, in proportion to their widths, so that
// the row fills the editor.
void TcxCustomEditViewData::CheckButtonsOnly(TcxCustomEditViewInfo& AViewInfo, int APrevWidth, int ARestWidth) {
  if (!ButtonsOnlyStyle || ARestWidth <= 0) return;
  const int count = AViewInfo.ButtonCount();
  const auto stretching = [&](int I) { return AViewInfo.Button(I).Stretchable && !IgnoreButtonWhileStretching(I); };
  bool any = false;
  int total = 0;
  for (int i = 0; i < count; ++i)
    if (stretching(i)) {
      any = true;
      total += AViewInfo.Button(i).Bounds.right - AViewInfo.Button(i).Bounds.left;
    }
  // If no button stretches, all of them share. Their total is then the width they took from the
  // row.
  if (!any) total = APrevWidth - ARestWidth;
  if (total <= 0) return;  // nothing to share the width by
  // The last one processed (the first stretching one) takes what remains.
  int last = -1;
  // Leaves last at the lowest index that takes part, which is the one the loop below reaches at
  // the end.
  for (int i = count - 1; i >= 0; --i)
    if (!any || stretching(i)) last = i;
  int rest = ARestWidth;
  for (int i = count - 1; i >= 0; --i) {
    if (any && !stretching(i)) continue;
    TcxEditButtonViewInfo& button = AViewInfo.Button(i);
    const int width = button.Bounds.right - button.Bounds.left;
    // With 50 to share between widths of 17 and 34, the second gets 34 * 50 / 51 = 33 and the
    // first the remaining 17, so no pixel is lost to rounding. The product is taken in 64 bits
    // because the width to share can be huge.
    const int extra = i == last ? rest : int(int64_t(width) * ARestWidth / total);
    rest -= extra;
    // A left-aligned button grows to the right and pushes those beyond its old right edge along by
    // the same amount, which keeps the row free of gaps and overlaps.
    if (button.Data.LeftAlignment) {
      const LONG oldRight = button.Bounds.right;
      for (int j = 0; j < count; ++j) {
        TcxEditButtonViewInfo& other = AViewInfo.Button(j);
        if (j != i && other.Data.LeftAlignment && other.Bounds.left >= oldRight) {
          OffsetRect(&other.Bounds, extra, 0);
          OffsetRect(&other.VisibleBounds, extra, 0);
        }
      }
      button.Bounds.right += extra;
      button.VisibleBounds.right += extra;
    } else {
      // The mirror image: a right-aligned button keeps its right edge, grows to the left and
      // pushes the buttons there further left.
      const LONG oldLeft = button.Bounds.left;
      for (int j = 0; j < count; ++j) {
        TcxEditButtonViewInfo& other = AViewInfo.Button(j);
        if (j != i && !other.Data.LeftAlignment && other.Bounds.right <= oldLeft) {
          OffsetRect(&other.Bounds, -extra, 0);
          OffsetRect(&other.VisibleBounds, -extra, 0);
        }
      }
      button.Bounds.left -= extra;
      button.VisibleBounds.left -= extra;
    }
  }
}

}  // namespace tvk
