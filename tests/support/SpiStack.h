#pragma once
// The SPI controllers of an embedded design as the host's software stack
// describes them: items with their types, names, options, links and stacked
// items, answered through the stack's sync interface.
#include "FakeHostObject.h"
#include "support/FakeHost.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// One item of the stack.
struct Item {
  std::wstring Type, Name;
  std::map<std::wstring, std::wstring> Options;
  std::vector<std::wstring> Links, Stacked;
  bool Valid = true;
};

// A software stack's sync interface over a table of items.
class FakeStack {
public:
  explicit FakeStack(std::vector<std::pair<std::wstring, Item>> items) : FItems(std::move(items)) {
    Sync->ReturnString(508773, L"50000000");  // GetStackName
    Sync->ReturnInt(508754, long(FItems.size()));
    Sync->Serve(508755, "i", [this](std::vector<VARIANT*>& a, VARIANT* r) {
      hostsim::SetResultString(r, FItems.at(std::size_t(a[0]->lVal)).first);
      return S_OK;
    });
    ServeItem(508758, [](const Item& i, VARIANT* r) { hostsim::SetResultBool(r, i.Valid); });
    ServeItem(508763, [](const Item& i, VARIANT* r) { hostsim::SetResultInt(r, long(i.Links.size())); });
    ServeItem(508767, [](const Item& i, VARIANT* r) { hostsim::SetResultString(r, i.Type); });
    ServeItem(508770, [](const Item& i, VARIANT* r) { hostsim::SetResultInt(r, long(i.Stacked.size())); });
    ServeItem(508772, [](const Item& i, VARIANT* r) { hostsim::SetResultString(r, i.Name); });
    Sync->Serve(508764, "si", [this](std::vector<VARIANT*>& a, VARIANT* r) {
      hostsim::SetResultString(r, Find(a[0]).Links.at(std::size_t(a[1]->lVal)));
      return S_OK;
    });
    Sync->Serve(508771, "si", [this](std::vector<VARIANT*>& a, VARIANT* r) {
      hostsim::SetResultString(r, Find(a[0]).Stacked.at(std::size_t(a[1]->lVal)));
      return S_OK;
    });
    Sync->Serve(508768, "ss", [this](std::vector<VARIANT*>& a, VARIANT* r) {
      const Item& item = Find(a[0]);
      const auto option = item.Options.find(hostsim::ArgString(a[1]));
      hostsim::SetResultString(r, option == item.Options.end() ? L"" : option->second);
      return S_OK;
    });
  }

  Fake Sync = MakeFake();

private:
  const Item& Find(const VARIANT* id) const {
    const std::wstring name = hostsim::ArgString(id);
    for (const auto& [n, item] : FItems)
      if (n == name) return item;
    static const Item none;
    return none;
  }
  void ServeItem(DISPID dispid, std::function<void(const Item&, VARIANT*)> answer) {
    Sync->Serve(dispid, "s", [this, answer](std::vector<VARIANT*>& a, VARIANT* r) {
      answer(Find(a[0]), r);
      return S_OK;
    });
  }
  std::vector<std::pair<std::wstring, Item>> FItems;
};

// Items of a controller L with the drivers stacked on it.
struct Controller {
  std::wstring Type = L"WB_SPI", Base = L"0xFF000000";
  std::map<std::wstring, std::wstring> Options = {};
  std::optional<Item> Driver = Item{L"", L"drv_spi", {{L"spi_frequency", L"1000000"}}, {}, {L"F"}};
  std::optional<Item> Flash = Item{L"", L"drv_m25px0", {}, {}, {}};
};

// The per_spi item linked to every controller L1, L2 ...; each controller's
// driver D1 ... stacked on it and the flash driver F1 ... on that.
inline std::vector<std::pair<std::wstring, Item>> StackItems(const std::vector<Controller>& controllers) {
  Item spi;
  std::vector<std::pair<std::wstring, Item>> items;
  for (std::size_t k = 0; k < controllers.size(); ++k) {
    const Controller& c = controllers[k];
    const std::wstring n = std::to_wstring(k + 1);
    spi.Links.push_back(L"L" + n);
    Item link{c.Type, L"", c.Options, {}, {}};
    link.Options[L"baseaddress"] = c.Base;
    if (c.Driver) {
      link.Stacked = {L"D" + n};
      Item driver = *c.Driver;
      for (std::wstring& s : driver.Stacked) s += n;
      items.emplace_back(L"D" + n, driver);
    }
    if (c.Flash) items.emplace_back(L"F" + n, *c.Flash);
    items.emplace_back(L"L" + n, link);
  }
  // An item of another id, and an invalid one of the SPI id, are passed over.
  Item other = spi;
  items.emplace_back(L"per_uart", other);
  Item invalid = spi;
  invalid.Valid = false;
  items.emplace_back(L"PER_SPI", invalid);
  items.emplace_back(L"Per_Spi", spi);
  return items;
}

}  // namespace testsupport
