// Nothing lost: the question about unsaved figures when measuring or the program ends, and
// the recovery file that keeps the figures against a crash and offers them back.
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QLockFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <memory>

#include "drawing/classtable.h"
#include "drawing/figfile.h"
#include "measuring/recovery.h"
#include "tests/gui/test_pixel_fixture.h"

namespace {

struct Question {
  QString text;
  QStringList buttons;
};
QList<Question> g_questions;
QStringList g_answers;  // the buttons to choose, in turn

int AnswerInTurn(const QString&, const QString& text, const QStringList& buttons) {
  g_questions.append({text, buttons});
  return g_answers.isEmpty() ? -2 : static_cast<int>(buttons.indexOf(g_answers.takeFirst()));
}

void RejectNextDialog(QFileDialog* dialog) {
  QTimer::singleShot(0, dialog, [dialog] { QMetaObject::invokeMethod(dialog, "reject"); });
}

// The figures as kinds and points, to compare lists made apart.
QString Shapes(const TObjList& list) {
  QStringList shapes;
  for (int32_t i = 0; i < list.Count(); ++i) {
    const TDrawObject* f = list.ObjNr(i);
    QString s = QString::fromStdString(f->ClassName());
    for (const TEPoint& p : f->Points) s += QStringLiteral(" %1,%2").arg(double(p.X)).arg(double(p.Y));
    shapes << s;
  }
  return shapes.join(QStringLiteral("; "));
}

QString ShapesInFile(const QString& file) {
  TObjList list;
  TLoadReport report;
  if (LoadFigures(QFile::encodeName(file).toStdString(), list, report) != TLoadResult::Ok) return QStringLiteral("?");
  return Shapes(list);
}

QByteArray Contents(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool Write(const QString& file, const QByteArray& bytes) {
  QFile f(file);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A process id that no process has any more.
qint64 GonePid() {
  QProcess p;
  p.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo $$")});
  p.waitForFinished();
  return p.readAllStandardOutput().trimmed().toLongLong();
}

}  // namespace

class TestRecovery : public QObject {
  Q_OBJECT

  MeasuringFixture f_;

  static TRecoveryFile* R() { return MeasuringFixture::P()->Recovery(); }
  static QString StateFolder() { return RecoveryFolders().first(); }
  // The file a run of the program writes, as a new run finds it.
  static QString SlotFile() {
    TRecoveryFile probe(RecoveryFolders(), [](bool) { return TFiguresSnapshot{}; });
    return probe.FileName();
  }

  void Line(QPoint a, QPoint b) {
    f_.Click(a);
    f_.Click(b);
  }
  // What the overlay announces after each change of the figures.
  static void Changed() { emit MeasuringFixture::P()->FiguresChanged(); }
  void DrawTwoFiguresAndAwaitTheirFile() {
    Line({100, 100}, {200, 100});
    emit MeasuringFixture::B()->ObjBox1->activated(KindCircle);
    Line({300, 300}, {340, 300});
    Changed();
    QTRY_VERIFY(QFileInfo::exists(R()->FileName()) && !R()->Busy());
    QCOMPARE(ShapesInFile(R()->FileName()), Shapes(f_.Objects()));
  }

 private slots:
  void initTestCase() { QVERIFY(f_.SetUpOnce()); }
  void cleanupTestCase() { f_.TearDownOnce(); }
  void init() {
    QDir(StateFolder()).removeRecursively();
    g_questions.clear();
    g_answers.clear();
    SetQuestionSink(AnswerInTurn);
  }
  void cleanup() {
    f_.Stop();
    SetQuestionSink(DiscardingAnswer);
  }

  void leavingUnsavedFiguresAsks_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("dialogAccepted");
    QTest::addColumn<bool>("left");
    QTest::newRow("Speichern") << "Speichern" << true << true;
    QTest::newRow("Speichern, the dialog cancelled") << "Speichern" << false << false;
    QTest::newRow("Verwerfen") << "Verwerfen" << false << true;
    QTest::newRow("Abbrechen") << "Abbrechen" << false << false;
  }
  void leavingUnsavedFiguresAsks() {
    QFETCH(QString, answer);
    QFETCH(bool, dialogAccepted);
    QFETCH(bool, left);
    f_.Start();
    DrawTwoFiguresAndAwaitTheirFile();
    const QString saved = f_.Path("saved.txt");
    QFile::remove(saved);  // no question about replacing it
    if (answer == QLatin1String("Speichern")) {
      if (dialogAccepted)
        AcceptNextDialog(f_.P()->SaveDialog1(), saved);
      else
        RejectNextDialog(f_.P()->SaveDialog1());
    }
    g_answers = {answer};
    f_.B()->Button2->click();  // "X"

    QCOMPARE(g_questions.size(), 1);
    QCOMPARE(g_questions[0].buttons, QStringList({"Speichern", "Verwerfen", "Abbrechen"}));
    QVERIFY(g_questions[0].text.contains("nicht gespeichert"));
    QCOMPARE(f_.P()->isVisible(), !left);
    QCOMPARE(f_.B()->isVisible(), !left);
    QCOMPARE(f_.P()->HasUnsavedChanges(), !left);
    QTRY_COMPARE(QFileInfo::exists(R()->FileName()), !left);  // kept as long as the figures are unsaved
    QCOMPARE(f_.Objects().Count(), 2);
    if (dialogAccepted) QCOMPARE(ShapesInFile(saved), Shapes(f_.Objects()));

    // Left once, they are not asked about again.
    if (left) {
      StartMeasuring();
      f_.B()->Button2->click();
      QCOMPARE(g_questions.size(), 1);
      QVERIFY(!f_.P()->isVisible());
    }
  }

  void endingTheProgramAsksAndStaysOnAbbrechen() {
    f_.Start();
    // Heard, not obeyed: a quit of the test's event loops would end every later dialog at once.
    QObject::disconnect(App.FMain, &TFMain::QuitRequested, qApp, nullptr);
    QSignalSpy quit(App.FMain, &TFMain::QuitRequested);
    // Nothing unsaved: no question.
    App.FMain->Ende1Click();
    QCOMPARE(quit.count(), 1);
    QVERIFY(g_questions.isEmpty());

    Line({100, 100}, {200, 100});
    Changed();
    g_answers = {"Abbrechen"};
    App.FMain->Ende1Click();
    QCOMPARE(quit.count(), 1);
    QCOMPARE(g_questions.size(), 1);
    QVERIFY(f_.P()->isVisible());
    // Without a tray, closing the converter ends the program: the same question.
    App.FMain->SetHideOnClose(false);
    App.FMain->show();
    g_answers = {"Abbrechen"};
    App.FMain->close();
    QCOMPARE(quit.count(), 1);
    QVERIFY(App.FMain->isVisible());
    g_answers = {"Verwerfen"};
    App.FMain->close();
    QCOMPARE(g_questions.size(), 3);
    QCOMPARE(quit.count(), 2);
  }

  void sessionEndKeepsTheFiguresAtOnceAndAsksOnlyWhereAllowed() {
    f_.Start();
    R()->DelayMs = 60 * 60 * 1000;  // written by the session's end, not by the time
    Line({100, 100}, {200, 100});
    Changed();
    bool allowedAsked = false;
    QVERIFY(MayEndSession([&] {
      allowedAsked = true;
      return false;
    }));
    QVERIFY(allowedAsked);
    QVERIFY(g_questions.isEmpty());
    QCOMPARE(ShapesInFile(R()->FileName()), Shapes(f_.Objects()));
    // Where the session manager lets the program ask, "Abbrechen" holds the session.
    g_answers = {"Abbrechen"};
    QVERIFY(!MayEndSession([] { return true; }));
    QCOMPARE(g_questions.size(), 1);
  }

  // The real box: Enter takes the first button, Esc the escape button; a box nobody answers
  // within its time goes.
  void questionBoxKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("answer");
    QTest::newRow("Enter") << int(Qt::Key_Return) << 0;
    QTest::newRow("Esc") << int(Qt::Key_Escape) << 2;
    QTest::newRow("nobody") << 0 << -1;
  }
  void questionBoxKeys() {
    QFETCH(int, key);
    QFETCH(int, answer);
    SetQuestionSink(nullptr);
    QTimer press;
    QString shown;
    connect(&press, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      shown = box->text();
      if (key) QTest::keyClick(box, Qt::Key(key));
      press.stop();
    });
    press.start(10);
    const int chosen = AskQuestion(QStringLiteral("Messen"), QStringLiteral("Frage?"),
                                   {QStringLiteral("Speichern"), QStringLiteral("Verwerfen"), QStringLiteral("Abbrechen")},
                                   2, key ? 20000 : 300);
    QCOMPARE(chosen, answer);
    QCOMPARE(shown, QString("Frage?"));
  }

  void recoveryFileFollowsTheFigures() {
    f_.Start();
    QSignalSpy written(R(), &TRecoveryFile::Written);
    DrawTwoFiguresAndAwaitTheirFile();
    QCOMPARE(written.count(), 1);
    // A burst of changes is one write, of the last state.
    Line({400, 100}, {400, 200});
    for (int i = 0; i < 10; ++i) Changed();
    QVERIFY(R()->Settle(10000));
    QCOMPARE(written.count(), 2);
    QCOMPARE(ShapesInFile(R()->FileName()), Shapes(f_.Objects()));
    // In the user's state folder, private.
    QCOMPARE(QFileInfo(R()->FileName()).absolutePath(), StateFolder());
    QCOMPARE(QFile::permissions(StateFolder()) & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    // No figures, nothing to keep.
    f_.B()->Button1->click();  // "C"
    Changed();
    QTRY_VERIFY(!QFileInfo::exists(R()->FileName()));
    // F2 saved: nothing to keep either.
    Line({100, 100}, {200, 100});
    Changed();
    QTRY_VERIFY(QFileInfo::exists(R()->FileName()));
    QFile::remove(f_.Path("saved.txt"));
    AcceptNextDialog(f_.P()->SaveDialog1(), f_.Path("saved.txt"));
    MeasuringFixture::Key(Qt::Key_F2);
    QVERIFY(!f_.P()->HasUnsavedChanges());
    QTRY_VERIFY(!QFileInfo::exists(R()->FileName()));
  }

  void nextStartOffersTheFiguresBack_data() {
    QTest::addColumn<QString>("answer");
    QTest::newRow("Wiederherstellen") << "Wiederherstellen";
    QTest::newRow("Verwerfen") << "Verwerfen";
  }
  void nextStartOffersTheFiguresBack() {
    QFETCH(QString, answer);
    f_.Start();
    DrawTwoFiguresAndAwaitTheirFile();
    const QString shapes = Shapes(f_.Objects());
    const QString file = R()->FileName();
    // The program ends without a word (its windows simply go), the next one starts.
    f_.Stop();
    QVERIFY(QFileInfo::exists(file));
    const QString when = QFileInfo(file).lastModified().toString("dd.MM.yyyy, HH:mm");
    g_answers = {answer};
    f_.Start();
    QCOMPARE(g_questions.size(), 1);
    QCOMPARE(g_questions[0].buttons, QStringList({"Wiederherstellen", "Verwerfen"}));  // the first is the default
    QVERIFY2(g_questions[0].text.startsWith("Nach einem unerwarteten Ende sind 2 Figuren vom "), qPrintable(g_questions[0].text));
    QVERIFY(g_questions[0].text.contains(when));
    QCOMPARE(R()->FileName(), file);
    if (answer == QLatin1String("Wiederherstellen")) {
      QCOMPARE(Shapes(f_.Objects()), shapes);
      QVERIFY(f_.P()->HasUnsavedChanges());
      QVERIFY(f_.P()->ImgLines() != f_.P()->ImgScreen());  // drawn
      // Now this run's figures: written again, and asked about on leaving.
      Line({50, 50}, {60, 60});
      Changed();
      QTRY_COMPARE(ShapesInFile(file), Shapes(f_.Objects()));
    } else {
      QCOMPARE(f_.Objects().Count(), 0);
      QVERIFY(!QFileInfo::exists(file));
    }
    // Offered once.
    f_.B()->Panel1Click();  // the picture away, and a new one
    StartMeasuring();
    QVERIFY(f_.P()->isVisible());
    QCOMPARE(g_questions.size(), 1);
  }

  void restoredFiguresBringTheirCalibration() {
    {
      // Where the figures file keeps no calibration, there is none to bring.
      TObjList one;
      one.NewObj(KindLine)->Points = {TEPoint(1, 2), TEPoint(3, 4)};
      const TCalibration kept{0.25L, "m", 1};
      const std::string probe = QFile::encodeName(f_.Path("probe.txt")).toStdString();
      TCalibration read;
      TLoadReport report;
      if (SaveFigures(probe, one, &kept) != TSaveResult::Ok ||
          LoadFigures(probe, one, report, &read) != TLoadResult::Ok || read.Factor != kept.Factor)
        QSKIP("the figures file keeps no calibration");
    }
    f_.Start();
    f_.B()->SetCalibration({0.25L, "m", MeasuringFixture::Unit("m")});
    DrawTwoFiguresAndAwaitTheirFile();
    f_.Stop();
    g_answers = {"Wiederherstellen"};
    f_.Start();
    QCOMPARE(double(f_.B()->Calibration().Factor), 0.25);
  }

  void damagedFileIsSetAsideUnharmed() {
    const QString file = SlotFile();
    const QByteArray damaged("[Strecke 1]\r\nTY=TGibtEsNicht\r\n");
    QVERIFY(Write(file, damaged));
    f_.Start();
    QVERIFY(g_questions.isEmpty());
    QCOMPARE(f_.Objects().Count(), 0);
    QVERIFY(!QFileInfo::exists(file));
    const QStringList aside = QDir(StateFolder()).entryList({QFileInfo(file).fileName() + ".beschädigt-*"});
    QCOMPARE(aside.size(), 1);
    QCOMPARE(Contents(QDir(StateFolder()).filePath(aside[0])), damaged);
    QCOMPARE(g_messages.size(), 1);
    QVERIFY(g_messages[0].text.contains(aside[0]));
    // The run goes on keeping its own figures.
    Line({100, 100}, {200, 100});
    Changed();
    QTRY_COMPARE(ShapesInFile(file), Shapes(f_.Objects()));
  }

  // Two copies of the program never share a file; a copy that died leaves its name (and its
  // figures) to the next.
  void eachRunningCopyHasAFileOfItsOwn() {
    const QStringList folders = RecoveryFolders();
    TObjList figures;
    auto addLine = [&figures](Real x1, Real y1, Real x2, Real y2) {
      TDrawObject* line = figures.NewObj(KindLine);
      line->Points = {TEPoint(x1, y1), TEPoint(x2, y2)};
      line->Finish();
    };
    addLine(1, 2, 3, 4);
    auto source = [&figures](bool) { return TFiguresSnapshot{CopyFigures(figures), {}}; };
    auto first = std::make_unique<TRecoveryFile>(folders, source);
    TRecoveryFile second(folders, source);
    QVERIFY(!first->FileName().isEmpty() && !second.FileName().isEmpty());
    QVERIFY(first->FileName() != second.FileName());
    first->Changed();
    QVERIFY(first->Settle(10000));
    QVERIFY(!second.HasLeftover());

    // Killed: its lock stays behind, naming a process that is gone.
    const QString file = first->FileName(), lockName = first->LockFileName();
    QByteArray lock = Contents(lockName);
    first.reset();
    QVERIFY(!QFileInfo::exists(lockName));
    QVERIFY(Write(lockName, QByteArray::number(GonePid()) + lock.mid(lock.indexOf('\n'))));
    TRecoveryFile next(folders, source);
    QCOMPARE(next.FileName(), file);
    QVERIFY(next.HasLeftover());
    // Nothing is written over it before it has been dealt with.
    const QByteArray left = Contents(file);
    addLine(5, 6, 7, 8);
    next.Changed();
    next.Remove();
    next.Changed();
    QVERIFY(!next.Settle(10000));
    QCOMPARE(Contents(file), left);
    next.LeftoverTaken();
    QVERIFY(next.Settle(10000));
    QCOMPARE(ShapesInFile(file), Shapes(figures));
  }

  // A source busy with a figure in hand is asked again, not copied from, for a limited time.
  void busySourceIsAskedAgainWithinALimit_data() {
    QTest::addColumn<bool>("staysBusy");
    QTest::newRow("free again") << false;
    QTest::newRow("busy for longer than the limit") << true;
  }
  void busySourceIsAskedAgainWithinALimit() {
    QFETCH(bool, staysBusy);
    TObjList figures;
    figures.NewObj(KindLine)->Points = {TEPoint(1, 2), TEPoint(3, 4)};
    int asked = 0, copied = 0;
    bool busy = true;
    TRecoveryFile r(RecoveryFolders(), [&](bool mayWait) {
      ++asked;
      if (mayWait && busy) return TFiguresSnapshot::NotNow();
      ++copied;
      return TFiguresSnapshot{CopyFigures(figures), {}};
    });
    r.DelayMs = 0;
    r.RetryMs = 10;
    r.MaxWaitMs = staysBusy ? 300 : 60000;
    QSignalSpy written(&r, &TRecoveryFile::Written);
    r.Changed();
    QTRY_VERIFY(asked >= 3);
    QCOMPARE(copied, 0);
    if (!staysBusy) busy = false;
    QTRY_COMPARE(written.count(), 1);
    QCOMPARE(copied, 1);
  }

  void unusableStateFolderFallsBackToTheNext() {
    const QString blocked = f_.Path("blocked");
    QVERIFY(Write(blocked, "a file, no folder"));
    TRecoveryFile r({blocked + "/mensolde", f_.Path("cache/mensolde")}, [](bool) { return TFiguresSnapshot{}; });
    QCOMPARE(QFileInfo(r.FileName()).absolutePath(), f_.Path("cache/mensolde"));
    TRecoveryFile none({blocked + "/mensolde"}, [](bool) { return TFiguresSnapshot{}; });
    QSignalSpy noneFailed(&none, &TRecoveryFile::Failed);
    QVERIFY(none.FileName().isEmpty());
    QCOMPARE(noneFailed.count(), 1);
  }
};

QTEST_MAIN(TestRecovery)
#include "test_recovery.moc"
