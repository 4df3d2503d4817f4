#include <gtest/gtest.h>

#include <cmath>

#include "drawing/compound.h"
#include "drawing/figures.h"
#include "tests/drawing/figurelist_fixture.h"

namespace {

class Compounds : public FigureListTest {
 protected:
  // A complete line made by two clicks of its own.
  static std::unique_ptr<TDrawObject> Line(int x0, int y0, int x1, int y1, const std::string& name) {
    auto f = std::make_unique<TLine>();
    f->Name = name;
    f->Click(x0, y0);
    f->Click(x1, y1);
    return f;
  }

  template <class... Members>
  TCompound* CompoundOf(Members... members) {
    auto* c = AsCompound(list.NewObj(KindCompound));
    (c->Add(std::move(members)), ...);
    c->SetStatus(-1);
    return c;
  }
};

TEST_F(Compounds, IntercolumniationForcesTheSpacingOntoTheDiameterAndAddsTheSecondColumn) {
  list.NewKind = KindInterCol;
  EXPECT_TRUE(list.Click(0, 0));
  EXPECT_EQ(prompts.back(), "Säulendurchmesser");
  list.Drag(40, 0);
  EXPECT_TRUE(list.Click(40, 0));
  EXPECT_EQ(prompts.back(), "Säulenabstand");
  list.Drag(120, 7);
  canvas.Clear();
  EXPECT_FALSE(list.Click(120, 7));

  auto* ic = dynamic_cast<TInterCol*>(list.Obj);
  ASSERT_NE(ic, nullptr);
  ASSERT_EQ(ic->MemberCount(), 3);
  EXPECT_TRUE(ic->Complete());
  EXPECT_EQ(prompts.back(), "");
  const TDrawObject& spacing = *ic->Member(1);
  EXPECT_EQ(spacing.Pt(0), (TScreenPoint{40, 0}));
  EXPECT_EQ(spacing.Pt(1), (TScreenPoint{120, 0}));  // forced onto the diameter line
  EXPECT_EQ(ic->Member(2)->ClassName(), "TCircle");
  EXPECT_EQ(ic->Member(2)->Pt(0), (TScreenPoint{140, 0}));
  EXPECT_EQ(ic->Member(2)->Pt(2), (TScreenPoint{120, 0}));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(ic->Member(i)->Complete()) << i;
  EXPECT_EQ(ic->PropertiesText,
            "Interkolumnium 1\r\nSäulen-Durchmesser:\t40.00\r\nSäulen-Abstand:\t\t80.00\r\n"
            "Verhältnis:\t1:2\r\n= systylos (1:2)");
  // The last click draws the finished members in copy mode: two columns and the spacing.
  const auto ellipses = canvas.Of(TCanvasOp::Ellipse);
  ASSERT_GE(ellipses.size(), 2u);
  EXPECT_EQ(ellipses.back().Pen.Mode, TPenMode::Copy);
}

TEST_F(Compounds, RatioOfTwoLinesAndTheAngleBetweenThem) {
  struct Case {
    int bx, by;
    const char* angle;
  };
  for (const Case& c : {Case{-100, -100, "90.00°"}, Case{100, -100, "270.00°"}}) {
    TObjList own;
    own.NewKind = KindRatio;
    own.Click(0, 0);
    EXPECT_EQ(prompts.back(), "Erste Strecke");
    own.Drag(0, -100);
    own.Click(0, -100);
    EXPECT_EQ(prompts.back(), "Zweite Strecke");
    own.Drag(c.bx, c.by);
    EXPECT_FALSE(own.Click(c.bx + 30, c.by + 30));  // the last click only ends the figure

    auto* ratio = dynamic_cast<TRatio*>(own.Obj);
    ASSERT_NE(ratio, nullptr);
    ASSERT_EQ(ratio->MemberCount(), 2);
    const TDrawObject& b = *ratio->Member(1);
    EXPECT_EQ(b.PointCount(), 2);  // complete but not finished
    EXPECT_TRUE(b.Complete());
    EXPECT_EQ(b.Pt(0), (TScreenPoint{0, -100}));
    EXPECT_EQ(b.Pt(1), (TScreenPoint{c.bx, c.by}));
    EXPECT_EQ(ratio->PropertiesText, std::string("Ratio 1\r\nStrecke A:\t100.00\r\nStrecke B:\t100.00\r\n"
                                                 "Verhältnis:\t1:1\r\nÖffnungswinkel:\t") +
                                         c.angle);
  }
}

TEST_F(Compounds, CompoundActsThroughItsMembers) {
  TCompound* c = CompoundOf(Line(0, 0, 100, 0, "Strecke 1"), Line(0, 10, 0, 150, "Strecke 2"),
                             Line(300, 300, 400, 300, "Strecke 3"));
  EXPECT_EQ(c->Properties(), "Verbund 1\r\nZahl der Elemente: 3");
  EXPECT_TRUE(c->Points.empty());

  // Finding and snapping go by the members' points; the first member that snaps wins.
  EXPECT_NEAR(static_cast<double>(c->MinDist(3, 14)), 5.0, 1e-12);
  int x = 2, y = 6;  // (0, 10) of the second member is nearer, but the first snaps first
  EXPECT_TRUE(c->Snap(x, y));
  EXPECT_EQ((TScreenPoint{x, y}), (TScreenPoint{0, 0}));
  EXPECT_EQ(c->StatusPt(1), (TScreenPoint{400, 300}));  // the member made last
  EXPECT_EQ(c->StatusPt(7), (TScreenPoint{0, 0}));

  // Marking one member marks the compound; marking the compound marks every member.
  c->Member(1)->SetHighlight(true);
  EXPECT_TRUE(c->Highlighted());
  c->SetHighlight(false);
  EXPECT_FALSE(c->Highlighted());
  c->SetHighlight(true);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(c->Member(i)->Highlighted());

  // Status reaches the members, and so does every geometric operation.
  c->SetStatus(221);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(c->Member(i)->Status, 221);
  c->SetStatus(-1);
  c->Move(10, -5);
  EXPECT_EQ(c->Member(2)->Pt(1), (TScreenPoint{410, 295}));
  c->Scale(0, 0, 2);
  EXPECT_EQ(c->Member(0)->Pt(1), (TScreenPoint{220, -10}));
  c->Turn(0, 0, std::acos(-1.0L));
  EXPECT_EQ(c->Member(0)->Pt(1), (TScreenPoint{-220, 10}));

  // It draws its members and nothing of its own.
  canvas.Clear();
  c->Draw();
  EXPECT_EQ(canvas.Of(TCanvasOp::Line).size(), 3u);
  EXPECT_EQ(canvas.Of(TCanvasOp::Line)[0].Pen.Color, Settings.Markierungsfarbe);
}

TEST_F(Compounds, EmptyCompoundHasNoPointAndIsNeverFound) {
  TCompound* c = CompoundOf();
  EXPECT_EQ(c->StatusPt(0), (TScreenPoint{0, 0}));
  EXPECT_EQ(c->MinDist(0, 0), 1000);
  EXPECT_FALSE(c->Highlighted());
  EXPECT_EQ(c->Properties(), "Verbund 1\r\nZahl der Elemente: 0");
}

TEST_F(Compounds, CopyCopiesEveryMemberUnderNewNames) {
  TCompound* c = CompoundOf(Line(0, 0, 10, 0, "Strecke 1"), Line(5, 5, 5, 25, "Strecke 2"));
  c->SetHighlight(true);
  std::unique_ptr<TDrawObject> copy = c->Copy();
  auto* cc = dynamic_cast<TCompound*>(copy.get());
  ASSERT_NE(cc, nullptr);
  EXPECT_EQ(cc->ClassName(), "TCompound");
  EXPECT_EQ(cc->Name, "Verbund 1 (Kopie)");
  ASSERT_EQ(cc->MemberCount(), 2);
  EXPECT_EQ(cc->Member(0)->Name, "Strecke 1 (Kopie)");
  EXPECT_EQ(cc->Member(1)->Name, "Strecke 2 (Kopie)");
  EXPECT_FALSE(cc->Highlighted());
  EXPECT_EQ(cc->Status, -1);
  // Independent members: moving the copy leaves the original in place.
  cc->Move(100, 0);
  EXPECT_EQ(c->Member(0)->Pt(0), (TScreenPoint{0, 0}));
  EXPECT_EQ(cc->Member(0)->Pt(0), (TScreenPoint{100, 0}));

  // A copied intercolumniation is an intercolumniation again.
  EXPECT_EQ(TInterCol().Copy()->ClassName(), "TInterCol");
}

TEST_F(Compounds, SwallowTakesOverTheMembersInOrder) {
  TCompound* a = CompoundOf(Line(0, 0, 10, 0, "A1"));
  auto b = std::make_unique<TCompound>();
  b->Add(Line(0, 0, 10, 0, "B1"));
  b->Add(Line(0, 0, 10, 0, "B2"));
  a->Swallow(std::move(b));
  ASSERT_EQ(a->MemberCount(), 3);
  EXPECT_EQ(a->Member(1)->Name, "B1");
  EXPECT_EQ(a->Member(2)->Name, "B2");
}

TEST_F(Compounds, ReadyMadeIgnoresClicksAndMoves) {
  list.NewObj(-1, "TReady");
  auto* ready = AsCompound(list.Obj);
  ready->Add(Line(0, 0, 10, 0, "Strecke 1"));
  ready->SetStatus(-1);
  canvas.Clear();
  ready->Click(50, 50);
  ready->Drag(60, 60);
  EXPECT_EQ(ready->Status, -1);
  EXPECT_EQ(ready->MemberCount(), 1);
  EXPECT_TRUE(canvas.Calls.empty());
}

// The list's redraw makes a figure ready before its last click; its text must come out
// of what it has.
TEST_F(Compounds, MadeReadyEarlyDescribesWhatItHas) {
  list.NewKind = KindInterCol;
  list.Click(0, 0);
  list.NewObj(KindRatio);
  list.Click(10, 10);
  list.ResetList();
  EXPECT_EQ(list.ObjNr(0)->PropertiesText,
            "Interkolumnium 1\r\nSäulen-Durchmesser:\t0.00\r\nSäulen-Abstand:\t\t0.00\r\n"
            "Verhältnis:\t0:1\r\n" + std::string(ColumnStyleUndefined));
  EXPECT_EQ(list.ObjNr(1)->PropertiesText,
            "Ratio 2\r\nStrecke A:\t0.00\r\nStrecke B:\t0.00\r\nVerhältnis:\t0:1\r\nÖffnungswinkel:\t0.00°");
  // Clicks after that start new figures instead of reaching the ready ones.
  list.Click(5, 5);
  EXPECT_EQ(list.Count(), 3);
}

TEST_F(Compounds, ZeroSpacingGivesRatioZero) {
  list.NewKind = KindInterCol;
  list.Click(0, 0);
  list.Click(40, 0);
  list.Click(40, 0);  // the spacing never left the column's edge
  EXPECT_NE(list.Obj->PropertiesText.find("Säulen-Abstand:\t\t0.00\r\nVerhältnis:\t0:1\r\n"), std::string::npos);
}

// Lengths are shown in the calibration's unit, on the picture and in the properties;
// angles, ratios and counts have none.
TEST_F(Compounds, LengthsCarryTheUnitAndNothingElseDoes) {
  PixelFactor = 0.5L;
  PixelUnit = "Fuß";
  struct Case {
    int kind;
    std::vector<TScreenPoint> clicks;
    std::string properties;
    std::vector<std::string> labels;  // drawn after the last click
  };
  const Case cases[] = {
      {KindLine, {{0, 0}, {0, -100}}, "Länge :\t50.00 Fuß\r\nWinkel zur Y-Achse: 0.00°", {"50.00 Fuß"}},
      {KindCircle, {{0, 0}, {100, 0}}, "Radius : 25.00 Fuß", {"50.00 Fuß"}},
      {KindReck, {{0, 0}, {100, 0}, {0, -50}},
       "Proportion:\t2:1\r\nGrundlinie:\t50.00 Fuß\r\nHöhe:\t\t25.00 Fuß\r\nLänge der Diagonale:\t55.90 Fuß\r\n"
       "Winkel zur Y-Achse:\t90.00°",
       {"50.00 Fuß", "25.00 Fuß", "2:1"}},
      {KindArc, {{0, 0}, {100, 0}, {0, -100}},
       "Radius:\t\t50.00 Fuß\r\nSehnenlänge:\t70.71 Fuß\r\nBogenlänge:\t78.54 Fuß\r\nÖffnungswinkel:\t90.00°",
       {"70.71 Fuß"}},
      {KindRatio, {{0, 0}, {0, -100}, {-50, -100}},
       "Strecke A:\t50.00 Fuß\r\nStrecke B:\t25.00 Fuß\r\nVerhältnis:\t2:1\r\nÖffnungswinkel:\t90.00°",
       {"50.00 Fuß", "25.00 Fuß"}},
      {KindInterCol, {{0, 0}, {40, 0}, {120, 0}},
       "Säulen-Durchmesser:\t20.00 Fuß\r\nSäulen-Abstand:\t\t40.00 Fuß\r\nVerhältnis:\t1:2\r\n= systylos (1:2)",
       {"20.00 Fuß", "40.00 Fuß", "20.00 Fuß"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    list.NewKind = static_cast<uint8_t>(c.kind);
    for (size_t i = 0; i < c.clicks.size(); ++i) {
      list.Drag(c.clicks[i].x, c.clicks[i].y);
      if (i + 1 == c.clicks.size()) canvas.Clear();
      list.Click(c.clicks[i].x, c.clicks[i].y);
    }
    ASSERT_TRUE(list.Obj->Complete());
    EXPECT_EQ(list.Obj->PropertiesText, list.Obj->Name + "\r\n" + c.properties);
    EXPECT_EQ(canvas.Texts(), c.labels);
  }
  // Without a unit name the numbers stand alone.
  PixelUnit.clear();
  const TDrawObject* line = AddLine(0, 0, 0, -100);
  EXPECT_EQ(line->PropertiesText, line->Name + "\r\nLänge :\t50.00\r\nWinkel zur Y-Achse: 0.00°");
  EXPECT_EQ(canvas.Texts().back(), "50.00");
}

}  // namespace
