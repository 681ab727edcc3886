// Loads from damaged data: each loader raises its error and leaves its object
// as it was and working (its updates closed, its changes told, its pictures
// drawn and saved as before).
#include "LookAndFeelTest.h"
#include "Streams.h"
#include "cxGraphics.h"
#include "cxImageList.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

using namespace tvk;

namespace {

using Bytes = std::vector<uint8_t>;

// The bytes run 11, 48, 85 and so on, the same on each run; the first two are not "BM", so a
// loader finds no bitmap signature.
Bytes Junk(std::size_t ACount) {
  Bytes bytes(ACount);
  for (std::size_t i = 0; i < ACount; ++i) bytes[i] = uint8_t(i * 37 + 11);
  return bytes;
}

// A whole bitmap file of a 2 x 2 picture, then broken: "BM" kept, the
// picture's width made 0.
Bytes BrokenBitmapFile() {
  TBitmap source;
  source.SetSize(2, 2);
  TMemoryStream file;
  source.SaveToStream(file);
  Bytes bytes = file.Bytes();
  // The file header takes 14 bytes and biSize 4 more, so the width starts at byte 18.
  const std::size_t widthAt = sizeof(BITMAPFILEHEADER) + offsetof(BITMAPINFOHEADER, biWidth);
  std::memset(bytes.data() + widthAt, 0, 4);
  return bytes;
}

// Form data: the 32-bit length, then the file.
Bytes FormData(const Bytes& AFile) {
  TMemoryStream data;
  data.WriteValue(uint32_t(AFile.size()));
  data.WriteBuffer(AFile.data(), AFile.size());
  return data.Bytes();
}

struct TDamage {
  const char* Name;
  bool FormData;  // ReadData rather than LoadFromStream
  // A function, not ready bytes: the bitmaps behind the data are made when a test asks, not while
  // the program's constants are being set up.
  std::function<Bytes()> Make;
};

// The cases fail at different depths: at the signature, at the header behind it, at the length, or
// after decompression. In the fourth, FF 00 00 00 reads as a length of 255 with only two bytes
// following.
const TDamage kDamages[] = {
    {"64 junk bytes as a file", false, [] { return Junk(64); }},
    {"a broken BM file", false, BrokenBitmapFile},
    {"a broken BM file as form data", true, [] { return FormData(BrokenBitmapFile()); }},
    {"form data longer than its stream", true, [] { return Bytes{0xFF, 0, 0, 0, 'B', 'M'}; }},
    {"compressed form data of a broken BM file", true,
     [] { return CompressBitmapData(FormData(BrokenBitmapFile()), 1); }},
};

struct TBitmapKind {
  const char* Name;
  std::function<std::unique_ptr<TcxBitmap>()> Make;
  // Guards the static_cast to TcxBitmap32 in the test, so it may be true only where Make returns
  // that class or one derived from it.
  bool ThirtyTwoBits;
};

const TBitmapKind kKinds[] = {
    {"TcxBitmap", [] { return std::make_unique<TcxBitmap>(4, 4); }, false},
    {"TcxBitmap32", [] { return std::make_unique<TcxBitmap32>(4, 4, true); }, true},
    {"TcxAlphaBitmap", [] { return std::make_unique<TcxAlphaBitmap>(4, 4); }, true},
};

}  // namespace

