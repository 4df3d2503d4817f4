// The figures' Qt canvas: exclusive-or drawing must undo itself exactly, and the
// copy-mode shapes land where the figures ask.

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <QObject>
#include <QTest>

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "core/settings.h"
#include "drawing/figures.h"
#include "drawing/measureglobals.h"
#include "drawing/qt/qtcanvas.h"

namespace {

// A busy background, so that xor has something to spoil.
QImage Noise(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  uint32_t seed = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      image.setPixel(x, y, 0xFF000000u | (seed >> 8));
    }
  return image;
}

TColor TColorOf(const QColor& c) {
  return static_cast<TColor>(c.red()) | static_cast<TColor>(c.green()) << 8 | static_cast<TColor>(c.blue()) << 16;
}

template <class T>
std::unique_ptr<T> Built(std::vector<QPoint> clicks) {
  MeasureGlobalsGuard noCanvas(nullptr, 1);
  auto f = std::make_unique<T>();
  f->Name = "F";
  for (QPoint p : clicks) {
    f->Drag(p.x(), p.y());
    f->Click(p.x(), p.y());
  }
  return f;
}

}  // namespace

class TestQtCanvas : public QObject {
  Q_OBJECT

 private:
  TSettings saved_;

 private slots:
  void init() {
    saved_ = Settings;
    Settings = TSettings{};
  }
  void cleanup() { Settings = saved_; }

  void xorDrawingTwiceRestoresTheImage() {
    Settings.Style.Fill = true;
    Settings.Style.Diagonale = true;
    std::vector<std::unique_ptr<TDrawObject>> figures;
    figures.push_back(Built<TLine>({{10, 10}, {190, 137}}));
    figures.push_back(Built<TCircle>({{100, 100}, {160, 130}}));
    figures.push_back(Built<TArc>({{100, 100}, {170, 90}, {60, 40}}));
    figures.push_back(Built<TReck>({{20, 30}, {150, 60}, {130, 160}}));
    figures.push_back(Built<TSquare>({{50, 50}, {90, 75}}));
    for (bool batch : {false, true}) {
      QImage image = Noise(220, 220);
      const QImage before = image.copy();
      TQtCanvas canvas(&image);
      MeasureGlobalsGuard globals(&canvas, 1);
      for (auto& f : figures) {
        f->SetStatus(221);  // as the list sets it while it moves figures
        std::unique_ptr<TQtCanvas::Batch> b = batch ? std::make_unique<TQtCanvas::Batch>(canvas) : nullptr;
        f->Draw();
        b.reset();
        QVERIFY2(image != before, qPrintable(QString::fromStdString(f->ClassName())));
        b = batch ? std::make_unique<TQtCanvas::Batch>(canvas) : nullptr;
        f->Draw();
        b.reset();
        QVERIFY2(image == before, qPrintable(QString::fromStdString(f->ClassName())));
      }
    }
  }

  // Every step of building is drawn in xor: erasing what is left leaves the capture.
  void buildingLeavesNoTrace() {
    const std::vector<std::pair<std::function<std::unique_ptr<TDrawObject>()>, std::vector<QPoint>>> cases = {
        {[] { return std::make_unique<TLine>(); }, {{20, 20}, {80, 50}, {120, 170}}},
        {[] { return std::make_unique<TCircle>(); }, {{100, 100}, {130, 120}, {150, 90}}},
        {[] { return std::make_unique<TArc>(); }, {{100, 100}, {160, 110}, {40, 80}}},
    };
    for (const auto& [make, moves] : cases) {
      QImage image = Noise(220, 220);
      const QImage before = image.copy();
      TQtCanvas canvas(&image);
      MeasureGlobalsGuard globals(&canvas, 1);
      auto f = make();
      f->Click(moves[0].x(), moves[0].y());
      for (size_t i = 1; i < moves.size(); ++i) f->Drag(moves[i].x(), moves[i].y());
      if (auto* arc = dynamic_cast<TArc*>(f.get())) {
        arc->Click(moves[1].x(), moves[1].y());
        arc->Drag(30, 150);
        arc->Leadline->Draw();
      }
      QVERIFY(image != before);
      f->Draw();
      QVERIFY2(image == before, qPrintable(QString::fromStdString(f->ClassName())));
    }
  }

