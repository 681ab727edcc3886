#pragma once
// A visual style of the test's own, in place of the system's while it lives:
// every class has a handle, and each part is drawn as a picture stretched over
// its rectangle whose every pixel differs from its neighbours (the colour
// follows the pixel's place in the rectangle, the part and the state), drawn
// only where the context's clip and the call's clip rectangle let it. A part
// drawn a pixel off, or cut where its whole would not be, shows.
#include <windows.h>

#include <uxtheme.h>

namespace paintbounds_test {

class TThemeStandIn {
public:
  TThemeStandIn();
  ~TThemeStandIn();
  TThemeStandIn(const TThemeStandIn&) = delete;
  TThemeStandIn& operator=(const TThemeStandIn&) = delete;
};

}  // namespace paintbounds_test
