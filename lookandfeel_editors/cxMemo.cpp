/*
 * Builds a multi-line text editor from an outer editor control, which holds the edit value, and a
 * native memo window inside it, which holds the text. Input and text changes reach the inner
 * window first; its message handler offers them to the outer control, which can consume a key or
 * refuse an edit, and then brings the edit value in line with the text. In the other direction the
 * outer control drives the window through a helper object that the inner control owns. Counts and
 * flags on both controls mark changes they make themselves, so that a change is not reported back
 * to its source. Event handlers may free either control, so code that runs them holds an object
 * link and checks it before touching members again. Separate properties and view data classes
 * stream the settings and measure the text for drawing.
 */
#include "cxMemo.h"

#include "Application.h"
#include "Clipbrd.h"
#include "Convert.h"
#include "Maths.h"
#include "cxEditConsts.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace tvk {

namespace {

// Raises a count for a scope.
using TMemoCount = TCountScope<int>;

// The memo's text and selection before a key.
struct TMemoKeyState {
  WideString Text;
  int SelStart = 0;
  int SelLength = 0;
  // Copies text and selection at construction, so the object has to be made before the key is
  // dispatched.
  explicit TMemoKeyState(TCustomMemo& AMemo) : Text(AMemo.Text()), SelStart(AMemo.SelStart()), SelLength(AMemo.SelLength()) {}
  // A window lost during the key counts as a change. The selection is compared first because it is
  // cheap; the texts are fetched and compared only when it stayed the same. Both texts are
  // upper-cased, so a difference in letter case alone does not count.
  bool ChangedIn(TCustomMemo& AMemo) const {
    if (!AMemo.HandleAllocated()) return true;
    if (AMemo.SelStart() != SelStart || AMemo.SelLength() != SelLength) return true;
    return LocaleUpperCase(Text) != LocaleUpperCase(AMemo.Text());
  }
};

// Counted in UTF-16 units; it bounds the one-line display text only, not the full text.
constexpr int kMemoDisplayTextLimit = 250;

// The unit of a native edit's horizontal line scroll: its font's average character width.
int AverageCharWidth(HWND AWindow) {
  TWindowDC dc(AWindow);
  // A window's device context starts with the system font, so the edit's own font has to be
  // selected before its metrics are read.
  TSelectedObject font(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(AWindow, WM_GETFONT, 0, 0)));
  TEXTMETRICW metrics{};
  // The fallback of 1 keeps the result usable as a divisor when the metrics cannot be read.
  return GetTextMetricsW(dc, &metrics) && metrics.tmAveCharWidth > 0 ? int(metrics.tmAveCharWidth) : 1;
}

bool HasHorizontalBar(TScrollStyle AStyle) {
  return AStyle == TScrollStyle::ssHorizontal || AStyle == TScrollStyle::ssBoth;
}

}  // namespace

// Turns each LF CR pair into two whole CR LF breaks and keeps everything else, lone CR or LF
// included. For example "a\n\rb" becomes "a\r\n\r\nb", while "a\nb" comes back unchanged.
WideString NormalizeMemoLineBreaks(WideString AText) {
  std::size_t i = 0;
  // The text grows while it is scanned; the scan covers it to its new end.
  while (i < AText.size()) {
    // The last character has no partner, so it can only take the single step below.
    const bool hasNext = i + 1 < AText.size();
    if (AText[i] == L'\n' && hasNext && AText[i + 1] == L'\r') {
      AText.replace(i, 2, L"\r\n\r\n");
      // Two units became four; stepping over all four keeps the inserted breaks from being scanned
      // again.
      i += 4;
    } else if (AText[i] == L'\r' && hasNext && AText[i + 1] == L'\n') {
      // A whole break is skipped as a pair. Stepping one unit at a time through "\r\n\r\n" would
      // find the LF CR in its middle and add breaks to text that is already in order.
      i += 2;
    } else {
      ++i;
    }
  }
  return AText;
}

// ---- TcxCustomMemoProperties

TcxCustomMemoProperties::TcxCustomMemoProperties(TPersistent* AOwner) : TcxCustomTextEditProperties(AOwner) {
  // Text starts at the top of the box, and entering the memo keeps the caret where it was instead
  // of selecting everything.
  Alignment().SetVert(taTopJustify);
  SetAutoSelect(false);
}

TcxCustomEditClass TcxCustomMemoProperties::ContainerClass() { return EditClassOf<TcxMemo>(); }
TcxCustomEditClass TcxMemoProperties::ContainerClass() { return EditClassOf<TcxMemo>(); }

// A source of another properties class hands over only what the base class knows. A memo source
// adds the memo's own settings through their setters, all within one update scope together with
// the base part.
void TcxCustomMemoProperties::Assign(const TPersistent& Source) {
  const auto* source = dynamic_cast<const TcxCustomMemoProperties*>(&Source);
  if (!source) {
    TcxCustomTextEditProperties::Assign(Source);
    return;
  }
  TUpdateScope<TcxCustomEditProperties> update(*this);
  TcxCustomTextEditProperties::Assign(Source);
  SetScrollBars(source->FScrollBars);
  SetVisibleLineCount(source->FVisibleLineCount);
  SetWantReturns(source->FWantReturns);
  SetWantTabs(source->FWantTabs);
  SetWordWrap(source->FWordWrap);
}

// The memo's properties are streamed from a table: one loop passes each row's getter, setter and
// stored test to the filer. The lambdas capture nothing, so they convert to plain function
// pointers and the table can be a compile-time constant.
void TcxCustomMemoProperties::DefineProperties(TFiler& AFiler) {
  TcxCustomTextEditProperties::DefineProperties(AFiler);
  struct TRow {
    // Name and StreamedName differ for the alignment alone: it is looked up as MemoAlignment but
    // written as Alignment.
    const wchar_t* Name;  // the key IsPublishedProperty knows it by
    const wchar_t* StreamedName;
    bool IsBoolean;
    // Tells whether the value differs from its default and so has to be written. The defaults
    // implied by the rows are no scroll bars, 0 visible lines, WantReturns on, WantTabs off and
    // WordWrap on; a changed default must be changed here as well.
    bool (*Stored)(TcxCustomMemoProperties&);
    int32_t (*Get)(TcxCustomMemoProperties&);
    // Values arrive as plain integers from the stream, so the setters of enumerated properties
    // check the range before they cast.
    void (*Set)(TcxCustomMemoProperties&, int32_t);
    // Where Set changes more than the value, what puts back all it changes.
    TUnsetProc (*Undo)(TcxCustomMemoProperties&) = nullptr;
  };
  using P = TcxCustomMemoProperties;
  static constexpr TRow kRows[] = {
      {L"MemoAlignment", L"Alignment", false, [](P& p) { return p.Alignment().IsHorzStored(); },
       [](P& p) { return int32_t(p.MemoAlignment()); },
       [](P& p, int32_t v) {
         // A number outside the enumeration is dropped and the current alignment stays.
         if (v >= int32_t(TAlignment::taLeftJustify) && v <= int32_t(TAlignment::taCenter))
           p.SetMemoAlignment(TAlignment(v));
       },
       // Setting the alignment marks it assigned: its undo puts back the bit too.
       [](P& p) { return p.Alignment().Restorer(); }},
      {L"ScrollBars", L"ScrollBars", false, [](P& p) { return p.FScrollBars != TScrollStyle::ssNone; },
       [](P& p) { return int32_t(p.FScrollBars); },
       [](P& p, int32_t v) {
         // The same range rule as for the alignment: an unknown number leaves the scroll bars as
         // they are.
         if (v >= int32_t(TScrollStyle::ssNone) && v <= int32_t(TScrollStyle::ssBoth)) p.SetScrollBars(TScrollStyle(v));
       }},
      {L"VisibleLineCount", L"VisibleLineCount", false, [](P& p) { return p.FVisibleLineCount != 0; },
       [](P& p) { return int32_t(p.FVisibleLineCount); }, [](P& p, int32_t v) { p.SetVisibleLineCount(v); }},
      {L"WantReturns", L"WantReturns", true, [](P& p) { return !p.FWantReturns; },
       [](P& p) { return int32_t(p.FWantReturns); }, [](P& p, int32_t v) { p.SetWantReturns(v != 0); }},
      {L"WantTabs", L"WantTabs", true, [](P& p) { return p.FWantTabs; }, [](P& p) { return int32_t(p.FWantTabs); },
       [](P& p, int32_t v) { p.SetWantTabs(v != 0); }},
      {L"WordWrap", L"WordWrap", true, [](P& p) { return !p.FWordWrap; }, [](P& p) { return int32_t(p.FWordWrap); },
       [](P& p, int32_t v) { p.SetWordWrap(v != 0); }},
  };
  // A row is streamed only if the actual class publishes it. Stored and Undo are evaluated here,
  // on the values the object has before anything is read.
  for (const TRow& row : kRows)
    if (IsPublishedProperty(row.Name))
      DefineOrdinalProperty(AFiler, row.StreamedName, row.IsBoolean, *this, row.Get, row.Set, row.Stored(*this),
                            row.Undo ? row.Undo(*this) : nullptr);
}

