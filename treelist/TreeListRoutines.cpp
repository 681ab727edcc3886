/*
 * Draws the parts of a tree list (tree buttons, sort marks, header, cell, preview and footer
 * pieces) with plain GDI calls, runs its scroll timers, and owns the resources these share.
 * TreeListUnitStartup registers the cursors, loads the texts and creates the work bitmap and
 * screen context; TreeListUnitShutdown releases them. The timer callbacks find their tree from the
 * window and take direction and timer ids from the one TTreeListUnitState. Buffered drawing runs
 * through DrawBuffered, which paints straight into a metafile and otherwise lets DrawShownPart
 * paint on a bitmap and copy the visible part.
 */
#include "TreeListRoutines.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <memory>

#include "Application.h"
#include "Forms.h"
#include "Maths.h"
#include "ModuleInit.h"
#include "ResStrings.h"
#include "TreeListResources.h"
#include "dxUtils.h"

namespace tvk {

namespace {

// The order here is the order of the images in the list GetIndicatorImages builds, so moving a
// name changes the index its picture is drawn by.
constexpr std::array<const wchar_t*, 5> kIndicatorBitmaps = {L"DXGRID_ARROW", L"DXGRID_EDIT", L"DXGRID_INSERT",
                                                              L"DXGRID_MULTIDOT", L"DXGRID_MULTIARROW"};

struct TCursorRow {
  const wchar_t* Resource;
  TCursor Id;
};
// Start-up registers each row and shut-down clears the same rows, so a cursor added here is
// covered at both ends.
constexpr std::array<TCursorRow, 10> kCursors = {{
    {L"DXTLDELETECURSOR", crdxTreeListDeleteCursor},
    {L"DXTL_FULLSCROLLCURSOR", crdxTreeListFullScroll},
    {L"DXTL_HORSCROLLCURSOR", crdxTreeListHorScroll},
    {L"DXTL_VERSCROLLCURSOR", crdxTreeListVerScroll},
    {L"DXTL_UPSCROLLCURSOR", crdxTreeListUpScroll},
    {L"DXTL_RIGHTSCROLLCURSOR", crdxTreeListRightScroll},
    {L"DXTL_DOWNSCROLLCURSOR", crdxTreeListDownScroll},
    {L"DXTL_LEFTSCROLLCURSOR", crdxTreeListLeftScroll},
    {L"DXTL_DRAGCOPY", crdxTreeListDragCopy},
    {L"DXTL_MULTIDRAGCOPY", crdxTreeListMultiDragCopy},
}};

constexpr int kHorzScrollStep = 32;

int gStartCount = 0;
// Stays null until GetIndicatorImages is first asked for it.
std::unique_ptr<TImageList> gIndicatorImages;
std::unique_ptr<TBitmap> gWorkBitmap;

// The screen context of the unit, released when the unit shuts down.
struct TScreenDC {
  HDC Handle = nullptr;
  // Release nulls the handle, so running it at unit shutdown and again from this destructor frees
  // the context once.
  ~TScreenDC() { Release(); }
  void Release() {
    if (Handle) ReleaseDC(nullptr, Handle);
    Handle = nullptr;
  }
} gScreenDC;

WideString LoadText(UINT identifier) {
  TResStringRec rec(identifier);
  return LoadResString(&rec);
}

void FillSolid(HDC dc, const RECT& r, COLORREF color) {
  const TGdiObject brush(CreateSolidBrush(color));
  FillRect(dc, &r, brush);
}

// The tree list of a timer's window, or null.
TCustomdxTreeList* TreeListOf(HWND window) {
  // The cast also gives null when the window belongs to another kind of control; the timer
  // callbacks then stop their timer.
  return dynamic_cast<TCustomdxTreeList*>(TWinControl::FindControl(window));
}

// An id of -1 means no timer is running. Resetting the caller's id here makes a second stop
// harmless.
void StopTimer(HWND window, INT_PTR& id) {
  if (id != -1) KillTimer(window, UINT_PTR(id));
  id = -1;
}

}  // namespace

TTreeListUnitState& TreeListUnitState() {
  static TTreeListUnitState state;
  return state;
}

// Builds the list on the first call and returns the same one afterwards. The caller gets a plain
// pointer; the list stays owned here and is gone after shutdown.
TImageList* GetIndicatorImages() {
  if (!gIndicatorImages) {
    TBitmap bitmap;
    bitmap.LoadFromResourceName(ClassLibraryInstance(), kIndicatorBitmaps[0]);
    auto images = std::make_unique<TImageList>(nullptr);
    // The first bitmap sets the image size for the whole list, so the other bitmaps have to match
    // it.
    images->SetSize(bitmap.Width(), bitmap.Height());
    images->AddMasked(bitmap, clWhite);
    for (std::size_t i = 1; i < kIndicatorBitmaps.size(); ++i) {
      bitmap.LoadFromResourceName(ClassLibraryInstance(), kIndicatorBitmaps[i]);
      images->AddMasked(bitmap, clWhite);
    }
    // Stored only once every bitmap is in. If a load throws, the global stays null and the next
    // call starts again instead of finding a half-filled list.
    gIndicatorImages = std::move(images);
  }
  return gIndicatorImages.get();
}

// Null before start-up and after shut-down. Everyone who asks shares this one bitmap, so its
// contents last only until the next user draws on it.
TBitmap* TreeListWorkBitmap() { return gWorkBitmap.get(); }
HDC TreeListScreenDC() { return gScreenDC.Handle; }

void DrawImageCentered(TCanvas& canvas, const RECT& rect, TCustomImageList* images, int index) {
  if (!images || index < 0 || index >= images->Count()) return;
  // Centred, a pixel left over going to the left and above.
  const int x = CenteredStart(rect.left, rect.right, images->Width() - 1);
  const int y = CenteredStart(rect.top, rect.bottom, images->Height() - 1);
  images->Draw(canvas, x, y, index, true);
}

// ---- timers

void CALLBACK HorzScrollTimer(HWND window, UINT, UINT_PTR, DWORD) {
  TCustomdxTreeList* tree = TreeListOf(window);
  CallGuarded(tree, [&] {
    TTreeListUnitState& state = TreeListUnitState();
    // Called before State is read, so the test below sees the state this call leaves behind.
    if (tree) tree->EndGoneOutsideDrag();
    TdxTreeListState s = tree ? tree->State() : tsNormal;
    // The timer ends itself: once no column, node or band is dragged and there is no drag object,
    // the next tick stops it.
    if (!tree || (s != tsColumnDragging && s != tsNodeDragging && s != tsBandDragging && !tree->FDragObject)) {
      StopTimer(window, state.HorzScrollTimerId);
      return;
    }
    tree->AutoScrollSteps().Step(*tree, [&] {
      RECT area;
      tree->GetScrollingArea(area);
      int visible = int(area.right - area.left);
      int left = tree->LeftCoord();
      // The right limit is the scrolling width less the visible width: with 500 and 200, scrolling
      // right goes on while LeftCoord is below 300. In the other direction it ends at 0.
      if (state.ScrollLeft && left > 0) {
        tree->SetLeftCoord(left - kHorzScrollStep);
      } else if (!state.ScrollLeft && left < tree->GetScrollingWidth() - visible) {
        tree->SetLeftCoord(left + kHorzScrollStep);
      } else {
        StopTimer(window, state.HorzScrollTimerId);  // at the end: nothing left to scroll
        return;
      }
      tree->UpdateNow();
    });
  });
}

void CALLBACK VertScrollTimer(HWND window, UINT, UINT_PTR, DWORD) {
  TCustomdxTreeList* tree = TreeListOf(window);
  CallGuarded(tree, [&] {
    TTreeListUnitState& state = TreeListUnitState();
    if (tree) tree->EndGoneOutsideDrag();
    if (!tree || (tree->State() != tsNodeDragging && !tree->FDragObject)) {
      StopTimer(window, state.VertScrollTimerId);
      return;
    }
    POINT p;
    GetCursorPos(&p);
    // With the pointer over another window this tick does nothing, but the timer keeps running, so
    // scrolling resumes when the pointer comes back.
    if (WindowFromPoint(p) != window) return;
    tree->AutoScrollSteps().Step(*tree, [&] {
      // Scrolls by moving the focus one row per step, not by shifting the view directly.
      tree->SetFocusedNumber(tree->FocusedNumber() + (state.ScrollUp ? -1 : 1));
      tree->UpdateNow();
    });
  });
}

void CALLBACK MouseSelectScrollTimer(HWND window, UINT, UINT_PTR, DWORD) {
  TCustomdxTreeList* tree = TreeListOf(window);
  CallGuarded(tree, [&] {
    TTreeListUnitState& state = TreeListUnitState();
    if (!tree || tree->State() != tsNodeDown) {
      // Drag selection uses the same id as VertScrollTimer, so the state tracks one vertical timer
      // at a time, whichever of the two callbacks it runs.
      StopTimer(window, state.VertScrollTimerId);
      return;
    }
    tree->AutoScrollSteps().Step(
        *tree, [&] { tree->SetFocusedNumber(tree->FocusedNumber() + (state.ScrollUp ? -1 : 1)); });
  });
}

// ---- drawing

void DrawTreeButton(TCanvas& canvas, const RECT& rect, int centerY, HBRUSH brush, bool collapsed) {
  HDC dc = canvas.Handle();
  const int left = CenteredStart(rect.left, rect.right, 9);
  // Puts centerY on the middle row of the 9 pixel box: for centerY 20 the box covers rows 16 to 24
  // and the bar lies on row 20.
  const int top = centerY - 4;
  RECT box{left, top, left + 9, top + 9};
  FrameRect(dc, &box, GetSysColorBrush(COLOR_GRAYTEXT));
  // A null brush falls back to the window text colour. Only the plus or minus uses it; the frame
  // stays grey.
  HBRUSH ink = brush ? brush : GetSysColorBrush(COLOR_WINDOWTEXT);
  RECT bar{left + 2, top + 4, left + 7, top + 5};
  FillRect(dc, &bar, ink);
  // The upright turns the minus into a plus. It crosses the bar at its middle pixel, left + 4, and
  // is 5 pixels long like the bar.
  if (collapsed) {
    RECT upright{left + 4, top + 2, left + 5, top + 7};
    FillRect(dc, &upright, ink);
  }
}

void DrawFlatTreeButton(HDC dc, const RECT& rect, bool collapsed) {
  const int left = CenteredStart(rect.left, rect.right, 11);
  const int top = CenteredStart(rect.top, rect.bottom, 11);
  // An odd size of 11 gives the sign a true middle: the bar takes columns 3 to 7 on row 5, the
  // upright rows 3 to 7 in column 5.
  RECT box{left, top, left + 11, top + 11};
  FillRect(dc, &box, GetSysColorBrush(COLOR_WINDOW));
  FrameRect(dc, &box, GetSysColorBrush(COLOR_3DDKSHADOW));
  HBRUSH ink = GetSysColorBrush(COLOR_WINDOWTEXT);
  RECT bar{left + 3, top + 5, left + 8, top + 6};
  FillRect(dc, &bar, ink);
  if (collapsed) {
    RECT upright{left + 5, top + 3, left + 6, top + 8};
    FillRect(dc, &upright, ink);
  }
}

void DrawSortMark(HDC dc, const RECT& rect, bool up) {
  constexpr int kWidth = 8, kHeight = 7;
  const int x = CenteredStart(rect.left, rect.right, kWidth);
  const int y = CenteredStart(rect.top, rect.bottom, kHeight);
  const TGdiObject shadow(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW)));
  const TGdiObject light(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT)));
  HGDIOBJ old = SelectObject(dc, shadow.Get());
  // Both shapes are 8 wide and 7 high. Pointing up, the shadow runs from (3,0) to (0,6), then the
  // light pen follows the base to (7,6) and climbs to (4,0), offsets being from x and y.
  if (up) {
    // Lit from the top left: the side facing it in shadow, the others lit.
    POINT left[] = {{x + kWidth / 2 - 1, y}, {x, y + kHeight - 1}};
    Polyline(dc, left, 2);
    SelectObject(dc, light.Get());
    POINT rest[] = {{x, y + kHeight - 1}, {x + kWidth - 1, y + kHeight - 1}, {x + kWidth / 2, y}};
    Polyline(dc, rest, 3);
  } else {
    POINT top[] = {{x + kWidth - 1, y}, {x, y}, {x + kWidth / 2 - 1, y + kHeight - 1}};
    Polyline(dc, top, 3);
    SelectObject(dc, light.Get());
    POINT right[] = {{x + kWidth / 2, y + kHeight - 1}, {x + kWidth - 1, y}};
    Polyline(dc, right, 2);
  }
  // The old pen has to go back before the two pens above leave scope, as GDI does not delete a pen
  // that is still selected.
  SelectObject(dc, old);
}

