// The overlay where the platform neither moves the pointer nor lets windows place themselves
// (a Wayland compositor): a key cursor of the overlay's own, drawn on the window only, and
// the measure bar inside the full-screen overlay.
#include <QLabel>
#include <QPixmap>

#include "components/HLEdit.h"
#include "tests/gui/test_pixel_fixture.h"

namespace {

constexpr QRect Whole(0, 0, 800, 800);  // the offscreen platform's screen

QImage Shown() {
  QImage shown = App.FPixel->grab().toImage().convertToFormat(QImage::Format_RGB32);
  shown.setDevicePixelRatio(1);
  return shown;
}

}  // namespace

class TestPixelWayland : public QObject {
  Q_OBJECT

  MeasuringFixture f_;

 private slots:
  void initTestCase() { QVERIFY(f_.SetUpOnce()); }
  void cleanupTestCase() { f_.TearDownOnce(); }
  void init() { f_.Start(1, Whole, true); }
  void cleanup() { f_.Stop(); }

  void keyCursorIsACrosshairOnTheWindowOnly() {
    TFPixel* p = f_.P();
    // Before any mouse move it starts in the picture's middle.
    MeasuringFixture::Key(Qt::Key_Right);
    const QPoint c(400, 399);
    QCOMPARE(p->CursorImagePos(), c);
    QVERIFY(p->KeyCursorShown());
    const QImage shown = Shown();
    QCOMPARE(shown.pixel(c.x() - 6, c.y()), qRgb(0, 0, 0));        // an arm
    QCOMPARE(shown.pixel(c.x() - 6, c.y() - 1), qRgb(255, 255, 255));  // its rim
    QCOMPARE(shown.pixel(c), p->ImgScreen().pixel(c));  // the pixel itself stays free
    QVERIFY(p->ImgLines() == p->ImgScreen());           // nothing in the drawing image

    // Enter clicks with it; the segment follows it.
    MeasuringFixture::Key(Qt::Key_Return);
    MeasuringFixture::Key(Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(f_.B()->LabelMesswert->text(), QString("100.00"));
    MeasuringFixture::Key(Qt::Key_Return);
    QVERIFY(f_.Objects().Obj->Complete());
    QCOMPARE(f_.Objects().Obj->StatusPt(1).y, 299);
    QVERIFY(f_.Screen.Moves.empty());  // the pointer was never asked to move

    // The next real mouse move takes over, and the crosshair goes.
    f_.Move(QPoint(200, 200));
    QVERIFY(!p->KeyCursorShown());
    QCOMPARE(p->CursorImagePos(), QPoint(200, 200));
    const QRect around(c.x() - 12, c.y() - 112, 25, 25);
    QCOMPARE(Shown().copy(around), p->ImgLines().copy(around));
  }

  void keyCursorStaysOnThePicture() {
    for (int i = 0; i < 5; ++i) {
      MeasuringFixture::Key(Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
      MeasuringFixture::Key(Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    }
    QCOMPARE(f_.P()->CursorImagePos(), QPoint(0, 799));
  }

  void propertiesLabelAtTheKeyCursor() {
    f_.Click(QPoint(100, 100));
    f_.Click(QPoint(300, 100));
    MeasuringFixture::Key(Qt::Key_Space);  // onto point 0
    MeasuringFixture::Key(Qt::Key_Right, Qt::ControlModifier);
    MeasuringFixture::Key(Qt::Key_F4);
    QVERIFY(f_.P()->Label1->isVisible());
    QCOMPARE(f_.P()->Label1->pos(), QPoint(120, 110));
    QVERIFY(f_.P()->Label1->text().contains("200.00"));
  }

  void keysOfTheBarsFieldsStayInTheBar() {
    TFMessen* b = f_.B();
    f_.Move(QPoint(300, 300));
    f_.B()->FocusFactor();
    QTRY_COMPARE(QApplication::focusWidget(), b->EdFaktor);
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_Up, Qt::NoModifier}, {Qt::Key_Down, Qt::ControlModifier},
                                         {Qt::Key_PageUp, Qt::NoModifier}, {Qt::Key_N, Qt::ShiftModifier},
                                         {Qt::Key_F10, Qt::NoModifier}, {Qt::Key_F4, Qt::NoModifier}}) {
      QTest::keyClick(b->EdFaktor, key, modifiers);
      QCOMPARE(f_.P()->CursorImagePos(), QPoint(300, 300));
      QVERIFY(!f_.P()->KeyCursorShown());
      QCOMPARE(f_.Objects().Count(), 0);
      QVERIFY(!f_.P()->Label1->isVisible());
    }
    QCOMPARE(QApplication::focusWidget(), b->EdFaktor);
  }

  void barLiesInTheFullScreenOverlay() {
    TFPixel* p = f_.P();
    TFMessen* b = f_.B();
    QVERIFY(p->isFullScreen());
    QCOMPARE(p->geometry(), Whole);
    QVERIFY(b->Docked());
    QCOMPARE(b->parentWidget(), p);
    QVERIFY(b->isVisible());
    QCOMPARE(b->geometry(), QRect(0, 800 - 22 - 8, 792, 22));

    // A length typed on the picture calibrates, and the keys go back to the picture.
    f_.Move(QPoint(100, 100));
    MeasuringFixture::Key(Qt::Key_Return);
    MeasuringFixture::Key(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    MeasuringFixture::Key(Qt::Key_Return);
    MeasuringFixture::Key(Qt::Key_5);
    QTRY_COMPARE(QApplication::focusWidget(), b->EdResult);
    QTest::keyClick(b->EdResult, Qt::Key_0);
    QTest::keyClick(b->EdResult, Qt::Key_Return);
    QCOMPARE(double(b->EdFaktor->ValueFloat()), 0.5);
    QTRY_COMPARE(QApplication::focusWidget(), p);

    // "M" takes the picture away: the bar stays, a window of its own; pressed again, it lies
    // in the new picture with the figure kept.
    b->Panel1Click();
    QVERIFY(!p->isVisible());
    QVERIFY(b->isWindow());
    QVERIFY(b->isVisible());
    b->Panel1Click();
    QTRY_VERIFY(p->isVisible());
    QVERIFY(b->Docked());
    QVERIFY(b->isVisible());
    QCOMPARE(f_.Objects().Count(), 1);
  }
};

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  TestPixelWayland test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}
#include "test_pixel_wayland.moc"
