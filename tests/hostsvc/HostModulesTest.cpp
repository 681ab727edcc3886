// Plug-in folders, host modules found by name (loaded from the host's folders
// or only found when the host loaded them), their exports and the server
// modules the client names. Host modules stay loaded once found, so the
// sequence tests below each use a module no other test touches.
#include "HostFixture.h"

#include "ModuleImports.h"
#include "ZUL.HostModules.h"
#include "support/TestFolder.h"

using namespace tvk;
using hostsim::FakeHostObject;
using testsupport::TestFolder;
namespace disp = hostsim::disp;

namespace {

// GetFullPathNameW settles HOSTSIM_SYSTEM_DIR against the current directory, so later loads and
// plug-in folders do not depend on it. The buffer starts zeroed: a call that fails without writing
// to it yields an empty string.
std::wstring SystemDir() {
  wchar_t full[MAX_PATH + 1] = {};
  GetFullPathNameW(HOSTSIM_SYSTEM_DIR, MAX_PATH + 1, full, nullptr);
  return full;
}

// Loads by full path, so the DLL search order plays no part, yet the module is afterwards found
// under its bare name. The handle is not freed here, which is why a sequence test first asserts
// that its module is still absent.
HMODULE HostLoads(const wchar_t* name) { return LoadLibraryW((SystemDir() + L"\\" + name).c_str()); }

// Asked without GetModuleHandleW, which the look-up count watches.
bool ManagerLoaded() {
  // The flag asks without adding a reference: there is nothing to free, and the question itself
  // does not keep the module loaded.
  HMODULE module = nullptr;
  return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, L"TovikManager.dll", &module) && module;
}

class HostModules : public hostsvc_test::HostFixture {};

// Four folders go in and two come out: Off is disabled, and C lies behind the stop. A gains the
// closing backslash it lacks, while B, which has one already, does not get a second.
TEST_F(HostModules, PluginFoldersInRegistryOrderEnabledOnly) {
  Host.AddPlugin(L"C:\\Plugins\\A");
  Host.AddPlugin(L"C:\\Plugins\\Off\\", true);
  Host.AddPlugin(L"C:\\Plugins\\B\\");
  Host.AddPlugin(L"C:\\Plugins\\C");
  std::vector<std::wstring> seen;
  ForEachPluginFolder([&](const WideString& folder, bool& stop) {
    seen.push_back(folder);
    // Set after the folder is recorded, so B is still in the list and only the folders after it
    // are skipped.
    stop = folder == L"C:\\Plugins\\B\\";
  });
  EXPECT_EQ((std::vector<std::wstring>{L"C:\\Plugins\\A\\", L"C:\\Plugins\\B\\"}), seen);
  NoClient();
  ForEachPluginFolder([&](const WideString&, bool&) { ADD_FAILURE() << "no client, no folders"; });
}

// A plug-in the host names no folder for has none to visit: an empty name
// made a folder would be the root of whatever drive is current, whose files
// (a device-family file, the toolchain manager) are no plug-in's.
TEST_F(HostModules, APluginWithoutAFolderIsNotVisited) {
  Host.AddPlugin(L"");
  Host.AddPlugin(L"C:\\Plugins\\A");
  std::vector<std::wstring> seen;
  ForEachPluginFolder([&](const WideString& folder, bool&) { seen.push_back(folder); });
  EXPECT_EQ(std::vector<std::wstring>{L"C:\\Plugins\\A\\"}, seen);
}

// The order of the search is pinned by planting the same name in several places: the disabled
// folder and the folder named like the file are passed over, and the system folder wins over a
// plug-in's once it has the file.
TEST_F(HostModules, FileSearchInSystemAndPluginFolders) {
  TestFolder off, first, second;
  off.Write(L"Probe.cfg", "off");
  second.Write(L"Probe.cfg", "second");
  second.Write(L"Other.cfg", "x");
  first.Folder(L"Probe.cfg");  // a folder of that name is not a file
  Host.AddPlugin(off.Path(), true);
  Host.AddPlugin(first.Path());
  // Handed over without its last character, the separator; the result must still equal the
  // properly joined path.
  Host.AddPlugin(second.Path().substr(0, second.Path().size() - 1));
  EXPECT_EQ(second / L"Probe.cfg", FindFileInHostFolders(L"Probe.cfg"));
  EXPECT_EQ(L"", FindFileInHostFolders(L"Missing.cfg"));
  hostsvc_test::SystemFiles system;
  std::wstring inSystem = system.Write(L"Probe.cfg", "system");
  EXPECT_EQ(inSystem, FindFileInHostFolders(L"Probe.cfg"));
  // Other.cfg lies in an enabled plug-in folder, so finding it now would mean that plug-ins were
  // still visited without a client.
  NoClient();
  EXPECT_EQ(L"", FindFileInHostFolders(L"Other.cfg"));
}

