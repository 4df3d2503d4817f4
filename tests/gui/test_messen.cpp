// The measure bar and the measuring cycle: values, angles, calibration, clearing, the "M"
// panel, unit changes, the layout, closing, and captures that cannot serve.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolButton>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "components/HLEdit.h"
#include "core/convert.h"
#include "drawing/classtable.h"
#include "tests/gui/test_pixel_fixture.h"
#include "windows/mens1options.h"

namespace {

// The bar active and the field focused, as a click into it leaves them.
void Focus(TEditHL* field) {
  field->window()->activateWindow();
  QTRY_VERIFY(field->window()->isActiveWindow());
  field->setFocus();
}

// Relative luminance and contrast ratio as WCAG defines them.
double Luminance(QColor c) {
  const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double Contrast(QColor a, QColor b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

void Retype(TEditHL* field, const QString& text) {
  Focus(field);
  field->selectAll();
  QTest::keyClicks(field, text);
  QTest::keyClick(field, Qt::Key_Return);
}

}  // namespace

class TestMessen : public QObject {
  Q_OBJECT

  MeasuringFixture f_;

  void Line(QPoint a, QPoint b) {
    f_.Click(a);
    f_.Click(b);
  }

 private slots:
  void initTestCase() { QVERIFY(f_.SetUpOnce()); }
  void cleanupTestCase() { f_.TearDownOnce(); }
  void init() { f_.Start(); }
  void cleanup() { f_.Stop(); }

  void startsWithFactorOneAndZeroValues() {
    TFMessen* b = f_.B();
    QCOMPARE(b->windowTitle(), QString("Messen"));
    QVERIFY(b->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(b->EdFaktor->text(), QString("1"));
    QCOMPARE(b->LabelMesswert->text(), QString("0.00"));
    QCOMPARE(b->EdResult->text(), QString("0.00"));
    QCOMPARE(b->LabelVon->text(), QString(" m"));
    QCOMPARE(b->LabelZu->text(), QString(" m"));
    QStringList kinds;
    for (int i = 0; i < b->ObjBox1->count(); ++i) kinds << b->ObjBox1->itemText(i);
    QCOMPARE(kinds, QStringList({"Strecke", "Rechteck", "Quadrat", "Kreis", "Bogen", "Ratio", "Interkolumnium"}));
    QCOMPARE(b->ObjBox1->currentText(), QString("Strecke"));
    QCOMPARE(b->Panel1->toolTip(), QString("Meßbild entfernen"));
    QCOMPARE(b->Button1->toolTip(), QString("Meßlinien löschen"));
    QCOMPARE(b->Button2->toolTip(), QString("Meßfenster schließen"));
    QCOMPARE(b->EdFaktor->toolTip(), QString("Umrechnungsfaktor (ggf. eingeben)"));
    QCOMPARE(b->EdZu->focusPolicy(), Qt::ClickFocus);
    // The bar stands above the overlay's bottom edge, across its width less 8 pixels.
    QCOMPARE(b->geometry(), QRect(0, 480 - 22 - 8, 640 - 8, 22));
  }

  void barReadsInTheDefaultFont() {
    TFMessen* b = f_.B();
    const QFontMetrics standard(QApplication::font());
    QVERIFY(b->height() >= standard.height() + 4);
    const std::initializer_list<QWidget*> numbers{b->LabelMesswert, b->EdFaktor, b->EdResult, b->EdZu, b->LabelWinkel};
    for (QWidget* w : numbers) {
      QCOMPARE(QFontInfo(w->font()).pixelSize(), QFontInfo(QApplication::font()).pixelSize());
      QVERIFY2(w->geometry().bottom() < b->height() && w->height() >= standard.height(), qPrintable(w->objectName()));
    }
    // The angle fits its label in the default font.
    b->SetAngleMode(1);
    b->CurAngle = 350;
    b->ShowAngle();
    const QLabel* angle = b->LabelWinkel;
    QVERIFY(angle->fontMetrics().horizontalAdvance(angle->text()) <= angle->contentsRect().width());

    // Text on the bar against the bar's picture at its brightest: all white.
    QPixmap white(b->size());
    white.fill(Qt::white);
    b->SetBackground(white);
    const QColor behind = b->grab().toImage().pixelColor(0, 0);
    QVERIFY(!b->childAt(0, 0));
    for (QLabel* l : std::initializer_list<QLabel*>{b->LabelMesswert, b->LabelVon, b->LabelZu,
                      b->LabelWinkel, b->Label1, b->Label2, b->Label4})
      QVERIFY2(Contrast(l->palette().color(QPalette::WindowText), behind) >= 4.5, qPrintable(l->objectName()));
    for (TEditHL* e : {b->EdFaktor, b->EdResult, b->EdZu})
      QVERIFY2(Contrast(e->palette().color(QPalette::Text), e->palette().color(QPalette::Base)) >= 4.5,
               qPrintable(e->objectName()));
  }

  void barGrowsWithALargerFont() {
    const QFont before = QApplication::font();
    QFont big = before;
    big.setPixelSize(20);
    QApplication::setFont(big);
    f_.Stop();
    f_.Start();
    TFMessen* b = f_.B();
    Line({100, 100}, {400, 200});
    QVERIFY(b->height() >= QFontMetrics(big).height() + 4);
    // The numbers and the kinds fit their places.
    for (QLabel* l : {b->LabelMesswert, b->LabelWinkel})
      QVERIFY2(l->fontMetrics().horizontalAdvance(l->text()) <= l->contentsRect().width(), qPrintable(l->text()));
    QVERIFY(b->EdResult->fontMetrics().horizontalAdvance(b->EdResult->text()) < b->EdResult->width());
    QApplication::setFont(before);
  }

  void valuesCalibrationAndUnits() {
    TFMessen* b = f_.B();
    App.FMain->ToIndex = MeasuringFixture::Unit("cm");
    App.FMain->UpdateUnits(0);
    Retype(b->EdFaktor, "2.5");
    QCOMPARE(double(b->EdFaktor->ValueFloat()), 2.5);
    Line({100, 100}, {160, 180});  // 100 pixels, neither level nor plumb
    QCOMPARE(b->LabelMesswert->text(), QString("100.00"));
    QCOMPARE(b->EdResult->text(), QString("250.00"));
    QCOMPARE(b->EdZu->text(), QString("25000.00"));
    QCOMPARE(b->LabelZu->text(), QString(" cm"));
    QVERIFY(QString::fromStdString(f_.Objects().ObjNr(0)->PropertiesText).contains("250.00"));
    Retype(b->EdResult, "50");
    QCOMPARE(b->EdFaktor->text(), QString("0.5"));
    QCOMPARE(b->EdResult->text(), QString("50.00"));
    QCOMPARE(b->EdZu->text(), QString("5000.00"));
    QCOMPARE(double(PixelFactor), 0.5);
    // The labels of the figures in the new scale.
    QVERIFY(QString::fromStdString(f_.Objects().ObjNr(0)->PropertiesText).contains("50.00"));
    // Escape ends an entry without change.
    Focus(b->EdResult);
    QTest::keyClicks(b->EdResult, "77");
    QTest::keyClick(b->EdResult, Qt::Key_Escape);
    QCOMPARE(b->EdFaktor->text(), QString("0.5"));
    // A length that cannot be read gives no factor: the one in use stays, and the user is told.
    Retype(b->EdResult, "abc");
    QCOMPARE(b->EdFaktor->text(), QString("0.5"));
    QCOMPARE(double(PixelFactor), 0.5);
    QCOMPARE(g_messages.size(), 1);
    g_messages.clear();
    // A value typed into EdZu gives way to the conversion of EdResult.
    Retype(b->EdFaktor, "1");
    Retype(b->EdZu, "3");
    QCOMPARE(b->EdZu->text(), QString("10000.00"));
    // Values for the converter's input line.
    QTest::mouseDClick(b->EdResult, Qt::LeftButton);
    QCOMPARE(App.FMain->InputLine->text(), QString("100.00"));
    QTest::mouseClick(b->EdZu, Qt::LeftButton);
    QCOMPARE(App.FMain->InputLine->text(), QString("10000.00"));
  }

  void lengthBeyondTheRangeOfNumbersIsNoResult() {
    TFMessen* b = f_.B();
    Retype(b->EdFaktor, "1e4931");
    Line({100, 100}, {200, 100});
    QCOMPARE(b->LabelMesswert->text(), QString("100.00"));
    QCOMPARE(b->EdResult->text(), InvalidText);
    QCOMPARE(b->EdZu->text(), InvalidText);
    // Within the range, but not once converted into a unit far smaller than the metre.
    Retype(b->EdFaktor, "1e4930");
    App.FMain->ToIndex = MeasuringFixture::Unit("cm");
    App.FMain->UpdateUnits(0);
    b->ShowResults();
    QVERIFY2(b->EdResult->text().endsWith("E+4932"), qPrintable(b->EdResult->text()));
    QCOMPARE(b->EdZu->text(), InvalidText);
    QVERIFY(g_messages.isEmpty());
  }

  void calibrationWithoutALengthGivesFactorOne() {
    Retype(f_.B()->EdFaktor, "3");
    // Passing through the length field without typing keeps the factor.
    Focus(f_.B()->EdResult);
    QTest::keyClick(f_.B()->EdResult, Qt::Key_Return);
    QCOMPARE(double(f_.B()->EdFaktor->ValueFloat()), 3.0);
    Focus(f_.B()->EdZu);
    QTest::keyClick(f_.B()->EdZu, Qt::Key_Return);
    QCOMPARE(double(f_.B()->EdFaktor->ValueFloat()), 3.0);
    Retype(f_.B()->EdResult, "50");
    QCOMPARE(f_.B()->EdFaktor->text(), QString("1"));
  }

  // The factor field shows every digit a length needs, keeps what was typed, and Escape puts
  // back the factor in use.
  void factorShownExactlyAsInUse() {
    TFMessen* b = f_.B();
    Line({100, 100}, {500, 100});
    Retype(b->EdResult, "10");
    QCOMPARE(b->EdFaktor->text(), QString("0.025"));
    QCOMPARE(double(PixelFactor), 0.025);
    Retype(b->EdResult, "1");  // 400 pixels = 1: two decimals would show 0.00
    QCOMPARE(b->EdFaktor->text(), QString("0.0025"));
    Retype(b->EdFaktor, "0.0250");
    QCOMPARE(b->EdFaktor->text(), QString("0.0250"));
    QCOMPARE(b->EdResult->text(), QString("10.00"));
    Focus(b->EdFaktor);
    b->EdFaktor->selectAll();
    QTest::keyClicks(b->EdFaktor, "7");
    QTest::keyClick(b->EdFaktor, Qt::Key_Escape);
    QCOMPARE(b->EdFaktor->text(), QString("0.0250"));
    QCOMPARE(double(PixelFactor), 0.025);
    // A factor of 0 or none at all is refused; the one in use stays.
    for (const char* bad : {"0", "-2", "x"}) {
      Retype(b->EdFaktor, bad);
      QCOMPARE(b->EdFaktor->text(), QString("0.025"));
      QCOMPARE(double(PixelFactor), 0.025);
    }
    QCOMPARE(g_messages.size(), 3);
    g_messages.clear();
  }

  // A calibrated factor belongs to its unit: another from-unit converts it, so that the
  // measured length stays physically the same, and back again gives the factor itself.
  void calibrationKeepsTheLengthWhenTheUnitChanges_data() {
    QTest::addColumn<QStringList>("units");
    QTest::newRow("cm") << QStringList{"cm"};
    QTest::newRow("Fuß") << QStringList{"Fuß"};
    QTest::newRow("Fuß, cm, m") << QStringList{"Fuß", "cm", "m"};
  }
  void calibrationKeepsTheLengthWhenTheUnitChanges() {
    QFETCH(QStringList, units);
    TFMessen* b = f_.B();
    App.FMain->FromIndex = MeasuringFixture::Unit("m");
    App.FMain->UpdateUnits(0);
    const TUnit metre = App.FMain->FromUnit;
    Line({100, 100}, {260, 100});  // 160 pixels
    Retype(b->EdResult, "4");
    QCOMPARE(b->EdResult->text(), QString("4.00"));
    for (const QString& name : units) {
      App.FMain->FromIndex = MeasuringFixture::Unit(name.toUtf8().constData());
      App.FMain->UpdateUnits(0);
      f_.P()->FormActivate();
      const Real expected = Convert(metre, App.FMain->FromUnit, 4.0L);
      const Real shown = b->Calibration().Factor * 160;
      QVERIFY2(std::fabs(shown / expected - 1) < 1e-9, qPrintable(name));
      QCOMPARE(b->Calibration().UnitName, App.FMain->FromUnit.Name);
      QCOMPARE(b->EdResult->text(), QString::fromStdString(FixedText(expected, 2)));
      // The figure's measure follows, with its unit.
      QVERIFY(QString::fromStdString(f_.Objects().ObjNr(0)->PropertiesText)
                  .contains(QString::fromStdString(FixedText(expected, 2) + " " + App.FMain->FromUnit.Name)));
    }
    if (units.last() == "m") QCOMPARE(double(b->Calibration().Factor), 0.025);
  }

  // F2 keeps the calibration with the figures; F3 brings it back onto an empty picture,
  // converted into the from-unit in use; figures already there keep theirs.
  void figuresFileKeepsTheCalibration() {
    TFMessen* b = f_.B();
    TFPixel* p = f_.P();
    App.FMain->FromIndex = MeasuringFixture::Unit("m");
    App.FMain->UpdateUnits(0);
    Line({100, 100}, {500, 100});
    Retype(b->EdResult, "10");
    const QString file = f_.Path("calibrated.txt");
    AcceptNextDialog(p->SaveDialog1(), file);
    MeasuringFixture::Key(Qt::Key_F2);
    QTest::mouseClick(b->Button1, Qt::LeftButton);  // "C"
    Retype(b->EdFaktor, "2");
    App.FMain->FromIndex = MeasuringFixture::Unit("cm");
    App.FMain->UpdateUnits(0);
    AcceptNextDialog(p->OpenDialog1(), file);
    MeasuringFixture::Key(Qt::Key_F3);
    QCOMPARE(f_.Objects().Count(), 1);
    QCOMPARE(b->Calibration().UnitName, App.FMain->FromUnit.Name);
    QVERIFY(std::fabs(double(b->Calibration().Factor) - 2.5) < 1e-12);  // 0.025 m in cm
    QVERIFY(QString::fromStdString(f_.Objects().ObjNr(0)->PropertiesText).contains("1000.00 cm"));
    QVERIFY(g_messages.isEmpty());
    // Onto figures already there: the calibration in use stays, and the user is told.
    Retype(b->EdFaktor, "3");
    AcceptNextDialog(p->OpenDialog1(), file);
    MeasuringFixture::Key(Qt::Key_F3);
    QCOMPARE(f_.Objects().Count(), 2);
    QCOMPARE(double(b->Calibration().Factor), 3.0);
    QCOMPARE(g_messages.size(), 1);
    g_messages.clear();
  }

  // A factor nobody chose means nothing in any unit: it is not converted.
  void factorOneUncalibratedStaysWhenTheUnitChanges() {
    App.FMain->FromIndex = MeasuringFixture::Unit("Fuß");
    App.FMain->UpdateUnits(0);
    f_.P()->FormActivate();
    QCOMPARE(double(f_.B()->Calibration().Factor), 1.0);
    QCOMPARE(f_.B()->Calibration().UnitName, App.FMain->FromUnit.Name);
  }

  // A finished intercolumniation is read by its spacing and its class.
  void intercolumniationShowsSpacingAndClass() {
    TFMessen* b = f_.B();
    f_.P()->Objects.NewKind = KindInterCol;
    f_.Click({100, 100});
    f_.Click({140, 100});  // the column: 40 pixels across
    f_.Click({260, 100});  // the spacing along its diameter
    QVERIFY(f_.Objects().ObjNr(0)->Complete());
    QCOMPARE(b->LabelMesswert->text(), QString("120.00"));
    QCOMPARE(b->lbInfo->text(), QString("1:3 — diastylos"));
    QVERIFY(b->lbInfo->isVisible());
    // The next click gives the kind box back.
    f_.P()->Objects.NewKind = KindLine;
    f_.Click({300, 300});
    QVERIFY(!b->lbInfo->isVisible() || b->lbInfo->text() != QString("1:3 — diastylos"));
  }

  void anglesAbsoluteAndRelative_data() {
    QTest::addColumn<QPoint>("end");
    QTest::addColumn<int>("mode");  // 0 absolute, 1 relative
    QTest::addColumn<QString>("shown");
    QTest::newRow("up") << QPoint(300, 100) << 0 << "0.00° (a)";
    QTest::newRow("left") << QPoint(200, 200) << 0 << "270.00° (a)";
    QTest::newRow("right") << QPoint(400, 200) << 0 << "90.00° (a)";
    QTest::newRow("down") << QPoint(300, 300) << 0 << "180.00° (a)";
    // The last finished figure points right (90°); about 10° anticlockwise of it.
    QTest::newRow("relative") << QPoint(300 + 98, 200 - 17) << 1 << "350.16° (r)";
  }
  void anglesAbsoluteAndRelative() {
    QFETCH(QPoint, end);
    QFETCH(int, mode);
    QFETCH(QString, shown);
    TFMessen* b = f_.B();
    Line({300, 200}, {400, 200});
    f_.Click(QPoint(300, 200));
    MeasuringFixture::Key(mode == 1 ? Qt::Key_R : Qt::Key_A);
    f_.Move(end);
    QCOMPARE(b->LabelWinkel->text(), shown);
    // W and a click on the label switch; the same angle in the other reading.
    MeasuringFixture::Key(Qt::Key_W);
    QVERIFY(b->LabelWinkel->text().endsWith(mode == 1 ? "(a)" : "(r)"));
    QTest::mouseClick(b->LabelWinkel, Qt::LeftButton);
    QCOMPARE(b->LabelWinkel->text(), shown);
  }

  void relativeAngleOfTenDegreesAnticlockwise() {
    TFMessen* b = f_.B();
    b->RefAngle = 37.5;
    b->CurAngle = 27.5;
    b->SetAngleMode(1);
    QCOMPARE(b->LabelWinkel->text(), QString("350.00° (r)"));
    b->SetAngleMode(0);
    QCOMPARE(b->LabelWinkel->text(), QString("27.50° (a)"));
  }

  void clearWhileAFigureIsHalfBuilt() {
    TFMessen* b = f_.B();
    Line({100, 100}, {200, 100});
    f_.Click(QPoint(300, 300));
    f_.Move(QPoint(350, 320));
    QVERIFY(!b->ObjBox1->isVisible());  // the prompt stands there
    QTest::mouseClick(b->Button1, Qt::LeftButton);
    QCOMPARE(f_.Objects().Count(), 0);
    QVERIFY(!f_.Objects().Obj);
    QVERIFY(f_.P()->ImgLines() == f_.P()->ImgScreen());
    QCOMPARE(b->LabelMesswert->text(), QString("0.00"));
    QCOMPARE(b->EdResult->text(), QString("0.00"));
    QCOMPARE(b->EdZu->text(), QString("0.00"));
    QCOMPARE(b->LabelWinkel->text(), QString());
    QCOMPARE(double(b->RefAngle), 0.0);
    QVERIFY(b->ObjBox1->isVisible());
    f_.Move(QPoint(360, 330));  // no figure in hand any more
    QCOMPARE(b->LabelMesswert->text(), QString("0.00"));
    f_.Click(QPoint(100, 100));
    QCOMPARE(f_.Objects().Count(), 1);
    QCOMPARE(f_.Objects().FuncState, uint32_t(StateBuilding));
  }

  void panelRemovesAndRenewsThePictureKeepingTheFigures() {
    TFMessen* b = f_.B();
    Line({100, 100}, {200, 100});
    QTest::mouseClick(b->Panel1, Qt::LeftButton);
    QVERIFY(!f_.P()->isVisible());
    QVERIFY(b->isVisible());
    QCOMPARE(b->Panel1->toolTip(), QString("Neu Messen"));
    QCOMPARE(b->Panel1->palette().color(QPalette::Window), QColor(0, 128, 128));
    // Meanwhile the screen shows something else.
    f_.Screen.Picture.fill(QColor(200, 180, 160));
    QTest::mouseClick(b->Panel1, Qt::LeftButton);
    QCOMPARE(f_.Screen.Captures, 2);
    QVERIFY(f_.P()->isVisible());
    QVERIFY(b->isVisible());
    QCOMPARE(b->Panel1->toolTip(), QString("Meßbild entfernen"));
    QCOMPARE(b->Panel1->palette().color(QPalette::Window), QColor(182, 241, 196));
    QCOMPARE(f_.P()->ImgScreen().pixel(10, 10), QColor(200, 180, 160).rgb());
    QCOMPARE(f_.Objects().Count(), 1);
    QVERIFY(f_.P()->ImgLines().pixel(150, 100) != f_.P()->ImgScreen().pixel(150, 100));  // drawn anew
    QVERIFY(!App.FMain->isVisible());
  }

  void menuAndButtonOfTheConverterStartMeasuring() {
    QTest::mouseClick(f_.B()->Button2, Qt::LeftButton);
    App.FMain->show();
    App.FMain->Messen2->trigger();
    QCOMPARE(f_.Screen.Captures, 2);
    QVERIFY(f_.P()->isVisible() && f_.B()->isVisible() && !App.FMain->isVisible());
    QTest::mouseClick(f_.B()->Button2, Qt::LeftButton);
    App.FMain->show();
    QTest::mouseClick(App.FMain->sbMessen, Qt::LeftButton);
    QCOMPARE(f_.Screen.Captures, 3);
    QVERIFY(f_.P()->isVisible() && !App.FMain->isVisible());
    QVERIFY(g_messages.isEmpty());
  }

  void noLengthEntryWhileAFunctionRuns() {
    TFMessen* b = f_.B();
    TFPixel* p = f_.P();
    Line({100, 100}, {200, 100});
    p->AllHigh1->trigger();
    p->Verschieben1->trigger();
    f_.Click(QPoint(100, 100));
    QCOMPARE(f_.Objects().FuncState, uint32_t(StateMoving));
    MeasuringFixture::Key(Qt::Key_5);
    // Refused with a word: the keys stay on the picture, the move goes on.
    QVERIFY(b->lbInfo->isVisible());
    QVERIFY(b->lbInfo->text().contains("Länge"));
    QVERIFY(QApplication::focusWidget() != b->EdResult);
    f_.Move(QPoint(130, 140));
    QCOMPARE(b->LabelMesswert->text(), QString("50.00"));
    QCOMPARE(f_.Objects().FuncState, uint32_t(StateMoving));
    f_.Press(QPoint(130, 140));
    QCOMPARE(f_.Objects().FuncState, uint32_t(StateIdle));
    QCOMPARE(b->EdFaktor->text(), QString("1"));
    // Afterwards a digit begins the entry again.
    MeasuringFixture::Key(Qt::Key_5);
    QTRY_COMPARE(QApplication::focusWidget(), b->EdResult);
    QCOMPARE(b->EdResult->text(), QString("5"));
  }

  void secondStartOnlyBringsTheOverlayToTheFront() {
    // The converter called up meanwhile (tray, a second launch) goes away again.
    App.FMain->show();
    StartMeasuring();
    QCOMPARE(f_.Screen.Captures, 1);
    QVERIFY(f_.P()->isVisible() && f_.B()->isVisible());
    QVERIFY(!App.FMain->isVisible());
  }

  void unitLabelsFollowTheChooser() {
    TFMessen* b = f_.B();
    Line({100, 100}, {200, 100});
    QTest::mouseClick(b->LabelZu, Qt::LeftButton);
    QVERIFY(App.FTree->isVisible());
    App.FTree->SelectIndex(MeasuringFixture::Unit("cm"));
    App.FTree->OKBtnClick();
    // The overlay comes back to the front and its activation takes the unit over.
    QTRY_COMPARE(b->LabelZu->text(), QString(" cm"));
    QCOMPARE(b->EdZu->text(), QString("10000.00"));
    f_.P()->Maeinheit1->trigger();
    QVERIFY(App.FTree->isVisible());
    App.FTree->SelectIndex(MeasuringFixture::Unit("Fuß"));
    App.FTree->OKBtnClick();
    QTRY_COMPARE(b->LabelVon->text(), QString(" Fuß"));
    QCOMPARE(b->EdZu->text(), QString("3000.00"));
  }

  void aToUnitOfFactorZeroWarnsOnce() {
    App.FMain->ToIndex = MeasuringFixture::Unit("Null");
    App.FMain->UpdateUnits(0);
    f_.Click(QPoint(100, 100));
    for (int x = 110; x < 200; x += 10) f_.Move(QPoint(x, 100));
    f_.Click(QPoint(200, 100));
    int warnings = 0;
    for (const RecordedMessage& m : g_messages) warnings += m.text == "Divisor = 0";
    QCOMPARE(warnings, 1);
  }

  void activationsWithAToUnitOfFactorZeroWarnOnceAndKeepTheHistory() {
    App.FMain->ToIndex = MeasuringFixture::Unit("Null");
    App.FMain->UpdateUnits(0);
    const auto history = App.FMain->History.Items().size();
    // A message box closing gives the activation back: bar and overlay, again and again.
    for (int i = 0; i < 4; ++i) {
      Focus(f_.B()->EdFaktor);
      f_.P()->activateWindow();
      QTRY_VERIFY(f_.P()->isActiveWindow());
    }
    int warnings = 0;
    for (const RecordedMessage& m : g_messages) warnings += m.text == "Divisor = 0";
    QVERIFY2(warnings <= 1, qPrintable(QString::number(warnings)));
    QCOMPARE(App.FMain->History.Items().size(), history);
  }

  void keysAfterAClickOnTheBarReachTheOverlay() {
    TFMessen* b = f_.B();
    Line({100, 100}, {200, 100});
    // A click on the bar's free area makes it active: Space there wipes nothing.
    b->activateWindow();
    QTRY_VERIFY(b->isActiveWindow());
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : b, Qt::Key_Space);
    QCOMPARE(f_.Objects().Count(), 1);
    for (QWidget* w : {static_cast<QWidget*>(b->Button1), static_cast<QWidget*>(b->Button2),
                       static_cast<QWidget*>(b->Panel1)})
      QCOMPARE(w->focusPolicy(), Qt::NoFocus);
    // A label clicked, or a kind chosen: the keys go to the overlay again.
    QTest::mouseClick(b->LabelWinkel, Qt::LeftButton);
    QTRY_VERIFY(f_.P()->isActiveWindow());
    b->activateWindow();
    QTRY_VERIFY(b->isActiveWindow());
    b->ObjBox1->setFocus();
    QTest::keyClick(b->ObjBox1, Qt::Key_Down);
    QCOMPARE(int(f_.Objects().NewKind), int(KindReck));
    QTRY_VERIFY(f_.P()->isActiveWindow());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f_.P()));
  }

