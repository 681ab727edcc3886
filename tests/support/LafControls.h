#pragma once
// The look-and-feel library's editors and controls for a test program whose
// unit holds the classic editors' headers: the two generations' enumerators
// share names, so their headers meet in no unit, and these are made in a unit
// of their own (support/LafControls.cpp, built apart from the program's).
#include "Controls.h"
#include "StdCtrls.h"

namespace testsupport {

enum class TLafKind {
  TextEdit,     // a text editor
  Memo,         // a memo
  Edit,         // the editors' base class itself
  InnerListBox,  // the inner list box the library's list editors hold
  ScrollBar      // the library's scroll bar
};

// A control of Kind on guarded pages, owned by Owner and placed in Parent.
tvk::TWinControl* MakeLafControl(TLafKind kind, tvk::TComponent* owner, tvk::TWinControl* parent);
// The native control inside a text editor or memo, which holds the focus.
tvk::TWinControl* LafInnerControl(tvk::TWinControl* editor);
// Turns the library's scroll bar from one kind (horizontal, vertical) to the other.
void TurnLafScrollBar(tvk::TWinControl& bar);
// Gives a text editor or memo the lookup items Items, one a line.
void SetLafLookupItems(tvk::TWinControl* editor, const wchar_t* items);

}  // namespace testsupport
