#include "Menus.h"

#include "Application.h"
#include "Chains.h"
#include "ComponentWatch.h"
#include "WindowClasses.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace tvk {

namespace {

TPopupMenu* gActivePopup = nullptr;
TPopupMenuShow gPopupMenuShow;

// Whether Item is Parent or lies below it.
bool Contains(const TMenuItem& parent, const TMenuItem* item) {
  // The items yet to look into, not a call per level.
  std::vector<const TMenuItem*> holders{&parent};
  while (!holders.empty()) {
    const TMenuItem* holder = holders.back();
    holders.pop_back();
    if (holder == item) return true;
    for (int i = 0; i < holder->Count(); ++i) holders.push_back(holder->Items(i));
  }
  return false;
}

// The items that show a picture, by the index each carries as its item data:
// the system's menu asks the menu's window to measure and draw them
// (HBMMENU_CALLBACK), so that the picture lies on whatever the item's
// ground is, selected or not. The menu's loop runs the program's messages: a
// menu or item freed meanwhile is drawn no more (a freed menu clears the
// active one).
struct TMenuPictures {
  const TPopupMenu* Menu = nullptr;
  const TMenuItem* Root = nullptr;
  std::vector<TMenuItem*> Items;

  TCustomImageList* Images() const { return Menu->Images(); }
  // The item whose picture the system asks for, while it and its menu live
  // and it still has a picture.
  TMenuItem* LiveItem(ULONG_PTR data) const {
    if (gActivePopup != Menu || data >= Items.size() || !Contains(*Root, Items[data])) return nullptr;
    return HasPicture(*Items[data]) ? Items[data] : nullptr;
  }

  bool HasPicture(TMenuItem& item) const {
    return item.HasBitmap() || (Images() && item.ImageIndex >= 0 && item.ImageIndex < Images()->Count());
  }
  SIZE Size(TMenuItem& item) const {
    if (item.HasBitmap()) return SIZE{item.Bitmap().Width(), item.Bitmap().Height()};
    return SIZE{Images()->Width(), Images()->Height()};
  }
  // Answers the system's WM_MEASUREITEM and WM_DRAWITEM of a picture.
  bool Handle(TMessage& message) {
    if (message.Msg == WM_MEASUREITEM) {
      auto& measure = *reinterpret_cast<MEASUREITEMSTRUCT*>(message.LParam);
      TMenuItem* item = measure.CtlType == ODT_MENU ? LiveItem(measure.itemData) : nullptr;
      if (!item) return false;
      const SIZE size = Size(*item);
      measure.itemWidth = UINT(size.cx);
      measure.itemHeight = UINT(size.cy);
      message.Result = TRUE;
      return true;
    }
    if (message.Msg == WM_DRAWITEM) {
      const auto& draw = *reinterpret_cast<const DRAWITEMSTRUCT*>(message.LParam);
      TMenuItem* item = draw.CtlType == ODT_MENU ? LiveItem(draw.itemData) : nullptr;
      if (!item) return false;
      Draw(*item, draw.hDC, draw.rcItem, (draw.itemState & (ODS_GRAYED | ODS_DISABLED)) == 0);
      message.Result = TRUE;
      return true;
    }
    return false;
  }
  void Draw(TMenuItem& item, HDC dc, const RECT& r, bool enabled) const {
    const SIZE size = Size(item);
    const int x = r.left + (r.right - r.left - size.cx) / 2, y = r.top + (r.bottom - r.top - size.cy) / 2;
    if (!item.HasBitmap()) {
      ImageList_DrawEx(Images()->Handle(), item.ImageIndex, dc, x, y, 0, 0, CLR_NONE, CLR_NONE,
                       enabled ? ILD_TRANSPARENT : ILD_TRANSPARENT | ILD_BLEND50);
      return;
    }
    TBitmap& glyph = item.Bitmap();
    HDC source = glyph.Canvas().Handle();
    if (glyph.Transparent())
      TransparentBlt(dc, x, y, size.cx, size.cy, source, 0, 0, size.cx, size.cy, ColorToRGB(glyph.TransparentColor()));
    else
      BitBlt(dc, x, y, size.cx, size.cy, source, 0, 0, SRCCOPY);
  }
};

// Appends Item's visible sub-items to Menu; Ids collects the item of each command.
void BuildMenu(HMENU menu, TMenuItem& item, std::vector<TMenuItem*>& ids, TMenuPictures& pictures) {
  for (int i = 0; i < item.Count(); ++i) {
    TMenuItem* sub = item.Items(i);
    if (!sub->Visible()) continue;
    UINT flags = MF_STRING | (sub->Enabled() ? 0 : MF_GRAYED) | (sub->Checked() ? MF_CHECKED : 0);
    if (sub->Caption() == L"-") {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    if (sub->Count() > 0) {
      HMENU child = CreatePopupMenu();
      BuildMenu(child, *sub, ids, pictures);
      AppendMenuW(menu, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(child), sub->Caption().c_str());
    } else {
      ids.push_back(sub);
      AppendMenuW(menu, flags, ids.size(), sub->Caption().c_str());
    }
    if (pictures.HasPicture(*sub)) {
      MENUITEMINFOW info{};
      info.cbSize = sizeof info;
      info.fMask = MIIM_BITMAP | MIIM_DATA;
      info.hbmpItem = HBMMENU_CALLBACK;
      info.dwItemData = pictures.Items.size();
      pictures.Items.push_back(sub);
      SetMenuItemInfoW(menu, UINT(GetMenuItemCount(menu) - 1), TRUE, &info);
    }
  }
}

}  // namespace

TMenuItem::~TMenuItem() {
  // The items made without an owner go with this one, last first. Inside
  // another freeing they are handed on to the outermost one, which frees them
  // one after another, so no item's destructor frees the level below it.
  if (!FItems.empty()) {
    TFreeingWalk walk;
    if (walk.Outermost()) {
      while (!FItems.empty()) {
        TMenuItem* item = FItems.back();
        Remove(item);
        if (!item->Owner()) delete item;
        walk.Run();
      }
    } else {
      std::vector<TComponent*> unowned;
      while (!FItems.empty()) {
        TMenuItem* item = FItems.back();
        Remove(item);
        if (!item->Owner()) unowned.push_back(item);
      }
      std::reverse(unowned.begin(), unowned.end());  // the last added is freed first
      walk.HandOn(this, unowned);
    }
  }
  if (FParent) FParent->Remove(this);
}

TBitmap& TMenuItem::Bitmap() {
  if (!FBitmap) FBitmap = std::make_unique<TBitmap>();
  return *FBitmap;
}

void TMenuItem::Add(TMenuItem* item) {
  // An item holding this one would make a loop of menus; only one that holds
  // items can be above this one.
  if (item == this || (!item->FItems.empty() && ChainReaches(this, item, [](TMenuItem* i) { return i->FParent; })))
    throw EInvalidOperation(L"A menu item cannot hold itself or an item that holds it");
  if (item->FParent) item->FParent->Remove(item);
  item->FParent = this;
  FItems.push_back(item);
}

void TMenuItem::Remove(TMenuItem* item) {
  std::erase(FItems, item);
  if (item->FParent == this) item->FParent = nullptr;
}

void TMenuItem::Clear() {
  while (!FItems.empty()) {
    TMenuItem* item = FItems.back();
    Remove(item);
    // Items made without an owner belong to their parent item.
    if (!item->Owner()) delete item;
  }
}

void TMenuItem::Click() {
  if (FAutoCheck) FChecked = !FChecked;
  if (OnClick) CallHandler(OnClick, this);
}

TPopupMenu::TPopupMenu(TComponent* owner) : TComponent(owner), FItems(std::make_unique<TMenuItem>(nullptr)) {}

TPopupMenu::~TPopupMenu() {
  if (gActivePopup == this) gActivePopup = nullptr;
}

void TPopupMenu::SetImages(TCustomImageList* images) {
  if (FImages) RemoveFreeNotification(FImages);
  FImages = images;
  if (images) FreeNotification(images);
}

void TPopupMenu::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == TOperation::opRemove && component == FImages) FImages = nullptr;
}

