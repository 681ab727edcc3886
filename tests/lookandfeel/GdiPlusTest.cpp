// GDI+ loaded by name on first demand: every entry or none, a retry while it
// is missing, the message and halt when a caller insists, the error text,
// ARGB, bitmaps and encoders, and the stop at the unit's shut-down.
#include "LookAndFeelTest.h"
#include "dxGDIPlusAPI.h"

#include <climits>
#include <string>

using namespace tvk;

namespace {

// The one entry name RefusingLookup answers with null; other names go to GetProcAddress. A test
// sets it before installing the lookup.
std::string gRefused;
FARPROC RefusingLookup(HMODULE module, const char* name) {
  return gRefused == name ? nullptr : GetProcAddress(module, name);
}

struct TShown {
  WideString Text, Caption;
  UINT Flags = 0;
  int Halts = 0;
};
// Outlives a single test, so a test that reads it starts with gShown = {}.
TShown gShown;
void RecordMessage(const WideString& text, const WideString& caption, UINT flags) {
  gShown.Text = text;
  gShown.Caption = caption;
  gShown.Flags = flags;
}
// Returns instead of ending the process, so CheckGdiPlusAvailable carries on and its false answer
// can be checked after the halt.
void RecordHalt() { ++gShown.Halts; }

// Counts real starts and stops; the start's notification hook can be made to fail.
struct TStartOutput {
  // The order of the two pointers must match GDI+'s GdiplusStartupOutput, because the real startup
  // writes through a pointer to this struct.
  int(WINAPI* NotificationHook)(ULONG_PTR*);
  void(WINAPI* NotificationUnhook)(ULONG_PTR);
};
using TStartup = int(WINAPI*)(ULONG_PTR*, const void*, TStartOutput*);
using TShutdown = void(WINAPI*)(ULONG_PTR);
// Filled by CountingLookup at the moment it hands out the counting wrappers, so the wrappers have
// a real function to call.
TStartup gRealStartup = nullptr;
TShutdown gRealShutdown = nullptr;
int gStarts = 0, gStops = 0;
bool gHookFails = false;
int WINAPI FailingHook(ULONG_PTR*) { return GenericError; }
int WINAPI CountingStartup(ULONG_PTR* token, const void* input, TStartOutput* output) {
  const int status = gRealStartup(token, input, output);
  // A start that failed leaves nothing to stop. Counting it would break the comparison of starts
  // with stops.
  if (status != Ok) return status;
  ++gStarts;
  // The hook is swapped after the real start has succeeded, so the token is live and the failure
  // comes from the hook alone. The caller then has a running GDI+ to stop.
  if (output && gHookFails) output->NotificationHook = &FailingHook;
  return status;
}
void WINAPI CountingShutdown(ULONG_PTR token) {
  ++gStops;
  gRealShutdown(token);
}
FARPROC CountingLookup(HMODULE module, const char* name) {
  const FARPROC entry = GetProcAddress(module, name);
  if (std::string(name) == "GdiplusStartup") {
    gRealStartup = reinterpret_cast<TStartup>(reinterpret_cast<void*>(entry));
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&CountingStartup));
  }
  if (std::string(name) == "GdiplusShutdown") {
    gRealShutdown = reinterpret_cast<TShutdown>(reinterpret_cast<void*>(entry));
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&CountingShutdown));
  }
  return entry;
}

class GdiPlus : public ::testing::Test {
protected:
  // Puts the real hooks back, then drops what was loaded, so the next test's first check looks the
  // entries up afresh and inherits neither a half-filled table nor the counting wrappers.
  void TearDown() override {
    GdipEntryLookup = FLookup;
    GdipMissingMessage = FMessage;
    GdipHalt = FHalt;
    ShutdownGdiPlus();
  }
  // These initialisers run when the fixture is constructed, before a test body replaces the hooks,
  // so they hold the values to restore.
  TGdipEntryLookup FLookup = GdipEntryLookup;
  TGdipMissingMessage FMessage = GdipMissingMessage;
  TGdipHalt FHalt = GdipHalt;
};

}  // namespace

TEST_F(GdiPlus, EveryListedEntryResolvesInTheSystemsLibrary) {
  EXPECT_TRUE(CheckGdiPlusAvailable()) << "missing entry: " << GdiPlusMissingEntry();
  EXPECT_TRUE(GdiPlusMissingEntry().empty());
  for (int i = 0; i < gpEntryCount; ++i) EXPECT_NE(nullptr, GdiPlusEntries().Entry[i]) << GdiPlusEntryName(TGdipEntry(i));
}

