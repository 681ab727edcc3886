// The row types: each kind's editor and view data, its value through its real
// editor and back, its cell painted into a bitmap, and the conversions.
#include "RowsFixture.h"

#include <climits>
#include <cstddef>
#include <cstring>
#include <functional>

#include "ClassRegistry.h"
#include "LocaleFormats.h"
#include "Panels.h"
#include "dxExUtils.h"
#include "dxInspRw.h"
#include "support/RealInput.h"

namespace inspector_test {
namespace {

using namespace tvk;

// The class handed to CreateRow is the one Row itself names, which is what lets the result be cast
// without a check. Call it with a concrete row kind; the pointer comes back as that kind, so tests
// can reach its own settings directly.
template <class Row>
Row* MakeRow(TCustomdxInspectorControl* insp) {
  return static_cast<Row*>(insp->CreateRow(ComponentClassOf<Row>()));
}

// EditRow drives the inspector's real editor for one row, and InkInValueCell judges what the row
// painted. Neither reports a failure itself: EditRow returns null when no editor opened and
// InkInValueCell only counts, so the asserting is left to the caller.
struct RowTypesFixture : RowsFixture {
  // Opens the row's editor, lets Edit change it, and writes it back.
  template <class Row, class F>
  TdxInplaceEdit* EditRow(Row* row, F&& edit) {
    // ShowEditor opens the editor of the row that is focused at that moment, so the node has to be
    // focused first. The order is the inspector's focus, the row, then the editor.
    Insp->SetFocus();
    Insp->SetFocusedNode(row->Node());
    Insp->ShowEditor();
    TdxInplaceEdit* editor = Insp->InplaceEditor();
    if (!editor) return nullptr;
    // A fatal ASSERT inside Edit leaves only the callback. The lines below still run and the
    // editor is still returned, so a test that depends on the edit must also check the outcome
    // afterwards.
    edit(editor);
    // The flag is set whatever Edit did. A callback that only looks at the editor, as the graphic
    // row's does, is therefore still posted as a modified entry and its value makes the whole trip
    // back to the row.
    editor->SetEditModified(true);
    Insp->PostEditor(true);
    return editor;
  }
  // The row's value cell painted into a 32-bit bitmap: how many pixels differ from the cell's background.
  int InkInValueCell(TdxInspectorRow* row) {
    TBitmap bitmap;
    PrintClient(*Insp, bitmap);
    const RECT r = Insp->GetNodeRect(row->Node());
    RECT value = Insp->CalcRowParts(row->Node(), r).Value;
    // Two pixels come off each side so that frame and grid lines next to the cell are not counted
    // as ink. A value cell of 100 to 200 by 20 to 40 is scanned within 102 to 198 by 22 to 38.
    InflateRect(&value, -2, -2);
    // The top right pixel of the shrunken cell stands for the background, which holds as long as
    // the row paints nothing there. The scan leaves out that last column: with a right edge of 198
    // the sample is at x 197 and the scan ends at 196.
    const COLORREF background = GetPixel(bitmap.Canvas().Handle(), value.right - 1, value.top);
    int ink = 0;
    for (int y = value.top; y < value.bottom; ++y)
      for (int x = value.left; x < value.right - 1; ++x)
        if (GetPixel(bitmap.Canvas().Handle(), x, y) != background) ++ink;
    return ink;
  }
};

TEST_F(RowTypesFixture, EachKindEditsThroughItsOwnEditorAndPaintsItsCell) {
  struct Case {
    const char* What;
    TdxInspectorRow* Row;
    TClass Editor;
    TClass ViewData;
    // Start is put into the row before the cell is painted, Typed goes into the open editor, and
    // Stored is what the row's edit text must be after the post.
    std::wstring Start, Typed, Stored;
  };
  auto* mask = MakeRow<TdxInspectorTextMaskRow>(Insp);
  auto* spin = MakeRow<TdxInspectorTextSpinRow>(Insp);
  auto* time = MakeRow<TdxInspectorTextTimeRow>(Insp);
  auto* currency = MakeRow<TdxInspectorTextCurrencyRow>(Insp);
  auto* memo = MakeRow<TdxInspectorTextMemoRow>(Insp);
  auto* date = MakeRow<TdxInspectorTextDateRow>(Insp);
  auto* calc = MakeRow<TdxInspectorTextCalcRow>(Insp);
  auto* pick = MakeRow<TdxInspectorTextPickRow>(Insp);
  // The date editor's input check reaches the row's event with the row as sender.
  auto* dateRow = MakeRow<TdxInspectorTextDateRow>(Insp);
  TObject* heard = nullptr;
  // The handler sets the error flag through its reference parameter as well as noting the sender.
  // The test can then see both directions of the relay: who is said to be asking, and whether the
  // answer gets back to the editor.
  dateRow->OnDateValidateInput = [&](TObject* sender, const WideString&, TDateTime&, WideString&, bool& error) {
    heard = sender;
    error = true;
  };
  std::unique_ptr<TdxInspectorDateEdit> dateEditor(CreateComponent<TdxInspectorDateEdit>(nullptr));
  // This editor belongs to no inspector. AssignEditorProperties alone connects its events to the
  // row, so the event can be raised by hand below. It is raised with the editor as sender, and the
  // row must put itself in the editor's place.
  dateRow->AssignEditorProperties(dateEditor.get());
  TDateTime value = 0;
  WideString message;
  bool error = false;
  dateEditor->FOnDateValidateInput(dateEditor.get(), L"x", value, message, error);
  EXPECT_EQ(dateRow, heard);
  EXPECT_TRUE(error);
  // The handler holds references to locals of this test, and the row is not deleted in it.
  // Clearing the event keeps the row from calling into variables that are gone.
  dateRow->OnDateValidateInput = nullptr;

  auto* popup = MakeRow<TdxInspectorTextPopupRow>(Insp);
  auto* blob = MakeRow<TdxInspectorTextBlobRow>(Insp);
  auto* graphic = MakeRow<TdxInspectorTextGraphicRow>(Insp);
  // Left alone, the format follows the user's currency settings. An empty one keeps this case the
  // same on every machine.
  currency->SetDisplayFormat(L"");
  TBitmap red;
  red.SetSize(8, 8);
  red.Canvas().Brush().SetColor(clRed);
  red.Canvas().FillRect(RECT{0, 0, 8, 8});
  TPicture picture;
  picture.Assign(red);
  // The graphic case uses this one text as start, typed and stored value. Saving the picture again
  // after editing must give exactly the same characters, not merely a picture that looks alike.
  const std::wstring pictureText = SavePictureToText(&picture);
  // Two entries test more than a plain replacement. The currency row must store a typed "0" as "0"
  // and not treat it as no value, and the date row starts from "x", which is no date, and must be
  // cleared by an empty entry.
  Case cases[] = {
      {"mask", mask, &TdxInspectorMaskEdit::StaticClassInfo(), &TdxTextEditViewData::StaticClassInfo(), L"abc",
       L"xyz", L"xyz"},
      {"spin", spin, &TdxInspectorSpinEdit::StaticClassInfo(), &TdxSpinEditViewData::StaticClassInfo(), L"12",
       L"34", L"34"},
      {"currency", currency, &TdxInspectorCurrencyEdit::StaticClassInfo(), &TdxTextEditViewData::StaticClassInfo(),
       L"3", L"0", L"0"},
      {"memo", memo, &TdxInspectorMemoEdit::StaticClassInfo(), &TdxTextEditViewData::StaticClassInfo(), L"one",
       L"two", L"two"},
      {"date", date, &TdxInspectorDateEdit::StaticClassInfo(), &TdxDropDownEditViewData::StaticClassInfo(), L"x",
       L"", L""},
      {"calc", calc, &TdxInspectorCalcEdit::StaticClassInfo(), &TdxDropDownEditViewData::StaticClassInfo(), L"7",
       L"8", L"8"},
      {"pick", pick, &TdxInspectorPickEdit::StaticClassInfo(), &TdxDropDownEditViewData::StaticClassInfo(), L"p",
       L"q", L"q"},
      {"popup", popup, &TdxInspectorPopupEdit::StaticClassInfo(), &TdxDropDownEditViewData::StaticClassInfo(), L"a",
       L"b", L"b"},
      {"blob", blob, &TdxInspectorBlobEdit::StaticClassInfo(), &TdxBlobEditViewData::StaticClassInfo(), L"abc",
       L"xyz", L"xyz"},
      {"graphic", graphic, &TdxInspectorGraphicEdit::StaticClassInfo(), &TdxGraphicEditViewData::StaticClassInfo(),
       pictureText, pictureText, pictureText},
      {"time", time, &TdxInspectorTimeEdit::StaticClassInfo(), &TdxSpinEditViewData::StaticClassInfo(), L"10:30:00",
       L"11:45:00", L"11:45:00"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.What);
    // The editor class must match exactly, here and again on the open editor. The view data need
    // only inherit from the expected class, so a row kind may use a more special view data class
    // without failing.
    EXPECT_EQ(c.Editor, c.Row->GetEditorClass()->Info);
    EXPECT_TRUE(c.Row->ViewData().InheritsFrom(c.ViewData)) << std::wstring(c.Row->ViewData().ClassName());
    c.Row->SetEditText(c.Start);
    Insp->Update();
    if (!c.Start.empty()) {
      EXPECT_GT(InkInValueCell(c.Row), 0);
    }
    TdxInplaceEdit* editor = EditRow(c.Row, [&](TdxInplaceEdit* e) {
      EXPECT_EQ(c.Editor, e->ClassType());
      if (auto* blob = dynamic_cast<TdxInplaceBlobEdit*>(e))
        blob->SetBlobText(c.Typed);  // what its pop-up memo hands back
      else
        e->SetEditingText(c.Typed);
    });
    ASSERT_NE(nullptr, editor);
    EXPECT_EQ(c.Stored, std::wstring(c.Row->EditText()));
  }
}

TEST_F(RowTypesFixture, ACheckRowShowsItsStateAndWritesItsTexts) {
  auto* row = MakeRow<TdxInspectorTextCheckRow>(Insp);
  EXPECT_TRUE(row->ViewData().Is<TdxCheckEditViewData>());
  EXPECT_EQ(L"True", row->ValueChecked());
  EXPECT_EQ(L"False", row->ValueUnchecked());
  struct Case {
    const wchar_t* Text;
    TdxCheckBoxState State;
  } cases[] = {{L"True", cbsChecked}, {L"tRUE", cbsChecked}, {L"false", cbsUnchecked}, {L"maybe", cbsGrayed},
               {L"", cbsGrayed}};
  // Case is ignored when a text is matched, so "tRUE" counts as checked. A text that matches
  // neither of the two values, the empty one included, gives the grayed state and not the
  // unchecked one.
  for (const Case& c : cases) EXPECT_EQ(c.State, row->GetCheckBoxState(c.Text)) << c.Text;
  std::vector<std::wstring> toggles;
  // The handler is in place before the text is set to "False" below, so a toggle event wrongly
  // raised by a plain SetText would be recorded too.
  row->OnToggleClick = [&](TObject*, const WideString& text, TdxCheckBoxState) { toggles.push_back(text); };
  row->SetText(L"False");
  TdxInplaceEdit* editor = EditRow(row, [&](TdxInplaceEdit* e) {
    auto* check = dynamic_cast<TdxInplaceCheckEdit*>(e);
    ASSERT_NE(nullptr, check);
    EXPECT_EQ(cbsUnchecked, check->State());
    check->SetState(cbsChecked);  // the editor's change reaches the row's toggle event
  });
  ASSERT_NE(nullptr, editor);
  EXPECT_EQ(L"True", row->Text());
  // Exactly one entry is expected. Neither setting the row's text nor posting the editor may raise
  // the event; only the change of state inside the editor does.
  EXPECT_EQ((std::vector<std::wstring>{L"True"}), toggles);
  row->OnToggleClick = nullptr;
  // The cell paints the state, never the text.
  row->SetText(L"True");
  TdxInspectorCellViewData cell;
  cell.Cell_Text = L"True";
  row->PrepareViewData(row->ViewData(), cell);
  EXPECT_EQ(L"1", EditValueText(row->ViewData().Data));  // cbsChecked
  TBitmap bitmap;
  bitmap.SetSize(4, 4);
  // The bitmap is there only to supply a canvas and its 4 by 4 size plays no part. The least
  // height is that of the check mark plus two pixels.
  EXPECT_EQ(StandardCheckHeight() + 2, row->CalcMinHeight(bitmap.Canvas()));
}

TEST_F(RowTypesFixture, AClickOnACheckRowsValueCellTogglesItThroughItsEditor) {
  auto* first = Text(L"First", L"x");
  auto* check = MakeRow<TdxInspectorTextCheckRow>(Insp);
  check->SetText(L"False");
  // Another row gets the focus first, so the click has to move the focus, open the editor and
  // toggle the state all in one go.
  Insp->SetFocusedNode(first->Node());
  Insp->SetFocus();
  Pump();
  const RECT r = Insp->GetNodeRect(check->Node());
  const RECT value = Insp->CalcRowParts(check->Node(), r).Value;
  const POINT p{(value.left + value.right) / 2, (r.top + r.bottom) / 2};
  const POINT screen = Insp->ClientToScreen(p);
  testsupport::MoveMouseTo(screen);
  testsupport::MouseDown();
  // The focus must already have moved on the press, before the button is released. The state is
  // looked at only after the release and a pump, when the whole click has been handled.
  EXPECT_EQ(check->Node(), Insp->FocusedNode());
  testsupport::MouseUp();
  Pump();
  auto* editor = dynamic_cast<TdxInplaceCheckEdit*>(Insp->InplaceEditor());
  ASSERT_NE(nullptr, editor);
  EXPECT_EQ(cbsChecked, editor->State());
  // Up to here only the editor has the new state. Posting turns it into the row's text, "True".
  Insp->PostEditor(true);
  EXPECT_EQ(L"True", check->Text());
  EXPECT_EQ(0, Errors);
}

// Two quick clicks on a check row's value toggle it twice, whether the editor
// the first click opened takes the second press or something closed it between
// them (the press then reaches the inspector again).
TEST_F(RowTypesFixture, TwoQuickClicksOnACheckRowsValueToggleItTwice) {
  for (const bool closeBetween : {false, true}) {
    SCOPED_TRACE(closeBetween ? "the editor closed between the clicks" : "the editor left open");
    auto* first = Text(L"First", L"x");
    auto* check = MakeRow<TdxInspectorTextCheckRow>(Insp);
    check->SetText(L"False");
    Insp->SetFocusedNode(first->Node());
    Insp->SetFocus();
    Pump();
    const RECT r = Insp->GetNodeRect(check->Node());
    const RECT value = Insp->CalcRowParts(check->Node(), r).Value;
    const POINT screen = Insp->ClientToScreen(POINT{(value.left + value.right) / 2, (r.top + r.bottom) / 2});
    std::vector<std::wstring> between;
    testsupport::MoveMouseTo(screen);
    // The pass before this one clicked at much the same place. Waiting out the double-click time
    // keeps the first click from being paired with an older one, so that only the two clicks of
    // this pass can form a double click.
    testsupport::WaitOutDoubleClick();
    testsupport::Click();
    Pump();
    if (closeBetween) {
      Insp->PostEditor(true);
      Insp->HideEditor();
      // The text is only noted here and compared after the second click, so no reported failure
      // comes between the two clicks.
      between.push_back(check->Text());
    }
    testsupport::Click();
    if (closeBetween) {
      EXPECT_EQ(std::vector<std::wstring>{L"True"}, between) << "the first click";
    }
    Pump();
    // The editor may be gone by now, so it is posted only if there is one. Either way the row has
    // gone from "False" to "True" and back to "False".
    if (Insp->InplaceEditor()) Insp->PostEditor(true);
    EXPECT_EQ(L"False", check->Text()) << "the second click toggles again";
    EXPECT_EQ(0, Errors);
    // Both passes run in the same inspector. Deleting the pair leaves the next pass to work with
    // rows of its own, not with rows left over from this one.
    delete check;
    delete first;
  }
}

TEST_F(RowTypesFixture, ACheckRowReachedByKeyOpensInItsStateAndAnUntouchedEnterKeepsIt) {
  auto* first = Text(L"First", L"x");
  std::vector<TdxInspectorTextCheckRow*> rows;
  const wchar_t* texts[] = {L"True", L"tRUE", L"False", L"", L"maybe"};
  for (const wchar_t* text : texts) {
    rows.push_back(MakeRow<TdxInspectorTextCheckRow>(Insp));
    // Two of the five texts, the empty one and "maybe", stand for the grayed state. Grayed is
    // allowed on each row so that its editor can open in that state.
    rows.back()->SetAllowGrayed(true);
    rows.back()->SetText(text);
  }
  Insp->SetFocusedNode(first->Node());
  Insp->SetFocus();
  Pump();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "'" << texts[i] << "'");
    const TdxCheckBoxState state = rows[i]->GetCheckBoxState(texts[i]);
    ASSERT_TRUE(testsupport::TakeKeyboard(GetFocus()));
    // The rows were made in the order of the texts, right after the focused one. One press of Down
    // per turn therefore lands on rows[i], and the assertion after the pump stops the test if the
    // two ever get out of step.
    testsupport::PressKey(VK_DOWN);
    Pump();
    ASSERT_EQ(rows[i]->Node(), Insp->FocusedNode());
    auto* editor = dynamic_cast<TdxInplaceCheckEdit*>(Insp->InplaceEditor());
    ASSERT_NE(nullptr, editor);
    EXPECT_EQ(state, editor->State());
    // Enter posts even untouched: the row keeps its state (its text as the row writes that state).
    testsupport::PressKey(VK_RETURN);
    Pump();
    // States are compared here, not texts. A row that began as "tRUE" may come back with its own
    // spelling of the checked value and still be right.
    EXPECT_EQ(state, rows[i]->GetCheckBoxState(rows[i]->Text()));
  }
}

