// Every loader of pictures, image lists, node streams and layouts that the
// headers declare has a row here (the first test compares the table with the
// headers), and every row runs its loader on damaged data: each cut of a
// small valid sample, a flipped bit in each byte, a huge size at each offset,
// and a source that fails after each count of bytes. Resources, which cannot
// be damaged, are asked for by names that are missing or of another format.
#include "DamagedSources.h"
#include "Layouts.h"
#include "LoaderRows.h"
#include "Subjects.h"
#include "support/CellHost.h"
#include "support/FolderTests.h"

#include "AlphaImage.h"
#include "ExtDlgs.h"
#include "ModuleInit.h"
#include "PngImage.h"
#include "XPImages.h"
#include "ZStreams.h"
#include "cxGraphics.h"
#include "dxBlobPopup.h"
#include "dxGraphicEdit.h"
#include "dxUtils.h"

#include <set>

namespace loadsandassigns_test {
namespace {

using namespace tvk;

// The folders whose loaders this table covers (the look-and-feel generation's
// have a table of their own: the two generations' headers share names).
const std::vector<std::string> kFolders = {"classlib", "controls", "editors_classic", "editors_core", "treelist"};

// ---- Pictures

// A picture (TPicture) and its OnChange, whatever graphic it holds.
class TPictureSubject : public TSubject {
public:
  using TLoad = std::function<void(TPicture&, TStream&)>;
  explicit TPictureSubject(TLoad load) : FLoad(std::move(load)) {
    // The starting bitmap goes in before OnChange is hooked, so setting up is not counted and
    // FTold is still 0 when the first load runs. The handler keeps `this`, so the subject must
    // stay at one address; the rows build it with make_unique.
    FPicture.SetGraphic(PaintedGraphic<TBitmap>(false));
    FPicture.OnChange = [this](TObject*) { ++FTold; };
  }
  void Load(TStream& stream) override { FLoad(FPicture, stream); }
  // The class name stands before the pixels, so a failed load that has already swapped the
  // graphic's class shows up even if the two pictures would read alike. A picture holding no
  // graphic reads "none".
  std::string State() override {
    return FPicture.Graphic() ? Narrow(FPicture.Graphic()->ClassName()) + " " + PictureState(*FPicture.Graphic())
                              : "none";
  }
  int Told() override { return FTold; }
  // One wider than now, so the size differs from the present one on each call: a width of 4
  // becomes 5 x 2, then 6 x 2. Setting an unchanged size might tell nobody.
  void Change() override { FPicture.Bitmap().SetSize(FPicture.Width() + 1, 2); }
  TPicture& Picture() { return FPicture; }

private:
  TPicture FPicture;
  TLoad FLoad;
  int FTold = 0;
};

// An image list of 4 x 4 pictures, its pictures as its state.
class TImageListSubject : public TSubject {
public:
  // Even indexes are green and odd ones red, so two pictures make a green and a red one. As the
  // handler is attached last, these additions leave FTold at 0.
  explicit TImageListSubject(int pictures) : FList(nullptr) {
    FList.SetSize(4, 4);
    for (int i = 0; i < pictures; ++i) AddPicture(i % 2 ? clRed : clGreen);
    FList.OnChange = [this](TObject*) { ++FTold; };
  }
  void Load(TStream& stream) override { FList.ReadData(stream); }
  // The count leads, so a lost or added picture shows even before the pixels are compared.
  std::string State() override {
    std::string state = std::to_string(FList.Count());
    for (int i = 0; i < FList.Count(); ++i) {
      // A new bitmap for each index, so nothing of the picture before can remain in this one's
      // state.
      TBitmap picture;
      FList.GetBitmap(i, picture, clLime);
      state += " " + PictureState(picture);
    }
    return state;
  }
  int Told() override { return FTold; }
  // Alters the list on each call without letting it grow: two pictures become three by adding a
  // navy one, the next call deletes the last and leaves two, and so on. A list that a load wrongly
  // emptied would take additions until it holds three.
  void Change() override {
    if (FList.Count() > 2) FList.Delete(FList.Count() - 1);
    else AddPicture(clNavy);
  }
  TImageList& List() { return FList; }

private:
  // The size has to match the list's 4 x 4, set in the constructor before the first call. Fuchsia
  // is the mask colour and none of the callers paint with it, so no pixel is masked out by
  // accident. RECT's right and bottom edges are exclusive, so 0, 0, 4, 4 fills all 16 pixels.
  void AddPicture(TColor colour) {
    TBitmap picture;
    picture.SetSize(4, 4);
    picture.Canvas().Brush().SetColor(colour);
    picture.Canvas().FillRect(RECT{0, 0, 4, 4});
    FList.AddMasked(picture, clFuchsia);
  }
  TImageList FList;
  int FTold = 0;
};

// A memory stream's bytes: it tells no one of its changes.
class TMemorySubject : public TSubject {
public:
  using TLoad = std::function<void(TMemoryStream&, TStream&)>;
  // Position 1 of three bytes is neither the start nor the end, so a failed load that rewinds the
  // stream or runs to its end is seen even when the bytes survive.
  explicit TMemorySubject(TLoad load) : FStream(Bytes{1, 2, 3}), FLoad(std::move(load)) { FStream.SetPosition(1); }
  void Load(TStream& stream) override { FLoad(FStream, stream); }
  // Bytes and position together; the starting state ends in " at 1".
  std::string State() override {
    return Hex(FStream.Memory(), FStream.Bytes().size()) + " at " + std::to_string(FStream.Position());
  }
  int Told() override { return 0; }
  void Change() override {}
  // With false here, RunMissingResources skips its step of changing the object and expecting a
  // higher count, which the constant 0 of Told could never satisfy.
  bool Tells() override { return false; }

private:
  TMemoryStream FStream;
  TLoad FLoad;
};

// An alpha image's pixels: a plain holder, telling no one.
class TAlphaImageSubject : public TSubject {
public:
  using TLoad = std::function<void(TAlphaImage&, TStream&)>;
  // Starts from a real resource, so there are a name and pixels for a failed load to spoil. The
  // load may be null, as in the resource row, which goes through LoadResource instead; calling
  // Load on such a subject would throw std::bad_function_call.
  explicit TAlphaImageSubject(TLoad load) : FImage(L"STDSCROLLPATTERN"), FLoad(std::move(load)) {}
  void Load(TStream& stream) override { FLoad(FImage, stream); }
  void LoadResource(const WideString& name) { FImage.LoadFromResource(name); }
  std::string State() override {
    // GDI may hold drawing calls back in a batch; they have to be carried out before the bits are
    // read straight from memory, or the state could show old pixels.
    GdiFlush();
    // The resource name is part of the state, so a load that fails after changing only the name is
    // caught. Four bytes are read for each pixel, 64 for a 4 x 4 image, and the size_t cast keeps
    // the product from being worked out in int.
    return Narrow(FImage.ResName()) + " " + std::to_string(FImage.Width()) + "x" + std::to_string(FImage.Height()) + " " +
           Hex(static_cast<const std::uint8_t*>(FImage.Bits()), std::size_t(FImage.Width()) * FImage.Height() * 4);
  }
  int Told() override { return 0; }
  void Change() override {}
  bool Tells() override { return false; }

private:
  TAlphaImage FImage;
  TLoad FLoad;
};

// Alpha-image data as it lies in a stream: compressed, or as it is once inflated.
Bytes AlphaImageData(bool inflated) {
  std::unique_ptr<TGraphic> sample = PaintedGraphic<TAlphaBitmap>(true);
  const Bytes compressed = Saved([&](TStream& s) { sample->SaveToStream(s); });
  if (!inflated) return compressed;
  // Damage to the compressed bytes can be refused by the inflater before the image reader sees it.
  // Inflating first lets the damage fall on the data that ReadImageData itself takes apart. The
  // source stream is declared before the one that reads from it, so it also outlives it.
  TMemoryStream zipped(compressed);
  TDecompressionStream unzip(zipped);
  TMemoryStream plain;
  std::uint8_t buffer[256];
  // Reads until a read returns 0, and writes only the n bytes that came, since the last piece is
  // usually shorter than the buffer: 600 bytes can come as 256, 256 and 88.
  for (std::size_t n; (n = unzip.Read(buffer, sizeof buffer)) > 0;) plain.WriteBuffer(buffer, n);
  return plain.Bytes();
}

// ---- Editors that load a picture file the user picks

// An editor whose LoadFromFile asks the file dialog, which answers the damaged file.
template <class Editor>
class TPickedFileSubject : public TSubject {
public:
  TPickedFileSubject() : FFile(L".bmp") {
    FForm->SetBounds(40, 40, 300, 200);
    auto* host = new tvk_test::TCellHost(FForm.get());
    host->SetParent(FForm.get());
    host->SetBounds(0, 0, 250, 150);
    FEditor = new Editor(host);
    // The two editors are set up differently: the popup is told to hold a picture and gets no
    // parent here, while the in-place editor is parented to the host and made its current editor.
    // The choice is made at compile time, so neither class needs the calls of the other branch.
    if constexpr (std::is_same_v<Editor, TCustomdxBlobPopup>) {
      FEditor->SetBlobEditKind(bekPict);
    } else {
      FEditor->SetParent(host);
      host->Editor = FEditor;
    }
    FEditor->SetBounds(10, 10, 120, 80);
    FEditor->HandleNeeded();
    // Picture first, handler second, so that the starting picture is not counted as a change.
    Picture().SetGraphic(PaintedGraphic<TBitmap>(false));
    FEditor->OnChange = [this](TObject*) { ++FTold; };
  }
  // The damaged bytes are written to the file before the dialog runner is set, so a source that
  // fails while being copied throws with no runner installed.
  void Load(TStream& stream) override {
    const std::wstring file = FFile.Write(stream);
    SetFileDialogRunner([&file](TFileDialogRequest& request) {
      request.FileName = file;
      return true;
    });
    // Takes the runner away however LoadFromFile ends, by return or by exception, so later tests
    // do not get this answer. The runner refers to the local `file`; this guard is declared after
    // it and so runs before that string is destroyed.
    TFinally quiet([] { SetFileDialogRunner(nullptr); });
    FEditor->LoadFromFile();
  }
  std::string State() override { return Picture().Graphic() ? PictureState(*Picture().Graphic()) : "none"; }
  int Told() override { return FTold; }
  void Change() override { Picture().Bitmap().SetSize(Picture().Width() + 1, 2); }

private:
  TPicture& Picture() { return FEditor->Picture(); }
  std::unique_ptr<TForm> FForm{CreateComponent<TForm>(nullptr, kCreateNew)};
  Editor* FEditor = nullptr;
  TLoadedFile FFile;
  int FTold = 0;
};

// The valid file behind the TPicture::LoadFromFile row and both picked-file rows. It is painted
// with true where the subjects start from a bitmap painted with false, so sample and starting
// picture are separate variants.
Bytes BitmapFile() {
  std::unique_ptr<TGraphic> sample = PaintedGraphic<TBitmap>(true);
  return Saved([&](TStream& s) { sample->SaveToStream(s); });
}

// ---- The table

const TLoadRow kLoadRows[] = {
    PictureRow<TBitmap>("TBitmap::LoadFromStream", "", FromStream, ToStream),
    PictureRow<TBitmap>("TBitmap::ReadData", "", FromData, ToData),
    PictureRow<TIcon>("TIcon::LoadFromStream", "", FromStream, ToStream),
    PictureRow<TMetafile>("TMetafile::LoadFromStream", "", FromStream, ToStream),
    PictureRow<TPngImage>("TPngImage::LoadFromStream", "", FromStream, ToStream),
    PictureRow<TCompressedBitmap>("TCompressedBitmap::ReadData", "", FromData, ToData),
    PictureRow<TAlphaBitmap>("TAlphaBitmap::LoadFromStream", "", FromStream, ToStream),
    {"TAlphaBitmap::ReadImageData", "", [] { return AlphaImageData(true); },
     [] {
       // ReadImageData is called on TAlphaBitmap, not through TGraphic, so FromStream and FromData
       // do not fit here. The downcast holds because this same row creates the graphic as a
       // TAlphaBitmap.
       return std::make_unique<TGraphicSubject>(
           PaintedGraphic<TAlphaBitmap>(false),
           [](TGraphic& g, TStream& s) { static_cast<TAlphaBitmap&>(g).ReadImageData(s); }, ChangePicture);
     }},
    // The kinds that load through the graphic's own entry points.
    PictureRow<TcxBitmap>("TGraphic::LoadFromStream", "TcxBitmap", FromStream, ToStream),
    PictureRow<TCompressedBitmap>("TGraphic::LoadFromStream", "TCompressedBitmap", FromStream, ToStream),
    PictureRow<TdxPNGImage>("TGraphic::LoadFromStream", "TdxPNGImage", FromStream, ToStream),
    PictureRow<TdxSmartImage>("TGraphic::LoadFromStream", "TdxSmartImage", FromStream, ToStream),
    PictureRow<TIcon>("TGraphic::ReadData", "TIcon", FromData, ToData),
    PictureRow<TMetafile>("TGraphic::ReadData", "TMetafile", FromData, ToData),
    PictureRow<TPngImage>("TGraphic::ReadData", "TPngImage", FromData, ToData),
    PictureRow<TAlphaBitmap>("TGraphic::ReadData", "TAlphaBitmap", FromData, ToData),
    PictureRow<TdxGPImage>("TGraphic::ReadData", "TdxGPImage", FromData, ToData),
    PictureFileRow<TBitmap>("TGraphic::LoadFromFile", "TBitmap", L".bmp"),
    PictureFileRow<TPngImage>("TGraphic::LoadFromFile", "TPngImage", L".png"),
    // A picture: the file's extension, or the class its form data names, decides.
    {"TPicture::LoadFromFile", "", BitmapFile,
     [] {
       // The load is stored in a std::function, which must be copyable, so the file is held by a
       // shared_ptr: all copies use one file, and it lives as long as the subject's load does.
       auto file = std::make_shared<TLoadedFile>(L".bmp");
       return std::make_unique<TPictureSubject>([file](TPicture& p, TStream& s) { p.LoadFromFile(file->Write(s)); });
     }},
    {"TPicture::ReadData", "",
     [] {
       // The sample holds a PNG while the subject starts with a bitmap, so reading it has to
       // change the graphic's class, and a switch left half done shows in the class name that
       // State puts first.
       TPicture picture;
       picture.SetGraphic(PaintedGraphic<TPngImage>(true));
       return Saved([&](TStream& s) { WriteBinaryProperties(picture, s); });
     },
     [] { return std::make_unique<TPictureSubject>([](TPicture& p, TStream& s) { ReadBinaryProperties(p, s); }); }},
    {"TCustomImageList::ReadData", "",
     [] {
       // One picture in the sample against two in the subject, so a load that replaced the list
       // and then failed would show in the count alone.
       TImageListSubject sample(1);
       return Saved([&](TStream& s) { sample.List().WriteData(s); });
     },
     [] { return std::make_unique<TImageListSubject>(2); }},
    {"TMemoryStream::LoadFromStream", "", [] { return Bytes{9, 8, 7, 6}; },
     [] { return std::make_unique<TMemorySubject>([](TMemoryStream& m, TStream& s) { m.LoadFromStream(s); }); }},
    {"TMemoryStream::LoadFromFile", "", [] { return Bytes{9, 8, 7, 6}; },
     [] {
       auto file = std::make_shared<TLoadedFile>(L".bin");
       return std::make_unique<TMemorySubject>([file](TMemoryStream& m, TStream& s) { m.LoadFromFile(file->Write(s)); });
     }},
    {"TAlphaImage::LoadFromStream", "", [] { return AlphaImageData(false); },
     [] { return std::make_unique<TAlphaImageSubject>([](TAlphaImage& i, TStream& s) { i.LoadFromStream(s); }); }},
    {"TAlphaImage::LoadFromFile", "", [] { return AlphaImageData(false); },
     [] {
       auto file = std::make_shared<TLoadedFile>(L".img");
       return std::make_unique<TAlphaImageSubject>(
           [file](TAlphaImage& i, TStream& s) { i.LoadFromFile(file->Write(s)); });
     }},
    {"TdxInplaceGraphicEdit::LoadFromFile", "", BitmapFile,
     [] { return std::make_unique<TPickedFileSubject<TdxInplaceGraphicEdit>>(); }},
    {"TCustomdxBlobPopup::LoadFromFile", "", BitmapFile,
     [] { return std::make_unique<TPickedFileSubject<TCustomdxBlobPopup>>(); }},
    {"TdxTreeList::LoadFromStream", "", NodeStreamSample, [] { return MakeNodeStreamSubject(false); }},
    {"TdxTreeList::LoadFromFile", "", NodeStreamSample, [] { return MakeNodeStreamSubject(true); }},
    {"TCustomdxTreeListControl::LoadFromIniFile", "", [] { return TreeLayoutSample(TLayoutStore::IniFile); },
     [] { return MakeTreeLayoutSubject(TLayoutStore::IniFile); }},
    {"TCustomdxTreeListControl::LoadFromRegistry", "", [] { return TreeLayoutSample(TLayoutStore::Registry); },
     [] { return MakeTreeLayoutSubject(TLayoutStore::Registry); }},
    {"TCustomdxInspector::LoadFromRegistry", "", InspectorLayoutSample, MakeInspectorLayoutSubject},
};

// ---- Resources: a missing one, and one of another format

const TResourceRow kResourceRows[] = {
    {"TBitmap::LoadFromResourceName", PictureSubject<TBitmap>(),
     [](TSubject& s, const WideString& name) {
       // Both downcasts rely on the row's own Make: PictureSubject<TBitmap> builds a
       // TGraphicSubject around a TBitmap. Changing the class in one place without the other makes
       // them undefined behaviour.
       static_cast<TBitmap&>(static_cast<TGraphicSubject&>(s).Graphic()).LoadFromResourceName(ClassLibraryInstance(), name);
     },
     {L"NO_SUCH_BITMAP", L"DX_HANDPOINT"}},
    {"TAlphaBitmap::LoadFromResource", PictureSubject<TAlphaBitmap>(),
     [](TSubject& s, const WideString& name) {
       static_cast<TAlphaBitmap&>(static_cast<TGraphicSubject&>(s).Graphic()).LoadFromResource(name);
     },
     {L"NO_SUCH_SKIN", L"DX_HANDPOINT"}},
    {"TAlphaImage::LoadFromResource", [] { return std::make_unique<TAlphaImageSubject>(nullptr); },
     [](TSubject& s, const WideString& name) {
       // Goes past Load, whose function is null in this row.
       static_cast<TAlphaImageSubject&>(s).LoadResource(name);
     },
     {L"NO_SUCH_SKIN", L"DX_HANDPOINT"}},
};

// Rows are collected by member only, so the four TGraphic::LoadFromStream rows count as one entry;
// a class missing from among them is not noticed here. Resource loaders sit in the other table, so
// both must be added or they would be reported as having no row. A misspelt member fails twice,
// once as a declared loader without a row and once as a row without a declaration.
TEST(LoadsTable, HasARowForEveryLoaderTheHeadersDeclare) {
  std::set<std::string> rows;
  for (const TLoadRow& row : kLoadRows) rows.insert(row.Member);
  for (const TResourceRow& row : kResourceRows) rows.insert(row.Member);
  ExpectTheTableTakenFromTheHeaders(TVK_TEST_GROUP_DIR, rows, kFolders, kLoaderNames);
}

class DamagedLoads : public ::testing::TestWithParam<TLoadRow> {};
TEST_P(DamagedLoads, RaiseKeepTheObjectAndLeaveItTellingItsChanges) { RunDamagedLoads(GetParam()); }
// googletest needs unique test names of letters, digits and underscores. Member and case are
// joined, so "TGraphic::LoadFromStream" with "TIcon" would give TGraphicLoadFromStreamTIcon; two
// rows of the same member therefore need different cases.
INSTANTIATE_TEST_SUITE_P(Loaders, DamagedLoads, ::testing::ValuesIn(kLoadRows),
                         [](const auto& info) { return NameOf(info.param.Member, info.param.Case); });

// One test per row, not per name: the names are tried in turn on one subject, and the state to
// compare with is taken afresh before each, since the check after the first name may have changed
// the object.
class MissingResources : public ::testing::TestWithParam<TResourceRow> {};
TEST_P(MissingResources, RaiseAndKeepTheObject) { RunMissingResources(GetParam()); }
// Resource rows have no case, so the member alone names the test and may appear only once in the
// table; a further name to refuse belongs in that row's Names.
INSTANTIATE_TEST_SUITE_P(Loaders, MissingResources, ::testing::ValuesIn(kResourceRows),
                         [](const auto& info) { return NameOf(info.param.Member); });

}  // namespace
}  // namespace loadsandassigns_test
