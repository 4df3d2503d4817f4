#include "measuring/trackingcanvas.h"

#include <algorithm>
#include <utility>

QRect TTrackingCanvas::TakeDirty() { return std::exchange(dirty_, QRect()); }

void TTrackingCanvas::Touch(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // A margin for the pen and for Qt's outline one pixel beyond the box.
  dirty_ |= QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2), std::max(y1, y2)))
                .adjusted(-2, -2, 2, 2);
}

void TTrackingCanvas::Line(TScreenPoint a, TScreenPoint b) {
  Touch(a.x, a.y, b.x, b.y);
  TQtCanvas::Line(a, b);
}

void TTrackingCanvas::Polygon(const std::vector<TScreenPoint>& points) {
  for (const TScreenPoint& p : points) Touch(p.x, p.y, p.x, p.y);
  TQtCanvas::Polygon(points);
}

void TTrackingCanvas::Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  Touch(x1, y1, x2, y2);
  TQtCanvas::Ellipse(x1, y1, x2, y2);
}

void TTrackingCanvas::Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  Touch(x1, y1, x2, y2);
  TQtCanvas::Rectangle(x1, y1, x2, y2);
}

void TTrackingCanvas::Arc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TScreenPoint s, TScreenPoint e) {
  Touch(x1, y1, x2, y2);
  TQtCanvas::Arc(x1, y1, x2, y2, s, e);
}

void TTrackingCanvas::TextOut(TScreenPoint p, const std::string& text) {
  const TFont asked = Font;
  const int size = qRound(LabelPixelSize(Font.Height) * textScale_);
  Font.Height = size;
  // No face is wider than its pixel size per byte of UTF-8.
  Touch(p.x, p.y, p.x + size * static_cast<int32_t>(text.size() + 1), p.y + 2 * size);
  TQtCanvas::TextOut(p, text);
  Font = asked;
}
