/*
 * Paints and edits a cell that holds a picture. CreateViewData gathers an editor's settings into
 * view data, and the shared class object measures and draws from that data, so it needs no editor
 * window. A change to FPicture comes back through its OnChange to PictureChanged, which redoes the
 * layout, applies a forced transparency and, unless FInternalChanging is set, reports an edit.
 * Keys, the floating toolbar and the context menu lead to the same commands. SyncToolbar has to
 * run before the toolbar or menu is shown, because it copies the layout's settings over and builds
 * the menu on first use.
 */
#include "dxGraphicEdit.h"

#include "Application.h"
#include "Clipbrd.h"
#include "ExtDlgs.h"
#include "dxExUtils.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace tvk {

namespace {

// The tag of the menu's separators: no command.
constexpr int kSeparatorTag = 2147483647;

// Frames a focused, not in-place picture cell and answers the rectangle inside the frame.
RECT FrameFocusedCell(HDC dc, RECT r) {
  FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
  InflateRect(&r, -1, -1);
  return r;
}

// Narrows the clip and never widens it, so whatever the caller had already clipped away stays
// protected. Windows works from a copy of the region, which is why it can be deleted at once.
void ClipTo(HDC dc, const RECT& r) {
  HRGN rgn = CreateRectRgnIndirect(&r);
  ExtSelectClipRgn(dc, rgn, RGN_AND);
  DeleteObject(rgn);
}

// The part of Rect that DC shows (Rect itself when the clip cannot be read); false when none.
bool ShownPart(HDC dc, const RECT& rect, RECT& shown) {
  RECT clip{};
  switch (GetClipBox(dc, &clip)) {
    case NULLREGION: return false;
    case ERROR: shown = rect; return !IsRectEmpty(&rect);
    default: return IntersectRect(&shown, &rect, &clip) != FALSE;
  }
}

// A buffer that stands for a part of the cell starting at Origin takes the
// brush patterns in the phase the whole cell would; the old origin comes back.
class TBufferBrushPhase {
public:
  // The cell origin is negative when the buffer starts inside the cell. C++ keeps the sign in a
  // remainder, hence the second step: for -30, -30 % 8 is -6, plus 8 is 2. Buffer pixel 2 is cell
  // pixel 32, a multiple of 8 as it should be.
  TBufferBrushPhase(HDC buffer, POINT cellOrigin) : FBuffer(buffer) {
    SetBrushOrgEx(buffer, ((cellOrigin.x % 8) + 8) % 8, ((cellOrigin.y % 8) + 8) % 8, &FSaved);
  }
  ~TBufferBrushPhase() { SetBrushOrgEx(FBuffer, FSaved.x, FSaved.y, nullptr); }
  TBufferBrushPhase(const TBufferBrushPhase&) = delete;
  TBufferBrushPhase& operator=(const TBufferBrushPhase&) = delete;

private:
  HDC FBuffer;
  POINT FSaved{};
};

}  // namespace

// Compares the two aspects to find the side that limits the size. In an area of 100 x 50, a 200 x
// 200 picture is limited by the height and becomes 50 x 50, while a 400 x 100 one is limited by
// the width and becomes 100 x 25. A very flat or narrow picture can round down to a side of 0, so
// callers must expect an empty result.
RECT FitPictureRect(const RECT& area, int w, int h) {
  const int aw = area.right - area.left, ah = area.bottom - area.top;
  if (w <= 0 || h <= 0 || aw <= 0 || ah <= 0) return RECT{area.left, area.top, area.left, area.top};
  // A metafile's size is not bounded: the products are worked out in 64 bits.
  if (double(aw) / ah >= double(w) / h)
    return RECT{area.left, area.top, LONG(area.left + std::int64_t(ah) * w / h), area.bottom};
  return RECT{area.left, area.top, area.right, LONG(area.top + std::int64_t(aw) * h / w)};
}

// --- class functions

const TdxInplaceGraphicEditClass& TdxInplaceGraphicEditClass::Instance() {
  static const TdxInplaceGraphicEditClass instance;
  return instance;
}