// Unlike ForEachPluginFolder, which passes over an empty folder name, the file search raises for
// it, with the same message as for a folder that does not exist. The last case is 3 + 300 = 303
// characters, beyond MAX_PATH (260).
TEST_F(HostModules, ABrokenPluginFolderFailsTheSearch) {
  const struct {
    std::wstring Folder;
    const wchar_t* Message;
  } cases[] = {
      {L"", L"The specified path was not found"},
      {L"C:\\No\\Such\\Plugin", L"The specified path was not found"},
      {L"C:\\Plugins\\A|B", L"Invalid characters in path"},
      {L"C:\\" + std::wstring(300, L'x'), L"The specified path is too long"},
  };
  for (const auto& c : cases) {
    // A client of its own for each case, so that one broken folder is the only plug-in and an
    // earlier case cannot raise first.
    hostsim::SimClient host;
    host.AddPlugin(c.Folder);
    host.Install();
    // Drops the client the module has cached; otherwise the search could still run on the one
    // before. The release at the end of the loop body does the same before this local client goes
    // out of scope.
    ReleaseHostClient();
    try {
      FindFileInHostFolders(L"Probe.cfg");
      ADD_FAILURE() << "no error for a broken folder";
    } catch (const Exception& e) {
      EXPECT_EQ(c.Message, e.Message());
    }
    ReleaseHostClient();
  }
  // The loop installed other clients over the fixture's, so the fixture's own is put back before
  // the test ends.
  Host.Install();
}

// A process without the manager (this one: it attaches no board) looks for it
// again on every call, and keeps it from the call that finds it on.
TEST_F(HostModules, DeviceManagerFoundOnceTheHostLoadsIt) {
  ASSERT_EQ(nullptr, GetModuleHandleW(L"TovikManager.dll")) << "another test loaded the device manager";
  Host.AddPlugin(SystemDir(), true);  // disabled: not searched
  // Wraps the client object, which is not one of the manager's ports: a valid, non-empty pointer
  // that no index may match.
  IJtagPort someone(&Host.Client());
  HMODULE manager = nullptr;
  {
    hostsim::ModuleLookups searches(GetModuleHandleW(nullptr), {L"TovikManager.dll"});
    ASSERT_TRUE(searches.Active());
    EXPECT_EQ(0, GetHostJTagPortCount());
    EXPECT_FALSE(GetHostJTagPort(0));
    EXPECT_FALSE(GetHostDeviceManager());
    // Three calls, three look-ups. Take also starts the count afresh, as the next reading of 1 for
    // a single call shows.
    EXPECT_EQ(3, searches.Take()) << "one search per call while it is missing";
    EXPECT_EQ(-1, FindJTagPortIndex(someone));
    EXPECT_EQ(1, searches.Take());
    EXPECT_FALSE(ManagerLoaded()) << "no enabled folder holds it: the module loaded nothing";

    manager = HostLoads(L"TovikManager.dll");
    ASSERT_NE(nullptr, manager);
    EXPECT_EQ(1, GetHostJTagPortCount());
    EXPECT_EQ(1, searches.Take()) << "found on the next call";
    EXPECT_TRUE(GetHostDeviceManager());
    EXPECT_EQ(GetHostDeviceManager().ToPointer(), GetHostDeviceManager().ToPointer());
    EXPECT_EQ(-1, FindJTagPortIndex(someone));
    // Covers the three GetHostDeviceManager calls and the FindJTagPortIndex above: four uses, no
    // look-up.
    EXPECT_EQ(0, searches.Take()) << "kept once found";
  }

  auto setCount = reinterpret_cast<void(__stdcall*)(int32_t)>(
      reinterpret_cast<void*>(GetProcAddress(manager, "HostSim_SetJTagPortCount")));
  ASSERT_NE(nullptr, setCount);
  // Three ports make 0 to 2 the valid indexes: 2 is the last port, and 3, asked for below, is the
  // first one refused.
  setCount(3);
  IJtagPort third = GetHostJTagPort(2);
  ASSERT_TRUE(third);
  EXPECT_NE(GetHostJTagPort(1).ToPointer(), third.ToPointer());
  EXPECT_EQ(2, FindJTagPortIndex(third));
  EXPECT_EQ(-1, FindJTagPortIndex(someone));
  EXPECT_EQ(-1, FindJTagPortIndex(IJtagPort()));
  // A failed result code of the export raises in the caller.
  try {
    GetHostJTagPort(3);
    ADD_FAILURE() << "no error for a port the host does not have";
  } catch (const EResultError& e) {
    EXPECT_EQ(E_INVALIDARG, e.Code());
  }
  // The manager stays loaded for the rest of the process, so its port count goes back to the 1 it
  // was found with.
  setCount(1);
}

