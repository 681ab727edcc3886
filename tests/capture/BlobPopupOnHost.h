#pragma once
// The blob pop-up of a text editor on the cell host, open below the editor,
// and the points and looks the folder's tests ask of their pop-ups.
#include "Forms.h"
#include "dxBlobPopup.h"
#include "dxEditor.h"
#include "support/CellHost.h"

namespace capture_test {

inline POINT Middle(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
inline bool Showing(tvk::TWinControl& control) {
  return control.HandleAllocated() && IsWindowVisible(control.Handle());
}

inline tvk::TCustomdxBlobPopup* ShowBlobPopup(tvk::TForm& form, tvk_test::TCellHost& host) {
  auto* edit = new tvk::TdxInplaceTextEdit(&host);
  edit->SetParent(&host);
  edit->SetBounds(10, 10, 120, 20);
  auto* popup = new tvk::TCustomdxBlobPopup(&form);
  popup->OwnerControl = edit;
  popup->SetPopupBorderStyle(tvk::pbFrame3D);
  RECT r;
  GetWindowRect(edit->Handle(), &r);
  popup->SetSize(POINT{r.left, r.bottom}, 200, 140);
  popup->HandleNeeded();
  popup->ShowPopup();
  return popup;
}

}  // namespace capture_test
