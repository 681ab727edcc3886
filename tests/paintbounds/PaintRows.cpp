// The rows of the painter table: one per drawing method the painter headers
// declare. A painter method's arguments are made from their types (the
// cell's rectangle for every rectangle, its font, a text; every value of a
// bool, an enumeration or a set of flags, in the row's combinations); the
// helpers' rows call them by hand, with their own choices likewise.
#include "PaintBounds.h"

#include "InstrumentLabels.h"
#include "InstrumentTypes.h"
#include "SmoothText.h"
#include "XPGraphics.h"
#include "dxOffice11.h"

#include <array>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>

namespace paintbounds_test {

using namespace tvk;

// Makes what stays the same through a set's life; the rectangle, the fonts, the clip and the
// picture are the cell's, and Prepare renews them before a call.
TPaintSet::TPaintSet() {
  // PixelsIn reads the scan lines as 32-bit values, so another pixel format here would make it
  // read wrong pixels or past a line's end.
  Bitmap.SetPixelFormat(TPixelFormat::pf32bit);
  ViewParams.Color = clWindow;
  ViewParams.TextColor = clWindowText;
  // The parameters point at the set's own font, the one Prepare resizes, so methods that take
  // their font this way follow the cell too. A copied set would still point at the font of the set
  // it was copied from.
  ViewParams.Font = &Font;
  Images.SetSize(16, 16);
  TBitmap glyph;
  glyph.SetSize(16, 16);
  glyph.Canvas().Brush().SetColor(clRed);
  glyph.Canvas().FillRect(RECT{0, 0, 16, 16});
  Images.Add(glyph, nullptr);
}

// Readies the set for one call, so that nothing a former row did to the clip, the picture, the
// fonts or the rectangles reaches the next. A test that wants a clip has to set it after this
// call, since this one drops it.
void TPaintSet::Prepare(const RECT& rect, int fontSize) {
  // The clip goes first: under a clip left by the last call, the white fill below would clear that
  // window alone and old drawing would stay around it.
  SelectClipRgn(DC(), nullptr);
  Canvas().FillRect(RECT{0, 0, Bitmap.Width(), Bitmap.Height()}, clWhite);
  // Rows hand the font out by a plain pointer, so name and size are both set anew rather than
  // trusted to have stayed.
  Font.SetName(L"Arial");
  Font.SetSize(fontSize);
  // Some calls are given no font and write with the canvas's own; this lets the cell's size reach
  // them as well.
  PlainCanvas().Font().Assign(Font);
  Rect = rect;
  // The copy for methods that take a rectangle they may change; Rect keeps the cell's values
  // whatever they write into this one.
  Changeable = rect;
}

// Copies the window's pixels line by line from the top, so the pixel at x, y stands at (y - top) *
// (right - left) + (x - left). The window must lie inside the bitmap and the bitmap must have 32
// bits a pixel; neither is checked here.
std::vector<std::uint32_t> PixelsIn(TBitmap& bitmap, const RECT& window) {
  // GDI may hold drawing calls back in a batch; without the flush the memory read below could lack
  // the last of them.
  GdiFlush();
  std::vector<std::uint32_t> pixels;
  for (LONG y = window.top; y < window.bottom; ++y) {
    // Each line's address is asked for by itself, as the lines of a bitmap may lie bottom up in
    // memory.
    const auto* row = static_cast<const std::uint32_t*>(bitmap.ScanLine(int(y)));
    pixels.insert(pixels.end(), row + window.left, row + window.right);
  }
  return pixels;
}

// Counts the places where two pictures differ in colour. Pictures of unequal length differ in
// every place one has beyond the other: 4096 pixels against 4090 count 6 before the common ones
// are compared.
std::size_t DifferingColours(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  std::size_t differing = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
  // The mask drops the top byte, which is no part of the colour and which drawing calls may leave
  // in different states: 0xFF0000FF and 0x000000FF count as equal.
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) differing += (a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF);
  return differing;
}