// A read-only row reached from an editable one shows its own text in the editor it shares with it.
TEST_F(RowTypesFixture, AReadOnlyRowReachedByKeyShowsItsOwnText) {
  auto* first = Text(L"First", L"editable");
  auto* fixed = Text(L"Fixed", L"fixed");
  fixed->SetReadOnly(true);
  Insp->SetFocusedNode(first->Node());
  Insp->SetFocus();
  Pump();
  ASSERT_TRUE(testsupport::TakeKeyboard(GetFocus()));
  testsupport::PressKey(VK_DOWN);
  Pump();
  ASSERT_EQ(fixed->Node(), Insp->FocusedNode());
  ASSERT_NE(nullptr, Insp->InplaceEditor());
  // Had the shared editor not been loaded again for this row, it would still hold "editable" here.
  EXPECT_EQ(L"fixed", std::wstring(Insp->GetEditingText()));
  // Enter runs the posting path on a read-only row. Neither its own text nor that of the row the
  // editor served before may change.
  testsupport::PressKey(VK_RETURN);
  Pump();
  EXPECT_EQ(L"fixed", std::wstring(fixed->Text()));
  EXPECT_EQ(L"editable", std::wstring(first->Text()));
}

TEST_F(RowTypesFixture, AutomaticRowHeightFollowsTheLinesUpToTheCapAndMeasuresComplexRowsPerItem) {
  Insp->SetOptions(Insp->Options() | InspectorOptionBit(ioRowAutoHeight));
  auto* plain = Text(L"Plain", L"one line");
  auto* memo = MakeRow<TdxInspectorTextMemoRow>(Insp);
  // Sets the text and asks for the height straight away, with no paint or pump between. The answer
  // must therefore come from the current text and not from a height kept since the last paint.
  auto heightWith = [&](const wchar_t* text) {
    memo->SetText(text);
    return Insp->GetNodeRowHeight(memo->Node());
  };
  const int single = Insp->GetNodeRowHeight(plain->Node());
  const int two = heightWith(L"1\r\n2"), three = heightWith(L"1\r\n2\r\n3");
  EXPECT_GT(two, single);
  EXPECT_GT(three, two);
  EXPECT_EQ(three, heightWith(L"1\r\n2\r\n3\r\n4\r\n5")) << "three lines at most";
  // Items of a complex row are measured each: the row is as tall as its tallest item.
  auto* complex = MakeRow<TdxInspectorComplexRow>(Insp);
  auto* tall = MakeRow<TdxInspectorTextMemoRow>(Insp);
  tall->SetText(L"a\r\nb");
  complex->Items().Add()->SetRow(Text(L"Short", L"x"));
  complex->Items().Add()->SetRow(tall);
  // The second item has two lines and the first has one, so the expected height is that of a
  // two-line memo row. Adding the items up would give more, and measuring only the first would
  // give less.
  EXPECT_EQ(two, Insp->GetNodeRowHeight(complex->Node()));
  // A height set on the row wins.
  memo->SetRowHeight(50);
  EXPECT_EQ(50, heightWith(L"1\r\n2\r\n3"));
  Insp->SetOptions(Insp->Options() & ~InspectorOptionBit(ioRowAutoHeight));
  memo->RestoreDefaults();
  // Two things have to be undone before three lines measure as one: the automatic height option,
  // and the height of 50 that RestoreDefaults takes off the row. What is left is the ordinary
  // one-line height.
  EXPECT_EQ(single, heightWith(L"1\r\n2\r\n3"));
}

