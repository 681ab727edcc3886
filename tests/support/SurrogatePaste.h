#pragma once
// A paste that an edit cuts to its MaxLength keeps whole characters: the
// user's steps and what they must leave, for every edit that cuts a paste.
#include "Clipbrd.h"
#include "support/RealInput.h"

#include <gtest/gtest.h>

namespace testsupport {

// Sets the limit and the text itself; End and Ctrl+V are typed for real.
template <class TEdit>
void ExpectAPasteCutAtMaxLengthKeepsWholePairs(TEdit& edit) {
  edit.SetMaxLength(4);
  edit.SetText(L"abc");
  ASSERT_TRUE(TakeKeyboard(edit.Handle()));
  TUserHand hand;
  PressKey(VK_END);
  tvk::Clipboard().SetAsText(L"\U0001F600z");
  PressKey('V', {VK_CONTROL});
  Settle();
  EXPECT_EQ(L"abc", edit.Text()) << "one unit of room: no half of the pair";
  edit.SetText(L"ab");
  PressKey(VK_END);
  PressKey('V', {VK_CONTROL});
  Settle();
  EXPECT_EQ(L"ab\U0001F600", edit.Text()) << "two units of room: the whole pair";
}

}  // namespace testsupport
