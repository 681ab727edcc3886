#include "ORV.SCH.RecordInterfaces.h"

namespace tvk {

static bool SameDeviceId(const WideString& a, const WideString& b) {
  return CompareStringOrdinal(a.data(), int(a.size()), b.data(), int(b.size()), TRUE) == CSTR_EQUAL;
}

// Whether A and B are one host object.
static bool SameObject(IDispatch* a, IDispatch* b) {
  if (a == b) return true;
  if (!a || !b) return false;
  IUnknown* ua = nullptr;
  IUnknown* ub = nullptr;
  const bool same = SUCCEEDED(a->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&ua))) &&
                    SUCCEEDED(b->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&ub))) && ua && ua == ub;
  if (ua) ua->Release();
  if (ub) ub->Release();
  return same;
}

IDeviceLink FindDeviceLink(const ITovikWorkbench& workbench, const ITovikDevice& device) {
  if (!workbench || !device) return {};
  const WideString id = device.GetDeviceId();
  const int32_t portCount = workbench.GetPortCount();
  for (int32_t p = 0; p < portCount; ++p) {
    const ITovikPort port = workbench.Port(p);
    if (!port || !port.JtagPort()) continue;
    const int32_t linkCount = port.GetDeviceLinkCount();
    for (int32_t l = 0; l < linkCount; ++l) {
      IDeviceLink link = port.DeviceLink(l);
      if (!link) continue;
      const ITovikDevice linked = link.GetTovikDevice();
      if (!linked) continue;
      // An empty identifier names no device: another device the host left
      // without one is not this one (its project's values would be written
      // into this chip); the link to this very device still is.
      if (id.empty() ? SameObject(linked.ToPointer(), device.ToPointer()) : SameDeviceId(id, linked.GetDeviceId()))
        return link;
    }
  }
  return {};
}

ITovikDriver FindDeviceLinkDriver(const IDeviceLink& link, const IDeviceManager& deviceManager) {
  if (!link || !deviceManager) return {};
  const WideString name = link.GetDeviceName();
  const IDriverManager drivers = IDriverManager::FromInterface(deviceManager.ToInterface().Get());
  if (!drivers) return {};
  const ITovikDevice device = drivers.GetTovikDevice(name);
  if (!device) return {};
  return device.GetDriver();
}

}  // namespace tvk
