// The new-unit dialog: the unit line it appends, its refusals and its reset on activation.
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "components/HLEdit.h"
#include "core/catalogue.h"
#include "tests/gui/guitest.h"
#include "windows/appwindows.h"
#include "windows/errorreport.h"
#include "windows/mens1app.h"
#include "windows/mens1main.h"
#include "windows/mens1neu.h"

namespace {

QStringList g_errors;
void RecordError(MessageKind, const QString&, const QString& text) { g_errors.append(text); }

const QByteArray FixtureCatalogue = "[Metrisch]\t1\r\nm\t1\r\n";

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class TestNeu : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  QString oldDir_;
  QString catalogue_;

  void Fill(TFNeu& dialog, const QString& name, const QString& quantity, const QString& metres,
            const QString& add) {
    dialog.EdNeu->setText(name);
    for (auto [field, text] : {std::pair{dialog.EdQuant, quantity}, {dialog.EdMeter, metres}, {dialog.EdAdd, add}}) {
      field->clear();
      QTest::keyClicks(field, text);  // typed: the field reads it when asked
    }
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    QVERIFY(PinLook());
    oldDir_ = EnterTestFolder(dir_.path(), dir_.filePath("config"), RecordError);
    catalogue_ = dir_.filePath("mens1.txt");
  }

  void cleanupTestCase() { LeaveTestFolder(oldDir_); }

  void init() {
    g_errors.clear();
    App = AppWindows{};
    QFile file(catalogue_);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(FixtureCatalogue);
  }

  void layoutAsDesigned() {
    TFNeu dialog;
    QCOMPARE(dialog.windowTitle(), QString("Neu"));
    QCOMPARE(dialog.size(), QSize(135, 194));
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QCOMPARE(dialog.EdNeu->geometry(), QRect(5, 16, 121, 21));
    QCOMPARE(dialog.EdQuant->geometry(), QRect(5, 59, 121, 21));
    QCOMPARE(dialog.EdMeter->geometry(), QRect(5, 100, 121, 21));
    QCOMPARE(dialog.EdAdd->geometry(), QRect(5, 139, 121, 21));
    QCOMPARE(dialog.BOK->geometry(), QRect(70, 168, 58, 20));
    QCOMPARE(dialog.EdNeu->EditType(), etString);
    QCOMPARE(dialog.EdQuant->EditType(), etFloat);
    QCOMPARE(dialog.EdMeter->toolTip(), QString("Umrechnungsfaktor in die Grundeinheit (m)"));
    QCOMPARE(dialog.EdNeu->text(), QString("0"));
    QCOMPARE(dialog.EdQuant->text(), QString("ungültig"));
    QCOMPARE(dialog.EdAdd->text(), QString("0"));
  }

