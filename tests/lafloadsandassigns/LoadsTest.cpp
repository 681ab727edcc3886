// The look-and-feel generation's loaders: every one its headers declare has
// a row here, run on damaged data and failing sources as the class
// library's are (tests/loadsandassigns), and its resources asked for by
// names that are missing or of another format.
#include "loadsandassigns/LoaderRows.h"
#include "support/FolderTests.h"

#include "cxGraphics.h"
#include "dxGDIPlusClasses.h"

#include <set>

namespace lafloadsandassigns_test {
namespace {

using namespace tvk;
using namespace loadsandassigns_test;

// The table check below is given these two folders, so a loader declared in their headers needs a
// row in one of this file's tables.
const std::vector<std::string> kFolders = {"lookandfeel", "lookandfeel_editors"};

// TdxGPImage::LoadFromStream stands here twice, once for a plain image and once for a TdxPNGImage.
// The case "PNG" keeps the two generated test names apart, since gtest refuses duplicates.
const TLoadRow kLoadRows[] = {
    PictureRow<TcxBitmap>("TcxBitmap::ReadData", "", FromData, ToData),
    PictureRow<TcxBitmap32>("TcxBitmap32::LoadFromStream", "", FromStream, ToStream),
    PictureRow<TdxGPImage>("TdxGPImage::LoadFromStream", "", FromStream, ToStream),
    PictureRow<TdxPNGImage>("TdxGPImage::LoadFromStream", "PNG", FromStream, ToStream),
};

const TResourceRow kResourceRows[] = {
    {"TdxGPImage::LoadFromResource",
     [] { return std::make_unique<TGraphicSubject>(PaintedGraphic<TdxGPImage>(false), nullptr, ChangePicture); },
     [](TSubject& s, const WideString& name) {
       // Both casts hold because this row's own maker builds a TGraphicSubject around a
       // TdxGPImage; a change of the maker has to be followed here.
       static_cast<TdxGPImage&>(static_cast<TGraphicSubject&>(s).Graphic())
           .LoadFromResource(ClassLibraryInstance(), name, RT_RCDATA);
     },
     {L"NO_SUCH_PICTURE"}},
};

// The names of both tables go into one set, so the five rows count as four members.
TEST(LookAndFeelLoadsTable, HasARowForEveryLoaderTheHeadersDeclare) {
  std::set<std::string> rows;
  for (const TLoadRow& row : kLoadRows) rows.insert(row.Member);
  for (const TResourceRow& row : kResourceRows) rows.insert(row.Member);
  ExpectTheTableTakenFromTheHeaders(TVK_TEST_GROUP_DIR, rows, kFolders, kLoaderNames);
}

class LookAndFeelDamagedLoads : public ::testing::TestWithParam<TLoadRow> {};
TEST_P(LookAndFeelDamagedLoads, RaiseKeepTheObjectAndLeaveItTellingItsChanges) { RunDamagedLoads(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Loaders, LookAndFeelDamagedLoads, ::testing::ValuesIn(kLoadRows),
                         [](const auto& info) { return NameOf(info.param.Member, info.param.Case); });

class LookAndFeelMissingResources : public ::testing::TestWithParam<TResourceRow> {};
TEST_P(LookAndFeelMissingResources, RaiseAndKeepTheObject) { RunMissingResources(GetParam()); }
// The test name comes from the member alone, so a second row for the same member would need
// something more in its name.
INSTANTIATE_TEST_SUITE_P(Loaders, LookAndFeelMissingResources, ::testing::ValuesIn(kResourceRows),
                         [](const auto& info) { return NameOf(info.param.Member); });

}  // namespace
}  // namespace lafloadsandassigns_test
