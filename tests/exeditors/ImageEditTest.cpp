// The image editor: cells of pictures and descriptions, type-ahead, stepping and the drop-down list.
#include "support/VariantValues.h"
#include "ExEditorsTest.h"
#include "Panels.h"
#include "StdCtrls.h"
#include "XPDXCombos.h"
#include "dxBlobEdit.h"
#include "dxImageEdit.h"
#include "dxMRUEdit.h"
#include "dxPopupEdit.h"
#include "dxPopupEdits.h"
#include "support/PumpUntil.h"
#include "support/RealInput.h"
#include "support/TimedScript.h"

#include <climits>
#include <functional>

using namespace tvk;
namespace exeditors_test {
using namespace inplace_test;

namespace {

constexpr COLORREF kPictureColors[] = {RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200)};

void SetStrings(TStrings& strings, std::initializer_list<const wchar_t*> texts) {
  strings.Clear();
  for (const wchar_t* t : texts) strings.Add(t);
}

struct ImageEdits : HostFixture {
  TImageList* Images = nullptr;
  TdxInplaceImageEdit* Edit = nullptr;

  void SetUp() override {
    HostFixture::SetUp();
    FailOnException();
    Images = new TImageList(Form.get());
    Images->SetSize(16, 16);
    for (COLORREF c : kPictureColors) {
      TBitmap picture;
      MakeBitmap(picture, 16, 16, static_cast<TColor>(c));
      Images->AddMasked(picture, clFuchsia);
    }
    Edit = new TdxInplaceImageEdit(Host);
    Edit->SetParent(Host);
    Edit->SetImages(Images);
    SetStrings(Edit->Values(), {L"1", L"2", L"3"});
    SetStrings(Edit->Descriptions(), {L"One", L"Two"});
    Host->Editor = Edit;
    Host->Cells = {L"1", L"2", L"3", L"9"};
    Host->CellHeight = 20;
    Form->Show();
  }
  void TearDown() override { tvk::Application().OnException = nullptr; }
  // A cell of Value painted without a window, 100 x 20.
  void PaintCell(TBitmap& canvas, const WideString& value) {
    MakeBitmap(canvas, 100, 20, clWhite);
    auto vd = Edit->CreateViewData(false);
    vd->ViewBounds = RECT{0, 0, 100, 20};
    vd->Data = value;
    vd->Enabled = true;
    vd->Transparent = false;
    vd->Brush = GetSysColorBrush(COLOR_WINDOW);
    vd->BkColor = GetSysColor(COLOR_WINDOW);
    RECT r{0, 0, 100, 20};
    Edit->EditClass().DrawClientArea(canvas.Canvas().Handle(), r, *vd, false);
  }
};

}  // namespace

TEST(ImageEditClass, ViewIndexesFollowTheValuesAndThePictureIndexes) {
  TStringList values, descriptions, indexes;
  SetStrings(values, {L"1", L"2", L"3"});
  SetStrings(descriptions, {L"One", L"Two"});
  SetStrings(indexes, {L"5", L"x"});
  struct Case {
    const wchar_t* Value;
    bool DefaultImages;
    int Image, Desc;
  } const cases[] = {{L"3", true, 2, -1}, {L"2", true, 1, 1}, {L"2", false, -1, 1},
                     {L"1", false, 5, 0}, {L"3", false, 2, -1}, {L"9", true, -1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << UTF8Encode(c.Value) << " default " << c.DefaultImages);
    int image = 0, desc = 0;
    TdxInplaceImageEditClass::CalcViewIndexes(c.Value, &indexes, &descriptions, &values, c.DefaultImages, image,
                                              desc);
    EXPECT_EQ(c.Image, image);
    EXPECT_EQ(c.Desc, desc);
  }
}

