// An editor freed by its own handler of a key, a press, a move, a release, a
// double click, the wheel, a focus change, a typed change, a button click, a
// value change on leaving or a validation: the message that ran the handler
// ends without touching the freed editor or its inner control. Both live on guarded pages, so any touch of
// either is counted. Also an editor freed while it holds the focus.
#include <functional>
#include <utility>

#include "EditorsTest.h"
#include "Forms.h"
#include "cxMemo.h"
#include "cxTextEdit.h"
#include "support/FreedObjectWatch.h"
#include "support/RealInput.h"

using namespace tvk;

namespace laf_editors_test {

namespace {

// An editor whose inner control is guarded as well.
template <class TEditor, class TInner>
class TGuardedInnerEditor : public TEditor {
 public:
  using TEditor::TEditor;

 protected:
  TWinControl* CreateInnerControl() override { return new testsupport::TGuarded<TInner>(this); }
};

// A text editor that steps through its lookup items by the wheel, as list editors do.
class TWheelSteppingTextEdit : public TcxTextEdit {
 public:
  using TcxTextEdit::TcxTextEdit;

 protected:
  bool CanNavigateLookupList(bool) override { return true; }
};

template <class TEditor, class TInner>
using TWatched = testsupport::TGuarded<TGuardedInnerEditor<TEditor, TInner>>;
using TWatchedTextEdit = TWatched<TcxTextEdit, TcxCustomInnerTextEdit>;
using TWatchedMemo = TWatched<TcxMemo, TcxCustomInnerMemo>;
using TWatchedSteppingEdit = TWatched<TWheelSteppingTextEdit, TcxCustomInnerTextEdit>;

enum class TEditorKind { Text, Memo };

// The editor a handler frees, once.
struct TFreeing {
  TcxCustomTextEdit* Edit = nullptr;
  bool Freed = false;
  void operator()() {
    if (!std::exchange(Freed, true)) delete Edit;
  }
};

class EditorFreedByItsHandler : public EditorsUnits {
 protected:
  void SetUp() override {
    EditorsUnits::SetUp();
    // Before the editors: Tab goes from here to the editor.
    Other = MakeFormWithOther(Form, 320, 240, 200);
    Form->Show();
    PumpWaiting();
    SetForegroundWindow(Form->Handle());
    ASSERT_TRUE(laf_test::PumpUntil([this] { return GetActiveWindow() == Form->Handle(); }, 3000));
  }
  void TearDown() override {
    Form.reset();
    EditorsUnits::TearDown();
  }
  template <class T>
  T* Make(int AHeight, bool AInplace = false) {
    T* edit = CreateComponent<T>(Form.get(), AInplace);
    edit->SetParent(Form.get());
    edit->SetBounds(10, 10, 185, AHeight);
    return edit;
  }
  TcxCustomTextEdit* MakeEditor(TEditorKind AKind, bool AInplace = false) {
    if (AKind == TEditorKind::Text) return Make<TWatchedTextEdit>(21, AInplace);
    return Make<TWatchedMemo>(89, AInplace);
  }
  // The editor's inner control focused, for keys from the system.
  static bool FocusInner(TcxCustomTextEdit& AEdit) {
    AEdit.SetFocus();
    PumpWaiting();
    return GetFocus() == AEdit.InnerControl()->Handle();
  }
  static POINT InnerCentre(TcxCustomTextEdit& AEdit) {
    TWinControl* inner = AEdit.InnerControl();
    return inner->ClientToScreen(POINT{inner->Width() / 2, inner->Height() / 2});
  }
  // AArm hangs a handler that frees AEdit on it; AAct gives the user's input
  // and touches the editor only before it. The handler must have run, and
  // nothing may have touched the editor or its inner control after it.
  // (The editor is made while AWatch is in scope.)
  static void ExpectFreedCleanly(const testsupport::TFreedObjectWatch& AWatch, TcxCustomTextEdit* AEdit,
                                 const std::function<void(TcxCustomTextEdit&, TFreeing&)>& AArm,
                                 const std::function<void(TcxCustomTextEdit&)>& AAct) {
    TFreeing freeing{AEdit};
    AArm(*AEdit, freeing);
    AAct(*AEdit);
    EXPECT_TRUE(freeing.Freed) << "the handler freed the editor";
    if (!freeing.Freed) delete AEdit;
    EXPECT_EQ(0, AWatch.Touches()) << "nothing touched the freed editor or its inner control";
  }
  std::unique_ptr<TForm> Form;
  TWinControl* Other = nullptr;
};

}  // namespace

// The editor's OnKeyDown, OnKeyPress, OnKeyUp or OnAfterKeyDown frees it, for
// a plain key and for dialog keys; the key ends there.
TEST_F(EditorFreedByItsHandler, AKeyHandlerThatFreesTheEditorEndsTheKeyCleanly) {
  enum class TEvent { Down, Press, Up, AfterDown };
  struct TCase {
    TEvent Event;
    WORD Key;
  };
  // Tab is never a character nor a key-up of the editor; it leaves a key-down
  // unused, which the editor reports after the key went down.
  const TCase cases[] = {{TEvent::Down, 'X'},     {TEvent::Down, VK_RETURN},  {TEvent::Down, VK_TAB},
                         {TEvent::Press, 'X'},    {TEvent::Press, VK_RETURN}, {TEvent::Up, 'X'},
                         {TEvent::Up, VK_RETURN}, {TEvent::AfterDown, VK_TAB}};
  for (TEditorKind kind : {TEditorKind::Text, TEditorKind::Memo})
    for (const auto& [event, key] : cases) {
      SCOPED_TRACE(testing::Message() << "editor " << int(kind) << ", event " << int(event) << ", key " << key);
      testsupport::TFreedObjectWatch watch;
      TcxCustomTextEdit* edit = MakeEditor(kind);
      ASSERT_TRUE(FocusInner(*edit));
      ExpectFreedCleanly(
          watch, edit,
          [event](TcxCustomTextEdit& AEdit, TFreeing& AFree) {
            const auto freeOn = [event, &AFree](TEvent AEvent) {
              if (AEvent == event) AFree();
            };
            AEdit.OnKeyDown = [freeOn](TObject*, WORD&, TShiftState) { freeOn(TEvent::Down); };
            AEdit.OnKeyPress = [freeOn](TObject*, wchar_t&) { freeOn(TEvent::Press); };
            AEdit.OnKeyUp = [freeOn](TObject*, WORD&, TShiftState) { freeOn(TEvent::Up); };
            AEdit.OnAfterKeyDown = [freeOn](TObject*, WORD&, TShiftState) { freeOn(TEvent::AfterDown); };
          },
          [key](TcxCustomTextEdit&) {
            testsupport::TUserHand hand;
            testsupport::PressKey(key);
          });
    }
}

// A press on the inner control whose OnMouseDown frees the editor.
TEST_F(EditorFreedByItsHandler, AMouseDownHandlerThatFreesTheEditorEndsThePressCleanly) {
  for (TEditorKind kind : {TEditorKind::Text, TEditorKind::Memo}) {
    SCOPED_TRACE(int(kind));
    testsupport::TFreedObjectWatch watch;
    ExpectFreedCleanly(
        watch, MakeEditor(kind),
        [](TcxCustomTextEdit& AEdit, TFreeing& AFree) {
          AEdit.OnMouseDown = [&AFree](TObject*, TMouseButton, TShiftState, int, int) { AFree(); };
        },
        [](TcxCustomTextEdit& AEdit) {
          const POINT at = InnerCentre(AEdit);
          testsupport::TUserHand hand;
          testsupport::ClickAt(at);
        });
  }
}

// A wheel notch over the focused editor steps to the next item; the change
// frees the editor.
TEST_F(EditorFreedByItsHandler, AWheelStepThatFreesTheEditorEndsTheWheelCleanly) {
  testsupport::TFreedObjectWatch watch;
  TWatchedSteppingEdit* edit = Make<TWatchedSteppingEdit>(21);
  for (const wchar_t* item : {L"Apple", L"Banana"}) edit->Properties().LookupItems().Add(item);
  ASSERT_TRUE(FocusInner(*edit));
  edit->SetItemIndex(0);
  ExpectFreedCleanly(
      watch, edit,
      [edit](TcxCustomTextEdit&, TFreeing& AFree) { edit->Properties().OnChange = [&AFree](TObject*) { AFree(); }; },
      [](TcxCustomTextEdit& AEdit) {
        const POINT at = InnerCentre(AEdit);
        testsupport::TUserHand hand;
        testsupport::MoveMouseTo(at);
        testsupport::TurnWheel(-1);
      });
}

// The focus comes in by Tab, or leaves by Tab, and the editor's
// OnFocusChanged frees it.
TEST_F(EditorFreedByItsHandler, AFocusChangeHandlerThatFreesTheEditorEndsTheFocusChangeCleanly) {
  for (TEditorKind kind : {TEditorKind::Text, TEditorKind::Memo})
    for (bool entering : {true, false}) {
      SCOPED_TRACE(testing::Message() << "editor " << int(kind) << (entering ? ", entering" : ", leaving"));
      testsupport::TFreedObjectWatch watch;
      TcxCustomTextEdit* edit = MakeEditor(kind);
      if (entering) {
        Other->SetFocus();
        PumpWaiting();
        ASSERT_EQ(Other->Handle(), GetFocus());
      } else {
        ASSERT_TRUE(FocusInner(*edit));
      }
      ExpectFreedCleanly(
          watch, edit,
          [](TcxCustomTextEdit& AEdit, TFreeing& AFree) { AEdit.OnFocusChanged = [&AFree](TObject*) { AFree(); }; },
          [](TcxCustomTextEdit&) {
            testsupport::TUserHand hand;
            testsupport::PressKey(VK_TAB);
          });
    }
}

// The mouse moves over the editor, or is released or double-clicked on it, and
// the editor's handler of that frees it.
TEST_F(EditorFreedByItsHandler, AMoveReleaseOrDoubleClickHandlerThatFreesTheEditorEndsTheMouseCleanly) {
  enum class TEvent { Move, Up, DblClick };
  for (TEditorKind kind : {TEditorKind::Text, TEditorKind::Memo})
    for (TEvent event : {TEvent::Move, TEvent::Up, TEvent::DblClick}) {
      SCOPED_TRACE(testing::Message() << "editor " << int(kind) << ", event " << int(event));
      testsupport::TFreedObjectWatch watch;
      TcxCustomTextEdit* edit = MakeEditor(kind);
      PumpWaiting();
      ExpectFreedCleanly(
          watch, edit,
          [event](TcxCustomTextEdit& AEdit, TFreeing& AFree) {
            const auto freeOn = [event, &AFree](TEvent AEvent) {
              if (AEvent == event) AFree();
            };
            AEdit.OnMouseMove = [freeOn](TObject*, TShiftState, int, int) { freeOn(TEvent::Move); };
            AEdit.OnMouseUp = [freeOn](TObject*, TMouseButton, TShiftState, int, int) { freeOn(TEvent::Up); };
            AEdit.OnDblClick = [freeOn](TObject*) { freeOn(TEvent::DblClick); };
          },
          [event](TcxCustomTextEdit& AEdit) {
            const POINT at = InnerCentre(AEdit);
            testsupport::TUserHand hand;
            testsupport::MoveMouseTo(at);
            if (event == TEvent::Move) {
              testsupport::MoveMouseTo(POINT{at.x + 3, at.y + 1});
              return;
            }
            testsupport::Click();
            if (event == TEvent::DblClick) testsupport::Click();
          });
    }
}

// A character typed into the editor changes its text; its OnChange frees it.
TEST_F(EditorFreedByItsHandler, AChangeHandlerThatFreesTheEditorEndsTheTypedCharacterCleanly) {
  for (TEditorKind kind : {TEditorKind::Text, TEditorKind::Memo}) {
    SCOPED_TRACE(int(kind));
    testsupport::TFreedObjectWatch watch;
    TcxCustomTextEdit* edit = MakeEditor(kind);
    ASSERT_TRUE(FocusInner(*edit));
    ExpectFreedCleanly(
        watch, edit,
        [](TcxCustomTextEdit& AEdit, TFreeing& AFree) {
          AEdit.Properties().OnChange = [&AFree](TObject*) { AFree(); };
        },
        [](TcxCustomTextEdit&) {
          testsupport::TUserHand hand;
          testsupport::PressKey('X');
        });
  }
}

// A click on the editor's button, or the second of two quick clicks, runs
// OnButtonClick, which frees the editor.
TEST_F(EditorFreedByItsHandler, AButtonClickHandlerThatFreesTheEditorEndsTheClickCleanly) {
  for (int clicksToFree : {1, 2}) {
    SCOPED_TRACE(clicksToFree);
    testsupport::TFreedObjectWatch watch;
    TcxCustomTextEdit* edit = MakeEditor(TEditorKind::Text);
    edit->Properties().Buttons().Add();
    edit->ShortRefreshContainer(false);
    PumpWaiting();
    ASSERT_EQ(1, edit->ViewInfo().ButtonCount());
    const RECT button = edit->ViewInfo().Button(0).Bounds;
    const POINT at = edit->ClientToScreen(POINT{(button.left + button.right) / 2, (button.top + button.bottom) / 2});
    int clicks = 0;
    ExpectFreedCleanly(
        watch, edit,
        [&clicks, clicksToFree](TcxCustomTextEdit& AEdit, TFreeing& AFree) {
          AEdit.Properties().OnButtonClick = [&AFree, &clicks, clicksToFree](TObject*, int) {
            if (++clicks == clicksToFree) AFree();
          };
        },
        [at, clicksToFree](TcxCustomTextEdit&) {
          testsupport::TUserHand hand;
          testsupport::ClickAt(at);
          if (clicksToFree == 2) testsupport::Click();
        });
  }
}

// Typed text is the editor's new value when the focus leaves by Tab; its
// OnEditValueChanged frees the editor, or, for a text that no lookup item
// holds, OnNewLookupDisplayText does.
TEST_F(EditorFreedByItsHandler, AValueChangeThatFreesTheEditorAsTheFocusLeavesEndsTheExitCleanly) {
  struct TCase {
    TEditorKind Kind;
    bool NewLookupText;
  };
  for (const auto& [kind, newLookupText] :
       {TCase{TEditorKind::Text, false}, TCase{TEditorKind::Memo, false}, TCase{TEditorKind::Text, true}}) {
    SCOPED_TRACE(testing::Message() << "editor " << int(kind) << (newLookupText ? ", new lookup text" : ""));
    testsupport::TFreedObjectWatch watch;
    TcxCustomTextEdit* edit = MakeEditor(kind);
    if (newLookupText) edit->Properties().LookupItems().Add(L"Apple");
    ASSERT_TRUE(FocusInner(*edit));
    {
      testsupport::TUserHand hand;
      testsupport::PressKey('X');
    }
    ExpectFreedCleanly(
        watch, edit,
        [newLookupText](TcxCustomTextEdit& AEdit, TFreeing& AFree) {
          if (newLookupText)
            static_cast<TcxTextEdit&>(AEdit).Properties().OnNewLookupDisplayText =
                [&AFree](TObject*, const TCaption&) { AFree(); };
          else
            AEdit.Properties().OnEditValueChanged = [&AFree](TObject*) { AFree(); };
        },
        [](TcxCustomTextEdit&) {
          testsupport::TUserHand hand;
          testsupport::PressKey(VK_TAB);
        });
  }
}

// With ValidateOnEnter, Enter validates the typed text; OnValidate frees the editor.
TEST_F(EditorFreedByItsHandler, AValidationHandlerThatFreesTheEditorEndsEnterCleanly) {
  testsupport::TFreedObjectWatch watch;
  TcxCustomTextEdit* edit = MakeEditor(TEditorKind::Text);
  edit->Properties().SetValidateOnEnter(true);
  ASSERT_TRUE(FocusInner(*edit));
  {
    testsupport::TUserHand hand;
    testsupport::PressKey('X');
  }
  ExpectFreedCleanly(
      watch, edit,
      [](TcxCustomTextEdit& AEdit, TFreeing& AFree) {
        AEdit.Properties().OnValidate = [&AFree](TObject*, Variant&, TCaption&, bool&) { AFree(); };
      },
      [](TcxCustomTextEdit&) {
        testsupport::TUserHand hand;
        testsupport::PressKey(VK_RETURN);
      });
}

// A key that would change the text (a character, Backspace, Delete, a cut or
// a paste) asks OnEditing first, standing or in place; the handler frees the editor (as its host's editor cache does when
// it lets the editor go), and the key ends there.
TEST_F(EditorFreedByItsHandler, AnEditingHandlerThatFreesTheEditorEndsTheKeyCleanly) {
  for (TEditorKind kind : {TEditorKind::Text, TEditorKind::Memo})
    for (bool inplace : {false, true})
      for (const auto& [key, ctrl] : {std::pair<WORD, bool>{'X', false},
                                       {VK_BACK, false},
                                       {VK_DELETE, false},
                                       {'X', true},
                                       {'V', true}}) {
        SCOPED_TRACE(testing::Message() << "editor " << int(kind) << (inplace ? ", in place" : "") << ", key " << key
                                        << (ctrl ? " with Ctrl" : ""));
        testsupport::TFreedObjectWatch watch;
        TcxCustomTextEdit* edit = MakeEditor(kind, inplace);
        edit->SetVisible(true);
        edit->SetEditValue(Variant(WideString(L"abc")));
        ASSERT_TRUE(FocusInner(*edit));
        ExpectFreedCleanly(
            watch, edit,
            [](TcxCustomTextEdit& AEdit, TFreeing& AFree) {
              AEdit.OnEditing = [&AFree](TObject*, bool&) { AFree(); };
            },
            [key, ctrl](TcxCustomTextEdit&) {
              testsupport::TUserHand hand;
              if (ctrl)
                testsupport::PressKey(key, {VK_CONTROL});
              else
                testsupport::PressKey(key);
            });
      }
}

// The inner control is sent WM_CUT, WM_PASTE or WM_CLEAR (as its context menu
// does); OnEditing frees the editor, and the message ends there.
TEST_F(EditorFreedByItsHandler, AnEditingHandlerThatFreesTheEditorEndsACutPasteOrClearMessageCleanly) {
  for (TEditorKind kind : {TEditorKind::Text, TEditorKind::Memo})
    for (UINT message : {UINT(WM_CUT), UINT(WM_PASTE), UINT(WM_CLEAR)}) {
      SCOPED_TRACE(testing::Message() << "editor " << int(kind) << ", message " << message);
      testsupport::TFreedObjectWatch watch;
      TcxCustomTextEdit* edit = MakeEditor(kind);
      edit->SetEditValue(Variant(WideString(L"abc")));
      ASSERT_TRUE(FocusInner(*edit));
      edit->SelectAll();
      ExpectFreedCleanly(
          watch, edit,
          [](TcxCustomTextEdit& AEdit, TFreeing& AFree) {
            AEdit.OnEditing = [&AFree](TObject*, bool&) { AFree(); };
          },
          [message](TcxCustomTextEdit& AEdit) { SendMessageW(AEdit.InnerControl()->Handle(), message, 0, 0); });
    }
}

// A typed character's OnChange makes the inner window anew (password echo,
// right alignment) or lets the editor go: the character ends on the new
// window, or cleanly.
TEST_F(EditorFreedByItsHandler, AChangeHandlerThatMakesTheInnerWindowAnewEndsTheTypedCharacterCleanly) {
  enum class TAct { Password, Align, Free };
  for (TAct act : {TAct::Password, TAct::Align, TAct::Free}) {
    SCOPED_TRACE(int(act));
    testsupport::TFreedObjectWatch watch;
    auto* edit = static_cast<TcxTextEdit*>(MakeEditor(TEditorKind::Text));
    ASSERT_TRUE(FocusInner(*edit));
    const HWND before = edit->InnerControl()->Handle();
    TFreeing freeing{edit};
    int changes = 0;
    edit->Properties().OnChange = [&](TObject*) {
      if (++changes != 1) return;
      if (act == TAct::Password) edit->Properties().SetEchoMode(eemPassword);
      if (act == TAct::Align) edit->Properties().Alignment().SetHorz(TAlignment::taRightJustify);
      if (act == TAct::Free) freeing();
    };
    {
      testsupport::TUserHand hand;
      testsupport::PressKey('X');
    }
    PumpWaiting();
    EXPECT_EQ(1, changes);
    EXPECT_EQ(0, watch.Touches());
    if (act == TAct::Free) continue;
    EXPECT_EQ(L"x", edit->Text());
    if (act == TAct::Password) {
      EXPECT_NE(before, edit->InnerControl()->Handle()) << "a window made anew";
    }
    {
      testsupport::TUserHand hand;
      testsupport::PressKey('Y');
    }
    PumpWaiting();
    EXPECT_EQ(L"xy", edit->Text()) << "the new window takes the keys";
    delete edit;
  }
}

// Freed while its inner control holds the focus: the focus leaving the
// inner control on its way out never calls into the editor's remains.
TEST_F(EditorFreedByItsHandler, AnEditorFreedWhileFocusedGoesQuietly) {
  for (TEditorKind kind : {TEditorKind::Text, TEditorKind::Memo}) {
    SCOPED_TRACE(int(kind));
    testsupport::TFreedObjectWatch watch;
    TcxCustomTextEdit* edit = MakeEditor(kind);
    ASSERT_TRUE(FocusInner(*edit));
    delete edit;
    PumpWaiting();
    EXPECT_EQ(0, watch.Touches());
  }
}

}  // namespace laf_editors_test
