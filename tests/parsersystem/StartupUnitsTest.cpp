// The parser library's units: counted start-up and shut-down, the registry
// key, release notification, the design-time registration hooks and class
// items, packaged collections, and the utility routines.
#include <gtest/gtest.h>

#include "dcconsts.h"
#include "dcdevenv.h"
#include "dcmemhook.h"
#include "dcparser.h"
#include "dcsystem.h"
#include "support/ErrorText.h"
#include "support/FreedObjectWatch.h"

using namespace tvk;
using testsupport::ErrorText;

namespace {

// The count goes 0, 1, 2, 1, 0, and the work runs only on the steps 0 to 1 and 1 to 0. The surplus
// third Stop finds the count at 0 and has to leave it there, or the starts further down would not
// begin from zero.
TEST(StartupUnits, AUnitsWorkRunsAtTheFirstStartAndTheLastStop) {
  TStartupCounter counter;
  int started = 0, stopped = 0;
  auto start = [&] { return ++started > 0; };
  auto stop = [&] { ++stopped; };
  EXPECT_TRUE(counter.Start(start));
  EXPECT_TRUE(counter.Start(start));
  EXPECT_EQ(1, started);
  counter.Stop(stop);
  EXPECT_EQ(0, stopped);
  counter.Stop(stop);
  counter.Stop(stop);  // one stop too many: nothing
  EXPECT_EQ(1, stopped);
  // Work that fails leaves the unit stopped: the next start tries again.
  EXPECT_FALSE(counter.Start([] { return false; }));
  EXPECT_THROW(counter.Start([]() -> bool { throw Exception(L"no"); }), Exception);
  // Neither the false result nor the exception may leave a start counted. With the count still 0,
  // the next Start is a first one again and runs the work, which takes started from 1 to 2.
  EXPECT_EQ(0, counter.Count());
  EXPECT_TRUE(counter.Start(start));
  EXPECT_EQ(2, started);
  counter.Stop(stop);
}

// Expects the unit to be stopped on entry, since the key must read empty before the first start.
// Two starts need two shutdowns: the first leaves the key readable, the second empties it.
TEST(StartupUnits, TheRegistryKeyLivesWhileTheUnitRuns) {
  EXPECT_TRUE(RegistryBaseKey().empty());
  ASSERT_TRUE(ConstsUnitStartup());
  ASSERT_TRUE(ConstsUnitStartup());
  EXPECT_EQ(L"Software\\Tovik Parser Library\\1.0", RegistryBaseKey());
  ConstsUnitShutdown();
  EXPECT_FALSE(RegistryBaseKey().empty());
  ConstsUnitShutdown();
  EXPECT_TRUE(RegistryBaseKey().empty());
}

class TWatcher : public TObject {
public:
  void Heard(std::intptr_t data) {
    // The value is stored before the throw, so Data shows that a raising watcher was told as well.
    Data.push_back(data);
    if (Raise) throw Exception(L"watcher failed");
  }
  // Builds a new binding at every call. The tests watch with one and unwatch with another, so two
  // bindings have to match by their object and method.
  TBlockWatcher Method() { return TBlockWatcher::Bind<&TWatcher::Heard>(this); }
  std::vector<std::intptr_t> Data;
  bool Raise = false;
};

TEST(ReleaseNotification, WatchersHearOnceTheLibrarysObjectIsFreed) {
  ASSERT_TRUE(MemHookUnitStartup());
  // The second start keeps the registry alive through the first shutdown below, so the parser can
  // still be watched between the two shutdowns.
  ASSERT_TRUE(MemHookUnitStartup());
  TWatcher first, second, unwatched;
  first.Raise = true;  // does not keep the others from hearing

  auto* list = new TNotifierList;
  // The first call makes the entry for list with data 42. The two calls with 7 add second as a
  // watcher and add first no second time, so on release both record a single 42.
  WatchBlock(list, 42, first.Method());
  WatchBlock(list, 7, second.Method());  // the block's data stays the first
  WatchBlock(list, 7, first.Method());   // each watcher once
  auto* fs = new TWin32FileSystem(nullptr);
  WatchBlock(fs, 1, unwatched.Method());
  UnwatchBlock(fs, unwatched.Method());
  EXPECT_FALSE(IsBlockWatched(fs));
  delete fs;
  delete list;
  EXPECT_EQ((std::vector<std::intptr_t>{42}), first.Data);
  EXPECT_EQ((std::vector<std::intptr_t>{42}), second.Data);
  EXPECT_TRUE(unwatched.Data.empty());
  EXPECT_FALSE(IsBlockWatched(list));  // the entry went with the block

  // A plain int shows that a block is known by its address and need not be a library object. No
  // destructor announces it, so BlockReleased is called by hand.
  int plain = 0;
  WatchBlock(&plain, 3, second.Method());
  BlockReleased(&plain);  // any block whose owner announces it
  EXPECT_EQ((std::vector<std::intptr_t>{42, 3}), second.Data);

  // The last stop frees the registry; releases are then not watched.
  MemHookUnitShutdown();
  auto* parser = new TCustomDCParser(nullptr);
  // Watched while one start is still outstanding, so the watch is lost when the second shutdown
  // frees the registry. The watch set after that shutdown is not told of the delete either: Data
  // stays at 42, 3.
  WatchBlock(parser, 9, second.Method());
  MemHookUnitShutdown();
  EXPECT_FALSE(IsBlockWatched(parser));
  WatchBlock(parser, 9, second.Method());
  delete parser;
  EXPECT_EQ((std::vector<std::intptr_t>{42, 3}), second.Data);
  ASSERT_TRUE(MemHookUnitStartup());
  MemHookUnitShutdown();  // and the registry it left behind goes too
}

// A packaged collection that records the messages it is sent.
class TRecordingCollection : public TPackagedCollection {
public:
  TVK_CLASS(TRecordingCollection, TPackagedCollection)
  explicit TRecordingCollection(LRESULT answer = 0)
      : TPackagedCollection(CollectionItemClassOf<TPackagedCollectionItem>()), FAnswer(answer) {}
  std::vector<UINT> Heard;
  // A collection to delete when the next message arrives, which lets a test free one in the middle
  // of a broadcast. The handler clears the pointer before deleting, so a later message cannot
  // delete it twice.
  TRecordingCollection* FreeOnMessage = nullptr;

protected:
  // Gets the messages that the collection does not handle itself, so kMsgDeleteDesignGroup is not
  // recorded here.
  void DefaultHandler(TMessage& message) override {
    Heard.push_back(message.Msg);
    message.Result = FAnswer;
    delete std::exchange(FreeOnMessage, nullptr);
  }

private:
  // The result given to every recorded message. Nonzero counts as handled and ends a broadcast
  // that was asked to stop at the first handler.
  LRESULT FAnswer;
};

// Only its address matters: it fills the hook before start-up, so the test can tell whether the
// unit overwrites or empties a hook that it did not install.
void ForeignNoIcon(std::span<const TClass>) {}

TEST(SystemUnit, HooksAreInstalledOnceAndOnlyTheirOwnAreEmptied) {
  RegisterNoIconProc = &ForeignNoIcon;
  ASSERT_TRUE(SystemUnitStartup());
  ASSERT_TRUE(SystemUnitStartup());
  EXPECT_NE(nullptr, RegisterComponentsProc);
  EXPECT_NE(nullptr, RegisterNonActiveXProc);
  EXPECT_EQ(&ForeignNoIcon, RegisterNoIconProc);
  // The lower-case name finds the class too: the look-up ignores case.
  EXPECT_EQ(&TWin32FileSystem::StaticClassInfo(), GetClass(L"twin32filesystem"));
  EXPECT_EQ(&TResFileSystem::StaticClassInfo(), GetClass(L"TResFileSystem"));
  SystemUnitShutdown();
  EXPECT_NE(nullptr, RegisterComponentsProc);
  SystemUnitShutdown();
  EXPECT_EQ(nullptr, RegisterComponentsProc);
  EXPECT_EQ(nullptr, RegisterNonActiveXProc);
  EXPECT_EQ(&ForeignNoIcon, RegisterNoIconProc);
  // The unit leaves this hook alone, so the test has to empty it. Otherwise a later start-up would
  // find it taken, and RegisterNoIcon would reach a function that does nothing.
  RegisterNoIconProc = nullptr;
  EXPECT_EQ(L"Invalid component registration", ErrorText([] { RegisterComponents(L"x", {}); }));
}

class TMyLineParser : public TStringsParser {
public:
  TVK_CLASS(TMyLineParser, TStringsParser)
  using TStringsParser::TStringsParser;
};

TEST(SystemUnit, DesignTimeRegistrationFillsTheClassItems) {
  ASSERT_TRUE(SystemUnitStartup());
  // Being a packaged collection is enough to receive the broadcasts; nothing else has to be
  // connected. It must exist before the first registration to record all four messages.
  TRecordingCollection watcher;
  const TClass parsers[] = {&TStringsParser::StaticClassInfo(), &TCustomDCParser::StaticClassInfo()};
  const TClass lineParser[] = {&TStringsParser::StaticClassInfo()};
  RegisterComponents(L"Parsers", parsers);
  RegisterNoIcon(lineParser);
  RegisterComponents(L"Other", lineParser);  // the first page stays
  RegisterNonActiveX(lineParser, 0);
  // One message per registration call, not per class: the first call names two classes and still
  // sends one.
  EXPECT_EQ((std::vector<UINT>{kMsgClassesRegistered, kMsgClassesRegistered, kMsgClassesRegistered,
                               kMsgClassesRegistered}),
            watcher.Heard);

  TClassItem* item = ClassItems().FindItem(&TStringsParser::StaticClassInfo());
  ASSERT_NE(nullptr, item);
  // The categories of separate calls add up in one item: the palette bit from RegisterComponents,
  // then the bits from RegisterNoIcon and RegisterNonActiveX.
  EXPECT_EQ(TClassItemCats(icShowinPalette | icNoIcon | icNonActiveX), item->Categories);
  EXPECT_EQ(L"Parsers", item->PalettePage);
  EXPECT_EQ(L"", item->Areas);
  EXPECT_EQ(2, ClassItems().Count());
  EXPECT_EQ(&TStringsParser::StaticClassInfo(), GetClass(L"TStringsParser"));

  // The first item of the class or an ancestor decides.
  EXPECT_FALSE(ClassItems().IsIconClass(&TStringsParser::StaticClassInfo()));
  // TMyLineParser has no item of its own, so the search goes up to TStringsParser, whose item
  // carries icNoIcon.
  EXPECT_FALSE(ClassItems().IsIconClass(&TMyLineParser::StaticClassInfo()));
  EXPECT_TRUE(ClassItems().IsIconClass(&TCustomDCParser::StaticClassInfo()));
  EXPECT_TRUE(ClassItems().IsIconClass(&TWin32FileSystem::StaticClassInfo()));  // no item

  // Items of a design group go with it.
  CurrentGroup = 5;
  const TClass fileSystems[] = {&TResFileSystem::StaticClassInfo()};
  RegisterComponents(L"Files", fileSystems);
  // An item takes its group from this global when it is made, so it goes back to -1 at once. The
  // two items made before the group was set survive the deletion of group 5.
  CurrentGroup = -1;
  EXPECT_EQ(5, ClassItems().FindItem(&TResFileSystem::StaticClassInfo())->DesignGroup);
  EXPECT_TRUE(BroadcastToPackagedCollections(kMsgDeleteDesignGroup, 5, 0, false));
  EXPECT_EQ(nullptr, ClassItems().FindItem(&TResFileSystem::StaticClassInfo()));
  EXPECT_EQ(2, ClassItems().Count());

  SystemUnitShutdown();
  // The unit's shutdown is not relied on to remove these names, so the test unregisters the
  // classes itself and leaves nothing for later tests to find.
  for (TClass c : parsers) UnRegisterClass(c);
}

TEST(ClassItems, CategoriesAndFieldClasses) {
  TClassItems items;
  TClass a = &TCustomDCParser::StaticClassInfo(), b = &TStringsParser::StaticClassInfo(),
         c = &TWin32FileSystem::StaticClassInfo();
  // Registering a class again returns the same item and adds the new bits to the old ones, here
  // icField and then icNoIcon.
  EXPECT_EQ(items.RegisterClass(a, icField), items.RegisterClass(a, icNoIcon));
  items.RegisterClass(b, 0);
  items.RegisterClass(c, icField);
  EXPECT_EQ(TClassItemCats(icField | icNoIcon), items.FindItem(a)->Categories);
  // The second argument holds the bits to add, the third those to remove: icField | icNoIcon
  // becomes icField | icShowinPalette.
  items.UpdateClassCategory(a, icShowinPalette, icNoIcon);
  EXPECT_EQ(TClassItemCats(icField | icShowinPalette), items.FindItem(a)->Categories);
  const TClass two[] = {b, &TResFileSystem::StaticClassInfo()};  // a class without an item is passed over
  items.UpdateClassesCategory(two, icField, 0);
  items.UpdateAllClassesCategories(icNonActiveX, icShowinPalette);
  EXPECT_EQ(TClassItemCats(icField | icNonActiveX), items.FindItem(a)->Categories);
  // The vector starts with c in it to show that the call replaces the contents: the result is a,
  // b, c, with c neither first nor doubled. Once b loses icField, the same vector shrinks to a, c.
  std::vector<TClass> fields{c};
  items.ListFieldClasses(fields);
  EXPECT_EQ((std::vector<TClass>{a, b, c}), fields);
  items.UpdateClassCategory(b, 0, icField);
  items.ListFieldClasses(fields);
  EXPECT_EQ((std::vector<TClass>{a, c}), fields);
}

TEST(PackagedCollections, ItemsCarryTheirGroupAndMessagesReachEveryCollection) {
  // The order of construction matters, because a broadcast begins with the newest collection. late
  // answers 1 and is asked before early, which answers 0.
  TRecordingCollection early, late(1);
  CurrentGroup = 3;
  TPackagedCollectionItem* item = late.Add();
  CurrentGroup = -1;
  late.Add();
  EXPECT_EQ(3, item->DesignGroup);
  EXPECT_EQ(0, item->PackageHandle);
  EXPECT_EQ(-1, late.Last()->DesignGroup);

  // The last made first; a handled message stops the walk only when asked to.
  EXPECT_FALSE(BroadcastToPackagedCollections(WM_USER, 0, 0, true));
  EXPECT_EQ((std::vector<UINT>{WM_USER}), late.Heard);
  EXPECT_TRUE(early.Heard.empty());
  EXPECT_TRUE(BroadcastToPackagedCollections(WM_USER + 1, 0, 0, false));
  EXPECT_EQ((std::vector<UINT>{WM_USER + 1}), early.Heard);

  // A collection freed during the walk is not sent the message; none hears it twice.
  TRecordingCollection* doomed = new TRecordingCollection;
  TRecordingCollection last;
  // last is newer than doomed, so it hears the message first and deletes doomed while the walk has
  // yet to reach it.
  last.FreeOnMessage = doomed;
  BroadcastToPackagedCollections(WM_USER + 2, 0, 0, false);
  EXPECT_EQ(WM_USER + 2, last.Heard.back());
  EXPECT_EQ(1u, last.Heard.size());
  // late has heard WM_USER, WM_USER + 1 and WM_USER + 2. early missed the first, where late's
  // answer stopped the walk, and so has two.
  EXPECT_EQ(3u, late.Heard.size());
  EXPECT_EQ(2u, early.Heard.size());

  TMessage remove{kMsgDeleteDesignGroup, 3, 0, 0};
  late.Dispatch(remove);
  EXPECT_EQ(1, late.Count());
  EXPECT_EQ(3u, late.Heard.size());  // handled by the collection, not the default
}

// A watcher may stop another watcher of the same block, and free it, while
// the block's release is being told: the one stopped hears nothing more.
TEST(ReleaseNotification, AWatcherStoppedWhileTheReleaseIsToldHearsNothing) {
  ASSERT_TRUE(MemHookUnitStartup());
  struct Row {
    const char* Name;
    bool StopsItself;
  };
  for (const Row row : {Row{"another", false}, Row{"itself and another", true}}) {
    SCOPED_TRACE(row.Name);
    int block = 0;
    testsupport::TFreedObjectWatch freed;
    // Guarded, so that a call reaching it after its deletion shows up in freed.Touches().
    auto* later = new testsupport::TGuarded<TWatcher>;
    TWatcher first, last;
    struct TStopper : TObject {
      void Heard(std::intptr_t) {
        ++Calls;
        // In the second row the stopper removes the entry being told as well as the one after it.
        // The walk must cope with both removals and still reach last.
        if (StopsItself) UnwatchBlock(Block, TBlockWatcher::Bind<&TStopper::Heard>(this));
        // The watch has to end before the delete, since Method() needs the live object to build
        // the binding.
        UnwatchBlock(Block, Later->Method());
        delete Later;
        Later = nullptr;
      }
      const void* Block = nullptr;
      testsupport::TGuarded<TWatcher>* Later = nullptr;
      bool StopsItself = false;
      int Calls = 0;
    } stopper;
    stopper.Block = &block;
    stopper.Later = later;
    stopper.StopsItself = row.StopsItself;
    // The order of these four calls sets up the case: the stopper has to be told before later, and
    // last stands behind the removed entries to show that the walk goes on.
    WatchBlock(&block, 5, first.Method());
    WatchBlock(&block, 5, TBlockWatcher::Bind<&TStopper::Heard>(&stopper));
    WatchBlock(&block, 5, later->Method());
    WatchBlock(&block, 5, last.Method());
    BlockReleased(&block);
    EXPECT_EQ(0, freed.Touches());
    EXPECT_EQ(1, stopper.Calls);
    EXPECT_EQ((std::vector<std::intptr_t>{5}), first.Data);
    EXPECT_EQ((std::vector<std::intptr_t>{5}), last.Data);  // the rest still hear
    EXPECT_FALSE(IsBlockWatched(&block));
  }
  MemHookUnitShutdown();
}

// A watcher may release another watched block while its own block's release
// is told; a watcher of that one may stop, and free, a watcher of the first
// block, which then hears nothing more.
TEST(ReleaseNotification, AWatcherStoppedFromANestedReleaseHearsNothing) {
  ASSERT_TRUE(MemHookUnitStartup());
  int outer = 0, inner = 0;
  testsupport::TFreedObjectWatch freed;
  auto* later = new testsupport::TGuarded<TWatcher>;
  TWatcher last;
  struct TReleaser : TObject {
    // Runs while outer's release is being told, so inner's release is nested in it, and the
    // stopper changes outer's watchers from two calls further down.
    void Heard(std::intptr_t) { BlockReleased(Inner); }
    const void* Inner = nullptr;
  } releaser;
  struct TStopper : TObject {
    void Heard(std::intptr_t) {
      UnwatchBlock(Outer, Later->Method());
      delete Later;
      Later = nullptr;
    }
    const void* Outer = nullptr;
    testsupport::TGuarded<TWatcher>* Later = nullptr;
  } stopper;
  releaser.Inner = &inner;
  stopper.Outer = &outer;
  stopper.Later = later;
  WatchBlock(&outer, 5, TBlockWatcher::Bind<&TReleaser::Heard>(&releaser));
  WatchBlock(&outer, 5, later->Method());
  WatchBlock(&outer, 5, last.Method());
  WatchBlock(&inner, 6, TBlockWatcher::Bind<&TStopper::Heard>(&stopper));
  BlockReleased(&outer);
  EXPECT_EQ(0, freed.Touches());
  // Without this check the test could pass for nothing: had the nested release not run, later
  // would be alive and no freed object could be touched.
  EXPECT_EQ(nullptr, stopper.Later) << "the inner block's watcher ran";
  EXPECT_EQ((std::vector<std::intptr_t>{5}), last.Data);
  EXPECT_FALSE(IsBlockWatched(&outer));
  EXPECT_FALSE(IsBlockWatched(&inner));
  MemHookUnitShutdown();
}

TEST(Utilities, FormatAndRaise) {
  // The letter after the percent sign may be in either case, arguments are taken from left to
  // right, and a doubled percent sign gives one without using an argument.
  EXPECT_EQ(L"a and 5% of -3", FormatString(L"%s and %d%% of %D", {L"a", 5, -3}));
  EXPECT_EQ(L"x", FormatString(L"%S", {L"x", 4}));  // arguments left over are not used
  // Three ways to fail: an argument of the wrong type, too few arguments, and a letter that is not
  // supported.
  EXPECT_THROW(FormatString(L"%d", {L"a"}), Exception);
  EXPECT_THROW(FormatString(L"%s %s", {L"a"}), Exception);
  EXPECT_THROW(FormatString(L"%x", {1}), Exception);
  EXPECT_EQ(L"Can't delete file C:\\a", ErrorText([] { RaiseErrorFmt(L"Can't delete file %S", {L"C:\\a"}); }));
  // RaiseError takes its text as it stands, so the %d survives; only RaiseErrorFmt formats.
  EXPECT_EQ(L"plain %d", ErrorText([] { RaiseError(L"plain %d"); }));
}

// Global because the destructors that count here run as the objects go. Set to zero before each
// part that reads it.
int gUnitsFreed = 0;
struct TUnitCounted : TObject {
  ~TUnitCounted() override { ++gUnitsFreed; }
};

TEST(Utilities, ListsAndTheirObjects) {
  gUnitsFreed = 0;
  TList* list = new TList;
  for (int i = 0; i < 3; ++i) list->Add(new TUnitCounted);
  // Frees the objects and the list, then sets the caller's pointer to null, which is why the
  // second call with the same variable is harmless.
  FreeListWithObjects(list);
  EXPECT_EQ(nullptr, list);
  EXPECT_EQ(3, gUnitsFreed);
  FreeListWithObjects(list);  // nothing to free

  gUnitsFreed = 0;
  auto* owning = new TStringList;
  owning->SetOwnsObjects(true);  // must not free them a second time
  owning->AddObject(L"a", new TUnitCounted);
  owning->AddObject(L"b", nullptr);
  // The function sets the pointer it is given to null, so it needs a TStrings* variable. owning
  // still holds the old address afterwards and must not be used.
  TStrings* strings = owning;
  FreeStringsWithObjects(strings);
  EXPECT_EQ(nullptr, strings);
  EXPECT_EQ(1, gUnitsFreed);

  TStringList words;
  int changes = 0;
  words.OnChange = [&](TObject*) { ++changes; };
  words.Add(L"old");
  // Adding "old" has already raised OnChange. From zero, the count shows that the fill, which
  // drops "old" and adds three strings, reports a single change.
  changes = 0;
  const wchar_t* table[] = {L"zero", L"one", L"two"};
  FillStringsFromArray(words, table);
  EXPECT_EQ(1, changes);
  ASSERT_EQ(3, words.Count());
  EXPECT_EQ(L"two", words[2]);
  // The fill stores the index of each string as its object, so "two" carries 2.
  EXPECT_EQ(2, ObjectToInt(words.Objects(2)));

  auto sorted = CreateSortedList();
  sorted->Add(L"b");
  sorted->Add(L"A");
  EXPECT_EQ(L"A", (*sorted)[0]);
}

TEST(Utilities, CommaListsMerge) {
  struct Row {
    const wchar_t* A;
    const wchar_t* B;
    const wchar_t* Merged;
  };
  // Duplicates are found without regard to case and the first spelling stays: a,b with B,c gives
  // a,b,c. Repeats within the second list go too, so w,w adds one w. An unquoted space separates
  // items, while a quoted item keeps its space and its quotes.
  for (const Row& row : {Row{L"a,b", L"B,c", L"a,b,c"}, Row{L"", L"x", L"x"}, Row{L"x", L"", L"x"},
                         Row{L"\"x y\",z", L"Z,w,w", L"\"x y\",z,w"}, Row{L"a b", L"", L"a,b"}})
    EXPECT_EQ(row.Merged, MergeCommaLists(row.A, row.B)) << row.A << L" + " << row.B;
}

TEST(DevelopmentEnvironment, SystemFoldersAndEmptyLookUps) {
  for (const WideString& folder : {SystemFolder(), WindowsFolder(), ProgramFilesFolder()}) {
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(L'\\', folder.back());
    EXPECT_TRUE(DirectoryExists(folder)) << folder;
  }
  // Expects a machine where no release is found. The look-ups then answer with an empty string for
  // any index, whether 0, -1 or 3, and do not raise.
  EXPECT_TRUE(DevEnvReleases().empty());
  EXPECT_EQ(L"", DevEnvValue(0, L"RootDir"));
  EXPECT_EQ(L"", DevEnvRootFolder(-1));
  EXPECT_EQ(L"", DevEnvHelpFolder(3));
}

}  // namespace
