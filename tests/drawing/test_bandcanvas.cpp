#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <tuple>

#include "drawing/bandcanvas.h"
#include "drawing/classtable.h"
#include "drawing/measureglobals.h"
#include "drawing/objlist.h"
#include "tests/drawing/default_settings.h"

namespace {

// A shape as plain values, so that sets of them compare.
using ShapeKey = std::tuple<int, std::vector<std::pair<int, int>>, std::string, uint32_t>;
ShapeKey KeyOf(const TCanvasCall& c) {
  std::vector<std::pair<int, int>> points;
  for (const TScreenPoint& p : c.Points) points.emplace_back(p.x, p.y);
  return {static_cast<int>(c.Op), points, c.Text, c.Pen.Color};
}
std::vector<ShapeKey> Keys(const TBandCanvas& band) {
  std::vector<ShapeKey> keys;
  for (const TCanvasCall& c : band.Shapes()) keys.push_back(KeyOf(c));
  std::sort(keys.begin(), keys.end());
  return keys;
}

class BandCanvas : public DefaultSettingsTest {};

TEST_F(BandCanvas, TheSameCallAgainErasesAnyOtherStands) {
  const auto line = [](TDrawCanvas& c) { c.Line({10, 10}, {90, 40}); };
  const struct {
    const char* what;
    void (*second)(TDrawCanvas&);
    size_t left;
  } cases[] = {
      {"same line", [](TDrawCanvas& c) { c.Line({10, 10}, {90, 40}); }, 0},
      {"other end", [](TDrawCanvas& c) { c.Line({10, 10}, {90, 41}); }, 2},
      {"other colour",
       [](TDrawCanvas& c) {
         c.Pen.Color = 0x00FF00;
         c.Line({10, 10}, {90, 40});
       },
       2},
      {"same line, other font and brush",
       [](TDrawCanvas& c) {
         c.Font.Height = 30;
         c.Brush.Style = TBrushStyle::BDiagonal;
         c.Line({10, 10}, {90, 40});
       },
       0},
      {"a polygon on the same points", [](TDrawCanvas& c) { c.Polygon({{10, 10}, {90, 40}}); }, 2},
      {"a rectangle of the same box", [](TDrawCanvas& c) { c.Rectangle(10, 10, 90, 40); }, 2},
  };
  for (const auto& c : cases) {
    TBandCanvas band;
    band.Pen.Color = 0x0000FF;
    line(band);
    c.second(band);
    EXPECT_EQ(band.Shapes().size(), c.left) << c.what;
  }
  // Three times drawn is once drawn; a line without length is none.
  TBandCanvas band;
  for (int i = 0; i < 3; ++i) line(band);
  ASSERT_EQ(band.Shapes().size(), 1u);
  EXPECT_EQ(band.Shapes()[0].Points, (std::vector<TScreenPoint>{{10, 10}, {90, 40}}));
  band.Line({5, 5}, {5, 5});
  EXPECT_EQ(band.Shapes().size(), 1u);
  band.Clear();
  EXPECT_TRUE(band.Empty());
  line(band);
  EXPECT_EQ(band.Shapes().size(), 1u);  // nothing of before the clear erases it
}

// One of forty shapes in three colours.
void DrawShape(TDrawCanvas& c, int n) {
  c.Pen.Color = static_cast<TColor>(n % 3);
  switch (n % 4) {
    case 0: c.Line({n, 0}, {0, n + 1}); break;
    case 1: c.Ellipse(n, n, n + 10, n + 10); break;
    case 2: c.Arc(0, 0, 20, 20, {n, 0}, {0, n}); break;
    default: c.Polygon({{n, 1}, {n, 9}, {1, n}}); break;
  }
}

// Shapes drawn and erased in any order leave exactly those drawn an odd number of times.
TEST_F(BandCanvas, AnyOrderOfDrawingLeavesTheOddOnes) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> pick(0, 39);
  TBandCanvas band;
  TRecordingCanvas all;
  for (int step = 0; step < 5000; ++step) {
    const int n = pick(random);
    DrawShape(band, n);
    DrawShape(all, n);
    if (step % 500 != 0) continue;
    std::map<ShapeKey, int> times;
    for (const TCanvasCall& c : all.Calls) ++times[KeyOf(c)];
    std::vector<ShapeKey> odd;
    for (const auto& [key, count] : times)
      if (count % 2 != 0) odd.push_back(key);
    ASSERT_EQ(Keys(band), odd) << "after step " << step;
  }
}

// What the figures draw while they are in hand: the band holds the latest picture of each,
// however long the drag. Marked figures on the move leave their picture where the move began
// (as inverted pixels would) and the one where they are: no more, however many steps.
TEST_F(BandCanvas, HoldsWhatIsInHandAndNoMore) {
  TBandCanvas band;
  MeasureGlobalsGuard globals(&band, 1);
  TObjList list;
  list.NewKind = KindLine;
  list.Click(10, 10);
  for (int x = 20; x < 200; x += 7) list.Drag(x, 50);
  std::vector<ShapeKey> lines;
  for (const TCanvasCall& c : band.Shapes())
    if (c.Op == TCanvasOp::Line) lines.push_back(KeyOf(c));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(std::get<1>(lines[0]), (std::vector<std::pair<int, int>>{{10, 10}, {195, 50}}));
  list.Click(195, 50);

  std::mt19937 random(5);
  std::uniform_int_distribution<int> at(0, 3000);
  for (int i = 0; i < 1000; ++i) {
    list.Click(at(random), at(random));
    list.Click(at(random), at(random));
  }
  band.Clear();
  list.HighlightAll(true);
  TRecordingCanvas picture;
  DrawCanvas = &picture;
  list.Draw();
  DrawCanvas = &band;
  const size_t shapes = picture.Calls.size() - picture.Of(TCanvasOp::Text).size();  // no labels in hand
  list.FuncState = StateMoveChosen;
  list.StartFunc(500, 500);
  for (int step = 1; step <= 50; ++step) {
    list.Drag(500 + step, 500 + step % 5);
    // Both pictures and the lead line with its two point marks, less what the pictures
    // share (a point mark at half a pixel may round to the same place after a step of one).
    ASSERT_LE(band.Shapes().size(), 2 * shapes + 3) << "step " << step;
    ASSERT_GE(band.Shapes().size(), 2 * shapes * 9 / 10) << "step " << step;
  }
}

}  // namespace
