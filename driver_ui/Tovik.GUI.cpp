/*
 * Implements the windows that show one host device and the served views through which the host
 * drives them. A host call enters a view, which finds its form by dynamic_cast and forwards the
 * call inside Guard, so exceptions stay on this side; a missing or different form is treated as
 * nothing to do. Rack forms add register access, the front plate's identification and the passing
 * of mouse presses to the rack window. They depend on a stored device and, for the presses, on a
 * holder set earlier through SetParentWindow. The module's driver interface at the end creates the
 * windows and views and is registered at startup.
 */
#include "Tovik.GUI.h"

#include "DriverUISteps.h"
#include "Application.h"
#include "Extension.Util.h"
#include "Tovik.Form.ARM.BaseInstrument.h"
#include "Tovik.Form.FlashMemoryUtility.h"
#include "Tovik.Form.HardDeviceViewer.h"
#include "ZUL.HostModules.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace tvk {

// ---- TInstrumentFormDispatch

HRESULT STDMETHODCALLTYPE TInstrumentFormDispatch::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  // No AddRef accompanies the returned pointer: the form owns this object, so the caller must not
  // use it beyond the form's life.
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
    *out = static_cast<IDispatch*>(this);
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE TInstrumentFormDispatch::Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags,
                                                          DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                                                          UINT* argErr) {
  // Stays in place when the form's Invoke throws before hr is assigned, so the automation caller
  // sees a failure instead of an unset value.
  HRESULT hr = kE_UNEXPECTED;
  Guard([&] { hr = FForm.Invoke(id, iid, lcid, flags, params, result, excep, argErr); });
  return hr;
}

// ---- TInstrumentForm

TInstrumentForm::TInstrumentForm(const ITovikDevice& Device) : TForm(nullptr), FTovikDevice(Device) {}

bool TInstrumentForm::GetInterface(const GUID& iid, void** obj) {
  if (IsEqualIID(iid, IID_IDispatch)) {
    *obj = Dispatch();
    return true;
  }
  return TForm::GetInterface(iid, obj);
}

HRESULT TInstrumentForm::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
  return kE_NOTIMPL;
}

// The device is stored first because the caption is built from FTovikDevice. Index 2 gives "  JTAG
// Index: 2".
void TInstrumentForm::Display(const ITovikDevice& Device) {
  SetTovikDevice(Device);
  SetCaption(L"  JTAG Index: " + IntToStr(FTovikDevice.GetJTagIndex()));
}

// ---- TRackInstrumentForm

void TRackInstrumentForm::AfterDesign() {
  TInstrumentForm::AfterDesign();
  FDeviceBusy = false;
  SetBorderStyle(TFormBorderStyle::bsNone);
  // One handler serves both the form and its plate, so a press on either takes the same path. It
  // captures the raw form pointer and must not be called after the form is gone.
  const TMouseEvent handler = [this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
    MouseButtonDown(sender, button, shift, x, y);
  };
  OnMouseDown = handler;
  // Pure virtual in this class, so this call belongs here, after construction, and could not move
  // into the constructor.
  SetMouseHandler(handler);
}

void TRackInstrumentForm::DoClose(TCloseAction& action) {
  // Set before the base call, which receives the action by reference and can still change it.
  action = TCloseAction::caHide;
  TInstrumentForm::DoClose(action);
}

namespace {

// Sets Busy for one register access, whatever happens in it.
class TBusyScope {
public:
  explicit TBusyScope(bool& busy) : FBusy(busy) { FBusy = true; }
  ~TBusyScope() { FBusy = false; }
  // A copy would clear the flag when it died, while the original access was still running.
  TBusyScope(const TBusyScope&) = delete;
  TBusyScope& operator=(const TBusyScope&) = delete;

private:
  bool& FBusy;
};

}  // namespace

uint32_t TRackInstrumentForm::GetRegisterValue(int32_t Index) {
  // A read that arrives during another register access gets 0 instead of reaching the device.
  // Callers cannot tell this 0 from a register that really holds 0.
  if (!DeviceOnline() || FDeviceBusy) return 0;
  const IProcessorRegister reg = FTovikDevice.GetProcessorRegister(Index);
  if (!reg) return 0;
  // Taken only after the early returns. The value is read before the scope ends, and the flag is
  // cleared even if GetValue throws.
  TBusyScope busy(FDeviceBusy);
  return reg.GetValue();
}

