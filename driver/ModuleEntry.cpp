// The module's entry procedure and its two exports.
#include "Application.h"
#include "ControlSteps.h"
#include "Device_ST_CortexM3_Data.h"
#include "DriverUISteps.h"
#include "EditorSteps.h"
#include "DriverExports.h"
#include "Forms.h"
#include "InspectorSteps.h"
#include "LookAndFeelEditorsSteps.h"
#include "LookAndFeelSteps.h"
#include "ModuleInit.h"
#include "SdkSteps.h"
#include "Tovik.Disassembler.h"
#include "TreeListSteps.h"
#include "WindowClasses.h"
#include "dxCore.h"
#include "dcconsts.h"
#include "dcmemhook.h"
#include "dcsystem.h"

#include <array>

namespace {

using tvk::TInitStep;

// Every component's start-up and shut-down, in start-up order; the exports are
// usable only after the last step.
constexpr std::array kSteps = {
    // The class library's window classes outlive an unloaded module unless unregistered.
    TInitStep{"Controls", nullptr, &tvk::UnregisterWindowClasses},
    // The screen's cursor table owns the cursors the libraries put there.
    TInitStep{"Forms", nullptr, &tvk::ScreenUnitShutdown},
    // The dispatcher, the host executable's client export and file-system
    // functions, and what the SDK keeps of the host.
    TVK_HOST_SDK_STEPS
    // The styled controls: gradient implementation, picture formats, glyph
    // cache, control metrics, and the print-time detour (put back at shut-down).
    TVK_STYLED_CONTROLS_STEPS
    // The component library's core services, before any unit of the library.
    TInitStep{"dxCore", &tvk::DxCoreUnitStartup, &tvk::DxCoreUnitShutdown},
    // The in-place editors: the default style controller, the rich-edit
    // library and the editors' strings.
    TVK_EDITORS_CLASSIC_STEPS
    TVK_TREELIST_STEPS  // the tree list: indicator images, cursors, scroll timers
    // The parser library: its registry key, the release notification, the
    // design-time registration hooks and its file-system classes.
    TInitStep{"dcconsts", &tvk::ConstsUnitStartup, &tvk::ConstsUnitShutdown},
    TInitStep{"dcmemhook", &tvk::MemHookUnitStartup, &tvk::MemHookUnitShutdown},
    TInitStep{"dcsystem", &tvk::SystemUnitStartup, &tvk::SystemUnitShutdown},
    // The look-and-feel library: theme binding, cursors, messages, hidden
    // windows and the hook controller.
    TVK_LOOKANDFEEL_STEPS
    // The editors and the tab control: value types, formats, brushes, strings.
    TVK_LOOKANDFEEL_EDITORS_STEPS
    TVK_INSPECTOR_STEPS  // the inspector: drag bitmap, row-drag cursors
    // The driver reaches its windows through the user interface registered here.
    TVK_DRIVER_UI_STEPS
    TInitStep{"device data", &tvk::DeviceDataUnitStartup, &tvk::DeviceDataUnitShutdown},
    // Forms whose release waits for a message that has not come go once the
    // drivers have let go of their views, while every library is still there.
    TInitStep{"released forms", nullptr, &tvk::FreeReleasedForms},
    TInitStep{"driver", &tvk::DriverUnitStartup, &tvk::DriverUnitShutdown},
    TInitStep{"disassembler", nullptr, &tvk::DisassemblerUnitShutdown},
    // Components the application object owns (the footprint editor's host
    // panel) go first, while the host and every library are still there.
    TInitStep{"Application", nullptr, &tvk::DestroyApplicationComponents},
};

}  // namespace

extern "C" HRESULT __stdcall GetTovikDriverCount(int32_t* Count) {
  return tvk::GetTovikDriverCountImpl(Count);
}

extern "C" HRESULT __stdcall GetTovikDriver_Plugin(int32_t AKind, IDispatch** Driver) {
  return tvk::GetTovikDriverImpl(AKind, Driver);
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  try {
    switch (reason) {
      case DLL_PROCESS_ATTACH:
        tvk::SetModuleInstance(instance);
        return tvk::RunStartup(kSteps) ? TRUE : FALSE;
      case DLL_PROCESS_DETACH:
        // At process exit (reserved != null) the process is going anyway and
        // other modules may already be gone: undo nothing.
        if (!reserved) tvk::RunShutdown(kSteps);
        return TRUE;
      default:
        return TRUE;  // thread attach and detach run no component steps
    }
  } catch (...) {
    return FALSE;
  }
}
