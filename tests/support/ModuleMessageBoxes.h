#pragma once
// Answers a loaded module's message boxes (its MessageBoxW import) without a
// screen and counts them, for as long as the object lives: a button that
// says OK to an OK box and Cancel to a question. One at a time per process.
#include "ModuleImports.h"

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

class ModuleMessageBoxes {
public:
  explicit ModuleMessageBoxes(HMODULE module)
      : FPatch(module, "user32.dll", "MessageBoxW", reinterpret_cast<void*>(&Answer)) {
    Active() = this;
  }
  ~ModuleMessageBoxes() { Active() = nullptr; }
  ModuleMessageBoxes(const ModuleMessageBoxes&) = delete;
  ModuleMessageBoxes& operator=(const ModuleMessageBoxes&) = delete;

  bool Routed() const { return FPatch.Active(); }
  // The texts shown since the last take.
  std::vector<std::wstring> Take() { return std::exchange(FTexts, {}); }

private:
  static ModuleMessageBoxes*& Active() {
    static ModuleMessageBoxes* active = nullptr;
    return active;
  }
  static int WINAPI Answer(HWND, LPCWSTR text, LPCWSTR, UINT flags) noexcept {
    try {
      if (Active()) Active()->FTexts.push_back(text ? text : L"");
    } catch (...) {
    }
    return (flags & MB_TYPEMASK) == MB_OKCANCEL ? IDCANCEL : IDOK;
  }

  hostsim::ImportPatch FPatch;
  std::vector<std::wstring> FTexts;
};

}  // namespace testsupport
