#pragma once
// Whole numbers across the 64-bit range in a spin cell, through real keys: the
// editor shows each with its own digits, Enter keeps it, and Up or Down (with
// the modifiers the host asks for) steps from it; a step past either end of
// the range leaves it. No error reaches the application on the way.
#include "Application.h"
#include "ApplicationErrors.h"
#include "ErrorText.h"
#include "RealInput.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

namespace testsupport {

// Open puts Number into the cell, opens its editor with the focus in it and
// answers the text the editor shows; Stored answers the cell's text.
inline void CheckWholeNumbersAcross64Bits(const std::function<std::wstring(const std::wstring& number)>& open,
                                          const std::function<std::wstring()>& stored,
                                          std::initializer_list<WORD> stepModifiers) {
  TApplicationErrors errors;
  struct TCase {
    const wchar_t* Number;
    WORD Step;
    const wchar_t* Stepped;
  } cases[] = {{L"2147483647", VK_UP, L"2147483648"},
               {L"2147483648", VK_UP, L"2147483649"},
               {L"3000000000", VK_UP, L"3000000001"},
               {L"-3000000000", VK_UP, L"-2999999999"},
               {L"1000000000000001", VK_UP, L"1000000000000002"},
               {L"9007199254740993", VK_UP, L"9007199254740994"},
               {L"9007199254740993", VK_DOWN, L"9007199254740992"},
               {L"9223372036854775806", VK_UP, L"9223372036854775807"},
               {L"-9223372036854775807", VK_UP, L"-9223372036854775806"},
               {L"9223372036854775807", VK_UP, L"9223372036854775807"},
               {L"-9223372036854775808", VK_DOWN, L"-9223372036854775808"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "number " << c.Number << (c.Step == VK_UP ? ", up" : ", down"));
    // The editor opens on the number without raising.
    auto opened = [&] {
      std::wstring shown;
      EXPECT_EQ(L"(no error)", ErrorText([&] { shown = open(c.Number); }));
      return shown;
    };
    EXPECT_EQ(c.Number, opened());
    PressKey(VK_RETURN);
    EXPECT_EQ(c.Number, stored());
    EXPECT_EQ(c.Number, opened());
    PressKey(c.Step, stepModifiers);
    PressKey(VK_RETURN);
    EXPECT_EQ(c.Stepped, stored());
    EXPECT_EQ(0, errors.Take());
  }
}

}  // namespace testsupport
