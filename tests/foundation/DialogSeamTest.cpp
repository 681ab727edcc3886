// The message-dialog seam: a test handler answers without a window, and a real
// system message box can be answered automatically (so no test ever hangs).
#include <gtest/gtest.h>

#include "Dialogs.h"
#include "support/FolderTests.h"
#include "support/RecordedDialogs.h"

#include <atomic>
#include <thread>
#include <vector>

namespace {

std::wstring gSeen;

BOOL CALLBACK FindInformationBox(HWND w, LPARAM out) {
  wchar_t title[64] = {};
  GetWindowTextW(w, title, 64);
  if (std::wstring(title) != L"Information") return TRUE;
  *reinterpret_cast<HWND*>(out) = w;
  return FALSE;
}
int Answer(HWND, const std::wstring& text, const std::wstring& caption, UINT) {
  gSeen = caption + L":" + text;
  return IDCANCEL;
}

TEST(DialogSeam, InstalledHandlerAnswers) {
  auto old = tvk::SetDialogHandler(&Answer);
  EXPECT_EQ(IDCANCEL, tvk::RunMessageDialog(L"Proceed?", L"Confirm", MB_OKCANCEL));
  EXPECT_EQ(L"Confirm:Proceed?", gSeen);
  tvk::SetDialogHandler(old);
}

// While a box is up every shown window of the thread is disabled, the active
// one owns the box, and afterwards each is enabled and active as before.
TEST(DialogSeam, ABoxIsOwnedByTheActiveWindowAndModalToEveryWindowOfTheThread) {
  HWND windows[2] = {};
  for (HWND& w : windows) {
    w = CreateWindowExW(0, L"STATIC", L"shown", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr,
                        nullptr);
    ASSERT_NE(nullptr, w);
  }
  SetActiveWindow(windows[0]);
  std::vector<bool> enabled;  // each window's state while the box is up
  {
    testsupport::RecordedDialogs boxes(IDOK);
    boxes.WhileShown = [&] {
      for (HWND w : windows) enabled.push_back(IsWindowEnabled(w) != FALSE);
    };
    EXPECT_EQ(IDOK, tvk::RunMessageDialog(L"Erase?", L"Confirm", MB_OKCANCEL));
    ASSERT_EQ(1u, boxes.All().size());
    EXPECT_EQ(windows[0], boxes.All()[0].Owner);
  }
  EXPECT_EQ((std::vector<bool>{false, false}), enabled);
  for (HWND w : windows) EXPECT_TRUE(IsWindowEnabled(w));
  EXPECT_EQ(windows[0], GetActiveWindow());
  for (HWND w : windows) DestroyWindow(w);
}

TEST(DialogSeam, RealMessageBoxIsAnsweredAutomatically) {
  tvk::SetDialogHandler(nullptr);
  std::atomic<bool> done{false};
  std::atomic<bool> pressed{false};
  DWORD thread = GetCurrentThreadId();
  // Looks for the dialog on the calling thread and presses its OK button.
  std::thread presser([&] {
    testsupport::JoinProgramDesktop();
    for (int i = 0; i < 500 && !done; ++i) {
      HWND found = nullptr;
      EnumThreadWindows(thread, &FindInformationBox, reinterpret_cast<LPARAM>(&found));
      if (found) {
        PostMessageW(found, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        pressed = true;
        return;
      }
      Sleep(10);
    }
  });
  int answer = tvk::RunMessageDialog(L"Target is not responding.", L"Information", MB_OK);
  done = true;
  presser.join();
  EXPECT_TRUE(pressed);
  EXPECT_EQ(IDOK, answer);
}

}  // namespace
