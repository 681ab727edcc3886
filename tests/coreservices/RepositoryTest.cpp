// The resource-string repository: products and their names, texts through the
// records, translation, and the listeners; LoadResString of the records.
#include "CoreServicesTest.h"
#include "support/FreedObjectWatch.h"

#include <algorithm>
#include <functional>

#include <memory>
#include <utility>
#include <vector>

using namespace tvk;
using coreservices_test::CoreServices;
using coreservices_test::StringTableModule;

namespace {

// The records of the tests' strings, all in one string table.
TResStringRec sBeta(101), sGamma(102), sDelta(103), sOther(104), sMissing(999);

// The string records are file-wide and outlive every test, so the suite points them at one shared
// module and each test's translations are undone afterwards.
class Repository : public CoreServices {
protected:
  static void SetUpTestSuite() {
    sTable = std::make_unique<StringTableModule>(std::map<UINT, std::wstring>{
        {101, L"Beta text"}, {102, L"Gamma text"}, {103, L"Delta text"}, {104, L"Other text"}});
    // The records were built with their ids alone, because the module's handle exists only once
    // the table has been made. Id 999 is left out of the table.
    for (TResStringRec* rec : {&sBeta, &sGamma, &sDelta, &sOther, &sMissing}) rec->Module = sTable->Handle();
  }
  static void TearDownTestSuite() { sTable.reset(); }
  // A fatal failure in SetUp keeps the test body from running, so no test reads its texts from a
  // module that was not made.
  void SetUp() override { ASSERT_TRUE(sTable->Handle()) << "the string-table module could not be made"; }
  void TearDown() override {
    // A translation stays in its record, so one left behind would answer in place of the table
    // text in the next test.
    for (TResStringRec* rec : {&sBeta, &sGamma, &sDelta, &sOther}) rec->ResetTranslation();
    CoreServices::TearDown();
  }