  void copyModeShapes() {
    Settings.Style.PunkteAnzeigen = false;
    Settings.Style.Bemasst = false;
    Settings.Style.Linienfarbe = 0x0000FF;  // red in the 0x00BBGGRR form
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    TQtCanvas canvas(&image);
    MeasureGlobalsGuard globals(&canvas, 1);
    auto arc = Built<TArc>({{100, 100}, {150, 100}, {100, 20}});
    arc->Draw();
    // The upper right quarter only: counter-clockwise from east to north.
    auto redNear = [&](int x, int y) {
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if (image.pixelColor(x + dx, y + dy) == QColor(Qt::red)) return true;
      return false;
    };
    QVERIFY(redNear(135, 65));
    QVERIFY(!redNear(65, 135));
    QVERIFY(!redNear(65, 65));
    QVERIFY(!redNear(135, 135));

    image.fill(Qt::white);
    Settings.Style.Fill = true;
    Settings.Style.FillColor = 0xFF0000;  // blue
    auto reck = Built<TReck>({{20, 20}, {180, 20}, {100, 180}});
    reck->Draw();
    int hatched = 0;
    for (int x = 30; x < 170; ++x) hatched += image.pixelColor(x, 100) == QColor(Qt::blue);
    QVERIFY(hatched > 10 && hatched < 40);  // a "/" hatch every few pixels, not a solid fill
    QCOMPARE(image.pixelColor(20, 100), QColor(Qt::red));
  }

  // Boxes run from the first corner to the second with right and bottom excluded.
  void boxesCoverExactlyTheirPixels() {
    QImage image(40, 40, QImage::Format_RGB32);
    TQtCanvas canvas(&image);
    canvas.Pen.Color = 0x0000FF;
    auto inked = [&] {
      QString rows;
      for (int y = 8; y < 14; ++y) {
        for (int x = 8; x < 14; ++x) rows += image.pixelColor(x, y) == QColor(Qt::white) ? '.' : 'x';
        rows += '|';
      }
      return rows;
    };
    for (TBrushStyle style : {TBrushStyle::Clear, TBrushStyle::Solid}) {
      image.fill(Qt::white);
      canvas.Brush.Style = style;
      canvas.Brush.Color = 0x0000FF;
      canvas.Rectangle(9, 9, 12, 12);  // a point mark at (10, 10)
      QCOMPARE(inked(), style == TBrushStyle::Clear ? QString("......|.xxx..|.x.x..|.xxx..|......|......|")
                                                    : QString("......|.xxx..|.xxx..|.xxx..|......|......|"));
    }
    image.fill(Qt::white);
    canvas.Brush.Style = TBrushStyle::Clear;
    canvas.Pen.Style = TPenStyle::Dotted;  // the stroked path
    canvas.Rectangle(9, 9, 13, 13);
    const QString dotted = inked();
    QCOMPARE(dotted.mid(7 * 5, 7), QString("......|"));   // nothing right of or below the box
    QCOMPARE(dotted.mid(0, 7), QString("......|"));
    QCOMPARE(dotted.at(7 + 5), QChar('.'));
    image.fill(Qt::white);
    canvas.Pen.Style = TPenStyle::Solid;
    canvas.Ellipse(0, 0, 20, 20);
    QVERIFY(image.pixelColor(0, 10) != QColor(Qt::white));
    QVERIFY(image.pixelColor(19, 10) != QColor(Qt::white));
    QCOMPARE(image.pixelColor(20, 10), QColor(Qt::white));
    QCOMPARE(image.pixelColor(10, 20), QColor(Qt::white));
  }

  void labelsAreReadableAndSitOnTheirBackground() {
    Settings.Beschriftung = 1;  // in the figure's colours
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    TQtCanvas canvas(&image);
    canvas.Font.Height = 5;
    canvas.Font.Color = 0x00FF00;
    canvas.Brush.Style = TBrushStyle::Solid;
    canvas.Brush.Color = 0x000000;
    canvas.TextOut({10, 20}, "100.00");
    QCOMPARE(image.pixelColor(10, 20), QColor(Qt::black));  // the top-left corner
    QCOMPARE(image.pixelColor(9, 20), QColor(Qt::white));
    QCOMPARE(image.pixelColor(10, 19), QColor(Qt::white));
    int height = 0;
    while (image.pixelColor(10, 20 + height) != QColor(Qt::white)) ++height;
    QVERIFY2(height >= TQtCanvas::MinLabelPixelSize, qPrintable(QString::number(height)));
    bool ink = false;
    for (int x = 10; x < 60; ++x)
      for (int y = 20; y < 20 + height; ++y) ink = ink || image.pixelColor(x, y).green() > 128;
    QVERIFY(ink);
    QCOMPARE(TQtCanvas::LabelPixelSize(5), TQtCanvas::MinLabelPixelSize);
    QCOMPARE(TQtCanvas::LabelPixelSize(-20), 20);
  }