  void barDestroyedWithTheFocusHearsNoMoreFocusChanges() {
    Focus(f_.B()->EdFaktor);
    QPointer<TFMessen> bar = f_.B();
    bool heard = false;
    // Runs while the bar's window goes, after its own destructor: is it still connected?
    const auto probe = connect(qApp, &QApplication::focusChanged, this, [&] {
      if (bar && !qobject_cast<TFMessen*>(bar.data()))
        heard = heard || QObject::disconnect(qApp, SIGNAL(focusChanged(QWidget*,QWidget*)), bar.data(), nullptr);
    });
    delete std::exchange(App.FMessen, nullptr);
    disconnect(probe);
    QVERIFY(!heard);
  }

  void captureThatThrowsBringsTheConverterBack() {
    struct Throwing : TFakeScreenLayer {
      void Capture(const TScreenInfo&, CaptureDone) override { throw std::runtime_error("Aufnahme gescheitert"); }
    } throwing;
    QTest::mouseClick(f_.B()->Button2, Qt::LeftButton);
    App.FMain->show();
    SetScreenLayer(&throwing);
    App.FMain->Messen1Click();
    SetScreenLayer(&f_.Screen);
    QVERIFY(!f_.B()->Capturing());
    QVERIFY(!f_.P()->isVisible());
    QVERIFY(App.FMain->isVisible());
    QCOMPARE(g_messages.size(), 1);
    QCOMPARE(g_messages[0].text, QString("Der Bildschirm kann nicht vermessen werden.\nAufnahme gescheitert"));
    // The next start works.
    App.FMain->Messen1Click();
    QVERIFY(f_.P()->isVisible());
  }