// Decides by name what this class streams. A row added to the table in DefineProperties also has
// to be listed here under its Name, or the loop there skips it.
bool TcxMemoProperties::IsPublishedProperty(std::wstring_view AName) const {
  // The alignment is the memo's own horizontal one, not the alignment object of the other editors.
  static constexpr std::wstring_view kNames[] = {
      L"AssignedValues", L"AutoSelect", L"CharCase",   L"ClearKey",         L"HideSelection",
      L"ImeMode",        L"ImeName",    L"MaxLength",  L"MemoAlignment",    L"OEMConvert",
      L"ReadOnly",       L"ScrollBars", L"VisibleLineCount", L"WantReturns", L"WantTabs",
      L"WordWrap"};
  return std::find(std::begin(kNames), std::end(kNames), AName) != std::end(kNames);
}

TcxCustomEditViewDataClass TcxCustomMemoProperties::ViewDataClass() const {
  return EditViewDataClassOf<TcxCustomMemoViewData>();
}

TcxCustomEditViewInfoClass TcxCustomMemoProperties::GetViewInfoClass() const {
  return EditViewInfoClassOf<TcxCustomMemoViewInfo>();
}

// The unnamed last argument is ignored: the base is called with true whatever the caller passes.
// The full text comes back with its line breaks; the short form is the first line, cut to the
// display limit.
WideString TcxCustomMemoProperties::GetDisplayText(const Variant& AEditValue, bool AFullText, bool) {
  WideString text = TcxCustomTextEditProperties::GetDisplayText(AEditValue, AFullText, true);
  if (AFullText) return text;
  // "ab\r\ncd" is shortened to "ab", and a text that begins with a line break gives an empty
  // string.
  if (const auto lineEnd = text.find_first_of(L"\r\n"); lineEnd != WideString::npos) text.resize(lineEnd);
  // Whole characters: a surrogate pair at the limit goes whole.
  text.resize(WholeCharCut(text, std::size_t(kMemoDisplayTextLimit)));
  return text;
}

TcxEditSpecialFeatures TcxCustomMemoProperties::GetSpecialFeatures() {
  // The enumerators are bit positions, so each is shifted into a mask before it joins the
  // inherited set.
  return TcxCustomTextEditProperties::GetSpecialFeatures() | (1u << esfMultiRow);
}

TcxEditSupportedOperations TcxCustomMemoProperties::GetSupportedOperations() {
  return TcxCustomTextEditProperties::GetSupportedOperations() | (1u << esoEditingAutoHeight);
}

// A blob field is edited through its value, any other field through its text. Without a provider
// the answer is the text as well.
TcxDataEditValueSource TcxCustomMemoProperties::GetEditValueSource(bool) {
  IcxEditDefaultValuesProvider* provider = IDefaultValuesProvider();
  return provider && provider->IsBlob() ? evsValue : evsText;
}

// ---- TcxCustomMemoViewData

unsigned TcxCustomMemoViewData::GetDrawTextFlags() {
  // Indexed by the ordinal of the alignment, so the order left, right, centre has to match the
  // enumeration.
  static constexpr unsigned kHorz[] = {CXTO_LEFT, CXTO_RIGHT, CXTO_CENTER_HORIZONTALLY};
  TcxCustomMemoProperties& properties = MemoProperties();
  const TScrollStyle bars = properties.ScrollBars();
  // Lines wrap only if no horizontal bar is set; with one, long lines run on and are reached by
  // scrolling, even when WordWrap is on.
  const bool wraps = properties.WordWrap() && (bars == TScrollStyle::ssNone || bars == TScrollStyle::ssVertical);
  // Wrapped text breaks at words, and within a word that is wider than the line. The edit-control
  // flag is kept in both cases so that drawn text is laid out like text in the native memo.
  const unsigned layout = wraps ? CXTO_WORDBREAK | CXTO_EDITCONTROL | CXTO_CHARBREAK : CXTO_EDITCONTROL;
  return layout | kHorz[int(HorzAlignment)] | CXTO_PREVENT_LEFT_EXCEED | CXTO_EXPANDTABS;
}

// A standalone memo keeps 3 pixels free below the text, one in a cell only 1.
RECT TcxCustomMemoViewData::GetDrawTextOffset() { return IsInplace() ? RECT{1, 1, 1, 1} : RECT{1, 1, 1, 3}; }

// Sums the margins on both sides: 2 by 2 pixels in place, 2 by 4 standalone (top 1 plus bottom 3).
SIZE TcxCustomMemoViewData::GetEditContentSizeCorrection() {
  const RECT offset = GetDrawTextOffset();
  return SIZE{offset.left + offset.right, offset.top + offset.bottom};
}

// A VisibleLineCount of 0 means no limit of the memo's own, so the inherited one applies.
int TcxCustomMemoViewData::GetMaxLineCount() {
  const int lines = MemoProperties().VisibleLineCount();
  return lines > 0 ? lines : TcxCustomTextEditViewData::GetMaxLineCount();
}

// Shared by the display and the editing measurement, so both use the same drawing flags and line
// limit and differ only in the text they pass.
SIZE TcxCustomMemoViewData::TextContentSize(TcxCanvas& ACanvas, const WideString& AText,
                                             const TcxEditSizeProperties& ASizeProperties) {
  return CalculateTextContentSize(ACanvas, AText, ASizeProperties, GetDrawTextFlags(),
                                  MemoProperties().VisibleLineCount(), true);
}

SIZE TcxCustomMemoViewData::CalcContentSize(TcxCanvas& ACanvas, const Variant& AEditValue,
                                            const TcxEditSizeProperties& ASizeProperties) {
  return TextContentSize(ACanvas, ValueToDisplayText(AEditValue), ASizeProperties);
}

// Measures the text as it stands during editing, where the caret may sit on an empty line after
// the final break. "a\r\n" is measured as "a\r\n\r\n", which gives that line its height.
SIZE TcxCustomMemoViewData::GetEditingContentSize(TcxCanvas& ACanvas, const Variant& AEditValue,
                                                  const TcxEditSizeProperties& ASizeProperties) {
  WideString text = ValueToDisplayText(AEditValue);
  // An empty last line counts too.
  if (!text.empty() && (text.back() == L'\n' || text.back() == L'\r')) text += L"\r\n";
  return TextContentSize(ACanvas, text, ASizeProperties);
}

void TcxCustomMemoViewData::CalcConstantPartSize(TcxCanvas& ACanvas, const TcxEditSizeProperties& ASizeProperties,
                                                 SIZE& AConstantPartSize, SIZE& MinContentSize,
                                                 TcxCustomEditViewInfo& AViewInfo) {
  TcxCustomTextEditViewData::CalcConstantPartSize(ACanvas, ASizeProperties, AConstantPartSize, MinContentSize,
                                                  AViewInfo);
  TcxCustomMemoProperties& properties = MemoProperties();
  // Room for the bar is added only when a live edit is attached; a cell that is merely drawn shows
  // no bar.
  if (Edit && HasHorizontalBar(properties.ScrollBars())) AConstantPartSize.cy += GetSystemMetrics(SM_CYHSCROLL);
  if (const int lines = properties.VisibleLineCount(); lines > 0) {
    // The text height is read from the canvas below, so the style's font has to be on it first.
    if (TFont* font = Style().GetVisibleFont()) ACanvas.Font().Assign(*font);
    // Lines at their bound times a tall font pass an int: the height is worked out in 64 bits.
    const int height =
        ClampSize(GetEditContentSizeCorrection().cy + std::int64_t(lines) * ACanvas.TextHeight(L"Zg"));
    // The larger of the inherited minimum and the lines' height wins. With 3 lines of 13 pixels in
    // a standalone memo the height is 4 + 3 * 13 = 43.
    MinContentSize.cy = std::max(int(MinContentSize.cy), height);
  }
}

// ---- TcxCustomInnerMemoHelper

TcxCustomInnerMemoHelper::TcxCustomInnerMemoHelper(TcxCustomInnerMemo* AEdit)
    : TcxInterfacedPersistent(nullptr), FEdit(AEdit) {}