TEST_F(ImageEdits, ACellPaintsItsPictureAndItsDescriptionOrOwnText) {
  struct Case {
    const wchar_t* Value;
    int Picture;  // -1: none
  } const cases[] = {{L"2", 1}, {L"3", 2}, {L"9", -1}};
  TBitmap withText;
  for (const Case& c : cases) {
    SCOPED_TRACE(UTF8Encode(c.Value));
    TBitmap canvas;
    PaintCell(canvas, c.Value);
    const COLORREF picture = Pixel(canvas, 8, 10);
    if (c.Picture >= 0)
      EXPECT_EQ(kPictureColors[c.Picture], picture);
    else
      EXPECT_EQ(GetSysColor(COLOR_WINDOW), picture);
    EXPECT_TRUE(HasInk(canvas, RECT{17, 0, 100, 20}, GetSysColor(COLOR_WINDOW)));  // text beside the picture
  }
  // "Two" is wider than "2": the description is what the cell shows.
  TBitmap two, three;
  PaintCell(two, L"2");
  PaintCell(three, L"3");
  auto rightmostInk = [](TBitmap& b) {
    for (int x = 99; x > 16; --x)
      for (int y = 0; y < 20; ++y)
        if (Pixel(b, x, y) != GetSysColor(COLOR_WINDOW)) return x;
    return 0;
  };
  EXPECT_GT(rightmostInk(two), rightmostInk(three) + 4);
  // Without descriptions the picture stands centred and no text is drawn.
  Edit->SetShowDescription(false);
  TBitmap centred;
  PaintCell(centred, L"2");
  EXPECT_EQ(kPictureColors[1], Pixel(centred, 50, 10));
  EXPECT_FALSE(HasInk(centred, RECT{0, 0, 40, 20}, GetSysColor(COLOR_WINDOW)));
  EXPECT_GE(Edit->EditClass().GetMinHeight(*Edit->CreateViewData(false)), 16);
}

TEST_F(ImageEdits, TypeAheadWrapsAndNeverReadsPastEitherList) {
  SetStrings(Edit->Descriptions(), {L"One", L"Two", L"Three"});
  struct Case {
    std::vector<const wchar_t*> Values;
    const wchar_t* Start;
    wchar_t Typed;
    const wchar_t* After;
  } const cases[] = {
      {{L"1", L"2", L"3"}, L"2", L't', L"3"},  // after the current value
      {{L"1", L"2", L"3"}, L"3", L'T', L"2"},  // wraps round
      {{L"1", L"2"}, L"2", L't', L"2"},        // "Three" has no value: only "Two" matches
      {{L"1", L"2"}, L"1", L't', L"2"},
      {{L"1", L"2", L"3", L"4", L"5"}, L"5", L'o', L"1"},  // the current value beyond the descriptions
      {{L"1", L"2", L"3"}, L"1", L'x', L"1"},
  };
  testsupport::TUserHand hand;
  Host->EditCell(0);
  ASSERT_TRUE(testsupport::TakeKeyboard(Edit->Handle()));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << UTF8Encode(c.Start) << " typed " << static_cast<char>(c.Typed));
    Edit->Values().Clear();
    for (const wchar_t* v : c.Values) Edit->Values().Add(v);
    Edit->SetEditValue(c.Start);
    testsupport::TypeText(std::wstring(1, c.Typed));
    EXPECT_EQ(c.After, Edit->GetEditValue());
  }
  SetStrings(Edit->Descriptions(), {L"", L"Two"});
  SetStrings(Edit->Values(), {L"1", L"2"});
  Edit->SetEditValue(L"2");
  testsupport::TypeText(L"x");  // an empty description never matches
  EXPECT_EQ(L"2", Edit->GetEditValue());
}

TEST_F(ImageEdits, ACharacterTheHostRefusesSelectsNothing) {
  testsupport::TUserHand hand;
  Host->EditCell(0);
  ASSERT_TRUE(testsupport::TakeKeyboard(Edit->Handle()));
  Host->AcceptKey = false;
  testsupport::TypeText(L"t");
  EXPECT_EQ(L"1", Edit->GetEditValue());
  Host->AcceptKey = true;
  testsupport::TypeText(L"t");
  EXPECT_EQ(L"2", Edit->GetEditValue()) << "the same character, let through, does";
}

TEST_F(ImageEdits, IncrementalKeysStepThroughTheValuesAndStopAtTheEnds) {
  Edit->Values().Clear();
  for (int i = 0; i < 10; ++i) Edit->Values().Add(std::to_wstring(i));
  Edit->FIncremental = true;
  testsupport::TUserHand hand;
  Host->EditCell(0);
  ASSERT_TRUE(testsupport::TakeKeyboard(Edit->Handle()));
  Edit->SetEditValue(L"0");
  struct Step {
    WORD Key;
    const wchar_t* After;
  } const steps[] = {{VK_NEXT, L"6"}, {VK_NEXT, L"9"}, {VK_UP, L"8"}, {VK_HOME, L"0"},
                     {VK_LEFT, L"0"}, {VK_END, L"9"}, {VK_PRIOR, L"3"}, {VK_RIGHT, L"4"}};
  for (const Step& s : steps) {
    testsupport::PressKey(s.Key);
    EXPECT_EQ(s.After, Edit->GetEditValue()) << "key " << s.Key;
  }
  EXPECT_TRUE(Host->NeighbourMoves.empty());
  EXPECT_TRUE(Host->KeysDown.empty() || Host->KeysDown.back() != VK_NEXT);
  Edit->FIncremental = false;
  testsupport::PressKey(VK_RIGHT);
  EXPECT_EQ(std::vector<bool>{false}, Host->NeighbourMoves);
  RECT shown{};
  GetWindowRect(Edit->Handle(), &shown);
  testsupport::MoveMouseTo(POINT{(shown.left + shown.right) / 2, (shown.top + shown.bottom) / 2});
  testsupport::TurnWheel(-1);
  EXPECT_EQ(L"5", Edit->GetEditValue());
}

