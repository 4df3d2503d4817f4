#include "drawing/qt/qtcanvas.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <QRect>
#include <QString>
#include <cmath>
#include <optional>

namespace {

QColor ToQColor(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

QPoint ToQPoint(TScreenPoint p) { return {p.x, p.y}; }

// The box from (x1, y1) to (x2, y2), right and bottom excluded, as the rectangle whose
// outline a 1-pixel pen draws on exactly its edge pixels (Qt strokes one pixel wider).
QRect OutlineBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  return QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1);
}

}  // namespace

// A batch painter keeps its state between calls; setting a pen or brush again costs
// the raster engine a new set-up, so only changes are applied.
class TQtCanvas::Scope {
 public:
  explicit Scope(TQtCanvas& canvas) {
    if (canvas.batch_) {
      painter_ = canvas.batch_.get();
    } else if (canvas.image_ && !canvas.image_->isNull()) {
      own_.emplace(canvas.image_);
      painter_ = &*own_;
      canvas.applied_.reset();
    }
    if (!painter_) return;
    Applied& applied = canvas.applied_ ? *canvas.applied_ : canvas.applied_.emplace();
    if (!applied.Valid) painter_->setRenderHint(QPainter::Antialiasing, false);
    if (!applied.Valid || applied.Pen.Mode != canvas.Pen.Mode)
      painter_->setCompositionMode(canvas.Pen.Mode == TPenMode::Xor ? QPainter::RasterOp_SourceXorDestination
                                                                     : QPainter::CompositionMode_SourceOver);
    if (!applied.Valid || !applied.PenSet || applied.Pen != canvas.Pen) {
      QPen pen(ToQColor(canvas.Pen.Color));
      pen.setWidth(canvas.Pen.Width > 1 ? canvas.Pen.Width : 0);  // 0: cosmetic, one pixel
      pen.setStyle(canvas.Pen.Style == TPenStyle::Dotted ? Qt::DotLine : Qt::SolidLine);
      painter_->setPen(pen);
    }
    if (!applied.Valid || applied.Brush != canvas.Brush) {
      switch (canvas.Brush.Style) {
        case TBrushStyle::Solid:
          painter_->setBrush(QBrush(ToQColor(canvas.Brush.Color), Qt::SolidPattern));
          break;
        case TBrushStyle::BDiagonal:
          painter_->setBrush(QBrush(ToQColor(canvas.Brush.Color), Qt::BDiagPattern));
          break;
        case TBrushStyle::Clear:
          painter_->setBrush(Qt::NoBrush);
          break;
      }
    }
    applied = {true, true, canvas.Pen, canvas.Brush};
    applied_ = &applied;
  }
  QPainter* operator->() const { return painter_; }
  explicit operator bool() const { return painter_ != nullptr; }
  // The next call must set the pen again (text is drawn with the font colour).
  void PenChanged() { applied_->PenSet = false; }

 private:
  std::optional<QPainter> own_;
  QPainter* painter_ = nullptr;
  Applied* applied_ = nullptr;
};

struct TQtCanvas::LabelFont {
  explicit LabelFont(int pixelSize) : PixelSize(pixelSize), Font(MakeFont(pixelSize)), Metrics(Font) {}
  static QFont MakeFont(int pixelSize) {
    QFont font;
    font.setPixelSize(pixelSize);
    return font;
  }
  int PixelSize;
  QFont Font;
  QFontMetrics Metrics;
};

TQtCanvas::TQtCanvas(QImage* image) : image_(image) {}

TQtCanvas::~TQtCanvas() { EndBatch(); }

void TQtCanvas::SetImage(QImage* image) {
  EndBatch();
  image_ = image;
}

void TQtCanvas::BeginBatch() {
  if (batch_ || !image_ || image_->isNull()) return;
  batch_ = std::make_unique<QPainter>(image_);
  applied_.reset();
}

