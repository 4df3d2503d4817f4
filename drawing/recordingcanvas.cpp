#include "drawing/recordingcanvas.h"

#include <utility>

void TRecordingCanvas::Record(TCanvasOp op, std::vector<TScreenPoint> points, std::string text) {
  Calls.push_back({op, std::move(points), std::move(text), Pen, Brush, Font});
}

void TRecordingCanvas::Line(TScreenPoint a, TScreenPoint b) { Record(TCanvasOp::Line, {a, b}); }

void TRecordingCanvas::Polygon(const std::vector<TScreenPoint>& points) { Record(TCanvasOp::Polygon, points); }

void TRecordingCanvas::Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  Record(TCanvasOp::Ellipse, {{x1, y1}, {x2, y2}});
}

void TRecordingCanvas::Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  Record(TCanvasOp::Rectangle, {{x1, y1}, {x2, y2}});
}

void TRecordingCanvas::Arc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TScreenPoint s, TScreenPoint e) {
  Record(TCanvasOp::Arc, {{x1, y1}, {x2, y2}, s, e});
}

void TRecordingCanvas::TextOut(TScreenPoint p, const std::string& text) { Record(TCanvasOp::Text, {p}, text); }

std::vector<TCanvasCall> TRecordingCanvas::Of(TCanvasOp op) const {
  std::vector<TCanvasCall> out;
  for (const TCanvasCall& c : Calls)
    if (c.Op == op) out.push_back(c);
  return out;
}

std::vector<std::string> TRecordingCanvas::Texts() const {
  std::vector<std::string> out;
  for (const TCanvasCall& c : Of(TCanvasOp::Text)) out.push_back(c.Text);
  return out;
}
