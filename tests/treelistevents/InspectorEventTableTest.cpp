// Every event of the inspector and its row classes against the library's own
// operations: a row per event names the user's action that raises it; each
// cell runs one operation inside the event's handler on an inspector whose
// nodes and rows live on guarded pages. After each cell nothing freed was
// touched, a re-entered operation nested no deeper than once, the
// inspector's references (focus, top, edited node) are nodes it holds, and it
// paints, takes a key and a click.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EventTable.h"
#include "StdCtrls.h"
#include "dxInspRw.h"
#include "dxInspct.h"
#include "dxPopupEdit.h"
#include "dxPopupEditForm.h"
#include "support/GuardedInspector.h"
#include "support/HandedEvents.h"
#include "support/TimedScript.h"

namespace treelistevents_test {
namespace inspector_rows {

using namespace tvk;
using testsupport::TGuarded;
using testsupport::TGuardedInspector;

const std::vector<testsupport::TDeclaredEvent> kDeclared = {
#include "DeclaredEvents_TreeList.inc"
};

// The kind of the second row, the one the user's actions take.
enum class TKind { Text, Date, Pick, Image, Button, Check, HyperLink, MRU, Blob, Graphic, Popup };

enum class TAct {
  // The editing actions start on the first row: Down takes the second, whose editor shows.
  Down,        // Down onto the second row
  Type,        // then a character typed, and Enter
  DropDown,    // then F4 opens its pop-up, Escape closes it
  Pick,        // then F4, Down, Enter: an entry of the pop-up taken
  CtrlEnter,   // then Ctrl+Enter: the editor's button, the link's start
  Space,       // then Space: the check box toggles
  CloseBox,    // Alt+F4 on the customizing form
  ShowBox,     // the program's ShowCustomizeForm (no user's action opens it)
  Rename,      // the program renames the second row (no user's action raises it)
  Repaint,     // the program's Invalidate and UpdateWindow: every row paints
  Toolbar,     // then a click on the custom button of the picture editor's toolbar
  FormEscape,  // then F4 opens the pop-up row's form, Escape closes it
  FormAltF4,   // then F4 opens the pop-up row's form, Alt+F4 asks it to close
};

const char* NameOf(TAct a) {
  static const char* const names[] = {"Down onto the row",   "Down, a character, Enter",
                                      "Down, F4, Escape",    "Down, F4, Down, Enter",
                                      "Down, Ctrl+Enter",    "Down, Space",
                                      "Alt+F4 on the box",   "the program's ShowCustomizeForm",
                                      "the program's rename", "the program's repaint",
                                      "Down, a click on the toolbar's custom button",
                                      "Down, F4, Escape in the form", "Down, F4, Alt+F4 in the form"};
  return names[int(a)];
}

bool Edits(TAct a) { return a != TAct::CloseBox && a != TAct::ShowBox && a != TAct::Rename && a != TAct::Repaint; }

// The inspector's columns: ClearRows, the event's row deleted, an earlier row
// deleted, HideEditor, the form closed or released, and re-entry.
constexpr TOps kInspectorOps = Bit(TOp::ClearNodes) | Bit(TOp::DeleteEventColumn) | Bit(TOp::DeleteEarlier) |
                               Bit(TOp::HideEditor) | Bit(TOp::CloseFree) | Bit(TOp::Release) | Bit(TOp::Reenter);

const char* NameOfOp(TOp op) {
  switch (op) {
    case TOp::ClearNodes: return "ClearRows";
    case TOp::DeleteEventColumn: return "the event's row deleted";
    case TOp::DeleteEarlier: return "an earlier row deleted";
    default: return NameOf(op);
  }
}

class TCell;
using TReenter = std::function<void(TCell&, const TNamed&)>;

struct TRow {
  std::string Class, Event;
  std::function<void(TCell&)> Hook;
  TKind Kind = TKind::Text;
  std::vector<TAct> Acts;
  TReenter Reenter;
  const char* Why = "";  // a row without actions: why
  TOpenCells Open;       // cells of faults not mended yet
  testsupport::TQuiet Quiet = testsupport::TQuiet::None;  // a row without actions: what it says of its event
  testsupport::TQuietTap Tap = nullptr;                   // and, quiet, where its recorder hangs
};

class TCell : public TCellBase, public TCellForm {
public:
  TCell(TStage& stage, const TRow& row, TOp op) : TCellForm(stage, op), FRow(row) {
    Op = op;
    Build();
  }
  ~TCell() override {
    CurrentCell() = nullptr;
    if (!OwnForm) delete Insp;
  }

