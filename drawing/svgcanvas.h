#pragma once
// A canvas that writes what it is given as SVG elements at the same pixel coordinates: the
// figures of a saved picture stay sharp at any size and can be edited. What is drawn in
// exclusive-or mode (figures in hand) is no part of a picture and is left out.

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "drawing/canvas.h"

class TSvgCanvas : public TDrawCanvas {
 public:
  // How a line of text measures at a pixel size: its advance, its line height and the height
  // above the baseline.
  struct TTextMetrics {
    int Width = 0, Height = 0, Ascent = 0;
  };
  using TMeasure = std::function<TTextMetrics(const std::string& text, int pixelSize)>;

  TSvgCanvas(int32_t width, int32_t height);

  // Labels are shown this many times their pixel size (the screen's scale factor), as the
  // overlay shows them.
  double TextScale = 1;
  std::string FontFamily = "sans-serif";
  // Where labels get their box from; without one the size is estimated.
  TMeasure Measure;

  // A PNG picture over the whole canvas, under what is drawn after it.
  void Picture(const std::string& png);
  // The field and frame of a boxed label, and one line of text with its baseline at y.
  void Box(int32_t x, int32_t y, int32_t width, int32_t height, int pixelSize);
  void Text(int32_t x, int32_t baseline, int pixelSize, TColor colour, const std::string& text);
  TTextMetrics Metrics(const std::string& text, int pixelSize) const;

  // The whole document.
  std::string Document() const;

  void Line(TScreenPoint a, TScreenPoint b) override;
  void Polygon(const std::vector<TScreenPoint>& points) override;
  void Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
  void Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
  void Arc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TScreenPoint s, TScreenPoint e) override;
  void TextOut(TScreenPoint p, const std::string& text) override;

 private:
  bool Skipped() const { return Pen.Mode == TPenMode::Xor; }
  std::string Stroke() const;  // the pen's attributes
  std::string Fill();          // the brush's, with its hatch pattern defined once

  int32_t width_, height_;
  std::string body_;
  std::string defs_;
  std::set<TColor> hatches_;
};

// Text made safe for an XML attribute or element.
std::string XmlEscaped(const std::string& text);
std::string Base64(const std::string& bytes);
