// The rule-of-three window: the proportion for typed values, the "ungültig" marks, the
// swap of X and C, the decimals after activation and the hand-over to the converter.
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "calculators/mens1drei.h"
#include "components/HLEdit.h"
#include "core/settings.h"
#include "tests/gui/toolwindow_fixture.h"
#include "windows/helpviewer.h"

class TestDreisatz : public ToolWindowTest {
  Q_OBJECT

 private slots:
  void createdAsDesigned() {
    TFDreisatz w;
    QCOMPARE(w.windowTitle(), QString("Dreisatz"));
    QCOMPARE(w.size(), QSize(240, 78));
    for (TEditHL* field : {w.EdDr1, w.EdDr2, w.EdDr3, w.EdDrX}) QCOMPARE(field->text(), QString("1.00"));
    QCOMPARE(w.LbRatio->text(), QString("1.00"));
    QCOMPARE(w.EdDr1->geometry(), QRect(14, 4, 88, 21));
    QCOMPARE(w.EdDr2->geometry(), QRect(14, 29, 88, 21));
    QCOMPARE(w.EdDrX->geometry(), QRect(149, 4, 88, 21));
    QCOMPARE(w.EdDr3->geometry(), QRect(149, 29, 88, 21));
    QCOMPARE(w.BUebernehmen->geometry(), QRect(150, 55, 88, 20));
    QCOMPARE(w.BUebernehmen->text(), QString("&Invertieren"));
    QVERIFY(w.EdDrX->isReadOnly());
    QVERIFY(!(w.EdDrX->focusPolicy() & Qt::TabFocus));
    QVERIFY(w.DirectOrder);
    QVERIFY(!w.PercentDisplay);
  }

