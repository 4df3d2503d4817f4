// Undo and redo on the measuring overlay: the keys and the menu entries that say what they
// take back, every kind of change the user makes there, Esc during a move, turn or scale, and
// whether the figures stand as last saved.
#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <functional>

#include "components/HLEdit.h"
#include "drawing/classtable.h"
#include "drawing/figfile.h"
#include "tests/gui/test_pixel_fixture.h"

namespace {

using Action = std::function<void(MeasuringFixture&)>;

}  // namespace

class TestPixelUndo : public QObject {
  Q_OBJECT

  MeasuringFixture f_;

  // The figures as their file has them, and each one's mark, which the file leaves out.
  QByteArray State() const {
    // The figures are written to one file, state.txt, which each call overwrites; comparing two
    // States compares the saved text, not the objects.
    const QString file = f_.Path("state.txt");
    if (::SaveFigures(QFile::encodeName(file).toStdString(), f_.Objects()) != TSaveResult::Ok) return "not saved";
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return "not read";
    // Marks are appended after the file's text; for three figures with only the first marked, the
    // tail reads "marks: 1 0 0".
    QByteArray state = in.readAll() + "marks:";
    for (int i = 0; i < f_.Objects().Count(); ++i) state += f_.Objects().ObjNr(i)->Highlighted() ? " 1" : " 0";
    return state;
  }
  // The same two clicks as in the fixture's other tests: a figure of the kind chosen in the box,
  // from point a to point b.
  void Line(QPoint a, QPoint b) {
    f_.Click(a);
    f_.Click(b);
  }
  // Two lines and a circle, drawn.
  void Drawing() {
    // These two lines and the circle always stand at indices 0, 1 and 2, which the rows below mark
    // and click by.
    Line({100, 100}, {200, 100});
    Line({100, 300}, {200, 300});
    // Emitting activated acts like a pick in the box without opening its popup, so the third pair
    // of clicks builds a circle.
    emit App.FMessen->ObjBox1->activated(KindCircle);
    Line({400, 200}, {450, 200});
  }
  static QString UndoText() { return App.FPixel->Rueckgaengig1->text(); }
  static QString RedoText() { return App.FPixel->Wiederholen1->text(); }

 private slots:
  // Each test function runs between init and cleanup, so it starts from freshly made windows,
  // empty settings and no recorded messages.
  void initTestCase() { QVERIFY(f_.SetUpOnce()); }
  void cleanupTestCase() { f_.TearDownOnce(); }
  void init() { f_.Start(); }
  // Copy mode set by a test is cleared before the windows are destroyed; Start resets all settings
  // again for the next test.
  void cleanup() {
    Settings.CopyObj = false;
    f_.Stop();
  }