bool TcxCustomInnerMemoHelper::GetInterface(const GUID& iid, void** obj) {
  // One pointer answers all three identifiers, which relies on IcxInnerMemo extending the other
  // two interfaces.
  if (IsEqualGUID(iid, IID_IcxInnerMemo) || IsEqualGUID(iid, IID_IcxInnerTextEdit) ||
      IsEqualGUID(iid, IID_IcxCustomInnerEdit)) {
    *obj = static_cast<IcxInnerMemo*>(this);
    return true;
  }
  // The cast goes by way of IcxInnerMemo so that the pointer belongs to that branch of the
  // helper's bases.
  if (IsEqualGUID(iid, IID_IcxContainerInnerControl)) {
    *obj = static_cast<IcxContainerInnerControl*>(static_cast<IcxInnerMemo*>(this));
    return true;
  }
  return TcxInterfacedPersistent::GetInterface(iid, obj);
}

TWinControl* TcxCustomInnerMemoHelper::GetInnerControl() { return FEdit; }
TcxContainer* TcxCustomInnerMemoHelper::GetOwnerContainer() { return FEdit->GetOwnerContainer(); }

// Gives a message to the native memo without passing the container's handlers; Scroll relies on
// this for its scroll messages. WM_PASTE is the exception and is turned into a replacement of the
// selection.
void TcxCustomInnerMemoHelper::CallDefWndProc(TMessage& Message) {
  // A paste replaces the selection through the memo's own replacement, which normalises
  // its line breaks as it does for any inserted text; a read-only window takes none.
  if (Message.Msg == WM_PASTE && FEdit->HandleAllocated()) {
    // Set before the early returns, so a paste that is refused still counts as handled.
    Message.Result = 0;
    // The window's own style is asked here, so the test reflects what the native control would
    // allow at this moment.
    if (GetWindowLongPtrW(FEdit->Handle(), GWL_STYLE) & ES_READONLY) return;
    // Without text on the clipboard the selection is left alone; going on would replace it with an
    // empty string.
    if (!IsClipboardFormatAvailable(CF_UNICODETEXT) && !IsClipboardFormatAvailable(CF_TEXT)) return;
    const WideString text = Clipboard().AsText();
    // The message goes through the inner memo's window procedure and so reaches EMReplaceSel,
    // which can refuse the edit and updates the edit value. TRUE makes the paste undoable. The
    // send is synchronous, so the local string outlives its use.
    SendMessageW(FEdit->Handle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
    return;
  }
  // Straight to the system edit's procedure, past the container's handling.
  FEdit->TMemo::DefaultHandler(Message);
}

Variant TcxCustomInnerMemoHelper::GetEditValue() { return Variant(FEdit->Text()); }
TNotifyEvent TcxCustomInnerMemoHelper::GetOnChange() { return FEdit->OnChange; }
void TcxCustomInnerMemoHelper::SetOnChange(TNotifyEvent AValue) { FEdit->OnChange = std::move(AValue); }
bool TcxCustomInnerMemoHelper::GetReadOnly() { return FEdit->ReadOnly(); }
void TcxCustomInnerMemoHelper::SetReadOnly(bool AValue) { FEdit->SetReadOnly(AValue); }

// Locks nest, and SetBounds does nothing while the count is above zero. An unlock without a lock
// is ignored, so the count cannot go negative.
void TcxCustomInnerMemoHelper::LockBounds(bool ALock) {
  if (ALock)
    ++FEdit->FLockBoundsCount;
  else if (FEdit->FLockBoundsCount > 0)
    --FEdit->FLockBoundsCount;
}

// Takes the focus without selecting the text: DoEnter reads FAutoSelect while the focus arrives,
// so the flag is off for that time and then gets its old value back.
void TcxCustomInnerMemoHelper::SafelySetFocus() {
  if (!FEdit->CanFocus()) return;
  TValueScope noSelect(FEdit->FAutoSelect, false);
  FEdit->SetFocus();
}

// Writes a value from the outer editor into the native memo. Without a window it only sets the
// text; with one, change events are held back and the text is kept from being reported to the
// outer memo as a new edit value.
void TcxCustomInnerMemoHelper::SetEditValue(const Variant& AValue) {
  const WideString text = VarToStr(AValue);
  if (!FEdit->HandleAllocated()) {
    FEdit->SetText(text);
    return;
  }
  TcxCustomMemo* outer = FEdit->FContainer;
  // The lock is paired with the release in the scope below, which also runs when setting the text
  // throws.
  if (outer) outer->LockChangeEvents(true, true);
  // One OnChange after the write replays; the value itself did not change by editing.
  TFinally unlock([outer] {
    if (!outer) return;
    outer->ChangeEventsCatcher().OnEditValueChangedEvent = false;
    outer->LockChangeEvents(false, true);
  });
  // While this count is up, WMSetText does not pass the text back to the container. It is declared
  // after the unlock scope and so ends first: the count is down again before held-back events are
  // released.
  TMemoCount setting(FEdit->FInternalTextSettingCount);
  if (outer && outer->IsInplace() && FEdit->WordWrap()) FEdit->Lines().Clear();
  FEdit->SetText(text);
}

void TcxCustomInnerMemoHelper::SetParent(TWinControl* AValue) { FEdit->SetParent(AValue); }
void TcxCustomInnerMemoHelper::ClearSelection() { FEdit->ClearSelection(); }
void TcxCustomInnerMemoHelper::CopyToClipboard() { FEdit->CopyToClipboard(); }
TAlignment TcxCustomInnerMemoHelper::GetAlignment() { return FEdit->Alignment(); }
void TcxCustomInnerMemoHelper::SetAlignment(TAlignment AValue) { FEdit->SetAlignment(AValue); }
bool TcxCustomInnerMemoHelper::GetAutoSelect() { return FEdit->FAutoSelect; }
void TcxCustomInnerMemoHelper::SetAutoSelect(bool AValue) { FEdit->FAutoSelect = AValue; }
TEditCharCase TcxCustomInnerMemoHelper::GetCharCase() { return FEdit->CharCase(); }
void TcxCustomInnerMemoHelper::SetCharCase(TEditCharCase AValue) { FEdit->SetCharCase(AValue); }

// The native answer packs the character index in the low word and the line in the high word; the
// point (0, 0) is the top left of the client area. Without a window the index is 0.
int TcxCustomInnerMemoHelper::GetFirstVisibleCharIndex() {
  if (!FEdit->HandleAllocated()) return 0;
  return LOWORD(SendMessageW(FEdit->Handle(), EM_CHARFROMPOS, 0, MAKELPARAM(0, 0)));
}

bool TcxCustomInnerMemoHelper::GetHideSelection() { return FEdit->HideSelection(); }
void TcxCustomInnerMemoHelper::SetHideSelection(bool AValue) { FEdit->SetHideSelection(AValue); }
TImeMode TcxCustomInnerMemoHelper::GetImeMode() { return FEdit->ImeMode(); }
void TcxCustomInnerMemoHelper::SetImeMode(TImeMode AValue) { FEdit->SetImeMode(AValue); }
WideString TcxCustomInnerMemoHelper::GetImeName() { return FEdit->ImeName(); }
void TcxCustomInnerMemoHelper::SetImeName(const WideString& AValue) { FEdit->SetImeName(AValue); }
bool TcxCustomInnerMemoHelper::GetInternalUpdating() { return FEdit->FInternalUpdating; }
void TcxCustomInnerMemoHelper::SetInternalUpdating(bool AValue) { FEdit->FInternalUpdating = AValue; }
int TcxCustomInnerMemoHelper::GetMaxLength() { return FEdit->MaxLength(); }
void TcxCustomInnerMemoHelper::SetMaxLength(int AValue) { FEdit->SetMaxLength(AValue); }
bool TcxCustomInnerMemoHelper::GetOEMConvert() { return FEdit->OEMConvert(); }
void TcxCustomInnerMemoHelper::SetOEMConvert(bool AValue) { FEdit->SetOEMConvert(AValue); }
TNotifyEvent TcxCustomInnerMemoHelper::GetOnSelChange() { return FEdit->FOnSelChange; }
void TcxCustomInnerMemoHelper::SetOnSelChange(TNotifyEvent AValue) { FEdit->FOnSelChange = std::move(AValue); }
int TcxCustomInnerMemoHelper::GetSelLength() { return FEdit->SelLength(); }
void TcxCustomInnerMemoHelper::SetSelLength(int AValue) { FEdit->SetSelLength(AValue); }
int TcxCustomInnerMemoHelper::GetSelStart() { return FEdit->SelStart(); }
void TcxCustomInnerMemoHelper::SetSelStart(int AValue) { FEdit->SetSelStart(AValue); }
WideString TcxCustomInnerMemoHelper::GetSelText() { return FEdit->SelText(); }
void TcxCustomInnerMemoHelper::SetSelText(const WideString& AValue) { FEdit->SetSelText(AValue); }

void TcxCustomInnerMemoHelper::SelectAll() {
  if (FEdit->HandleAllocated()) FEdit->SelectAll();
}

WideString TcxCustomInnerMemoHelper::GetTextHint() { return FEdit->TextHint(); }
void TcxCustomInnerMemoHelper::SetTextHint(const WideString& AValue) { FEdit->SetTextHint(AValue); }
POINT TcxCustomInnerMemoHelper::GetCaretPos() { return FEdit->CaretPos(); }

// Clamps a column and line to the existing text and collapses the selection there. In "abc\r\nde",
// (9, 0) goes to position 3, the end of the first line, and (0, 5) to position 7, the end of the
// last.
void TcxCustomInnerMemoHelper::SetCaretPos(POINT AValue) {
  if (!FEdit->HandleAllocated()) return;
  const HWND edit = FEdit->Handle();
  // A line past the last puts the caret at the last line's end; a column
  // past its line's end at that end.
  const LRESULT lines = std::max<LRESULT>(SendMessageW(edit, EM_GETLINECOUNT, 0, 0), 1);
  const bool pastLast = AValue.y >= lines;
  // A negative line becomes the first one.
  const LRESULT line = pastLast ? lines - 1 : std::max<LRESULT>(AValue.y, 0);
  // Line starts are character positions in the whole text, line breaks included; the native -1 for
  // a missing line is raised to 0.
  const LRESULT lineStart = std::max<LRESULT>(SendMessageW(edit, EM_LINEINDEX, WPARAM(line), 0), 0);
  // EM_LINELENGTH expects a character position on the line, not the line's number, so the line
  // start found above is passed.
  const LRESULT length = SendMessageW(edit, EM_LINELENGTH, WPARAM(lineStart), 0);
  // Past the last line the column asked for does not matter: the caret goes to that line's end.
  LRESULT column = pastLast ? length : std::clamp<LRESULT>(AValue.x, 0, length);
  // A column between the halves of a surrogate pair goes to the pair's start:
  // what is typed there would part the pair.
  if (column > 0 && column < length) {
    // The whole window text is read because the position counts from its start; the extra element
    // holds the terminating null.
    std::wstring text(std::size_t(std::max(GetWindowTextLengthW(edit), 0)) + 1, L'\0');
    const std::size_t copied = std::size_t(std::max(GetWindowTextW(edit, text.data(), int(text.size())), 0));
    const std::size_t at = std::size_t(lineStart + column);
    // The column is above 0 here, so at - 1 is a valid index, and the test against the copied
    // length guards the other half.
    if (at < copied && IS_HIGH_SURROGATE(text[at - 1]) && IS_LOW_SURROGATE(text[at])) --column;
  }
  const LPARAM position = LPARAM(lineStart + column);
  // Equal start and end leave a bare caret. The message passes through WndProc, so the
  // selection-change event fires as it does for any EM_SETSEL.
  SendMessageW(edit, EM_SETSEL, WPARAM(position), position);
}

TStrings& TcxCustomInnerMemoHelper::GetLines() { return FEdit->Lines(); }
TScrollStyle TcxCustomInnerMemoHelper::GetScrollBars() { return FEdit->ScrollBars(); }
void TcxCustomInnerMemoHelper::SetScrollBars(TScrollStyle AValue) { FEdit->SetScrollBars(AValue); }
bool TcxCustomInnerMemoHelper::GetWantReturns() { return FEdit->WantReturns(); }
void TcxCustomInnerMemoHelper::SetWantReturns(bool AValue) { FEdit->SetWantReturns(AValue); }
bool TcxCustomInnerMemoHelper::GetWantTabs() { return FEdit->WantTabs(); }
void TcxCustomInnerMemoHelper::SetWantTabs(bool AValue) { FEdit->SetWantTabs(AValue); }
bool TcxCustomInnerMemoHelper::GetWordWrap() { return FEdit->WordWrap(); }
void TcxCustomInnerMemoHelper::SetWordWrap(bool AValue) { FEdit->SetWordWrap(AValue); }

// ---- TcxCustomInnerMemo

TcxCustomInnerMemo::TcxCustomInnerMemo(TComponent* AOwner) : TMemo(AOwner) {
  // Stays null when the owner is not an outer memo, which is why uses of FContainer in this class
  // are preceded by a check.
  FContainer = dynamic_cast<TcxCustomMemo*>(AOwner);
  if (!(ComponentState() & csDesigning)) SetCursor(crIBeam);
  SetParentColor(true);
  SetParentFont(true);
  FHelper = std::make_unique<TcxCustomInnerMemoHelper>(this);
  FInternalUpdating = false;
  // SetBounds returns early while this flag is set, so sizes take effect only from here on.
  FIsCreating = false;
}

TcxCustomInnerMemo::~TcxCustomInnerMemo() {
  // A handler that freed the memo ends the step that ran it (see the links taken here).
  ClearObjectLinks(this);
  FContainer = nullptr;
}

bool TcxCustomInnerMemo::GetInterface(const GUID& iid, void** obj) {
  if (IsEqualGUID(iid, IID_IcxContainerInnerControl)) {
    *obj = static_cast<IcxContainerInnerControl*>(this);
    return true;
  }
  if (IsEqualGUID(iid, IID_IcxInnerEditAdapterQuery)) {
    *obj = static_cast<IcxInnerEditAdapterQuery*>(this);
    return true;
  }
  return TMemo::GetInterface(iid, obj);
}

TcxContainer* TcxCustomInnerMemo::GetOwnerContainer() { return FContainer; }
// The helper is owned by this control, so the returned pointer is valid only as long as the
// control is.
IcxCustomInnerEdit* TcxCustomInnerMemo::GetAdapter() { return FHelper.get(); }

// Runs a step on the outer memo only if there is one and it is not being destroyed.
template <class F>
void TcxCustomInnerMemo::WithContainer(F AProc) {
  if (FContainer && !(FContainer->ComponentState() & csDestroying)) AProc(*FContainer);
}

void TcxCustomInnerMemo::CreateParams(TCreateParams& AParams) {
  TMemo::CreateParams(AParams);
  // Scrolling repaints what moved; a width change needs a full repaint only while lines wrap to it.
  AParams.WindowClassStyle &= ~UINT(CS_VREDRAW);
  if (HasHorizontalBar(ScrollBars()) || !WordWrap()) AParams.WindowClassStyle &= ~UINT(CS_HREDRAW);
}

void TcxCustomInnerMemo::CreateWnd() {
  if (FContainer) FContainer->ClearSavedChildControlRegions();
  {
    // Text that the base class puts into the new window is not an edit; the raised count keeps
    // WMSetText from reporting it during creation.
    TMemoCount setting(FInternalTextSettingCount);
    TMemo::CreateWnd();
  }
  if (!HandleAllocated()) return;  // a handler moved it where no window is made yet
  // The outer memo hears the text again (a recreated window keeps it).
  if (!(ComponentState() & (csLoading | csDestroying))) SetText(Text());
  // A new window has its own scroll state, so the container's bars are set from it again.
  WithContainer([](TcxCustomMemo& AMemo) { AMemo.SetScrollBarsParameters(false); });
}

void TcxCustomInnerMemo::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // Sizes are dropped, not stored for later, while the control is being built or its bounds are
  // locked.
  if (FIsCreating || FLockBoundsCount > 0) return;
  if (!FContainer) {
    TMemo::SetBounds(ALeft, ATop, AWidth, AHeight);
    return;
  }
  // Moving the inner memo would otherwise make the container align its children, which positions
  // the inner memo again.
  FContainer->LockAlignControls(true);
  TFinally unlock([container = FContainer] { container->LockAlignControls(false); });
  TMemo::SetBounds(ALeft, ATop, AWidth, AHeight);
}

