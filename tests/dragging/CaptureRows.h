#pragma once
// This folder's capture column (support/CaptureColumn.h): the classes of the
// styled controls, the in-place editors, the tree list and the inspector whose
// press drags no part at every length, each with its run.
#include "support/CaptureColumn.h"

#include <vector>

namespace dragging_test {

// Classes whose press drags nothing: the moves while held change nothing.
const std::vector<testsupport::TCaptureRow>& NoDraggedPartRows();
// Classes whose press drags what follows the pointer (a selection, a date, an
// item, a dragged item dropped elsewhere) with no length to it.
const std::vector<testsupport::TCaptureRow>& PointerDragRows();

}  // namespace dragging_test