  // Defaults, the worked example and a summand, each through OK.
  void confirmedUnitIsAppended_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("metres");
    QTest::addColumn<QString>("add");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("defaults") << QString() << QString() << QString() << QString()
                              << QByteArray("(neue Einheit)\t1\t0\r\n");
    QTest::newRow("Elle") << "Elle" << "3" << "1.7" << "0" << QByteArray("Elle\t0.56666666666666666666\t0\r\n");
    QTest::newRow("summand") << "Grad" << "2" << "1" << "-0,25" << QByteArray("Grad\t0.5\t-0.25\r\n");
    QTest::newRow("umlaut") << "Fuß" << "1" << "0.3" << "0" << QByteArray("Fu\xDF\t0.3\t0\r\n");
    QTest::newRow("tiny") << "Winzig" << "1" << "1e-35" << "0" << QByteArray("Winzig\t1E-35\t0\r\n");
  }
  void confirmedUnitIsAppended() {
    QFETCH(QString, name);
    QFETCH(QString, quantity);
    QFETCH(QString, metres);
    QFETCH(QString, add);
    QFETCH(QByteArray, line);
    TFNeu dialog;
    dialog.CatalogueFile = catalogue_.toStdString();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.EdNeu->text(), QString("(neue Einheit)"));
    QCOMPARE(dialog.EdQuant->text(), QString("1.00"));
    QCOMPARE(dialog.EdMeter->text(), QString("1.00"));
    if (!name.isEmpty()) Fill(dialog, name, quantity, metres, add);
    QTest::mouseClick(dialog.BOK, Qt::LeftButton);
    QVERIFY(g_errors.isEmpty());
    QVERIFY(dialog.isHidden());
    QCOMPARE(ReadAll(catalogue_), FixtureCatalogue + line);
  }

  // Names that would corrupt the catalogue and a quantity of 0: reported, nothing written,
  // the dialog stays open with what the user typed.
  void refusedEntries_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("metres");
    QTest::addColumn<QString>("message");
    QTest::newRow("[") << "Elle [alt]" << "1" << "1.7" << "Klammern";
    QTest::newRow("]") << "Elle]" << "1" << "1.7" << "Klammern";
    QTest::newRow("tab") << "El\tle" << "1" << "1.7" << "Tabulatoren";
    QTest::newRow("line break") << "El\nle" << "1" << "1.7" << "Zeilenumbrüche";
    QTest::newRow("carriage return") << "El\rle" << "1" << "1.7" << "Zeilenumbrüche";
    QTest::newRow("comment") << ";Elle" << "1" << "1.7" << ";";
    QTest::newRow("not in the file's code page") << "πῆχυς" << "1" << "1.7" << "Zeichen";
    QTest::newRow("quantity 0") << "Elle" << "0" << "1.7" << "durch Null";
    QTest::newRow("quantity invalid") << "Elle" << "abc" << "1.7" << "durch Null";
    QTest::newRow("metres 0") << "Elle" << "1" << "0" << "keine Länge";
    QTest::newRow("metres invalid") << "Elle" << "1" << "abc" << "keine Länge";
    QTest::newRow("factor beyond reals") << "Elle" << "1e-4000" << "1e4000" << "keine darstellbare Zahl";
  }
  void refusedEntries() {
    QFETCH(QString, name);
    QFETCH(QString, quantity);
    QFETCH(QString, metres);
    QFETCH(QString, message);
    TFNeu dialog;
    dialog.CatalogueFile = catalogue_.toStdString();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    Fill(dialog, name, quantity, metres, "0");
    QVERIFY_THROWS_EXCEPTION(MensoldeError, dialog.BOKClick());
    // The button reports through the general error report.
    QTest::mouseClick(dialog.BOK, Qt::LeftButton);
    QCOMPARE(g_errors.size(), 1);
    QVERIFY2(g_errors[0].contains(message), qPrintable(g_errors[0]));
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.EdNeu->text(), name);
    QCOMPARE(ReadAll(catalogue_), FixtureCatalogue);
  }

  void keysConfirmAndCancel() {
    TFNeu dialog;
    dialog.CatalogueFile = catalogue_.toStdString();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClick(dialog.EdMeter, Qt::Key_Escape);  // swallowed by the dialog
    QVERIFY(dialog.isHidden());
    QCOMPARE(ReadAll(catalogue_), FixtureCatalogue);
    dialog.show();
    dialog.EdNeu->setText("Rute");
    QTest::keyClick(dialog.EdNeu, Qt::Key_Return);
    QVERIFY(dialog.isHidden());
    QCOMPARE(ReadAll(catalogue_), FixtureCatalogue + "Rute\t1\t0\r\n");
  }

  void activationResetsExceptAfterAMessageBox() {
    TFNeu dialog;
    QWidget other;
    other.resize(50, 50);
    other.show();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    Fill(dialog, "Elle", "3", "1.7", "0.5");

    // Back from a message box of the program: what the user typed stays.
    QTimer::singleShot(50, [] {
      if (QWidget* box = QApplication::activeModalWidget()) static_cast<QMessageBox*>(box)->accept();
    });
    QMessageBox box(QMessageBox::Warning, "Fehler", "Text", QMessageBox::Ok, &dialog);
    box.exec();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(dialog.EdNeu->text(), QString("Elle"));
    QCOMPARE(dialog.EdQuant->text(), QString("3"));

    // Activated again from another window: name, quantity and metres start again; the
    // summand stays.
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(dialog.EdNeu->text(), QString("(neue Einheit)"));
    QCOMPARE(dialog.EdQuant->text(), QString("1.00"));
    QCOMPARE(dialog.EdMeter->text(), QString("1.00"));
    QCOMPARE(dialog.EdAdd->text(), QString("0.5"));
  }

  void unitGoesThroughTheMainWindow() {
    TFMain main;
    App.FMain = &main;
    TFNeu dialog;
    dialog.show();
    dialog.EdNeu->setText("Klafter");
    dialog.EdMeter->SetValueFloat(1.8L);
    dialog.BOKClick();
    QCOMPARE(ReadAll("mens1.txt"), FixtureCatalogue + "Klafter\t1.8\t0\r\n");
    App = AppWindows{};
  }
};

QTEST_MAIN(TestNeu)
#include "test_neu.moc"