  static std::unique_ptr<StringTableModule> sTable;
};
std::unique_ptr<StringTableModule> Repository::sTable;

// The number of products seen from inside AddBetaGamma; -1 means that the procedure has not run
// since the mark was set.
int sProductsWhileAdding = -1;

// The names go in against their sorted order, so finding Beta at index 0 shows that the product
// sorts them itself.
void AddBetaGamma(TdxProductResourceStrings* product) {
  sProductsWhileAdding = GetResourceStringsRepository().ProductsCount();
  product->Add(L"gamma", &sGamma);
  product->Add(L"Beta", &sBeta);
}

// GAMMA differs from Alpha's gamma in case only, but its record holds another text. "Gamma text"
// or "Other text" therefore tells which product answered a lookup.
void AddGammaDelta(TdxProductResourceStrings* product) {
  product->Add(L"Delta", &sDelta);
  product->Add(L"GAMMA", &sOther);  // another product's record under a known name
}

TEST(ResourceString, AnswersTheTableTextItsTranslationOrNothing) {
  StringTableModule table({{7, L"Seven"}, {40, L"Forty"}, {41, L""}});
  ASSERT_TRUE(table.Handle());
  // Id 8 is not in the table, so a record can name a string that its module lacks; such a record,
  // like a null pointer, gives an empty text and no error.
  TResStringRec seven(7, table.Handle()), forty(40, table.Handle()), empty(41, table.Handle()),
      absent(8, table.Handle());
  EXPECT_EQ(L"Seven", LoadResString(&seven));
  EXPECT_EQ(L"Forty", LoadResString(&forty));
  EXPECT_EQ(L"", LoadResString(&empty));
  EXPECT_EQ(L"", LoadResString(&absent));
  EXPECT_EQ(L"", LoadResString(nullptr));
  // The translation hides the table's text without replacing it: the reset below brings "Seven"
  // back.
  seven.SetTranslation(L"Sieben");
  EXPECT_EQ(L"Sieben", LoadResString(&seven));
  seven.ResetTranslation();
  EXPECT_EQ(L"Seven", LoadResString(&seven));
}

TEST_F(Repository, ProductNamesCompareExactlyStringNamesWithoutCase) {
  // Other tests register AddBetaGamma too and leave their own count here, so the mark is set again
  // before it is read.
  sProductsWhileAdding = -1;
  auto& repository = GetResourceStringsRepository();
  repository.RegisterProduct(L"Alpha", &AddBetaGamma);
  EXPECT_EQ(0, sProductsWhileAdding) << "names are added before the product is appended";
  ASSERT_EQ(1, repository.ProductsCount());
  TdxProductResourceStrings* alpha = repository.ProductAt(0);
  EXPECT_EQ(L"Alpha", alpha->Name());
  ASSERT_EQ(2, alpha->ResStringsCount());
  EXPECT_EQ(L"Beta", alpha->NameAt(0));  // sorted without regard to case
  EXPECT_EQ(L"gamma", alpha->NameAt(1));
  // Lookup ignores case just as the sorting does: GAMMA finds gamma, which sorting put at index 1
  // although it was added first.
  EXPECT_EQ(1, alpha->GetIndexByName(L"GAMMA"));
  EXPECT_EQ(0, alpha->GetIndexByName(L"beta"));
  EXPECT_EQ(-1, alpha->GetIndexByName(L"delta"));
  EXPECT_EQ(L"Gamma text", alpha->TextAt(1));
  EXPECT_EQ(&sGamma, alpha->ResStringAt(1));
  EXPECT_EQ(0, repository.GetProductIndexByName(L"Alpha"));
  EXPECT_EQ(-1, repository.GetProductIndexByName(L"alpha"));
  // Beta is the name of a string inside Alpha, and strings are not searched when a product is
  // looked up.
  EXPECT_EQ(-1, repository.GetProductIndexByName(L"Beta"));
}

TEST_F(Repository, ANameAddedTwiceKeepsItsFirstRecord) {
  // A product can stand alone, without the repository; with no procedure to add names it starts
  // empty.
  TdxProductResourceStrings product(L"Solo", nullptr);
  EXPECT_EQ(0, product.ResStringsCount());
  product.Add(L"Beta", &sBeta);
  // BETA equals Beta when case is ignored, so this add and the next are dropped: the count stays
  // 1, and both the first spelling and the first record remain.
  product.Add(L"BETA", &sOther);
  product.Add(L"Beta", &sGamma);
  ASSERT_EQ(1, product.ResStringsCount());
  EXPECT_EQ(L"Beta", product.NameAt(0));
  EXPECT_EQ(&sBeta, product.ResStringAt(0));
  EXPECT_EQ(L"Beta text", product.TextAt(0));
  product.Clear();
  EXPECT_EQ(0, product.ResStringsCount());
  EXPECT_EQ(-1, product.GetIndexByName(L"Beta"));
}

TEST_F(Repository, OriginalValueComesFromTheFirstProductThatKnowsTheName) {
  auto& repository = GetResourceStringsRepository();
  repository.RegisterProduct(L"Alpha", &AddBetaGamma);
  repository.RegisterProduct(L"Second", &AddGammaDelta);
  // Both products know this name. The search takes them in the order of registration and stops at
  // Alpha; "Other text" here would mean that the later product had won.
  EXPECT_EQ(L"Gamma text", repository.GetOriginalValue(L"gamma"));  // Alpha's record, not Second's
  EXPECT_EQ(L"Delta text", repository.GetOriginalValue(L"delta"));
  EXPECT_EQ(L"", repository.GetOriginalValue(L"epsilon"));
  // Products are asked afresh at each lookup, so removing Alpha uncovers the record that Second
  // holds under the same name.
  repository.UnRegisterProduct(L"Alpha");
  EXPECT_EQ(L"Other text", repository.GetOriginalValue(L"gamma"));  // now Second answers
  // A translation is what the record answers from then on.
  sOther.SetTranslation(L"Translated");
  EXPECT_EQ(L"Translated", repository.GetOriginalValue(L"Gamma"));
}

TEST_F(Repository, ANameRegisteredTwiceMakesTwoProductsUnregisteredFirstFirst) {
  auto& repository = GetResourceStringsRepository();
  repository.RegisterProduct(L"Alpha", &AddBetaGamma);
  repository.RegisterProduct(L"Alpha", &AddGammaDelta);
  ASSERT_EQ(2, repository.ProductsCount());
  // Both products bear the same name, so only the pointer can tell which one is left after a
  // removal.
  TdxProductResourceStrings* second = repository.ProductAt(1);
  repository.UnRegisterProduct(L"alpha");  // case counts: nothing
  EXPECT_EQ(2, repository.ProductsCount());
  repository.UnRegisterProduct(L"Alpha");
  ASSERT_EQ(1, repository.ProductsCount());
  EXPECT_EQ(second, repository.ProductAt(0));
  repository.UnRegisterProduct(L"Alpha");
  EXPECT_EQ(0, repository.ProductsCount());
  repository.UnRegisterProduct(L"Alpha");
  EXPECT_EQ(0, repository.ProductsCount());
}

// A listener that records its calls in a shared log.
class Listener : public IdxLocalizerListener {
public:
  // The log is held by reference and shared between listeners, so it must outlive each of them.
  Listener(std::vector<std::wstring>& log, std::wstring name) : FLog(log), FName(std::move(name)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IdxLocalizerListener)) {
      *out = static_cast<IdxLocalizerListener*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The count is only a record for the tests: Release deletes nothing at zero, since the listeners
  // live on the stack or in a unique_ptr.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++FReferences; }
  ULONG STDMETHODCALLTYPE Release() override { return --FReferences; }
  void STDMETHODCALLTYPE TranslationChanged() override {
    // The name is logged before the callback runs, so the log keeps the order of the calls even
    // when the callback removes listeners or asks for another round.
    FLog.push_back(FName);
    if (OnChanged) OnChanged();
  }

  std::function<void()> OnChanged;
  ULONG FReferences = 0;

private:
  std::vector<std::wstring>& FLog;
  std::wstring FName;
};

TEST_F(Repository, TranslateHandsEveryStringToTheHandlerInProductAndNameOrder) {
  auto& repository = GetResourceStringsRepository();
  std::vector<std::wstring> log;
  Listener listener(log, L"listener");
  repository.AddListener(&listener);
  repository.RegisterProduct(L"Alpha", &AddBetaGamma);
  repository.RegisterProduct(L"Second", &AddGammaDelta);

  repository.Translate();  // no handler: nothing, and no listener either
  EXPECT_TRUE(log.empty());

  std::vector<std::pair<std::wstring, TResStringRec*>> calls;
  repository.OnTranslateResString = [&](const WideString& name, TResStringRec* rec) {
    // The call is noted first and the record translated second, so one run shows both the order of
    // the strings and the effect on later lookups.
    calls.emplace_back(name, rec);
    rec->SetTranslation(L"<" + name + L">");
  };
  repository.Translate();
  // Products come in the order of registration and the names within each in sorted order, so
  // Second's GAMMA follows Delta although Alpha also has a gamma.
  std::vector<std::pair<std::wstring, TResStringRec*>> expected = {
      {L"Beta", &sBeta}, {L"gamma", &sGamma}, {L"Delta", &sDelta}, {L"GAMMA", &sOther}};
  EXPECT_EQ(expected, calls);
  EXPECT_TRUE(log.empty()) << "Translate does not notify the listeners";
  // Alpha's record was given "<gamma>" and Second's "<GAMMA>". The lookup ignores case and meets
  // Alpha first, so the answer has Alpha's spelling.
  EXPECT_EQ(L"<gamma>", repository.GetOriginalValue(L"Gamma"));
  EXPECT_EQ(0u, listener.FReferences) << "the repository keeps no counted reference";
  // The repository holds no counted reference to the listener, which is a local here, so it has to
  // be taken out before it goes out of scope.
  repository.RemoveListener(&listener);
}

TEST_F(Repository, AProductReportsToTheProcessWideHandler) {
  // A product that no repository holds still reports to the singleton's handler.
  std::vector<std::wstring> names;
  GetResourceStringsRepository().OnTranslateResString = [&](const WideString& name, TResStringRec*) {
    names.push_back(name);
  };
  TdxProductResourceStrings product(L"Loose", &AddBetaGamma);
  product.TranslateStrings();
  // Index 1 is gamma after sorting, so a single string is told once more, which gives the third
  // entry of the expected list.
  product.TranslateString(1);
  EXPECT_EQ((std::vector<std::wstring>{L"Beta", L"gamma", L"gamma"}), names);
}

TEST_F(Repository, ListenersAreToldOnceEachInTheOrderTheyCame) {
  auto& repository = GetResourceStringsRepository();
  std::vector<std::wstring> log;
  Listener first(log, L"first"), second(log, L"second"), third(log, L"third");
  repository.AddListener(&first);
  repository.AddListener(&second);
  // The repeated add neither makes a second entry nor moves the listener to the end, so "first" is
  // still told once and before "second".
  repository.AddListener(&first);  // already there
  repository.AddListener(&third);
  repository.NotifyListeners();
  EXPECT_EQ((std::vector<std::wstring>{L"first", L"second", L"third"}), log);

  log.clear();
  repository.RemoveListener(&second);
  repository.RemoveListener(&second);  // absent: nothing
  repository.NotifyListeners();
  EXPECT_EQ((std::vector<std::wstring>{L"first", L"third"}), log);
  EXPECT_EQ(2, repository.ListenersCount());
  repository.RemoveListener(&first);
  repository.RemoveListener(&third);
}

TEST_F(Repository, AListenerThatLeavesWhileBeingToldEndsNoRound) {
  auto& repository = GetResourceStringsRepository();
  std::vector<std::wstring> log;
  // These two are on the heap so that one can be freed in the middle of a round, which a local
  // could not be.
  auto first = std::make_unique<Listener>(log, L"first");
  auto second = std::make_unique<Listener>(log, L"second");
  Listener third(log, L"third");
  // The first removes itself and the second, which is freed before its turn.
  first->OnChanged = [&] {
    // The repository is still walking its listeners here. The second has to leave the list before
    // it is freed, or the round would call a dead object.
    repository.RemoveListener(first.get());
    repository.RemoveListener(second.get());
    second.reset();
  };
  repository.AddListener(first.get());
  repository.AddListener(second.get());
  repository.AddListener(&third);
  repository.NotifyListeners();
  // The list shrinks from three listeners to one during the first call, yet the third still gets
  // its turn and the second, gone before its own, is not called.
  EXPECT_EQ((std::vector<std::wstring>{L"first", L"third"}), log);
  EXPECT_EQ(1, repository.ListenersCount());
  repository.RemoveListener(&third);
}

// A handler that unregisters a product: the product's own turn ends there and
// the round goes on with the products it began with that are still there.
TEST_F(Repository, AHandlerThatUnregistersAProductEndsOnlyThatProductsTurn) {
  struct Case {
    const wchar_t* At;    // the name being told when the handler unregisters
    const wchar_t* Gone;  // the product it unregisters
    // The names the handler is expected to be told, in order, up to the end of the round.
    std::vector<std::wstring> Told;
  } const cases[] = {
      {L"Beta", L"Alpha", {L"Beta", L"Delta", L"GAMMA"}},   // the product being translated
      {L"Beta", L"Second", {L"Beta", L"gamma"}},            // one whose turn has not come
      {L"Delta", L"Alpha", {L"Beta", L"gamma", L"Delta", L"GAMMA"}},  // one already done
  };
  auto& repository = GetResourceStringsRepository();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << UTF8Encode(c.Gone) << " at " << UTF8Encode(c.At));
    repository.RegisterProduct(L"Alpha", &AddBetaGamma);
    repository.RegisterProduct(L"Second", &AddGammaDelta);
    std::vector<std::wstring> told;
    repository.OnTranslateResString = [&](const WideString& name, TResStringRec*) {
      told.push_back(name);
      // The name is logged before the product goes, so the string at which it happens is always in
      // the list. In the first case Beta is told, Alpha leaves, gamma is dropped and the round
      // goes on with Delta and GAMMA.
      if (name == c.At) repository.UnRegisterProduct(c.Gone);
    };
    repository.Translate();
    EXPECT_EQ(c.Told, told);
    // The handler refers to this pass's local list, so it is cleared before that list goes away.
    // The products are then removed, because the next case registers both names again.
    repository.OnTranslateResString = nullptr;
    while (repository.ProductsCount() > 0) repository.UnRegisterProduct(repository.ProductAt(0)->Name());
  }
}

