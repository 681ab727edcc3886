// A failed load puts back what it set: a property that had data from what was
// written before the load, one without data only by its own undo. The build
// lists every property of the library's folders defined without an undo while
// it may have no data (tools/gen_undoless_properties.py); each is below with
// the reason a failed load leaves its object whole all the same. A new one
// without an undo fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace loadsandassigns_test {
namespace {

struct TUndolessProperty {
  std::string_view File;
  std::string_view Function;
  std::string_view Name;
};

const std::vector<TUndolessProperty> kListed = {
#include "UndolessProperties.inc"
};

struct TKnownUndoless {
  std::string_view File;
  std::string_view Function;
  std::string_view Name;
  std::string_view Reason;
};

constexpr std::string_view kOnly =
    "the only property its object defines, read whole before it is set: nothing of a load is set after it";
constexpr std::string_view kChecked =
    "its object's properties are whole values checked before any is set, and none refuses one: a failed load sets "
    "none of them";

const std::vector<TKnownUndoless> kSound = {
    {"classlib/Graphics.cpp", "TGraphic::DefineProperties", "Data", kOnly},
    {"classlib/Graphics.cpp", "TPicture::DefineProperties", "Data", kOnly},
    {"classlib/ImageLists.cpp", "TCustomImageList::DefineProperties", "Bitmap", kOnly},
    {"controls/XPImages.cpp", "TXPImageList::DefineProperties", "CompressedBitmap", kOnly},
    {"treelist/TreeListColumn.cpp", "TdxTreeListColumn::DefineProperties", "SortedOrder", kChecked},
    {"treelist/TreeListColumn.cpp", "TdxTreeListColumn::DefineProperties", "StoredRowIndex", kChecked},
    {"treelist/TreeListPublished.cpp", "TdxTreeList::DefineProperties", "Data", kOnly},
    {"treelist/dxInspct.cpp", "TCustomdxInspectorControl::DefineProperties", "Data", kOnly},
};

bool Names(const TKnownUndoless& known, const TUndolessProperty& listed) {
  return known.File == listed.File && known.Function == listed.Function && known.Name == listed.Name;
}

TEST(UndolessProperties, EachPropertyWithoutAnUndoIsKnown) {
  ASSERT_FALSE(kListed.empty()) << "nothing listed: the listing read no source";
  std::string unknown;
  for (const TUndolessProperty& listed : kListed) {
    if (std::none_of(kSound.begin(), kSound.end(), [&](const TKnownUndoless& k) { return Names(k, listed); }))
      unknown += std::string(listed.File) + " " + std::string(listed.Function) + " " + std::string(listed.Name) + "\n";
  }
  EXPECT_EQ("", unknown) << "properties that a failed load leaves set: give each an undo";
  // An entry whose property went would let a new one of the same name in unseen.
  for (const TKnownUndoless& known : kSound)
    EXPECT_TRUE(std::any_of(kListed.begin(), kListed.end(),
                            [&](const TUndolessProperty& listed) { return Names(known, listed); }))
        << known.File << " " << known.Function << " " << known.Name << " has an undo now, or went";
}

}  // namespace
}  // namespace loadsandassigns_test
