// The look-and-feel generation's stored properties: every class its headers
// declare DefineProperties for has a row here, read back from damaged data as
// the class library's are (tests/loadsandassigns).
#include "loadsandassigns/LoaderRows.h"
#include "loadsandassigns/StoredRows.h"
#include "support/FolderTests.h"

#include "cxContainer.h"
#include "cxEditStyles.h"
#include "cxImageList.h"
#include "cxLookAndFeels.h"
#include "cxMemo.h"
#include "cxTextEdit.h"

#include <set>

namespace lafloadsandassigns_test {
namespace {

using namespace tvk;
using namespace loadsandassigns_test;

std::unique_ptr<TStoredSubject> StoredCxImageList(bool sample) {
  auto list = std::make_shared<TcxImageList>(nullptr);
  list->SetSize(4, 4);
  auto add = [l = list.get()](TColor colour) {
    TcxBitmap32 picture(4, 4);
    picture.Canvas().Brush().SetColor(colour);
    picture.Canvas().FillRect(RECT{0, 0, 4, 4});
    picture.MakeOpaque();
    l->Add(&picture, nullptr);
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


// A container's four styles, told through its normal style.
std::unique_ptr<TStoredSubject> StoredContainer(bool sample) {
  std::shared_ptr<TForm> form = NewForm();
  auto* container = new TcxContainer(form.get());
  TcxContainerStyle* style = container->Style();
  style->SetBorderColor(sample ? clRed : clBlue);
  if (sample) {
    container->StyleFocused()->SetColor(clYellow);
    style->SetShadow(true);
  }
  auto subject = std::make_unique<TStoredSubject>(form, *container);
  style->OnChanged = [s = subject.get()](TObject*) { ++s->Count; };
  subject->ChangeBy = [style] { style->SetBorderColor(style->BorderColor() == clLime ? clAqua : clLime); };
  return subject;
}

std::unique_ptr<TStoredSubject> StoredContainerStyle(bool sample) {
  std::shared_ptr<TForm> form = NewForm();
  auto* container = new TcxContainer(form.get());
  TcxContainerStyle* style = container->Style();
  style->SetBorderColor(sample ? clRed : clBlue);
  style->SetEdges(sample ? bLeft | bTop : bRight);
  if (sample) style->Font()->SetName(L"Arial");
  auto subject = Counting(form, *style, &TcxContainerStyle::OnChanged);
  subject->ChangeBy = [style] { style->SetBorderColor(style->BorderColor() == clLime ? clAqua : clLime); };
  return subject;
}

std::unique_ptr<TStoredSubject> StoredEditStyle(bool sample) {
  std::shared_ptr<TForm> form = NewForm();
  auto* controller = new TcxEditStyleController(form.get());
  TcxEditStyle* style = controller->Style();
  style->SetButtonStyle(sample ? btsHotFlat : btsFlat);
  if (sample) style->SetGradient(true);
  auto subject = Counting<TcxContainerStyle>(form, *style, &TcxContainerStyle::OnChanged);
  subject->ChangeBy = [style] { style->SetBorderColor(style->BorderColor() == clLime ? clAqua : clLime); };
  return subject;
}

std::unique_ptr<TStoredSubject> StoredLookAndFeel(bool sample) {
  auto lookAndFeel = std::make_shared<TcxLookAndFeel>(nullptr);
  lookAndFeel->SetKind(sample ? lfOffice11 : lfFlat);
  if (sample) lookAndFeel->SetNativeStyle(true);
  auto subject = std::make_unique<TStoredSubject>(lookAndFeel, *lookAndFeel);
  lookAndFeel->OnChanged = [s = subject.get()](TcxLookAndFeel*, TcxLookAndFeelValues) { ++s->Count; };
  subject->ChangeBy = [l = lookAndFeel.get()] { l->SetKind(l->Kind() == lfStandard ? lfUltraFlat : lfStandard); };
  return subject;
}

// A text editor's size and anchors, told by its OnResize.
std::unique_ptr<TStoredSubject> StoredEditor(bool sample) {
  std::shared_ptr<TForm> form = NewForm();
  auto* edit = new TcxTextEdit(form.get());
  edit->SetParent(form.get());
  edit->SetAutoSize(false);
  edit->SetBounds(10, 10, sample ? 150 : 100, sample ? 30 : 21);
  auto subject = Counting<TControl>(form, *edit, &TControl::OnResize);
  subject->Extra = [edit] { return std::to_string(edit->Width()) + "x" + std::to_string(edit->Height()); };
  subject->ChangeBy = [edit] { edit->SetBounds(10, 10, edit->Width() + 1, edit->Height()); };
  return subject;
}

// Edit properties of class P, or the alignment or flags they stream as
// nested objects, each told by its own change event.
enum class TPart { Whole, Alignment, Flags };

template <class P>
std::unique_ptr<TStoredSubject> StoredEditProperties(bool sample, TPart part) {
  auto properties = std::make_shared<P>(nullptr);
  properties->SetAutoSelect(!sample);
  if (sample) properties->SetReadOnly(true);
  properties->InnerAlignment().SetHorz(sample ? TAlignment::taRightJustify : TAlignment::taCenter);
  if (sample) properties->SetMaxValue(0);
  if constexpr (std::is_base_of_v<TcxCustomTextEditProperties, P>) {
    properties->SetCharCase(sample ? TEditCharCase::ecLowerCase : TEditCharCase::ecUpperCase);
    if (sample) properties->SetMaxLength(12);
  }
  if constexpr (std::is_base_of_v<TcxCustomMemoProperties, P>) {
    properties->SetWordWrap(!sample);
    properties->SetVisibleLineCount(sample ? 4 : 2);
  }
  P* p = properties.get();
  if (part == TPart::Alignment) {
    TcxEditAlignment& alignment = p->InnerAlignment();
    auto subject = Counting(properties, alignment, &TcxEditAlignment::OnChanged);
    subject->ChangeBy = [&alignment] {
      alignment.SetHorz(alignment.Horz() == TAlignment::taLeftJustify ? TAlignment::taCenter
                                                                       : TAlignment::taLeftJustify);
    };
    return subject;
  }
  TPersistent& object = part == TPart::Flags ? static_cast<TPersistent&>(p->AssignedValues()) : *p;
  auto subject = std::make_unique<TStoredSubject>(properties, object);
  p->OnPropertiesChanged = [s = subject.get()](TObject*) { ++s->Count; };
  if (part == TPart::Flags) subject->ChangeBy = [p] { p->SetReadOnly(!p->ReadOnly()); };
  else subject->ChangeBy = [p] { p->SetTransparent(!p->Transparent()); };
  return subject;
}

const TLoadRow kStoredRows[] = {
    StoredRow("TcxImageList::DefineProperties", StoredCxImageList),
    StoredRow("TcxContainer::DefineProperties", StoredContainer),
    StoredRow("TcxContainerStyle::DefineProperties", StoredContainerStyle),
    StoredRow("TcxCustomEditStyle::DefineProperties", StoredEditStyle),
    StoredRow("TcxLookAndFeel::DefineProperties", StoredLookAndFeel),
    StoredRow("TcxCustomEdit::DefineProperties", StoredEditor),
    StoredRow("TcxCustomEditProperties::DefineProperties",
              [](bool sample) { return StoredEditProperties<TcxTextEditProperties>(sample, TPart::Whole); }),
    StoredRow("TcxCustomTextEditProperties::DefineProperties",
              [](bool sample) { return StoredEditProperties<TcxTextEditProperties>(sample, TPart::Whole); }),
    StoredRow("TcxCustomMemoProperties::DefineProperties",
              [](bool sample) { return StoredEditProperties<TcxMemoProperties>(sample, TPart::Whole); }),
    StoredRow("TcxEditAlignment::DefineProperties",
              [](bool sample) { return StoredEditProperties<TcxTextEditProperties>(sample, TPart::Alignment); }),
    StoredRow("TcxCustomEditPropertiesValues::DefineProperties",
              [](bool sample) { return StoredEditProperties<TcxCustomEditProperties>(sample, TPart::Flags); }),
    StoredRow("TcxTextEditPropertiesValues::DefineProperties",
              [](bool sample) { return StoredEditProperties<TcxTextEditProperties>(sample, TPart::Flags); }),
};

TEST(LookAndFeelStoredPropertiesTable, HasARowForEveryClassThatDefinesProperties) {
  std::set<std::string> rows;
  for (const TLoadRow& row : kStoredRows) rows.insert(row.Member);
  ExpectTheTableTakenFromTheHeaders(TVK_TEST_GROUP_DIR, rows, {"lookandfeel", "lookandfeel_editors"},
                                    {"DefineProperties"});
}

class LookAndFeelDamagedStoredProperties : public ::testing::TestWithParam<TLoadRow> {};
TEST_P(LookAndFeelDamagedStoredProperties, RaiseKeepTheObjectAndLeaveItTellingItsChanges) {
  RunDamagedLoads(GetParam());
}
INSTANTIATE_TEST_SUITE_P(Readers, LookAndFeelDamagedStoredProperties, ::testing::ValuesIn(kStoredRows),
                         [](const auto& info) { return NameOf(info.param.Member); });

}  // namespace
}  // namespace lafloadsandassigns_test
