#pragma once
// The overrides that raise an event, each driven by a cell of the table that
// has the event's row.
//
// The build lists, from the library's sources (tools/gen_event_overrides.py),
// each class whose own override of a virtual method raises an event a base
// class declares, differently from the method it overrides: one
// {"TEventClass", "OnEvent", "TClass", "Method ..."} a line.
//
// A table declares, for each listed override of an event it has a row for,
// which of its cells drives the event through an object of that class:
//
//   const std::vector<TOverrideRow> kOverrideRows = {
//       {"TEventClass", "OnEvent", "TClass", "the text of the cell's action"},
//   };
//
// (Cell: the table's name of one of the event's cells, the text of a row's
// action; "" where the event's row is a quiet one, which no user action
// raises and whose recorder rides along every cell.) OverrideRowMismatches sets the rows against the listing: a listed
// override with no row, a row the listing does not have (stale) and a row
// naming no cell of the table are each named. While a cell runs, TRaisers
// keeps the classes of the objects that raised its event (the handlers note
// their sender); UnprovenOverrides then names each row of the cell whose class
// raised nothing: the event has to come from an object of that class, or of a
// descendant whose own listed overrides for the event do not cover all of
// that class's (one of its raising overrides still runs). The sender's class
// is what a cell can see, not the path: each row names the cell whose action
// goes through the listed methods.
#include "Classes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace testsupport {

// One line of the build's listing.
struct TEventOverride {
  std::string_view EventClass, Event;
  std::string_view Class;
  std::string_view Methods;  // the raising overrides, a space between
};

// One row of a table: the listed override of Class, driven by the table's Cell.
struct TOverrideRow {
  std::string_view EventClass, Event;
  std::string_view Class;
  std::string_view Cell;
};

inline std::string OverrideName(std::string_view eventClass, std::string_view event, std::string_view cls) {
  return std::string(eventClass) + "::" + std::string(event) + " raised by " + std::string(cls) + "'s override";
}

// The listed overrides of an event Events holds (the table's own events, as
// "TClass::OnEvent") with no row, rows the listing does not have, and rows
// whose Cell is none of Cells (the table's cells of the row's event, as
// "TClass::OnEvent" and the cell's name); empty when all agree.
inline std::string OverrideRowMismatches(const std::vector<TEventOverride>& listed,
                                         const std::vector<TOverrideRow>& rows,
                                         const std::set<std::string>& events,
                                         const std::set<std::pair<std::string, std::string>>& cells) {
  std::string text;
  const auto has = [](const auto& list, std::string_view eventClass, std::string_view event, std::string_view cls) {
    return std::any_of(list.begin(), list.end(), [&](const auto& entry) {
      return entry.EventClass == eventClass && entry.Event == event && entry.Class == cls;
    });
  };
  for (const TEventOverride& entry : listed)
    if (events.count(std::string(entry.EventClass) + "::" + std::string(entry.Event)) &&
        !has(rows, entry.EventClass, entry.Event, entry.Class))
      text += "no row for " + OverrideName(entry.EventClass, entry.Event, entry.Class) + " (" +
              std::string(entry.Methods) + ")\n";
  for (const TOverrideRow& row : rows) {
    const std::string event = std::string(row.EventClass) + "::" + std::string(row.Event);
    if (!has(listed, row.EventClass, row.Event, row.Class))
      text += "a row names " + OverrideName(row.EventClass, row.Event, row.Class) + ", which the sources do not have\n";
    else if (!events.count(event))
      text += "a row names " + OverrideName(row.EventClass, row.Event, row.Class) + ", an event of another table\n";
    else if (!cells.count({event, std::string(row.Cell)}))
      text += "a row of " + OverrideName(row.EventClass, row.Event, row.Class) + " names the cell \"" +
              std::string(row.Cell) + "\", which " + event + " has not\n";
  }
  return text;
}

// The rows agree with the listing (OverrideRowMismatches answers empty), and
// with the first row taken away, the check names it.
inline void ExpectOverrideRowsAgree(const std::vector<TEventOverride>& listed, const std::vector<TOverrideRow>& rows,
                                    const std::set<std::string>& events,
                                    const std::set<std::pair<std::string, std::string>>& cells) {
  EXPECT_EQ("", OverrideRowMismatches(listed, rows, events, cells));
  if (rows.empty()) return;
  const std::vector<TOverrideRow> lacking(rows.begin() + 1, rows.end());
  const TOverrideRow& first = rows.front();
  EXPECT_NE(std::string::npos, OverrideRowMismatches(listed, lacking, events, cells)
                                   .find("no row for " + OverrideName(first.EventClass, first.Event, first.Class)))
      << "a row left out is named";
}

