// Strings, paths, hexadecimal text, identity, message dialogs, folders and
// deferred destruction.
#include <gtest/gtest.h>

#include "Dialogs.h"
#include "ZUL.Util.h"
#include "support/TestFolder.h"

#include <string>
#include <vector>

using namespace tvk;

namespace {

// The number given to the padding functions is the total width, not the count of added characters,
// and text already that long comes back whole.
TEST(Strings, AppendAndPad) {
  EXPECT_EQ(L"\\", AppendCharIfMissing(L"", L'\\'));
  EXPECT_EQ(L"C:\\Tools\\", AppendCharIfMissing(L"C:\\Tools\\", L'\\'));
  EXPECT_EQ(L"C:\\Tools\\", AppendCharIfMissing(L"C:\\Tools", L'\\'));
  EXPECT_EQ(L"abc", PadRight(L"abc", 2));
  EXPECT_EQ(L"abc  ", PadRight(L"abc", 5));
  EXPECT_EQ(L"ab..", PadRightWithChar(L"ab", L'.', 4));
  EXPECT_EQ(L"007", PadLeftWithChar(L"7", L'0', 3));
  EXPECT_EQ(L"1234", PadLeftWithChar(L"1234", L'0', 3));
}

// A drive letter or a leading double backslash makes a path not relative. A single leading
// backslash and the empty text count as relative, while "C:x.bsd" does not, although it names no
// root.
TEST(Strings, IsRelativePath) {
  struct Case {
    const wchar_t* Path;
    bool Relative;
  } const cases[] = {
      {L"BSDL\\ST\\STM32.bsd", true}, {L"\\Library\\x.bsd", true}, {L"", true},
      {L"C:\\Library\\x.bsd", false}, {L"C:x.bsd", false},          {L"\\\\server\\share\\x.bsd", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Relative, IsRelativePath(c.Path)) << c.Path;
}

TEST(Numbers, HexStrToInt) {
  struct Case {
    const wchar_t* Text;
    std::int32_t Value;
  } const cases[] = {
      {L"0x1F", 31}, {L"0X1f", 31}, {L"1f", 31},       {L"1G", 7},
      {L"", 0},      {L"0x", 0},    {L"0x-1", 7},      {L"FFFFFFFF", -1},
      {L" 1", 7},    {L"$1F", 7},   {L"x1F", 7},       {L"123456789", 0x23456789},
  };
  // The 7 is the default for malformed text such as a sign, a blank or a foreign letter. Empty
  // text and a bare "0x" are not malformed and give 0. Values wrap to 32 bits: FFFFFFFF becomes
  // -1, and nine digits keep the last eight.
  for (const auto& c : cases) EXPECT_EQ(c.Value, HexStrToInt(c.Text, 7)) << c.Text;
  EXPECT_EQ(HexStrToInt(L"23456789", 7), HexStrToInt(L"123456789", 7));
}

TEST(Identity, CachedNamesAndProcessId) {
  wchar_t computer[MAX_COMPUTERNAME_LENGTH + 1] = {};
  // On input the size counts the terminating null; on success the call replaces it with the
  // length.
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  ASSERT_TRUE(GetComputerNameW(computer, &size));
  EXPECT_EQ(computer, GetComputerNameCached());
  EXPECT_FALSE(GetUserNameCached().empty());
  EXPECT_EQ(std::to_wstring(GetCurrentProcessId()), GetProcessIdText());
}

// ---- Message dialogs through the seam

struct ShownDialog {
  std::wstring Text, Caption;
  UINT Flags;
};
std::vector<ShownDialog> gShown;
// The button Record pretends was pressed. Tests change it before the call under test, and SetUp
// puts it back to IDOK.
int gAnswer = IDOK;

// Stands in for the real message box, so no test waits for a click.
int Record(HWND, const std::wstring& text, const std::wstring& caption, UINT flags) {
  gShown.push_back({text, caption, flags});
  return gAnswer;
}

class MessageDialogs : public ::testing::Test {
protected:
  void SetUp() override {
    gShown.clear();
    gAnswer = IDOK;
    // The handler is shared by the whole program, so the previous one is kept and put back in
    // TearDown, which runs even after a failed assertion.
    FOld = SetDialogHandler(&Record);
  }
  void TearDown() override { SetDialogHandler(FOld); }
  TDialogHandler FOld = nullptr;
};

TEST_F(MessageDialogs, CaptionsIconsAndButtons) {
  // 1 is the value of IDOK, passed through from the handler.
  EXPECT_EQ(1, ShowWarningMessage(L"w"));
  ShowInformationMessage(L"i");
  ShowErrorMessage(L"e");
  ShowErrorMessage(L"e2", L"Flash");
  // An empty caption falls back to the default one for its kind.
  ShowWarningMessage(L"w2", L"");
  // This must stop the test on a mismatch, since the loop below indexes the five expected rows by
  // the number of dialogs shown.
  ASSERT_EQ(5u, gShown.size());
  const struct {
    const wchar_t* Text;
    const wchar_t* Caption;
    UINT Flags;
  } expected[] = {
      {L"w", L"Warning", MB_OK | MB_ICONWARNING},
      {L"i", L"Information", MB_OK | MB_ICONINFORMATION},
      {L"e", L"Error", MB_OK | MB_ICONERROR},
      {L"e2", L"Flash", MB_OK | MB_ICONERROR},
      {L"w2", L"Warning", MB_OK | MB_ICONWARNING},
  };
  for (std::size_t i = 0; i < gShown.size(); ++i) {
    EXPECT_EQ(expected[i].Text, gShown[i].Text);
    EXPECT_EQ(expected[i].Caption, gShown[i].Caption);
    EXPECT_EQ(expected[i].Flags, gShown[i].Flags) << i;
  }
}

TEST_F(MessageDialogs, ConfirmOkCancel) {
  EXPECT_TRUE(ConfirmOkCancel(L"Erase the flash?"));
  gAnswer = IDCANCEL;
  EXPECT_FALSE(ConfirmOkCancel(L"Erase the flash?"));
  ASSERT_EQ(2u, gShown.size());
  EXPECT_EQ(L"Confirm", gShown[0].Caption);
  EXPECT_EQ(UINT(MB_OKCANCEL | MB_ICONQUESTION), gShown[0].Flags);
  // The answer is still IDCANCEL from above, whose value is 2.
  EXPECT_EQ(2, ShowMessageBox(L"Confirm", L"x", TMessageKind::Confirmation, TMessageButtons::OkCancel));
}

// ---- Folders

std::wstring ExecutableFolder() {
  wchar_t name[MAX_PATH + 1] = {};
  GetModuleFileNameW(nullptr, name, MAX_PATH + 1);
  std::wstring s = name;
  // Adding 1 keeps the trailing backslash, which the expected folder names below rely on.
  return s.substr(0, s.find_last_of(L'\\') + 1);
}

TEST(Folders, OnlyTheExecutableFolderIsUpperCased) {
  std::wstring exe = ExecutableFolder();
  std::wstring upper = exe;
  // Converts in place by length, without needing a terminator.
  CharUpperBuffW(upper.data(), DWORD(upper.size()));
  // If both spellings were equal, the checks below could not tell an upper-cased folder from an
  // untouched one.
  ASSERT_NE(exe, upper) << "the test needs an executable folder with lower-case letters";
  EXPECT_EQ(upper, GetHostExecutableFolder());
  EXPECT_EQ(upper + L"System\\", GetSystemFolder());
  // The module's own folder keeps its case (in a test the module is the executable).
  EXPECT_EQ(exe, GetModuleFolder());
  EXPECT_EQ(exe + L"Library\\", GetLibraryFolder());
  EXPECT_EQ(exe + L"Templates\\", GetTemplatesFolder());
}

TEST(Folders, TemporaryFolderAndFile) {
  std::wstring temp = GetTempFolder();
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(L'\\', GetTempFolderLong().back());
  EXPECT_TRUE(testsupport::Exists(GetTempFolderLong()));
  // The names differ because each call leaves an empty file on disk, as checked below, so the test
  // has to delete both.
  std::wstring a = GetTempFileName(), b = GetTempFileName();
  ASSERT_FALSE(a.empty());
  EXPECT_NE(a, b);
  EXPECT_EQ(0u, a.find(temp + L"Pro"));
  EXPECT_TRUE(testsupport::Exists(a));
  EXPECT_EQ("", testsupport::ReadAll(a));
  DeleteFileW(a.c_str());
  DeleteFileW(b.c_str());
}

// An environment variable set for the test's scope, put back afterwards.
class ScopedEnvironment {
public:
  ScopedEnvironment(const wchar_t* name, const std::wstring& value) : FName(name) {
    // With no buffer the call answers the size needed including the terminator, or 0 for a
    // variable that does not exist.
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    FHad = size != 0;
    if (FHad) {
      FOld.resize(size);
      // The second call answers the length without the terminator, so the outer resize drops the
      // extra character.
      FOld.resize(GetEnvironmentVariableW(name, FOld.data(), size));
    }
    SetEnvironmentVariableW(name, value.c_str());
  }
  // A null value deletes the variable, so one that did not exist before is gone again rather than
  // left empty.
  ~ScopedEnvironment() { SetEnvironmentVariableW(FName, FHad ? FOld.c_str() : nullptr); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
  // The pointer is kept, not the text, so the name must outlive the object; string literals do.
  const wchar_t* FName;
  bool FHad = false;
  std::wstring FOld;
};

// A temporary folder the system cannot give (its name is longer than a path
// may be) is no folder: neither its long form nor a file in it is named,
// never the root of the current drive.
TEST(Folders, WithoutATemporaryFolderNoneIsNamed) {
  const std::wstring tooLong = L"C:\\" + std::wstring(300, L't');
  // Windows tries TMP, TEMP and USERPROFILE in turn, so all three are overlong: 4 + 300 = 304
  // characters against a MAX_PATH of 260. Leaving one valid would let the system fall back to it.
  ScopedEnvironment tmp(L"TMP", tooLong), temp(L"TEMP", tooLong), profile(L"USERPROFILE", tooLong);
  ASSERT_EQ(L"", GetTempFolder());
  EXPECT_EQ(L"", GetTempFolderLong());
  EXPECT_EQ(L"", GetTempFileName());
}

// ---- Deferred destruction

struct Watched {
  // The counter belongs to the test and is held by reference, so it must outlive the object, even
  // one whose destruction is still pending.
  explicit Watched(int& destroyed) : Destroyed(destroyed) {}
  ~Watched() { ++Destroyed; }
  int& Destroyed;
};

// Handles what is already queued for this thread's windows and returns without waiting. Deferred
// destruction depends on these messages being dispatched.
void PumpMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

TEST(DelayedDestroy, FreesTheObjectFromTheMessageLoop) {
  int destroyed = 0;
  DelayedDestroy(std::make_unique<Watched>(destroyed));
  DelayedDestroy(std::make_unique<Watched>(destroyed));
  EXPECT_EQ(0, destroyed);  // not while the caller still runs
  PumpMessages();
  EXPECT_EQ(2, destroyed);
  // A second round must find nothing left, or an object would be destroyed twice.
  PumpMessages();
  EXPECT_EQ(2, destroyed);
}

TEST(DelayedDestroy, ShutDownFreesWhatIsStillPending) {
  int destroyed = 0;
  DelayedDestroy(std::make_unique<Watched>(destroyed));
  // Destroys the waiting object at once, without the message loop.
  TDelayedDestroyer::DestroyPending();
  EXPECT_EQ(1, destroyed);
  PumpMessages();  // the posted message went with the window
  EXPECT_EQ(1, destroyed);
  DelayedDestroy(std::make_unique<Watched>(destroyed));  // the class is registered again
  PumpMessages();
  EXPECT_EQ(2, destroyed);
}

}  // namespace