  void proportions_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("c");
    QTest::addColumn<bool>("inverted");
    QTest::addColumn<bool>("percent");
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("ratio");
    QTest::addColumn<QString>("marked");  // field that shows "ungültig" and has the focus
    QTest::newRow("direct") << "1" << "4" << "10" << false << false << "2.50" << "0.25" << "";
    QTest::newRow("percent") << "1" << "4" << "10" << false << true << "2.50" << "25.00 %" << "";
    QTest::newRow("inverted") << "1" << "4" << "10" << true << false << "40.00" << "0.25" << "";
    QTest::newRow("fraction typed") << "1 1/2" << "3" << "4" << false << false << "2.00" << "0.50" << "";
    QTest::newRow("B zero") << "1" << "0" << "10" << false << false << "10.00" << "1.00" << "EdDr2";
    QTest::newRow("B zero, percent") << "3" << "0" << "10" << false << true << "10.00" << "100.00 %" << "EdDr2";
    QTest::newRow("B zero, inverted") << "1" << "0" << "10" << true << false << "10.00" << "1.00" << "EdDr2";
    // X keeps the value it had (1.00 from the start).
    QTest::newRow("A zero, inverted") << "0" << "4" << "10" << true << false << "1.00" << "0.00" << "EdDr1";
    QTest::newRow("B unreadable") << "1" << "b" << "10" << false << false << "10.00" << "1.00" << "EdDr2";
  }

  void proportions() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, c);
    QFETCH(bool, inverted);
    QFETCH(bool, percent);
    QFETCH(QString, x);
    QFETCH(QString, ratio);
    QFETCH(QString, marked);
    TFDreisatz w;
    if (inverted) w.ToggleState();
    if (percent) w.LbRatioClick();
    Retype(w.EdDr1, a);
    Retype(w.EdDr2, b);
    Retype(w.EdDr3, c);
    // Enter computes with the texts as typed, before any field is left.
    QTest::keyClick(w.EdDr3, Qt::Key_Return);
    QCOMPARE(w.EdDrX->text(), x);
    QCOMPARE(w.LbRatio->text(), ratio);
    if (!marked.isEmpty()) {
      auto* field = w.findChild<TEditHL*>(marked);
      QCOMPARE(field->text(), InvalidText);
      QCOMPARE(field->selectedText(), InvalidText);
      QCOMPARE(w.focusWidget(), field);
    } else {
      for (TEditHL* field : {w.EdDr1, w.EdDr2, w.EdDr3}) QVERIFY(field->text() != InvalidText);
    }
    QVERIFY(g_messages.isEmpty());
  }

  void unreadableFieldsCountAsZero() {
    TFDreisatz w;
    Retype(w.EdDr1, "a");
    Retype(w.EdDr2, "4");
    Retype(w.EdDr3, "10");
    QTest::keyClick(w.EdDr1, Qt::Key_Return);
    QCOMPARE(w.EdDr1->text(), InvalidText);
    QCOMPARE(w.EdDrX->text(), QString("0.00"));
    QCOMPARE(w.LbRatio->text(), QString("0.00"));
    Retype(w.EdDr1, "1");
    Retype(w.EdDr3, "c");
    QTest::keyClick(w.EdDr1, Qt::Key_Return);
    QCOMPARE(w.EdDr3->text(), InvalidText);
    QCOMPARE(w.EdDrX->text(), QString("0.00"));
    QCOMPARE(w.LbRatio->text(), QString("0.25"));
  }

  void invertingSwapsPlaces() {
    TFDreisatz w;
    Retype(w.EdDr1, "1");
    Retype(w.EdDr2, "4");
    Retype(w.EdDr3, "10");
    const QRect x = w.EdDrX->geometry(), c = w.EdDr3->geometry();
    const QRect lx = w.Label4->geometry(), lc = w.Label5->geometry();
    QTest::mouseClick(w.BUebernehmen, Qt::LeftButton);
    QVERIFY(!w.DirectOrder);
    QCOMPARE(w.EdDrX->text(), QString("40.00"));
    QCOMPARE(w.EdDrX->geometry(), c);
    QCOMPARE(w.EdDr3->geometry(), x);
    QCOMPARE(w.Label4->geometry(), lc);
    QCOMPARE(w.Label5->geometry(), lx);
    QTest::mouseClick(w.BUebernehmen, Qt::LeftButton);
    QVERIFY(w.DirectOrder);
    QCOMPARE(w.EdDrX->text(), QString("2.50"));
    QCOMPARE(w.EdDrX->geometry(), x);
    QCOMPARE(w.Label5->geometry(), lc);
  }

  void doubleClickInvertsOnce() {
    MakeMain();
    TFDreisatz w;
    ShowActive(w);
    Retype(w.EdDr1, "1");
    Retype(w.EdDr2, "4");
    Retype(w.EdDr3, "10");
    // Shown and active: X carries the 3 decimals of "Stellen Dreisatz".
    QTest::mouseDClick(w.EdDr3, Qt::LeftButton);
    QVERIFY(!w.DirectOrder);
    QCOMPARE(w.EdDrX->text(), QString("40.000"));
    QTest::mouseDClick(w.EdDrX, Qt::LeftButton);
    QVERIFY(w.DirectOrder);
    QCOMPARE(w.EdDrX->text(), QString("2.500"));
    // The next single click on X is a click again: X goes to the input line.
    QTest::mouseClick(w.EdDrX, Qt::LeftButton);
    QCOMPARE(main_->InputLine->text(), QString("2.50"));
  }

  void activationSetsDecimals() {
    TFDreisatz w;
    Retype(w.EdDr1, "1");
    Retype(w.EdDr2, "4");
    Retype(w.EdDr3, "10");
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&w, &activate);
    QCOMPARE(w.EdDrX->text(), QString("1.00"));  // texts already shown are not rewritten
    QTest::keyClick(w.EdDr1, Qt::Key_Return);
    QCOMPARE(w.EdDrX->text(), QString("2.500"));
    QCOMPARE(w.LbRatio->text(), QString("0.25"));
    QCOMPARE(w.EdDr1->text(), QString("1"));
    Settings.StellenDreisatz = 5;
    QCoreApplication::sendEvent(&w, &activate);
    QTest::keyClick(w.EdDr1, Qt::Key_Return);
    QCOMPARE(w.EdDrX->text(), QString("2.50000"));
  }

  void resultClickFillsInputLine() {
    MakeMain();
    main_->Recalc();
    const int entries = main_->CbResult->count();
    TFDreisatz w;
    ShowActive(w);
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&w, &activate);  // X with 3 decimals, the input line keeps 2
    Retype(w.EdDr1, "1");
    Retype(w.EdDr2, "4");
    Retype(w.EdDr3, "10");
    // No Enter: the click computes first.
    QTest::mouseClick(w.EdDrX, Qt::LeftButton);
    QCOMPARE(w.EdDrX->text(), QString("2.500"));
    QCOMPARE(main_->InputLine->text(), QString("2.50"));
    QCOMPARE(main_->InputLine->ValueFloat(), 2.5L);
    QCOMPARE(main_->CbResult->count(), entries);  // no conversion started
  }

  void resultClickWithoutMainWindow() {
    TFDreisatz w;
    Retype(w.EdDr2, "4");
    w.PanelClick();
    QCOMPARE(w.EdDrX->text(), QString("0.25"));
  }

  void leavingFieldComputes() {
    TFDreisatz w;
    ShowActive(w);
    w.EdDr1->setFocus();
    Retype(w.EdDr1, "3");
    QTest::keyClick(w.EdDr1, Qt::Key_Tab);
    QCOMPARE(w.focusWidget(), w.EdDr2);
    QCOMPARE(w.EdDrX->text(), QString("3.000"));
    // Leaving B at 0: B keeps the focus and shows "ungültig".
    Retype(w.EdDr2, "0");
    QTest::keyClick(w.EdDr2, Qt::Key_Tab);
    QCOMPARE(w.EdDr2->text(), InvalidText);
    QCOMPARE(w.focusWidget(), w.EdDr2);
  }

  void clickSelectsField() {
    TFDreisatz w;
    ShowActive(w);
    QTest::mouseClick(w.EdDr3, Qt::LeftButton, {}, QPoint(5, 10));
    QCOMPARE(w.EdDr3->selectedText(), QString("1.00"));
    QTest::mouseClick(w.EdDr3, Qt::LeftButton, {}, QPoint(20, 10));  // a second click too
    QCOMPARE(w.EdDr3->selectedText(), QString("1.00"));
  }

  void escapeHidesAndKeepsValues() {
    TFDreisatz w;
    ShowActive(w);
    w.EdDr1->setFocus();
    Retype(w.EdDr1, "7");
    QTest::keyClick(w.EdDr1, Qt::Key_Escape);
    QVERIFY(!w.isVisible());
    QCOMPARE(w.EdDr1->text(), QString("7"));  // the field's own Escape did not run
    w.show();
    QTest::keyClick(w.EdDr1, Qt::Key_Enter);
    QCOMPARE(w.EdDrX->text(), QString("7.000"));
    w.close();
    QVERIFY(!w.isVisible());
    QCOMPARE(w.EdDrX->text(), QString("7.000"));
  }

  void backgroundClickOpensMainMenu() {
    MakeMain();
    TFDreisatz w;
    ShowActive(w);
    QTest::mouseClick(w.Label2, Qt::LeftButton);
    // The menu opens within the click; anything the click posted is handled before looking.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QVERIFY(!main_->PopupMenu1->isVisible());  // a label is no free area
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(144, 66));
    QTRY_VERIFY(main_->PopupMenu1->isVisible());
    main_->PopupMenu1->close();
  }

  void f1OpensItsHelpTopic() { CheckF1OpensPage<TFDreisatz>("60.html"); }
};

QTEST_MAIN(TestDreisatz)
#include "moc_toolwindow_fixture.cpp"
#include "test_dreisatz.moc"