// A page of rows at either end of the whole-number range still steps to the
// end it points at; the keys come through the system's queue.
TEST_F(ImageEdits, APageOfTheLargestRowCountsStopsAtTheEnds) {
  Edit->Values().Clear();
  for (int i = 0; i < 10; ++i) Edit->Values().Add(std::to_wstring(i));
  Edit->FIncremental = true;
  Host->EditCell(0);
  ASSERT_TRUE(testsupport::TakeKeyboard(Edit->Handle()));
  struct Step {
    int Rows;
    WORD Key;
    const wchar_t* After;
  } const steps[] = {{INT_MAX, VK_NEXT, L"9"}, {INT_MAX, VK_PRIOR, L"0"}, {INT_MIN, VK_PRIOR, L"9"},
                     {INT_MIN, VK_NEXT, L"0"}, {INT_MAX - 1, VK_NEXT, L"9"}};
  for (const Step& s : steps) {
    Edit->FDropDownRows = s.Rows;
    Edit->SetEditValue(L"4");
    testsupport::PressKey(s.Key);
    EXPECT_EQ(Variant(WideString(s.After)), Edit->GetEditValue()) << s.Rows << " rows, key " << s.Key;
  }
}

TEST_F(ImageEdits, TheListIsAsHighAsItsItemsAndTakesTheChosenValue) {
  testsupport::TUserHand hand;
  Host->EditCell(1);
  ASSERT_TRUE(testsupport::TakeKeyboard(Edit->Handle()));
  Edit->DropDown();
  ASSERT_TRUE(Edit->ListVisible());
  TdxPopupImageListBox& list = Edit->PopupListBox();
  RECT client{};
  GetClientRect(list.Handle(), &client);
  EXPECT_EQ(3 * list.RealItemHeight(), client.bottom);  // 3 values, 7 rows
  EXPECT_EQ(1, list.ItemIndex());
  EXPECT_EQ(2, ObjectPictureIndex(list.Items().Objects(2)));  // by position
  EXPECT_EQ(L"One", list.Items()[0]);
  EXPECT_TRUE(list.Items()[2].empty());  // no description
  EXPECT_TRUE(IsWindowVisible(list.Handle()));
  EXPECT_NE(GetFocus(), list.Handle());
  EXPECT_EQ(GetFocus(), Edit->Handle());
  testsupport::PressKey(VK_DOWN);  // reaches the list
  EXPECT_EQ(2, list.ItemIndex());
  testsupport::PressKey(VK_RETURN);
  EXPECT_FALSE(Edit->ListVisible());
  EXPECT_FALSE(IsWindowVisible(list.Handle()));
  EXPECT_EQ(L"3", Edit->GetEditValue());
  EXPECT_TRUE(Edit->GetEditModified());

  // A value outside Values opens the list with nothing selected.
  Host->CloseEditor();
  Host->EditCell(3);
  Edit->DropDown();
  EXPECT_EQ(-1, list.ItemIndex());
  Edit->CloseUp(false);
  EXPECT_EQ(L"9", Edit->GetEditValue());
}

