// A device context, a memory context, a saved context state and a theme's
// data are closed on every path, an error's too: the library opens them
// through the holders of Graphics and Themes. The build lists every one opened
// by hand in the library's folders (tools/gen_hand_brackets.py), and the same
// listing of a sample shows what it finds and what it passes over; what is
// left by hand is below, each with its reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace classlib_test {
namespace {

struct THandBracket {
  std::string_view File;
  int Line;
  std::string_view Function;
  std::string_view Call;
};

const std::vector<THandBracket> kLibraryBrackets = {
#include "HandBrackets_Library.inc"
};

const std::vector<THandBracket> kSampleBrackets = {
#include "HandBrackets_Sample.inc"
};

struct TLeftByHand {
  std::string_view File;
  std::string_view Function;
  std::string_view Call;
  std::string_view Reason;
};

const std::vector<TLeftByHand> kLeftByHand = {
    {"classlib/Themes.cpp", "TThemeHandle::System", "OpenThemeData", "the theme holder itself"},
    {"controls/SmoothText.cpp", "TFastBMP", "CreateCompatibleDC",
     "a member of the bitmap, made after its every allocation and deleted by its destructor"},
    {"controls/XPControls.cpp", "TXPCustomControl::WMPrint", "SaveDC", "restored by the print's restore object"},
    {"sdk/ZUL.Classes.cpp", "TServerPanelForm::WMEraseBkgnd", "SaveDC", "restored by the erase's restore object"},
    {"lookandfeel/cxGraphics.cpp", "TcxCanvas::SaveDC", "SaveDC",
     "the canvas's own stack of saved states, restored by its RestoreDC"},
    {"lookandfeel/dxThemeManager.cpp", "GetThemeHandleForType", "OpenThemeData",
     "the theme manager's table, closed when its entry is opened again or the table is emptied"},
    {"treelist/TreeListRoutines.cpp", "TreeListUnitStartup", "GetDC",
     "the unit's screen context, released at the unit's shut-down"},
};

bool Names(const TLeftByHand& left, const THandBracket& bracket) {
  return left.File == bracket.File && left.Function == bracket.Function && left.Call == bracket.Call;
}

std::string Listed(const std::vector<THandBracket>& brackets) {
  std::string text;
  for (const THandBracket& bracket : brackets)
    text += std::string(bracket.File) + ":" + std::to_string(bracket.Line) + ": " + std::string(bracket.Function) +
            " " + std::string(bracket.Call) + "\n";
  return text;
}

TEST(HandBrackets, TheLibraryOpensContextsAndThemesThroughHolders) {
  std::vector<THandBracket> byHand;
  std::copy_if(kLibraryBrackets.begin(), kLibraryBrackets.end(), std::back_inserter(byHand),
               [](const THandBracket& bracket) {
                 return std::none_of(kLeftByHand.begin(), kLeftByHand.end(),
                                     [&](const TLeftByHand& left) { return Names(left, bracket); });
               });
  EXPECT_EQ("", Listed(byHand)) << "brackets opened by hand rather than through a holder";
  // An entry whose bracket went would let a new one of the same name in unseen.
  for (const TLeftByHand& left : kLeftByHand)
    EXPECT_TRUE(std::any_of(kLibraryBrackets.begin(), kLibraryBrackets.end(),
                            [&](const THandBracket& bracket) { return Names(left, bracket); }))
        << left.File << " " << left.Function << " no longer opens " << left.Call << " by hand";
}

// The sample's openings by hand, by line: a window's context and a memory
// context released at the end of the work, a theme's data and a saved state.
// Passed over: a holder's constructor, a context kept in a member, one closed
// by a TFinally or a WithinBracket, a holder, a text, a comment, a
// declaration and methods of the same name.
TEST(HandBrackets, TheListingFindsTheSamplesOpeningsAndNoHeldOnes) {
  const std::string expected =
      "tests/classlib/HandBracketsSample.txt:30: TPainter::Measure GetDC\n"
      "tests/classlib/HandBracketsSample.txt:33: TPainter::Measure CreateCompatibleDC\n"
      "tests/classlib/HandBracketsSample.txt:46: TPainter::Theme OpenThemeData\n"
      "tests/classlib/HandBracketsSample.txt:56: TPainter::Clip SaveDC\n";
  EXPECT_EQ(expected, Listed(kSampleBrackets));
}

}  // namespace
}  // namespace classlib_test
