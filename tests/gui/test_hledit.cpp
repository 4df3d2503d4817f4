// The typed edit field, driven by real key and focus events.

#include <QApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QPalette>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <cstdint>
#include <memory>

#include "components/HLEdit.h"

Q_DECLARE_METATYPE(TEditTypes)

namespace {

// A window with two fields, so the focus has somewhere to go. It records the keys its
// key preview (an event filter on the fields) and its own key handler see.
class Window : public QWidget {
 public:
  Window() : a(new TEditHL(this)), b(new TEditHL(this)) {
    a->setGeometry(10, 10, 150, 24);
    b->setGeometry(10, 40, 150, 24);
    a->installEventFilter(this);
    b->installEventFilter(this);
  }
  // Shows, activates and puts the focus on b, so a can be entered.
  void Open() {
    show();
    activateWindow();
    QApplication::setActiveWindow(this);
    QVERIFY(QTest::qWaitForWindowExposed(this));
    b->setFocus();
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) log << "preview:" + static_cast<QKeyEvent*>(event)->text();
    return false;
  }
  void keyPressEvent(QKeyEvent* event) override { log << "window:" + event->text(); }

  TEditHL* a;
  TEditHL* b;
  QStringList log;
};

bool Same(long double x, long double y) { return x == y; }

}  // namespace

class TestHLEdit : public QObject {
  Q_OBJECT

 private slots:
  void creationLeavesAnEmptyStringField();
  void typedTextIsReadOnLeaving_data();
  void typedTextIsReadOnLeaving();
  void emptiedFloatFieldTurnsInvalidOnLeaving();
  void settersWriteOnlyTheirOwnTypeAndSurviveFocus();
  void escapePutsBackTheRememberedText();
  void escapeWithoutRememberedTextEmptiesTheField();
  void changingTheTypeReadsAtOnce();
  void assignTextReadsAtOnceAndIsRemembered();
  void focusColoursAndEventOrder();
  void switchingWindowsDoesNotLeaveTheField();
  void keypressHandlerMayChangeOrSwallow();
  void enterGoesToTheWindowAndItsPreviewFirst();
  void datesAndTimesRoundTripInTheSystemFormats();
};

void TestHLEdit::creationLeavesAnEmptyStringField() {
  TEditHL field;
  QCOMPARE(field.EditType(), etString);
  QCOMPARE(field.text(), QString());
  QCOMPARE(field.Digits(), 2);
  QCOMPARE(field.RememberedText(), QString());
  QVERIFY(!field.isModified());
  QVERIFY(Same(field.ValueFloat(), 0));
  QCOMPARE(field.FormatDate(), QLocale::system().dateFormat(QLocale::ShortFormat));
  QCOMPARE(field.BGOnFocus(), field.palette().color(QPalette::Base));
  QCOMPARE(field.FGOnFocus(), field.palette().color(QPalette::Text));
}

void TestHLEdit::typedTextIsReadOnLeaving_data() {
  QTest::addColumn<TEditTypes>("type");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("shown");
  QTest::addColumn<double>("value");
  QTest::addColumn<int>("integer");

  QTest::newRow("mixed fraction") << etFloat << "1 1/2" << "1 1/2" << 1.5 << 1;
  QTest::newRow("comma typed") << etFloat << "3,5" << "3.5" << 3.5 << 3;
  QTest::newRow("comma in string field") << etString << "3,5" << "3,5" << 0.0 << 0;
  QTest::newRow("integer field reads fractions") << etInteger << "1 1/2" << "1 1/2" << 1.5 << 1;
  QTest::newRow("negative truncates to zero") << etFloat << "-2.75" << "-2.75" << -2.75 << -2;
  QTest::newRow("blanks kept, not read") << etFloat << "  2.5 " << "  2.5 " << 2.5 << 2;
  QTest::newRow("letters") << etFloat << "abc" << InvalidText << 0.0 << 0;
  QTest::newRow("zero denominator") << etFloat << "1/0" << InvalidText << 0.0 << 0;
  QTest::newRow("two blanks before fraction") << etFloat << "1  1/2" << InvalidText << 0.0 << 0;
  QTest::newRow("formula not read") << etFormula << "12" << "12" << 0.0 << 0;
  // 2^31 and more has no 32-bit integer: the integer saturates, the float is kept.
  QTest::newRow("large") << etFloat << "3000000000" << "3000000000" << 3e9 << INT32_MAX;
  QTest::newRow("large negative") << etFloat << "-3000000000" << "-3000000000" << -3e9 << INT32_MIN;
  QTest::newRow("just below 2^31") << etFloat << "2147483647.5" << "2147483647.5"
                                   << 2147483647.5 << INT32_MAX;
}

