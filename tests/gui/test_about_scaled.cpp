// The about box on a screen that scales by two: the logo drawn at twice the size, not the
// small one enlarged.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include "core/settings.h"
#include "tests/gui/guitest.h"
#include "windows/appwindows.h"
#include "windows/errorreport.h"
#include "windows/mens1about.h"

namespace {
void IgnoreError(MessageKind, const QString&, const QString&) {}
}  // namespace

class TestAboutScaled : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  QString oldDir_;

  // What the logo's label shows on the screen, in device pixels.
  static QImage Shown(TFAbout& about) {
    about.show();
    if (!QTest::qWaitForWindowExposed(&about)) return {};
    QImage shown = about.Image1->grab().toImage();
    about.hide();
    shown.setDevicePixelRatio(1);
    return shown;
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    QVERIFY(PinLook());
    const QDir data(QStringLiteral(MENSOLDE_SOURCE_DIR "/data"));
    for (const char* file : {"mens1.bmp", "mens1@2x.bmp"})
      QVERIFY(QFile::copy(data.filePath(file), dir_.filePath(file)));
    oldDir_ = EnterTestFolder(dir_.path(), dir_.filePath("config"), IgnoreError);
    Settings = TSettings{};
    App = AppWindows{};
  }

  void cleanupTestCase() { LeaveTestFolder(oldDir_); }

  // Fault: the 198 x 80 logo was enlarged, blurred, to 396 x 160 device pixels.
  void logoAtTwiceTheSize() {
    const QImage small(dir_.filePath("mens1.bmp")), large(dir_.filePath("mens1@2x.bmp"));
    QCOMPARE(large.size(), small.size() * 2);
    TFAbout about;
    QCOMPARE(about.Image1->size(), small.size());  // the box's layout stays
    const QImage shown = Shown(about);
    const QString difference = SeenDifference(shown, large);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QVERIFY(!SeenDifference(small.scaled(large.size()), large).isEmpty());  // told apart
  }

  // Without a large logo, or with one of another size, the small one is shown as before.
  void smallLogoWithoutAFittingLargeOne_data() {
    QTest::addColumn<QSize>("largeSize");
    QTest::newRow("none") << QSize();
    QTest::newRow("wrong size") << QSize(300, 100);
  }
  void smallLogoWithoutAFittingLargeOne() {
    QFETCH(QSize, largeSize);
    QVERIFY(QFile::remove(dir_.filePath("mens1@2x.bmp")) || !QFile::exists(dir_.filePath("mens1@2x.bmp")));
    if (largeSize.isValid()) {
      QImage odd(largeSize, QImage::Format_RGB32);
      odd.fill(Qt::red);
      QVERIFY(odd.save(dir_.filePath("mens1@2x.bmp"), "BMP"));
    }
    TFAbout about;
    QVERIFY(about.LargeLogo().isNull());
    QCOMPARE(about.Image1->size(), QSize(198, 80));
    QCOMPARE(about.Image1->pixmap().devicePixelRatio(), 1.0);
    QCOMPARE(about.Image1->pixmap().toImage(), QImage(dir_.filePath("mens1.bmp")).convertToFormat(about.Image1->pixmap().toImage().format()));
  }
};

int main(int argc, char** argv) {
  qputenv("QT_SCALE_FACTOR", "2");
  QApplication app(argc, argv);
  TestAboutScaled test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}
#include "test_about_scaled.moc"
