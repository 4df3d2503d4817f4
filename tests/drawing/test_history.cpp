#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "drawing/compound.h"
#include "drawing/figfile.h"
#include "drawing/history.h"
#include "tests/drawing/figurelist_fixture.h"

namespace fs = std::filesystem;

namespace {

class History : public FigureListTest {
 protected:
  TFigureHistory history;
  fs::path dir;

  void SetUp() override {
    FigureListTest::SetUp();
    dir = fs::temp_directory_path() / ("mensolde-history-" + std::to_string(getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    fs::remove_all(dir);
    FigureListTest::TearDown();
  }

  // The list as its figures file has it, and what the file leaves out: each figure's mark
  // and state.
  std::string State(const TObjList& l) const {
    const fs::path file = dir / "state.txt";
    EXPECT_EQ(SaveFigures(file.string(), l), TSaveResult::Ok);
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    text << "marks:";
    for (int i = 0; i < l.Count(); ++i) text << " " << l.ObjNr(i)->Highlighted() << "/" << l.ObjNr(i)->Status;
    return text.str();
  }
  std::string State() const { return State(list); }

  void Build(int kind, std::initializer_list<std::pair<int, int>> clicks) {
    list.NewKind = static_cast<uint8_t>(kind);
    for (auto [x, y] : clicks) {
      list.Drag(x, y);
      list.Click(x, y);
    }
  }
  // A line, a rectangle, a ratio (a compound) and a circle.
  void Drawing() {
    AddLine(10, 10, 110, 10);
    Build(KindReck, {{200, 200}, {300, 200}, {300, 260}});
    Build(KindRatio, {{400, 100}, {500, 100}, {500, 180}});
    Build(KindCircle, {{600, 300}, {650, 300}});
    list.ResetList();
  }
  void Mark(std::initializer_list<int> indices) {
    for (int i : indices) list.ObjNr(i)->SetHighlight(true);
  }

  // A move, turn or scale as the overlay drives it: chosen, first click, reference click
  // (turn and scale), mouse steps and the last click; or Esc after the steps.
  void Function(uint32_t chosen, const char* verb, bool cancel = false) {
    list.FuncState = chosen;
    history.BeginEdit(list, verb);
    list.StartFunc(300, 300);
    if (chosen != StateMoveChosen) list.DoFunc(400, 300);
    list.Drag(350, 320);
    list.Drag(310, 420);
    if (cancel) {
      history.CancelEdit(list);
    } else {
      list.Endfunc();
      history.EndEdit(list);
    }
  }
};

TEST_F(History, UndoGivesBackTheFormerFiguresAndRedoTheLaterOnes) {
  struct Case {
    const char* name;
    std::vector<int> marked;  // before the change
    std::function<void()> change;
    const char* label;
  };
  const Case cases[] = {
      {"draw", {}, [this] {
         Build(KindArc, {{100, 400}, {150, 400}, {100, 350}});
         history.RecordDrawn(list, list.Count() - 1);
       }, "Bogen zeichnen"},
      {"delete last", {}, [this] { history.DeleteFigures(list); }, "Kreis löschen"},
      {"delete marked", {0, 2}, [this] { history.DeleteFigures(list); }, "2 Figuren löschen"},
      {"delete one marked", {1}, [this] { history.DeleteFigures(list); }, "Rechteck löschen"},
      {"wipe", {}, [this] { history.DeleteAll(list); }, "Alle Figuren löschen"},
      {"move", {0}, [this] { Function(StateMoveChosen, "verschieben"); }, "Strecke verschieben"},
      {"move with copies", {1, 2}, [this] {
         Settings.CopyObj = true;
         Function(StateMoveChosen, "verschieben");
       }, "2 Figuren kopieren und verschieben"},
      {"turn", {0, 2, 3}, [this] { Function(StateTurnChosen, "drehen"); }, "3 Figuren drehen"},
      {"scale", {2}, [this] { Function(StateScaleChosen, "skalieren"); }, "Verhältnis skalieren"},
      {"join, a compound among them", {0, 2, 3}, [this] { history.JoinFigures(list); }, "3 Figuren verbinden"},
      {"mark one", {}, [this] {
         const auto before = TFigureHistory::Marks(list);
         list.FindHighlight(300, 230);
         history.RecordMarks(list, before);
       }, "Markierung"},
      {"mark all", {1}, [this] {
         const auto before = TFigureHistory::Marks(list);
         list.HighlightAll(true);
         history.RecordMarks(list, before);
       }, "Markierung"},
      {"load", {}, [this] {
         TObjList other;
         other.NewKind = KindSquare;
         other.Click(5, 5);
         other.Click(25, 5);
         const std::string file = (dir / "load.txt").string();
         ASSERT_EQ(SaveFigures(file, other), TSaveResult::Ok);
         const int first = list.Count();
         TLoadReport report;
         ASSERT_EQ(LoadFigures(file, list, report), TLoadResult::Ok);
         history.RecordLoaded(list, first);
       }, "Figuren laden"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    while (list.Count() > 0) list.Delete(0);
    history = TFigureHistory();
    Drawing();
    for (int i : c.marked) list.ObjNr(i)->SetHighlight(true);
    const std::string before = State();
    c.change();
    Settings.CopyObj = false;
    const std::string after = State();
    ASSERT_NE(before, after);
    ASSERT_EQ(history.UndoLabel(), c.label);
    ASSERT_EQ(history.UndoCount(), 1u);
    // Twice each way: what a step keeps at undo must serve the redo, and the other way.
    for (int round = 0; round < 2; ++round) {
      EXPECT_TRUE(history.Undo(list).Done);
      EXPECT_EQ(State(), before);
      EXPECT_EQ(list.FuncState, StateIdle);
      EXPECT_EQ(list.Obj, list.ObjNr(list.Count() - 1));
      EXPECT_FALSE(history.CanUndo());
      EXPECT_EQ(history.RedoLabel(), c.label);
      EXPECT_TRUE(history.Redo(list).Done);
      EXPECT_EQ(State(), after);
      EXPECT_EQ(list.Obj, list.ObjNr(list.Count() - 1));
      EXPECT_FALSE(history.CanRedo());
    }
  }
}

TEST_F(History, StepsUndoOneAfterAnotherAcrossShiftingIndices) {
  Drawing();
  std::vector<std::string> states{State()};
  auto step = [&](const std::function<void()>& change) {
    change();
    states.push_back(State());
  };
  auto mark = [&](std::initializer_list<int> indices) {
    const auto before = TFigureHistory::Marks(list);
    Mark(indices);
    history.RecordMarks(list, before);
  };
  step([&] { mark({1, 3}); });
  step([&] { history.DeleteFigures(list); });
  step([&] {
    Build(KindSquare, {{50, 50}, {80, 50}});
    history.RecordDrawn(list, list.Count() - 1);
  });
  step([&] { mark({0, 2}); });
  step([&] { Function(StateMoveChosen, "verschieben"); });
  step([&] { history.JoinFigures(list); });
  ASSERT_EQ(history.UndoCount(), states.size() - 1);
  for (size_t i = states.size() - 1; i > 0; --i) {
    ASSERT_TRUE(history.Undo(list).Done);
    EXPECT_EQ(State(), states[i - 1]) << "after undoing step " << i;
  }
  EXPECT_FALSE(history.Undo(list).Done);
  for (size_t i = 1; i < states.size(); ++i) {
    ASSERT_TRUE(history.Redo(list).Done);
    EXPECT_EQ(State(), states[i]) << "after redoing step " << i;
  }
  EXPECT_FALSE(history.Redo(list).Done);
}

TEST_F(History, CancelledFunctionPutsEverythingBackWithoutAStep) {
  struct Case {
    uint32_t chosen;
    const char* verb;
  };
  for (bool copies : {false, true})
    for (const Case& c : {Case{StateMoveChosen, "verschieben"}, Case{StateTurnChosen, "drehen"},
                          Case{StateScaleChosen, "skalieren"}}) {
      SCOPED_TRACE(std::string(c.verb) + (copies ? " with copies" : ""));
      while (list.Count() > 0) list.Delete(0);
      Drawing();
      Mark({0, 2});
      const std::string before = State();
      Settings.CopyObj = copies;
      // The figures really moved before Esc.
      list.FuncState = c.chosen;
      history.BeginEdit(list, c.verb);
      list.StartFunc(300, 300);
      if (c.chosen != StateMoveChosen) list.DoFunc(400, 300);
      list.Drag(350, 320);
      ASSERT_TRUE(history.Editing());
      history.CancelEdit(list);
      Settings.CopyObj = false;
      EXPECT_FALSE(history.Editing());
      EXPECT_EQ(State(), before);
      EXPECT_FALSE(list.LeadLine);
      EXPECT_FALSE(history.CanUndo());
    }
}

TEST_F(History, NothingChangedKeepsNoStep) {
  Drawing();
  // A move onto its own start, a mark click beside every figure, Del on an empty list.
  Mark({0});
  list.FuncState = StateMoveChosen;
  history.BeginEdit(list, "verschieben");
  list.StartFunc(300, 300);
  list.Endfunc();
  EXPECT_FALSE(history.EndEdit(list));
  const auto marks = TFigureHistory::Marks(list);
  list.FindHighlight(3000, 3000);
  history.RecordMarks(list, marks);
  history.RecordCalibration({0.5, "Fuß", 3}, {0.5, "Fuß", 3});
  TObjList empty;
  EXPECT_FALSE(history.DeleteFigures(empty));
  EXPECT_FALSE(history.DeleteAll(empty));
  list.HighlightAll(false);
  EXPECT_FALSE(history.JoinFigures(list));
  EXPECT_FALSE(history.CanUndo());
  EXPECT_FALSE(history.Modified());
}

TEST_F(History, CalibrationStepsHandBackTheFactorToTake) {
  Drawing();
  const TCalibration a{1, "", -1}, b{0.25, "Fuß", 7};
  history.RecordCalibration(a, b);
  const std::string figures = State();
  EXPECT_EQ(history.UndoLabel(), "Kalibrierung");
  THistoryResult undone = history.Undo(list);
  ASSERT_TRUE(undone.Done && undone.Calibration);
  EXPECT_EQ(*undone.Calibration, a);
  THistoryResult redone = history.Redo(list);
  ASSERT_TRUE(redone.Done && redone.Calibration);
  EXPECT_EQ(*redone.Calibration, b);
  EXPECT_EQ(State(), figures);
  // A figure step has none.
  history.DeleteFigures(list);
  EXPECT_FALSE(history.Undo(list).Calibration);
}

TEST_F(History, ANewStepAfterUndoDropsTheRedoSteps) {
  Drawing();
  history.DeleteFigures(list);
  history.DeleteFigures(list);
  const size_t two = history.Bytes();
  history.Undo(list);
  history.Undo(list);
  ASSERT_EQ(history.RedoCount(), 2u);
  Mark({0});
  history.DeleteFigures(list);
  EXPECT_EQ(history.RedoCount(), 0u);
  EXPECT_EQ(history.RedoLabel(), "");
  EXPECT_LT(history.Bytes(), two);
  const std::string now = State();
  EXPECT_FALSE(history.Redo(list).Done);
  EXPECT_EQ(State(), now);
}

TEST_F(History, BoundedMemoryDropsTheOldestSteps) {
  for (int i = 0; i < 20; ++i) AddLine(i * 10, 0, i * 10 + 5, 50);
  list.ResetList();
  size_t oneStep;
  {
    TObjList probe;
    probe.Click(0, 0);
    probe.Click(5, 50);
    probe.ResetList();
    TFigureHistory h;
    h.DeleteFigures(probe);
    oneStep = h.Bytes();
  }
  // Room for three steps of deleting one line.
  TFigureHistory bounded(3 * oneStep + oneStep / 2);
  std::vector<std::string> states;
  for (int i = 0; i < 10; ++i) {
    states.push_back(State());
    bounded.DeleteFigures(list);
    EXPECT_LE(bounded.Bytes(), bounded.ByteLimit());
  }
  EXPECT_EQ(bounded.UndoCount(), 3u);
  while (bounded.Undo(list).Done) {
  }
  EXPECT_EQ(list.Count(), 13);
  EXPECT_EQ(State(), states[7]);
  // The newest step stays even when it alone is beyond the limit.
  TFigureHistory tiny(1);
  tiny.DeleteAll(list);
  EXPECT_EQ(list.Count(), 0);
  ASSERT_TRUE(tiny.Undo(list).Done);
  EXPECT_EQ(State(), states[7]);
}

TEST_F(History, ModifiedUntilTheSavedPositionComesBack) {
  Drawing();
  EXPECT_FALSE(history.Modified());
  history.DeleteFigures(list);
  EXPECT_TRUE(history.Modified());
  history.Undo(list);
  EXPECT_FALSE(history.Modified());
  history.Redo(list);
  history.MarkSaved();
  EXPECT_FALSE(history.Modified());
  history.Undo(list);
  EXPECT_TRUE(history.Modified());
  // The saved state is lost for good once a new step replaces the one redo would bring.
  history.DeleteAll(list);
  history.Undo(list);
  EXPECT_TRUE(history.Modified());
  // A saved position whose step went for memory is still reached by undoing to it.
  TObjList lines;
  TFigureHistory bounded(1);
  for (int i = 0; i < 3; ++i) lines.NewObj(KindLine);
  bounded.DeleteFigures(lines);
  bounded.MarkSaved();
  bounded.DeleteFigures(lines);
  ASSERT_EQ(bounded.UndoCount(), 1u);
  EXPECT_TRUE(bounded.Modified());
  bounded.Undo(lines);
  EXPECT_FALSE(bounded.Modified());
}

TEST_F(History, UndoDropsAFigureHalfBuiltFirst) {
  Drawing();
  history.DeleteFigures(list);
  const std::string deleted = State();
  list.NewKind = KindLine;
  list.Click(700, 700);
  ASSERT_EQ(list.FuncState, StateBuilding);
  ASSERT_TRUE(history.Undo(list).Done);
  ASSERT_TRUE(history.Redo(list).Done);
  EXPECT_EQ(State(), deleted);
}

}  // namespace
