#pragma once
// The events-inside-a-bracket column every event table shares: a handler that
// raises (a type of its own) at an event's first firing inside a bracket the
// control holds open, the list of events found raised inside one, and the
// check of what such a cell found: the error reached the application once
// and every bracket is closed afterwards.
#include "Application.h"
#include "Controls.h"
#include "Exception.h"

#include <windows.h>

#include <cstddef>
#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// What a raising handler throws: a type of its own, so the application's
// handler tells it from any other error.
struct EHandlerRaised : tvk::Exception {
  EHandlerRaised() : tvk::Exception(L"the program's handler raised") {}
};

// Counts the errors that reach the application's handler for a scope.
class TErrorCount {
public:
  TErrorCount() : FSaved(tvk::Application().OnException) {
    tvk::Application().OnException = [this](tvk::TObject*, const std::exception_ptr& error) {
      ++Count;
      try {
        std::rethrow_exception(error);
      } catch (const EHandlerRaised& e) {
        ++Raised;
        Last = e.what();
      } catch (const std::exception& e) {
        Last = e.what();
      } catch (...) {
        Last = "?";
      }
    };
  }
  ~TErrorCount() { tvk::Application().OnException = std::move(FSaved); }
  TErrorCount(const TErrorCount&) = delete;
  TErrorCount& operator=(const TErrorCount&) = delete;
  int Count = 0;
  int Raised = 0;  // of them, the raising handler's
  std::string Last;

private:
  decltype(tvk::Application().OnException) FSaved;
};

// Collects what a cell found wrong.
struct TChecks {
  std::string Text;
  void operator()(bool ok, const std::string& what) {
    if (!ok) Text += what + "\n";
  }
};

// An event a control raises while it holds a bracket open, by the user's
// action that raises it, with the brackets open then ("update, capture").
template <class TAct>
struct TBracketEntry {
  const char* Event;  // "OnEvent", or "TClass::OnEvent" where classes share a name
  TAct Act;
  const char* Brackets;
};

template <class TAct, std::size_t N>
const TBracketEntry<TAct>* ListedInsideBrackets(const TBracketEntry<TAct> (&list)[N], const std::string& cls,
                                                const std::string& event, TAct act) {
  for (const TBracketEntry<TAct>& entry : list)
    if (entry.Act == act && (event == entry.Event || cls + "::" + event == entry.Event)) return &entry;
  return nullptr;
}

template <class TAct>
const TBracketEntry<TAct>* ListedInsideBrackets(const std::vector<TBracketEntry<TAct>>& list, const std::string& cls,
                                                const std::string& event, TAct act) {
  for (const TBracketEntry<TAct>& entry : list)
    if (entry.Act == act && (event == entry.Event || cls + "::" + event == entry.Event)) return &entry;
  return nullptr;
}

// What a raising cell found, checked: an event raised inside a bracket has an
// entry that names the brackets open then, and one outside any has none; the
// error reached the application's handler once (or, for an action the
// program runs, came back to the program), no other followed, and every
// bracket (StillOpen names those that are not) is closed. Answers whether
// the handler raised at all.
template <class TAct>
bool CheckRaised(TChecks& check, const std::string& raisedInside, const TBracketEntry<TAct>* listed,
                 const TErrorCount& errors, bool atCaller, bool byTheProgram, const std::string& stillOpen) {
  if (raisedInside.empty()) {
    check(!listed, std::string("listed as raised inside (") + (listed ? listed->Brackets : "") +
                       ") but raised outside any bracket");
    return false;
  }
  check(listed, "raised inside (" + raisedInside + ") but has no entry among the events raised inside a bracket");
  if (listed)
    check(raisedInside == listed->Brackets,
          "raised inside (" + raisedInside + ") where its entry says (" + listed->Brackets + ")");
  if (byTheProgram)
    check(atCaller != (errors.Raised == 1), "the error reached neither the program nor the application's handler");
  else
    check(!atCaller && errors.Raised == 1,
          "the error reached the application's handler " + std::to_string(errors.Raised) + " times");
  check(errors.Count == errors.Raised, "another error followed: " + errors.Last);
  check(stillOpen.empty(), "left open: " + stillOpen);
  check(GetCapture() == nullptr, "the mouse is still captured");
  check(tvk::DragObject() == nullptr, "a drag object is left");
  return true;
}

}  // namespace testsupport
