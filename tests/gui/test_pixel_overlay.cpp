// The overlay between functions: a menu entry chosen while a move runs, the kind box after
// loading, joining and undo, and snapping by a click that window managers leave alone.
#include <QAction>
#include <QComboBox>
#include <QFileDialog>

#include "drawing/classtable.h"
#include "tests/gui/test_pixel_fixture.h"

namespace {

QPoint Pt(const TDrawObject* f, int i) {
  const TScreenPoint p = f->Pt(i);
  return QPoint(p.x, p.y);
}

int Kind(const TDrawObject* f) { return FigureClassRowOf(f->ClassName()); }

}  // namespace

class TestPixelOverlay : public QObject {
  Q_OBJECT

  MeasuringFixture f_;

  void Line(QPoint a, QPoint b) {
    f_.Click(a);
    f_.Click(b);
  }
  static void ChooseKind(int kind) { emit App.FMessen->ObjBox1->activated(kind); }
  static int BoxKind() { return App.FMessen->ObjBox1->currentIndex(); }
  // Two clicks more: the kind of the figure they built.
  int NextBuilt() {
    const int count = f_.Objects().Count();
    Line({500, 400}, {540, 420});
    if (f_.Objects().Count() != count + 1) return -1;
    return Kind(f_.Objects().ObjNr(count));
  }

 private slots:
  void initTestCase() { QVERIFY(f_.SetUpOnce()); }
  void cleanupTestCase() { f_.TearDownOnce(); }
  void init() { f_.Start(); }
  void cleanup() { f_.Stop(); }

  // A menu entry that chooses the next function ends a running move where it stands: the
  // moved figure stays moved, the others are untouched by the next click.
  void menuEntryDuringAMoveCompletesIt_data() {
    QTest::addColumn<QString>("entry");
    QTest::newRow("Markieren") << "Markieren1";
    QTest::newRow("Drehen") << "Drehen1";
    QTest::newRow("Verschieben") << "Verschieben1";
  }
  void menuEntryDuringAMoveCompletesIt() {
    QFETCH(QString, entry);
    TFPixel* p = f_.P();
    Line({100, 100}, {200, 100});
    Line({100, 300}, {200, 300});
    f_.Click(QPoint(150, 100), Qt::ControlModifier);
    p->Verschieben1->trigger();
    f_.Click(QPoint(150, 100));
    f_.Move(QPoint(150, 150));
    QAction* action = entry == "Markieren1" ? p->Markieren1 : entry == "Drehen1" ? p->Drehen1 : p->Verschieben1;
    action->trigger();
    QCOMPARE(f_.Objects().Count(), 2);
    for (int i = 0; i < 2; ++i) QVERIFY(f_.Objects().ObjNr(i)->Complete());
    QCOMPARE(Pt(f_.Objects().ObjNr(0), 0), QPoint(100, 150));
    QCOMPARE(Pt(f_.Objects().ObjNr(0), 1), QPoint(200, 150));
    QVERIFY2(p->Rueckgaengig1->text().endsWith("verschieben"), qPrintable(p->Rueckgaengig1->text()));

    f_.Click(QPoint(400, 420));
    f_.Move(QPoint(420, 440));
    QCOMPARE(Pt(f_.Objects().ObjNr(1), 0), QPoint(100, 300));
    QCOMPARE(Pt(f_.Objects().ObjNr(1), 1), QPoint(200, 300));
  }

