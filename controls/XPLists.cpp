/*
 * Implements a scrolling list box that draws its own rows, with optional check boxes, columns,
 * multiple selection, hot tracking and type-ahead. Each caption sits in a string list whose object
 * slot holds a record with the item's marks and the user's object. Changes to that list correct
 * the top and current indexes, the bars and the painted rows at once, or in one pass through
 * ItemsUpdateEnded when made inside an update. Keys, mouse and scroll timer move the current item
 * through SetItemIndex, which scrolls by SetTopIndex and raises Click as its last act. Geometry
 * runs from row height to visible count to bar ranges, and needs a window handle.
 */
#include "XPLists.h"

#include "Convert.h"
#include "Maths.h"
#include "Themes.h"
#include "XPControlUtils.h"
#include "XPGraphics.h"
#include "XPTypes.h"

#include <uxtheme.h>
#include <vssym32.h>

#include <climits>
#include <cstdint>
#include <utility>

namespace tvk {

namespace {

// These four tests split one scroll style into a rule for each bar. pssHorizontal, for example,
// shows the horizontal bar at all times and the vertical one never, while pssAuto lets either bar
// come when the content calls for it.
bool ShowsHorzBarAlways(TXPScrollStyle style) {
  return style == TXPScrollStyle::pssHorizontal || style == TXPScrollStyle::pssBoth;
}
bool ShowsHorzBarOnNeed(TXPScrollStyle style) {
  return style == TXPScrollStyle::pssAuto || style == TXPScrollStyle::pssAutoHorizontal;
}
bool ShowsVertBarAlways(TXPScrollStyle style) {
  return style == TXPScrollStyle::pssVertical || style == TXPScrollStyle::pssBoth;
}
bool ShowsVertBarOnNeed(TXPScrollStyle style) {
  return style == TXPScrollStyle::pssAuto || style == TXPScrollStyle::pssAutoVertical;
}

// The auto-scroll pace by how far the mouse is above or below the rows.
unsigned ScrollTimerInterval(int distance) {
  // Milliseconds between scroll steps. A distance of 50 pixels gives 300, 51 gives 75 and 101
  // gives 25. The caller runs the timer only for distances above 0.
  if (distance <= 50) return 300;
  if (distance <= 100) return 75;
  return 25;
}

}  // namespace

// ---- Item records

TXPListItem::~TXPListItem() { delete FStdObject; }

// Reports a change only when the mark really flips, so writing the same value again raises no
// notice.
void TXPListItem::SetSelected(bool value) {
  if (value == FSelected) return;
  FSelected = value;
  if (FStrings) FStrings->ItemChanged();
}

// ---- Item list

TXPListBoxStrings::TXPListBoxStrings(TCustomXPListBox* listBox) : FListBox(listBox) {
  // Two items may carry the same caption and still be separate rows with their own records, so a
  // sorted list has to accept equal strings.
  SetDuplicates(TDuplicates::dupAccept);
}

TXPListBoxStrings::~TXPListBoxStrings() {
  for (int i = 0; i < Count(); ++i) FreeRecord(i);
}

// The record's destructor deletes the object it holds, so the user's object is taken out first.
// The slot still points at the freed record afterwards: a caller must remove the entry before
// anything reads it.
void TXPListBoxStrings::FreeRecord(int index) {
  if (TXPListItem* item = Item(index)) {
    // The user's object stays the user's.
    item->SetStdObject(nullptr);
    delete item;  // the slot goes with the entry right after
  }
}

// Reads the record through the base, because Objects here answers with the user's object instead.
// An index out of range gives null, which lets callers pass -1 for "no item".
TXPListItem* TXPListBoxStrings::Item(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return static_cast<TXPListItem*>(TStringList::Objects(index));
}

// Hides the record from users of the string list: they see the object they stored, or null when
// the slot is empty.
TObject* TXPListBoxStrings::Objects(int index) const {
  TXPListItem* item = static_cast<TXPListItem*>(TStringList::Objects(index));
  return item ? item->StdObject() : nullptr;
}

// An item that has a record keeps it, with its selection and check state, and only the user's
// object is exchanged. The base's PutObject is not called on that path, so the change is reported
// by hand.
void TXPListBoxStrings::PutObject(int index, TObject* object) {
  if (TXPListItem* item = static_cast<TXPListItem*>(TStringList::Objects(index))) {
    item->SetStdObject(object);
    Changed();
  } else {
    TStringList::PutObject(index, new TXPListItem(this, object, false));
  }
}

// The unique_ptr owns the record until the base has taken the entry: if the insertion throws, the
// record is freed, and after release the slot owns it. With item 3 current, inserting at 1 or at 3
// makes 4 current, while inserting at 5 leaves 3.
void TXPListBoxStrings::InsertItem(int index, const WideString& s, TObject* object) {
  auto item = std::make_unique<TXPListItem>(this, object, false);
  TStringList::InsertItem(index, s, item.get());
  item.release();
  // The current item stays current wherever the new one went.
  if (FListBox->FItemIndex >= index) ++FListBox->FItemIndex;
  // The index shift above must happen even inside an update, since later insertions build on it.
  // Bars and painting can wait for ItemsUpdateEnded.
  if (FInUpdating) return;
  FListBox->UpdateScrollBars();
  FListBox->RepaintFrom(index);
}

// When nothing was current, adding makes item 0 current, not the new item: with three items and
// none current, adding a fourth selects the first. Click is held back by FSuppressChange, and
// FirstItemMadeCurrent is called in its place.
int TXPListBoxStrings::AddObject(const WideString& s, TObject* object) {
  bool hadCurrent = FListBox->FItemIndex >= 0;
  int index = TStringList::AddObject(s, object);
  if (!hadCurrent && !FInUpdating && Count() > 0) {
    ++FListBox->FSuppressChange;
    FListBox->SetItemIndex(0);
    --FListBox->FSuppressChange;
    FListBox->FirstItemMadeCurrent();
  }
  return index;
}

void TXPListBoxStrings::Insert(int index, const WideString& s) { TStringList::Insert(index, s); }

// An index out of range frees nothing and goes on to the base, which answers for it. A valid
// record is freed first, while its slot can still be found.
void TXPListBoxStrings::Delete(int index) {
  if (index >= 0 && index < Count()) FreeRecord(index);
  TStringList::Delete(index);
  if (FInUpdating) return;
  // Both setters are called with their own present values just to clamp them to the smaller count.
  // With 5 items and item 4 current, deleting item 4 makes SetItemIndex(4) land on 3; deleting the
  // sole item gives -1. Click stays silent because no user made the move.
  FListBox->SetTopIndex(FListBox->FTopIndex);
  ++FListBox->FSuppressChange;
  FListBox->SetItemIndex(FListBox->FItemIndex);
  --FListBox->FSuppressChange;
  FListBox->UpdateScrollBars();
  FListBox->RepaintFrom(index);
}

void TXPListBoxStrings::Clear() {
  for (int i = 0; i < Count(); ++i) FreeRecord(i);
  TStringList::Clear();  // before anyone reads the freed slots
  // Written directly rather than through SetItemIndex, which would raise Click. This happens
  // inside an update too, because these indexes name items that are gone and may be read before
  // the update ends.
  FListBox->FItemIndex = -1;
  FListBox->FTopIndex = 0;
  FListBox->FLightedIndex = -1;
  FListBox->FHotIndex = -1;
  FListBox->FPressedIndex = -1;
  if (FInUpdating) return;
  FListBox->UpdateScrollBars();
  FListBox->RepaintAll();
}

void TXPListBoxStrings::Put(int index, const WideString& s) {
  TStringList::Put(index, s);
  if (FInUpdating) return;
  FListBox->RepaintRow(index);
  // A new caption can be the widest one or stop being it, so the horizontal range is measured
  // again.
  FListBox->UpdateItemsAreaWidth();
}

// A swap leaves the widest caption as wide as it was, so repainting the two rows is enough and no
// bar needs an update.
void TXPListBoxStrings::Exchange(int a, int b) {
  TStringList::Exchange(a, b);
  if (FInUpdating) return;
  FListBox->RepaintRow(a);
  FListBox->RepaintRow(b);
}

void TXPListBoxStrings::Move(int from, int to) {
  // Delete and insert again: the item gets a fresh record.
  TStrings::Move(from, to);
  if (!FInUpdating) FListBox->RepaintFrom(std::min(from, to));
}

// While the flag is set, the overrides above leave out bars and repainting. Clearing it settles
// the whole batch at once, so many changes cost one measuring pass instead of one per item.
void TXPListBoxStrings::SetUpdateState(bool updating) {
  FInUpdating = updating;
  if (!updating) FListBox->ItemsUpdateEnded();
}

int TXPListBoxStrings::CompareStrings(std::wstring_view a, std::wstring_view b) const {
  // Natural order; letter case counts only where the list says so (a plain list never does).
  if (FListBox->FAlphaNumericSorting) return NaturalCompareStrings(a, b, CaseSensitive());
  return TStringList::CompareStrings(a, b);
}

// ---- List box

TCustomXPListBox::TCustomXPListBox(TComponent* owner) : TXPCustomControl(owner) {
  SetControlStyle(ControlStyle() | csClickEvents | csDoubleClicks);
  SetBounds(Left(), Top(), 121, 97);
  SetTabStop(true);
  SetColor(clWindow);
  FItems = std::make_unique<TXPListBoxStrings>(this);
  FItems->OnChange = [this](TObject* sender) { ItemsChange(sender); };

  FVertScrollBar = GetScrollBarClass(this);
  FVertScrollBar->SetBelongsToControl(true);
  FVertScrollBar->SetKind(TScrollBarKind::sbVertical);
  FVertScrollBar->OnChange = [this](TObject* sender) { VertScrollBarChange(sender); };
  // The bars must not become stops for the Tab key: focus belongs to the list, which handles the
  // keys.
  FVertScrollBar->SetTabStop(false);
  FVertScrollBar->SetSmallChange(1);
  FVertScrollBar->SetVisible(false);
  FVertScrollBar->SetAlign(TAlign::alRight);
  FVertScrollBar->SetParent(this);

  FHorzScrollBar = GetScrollBarClass(this);
  FHorzScrollBar->SetBelongsToControl(true);
  FHorzScrollBar->SetKind(TScrollBarKind::sbHorizontal);
  FHorzScrollBar->OnChange = [this](TObject* sender) { HorzScrollBarChange(sender); };
  FHorzScrollBar->SetTabStop(false);
  // Outside column mode this bar counts in pixels, so an arrow moves the text by 4 and a page by
  // 40. In column mode UpdateHorzRange sets another page step.
  FHorzScrollBar->SetSmallChange(4);
  FHorzScrollBar->SetLargeChange(40);
  FHorzScrollBar->SetVisible(false);
  FHorzScrollBar->SetAlign(TAlign::alClient);

  // The panel lies along the bottom and carries the horizontal bar together with a corner as wide
  // as the vertical bar. The corner sits at the right end, so the horizontal bar stops where the
  // vertical one stands; it is shown and hidden along with the vertical bar.
  FBottomPanel = new TXPCustomControl(this);
  FBottomPanel->SetControlStyle((FBottomPanel->ControlStyle() & ~TControlStyle(csAcceptsControls)) | csNoDesignVisible);
  FBottomPanel->SetHeight(FHorzScrollBar->Height());
  FBottomPanel->SetVisible(false);
  FBottomPanel->SetAlign(TAlign::alBottom);
  FBottomPanel->SetParent(this);

  FCorner = new TCustomControl(this);
  FCorner->SetControlStyle((FCorner->ControlStyle() & ~TControlStyle(csAcceptsControls)) | csNoDesignVisible);
  FCorner->SetWidth(FVertScrollBar->Width());
  FCorner->SetVisible(false);
  FCorner->SetAlign(TAlign::alRight);
  FCorner->SetParent(FBottomPanel);
  FHorzScrollBar->SetParent(FBottomPanel);

  FScrollTimer = new TTimer(this);
  FScrollTimer->SetEnabled(false);
  FScrollTimer->SetOnTimer([this](TObject* sender) { ScrollTimerTick(sender); });
}

// The handlers capture this, and the items and bars are destroyed only after this body has run.
// Unhooked here, a change they report on their way out cannot reach a list that is half gone.
TCustomXPListBox::~TCustomXPListBox() {
  FItems->OnChange = nullptr;
  FVertScrollBar->OnChange = nullptr;
  FHorzScrollBar->OnChange = nullptr;
  FScrollTimer->SetEnabled(false);
}

void TCustomXPListBox::CreateParams(TCreateParams& params) {
  TXPCustomControl::CreateParams(params);
  // These bits are read when the window is created, which is why SetBorderStyle recreates it. In
  // mode 0 the system draws a sunken edge; otherwise a thin border is reserved and PaintNCBorder
  // paints it.
  if (FBorderStyle == TBorderStyle::bsSingle) {
    if (GetThemeMode() == 0) params.ExStyle |= WS_EX_CLIENTEDGE;
    else params.Style |= WS_BORDER;
  }
  // The bars are child windows inside the area this list paints, so they are clipped out to keep
  // row painting from drawing over them.
  params.Style |= WS_CLIPCHILDREN;
}

// The measuring methods return early without a handle, so everything set before now is worked out
// here. Row height comes first because the visible count is divided by it, and the bars come last
// because they depend on both sizes.
void TCustomXPListBox::CreateHandle() {
  TXPCustomControl::CreateHandle();
  UpdateItemHeight();
  UpdateVisibleWidth();
  UpdateVisibleHeight();
  UpdateScrollBars();
}

void TCustomXPListBox::SetItems(const TStrings& value) {
  FItems->Assign(value);
  UpdateScrollBars();
}

void TCustomXPListBox::SetBorderStyle(TBorderStyle value) {
  if (value == FBorderStyle) return;
  FBorderStyle = value;
  RecreateWnd();
}

void TCustomXPListBox::SetSorted(bool value) {
  FItems->SetSorted(value);
  Invalidate();
}

void TCustomXPListBox::SetAlphaNumericSorting(bool value) {
  if (value == FAlphaNumericSorting) return;
  FAlphaNumericSorting = value;
  // CompareStrings reads the flag, so a list already in order has to be sorted again. Setting
  // Sorted to true while it is true would be no change, hence the step through false.
  if (FItems->Sorted()) {
    FItems->SetSorted(false);
    FItems->SetSorted(true);
    Invalidate();
  }
}

// Turning multiple selection off leaves just the current item marked, restoring the
// single-selection rule that the mark follows FItemIndex. Turning it on keeps the marks as they
// are.
void TCustomXPListBox::SetMultiSelect(bool value) {
  if (value == FMultiSelect) return;
  FMultiSelect = value;
  if (!value) SelectOnlyItemIndex();
}

void TCustomXPListBox::SetScrollBars(TXPScrollStyle value) {
  if (value == FScrollBars) return;
  FScrollBars = value;
  UpdateVertVisibility();
  UpdateVertRange();
  UpdateHorzVisibility();
  UpdateHorzRange();
  if (ColumnMode()) RepaintAll();
}

void TCustomXPListBox::SetColumns(int value) {
  value = ClampSize(value);
  if (value == FColumns) return;
  FColumns = value;
  // Columns scroll by whole columns through FTopIndex, so a pixel offset left over from the plain
  // list has no place here.
  if (value > 0) FHorzDelta = 0;
  UpdateItemHeight();
  UpdateScrollBars();
  Invalidate();
}

void TCustomXPListBox::SetStyle(TListBoxStyle value) {
  FStyle = value;
  UpdateItemHeight();
  Invalidate();
}

// The stored height takes effect as given only for lbOwnerDrawFixed; for the other styles
// UpdateItemHeight works the height out itself.
void TCustomXPListBox::SetItemHeight(int value) {
  FItemHeight = ClampSize(value, 1);
  UpdateItemHeight();
  Invalidate();
}

// ---- Items and selection

int TCustomXPListBox::SelCount() const {
  // Without multiple selection there is no count to give: the answer is -1, not 0 or 1, so callers
  // must test for it.
  if (!FMultiSelect) return -1;
  int n = 0;
  for (int i = 0; i < Count(); ++i) n += FItems->Item(i)->Selected() ? 1 : 0;
  return n;
}

bool TCustomXPListBox::Selected(int index) const {
  TXPListItem* item = FItems->Item(index);
  return item && item->Selected();
}

void TCustomXPListBox::SetSelected(int index, bool value) {
  TXPListItem* item = FItems->Item(index);
  if (!item || item->Selected() == value) return;
  item->SetSelected(value);
  if (FMultiSelect) RepaintRow(index);
}

bool TCustomXPListBox::Checked(int index) const {
  TXPListItem* item = FItems->Item(index);
  return item && item->Checked();
}

TCheckBoxState TCustomXPListBox::State(int index) const {
  TXPListItem* item = FItems->Item(index);
  return item ? item->State() : TCheckBoxState::cbUnchecked;
}

void TCustomXPListBox::SetChecked(int index, bool value) {
  TXPListItem* item = FItems->Item(index);
  // Writing false leaves a grayed item grayed.
  if (!item || item->Checked() == value) return;
  item->SetChecked(value);
  RepaintCheckBox(index);
  if (FUseCheckBoxes) ClickCheck();
}

// The state is stored before ClickCheck runs, so the handler reads the new value. Writing the
// state the item already has repaints nothing and tells nobody, and neither does an index out of
// range.
void TCustomXPListBox::SetState(int index, TCheckBoxState value) {
  TXPListItem* item = FItems->Item(index);
  if (!item || item->State() == value) return;
  item->SetState(value);
  RepaintCheckBox(index);
  if (FUseCheckBoxes) ClickCheck();
}

void TCustomXPListBox::ClickCheck() {
  // A check the handler sets is told no more: its own change does not call it back.
  if (FClickingCheck || !OnClickCheck) return;
  TControlFreeWatch watch(*this);
  FClickingCheck = true;
  // Declared after the watch and therefore destroyed before it, so the watch can still say whether
  // the handler freed the list, whose field must then not be written. The flag is cleared on an
  // exception as well.
  TClearUnlessFreed clicking{FClickingCheck, watch};
  CallHandler(OnClickCheck, this);
}

void TCustomXPListBox::SetUseCheckBoxes(bool value) {
  if (value == FUseCheckBoxes) return;
  FUseCheckBoxes = value;
  UpdateItemHeight();
  UpdateScrollBars();
  RepaintAll();
}

// Looks at x alone; the row comes from InternalItemAtPos. In columns 100 pixels wide, x = 205 is 5
// pixels into its column. In the plain list the boxes scroll with the text: if the box area is 16
// wide and the list is scrolled by 10, only x below 6 still hits a box.
bool TCustomXPListBox::IsPointOnCheckBox(POINT point) {
  if (!FUseCheckBoxes) return false;
  RECT area = GetItemsAreaRect();
  const int x = point.x - area.left;
  if (ColumnMode()) {
    const int width = std::max(1, GetItemWidth());
    return x % width < GetCheckBoxAreaWidth();
  }
  return x < GetCheckBoxAreaWidth() - FHorzDelta;
}

// The ends may come in either order and may lie outside the list: (5, 2) covers items 2 to 5, and
// -1 or an index past the end is cut off. SetSelected repaints just the rows whose mark changes.
void TCustomXPListBox::MarkRange(int from, int to, bool value) {
  if (from > to) std::swap(from, to);
  for (int i = std::max(0, from); i <= to && i < Count(); ++i) SetSelected(i, value);
}

void TCustomXPListBox::ClearSelection() {
  if (!FMultiSelect) {
    SetItemIndex(-1);
    return;
  }
  MarkRange(0, Count() - 1, false);
}

void TCustomXPListBox::SelectAll() {
  if (FMultiSelect) MarkRange(0, Count() - 1, true);
}

// With FItemIndex at -1 no item matches, so the loop clears every mark. BeginMarks must be paired
// with EndMarks even if a change notice throws; the error is then passed on.
void TCustomXPListBox::SelectOnlyItemIndex() {
  FItems->BeginMarks();
  try {
    for (int i = 0; i < Count(); ++i)
      if (TXPListItem* item = FItems->Item(i)) item->SetSelected(i == FItemIndex);
  } catch (...) {
    FItems->EndMarks();
    throw;
  }
  FItems->EndMarks();
  RepaintAll();
}

WideString TCustomXPListBox::CurrentText() const {
  return FItemIndex >= 0 && FItemIndex < Count() ? FItems->Get(FItemIndex) : WideString();
}

// A negative value means no current item, except while the mouse button is down, when a drag holds
// on to the first item. A value past the end lands on the last: with 10 items 25 becomes 9, and
// with none the result is -1.
void TCustomXPListBox::SetItemIndex(int value) {
  if (value < 0) value = FMouseDown ? 0 : -1;
  if (value >= Count()) value = Count() - 1;
  if (value != FItemIndex) {
    int old = FItemIndex;
    FItemIndex = value;
    // In single selection the mark follows the current item. In multiple selection marks are the
    // caller's business, since moving the current item need not select it. Item answers null for
    // -1, so a missing old or new item needs no test of its own.
    if (!FMultiSelect) {
      if (TXPListItem* item = FItems->Item(old)) item->SetSelected(false);
      if (TXPListItem* item = FItems->Item(value)) item->SetSelected(true);
    }
    if (value < 0) {
      RepaintRow(old);
      UpdateBarPosition();
    } else if (value >= FTopIndex && value < FTopIndex + FVisibleCount) {
      RepaintRow(old);
      RepaintRow(value);
      UpdateBarPosition();
    } else if (FItemIndexByMouse) {
      // The press can land on the row cut off at the bottom, which is outside the full rows. The
      // list does not scroll then, so the row does not slip away from under the pointer.
      RepaintFrom(old < 0 ? value : std::min(old, value));
    } else if (ColumnMode()) {
      SetTopIndex(value);
      RepaintRow(old);
    } else if (value >= FTopIndex + FVisibleCount) {
      // Scrolls just far enough to make the item the last full row: with 10 rows visible, moving
      // to item 12 puts item 3 on top, showing 3 to 12.
      if (FVisibleCount > 0) SetTopIndex(value - FVisibleCount + 1);
      RepaintRow(old);
    } else {
      SetTopIndex(value);
      RepaintRow(old);
    }
    // A mouse press raises no Click here because the base raises it on release. The result is
    // stored in a local before the flag is reset, so nothing of the list is touched after Click.
    const bool click = value >= 0 && FSuppressChange == 0 && !FItemIndexByMouse;
    FItemIndexByMouse = false;
    // The last thing done: OnClick may free the list.
    if (click) Click();
    return;
  }
  // The flag is used up even when the index did not move. Left set, it would make the next
  // keyboard move pass for a mouse press and lose both its scrolling and its Click.
  FItemIndexByMouse = false;
}

// Keeps the last page full and, in columns, the top at the head of a column. With 20 items, 5 rows
// and 2 shown columns, 4 columns are needed and the highest top is 4 * 5 - 10 = 10; a request for
// 7 becomes 5. In a plain list of 20 with 8 rows visible the limit is 12.
void TCustomXPListBox::SetTopIndex(int value) {
  if (ColumnMode()) {
    value = std::min(value, std::max(0, GetNeededColumns() * FColumnCount - FVisibleCount));
    if (FColumnCount > 0) value -= value % FColumnCount;
  } else {
    value = std::min(value, Count() - FVisibleCount);
  }
  value = std::max(0, value);
  // Also ends the round trip with the bar: if its OnChange comes back with the position just set,
  // the value is equal and nothing more happens.
  if (value == FTopIndex) return;
  FTopIndex = value;
  UpdateBarPosition();
  RepaintAll();
}

void TCustomXPListBox::UpdateBarPosition() {
  if (!HandleAllocated()) return;
  if (ColumnMode()) FHorzScrollBar->SetPosition(FTopIndex / std::max(1, FColumnCount));
  else FVertScrollBar->SetPosition(FTopIndex);
}

// Division rounded up: with 5 rows, 10 items need 9 / 5 + 1 = 2 columns and 11 items need 3.
int TCustomXPListBox::GetNeededColumns() const { return (Count() - 1) / std::max(1, FColumnCount) + 1; }

// Brings the list back in line after a batch of changes. The top and the current item are clamped
// to the new count first, and a list with no current item takes its first one; the bars are
// measured after that. Click is suppressed throughout because the program, not the user, caused
// the move.
void TCustomXPListBox::ItemsUpdateEnded() {
  if (Count() == 0) FLightedIndex = FHotIndex = FPressedIndex = -1;
  SetTopIndex(FTopIndex);
  {
    TCountScope suppress(FSuppressChange);
    if (FItemIndex < 0) SetItemIndex(0);
    SetItemIndex(FItemIndex);
  }
  UpdateScrollBars();
  RepaintAll();
}

void TCustomXPListBox::SelectionChanged() {
  if (OnSelectionChanged) CallHandler(OnSelectionChanged, this);
}

// ---- Geometry

void TCustomXPListBox::UpdateItemHeight() {
  // Starting height before the font is considered. Outside mode 0 a check box 13 pixels high asks
  // for rows of 16. For lbStandard the font then sets a lower limit, so a font 18 pixels high
  // raises those rows to 18.
  int height = 1;
  if (FStyle == TListBoxStyle::lbOwnerDrawFixed) {
    height = FItemHeight;
  } else if (FUseCheckBoxes) {
    if (GetThemeMode() == 0) {
      POINT size;
      GetSystemCheckSize(size);
      height = size.y;
    } else {
      height = GetCheckBoxSize(CBS_UNCHECKEDNORMAL).cy + 3;
    }
  }
  AdjustItemHeight(height);
  // Never below 1, because the visible count and the hit test both divide by this value.
  FUsedItemHeight = std::max(1, height);
  if (HandleAllocated()) {
    Canvas().Font().Assign(Font());
    if (FStyle == TListBoxStyle::lbStandard) FUsedItemHeight = std::max(FUsedItemHeight, GetFontHeight());
    // The rows that fit follow the height however the items are drawn: a stale count scrolls the
    // focused item out of the view.
    UpdateVisibleCount();
  }
}

// The constant size is the fallback whenever mode 2 is off, there is no window yet, the theme
// cannot be opened, or the query fails, so callers get a usable size in each case.
SIZE TCustomXPListBox::GetCheckBoxSize(int themeState) {
  SIZE size{kCheckBoxSize, kCheckBoxSize};
  if (GetThemeMode() == 2 && HandleAllocated()) {
    if (auto theme = TThemeHandle::System(Handle(), L"BUTTON")) {
      SIZE part{};
      if (SUCCEEDED(GetThemePartSize(theme, nullptr, BP_CHECKBOX, themeState, nullptr, TS_TRUE, &part))) size = part;
    }
  }
  return size;
}

int TCustomXPListBox::GetFontHeight() {
  TEXTMETRICW metrics{};
  HDC dc = FMeasure.Handle();
  // The font is selected only for the measurement and the former one put back, since a GDI font
  // must not be deleted while a device context still holds it.
  HGDIOBJ old = SelectObject(dc, Font().Handle());
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  return metrics.tmHeight;
}

int TCustomXPListBox::GetItemTextWidth(int index) {
  WideString text = FItems->Get(index);
  RECT r{0, 0, 0, 0};
  HDC dc = FMeasure.Handle();
  HGDIOBJ old = SelectObject(dc, Font().Handle());
  // DT_CALCRECT measures without drawing. DT_NOPREFIX matches the dcfNoPrefix used when painting:
  // an ampersand is an ordinary character with a width of its own.
  DrawTextW(dc, text.c_str(), int(text.size()), &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
  return r.right - r.left;
}

// The bars depend on each other. A horizontal bar takes away height, which can call for a vertical
// bar, which takes away width, which can call for the horizontal one. The two visibility methods
// therefore call back into the size methods; the chain ends because each returns at once when its
// answer has not changed.
void TCustomXPListBox::UpdateVisibleWidth() {
  if (!HandleAllocated()) return;
  RECT area = GetItemsAreaRect();
  FVisibleAreaSize.cx = (area.right - area.left) - (FVertScrollBar->Visible() ? FVertScrollBar->Width() : 0);
  UpdateHorzVisibility();
  UpdateHorzRange();
}

void TCustomXPListBox::UpdateVisibleHeight() {
  if (!HandleAllocated()) return;
  RECT area = GetItemsAreaRect();
  FVisibleAreaSize.cy = (area.bottom - area.top) - (FBottomPanel->Visible() ? FBottomPanel->Height() : 0);
  UpdateVisibleCount();
  UpdateVertVisibility();
  UpdateVertRange();
}

// FColumnCount holds the number of rows in one column, not the number of columns, which is
// FColumns; it is 0 in the plain list. A height of 97 with rows of 16 gives 6 rows, and with 3
// columns 18 visible items. At least one row is counted, and the product is formed in 64 bits
// because FColumns may be huge.
void TCustomXPListBox::UpdateVisibleCount() {
  const int rows = std::max(1, int(FVisibleAreaSize.cy) / FUsedItemHeight);
  if (ColumnMode()) {
    FColumnCount = rows;
    FVisibleCount = ClampSize(std::int64_t(FColumns) * rows, 0, INT_MAX);
  } else {
    FVisibleCount = rows;
    FColumnCount = 0;
  }
  UpdateVertRange();
  // Columns hold a new number of rows: the bar that scrolls them follows.
  if (ColumnMode()) {
    UpdateHorzVisibility();
    UpdateHorzRange();
  }
}

void TCustomXPListBox::UpdateVertVisibility() {
  if (!HandleAllocated()) return;
  // Columns scroll sideways, so they never show this bar, even under a style that asks for it
  // always.
  bool show = !ColumnMode() && (ShowsVertBarAlways(FScrollBars) ||
                                (ShowsVertBarOnNeed(FScrollBars) && FVisibleCount < Count()));
  if (show == FVertScrollBar->Visible()) return;
  FVertScrollBar->SetVisible(show);
  FCorner->SetVisible(show);
  UpdateVisibleWidth();
}

void TCustomXPListBox::UpdateVertRange() {
  if (!HandleAllocated()) return;
  // The page size goes to 0 first because the new range may be smaller than the old page. For 20
  // items and 6 visible rows the range is 0 to 19, the page 6 and the large step 5, which keeps
  // one row of the old page in view.
  FVertScrollBar->SetPageSize(0);
  if (ColumnMode() || Count() == 0) return;
  FVertScrollBar->SetParams(FTopIndex, 0, Count() - 1);
  int page = std::min(FVisibleCount, Count() - 1);
  FVertScrollBar->SetPageSize(page);
  FVertScrollBar->SetLargeChange(TScrollBarInc(std::max(1, page - 1)));
}

void TCustomXPListBox::UpdateHorzVisibility() {
  if (!HandleAllocated()) return;
  const bool needed = ColumnMode() ? FColumns < GetNeededColumns() : FVisibleAreaSize.cx < FItemsAreaWidth;
  bool show = ShowsHorzBarAlways(FScrollBars) || (ShowsHorzBarOnNeed(FScrollBars) && needed);
  if (show == FHorzScrollBar->Visible()) return;
  FHorzScrollBar->SetVisible(show);
  FBottomPanel->SetVisible(show);
  // Once the bar is hidden the user has no means to scroll back, so the text returns to its left
  // edge.
  if (!show) SetHorzDelta(0);
  UpdateVisibleHeight();
}

void TCustomXPListBox::UpdateHorzRange() {
  if (!HandleAllocated()) return;
  FHorzScrollBar->SetPageSize(0);
  if (FItemsAreaWidth == 0) return;
  if (!ColumnMode()) {
    FHorzScrollBar->SetParams(FHorzDelta, 0, FItemsAreaWidth - 1);
    FHorzScrollBar->SetPageSize(std::min(int(FVisibleAreaSize.cx), FItemsAreaWidth - 1));
    return;
  }
  if (Count() == 0) return;
  // In columns one bar position is one column: top item 10 with 5 rows is position 2, and
  // HorzScrollBarChange multiplies back to 10.
  FHorzScrollBar->SetParams(FTopIndex / std::max(1, FColumnCount), 0, GetNeededColumns() - 1);
  FHorzScrollBar->SetPageSize(std::min(FColumns, Count() - 1));
  FHorzScrollBar->SetLargeChange(TScrollBarInc(std::max(1, FHorzScrollBar->PageSize() - 1)));
}

void TCustomXPListBox::UpdateItemsAreaWidth() {
  if (!HandleAllocated()) return;
  if (ColumnMode()) {
    FItemsAreaWidth = GetItemWidth();
  } else {
    // Measures every caption that is not empty, so the cost grows with the list, and outside an
    // update each insertion or caption change pays it again. Large batches belong inside an
    // update.
    int widest = 0;
    for (int i = 0; i < Count(); ++i)
      if (!FItems->Get(i).empty()) widest = std::max(widest, GetItemTextWidth(i));
    FItemsAreaWidth = widest + 4;
    if (FUseCheckBoxes) FItemsAreaWidth += GetCheckBoxAreaWidth();
  }
  UpdateHorzVisibility();
  UpdateHorzRange();
}

void TCustomXPListBox::UpdateScrollBars() {
  if (!HandleAllocated()) return;
  UpdateItemsAreaWidth();
  UpdateVertVisibility();
  UpdateVertRange();
  if (ColumnMode()) {
    UpdateHorzVisibility();
    UpdateHorzRange();
  }
}

void TCustomXPListBox::VertScrollBarChange(TObject*) {
  if (!ColumnMode()) SetTopIndex(FVertScrollBar->Position());
}

void TCustomXPListBox::HorzScrollBarChange(TObject*) {
  if (ColumnMode()) SetTopIndex(FHorzScrollBar->Position() * FColumnCount);
  else SetHorzDelta(FHorzScrollBar->Position());
}

void TCustomXPListBox::SetHorzDelta(int value) {
  // The offset stops where the widest row's right edge meets the view: content 300 wide in a view
  // of 120 scrolls by 180 at most. Content narrower than the view gives a negative limit, which
  // max turns into 0.
  value = ColumnMode() ? 0 : std::max(0, std::min(value, FItemsAreaWidth - int(FVisibleAreaSize.cx)));
  if (value == FHorzDelta) return;
  FHorzDelta = value;
  if (HandleAllocated()) FHorzScrollBar->SetPosition(FHorzDelta);
  RepaintAll();
}

// Whole-number division may leave a strip on the right: 100 pixels in 3 columns gives 33 each and
// 1 left over, which PaintBackground fills. With more columns than pixels the result is 0, so code
// dividing by it must guard against that. In the plain list a style with a horizontal bar
// stretches rows to the widest caption.
int TCustomXPListBox::GetItemWidth() {
  if (ColumnMode()) return int(FVisibleAreaSize.cx) / FColumns;
  if (ShowsHorzBarAlways(FScrollBars) || ShowsHorzBarOnNeed(FScrollBars))
    return std::max(FItemsAreaWidth, int(FVisibleAreaSize.cx));
  return FVisibleAreaSize.cx;
}

namespace {

// Origin plus an offset worked out in 64 bits, held within the farthest
// extent: a far item lies at or past the one before, never on a shown row.
int Place(int origin, std::int64_t offset) {
  return int(std::clamp<std::int64_t>(origin + offset, -kMaxExtent, kMaxExtent));
}

}  // namespace

POINT TCustomXPListBox::GetItemPos(int index) {
  RECT area = GetItemsAreaRect();
  if (ColumnMode()) {
    const int rows = std::max(1, FColumnCount);
    // Worked example with 5 rows and item 10 on top: item 17 has k = 7 and falls in column 1, row
    // 2. Item 8 has k = -2 and falls in column -1, row 3, to the left of the view.
    const int k = index - FTopIndex;
    // Floor division: items before the top fall in columns to the left.
    const int column = k >= 0 ? k / rows : -((-k + rows - 1) / rows);
    return POINT{Place(area.left, std::int64_t(GetItemWidth()) * column),
                 Place(area.top, (std::int64_t(k) - std::int64_t(column) * rows) * FUsedItemHeight)};
  }
  return POINT{area.left - FHorzDelta, Place(area.top, (std::int64_t(index) - FTopIndex) * FUsedItemHeight)};
}

// Answers with an index that need not name an item, so callers must check or clamp it. A point
// above the rows gives the item before the top one, and -1 stands for no item. With beyond set,
// the index keeps running past the shown rows, which lets the scroll timer move on.
int TCustomXPListBox::InternalItemAtPos(POINT point, bool beyond) {
  RECT area = GetItemsAreaRect();
  int y = point.y - area.top;
  if (ColumnMode()) {
    if (y < 0) return FTopIndex - 1;
    if (y >= std::int64_t(FColumnCount) * FUsedItemHeight && !beyond)
      return ClampSize(FTopIndex + std::int64_t(FColumnCount) * FColumns, INT_MIN, INT_MAX);
    const std::int64_t index = FTopIndex + std::int64_t((point.x - area.left) / std::max(1, GetItemWidth())) * FColumnCount +
                               y / FUsedItemHeight;
    // Past the last item of the last column there is no item, as below the last row.
    if (!beyond && index >= Count()) return -1;
    return ClampSize(index, INT_MIN, INT_MAX);
  }
  if (beyond) return FTopIndex + y / FUsedItemHeight;
  if (y < 0) return FTopIndex - 1;
  // The extra row lets a press reach the row that is only partly visible at the bottom.
  if (y >= std::min(Count() - FTopIndex, FVisibleCount + 1) * FUsedItemHeight) return -1;
  return FTopIndex + y / FUsedItemHeight;
}

// Covers the caption's part of the row, without the check box; an index out of range gives an
// empty rectangle.
RECT TCustomXPListBox::ItemRect(int index) {
  if (index < 0 || index >= Count()) return RECT{0, 0, 0, 0};
  POINT p = GetItemPos(index);
  return RECT{p.x + GetCheckBoxAreaWidth(), p.y, p.x + GetItemWidth(), p.y + FUsedItemHeight};
}

// The point is in this window's coordinates while each bar is a window with its own, so both are
// compared on the screen. The bottom panel stands for the horizontal bar and the corner together.
bool TCustomXPListBox::IsPointOnScrollBars(POINT point) {
  auto inside = [&](TControl* control) {
    if (!control->Visible()) return false;
    POINT p = point;
    ::ClientToScreen(Handle(), &p);
    RECT r{0, 0, control->Width(), control->Height()};
    POINT origin{0, 0};
    ::ClientToScreen(static_cast<TWinControl*>(control)->Handle(), &origin);
    OffsetRect(&r, origin.x, origin.y);
    return PtInRect(&r, p) != FALSE;
  };
  return HandleAllocated() && (inside(FVertScrollBar) || inside(FBottomPanel));
}

// ---- Painting

void TCustomXPListBox::RepaintRow(int index) {
  // The index just past the full rows is let through because that row may be partly visible. Rows
  // out of view are skipped, and so is -1, which lets callers pass an old index without testing
  // it.
  if (!HandleAllocated() || index < 0 || index < FTopIndex || index > FTopIndex + FVisibleCount) return;
  POINT p = GetItemPos(index);
  RECT r{0, p.y, FVisibleAreaSize.cx, p.y + FUsedItemHeight};
  if (ColumnMode()) {
    r.left = p.x;
    r.right = p.x + GetItemWidth();
  }
  InvalidateRect(Handle(), &r, FALSE);
}

void TCustomXPListBox::RepaintCheckBox(int index) {
  if (!HandleAllocated() || index < FTopIndex || index > FTopIndex + FVisibleCount) return;
  POINT p = GetItemPos(index);
  RECT r{p.x, p.y, p.x + GetCheckBoxAreaWidth(), p.y + FUsedItemHeight};
  InvalidateRect(Handle(), &r, FALSE);
}

void TCustomXPListBox::RepaintFrom(int index) {
  if (!HandleAllocated()) return;
  if (ColumnMode()) {
    RepaintAll();
    return;
  }
  // With item 10 on top and rows of 16, repainting from item 12 starts at y = 32; an item above
  // the top starts at 0. The product is formed in 64 bits and held within the view, so a far index
  // gives an empty rectangle instead of an overflow.
  const std::int64_t from = (std::int64_t(std::max(index, FTopIndex)) - FTopIndex) * FUsedItemHeight;
  RECT r{0, int(std::clamp<std::int64_t>(from, 0, std::max<LONG>(FVisibleAreaSize.cy, 0))), FVisibleAreaSize.cx,
         FVisibleAreaSize.cy};
  InvalidateRect(Handle(), &r, FALSE);
}

void TCustomXPListBox::RepaintAll() {
  if (HandleAllocated()) InvalidateRect(Handle(), nullptr, FALSE);
}

TColor TCustomXPListBox::GetBackgroundColor() { return Enabled() ? SubstWindowColor : SubstBtnHighlightColor; }

void TCustomXPListBox::Paint() {
  PaintBackground();
  RECT area = GetItemsAreaRect();
  TClipRect clip(Canvas().Handle(), area);
  // The loops below include this index: it names the partly shown row under the full ones. It can
  // equal Count when the list ends in view, and PaintItem passes over such an index.
  const int last = FTopIndex + std::min(Count() - FTopIndex, FVisibleCount);
  // Only the items whose rectangles meet what is painted: the visible count
  // (columns x rows) may name far more than shows.
  RECT box{};
  if (GetClipBox(Canvas().Handle(), &box) == NULLREGION || IsRectEmpty(&box)) return;
  const int height = std::max(1, FUsedItemHeight);
  const auto span = [](int from, int to, int origin, int step) {
    // The steps of Step pixels from Origin that [From, To) meets.
    return std::pair{std::max<std::int64_t>(0, (std::int64_t(from) - origin) / step),
                     (std::int64_t(to) - 1 - origin) / step};
  };
  // With the origin at 0 and rows of 16, a clip from 20 to 50 meets rows 1 to 3. The end is
  // exclusive, hence the minus one: a clip ending at 48 stops at row 2.
  const auto [firstRow, lastRow] = span(box.top, box.bottom, area.top, height);
  if (!ColumnMode()) {
    const std::int64_t to = std::min<std::int64_t>(last, FTopIndex + lastRow);
    for (std::int64_t i = FTopIndex + firstRow; i <= to; ++i) PaintItem(int(i));
    return;
  }
  const int width = GetItemWidth();
  if (width <= 0) return;  // columns narrower than a pixel show nothing
  const std::int64_t rows = std::max(1, FColumnCount);
  const auto [firstColumn, lastColumn] = span(box.left, box.right, area.left, width);
  for (std::int64_t c = firstColumn; c <= lastColumn; ++c)
    for (std::int64_t r = firstRow; r <= std::min(lastRow, rows - 1); ++r) {
      const std::int64_t i = FTopIndex + c * rows + r;
      // Indexes rise down each column and from one column to the next, so the first one past the
      // end finishes the whole loop.
      if (i > last) return;
      PaintItem(int(i));
    }
}

void TCustomXPListBox::PaintBackground() {
  Canvas().Brush().SetColor(GetBackgroundColor());
  // Windows are invalidated without erasing, so the places no item covers must be filled here.
  // Paint calls this before the rows, which then draw over whatever part of the strip they share.
  int shown = std::min(Count() - FTopIndex, ColumnMode() ? FColumnCount : FVisibleCount);
  Canvas().FillRect(RECT{0, shown * FUsedItemHeight, FVisibleAreaSize.cx, FVisibleAreaSize.cy});
  if (ColumnMode()) {
    // Below the last item of its column, and right of that column.
    const int last = int(std::min<std::int64_t>(Count() - 1, std::int64_t(FColumns) * FColumnCount + FTopIndex - 1));
    const POINT p = GetItemPos(std::max(last, 0));
    const int width = GetItemWidth();
    // With 3 columns of 5 rows and 12 items, the last item sits in column 2, row 1. The first fill
    // covers rows 2 to 4 of that column, and the second whatever lies to its right.
    Canvas().FillRect(RECT{p.x, p.y + FUsedItemHeight, p.x + width, shown * FUsedItemHeight});
    Canvas().FillRect(RECT{p.x + width, 0, FVisibleAreaSize.cx, shown * FUsedItemHeight});
  }
  if (Focused() && FItemIndex < 0) PaintItem(-1);
}

void TCustomXPListBox::PaintItem(int index) {
  if (index >= 0 && index < Count()) {
    // Column mode and the form designer use the standard look even for owner-draw styles, so
    // OnDrawItem is not called in either case.
    if (ColumnMode() || FStyle == TListBoxStyle::lbStandard || (ComponentState() & csDesigning)) DrawItemStandard(index);
    else DoDrawItem(index);
  } else if (index < 0 && FTopIndex == 0) {
    POINT p = GetItemPos(0);
    RECT r{p.x + GetCheckBoxAreaWidth(), p.y, p.x + GetItemWidth(), p.y + FUsedItemHeight};
    ::DrawFocusRect(Canvas().Handle(), &r);
  }
}

void TCustomXPListBox::DrawCheckBox(int index) {
  POINT p = GetItemPos(index);
  RECT area{p.x, p.y, p.x + GetCheckBoxAreaWidth(), p.y + FUsedItemHeight};
  Canvas().Brush().SetColor(GetBackgroundColor());
  Canvas().FillRect(area);
  TXPListItem* item = FItems->Item(index);
  if (!item) return;
  HDC dc = Canvas().Handle();
  const int mode = GetThemeMode();
  if (mode == 0) {
    POINT size;
    GetSystemCheckSize(size);
    RECT glyph{p.x + 1, p.y + (FUsedItemHeight - size.y) / 2, 0, 0};
    glyph.right = glyph.left + size.x;
    glyph.bottom = glyph.top + size.y;
    // The classic look has no third picture here: a grayed item shows as checked and inactive, the
    // same as a checked item in a disabled list.
    UINT state = DFCS_BUTTONCHECK | DFCS_ADJUSTRECT;
    if (item->State() != TCheckBoxState::cbUnchecked) state |= DFCS_CHECKED;
    if (!Enabled() || item->State() == TCheckBoxState::cbGrayed) state |= DFCS_INACTIVE;
    if (index == FHotIndex) state |= DFCS_HOT;
    if (index == FPressedIndex) state |= DFCS_PUSHED;
    DrawFrameControl(dc, &glyph, DFC_BUTTON, state);
    return;
  }
  // The skin's row and the theme's state follow one order: unchecked,
  // checked, grayed, each normal, hot, pressed, disabled.
  int look = 0;
  // Disabled outranks pressed, and pressed outranks hot, so a box under the pointer in a disabled
  // list gives no reaction.
  if (!Enabled()) look = 3;
  else if (index == FPressedIndex) look = 2;
  else if (index == FHotIndex) look = 1;
  // A hot grayed box gives 1 + 8 = 9. The skin then takes the tenth square from the top, and the
  // theme state becomes CBS_UNCHECKEDNORMAL + 9, which is CBS_MIXEDHOT.
  const int cell = look + (item->State() == TCheckBoxState::cbChecked   ? 4
                           : item->State() == TCheckBoxState::cbGrayed ? 8
                                                                        : 0);
  if (mode == 1) {
    RECT dest{p.x, p.y + (FUsedItemHeight - kCheckBoxSize) / 2, 0, 0};
    dest.right = dest.left + kCheckBoxSize;
    dest.bottom = dest.top + kCheckBoxSize;
    DrawSkinBitmap(dest, RECT{0, 0, kCheckBoxSize, kCheckBoxSize},
                   RECT{0, kCheckBoxSize * cell, kCheckBoxSize, kCheckBoxSize * (cell + 1)}, dc,
                   TXPButtonResources::CheckBox().Handle(), true);
    return;
  }
  const int themeState = CBS_UNCHECKEDNORMAL + cell;
  const SIZE size = GetCheckBoxSize(themeState);
  RECT glyph{p.x + 1, p.y + (FUsedItemHeight - int(size.cy)) / 2, 0, 0};
  glyph.right = glyph.left + size.cx;
  glyph.bottom = glyph.top + size.cy;
  if (auto theme = TThemeHandle::System(Handle(), L"BUTTON")) {
    DrawThemeBackground(theme, dc, BP_CHECKBOX, themeState, &glyph, nullptr);
  }
}

void TCustomXPListBox::DoDrawItem(int index) {
  const POINT p = GetItemPos(index);
  // Unlike ItemRect this includes the check box area, because no box is drawn on this path: the
  // handler gets odChecked and paints it itself. odFocused marks the current item even when the
  // list lacks the keyboard focus.
  const RECT rect{p.x, p.y, p.x + GetItemWidth(), p.y + FUsedItemHeight};
  TOwnerDrawState state = 0;
  if (Selected(index)) state |= odSelected;
  if (!Enabled()) state |= odDisabled;
  if (Checked(index)) state |= odChecked;
  if (index == FItemIndex) state |= odFocused;
  if (index == FHotIndex) state |= odHotLight;
  if (OnDrawItem) CallHandler(OnDrawItem, this, index, rect, state);
}

void TCustomXPListBox::DrawItemStandard(int index) {
  if (FUseCheckBoxes) DrawCheckBox(index);
  POINT p = GetItemPos(index);
  RECT r{p.x + GetCheckBoxAreaWidth(), p.y, p.x + GetItemWidth(), p.y + FUsedItemHeight};
  bool marked = Selected(index);
  struct TRowColors {
    TColor Brush, Text;
  };
  // The unmarked brush equals GetBackgroundColor in both the enabled and the disabled state, so
  // unmarked rows blend with the empty area below them. A change to one needs the same change to
  // the other.
  const TRowColors colors = Enabled()
                                ? (marked ? TRowColors{SubstHighlightColor, SubstHighlightTextColor}
                                          : TRowColors{SubstWindowColor, Font().Color()})
                                : (marked ? TRowColors{SubstBtnShadowColor, SubstBtnHighlightColor}
                                          : TRowColors{SubstBtnHighlightColor, SubstBtnShadowColor});
  Canvas().Brush().SetColor(colors.Brush);
  Canvas().FillRect(r);
  Canvas().Font().Assign(Font());
  Canvas().Font().SetColor(colors.Text);
  RECT text = r;
  text.left += 2;
  if (ColumnMode()) text.right -= 2;
  DrawItemText(index, text);
  r.right = std::min(r.right, r.left + int(FVisibleAreaSize.cx));
  if (Focused() && index == FItemIndex) ::DrawFocusRect(Canvas().Handle(), &r);
}

void TCustomXPListBox::DrawItemText(int index, const RECT& rect) {
  DrawXPCaption(Canvas(), rect, FItems->Get(index), Canvas().Font(), Canvas().Font().Color(),
                TAlignment::taLeftJustify, TTextLayout::tlCenter, dcfNoPrefix, TEllipsisPosition::epNone, 100);
}

// ---- Keys and mouse

void TCustomXPListBox::KeyDown(WORD& key, TShiftState shift) {
  TXPCustomControl::KeyDown(key, shift);
  // The base or a key handler may have used the key up by setting it to 0.
  if (key == 0) return;
  // A multiple selection tells its change once, after the key; a handler's error closes the count too.
  const bool counted = FMultiSelect;
  bool last = false;
  bool handled = true;
  // A move's OnClick may free the list (with its form): the key ends there.
  TControlFreeWatch watch(*this);
  // In multiple selection the count goes up before the key is handled, so SetItemIndex raises no
  // Click on the way. The closing step lowers it, unless the list was freed, and notes whether
  // this was the outermost count.
  WithinBracket([&] { if (counted) ++FSuppressChange; }, [&] { last = !watch.Freed() && counted && --FSuppressChange == 0; }, [&] {
    switch (key) {
      case VK_SPACE:
        if (FUseCheckBoxes) SetChecked(FItemIndex, !Checked(FItemIndex));
        if (!FExtendedSelect) SetSelected(FItemIndex, !Selected(FItemIndex));
        break;
      // Paging keeps one row of overlap: with 6 rows visible, item 20 goes to 15 or to 25. The
      // lower limit is needed here because SetItemIndex reads a negative value as "none"; the
      // upper one it clamps itself.
      case VK_PRIOR: SetItemIndex(std::max(0, FItemIndex - FVisibleCount + 1)); break;
      case VK_NEXT: SetItemIndex(FItemIndex + FVisibleCount - 1); break;
      case VK_END: SetItemIndex(Count() - 1); break;
      case VK_HOME: SetItemIndex(0); break;
      // Left and Right jump by one column's rows. In the plain list FColumnCount is 0, so a
      // current item stays where it is.
      case VK_LEFT: SetItemIndex(std::max(0, FItemIndex - FColumnCount)); break;
      case VK_UP: SetItemIndex(GetPrevItemIndex()); break;
      case VK_RIGHT: SetItemIndex(FItemIndex + FColumnCount); break;
      case VK_DOWN: SetItemIndex(GetNextItemIndex()); break;
      default: handled = false; break;
    }
    if (watch.Freed()) return;
    if (handled) {
      if (!FMultiSelect || !(shift & ssShift)) {
        if (FExtendedSelect) SelectOnlyItemIndex();
        FSelStartIndex = FItemIndex;
      } else if (FExtendedSelect) {
        // Shift stretches the selection from a fixed anchor. With the anchor at 3, moving up from
        // 6 to 5 clears 5 and 6, then marks 3 to 5, so the selection shrinks by item 6. A move
        // without Shift sets a new anchor instead.
        MarkRange(FPredIndex, FItemIndex, false);
        MarkRange(FSelStartIndex, FItemIndex, true);
      }
      FPredIndex = FItemIndex;
    }
  });
  if (watch.Freed()) {
    key = 0;
    return;
  }
  // The single notice for multiple selection, raised after marks and anchor are settled so that
  // the handler sees the final selection. In single selection last stays false, as SetItemIndex
  // has already raised its own Click.
  if (last && handled && FItemIndex >= 0 && !FItemIndexByMouse) Click();
}

void TCustomXPListBox::KeyPress(wchar_t& key) {
  TXPCustomControl::KeyPress(key);
  if (!FAutoComplete || key == 0) return;
  DWORD now = TickNow();
  // Characters typed within the delay build one prefix: "b" then "a" in quick succession looks for
  // "ba", while after a longer pause the "a" starts a search of its own.
  if (now - FLastTime >= FAutoCompleteDelay) FFilter.clear();
  FLastTime = now;
  // The window is a Unicode one: every character comes whole, none is paired
  // with the next or dropped; Backspace takes a surrogate pair off whole.
  if (key == VK_BACK) {
    FFilter.resize(PrevCharStart(FFilter, FFilter.size()));
  } else if (key != VK_RETURN && key != VK_ESCAPE) {
    FFilter.push_back(key);
  }
  if (key != VK_RETURN && key != VK_ESCAPE) {
    // The move's OnClick may free the list (with its form): the key ends there.
    TControlFreeWatch watch(*this);
    if (FFilter.empty()) {
      SetItemIndex(0);
      if (watch.Freed()) {
        key = 0;
        return;
      }
      Click();
    } else if (int found = FindItemByPrefix(FFilter, true, FItemIndex); found >= 0) {
      if (FMultiSelect) ClearSelection();
      SetItemIndex(found);
      if (watch.Freed()) {
        key = 0;
        return;
      }
      // The match becomes the new anchor, so a following Shift move stretches from it and not from
      // an older position.
      FSelStartIndex = FItemIndex;
      if (FMultiSelect) SetSelected(FItemIndex, true);
      Click();
    }
  }
  // A character used for the search is consumed. Backspace, Enter and Escape are passed on.
  if (key != VK_BACK && key != VK_RETURN && key != VK_ESCAPE) key = 0;
}

// Starts after startIndex and wraps round, trying that item last, so repeating a letter walks
// through the matches: among Anna, Ben and Bob, "b" goes from Ben to Bob and back to Ben. With
// retry, "bx" falls back to "b". Case is ignored for A to Z only; other letters must match
// exactly. An empty prefix gives -1.
int TCustomXPListBox::FindItemByPrefix(std::wstring_view prefix, bool retry, int startIndex) const {
  auto lower = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? wchar_t(c - L'A' + L'a') : c; };
  auto begins = [&](int index, std::wstring_view p) {
    WideString item = FItems->Get(index);
    if (item.size() < p.size()) return false;
    for (size_t i = 0; i < p.size(); ++i)
      if (lower(item[i]) != lower(p[i])) return false;
    return true;
  };
  int count = Count();
  while (!prefix.empty()) {
    for (int i = std::max(startIndex + 1, 0); i < count; ++i)
      if (begins(i, prefix)) return i;
    for (int i = 0; i <= startIndex && i < count; ++i)
      if (begins(i, prefix)) return i;
    if (!retry) break;
    prefix.remove_suffix(1);
  }
  return -1;
}

void TCustomXPListBox::WMLButtonDown(TMessage& message) {
  TVK_INHERITED(message);
  FMouseDown = true;
  if (CanFocus()) SetFocus();
  POINT point{short(LOWORD(message.LParam)), short(HIWORD(message.LParam))};
  if (IsPointOnScrollBars(point)) return;
  if (IsPointOnCheckBox(point)) {
    // Only pressed here; the release changes the state.
    FPressedIndex = InternalItemAtPos(point, false);
    RepaintCheckBox(FPressedIndex);
    return;
  }
  TShiftState shift = ((message.WParam & MK_SHIFT) ? ssShift : 0u) | ((message.WParam & MK_CONTROL) ? ssCtrl : 0u);
  // The flag lives until the next SetItemIndex: only a press on an item sets it.
  int index = InternalItemAtPos(point, false);
  if (index >= 0) {
    FItemIndexByMouse = true;
    SetItemIndex(index);
  }
  // A Shift press in multiple selection keeps the old anchor for the range marked at the end. Any
  // other press sets the anchor to the current item.
  if (!(FMultiSelect && (shift & ssShift))) FSelStartIndex = FItemIndex;
  FPredIndex = FItemIndex;
  if (((shift & ssCtrl) && !(shift & ssShift)) || (FMultiSelect && !FExtendedSelect)) {
    // The state chosen here lasts for the whole drag: TrackSelectionTo gives it to the rows passed
    // over, so a drag begun by unmarking an item goes on unmarking.
    FSelState = FMultiSelect ? !Selected(FItemIndex) : true;
    SetSelected(FItemIndex, FSelState);
    return;
  }
  SelectOnlyItemIndex();
  FSelState = true;
  if (shift & ssShift) MarkRange(FSelStartIndex, FItemIndex, true);
}

void TCustomXPListBox::TrackSelectionTo(int index) {
  FLightedIndex = index;
  if (index < 0) return;
  // Moves within the same row change no marks. For extended selection the rows between the last
  // position and this one are flipped, then the range from the anchor gets FSelState: with the
  // anchor at 2, dragging back from 5 to 3 clears 3 to 5 and marks 2 and 3 again.
  if (index != FPredIndex) {
    if (!FMultiSelect) {
      SelectOnlyItemIndex();
    } else if (FExtendedSelect) {
      for (int i = std::min(FPredIndex, index); i <= std::max(FPredIndex, index); ++i)
        SetSelected(i, !Selected(i));
      MarkRange(FSelStartIndex, index, FSelState);
    }
    FPredIndex = index;
  }
  // The mouse flag is not set for a drag, so a new current item scrolls into view and raises Click
  // at once, unlike the first press.
  SetItemIndex(index);
}

void TCustomXPListBox::WMMouseMove(TMessage& message) {
  TVK_INHERITED(message);
  POINT point{short(LOWORD(message.LParam)), short(HIWORD(message.LParam))};
  UpdateHotItem(point);
  if (FMouseDown && DragMode() == TDragMode::dmAutomatic && !Dragging()) {
    BeginDrag(false, -1);
    // The press is the drag's now: its end (a drop, Escape) leaves no press
    // behind that a later move would start again from.
    if (Dragging()) {
      FMouseDown = false;
      FScrollTimer->SetEnabled(false);
    }
  }
  if (FMouseDown && !IsPointOnScrollBars(point)) {
    // Outside the rows the list scrolls by itself, faster the farther away.
    const RECT client = ClientRect();
    const int distance = point.y < client.top ? client.top - point.y
                         : point.y >= client.bottom ? point.y - client.bottom + 1
                                                    : 0;
    FScrollTimer->SetInterval(ScrollTimerInterval(distance));
    FScrollTimer->SetEnabled(distance > 0);
    // Above the rows this names the item before the top one, so the move itself scrolls by a row.
    // Far enough below the rows of a plain list it gives -1, which is ignored, and the timer does
    // the scrolling.
    TrackSelectionTo(InternalItemAtPos(point, false));
  }
}

void TCustomXPListBox::UpdateHotItem(POINT point) {
  const RECT client = ClientRect();
  const int hot = PtInRect(&client, point) ? InternalItemAtPos(point, false) : -1;
  if (hot == FHotIndex) return;
  const int old = FHotIndex;
  FHotIndex = hot;
  // Standard rows look the same with or without the pointer; only the box has a hot look, so only
  // the two boxes are repainted.
  if (FUseCheckBoxes) {
    RepaintCheckBox(old);
    RepaintCheckBox(hot);
  }
}

void TCustomXPListBox::ScrollTimerTick(TObject*) {
  if (!HandleAllocated()) return;
  POINT cursor;
  ::GetCursorPos(&cursor);
  ::ScreenToClient(Handle(), &cursor);
  // An empty list must leave here: the clamp below would get an upper bound of -1 under a lower
  // bound of 0, which std::clamp does not allow.
  if (Count() == 0) return;
  // The current item runs on past the shown rows and the list scrolls after
  // it, up to the first row or the last however far away the pointer is.
  FScrollSteps.Step(*this, [&] { TrackSelectionTo(std::clamp(InternalItemAtPos(cursor, true), 0, Count() - 1)); });
}

void TCustomXPListBox::CMMouseLeave(TMessage& message) {
  TVK_INHERITED(message);
  const int old = FHotIndex;
  FHotIndex = -1;
  if (FUseCheckBoxes) RepaintCheckBox(old);
  FLightedIndex = -1;
}

void TCustomXPListBox::WndProc(TMessage& message) {
  // An automatic drag starts from a move with the button down, so the press
  // itself still selects.
  if ((message.Msg == WM_LBUTTONDOWN || message.Msg == WM_LBUTTONDBLCLK) && DragMode() == TDragMode::dmAutomatic &&
      !(ComponentState() & csDesigning) && !Dragging()) {
    DoubleClickAsPress(message);
    // Dispatch goes straight to the message handlers, past the base's WndProc, so the button state
    // is recorded here.
    FControlState |= csLButtonDown;
    Dispatch(message);
    return;
  }
  TXPCustomControl::WndProc(message);
}

// Ends the press as a release would, but changes no check state. The pressed index is cleared, and
// the box that had it is repainted in its normal look.
void TCustomXPListBox::CaptureLost() {
  FMouseDown = false;
  FScrollTimer->SetEnabled(false);
  RepaintCheckBox(std::exchange(FPressedIndex, -1));
}

void TCustomXPListBox::WMLButtonUp(TMessage& message) {
  FMouseDown = false;
  FScrollTimer->SetEnabled(false);
  // The press ends here, as the base's release ends it before its click: a
  // check handler that raises leaves no capture behind.
  SetMouseCapture(false);
  int pressed = FPressedIndex;
  FPressedIndex = -1;
  POINT point{short(LOWORD(message.LParam)), short(HIWORD(message.LParam))};
  if (IsPointOnCheckBox(point)) {
    int index = InternalItemAtPos(point, false);
    RepaintCheckBox(pressed);
    if (TXPListItem* item = FItems->Item(index)) {
      // With FAllowGrayed a click leads from unchecked to grayed to checked and back. Without it
      // the box switches between unchecked and checked, and an item that code has set to grayed
      // becomes checked.
      switch (item->State()) {
        case TCheckBoxState::cbChecked: SetState(index, TCheckBoxState::cbUnchecked); break;
        case TCheckBoxState::cbGrayed: SetState(index, TCheckBoxState::cbChecked); break;
        case TCheckBoxState::cbUnchecked:
          SetState(index, FAllowGrayed ? TCheckBoxState::cbGrayed : TCheckBoxState::cbChecked);
          break;
      }
    }
  }
  TVK_INHERITED(message);
}

void TCustomXPListBox::WMMouseWheel(TMessage& message) {
  message.Result = 1;
  // Counts whole notches: a movement smaller than WHEEL_DELTA gives 0 and does nothing.
  int steps = short(HIWORD(message.WParam)) / WHEEL_DELTA;
  if (steps == 0) return;
  std::int64_t lines = 3;
  if (LOWORD(message.WParam) == MK_CONTROL) {
    lines = FVisibleCount - 1;
  } else if (ColumnMode()) {
    lines = 1;
  } else {
    UINT system = 3;
    // "One screen at a time" answers WHEEL_PAGESCROLL: a page a notch.
    if (SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &system, 0))
      lines = system == WHEEL_PAGESCROLL ? std::max(FVisibleCount - 1, 1) : std::int64_t(system);
  }
  if (ColumnMode()) lines *= FColumnCount;
  // Turning the wheel away from the user is positive and moves towards the start: from top item
  // 10, one notch of 3 lines gives 7, and one the other way 13. Columns move by whole columns,
  // since lines was multiplied by the rows in one.
  SetTopIndex(ClampSize(FTopIndex - steps * lines, 0, INT_MAX));
  POINT cursor{short(LOWORD(message.LParam)), short(HIWORD(message.LParam))};
  if (HandleAllocated()) ::ScreenToClient(Handle(), &cursor);
  // The pointer has not moved, but another row now lies under it, so the lighted and hot items are
  // looked up again.
  FLightedIndex = InternalItemAtPos(cursor, false);
  UpdateHotItem(cursor);
}