void TRackInstrumentForm::SetRegisterValue(int32_t Index, uint32_t Value) {
  if (!DeviceOnline()) return;
  const IProcessorRegister reg = FTovikDevice.GetProcessorRegister(Index);
  if (!reg) return;
  // While the write runs, GetRegisterValue answers 0.
  TBusyScope busy(FDeviceBusy);
  reg.SetValue(Value);
}

TInstrumentBackgroundPanel* TRackInstrumentForm::GetMainPanel() {
  for (int i = 0; i < ControlCount(); ++i)
    if (auto* plate = dynamic_cast<TInstrumentBackgroundPanel*>(Controls(i))) return plate;
  return nullptr;
}

// Needs both a device and a front plate, otherwise nothing changes. A device without a channel
// shows port -1. With a design core named "A" and described as "B" the plate reads "A (B)";
// without one, a device named "D" reads "(D )".
void TRackInstrumentForm::UpdateCoreInformation() {
  if (!DeviceOnline()) return;
  TInstrumentBackgroundPanel* plate = GetMainPanel();
  if (!plate) return;
  plate->SetJtagID(FTovikDevice.GetJTagIndex());
  const IJTagChannel channel = FTovikDevice.GetJTagChannel();
  plate->SetPortID(channel ? FindJTagPortIndex(channel.GetJtagPort()) : -1);
  ITovikCore core;
  GetDesignCore(core);
  if (core) plate->SetCoreName(core.GetCoreName() + L" (" + core.GetCoreDescription() + L")");
  else plate->SetCoreName(L"(" + FTovikDevice.GetDeviceName() + L" )");
}

void TRackInstrumentForm::GetDesignCore(ITovikCore& Core) {
  // Cleared first so that each early exit leaves the caller an empty core, not the one passed in.
  Core.Clear();
  if (!DeviceOnline()) return;
  const ITovikWorkbench workbench = GetTovikWorkbench();
  if (workbench) Core = workbench.GetCoreForDevice(FTovikDevice);
}

// The hexadecimal part rounds the width up to whole digits: 10 bits give (10 + 3) / 4 = 3 digits
// and 32 bits give 8. A 4-bit value computes to 1 digit and is raised to 2; 64 bits compute to 16
// and are cut to 8.
void TRackInstrumentForm::ShowRegisterValue(const IProcessorRegister& Register, TCustomLabel& Label, bool Hex,
                                            bool Decimal, bool Binary, uint32_t Value, int Bits) {
  // Zero bits asks for a fresh reading, and Update comes first so that the value is current. With
  // any other width the caller's Value and Bits are shown as given, and the register only decides
  // whether the label is cleared.
  if (Register && Bits == 0) {
    Register.Update();
    Value = Register.GetValue();
    Bits = Register.GetSize();
  }
  if (!Register) {
    Label.SetCaption(WideString());
    return;
  }
  WideString text;
  // The separator is added only when text already holds a part, so any combination of the three
  // formats joins without a stray dash.
  const auto join = [&](const WideString& part) { text += (text.empty() ? WideString() : WideString(L" - ")) + part; };
  // The size comes from the host: widened so that a size near INT_MAX cannot wrap to a short field.
  if (Hex) join(FormatHex0x(Value, static_cast<int>(std::clamp((std::int64_t(Bits) + 3) / 4, std::int64_t(2),
                                                               std::int64_t(8)))));
  if (Decimal) join(IntToStr(Value));
  if (Binary) {
    WideString binary;
    FormatBinaryGrouped(Value, Bits, binary);
    join(binary);
  }
  Label.SetCaption(text);
}

void TRackInstrumentForm::MouseButtonDown(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
  UINT message = 0;
  switch (Button) {
    case TMouseButton::mbLeft: message = WM_LBUTTONDOWN; break;
    case TMouseButton::mbRight: message = WM_RBUTTONDOWN; break;
    // Other buttons are dropped here, before the holder is consulted.
    default: return;
  }
  if (!FParentWindowHolder) return;
  // SendMessageW returns only after the rack window has handled the press. The handle is asked of
  // the holder on each press, not cached.
  SendMessageW(WindowFromWire(uint32_t(FParentWindowHolder.GetHandle())), message, WPARAM(X), LPARAM(Y));
}

