// The symbol and footprint painters in a form of their own, over the
// simulated host's schematic server, painter windows and footprint editor.
#include "ViewerTest.h"

#include "Application.h"
#include "Forms.h"
#include "Panels.h"
#include "SimPainters.h"
#include "Tovik.Form.HardDeviceViewer_Painters.h"
#include "HostConstants.h"
#include "HostExports.h"
#include "support/FreedObjectWatch.h"

namespace harddeviceviewer_test {
namespace {

using hostsim::SimComponentPainterView;
namespace hd = hostsim::disp;

constexpr wchar_t kLibrary[] = L"C:\\Libraries\\Xilinx\\Spartan3.slib";

// One shown form holds two sections side by side, the symbol's on the left and the footprint's on
// the right. The form owns both, so they are plain pointers here and go with it. The tests keep
// their painters in locals, which are gone before TearDown frees the form.
class Painters : public Viewer {
protected:
  void SetUp() override {
    Viewer::SetUp();
    Sch = hostsim::SimSchServer::Make();
    Sch->AddComponent(L"XC3S200-4FT256C", kLibrary, 3);
    Sch->AddComponent(L"XC9572XL", kLibrary, 1);
    Host.AddServerModule(L"SCH", Sch.Get());
    // Each start request is recorded and answered as a success, so a test can tell from Started
    // which server a painter asked for.
    Host.OnStartServer([this](const std::wstring& name) {
      Started.push_back(name);
      return true;
    });
    Footprint = hostsim::SimFootprintModelType::Make(L"PCB");
    hostsim::SetHostModelType(tvk::host::kFootprintModelType, Footprint.Get());
    // The listener serves no calls; the tests only compare its address with the one that reached
    // the host.
    Listener = hostsim::SimRef<hostsim::FakeHostObject>::Adopt(new hostsim::FakeHostObject);
    Form.reset(tvk::CreateComponent<tvk::TForm>(nullptr, tvk::kCreateNew));
    Form->SetBounds(0, 0, 640, 480);
    SymbolSection = new tvk::TPanel(Form.get());
    SymbolSection->SetParent(Form.get());
    SymbolSection->SetBounds(0, 0, 320, 480);
    FootprintSection = new tvk::TPanel(Form.get());
    FootprintSection->SetParent(Form.get());
    FootprintSection->SetBounds(320, 0, 320, 480);
    // The form must be on show before the tests run, because IsWindowVisible is true for a child
    // window only if its parents are visible too.
    Form->Show();
  }
  // The form goes while the servers are still there. The two host settings after it outlive a
  // fixture, so they are put back here even when a test stopped halfway.
  void TearDown() override {
    Form.reset();
    hostsim::SetHostModelType(tvk::host::kFootprintModelType, nullptr);
    hostsim::SetHostModelTypeManagerAbsent(false);
    Viewer::TearDown();
  }

  std::unique_ptr<tvk::TSchComponentPainter> MakeSymbol() {
    return std::make_unique<tvk::TSchComponentPainter>(SymbolSection,
                                                       tvk::IComponentPinSelectionListener(Listener.Get()));
  }
  // Line Kind of every view the server made, in order.
  std::vector<std::wstring> ViewLines(const std::wstring& kind) const {
    // The server keeps the views of earlier loads in its list too, so the result has one line for
    // each view made so far, not for each page now showing.
    std::vector<std::wstring> lines;
    for (const SimComponentPainterView* view : Sch->Views()) lines.push_back(view->Line(kind));
    return lines;
  }
  std::vector<std::wstring> Captions(const tvk::TSchComponentPainter& symbol) const {
    std::vector<std::wstring> captions;
    for (int i = 0; i < symbol.TabSheetsHolder()->PageCount(); ++i)
      captions.push_back(symbol.TabSheetsHolder()->Pages(i)->Caption());
    return captions;
  }