namespace {

// ---- Arguments by type

template <class T, class = void>
struct TArg;
// The general TArg is declared but not defined, so a method with an argument type that has neither
// a specialisation here nor a list of choices stops the build. The match is on the exact declared
// type: const RECT& and RECT& are two cases with two different answers.
template <>
struct TArg<TcxCanvas&> {
  static TcxCanvas& Of(TPaintSet& s) { return s.Canvas(); }
};
template <>
struct TArg<const RECT&> {
  static const RECT& Of(TPaintSet& s) { return s.Rect; }
};
// A method may write through this reference, so it gets the copy; changing Rect itself would alter
// the other arguments made from the same cell.
template <>
struct TArg<RECT&> {
  static RECT& Of(TPaintSet& s) { return s.Changeable; }
};
template <>
struct TArg<TFont*> {
  static TFont* Of(TPaintSet& s) { return &s.Font; }
};
template <>
struct TArg<const WideString&> {
  static const WideString& Of(TPaintSet& s) { return s.Text; }
};
template <>
struct TArg<const TcxViewParams&> {
  static const TcxViewParams& Of(TPaintSet& s) { return s.ViewParams; }
};
// A default-made event, kept static because the reference handed out has to outlive this function.
template <>
struct TArg<const TcxDrawBackgroundEvent&> {
  static const TcxDrawBackgroundEvent& Of(TPaintSet&) {
    static const TcxDrawBackgroundEvent none;
    return none;
  }
};
template <>
struct TArg<const TPointArray&> {
  // A line round the cell's rectangle.
  static const TPointArray& Of(TPaintSet& s) {
    // One list serves every call and is filled anew each time, so the reference is good until the
    // next one. The rectangle {2, 2, 62, 62} gives (2,62), (2,2), (62,2), (62,62): up the left
    // side, along the top, down the right, the bottom left open. The corners are taken as they
    // are, with no sums that could overflow at the ends of an int.
    static TPointArray points;
    points = {{s.Rect.left, s.Rect.bottom}, {s.Rect.left, s.Rect.top}, {s.Rect.right, s.Rect.top},
              {s.Rect.right, s.Rect.bottom}};
    return points;
  }
};
// The number stays the same in all cells, so that between two cells of a row just the rectangle
// and the font differ, and a growth in work can be laid to them.
template <>
struct TArg<int> {  // a colour, a width, a place: small either way
  static int Of(TPaintSet&) { return 2; }
};
// A fixed value and not the clock's: the tests compare the pixels of repeated calls, which a
// moving time would make differ.
template <>
struct TArg<double> {  // a time of day
  static double Of(TPaintSet&) { return 0.4; }
};
// Null here, as for the window control and the theme handle below, makes the rows take the path a
// method has for a call without one.
template <>
struct TArg<TBitmap*> {
  static TBitmap* Of(TPaintSet&) { return nullptr; }
};
template <>
struct TArg<TWinControl*> {
  static TWinControl* Of(TPaintSet&) { return nullptr; }
};
template <>
struct TArg<TCustomImageList*> {
  static TCustomImageList* Of(TPaintSet& s) { return &s.Images; }
};
template <>
struct TArg<HTHEME> {
  static HTHEME Of(TPaintSet&) { return nullptr; }
};

// ---- Arguments with a few values: every one of them, in combinations

// A type's name as the compiler spells it.
template <class T>
std::string TypeName() {
  // The text holds the template's argument after "T = ", ended by a semicolon or a closing bracket
  // depending on the compiler: "[with T = bool; ...]" and "[T = bool]" both give "bool". This
  // leans on the spelling GCC and Clang use.
  const std::string_view signature = __PRETTY_FUNCTION__;
  const std::size_t at = signature.find("T = ") + 4;
  return std::string(signature.substr(at, signature.find_first_of(";]", at) - at));
}

// The argument's value in the set's cell: chosen by the picks, or the cell's.
template <class A>
decltype(auto) ArgOf(TPaintSet& s, const int* picks) {
  // The branch is settled at compile time, so a type with choices needs no TArg. The
  // decltype(auto) return keeps TArg's references as references, so that a RECT& argument reaches
  // the set's own rectangle and not a temporary, while a chosen value is passed on as TChoicesOf
  // makes it.
  if constexpr (kDimensionsOf<A> > 0)
    return TChoicesOf<A>::Of(picks);
  else
    return TArg<A>::Of(s);
}

// The combinations a row's arguments A take, and which values each chosen
// argument took over them all.
template <class... A>
class TArgumentPlan {
public:
  // Strings together the sizes of the arguments' dimensions, in argument order, and has them
  // combined; a pick is an index into one dimension's values. Arguments without choices add
  // nothing. Call and Values divide by the number of combinations, so there has to be at least one
  // even for a row with no choices at all.
  TArgumentPlan() {
    std::vector<int> sizes;
    (sizes.insert(sizes.end(), TChoicesOf<A>::Sizes.begin(), TChoicesOf<A>::Sizes.end()), ...);
    FPicks = PairwiseCombinations(sizes);
  }
  std::size_t Count() const { return FPicks.size(); }
  // F called with the arguments of the set's combination.
  template <class F>
  void Call(TPaintSet& s, F&& f) const {
    // The remainder keeps the index inside the list whatever row the set's combination was last
    // meant for: combination 5 of a row with 3 gives number 2.
    CallWith(s, FPicks[s.Combination % FPicks.size()], f, std::index_sequence_for<A...>{});
  }
  // Lists what the test of the generators compares: for each dimension, the values its type has
  // and the values the combinations really gave.
  std::vector<TDimensionCover> Cover() const {
    std::vector<TDimensionCover> covers;
    CoverAll(covers, std::index_sequence_for<A...>{});
    return covers;
  }
  // The chosen arguments' values in a combination: " (false, 3, 0x5)".
  std::string Values(std::size_t combination) const {
    std::string values;
    // A row without chosen arguments leaves the text empty and so gets no brackets in a failure's
    // message.
    DescribeAll(values, FPicks[combination % FPicks.size()], std::index_sequence_for<A...>{});
    return values.empty() ? values : " (" + values + ")";
  }

private:
  // Where each argument's dimensions start among the row's.
  static constexpr std::array<std::size_t, sizeof...(A)> kFirst = [] {
    // A running sum, taken from left to right. Arguments with 0, 1, 1, 0 and 2 dimensions start at
    // 0, 0, 1, 2 and 2. One without dimensions shares its start with the next and reads nothing
    // there, so a start just past the last pick does no harm.
    std::array<std::size_t, sizeof...(A)> first{};
    std::size_t at = 0, i = 0;
    ((first[i++] = at, at += kDimensionsOf<A>), ...);
    (void)at, (void)i;
    return first;
  }();

