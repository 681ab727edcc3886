/*
 * Puts real controls on a form and wraps each as a subject that loads a stream, prints what the
 * load may alter and counts what it tells. Beside each subject a sample function arranges another
 * control of the same make-up and returns its saved form as bytes, which the runner damages and
 * hands to Load. From there the bytes go straight to the tree, through a file, or as text into a
 * registry key that the control then reads. The registry subjects and samples of one process share
 * one key, so each load rewrites it first.
 */
#pragma once
// The tree list's node stream and layouts and the inspector's layout as rows
// of the loaders' table: a registry layout is damaged as text, each line a
// value, and written into the registry before it is loaded.
#include "DamagedSources.h"
#include "Subjects.h"

#include "Forms.h"
#include "TreeListPublished.h"
#include "dxInspct.h"

#include <memory>
#include <sstream>
#include <string>

namespace loadsandassigns_test {

// Sample and subject of one row must be given the same value: the ini sample is a file's bytes,
// while the registry sample is the text that TRegistryLayout writes and reads.
enum class TLayoutStore { IniFile, Registry };

// A tree list of three columns in two bands, counting its repaints: what a
// program sees of an update that ends.
class TLayoutTreeList : public tvk::TdxTreeList {
public:
  TVK_CLASS(TLayoutTreeList, tvk::TdxTreeList)
  using TdxTreeList::TdxTreeList;
  void Invalidate() override {
    ++Invalidations;
    TdxTreeList::Invalidate();
  }
  int Invalidations = 0;
};

// Sample and subject both start from this form, so the names and the columns' bands agree on the
// two sides, and a loaded layout meets the columns it was saved from.
struct TLayoutTreeForm {
  std::unique_ptr<tvk::TForm> Form{tvk::CreateComponent<tvk::TForm>(nullptr, tvk::kCreateNew)};
  TLayoutTreeList* Tree;
  TLayoutTreeForm() {
    Form->SetName(L"LayoutForm");
    Tree = tvk::CreateComponent<TLayoutTreeList>(Form.get());
    Tree->SetName(L"TL");
    Tree->SetParent(Form.get());
    Tree->Bands().Add();
    Tree->Bands().Add();
    for (int i = 0; i < 3; ++i) Tree->CreateColumnEx(tvk::ComponentClassOf<tvk::TdxTreeListColumn>(), Form.get());
    // Columns 0 and 2 go to band 0 and column 1 to band 1, so both bands hold something.
    for (int i = 0; i < 3; ++i) Tree->Columns(i)->SetBandIndex(i % 2);
  }
};

// A registry key of this run's own, its layout written as text and back.
class TRegistryLayout {
public:
  // The process id keeps test processes that run at once apart. Instances within one process do
  // share the path: in "subject = row.Make()" the new subject is built first, then the old one's
  // destructor erases the key. That does no harm, as SetText builds the key anew before each load.
  TRegistryLayout() : FPath(L"Software\\TvkLoadsTest\\" + std::to_wstring(GetCurrentProcessId())) { Erase(); }
  ~TRegistryLayout() {
    Erase();
    // RegDeleteKeyW refuses a key that still has subkeys, so the parent goes only when no other
    // process has its layout below it.
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\TvkLoadsTest");
  }
  const std::wstring& Path() const { return FPath; }
  void Erase() { RegDeleteTreeW(HKEY_CURRENT_USER, FPath.c_str()); }
  // "[sub\key]" lines, then "name=value" lines of its string values.
  std::string Text() const {
    std::string text;
    Export(L"", text);
    return text;
  }
  // Erasing first keeps the values of an earlier damage out of this load. The root key is created
  // even for empty text, so a sample cut at 0 is loaded from an empty key, not from a missing one.
  // Lines that are neither a header nor a name with a value are passed over, as damage can produce
  // them.
  void SetText(const std::string& text) {
    Erase();
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, FPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
        if (key) RegCloseKey(key);
        // Cleared so that, if the next key cannot be created, the values below its header are
        // skipped and not written through the closed handle.
        key = nullptr;
        const std::wstring sub = FPath + Wide(line.substr(1, line.size() - 2));
        RegCreateKeyExW(HKEY_CURRENT_USER, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
      } else if (const std::size_t equals = line.find('='); key && equals != std::string::npos) {
        const std::wstring name = Wide(line.substr(0, equals)), value = Wide(line.substr(equals + 1));
        // The size is in bytes and includes the terminator: "140" has 3 characters and is stored
        // as 4 wide ones.
        RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       DWORD((value.size() + 1) * sizeof(wchar_t)));
      }
    }
    if (key) RegCloseKey(key);
  }