  TGuardedInspector* Insp = nullptr;
  TdxInspectorRow* Rows[4]{};  // the second is the target

  TdxInspectorRow* Target() const { return Rows[1]; }
  bool Gone() const { return FormFreed; }
  bool FormLeftOpen = false;  // the user's key did not close the pop-up row's form

  void Build() {
    Insp = CreateComponent<TGuarded<TGuardedInspector>>(Form);
    Insp->SetBorderStyle(TdxInspectorBorderStyle::bsNone);
    Insp->SetBounds(0, 0, 260, 200);
    for (int i = 0; i < 4; ++i) {
      TdxInspectorRow* row = i == 1 ? MakeRow(FRow.Kind) : CreateComponent<TGuarded<TdxInspectorTextRow>>(nullptr);
      row->SetCaption(std::wstring(1, wchar_t(L'A' + i)));
      Insp->AddRow(row);
      Rows[i] = row;
    }
    Insp->SetParent(Form);
    if (OwnForm) Form->Show();
    Insp->SetFocus();
    Insp->SetFocusedNode(Rows[0]->Node());
    RunPosted();
    UpdateWindow(Insp->Handle());
  }

  TdxInspectorRow* MakeRow(TKind kind) {
    switch (kind) {
      case TKind::Date: return CreateComponent<TGuarded<TdxInspectorTextDateRow>>(nullptr);
      case TKind::Pick: {
        auto* pick = CreateComponent<TGuarded<TdxInspectorTextPickRow>>(nullptr);
        for (const wchar_t* item : {L"Alpha", L"Beta"}) pick->Items().Add(item);
        return pick;
      }
      case TKind::Image: {
        auto* image = CreateComponent<TGuarded<TdxInspectorTextImageRow>>(nullptr);
        for (const wchar_t* value : {L"1", L"2"}) image->Values().Add(value);
        for (const wchar_t* text : {L"One", L"Two"}) image->Descriptions().Add(text);
        return image;
      }
      case TKind::Button: return CreateComponent<TGuarded<TdxInspectorTextButtonRow>>(nullptr);
      case TKind::Check: return CreateComponent<TGuarded<TdxInspectorTextCheckRow>>(nullptr);
      case TKind::HyperLink: {
        auto* link = CreateComponent<TGuarded<TdxInspectorTextHyperLinkRow>>(nullptr);
        link->SetText(L"http://example.org");
        return link;
      }
      case TKind::MRU: {
        auto* mru = CreateComponent<TGuarded<TdxInspectorTextMRURow>>(nullptr);
        mru->SetShowEllipsis(true);
        return mru;
      }
      case TKind::Blob: {
        auto* blob = CreateComponent<TGuarded<TdxInspectorTextBlobRow>>(nullptr);
        blob->SetBlobEditKind(bekPict);
        return blob;
      }
      case TKind::Graphic: {
        // The toolbar shows as the editor takes the focus, with a custom button.
        auto* graphic = CreateComponent<TGuarded<TdxInspectorTextGraphicRow>>(nullptr);
        graphic->DblClickActivate = false;
        ToolbarWithCustomButton(graphic->PopupToolBar());
        return graphic;
      }
      case TKind::Popup: {
        // The form shows a panel of the inspector's: it goes with the inspector.
        // Escape in the form is its cancel button's key.
        auto* popup = CreateComponent<TGuarded<TdxInspectorTextPopupRow>>(nullptr);
        auto* panel = new TPanel(Insp);
        panel->SetVisible(false);
        panel->SetParent(Form);
        panel->SetBounds(0, 0, 140, 100);
        auto* cancel = new TButton(panel);
        cancel->SetParent(panel);
        cancel->SetBounds(10, 10, 80, 24);
        cancel->SetCancel(true);
        cancel->SetModalResult(mrCancel);
        popup->SetPopupControl(panel);
        return popup;
      }
      case TKind::Text: break;
    }
    return CreateComponent<TGuarded<TdxInspectorTextRow>>(nullptr);
  }

