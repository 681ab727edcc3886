// A tab's parts (content, image, caption, close button), caption fitting and
// alignment, hit tests and the new-tab button.
#include "TabControlTest.h"

#include <functional>

namespace tabcontrol_test {
namespace {

using namespace tvk;

// A list of AWidth x AHeight images in distinct colours.
std::unique_ptr<TImageList> Images(int ACount, int AWidth = 16, int AHeight = 16) {
  auto list = std::make_unique<TImageList>(nullptr);
  list->SetSize(AWidth, AHeight);
  for (int i = 0; i < ACount; ++i) {
    TBitmap picture;
    picture.SetPixelFormat(TPixelFormat::pf24bit);
    picture.SetSize(AWidth, AHeight);
    picture.Canvas().Brush().SetColor(TColor(0x2040C0 + 0x10 * i));
    picture.Canvas().FillRect({0, 0, AWidth, AHeight});
    list->Add(picture, nullptr);
  }
  return list;
}

// One red AWidth x AHeight image with a 2 x 2 green marker at its top-left corner.
std::unique_ptr<TImageList> MarkedImages(int AWidth, int AHeight) {
  auto list = std::make_unique<TImageList>(nullptr);
  list->SetSize(AWidth, AHeight);
  TBitmap picture;
  picture.SetPixelFormat(TPixelFormat::pf24bit);
  picture.SetSize(AWidth, AHeight);
  picture.Canvas().Brush().SetColor(TColor(0x0000FF));
  picture.Canvas().FillRect({0, 0, AWidth, AHeight});
  picture.Canvas().Brush().SetColor(TColor(0x00FF00));
  picture.Canvas().FillRect({0, 0, 2, 2});
  list->Add(picture, nullptr);
  return list;
}

// Rotated tabs of AStyle ("Tab0" with an image, "A longer caption" without), text
// turned by AAngle (raPlus90 or raMinus90), painted classic.
TTabOwner& RotatedOwner(std::unique_ptr<TTabOwner>& AOwner, TcxPCStyleID AStyle, TImageList& AImages,
                        TcxRotationAngle AAngle) {
  AOwner = std::make_unique<TTabOwner>(300, 300);
  AOwner->OwnLookAndFeel().SetNativeStyle(false);
  TcxCustomTabControlProperties& p = AOwner->Properties();
  p.BeginUpdate();
  p.SetStyle(AStyle);
  p.Tabs().Add(L"Tab0");
  p.Tabs().Add(L"A longer caption");
  p.SetRotate(true);
  if (AAngle == raMinus90) p.SetOptions(TcxPCOptions(p.Options() | PCOptions({pcoTopToBottomText})));
  p.EndUpdate();
  p.Images().SetBaseImages(&AImages);
  p.Tabs().Tabs(0)->SetImageIndex(0);
  p.Tabs().Tabs(1)->SetImageIndex(-1);
  return *AOwner;
}

int TextWidth(TTabOwner& AOwner, const WideString& AText) {
  TcxCanvas& canvas = AOwner.Surface().cxCanvas();
  canvas.Font().Assign(AOwner.OwnFont());
  return canvas.TextWidth(AText);
}

TEST_F(TabControl, ACentredCaptionMovesWithItsImage) {
  TTabOwner& owner = Owner({100, 100});
  auto images = Images(1);
  owner.Properties().Images().SetBaseImages(images.get());
  owner.Properties().Tabs().Tabs(1)->SetImageIndex(-1);
  const int tw = TextWidth(owner, L"T0");
  // Content 6..94: image and caption centred together, 3 pixels apart.
  const int lead = (88 - (16 + 3 + tw)) / 2;
  EXPECT_EQ((TBox{6 + lead, 2, 6 + lead + 16, 18}), Box(Tab(0)->ImageRect()));
  EXPECT_EQ(6 + lead + 19, Tab(0)->TextRect().left);
  EXPECT_EQ(6 + lead + 19 + tw, Tab(0)->TextRect().right);
  // Without an image the caption alone is centred.
  EXPECT_TRUE(Empty(Tab(1)->ImageRect()));
  EXPECT_EQ(100 + 6 + (88 - tw) / 2, Tab(1)->TextRect().left);
  owner.Properties().Images().SetBaseImages(nullptr);
}

TEST_F(TabControl, ATooLongCaptionIsShortenedFromTheContentStart) {
  TTabOwner& owner = Owner({60});
  owner.Properties().Tabs().Put(0, L"A caption much too long for its tab");
  TcxTabViewInfo* tab = Tab(0);
  EXPECT_TRUE(tab->IsTextTooLong());
  EXPECT_EQ((TBox{2, 0, 58, 20}), Box(tab->ContentRect()));  // the long-text offsets
  EXPECT_EQ(2, tab->TextRect().left);
  const int width = tab->TextRect().right - tab->TextRect().left;
  EXPECT_GT(width, 0);
  EXPECT_LE(width, 56);
  // Room for no character with the ellipsis: nothing is shown and nothing shifts.
  EXPECT_EQ(0, tab->FitCaption(4));
}

// A stand-in for the system's caption shortening: records what it is asked and answers Shortened.
struct TShortener {
  static inline WideString Shortened;
  static inline std::vector<std::pair<WideString, int>> Asked;
  static WideString Shorten(HDC, const WideString& ACaption, int AMaxWidth) {
    Asked.emplace_back(ACaption, AMaxWidth);
    return Shortened;
  }
  TcxPCCaptionShortener Previous = SetCaptionShortener(&Shorten);
  ~TShortener() { SetCaptionShortener(Previous); }
};

TEST_F(TabControl, ACaptionCutDownToItsAcceleratorMarkShowsNothing) {
  TTabOwner& owner = Owner({60});
  owner.Properties().Tabs().Put(0, L"&Wide caption");
  HDC dc = owner.ViewInfo().Canvas()->Handle();
  auto width = [dc](const wchar_t* AText) {
    RECT r{0, 0, 0, 0};
    DrawTextW(dc, AText, -1, &r, DT_CALCRECT | DT_SINGLELINE);
    return int(r.right);
  };
  TShortener shortener;
  TShortener::Asked.clear();
  const std::pair<const wchar_t*, bool> rows[] = {{L"&...", false}, {L"...", true}, {L"&W...", true}};
  for (const auto& [shortened, shown] : rows) {
    SCOPED_TRACE(std::string(shortened, shortened + wcslen(shortened)));
    TShortener::Shortened = shortened;
    EXPECT_EQ(shown ? width(shortened) : 0, Tab(0)->FitCaption(40));
  }
  EXPECT_EQ(3u, TShortener::Asked.size());
  EXPECT_EQ((std::pair<WideString, int>{L"&Wide caption", 40}), TShortener::Asked.back());
}

TEST_F(TabControl, RotatedTabsReserveImageSpaceAndLineUpCaptions) {
  TTabOwner& owner = Owner({}, 300, 300);
  TcxCustomTabControlProperties& p = owner.Properties();
  p.BeginUpdate();
  p.Tabs().Add(L"Short");
  p.Tabs().Add(L"Short");
  p.Tabs().Add(L"A longer caption");
  p.SetRotate(true);
  p.EndUpdate();
  auto images = Images(1);
  p.Images().SetBaseImages(images.get());
  p.Tabs().Tabs(0)->SetImageIndex(0);
  p.Tabs().Tabs(1)->SetImageIndex(-1);
  p.Tabs().Tabs(2)->SetImageIndex(-1);
  ASSERT_EQ(raPlus90, owner.ViewInfo().GetTextRotationAngle());
  // Both "Short" tabs place their caption alike, with or without an image.
  EXPECT_FALSE(Empty(Tab(0)->ImageRect()));
  EXPECT_TRUE(Empty(Tab(1)->ImageRect()));
  EXPECT_EQ(Tab(0)->TextRect().top, Tab(1)->TextRect().top);
  EXPECT_EQ(Tab(0)->TextRect().bottom, Tab(1)->TextRect().bottom);
  // Right-justified captions end (upwards) where the widest caption ends.
  p.Images().SetBaseImages(nullptr);
  p.SetTabCaptionAlignment(TAlignment::taRightJustify);
  EXPECT_EQ(Tab(0)->TextRect().top, Tab(2)->TextRect().top);
  EXPECT_LT(Tab(0)->TextRect().bottom, Tab(2)->TextRect().bottom);
  p.SetTabCaptionAlignment(TAlignment::taLeftJustify);
  EXPECT_EQ(Tab(0)->TextRect().bottom, Tab(2)->TextRect().bottom);
}

TEST_F(TabControl, RotatedCaptionsStayInsideTheirContentBesideTheReservedImage) {
  auto images = Images(1);
  for (const TcxRotationAngle angle : {raPlus90, raMinus90})
    for (const TAlignment alignment : {TAlignment::taCenter, TAlignment::taLeftJustify, TAlignment::taRightJustify}) {
      SCOPED_TRACE(testing::Message() << "angle " << int(angle) << ", alignment " << int(alignment));
      // The Tabs style: its tabs are as long as their caption and the image part need.
      TTabOwner& owner = RotatedOwner(FOwner, 1, *images, angle);
      owner.Properties().SetTabCaptionAlignment(alignment);
      ASSERT_EQ(angle, owner.ViewInfo().GetTextRotationAngle());
      for (int i = 0; i < 2; ++i) {
        const RECT content = Tab(i)->ContentRect(), text = Tab(i)->TextRect();
        ASSERT_FALSE(Empty(text)) << i;
        EXPECT_GE(text.top, content.top) << i;
        EXPECT_LE(text.bottom, content.bottom) << i;
      }
      // The captions still line up: the caption without an image starts where the one beside it does.
      if (alignment == TAlignment::taLeftJustify) {
        const bool upwards = angle == raPlus90;
        EXPECT_EQ(upwards ? Tab(0)->TextRect().bottom : Tab(0)->TextRect().top,
                  upwards ? Tab(1)->TextRect().bottom : Tab(1)->TextRect().top);
      }
      owner.Properties().Images().SetBaseImages(nullptr);
    }
}

TEST_F(TabControl, ATurnedImageGetsItsTurnedSizeAndShowsWhole) {
  auto images = MarkedImages(8, 12);
  struct TRow {
    TcxRotationAngle Angle;
    POINT Marker;  // the marker's top-left in the turned 12 x 8 image
  };
  const TRow rows[] = {{raPlus90, {0, 6}},   // counter-clockwise: the top-left corner goes bottom-left
                       {raMinus90, {10, 0}}};  // clockwise: top-right
  for (const TRow& row : rows) {
    SCOPED_TRACE(int(row.Angle));
    TTabOwner& owner = RotatedOwner(FOwner, TTestTabPainter::kStyleID, *images, row.Angle);
    const RECT r = Tab(0)->ImageRect();
    EXPECT_EQ(12, r.right - r.left) << "across the tab: the turned width";
    EXPECT_EQ(8, r.bottom - r.top) << "along it";
    owner.PaintSurface();
    int red = 0, green = 0, misplaced = 0;
    for (int y = 0; y < r.bottom - r.top; ++y)
      for (int x = 0; x < r.right - r.left; ++x) {
        const COLORREF c = ColorToRGB(owner.Surface().Canvas().Pixel(r.left + x, r.top + y));
        const bool marker = x >= row.Marker.x && x < row.Marker.x + 2 && y >= row.Marker.y && y < row.Marker.y + 2;
        red += c == RGB(255, 0, 0);
        green += c == RGB(0, 255, 0);
        misplaced += c != (marker ? RGB(0, 255, 0) : RGB(255, 0, 0));
      }
    EXPECT_EQ(92, red);
    EXPECT_EQ(4, green);
    EXPECT_EQ(0, misplaced) << "the marker where the turn takes it";
    owner.Properties().Images().SetBaseImages(nullptr);
  }
}

TEST_F(TabControl, CloseButtonsSitAtTheCaptionsEnd) {
  TTabOwner& owner = Owner({100, 100});
  TcxCustomTabControlProperties& p = owner.Properties();
  p.SetCloseButtonMode(cbmActiveTab);
  ASSERT_NE(nullptr, Tab(0)->CloseButtonInfo());
  EXPECT_EQ(nullptr, Tab(1)->CloseButtonInfo());
  // Margins 4, 2 (the image offsets' top), 0, 1; the button 16 x 14.
  EXPECT_EQ((TBox{78, 3, 94, 17}), Box(Tab(0)->CloseButtonInfo()->Bounds()));
  EXPECT_LE(Tab(0)->TextRect().right, 74);
  RECT margins;
  owner.TestPainter()->GetCloseButtonMargins(-1, margins);
  EXPECT_EQ((TBox{4, 2, 0, 2}), Box(margins));
  // Rotated text: the button takes the content's top, across the tab's middle.
  p.SetCloseButtonMode(cbmEveryTab);
  p.SetRotate(true);
  const RECT content = Tab(1)->ContentRect();
  const RECT button = Tab(1)->CloseButtonInfo()->Bounds();
  EXPECT_EQ(content.top, button.top);
  EXPECT_EQ(16, button.bottom - button.top);
  EXPECT_EQ(14, button.right - button.left);
  EXPECT_GE(Tab(1)->TextRect().top, button.bottom);
}

TEST_F(TabControl, HitTestsFindButtonsTabsAndCloseButtons) {
  TTabOwner& owner = Owner(10, 50, 300);
  owner.Properties().SetCloseButtonMode(cbmEveryTab);
  TcxPCHitTest& hitTest = owner.Controller().HitTest();
  struct TRow {
    POINT P;
    unsigned Codes;
    TClass Kind;
  };
  const TRow rows[] = {
      {{290, 5}, 1u << pchtNavigatorButton, &TcxPCNavigatorButtonViewInfo::StaticClassInfo()},
      {{10, 5}, 1u << pchtTab, &TcxTabViewInfo::StaticClassInfo()},
      {{40, 10}, (1u << pchtTab) | (1u << pchtTabCloseButton), &TcxPCTabCloseButtonViewInfo::StaticClassInfo()},
      {{10, 100}, 0, nullptr},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.P.x * 1000 + row.P.y);
    hitTest.SetHitTestPoint(0, row.P);
    EXPECT_EQ(row.Codes, hitTest.HitTestCodes());
    if (row.Kind) {
      EXPECT_TRUE(hitTest.HitObject() && hitTest.HitObject()->InheritsFrom(row.Kind));
    } else {
      EXPECT_EQ(nullptr, hitTest.HitObject());
    }
  }
  EXPECT_EQ(1, owner.ViewInfo().IndexOfTabAt(60, 5));
  EXPECT_TRUE(owner.ViewInfo().IsActiveTabAt(10, 5));
  // A tab's close button closes its tab.
  hitTest.SetHitTestPoint(0, {90, 10});
  static_cast<TcxPCCustomButtonViewInfo*>(hitTest.HitObject())->Click();
  EXPECT_EQ(9, owner.Properties().Tabs().Count());
  EXPECT_EQ(L"T2", owner.Properties().Tabs()[1]);
}

TEST_F(TabControl, TheGoDialogAndCloseButtonsActOnTheirClick) {
  TTabOwner& owner = Owner({50, 50, 50});
  TcxCustomTabControlProperties& p = owner.Properties();
  p.SetOptions(TcxPCOptions(p.Options() | PCOptions({pcoGoDialog, pcoCloseButton})));
  p.SetTabIndex(1);
  TcxCustomTabControlViewInfo& v = owner.ViewInfo();
  TcxPCHitTest& hitTest = owner.Controller().HitTest();
  auto click = [&](TcxPCNavigatorButton AKind) {
    TcxPCNavigatorButtonViewInfo* button = v.FindNavigatorButton(AKind);
    ASSERT_NE(nullptr, button);
    const RECT b = button->Bounds();
    hitTest.SetHitTestPoint(0, {(b.left + b.right) / 2, (b.top + b.bottom) / 2});
    ASSERT_EQ(button, hitTest.HitObject());
    button->Click();
  };
  // The go-dialog button stays pressed while the dialog is asked for.
  click(nbGoDialog);
  EXPECT_EQ(1, owner.Controller().GoDialogs);
  EXPECT_TRUE(owner.Controller().GoDialogShowing);
  ASSERT_NE(nullptr, v.PressedNavigatorButton());
  EXPECT_EQ(nbGoDialog, v.PressedNavigatorButton()->ButtonType());
  EXPECT_EQ(nbsPressed, v.PressedNavigatorButton()->State());
  EXPECT_EQ(3, p.Tabs().Count());
  // The close button closes the active tab, and only when the owner lets it.
  bool allow = false;
  std::vector<int> asked;
  p.OnCanClose = [&](TObject*, int AIndex, bool& ACanClose) {
    asked.push_back(AIndex);
    ACanClose = allow;
  };
  click(nbClose);
  EXPECT_EQ(3, p.Tabs().Count());
  allow = true;
  click(nbClose);
  EXPECT_EQ((std::vector{1, 1}), asked);
  ASSERT_EQ(2, p.Tabs().Count());
  EXPECT_EQ(L"T0", p.Tabs()[0]);
  EXPECT_EQ(L"T2", p.Tabs()[1]);
  EXPECT_EQ(1, owner.Controller().GoDialogs);
}

TEST_F(TabControl, ACloseButtonIsHotUnderTheMouseAndPressedWhileHeld) {
  TTabOwner& owner = Owner(3, 60, 300);
  TcxCustomTabControlProperties& p = owner.Properties();
  p.SetCloseButtonMode(cbmEveryTab);
  p.SetHotTrack(true);
  TcxCustomTabControlViewInfo& v = owner.ViewInfo();
  TcxPCTabCloseButtonViewInfo* button = Tab(1)->CloseButtonInfo();
  ASSERT_NE(nullptr, button);
  const RECT b = button->GetDisplayBounds();
  auto moveTo = [&](POINT P) {
    owner.Controller().Mouse = P;
    v.UpdateHotTrack(0);
  };
  moveTo({(b.left + b.right) / 2, (b.top + b.bottom) / 2});
  EXPECT_EQ(button, v.HotTrackTabCloseButton());
  EXPECT_EQ(nbsHotTrack, button->State());
  // The hot button is drawn in its hot look.
  owner.PaintSurface();
  EXPECT_EQ(TColor(0x0000FF), owner.Surface().Canvas().Pixel(b.left, b.top));
  // Held down: pressed when the mouse comes back over it, normal while away.
  v.SetPressedTabCloseButton(button);
  moveTo({Tab(1)->FullRect().left + 2, 2});
  EXPECT_EQ(nullptr, v.HotTrackTabCloseButton());
  EXPECT_EQ(nbsNormal, button->State());
  moveTo({(b.left + b.right) / 2, (b.top + b.bottom) / 2});
  EXPECT_EQ(nbsPressed, button->State());
  // A disabled tab's button is disabled whatever the mouse does.
  p.Tabs().Tabs(1)->SetEnabled(false);
  EXPECT_EQ(nbsDisabled, Tab(1)->CloseButtonInfo()->State());
}

TEST_F(TabControl, TheNewTabButtonIsNoOrdinaryTab) {
  TTabOwner& owner = Owner({50, 50});
  TcxCustomTabControlProperties& p = owner.Properties();
  p.SetCloseButtonMode(cbmEveryTab);
  p.Tabs().NewButton()->SetWidth(24);
  p.SetNewButtonMode(1);
  TTestTabPainter::Metrics().Widths.resize(2);  // the button measures its defined width
  owner.Relayout();
  TcxTabViewInfo* button = Tab(2);
  ASSERT_TRUE(button && button->Is<TcxPCNewButtonViewInfo>());
  EXPECT_EQ(-2, button->Index());
  EXPECT_EQ(24, button->NormalWidth());
  EXPECT_FALSE(button->HasCloseButton());
  EXPECT_FALSE(button->IsVisibleForGoDialog());
  EXPECT_FALSE(button->IsOrdinaryTab());
  EXPECT_EQ(1, owner.ViewInfo().TabsViewInfo()->LastRealTabIndex());
  button->ClickTab(0);
  EXPECT_EQ(3, p.Tabs().Count());
  EXPECT_EQ(2, p.TabIndex());
  // Designing: the button is not shown.
  owner.Designing = true;
  p.Tabs().Tabs(0)->SetCaption(L"Renamed");
  EXPECT_EQ(3, owner.ViewInfo().TabViewInfoCount());
}


// The focused, tracked and pressed tabs are tabs, not places: a program that
// deletes, hides or moves another tab leaves them on the same tab, and only
// the going of that very tab lets them go.
TEST_F(TabControl, TheFocusedTrackedAndPressedTabsStayOnTheirTabWhenAnotherGoesOrMoves) {
  struct TRoad {
    const char* Name;
    std::function<void(TcxTabs&)> Change;
    const wchar_t* Followed;  // the caption the three indexes name afterwards, null for none
  };
  const TRoad roads[] = {
      {"an earlier tab deleted", [](TcxTabs& t) { t.Delete(1); }, L"T3"},
      {"an earlier tab hidden", [](TcxTabs& t) { t.Tabs(1)->SetVisible(false); }, L"T3"},
      {"an earlier tab moved past it", [](TcxTabs& t) { t.Move(1, 4); }, L"T3"},
      {"the tab itself moved forward", [](TcxTabs& t) { t.Move(3, 1); }, L"T3"},
      {"a later tab deleted", [](TcxTabs& t) { t.Delete(4); }, L"T3"},
      {"the tab itself deleted", [](TcxTabs& t) { t.Delete(3); }, nullptr},
  };
  for (const TRoad& road : roads) {
    SCOPED_TRACE(road.Name);
    TTabOwner& owner = Owner({40, 40, 40, 40, 40});
    owner.Properties().SetActivateFocusedTab(false);
    TcxCustomTabControlViewInfo& viewInfo = owner.ViewInfo();
    viewInfo.SetFocusedTabVisibleIndex(3);
    viewInfo.SetTrackingTabVisibleIndex(3);
    viewInfo.SetPressedTabVisibleIndex(3);
    road.Change(owner.Properties().Tabs());
    const auto named = [&](int AVisibleIndex) -> std::wstring {
      TcxTabViewInfo* tab = AVisibleIndex == -1 ? nullptr : viewInfo.TabViewInfo(AVisibleIndex);
      return tab ? tab->Caption() : L"none";
    };
    const std::wstring expected = road.Followed ? road.Followed : L"none";
    // With no focused tab of its own the focus is the active tab's (T0).
    EXPECT_EQ(road.Followed ? expected : L"T0", named(viewInfo.FocusedTabVisibleIndex()));
    EXPECT_EQ(expected, named(viewInfo.TrackingTabVisibleIndex()));
    EXPECT_EQ(expected, named(viewInfo.PressedTabVisibleIndex()));
  }
}

}  // namespace
}  // namespace tabcontrol_test
