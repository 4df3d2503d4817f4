// The pocket calculator window: keyboard and buttons reach the engine, values flow to and
// from the converter's input line, the window's own menu.
#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include "calculators/mens1Calc.h"
#include "tests/gui/toolwindow_fixture.h"
#include "windows/appwindows.h"
#include "windows/formcommon.h"
#include "windows/helpviewer.h"

namespace {

// Types a sequence: "\n" stands for Enter, "\b" for backspace, "\x1b" for Escape.
void Type(QWidget* w, const QString& keys) {
  for (QChar c : keys) {
    if (c == u'\n')
      QTest::keyClick(w, Qt::Key_Return);
    else if (c == u'\b')
      QTest::keyClick(w, Qt::Key_Backspace);
    else if (c == u'\x1b')
      QTest::keyClick(w, Qt::Key_Escape);
    else
      QTest::keyClicks(w, QString(c));
  }
}

}  // namespace

class TestCalc : public ToolWindowTest {
  Q_OBJECT

 private slots:
  void createdCleared() {
    TFCalc calc;
    QCOMPARE(calc.windowTitle(), QString("Rechner"));
    QCOMPARE(calc.size(), QSize(151, 171));
    QCOMPARE(calc.DisplayPanel->text(), QString("0"));
    QCOMPARE(calc.Pointbutton->text(), QString("."));
    QCOMPARE(calc.DisplayPanel->geometry(), QRect(2, 2, 147, 24));
    QCOMPARE(calc.Engine().EntryState(), TCalcEngine::Ready);
    // Speed buttons never take the focus away from the window's keyboard.
    for (QToolButton* b : calc.findChildren<QToolButton*>()) QCOMPARE(b->focusPolicy(), Qt::NoFocus);
  }