void DrawDropDownGlyph(HDC dc, const RECT& rect, int state) {
  RECT box = rect;
  FrameRect(dc, &box, GetSysColorBrush(COLOR_BTNSHADOW));
  InflateRect(&box, -1, -1);
  // State is a set of bits, tested in order: 4 wins over 2 for the face, and either of them turns
  // the arrow to the window colour, so the blue of bit 8 shows only without them.
  int face = (state & 4) ? COLOR_BTNTEXT : (state & 2) ? COLOR_BTNSHADOW : COLOR_BTNFACE;
  FillRect(dc, &box, GetSysColorBrush(face));
  COLORREF ink = (state & 6) ? GetSysColor(COLOR_WINDOW) : (state & 8) ? RGB(0, 0, 255) : GetSysColor(COLOR_BTNTEXT);
  // Half the box's width, made odd, within an int however wide the box; none for an inverted box.
  const std::int64_t half = (std::int64_t(rect.right) - rect.left + 1) / 2;
  if (half < 0) return;
  // A box 15 wide gives half 8, made odd 9, and a height of 5. The rows below are then 9, 7, 5, 3
  // and 1 pixels wide, ending in a point.
  const int width = ClampSize(half | 1, 1, INT_MAX);
  const int height = width / 2 + 1;
  const std::int64_t x = CenteredStart(rect.left, rect.right, width);
  const std::int64_t y = CenteredStart(rect.top, rect.bottom, height);
  // Only the rows that show: a box as tall as sizes go has too many to walk.
  RECT shown{};
  if (!ShownBox(dc, shown)) return;
  const TStepSpan rows = StepsWithin(y, 1, 1, height, shown.top, shown.bottom);
  for (std::int64_t row = rows.From; row < rows.To; ++row) {
    const RECT line{ClampSize(x + row, INT_MIN, INT_MAX), int(y + row), ClampSize(x + width - row, INT_MIN, INT_MAX),
                    int(y + row + 1)};
    FillSolid(dc, line, ink);
  }
}