  void layoutStretchesTheUnitLabels() {
    const int narrow = f_.B()->LabelVon->width();
    f_.Stop();
    f_.Start(1, QRect(0, 0, 1920, 1080));
    TFMessen* b = f_.B();
    QCOMPARE(b->geometry(), QRect(0, 1080 - 22 - 8, 1920 - 8, 22));
    const int w = b->width();
    QCOMPARE(b->Button2->x(), w - 20);
    QCOMPARE(b->Button1->x(), w - 40);
    QCOMPARE(b->Panel1->x(), w - 60);
    QCOMPARE(b->LabelWinkel->x() + b->LabelWinkel->width(), w - 60);  // the angle ends at "M"
    const int m = (b->LabelWinkel->x() + b->Label2->x()) / 2;
    QCOMPARE(b->Label4->x(), m);
    QCOMPARE(b->EdZu->x(), m + 10);
    QCOMPARE(b->LabelZu->x(), m + 65);
    QCOMPARE(b->LabelVon->x() + b->LabelVon->width(), m - 5);
    QCOMPARE(b->LabelZu->x() + b->LabelZu->width(), b->LabelWinkel->x() - 5);
    QVERIFY(b->LabelVon->width() > narrow + 500);
    // The left part keeps its places after the kind box, which is as wide as its texts need.
    QCOMPARE(b->EdResult->x() - (b->ObjBox1->x() + b->ObjBox1->width()), 292 - 112);
  }