  void keyboard_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("panel");
    QTest::newRow("add, repeat") << "2+3===" << "11";
    QTest::newRow("enter is equals") << "2+3\n\n" << "8";
    QTest::newRow("operator replaced") << "2+*3=" << "6";
    QTest::newRow("fifteen digits") << "1/3=" << "0.333333333333333";
    QTest::newRow("clear keeps repeat") << "2+3=C=" << "3";
    QTest::newRow("lower-case clear") << "2+3=c=" << "3";
    QTest::newRow("division by zero") << "7/0=" << "Error";
    QTest::newRow("error cleared by operator") << "7/0=+" << "0";
    QTest::newRow("new number after error") << "7/0=+4" << "4";
    QTest::newRow("digit after error") << "7/0=5" << "5";
    QTest::newRow("leading zero") << "07" << "7";
    QTest::newRow("zeros") << "00" << "0";
    QTest::newRow("point first, second ignored") << ".." << "0.";
    QTest::newRow("fifteen characters at most") << "12345678901234567" << "123456789012345";
    QTest::newRow("point counts") << "1234567.8901234567" << "1234567.8901234";
    QTest::newRow("sign change while typing") << "12_3" << "-123";
    QTest::newRow("scientific") << "10000000*100000000=" << "1E15";
    QTest::newRow("percent of sum") << "50+10%" << "55";
    QTest::newRow("percent of difference") << "50-10%" << "45";
    QTest::newRow("percent factor") << "50*10%" << "5";
    QTest::newRow("percent divisor") << "50/10%" << "500";
    QTest::newRow("backspace") << "123\b" << "12";
    QTest::newRow("backspace to zero") << "7\b\b" << "0";
    QTest::newRow("backspace leaves results alone") << "2+3=\b" << "5";
    QTest::newRow("comma, escape, letters ignored") << ",5\x1b" "x" << "5";
    QTest::newRow("equals key") << "6*7=" << "42";
  }

  void keyboard() {
    QFETCH(QString, keys);
    QFETCH(QString, panel);
    TFCalc calc;
    calc.show();
    Type(&calc, keys);
    QCOMPARE(calc.DisplayPanel->text(), panel);
    QVERIFY(calc.isVisible());  // Escape does not close the calculator
  }

  void operatorButtons_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("panel");
    QTest::newRow("plus") << "PlusButton" << "10";
    QTest::newRow("minus") << "MinusButton" << "6";
    QTest::newRow("multiply") << "MultiplyButton" << "16";
    QTest::newRow("divide") << "DivideButton" << "4";
  }

  void operatorButtons() {
    QFETCH(QString, button);
    QFETCH(QString, panel);
    TFCalc calc;
    QTest::mouseClick(calc.DigitButton[8], Qt::LeftButton);
    QTest::mouseClick(calc.findChild<QToolButton*>(button), Qt::LeftButton);
    QTest::mouseClick(calc.DigitButton[2], Qt::LeftButton);
    QTest::mouseClick(calc.EqualButton, Qt::LeftButton);
    QCOMPARE(calc.DisplayPanel->text(), panel);
  }

  void otherButtons() {
    TFCalc calc;
    for (int d : {1, 2, 3}) QTest::mouseClick(calc.findChild<QToolButton*>(QString("Button%1").arg(d)), Qt::LeftButton);
    QTest::mouseClick(calc.Pointbutton, Qt::LeftButton);
    QTest::mouseClick(calc.DigitButton[5], Qt::LeftButton);
    QCOMPARE(calc.DisplayPanel->text(), QString("123.5"));
    QTest::mouseClick(calc.BackButton, Qt::LeftButton);
    QTest::mouseClick(calc.NegativeButton, Qt::LeftButton);
    QCOMPARE(calc.DisplayPanel->text(), QString("-123"));
    QTest::mouseClick(calc.PlusButton, Qt::LeftButton);
    QTest::mouseClick(calc.DigitButton[4], Qt::LeftButton);
    QTest::mouseClick(calc.DigitButton[0], Qt::LeftButton);
    QTest::mouseClick(calc.Percentbutton, Qt::LeftButton);
    QCOMPARE(calc.DisplayPanel->text(), QString("-172.2"));  // -123 + 40 % of -123
    QTest::mouseClick(calc.ClearButton, Qt::LeftButton);
    QCOMPARE(calc.DisplayPanel->text(), QString("0"));
  }

  void overflowIsAnError() {
    // Beyond the extended range a result would read "INF" and hand on nothing usable.
    TFCalc calc;
    Type(&calc, "99999999999999*99999999999999=");
    for (int i = 0; i < 400 && calc.Engine().EntryState() != TCalcEngine::Error; ++i) Type(&calc, "=");
    QCOMPARE(calc.DisplayPanel->text(), QString("Error"));
    Type(&calc, "+");
    QCOMPARE(calc.DisplayPanel->text(), QString("0"));
  }

  void displayClickConverts() {
    MakeMain();
    TFCalc calc;
    App.FCalc = &calc;
    main_->Recalc();
    const int entries = main_->CbResult->count();
    Type(&calc, "1/4=");
    QTest::mouseClick(calc.DisplayPanel, Qt::LeftButton);
    QCOMPARE(main_->InputLine->text(), QString("0.25"));
    QCOMPARE(main_->InputLine->ValueFloat(), 0.25L);
    // The conversion ran: a new history entry with 25 cm.
    QCOMPARE(main_->CbResult->count(), entries + 1);
    QCOMPARE(static_cast<double>(main_->Result.ExactResult), 25.0);
  }

  void displayClickInErrorHandsTextBeforeFailure() {
    MakeMain();
    TFCalc calc;
    Type(&calc, "7/0.00=");
    QCOMPARE(calc.DisplayPanel->text(), QString("Error"));
    QTest::mouseClick(calc.DisplayPanel, Qt::LeftButton);
    QCOMPARE(main_->InputLine->text(), QString("0.00"));
    QCOMPARE(main_->InputLine->ValueFloat(), 0.0L);
    QVERIFY(g_messages.isEmpty());
  }

  void displayClickWithoutMainWindow() {
    TFCalc calc;
    Type(&calc, "5");
    QTest::mouseClick(calc.DisplayPanel, Qt::LeftButton);
    QCOMPARE(calc.DisplayPanel->text(), QString("5"));
  }

  void valuesFromTheConverter() {
    MakeMain();
    TFCalc calc;
    App.FCalc = &calc;
    main_->InputLine->AssignText("2.5");
    main_->InputLineClick();
    QCOMPARE(calc.DisplayPanel->text(), QString("2.5"));
    // The taken-over value is an operand like any result.
    Type(&calc, "*4=");
    QCOMPARE(calc.DisplayPanel->text(), QString("10"));

    main_->InputLine->AssignText("3");
    main_->Recalc();
    main_->CbResultClick();  // 300 cm
    QCOMPARE(calc.DisplayPanel->text(), QString("300"));

    // In the error state the taken-over value shows, and the next key still clears.
    Type(&calc, "/0=");
    QCOMPARE(calc.DisplayPanel->text(), QString("Error"));
    calc.SetValue(1.5L);
    QCOMPARE(calc.DisplayPanel->text(), QString("Error"));
    QCOMPARE(calc.Engine().DisplayText(), std::string("1.5"));
    Type(&calc, "+");
    QCOMPARE(calc.DisplayPanel->text(), QString("0"));
  }

  void stayOnTopAndHide() {
    TFCalc calc;
    calc.show();
    QVERIFY(QTest::qWaitForWindowExposed(&calc));
    QVERIFY(!calc.StayOnTopMenuItem->isChecked());
    calc.StayOnTopMenuItem->trigger();
    QVERIFY(calc.StayOnTopMenuItem->isChecked());
    QVERIFY(calc.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(calc.isVisible());
    calc.StayOnTopMenuItem->trigger();
    QVERIFY(!calc.StayOnTopMenuItem->isChecked());
    QVERIFY(!(calc.windowFlags() & Qt::WindowStaysOnTopHint));
    QVERIFY(calc.isVisible());
    Type(&calc, "42");
    calc.HideMenuItem->trigger();
    QVERIFY(!calc.isVisible());
    calc.show();
    QCOMPARE(calc.DisplayPanel->text(), QString("42"));  // the state lives on
  }

  // Keys in the window's own menu reach the menu: Enter runs the highlighted item and is
  // no "=" for the calculator.
  void menuKeysReachTheMenu() {
    TFCalc calc;
    calc.show();
    QVERIFY(QTest::qWaitForWindowExposed(&calc));
    Type(&calc, "2+3");
    calc.PopupMenu->popup(calc.mapToGlobal(QPoint(10, 10)));
    QVERIFY(QTest::qWaitForWindowExposed(calc.PopupMenu));
    calc.PopupMenu->setActiveAction(calc.HideMenuItem);
    QTest::keyClick(calc.PopupMenu, Qt::Key_Return);
    QTRY_VERIFY(!calc.isVisible());
    QCOMPARE(calc.DisplayPanel->text(), QString("3"));
  }

  // Without a stored position and with the converter hidden (opened from the tray) it
  // opens in the middle of the screen; beside the converter is the main window's test.
  void firstShowingWithoutConverterCentres() {
    TFCalc calc;
    PlaceOnFirstShow(&calc);
    calc.show();
    QVERIFY(QTest::qWaitForWindowExposed(&calc));
    const QPoint centre = calc.screen()->availableGeometry().center();
    QVERIFY((calc.frameGeometry().center() - centre).manhattanLength() <= 4);
    calc.hide();
    calc.move(20, 30);
    calc.show();
    QCOMPARE(calc.pos(), QPoint(20, 30));
  }

  void f1OpensItsHelpTopic() { CheckF1OpensPage<TFCalc>("70.html"); }
};

QTEST_MAIN(TestCalc)
#include "moc_toolwindow_fixture.cpp"
#include "test_calc.moc"
