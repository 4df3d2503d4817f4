#include "drawing/svgcanvas.h"

#include <charconv>
#include <cmath>
#include <numbers>

namespace {

// Numbers in the C locale's form whatever the process's locale: SVG knows only ".".
std::string Num(double v) {
  char buffer[32];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, std::round(v * 100) / 100);
  return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

std::string Colour(TColor c) {
  static const char hex[] = "0123456789abcdef";
  std::string out = "#";
  for (const int byte : {c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF}) {
    out += hex[byte >> 4];
    out += hex[byte & 15];
  }
  return out;
}

// A 1-pixel line runs through the middles of the pixels its ends name.
double Mid(int32_t v) { return v + 0.5; }

size_t CodePoints(const std::string& text) {
  size_t n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

}  // namespace

std::string XmlEscaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        // Control characters are no XML at all.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
        break;
    }
  }
  return out;
}

std::string Base64(const std::string& bytes) {
  static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const uint32_t v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += table[v >> 18];
    out += table[(v >> 12) & 63];
    out += table[(v >> 6) & 63];
    out += table[v & 63];
  }
  if (i < bytes.size()) {
    const bool two = i + 1 < bytes.size();
    const uint32_t v = static_cast<unsigned char>(bytes[i]) << 16 | (two ? static_cast<unsigned char>(bytes[i + 1]) << 8 : 0);
    out += table[v >> 18];
    out += table[(v >> 12) & 63];
    out += two ? table[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

TSvgCanvas::TSvgCanvas(int32_t width, int32_t height) : width_(width), height_(height) {}

std::string TSvgCanvas::Document() const {
  const std::string w = std::to_string(width_), h = std::to_string(height_);
  std::string out;
  out.reserve(body_.size() + defs_.size() + 400);
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\"";
  out += " width=\"" + w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w + " " + h + "\">\n";
  if (!defs_.empty()) out += "<defs>\n" + defs_ + "</defs>\n";
  out += body_;
  out += "</svg>\n";
  return out;
}

void TSvgCanvas::Picture(const std::string& png) {
  body_ += "<image x=\"0\" y=\"0\" width=\"" + std::to_string(width_) + "\" height=\"" + std::to_string(height_) +
           "\" preserveAspectRatio=\"none\" style=\"image-rendering:pixelated\" xlink:href=\"data:image/png;base64,";
  body_ += Base64(png);
  body_ += "\"/>\n";
}

std::string TSvgCanvas::Stroke() const {
  const int w = Pen.Width > 1 ? Pen.Width : 1;
  std::string out = " stroke=\"" + Colour(Pen.Color) + "\" stroke-width=\"" + std::to_string(w) + "\"";
  // Qt's dotted pen: one on, two off, in pen widths.
  if (Pen.Style == TPenStyle::Dotted) out += " stroke-dasharray=\"" + std::to_string(w) + " " + std::to_string(2 * w) + "\"";
  return out;
}

std::string TSvgCanvas::Fill() {
  switch (Brush.Style) {
    case TBrushStyle::Solid:
      return " fill=\"" + Colour(Brush.Color) + "\"";
    case TBrushStyle::Clear:
      return " fill=\"none\"";
    case TBrushStyle::BDiagonal:
      break;
  }
  // "/" lines every eight pixels, as the overlay hatches.
  const std::string id = "hatch" + Colour(Brush.Color).substr(1);
  if (hatches_.insert(Brush.Color).second)
    defs_ += "<pattern id=\"" + id +
             "\" patternUnits=\"userSpaceOnUse\" width=\"8\" height=\"8\"><path d=\"M-1,9 L9,-1 M-1,1 L1,-1 M7,9 L9,7\""
             " stroke=\"" + Colour(Brush.Color) + "\" stroke-width=\"1\"/></pattern>\n";
  return " fill=\"url(#" + id + ")\"";
}

void TSvgCanvas::Line(TScreenPoint a, TScreenPoint b) {
  if (Skipped() || a == b) return;
  body_ += "<line x1=\"" + Num(Mid(a.x)) + "\" y1=\"" + Num(Mid(a.y)) + "\" x2=\"" + Num(Mid(b.x)) + "\" y2=\"" +
           Num(Mid(b.y)) + "\"" + Stroke() + "/>\n";
}

void TSvgCanvas::Polygon(const std::vector<TScreenPoint>& points) {
  if (Skipped() || points.empty()) return;
  std::string list;
  for (const TScreenPoint& p : points) {
    if (!list.empty()) list += ' ';
    list += Num(Mid(p.x)) + "," + Num(Mid(p.y));
  }
  body_ += "<polygon points=\"" + list + "\"" + Fill() + Stroke() + "/>\n";
}

// Boxes run from (x1, y1) to (x2, y2), right and bottom excluded: the outline goes through
// the middles of the first and the last pixel.
void TSvgCanvas::Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (Skipped()) return;
  const double rx = std::abs(double(x2) - x1) / 2 - 0.5, ry = std::abs(double(y2) - y1) / 2 - 0.5;
  body_ += "<ellipse cx=\"" + Num((double(x1) + x2) / 2) + "\" cy=\"" + Num((double(y1) + y2) / 2) + "\" rx=\"" +
           Num(std::max(rx, 0.0)) + "\" ry=\"" + Num(std::max(ry, 0.0)) + "\"" + Fill() + Stroke() + "/>\n";
}

void TSvgCanvas::Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (Skipped()) return;
  const double left = std::min(x1, x2), top = std::min(y1, y2);
  body_ += "<rect x=\"" + Num(left + 0.5) + "\" y=\"" + Num(top + 0.5) + "\" width=\"" +
           Num(std::max(std::abs(double(x2) - x1) - 1, 0.0)) + "\" height=\"" +
           Num(std::max(std::abs(double(y2) - y1) - 1, 0.0)) + "\"" + Fill() + Stroke() + "/>\n";
}