// The other methods here cast the view data to TdxGraphicEditViewData without a check, so this
// must go on creating that type or one derived from it.
std::unique_ptr<TdxEditViewData> TdxInplaceGraphicEditClass::CreateViewDataObject() const {
  return std::make_unique<TdxGraphicEditViewData>();
}

void TdxInplaceGraphicEditClass::CalcViewInfo(TdxEditViewData& viewData, bool autoSize,
                                              TdxEditViewInfo& viewInfo) const {
  auto& vd = static_cast<TdxGraphicEditViewData&>(viewData);
  // An empty picture has no size of its own to fit the cell to.
  if (IsPictureEmpty(vd.Picture)) autoSize = false;
  TdxInplaceEditClass::CalcViewInfo(viewData, autoSize, viewInfo);
}

void TdxInplaceGraphicEditClass::GetMinRect(TdxEditViewData& viewData, RECT& rect) const {
  auto& vd = static_cast<TdxGraphicEditViewData&>(viewData);
  if (IsPictureEmpty(vd.Picture)) {
    TdxInplaceEditClass::GetMinRect(viewData, rect);
    return;
  }
  // The natural size, whether or not the picture is stretched.
  rect = RECT{0, 0, vd.Picture->Width(), vd.Picture->Height()};
}

namespace {

// Saturates each edge instead of letting it wrap: a right edge past INT_MAX becomes INT_MAX, so a
// huge picture still has its edges in the right order.
RECT ClampedRect(int64_t left, int64_t top, int64_t right, int64_t bottom) {
  const auto clamp = [](int64_t v) { return LONG(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); };
  return RECT{clamp(left), clamp(top), clamp(right), clamp(bottom)};
}

}  // namespace

