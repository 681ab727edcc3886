// Text editors as one PNG file, one column per painter style (flat,
// standard, ultra-flat, Office 2003, native): live editors on a form with
// left, right and centred text, a password, a selection, disabled,
// read-only, with buttons and completing typed text from lookup items; below
// them the same editors painted windowless by their view data and view info.
// Memos go into a second file in the same columns; a third shows an editor
// button's hint under a resting mouse.
#include "ActnList.h"
#include "EditorsLibrarySteps.h"
#include "Forms.h"
#include "Menus.h"
#include "PngImage.h"
#include "ScreenshotImages.h"
#include "ScreenshotProgram.h"
#include "Variants.h"
#include "cxMemo.h"
#include "cxTextEdit.h"

#include <memory>
#include <string>
#include <vector>

using namespace tvk;

namespace {

// Draws the same text editors twice in one picture, then memos in a second and a button's hint in
// a third. The columns choose the look and the samples choose the state; both halves of the first
// picture go through Prepare and SampleText, so a live editor and its windowless twin get the same
// properties and text. Live controls sit on a shown form, have their pending messages handled, and
// are then painted one by one into the bitmap at their places on the form. The windowless ones
// need only view data and view info. The hint picture is copied off the screen, so its form has to
// be visible there.
struct TPainterColumn {
  const wchar_t* Name;
  TcxLookAndFeelKind Kind;
  bool Native;
};
// The drawing loops, the picture widths and the index of the focused editor all use a literal 5
// for these columns, so a new entry needs changes there too. Native uses lfStandard with the
// native flag on.
constexpr TPainterColumn kColumns[] = {{L"Flat", lfFlat, false},
                                       {L"Standard", lfStandard, false},
                                       {L"UltraFlat", lfUltraFlat, false},
                                       {L"Office11", lfOffice11, false},
                                       {L"Native", lfStandard, true}};

// The last value counts the samples and sizes the rows and the picture. New samples go before it,
// with a name at the same place in kSampleNames.
enum TSample { sLeft, sRight, sCenter, sPassword, sSelection, sDisabled, sReadOnly, sButtons, sCompletion, sSampleCount };
const wchar_t* const kSampleNames[] = {L"left",     L"right",    L"centre",    L"password",
                                       L"selection", L"disabled", L"read-only", L"buttons",
                                       L"completion"};

// The properties and state of one sample.
void Prepare(TcxCustomTextEditProperties& AProperties, TSample ASample) {
  if (ASample == sRight) AProperties.Alignment().SetHorz(TAlignment::taRightJustify);
  if (ASample == sCenter) AProperties.Alignment().SetHorz(TAlignment::taCenter);
  if (ASample == sPassword) AProperties.SetEchoMode(eemPassword);
  // Only one editor can hold the focus, and the others would hide their selection without this.
  if (ASample == sSelection || ASample == sCompletion) AProperties.SetHideSelection(false);
  // This is the entry that typing "Comp" completes to. It equals the text SampleText gives for the
  // windowless twin.
  if (ASample == sCompletion) AProperties.LookupItems().Add(L"Completion");
  if (ASample == sReadOnly) AProperties.SetReadOnly(true);
  if (ASample == sButtons) {
    AProperties.Buttons().Add()->SetKind(bkEllipsis);
    AProperties.Buttons().Add()->SetKind(bkDown);
  }
}

WideString SampleText(TSample ASample) {
  return ASample == sPassword ? L"secret" : ASample == sCompletion ? L"Completion" : L"Text edit";
}

// Paints one sample without creating an edit window: the properties and the style feed the view
// data, which fills the view info, which paints. The properties and the style are locals that stay
// alive until the painting is done.
void PaintWindowless(TcxCanvas& ACanvas, const RECT& R, const TPainterColumn& AColumn, TSample ASample) {
  TcxTextEditProperties properties(nullptr);
  Prepare(properties, ASample);
  TcxContainerStyles styles(nullptr, ContainerStyleClassOf<TcxEditStyle>());
  // The cast holds because the container was created with the class of TcxEditStyle just above.
  auto& style = *static_cast<TcxEditStyle*>(styles.Style());
  style.LookAndFeel()->SetKind(AColumn.Kind);
  style.LookAndFeel()->SetNativeStyle(AColumn.Native);
  style.SetTransparentBorder(false);
  TcxCustomTextEditViewData data(properties, style, false);
  // There is no control to disable here, so the state goes straight into the view data.
  data.Enabled = ASample != sDisabled;
  if (ASample == sSelection) {
    // Four characters from index 2 of "Text edit", which is "xt e", the same range the live editor
    // selects.
    data.SelStart = 2;
    data.SelLength = 4;
  }
  if (ASample == sCompletion) {  // the completed tail after "Comp"
    // Four of the ten letters count as typed, so the selection covers the other six, "letion".
    data.SelStart = 4;
    data.SelLength = 6;
  }
  TcxCustomTextEditViewInfo viewInfo;
  // The order is fixed: the value becomes drawable text, the layout is computed from it, and only
  // then can the view info paint.
  data.EditValueToDrawValue(Variant(SampleText(ASample)), viewInfo);
  // The point (-1, -1) lies outside every cell, and no mouse button is down, so nothing is drawn
  // as hot or pressed.
  data.CalculateEx(ACanvas, R, POINT{-1, -1}, cxmbNone, 0, viewInfo, false);
  viewInfo.PaintEx(ACanvas);
}

void DrawTextEdits(const std::string& AFolder) {
  constexpr int kCellW = 121, kCellH = 21, kLeft = 80, kGap = 14, kRowH = kCellH + 8;
  // With nine samples in rows of 29 pixels, the picture is 80 + 5 * 135 = 755 wide and 60 + 2 * 9
  // * 29 + 40 = 622 high.
  constexpr int kWidth = kLeft + 5 * (kCellW + kGap), kHeight = 60 + 2 * sSampleCount * kRowH + 40;
  TForm form(nullptr, kCreateNew);
  form.SetBounds(0, 0, kWidth, kHeight);
  form.Show();
  TcxBitmap32 shot(kWidth, kHeight, true);
  shot.Canvas().Brush().SetColor(TColor(0xE0E0E0));
  shot.Canvas().FillRect(shot.ClientRect());
  HDC dc = shot.Canvas().Handle();

  Label(dc, 10, 6, L"Text editors on a form (the selection one focused)");
  for (int c = 0; c < 5; ++c) Label(dc, kLeft + c * (kCellW + kGap), 24, kColumns[c].Name);
  std::vector<TcxTextEdit*> edits;
  for (int s = 0; s < sSampleCount; ++s) {
    const int y = 44 + s * kRowH;
    Label(dc, 10, y + 3, kSampleNames[s]);
    for (int c = 0; c < 5; ++c) {
      auto* edit = CreateComponent<TcxTextEdit>(&form, false);
      const int x = kLeft + c * (kCellW + kGap);
      edit->SetParent(&form);
      edit->SetBounds(x, y, kCellW, kCellH);
      edit->Style()->LookAndFeel()->SetKind(kColumns[c].Kind);
      edit->Style()->LookAndFeel()->SetNativeStyle(kColumns[c].Native);
      Prepare(edit->Properties(), TSample(s));
      // The completion editor starts without a value, because its text has to come from the typing
      // below.
      if (s != sCompletion) edit->SetEditValue(Variant(SampleText(TSample(s))));
      if (s == sDisabled) edit->SetEnabled(false);
      // The window has to exist before the typed characters and the selection can reach the native
      // edit.
      edit->HandleNeeded();
      // Typed into the native edit: the lookup item completes the text and selects its tail.
      if (s == sCompletion)
        for (wchar_t ch : std::wstring(L"Comp")) SendMessageW(edit->InnerTextEditControl()->Handle(), WM_CHAR, ch, 0);
      // Set after the text and the window, since a selection refers to characters already there.
      if (s == sSelection) edit->SetSelection(2, 4);
      edits.push_back(edit);
    }
  }
  // One focused editor shows its caret-side painting: left-aligned editing.
  SetActiveWindow(form.Handle());
  // Editors were added row by row, so an editor's index is sample * 5 + column: 4 * 5 = 20 is the
  // selection sample in the Flat column.
  edits[std::size_t(sSelection) * 5]->SetFocus();
  // Taking the focus can change what is selected, so the range is set once more.
  edits[std::size_t(sSelection) * 5]->SetSelection(2, 4);
  // Lets the messages caused by showing, typing and focusing run before the editors are painted.
  Application().ProcessMessages();
  for (TcxTextEdit* edit : edits) {
    edit->ShortRefreshContainer(false);
    PaintAt(dc, *edit, edit->Left(), edit->Top());
    TcxCustomInnerTextEdit* inner = edit->InnerTextEditControl();
    // PaintAt leaves out children, so the native edit is painted separately, over its editor. The
    // handle test comes before any use of Handle(), which would create a missing window.
    if (inner && inner->HandleAllocated() && edit->IsEditClass() && inner->Visible())
      PaintAt(dc, *inner, edit->Left() + inner->Left(), edit->Top() + inner->Top());
  }

  // 44 + 9 * 29 + 16 = 321. The lower rows start 20 further down, at 341, and the last one ends at
  // 594, inside the 622 pixels.
  const int lowerY = 44 + sSampleCount * kRowH + 16;
  Label(dc, 10, lowerY, L"The same editors painted windowless");
  // Labels first: the view infos leave their own font in the bitmap.
  for (int s = 0; s < sSampleCount; ++s) Label(dc, 10, lowerY + 23 + s * kRowH, kSampleNames[s]);
  for (int s = 0; s < sSampleCount; ++s) {
    const int y = lowerY + 20 + s * kRowH;
    for (int c = 0; c < 5; ++c) {
      const int x = kLeft + c * (kCellW + kGap);
      PaintWindowless(shot.cxCanvas(), RECT{x, y, x + kCellW, y + kCellH}, kColumns[c], TSample(s));
    }
  }
  // Comes after all GDI drawing, which does not maintain the alpha bytes the PNG would otherwise
  // take over.
  shot.MakeOpaque();
  SavePng(shot, AFolder, "lookandfeel_text_edits.png", "text editors");
}

// The wrapped sample has no branch in DrawMemos and shows the memo's default settings.
enum TMemoSample { msWrapped, msBothBars, msDisabled, msReadOnly, msMemoSampleCount };
const wchar_t* const kMemoSampleNames[] = {L"wrapped", L"both bars", L"disabled", L"read-only"};

// Memos on a form: word wrap, both scroll bars with the grip square between
// them, disabled and read-only; each memo with its native edit and its own bars.
void DrawMemos(const std::string& AFolder) {
  constexpr int kCellW = 150, kCellH = 80, kLeft = 80, kGap = 14, kRowH = kCellH + 10;
  // Four rows of 90 pixels give 50 + 360 + 10 = 420 in height, and five columns of 164 give 900 in
  // width.
  constexpr int kWidth = kLeft + 5 * (kCellW + kGap), kHeight = 50 + msMemoSampleCount * kRowH + 10;
  TForm form(nullptr, kCreateNew);
  form.SetBounds(0, 0, kWidth, kHeight);
  form.Show();
  TcxBitmap32 shot(kWidth, kHeight, true);
  shot.Canvas().Brush().SetColor(TColor(0xE0E0E0));
  shot.Canvas().FillRect(shot.ClientRect());
  HDC dc = shot.Canvas().Handle();
  Label(dc, 10, 6, L"Memos on a form");
  for (int c = 0; c < 5; ++c) Label(dc, kLeft + c * (kCellW + kGap), 24, kColumns[c].Name);
  // The long first line shows the wrapping, or runs past the edge when wrapping is off; the short
  // lines after it add height.
  const WideString text =
      L"A memo wraps its long lines at the width of its text area.\r\nSecond line\r\nThird line\r\n"
      L"Fourth line\r\nFifth line\r\nSixth line\r\nSeventh line";
  std::vector<TcxMemo*> memos;
  for (int s = 0; s < msMemoSampleCount; ++s) {
    const int y = 44 + s * kRowH;
    Label(dc, 10, y + 3, kMemoSampleNames[s]);
    for (int c = 0; c < 5; ++c) {
      auto* memo = CreateComponent<TcxMemo>(&form, false);
      memo->SetParent(&form);
      memo->SetBounds(kLeft + c * (kCellW + kGap), y, kCellW, kCellH);
      memo->Style()->LookAndFeel()->SetKind(kColumns[c].Kind);
      memo->Style()->LookAndFeel()->SetNativeStyle(kColumns[c].Native);
      if (s == msBothBars) {
        memo->Properties().SetScrollBars(TScrollStyle::ssBoth);
        // Wrapped lines would never be wider than the text area, so wrapping goes off to give the
        // horizontal bar something to scroll.
        memo->Properties().SetWordWrap(false);
      }
      if (s == msReadOnly) memo->Properties().SetReadOnly(true);
      memo->SetEditValue(Variant(text));
      if (s == msDisabled) memo->SetEnabled(false);
      memo->HandleNeeded();
      memos.push_back(memo);
    }
  }
  Application().ProcessMessages();
  for (TcxMemo* memo : memos) {
    memo->ShortRefreshContainer(false);
    PaintAt(dc, *memo, memo->Left(), memo->Top());
    // A memo is put together from separate windows: first its own surface, then the native memo
    // over it, then the bars. A native memo that has no window yet is skipped.
    if (TcxCustomInnerMemo* inner = memo->InnerMemoControl(); inner && inner->HandleAllocated()) {
      // The native memo: its border (non-client part) and its text.
      HDC windowDC = GetWindowDC(inner->Handle());
      // The rectangle is in screen coordinates and gives only the size. The copy starts at the
      // window DC's own (0, 0), which includes the border, and reads what the window shows on
      // screen, so the form must be visible.
      RECT window{};
      GetWindowRect(inner->Handle(), &window);
      BitBlt(dc, memo->Left() + inner->Left(), memo->Top() + inner->Top(), window.right - window.left,
             window.bottom - window.top, windowDC, 0, 0, SRCCOPY);
      ReleaseDC(inner->Handle(), windowDC);
    }
    // Either bar may be missing or hidden, depending on the memo's settings. IsWindowVisible also
    // asks about the parents, so no bar would be painted if the form were not shown.
    for (TcxScrollBar* bar : {static_cast<TcxScrollBar*>(memo->HScrollBar()),
                              static_cast<TcxScrollBar*>(memo->VScrollBar())})
      if (bar && bar->HandleAllocated() && IsWindowVisible(bar->Handle()))
        PaintAt(dc, *bar, memo->Left() + bar->Left(), memo->Top() + bar->Top());
  }
  shot.MakeOpaque();
  SavePng(shot, AFolder, "lookandfeel_memos.png", "memos");
}

}  // namespace

