// Edit styles: values set on the editor or inherited from its explicit
// controller, the default controller or the fixed defaults.
#include "InplaceTest.h"
#include "support/FreedObjectWatch.h"

using namespace tvk;
namespace inplace_test {

namespace {

// An editor that counts how often its look was redone.
class CountingEdit : public TdxInplaceEdit {
public:
  explicit CountingEdit(TComponent* owner) : TdxInplaceEdit(owner) {}
  void LayoutChanged() override {
    ++Layouts;
    TdxInplaceEdit::LayoutChanged();
  }
  // Tests zero this just before the step they measure, so layouts caused by setting up are not
  // counted.
  int Layouts = 0;
};

struct Styles : HostFixture {
  CountingEdit* Edit = nullptr;
  void SetUp() override {
    HostFixture::SetUp();
    Edit = new CountingEdit(Host);
    Edit->SetParent(Host);
  }
  // The default controller is shared, and several tests set it to xbsFlat. Without this reset that
  // value would carry over into tests that expect xbs3D from an untouched style.
  void TearDown() override { DefaultEditStyleController()->RestoreDefaults(); }
};

}  // namespace

TEST_F(Styles, FreshStyleAnswersTheFixedDefaultsWithNothingStored) {
  TdxEditStyle& s = Edit->Style();
  EXPECT_EQ(xbs3D, s.BorderStyle());
  EXPECT_EQ(kAllEdges, s.Edges());
  EXPECT_EQ(TdxEditStyleController::clWindowFrameColor(), s.BorderColor());
  EXPECT_EQ(0u, s.AssignedValues());
  // Setting the inherited value still marks it as set here.
  Edit->Layouts = 0;
  s.SetBorderStyle(xbs3D);
  // AssignedValues holds one bit per value set on this style, so setting a value equal to the
  // inherited one still changes it from 0.
  EXPECT_EQ(Bit(svBorderStyle), s.AssignedValues());
  EXPECT_EQ(1, Edit->Layouts);
  s.SetBorderStyle(xbs3D);  // now already set to it: nothing
  EXPECT_EQ(1, Edit->Layouts);
}

TEST_F(Styles, ExplicitControllerShieldsTheEditorFromTheDefaultOne) {
  // This local controller is destroyed before the fixture's editor, so the test also relies on a
  // dying controller unlinking its editors.
  TdxEditStyleController b(nullptr);
  b.SetBorderStyle(xbsSingle);
  Edit->SetStyleController(&b);
  EXPECT_EQ(xbsSingle, Edit->Style().BorderStyle());
  Edit->Layouts = 0;
  DefaultEditStyleController()->SetBorderStyle(xbsFlat);
  EXPECT_EQ(0, Edit->Layouts);
  EXPECT_EQ(xbsSingle, Edit->Style().BorderStyle());
  // The editor has no hot-track value of its own, so the linked controller's change redoes its
  // look once and is read through its style.
  b.SetHotTrack(true);
  EXPECT_EQ(1, Edit->Layouts);
  EXPECT_TRUE(Edit->Style().HotTrack());
}

TEST_F(Styles, OneNotificationPerUpdateBracket) {
  TdxEditStyleController b(nullptr);
  Edit->SetStyleController(&b);
  int notified = 0;
  // The handler runs once per linked editor; with one link, the count equals the number of
  // notifications.
  b.OnStyleChanged = [&](TObject*, TObject* link) {
    EXPECT_EQ(Edit, link);
    ++notified;
  };
  b.BeginUpdate();
  b.SetBorderStyle(xbsThick);
  b.SetShadow(true);
  b.SetEdges(edgBottom);
  EXPECT_EQ(0, notified);
  // The three changes made inside the bracket are told as one.
  b.EndUpdate();
  EXPECT_EQ(1, notified);
  TdxEditStyleController c(nullptr);
  c.Assign(b);  // c has no links; b is told nothing
  EXPECT_EQ(xbsThick, c.BorderStyle());
  EXPECT_EQ(1, notified);
  b.RestoreDefaults();
  EXPECT_EQ(2, notified);
  EXPECT_EQ(xbs3D, b.BorderStyle());
  // An end without a beginning tells the links, and the next bracket still holds.
  b.EndUpdate();
  EXPECT_EQ(3, notified);
  // Had the unmatched EndUpdate left the nesting count at -1, this bracket would only raise it to
  // 0 and the first setter would notify at once. The count must stay 3 inside and reach 4 at the
  // end.
  WithinUpdate(b, [&] {
    b.SetHotTrack(true);
    b.SetShadow(false);
    EXPECT_EQ(3, notified) << "told inside a bracket";
  });
  EXPECT_EQ(4, notified);
}

// A controller's change handler that frees another linked editor (its form
// closing): the freed editor is told nothing more.
TEST_F(Styles, AnEditorFreedByAnotherLinksHandlerIsNotToldTheChange) {
  TdxEditStyleController controller(nullptr);
  testsupport::TFreedObjectWatch watch;
  auto* first = new testsupport::TGuarded<CountingEdit>(Host);
  auto* second = new testsupport::TGuarded<CountingEdit>(Host);
  first->SetParent(Host);
  second->SetParent(Host);
  first->SetStyleController(&controller);
  second->SetStyleController(&controller);
  std::vector<TObject*> told;
  controller.OnStyleChanged = [&](TObject*, TObject* link) {
    told.push_back(link);
    // Frees the second editor while the controller is still going through its links. Clearing the
    // pointer leaves nothing to delete twice.
    if (link == first) delete std::exchange(second, nullptr);
  };
  controller.SetBorderColor(clRed);
  EXPECT_EQ(std::vector<TObject*>{first}, told);
  EXPECT_EQ(0, watch.Touches()) << "the freed editor was touched";
  // Freed while the controller, the watch and the vector captured by the handler still exist.
  delete first;
}

TEST_F(Styles, RestoreDefaultsFollowsTheControllersAgain) {
  Edit->Style().SetShadow(true);
  Edit->Style().SetBorderStyle(xbsNone);
  DefaultEditStyleController()->SetBorderStyle(xbsFlat);
  EXPECT_EQ(xbsNone, Edit->Style().BorderStyle());
  Edit->Layouts = 0;
  // Clears both values set on the editor with a single layout. The border then comes from the
  // default controller (xbsFlat), and the shadow is off again.
  Edit->Style().RestoreDefaults();
  EXPECT_EQ(1, Edit->Layouts);
  EXPECT_EQ(xbsFlat, Edit->Style().BorderStyle());
  EXPECT_FALSE(Edit->Style().Shadow());
}

TEST_F(Styles, FreeingTheExplicitControllerFallsBackToTheDefault) {
  DefaultEditStyleController()->SetBorderStyle(xbsFlat);
  auto b = std::make_unique<TdxEditStyleController>(nullptr);
  b->SetBorderStyle(xbsThick);
  Edit->SetStyleController(b.get());
  EXPECT_EQ(xbsThick, Edit->Style().BorderStyle());
  // Destroying the controller clears the editor's link to it, so the lookup moves on to the
  // default controller.
  b.reset();
  EXPECT_EQ(nullptr, Edit->StyleController());
  EXPECT_EQ(xbsFlat, Edit->Style().BorderStyle());
}

TEST_F(Styles, AssigningAStyleSetsAllSevenValues) {
  TdxEditStyle source(nullptr);
  source.SetHotTrack(true);
  Edit->SetStyle(source);
  // 0x7F is seven set bits, although the source had only HotTrack set. Assigning a style therefore
  // ends inheritance for all seven values.
  EXPECT_EQ(0x7Fu, Edit->Style().AssignedValues());
  EXPECT_TRUE(Edit->Style().HotTrack());
}

TEST_F(Styles, HotCellsChangeTheirBorderAndButtons) {
  Edit->Style().SetHotTrack(true);
  struct Row {
    TdxEditBorderStyle Border;
    TdxEditBorderStyle Hot;
    TdxEditButtonViewStyle Buttons;
    TColor Color;
  };
  // Each row gives the border set, then the border, buttons and border colour expected while
  // selected. For example, xbsNone turns into xbsFlat, while xbsSingle keeps its border and
  // changes its colour.
  const Row rows[] = {
      {xbsNone, xbsFlat, btsFlat, TdxEditStyleController::clWindowFrameColor()},
      {xbsSingle, xbsSingle, btsHotFlat, kHotSingleBorderColor},
      {xbsFlat, xbs3D, bts3D, TdxEditStyleController::clWindowFrameColor()},
      {xbsThick, xbsThick, bts3D, TdxEditStyleController::clWindowFrameColor()},
  };
  for (const Row& row : rows) {
    Edit->Style().SetBorderStyle(row.Border);
    Edit->SetSelected(true);
    auto vd = Edit->CreateViewData(false);
    EXPECT_EQ(row.Hot, vd->BorderStyle);
    EXPECT_EQ(row.Buttons, vd->ButtonStyle);
    EXPECT_EQ(row.Color, vd->BorderColor);
    Edit->SetSelected(false);
    // Being hot alters the view data and not the style, so fresh view data shows the border as it
    // was set.
    auto cold = Edit->CreateViewData(false);
    EXPECT_EQ(row.Border, cold->BorderStyle);
  }
  Edit->Style().SetBorderStyle(xbsNone);
  // A disabled editor takes system colours and simple buttons, even though hot tracking is still
  // on.
  Edit->SetEnabled(false);
  auto disabled = Edit->CreateViewData(false);
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), disabled->BkColor);
  EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), disabled->TextColor);
  EXPECT_EQ(btsSimple, disabled->ButtonStyle);
}

TEST_F(Styles, ACellIsFilledInTheColourItsTextIsDrawnOn) {
  // Two system colours and one plain RGB value, since the brush and BkColor must both hold the
  // resolved colour.
  for (TColor color : {clWindow, TColor(RGB(255, 255, 192)), clBtnFace}) {
    SCOPED_TRACE(color);
    Edit->SetColor(color);
    auto vd = Edit->CreateViewData(false);
    LOGBRUSH fill{};
    // GetObjectW returns the number of bytes written and 0 on failure, so a full LOGBRUSH shows
    // that the handle is a live brush.
    ASSERT_EQ(static_cast<int>(sizeof fill), GetObjectW(vd->Brush, sizeof fill, &fill));
    EXPECT_EQ(static_cast<UINT>(BS_SOLID), fill.lbStyle);
    EXPECT_EQ(ColorToRGB(color), fill.lbColor);
    EXPECT_EQ(ColorToRGB(color), vd->BkColor);
  }
}

}  // namespace inplace_test