// Either measures (CalcHeight) or paints. Painting goes straight to the context or, when there is
// a TempDrawBitmap and the cell is not transparent, into that bitmap, which is copied to the
// screen at the end. In both cases the drawing steps use target and canvas, which stand for the
// same surface.
void TdxInplaceGraphicEditClass::DrawClientArea(HDC dc, const RECT& rect, TdxEditViewData& viewData,
                                                bool isControl) const {
  (void)isControl;
  auto& vd = static_cast<TdxGraphicEditViewData&>(viewData);
  const bool empty = IsPictureEmpty(vd.Picture);
  if (vd.CalcHeight) {
    vd.LineCount = 1;
    // A stretched picture adapts to whatever height the cell gets, so it asks for none, as does an
    // empty one.
    vd.LineHeight = vd.Stretch || empty ? 0 : vd.Picture->Height();
    return;
  }
  // The work and the buffers follow the part that shows; the picture is still
  // placed by the whole rectangle.
  RECT shown{};
  if (!ShownPart(dc, rect, shown)) return;
  std::optional<TSavedDC> saved(std::in_place, dc);
  const bool buffered = !vd.Transparent && (vd.DrawShadow || vd.TempDrawBitmap) && vd.TempDrawBitmap;
  RECT r = rect;
  TCanvas screenCanvas;
  TCanvas* canvas = &screenCanvas;
  HDC target = dc;
  std::optional<TBufferBrushPhase> phase;
  if (buffered) {
    // Moves the cell so that the first shown pixel lands at 0,0 of the buffer. For a cell at 10
    // that shows from 40 on, r.left becomes -30.
    OffsetRect(&r, -shown.left, -shown.top);
    EnsureBitmapSize(*vd.TempDrawBitmap, shown.right - shown.left, shown.bottom - shown.top);
    canvas = &vd.TempDrawBitmap->Canvas();
    target = canvas->Handle();
    phase.emplace(target, POINT{r.left, r.top});
  } else {
    screenCanvas.SetHandle(dc);
  }
  // A picture that fails to draw leaves the context and the canvases as they were.
  TFinally restore([&] {
    // The canvas must let go of the context before the saved state is put back. On an exception
    // the lock, declared later, is released before this runs.
    if (!buffered) screenCanvas.SetHandle(nullptr);
    saved.reset();
  });
  std::optional<TCanvasLock> lock(std::in_place, *canvas);
  const bool frameFocus = !IsInplace() && vd.Focused;
  if (empty) {
    // From here on r is the inside of the frame, so the later fills, and the shadow, leave the
    // frame untouched.
    if (frameFocus) r = FrameFocusedCell(target, r);
    // Without a picture the cell shows the text of its value, centred. Without text too, just the
    // background is filled, and a transparent cell is left as it is.
    if (const WideString text = EditValueText(vd.Data); !text.empty()) {
      WORD flags = WORD(daVCenter) | (vd.Transparent ? kDrawTextNoFill : 0);
      RECT textRect = r;
      DrawAlignedText(target, text, int(text.size()), r, textRect, flags | DT_CENTER, vd.Brush, vd.Font,
                      vd.BkColor, vd.TextColor, nullptr);
    } else if (!vd.Transparent) {
      FillRect(target, &r, vd.Brush);
    }
  } else {
    TGraphic* graphic = vd.Picture->Graphic();
    // The flag is set on the bitmap itself and is not taken back after the drawing.
    if (vd.QuickDraw)
      if (auto* bitmap = dynamic_cast<TBitmap*>(graphic)) bitmap->IgnorePalette = true;
    {
      // The clip is changed for this block alone. If the exclusion made below for an opaque
      // picture still held at the end, the shadow would miss the picture.
      TSavedClip clip(target);
      if (frameFocus) {
        r = FrameFocusedCell(target, r);
      }
      // A picture at its natural size can be larger than the cell, and this keeps it off the frame
      // and the neighbouring cells.
      ClipTo(target, r);
      const RECT a{r.left + vd.OffsetSize.left, r.top + vd.OffsetSize.top, r.right - vd.OffsetSize.right,
                   r.bottom - vd.OffsetSize.bottom};
      const int w = graphic->Width(), h = graphic->Height();
      RECT p;
      if (vd.Stretch) {
        p = FitPictureRect(a, w, h);
      } else {
        // A graphic's size runs to the int range: the edges are worked out in 64 bits and clamped.
        int64_t left = a.left, top = a.top;
        // The difference is negative for a picture larger than the area, which then loses the same
        // amount on both sides: 300 wide in an area from 0 to 100 gives a left edge of -100 and a
        // right edge of 200.
        if (vd.Center) {
          left += (int64_t(a.right) - a.left - w) / 2;
          top += (int64_t(a.bottom) - a.top - h) / 2;
        }
        p = ClampedRect(left, top, left + w, top + h);
      }
      // A fit that rounded to nothing, or edges clamped to the same value, leave no picture to
      // draw, but the background is still filled.
      const bool drawable = p.right > p.left && p.bottom > p.top;
      // The background shows through a transparent graphic, so it has to be painted first. Without
      // a buffer for the whole cell, both are put together in TempTransparentBitmap and copied in
      // one step, so the bare background does not flash up on the screen.
      if (graphic->Transparent()) {
        RECT part{};
        if (!vd.TempDrawBitmap && vd.TempTransparentBitmap && drawable) {
          if (ShownPart(target, r, part)) {
            TBitmap& buffer = *vd.TempTransparentBitmap;
            // The buffer covers just the part inside the current clip, however large the cell or
            // the picture is.
            EnsureBitmapSize(buffer, part.right - part.left, part.bottom - part.top);
            RECT all{0, 0, part.right - part.left, part.bottom - part.top};
            // The background must join up with pattern brushes painted directly elsewhere in the
            // cell, so it is aligned to the cell and not to the buffer's corner.
            TBufferBrushPhase bufferPhase(buffer.Canvas().Handle(), POINT{r.left - part.left, r.top - part.top});
            FillRect(buffer.Canvas().Handle(), &all, vd.Brush);
            // The same shift from cell to buffer as for the brush, in 64 bits, since p may already
            // lie at the limits of the int range.
            const RECT moved = ClampedRect(int64_t(p.left) - part.left, int64_t(p.top) - part.top,
                                           int64_t(p.right) - part.left, int64_t(p.bottom) - part.top);
            graphic->Draw(buffer.Canvas(), moved);
            BitBlt(target, part.left, part.top, all.right, all.bottom, buffer.Canvas().Handle(), 0, 0, SRCCOPY);
          }
        } else {
          FillRect(target, &r, vd.Brush);
          if (drawable) graphic->Draw(*canvas, p);
        }
      } else {
        if (drawable) {
          graphic->Draw(*canvas, p);
          // An opaque picture is drawn first and then cut out of the clip, so the fill paints just
          // the margins around it and no pixel is painted twice.
          ExcludeClipRect(target, p.left, p.top, p.right, p.bottom);
        }
        FillRect(target, &r, vd.Brush);
      }
    }
  }
  if (vd.DrawShadow) DitherRect(target, r, vd.ShadowColor);
  // Both belong to the surface drawn on, and are given up before the finished buffer is copied to
  // the screen.
  lock.reset();
  phase.reset();
  if (buffered)
    BitBlt(dc, shown.left, shown.top, shown.right - shown.left, shown.bottom - shown.top, target, 0, 0, SRCCOPY);
}