// Both getters are asked before any plug-in exists, then again once the folder is known: a miss
// must not be remembered. The two managers come from one module but are distinct objects.
TEST_F(HostModules, IntegratedLibraryModuleLoadedFromAPluginFolder) {
  ASSERT_EQ(nullptr, GetModuleHandleW(L"HostLibraries.dll")) << "another test loaded the library module";
  EXPECT_FALSE(GetModelTypeManager());
  EXPECT_FALSE(GetIntegratedLibraryManager());
  Host.AddPlugin(SystemDir());
  IModelTypeManager types = GetModelTypeManager();
  IIntegratedLibraryManager libraries = GetIntegratedLibraryManager();
  EXPECT_NE(nullptr, GetModuleHandleW(L"HostLibraries.dll"));  // the module loaded it
  ASSERT_TRUE(types);
  ASSERT_TRUE(libraries);
  EXPECT_NE(types.ToPointer(), libraries.ToPointer());
}

// The plug-in folder is enabled and holds the DLL, just as in the integrated library test, so the
// empty answers can only come from the module not loading it. Once the host has loaded it, the
// getters find it.
TEST_F(HostModules, WorkspaceIsOnlyFoundNeverLoaded) {
  ASSERT_EQ(nullptr, GetModuleHandleW(L"HostWorkspace.dll")) << "another test loaded the workspace manager";
  Host.AddPlugin(SystemDir());  // it lies there, but the module does not load it
  EXPECT_FALSE(GetHostWorkspace());
  EXPECT_FALSE(GetEmbeddedMemoryManager());
  EXPECT_EQ(nullptr, GetModuleHandleW(L"HostWorkspace.dll"));
  ASSERT_NE(nullptr, HostLoads(L"HostWorkspace.dll"));
  IWorkspace workspace = GetHostWorkspace();
  ASSERT_TRUE(workspace);
  EXPECT_EQ(workspace.ToPointer(), GetEmbeddedMemoryManager().ToPointer());  // the same object, no query
}

TEST_F(HostModules, WorkbenchAfterTheServerStarts) {
  ASSERT_EQ(nullptr, GetModuleHandleW(L"HostFpgaFlow.dll")) << "another test loaded the FPGA-flow module";
  std::vector<std::wstring> started;
  // Returning false answers that the server did not start; the name is recorded first, so refused
  // attempts count too.
  Host.OnStartServer([&](const std::wstring& name) {
    started.push_back(name);
    return false;
  });
  EXPECT_FALSE(GetTovikWorkbench());
  EXPECT_FALSE(GetTovikWorkbench());
  EXPECT_EQ((std::vector<std::wstring>{L"FpgaFlow", L"FpgaFlow"}), started);  // asked again while not found
  Host.OnStartServer([&](const std::wstring& name) {
    started.push_back(name);
    return HostLoads(L"HostFpgaFlow.dll") != nullptr;
  });
  EXPECT_TRUE(GetTovikWorkbench());
  EXPECT_TRUE(GetTovikWorkbench());
  // Two refused starts and one that worked make 3; the fourth call finds the module and adds none.
  EXPECT_EQ(3u, started.size());  // found: the server is not started again
}

