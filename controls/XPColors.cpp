/*
 * Turns colours into hue, saturation and lightness and back, and brightens, scales, blends or
 * greys them. The HSL pair works in fractions of 0..1 and returns to bytes through ToByte, so a
 * round trip can shift a channel slightly. The other adjustments hand MixChannels a small function
 * for one channel, with RoundWithin bounding the products.
 */
#include "XPColors.h"

#include "Maths.h"

#include <algorithm>
#include <cmath>

namespace tvk {

namespace {

std::uint8_t ToByte(double unit) { return std::uint8_t(std::clamp<std::int64_t>(Round(unit * 255), 0, 255)); }

// X is a fraction of the colour circle. The callers shift it by at most a third, so a single wrap
// brings it back into 0..1.
double HueToChannel(double m1, double m2, double x) {
  if (x < 0) x += 1;
  else if (x > 1) x -= 1;
  if (6 * x < 1) return m1 + (m2 - m1) * x * 6;
  if (2 * x < 1) return m2;
  if (3 * x < 2) return m1 + (m2 - m1) * (2.0 / 3.0 - x) * 6;
  return m1;
}

}  // namespace

TColor HSLToColor(std::uint8_t h, std::uint8_t s, std::uint8_t l) {
  double sf = s / 255.0, lf = l / 255.0;
  if (sf == 0) return TColor(l * 0x010101);
  double m2 = lf >= 0.5 ? sf + lf - sf * lf : lf * (sf + 1);
  double m1 = 2 * lf - m2;
  double hf = h / 255.0;
  return TColor(RGB(ToByte(HueToChannel(m1, m2, hf + 1.0 / 3.0)), ToByte(HueToChannel(m1, m2, hf)),
                    ToByte(HueToChannel(m1, m2, hf - 1.0 / 3.0))));
}

void ColorToHSL(TColor color, std::uint8_t& h, std::uint8_t& s, std::uint8_t& l) {
  COLORREF c = ColorToRGB(color);
  double r = Channel(c, 0) / 255.0, g = Channel(c, 1) / 255.0, b = Channel(c, 2) / 255.0;
  double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  double lf = (mx + mn) / 2;
  if (mx == mn) {
    s = 0;
    l = ToByte(mn);
    return;  // a grey has no hue: H stays as the caller had it
  }
  double d = mx - mn;
  double sf = lf < 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
  // Counted in sixths of the circle: red's sector is centred on 0, green's on 2, blue's on 4. RGB
  // 255, 0, 128 gives about -0.50, then -0.084, wrapped to 0.916, so H is 234.
  double hf = r == mx ? (g - b) / d : g != mx ? (r - g) / d + 4 : (b - r) / d + 2;
  hf /= 6;
  if (hf < 0) hf += 1;
  h = ToByte(hf);
  s = ToByte(sf);
  l = ToByte(lf);
}

int RoundWithin(double value, int low, int high, int ifNaN) {
  // Tested first, because std::clamp would pass NaN through to Round.
  if (std::isnan(value)) return ifNaN;
  return int(Round(std::clamp(value, double(low), double(high))));
}

TColor LightenColor(TColor color, std::uint8_t amount) {
  return MixChannels([amount](int v) { return v + amount; }, ColorToRGB(color));
}

TColor ScaleColor(TColor color, double factor) {
  // The shift by one lets black brighten: factor 2 takes 0 to 1 and 127 to 255.
  return MixChannels([factor](int v) { return RoundWithin((v + 1) * factor - 1, 0, 255, 0); }, ColorToRGB(color));
}

TColor ScaleColorChannels(TColor color, double red, double green, double blue) {
  const double factors[] = {red, green, blue};
  // Factors are picked by call count, so this relies on one call per channel, red first.
  return MixChannels([&factors, i = 0](int v) mutable { return RoundWithin(v * factors[i++], 0, 255, 0); },
                     ColorToRGB(color));
}

TColor BlendColors(TColor color1, TColor color2, double weight) {
  // A step of no more than a channel's span either way: a weight far beyond
  // 0..1 stops at the channel's limit; NaN (or 0 times infinity) keeps Color1.
  return MixChannels([weight](int a, int b) { return a + RoundWithin((b - a) * weight, -255, 255, 0); },
                     ColorToRGB(color1), ColorToRGB(color2));
}

std::uint8_t GrayLevel(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // The weights add up to 256, so white stays 255.
  return std::uint8_t((r * 77 + g * 151 + b * 28) >> 8);
}

TColor GrayColor(TColor color) {
  COLORREF c = ColorToRGB(color);
  return TColor(GrayLevel(std::uint8_t(Channel(c, 0)), std::uint8_t(Channel(c, 1)), std::uint8_t(Channel(c, 2))) *
                0x010101);
}

std::uint32_t MakeARGB(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // Widened before shifting: an alpha of 128 or more would not fit a signed int.
  return std::uint32_t(b) | (std::uint32_t(g) << 8) | (std::uint32_t(r) << 16) | (std::uint32_t(a) << 24);
}

}  // namespace tvk
