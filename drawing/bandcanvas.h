#pragma once
// The figures in hand as shapes rather than pixels: what is drawn in exclusive-or mode is
// kept here, apart from the picture, for a surface to show in a look of its own. As with
// inverted pixels, drawing the same thing again takes it away; every call toggles.

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "drawing/recordingcanvas.h"

class TBandCanvas : public TDrawCanvas {
 public:
  void Line(TScreenPoint a, TScreenPoint b) override;
  void Polygon(const std::vector<TScreenPoint>& points) override;
  void Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
  void Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
  void Arc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TScreenPoint s, TScreenPoint e) override;
  void TextOut(TScreenPoint p, const std::string& text) override;

  // The shapes standing, in no particular order.
  const std::vector<TCanvasCall>& Shapes() const { return shapes_; }
  bool Empty() const { return shapes_.empty(); }
  void Clear();

 private:
  void Toggle(TCanvasOp op, std::vector<TScreenPoint> points, std::string text = {});

  std::vector<TCanvasCall> shapes_;
  std::vector<size_t> hashes_;  // of each shape
  // Every shape by its hash: a drag step among thousands of moved figures finds the shape
  // it erases at once.
  std::unordered_multimap<size_t, size_t> where_;
};
