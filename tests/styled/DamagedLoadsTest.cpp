// Loads from damaged data into the pictures a program can load: each raises
// its error and keeps the picture it had, which still draws, tells of its
// changes and saves.
#include <gtest/gtest.h>

#include "AlphaImage.h"
#include "PngImage.h"
#include "StyledTest.h"
#include "XPImages.h"
#include "ZStreams.h"
#include "support/HeapCount.h"
#include "support/PictureStrip.h"

#include <algorithm>
#include <functional>
#include <string>
#include <memory>
#include <vector>

using namespace tvk;
namespace styled_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

// The values are the same on each run and start 0x0B, 0x30, 0x55, 0x7A, so they match neither the
// "BM" nor the PNG signature. Read as a little-endian length, those four bytes claim about two
// billion.
Bytes Junk(std::size_t count) {
  Bytes bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = std::uint8_t(i * 37 + 11);
  return bytes;
}

Bytes Zipped(const Bytes& plain) {
  TMemoryStream out;
  {
    // The inner scope destroys the compressor before the bytes are taken, because the end of the
    // zlib data is written only when it closes.
    TCompressionStream zip(TCompressionLevel::clMax, out);
    zip.WriteBuffer(plain.data(), plain.size());
  }
  return out.Bytes();
}

// 2 x 2: bottom-left fuchsia, the rest blue.
void Plain(TBitmap& b) {
  b.SetSize(2, 2);
  b.Canvas().Brush().SetColor(clBlue);
  b.Canvas().FillRect(RECT{0, 0, 2, 2});
  b.Canvas().SetPixel(0, 1, clFuchsia);
}

// Goes through Draw rather than reading pixels directly, so one check serves each picture kind and
// also shows that the picture can still be drawn.
TColor DrawnPixel(TGraphic& graphic, int x, int y) {
  TBitmap target;
  target.SetSize(graphic.Width(), graphic.Height());
  graphic.Draw(target.Canvas(), RECT{0, 0, graphic.Width(), graphic.Height()});
  return target.Canvas().Pixel(x, y);
}

// Make gives a new object for every damage, so one failed load can't influence the next case.
// FormData selects the writer as well as the reader, since the two formats must match.
struct TPictureKind {
  const char* Name;
  std::function<std::unique_ptr<TGraphic>()> Make;
  bool FormData;  // ReadData rather than LoadFromStream
};

const TPictureKind kKinds[] = {
    {"TBitmap file", [] { return std::make_unique<TBitmap>(); }, false},
    {"TBitmap form data", [] { return std::make_unique<TBitmap>(); }, true},
    {"TCompressedBitmap form data", [] { return std::make_unique<TCompressedBitmap>(); }, true},
    {"TAlphaBitmap", [] { return std::make_unique<TAlphaBitmap>(); }, false},
    {"TPngImage", [] { return std::make_unique<TPngImage>(); }, false},
};

// The cut bitmap is only the 14-byte file header, which promises 70 bytes with pixels at 54. The
// length past the data is 65535 with two bytes behind it. The PNG ends three bytes into its first
// chunk's four-byte length.
const struct {
  const char* Name;
  std::function<Bytes()> Make;
} kDamages[] = {
    {"64 junk bytes", [] { return Junk(64); }},
    {"a bitmap file cut short", [] { return Bytes{'B', 'M', 0x46, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0}; }},
    {"a length past the data", [] { return Bytes{0xFF, 0xFF, 0, 0, 'B', 'M'}; }},
    {"zlib over junk", [] { return Zipped(Junk(64)); }},
    {"a PNG signature and a chunk cut short", [] { return Bytes{0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0}; }},
};

}  // namespace

TEST(DamagedLoads, EveryPictureKindKeepsItsPictureAndWorksAfterAFailedLoad) {
  for (const TPictureKind& kind : kKinds)
    for (const auto& damage : kDamages) {
      SCOPED_TRACE(std::string(kind.Name) + ": " + damage.Name);
      TBitmap plain;
      Plain(plain);
      std::unique_ptr<TGraphic> graphic = kind.Make();
      graphic->Assign(plain);
      ASSERT_EQ(2, graphic->Width());
      int changes = 0;
      // Hooked up after Assign, so that only the loads are counted.
      graphic->OnChange = [&](TObject*) { ++changes; };
      TMemoryStream stream(damage.Make());
      EXPECT_ANY_THROW(kind.FormData ? graphic->ReadData(stream) : graphic->LoadFromStream(stream));
      EXPECT_EQ(0, changes);
      EXPECT_EQ(2, graphic->Width());
      EXPECT_EQ(2, graphic->Height());
      EXPECT_EQ(clBlue, DrawnPixel(*graphic, 1, 0)) << "the picture kept";

      // Saved, and read back into itself: the change is told.
      TMemoryStream saved;
      if (kind.FormData) graphic->WriteData(saved);
      else graphic->SaveToStream(saved);
      // Writing leaves the position at the end, so without this the load would find nothing to
      // read.
      saved.SetPosition(0);
      if (kind.FormData) graphic->ReadData(saved);
      else graphic->LoadFromStream(saved);
      EXPECT_GE(changes, 1);
      EXPECT_EQ(clBlue, DrawnPixel(*graphic, 1, 0));
    }
}