  template <class F, std::size_t... I>
  void CallWith(TPaintSet& s, const std::vector<int>& pick, F& f, std::index_sequence<I...>) const {
    f(ArgOf<A>(s, pick.data() + kFirst[I])...);
  }
  // The fold runs from left to right, so the covers come in the order of the arguments.
  template <std::size_t... I>
  void CoverAll(std::vector<TDimensionCover>& covers, std::index_sequence<I...>) const {
    (CoverOne<A>(covers, I), ...);
  }
  template <std::size_t... I>
  void DescribeAll(std::string& values, const std::vector<int>& pick, std::index_sequence<I...>) const {
    (DescribeOne<A>(values, pick.data() + kFirst[I]), ...);
  }
  // Adds one argument's value, or nothing for an argument that has no choices. Enumerations appear
  // as their number and a set of flags as a decimal one, so a row may read " (false, 3, flags 5)".
  template <class T>
  static void DescribeOne(std::string& values, const int* picks) {
    using TPlain = std::remove_cvref_t<T>;
    if constexpr (kDimensionsOf<T> > 0) {
      const auto value = TChoicesOf<T>::Of(picks);
      if (!values.empty()) values += ", ";
      if constexpr (std::is_same_v<TPlain, bool>)
        values += value ? "true" : "false";
      else if constexpr (std::is_enum_v<TPlain>)
        values += std::to_string(std::int64_t(value));
      else
        values += "flags " + std::to_string(unsigned(value));
    }
  }
  // The type's own values beside those the combinations give: a bool's two,
  // an enumeration's declared ones, each flag of a set on and off.
  template <class T>
  void CoverOne(std::vector<TDimensionCover>& covers, std::size_t position) const {
    using TPlain = std::remove_cvref_t<T>;
    using C = TChoicesOf<T>;
    // Arguments that come straight from the cell have no values to cover and add no entry.
    if constexpr (kDimensionsOf<T> > 0) {
      // Positions are counted from 1 in messages, so the first argument of a method is "argument
      // 1".
      const std::string name = "argument " + std::to_string(position + 1) + " (" + TypeName<TPlain>() + ")";
      // Turns the picks of every combination into the argument's value, puts it through the
      // function given and keeps the distinct results. It goes through the same TChoicesOf call as
      // the row itself, so it tells what the method is really handed.
      const auto given = [&](auto value) {
        std::set<std::int64_t> values;
        for (const std::vector<int>& pick : FPicks) values.insert(std::int64_t(value(C::Of(pick.data() + kFirst[position]))));
        return values;
      };
      if constexpr (std::is_same_v<TPlain, bool>) {
        covers.push_back({name, {0, 1}, given([](bool v) { return v; })});
      } else if constexpr (std::is_enum_v<TPlain>) {
        // The range comes from the enumeration's own list of values and not from the picks, so a
        // value the choices leave out shows up as missing.
        TDimensionCover cover{name, {}, given([](TPlain v) { return v; })};
        for (const TPlain v : EnumValues<TPlain>()) cover.Range.insert(std::int64_t(v));
        covers.push_back(cover);
      } else {
        // Each flag counts as a dimension of its own that has to be seen both off and on. A set
        // worth 5 gives 1 for flag 4 and 0 for flag 2. Combinations of flags are not asked for
        // here.
        for (const unsigned flag : FlagValues<typename C::Flag>())
          covers.push_back({name + ", flag " + std::to_string(flag), {0, 1},
                            given([flag](unsigned v) { return (v & flag) != 0; })});
      }
    }
  }