// The outer editor sees the key first and may use it up or end the handling. What is left
// afterwards, 0 for a used key, goes into FLastKey, from which WMKeyDown judges the outcome.
void TcxCustomInnerMemo::KeyDown(WORD& Key, TShiftState Shift) {
  FInternalUpdating = false;
  if (FContainer) {
    if (!PassKeyToOuterEditor(this, FInternalUpdating, Key,
                              [&] { FContainer->InnerControlKeyDown(Key, Shift); }))
      return;
  }
  if (Key != 0) TMemo::KeyDown(Key, Shift);
  FLastKey = Key;
}

void TcxCustomInnerMemo::KeyPress(wchar_t& Key) {
  // A Tab stays a Tab, and Enter and Escape reach the native memo.
  FInternalUpdating = false;
  // A character already set to 0 was consumed earlier and is not offered to the outer editor.
  if (Key == 0) return;
  if (FContainer) {
    if (!PassKeyToOuterEditor(this, FInternalUpdating, Key,
                              [&] { FContainer->InnerControlKeyPress(Key); }))
      return;
  }
  // The DEL of Ctrl+Backspace, which the system's memo would type as text.
  if (Key == kDeleteChar) Key = 0;
  if (Key != 0) TMemo::KeyPress(Key);
}

void TcxCustomInnerMemo::KeyUp(WORD& Key, TShiftState Shift) {
  FInternalUpdating = false;
  // A memo that does not take tabs drops the release of the Tab key too, so neither the outer
  // editor nor the base class acts on it.
  if (Key == VK_TAB && !WantTabs()) Key = 0;
  if (Key == 0) return;
  if (FContainer) {
    if (!PassKeyToOuterEditor(this, FInternalUpdating, Key,
                              [&] { FContainer->InnerControlKeyUp(Key, Shift); }))
      return;
  }
  if (Key != 0) TMemo::KeyUp(Key, Shift);
}

