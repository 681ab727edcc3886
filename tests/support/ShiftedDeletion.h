#pragma once
// Deleting with Shift really held, as a user typing capitals holds it, on any
// of the self-drawn edits: Backspace still takes the character left of the
// caret, Shift+Delete cuts the selection, and afterwards the selection is
// empty at the caret inside the text; so too after a text set from outside.
#include "Clipbrd.h"
#include "RealInput.h"

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

template <class Edit>
void ExpectEmptySelectionAt(const Edit& edit, int caret) {
  EXPECT_EQ(caret, edit.CaretPos());
  EXPECT_EQ(caret, edit.SelStart());
  EXPECT_EQ(0, edit.SelLength());
  EXPECT_LE(edit.FirstChar(), caret);
}

// Shift is held only while it says so, and let go however the checks end.
template <class Edit>
void ExpectShiftHeldToDeleteAsWithout(Edit& edit) {
  TUserHand hand;
  auto strokes = [](WORD key, int count) {
    for (int i = 0; i < count; ++i) PressKey(key);
  };
  ASSERT_TRUE(TakeKeyboard(edit.Handle()));
  edit.SetText(L"abcdef");
  PressKey(VK_END);
  KeyDown(VK_SHIFT);
  strokes(VK_BACK, 3);
  KeyUp(VK_SHIFT);
  EXPECT_EQ(L"abc", edit.Text());
  ExpectEmptySelectionAt(edit, 3);

  // "world" selected right to left and cut; Backspace then takes the space.
  edit.SetText(L"hello world");
  PressKey(VK_END);
  KeyDown(VK_SHIFT);
  strokes(VK_LEFT, 5);
  ASSERT_EQ(L"world", edit.SelText());
  PressKey(VK_DELETE);
  KeyUp(VK_SHIFT);
  EXPECT_EQ(L"world", tvk::Clipboard().AsText());
  EXPECT_EQ(L"hello ", edit.Text());
  ExpectEmptySelectionAt(edit, 6);
  PressKey(VK_BACK);
  EXPECT_EQ(L"hello", edit.Text());
  ExpectEmptySelectionAt(edit, 5);

  // A shorter text set from outside while Shift is held: the caret at its
  // end, no selection reaching back to where the old one stood.
  KeyDown(VK_SHIFT);
  edit.SetText(L"hi");
  KeyUp(VK_SHIFT);
  EXPECT_EQ(L"", edit.SelText());
  ExpectEmptySelectionAt(edit, 2);
}

}  // namespace testsupport