// ---- Messages

void TCustomXPListBox::WMSize(TMessage& message) {
  TVK_INHERITED(message);
  UpdateItemHeight();
  UpdateVisibleWidth();
  UpdateVisibleHeight();
}

void TCustomXPListBox::WMSetFocus(TMessage& message) {
  TVK_INHERITED(message);
  // With no current item the focus frame belongs in the first row's place, so that row is the one
  // to repaint.
  RepaintRow(FItemIndex < 0 ? FTopIndex : FItemIndex);
}

void TCustomXPListBox::WMKillFocus(TMessage& message) {
  TVK_INHERITED(message);
  RepaintRow(FItemIndex < 0 ? FTopIndex : FItemIndex);
}

void TCustomXPListBox::WMSetText(TMessage& message) {
  const auto* text = reinterpret_cast<const wchar_t*>(message.LParam);
  // Setting the text selects the item with that caption instead of storing the text. No match, or
  // no text at all, leaves no current item.
  SetItemIndex(text ? FItems->IndexOf(text) : -1);
  message.Result = 1;
}

void TCustomXPListBox::WMGetTextLength(TMessage& message) {
  FText = CurrentText();
  message.Result = LRESULT(FText.size());
}

void TCustomXPListBox::WMGetText(TMessage& message) {
  // A buffer of no characters gets nothing, not even the terminator.
  auto* buffer = reinterpret_cast<wchar_t*>(message.LParam);
  size_t capacity = size_t(message.WParam);
  message.Result = 0;
  if (!buffer || capacity == 0) return;
  FText = CurrentText();
  // One place is kept for the terminator: a buffer of 4 takes "App" from "Apple" and the result is
  // 3.
  size_t n = std::min(FText.size(), capacity - 1);
  std::copy_n(FText.c_str(), n, buffer);
  buffer[n] = L'\0';
  message.Result = LRESULT(n);
}

