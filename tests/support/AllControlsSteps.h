#pragma once
// The start-up and shut-down of the styled controls, the in-place editors and
// the look-and-feel library with its editors, in the module's order: for the
// folders whose tests use the controls of all of them.
#include "ControlSteps.h"
#include "EditorSteps.h"
#include "LookAndFeelEditorsSteps.h"
#include "LookAndFeelSteps.h"
#include "ModuleInit.h"
#include "dxCore.h"

namespace testsupport {

inline constexpr tvk::TInitStep kAllControlsSteps[] = {
    TVK_STYLED_CONTROLS_STEPS
    tvk::TInitStep{"dxCore", &tvk::DxCoreUnitStartup, &tvk::DxCoreUnitShutdown},
    TVK_EDITORS_CLASSIC_STEPS
    TVK_LOOKANDFEEL_STEPS
    TVK_LOOKANDFEEL_EDITORS_STEPS
};

}  // namespace testsupport
