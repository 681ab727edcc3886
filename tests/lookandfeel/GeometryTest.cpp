// TcxRect's change notifications and the rectangle functions.
#include "cxGeometry.h"

#include <gtest/gtest.h>

#include <climits>

using namespace tvk;

namespace {

bool Same(const RECT& a, const RECT& b) { return AreRectsEqual(a, b); }

// The handler captures this, so an instance must stay where it was built: a copy's handler would
// go on counting in the original.
struct TCountingRect {
  TcxRect Rect{nullptr};
  int Changes = 0;
  TCountingRect() {
    Rect.OnChange = [this](TObject* sender) {
      EXPECT_EQ(&Rect, sender);
      ++Changes;
    };
  }
};

class TPositiveRect : public TcxRect {
public:
  TVK_CLASS(TPositiveRect, TcxRect)
  using TcxRect::TcxRect;

protected:
  // Runs on the incoming value before it is compared with the stored one, so a correction can turn
  // an assignment into no change at all.
  void CorrectRect(RECT& ARect) override {
    if (ARect.left < 0) ARect.left = 0;
  }
};

}  // namespace

TEST(cxRect, OneChangePerAssignmentAndNoneWhenTheValueIsEqual) {
  TCountingRect r;
  r.Rect.SetRect({5, 0, 8, 3});
  EXPECT_EQ(1, r.Changes);
  r.Rect.SetLeft(5);
  EXPECT_EQ(1, r.Changes) << "an equal value fires nothing";
  // The width moves the right side and leaves the left: 5 + 10 = 15. The height of 3 set next is
  // already there, so nothing fires.
  r.Rect.SetWidth(10);
  EXPECT_EQ(15, r.Rect.Right());
  EXPECT_EQ(2, r.Changes);
  r.Rect.SetHeight(3);
  EXPECT_EQ(2, r.Changes);
  // Point 3 is the bottom-right corner. Both its sides change, yet one notification is sent.
  r.Rect.SetPoint(3, POINT{20, 30});
  EXPECT_TRUE(Same({5, 0, 20, 30}, r.Rect.Rect()));
  EXPECT_EQ(3, r.Changes);
  // An unknown index is ignored on writing but falls through to the bottom side on reading, hence
  // 30 and not 99.
  r.Rect.SetValue(7, 99);  // no such side
  EXPECT_EQ(3, r.Changes);
  EXPECT_EQ(30, r.Rect.GetValue(7)) << "other indexes read the bottom";
  EXPECT_EQ(16, r.Rect.DataSize());
  EXPECT_EQ(static_cast<void*>(const_cast<RECT*>(&r.Rect.Rect())), r.Rect.Data());

  TCountingRect copy;
  copy.Rect.Assign(r.Rect);
  EXPECT_TRUE(copy.Rect.IsEqual(r.Rect));
  EXPECT_EQ(1, copy.Changes);
  copy.Rect.Assign(r.Rect);
  EXPECT_EQ(1, copy.Changes);
}

TEST(cxRect, CorrectedValuesAndEmptiness) {
  TPositiveRect r(nullptr);
  int changes = 0;
  r.OnChange = [&](TObject*) { ++changes; };
  r.SetRect({-5, 0, 10, 10});
  EXPECT_EQ(0, r.Left());
  EXPECT_EQ(1, changes);
  r.SetLeft(-3);  // corrected to the value it has
  EXPECT_EQ(1, changes);
  EXPECT_FALSE(r.IsEmpty());
  r.SetRect({10, 0, 5, 10});
  EXPECT_TRUE(r.IsEmpty()) << "an inverted rectangle counts as empty";
}

