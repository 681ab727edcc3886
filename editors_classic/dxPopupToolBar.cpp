/*
 * Runs a small topmost tool window whose buttons offer picture commands for the editor that owns
 * it. The constructor creates the buttons once; later changes of alignment, button set or custom
 * caption go through RefreshButtons, which lays them out, resizes the window and then updates
 * their enabled states. While its window exists the toolbar sits in the clipboard viewer chain, so
 * Paste follows the clipboard's content, and it must leave the chain before the window goes.
 * Clicks are reported through OnButtonClick, and showing or activating is arranged so that the
 * editor keeps the keyboard. A separate settings object holds the options on behalf of a graphic
 * editor.
 */
#include "dxPopupToolBar.h"

#include "Clipbrd.h"
#include "EditorsClassicResources.h"
#include "ResStrings.h"
#include "WindowClasses.h"
#include "dxExEdtr.h"
#include "dxGraphicEdit.h"
#include "dxUtils.h"

#include <algorithm>

namespace tvk {

namespace {

// One row per command button: its glyph.
struct TToolBarButtonRow {
  const wchar_t* Glyph;
};
// Rows are indexed by button number, so their order must match the button enumeration. The custom
// button comes last and has no row.
constexpr std::array<TToolBarButtonRow, kPopupToolBarButtonCount - 1> kToolBarButtonRows{{
    {L"DXTOOL_CUT"}, {L"DXTOOL_COPY"}, {L"DXTOOL_PASTE"}, {L"DXTOOL_DELETE"}, {L"DXTOOL_LOAD"}, {L"DXTOOL_SAVE"},
}};

// Built by the first GetToolbarImages call and kept until FreeToolbarImages.
std::unique_ptr<TImageList> gToolbarImages;

constexpr int kToolBarButtonHeight = 22;
constexpr int kToolBarCaptionPadding = 9;  // around the text in a captioned button
// The edit menu's item positions of Cut, Copy, Paste, Delete, Load and Save (4 is a separator).
constexpr std::array<int, 6> kEditMenuPositions{0, 1, 2, 3, 5, 6};

TResStringRec gToolboxCaption(IDS_sdxToolboxCaption);

SIZE MeasureText(TFont& font, const WideString& text) {
  TScreenCanvas screen;
  HDC dc = screen.Handle();
  const TSelectedObject selected(dc, font.Handle());
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
  return size;
}

}  // namespace

const WideString& PopupToolBarCaption(TdxPopupToolBarButton button) { return ToolbarButtonCaption(int(button)); }
const WideString& PopupToolBarHint(TdxPopupToolBarButton button) { return ToolbarButtonHint(int(button)); }

TImageList& GetToolbarImages() {
  if (!gToolbarImages) {
    // Filled as a local and published only when complete, so an exception while loading leaves the
    // cache empty and the next call starts afresh.
    auto list = std::make_unique<TImageList>(nullptr);
    bool sized = false;
    for (const TToolBarButtonRow& row : kToolBarButtonRows) {
      TBitmap glyph;
      glyph.LoadFromResourceName(ClassLibraryInstance(), row.Glyph);
      // The first glyph fixes the image size for the whole list.
      if (!sized) {
        list->SetSize(glyph.Width(), glyph.Height());
        sized = true;
      }
      list->AddMasked(glyph, glyph.TransparentColor());
    }
    gToolbarImages = std::move(list);
  }
  return *gToolbarImages;
}

bool ToolbarImagesCreated() { return gToolbarImages != nullptr; }
// References obtained from GetToolbarImages end here; a later call builds a new list.
void FreeToolbarImages() { gToolbarImages.reset(); }

// --- the toolbar

TdxPopupToolBar::TdxPopupToolBar(TComponent* owner) : TForm(owner, kCreateNew) {
  // Carries each glyph to the next round, so the custom button, coming last, can take the size of
  // the one before it.
  TBitmap previous;
  for (int i = 0; i < kPopupToolBarButtonCount; ++i) {
    TBitmap glyph;
    if (i < int(kToolBarButtonRows.size())) {
      glyph.LoadFromResourceName(ClassLibraryInstance(), kToolBarButtonRows[std::size_t(i)].Glyph);
    } else {
      // The custom button's blank glyph, of the previous glyph's size.
      glyph.SetSize(previous.Width(), previous.Height());
      RECT r{0, 0, previous.Width(), previous.Height()};
      FillRect(glyph.Canvas().Handle(), &r, GetSysColorBrush(COLOR_BTNFACE));
    }
    const auto button = TdxPopupToolBarButton(i);
    FButtons[std::size_t(i)] = CreateButton(PopupToolBarCaption(button), PopupToolBarHint(button), glyph);
    previous.Assign(glyph);
  }
  // Plain assignments: the setters would run RefreshButtons, which asks for the window handle
  // during construction.
  FToolBarButtons = kDefaultPopupToolBarButtons;
  FShowCaptions = true;
  FToolBarAlignment = ptaRight;
  SetBorderIcons(biSystemMenu);
  SetBorderStyle(TFormBorderStyle::bsToolWindow);
  SetCaption(LoadResString(&gToolboxCaption));
  SetShowHint(true);
  FClipboardFormat = PictureClipFormat();
}

TdxPopupToolBar::~TdxPopupToolBar() {
  FEditPopupMenu.reset();
  // Needed here because the base destructor can no longer reach this class's DestroyWindowHandle
  // override.
  LeaveClipboardChain();
}

TSpeedButton* TdxPopupToolBar::CreateButton(const WideString& caption, const WideString& hint, const TBitmap& glyph) {
  auto* button = new TSpeedButton(this);
  button->SetParent(this);
  button->SetCaption(caption);
  button->SetHint(hint);
  button->SetGlyph(glyph);
  button->SetFlat(true);
  button->SetMargin(4);
  button->OnClick = [this](TObject* sender) { ButtonClick(sender); };
  return button;
}

// Finds the button number by comparing pointers; a sender that is not one of the buttons is
// ignored.
void TdxPopupToolBar::ButtonClick(TObject* sender) {
  if (!OnButtonClick) return;
  for (int i = 0; i < kPopupToolBarButtonCount; ++i)
    if (FButtons[std::size_t(i)] == sender) {
      CallHandler(OnButtonClick, this, TdxPopupToolBarButton(i));
      return;
    }
}

void TdxPopupToolBar::SetToolBarAlignment(TdxPopupToolBarAlignment value) {
  if (FToolBarAlignment == value) return;
  FToolBarAlignment = value;
  RefreshButtons();
}

void TdxPopupToolBar::SetToolBarButtons(TdxPopupToolBarButtons value) {
  if (FToolBarButtons == value) return;
  FToolBarButtons = value;
  RefreshButtons();
}

// The text is visible only in a column with captions on; otherwise RefreshButtons blanks it.
void TdxPopupToolBar::SetCustomButtonCaption(const WideString& value) {
  FCustomButtonCaption = value;
  RefreshButtons();
}

// No new layout is needed, since button sizes depend on the font and captions, not on glyphs.
void TdxPopupToolBar::SetCustomButtonGlyph(const TBitmap& glyph) { FButtons[ptbCustom]->SetGlyph(glyph); }

// Adds the frame, the difference between window and client size, to the wanted client size. A
// window 110 wide with a client width of 100 and a request for 69 becomes 79 wide. The sum is made
// in 64 bits so it cannot overflow before ClampSize.
void TdxPopupToolBar::SetClientSize(int width, int height) {
  RECT window, client;
  GetWindowRect(Handle(), &window);
  GetClientRect(Handle(), &client);
  SetBounds(Left(), Top(), ClampSize(std::int64_t(width) + (window.right - window.left) - client.right),
            ClampSize(std::int64_t(height) + (window.bottom - window.top) - client.bottom));
}

// The first pass sets captions and finds the widest, the second places the buttons. With captions
// in a column, a text height of 13 gives h = max(22, 13 + 9) = 22 and w = 23; a widest caption of
// 40 makes w 63, so six buttons need 63 by 132. The same six in a row need 138 by 22.
void TdxPopupToolBar::RefreshButtons() {
  const bool column = FToolBarAlignment == ptaLeft || FToolBarAlignment == ptaRight;
  int h = kToolBarButtonHeight;
  if (FShowCaptions && column) h = std::max(h, int(MeasureText(Font(), L"Wg").cy) + kToolBarCaptionPadding);
  int w = h + 1;
  int count = 0, widest = 0;
  for (int i = 0; i < kPopupToolBarButtonCount; ++i) {
    if (!(FToolBarButtons & PopupToolBarButtonBit(TdxPopupToolBarButton(i)))) continue;
    TSpeedButton& button = *FButtons[std::size_t(i)];
    // Rows show glyphs only. Emptying the caption also keeps it out of the widest-text measure.
    if (!FShowCaptions || !column)
      button.SetCaption(L"");
    else
      button.SetCaption(i == ptbCustom ? FCustomButtonCaption : PopupToolBarCaption(TdxPopupToolBarButton(i)));
    ++count;
    if (!button.Caption().empty()) widest = std::max(widest, int(MeasureText(Font(), button.Caption()).cx));
  }
  if (column) {
    if (widest > 0) w += widest;
    SetClientSize(w, count * h);
  } else {
    SetClientSize(w * count, h);
  }
  int x = 0, y = 0;
  for (int i = 0; i < kPopupToolBarButtonCount; ++i) {
    TSpeedButton& button = *FButtons[std::size_t(i)];
    if (!(FToolBarButtons & PopupToolBarButtonBit(TdxPopupToolBarButton(i)))) {
      // A hidden button does not advance x or y, so the visible ones close up without gaps.
      button.TControl::Hide();
      continue;
    }
    button.SetBounds(x, y, w, h);
    button.TControl::Show();
    if (column)
      y += h;
    else
      x += w;
  }
  UpdateButtonStates();
}

// Places the toolbar beside the editor, with p taken as the editor's top left corner on the
// screen, and flips it to the opposite side where it would leave the work area. For ptaRight with
// p.x 100, an editor 50 wide and a toolbar 60 wide, x is 150; if the work area ends at 200, it
// becomes 100 - 60 = 40.
void TdxPopupToolBar::CalcPosition(POINT p) {
  RECT wa;
  GetMonitorWorkArea(p, wa);
  auto* editor = dynamic_cast<TControl*>(Owner());
  // Without an owning control the editor counts as having no size, and the toolbar is placed
  // around p itself.
  const int ew = editor ? editor->Width() : 0, eh = editor ? editor->Height() : 0;
  const int width = Width(), height = Height();
  int x = p.x, y = p.y;
  switch (FToolBarAlignment) {
    case ptaLeft:
      x = p.x - width;
      if (x < wa.left) x = p.x + ew;
      break;
    case ptaRight:
      x = p.x + ew;
      if (x + width > wa.right) x = p.x - width;
      break;
    case ptaTop:
      y = p.y - height;
      if (y < wa.top) y = p.y + eh;
      break;
    case ptaBottom:
      y = p.y + eh;
      if (y + height > wa.bottom) y = p.y - height;
      break;
  }
  // The flipped side may not fit either. Left and top are checked last, so a toolbar larger than
  // the work area keeps its top left corner in view.
  if (x + width > wa.right) x = wa.right - width;
  if (x < wa.left) x = wa.left;
  if (y + height > wa.bottom) y = wa.bottom - height;
  if (y < wa.top) y = wa.top;
  SetBounds(x, y, width, height);
}

// Derives the states from three facts: whether there is a picture, whether it may be changed, and
// whether the clipboard holds the picture format. The array follows the button order, which
// kEditMenuPositions also uses; the custom button is left alone.
void TdxPopupToolBar::UpdateButtonStates() {
  const bool hasFormat = Clipboard().HasFormat(FClipboardFormat);
  const std::array<bool, kPopupToolBarButtonCount - 1> enabled{
      !FIsEmpty && !FIsReadOnly,      // Cut
      !FIsEmpty,                      // Copy
      !FIsReadOnly && hasFormat,      // Paste
      !FIsEmpty && !FIsReadOnly,      // Delete
      !FIsReadOnly,                   // Load
      !FIsEmpty,                      // Save
  };
  for (std::size_t i = 0; i < enabled.size(); ++i) FButtons[i]->SetEnabled(enabled[i]);
  if (FIsPopupMenu && FEditPopupMenu) {
    TMenuItem& items = FEditPopupMenu->Items();
    // The count check skips positions that a shorter menu does not have.
    for (std::size_t i = 0; i < enabled.size(); ++i)
      if (kEditMenuPositions[i] < items.Count()) items.Items(kEditMenuPositions[i])->SetEnabled(enabled[i]);
  }
}

void TdxPopupToolBar::Show() {
  // WMClose sets FFlagHide, and while it is set Show does nothing.
  if (!FCanShow || FFlagHide) return;
  HWND wnd = Handle();
  // Draws the title bar as active although the window is shown without activation.
  SendMessageW(wnd, WM_NCACTIVATE, TRUE, 0);
  ShowWindow(wnd, SW_SHOWNOACTIVATE);
  SetWindowPos(wnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
}

void TdxPopupToolBar::Hide() {
  // Testing for a handle first avoids creating a window just to hide it.
  if (HandleAllocated()) ShowWindow(Handle(), SW_HIDE);
}

// Show and Hide act on the window directly, so the answer comes from Windows.
bool TdxPopupToolBar::Visible() const {
  return HandleAllocated() && IsWindowVisible(const_cast<TdxPopupToolBar*>(this)->Handle());
}

// --- window

void TdxPopupToolBar::CreateParams(TCreateParams& params) {
  TForm::CreateParams(params);
  params.ExStyle |= WS_EX_TOPMOST;  // stays on top
  params.WindowClassStyle |= CS_SAVEBITS;
}

void TdxPopupToolBar::CreateWnd() {
  TForm::CreateWnd();
  if (!HandleAllocated()) return;  // a handler moved it where no window is made yet
  // The returned window may be null when no other viewer exists, so FChained, not FNextWindow,
  // records membership. A recreated window joins again here.
  FNextWindow = SetClipboardViewer(Handle());
  FChained = true;
  if (HMENU menu = GetSystemMenu(Handle(), FALSE))
    for (UINT item : {SC_MAXIMIZE, SC_MINIMIZE, SC_SIZE, SC_RESTORE}) DeleteMenu(menu, item, MF_BYCOMMAND);
}

// Reached from the destructor, DestroyWindowHandle and WMNCDestroy. Clearing the flag first lets
// only the first of these calls act.
void TdxPopupToolBar::LeaveClipboardChain() {
  if (!FChained) return;
  FChained = false;
  if (HandleAllocated()) ChangeClipboardChain(Handle(), FNextWindow);
  FNextWindow = nullptr;
}

void TdxPopupToolBar::DestroyWindowHandle() {
  // Must come before the inherited call, as leaving the chain takes a live window handle.
  LeaveClipboardChain();
  TForm::DestroyWindowHandle();
}

void TdxPopupToolBar::PassToNextViewer(TMessage& message) {
  if (FNextWindow) SendMessageW(FNextWindow, message.Msg, message.WParam, message.LParam);
}

TVK_MESSAGE_MAP(TdxPopupToolBar, {WM_DRAWCLIPBOARD, &TdxPopupToolBar::WMDrawClipboard},
                {WM_CHANGECBCHAIN, &TdxPopupToolBar::WMChangeCBChain}, {WM_NCDESTROY, &TdxPopupToolBar::WMNCDestroy},
                {WM_ACTIVATE, &TdxPopupToolBar::WMActivate}, {WM_MOUSEACTIVATE, &TdxPopupToolBar::WMMouseActivate},
                {WM_KILLFOCUS, &TdxPopupToolBar::WMKillFocus}, {WM_CLOSE, &TdxPopupToolBar::WMClose},
                {WM_GETMINMAXINFO, &TdxPopupToolBar::WMGetMinMaxInfo},
                {CM_SHOWINGCHANGED, &TdxPopupToolBar::CMShowingChanged})

void TdxPopupToolBar::WMDrawClipboard(TMessage& message) {
  UpdateButtonStates();
  // Each viewer has to forward this message, or the windows behind it in the chain miss clipboard
  // changes.
  PassToNextViewer(message);
  TVK_INHERITED(message);
}

void TdxPopupToolBar::WMChangeCBChain(TMessage& message) {
  // WParam is the window leaving and LParam its successor. If our neighbour leaves, we link to its
  // successor; otherwise the news travels on to the window it concerns.
  if (reinterpret_cast<HWND>(message.WParam) == FNextWindow)
    FNextWindow = reinterpret_cast<HWND>(message.LParam);
  else
    PassToNextViewer(message);
  TVK_INHERITED(message);
}

void TdxPopupToolBar::WMNCDestroy(TMessage& message) {
  // Covers a window destroyed without DestroyWindowHandle; after that method it does nothing.
  LeaveClipboardChain();
  TVK_INHERITED(message);
}

void TdxPopupToolBar::WMActivate(TMessage& message) {
  // Keeps the title bar of the editor's form drawn as active when activation moves to or from the
  // toolbar.
  if (auto* editor = dynamic_cast<TControl*>(Owner()))
    if (TCustomForm* form = GetParentForm(editor); form && form->HandleAllocated())
      SendMessageW(form->Handle(), WM_NCACTIVATE, TRUE, 0);
  TVK_INHERITED(message);
  UpdateButtonStates();
}

void TdxPopupToolBar::WMMouseActivate(TMessage& message) {
  TVK_INHERITED(message);
  // Set after the inherited call so that it has the last word. The click still reaches the button,
  // but the toolbar is not activated.
  message.Result = MA_NOACTIVATE;
}

void TdxPopupToolBar::WMKillFocus(TMessage& message) {
  TVK_INHERITED(message);
  auto* editor = dynamic_cast<TWinControl*>(Owner());
  // WParam is the window receiving the focus. Focus returning to the editor keeps the toolbar
  // open; going anywhere else hides it.
  if (editor && !(editor->HandleAllocated() && reinterpret_cast<HWND>(message.WParam) == editor->Handle())) Hide();
}

void TdxPopupToolBar::WMClose(TMessage& message) {
  TVK_INHERITED(message);
  FFlagHide = true;
  Hide();
}

// The buttons decide the size: a single small button may be narrower than a captioned window's usual minimum.
void TdxPopupToolBar::WMGetMinMaxInfo(TMessage& message) {
  TVK_INHERITED(message);
  reinterpret_cast<MINMAXINFO*>(message.LParam)->ptMinTrackSize = POINT{1, 1};
}

// Left empty so that the inherited showing logic does not run; Show and Hide change the window
// themselves.
void TdxPopupToolBar::CMShowingChanged(TMessage&) {}

// --- settings

TdxPopupToolBarWindow::TdxPopupToolBarWindow(TdxInplaceGraphicEdit* graphicEdit) : FGraphicEdit(graphicEdit) {}
TdxPopupToolBarWindow::~TdxPopupToolBarWindow() = default;

// Creates an empty bitmap on first request, so the result is not null. Code that must tell whether
// a glyph exists reads the field instead.
TBitmap* TdxPopupToolBarWindow::CustomButtonGlyph() {
  if (!FCustomButtonGlyph) FCustomButtonGlyph = std::make_unique<TBitmap>();
  return FCustomButtonGlyph.get();
}

// Null discards the glyph; otherwise the content is copied into a bitmap this object owns, and the
// caller keeps its own.
void TdxPopupToolBarWindow::SetCustomButtonGlyph(const TBitmap* value) {
  if (!value) {
    FCustomButtonGlyph.reset();
    return;
  }
  CustomButtonGlyph()->Assign(*value);
}

void TdxPopupToolBarWindow::SetIsPopupMenu(bool value) {
  FIsPopupMenu = value;
  // Passed on to the editor's toolbar at once; without an editor the value is only stored.
  if (FGraphicEdit) FGraphicEdit->PopupToolBar().SetIsPopupMenu(value);
}

void TdxPopupToolBarWindow::Assign(const TPersistent& source) {
  auto* other = dynamic_cast<const TdxPopupToolBarWindow*>(&source);
  if (!other) {
    TPersistent::Assign(source);
    return;
  }
  if (other == this) return;
  FAlignment = other->FAlignment;
  FButtons = other->FButtons;
  FCustomButtonCaption = other->FCustomButtonCaption;
  // The source's glyph as it is: none stays none, on both sides.
  SetCustomButtonGlyph(other->FCustomButtonGlyph.get());
  // Goes through the setter so the editor's toolbar hears of it, whereas the neighbouring options
  // are only stored.
  SetIsPopupMenu(other->FIsPopupMenu);
  FShowCaptions = other->FShowCaptions;
  FVisible = other->FVisible;
}

}  // namespace tvk