  // The outer index is the combination, the inner one the dimension. Filled once by the
  // constructor and unchanged after, which lets a row's three functions share one plan.
  std::vector<std::vector<int>> FPicks;
};

// A row calling Method on the set's painter when it is a C.
template <class C, class R, class... A>
TPaintRow Row(const char* name, R (C::*method)(A...)) {
  // The row's functions hold the plan together, so it lives as long as any copy of the row, and
  // copying rows from list to list does not work the combinations out again. A const method does
  // not match this function's parameter and would need an overload of its own.
  auto plan = std::make_shared<const TArgumentPlan<A...>>();
  TPaintRow row{name,
                [method, plan](TPaintSet& s) {
                  // Answers false for a painter of another class, upon which ForEachCall drops the
                  // remaining combinations for that painter. A null painter fails the cast as
                  // well.
                  auto* painter = dynamic_cast<C*>(s.Painter);
                  if (!painter) return false;
                  // The call goes through a pointer to member, so a virtual method lands in the
                  // override of the painter at hand. What the method returns is of no interest
                  // here.
                  plan->Call(s, [&](auto&&... args) { (void)(painter->*method)(std::forward<decltype(args)>(args)...); });
                  return true;
                },
                true};
  row.Combinations = plan->Count();
  row.Cover = [plan] { return plan->Cover(); };
  row.Values = [plan](std::size_t combination) { return plan->Values(combination); };
  return row;
}

// The protected drawing methods, in reach of the rows.
struct TOpenPainter : TcxCustomLookAndFeelPainter {
  using TcxCustomLookAndFeelPainter::DrawBoxBackground;
  using TcxCustomLookAndFeelPainter::DrawContent;
  using TcxCustomLookAndFeelPainter::DrawDropDownArrow;
  using TcxCustomLookAndFeelPainter::DrawFilterSmartTagGlyph;
  using TcxCustomLookAndFeelPainter::DrawSchedulerNavigationButtonContent;
};
// Nothing is ever made of this class. A pointer to a member brought in by a using declaration has
// the type of the class that declares it, so Row sees TcxStandardLookAndFeelPainter and its cast
// succeeds on the real painters; with this class as the target it would fail on all of them.
struct TOpenStandardPainter : TcxStandardLookAndFeelPainter {
  using TcxStandardLookAndFeelPainter::DrawScrollBarButtonFrame;
};

using TBase = TcxCustomLookAndFeelPainter;
// The method's name doubles as the row's, and that is what the test matches against the headers.
// An overloaded method cannot be named this way: its address is ambiguous and needs a cast to one
// signature.
#define TVK_ROW(Class, Method) Row(#Method, &Class::Method)

// A helper's row: the call by hand, with a combination of values for A.
template <class... A>
TPaintRow Helper(const char* name, std::type_identity_t<std::function<void(TPaintSet&, A...)>> call) {
  // The type_identity_t keeps the function out of template deduction, so a lambda can be passed
  // where a std::function is wanted and the types of A are those the caller lists. They have to
  // stand in the order of the lambda's parameters.
  auto plan = std::make_shared<const TArgumentPlan<A...>>();
  TPaintRow row{name, [call, plan](TPaintSet& s) {
                  // A helper applies to any set, so this answers true; ForEachCall runs it once,
                  // with a null painter, and not once per painter.
                  plan->Call(s, [&](auto... args) { call(s, args...); });
                  return true;
                }};
  row.Combinations = plan->Count();
  row.Cover = [plan] { return plan->Cover(); };
  row.Values = [plan](std::size_t combination) { return plan->Values(combination); };
  return row;
}

// The cell's rectangle as a place and a size, as the blits take it.
struct TPlace {
  int X, Y, W, H;
};
// The sides are subtracted in 64 bits, as INT_MAX - INT_MIN is 4294967295 and overflows an int; it
// is then held to INT_MAX, 2147483647. Negative sizes pass through: {50, 50, 10, 10} becomes place
// 50, 50 with size -40, -40.
TPlace PlaceOf(const RECT& r) {
  return {int(r.left), int(r.top), int(std::clamp<std::int64_t>(std::int64_t(r.right) - r.left, INT_MIN, INT_MAX)),
          int(std::clamp<std::int64_t>(std::int64_t(r.bottom) - r.top, INT_MIN, INT_MAX))};
}

using TCaptionFlags = TFlagSet<TXPDrawCaptionFlag>;

// A small picture to copy from.
struct TSource {
  TSource() {
    Bitmap.SetPixelFormat(TPixelFormat::pf32bit);
    Bitmap.SetSize(17, 17);
    Bitmap.Canvas().Brush().SetColor(clBlue);
    Bitmap.Canvas().FillRect(RECT{0, 0, 17, 17});
  }
  TBitmap Bitmap;
  HDC DC() { return Bitmap.Canvas().Handle(); }
};
// Made at the first call and not at program start, then shared by the rows that copy from it. A
// row that changed it would change what later rows draw.
TSource& Source() {
  static TSource source;
  return source;
}

}  // namespace

