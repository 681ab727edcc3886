#pragma once
// A look-and-feel editor whose inner control lives on guarded pages as well
// (support/FreedObjectWatch.h), so a touch of a freed inner control is seen.
#include "Controls.h"
#include "support/FreedObjectWatch.h"

namespace testsupport {

template <class TEditor, class TInner>
class TInnerGuarded : public TEditor {
public:
  using TEditor::TEditor;

protected:
  tvk::TWinControl* CreateInnerControl() override { return new TGuarded<TInner>(this); }
};

}  // namespace testsupport
