// The look-and-feel generation's stored properties: every class its headers
// declare DefineProperties for has a row here, read back from damaged data as
// the class library's are (tests/loadsandassigns).
#include "loadsandassigns/LoaderRows.h"
#include "loadsandassigns/AssignRows.h"
#include "loadsandassigns/StoredRows.h"
#include "support/FolderTests.h"

#include "cxContainer.h"
#include "cxEditButtons.h"
#include "cxEditViewInfo.h"
#include "cxGeometry.h"
#include "cxPC.h"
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

// The sample holds one navy picture and the subject two, red and green, so a load of the sample
// that went through would show in the count as well as in the pixels.
std::unique_ptr<TStoredSubject> StoredCxImageList(bool sample) {
  auto list = std::make_shared<TcxImageList>(nullptr);
  list->SetSize(4, 4);
  // The closure holds a bare pointer, and ChangeBy below keeps a copy of it. It is valid for as
  // long as the shared owner handed to the subject keeps the list alive.
  auto add = [l = list.get()](TColor colour) {
    TcxBitmap32 picture(4, 4);
    picture.Canvas().Brush().SetColor(colour);
    picture.Canvas().FillRect(RECT{0, 0, 4, 4});
    // GDI's FillRect does not write a usable alpha channel into a 32-bit bitmap, so the picture is
    // made opaque after the painting and before the list takes it.
    picture.MakeOpaque();
    l->Add(&picture, nullptr);
  };
  add(sample ? clNavy : clRed);
  if (!sample) add(clGreen);
  // The base class is spelt out because OnChange is named through TCustomImageList while the
  // object is a TcxImageList. The subject is made after the pictures are in, so filling the list
  // is not counted.
  auto subject = Counting<TCustomImageList>(list, *list, &TCustomImageList::OnChange);
  // What the list holds but does not store: its format, its size, its handle's images.
  subject->Extra = [l = list.get()] {
    // For the subject the part after the format version begins "4x4 2". The number of pictures and
    // the number of their records are both written, so a load that leaves the two out of step
    // shows too.
    return std::to_string(l->FormatVersion()) + " " + std::to_string(l->Width()) + "x" + std::to_string(l->Height()) +
           " " + std::to_string(l->Count()) + " " + std::to_string(l->ImageInfos().Count());
  };
  // Each call makes a real change and the list stays small: the subject goes from 2 pictures to 3
  // by adding a blue one, then back to 2 by deleting the last, and so on.
  subject->ChangeBy = [l = list.get(), add] {
    if (l->Count() > 2) l->Delete(l->Count() - 1);
    else add(clBlue);
  };
  return subject;
}

// The flag picks only which pictures are made and then dropped. ChangeBy still works on the empty
// list: a count of 0 is not above 2, so it adds a picture.
std::unique_ptr<TStoredSubject> EmptyCxImageList(bool sample) {
  std::unique_ptr<TStoredSubject> subject = StoredCxImageList(sample);
  static_cast<TcxImageList&>(subject->Object()).Clear();
  return subject;
}

// A 6 x 6 list's images as an older form holds them.
Bytes LegacyImages() {
  // The size differs from the 4 x 4 of the list that reads these bytes, so reading them is visible
  // in the width and height its Extra reports.
  TcxImageList list(nullptr);
  list.SetSize(6, 6);
  TcxBitmap32 picture(6, 6);
  picture.Canvas().Brush().SetColor(clNavy);
  picture.Canvas().FillRect(RECT{0, 0, 6, 6});
  picture.MakeOpaque();
  list.Add(&picture, nullptr);
  // WriteData is called directly, so the bytes hold no property name; the spoilt load below wraps
  // them in a frame named Bitmap.
  return Saved([&](TStream& s) { list.WriteData(s); });
}


// A container's four styles, told through its normal style.
std::unique_ptr<TStoredSubject> StoredContainer(bool sample) {
  // The form owns the container, so holding the form is enough to keep the container and its
  // styles alive for the subject.
  std::shared_ptr<TForm> form = NewForm();
  auto* container = new TcxContainer(form.get());
  TcxContainerStyle* style = container->Style();
  style->SetBorderColor(sample ? clRed : clBlue);
  // The subject leaves these two alone. A failed load therefore has to return them to not being
  // set at all, and not merely to an earlier value.
  if (sample) {
    container->StyleFocused()->SetColor(clYellow);
    style->SetShadow(true);
  }
  // The subject is put together by hand because the object under test is the container, while the
  // event that tells of changes belongs to its style.
  auto subject = std::make_unique<TStoredSubject>(form, *container);
  // The handler keeps the subject's address. Returning the unique_ptr moves the pointer and not
  // the subject, so the address stays good.
  style->OnChanged = [s = subject.get()](TObject*) { ++s->Count; };
  // Neither lime nor aqua is a starting colour, so each call changes something: blue, lime, aqua,
  // lime.
  subject->ChangeBy = [style] { style->SetBorderColor(style->BorderColor() == clLime ? clAqua : clLime); };
  return subject;
}

// Every value a style holds and resolves, its bits, its font, its look and
// feel and its controller: a failed load keeps all of it, what the style does
// not store too.
std::string StyleState(TcxContainerStyle& style) {
  // The assigned bits come first, as a value may read the same whether it was set or only resolved
  // from elsewhere; the bits tell the two apart.
  std::string state = std::to_string(style.AssignedValues()) + " " + std::to_string(int(style.BorderColor())) + " " +
                      std::to_string(int(style.BorderStyle())) + " " + std::to_string(int(style.Color())) + " " +
                      std::to_string(int(style.Edges())) + " " + std::to_string(style.HotTrack()) + " " +
                      std::to_string(style.Shadow()) + " " + std::to_string(int(style.TextColor())) + " " +
                      std::to_string(int(style.TextStyle())) + " " + std::to_string(style.TransparentBorder());
  TFont& font = *style.Font();
  state += " font " + Narrow(font.Name()) + " " + std::to_string(font.Height()) + " " + std::to_string(int(font.Style())) +
           " " + std::to_string(int(font.Color()));
  TcxLookAndFeel& lookAndFeel = *style.LookAndFeel();
  // The master look and feel is written as an address, so two states can be compared only when
  // they come from the same object in the same run.
  state += " look " + std::to_string(int(lookAndFeel.Kind())) + " " + std::to_string(lookAndFeel.NativeStyle()) + " " +
           std::to_string(lookAndFeel.AssignedValues()) + " " +
           std::to_string(reinterpret_cast<std::uintptr_t>(lookAndFeel.MasterLookAndFeel()));
  // The controller is told by its name, so a test that swaps controllers has to give them
  // different names for the swap to show here.
  TcxStyleController* controller = style.ActiveStyleController();
  state += " controller " + (controller ? Narrow(controller->Name()) : std::string("none"));
  // Only edit styles have these values. The cast lets the container's style and the edit style
  // share this one function.
  if (auto* edit = dynamic_cast<TcxCustomEditStyle*>(&style))
    state += " edit " + std::to_string(int(edit->ButtonStyle())) + " " + std::to_string(int(edit->ButtonTransparency())) +
             " " + std::to_string(edit->Gradient()) + " " + std::to_string(edit->GradientButtons()) + " " +
             std::to_string(int(edit->GradientDirection())) + " " + std::to_string(int(edit->PopupBorderStyle()));
  return state;
}