  void closingHidesOverlayAndBar() {
    // With a tray the converter stays hidden; it is reached from there.
    QTest::mouseClick(f_.B()->Button2, Qt::LeftButton);
    QVERIFY(!f_.P()->isVisible() && !f_.B()->isVisible());
    QVERIFY(!App.FMain->isVisible());
    // Without one, closing brings the converter back.
    App.FMain->SetHideOnClose(false);
    StartMeasuring();
    QVERIFY(f_.P()->isVisible());
    f_.B()->close();
    QVERIFY(!f_.P()->isVisible() && !f_.B()->isVisible());
    QVERIFY(App.FMain->isVisible());
    StartMeasuring();
    f_.P()->close();  // a close request to the overlay closes the measuring too
    QVERIFY(!f_.P()->isVisible() && !f_.B()->isVisible());
    QVERIFY(App.FMain->isVisible());
  }

  void settingsConfirmedRedrawTheFigures() {
    Line({100, 100}, {200, 100});
    const QImage withPoints = f_.P()->ImgLines();
    f_.P()->MEinstellungen->trigger();
    QVERIFY(App.FOptions->isVisible());
    App.FOptions->cbShowPts->setChecked(false);
    App.FOptions->BOkClick();
    QVERIFY(!App.FOptions->isVisible());
    QVERIFY(!Settings.Style.PunkteAnzeigen);
    QVERIFY(f_.P()->ImgLines() != withPoints);
    QTRY_VERIFY(f_.P()->isActiveWindow());
  }

