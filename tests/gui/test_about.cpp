// The about box: its texts and clock, the start-up splash closed by any key or click except
// on the subtitle, and the missing logo.
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "components/HLUhr.h"
#include "core/settings.h"
#include "tests/gui/guitest.h"
#include "windows/appwindows.h"
#include "windows/errorreport.h"
#include "windows/mens1about.h"
#include "windows/mens1app.h"
#include "windows/mens1options.h"

namespace {

// Error texts collected through RecordError, the message sink EnterTestFolder installs; init
// clears them before each test.
QStringList g_errors;
void RecordError(MessageKind, const QString&, const QString& text) { g_errors.append(text); }

}  // namespace

class TestAbout : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  QString oldDir_;

  // Runs the splash modally and closes it with `action` once it shows; answers whether it
  // closed (a second, fallback key would close it otherwise) and its result.
  static std::pair<bool, int> RunSplash(TFAbout& about, std::function<void(TFAbout&)> action) {
    // Set inside the timer callback, read after the modal run returns.
    bool closedByAction = false;
    // A zero timer runs once ShowModalSplash's event loop is running; called before that, the
    // modal call would not return until something closed the box.
    QTimer::singleShot(0, [&] {
      QVERIFY(QTest::qWaitForWindowExposed(&about));
      action(about);
      // Read before the fallback key, so it tells whether the action alone closed the splash.
      closedByAction = !about.isVisible();
      // Space closes it anyway, so a case that fails to close ends with a failed check rather than
      // a hung test.
      if (about.isVisible()) QTest::keyClick(&about, Qt::Key_Space);
    });
    const int result = about.ShowModalSplash();
    return {closedByAction, result};
  }

 private slots:
  // Writes a logo and a background bitmap into the temporary folder that becomes the working
  // folder; boxAsDesigned recognises them by their size and colour.
  void initTestCase() {
    QVERIFY(dir_.isValid());
    // Sizes, geometries and size hints below hold only with the pinned style and font.
    QVERIFY(PinLook());
    QImage logo(120, 60, QImage::Format_RGB32);
    logo.fill(QColor(200, 100, 50));
    QVERIFY(logo.save(dir_.filePath("mens1.bmp"), "BMP"));
    QImage background(20, 10, QImage::Format_RGB32);
    background.fill(QColor(10, 20, 30));
    QVERIFY(background.save(dir_.filePath("mens1background.bmp"), "BMP"));
    oldDir_ = EnterTestFolder(dir_.path(), dir_.filePath("config"), RecordError);
  }

  void cleanupTestCase() { LeaveTestFolder(oldDir_); }

  // Fresh settings and window registry per test, since missingLogoIsReportedAndNamed changes the
  // logo's file name.
  void init() {
    g_errors.clear();
    Settings = TSettings{};
    App = AppWindows{};
  }

  void boxAsDesigned() {
    TFOptions options;
    // App points to the local options window, which is why the test ends by resetting App before
    // that window is destroyed.
    App.FOptions = &options;
    TFAbout about;
    QVERIFY(g_errors.isEmpty());
    QVERIFY(about.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(about.isModal());
    QCOMPARE(about.size(), QSize(348, 295));
    QCOMPARE(about.windowTitle(), QString("über Mensolde"));
    QCOMPARE(about.Background().toImage().pixelColor(1, 1), QColor(10, 20, 30));  // a copy
    QCOMPARE(about.Logo().size(), QSize(120, 60));
    QCOMPARE(about.Image1->geometry(), QRect(75, 13, 120, 60));
    QVERIFY(about.Label1->text().contains("Architekturhistoriker"));
    QCOMPARE(about.Label4->text(), QString("Angaben nach:"));
    QVERIFY(about.Label3->text().contains("Witthöft"));
    QVERIFY(about.Label5->text().contains("Verdenhalven"));
    QVERIFY(!about.Label3->toolTip().isEmpty() && !about.Label5->toolTip().isEmpty());
    QVERIFY(!about.Label2->toolTip().isEmpty());
    for (QLabel* label : {about.Label1, about.Label2, about.Label3, about.Label4, about.Label5}) {
      QVERIFY(!label->autoFillBackground());
      QVERIFY2(about.rect().contains(label->geometry()), qPrintable(label->objectName()));
      QVERIFY2(label->sizeHint().width() <= label->width(), qPrintable(label->objectName()));  // not cut
    }
    QCOMPARE(about.Uhr1->geometry(), QRect(141, 220, 68, 68));
    QCOMPARE(about.Uhr1->FrameWidth(), 3);
    QCOMPARE(about.Uhr1->Color(), QColor(0xB6, 0xF1, 0xC4));
    QCOMPARE(about.Uhr1->FaceBrush().color(), QColor(0x0B, 0x65, 0x92));
    QCOMPARE(about.Uhr1->SekZeiger().Color(), QColor(Qt::white));
    QCOMPARE(about.Uhr1->StdZeiger().Thickness(), 2);
    App = AppWindows{};
  }

  void anyKeyOrClickCloses() {
    // One box serves every case; each RunSplash shows it again after the previous case hid it.
    TFAbout about;
    const struct {
      const char* what;
      std::function<void(TFAbout&)> action;
      bool closes;
    } cases[] = {
        {"key", [](TFAbout& a) { QTest::keyClick(&a, Qt::Key_A); }, true},
        {"escape", [](TFAbout& a) { QTest::keyClick(&a, Qt::Key_Escape); }, true},
        {"window", [](TFAbout& a) { QTest::mouseClick(&a, Qt::LeftButton, {}, QPoint(5, 5)); }, true},
        {"logo", [](TFAbout& a) { QTest::mouseClick(a.Image1, Qt::LeftButton); }, true},
        {"source", [](TFAbout& a) { QTest::mouseClick(a.Label3, Qt::LeftButton); }, true},
        {"clock", [](TFAbout& a) { QTest::mouseClick(a.Uhr1, Qt::RightButton); }, true},
        {"subtitle", [](TFAbout& a) { QTest::mouseClick(a.Label1, Qt::LeftButton); }, false},
    };
    // Every case ends with Accepted and a hidden box, even the subtitle, which only the fallback
    // Space closes.
    for (const auto& c : cases) {
      const auto [closed, result] = RunSplash(about, c.action);
      QVERIFY2(closed == c.closes, c.what);
      QCOMPARE(result, int(QDialog::Accepted));
      QVERIFY(about.isHidden());
    }
  }

  void missingLogoIsReportedAndNamed() {
    Settings.BitmapLogo = "fehlt.bmp";
    // Creating the box reads the logo, and its absence is reported there.
    TFAbout about;
    QCOMPARE(g_errors.size(), 1);
    QVERIFY(g_errors[0].contains("fehlt.bmp"));
    QVERIFY(about.Logo().isNull());
    // Without a logo, Image1 shows the program's name as text and still fits inside the box.
    QCOMPARE(about.Image1->text(), QString("Mensolde"));
    QVERIFY(about.rect().contains(about.Image1->geometry()));
    const auto [closed, result] = RunSplash(about, [](TFAbout& a) { QTest::keyClick(&a, Qt::Key_Return); });
    QVERIFY(closed);
    QCOMPARE(g_errors.size(), 1);  // once, at creation only
  }
};

// Builds the test program's main; the moc include supplies the Q_OBJECT code for this class.
QTEST_MAIN(TestAbout)
#include "test_about.moc"
