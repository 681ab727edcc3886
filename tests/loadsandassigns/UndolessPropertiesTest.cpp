// A failed load puts back what it set: a property that had data from what was
// written before the load, one without data only by its own undo. The build
// lists every property of the library's folders defined without an undo while
// it may have no data (tools/gen_undoless_properties.py); each is below with
// the reason a failed load leaves its object whole all the same, or on the
// short list of those a failed load that set them still leaves set. A new
// one without an undo fails here.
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

const std::vector<TKnownUndoless> kSound = {
    {"classlib/Graphics.cpp", "TGraphic::DefineProperties", "Data", kOnly},
    {"classlib/Graphics.cpp", "TPicture::DefineProperties", "Data", kOnly},
    {"classlib/ImageLists.cpp", "TCustomImageList::DefineProperties", "Bitmap", kOnly},
    {"controls/XPImages.cpp", "TXPImageList::DefineProperties", "CompressedBitmap", kOnly},
    {"treelist/TreeListPublished.cpp", "TdxTreeList::DefineProperties", "Data", kOnly},
    {"treelist/dxInspct.cpp", "TCustomdxInspectorControl::DefineProperties", "Data", kOnly},
};

// Set by a load that fails after them, these stay set: each still wants an undo.
const std::vector<TKnownUndoless> kStillSet = {
    {"controls/XPPanels.cpp", "TXPCustomExtPanel::DefineProperties", "Stretch", "a stream that holds it after Caption"},
    {"controls/XPPanels.cpp", "TXPCustomExtPanel::DefineProperties", "Caption", "a stream that holds it before Stretch"},
    {"editors_classic/dxCntner.cpp", "TdxInplaceEdit::DefineProperties", "Height", "an auto-sized editor's"},
    {"editors_classic/dxCntner.cpp", "TdxInplaceEdit::DefineProperties", "StoredValues", "none stored"},
    {"editors_classic/dxDropDownEdit.cpp", "TdxInplaceButtonEdit::DefineProperties", "ExistButtons", "no buttons"},
    {"lookandfeel/cxImageList.cpp", "TcxImageList::DefineProperties", "DesignInfo", "an ancestor's"},
    {"lookandfeel/cxImageList.cpp", "TcxImageList::DefineProperties", "ImageInfo", "an empty list's"},
    {"lookandfeel/cxImageList.cpp", "TcxImageList::DefineProperties", "Bitmap", "an older form's"},
    {"treelist/TreeListColumn.cpp", "TdxTreeListColumn::DefineProperties", "SortedOrder", "a column not sorted"},
    {"treelist/TreeListColumn.cpp", "TdxTreeListColumn::DefineProperties", "StoredRowIndex", "the first row's"},
};

bool Names(const TKnownUndoless& known, const TUndolessProperty& listed) {
  return known.File == listed.File && known.Function == listed.Function && known.Name == listed.Name;
}

TEST(UndolessProperties, EachPropertyWithoutAnUndoIsKnown) {
  ASSERT_FALSE(kListed.empty()) << "nothing listed: the listing read no source";
  std::string unknown;
  for (const TUndolessProperty& listed : kListed) {
    const auto known = [&](const std::vector<TKnownUndoless>& list) {
      return std::any_of(list.begin(), list.end(), [&](const TKnownUndoless& k) { return Names(k, listed); });
    };
    if (!known(kSound) && !known(kStillSet))
      unknown += std::string(listed.File) + " " + std::string(listed.Function) + " " + std::string(listed.Name) + "\n";
  }
  EXPECT_EQ("", unknown) << "properties that a failed load leaves set: give each an undo";
  // An entry whose property went would let a new one of the same name in unseen.
  for (const auto* list : {&kSound, &kStillSet})
    for (const TKnownUndoless& known : *list)
      EXPECT_TRUE(std::any_of(kListed.begin(), kListed.end(),
                              [&](const TUndolessProperty& listed) { return Names(known, listed); }))
          << known.File << " " << known.Function << " " << known.Name << " has an undo now, or went";
}

}  // namespace
}  // namespace loadsandassigns_test
