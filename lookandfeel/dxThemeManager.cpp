/*
 * Caches one theme handle per themed object type in gThemeData, so controls asking for the same
 * type and class list share one handle. GetThemeHandleForType opens a slot on demand, and every
 * access is gated by gThemesActive and the loaded theme library. When the visual style or system
 * colours change, the hidden receiver window empties the cache, rereads the flag and then tells
 * the notificators, which can fetch fresh handles at once. dxThemeManagerUnitStart must run before
 * the first notificator is constructed, because joining needs the receiver.
 */
#include "dxThemeManager.h"

#include "Files.h"

#include <algorithm>
#include <array>

namespace tvk {

namespace {

// Indexed by TdxThemedObjectType, so the order must match the enum: totEdit is 3 and picks
// L"Edit".
constexpr const wchar_t* kThemeClassNames[kThemedObjectTypeCount] = {
    L"Button", L"Clock", L"ComboBox", L"Edit", L"ExplorerBar", L"Header", L"ListBox", L"ListView", L"Menu",
    L"Page", L"Progress", L"Rebar", L"ScrollBar", L"Spin", L"StartPanel", L"Status", L"Tab", L"TaskBand",
    L"TaskBar", L"ToolBar", L"ToolTip", L"TrackBar", L"TrayNotify", L"TreeView", L"Window"};

struct TdxThemeData {
  HTHEME Theme = nullptr;
  WideString ClassNameList;  // the class list the handle was opened with
};

std::array<WideString, kThemedObjectTypeCount> gClassNames;
std::array<TdxThemeData, kThemedObjectTypeCount> gThemeData;
std::array<WideString, 2> gStandardStyleFiles;
bool gThemesActive = false;

bool IsSameClassList(const WideString& A, const WideString& B) { return UpperCaseText(A) == UpperCaseText(B); }

}  // namespace

// The hidden window that hears WM_THEMECHANGED and WM_SYSCOLORCHANGE.
class TdxThemeChangedEventReceiver : public TcxMessageWindow {
public:
  TVK_CLASS(TdxThemeChangedEventReceiver, TcxMessageWindow)
  TdxThemeChangedEventReceiver() = default;
  ~TdxThemeChangedEventReceiver() override { gThemesActive = false; }
  std::vector<TdxThemeChangedNotificator*> Notificators;  // in the order they joined

protected:
  void HandleMessage(TMessage& Message) override {
    if (Message.Msg != WM_THEMECHANGED && Message.Msg != WM_SYSCOLORCHANGE) {
      TcxMessageWindow::HandleMessage(Message);
      return;
    }
    // An error is the application's to show; the message counts as handled anyway.
    CallGuarded(this, [&] {
      // The handles go first and the notificators are told last, so a handler that asks for a
      // handle gets one opened under the new style and sees the updated flag.
      CloseAllThemeHandles();
      DefWindowProcW(Handle(), Message.Msg, Message.WParam, Message.LParam);
      gThemesActive = IsThemeActive() != 0;
      NotifyNotificators();
    });
    Message.Result = 0;
  }

private:
  void NotifyNotificators() {
    // A notificator may go while the others are told.
    const std::vector<TdxThemeChangedNotificator*> round = Notificators;
    // The copy may hold pointers to destroyed notificators, so each is looked up in the live list
    // before it is used. One that joins during the round waits for the next change.
    for (TdxThemeChangedNotificator* notificator : round)
      if (std::find(Notificators.begin(), Notificators.end(), notificator) != Notificators.end())
        notificator->RaiseThemeChanged();
  }
};

namespace {
TdxThemeChangedEventReceiver* gReceiver = nullptr;
}

const WideString& ThemeClassNames(TdxThemedObjectType AType) { return gClassNames[std::size_t(AType)]; }

bool ThemesActiveFlag() { return gThemesActive; }

bool AreThemesAvailable(TdxThemedObjectTypes ATypes) {
  if (!gThemesActive || !IsUxThemeLoaded()) return false;
  // Types {totButton, totEdit} give the mask 1 | 8 = 9, so slots 0 and 3 are opened, and they stay
  // cached after the test. The call back from GetThemeHandleForType passes no types, which ends
  // the recursion.
  for (int type = 0; type < kThemedObjectTypeCount; ++type)
    if ((ATypes & (1u << type)) && !GetThemeHandleForType(TdxThemedObjectType(type))) return false;
  return true;
}

HTHEME GetThemeHandleForType(TdxThemedObjectType AType, const wchar_t* AClassList) {
  if (!AreThemesAvailable()) return nullptr;
  TdxThemeData& data = gThemeData[std::size_t(AType)];
  if (data.Theme) {
    if (!AClassList || IsSameClassList(AClassList, data.ClassNameList)) return data.Theme;
    CloseThemeData(data.Theme);
    data.Theme = nullptr;
  }
  // With no list given, a slot emptied by CloseAllThemeHandles reopens with the list it last used;
  // the default name serves only when none is kept.
  WideString list = AClassList ? WideString(AClassList)
                    : !data.ClassNameList.empty() ? data.ClassNameList
                                                  : gClassNames[std::size_t(AType)];
  data.Theme = OpenThemeData(nullptr, list.c_str());
  data.ClassNameList = data.Theme ? list : WideString();
  return data.Theme;
}

HRESULT CloseThemeHandleForType(TdxThemedObjectType AType) {
  if (!AreThemesAvailable()) return 1;
  TdxThemeData& data = gThemeData[std::size_t(AType)];
  if (!data.Theme) return 0;
  HRESULT result = CloseThemeData(data.Theme);
  // Forgets the class list too, unlike CloseAllThemeHandles, so the next open without a list uses
  // the default name.
  data = TdxThemeData{};
  return result;
}

// Does not test the active flag, so handles are still released after themes have been switched
// off.
void CloseAllThemeHandles() {
  for (TdxThemeData& data : gThemeData)
    if (data.Theme) {
      CloseThemeData(data.Theme);
      data.Theme = nullptr;
    }
}

const WideString& ThemeClassListOf(TdxThemedObjectType AType) { return gThemeData[std::size_t(AType)].ClassNameList; }

bool IsXPStandardVisualStyle() {
  if (!AreThemesAvailable()) return false;
  wchar_t fileName[1024] = {};
  if (FAILED(GetCurrentThemeName(fileName, 1024, nullptr, 0, nullptr, 0))) return false;
  // Only the file name counts, in upper case: a path ending in "\Luna.msstyles" matches the first
  // entry.
  WideString name = UpperCaseText(ExtractFileName(fileName));
  return name == gStandardStyleFiles[0] || name == gStandardStyleFiles[1];
}

TdxThemeChangedNotificator::TdxThemeChangedNotificator() {
  if (IsUxThemeLoaded() && gReceiver) gReceiver->Notificators.push_back(this);
}

TdxThemeChangedNotificator::~TdxThemeChangedNotificator() {
  if (gReceiver) std::erase(gReceiver->Notificators, this);
}

void TdxThemeChangedNotificator::RaiseThemeChanged() {
  if (OnThemeChanged) CallHandler(OnThemeChanged);
}

HWND ThemeChangedReceiverHandle() { return gReceiver ? gReceiver->Handle() : nullptr; }

int ThemeChangedNotificatorCount() { return gReceiver ? int(gReceiver->Notificators.size()) : 0; }

void dxThemeManagerUnitStart() {
  for (int i = 0; i < kThemedObjectTypeCount; ++i) gClassNames[std::size_t(i)] = kThemeClassNames[i];
  gStandardStyleFiles = {L"LUNA.MSSTYLES", L"ROYALE.MSSTYLES"};
  if (!IsUxThemeLoaded()) return;
  gThemesActive = IsThemeActive() != 0;
  gReceiver = new TdxThemeChangedEventReceiver();
}

void dxThemeManagerUnitStop() {
  if (IsUxThemeLoaded() || gReceiver) {
    // gReceiver is null before the destructor runs, so notificators that outlive it skip the list
    // when they are destroyed.
    delete std::exchange(gReceiver, nullptr);  // clears the flag
    CloseAllThemeHandles();
  }
  gThemesActive = false;
  for (WideString& name : gClassNames) name.clear();
  gThemeData = {};
  for (WideString& name : gStandardStyleFiles) name.clear();
}

}  // namespace tvk
