#include "XPFading.h"

#include "Maths.h"
#include "XPColors.h"

#include <algorithm>
#include <cstdint>

namespace tvk {

TColor FadeColor(TColor color, TXPFadeMode mode, int step, TXPFadeStrength strength) {
  std::uint8_t h, s, l;
  ColorToHSL(color, h, s, l);
  // Any strength and step: the sums run in 64 bits or doubles, and a lightness
  // past the ends is cut before rounding (it is cut to 0..255 in any case).
  const std::int64_t k = strength;
  const auto rounded = [](double value) { return Round(std::clamp(value, -1.0, 256.0)); };
  std::int64_t light = l;
  switch (mode) {
    case TXPFadeMode::xfmNone: {
      // l * (10 - k) / 10, rounded half away from zero as MulDiv does.
      const std::int64_t tenths = std::int64_t(l) * (10 - k);
      light = (tenths >= 0 ? tenths + 5 : tenths - 5) / 10;
      break;
    }
    case TXPFadeMode::xfmFadeIn: light = rounded((double(10 - k) + 2.0 * double(k) * step / 8) * l / 10); break;
    case TXPFadeMode::xfmFadeOut: light = rounded((double(10 + k) - 2.0 * double(k) * step / 8) * l / 10); break;
  }
  return HSLToColor(h, s, std::uint8_t(std::clamp<std::int64_t>(light, 0, 255)));
}

}  // namespace tvk