// --- editor

TdxInplaceGraphicEdit::TdxInplaceGraphicEdit(TComponent* owner)
    : TdxInplaceEdit(owner), FClipboardFormat(PictureClipFormat()) {
  SetControlStyle(csClickEvents | csSetCaption | csDoubleClicks);
  SetAutoSize(false);
  SetColor(clWindow);
  SetBounds(Left(), Top(), 140, 100);
  FPicture = std::make_unique<TPicture>();
  // Every change to the picture, from a command, a loaded value or a host, arrives here, so the
  // code that makes the change need not report it.
  FPicture->OnChange = [this](TObject*) { PictureChanged(); };
  FPopupToolBar = std::make_unique<TdxPopupToolBar>(this);
  FPopupToolBar->OnButtonClick = [this](TObject* sender, TdxPopupToolBarButton button) {
    ToolbarButtonClick(sender, button);
  };
  FPopupToolBar->SetIsPopupMenu(true);
  FToolbarLayout = std::make_unique<TdxPopupToolBarWindow>(this);
}

// The toolbar and its layout were made with this editor as their argument and go first. The
// picture goes last; reset clears the pointer before it deletes, so a late OnChange finds FPicture
// null and PictureChanged returns.
TdxInplaceGraphicEdit::~TdxInplaceGraphicEdit() {
  FToolbarLayout.reset();
  FPopupToolBar.reset();
  FTempTransparentBitmap.reset();
  FTempPicture.reset();
  FPicture.reset();
}

void TdxInplaceGraphicEdit::SetCenter(bool value) {
  if (FCenter == value) return;
  FCenter = value;
  PictureChanged();
}

void TdxInplaceGraphicEdit::SetStretch(bool value) {
  if (FStretch == value) return;
  FStretch = value;
  PictureChanged();
}

void TdxInplaceGraphicEdit::SetCustomGraphic(bool value) {
  if (FCustomGraphic == value) return;
  FCustomGraphic = value;
  // Changes the way the picture is handled and not the value, so PictureChanged must not report an
  // edit. The earlier flag is put back, not simply false, in case this is called during another
  // internal change.
  const bool was = std::exchange(FInternalChanging, true);
  PictureChanged();
  FInternalChanging = was;
}

void TdxInplaceGraphicEdit::SetGraphicTransparency(TdxGraphicEditTransparency value) {
  if (FGraphicTransparency == value) return;
  FGraphicTransparency = value;
  // Kept from counting as an edit in the same way as in SetCustomGraphic.
  const bool was = std::exchange(FInternalChanging, true);
  PictureChanged();
  FInternalChanging = was;
}

void TdxInplaceGraphicEdit::SetToolbarPosStored(bool value) {
  FToolbarPosStored = value;
  // Forgetting the position makes ShowPopupToolbar work out a new one next to the editor.
  if (!value) FToolbarPos = kNoToolbarPos;
}

void TdxInplaceGraphicEdit::PictureChanged() {
  if (!FPicture) return;
  LayoutChanged();
  if (FGraphicTransparency != gtDefault && !IsPictureEmpty(FPicture.get())) {
    // Setting the transparency changes the graphic, which could raise OnChange and bring control
    // back here, so the handler is taken off meanwhile. With gtDefault the graphic keeps its own
    // setting.
    TValueScope<TNotifyEvent> quiet(FPicture->OnChange, nullptr);
    FPicture->Graphic()->SetTransparent(FGraphicTransparency == gtTransparent);
  }
  if (!FInternalChanging && !(ComponentState() & csLoading)) {
    // The mark is taken before the handler runs, since afterwards there would be nothing to
    // compare with.
    const unsigned edit = EditMark();
    if (OnChange) CallHandler(OnChange, this);
    // A change handler that closed the editor, or moved it to another cell, leaves that edit as it was.
    if (StillEdits(edit)) SetEditModified(true);
  }
}