// Runs a key press through the whole chain and then, if it left the memo untouched, raises the
// outer memo's after-key-down event. The snapshot of text and selection is taken before the
// dispatch for that comparison.
void TcxCustomInnerMemo::WMKeyDown(TMessage& Message) {
  const TShiftState shift = KeyboardShiftState(Message.LParam);
  const TMemoKeyState state(*this);
  FInternalUpdating = false;
  // Cleared first, so that a key which does not get to the end of KeyDown reads as used.
  FLastKey = 0;
  // The handlers run by the dispatch may free this control; members may be read afterwards only
  // while the link is alive.
  TcxObjectLinkScope link(this);
  // The dialog codes are asked while the key goes down: Escape is then left to the dialog.
  TcxFlagScope escape(FEscapePressed, FEscapePressed || Message.WParam == VK_ESCAPE, &link);
  TMemo::WndProc(Message);
  if (!link.Alive()) return;
  WithContainer([](TcxCustomMemo& AMemo) { AMemo.UpdateScrollBarsParameters(); });
  // The event is left out for a used key, for Up and Down, for internal updates and for a key that
  // had an effect. Right at the end of the text passes these tests; a typed Delete that removes a
  // character does not.
  if (FLastKey == 0 || FLastKey == VK_UP || FLastKey == VK_DOWN || FInternalUpdating || state.ChangedIn(*this))
    return;
  // A key that changed neither text nor selection is the memo's after-key-down.
  if (FContainer && FContainer->OnAfterKeyDown) {
    // The handler gets a copy of the key it may change, and the result goes back into the message
    // if the control still exists.
    WORD left = FLastKey;
    CallHandler(FContainer->OnAfterKeyDown, FContainer, left, shift);
    if (link.Alive()) Message.WParam = left;
  }
}

void TcxCustomInnerMemo::WMGetDlgCode(TMessage& Message) {
  TMemo::WndProc(Message);
  if (!FContainer) return;
  // In place, Tab belongs to the editor unless Ctrl is held; Ctrl+Tab stays with the dialog.
  if (FContainer->UsesInplaceBehaviour() && KeyState(VK_CONTROL) >= 0) Message.Result |= DLGC_WANTTAB;
  // The native memo asks for all keys; taking that bit away during Escape lets the dialog have the
  // key.
  if (FEscapePressed) Message.Result &= ~LRESULT(DLGC_WANTALLKEYS);
}

// Clearing passes here twice. The first message is handed to the outer memo's ClearSelection,
// which asks its OnEditing and sets FInternalAction; the message it causes then goes straight to
// the native memo.
void TcxCustomInnerMemo::WMClear(TMessage& Message) {
  if (FContainer && FContainer->FInternalAction) {
    TMemo::WndProc(Message);
    return;
  }
  Message.Result = 0;
  // A read-only memo keeps its text, and the message still counts as handled.
  if (ReadOnly() || !FContainer) return;
  // The container's OnEditing may free it, and this control with it.
  TcxObjectLinkScope link(FContainer);
  TcxFlagScope keyboard(FContainer->FKeyboardAction, true, &link);
  FContainer->ClearSelection();
}

// Native replacements of the selection, including a paste rerouted by the helper, come through
// here. The text gets whole line breaks, and the edit value is brought in line afterwards.
void TcxCustomInnerMemo::EMReplaceSel(TMessage& Message) {
  // The outer memo is asked for permission only while it has the focus and is writable; a refusal
  // drops the text.
  if (FContainer && FContainer->Focused() && !ReadOnly() && !FContainer->DoEditing()) {
    Message.Result = 0;
    return;
  }
  const auto* original = reinterpret_cast<const wchar_t*>(Message.LParam);
  // A null pointer counts as an empty string, so the replacement then deletes the selection.
  const WideString text = NormalizeMemoLineBreaks(original ? WideString(original) : WideString());
  // The message points to the normalised copy during the call and gets its own pointer back
  // afterwards. The copy is declared earlier, so it outlives that use.
  TValueScope<LPARAM> normalised(Message.LParam, reinterpret_cast<LPARAM>(text.c_str()));
  TcxObjectLinkScope link(this);
  TMemo::WndProc(Message);
  // For a change by the spell checker the step is left to the outer memo, whose SetSelText calls
  // AfterChange itself.
  if (!link.Alive() || !FContainer || FContainer->FIsChangeBySpellChecker) return;
  FContainer->SynchronizeEditValue();
}

// Reports a text set from outside to the outer memo as its new edit value. Text written under a
// raised count, as by SetEditValue or CreateWnd, is not reported.
void TcxCustomInnerMemo::WMSetText(TMessage& Message) {
  TcxObjectLinkScope link(this);
  TMemo::WndProc(Message);
  if (!link.Alive() || FInternalTextSettingCount > 0 || !FContainer) return;
  // While loading, nothing is reported; Loaded takes the edit value from the finished text
  // instead.
  if (FContainer->ComponentState() & (csDestroying | csLoading)) return;
  // Storing the value can write the text again; the raised count stops that second message from
  // starting another round.
  TMemoCount reporting(FInternalTextSettingCount);
  const auto* text = reinterpret_cast<const wchar_t*>(Message.LParam);
  FContainer->SetInternalEditValue(Variant(text ? WideString(text) : WideString()));
}

// Gives a native bar's rectangle in window coordinates, which non-client painting needs. A bar
// that is absent, hidden or off screen gives an empty rectangle. A bar at screen x 300 with the
// client area at x 100 starts at 200 + 2 = 202.
RECT TcxCustomInnerMemo::NativeScrollBarBounds(LONG AObjectId) {
  if (!HandleAllocated() || (ComponentState() & csDestroying)) return RECT{};
  SCROLLBARINFO info{};
  info.cbSize = sizeof info;
  if (!QueryScrollBarInfo(Handle(), AObjectId, info)) return RECT{};
  if (info.rgstate[0] & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN)) return RECT{};
  POINT topLeft{info.rcScrollBar.left, info.rcScrollBar.top};
  ::ScreenToClient(Handle(), &topLeft);
  const int width = info.rcScrollBar.right - info.rcScrollBar.left;
  const int height = info.rcScrollBar.bottom - info.rcScrollBar.top;
  // Client to window coordinates: the native border is 2 pixels.
  return RECT{topLeft.x + 2, topLeft.y + 2, topLeft.x + 2 + width, topLeft.y + 2 + height};
}

// The grip is the corner where both bars meet: its columns come from the vertical bar and its rows
// from the horizontal one. With only one bar there is no corner.
RECT TcxCustomInnerMemo::NativeSizeGripBounds() {
  const RECT horizontal = NativeScrollBarBounds(OBJID_HSCROLL);
  const RECT vertical = NativeScrollBarBounds(OBJID_VSCROLL);
  if (IsRectEmpty(&horizontal) || IsRectEmpty(&vertical)) return RECT{};
  return RECT{vertical.left, horizontal.top, vertical.right, horizontal.bottom};
}