void TPopupMenu::Popup(int x, int y) {
  if (OnPopup) CallHandler(OnPopup, this);
  if (gPopupMenuShow) {
    CallHandler(gPopupMenuShow, *this, x, y);  // it may replace itself
    return;
  }
  std::vector<TMenuItem*> ids;
  TMenuPictures pictures{this, FItems.get(), {}};
  HMENU menu = CreatePopupMenu();
  struct TMenuGuard {
    HMENU Menu;
    ~TMenuGuard() { DestroyMenu(Menu); }
  } guard{menu};
  BuildMenu(menu, *FItems, ids, pictures);
  // The menu needs a window of this thread to report to; it draws the pictures.
  // It is brought forward only when no window of this thread is: that lets a
  // click elsewhere close the menu, and taking the activation from our own
  // window would take the focus from the control the menu is for (a pop-up
  // closes when it loses the focus).
  TMessageWindow owner(this, [&pictures](TMessage& message) { return pictures.Handle(message); }, true);
  const HWND foreground = GetForegroundWindow();
  if (!foreground || GetWindowThreadProcessId(foreground, nullptr) != GetCurrentThreadId())
    SetForegroundWindow(owner.Handle());
  TPopupMenu* outer = std::exchange(gActivePopup, this);
  constexpr UINT kAlignFlags[] = {TPM_LEFTALIGN, TPM_RIGHTALIGN, TPM_CENTERALIGN};  // by TPopupAlignment
  const UINT flags = kAlignFlags[std::size_t(FAlignment)] | TPM_TOPALIGN | TPM_RETURNCMD | TPM_RIGHTBUTTON;
  int command = TrackPopupMenu(menu, flags, x, y, 0, owner.Handle(), nullptr);
  // The menu's loop ran the program's messages: this menu, or the chosen
  // item, may be gone (a freed menu cleared the active one).
  const bool alive = gActivePopup == this;
  gActivePopup = outer;
  PostMessageW(owner.Handle(), WM_NULL, 0, 0);
  if (!alive || command <= 0 || std::size_t(command) > ids.size()) return;
  TMenuItem* chosen = ids[std::size_t(command) - 1];
  if (Contains(*FItems, chosen)) chosen->Click();
}