void TCustomXPListBox::WMGetDlgCode(TMessage& message) {
  TVK_INHERITED(message);
  // Without these answers a dialog would keep the arrow keys for moving between controls, and
  // typed characters for its own shortcuts.
  message.Result |= DLGC_WANTARROWS | DLGC_WANTCHARS;
}

void TCustomXPListBox::CMEnabledChanged(TMessage& message) {
  TVK_INHERITED(message);
  Invalidate();
  FVertScrollBar->SetEnabled(Enabled());
  FHorzScrollBar->SetEnabled(Enabled());
}

void TCustomXPListBox::CMFontChanged(TMessage& message) {
  TVK_INHERITED(message);
  UpdateItemHeight();
  Invalidate();
}

void TCustomXPListBox::AdjustNCRect(TMessage& message) {
  if (GetThemeMode() == 0 || message.LParam == 0) return;
  // WM_NCCALCSIZE passes either a RECT or an NCCALCSIZE_PARAMS, whose first member is that same
  // rectangle, so one cast serves both. The extra pixel on each side widens the border that
  // PaintNCBorder fills.
  auto* rect = reinterpret_cast<RECT*>(message.LParam);
  InflateRect(rect, -1, -1);
}

// Returns false when it painted nothing, and WMNCPaint then hands the message to the inherited
// handler.
bool TCustomXPListBox::PaintNCBorder() {
  if (GetThemeMode() == 0 || FBorderStyle != TBorderStyle::bsSingle) return false;
  TWindowDC dc(Handle(), true);
  if (!dc) return false;
  RECT window;
  GetWindowRect(Handle(), &window);
  // A window DC has its origin at the window's own corner, so the screen rectangle is moved to 0,
  // 0.
  OffsetRect(&window, -window.left, -window.top);
  // A window 121 wide with a client area of 117 gives a border of 2. Bars do not disturb this sum,
  // being child windows inside the client area. The inner rectangle is then cut out, so the
  // painting below touches the frame alone.
  const int border = (Width() - ClientWidth()) / 2;
  RECT inner = window;
  InflateRect(&inner, -border, -border);
  ExcludeClipRect(dc, inner.left, inner.top, inner.right, inner.bottom);
  if (auto theme = TThemeHandle::System(Handle(), L"LISTBOX")) {
    const int state = !Enabled() ? 4 : Focused() ? 2 : 1;
    DrawThemeBackground(theme, dc, 2, state, &window, nullptr);
  } else {
    // Without the theme a plain frame in the list's frame colour, rather
    // than an unpainted border.
    HBRUSH frame = CreateSolidBrush(ColorToRGB(FFrameColor));
    FrameRect(dc, &window, frame);
    DeleteObject(frame);
    HBRUSH fill = CreateSolidBrush(ColorToRGB(GetBackgroundColor()));
    RECT between = window;
    InflateRect(&between, -1, -1);
    ExcludeClipRect(dc, inner.left, inner.top, inner.right, inner.bottom);
    FrameRect(dc, &between, fill);
    DeleteObject(fill);
  }
  return true;
}