private:
  // Widens byte by byte with no code page, so a damaged byte still becomes some character and
  // cannot fail to convert.
  static std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }
  // Writes a key's values before going down into its subkeys, so each value line stands under its
  // own header when SetText reads it back.
  void Export(const std::wstring& sub, std::string& text) const {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, (FPath + sub).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    // The root has an empty sub and gives "[]", which SetText resolves to FPath itself. A subkey's
    // sub begins with the backslash that joins it to FPath.
    text += "[" + Narrow(sub) + "]\n";
    wchar_t name[256], value[256];
    for (DWORD i = 0;; ++i) {
      // Both lengths are overwritten by the call with what it found, so they are set back to the
      // buffers' full size on each pass; the name's counts characters, the value's bytes.
      DWORD nameLength = 256, valueSize = sizeof value, type = 0;
      if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(value), &valueSize) !=
          ERROR_SUCCESS)
        break;
      if (type == REG_SZ) text += Narrow(name) + "=" + Narrow(value) + "\n";
    }
    for (DWORD i = 0;; ++i) {
      DWORD nameLength = 256;
      if (RegEnumKeyExW(key, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      Export(sub + L"\\" + name, text);
    }
    RegCloseKey(key);
  }
  std::wstring FPath;
};

inline Bytes AsBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// ---- The node stream

// Two top-level nodes, the first with a child.
inline void AddNodes(tvk::TdxTreeList& tree, const wchar_t* prefix) {
  tvk::TdxTreeListNode* first = tree.Add();
  first->SetString(0, std::wstring(prefix) + L"1");
  first->AddChild()->SetString(1, std::wstring(prefix) + L"1.1");
  tree.Add()->SetString(0, std::wstring(prefix) + L"2");
}

// The loaded nodes must differ from those held at the start, or the runner stops at the sample:
// hence the prefix "before " here and "s" in the sample.
class TNodeStreamSubject : public TSubject {
public:
  explicit TNodeStreamSubject(bool fromFile) : FFromFile(fromFile), FFile(L".nodes") {
    AddNodes(*F.Tree, L"before ");
    F.Tree->GetItem(0)->SetFocused(true);
    // Hooked up after the first node got the focus, so that this change is not counted.
    F.Tree->OnChangeNode = [this](tvk::TObject*, tvk::TdxTreeListNode*, tvk::TdxTreeListNode*) { ++FFocusChanges; };
  }
  void Load(tvk::TStream& stream) override {
    if (FFromFile) F.Tree->LoadFromFile(FFile.Write(stream));
    else F.Tree->LoadFromStream(stream);
  }
  std::string State() override {
    tvk::TMemoryStream nodes;
    F.Tree->SaveToStream(nodes);
    // The lock value is part of the state, so a failed load that leaves it altered counts as a
    // changed object.
    return Hex(nodes.Memory(), nodes.Bytes().size()) + " locked " + std::to_string(F.Tree->LockUpdate());
  }
  // The runner only compares this sum before and after, so a repaint or a focus change is enough
  // to count as told.
  int Told() override { return F.Tree->Invalidations + FFocusChanges; }
  // The added nodes pile up over the failed loads of one subject; the runner takes the state
  // afresh before each damage, so they do not count as a fault.
  void Change() override {
    tvk::TdxTreeListNode* later = F.Tree->Add();
    later->SetString(0, L"later");
    later->SetFocused(true);
  }

private:
  TLayoutTreeForm F;
  int FFocusChanges = 0;
  bool FFromFile;
  TLoadedFile FFile;
};

inline Bytes NodeStreamSample() {
  TLayoutTreeForm form;
  AddNodes(*form.Tree, L"s");
  return Saved([&](tvk::TStream& s) { form.Tree->SaveToStream(s); });
}

inline std::unique_ptr<TSubject> MakeNodeStreamSubject(bool fromFile) {
  return std::make_unique<TNodeStreamSubject>(fromFile);
}

// ---- The tree list's layout

// The sample's layout: bands swapped and widened, columns moved, hidden, sized and sorted.
inline void ArrangeLayout(tvk::TdxTreeList& tree) {
  // Order matters here, as bands and columns are looked up by position. Width 140 goes to the band
  // just moved to the front, and column 2 is moved last, so the indices above it still mean the
  // original columns.
  tree.Bands().GetItem(1)->SetIndex(0);
  tree.Bands().GetItem(0)->SetWidth(140);
  tree.Columns(0)->SetVisible(false);
  tree.Columns(1)->SetWidth(77);
  tree.Columns(2)->SetSorted(tvk::csDown);
  tree.Columns(2)->SetIndex(0);
  tree.SetShowGrid(true);
}

