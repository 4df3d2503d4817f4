#pragma once
// The overlay's canvas over its drawing image.

#include <QRect>
#include <cstdint>
#include <string>
#include <vector>

#include "drawing/qt/qtcanvas.h"

// The Qt canvas that also notes which image pixels each call may have touched, so that a
// drag step repaints only that rectangle of the window.
class TTrackingCanvas : public TQtCanvas {
 public:
  using TQtCanvas::TQtCanvas;
  QRect TakeDirty();  // what was touched since the last call, and forget it
  // Labels drawn in device pixels keep their size on the screen at a scale factor.
  void SetTextScale(qreal scale) { textScale_ = scale; }

  void Line(TScreenPoint a, TScreenPoint b) override;
  void Polygon(const std::vector<TScreenPoint>& points) override;
  void Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
  void Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
  void Arc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TScreenPoint s, TScreenPoint e) override;
  void TextOut(TScreenPoint p, const std::string& text) override;

 private:
  void Touch(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  QRect dirty_;
  qreal textScale_ = 1;
};