// A picture may play taller than a control can be: its row's automatic
// height stops at the largest height rather than wrapping below zero.
TEST_F(RowTypesFixture, AutomaticRowHeightOfAPictureTallerThanAnyControlStopsAtTheLargest) {
  Insp->SetOptions(Insp->Options() | InspectorOptionBit(ioRowAutoHeight));
  auto* row = MakeRow<TdxInspectorTextGraphicRow>(Insp);
  row->SetStretch(false);
  TMetafile recorded;
  recorded.SetWidth(8);
  recorded.SetHeight(8);
  {
    // The canvas lives in a block of its own because a metafile holds its recording only once the
    // canvas drawing into it has been destroyed. Saving it any earlier would save no drawing.
    TMetafileCanvas canvas(recorded, nullptr);
    canvas.FillRect(RECT{0, 0, 8, 8});
  }
  // The row is told which graphic class to read its text into. The lambda captures nothing, so it
  // may stay on the row after the test has ended.
  row->OnGetGraphicClass = [](TObject*, TGraphicClass& graphicClass) { graphicClass = GraphicClassOf<TMetafile>(); };
  TMemoryStream stream;
  recorded.SaveToStream(stream);
  // The loop below overwrites a field of the header in place, so the saved data must be at least
  // as long as that header.
  ASSERT_GT(stream.Bytes().size(), sizeof(ENHMETAHEADER));
  WideString saved(stream.Bytes().size(), L'\0');  // a byte a character, as a picture's text holds it
  std::memcpy(saved.data(), stream.Memory(), stream.Bytes().size());
  // The picture's height is its file's bounds: a file may name any.
  for (int tall : {40, INT_MAX - 4, INT_MAX}) {
    WideString text = saved;
    // The bounds of a metafile include their last row, so a height of 40 is written as 0 to 39.
    // For INT_MAX the bottom becomes INT_MAX - 1, which still fits the field.
    const RECTL bounds{0, 0, 7, tall - 1};
    std::memcpy(reinterpret_cast<char*>(text.data()) + offsetof(ENHMETAHEADER, rclBounds), &bounds, sizeof bounds);
    row->SetText(text);
    // The sum is made in 64 bits so that the expected value cannot overflow as well. A height of
    // 40 gives 43 plus the grid and two frames. For INT_MAX the sum passes the largest int, and
    // the row must report INT_MAX itself.
    const int64_t measured = int64_t(tall) + 3 + Insp->GridSize() + 2 * Insp->RowFrameSize();
    EXPECT_EQ(int(std::min<int64_t>(measured, INT_MAX)), Insp->GetNodeRowHeight(row->Node())) << tall;
  }
}

// The automatic height is measured in the inspector's font, whatever a paint
// last left in its canvas (nothing yet, or a category's bold caption).
TEST_F(RowTypesFixture, AutomaticRowHeightIsMeasuredInTheInspectorsFontBeforeAndAfterAPaint) {
  TFont large;
  large.SetName(L"Arial");
  // The font is made much larger than usual so that measuring in any other font gives a clearly
  // different height.
  large.SetHeight(-30);
  Insp->Font().Assign(large);
  Insp->SetOptions(Insp->Options() | InspectorOptionBit(ioRowAutoHeight));
  auto* category = Text(L"Category");
  category->SetIsCategory(true);
  auto* memo = MakeRow<TdxInspectorTextMemoRow>(Insp);
  memo->SetText(L"one\r\ntwo");
  // The line height is taken from a canvas that has nothing to do with the inspector, so the
  // expected value cannot share a mistake with the code under test.
  TBitmap bitmap;
  bitmap.SetSize(1, 1);
  bitmap.Canvas().Font().Assign(large);
  const int lineHeight = bitmap.Canvas().TextHeight(L"Wg");
  // Both lines of the memo count, plus three pixels, the grid line and the frame on both sides.
  // With a line height of 34 that is 68 + 3 and then the grid and the two frames.
  const int expected = 2 * lineHeight + 3 + Insp->GridSize() + 2 * Insp->RowFrameSize();
  EXPECT_EQ(expected, Insp->GetNodeRowHeight(memo->Node())) << "before any paint";
  Insp->Invalidate();
  // UpdateWindow has the paint done before it returns, so the second measurement really follows a
  // paint that drew the category's caption.
  UpdateWindow(Insp->Handle());
  EXPECT_EQ(expected, Insp->GetNodeRowHeight(memo->Node())) << "after a paint";
}