// The user clicks the editor (which opens its list) while a handler of the
// opening closes the editor, as its host ending the edit does, perhaps to edit
// the next cell with it (the editor's own OnDropDown, or its column's
// OnEditButtonClick), or closes the list again: no list opens, so the user's
// pick in it lands in no other cell.
TEST_F(ImageEdits, AnOpeningWhoseHandlerClosesTheEditorOrItsListShowsNoList) {
  testsupport::TUserHand hand;
  struct Case {
    const char* Name;
    TNotifyEvent TdxInplaceDropDownEdit::*Event;
    bool NextCell;  // the handler goes on to edit the next cell
    bool CloseUp;   // the handler sets DroppedDown false instead
  } const cases[] = {
      {"OnDropDown closes the editor", &TdxInplaceDropDownEdit::FOnDropDown, false, false},
      {"OnDropDown edits the next cell", &TdxInplaceDropDownEdit::FOnDropDown, true, false},
      {"OnEditButtonClick edits the next cell", &TdxInplaceDropDownEdit::FOnEditButtonClick, true, false},
      {"OnDropDown sets DroppedDown false", &TdxInplaceDropDownEdit::FOnDropDown, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Host->Cells = {L"1", L"2", L"3", L"9"};
    Host->EditCell(0);
    ASSERT_TRUE(testsupport::TakeKeyboard(Edit->Handle()));
    Edit->*c.Event = [this, &c](TObject*) {
      if (c.CloseUp) return Edit->SetDroppedDown(false);
      Host->CloseEditor();
      if (c.NextCell) Host->EditCell(1);
    };
    testsupport::WaitOutDoubleClick();
    testsupport::ClickAt(Edit->ClientToScreen(POINT{Edit->Width() / 3, Edit->Height() / 2}));
    PumpMessages();
    TdxPopupImageListBox& list = Edit->PopupListBox();
    const bool shows = list.HandleAllocated() && IsWindowVisible(list.Handle());
    EXPECT_FALSE(shows) << "no list opens";
    EXPECT_FALSE(Edit->ListVisible());
    if (shows) {
      // The user picks the third value where the list shows.
      const RECT item = list.ItemRect(2);
      testsupport::ClickAt(list.ClientToScreen(POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2}));
    }
    Edit->*c.Event = nullptr;
    if (Host->EditingCell >= 0) Host->CloseEditor();
    EXPECT_EQ(L"2", Host->Cells[1]) << "the next cell keeps its value";
  }
}


namespace {

// An editor over the cells 1, 2 and 3 of the tests' host, with what closes
// it up and what the user does to pick the third value.
struct CloseUpEditor {
  const char* Name;
  std::function<TdxInplaceEdit*(tvk_test::TCellHost*)> Make;
  // Hangs Handler on the event the closing raises before the pick applies.
  std::function<void(TdxInplaceEdit&, std::function<void()>)> Hook;
  // The user's hand: opens the editor's pop-up and picks the third value.
  std::function<void(TdxInplaceEdit&)> Pick;
  // The editor's text follows the list's selection while it is open.
  bool TextFollowsList = false;
};

template <class T>
T* MakeOn(tvk_test::TCellHost* host) {
  auto* edit = new T(host);
  edit->SetParent(host);
  return edit;
}

// The list an editor picks its values from; a list editor made on the host holds 1, 2 and 3.
TStrings& ValueList(TdxInplaceImageEdit& edit) { return edit.Values(); }
template <class T>
TStrings& ValueList(T& edit) {
  return edit.Items();
}
template <class T>
TdxInplaceEdit* MakeListEditor(tvk_test::TCellHost* host) {
  T* edit = MakeOn<T>(host);
  SetStrings(ValueList(*edit), {L"1", L"2", L"3"});
  return edit;
}

void HookDropDownCloseUp(TdxInplaceEdit& edit, std::function<void()> handler) {
  static_cast<TdxInplaceDropDownEdit&>(edit).FOnCloseUp = [handler](TObject*, WideString&, bool&) { handler(); };
}

// F4 opens the list; the arrows reach it and Enter takes the third value.
void PickThirdByKeys(TdxInplaceEdit& edit) {
  ASSERT_TRUE(testsupport::TakeKeyboard(edit.Handle()));
  testsupport::PressKey(VK_F4);
  for (WORD key : {VK_DOWN, VK_DOWN, VK_RETURN}) testsupport::PressKey(key);
}

struct CloseUps : HostFixture {
  void SetUp() override {
    HostFixture::SetUp();
    FailOnException();
    Host->Cells = {L"1", L"2", L"3", L"9"};
    Form->Show();
  }
  void TearDown() override { tvk::Application().OnException = nullptr; }
};

}  // namespace