  void captureThatCannotServeBringsTheConverterBack_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("none") << "none";
    QTest::newRow("empty") << "empty";
    QTest::newRow("black") << "black";
  }
  void captureThatCannotServeBringsTheConverterBack() {
    QFETCH(QString, kind);
    QTest::mouseClick(f_.B()->Button2, Qt::LeftButton);
    App.FMain->show();
    if (kind == "none") f_.Screen.Picture = QImage();
    if (kind == "empty") f_.Screen.Picture = QImage(0, 0, QImage::Format_RGB32);
    if (kind == "black") f_.Screen.Picture.fill(Qt::black);
    if (kind == "empty") f_.Screen.Failure.clear();  // an empty picture without a reason
    App.FMain->Messen1Click();
    QVERIFY(!f_.P()->isVisible());
    QVERIFY(!f_.B()->isVisible());
    QVERIFY(App.FMain->isVisible());
    QCOMPARE(g_messages.size(), 1);
    QCOMPARE(g_messages[0].caption, QString("Messen"));
    QVERIFY(g_messages[0].text.startsWith("Der Bildschirm kann nicht vermessen werden."));
    QVERIFY(g_messages[0].text.size() > 50);  // with the reason
  }

  // Every kind and every prompt is read whole in the bar, in either font the desktops ship,
  // and the fields after the kind box keep clear of it.
  void kindBoxAndPromptLineHoldTheirTexts_data() {
    QTest::addColumn<QString>("fontFile");
    QTest::newRow("DejaVu Sans") << "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    QTest::newRow("Noto Sans") << "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";
  }
  void kindBoxAndPromptLineHoldTheirTexts() {
    QFETCH(QString, fontFile);
    const int id = QFontDatabase::addApplicationFont(fontFile);
    if (id < 0) QSKIP("this font is not installed (fonts-dejavu-core, fonts-noto-core)");
    const QString family = QFontDatabase::applicationFontFamilies(id).value(0);
    const QFont old = QApplication::font();
    const auto restore = qScopeGuard([old] { QApplication::setFont(old); });
    QApplication::setFont(QFont(family));
    f_.Stop();
    f_.Start();
    TFMessen* b = f_.B();
    QCOMPARE(QFontInfo(b->ObjBox1->font()).family(), family);
    QStringList cut;
    QStyleOptionComboBox option;
    option.initFrom(b->ObjBox1);
    option.frame = true;
    const QRect field =
        b->ObjBox1->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, b->ObjBox1);
    QVERIFY(b->ObjBox1->findText("Interkolumnium") >= 0);
    for (int i = 0; i < b->ObjBox1->count(); ++i) {
      const QString kind = b->ObjBox1->itemText(i);
      // The style leaves a pixel either side of the text.
      if (b->ObjBox1->fontMetrics().horizontalAdvance(kind) + 2 > field.width()) cut << kind;
    }
    for (const char* prompt : {"Anfangspunkt setzen", "Drehpunkt setzen", "Endwinkel festlegen", "Erste Strecke",
                               "Höhe festlegen", "Neuen Winkel festlegen", "Nullpunkt setzen", "Seitenlänge festlegen",
                               "Startwinkel angeben", "Säulenabstand", "Säulendurchmesser", "Vergleichsstrecke angeben",
                               "Zielpunkt festlegen", "Zweite Strecke", "neue Länge festlegen"}) {
      b->ShowInfo(prompt);
      const int room = b->lbInfo->contentsRect().width() - 2 * b->lbInfo->margin() - std::max(b->lbInfo->indent(), 0);
      if (b->lbInfo->fontMetrics().horizontalAdvance(QString::fromUtf8(prompt)) > room) cut << QString::fromUtf8(prompt);
    }
    b->ShowInfo("");
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(", ")));
    // From left to right without overlap.
    const QList<QWidget*> row = {b->lbInfo, b->LabelMesswert, b->Label1, b->EdFaktor, b->Label2, b->EdResult, b->LabelVon};
    QCOMPARE(b->ObjBox1->geometry(), b->lbInfo->geometry());
    for (int i = 1; i < row.size(); ++i)
      QVERIFY2(row[i - 1]->geometry().right() < row[i]->x(), qPrintable(row[i]->objectName()));
  }
};

QTEST_MAIN(TestMessen)
#include "test_messen.moc"
