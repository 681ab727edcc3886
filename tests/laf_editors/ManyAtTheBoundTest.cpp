// A size multiplied over many items at their bound: a memo's visible lines times a tall line. The
// count that takes the product past 2^31, and beyond: the size only grows with the count, no
// rectangle inverts, and layout and paint end promptly.
#include "EditorsTest.h"
#include "Maths.h"
#include "cxMemo.h"

#include <chrono>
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

}  // namespace
}  // namespace laf_editors_test
