/*
 * Builds the table of start and stop routines for the editor units and turns it into steps for the
 * module's start-up. The generated steps reach a unit through its index in gEditorsUnits, so the
 * rows must keep the order of TVK_LOOKANDFEEL_EDITORS_UNITS. A row with two null pointers holds
 * its place for a unit without routines.
 */
#include "LookAndFeelEditorsSteps.h"

#include "cxDataConsts.h"
#include "cxDataStorage.h"
#include "cxEdit.h"
#include "cxDateUtils.h"
#include "cxEditConsts.h"
#include "cxEditPaintUtils.h"
#include "cxFilterConsts.h"
#include "cxFilterControlStrs.h"
#include "cxFormats.h"
#include "cxMemo.h"
#include "cxPC.h"
#include "cxPCConsts.h"
#include "cxPCPainters.h"
#include "cxPCPaintersFactory.h"
#include "cxTextEdit.h"

#include <array>

namespace tvk {

namespace {

// By the index of TVK_LOOKANDFEEL_EDITORS_UNITS.
TCountedUnit gEditorsUnits[] = {
    {&cxDataConstsUnitStart, &cxDataConstsUnitStop},
    {&cxDataStorageUnitStart, &cxDataStorageUnitStop},
    {&cxEditPaintUtilsUnitStart, &cxEditPaintUtilsUnitStop},
    {&cxFormatsUnitStart, &cxFormatsUnitStop},
    {&cxDateUtilsUnitStart, &cxDateUtilsUnitStop},
    {&cxEditConstsUnitStart, &cxEditConstsUnitStop},
    {&cxFilterConstsUnitStart, &cxFilterConstsUnitStop},
    {&cxEditUnitStart, &cxEditUnitStop},
    {nullptr, nullptr},
    {&cxFilterControlStrsUnitStart, &cxFilterControlStrsUnitStop},
    {&cxTextEditUnitStart, &cxTextEditUnitStop},
    {&cxMemoUnitStart, &cxMemoUnitStop},
    {&cxPCConstsUnitStart, &cxPCConstsUnitStop},
    {&cxPCPaintersFactoryUnitStart, &cxPCPaintersFactoryUnitStop},
    {&cxPCPaintersUnitStart, &cxPCPaintersUnitStop},
    {&cxPCUnitStart, &cxPCUnitStop},
};

#define TVK_COUNT_EDITORS_UNIT(index, name) +1
// Every listed unit expands to +1, so sixteen entries give 16, which must equal the number of
// rows. The check compares counts, not order.
static_assert(std::size(gEditorsUnits) == 0 TVK_LOOKANDFEEL_EDITORS_UNITS(TVK_COUNT_EDITORS_UNIT));
#undef TVK_COUNT_EDITORS_UNIT

constexpr std::array kEditorsSteps = {TVK_LOOKANDFEEL_EDITORS_STEPS};

}  // namespace

std::span<TCountedUnit> LookAndFeelEditorsUnits() { return gEditorsUnits; }

std::span<const TInitStep> LookAndFeelEditorsSteps() { return kEditorsSteps; }

// AUnit is used unchecked and must lie in 0..15.
int LookAndFeelEditorsUnitCounter(int AUnit) { return gEditorsUnits[AUnit].Counter; }

}  // namespace tvk