// Draws the border and background and shrinks rect to what is left for content; callers go on with
// the shrunken rect. BF_ADJUST does the shrinking while the edges are drawn.
void DrawHeaderFrame(HDC dc, RECT& rect, HBRUSH brush, TdxLookAndFeel look, int kind, bool pushed) {
  if (look == lfStandard) {
    DrawEdge(dc, &rect, BDR_RAISEDOUTER, BF_RIGHT | BF_BOTTOM | BF_ADJUST);
    if (!pushed) {
      DrawEdge(dc, &rect, BDR_RAISEDINNER, BF_RIGHT | BF_BOTTOM | BF_ADJUST);
      DrawEdge(dc, &rect, BDR_RAISEDINNER, BF_LEFT | BF_TOP | BF_ADJUST);
    } else {
      DrawEdge(dc, &rect, BDR_SUNKENOUTER, BF_LEFT | BF_TOP | BF_ADJUST);
    }
    FillRect(dc, &rect, brush);
    return;
  }
  // Kinds 1 to 3 fill first and draw edges over the fill, on copies of rect without BF_ADJUST. The
  // right line of kind 1 reaches from the top to one pixel above the bottom; kinds 2 and 3 leave 2
  // pixels free at both ends.
  if (kind >= 1 && kind <= 3) {
    FillRect(dc, &rect, brush);
    RECT line = rect;
    if (look == lfUltraFlat) {
      DrawEdge(dc, &line, BDR_SUNKENOUTER, BF_TOP | BF_BOTTOM | BF_FLAT);
    } else {
      DrawEdge(dc, &line, BDR_RAISEDINNER, BF_TOP | BF_BOTTOM);
      int inset = kind == 2 ? 1 : 2;
      RECT left{rect.left, rect.top + inset, rect.right, rect.bottom - inset};
      DrawEdge(dc, &left, BDR_RAISEDINNER, BF_LEFT);
    }
    RECT right = rect;
    if (kind == 1) {
      right.bottom -= 1;
    } else {
      right.top += 2;
      right.bottom -= 2;
    }
    DrawEdge(dc, &right, BDR_RAISEDINNER, BF_RIGHT | (look == lfUltraFlat ? BF_FLAT : 0));
    // The edges above did not touch rect, so the room they take is removed here by hand.
    InflateRect(&rect, -2, -1);
    return;
  }
  if (look == lfUltraFlat) {
    FrameRect(dc, &rect, GetSysColorBrush(COLOR_BTNSHADOW));
    InflateRect(&rect, -1, -1);
  } else {
    DrawEdge(dc, &rect, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
  }
  FillRect(dc, &rect, brush);
  InflateRect(&rect, -1, 0);
}

void DrawHeaderButton(HDC dc, RECT& rect, HBRUSH brush, TdxLookAndFeel look, int kind, bool pushed) {
  // Kept because DrawHeaderFrame shrinks rect, while the inversion for a pushed button has to
  // cover the whole cell, border included.
  RECT cell = rect;
  DrawHeaderFrame(dc, rect, brush, look, kind, pushed);
  if (look != lfStandard && pushed) InvertRect(dc, &cell);
}

void DrawHeaderCell(HDC dc, RECT rect, HBRUSH brush, int dropDownState, TdxLookAndFeel look, int kind,
                    TBitmap* glyph, TdxTreeListColumnSort sorted, TAlignment alignment, bool multiLine,
                    bool pushed, const WideString& text) {
  RECT cell = rect;
  // Rect is a copy here, so the shrinking does not reach the caller. A pushed cell in a look other
  // than lfStandard is not inverted here; DrawHeaderCellBuffered does that.
  DrawHeaderFrame(dc, rect, brush, look, kind, pushed);
  RECT area = rect;
  if (look == lfStandard && pushed) {
    // Moves left and top by 3 and then takes the 3 back from right and bottom, so the content
    // shifts inward without running over the border.
    OffsetRect(&area, 3, 3);
    area.bottom -= 3;
    area.right -= 3;
  } else {
    InflateRect(&area, -1, -1);
  }
  area.bottom -= 1;
  // The parts are cut from the right in turn, each only if it fits. An area from 0 to 60 gives the
  // button 45 to 60, the sort mark 29 to 45, and leaves 0 to 29 for glyph and text.
  if (dropDownState != 0 && area.right - area.left > 14) {
    RECT button{area.right - 15, area.top, area.right, area.bottom};
    DrawDropDownGlyph(dc, button, dropDownState);
    area.right -= 15;
  }
  if (sorted != csNone && area.right - area.left > 15) {
    RECT mark{area.right - 16, area.top, area.right, area.bottom};
    DrawSortMark(dc, mark, sorted == csUp);
    area.right -= 16;
  }
  if (glyph && !glyph->Empty()) {
    TCanvas canvas;
    // The canvas only borrows the context, and is detached again before it goes out of scope.
    canvas.SetHandle(dc);
    RECT place{area.left, (area.top + area.bottom - glyph->Height()) / 2, area.left + glyph->Width(), 0};
    place.bottom = place.top + glyph->Height();
    glyph->Draw(canvas, place);
    canvas.SetHandle(nullptr);
    area.left += glyph->Width();
  }
  UINT flags = multiLine ? DT_NOPREFIX | DT_EXPANDTABS | DT_WORDBREAK
                         : DT_END_ELLIPSIS | DT_NOPREFIX | DT_EXPANDTABS | DT_SINGLELINE | DT_VCENTER;
  flags |= alignment == TAlignment::taRightJustify ? DT_RIGHT : alignment == TAlignment::taCenter ? DT_CENTER : DT_LEFT;
  if (!multiLine) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
    // Text that fits the width is drawn without clipping; wider text keeps the clipping and gets
    // the ellipsis.
    if (size.cx <= area.right - area.left) flags |= DT_NOCLIP;
  }
  int oldMode = SetBkMode(dc, TRANSPARENT);
  DrawTextW(dc, text.c_str(), int(text.size()), &area, flags);
  SetBkMode(dc, oldMode);
  (void)cell;
}