  void Keyboard() {
    if (Gone()) return;
    HWND target = Insp->Handle();
    if (TdxInplaceEdit* editor = Insp->InplaceEditor())
      if (editor->HandleAllocated() && IsWindowVisible(editor->Handle())) target = editor->Handle();
    if (GetFocus() != target || GetForegroundWindow() != GetAncestor(target, GA_ROOT))
      testsupport::TakeKeyboard(target);
  }
  void Key(WORD key, std::initializer_list<WORD> modifiers = {}) {
    if (Gone()) return;
    Keyboard();
    testsupport::PressKey(key, modifiers);
  }

  // The state an action starts from, set before the handler is hung.
  void Prepare(TAct act) {
    if (act == TAct::CloseBox) Insp->ShowCustomizeForm();
    RunPosted();
  }

  void Drive(TAct act) {
    testsupport::TUserHand hand;
    // The second row's editor is made as the user comes onto it, with the handler hung.
    if (Edits(act)) Key(VK_DOWN);
    switch (act) {
      case TAct::Down: break;
      case TAct::Type:
        Keyboard();
        testsupport::TypeText(L"x");
        Key(VK_RETURN);
        break;
      case TAct::DropDown:
        Key(VK_F4);
        SettleAndPump();
        Key(VK_ESCAPE);
        break;
      case TAct::Pick:
        Key(VK_F4);
        SettleAndPump();
        Key(VK_DOWN);
        Key(VK_RETURN);
        break;
      case TAct::CtrlEnter: Key(VK_RETURN, {VK_CONTROL}); break;
      case TAct::Space: Key(VK_SPACE); break;
      case TAct::CloseBox:
        if (TForm* box = Insp->CustomizeForm()) {
          testsupport::TakeKeyboard(box->Handle());
          testsupport::PressKey(VK_F4, {VK_MENU});
        }
        break;
      case TAct::ShowBox: Insp->ShowCustomizeForm(); break;
      case TAct::Rename: Target()->SetName(L"Renamed"); break;
      case TAct::Repaint:
        InvalidateRect(Insp->Handle(), nullptr, TRUE);
        UpdateWindow(Insp->Handle());
        break;
      case TAct::Toolbar:
        SettleAndPump();
        if (!Gone()) ClickToolbarCustomButton(Insp->InplaceEditor());
        break;
      case TAct::FormEscape: case TAct::FormAltF4: OpenAndClosePopupForm(act == TAct::FormAltF4); break;
    }
    SettleAndPump();
  }


  // F4 opens the pop-up row's form, which runs a loop of its own: the
  // user's key that closes it comes from a script on a timer. A handler
  // that ended the edit or freed the inspector keeps the form from opening.
  void OpenAndClosePopupForm(bool altF4) {
    const auto formShows = [this] {
      if (Gone()) return false;
      auto* edit = dynamic_cast<TdxInplacePopupEdit*>(Insp->InplaceEditor());
      return edit && edit->PopupForm() && edit->PopupForm()->Visible();
    };
    const auto editorShows = [this] {
      TdxInplaceEdit* edit = Gone() ? nullptr : Insp->InplaceEditor();
      return edit && edit->HandleAllocated() && IsWindowVisible(edit->Handle());
    };
    // The opening runs on from the pop-up's own events without a loop between:
    // once one was heard, a form that does not show will not open.
    testsupport::TTimedScript script({
        {"the user closes the form",
         [this, formShows, editorShows] {
           return formShows() || !editorShows() || !RaisedInside.empty() || Heard > 0;
         },
         [formShows, altF4] {
           if (!formShows()) return;
           if (altF4) testsupport::PressKey(VK_F4, {VK_MENU});
           else testsupport::PressKey(VK_ESCAPE);
         }},
        {"the user closes the form again", [formShows] { return !formShows(); }, [] {}},
    });
    // A handler that ended the edit may keep the form from opening: only a
    // form the user's key left open is a fault.
    script.OnGiveUp = [this, formShows] {
      if (!formShows()) return;
      FormLeftOpen = true;
      static_cast<TdxInplacePopupEdit*>(Insp->InplaceEditor())->PopupForm()->ClosePopup(false);
    };
    Key(VK_F4);
    testsupport::PumpUntil([&script, formShows] { return script.Done() && !formShows(); }, 4000);
  }

