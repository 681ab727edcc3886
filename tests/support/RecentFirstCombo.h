#pragma once
// A program's combo kept recent-first by its OnChange (the item the user
// chose moves to the top), and what the user must end with: the item chosen,
// each change heard once, no item lost or written over.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace testsupport {

// Hangs the recent-first OnChange on Combo; Heard gets each text it is told.
template <class C>
void KeepRecentFirst(C& combo, std::vector<std::wstring>& heard) {
  combo.OnChange = [&combo, &heard](tvk::TObject*) {
    const tvk::WideString text = combo.UnicodeText();
    heard.push_back(text);
    tvk::TStrings& items = combo.Items();
    if (const int at = items.IndexOf(text); at > 0) {
      items.Delete(at);
      items.Insert(0, text);
    }
  };
}

// After the user's choice (Clicked: a click on "three"; else keys) in a combo
// of "one" to "four".
template <class C>
void ExpectTheChoiceKept(C& combo, const std::vector<std::wstring>& heard, bool clicked) {
  combo.OnChange = nullptr;
  EXPECT_FALSE(combo.DroppedDown());
  if (clicked) {
    EXPECT_EQ((std::vector<std::wstring>{L"three"}), heard);
  }
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.back(), combo.UnicodeText()) << "the last item chosen";
  EXPECT_EQ(heard.back(), combo.Items().Get(0));
  for (std::size_t i = 1; i < heard.size(); ++i) EXPECT_NE(heard[i - 1], heard[i]) << "a change heard twice";
  std::vector<std::wstring> items;
  for (int i = 0; i < combo.Items().Count(); ++i) items.push_back(combo.Items().Get(i));
  std::sort(items.begin(), items.end());
  EXPECT_EQ((std::vector<std::wstring>{L"four", L"one", L"three", L"two"}), items);
}

}  // namespace testsupport