class TTreeLayoutSubject : public TSubject {
public:
  explicit TTreeLayoutSubject(TLayoutStore store) : FStore(store), FFile(L".ini") {}
  void Load(tvk::TStream& stream) override {
    if (FStore == TLayoutStore::IniFile) return F.Tree->LoadFromIniFile(FFile.Write(stream));
    const std::int64_t size = stream.Size() - stream.Position();
    std::string text(std::size_t(std::max<std::int64_t>(size, 0)), '\0');
    // The whole source is read before the registry or the tree is touched, so a source that raises
    // here leaves both as they were. An empty one skips the read.
    if (!text.empty()) stream.ReadBuffer(text.data(), text.size());
    FRegistry.SetText(text);
    F.Tree->LoadFromRegistry(L"\\" + FRegistry.Path());
  }
  // Bands are listed in their present order with their IDs, and columns with their names, so a
  // mere change of order shows as well as a changed width.
  std::string State() override {
    tvk::TdxTreeList& tree = *F.Tree;
    std::string state = "grid " + std::to_string(tree.FShowGrid) + " locked " + std::to_string(tree.LockUpdate());
    for (int i = 0; i < tree.Bands().Count(); ++i) {
      tvk::TdxTreeListBand* band = tree.Bands().GetItem(i);
      state += " band " + std::to_string(band->ID()) + " " + std::to_string(band->Visible()) + " " +
               std::to_string(band->Width());
    }
    for (int i = 0; i < tree.ColumnCount(); ++i) {
      tvk::TdxTreeListColumn* column = tree.Columns(i);
      state += " " + Narrow(column->Name()) + " " + std::to_string(column->Visible()) + " " +
               std::to_string(column->Width()) + " " + std::to_string(column->BandIndex()) + " " +
               std::to_string(column->RowIndex()) + " " + std::to_string(int(column->Sorted()));
    }
    return state;
  }
  int Told() override { return F.Tree->Invalidations; }
  // One more than the present width is a real change on each call, however often the runner
  // repeats it.
  void Change() override { F.Tree->Columns(0)->SetWidth(F.Tree->Columns(0)->Width() + 1); }

private:
  TLayoutTreeForm F;
  TLayoutStore FStore;
  TLoadedFile FFile;
  TRegistryLayout FRegistry;
};

// The sample's layout as an ini file's text, or as the registry's.
inline Bytes TreeLayoutSample(TLayoutStore store) {
  TLayoutTreeForm form;
  ArrangeLayout(*form.Tree);
  if (store == TLayoutStore::Registry) {
    TRegistryLayout registry;
    form.Tree->SaveToRegistry(L"\\" + registry.Path());
    // The text is taken before the destructor of registry erases the key.
    return AsBytes(registry.Text());
  }
  TLoadedFile file(L".ini");
  form.Tree->SaveToIniFile(file.Name());
  tvk::TMemoryStream text;
  text.LoadFromFile(file.Name());
  return text.Bytes();
}

inline std::unique_ptr<TSubject> MakeTreeLayoutSubject(TLayoutStore store) {
  return std::make_unique<TTreeLayoutSubject>(store);
}

// ---- The inspector's layout

class TLayoutInspector : public tvk::TCustomdxInspectorControl {
public:
  TVK_CLASS(TLayoutInspector, tvk::TCustomdxInspectorControl)
  using TCustomdxInspectorControl::TCustomdxInspectorControl;
  void Invalidate() override {
    ++Invalidations;
    TCustomdxInspectorControl::Invalidate();
  }
  int Invalidations = 0;
};

class TInspectorLayoutSubject : public TSubject {
public:
  TInspectorLayoutSubject() {
    FInspector = tvk::CreateComponent<TLayoutInspector>(FForm.get());
    FInspector->SetParent(FForm.get());
    FInspector->SetBounds(0, 0, 300, 200);
  }
  // Reads everything into memory first, then replaces the key's content, and only then lets the
  // inspector load, so a failing source never reaches the control.
  void Load(tvk::TStream& stream) override {
    const std::int64_t size = stream.Size() - stream.Position();
    std::string text(std::size_t(std::max<std::int64_t>(size, 0)), '\0');
    if (!text.empty()) stream.ReadBuffer(text.data(), text.size());
    FRegistry.SetText(text);
    FInspector->LoadFromRegistry(L"\\" + FRegistry.Path());
  }
  std::string State() override {
    // Holds the two values the sample sets, and the lock value, which shows an update left open.
    return std::to_string(FInspector->BandWidth()) + " " + std::to_string(FInspector->DividerPos()) + " locked " +
           std::to_string(FInspector->LockUpdate());
  }
  int Told() override { return FInspector->Invalidations; }
  void Change() override { FInspector->SetDividerPos(FInspector->DividerPos() + 1); }

private:
  std::unique_ptr<tvk::TForm> FForm{tvk::CreateComponent<tvk::TForm>(nullptr, tvk::kCreateNew)};
  TLayoutInspector* FInspector = nullptr;
  TRegistryLayout FRegistry;
};

inline Bytes InspectorLayoutSample() {
  std::unique_ptr<tvk::TForm> form(tvk::CreateComponent<tvk::TForm>(nullptr, tvk::kCreateNew));
  auto* inspector = tvk::CreateComponent<tvk::TCustomdxInspectorControl>(form.get());
  inspector->SetParent(form.get());
  // The same bounds as the subject's, so that 170 and 66 are loaded into a control of the size
  // they were set in.
  inspector->SetBounds(0, 0, 300, 200);
  inspector->SetBandWidth(170);
  inspector->SetDividerPos(66);
  TRegistryLayout registry;
  inspector->SaveToRegistry(L"\\" + registry.Path());
  return AsBytes(registry.Text());
}

inline std::unique_ptr<TSubject> MakeInspectorLayoutSubject() { return std::make_unique<TInspectorLayoutSubject>(); }

}  // namespace loadsandassigns_test
