/*
 * Makes look-and-feel controls by kind and hands them out as plain TWinControl pointers. The other
 * helpers take such a control back and recover the class they need with a dynamic_cast to a
 * reference, so a control of an unrelated class throws std::bad_cast.
 */
#include "support/LafControls.h"

#include "cxInnerListBox.h"
#include "cxMemo.h"
#include "cxScrollBar.h"
#include "cxTextEdit.h"
#include "support/FreedObjectWatch.h"
#include "support/GuardedInner.h"

namespace testsupport {

tvk::TWinControl* MakeLafControl(TLafKind kind, tvk::TComponent* owner, tvk::TWinControl* parent) {
  using namespace tvk;
  TWinControl* control = nullptr;
  switch (kind) {
    case TLafKind::TextEdit:
      // The text editor and the memo name their inner edit's class too; the kinds below wrap one
      // class only.
      control = CreateComponent<TGuarded<TInnerGuarded<TcxTextEdit, TcxCustomInnerTextEdit>>>(owner);
      break;
    case TLafKind::Memo: control = CreateComponent<TGuarded<TInnerGuarded<TcxMemo, TcxCustomInnerMemo>>>(owner); break;
    case TLafKind::Edit: control = CreateComponent<TGuarded<TcxCustomEdit>>(owner); break;
    case TLafKind::InnerListBox: control = new TGuarded<TcxCustomInnerListBox>(owner); break;
    case TLafKind::ScrollBar: control = new TGuarded<TcxScrollBar>(owner); break;
  }
  control->SetParent(parent);
  return control;
}

tvk::TWinControl* LafInnerControl(tvk::TWinControl* editor) {
  // Editor is dereferenced before the cast, so it must not be null.
  return dynamic_cast<tvk::TcxContainer&>(*editor).InnerControl();
}

void TurnLafScrollBar(tvk::TWinControl& bar) {
  auto& scrollBar = dynamic_cast<tvk::TcxScrollBar&>(bar);
  // Horizontal becomes vertical and anything else horizontal, so a second call restores the first
  // kind.
  scrollBar.SetKind(scrollBar.Kind() == tvk::TScrollBarKind::sbHorizontal ? tvk::TScrollBarKind::sbVertical
                                                                          : tvk::TScrollBarKind::sbHorizontal);
}

void SetLafLookupItems(tvk::TWinControl* editor, const wchar_t* items) {
  dynamic_cast<tvk::TcxCustomTextEdit&>(*editor).Properties().LookupItems().SetText(items);
}

}  // namespace testsupport
