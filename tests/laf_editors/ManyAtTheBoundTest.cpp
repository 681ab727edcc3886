// A size multiplied over many items at their bound: a memo's visible lines times a tall line, an
// editor's buttons each as wide as the bound. The count that takes the product past 2^31, and
// beyond: the size only grows with the count, no rectangle inverts, a click on what shows lands,
// and layout and paint draw about what an ordinary editor draws.
#include "EditorsTest.h"
#include "Maths.h"
#include "cxMemo.h"
#include "cxTextEdit.h"
#include "paintbounds/PaintBounds.h"
#include "support/RealInput.h"

#include <cstdint>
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
// 2^31 and up to the count's bound. Its layout and paint draw about what a memo of the default font
// and lines draws: the form shows no more of it.
TEST_F(EditorsManyAtTheBound, AMemosHeightOnlyGrowsWithItsVisibleLinesUpToTheSizeBound) {
  constexpr int kLineHeight = 4096;
  const int past = int((int64_t(1) << 31) / kLineHeight + 1);
  paintbounds_test::TDrawingCount drawing;
  // A memo's making, layout, paint and freeing; 0 lines keeps the default font and lines.
  const auto memoOf = [&](int lines) {
    auto* memo = CreateComponent<TcxMemo>(Form.get(), false);
    memo->SetParent(Form.get());
    memo->SetBounds(10, 10, 185, 89);
    if (lines > 0) {
      memo->Style()->Font()->SetHeight(-kLineHeight);
      memo->Properties().SetVisibleLineCount(lines);
    }
    PumpWaiting();
    const int height = memo->Height();
    const RECT client = memo->ViewInfo().ClientRect;
    EXPECT_GE(client.right, client.left);
    EXPECT_GE(client.bottom, client.top);
    memo->Invalidate();
    UpdateWindow(memo->Handle());
    delete memo;
    return height;
  };
  drawing.Take();
  memoOf(0);
  const paintbounds_test::TDrawingWork ordinary = drawing.Take();
  int before = 0;
  for (int lines : {1, 2, past, kMaxSize}) {
    SCOPED_TRACE(lines);
    const int height = memoOf(lines);
    EXPECT_GE(height, before);
    EXPECT_LE(height, kMaxSize);
    before = height;
    const paintbounds_test::TDrawingWork work = drawing.Take();
    EXPECT_TRUE(paintbounds_test::WorkWithinBound(work, ordinary))
        << paintbounds_test::WorkText(work) << " against " << paintbounds_test::WorkText(ordinary);
  }
  EXPECT_EQ(kMaxSize, before) << "the tallest memo stops at the bound";
}

// Buttons as wide as the bound, as many as take their sum past 2^31 and past 2^32, in each view
// style: the editor stays within the bound, a real click on the middle of the button that shows
// clicks that button, and the editor draws about what one with a button of the default width draws
// for the same steps (the buttons that do not show are not drawn).
TEST_F(EditorsManyAtTheBound, AClickOnTheShownButtonOfManyAtTheWidthBoundClicksIt) {
  const struct {
    const char* Name;
    TcxEditButtonsViewStyle Style;
  } styles[] = {{"normal", bvsNormal}, {"buttons only", bvsButtonsOnly}, {"auto width", bvsButtonsAutoWidth}};
  testsupport::TUserHand hand;
  paintbounds_test::TDrawingCount drawing;
  // An editor of Count buttons of Width (0: the default) made, clicked on the button that shows
  // and freed.
  const auto clickRun = [&](TcxEditButtonsViewStyle viewStyle, int count, int width) {
    auto* edit = CreateComponent<TcxTextEdit>(Form.get(), false);
    edit->SetParent(Form.get());
    edit->SetBounds(10, 10, 300, 24);
    WithinUpdate(edit->Properties(), [&] {
      edit->Properties().SetButtonsViewStyle(viewStyle);
      WithinUpdate(edit->Properties().Buttons(), [&] {
        while (edit->Properties().Buttons().Count() < count) {
          TcxEditButton* button = edit->Properties().Buttons().Add();
          if (width > 0) button->SetWidth(width);
        }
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
    EXPECT_GE(shown, 0) << "a button shows";
    if (shown >= 0) {
      const int expected = info.Button(shown).ButtonIndex;
      // The hand comes from outside the editor, as a user's does.
      testsupport::MoveMouseTo(Form->ClientToScreen(POINT{client.right - 2, client.bottom - 2}));
      PumpWaiting();
      testsupport::WaitOutDoubleClick();
      testsupport::ClickAt(Form->ClientToScreen(POINT{(part.left + part.right) / 2, (part.top + part.bottom) / 2}));
      PumpWaiting();
      EXPECT_EQ(expected, clicked);
    }
    delete edit;
  };
  for (const auto& style : styles) {
    SCOPED_TRACE(style.Name);
    drawing.Take();
    clickRun(style.Style, 1, 0);
    const paintbounds_test::TDrawingWork ordinary = drawing.Take();
    for (int count : {1, 2049, 4098}) {
      SCOPED_TRACE(std::to_string(count) + " buttons");
      clickRun(style.Style, count, kMaxSize);
      const paintbounds_test::TDrawingWork work = drawing.Take();
      EXPECT_TRUE(paintbounds_test::WorkWithinBound(work, ordinary))
          << paintbounds_test::WorkText(work) << " against " << paintbounds_test::WorkText(ordinary);
    }
  }
}

}  // namespace
}  // namespace laf_editors_test
