#pragma once
// The events the classes of product folders declare in their headers (the
// build lists them, tools/gen_declared_events.py), set against a test's table
// of events: an event declared without a row, or a row naming an event no
// class declares, is a mismatch.
#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testsupport {

struct TDeclaredEvent {
  std::string_view Class;
  std::string_view Event;
  friend auto operator<=>(const TDeclaredEvent&, const TDeclaredEvent&) = default;
};

// Every mismatch between the declared events and the table's, one a line;
// empty when they agree.
inline std::string EventTableMismatches(const std::vector<TDeclaredEvent>& declared,
                                        const std::vector<TDeclaredEvent>& table) {
  const std::set<TDeclaredEvent> have(declared.begin(), declared.end()), rows(table.begin(), table.end());
  std::string text;
  for (const TDeclaredEvent& e : have)
    if (!rows.count(e)) text += "no row for " + std::string(e.Class) + "::" + std::string(e.Event) + "\n";
  for (const TDeclaredEvent& e : rows)
    if (!have.count(e)) text += "a row names " + std::string(e.Class) + "::" + std::string(e.Event) + ", which no header declares\n";
  return text;
}

}  // namespace testsupport
