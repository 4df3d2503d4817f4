// "Messwerte": the table of every figure's measures over the overlay, its units, sorting,
// the marks it sets, what Ctrl+C copies and the CSV file it saves.
#include <QAction>
#include <QClipboard>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTimer>

#include "components/HLEdit.h"
#include "drawing/classtable.h"
#include "measuring/resultstable.h"
#include "tests/core/file_size_limit.h"
#include "tests/drawing/csv_reader.h"
#include "tests/gui/test_pixel_fixture.h"

namespace {

QByteArray Contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

}  // namespace

class TestResultsTable : public QObject {
  Q_OBJECT

  MeasuringFixture f_;

  TResultsTable* T() const { return f_.P()->ResultsTable(); }
  QAbstractItemModel* View() const { return T()->Table->model(); }

  // A figure built by clicks on the list, then the change reported as the overlay reports it.
  TDrawObject* Add(int kind, std::initializer_list<QPoint> clicks, const char* name = nullptr) {
    TObjList& list = f_.Objects();
    list.NewKind = static_cast<uint8_t>(kind);
    for (QPoint p : clicks) {
      list.Drag(p.x(), p.y());
      list.Click(p.x(), p.y());
    }
    if (name) list.Obj->Name = name;
    emit f_.P()->FiguresChanged();
    return list.Obj;
  }
  TDrawObject* Line(int length, const char* name = nullptr) {
    const int y = 20 + 10 * f_.Objects().Count();
    return Add(KindLine, {{10, y}, {10 + length, y}}, name);
  }

  int Column(const QString& header) {
    for (int c = 0; c < View()->columnCount(); ++c)
      if (View()->headerData(c, Qt::Horizontal).toString() == header) return c;
    return -1;
  }
  QStringList ColumnTexts(int column) {
    QStringList out;
    for (int r = 0; r < View()->rowCount(); ++r) out << View()->index(r, column).data().toString();
    return out;
  }
  QString Cell(int row, const QString& header) { return View()->index(row, Column(header)).data().toString(); }

  // Metres into centimetres, 0.1 m a pixel, the table open.
  void Open() {
    App.FMain->ToIndex = MeasuringFixture::Unit("cm");
    App.FMain->UpdateUnits(0);
    f_.B()->SetCalibration({0.1L, App.FMain->FromUnit.Name, App.FMain->FromIndex});
    f_.Key(Qt::Key_F5);
    QVERIFY(T());
    QTRY_VERIFY(T()->isVisible());
  }

 private slots:
  void initTestCase() { QVERIFY(f_.SetUpOnce()); }
  void cleanupTestCase() { f_.TearDownOnce(); }
  void init() { f_.Start(); }
  void cleanup() { f_.Stop(); }

  void opensByF5AndTheMenuAsAToolWindowOfTheOverlay() {
    QVERIFY(!T());
    f_.Key(Qt::Key_F5);
    QVERIFY(T());
    QTRY_VERIFY(T()->isVisible());
    QCOMPARE(T()->windowTitle(), QString("Messwerte"));
    QCOMPARE(T()->parentWidget(), f_.P());
    QVERIFY(T()->windowFlags() & Qt::Tool);
    QVERIFY(T()->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(T()->BtnCsv->text(), QString("Als CSV speichern…"));
    T()->hide();
    QCOMPARE(f_.P()->Messwerte1->text(), QString("Messwerte"));
    f_.P()->Messwerte1->trigger();
    QTRY_VERIFY(T()->isVisible());
    QCOMPARE(View()->columnCount(), 3);
    QCOMPARE(View()->rowCount(), 0);
    // It goes with the overlay.
    EndMeasuring();
    QVERIFY(!T()->isVisible());
  }

  void followsAddedAndRemovedFigures() {
    Open();
    Line(50, "Achse");
    Line(30);
    QCOMPARE(View()->rowCount(), 2);
    QCOMPARE(ColumnTexts(0), QStringList({"1", "2"}));
    QCOMPARE(ColumnTexts(1), QStringList({"Strecke", "Strecke"}));
    QCOMPARE(ColumnTexts(2), QStringList({"Achse", "Strecke 2"}));
    QStringList headers;
    for (int c = 0; c < View()->columnCount(); ++c) headers << View()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headers, QStringList({"Nr", "Art", "Name", "Länge (m)", "Länge (cm)", "Länge (Pixel)",
                                   "Winkel zur Y-Achse (°)"}));
    f_.Objects().Delete(0);
    emit f_.P()->FiguresChanged();
    QCOMPARE(View()->rowCount(), 1);
    QCOMPARE(Cell(0, "Name"), QString("Strecke 2"));
    // A kind with other measures brings its columns.
    Add(KindCircle, {{300, 300}, {300, 360}});
    QCOMPARE(View()->rowCount(), 2);
    QCOMPARE(Cell(1, "Radius (Pixel)"), QString("30.00"));
    QCOMPARE(Cell(1, "Länge (Pixel)"), QString());
    QCOMPARE(Cell(1, "Art"), QString("Kreis"));
    // Hidden, it catches up when shown again.
    T()->hide();
    Line(70);
    f_.Key(Qt::Key_F5);
    QTRY_VERIFY(T()->isVisible());
    QCOMPARE(View()->rowCount(), 3);
  }

