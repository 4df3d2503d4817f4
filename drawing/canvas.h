#pragma once
// The drawing surface of the measuring figures, standing for the platform canvas.
// Pen, brush and font are plain state read by every drawing call.

#include <cstdint>
#include <string>
#include <vector>

#include "core/settings.h"
#include "drawing/geometry.h"

enum class TPenStyle { Solid, Dotted };
enum class TPenMode { Copy, Xor };  // Xor: drawing the same thing twice restores the pixels
enum class TBrushStyle { Solid, Clear, BDiagonal };  // BDiagonal: hatch rising left to right

struct TPen {
  TColor Color = 0;
  int32_t Width = 1;
  TPenStyle Style = TPenStyle::Solid;
  TPenMode Mode = TPenMode::Copy;
  friend bool operator==(const TPen&, const TPen&) = default;
};

struct TBrush {
  TColor Color = 0xFFFFFF;
  TBrushStyle Style = TBrushStyle::Solid;
  friend bool operator==(const TBrush&, const TBrush&) = default;
};

struct TFont {
  int32_t Height = 12;  // cell height in pixels; a surface may show a larger, readable size
  TColor Color = 0;
  friend bool operator==(const TFont&, const TFont&) = default;
};

class TDrawCanvas {
 public:
  TPen Pen;
  TBrush Brush;
  TFont Font;

  virtual ~TDrawCanvas() = default;

  // A line whose ends coincide draws nothing.
  virtual void Line(TScreenPoint a, TScreenPoint b) = 0;
  // Closed outline with the pen, filled with the brush.
  virtual void Polygon(const std::vector<TScreenPoint>& points) = 0;
  // Bounding boxes run from (x1, y1) to (x2, y2), right and bottom edges excluded.
  virtual void Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2) = 0;
  virtual void Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) = 0;
  // Outline of the ellipse in the box, counter-clockwise on the screen from the ray
  // from the box centre through s to the ray through e; the whole ellipse when both
  // lie on one ray.
  virtual void Arc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TScreenPoint s, TScreenPoint e) = 0;
  // Text (UTF-8) with its top-left corner at p, on the brush unless the brush is clear.
  virtual void TextOut(TScreenPoint p, const std::string& text) = 0;
};
