#pragma once
// The SPI controllers of an embedded design as the host's software stack
// describes them: items with their types, names, options, links and stacked
// items, answered through the stack's sync interface.
#include "SimDeviceLink.h"
#include "support/FakeHost.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

using Item = hostsim::SimStackItem;

// A software stack's sync interface over a table of items.
struct FakeStack {
  explicit FakeStack(std::vector<std::pair<std::wstring, Item>> items)
      : Sync(Fake::Adopt(new hostsim::SimStackSync(std::move(items)))) {}
  Fake Sync;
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