// A style's sample holds a font, a text style and a look and feel the
// subject never set, the font before values a damage may spoil.
std::unique_ptr<TStoredSubject> StoredContainerStyle(bool sample) {
  // The style is reached through a container on a form, which gives it an owner chain up to the
  // form; the controller tests below climb that chain to add a controller beside it.
  std::shared_ptr<TForm> form = NewForm();
  auto* container = new TcxContainer(form.get());
  TcxContainerStyle* style = container->Style();
  style->SetBorderColor(sample ? clRed : clBlue);
  style->SetEdges(sample ? bLeft | bTop : bRight);
  // These are set on the sample alone, so reading the sample turns on bits the subject does not
  // have. A load that fails later has to clear them again.
  if (sample) {
    style->Font()->SetName(L"Courier New");
    style->Font()->SetHeight(-20);
    style->SetTextStyle(fsBold);
    style->LookAndFeel()->SetKind(lfOffice11);
  }
  // Counting comes after the setters above, so the events they raise are not part of the count.
  auto subject = Counting(form, *style, &TcxContainerStyle::OnChanged);
  subject->Extra = [style] { return StyleState(*style); };
  subject->ChangeBy = [style] { style->SetBorderColor(style->BorderColor() == clLime ? clAqua : clLime); };
  return subject;
}

// This style belongs to a style controller and not to an editor, so no window is needed. Its owner
// is still a component of the form, as with the container's style.
std::unique_ptr<TStoredSubject> StoredEditStyle(bool sample) {
  std::shared_ptr<TForm> form = NewForm();
  auto* controller = new TcxEditStyleController(form.get());
  TcxEditStyle* style = controller->Style();
  // Both makers set a button style, with different values, so here a failed load has an earlier
  // value to return to and not only a bit to clear.
  style->SetButtonStyle(sample ? btsHotFlat : btsFlat);
  // Values the subject never set, read before one that may be damaged.
  if (sample) {
    style->Font()->SetName(L"Courier New");
    style->Font()->SetHeight(-20);
    style->SetTextStyle(fsBold);
    style->LookAndFeel()->SetKind(lfOffice11);
    style->SetGradient(true);
    style->SetGradientDirection(dirUp);
  }
  // OnChanged is named through TcxContainerStyle, from which the edit style derives, so the
  // template argument has to name that class.
  auto subject = Counting<TcxContainerStyle>(form, *style, &TcxContainerStyle::OnChanged);
  subject->Extra = [style] { return StyleState(*style); };
  subject->ChangeBy = [style] { style->SetBorderColor(style->BorderColor() == clLime ? clAqua : clLime); };
  return subject;
}

// A style controller's resolution, the controller a form's with an editor
// linked to it; reading it tells no one (neither the controller's listeners
// nor the editor, whose repaints count too), a change of its style does.
std::unique_ptr<TStoredSubject> StoredScalable(bool sample) {
  std::shared_ptr<TForm> form = NewForm();
  auto* controller = CreateComponent<TcxStyleController>(form.get());
  // The two resolutions differ, so a load that goes through changes the stored value from 120 to
  // 48.
  controller->SetPixelsPerInch(sample ? 48 : 120);
  auto* edit = CreateComponent<TCounted<TcxTextEdit>>(form.get());
  edit->SetParent(form.get());
  edit->Style()->SetStyleController(controller);
  // The link to the controller and the window are both in place before the subject is made, so a
  // change of the controller's style can reach a real editor.
  edit->HandleNeeded();
  auto subject = Counting(form, *controller, &TcxStyleController::OnStyleChanged);
  // The two listeners are added up, so silence means that neither the controller's event nor the
  // editor's repaint came.
  subject->Counted = [s = subject.get(), edit] { return s->Count + edit->Invalidations; };
  // A load of this object is expected to tell no one, even when it goes through, so the runner is
  // told not to wait for a change.
  subject->LoadTold = false;
  // The change is made through the controller's style, because a change of the resolution is the
  // very thing that tells no one.
  subject->ChangeBy = [style = controller->Style()] {
    style->SetBorderColor(style->BorderColor() == clLime ? clAqua : clLime);
  };
  return subject;
}

std::unique_ptr<TStoredSubject> StoredLookAndFeel(bool sample) {
  auto lookAndFeel = std::make_shared<TcxLookAndFeel>(nullptr);
  // Both kinds are set explicitly, so the subject starts with its kind assigned and a failed load
  // has to bring back flat.
  lookAndFeel->SetKind(sample ? lfOffice11 : lfFlat);
  // Values the subject never set, then a skin's name a damage may spoil.
  if (sample) {
    lookAndFeel->SetNativeStyle(true);
    lookAndFeel->SetSkinName(L"Sample");
  }
  auto subject = std::make_unique<TStoredSubject>(lookAndFeel, *lookAndFeel);
  // The assigned values stand beside the resolved ones, so a native style or skin name that a
  // failed load leaves marked as set would show even if its value matched.
  subject->Extra = [l = lookAndFeel.get()] {
    return std::to_string(int(l->Kind())) + " " + std::to_string(l->NativeStyle()) + " " + Narrow(l->SkinName()) +
           " " + std::to_string(l->AssignedValues());
  };
  // This event takes two parameters, the look and feel and the values that changed, so it is
  // hooked up by hand and not through Counting.
  lookAndFeel->OnChanged = [s = subject.get()](TcxLookAndFeel*, TcxLookAndFeelValues) { ++s->Count; };
  // Standard and ultra flat are both different from the starting kinds, so the first call is a
  // change as well: flat, standard, ultra flat, standard.
  subject->ChangeBy = [l = lookAndFeel.get()] { l->SetKind(l->Kind() == lfStandard ? lfUltraFlat : lfStandard); };
  return subject;
}

