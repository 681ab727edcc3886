// The styled list box and combo box with every size a program can set at 0 at once (item height,
// columns, drop-down count, fonts), themselves 0 x 0 and then ordinary: see support/EverySizeZero.h.
#include "XPCombo.h"
#include "XPLists.h"
#include "XPListsTest.h"
#include "support/EverySizeZero.h"

#include <string>

namespace xplists_test {
namespace {

using namespace tvk;

// The form is passed as owner and also set as parent, so callers keep only a plain pointer and
// delete nothing themselves.
template <class T>
T* PlaceOn(TForm& form) {
  auto* control = new T(&form);
  control->SetParent(&form);
  control->SetBounds(8, 8, 300, 200);
  return control;
}

// The style decides which zero matters: an owner-drawn list takes its row height from
// SetItemHeight, a standard one from its font. Three items go in so that there are rows to lay out
// and click.
TXPListBox* MakeZeroSizedList(TForm& form, TListBoxStyle style) {
  auto* list = PlaceOn<TXPListBox>(form);
  list->SetStyle(style);
  for (const wchar_t* item : {L"alpha", L"bravo", L"charlie"}) list->Items().Add(item);
  list->SetItemHeight(0);
  list->SetColumns(0);
  list->Font().SetHeight(0);
  return list;
}

// Takes the base class so that it serves both a list box and a combo's popup list.
testsupport::TNamedRects ListLayout(TCustomXPListBox& list) {
  testsupport::TNamedRects rects;
  for (int i = 0; i < list.Count(); ++i) rects.push_back({"item " + std::to_string(i), list.ItemRect(i)});
  return rects;
}

// A click on the last item chooses it.
bool ClickChoosesTheLastItem(TControl& control) {
  auto& list = static_cast<TXPListBox&>(control);
  // Starting on item 0 means the final check passes only if the click itself moved the choice to
  // item 2.
  list.SetItemIndex(0);
  const int last = list.Count() - 1;
  const RECT r = list.ItemRect(last);
  // An empty rectangle has no inside point, so a click at its middle could land on another row.
  if (IsRectEmpty(&r)) return false;
  testsupport::ClickAt(testsupport::ScreenAt(list, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}));
  return list.ItemIndex() == last;
}

TXPComboBox* MakeZeroSizedCombo(TForm& form, TComboBoxStyle style) {
  auto* combo = PlaceOn<TXPComboBox>(form);
  combo->SetStyle(style);
  for (const wchar_t* item : {L"alpha", L"bravo", L"charlie"}) combo->Items().Add(item);
  combo->SetItemHeight(0);
  combo->SetDropDownCount(0);
  combo->SetMaxLength(0);
  combo->Font().SetHeight(0);
  return combo;
}

// The button's rectangle is in the combo's coordinates, the items' in the popup list's own.
testsupport::TNamedRects ComboLayout(TControl& control) {
  auto& combo = static_cast<TXPComboBox&>(control);
  testsupport::TNamedRects rects{{"button", combo.Button().BoundsRect()}};
  for (auto& item : ListLayout(combo.PopupListBox())) rects.push_back(item);
  return rects;
}

// A click on the arrow opens the list with room for an item; a click on its last item chooses it.
bool ClickOpensAndChoosesTheLastItem(TControl& control) {
  auto& combo = static_cast<TXPComboBox&>(control);
  combo.SetItemIndex(0);
  const RECT arrow = combo.Button().BoundsRect();
  testsupport::ClickAt(testsupport::ScreenAt(combo, POINT{(arrow.left + arrow.right) / 2, (arrow.top + arrow.bottom) / 2}));
  if (!combo.DroppedDown()) return false;
  TXPPopupListBox& list = combo.PopupListBox();
  const int last = list.Count() - 1;
  // The popup may have room for fewer than three rows, so the last one is scrolled into view
  // before its rectangle is read.
  list.SetTopIndex(last);
  const RECT r = list.ItemRect(last), client = list.ClientRect();
  RECT shown{};
  // Only the part of the row inside the client area can be clicked: a row from 0 to 20 in a client
  // 12 high is clicked at y 6. No overlap at all counts as failure.
  if (!IntersectRect(&shown, &r, &client)) return false;
  testsupport::ClickAt(testsupport::ScreenAt(list, POINT{(shown.left + shown.right) / 2, (shown.top + shown.bottom) / 2}));
  return !combo.DroppedDown() && combo.ItemIndex() == last;
}

TEST(StyledListsEverySizeZero, AListOrComboAtEverySizeZeroLaysOutPaintsAndTakesAClickOnceGrown) {
  // Each row must pair a maker with functions for the same class, since they cast the TControl
  // back unchecked. The combo rows also give a rectangle, 150 by 21.
  const testsupport::TZeroSizesRow rows[] = {
      {"list box", [](TForm& form) -> TControl* { return MakeZeroSizedList(form, TListBoxStyle::lbStandard); },
       [](TControl& c) { return ListLayout(static_cast<TXPListBox&>(c)); }, ClickChoosesTheLastItem},
      {"owner-drawn list box",
       [](TForm& form) -> TControl* { return MakeZeroSizedList(form, TListBoxStyle::lbOwnerDrawFixed); },
       [](TControl& c) { return ListLayout(static_cast<TXPListBox&>(c)); }, ClickChoosesTheLastItem},
      {"combo box", [](TForm& form) -> TControl* { return MakeZeroSizedCombo(form, TComboBoxStyle::csDropDownList); },
       ComboLayout, ClickOpensAndChoosesTheLastItem, RECT{8, 8, 158, 29}},
      {"owner-drawn combo box",
       [](TForm& form) -> TControl* { return MakeZeroSizedCombo(form, TComboBoxStyle::csOwnerDrawFixed); },
       ComboLayout, ClickOpensAndChoosesTheLastItem, RECT{8, 8, 158, 29}},
  };
  for (const testsupport::TZeroSizesRow& row : rows) testsupport::RunZeroSizesRow(row);
}

}  // namespace
}  // namespace xplists_test
