// The tab control's layouts, outlined by the test painter, one PNG each: tabs
// on every side, several rows, rotated tabs, a scrolled row with navigator
// buttons, close buttons and the new-tab button; then a sheet per style and
// one of each style's multi-line controls.
#include "ScreenshotProgram.h"
#include "EditorsLibrarySteps.h"
#include "ScreenshotImages.h"
#include "dxThemeManager.h"
#include "dxUxTheme.h"
#include "support/TabOwner.h"

#include "cxPCPainters.h"

#include <functional>
#include <vector>

using namespace tvk;
using tvk_test::TTabOwner;
using tvk_test::TTestTabPainter;

namespace {

// Saves pictures of tab controls in two passes, both started by DrawTabs. In the first, the test
// painter is registered and Shot builds, paints and saves one control per layout; in the second,
// the painter is gone and DrawStyles makes sheets of six controls for styles picked by number.
// What differs between pictures travels as callbacks that change a TTabOwner after its tabs exist
// and before Relayout, with painting last. The test painter's metrics are shared by all controls,
// so they are reset before each one is built.
const wchar_t* const kCaptions[] = {L"General", L"Memory", L"Registers", L"Breakpoints", L"Flash", L"Pins",
                                    L"Trace", L"Options", L"Log", L"Scripts", L"Help", L"About"};

// A control of AWidth x AHeight with ACount tabs, set up by ASetup, painted and saved.
void Shot(const std::string& AFolder, const char* AName, int AWidth, int AHeight, int ACount,
          const std::function<void(TTabOwner&)>& ASetup) {
  TTestTabPainter::Metrics() = {};
  TTabOwner owner(AWidth, AHeight);
  TcxCustomTabControlProperties& p = owner.Properties();
  // The style, the frame and the tabs go in as one update. It closes before ASetup, whose tab
  // indexes need the tabs to be there.
  p.BeginUpdate();
  p.SetStyle(TTestTabPainter::kStyleID);
  p.SetShowFrame(true);
  // The captions repeat after twelve, so a thirteenth tab would be called General again instead of
  // reading past the array.
  for (int i = 0; i < ACount; ++i) p.Tabs().Add(kCaptions[i % 12]);
  p.EndUpdate();
  ASetup(owner);
  // The layout is computed after the setup and before painting, so the picture follows the new
  // properties.
  owner.Relayout();
  owner.PaintSurface();
  // GDI drawing does not maintain alpha bytes, so they are set after the last paint call and
  // before the PNG is written.
  owner.Surface().MakeOpaque();
  const std::string file = std::string("tabs_") + AName + ".png";
  SavePng(owner.Surface(), AFolder, file.c_str(), "tab layout");
}

// ---- The nine styles: one sheet per style, six controls on it.

// Tab 0 normal with an image, 1 active, 2 hot, 3 disabled, 4 highlighted, 5 coloured.
void SetUpStates(TTabOwner& AOwner, TImageList& AImages) {
  // Needs at least six tabs, as it reaches index 5. The hot state of tab 2 is not set here: it
  // belongs to the view info and comes from PaintStyle. The image list is handed over by address
  // and has to live as long as the control uses it.
  TcxCustomTabControlProperties& p = AOwner.Properties();
  p.Images().SetBaseImages(&AImages);
  p.Tabs().Tabs(0)->SetImageIndex(0);
  p.Tabs().Tabs(3)->SetEnabled(false);
  p.Tabs().Tabs(4)->SetHighlighted(true);
  p.Tabs().Tabs(5)->SetColor(TColor(0xB0E0F0));
  p.SetTabIndex(1);
}

// The style comes first, then the cell's own setup, then the layout. The hot items follow the
// layout because they are named by their place in the view info. A negative AHot leaves no tab
// hot.
void PaintStyle(TTabOwner& AOwner, TcxPCStyleID AStyle, const std::function<void(TTabOwner&)>& ASetup, int AHot) {
  AOwner.Properties().SetStyle(AStyle);
  ASetup(AOwner);
  AOwner.Relayout();
  if (AHot >= 0) AOwner.ViewInfo().SetHotTrackTabVisibleIndex(AHot);
  // The second button, index 1, is made hot, so a layout with fewer than two buttons is left
  // alone.
  if (AOwner.ViewInfo().NavigatorButtonCount() > 1) {
    AOwner.ViewInfo().SetHotTrackNavigatorButton(AOwner.ViewInfo().NavigatorButtonInfos(1));
  }
  AOwner.PaintSurface();
}

// One list serves every sheet. It is filled on the first call, and the count test keeps later
// calls from adding the picture again.
TImageList& SheetImages() {
  static TImageList images(nullptr);
  if (images.Count() == 0) {
    images.SetSize(16, 16);
    TBitmap picture;
    picture.SetPixelFormat(TPixelFormat::pf24bit);
    picture.SetSize(16, 16);
    picture.Canvas().Brush().SetColor(TColor(0x3070D0));
    picture.Canvas().FillRect({0, 0, 16, 16});
    picture.Canvas().Brush().SetColor(TColor(0x40C040));
    // The inner block leaves 3 pixels on the left but 6 on the right, so a mirrored or turned
    // image can be told from an upright one.
    picture.Canvas().FillRect({3, 3, 10, 13});
    images.Add(picture, nullptr);
  }
  return images;
}

struct TCell {
  const char* Name;
  std::function<void(TTabOwner&)> Setup;
};

// Six controls drawn into one picture, each with ACount(cell) tabs.
void DrawSheet(const std::string& AFolder, const std::string& AFile, TcxPCStyleID AStyle,
               const std::function<void(TTabOwner&)>& ACommon, const std::vector<TCell>& ACells,
               const std::function<int(std::size_t)>& ACount, const std::function<int(std::size_t)>& AHot) {
  // A cell is 330 by 200 and its control 10 less each way, leaving a 5-pixel margin all round. The
  // sheet holds three columns and two rows, 990 by 400 in all.
  constexpr int kCellW = 330, kCellH = 200;
  TcxBitmap32 sheet(kCellW * 3, kCellH * 2);
  sheet.cxCanvas().FillRect(sheet.ClientRect(), clWhite);
  for (std::size_t i = 0; i < ACells.size(); ++i) {
    TTestTabPainter::Metrics() = {};
    TTabOwner owner(kCellW - 10, kCellH - 10);
    // Native drawing is off unless ACommon, which runs later, turns it on again, as the native
    // sheets do.
    owner.OwnLookAndFeel().SetNativeStyle(false);
    TcxCustomTabControlProperties& p = owner.Properties();
    p.BeginUpdate();
    p.SetShowFrame(true);
    for (int t = 0; t < ACount(i); ++t) p.Tabs().Add(kCaptions[t % 12]);
    p.EndUpdate();
    // The common setup runs before the cell's own. A cell that adds options must therefore combine
    // them with the present ones, or it would drop the gradients set here.
    ACommon(owner);
    PaintStyle(owner, AStyle, ACells[i].Setup, AHot(i));
    // Cells fill the sheet row by row: cell 4 has column 1 and row 1, so it starts at (335, 205).
    const int x = int(i % 3) * kCellW + 5, y = int(i / 3) * kCellH + 5;
    // The control and its surface end with this pass of the loop, so the picture is copied out
    // now.
    BitBlt(sheet.Canvas().Handle(), x, y, kCellW - 10, kCellH - 10, owner.Surface().Canvas().Handle(), 0, 0, SRCCOPY);
  }
  sheet.MakeOpaque();
  SavePng(sheet, AFolder, AFile.c_str(), "tab style");
}

// Six controls of one style: every side, several rotated rows, the navigator.
void StyleSheet(const std::string& AFolder, const std::string& AFile, TcxPCStyleID AStyle,
                const std::function<void(TTabOwner&)>& ACommon) {
  const std::vector<TCell> cells = {
      {"top", [](TTabOwner& o) { SetUpStates(o, SheetImages()); }},
      {"bottom", [](TTabOwner& o) { SetUpStates(o, SheetImages()); o.Properties().SetTabPosition(tpBottom); }},
      {"left", [](TTabOwner& o) { SetUpStates(o, SheetImages()); o.Properties().SetTabPosition(tpLeft); }},
      {"right", [](TTabOwner& o) { SetUpStates(o, SheetImages()); o.Properties().SetTabPosition(tpRight); }},
      {"multiline rotated",
       [](TTabOwner& o) {
         o.Properties().SetMultiLine(true);
         o.Properties().SetRotate(true);
         o.Properties().SetTabPosition(tpLeft);
         o.Properties().SetTabIndex(4);
       }},
      {"navigator and close buttons", [](TTabOwner& o) {
         TcxCustomTabControlProperties& p = o.Properties();
         // Joined with the present options, so those from the common setup stay on.
         p.SetOptions(TcxPCOptions(p.Options() | PCOptions({pcoGoDialog, pcoCloseButton})));
         p.SetCloseButtonMode(cbmEveryTab);
         p.SetTabIndex(6);
       }}};
  // The four side cells get the six tabs SetUpStates needs, with tab 2 hot. The rotated cell gets
  // twelve and the navigator cell ten, enough for its active tab 6, and neither has a hot tab.
  DrawSheet(AFolder, AFile, AStyle, ACommon, cells, [](std::size_t i) { return i < 4 ? 6 : (i == 4 ? 12 : 10); },
            [](std::size_t i) { return i < 4 ? 2 : -1; });
}

// Twelve tabs in several rows with the first tab active, so that its row moves
// next to the page: on every side, and on top and at the bottom with the rows
// after the active one on the page's far side.
void MultiLineSheet(const std::string& AFolder, const std::string& AFile, TcxPCStyleID AStyle) {
  auto rows = [](TcxTabPosition APosition, bool AOpposite) {
    // The inner function captures copies, because it is called long after rows has returned.
    return [APosition, AOpposite](TTabOwner& o) {
      TcxCustomTabControlProperties& p = o.Properties();
      p.SetMultiLine(true);
      p.SetTabPosition(APosition);
      p.SetScrollOpposite(AOpposite);
      // With the opposite setting tab 3 is active instead of tab 0. Neither is tab 1, which the
      // sheet shows hot.
      p.SetTabIndex(AOpposite ? 3 : 0);
    };
  };
  const std::vector<TCell> cells = {{"top", rows(tpTop, false)},          {"bottom", rows(tpBottom, false)},
                                    {"left", rows(tpLeft, false)},        {"right", rows(tpRight, false)},
                                    {"top opposite", rows(tpTop, true)}, {"bottom opposite", rows(tpBottom, true)}};
  DrawSheet(AFolder, AFile, AStyle, [](TTabOwner&) {}, cells, [](std::size_t) { return 12; },
            [](std::size_t) { return 1; });
}

void DrawStyles(const std::string& folder) {
  // Indexed by style number, so style 8 gives tabstyle_office11.png and
  // tabstyle_office11_multiline.png. The loop leaves out 0 and 4, whose entries only keep the
  // later names in place.
  static const char* const kStyleFiles[] = {"", "tabs", "buttons", "flatbuttons", "", "extraflat", "ultraflat",
                                            "flat", "office11", "slanted", "onenote"};
  for (TcxPCStyleID style : {1, 2, 3, 5, 6, 7, 8, 9, 10}) {
    StyleSheet(folder, std::string("tabstyle_") + kStyleFiles[style] + ".png", style, [](TTabOwner&) {});
    MultiLineSheet(folder, std::string("tabstyle_") + kStyleFiles[style] + "_multiline.png", style);
  }
  // Gradients, cut corners and both slants.
  StyleSheet(folder, "tabstyle_office11_gradient.png", 8, [](TTabOwner& o) {
    o.Properties().SetOptions(TcxPCOptions(o.Properties().Options() | PCOptions({pcoGradient, pcoGradientClientArea})));
  });
  StyleSheet(folder, "tabstyle_slanted_gradient_cutcorner.png", 9, [](TTabOwner& o) {
    TcxCustomTabControlProperties& p = o.Properties();
    p.SetOptions(TcxPCOptions(p.Options() | PCOptions({pcoGradient})));
    p.TabSlants().SetKind(skCutCorner);
    // The positions are a set with one bit per side, and both bits together slant both edges.
    p.TabSlants().SetPositions((1u << spLeft) | (1u << spRight));
  });
  StyleSheet(folder, "tabstyle_slanted_both.png", 9, [](TTabOwner& o) {
    o.Properties().TabSlants().SetPositions((1u << spLeft) | (1u << spRight));
  });
  StyleSheet(folder, "tabstyle_onenote_gradient.png", 10, [](TTabOwner& o) {
    o.Properties().SetOptions(TcxPCOptions(o.Properties().Options() | PCOptions({pcoGradient})));
  });
  // The style each look-and-feel kind resolves to (style 0: the look and feel decides).
  struct TKind {
    const char* Name;
    TcxLookAndFeelKind Kind;
    bool Native;
  };
  for (const TKind& kind : {TKind{"flat", lfFlat, false}, TKind{"standard", lfStandard, false},
                            TKind{"ultraflat", lfUltraFlat, false}, TKind{"office11", lfOffice11, false},
                            TKind{"native", lfStandard, true}})
    StyleSheet(folder, std::string("tabstyle_lookandfeel_") + kind.Name + ".png", 0, [kind](TTabOwner& o) {
      // Runs after DrawSheet has switched native drawing off, so the value of each kind decides.
      // The native entry keeps lfStandard and differs from the standard one by this flag alone.
      o.OwnLookAndFeel().SetKind(kind.Kind);
      o.OwnLookAndFeel().SetNativeStyle(kind.Native);
    });
  // Native Tabs with the prefix's visual style, then with the theme library absent (classic drawing).
  StyleSheet(folder, "tabstyle_native.png", 1, [](TTabOwner& o) { o.OwnLookAndFeel().SetNativeStyle(true); });
  // A copy of the entry points, kept so they can be put back after the sheet without them.
  const TUxThemeEntries theme = UxThemeEntries();
  // Open handles are closed while the entry points are still filled in; after the next line there
  // would be no function left to close them with.
  CloseAllThemeHandles();
  UxThemeEntries() = TUxThemeEntries{};
  // Announces the change to the library's receiver window before anything is drawn with the empty
  // table. The same message follows when the entries return.
  SendMessageW(ThemeChangedReceiverHandle(), WM_THEMECHANGED, 0, 0);
  StyleSheet(folder, "tabstyle_native_no_theme_library.png", 1, [](TTabOwner& o) { o.OwnLookAndFeel().SetNativeStyle(true); });
  UxThemeEntries() = theme;
  SendMessageW(ThemeChangedReceiverHandle(), WM_THEMECHANGED, 0, 0);
}

void DrawTabs(const std::string& folder) {
  // Must come before the first Shot, which selects this painter by its style number.
  RegisterPainterClass(TTestTabPainter::Class());
  for (TcxTabPosition position : {tpTop, tpBottom, tpLeft, tpRight}) {
    static const char* const kNames[] = {"top", "bottom", "left", "right"};
    // The name is looked up by the position's value, so kNames has to follow the order of the
    // enumeration.
    Shot(folder, kNames[position], 360, 220, 5, [position](TTabOwner& o) {
      o.Properties().SetTabPosition(position);
      o.Properties().SetTabIndex(1);
    });
  }
  Shot(folder, "multiline", 360, 220, 12, [](TTabOwner& o) {
    o.Properties().SetMultiLine(true);
    o.Properties().SetTabIndex(6);
  });
  Shot(folder, "multiline_opposite", 360, 220, 12, [](TTabOwner& o) {
    o.Properties().SetMultiLine(true);
    o.Properties().SetScrollOpposite(true);
    o.Properties().SetTabIndex(5);
  });
  Shot(folder, "rotated", 360, 220, 5, [](TTabOwner& o) {
    o.Properties().SetRotate(true);
    o.Properties().SetTabIndex(2);
  });
  Shot(folder, "rotated_left", 360, 220, 5, [](TTabOwner& o) {
    o.Properties().SetTabPosition(tpLeft);
    o.Properties().SetRotate(true);
  });
  Shot(folder, "scrolled_navigator", 360, 160, 12, [](TTabOwner& o) {
    TcxCustomTabControlProperties& p = o.Properties();
    p.SetOptions(TcxPCOptions(p.Options() | PCOptions({pcoGoDialog, pcoCloseButton})));
    p.SetTabIndex(7);
  });
  Shot(folder, "close_and_new", 420, 160, 4, [](TTabOwner& o) {
    TcxCustomTabControlProperties& p = o.Properties();
    p.SetCloseButtonMode(cbmEveryTab);
    p.Tabs().NewButton()->SetWidth(24);
    p.SetNewButtonMode(1);
  });
  // Done after the last Shot; the sheets that follow do not use the test painter.
  UnregisterPainterClass(TTestTabPainter::Class());
  DrawStyles(folder);
}

}  // namespace

int main(int argc, char** argv) {
  // No callbacks are passed for the shutdown, so DrawTabs itself takes back what it changed: the
  // registered painter and the theme entry points.
  return RunScreenshotProgram(argc, argv, "tab_screens", kEditorsLibrarySteps, &DrawTabs);
}
