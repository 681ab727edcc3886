// Rows as components: defaults, naming, rows and nodes made once, visibility,
// the control's answers and its drawing and editing order.
#include "RowsFixture.h"

#include "dxEditor.h"
#include "support/FreedObjectWatch.h"

#include <functional>
#include <string>

namespace inspector_test {
namespace {

using tvk::TdxInspectorRow;
using tvk::TdxInspectorTextRow;

// A setting is the row's own only once its bit is in AssignedValues. The test checks the bit apart
// from the value read, because a write can set the bit while the value stays what it was.
TEST_F(RowsFixture, DefaultedSettingsFollowTheirDefaultsUntilAssigned) {
  TdxInspectorTextRow* row = Text(L"");
  row->RestoreDefaults();  // the caption given by Text is forgotten
  EXPECT_EQ(0u, row->AssignedValues());
  // Writing the default caption while it is not assigned assigns it; writing it again notifies nothing.
  row->SetCaption(L"");
  EXPECT_EQ(tvk::RowValueBit(tvk::rvCaption), row->AssignedValues());
  // The caption is now assigned but equals its default, so there is nothing to store: being
  // assigned and needing to be stored are separate answers.
  EXPECT_FALSE(row->CaptionStored());
  row->SetMaxLength(0);
  // The bit is masked out rather than compared whole, since the caption's bit is still set from
  // the write above.
  EXPECT_TRUE(row->AssignedValues() & tvk::RowValueBit(tvk::rvMaxLength));

  Insp->SetRowHeight(18);
  // Write is the height given to the row while the inspector stands at 18; the inspector then
  // moves to its second height, and Read and Assigned are what the row must answer after that.
  struct Case {
    int Write;
    int Inspector;  // the inspector's row height afterwards
    int Read;
    bool Assigned;
  } cases[] = {
      {18, 18, 18, false},  // equal to the default: nothing of its own
      {30, 18, 30, true},
      {30, 40, 40, true},   // below the default reads the default but keeps its own...
      {30, 20, 30, true},   // ...which comes back when the default shrinks again
      {10, 20, 20, false},
  };
  for (const Case& c : cases) {
    // Every write has to be judged against the same default, so the height left by the case before
    // is undone first. In the third case 30 is above 18 and is kept, then the default of 40 hides
    // it: the row reads 40 with its bit still set. In the last case 10 is below 18, so the 30 kept
    // earlier is dropped and the row reads the inspector's 20.
    Insp->SetRowHeight(18);
    row->SetRowHeight(c.Write);
    Insp->SetRowHeight(c.Inspector);
    EXPECT_EQ(c.Read, row->RowHeight()) << c.Write << " under " << c.Inspector;
    EXPECT_EQ(c.Assigned, (row->AssignedValues() & tvk::RowValueBit(tvk::rvRowHeight)) != 0) << c.Write;
  }
  // Unassigned, the height follows the inspector's.
  row->SetRowHeight(5);
  // The last case left the inspector at 20, so the 5 written above was below the default and kept
  // nothing. That is why the row moves to 25 along with the inspector.
  Insp->SetRowHeight(25);
  EXPECT_EQ(25, row->RowHeight());

  row->SetImageIndex(3);
  row->SetHint(L"h");
  row->SetPasswordChar(L'*');
  row->SetIsCategory(true);
  row->SetAlignment(tvk::TAlignment::taRightJustify);
  // The restore covers only some of the settings: the image index, hint and password character
  // written above survive it, while the category flag and the alignment go back.
  row->RestoreDefaults();
  EXPECT_EQ(3, row->ImageIndex());
  EXPECT_EQ(L"h", row->Hint());
  EXPECT_EQ(L'*', row->PasswordChar());
  EXPECT_TRUE(row->Visible());
  EXPECT_FALSE(row->IsCategory());
  EXPECT_EQ(tvk::TAlignment::taLeftJustify, row->Alignment());
}

TEST_F(RowsFixture, NewRowsAreNamedAfterTheControlSkippingTakenNames) {
  Text(L"a");
  Text(L"b");
  EXPECT_EQ(L"InspRow1", Insp->Rows(0)->Name());
  EXPECT_EQ(L"InspRow2", Insp->Rows(1)->Name());
  // Any component the form owns can hold a name, not just a row. With InspRow3 taken here, the
  // third row has to move on to InspRow4, so a row's number need not match its index.
  auto* taken = new tvk::TComponent(Form.get());
  taken->SetName(L"InspRow3");
  EXPECT_EQ(L"InspRow4", Text(L"c")->Name());
  // Three rows exist, so index 3 is the first one past the end.
  EXPECT_THROW(Insp->Rows(3), tvk::EListError);
  EXPECT_THROW(Insp->Rows(-1), tvk::EListError);
  // The lookup ignores case. It searches the inspector's rows only, so the plain component called
  // InspRow3 is not found by the next check.
  EXPECT_EQ(Insp->Rows(2), Insp->RowByName(L"iNSPrOW4"));
  EXPECT_EQ(nullptr, Insp->RowByName(L"InspRow3"));
}

TEST_F(RowsFixture, NodesAndRowsMakeEachOtherOnce) {
  // Through the tree: a named row of the default class for each node.
  tvk::TdxInspectorNode* top = Insp->Add();
  tvk::TdxInspectorNode* child = top->AddChild();
  tvk::TdxInspectorNode* before = Insp->Insert(top);
  // The total counts rows at every depth, so the child is included here, while Count further down
  // sees the top level alone.
  ASSERT_EQ(3, Insp->TotalRowCount());
  for (tvk::TdxInspectorNode* node : {top, child, before}) {
    TdxInspectorRow* row = static_cast<tvk::TdxInspectorRowNode*>(node)->Row();
    ASSERT_NE(nullptr, row);
    EXPECT_TRUE(row->Is<TdxInspectorTextRow>());
    EXPECT_EQ(node, row->Node());
    EXPECT_EQ(Form.get(), row->Owner());
  }
  // Through the row: one top-level node at the end.
  TdxInspectorRow* made = Text(L"made");
  // The top level now holds before, top and made, which puts the new node at index 2; the child
  // brings the total to 4.
  EXPECT_EQ(3, Insp->Count());
  EXPECT_EQ(made->Node(), Insp->GetNode(2));
  EXPECT_EQ(4, Insp->TotalRowCount());
  // A node of another row class for the call only.
  tvk::TdxInspectorNode* complex = static_cast<tvk::TdxInspectorRowNode*>(top)->AddChildEx(
      tvk::ComponentClassOf<tvk::TdxInspectorComplexRow>());
  EXPECT_TRUE(static_cast<tvk::TdxInspectorRowNode*>(complex)->Row()->Is<tvk::TdxInspectorComplexRow>());
  // The text rows come from the fixture's GetDefaultRowClass override. The settable property was
  // never written, and the class passed to AddChildEx must not end up in it.
  EXPECT_EQ(nullptr, Insp->DefaultRowClass());
  // A default row belongs to the control and has no name.
  TdxInspectorRow* own = Insp->CreateDefaultRow(tvk::ComponentClassOf<TdxInspectorTextRow>());
  EXPECT_EQ(Insp, own->Owner());
  EXPECT_TRUE(own->Name().empty());
}

// A node whose row cannot be made (a class that is no row) raises out of the
// call and leaves the tree, the rows and the default class as they were, at
// the top level and as a first or a further child alike.
TEST_F(RowsFixture, ANodeWhoseRowCannotBeMadeLeavesTheTreeAsItWas) {
  TdxInspectorTextRow* parent = Text(L"parent");
  TdxInspectorTextRow* other = Text(L"other");
  const tvk::TComponentClass notARow = tvk::ComponentClassOf<tvk::TComponent>();
  auto* parentNode = static_cast<tvk::TdxInspectorRowNode*>(parent->Node());
  // Each case is one call that must raise. FirstChild prepares a parent that already has a child,
  // because adding to an empty node and to a filled one are both to be undone completely.
  struct Row {
    const char* Name;
    std::function<void()> Call;
    bool FirstChild = false;  // the parent gets a child first
  };
  const Row rows[] = {
      {"AddEx", [&] { Insp->AddEx(notARow); }},
      {"InsertEx", [&] { Insp->InsertEx(other->Node(), notARow); }},
      {"Add with a default class that is no row", [&] {
         Insp->SetDefaultRowClass(notARow);
         // The guard puts the default class back while the exception from Add unwinds. Without it
         // the check for a null default class after the call would fail, and so would the plain
         // Add after the loop.
         tvk::TFinally back([&] { Insp->SetDefaultRowClass(nullptr); }, Insp);
         Insp->Add();
       }},
      {"a first child", [&] { parentNode->AddChildEx(notARow); }},
      {"a further child", [&] { parentNode->InsertChildEx(parentNode->Items(0), notARow); }, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    // This comes before the snapshots, so the child counts as part of the state to keep, and
    // before the call, whose lambda asks for Items(0) only when it runs.
    if (row.FirstChild) parentNode->AddChild();
    // Order writes "?" for a node without a row, so a half-made node left behind would show up in
    // the comparison as an extra entry.
    const std::vector<std::wstring> top = Order(), children = Order(parentNode);
    const int rowCount = Insp->TotalRowCount();
    tvk::TdxInspectorNode* focused = Insp->FocusedNode();
    EXPECT_THROW(row.Call(), tvk::EInvalidCast);
    EXPECT_EQ(rowCount, Insp->TotalRowCount());
    EXPECT_EQ(top, Order());
    EXPECT_EQ(children, Order(parentNode));
    // The flag is checked as well as the list: a first child that failed must not leave the parent
    // claiming to have children.
    EXPECT_EQ(children.empty(), !parentNode->HasChildren());
    EXPECT_EQ(focused, Insp->FocusedNode());
    EXPECT_EQ(nullptr, Insp->DefaultRowClass());
  }
  // What is left paints and takes a new node as before.
  RedrawWindow(Insp->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  ASSERT_NE(nullptr, static_cast<tvk::TdxInspectorRowNode*>(Insp->Add())->Row());
  // Parent, other and the node just added make three; the child given to the parent for the last
  // case is not at the top level.
  EXPECT_EQ(3, Insp->Count());
  EXPECT_EQ(0, Errors);
}

TEST_F(RowsFixture, HidingHidesTheSubtreeAndShowingAppendsAtTheTop) {
  TdxInspectorTextRow* parent = Text(L"parent");
  TdxInspectorTextRow* child = Text(L"child");
  TdxInspectorTextRow* grandChild = Text(L"grandchild");
  TdxInspectorTextRow* last = Text(L"last");
  // The moves build the chain parent, child, grandchild, with last beside it at the top level.
  child->Node()->MoveTo(parent->Node(), tvk::inaAddChild);
  grandChild->Node()->MoveTo(child->Node(), tvk::inaAddChild);
  // Hiding removes the nodes of the whole branch but keeps the rows, so the row pointers stay
  // usable below while Node answers null.
  parent->SetVisible(false);
  for (TdxInspectorRow* row : {parent, child, grandChild}) {
    EXPECT_FALSE(row->Visible());
    EXPECT_EQ(nullptr, row->Node());
  }
  EXPECT_EQ(1, Insp->Count());
  EXPECT_EQ(1, Insp->VisibleTotalRowCount());
  // The parent is still hidden, so the child gets a new node at the end of the top level, after
  // last. Its old subtree is not rebuilt: the grandchild stays hidden and the new node has no
  // children.
  child->SetVisible(true);
  EXPECT_EQ((std::vector<std::wstring>{last->Name(), child->Name()}), Order());
  EXPECT_EQ(0, child->Node()->Count());
}

TEST_F(RowsFixture, ClearingNodesFreesTheirRowsAndFreeingARowFreesItsNode) {
  Text(L"a");
  TdxInspectorTextRow* b = Text(L"b");
  b->SetVisible(false);
  // Rows(0) is a, the only row with a node, since b is hidden. Freeing it empties the tree, yet b
  // still counts as a row of the inspector.
  delete Insp->Rows(0);
  EXPECT_EQ(0, Insp->Count());
  EXPECT_EQ(1, Insp->TotalRowCount());
  // Clearing works on nodes, so b is shown again to have one when ClearNodes runs.
  b->SetVisible(true);
  Text(L"c");
  Insp->ClearNodes();
  EXPECT_EQ(0, Insp->TotalRowCount());
  EXPECT_EQ(0, Form->ComponentCount() - 1);  // only the inspector is left
}

TEST_F(RowsFixture, AParentOtherThanAnInspectorIsAnInvalidCast) {
  TdxInspectorTextRow* row = Text(L"a");
  tvk::TForm other(nullptr, tvk::kCreateNew);
  EXPECT_THROW(row->SetParentComponent(&other), tvk::EInvalidCast);
  EXPECT_EQ(Insp, row->GetParentComponent());
  EXPECT_TRUE(row->HasParent());
  // This row starts with the form as owner and no inspector; setting the parent component is what
  // attaches it.
  auto* loose = tvk::CreateComponent<TdxInspectorTextRow>(Form.get());
  loose->SetParentComponent(Insp);
  EXPECT_EQ(Insp, loose->Inspector());
  EXPECT_EQ(2, Insp->TotalRowCount());
  // The children a form writes are the rows it owns, in list order.
  std::vector<tvk::TComponent*> children;
  Insp->GetChildren([&](tvk::TComponent* c) { children.push_back(c); }, Form.get());
  EXPECT_EQ((std::vector<tvk::TComponent*>{row, loose}), children);
}

TEST_F(RowsFixture, TheBaseRowLeavesItsValueToADescendant) {
  TdxInspectorRow* row = Insp->CreateRow(tvk::ComponentClassOf<TdxInspectorRow>());
  EXPECT_THROW(row->DisplayText(), tvk::EAbstractError);
  EXPECT_THROW(row->EditText(), tvk::EAbstractError);
  // A control without the fixture's override answers with the base row class itself.
  tvk::TCustomdxInspectorControl plain(nullptr);
  EXPECT_EQ(&TdxInspectorRow::StaticClassInfo(), plain.GetDefaultRowClass()->Info);
  tvk::TComponent notARow(nullptr);
  EXPECT_ANY_THROW(row->Assign(notARow));
}

TEST_F(RowsFixture, AssignCopiesTheAssignedSettingsButNotImageOrPassword) {
  TdxInspectorTextRow* source = Text(L"source", L"text");
  source->SetReadOnly(true);
  source->SetMaxLength(7);
  source->SetRowHeight(40);
  source->SetHint(L"hint");
  source->SetImageIndex(4);
  source->SetPasswordChar(L'#');
  TdxInspectorTextRow* copy = Text(L"");
  // Text assigned an empty caption, so the copy is reset first; whatever it holds after Assign
  // then came from the source.
  copy->RestoreDefaults();
  copy->Assign(*source);
  EXPECT_EQ(L"source", copy->Caption());
  EXPECT_TRUE(copy->ReadOnly());
  EXPECT_EQ(7, copy->MaxLength());
  EXPECT_EQ(40, copy->RowHeight());
  EXPECT_EQ(L"hint", copy->Hint());
  // These are the values of a row on which neither setting was written, not the source's 4 and
  // '#'.
  EXPECT_EQ(-1, copy->ImageIndex());
  EXPECT_EQ(0, copy->PasswordChar());
}

TEST_F(RowsFixture, AssignRowsCopiesClassesNamesSettingsAndTheNodeOrder) {
  tvk::TForm otherForm(nullptr, tvk::kCreateNew);
  auto* source = tvk::CreateComponent<TRowInspector>(&otherForm);
  source->SetName(L"Src");
  auto* a = source->CreateRow(tvk::ComponentClassOf<TdxInspectorTextRow>());
  auto* b = source->CreateRow(tvk::ComponentClassOf<tvk::TdxInspectorComplexRow>());
  auto* c = source->CreateRow(tvk::ComponentClassOf<TdxInspectorTextRow>());
  a->SetCaption(L"A");
  // The nodes are arranged unlike the order of creation, so the copy can only match by following
  // the tree and not just the row list.
  c->Node()->MoveTo(b->Node(), tvk::inaAddChild);
  a->Node()->MoveTo(b->Node(), tvk::inaInsert);  // before b? no: b is first after the move
  Insp->AssignRows(source);
  ASSERT_EQ(3, Insp->TotalRowCount());
  EXPECT_TRUE(Insp->RowByName(L"SrcRow2")->Is<tvk::TdxInspectorComplexRow>());
  EXPECT_EQ(L"A", Insp->RowByName(L"SrcRow1")->Caption());
  // The rows are numbered as they were made: a is SrcRow1 and was inserted before b, SrcRow2,
  // while c, SrcRow3, shows only under b.
  EXPECT_EQ(Order(), (std::vector<std::wstring>{L"SrcRow1", L"SrcRow2"}));
  EXPECT_EQ(Order(Insp->RowByName(L"SrcRow2")->Node()), (std::vector<std::wstring>{L"SrcRow3"}));
}

// The items of a copied complex row show the copies of their rows, whichever comes first.
TEST_F(RowsFixture, AssignRowsLinksTheItemsOfACopiedComplexRowToTheCopiedRows) {
  for (const bool complexFirst : {true, false}) {
    SCOPED_TRACE(complexFirst ? "the complex row first" : "the complex row last");
    tvk::TForm otherForm(nullptr, tvk::kCreateNew);
    auto* source = tvk::CreateComponent<TRowInspector>(&otherForm);
    source->SetName(L"Src");
    auto makeComplex = [&] {
      return static_cast<tvk::TdxInspectorComplexRow*>(
          source->CreateRow(tvk::ComponentClassOf<tvk::TdxInspectorComplexRow>()));
    };
    // Made first, the complex row stands in the source's list ahead of the rows its items refer
    // to, so their copies may not exist yet when it is copied; made last, they come before it.
    tvk::TdxInspectorComplexRow* complex = complexFirst ? makeComplex() : nullptr;
    auto* a = static_cast<TdxInspectorTextRow*>(source->CreateRow(tvk::ComponentClassOf<TdxInspectorTextRow>()));
    auto* b = static_cast<TdxInspectorTextRow*>(source->CreateRow(tvk::ComponentClassOf<TdxInspectorTextRow>()));
    if (!complex) complex = makeComplex();
    a->SetCaption(L"A");
    b->SetCaption(L"B");
    complex->Items().Add()->SetRow(a);
    complex->Items().Add()->SetRow(b);
    tvk::WideString sourceCaption;
    source->GetNodeCaption(complex->Node(), sourceCaption);
    ASSERT_EQ(L"A-B", sourceCaption);

    Insp->AssignRows(source);
    auto* copy = dynamic_cast<tvk::TdxInspectorComplexRow*>(Insp->RowByName(complex->Name()));
    ASSERT_NE(nullptr, copy);
    ASSERT_EQ(2, copy->Items().Count());
    // The pointers are compared with this inspector's own rows: an item still pointing at the
    // source's row would show the right caption here but dangle once otherForm goes at the end of
    // the pass.
    EXPECT_EQ(Insp->RowByName(a->Name()), copy->Items().Item(0)->Row());
    EXPECT_EQ(Insp->RowByName(b->Name()), copy->Items().Item(1)->Row());
    EXPECT_FALSE(Insp->RowByName(a->Name())->Visible()) << "an item's row stays hidden";
    EXPECT_FALSE(Insp->RowByName(b->Name())->Visible());
    // Of the three copied rows only the complex one has a place in the list. On the second pass
    // this also shows that the copies of the first pass were replaced and not added to.
    EXPECT_EQ(1, Insp->GetVisibleCount());
    tvk::WideString caption;
    Insp->GetNodeCaption(copy->Node(), caption);
    EXPECT_EQ(L"A-B", caption);
  }
}

// An item of a complex row moved to another inspector's complex row, or out of
// any, lets go of its row, whose going only its own inspector tells it of: the
// row freed afterwards is touched by nothing.
TEST_F(RowsFixture, AComplexRowItemMovedAwayFromItsInspectorLetsGoOfItsRow) {
  for (const bool outside : {false, true}) {
    SCOPED_TRACE(outside ? "out of any complex row" : "to another inspector's complex row");
    // Declared ahead of the form, the watch is destroyed after it and so is there for as long as
    // the guarded row can be.
    testsupport::TFreedObjectWatch watch;
    tvk::TForm otherForm(nullptr, tvk::kCreateNew);
    auto* source = tvk::CreateComponent<TRowInspector>(&otherForm);
    auto* complex = static_cast<tvk::TdxInspectorComplexRow*>(
        source->CreateRow(tvk::ComponentClassOf<tvk::TdxInspectorComplexRow>()));
    auto* part = tvk::CreateComponent<testsupport::TGuarded<TdxInspectorTextRow>>(&otherForm);
    part->SetName(L"Part");
    source->AddRow(part);
    tvk::TdxInspectorComplexRowItem* item = complex->Items().Add();
    item->SetRow(part);
    ASSERT_EQ(part, item->Row());
    auto* mine = static_cast<tvk::TdxInspectorComplexRow*>(
        Insp->CreateRow(tvk::ComponentClassOf<tvk::TdxInspectorComplexRow>()));
    // With a null collection the item belongs to no one, which is why the test deletes it itself
    // below; otherwise it now belongs to mine.
    item->SetCollection(outside ? nullptr : &mine->Items());
    delete part;
    EXPECT_EQ(nullptr, item->Row());
    // The display name, the node's caption and the paint are the places that would read the item's
    // row, so each is run after the row is freed.
    EXPECT_NE(L"Part", item->GetDisplayName());
    tvk::WideString caption;
    Insp->GetNodeCaption(mine->Node(), caption);
    UpdateWindow(Insp->Handle());
    if (outside) delete item;
    // The count is read after the loose item is deleted, so that its destructor is covered too.
    EXPECT_EQ(0, watch.Touches()) << "nothing touched the freed row";
    Insp->ClearRows();
  }
}

TEST_F(RowsFixture, AssignRowsStopsAtANameTakenOnTheFormAndKeepsWhatItCopied) {
  tvk::TForm otherForm(nullptr, tvk::kCreateNew);
  auto* source = tvk::CreateComponent<TRowInspector>(&otherForm);
  auto* kept = source->CreateRow(tvk::ComponentClassOf<TdxInspectorTextRow>());
  kept->SetName(L"Kept");
  kept->SetCaption(L"kept");
  // The name is free on otherForm but taken on the target's form, so the copy fails at the second
  // row: Kept is already there and After is never reached.
  source->CreateRow(tvk::ComponentClassOf<TdxInspectorTextRow>())->SetName(L"Insp");  // the inspector's own name here
  source->CreateRow(tvk::ComponentClassOf<TdxInspectorTextRow>())->SetName(L"After");
  EXPECT_THROW(Insp->AssignRows(source), tvk::EComponentError);
  ASSERT_NE(nullptr, Insp->RowByName(L"Kept"));
  EXPECT_EQ(L"kept", Insp->RowByName(L"Kept")->Caption());
  EXPECT_EQ(nullptr, Insp->RowByName(L"After"));
  EXPECT_EQ(0, Insp->LockUpdate()) << "the update lock is released";
}

TEST_F(RowsFixture, AssignRowsFromItselfKeepsItsRowsAndTheirOrder) {
  auto* a = Text(L"a", L"1");
  auto* b = Text(L"b", L"2");
  Text(L"c")->Node()->MoveTo(a->Node(), tvk::inaAddChild);
  // The top level becomes b, a with c under a, which differs from the order of creation, so rows
  // put back in plain list order would be noticed.
  b->Node()->MoveTo(a->Node(), tvk::inaInsert);
  const std::vector<std::wstring> top = Order(), children = Order(a->Node());
  Insp->AssignRows(Insp);
  ASSERT_EQ(3, Insp->TotalRowCount());
  EXPECT_EQ(top, Order());
  EXPECT_EQ(children, Order(a->Node()));
  // Reading through the old pointer relies on the rows being kept, not freed and made again.
  EXPECT_EQ(L"2", b->Text());
}

TEST_F(RowsFixture, TheEditorTakesTheColourAndFontTheEventsGiveForItsRow) {
  TdxInspectorTextRow* plain = Text(L"plain", L"one");
  TdxInspectorTextRow* marked = Text(L"marked", L"two");
  tvk::TFont big;
  big.SetSize(20);
  big.SetName(L"Arial");
  Insp->OnGetEditColor = [&](TdxInspectorRow* row, tvk::TColor& color) {
    if (row == marked) color = tvk::clYellow;
  };
  Insp->OnGetEditFont = [&](TdxInspectorRow* row, tvk::TFont*& font) {
    if (row == marked) font = &big;
  };
  Insp->SetFocus();
  Insp->SetFocusedNode(marked->Node());
  Insp->ShowEditor();
  ASSERT_NE(nullptr, Insp->InplaceEditor());
  EXPECT_EQ(tvk::TColor(ColorToRGB(tvk::clYellow)), tvk::TColor(ColorToRGB(Insp->InplaceEditor()->Color())));
  EXPECT_EQ(20, Insp->InplaceEditor()->Font().Size());
  // One editor serves all rows of a class, so moving to the plain row must also take back the
  // colour and font the marked row was given.
  Insp->SetFocusedNode(plain->Node());
  Insp->ShowEditor();
  ASSERT_NE(nullptr, Insp->InplaceEditor());
  EXPECT_NE(tvk::TColor(ColorToRGB(tvk::clYellow)), tvk::TColor(ColorToRGB(Insp->InplaceEditor()->Color())));
  EXPECT_EQ(Insp->Font().Size(), Insp->InplaceEditor()->Font().Size());
  // The handlers hold references to this test's locals, while the inspector lives on into
  // TearDown, which still pumps messages.
  Insp->OnGetEditColor = nullptr;
  Insp->OnGetEditFont = nullptr;
}

// The colour is asked as the focused row paints too: a handler that shows the editor
// there finds it standing on its cell, and one paint leaves nothing more to paint.
TEST_F(RowsFixture, AColourHandlerThatShowsTheEditorLetsThePaintsEnd) {
  TdxInspectorTextRow* plain = Text(L"plain", L"one");
  TdxInspectorTextRow* marked = Text(L"marked", L"two");
  // Paints without end would ask without end: past the cap the handler stops showing the
  // editor, so that such a fault ends as a failure here.
  constexpr int kCap = 100;
  int asked = 0;
  Insp->OnGetEditColor = [&](TdxInspectorRow* row, tvk::TColor& color) {
    if (row == marked) color = tvk::clYellow;
    // The count rises before ShowEditor is called, so asks that arise inside that call are held by
    // the cap as well.
    if (++asked < kCap) Insp->ShowEditor();
  };
  Insp->SetFocusedNode(plain->Node());
  ASSERT_TRUE(testsupport::TakeKeyboard(Insp->Handle()));
  testsupport::PressKey(VK_DOWN);
  testsupport::Settle();
  Pump();
  ASSERT_EQ(marked->Node(), Insp->FocusedNode());
  EXPECT_LT(asked, kCap) << "the paints did not end by themselves";
  tvk::TdxInplaceEdit* editor = Insp->InplaceEditor();
  ASSERT_NE(nullptr, editor);
  EXPECT_TRUE(editor->HandleAllocated() && IsWindowVisible(editor->Handle()));
  EXPECT_EQ(tvk::TColor(ColorToRGB(tvk::clYellow)), tvk::TColor(ColorToRGB(editor->Color())));
  const RECT placed = editor->BoundsRect();
  // One whole paint asks the colour and leaves the window valid, the editor where it was.
  asked = 0;
  // RDW_UPDATENOW paints before the call returns, so the count and the update region can be read
  // right after it.
  RedrawWindow(Insp->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_GE(asked, 1);
  EXPECT_FALSE(GetUpdateRect(Insp->Handle(), nullptr, FALSE)) << "a paint still pending";
  const RECT now = editor->BoundsRect();
  EXPECT_TRUE(EqualRect(&placed, &now));
  EXPECT_TRUE(IsWindowVisible(editor->Handle()));
  Insp->OnGetEditColor = nullptr;
}

TEST_F(RowsFixture, RenamingTheInspectorAtDesignTimeRenamesItsRowsThatCarryItsName) {
  TdxInspectorTextRow* named = Text(L"a");
  TdxInspectorTextRow* own = Text(L"b");
  own->SetName(L"Other");
  ASSERT_EQ(L"InspRow1", named->Name());
  Insp->SetDesigning(true);
  // Only the leading part that matches the old name is replaced: InspRow1 becomes PropsRow1, while
  // Other has no such part and stays.
  Insp->SetName(L"Props");
  Insp->SetDesigning(false);
  EXPECT_EQ(L"PropsRow1", named->Name());
  EXPECT_EQ(L"Other", own->Name());
  Insp->SetName(L"Again");  // running: the rows keep their names
  EXPECT_EQ(L"PropsRow1", named->Name());
}

TEST_F(RowsFixture, OneEditorServesEveryRowOfItsClassAndEditingWritesTheText) {
  TdxInspectorTextRow* first = Text(L"first", L"one");
  TdxInspectorTextRow* second = Text(L"second", L"two");
  int edited = 0, changed = 0;
  Insp->OnEdited = [&](tvk::TObject* sender, tvk::TdxInspectorNode* node, TdxInspectorRow* row) {
    EXPECT_EQ(Insp, sender);
    EXPECT_EQ(second->Node(), node);
    EXPECT_EQ(second, row);
    ++edited;
  };
  second->OnChange = [&](tvk::TObject* sender) {
    EXPECT_EQ(second, sender);
    ++changed;
  };
  Insp->SetFocus();
  Insp->SetFocusedNode(first->Node());
  Insp->ShowEditor();
  tvk::TdxInplaceEdit* editor = Insp->InplaceEditor();
  ASSERT_NE(nullptr, editor);
  EXPECT_EQ(L"one", editor->GetEditingText());
  Insp->SetFocusedNode(second->Node());
  Insp->ShowEditor();
  EXPECT_EQ(editor, Insp->InplaceEditor());
  EXPECT_EQ(editor, Insp->GetNodeEditor(first->Node()));
  // The row's handlers are the editor's: the change of the editor's text reaches the row's event.
  Insp->SetEditingText(L"changed");
  // The row's event fires as the editor's text changes; the row's own text is written only by
  // PostEditor.
  EXPECT_EQ(1, changed);
  Insp->PostEditor(true);
  EXPECT_EQ(L"changed", second->Text());
  EXPECT_EQ(L"one", first->Text());
  EXPECT_EQ(1, edited);
  // Nothing modified: nothing written, no event.
  Insp->ShowEditor();
  Insp->PostEditor(true);
  EXPECT_EQ(1, edited);
  Insp->OnEdited = nullptr;
}

TEST_F(RowsFixture, EditingCanBeRefusedAndTheEditStyleFollowsThePaintStyle) {
  TdxInspectorTextRow* row = Text(L"row", L"v");
  Insp->OnEditing = [&](tvk::TObject*, tvk::TdxInspectorNode* node, TdxInspectorRow* r, bool& allow) {
    EXPECT_EQ(row->Node(), node);
    EXPECT_EQ(row, r);
    allow = false;
  };
  Insp->SetFocus();
  Insp->SetFocusedNode(row->Node());
  EXPECT_FALSE(Insp->CanShowEditor());
  Insp->OnEditing = nullptr;
  EXPECT_TRUE(Insp->CanShowEditor());
  Insp->ShowEditor();
  ASSERT_NE(nullptr, Insp->InplaceEditor());
  // The reference is taken once and read again after the paint style changes, so the same style
  // object has to give the new answers.
  auto& style = Insp->InplaceEditor()->Style();
  EXPECT_TRUE(style.Is<tvk::TdxInspectorEditStyle>());
  EXPECT_EQ(tvk::xbsNone, style.BorderStyle());
  EXPECT_EQ(tvk::bts3D, style.ButtonStyle());
  Insp->SetPaintStyle(tvk::ipsCategorized);
  EXPECT_EQ(tvk::xbsFlat, style.BorderStyle());
  EXPECT_EQ(tvk::btsFlat, style.ButtonStyle());
}

TEST_F(RowsFixture, TheControlsDrawingEventComesFirstAndCanEndTheDrawing) {
  TdxInspectorTextRow* row = Text(L"caption", L"value");
  std::vector<std::wstring> calls;
  Insp->OnDrawCaption = [&](TdxInspectorRow* sender, tvk::TCanvas&, RECT, tvk::WideString& text, tvk::TFont&,
                            tvk::TColor&, bool& done) {
    EXPECT_EQ(row, sender);
    calls.push_back(L"control:" + text);
    text = L"changed";
    // The first paint adds the control's entry and then the row's, making two. On the second paint
    // the control's entry is the third, so done becomes true and the row's handler is not called.
    done = calls.size() > 2;
  };
  row->OnDrawCaption = [&](TdxInspectorRow*, tvk::TCanvas&, RECT, tvk::WideString& text, tvk::TFont&, tvk::TColor&,
                           bool&) { calls.push_back(L"row:" + text); };
  tvk::TBitmap bitmap;
  bitmap.SetSize(200, 180);
  // WM_PRINTCLIENT draws into the bitmap within the call, so each send is exactly one paint.
  SendMessageW(Insp->Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(bitmap.Canvas().Handle()), PRF_CLIENT);
  SendMessageW(Insp->Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(bitmap.Canvas().Handle()), PRF_CLIENT);
  EXPECT_EQ((std::vector<std::wstring>{L"control:caption", L"row:changed", L"control:caption"}), calls);
  // Both handlers write to this test's list: the list's later paints must not reach them.
  Insp->OnDrawCaption = nullptr;
  row->OnDrawCaption = nullptr;
}

TEST_F(RowsFixture, MinimalContentHeightCountsVisibleRowsOnly) {
  struct TTallRow : TdxInspectorTextRow {
    using TdxInspectorTextRow::TdxInspectorTextRow;
    int CalcMinHeight(tvk::TCanvas&) override { return 50; }
  };
  auto* tall = tvk::CreateComponent<TTallRow>(Form.get());
  tall->SetInspector(Insp);
  tvk::TBitmap bitmap;
  bitmap.SetSize(10, 10);
  EXPECT_EQ(50, Insp->CalcMinRowContentHeight(bitmap.Canvas()));
  tall->SetVisible(false);
  // Only an upper bound is checked, because the height without the tall row is not set by this
  // test.
  EXPECT_LT(Insp->CalcMinRowContentHeight(bitmap.Canvas()), 50);
}

TEST_F(RowsFixture, RenamingRowsTellsTheirListeners) {
  TdxInspectorTextRow* row = Text(L"a");
  int heard = 0;
  row->OnChangeName = [&](tvk::TObject* sender) {
    EXPECT_EQ(row, sender);
    ++heard;
  };
  row->SetName(L"Renamed");
  EXPECT_EQ(1, heard);
  EXPECT_EQ(row, Insp->RowByName(L"renamed"));
}

}  // namespace
}  // namespace inspector_test

namespace inspector_test {
namespace {

TEST_F(RowsFixture, AFailedLayoutSaveDuringDestructionGoesToTheApplicationAndTheRowsStillGo) {
  auto* insp = tvk::CreateComponent<TRowInspector>(Form.get());
  insp->SetName(L"Failing");
  insp->SetOptions(insp->Options() | tvk::InspectorOptionBit(tvk::ioStoreToRegistry));
  // A key name longer than the registry allows: the save fails.
  insp->SetRegistryPath(L"Software\\TovikTests\\" + std::wstring(300, L'x'));
  auto* own = insp->CreateDefaultRow(tvk::ComponentClassOf<tvk::TdxInspectorTextRow>());
  (void)own;
  insp->CreateRow(tvk::ComponentClassOf<tvk::TdxInspectorTextRow>());
  // The form owns three components here: the fixture's inspector, this one and the row from
  // CreateRow. The default row belongs to the control and is not among them.
  const int components = Form->ComponentCount();
  // An exception leaving a destructor would end the program, so the failed save has to be dealt
  // with inside and reach the application's handler, which the fixture counts in Errors.
  delete insp;
  EXPECT_EQ(1, Errors);
  EXPECT_EQ(components - 2, Form->ComponentCount());  // the control and the row it made for the form
}

}  // namespace
}  // namespace inspector_test
