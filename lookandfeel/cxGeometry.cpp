/*
 * Does rectangle and point arithmetic on plain values and backs a rectangle object that announces
 * its changes. The free functions return new values, and those that move a side sum it through
 * MovedBy, which holds it within an int. The setters of TcxRect all end in SetRect, where a value
 * is corrected, compared with the stored one and only then stored and announced through DoChange.
 * The unit's start and stop functions enter the class in the registry and take it out again.
 */
#include "cxGeometry.h"

#include "ClassRegistry.h"
#include "dxCore.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace tvk {

namespace {

// A side or coordinate moved by a distance, summed in 64 bits and stopped at
// the ends of an int: a rectangle near one end never wraps round to the other.
LONG MovedBy(LONG AValue, std::int64_t ABy) { return ClampSize(std::int64_t(AValue) + ABy, INT_MIN, INT_MAX); }

}  // namespace

void TcxGeometryObject::DoChange() { CallNotifyEvent(this, OnChange); }

// The correction runs before the comparison, so a value that a descendant's CorrectRect turns back
// into the stored one raises no event. The field is written before DoChange, so a handler that
// reads Rect sees the new value.
void TcxRect::SetRect(const RECT& AValue) {
  RECT corrected = AValue;
  CorrectRect(corrected);
  if (AreRectsEqual(corrected, FRect)) return;
  FRect = corrected;
  DoChange();
}

int TcxRect::GetValue(int AIndex) const {
  switch (AIndex) {
    case 0: return FRect.left;
    case 1: return FRect.top;
    case 2: return FRect.right;
    default: return FRect.bottom;
  }
}

void TcxRect::SetValue(int AIndex, int AValue) {
  RECT r = FRect;
  switch (AIndex) {
    case 0: r.left = AValue; break;
    case 1: r.top = AValue; break;
    case 2: r.right = AValue; break;
    case 3: r.bottom = AValue; break;
    default: return;
  }
  SetRect(r);
}

// The far edge summed in 64 bits: a size added to a place never wraps.
void TcxRect::SetWidth(int AValue) { SetValue(2, ClampSize(std::int64_t(FRect.left) + AValue, INT_MIN, INT_MAX)); }

void TcxRect::SetHeight(int AValue) { SetValue(3, ClampSize(std::int64_t(FRect.top) + AValue, INT_MIN, INT_MAX)); }

POINT TcxRect::GetPoint(int AIndex) const {
  switch (AIndex) {
    case 0: return {FRect.left, FRect.top};
    case 1: return {FRect.right, FRect.top};
    case 2: return {FRect.left, FRect.bottom};
    default: return {FRect.right, FRect.bottom};
  }
}

// Both coordinates of the corner go in through one SetRect, so moving a corner tells of one
// change, not two.
void TcxRect::SetPoint(int AIndex, POINT P) {
  RECT r = FRect;
  switch (AIndex) {
    case 0: r.left = P.x, r.top = P.y; break;
    case 1: r.right = P.x, r.top = P.y; break;
    case 2: r.left = P.x, r.bottom = P.y; break;
    case 3: r.right = P.x, r.bottom = P.y; break;
    default: return;
  }
  SetRect(r);
}

bool TcxRect::IsEmpty() const { return IsRectEmptyOrInverted(FRect); }

bool TcxRect::IsEqual(const RECT& ARect) const { return AreRectsEqual(FRect, ARect); }

// Only the rectangle is taken over; the OnChange handler stays as it is.
void TcxRect::DoAssign(const TPersistent& Source) { SetRect(static_cast<const TcxRect&>(Source).Rect()); }

int TcxRect::Width() const { return ClampSize(std::int64_t(FRect.right) - FRect.left, INT_MIN, INT_MAX); }

int TcxRect::Height() const { return ClampSize(std::int64_t(FRect.bottom) - FRect.top, INT_MIN, INT_MAX); }

// The distances are widened to 64 bits before the minus sign, since negating the smallest int
// would overflow. Negative distances shrink the rectangle, and nothing here stops the sides from
// crossing.
RECT InflateRectBySides(const RECT& R, int ALeft, int ATop, int ARight, int ABottom) {
  return {MovedBy(R.left, -std::int64_t(ALeft)), MovedBy(R.top, -std::int64_t(ATop)), MovedBy(R.right, ARight),
          MovedBy(R.bottom, ABottom)};
}

// A side of length zero counts as empty: {5, 0, 5, 9} gives true because 5 < 5 fails.
bool IsRectEmptyOrInverted(const RECT& R) { return !(R.left < R.right && R.top < R.bottom); }

bool AreRectsEqual(const RECT& R1, const RECT& R2) {
  return R1.left == R2.left && R1.top == R2.top && R1.right == R2.right && R1.bottom == R2.bottom;
}

RECT OffsetRectBy(const RECT& R, int DX, int DY, bool APositive) {
  const std::int64_t dx = APositive ? DX : -std::int64_t(DX), dy = APositive ? DY : -std::int64_t(DY);
  return {MovedBy(R.left, dx), MovedBy(R.top, dy), MovedBy(R.right, dx), MovedBy(R.bottom, dy)};
}

bool IsPointInRect(const RECT& R, int X, int Y) { return R.left <= X && X < R.right && R.top <= Y && Y < R.bottom; }

RECT TransposeRect(const RECT& R) { return {R.top, R.left, R.bottom, R.right}; }

RECT RectFromPoints(POINT ATopLeft, POINT ABottomRight) {
  return {ATopLeft.x, ATopLeft.y, ABottomRight.x, ABottomRight.y};
}

RECT RectWithHorzBounds(const RECT& R, int ALeft, int AWidth) {
  return {ALeft, R.top, MovedBy(ALeft, AWidth), R.bottom};
}

// A width of 3 between 0 and 10 leaves 7 over; half of it rounded down is 3, so the result runs
// from 3 to 6. A size larger than R sticks out on both sides.
RECT CenterRectIn(const RECT& R, int AWidth, int AHeight) {
  const int left = CenteredStart(R.left, R.right, AWidth, TcxHalving::hvDown);
  const int top = CenteredStart(R.top, R.bottom, AHeight, TcxHalving::hvDown);
  return {left, top, MovedBy(left, AWidth), MovedBy(top, AHeight)};
}

POINT OffsetPointBy(POINT P, int DX, int DY, bool APositive) {
  const std::int64_t dx = APositive ? DX : -std::int64_t(DX), dy = APositive ? DY : -std::int64_t(DY);
  return {MovedBy(P.x, dx), MovedBy(P.y, dy)};
}

POINT MakePoint(int X, int Y) { return {X, Y}; }

void cxGeometryUnitStart() { RegisterClass(&TcxRect::StaticClassInfo()); }

void cxGeometryUnitStop() { UnRegisterClass(&TcxRect::StaticClassInfo()); }

}  // namespace tvk