void TestHLEdit::typedTextIsReadOnLeaving() {
  QFETCH(TEditTypes, type);
  QFETCH(QString, typed);
  QFETCH(QString, shown);
  QFETCH(double, value);
  QFETCH(int, integer);

  Window w;
  w.a->SetEditType(type);
  w.a->clear();
  w.Open();
  w.a->setFocus();
  QTest::keyClicks(w.a, typed);
  QVERIFY(w.a->isModified());
  w.b->setFocus();

  QCOMPARE(w.a->text(), shown);
  QVERIFY(!w.a->isModified());
  QVERIFY2(Same(w.a->ValueFloat(), value), qPrintable(QString::number(double(w.a->ValueFloat()))));
  QCOMPARE(w.a->ValueInteger(), integer);
  QCOMPARE(w.a->ValueDate(), value);
  QCOMPARE(w.a->ValueTime(), value);
  if (shown == InvalidText) QCOMPARE(w.a->selectedText(), InvalidText);
}

void TestHLEdit::emptiedFloatFieldTurnsInvalidOnLeaving() {
  Window w;
  w.a->SetEditType(etFloat);
  QCOMPARE(w.a->text(), QStringLiteral("0"));
  w.Open();
  w.a->setFocus();
  w.a->end(false);
  QTest::keyClick(w.a, Qt::Key_Backspace);
  QCOMPARE(w.a->text(), QString());
  w.b->setFocus();
  QCOMPARE(w.a->text(), InvalidText);
  QVERIFY(Same(w.a->ValueFloat(), 0));

  // Not typed in since: leaving again reads nothing, and a value set meanwhile stays.
  w.a->SetValueFloat(7);
  w.a->setText(InvalidText);
  w.a->setFocus();
  w.b->setFocus();
  QVERIFY(Same(w.a->ValueFloat(), 7));
}

void TestHLEdit::settersWriteOnlyTheirOwnTypeAndSurviveFocus() {
  Window w;
  w.a->SetEditType(etFloat);
  w.a->SetValueFloat(1.0L / 3);
  QCOMPARE(w.a->text(), QStringLiteral("0.33"));
  QCOMPARE(w.a->RememberedText(), QStringLiteral("0.33"));
  // Entering and leaving without typing keeps the exact value, not the one shown.
  w.Open();
  w.a->setFocus();
  w.b->setFocus();
  QVERIFY(Same(w.a->ValueFloat(), 1.0L / 3));
  QCOMPARE(w.a->ValueInteger(), 0);

  w.a->SetDigits(4);
  w.a->SetValueFloat(-2.5L);
  QCOMPARE(w.a->text(), QStringLiteral("-2.5000"));

  TEditHL integer;
  integer.SetEditType(etInteger);
  integer.AssignText(QStringLiteral("7"));
  integer.SetValueFloat(2.5L);
  QCOMPARE(integer.text(), QStringLiteral("7"));
  QCOMPARE(integer.ValueInteger(), 7);
  QVERIFY(Same(integer.ValueFloat(), 2.5L));
  integer.SetValueInteger(-12);
  QCOMPARE(integer.text(), QStringLiteral("-12"));
  QCOMPARE(integer.RememberedText(), QStringLiteral("-12"));
  QVERIFY(Same(integer.ValueFloat(), 2.5L));  // each setter stores only its own value
}