TEST(RectFunctions, Table) {
  const RECT r{1, 2, 11, 22};
  // The amounts go left, top, right, bottom and push outwards: 1 - 1, 2 - 2, 11 + 2, 22 + 4.
  EXPECT_TRUE(Same({0, 0, 13, 26}, InflateRectBySides(r, 1, 2, 2, 4)));
  EXPECT_TRUE(Same({4, 6, 14, 26}, OffsetRectBy(r, 3, 4)));
  EXPECT_TRUE(Same({-2, -2, 8, 18}, OffsetRectBy(r, 3, 4, false)));
  EXPECT_TRUE(Same({2, 1, 22, 11}, TransposeRect(r)));
  EXPECT_TRUE(Same({1, 2, 5, 6}, RectFromPoints({1, 2}, {5, 6})));
  EXPECT_TRUE(Same({7, 2, 10, 22}, RectWithHorzBounds(r, 7, 3)));
  EXPECT_TRUE(Same({1, 1, 3, 3}, CenterRectIn({0, 0, 5, 5}, 2, 2)));
  // (-5 + 0 - 2) / 2 is -3.5. Plain int division would cut it to -3 and shift rectangles left of
  // zero by a pixel against those right of it.
  EXPECT_EQ(-4, CenterRectIn({-5, 0, 0, 1}, 2, 1).left) << "the floor of -7 halved";
  EXPECT_TRUE(IsRectEmptyOrInverted({0, 0, 0, 5}));
  EXPECT_TRUE(IsRectEmptyOrInverted({3, 0, 2, 5}));
  EXPECT_FALSE(IsRectEmptyOrInverted({0, 0, 1, 1}));
  // Left and top sides belong to the rectangle, right and bottom do not: x = 10 is in, x = 11 is
  // out.
  struct {
    int X, Y;
    bool In;
  } const points[] = {{1, 2, true}, {10, 21, true}, {11, 5, false}, {5, 22, false}, {0, 5, false}};
  for (const auto& p : points) EXPECT_EQ(p.In, IsPointInRect(r, p.X, p.Y)) << p.X << "," << p.Y;
  POINT p = OffsetPointBy(MakePoint(1, 2), 3, 4);
  EXPECT_EQ(4, p.x);
  EXPECT_EQ(6, p.y);
  p = OffsetPointBy(p, 3, 4, false);
  EXPECT_EQ(1, p.x);
  EXPECT_EQ(2, p.y);
}

// A rectangle or point moved, grown or centred near either end of an int
// stops at that end: it never wraps round to the other one.
TEST(RectFunctions, ResultsStopAtTheEndsOfAnInt) {
  // In the second case 10 - INT_MIN is 2^31 + 10, so each side stops at kMax. In the centred case
  // the left side is (2 * kMax - 10 - 100) / 2 = kMax - 55, and the right side, 100 further on,
  // stops at kMax; the height of 4 in 10 gives 3 to 7 as usual.
  constexpr int kMax = INT_MAX, kMin = INT_MIN;
  struct {
    const char* Name;
    RECT Got, Want;
  } const cases[] = {
      {"moved right", OffsetRectBy({0, 0, kMax, 10}, 1, 1), {1, 1, kMax, 11}},
      {"moved back by the lowest int", OffsetRectBy({0, 0, 10, 10}, kMin, kMin, false), {kMax, kMax, kMax, kMax}},
      {"moved left", OffsetRectBy({kMin, 0, 0, 10}, 1, 1, false), {kMin, -1, -1, 9}},
      {"grown", InflateRectBySides({kMin, kMin, kMax, kMax}, 1, 1, 1, 1), {kMin, kMin, kMax, kMax}},
      {"centred", CenterRectIn({kMax - 10, 0, kMax, 10}, 100, 4), {kMax - 55, 3, kMax, 7}},
      {"bounds from a place", RectWithHorzBounds({0, 0, 5, 5}, kMax - 1, 10), {kMax - 1, 0, kMax, 5}},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(Same(c.Want, c.Got)) << c.Name << ": " << c.Got.left << ", " << c.Got.top << ", " << c.Got.right
                                     << ", " << c.Got.bottom;
  const POINT p = OffsetPointBy({kMax, kMin}, 1, 1, true);
  EXPECT_EQ(kMax, p.x);
  EXPECT_EQ(kMin + 1, p.y);
  TcxRect r(nullptr);
  // The true width is 2^32 - 1. Width and Height stop at INT_MAX instead of wrapping to -1.
  r.SetRect({kMin, kMin, kMax, kMax});
  EXPECT_EQ(kMax, r.Width()) << "sides further apart than an int counts";
  EXPECT_EQ(kMax, r.Height());
}