// The user picks the third value as a handler of the closing closes the
// editor, as its host ending the edit does, perhaps to edit the next cell
// with it (the editor's own OnCloseUp, or what its column or row hangs
// there): the pick lands in no cell and leaves no editor modified.
TEST_F(CloseUps, APickWhoseClosingHandlerClosesTheEditorOrEditsTheNextCellLandsNowhere) {
  testsupport::TUserHand hand;
  TPanel* control = new TPanel(Form.get());
  control->SetParent(Form.get());
  control->SetBounds(150, 10, 120, 60);
  auto* ok = new TButton(control);
  ok->SetParent(control);
  ok->SetBounds(10, 10, 80, 24);
  ok->SetModalResult(mrOk);
  const CloseUpEditor editors[] = {
      {"image", MakeListEditor<TdxInplaceImageEdit>, HookDropDownCloseUp, PickThirdByKeys},
      {"pick", MakeListEditor<TdxInplacePickEdit>, HookDropDownCloseUp, PickThirdByKeys},
      {"most recently used", MakeListEditor<TdxInplaceMRUEdit>, HookDropDownCloseUp, PickThirdByKeys},
      {"pop-up form",
       [control](tvk_test::TCellHost* host) {
         auto* edit = MakeOn<TdxInplacePopupEdit>(host);
         edit->SetPopupControl(control);
         return edit;
       },
       [](TdxInplaceEdit& edit, std::function<void()> handler) {
         static_cast<TdxInplacePopupEdit&>(edit).FOnCloseUp = [handler](TObject*, WideString& text, bool&) {
           text = L"3";  // what the program read from its control
           handler();
         };
       },
       [ok](TdxInplaceEdit& edit) {
         auto& popup = static_cast<TdxInplacePopupEdit&>(edit);
         ASSERT_TRUE(testsupport::TakeKeyboard(edit.Handle()));
         testsupport::TTimedScript script({
             {"OK", [&popup] { return popup.PopupForm() && popup.PopupForm()->Visible(); },
              [ok] { testsupport::ClickAt(ok->ClientToScreen(POINT{ok->Width() / 2, ok->Height() / 2})); }},
         });
         script.OnGiveUp = [&popup] {
           if (popup.PopupForm()) popup.PopupForm()->ClosePopup(false);
         };
         testsupport::PressKey(VK_F4);
         testsupport::PumpUntil([&] { return script.Done() && !popup.PopupForm()->Visible(); });
       }},
      {"blob",
       [](tvk_test::TCellHost* host) { return MakeOn<TdxInplaceBlobEdit>(host); },
       [](TdxInplaceEdit& edit, std::function<void()> handler) {
         static_cast<TdxInplaceBlobEdit&>(edit).FOnSavePopupSize = [handler](TObject*) { handler(); };
       },
       [](TdxInplaceEdit& edit) {
         auto& blob = static_cast<TdxInplaceBlobEdit&>(edit);
         ASSERT_TRUE(testsupport::TakeKeyboard(edit.Handle()));
         testsupport::PressKey(VK_F4);
         ASSERT_TRUE(blob.Popup() && blob.Popup()->HandleAllocated());
         ASSERT_TRUE(testsupport::TakeKeyboard(blob.Popup()->Handle()));
         testsupport::TypeText(L"3");
         testsupport::PressKey(VK_RETURN, {VK_CONTROL});  // OK
       }},
      {"Unicode combo", MakeListEditor<TXPDXCombobox>,
       [](TdxInplaceEdit& edit, std::function<void()> handler) {
         static_cast<TXPDXCombobox&>(edit).OnCloseUp = [handler](TObject*) { handler(); };
       },
       [](TdxInplaceEdit& edit) {
         ASSERT_TRUE(testsupport::TakeKeyboard(edit.Handle()));
         testsupport::PressKey(VK_DOWN, {VK_MENU});
         TXPDXPopupListBox& list = static_cast<TXPDXCombobox&>(edit).PopupListBox();
         ASSERT_TRUE(list.HandleAllocated() && IsWindowVisible(list.Handle()));
         const RECT item = list.ItemRect(2);
         testsupport::ClickAt(list.ClientToScreen(POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2}));
       },
       true},
  };
  for (const CloseUpEditor& e : editors) {
    for (const bool nextCell : {false, true}) {
      SCOPED_TRACE(testing::Message() << e.Name << (nextCell ? ": edits the next cell" : ": closes the editor"));
      Host->Cells = {L"1", L"2", L"3", L"9"};
      TdxInplaceEdit* edit = e.Make(Host);
      Host->Editor = edit;
      Host->EditCell(0);
      int closings = 0;
      e.Hook(*edit, [this, nextCell, &closings] {
        ++closings;
        Host->CloseEditor();
        if (nextCell) Host->EditCell(1);
      });
      testsupport::WaitOutDoubleClick();
      e.Pick(*edit);
      PumpMessages();
      EXPECT_EQ(1, closings) << "the closing raised its event";
      if (e.TextFollowsList && !nextCell)
        EXPECT_EQ(L"3", VarToStr(Host->Cells[0])) << "the host closing the editor took the text the list showed";
      else
        EXPECT_FALSE(edit->GetEditModified()) << "no editor is left modified";
      EXPECT_EQ(L"2", VarToStr(Host->Cells[1]));
      e.Hook(*edit, [] {});
      if (Host->EditingCell >= 0) Host->CloseEditor();
      EXPECT_EQ(L"2", VarToStr(Host->Cells[1])) << "the next cell keeps its value";
      Host->Editor = nullptr;
      delete edit;
    }
  }
}

}  // namespace exeditors_test
