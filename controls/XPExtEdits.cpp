/*
 * Implements a combo box that remembers its entries in the registry. The item list itself is the
 * history: loading fills it from one string value, and saving writes its whole text back under the
 * current path. Enter, or a form closing with mrOk, moves the typed text to the top. Window
 * destruction and the destructor both go through the non-throwing save, so the list must still be
 * readable when they run.
 */
#include "XPExtEdits.h"

#include "Forms.h"
#include "Registry.h"

namespace tvk {

namespace {

struct THistoryPath {
  WideString Key, Value;
};

// The part before the last backslash is the key (without a trailing one),
// the part after it the value name.
THistoryPath SplitHistoryPath(const WideString& path) {
  // With "App\Edits\Name" the key is "App\Edits" and the value "Name"; without a backslash the key
  // is empty and the whole path names the value.
  const auto slash = path.rfind(L'\\');
  if (slash == WideString::npos) return {L"", path};
  WideString key = path.substr(0, slash);
  if (!key.empty() && key.back() == L'\\') key.pop_back();
  return {key, path.substr(slash + 1)};
}

}  // namespace

const wchar_t* const TXPHistoryEdit::kLegacyPrefix = L"Software\\TvkToolkit\\StyledControls\\Common\\EditHistory\\";

// One string shared by all history edits. It is joined to the rest without a separator, so a
// prefix meant as a key must end in a backslash.
WideString& TXPHistoryEdit::RootPrefix() {
  static WideString prefix;
  return prefix;
}

TXPHistoryEdit::TXPHistoryEdit(TComponent* owner) : TXPCustomComboBox(owner) {
  SetStyle(TComboBoxStyle::csDropDown);
}

TXPHistoryEdit::~TXPHistoryEdit() {
  // Past this destructor the window is destroyed by a base that no longer
  // knows the history.
  if (HandleAllocated()) SaveDuringTeardown();
}

WideString TXPHistoryEdit::CurrentPath() const {
  if (!FRegKey.empty()) return RootPrefix() + FRegKey;
  const WideString ownerClass = Owner() ? WideString(Owner()->ClassName()) : WideString();
  return RootPrefix() + ownerClass + L"\\" + Name();
}

WideString TXPHistoryEdit::LegacyPath() const {
  if (!FRegKey.empty()) return kLegacyPrefix + FRegKey;
  if (!Name().empty()) return kLegacyPrefix + Name() + L"Prop";
  return WideString(kLegacyPrefix) + L"Default";
}

bool TXPHistoryEdit::ReadPath(const WideString& path) {
  const THistoryPath split = SplitHistoryPath(path);
  TRegistry registry;
  if (!registry.OpenKey(split.Key, false) || !registry.ValueExists(split.Value)) return false;
  WideString text;
  try {
    text = registry.ReadString(split.Value);
  } catch (const ERegistryException&) {
    return false;  // not text: another program's value, or a damaged one, is no history
  }
  // SetText replaces the list, so the selection is put back by position, not by text.
  const int index = ItemIndex();
  Items().SetText(text);
  SetItemIndex(index);
  registry.CloseKey();
  return true;
}

void TXPHistoryEdit::LoadHistory() {
  if (ComponentState() & csDesigning) return;
  // A current value that is present but empty still counts as read, so a cleared history does not
  // bring the legacy one back.
  if (ReadPath(CurrentPath()) || ReadPath(LegacyPath())) return;
  Items().SetText(L"");
}

void TXPHistoryEdit::SaveHistory() {
  if (ComponentState() & csDesigning) return;
  const THistoryPath split = SplitHistoryPath(CurrentPath());
  TRegistry registry;
  if (!registry.OpenKey(split.Key, true))
    throw ERegistryException(L"Failed to create key " + split.Key);
  registry.WriteString(split.Value, Items().Text());
  registry.CloseKey();
}

void TXPHistoryEdit::AddToHistory() {
  ++FSuppressChange;
  try {
    const WideString text = UnicodeText();
    const int existing = Items().IndexOf(text);
    // Removing the old entry first makes this a move: entering c over a, b, c gives c, a, b.
    if (existing >= 0) Items().Delete(existing);
    if (!text.empty()) {
      Items().Insert(0, text);
      SetItemIndex(0);
    }
  } catch (...) {
    --FSuppressChange;
    throw;
  }
  --FSuppressChange;
}

// Also called from the destructor, where an escaping exception would end the program.
void TXPHistoryEdit::SaveDuringTeardown() noexcept {
  try {
    SaveHistory();
  } catch (...) {
    const WideString text = L"History not saved: " + ExceptionMessage(std::current_exception()) + L"\n";
    OutputDebugStringW(text.c_str());
  }
}

void TXPHistoryEdit::Loaded() {
  TXPCustomComboBox::Loaded();
  LoadHistory();
}

void TXPHistoryEdit::DestroyWindowHandle() {
  SaveDuringTeardown();
  TXPCustomComboBox::DestroyWindowHandle();
}

void TXPHistoryEdit::WMDestroy(TMessage& message) {
  TCustomForm* form = GetParentForm(this);
  if (form && form->ModalResult() == mrOk) {
    try {
      AddToHistory();
    } catch (...) {
      OutputDebugStringW(L"History entry not added\n");
    }
  }
  SaveDuringTeardown();
  TVK_INHERITED(message);
}

void TXPHistoryEdit::KeyPress(wchar_t& key) {
  if (key == L'\r') {
    // The base still gets the call below, but with a zero key instead of Enter.
    key = 0;
    // The handler may free the form, and this edit with it (a dialog closed on Enter).
    TControlFreeWatch watch(*this);
    if (OnEnterHit) CallHandler(OnEnterHit, this);
    if (watch.Freed()) return;
  }
  TXPCustomComboBox::KeyPress(key);
}

void TXPHistoryEdit::CMWantSpecialKey(TMessage& message) {
  TVK_INHERITED(message);
  if (message.WParam == VK_RETURN) AddToHistory();
}

TVK_MESSAGE_MAP(TXPHistoryEdit, {WM_DESTROY, &TXPHistoryEdit::WMDestroy},
                {CM_WANTSPECIALKEY, &TXPHistoryEdit::CMWantSpecialKey})

}  // namespace tvk