  void lengthsStandAsTheBarShowsThem() {
    Open();
    Line(50);
    // The bar with the same length in hand.
    f_.B()->PixelDist = 50;
    f_.B()->ShowResults();
    QCOMPARE(Cell(0, "Länge (m)"), f_.B()->EdResult->text());
    QCOMPARE(Cell(0, "Länge (cm)"), f_.B()->EdZu->text());
    QCOMPARE(Cell(0, "Länge (m)"), QString("5.00"));
    QCOMPARE(Cell(0, "Länge (cm)"), QString("500.00"));
    QCOMPARE(Cell(0, "Länge (Pixel)"), QString("50.00"));
    QCOMPARE(Cell(0, "Winkel zur Y-Achse (°)"), QString("90.00°"));
    Add(KindInterCol, {{100, 200}, {140, 200}, {220, 207}});
    QCOMPARE(Cell(1, "Verhältnis"), QString("1:2"));
    QCOMPARE(Cell(1, "Säulenstellung"), QString("= systylos (1:2)"));
    QCOMPARE(Cell(1, "Säulen-Abstand (cm)"), QString("800.00"));

    // Another to-unit, chosen as the user chooses it: the overlay's activation brings it.
    f_.P()->umwandelnin1->trigger();
    QVERIFY(App.FTree->isVisible());
    App.FTree->SelectIndex(MeasuringFixture::Unit("Fuß"));
    App.FTree->OKBtnClick();
    QTRY_VERIFY(Column("Länge (Fuß)") >= 0);
    QCOMPARE(Cell(0, "Länge (Fuß)"), QString::fromStdString(FixedText(5 / 0.3L, 2)));
    // A to-unit of factor 0 has no values, and no warning comes for every cell.
    App.FMain->ToIndex = MeasuringFixture::Unit("Null");
    App.FMain->UpdateUnits(0);
    T()->Refresh();
    QCOMPARE(Cell(0, "Länge (Null)"), InvalidText);
    QCOMPARE(Cell(0, "Länge (m)"), QString("5.00"));
    int warnings = 0;
    for (const RecordedMessage& m : g_messages) warnings += m.text == "Divisor = 0";
    QVERIFY(warnings <= 1);
  }

  void sortsLengthsByValue() {
    Open();
    Line(9, "neun");
    Line(100, "hundert");
    Line(10, "zehn");
    const int pixels = Column("Länge (Pixel)");
    T()->Table->sortByColumn(pixels, Qt::AscendingOrder);
    QCOMPARE(ColumnTexts(2), QStringList({"neun", "zehn", "hundert"}));  // as text: 10, 100, 9
    T()->Table->sortByColumn(Column("Länge (cm)"), Qt::DescendingOrder);
    QCOMPARE(ColumnTexts(2), QStringList({"hundert", "zehn", "neun"}));
    // A figure without lengths goes after those with, and the order holds as figures come.
    Add(KindCircle, {{300, 300}, {300, 320}}, "Kreis");
    Line(20, "zwanzig");
    T()->Table->sortByColumn(pixels, Qt::AscendingOrder);
    QCOMPARE(ColumnTexts(2), QStringList({"neun", "zehn", "zwanzig", "hundert", "Kreis"}));
  }

  void selectedRowsMarkTheirFiguresAndMarksSelectRows() {
    Open();
    TDrawObject* a = Line(50);
    TDrawObject* b = Line(60);
    TDrawObject* c = Line(70);
    const QImage before = f_.P()->ImgLines();
    T()->Table->sortByColumn(0, Qt::DescendingOrder);
    T()->Table->selectRow(0);  // the last figure
    QVERIFY(c->Highlighted());
    QVERIFY(!a->Highlighted() && !b->Highlighted());
    QVERIFY(f_.P()->ImgLines() != before);  // drawn again in the marking colour
    T()->Table->clearSelection();
    QVERIFY(!c->Highlighted());
    // Marks made on the overlay are the selection after the next refresh.
    a->SetHighlight(true);
    b->SetHighlight(true);
    emit f_.P()->FiguresChanged();
    const QModelIndexList rows = T()->Table->selectionModel()->selectedRows();
    QCOMPARE(rows.size(), 2);
    QVERIFY(a->Highlighted() && b->Highlighted() && !c->Highlighted());
  }