void TestHLEdit::escapePutsBackTheRememberedText() {
  Window w;
  w.a->SetEditType(etFloat);
  w.a->SetValueFloat(5);
  QCOMPARE(w.a->text(), QStringLiteral("5.00"));
  w.Open();
  w.a->setFocus();
  QTest::keyClicks(w.a, "12");
  QTest::keyClick(w.a, Qt::Key_Escape);
  QCOMPARE(w.a->text(), QStringLiteral("5.00"));
  QCOMPARE(w.a->selectedText(), QStringLiteral("5.00"));
  QVERIFY(!w.a->isModified());

  // The values stay those held before the edit, even where the text would read otherwise.
  w.a->SetValueFloat(2.0L / 3);  // shows 0.67
  QTest::keyClicks(w.a, "9");
  QTest::keyClick(w.a, Qt::Key_Escape);
  w.b->setFocus();
  QCOMPARE(w.a->text(), QStringLiteral("0.67"));
  QVERIFY(Same(w.a->ValueFloat(), 2.0L / 3));
}

void TestHLEdit::escapeWithoutRememberedTextEmptiesTheField() {
  Window w;
  w.a->setText(QStringLiteral("designed"));  // a designed text is not remembered
  w.Open();
  w.a->setFocus();
  QTest::keyClicks(w.a, "x");
  QTest::keyClick(w.a, Qt::Key_Escape);
  QCOMPARE(w.a->text(), QString());
}

void TestHLEdit::changingTheTypeReadsAtOnce() {
  TEditHL empty;
  empty.SetEditType(etFloat);
  QCOMPARE(empty.text(), QStringLiteral("0"));
  QVERIFY(Same(empty.ValueFloat(), 0));

  TEditHL letters;
  letters.setText(QStringLiteral("abc"));
  letters.SetEditType(etFloat);
  QCOMPARE(letters.text(), InvalidText);

  TEditHL designed;  // a designed text is read as soon as the type is applied
  designed.setText(QStringLiteral("2 3/4"));
  designed.SetEditType(etInteger);
  QCOMPARE(designed.ValueInteger(), 2);
  QVERIFY(Same(designed.ValueFloat(), 2.75L));
  designed.SetEditType(etString);
  QCOMPARE(designed.text(), QStringLiteral("2 3/4"));
  QVERIFY(Same(designed.ValueFloat(), 0));
}

void TestHLEdit::assignTextReadsAtOnceAndIsRemembered() {
  TEditHL field;
  field.SetEditType(etFloat);
  field.AssignText(QStringLiteral("2 1/4"));
  QVERIFY(!field.isModified());
  QVERIFY(Same(field.ValueFloat(), 2.25L));
  QCOMPARE(field.RememberedText(), QStringLiteral("2 1/4"));

  // A pasted comma is not replaced, so the text is unreadable.
  field.AssignText(QStringLiteral("3,5"));
  QCOMPARE(field.text(), InvalidText);
  QVERIFY(Same(field.ValueFloat(), 0));
}

void TestHLEdit::focusColoursAndEventOrder() {
  Window w;
  w.a->SetEditType(etFloat);
  const QColor normalBase = w.a->palette().color(QPalette::Base);
  const QColor normalText = w.a->palette().color(QPalette::Text);
  w.a->SetBGOnFocus(Qt::yellow);
  w.a->SetFGOnFocus(Qt::darkBlue);
  QStringList events;
  connect(w.a, &TEditHL::OnEnter, this, [&](TEditHL* sender) {
    QCOMPARE(sender, w.a);
    events << "enter:" + sender->palette().color(QPalette::Base).name();
  });
  connect(w.a, &TEditHL::OnExit, this, [&](TEditHL* sender) {
    // The text is read and the colours are back before the window hears of it.
    events << "exit:" + sender->text() + ":" + QString::number(double(sender->ValueFloat())) +
                  ":" + sender->palette().color(QPalette::Base).name();
  });
  w.Open();
  events.clear();  // showing the window entered and left a on the way to b
  w.a->setFocus();
  QCOMPARE(w.a->palette().color(QPalette::Base), QColor(Qt::yellow));
  QCOMPARE(w.a->palette().color(QPalette::Text), QColor(Qt::darkBlue));
  QTest::keyClicks(w.a, "x1");
  w.b->setFocus();
  QCOMPARE(w.a->palette().color(QPalette::Base), normalBase);
  QCOMPARE(w.a->palette().color(QPalette::Text), normalText);
  QCOMPARE(events, QStringList({"enter:" + QColor(Qt::yellow).name(),
                                "exit:" + InvalidText + ":0:" + normalBase.name()}));
}

