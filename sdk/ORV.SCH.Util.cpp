#include "ORV.SCH.Util.h"

#include "Files.h"
#include "ZUL.Util.h"

#include <windows.h>

#include <map>
#include <memory>

namespace tvk {

namespace {

using TDeviceFamilies = std::map<WideString, TDeviceFamilyInfo, std::less<>>;

// Family name (with case) to its description; null until a whole walk.
std::unique_ptr<TDeviceFamilies> gFamilies;

WideString IniValue(const WideString& fileName, const wchar_t* key) {
  wchar_t value[1024] = {};
  DWORD n = GetPrivateProfileStringW(L"General", key, L"", value, 1024, fileName.c_str());
  return WideString(value, n);
}

// A file without a family, vendor or EDIF name changes nothing.
void ReadDeviceFamilyFile(const WideString& fileName, TDeviceFamilies& families) {
  WideString family = IniValue(fileName, L"DeviceFamily");
  if (family.empty()) return;
  WideString vendor = IniValue(fileName, L"DeviceVendor");
  if (vendor.empty()) return;
  WideString edif = IniValue(fileName, L"EDIF");
  if (edif.empty()) return;
  families[family] = {vendor, edif};
}

// The built-in rows, then every enabled plug-in's file. Whole tells whether
// the host's plug-ins registry was there to walk; a host call that fails
// raises, and nothing read so far is kept.
std::unique_ptr<TDeviceFamilies> ReadDeviceFamilies(bool& whole) {
  auto families = std::make_unique<TDeviceFamilies>();
  for (const TBuiltInDeviceFamily& row : kBuiltInDeviceFamilies)
    (*families)[WideString(row.Family)] = {WideString(row.Vendor), WideString(row.EDIF)};
  whole = ForEachPluginFolder([&](const WideString& folder, bool&) {
    WideString file = folder + WideString(kDeviceFamilyFileName);
    if (FileExists(file)) ReadDeviceFamilyFile(file, *families);
  });
  return families;
}

WideString VendorOf(const TDeviceFamilies& families, std::wstring_view familyName) {
  auto found = families.find(familyName);
  return found == families.end() ? WideString() : found->second.VendorName;
}

}  // namespace

// Kept only from a whole walk: one that failed half way, or found no client
// or registry (a service the host may offer later), is made again next time.
WideString GetDeviceFamilyVendorName(std::wstring_view familyName) {
  if (gFamilies) return VendorOf(*gFamilies, familyName);
  bool whole = false;
  std::unique_ptr<TDeviceFamilies> families = ReadDeviceFamilies(whole);
  WideString vendor = VendorOf(*families, familyName);
  if (whole) gFamilies = std::move(families);
  return vendor;
}

void FreeDeviceFamilies() { gFamilies.reset(); }

}  // namespace tvk