TEST_F(RowTypesFixture, NumbersRoundHalvesToEvenAndEmptyValuesStayEmpty) {
  auto* spin = MakeRow<TdxInspectorTextSpinRow>(Insp);
  // 2.5 gives 2 where the usual rounding up gives 3, and -1.5 gives -2 where rounding up gives -1.
  // 3.5 gives 4 under either rule and shows that halves are not simply cut off.
  for (auto [typed, stored] : {std::pair{L"2.5", L"2"}, {L"3.5", L"4"}, {L"-1.5", L"-2"}}) {
    EditRow(spin, [&](TdxInplaceEdit* e) { static_cast<TdxInplaceSpinEdit*>(e)->SetValue(std::stod(typed)); });
    EXPECT_EQ(stored, spin->Text()) << typed;
  }
  // Only the value type changes here. The same kind of entry that was rounded to a whole number
  // above now keeps its fraction.
  spin->SetValueType(vtFloat);
  EditRow(spin, [&](TdxInplaceEdit* e) { static_cast<TdxInplaceSpinEdit*>(e)->SetValue(2.25); });
  EXPECT_EQ(L"2.25", spin->Text());
  // A minimum equal to the default is assigned all the same.
  EXPECT_EQ(0u, spin->AssignedSpinValues());
  // Being assigned is kept apart from having a different value. The bit is set by the call itself,
  // even though 0 is what the minimum was already.
  spin->SetMinValue(0);
  EXPECT_EQ(Bit(srMinValue), spin->AssignedSpinValues());

  auto* time = MakeRow<TdxInspectorTextTimeRow>(Insp);
  time->SetText(L"x");
  // A time of zero is written as an empty text, not as midnight. The row starts with "x" so that
  // the result can be told from a row that was never written.
  EditRow(time, [&](TdxInplaceEdit* e) { static_cast<TdxInplaceTimeEdit*>(e)->SetTime(0); });
  EXPECT_EQ(L"", time->Text());

  auto* currency = MakeRow<TdxInspectorTextCurrencyRow>(Insp);
  EXPECT_FALSE(currency->DisplayFormat().empty());
  EXPECT_FALSE(currency->DisplayFormatStored());
  currency->SetDisplayFormat(L"0.00");
  TdxInspectorCellViewData cell;
  currency->PrepareViewData(currency->ViewData(), cell);
  EXPECT_EQ(L"", EditValueText(currency->ViewData().Data));
  currency->SetNullable(true);
  currency->SetNullString(L"<none>");
  currency->PrepareViewData(currency->ViewData(), cell);
  EXPECT_EQ(L"<none>", EditValueText(currency->ViewData().Data));
  currency->SetText(L"1.5");
  currency->PrepareViewData(currency->ViewData(), cell);
  // The cell's own text is still empty here, so the number must have been read from the row. Only
  // "50" is looked for because the decimal separator depends on the user's settings: 1.5 may show
  // as 1.50 or 1,50.
  EXPECT_NE(std::wstring::npos, EditValueText(currency->ViewData().Data).find(L"50"));
  currency->SetText(L"abc");  // no number: the cell keeps its text
  cell.Cell_Text = L"abc";
  currency->PrepareViewData(currency->ViewData(), cell);
  EXPECT_EQ(L"abc", EditValueText(currency->ViewData().Data));
}

TEST_F(RowTypesFixture, KindSettingsFollowTheirOwnRules) {
  auto* mask = MakeRow<TdxInspectorTextMaskRow>(Insp);
  // Setting an empty mask does not count as assigning one, unlike the spin row's minimum, which
  // counts as assigned even at its default.
  mask->SetEditMask(L"");
  EXPECT_FALSE(mask->EditMaskAssigned());
  mask->SetEditMask(L"000");
  EXPECT_TRUE(mask->EditMaskAssigned());
  mask->RestoreDefaults();
  EXPECT_FALSE(mask->EditMaskAssigned());
  EXPECT_EQ(L"", mask->EditMask());

  EXPECT_TRUE(MakeRow<TdxInspectorTextPickRow>(Insp)->ImmediateDropDown());
  EXPECT_FALSE(MakeRow<TdxInspectorTextDateRow>(Insp)->ImmediateDropDown());

  auto* popup = MakeRow<TdxInspectorTextPopupRow>(Insp);
  popup->SetPopupMinHeight(300);
  // Raising the minimum lifts the present height with it, and a later height of 10 is lifted to
  // 300 again. A negative minimum becomes 0.
  EXPECT_EQ(300, popup->PopupHeight());
  popup->SetPopupHeight(10);
  EXPECT_EQ(300, popup->PopupHeight());
  popup->SetPopupMinWidth(-5);
  EXPECT_EQ(0, popup->PopupMinWidth());
  // A copy takes the minimums before the sizes, which the target's old minimums would raise.
  auto* small = MakeRow<TdxInspectorTextPopupRow>(Insp);
  small->SetPopupMinWidth(30);
  small->SetPopupMinHeight(20);
  small->SetPopupWidth(60);
  small->SetPopupHeight(50);
  auto* smallCopy = MakeRow<TdxInspectorTextPopupRow>(Insp);
  smallCopy->Assign(*small);
  // The four numbers all differ, so a size copied into the wrong field shows up as well as one
  // raised by a minimum.
  EXPECT_EQ((std::vector<int>{30, 20, 60, 50}),
            (std::vector<int>{smallCopy->PopupMinWidth(), smallCopy->PopupMinHeight(), smallCopy->PopupWidth(),
                              smallCopy->PopupHeight()}));

  auto* calc = MakeRow<TdxInspectorTextCalcRow>(Insp);
  TBitmap empty;
  // The result is dropped on purpose. Asking for the glyph makes the row build one when it has
  // none, and ButtonGlyphMade tells such a glyph from one that was set.
  calc->ButtonGlyph();
  EXPECT_TRUE(calc->ButtonGlyphMade());
  calc->SetButtonGlyph(&empty);
  EXPECT_FALSE(calc->ButtonGlyphMade());
  TdxInspectorCellViewData cell;
  calc->PrepareViewData(calc->ViewData(), cell);
  EXPECT_TRUE(static_cast<TdxDropDownEditViewData&>(calc->ViewData()).HideButtons);
  // The precision is a byte: values past it are clamped, never wrapped.
  for (auto [given, kept] :
       {std::pair{0, 0}, {255, 255}, {256, 255}, {300, 255}, {INT_MAX, 255}, {-1, 0}, {INT_MIN, 0}}) {
    // Cut down to a byte, 256 would turn into 0, 300 into 44 and -1 into 255. Clamping gives 255,
    // 255 and 0 instead.
    calc->SetPrecision(given);
    EXPECT_EQ(kept, calc->Precision()) << given;
  }

  // The mask and the button kinds go Unicode with their inspector (the button kind below); the others do not.
  Insp->EnableUnicodeSupport = true;
  // The rows were made before the flag was turned on. The editor class must therefore be worked
  // out whenever it is asked for, not fixed when the row is created.
  EXPECT_EQ(&TXPDXEdit::StaticClassInfo(), mask->GetEditorClass()->Info);
  EXPECT_EQ(&TdxInspectorCalcEdit::StaticClassInfo(), calc->GetEditorClass()->Info);
  Insp->EnableUnicodeSupport = false;

  // A copy takes the kind's settings.
  auto* spin = MakeRow<TdxInspectorTextSpinRow>(Insp);
  spin->SetValueType(vtFloat);
  spin->SetIncrement(0.5);
  auto* copy = MakeRow<TdxInspectorTextSpinRow>(Insp);
  copy->Assign(*spin);
  EXPECT_EQ(vtFloat, copy->ValueType());
  EXPECT_EQ(0.5, copy->Increment());
}

TEST_F(RowTypesFixture, AButtonRowHandsItsButtonsAndStyleToItsEditor) {
  auto* button = MakeRow<TdxInspectorTextButtonRow>(Insp);
  EXPECT_TRUE(button->ViewData().Is<TdxButtonEditViewData>());
  ASSERT_EQ(1, button->Buttons().Count());
  button->SetEditButtonStyle(ebsSimple);
  // Setting the style rebuilds the button list. The simple style leaves none, and the down style
  // then makes a single button of the matching kind.
  EXPECT_EQ(0, button->Buttons().Count());
  button->SetEditButtonStyle(ebsDown);
  ASSERT_EQ(1, button->Buttons().Count());
  EXPECT_EQ(bkDown, button->Buttons().GetItem(0)->Kind());
  // Starts at -1 because the index expected from the click is 0. An event that never came would
  // otherwise pass for the right answer.
  int clicked = -1;
  button->OnButtonClick = [&](TObject* sender, int index) {
    EXPECT_EQ(button, sender);
    clicked = index;
  };
  button->SetText(L"b");
  TdxInplaceEdit* editor = EditRow(button, [&](TdxInplaceEdit* e) {
    auto* edit = dynamic_cast<TdxInplaceButtonEdit*>(e);
    ASSERT_NE(nullptr, edit);
    EXPECT_EQ(1, edit->Buttons().Count());
    EXPECT_EQ(bkDown, edit->Buttons().GetItem(0)->Kind());
    ASSERT_TRUE(edit->FOnButtonClick);
    // The editor's event is raised directly and no mouse is involved. The row passes it on with
    // itself as sender and the button's index unchanged.
    edit->FOnButtonClick(edit, 0);
  });
  ASSERT_NE(nullptr, editor);
  EXPECT_EQ(0, clicked);
  button->OnButtonClick = nullptr;
  // The view style follows ButtonOnly before HideEditCursor (on an editor without a window yet).
  for (auto [only, hide, style] : {std::tuple{false, false, vsStandard}, {false, true, vsHideCursor},
                                   {true, true, vsButtonOnly}}) {
    button->SetButtonOnly(only);
    button->SetHideEditCursor(hide);
    std::unique_ptr<TdxInspectorButtonEdit> loose(CreateComponent<TdxInspectorButtonEdit>(nullptr));
    button->AssignEditorProperties(loose.get());
    // With both settings on, the style is ButtonOnly, so that setting wins. Each combination gets
    // a new editor, and no style can be left over from the one before.
    EXPECT_EQ(style, loose->ViewStyle());
  }
  TdxInspectorCellViewData cell;
  button->PrepareViewData(button->ViewData(), cell);
  // The loop ended with ButtonOnly set on the row, yet the view data prepared for this plain cell
  // must not carry it. The setting shapes the editor here, not the painted cell.
  EXPECT_FALSE(static_cast<TdxButtonEditViewData&>(button->ViewData()).ButtonOnly);
}

