/*
 * Keeps one shared image list, built on first use from a bitmap resource, and adds pictures for
 * window kinds as they are asked for. A lookup tries the remembered names first, then either the
 * shell's icon or bitmap files on disk, and whatever is added goes through Remember. The
 * remembered indexes are positions in that one list, so the list and the names live and are
 * dropped together.
 */
#include "Extension.Images.h"

#include "WindowClasses.h"
#include "ZUL.Types.h"
#include "ZUL.Util.h"

#include <shellapi.h>

#include <memory>
#include <utility>
#include <vector>

namespace tvk {

namespace {

void BuildImageListForm(TComponent& root) {
  auto& form = static_cast<TImageListForm&>(root);
  form.SetName(L"ImageListForm");
  auto* list = new TImageList(&form);
  list->SetName(L"Main_ImageList");
  list->SetSize(16, 16);
  list->SetColorDepth(TColorDepth::cd32Bit);
  TBitmap strip;
  strip.LoadFromResourceName(ClassLibraryInstance(), L"TIMAGELISTFORM");
  // Added first, so the drawn pictures take indexes 0 to 272, which fixed numbers such as those in
  // kVCSStatusStrings rely on.
  list->AddMasked(strip, strip.TransparentColor());
  form.Main_ImageList = list;
}
TVK_DESIGN(TImageListForm, BuildImageListForm);

std::unique_ptr<TImageListForm> gImageListForm;
// Window-kind names (compared without regard to case) and their pictures.
std::vector<std::pair<WideString, int>> gKindImages;

int CachedIndex(const WideString& kindName) {
  for (const auto& [name, index] : gKindImages)
    if (SameTextIgnoringCase(name, kindName)) return index;
  return -1;
}

// A failed add (-1) is passed through but not stored, so the next request tries again.
int Remember(const WideString& kindName, int index) {
  if (index >= 0) gKindImages.emplace_back(kindName, index);
  return index;
}

TImageList& MainList() {
  TImageList* list = GetMainImageList();
  if (!list) throw Exception(L"The shared image list cannot be made");
  return *list;
}

// The system's small icon for a file of that name, asked by name alone: no
// file is made, renamed or deleted, whatever the name holds.
int AddSystemFileIcon(const WideString& kindName) {
  SHFILEINFOW info{};
  // The returned handle is the system's own image list: it is only drawn from and must not be
  // destroyed.
  auto systemList = reinterpret_cast<HIMAGELIST>(
      SHGetFileInfoW(kindName.c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                     SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES));
  if (!systemList) return -1;
  TImageList& list = MainList();
  TBitmap picture;
  picture.SetSize(list.Width(), list.Height());
  // The fill shows through where the icon is transparent and serves as the mask colour.
  picture.Canvas().Brush().SetColor(clFuchsia);
  picture.Canvas().FillRect(RECT{0, 0, list.Width(), list.Height()});
  ImageList_Draw(systemList, info.iIcon, picture.Canvas().Handle(), 0, 0, ILD_NORMAL);
  return Remember(kindName, list.AddMasked(picture, picture.TransparentColor()));
}

bool ExistingFile(const WideString& folder, const WideString& name) {
  // An empty folder is no host folder: the current folder is not looked in.
  return !folder.empty() && FileExists(folder + name);
}

}  // namespace

TImageList* GetMainImageList() {
  if (!gImageListForm) {
    TImageListForm* made = nullptr;
    // A failure leaves gImageListForm empty, so a later call tries to build it again.
    if (FAILED(Guard([&] { made = CreateComponent<TImageListForm>(nullptr); }))) return nullptr;
    gImageListForm.reset(made);
  }
  return gImageListForm->Main_ImageList;
}

int AddImageFromSystemPath(const WideString& fileNameOnly, const WideString& kindName) {
  WideString file = fileNameOnly + L".bmp";
  WideString path;
  // The user folder comes first, so a bitmap there wins over one of the same name in the program
  // folder.
  for (const WideString& folder : {GetUserFolder(), GetProgramFolder()}) {
    if (ExistingFile(folder, file)) {
      path = folder + file;
      break;
    }
  }
  if (path.empty()) {
    ForEachPluginFolder([&](const WideString& folder, bool& stop) {
      for (const wchar_t* sub : {L"DocumentImages\\", L"Buttons\\"}) {
        if (ExistingFile(folder + sub, file)) {
          path = folder + sub + file;
          // The return leaves only this folder's callback; stop ends the walk over the others.
          stop = true;
          return;
        }
      }
    });
  }
  if (path.empty()) return -1;
  TBitmap picture;
  try {
    picture.LoadFromFile(path);
  } catch (const Exception&) {
    return -1;  // a picture that cannot be read is one not found: looked for again next time
  }
  return Remember(kindName, MainList().AddMasked(picture, picture.TransparentColor()));
}

int GetWindowKindImageIndex(const WideString& kindName) {
  int cached = CachedIndex(kindName);
  if (cached >= 0) return cached;
  // Tested before the host is asked, so these names need no host client.
  if (UpperCaseText(kindName).starts_with(L"UNKNOWN")) return AddSystemFileIcon(kindName);
  IServerWindowKind kind = GetHostClient().GetWindowKindByName(kindName);
  // The file is sought by the icon's name but remembered under kindName, the name CachedIndex will
  // be given next time.
  int index = kind ? AddImageFromSystemPath(kind.GetIconName(), kindName) : -1;
  if (index < 0) index = AddImageFromSystemPath(kindName, kindName);
  return index;
}

void ImagesUnitShutdown() {
  gKindImages.clear();
  gImageListForm.reset();
}

}  // namespace tvk
