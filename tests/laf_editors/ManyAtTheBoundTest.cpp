// A size multiplied over many items at their bound: a memo's visible lines times a tall line, an
// editor's buttons each as wide as the bound. The count that takes the product past 2^31, and
// beyond: the size only grows with the count, no rectangle inverts, a click on what shows lands,
// and layout and paint end promptly.
#include "EditorsTest.h"
#include "Maths.h"
#include "cxMemo.h"
#include "cxTextEdit.h"
#include "support/RealInput.h"

#include <chrono>
#include <string>
#include <climits>

namespace laf_editors_test {
namespace {

using namespace tvk;

class EditorsManyAtTheBound : public EditorsUnits {
protected:
  void SetUp() override {
    EditorsUnits::SetUp();
    Form = std::make_unique<TForm>(nullptr);
    Form->SetBounds(0, 0, 400, 300);
    Form->Show();
  }
  void TearDown() override {
    Form.reset();
    EditorsUnits::TearDown();
  }
  std::unique_ptr<TForm> Form;
};

// A memo sizes itself to its visible lines: lines of 4096 pixels, as many as take the height past
// 2^31 and up to the count's bound.
TEST_F(EditorsManyAtTheBound, AMemosHeightOnlyGrowsWithItsVisibleLinesUpToTheSizeBound) {
  constexpr int kLineHeight = 4096;
  const int past = int((int64_t(1) << 31) / kLineHeight + 1);
  int before = 0;
  for (int lines : {1, 2, past, kMaxSize}) {
    SCOPED_TRACE(lines);
    const auto start = std::chrono::steady_clock::now();
    auto* memo = CreateComponent<TcxMemo>(Form.get(), false);
    memo->SetParent(Form.get());
    memo->SetBounds(10, 10, 185, 89);
    memo->Style()->Font()->SetHeight(-kLineHeight);
    memo->Properties().SetVisibleLineCount(lines);
    PumpWaiting();
    EXPECT_GE(memo->Height(), before);
    EXPECT_LE(memo->Height(), kMaxSize);
    before = memo->Height();
    const RECT client = memo->ViewInfo().ClientRect;
    EXPECT_GE(client.right, client.left);
    EXPECT_GE(client.bottom, client.top);
    memo->Invalidate();
    UpdateWindow(memo->Handle());
    delete memo;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  }
  EXPECT_EQ(kMaxSize, before) << "the tallest memo stops at the bound";
}

// Buttons as wide as the bound, as many as take their sum past 2^31 and past 2^32, in each view
// style: the editor stays within the bound, and a real click on the middle of the button that
// shows clicks that button.
TEST_F(EditorsManyAtTheBound, AClickOnTheShownButtonOfManyAtTheWidthBoundClicksIt) {
  const struct {
    const char* Name;
    TcxEditButtonsViewStyle Style;
  } styles[] = {{"normal", bvsNormal}, {"buttons only", bvsButtonsOnly}, {"auto width", bvsButtonsAutoWidth}};
  testsupport::TUserHand hand;
  for (const auto& style : styles)
    for (int count : {1, 2049, 4098}) {
      SCOPED_TRACE(std::string(style.Name) + ", " + std::to_string(count) + " buttons");
      const auto start = std::chrono::steady_clock::now();
      auto* edit = CreateComponent<TcxTextEdit>(Form.get(), false);
      edit->SetParent(Form.get());
      edit->SetBounds(10, 10, 300, 24);
      WithinUpdate(edit->Properties(), [&] {
        edit->Properties().SetButtonsViewStyle(style.Style);
        WithinUpdate(edit->Properties().Buttons(), [&] {
          while (edit->Properties().Buttons().Count() < count) edit->Properties().Buttons().Add()->SetWidth(kMaxSize);
        });
      });
      int clicked = -1;
      edit->Properties().OnButtonClick = [&](TObject*, int index) { clicked = index; };
      PumpWaiting();
      EXPECT_LE(edit->Width(), kMaxSize);
      // The button that shows in the form's client area.
      TcxCustomEditViewInfo& info = edit->ViewInfo();
      RECT client{};
      GetClientRect(Form->Handle(), &client);
      int shown = -1;
      RECT part{};
      for (int i = 0; i < info.ButtonCount() && shown < 0; ++i) {
        RECT r = info.Button(i).VisibleBounds;
        OffsetRect(&r, edit->Left(), edit->Top());
        if (IntersectRect(&part, &r, &client) && part.right - part.left > 2) shown = i;
      }
      ASSERT_GE(shown, 0) << "a button shows";
      const int expected = info.Button(shown).ButtonIndex;
      // The hand comes from outside the editor, as a user's does.
      testsupport::MoveMouseTo(Form->ClientToScreen(POINT{client.right - 2, client.bottom - 2}));
      PumpWaiting();
      testsupport::WaitOutDoubleClick();
      testsupport::ClickAt(Form->ClientToScreen(POINT{(part.left + part.right) / 2, (part.top + part.bottom) / 2}));
      PumpWaiting();
      EXPECT_EQ(expected, clicked);
      delete edit;
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    }
}

}  // namespace
}  // namespace laf_editors_test