  // A boxed label is dark text on a light field with a frame, whatever the picture and
  // whatever colours the figure asks for; the field lets the picture through a little.
  void boxedLabelsReadOnAnyPicture() {
    const int size = TQtCanvas::MinLabelPixelSize, frame = LabelBox::FrameWidth(size);
    const int pad = LabelBox::PadY(size);
    QList<QRgb> fields;
    for (const QColor& background : {QColor(Qt::black), QColor(Qt::white), QColor(128, 128, 128)}) {
      QImage image(200, 100, QImage::Format_RGB32);
      image.fill(background);
      TQtCanvas canvas(&image);
      canvas.Font.Height = 5;
      canvas.Font.Color = TColorOf(background);  // ink in the picture's colour: no matter
      canvas.Brush.Style = TBrushStyle::Clear;
      canvas.TextOut({10, 20}, "4.00 Meter");
      const QString where = background.name();
      QCOMPARE(image.pixelColor(10, 20), QColor(0x60, 0x60, 0x60));  // the frame's corner
      QCOMPARE(image.pixelColor(9, 20), background);
      QCOMPARE(image.pixelColor(10, 19), background);
      int width = 0, height = 0;
      while (image.pixelColor(10 + width, 20) != background) ++width;
      while (image.pixelColor(10, 20 + height) != background) ++height;
      QVERIFY2(height >= size + 2 * frame && width > 5 * size, qPrintable(where));
      const QRgb field = image.pixel(10 + frame, 20 + frame + pad / 2);
      fields << field;
      int darkest = 255;
      for (int y = 20 + frame; y < 20 + height - frame; ++y)
        for (int x = 10 + frame; x < 10 + width - frame; ++x) darkest = std::min(darkest, qGray(image.pixel(x, y)));
      QVERIFY2(qGray(field) >= 200 && darkest <= 60, qPrintable(where));
    }
    QVERIFY(fields[0] != fields[1]);
  }

  // Inverted lines and polygons take a road of their own. They must invert exactly the pixels
  // that the same shape drawn plainly covers (hatch and outline each once), so that a figure's
  // final drawing covers its last rubber band, solid or dotted, hatched or not, also where
  // they run off the image; for lines that is also what Qt's own exclusive-or drawing inverts.
  void invertedLinesAndPolygonsAreThePlainPixels() {
    std::mt19937 random(99);
    std::uniform_int_distribution<int> coord(-60, 260), far(-2000000, 2000000), pick(0, 9);
    const QImage background = Noise(200, 200);
    const QColor ink(0xF0, 0x60, 0x30), hatch(0x40, 0xC0, 0x20);
    int seen = 0;  // cases that reached the image
    for (int n = 0; n < 600; ++n) {
      const bool dotted = n % 3 == 0, hatched = n % 4 == 1;
      const int corners = n % 3 == 1 ? 2 : 4;
      const bool convex = n % 2 == 0;  // else any four points, crossing edges included
      std::vector<TScreenPoint> points;
      if (corners == 4 && convex) {  // a turned rectangle, as the rectangle figures draw
        const double cx = coord(random), cy = coord(random), a = coord(random) / 40.0;
        const double w = coord(random) / 2.0 + 31, h = coord(random) / 3.0 + 21;
        for (const auto& [u, v] : {std::pair{-w, -h}, {w, -h}, {w, h}, {-w, h}})
          points.push_back({int32_t(std::lround(cx + u * std::cos(a) - v * std::sin(a))),
                            int32_t(std::lround(cy + u * std::sin(a) + v * std::cos(a)))});
      } else {
        for (int c = 0; c < corners; ++c)
          points.push_back(pick(random) == 0 ? TScreenPoint{far(random), far(random)}
                                             : TScreenPoint{coord(random), coord(random)});
      }
      if (corners == 2 && points[0] == points[1]) continue;
      QPolygon polygon;
      for (const TScreenPoint& p : points) polygon << QPoint(p.x, p.y);
      QPen pen(Qt::white);
      pen.setWidth(0);
      pen.setStyle(dotted ? Qt::DotLine : Qt::SolidLine);

      QImage drawn = background.copy();
      TQtCanvas canvas(&drawn);
      canvas.Pen = {0x3060F0, 1, dotted ? TPenStyle::Dotted : TPenStyle::Solid, TPenMode::Xor};
      canvas.Brush = {0x20C040, hatched ? TBrushStyle::BDiagonal : TBrushStyle::Clear};
      if (corners == 2)
        canvas.Line(points[0], points[1]);
      else
        canvas.Polygon(points);

      // The plain pixels: each part drawn white on black, then inverted in its colour.
      QImage expected = background.copy();
      const auto invertWhere = [&](const std::function<void(QPainter&)>& draw, const QColor& colour) {
        QImage mask(background.size(), QImage::Format_RGB32);
        mask.fill(Qt::black);
        {
          QPainter painter(&mask);
          draw(painter);
        }
        for (int y = 0; y < mask.height(); ++y)
          for (int x = 0; x < mask.width(); ++x)
            if ((mask.pixel(x, y) & 0xFFFFFF) != 0) expected.setPixel(x, y, expected.pixel(x, y) ^ (colour.rgb() & 0xFFFFFF));
      };
      if (corners > 2 && hatched)
        invertWhere([&](QPainter& p) { p.setPen(Qt::NoPen); p.setBrush(QBrush(Qt::white, Qt::BDiagPattern)); p.drawPolygon(polygon); }, hatch);
      invertWhere([&](QPainter& p) {
        p.setPen(pen);
        if (corners == 2) p.drawLine(polygon[0], polygon[1]); else p.drawPolygon(polygon);
      }, ink);
      QVERIFY2(drawn == expected, qPrintable(QString("case %1").arg(n)));
      if (drawn != background) ++seen;

      // Qt itself inverts some corners of an outline twice, leaving a gap there.
      if (corners == 4) continue;
      QImage qt = background.copy();
      {
        QPainter painter(&qt);
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        pen.setColor(ink);
        painter.setPen(pen);
        if (hatched) painter.setBrush(QBrush(hatch, Qt::BDiagPattern));
        if (corners == 2) painter.drawLine(polygon[0], polygon[1]); else painter.drawPolygon(polygon);
      }
      QVERIFY2(drawn == qt, qPrintable(QString("case %1 against Qt").arg(n)));
    }
    QVERIFY(seen > 300);
  }

