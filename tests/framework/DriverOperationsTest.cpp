// Flows, vendor tools, the programming stubs with logic, and the device
// picture overlaid by the family name.
#include "FrameworkTest.h"

#include "Tarnwell_Driver.h"
#include "ZUL.Util.h"
#include "hostsvc/HostFixture.h"
#include "support/HostCall.h"

#include <cstring>
#include <fstream>

using namespace tvk;
namespace framework_test {
using namespace testsupport;

namespace {

constexpr DISPID kFlowStageBuild = 503790, kFlowStageDownload = 503791;

class TFlowDriver : public TTovikDriver {
public:
  TFlowDriver() : TTovikDriver(L".EDN") {}
  // Logs the kind before answering, so Asked counts the requests that reached this method,
  // including those answered with an empty flow.
  IProcessFlow CreateProcessFlow(int32_t Kind) override {
    Asked.push_back(Kind);
    return Answer;
  }
  std::vector<int32_t> Asked;
  IProcessFlow Answer;
};

// An empty answer is not kept, so two build requests leave {0, 0} in Asked. The third request
// receives the flow and the fourth adds nothing. The download stage has a slot of its own and asks
// with kind 1, even though the build flow is already held.
TEST(DriverFlows, MadeOnFirstRequestAndAskedAgainWhileEmpty) {
  auto driver = MakeDriver<TFlowDriver>();
  EXPECT_EQ(nullptr, Call(driver.get(), kFlowStageBuild).Dispatch());
  EXPECT_EQ(nullptr, Call(driver.get(), kFlowStageBuild).Dispatch());
  // The outer parentheses are needed: the preprocessor does not treat braces as grouping and would
  // split the macro's arguments at the comma inside them.
  EXPECT_EQ((std::vector<int32_t>{0, 0}), driver->Asked);

  auto flow = hostsim::SimRef<hostsim::FakeHostObject>::Adopt(new hostsim::FakeHostObject);
  driver->Answer = IProcessFlow(flow.Get());
  EXPECT_EQ(flow.Get(), Call(driver.get(), kFlowStageBuild).Dispatch());
  // With the answer emptied, a driver that asked again would return null on the next line instead
  // of the flow it holds.
  driver->Answer.Clear();
  EXPECT_EQ(flow.Get(), Call(driver.get(), kFlowStageBuild).Dispatch());  // kept
  EXPECT_EQ((std::vector<int32_t>{0, 0, 0}), driver->Asked);

  EXPECT_EQ(nullptr, Call(driver.get(), kFlowStageDownload).Dispatch());
  EXPECT_EQ((std::vector<int32_t>{0, 0, 0, 1}), driver->Asked);
}

// ---- Vendor tools

class TVendorDriver : public TTovikDriver {
public:
  TVendorDriver() : TTovikDriver(L".EDN") {}
  HRESULT GetVendorName(WideString& Result) override {
    Result = Vendor;
    return S_OK;
  }
  WideString Vendor;
};

HRESULT AnswerText(VARIANT* r, const std::wstring& text) {
  hostsim::SetResultString(r, text);
  return S_OK;
}

// The driver finds the tools in two steps: the server module L"FpgaFlow" gives Flow, and Flow's
// kGetVendorToolManager gives Tools. SetUp prepares both objects, but the host knows the module
// only after WithToolManager, so a test can also run with no manager to be found.
class VendorTools : public hostsvc_test::HostFixture {
protected:
  static constexpr DISPID kDescriptor = 509001, kInstalled = 509002, kUpToDate = 509003, kToolPath = 509004,
                          kVersion = 509005, kGetVendorToolManager = 509009;
  void SetUp() override {
    HostFixture::SetUp();
    // Xilinx tools are installed, Lattice's are up to date; no tool has a path.
    Tools->On(kInstalled, [](std::vector<VARIANT*>& a, VARIANT* r) {
      // The comparison is exact, so the vendor L"XILINX" in the table gets TRUE only if the driver
      // passes the name on spelt L"Xilinx". The same goes for L"lattice" and the handler below.
      hostsim::SetResultBool(r, hostsim::ArgString(a[0]) == L"Xilinx");
      return S_OK;
    });
    Tools->On(kUpToDate, [](std::vector<VARIANT*>& a, VARIANT* r) {
      hostsim::SetResultBool(r, hostsim::ArgString(a[0]) == L"Lattice");
      return S_OK;
    });
    Tools->On(kDescriptor, [](std::vector<VARIANT*>& a, VARIANT* r) {
      return AnswerText(r, hostsim::ArgString(a[0]) + L" tools");
    });
    Tools->On(kToolPath, [](std::vector<VARIANT*>&, VARIANT* r) { return AnswerText(r, L""); });
    Tools->On(kVersion, [](std::vector<VARIANT*>&, VARIANT* r) { return AnswerText(r, L"1.0"); });
    Flow->ReturnObject(kGetVendorToolManager, Tools.Get());
  }
  void WithToolManager() { Host.AddServerModule(L"FpgaFlow", Flow.Get()); }

