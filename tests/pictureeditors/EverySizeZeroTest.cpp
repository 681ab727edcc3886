// The blob pop-up with every size a program can set at 0 at once (a picture of no width or height,
// auto-sized; the length limit), itself 0 x 0 and then ordinary: see support/EverySizeZero.h.
#include "PictureEditorsTest.h"
#include "dxBlobPopup.h"
#include "dxEditor.h"
#include "dxUtils.h"
#include "support/EverySizeZero.h"

namespace picture_test {
namespace {

using namespace tvk;

void ZeroSizeWorkArea(POINT, RECT& r) { r = RECT{0, 0, 1000, 700}; }

// The pop-up over a text editor, of a picture of no size, opened at no size.
TCustomdxBlobPopup* MakeZeroSizedBlobPopup(TForm& form) {
  auto* edit = new TdxInplaceTextEdit(&form);
  edit->SetParent(&form);
  edit->SetBounds(8, 8, 120, 20);
  auto* popup = new TCustomdxBlobPopup(&form);
  popup->OwnerControl = edit;
  popup->SetBlobEditKind(bekPict);
  popup->SetAutoSize(true);
  popup->SetMaxLength(0);
  popup->Picture().Bitmap().SetSize(0, 0);
  RECT r;
  GetWindowRect(edit->Handle(), &r);
  popup->SetSize(POINT{r.left, r.bottom}, 0, 0);
  popup->HandleNeeded();
  popup->ShowPopup();
  return popup;
}

testsupport::TNamedRects BlobPopupLayout(TControl& control) {
  auto& popup = static_cast<TCustomdxBlobPopup&>(control);
  return {{"OK", popup.ButtonRect(bebOK)}, {"Cancel", popup.ButtonRect(bebCancel)}, {"Close", popup.ButtonRect(bebClose)}};
}

// A click on its Close button (OK and Cancel where there is no Close) hides it.
bool ClickClosesThePopup(TControl& control) {
  auto& popup = static_cast<TCustomdxBlobPopup&>(control);
  RECT button = popup.ButtonRect(bebClose);
  if (IsRectEmpty(&button)) button = popup.ButtonRect(bebCancel);
  if (IsRectEmpty(&button)) return false;
  testsupport::ClickAt(POINT{(button.left + button.right) / 2, (button.top + button.bottom) / 2});
  testsupport::Settle();
  return !IsWindowVisible(popup.Handle());
}

TEST(PictureEditorsEverySizeZero, APictureEditorAtEverySizeZeroLaysOutPaintsAndTakesAClickOnceGrown) {
  SetMonitorWorkAreaLookup(&ZeroSizeWorkArea);
  const testsupport::TZeroSizesRow rows[] = {
      {"blob pop-up", [](TForm& form) -> TControl* { return MakeZeroSizedBlobPopup(form); }, BlobPopupLayout,
       ClickClosesThePopup, RECT{80, 120, 380, 320}},
  };
  for (const testsupport::TZeroSizesRow& row : rows) testsupport::RunZeroSizesRow(row);
  SetMonitorWorkAreaLookup(nullptr);
}

}  // namespace
}  // namespace picture_test
