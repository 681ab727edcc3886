// The accelerators of every control whose caption can carry one, in the
// class library and the styled controls, pressed with the user's keys: Alt
// with the letter from an edit, and the plain letter from a button, which
// takes no characters. Controls sharing a letter take the focus in turn;
// one disabled or hidden, or behind a hidden parent, is passed over; "&&"
// is an ampersand and marks nothing.
#include "Buttons.h"
#include "ComCtrls.h"
#include "InstrumentButtons.h"
#include "InstrumentChecks.h"
#include "InstrumentLabels.h"
#include "StdCtrls.h"
#include "WinXPButtons.h"
#include "XPEditTest.h"
#include "XPGroups.h"
#include "XPLabels.h"
#include "XPPageControl.h"
#include "XPSplitButton.h"

#include <functional>

using namespace tvk;
namespace xpedit_test {
namespace {

struct Accelerators : EditFixture {
  TXPEdit* Edit = Make<TXPEdit>(10, 10);        // where the user types from
  TXPBitBtn* Plain = Make<TXPBitBtn>(10, 230);  // a button without an accelerator
  TXPEdit* Target = Make<TXPEdit>(500, 230);    // where a label's or group's focus goes
  int Clicks = 0;
  Accelerators() { Plain->SetCaption(L"Plain"); }
  // Letter typed with Alt, focus in the edit; or plain, focus on the plain button.
  void Press(wchar_t letter, bool alt) {
    Key(alt ? Edit->Handle() : Plain->Handle(), WORD(letter), alt ? TShiftState(ssAlt) : TShiftState(0));
    testsupport::Settle();
  }
  TNotifyEvent Counting() {
    return [this](TObject*) { ++Clicks; };
  }
};

// What an accelerator does to its control: one click, the box ticked or
// toggled, the focus on the target edit, or its page shown.
enum class TEffect { Click, Checked, Focus, Page };

struct TCaptionRow {
  const char* Name;
  TEffect Effect;
  // Makes the control with Caption on the fixture's form; answers whether the effect is there.
  std::function<std::function<bool()>(Accelerators&, const wchar_t* caption)> Make;
};

template <class T>
T* Placed(Accelerators& f, int left, int top, int width, int height) {
  auto* control = new T(f.form.get());
  control->SetParent(f.form.get());
  control->SetBounds(left, top, width, height);
  return control;
}

template <class T>
std::function<std::function<bool()>(Accelerators&, const wchar_t*)> Clicked() {
  return [](Accelerators& f, const wchar_t* caption) -> std::function<bool()> {
    auto* control = Placed<T>(f, 150, 100, 120, 25);
    control->SetCaption(caption);
    control->OnClick = f.Counting();
    return [&f] { return f.Clicks == 1; };
  };
}
template <class T>
std::function<std::function<bool()>(Accelerators&, const wchar_t*)> Ticked() {
  return [](Accelerators& f, const wchar_t* caption) -> std::function<bool()> {
    auto* control = Placed<T>(f, 150, 100, 120, 20);
    control->SetCaption(caption);
    return [control] { return control->Checked(); };
  };
}
template <class T>
std::function<std::function<bool()>(Accelerators&, const wchar_t*)> Labelled() {
  return [](Accelerators& f, const wchar_t* caption) -> std::function<bool()> {
    auto* label = Placed<T>(f, 150, 100, 120, 20);
    label->SetCaption(caption);
    label->SetFocusControl(f.Target);
    return [&f] { return f.Target->Focused(); };
  };
}

template <class TPages, class TSheet>
std::function<std::function<bool()>(Accelerators&, const wchar_t*)> Paged() {
  return [](Accelerators& f, const wchar_t* caption) -> std::function<bool()> {
    auto* pages = Placed<TPages>(f, 150, 60, 220, 200);
    auto* first = new TSheet(f.form.get());
    first->SetPageControl(pages);
    first->SetCaption(L"First");
    auto* second = new TSheet(f.form.get());
    second->SetPageControl(pages);
    second->SetCaption(caption);
    pages->SetActivePage(first);
    return [pages, second] { return pages->ActivePage() == second; };
  };
}

const TCaptionRow kCaptionRows[] = {
    {"class library button", TEffect::Click, Clicked<TButton>()},
    {"class library speed button", TEffect::Click, Clicked<TSpeedButton>()},
    {"class library label", TEffect::Focus, Labelled<TLabel>()},
    {"class library page control", TEffect::Page, Paged<TPageControl, TTabSheet>()},
    {"styled button", TEffect::Click, Clicked<TXPBitBtn>()},
    {"split button", TEffect::Click, Clicked<TXPSplitButton>()},
    {"styled check box", TEffect::Checked, Ticked<TXPCheckBox>()},
    {"styled radio button", TEffect::Checked, Ticked<TXPRadioButton>()},
    {"styled group box", TEffect::Focus,
     [](Accelerators& f, const wchar_t* caption) -> std::function<bool()> {
       auto* group = Placed<TXPGroupBox>(f, 150, 60, 200, 120);
       group->SetCaption(caption);
       auto* inner = new TXPEdit(f.form.get());
       inner->SetParent(group);
       inner->SetBounds(10, 30, 100, 21);
       return [inner] { return inner->Focused(); };
     }},
    {"styled label", TEffect::Focus, Labelled<TXPLabel>()},
    {"instrument label", TEffect::Focus, Labelled<TInstrumentLabel>()},
    {"instrument key", TEffect::Click, Clicked<TInstrumentButton>()},
    {"instrument lamp", TEffect::Checked, Ticked<TInstrumentCheckBox>()},
    {"styled page control", TEffect::Page, Paged<TWinXPPageControl, TWinXPTabSheet>()},
};

// Each control's accelerator, typed with Alt from an edit and plainly from a
// button, a letter of either case: its effect, once.
TEST_F(Accelerators, EveryCaptionsLetterActsOnItsControl) {
  testsupport::TUserHand hand;
  for (const TCaptionRow& row : kCaptionRows)
    for (const bool alt : {true, false}) {
      SCOPED_TRACE(testing::Message() << row.Name << (alt ? ", Alt with the letter" : ", the letter"));
      form = instrument_test::MakeForm();
      Edit = Make<TXPEdit>(10, 10);
      Plain = Make<TXPBitBtn>(10, 230);
      Plain->SetCaption(L"Plain");
      Target = Make<TXPEdit>(500, 230);
      Clicks = 0;
      const std::function<bool()> done = row.Make(*this, L"Dis&kette");
      form->Show();
      Press(L'K', alt);
      EXPECT_TRUE(done());
      EXPECT_LE(Clicks, 1);
    }
}

// Three controls mark S: a class library button, a styled button and a
// label. Each Alt+S moves the focus to the next of them (the label's: its
// edit), round again after the last, and clicks nothing.
TEST_F(Accelerators, ControlsSharingALetterTakeTheFocusInTurn) {
  auto* start = Placed<TButton>(*this, 150, 100, 100, 25);
  start->SetCaption(L"&Start");
  auto* stop = Placed<TXPBitBtn>(*this, 150, 140, 100, 25);
  stop->SetCaption(L"&Stop");
  auto* speed = Placed<TLabel>(*this, 150, 180, 100, 20);
  speed->SetCaption(L"&Speed:");
  speed->SetFocusControl(Target);
  start->OnClick = Counting();
  stop->OnClick = Counting();
  form->Show();
  testsupport::TUserHand hand;
  const std::vector<HWND> turns = {start->Handle(), stop->Handle(), Target->Handle(), start->Handle()};
  ASSERT_TRUE(testsupport::TakeKeyboard(Edit->Handle()));
  for (std::size_t i = 0; i < turns.size(); ++i) {
    Key(GetFocus(), 'S', ssAlt);
    testsupport::Settle();
    EXPECT_EQ(turns[i], GetFocus()) << "press " << i + 1;
  }
  EXPECT_EQ(0, Clicks);
}

// Of the controls marking G only the green button shows and takes input: a
// disabled button, a hidden one, a check box in a hidden group and a hidden
// label are passed over, so the letter is the green button's alone and clicks it.
TEST_F(Accelerators, DisabledAndHiddenControlsArePassedOver) {
  auto* disabled = Placed<TButton>(*this, 150, 60, 100, 25);
  disabled->SetCaption(L"&Go");
  disabled->SetEnabled(false);
  auto* hidden = Placed<TXPBitBtn>(*this, 150, 100, 100, 25);
  hidden->SetCaption(L"&Get");
  hidden->SetVisible(false);
  auto* group = Placed<TXPGroupBox>(*this, 300, 60, 150, 100);
  group->SetCaption(L"Options");
  auto* inGroup = new TXPCheckBox(form.get());
  inGroup->SetParent(group);
  inGroup->SetBounds(10, 30, 100, 20);
  inGroup->SetCaption(L"&Gate");
  group->SetVisible(false);
  auto* label = Placed<TLabel>(*this, 150, 140, 100, 20);
  label->SetCaption(L"&Gain:");
  label->SetFocusControl(Target);
  label->SetVisible(false);
  auto* green = Placed<TXPBitBtn>(*this, 150, 180, 100, 25);
  green->SetCaption(L"&Green");
  int disabledClicks = 0, hiddenClicks = 0;
  disabled->OnClick = [&](TObject*) { ++disabledClicks; };
  hidden->OnClick = [&](TObject*) { ++hiddenClicks; };
  green->OnClick = Counting();
  form->Show();
  testsupport::TUserHand hand;
  Press(L'G', true);
  EXPECT_EQ(1, Clicks);
  EXPECT_EQ(0, disabledClicks);
  EXPECT_EQ(0, hiddenClicks);
  EXPECT_FALSE(inGroup->Checked());
  EXPECT_FALSE(Target->Focused());
}

// "&&" is an ampersand: "R&&D" marks no D, "Q&&A &Notes" marks N alone.
TEST_F(Accelerators, ADoubledAmpersandMarksNothing) {
  auto* research = Placed<TButton>(*this, 150, 60, 100, 25);
  research->SetCaption(L"R&&D");
  auto* notes = Placed<TXPBitBtn>(*this, 150, 100, 120, 25);
  notes->SetCaption(L"Q&&A &Notes");
  auto* key = Placed<TInstrumentButton>(*this, 150, 140, 120, 25);
  key->SetCaption(L"Compile && Download");
  int researchClicks = 0, notesClicks = 0, keyClicks = 0;
  research->OnClick = [&](TObject*) { ++researchClicks; };
  notes->OnClick = [&](TObject*) { ++notesClicks; };
  key->OnClick = [&](TObject*) { ++keyClicks; };
  form->Show();
  testsupport::TUserHand hand;
  for (const wchar_t letter : {L'D', L'A'}) Press(letter, true);
  EXPECT_EQ(0, researchClicks + notesClicks + keyClicks);
  Press(L'N', true);
  EXPECT_EQ(1, notesClicks);
  EXPECT_EQ(0, researchClicks + keyClicks);
}

}  // namespace
}  // namespace xpedit_test
