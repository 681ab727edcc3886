#pragma once
// Events one table hands to another: the row of the first has no cells of
// its own, and the rows named here, in the second table's folder, drive the
// event through theirs (a driving row may name an event the second table's
// headers do not declare: the first table's). Each table checks its side:
// the handing table that its handed rows are the ones listed here, the
// driving table that every row listed for its folder is one of its rows with
// cells.
#include <string_view>
#include <vector>

namespace testsupport {

struct THandedEvent {
  std::string_view Event;   // the handing row's "TClass::OnEvent"
  std::string_view Folder;  // the test folder of the table that drives it
  std::string_view Row;     // the driving row's "TClass::OnEvent"
};

inline constexpr THandedEvent kHandedEvents[] = {
    // The class library's events that only the look-and-feel library's controls raise: a
    // button linked to an action asks for its hint, a virtual inner list box for a match.
    {"TCustomAction::OnHint", "lafevents", "TCustomAction::OnHint"},
    {"TCustomListBox::OnDataFind", "lafevents", "TCustomListBox::OnDataFind"},
    // An in-place graphic editor asks for its picture's class only as its host loads a value into it.
    {"TdxInplaceGraphicEdit::OnGetGraphicClass", "treelistevents", "TdxTreeListGraphicColumn::OnGetGraphicClass"},
    {"TdxInplaceGraphicEdit::OnGetGraphicClass", "treelistevents", "TdxInspectorGraphicRow::OnGetGraphicClass"},
};

// The entries whose driving rows lie in Folder's table.
inline std::vector<THandedEvent> HandedTo(std::string_view folder) {
  std::vector<THandedEvent> entries;
  for (const THandedEvent& handed : kHandedEvents)
    if (handed.Folder == folder) entries.push_back(handed);
  return entries;
}

}  // namespace testsupport
