// The simulated design database answers as the host's workspace does: lists
// by index (out of range: none), paths without regard to case, bus bits, and
// the client's document kinds.
#include "SimDesign.h"
#include "SimProbe.h"
#include "sdk/HostConstants.h"

namespace simtest {

namespace {

// GetFullPathNameW makes HOSTSIM_SYSTEM_DIR absolute by working on the text alone; it does not
// check that the folder exists.
std::wstring DesignSystemFolder() {
  wchar_t folder[MAX_PATH + 1] = {};
  GetFullPathNameW(HOSTSIM_SYSTEM_DIR, MAX_PATH + 1, folder, nullptr);
  return folder;
}

// Null means either a result of another type or an object result that holds no object; callers
// cannot tell the two apart. The pointer is borrowed, with no reference added here.
IDispatch* ObjectOf(const Result& r) { return r.V.vt == VT_DISPATCH ? r.V.pdispVal : nullptr; }

TEST(SimDesign, ProjectsDocumentsNetsAndKinds) {
  // Declared before the design that is built on it, so that the design is destroyed first and the
  // client outlives it.
  SimClient client;
  SimDesign design(client, DesignSystemFolder());
  ASSERT_TRUE(design.Installed());
  SimDesignItem& board = design.AddProject(L"C:\\B\\Board.PrjPcb", L"PCBPROJECT");
  SimDesignItem& pcb = design.AddDocument(board, L"C:\\B\\Board.PcbDoc", L"PCB");
  SimDesignItem& bus = design.AddNet(pcb, L"D[0..1]");
  SimDesignItem& bit = design.AddNet(pcb, L"D1");
  // The bus and its bit are two separate nets until this ties D1 to D[0..1] at index 1; the bus
  // net and bus index queries below read that back.
  design.AddMemberNet(bus, bit, 1);
  SimDesignItem& u1 = design.AddComponent(pcb, L"U1", L"CHIP");
  // The pin is given a component and a net but no document, so the document it reports below has
  // to follow from those.
  SimDesignItem& pin = design.AddPin(&u1, L"7", &bit);

  IDispatch* workspace = &design.Workspace();
  Result r;
  EXPECT_EQ(S_OK, Call(workspace, tvk::host::kDispWorkspace_GetProjectCount, {}, &r));
  EXPECT_EQ(1, r.V.lVal);
  Result byPath;
  Call(workspace, tvk::host::kDispWorkspace_GetProjectByPath, {Arg(std::wstring(L"c:\\b\\BOARD.prjpcb"))}, &byPath);
  EXPECT_EQ(static_cast<IDispatch*>(&board), ObjectOf(byPath));
  Result outside;
  // With one project the only valid index is 0, so 1 is the first past the end: the call succeeds
  // but carries no object.
  EXPECT_EQ(S_OK, Call(workspace, tvk::host::kDispWorkspace_GetProject, {Arg(1L)}, &outside));
  EXPECT_EQ(nullptr, ObjectOf(outside));
  Result document;
  Call(workspace, tvk::host::kDispWorkspace_GetDocumentByPath, {Arg(std::wstring(L"C:\\B\\board.pcbdoc"))}, &document);
  EXPECT_EQ(static_cast<IDispatch*>(&pcb), ObjectOf(document));

  Result busNet, index, pinDocument, netName;
  Call(&bit, disp::Net_GetBusNet, {}, &busNet);
  Call(&bit, disp::Net_GetBusIndex, {}, &index);
  Call(&pin, disp::NetItem_GetDocument, {}, &pinDocument);
  Call(&pin, disp::NetItem_GetNetName, {}, &netName);
  EXPECT_EQ(static_cast<IDispatch*>(&bus), ObjectOf(busNet));
  EXPECT_EQ(1, index.V.lVal);
  EXPECT_EQ(static_cast<IDispatch*>(&pcb), ObjectOf(pinDocument));
  EXPECT_EQ(std::wstring(L"D1"), std::wstring(netName.V.bstrVal));

  // The first pair fixes the element type, which the plain braces after it cannot do by
  // themselves. The last path belongs to nothing in the design and still gets S_OK, with an empty
  // kind.
  for (auto [path, kind] : {std::pair{L"c:\\b\\board.PCBDOC", L"PCB"}, {L"C:\\B\\Board.PrjPcb", L"PCBPROJECT"},
                            {L"C:\\Elsewhere.SchDoc", L""}}) {
    Result k;
    EXPECT_EQ(S_OK, Call(&client.Client(), tvk::host::kDispClient_GetDocumentKind, {Arg(std::wstring(path))}, &k));
    // A null BSTR counts as an empty string in COM, but std::wstring must not be built from a null
    // pointer.
    EXPECT_EQ(std::wstring(kind), std::wstring(k.V.bstrVal ? k.V.bstrVal : L"")) << path;
  }
}

// A design freed leaves nothing with the client: a schematic server added
// after it answers under its name, and a kind query no longer reaches it.
TEST(SimDesign, AFreedDesignLeavesTheClientAsItFoundIt) {
  SimClient client;
  {
    SimDesign design(client, DesignSystemFolder());
    ASSERT_TRUE(design.Installed());
    design.AddProject(L"C:\\B\\Board.PrjPcb", L"PCBPROJECT");
  }
  auto later = SimRef<FakeHostObject>::Adopt(new FakeHostObject);
  client.AddServerModule(L"SCH", later.Get());
  Result server;
  // Asking for sch finds SCH, so case does not matter, and getting this very object back shows
  // that no earlier server answers under the name.
  EXPECT_EQ(S_OK, Call(&client.Client(), disp::Client_GetServerModuleByName, {Arg(std::wstring(L"sch"))}, &server));
  EXPECT_EQ(static_cast<IDispatch*>(later.Get()), ObjectOf(server));
  Result kind;
  // A live design answers S_OK with an empty kind even for a path it does not know, so this error
  // shows that nothing handles the query any more.
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND, Call(&client.Client(), tvk::host::kDispClient_GetDocumentKind,
                                        {Arg(std::wstring(L"C:\\B\\Board.PrjPcb"))}, &kind));
  // A second design over the same client answers for its own projects.
  SimDesign second(client, DesignSystemFolder());
  // The SCH server added above is still registered here, and the new design must answer kind
  // queries all the same.
  second.AddProject(L"C:\\L\\Live.PrjFpg", L"FPGAPROJECT");
  Result again;
  EXPECT_EQ(S_OK, Call(&client.Client(), tvk::host::kDispClient_GetDocumentKind,
                       {Arg(std::wstring(L"c:\\l\\live.prjfpg"))}, &again));
  EXPECT_EQ(std::wstring(L"FPGAPROJECT"), std::wstring(again.V.bstrVal ? again.V.bstrVal : L""));
}

}  // namespace

}  // namespace simtest