  struct Answers {
    bool Present, UpToDate;
    std::wstring Descriptor;
    // Compares all three members, so a case passes only when both flags and the text agree.
    bool operator==(const Answers&) const = default;
  };
  static Answers Ask(TVendorDriver& driver) {
    return {Call(&driver, 503764).Result.Ptr()->boolVal != VARIANT_FALSE,
            Call(&driver, 503765).Result.Ptr()->boolVal != VARIANT_FALSE, Call(&driver, 503763).Text()};
  }

  hostsim::SimRef<hostsim::FakeHostObject> Tools = hostsim::SimRef<hostsim::FakeHostObject>::Adopt(new hostsim::FakeHostObject);
  hostsim::SimRef<hostsim::FakeHostObject> Flow = hostsim::SimRef<hostsim::FakeHostObject>::Adopt(new hostsim::FakeHostObject);
};

// Xilinx and Lattice take their descriptor from the manager, which adds L" tools" to the name it
// was asked for. The Altera and Actel texts lack that ending, so they come from the driver itself.
TEST_F(VendorTools, AnswersByVendor) {
  WithToolManager();
  struct Case {
    const wchar_t* Vendor;
    Answers Expected;
  };
  const Case cases[] = {
      {L"XILINX", {true, false, L"Xilinx tools"}},
      {L"lattice", {false, true, L"Lattice tools"}},
      {L"Altera", {false, false, L"Altera Quartus II"}},  // no path for its tool
      {L"Actel", {false, false, L"ACTEL LiberoIDE"}},
      {L"STMicroelectronics", {true, true, L""}},       // not an FPGA vendor: nothing is missing
      {L"", {true, true, L""}},
  };
  auto driver = MakeDriver<TVendorDriver>();
  // One driver serves all the rows, so its answers must follow the current vendor and not one
  // remembered from the row before.
  for (const Case& c : cases) {
    driver->Vendor = c.Vendor;
    EXPECT_TRUE(Ask(*driver) == c.Expected) << c.Vendor;
  }
}

// The module is not added here, so the look-up of the manager finds nothing. Both flags must then
// be false, unlike the {true, true} of a vendor outside the FPGA group; the descriptor is empty in
// both cases and cannot tell them apart.
TEST_F(VendorTools, WithoutTheManagerXilinxToolsAreMissing) {
  auto driver = MakeDriver<TVendorDriver>();
  driver->Vendor = L"Xilinx";
  EXPECT_TRUE(Ask(*driver) == (Answers{false, false, L""}));
}

// ---- Stubs with logic

class TDownloadDriver : public TTovikDriver {
public:
  TDownloadDriver() : TTovikDriver(L".EDN") {}
  HRESULT ResetDevice(bool& Result) override {
    Result = Resets;
    return S_OK;
  }
  HRESULT ProgramDevice(const WideString& File, int32_t& Result) override {
    Programmed.push_back(File);
    Result = 0;
    return S_OK;
  }
  HRESULT GetDeviceState(int32_t& Result) override {
    Result = State;
    return S_OK;
  }
  bool CanProgramDevice() override { return true; }
  bool Resets = false;
  int32_t State = 2;
  std::vector<WideString> Programmed;
};

// Without a reset the file is never handed to ProgramDevice. With a reset and state 2 the download
// answers true; with state 1 it answers false, although the file was programmed again. The state
// therefore decides the answer and not whether programming takes place, which is why Programmed
// ends with two entries. The file is the second of the three arguments.
TEST(DriverStubs, EPM_DownloadProgramsOnlyAfterAReset) {
  auto driver = MakeDriver<TDownloadDriver>();
  auto download = [&] {
    auto call = Call(driver.get(), 503816, {Str(L"a"), Str(L"image.bin"), Str(L"c")});
    EXPECT_EQ(S_OK, call.Hr);
    return call.Result.Ptr()->boolVal != VARIANT_FALSE;
  };
  EXPECT_FALSE(download());
  EXPECT_TRUE(driver->Programmed.empty());
  driver->Resets = true;
  EXPECT_TRUE(download());
  driver->State = 1;
  EXPECT_FALSE(download());
  EXPECT_EQ((std::vector<WideString>{L"image.bin", L"image.bin"}), driver->Programmed);
}

TEST(DriverStubs, CustomActionStateClearsTheFirstAndThirdOutput) {
  auto driver = MakeGenericDriver();
  for (long action : {0L, 5L, -1L}) {
    // All three start as TRUE so that a cleared output differs from one left alone. The outcome is
    // the same for actions 0, 5 and -1, so it does not depend on the action number.
    VARIANT_BOOL states[3] = {VARIANT_TRUE, VARIANT_TRUE, VARIANT_TRUE};
    EXPECT_EQ(S_OK, Invoke(driver.get(), 503815,
                           {I4(action), RefBool(&states[0]), RefBool(&states[1]), RefBool(&states[2]), I4(0), I4(0)},
                           nullptr, DISPATCH_METHOD));
    EXPECT_EQ(VARIANT_FALSE, states[0]) << action;
    EXPECT_EQ(VARIANT_TRUE, states[1]) << action;  // not touched
    EXPECT_EQ(VARIANT_FALSE, states[2]) << action;
  }
}

// ---- Device picture

// A 24-bit BMP file of one colour.
std::string BitmapFile(int width, int height, COLORREF colour) {
  // BMP rows are padded to a multiple of four bytes: a width of 10 needs 30 bytes and takes (30 +
  // 3) & ~3 = 32, while a width of 32 needs 96 and stays at 96.
  const int stride = (width * 3 + 3) & ~3;
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER info{};
  file.bfType = 0x4D42;
  // The pixels follow both headers directly, at 14 + 40 = 54. A 10 by 10 picture is thus 54 + 32 *
  // 10 = 374 bytes long.
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = file.bfOffBits + DWORD(stride * height);
  info.biSize = sizeof info;
  info.biWidth = width;
  // A positive height means the bottom row is stored first. All rows are alike here, so the order
  // does not show in the picture.
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  std::string data(reinterpret_cast<const char*>(&file), sizeof file);
  data.append(reinterpret_cast<const char*>(&info), sizeof info);
  std::string row(std::size_t(stride), '\0');
  for (int x = 0; x < width; ++x) {
    // A 24-bit pixel is stored as blue, green, red, the reverse of the order in RGB().
    row[std::size_t(x) * 3] = char(GetBValue(colour));
    row[std::size_t(x) * 3 + 1] = char(GetGValue(colour));
    row[std::size_t(x) * 3 + 2] = char(GetRValue(colour));
  }
  for (int y = 0; y < height; ++y) data += row;
  return data;
}

// Has GDI convert the bitmap to 24-bit rows, whatever its own format, and picks one pixel. In a
// picture 32 wide, (16, 16) is at byte 16 * 96 + 16 * 3 = 1584. GetDIBits requires that the bitmap
// is not selected into a device context at the time.
COLORREF PixelAt(HBITMAP bitmap, int x, int y) {
  BITMAP b{};
  GetObjectW(bitmap, sizeof b, &b);
  const int stride = (b.bmWidth * 3 + 3) & ~3;
  std::vector<BYTE> bits(std::size_t(stride * b.bmHeight));
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = b.bmWidth;
  // The negative height asks for the top row first, so that y counts downwards as in the tests'
  // coordinates.
  info.bmiHeader.biHeight = -b.bmHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  HDC dc = GetDC(nullptr);
  GetDIBits(dc, bitmap, 0, UINT(b.bmHeight), bits.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  const BYTE* p = bits.data() + std::size_t(y * stride + x * 3);
  return RGB(p[2], p[1], p[0]);
}

// Files in the module's "Library\DeviceImages\" folder, removed afterwards.
class DeviceImages {
public:
  DeviceImages() : FLibrary(GetLibraryFolder()), FFolder(FLibrary + L"DeviceImages\\") {
    // CreateDirectoryW fails when the folder is already there, so the flag is set only if this
    // object made it, and the destructor leaves an existing library folder in place.
    FMadeLibrary = CreateDirectoryW(FLibrary.c_str(), nullptr) != 0;
    CreateDirectoryW(FFolder.c_str(), nullptr);
  }
  ~DeviceImages() {
    // The files go first and the outer folder last, because RemoveDirectoryW removes only empty
    // folders.
    for (const auto& f : FFiles) DeleteFileW(f.c_str());
    RemoveDirectoryW(FFolder.c_str());
    if (FMadeLibrary) RemoveDirectoryW(FLibrary.c_str());
  }
  void Write(const std::wstring& name, const std::string& data) {
    FFiles.push_back(FFolder + name);
    // The temporary stream closes at the end of the statement, so the data is on disk before a
    // driver reads it. Binary mode keeps bytes equal to a line feed from being expanded.
    std::ofstream(FFiles.back().c_str(), std::ios::binary) << data;
  }

private:
  // FLibrary must stay declared before FFolder: members are initialised in the order of
  // declaration, and the constructor builds FFolder from FLibrary.
  std::wstring FLibrary, FFolder;
  bool FMadeLibrary;
  std::vector<std::wstring> FFiles;
};

TEST(DevicePicture, TheBasePictureOverlaidByTheFamilyPicture) {
  constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kGreen = RGB(0, 255, 0);
  ASSERT_TRUE(DeviceDataUnitStartup());  // a driver takes its writer classes from the table start-up binds
  auto driver = MakeDriver<TCortexM3>(0);
  WideString family, device;
  ASSERT_EQ(S_OK, driver->GetFamilyName(family));
  ASSERT_EQ(S_OK, driver->GetDeviceName(device));
  DeviceImages images;
  images.Write(family + L".bmp", BitmapFile(10, 10, kBlue));
  images.Write(device + L".bmp", BitmapFile(32, 32, kGreen));  // not the name the picture goes by

  // No base picture: no picture, and nothing kept, so the next request tries again.
  EXPECT_EQ(0, Call(driver.get(), 503756).Int());
  hostsvc_test::SystemFiles system;
  system.Write(L"Generic_Hard_Device.bmp", BitmapFile(32, 32, kRed));
  auto first = Call(driver.get(), 503756);
  ASSERT_EQ(S_OK, first.Hr);
  ASSERT_NE(0, first.Int());
  // The handle travels through the dispatch call as an integer. Widening it to INT_PTR first gives
  // a value of pointer size, which also holds in a 64-bit build, where Windows handles have 32
  // significant bits.
  auto bitmap = reinterpret_cast<HBITMAP>(static_cast<INT_PTR>(first.Int()));
  EXPECT_EQ(kBlue, PixelAt(bitmap, 16, 16));  // centred at (11, 11)
  EXPECT_EQ(kBlue, PixelAt(bitmap, 12, 11));
  EXPECT_EQ(kRed, PixelAt(bitmap, 11, 11));   // the overlay's corners are left out
  EXPECT_EQ(kRed, PixelAt(bitmap, 20, 20));
  // The overlay starts at (32 - 10) / 2 = 11 and ends at 20, so columns 10 and 21 are the first
  // ones outside it and must show the base.
  EXPECT_EQ(kRed, PixelAt(bitmap, 10, 16));
  EXPECT_EQ(kRed, PixelAt(bitmap, 21, 16));
  EXPECT_EQ(first.Int(), Call(driver.get(), 503756).Int());  // built once
}

// The same picture file with its rows stored top row first.
std::string TopDown(std::string file) {
  int32_t height = 0;
  // The height is at byte 22: 14 for the file header, then 4 each for the size and width fields.
  // Negating it marks the rows as stored top first; they need no reordering because BitmapFile
  // makes them all alike.
  std::memcpy(&height, &file[22], 4);
  height = -height;
  std::memcpy(&file[22], &height, 4);
  return file;
}

// A picture file that is there but no bitmap (empty, text, cut short) costs
// no more than a missing one: a bad overlay leaves the base picture, a bad
// base picture gives no picture, and the next request tries again. A good
// one is drawn whichever way its rows are stored.
TEST(DevicePicture, ADamagedPictureFileCountsAsMissing) {
  constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255);
  ASSERT_TRUE(DeviceDataUnitStartup());
  const std::string base = BitmapFile(32, 32, kRed), overlay = BitmapFile(10, 10, kBlue);
  struct Row {
    const char* What;
    std::string Base, Overlay;
    // Black is also 0 as a COLORREF, so a row cannot expect a black centre.
    COLORREF Centre;  // 0: no picture
  } rows[] = {
      {"empty overlay", base, "", kRed},
      {"text overlay", base, "not a bitmap", kRed},
      {"overlay cut in its header", base, overlay.substr(0, 10), kRed},
      {"overlay cut in its information", base, overlay.substr(0, 40), kRed},
      {"overlay cut in its pixels", base, overlay.substr(0, overlay.size() - 2), kRed},
      {"top-down overlay", base, TopDown(overlay), kBlue},
      {"empty base", "", overlay, 0},
      {"text base", "not a bitmap", overlay, 0},
      {"base cut in its header", base.substr(0, 10), overlay, 0},
      {"base cut in its pixels", base.substr(0, base.size() / 2), overlay, 0},
  };
  // The cuts hit different parts of the 374-byte overlay: 10 bytes end inside the file header, 40
  // inside the information header, and 372 lack just the last row's padding, which still counts as
  // damaged. Each row needs a new driver, since one that has built a picture keeps it.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.What);
    auto driver = MakeDriver<TCortexM3>(0);
    WideString family;
    ASSERT_EQ(S_OK, driver->GetFamilyName(family));
    DeviceImages images;
    images.Write(family + L".bmp", row.Overlay);
    hostsvc_test::SystemFiles system;
    system.Write(L"Generic_Hard_Device.bmp", row.Base);
    auto answer = Call(driver.get(), 503756);
    ASSERT_EQ(S_OK, answer.Hr);
    if (!row.Centre) {
      EXPECT_EQ(0, answer.Int());
      // Mended, the next request builds it.
      system.Write(L"Generic_Hard_Device.bmp", base);
      answer = Call(driver.get(), 503756);
      ASSERT_EQ(S_OK, answer.Hr);
      ASSERT_NE(0, answer.Int());
      continue;
    }
    ASSERT_NE(0, answer.Int());
    // The point (16, 16) lies well inside the overlay's span of 11 to 20, so it is blue when the
    // overlay was drawn and red when only the base was.
    EXPECT_EQ(row.Centre, PixelAt(reinterpret_cast<HBITMAP>(static_cast<INT_PTR>(answer.Int())), 16, 16));
  }
}

}  // namespace

}  // namespace framework_test