void TSvgCanvas::Arc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TScreenPoint s, TScreenPoint e) {
  if (Skipped()) return;
  const double cx = (double(x1) + x2) / 2, cy = (double(y1) + y2) / 2;
  const double rx = std::max(std::abs(double(x2) - x1) / 2 - 0.5, 0.0);
  const double ry = std::max(std::abs(double(y2) - y1) / 2 - 0.5, 0.0);
  // As the Qt canvas reckons it: counter-clockwise on the screen from the ray through s to
  // the ray through e, the whole ellipse when both lie on one ray.
  const double sx = s.x - cx, sy = cy - s.y, ex = e.x - cx, ey = cy - e.y;  // y upward
  const double start = std::atan2(sy, sx);
  double span = std::atan2(ey, ex) - start;
  const bool sameRay = sx * ey - sy * ex == 0 && sx * ex + sy * ey >= 0;
  if (sameRay) {
    const TBrush brush = Brush;
    Brush.Style = TBrushStyle::Clear;
    Ellipse(x1, y1, x2, y2);
    Brush = brush;
    return;
  }
  if (span <= 0) span += 2 * std::numbers::pi;
  const double end = start + span;
  body_ += "<path d=\"M" + Num(cx + rx * std::cos(start)) + "," + Num(cy - ry * std::sin(start)) + " A" + Num(rx) +
           "," + Num(ry) + " 0 " + (span > std::numbers::pi ? "1" : "0") + " 0 " + Num(cx + rx * std::cos(end)) +
           "," + Num(cy - ry * std::sin(end)) + "\" fill=\"none\"" + Stroke() + "/>\n";
}

TSvgCanvas::TTextMetrics TSvgCanvas::Metrics(const std::string& text, int pixelSize) const {
  if (Measure) return Measure(text, pixelSize);
  // A sans-serif face's figures are about six tenths of its size wide.
  return {static_cast<int>(std::lround(0.6 * pixelSize * static_cast<double>(CodePoints(text)))),
          static_cast<int>(std::lround(1.17 * pixelSize)), static_cast<int>(std::lround(0.93 * pixelSize))};
}

void TSvgCanvas::Box(int32_t x, int32_t y, int32_t width, int32_t height, int pixelSize) {
  const double frame = LabelBox::FrameWidth(pixelSize);
  body_ += "<rect x=\"" + Num(x + frame / 2) + "\" y=\"" + Num(y + frame / 2) + "\" width=\"" + Num(width - frame) +
           "\" height=\"" + Num(height - frame) + "\" fill=\"" + Colour(LabelBox::Field) + "\" fill-opacity=\"" +
           Num(LabelBox::FieldAlpha / 255.0) + "\" stroke=\"" + Colour(LabelBox::Frame) + "\" stroke-width=\"" +
           Num(frame) + "\"/>\n";
}

void TSvgCanvas::Text(int32_t x, int32_t baseline, int pixelSize, TColor colour, const std::string& text) {
  body_ += "<text x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(baseline) + "\" font-family=\"" +
           XmlEscaped(FontFamily) + "\" font-size=\"" + std::to_string(pixelSize) + "\" fill=\"" + Colour(colour) +
           "\" xml:space=\"preserve\">" + XmlEscaped(text) + "</text>\n";
}

void TSvgCanvas::TextOut(TScreenPoint p, const std::string& text) {
  if (Skipped()) return;
  const int size = static_cast<int>(std::lround(LabelPixelSize(Font.Height) * TextScale));
  const TTextMetrics m = Metrics(text, size);
  if (LabelsBoxed()) {
    const int padX = LabelBox::PadX(size), padY = LabelBox::PadY(size), frame = LabelBox::FrameWidth(size);
    Box(p.x, p.y, m.Width + 2 * (padX + frame), m.Height + 2 * (padY + frame), size);
    Text(p.x + padX + frame, p.y + padY + frame + m.Ascent, size, LabelBox::Ink, text);
    return;
  }
  if (Brush.Style == TBrushStyle::Solid)
    body_ += "<rect x=\"" + std::to_string(p.x) + "\" y=\"" + std::to_string(p.y) + "\" width=\"" +
             std::to_string(m.Width) + "\" height=\"" + std::to_string(m.Height) + "\" fill=\"" + Colour(Brush.Color) +
             "\"/>\n";
  Text(p.x, p.y + m.Ascent, size, Font.Color, text);
}