TEST_F(GdiPlus, AMissingEntryInTheMiddleMakesItMissingAndALaterCallTriesAgain) {
  gRefused = "GdipDrawPieI";
  GdipEntryLookup = &RefusingLookup;
  EXPECT_FALSE(CheckGdiPlusAvailable());
  EXPECT_EQ("GdipDrawPieI", GdiPlusMissingEntry());
  // Entries found before the refused one stay in the table although the library counts as missing.
  // A non-null entry is therefore no proof that GDI+ is available; the result of
  // CheckGdiPlusAvailable is.
  EXPECT_NE(nullptr, GdiPlusEntries().Entry[gpGdipDrawEllipseI]);
  EXPECT_EQ(nullptr, GdiPlusEntries().Entry[gpGdipFillPolygonI]) << "later lookups are skipped";
  EXPECT_FALSE(CheckGdiPlusAvailable());
  GdipEntryLookup = FLookup;
  EXPECT_TRUE(CheckGdiPlusAvailable()) << "retried on the next call";
}

TEST_F(GdiPlus, AStartWhoseNotificationHookFailsIsStoppedAgain) {
  // With GDI+ stopped, the next check has to look up and start through CountingLookup. The three
  // checks below make three starts: two are stopped because their hook fails, the third by the
  // second ShutdownGdiPlus, giving 3 and 3.
  ShutdownGdiPlus();
  gStarts = gStops = 0;
  GdipEntryLookup = &CountingLookup;
  gHookFails = true;
  EXPECT_FALSE(CheckGdiPlusAvailable(false));
  EXPECT_FALSE(CheckGdiPlusAvailable(false));
  gHookFails = false;
  EXPECT_TRUE(CheckGdiPlusAvailable(false));
  ShutdownGdiPlus();
  EXPECT_EQ(3, gStarts);
  EXPECT_EQ(gStarts, gStops) << "every start is stopped";
}

TEST_F(GdiPlus, ACallerThatInsistsGetsTheMessageAndTheHalt) {
  gShown = {};
  gRefused = "GdipAlloc";
  GdipEntryLookup = &RefusingLookup;
  GdipMissingMessage = &RecordMessage;
  GdipHalt = &RecordHalt;
  // With false the caller just gets the answer; with true the same failure also shows the message
  // and halts. Once the real lookup is back, insisting succeeds and the halt count stays at 1.
  EXPECT_FALSE(CheckGdiPlusAvailable(false));
  EXPECT_EQ(0, gShown.Halts);
  EXPECT_FALSE(CheckGdiPlusAvailable(true));
  EXPECT_EQ(1, gShown.Halts);
  EXPECT_EQ(L"Application Error", gShown.Caption);
  EXPECT_EQ(UINT(MB_TASKMODAL | MB_ICONERROR), gShown.Flags);
  EXPECT_EQ(0u, gShown.Text.find(L"This application requires the Microsoft GDI+ library to be installed."));
  GdipEntryLookup = FLookup;
  EXPECT_TRUE(CheckGdiPlusAvailable(true));
  EXPECT_EQ(1, gShown.Halts);
}