// ---- TInstrumentView

#define TVK_ROW_TInstrumentView(Id, Name, Params) TVK_SERVED_ROW(TInstrumentView, Id, Name),
// The rows are generated from the operation list in the header, so an operation added there gets
// its row here, in the same order.
static constexpr TServedRow<TInstrumentView> kInstrumentViewRows[] = {
    TVK_INSTRUMENT_VIEW_OPERATIONS(TVK_ROW_TInstrumentView)};
#undef TVK_ROW_TInstrumentView
TVK_SERVED_LEVEL_IMPL(TInstrumentView, TTovikInstrumentView, kInstrumentViewRows, L"InstrumentView")

TInstrumentView::TInstrumentView(TInstrumentForm* Form) : TTovikInstrumentView(Form) {
  try {
    // The handler holds a raw pointer to this view, which is why the destructor must detach it. If
    // making it throws, the base destructor still runs, so FForm is cleared before the rethrow to
    // keep the form out of its reach.
    FNHandler = ComRef<TNotificationHandler>(
        New<TNotificationHandler>([this](const INotification& notification) { return ReceiveNotification(notification); }));
  } catch (...) {
    FForm = nullptr;  // not made: the form stays the caller's
    throw;
  }
}

TInstrumentView::~TInstrumentView() {
  if (!FNHandler) return;
  // The handler forgets the view first; an unregistration the host refuses
  // is owed, with no box inside the host's call.
  FNHandler->Detach();
  // Drops only the view's own reference; a handler still held elsewhere lives on, already
  // detached.
  FNHandler.Reset();
}

TInstrumentForm* TInstrumentView::InstrumentForm() const { return dynamic_cast<TInstrumentForm*>(FForm); }

HRESULT TInstrumentView::UpdateDisplay() { return S_OK; }

HRESULT TInstrumentView::GetProjectDetails(TServedStringRef ProjectPath, TServedStringRef Target) {
  return Guard([&] {
    ProjectPath.Set(FProjectPath);
    Target.Set(FTarget);
  });
}

HRESULT TInstrumentView::SetProjectDetails(const WideString& ProjectPath, const WideString& Target) {
  return Guard([&] {
    // The old values are kept because the form may throw on the new ones, and the view and form
    // should not disagree.
    const WideString previousPath = std::exchange(FProjectPath, ProjectPath);
    const WideString previousTarget = std::exchange(FTarget, Target);
    try {
      if (TInstrumentForm* form = InstrumentForm()) form->SetProjectDetails(ProjectPath, Target);
    } catch (...) {
      // Not taken: the host reads back the details the view had.
      FProjectPath = previousPath;
      FTarget = previousTarget;
      // Rethrown so that Guard reports the failure; swallowing it would tell the host the details
      // were accepted.
      throw;
    }
  });
}

// Width and height are those of the client area. Without a form the outputs are not written.
HRESULT TInstrumentView::GetPreferredBounds(int32_t* Left, int32_t* Top, int32_t* Width, int32_t* Height) {
  return Guard([&] {
    if (!FForm) return;
    *Left = FForm->Left();
    *Top = FForm->Top();
    *Width = FForm->ClientWidth();
    *Height = FForm->ClientHeight();
  });
}

HRESULT TInstrumentView::SetViewBounds(int32_t Left, int32_t Top, int32_t Width, int32_t Height) {
  return Guard([&] {
    if (FForm) FForm->SetBounds(Left, Top, Width, Height);
  });
}

HRESULT TInstrumentView::LiveUpdateNet(const INet&, bool, bool& Result) {
  Result = false;
  return S_OK;
}

HRESULT TInstrumentView::ReceiveNotification(const INotification& Notification) {
  return Guard([&] {
    if (TInstrumentForm* form = InstrumentForm()) form->ReceiveNotification(Notification);
  });
}

// Only tells the form; neither the form nor the notification handler is let go here.
HRESULT TInstrumentView::ReleaseView() {
  return Guard([&] {
    if (TInstrumentForm* form = InstrumentForm()) form->Hidden();
  });
}

// ---- TRackInstrumentView

TRackInstrumentForm* TRackInstrumentView::RackForm() const { return dynamic_cast<TRackInstrumentForm*>(FForm); }

