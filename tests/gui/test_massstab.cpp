// The scale finder: the scale computed from typed pixel values, its division error, the
// keys and the values it hands to the converter's input line.
#include <QGroupBox>
#include <QPushButton>
#include <QTest>

#include "measuring/mens1mass.h"
#include "tests/gui/toolwindow_fixture.h"
#include "windows/helpviewer.h"

// Tests the scale finder window (TFMassStab); each test builds its own window, and ToolWindowTest
// supplies Retype, ShowActive, MakeMain, main_ and g_messages, the messages shown to the user.
class TestMassStab : public ToolWindowTest {
  Q_OBJECT

 private slots:
  // A new window already holds one finished computation: 100 pixels to 1.00 with a measured length
  // of 100.00 gives 100.00.
  void createdWithOneComputation() {
    TFMassStab w;
    QCOMPARE(w.windowTitle(), QString("Maßstab ermitteln"));
    QVERIFY(w.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(w.Frame->title(), QString("Maßstab"));
    QCOMPARE(w.BCalc->text(), QString("&berechnen"));
    QCOMPARE(w.Pixel1->text(), QString("100.00"));
    QCOMPARE(w.Len1->text(), QString("1.00"));
    QCOMPARE(w.MLen->text(), QString("100.00"));
    QCOMPARE(w.MResult->text(), QString("100.00"));
    QCOMPARE(w.Len2->toolTip(), QString("bemaßte Strecke (angegebenes Maß)"));
    QVERIFY(g_messages.isEmpty());
  }

  // Every row fits result = MLen × (Pixel2/Len2) ÷ (Pixel1/Len1); a division by zero or an
  // unreadable divisor gives 0.00 and one message.
  void scale_data() {
    QTest::addColumn<QString>("pixel1");
    QTest::addColumn<QString>("len1");
    QTest::addColumn<QString>("pixel2");
    QTest::addColumn<QString>("len2");
    QTest::addColumn<QString>("mLen");
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("error");
    // 50 px for 2 is 25 px per unit and 150 px for 3 is 50, so 10 × 50 ÷ 25 = 20.00.
    QTest::newRow("worked example") << "50" << "2" << "150" << "3" << "10" << "20.00" << false;
    // Mixed fractions are read: 40 ÷ 1.5 ≈ 26.67 and 80 ÷ 0.5 = 160, so 1 × 160 ÷ 26.67 = 6.00.
    QTest::newRow("fractions") << "40" << "1 1/2" << "80" << "1/2" << "1" << "6.00" << false;
    QTest::newRow("Len2 zero") << "50" << "2" << "150" << "0" << "10" << "0.00" << true;
    QTest::newRow("Pixel1 zero") << "0" << "2" << "150" << "3" << "10" << "0.00" << true;
    QTest::newRow("Pixel1 unreadable") << "x" << "2" << "150" << "3" << "10" << "0.00" << true;
    // An unreadable measured length counts as zero without a message, unlike an unreadable
    // divisor.
    QTest::newRow("MLen unreadable") << "50" << "2" << "150" << "3" << "m" << "0.00" << false;
  }

  void scale() {
    QFETCH(QString, pixel1);
    QFETCH(QString, len1);
    QFETCH(QString, pixel2);
    QFETCH(QString, len2);
    QFETCH(QString, mLen);
    QFETCH(QString, result);
    QFETCH(bool, error);
    TFMassStab w;
    Retype(w.Pixel1, pixel1);
    Retype(w.Len1, len1);
    Retype(w.Pixel2, pixel2);
    Retype(w.Len2, len2);
    Retype(w.MLen, mLen);
    // Return in the measured length field starts the computation.
    QTest::keyClick(w.MLen, Qt::Key_Return);
    QCOMPARE(w.MResult->text(), result);
    QCOMPARE(g_messages.size(), error ? 1 : 0);
    if (error) QVERIFY(g_messages.front().contains("Null"));
    // The other fields keep their texts (an unreadable one shows "ungültig").
    QCOMPARE(w.Pixel2->text(), pixel2);
    QCOMPARE(w.Len1->text(), len1);
    if (pixel1 == "x") QCOMPARE(w.Pixel1->text(), InvalidText);
  }

  // ShowActive is needed so that focus and Tab act as for a visible window; 300 px against the
  // default 100 px per unit triples 100 to 300.00, and then 10 to 30.00.
  void buttonAndLeavingCompute() {
    TFMassStab w;
    ShowActive(w);
    Retype(w.Pixel2, "300");
    QTest::mouseClick(w.BCalc, Qt::LeftButton);
    QCOMPARE(w.MResult->text(), QString("300.00"));
    w.MLen->setFocus();
    Retype(w.MLen, "10");
    QTest::keyClick(w.MLen, Qt::Key_Tab);
    QCOMPARE(w.MResult->text(), QString("30.00"));
  }

  // Escape hides the window before the field can undo the typing; the result only changes at the
  // next Return, where 100 px for 4 gives 100 × 25 ÷ 100 = 25.00.
  void escapeHidesAndKeepsTypedText() {
    TFMassStab w;
    ShowActive(w);
    w.Len2->setFocus();
    Retype(w.Len2, "4");
    QTest::keyClick(w.Len2, Qt::Key_Escape);
    QVERIFY(!w.isVisible());
    QCOMPARE(w.Len2->text(), QString("4"));  // the field's own Escape did not put "1.00" back
    QCOMPARE(w.MResult->text(), QString("100.00"));
    w.show();
    QTest::keyClick(w.Len2, Qt::Key_Return);
    QCOMPARE(w.MResult->text(), QString("25.00"));
  }

  // MakeMain creates the converter, whose input line gets each keystroke in Len1 as a number with
  // two decimals.
  void typingLen1FeedsInputLine() {
    MakeMain(false);
    TFMassStab w;
    ShowActive(w);
    w.Len1->setFocus();
    w.Len1->selectAll();
    QStringList seen;
    for (QChar c : QString("12.5")) {
      QTest::keyClicks(w.Len1, QString(c));
      seen << main_->InputLine->text();
    }
    // "12." adds nothing to 12, so the input line repeats 12.00.
    QCOMPARE(seen, (QStringList{"1.00", "12.00", "12.00", "12.50"}));
    // A text half typed is not passed on and stays as typed.
    w.Len1->selectAll();
    QTest::keyClicks(w.Len1, "-");
    QCOMPARE(w.Len1->text(), QString("-"));
    QCOMPARE(main_->InputLine->text(), QString("12.50"));
    QTest::keyClicks(w.Len1, "3");
    QCOMPARE(main_->InputLine->text(), QString("-3.00"));
    QVERIFY(g_messages.isEmpty());
  }

  // A double-click on a typed field hands its value over, and a single click hands over the
  // result; 100 px for 2.5 gives 40.00.
  void clicksHandValuesOver() {
    MakeMain(false);
    TFMassStab w;
    ShowActive(w);
    Retype(w.Len2, "2.5");
    QTest::mouseDClick(w.Len2, Qt::LeftButton);
    QCOMPARE(main_->InputLine->text(), QString("2.50"));
    QTest::keyClick(w.Len2, Qt::Key_Return);
    QCOMPARE(w.MResult->text(), QString("40.00"));
    QTest::mouseClick(w.MResult, Qt::LeftButton);
    QCOMPARE(main_->InputLine->text(), QString("40.00"));
    QCOMPARE(main_->InputLine->ValueFloat(), 40.0L);
    // A plain click into a typed field only selects it.
    QTest::mouseClick(w.Pixel1, Qt::LeftButton);
    QCOMPARE(w.Pixel1->selectedText(), w.Pixel1->text());
    QCOMPARE(main_->InputLine->text(), QString("40.00"));
  }

  // With no converter made, the click handlers must do nothing harmful, and Return in Len1 still
  // computes: 100 px for 5 gives 500.00.
  void withoutMainWindow() {
    TFMassStab w;
    Retype(w.Len1, "5");
    w.Len2Click();
    w.MResultClick();
    QTest::keyClick(w.Len1, Qt::Key_Return);
    QCOMPARE(w.MResult->text(), QString("500.00"));
  }

  void f1OpensItsHelpTopic() { CheckF1OpensPage<TFMassStab>("80.html"); }
};

QTEST_MAIN(TestMassStab)
#include "moc_toolwindow_fixture.cpp"
#include "test_massstab.moc"