  // Labels are laid out once and kept, and over a field drawn from a kept picture; what lands
  // on the image must be what a plain drawText at the baseline gives, with or without a
  // field, drawn over or inverted, and again from what was kept.
  void keptLabelsDrawAsPlainText() {
    Settings.Beschriftung = 1;  // in the figure's colours
    for (const bool field : {false, true})
    for (const TPenMode mode : {TPenMode::Copy, TPenMode::Xor}) {
      QImage picture(240, 60, QImage::Format_RGB32);
      for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgb(x, y * 4, (x * y) & 0xFF));
      QImage expected = picture;
      QImage drawn = picture;
      TQtCanvas canvas(&drawn);
      canvas.Pen.Mode = mode;
      canvas.Font.Color = 0x20C040;
      canvas.Brush.Style = field ? TBrushStyle::Solid : TBrushStyle::Clear;
      canvas.Brush.Color = 0x102030;
      const std::vector<std::string> texts{"123.45", "-0.07", "3 1/3 : 17", "Äqu 9"};
      for (int round = 0; round < 2; ++round) {  // the second from the kept layouts
        drawn = picture;
        canvas.SetImage(&drawn);
        for (size_t i = 0; i < texts.size(); ++i) canvas.TextOut({5 + 57 * int(i), 20}, texts[i]);
      }
      {
        QPainter painter(&expected);
        painter.setCompositionMode(mode == TPenMode::Xor ? QPainter::RasterOp_SourceXorDestination
                                                         : QPainter::CompositionMode_SourceOver);
        QFont font;
        font.setPixelSize(TQtCanvas::LabelPixelSize(canvas.Font.Height));
        painter.setFont(font);
        painter.setPen(QColor(0x40, 0xC0, 0x20));
        const QFontMetrics metrics(font);
        for (size_t i = 0; i < texts.size(); ++i) {
          const QString text = QString::fromUtf8(texts[i].c_str());
          if (field)
            painter.fillRect(QRect(5 + 57 * int(i), 20, metrics.horizontalAdvance(text), metrics.height()),
                             QColor(0x30, 0x20, 0x10));
          painter.drawText(QPoint(5 + 57 * int(i), 20 + metrics.ascent()), text);
        }
      }
      QVERIFY(drawn != picture);
      QVERIFY(drawn == expected);
    }
  }

  void withoutAnImageNothingHappens() {
    TQtCanvas canvas;
    canvas.Line({0, 0}, {10, 10});
    canvas.BeginBatch();
    canvas.TextOut({0, 0}, "x");
    canvas.EndBatch();
    QVERIFY(canvas.Image() == nullptr);
  }
};

QTEST_MAIN(TestQtCanvas)
#include "test_qtcanvas.moc"
