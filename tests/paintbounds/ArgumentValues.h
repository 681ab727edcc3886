#pragma once
// The values the painter table gives an argument that has only a few: a bool
// both, an enumeration each value it declares, a set of flags each flag on and
// off. The values are read from the types themselves, so a value added to an
// enumeration is drawn with at once; the combinations a row is called with
// cover every value of each argument beside every value of each other one.
#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace paintbounds_test {

// ---- The values an enumeration declares

// Whether V is a value its enumeration names: the compiler spells a named
// value by its name in a function's signature, any other as a cast.
template <auto V>
constexpr bool IsNamedValue() {
  constexpr std::string_view signature = __PRETTY_FUNCTION__;
  constexpr std::size_t at = signature.find("V = ");
  static_assert(at != std::string_view::npos, "the signature spells the value");
  return signature[at + 4] != '(';
}

// How far up the values of a plain enumeration are looked for, and the bits
// of a set's flags.
inline constexpr int kEnumValuesProbed = 128;

template <class E, int... I>
constexpr auto NamedValuesAmong(std::integer_sequence<int, I...>) {
  constexpr bool named[] = {IsNamedValue<static_cast<E>(I)>()...};
  constexpr std::size_t count = (std::size_t(named[I]) + ...);
  std::array<E, count> values{};
  std::size_t n = 0;
  for (std::size_t i = 0; i < sizeof...(I); ++i)
    if (named[i]) values[n++] = static_cast<E>(i);
  return values;
}
// Every value E declares, in order.
template <class E>
constexpr auto EnumValues() {
  return NamedValuesAmong<E>(std::make_integer_sequence<int, kEnumValuesProbed>{});
}

template <class E, int... B>
constexpr auto NamedFlagsAmong(std::integer_sequence<int, B...>) {
  using U = std::make_unsigned_t<std::underlying_type_t<E>>;
  constexpr bool named[] = {IsNamedValue<static_cast<E>(U(1) << B)>()...};
  constexpr std::size_t count = (std::size_t(named[B]) + ...);
  std::array<unsigned, count> flags{};
  std::size_t n = 0;
  for (std::size_t b = 0; b < sizeof...(B); ++b)
    if (named[b]) flags[n++] = 1u << b;
  return flags;
}
// Every one-bit value E declares: the flags of a set of E.
template <class E>
constexpr auto FlagValues() {
  return NamedFlagsAmong<E>(std::make_integer_sequence<int, 8 * sizeof(std::underlying_type_t<E>)>{});
}

// A set of E's flags, as the functions that take one take it (an unsigned).
template <class E>
struct TFlagSet {
  unsigned Value = 0;
  operator unsigned() const { return Value; }
};

// ---- The choices of one argument

// An argument's choices: the number of values of each of its dimensions (a
// flag set has one per flag) and the value made from one pick per dimension.
// A type with no dimensions is not chosen: the row's cell gives its value.
template <class T, class = void>
struct TChoices {
  static constexpr std::array<int, 0> Sizes{};
};
template <>
struct TChoices<bool> {
  static constexpr std::array<int, 1> Sizes{2};
  static constexpr bool Values[] = {false, true};
  static bool Of(const int* picks) { return Values[picks[0]]; }
};
template <class E>
struct TChoices<E, std::enable_if_t<std::is_enum_v<E>>> {
  static constexpr auto Values = EnumValues<E>();
  static_assert(Values.size() > 0, "an enumeration with no value below kEnumValuesProbed");
  static constexpr std::array<int, 1> Sizes{int(Values.size())};
  static E Of(const int* picks) { return Values[picks[0]]; }
};
template <class E>
struct TChoices<TFlagSet<E>> {
  using Flag = E;
  static constexpr auto Flags = FlagValues<E>();
  static constexpr auto Sizes = [] {
    std::array<int, Flags.size()> sizes{};
    for (int& size : sizes) size = 2;
    return sizes;
  }();
  static TFlagSet<E> Of(const int* picks) {
    TFlagSet<E> set;
    for (std::size_t i = 0; i < Flags.size(); ++i)
      if (picks[i]) set.Value |= Flags[i];
    return set;
  }
};

template <class T>
using TChoicesOf = TChoices<std::remove_cvref_t<T>>;
template <class T>
inline constexpr std::size_t kDimensionsOf = TChoicesOf<T>::Sizes.size();

// ---- Combinations

// Picks for Sizes.size() dimensions (dimension d takes 0 .. Sizes[d] - 1) such
// that every two values of any two dimensions meet in one of them, and so
// every value of each dimension is taken. One empty pick without dimensions.
std::vector<std::vector<int>> PairwiseCombinations(const std::vector<int>& sizes);

// What the check of the generators reads: a dimension's name, every value its
// type has and those the row's combinations give it.
struct TDimensionCover {
  std::string Name;
  std::set<std::int64_t> Range;
  std::set<std::int64_t> Given;
};

}  // namespace paintbounds_test