TEST(DamagedLoads, APictureKeepsItsGraphicAndAnAlphaImageItsPixels) {
  TBitmap plain;
  Plain(plain);
  TPicture picture;
  picture.Assign(plain);
  TMemoryStream form;
  WriteBinaryProperties(picture, form);
  const Bytes good = form.Bytes();
  // Overwrites the first match in a copy of the good data. Both texts must be equally long, so
  // that the lengths stored around them stay true and only the content is wrong.
  auto replaced = [&](const std::string& from, const std::string& to) {
    Bytes bytes = good;
    auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
    EXPECT_NE(bytes.end(), at) << from;
    if (at != bytes.end()) std::copy(to.begin(), to.end(), at);
    return bytes;
  };
  // An unknown class, and a bitmap file that is none.
  for (const Bytes& data : {replaced("TBitmap", "TBitmaq"), replaced("BM", "XX")}) {
    TMemoryStream stream{Bytes(data)};
    EXPECT_ANY_THROW(ReadBinaryProperties(picture, stream));
    // Asserted rather than expected, because the next line dereferences the graphic.
    ASSERT_NE(nullptr, picture.Graphic());
    EXPECT_EQ(clBlue, DrawnPixel(*picture.Graphic(), 1, 0));
  }

  // An alpha image is read whole before its pixels go; data that claims far
  // more than it holds fails having taken little more than it held.
  Bytes claimsMore{0, 0, 0, 0x10, 40, 0, 0, 0, 0x40, 0x1F, 0, 0, 0x40, 0x1F, 0, 0, 1, 0, 32, 0};  // 256 MiB, 8000 x 8000
  // Four length bytes and a 40-byte header, the rest zeros, so not one of the 8000 x 8000 x 4 =
  // 256,000,000 pixel bytes is there.
  claimsMore.resize(44);
  TAlphaImage image(L"STDSCROLLPATTERN");
  const unsigned width = image.Width();
  const auto before = *static_cast<std::uint32_t*>(image.Bits());
  for (const Bytes& data : {Junk(64), Zipped(Junk(64)), Zipped(Bytes{40, 0, 0, 0}), Zipped(claimsMore)}) {
    TMemoryStream stream{Bytes(data)};
    // Set up after the stream has its copy of the data, so that the count covers the load.
    testsupport::THeapWatch heap;
    EXPECT_ANY_THROW(image.LoadFromStream(stream));
    // The limit is 4 MiB, far below the 256 MiB claimed, so allocating by the claimed length fails
    // here.
    EXPECT_LT(heap.AllocatedBytes(), 4u << 20);
    ASSERT_NE(nullptr, image.Bits());
    EXPECT_EQ(width, image.Width());
    EXPECT_EQ(before, *static_cast<std::uint32_t*>(image.Bits()));
  }
  EXPECT_ANY_THROW(image.LoadFromResource(L"NO_SUCH_SKIN"));
  // The resource name may change only once a load has succeeded.
  EXPECT_EQ(L"STDSCROLLPATTERN", image.ResName());
}

TEST(DamagedLoads, AnImageListKeepsItsPicturesAfterDamagedFormData) {
  TXPImageList list(nullptr);
  TBitmap strip;
  testsupport::MakeTwoPictureStrip(strip);
  list.AddMasked(strip, clFuchsia);
  TMemoryStream form;
  WriteBinaryProperties(list, form);
  Bytes bytes = form.Bytes();
  // The compressed list damaged in its middle, its frame whole.
  for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 16; ++i) bytes[i] ^= 0x5A;
  TMemoryStream damaged(std::move(bytes));
  int changes = 0;
  list.OnChange = [&](TObject*) { ++changes; };
  EXPECT_ANY_THROW(ReadBinaryProperties(list, damaged));
  testsupport::ExpectTwoPictureStrip(list);
  list.AddMasked(strip, clFuchsia);
  // Two pictures kept plus two added; a list emptied by the failed read would hold 2.
  EXPECT_EQ(4, list.Count());
  EXPECT_GE(changes, 1);
}

}  // namespace styled_test