TEST_F(HostModules, ServerModulesOfTheClient) {
  auto* sch = new FakeHostObject;
  auto* pcb = new FakeHostObject;
  auto* flow = new FakeHostObject;
  auto* tools = new FakeHostObject;
  // The vendor tool manager is reached through the flow module, by its member 509009. That is why
  // GetVendorToolManager is empty until FpgaFlow is added.
  flow->ReturnObject(509009, tools);
  Host.AddServerModule(L"SCH", sch);
  Host.AddServerModule(L"PCB", pcb);
  EXPECT_FALSE(GetFPGAFlowModule());
  EXPECT_FALSE(GetVendorToolManager());
  Host.AddServerModule(L"FpgaFlow", flow);
  EXPECT_EQ(static_cast<IDispatch*>(sch), GetSchematicServer().ToPointer());
  EXPECT_EQ(static_cast<IDispatch*>(pcb), GetPCBServer().ToPointer());
  EXPECT_EQ(static_cast<IDispatch*>(flow), GetFPGAFlowModule().ToPointer());
  EXPECT_EQ(static_cast<IDispatch*>(tools), GetVendorToolManager().ToPointer());
  // Comparing the pointers would not show a query that hands back the same object, so the queries
  // are counted as well.
  EXPECT_EQ(0, sch->QueryInterfaces());  // taken as they are

  NoClient();
  // Forgets the calls made so far, so the empty list below speaks for the getters without a client
  // only.
  Host.Client().ClearCalls();
  EXPECT_FALSE(GetSchematicServer());
  EXPECT_FALSE(GetPCBServer());
  EXPECT_FALSE(GetVendorToolManager());
  // The exception among the four: it raises without a client, where the vendor tool manager
  // answers empty although it depends on this module.
  EXPECT_THROW(GetFPGAFlowModule(), Exception);
  EXPECT_TRUE(Host.Client().Calls().empty());
  for (auto* o : {sch, pcb, flow, tools}) o->Release();
}

TEST_F(HostModules, OpenEmbeddedStack) {
  TestFolder folder;
  std::wstring onDisk = folder.Write(L"Platform.SwPlatform", "stack");
  // No file is written under this name, so the stack can only be found among the open documents.
  FakeHostObject& open = Host.AddDocument(folder / L"Open.SwPlatform");
  auto* opened = new FakeHostObject;
  // Answers only a call with two arguments whose first is the kind; any other shape fails, so S_OK
  // below also proves how the call was made. The path is the second argument.
  Host.Client().On(506, [&](std::vector<VARIANT*>& a, VARIANT* r) {
    if (a.size() != 2 || hostsim::ArgString(a[0]) != L"EmbeddedStack") return E_INVALIDARG;
    hostsim::SetResultObject(r, opened);
    return S_OK;
  });

  // Starts out filled, so that the check after the empty path shows the call clearing it rather
  // than leaving it alone.
  IEmbeddedStack stack(&Host.Client());
  EXPECT_EQ(S_OK, OpenEmbeddedStack(L"", stack));
  EXPECT_FALSE(stack);
  EXPECT_TRUE(Host.Client().Calls().empty());

  EXPECT_EQ(S_OK, OpenEmbeddedStack(folder / L"Open.SwPlatform", stack));
  EXPECT_EQ(static_cast<IDispatch*>(&open), stack.ToPointer());
  EXPECT_EQ(S_OK, OpenEmbeddedStack(onDisk, stack));
  EXPECT_EQ(static_cast<IDispatch*>(opened), stack.ToPointer());
  EXPECT_EQ(onDisk, hostsvc_test::LastCall(Host.Client()).Str(1));
  // Neither open nor on disk is no error: the code is S_OK and the stack, which held the object
  // opened before, comes back empty.
  EXPECT_EQ(S_OK, OpenEmbeddedStack(folder / L"Missing.SwPlatform", stack));
  EXPECT_FALSE(stack);

  // A failure inside the host comes back as the result code, here unchanged, and not as an
  // exception.
  hostsim::Fault denied;
  denied.Result = E_ACCESSDENIED;
  Host.Client().FailWith(disp::Client_GetDocumentByPath, denied);
  EXPECT_EQ(E_ACCESSDENIED, OpenEmbeddedStack(onDisk, stack));
  NoClient();
  // Only some failure code is asked for here, not a certain one, but the stack must be empty.
  EXPECT_TRUE(FAILED(OpenEmbeddedStack(onDisk, stack)));
  EXPECT_FALSE(stack);
  opened->Release();
}

}  // namespace
