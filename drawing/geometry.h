#pragma once
// Plane geometry of the measuring figures: pixel plane of the captured screen,
// X to the right, Y downward, computed in extended reals.

#include <cstdint>
#include <memory>
#include <string>

#include "core/numtext.h"

// An integer pixel position.
struct TScreenPoint {
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(const TScreenPoint&, const TScreenPoint&) = default;
};

// A real point pair, the result of MidPoint and QuarterPoint.
struct TRealPoint {
  Real X = 0;
  Real Y = 0;
};

// Nearest integer, halves to the even neighbour; clamped to the 32-bit range.
int32_t Round(Real v);

// Screen positions of points, and radii, stay within ±ScreenLimit: far off any screen, and
// small enough that boxes, label positions and point marks made from them fit 32 bits.
inline constexpr int32_t ScreenLimit = (1 << 29) - 1;
// Round, clamped to ±ScreenLimit.
int32_t ScreenCoord(Real v);

// Points stay within ±CoordinateLimit pixels: beyond any screen or scale a user makes, and
// so far inside the extended reals that sums, differences and squares of coordinates
// never overflow, and every coordinate is written as a number that reads back. A point
// moved, turned or scaled beyond the limit stops there; one that is no number goes to 0.
inline constexpr Real CoordinateLimit = 1e300L;
inline Real BoundedCoordinate(Real v) {
  if (!(v >= -CoordinateLimit)) return v != v ? 0 : -CoordinateLimit;
  return v > CoordinateLimit ? CoordinateLimit : v;
}

class TEPoint {
 public:
  Real X = 0;
  Real Y = 0;

  TEPoint() = default;
  TEPoint(Real x, Real y) : X(BoundedCoordinate(x)), Y(BoundedCoordinate(y)) {}

  void MoveTo(Real x, Real y);
  // Counter-clockwise on the screen for a positive angle (radians).
  void TurnTo(Real cx, Real cy, Real angle);
  void ScaleTo(Real cx, Real cy, Real factor);
  // Moves the mouse position (x, y) onto the line through this point and p, keeping
  // y for a steep line and x for a flat one; unchanged when the two points coincide.
  void ForceToLine(const TEPoint& p, int32_t& x, int32_t& y) const;
  Real Distance(const TEPoint& p) const;
  Real Angle(const TEPoint& p) const;  // DirAngle from this point to p
  TScreenPoint ScreenPt() const;
  std::unique_ptr<TEPoint> Copy() const;
  // The 3 x 3 point mark on DrawCanvas with the caller's pen and brush, when the
  // live setting PunkteAnzeigen is on.
  void Draw() const;
};

Real PointDistance(Real x1, Real y1, Real x2, Real y2);
// Radians counter-clockwise from +X with Y turned upward; range (-pi/2, 3pi/2).
Real DirAngle(Real x1, Real y1, Real x2, Real y2);
// Radians clockwise from screen-up; range [0, 2pi).
Real YAxisAngle(Real x1, Real y1, Real x2, Real y2);
Real YAxisAngleDeg(Real x1, Real y1, Real x2, Real y2);
inline Real YAxisAngleDeg(const TEPoint& a, const TEPoint& b) { return YAxisAngleDeg(a.X, a.Y, b.X, b.Y); }

TRealPoint MidPoint(const TEPoint& a, const TEPoint& b);
TScreenPoint ScreenMidPoint(const TEPoint& a, const TEPoint& b);
// b turned about a by a right angle: s = +1 counter-clockwise on the screen, -1 clockwise.
TRealPoint QuarterPoint(const TEPoint& a, const TEPoint& b, Real s);

// "P:Q" with small integers (N up to 21, tolerance SnapTolerance), else DecimalRatioText.
std::string RatioText(Real r);
// "X:1" or "1:X" with two decimals.
std::string DecimalRatioText(Real r);
// Intercolumniation class of column diameter / spacing, "= " or "~ " in front.
// A ratio of 0 (or one that is not a positive finite number) has no class:
// the text is ColumnStyleUndefined.
std::string ColumnStyleText(Real r);
// The class alone ("diastylos"); ColumnStyleUndefined where the text says so.
std::string ColumnStyleName(Real r);
inline constexpr const char* ColumnStyleUndefined = "unbestimmt";