namespace {

UINT AlignmentFlag(TAlignment alignment) {
  return alignment == TAlignment::taRightJustify ? DT_RIGHT : alignment == TAlignment::taCenter ? DT_CENTER : DT_LEFT;
}

// The destination's font and text colour on a bitmap's context, for drawing that is copied there.
void TakeTextState(HDC from, HDC to) {
  // The font still belongs to the source context's user, so DrawBuffered selects the bitmap's own
  // font back after painting.
  SelectObject(to, GetCurrentObject(from, OBJ_FONT));
  SetTextColor(to, GetTextColor(from));
  SetBkColor(to, GetBkColor(from));
}

// A picture never flickers: a cell goes straight into it, cut to Clip, in the cell's own
// coordinates. Answers false for any other context.
template <class P>
bool DrawIntoPicture(HDC dc, const RECT& rect, const RECT& clip, P&& paint) {
  if (GetObjectType(dc) != OBJ_ENHMETADC) return false;
  TSavedDC saved(dc);
  // Clip is in the context's coordinates, so it must be applied before the origin moves to the
  // cell's corner. The saved context undoes both.
  IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
  MoveWindowOrg(dc, rect.left, rect.top);
  paint(dc, RECT{0, 0, rect.right - rect.left, rect.bottom - rect.top});
  return true;
}

// Draws Paint on Bitmap in Dc's font and colours and copies what shows of the cell, within Clip, to Dc.
template <class P>
void DrawBuffered(HDC dc, const RECT& rect, const RECT& clip, TBitmap& bitmap, P&& paint) {
  if (DrawIntoPicture(dc, rect, clip, paint)) return;
  DrawShownPart(dc, rect, clip, bitmap, [&](HDC bitmapDC, const RECT& cell) {
    HGDIOBJ oldFont = GetCurrentObject(bitmapDC, OBJ_FONT);
    TFinally restoreFont([bitmapDC, oldFont] { SelectObject(bitmapDC, oldFont); });
    TakeTextState(dc, bitmapDC);
    paint(bitmapDC, cell);
  });
}

}  // namespace

