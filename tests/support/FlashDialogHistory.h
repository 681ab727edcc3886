#pragma once
// The module's flash memory utility dialog keeps the entries of each history
// field under the current user's key named after the dialog's class, and
// typing completes against them. Tests that open the real module's dialog
// start and end without them, so no earlier run decides what a field reads.
#include <windows.h>

#include <string>

namespace testsupport {

inline constexpr wchar_t kFlashDialogHistoryKey[] = L"TFlashMemoryUtilityForm";

inline void ForgetFlashDialogHistory() { RegDeleteTreeW(HKEY_CURRENT_USER, kFlashDialogHistoryKey); }

// Field's saved entries as the dialog saves them: one a line.
inline void SaveFlashDialogHistory(const std::wstring& field, const std::wstring& lines) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kFlashDialogHistoryKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return;
  RegSetValueExW(key, field.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(lines.c_str()),
                 DWORD((lines.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

}  // namespace testsupport
