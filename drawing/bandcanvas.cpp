#include "drawing/bandcanvas.h"

#include <functional>
#include <utility>

namespace {

// A call erases another where it would invert the same pixels: the same shape with the same
// pen, and for what has an inside the same brush; text with the same font and brush.
bool SameCall(const TCanvasCall& a, const TCanvasCall& b) {
  if (a.Op != b.Op || a.Points != b.Points) return false;
  switch (a.Op) {
    case TCanvasOp::Line:
    case TCanvasOp::Arc:
      return a.Pen == b.Pen;
    case TCanvasOp::Polygon:
    case TCanvasOp::Ellipse:
    case TCanvasOp::Rectangle:
      return a.Pen == b.Pen && a.Brush == b.Brush;
    case TCanvasOp::Text:
      return a.Text == b.Text && a.Font == b.Font && a.Brush == b.Brush;
  }
  return false;
}

size_t HashOf(const TCanvasCall& c) {
  size_t h = static_cast<size_t>(c.Op);
  const auto mix = [&h](size_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); };
  for (const TScreenPoint& p : c.Points) mix(static_cast<uint32_t>(p.x) * 0x1000193ull ^ static_cast<uint32_t>(p.y));
  mix(std::hash<std::string>{}(c.Text));
  return h;
}

}  // namespace

void TBandCanvas::Toggle(TCanvasOp op, std::vector<TScreenPoint> points, std::string text) {
  TCanvasCall call{op, std::move(points), std::move(text), Pen, Brush, Font};
  const size_t hash = HashOf(call);
  const auto [first, last] = where_.equal_range(hash);
  for (auto it = first; it != last; ++it) {
    const size_t i = it->second;
    if (!SameCall(shapes_[i], call)) continue;
    // Erased: the last shape takes its place.
    where_.erase(it);
    const size_t moved = shapes_.size() - 1;
    if (i != moved) {
      const auto [mf, ml] = where_.equal_range(hashes_[moved]);
      for (auto m = mf; m != ml; ++m)
        if (m->second == moved) {
          m->second = i;
          break;
        }
      shapes_[i] = std::move(shapes_[moved]);
      hashes_[i] = hashes_[moved];
    }
    shapes_.pop_back();
    hashes_.pop_back();
    return;
  }
  where_.emplace(hash, shapes_.size());
  shapes_.push_back(std::move(call));
  hashes_.push_back(hash);
}

void TBandCanvas::Clear() {
  shapes_.clear();
  hashes_.clear();
  where_.clear();
}

void TBandCanvas::Line(TScreenPoint a, TScreenPoint b) {
  if (a != b) Toggle(TCanvasOp::Line, {a, b});
}

void TBandCanvas::Polygon(const std::vector<TScreenPoint>& points) {
  if (!points.empty()) Toggle(TCanvasOp::Polygon, points);
}

void TBandCanvas::Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  Toggle(TCanvasOp::Ellipse, {{x1, y1}, {x2, y2}});
}

void TBandCanvas::Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  Toggle(TCanvasOp::Rectangle, {{x1, y1}, {x2, y2}});
}

void TBandCanvas::Arc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TScreenPoint s, TScreenPoint e) {
  Toggle(TCanvasOp::Arc, {{x1, y1}, {x2, y2}, s, e});
}

void TBandCanvas::TextOut(TScreenPoint p, const std::string& text) { Toggle(TCanvasOp::Text, {p}, text); }
