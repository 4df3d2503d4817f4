// Measuring on a real Wayland compositor (tests/e2e/wayland.sh starts it with a stand-in
// portal). Nothing outside may inject input there, so this program is the program's windows
// driven from inside: "&Messen" shows the portal's picture full screen and one to one, the
// arrow keys move the key cursor (a crosshair on the screen), Enter clicks with it, and F2
// saves the line through the file dialog.
// Environment: MENSOLDE_E2E_PICTURE (the portal's PNG), MENSOLDE_E2E_FIGURES (the file to
// save), the working folder holds the catalogue.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "measuring/mens1mess.h"
#include "measuring/mens1pixel.h"
#include "measuring/screenlayer.h"
#include "tests/gui/guitest.h"
#include "windows/appwindows.h"
#include "windows/mens1main.h"

namespace {

QStringList g_messages;
void RecordMessage(MessageKind, const QString& caption, const QString& text) { g_messages << caption + ": " + text; }

// What the compositor shows, in its output's pixels.
QImage CompositorPicture() {
  QTemporaryDir dir;
  QProcess shooter;
  shooter.setWorkingDirectory(dir.path());
  shooter.start(QStringLiteral("weston-screenshooter"), {});
  // The program goes on drawing while the compositor takes its picture.
  if (!QTest::qWaitFor([&] { return shooter.state() == QProcess::NotRunning; }, 20000)) {
    shooter.kill();
    shooter.waitForFinished();
    return QImage();
  }
  const QStringList shots = QDir(dir.path()).entryList({QStringLiteral("*.png")});
  if (shots.isEmpty()) return QImage();
  return QImage(dir.filePath(shots.first())).convertToFormat(QImage::Format_RGB32);
}

// The first pixel in which two pictures differ above row `rows`; (-1, -1) for none.
QPoint FirstDifference(const QImage& a, const QImage& b, int rows) {
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) return {x, y};
  return {-1, -1};
}

}  // namespace

class WaylandMeasuring : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(QGuiApplication::platformName().startsWith("wayland"));
    QVERIFY(PinLook());
    SetNumberConventions();
    SetMessageSink(RecordMessage);
    CreateWindows();
  }
  void cleanupTestCase() {
    DestroyWindows();
    SetMessageSink(nullptr);
  }

  void measuresWithTheKeysOnThePortalsPicture() {
    QImage picture(qEnvironmentVariable("MENSOLDE_E2E_PICTURE"));
    QVERIFY(!picture.isNull());
    picture = picture.convertToFormat(QImage::Format_RGB32);
    QVERIFY(!ScreenLayer().CanMoveCursor());
    QVERIFY(!ScreenLayer().CanPlaceWindows());

    App.FMain->show();
    QVERIFY(QTest::qWaitForWindowExposed(App.FMain));
    QTest::mouseClick(App.FMain->sbMessen, Qt::LeftButton);
    TFPixel* overlay = App.FPixel;
    QVERIFY2(QTest::qWaitFor([&] { return overlay->isVisible(); }, 15000), qPrintable(g_messages.join('\n')));
    QVERIFY(QTest::qWaitForWindowExposed(overlay));
    QVERIFY(overlay->isFullScreen());
    QVERIFY(App.FMessen->Docked() && App.FMessen->isVisible());
    QCOMPARE(overlay->ImgScreen(), picture);

    // On the compositor's output the picture lies one to one, but for the bar's strip.
    const int r = qRound(overlay->Screen().Ratio);
    const int barTop = picture.height() - 40 * r;
    QImage shown;
    QVERIFY(QTest::qWaitFor([&] {
      shown = CompositorPicture();
      return shown.size() == picture.size() && FirstDifference(shown, picture, barTop) == QPoint(-1, -1);
    }, 30000));

    // The key cursor starts in the middle; a hundred device pixels to the right by keys.
    const QPoint start = picture.rect().center();
    QTest::keyClick(overlay, Qt::Key_Return);
    QTest::keyClick(overlay, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    const QPoint end = start + QPoint(100, 0);
    QCOMPARE(overlay->CursorImagePos(), end);
    QCOMPARE(App.FMessen->LabelMesswert->text(), QString("100.00"));
    // The crosshair is on the screen: black arms on a white rim, the pixel itself free.
    const int arm = qRound(10.0 * r) - 1;
    QVERIFY(QTest::qWaitFor([&] {
      shown = CompositorPicture();
      return !shown.isNull() && shown.pixel(end.x() + arm, end.y()) == qRgb(0, 0, 0) &&
             shown.pixel(end.x() + arm, end.y() - 1) == qRgb(255, 255, 255) &&
             shown.pixel(end.x(), end.y() + arm) == qRgb(0, 0, 0);
    }, 30000));
    QTest::keyClick(overlay, Qt::Key_Return);
    QVERIFY(overlay->Objects.Obj && overlay->Objects.Obj->Complete());

    // F2 saves the figures; the dialog gets the name as typed.
    const QString figures = qEnvironmentVariable("MENSOLDE_E2E_FIGURES");
    QFileDialog* dialog = overlay->SaveDialog1();
    // Answered once it is up, however long that takes; the key returns when it is closed.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, dialog, [dialog, figures, &answer] {
      if (!dialog->isVisible()) return;
      answer.stop();
      if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->setText(figures);
      QMetaObject::invokeMethod(dialog, "accept");
    });
    answer.start(20);
    QTest::keyClick(overlay, Qt::Key_F2);
    QVERIFY(QFile::exists(figures));
    QVERIFY2(g_messages.isEmpty(), qPrintable(g_messages.join('\n')));
  }
};

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  WaylandMeasuring test;
  return QTest::qExec(&test, argc, argv);
}
#include "wayland_measuring.moc"
