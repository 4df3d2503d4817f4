// The overlay at scale factor 2: one image pixel is one device pixel, half a logical one.
// Mouse positions count twice, the cursor keys reach the device pixels between, and the
// picture is shown without resampling.
#include <QPixmap>

#include "tests/gui/test_pixel_fixture.h"

namespace {

QPoint Point(int i) {
  const TScreenPoint p = App.FPixel->Objects.Obj->StatusPt(i);
  return {p.x, p.y};
}

}  // namespace

class TestPixelScaled : public QObject {
  Q_OBJECT

  MeasuringFixture f_;

 private slots:
  void initTestCase() { QVERIFY(f_.SetUpOnce()); }
  void cleanupTestCase() { f_.TearDownOnce(); }
  void init() { f_.Start(2, QRect(0, 0, 320, 240)); }
  void cleanup() { f_.Stop(); }

  void aHundredDevicePixelsMeasureAHundred() {
    QCOMPARE(f_.P()->ImgScreen().size(), QSize(640, 480));
    QCOMPARE(f_.P()->geometry(), QRect(0, 0, 320, 240));
    f_.Click(QPointF(50, 50));
    f_.Click(QPointF(100, 50));
    QCOMPARE(Point(0), QPoint(100, 100));
    QCOMPARE(Point(1), QPoint(200, 100));
    QCOMPARE(f_.B()->LabelMesswert->text(), QString("100.00"));
  }

  void keysReachDevicePixelsBetweenLogicalOnes() {
    f_.Click(QPointF(50, 80));
    QCOMPARE(Point(0), QPoint(100, 160));
    MeasuringFixture::Key(Qt::Key_Right);
    QCOMPARE(f_.Screen.Cursor, QPoint(51, 80));  // the pointer at the nearest logical point
    MeasuringFixture::Key(Qt::Key_Return);
    QCOMPARE(Point(1), QPoint(101, 160));
    QCOMPARE(f_.B()->LabelMesswert->text(), QString("1.00"));
    // The pointer's own arrival where the keys put it was no move of the user's: Enter
    // still clicks on the exact pixel.
    MeasuringFixture::Key(Qt::Key_Return);
    QCOMPARE(Point(0), QPoint(101, 160));
    // So does a press without a move after the keys.
    MeasuringFixture::Key(Qt::Key_Right);
    MeasuringFixture::Key(Qt::Key_Right);
    f_.Press(QPointF(52, 80));
    QCOMPARE(Point(1), QPoint(103, 160));
    // A real move takes over again.
    f_.Move(QPointF(60, 80));
    MeasuringFixture::Key(Qt::Key_Return);
    QCOMPARE(Point(0), QPoint(120, 160));
  }

  // The figure in hand lies on the device pixels of its points, beside the picture.
  void rubberBandOnDevicePixels() {
    f_.Click(QPointF(50, 50));
    f_.Move(QPointF(150, 100));
    QImage shown = f_.P()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    shown.setDevicePixelRatio(1);
    int changed = 0, steps = 0;
    for (int x = 120; x <= 280; ++x, ++steps) {
      const int y = 100 + (x - 100) / 2;
      for (int dy = -1; dy <= 1; ++dy) changed += shown.pixel(x, y + dy) != f_.P()->ImgScreen().pixel(x, y + dy);
    }
    QVERIFY2(changed >= steps / 2, qPrintable(QString::number(changed)));
    QVERIFY(f_.P()->ImgLines() == f_.P()->ImgScreen());
  }

  void pictureShownOneToOne() {
    f_.Click(QPointF(50, 50));
    f_.Click(QPointF(100, 70));
    const QPixmap shown = f_.P()->grab();
    QCOMPARE(shown.devicePixelRatio(), 2.0);
    QImage pixels = shown.toImage().convertToFormat(QImage::Format_RGB32);
    pixels.setDevicePixelRatio(1);
    QCOMPARE(pixels, f_.P()->ImgLines());
  }
};

int main(int argc, char** argv) {
  qputenv("QT_SCALE_FACTOR", "2");
  QApplication app(argc, argv);
  TestPixelScaled test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}
#include "test_pixel_scaled.moc"
