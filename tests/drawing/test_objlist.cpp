/*
 * Tests for TObjList, the list that creates, holds and edits drawing figures. They run on
 * FigureListTest's list with its recording canvas and prompts; the ObjList fixture only adds a
 * reader of the figures' names in order. Each test drives the list through its public calls:
 * creating figures or clicking them into being, walking, finding, deleting, moving figures between
 * places, snapping, copying and joining. Last come the move, turn and scale runs, which go through
 * StartFunc, DoFunc, Drag and Endfunc. A Status of -1 marks a complete figure, so after every run
 * the tests check that all figures are back at -1 and the list is idle.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "drawing/compound.h"
#include "drawing/figures.h"
#include "tests/drawing/figurelist_fixture.h"

namespace {

class ObjList : public FigureListTest {
 protected:
  // Names in list order, read through ObjNr, so a test can compare the whole order after figures
  // are taken, inserted or deleted.
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(list.ObjNr(i)->Name);
    return out;
  }
};

TEST_F(ObjList, NewObjByKindAndByName) {
  // One row per NewObj call: the kind and name passed, the class and figure name expected (or
  // none), and the NewKind the list ends with.
  struct Case {
    int kind;
    std::string name;
    const char* className;  // nullptr: nothing is made
    const char* figureName;
    int newKind;
  };
  // Kinds 0 to 7 each make their own class, and kinds above 7 (8, 200) fall to TCompound. A
  // non-empty name with a kind makes a compound with that name. Kind -1 looks the name up as an
  // exact class name, so "tcircle" and unknown names make nothing. In every made case NewKind
  // becomes the kind of the class actually made.
  const Case cases[] = {
      {0, "", "TLine", "Strecke 1", 0},          {1, "", "TReck", "Rechteck 1", 1},
      {2, "", "TSquare", "Quadrat 1", 2},        {3, "", "TCircle", "Kreis 1", 3},
      {4, "", "TArc", "Bogen 1", 4},             {5, "", "TRatio", "Ratio 1", 5},
      {6, "", "TInterCol", "Interkolumnium 1", 6}, {7, "", "TCompound", "Verbund 1", 7},
      {8, "", "TCompound", "Verbund 1", 7},      {200, "", "TCompound", "Verbund 1", 7},
      {3, "Mein", "TCompound", "Mein", 7},      {-1, "TCircle", "TCircle", "TCircle", 3},
      {-1, "TCompound", "TCompound", "TCompound", 7}, {-1, "TReady", "TReady", "TReady", 8},
      {-1, "", nullptr, nullptr, 4},            {-1, "tcircle", nullptr, nullptr, 4},
      {-1, "TKreis", nullptr, nullptr, 4},      {-2, "", nullptr, nullptr, 4},
  };
  for (const Case& c : cases) {
    TObjList l;
    // Preset to 4 so that the rows making nothing show NewKind is left untouched by a failed call.
    l.NewKind = 4;
    TDrawObject* f = l.NewObj(c.kind, c.name);
    SCOPED_TRACE(std::to_string(c.kind) + " '" + c.name + "'");
    if (!c.className) {
      EXPECT_EQ(f, nullptr);
      EXPECT_EQ(l.Count(), 0);
    } else {
      ASSERT_NE(f, nullptr);
      EXPECT_EQ(f->ClassName(), c.className);
      EXPECT_EQ(f->Name, c.figureName);
      // The new figure becomes the one in hand.
      EXPECT_EQ(l.Obj, f);
      EXPECT_EQ(l.Count(), 1);
    }
    EXPECT_EQ(l.NewKind, c.newKind);
  }
  // The count in a name is the list's count after appending.
  list.NewObj(KindLine);
  // Two lines come first, so the circle is the third figure appended: "Kreis 3".
  list.NewObj(KindLine);
  EXPECT_EQ(list.NewObj(KindCircle)->Name, "Kreis 3");
}

TEST_F(ObjList, ClicksBuildFiguresOneAfterAnother) {
  // With nothing being built, a click appends a figure of NewKind, whose fixture default makes a
  // line, and answers true while it is still building.
  EXPECT_TRUE(list.Click(0, 0));
  EXPECT_EQ(list.FuncState, StateBuilding);
  EXPECT_TRUE(list.Dragging());
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Obj->Name, "Strecke 1");
  list.Drag(30, 40);
  EXPECT_EQ(list.Obj->Pt(1), (TScreenPoint{30, 40}));
  // The second click puts the end point and completes the line, so Click answers false and the
  // list goes idle.
  EXPECT_FALSE(list.Click(30, 40));
  EXPECT_EQ(list.FuncState, StateIdle);
  EXPECT_FALSE(list.Dragging());
  list.Drag(99, 99);  // idle: no figure follows the mouse
  EXPECT_EQ(list.Obj->Pt(1), (TScreenPoint{30, 40}));

  list.NewKind = KindCircle;
  // The next click starts a new figure of the new kind, numbered by the list's count after
  // appending.
  list.Click(5, 5);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Obj->Name, "Kreis 2");
}

TEST_F(ObjList, WalkVisitsEveryFigureAndStartsAgainAtTheEnd) {
  AddLine(0, 0, 1, 1);
  AddLine(0, 0, 2, 2);
  std::vector<TDrawObject*> seen;
  // NextObj answers false at the end, clearing ONext and resetting IterIndex, which is what lets
  // the next call start over at index 0.
  while (list.NextObj()) {
    seen.push_back(list.ONext);
    // The walk checks against the current count, so this third line, added after the first step,
    // is still reached: three visits from two starting lines.
    if (seen.size() == 1) list.NewObj(KindLine);  // appended during the walk: visited too
  }
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(list.ONext, nullptr);
  EXPECT_EQ(list.IterIndex, 0);
  ASSERT_TRUE(list.NextObj());
  EXPECT_EQ(list.ONext, list.ObjNr(0));
  // Indices outside 0..Count()-1 answer nullptr on either side.
  EXPECT_EQ(list.ObjNr(-1), nullptr);
  EXPECT_EQ(list.ObjNr(3), nullptr);
}

TEST_F(ObjList, FindingTakesTheNearestFigureAndTheFirstOfEquals) {
  AddLine(0, 0, 100, 0);    // Strecke 1
  AddLine(0, 20, 100, 20);  // Strecke 2
  AddLine(0, 40, 100, 40);  // Strecke 3
  EXPECT_EQ(list.FindObject(50, 10), list.ObjNr(0));  // 10 from both Strecke 1 and Strecke 2
  // Distances are 11 to Strecke 2 (y 20) and 9 to Strecke 3 (y 40), so Strecke 3 wins.
  EXPECT_EQ(list.FindObject(50, 31), list.ObjNr(2));
  EXPECT_EQ(list.FindObject(2000, 2000), nullptr);    // nothing within 1000 pixels

  canvas.Clear();
  // FindHighlight toggles the mark of the figure FindObject finds and redraws only that one
  // figure.
  list.FindHighlight(98, 41);
  EXPECT_TRUE(list.ObjNr(2)->Highlighted());
  ASSERT_EQ(canvas.Of(TCanvasOp::Line).size(), 1u);  // redrawn in the marking colour
  EXPECT_EQ(canvas.Of(TCanvasOp::Line)[0].Pen.Color, Settings.Markierungsfarbe);
  list.FindHighlight(98, 41);
  EXPECT_FALSE(list.ObjNr(2)->Highlighted());
  // Nothing lies within reach here, so no figure changes.
  list.FindHighlight(5000, 5000);
  EXPECT_FALSE(list.AnyHighlighted());
}

TEST_F(ObjList, DeletingRemovesTheMarkedFiguresOrElseTheLast) {
  // On an empty list the call must not fail.
  list.DelObj();  // empty: nothing happens
  for (int i = 0; i < 5; ++i) AddLine(0, i * 10, 50, i * 10);
  // With nothing marked and the list idle, the last figure goes, and the one in hand becomes the
  // new last.
  list.DelObj();
  EXPECT_EQ(Names(), (std::vector<std::string>{"Strecke 1", "Strecke 2", "Strecke 3", "Strecke 4"}));
  EXPECT_EQ(list.Obj, list.ObjNr(3));

  for (int i : {0, 1, 3}) list.ObjNr(i)->SetHighlight(true);
  // In marking state with figures marked, every marked one goes in a single call, and the list
  // returns to idle.
  list.FuncState = StateMarking;
  list.DelObj();
  EXPECT_EQ(Names(), (std::vector<std::string>{"Strecke 3"}));
  EXPECT_EQ(list.Obj, list.ObjNr(0));
  EXPECT_EQ(list.FuncState, StateIdle);
  // Unmarked again, so the last (and only) figure goes and nothing is left in hand.
  list.DelObj();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Obj, nullptr);
}

TEST_F(ObjList, FiguresGoInAndOutAtTheirPlaces) {
  for (int i = 0; i < 6; ++i) AddLine(0, i * 10, 50, i * 10);
  TDrawObject* inHand = list.Obj;
  // Out of the range, an index goes to the nearest end; the figure in hand stays.
  list.Insert(-3, list.Take(2));
  list.Insert(99, list.Take(1));
  const std::vector<std::string> order{"Strecke 3", "Strecke 2", "Strecke 4", "Strecke 5", "Strecke 6", "Strecke 1"};
  EXPECT_EQ(Names(), order);
  EXPECT_EQ(list.Obj, inHand);

  // Many at once: the entries hold the figures while they are out, in index order; an index
  // beyond the list takes nothing.
  std::vector<TPlacedFigure> out(4);
  // Indices 0, 4 and 5 name Strecke 3, Strecke 6 and Strecke 1 in the order before taking, and 9
  // lies beyond the six figures.
  for (int i : {0, 1, 2, 3}) out[i].Index = std::vector<int>{0, 4, 5, 9}[i];
  list.TakeAt(out);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Strecke 2", "Strecke 4", "Strecke 5"}));
  EXPECT_EQ(out[0].Figure->Name, "Strecke 3");
  EXPECT_EQ(out[1].Figure->Name, "Strecke 6");
  EXPECT_EQ(out[2].Figure->Name, "Strecke 1");
  EXPECT_EQ(out[3].Figure, nullptr);
  // Strecke 6 was in hand and went out, so the new last, Strecke 5, takes its place.
  EXPECT_EQ(list.Obj, list.ObjNr(2));  // the one in hand went out
  // InsertAt puts each figure back at its index, in index order, and leaves the entries empty, so
  // the list owns the figures again.
  list.InsertAt(out);
  EXPECT_EQ(Names(), order);
  EXPECT_EQ(out[0].Figure, nullptr);

  // Replacing hands the old one out; outside the list nothing happens.
  std::unique_ptr<TDrawObject> old = list.Replace(1, list.ObjNr(4)->Copy());
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->Name, "Strecke 2");
  EXPECT_EQ(list.ObjNr(1)->Name, "Strecke 6 (Kopie)");
  // Index 6 lies one past the last of six figures, so nothing is replaced and nullptr comes back.
  EXPECT_EQ(list.Replace(6, std::move(old)), nullptr);
  EXPECT_EQ(list.Count(), 6);
}

TEST_F(ObjList, SnappingAsksTheFiguresInOrder) {
  AddLine(10, 10, 200, 10);
  AddLine(13, 13, 200, 200);  // nearer to the mouse, but later in the list
  int x = 14, y = 14;
  // Snap moves x and y in place to the first figure in list order that accepts the point. The
  // first line's end (10,10) wins over the nearer (13,13).
  EXPECT_TRUE(list.Snap(x, y));
  EXPECT_EQ((TScreenPoint{x, y}), (TScreenPoint{10, 10}));
  x = 500, y = 600;
  // Beyond every figure's reach, Snap answers false and leaves the coordinates as they were.
  EXPECT_FALSE(list.Snap(x, y));
  EXPECT_EQ((TScreenPoint{x, y}), (TScreenPoint{500, 600}));
}

TEST_F(ObjList, CopyingAppendsUnmarkedCopiesOfTheMarked) {
  AddLine(0, 0, 10, 0);
  AddLine(0, 5, 10, 5);
  AddLine(0, 9, 10, 9);
  list.ObjNr(0)->SetHighlight(true);
  list.ObjNr(2)->SetHighlight(true);
  TDrawObject* current = list.Obj;
  // Copies of the marked figures go to the end in list order, each named with "(Kopie)"; the one
  // in hand stays as it was.
  list.CopyObj();
  EXPECT_EQ(Names(), (std::vector<std::string>{"Strecke 1", "Strecke 2", "Strecke 3", "Strecke 1 (Kopie)",
                                               "Strecke 3 (Kopie)"}));
  EXPECT_TRUE(list.ObjNr(0)->Highlighted());
  EXPECT_FALSE(list.ObjNr(3)->Highlighted());
  EXPECT_FALSE(list.ObjNr(4)->Highlighted());
  // A copy keeps its original's points: Strecke 3 ended at (10,9).
  EXPECT_EQ(list.ObjNr(4)->Pt(1), (TScreenPoint{10, 9}));
  EXPECT_EQ(list.Obj, current);
}

TEST_F(ObjList, JoiningMakesOneCompoundOfTheMarkedFigures) {
  AddLine(0, 0, 10, 0);
  list.CombineObjects();  // nothing marked: nothing happens
  EXPECT_EQ(list.Count(), 1);

  // A line, a compound of two members, an unmarked line.
  auto* inner = AsCompound(list.NewObj(KindCompound));
  for (int i = 0; i < 2; ++i) {
    auto m = std::make_unique<TLine>();
    m->Name = "M" + std::to_string(i);
    m->Click(i, i);
    m->Click(i + 5, i);
    inner->Add(std::move(m));
  }
  // Status -1 makes the compound complete like the other figures, so it is joined as a finished
  // figure.
  inner->SetStatus(-1);
  AddLine(50, 50, 60, 60);
  list.ObjNr(0)->SetHighlight(true);
  inner->SetHighlight(true);
  // Set to arc only to show that joining leaves NewKind at KindLine.
  list.NewKind = KindArc;
  list.CombineObjects();

  // Only the unmarked line stays. The marked compound is unpacked rather than nested. The new
  // compound's number is 4, one past the three figures before joining, not the final count of 2.
  EXPECT_EQ(Names(), (std::vector<std::string>{"Strecke 3", "Verbund 4"}));
  auto* joined = AsCompound(list.ObjNr(1));
  ASSERT_NE(joined, nullptr);
  EXPECT_EQ(list.Obj, joined);
  ASSERT_EQ(joined->MemberCount(), 3);
  // Backward pass: the compound's members first, in their order, then the line.
  EXPECT_EQ(joined->Member(0)->Name, "M0");
  EXPECT_EQ(joined->Member(1)->Name, "M1");
  EXPECT_EQ(joined->Member(2)->Name, "Strecke 1");
  // The joined compound is complete and in hand, and its members keep their marks while the
  // remaining line is unmarked.
  EXPECT_TRUE(joined->Complete());
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(joined->Member(i)->Highlighted());
  EXPECT_FALSE(list.ObjNr(0)->Highlighted());
  EXPECT_EQ(list.NewKind, KindLine);
  EXPECT_EQ(joined->PropertiesText, "Verbund 4\r\nZahl der Elemente: 3");
}

// The list's state and every figure's Status while a two-step function runs.
void ExpectAllInState(const TObjList& list, int32_t state) {
  // Streaming the index names the figure in the failure message.
  for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list.ObjNr(i)->Status, state) << i;
}

TEST_F(ObjList, MoveRunCarriesTheMarkedFiguresAndCanLeaveCopies) {
  for (bool copies : {false, true}) {
    SCOPED_TRACE(copies ? "with copies" : "without copies");
    // A fresh list per pass, so a copy made in the first pass does not shift the second.
    TObjList l;
    // Four clicks make two lines, (0,0)-(100,0) and (0,50)-(100,50), both complete.
    l.Click(0, 0);
    l.Click(100, 0);
    l.Click(0, 50);
    l.Click(100, 50);
    l.ObjNr(0)->SetHighlight(true);
    Settings.CopyObj = copies;

    l.FuncState = StateMoveChosen;
    l.InfoState();
    EXPECT_EQ(prompts.back(), "Anfangspunkt setzen");
    // StartFunc fixes the start point at (10,10), makes the lead line and puts every figure in
    // StateMoving. When CopyObj is set, it also appends the copy now, before anything has moved.
    l.StartFunc(10, 10);
    EXPECT_EQ(prompts.back(), "Zielpunkt festlegen");
    EXPECT_EQ(l.FuncState, StateMoving);
    ASSERT_NE(l.LeadLine, nullptr);
    ExpectAllInState(l, StateMoving);
    EXPECT_EQ(l.Count(), copies ? 3 : 2);

    canvas.Clear();
    l.Drag(15, 20);
    // The marked figure is erased and redrawn inverting; the others are not touched.
    for (const TCanvasCall& call : canvas.Of(TCanvasOp::Line)) EXPECT_EQ(call.Pen.Mode, TPenMode::Xor);
    EXPECT_TRUE(canvas.Texts().empty());
    l.Drag(40, 30);
    // The offset runs from the start point to the last drag: (40-10, 30-10) = (30,20).
    l.Endfunc();
    EXPECT_EQ(l.FuncState, StateIdle);
    EXPECT_EQ(l.LeadLine, nullptr);
    EXPECT_EQ(prompts.back(), "");
    ExpectAllInState(l, -1);

    // (0,0) plus (30,20), and (100,0) plus (30,20).
    EXPECT_EQ(l.ObjNr(0)->Pt(0), (TScreenPoint{30, 20}));
    EXPECT_EQ(l.ObjNr(0)->Pt(1), (TScreenPoint{130, 20}));
    EXPECT_EQ(l.ObjNr(1)->Pt(0), (TScreenPoint{0, 50}));  // unmarked: stays
    if (copies) {
      EXPECT_EQ(l.ObjNr(2)->Name, "Strecke 1 (Kopie)");
      // The copy stays where the original was and is unmarked.
      EXPECT_EQ(l.ObjNr(2)->Pt(0), (TScreenPoint{0, 0}));
      EXPECT_FALSE(l.ObjNr(2)->Highlighted());
    }
  }
}

TEST_F(ObjList, TurnRunTurnsThroughTheAngleTheMouseWentAboutThePivot) {
  AddLine(50, 0, 100, 0);
  list.ObjNr(0)->SetHighlight(true);
  list.FuncState = StateTurnChosen;
  list.InfoState();
  EXPECT_EQ(prompts.back(), "Drehpunkt setzen");
  // The click sets the pivot only; the angle is given by the next step.
  list.StartFunc(0, 0);
  EXPECT_EQ(prompts.back(), "Startwinkel angeben");
  list.Drag(100, 0);  // only the lead line follows
  EXPECT_EQ(list.ObjNr(0)->Pt(0), (TScreenPoint{50, 0}));
  // DoFunc fixes the start direction, here due east of the pivot, and only then do drags turn the
  // figure.
  list.DoFunc(100, 0);
  EXPECT_EQ(prompts.back(), "Neuen Winkel festlegen");
  EXPECT_EQ(list.FuncState, StateTurning);
  ExpectAllInState(list, StateTurning);
  // Each drag turns by the angle between the previous and the new mouse ray: 45° to (70,-70), then
  // 45° more to (0,-100).
  list.Drag(70, -70);   // steps add up ...
  list.Drag(0, -100);   // ... to a quarter turn, counter-clockwise on the screen
  list.Endfunc();
  // The exact point is compared here, since the screen point is rounded: (50,0) turned a quarter
  // about (0,0) gives (0,-50).
  const TEPoint& p = list.ObjNr(0)->EPt(0);
  EXPECT_NEAR(static_cast<double>(p.X), 0, 1e-9);
  EXPECT_NEAR(static_cast<double>(p.Y), -50, 1e-9);
  EXPECT_EQ(list.ObjNr(0)->Pt(1), (TScreenPoint{0, -100}));
  ExpectAllInState(list, -1);
}

TEST_F(ObjList, ScaleRunScalesByNewLengthOverReference) {
  AddLine(10, 0, 20, 0);
  AddLine(10, 10, 20, 10);
  list.ObjNr(0)->SetHighlight(true);
  list.FuncState = StateScaleChosen;
  list.InfoState();
  EXPECT_EQ(prompts.back(), "Nullpunkt setzen");
  // The click sets the zero point, from which both the reference and the new lengths are measured.
  list.StartFunc(0, 0);
  EXPECT_EQ(prompts.back(), "Vergleichsstrecke angeben");

  // A reference of length 0 gives no factor: the click is not taken, the prompt stays.
  list.DoFunc(0, 0);
  EXPECT_EQ(list.FuncState, StateScaleRef);
  EXPECT_EQ(prompts.back(), "Vergleichsstrecke angeben");

  list.DoFunc(100, 0);
  EXPECT_EQ(prompts.back(), "neue Länge festlegen");
  EXPECT_EQ(list.RefValue, 100);
  // Length 200 over reference 100 gives factor 2, so (20,0) goes to (40,0).
  list.Drag(200, 0);
  EXPECT_EQ(list.ObjNr(0)->Pt(1), (TScreenPoint{40, 0}));
  // A step onto the zero point does not collapse the figure ...
  list.Drag(0, 0);
  EXPECT_EQ(list.ObjNr(0)->Pt(1), (TScreenPoint{40, 0}));
  EXPECT_EQ(list.RefValue, 200);
  // ... and the run still ends at new length over reference.
  list.Drag(0, 50);
  list.Endfunc();
  EXPECT_EQ(list.ObjNr(0)->Pt(0), (TScreenPoint{5, 0}));
  EXPECT_EQ(list.ObjNr(0)->Pt(1), (TScreenPoint{10, 0}));
  EXPECT_EQ(list.ObjNr(1)->Pt(1), (TScreenPoint{20, 10}));
}

TEST_F(ObjList, FunctionStepsOutsideTheirStatesDoNothing) {
  AddLine(0, 0, 10, 0);
  list.ObjNr(0)->SetHighlight(true);
  // StartFunc, DoFunc and Move do their work only in their chosen states; here none was chosen.
  list.StartFunc(5, 5);  // idle: no function was chosen
  EXPECT_EQ(list.FuncState, StateIdle);
  EXPECT_EQ(list.LeadLine, nullptr);
  list.DoFunc(5, 5);
  list.Move(50, 50);
  EXPECT_EQ(list.ObjNr(0)->Pt(0), (TScreenPoint{0, 0}));
  ExpectAllInState(list, -1);
}

TEST_F(ObjList, ResetListMakesEverythingReadyAndIdle) {
  // The line is left half built, its end dragged to (30,40), when the rectangle is started.
  list.Click(0, 0);
  list.Drag(30, 40);
  list.NewObj(KindReck);
  list.Click(0, 0);  // a rectangle after one click
  // ResetList completes every figure, refills its text, leaves the last figure in hand and goes
  // idle.
  list.ResetList();
  EXPECT_EQ(list.FuncState, StateIdle);
  ExpectAllInState(list, -1);
  EXPECT_EQ(list.Obj, list.ObjNr(1));
  // Length sqrt(30² + 40²) = 50. The angle is between (30,40) and the screen's upward direction
  // (0,-1): acos(-40/50) = 143.13°.
  EXPECT_EQ(list.ObjNr(0)->PropertiesText, "Strecke 1\r\nLänge :\t50.00\r\nWinkel zur Y-Achse: 143.13°");
  EXPECT_EQ(list.ObjNr(1)->PropertiesText, "Rechteck 2\r\n");

  // A move interrupted by a redraw: its lead line goes, every figure is complete again.
  list.FuncState = StateMoveChosen;
  // A chosen move started with a click, which makes the lead line.
  list.StartFunc(5, 5);
  ASSERT_NE(list.LeadLine, nullptr);
  list.ResetList();
  EXPECT_EQ(list.LeadLine, nullptr);
  EXPECT_EQ(list.FuncState, StateIdle);
  ExpectAllInState(list, -1);
}

TEST_F(ObjList, HighlightAllAndSetState) {
  AddLine(0, 0, 10, 0);
  AddLine(0, 5, 10, 5);
  list.HighlightAll(true);
  EXPECT_TRUE(list.ObjNr(0)->Highlighted() && list.ObjNr(1)->Highlighted());
  list.HighlightAll(false);
  EXPECT_FALSE(list.AnyHighlighted());
  // SetState writes the given state into every figure's Status.
  list.SetState(StateMarking);
  ExpectAllInState(list, StateMarking);
  // SetComplete brings every Status back to -1 and also puts the list back to idle.
  list.SetComplete();
  ExpectAllInState(list, -1);
  EXPECT_EQ(list.FuncState, StateIdle);
}

}  // namespace