void TcxCustomInnerMemo::WMNCPaint(TMessage& Message) {
  // The style is kept to be put back after painting; without a window it is 0 and the base class
  // handles the message.
  const LONG_PTR style = HandleAllocated() ? GetWindowLongPtrW(Handle(), GWL_STYLE) : 0;
  const LONG_PTR bars = WS_HSCROLL | WS_VSCROLL;
  if (!IsScrollBarInfoAvailable() || !(style & bars)) {
    TMemo::WndProc(Message);
    return;
  }
  // The native bars stay hidden under the container's own; only the border is painted.
  SetWindowLongPtrW(Handle(), GWL_STYLE, style & ~bars);
  {
    // The style returns on every way out, even when painting throws, so scrolling keeps its bars.
    TFinally restore([window = Handle(), style] { SetWindowLongPtrW(window, GWL_STYLE, style); });
    TMemo::WndProc(Message);
  }
  // Asked after the bar styles are back, because the bounds depend on the bars being reported as
  // visible.
  const RECT grip = NativeSizeGripBounds();
  if (IsRectEmpty(&grip) || !FContainer) return;
  // The corner lies outside the client area, so a context for the whole window is needed.
  const HDC dc = GetWindowDC(Handle());
  if (!dc) return;
  TFinally release([window = Handle(), dc] { ReleaseDC(window, dc); });
  TCanvas canvas;
  canvas.SetHandle(dc);
  // Scopes end in reverse order: the canvas lets go of the context before the context is released.
  TFinally detach([&canvas] { canvas.SetHandle(nullptr); });
  TcxCanvas cxCanvas(&canvas);
  FContainer->FillSizeGripArea(cxCanvas, grip);
}

// Routes native messages between the memo and its container. The container's menu handling comes
// first; cases that return have dealt with the message or already passed it to the base class, and
// those that break fall through to the base call at the end.
void TcxCustomInnerMemo::WndProc(TMessage& Message) {
  if (FContainer && FContainer->InnerControlMenuHandler(Message)) return;
  switch (Message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // With automatic dragging the press starts a drag and does not reach the native memo, so it
      // moves no caret. At design time the press is handled normally.
      if (FContainer && FContainer->DragMode() == TDragMode::dmAutomatic && !FContainer->IsDesigning()) {
        FContainer->BeginDrag(false);
        return;
      }
      break;
    case WM_KEYDOWN: WMKeyDown(Message); return;
    case WM_GETDLGCODE: WMGetDlgCode(Message); return;
    case CN_KEYDOWN:
      // The dialog code may be asked while the base class handles the key; the flag makes
      // WMGetDlgCode leave Escape to the dialog.
      if (Message.WParam == VK_ESCAPE) {
        TValueScope escape(FEscapePressed, true);
        TMemo::WndProc(Message);
        return;
      }
      break;
    case WM_CLEAR: WMClear(Message); return;
    case EM_REPLACESEL: EMReplaceSel(Message); return;
    case WM_SETTEXT: WMSetText(Message); return;
    case WM_IME_COMPOSITION:
      // Composed input changes text without an ordinary key press, so the permission to edit is
      // asked here as well.
      if (FContainer && !FContainer->DoEditing()) {
        Message.Result = 0;
        return;
      }
      break;
    case WM_UNDO: {
      TcxObjectLinkScope link(this);
      TMemo::WndProc(Message);
      // Undo changes the text inside the native control, so the outer memo is told separately.
      if (link.Alive() && FContainer) FContainer->UndoPerformed();
      return;
    }
    case EM_SETSEL: {
      TcxObjectLinkScope link(this);
      TMemo::WndProc(Message);
      if (link.Alive() && FOnSelChange) CallHandler(FOnSelChange, this);
      return;
    }
    case WM_NCPAINT: WMNCPaint(Message); return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      TMemo::WndProc(Message);
      if (!FContainer || (ComponentState() & csDestroying) || (FContainer->ComponentState() & csDestroying)) return;
      // WParam of WM_SETFOCUS is the window that lost the focus. When that is the container's own
      // window, the focus stayed within the editor and no change is reported.
      const bool fromOuter =
          Message.Msg == WM_SETFOCUS && FContainer->HandleAllocated() && HWND(Message.WParam) == FContainer->Handle();
      if (!fromOuter) FContainer->InnerControlFocusChanged();
      return;
    }
    case WM_SETFONT:
      TMemo::WndProc(Message);
      // A new font can bring new side margins with it; both are set back to 0 so that the text
      // keeps its place.
      if (HandleAllocated()) SendMessageW(Handle(), EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
      return;
    case WM_WINDOWPOSCHANGED:
      WithContainer([](TcxCustomMemo& AMemo) { AMemo.SetScrollBarsParameters(false); });
      break;
    case WM_WINDOWPOSCHANGING: {
      TcxObjectLinkScope link(this);
      TMemo::WndProc(Message);
      // The bars are set after the base class has handled the message, and only if neither control
      // is gone.
      if (link.Alive()) WithContainer([](TcxCustomMemo& AMemo) { AMemo.SetScrollBarsParameters(false); });
      return;
    }
    case WM_NCCALCSIZE: {
      TcxObjectLinkScope link(this);
      TMemo::WndProc(Message);
      if (link.Alive())
        WithContainer([](TcxCustomMemo& AMemo) {
          // The update is posted, not called, because the window's frame is still being
          // calculated. It is left out while the bars are being worked out, which can itself cause
          // this message.
          if (!AMemo.ScrollBarsCalculating() && AMemo.HandleAllocated())
            PostMessageW(AMemo.Handle(), cxContainerUpdateScrollBarsMessage, 0, 0);
        });
      return;
    }
    case CM_MOUSELEAVE:
      TMemo::WndProc(Message);
      if (FContainer) FContainer->ShortRefreshContainer(false);
      return;
    case CN_COMMAND: {
      // Native notifications arrive with their code in the high word: a change of text goes to
      // TextChanged, a scroll refreshes the layout and the bars.
      const WORD code = HIWORD(Message.WParam);
      TcxObjectLinkScope link(this);
      TMemo::WndProc(Message);
      if (!link.Alive()) return;
      WithContainer([code](TcxCustomMemo& AMemo) {
        if (code == EN_CHANGE) AMemo.TextChanged();
        if (code != EN_HSCROLL && code != EN_VSCROLL) return;
        AMemo.LayoutChanged();
        AMemo.SetScrollBarsParameters(false);
      });
      return;
    }
    default: break;
  }
  TMemo::WndProc(Message);
}

// With the left button down the focus came from a click, and selecting everything would undo the
// caret position the click chooses.
void TcxCustomInnerMemo::DoEnter() {
  TcxObjectLinkScope link(this);
  TMemo::DoEnter();
  if (link.Alive() && FAutoSelect && !(ControlState() & csLButtonDown) && HandleAllocated()) SelectAll();
}

// The container may take a message before the native procedure does; the helper's CallDefWndProc
// skips this step.
void TcxCustomInnerMemo::DefaultHandler(TMessage& Message) {
  if (FContainer && FContainer->InnerControlDefaultHandler(Message)) return;
  TMemo::DefaultHandler(Message);
}

// The outer memo gets the event in its own coordinates, so the inner memo's position is added.
// With the inner memo at -2, an X of 10 becomes 8.
void TcxCustomInnerMemo::MouseDown(TMouseButton AButton, TShiftState AShift, int X, int Y) {
  TcxObjectLinkScope link(this);
  TMemo::MouseDown(AButton, AShift, X, Y);
  if (link.Alive() && FContainer) FContainer->InnerControlMouseDown(AButton, AShift, X + Left(), Y + Top());
}

void TcxCustomInnerMemo::MouseMove(TShiftState AShift, int X, int Y) {
  TcxObjectLinkScope link(this);
  TMemo::MouseMove(AShift, X, Y);
  if (link.Alive() && FContainer) FContainer->InnerControlMouseMove(AShift, X + Left(), Y + Top());
}

void TcxCustomInnerMemo::MouseUp(TMouseButton AButton, TShiftState AShift, int X, int Y) {
  TcxObjectLinkScope link(this);
  TMemo::MouseUp(AButton, AShift, X, Y);
  if (link.Alive() && FContainer) FContainer->InnerControlMouseUp(AButton, AShift, X + Left(), Y + Top());
}

void TcxCustomInnerMemo::Click() {
  TcxObjectLinkScope link(this);
  TMemo::Click();
  if (link.Alive() && FContainer) FContainer->InnerControlClick();
}

void TcxCustomInnerMemo::DblClick() {
  TcxObjectLinkScope link(this);
  TMemo::DblClick();
  if (link.Alive() && FContainer) FContainer->InnerControlDblClick();
}

void TcxCustomInnerMemo::DragOver(TObject* ASource, int X, int Y, TDragState AState, bool& AAccept) {
  // The inner memo answers first; the container then gets the same AAccept and can change the
  // answer.
  TMemo::DragOver(ASource, X, Y, AState, AAccept);
  if (FContainer) FContainer->DragOver(ASource, X + Left(), Y + Top(), AState, AAccept);
}