HRESULT TRackInstrumentView::SetParentWindow(const IExternalFormHolder& Holder) {
  HRESULT hr = TInstrumentView::SetParentWindow(Holder);
  // When the base refuses the holder, the form keeps its previous one, and mouse presses continue
  // to go there.
  if (FAILED(hr)) return hr;
  return Guard([&] {
    if (TRackInstrumentForm* form = RackForm()) form->SetParentWindow(Holder);
  });
}

HRESULT TRackInstrumentView::UpdateDisplay() {
  return Guard([&] {
    if (TRackInstrumentForm* form = RackForm()) {
      form->UpdateCoreInformation();
      form->ForceDisplayUpdate();
    }
  });
}

// The base fills in the form's own bounds, then the rack's rules replace them. A rack form at 40,
// 60 sized 500 by 120 with a preferred height of 90 yields 0, 0, 724, 90. A form that is not a
// rack form keeps its client height.
HRESULT TRackInstrumentView::GetPreferredBounds(int32_t* Left, int32_t* Top, int32_t* Width, int32_t* Height) {
  HRESULT hr = TInstrumentView::GetPreferredBounds(Left, Top, Width, Height);
  if (FAILED(hr)) return hr;
  return Guard([&] {
    if (!FForm) return;  // without a form the outputs stay as they were
    *Left = 0;
    *Top = 0;
    *Width = kRackWidth;
    if (TRackInstrumentForm* form = RackForm()) *Height = form->GetPreferredHeight();
  });
}

HRESULT TRackInstrumentView::LiveUpdateNet(const INet& Net, bool UpdateEnabled, bool& Result) {
  // Set before Guard so that Result is defined even when the form throws or is absent.
  Result = false;
  return Guard([&] {
    if (TRackInstrumentForm* form = RackForm()) Result = form->LiveUpdateNet(Net, UpdateEnabled);
  });
}

// ---- The module's driver user interface

namespace {

// The windows the driver asks for; a window whose unit is not built raises.
class TModuleDriverUI final : public TDriverUI, public TInstrumentViewClass {
public:
  std::unique_ptr<TDriverForm> CreateHardDeviceViewerForm(const ITovikDevice& Device,
                                                           const IJTagDevice& JTagDevice) override {
    // The tvk:: qualifier is required here and in the next method: the unqualified name would find
    // the member itself and recurse without end.
    return std::unique_ptr<TDriverForm>(tvk::CreateHardDeviceViewerForm(Device, JTagDevice));
  }
  std::unique_ptr<TDriverForm> CreateARMInstrumentForm(const ITovikDevice& Device,
                                                       const IJTagDevice& JTagDevice) override {
    return std::unique_ptr<TDriverForm>(tvk::CreateARMInstrumentForm(Device, JTagDevice));
  }
  std::unique_ptr<TDriverDialog> CreateFlashMemoryUtilityForm(const IFlashWriters& FlashWriters,
                                                              const IDeviceLink& DeviceLink) override {
    return TFlashMemoryUtilityForm::Create(FlashWriters, DeviceLink);
  }
  const TInstrumentViewClass& RackInstrumentView() const override { return *this; }

  // TRackInstrumentView.Create(Form): Form must be a rack form.
  IInstrumentView Create(TDriverForm& Form) const override {
    // Checked before the view is made, so a wrong form raises and no view ever refers to it.
    auto* rack = dynamic_cast<TRackInstrumentForm*>(&Form);
    if (!rack) throw Exception(L"Invalid class typecast");
    return IInstrumentView(static_cast<IDispatch*>(New<TRackInstrumentView>(rack)));
  }
};

// Static storage keeps the registered pointer valid for as long as the module is loaded.
TModuleDriverUI gModuleDriverUI;

}  // namespace

TDriverUI& ModuleDriverUI() { return gModuleDriverUI; }

bool DriverUIUnitStartup() {
  RegisterDriverUI(&gModuleDriverUI);
  return true;
}

void DriverUIUnitShutdown() {
  // Another registration made since (a test's stand-in) stays in place.
  TDriverUI* current = RegisterDriverUI(nullptr);
  // The current registration is learned only by replacing it with null, so a foreign one has to be
  // put back. In between, no interface is registered.
  if (current != &gModuleDriverUI) RegisterDriverUI(current);
}

}  // namespace tvk
