// The analog clock: hand angles, geometry, squareness, events and what it paints.

#include <QImage>
#include <QList>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <cmath>

#include "components/HLUhr.h"

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180;

// A clock shown at 68 by 68 with a frame of 3, as the about box has it, at a fixed time.
struct Clock {
  explicit Clock(QTime time, int frame = 3) {
    uhr.SetTimeSource([this] { return now; });
    now = time;
    uhr.SetFrameWidth(frame);
    uhr.resize(68, 68);
    uhr.show();
    QVERIFY(QTest::qWaitForWindowExposed(&uhr));
  }
  QImage Picture() { return uhr.grab().toImage(); }
  QTime now;
  TUhr uhr;
};

}  // namespace

class TestHLUhr : public QObject {
  Q_OBJECT

 private slots:
  void handAngles_data();
  void handAngles();
  void geometryOfTheAboutBoxClock();
  void staysSquare_data();
  void staysSquare();
  void handsFollowTheTime();
  void tickFiresHandEventsThenTimer_data();
  void tickFiresHandEventsThenTimer();
  void ticksOnceASecondFromCreation();
  void paintsFaceFrameAndHands();
};

void TestHLUhr::handAngles_data() {
  QTest::addColumn<QTime>("time");
  QTest::addColumn<double>("hour");  // degrees clockwise from 12
  QTest::addColumn<double>("minute");
  QTest::addColumn<double>("second");
  QTest::newRow("3:00") << QTime(3, 0) << 90.0 << 0.0 << 0.0;
  QTest::newRow("15:00 wraps") << QTime(15, 0) << 90.0 << 0.0 << 0.0;
  QTest::newRow("6:30") << QTime(6, 30) << 195.0 << 180.0 << 0.0;
  QTest::newRow("12:00") << QTime(12, 0) << 0.0 << 0.0 << 0.0;
  QTest::newRow("0:00") << QTime(0, 0) << 0.0 << 0.0 << 0.0;
  QTest::newRow("9:30 halfway to 10") << QTime(9, 30) << 285.0 << 180.0 << 0.0;
  QTest::newRow("9:45:30") << QTime(9, 45, 30) << 292.5 << 273.0 << 180.0;
  QTest::newRow("23:59:59") << QTime(23, 59, 59) << 359.5 << 359.9 << 354.0;
}

void TestHLUhr::handAngles() {
  QFETCH(QTime, time);
  QFETCH(double, hour);
  QFETCH(double, minute);
  QFETCH(double, second);
  const HandAngles a = HandAnglesAt(time.hour(), time.minute(), time.second());
  QVERIFY(std::fabs(a.Hour - hour * kDegree) < 1e-12);
  QVERIFY(std::fabs(a.Minute - minute * kDegree) < 1e-12);
  QVERIFY(std::fabs(a.Second - second * kDegree) < 1e-12);
}

void TestHLUhr::geometryOfTheAboutBoxClock() {
  Clock c(QTime(3, 0));
  QCOMPARE(c.uhr.size(), QSize(68, 68));
  QCOMPARE(c.uhr.Centre(), QPoint(34, 34));
  QCOMPARE(c.uhr.FaceRadius(), 31);
  QCOMPARE(c.uhr.Skala().Len(), 3);
  QCOMPARE(c.uhr.SekZeiger().Len(), 27);
  QCOMPARE(c.uhr.MinZeiger().Len(), 21);
  QCOMPARE(c.uhr.StdZeiger().Len(), 14);

  // Outer marks at offsets 0, 15, 26, 30, inner ones at 0, 14, 23, 27 (13.5 rounds to even).
  const QPoint m(34, 34);
  const auto& outer = c.uhr.Skala().OuterPoints();
  const auto& inner = c.uhr.Skala().InnerPoints();
  QCOMPARE(outer[0], m + QPoint(0, -30));
  QCOMPARE(outer[1], m + QPoint(15, -26));
  QCOMPARE(outer[2], m + QPoint(26, -15));
  QCOMPARE(outer[3], m + QPoint(30, 0));
  QCOMPARE(inner[1], m + QPoint(14, -23));
  QCOMPARE(inner[4], m + QPoint(23, 14));
  QCOMPARE(inner[9], m + QPoint(-27, 0));
  QCOMPARE(outer[12], outer[0]);
  for (int i = 0; i < 6; ++i) {
    QCOMPARE(outer[i] + outer[i + 6], 2 * m);
    QCOMPARE(inner[i] + inner[i + 6], 2 * m);
  }

  // A changed frame lays the clock out again at once.
  c.uhr.SetFrameWidth(0);
  QCOMPARE(c.uhr.FaceRadius(), 34);
  QCOMPARE(c.uhr.SekZeiger().Len(), 29);
  QCOMPARE(c.uhr.Skala().OuterPoints()[3], m + QPoint(33, 0));
}

void TestHLUhr::staysSquare_data() {
  QTest::addColumn<QSize>("set");
  QTest::addColumn<int>("side");
  QTest::newRow("width changed: height follows") << QSize(100, 60) << 100;
  QTest::newRow("height changed: width follows") << QSize(60, 40) << 40;
  QTest::newRow("both changed: height wins") << QSize(100, 40) << 40;
}

