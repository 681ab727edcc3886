#pragma once
// The blob pop-up of a text editor on the cell host, open below the editor.
#include "Forms.h"
#include "dxBlobPopup.h"
#include "dxEditor.h"
#include "support/CellHost.h"

namespace capture_test {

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