void DrawShownPart(HDC dc, const RECT& rect, const RECT& clip, TBitmap& bitmap,
                   const std::function<void(HDC, const RECT&)>& paint) {
  // Narrows the cell to Clip and to the context's clip box, so the bitmap is only as large as what
  // will be seen. If nothing remains, paint is not called.
  RECT shown{};
  if (!IntersectRect(&shown, &rect, &clip)) return;
  RECT box{};
  if (GetClipBox(dc, &box) != ERROR && !IntersectRect(&shown, &shown, &box)) return;
  EnsureBitmapSize(bitmap, shown.right - shown.left, shown.bottom - shown.top);
  HDC bitmapDC = bitmap.Canvas().Handle();
  const POINT offset{shown.left - rect.left, shown.top - rect.top};
  POINT saved{};
  // Lets paint use whole-cell coordinates on a smaller bitmap: for a cell from 100 to 300 shown
  // from 150, the offset is 50 and cell column 50 lands on bitmap column 0.
  SetWindowOrgEx(bitmapDC, offset.x, offset.y, &saved);
  TFinally restore([&] { SetWindowOrgEx(bitmapDC, saved.x, saved.y, nullptr); });
  paint(bitmapDC, RECT{0, 0, rect.right - rect.left, rect.bottom - rect.top});
  // The source position is the offset, not 0, because the shifted origin is still in force; it is
  // restored only when the function returns.
  BitBlt(dc, shown.left, shown.top, shown.right - shown.left, shown.bottom - shown.top, bitmapDC, offset.x, offset.y,
         SRCCOPY);
}