// A text editor's size and anchors, told by its OnResize.
std::unique_ptr<TStoredSubject> StoredEditor(bool sample) {
  std::shared_ptr<TForm> form = NewForm();
  auto* edit = new TcxTextEdit(form.get());
  edit->SetParent(form.get());
  // Automatic sizing is turned off before the bounds are given, so that the editor keeps the
  // heights 30 and 21 and does not work out its own.
  edit->SetAutoSize(false);
  edit->SetBounds(10, 10, sample ? 150 : 100, sample ? 30 : 21);
  auto subject = Counting<TControl>(form, *edit, &TControl::OnResize);
  subject->Extra = [edit] { return std::to_string(edit->Width()) + "x" + std::to_string(edit->Height()); };
  // One pixel more on each call makes every call a real resize: 100, 101, 102.
  subject->ChangeBy = [edit] { edit->SetBounds(10, 10, edit->Width() + 1, edit->Height()); };
  return subject;
}

// Edit properties of class P, or the alignment or flags they stream as
// nested objects, each told by its own change event.
enum class TPart { Whole, Alignment, Flags };

template <class P>
std::unique_ptr<TStoredSubject> StoredEditProperties(bool sample, TPart part) {
  // One maker serves the whole properties and the two nested objects. All values are set first,
  // then the part chooses which object is read and which event is counted; the properties stay the
  // owner in each case.
  auto properties = std::make_shared<P>(nullptr);
  properties->SetAutoSelect(!sample);
  if (sample) properties->SetReadOnly(true);
  properties->InnerAlignment().SetHorz(sample ? TAlignment::taRightJustify : TAlignment::taCenter);
  if (sample) properties->SetMaxValue(0);
  // The checks on the base class are made at compile time. With a P that is no text edit the calls
  // inside would not compile, so a plain if would not do.
  if constexpr (std::is_base_of_v<TcxCustomTextEditProperties, P>) {
    properties->SetCharCase(sample ? TEditCharCase::ecLowerCase : TEditCharCase::ecUpperCase);
    if (sample) properties->SetMaxLength(12);
  }
  // The memo's settings are separate from the text ones, so a P that derives from both bases gets
  // both groups.
  if constexpr (std::is_base_of_v<TcxCustomMemoProperties, P>) {
    properties->SetWordWrap(!sample);
    properties->SetVisibleLineCount(sample ? 4 : 2);
  }
  P* p = properties.get();
  // The alignment has its own change event, so it returns early with a subject of its own. The
  // reference in ChangeBy is good while the shared properties live.
  if (part == TPart::Alignment) {
    TcxEditAlignment& alignment = p->InnerAlignment();
    auto subject = Counting(properties, alignment, &TcxEditAlignment::OnChanged);
    subject->ChangeBy = [&alignment] {
      // The subject starts centred, so it goes to left and then back to centre; the sample,
      // aligned right, goes to left first.
      alignment.SetHorz(alignment.Horz() == TAlignment::taLeftJustify ? TAlignment::taCenter
                                                                       : TAlignment::taLeftJustify);
    };
    return subject;
  }
  // The flags and the whole properties are both told through OnPropertiesChanged of the owner. The
  // cast brings the two to one type for the conditional expression.
  TPersistent& object = part == TPart::Flags ? static_cast<TPersistent&>(p->AssignedValues()) : *p;
  auto subject = std::make_unique<TStoredSubject>(properties, object);
  p->OnPropertiesChanged = [s = subject.get()](TObject*) { ++s->Count; };
  // The flags are changed by way of the properties that own them, since it is the properties'
  // event that is counted.
  if (part == TPart::Flags) subject->ChangeBy = [p] { p->SetReadOnly(!p->ReadOnly()); };
  else subject->ChangeBy = [p] { p->SetTransparent(!p->Transparent()); };
  return subject;
}