void TcxCustomInnerMemo::DragDrop(TObject* ASource, int X, int Y) {
  TcxObjectLinkScope link(this);
  TMemo::DragDrop(ASource, X, Y);
  if (link.Alive() && FContainer) FContainer->DragDrop(ASource, X + Left(), Y + Top());
}

// ---- TcxCustomMemo

TcxCustomMemo::~TcxCustomMemo() {
  // Cuts the inner memo's link to this object, since it may still receive messages while it is
  // torn down. This has to come before the flag below, after which InnerMemoControl returns null.
  if (TcxCustomInnerMemo* inner = InnerMemoControl()) inner->FContainer = nullptr;
  FMemoDestroying = true;
}

// The inner memo's constructor recognises its container by this owner argument.
TWinControl* TcxCustomMemo::CreateInnerControl() { return new TcxCustomInnerMemo(this); }

// Gives null during destruction and for an inner control of another class, so callers have to
// check.
TcxCustomInnerMemo* TcxCustomMemo::InnerMemoControl() const {
  return FMemoDestroying ? nullptr : dynamic_cast<TcxCustomInnerMemo*>(InnerControl());
}

IcxInnerMemo* TcxCustomMemo::InnerMemo() const {
  TcxCustomInnerMemo* inner = InnerMemoControl();
  return inner ? inner->Helper() : nullptr;
}

// Needs an existing inner memo, as it returns a reference and has no empty answer; Loaded asks
// InnerMemo before it calls this.
TStrings& TcxCustomMemo::Lines() { return InnerMemo()->GetLines(); }

POINT TcxCustomMemo::CaretPos() {
  IcxInnerMemo* inner = InnerMemo();
  return inner ? inner->GetCaretPos() : POINT{};
}

void TcxCustomMemo::SetCaretPos(POINT AValue) {
  if (IcxInnerMemo* inner = InnerMemo()) inner->SetCaretPos(AValue);
}

void TcxCustomMemo::InitializeEditor() {
  TcxCustomTextEdit::InitializeEditor();
  if (TcxCustomInnerMemo* inner = InnerMemoControl()) {
    inner->SetColor(clWindow);
    // The inner memo raises this on every EM_SETSEL, which carries selection changes to the outer
    // editor.
    inner->FOnSelChange = [this](TObject* Sender) { SelChanged(Sender); };
  }
  SetBounds(Left(), Top(), 185, 89);
}