void DrawHeaderCellBuffered(HDC dc, const RECT& rect, const RECT& clip, TBitmap& bitmap, HBRUSH brush,
                            int dropDownState, TdxLookAndFeel look, int kind, TBitmap* glyph,
                            TdxTreeListColumnSort sorted, TAlignment alignment, bool multiLine, bool pushed,
                            const WideString& text) {
  auto paint = [&](HDC target, const RECT& whole) {
    RECT cell = whole;
    DrawHeaderCell(target, cell, brush, dropDownState, look, kind, glyph, sorted, alignment, multiLine, pushed, text);
    // DrawHeaderCell takes its rectangle by value, so cell is still the whole cell and the
    // inversion includes the border.
    if (pushed && look != lfStandard) InvertRect(target, &cell);
  };
  DrawBuffered(dc, rect, clip, bitmap, paint);
}

void DrawCellText(HDC dc, const RECT& rect, const TdxCellTextParams& params) {
  FillRect(dc, &rect, params.Brush);
  int oldMode = SetBkMode(dc, TRANSPARENT);
  RECT area = rect;
  InflateRect(&area, -2, params.MultiLine ? -2 : -1);
  UINT flags = params.MultiLine ? DT_NOPREFIX | DT_EXPANDTABS | DT_WORDBREAK
                                : DT_NOPREFIX | DT_EXPANDTABS | DT_SINGLELINE | DT_VCENTER;
  if (params.EndEllipsis) flags |= DT_END_ELLIPSIS;
  if (params.PathEllipsis) flags |= DT_PATH_ELLIPSIS;
  flags |= AlignmentFlag(params.Alignment);
  // A TextLength of 0 or less means the whole text, and a larger one is cut to the text: for 10
  // characters, 4 gives 4, while 0 and 25 both give 10.
  int length = std::min(params.TextLength > 0 ? params.TextLength : int(params.Text.size()), int(params.Text.size()));
  DrawTextW(dc, params.Text.c_str(), length, &area, flags);
  SetBkMode(dc, oldMode);
}

