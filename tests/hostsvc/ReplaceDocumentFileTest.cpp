// Replacing a document the host may hold open: the lock check, the host's
// file-update bracket, and no file lost on any failure.
#include "HostExports.h"
#include "HostFixture.h"
#include "support/TestFolder.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace tvk;
using hostsim::FakeHostObject;
using testsupport::Exists;
using testsupport::ReadAll;
using testsupport::TestFolder;
namespace disp = hostsim::disp;

namespace {

class ReplaceDocument : public hostsvc_test::HostFixture {
protected:
  TestFolder Folder;
  std::wstring Target = Folder.Write(L"Board.PcbDoc", "old");
  std::wstring NewFile = Folder.Write(L"Board.tmp", "new");

  void LockByAnother() {
    Folder.Write(L"~$Board.PcbDoc_loc", "ComputerName=BENCH-7\r\nUserName=ann\r\nProcessID=1\r\n");
  }
  std::vector<DISPID> DocumentCalls(const FakeHostObject& document) const {
    std::vector<DISPID> ids;
    for (const auto& c : document.Calls()) ids.push_back(c.Id);
    return ids;
  }
};

TEST_F(ReplaceDocument, EqualNamesDoNothing) {
  EXPECT_TRUE(ReplaceDocumentFile(Target, Folder / L"BOARD.PCBDOC"));
  EXPECT_EQ("old", ReadAll(Target));
  EXPECT_TRUE(Host.Client().Calls().empty());
}

TEST_F(ReplaceDocument, ReplacesInsideTheHostsFileUpdate) {
  FakeHostObject& document = Host.AddDocument(Target);
  EXPECT_TRUE(ReplaceDocumentFile(NewFile, Target));
  EXPECT_EQ("new", ReadAll(Target));
  EXPECT_FALSE(Exists(NewFile));
  EXPECT_EQ((std::vector<DISPID>{disp::ServerDocument_BeginFileUpdate, disp::ServerDocument_EndFileUpdate}), DocumentCalls(document));
  EXPECT_EQ(Target, hostsvc_test::LastCall(Host.Client()).Str(0));  // GetDocumentByPath of the target
}

TEST_F(ReplaceDocument, WithoutADocumentOrAClient) {
  EXPECT_TRUE(ReplaceDocumentFile(NewFile, Target));  // no open document
  EXPECT_EQ("new", ReadAll(Target));
  NoClient();
  std::wstring next = Folder.Write(L"Board2.tmp", "newer");
  EXPECT_TRUE(ReplaceDocumentFile(next, Target));
  EXPECT_EQ("newer", ReadAll(Target));
  std::wstring fresh = Folder.Write(L"Fresh.tmp", "fresh");
  EXPECT_TRUE(ReplaceDocumentFile(fresh, Folder / L"Fresh.PcbDoc"));  // no target yet
  EXPECT_EQ("fresh", ReadAll(Folder / L"Fresh.PcbDoc"));
}

TEST_F(ReplaceDocument, AMissingNewFileLeavesTheTarget) {
  FakeHostObject& document = Host.AddDocument(Target);
  EXPECT_TRUE(ReplaceDocumentFile(Folder / L"Missing.tmp", Target));
  EXPECT_EQ("old", ReadAll(Target));
  EXPECT_EQ((std::vector<DISPID>{disp::ServerDocument_BeginFileUpdate, disp::ServerDocument_EndFileUpdate}), DocumentCalls(document));
}

TEST_F(ReplaceDocument, ALockedTargetIsReportedAndKept) {
  LockByAnother();
  EXPECT_FALSE(ReplaceDocumentFile(NewFile, Target));
  EXPECT_EQ("old", ReadAll(Target));
  EXPECT_FALSE(Exists(NewFile));
  ASSERT_EQ(1u, Host.MessagesManager().CallCount(disp::MessagesManager_AddMessage));
  EXPECT_EQ(L"Board.PcbDoc is used by ann on BENCH-7. You will not be able to save your changes.",
            hostsvc_test::LastCall(Host.MessagesManager()).Str(1));
}

TEST_F(ReplaceDocument, ALockedTargetWhileTheHostIsSilent) {
  Host.SetSilent(true);
  LockByAnother();
  EXPECT_FALSE(ReplaceDocumentFile(NewFile, Target));
  EXPECT_EQ("old", ReadAll(Target));
  EXPECT_FALSE(Exists(NewFile));
  EXPECT_EQ(0u, Host.MessagesManager().CallCount(disp::MessagesManager_AddMessage));
}

// The report of a lock failing in the host (whether it is silent, or the line
// posted), once, either way: the host's error reaches the caller, yet the new
// file is gone as after a report that worked, so that nothing is left to be
// moved over the held file; asked again, the report is made.
TEST_F(ReplaceDocument, ALockReportTheHostFailsStillDropsTheNewFile) {
  for (const DISPID refused : {disp::ClientAPI_GetIsSilent, disp::MessagesManager_AddMessage}) {
    for (const hostsim::HostFault fault : {hostsim::HostFault::Error, hostsim::HostFault::Raise}) {
      SCOPED_TRACE(testing::Message() << "call " << refused << (fault == hostsim::HostFault::Error ? " answering an error" : " raising"));
      hostsvc_test::ForgetHostCaches();
      TestFolder folder;
      const std::wstring target = folder.Write(L"Board.PcbDoc", "old");
      folder.Write(L"~$Board.PcbDoc_loc", "ComputerName=BENCH-7\r\nUserName=ann\r\nProcessID=1\r\n");
      const std::wstring fresh = folder.Write(L"Board.tmp", "new");
      const std::size_t posted = Host.MessagesManager().CallCount(disp::MessagesManager_AddMessage);
      hostsim::FailNextHostCallOf(refused, fault);
      EXPECT_THROW(ReplaceDocumentFile(fresh, target), Exception);
      hostsim::FailNextHostCallOf(refused, hostsim::HostFault::None);
      EXPECT_EQ("old", ReadAll(target));
      EXPECT_FALSE(Exists(fresh));

      const std::wstring again = folder.Write(L"Board.tmp", "newer");
      EXPECT_FALSE(ReplaceDocumentFile(again, target));
      EXPECT_EQ("old", ReadAll(target));
      EXPECT_FALSE(Exists(again));
      EXPECT_EQ(posted + (refused == disp::MessagesManager_AddMessage ? 2u : 1u),
                Host.MessagesManager().CallCount(disp::MessagesManager_AddMessage));
    }
  }
}

TEST_F(ReplaceDocument, AFailedReplacementKeepsTheOldTarget) {
  FakeHostObject& document = Host.AddDocument(Target);
  // An editor holds the target open without letting anyone delete it.
  HANDLE held = CreateFileW(Target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  EXPECT_FALSE(ReplaceDocumentFile(NewFile, Target));
  CloseHandle(held);
  EXPECT_EQ("old", ReadAll(Target));
  EXPECT_FALSE(Exists(NewFile));
  EXPECT_EQ((std::vector<DISPID>{disp::ServerDocument_BeginFileUpdate, disp::ServerDocument_EndFileUpdate}), DocumentCalls(document));
}

TEST_F(ReplaceDocument, ANewFileThatCannotMoveLeavesTheTargetWhole) {
  // The new file is still held by its writer: it cannot be moved (nor
  // deleted), and the target must not be deleted before that is known.
  HANDLE held = CreateFileW(NewFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  EXPECT_FALSE(ReplaceDocumentFile(NewFile, Target));
  CloseHandle(held);
  EXPECT_EQ("old", ReadAll(Target));
  EXPECT_EQ("new", ReadAll(NewFile));
}

// The host refusing the update's begin or its end, once, as an error or by
// raising: the replace fails, and the host's document is left as much begun
// as ended once the next replace, the host healed, has run (an update the
// host refused to begin is not ended; one whose end it refused is ended later).
TEST_F(ReplaceDocument, AnUpdateTheHostRefusedToBeginOrEndLeavesItBalanced) {
  struct Case {
    const char* Name;
    DISPID Refused;
    hostsim::HostFault Fault;
    const char* Target;  // after the refused replace
  };
  const Case cases[] = {
      {"begin refused", disp::ServerDocument_BeginFileUpdate, hostsim::HostFault::Error, "old"},
      {"begin raises", disp::ServerDocument_BeginFileUpdate, hostsim::HostFault::Raise, "old"},
      {"end refused", disp::ServerDocument_EndFileUpdate, hostsim::HostFault::Error, "new"},
      {"end raises", disp::ServerDocument_EndFileUpdate, hostsim::HostFault::Raise, "new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TestFolder folder;
    const std::wstring target = folder.Write(L"Board.PcbDoc", "old");
    FakeHostObject& document = Host.AddDocument(target);
    hostsim::FailNextHostCallOf(c.Refused, c.Fault);
    EXPECT_THROW(ReplaceDocumentFile(folder.Write(L"Board.tmp", "new"), target), Exception);
    hostsim::FailNextHostCallOf(c.Refused, hostsim::HostFault::None);
    EXPECT_EQ(c.Target, ReadAll(target));

    EXPECT_TRUE(ReplaceDocumentFile(folder.Write(L"Board.tmp", "newer"), target));
    EXPECT_EQ("newer", ReadAll(target));
    const std::vector<DISPID> calls = DocumentCalls(document);
    const auto answered = [&](DISPID id) {
      return std::count(calls.begin(), calls.end(), id) - (id == c.Refused ? 1 : 0);
    };
    EXPECT_EQ(answered(disp::ServerDocument_BeginFileUpdate), answered(disp::ServerDocument_EndFileUpdate))
        << testing::PrintToString(calls);
  }
}

TEST_F(ReplaceDocument, AnUpdateTheHostRefusedToBeginMovesNothingAndIsNotEnded) {
  FakeHostObject& document = Host.AddDocument(Target);
  hostsim::Fault busy;
  busy.Description = L"Document is busy";
  document.FailWith(disp::ServerDocument_BeginFileUpdate, busy);
  EXPECT_THROW(ReplaceDocumentFile(NewFile, Target), Exception);
  EXPECT_EQ((std::vector<DISPID>{disp::ServerDocument_BeginFileUpdate}), DocumentCalls(document));
  EXPECT_EQ("old", ReadAll(Target));
  EXPECT_TRUE(Exists(NewFile));  // nothing was moved
}

}  // namespace

namespace {

// The names in a folder, so that a temporary copy left behind shows.
std::vector<std::wstring> FilesIn(const TestFolder& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder / L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

// The new file is written elsewhere, as a host writes it into its temporary folder.
class ReplaceFromElsewhere : public ReplaceDocument {
protected:
  TestFolder Elsewhere;
  std::wstring Written = Elsewhere.Write(L"Board.tmp", "new");
  void SetUp() override {
    ReplaceDocument::SetUp();
    DeleteFileW(NewFile.c_str());  // only the document in its folder
  }
};

TEST_F(ReplaceFromElsewhere, ReplacesAndLeavesNothingBehind) {
  FakeHostObject& document = Host.AddDocument(Target);
  EXPECT_TRUE(ReplaceDocumentFile(Written, Target));
  EXPECT_EQ("new", ReadAll(Target));
  EXPECT_FALSE(Exists(Written));
  EXPECT_EQ(std::vector<std::wstring>{L"Board.PcbDoc"}, FilesIn(Folder));
  EXPECT_EQ((std::vector<DISPID>{disp::ServerDocument_BeginFileUpdate, disp::ServerDocument_EndFileUpdate}),
            DocumentCalls(document));
}

TEST_F(ReplaceFromElsewhere, AFailedReplacementRemovesTheCopyBesideTheDocument) {
  struct Case {
    const char* Name;
    std::function<std::wstring()> File;  // the file held open for reading only
    bool NewFileKept;  // it cannot be deleted while held
  };
  const Case cases[] = {
      // An editor holds the document open without letting anyone replace it.
      {"document held", [&] { return Target; }, false},
      // The writer of the new file still holds it: it cannot move beside the document.
      {"new file held", [&] { return Written; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Elsewhere.Write(L"Board.tmp", "new");
    HANDLE held = CreateFileW(c.File().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    EXPECT_FALSE(ReplaceDocumentFile(Written, Target));
    CloseHandle(held);
    EXPECT_EQ("old", ReadAll(Target));
    EXPECT_EQ(std::vector<std::wstring>{L"Board.PcbDoc"}, FilesIn(Folder));
    EXPECT_EQ(c.NewFileKept, Exists(Written));
  }
}

TEST_F(ReplaceFromElsewhere, ANewFileOnAnotherFileSystemIsCopiedBesideFirst) {
  // Wine reaches the host's own file systems by their Unix names: its shared
  // memory lies on another file system than the prefix, so no rename can
  // bring the file over and the copy beside the document is what runs.
  const std::wstring other = L"\\\\?\\unix\\dev\\shm\\tvk_replace_" + std::to_wstring(GetCurrentProcessId()) + L".tmp";
  testsupport::WriteBytes(other, "from afar");
  ASSERT_EQ("from afar", ReadAll(other));
  ASSERT_FALSE(MoveFileExW(other.c_str(), (Folder / L"probe.tmp").c_str(), 0));
  ASSERT_EQ(DWORD(ERROR_NOT_SAME_DEVICE), GetLastError());

  EXPECT_TRUE(ReplaceDocumentFile(other, Target));
  EXPECT_EQ("from afar", ReadAll(Target));
  EXPECT_FALSE(Exists(other));
  EXPECT_EQ(std::vector<std::wstring>{L"Board.PcbDoc"}, FilesIn(Folder));
}

}  // namespace

namespace {

// The first name made in Folder while Body runs, as the system reports it:
// the copy beside the document lives only during the call.
std::wstring FirstNameMadeIn(const TestFolder& folder, const std::function<void()>& body) {
  HANDLE directory = CreateFileW(folder.Path().c_str(), FILE_LIST_DIRECTORY,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
  if (directory == INVALID_HANDLE_VALUE) return L"";
  OVERLAPPED pending{};
  pending.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  alignas(DWORD) BYTE changes[4096];
  std::wstring name;
  if (ReadDirectoryChangesW(directory, changes, sizeof changes, FALSE, FILE_NOTIFY_CHANGE_FILE_NAME, nullptr,
                            &pending, nullptr)) {
    body();
    DWORD length = 0;
    if (WaitForSingleObject(pending.hEvent, 10000) == WAIT_OBJECT_0 &&
        GetOverlappedResult(directory, &pending, &length, FALSE) && length > 0) {
      const auto* change = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(changes);
      name.assign(change->FileName, change->FileNameLength / sizeof(WCHAR));
    } else {
      CancelIo(directory);
    }
  }
  CloseHandle(pending.hEvent);
  CloseHandle(directory);
  return name;
}

// Files of the user's that carry the names the copy beside the document may take.
TEST_F(ReplaceFromElsewhere, FilesUnderTheCopysNamesAreLeftAlone) {
  const std::wstring made = FirstNameMadeIn(Folder, [&] { EXPECT_TRUE(ReplaceDocumentFile(Written, Target)); });
  const std::wstring prefix = L"~tvk" + std::to_wstring(GetCurrentProcessId()) + L"_";
  ASSERT_TRUE(made.starts_with(prefix) && made.ends_with(L".tmp")) << testing::PrintToString(made);
  unsigned serial = std::stoul(made.substr(prefix.size()));
  std::vector<std::wstring> planted;  // named after what they hold
  auto plant = [&](unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
      planted.push_back(prefix + std::to_wstring(++serial) + L".tmp");
      Folder.Write(planted.back(), testing::PrintToString(planted.back()));
    }
  };
  auto expectPlantedUntouched = [&] {
    for (const std::wstring& name : planted) EXPECT_EQ(testing::PrintToString(name), ReadAll(Folder / name));
  };

  // The next names are taken: the copy passes over them to a free one.
  plant(3);
  Elsewhere.Write(L"Board.tmp", "newer");
  EXPECT_TRUE(ReplaceDocumentFile(Written, Target));
  EXPECT_EQ("newer", ReadAll(Target));
  expectPlantedUntouched();
  EXPECT_EQ(4u, FilesIn(Folder).size());  // the document and the three: no copy left
  ++serial;  // the name the copy took

  // Every name the copy may try is taken: the document stays as it was.
  plant(16);
  Elsewhere.Write(L"Board.tmp", "newest");
  EXPECT_FALSE(ReplaceDocumentFile(Written, Target));
  EXPECT_EQ("newer", ReadAll(Target));
  expectPlantedUntouched();
  EXPECT_EQ(20u, FilesIn(Folder).size());
}

}  // namespace
