// Every class of the class library, the styled controls, the classic editors
// and the tree list whose header declares DefineProperties has a row here (the
// first test compares the table with the headers), and its stored properties
// are read back from damaged data as a form's would be: each cut of what the
// class writes, a flipped bit in each byte, a huge size at each offset, a
// source that fails part way. The object is as it was (what it stores, and
// what the properties it only reads set), and tells its later changes.
#include "Layouts.h"
#include "LoaderRows.h"
#include "StoredRows.h"
#include "support/FolderTests.h"

#include "XPImages.h"
#include "XPPanels.h"
#include "dxDropDownEdit.h"
#include "dxEditor.h"
#include "dxInspRw.h"

#include <set>

namespace loadsandassigns_test {
namespace {

using namespace tvk;

// ---- The rows' objects

std::unique_ptr<TStoredSubject> StoredFont(bool sample) {
  auto font = std::make_shared<TFont>();
  font->SetName(sample ? L"Arial" : L"Tahoma");
  if (sample) {
    font->SetHeight(-20);
    font->SetStyle(fsBold);
    font->SetColor(clRed);
  }
  auto subject = Counting<TGraphicsObject>(font, *font, &TGraphicsObject::OnChange);
  subject->ChangeBy = [f = font.get()] { f->SetHeight(f->Height() - 1); };
  return subject;
}

std::unique_ptr<TStoredSubject> StoredGraphic(bool sample) {
  std::shared_ptr<TGraphic> bitmap = PaintedGraphic<TBitmap>(sample);
  auto subject = Counting(bitmap, *bitmap, &TGraphic::OnChange);
  subject->ChangeBy = [g = bitmap.get()] { ChangePicture(*g); };
  return subject;
}

std::unique_ptr<TStoredSubject> StoredPicture(bool sample) {
  auto picture = std::make_shared<TPicture>();
  picture->SetGraphic(sample ? PaintedGraphic<TPngImage>(true) : PaintedGraphic<TBitmap>(false));
  auto subject = Counting(picture, *picture, &TPicture::OnChange);
  subject->ChangeBy = [p = picture.get()] { p->Bitmap().SetSize(p->Width() + 1, 2); };
  return subject;
}

template <class List>
std::unique_ptr<TStoredSubject> StoredImageList(bool sample) {
  auto list = std::make_shared<List>(nullptr);
  list->SetSize(4, 4);
  auto add = [l = list.get()](TColor colour) {
    TBitmap picture;
    picture.SetSize(4, 4);
    picture.Canvas().Brush().SetColor(colour);
    picture.Canvas().FillRect(RECT{0, 0, 4, 4});
    l->AddMasked(picture, clFuchsia);
  };
  add(sample ? clNavy : clRed);
  if (!sample) add(clGreen);
  auto subject = Counting<TCustomImageList>(list, *list, &TCustomImageList::OnChange);
  subject->ChangeBy = [l = list.get(), add] {
    if (l->Count() > 2) l->Delete(l->Count() - 1);
    else add(clBlue);
  };
  return subject;
}

// Older forms' "Stretch" and "Caption", read and never written.
std::unique_ptr<TStoredSubject> StoredExtPanel(bool sample) {
  std::shared_ptr<TForm> form = NewForm();
  auto* panel = new TCounted<TXPExtPanel>(form.get());
  panel->SetParent(form.get());
  panel->SetCaption(L"before");
  auto subject = std::make_unique<TStoredSubject>(form, *panel);
  subject->Extra = [panel] {
    return Narrow(panel->Caption()) + " " + std::to_string(int(panel->Stretching()));
  };
  subject->Counted = [panel] { return panel->Invalidations; };
  subject->ChangeBy = [panel] { panel->SetCaption(panel->Caption() + L"+"); };
  if (sample) {
    AppendFrame(subject->Sample, L"Stretch", {1});
    const std::wstring caption = L"older";
    Bytes text;
    for (wchar_t c : caption) text.insert(text.end(), {std::uint8_t(c), std::uint8_t(c >> 8)});
    AppendFrame(subject->Sample, L"Caption", text);
    subject->Sample.insert(subject->Sample.end(), {0, 0});
  }
  return subject;
}

// A classic editor's "Height" (unless sized by itself) and "StoredValues".
template <class Editor>
std::unique_ptr<TStoredSubject> StoredClassicEditor(bool sample) {
  std::shared_ptr<TForm> form = NewForm();
  auto* editor = new Editor(form.get());
  editor->SetParent(form.get());
  editor->SetAutoSize(false);
  editor->SetBounds(10, 10, 120, sample ? 40 : 24);
  if constexpr (std::is_same_v<Editor, TdxInplaceButtonEdit>) {
    if (sample) editor->Buttons().Add();
  }
  auto subject = Counting<TControl>(form, *editor, &TControl::OnResize);
  subject->Extra = [editor] { return std::to_string(editor->Height()); };
  subject->ChangeBy = [editor] { editor->SetBounds(10, 10, 120, editor->Height() + 1); };
  return subject;
}

// A column's sort position, told by the tree's repaints.
std::unique_ptr<TStoredSubject> StoredColumn(bool sample) {
  auto form = std::make_shared<TLayoutTreeForm>();
  TLayoutTreeList* tree = form->Tree;
  if (sample) {
    tree->SetOptionsEx(tree->OptionsEx() | OptionBit(aoMultiSort));
    tree->Columns(0)->SetSorted(csUp);
    tree->Columns(1)->SetSorted(csDown);
  }
  TdxTreeListColumn* column = tree->Columns(1);
  auto subject = std::make_unique<TStoredSubject>(form, *column);
  subject->Extra = [column] { return std::to_string(column->SortedOrder()); };
  subject->LoadTold = false;  // a sort position waits for the end of a form's load
  subject->Counted = [tree] { return tree->Invalidations; };
  subject->ChangeBy = [column] { column->SetWidth(column->Width() + 1); };
  return subject;
}

// The tree list's "Data": its nodes, told by the repaints and focus changes.
std::unique_ptr<TStoredSubject> StoredTreeList(bool sample) {
  auto form = std::make_shared<TLayoutTreeForm>();
  TLayoutTreeList* tree = form->Tree;
  AddNodes(*tree, sample ? L"sample " : L"before ");
  auto subject = std::make_unique<TStoredSubject>(form, *tree);
  tree->OnChangeNode = [s = subject.get()](TObject*, TdxTreeListNode*, TdxTreeListNode*) { ++s->Count; };
  subject->Counted = [tree, s = subject.get()] { return tree->Invalidations + s->Count; };
  subject->ChangeBy = [tree] {
    TdxTreeListNode* later = tree->Add();
    later->SetString(0, L"later");
    later->SetFocused(true);
  };
  return subject;
}

// An inspector as a form loads it: its "Data" read, then the order applied
// as the load ends.
class TLoadedInspector : public TCounted<TCustomdxInspectorControl> {
public:
  using TCounted::TCounted;
  // A load that fails ends there, as a form's does: no Loaded.
  void LoadForm(TStream& stream) {
    SetComponentState(csLoading, true);
    try {
      ReadProperties(*this, stream);
    } catch (...) {
      SetComponentState(csLoading, false);
      throw;
    }
    SetComponentState(csLoading, false);
    Loaded();
  }
};

class TInspectorFormSubject : public TStoredSubject {
public:
  using TStoredSubject::TStoredSubject;
  void Load(TStream& stream) override { static_cast<TLoadedInspector&>(Object()).LoadForm(stream); }
};

std::unique_ptr<TStoredSubject> StoredInspector(bool sample) {
  std::shared_ptr<TForm> form = NewForm();
  auto* inspector = CreateComponent<TLoadedInspector>(form.get());
  inspector->SetParent(form.get());
  inspector->SetBounds(0, 0, 300, 200);
  for (const wchar_t* name : {L"First", L"Second", L"Third"}) {
    auto* row = CreateComponent<TdxInspectorTextRow>(form.get());
    row->SetName(name);
    row->SetParentComponent(inspector);
  }
  if (sample) inspector->Rows(2)->Node()->MoveTo(inspector->Rows(0)->Node(), inaInsert);
  auto subject = std::make_unique<TInspectorFormSubject>(form, *inspector);
  subject->Counted = [inspector] { return inspector->Invalidations; };
  subject->ChangeBy = [inspector] { inspector->SetDividerPos(inspector->DividerPos() + 1); };
  return subject;
}

// A persistent that stores nothing: every name a stream holds is unknown to it.
std::unique_ptr<TStoredSubject> StoredNothing(bool sample) {
  auto holder = std::make_shared<TCollection>(CollectionItemClassOf<TCollectionItem>());
  auto subject = std::make_unique<TStoredSubject>(holder, *holder);
  subject->Extra = [h = holder.get()] { return std::to_string(h->Count()); };
  subject->ChangeBy = [h = holder.get()] { h->Add(); };
  subject->Counted = [h = holder.get()] { return h->Count(); };
  if (sample) AppendFrame(subject->Sample, L"Unknown", {std::uint8_t(TValueType::vaTrue)});
  if (sample) subject->Sample.insert(subject->Sample.end(), {0, 0});
  return subject;
}

const TLoadRow kStoredRows[] = {
    {"TPersistent::DefineProperties", "defines nothing", StoredRow("", StoredNothing).Sample,
     StoredRow("", StoredNothing).Make, true},
    StoredRow("TFont::DefineProperties", StoredFont),
    StoredRow("TGraphic::DefineProperties", StoredGraphic),
    StoredRow("TPicture::DefineProperties", StoredPicture),
    StoredRow("TCustomImageList::DefineProperties", StoredImageList<TImageList>),
    StoredRow("TXPImageList::DefineProperties", StoredImageList<TXPImageList>),
    StoredRow("TXPCustomExtPanel::DefineProperties", StoredExtPanel),
    StoredRow("TdxInplaceEdit::DefineProperties", StoredClassicEditor<TdxInplaceTextEdit>),
    StoredRow("TdxInplaceButtonEdit::DefineProperties", StoredClassicEditor<TdxInplaceButtonEdit>),
    StoredRow("TdxTreeListColumn::DefineProperties", StoredColumn),
    StoredRow("TdxTreeList::DefineProperties", StoredTreeList),
    StoredRow("TCustomdxInspectorControl::DefineProperties", StoredInspector),
};

TEST(StoredPropertiesTable, HasARowForEveryClassThatDefinesProperties) {
  std::set<std::string> rows;
  for (const TLoadRow& row : kStoredRows) rows.insert(row.Member);
  ExpectTheTableTakenFromTheHeaders(TVK_TEST_GROUP_DIR, rows,
                                    {"classlib", "controls", "editors_classic", "editors_core", "treelist"},
                                    {"DefineProperties"});
}

class DamagedStoredProperties : public ::testing::TestWithParam<TLoadRow> {};

TEST_P(DamagedStoredProperties, RaiseKeepTheObjectAndLeaveItTellingItsChanges) { RunDamagedLoads(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Readers, DamagedStoredProperties, ::testing::ValuesIn(kStoredRows),
                         [](const auto& info) { return NameOf(info.param.Member); });

// ---- Refused frames after sound ones: what those set, stored or not, is put back

Bytes Characters(const std::wstring& text) {
  Bytes bytes;
  for (wchar_t c : text) bytes.insert(bytes.end(), {std::uint8_t(c), std::uint8_t(c >> 8)});
  return bytes;
}

const TSpoiltLoad kSpoiltLoads[] = {
    {"ExtPanelCaptionThenAShortStretch", StoredExtPanel, [] { return Frame(L"Caption", Characters(L"older")); },
     [] { return Frame(L"Stretch", {}); }},
    {"ExtPanelStretchThenAShortOne", StoredExtPanel, [] { return Frame(L"Stretch", {1}); },
     [] { return Frame(L"Stretch", {}); }},
    {"EditorHeightThenShortValues", StoredClassicEditor<TdxInplaceTextEdit>,
     [] { return Frame(L"Height", {40, 0, 0, 0}); }, [] { return Frame(L"StoredValues", {1}); }},
    {"EditorValuesThenAShortHeight", StoredClassicEditor<TdxInplaceTextEdit>,
     [] { return Frame(L"StoredValues", {5, 0, 0, 0}); }, [] { return Frame(L"Height", {1}); }},
    // Buttons that the form's load gives an editor stored without any are dropped as it ends.
    {"ButtonEditorExistButtonsThenAShortHeight", StoredClassicEditor<TdxInplaceButtonEdit>,
     [] { return Frame(L"ExistButtons", {1}); }, [] { return Frame(L"Height", {}); },
     [](TStoredSubject& s) { dynamic_cast<TdxInplaceButtonEdit&>(s.Object()).Loaded(); }},
};

class SpoiltStoredProperties : public ::testing::TestWithParam<TSpoiltLoad> {};

TEST_P(SpoiltStoredProperties, PutBackWhatTheSoundFramesSet) { RunSpoiltLoad(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Loads, SpoiltStoredProperties, ::testing::ValuesIn(kSpoiltLoads),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace loadsandassigns_test