void TQtCanvas::EndBatch() {
  if (batch_) batch_->end();
  batch_.reset();
}

int TQtCanvas::LabelPixelSize(int fontHeight) {
  const int h = fontHeight < 0 ? -fontHeight : fontHeight;
  return h < MinLabelPixelSize ? MinLabelPixelSize : h;
}

void TQtCanvas::Line(TScreenPoint a, TScreenPoint b) {
  if (a == b) return;
  Scope p(*this);
  if (p) p->drawLine(ToQPoint(a), ToQPoint(b));
}

void TQtCanvas::Polygon(const std::vector<TScreenPoint>& points) {
  if (points.empty()) return;
  Scope p(*this);
  if (!p) return;
  QPolygon polygon;
  for (const TScreenPoint& pt : points) polygon << ToQPoint(pt);
  p->drawPolygon(polygon);
}

void TQtCanvas::Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  Scope p(*this);
  if (p) p->drawEllipse(OutlineBox(x1, y1, x2, y2));
}

void TQtCanvas::Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  Scope p(*this);
  if (!p) return;
  const QRect box = OutlineBox(x1, y1, x2, y2);
  const int w = box.width() + 1, h = box.height() + 1;  // the pixels covered
  if (Pen.Style != TPenStyle::Solid || Pen.Width > 1 || w < 3 || h < 3) {
    p->drawRect(box);
    return;
  }
  // The point marks, thousands in a redraw: filling the four edges without overlap
  // (xor must touch each pixel once) is far cheaper than stroking an outline.
  const QColor pen = ToQColor(Pen.Color);
  const int left = box.left(), top = box.top();
  p->fillRect(QRect(left, top, w, 1), pen);
  p->fillRect(QRect(left, top + h - 1, w, 1), pen);
  p->fillRect(QRect(left, top + 1, 1, h - 2), pen);
  p->fillRect(QRect(left + w - 1, top + 1, 1, h - 2), pen);
  if (Brush.Style != TBrushStyle::Clear) p->fillRect(QRect(left + 1, top + 1, w - 2, h - 2), p->brush());
}

void TQtCanvas::Arc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TScreenPoint s, TScreenPoint e) {
  Scope p(*this);
  if (!p) return;
  const double cx = (x1 + x2) * 0.5, cy = (y1 + y2) * 0.5;
  const double sx = s.x - cx, sy = cy - s.y, ex = e.x - cx, ey = cy - e.y;  // y upward
  const double start = std::atan2(sy, sx) * 180 / M_PI;
  double span = std::atan2(ey, ex) * 180 / M_PI - start;
  const bool sameRay = sx * ey - sy * ex == 0 && sx * ex + sy * ey >= 0;
  if (sameRay) {
    span = 360;
  } else if (span <= 0) {
    span += 360;
  }
  // Qt counts sixteenths of a degree, counter-clockwise on the screen.
  p->drawArc(OutlineBox(x1, y1, x2, y2), static_cast<int>(std::lround(start * 16)),
             static_cast<int>(std::lround(span * 16)));
}

void TQtCanvas::TextOut(TScreenPoint at, const std::string& text) {
  Scope p(*this);
  if (!p) return;
  const int size = LabelPixelSize(Font.Height);
  if (!labelFont_ || labelFont_->PixelSize != size) labelFont_ = std::make_unique<LabelFont>(size);
  if (p->font() != labelFont_->Font) p->setFont(labelFont_->Font);
  const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  const QFontMetrics& metrics = labelFont_->Metrics;
  if (Brush.Style == TBrushStyle::Solid)
    p->fillRect(QRect(at.x, at.y, metrics.horizontalAdvance(s), metrics.height()), ToQColor(Brush.Color));
  p->setPen(ToQColor(Font.Color));
  p.PenChanged();
  p->drawText(QPoint(at.x, at.y + metrics.ascent()), s);  // at the baseline: no layout pass
}