void TdxInplaceGraphicEdit::SetEditValue(const Variant& value) {
  // Loading a value is not an edit: FInternalChanging silences PictureChanged, and the modified
  // flag is put back as it was, even when the data cannot be read and the load throws.
  const bool modified = GetEditModified();
  FInternalChanging = true;
  TFinally restore([this, modified] {
    FInternalChanging = false;
    SetEditModified(modified);
  });
  if ((FCustomGraphic && (ComponentState() & csDesigning)) || IsEmptyEditValue(value))
    FPicture->SetGraphic(nullptr);
  else
    LoadPictureFromValue(*FPicture, GetGraphicClass(), value);
}

Variant TdxInplaceGraphicEdit::GetEditValue() {
  // The handler gets a local pointer. It can point it at another picture to be saved in place of
  // this one, while the editor goes on owning and showing FPicture.
  TPicture* picture = FPicture.get();
  DoAssignPicture(picture);
  return SavePictureToValue(picture);
}

std::unique_ptr<TdxEditViewData> TdxInplaceGraphicEdit::CreateViewData(bool isPaintCopy) {
  auto base = TdxInplaceEdit::CreateViewData(isPaintCopy);
  // The view data borrows the picture and the bitmap, which stay owned by the editor, so it must
  // not be used after the editor is gone.
  auto& vd = static_cast<TdxGraphicEditViewData&>(*base);
  vd.Center = FCenter;
  // A copy painted for a data definition shows its own picture (none is made in this system).
  const bool dataCopy = isPaintCopy && (ControlState() & csPaintCopy);
  if (dataCopy && !FTempPicture) FTempPicture = std::make_unique<TPicture>();
  vd.Picture = dataCopy ? FTempPicture.get() : FPicture.get();
  vd.QuickDraw = FQuickDraw;
  vd.Stretch = FStretch;
  // Made when a transparent graphic first needs it and then kept for later paints.
  if (!IsPictureEmpty(vd.Picture) && vd.Picture->Graphic()->Transparent() && !FTempTransparentBitmap)
    FTempTransparentBitmap = std::make_unique<TBitmap>();
  vd.TempTransparentBitmap = FTempTransparentBitmap.get();
  return base;
}

void TdxInplaceGraphicEdit::DoCustomClick() {
  if (FOnCustomClick) CallHandler(FOnCustomClick, this);
}

void TdxInplaceGraphicEdit::DoAssignPicture(TPicture*& picture) {
  if (FOnAssignPicture) CallHandler(FOnAssignPicture, this, picture);
}

TGraphicClass TdxInplaceGraphicEdit::GetGraphicClass() {
  TGraphicClass graphicClass = nullptr;
  if (FOnGetGraphicClass) CallHandler(FOnGetGraphicClass, this, graphicClass);
  return graphicClass;
}

// --- commands

void TdxInplaceGraphicEdit::ClearPicture() {
  if (CanEditValue()) FPicture->SetGraphic(nullptr);
}

void TdxInplaceGraphicEdit::CopyToClipboard() {
  // With no graphic the clipboard keeps what it holds.
  if (FPicture->Graphic()) Clipboard().Assign(*FPicture);
}

void TdxInplaceGraphicEdit::CutToClipboard() {
  // Copying needs no right to modify, so on a read-only editor Cut still copies and leaves the
  // picture in place.
  CopyToClipboard();
  if (CanModify()) ClearPicture();
}

void TdxInplaceGraphicEdit::PasteFromClipboard() {
  // CanEditValue is asked last, once it is known that there is something to paste.
  if (!CanModify() || !Clipboard().HasFormat(FClipboardFormat) || !CanEditValue()) return;
  if (FClipboardFormat == PictureClipFormat() && Clipboard().HasFormat(CF_BITMAP)) {
    // The bitmap form of the clipboard's picture.
    TPicture pasted;
    Clipboard().AssignTo(pasted);
    // A bitmap is taken as it is. Another kind of graphic is drawn over into a bitmap below, so
    // both ways leave a bitmap in the editor.
    if (dynamic_cast<TBitmap*>(pasted.Graphic())) {
      FPicture->Assign(pasted);
      return;
    }
    FPicture->Bitmap().Assign(*pasted.Graphic());
    return;
  }
  Clipboard().AssignTo(*FPicture);
}

