// The flash memory utility dialog as its user reads it: every caption,
// label, hint and design text of the design, its default and cancel
// buttons, and each hint shown over its control when the mouse rests there.
#include "FlashDialogFixture.h"
#include "StdCtrls.h"
#include "WinXPButtons.h"
#include "XPEdits.h"
#include "support/HintMouse.h"

#include <optional>

namespace flashdialog_test {

using tvk::TControl;
using tvk::TFlashMemoryUtilityForm;

// One control of the design: its caption or text (null: not checked: the
// dialog's own steps set it), its hint (null: none), the caption of the
// label beside or above it (null: none), and whether the design hides it.
struct TDesignRow {
  const wchar_t* Name;
  const wchar_t* Text;
  const wchar_t* Hint;
  const wchar_t* Label;
  bool Hidden = false;
};

constexpr TDesignRow kDesign[] = {
    {L"XPGroupBox1", L"Flash Information", nullptr, nullptr},
    {L"FlashDeviceDropDownList", nullptr, L"Flash device", L"Flash Device:"},
    {L"EditFlashBaseAddress", L"0x00000000", L"Base address of flash", L"Flash Base Address:"},
    {L"ButtonCfiQuery", L"Query...", L"Perform CFI query", nullptr},
    {L"EditSPIBaseAddress", nullptr, L"Base address of SPI", L"SPI Base Address:", true},
    {L"SPIInstanceDropDownList", nullptr, L"SPI instance name", L"SPI Instance:", true},
    {L"EditSPIClockFreq", nullptr, L"SPI clock frequency", L"SPI Clock Frequency :", true},
    {L"comboSPIClockFreqUnits", nullptr, L"SPI clock frequency", nullptr, true},
    {L"EditProcessorClockFreq", L"50000000", L"Processor clock frequency", L"Processor Clock Frequency:", true},
    {L"comboProcClockFreqUnits", nullptr, L"Processor clock frequency", nullptr, true},
    {L"EditFlashSize", L"0", L"Size of flash", L"Flash Size:"},
    {L"comboFlashSizeUnits", nullptr, L"Size of flash", nullptr},
    {L"comboFlashWidths", nullptr, L"Width of flash", L"Flash Width:"},
    {L"groupDownload", L"Write Flash", nullptr, nullptr},
    {L"RadioDownloadCurrentProject", L"Download current project",
     L"Download the current project hex file(irom) to flash.", nullptr},
    {L"radioDownloadFile", L"Download file", nullptr, nullptr},
    {L"editTargetAddress", L"0x00000000", L"Target flash address", L"Target Memory Address"},
    {L"CheckVerifyWrite", L"Verify Write", L"Verify written data to ensure integrity", nullptr},
    {L"CheckAutoChecksum", L"Auto Checksum", L"Enable any available checksum algorithms ", nullptr, true},
    {L"CheckResetDeviceAfterLoad", L"Reset Device", L"After download, restart the device", nullptr},
    {L"CheckPreserveSectorData", L"Preserve Lead/Trail Data",
     L"Leading/Trailing data within sector boundries will be preserved", nullptr},
    {L"ButtonDownloadToFlash", L"Download to Flash", L"Download current project or a selected file to flash", nullptr},
    {L"ButtonVerify", L"Verify against Flash", L"Verify current project or a selected file against flash memory",
     nullptr},
    {L"groupEraseRange", L"Erase Flash", nullptr, nullptr},
    {L"ButtonEraseAddressRange", L"Erase Address Range", L"Erase the given address range", nullptr},
    {L"EditEraseStartAddress", L"0x00000000", L"Address to range", L"Start Address"},
    {L"EditEraseEndAddress", L"0x00000000", L"Address to range", L"End Address"},
    {L"CheckPreserveData", L"Preserve lead/trail data",
     L"Preserve lead/trail data bytes when address range is not sector aligned", nullptr},
    {L"ButtonEraseSectorRange", L"Erase Sector Range", L"Erase the given sector range", nullptr},
    {L"EditStartSectorNumber", L"0", L"Sector number to range", L"Start Sector"},
    {L"EditEndSectorNumber", L"0", L"Sector number to range", L"End Sector"},
    {L"ButtonEraseEntireDevice", L"&Erase Entire Device", L"Erase all standard flash memory associated with this device",
     nullptr},
    {L"groupUtility", L"Utility", nullptr, nullptr},
    {L"ButtonBlankCheck", L"Blank Check", L"Check sector range if blank", nullptr},
    {L"EditBlankCheckStart", L"0", L"Sector number to range", L"Start Sector"},
    {L"EditBlankCheckEnd", L"0", L"Sector number to range", L"End Sector"},
    {L"progressMainProgressBar", nullptr, nullptr, nullptr, true},
    {L"buttonClose", L"Close", nullptr, nullptr},
    {L"buttonAbort", L"Abort", nullptr, nullptr, true},
};

// Whether a label of Control's parent captioned Caption stands left of
// Control on its row, or just above it.
bool HasLabel(TControl& control, const wchar_t* caption) {
  tvk::TWinControl* parent = control.Parent();
  for (int i = 0; parent && i < parent->ControlCount(); ++i) {
    auto* label = dynamic_cast<tvk::TLabel*>(parent->Controls(i));
    if (!label || label->Caption() != caption) continue;
    const bool sameRow = std::abs(label->Top() - control.Top()) <= 6 && label->Left() < control.Left();
    const int gap = control.Top() - (label->Top() + label->Height());
    const bool above = gap >= -2 && gap <= 6 && std::abs(label->Left() - control.Left()) <= 4;
    if (sameRow || above) return true;
  }
  return false;
}

class FlashDialogDesign : public FlashDialog {
protected:
  // A writer without flash spaces: the address fields keep their design text.
  Writer Spaceless{L"Spaceless flash", {}};
  TControl& Control(TFlashMemoryUtilityForm& f, const wchar_t* name) {
    auto* control = dynamic_cast<TControl*>(f.FindComponent(name));
    if (!control) throw std::runtime_error("no control of that name");
    return *control;
  }
};

TEST_F(FlashDialogDesign, CaptionsLabelsHintsAndTextsAreTheDesigns) {
  TFlashMemoryUtilityForm& f = Open({&Spaceless});
  EXPECT_EQ(L"Flash Memory Controller", f.Caption());
  EXPECT_EQ(tvk::TFormBorderStyle::bsDialog, f.BorderStyle());
  for (const TDesignRow& row : kDesign) {
    SCOPED_TRACE(testing::Message() << row.Name);
    TControl& c = Control(f, row.Name);
    // An edit's text is what its window shows.
    auto* edit = dynamic_cast<tvk::TCustomXPEdit*>(&c);
    const std::wstring text = edit ? edit->Text() : c.Caption();
    EXPECT_EQ(row.Text ? row.Text : text, text);
    EXPECT_EQ(row.Hint ? row.Hint : L"", c.Hint());
    EXPECT_EQ(row.Hint != nullptr, c.ShowHint());
    EXPECT_EQ(!row.Hidden || !c.Visible(), true) << "hidden by the design";
    EXPECT_TRUE(!row.Label || HasLabel(c, row.Label)) << "label";
  }
  // The arrow between the two erase addresses.
  TControl& start = Control(f, L"EditEraseStartAddress");
  TControl& end = Control(f, L"EditEraseEndAddress");
  bool arrow = false;
  for (int i = 0; i < start.Parent()->ControlCount(); ++i) {
    TControl* c = start.Parent()->Controls(i);
    arrow = arrow || (dynamic_cast<tvk::TLabel*>(c) && c->Caption() == L"-->" && c->Left() >= start.Left() + start.Width() &&
                      c->Left() + c->Width() <= end.Left());
  }
  EXPECT_TRUE(arrow);
  // Close and Abort both take Enter and Escape; Close ends the dialog with OK.
  for (tvk::TXPBitBtn* button : {f.buttonClose, f.buttonAbort}) {
    EXPECT_TRUE(button->Default());
    EXPECT_TRUE(button->Cancel());
  }
  EXPECT_EQ(tvk::mrOk, f.buttonClose->ModalResult());
  EXPECT_EQ(1000, f.progressMainProgressBar->Max());
  EXPECT_TRUE(f.CheckResetDeviceAfterLoad->Checked());
}

TEST_F(FlashDialogDesign, EveryHintShowsOverItsControlWhenTheMouseRestsThere) {
  hint_test::TestHintPauses pauses(20, 10);
  TFlashMemoryUtilityForm& f = Open({&Spaceless});
  f.ShowAdvancedPanel(true);
  f.radioDownloadFileClick(nullptr);  // the target address edit enabled
  f.Show();
  SetWindowPos(f.Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  int shown = 0;
  for (const TDesignRow& row : kDesign) {
    TControl& c = Control(f, row.Name);
    if (!row.Hint || !c.Showing() || !c.Enabled()) continue;
    SCOPED_TRACE(testing::Message() << row.Name);
    tvk::Application().CancelHint();
    hint_test::MoveMouseOnto(c, POINT{c.Width() / 2, c.Height() / 2});
    EXPECT_EQ(row.Hint, hint_test::WaitForHint());
    ++shown;
  }
  // Over this writer the hidden rows are the serial writer's, the base
  // address and the query: every other control with a hint was tried.
  EXPECT_EQ(22, shown);
  f.Hide();
}

}  // namespace flashdialog_test