void DrawPanelCellText(HDC dc, const RECT& rect, const TdxCellTextParams& params) {
  COLORREF textColor = GetTextColor(dc);
  bool ellipsis = params.EndEllipsis || params.PathEllipsis;
  // Ellipses need DrawTextW, and a text colour the device cannot show exactly also takes this
  // route. Opaque cells skip it and are written directly, without an ellipsis.
  if (!params.Opaque && (ellipsis || GetNearestColor(dc, textColor) != textColor)) {
    if (params.UseBitmap && params.DrawBitmap)
      DrawBuffered(dc, rect, rect, *params.DrawBitmap,
                   [&](HDC target, const RECT& cell) { DrawCellText(target, cell, params); });
    else
      DrawCellText(dc, rect, params);
    return;
  }
  // Written directly: 2 pixels at the right (and at the left unless left
  // aligned) stay free of text.
  int length = std::min(params.TextLength > 0 ? params.TextLength : int(params.Text.size()), int(params.Text.size()));
  SIZE size{};
  GetTextExtentPoint32W(dc, params.Text.c_str(), length, &size);
  bool left = params.Alignment == TAlignment::taLeftJustify;
  RECT textRect{rect.left + (left ? 0 : 2), rect.top, rect.right - 2, rect.bottom};
  // For a cell from 0 to 100 and text 40 wide, x is 2 when left aligned, 58 when right aligned (98
  // less 40) and 30 when centred.
  int x = left ? rect.left + 2
               : params.Alignment == TAlignment::taRightJustify ? int(textRect.right) - size.cx
                                                                : int(rect.left + rect.right - size.cx) / 2;
  int y = rect.top + (params.MultiLine ? 2 : 1);
  UINT options = ETO_CLIPPED;
  int oldMode = 0;
  // Opaque paints the current background colour behind the characters alone and leaves the rest of
  // the cell untouched. Otherwise ETO_OPAQUE fills textRect in the same call as the text, which
  // avoids a visible erase.
  if (params.Opaque) {
    oldMode = SetBkMode(dc, OPAQUE);
  } else {
    options |= ETO_OPAQUE;
    SetBkColor(dc, ColorToRGB(params.Color));
  }
  ExtTextOutW(dc, x, y, options, &textRect, params.Text.c_str(), UINT(length), nullptr);
  if (params.Opaque) {
    SetBkMode(dc, oldMode);
    return;
  }
  // ExtTextOutW filled only textRect, so the margins are filled here. A left aligned cell has no
  // left strip, as its textRect starts at the cell's edge.
  RECT right{textRect.right, rect.top, rect.right, rect.bottom};
  FillRect(dc, &right, params.Brush);
  if (!left) {
    RECT leftStrip{rect.left, rect.top, textRect.left, rect.bottom};
    FillRect(dc, &leftStrip, params.Brush);
  }
}

void DrawPreviewText(HDC dc, const RECT& rect, const TdxPreviewTextParams& params) {
  FillRect(dc, &rect, params.Brush);
  int oldMode = SetBkMode(dc, TRANSPARENT);
  RECT area = rect;
  InflateRect(&area, -1, -1);
  // The indent moves only the text; the background above already covers the full width.
  area.left += params.Indent;
  COLORREF oldColor = SetTextColor(dc, ColorToRGB(params.TextColor));
  // Without a font the context's current one is used, and the null oldFont then skips the restore
  // below.
  HGDIOBJ oldFont = params.Font ? SelectObject(dc, params.Font) : nullptr;
  DrawTextW(dc, params.Text.c_str(), int(params.Text.size()), &area,
            DT_END_ELLIPSIS | DT_NOPREFIX | DT_EXPANDTABS | DT_WORDBREAK);
  if (oldFont) SelectObject(dc, oldFont);
  SetTextColor(dc, oldColor);
  SetBkMode(dc, oldMode);
}

