/*
 * Turns an owner-drawn list box into a free-standing, topmost pop-up window and gives it a frame
 * and shadow in its non-client area. Setters store the look and recreate an existing window, so
 * that the size, paint and region handlers run again with the new values. Mouse moves drag the
 * selection along, and a lost mouse capture is handed to the owning drop-down editor, which closes
 * the list without accepting. The derived image list adds a picture to the left of each text and
 * raises the item height to fit it.
 */
#include "dxPopupListBox.h"

#include "dxDropDownEdit.h"

#include <windowsx.h>

#include <algorithm>

namespace tvk {

namespace {

// The height of "Wg" in Font.
int SampleTextHeight(TFont& font) {
  TScreenCanvas screen;
  HDC dc = screen.Handle();
  const TSelectedObject selected(dc, font.Handle());
  SIZE size{};
  GetTextExtentPoint32W(dc, L"Wg", 2, &size);
  return size.cy;
}

}  // namespace

TCustomdxPopupListBox::TCustomdxPopupListBox(TComponent* owner) : TCustomListBox(owner) {
  SetStyle(TListBoxStyle::lbOwnerDrawVariable);
  SetTabStop(false);
}

void TCustomdxPopupListBox::CreateParams(TCreateParams& params) {
  TCustomListBox::CreateParams(params);
  // Assigned rather than combined, so extended styles set by the inherited call are dropped.
  params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  // The system border goes because WMNCCalcSize reserves the frame and WMNCPaint draws it.
  params.Style &= ~static_cast<DWORD>(WS_BORDER);
  params.SubClassStyle = CS_SAVEBITS;
}

// Top-level, so the list may reach beyond the form; told it has the focus,
// so the selection draws in focused colours while the editor keeps the keyboard.
void TCustomdxPopupListBox::CreateWnd() {
  TCustomListBox::CreateWnd();
  if (!HandleAllocated()) return;  // a handler moved it where no window is made yet
  ::SetParent(Handle(), nullptr);
  // Topmost takes hold only now that the window has no parent.
  SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  TMessage focus{WM_SETFOCUS, 0, 0, 0};
  DefaultHandler(focus);
}

// The index is ignored: without pictures the items share one height, that of the font.
void TCustomdxPopupListBox::MeasureItem(int index, int& height) {
  (void)index;
  height = SampleTextHeight(Font());
  FRealItemHeight = height;
}

void TCustomdxPopupListBox::MouseMove(TShiftState shift, int x, int y) {
  if (FHotTrack && HandleAllocated()) {
    const int index = ItemAtPos(POINT{x, y}, true);
    // Selecting only on a change avoids resetting the same item on each pixel of movement.
    if (index != ItemIndex()) SetItemIndex(index);
  }
  TCustomListBox::MouseMove(shift, x, y);
}

void TCustomdxPopupListBox::CaptureLost() {
  TCustomListBox::CaptureLost();
  auto* edit = dynamic_cast<TdxInplaceDropDownEdit*>(Owner());
  // The editor may own this list while another one is dropped down, so only its visible, active
  // list closes it.
  if (edit && edit->ListVisible() && edit->ActiveList() == this) edit->CloseUp(false);
}

void TCustomdxPopupListBox::SetPopupBorderStyle(TdxPopupBorderStyle value) {
  if (value == FPopupBorderStyle) return;
  FPopupBorderStyle = value;
  if (HandleAllocated()) RecreateWnd();
}

void TCustomdxPopupListBox::SetShadow(bool value) {
  if (value == FShadow) return;
  FShadow = value;
  if (HandleAllocated()) RecreateWnd();
}

void TCustomdxPopupListBox::SetShadowSize(int value) {
  // Clamped before the comparison, so a value that clamps to the present size does not recreate
  // the window.
  value = ClampSize(value, 1);
  if (value == FShadowSize) return;
  FShadowSize = value;
  if (HandleAllocated()) RecreateWnd();
}

TVK_MESSAGE_MAP(TCustomdxPopupListBox, {WM_NCCALCSIZE, &TCustomdxPopupListBox::WMNCCalcSize},
                {WM_NCPAINT, &TCustomdxPopupListBox::WMNCPaint}, {WM_SIZE, &TCustomdxPopupListBox::WMSize},
                {CM_HINTSHOW, &TCustomdxPopupListBox::CMHintShow})

void TCustomdxPopupListBox::WMNCCalcSize(TMessage& message) {
  TVK_INHERITED(message);
  // LParam points to a RECT or to a structure that begins with one, so this cast fits both forms
  // of the message.
  RECT& r = *reinterpret_cast<RECT*>(message.LParam);
  const int border = PopupBorderWidth(FPopupBorderStyle);
  InflateRect(&r, -border, -border);
  // The shadow takes room only at the right and bottom. With a border of 1 and a shadow of 2 the
  // client area loses 1 at the left and 3 at the right.
  if (FShadow) {
    r.right -= FShadowSize;
    r.bottom -= FShadowSize;
  }
}

void TCustomdxPopupListBox::WMNCPaint(TMessage& message) {
  DefaultHandler(message);
  const LONG style = GetWindowLongW(Handle(), GWL_STYLE);
  DrawPopupWindowFrame(Handle(), FPopupBorderStyle, (style & WS_HSCROLL) && (style & WS_VSCROLL), FShadowSize,
                       FShadow);
}

void TCustomdxPopupListBox::WMSize(TMessage& message) {
  TVK_INHERITED(message);
  // The region is tied to the window's size, so it is set again after each resize.
  SetPopupShadowRegion(Handle(), FShadow, FShadowSize);
}

// --- pictures

void TdxPopupImageListBox::SetImages(TCustomImageList* value) {
  if (FImages) FImages->RemoveFreeNotification(this);
  FImages = value;
  if (FImages) FImages->FreeNotification(this);
  // Picture height enters MeasureItem, and Windows asks for variable item heights as items are
  // added, so the list is rebuilt.
  if (HandleAllocated()) RecreateWnd();
}

void TdxPopupImageListBox::Notification(TComponent* component, TOperation operation) {
  TCustomdxPopupListBox::Notification(component, operation);
  if (operation == TOperation::opRemove && component == FImages) FImages = nullptr;
}

void TdxPopupImageListBox::MeasureItem(int index, int& height) {
  TCustomdxPopupListBox::MeasureItem(index, height);
  if (FImages) height = std::max(height, FImages->Height() + 2);
  // Overwrites the text-only height the inherited call stored. A text of 13 with pictures of 16
  // gives 18.
  FRealItemHeight = height;
}

void TdxPopupImageListBox::DrawItem(int index, const RECT& rect, TOwnerDrawState state) {
  (void)state;
  TCanvas& canvas = Canvas();
  canvas.FillRect(rect);
  // A null object reads as index 0, the first picture; -2 fails the range check below and draws
  // none.
  const int picture = ObjectPictureIndex(Items().Objects(index));
  int pictureWidth = 0;
  if (FImages) {
    // The width is reserved even for an item without a picture, so the texts stay aligned.
    pictureWidth = FImages->Width();
    if (picture >= 0 && picture < FImages->Count())
      FImages->Draw(canvas, rect.left + 1, (rect.top + rect.bottom - FImages->Height()) / 2, picture, true);
  }
  HDC dc = canvas.Handle();
  SetBkMode(dc, TRANSPARENT);
  const WideString text = Items().Get(index);
  if (FIsMultiLineText) {
    RECT r = rect;
    InflateRect(&r, -2, -2);
    // With pictures 16 wide the text starts at 2 + 16 + 1 = 19 from the left, as in the
    // single-line branch.
    r.left += FImages ? pictureWidth + 1 : 0;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
              DT_END_ELLIPSIS | DT_NOPREFIX | DT_EXPANDTABS | DT_WORDBREAK);
  } else {
    canvas.TextOut(rect.left + pictureWidth + 3, (rect.top + rect.bottom - canvas.TextHeight(text)) / 2, text);
  }
}

}  // namespace tvk