TEST_F(RowTypesFixture, AButtonRowGoesUnicodeWithItsInspectorAndKeepsWideText) {
  Insp->EnableUnicodeSupport = true;
  auto* button = MakeRow<TdxInspectorTextButtonRow>(Insp);
  EXPECT_EQ(&TXPDXButtonEdit::StaticClassInfo(), button->GetEditorClass()->Info);
  button->SetText(L"\u03A9");
  TdxInplaceEdit* editor = EditRow(button, [&](TdxInplaceEdit* e) {
    auto* unicode = dynamic_cast<TXPDXButtonEdit*>(e);
    ASSERT_NE(nullptr, unicode);
    // The row's text must reach the editor as wide characters, and the new text goes back the same
    // way. Neither letter exists in Latin-1, so passing through such a code page would lose them.
    EXPECT_EQ(L"\u03A9", unicode->GetUnicodeText());
    unicode->SetUnicodeText(L"\u0394 \u03A9");
  });
  // The entry has already been posted by EditRow. The flag is put back before the assertion, which
  // could end the test early.
  Insp->EnableUnicodeSupport = false;
  ASSERT_NE(nullptr, editor);
  EXPECT_EQ(L"\u0394 \u03A9", button->EditText());
}

TEST_F(RowTypesFixture, OneEditorServesButtonRowsOfEveryViewStyleAsTheFocusMoves) {
  auto* standard = MakeRow<TdxInspectorTextButtonRow>(Insp);
  auto* only = MakeRow<TdxInspectorTextButtonRow>(Insp);
  auto* hidden = MakeRow<TdxInspectorTextButtonRow>(Insp);
  only->SetButtonOnly(true);
  hidden->SetHideEditCursor(true);
  standard->SetText(L"one");
  only->SetText(L"two");
  hidden->SetText(L"three");
  Insp->SetFocusedNode(standard->Node());
  Insp->SetFocus();
  Pump();
  struct Step {
    TdxInspectorTextButtonRow* Row;
    TdxButtonEditViewStyle Style;
  } steps[] = {{only, vsButtonOnly}, {hidden, vsHideCursor}, {only, vsButtonOnly}, {standard, vsStandard},
               {only, vsButtonOnly}};  // each a row away from the one before
  for (const Step& step : steps) {
    SCOPED_TRACE(static_cast<int>(step.Style));
    // The rows stand in the order standard, only, hidden, and each step is one row from the last,
    // so a single key press is enough. Comparing the indexes picks its direction: Down, Down, Up,
    // Up, Down for the five steps.
    testsupport::PressKey(step.Row->Node()->AbsoluteIndex() > Insp->FocusedNumber() ? VK_DOWN : VK_UP);
    Pump();
    ASSERT_EQ(step.Row->Node(), Insp->FocusedNode());
    auto* editor = dynamic_cast<TdxInplaceButtonEdit*>(Insp->InplaceEditor());
    ASSERT_NE(nullptr, editor);
    EXPECT_EQ(step.Style, editor->ViewStyle());
    // The same kind of editor has to take on a new view style at each step. Besides the style, it
    // must have a window that can be seen and hold the text of the row it now serves.
    EXPECT_TRUE(editor->HandleAllocated() && IsWindowVisible(editor->Handle()));
    EXPECT_EQ(step.Row->EditText(), editor->GetEditingText());
  }
  EXPECT_EQ(0, Errors);
}

TEST_F(RowTypesFixture, AMaskedEntryThatFailsItsCheckGivesWayQuietlyWhenTheInspectorClosesItsEditor) {
  auto* mask = MakeRow<TdxInspectorTextMaskRow>(Insp);
  mask->SetEditMask(L"000;1;_");
  mask->SetText(L"123");
  Insp->SetFocusedNode(mask->Node());
  Insp->SetFocus();
  Pump();
  TdxInplaceEdit* editor = Insp->InplaceEditor();
  ASSERT_NE(nullptr, editor);
  EXPECT_FALSE(editor->CloseFlag());
  ASSERT_EQ(editor->Handle(), GetFocus());
  // A half-typed entry: the mask wants three digits.
  testsupport::PressKey(VK_HOME);
  // With the caret at the start, "1" goes into the first place and the two Deletes clear the
  // others. That leaves one digit of three. Real keys are used so that the editor marks the entry
  // as modified by itself.
  testsupport::TypeText(L"1");
  testsupport::PressKey(VK_DELETE);
  testsupport::PressKey(VK_DELETE);
  ASSERT_TRUE(editor->GetEditModified());
  // Code hides the editor while it has the focus: the entry goes back without an error box.
  Insp->HideEditor();
  Pump();
  EXPECT_EQ(0, Errors);
  EXPECT_EQ(L"123", mask->Text());
  // Opening the customizing window closes it too.
  Insp->SetFocus();
  Insp->ShowEditor();
  ASSERT_NE(nullptr, Insp->InplaceEditor());
  // The earlier close set the flag on this editor, so opening it again must clear it. Otherwise
  // the reopened editor would still count as closing.
  EXPECT_FALSE(Insp->InplaceEditor()->CloseFlag()) << "prepared for its row again";
  Insp->ShowCustomizeForm();
  Pump();
  // Opening the customizing window may leave the inspector without an editor or with one that is
  // marked as closing, and either is accepted. The editor itself must carry the mark in both
  // cases.
  EXPECT_TRUE(Insp->InplaceEditor() == nullptr || Insp->InplaceEditor()->CloseFlag());
  EXPECT_TRUE(editor->CloseFlag());
  Insp->HideCustomizeForm();
  Pump();
}

