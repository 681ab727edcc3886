#pragma once
// The flash memory utility dialog over writers that record what they are
// asked: a writer list and writers of the host's kind (dispatch objects), a
// writer that calls the dialog back while it works, and answered message boxes.
#include "Application.h"
#include "Controls.h"
#include "SimDeviceLink.h"
#include "Tovik.Classes.FlashDevices.h"
#include "Tovik.Form.FlashMemoryUtility.h"
#include "XPExtEdits.h"
#include "hostsvc/HostFixture.h"
#include "support/RealInput.h"
#include "support/RecordedDialogs.h"

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace flashdialog_test {

inline long ArgLong(VARIANT* v) {
  VARIANT value;
  VariantInit(&value);
  VariantChangeType(&value, (v->vt & VT_BYREF) && v->vt == (VT_BYREF | VT_VARIANT) ? v->pvarVal : v, 0, VT_I4);
  if (v->vt == (VT_BYREF | VT_I4)) return *v->plVal;
  return value.lVal;
}

inline void SetRef(VARIANT* v, long value) {
  if (v->vt == (VT_BYREF | VT_I4))
    *v->plVal = value;
  else if (v->vt == (VT_BYREF | VT_VARIANT)) {
    VariantClear(v->pvarVal);
    v->pvarVal->vt = VT_I4;
    v->pvarVal->lVal = value;
  }
}

struct Space {
  long Index;
  unsigned long Start, End;
  long Width;
};

// A writer of the host's kind: flash spaces of 1 KB sectors, and a log of
// its jobs' calls as text ("install", "erase 0 5 5" ...).
class Writer : public hostsim::FakeHostObject {
public:
  explicit Writer(std::wstring title, std::vector<Space> spaces = {{0, 0x08000000, 0x08020000, 16}})
      : Spaces(std::move(spaces)) {
    ReturnString(508695, title);
    On(508717, [this](Args&, VARIANT* r) {
      const HRESULT hr = Job(L"install", r);
      hostsim::SetResultInt(r, InstallStatus);
      return hr;
    });
    On(508718, [this](Args&, VARIANT* r) { return Job(L"uninstall", r); });
    On(508725, [this](Args&, VARIANT*) {
      Spaces.clear();
      return S_OK;
    });
    On(508726, [this](Args&, VARIANT* r) {
      hostsim::SetResultInt(r, long(Spaces.size()));
      return S_OK;
    });
    On(508727, [this](Args& a, VARIANT* r) {
      Spaces.push_back({ArgLong(a[0]), (unsigned long)ArgLong(a[1]), (unsigned long)ArgLong(a[2]), ArgLong(a[3])});
      hostsim::SetResultInt(r, 0);
      return S_OK;
    });
    On(508746, [this](Args& a, VARIANT*) {
      const long i = ArgLong(a[0]);
      if (i < 0 || std::size_t(i) >= Spaces.size()) return S_OK;
      const Space& s = Spaces[std::size_t(i)];
      SetRef(a[1], s.Index);
      SetRef(a[2], long(s.Start));
      SetRef(a[3], long(s.End));
      SetRef(a[4], s.Width);
      return S_OK;
    });
    On(508731, [this](Args& a, VARIANT* r) {
      const unsigned long address = (unsigned long)ArgLong(a[1]);
      bool inside = false;
      for (const Space& s : Spaces) inside = inside || (s.Start <= address && address <= s.End);
      hostsim::SetResultBool(r, inside);
      return S_OK;
    });
    On(508730, [this](Args& a, VARIANT* r) {
      const long space = ArgLong(a[0]);
      const unsigned long start = Spaces.empty() ? 0 : Spaces[0].Start;
      hostsim::SetResultInt(r, long(((unsigned long)ArgLong(a[1]) - start) / 1024));
      (void)space;
      return S_OK;
    });
    On(508729, [this](Args& a, VARIANT* r) {
      const unsigned long start = Spaces.empty() ? 0 : Spaces[0].Start;
      hostsim::SetResultInt(r, long(start + (unsigned long)ArgLong(a[1]) * 1024));
      return S_OK;
    });
    On(508733, [](Args& a, VARIANT* r) {
      hostsim::SetResultBool(r, ArgLong(a[0]) != 32);
      return S_OK;
    });
    ReturnInt(508734, 16);
    On(508735, [this](Args& a, VARIANT* r) {
      hostsim::SetResultBool(r, ArgLong(a[0]) == 58 && EraseDeviceInOne);
      return S_OK;
    });
    On(508732, [this](Args& a, VARIANT* r) {
      Callback = a[0]->vt == VT_DISPATCH ? a[0]->pdispVal : nullptr;  // not counted, as the dialog serves it
      hostsim::SetResultInt(r, 0);
      return S_OK;
    });
    On(508723, [this](Args& a, VARIANT* r) {
      return Erase(L"erase " + std::to_wstring(ArgLong(a[0])) + L" " + std::to_wstring(ArgLong(a[1])) + L" " +
                       std::to_wstring(ArgLong(a[2])),
                   r);
    });
    On(508721, [this](Args& a, VARIANT* r) { return Erase(L"erase device " + std::to_wstring(ArgLong(a[0])), r); });
    On(508720, [this](Args& a, VARIANT* r) {
      const long sector = ArgLong(a[1]);
      Job(L"blank " + std::to_wstring(sector), r);
      hostsim::SetResultInt(r, std::find(NonBlank.begin(), NonBlank.end(), sector) != NonBlank.end() ? 1 : 0);
      return S_OK;
    });
    On(508719, [this](Args& a, VARIANT* r) {
      ProgramArgs.clear();
      for (std::size_t k : {2u, 3u, 4u, 5u}) ProgramArgs += a[k]->boolVal ? L'1' : L'0';
      ImageLength = ImageLengthOf(a[1]);
      Job(L"program " + std::to_wstring(ArgLong(a[0])) + L" " + ProgramArgs, r);
      hostsim::SetResultInt(r, ProgramStatus);
      return S_OK;
    });
    On(508724, [this](Args& a, VARIANT* r) {
      ImageLength = ImageLengthOf(a[1]);
      Job(L"compare " + std::to_wstring(ArgLong(a[0])) + L" " + std::to_wstring((unsigned long)ArgLong(a[2])) + L" " +
              std::to_wstring(ArgLong(a[3])),
          r);
      hostsim::SetResultInt(r, Differences);
      return S_OK;
    });
  }

  // The dialog's callback: progress, then whether to stop.
  void Progress(long position) {
    VARIANT arg;
    arg.vt = VT_I4;
    arg.lVal = position;
    DISPPARAMS params{&arg, nullptr, 1, 0};
    LastCallbackResult = Callback->Invoke(508715, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
  }
  bool AbortRequested() {
    VARIANT result;
    VariantInit(&result);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    LastCallbackResult = Callback->Invoke(508716, IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr);
    return result.vt == VT_BOOL && result.boolVal != VARIANT_FALSE;
  }

  std::vector<Space> Spaces;
  IDispatch* Callback = nullptr;
  std::vector<std::wstring> Log;
  std::vector<long> NonBlank;
  std::wstring ProgramArgs;
  long ProgramStatus = 0, Differences = 0, ImageLength = -1;
  bool EraseDeviceInOne = false;
  std::map<std::wstring, long> EraseStatus;  // an erase's answer by its log line; 0 when not listed
  long InstallStatus = 0;  // what the program's start-up answers
  HRESULT FailEraseWith = S_OK;
  HRESULT FailUninstallWith = S_OK;  // the removal of the writer's program
  HRESULT LastCallbackResult = S_OK;
  // Runs inside every job call after install (the writer at work).
  std::function<void(Writer&)> DuringJob;

private:
  using Args = std::vector<VARIANT*>;

  HRESULT Job(const std::wstring& what, VARIANT* r) {
    Log.push_back(what);
    hostsim::SetResultInt(r, 0);
    if (what == L"uninstall") return FailUninstallWith;
    if (what != L"install") {
      if (DuringJob) DuringJob(*this);
      if (what.rfind(L"erase", 0) == 0 && FailEraseWith != S_OK) return FailEraseWith;
    }
    return S_OK;
  }
  HRESULT Erase(const std::wstring& what, VARIANT* r) {
    const HRESULT hr = Job(what, r);
    const auto status = EraseStatus.find(what);
    if (status != EraseStatus.end()) hostsim::SetResultInt(r, status->second);
    return hr;
  }
  static long ImageLengthOf(VARIANT* image) {
    if (image->vt != VT_DISPATCH || !image->pdispVal) return -1;
    VARIANT result;
    VariantInit(&result);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    image->pdispVal->Invoke(508711, IID_NULL, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &none, &result, nullptr,
                            nullptr);
    return result.lVal;
  }
};

// The driver's writer list over Writers; the selected writer is kept.
class WriterList : public hostsim::FakeHostObject {
public:
  explicit WriterList(std::vector<Writer*> writers) : Writers(std::move(writers)), Selected(Writers.front()) {
    On(508745, [this](std::vector<VARIANT*>&, VARIANT* r) {
      hostsim::SetResultInt(r, long(Writers.size()));
      return S_OK;
    });
    On(508742, [this](std::vector<VARIANT*>& a, VARIANT* r) {
      hostsim::SetResultObject(r, Writers.at(std::size_t(ArgLong(a[0]))));
      return S_OK;
    });
    On(508743, [this](std::vector<VARIANT*>& a, VARIANT*) {
      for (Writer* w : Writers)
        if (static_cast<IDispatch*>(w) == a[0]->pdispVal) Selected = w;
      ++Selections;
      return S_OK;
    });
    On(508744, [this](std::vector<VARIANT*>&, VARIANT* r) {
      hostsim::SetResultObject(r, Selected);
      return S_OK;
    });
  }
  std::vector<Writer*> Writers;  // not owned
  Writer* Selected;
  int Selections = 0;
};

class FlashDialog : public hostsvc_test::HostFixture {
protected:
  void SetUp() override {
    HostFixture::SetUp();
    SavedPrefix = tvk::TXPHistoryEdit::RootPrefix();
    tvk::TXPHistoryEdit::RootPrefix() = HistoryRoot() + L"\\";
  }
  void TearDown() override {
    Form.reset();
    tvk::SetKeyStateReader(nullptr);
    tvk::TXPHistoryEdit::RootPrefix() = SavedPrefix;
    RegDeleteTreeW(HKEY_CURRENT_USER, HistoryRoot().c_str());
    HostFixture::TearDown();
  }
  // The histories' key of this run: another program's run of these tests
  // beside it in the same prefix keeps its own.
  static std::wstring HistoryRoot() {
    return L"Software\\TovikTests\\FlashDialog\\" + std::to_wstring(GetCurrentProcessId());
  }

  tvk::TFlashMemoryUtilityForm& Open(std::vector<Writer*> writers = {}) {
    if (writers.empty()) writers = {&Main};
    List = std::make_unique<WriterList>(writers);
    Form = tvk::TFlashMemoryUtilityForm::Create(tvk::IFlashWriters(List.get()), tvk::IDeviceLink(Link.get()));
    return *Form;
  }
  // The dialog back as it opened over flash space 0 (0x08000000 to 0x08020000): project mode, sizes in
  // bytes, no file, Sector in each sector field; the writer's log, its calls and the boxes cleared.
  void BackAsOpened(tvk::TFlashMemoryUtilityForm& f, const wchar_t* sector) {
    Main.Spaces = {{0, 0x08000000, 0x08020000, 16}};
    f.SetDownloadMode(tvk::eDownloadMode_Project);
    f.comboFlashSizeUnits->SetItemIndex(0);
    f.UpdateFlashInformation();
    for (auto* edit : {f.EditStartSectorNumber, f.EditEndSectorNumber, f.EditBlankCheckStart, f.EditBlankCheckEnd})
      edit->SetText(sector);
    f.EditFilename->SetText(L"");
    Main.Log.clear();
    Boxes.Clear();
    Main.ClearCalls();
  }
  // The dialog over the module's serial writer as the only writer of the list.
  tvk::TFlashMemoryUtilityForm& OpenSerial() {
    Serial = tvk::ComRef<tvk::TRemoteExecuteBaseDriverSerialFlash>(
        tvk::New<tvk::TRemoteExecuteBaseDriverSerialFlash>(tvk::ITovikDriver(), false));
    IDispatch* serial = SerialDispatch();
    SerialList = std::make_unique<hostsim::FakeHostObject>();
    SerialList->ReturnInt(508745, 1);
    SerialList->ReturnObject(508742, serial);
    SerialList->ReturnObject(508744, serial);
    SerialList->Accept(508743);
    Form = tvk::TFlashMemoryUtilityForm::Create(tvk::IFlashWriters(SerialList.get()), tvk::IDeviceLink(Link.get()));
    return *Form;
  }
  IDispatch* SerialDispatch() const {
    return static_cast<IDispatch*>(static_cast<tvk::TAbstractSupportService*>(Serial.Get()));
  }
  // Each control's visibility and enabled state as the row says.
  struct ShownRow {
    tvk::TControl* Control;
    bool Visible, Enabled;
  };
  static void ExpectShown(std::initializer_list<ShownRow> rows) {
    for (const ShownRow& row : rows) {
      EXPECT_EQ(row.Visible, row.Control->Visible()) << row.Control->Name();
      EXPECT_EQ(row.Enabled, row.Control->Enabled()) << row.Control->Name();
    }
  }
  // The user's click at Control's client point At (by default its centre):
  // the pointer moved there and the button pressed and released through the
  // input queue, where it waits for the loop that handles messages next.
  static void PostClick(tvk::TWinControl& control, std::optional<POINT> at = std::nullopt) {
    if (!at) {
      RECT r{};
      GetClientRect(control.Handle(), &r);
      at = POINT{r.right / 2, r.bottom / 2};
    }
    // A dialog the test made without its modal loop is shown as that loop
    // shows it, so that the press lands on it.
    if (tvk::TCustomForm* form = tvk::GetParentForm(&control); form && !form->Visible()) {
      form->Show();
      testsupport::Settle();
    }
    testsupport::TInputLeftToLoop leftToLoop;
    testsupport::MoveMouseTo(control.ClientToScreen(*at));
    testsupport::WaitOutDoubleClick();
    testsupport::Click();
  }
  // A click at Control's centre, then every queued message handled.
  static void Click(tvk::TWinControl& control) {
    PostClick(control);
    testsupport::Settle();
  }
  testsupport::TUserHand Hand;
  // The simulated host's system folder, as a full path.
  static std::wstring SystemFolder() {
    wchar_t folder[MAX_PATH + 1] = {};
    GetFullPathNameW(HOSTSIM_SYSTEM_DIR, MAX_PATH + 1, folder, nullptr);
    return folder;
  }
  // A HEX file of four bytes in the temporary folder.
  std::wstring HexFile(const std::string& text = ":0400000001020304F2\r\n:00000001FF\r\n") {
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    const std::wstring file = std::wstring(folder) + L"tvk_flashdialog.hex";
    testsupport::WriteBytes(file, text);
    return file;
  }

  Writer Main{L"STM32F10x internal flash"};
  std::unique_ptr<hostsim::SimDeviceLink> Link = std::make_unique<hostsim::SimDeviceLink>(L"STM32F103RB");
  std::unique_ptr<WriterList> List;
  tvk::ComRef<tvk::TRemoteExecuteBaseDriverSerialFlash> Serial;  // OpenSerial's writer and its list
  std::unique_ptr<hostsim::FakeHostObject> SerialList;
  std::unique_ptr<tvk::TFlashMemoryUtilityForm> Form;
  testsupport::RecordedDialogs Boxes{IDOK};
  tvk::WideString SavedPrefix;
};

}  // namespace flashdialog_test