void TdxInplaceGraphicEdit::LoadFromFile() {
  if (!CanEditValue()) return;
  TOpenPictureDialog dialog;
  if (!FCustomFilter.empty()) dialog.SetFilter(FCustomFilter);
  if (dialog.Execute()) FPicture->LoadFromFile(dialog.FileName());
}

void TdxInplaceGraphicEdit::SaveToFile() {
  TGraphic* graphic = FPicture->Graphic();
  if (!graphic) return;
  // Without a custom filter, the dialog offers the formats of the graphic's own class, since
  // saving writes the graphic as it is and does not convert it.
  const TGraphicClass graphicClass = TPicture::FindGraphicClass(graphic->ClassName());
  TSavePictureDialog dialog;
  dialog.SetFilter(!FCustomFilter.empty() ? FCustomFilter : GraphicFilter(graphicClass));
  dialog.SetDefaultExt(GraphicExtension(graphicClass));
  if (dialog.Execute()) FPicture->SaveToFile(dialog.FileName());
}

// --- toolbar and menu

void TdxInplaceGraphicEdit::MenuItemClick(TObject* sender) {
  // The range check also turns away separators, whose tag lies far above any button number.
  if (auto* item = dynamic_cast<TMenuItem*>(sender); item && item->Tag >= 0 && item->Tag < kPopupToolBarButtonCount)
    ToolbarButtonClick(this, TdxPopupToolBarButton(item->Tag));
}

void TdxInplaceGraphicEdit::BuildEditMenu() {
  auto menu = std::make_unique<TPopupMenu>(nullptr);
  menu->SetImages(&GetToolbarImages());
  auto add = [&](const WideString& caption, int tag) {
    // The menu owns its items and, at the end, the toolbar takes over the menu, so nothing is
    // deleted here.
    auto* item = new TMenuItem(menu.get());
    item->SetCaption(caption);
    item->Tag = tag;
    // The images are numbered like the buttons. The custom command and the separators have none
    // and get -1.
    item->ImageIndex = tag >= 0 && tag < ptbCustom ? tag : -1;
    item->OnClick = [this](TObject* s) { MenuItemClick(s); };
    menu->Items().Add(item);
  };
  for (int i = ptbCut; i <= ptbDelete; ++i) add(PopupToolBarCaption(TdxPopupToolBarButton(i)), i);
  add(L"-", kSeparatorTag);
  add(PopupToolBarCaption(ptbLoad), ptbLoad);
  add(PopupToolBarCaption(ptbSave), ptbSave);
  add(L"-", kSeparatorTag);
  add(FToolbarLayout->CustomButtonCaption(), ptbCustom);
  FPopupToolBar->SetEditPopupMenu(std::move(menu));
}

