#pragma once
// A paste or a typed character that an edit cuts to its MaxLength keeps whole
// characters and whole line breaks: the user's steps and what they must leave,
// for every edit that cuts at its limit.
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

// A cut at the limit of a multi-line edit never parts a CR LF line break: a
// break without room for both of its units goes whole, pasted by Ctrl+V or
// typed by Enter.
template <class TEdit>
void ExpectACutAtMaxLengthKeepsWholeLineBreaks(TEdit& edit) {
  edit.SetMaxLength(3);
  edit.SetText(L"ab");
  ASSERT_TRUE(TakeKeyboard(edit.Handle()));
  TUserHand hand;
  const struct {
    const char* Way;
    const wchar_t* Pasted;  // none: Enter typed
    const wchar_t* Start;
    const wchar_t* Expected;
  } rows[] = {
      {"pasted, one unit of room", L"\r\nc", L"ab", L"ab"},
      {"pasted, two units of room", L"\r\nc", L"a", L"a\r\n"},
      {"Enter typed, one unit of room", nullptr, L"ab", L"ab"},
      {"Enter typed, two units of room", nullptr, L"a", L"a\r\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Way);
    edit.SetText(row.Start);
    PressKey(VK_END);
    if (row.Pasted) {
      tvk::Clipboard().SetAsText(row.Pasted);
      PressKey('V', {VK_CONTROL});
    } else {
      PressKey(VK_RETURN);
    }
    Settle();
    EXPECT_EQ(row.Expected, edit.Text());
  }
}

}  // namespace testsupport