// A product freed by the handler it is telling reads nothing of itself afterwards.
TEST_F(Repository, AProductFreedByItsHandlerIsNotReadOn) {
  testsupport::TFreedObjectWatch watch;
  // A bare pointer, because the handler deletes the product while the product's own method is
  // still running.
  auto* product = new testsupport::TGuarded<TdxProductResourceStrings>(L"Loose", &AddBetaGamma);
  std::vector<std::wstring> told;
  GetResourceStringsRepository().OnTranslateResString = [&](const WideString& name, TResStringRec*) {
    told.push_back(name);
    // The pointer is cleared before the delete, so a second call of the handler would delete null
    // and show up as an extra name, not as a double free.
    delete std::exchange(product, nullptr);
  };
  // The product dies while Beta is being told, so this call has to return without going on to
  // gamma or looking at its own members.
  product->TranslateStrings();
  EXPECT_EQ(0, watch.Touches());
  EXPECT_EQ((std::vector<std::wstring>{L"Beta"}), told);
}

// The operations a handler, a listener or a queued procedure may ask for again
// from inside themselves: the inner call returns at once (or finds its work
// taken), so each string, listener and procedure is reached once.
struct TNesting {
  // Depth is how many calls are open now, Deepest the most that were open at once, and Calls the
  // total.
  int Depth = 0, Deepest = 0, Calls = 0;
  // Counts one call and, below a depth that keeps a recursing version finite, asks again.
  void Enter(const std::function<void()>& again) {
    ++Calls;
    // Depth is raised before it is compared, so an outer call alone gives Deepest 1 and one call
    // reached from within it gives 2.
    Deepest = std::max(Deepest, ++Depth);
    if (Depth < 10) again();
    --Depth;
  }
};
// Queued procedures are plain functions and can capture nothing, so the counter reaches them
// through this pointer, which is set only while the loader's row runs.
TNesting* sNesting = nullptr;
void InitThatInitializesAgain() {
  sNesting->Enter([] { GetUnitsLoader().Initialize(); });
}