  void keysAndMenuTakeBackAndBringAgain() {
    TFPixel* p = f_.P();
    // The spy counts FiguresChanged; each finished figure, undo and redo below adds one.
    QSignalSpy changed(p, &TFPixel::FiguresChanged);
    QCOMPARE(UndoText(), QString("Rückgängig"));
    QCOMPARE(RedoText(), QString("Wiederholen"));
    QVERIFY(!p->Rueckgaengig1->isEnabled() && !p->Wiederholen1->isEnabled());
    // With an empty history the key must change nothing and emit nothing.
    MeasuringFixture::Key(Qt::Key_Z, Qt::ControlModifier);  // nothing to take back
    QCOMPARE(changed.count(), 0);

    Line({100, 100}, {200, 100});
    // Redrawn first so the captured image holds the line alone, to be compared after the circle is
    // taken back.
    p->ReDraw();
    const QImage oneLine = p->ImgLines();
    const QByteArray lineOnly = State();
    emit App.FMessen->ObjBox1->activated(KindCircle);
    f_.Click(QPoint(400, 200));
    // The count of 1 is the line; the circle's first click adds nothing.
    QCOMPARE(changed.count(), 1);  // a figure counts when it is finished
    f_.Click(QPoint(450, 200));
    QCOMPARE(changed.count(), 2);
    const QByteArray both = State();
    QCOMPARE(UndoText(), QString("Rückgängig: Kreis zeichnen"));
    QVERIFY(p->Rueckgaengig1->isEnabled() && !p->Wiederholen1->isEnabled());

    MeasuringFixture::Key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(State(), lineOnly);
    QVERIFY(p->ImgLines() == oneLine);
    QCOMPARE(UndoText(), QString("Rückgängig: Strecke zeichnen"));
    QCOMPARE(RedoText(), QString("Wiederholen: Kreis zeichnen"));
    QVERIFY(p->Wiederholen1->isEnabled());
    QCOMPARE(changed.count(), 3);
    MeasuringFixture::Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(State(), both);
    QCOMPARE(changed.count(), 4);
    p->Rueckgaengig1->trigger();
    QCOMPARE(State(), lineOnly);
    MeasuringFixture::Key(Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(State(), both);
    p->Rueckgaengig1->trigger();
    p->Wiederholen1->trigger();
    QCOMPARE(State(), both);
    // Two figures, then three undos and three redos: 2 + 6 = 8 emissions.
    QCOMPARE(changed.count(), 8);
    QCOMPARE(f_.Objects().Obj, f_.Objects().ObjNr(1));  // the next click starts a new figure

    // A new change drops what redo would have brought.
    MeasuringFixture::Key(Qt::Key_Z, Qt::ControlModifier);
    // A new figure after an undo empties the redo side, so the entry loses its label and is
    // disabled.
    Line({100, 300}, {200, 300});
    QCOMPARE(RedoText(), QString("Wiederholen"));
    QVERIFY(!p->Wiederholen1->isEnabled());
  }

  void everyChangeIsOneStep_data() {
    QTest::addColumn<Action>("prepare");
    QTest::addColumn<Action>("change");
    QTest::addColumn<QString>("label");
    // Each row gives a preparation run before the spy starts, a change that must make exactly one
    // step, and the text expected after "Rückgängig: ".
    auto add = [](const char* name, Action prepare, Action change, const char* label) {
      QTest::newRow(name) << prepare << change << QString::fromUtf8(label);
    };
    const Action nothing = [](MeasuringFixture&) {};
    // The indices are copied into a vector because the array behind an initializer_list lives only
    // as long as the list, while the action outlives this call.
    auto marked = [](std::initializer_list<int> indices) {
      return Action([indices = std::vector<int>(indices)](MeasuringFixture&) {
        for (int i : indices) App.FPixel->Objects.ObjNr(i)->SetHighlight(true);
      });
    };
    // With nothing marked, Del removes a single figure; the label expects the circle, the last one
    // drawn.
    add("Del, none marked", nothing, [](MeasuringFixture&) { MeasuringFixture::Key(Qt::Key_Delete); },
        "Kreis löschen");
    add("Del, two marked",
        [](MeasuringFixture& f) {
          // The clicks lie one pixel off a point of the first line and of the circle, marking
          // figures 0 and 2.
          f.Click(QPoint(101, 101), Qt::ControlModifier);
          f.Click(QPoint(401, 201), Qt::ControlModifier);
        },
        [](MeasuringFixture&) { MeasuringFixture::Key(Qt::Key_Delete); }, "2 Figuren löschen");
    add("Ctrl+click", nothing, [](MeasuringFixture& f) { f.Click(QPoint(101, 301), Qt::ControlModifier); },
        "Markierung");
    add("marking clicks", [](MeasuringFixture&) { App.FPixel->Markieren1->trigger(); },
        [](MeasuringFixture& f) { f.Click(QPoint(101, 301)); }, "Markierung");
    add("Alle markieren", marked({1}), [](MeasuringFixture&) { App.FPixel->AllHigh1->trigger(); }, "Markierung");
    add("move", marked({0}),
        [](MeasuringFixture& f) {
          App.FPixel->Verschieben1->trigger();
          f.Click(QPoint(100, 100));
          f.Move(QPoint(120, 130));
          f.Click(QPoint(130, 150));
        },
        "Strecke verschieben");
    // Copy mode is switched on here; the test body turns it off again after the change, so undo
    // and redo run without it.
    add("turn with copies", marked({0, 2}),
        [](MeasuringFixture& f) {
          App.FPixel->ObjekteKopieren1->trigger();
          App.FPixel->Drehen1->trigger();
          f.Click(QPoint(300, 300));
          f.Click(QPoint(400, 300));
          f.Click(QPoint(300, 200));
        },
        "2 Figuren kopieren und drehen");
    // All three figures are marked, hence "3 Figuren" in the label.
    add("scale", [](MeasuringFixture&) { App.FPixel->AllHigh1->trigger(); },
        [](MeasuringFixture& f) {
          App.FPixel->Skalieren1->trigger();
          f.Click(QPoint(300, 300));
          f.Click(QPoint(350, 300));
          f.Click(QPoint(400, 300));
        },
        "3 Figuren skalieren");
    add("join", marked({0, 2}), [](MeasuringFixture&) { App.FPixel->Verbinden1->trigger(); },
        "2 Figuren verbinden");
    // Button1 is the "C" button, which clears every figure in one step.
    add("C", nothing, [](MeasuringFixture&) { QTest::mouseClick(App.FMessen->Button1, Qt::LeftButton); },
        "Alle Figuren löschen");
    add("load", nothing,
        [](MeasuringFixture& f) {
          QFile file(f.Path("line.txt"));
          QVERIFY(file.open(QIODevice::WriteOnly));
          // A figure file with one section: a line from (10, 20) to (50, 20); F3 opens the dialog
          // that AcceptNextDialog fills with this file.
          file.write("[a]\r\nTY=TLine\r\nLC=255\r\nNC=65280\r\nBC=0\r\nFC=16711680\r\nDI=0\r\nSH=1\r\nTR=0\r\n"
                     "MI=0\r\nFI=0\r\nPoints=2\r\nX0=10\r\nY0=20\r\nX1=50\r\nY1=20\r\n");
          file.close();
          AcceptNextDialog(App.FPixel->OpenDialog1(), file.fileName());
          MeasuringFixture::Key(Qt::Key_F3);
        },
        "Figuren laden");
  }
  void everyChangeIsOneStep() {
    QFETCH(Action, prepare);
    QFETCH(Action, change);
    QFETCH(QString, label);
    TFPixel* p = f_.P();
    Drawing();
    prepare(f_);
    // The spy starts after the preparation, so only the change itself is counted and it must emit
    // exactly once.
    QSignalSpy changed(p, &TFPixel::FiguresChanged);
    const QByteArray before = State();
    change(f_);
    Settings.CopyObj = false;
    const QByteArray after = State();
    QVERIFY(after != before);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(UndoText(), QString("Rückgängig: ") + label);
    // Redrawn before capture so the image after redo can be compared with a full redraw.
    p->ReDraw();
    const QImage drawnAfter = p->ImgLines();

    MeasuringFixture::Key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(State(), before);
    // After the undo no function is left running.
    QCOMPARE(f_.Objects().FuncState, uint32_t(StateIdle));
    QCOMPARE(RedoText(), QString("Wiederholen: ") + label);
    QCOMPARE(changed.count(), 2);
    MeasuringFixture::Key(Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(State(), after);
    QVERIFY(p->ImgLines() == drawnAfter);
    QCOMPARE(changed.count(), 3);
  }

  void escapeDuringAFunctionPutsTheFiguresBack_data() {
    QTest::addColumn<int>("chosen");
    QTest::addColumn<bool>("copies");
    for (bool copies : {false, true}) {
      const char* how = copies ? " with copies" : "";
      // Row names take the suffix, e.g. "turn with copies".
      QTest::addRow("move%s", how) << int(StateMoveChosen) << copies;
      QTest::addRow("turn%s", how) << int(StateTurnChosen) << copies;
      QTest::addRow("scale%s", how) << int(StateScaleChosen) << copies;
    }
  }
  void escapeDuringAFunctionPutsTheFiguresBack() {
    QFETCH(int, chosen);
    QFETCH(bool, copies);
    Drawing();
    TFPixel* p = f_.P();
    QAction* function = chosen == StateMoveChosen   ? p->Verschieben1
                        : chosen == StateTurnChosen ? p->Drehen1
                                                    : p->Skalieren1;
    // Every figure is marked so that all of them go along with the mouse.
    p->AllHigh1->trigger();
    p->ReDraw();
    const QByteArray before = State();
    const QImage drawn = p->ImgLines();
    const QString undoBefore = UndoText();
    Settings.CopyObj = copies;
    function->trigger();
    f_.Click(QPoint(300, 300));
    // A move takes the figures at its first click; turn and scale need a second click before the
    // mouse drives them, and no third click ends them here.
    if (function != p->Verschieben1) f_.Click(QPoint(350, 300));
    // Two moves, so the figures stand away from where they started.
    f_.Move(QPoint(330, 380));
    f_.Move(QPoint(320, 420));
    QVERIFY(State() != before);  // the figures went along with the mouse
    MeasuringFixture::Key(Qt::Key_Escape);
    QCOMPARE(State(), before);
    QVERIFY(p->ImgLines() == drawn);
    QCOMPARE(UndoText(), undoBefore);  // no step
    QCOMPARE(f_.Objects().FuncState, uint32_t(StateIdle));
  }

  void undoCancelsWhatIsUnderWayFirst() {
    TFPixel* p = f_.P();
    Drawing();
    const QByteArray drawn = State();
    // A figure half built goes, then the circle.
    f_.Click(QPoint(500, 400));
    f_.Move(QPoint(520, 420));
    QVERIFY(!f_.B()->ObjBox1->isVisible());
    // One undo drops the half-built figure and takes back the circle, leaving two figures.
    MeasuringFixture::Key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f_.Objects().Count(), 2);
    QCOMPARE(f_.Objects().FuncState, uint32_t(StateIdle));
    QVERIFY(f_.B()->ObjBox1->isVisible());
    MeasuringFixture::Key(Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(State(), drawn);
    // A move under way goes back, then the last step is taken back.
    p->AllHigh1->trigger();
    const QByteArray marked = State();
    p->Verschieben1->trigger();
    f_.Click(QPoint(300, 300));
    f_.Move(QPoint(340, 330));
    // The move under way is put back and the marking step is taken back with it, so the State
    // shows the drawing unmarked.
    MeasuringFixture::Key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(State(), drawn);
    // The lead line is gone and the move entry unchecked, so the move function has ended.
    QVERIFY(!f_.Objects().LeadLine);
    QVERIFY(!p->Verschieben1->isChecked());
    MeasuringFixture::Key(Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(State(), marked);
    // A redraw that ends a move where it stands keeps it as a step.
    p->Verschieben1->trigger();
    f_.Click(QPoint(300, 300));
    f_.Move(QPoint(340, 330));
    // F10 redraws, which ends the move where it stands and records it as a step over all three
    // marked figures.
    MeasuringFixture::Key(Qt::Key_F10);
    QCOMPARE(UndoText(), QString("Rückgängig: 3 Figuren verschieben"));
    p->Rueckgaengig1->trigger();
    QCOMPARE(State(), marked);
  }

  void calibrationIsTakenBack() {
    TFPixel* p = f_.P();
    TFMessen* b = f_.B();
    Line({100, 100}, {200, 100});
    QSignalSpy changed(p, &TFPixel::FiguresChanged);
    const TCalibration before = b->Calibration();
    // A factor typed into the bar.
    b->EdFaktor->setText("0.5");
    // The field is flagged as edited, as typing would leave it, before the handler for leaving the
    // field applies the factor.
    b->EdFaktor->setModified(true);
    b->EdFaktorExit();
    QCOMPARE(double(b->Calibration().Factor), 0.5);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(UndoText(), QString("Rückgängig: Kalibrierung"));
    MeasuringFixture::Key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(double(b->Calibration().Factor), double(before.Factor));
    // Undo writes the old factor back into the field, shown as "1".
    QCOMPARE(b->EdFaktor->text(), QString("1"));
    QCOMPARE(UndoText(), QString("Rückgängig: Strecke zeichnen"));
    MeasuringFixture::Key(Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(double(b->Calibration().Factor), 0.5);
    // Three emissions: the typed factor, its undo and its redo.
    QCOMPARE(changed.count(), 3);
    // The calibration counts toward unsaved changes.
    QVERIFY(p->HasUnsavedChanges());
  }

  void unsavedUntilTheSavedStateComesBack() {
    TFPixel* p = f_.P();
    QVERIFY(!p->HasUnsavedChanges());
    Line({100, 100}, {200, 100});
    QVERIFY(p->HasUnsavedChanges());
    const QString file = f_.Path("saved.txt");
    AcceptNextDialog(p->SaveDialog1(), file);
    // F2 saves through the dialog that AcceptNextDialog fills.
    MeasuringFixture::Key(Qt::Key_F2);
    QVERIFY(QFile::exists(file));
    QVERIFY(!p->HasUnsavedChanges());
    // Unsaved is judged against the saved state: the undo leaves it, the redo brings it back.
    MeasuringFixture::Key(Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(p->HasUnsavedChanges());
    MeasuringFixture::Key(Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(!p->HasUnsavedChanges());
    // Clearing all figures leaves the saved state.
    QTest::mouseClick(f_.B()->Button1, Qt::LeftButton);  // "C"
    QVERIFY(p->HasUnsavedChanges());
    AcceptNextDialog(p->OpenDialog1(), file);
    MeasuringFixture::Key(Qt::Key_F3);
    // Loading the saved file brings back its single line and the saved state.
    QCOMPARE(f_.Objects().Count(), 1);
    QVERIFY(!p->HasUnsavedChanges());
    // A save that fails leaves the figures unsaved.
    f_.Click(QPoint(101, 101), Qt::ControlModifier);
    AcceptNextDialog(p->SaveDialog1(), f_.Path("no/such/folder/x.txt"));
    MeasuringFixture::Key(Qt::Key_F2);
    QVERIFY(p->HasUnsavedChanges());
  }
};

// QTEST_MAIN makes the application and runs every private slot, with init and cleanup around each
// test.
QTEST_MAIN(TestPixelUndo)
#include "test_pixel_undo.moc"
