// The capture column of the look-and-feel library and its editors
// (support/CaptureColumn.h), which cannot share a unit with the older
// generation's table in tests/dragging: each class that handles a press and
// the moves after it without a part dragged at every length has its run here,
// and the classes of both folders are checked for a row, a drag at every
// length (DragsAtEveryLengthTest.cpp) or a run.
#include "LookAndFeelDrags.h"

#include "cxContainer.h"
#include "cxInnerListBox.h"
#include "cxMemo.h"
#include "cxTextEdit.h"
#include "laf_editors/EditorsTest.h"
#include "support/CaptureColumn.h"
#include "support/DeclaredMembers.h"
#include "support/FolderTests.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace tvk;

namespace cxcontrols_test {
namespace {

using testsupport::EscapeHeld;
using testsupport::MiddleOf;
using testsupport::NewCount;
using testsupport::NextKey;
using testsupport::NoPress;
using testsupport::ReleasedAt;
using testsupport::ReleasedThere;
using testsupport::StateText;
using testsupport::TCaptureRow;
using testsupport::TCaptureSubject;
using testsupport::TEventCount;
using testsupport::Typed;

// A look-and-feel control whose press starts a drag of the library's own drag object.
class TObjectDraggingControl : public TcxControl {
public:
  using TcxControl::TcxControl;
  std::string Ends;  // " dropped" or " not dropped", in order
  int Objects = 0;

protected:
  class TCountedObject : public TcxDragAndDropObject {
  public:
    explicit TCountedObject(TObjectDraggingControl* control) : TcxDragAndDropObject(control), FControl(control) {
      ++FControl->Objects;
    }
    ~TCountedObject() override { --FControl->Objects; }

  protected:
    void DragAndDropEnded(bool accepted) override { FControl->Ends += accepted ? " dropped" : " not dropped"; }

