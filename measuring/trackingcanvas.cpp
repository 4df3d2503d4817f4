#include "measuring/trackingcanvas.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <QString>
#include <algorithm>
#include <utility>

QRect TTrackingCanvas::TakeDirty() { return std::exchange(dirty_, QRect()); }

void TTrackingCanvas::Touch(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // A margin for the pen and for Qt's outline one pixel beyond the box.
  dirty_ |= QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2), std::max(y1, y2)))
                .adjusted(-2, -2, 2, 2);
}

TBandCanvas* TTrackingCanvas::ToBand() {
  if (Pen.Mode != TPenMode::Xor) return nullptr;
  band_.Pen = Pen;
  band_.Brush = Brush;
  band_.Font = Font;
  return &band_;
}

void TTrackingCanvas::WipeBand() {
  for (const TCanvasCall& shape : band_.Shapes()) dirty_ |= BoxOf(shape);
  band_.Clear();
}

QRect TTrackingCanvas::BoxOf(const TCanvasCall& shape) const {
  if (shape.Points.empty()) return QRect();
  if (shape.Op == TCanvasOp::Text) {
    // As Touch reckons a label: no face is wider than its pixel size per byte.
    const int size = shape.Font.Height;
    const TScreenPoint p = shape.Points[0];
    return QRect(p.x, p.y, size * static_cast<int>(shape.Text.size() + 1), 2 * size).adjusted(-2, -2, 2, 2);
  }
  const size_t corners = shape.Op == TCanvasOp::Arc ? 2 : shape.Points.size();
  int32_t left = shape.Points[0].x, right = left, top = shape.Points[0].y, bottom = top;
  for (size_t i = 1; i < corners; ++i) {
    left = std::min(left, shape.Points[i].x);
    right = std::max(right, shape.Points[i].x);
    top = std::min(top, shape.Points[i].y);
    bottom = std::max(bottom, shape.Points[i].y);
  }
  const int margin = 2 + std::max(shape.Pen.Width, 1);
  return QRect(QPoint(left, top), QPoint(right, bottom)).adjusted(-margin, -margin, margin, margin);
}

void TTrackingCanvas::PaintBand(QPainter& painter, const QRect& area) const {
  if (band_.Empty()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setBrush(Qt::NoBrush);
  // Dashes of about five pixels on the screen, whatever its scale factor.
  const int dash = std::max(4, qRound(5 * textScale_));
  for (const TCanvasCall& shape : band_.Shapes()) {
    if (!BoxOf(shape).intersects(area)) continue;
    const std::vector<TScreenPoint>& p = shape.Points;
    if (shape.Op == TCanvasOp::Text) {
      QFont font;
      font.setPixelSize(std::max(1, shape.Font.Height));
      const QString text = QString::fromStdString(shape.Text);
      const QRect box(QPoint(p[0].x, p[0].y), QFontMetrics(font).size(Qt::TextSingleLine, text));
      painter.fillRect(box, Qt::white);
      painter.setPen(Qt::black);
      painter.setFont(font);
      painter.drawText(box, Qt::TextSingleLine, text);
      continue;
    }
    // A dark line, light dashes over it.
    const int width = shape.Pen.Width > 1 ? shape.Pen.Width : 0;
    QPen dark(Qt::black, width);
    QPen light(Qt::white, width);
    const qreal unit = std::max(width, 1);
    light.setDashPattern({dash / unit, dash / unit});
    for (const QPen& pen : {dark, light}) {
      painter.setPen(pen);
      switch (shape.Op) {
        case TCanvasOp::Line:
          painter.drawLine(p[0].x, p[0].y, p[1].x, p[1].y);
          break;
        case TCanvasOp::Polygon: {
          QPolygon polygon;
          for (const TScreenPoint& q : p) polygon << QPoint(q.x, q.y);
          painter.drawPolygon(polygon);
          break;
        }
        case TCanvasOp::Ellipse:
          painter.drawEllipse(OutlineBox(p[0].x, p[0].y, p[1].x, p[1].y));
          break;
        case TCanvasOp::Rectangle:
          painter.drawRect(OutlineBox(p[0].x, p[0].y, p[1].x, p[1].y));
          break;
        case TCanvasOp::Arc: {
          const auto [start, span] = ArcAngles(p[0].x, p[0].y, p[1].x, p[1].y, p[2], p[3]);
          painter.drawArc(OutlineBox(p[0].x, p[0].y, p[1].x, p[1].y), start, span);
          break;
        }
        case TCanvasOp::Text:
          break;
      }
    }
  }
  painter.restore();
}

void TTrackingCanvas::Line(TScreenPoint a, TScreenPoint b) {
  Touch(a.x, a.y, b.x, b.y);
  if (TBandCanvas* band = ToBand())
    band->Line(a, b);
  else
    TQtCanvas::Line(a, b);
}

void TTrackingCanvas::Polygon(const std::vector<TScreenPoint>& points) {
  for (const TScreenPoint& p : points) Touch(p.x, p.y, p.x, p.y);
  if (TBandCanvas* band = ToBand())
    band->Polygon(points);
  else
    TQtCanvas::Polygon(points);
}

void TTrackingCanvas::Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  Touch(x1, y1, x2, y2);
  if (TBandCanvas* band = ToBand())
    band->Ellipse(x1, y1, x2, y2);
  else
    TQtCanvas::Ellipse(x1, y1, x2, y2);
}

void TTrackingCanvas::Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  Touch(x1, y1, x2, y2);
  if (TBandCanvas* band = ToBand())
    band->Rectangle(x1, y1, x2, y2);
  else
    TQtCanvas::Rectangle(x1, y1, x2, y2);
}

void TTrackingCanvas::Arc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TScreenPoint s, TScreenPoint e) {
  Touch(x1, y1, x2, y2);
  if (TBandCanvas* band = ToBand())
    band->Arc(x1, y1, x2, y2, s, e);
  else
    TQtCanvas::Arc(x1, y1, x2, y2, s, e);
}

void TTrackingCanvas::TextOut(TScreenPoint p, const std::string& text) {
  const TFont asked = Font;
  const int size = qRound(LabelPixelSize(Font.Height) * textScale_);
  Font.Height = size;
  // No face is wider than its pixel size per byte of UTF-8.
  Touch(p.x, p.y, p.x + size * static_cast<int32_t>(text.size() + 1), p.y + 2 * size);
  if (TBandCanvas* band = ToBand())
    band->TextOut(p, text);
  else
    TQtCanvas::TextOut(p, text);
  Font = asked;
}
