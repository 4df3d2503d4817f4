#include "drawing/drawobject.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "drawing/canvas.h"
#include "drawing/measureglobals.h"

namespace {

bool SameKey(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// A decimal integer of the file; colours written unsigned elsewhere are taken too.
bool ReadInt(const TSectionLines& lines, std::string_view key, int64_t& value) {
  try {
    value = WholeNumber(SectionValue(lines, key));
  } catch (const MensoldeError&) {
    return false;
  }
  return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<uint32_t>::max();
}

bool ReadColor(const TSectionLines& lines, std::string_view key, TColor& color) {
  int64_t v;
  if (!ReadInt(lines, key, v)) return false;
  color = static_cast<TColor>(static_cast<uint32_t>(v));
  return true;
}

bool ReadFlag(const TSectionLines& lines, std::string_view key, bool& flag) {
  int64_t v;
  if (!ReadInt(lines, key, v)) return false;
  flag = (v & 0x7F) != 0;  // only the low seven bits of the stored field count
  return true;
}

// A coordinate beyond CoordinateLimit is no pixel of anything: unreadable like a word.
bool ReadReal(const TSectionLines& lines, const std::string& key, Real& value) {
  try {
    value = PlainNumber(SectionValue(lines, key));
  } catch (const MensoldeError&) {
    return false;
  }
  return std::fabs(value) <= CoordinateLimit;
}

std::string ColorText(TColor c) { return std::to_string(static_cast<int32_t>(c)); }

}  // namespace

std::string SectionValue(const TSectionLines& lines, std::string_view key) {
  // A line's key runs to its first "=", so a key without one matches exactly the lines
  // that have "=" right after a case-blind copy of it.
  if (key.find('=') != std::string_view::npos) return {};
  const size_t n = key.size();
  for (const std::string& line : lines)
    if (line.size() > n && line[n] == '=' && SameKey(std::string_view(line).substr(0, n), key))
      return line.substr(n + 1);
  return {};
}

// Written without regard to the process's locale (printf would write "35,5" under a
// German one), and never as a text that does not read back ("inf", "nan").
std::string GeneralText(Real v) {
  v = BoundedCoordinate(v);
  if (v == 0) return "0";  // no "-0"
  if (std::fabs(v) < 1e15L && v == std::trunc(v)) return std::to_string(static_cast<int64_t>(v));  // most coordinates
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
  std::string text(buf, res.ptr);
  const size_t e = text.find('e');
  if (e == std::string::npos) return text;
  std::string mantissa = text.substr(0, e);
  std::string exponent = text.substr(e + 1);
  bool negative = !exponent.empty() && exponent[0] == '-';
  if (!exponent.empty() && (exponent[0] == '-' || exponent[0] == '+')) exponent.erase(0, 1);
  const size_t digits = exponent.find_first_not_of('0');
  exponent = digits == std::string::npos ? "0" : exponent.substr(digits);
  return mantissa + "E" + (negative ? "-" : "") + exponent;
}

std::string LengthText(Real pixels) { return FixedText(pixels * PixelFactor, 2); }

TDrawObject::TDrawObject() : Options(Settings.Style) {}

TDrawObject::~TDrawObject() = default;

std::unique_ptr<TDrawObject> TDrawObject::Copy() const {
  std::unique_ptr<TDrawObject> c = Create();
  c->Options = Options;
  c->SetStatus(Status);
  c->Name = Name + "(Copy)";
  c->Points = Points;
  return c;
}

void TDrawObject::Click(int32_t x, int32_t y) {
  if (Status == 0) NewPoint(x, y);
  ++Status;
}

void TDrawObject::Ready() {
  SetStatus(-1);
  PropertiesText = Properties();
  ShowInfo("");
}

void TDrawObject::Finish() { Ready(); }

void TDrawObject::Draw() {
  TDrawCanvas* c = DrawCanvas;
  if (!c) return;
  c->Pen.Color = Highlighted() ? Settings.Markierungsfarbe : Options.Linienfarbe;
  c->Pen.Mode = Dragging() ? TPenMode::Xor : TPenMode::Copy;
  // A style left dotted by someone else would make xor erasing inexact.
  c->Pen.Style = TPenStyle::Solid;
  c->Brush.Color = Options.FillColor;
  c->Brush.Style = Options.Fill && !Dragging() ? TBrushStyle::BDiagonal : TBrushStyle::Clear;
  DrawPoints();
}

void TDrawObject::DrawPoints() {
  if (!Settings.Style.PunkteAnzeigen) return;
  for (const TEPoint& p : Points) p.Draw();
}

void TDrawObject::Move(Real dx, Real dy) {
  for (TEPoint& p : Points) p.MoveTo(p.X + dx, p.Y + dy);
}

void TDrawObject::Turn(Real cx, Real cy, Real angle) {
  for (TEPoint& p : Points) p.TurnTo(cx, cy, angle);
}

void TDrawObject::Scale(Real cx, Real cy, Real factor) {
  for (TEPoint& p : Points) p.ScaleTo(cx, cy, factor);
}

void TDrawObject::WriteResults() {
  if (DrawCanvas) DrawCanvas->Pen.Style = TPenStyle::Solid;
}

void TDrawObject::SaveToFile(TFigureWriter& out) const {
  if (!out.BeginSection(Name)) return;
  const std::pair<const char*, std::string> head[] = {
      {"TY", ClassName()},
      {"LC", ColorText(Options.Linienfarbe)},
      {"NC", ColorText(Options.Zahlenfarbe)},
      {"BC", ColorText(Options.Hintergrundfarbe)},
      {"FC", ColorText(Options.FillColor)},
      {"DI", Options.Diagonale ? "1" : "0"},
      {"SH", Options.Bemasst ? "1" : "0"},
      {"TR", Options.Transparent ? "1" : "0"},
      {"MI", Options.KreisMitte ? "1" : "0"},
      {"FI", Options.Fill ? "1" : "0"},
      {"Points", std::to_string(Points.size())},
  };
  for (const auto& [key, value] : head)
    if (!out.WriteValue(key, value)) return;
  for (size_t i = 0; i < Points.size(); ++i) {
    if (!out.WriteValue("X" + std::to_string(i), GeneralText(Points[i].X))) return;
    if (!out.WriteValue("Y" + std::to_string(i), GeneralText(Points[i].Y))) return;
  }
}

bool TDrawObject::ReadFromFile(const TSectionLines& lines) {
  // The first missing or malformed value ends the reading; what was read stays.
  [&] {
    if (!ReadColor(lines, "LC", Options.Linienfarbe)) return;
    if (!ReadColor(lines, "NC", Options.Zahlenfarbe)) return;
    if (!ReadColor(lines, "BC", Options.Hintergrundfarbe)) return;
    if (!ReadColor(lines, "FC", Options.FillColor)) return;
    if (!ReadFlag(lines, "DI", Options.Diagonale)) return;
    if (!ReadFlag(lines, "SH", Options.Bemasst)) return;
    if (!ReadFlag(lines, "TR", Options.Transparent)) return;
    if (!ReadFlag(lines, "MI", Options.KreisMitte)) return;
    if (!ReadFlag(lines, "FI", Options.Fill)) return;
    int64_t n;
    if (!ReadInt(lines, "Points", n)) return;
    // Derived points are stored too; Finish derives them again from these.
    const int64_t keep = std::min<int64_t>(n, ConstructionPoints());
    for (int64_t i = 0; i < keep; ++i) {
      Real x, y;
      if (!ReadReal(lines, "X" + std::to_string(i), x)) return;
      if (!ReadReal(lines, "Y" + std::to_string(i), y)) return;
      NewPoint(x, y);
    }
  }();
  const bool usable = PointCount() >= ConstructionPoints();
  Finish();
  return usable;
}

TScreenPoint TDrawObject::StatusPt(int32_t i) const {
  if (i < 0 || i >= PointCount()) return {0, 0};
  return Pt(i);
}

// Screen points are whole pixels, so squared distances are exact integers: comparing
// them picks the same point as comparing distances, and one root gives the same value.
Real TDrawObject::MinDist(int32_t x, int32_t y) const {
  constexpr int64_t far = 1000;
  int64_t best = far * far;
  for (const TEPoint& p : Points) {
    const TScreenPoint s = p.ScreenPt();
    const int64_t dx = int64_t{x} - s.x, dy = int64_t{y} - s.y;
    if (dx <= -far || dx >= far || dy <= -far || dy >= far) continue;  // also keeps the squares small
    const int64_t d = dx * dx + dy * dy;
    if (d < best) best = d;
  }
  return std::sqrt(static_cast<Real>(best));
}

bool TDrawObject::Snap(int32_t& x, int32_t& y) const {
  constexpr int64_t reach = 15;
  for (const TEPoint& p : Points) {
    const TScreenPoint s = p.ScreenPt();
    const int64_t dx = int64_t{x} - s.x, dy = int64_t{y} - s.y;
    if (dx <= -reach || dx >= reach || dy <= -reach || dy >= reach || dx * dx + dy * dy >= reach * reach) continue;
    x = s.x;
    y = s.y;
    return true;
  }
  return false;
}

std::string TDrawObject::Properties() const { return Name + CrLf; }

void TDrawObject::SetStatus(int32_t n) { Status = n; }

void TDrawObject::SetHighlight(bool f) { Highlight = f; }

bool TDrawObject::Highlighted() const { return Highlight; }

int32_t TDrawObject::NewPoint(Real x, Real y) {
  Points.emplace_back(x, y);
  return PointCount() - 1;
}

void TDrawObject::SetPoint(int32_t i, Real x, Real y) { EPt(i).MoveTo(x, y); }

TEPoint& TDrawObject::EPt(int32_t i) {
  if (i < 0) throw std::out_of_range("point index");
  return Points.at(static_cast<size_t>(i));
}

const TEPoint& TDrawObject::EPt(int32_t i) const {
  if (i < 0) throw std::out_of_range("point index");
  return Points.at(static_cast<size_t>(i));
}

TScreenPoint TDrawObject::Pt(int32_t i) const { return EPt(i).ScreenPt(); }

Real TDrawObject::Dist(int32_t i, int32_t j) const { return EPt(i).Distance(EPt(j)); }

Real TDrawObject::WriteDist(int32_t i, int32_t j) { return WriteDistAt(i, j, ScreenMidPoint(EPt(i), EPt(j))); }

Real TDrawObject::WriteDistAt(int32_t i, int32_t j, TScreenPoint p) {
  const Real v = Dist(i, j) * PixelFactor;
  WriteValueAt(v, p);
  return v;
}

void TDrawObject::WriteValueAt(Real v, TScreenPoint p) {
  TDrawCanvas* c = DrawCanvas;
  if (!c) return;
  c->Font.Height = LabelFontHeight;
  c->Font.Color = Options.Zahlenfarbe;
  c->Brush.Color = Options.Hintergrundfarbe;
  c->Brush.Style = Options.Transparent ? TBrushStyle::Clear : TBrushStyle::Solid;
  c->TextOut(p, FixedText(v, 2));
}