void TestHLUhr::staysSquare() {
  QFETCH(QSize, set);
  QFETCH(int, side);
  TUhr uhr;
  uhr.resize(60, 60);
  uhr.show();
  QVERIFY(QTest::qWaitForWindowExposed(&uhr));
  QCOMPARE(uhr.size(), QSize(60, 60));
  uhr.resize(set);
  QCOMPARE(uhr.size(), QSize(side, side));
  QCOMPARE(uhr.Centre(), QPoint(side / 2, side / 2));
}

void TestHLUhr::handsFollowTheTime() {
  Clock c(QTime(3, 0));
  c.uhr.Tick();
  QCOMPARE(c.uhr.StdZeiger().LastEnd(), QPoint(34 + 14, 34));  // straight right
  QCOMPARE(c.uhr.MinZeiger().LastEnd(), QPoint(34, 34 - 21));  // straight up
  QCOMPARE(c.uhr.SekZeiger().LastEnd(), QPoint(34, 34 - 27));

  c.now = QTime(15, 0);
  c.uhr.Tick();
  QCOMPARE(c.uhr.StdZeiger().LastEnd(), QPoint(34 + 14, 34));

  // 9:30: the hour hand at 285 degrees, 14 long: sin -13.52, cos 3.62.
  c.now = QTime(9, 30, 45);
  c.uhr.Tick();
  QCOMPARE(c.uhr.StdZeiger().LastEnd(), QPoint(34 - 14, 34 - 4));
  QCOMPARE(c.uhr.SekZeiger().LastEnd(), QPoint(34 - 27, 34));
  // Minute hand at 184.5 degrees, 21 long: sin -1.65, cos -20.94.
  QCOMPARE(c.uhr.MinZeiger().LastEnd(), QPoint(34 - 2, 34 + 21));
}

void TestHLUhr::tickFiresHandEventsThenTimer_data() {
  QTest::addColumn<QTime>("time");
  QTest::addColumn<QStringList>("events");
  QTest::newRow("full hour") << QTime(10, 0, 0) << QStringList{"second", "minute", "hour", "timer"};
  QTest::newRow("full minute") << QTime(10, 5, 0) << QStringList{"second", "minute", "timer"};
  QTest::newRow("within a minute") << QTime(10, 0, 7) << QStringList{"second", "timer"};
}

void TestHLUhr::tickFiresHandEventsThenTimer() {
  QFETCH(QTime, time);
  QFETCH(QStringList, events);
  TUhr uhr;
  uhr.SetTimeSource([time] { return time; });
  QStringList seen;
  auto record = [&](const char* name) {
    return [&seen, &uhr, name](TUhr* sender) {
      QCOMPARE(sender, &uhr);
      seen << name;
    };
  };
  connect(&uhr, &TUhr::OnSecond, this, record("second"));
  connect(&uhr, &TUhr::OnMinute, this, record("minute"));
  connect(&uhr, &TUhr::OnHour, this, record("hour"));
  connect(&uhr, &TUhr::OnTimer, this, record("timer"));
  uhr.Tick();
  QCOMPARE(seen, events);
}

void TestHLUhr::ticksOnceASecondFromCreation() {
  TUhr uhr;  // hidden: the clock ticks whether or not it is shown
  QVERIFY(uhr.Timer()->isActive());
  QCOMPARE(uhr.Timer()->interval(), 1000);
  QSignalSpy ticks(&uhr, &TUhr::OnTimer);
  QVERIFY(ticks.wait(3000));
}

void TestHLUhr::paintsFaceFrameAndHands() {
  const QColor face(0, 0, 200);
  const QColor frame(180, 230, 180);

  // 0:00:15: second hand straight right, the other two straight up.
  Clock c(QTime(0, 0, 15));
  c.uhr.SetFaceBrush(face);
  c.uhr.SetColor(frame);
  c.uhr.SekZeiger().SetColor(Qt::white);
  QImage picture = c.Picture();
  QCOMPARE(picture.pixelColor(34 + 15, 34), QColor(Qt::white));
  QCOMPARE(picture.pixelColor(34 - 15, 34 + 5), face);
  QCOMPARE(picture.pixelColor(34 + 21, 34 - 21), frame);  // inside the ring, between marks
  QCOMPARE(picture.pixelColor(34, 34 - 10), c.uhr.MinZeiger().Color());

  // A hidden hand leaves no trace when the clock ticks on.
  c.uhr.SekZeiger().SetHidden(true);
  c.now = QTime(0, 0, 30);
  c.uhr.Tick();
  picture = c.Picture();
  QCOMPARE(picture.pixelColor(34 + 15, 34), face);  // where it was
  QCOMPARE(picture.pixelColor(34, 34 + 15), face);  // where it would be now

  // Without a frame the face fills the whole square: these lie beyond the framed face.
  const QList<QPoint> edge = {QPoint(57, 11), QPoint(11, 11), QPoint(57, 57), QPoint(11, 57)};
  for (const QPoint& p : edge) QVERIFY(picture.pixelColor(p) != face);
  c.uhr.SetFrameWidth(0);
  picture = c.Picture();
  for (const QPoint& p : edge) QCOMPARE(picture.pixelColor(p), face);
}

QTEST_MAIN(TestHLUhr)
#include "test_hluhr.moc"
