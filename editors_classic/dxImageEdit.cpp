/*
 * Finds the position of the cell's text in a list of values and uses it to pick the entries at the
 * same position in the parallel lists of descriptions and picture numbers. The editor owns these
 * lists and lends them, with its options, to a view data object, from which the shared class
 * object draws and measures. Keys, typed characters and a choice in the drop-down list all end in
 * SetValueText, which asks for permission before it changes the text. The drop-down list is
 * refilled at each opening with one item for each value, so an item index is also a value
 * position.
 */
#include "dxImageEdit.h"

#include "Convert.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

namespace tvk {

namespace {

// The cast is unchecked: view data passed to this class must be of the type its
// CreateViewDataObject makes, or derived from it.
TdxImageEditViewData& AsImageData(TdxEditViewData& viewData) { return static_cast<TdxImageEditViewData&>(viewData); }

int Count(const TStrings* strings) { return strings ? strings->Count() : 0; }

// A decimal picture index; -1 for anything else.
int PictureIndexOf(const WideString& text) {
  std::int32_t value = 0;
  return TryStrToInt(text, value) ? value : -1;
}

bool SameFirstCharacter(const WideString& text, wchar_t typed) {
  if (text.empty()) return false;
  // Exactly one character of each side is compared, without regard to case and by the user's
  // locale.
  return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, text.c_str(), 1, &typed, 1) == CSTR_EQUAL;
}

// A page of rows as a step: one row fewer than the count may lie outside an int.
int PageStep(std::int64_t rows) {
  // With rows at the lowest int, rows - 1 is -2147483649; it is held at -2147483648 instead of
  // wrapping round to a large positive step.
  return int(std::clamp<std::int64_t>(rows, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int TextWidth(HFONT font, const WideString& text) {
  TWindowDC dc(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  // The former font goes back in, because a font still selected in a device context must not be
  // deleted by its owner.
  SelectObject(dc, old);
  return size.cx;
}

}  // namespace

// --- class functions

const TdxInplaceImageEditClass& TdxInplaceImageEditClass::Instance() {
  static const TdxInplaceImageEditClass instance;
  return instance;
}

std::unique_ptr<TdxEditViewData> TdxInplaceImageEditClass::CreateViewDataObject() const {
  return std::make_unique<TdxImageEditViewData>();
}

void TdxInplaceImageEditClass::CalcViewIndexes(const WideString& value, const TStrings* imageIndexes,
                                               const TStrings* descriptions, const TStrings* values,
                                               bool defaultImages, int& imageIndex, int& descIndex) {
  // A value not in the list gives position -1. That also passes the test on the next line, so both
  // results are then -1. An empty or missing description list likewise gives descIndex -1.
  const int position = values ? values->IndexOf(value) : -1;
  descIndex = position < Count(descriptions) ? position : -1;
  imageIndex = position;
  if (!defaultImages && position >= 0 && position < Count(imageIndexes))
    imageIndex = PictureIndexOf(imageIndexes->Get(position));
}

void TdxInplaceImageEditClass::DrawClientArea(HDC dc, const RECT& rect, TdxEditViewData& viewData,
                                              bool isControl) const {
  TdxImageEditViewData& data = AsImageData(viewData);
  int imageIndex = -1, descIndex = -1;
  const WideString valueText = EditValueText(data.Data);
  CalcViewIndexes(valueText, data.ImageIndexes, data.Descriptions, data.Values, data.DefaultImages, imageIndex,
                  descIndex);
  const int w = data.Images ? data.Images->Width() : 0;
  const int h = data.Images ? data.Images->Height() : 0;
  auto drawPicture = [&](int x, const RECT& area) {
    // The index may come from text in ImageIndexes, so it is checked against the image list before
    // drawing. The picture is centred vertically: in an area from 0 to 20 a picture 16 high starts
    // at 2.
    if (data.Images && imageIndex >= 0 && imageIndex < data.Images->Count())
      DrawImageListItem(dc, x, (area.top + area.bottom - h) / 2, imageIndex, *data.Images);
  };
  RECT r = rect;
  WideString text = valueText;
  if (data.ShowDescription) {
    // A value without a description is shown as its own text.
    if (descIndex != -1) text = data.Descriptions->Get(descIndex);
    if (w > 0) {
      const RECT strip{r.left, r.top, r.left + w, r.bottom};
      r.left += w;
      // A height calculation draws nothing, but the left edge has already moved, so the text is
      // measured in the width it will really have.
      if (!data.CalcHeight) {
        // The strip is filled here because the inherited drawing below gets only the area to the
        // right of it.
        if (!data.Transparent) FillRect(dc, &strip, data.Brush);
        drawPicture(strip.left, strip);
      }
    }
  } else {
    if (w > 0 && !data.CalcHeight) {
      if (!data.Transparent) FillRect(dc, &r, data.Brush);
      drawPicture((r.left + r.right - w) / 2, r);
      data.Transparent = true;  // the text pass keeps the picture
    }
    text.clear();
  }
  // The inherited drawing takes its text from Data, so the text to show stands in for the cell
  // value during the call and the value is put back afterwards.
  Variant value = std::exchange(data.Data, Variant(text));
  TdxInplaceDropDownEditClass::DrawClientArea(dc, r, data, isControl);
  data.Data = std::move(value);
}

int TdxInplaceImageEditClass::GetMinHeight(TdxEditViewData& viewData) const {
  const TdxImageEditViewData& data = AsImageData(viewData);
  // A row must hold the text and the whole picture, so the taller of the two decides; without an
  // image list the inherited height stands.
  return std::max(TdxInplaceDropDownEditClass::GetMinHeight(viewData), data.Images ? data.Images->Height() : 0);
}

// --- the editor

TdxInplaceImageEdit::TdxInplaceImageEdit(TComponent* owner)
    : TdxInplaceDropDownEdit(owner),
      FDescriptions(std::make_unique<TStringList>()),
      FImageIndexes(std::make_unique<TStringList>()),
      FPopupListBox(new TdxPopupImageListBox(this)),
      FValues(std::make_unique<TStringList>()) {
  SetControlStyle(ControlStyle() | csCaptureMouse);
  // A change inside either image list, such as another picture size, reaches the editor through
  // these links and has the layout worked out again.
  FImageChangeLink.OnChange = [this](TObject*) { LayoutChanged(); };
  FLargeImageChangeLink.OnChange = [this](TObject*) { LayoutChanged(); };
  FPopupListBox->SetVisible(false);
  FPopupListBox->OnMouseUp = [this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
    PopupMouseUp(sender, button, shift, x, y);
  };
  FImmediatePopupStyle = true;
}

TdxInplaceImageEdit::~TdxInplaceImageEdit() {
  // The image lists are not owned and may outlive the editor. They hold pointers to the links,
  // which are members here, so both must be unregistered before the members go.
  if (FImages) FImages->UnRegisterChanges(&FImageChangeLink);
  if (FLargeImages) FLargeImages->UnRegisterChanges(&FLargeImageChangeLink);
  RemoveFreeNotifications();
}

void TdxInplaceImageEdit::SetDescriptions(const TStrings& value) {
  // The strings are copied, so the caller keeps its own list. Changes made through Descriptions()
  // do not pass through here and so miss this call to LayoutChanged.
  FDescriptions->Assign(value);
  LayoutChanged();
}

void TdxInplaceImageEdit::SetImageIndexes(const TStrings& value) {
  FImageIndexes->Assign(value);
  LayoutChanged();
}

void TdxInplaceImageEdit::SetValues(const TStrings& value) {
  FValues->Assign(value);
  LayoutChanged();
}

// Serves both image lists, with field and link given as a pair. The old list is unregistered first
// so that it no longer calls the link, and FreeNotification lets Notification clear the pointer
// when the new list is destroyed. A null value just detaches.
void TdxInplaceImageEdit::SetImageList(TCustomImageList*& field, TChangeLink& link, TCustomImageList* value) {
  if (field) field->UnRegisterChanges(&link);
  field = value;
  if (field) {
    field->RegisterChanges(&link);
    field->FreeNotification(this);
  }
  LayoutChanged();
}

void TdxInplaceImageEdit::SetImages(TCustomImageList* value) { SetImageList(FImages, FImageChangeLink, value); }

void TdxInplaceImageEdit::SetLargeImages(TCustomImageList* value) {
  SetImageList(FLargeImages, FLargeImageChangeLink, value);
}

void TdxInplaceImageEdit::SetDefaultImages(bool value) {
  if (value == FDefaultImages) return;
  FDefaultImages = value;
  InvalidateClient();
}

void TdxInplaceImageEdit::SetShowDescription(bool value) {
  if (value == FShowDescription) return;
  FShowDescription = value;
  InvalidateClient();
}

void TdxInplaceImageEdit::SetMultiLineText(bool value) {
  if (value == FMultiLineText) return;
  FMultiLineText = value;
  LayoutChanged();
}

void TdxInplaceImageEdit::Notification(TComponent* component, TOperation operation) {
  TdxInplaceDropDownEdit::Notification(component, operation);
  if (operation != TOperation::opRemove) return;
  // Two separate tests, because one image list may serve as both Images and LargeImages and then
  // both pointers must be cleared. The link is not unregistered, as the list itself is going away.
  if (component == FImages) {
    FImages = nullptr;
    LayoutChanged();
  }
  if (component == FLargeImages) {
    FLargeImages = nullptr;
    LayoutChanged();
  }
}

std::unique_ptr<TdxEditViewData> TdxInplaceImageEdit::CreateViewData(bool isPaintCopy) {
  auto vd = TdxInplaceDropDownEdit::CreateViewData(isPaintCopy);
  TdxImageEditViewData& data = AsImageData(*vd);
  data.Focused = false;  // in place: no focus rectangle
  if (FMultiLineText) data.DrawAlignment = daMultiLine;
  data.DefaultImages = FDefaultImages;
  // The view data borrows the editor's own lists, so it must not be used after the editor is gone.
  data.Descriptions = FDescriptions.get();
  data.ImageIndexes = FImageIndexes.get();
  data.Images = FImages;
  data.ShowDescription = FShowDescription;
  data.Values = FValues.get();
  return vd;
}

void TdxInplaceImageEdit::SetValueText(const WideString& value) {
  // Setting the value already held does nothing and leaves the modified mark alone. The two
  // permission checks run only for a real change.
  if (value == GetTextValue() || !CanModify() || !CanEditValue()) return;
  SetText(value);
  SetEditModified(true);
}

void TdxInplaceImageEdit::SelectPosition(int position) {
  // The range check lets callers pass a position without testing it: End on an empty list asks for
  // -1 and is ignored.
  if (position >= 0 && position < FValues->Count()) SetValueText(FValues->Get(position));
}

// The wrap argument has no meaning here: stepping stops at either end.
void TdxInplaceImageEdit::SelectNext(int delta, bool wrapAtEnd) {
  (void)wrapAtEnd;
  if (GetReadOnly() || FValues->Count() == 0) return;
  // With five values and position 1, a step of 10 stops at 4 and a step of -3 at 0. A text that is
  // not among the values goes to the first one, whichever way the step points.
  const int position = FValues->IndexOf(GetTextValue());
  // In 64 bits: a step of any whole number stops at the end it points at.
  SelectPosition(position < 0 ? 0 : int(std::clamp<std::int64_t>(std::int64_t(position) + delta, 0, FValues->Count() - 1)));
}

void TdxInplaceImageEdit::KeyDown(WORD& key, TShiftState shift) {
  if (FIncremental) {
    bool consumed = true;
    switch (key) {
      // A page is one row less than the list shows: with 8 rows the step is -7 here and 7 for the
      // next key.
      case VK_PRIOR: SelectNext(PageStep(1 - std::int64_t(FDropDownRows)), false); break;
      case VK_NEXT: SelectNext(PageStep(std::int64_t(FDropDownRows) - 1), false); break;
      // SelectNext tests for read-only itself; End and Home go straight to SelectPosition and so
      // test here.
      case VK_END: if (!GetReadOnly()) SelectPosition(FValues->Count() - 1); break;
      case VK_HOME: if (!GetReadOnly()) SelectPosition(0); break;
      case VK_LEFT: case VK_UP: SelectNext(-1, false); break;
      case VK_RIGHT: case VK_DOWN: SelectNext(1, false); break;
      default: consumed = false; break;
    }
    if (consumed) {
      // The key is used up even when nothing could change, so an arrow at either end, or in a
      // read-only editor, does not leave the cell.
      key = 0;
      return;
    }
  }
  if (key == VK_LEFT) GoToNeighbourCell(true);
  if (key == VK_RIGHT) GoToNeighbourCell(false);
  TdxInplaceDropDownEdit::KeyDown(key, shift);
}

// Type-ahead: the next description after the current value that begins with
// the typed character. Only positions holding both a description and a value
// take part, so neither list is read past its end.
void TdxInplaceImageEdit::KeyPress(wchar_t& key) {
  // Only a character the host and the base let through searches.
  TdxInplaceDropDownEdit::KeyPress(key);
  // Read only after the inherited call, which may have changed the key; a key set to 0 there fails
  // the test for control characters below.
  const wchar_t typed = key;
  const int candidates = std::min(FDescriptions->Count(), FValues->Count());
  if (typed < 32 || candidates == 0) return;
  const int current = FValues->IndexOf(GetTextValue());
  // With 5 candidates and current at 1 the search visits 2, 3, 4, 0, 1. The current value comes
  // last, so typing the same letter again moves through the matches in turn. An unknown value
  // starts the search at 0.
  const int start = current + 1 < candidates ? current + 1 : 0;
  for (int step = 0; step < candidates; ++step) {
    const int i = (start + step) % candidates;
    if (!SameFirstCharacter(FDescriptions->Get(i), typed)) continue;
    // Only the current value matched, so it stays.
    if (i != current) SetValueText(FValues->Get(i));
    return;
  }
}

void TdxInplaceImageEdit::PrepareImageList() {
  TStrings& items = FPopupListBox->Items();
  WithinUpdate(items, [&] {
    items.Clear();
    for (int i = 0; i < FValues->Count(); ++i) {
      int picture = i;
      if (!FDefaultImages) picture = i < FImageIndexes->Count() ? PictureIndexOf(FImageIndexes->Get(i)) : -1;
      // A value without a description still gets an item, with empty text. Skipping it would shift
      // the items against FValues, and CloseUp would then pick the wrong value.
      items.AddObject(i < FDescriptions->Count() ? FDescriptions->Get(i) : WideString(),
                      PictureIndexObject(picture < 0 ? -2 : picture));
    }
  });
  HWND list = FPopupListBox->Handle();
  // The host's rows and width, as a program gave them, kept within the size bound.
  const int rows = std::min(items.Count(), ClampSize(FDropDownRows, 1));
  int clientWidth = ClampSize(FDropDownWidth);
  // Without a width from the host the list fits its widest text: a text of 60 and pictures 16 wide
  // give 62 + 16 + 4 = 82. Without pictures the item height stands in for the picture width.
  if (clientWidth == 0) {
    int widest = 0;
    for (int i = 0; i < items.Count(); ++i) widest = std::max(widest, TextWidth(FPopupListBox->Font().Handle(), items[i]));
    const TCustomImageList* pictures = FLargeImages ? FLargeImages : FPopupListBox->Images();
    const int pictureWidth = pictures ? pictures->Width() : FPopupListBox->RealItemHeight();
    clientWidth = std::max(widest + 2, 10) + pictureWidth + 4;
  }
  // SetBounds takes outer sizes, so the border, the difference between window and client size, is
  // added to the wanted client size.
  RECT window{}, client{};
  GetWindowRect(list, &window);
  GetClientRect(list, &client);
  FPopupListBox->SetBounds(FPopupListBox->Left(), FPopupListBox->Top(),
                           clientWidth + (window.right - window.left) - client.right,
                           ClampSize(std::int64_t(rows) * FPopupListBox->RealItemHeight() +
                                     (window.bottom - window.top) - client.bottom));
  // A text that is not among the values gives -1, which leaves no item selected.
  FPopupListBox->SetItemIndex(FValues->IndexOf(GetTextValue()));
  PlacePopup(FPopupListBox, true);
}

void TdxInplaceImageEdit::DropDown() {
  if (FListVisible || !CanModify()) return;
  SetFocus();
  // The focus may not have arrived, and the list opens only for a focused editor.
  if (!Focused()) return;
  if (!DropDownGoesOn()) return;
  if (FValues->Count() == 0) return;
  FActiveList = FPopupListBox;
  if (FPopupListBox->Parent() != this) FPopupListBox->SetParent(this);
  FPopupListBox->SetColor(Color());
  // Font and images must be set before PrepareImageList, which measures the texts and pictures
  // with them.
  FPopupListBox->Font().Assign(Font());
  FPopupListBox->SetImages(FLargeImages ? FLargeImages : FImages);
  FPopupListBox->SetIsMultiLineText(FMultiLineText);
  FPopupListBox->SetPopupBorderStyle(PopupBorderStyle());
  FPopupListBox->SetShadow(FStyle->Shadow());
  PrepareImageList();
  // Shown without being activated, so the focus stays with the editor.
  SetWindowPos(FPopupListBox->Handle(), HWND_TOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  FListVisible = true;
  Invalidate();
}

void TdxInplaceImageEdit::CloseUp(bool accept) {
  if (!FListVisible) return;
  // Closed from here on: the end of a press in the list, which cancelling it brings, closes nothing again.
  FListVisible = false;
  CancelCaptureModeWithin({FPopupListBox, this});
  FocusEditor();
  SetWindowPos(FPopupListBox->Handle(), nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
  Invalidate();
  const int index = FPopupListBox->ItemIndex();
  // Nothing was selected, or FValues has become shorter while the list was open.
  if (index < 0 || index >= FValues->Count()) return;
  WideString value = FValues->Get(index);
  if (CloseUpApplies(value, accept)) SetValueText(value);
}

TVK_MESSAGE_MAP(TdxInplaceImageEdit, {WM_GETDLGCODE, &TdxInplaceImageEdit::WMGetDlgCode})

void TdxInplaceImageEdit::WMGetDlgCode(TMessage& message) {
  TVK_INHERITED(message);
  // Without this flag a dialog would take the arrow keys to move between its controls.
  message.Result |= DLGC_WANTARROWS;
}

}  // namespace tvk