  // The row a firing names: its own, or its node's.
  TdxInspectorRow* RowOf(const TNamed& named) const {
    if (named.Column) return static_cast<TdxInspectorRow*>(named.Column);
    if (named.Node) return static_cast<TdxInspectorRowNode*>(named.Node)->Row();
    return Target();
  }
  bool SkipFiring(const TNamed& named) override {
    // A firing for the first row leaves no earlier row to delete.
    return named.Column == Rows[0] || (named.Node && named.Node == Rows[0]->Node());
  }
  void Act(const TNamed& named) override {
    if (Gone()) return;
    switch (Op) {
      case TOp::ClearNodes: Insp->ClearRows(); break;
      case TOp::DeleteEventColumn: delete RowOf(named); break;
      case TOp::DeleteEarlier: delete Rows[0]; break;
      case TOp::HideEditor: Insp->HideEditor(); break;
      case TOp::CloseFree: Form->Close(); break;
      case TOp::Release: Form->Release(); break;
      case TOp::Reenter: FRow.Reenter(*this, named); break;
      case TOp::Raise: RaiseInsideABracket(); break;
      default: break;
    }
  }

  // The brackets the inspector holds open now, by name ("" when none).
  std::string OpenBrackets() const {
    std::string open;
    const auto add = [&open](bool held, const char* what) {
      if (held) open += (open.empty() ? "" : ", ") + std::string(what);
    };
    add(Insp->LockUpdate() > 0, "update");
    add(Insp->HandleAllocated() && GetCapture() == Insp->Handle(), "capture");
    add(DragObject() != nullptr, "drag");
    add(Insp->Canvas().HandleAllocated(), "paint");
    return open;
  }
  // Raises at the first firing inside a bracket; firings outside one pass.
  void RaiseInsideABracket() {
    const std::string open = OpenBrackets();
    if (open.empty()) {
      Acted = false;
      return;
    }
    RaisedInside = open;
    throw EHandlerRaised();
  }
  std::string RaisedInside;  // the brackets open when the handler raised

private:
  const TRow& FRow;
};

template <class C, class F>
TRow Row(const char* event, F C::*member, TKind kind, std::vector<TAct> acts, TReenter reenter,
         const char* why = "") {
  using THandler = THandlerOf<F, TdxInspectorNode, TdxInspectorRow, TdxInspectorRow>;
  TRow row;
  row.Class = ClassName<C>();
  row.Event = event;
  row.Hook = [member](TCell& cell) {
    C* target = nullptr;
    if constexpr (std::is_base_of_v<TCustomdxInspector, C>)
      target = static_cast<C*>(cell.Insp);
    else
      target = dynamic_cast<C*>(cell.Target());
    ASSERT_NE(nullptr, target) << "the second row is no " << ClassName<C>();
    target->*member = THandler::Make();
  };
  row.Kind = kind;
  row.Acts = std::move(acts);
  row.Reenter = std::move(reenter);
  row.Why = why;
  return row;
}
#define EVENT(Class, Event) #Event, &Class::Event

const TReenter kRepaint = [](TCell& c, const TNamed&) { UpdateWindow(c.Insp->Handle()); };

// The tap of a quiet row's event: on the rows of class C an inspector holds
// (the rows are no components of the form's).
template <auto Member>
void TapRows(TObject* object, int index) {
  using C = testsupport::TMemberClass<Member>;
  if (auto* insp = dynamic_cast<TCustomdxInspectorControl*>(object))
    for (int i = 0; i < insp->TotalRowCount(); ++i)
      if (auto* row = dynamic_cast<C*>(insp->Rows(i))) testsupport::HangRecorder(row->*Member, index);
}
const TReenter kFocus = [](TCell& c, const TNamed& n) {
  if (n.Node) c.Insp->SetFocusedNode(static_cast<TdxInspectorNode*>(n.Node));
};
const TReenter kShowEditor = [](TCell& c, const TNamed&) { c.Insp->ShowEditor(); };
const TReenter kPost = [](TCell& c, const TNamed&) { c.Insp->PostEditor(false); };
const TReenter kRename = [](TCell& c, const TNamed&) { c.Target()->SetName(L"Renamed"); };
const TReenter kShowBox = [](TCell& c, const TNamed&) { c.Insp->ShowCustomizeForm(); };
const TReenter kHideBox = [](TCell& c, const TNamed&) { c.Insp->HideCustomizeForm(); };
const TReenter kCloseUp = [](TCell& c, const TNamed&) {
  if (auto* edit = dynamic_cast<TdxInplaceDropDownEdit*>(c.Insp->InplaceEditor())) edit->SetDroppedDown(false);
};
const TReenter kDropDown = [](TCell& c, const TNamed&) {
  if (auto* edit = dynamic_cast<TdxInplaceDropDownEdit*>(c.Insp->InplaceEditor())) edit->SetDroppedDown(true);
};

std::vector<TRow> Rows() {
  using I = TCustomdxInspector;
  using C = TCustomdxInspectorControl;
  using R = TdxInspectorRow;
  using K = TKind;
  using A = TAct;
  std::vector<TRow> rows = {
      Row(EVENT(I, OnChangeNode), K::Text, {A::Down}, kFocus),
      Row(EVENT(I, OnHideCustomizeForm), K::Text, {A::CloseBox}, kHideBox),
      Row(EVENT(I, OnShowCustomizeForm), K::Text, {A::ShowBox}, kShowBox),
      Row(EVENT(C, OnDrawCaption), K::Text, {A::Repaint}, kRepaint),
      Row(EVENT(C, OnDrawValue), K::Text, {A::Repaint}, kRepaint),
      Row(EVENT(C, OnEditChange), K::Text, {A::Type}, kPost),
      Row(EVENT(C, OnEditValidate), K::Text, {A::Type}, kPost),
      Row(EVENT(C, OnEdited), K::Text, {A::Type}, kPost),
      Row(EVENT(C, OnEditing), K::Text, {A::Down}, kShowEditor),
      Row(EVENT(C, OnGetEditColor), K::Text, {A::Down}, kShowEditor),
      Row(EVENT(C, OnGetEditFont), K::Text, {A::Down}, kShowEditor),
      Row(EVENT(R, OnChange), K::Text, {A::Type}, kPost),
      Row(EVENT(R, OnChangeName), K::Text, {A::Rename}, kRename),
      Row(EVENT(R, OnDrawCaption), K::Text, {A::Repaint}, kRepaint),
      Row(EVENT(R, OnDrawValue), K::Text, {A::Repaint}, kRepaint),
      Row(EVENT(R, OnValidate), K::Text, {A::Type}, kPost),
      Row(EVENT(TdxInspectorButtonRow, OnButtonClick), K::Button, {A::CtrlEnter}, nullptr),
      Row(EVENT(TdxInspectorCheckRow, OnToggleClick), K::Check, {A::Space}, nullptr),
      Quiet(Row(EVENT(TdxInspectorCustomBlobRow, OnAssignPicture), K::Blob, {}, nullptr, kValueRead),
            testsupport::TQuiet::NotByUser, TapRows<&TdxInspectorCustomBlobRow::OnAssignPicture>),
      Row(EVENT(TdxInspectorCustomBlobRow, OnGetGraphicClass), K::Blob, {A::DropDown}, kDropDown),
      Row(EVENT(TdxInspectorDateRow, OnDateValidateInput), K::Date, {A::Type}, kPost),
      Row(EVENT(TdxInspectorDropDownRow, OnEditButtonClick), K::Date, {A::DropDown}, kDropDown),
      Quiet(Row(EVENT(TdxInspectorGraphicRow, OnAssignPicture), K::Graphic, {}, nullptr, kValueRead),
            testsupport::TQuiet::NotByUser, TapRows<&TdxInspectorGraphicRow::OnAssignPicture>),
      Row(EVENT(TdxInspectorGraphicRow, OnCustomClick), K::Graphic, {A::Toolbar}, nullptr),
      // Asked as the row's value is loaded into the editor that shows it.
      Row(EVENT(TdxInspectorGraphicRow, OnGetGraphicClass), K::Graphic, {A::Down}, kShowEditor),
      Row(EVENT(TdxInspectorHyperLinkRow, OnStartClick), K::HyperLink, {A::CtrlEnter}, nullptr),
      Row(EVENT(TdxInspectorImageRow, OnCloseUp), K::Image, {A::Pick}, kCloseUp),
      Row(EVENT(TdxInspectorMRURow, OnButtonClick), K::MRU, {A::CtrlEnter}, nullptr),
      Row(EVENT(TdxInspectorPickRow, OnCloseUp), K::Pick, {A::Pick}, kCloseUp),
      // The form runs a loop of its own; F4 only posts its opening: no program's call opens it again.
      Row(EVENT(TdxInspectorPopupRow, OnCloseQuery), K::Popup, {A::FormAltF4}, nullptr),
      Row(EVENT(TdxInspectorPopupRow, OnCloseUp), K::Popup, {A::FormEscape}, nullptr),
      Row(EVENT(TdxInspectorPopupRow, OnInitPopup), K::Popup, {A::FormEscape}, nullptr),
      Row(EVENT(TdxInspectorPopupRow, OnPopup), K::Popup, {A::FormEscape}, nullptr),
  };
  return rows;
}

TOps OpsOf(const TRow& row, TAct act) {
  TOps ops = kInspectorOps;
  if (!Edits(act)) ops &= ~Bit(TOp::HideEditor);
  if (!row.Reenter) ops &= ~Bit(TOp::Reenter);
  return ops;
}

// Whether Node is one the inspector holds.
bool Holds(TCustomdxInspector& insp, const TdxInspectorNode* node) {
  return HoldsNode(node, insp.Count(), [&](int i) { return insp.GetNode(i); },
                   [](TdxInspectorNode* n, int i) { return n->Items(i); });
}

std::string StrayReferences(TCustomdxInspector& insp) {
  std::string stray;
  const std::pair<const char*, TdxInspectorNode*> refs[] = {
      {"focused", insp.FocusedNode()}, {"top", insp.TopVisibleNode()}, {"edited", insp.InplaceNode()}};
  for (const auto& [what, node] : refs)
    if (!Holds(insp, node)) stray += std::string(" ") + what;
  return stray;
}

TEST(InspectorEventTable, TheTableHasARowForEveryEventTheHeadersDeclare) {
  std::vector<testsupport::TDeclaredEvent> table;
  const std::vector<TRow> rows = Rows();
  for (const TRow& row : rows) table.push_back({row.Class, row.Event});
  std::vector<testsupport::TDeclaredEvent> listed(kDeclared);
  std::erase_if(listed, [](const testsupport::TDeclaredEvent& e) {
    return e.Class.find("Inspector") == std::string_view::npos;
  });
  EXPECT_EQ("", testsupport::EventTableMismatches(listed, table));
  EXPECT_EQ("", RowClaimMismatches(rows));
  // The rows another table hands its events to, among this table's, drive them through cells.
  for (const testsupport::THandedEvent& handed : testsupport::HandedTo(testsupport::FolderNameOf(__FILE__))) {
    if (handed.Row.find("Inspector") == std::string_view::npos) continue;  // the tree list's
    const bool driven = std::any_of(rows.begin(), rows.end(), [&handed](const TRow& row) {
      return row.Class + "::" + row.Event == handed.Row && !row.Acts.empty();
    });
    EXPECT_TRUE(driven) << handed.Row << ", handed " << handed.Event << ", is no row of this table with cells";
  }
}

// The overrides of the inspector's classes that raise its events, each with
// the action whose cells drive it through an object of that class.
const std::vector<testsupport::TOverrideRow> kOverrideRows = {
    {"TCustomdxInspector", "OnChangeNode", "TCustomdxInspectorControl", "Down onto the row"},
};

TEST(InspectorEventTable, EveryOverrideThatRaisesAnEventHasARow) {
  ExpectOverrideRows(kOverrideRows, Rows(), [](TAct act) { return std::string(NameOf(act)); });
}

struct TCellCase {
  const TRow* Row;
  TAct Act;
  TOp Op;
};

std::string NameOf(const TCellCase& c) {
  return c.Row->Class + "::" + c.Row->Event + " by " + NameOf(c.Act) + ", " + NameOfOp(c.Op);
}

std::string RunCell(TStage& stage, const TCellCase& c) {
  const TRow& row = *c.Row;
  TChecks check;
  testsupport::TFreedObjectWatch watch;
  TErrorCount errors;
  {
    TCell cell(stage, row, c.Op);
    cell.Prepare(c.Act);
    row.Hook(cell);
    CurrentCell() = &cell;
    HangQuietRecorders();
    testsupport::TRaisers raisers;
    cell.Drive(c.Act);
    CurrentCell() = nullptr;
    check(cell.Heard >= 1, "the event was not raised");
    const std::string unproven =
        testsupport::UnprovenOverrides(ListedOverrides(), kOverrideRows, row.Class, row.Event, NameOf(c.Act), raisers);
    check(unproven.empty(), unproven);
    check(!cell.FormLeftOpen, "the user's key left the pop-up form open");
    check(watch.Touches() == 0, "a freed object was touched");
    check(cell.MaxDepth <= 2, "the re-entered operation nested " + std::to_string(cell.MaxDepth) + " deep");
    if (c.Op == TOp::CloseFree || c.Op == TOp::Release) {
      SettleAndPump();
      check(cell.FormFreed, "the form stayed");
    } else {
      const std::string stray = StrayReferences(*cell.Insp);
      check(stray.empty(), "the inspector refers to nodes it no longer holds:" + stray);
      InvalidateRect(cell.Insp->Handle(), nullptr, TRUE);
      UpdateWindow(cell.Insp->Handle());
      cell.Key(VK_UP);
      {
        testsupport::TUserHand hand;
        testsupport::ClickAt(cell.Insp->ClientToScreen(POINT{40, 8}));
      }
      SettleAndPump();
      check(watch.Touches() == 0, "a freed object was touched after the event");
      const std::string after = StrayReferences(*cell.Insp);
      check(after.empty(), "after the event the inspector refers to nodes it no longer holds:" + after);
    }
  }
  check(errors.Count == 0, "an error reached the application: " + errors.Last);
  return check.Text;
}

TEST(InspectorEventTable, EveryEventUnderEachOfTheLibrarysOperations) {
  const std::vector<TRow> rows = Rows();
  std::vector<TCellCase> cells, open;
  int without = 0;
  for (const TRow& row : rows) {
    if (row.Acts.empty()) ++without;
    for (TAct act : row.Acts)
      for (int o = 0; o < int(TOp::Count); ++o) {
        if (!(OpsOf(row, act) & Bit(TOp(o)))) continue;
        if (row.Open.Ops() & Bit(TOp(o)))
          open.push_back({&row, act, TOp(o)});
        else
          cells.push_back({&row, act, TOp(o)});
      }
  }
  std::unique_ptr<TStage> stage;
  const int failed = RunAndReport(
      __FILE__, "InspectorEventTable.EveryEventUnderEachOfTheLibrarysOperations", int(cells.size()),
      [&](int i) {
        if (!stage) stage = std::make_unique<TStage>(SIZE{420, 360});
        return RunCell(*stage, cells[std::size_t(i)]);
      },
      [&](int i) { return NameOf(cells[std::size_t(i)]); }, QuietRowsOf(rows));
  if (failed < 0) return;
  std::printf("inspector: %d rows, %d cells run, %d failed; %d rows without cells; %d cells of faults not mended "
              "yet:\n",
              int(rows.size()), int(cells.size()), failed, without, int(open.size()));
  for (const TCellCase& c : open) std::printf("  %s: %s\n", NameOf(c).c_str(), c.Row->Open.Why(c.Op));
}

// ---- events raised inside a bracket, under a handler that raises

// The events the inspector raises while it holds a bracket open, by the
// user's action, with the brackets open then; kept and confirmed as the tree
// list's are (EveryEventRaisedInsideABracketUnderAHandlerThatRaises there).
const TBracketEntry<TAct> kRaisedInsideBrackets[] = {
    {"TCustomdxInspectorControl::OnDrawCaption", TAct::Repaint, "paint"},
    {"TdxInspectorRow::OnDrawCaption", TAct::Repaint, "paint"},
    {"TCustomdxInspectorControl::OnDrawValue", TAct::Repaint, "paint"},
    {"TCustomdxInspectorControl::OnEditing", TAct::Down, "paint"},
    {"TCustomdxInspectorControl::OnGetEditColor", TAct::Down, "paint"},
    {"TdxInspectorRow::OnDrawValue", TAct::Repaint, "paint"},
    {"TdxInspectorGraphicRow::OnGetGraphicClass", TAct::Down, "paint"},
};

bool ByTheProgram(TAct act) { return act == TAct::Rename || act == TAct::ShowBox; }

// After a raise: the user's next move of the focus (a click on the first row,
// or Down from it) moves it and tells it.
void CheckTheNextMove(TCell& cell, TChecks& check) {
  TCustomdxInspector& insp = *cell.Insp;
  if (insp.InplaceEditor() && insp.InplaceEditor()->HandleAllocated() &&
      IsWindowVisible(insp.InplaceEditor()->Handle()))
    cell.Key(VK_ESCAPE);
  int changed = 0;
  insp.OnChangeNode = [&changed](TObject*, TdxInspectorNode*, TdxInspectorNode*) { ++changed; };
  TdxInspectorNode* from = insp.FocusedNode();
  {
    testsupport::TUserHand hand;
    if (from == cell.Rows[0]->Node()) {
      cell.Key(VK_DOWN);
    } else {
      testsupport::WaitOutDoubleClick();
      testsupport::ClickAt(insp.ClientToScreen(POINT{40, 8}));
    }
  }
  SettleAndPump();
  check(insp.FocusedNode() != from && changed >= 1, "the user's next move of the focus did not move it, or told nothing");
  insp.OnChangeNode = nullptr;
}

std::string RunRaiseCell(TStage& stage, const TRow& row, TAct act) {
  TChecks check;
  testsupport::TFreedObjectWatch watch;
  TErrorCount errors;
  const TBracketEntry<TAct>* listed = ListedInsideBrackets(kRaisedInsideBrackets, row.Class, row.Event, act);
  TCell cell(stage, row, TOp::Raise);
  cell.Prepare(act);
  row.Hook(cell);
  const int canvasLocks = cell.Insp->Canvas().LockCount();
  CurrentCell() = &cell;
  bool atCaller = false;
  try {
    HangQuietRecorders();
    cell.Drive(act);
  } catch (const EHandlerRaised&) {
    atCaller = true;
  }
  CurrentCell() = nullptr;
  SettleAndPump();
  check(cell.Heard >= 1, "the event was not raised");
  check(!cell.FormLeftOpen, "the user's key left the pop-up form open");
  if (!CheckRaised(check, cell.RaisedInside, listed, errors, atCaller, ByTheProgram(act), cell.OpenBrackets()))
    return check.Text;
  check(watch.Touches() == 0, "a freed object was touched");
  check(cell.Insp->Canvas().LockCount() == canvasLocks, "the canvas is still locked");
  CheckTheNextMove(cell, check);
  check(watch.Touches() == 0, "a freed object was touched after the event");
  check(errors.Count == errors.Raised, "the next move raised: " + errors.Last);
  return check.Text;
}

TEST(InspectorEventTable, EveryEventRaisedInsideABracketUnderAHandlerThatRaises) {
  const std::vector<TRow> rows = Rows();
  std::vector<std::pair<const TRow*, TAct>> cases;
  for (const TRow& row : rows)
    for (TAct act : row.Acts) cases.push_back({&row, act});
  std::unique_ptr<TStage> stage;
  const int failed = RunAndReport(
      __FILE__, "InspectorEventTable.EveryEventRaisedInsideABracketUnderAHandlerThatRaises", int(cases.size()),
      [&](int i) {
        if (!stage) stage = std::make_unique<TStage>(SIZE{420, 360});
        return RunRaiseCell(*stage, *cases[std::size_t(i)].first, cases[std::size_t(i)].second);
      },
      [&](int i) {
        const auto& [row, act] = cases[std::size_t(i)];
        return row->Class + "::" + row->Event + " by " + NameOf(act) + ", " + NameOfOp(TOp::Raise);
      },
      QuietRowsOf(rows));
  if (failed < 0) return;
  std::printf("inspector, raising handlers: %d cells run, %d failed; %d events listed as raised inside a bracket\n",
              int(cases.size()), failed, int(std::size(kRaisedInsideBrackets)));
}

#undef EVENT

}  // namespace inspector_rows
}  // namespace treelistevents_test
