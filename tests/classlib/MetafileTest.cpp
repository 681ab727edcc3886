// Enhanced metafiles: recorded through a canvas, played, streamed, and put
// on the clipboard beside text while the clipboard is held open.
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstring>

#include "Clipbrd.h"
#include "Graphics.h"
#include "Streams.h"

using namespace tvk;

namespace classlib_test {

// Returns 1 for skipped records too, because a zero would end the enumeration. The data argument
// carries the address of the vector that collects the texts.
int CALLBACK TextRecordOut(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM data) {
  if (record->iType != EMR_EXTTEXTOUTW) return 1;
  const auto* text = reinterpret_cast<const EMREXTTEXTOUTW*>(record);
  // The offset to the characters counts bytes from the start of the record, so it is added to a
  // BYTE pointer before the cast to wide characters.
  const auto* chars = reinterpret_cast<const wchar_t*>(reinterpret_cast<const BYTE*>(record) + text->emrtext.offString);
  reinterpret_cast<std::vector<std::wstring>*>(data)->emplace_back(chars, text->emrtext.nChars);
  return 1;
}

// The texts of a metafile's wide text-out records.
std::vector<std::wstring> TextRecords(HENHMETAFILE metafile) {
  std::vector<std::wstring> texts;
  // No device context is needed because the callback only reads records and plays none. The call
  // returns after the last record, so passing the address of a local vector is sound.
  EnumEnhMetaFile(nullptr, metafile, &TextRecordOut, &texts, nullptr);
  return texts;
}

// The size is set before the canvas exists, and the canvas is local, so it is destroyed before a
// caller reads the metafile.
void Record(TMetafile& metafile, const wchar_t* text) {
  metafile.SetWidth(120);
  metafile.SetHeight(40);
  TMetafileCanvas canvas(metafile, nullptr);
  canvas.Brush().SetColor(clWhite);
  canvas.FillRect(RECT{0, 0, 120, 40});
  canvas.Font().SetColor(clBlack);
  canvas.TextOut(4, 4, text);
}

TEST(Metafiles, ACanvasRecordsWhatItDrawsAndTheMetafilePlaysItBack) {
  TMetafile metafile;
  Record(metafile, L"Hello");
  ASSERT_FALSE(metafile.Empty());
  EXPECT_EQ(120, metafile.Width());
  EXPECT_EQ(40, metafile.Height());
  EXPECT_EQ((std::vector<std::wstring>{L"Hello"}), TextRecords(metafile.Handle()));

  TBitmap picture;
  picture.SetSize(120, 40);
  picture.Canvas().Brush().SetColor(clRed);
  // Red goes underneath first, so the white found at (110, 35), well away from the text, can only
  // come from the metafile's own fill.
  picture.Canvas().FillRect(RECT{0, 0, 120, 40});
  picture.Canvas().Draw(0, 0, metafile);
  EXPECT_EQ(clWhite, picture.Canvas().Pixel(110, 35));
  bool inked = false;
  // Which pixels a glyph covers depends on the font, so the search accepts a black pixel anywhere
  // near the text's origin and stops at the first.
  for (int x = 4; x < 40 && !inked; ++x)
    for (int y = 4; y < 20 && !inked; ++y) inked = picture.Canvas().Pixel(x, y) == clBlack;
  EXPECT_TRUE(inked);

  TMemoryStream stream;
  metafile.SaveToStream(stream);
  stream.SetPosition(0);
  TMetafile copy;
  copy.LoadFromStream(stream);
  EXPECT_EQ((std::vector<std::wstring>{L"Hello"}), TextRecords(copy.Handle()));
  TMemoryStream damaged;
  // Four bytes are far too few for a metafile header, so the load has to raise.
  damaged.WriteValue(std::uint32_t(7));
  damaged.SetPosition(0);
  EXPECT_THROW(copy.LoadFromStream(damaged), EInvalidGraphic);
}

// A metafile's size is read from its file's bounds, which any file may set:
// the size is never negative and never wraps past the largest.
TEST(Metafiles, ASizeReadFromAFilesBoundsIsKeptInItsRange) {
  TMetafile recorded;
  Record(recorded, L"x");
  TMemoryStream saved;
  recorded.SaveToStream(saved);
  struct Row {
    RECTL bounds;
    int width, height;
  } rows[] = {
      {{0, 0, 119, 39}, 120, 40},
      {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, INT_MAX, INT_MAX},
      {{0, 0, INT_MAX, INT_MAX - 1}, INT_MAX, INT_MAX},
      {{10, 20, 5, 5}, 0, 0},
  };
  // Bounds include both edges, so a size is right - left + 1: 119 - 0 + 1 = 120. From 0 to INT_MAX
  // the sum is one too large and stays at INT_MAX, and 5 - 10 + 1 = -4 becomes 0.
  for (const Row& row : rows) {
    std::vector<std::uint8_t> bytes(static_cast<const std::uint8_t*>(saved.Memory()),
                                    static_cast<const std::uint8_t*>(saved.Memory()) + saved.Bytes().size());
    // The saved stream begins with the ENHMETAHEADER, so the field's offset in the struct is also
    // its offset in the bytes. Each row patches a fresh copy.
    std::memcpy(bytes.data() + offsetof(ENHMETAHEADER, rclBounds), &row.bounds, sizeof row.bounds);
    TMemoryStream file;
    file.WriteBuffer(bytes.data(), bytes.size());
    file.SetPosition(0);
    TMetafile loaded;
    loaded.LoadFromStream(file);
    EXPECT_EQ(row.width, loaded.Width()) << row.bounds.left << ".." << row.bounds.right;
    EXPECT_EQ(row.height, loaded.Height()) << row.bounds.top << ".." << row.bounds.bottom;
  }
}

TEST(Metafiles, TextAndAMetafileShareTheClipboardWhileItIsHeldOpen) {
  TMetafile metafile;
  Record(metafile, L"Copied");
  // Holding the clipboard open across both calls is what lets the metafile join the text instead
  // of replacing it.
  Clipboard().Open();
  Clipboard().SetAsText(L"Copied");
  Clipboard().Assign(metafile);
  Clipboard().Close();
  EXPECT_TRUE(Clipboard().HasFormat(CF_UNICODETEXT));
  EXPECT_TRUE(Clipboard().HasFormat(CF_ENHMETAFILE));
  Clipboard().Open();
  // GetClipboardData needs an open clipboard, and the handle it returns stays the clipboard's
  // property: it is read before Close and not deleted here.
  HENHMETAFILE held = static_cast<HENHMETAFILE>(GetClipboardData(CF_ENHMETAFILE));
  EXPECT_EQ((std::vector<std::wstring>{L"Copied"}), TextRecords(held));
  Clipboard().Close();

  // Put one after the other, each replaces what was there.
  Clipboard().SetAsText(L"Copied");
  Clipboard().Assign(metafile);
  EXPECT_FALSE(Clipboard().HasFormat(CF_UNICODETEXT));
  EXPECT_TRUE(Clipboard().HasFormat(CF_ENHMETAFILE));
  Clipboard().Clear();
}

}  // namespace classlib_test
