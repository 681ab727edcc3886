#pragma once
// A paste or a typed character that an edit cuts to its MaxLength keeps whole
// characters: the user's steps and what they must leave, for every edit that
// cuts at its limit.
#include "Clipbrd.h"
#include "support/RealInput.h"

#include <gtest/gtest.h>

#include <functional>

namespace testsupport {

// Sets the limit and the text itself; End, Ctrl+V and the typed pair go
// through the system's input queue. An edit that types no character beyond
// the first plane (TypesPairs false) keeps its text as it was.
template <class TEdit>
void ExpectAPasteCutAtMaxLengthKeepsWholePairs(TEdit& edit, bool typesPairs = true) {
  edit.SetMaxLength(4);
  edit.SetText(L"abc");
  ASSERT_TRUE(TakeKeyboard(edit.Handle()));
  TUserHand hand;
  tvk::Clipboard().SetAsText(L"\U0001F600z");
  const struct {
    const char* Way;
    std::function<void()> Insert;
    bool Taken;
  } ways[] = {
      {"pasted", [] { PressKey('V', {VK_CONTROL}); }, true},
      {"typed", [] { TypeText(L"\U0001F600"); }, typesPairs},
  };
  const struct {
    const wchar_t* Start;
    const wchar_t* Expected;
    const char* Room;
  } rows[] = {
      {L"abc", L"abc", "one unit of room: no half of the pair"},
      {L"ab", L"ab\U0001F600", "two units of room: the whole pair"},
  };
  for (const auto& way : ways)
    for (const auto& row : rows) {
      SCOPED_TRACE(testing::Message() << way.Way << ", " << row.Room);
      edit.SetText(row.Start);
      PressKey(VK_END);
      way.Insert();
      Settle();
      EXPECT_EQ(way.Taken ? row.Expected : row.Start, edit.Text());
    }
}

}  // namespace testsupport
