// A hyperlink row opened by one real click: with SingleClick the click
// starts the link once, without it the click only opens the editor.
#include "RowsFixture.h"

#include "dxInspRw.h"
#include "support/RealInput.h"

namespace inspector_test {
namespace {

using namespace tvk;

struct HyperLinkRowClick : RowsFixture {};

TEST_F(HyperLinkRowClick, OneClickOnASingleClickLinkRowStartsTheLinkOnce) {
  testsupport::TUserHand hand;
  // Each pass builds and deletes its own rows, so the second starts without the first one's link
  // or handler.
  for (bool singleClick : {true, false}) {
    SCOPED_TRACE(testing::Message() << "SingleClick " << singleClick);
    auto* text = Text(L"Name", L"first");
    auto* link = static_cast<TdxInspectorTextHyperLinkRow*>(
        Insp->CreateRow(ComponentClassOf<TdxInspectorTextHyperLinkRow>()));
    link->SetCaption(L"Link");
    link->SetText(L"http://example.org/1");
    link->SetSingleClick(singleClick);
    int started = 0;
    link->OnStartClick = [&](TObject*) { ++started; };
    SetForegroundWindow(Form->Handle());
    Insp->SetFocus();
    // Focus starts on the other row, so the click has to land on a link row that is not yet
    // focused.
    Insp->SetFocusedNode(text->Node());
    Pump();
    const RECT r = Insp->GetNodeRect(link->Node());
    const RECT value = Insp->CalcRowParts(link->Node(), r).Value;
    // The pointer works in screen coordinates, hence the conversion; a value part spanning x 100
    // to 200 is clicked at 150.
    testsupport::ClickAt(Insp->ClientToScreen(POINT{(value.left + value.right) / 2, (value.top + value.bottom) / 2}));
    Pump();
    EXPECT_NE(nullptr, Insp->InplaceEditor()) << "the click opened the editor";
    // Equality also catches a second start from the same click.
    EXPECT_EQ(singleClick ? 1 : 0, started);
    Insp->HideEditor();
    // The handler holds a reference to this pass's counter, so the link goes before the counter
    // does.
    delete link;
    delete text;
  }
  EXPECT_EQ(0, Errors);
}

}  // namespace
}  // namespace inspector_test