// A text editor with a button bound to an action that has a shortcut, the
// mouse resting on the button: the button's hint in the "hint (shortcut)" form.
void DrawButtonHint(const std::string& AFolder) {
  TForm form(nullptr, kCreateNew);
  form.SetBounds(40, 40, 240, 90);
  form.SetCaption(L"Editor button hint");
  auto* edit = CreateComponent<TcxTextEdit>(&form, false);
  edit->SetParent(&form);
  edit->SetBounds(16, 16, 180, 21);
  edit->SetEditValue(Variant(WideString(L"C:\\Projects\\Counter.hex")));
  // The editor's hint differs from the action's, so the picture shows which of the two came up.
  edit->SetHint(L"The program file");
  edit->SetShowHint(true);
  // The action has no owner and lives until the function returns, so the address given to the
  // button stays valid while the hint is shown.
  TAction open(nullptr);
  open.SetHint(L"Open a file");
  open.SetShortCut(ShortCut(L'O', ssCtrl));
  TcxEditButton* button = edit->Properties().Buttons().Add();
  button->SetKind(bkEllipsis);
  button->SetAction(&open);
  form.Show();
  // Another window in front would receive the mouse instead of the editor. The flags leave
  // position, size and activation alone.
  SetWindowPos(form.Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  Application().ProcessMessages();
  // The button's bounds are read from the view info just below, so it is refreshed first.
  edit->ShortRefreshContainer(false);
  const RECT r = edit->ViewInfo().Button(0).Bounds;
  // The middle of the button, in the editor's client coordinates. If no hint appears in time this
  // call throws, no file is written, and the program ends with exit code 1.
  SaveWindowWithHint(form.Handle(), *edit, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}, AFolder,
                     "lookandfeel_button_hint.png", "editor button hint");
  form.Hide();
}

int main(int argc, char** argv) {
  // The pictures are made one after another, so an exception in one keeps the later ones from
  // being made, while files already saved remain.
  return RunScreenshotProgram(argc, argv, "text_edit_screens", kEditorsLibrarySteps, [](const std::string& AFolder) {
    DrawTextEdits(AFolder);
    DrawMemos(AFolder);
    DrawButtonHint(AFolder);
  });
}