  private:
    TObjectDraggingControl* FControl;
  };
  TcxDragAndDropObject* CreateDragAndDropObject() override { return new TCountedObject(this); }
  bool StartDragAndDrop(POINT) override { return true; }
};

TCaptureSubject DragObjectControl(TForm& form) {
  auto* c = new TObjectDraggingControl(&form);
  c->SetBounds(20, 20, 200, 100);
  c->SetParent(&form);
  c->HandleNeeded();
  testsupport::TakeKeyboard(c->Handle());
  return {c, {10, 10}, {{12, 12}, {60, 20}}, EscapeHeld("Escape while held"), NextKey(VK_SPACE), [c] {
            return StateText("drag ", int(c->DragAndDropState()), " ends", c->Ends, " objects ", c->Objects);
          }};
}

TCaptureSubject Container(TForm& form) {
  auto* c = new TcxContainer(&form);
  c->SetBounds(20, 20, 200, 60);
  c->SetParent(&form);
  c->HandleNeeded();
  testsupport::TakeKeyboard(c->Handle());
  return {c, {10, 10}, {{30, 12}, {60, 20}}, NoPress(), NextKey(VK_SPACE), [c] {
            return StateText("state ", int(c->ViewInfo().ContainerState), " focused ", c->Focused());
          }};
}

// A list of 12 items, the press on the first, dragged down two.
TCaptureSubject InnerListBox(TForm& form) {
  auto* list = new TcxCustomInnerListBox(&form);
  list->SetBounds(20, 20, 150, 200);
  list->SetParent(&form);
  for (int i = 0; i < 12; ++i) list->Items().Add(L"item " + std::to_wstring(i));
  const TEventCount clicks = NewCount();
  list->OnClick = [clicks](TObject*) { ++*clicks; };
  list->HandleNeeded();
  testsupport::TakeKeyboard(list->Handle());
  const POINT third = MiddleOf(list->ItemRect(2));
  return {list,
          MiddleOf(list->ItemRect(0)),
          {MiddleOf(list->ItemRect(1)), third},
          ReleasedAt("the list left sideways, the button let go there", POINT{300, third.y}),
          NextKey(VK_DOWN),
          [list, clicks] { return StateText("item ", list->ItemIndex(), " clicks ", *clicks); }};
}

// The text and selection of a system edit window.
std::string EditWindowState(HWND edit) {
  DWORD from = 0, to = 0;
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  return StateText("text ", GetWindowTextLengthW(edit), " sel ", from, "..", to);
}

// An editor of class E, its inner edit pressed and dragged across its text.
template <class E>
TCaptureSubject InnerEdit(TForm& form, int height) {
  auto* edit = CreateComponent<E>(&form, false);
  edit->SetParent(&form);
  edit->SetBounds(20, 20, 200, height);
  edit->SetText(L"hello world again");
  edit->HandleNeeded();
  TWinControl* inner = edit->InnerControl();
  testsupport::TakeKeyboard(inner->Handle());
  return {inner, {4, 8}, {{30, 8}, {60, 8}}, ReleasedThere("let go where the pointer is"), Typed(L"Z"), [inner] {
            return EditWindowState(inner->Handle());
          }};
}

// The scroll bar's thumb over 0..99 with a page of 10, dragged along.
TCaptureSubject ScrollBarThumb(TForm& form) {
  auto* bar = new TcxScrollBar(&form);
  bar->SetParent(&form);
  bar->SetBounds(20, 20, 200, 17);
  bar->SetScrollParams(0, 99, 0, 10);
  bar->HandleNeeded();
  auto told = std::make_shared<std::string>();
  bar->OnScroll = [told](TObject*, TScrollCode code, int& pos) {
    if (code == scPosition || code == scEndScroll) *told += StateText(" ", int(code), "@", pos);
  };
  testsupport::TakeKeyboard(form.Handle());
  const POINT thumb = MiddleOf(bar->ViewInfo()->ThumbnailRect());
  return {bar,
          thumb,
          {{thumb.x + 20, thumb.y}, {thumb.x + 60, thumb.y}},
          ReleasedThere("let go where the pointer is: its cancel ends the drag where it tracked to"),
          NextKey(VK_SPACE),
          [bar, told] { return StateText("position ", bar->Position(), " told", *told); }};
}

const std::vector<TCaptureRow> kNoDraggedPart = {
    {"TcxContainer", "passes its presses to its inner control", &Container},
};

const std::vector<TCaptureRow> kPointerDrags = {
    {"TcxControl", "the library's drag object, dragged from a press; the middle-button scroll runs a loop of its own",
     &DragObjectControl},
    {"TcxCustomInnerMemo", "text selected by the pointer", [](TForm& f) { return InnerEdit<TcxMemo>(f, 60); }},
    {"TcxCustomInnerTextEdit", "text selected by the pointer", [](TForm& f) { return InnerEdit<TcxTextEdit>(f, 21); }},
    {"TcxCustomInnerListBox", "an item picked under the pointer", &InnerListBox},
};

// The classes whose part is dragged at every length: their capture runs.
const std::vector<TCaptureRow> kDraggedParts = {
    {"TcxScrollBar", "its thumb", &ScrollBarThumb},
};

class CaptureColumn : public laf_editors_test::EditorsUnits,
                      public ::testing::WithParamInterface<testsupport::TCaptureCase> {};

TEST_P(CaptureColumn, AnotherWindowTakingTheMouseEndsThePressAsTheClassesCancelDoes) {
  testsupport::CheckCaptureCase(GetParam());
}

std::vector<testsupport::TCaptureCase> Cases() {
  std::vector<testsupport::TCaptureCase> cases = testsupport::CaptureCases(kNoDraggedPart, kPointerDrags);
  for (const TCaptureRow& row : kDraggedParts) cases.push_back({&row, true});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Classes, CaptureColumn, ::testing::ValuesIn(Cases()), testsupport::CaptureCaseName);

// Each class of the look-and-feel library and its editors that handles a
// press and the moves after it, or answers the pointer's hit test, has a
// row: a part dragged at every length, with its capture run, or a run here.
TEST(LookAndFeelDraggableParts, EachClassThatDragsWithThePointerHasARow) {
  const std::filesystem::path root = testsupport::SourceRoot(TVK_TEST_GROUP_DIR);
  const std::set<std::string> tracking =
      testsupport::ClassesTrackingThePointer(root, {"lookandfeel", "lookandfeel_editors"});
  ASSERT_TRUE(tracking.count("TcxScrollBar")) << "the reading finds the classes it is meant to";
  std::set<std::string> runs, covered;
  for (const TCaptureRow& row : kDraggedParts) runs.insert(row.Class);
  for (const std::string& cls : DraggedAtEveryLength()) {
    EXPECT_TRUE(runs.count(cls)) << cls << "'s part is dragged at every length and has no capture run";
    covered.insert(cls);
  }
  for (const auto* rows : {&kNoDraggedPart, &kPointerDrags})
    for (const TCaptureRow& row : *rows) covered.insert(row.Class);
  testsupport::ExpectARowForEachTrackingClass(tracking, covered);
}

}  // namespace
}  // namespace cxcontrols_test