// A press on the inspector that leaves the editor open on its row leaves its entry the user's:
// a half entry then fails its check with one error and keeps the row, as it does without the press.
TEST_F(RowTypesFixture, AHalfMaskedEntryAfterAPressBesideTheEditorStillFailsItsCheckAndStays) {
  auto* mask = MakeRow<TdxInspectorTextMaskRow>(Insp);
  mask->SetEditMask(L"000;1;_");
  Text(L"Next", L"n");
  // The user's hand at the inspector's client point.
  static constexpr auto moveTo = [](HWND inspector, POINT client) {
    ClientToScreen(inspector, &client);
    testsupport::MoveMouseTo(client);
  };
  struct Case {
    const char* What;
    // A plain function pointer takes only lambdas that capture nothing. That is why the window and
    // both points are passed in, and why moveTo is static.
    void (*Press)(HWND inspector, POINT caption, POINT divider);
  } cases[] = {
      {"nothing", [](HWND, POINT, POINT) {}},
      {"a click on the caption",
       [](HWND inspector, POINT caption, POINT) {
         moveTo(inspector, caption);
         testsupport::Click();
       }},
      {"a divider drag",
       [](HWND inspector, POINT, POINT divider) {
         moveTo(inspector, divider);
         testsupport::MouseDown();
         moveTo(inspector, POINT{divider.x + 10, divider.y});
         testsupport::MouseUp();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    mask->SetText(L"123");
    // The divider drag moves it by 10, so it is put back for each case. With the divider at 80,
    // the caption click lands 40 pixels into the row and the drag starts right on the divider.
    Insp->SetDividerPos(80);
    Insp->SetFocusedNode(mask->Node());
    Insp->SetFocus();
    Insp->ShowEditor();
    Pump();
    ASSERT_NE(nullptr, Insp->InplaceEditor());
    Errors = 0;
    const RECT r = Insp->GetNodeRect(mask->Node());
    const int y = (r.top + r.bottom) / 2;
    c.Press(Insp->Handle(), POINT{r.left + Insp->DividerPos() / 2, y}, POINT{r.left + Insp->DividerPos(), y});
    Pump();
    ASSERT_EQ(mask->Node(), Insp->FocusedNode());
    // "1 3": the first digit typed anew, the middle one cleared.
    testsupport::PressKey(VK_HOME);
    testsupport::TypeText(L"1");
    testsupport::PressKey(VK_DELETE);
    Pump();
    TdxInplaceEdit* editor = Insp->InplaceEditor();
    ASSERT_NE(nullptr, editor);
    const std::wstring typed = editor->GetEditingText();
    ASSERT_EQ(L"1 3", typed);
    // Leaving the row is what makes the editor check the entry. The check fails, so the focus must
    // not reach the next row and the error must be counted once, not once for each attempt to
    // close.
    testsupport::PressKey(VK_DOWN);
    Pump();
    EXPECT_EQ(1, Errors) << "the check's error";
    EXPECT_EQ(mask->Node(), Insp->FocusedNode()) << "the row keeps the focus";
    ASSERT_EQ(editor, Insp->InplaceEditor());
    EXPECT_EQ(typed, editor->GetEditingText()) << "the entry stays";
    EXPECT_EQ(L"123", mask->Text());
    // Esc gives the half entry up.
    testsupport::PressKey(VK_ESCAPE);
    Pump();
  }
}

// A write-back that happens only because the view moves (a line scrolled, a window made anew
// for its border or its flat look) stores an entry only when the editor's own check takes it:
// a refused entry stays in the editor, unstored and unreported, until the real close reports
// it once; Esc then brings the row's value back.
TEST_F(RowTypesFixture, AnEntryThatFailsItsCheckStaysInTheEditorWhileTheViewMoves) {
  Text(L"Above", L"a");
  auto* mask = MakeRow<TdxInspectorTextMaskRow>(Insp);
  mask->SetEditMask(L"000;1;_");
  auto* date = MakeRow<TdxInspectorTextDateRow>(Insp);
  // An unreadable date has to be refused by the editor for this test to mean anything, so the
  // check is turned on for the row.
  date->SetDateValidation(true);
  // One row above and twenty below give the view lines to scroll. Scrolling down by one takes away
  // the row above and leaves the edited rows near the top.
  for (int i = 0; i < 20; ++i) Text(L"Below" + std::to_wstring(i), L"b");
  auto keyDown = [](WORD key) { testsupport::PressKey(key); };
  auto type = [](const std::wstring& text) { testsupport::TypeText(text); };
  struct Entry {
    const char* What;
    TdxInspectorRow* Row;
    std::wstring Value, Typed;
    std::function<void()> Type;
  } entries[] = {
      // "1 3": the first digit typed anew, the middle one cleared.
      {"a half masked entry", mask, L"123", L"1 3", [&] {
         keyDown(VK_HOME);
         type(L"1");
         keyDown(VK_DELETE);
       }},
      {"an unreadable date", date, L"", L"99/99/99x", [&] { type(L"99/99/99x"); }},
  };
  struct Move {
    const char* What;
    std::function<void()> Run;
  } moves[] = {
      {"a line scrolled", [&] { SendMessageW(Insp->Handle(), WM_VSCROLL, SB_LINEDOWN, 0); }},
      {"a border", [&] { Insp->SetBorderStyle(TdxInspectorBorderStyle::bsSingle); }},
      {"the flat look", [&] { Insp->SetFlat(true); }},
  };
  for (const Entry& entry : entries)
    for (const Move& move : moves) {
      SCOPED_TRACE(std::string(entry.What) + ", " + move.What);
      // The moves leave a border or the flat look behind. Each is undone first, because setting a
      // value that is already there would change nothing and the move would test nothing.
      Insp->SetBorderStyle(TdxInspectorBorderStyle::bsNone);
      Insp->SetFlat(false);
      Insp->SetTopIndex(0);
      entry.Row->SetEditText(entry.Value);
      Insp->SetFocusedNode(entry.Row->Node());
      Insp->SetFocus();
      Insp->ShowEditor();
      Pump();
      TdxInplaceEdit* editor = Insp->InplaceEditor();
      ASSERT_NE(nullptr, editor);
      ASSERT_EQ(editor->Handle(), GetFocus());
      Errors = 0;
      entry.Type();
      Pump();
      ASSERT_EQ(entry.Typed, editor->GetEditingText());
      // The text, the error count, the editor and its entry are all checked after this. A move
      // that stored the entry, reported it or replaced the editor would each fail in its own line.
      move.Run();
      Pump();
      EXPECT_EQ(entry.Value, entry.Row->EditText()) << "nothing stored";
      EXPECT_EQ(0, Errors) << "nothing reported";
      ASSERT_EQ(editor, Insp->InplaceEditor());
      EXPECT_EQ(entry.Typed, editor->GetEditingText()) << "the entry stays";
      // The real close reports it once and keeps the row.
      testsupport::PressKey(VK_DOWN);
      Pump();
      // The count was not reset after the move, so this one error also proves that the move itself
      // reported nothing late.
      EXPECT_EQ(1, Errors);
      EXPECT_EQ(entry.Row->Node(), Insp->FocusedNode());
      EXPECT_EQ(entry.Typed, editor->GetEditingText());
      testsupport::PressKey(VK_ESCAPE);
      Pump();
      ASSERT_NE(nullptr, Insp->InplaceEditor());
      EXPECT_EQ(entry.Value, Insp->InplaceEditor()->GetEditingText()) << "Esc brings the row's value back";
      EXPECT_EQ(entry.Value, entry.Row->EditText());
    }
  Insp->SetBorderStyle(TdxInspectorBorderStyle::bsNone);
  Insp->SetFlat(false);
}

// The row-based control's hint answer through real mouse moves and the real timers: an own hint
// waits a second; a cut caption or value shows at once; nothing for a whole text, the value being
// edited or a check row's value; an image row hints its description.
TEST_F(RowTypesFixture, RowHintsShowCutTextAtOnceAndARowsOwnHintAfterASecond) {
  Insp->SetShowRowHint(true);
  // The divider is placed so far left that the long text is cut both in a caption and in a value,
  // while the short texts still fit.
  Insp->SetDividerPos(70);
  const std::wstring longText = L"a text far too long to be shown whole in its cell";
  auto* own = Text(L"Own", L"short");
  own->SetShowHint(true);
  own->SetHint(L"the row's own hint");
  auto* cutCaption = Text(longText, L"v");
  auto* cutValue = Text(L"Value", longText);
  auto* whole = Text(L"Fits", L"ok");
  auto* check = MakeRow<TdxInspectorTextCheckRow>(Insp);
  check->SetCaption(L"Check");
  // The text is far too long for its cell, but this row paints a check mark in place of its text.
  // There is nothing cut to hint at.
  check->SetText(longText);
  auto* image = MakeRow<TdxInspectorTextImageRow>(Insp);
  image->SetCaption(L"Image");
  // Value and description belong together by their position in the two lists. The row's text "one"
  // would fit its cell, and the long description at the same position is what the hint shows.
  image->Values().Add(L"one");
  image->Descriptions().Add(longText);
  image->SetText(L"one");
  auto* edited = Text(L"Edited", longText);
  Insp->SetFocusedNode(edited->Node());
  Insp->SetFocus();
  Pump();
  ASSERT_TRUE(Insp->IsEditorShown());
  auto hintShown = [&] { return Insp->HintWindow() && IsWindowVisible(Insp->HintWindow()->Handle()); };
  auto pointTo = [&](TdxInspectorRow* row, bool value) {
    const RECT r = Insp->GetNodeRect(row->Node());
    const RECT parts = value ? Insp->CalcRowParts(row->Node(), r).Value : Insp->CalcRowParts(row->Node(), r).Caption;
    const POINT p{(parts.left + parts.right) / 2, (r.top + r.bottom) / 2};
    const POINT screen = Insp->ClientToScreen(p);
    testsupport::MoveMouseTo(screen);
  };
  struct Case {
    const char* What;
    TdxInspectorRow* Row;
    bool Value;
    std::wstring Hint;  // empty: none
    bool Waits;
  } cases[] = {
      {"own hint", own, false, L"the row's own hint", true},
      {"cut caption", cutCaption, false, longText, false},
      {"cut value", cutValue, true, longText, false},
      {"whole caption", whole, false, L"", false},
      {"whole value", whole, true, L"", false},
      {"check value", check, true, L"", false},
      {"image description", image, true, longText, false},
      {"value being edited", edited, true, L"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    pointTo(whole, false);  // a new cell each time
    pointTo(c.Row, c.Value);
    if (c.Hint.empty()) {
      EXPECT_FALSE(hintShown());
      // It is not enough that no hint is seen yet. A timer id of 0 shows that none is on its way
      // either.
      EXPECT_EQ(0u, Insp->ShowHintTimerId());
      continue;
    }
    if (c.Waits) {
      EXPECT_FALSE(hintShown());
      const DWORD start = GetTickCount();
      // The wait is up to three seconds, in steps of at most 20 milliseconds, and each step pumps
      // messages so that the inspector's timer can fire. If the hint never comes, the loop ends
      // and the assertion after it fails.
      while (!hintShown() && GetTickCount() - start < 3000) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        Pump();
      }
      // The clock starts only after the pointer has been moved and the tick count is coarse, so a
      // little under the full second is accepted.
      EXPECT_GE(GetTickCount() - start, 900u);
    }
    ASSERT_TRUE(hintShown());
    EXPECT_EQ(c.Hint, Insp->HintWindow()->Caption());
  }
  EXPECT_EQ(0, Errors);
}

TEST_F(RowTypesFixture, AnMruRowKeepsTheTextsGatheredWhileEditing) {
  auto* mru = MakeRow<TdxInspectorTextMRURow>(Insp);
  EXPECT_FALSE(mru->ImmediateDropDown());
  EXPECT_EQ(&TdxInspectorMRUEdit::StaticClassInfo(), mru->GetEditorClass()->Info);
  mru->SetText(L"first");
  EditRow(mru, [&](TdxInplaceEdit* e) {
    // The text is added to the editor's list, not to the row's. It can appear in the row only if
    // posting copies the list back.
    static_cast<TdxInplaceMRUEdit*>(e)->Items().Add(L"gathered");
    e->SetEditingText(L"second");
  });
  EXPECT_EQ(L"second", mru->Text());
  EXPECT_GE(mru->Items().IndexOf(L"gathered"), 0);
}

TEST_F(RowTypesFixture, AHyperlinkRowsLinkFontFollowsItsSettings) {
  TdxInspectorCellViewData cell;
  auto* link = MakeRow<TdxInspectorTextHyperLinkRow>(Insp);
  EXPECT_EQ(clDefault, link->LinkFont().Color());
  link->SetSingleClick(true);
  // Colours hold blue in their highest byte, so this value is pure blue. The link font keeps the
  // default colour until single click is turned on, and the painted text then takes its colour
  // from it.
  EXPECT_EQ(TColor(0xFF0000), link->LinkFont().Color());
  EXPECT_TRUE(link->LinkFont().Style() & fsUnderline);
  link->PrepareViewData(link->ViewData(), cell);
  EXPECT_EQ(COLORREF(0xFF0000), link->ViewData().TextColor);
}

TEST_F(RowTypesFixture, AnImageRowHandsItsListsToItsEditorAndForgetsAFreedImageList) {
  auto* row = MakeRow<TdxInspectorTextImageRow>(Insp);
  EXPECT_TRUE(row->ViewData().Is<TdxImageEditViewData>());
  auto* images = new TImageList(Form.get());
  images->SetSize(16, 40);
  row->SetImages(images);
  row->Values().Add(L"a");
  row->Values().Add(L"b");
  row->ImageIndexes().Add(L"0");
  row->ImageIndexes().Add(L"1");
  row->Descriptions().Add(L"first");
  row->Descriptions().Add(L"second");
  // The three lists run in parallel. "b" is the second value, and the second image index is "1".
  EXPECT_EQ(1, row->GetImageIndex(L"b"));
  TBitmap bitmap;
  bitmap.SetSize(4, 4);
  // The row must be tall enough for its images, which are 40 pixels high. The canvas comes from a
  // bitmap of only 4 by 4.
  EXPECT_EQ(40, row->CalcMinHeight(bitmap.Canvas()));
  row->SetMultiLineText(true);
  TdxInspectorCellViewData cell;
  row->PrepareViewData(row->ViewData(), cell);
  EXPECT_EQ(daMultiLine, row->ViewData().DrawAlignment);
  EXPECT_EQ(images, static_cast<TdxImageEditViewData&>(row->ViewData()).Images);
  row->SetText(L"b");
  TdxInplaceEdit* editor = EditRow(row, [&](TdxInplaceEdit* e) {
    auto* image = dynamic_cast<TdxInplaceImageEdit*>(e);
    ASSERT_NE(nullptr, image);
    e->SetEditingText(L"a");
  });
  ASSERT_NE(nullptr, editor);
  EXPECT_EQ(&TdxInspectorImageEdit::StaticClassInfo(), editor->ClassType());
  Insp->HideEditor();
  // The list is deleted while the row still points to it. The row must notice this and give up its
  // pointer, or its next paint would use a freed list.
  delete images;
  EXPECT_EQ(nullptr, row->Images());
}

TEST_F(RowTypesFixture, ABlobRowPaintsItsKindAndAnEmptyValueAsNull) {
  auto* row = MakeRow<TdxInspectorTextBlobRow>(Insp);
  auto* blob = dynamic_cast<TdxBlobEditViewData*>(&row->ViewData());
  ASSERT_NE(nullptr, blob);
  TdxInspectorCellViewData cell;
  row->PrepareViewData(*blob, cell);
  // A row without text is painted as null. The text "x" is enough to end that, whatever kind of
  // blob the row is set to.
  EXPECT_TRUE(blob->IsNull);
  row->SetBlobEditKind(bekPict);
  row->SetText(L"x");
  row->PrepareViewData(*blob, cell);
  EXPECT_FALSE(blob->IsNull);
  EXPECT_EQ(bekPict, blob->BlobEditKind);
  EXPECT_EQ(&GetBlobGlyphImages(), blob->Images);
  // The pop-up's size comes back from the editor.
  std::unique_ptr<TdxInspectorBlobEdit> editor(CreateComponent<TdxInspectorBlobEdit>(nullptr));
  row->AssignEditorProperties(editor.get());
  EXPECT_EQ(bekPict, editor->BlobEditKind());
  editor->FPopupWidth = 321;
  // Raising the event stands for the pop-up being closed after the user resized it. The width
  // written into the editor by hand must arrive in the row's settings.
  editor->FOnSavePopupSize(editor.get());
  EXPECT_EQ(321, row->Settings.PopupWidth);
  auto* copy = MakeRow<TdxInspectorTextBlobRow>(Insp);
  copy->Assign(*row);
  EXPECT_EQ(bekPict, copy->BlobEditKind());
  EXPECT_EQ(321, copy->Settings.PopupWidth);
  copy->RestoreDefaults();
  EXPECT_EQ(bekMemo, copy->BlobEditKind());
  // Restoring the defaults must also take back the width that came from an editor, not only the
  // settings made through the row.
  EXPECT_EQ(200, copy->Settings.PopupWidth);
}

TEST_F(RowTypesFixture, AGraphicRowPaintsItsPictureAndKeepsItThroughItsEditor) {
  auto* row = MakeRow<TdxInspectorTextGraphicRow>(Insp);
  TPicture picture;
  TBitmap bitmap;
  bitmap.SetSize(16, 16);
  bitmap.Canvas().Brush().SetColor(0x0000FF);
  const RECT all{0, 0, 16, 16};
  bitmap.Canvas().FillRect(all);
  picture.Assign(bitmap);
  const WideString text = SavePictureToText(&picture);
  ASSERT_FALSE(text.empty());
  row->SetText(text);
  Insp->Update();
  EXPECT_GT(InkInValueCell(row), 0);
  TdxInplaceEdit* editor = EditRow(row, [&](TdxInplaceEdit* e) {
    auto* graphic = dynamic_cast<TdxInspectorGraphicEdit*>(e);
    // Nothing is changed here. EditRow marks the editor as modified anyway, so the picture is read
    // from the text and written back, and the text must come out the same.
    ASSERT_NE(nullptr, graphic);
    EXPECT_FALSE(IsPictureEmpty(&graphic->Picture()));
  });
  ASSERT_NE(nullptr, editor);
  EXPECT_EQ(text, row->Text());
  row->SetPopupToolbarPosStored(false);
  EXPECT_EQ(kNoToolbarPos.x, row->PopupToolbarPos.x);
  EXPECT_EQ(kNoToolbarPos.y, row->PopupToolbarPos.y);
}

TEST_F(RowTypesFixture, ADamagedGraphicRowPaintsEmptyAndItsEditorReportsTheDamage) {
  auto* above = Text(L"Above", L"start");
  auto* graphic = MakeRow<TdxInspectorTextGraphicRow>(Insp);
  const WideString damaged(64, L'x');  // long enough to be read as a picture, and not one
  graphic->SetText(damaged);
  auto* below = Text(L"Below", L"painted");
  Insp->Update();
  // A picture that cannot be read must not stop the paint. Its own cell stays empty, the row below
  // is still drawn, and no error is counted.
  EXPECT_EQ(0, InkInValueCell(graphic));
  EXPECT_GT(InkInValueCell(below), 0);
  EXPECT_EQ(0, Errors);
  Insp->SetFocusedNode(above->Node());
  Insp->SetFocus();
  // This stands outside the expected exception, so moving the focus onto the damaged row must not
  // throw. Only opening the editor may.
  Insp->SetFocusedNode(graphic->Node());
  EXPECT_THROW(Insp->ShowEditor(), EInvalidGraphic);
  Insp->SetFocusedNode(below->Node());
  EXPECT_EQ(damaged, graphic->Text());  // nothing was written over it
}

TEST_F(RowTypesFixture, APopupRowHandsItsControlAndEventsToItsEditorAndForgetsAFreedControl) {
  auto* row = MakeRow<TdxInspectorTextPopupRow>(Insp);
  auto control = std::make_unique<TPanel>(nullptr);
  row->SetPopupControl(control.get());
  row->SetPopupFormBorderStyle(pbsSysPanel);
  std::vector<TObject*> senders;
  row->OnCloseQuery = [&](TObject* sender, bool& canClose) {
    senders.push_back(sender);
    canClose = false;
  };
  row->OnCloseUp = [&](TObject* sender, WideString& text, bool&) {
    senders.push_back(sender);
    text = L"closed";
  };
  row->OnInitPopup = [&](TObject* sender) { senders.push_back(sender); };
  WideString shown;
  row->OnPopup = [&](TObject* sender, const WideString& text) {
    senders.push_back(sender);
    shown = text;
  };
  std::unique_ptr<TdxInspectorPopupEdit> editor(CreateComponent<TdxInspectorPopupEdit>(nullptr));
  row->AssignEditorProperties(editor.get());
  EXPECT_EQ(control.get(), editor->PopupControl());
  EXPECT_EQ(pbsSysPanel, editor->FPopupFormBorderStyle);
  bool canClose = true, accept = true;
  WideString text = L"t";
  editor->FOnCloseQuery(editor.get(), canClose);
  editor->FOnCloseUp(editor.get(), text, accept);
  editor->FOnInitPopup(editor.get());
  editor->FOnPopup(editor.get(), L"shown");
  // Four events were raised with the editor as sender. Each must reach the row's handler once,
  // with the row in its place. The checks below show that changes made through the reference
  // parameters find their way back as well.
  EXPECT_EQ(std::vector<TObject*>(4, row), senders);
  EXPECT_FALSE(canClose);
  EXPECT_EQ(L"closed", text);
  EXPECT_EQ(L"shown", shown);
  auto* copy = MakeRow<TdxInspectorTextPopupRow>(Insp);
  copy->Assign(*row);
  EXPECT_EQ(control.get(), copy->PopupControl());
  EXPECT_EQ(pbsSysPanel, copy->PopupFormBorderStyle());
  editor.reset();
  // The row and its copy both point to this control and neither owns it. When it is freed, both
  // have to drop their pointers, not just the row it was first given to.
  control.reset();
  EXPECT_EQ(nullptr, row->PopupControl());
  EXPECT_EQ(nullptr, copy->PopupControl());
}

TEST_F(RowTypesFixture, ACurrencyFormatNeverSetFollowsTheUsersSettings) {
  // A currency sign that no real setting is likely to use serves as a marker. Finding it in the
  // format shows that the row builds the format from these settings, and its absence later shows
  // that they were read again.
  FormatSettings().CurrencyString = L"Qx";
  auto* following = MakeRow<TdxInspectorTextCurrencyRow>(Insp);
  auto* own = MakeRow<TdxInspectorTextCurrencyRow>(Insp);
  own->SetDisplayFormat(L"Qx 0.00");
  ASSERT_NE(std::wstring::npos, std::wstring(following->DisplayFormat()).find(L"Qx"));
  Insp->Perform(CM_WININICHANGE, 0, 0);  // the settings are read again
  EXPECT_EQ(BuildCurrencyDisplayFormat(), following->DisplayFormat());
  EXPECT_EQ(std::wstring::npos, std::wstring(following->DisplayFormat()).find(L"Qx"));
  EXPECT_EQ(L"Qx 0.00", own->DisplayFormat());
}

TEST_F(RowTypesFixture, KindSettingsAreWrittenOnlyWhenTheyDifferFromTheirDefaults) {
  auto* mask = MakeRow<TdxInspectorTextMaskRow>(Insp);
  auto* spin = MakeRow<TdxInspectorTextSpinRow>(Insp);
  auto* currency = MakeRow<TdxInspectorTextCurrencyRow>(Insp);
  struct Case {
    const char* What;
    std::function<bool()> Stored;
    // ToDefault sets the value the row has anyway and Away sets another. Only the second may make
    // the setting count as one to be written.
    std::function<void()> ToDefault, Away;
  };
  const WideString defaultFormat = currency->DisplayFormat();
  Case cases[] = {
      {"mask", [&] { return mask->EditMaskStored(); }, [&] { mask->SetEditMask(L""); },
       [&] { mask->SetEditMask(L"000"); }},
      {"increment", [&] { return spin->IncrementStored(); }, [&] { spin->SetIncrement(1.0); },
       [&] { spin->SetIncrement(0.5); }},
      {"spin minimum", [&] { return spin->MinValueStored(); }, [&] { spin->SetMinValue(0); },
       [&] { spin->SetMinValue(-3); }},
      {"spin maximum", [&] { return spin->MaxValueStored(); }, [&] { spin->SetMaxValue(0); },
       [&] { spin->SetMaxValue(9); }},
      {"currency minimum", [&] { return currency->MinValueStored(); }, [&] { currency->SetMinValue(0); },
       [&] { currency->SetMinValue(-1); }},
      {"currency maximum", [&] { return currency->MaxValueStored(); }, [&] { currency->SetMaxValue(0); },
       [&] { currency->SetMaxValue(1); }},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_FALSE(c.Stored());
    c.ToDefault();  // assigned, but the default
    EXPECT_FALSE(c.Stored());
    c.Away();
    EXPECT_TRUE(c.Stored());
  }
  // The display format is written once set, even to the text it had.
  EXPECT_FALSE(currency->DisplayFormatStored());
  currency->SetDisplayFormat(L"0.0");
  currency->SetDisplayFormat(defaultFormat);
  // This goes the opposite way to the settings above. The text is the default one again, and yet
  // it is written, because what counts is that a format was set; RestoreDefaults takes that back.
  EXPECT_TRUE(currency->DisplayFormatStored());
  currency->RestoreDefaults();
  EXPECT_FALSE(currency->DisplayFormatStored());
}

TEST_F(RowTypesFixture, TheUnitRegistersEveryTextVariantAndItsShutDownTakesThemAway) {
  const wchar_t* const variants[] = {
      L"TdxInspectorTextMaskRow",     L"TdxInspectorTextDateRow",  L"TdxInspectorTextCheckRow",
      L"TdxInspectorTextCalcRow",     L"TdxInspectorTextButtonRow", L"TdxInspectorTextSpinRow",
      L"TdxInspectorTextPickRow",     L"TdxInspectorTextImageRow", L"TdxInspectorTextTimeRow",
      L"TdxInspectorTextCurrencyRow", L"TdxInspectorTextHyperLinkRow", L"TdxInspectorTextBlobRow",
      L"TdxInspectorTextMRURow",      L"TdxInspectorTextPopupRow", L"TdxInspectorTextMemoRow",
      L"TdxInspectorTextGraphicRow"};
  for (const wchar_t* name : variants) EXPECT_NE(nullptr, GetClass(name)) << name;
  for (const wchar_t* name : {L"TdxInspectorTextRow", L"TdxInspectorComplexRow"})
    EXPECT_NE(nullptr, GetClass(name)) << name;
  // The first start had already registered the classes. A second one returns true and must not
  // need a shutdown of its own, since the single shutdown below already removes every variant.
  EXPECT_TRUE(InspectorRowsUnitStartup());  // entered again: nothing new
  InspectorRowsUnitShutdown();
  for (const wchar_t* name : variants) EXPECT_EQ(nullptr, GetClass(name)) << name;
  // The default check texts go with the unit as well. A check row made after the shutdown has
  // none.
  EXPECT_TRUE(MakeRow<TdxInspectorTextCheckRow>(Insp)->ValueChecked().empty());
  // The registrations are shared by the whole process, so they are put back before the test ends.
  // Rows made from here on have their default texts again.
  ASSERT_TRUE(InspectorRowsUnitStartup());
  EXPECT_EQ(L"True", MakeRow<TdxInspectorTextCheckRow>(Insp)->ValueChecked());
  for (const wchar_t* name : variants) EXPECT_NE(nullptr, GetClass(name)) << name;
}

}  // namespace
}  // namespace inspector_test
