/*
 * Tests for the plane geometry helpers: the two angle conventions, turning, scaling, quarter
 * points, rounding to screen pixels, snapping a mouse position onto a line, ratio and column-class
 * texts, and the point mark. Each test runs on the DefaultSettingsTest fixture, and some change
 * the global Settings or SnapTolerance to show that the helpers read the live values. Drawing goes
 * through a recording canvas that MeasureGlobalsGuard installs, so the test can inspect each call
 * made.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/settings.h"
#include "tests/drawing/default_settings.h"
#include "drawing/geometry.h"
#include "drawing/measureglobals.h"
#include "drawing/recordingcanvas.h"

namespace {

// Kept at long double precision so the radian cases match to within 1e-15.
constexpr Real Pi = std::numbers::pi_v<long double>;

class Geometry : public DefaultSettingsTest {};

// DirAngle counts counter-clockwise from +x with y pointing down, so up, (0, -1), is pi/2.
// YAxisAngleDeg counts clockwise in degrees from up, so right, (1, 0), is 90.
struct AngleCase {
  Real x, y;
  Real dir;  // DirAngle from (0, 0), radians
  Real deg;  // YAxisAngleDeg from (0, 0)
};

TEST_F(Geometry, AnglesInBothConventions) {
  const AngleCase cases[] = {
      {1, 0, 0, 90},
      {0, -1, Pi / 2, 0},
      {-1, 0, Pi, 270},
      {0, 1, 3 * Pi / 2, 180},
      {0, 0, 0, 0},
      {-1, -1, 3 * Pi / 4, 315},
      {1, -1, Pi / 4, 45},
      {1, 1, -Pi / 4, 135},  // DirAngle's range reaches below 0
  };
  for (const AngleCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "to (" << double(c.x) << ", " << double(c.y) << ")");
    EXPECT_NEAR(double(DirAngle(0, 0, c.x, c.y)), double(c.dir), 1e-15);
    EXPECT_NEAR(double(YAxisAngleDeg(0, 0, c.x, c.y)), double(c.deg), 1e-12);
    // TEPoint::Angle must agree with DirAngle in every case.
    EXPECT_NEAR(double(TEPoint(0, 0).Angle(TEPoint(c.x, c.y))), double(c.dir), 1e-15);
  }
}

TEST_F(Geometry, TurnToIsCounterClockwiseOnScreenAndZeroLeavesPoints) {
  for (TEPoint p : {TEPoint(0, -5), TEPoint(5, 0), TEPoint(0, 5), TEPoint(0, 0), TEPoint(-3, 7)}) {
    const TEPoint before = p;
    p.TurnTo(0, 0, 0);
    EXPECT_NEAR(double(p.X), double(before.X), 1e-15);
    EXPECT_NEAR(double(p.Y), double(before.Y), 1e-15);
  }
  TEPoint p(5, 0);
  // Turning (5, 0) by pi/2 about the origin gives (0, -5), which is above the centre on screen.
  p.TurnTo(0, 0, Pi / 2);
  EXPECT_NEAR(double(p.X), 0, 1e-15);
  EXPECT_NEAR(double(p.Y), -5, 1e-15);
  TEPoint q(12, 10);  // about a centre other than the origin
  q.TurnTo(10, 10, Pi);
  EXPECT_NEAR(double(q.X), 8, 1e-15);
  EXPECT_NEAR(double(q.Y), 10, 1e-15);
}

TEST_F(Geometry, ScaleToAndQuarterPoint) {
  TEPoint p(14, 2);
  // A factor of 0.5 moves the point halfway to (10, 4): (14, 2) becomes (12, 3).
  p.ScaleTo(10, 4, 0.5);
  EXPECT_EQ(double(p.X), 12);
  EXPECT_EQ(double(p.Y), 3);
  // A way pointing right: +1 gives the point straight above the start, -1 below.
  const TRealPoint up = QuarterPoint(TEPoint(3, 4), TEPoint(13, 4), 1);
  const TRealPoint down = QuarterPoint(TEPoint(3, 4), TEPoint(13, 4), -1);
  EXPECT_EQ(double(up.X), 3);
  EXPECT_EQ(double(up.Y), -6);
  EXPECT_EQ(double(down.X), 3);
  EXPECT_EQ(double(down.Y), 14);
}

TEST_F(Geometry, RoundingSendsHalvesToEven) {
  // 2.5 rounds to 2 and 3.5 to 4; the midpoint (2.5, 3.5) below rounds the same way.
  EXPECT_EQ(TEPoint(2.5, 3.5).ScreenPt(), (TScreenPoint{2, 4}));
  EXPECT_EQ(TEPoint(-2.5, -0.5).ScreenPt(), (TScreenPoint{-2, 0}));
  EXPECT_EQ(ScreenMidPoint(TEPoint(0, 0), TEPoint(5, 7)), (TScreenPoint{2, 4}));
  EXPECT_EQ(Round(1e12L), INT32_MAX);  // far off the screen: clamped, not undefined
  EXPECT_EQ(Round(NAN), 0);
}

TEST_F(Geometry, ForceToLineKeepsTheMouseCoordinateOfTheLinesMainDirection) {
  struct Case {
    TEPoint a, b;
    int32_t x, y, wantX, wantY;
  } cases[] = {
      {{0, 0}, {10, 2}, 5, 9, 5, 1},      // flat: X stays
      {{0, 0}, {2, 10}, 9, 5, 1, 5},      // steep: Y stays
      {{0, 0}, {10, 10}, 3, 8, 8, 8},     // 45 degrees counts as steep
      {{4, 4}, {4, 4}, 9, 1, 9, 1},       // coinciding points: unchanged
      {{0, 0}, {-10, 5}, 4, 0, 4, -2},    // rounding of -2
  };
  // The other coordinate is read off the line. For (0, 0)-(10, 2) at x = 5 this gives y = 1, and
  // for (-10, 5) at x = 4 it gives y = -2.
  for (const Case& c : cases) {
    int32_t x = c.x, y = c.y;
    c.a.ForceToLine(c.b, x, y);
    EXPECT_EQ(x, c.wantX);
    EXPECT_EQ(y, c.wantY);
  }
}

TEST_F(Geometry, RatioTexts) {
  const std::pair<Real, const char*> cases[] = {
      {1.5L, "3:2"}, {0.75L, "3:4"}, {2, "2:1"}, {1, "1:1"}, {Pi, "22:7"},
      {std::sqrt(2.0L), "1.41:1"}, {1 / std::sqrt(2.0L), "1:1.41"}, {0, "0:1"},
      {1.0L / 21, "1:21"}, {1.0L / 22, "1:22.00"},  // N goes up to 21 only
  };
  // pi lies within the default tolerance of 22:7; ratios below 1 put the 1 first.
  for (const auto& [r, want] : cases) EXPECT_EQ(RatioText(r), want) << double(r);
  EXPECT_EQ(DecimalRatioText(std::sqrt(2.0L)), "1.41:1");
  EXPECT_EQ(DecimalRatioText(0.25L), "1:4.00");
}

TEST_F(Geometry, RatioTextFollowsTheTolerance) {
  SnapTolerance = 0.001L;  // pi is no longer 22:7
  EXPECT_EQ(RatioText(Pi), "3.14:1");
}

TEST_F(Geometry, ColumnClasses) {
  const std::pair<Real, const char*> cases[] = {
      {0.5L, "= systylos (1:2)"},
      {0.4L, "~ eustylos (1:2¼)"},
      {0.25L, "= aräostylos (1:3½ - 1:4)"},
      {1 / 1.5L, "= pyknostylos (1:1½)"},
      {1 / 1.75L, "~ systylos (1:2)"},       // a bound belongs to the wider class
      {1 / 2.25L, "= eustylos (1:2¼)"},
      {1 / 3.0L, "= diastylos (1:3)"},
      {1 / 3.25L, "~ aräostylos (1:3½ - 1:4)"},
      {1 / 3.5L, "= aräostylos (1:3½ - 1:4)"},
      {2, "~ pyknostylos (1:1½)"},
      {0, "unbestimmt"},                     // no diameter or no spacing: no class
      {-1, "unbestimmt"},
  };
  // The ratio r reads as 1:(1/r), so 0.25 is 1:4. An exact class value gets "=" and a near one
  // gets "~".
  for (const auto& [r, want] : cases) EXPECT_EQ(ColumnStyleText(r), want) << double(r);
  Settings.Grenzwert = 0.2L;  // the prefix follows the live setting
  // With the limit raised to 0.2, 1:2.9 counts as an exact diastylos.
  EXPECT_EQ(ColumnStyleText(1 / 2.9L), "= diastylos (1:3)");
}

TEST_F(Geometry, PointMarkIsThreePixelsSquareAndFollowsTheLiveSetting) {
  TRecordingCanvas canvas;
  MeasureGlobalsGuard guard(&canvas, 1);
  TEPoint(10.4, 20.6).Draw();
  ASSERT_EQ(canvas.Calls.size(), 1u);
  EXPECT_EQ(canvas.Calls[0].Op, TCanvasOp::Rectangle);
  // (10.4, 20.6) rounds to (10, 21), and the mark runs from one pixel before it to two after:
  // 9..12 and 20..23.
  EXPECT_EQ(canvas.Calls[0].Points, (std::vector<TScreenPoint>{{9, 20}, {12, 23}}));
  Settings.Style.PunkteAnzeigen = false;
  TEPoint(1, 1).Draw();
  // With point display off, Draw records nothing.
  EXPECT_EQ(canvas.Calls.size(), 1u);
}

}  // namespace