// The rows of TcxCustomEditProperties and TcxCustomTextEditProperties share one maker built on
// TcxTextEditProperties, because the base class alone stores none of its own properties and would
// have nothing to read back.
const TLoadRow kStoredRows[] = {
    StoredRow("TcxImageList::DefineProperties", StoredCxImageList),
    StoredRow("TcxContainer::DefineProperties", StoredContainer),
    StoredRow("TcxContainerStyle::DefineProperties", StoredContainerStyle),
    StoredRow("TcxCustomEditStyle::DefineProperties", StoredEditStyle),
    StoredRow("TcxLookAndFeel::DefineProperties", StoredLookAndFeel),
    StoredRow("TcxScalableComponent::DefineProperties", StoredScalable),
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

// The names have to be spelt as class and member in the headers, for the check compares the text
// in the rows with what it takes from there.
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
// The test name is made from the member only, so a member can have just one row in this table.
INSTANTIATE_TEST_SUITE_P(Readers, LookAndFeelDamagedStoredProperties, ::testing::ValuesIn(kStoredRows),
                         [](const auto& info) { return NameOf(info.param.Member); });

// Refused frames after sound ones: what those set, stored or not, is put back.
const TSpoiltLoad kSpoiltLoads[] = {
    {"EmptyImageListImagesThenARefusedBitmap", EmptyCxImageList,
     [] { return Frame(L"ImageInfo", StoredFrame(StoredCxImageList(true)->Object(), L"ImageInfo")); },
     [] { return Frame(L"Bitmap", {1, 2, 3}); }},
    {"ImageListOlderBitmapThenAShortDesignInfo", StoredCxImageList, [] { return Frame(L"Bitmap", LegacyImages()); },
     [] { return Frame(L"DesignInfo", {1}); }},
    {"ImageListFormatThenAShortDesignInfo", StoredCxImageList, [] { return Frame(L"FormatVersion", {2, 0, 0, 0}); },
     [] { return Frame(L"DesignInfo", {1}); }},
    {"ImageListDesignInfoThenAShortOne", StoredCxImageList, [] { return Frame(L"DesignInfo", {7, 0, 0, 0}); },
     [] { return Frame(L"DesignInfo", {1}); }},
};
// Each case gives a maker, a frame that is read and then one that is refused. A DesignInfo of {7,
// 0, 0, 0}, for instance, is taken, and the single byte {1} after it is too short for that value,
// so the first has to be undone.
class LookAndFeelSpoiltStoredProperties : public ::testing::TestWithParam<TSpoiltLoad> {};
TEST_P(LookAndFeelSpoiltStoredProperties, PutBackWhatTheSoundFramesSet) { RunSpoiltLoad(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Loads, LookAndFeelSpoiltStoredProperties, ::testing::ValuesIn(kSpoiltLoads),
                         [](const auto& info) { return std::string(info.param.Name); });

// A style naming a controller its reader does not have: the error reaches the
// caller, and the font, text style and look and feel read before it are put
// back with every bit, the controller kept.
TEST(LookAndFeelStyleLoads, AMissingControllerKeepsTheWholeStyle) {
  // Both makers give a style deriving from TcxContainerStyle, so the same steps serve the
  // container's and the edit controller's.
  for (TStoredMaker make : {StoredContainerStyle, StoredEditStyle}) {
    // The bytes are declared outside the inner block, which destroys the sample and its form, so
    // the load below works on the stored bytes alone.
    Bytes stored;
    {
      std::unique_ptr<TStoredSubject> sample = make(true);
      auto& style = static_cast<TcxContainerStyle&>(sample->Object());
      // The controller is put on the same form as the style's owner, so that the writer can name
      // it. The style's owner has to be a component with an owner of its own, as both makers
      // arrange.
      auto* controller = new TcxEditStyleController(dynamic_cast<TComponent*>(style.Owner())->Owner());
      controller->SetName(L"Ctl");
      style.SetStyleController(controller);
      stored = Saved([&](TStream& s) { WriteProperties(style, s); });
      // The link is dropped before the block ends, so that the sample's form is taken down with
      // the style and the controller already apart.
      style.SetStyleController(nullptr);
    }
    // The subject sits on a new form on which nothing is called Ctl, and this is what makes the
    // name impossible to resolve.
    std::unique_ptr<TStoredSubject> subject = make(false);
    const std::string before = subject->State();
    TMemoryStream stream(stored);
    // The error is caught by hand because its text is checked too, which EXPECT_THROW alone would
    // not do. Without the failure noted after the load, a load that raised nothing could pass.
    try {
      subject->Load(stream);
      ADD_FAILURE() << "no error";
    } catch (const EReadError& e) {
      EXPECT_EQ(L"Style controller \"Ctl\" not found", e.Message());
    }
    EXPECT_EQ(before, subject->State());
  }
}

// ---- Loads that fail on a value refused after others were set: the object
// keeps every value and bit, those it did not store too.

// One named property's frame: its name and the value a writer gives it.
template <class F>
Bytes Frame(const std::wstring& name, F&& write) {
  // The writer lives inside the lambda, so it is gone by the time Saved hands back the bytes.
  // AppendFrame then puts the name and those bytes together.
  Bytes frame;
  AppendFrame(frame, name, Saved([&](TStream& s) {
                TWriter writer(s);
                write(writer);
              }));
  return frame;
}
// Besides sound integers, this makes refused frames: an integer given to a property that reads a
// boolean, such as ReadOnly.
Bytes IntegerFrame(const std::wstring& name, int32_t value) {
  return Frame(name, [value](TWriter& w) { w.WriteInteger(value); });
}
// Used the other way round, this makes a refused frame for a property that reads a number, such as
// Height or Horz.
Bytes BooleanFrame(const std::wstring& name, bool value) {
  return Frame(name, [value](TWriter& w) { w.WriteBoolean(value); });
}

// A style linked to a controller of another form (which its own form's
// reader cannot name) reads a sibling controller, then a refused frame: the
// controller it held comes back, though reading back its name fails.
TEST(LookAndFeelStyleLoads, AControllerOfAnotherFormComesBackAfterARefusedFrame) {
  // The other form stands outside the loop, so the distant controller outlives the subject of each
  // round and can be linked again in the next.
  std::shared_ptr<TForm> other = NewForm();
  auto* distant = new TcxEditStyleController(other.get());
  distant->SetName(L"Far");
  for (TStoredMaker make : {StoredContainerStyle, StoredEditStyle}) {
    std::unique_ptr<TStoredSubject> subject = make(false);
    auto& style = static_cast<TcxContainerStyle&>(subject->Object());
    auto* sibling = new TcxEditStyleController(dynamic_cast<TComponent*>(style.Owner())->Owner());
    sibling->SetName(L"Ctl");
    // The distant controller is linked before the state is taken, so "Far" is part of what has to
    // come back.
    style.SetStyleController(distant);
    const std::string before = subject->State();
    // This frame is sound: Ctl is on the style's own form, so the reader finds it and the style
    // leaves the distant controller for it.
    Bytes bytes = Frame(L"StyleController", [](TWriter& w) { w.WriteString(L"Ctl"); });
    // The namespace has to be written out, as the Frame template above hides the imported function
    // that takes raw bytes. The frame has a name and no value at all, so the reader runs short
    // there.
    const Bytes refused = loadsandassigns_test::Frame(L"IsFontAssigned", Bytes{});
    bytes.insert(bytes.end(), refused.begin(), refused.end());
    // Two zero bytes end a property list. WrittenFrames below takes the same two off.
    bytes.insert(bytes.end(), {0, 0});
    TMemoryStream stream(bytes);
    EXPECT_THROW(subject->Load(stream), EReadError);
    EXPECT_EQ(before, subject->State());
    // The subject's form goes at the end of this round while the distant controller stays, so the
    // two are parted first.
    style.SetStyleController(nullptr);
  }
}

// What an object writes, without the list's end.
Bytes WrittenFrames(TPersistent& object) {
  // The bytes end with the two zeros that close the list. Taking them off lets a caller add
  // further frames; the test that uses the result puts the end back.
  Bytes written = Saved([&](TStream& s) { WriteProperties(object, s); });
  written.resize(written.size() - 2);
  return written;
}

// Make and Set are functions, so they run inside a test, after the environment has started the
// libraries. Refused is built while the table itself is initialised, which is before that, so it
// should hold only what a writer and a stream can make.
struct TSpoiltLoadRow {
  const char* Name;
  std::function<std::unique_ptr<TStoredSubject>()> Make;
  std::function<Bytes()> Set;  // the frames the load sets
  Bytes Refused;               // a later frame its property refuses
};

// Without this gtest would print a failing row as raw bytes. It finds the function through the
// namespace of the row's type.
void PrintTo(const TSpoiltLoadRow& row, std::ostream* out) { *out << row.Name; }

// Every flag, the text ones too, whether or not the flags store them.
std::string FlagsState(TcxCustomEditPropertiesValues& flags) {
  // Each flag is a single 0 or 1, so no separators are needed: a base class's flags with only
  // ReadOnly set read "flags 001", and a text editor's "flags 001000".
  std::string state = "flags " + std::to_string(flags.MaxValue()) + std::to_string(flags.MinValue()) +
                      std::to_string(flags.ReadOnly());
  if (auto* text = dynamic_cast<TcxTextEditPropertiesValues*>(&flags))
    state += std::to_string(text->DisplayFormat()) + std::to_string(text->EditFormat()) +
             std::to_string(text->MaxLength());
  return state;
}

// Whether the horizontal alignment is assigned stands beside its value, because after a Reset the
// value may equal one that was set, and only this digit tells them apart.
std::string AlignmentState(TcxEditAlignment& alignment) {
  return "alignment " + std::to_string(int(alignment.Horz())) + std::to_string(alignment.IsHorzAssigned()) +
         std::to_string(int(alignment.Vert()));
}

// An auto-sized editor whose width follows its buttons: it stores neither
// its size nor anchors.
std::unique_ptr<TStoredSubject> SizedByItself() {
  // The buttons' style and the bounds come before SetAutoSize, so the editor fits itself with both
  // known. No ChangeBy is given, since the spoilt loads use only Load and State.
  std::shared_ptr<TForm> form = NewForm();
  auto& edit = *CreateComponent<TcxTextEdit>(form.get());
  edit.SetParent(form.get());
  edit.Properties().SetButtonsViewStyle(bvsButtonsAutoWidth);
  edit.SetBounds(10, 10, 100, 21);
  edit.SetAutoSize(true);
  auto subject = Counting<TControl>(form, edit, &TControl::OnResize);
  // The anchors and the size are added to the state here because this editor stores neither, so
  // its stored form alone would hide a load that left them changed.
  subject->Extra = [&edit] {
    return std::to_string(edit.Width()) + "x" + std::to_string(edit.Height()) + " anchors " +
           std::to_string(edit.AnchorX()) + " " + std::to_string(edit.AnchorY());
  };
  return subject;
}

// This takes the plain subject, not the sample, and widens its state with what the stored form may
// leave out. The casts of the object are good because StoredEditProperties gives back the very
// part asked for.
template <class P>
std::unique_ptr<TStoredSubject> EditPropertiesPart(TPart part) {
  std::unique_ptr<TStoredSubject> subject = StoredEditProperties<P>(false, part);
  if (part == TPart::Alignment) {
    auto& alignment = static_cast<TcxEditAlignment&>(subject->Object());
    // After the Reset the horizontal alignment is unassigned, so undoing a read Horz has to clear
    // the bit and not only restore a value.
    alignment.Reset();
    subject->Extra = [&alignment] { return AlignmentState(alignment); };
  } else if (part == TPart::Flags) {
    auto& flags = static_cast<TcxCustomEditPropertiesValues&>(subject->Object());
    subject->Extra = [&flags] { return FlagsState(flags); };
  } else {
    auto& properties = static_cast<P&>(subject->Object());
    properties.InnerAlignment().Reset();  // not stored: only its undo puts it back
    subject->Extra = [&properties] {
      return FlagsState(properties.AssignedValues()) + " " + AlignmentState(properties.InnerAlignment());
    };
  }
  return subject;
}

// In each row the refused frame has a value of the wrong type for its property, a boolean for a
// number or an integer for a boolean. It comes last, so everything before it has already been set
// when the load fails.
const TSpoiltLoadRow kSpoiltLoadRows[] = {
    {"EditorSizeAndAnchors", SizedByItself,
     [] {
       // The frames come from an editor of fixed size, 150 by 30, because the subject, which sizes
       // itself, would write no size.
       std::unique_ptr<TStoredSubject> sample = StoredEditor(true);
       Bytes frames = WrittenFrames(sample->Object());
       // Anchors 7 and 9 are added by hand, so the load also sets values beyond the sample's size.
       // Height then comes once more, now as a boolean, and is refused.
       for (const Bytes& more : {IntegerFrame(L"AnchorX", 7), IntegerFrame(L"AnchorY", 9)})
         frames.insert(frames.end(), more.begin(), more.end());
       return frames;
     },
     BooleanFrame(L"Height", true)},
    {"Alignment", [] { return EditPropertiesPart<TcxTextEditProperties>(TPart::Alignment); },
     [] {
       // Horz is read soundly here and named again by the refused frame. The undo has to go back
       // to the state before the load, not to this first reading.
       Bytes frames = IntegerFrame(L"Horz", int32_t(TAlignment::taRightJustify));
       const Bytes vert = IntegerFrame(L"Vert", taVCenter);
       frames.insert(frames.end(), vert.begin(), vert.end());
       return frames;
     },
     BooleanFrame(L"Horz", true)},
    {"EditFlags", [] { return EditPropertiesPart<TcxCustomEditProperties>(TPart::Flags); },
     [] {
       Bytes frames;
       // Each flag is turned on by its own frame, and then ReadOnly is refused as an integer, so
       // all three have to go back.
       for (const wchar_t* name : {L"MaxValue", L"MinValue", L"ReadOnly"}) {
         const Bytes frame = BooleanFrame(name, true);
         frames.insert(frames.end(), frame.begin(), frame.end());
       }
       return frames;
     },
     IntegerFrame(L"ReadOnly", 1)},
    {"TextEditFlags", [] { return EditPropertiesPart<TcxTextEditProperties>(TPart::Flags); },
     [] {
       Bytes frames;
       // The text editor's flags add three names to the base ones. All six are set before the
       // refusal, which tests the base class's undo and the derived one's together.
       for (const wchar_t* name : {L"MaxValue", L"MinValue", L"ReadOnly", L"DisplayFormat", L"EditFormat", L"MaxLength"}) {
         const Bytes frame = BooleanFrame(name, true);
         frames.insert(frames.end(), frame.begin(), frame.end());
       }
       return frames;
     },
     IntegerFrame(L"ReadOnly", 1)},
    // Each kind of the properties' tables: nested, ordinal and text, and the
    // older streams' read-only flag.
    {"TextEditProperties", [] { return EditPropertiesPart<TcxTextEditProperties>(TPart::Whole); },
     [] {
       std::unique_ptr<TStoredSubject> sample = StoredEditProperties<TcxTextEditProperties>(true, TPart::Whole);
       // The sample's frames cover most of what the properties store, and the two frames added
       // below bring a text value and the old flag that the sample does not set.
       Bytes frames = WrittenFrames(sample->Object());
       for (const Bytes& more : {BooleanFrame(L"IsDisplayFormatAssigned", true),
                                 Frame(L"ImeName", [](TWriter& w) { w.WriteString(L"ime"); })})
         frames.insert(frames.end(), more.begin(), more.end());
       return frames;
     },
     IntegerFrame(L"AutoSelect", 1)},
    // Undos through setters that do more than set: the memo's alignment marks
    // itself assigned, sorting reorders the lookup items.
    {"MemoAlignment", [] { return EditPropertiesPart<TcxMemoProperties>(TPart::Whole); },
     [] { return IntegerFrame(L"Alignment", int32_t(TAlignment::taRightJustify)); }, IntegerFrame(L"WordWrap", 1)},
    {"LookupItemsSorted",
     [] {
       // The items start out of order on purpose. If the undo put the text back while the list was
       // still sorted, it would come out as apple, pear, so the order in which the values are
       // undone matters.
       std::unique_ptr<TStoredSubject> subject = EditPropertiesPart<TcxTextEditProperties>(TPart::Whole);
       static_cast<TcxTextEditProperties&>(subject->Object()).LookupItems().SetText(L"pear\r\napple\r\n");
       return subject;
     },
     [] {
       // The items are read before the sorting is turned on, so the sort has plum and fig to
       // reorder; with the frames the other way round the text would arrive in a list already
       // sorted.
       Bytes frames = Frame(L"LookupItems", [](TWriter& w) { w.WriteString(L"plum\r\nfig\r\n"); });
       const Bytes sorted = BooleanFrame(L"LookupItemsSorted", true);
       frames.insert(frames.end(), sorted.begin(), sorted.end());
       return frames;
     },
     IntegerFrame(L"AutoSelect", 1)},
};

class LookAndFeelSpoiltLoads : public ::testing::TestWithParam<TSpoiltLoadRow> {};

// The row is run twice, on two objects from the same maker: once with the sound frames alone, to
// prove that they change something, and once with the refused frame after them, to prove that
// nothing of it stays.
TEST_P(LookAndFeelSpoiltLoads, RaiseAndKeepTheWholeObject) {
  const TSpoiltLoadRow& row = GetParam();
  const Bytes set = row.Set();
  {
    // The frames before the refused one change the object: the row shows something.
    std::unique_ptr<TStoredSubject> loaded = row.Make();
    const std::string before = loaded->State();
    Bytes whole = set;
    // The end of the list is added here because the rows' frames come without it.
    whole.insert(whole.end(), {0, 0});
    TMemoryStream stream(whole);
    loaded->Load(stream);
    // An ASSERT, not an EXPECT: if the frames changed nothing, an unchanged state after the failed
    // load would prove nothing, so the test stops here.
    ASSERT_NE(before, loaded->State()) << "the frames set nothing";
  }
  // A fresh object is needed, since the first one now holds the values of the sound frames.
  std::unique_ptr<TStoredSubject> subject = row.Make();
  const std::string before = subject->State();
  Bytes spoilt = set;
  spoilt.insert(spoilt.end(), row.Refused.begin(), row.Refused.end());
  spoilt.insert(spoilt.end(), {0, 0});
  TMemoryStream stream(spoilt);
  // The error has to reach the caller as an EReadError. The state is compared afterwards on the
  // same object, so addresses and names within it can be compared as they stand.
  EXPECT_THROW(subject->Load(stream), EReadError);
  EXPECT_EQ(before, subject->State());
}

// The row's name becomes part of the test name, so it has to be unique in the table and made of
// letters, digits or underscores only.
INSTANTIATE_TEST_SUITE_P(Readers, LookAndFeelSpoiltLoads, ::testing::ValuesIn(kSpoiltLoadRows),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace lafloadsandassigns_test

// ---- Assigns: every Assign and AssignTo the look-and-feel generation's
// headers declare has a row, run as the class library's are (tests/loadsandassigns).

namespace lafloadsandassigns_test {
namespace {

using namespace tvk;
using namespace loadsandassigns_test;

// A GDI+ image given to a bitmap, which leaves the copy to the image's AssignTo.
TAssignSource ImageOf(std::string name, bool empty, TOutcome expect) {
  return {std::move(name),
          [empty](TAssignSubject&) {
            std::shared_ptr<TGraphic> image = PaintedGraphic<TdxGPImage>(true);
            // The painted image gives way to a new one that holds no picture. The rows expect even
            // this source to change the destination.
            if (empty) image = std::make_shared<TdxGPImage>();
            // The shared pointer goes along with the bare one, so the source lives for as long as
            // the runner holds the result.
            return TSourceObject{image, image.get()};
          },
          expect};
}

// A TcxRect stands in for TcxOwnedPersistent, whose Assign the row names, as it has values to
// compare and an event to count. The subject's state reads "5 5 10 10".
TAssignSubject OwnedRect(bool sample) {
  auto rect = std::make_shared<TcxRect>(nullptr);
  rect->SetRect(sample ? RECT{1, 2, 30, 40} : RECT{5, 5, 10, 10});
  TAssignSubject subject = Described(rect, *rect, [r = rect.get()] {
    return std::to_string(r->Left()) + " " + std::to_string(r->Top()) + " " + std::to_string(r->Right()) + " " +
           std::to_string(r->Bottom());
  });
  // The event is declared in TcxGeometryObject, so that class is named, as for the image list's
  // OnChange.
  CountedBy<TcxGeometryObject>(subject, *rect, &TcxGeometryObject::OnChange);
  subject.Change = [r = rect.get()] { r->SetWidth(r->Width() + 1); };
  return subject;
}

// View infos copy what a repaint compares; they tell no one: an editor's,
// or a container's, tells its control nothing (Heard, its repaints).
template <class V>
TAssignSubject ViewInfo(bool sample) {
  std::shared_ptr<TForm> form = NewForm();
  // Just one of these two pointers is set, according to V, and the other stays null. The code
  // below asks which one it is before using either.
  TCounted<TcxContainer>* container = nullptr;
  TCounted<TcxTextEdit>* edit = nullptr;
  if constexpr (std::is_same_v<V, TcxCustomEditViewInfo>) edit = CreateComponent<TCounted<TcxTextEdit>>(form.get());
  else container = CreateComponent<TCounted<TcxContainer>>(form.get());
  TcxContainer* control = edit ? static_cast<TcxContainer*>(edit) : container;
  control->SetParent(form.get());
  // The window is made before the values are set, so that a repaint asked for by a later Assign
  // would be counted.
  control->HandleNeeded();
  // The cast relies on the control having made a view info of the kind V, which is why an editor
  // is created for the editor's view info and a container for the other.
  auto* info = static_cast<V*>(&control->ViewInfo());
  // The values are written straight into the fields, over whatever the control worked out for
  // itself, so the subject and the sample differ for certain.
  info->ClientRect = sample ? RECT{1, 1, 50, 20} : RECT{2, 2, 8, 8};
  info->BorderColor = sample ? clRed : clBlue;
  info->AssignBackgroundColor(sample ? clYellow : clWhite);
  if constexpr (std::is_same_v<V, TcxCustomEditViewInfo>) info->SetButtonCount(sample ? 2 : 1);
  TAssignSubject subject = Described(form, *info, [info] {
    std::string state = std::to_string(info->ClientRect.left) + " " + std::to_string(info->ClientRect.right) + " " +
                        std::to_string(int(info->BorderColor)) + " " + std::to_string(int(info->BackgroundColor()));
    if constexpr (std::is_same_v<V, TcxCustomEditViewInfo>) state += " " + std::to_string(info->ButtonCount());
    return state;
  });
  // Both pointers are kept by the closure, and the one that is set tells which control to ask.
  subject.Heard = [edit, container] { return edit ? edit->Invalidations : container->Invalidations; };
  subject.Change = [info] { info->BorderColor = info->BorderColor == clLime ? clAqua : clLime; };
  return subject;
}

// Both kinds of view info come through here as TcxContainerViewInfo, so a row that uses this
// function has to have a destination derived from that class.
void ViewInfoAssign(TObject& destination, TObject& source) {
  static_cast<TcxContainerViewInfo&>(destination).Assign(&source);
}

// Another view info of the kind is copied; an object of another class is ignored.
template <class V>
TAssignRow ViewInfoRow(const char* member) {
  // The same maker gives the destination and the source, so the two differ only by the sample
  // flag. The foreign object checks the other path, where the destination has to stay as it was.
  return {member, "", ViewInfo<V>,
          {OfItsKind("another view info", ViewInfo<V>, TOutcome::Changes),
           Source<TForeignPersistent>("an object of another class", TOutcome::Keeps)},
          ViewInfoAssign, false};
}

// A button's view info in its editor's: the editor is told nothing.
TAssignSubject ButtonViewInfo(bool sample) {
  std::shared_ptr<TForm> form = NewForm();
  auto* edit = CreateComponent<TCounted<TcxTextEdit>>(form.get());
  edit->SetParent(form.get());
  edit->Properties().Buttons().Add();
  edit->HandleNeeded();
  // The refresh comes after the button is added and before the view info is asked for it, so that
  // Button(0) has an entry to return.
  edit->ShortRefreshContainer(false);
  TcxEditButtonViewInfo* info = &edit->ViewInfo().Button(0);
  // The computed values are overwritten by hand. Another refresh of the editor could compute them
  // afresh, so nothing here may ask for one after this point.
  info->Bounds = sample ? RECT{0, 0, 17, 20} : RECT{3, 3, 9, 9};
  info->Data.BackgroundColor = sample ? clRed : clBlue;
  TAssignSubject subject = Described(form, *info, [info] {
    return std::to_string(info->Bounds.left) + " " + std::to_string(info->Bounds.right) + " " +
           std::to_string(int(info->Data.BackgroundColor)) + " " + std::to_string(int(info->Data.State));
  });
  subject.Heard = [edit] { return edit->Invalidations; };
  subject.Change = [info] { info->Data.BackgroundColor = info->Data.BackgroundColor == clLime ? clAqua : clLime; };
  return subject;
}

// An image list's record of a picture: the list is told nothing (its OnChange).
TAssignSubject ImageInfo(bool sample) {
  std::shared_ptr<TForm> form = NewForm();
  auto* list = CreateComponent<TcxImageList>(form.get());
  list->SetSize(2, 2);
  TBitmap picture;
  // The list's size is set before the picture is added. The mask colour given here is none for
  // both, and the record's own is set two lines below, so only the sample ends with fuchsia.
  list->AddMasked(&Painted(picture, sample), clNone);
  TcxImageInfo* info = &list->ImageInfos().Items(0)->ImageInfo();
  info->SetMaskColor(sample ? clFuchsia : clNone);
  TAssignSubject subject = Described(form, *info, [info] {
    return PictureState(info->Image()) + " " + PictureState(info->Mask()) + " " + std::to_string(int(info->MaskColor()));
  });
  // The handler is hooked up after the list is filled and the mask colour set, so those steps are
  // not counted. The closure shares the counter and not the subject, which is returned by value.
  list->OnChange = [count = subject.Count](TObject*) { ++*count; };
  // The count is given as Heard and not as Told: a change of the record is expected to leave the
  // list silent.
  subject.Heard = [count = subject.Count] { return *count; };
  subject.Change = [info] { info->SetMaskColor(info->MaskColor() == clLime ? clAqua : clLime); };
  return subject;
}

TAssignSubject EditButton(bool sample) {
  // The collection is the shared owner, since the button lives in it and its changes are announced
  // by the collection's OnChange.
  auto buttons = std::make_shared<TcxEditButtons>(nullptr);
  TcxEditButton* button = buttons->Add();
  button->SetCaption(sample ? L"sample" : L"before");
  button->SetKind(sample ? bkText : bkEllipsis);
  TAssignSubject subject = Described(buttons, *button, [button] {
    return Narrow(button->Caption()) + " " + std::to_string(int(button->Kind())) + " " + std::to_string(button->Width());
  });
  CountedBy<TcxCustomEditButtons>(subject, *buttons, &TcxCustomEditButtons::OnChange);
  subject.Change = [button] { button->SetWidth(button->Width() + 1); };
  return subject;
}

// The properties, the slants and the single tab are all tested on what this makes. Subject and
// sample both have two tabs and differ in the first caption, the width, the position and the kind
// of slant.
std::shared_ptr<TcxCustomTabControlProperties> TabProperties(bool sample) {
  auto properties = std::make_shared<TcxCustomTabControlProperties>(nullptr);
  properties->Tabs().Add(sample ? L"sample" : L"first");
  properties->Tabs().Add(L"second");
  properties->SetTabWidth(sample ? 90 : 40);
  properties->SetTabPosition(sample ? tpBottom : tpTop);
  properties->TabSlants().SetKind(sample ? skCutCorner : skSlant);
  return properties;
}

// The base class's own properties: it stores none of them.
TAssignSubject EditProperties(bool sample) {
  TAssignSubject subject =
      FromStored([](bool s) { return StoredEditProperties<TcxCustomEditProperties>(s, TPart::Whole); })(sample);
  auto* properties = static_cast<TcxCustomEditProperties*>(subject.Object);
  // The old State is copied into the closure before the new one takes its place, so the new
  // function calls the old and not itself. It adds the values that the stored form leaves out.
  subject.State = [properties, stored = subject.State] {
    return stored() + " " + std::to_string(properties->ReadOnly()) + " " + std::to_string(properties->AutoSelect()) +
           " " + std::to_string(int(properties->InnerAlignment().Horz()));
  };
  return subject;
}

TAssignSubject TabControlProperties(bool sample) {
  std::shared_ptr<TcxCustomTabControlProperties> properties = TabProperties(sample);
  TAssignSubject subject = Described(properties, *properties, [p = properties.get()] {
    return std::to_string(p->TabWidth()) + " " + std::to_string(int(p->TabPosition())) + " " +
           std::to_string(int(p->TabSlants().Kind())) + " " + std::to_string(p->Tabs().Count());
  });
  // The event has a second parameter for the kind of change, so it is hooked up by hand, and Told
  // reads the shared counter.
  properties->OnChanged = [count = subject.Count](TObject*, TcxCustomTabControlPropertiesChangedType) { ++*count; };
  subject.Told = [count = subject.Count] { return *count; };
  subject.Change = [p = properties.get()] { p->SetTabWidth(p->TabWidth() + 1); };
  return subject;
}

TAssignSubject TabSlants(bool sample) {
  std::shared_ptr<TcxCustomTabControlProperties> properties = TabProperties(sample);
  // The slants are part of the properties, so the reference stays good while the subject holds the
  // shared properties.
  TcxTabSlants& slants = properties->TabSlants();
  slants.SetPositions(sample ? 3u : 1u);
  TAssignSubject subject = Described(properties, slants, [&slants] {
    return std::to_string(int(slants.Kind())) + " " + std::to_string(slants.Positions());
  });
  // The slants are told of through the event of the properties they belong to, so the counter
  // hangs there.
  properties->OnChanged = [count = subject.Count](TObject*, TcxCustomTabControlPropertiesChangedType) { ++*count; };
  subject.Told = [count = subject.Count] { return *count; };
  subject.Change = [&slants] { slants.SetKind(slants.Kind() == skSlant ? skCutCorner : skSlant); };
  return subject;
}

// The changes of a tab, as its collection announces them.
struct TTabWatch {
  // The handler is bound to this object's address, so the constructor adds it and the destructor
  // has to take off the very same one.
  TTabWatch(std::shared_ptr<TcxCustomTabControlProperties> properties, std::shared_ptr<int> count)
      : Properties(std::move(properties)), Count(std::move(count)) {
    Properties->Tabs().ChangedHandlers().Add(EventHandlerOf<&TTabWatch::Changed>(this));
  }
  ~TTabWatch() { Properties->Tabs().ChangedHandlers().Remove(EventHandlerOf<&TTabWatch::Changed>(this)); }
  // A copy would remove a handler it had not added, so copying is ruled out.
  TTabWatch(const TTabWatch&) = delete;
  TTabWatch& operator=(const TTabWatch&) = delete;
  void Changed(TObject*, const void*) { ++*Count; }
  // Holding the properties keeps the tabs alive until the destructor has taken its handler off, as
  // members are destroyed only after the destructor's body.
  std::shared_ptr<TcxCustomTabControlProperties> Properties;
  std::shared_ptr<int> Count;
};

// A tab: a tab assigned to it copies itself through its AssignTo.
TAssignSubject Tab(bool sample) {
  std::shared_ptr<TcxCustomTabControlProperties> properties = TabProperties(sample);
  TcxTab* tab = properties->Tabs().Tabs(0);
  tab->SetEnabled(!sample);
  // This first subject serves only to supply a counter for the watch, which has to exist before
  // Described can take it as the owner.
  TAssignSubject subject;
  auto watch = std::make_shared<TTabWatch>(properties, subject.Count);
  subject = Described(watch, *tab, [tab] {
    return Narrow(tab->Caption()) + " " + std::to_string(tab->Enabled()) + " " + std::to_string(tab->Visible());
  });
  // Described gave back a new subject with a counter of its own, so the watch's counter is put in
  // its place. Without this line the subject's Count and the watch would count apart.
  subject.Count = watch->Count;
  subject.Told = [count = subject.Count] { return *count; };
  subject.Change = [tab] { tab->SetCaption(tab->Caption() + L"+"); };
  return subject;
}

// Rows with three entries leave the sources to the runner; the image rows name theirs. For
// TdxGPImage::AssignTo the destination is a bitmap, because it is the image that copies itself
// there, and TcxOwnedPersistent is tested on a rectangle.
const TAssignRow kAssignRows[] = {
    {"TcxOwnedPersistent::Assign", "", OwnedRect},
    {"TcxContainerStyle::Assign", "", FromStored(StoredContainerStyle)},
    ViewInfoRow<TcxContainerViewInfo>("TcxContainerViewInfo::Assign"),
    {"TcxImageInfo::Assign", "", ImageInfo},
    {"TcxImageList::Assign", "", FromStored(StoredCxImageList)},
    {"TcxLookAndFeel::Assign", "", FromStored(StoredLookAndFeel)},
    {"TdxGPImage::Assign", "", GraphicOf<TdxGPImage>,
     {Source<TRaisingMetafile>("a graphic whose drawing raises", TOutcome::Raises),
      ImageOf("an empty image", true, TOutcome::Changes)}},
    {"TdxGPImage::AssignTo", "a bitmap", GraphicOf<TBitmap>,
     {ImageOf("an image", false, TOutcome::Changes), ImageOf("an empty image", true, TOutcome::Changes)},
     PersistentAssign, false},
    {"TcxEditAlignment::Assign", "",
     FromStored([](bool sample) { return StoredEditProperties<TcxTextEditProperties>(sample, TPart::Alignment); })},
    {"TcxCustomEditPropertiesValues::Assign", "",
     FromStored([](bool sample) { return StoredEditProperties<TcxCustomEditProperties>(sample, TPart::Flags); })},
    {"TcxCustomEditProperties::Assign", "", EditProperties},
    {"TcxCustomEditButton::Assign", "", EditButton},
    {"TcxCustomEditStyle::Assign", "", FromStored(StoredEditStyle)},
    {"TcxEditButtonViewInfo::Assign", "", ButtonViewInfo},
    ViewInfoRow<TcxCustomEditViewInfo>("TcxCustomEditViewInfo::Assign"),
    {"TcxCustomMemoProperties::Assign", "",
     FromStored([](bool sample) { return StoredEditProperties<TcxMemoProperties>(sample, TPart::Whole); })},
    {"TcxTab::AssignTo", "", Tab},
    {"TcxTabSlants::Assign", "", TabSlants},
    {"TcxCustomTabControlProperties::Assign", "", TabControlProperties},
    {"TcxTextEditPropertiesValues::Assign", "",
     FromStored([](bool sample) { return StoredEditProperties<TcxTextEditProperties>(sample, TPart::Flags); })},
    {"TcxCustomTextEditProperties::Assign", "",
     FromStored([](bool sample) { return StoredEditProperties<TcxTextEditProperties>(sample, TPart::Whole); })},
};

// Assign and AssignTo are both looked for, so a class that declares either needs a row under that
// exact member name.
TEST(LookAndFeelAssignsTable, HasARowForEveryAssignTheHeadersDeclare) {
  std::set<std::string> rows;
  for (const TAssignRow& row : kAssignRows) rows.insert(row.Member);
  ExpectTheTableTakenFromTheHeaders(TVK_TEST_GROUP_DIR, rows, {"lookandfeel", "lookandfeel_editors"}, kAssignNames);
}

class LookAndFeelAssigns : public ::testing::TestWithParam<TAssignRow> {};
TEST_P(LookAndFeelAssigns, RaiseToTheCallerKeepTheDestinationAndLeaveItTellingItsChanges) { RunAssigns(GetParam()); }
// The case is part of the test name, as in the loaders' table, so one member could have rows for
// several kinds of destination.
INSTANTIATE_TEST_SUITE_P(Assigns, LookAndFeelAssigns, ::testing::ValuesIn(kAssignRows),
                         [](const auto& info) { return NameOf(info.param.Member, info.param.Case); });

}  // namespace
}  // namespace lafloadsandassigns_test
