#pragma once
// The pocket calculator with a display of its own: a text the test reads.
#include "dxCalc.h"

namespace testsupport {

class TDisplayCalculator : public tvk::TCustomdxCalculator {
public:
  TVK_CLASS(TDisplayCalculator, tvk::TCustomdxCalculator)
  using tvk::TCustomdxCalculator::TCustomdxCalculator;
  tvk::WideString Display;

protected:
  void ReadDisplayText(tvk::WideString& text) override { text = Display; }
  void WriteDisplayText(const tvk::WideString& text) override { Display = text; }
};

}  // namespace testsupport