// The casts to these signatures pick one overload each. Rows are checked against the headers by
// name alone, so an overload added to a name that already has a row is not reported as missing and
// has to be given its row by hand.
std::vector<TPaintRow> PainterRows() {
  using TArrowByColour = void (TBase::*)(TcxCanvas&, const RECT&, TcxArrowDirection, TColor);
  using TArrowByState = void (TBase::*)(TcxCanvas&, const RECT&, TcxButtonState, TcxArrowDirection, bool);
  using TCheckByFlag = void (TBase::*)(TcxCanvas&, const RECT&, TcxButtonState, bool);
  using TCheckByState = void (TBase::*)(TcxCanvas&, const RECT&, TcxButtonState, TcxCheckBoxState);
  // The list has to agree with the headers both ways: a declared drawing method without a row
  // fails the test, and so does a row whose name no header declares any more.
  return {
      TVK_ROW(TBase, ButtonFocusRect),
      TVK_ROW(TBase, CorrectThumbRect),
      TVK_ROW(TBase, DoDrawSeparator),
      TVK_ROW(TBase, DoDrawSizeGrip),
      TVK_ROW(TBase, DrawAlertWindowBackground),
      TVK_ROW(TBase, DrawAlertWindowButton),
      TVK_ROW(TBase, DrawAlertWindowNavigationPanel),
      Row("DrawArrow", static_cast<TArrowByColour>(&TBase::DrawArrow)),
      Row("DrawArrow", static_cast<TArrowByState>(&TBase::DrawArrow)),
      TVK_ROW(TBase, DrawArrowBorder),
      TVK_ROW(TBase, DrawBevelFrame),
      TVK_ROW(TBase, DrawBevelLine),
      TVK_ROW(TBase, DrawBevelShape),
      TVK_ROW(TBase, DrawBorder),
      TVK_ROW(TOpenPainter, DrawBoxBackground),
      TVK_ROW(TBase, DrawBreadcrumbEditBorders),
      TVK_ROW(TBase, DrawBreadcrumbEditButton),
      TVK_ROW(TcxUltraFlatLookAndFeelPainter, DrawBreadcrumbEditButtonArea),
      TVK_ROW(TBase, DrawBreadcrumbEditButtonAreaSeparator),
      TVK_ROW(TBase, DrawBreadcrumbEditDropDownButton),
      TVK_ROW(TBase, DrawBreadcrumbEditDropDownButtonGlyph),
      TVK_ROW(TBase, DrawBreadcrumbEditNode),
      TVK_ROW(TBase, DrawBreadcrumbEditNodeDelimiter),
      TVK_ROW(TBase, DrawBreadcrumbEditNodeDelimiterGlyph),
      TVK_ROW(TBase, DrawBreadcrumbEditNodeMoreButtonGlyph),
      TVK_ROW(TBase, DrawBreadcrumbEditProgressChunk),
      TVK_ROW(TBase, DrawBreadcrumbEditProgressChunkOverlay),
      TVK_ROW(TcxWinXPLookAndFeelPainter, DrawBreadcrumbEditThemedButton),
      TVK_ROW(TBase, DrawButton),
      TVK_ROW(TBase, DrawButtonBorder),
      TVK_ROW(TBase, DrawButtonCross),
      TVK_ROW(TBase, DrawCheck),
      TVK_ROW(TBase, DrawCheckBorder),
      Row("DrawCheckButton", static_cast<TCheckByFlag>(&TBase::DrawCheckButton)),
      Row("DrawCheckButton", static_cast<TCheckByState>(&TBase::DrawCheckButton)),
      TVK_ROW(TBase, DrawClock),
      TVK_ROW(TBase, DrawCollapseArrow),
      TVK_ROW(TBase, DrawContainerBorder),
      TVK_ROW(TOpenPainter, DrawContent),
      TVK_ROW(TBase, DrawDateNavigatorDateHeader),
      TVK_ROW(TOpenPainter, DrawDropDownArrow),
      TVK_ROW(TBase, DrawDropDownListBoxBackground),
      TVK_ROW(TBase, DrawDropDownListBoxGutterBackground),
      TVK_ROW(TBase, DrawDropDownListBoxSelection),
      TVK_ROW(TBase, DrawDropDownListBoxSeparator),
      TVK_ROW(TBase, DrawEditPopupWindowBorder),
      TVK_ROW(TBase, DrawEditorButton),
      TVK_ROW(TBase, DrawExpandButton),
      TVK_ROW(TBase, DrawExpandButtonEx),
      TVK_ROW(TBase, DrawFilterActivateButton),
      TVK_ROW(TBase, DrawFilterCloseButton),
      TVK_ROW(TBase, DrawFilterDropDownButton),
      TVK_ROW(TBase, DrawFilterPanel),
      TVK_ROW(TBase, DrawFilterSmartTag),
      TVK_ROW(TOpenPainter, DrawFilterSmartTagGlyph),
      TVK_ROW(TBase, DrawFooterBorder),
      TVK_ROW(TBase, DrawFooterBorderEx),
      TVK_ROW(TBase, DrawFooterCell),
      TVK_ROW(TBase, DrawFooterCellBorder),
      TVK_ROW(TBase, DrawFooterCellContent),
      TVK_ROW(TBase, DrawFooterContent),
      TVK_ROW(TBase, DrawFooterPanel),
      TVK_ROW(TBase, DrawFooterSeparator),
      TVK_ROW(TBase, DrawGalleryBackground),
      TVK_ROW(TBase, DrawGalleryGroupHeader),
      TVK_ROW(TBase, DrawGalleryItemImageFrame),
      TVK_ROW(TBase, DrawGalleryItemSelection),
      TVK_ROW(TBase, DrawGroupBoxBackground),
      TVK_ROW(TBase, DrawGroupBoxCaption),
      TVK_ROW(TBase, DrawGroupBoxContent),
      TVK_ROW(TBase, DrawGroupBoxExpandButton),
      TVK_ROW(TBase, DrawGroupBoxFrame),
      TVK_ROW(TBase, DrawGroupByBox),
      TVK_ROW(TBase, DrawGroupExpandButton),
      TVK_ROW(TBase, DrawGroupExpandGlyph),
      TVK_ROW(TBase, DrawHeader),
      TVK_ROW(TBase, DrawHeaderBorder),
      TVK_ROW(TBase, DrawHeaderControlSection),
      TVK_ROW(TBase, DrawHeaderControlSectionBorder),
      TVK_ROW(TBase, DrawHeaderControlSectionContent),
      TVK_ROW(TBase, DrawHeaderControlSectionText),
      TVK_ROW(TBase, DrawHeaderEx),
      TVK_ROW(TBase, DrawHeaderPressed),
      TVK_ROW(TBase, DrawHeaderSeparator),
      TVK_ROW(TBase, DrawHintBackground),
      TVK_ROW(TBase, DrawIndicatorCustomizationMark),
      TVK_ROW(TBase, DrawIndicatorImage),
      TVK_ROW(TBase, DrawIndicatorItem),
      TVK_ROW(TBase, DrawIndicatorItemEx),
      TVK_ROW(TBase, DrawLabelLine),
      TVK_ROW(TBase, DrawLayoutControlBackground),
      TVK_ROW(TBase, DrawMessageBox),
      TVK_ROW(TBase, DrawMonthHeader),
      TVK_ROW(TBase, DrawNavigatorBorder),
      TVK_ROW(TBase, DrawNavigatorButton),
      TVK_ROW(TBase, DrawNavigatorButtonGlyph),
      TVK_ROW(TBase, DrawPanelBackground),
      TVK_ROW(TBase, DrawPanelBorders),
      TVK_ROW(TBase, DrawPanelCaption),
      TVK_ROW(TBase, DrawPanelContent),
      TVK_ROW(TBase, DrawPin),
      TVK_ROW(TBase, DrawPlusMinusSign),
      TVK_ROW(TBase, DrawPopupPanelBand),
      TVK_ROW(TBase, DrawPrintPreviewBackground),
      TVK_ROW(TBase, DrawPrintPreviewPageBackground),
      TVK_ROW(TBase, DrawProgressBarBorder),
      TVK_ROW(TBase, DrawProgressBarChunk),
      TVK_ROW(TBase, DrawProgressBarText),
      TVK_ROW(TBase, DrawRadioButton),
      TVK_ROW(TBase, DrawSchedulerBorder),
      TVK_ROW(TBase, DrawSchedulerEventProgress),
      TVK_ROW(TBase, DrawSchedulerGroup),
      TVK_ROW(TBase, DrawSchedulerMilestone),
      TVK_ROW(TBase, DrawSchedulerNavigationButton),
      TVK_ROW(TBase, DrawSchedulerNavigationButtonArrow),
      TVK_ROW(TOpenPainter, DrawSchedulerNavigationButtonContent),
      TVK_ROW(TBase, DrawSchedulerNavigatorButton),
      TVK_ROW(TBase, DrawSchedulerSplitterBorder),
      TVK_ROW(TBase, DrawScrollBarArrow),
      TVK_ROW(TBase, DrawScrollBarBackground),
      TVK_ROW(TOpenStandardPainter, DrawScrollBarButtonFrame),
      TVK_ROW(TBase, DrawScrollBarPart),
      TVK_ROW(TBase, DrawScrollBoxBackground),
      TVK_ROW(TBase, DrawSeparator),
      TVK_ROW(TBase, DrawSizeGrip),
      TVK_ROW(TBase, DrawSmallCloseButton),
      TVK_ROW(TBase, DrawSmallExpandButton),
      TVK_ROW(TBase, DrawSortingArrow),
      TVK_ROW(TBase, DrawSortingMark),
      TVK_ROW(TBase, DrawSplitter),
      TVK_ROW(TBase, DrawSummarySortingArrow),
      TVK_ROW(TBase, DrawSummarySortingMark),
      TVK_ROW(TBase, DrawTab),
      TVK_ROW(TBase, DrawTabBorder),
      TVK_ROW(TBase, DrawTabsRoot),
      TVK_ROW(TcxWinXPLookAndFeelPainter, DrawThemedContentText),
      TVK_ROW(TBase, DrawTrackBarThumb),
      TVK_ROW(TBase, DrawTrackBarThumbBorderBoth),
      TVK_ROW(TBase, DrawTrackBarThumbBorderUpDown),
      TVK_ROW(TBase, DrawTrackBarTrack),
      TVK_ROW(TBase, DrawTrackBarTrackBounds),
      TVK_ROW(TBase, DrawWindowContent),
      TVK_ROW(TBase, HeaderWidth),
      TVK_ROW(TBase, LayoutViewDrawItem),
      TVK_ROW(TBase, LayoutViewDrawRecordBorder),
      TVK_ROW(TBase, LayoutViewDrawRecordCaption),
      TVK_ROW(TBase, LayoutViewDrawRecordContent),
      TVK_ROW(TBase, LayoutViewDrawRecordExpandButton),
      TVK_ROW(TBase, ScreenTipDrawBackground),
      TVK_ROW(TBase, ScreenTipDrawFooterLine),
      // The radio-button images every style draws from.
      Helper<TcxLookAndFeelKind, TcxButtonState, bool, bool, bool>(
          "Draw",
          [](TPaintSet& s, TcxLookAndFeelKind kind, TcxButtonState state, bool checked, bool focused, bool designing) {
            // Just the rectangle's top left corner is passed, so cells that differ in their right
            // or bottom side alone repeat the same call.
            GetRadioButtonImageList()->Draw(s.Canvas(), int(s.Rect.left), int(s.Rect.top), clWindow, kind, state,
                                            checked, focused, designing);
          }),
  };
}