namespace {

// The first enabled, visible item without sub-items that has ShortCut, in menu
// order; a disabled or hidden item's sub-items are left out with it. The way
// down is kept as a list of the items with the next sub-item each is to look at.
TMenuItem* FindShortCutItem(TMenuItem& parent, WORD shortCut) {
  std::vector<std::pair<TMenuItem*, int>> path{{&parent, 0}};
  while (!path.empty()) {
    auto& [holder, next] = path.back();
    if (next >= holder->Count()) {
      path.pop_back();
      continue;
    }
    TMenuItem* item = holder->Items(next++);
    if (!item->Enabled() || !item->Visible()) continue;
    if (item->Count() > 0) path.push_back({item, 0});
    else if (item->ShortCutValue() == shortCut) return item;
  }
  return nullptr;
}

}  // namespace

bool TPopupMenu::IsShortCut(const TMessage& message) {
  const TShortCut shortCut = ShortCut(WORD(message.WParam), KeyboardShiftState(message.LParam));
  if (shortCut == scNone) return false;
  TMenuItem* item = FindShortCutItem(*FItems, shortCut);
  if (!item) return false;
  item->Click();
  return true;
}

void PopupFromPart(TPopupMenu& menu, int x, int y, const RECT& part) {
  // What a test shows in the loop's place leaves no press behind.
  const bool systemLoop = !gPopupMenuShow;
  menu.Popup(x, y);
  if (!systemLoop) return;
  // The press that ended the menu waits in the queue: a plain one or a double
  // click's, in the client area or not.
  MSG press{};
  if (!PeekMessageW(&press, nullptr, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, PM_NOREMOVE | PM_NOYIELD) &&
      !PeekMessageW(&press, nullptr, WM_NCLBUTTONDOWN, WM_NCLBUTTONDBLCLK, PM_NOREMOVE | PM_NOYIELD))
    return;
  if (press.message == WM_LBUTTONUP || press.message == WM_NCLBUTTONUP || !PtInRect(&part, press.pt)) return;
  PeekMessageW(&press, press.hwnd, press.message, press.message, PM_REMOVE | PM_NOYIELD);
}

TPopupMenu* ActivePopupMenu() { return gActivePopup; }

void SetPopupMenuShow(TPopupMenuShow show) { gPopupMenuShow = std::move(show); }

TShortCut ShortCut(WORD key, TShiftState shift) {
  if (key & 0xFF00) return scNone;  // not a virtual key
  TShortCut result = key;
  if (shift & ssShift) result |= scShift;
  if (shift & ssCtrl) result |= scCtrl;
  if (shift & ssAlt) result |= scAlt;
  return result;
}

void ShortCutToKey(TShortCut shortCut, WORD& key, TShiftState& shift) {
  key = shortCut & 0x00FF;
  shift = 0;
  if (shortCut & scShift) shift |= ssShift;
  if (shortCut & scCtrl) shift |= ssCtrl;
  if (shortCut & scAlt) shift |= ssAlt;
}

namespace {

WideString ShortCutKeyName(WORD key) {
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return WideString(1, wchar_t(key));
  if (key >= VK_F1 && key <= VK_F24) return L"F" + std::to_wstring(key - VK_F1 + 1);
  struct TName {
    WORD Key;
    const wchar_t* Name;
  };
  static constexpr TName kNames[] = {{VK_BACK, L"BkSp"}, {VK_TAB, L"Tab"},   {VK_RETURN, L"Enter"}, {VK_ESCAPE, L"Esc"},
                                     {VK_SPACE, L"Space"}, {VK_PRIOR, L"PgUp"}, {VK_NEXT, L"PgDn"},   {VK_END, L"End"},
                                     {VK_HOME, L"Home"},   {VK_LEFT, L"Left"},  {VK_UP, L"Up"},       {VK_RIGHT, L"Right"},
                                     {VK_DOWN, L"Down"},   {VK_INSERT, L"Ins"}, {VK_DELETE, L"Del"}};
  for (const TName& name : kNames)
    if (name.Key == key) return name.Name;
  return {};
}

}  // namespace

WideString ShortCutToText(TShortCut shortCut) {
  const WideString name = ShortCutKeyName(shortCut & 0x00FF);
  if (name.empty()) return {};
  WideString text;
  if (shortCut & scShift) text += L"Shift+";
  if (shortCut & scCtrl) text += L"Ctrl+";
  if (shortCut & scAlt) text += L"Alt+";
  return text + name;
}

}  // namespace tvk
