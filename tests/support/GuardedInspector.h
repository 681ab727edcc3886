#pragma once
// A row-based inspector whose nodes live on guarded pages: a node freed and
// touched afterwards faults where it is touched.
#include "dxInspct.h"
#include "support/FreedObjectWatch.h"

namespace testsupport {

class TGuardedInspector : public tvk::TCustomdxInspectorControl {
public:
  TVK_CLASS(TGuardedInspector, tvk::TCustomdxInspectorControl)
  using TCustomdxInspectorControl::TCustomdxInspectorControl;
  tvk::TdxInspectorRowClass GetDefaultRowClass() const override {
    return tvk::ComponentClassOf<tvk::TdxInspectorTextRow>();
  }
  tvk::TdxInspectorNode* CreateNode() override { return new TGuarded<tvk::TdxInspectorRowNode>(this); }
};

}  // namespace testsupport