  hostsim::SimRef<hostsim::SimSchServer> Sch;
  hostsim::SimRef<hostsim::SimFootprintModelType> Footprint;
  hostsim::SimRef<hostsim::FakeHostObject> Listener;
  std::vector<std::wstring> Started;
  std::unique_ptr<tvk::TForm> Form;
  tvk::TPanel* SymbolSection = nullptr;
  tvk::TPanel* FootprintSection = nullptr;
};

// Follows one symbol from empty to destroyed: loading, a page and view for each part, the pin
// calls passed on to the views, hiding and showing, and the release of the views.
TEST_F(Painters, AThreePartSymbolShowsThreeBottomTabsEachDrawingItsPart) {
  auto symbol = MakeSymbol();
  EXPECT_EQ(0, symbol->PartCount());
  EXPECT_EQ(tvk::TWinXPTabPosition::tpBottom, symbol->TabSheetsHolder()->TabPosition());
  symbol->SetComponent(L"XC3S200-4FT256C", kLibrary);
  EXPECT_EQ((std::vector<std::wstring>{L"Sch"}), Started);
  EXPECT_EQ(3, symbol->PartCount());
  EXPECT_EQ(0, Sch->LiveComponents());  // only the count stays
  EXPECT_EQ((std::vector<std::wstring>{L"Part A", L"Part B", L"Part C"}), Captions(*symbol));
  ASSERT_EQ(3u, Sch->Views().size());
  const std::wstring part = std::wstring(L"XC3S200-4FT256C in ") + kLibrary + L", part ";
  EXPECT_EQ((std::vector<std::wstring>{part + L"1", part + L"2", part + L"3"}), ViewLines(L"part"));
  for (std::size_t i = 0; i < 3; ++i) {
    const SimComponentPainterView* view = Sch->Views()[i];
    // Both sides are brought to IDispatch so that the same interface pointer is compared, whatever
    // class each object was declared as.
    EXPECT_EQ(static_cast<IDispatch*>(Listener.Get()), view->Listener()) << i;
    // A real window inside its page, made and shown with it.
    symbol->TabSheetsHolder()->SetActivePage(symbol->TabSheetsHolder()->Pages(int(i)));
    // The page has just been made active; pumping lets the pending window messages run before its
    // view's window is examined.
    hostsim::PumpMessages();
    EXPECT_TRUE(view->Attached()) << i;
    EXPECT_TRUE(IsChild(symbol->TabSheetsHolder()->Handle(), view->Window())) << i;
    EXPECT_TRUE(IsWindowVisible(view->Window())) << i;
  }

  symbol->HighlightPins(L",12,13,40");
  // Three equal lines show that the call reached the view of every part, not just the one on the
  // active page.
  EXPECT_EQ(std::vector<std::wstring>(3, L",12,13,40 (255,0)"), ViewLines(L"highlight"));
  symbol->RenameSpecifiedPins(L"12=LED0|40=CLK");
  EXPECT_EQ(std::vector<std::wstring>(3, L"12=LED0|40=CLK"), ViewLines(L"renamed"));
  symbol->ShowSpecifiedPinsOnly(L",12,40");
  EXPECT_EQ(std::vector<std::wstring>(3, L",12,40"), ViewLines(L"only"));
  symbol->ShowAllPins();
  EXPECT_EQ(std::vector<std::wstring>(3, L"all"), ViewLines(L"only"));
  symbol->ShowPinsAsSelected(L"");
  EXPECT_EQ(std::vector<std::wstring>(3, L""), ViewLines(L"selected"));
  // An empty line alone could also mean that the call was not made, so the count shows that an
  // empty selection is still passed on.
  EXPECT_EQ(1u, Sch->Views()[0]->CallCount(hd::PainterView_ShowPinsAsSelected));
  symbol->Hide();
  EXPECT_FALSE(symbol->TabSheetsHolder()->Visible());
  symbol->Show();
  EXPECT_TRUE(symbol->TabSheetsHolder()->Visible());

  // Going, the pages let their views go, last first.
  symbol.reset();
  // The views can still be asked after the painter has gone, since the server's list keeps them.
  for (const SimComponentPainterView* view : Sch->Views()) EXPECT_FALSE(view->Attached());
}

// Setting the same component again must not load it a second time, while setting another must
// replace the pages. The number of load calls tells the two apart.
TEST_F(Painters, ASymbolOnceLoadedKeepsItsPagesAndRedrawsThem) {
  auto symbol = MakeSymbol();
  symbol->SetComponent(L"XC3S200-4FT256C", kLibrary);
  symbol->SetComponent(L"XC3S200-4FT256C", kLibrary);  // the same component: the pages stay
  EXPECT_EQ(1u, Sch->CallCount(hd::SchServer_LoadComponentFromLibrary));
  EXPECT_EQ(3, symbol->TabSheetsHolder()->PageCount());
  const std::wstring part = std::wstring(L"XC3S200-4FT256C in ") + kLibrary + L", part ";
  EXPECT_EQ((std::vector<std::wstring>{part + L"1", part + L"2", part + L"3"}), ViewLines(L"part"));
  EXPECT_EQ(std::vector<std::wstring>(3, L"1"), [&] {
    std::vector<std::wstring> drawn;
    // The first draw belongs to the load and is taken off: a view drawn at loading and again by
    // the second SetComponent counts 2, which gives 1.
    for (const SimComponentPainterView* view : Sch->Views())
      drawn.push_back(std::to_wstring(view->CallCount(hd::PainterView_DrawComponentPart) - 1));
    return drawn;
  }()) << "each page redrawn once";

  // Another component, of one part: its own page, the old ones gone.
  symbol->SetComponent(L"XC9572XL", kLibrary);
  EXPECT_EQ(2u, Sch->CallCount(hd::SchServer_LoadComponentFromLibrary));
  ASSERT_EQ(1, symbol->TabSheetsHolder()->PageCount());
  // Views pile up across loads: three from the first component and one from the second make four,
  // so index 3 is the new one.
  ASSERT_EQ(4u, Sch->Views().size());
  EXPECT_EQ(std::wstring(L"XC9572XL in ") + kLibrary + L", part 1", Sch->Views()[3]->Line(L"part"));
  for (std::size_t i = 0; i < 3; ++i) EXPECT_FALSE(Sch->Views()[i]->Attached()) << i;
  EXPECT_EQ(0, Sch->LiveComponents());
}

// A page per part, each captioned by its letter: a count the server answers
// past the letters makes the letters' pages and no more; one below none, no page.
TEST_F(Painters, APartCountPastTheLettersMakesAPageForEachLetterOnly) {
  const struct {
    long Parts;
    int Pages;
  } cases[] = {{26, 26}, {27, 26}, {0x7FFFFFFF, 26}, {-1, 0}};
  // Each row registers a component under a name of its own, PARTS27 for instance, so no row can be
  // answered from another's entry.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Parts);
    const std::wstring name = L"PARTS" + std::to_wstring(c.Parts);
    Sch->AddComponent(name, kLibrary, c.Parts);
    // Earlier rows have left their views in the server's list, so only the growth from here on is
    // compared with the number of pages.
    const std::size_t viewsBefore = Sch->Views().size();
    auto symbol = MakeSymbol();
    symbol->SetComponent(name, kLibrary);
    EXPECT_EQ(c.Pages, symbol->PartCount());
    // This has to stop the test, because the captions below are read by index and the last index
    // is taken from the expected count.
    ASSERT_EQ(c.Pages, symbol->TabSheetsHolder()->PageCount());
    EXPECT_EQ(std::size_t(c.Pages), Sch->Views().size() - viewsBefore);
    if (c.Pages) {
      EXPECT_EQ(L"Part A", symbol->TabSheetsHolder()->Pages(0)->Caption());
      EXPECT_EQ(L"Part Z", symbol->TabSheetsHolder()->Pages(c.Pages - 1)->Caption());
    }
  }
}

// A failed load leaves the painter empty but usable: pin calls have no view to go to, and the next
// SetComponent asks the server again.
TEST_F(Painters, ASymbolTheServerCannotLoadGivesNoPagesAndIsTriedAgain) {
  auto symbol = MakeSymbol();
  symbol->SetComponent(L"NOSUCHPART", kLibrary);
  EXPECT_EQ(0, symbol->PartCount());
  EXPECT_EQ(0, symbol->TabSheetsHolder()->PageCount());
  symbol->HighlightPins(L",1");  // nothing to tell, nothing fails
  symbol->ShowAllPins();
  EXPECT_TRUE(Sch->Views().empty());
  symbol->SetComponent(L"XC9572XL", kLibrary);  // installed meanwhile
  EXPECT_EQ(2u, Sch->CallCount(hd::SchServer_LoadComponentFromLibrary));
  EXPECT_EQ((std::vector<std::wstring>{L"Part A"}), Captions(*symbol));
}

// Each host call of the symbol's loading failing once, the host answering an
// error or raising: no page is left half made (the error reaches the caller
// or the application's handler), and once the host answers again the symbol
// loads with a page per part, each holding its view; no view made before is
// left holding a page.
TEST_F(Painters, AHostCallFailingWhileTheSymbolLoadsLeavesNoHalfMadePagesAndItLoadsAgain) {
  constexpr wchar_t kPart[] = L"XC3S200-4FT256C";
  std::size_t calls = 0;
  {
    auto symbol = MakeSymbol();
    hostsim::RecordHostCalls(true);
    symbol->SetComponent(kPart, kLibrary);
    calls = hostsim::RecordedHostCalls().size();
    hostsim::RecordHostCalls(false);
    ASSERT_EQ(3, symbol->TabSheetsHolder()->PageCount());
  }
  // Without a lower bound, a recording that caught nothing would leave the loop below with no
  // rounds and the test would pass having tried nothing.
  ASSERT_LE(12u, calls) << "the load, and for each part its view, caption and holder";
  // An error may go to the application's handler instead of the caller. For this test that handler
  // does nothing, so such a round carries on to its checks.
  tvk::TValueScope<tvk::TApplication::TExceptionEvent> handled(tvk::Application().OnException,
                                                              [](tvk::TObject*, const std::exception_ptr&) {});
  for (std::uint64_t n = 1; n <= calls; ++n)
    for (hostsim::HostFault fault : {hostsim::HostFault::Error, hostsim::HostFault::Raise}) {
      SCOPED_TRACE(testing::Message() << "call " << n << (fault == hostsim::HostFault::Raise ? " raised" : " failed"));
      auto symbol = MakeSymbol();
      const std::size_t viewsBefore = Sch->Views().size();
      {
        // The fault lasts only to the end of this inner block, so the second SetComponent further
        // down runs against a host that answers normally.
        hostsim::HostCallFailure failure(n, fault);
        // Throwing and returning are both accepted here; what counts is the state the painter is
        // left in.
        try {
          symbol->SetComponent(kPart, kLibrary);
        } catch (const std::exception&) {
        }
      }
      // The count and the pages must agree whatever the outcome: 0 with 0 or 3 with 3 passes,
      // while three parts with two pages fails.
      EXPECT_EQ(symbol->PartCount(), symbol->TabSheetsHolder()->PageCount()) << "pages half made";

      // The same name is used on purpose. A painter that remembered the component despite the
      // failed load would take it as already there and make no pages.
      symbol->SetComponent(kPart, kLibrary);
      EXPECT_EQ(3, symbol->TabSheetsHolder()->PageCount());
      const auto& views = Sch->Views();
      // With fewer views the indexes below would reach into earlier rounds or before the start of
      // the list. The round is reported and left, and the other faults are still tried.
      if (views.size() < viewsBefore + 3) {
        ADD_FAILURE() << "no view made for every page";
        continue;
      }
      // Say the list held 3 views before the round, the failed load made 2 and the reload 3. The
      // size is then 8 and shown is 5, so views 3 and 4 must hold no page and views 5 to 7 must be
      // the ones showing.
      const std::size_t shown = views.size() - 3;  // the last three views show the pages
      for (std::size_t k = viewsBefore; k < shown; ++k)
        EXPECT_EQ(nullptr, views[k]->Holder()) << "view " << k - viewsBefore << " of the failed load";
      for (int page = 0; page < 3; ++page) {
        // Each page must hold the view made for it in the same order, not one left from the failed
        // load.
        EXPECT_EQ(static_cast<IDispatch*>(views[shown + page]), symbol->PainterView(page).ToPointer()) << page;
        EXPECT_NE(nullptr, views[shown + page]->Holder()) << page;
      }
    }
}

// The holder of the editor's form has the application as its owner, while its window sits inside
// the section. The painter must therefore free the holder itself, which the component count before
// and after shows.
TEST_F(Painters, TheFootprintIsDrawnByTheHostsEditorInAFormTheApplicationOwns) {
  // Taken as a baseline, so components that the application already owns do not upset the later
  // counts.
  const int owned = tvk::Application().ComponentCount();
  auto footprint = std::make_unique<tvk::TPCBFootprintPainter>(FootprintSection);
  EXPECT_EQ(tvk::WideString(tvk::host::kFootprintModelType), footprint->ModelType());
  EXPECT_EQ((std::vector<std::wstring>{L"PCB"}), Started);  // the model type's server
  ASSERT_NE(nullptr, footprint->ExternalFormComponent());
  EXPECT_EQ(&tvk::Application(), footprint->ExternalFormComponent()->Owner());
  EXPECT_EQ(owned + 1, tvk::Application().ComponentCount());
  EXPECT_EQ(static_cast<IDispatch*>(Footprint->Form()), footprint->ExternalForm().ToPointer());
  EXPECT_TRUE(IsChild(FootprintSection->Handle(), Footprint->Form()->Window()));

  // Without a data file nothing is drawn and the form is hidden.
  footprint->SetFootprint(L"FT256", L"");
  footprint->DrawFootprintModel();
  EXPECT_FALSE(footprint->ExternalFormComponent()->Visible());
  // Hiding the form is not enough: the editor must not have been asked to draw at all.
  EXPECT_EQ(0u, Footprint->Editor()->CallCount(hd::ModelEditor_DrawFootprintModel));
  footprint->SetFootprint(L"FT256", L"C:\\Libraries\\Xilinx\\Spartan3.flib");
  footprint->DrawFootprintModel();
  EXPECT_TRUE(footprint->ExternalFormComponent()->Visible());
  EXPECT_EQ(L"FT256 in C:\\Libraries\\Xilinx\\Spartan3.flib", Footprint->Form()->Line(L"footprint"));

  footprint->HighlightPins(L",12,13,40");
  // The two numbers recorded with the pins are 0,255 here and 255,0 for the symbol, so the two
  // painters do not highlight alike.
  EXPECT_EQ(L",12,13,40 (0,255)", Footprint->Form()->Line(L"highlight"));
  footprint->ShowSpecifiedPinsOnly(L",12,40");
  EXPECT_EQ(L",12,40", Footprint->Form()->Line(L"only"));
  footprint->ShowPinsAsSelected(L",13");
  EXPECT_EQ(L",13", Footprint->Form()->Line(L"selected"));
  footprint->RegisterSelectionChangedListener(tvk::IModelEditorSelectionListener(Listener.Get()));
  EXPECT_EQ(static_cast<IDispatch*>(Listener.Get()), Footprint->Listener());
  EXPECT_TRUE(Footprint->Editor()->KindErrors().empty());

  footprint.reset();
  EXPECT_EQ(owned, tvk::Application().ComponentCount());
  EXPECT_FALSE(Footprint->Form()->Attached());
}

// There are two ways to end up without a form, each tried alone: the manager is absent although
// the type has an editor, or the manager is there and the type has none. The painter must still be
// made, and its calls must do nothing.
TEST_F(Painters, WithoutModelTypeManagerOrEditorTheFootprintHasNoFormAndDoesNothing) {
  struct Case {
    const char* Name;
    bool ManagerAbsent;
    bool Editor;
  };
  for (const Case c : {Case{"no manager", true, true}, Case{"no editor", false, false}}) {
    SCOPED_TRACE(c.Name);
    auto type = hostsim::SimFootprintModelType::Make(L"PCB", c.Editor);
    hostsim::SetHostModelType(tvk::host::kFootprintModelType, type.Get());
    hostsim::SetHostModelTypeManagerAbsent(c.ManagerAbsent);
    auto footprint = std::make_unique<tvk::TPCBFootprintPainter>(FootprintSection);
    EXPECT_FALSE(footprint->ExternalForm());
    footprint->SetFootprint(L"FT256", L"C:\\Libraries\\Xilinx\\Spartan3.flib");
    EXPECT_NO_THROW({
      footprint->DrawFootprintModel();
      footprint->HighlightPins(L",1");
      footprint->ShowSpecifiedPinsOnly(L",1");
      footprint->ShowPinsAsSelected(L",1");
      footprint->RegisterSelectionChangedListener(tvk::IModelEditorSelectionListener(Listener.Get()));
      footprint->Hide();
      footprint->Show();
    });
    hostsim::SetHostModelTypeManagerAbsent(false);
  }
}

// The host lets the panel go inside one of the footprint's host calls (its
// section, and the form holder in it, go with the panel), and that call or a
// later one may fail: whether the painter is made or not, it touches nothing
// freed and frees its holder once.
TEST_F(Painters, AFootprintWhoseSectionGoesInsideAHostCallFreesNothingTwice) {
  // The first three values are also indexes into ids and objects below, so their order must match
  // those arrays. Nowhere lies past their end and is tested for before any lookup.
  enum TAt { StartServer, GetModelEditor, GetExternalForm, Nowhere };
  struct Row {
    const char* Name;
    TAt LetGo, Fail;
  };
  const Row rows[] = {
      {"server started, editor fails", StartServer, GetModelEditor},
      {"server started, form fails", StartServer, GetExternalForm},
      {"editor asked and failing", GetModelEditor, GetModelEditor},
      {"form asked and failing", GetExternalForm, GetExternalForm},
      {"editor asked", GetModelEditor, Nowhere},
      {"form asked", GetExternalForm, Nowhere},
  };
  // Slot 0 is a filler, because starting a server goes through the host's handler and not through
  // a call on one of the objects.
  const DISPID ids[] = {0, hd::ModelType_GetModelEditor, hd::ModelEditor_GetExternalForm};
  tvk::TPanel* section = nullptr;
  // The pointer is cleared before the panel is deleted, so a second call deletes null and does
  // nothing. A null section afterwards also proves that the release took place.
  const auto letGo = [&] { delete std::exchange(section, nullptr); };
  const int owned = tvk::Application().ComponentCount();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    // Every row has a new model type and editor, so that handlers and faults set for one row do
    // not reach the next.
    auto type = hostsim::SimFootprintModelType::Make(L"PCB");
    hostsim::SetHostModelType(tvk::host::kFootprintModelType, type.Get());
    hostsim::FakeHostObject* const objects[] = {nullptr, type.Get(), type->Editor()};
    testsupport::TFreedObjectWatch watch;
    section = new testsupport::TGuarded<tvk::TPanel>(Form.get());
    section->SetParent(Form.get());
    // The handler refers to the row and to locals of this test, so it is replaced at the end,
    // before they go out of scope.
    Host.OnStartServer([&](const std::wstring&) {
      if (row.LetGo == StartServer) letGo();
      return true;
    });
    // When the release and the failure fall in the same call, one handler does both: it frees the
    // section and then answers E_FAIL. Otherwise Before frees the section ahead of the call's
    // usual answer.
    if (row.LetGo != StartServer && row.LetGo == row.Fail)
      objects[row.LetGo]->On(ids[row.LetGo], [&](std::vector<VARIANT*>&, VARIANT*) {
        letGo();
        return E_FAIL;
      });
    else if (row.LetGo != StartServer)
      objects[row.LetGo]->Before(ids[row.LetGo], letGo);
    // This covers a failure that comes after the release. In the first row the section goes while
    // the server starts, and the later request for the editor fails.
    if (row.Fail != Nowhere && row.Fail != row.LetGo) objects[row.Fail]->FailWith(ids[row.Fail], hostsim::Fault{});
    std::unique_ptr<tvk::TPCBFootprintPainter> footprint;
    // The constructor may throw or finish, depending on the row; the checks after the block hold
    // for both.
    try {
      footprint = std::make_unique<tvk::TPCBFootprintPainter>(section);
    } catch (...) {
      // Not made: what it made went with it.
    }
    if (footprint) {
      // The holder went with the section, so the painter must have dropped its pointer to it, and
      // the calls below must get by without one.
      EXPECT_EQ(nullptr, footprint->ExternalFormComponent());
      EXPECT_NO_THROW({
        footprint->SetFootprint(L"FT256", L"C:\\Libraries\\Xilinx\\Spartan3.flib");
        footprint->DrawFootprintModel();
        footprint->Hide();
        footprint->Show();
      });
      footprint.reset();
    }
    EXPECT_EQ(nullptr, section);
    EXPECT_EQ(0, watch.Touches()) << "touches of the freed section";
    // Back at the baseline, the count shows that no holder was left behind with the application in
    // this row.
    EXPECT_EQ(owned, tvk::Application().ComponentCount());
  }
  // The last row's handler and model type are locals of the loop, so the host is given a plain
  // handler and the fixture's own type again.
  Host.OnStartServer([](const std::wstring&) { return true; });
  hostsim::SetHostModelType(tvk::host::kFootprintModelType, Footprint.Get());
}

// Two components note their names as they are destroyed, so the log gives the order in which the
// application lets its components go.
TEST(ApplicationComponents, FreedAtTheModulesShutDownLatestFirst) {
  std::vector<std::wstring> freed;
  struct TNoted : tvk::TComponent {
    TNoted(std::vector<std::wstring>& log, const wchar_t* name) : tvk::TComponent(&tvk::Application()), Log(log) {
      SetName(name);
    }
    // The name can still be read here because the base class, which keeps it, is destroyed after
    // this body has run.
    ~TNoted() override { Log.push_back(Name()); }
    std::vector<std::wstring>& Log;
  };
  const int before = tvk::Application().ComponentCount();
  new TNoted(freed, L"First");
  new TNoted(freed, L"Second");
  // The shut-down call empties the application's whole list, so a component left by another test
  // would be freed with these two.
  ASSERT_EQ(before, 0) << "another test left components with the application";
  tvk::DestroyApplicationComponents();
  EXPECT_EQ((std::vector<std::wstring>{L"Second", L"First"}), freed);
  EXPECT_EQ(0, tvk::Application().ComponentCount());
}

}  // namespace
}  // namespace harddeviceviewer_test
