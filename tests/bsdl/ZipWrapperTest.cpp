// The zip wrapper over the stand-in library: the calls in their order, real
// unpacking of deflated and stored entries, the callback routed to the wrapper
// of its archive, and a library that is missing.
#include "BSDLFixture.h"
#include "Extension.XCeedApi.h"
#include "support/LiveCapture.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace tvk;
using namespace testsupport;
namespace bsdl_test {

namespace {

// Covers two ways the library can be unusable: no file at all, then a loadable DLL without the zip
// entry points. Both must surface as EZipLibraryError from the constructor, so no half-made
// wrapper is left to the caller.
TEST(ZipWrapper, AMissingLibraryFailsTheConstruction) {
  ZipLibraryCopy library;
  // Windows refuses to delete a DLL that is still mapped into a process, so the copy has to be let
  // go first.
  library.Unload();
  DeleteFileW(library.Path().c_str());
  EXPECT_THROW(TXCeedZip(Fixture(L"archive\\Stored.Zip")), EZipLibraryError);
  // A library of that name without the entry points: nothing of it is called.
  ASSERT_TRUE(CopyFileW(HOSTSIM_SYSTEM_DIR L"\\HostWorkspace.dll", library.Path().c_str(), FALSE));
  // A try block in place of EXPECT_THROW, because the message has to be checked as well as the
  // type.
  try {
    TXCeedZip zip(Fixture(L"archive\\Stored.Zip"));
    ADD_FAILURE() << "constructed without the entry points";
  } catch (const EZipLibraryError& e) {
    EXPECT_EQ(L"The zip library lacks the entry point XceedZipInitDLL", e.Message());
  }
  library.Unload();
}

// Both archives unpack into the same folder, and each pass has to produce the same bytes and the
// same sequence of calls.
TEST(ZipWrapper, UnpackingCallsTheLibraryInItsOrderAndWritesTheFilesFlat) {
  ZipLibraryCopy library;
  ASSERT_TRUE(library.Copied);
  TestFolder target;
  const std::string original = ReadAll(Fixture(L"STM32F103_LQFP48.bsd"));
  for (const wchar_t* archive : {L"archive\\STM32F103_LQFP48.Zip", L"archive\\Stored.Zip"}) {
    SCOPED_TRACE(std::string(archive, archive + wcslen(archive)));
    // Rewritten on each pass, so the second archive can't pass on the file the first one left. If
    // existing files were skipped, "older" would still be there at the comparison.
    WriteBytes(target / L"STM32F103_LQFP48.bsd", "older");  // replaced
    {
      TXCeedZip zip(Fixture(archive));
      // Drops the calls the constructor made; the log then starts at the setters.
      library.ClearCalls();
      EXPECT_GT(zip.Handle(), 0);
      zip.SetPreservePaths(false);
      zip.SetSkipIfExisting(false);
      zip.SetUnzipToFolder(target.Path());
      zip.AddFilesToProcess(L"*.*");
      EXPECT_EQ(0, zip.UnZip());
    }
    EXPECT_EQ(original, ReadAll(target / L"STM32F103_LQFP48.bsd"));
    // The last two names come from the destructor, which is why the wrapper lives in an inner
    // block that ends before the log is read.
    EXPECT_EQ("XzSetPreservePaths XzSetSkipIfExisting XzSetUnzipToFolderA XzAddFilesToProcessA XzUnzip "
              "XceedZipShutdownDLL XzDestroyXceedZip ",
              library.Calls());
    EXPECT_EQ(0, library.Objects());  // destroyed after the shut-down call
  }
  EXPECT_TRUE(Exists(target / L"MakeArchives.sh"));  // every file of the archive, flat
}

// The log is read without clearing it first, so it holds exactly what construction called, in
// order.
TEST(ZipWrapper, ConstructionInitialisesCreatesNamesAndRegistersTheCallback) {
  ZipLibraryCopy library;
  TXCeedZip first(Fixture(L"archive\\Stored.Zip"));
  EXPECT_EQ("XceedZipInitDLL XzCreateXceedZipA XzSetZipFilenameA XzSetXceedZipCallback ", library.Calls());
  EXPECT_TRUE(first.TestZip());
  // The text belongs to the code passed in, not to the last operation: TestZip has just succeeded.
  EXPECT_EQ(L"The zip file is damaged", first.GetErrorMessage(2));
}

// Two listings in a row: if the second appended to the names of the first, the count would be 4
// instead of 2.
TEST(ZipWrapper, ListingClearsTheEarlierNames) {
  ZipLibraryCopy library;
  TXCeedZip first(Fixture(L"archive\\STM32F103_LQFP48.Zip"));
  EXPECT_EQ(0, first.List());
  ASSERT_EQ(2, first.ListResults().Count());
  EXPECT_EQ(L"STM32F103_LQFP48.bsd", first.ListResults()[0]);
  EXPECT_EQ(L"MakeArchives.sh", first.ListResults()[1]);
  EXPECT_EQ(0, first.List());
  EXPECT_EQ(2, first.ListResults().Count());
}

// Two wrappers alive at once: each archive's names and events reach the
// wrapper of that archive, whichever was made last or goes first.
TEST(ZipWrapper, EachWrapperHearsOnlyItsOwnArchive) {
  ZipLibraryCopy library;
  struct Row {
    const char* Name;
    bool SecondGoesFirst;
  };
  for (const Row row : {Row{"the second goes first", true}, Row{"the first goes first", false}}) {
    SCOPED_TRACE(row.Name);
    // Held by pointer so that either wrapper can be destroyed while the other stays alive.
    auto first = std::make_unique<TXCeedZip>(Fixture(L"archive\\STM32F103_LQFP48.Zip"));
    auto second = std::make_unique<TXCeedZip>(Fixture(L"archive\\Stored.Zip"));
    int firstStatus = 0, secondStatus = 0;
    first->EventGlobalStatus = [&](const xzip::TGlobalStatusRec*) { ++firstStatus; };
    second->EventGlobalStatus = [&](const xzip::TGlobalStatusRec*) { ++secondStatus; };
    // The first wrapper lists after the second was made; routing to the newest wrapper would put
    // these names in the wrong list.
    EXPECT_EQ(0, first->List());
    EXPECT_EQ(0, second->List());
    ASSERT_EQ(2, first->ListResults().Count());
    EXPECT_EQ(1, second->ListResults().Count());
    EXPECT_EQ(L"STM32F103_LQFP48.bsd", first->ListResults()[0]);
    TestFolder target;
    first->SetUnzipToFolder(target.Path());
    first->AddFilesToProcess(L"*.*");
    EXPECT_EQ(0, first->UnZip());
    EXPECT_LT(0, firstStatus);
    EXPECT_EQ(0, secondStatus);
    (row.SecondGoesFirst ? second : first).reset();
    // One pointer is null after the reset, so this picks the survivor. It must still get its
    // callbacks: 2 names if the first is left, 1 if the second is.
    TXCeedZip& left = *(first ? first : second);
    EXPECT_EQ(0, left.List());
    EXPECT_EQ(first ? 2 : 1, left.ListResults().Count());
  }
}

// The name is 100 + 1 + 100 + 1 + 58 = 260 characters and fills its field, leaving no room for a
// terminator. Reading up to a zero would run past the field.
TEST(ZipWrapper, ANameWithoutAZeroInItsFieldIsTakenWhole) {
  ZipLibraryCopy library;
  TXCeedZip zip(Fixture(L"archive\\LongName.Zip"));
  EXPECT_EQ(0, zip.List());
  ASSERT_GE(zip.ListResults().Count(), 1);
  const WideString last = zip.ListResults()[zip.ListResults().Count() - 1];
  EXPECT_EQ(260u, last.size());
  EXPECT_EQ(WideString(100, L'a') + L"/" + WideString(100, L'b') + L"/" + WideString(58, L'c'), last);
}

TEST(ZipWrapper, EventsReachTheirHandlersWithTheLibrarysRecords) {
  ZipLibraryCopy library;
  TestFolder target;
  TXCeedZip zip(Fixture(L"archive\\STM32F103_LQFP48.Zip"));
  std::vector<int32_t> processed;
  // Starts at -1 because 0 is the expected result: a handler that never ran would otherwise pass.
  int32_t completed = -1, completedSize = 0, skipped = 0;
  std::string warned;
  zip.EventGlobalStatus = [&](const xzip::TGlobalStatusRec* r) {
    EXPECT_EQ(64, r->wStructSize);
    EXPECT_EQ(zip.Handle(), r->hZip);
    processed.push_back(r->lFilesProcessed);
  };
  zip.EventProcessCompleted = [&](const xzip::TProcessCompletedRec* r) {
    completed = r->xResult;
    completedSize = r->wStructSize;
    skipped = r->lFilesSkipped;
  };
  zip.EventWarning = [&](const xzip::TWarningRec* r) { warned = r->szFilename; };
  // With skipping switched on, this file causes the warning and the skipped count of 1, and leaves
  // one file to be processed.
  WriteBytes(target / L"MakeArchives.sh", "kept");
  zip.SetPreservePaths(false);
  zip.SetSkipIfExisting(true);
  zip.SetUnzipToFolder(target.Path());
  zip.AddFilesToProcess(L"*.*");
  EXPECT_EQ(0, zip.UnZip());
  EXPECT_EQ(std::vector<int32_t>{1}, processed);
  EXPECT_EQ(0, completed);
  EXPECT_EQ(60, completedSize);
  EXPECT_EQ(1, skipped);
  EXPECT_EQ("MakeArchives.sh", warned);
  EXPECT_EQ("kept", ReadAll(target / L"MakeArchives.sh"));
}

// Assigning nullptr to a std::function destroys the closure it holds. The wrapper must therefore
// keep the running handler alive by other means until the call returns.
TEST(ZipWrapper, AHandlerThatClearsItsOwnEventInsideItsCallRunsOnWithItsCapture) {
  ZipLibraryCopy library;
  ASSERT_TRUE(library.Copied);
  struct Seen {
    int Calls = 0;
    bool AliveAfterClear = false;
  };
  // Event's handler clears Event inside its own call, as a program switching it off does.
  auto clearingItself = [](auto& event, Seen& seen) {
    // The generic pointer parameter lets one lambda serve all three events, whose record types
    // differ.
    event = [&event, &seen, capture = TLiveCapture()](const auto*) {
      ++seen.Calls;
      event = nullptr;
      // Runs after the clear and reads the closure's own captures, which would be gone if the call
      // ran on the event's stored handler.
      seen.AliveAfterClear = TLiveCapture::IsAlive(&capture);
    };
  };
  struct Row {
    const char* Name;
    std::function<void(TXCeedZip&, Seen&)> Arm;
  };
  const Row rows[] = {
      {"global status", [&](TXCeedZip& zip, Seen& seen) { clearingItself(zip.EventGlobalStatus, seen); }},
      {"process completed", [&](TXCeedZip& zip, Seen& seen) { clearingItself(zip.EventProcessCompleted, seen); }},
      {"warning", [&](TXCeedZip& zip, Seen& seen) { clearingItself(zip.EventWarning, seen); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    TestFolder target;
    WriteBytes(target / L"MakeArchives.sh", "kept");  // skipped with a warning
    // Declared outside the inner block, since the handler writes to it by reference and the checks
    // read it after the wrapper is gone.
    Seen seen;
    {
      TXCeedZip zip(Fixture(L"archive\\STM32F103_LQFP48.Zip"));
      row.Arm(zip, seen);
      zip.SetPreservePaths(false);
      zip.SetSkipIfExisting(true);
      zip.SetUnzipToFolder(target.Path());
      zip.AddFilesToProcess(L"*.*");
      EXPECT_EQ(0, zip.UnZip());
    }
    EXPECT_EQ(1, seen.Calls);
    EXPECT_TRUE(seen.AliveAfterClear);
    // Checked once the wrapper is destroyed: no copy of the handler may outlive it, including one
    // made for the call.
    EXPECT_EQ(0u, TLiveCapture::Count());
  }
}

}  // namespace

}  // namespace bsdl_test