void DrawPreviewTextBuffered(HDC dc, const RECT& rect, const TdxPreviewTextParams& params, TBitmap* bitmap) {
  // Without a bitmap the text is painted directly on the context, with the same result but no
  // buffering.
  if (!bitmap) {
    DrawPreviewText(dc, rect, params);
    return;
  }
  DrawBuffered(dc, rect, rect, *bitmap, [&](HDC target, const RECT& cell) { DrawPreviewText(target, cell, params); });
}

void DrawFooterCellFrame(HDC dc, RECT& rect, HBRUSH brush) {
  // Only the right and bottom edges are drawn. Rect comes back as the text area, less one more
  // pixel at each side.
  DrawEdge(dc, &rect, BDR_SUNKENOUTER, BF_RIGHT | BF_BOTTOM | BF_FLAT | BF_ADJUST);
  FillRect(dc, &rect, brush);
  InflateRect(&rect, -1, 0);
}

void DrawFocusFrame(HDC dc, const RECT& rect) {
  // DrawFocusRect works by XOR, so a second call on the same rectangle removes the frame. Fixed
  // colours keep its pattern independent of what the context had set.
  COLORREF oldBack = SetBkColor(dc, RGB(0, 0, 0));
  COLORREF oldText = SetTextColor(dc, RGB(255, 255, 255));
  DrawFocusRect(dc, &rect);
  SetBkColor(dc, oldBack);
  SetTextColor(dc, oldText);
}

void InvertFrame(HDC dc, const RECT& rect) {
  if (rect.right <= rect.left || rect.bottom <= rect.top) return;
  RECT top{rect.left, rect.top, rect.right, rect.top + 1};
  InvertRect(dc, &top);
  // The four strips never overlap, since a pixel inverted twice would get its old colour back. The
  // sides therefore skip the top and bottom rows, and a frame one pixel high or wide leaves out
  // the strips that would coincide.
  if (rect.bottom - rect.top > 1) {
    RECT bottom{rect.left, rect.bottom - 1, rect.right, rect.bottom};
    InvertRect(dc, &bottom);
  }
  if (rect.bottom - rect.top > 2) {
    RECT left{rect.left, rect.top + 1, rect.left + 1, rect.bottom - 1};
    InvertRect(dc, &left);
    if (rect.right - rect.left > 1) {
      RECT right{rect.right - 1, rect.top + 1, rect.right, rect.bottom - 1};
      InvertRect(dc, &right);
    }
  }
}

// ---- start-up and shut-down

bool TreeListUnitStartup() {
  // Only the first call does the work; later ones just raise the count.
  if (gStartCount++ > 0) return true;
  for (const TCursorRow& row : kCursors)
    Screen().SetCursors(row.Id, LoadCursorFromData(ClassLibraryInstance(), row.Resource, L"TREELISTCURSOR"));
  TTreeListUnitState& state = TreeListUnitState();
  // Marks the three timers as not running, the value StopTimer tests for.
  state.HorzScrollTimerId = state.VertScrollTimerId = state.ClickHoverEditTimerId = -1;
  gWorkBitmap = std::make_unique<TBitmap>();
  state.CustomizeText = LoadText(IDS_dxTreeListCustomize);
  state.BandsText = LoadText(IDS_dxTreeListBands);
  state.HeadersText = LoadText(IDS_dxTreeListHeaders);
  gScreenDC.Handle = GetDC(nullptr);
  return true;
}

void TreeListUnitShutdown() {
  if (gStartCount == 0) return;
  // One shutdown releases everything, however many starts were counted; a further call returns
  // above, and a new start sets it all up again.
  gStartCount = 0;
  gIndicatorImages.reset();
  gWorkBitmap.reset();
  gScreenDC.Release();
  for (const TCursorRow& row : kCursors) Screen().SetCursors(row.Id, nullptr);
}

}  // namespace tvk
