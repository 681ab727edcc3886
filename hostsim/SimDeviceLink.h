#pragma once
// The host's side of a flash-programming session: the project a debug device
// belongs to (its program output file, 500085; an embedded project's software
// platform file, 501469), the device link the host hands a driver (504080
// device, 504082 project, 504085 device name), the FPGA flow's workbench whose
// ports hold the device links (504020, 504021; 504095, 504099, 504103, through
// HostFpgaFlow.dll), the device manager's driver-manager face (504018: a
// device by name, through TovikManager.dll), the workspace's embedded
// memories of a project (508622, 508617, 508615, 508614; their data files
// 508611 and initial values 508604, 508605, through HostWorkspace.dll) and a
// software stack's sync view (508754 to 508773).
#include "FakeHostObject.h"
#include "SimHost.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace hostsim {

namespace disp {
constexpr DISPID Project_GetOutputFileName = 500085;
constexpr DISPID EmbeddedProject_GetSoftwarePlatformFile = 501469;
constexpr DISPID DeviceLink_GetTovikDevice = 504080;
constexpr DISPID DeviceLink_GetProject = 504082;
constexpr DISPID DeviceLink_GetDeviceName = 504085;
constexpr DISPID DriverManager_GetTovikDevice = 504018;
constexpr DISPID Workbench_GetPortCount = 504020;
constexpr DISPID Workbench_GetPort = 504021;
constexpr DISPID Port_GetJtagPort = 504095;
constexpr DISPID Port_GetDeviceLinkCount = 504099;
constexpr DISPID Port_GetDeviceLink = 504103;
constexpr DISPID EmbeddedMemoryManager_GetMemories = 508622;
constexpr DISPID EmbeddedMemories_LoadFromProject = 508617;
constexpr DISPID EmbeddedMemories_GetCount = 508615;
constexpr DISPID EmbeddedMemories_GetMemory = 508614;
constexpr DISPID EmbeddedMemory_GetInitializerCount = 508604;
constexpr DISPID EmbeddedMemory_GetInitializer = 508605;
constexpr DISPID EmbeddedMemory_GetDataFileName = 508611;
constexpr DISPID EmbeddedStack_GetStackSync = 508788;
}  // namespace disp

// One initial value of an embedded memory; Answered false: the host answers
// that the entry does not exist.
struct SimInitialValue {
  std::wstring Name;
  long long Address = 0, Value = 0, Width = 4;
  bool Answered = true;
};

// A project: its output file, the data files of its embedded memories of
// kind 3 (each memory names one file for the project), the initial values of
// its memories of kind 2 (a list per memory), and, as an embedded project,
// its software platform file.
class SimProject : public FakeHostObject {
public:
  explicit SimProject(std::wstring outputFile = {});
  void SetOutputFile(const std::wstring& file);
  void SetSoftwarePlatformFile(const std::wstring& file);
  std::vector<std::wstring> MemoryFiles;
  std::vector<std::vector<SimInitialValue>> InitialValues;
};

// A device link: the device's name, the host's device (none: null) and its
// project (none: empty).
class SimDeviceLink : public FakeHostObject {
public:
  explicit SimDeviceLink(std::wstring deviceName);
  void SetProject(SimRef<SimProject> project) { FProject = std::move(project); }
  void SetDevice(IDispatch* device) { FDevice = SimRef<IDispatch>::Hold(device); }

private:
  SimRef<SimProject> FProject;
  SimRef<IDispatch> FDevice;
};

// The FPGA flow's workbench: its ports, each on a JTAG port of the host (or
// none, which the module passes over) and holding device links; it holds both.
class SimWorkbench : public FakeHostObject {
public:
  SimWorkbench();
  void AddPort(IDispatch* jtagPort, std::vector<SimRef<SimDeviceLink>> links);

private:
  std::vector<SimRef<FakeHostObject>> FPorts;
};

// One item of a software stack: its hardware type, its name as a software
// item, its options, the items it links and those stacked on it.
struct SimStackItem {
  std::wstring Type, Name;
  std::map<std::wstring, std::wstring> Options;
  std::vector<std::wstring> Links, Stacked;
  bool Valid = true;
};

// A software stack's sync view over items by identifier, in order; its stack
// name is "50000000". An unknown identifier answers an empty item.
class SimStackSync : public FakeHostObject {
public:
  explicit SimStackSync(std::vector<std::pair<std::wstring, SimStackItem>> items);

private:
  const SimStackItem& Find(const VARIANT* id) const;
  std::vector<std::pair<std::wstring, SimStackItem>> FItems;
};

// The host's device manager answers Name (without regard to case) with
// Device (counted while set; null withdraws the name) through the stand-in
// device-manager module in SystemFolder.
bool SetDriverManagerDevice(const std::wstring& systemFolder, const std::wstring& name, IDispatch* device);
// The device manager's family Family (any case) has the property Name = Value
// (the family manager answers only families given a property).
bool SetDeviceFamilyProperty(const std::wstring& systemFolder, const std::wstring& family, const std::wstring& name,
                             const std::wstring& value);
// The generic device manager answers its BSDL file, library reference and
// library name for the device of IdCode and SecondaryId.
bool SetGenericDevice(const std::wstring& systemFolder, std::uint32_t idcode, std::uint32_t secondaryId,
                      const std::wstring& bsdlFile, const std::wstring& libraryReference,
                      const std::wstring& libraryName);

// Document (an open embedded stack) answers GetStackSync with Sync, which it holds.
void ServeStackSync(FakeHostObject& document, SimRef<SimStackSync> sync);
// Serves the embedded-memory manager on Workspace: the memories of a project
// are its SimProject::MemoryFiles for kind 3 and its InitialValues for kind 2
// (another kind has none).
void ServeEmbeddedMemories(FakeHostObject& workspace);
// Makes Workspace (null: none) the one the stand-in workspace module in
// SystemFolder hands out.
bool SetHostWorkspace(const std::wstring& systemFolder, IDispatch* workspace);
// Makes Workbench (null: the module's own, without ports) the one the
// stand-in FPGA-flow module in SystemFolder hands out.
bool SetHostWorkbench(const std::wstring& systemFolder, IDispatch* workbench);

}  // namespace hostsim