void TestHLEdit::switchingWindowsDoesNotLeaveTheField() {
  Window w;
  w.a->SetEditType(etFloat);
  int enters = 0;
  int exits = 0;
  connect(w.a, &TEditHL::OnEnter, this, [&] { ++enters; });
  connect(w.a, &TEditHL::OnExit, this, [&] { ++exits; });
  w.Open();
  enters = exits = 0;
  w.a->setFocus();
  QTest::keyClicks(w.a, "4");

  QWidget other;
  other.show();
  QApplication::setActiveWindow(&other);
  QApplication::setActiveWindow(&w);
  QVERIFY(w.a->hasFocus());
  QCOMPARE(enters, 1);
  QCOMPARE(exits, 0);

  // The focus moved on while the window was inactive: coming back leaves the field.
  QApplication::setActiveWindow(&other);
  w.b->setFocus();
  QApplication::setActiveWindow(&w);
  QCOMPARE(exits, 1);
  QVERIFY(Same(w.a->ValueFloat(), 4));
  QCOMPARE(w.a->palette().color(QPalette::Base), w.b->palette().color(QPalette::Base));
}

void TestHLEdit::keypressHandlerMayChangeOrSwallow() {
  Window w;
  w.a->SetEditType(etFloat);
  w.a->clear();
  QString seen;
  connect(w.a, &TEditHL::OnKeypress, this, [&](TEditHL*, QChar& key) {
    seen += key;
    if (key == QLatin1Char('x')) key = QChar();           // swallowed
    if (key == QLatin1Char('a')) key = QLatin1Char('7');  // replaced
  });
  w.Open();
  w.a->setFocus();
  QTest::keyClicks(w.a, "1,x2a");
  QCOMPARE(seen, QStringLiteral("1.x2a"));  // the handler sees the replaced separator
  QCOMPARE(w.a->text(), QStringLiteral("1.27"));
  QTest::keyClick(w.a, Qt::Key_Backspace);
  QCOMPARE(w.a->text(), QStringLiteral("1.2"));
}

void TestHLEdit::enterGoesToTheWindowAndItsPreviewFirst() {
  Window w;
  w.a->SetEditType(etFloat);
  w.a->clear();
  w.Open();
  w.a->setFocus();
  QTest::keyClicks(w.a, "5");
  w.log.clear();
  QTest::keyClick(w.a, Qt::Key_Return);
  QCOMPARE(w.log, QStringList({"preview:\r", "window:\r"}));
  QCOMPARE(w.a->text(), QStringLiteral("5"));
  QVERIFY(Same(w.a->ValueFloat(), 5));
}

void TestHLEdit::datesAndTimesRoundTripInTheSystemFormats() {
  QCOMPARE(DateToDateTime(QDate(1899, 12, 30)), 0.0);
  QCOMPARE(DateToDateTime(QDate(1900, 1, 1)), 2.0);
  QCOMPARE(DateTimeToDate(45000.75), QDate(2023, 3, 15));
  QCOMPARE(DateTimeToTime(-1.25), QTime(6, 0));  // negative days keep a positive time of day
  QVERIFY(!DateTimeToDate(1e300).isValid());

  const QLocale locale = QLocale::system();
  TEditHL date;
  date.SetEditType(etDate);
  date.SetValueDate(45000);
  QCOMPARE(date.text(), locale.toString(QDate(2023, 3, 15), QLocale::ShortFormat));
  date.AssignText(date.text());
  QCOMPARE(date.ValueDate(), 45000.0);
  QCOMPARE(date.ValueInteger(), 45000);
  date.AssignText(QStringLiteral("31/31/31/31"));
  QCOMPARE(date.text(), InvalidText);
  QCOMPARE(date.ValueDate(), 0.0);

  TEditHL time;
  time.SetEditType(etTime);
  time.SetValueTime(0.75 + 30.0 / 86400);  // 18:00:30, written in the long form
  time.AssignText(time.text());
  QCOMPARE(time.ValueTime(), 0.75 + 30.0 / 86400);
  time.AssignText(QStringLiteral("13"));
  QCOMPARE(time.ValueTime(), 13.0 / 24);
  time.AssignText(QStringLiteral("25:99"));
  QCOMPARE(time.text(), InvalidText);
}

QTEST_MAIN(TestHLEdit)
#include "test_hledit.moc"
