#include "drawing/geometry.h"

#include <cfenv>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/settings.h"
#include "drawing/canvas.h"
#include "drawing/measureglobals.h"

namespace {
constexpr Real Pi = std::numbers::pi_v<long double>;
}

namespace {

// Nearest integer within [-limit, limit], halves to the even neighbour.
template <int32_t Low, int32_t High>
int32_t RoundWithin(Real v) {
  constexpr Real lo = Low;
  constexpr Real hi = High;
  if (!(v > lo && v < hi)) {  // rare: one test keeps the common path short
    if (std::isnan(v)) return 0;
    return v <= lo ? Low : High;
  }
  // Adding 1.5 * 2^63 leaves no bits below the units, so the sum is rounded to a whole
  // number in the current mode (halves to the even neighbour) as lrint would, without
  // the library call that dominated finding and snapping. The whole number converts
  // exactly through double, which spares the x87 rounding-mode switch of a direct cast.
  static_assert(std::numeric_limits<Real>::digits == 64, "the shift needs the 64-bit mantissa");
  constexpr Real shift = 0x1.8p63L;
  const Real whole = (v + shift) - shift;
  return static_cast<int32_t>(static_cast<double>(whole));
}

}  // namespace

int32_t Round(Real v) {
  return RoundWithin<std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()>(v);
}

int32_t ScreenCoord(Real v) { return RoundWithin<-ScreenLimit, ScreenLimit>(v); }

void TEPoint::MoveTo(Real x, Real y) {
  X = BoundedCoordinate(x);
  Y = BoundedCoordinate(y);
}

void TEPoint::TurnTo(Real cx, Real cy, Real angle) {
  const Real d = PointDistance(cx, cy, X, Y);
  const Real phi = DirAngle(cx, cy, X, Y);
  MoveTo(cx + d * std::cos(phi + angle), cy - d * std::sin(phi + angle));
}

void TEPoint::ScaleTo(Real cx, Real cy, Real factor) { MoveTo(cx + factor * (X - cx), cy + factor * (Y - cy)); }

void TEPoint::ForceToLine(const TEPoint& p, int32_t& x, int32_t& y) const {
  const Real dx = p.X - X;
  const Real dy = p.Y - Y;
  if (dx == 0 && dy == 0) return;
  if (std::fabs(dy) >= std::fabs(dx))
    x = Round(X + dx * (y - Y) / dy);
  else
    y = Round(Y + dy * (x - X) / dx);
}

Real TEPoint::Distance(const TEPoint& p) const { return PointDistance(X, Y, p.X, p.Y); }

Real TEPoint::Angle(const TEPoint& p) const { return DirAngle(X, Y, p.X, p.Y); }

TScreenPoint TEPoint::ScreenPt() const { return {ScreenCoord(X), ScreenCoord(Y)}; }

std::unique_ptr<TEPoint> TEPoint::Copy() const { return std::make_unique<TEPoint>(X, Y); }

void TEPoint::Draw() const {
  if (!Settings.Style.PunkteAnzeigen || !DrawCanvas) return;
  const TScreenPoint p = ScreenPt();
  DrawCanvas->Rectangle(p.x - 1, p.y - 1, p.x + 2, p.y + 2);
}

Real PointDistance(Real x1, Real y1, Real x2, Real y2) {
  const Real dx = x1 - x2;
  const Real dy = y1 - y2;
  return std::sqrt(dx * dx + dy * dy);
}

Real DirAngle(Real x1, Real y1, Real x2, Real y2) {
  const Real dx = x2 - x1;
  const Real up = y1 - y2;
  if (dx != 0) {
    Real a = std::atan(up / dx);
    if (dx < 0) a += Pi;
    return a;
  }
  if (up > 0) return Pi / 2;
  if (up < 0) return 3 * Pi / 2;
  return 0;
}

Real YAxisAngle(Real x1, Real y1, Real x2, Real y2) {
  const Real dx = x2 - x1;
  const Real dy = y2 - y1;
  if (dx != 0) {
    Real a = std::atan(dy / dx) + Pi / 2;
    if (dx < 0) a += Pi;
    return a;
  }
  return dy > 0 ? Pi : 0;
}

Real YAxisAngleDeg(Real x1, Real y1, Real x2, Real y2) {
  return YAxisAngle(x1, y1, x2, y2) * 180 * 0.31830988618379067154L;
}

TRealPoint MidPoint(const TEPoint& a, const TEPoint& b) {
  return {(a.X + b.X) * 0.5L, (a.Y + b.Y) * 0.5L};
}

TScreenPoint ScreenMidPoint(const TEPoint& a, const TEPoint& b) {
  const TRealPoint m = MidPoint(a, b);
  return {ScreenCoord(m.X), ScreenCoord(m.Y)};
}

TRealPoint QuarterPoint(const TEPoint& a, const TEPoint& b, Real s) {
  return {a.X + s * (b.Y - a.Y), a.Y - s * (b.X - a.X)};
}

std::string RatioText(Real r) {
  Real sum = 0;
  for (int n = 1; n <= 21; ++n) {
    sum += r;  // repeated addition, as the classic tables were built
    Real whole = sum;
    if (SnapToInteger(whole)) return FixedText(whole, 0) + ":" + std::to_string(n);
  }
  return DecimalRatioText(r);
}

std::string DecimalRatioText(Real r) {
  if (r >= 1) return FixedText(r, 2) + ":1";
  return "1:" + FixedText(1 / r, 2);
}

namespace {

// The five classes of column spacing by spacing per diameter (a = 1/r), with the canonical
// spacings in brackets.
const char* ColumnStyleClass(Real a) {
  if (a < 1.75L) return "pyknostylos (1:1½)";
  if (a < 2.125L) return "systylos (1:2)";
  if (a < 2.625L) return "eustylos (1:2¼)";
  if (a < 3.25L) return "diastylos (1:3)";
  return "aräostylos (1:3½ - 1:4)";
}

}  // namespace

std::string ColumnStyleText(Real r) {
  if (!(r > 0) || !std::isfinite(r)) return ColumnStyleUndefined;
  const Real a = 1 / r;
  bool exact = false;
  for (Real canon : {1.5L, 2.0L, 2.25L, 3.0L, 3.5L, 4.0L})
    if (std::fabs(a - canon) < Settings.Grenzwert) exact = true;
  return std::string(exact ? "= " : "~ ") + ColumnStyleClass(a);
}

std::string ColumnStyleName(Real r) {
  if (!(r > 0) || !std::isfinite(r)) return ColumnStyleUndefined;
  const std::string cls = ColumnStyleClass(1 / r);
  return cls.substr(0, cls.find(' '));
}