void TcxCustomMemo::AdjustInnerEditPosition() {
  TcxCustomInnerMemo* inner = InnerMemoControl();
  // Moving the inner memo can lead back here through alignment; the flag ends such a nested call
  // at once.
  if (!inner || FInnerPositionAdjusting) return;
  TValueScope adjusting(FInnerPositionAdjusting, true);
  // The inner window is made 2 pixels larger on each side, which pushes its border out of view. A
  // client area of 100 by 50 at (0, 0) gives a window of 104 by 54 at (-2, -2).
  RECT client = ViewInfo().ClientRect;
  // The native 2-pixel border lies outside the client area.
  const RECT bounds{client.left - 2, client.top - 2, client.right + 2, client.bottom + 2};
  // Bounds that already fit are not set again, which saves the window messages a move would cause.
  const RECT now = inner->BoundsRect();
  if (!EqualRect(&now, &bounds))
    inner->SetBounds(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
  AlignControls(inner, client);
}

// The height follows the content only for a standalone memo with a fixed number of visible lines.
bool TcxCustomMemo::IsAutoSizeActive() { return !IsInplace() && ActiveProperties()->VisibleLineCount() >= 1; }

// Ctrl+Enter counts as wanted even without WantReturns. AForceTab accepts Tab whatever WantTabs
// says.
bool TcxCustomMemo::IsWantedKey(WORD AKey, TShiftState AShift, bool AForceTab) {
  if (AKey == VK_RETURN) return ActiveProperties()->WantReturns() || (AShift & ssCtrl);
  if (AKey == VK_TAB) return AForceTab || ActiveProperties()->WantTabs();
  return false;
}

// The characters CR and Tab have the same codes as the Enter and Tab keys, so IsWantedKey can
// judge them. Tab is forced: once it arrives as a character it would be typed. The line feed is
// what Ctrl+Enter produces.
bool TcxCustomMemo::CanKeyPressModifyEdit(wchar_t Key) {
  return TcxCustomTextEdit::CanKeyPressModifyEdit(Key) || Key == L'\n' ||
         ((Key == L'\r' || Key == L'\t') && IsWantedKey(WORD(Key), KeyboardShiftState(), true));
}

void TcxCustomMemo::InnerEditChanged(TObject* Sender) {
  TcxObjectLinkScope link(this);
  TcxCustomTextEdit::InnerEditChanged(Sender);
  if (link.Alive()) UpdateScrollBarsParameters();
}

void TcxCustomMemo::DoEditKeyDown(WORD& Key, TShiftState Shift) {
  TcxObjectLinkScope link(this);
  TcxCustomTextEdit::DoEditKeyDown(Key, Shift);
  if (!link.Alive()) return;
  // Ctrl+A selects all, but only where there is a line to select.
  const bool ctrlA = Key == 'A' && (Shift & ssCtrl) && !(Shift & (ssShift | ssAlt));
  IcxInnerMemo* inner = InnerMemo();
  if (!ctrlA || !inner || inner->GetLines().Count() < 1) return;
  inner->SelectAll();
  // Raised by hand here: the key is set to 0 below and the selection has changed, so WMKeyDown
  // will not raise the event for it.
  if (OnAfterKeyDown) CallHandler(OnAfterKeyDown, this, Key, Shift);
  if (!link.Alive()) return;
  // Ctrl+A also produces a character message, so the key press is marked as handled along with the
  // key.
  FIsKeyPressHandled = true;
  Key = 0;
}

void TcxCustomMemo::KeyDown(WORD& Key, TShiftState Shift) {
  // In place, the Enter that types a line break skips the in-place key handling.
  if (IsInplace() && Key == VK_RETURN) {
    const bool ctrl = (Shift & ssCtrl) != 0;
    const bool wantReturns = ActiveProperties()->WantReturns();
    // True when exactly one of Ctrl and WantReturns holds. With WantReturns on, plain Enter types
    // a break and Ctrl+Enter goes to the in-place handling; with it off, the two swap roles.
    if ((ctrl && !wantReturns) || (!ctrl && wantReturns)) {
      DoEditKeyDown(Key, Shift);
      return;
    }
  }
  TcxCustomTextEdit::KeyDown(Key, Shift);
}

void TcxCustomMemo::InitViewData(TcxCustomEditViewData& AViewData) {
  TcxCustomTextEdit::InitViewData(AViewData);
  // The native memo shows its own scroll state: the view never leaves room for the container's bars.
  AViewData.HScrollBar = nullptr;
  AViewData.VScrollBar = nullptr;
}

// The memo settings are pushed to the inner control before the base class reacts, so its work
// already sees them.
void TcxCustomMemo::PropertiesChanged(TObject* Sender) {
  if (IcxInnerMemo* inner = InnerMemo()) {
    TcxCustomMemoProperties* properties = ActiveProperties();
    // A change of scroll bars makes the native window anew.
    if (inner->GetScrollBars() != properties->ScrollBars()) inner->SetScrollBars(properties->ScrollBars());
    inner->SetWantReturns(properties->WantReturns());
    inner->SetWantTabs(properties->WantTabs());
    inner->SetWordWrap(properties->WordWrap());
  }
  TcxCustomTextEdit::PropertiesChanged(Sender);
}

// A memo that wants tabs behaves like an in-place one, which makes WMGetDlgCode claim the Tab key
// from the dialog.
bool TcxCustomMemo::UsesInplaceBehaviour() {
  return TcxCustomTextEdit::UsesInplaceBehaviour() || ActiveProperties()->WantTabs();
}

void TcxCustomMemo::WndProc(TMessage& Message) {
  // Kept aside because handlers may alter the message while it is dispatched.
  const UINT msg = Message.Msg;
  TcxObjectLinkScope link(this);
  TcxCustomTextEdit::WndProc(Message);
  if (!link.Alive() || (ComponentState() & csDestroying)) return;
  // The bars are updated after the base class has finished, when size, frame or font are already
  // the new ones.
  switch (msg) {
    case WM_WINDOWPOSCHANGED:
    case WM_NCCALCSIZE:
    case CM_WININICHANGE: UpdateScrollBarsParameters(); break;
    case CM_FONTCHANGED: SetScrollBarsParameters(false); break;
    default: break;
  }
}

void TcxCustomMemo::EnabledChanged() {
  TcxCustomTextEdit::EnabledChanged();
  SetScrollBarsParameters(false);
}

void TcxCustomMemo::Loaded() {
  // Text set during loading was not reported as a value, so the edit value is taken from it here,
  // before the base class completes loading. An empty memo keeps the value it has.
  if (InnerMemo() && Lines().Count() > 0) {
    Variant value;
    PrepareEditValue(Variant(Text()), value, InternalFocused());
    StoreEditValue(value);
  }
  TcxCustomTextEdit::Loaded();
}

// Text can run past the lower edge without a bar being shown, so vertical scrolling stays
// possible; horizontal scrolling needs its bar.
bool TcxCustomMemo::AllowScrollWithoutScrollBars(TcxDirection ADirection) {
  return ADirection == dirUp || ADirection == dirDown;
}

// Passes a move of the container's scroll bar to the native memo and reports back through
// AScrollPos where it ended up. Ordinary moves become a native scroll message; large thumb
// positions take another route.
void TcxCustomMemo::Scroll(TScrollBarKind AScrollBarKind, TScrollCode AScrollCode, int& AScrollPos) {
  TcxCustomInnerMemo* inner = InnerMemoControl();
  if (!inner || !inner->HandleAllocated()) return;
  const bool horizontal = AScrollBarKind == sbHorizontal;
  const int bar = horizontal ? SB_HORZ : SB_VERT;
  // Read before the new position is stored, since the horizontal distance below is measured from
  // it.
  const int before = GetScrollPos(inner->Handle(), bar);
  SetScrollPos(inner->Handle(), bar, AScrollPos, FALSE);
  const auto code = WORD(AScrollCode);
  // Line steps of the vertical bar carry no position.
  const bool lineStep = !horizontal && (AScrollCode == scLineUp || AScrollCode == scLineDown);
  // A scroll message carries the thumb's place in 16 bits: a place past them is reached by
  // lines, or across by characters (to within one).
  const bool thumb = AScrollCode == scTrack || AScrollCode == scPosition;
  // Only thumb moves carry a position, so line and page steps go by message at any position.
  if (thumb && AScrollPos > SHRT_MAX) {
    HWND window = inner->Handle();
    if (horizontal) {
      const int width = AverageCharWidth(window);
      const std::int64_t distance = std::int64_t(AScrollPos) - before;
      // Adding half a character with the sign of the distance rounds to the nearest one in both
      // directions. From 1000 to 40000 at width 7: (39000 + 3) / 7 gives 5571 characters.
      const std::int64_t chars = (distance + (distance >= 0 ? width : -width) / 2) / width;
      SendMessageW(window, EM_LINESCROLL, WPARAM(ClampSize(chars, INT_MIN, INT_MAX)), 0);
    } else {
      const LRESULT first = SendMessageW(window, EM_GETFIRSTVISIBLELINE, 0, 0);
      SendMessageW(window, EM_LINESCROLL, 0, LPARAM(std::int64_t(AScrollPos) - first));
    }
  } else {
    TcxControlScrollBar* own = horizontal ? HScrollBar() : VScrollBar();
    TMessage message{};
    message.Msg = horizontal ? WM_HSCROLL : WM_VSCROLL;
    message.WParam = MAKEWPARAM(code, lineStep ? 0 : WORD(AScrollPos));
    // The handle of the container's bar marks the message as coming from a bar control; 0 stands
    // for the window's own bar.
    message.LParam = own && own->HandleAllocated() ? reinterpret_cast<LPARAM>(own->Handle()) : 0;
    inner->Helper()->CallDefWndProc(message);
  }
  // The native memo may stop short of the requested place, so its real position is read back.
  // During tracking the thumb stays where the mouse holds it.
  if (AScrollCode != scTrack) AScrollPos = GetScrollPos(inner->Handle(), bar);
  LayoutChanged();
  // Left out during tracking, so the bar is not set up anew while its thumb is being dragged.
  if (AScrollCode != scTrack) SetScrollBarsParameters(false);
}

// Finishes a change made from code: the edit value follows the text and the editor does not count
// as modified. During a keyboard action it does nothing, so the change stays the user's.
void TcxCustomMemo::AfterChange() {
  if (FKeyboardAction) return;
  ResetFindSelection();
  SynchronizeEditValue();
  SetEditModified(false);
}

// Inserts text over the selection. With the focus, or for the spell checker, it counts as a user's
// edit: it needs permission, and AfterChange leaves it marked as such. The length limit applies
// only with the focus.
void TcxCustomMemo::SetSelText(const WideString& AValue) {
  IcxInnerMemo* inner = InnerMemo();
  if (!inner) return;
  // Room is counted on the text as it will be inserted, its breaks made whole.
  WideString value = NormalizeMemoLineBreaks(AValue);
  const bool focused = Focused();
  const int maxLength = ActiveProperties()->MaxLength();
  if (focused && maxLength > 0) {
    // Only the text before the selection counts (in UTF-16 units).
    const int head = inner->GetSelStart();
    // Summed in 64 bits so that a long text cannot overflow. With a limit of 10 and the selection
    // at 8, "abcd" is cut to "ab", and "a\r\n" to "a" because the break does not fit whole.
    if (std::int64_t(head) + std::int64_t(value.size()) > maxLength) {
      const int room = maxLength - head;
      // With no room left nothing is inserted and the selection stays.
      if (room < 1) return;
      // Whole characters and line breaks: a pair or a CR LF without room for
      // both halves goes whole, and a cut that leaves nothing inserts nothing.
      value.resize(WholeLineBreakCut(value, std::size_t(room)));
      if (value.empty()) return;
    }
  }
  if ((focused || FIsChangeBySpellChecker) && !DoEditing()) return;
  TValueScope keyboard(FKeyboardAction, focused || FIsChangeBySpellChecker);
  TcxObjectLinkScope link(this);
  // Reaches EMReplaceSel by way of the native message, and handlers run there may free this
  // control; hence the link check after it.
  inner->SetSelText(value);
  if (link.Alive()) AfterChange();
}

void TcxCustomMemo::ClearSelection() {
  IcxInnerMemo* inner = InnerMemo();
  // An empty selection ends here, before OnEditing is asked.
  if (!inner || inner->GetSelLength() == 0) return;
  const bool focused = Focused();
  if (focused && !DoEditing()) return;
  TValueScope keyboard(FKeyboardAction, focused);
  TcxObjectLinkScope link(this);
  {
    // Tells WMClear that this deletion is the memo's own, so the message goes to the native
    // control instead of coming back here.
    TValueScope internal(FInternalAction, true);
    inner->ClearSelection();
  }
  if (link.Alive()) AfterChange();
}

void TcxCustomMemo::CutToClipboard() {
  IcxInnerMemo* inner = InnerMemo();
  if (!inner || inner->GetSelLength() == 0) return;
  // The copy has to come first, as ClearSelection removes the text it reads.
  inner->CopyToClipboard();
  ClearSelection();
}

// ---- TcxFilterMemoHelper

TcxFilterControlOperators TcxFilterMemoHelper::GetSupportedFilterOperators(TcxCustomEditProperties*,
                                                                           TcxValueTypeClass, bool) const {
  // Memo columns can be filtered by pattern and by being blank, but not by equality or order.
  return cxFilterOperatorBit(fcoLike) | cxFilterOperatorBit(fcoNotLike) | cxFilterOperatorBit(fcoBlanks) |
         cxFilterOperatorBit(fcoNonBlanks);
}

// ---- The unit

void cxMemoUnitStart() {
  if (TcxRegisteredClasses* registered = RegisteredEditProperties())
    registered->Register(&TcxMemoProperties::StaticClassInfo(), cxGetResourceString(&scxSEditRepositoryMemoItem));
  // Ties the properties class to the helper that answers for it in filters; cxMemoUnitStop removes
  // the same pair.
  FilterEditsController()->Register(EditPropertiesClassOf<TcxMemoProperties>(),
                                    FilterEditHelperClassOf<TcxFilterMemoHelper>());
}

// The controller is looked up, not created, so shutting down does not bring one into being; if it
// is already gone there is nothing to remove.
void cxMemoUnitStop() {
  // The controller goes with its last pair.
  if (TcxFilterEditsController* controller = FindFilterEditsController())
    controller->Unregister(EditPropertiesClassOf<TcxMemoProperties>(), FilterEditHelperClassOf<TcxFilterMemoHelper>());
}

}  // namespace tvk
