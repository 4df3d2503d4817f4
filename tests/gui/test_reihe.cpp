// The series windows: their lines with aligned columns, and the toggle buttons of the main
// window that stay in step when a window is closed by its close box.
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include "components/HLEdit.h"
#include "core/catalogue.h"
#include "core/settings.h"
#include "tests/gui/guitest.h"
#include "windows/appwindows.h"
#include "windows/errorreport.h"
#include "windows/mens1app.h"
#include "windows/mens1main.h"
#include "windows/mens1reihe.h"

namespace {

QStringList g_errors;
void RecordError(MessageKind, const QString&, const QString& text) { g_errors.append(text); }

// The right-most column with ink in an item drawn by the list's delegate.
int RightmostInk(TFList& list, const QString& text) {
  list.FillLines(QStringList{text});
  QListWidget* box = list.ListBox1;
  QStyleOptionViewItem option;
  option.initFrom(box);
  option.rect = QRect(0, 0, 400, 16);
  option.font = box->font();
  option.widget = box;
  QImage image(400, 16, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  box->itemDelegate()->paint(&painter, option, box->model()->index(0, 0));
  painter.end();
  for (int x = image.width() - 1; x >= 0; --x)
    for (int y = 0; y < image.height(); ++y)
      if (image.pixelColor(x, y) != Qt::white) return x;
  return -1;
}

}  // namespace

class TestReihe : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  QString oldDir_;
  TCatalogue catalogue_;

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    QVERIFY(PinLook());
    QFile file(dir_.filePath("mens1.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[Metrisch]\t1\r\nm\t1\r\ncm\t0.01\r\n");
    file.close();
    oldDir_ = EnterTestFolder(dir_.path(), dir_.filePath("config"), RecordError);
    LoadCatalogue(catalogue_, "mens1.txt");
  }

  void cleanupTestCase() { LeaveTestFolder(oldDir_); }

  void init() {
    g_errors.clear();
    Settings = TSettings{};
    App = AppWindows{};
  }

  void windowAsDesigned() {
    TFList list(QStringLiteral("FList_1"));
    QCOMPARE(list.objectName(), QString("FList_1"));
    QCOMPARE(list.windowTitle(), QString("Reihe"));
    QVERIFY(list.windowFlags() & Qt::Tool);
    QCOMPARE(list.ListBox1->toolTip(), QString("Änderungen bei \"Einstellungen\" vornehmen"));
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QCOMPARE(list.ListBox1->geometry(), list.rect());  // fills the client area
    list.resize(300, 260);
    QCOMPARE(list.ListBox1->geometry(), list.rect());

    const std::vector<std::string> lines{"2 m", "x   1    \t => 2    \tm"};
    list.FillLines(lines);
    QCOMPARE(list.Lines(), QStringList({"2 m", "x   1    \t => 2    \tm"}));
    QCOMPARE(list.ListBox1->sizeHintForRow(1), 13);
    list.FillLines(QStringList{"neu"});
    QCOMPARE(list.Lines(), QStringList{"neu"});
  }

  void tabsLineUpAtTheListsOwnStops() {
    TFList list;
    const qreal stop = list.TabStopDistance();
    // 20 dialog units: five average letters, far closer than Qt's default of 80 pixels.
    QVERIFY(stop > 10 && stop < 60);
    // Texts of different widths before the tab end their second column at the same place,
    // right after the first tab stop.
    const int shortText = RightmostInk(list, "1\tW");
    const int longerText = RightmostInk(list, "11\tW");
    QCOMPARE(shortText, longerText);
    QVERIFY(shortText > stop && shortText < stop + 30);
    QVERIFY(RightmostInk(list, "1\tW\tW") < 2 * stop + 30);
  }

  // A line cut by the window's width (a long unit name in the heading) gives its whole
  // text as tip; a whole line keeps the list's hint.
  void cutLinesGiveTheirWholeTextAsTip() {
    TFList list;
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.FillLines(QStringList{"1 Königselle, meh nesut (Ägypten, Altes Reich)", "1 m",
                               "x   1    \t => 0.524    \tKönigselle, meh nesut (Ägypten, Altes Reich)"});
    QVERIFY(list.LineCut(0));
    QCOMPARE(list.TipText(0), QString("1 Königselle, meh nesut (Ägypten, Altes Reich)"));
    QVERIFY(!list.LineCut(1));
    QCOMPARE(list.TipText(1), list.ListBox1->toolTip());
    QCOMPARE(list.TipText(2), QString("x 1 => 0.524 Königselle, meh nesut (Ägypten, Altes Reich)"));
    // Through the tip event, as the pointer resting on the line gives it.
    const QRect place = list.ListBox1->visualItemRect(list.ListBox1->item(0));
    QHelpEvent help(QEvent::ToolTip, place.center(), list.ListBox1->viewport()->mapToGlobal(place.center()));
    QApplication::sendEvent(list.ListBox1->viewport(), &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), list.TipText(0));
    QToolTip::hideText();
    // Wide enough, the heading is whole.
    list.resize(600, 200);
    QVERIFY(!list.LineCut(0));
  }

  void togglesAndCloseBoxStayInStep() {
    TFMain main;
    App.FMain = &main;
    main.Catalogue = &catalogue_;
    TFList lists[3] = {TFList("FList"), TFList("FList_1"), TFList("FList_2")};
    for (int i = 0; i < 3; ++i) App.FList[i] = &lists[i];
    main.UpdateUnits(0);
    main.InputLine->SetValueFloat(2);

    // The "Mehrfache" toggle shows its window with a fresh table.
    main.ToggleClick(1);
    QVERIFY(lists[1].isVisible());
    QVERIFY(main.SBMulti->isChecked());
    QCOMPARE(lists[1].Tag, 1);
    QCOMPARE(lists[1].Lines().size(), 11);
    QCOMPARE(lists[1].Lines().first(), QString("2 m"));
    QVERIFY(lists[0].isHidden() && lists[2].isHidden());

    // Its close box hides it and releases the button; the others stay as they are.
    main.ToggleClick(0);
    QVERIFY(lists[1].close());
    QVERIFY(lists[1].isHidden());
    QVERIFY(!main.SBMulti->isChecked());
    QVERIFY(main.SBPlus->isChecked());

    // Shown again, it is filled anew; with Zeilen 0 only the heading line remains.
    Settings.Zeilen = 0;
    main.InputLine->SetValueFloat(3);
    main.ToggleClick(1);
    QVERIFY(lists[1].isVisible());
    QVERIFY(main.SBMulti->isChecked());
    QCOMPARE(lists[1].Lines(), QStringList{"3 m"});
    App = AppWindows{};
  }

  void closeBoxWithoutMainWindowOnlyHides() {
    TFList list;
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QVERIFY(list.close());
    QVERIFY(list.isHidden());
    list.show();
    QVERIFY(list.isVisible());  // kept for the whole run
  }
};

QTEST_MAIN(TestReihe)
#include "test_reihe.moc"
