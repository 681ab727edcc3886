#pragma once
// The application's hints: the mouse resting on a control that shows a hint
// brings up its text in the hint window after a pause (TApplication's
// HintPause, HintShortPause, HintHidePause, ShowHint and CancelHint are this
// unit's). The control is asked first with CM_HINTSHOW, which may change
// what shows or answer non-zero to show nothing.
#include "Controls.h"

namespace tvk {

class THintWindow;

// The short part of a "short|long" hint text; the long part (the whole text
// without a bar).
WideString GetShortHint(const WideString& hint);
WideString GetLongHint(const WideString& hint);

// The control whose hint the mouse over Control brings up: the first of
// Control and its parents that shows hints (null: none, or a design).
TControl* GetHintControl(TControl* control);

// The hint window while an application hint shows (null: none shows).
THintWindow* ActiveHintWindow();
// The control whose hint shows or waits to show (null: none).
TControl* PendingHintControl();
// Frees the hint machinery (its timer and window) at the module's shut-down,
// with the application's components; the next hint makes it anew.
void DestroyHintController();

}  // namespace tvk