#undef TVK_ROW

// These run without a painter, and whatever they need beyond the set they make inside the call.
// Each lambda's parameters after the set follow the types given to Helper.
std::vector<TPaintRow> HelperRows() {
  return {
      // Office 2003 scheme
      Helper<bool>("DrawOffice11Dots",
                   [](TPaintSet& s, bool vertical) { DrawOffice11Dots(s.DC(), s.Rect, vertical, nullptr, nullptr); }),
      Helper("DrawOffice11SizeGrip", [](TPaintSet& s) { DrawOffice11SizeGrip(s.DC(), s.Rect); }),
      Helper<bool>("FillGradientByBands", [](TPaintSet& s, bool horizontal) {
        // The two end colours differ, so a band that lands in another place under a clip changes
        // pixels and is noticed.
        FillGradientByBands(s.DC(), s.Rect, clRed, clBlue, horizontal);
      }),
      Helper<bool>("FillGradientRect",
                   [](TPaintSet& s, bool horizontal) { FillGradientRect(s.DC(), s.Rect, clRed, clBlue, horizontal); }),
      Helper<bool>("FillOffice11Gradient", [](TPaintSet& s, bool horizontal) {
        FillOffice11Gradient(s.DC(), s.Rect, clRed, clBlue, horizontal);
      }),
      Helper("FillRectByColor", [](TPaintSet& s) { FillRectByColor(s.DC(), s.Rect, clRed); }),
      Helper("FrameOffice11Rect", [](TPaintSet& s) { FrameOffice11Rect(s.DC(), s.Rect); }),
      Helper("FrameRectByColor", [](TPaintSet& s) { FrameRectByColor(s.DC(), s.Rect, clRed); }),
      Helper("RecolorOffice11Bitmap", [](TPaintSet& s) { RecolorOffice11Bitmap(s.Bitmap); }),
      // Gradients, skins and blits
      Helper<bool>("DrawGradientRect",
                   [](TPaintSet& s, bool horizontal) { DrawGradientRect(s.DC(), s.Rect, clRed, clBlue, horizontal); }),
      Helper<bool>("GradientFillGradient", [](TPaintSet& s, bool horizontal) {
        TImgLibManager::GradientFillGradient(s.DC(), s.Rect, clRed, clBlue, horizontal);
      }),
      Helper<bool>("FallbackGradient", [](TPaintSet& s, bool horizontal) {
        TImgLibManager::FallbackGradient(s.DC(), s.Rect, clRed, clBlue, horizontal);
      }),
      Helper("GradientFillBiGradient",
             [](TPaintSet& s) {
               TImgLibManager::GradientFillBiGradient(s.DC(), s.Rect, clWhite, clBlack, 0, 0.3f, 0.6f, 1);
             }),
      Helper("FallbackBiGradient",
             [](TPaintSet& s) {
               TImgLibManager::FallbackBiGradient(s.DC(), s.Rect, clWhite, clBlack, 0, 0.3f, 0.6f, 1);
             }),
      Helper<bool>("DrawSkinBitmap", [](TPaintSet& s, bool alpha) {
        // The inner rectangle is 7 x 7 and leaves 5 pixels on each side of the 17 x 17 picture (17
        // - 12 = 5).
        DrawSkinBitmap(s.Rect, RECT{5, 5, 12, 12}, RECT{0, 0, 17, 17}, s.DC(), Source().Bitmap.Handle(), alpha);
      }),
      Helper("TransparentBlit",
             [](TPaintSet& s) {
               // The blits take a size and not a right and bottom side, so the widest cells have
               // to be held to what an int carries.
               const TPlace p = PlaceOf(s.Rect);
               TransparentBlit(s.DC(), p.X, p.Y, p.W, p.H, Source().DC(), 0, 0, clWhite);
             }),
      Helper("StretchTransparentBlit",
             [](TPaintSet& s) {
               const TPlace p = PlaceOf(s.Rect);
               // The stretching calls also name the source's extent, all 17 x 17 of it, while the
               // plain ones are given no source size.
               StretchTransparentBlit(s.DC(), p.X, p.Y, p.W, p.H, Source().DC(), 0, 0, 17, 17, clWhite);
             }),
      Helper("AlphaBlit",
             [](TPaintSet& s) {
               const TPlace p = PlaceOf(s.Rect);
               AlphaBlit(s.DC(), p.X, p.Y, p.W, p.H, Source().DC(), 0, 0);
             }),
      Helper("AlphaStretchBlit",
             [](TPaintSet& s) {
               const TPlace p = PlaceOf(s.Rect);
               AlphaStretchBlit(s.DC(), p.X, p.Y, p.W, p.H, Source().DC(), 0, 0, 17, 17);
             }),
      Helper("AlphaBlitConst",
             [](TPaintSet& s) {
               const TPlace p = PlaceOf(s.Rect);
               AlphaBlitConst(s.DC(), p.X, p.Y, p.W, p.H, Source().DC(), 0, 0, 128, 0);
             }),
      Helper("AlphaStretchBlitConst",
             [](TPaintSet& s) {
               const TPlace p = PlaceOf(s.Rect);
               AlphaStretchBlitConst(s.DC(), p.X, p.Y, p.W, p.H, Source().DC(), 0, 0, 17, 17, 128, 0);
             }),
      Helper("DrawParentBackground",
             [](TPaintSet& s) {
               // Locals are destroyed in reverse order, so the child goes before the parent it
               // refers to. Swapping the two would leave it with a parent already gone.
               TPanel parent(nullptr);
               TPanel child(&parent);
               child.SetParent(&parent);
               DrawParentBackground(child, s.DC(), &s.Rect);
             }),
      Helper("CaptureControlImage",
             [](TPaintSet& s) {
               TPanel panel(nullptr);
               panel.SetBounds(0, 0, 32, 32);
               // The call gets the bitmap itself and may leave it at another size. The size is put
               // back because the set is used for the rows that follow, whose cells and pixel
               // comparisons count on it.
               const int width = s.Bitmap.Width(), height = s.Bitmap.Height();
               CaptureControlImage(panel, s.Bitmap);
               s.Bitmap.SetSize(width, height);
             }),
      // Captions and the smooth text renderer
      Helper<TAlignment, TTextLayout, TCaptionFlags, TEllipsisPosition>(
          "DrawXPCaption",
          [](TPaintSet& s, TAlignment alignment, TTextLayout layout, TCaptionFlags flags, TEllipsisPosition ellipsis) {
            DrawXPCaption(s.PlainCanvas(), s.Rect, s.Text, s.Font, clDefault, alignment, layout, flags, ellipsis, 100);
          }),
      Helper<TAlignment, TTextLayout, TCaptionFlags, TEllipsisPosition>(
          "DrawXPCaptionDC",
          [](TPaintSet& s, TAlignment alignment, TTextLayout layout, TCaptionFlags flags, TEllipsisPosition ellipsis) {
            DrawXPCaptionDC(s.DC(), s.Rect, s.Text, s.Font, clDefault, alignment, layout, flags, ellipsis);
          }),
      Helper<TCaptionFlags, TEllipsisPosition>("MeasureXPCaption",
                                               [](TPaintSet& s, TCaptionFlags flags, TEllipsisPosition ellipsis) {
                                                 // Measuring draws nothing to compare, but the helper
                                                 // takes a canvas and so needs a row; what it is held
                                                 // to is that it raises nothing and does not work
                                                 // more as the rectangle grows. The size it finds is
                                                 // dropped.
                                                 POINT size{};
                                                 MeasureXPCaption(s.PlainCanvas(), s.Rect, s.Text, s.Font, flags,
                                                                  ellipsis, 100, size);
                                               }),
      Helper<TButtonLayout, TCaptionFlags>("CalcGlyphCaptionLayout",
                                           [](TPaintSet& s, TButtonLayout layout, TCaptionFlags flags) {
                                             POINT glyph{};
                                             RECT text{};
                                             CalcGlyphCaptionLayout(s.PlainCanvas(), s.Rect, s.Font, s.Text,
                                                                    POINT{16, 16}, layout, -1, -1, flags, glyph, text);
                                           }),
      Helper<TCaptionFlags>("SmoothTextWidth", [](TPaintSet& s, TCaptionFlags flags) {
        SmoothTextWidth(s.PlainCanvas(), s.Text, s.Rect, flags);
      }),
      Helper<TCaptionFlags>("SmoothTextHeight", [](TPaintSet& s, TCaptionFlags flags) {
        SmoothTextHeight(s.PlainCanvas(), s.Text, s.Rect, flags, 100);
      }),
      Helper<TAlignment, TTextLayout, TCaptionFlags, TEllipsisPosition>(
          "SmoothTextOut",
          [](TPaintSet& s, TAlignment alignment, TTextLayout layout, TCaptionFlags flags, TEllipsisPosition ellipsis) {
            SmoothTextOut(s.PlainCanvas(), s.Rect, s.Text, s.Font, clBlack, alignment, layout, flags, ellipsis, 120);
          }),
      Helper<TAlignment, TTextLayout, TCaptionFlags>(
          "SmoothTextOut_MakeStrikeOutAfter",
          [](TPaintSet& s, TAlignment alignment, TTextLayout layout, TCaptionFlags flags) {
            try {
              SmoothTextOut_MakeStrikeOutAfter(s.PlainCanvas(), s.Rect, s.Text, 4, s.Font, clBlack, alignment, layout,
                                               flags, 100);
            } catch (const Exception&) {
              // Without dcfVertical the exception goes on to CallCatching, which notes it as
              // raised and so fails the test.
              if (!(flags & dcfVertical)) throw;  // turned text with a part struck out raises by design
            }
          }),
      // Instrument drawing
      Helper<bool, TDisplayStyle, bool>("DrawInstrumentDisplay",
                                        [](TPaintSet& s, bool lit, TDisplayStyle style, bool inner) {
                                          // The clipped-call test leaves this row and
                                          // DrawInstrumentButtonFace out by name, so a new name
                                          // here has to be changed there too.
                                          DrawInstrumentDisplay(s.Bitmap, s.Rect, lit, style, inner);
                                        }),
      Helper<bool>("DrawGradientBands",
                   [](TPaintSet& s, bool horizontal) {
                     DrawGradientBands(s.PlainCanvas(), s.Rect, clGray, 1.2, 1.1, 1.0, 0.9, 0.8, 0.2, 0.5, 0.8,
                                       horizontal);
                   }),
      Helper<TFlagSet<TInstrumentFaceFlag>, TInstrumentTextMode>(
          "DrawInstrumentButtonFace",
          [](TPaintSet& s, TFlagSet<TInstrumentFaceFlag> flags, TInstrumentTextMode mode) {
            // The cast keeps the low eight bits; a flag of higher value added to the set would be
            // lost on the way to the call.
            DrawInstrumentButtonFace(s.Bitmap, clGray, clBlack, s.Rect, s.Text, s.Font, clWhite,
                                     std::uint8_t(flags.Value), mode, 3);
          }),
      Helper<bool>("DrawGripDots",
                   [](TPaintSet& s, bool vertical) {
                     // Just the size is passed on, so cells of one size at different places make
                     // the same call. The far-off cell and its near one are both 100 x 48 for "far
                     // left"; if the near one paints, the test does not hold the row to the far
                     // one.
                     const TPlace p = PlaceOf(s.Rect);
                     DrawGripDots(s.PlainCanvas(), p.W, p.H, vertical, 9);
                   }),
      Helper<TBrushStyle>("FillHatch",
                          [](TPaintSet& s, TBrushStyle style) { FillHatch(s.DC(), s.Rect, style, clBlue); }),
      Helper("SetAnimationScreen",
             [](TPaintSet& s) {
               SetAnimationScreen(s.DC());
               // The screen given outlasts the call, so it is taken back at once; otherwise later
               // animations would still be pointed at this set's canvas.
               SetAnimationScreen(nullptr);
             }),
      Helper<bool>("AnimateSlideBitmap",
                   [](TPaintSet& s, bool fadeOut) {
                     // The animation is given no canvas of its own, so the set's has to be put in
                     // place before it and withdrawn after.
                     SetAnimationScreen(s.DC());
                     AnimateSlideBitmap(Source().Bitmap, fadeOut, s.Rect, RECT{0, 0, 32, 32}, 2, 0);
                     SetAnimationScreen(nullptr);
                   }),
      // The instrument caption and label
      Helper("PaintLabel",
             [](TPaintSet& s) {
               // Two classes have a method of this name and the check goes by names without their
               // class, so one row calls both, and their work is counted together. Both get the
               // cell's font, but they write their own captions and not the set's text.
               TInstrumentCaption caption(nullptr);
               caption.Font().Assign(s.Font);
               caption.SetCaption(L"Control");
               caption.PaintLabel(s.PlainCanvas(), s.Rect);
               TInstrumentLabel label(nullptr);
               label.Font().Assign(s.Font);
               label.SetCaption(L"Status");
               label.PaintLabel(s.PlainCanvas(), s.Rect);
             }),
  };
}

}  // namespace paintbounds_test
