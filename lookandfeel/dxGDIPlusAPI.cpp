/*
 * Binds GDI+ at run time. The first CheckGdiPlusAvailable call loads the DLL, resolves the names
 * of the entry list into one table and starts the library; after that GdipEntry hands out typed
 * pointers from the table. The loaded flag, library handle, tokens and table are shared by the
 * whole unit and belong together. Shutdown first tells the registered listeners, so that they can
 * release their GDI+ objects while the library still runs, and only then frees the DLL. The rest
 * turns failed statuses into exceptions, converts colours, creates bitmaps and looks up image
 * encoders by MIME type.
 */
#include "dxGDIPlusAPI.h"

#include "LookAndFeelResources.h"
#include "Files.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

namespace tvk {

namespace {

// Built from the same list as TGdipEntry, so the name at index i is the export that belongs to
// enum value i; both grow when an entry is added to the macro.
constexpr const char* kEntryNames[] = {
#define TVK_GDIP_NAME(name) #name,
    TVK_GDIPLUS_ENTRIES(TVK_GDIP_NAME)
#undef TVK_GDIP_NAME
};
static_assert(std::size(kEntryNames) == gpEntryCount);

// The library's start-up records (the flat API's own layout).
struct TGdiplusStartupInput {
  UINT32 GdiplusVersion;
  void* DebugEventCallback;
  BOOL SuppressBackgroundThread;
  BOOL SuppressExternalCodecs;
};
using TNotificationHook = TdxGpStatus(WINAPI*)(ULONG_PTR* token);
using TNotificationUnhook = void(WINAPI*)(ULONG_PTR token);
struct TGdiplusStartupOutput {
  TNotificationHook NotificationHook;
  TNotificationUnhook NotificationUnhook;
};

// Laid out as the records GdipGetImageEncoders writes, so the fields must not be reordered. The
// string pointers lead into the buffer passed to that call, which has to outlive their use.
struct TImageCodecInfo {
  CLSID Clsid;
  GUID FormatID;
  const WCHAR* CodecName;
  const WCHAR* DllName;
  const WCHAR* FormatDescription;
  const WCHAR* FilenameExtension;
  const WCHAR* MimeType;
  DWORD Flags, Version, SigCount, SigSize;
  const BYTE* SigPattern;
  const BYTE* SigMask;
};

TGdiPlusEntries gEntries;
HMODULE gLibrary = nullptr;
bool gLoaded = false;
ULONG_PTR gToken = 0, gNotificationToken = 0;
TGdiplusStartupOutput gStartupOutput{};
std::string gMissingEntry;
// Kept past the process's static destructors: an image among them still leaves it.
std::set<IdxGdipStopListener*>& StopListeners() {
  static auto* listeners = new std::set<IdxGdipStopListener*>;
  return *listeners;
}

FARPROC LookUpByName(HMODULE AModule, const char* AName) { return GetProcAddress(AModule, AName); }

void ShowMissingBox(const WideString& AText, const WideString& ACaption, UINT AFlags) {
  MessageBoxW(nullptr, AText.c_str(), ACaption.c_str(), AFlags);
}

void HaltProcess() { ExitProcess(1); }

TResStringRec sInvalidOperation(IDS_dxGdipInvalidOperation), sApplicationError(IDS_dxApplicationError),
    sGdipMissing(IDS_dxGdipMissing);

bool StartGdiPlus() {
  auto startup = GdipEntry<TdxGpStatus(WINAPI*)(ULONG_PTR*, const TGdiplusStartupInput*, TGdiplusStartupOutput*)>(
      gpGdiplusStartup);
  // A library leaves the background thread to the host's message loop.
  TGdiplusStartupInput input{1, nullptr, IsUnitLoadingDeferred() ? TRUE : FALSE, FALSE};
  gStartupOutput = {};
  // Without suppression GDI+ runs its own background thread and needs no output record. With it
  // the output is mandatory, since the caller must then run the notification hook itself.
  if (!IsUnitLoadingDeferred()) return startup(&gToken, &input, nullptr) == Ok;
  if (startup(&gToken, &input, &gStartupOutput) != Ok) return false;
  if (gStartupOutput.NotificationHook && gStartupOutput.NotificationHook(&gNotificationToken) == Ok) return true;
  // Started but unusable: stopped again, so a retry starts it only once more.
  GdipEntry<void(WINAPI*)(ULONG_PTR)>(gpGdiplusShutdown)(gToken);
  gToken = gNotificationToken = 0;
  return false;
}

// Leaves gLoaded false on failure, so the next call tries again. A library handle once obtained is
// kept, which means a retry repeats the lookups without another LoadLibrary.
void LoadGdiPlus() {
  if (gLoaded) return;
  // Keeps Windows from showing its own file error box while the DLL is searched for; the previous
  // mode is restored at once because it applies to the whole process.
  const UINT oldMode = SetErrorMode(SEM_NOOPENFILEERRORBOX);
  if (!gLibrary) gLibrary = LoadLibraryW(L"gdiplus.dll");
  SetErrorMode(oldMode);
  if (!gLibrary) return;
  gEntries = TGdiPlusEntries{};
  gMissingEntry.clear();
  gLoaded = true;
  for (int i = 0; i < gpEntryCount && gLoaded; ++i) {
    gEntries.Entry[i] = GdipEntryLookup(gLibrary, kEntryNames[i]);
    if (!gEntries.Entry[i]) {
      gLoaded = false;  // a partial GDI+ counts as missing
      gMissingEntry = kEntryNames[i];
    }
  }
  if (gLoaded && !StartGdiPlus()) {
    gLoaded = false;
    gStartupOutput = {};
  }
}

}  // namespace

TGdipEntryLookup GdipEntryLookup = &LookUpByName;
TGdipMissingMessage GdipMissingMessage = &ShowMissingBox;
TGdipHalt GdipHalt = &HaltProcess;
CLSID BMPEncoder{}, PNGEncoder{}, JPEGEncoder{}, TIFFEncoder{}, GIFEncoder{};

EdxGdipException::EdxGdipException(TdxGpStatus AStatus)
    : EdxException([AStatus] {
        WideString format = LoadResString(&sInvalidOperation);
        // The code takes at most 11 characters (a negative 32-bit value) in place of its
        // placeholder, so 16 spare ones also cover the terminator.
        std::vector<wchar_t> text(format.size() + 16);
        std::swprintf(text.data(), text.size(), format.c_str(), int(AStatus));
        return WideString(text.data());
      }()),
      FStatus(AStatus) {}

const TGdiPlusEntries& GdiPlusEntries() { return gEntries; }

const char* GdiPlusEntryName(TGdipEntry AEntry) { return kEntryNames[AEntry]; }

const std::string& GdiPlusMissingEntry() { return gMissingEntry; }

bool CheckGdiPlusAvailable(bool AShowMessageWhenMissing) {
  if (!gLoaded) LoadGdiPlus();
  if (!gLoaded && AShowMessageWhenMissing) {
    GdipMissingMessage(LoadResString(&sGdipMissing), LoadResString(&sApplicationError), MB_TASKMODAL | MB_ICONERROR);
    GdipHalt();
  }
  return gLoaded;
}

void AddGdipStopListener(IdxGdipStopListener* AListener) { StopListeners().insert(AListener); }

void RemoveGdipStopListener(IdxGdipStopListener* AListener) { StopListeners().erase(AListener); }

void ShutdownGdiPlus() {
  // A listener may take others with it: each is told only while it still listens.
  if (gLoaded)
    for (IdxGdipStopListener* listener :
         std::vector<IdxGdipStopListener*>(StopListeners().begin(), StopListeners().end()))
      if (StopListeners().count(listener)) listener->GdiPlusStopping();
  if (gLoaded && IsUnitLoadingDeferred()) {
    if (gStartupOutput.NotificationUnhook) gStartupOutput.NotificationUnhook(gNotificationToken);
    GdipEntry<void(WINAPI*)(ULONG_PTR)>(gpGdiplusShutdown)(gToken);
  }
  if (gLibrary) FreeLibrary(gLibrary);
  gLibrary = nullptr;
  gLoaded = false;
  // Cleared so that no pointer into the unloaded DLL stays reachable through GdipEntry; the next
  // demand loads and resolves everything anew.
  gEntries = TGdiPlusEntries{};
  gStartupOutput = {};
  gToken = gNotificationToken = 0;
}

void CheckGdipStatus(TdxGpStatus AStatus) {
  if (AStatus != Ok) throw EdxGdipException(AStatus);
}

void CheckGdipCondition(bool ACondition) {
  if (!ACondition) throw EdxGdipException(InvalidParameter);
}

uint32_t ColorToGdipARGB(TColor AColor, uint8_t AAlpha) { return AColor == clNone ? 0 : ColorToQuad(AColor, AAlpha); }

void* CreateGdipBitmap(int AWidth, int AHeight) {
  constexpr int kPixelFormat32bppPARGB = 0x000E200B;
  // GDI+ answers some sizes it never allocates: one whose bytes a picture size cannot count is
  // refused first, with the picture's own error.
  PictureBytes(AWidth, AHeight, 32);
  CheckGdipCondition(CheckGdiPlusAvailable());
  void* bitmap = nullptr;
  auto create = GdipEntry<TdxGpStatus(WINAPI*)(INT, INT, INT, INT, BYTE*, void**)>(gpGdipCreateBitmapFromScan0);
  // With a null pixel pointer GDI+ allocates and owns the pixels, which is why the stride can be
  // 0.
  CheckGdipStatus(create(AWidth, AHeight, 0, kPixelFormat32bppPARGB, nullptr, &bitmap));
  return bitmap;
}

void* CreateGdipBitmap(const RECT& ARect) {
  // The differences are taken in 64 bits: left -2000000000 and right 2000000000 give 4000000000,
  // which would overflow an int and is clamped to INT_MAX instead.
  return CreateGdipBitmap(ClampSize(std::int64_t(ARect.right) - ARect.left, INT_MIN, INT_MAX),
                          ClampSize(std::int64_t(ARect.bottom) - ARect.top, INT_MIN, INT_MAX));
}

TdxGpStatus FindImageEncoder(const WideString& AMimeType, CLSID& AClsid) {
  if (!CheckGdiPlusAvailable()) return GenericError;
  UINT count = 0, size = 0;
  GdipEntry<TdxGpStatus(WINAPI*)(UINT*, UINT*)>(gpGdipGetImageEncodersSize)(&count, &size);
  if (size == 0) return GenericError;
  // GDI+ wants one block of the reported byte size, larger than count records, because the names
  // and patterns are stored in it behind the array.
  std::vector<BYTE> buffer(size);
  auto* codecs = reinterpret_cast<TImageCodecInfo*>(buffer.data());
  if (GdipEntry<TdxGpStatus(WINAPI*)(UINT, UINT, TImageCodecInfo*)>(gpGdipGetImageEncoders)(count, size, codecs) != Ok)
    return GenericError;
  for (UINT i = 0; i < count; ++i)
    if (codecs[i].MimeType && SameTextIgnoringCase(codecs[i].MimeType, AMimeType)) {
      AClsid = codecs[i].Clsid;
      return Ok;
    }
  return GenericError;
}

void EnsureImageEncoder(const WideString& AMimeType, CLSID& AClsid) {
  // The last eight bytes are not looked at: an identifier counts as empty when its first three
  // parts are zero. One that was found is kept and not looked up again.
  if (AClsid.Data1 != 0 || AClsid.Data2 != 0 || AClsid.Data3 != 0) return;
  CheckGdipStatus(FindImageEncoder(AMimeType, AClsid));
}

void InitImageEncoders() {
  EnsureImageEncoder(L"image/bmp", BMPEncoder);
  EnsureImageEncoder(L"image/png", PNGEncoder);
  EnsureImageEncoder(L"image/jpeg", JPEGEncoder);
  EnsureImageEncoder(L"image/tiff", TIFFEncoder);
  EnsureImageEncoder(L"image/gif", GIFEncoder);
}

namespace {

// Only clears the loaded flag (GDI+ itself starts on first demand).
void GdiPlusUnitStart() { gLoaded = false; }
void GdiPlusUnitStop() { ShutdownGdiPlus(); }

}  // namespace

void dxGDIPlusAPIUnitStart() { GetUnitsLoader().AddUnit(&GdiPlusUnitStart, &GdiPlusUnitStop); }

void dxGDIPlusAPIUnitStop() { GetUnitsLoader().RemoveUnit(&GdiPlusUnitStop); }

}  // namespace tvk