TEST_F(GdiPlus, ErrorsColoursBitmapsAndEncoders) {
  EXPECT_EQ(L"Invalid operation in GDI+ (Code: 2)", EdxGdipException(InvalidParameter).Message());
  EXPECT_EQ(InvalidParameter, EdxGdipException(InvalidParameter).Status());
  EXPECT_THROW(CheckGdipStatus(OutOfMemory), EdxGdipException);
  EXPECT_NO_THROW(CheckGdipStatus(Ok));
  EXPECT_THROW(CheckGdipCondition(false), EdxGdipException);
  EXPECT_EQ(0u, ColorToGdipARGB(clNone, 255));
  // A TColor keeps red in its low byte while ARGB keeps it in bits 16 to 23, so red moves up and
  // 128 becomes the leading 0x80. clNone gives 0 even with alpha 255, and an omitted alpha means
  // 255.
  EXPECT_EQ(0x80FF0000u, ColorToGdipARGB(clRed, 128));
  EXPECT_EQ(0xFF0000FFu, ColorToGdipARGB(clBlue));

  void* bitmap = CreateGdipBitmap(RECT{0, 0, 7, 5});
  ASSERT_NE(nullptr, bitmap);
  UINT width = 0;
  // The entry is cast to the type written here and the compiler cannot check it, so the signature
  // must match the GDI+ function, calling convention included.
  EXPECT_EQ(Ok, GdipEntry<TdxGpStatus(WINAPI*)(void*, UINT*)>(gpGdipGetImageWidth)(bitmap, &width));
  EXPECT_EQ(7u, width);
  GdipEntry<TdxGpStatus(WINAPI*)(void*)>(gpGdipDisposeImage)(bitmap);
  EXPECT_THROW(CreateGdipBitmap(0, 5), EdxGdipException);

  CLSID png{};
  EXPECT_EQ(Ok, FindImageEncoder(L"IMAGE/PNG", png));
  CLSID none{};
  EXPECT_EQ(GenericError, FindImageEncoder(L"image/none", none));
  InitImageEncoders();
  EXPECT_TRUE(IsEqualGUID(png, PNGEncoder));
  EXPECT_FALSE(IsEqualGUID(BMPEncoder, PNGEncoder));
  CLSID kept = png;
  // One flipped bit makes an identifier that is neither empty nor the PNG one. A fresh lookup
  // would turn it back into PNGEncoder and fail the last check.
  kept.Data4[7] ^= 1;
  EnsureImageEncoder(L"image/png", kept);  // not empty: not looked up again
  EXPECT_FALSE(IsEqualGUID(kept, PNGEncoder));
}

// A bitmap whose bytes the system's 32-bit picture sizes cannot count is refused with the
// library's clear error before anything is asked of GDI+; one they can is made at its size.
TEST_F(GdiPlus, ABitmapLargerThanAPictureSizeCountsIsRefused) {
  // At four bytes a pixel, 65536 x 65536 needs 2^34 bytes, and its pixel count wraps to 0 in 32
  // bits. The INT_MAX cases pass 2^31 bytes through one side alone.
  const SIZE tooLarge[] = {{1 << 20, 1 << 20}, {65536, 65536}, {INT_MAX, 1}, {1, INT_MAX}};
  for (SIZE size : tooLarge) {
    SCOPED_TRACE(testing::Message() << size.cx << " x " << size.cy);
    EXPECT_THROW(CreateGdipBitmap(size.cx, size.cy), EOutOfResources);
  }
  // INT_MAX - INT_MIN is 2^32 - 1, which would wrap to -1 in an int, so the sides must be
  // subtracted in a wider type.
  EXPECT_THROW(CreateGdipBitmap(RECT{INT_MIN, 0, INT_MAX, 1}), EOutOfResources);
  EXPECT_THROW(CreateGdipBitmap(RECT{0, INT_MIN, 1, INT_MAX}), EOutOfResources);
  // 8192 x 4096 x 4 is 2^27 bytes, well within a 32-bit size.
  void* bitmap = CreateGdipBitmap(1 << 13, 1 << 12);
  ASSERT_NE(nullptr, bitmap);
  UINT height = 0;
  EXPECT_EQ(Ok, GdipEntry<TdxGpStatus(WINAPI*)(void*, UINT*)>(gpGdipGetImageHeight)(bitmap, &height));
  EXPECT_EQ(UINT(1 << 12), height);
  GdipEntry<TdxGpStatus(WINAPI*)(void*)>(gpGdipDisposeImage)(bitmap);
}

TEST_F(GdiPlus, TheUnitQueuesItsProceduresAndItsShutDownStopsGdiPlus) {
  auto steps = LookAndFeelSteps();
  ASSERT_TRUE(RunStartup(steps));
  // The binding's and the picture classes' procedures.
  EXPECT_EQ(2, GetUnitsLoader().InitializeCount()) << "queued, never run";
  EXPECT_EQ(2, GetUnitsLoader().FinalizeCount());
  EXPECT_EQ(nullptr, TPicture::FileFormatClass(L"PNG")) << "the picture classes were never registered";
  // GDI+ starts on demand here although the queued initialise procedures have not run. The
  // shut-down below still has to stop it.
  EXPECT_TRUE(CheckGdiPlusAvailable());
  RunShutdown(steps);
  EXPECT_EQ(0, GetUnitsLoader().FinalizeCount());
  EXPECT_EQ(nullptr, GdiPlusEntries().Entry[gpGdipAlloc]) << "stopped and freed by the removed stop procedure";
  DxCoreUnitShutdown();
}
