#pragma once
// The start-up the module runs for the editors and the tab control: the core
// services first (they set the platform flags the native painters ask), then
// the look-and-feel library and the editors' units.
#include "LookAndFeelEditorsSteps.h"
#include "LookAndFeelSteps.h"
#include "ModuleInit.h"
#include "dxCore.h"

namespace tvk {

inline constexpr TInitStep kEditorsLibrarySteps[] = {
    TInitStep{"dxCore", &DxCoreUnitStartup, &DxCoreUnitShutdown},
    TVK_LOOKANDFEEL_STEPS
    TVK_LOOKANDFEEL_EDITORS_STEPS
};

}  // namespace tvk