void TCustomXPListBox::WMNCCalcSize(TMessage& message) {
  // Must come before the inherited handler, which takes the system border off the rectangle it is
  // given and so works from the one already made smaller.
  AdjustNCRect(message);
  TVK_INHERITED(message);
}

void TCustomXPListBox::WMNCPaint(TMessage& message) {
  if (!PaintNCBorder()) TVK_INHERITED(message);
}

// A handler runs only if its message is listed here, so a new WM or CM method needs an entry of
// its own as well as its declaration.
TVK_MESSAGE_MAP(TCustomXPListBox, {WM_SIZE, &TCustomXPListBox::WMSize}, {WM_SETFOCUS, &TCustomXPListBox::WMSetFocus},
                {WM_KILLFOCUS, &TCustomXPListBox::WMKillFocus}, {WM_SETTEXT, &TCustomXPListBox::WMSetText},
                {WM_GETTEXT, &TCustomXPListBox::WMGetText},
                {WM_GETTEXTLENGTH, &TCustomXPListBox::WMGetTextLength},
                {WM_GETDLGCODE, &TCustomXPListBox::WMGetDlgCode},
                {WM_MOUSEMOVE, &TCustomXPListBox::WMMouseMove},
                {WM_LBUTTONDOWN, &TCustomXPListBox::WMLButtonDown},
                {WM_LBUTTONUP, &TCustomXPListBox::WMLButtonUp},
                {WM_MOUSEWHEEL, &TCustomXPListBox::WMMouseWheel},
                {CM_ENABLEDCHANGED, &TCustomXPListBox::CMEnabledChanged},
                {CM_FONTCHANGED, &TCustomXPListBox::CMFontChanged},
                {CM_MOUSELEAVE, &TCustomXPListBox::CMMouseLeave},
                {WM_NCCALCSIZE, &TCustomXPListBox::WMNCCalcSize}, {WM_NCPAINT, &TCustomXPListBox::WMNCPaint})

}  // namespace tvk