inline std::string NarrowName(const wchar_t* name) {
  std::string text;
  for (; *name; ++name) text += char(*name);
  return text;
}

// The classes whose objects raised the event of the cell under way: each
// handler notes its sender.
class TRaisers {
public:
  TRaisers() : FOuter(Current()) { Current() = this; }
  ~TRaisers() { Current() = FOuter; }
  TRaisers(const TRaisers&) = delete;
  TRaisers& operator=(const TRaisers&) = delete;

  static void Note(const tvk::TObject* sender) {
    if (Current() && sender) Current()->Classes.insert(sender->ClassType());
  }
  // The sender among a handler's arguments: the first, when it is an object.
  template <class... A>
  static const tvk::TObject* SenderOf(const A&... args) {
    if constexpr (sizeof...(A) > 0) return FirstObject(args...);
    else return nullptr;
  }
  std::set<tvk::TClass> Classes;

private:
  template <class F, class... A>
  static const tvk::TObject* FirstObject(const F& first, const A&...) {
    if constexpr (std::is_convertible_v<const F&, const tvk::TObject*>) return first;
    else return nullptr;
  }
  static TRaisers*& Current() {
    static TRaisers* current = nullptr;
    return current;
  }
  TRaisers* FOuter;
};

namespace override_detail {

inline std::set<std::string> MethodsOf(const std::vector<TEventOverride>& listed, std::string_view eventClass,
                                       std::string_view event, const std::string& cls) {
  std::set<std::string> methods;
  for (const TEventOverride& entry : listed)
    if (entry.EventClass == eventClass && entry.Event == event && entry.Class == cls) {
      std::string_view rest = entry.Methods;
      while (!rest.empty()) {
        const std::size_t space = rest.find(' ');
        if (space != 0) methods.insert(std::string(rest.substr(0, space)));
        rest.remove_prefix(space == std::string_view::npos ? rest.size() : space + 1);
      }
    }
  return methods;
}

}  // namespace override_detail

// Whether an object of class Raiser runs one of Row's listed overrides: Row's
// class is among its classes, and those below it do not override again every
// method the listing gives Row's class for the event.
inline bool RaisesThrough(const std::vector<TEventOverride>& listed, const TOverrideRow& row, tvk::TClass raiser) {
  std::set<std::string> left = override_detail::MethodsOf(listed, row.EventClass, row.Event, std::string(row.Class));
  for (tvk::TClass cls = raiser; cls; cls = cls->Parent) {
    const std::string name = NarrowName(cls->Name);
    if (name == row.Class) return !left.empty();
    for (const std::string& again : override_detail::MethodsOf(listed, row.EventClass, row.Event, name))
      left.erase(again);
  }
  return false;
}

// The rows of the cell Cell of the event EventClass::Event that the classes
// Raisers saw do not prove, one a line naming the class and the event.
inline std::string UnprovenOverrides(const std::vector<TEventOverride>& listed, const std::vector<TOverrideRow>& rows,
                                     std::string_view eventClass, std::string_view event, std::string_view cell,
                                     const TRaisers& raisers) {
  std::string text;
  for (const TOverrideRow& row : rows) {
    if (row.EventClass != eventClass || row.Event != event || row.Cell != cell) continue;
    const bool proved = std::any_of(raisers.Classes.begin(), raisers.Classes.end(), [&](tvk::TClass raiser) {
      return RaisesThrough(listed, row, raiser);
    });
    if (proved) continue;
    std::string seen;
    for (tvk::TClass raiser : raisers.Classes) seen += (seen.empty() ? "" : ", ") + NarrowName(raiser->Name);
    text += "the cell did not drive " + OverrideName(row.EventClass, row.Event, row.Class) + ": " +
            (seen.empty() ? std::string("no object noted raising it") : "raised by " + seen) + "\n";
  }
  return text;
}

// A table's override rows with the listing they answer to.
struct TOverrideTable {
  const std::vector<TEventOverride>* Listed = nullptr;
  const std::vector<TOverrideRow>* Rows = nullptr;

  std::string Unproven(std::string_view eventClass, std::string_view event, std::string_view cell,
                       const TRaisers& raisers) const {
    if (!Listed || !Rows) return "";
    return UnprovenOverrides(*Listed, *Rows, eventClass, event, cell, raisers);
  }
};

}  // namespace testsupport