  // The box shows what the next click builds, and that is what the user chose there.
  void kindBoxShowsTheNextFigure() {
    TFPixel* p = f_.P();
    ChooseKind(KindRatio);
    Line({100, 100}, {200, 100});
    f_.Click(QPoint(200, 200));
    QCOMPARE(Kind(f_.Objects().Obj), KindRatio);
    QVERIFY(f_.Objects().Obj->Complete());
    const QString file = f_.Path("ratio.txt");
    AcceptNextDialog(p->SaveDialog1(), file);
    QVERIFY(p->SaveFigures());

    // Loading: the file's last figure is a ratio, the box says "Strecke".
    ChooseKind(KindLine);
    AcceptNextDialog(p->OpenDialog1(), file);
    p->Objekteladen1->trigger();
    QCOMPARE(f_.Objects().Count(), 2);
    QCOMPARE(BoxKind(), int(KindLine));
    QCOMPARE(NextBuilt(), int(KindLine));

    // Joining makes a compound of the marked figures.
    ChooseKind(KindCircle);
    p->AllHigh1->trigger();
    p->Verbinden1->trigger();
    QCOMPARE(Kind(f_.Objects().ObjNr(f_.Objects().Count() - 1)), int(KindCompound));
    QCOMPARE(BoxKind(), int(KindCircle));
    QCOMPARE(NextBuilt(), int(KindCircle));

    // Undo and redo of the join.
    ChooseKind(KindSquare);
    MeasuringFixture::Key(Qt::Key_Z, Qt::ControlModifier);  // the circle
    MeasuringFixture::Key(Qt::Key_Z, Qt::ControlModifier);  // the join
    MeasuringFixture::Key(Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(BoxKind(), int(KindSquare));
    QCOMPARE(NextBuilt(), int(KindSquare));
  }

  // A new picture or a wiped one while figures are moved: the moved copies' old place is
  // erased by drawing it again, which on a wiped band would draw it for good.
  void bandOutlivesAWipeDuringAMove_data() {
    QTest::addColumn<int>("wipe");
    QTest::newRow("digit") << 0;
    QTest::newRow("M twice") << 1;
  }
  void bandOutlivesAWipeDuringAMove() {
    QFETCH(int, wipe);
    TFPixel* p = f_.P();
    Line({100, 100}, {200, 100});
    f_.Click(QPoint(150, 100), Qt::ControlModifier);
    p->Verschieben1->trigger();
    f_.Click(QPoint(150, 100));
    f_.Move(QPoint(150, 170));
    if (wipe == 0) {
      MeasuringFixture::Key(Qt::Key_5);  // the entry wipes the picture of its labels
    } else {
      QTest::mouseClick(App.FMessen->Panel1, Qt::LeftButton);
      QTRY_VERIFY(!p->isVisible());
      QTest::mouseClick(App.FMessen->Panel1, Qt::LeftButton);
      QTRY_VERIFY(p->isVisible());
    }
    QCOMPARE(f_.Objects().FuncState, uint32_t(StateMoving));
    f_.Move(QPoint(150, 250));
    // Where the copy lay, the window shows the picture alone (but for the line from the
    // move's start to the pointer, at x = 150).
    const QImage shown = p->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage& picture = p->ImgLines();
    int left = 0;
    for (int x = 110; x <= 190; ++x)
      if (std::abs(x - 150) > 3) left += shown.pixel(x, 170) != picture.pixel(x, 170);
    QCOMPARE(left, 0);
    // The copy where the pointer is now is shown.
    int copy = 0;
    for (int x = 110; x <= 190; ++x) copy += shown.pixel(x, 250) != picture.pixel(x, 250);
    QVERIFY(copy > 0);
  }

  // Ctrl+Shift+click snaps as Alt+click does, where the window manager keeps Alt+click.
  void ctrlShiftClickSnaps() {
    Line({100, 100}, {200, 100});
    f_.Click(QPoint(207, 108), Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(Pt(f_.Objects().Obj, 0), QPoint(200, 100));
    QCOMPARE(f_.Objects().Count(), 2);
    QVERIFY(!f_.Objects().ObjNr(0)->Highlighted());  // no marking
    MeasuringFixture::Key(Qt::Key_Escape);
    f_.Click(QPoint(207, 108), Qt::ShiftModifier);
    QCOMPARE(Pt(f_.Objects().Obj, 0), QPoint(207, 108));
  }
};

QTEST_MAIN(TestPixelOverlay)
#include "test_pixel_overlay.moc"
