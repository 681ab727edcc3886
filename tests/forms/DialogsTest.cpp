// Help keywords composed through the host, dialog placement, sizeable
// dialogs, and a modal server dialog shown inside the simulated host.
#include "FormsFixture.h"
#include "support/RealInput.h"

using namespace tvk;
using namespace testsupport;
using forms_test::HostWindow;

namespace {

using Dialogs = forms_test::FormsFixture;

class TEditStub : public TCustomControl {
public:
  // The class name counts in the tests: an unnamed instance stands in a help keyword as
  // "EditStub", so renaming the class breaks the F1 keyword test.
  TVK_CLASS(TEditStub, TCustomControl)
  using TCustomControl::TCustomControl;
  int HelpRequests = 0;  // WM_HELP that reached the control

protected:
  void WndProc(TMessage& message) override {
    // Counted and still passed on, so the count shows that the message arrived while the inherited
    // handling stays as it is.
    if (message.Msg == WM_HELP) ++HelpRequests;
    TCustomControl::WndProc(message);
  }
};

// The pointers stay null until BuildFlashDialog fills them. The controls are made with the dialog
// as their owner, and the tests never delete them themselves.
class TFlashDialog : public TServerDialog {
public:
  TVK_CLASS(TFlashDialog, TServerDialog)
  using TServerDialog::TServerDialog;
  TPanel* Options = nullptr;
  TEditStub* AddressEdit = nullptr;
  TEditStub* Unnamed = nullptr;
};

// The parent chain built here is what the help keywords spell out: FlashDialog, then Options, then
// AddressEdit. Changing a name or a parent changes the strings the tests expect.
void BuildFlashDialog(TComponent& root) {
  auto& d = static_cast<TFlashDialog&>(root);
  d.SetName(L"FlashDialog");
  d.SetBorderStyle(TFormBorderStyle::bsDialog);
  // The odd size leaves half a pixel when centred, and the placement tests repeat 301 and 201 as
  // literals, so change them together.
  d.SetBounds(0, 0, 301, 201);
  d.Options = new TPanel(&d);
  d.Options->SetName(L"Options");
  d.Options->SetParent(&d);
  d.AddressEdit = new TEditStub(&d);
  d.AddressEdit->SetName(L"AddressEdit");
  d.AddressEdit->SetParent(d.Options);
  // Left without a name on purpose, for the keyword that falls back to the class name.
  d.Unnamed = new TEditStub(&d);
  d.Unnamed->SetParent(d.Options);
}
// Ties the builder to the class: the tests use the dialog's controls straight after
// CreateComponent, with no build step of their own.
TVK_DESIGN(TFlashDialog, BuildFlashDialog);

// The dialog shown with the keyboard on its address field, as the user's
// click there leaves it; answers whether the field has it.
bool ShowWithTheKeyboardOnTheAddress(TFlashDialog& dialog) {
  // The design gives the field no bounds, so it gets them here, before the dialog is shown.
  dialog.AddressEdit->SetBounds(10, 10, 80, 20);
  dialog.Show();
  return TakeKeyboard(dialog.AddressEdit->Handle());
}

// The module's own base name as the help prefix request carries it.
std::wstring ModuleBaseName() {
  std::wstring file = ExtractFileName(GetModuleFile());
  // Cuts at the last dot, so "a.b.exe" gives "a.b". Without a dot, find_last_of answers npos and
  // the whole name is kept.
  return file.substr(0, file.find_last_of(L'.'));
}

TEST_F(Dialogs, F1OnANestedControlAsksTheHostForPrefixThenKeyword) {
  Host.SetHelpPrefix(L"Tvk");
  std::unique_ptr<TFlashDialog> dialog(CreateComponent<TFlashDialog>(nullptr));
  TUserHand hand;
  ASSERT_TRUE(ShowWithTheKeyboardOnTheAddress(*dialog));
  // Forgets what showing the dialog asked of the host, so the two calls counted below come from
  // the key.
  Host.ClientAPI().ClearCalls();
  PressKey(VK_F1);
  const auto& calls = Host.ClientAPI().Calls();
  ASSERT_EQ(2u, calls.size());
  // The prefix request, 964, has to come first, because its answer, "Tvk", begins the keyword sent
  // with 963.
  EXPECT_EQ(964, calls[0].Id);
  EXPECT_EQ(ModuleBaseName(), calls[0].Str(0));
  EXPECT_EQ(963, calls[1].Id);
  EXPECT_EQ(L"Tvk.Dlg.FlashDialog.Options.AddressEdit", calls[1].Str(0));
  // A control without a name: its class name without the "T".
  WideString keyword;
  dialog->BuildHelpKeyword(dialog->Unnamed, keyword);
  EXPECT_EQ(L"Tvk.Dlg.FlashDialog.Options.EditStub", keyword);
  // The same variable is used again: the result replaces the longer keyword before it and ends at
  // the dialog's own name.
  dialog->BuildHelpKeyword(dialog.get(), keyword);
  EXPECT_EQ(L"Tvk.Dlg.FlashDialog", keyword);
}

TEST_F(Dialogs, HelpTargetIsWhatTheHostAnswersForTheKeyword) {
  Host.SetHelpPrefix(L"P");
  // A target is registered for the panel alone. The field inside it has a longer keyword and must
  // get no answer, rather than its parent's target.
  Host.AddHelpTarget(L"P.Dlg.FlashDialog.Options", L"C:\\help\\options.htm");
  std::unique_ptr<TFlashDialog> dialog(CreateComponent<TFlashDialog>(nullptr));
  WideString target;
  EXPECT_TRUE(dialog->GetHelpTarget(dialog->Options, target));
  EXPECT_EQ(L"C:\\help\\options.htm", target);
  EXPECT_FALSE(dialog->GetHelpTarget(dialog->AddressEdit, target));
  EXPECT_FALSE(dialog->GetHelpTarget(nullptr, target));
}

// F1 with Shift, Ctrl or Alt goes to the host as a shortcut, and the help
// button's request that comes after it is served.
TEST_F(Dialogs, F1WithAModifierIsAHostShortcutNotHelp) {
  // VK_MENU is the Alt key. The last set holds Ctrl and Alt down together.
  const std::vector<WORD> modifierSets[] = {{VK_SHIFT}, {VK_CONTROL}, {VK_MENU}, {VK_CONTROL, VK_MENU}};
  for (const std::vector<WORD>& modifiers : modifierSets) {
    SCOPED_TRACE(testing::PrintToString(modifiers));
    std::unique_ptr<TFlashDialog> dialog(CreateComponent<TFlashDialog>(nullptr));
    TUserHand hand;
    ASSERT_TRUE(ShowWithTheKeyboardOnTheAddress(*dialog));
    Host.ClientAPI().ClearCalls();
    Host.GUIManager().ClearCalls();
    for (WORD key : modifiers) KeyDown(key);
    PressKey(VK_F1);
    for (WORD key : modifiers) KeyUp(key);
    EXPECT_EQ(0u, Host.ClientAPI().CallCount(963));
    ASSERT_EQ(1u, Host.GUIManager().CallCount(hostsim::disp::GUIManager_ProcessKeyStroke));
    EXPECT_EQ(VK_F1, Host.GUIManager().Calls().back().Int(0));
    HELPINFO info{};
    info.cbSize = sizeof info;
    info.iContextType = HELPINFO_WINDOW;
    info.hItemHandle = dialog->AddressEdit->Handle();
    // After a plain F1 the next WM_HELP is skipped as already answered. A shortcut F1 must not
    // leave that skip pending, or this request would be lost and the count would be 0.
    SendMessageW(dialog->Handle(), WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(1u, Host.ClientAPI().CallCount(963)) << "the help button's request after the shortcut";
  }
}

TEST_F(Dialogs, TheHelpButtonsRequestAfterF1IsIgnoredOnceThenServed) {
  std::unique_ptr<TFlashDialog> dialog(CreateComponent<TFlashDialog>(nullptr));
  HELPINFO info{};
  info.cbSize = sizeof info;
  info.iContextType = HELPINFO_WINDOW;
  TUserHand hand;
  ASSERT_TRUE(ShowWithTheKeyboardOnTheAddress(*dialog));
  info.hItemHandle = dialog->AddressEdit->Handle();
  Host.ClientAPI().ClearCalls();
  PressKey(VK_F1);
  // The system follows F1 with WM_HELP: already answered, one request in all.
  ASSERT_EQ(1, dialog->AddressEdit->HelpRequests) << "the system's WM_HELP after F1";
  EXPECT_EQ(1u, Host.ClientAPI().CallCount(963));
  // Cleared again, so the single keyword request expected below can only be the hand-sent
  // message's.
  Host.ClientAPI().ClearCalls();
  Host.GUIManager().ClearCalls();
  // The title-bar help button's, on the same control, sent by hand: status
  // bar cleared, then the control's help.
  SendMessageW(dialog->Handle(), WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(1u, Host.GUIManager().CallCount(hostsim::disp::GUIManager_SetStatusBarText));
  ASSERT_EQ(1u, Host.ClientAPI().CallCount(963));
  // This test sets no prefix, and the keyword then begins with "Help".
  EXPECT_EQ(L"Help.Dlg.FlashDialog.Options.AddressEdit", Host.ClientAPI().Calls().back().Str(0));
}

TEST(PlaceDialog, CentresOnAMonitorLeftOfThePrimaryTruncatingTowardZero) {
  // (-1280 + 0 - 301) / 2 = -790.5: toward zero is -790 (flooring would give -791).
  POINT p = PlaceCentered(RECT{-1280, -100, 0, 924}, 301, 201);
  EXPECT_EQ(-790, p.x);
  // Above zero, truncating and flooring both give 311, so x is the coordinate that tells them
  // apart.
  EXPECT_EQ(311, p.y);  // (-100 + 924 - 201) / 2 = 311.5
}

TEST_F(Dialogs, ADialogIsCentredOnTheMonitorWhenMade) {
  std::unique_ptr<TFlashDialog> dialog(CreateComponent<TFlashDialog>(nullptr));
  MONITORINFO info{};
  info.cbSize = sizeof info;
  GetMonitorInfoW(MonitorFromWindow(GetActiveWindow(), MONITOR_DEFAULTTONEAREST), &info);
  // Uses the full monitor rectangle, not the work area, so a taskbar does not shift the expected
  // place.
  POINT expected = PlaceCentered(info.rcMonitor, 301, 201);
  EXPECT_EQ(expected.x, dialog->Left());
  EXPECT_EQ(expected.y, dialog->Top());
}

class TSizeableDialog : public TServerDialog {
public:
  TVK_CLASS(TSizeableDialog, TServerDialog)
  using TServerDialog::TServerDialog;
};
// Both values are meant to be overridden: the test expects the border style to read back as
// bsDialog and the colour as clBtnFace.
void BuildSizeableDialog(TComponent& root) {
  static_cast<TCustomForm&>(root).SetBorderStyle(TFormBorderStyle::bsSizeable);
  static_cast<TCustomForm&>(root).SetColor(clRed);
}
TVK_DESIGN(TSizeableDialog, BuildSizeableDialog);

TEST_F(Dialogs, ASizeableDesignBecomesADialogFrameThatResizes) {
  std::unique_ptr<TSizeableDialog> sizeable(CreateComponent<TSizeableDialog>(nullptr));
  std::unique_ptr<TFlashDialog> fixed(CreateComponent<TFlashDialog>(nullptr));
  EXPECT_TRUE(sizeable->SizeableDialog());
  EXPECT_EQ(TFormBorderStyle::bsDialog, sizeable->BorderStyle());
  EXPECT_EQ(clBtnFace, sizeable->Color());
  LONG_PTR style = GetWindowLongPtrW(sizeable->Handle(), GWL_STYLE);
  // WS_THICKFRAME gives the edges that resize. The fixed dialog is the counterpart: it has the
  // same modal frame style but not this one.
  EXPECT_TRUE(style & WS_THICKFRAME);
  EXPECT_TRUE(GetWindowLongPtrW(sizeable->Handle(), GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);
  EXPECT_FALSE(fixed->SizeableDialog());
  EXPECT_FALSE(GetWindowLongPtrW(fixed->Handle(), GWL_STYLE) & WS_THICKFRAME);
  EXPECT_TRUE(GetWindowLongPtrW(fixed->Handle(), GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);
}

TEST_F(Dialogs, AModalServerDialogIsOwnedByTheHostsMainWindowAndEndsCleanly) {
  HostWindow main;
  Host.Client().ReturnInt(hostsim::disp::Client_GetMainWindowHandle, main.Wire());
  std::unique_ptr<TFlashDialog> dialog(CreateComponent<TFlashDialog>(nullptr));
  // Asks for centring by the toolkit, which must not move the dialog; the left edge noted below is
  // compared after the modal run.
  dialog->SetPosition(TPosition::poScreenCenter);
  HWND owner = nullptr;
  int left = dialog->Left();
  dialog->OnShow = [&](TObject*) {
    owner = GetWindow(dialog->Handle(), GW_OWNER);
    // Posted, not sent, so it waits until the modal loop takes messages. It must come before the
    // throw, since without it nothing here would end ShowModal.
    PostMessageW(dialog->Handle(), WM_CLOSE, 0, 0);
    throw Exception(L"show handler failed");  // handed to the application; the dialog still shows
  };
  std::vector<std::wstring> errors;
  Application().OnException = [&](TObject*, const std::exception_ptr& e) { errors.push_back(ExceptionMessage(e)); };
  EXPECT_EQ(mrCancel, dialog->ShowModal());
  // The handler refers to the local errors vector, so it is removed before that goes out of scope.
  Application().OnException = nullptr;
  EXPECT_EQ(main.Handle, owner);
  EXPECT_EQ(std::vector<std::wstring>{L"show handler failed"}, errors);
  EXPECT_EQ(left, dialog->Left());  // placed when made, not moved by the toolkit
  // A modal run disables its owner, so the host's window must be usable again afterwards.
  EXPECT_TRUE(IsWindowEnabled(main.Handle));
  // Freed before the test ends to check that the owned dialog does not take the host's window with
  // it.
  dialog.reset();
  EXPECT_TRUE(IsWindow(main.Handle));
}

}  // namespace