TEST_F(Repository, AnOperationAskedAgainFromItsOwnCallRunsOnce) {
  auto& repository = GetResourceStringsRepository();
  repository.RegisterProduct(L"Alpha", &AddBetaGamma);
  repository.RegisterProduct(L"Second", &AddGammaDelta);
  std::vector<std::wstring> log;
  Listener first(log, L"first"), second(log, L"second");
  struct Row {
    const char* Name;
    std::function<void(TNesting&)> Run;
    int Calls;  // once per string, listener or procedure
  } const rows[] = {
      {"Translate from its handler",
       [&](TNesting& n) {
         repository.OnTranslateResString = [&](const WideString&, TResStringRec*) {
           // The inner Translate is asked for once per string. Alpha and Second have two strings
           // each, so four calls are expected; an inner round that ran would add to both Calls and
           // Deepest.
           n.Enter([&] { repository.Translate(); });
         };
         repository.Translate();
         repository.OnTranslateResString = nullptr;
       },
       4},
      {"a product's strings from its handler",
       [&](TNesting& n) {
         // Product 0 is Alpha. Only its own two strings are told, since the call goes to the
         // product and not to the repository.
         TdxProductResourceStrings* product = repository.ProductAt(0);
         repository.OnTranslateResString = [&](const WideString&, TResStringRec*) {
           n.Enter([&] { product->TranslateStrings(); });
         };
         product->TranslateStrings();
         repository.OnTranslateResString = nullptr;
       },
       2},
      {"NotifyListeners from a listener",
       [&](TNesting& n) {
         first.OnChanged = second.OnChanged = [&] { n.Enter([&] { repository.NotifyListeners(); }); };
         repository.AddListener(&first);
         repository.AddListener(&second);
         repository.NotifyListeners();
         repository.RemoveListener(&first);
         repository.RemoveListener(&second);
         // The callbacks refer to this row's counter, which ends with its pass of the loop, while
         // the listeners live on to the end of the test.
         first.OnChanged = second.OnChanged = nullptr;
       },
       2},
      {"Initialize from a queued procedure",
       [&](TNesting& n) {
         sNesting = &n;
         // The same procedure is queued twice on purpose: the entries are not merged, so two calls
         // are expected.
         GetUnitsLoader().AddUnit(&InitThatInitializesAgain, nullptr);
         GetUnitsLoader().AddUnit(&InitThatInitializesAgain, nullptr);
         GetUnitsLoader().Initialize();
         sNesting = nullptr;
         EXPECT_EQ(0, GetUnitsLoader().InitializeCount());
       },
       2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    TNesting nesting;
    row.Run(nesting);
    // A depth of 1 means that no inner request reached a handler, listener or procedure while
    // another was still open.
    EXPECT_EQ(1, nesting.Deepest);
    EXPECT_EQ(row.Calls, nesting.Calls);
  }
}

}  // namespace
