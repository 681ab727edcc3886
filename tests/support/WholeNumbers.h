#pragma once
// Whole numbers past 32 bits in a spin cell, through real keys: the editor
// shows each, Enter keeps it, and Up (with the modifiers the host asks for)
// steps from it.
#include "RealInput.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>

namespace testsupport {

// Open puts Number into the cell, opens its editor with the focus in it and
// answers the text the editor shows; Stored answers the cell's text.
inline void CheckWholeNumbersPast32Bits(const std::function<std::wstring(const std::wstring& number)>& open,
                                        const std::function<std::wstring()>& stored,
                                        std::initializer_list<WORD> upModifiers) {
  struct TCase {
    const wchar_t* Number;
    const wchar_t* Stepped;
  } cases[] = {{L"2147483647", L"2147483648"}, {L"2147483648", L"2147483649"}, {L"3000000000", L"3000000001"},
               {L"-3000000000", L"-2999999999"}};
  for (const TCase& c : cases) {
    EXPECT_EQ(c.Number, open(c.Number));
    PressKey(VK_RETURN);
    EXPECT_EQ(c.Number, stored());
    EXPECT_EQ(c.Number, open(c.Number));
    PressKey(VK_UP, upModifiers);
    PressKey(VK_RETURN);
    EXPECT_EQ(c.Stepped, stored());
  }
}

}  // namespace testsupport