  void copiesTheSelectedRowsForASpreadsheet() {
    Open();
    Line(50, "Achse\tWest");
    Line(30);
    Add(KindReck, {{100, 300}, {200, 300}, {100, 250}});
    T()->Table->sortByColumn(0, Qt::DescendingOrder);
    T()->Table->selectRow(0);
    T()->Table->selectionModel()->select(T()->Table->model()->index(2, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    T()->Table->setFocus();
    QApplication::clipboard()->clear();
    QTest::keyClick(T()->Table, Qt::Key_C, Qt::ControlModifier);
    const QStringList lines = QApplication::clipboard()->text().split("\r\n");
    QCOMPARE(lines.size(), 4);  // header, two rows, the break after the last
    QCOMPARE(lines[0], QString("Nr\tArt\tName\tLänge (m)\tLänge (cm)\tLänge (Pixel)\tWinkel zur Y-Achse (°)\t"
                               "Proportion\tGrundlinie (m)\tGrundlinie (cm)\tGrundlinie (Pixel)\tHöhe (m)\t"
                               "Höhe (cm)\tHöhe (Pixel)\tLänge der Diagonale (m)\tLänge der Diagonale (cm)\t"
                               "Länge der Diagonale (Pixel)"));
    // Numbers unrounded, with a dot; the ratio as a number, not as "2:1", which pastes as a time.
    QCOMPARE(lines[1], QString("3\tRechteck\tRechteck 3\t\t\t\t90\t2\t10\t1000\t100\t5\t500\t50\t"
                               "11.1803398874989\t1118.03398874989\t111.803398874989"));
    QCOMPARE(lines[2], QString("1\tStrecke\tAchse West\t5\t500\t50\t90\t\t\t\t\t\t\t\t\t\t"));
    QCOMPARE(lines[3], QString());
  }

  void savesTheCsvFileWholeOrNotAtAll() {
    Open();
    Line(50, "Pfeiler, \"Nord\"");
    Add(KindCircle, {{300, 300}, {300, 360}}, "Säule");
    const QString path = f_.Path("messwerte.csv");
    // Offered in German, in the folder the last measures went to.
    Settings.OrdnerMesswerte = f_.Path("").toStdString();
    QString offered, folder;
    QTimer::singleShot(0, T()->CsvDialog(), [this, &offered, &folder] {
      folder = T()->CsvDialog()->directory().absolutePath();
      if (auto* name = T()->CsvDialog()->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) offered = name->text();
    });
    AcceptNextDialog(T()->CsvDialog(), path);
    QTest::mouseClick(T()->BtnCsv, Qt::LeftButton);
    QCOMPARE(offered, QString("Messwerte.csv"));
    QCOMPARE(folder, QFileInfo(path).absolutePath());
    const QByteArray written = Contents(path);
    const auto rows = ParseCsv(written.toStdString());
    QVERIFY2(rows, written.constData());
    QCOMPARE(rows->size(), size_t(3));
    QCOMPARE((*rows)[0][3], std::string("Länge (m)"));
    QCOMPARE((*rows)[1][2], std::string("Pfeiler, \"Nord\""));
    QCOMPARE((*rows)[1][3], std::string("5"));
    QCOMPARE((*rows)[2][2], std::string("Säule"));
    QCOMPARE((*rows)[2][7], std::string("30"));
    QVERIFY(g_messages.isEmpty());

    // A disk that fills up: the old file stays, and the reason is German.
    for (int i = 0; i < 50; ++i) Line(10 + i);
    {
      FileSizeLimit limit(written.size() + 10);
      const QString failure = T()->SaveCsv(path);
      QCOMPARE(failure, QString("Die Datei konnte nicht vollständig geschrieben werden: die Datei wird zu groß."));
    }
    QCOMPARE(Contents(path), written);
    // No such folder: the user is told.
    AcceptNextDialog(T()->CsvDialog(), f_.Path("fehlt/messwerte.csv"));
    QTest::mouseClick(T()->BtnCsv, Qt::LeftButton);
    QCOMPARE(QString::fromStdString(Settings.OrdnerMesswerte), f_.Path(""));  // no folder to remember
    QCOMPARE(g_messages.size(), 1);
    QCOMPARE(g_messages[0].kind, MessageKind::Error);
    QCOMPARE(g_messages[0].text, "Die Messwerte wurden nicht gespeichert: " + f_.Path("fehlt/messwerte.csv") +
                                     "\nDie Datei kann nicht angelegt werden: der Ordner fehlt.");
  }
};

QTEST_MAIN(TestResultsTable)
#include "test_resultstable.moc"