// Copies the layout's settings into the menu or the toolbar, whichever is in use. It is called
// before each showing, so a changed layout takes effect the next time. The menu is built once and
// then just updated, so the item positions used here must match the order of the add calls in
// BuildEditMenu.
void TdxInplaceGraphicEdit::SyncToolbar() {
  TdxPopupToolBar& toolbar = *FPopupToolBar;
  const TdxPopupToolBarButtons buttons = FToolbarLayout->Buttons();
  auto has = [&](TdxPopupToolBarButton b) { return (buttons & PopupToolBarButtonBit(b)) != 0; };
  if (FToolbarLayout->IsPopupMenu()) {
    if (!toolbar.EditPopupMenu()) BuildEditMenu();
    TMenuItem& items = toolbar.EditPopupMenu()->Items();
    // Items: Cut, Copy, Paste, Delete, separator, Load, Save, separator, custom.
    constexpr std::array<int, 7> kCommandItems{0, 1, 2, 3, 5, 6, 8};
    // Maps button numbers to item positions, stepping over the separators: button 4 is item 5 and
    // button 6 is item 8.
    for (int i = 0; i < kPopupToolBarButtonCount; ++i)
      items.Items(kCommandItems[std::size_t(i)])->SetVisible(has(TdxPopupToolBarButton(i)));
    // A separator shows when something below it does, so the menu does not end in a line.
    items.Items(4)->SetVisible(has(ptbLoad) || has(ptbSave));
    items.Items(7)->SetVisible(has(ptbCustom));
    TMenuItem& custom = *items.Items(8);
    custom.SetCaption(FToolbarLayout->CustomButtonCaption());
    if (FToolbarLayout->HasCustomButtonGlyph()) {
      custom.Bitmap().Assign(*FToolbarLayout->CustomButtonGlyph());
      custom.Bitmap().SetTransparent(true);
    } else {
      // Removes a glyph left from an earlier call.
      custom.Bitmap().SetSize(0, 0);
    }
  } else {
    toolbar.SetCanShow(FToolbarLayout->Visible());
    toolbar.SetCustomButtonCaption(FToolbarLayout->CustomButtonCaption());
    if (FToolbarLayout->HasCustomButtonGlyph()) toolbar.SetCustomButtonGlyph(*FToolbarLayout->CustomButtonGlyph());
    toolbar.Font().Assign(Font());
    toolbar.SetShowCaptions(FToolbarLayout->ShowCaptions());
    toolbar.SetToolBarAlignment(FToolbarLayout->Alignment());
    toolbar.SetToolBarButtons(buttons);
  }
  toolbar.SetClipboardFormat(FClipboardFormat);
  toolbar.SetIsEmpty(IsPictureEmpty(FPicture.get()));
  toolbar.SetIsReadOnly(!CanModify());
}

void TdxInplaceGraphicEdit::ShowPopupToolbar() {
  if (FToolbarLayout->IsPopupMenu() || !FToolbarLayout->Visible()) return;
  SyncToolbar();
  TdxPopupToolBar& toolbar = *FPopupToolBar;
  // FSavePos is where this method last put the toolbar. If it is elsewhere now, it has been moved,
  // and the new place is kept: put at 200,150 and found at 260,150, FToolbarPos becomes 260,150.
  // This must come before the toolbar is placed again below.
  if ((FSavePos.x != kNoToolbarPos.x || FSavePos.y != kNoToolbarPos.y) &&
      (toolbar.Left() != FSavePos.x || toolbar.Top() != FSavePos.y))
    FToolbarPos = POINT{toolbar.Left(), toolbar.Top()};
  if (!FToolbarPosStored || (FToolbarPos.x == kNoToolbarPos.x && FToolbarPos.y == kNoToolbarPos.y)) {
    RECT window;
    GetWindowRect(Handle(), &window);
    toolbar.CalcPosition(POINT{window.left, window.top});
  } else {
    toolbar.SetBounds(FToolbarPos.x, FToolbarPos.y, toolbar.Width(), toolbar.Height());
  }
  // Read back from the toolbar, so the next comparison is with where it really ended up and not
  // with where it was asked to go.
  FSavePos = POINT{toolbar.Left(), toolbar.Top()};
  toolbar.SetFlagHide(false);
  toolbar.RefreshButtons();
  toolbar.Show();
}

void TdxInplaceGraphicEdit::ToolbarButtonClick(TObject*, TdxPopupToolBarButton button) {
  switch (button) {
    case ptbCut: CutToClipboard(); break;
    case ptbCopy: CopyToClipboard(); break;
    case ptbPaste: PasteFromClipboard(); break;
    case ptbDelete: ClearPicture(); break;
    case ptbLoad: LoadFromFile(); break;
    case ptbSave: SaveToFile(); break;
    case ptbCustom: DoCustomClick(); break;
  }
  // A command may have emptied or filled the picture, which decides the buttons that make sense
  // now.
  FPopupToolBar->SetIsEmpty(IsPictureEmpty(FPicture.get()));
  FPopupToolBar->RefreshButtons();
}

