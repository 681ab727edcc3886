/*
 * Shows a memo, picture, OLE or binary value in a cell as a glyph or as text, and lets memos and
 * pictures be edited in a pop-up. The value lives in FBlobData: SetEditValue loads it silently,
 * GetEditValue turns it into the form handed out, and CreateViewData passes it to the painter.
 * DropDown copies the settings and the value into the pop-up and hooks its events; the pop-up
 * calls back PopupHidden and DoSaveChanges, and the latter writes through SetBlobValue. FPopupEdit
 * marks the edit the pop-up was opened for, so that a late save does not land in another cell.
 */
#include "dxBlobEdit.h"

#include "Clipbrd.h"

#include <string>

namespace tvk {

int BlobGlyphIndex(TdxBlobEditKind kind, bool isNull) {
  int index = 1;
  switch (kind) {
    case bekMemo: index = 3; break;
    case bekPict: index = 5; break;
    case bekOle: index = 7; break;
    case bekBlob: index = 1; break;
  }
  // The glyphs come in pairs, the empty one just before the filled one: an empty picture gives 4,
  // a filled one 5. The lowest result is 0, for an empty binary value.
  return isNull ? index - 1 : index;
}

const TdxInplaceBlobEditClass& TdxInplaceBlobEditClass::Instance() {
  static const TdxInplaceBlobEditClass instance;
  return instance;
}

std::unique_ptr<TdxEditViewData> TdxInplaceBlobEditClass::CreateViewDataObject() const {
  return std::make_unique<TdxBlobEditViewData>();
}

void TdxInplaceBlobEditClass::CalcButtonsInfo(TdxDropDownEditViewData& viewData) const {
  TdxInplaceDropDownEditClass::CalcButtonsInfo(viewData);
  auto& vd = static_cast<TdxBlobEditViewData&>(viewData);
  // The inherited call has set up the buttons, so the first one can be changed here. Its width is
  // worked out after the new kind is set, because the calculation is given the button itself.
  if (vd.ButtonCount > 0 && (vd.BlobEditKind == bekOle || vd.BlobEditKind == bekBlob)) {
    vd.Buttons[0].Kind = bkEllipsis;
    vd.Buttons[0].Width = CalcDefaultButtonWidth(vd, vd.Buttons[0]);
  }
}

void TdxInplaceBlobEditClass::DrawClientArea(HDC dc, const RECT& rect, TdxEditViewData& viewData,
                                             bool isControl) const {
  (void)isControl;
  auto& vd = static_cast<TdxBlobEditViewData&>(viewData);
  if (vd.BlobPaintStyle == bpsIcon) {
    if (vd.Images && !vd.CalcHeight) {
      const int x = (rect.left + rect.right - vd.Images->Width()) / 2;
      const int y = (rect.top + rect.bottom - vd.Images->Height()) / 2;
      if (!vd.Transparent) FillRect(dc, &rect, vd.Brush);
      const int index = BlobGlyphIndex(vd.BlobEditKind, vd.IsNull);
      if (index >= 0 && index < vd.Images->Count()) DrawImageListItem(dc, x, y, index, *vd.Images);
      // The text painter called at the end must not fill over the glyph, so the background counts
      // as transparent from here on; the data cleared next leaves it no text to draw.
      vd.Transparent = true;
    }
    vd.Data.Clear();
    vd.DataLength = 0;
  } else {
    vd.DrawAlignment = daMultiLine;
  }
  TdxInplaceTextEditClass::Instance().DrawClientArea(dc, rect, viewData, false);
}

// --- editor

TdxInplaceBlobEdit::TdxInplaceBlobEdit(TComponent* owner)
    : TdxInplaceDropDownEdit(owner), FPictureClipboardFormat(PictureClipFormat()) {
  FSendChildrenStyle = false;    // the pop-up takes the focus
  FImmediatePopupStyle = true;   // a click on the cell opens the pop-up
}

TdxInplaceBlobEdit::~TdxInplaceBlobEdit() {
  FPopup.reset();
  FTempPicture.reset();
}

namespace {

// Type, text and bytes must all agree: a byte array has an empty text, so two different arrays
// would match on text alone, and the type check keeps Null apart from an empty string.
bool SameBlobValue(const Variant& a, const Variant& b) {
  return VarType(a) == VarType(b) && EditValueText(a) == EditValueText(b) && VarArrayBytes(a) == VarArrayBytes(b);
}

// The bytes of a binary value: a byte array's own, or those that a text
// form's characters carry (N characters, the first N bytes of their storage).
std::string BlobBytes(const Variant& value) {
  if (!VarIsStr(value)) return VarArrayBytes(value);
  const WideString text = VarToStr(value);
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

}  // namespace

bool TdxInplaceBlobEdit::IsNullValue(const Variant& value) {
  return IsEmptyEditValue(value) || (VarIsArray(value) && VarArrayBytes(value).empty());
}

void TdxInplaceBlobEdit::SetBlobValue(const Variant& value) {
  if (SameBlobValue(value, FBlobData)) return;
  TCustomdxContainer* host = Container();
  // While the container reports InitEdit, the value is stored without asking CanEditValue and
  // without OnChange. Otherwise a refusal leaves the old value in place.
  if (host && host->InitEdit()) {
    FBlobData = value;
  } else {
    if (!CanEditValue()) return;
    FBlobData = value;
    // The change handler may free the editor (its form closing).
    TControlFreeWatch watch(*this);
    if (OnChange) CallHandler(OnChange, this);
    if (watch.Freed()) return;
  }
  InvalidateClient();
}

void TdxInplaceBlobEdit::SetBlobEditKind(TdxBlobEditKind value) {
  if (FBlobEditKind == value) return;
  FBlobEditKind = value;
  LayoutChanged();
}

void TdxInplaceBlobEdit::SetBlobPaintStyle(TdxBlobPaintStyle value) {
  if (FBlobPaintStyle == value) return;
  FBlobPaintStyle = value;
  InvalidateClient();
}

// Loads a value without asking CanEditValue and without firing OnChange, unlike SetBlobValue,
// which carries the user's changes.
void TdxInplaceBlobEdit::SetEditValue(const Variant& value) {
  if (VarIsNull(value) || VarIsEmpty(value))
    FBlobData = Null();
  else if (VarIsStr(value) || VarIsArray(value))
    FBlobData = value;
  else
    FBlobData = Variant(EditValueText(value));
  InvalidateClient();
}

Variant TdxInplaceBlobEdit::GetEditValue() {
  // An empty picture goes on to the switch, because OnAssignPicture may still supply one.
  if (IsNullValue(FBlobData) && FBlobEditKind != bekPict) return Null();
  switch (FBlobEditKind) {
    case bekMemo: return Variant(EditValueText(FBlobData));
    case bekPict: {
      if (!FTempPicture) FTempPicture = std::make_unique<TPicture>();
      LoadPictureFromValue(*FTempPicture, FPictureGraphicClass, FBlobData);
      TPicture* picture = FTempPicture.get();
      DoAssignPicture(picture);
      // The handler receives the pointer by reference and may point it at another picture, so the
      // result is saved from the pointer and not from FTempPicture.
      return SavePictureToValue(picture);
    }
    case bekOle:
    case bekBlob: break;
  }
  const std::string bytes = BlobBytes(FBlobData);
  return VarArrayOfBytes(bytes.data(), bytes.size());
}

std::unique_ptr<TdxEditViewData> TdxInplaceBlobEdit::CreateViewData(bool isPaintCopy) {
  auto base = TdxInplaceDropDownEdit::CreateViewData(isPaintCopy);
  auto& vd = static_cast<TdxBlobEditViewData&>(*base);
  vd.Focused = vd.Focused && !IsInplace() && !FListVisible;
  vd.BlobEditKind = FBlobEditKind;
  vd.BlobPaintStyle = FBlobPaintStyle;
  if (FBlobPaintStyle == bpsIcon) {
    vd.Images = &GetBlobGlyphImages();
    vd.IsNull = IsNullValue(FBlobData);
  } else {
    const WideString text = EditValueText(FBlobData);
    vd.Data = Variant(text);
    vd.DataLength = int(text.size());
  }
  return base;
}

void TdxInplaceBlobEdit::DoAssignPicture(TPicture*& picture) {
  if (FOnAssignPicture) CallHandler(FOnAssignPicture, this, picture);
}

TGraphicClass TdxInplaceBlobEdit::GetGraphicClass() {
  TGraphicClass graphicClass = FPictureGraphicClass;
  if (FOnGetGraphicClass) CallHandler(FOnGetGraphicClass, this, graphicClass);
  return graphicClass;
}

void TdxInplaceBlobEdit::SavePopupSize(int width, int height) {
  FPopupWidth = width;
  FPopupHeight = height;
  if (FOnSavePopupSize) CallHandler(FOnSavePopupSize, this);
}

void TdxInplaceBlobEdit::PopupHidden(TObject*) {
  // The pop-up fires OnHide while its window is still visible, so the size the user dragged it to
  // can be kept here; the next DropDown passes it to SetSize as the default.
  if (FPopup) SavePopupSize(FPopup->Width(), FPopup->Height());
}

void TdxInplaceBlobEdit::DoSaveChanges(TObject*) {
  FPopup->OnSaveChanges = nullptr;  // one save per opening
  // A handler of the closing (the host's pop-up size) that closed the editor,
  // or moved it to another cell, gets nothing written.
  if (!StillEdits(FPopupEdit) || !CanEditValue()) return;
  // A change handler may free the editor itself (its form closing).
  TControlFreeWatch watch(*this);
  if (FBlobEditKind == bekMemo) {
    SetBlobText(FPopup->Text());
  } else if (FBlobEditKind == bekPict) {
    TPicture& picture = FPopup->Picture();
    if (IsPictureEmpty(&picture)) {
      FPictureGraphicClass = nullptr;
      SetBlobValue(Null());
    } else {
      // The class of the edited picture is remembered, because GetEditValue needs it to load the
      // stored bytes again.
      FPictureGraphicClass = TPicture::FindGraphicClass(picture.Graphic()->ClassName());
      SetBlobValue(SavePictureToValue(&picture));
    }
  }
  // A change handler that closed the editor, or moved it to another cell, leaves that edit as it was.
  if (!watch.Freed() && StillEdits(FPopupEdit)) SetEditModified(true);
}

void TdxInplaceBlobEdit::DropDown() {
  if (FListVisible || (FPopup && FPopup->HandleAllocated() && IsWindowVisible(FPopup->Handle()))) return;
  if (!DropDownGoesOn()) return;
  if (FBlobEditKind == bekOle || FBlobEditKind == bekBlob) return;
  // The mark is taken before any handler runs. StillEdits compares against it after
  // OnGetGraphicClass and again when the pop-up saves.
  FPopupEdit = EditMark();
  // The host's graphic class is asked before the pop-up is touched: its handler may end
  // the edit, or move it to another cell, and then no pop-up opens for it.
  const TGraphicClass graphicClass = GetGraphicClass();
  if (!StillEdits(FPopupEdit) || !HandleAllocated() || !IsWindowVisible(Handle())) return;
  if (!FPopup) FPopup = std::make_unique<TCustomdxBlobPopup>(nullptr);
  TCustomdxBlobPopup& popup = *FPopup;
  popup.OwnerControl = this;
  FActiveList = &popup;
  popup.SetColor(Color());
  popup.Font().Assign(Font());
  popup.SetBlobEditKind(FBlobEditKind);
  popup.SetPopupBorderStyle(PopupBorderStyle());
  popup.SetShadow(FStyle->Shadow());
  popup.SetSizeable(FSizeablePopup);
  popup.SetAlwaysSaveText(FAlwaysSaveText);
  popup.SetCharCase(FMemoCharCase);
  popup.SetHideScrollBars(FMemoHideScrollBars);
  popup.SetMaxLength(FMemoMaxLength);
  popup.SetOEMConvert(FMemoOEMConvert);
  popup.SetScrollBars(FMemoScrollBars);
  popup.SetSelectionBar(FMemoSelectionBar);
  popup.SetWantReturns(FMemoWantReturns);
  popup.SetWantTabs(FMemoWantTabs);
  popup.SetWordWrap(FMemoWordWrap);
  popup.SetAutoSize(FPictureAutoSize);
  popup.SetClipboardFormat(FPictureClipboardFormat);
  popup.SetGraphicClass(graphicClass);
  popup.SetGraphicTransparency(FPictureTransparency);
  popup.SetPictureFilter(FPictureFilter);
  popup.ShowExPopupItems = FShowExPopupItems;
  popup.ShowPicturePopup = FShowPicturePopup;
  if (FBlobEditKind == bekPict) {
    try {
      LoadPictureFromValue(popup.Picture(), popup.GraphicClass(), FBlobData);
    } catch (...) {
      // A value that cannot be loaded leaves the pop-up without a picture and unopened, and the
      // caller gets the exception.
      popup.Picture().SetGraphic(nullptr);
      throw;
    }
  } else {
    popup.SetText(EditValueText(FBlobData));
  }
  popup.SetReadOnly(!CanModify());
  // Loading a picture into a window that already exists marks the pop-up modified through
  // PictureChanged, so the flag is cleared only once the value is in. Otherwise closing an
  // untouched pop-up would save.
  popup.SetModified(false);
  popup.OnSaveChanges = [this](TObject* s) { DoSaveChanges(s); };
  popup.OnHide = [this](TObject* s) { PopupHidden(s); };
  RECT r;
  GetWindowRect(Handle(), &r);
  // SetSize has to follow the font, the picture and SetReadOnly: it measures the panel with the
  // font, counts the buttons that SetReadOnly chose and may fit the window to the picture. The
  // point is the cell's bottom left corner.
  popup.SetSize(POINT{r.left, r.bottom}, FPopupWidth, FPopupHeight);
  PlacePopup(&popup, false);
  FListVisible = true;
  popup.ShowPopup();
}

void TdxInplaceBlobEdit::KeyDown(WORD& key, TShiftState shift) {
  if (IsInplace() && (key == VK_LEFT || key == VK_RIGHT) && !FListVisible) GoToNeighbourCell(key == VK_LEFT);
  if (key == VK_DELETE) key = 0;
  TdxInplaceDropDownEdit::KeyDown(key, shift);
}

void TdxInplaceBlobEdit::KeyPress(wchar_t& key) {
  // The character is handed on before key is cleared below, and only to a focused pop-up that has
  // no text yet.
  if (FPopup && FPopup->HandleAllocated() && IsWindowVisible(FPopup->Handle()) && GetFocus() == FPopup->Handle() &&
      FPopup->Text().empty())
    PostMessageW(FPopup->Handle(), WM_CHAR, key, 0);
  key = 0;  // typing never changes the cell
  TdxInplaceDropDownEdit::KeyPress(key);
}

TVK_MESSAGE_MAP(TdxInplaceBlobEdit, {WM_GETDLGCODE, &TdxInplaceBlobEdit::WMGetDlgCode})

void TdxInplaceBlobEdit::WMGetDlgCode(TMessage& message) {
  TVK_INHERITED(message);
  // Asks for the arrows and all other keys, so that a dialog does not use them for its own
  // navigation before KeyDown sees them.
  message.Result |= DLGC_WANTARROWS | DLGC_WANTALLKEYS;
}

}  // namespace tvk
