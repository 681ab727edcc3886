// The library calls every stored handler (a program's event handler, a hook,
// a callback it keeps) through CallHandler, which holds a copy until the call
// returns: a handler that clears or replaces its own event keeps its captures
// while it runs. The build lists every other call in the library's folders
// (tools/gen_handler_calls.py), and the same listing of a sample shows what it
// finds and what it passes over.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace classlib_test {
namespace {

struct THandlerCall {
  std::string_view File;
  int Line;
  std::string_view Name;
};

const std::vector<THandlerCall> kLibraryCalls = {
#include "HandlerCalls_Library.inc"
};

const std::vector<THandlerCall> kSampleCalls = {
#include "HandlerCalls_Sample.inc"
};

std::string Listed(const std::vector<THandlerCall>& calls) {
  std::string text;
  for (const THandlerCall& call : calls)
    text += std::string(call.File) + ":" + std::to_string(call.Line) + ": " + std::string(call.Name) + "\n";
  return text;
}

TEST(HandlerCalls, TheLibraryCallsEveryStoredHandlerThroughACopy) {
  EXPECT_EQ("", Listed(kLibraryCalls)) << "stored handlers called directly rather than through CallHandler";
}

// The sample's direct calls, by line: a member plainly and through an object,
// an aliased type, a static member, a global, a local reference and an event
// passed by reference. Passed over: CallHandler, a copy of its own, a
// callable argument, another class's method of the same name, a text and the
// declarations.
TEST(HandlerCalls, TheListingFindsTheSamplesDirectCallsAndNoLookAlikes) {
  std::vector<std::pair<int, std::string_view>> found;
  for (const THandlerCall& call : kSampleCalls) found.emplace_back(call.Line, call.Name);
  const std::vector<std::pair<int, std::string_view>> expected = {
      {31, "OnClick"}, {35, "OnAnyClick"}, {39, "FOnChange"}, {42, "gHook"},
      {44, "held"},    {49, "AEvent"},     {57, "OnClick"},
  };
  EXPECT_EQ(expected, found);
}

}  // namespace
}  // namespace classlib_test
