// The text editor on real windows: its native edit placed in the client
// area, typing, Enter and Escape through the native edit, the length limit,
// the clipboard, the caret's index, WM_GETTEXT and WM_SETTEXT (also while the
// editor goes), Tab, key-ups, the after-key-down of keys that change nothing, right alignment painted
// unfocused, the password mask, the input-method composition, the bounds
// lock, list-style selections, the filter helper and the height read before
// the window exists (also a memo's).
#include "Application.h"
#include "Clipbrd.h"
#include "Dialogs.h"
#include "EditorsTest.h"
#include "Forms.h"
#include "Themes.h"
#include "Variants.h"
#include "cxMemo.h"
#include "cxTextEdit.h"
#include "hostsim/ModuleImports.h"
#include "support/ApplicationErrors.h"
#include "support/ColourInk.h"
#include "support/InkColumns.h"
#include "support/RealInput.h"
#include "support/SurrogatePaste.h"

#include <functional>
#include <string>
#include <utility>

using namespace tvk;

namespace laf_editors_test {

namespace {

// A text editor of a properties class a test chooses.
template <class TProps>
class TTextEditOf : public TcxCustomTextEdit {
public:
  TVK_CLASS(TTextEditOf, TcxCustomTextEdit)
  explicit TTextEditOf(TComponent* AOwner, bool AIsInplace = false)
      : TcxCustomTextEdit(AOwner, AIsInplace, EditPropertiesClassOf<TProps>()) {}
  TcxCustomEditPropertiesClass GetPropertiesClass() const override { return EditPropertiesClassOf<TProps>(); }
};

// A fixed list without lookup items: no match is ever selected.
class TFixedListProperties : public TcxCustomTextEditProperties {
public:
  TVK_CLASS(TFixedListProperties, TcxCustomTextEditProperties)
  TVK_EDIT_PROPERTIES_CLASS(TFixedListProperties)
  using TcxCustomTextEditProperties::TcxCustomTextEditProperties;
  static TcxCustomEditClass ContainerClass() { return EditClassOf<TTextEditOf<TFixedListProperties>>(); }
  TcxEditEditingStyle GetEditingStyle() override { return esFixedList; }
};

// Lookup data that asks its editor for the text while the editor frees it.
class TAskingLookupData : public TcxInterfacedPersistent {
public:
  TVK_CLASS(TAskingLookupData, TcxInterfacedPersistent)
  using TcxInterfacedPersistent::TcxInterfacedPersistent;
  ~TAskingLookupData() override {
    auto* edit = dynamic_cast<TWinControl*>(Owner());
    if (!edit || !edit->HandleAllocated()) return;
    wchar_t buffer[32]{};
    const LRESULT length = SendMessageW(edit->Handle(), WM_GETTEXT, 32, reinterpret_cast<LPARAM>(buffer));
    Answer = WideString(buffer, std::size_t(length));
  }
  static inline WideString Answer;
};

class TAskingLookupProperties : public TcxCustomTextEditProperties {
public:
  TVK_CLASS(TAskingLookupProperties, TcxCustomTextEditProperties)
  TVK_EDIT_PROPERTIES_CLASS(TAskingLookupProperties)
  using TcxCustomTextEditProperties::TcxCustomTextEditProperties;
  static TcxCustomEditClass ContainerClass() { return EditClassOf<TTextEditOf<TAskingLookupProperties>>(); }
  TcxTextEditLookupDataClass GetLookupDataClass() override {
    static const TcxTextEditLookupDataClassRef ref{
        &TAskingLookupData::StaticClassInfo(),
        [](TPersistent* AOwner) -> TcxInterfacedPersistent* { return new TAskingLookupData(AOwner); }};
    return &ref;
  }
};

BOOL WINAPI NoUnicodeWindow(HWND) { return FALSE; }

class TextEdit : public EditorsUnits {
protected:
  void SetUp() override {
    EditorsUnits::SetUp();
    Other = MakeFormWithOther(Form, 320, 200, 120);
    Edit = MakeEdit<TcxTextEdit>(10);
    Form->Show();
    PumpWaiting();
  }
  void TearDown() override {
    Form.reset();
    EditorsUnits::TearDown();
  }
  template <class T>
  T* MakeEdit(int ATop) {
    T* edit = CreateComponent<T>(Form.get(), false);
    edit->SetParent(Form.get());
    edit->SetBounds(10, ATop, 121, 21);
    return edit;
  }
  TcxCustomInnerTextEdit* Inner() { return Edit->InnerTextEditControl(); }
  HWND InnerWindow() { return Inner()->Handle(); }
  // The editor takes the keyboard: its native edit has the focus of the
  // active form.
  void Focus() {
    Edit->SetFocus();
    ASSERT_TRUE(testsupport::TakeKeyboard(InnerWindow()));
  }
  // The user's key and text on the focused window.
  void Key(WORD AKey) {
    testsupport::PressKey(AKey);
    PumpWaiting();
  }
  void Type(const WideString& AText) {
    testsupport::TypeText(AText);
    PumpWaiting();
  }
  WideString GetText(HWND AWindow, int ABufferSize, LRESULT& AResult) {
    std::vector<wchar_t> buffer(std::size_t(std::max(ABufferSize, 1)), L'#');
    AResult = SendMessageW(AWindow, WM_GETTEXT, WPARAM(ABufferSize), reinterpret_cast<LPARAM>(buffer.data()));
    return WideString(buffer.data());
  }
  // The style's font large and its text red: nothing like a context's own font.
  void UseLargeRedFont(TcxCustomEdit& AEdit) {
    TFont font;
    font.SetName(L"Tahoma");
    font.SetHeight(-16);
    font.SetStyle(fsBold);
    AEdit.Style()->SetFont(&font);
    AEdit.Style()->SetTextColor(clRed);
    PumpWaiting();
  }
  testsupport::TUserHand Hand;
  std::unique_ptr<TForm> Form;
  TWinControl* Other = nullptr;
  TcxTextEdit* Edit = nullptr;
};

// The red ink AWindow paints into a white bitmap of its client size.
testsupport::ColourInk PaintedRed(HWND AWindow) {
  RECT client{};
  GetClientRect(AWindow, &client);
  TcxBitmap bitmap(client.right, client.bottom);
  bitmap.cxCanvas().FillRect(client, clWhite);
  const HDC dc = bitmap.Canvas().Handle();
  SendMessageW(AWindow, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
  return testsupport::InkOf(dc, client, RGB(255, 0, 0));
}

}  // namespace

TEST_F(TextEdit, AnEditorWithoutTypingPaintsItsTextInTheStylesFontAndColour) {
  // Without typing the native edit is clipped away and the editor paints the text itself.
  Edit->Properties().SetHideCursor(true);
  UseLargeRedFont(*Edit);
  Edit->SetEditValue(Variant(L"WWW"));
  Edit->ShortRefreshContainer(false);
  PumpWaiting();
  const testsupport::ColourInk painted = PaintedRed(Edit->Handle());
  ASSERT_GT(painted.Pixels, 0) << "the style's text colour";
  EXPECT_EQ(testsupport::DrawnInk(*Edit->Style()->GetVisibleFont(), L"WWW").Rows(), painted.Rows())
      << "the style's font";
}

TEST_F(TextEdit, TheNativeEditSitsInTheClientAreaOfA121By21Editor) {
  EXPECT_EQ(&TcxTextEdit::StaticClassInfo(), EditPropertiesClassOf<TcxTextEditProperties>()->GetContainerClass()->Info);
  std::unique_ptr<TcxTextEdit> loose(CreateComponent<TcxTextEdit>(nullptr, false));
  EXPECT_EQ(121, loose->Width());
  EXPECT_EQ(21, loose->Height());

  Edit->SetAutoSize(false);
  Edit->SetBounds(10, 10, 121, 21);
  Edit->ShortRefreshContainer(false);
  ASSERT_TRUE(Inner()->HandleAllocated());
  EXPECT_EQ(Edit, Inner()->Parent());
  TEXTMETRICW metrics{};
  {
    HDC dc = GetDC(InnerWindow());
    HGDIOBJ old = SelectObject(dc, Inner()->Font().Handle());
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(InnerWindow(), dc);
  }
  for (const TcxEditVertAlignment vert : {taTopJustify, taVCenter, taBottomJustify}) {
    SCOPED_TRACE(int(vert));
    Edit->Properties().Alignment().SetVert(vert);
    Edit->ShortRefreshContainer(false);
    PumpWaiting();
    const RECT client = Edit->ViewInfo().ClientRect;
    const RECT offsets = Edit->ContentParams.Offsets;
    const int h = metrics.tmHeight;
    // Centred, the division truncates; never above the top offset.
    const int spare = client.bottom - client.top - h - offsets.top - offsets.bottom;
    const int expected[] = {client.top + offsets.top, client.bottom - h - offsets.bottom,
                            client.top + offsets.top + spare / 2};
    const RECT bounds = Inner()->BoundsRect();
    EXPECT_EQ(client.left + offsets.left, bounds.left);
    EXPECT_EQ(std::max(expected[vert], int(client.top + offsets.top)), bounds.top);
    EXPECT_EQ(client.right - client.left + 1 - offsets.left - offsets.right, bounds.right - bounds.left);
    EXPECT_EQ(h, bounds.bottom - bounds.top);
  }
  // Margins: none on the left, one pixel on the right.
  const DWORD margins = DWORD(SendMessageW(InnerWindow(), EM_GETMARGINS, 0, 0));
  EXPECT_EQ(0, LOWORD(margins));
  EXPECT_EQ(1, HIWORD(margins));
}

TEST_F(TextEdit, TypingEnterAndEscapeGoThroughTheNativeEdit) {
  int changes = 0, valueChanges = 0;
  Edit->Properties().OnChange = [&](TObject*) { ++changes; };
  Edit->Properties().OnEditValueChanged = [&](TObject*) { ++valueChanges; };
  Edit->Properties().SetValidateOnEnter(true);
  Edit->SetEditValue(Variant(L"one"));
  EXPECT_EQ(L"one", Edit->Text());
  EXPECT_EQ(1, valueChanges);
  Focus();
  Inner()->SetSelStart(3);
  Type(L"x");
  EXPECT_EQ(L"onex", Edit->Text());
  EXPECT_TRUE(Edit->ModifiedAfterEnter());
  EXPECT_EQ(L"one", VarToStr(Edit->EditValue())) << "the value waits for validation";
  Key(VK_RETURN);
  EXPECT_EQ(L"onex", VarToStr(Edit->EditValue()));
  EXPECT_EQ(2, valueChanges);

  Type(L"yz");
  ASSERT_EQ(L"onexyz", Edit->Text());
  Key(VK_ESCAPE);
  EXPECT_EQ(L"one", Edit->Text()) << "Escape restores the value the editor was entered with";
  EXPECT_EQ(L"one", VarToStr(Edit->EditValue()));
  EXPECT_GE(changes, 4);

  // A Tab character sent by hand to the native edit never lands in the text
  // (the user's Tab key is the form's).
  SendMessageW(InnerWindow(), WM_CHAR, L'\t', 0);
  EXPECT_EQ(L"one", Edit->Text());
  const LRESULT code = SendMessageW(InnerWindow(), WM_GETDLGCODE, 0, 0);
  EXPECT_TRUE(code & DLGC_WANTCHARS);
  EXPECT_FALSE(code & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) << "a stand-alone editor leaves Tab to the form";
}

// An OnEnter that raises still leaves the editor its entry value: Escape gives
// it back, and the next Tab leaves the editor with it.
TEST_F(TextEdit, EscapeAfterARaisingOnEnterRestoresTheEntryValue) {
  testsupport::TApplicationErrors errors;
  struct Case {
    const char* Entry;
    bool ByClick;
  } const cases[] = {{"by Tab", false}, {"by a click", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Entry);
    errors.Messages.clear();
    Edit->OnEnter = nullptr;
    Edit->SetEditValue(Variant(L"v"));
    ASSERT_TRUE(testsupport::TakeKeyboard(Other->Handle()));
    bool raised = false;
    Edit->OnEnter = [&](TObject*) {
      if (!std::exchange(raised, true)) throw Exception(L"enter failed");
    };
    if (c.ByClick) {
      testsupport::WaitOutDoubleClick();
      testsupport::ClickAt(Edit->ClientToScreen(POINT{Edit->Width() / 2, Edit->Height() / 2}));
    } else {
      Key(VK_TAB);
    }
    PumpWaiting();
    ASSERT_EQ(InnerWindow(), GetFocus());
    EXPECT_EQ(std::vector<WideString>{L"enter failed"}, errors.Messages);
    Type(L"w");
    ASSERT_NE(L"v", Edit->Text());
    Key(VK_ESCAPE);
    EXPECT_EQ(L"v", Edit->Text()) << "Escape restores the value the editor was entered with";
    EXPECT_EQ(L"v", VarToStr(Edit->EditValue()));
    Key(VK_TAB);
    EXPECT_EQ(Other->Handle(), GetFocus()) << "the first Tab leaves the editor";
    EXPECT_EQ(L"v", VarToStr(Edit->EditValue()));
  }
}

// A program's handler that posts or validates again from inside the post or
// validation it handles: the inner call runs no handler again.
TEST_F(TextEdit, AHandlerThatPostsOrValidatesAgainIsNotReentered) {
  struct Case {
    const char* Name;
    bool Inplace;
    void (*Install)(TcxTextEdit& AEdit, std::function<void()> AReenter);
    void (*Reenter)(TcxTextEdit& AEdit);
  };
  const auto onValidate = [](TcxTextEdit& AEdit, std::function<void()> AReenter) {
    AEdit.Properties().OnValidate = [AReenter](TObject*, Variant&, TCaption&, bool&) { AReenter(); };
  };
  const Case cases[] = {
      {"OnValidate posts", false, onValidate, [](TcxTextEdit& AEdit) { AEdit.PostEditValue(); }},
      {"OnValidate validates", false, onValidate, [](TcxTextEdit& AEdit) { AEdit.ValidateEdit(false); }},
      {"in-place OnPostEditValue posts", true,
       [](TcxTextEdit& AEdit, std::function<void()> AReenter) {
         AEdit.OnPostEditValue = [AReenter](TObject*) { AReenter(); };
       },
       [](TcxTextEdit& AEdit) { AEdit.PostEditValue(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TcxTextEdit* edit = CreateComponent<TcxTextEdit>(Form.get(), c.Inplace);
    edit->SetParent(Form.get());
    edit->SetBounds(10, 60, 121, 21);
    edit->Show();
    edit->Properties().SetValidateOnEnter(true);
    int depth = 0, maxDepth = 0, calls = 0;
    // The bound only keeps a failing run from overflowing the stack.
    c.Install(*edit, [&, edit, reenter = c.Reenter] {
      ++calls;
      maxDepth = std::max(maxDepth, ++depth);
      if (depth < 4) reenter(*edit);
      --depth;
    });
    edit->SetFocus();
    ASSERT_TRUE(testsupport::TakeKeyboard(edit->InnerTextEditControl()->Handle()));
    Type(L"abc");
    Key(VK_RETURN);
    EXPECT_GE(calls, 1) << "Enter validates and posts";
    EXPECT_EQ(1, maxDepth);
    delete edit;
  }
}

TEST_F(TextEdit, ASelectionChangeHandlerThatSelectsIsNotReentered) {
  Edit->SetEditValue(Variant(L"hello"));
  Focus();
  IcxInnerTextEdit* inner = Edit->InnerTextEdit();
  int depth = 0, maxDepth = 0;
  inner->SetOnSelChange([&](TObject*) {
    maxDepth = std::max(maxDepth, ++depth);
    if (depth < 4) inner->SetSelStart(1);  // the bound only ends a failing run
    --depth;
  });
  inner->SetSelStart(3);
  inner->SetOnSelChange(nullptr);
  EXPECT_EQ(1, maxDepth);
  EXPECT_EQ(1, inner->GetSelStart()) << "the handler's selection is applied";
}

TEST_F(TextEdit, ARealCtrlEnterClicksAnEnabledDefaultButtonOnceAndTypesNothing) {
  std::vector<int> clicks;
  Edit->Properties().OnButtonClick = [&](TObject*, int AIndex) { clicks.push_back(AIndex); };
  Edit->Properties().Buttons().Add()->SetDefault(true);
  Edit->SetEditValue(Variant(L"ab"));
  Edit->ShortRefreshContainer(false);
  Focus();
  ASSERT_EQ(InnerWindow(), GetFocus());
  Inner()->SetSelStart(2);
  testsupport::PressKey(VK_RETURN, {VK_CONTROL});
  PumpWaiting();
  EXPECT_EQ(std::vector<int>{0}, clicks);
  EXPECT_EQ(L"ab", Edit->Text());
}

TEST_F(TextEdit, ANullValueShowsTheNullTextOnlyWhileTheEditorIsNotFocused) {
  testsupport::TUserHand hand;
  Edit->Properties().SetUseNullString(true);
  Edit->Properties().SetNullstring(L"<none>");
  Edit->SetEditValue(Null());
  PumpWaiting();
  ASSERT_FALSE(Inner()->Focused());
  const auto shows = [&](const WideString& AText) {
    EXPECT_EQ(AText, Edit->Text());
    wchar_t shown[32]{};
    GetWindowTextW(InnerWindow(), shown, 32);
    EXPECT_EQ(AText, WideString(shown)) << "the window's own text";
  };
  shows(L"<none>");
  // The text's ink is as wide as the null text.
  const testsupport::InkColumns ink = testsupport::PaintedInkColumns(
      InnerWindow(), [&](HDC dc) { SendMessageW(InnerWindow(), WM_PAINT, reinterpret_cast<WPARAM>(dc), 0); },
      POINT{0, 0});
  TScreenCanvas screen;
  screen.Canvas().Font().Assign(Inner()->Font());
  ASSERT_GE(ink.First, 0);
  EXPECT_NEAR(screen.Canvas().TextWidth(L"<none>"), ink.Last - ink.First + 1, 2);

  const POINT inside = Edit->ClientToScreen(POINT{30, 10});
  testsupport::ClickAt(inside);
  PumpWaiting();
  ASSERT_TRUE(Inner()->Focused());
  shows(L"");  // ready for typing
  testsupport::PressKey(VK_TAB);
  PumpWaiting();
  ASSERT_FALSE(Inner()->Focused());
  shows(L"<none>");
  EXPECT_TRUE(VarIsNull(Edit->EditValue())) << "the value stays null";

  testsupport::ClickAt(Edit->ClientToScreen(POINT{60, 10}));  // apart from the first: no double click
  PumpWaiting();
  ASSERT_TRUE(Inner()->Focused());
  testsupport::PressKey('X');
  testsupport::PressKey(VK_TAB);
  PumpWaiting();
  shows(L"x");
  EXPECT_EQ(L"x", VarToStr(Edit->EditValue()));
}

TEST_F(TextEdit, AKeyThatChangesNothingIsTheEditorsAfterKeyDown) {
  int after = 0;
  Edit->OnAfterKeyDown = [&](TObject*, WORD&, TShiftState) { ++after; };
  Edit->SetEditValue(Variant(L"ab"));
  Focus();
  Edit->SetSelection(0, 0);
  Key(VK_LEFT);
  EXPECT_EQ(1, after) << "the caret could not move";
  Key(VK_RIGHT);
  EXPECT_EQ(1, Edit->SelStart());
  EXPECT_EQ(1, after) << "the caret moved";
}

TEST_F(TextEdit, AFailingKeyHandlerStaysInsideTheNativeEditsWindowProcedure) {
  std::vector<WideString> errors;
  Application().OnException = [&](TObject*, const std::exception_ptr& e) { errors.push_back(ExceptionMessage(e)); };
  struct TRestore {
    ~TRestore() { Application().OnException = nullptr; }
  } restore;
  Edit->SetEditValue(Variant(L"ab"));
  Focus();
  Edit->OnKeyPress = [](TObject*, wchar_t&) { throw Exception(L"key handler failed"); };
  Type(L"q");
  ASSERT_EQ(1u, errors.size());
  EXPECT_EQ(L"key handler failed", errors[0]);
  EXPECT_EQ(L"ab", Edit->Text()) << "the failed character never reached the native edit";
  Edit->OnKeyPress = nullptr;
  Type(L"c");
  EXPECT_NE(WideString::npos, Edit->Text().find(L'c')) << "the editor types on";
}

// Counts the key-ups the editors hand to the keyboard hook.
class TKeyUpHook : public IcxKeyboardHookService {
public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** AObject) override {
    *AObject = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++FRefs; }
  ULONG STDMETHODCALLTYPE Release() override { return --FRefs; }
  void STDMETHODCALLTYPE KeyDown(WORD, TShiftState) override {}
  void STDMETHODCALLTYPE KeyUp(WORD AKey, TShiftState) override { Ups.push_back(AKey); }
  std::vector<WORD> Ups;

private:
  ULONG FRefs = 0;
};

TEST_F(TextEdit, AKeyReleasedInTheNativeEditRunsTheEditorsKeyUpChainOnce) {
  TKeyUpHook hook;
  KeyboardHookService() = ComRef<IcxKeyboardHookService>(&hook);
  struct TRestore {
    ~TRestore() { KeyboardHookService().Reset(); }
  } restore;
  std::vector<WORD> editorUps, nativeUps;
  Edit->OnKeyUp = [&](TObject*, WORD& Key, TShiftState) {
    editorUps.push_back(Key);
    if (Key == VK_F2) Key = 0;
  };
  // The inner edit's own event stands for the native handling: it runs only for a key left over.
  Inner()->OnKeyUp = [&](TObject*, WORD& Key, TShiftState) { nativeUps.push_back(Key); };
  Focus();
  // The key-ups alone are sent by hand to the native edit: its key-up handler
  // is the subject, each without its key's press and character.
  struct Case {
    UINT Msg;
    WORD Key;
    WORD EditorSees;      // what the editor's OnKeyUp gets
    bool ReachesTheRest;  // the hook and the native edit
    bool InternalUpdating;
  } cases[] = {
      {WM_KEYUP, 'A', 'A', true, false},
      {WM_SYSKEYUP, VK_F3, VK_F3, true, false},
      {WM_KEYUP, VK_F2, VK_F2, false, true},  // the editor cleared it
      {WM_KEYUP, VK_TAB, 0, false, true},     // Tab moved the focus: nobody gets it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Key);
    editorUps.clear();
    nativeUps.clear();
    hook.Ups.clear();
    SendMessageW(InnerWindow(), c.Msg, c.Key, LPARAM(0xC0000001));
    EXPECT_EQ(std::vector<WORD>{c.EditorSees}, editorUps);
    const std::vector<WORD> rest = c.ReachesTheRest ? std::vector<WORD>{c.Key} : std::vector<WORD>{};
    EXPECT_EQ(rest, hook.Ups);
    EXPECT_EQ(rest, nativeUps);
    EXPECT_EQ(c.InternalUpdating, Inner()->Helper()->GetInternalUpdating());
  }

  // A failing handler stays inside the native edit's window procedure.
  std::vector<WideString> errors;
  Application().OnException = [&](TObject*, const std::exception_ptr& e) { errors.push_back(ExceptionMessage(e)); };
  struct TRestoreHandler {
    ~TRestoreHandler() { Application().OnException = nullptr; }
  } restoreHandler;
  Edit->OnKeyUp = [](TObject*, WORD&, TShiftState) { throw Exception(L"key-up handler failed"); };
  SendMessageW(InnerWindow(), WM_KEYUP, 'B', LPARAM(0xC0000001));
  PumpWaiting();
  ASSERT_EQ(1u, errors.size());
  EXPECT_EQ(L"key-up handler failed", errors[0]);
}

TEST_F(TextEdit, TheLengthLimitCutsTheTailAndRefusesATextAlreadyTooLong) {
  Edit->Properties().SetMaxLength(5);
  Edit->SetEditValue(Variant(L"abc"));
  Focus();
  Edit->SetSelection(3, 0);
  Edit->SetSelText(L"def");
  EXPECT_EQ(L"abcde", Edit->Text());
  EXPECT_EQ(5, Edit->SelStart());
  // In the middle the tail goes first.
  Edit->SetSelection(1, 0);
  Edit->SetSelText(L"Z");
  EXPECT_EQ(L"aZbcd", Edit->Text());
  EXPECT_EQ(2, Edit->SelStart());

  Edit->SetEditValue(Variant(L"abcdef"));
  ASSERT_EQ(L"abcdef", Edit->Text()) << "a text set from code is not cut";
  Edit->SetSelection(6, 0);
  Edit->SetSelText(L"g");
  EXPECT_EQ(L"abcdef", Edit->Text()) << "the caret would fall before the selection";
}

// The text editor as the shared length-limit check sees an edit: its limit,
// its text, and its native window, which takes the keyboard.
struct TTextEditAtItsLimit {
  TcxTextEdit& Edit;
  void SetMaxLength(int AValue) { Edit.Properties().SetMaxLength(AValue); }
  void SetText(const WideString& AText) { Edit.SetEditValue(Variant(AText)); }
  HWND Handle() { return Edit.InnerTextEditControl()->Handle(); }
  WideString Text() { return Edit.Text(); }
};

// The limit counts UTF-16 units and cuts by whole characters: pasted, typed
// or inserted by the program, never the first half of a surrogate pair alone.
TEST_F(TextEdit, ACutAtTheLengthLimitKeepsSurrogatePairsWhole) {
  TTextEditAtItsLimit limited{*Edit};
  testsupport::ExpectAPasteCutAtMaxLengthKeepsWholePairs(limited);
  const struct {
    const wchar_t* Start;
    int Caret;
    const wchar_t* Expected;
  } rows[] = {{L"abc", 3, L"abc"}, {L"ab", 2, L"ab\U0001F600"}, {L"abc", 2, L"ab\U0001F600"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "SetSelText at " << row.Caret << " of " << testing::PrintToString(row.Start));
    Edit->SetEditValue(Variant(row.Start));
    Focus();
    Edit->SetSelection(row.Caret, 0);
    Edit->SetSelText(L"\U0001F600z");
    EXPECT_EQ(row.Expected, Edit->Text());
    EXPECT_EQ(row.Caret == 3 ? 3 : 4, Edit->SelStart()) << "the caret after whole characters";
  }
}

// The caret's character index, wherever the user's keys left the caret: also in
// a text wider than the 16 bits a character's position is told in.
TEST_F(TextEdit, TheCursorPositionIsTheCaretsCharacterInAnyLengthOfText) {
  const WideString shortText = L"hello world", longText(6000, L'W');
  struct Row {
    const WideString* Text;
    WORD Start;  // VK_HOME or VK_END
    int Steps;   // Right (from Home) or Left (from End) presses
    bool Shift;  // the steps select
    int Expected;
  } rows[] = {{&shortText, VK_HOME, 0, false, 0},     {&shortText, VK_HOME, 3, false, 3},
              {&shortText, VK_END, 0, false, 11},     {&shortText, VK_HOME, 2, true, 2},
              {&longText, VK_HOME, 3, false, 3},      {&longText, VK_END, 0, false, 6000},
              {&longText, VK_END, 2, false, 5998},    {&longText, VK_END, 2, true, 5998},
              {&longText, VK_HOME, 2, true, 2}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.Text->size() << " characters, " << (row.Start == VK_HOME ? "Home" : "End")
                                    << " then " << row.Steps << (row.Shift ? " selecting" : ""));
    Edit->SetEditValue(Variant(*row.Text));
    Focus();
    Key(row.Start);
    const WORD step = row.Start == VK_HOME ? VK_RIGHT : VK_LEFT;
    for (int i = 0; i < row.Steps; ++i) {
      testsupport::PressKey(step, row.Shift ? std::initializer_list<WORD>{VK_SHIFT} : std::initializer_list<WORD>{});
      PumpWaiting();
    }
    EXPECT_EQ(row.Expected, Edit->CursorPos());
  }
}

TEST_F(TextEdit, ARefusedEditDropsReplacementsAndCompositionsAndAReadOnlyClearDoesNothing) {
  Edit->SetEditValue(Variant(L"hello"));
  Focus();
  TEditingAnswer answer;
  Edit->OnEditing = answer.Handler();
  Edit->SetSelection(0, 2);
  EXPECT_EQ(0, SendMessageW(InnerWindow(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"J")));
  EXPECT_EQ(L"hello", Edit->Text()) << "refused replacement";
  EXPECT_EQ(1, answer.Asked);
  EXPECT_EQ(0, SendMessageW(InnerWindow(), WM_IME_COMPOSITION, 0, GCS_RESULTSTR));
  EXPECT_EQ(2, answer.Asked) << "a composition asks too";
  answer.Allow = true;
  SendMessageW(InnerWindow(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"J"));
  EXPECT_EQ(L"Jllo", Edit->Text());

  Edit->Properties().SetReadOnly(true);
  PumpWaiting();
  Edit->SetSelection(0, 2);
  SendMessageW(InnerWindow(), WM_CLEAR, 0, 0);
  EXPECT_EQ(L"Jllo", Edit->Text()) << "read-only";
}

TEST_F(TextEdit, AnUndoneEditIsStillResetByEscape) {
  Edit->SetEditValue(Variant(L"entry"));
  Focus();
  Inner()->SetSelStart(5);
  Type(L"xy");
  ASSERT_EQ(L"entryxy", Edit->Text());
  SendMessageW(InnerWindow(), WM_UNDO, 0, 0);
  PumpWaiting();
  EXPECT_NE(L"entryxy", Edit->Text()) << "the typing was undone";
  Type(L"z");
  Key(VK_ESCAPE);
  EXPECT_EQ(L"entry", Edit->Text());
  EXPECT_EQ(L"entry", VarToStr(Edit->EditValue()));
  EXPECT_FALSE(Edit->ModifiedAfterEnter());
}

TEST_F(TextEdit, CutAndPasteReachTheClipboardOnlyWhenEditingIsAllowed) {
  Edit->SetEditValue(Variant(L"hello"));
  Focus();
  bool allow = false;
  Edit->OnEditing = [&](TObject*, bool& CanEdit) { CanEdit = allow; };
  Clipboard().SetAsText(L"before");
  Edit->SetSelection(0, 2);
  Edit->CutToClipboard();
  EXPECT_EQ(L"hello", Edit->Text());
  EXPECT_EQ(L"before", Clipboard().AsText()) << "a refused cut copies nothing";
  Edit->PasteFromClipboard();
  EXPECT_EQ(L"hello", Edit->Text());

  allow = true;
  Edit->SetSelection(0, 2);
  Edit->CutToClipboard();
  PumpWaiting();
  EXPECT_EQ(L"llo", Edit->Text());
  EXPECT_EQ(L"he", Clipboard().AsText());
  Edit->SetSelection(3, 0);
  Edit->PasteFromClipboard();
  PumpWaiting();
  EXPECT_EQ(L"llohe", Edit->Text());
  Edit->CopyToClipboard();  // nothing selected: the clipboard stays
  EXPECT_EQ(L"he", Clipboard().AsText());
}

TEST_F(TextEdit, GetTextAnswersWhatFitsAndSetTextValidates) {
  Edit->SetEditValue(Variant(L"hello"));
  struct Case {
    int Size;
    LRESULT Result;
    const wchar_t* Text;
  };
  for (const Case& c : {Case{0, 0, L"#"}, Case{1, 0, L""}, Case{3, 2, L"he"}, Case{6, 5, L"hello"}, Case{40, 5, L"hello"}}) {
    LRESULT result = -1;
    const WideString text = GetText(Edit->Handle(), c.Size, result);
    EXPECT_EQ(c.Result, result) << c.Size;
    if (c.Size > 0) {
      EXPECT_EQ(c.Text, text) << c.Size;
    }
  }
  EXPECT_EQ(5, SendMessageW(Edit->Handle(), WM_GETTEXTLENGTH, 0, 0));
  EXPECT_EQ(1, SendMessageW(Edit->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"xyz")));
  EXPECT_EQ(L"xyz", Edit->Text());
  EXPECT_EQ(L"xyz", VarToStr(Edit->EditValue()));

  // The editor still answers its last text while it is being freed.
  auto* going = MakeEdit<TTextEditOf<TAskingLookupProperties>>(50);
  going->SetEditValue(Variant(L"last words"));
  TAskingLookupData::Answer.clear();
  delete going;
  EXPECT_EQ(L"last words", TAskingLookupData::Answer);
}

TEST_F(TextEdit, RightAlignedTextIsPaintedFlushRightOnlyWhileUnfocused) {
  Edit->Properties().Alignment().SetHorz(TAlignment::taRightJustify);
  UseLargeRedFont(*Edit);
  Edit->SetEditValue(Variant(L"ab"));
  PumpWaiting();
  ASSERT_FALSE(Inner()->Focused());
  EXPECT_EQ(0, GetWindowLongW(InnerWindow(), GWL_STYLE) & (ES_RIGHT | ES_CENTER)) << "the window edits left-aligned";
  RECT client{};
  GetClientRect(InnerWindow(), &client);
  // The unfocused text goes into a bitmap of the window's size.
  const testsupport::InkColumns ink = testsupport::PaintedInkColumns(
      InnerWindow(), [&](HDC dc) { SendMessageW(InnerWindow(), WM_PAINT, reinterpret_cast<WPARAM>(dc), 0); },
      POINT{0, 0});
  const int first = ink.First, last = ink.Last;
  TScreenCanvas screen;
  screen.Canvas().Font().Assign(Inner()->Font());
  const int width = screen.Canvas().TextWidth(L"ab");
  ASSERT_GE(first, 0) << "the text is painted";
  EXPECT_GE(first, client.right - width - 1) << "flush right";
  EXPECT_LT(last, client.right - 1) << "the right margin stays clear";
  // In the style's font and text colour.
  const testsupport::ColourInk painted = PaintedRed(InnerWindow());
  ASSERT_GT(painted.Pixels, 0);
  EXPECT_EQ(testsupport::DrawnInk(*Edit->Style()->GetVisibleFont(), L"ab").Rows(), painted.Rows());

  Focus();
  ASSERT_TRUE(Inner()->Focused());
  EXPECT_EQ(0, GetWindowLongW(InnerWindow(), GWL_STYLE) & (ES_RIGHT | ES_CENTER));
}

TEST_F(TextEdit, TheLeftAlignmentOnEditingSettingDecidesHowARightAlignedEditorEdits) {
  Edit->Properties().Alignment().SetHorz(TAlignment::taRightJustify);
  Edit->SetEditValue(Variant(L"ab"));
  for (const bool useLeft : {false, true}) {
    SCOPED_TRACE(useLeft ? "left alignment on editing" : "own alignment on editing");
    Edit->Properties().SetUseLeftAlignmentOnEditing(useLeft);
    PumpWaiting();
    Focus();
    ASSERT_TRUE(Inner()->Focused());
    EXPECT_EQ(useLeft ? 0 : ES_RIGHT, GetWindowLongW(InnerWindow(), GWL_STYLE) & (ES_RIGHT | ES_CENTER));
    EXPECT_EQ(L"ab", Edit->Text()) << "the window made anew keeps the text";
    Other->SetFocus();
    PumpWaiting();
  }
}

// A setting that makes the native edit anew while the user types in it (the echo mode, the
// password character, the alignment): the caret stays where the user put it, and the next key
// types there.
TEST_F(TextEdit, ASettingThatMakesTheNativeEditAnewKeepsTheUsersCaret) {
  struct TRow {
    const char* Name;
    void (*Before)(TcxTextEdit& edit);  // the editor's settings before the change
    void (*Change)(TcxTextEdit& edit);
  };
  const TRow rows[] = {
      {"echo mode", [](TcxTextEdit&) {}, [](TcxTextEdit& edit) { edit.Properties().SetEchoMode(eemPassword); }},
      {"password character", [](TcxTextEdit& edit) { edit.Properties().SetEchoMode(eemPassword); },
       [](TcxTextEdit& edit) { edit.Properties().SetPasswordChar(L'#'); }},
      {"alignment", [](TcxTextEdit& edit) { edit.Properties().SetUseLeftAlignmentOnEditing(false); },
       [](TcxTextEdit& edit) { edit.Properties().Alignment().SetHorz(TAlignment::taRightJustify); }},
      {"left alignment on editing",
       [](TcxTextEdit& edit) { edit.Properties().Alignment().SetHorz(TAlignment::taRightJustify); },
       [](TcxTextEdit& edit) { edit.Properties().SetUseLeftAlignmentOnEditing(false); }},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    TcxTextEdit* edit = MakeEdit<TcxTextEdit>(40);
    row.Before(*edit);
    edit->SetEditValue(Variant(L"ab"));
    PumpWaiting();
    edit->SetFocus();
    ASSERT_TRUE(testsupport::TakeKeyboard(edit->InnerTextEditControl()->Handle()));
    Key(VK_HOME);
    Type(L"x");
    ASSERT_EQ(L"xab", edit->Text());
    const HWND before = edit->InnerTextEditControl()->Handle();
    row.Change(*edit);
    PumpWaiting();
    ASSERT_NE(before, edit->InnerTextEditControl()->Handle()) << "the native edit is made anew";
    ASSERT_EQ(edit->InnerTextEditControl()->Handle(), GetFocus());
    Type(L"y");
    EXPECT_EQ(L"xyab", edit->Text());
    delete edit;
  }
}

TEST_F(TextEdit, AnEditorsHeightIsReadBeforeItsWindowWhichItMakesOnlyWhereOneCanBe) {
  // The text editor sizes itself to its parent's font once it has a window; a memo keeps its height.
  struct TRow {
    const char* Name;
    std::function<TcxCustomEdit*(TWinControl&)> Make;
    bool Automatic;
  };
  const TRow rows[] = {{"text editor", [](TWinControl& AParent) { return CreateComponent<TcxTextEdit>(&AParent, false); }, true},
                       {"memo", [](TWinControl& AParent) { return CreateComponent<TcxMemo>(&AParent, false); }, false}};
  // A form can have a window while the application has one; a control without
  // a parent or a parent window cannot.
  TForm application(nullptr);
  application.HandleNeeded();
  struct TApplicationWindow {
    HWND Before = ApplicationHandle();
    explicit TApplicationWindow(HWND AWindow) { SetApplicationHandle(AWindow); }
    ~TApplicationWindow() { SetApplicationHandle(Before); }
  } applicationWindow(application.Handle());
  for (const TRow& row : rows) {
    for (const bool windowed : {false, true}) {
      SCOPED_TRACE(std::string(row.Name) + (windowed ? " on a form" : " on a control without a window"));
      TForm form(nullptr);
      TWinControl orphan(nullptr);
      TWinControl& parent = windowed ? static_cast<TWinControl&>(form) : orphan;
      parent.Font().SetHeight(-30);  // the editor takes its parent's font
      TcxCustomEdit* edit = row.Make(parent);
      edit->SetParent(&parent);
      edit->SetBounds(0, 0, 120, 57);
      const int stored = static_cast<TControl*>(edit)->Height();
      ASSERT_FALSE(edit->HandleAllocated());
      int height = 0;
      EXPECT_NO_THROW(height = edit->Height());
      EXPECT_EQ(windowed, edit->HandleAllocated()) << "reading the height made the window";
      if (windowed && row.Automatic) {
        EXPECT_GT(height, 30) << "sized to its font";
        EXPECT_NE(stored, height);
      } else {
        EXPECT_EQ(stored, height);
      }
    }
  }
}

TEST_F(TextEdit, APasswordWithoutItsOwnCharacterShowsStarsWithThemesOff) {
  ThemeServices().SetThemesSwitchedOff(true);
  struct TRestore {
    ~TRestore() { ThemeServices().SetThemesSwitchedOff(false); }
  } restore;
  Edit->SetEditValue(Variant(L"secret"));
  Edit->Properties().SetEchoMode(eemPassword);
  PumpWaiting();
  EXPECT_TRUE(GetWindowLongW(InnerWindow(), GWL_STYLE) & ES_PASSWORD);
  EXPECT_EQ(L'*', wchar_t(SendMessageW(InnerWindow(), EM_GETPASSWORDCHAR, 0, 0)));
  EXPECT_EQ(L"secret", Edit->Text()) << "the window made anew keeps the text";
  Edit->Properties().SetPasswordChar(L'#');
  PumpWaiting();
  EXPECT_EQ(L'#', wchar_t(SendMessageW(InnerWindow(), EM_GETPASSWORDCHAR, 0, 0)));
  EXPECT_EQ(L"secret", Edit->Text());
}

TEST_F(TextEdit, AnInputMethodCompositionHoldsTheSelectionItStartedWith) {
  Edit->SetEditValue(Variant(L"hello"));
  Focus();
  Edit->SetSelection(1, 2);
  auto* saved = TcxCustomInnerTextEdit::IsUnicodeWindow;
  TcxCustomInnerTextEdit::IsUnicodeWindow = &NoUnicodeWindow;
  struct TRestore {
    decltype(saved) Saved;
    ~TRestore() { TcxCustomInnerTextEdit::IsUnicodeWindow = Saved; }
  } restore{saved};
  IcxInnerTextEdit* adapter = Edit->InnerTextEdit();
  // Two double-byte characters: four WM_CHARs to come. The input method's
  // messages and the characters that follow are sent by hand.
  TMessage ime{WM_IME_CHAR, 0x82A0, 0, 0};
  Inner()->WindowProc()(ime);
  Inner()->WindowProc()(ime);
  EXPECT_EQ(4, Inner()->ImeCharCount()) << "counted before any of them arrived";
  EXPECT_EQ(wchar_t(0xA0), adapter->GetImeLastChar());
  SendMessageW(InnerWindow(), EM_SETSEL, 4, 4);
  EXPECT_EQ(1, adapter->GetSelStart()) << "the selection of the composition's start";
  EXPECT_EQ(2, adapter->GetSelLength());
  for (int i = 0; i < 4 && Inner()->ImeCharCount() > 0; ++i) SendMessageW(InnerWindow(), WM_CHAR, L'x', 0);
  EXPECT_EQ(0, Inner()->ImeCharCount());
  EXPECT_EQ(wchar_t(0), adapter->GetImeLastChar());
  EXPECT_EQ(Inner()->SelStart(), adapter->GetSelStart()) << "the window's own selection again";
}

TEST_F(TextEdit, BoundsLockAndListStyleSelections) {
  IcxInnerTextEdit* adapter = Edit->InnerTextEdit();
  adapter->LockBounds(false);
  EXPECT_EQ(0, Inner()->LockBoundsCount()) << "never below 0";
  const RECT before = Inner()->BoundsRect();
  adapter->LockBounds(true);
  Inner()->SetBounds(0, 0, 5, 5);
  const RECT locked = Inner()->BoundsRect();
  EXPECT_TRUE(EqualRect(&before, &locked));
  adapter->LockBounds(false);
  EXPECT_EQ(0, Inner()->LockBoundsCount());

  auto* list = MakeEdit<TTextEditOf<TFixedListProperties>>(50);
  list->SetEditValue(Variant(L"item"));
  list->InnerTextEdit()->SelectAll();
  EXPECT_EQ(0, list->SelStart());
  EXPECT_EQ(0, list->SelLength()) << "no lookup match is selected";
  EXPECT_EQ(L"", list->SelText());
  EXPECT_FALSE(list->IsEditClass()) << "the view info paints a fixed list's text";
}

TEST_F(TextEdit, TheFilterHelperMakesAPreparedTextEditorAndSetsItsValue) {
  TcxCustomFilterEditHelperClass helper = FindFilterEditsController()->FindHelper(
      EditPropertiesClassOf<TcxTextEditProperties>());
  ASSERT_EQ(FilterEditHelperClassOf<TcxFilterTextEditHelper>(), helper);
  TcxTextEditProperties field(nullptr);
  field.SetAutoSelect(false);
  field.SetHideSelection(false);
  field.SetViewStyle(vsHideCursor);
  std::unique_ptr<TcxCustomEdit> edit(helper->GetFilterEdit(field));
  auto* text = dynamic_cast<TcxTextEdit*>(edit.get());
  ASSERT_NE(nullptr, text);
  EXPECT_TRUE(text->Properties().AutoSelect());
  EXPECT_TRUE(text->Properties().HideSelection());
  EXPECT_EQ(vsNormal, text->Properties().ViewStyle());
  helper->SetFilterValue(*text, text->Properties(), Variant(L"abc"));
  EXPECT_EQ(L"abc", VarToStr(text->EditValue()));
}


// The messages the library hands on to a window's own procedure (the
// program's import of CallWindowProcW): the DEL characters among them.
namespace handed_del {
void* gCallWindowProc = nullptr;
int gHanded = 0;
LRESULT WINAPI HandedOn(WNDPROC procedure, HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_CHAR && w == tvk::kDeleteChar) ++gHanded;
  return reinterpret_cast<decltype(&CallWindowProcW)>(gCallWindowProc)(procedure, window, message, w, l);
}
}  // namespace handed_del

// Ctrl+Backspace types the DEL character: no look-and-feel edit takes it
// into its text, nor hands it on to the system's edit, which types it as a
// box on Windows (Wine's edit drops it: the text alone shows nothing there).
// The classic editors' rows are in the editors' table.
TEST_F(TextEdit, CtrlBackspaceTypesNothingIntoTheTextEditOrTheMemo) {
  auto* memo = MakeEdit<TcxMemo>(60);
  PumpWaiting();
  struct {
    const char* Name;
    TcxCustomEdit* Edit;
    HWND Window;
  } const rows[] = {{"text edit", Edit, InnerWindow()},
                    {"memo", memo, memo->InnerMemoControl()->Handle()}};
  hostsim::ImportPatch route(GetModuleHandleW(nullptr), "user32.dll", "CallWindowProcW",
                             reinterpret_cast<void*>(&handed_del::HandedOn));
  ASSERT_TRUE(route.Active());
  handed_del::gCallWindowProc = route.Original();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    row.Edit->SetFocus();
    ASSERT_TRUE(testsupport::TakeKeyboard(row.Window));
    Type(L"ab");
    handed_del::gHanded = 0;
    testsupport::PressKey(VK_BACK, {VK_CONTROL});
    EXPECT_EQ(0, handed_del::gHanded) << "DEL handed on to the system's edit";
    Type(L"c");
    LRESULT length = 0;
    EXPECT_EQ(L"abc", GetText(row.Window, 16, length));
  }
}
}  // namespace laf_editors_test