void TdxInplaceGraphicEdit::HideToolbarIfUnfocused() {
  // A click on the toolbar takes the focus from the editor, and hiding the toolbar then would lose
  // the click. HandleAllocated is asked first because Handle would create a window just to compare
  // it.
  if (!FPopupToolBar->HandleAllocated() || GetFocus() != FPopupToolBar->Handle()) FPopupToolBar->Hide();
}

bool TdxInplaceGraphicEdit::IsFocused() {
  // Focus on the toolbar counts as focus on the editor, so using it does not look like leaving.
  // The null test covers calls made before the toolbar exists or while it is being destroyed.
  return TdxInplaceEdit::IsFocused() ||
         (FPopupToolBar && FPopupToolBar->HandleAllocated() && GetFocus() == FPopupToolBar->Handle());
}

void TdxInplaceGraphicEdit::DoSetFocus() {
  TdxInplaceEdit::DoSetFocus();
  // With FDblClickActivate the toolbar waits for the double click in MouseDown.
  if (!FDblClickActivate) ShowPopupToolbar();
}

void TdxInplaceGraphicEdit::DoKillFocus(TMessage& message) {
  HideToolbarIfUnfocused();
  TdxInplaceEdit::DoKillFocus(message);
}

// --- keyboard and mouse

void TdxInplaceGraphicEdit::KeyDown(WORD& key, TShiftState shift) {
  if (IsInplace() && (key == VK_LEFT || key == VK_RIGHT)) {
    // In a grid cell the arrows have no text to move through, so they go to the next cell.
    GoToNeighbourCell(key == VK_LEFT);
  }
  TdxInplaceEdit::KeyDown(key, shift);
  // Read after the inherited handler, which gets the key by reference and can change it.
  if (key == VK_INSERT && (shift & ssShift))
    PasteFromClipboard();
  else if (key == VK_INSERT && (shift & ssCtrl))
    CopyToClipboard();
  else if (key == VK_DELETE && (shift & ssShift))
    CutToClipboard();
}

void TdxInplaceGraphicEdit::KeyPress(wchar_t& key) {
  TdxInplaceEdit::KeyPress(key);
  // Ctrl with a letter arrives as the letter's place in the alphabet: C is 3, V is 22, X is 24.
  switch (key) {
    case 3: CopyToClipboard(); break;
    case 22: PasteFromClipboard(); break;
    case 24: CutToClipboard(); break;
    default: break;
  }
}

void TdxInplaceGraphicEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TdxInplaceEdit::MouseDown(button, shift, x, y);
  if (FDblClickActivate && (shift & ssDouble)) ShowPopupToolbar();
}

TVK_MESSAGE_MAP(TdxInplaceGraphicEdit, {WM_GETDLGCODE, &TdxInplaceGraphicEdit::WMGetDlgCode},
                {WM_CONTEXTMENU, &TdxInplaceGraphicEdit::WMContextMenu})

void TdxInplaceGraphicEdit::WMGetDlgCode(TMessage& message) {
  TVK_INHERITED(message);
  // Without this a dialog would use the arrows, Tab, Enter and Esc for its own navigation before
  // the cell saw them.
  if (IsInplace()) message.Result |= DLGC_WANTARROWS | DLGC_WANTALLKEYS;
}

void TdxInplaceGraphicEdit::WMContextMenu(TMessage& message) {
  TVK_INHERITED(message);
  // A non-zero result means that the message has already been dealt with.
  if (message.Result != 0 || !FToolbarLayout->IsPopupMenu()) return;
  // The halves are signed, since a screen to the left of or above the main one has negative
  // coordinates. Read unsigned, -1 would become 65535 and the keyboard test below would fail.
  POINT p{short(LOWORD(message.LParam)), short(HIWORD(message.LParam))};
  // Both are -1 when the menu was called up from the keyboard. It then opens at the caret, held
  // within the client width, and is turned into screen coordinates like those of a mouse click.
  if (p.x == -1 && p.y == -1) {
    GetCaretPos(&p);
    if (p.x > ClientWidth()) p.x = ClientWidth();
    p = ClientToScreen(p);
  }
  // Must come before Popup, because the first call creates the menu that EditPopupMenu returns.
  SyncToolbar();
  FPopupToolBar->RefreshButtons();
  FPopupToolBar->EditPopupMenu()->Popup(p.x, p.y);
}

}  // namespace tvk