TEST(DamagedLoads, EveryBitmapKindKeepsItsPictureAndTellsItsChangesAfterAFailedLoad) {
  for (const TBitmapKind& kind : kKinds)
    for (const TDamage& damage : kDamages) {
      SCOPED_TRACE(std::string(kind.Name) + ": " + damage.Name);
      std::unique_ptr<TcxBitmap> bitmap = kind.Make();
      // Drawn before OnChange is set, so the count below covers the load alone.
      bitmap->Canvas().SetPixel(1, 2, clRed);
      int changes = 0;
      bitmap->OnChange = [&](TObject*) { ++changes; };
      TMemoryStream stream(damage.Make());
      // A flag instead of EXPECT_THROW, because either of two error classes is accepted; an
      // exception of another class leaves the loop and fails the test.
      bool raised = false;
      try {
        if (damage.FormData) bitmap->ReadData(stream);
        else bitmap->LoadFromStream(stream);
      } catch (const EInvalidGraphic&) {
        raised = true;
      } catch (const EReadError&) {
        raised = true;
      }
      EXPECT_TRUE(raised) << "the load's own error";
      EXPECT_EQ(0, changes) << "nothing changed";
      EXPECT_EQ(4, bitmap->Width());
      EXPECT_EQ(4, bitmap->Height());
      EXPECT_EQ(clRed, bitmap->Canvas().Pixel(1, 2)) << "the picture kept";

      // Still told of its changes, each once.
      changes = 0;
      // From 4 x 4 to 9 x 9 is a real change. Had the failed load left an update open, the notice
      // would be held back and the count would fall short of 2.
      bitmap->SetSize(9, 9);
      TBitmap red;
      red.SetSize(9, 9);
      red.Canvas().Brush().SetColor(clRed);
      red.Canvas().FillRect(RECT{0, 0, 9, 9});
      bitmap->CopyBitmap(red);
      EXPECT_EQ(2, changes) << "SetSize and CopyBitmap";
      if (kind.ThirtyTwoBits) {
        changes = 0;
        static_cast<TcxBitmap32&>(*bitmap).Clear();
        EXPECT_EQ(1, changes) << "Clear";
        EXPECT_THROW(bitmap->SetPixelFormat(TPixelFormat::pf24bit), EdxException) << "the 32-bit check runs";
        bitmap->SetPixelFormat(TPixelFormat::pf32bit);
        // Clear wiped the picture, so the red is copied in again for the pixel check after the
        // round trip.
        bitmap->CopyBitmap(red);
      }

      // Saved and read back whole.
      TMemoryStream saved;
      bitmap->WriteData(saved);
      saved.SetPosition(0);
      // The copy starts at 4 x 4 without red, so a width of 9 and a red pixel at 8, 8, the last of
      // the picture, can only come from the saved data.
      std::unique_ptr<TcxBitmap> copy = kind.Make();
      copy->ReadData(saved);
      EXPECT_EQ(9, copy->Width());
      EXPECT_EQ(clRed, copy->Canvas().Pixel(8, 8));
    }
}

// Only the third image is broken, so two good ones come before the error. A list that took images
// in as it read them would be caught here holding blue or green.
TEST_F(LookAndFeel, DamagedImageInfoLeavesTheImageListAsItWas) {
  auto solid = [](TColor AColor) {
    auto bitmap = std::make_unique<TcxBitmap32>(16, 16);
    bitmap->Canvas().Brush().SetColor(AColor);
    bitmap->Canvas().FillRect(RECT{0, 0, 16, 16});
    bitmap->MakeOpaque();
    return bitmap;
  };
  TcxImageList source;
  source.Add(solid(clBlue).get(), nullptr);
  source.Add(solid(clGreen).get(), nullptr);
  source.Add(solid(clYellow).get(), nullptr);
  TMemoryStream good;
  WriteBinaryProperties(source, good);
  // The last image's file broken: its "BM" made "XX".
  Bytes bytes = good.Bytes();
  const Bytes bm = {'B', 'M'};
  // The search runs for the last "BM", so the earlier files stay whole. The solid colours put no
  // such pair of bytes into the pixels.
  auto last = std::find_end(bytes.begin(), bytes.end(), bm.begin(), bm.end());
  // Without a match, last would be the end of the bytes and the writes below would go past it.
  ASSERT_NE(bytes.end(), last);
  last[0] = last[1] = 'X';

  TcxImageList list;
  list.Add(solid(clRed).get(), nullptr);
  list.Add(solid(clFuchsia).get(), nullptr);
  int changes = 0;
  list.OnChange = [&](TObject*) { ++changes; };
  TMemoryStream damaged(std::move(bytes));
  EXPECT_THROW(ReadBinaryProperties(list, damaged), EInvalidGraphic);
  EXPECT_EQ(2, list.Count());
  ASSERT_EQ(2, list.ImageInfos().Count()) << "the pictures kept, none of the damaged data's";
  TcxBitmap32 image;
  list.GetImage(1, &image);
  EXPECT_EQ(clFuchsia, image.Canvas().Pixel(8, 8));

  // Used as before: additions told, moved, drawn and saved.
  EXPECT_EQ(2, list.Add(solid(clLime).get(), nullptr));
  // The count was not set back after the failed load, so 1 also shows that the load itself told
  // nothing.
  EXPECT_EQ(1, changes);
  // The lime image goes from the end to the front, so index 0 must now give lime.
  list.Move(2, 0);
  EXPECT_EQ(2, changes);
  list.GetImage(0, &image);
  EXPECT_EQ(clLime, image.Canvas().Pixel(8, 8));
  TMemoryStream saved;
  WriteBinaryProperties(list, saved);
  saved.SetPosition(0);
  TcxImageList copy;
  ReadBinaryProperties(copy, saved);
  EXPECT_EQ(3, copy.Count());
}
