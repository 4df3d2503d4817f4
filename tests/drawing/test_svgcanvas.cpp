/*
 * Tests for the SVG canvas and its text helpers. They cover Base64 and XML escaping, arcs written
 * as paths, inverting (Xor) drawing left out of the picture, the dotted dash pattern, and hatch
 * fills shared between shapes of one colour. Each test builds its own TSvgCanvas on the default
 * settings and searches the text of Document().
 */
#include <gtest/gtest.h>

#include <string>

#include "drawing/svgcanvas.h"
#include "tests/drawing/default_settings.h"

namespace {

class SvgCanvas : public DefaultSettingsTest {};

// Counts occurrences of part in text; the search goes on one character after each find, so
// overlapping finds count too.
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST_F(SvgCanvas, Base64AsTheStandardGivesIt) {
  const std::pair<std::string, std::string> vectors[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                                                          {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
                                                          {"foobar", "Zm9vYmFy"}, {std::string("\xff\x00\x80", 3), "/wCA"}};
  for (const auto& [bytes, text] : vectors) EXPECT_EQ(Base64(bytes), text) << text;
}

TEST_F(SvgCanvas, TextIsEscapedAndControlCharactersGo) {
  // The control character \x01 is dropped, the tab stays, and "Ä" passes through unchanged.
  EXPECT_EQ(XmlEscaped("<a & \"b\" 'c'>\x01\tÄ"), "&lt;a &amp; &quot;b&quot; &apos;c&apos;&gt;\tÄ");
  TSvgCanvas svg(100, 50);
  svg.FontFamily = "A & \"B\"";
  svg.TextOut({1, 2}, "3 < 4");
  const std::string document = svg.Document();
  EXPECT_NE(document.find(">3 &lt; 4</text>"), std::string::npos) << document;
  EXPECT_NE(document.find("font-family=\"A &amp; &quot;B&quot;\""), std::string::npos) << document;
}

// Counter-clockwise on the screen from the ray through s to the ray through e, through the
// middles of the edge pixels of the box.
TEST_F(SvgCanvas, ArcsRunCounterClockwiseFromStartToEnd) {
  // Box (0,0)-(20,20) runs through pixel middles 0.5 to 19.5, so the centre is (10,10) and the
  // radius 9.5. The large-arc flag is 1 only for the three-quarter sweep, and the sweep flag 0
  // runs counter-clockwise on screen.
  const struct {
    TScreenPoint s, e;
    const char* path;
  } cases[] = {
      {{30, 10}, {10, -5}, "M19.5,10 A9.5,9.5 0 0 0 10,0.5"},   // east to north: a quarter
      {{30, 10}, {10, 30}, "M19.5,10 A9.5,9.5 0 1 0 10,19.5"},  // east to south: three quarters
      {{10, 30}, {30, 10}, "M10,19.5 A9.5,9.5 0 0 0 19.5,10"},  // south to east: a quarter
  };
  for (const auto& c : cases) {
    TSvgCanvas svg(40, 40);
    svg.Arc(0, 0, 20, 20, c.s, c.e);
    EXPECT_NE(svg.Document().find(std::string("d=\"") + c.path + "\""), std::string::npos) << svg.Document();
  }
  TSvgCanvas whole(40, 40);
  // Both points lie due east of the centre, so start and end rays coincide and an ellipse is
  // written instead of a path.
  whole.Arc(0, 0, 20, 20, {30, 10}, {25, 10});  // one ray: the whole circle
  EXPECT_NE(whole.Document().find("<ellipse cx=\"10\" cy=\"10\" rx=\"9.5\" ry=\"9.5\" fill=\"none\""),
            std::string::npos)
      << whole.Document();
}

TEST_F(SvgCanvas, RubberBandsAreNoPartOfAPicture) {
  TSvgCanvas svg(100, 50);
  svg.Pen.Mode = TPenMode::Xor;
  svg.Line({0, 0}, {10, 10});
  svg.Polygon({{0, 0}, {5, 0}, {5, 5}});
  svg.Ellipse(0, 0, 10, 10);
  svg.Rectangle(0, 0, 3, 3);
  svg.Arc(0, 0, 10, 10, {10, 5}, {5, 0});
  svg.TextOut({0, 0}, "1.00");
  // The Xor shapes and the text drawn so far leave no line, rect or text element.
  const std::string band = svg.Document();
  svg.Pen.Mode = TPenMode::Copy;
  svg.Pen.Style = TPenStyle::Dotted;
  svg.Line({0, 0}, {10, 10});
  EXPECT_EQ(Count(band, "<line"), 0u);
  EXPECT_EQ(Count(band, "<rect"), 0u);
  EXPECT_EQ(Count(band, "<text"), 0u);
  // The Copy-mode line is the only element that appears, and dotted gives the "1 2" dash pattern.
  EXPECT_EQ(Count(svg.Document(), "<line"), 1u);
  EXPECT_EQ(Count(svg.Document(), "stroke-dasharray=\"1 2\""), 1u);
}

TEST_F(SvgCanvas, OneHatchPatternPerColour) {
  TSvgCanvas svg(100, 50);
  svg.Brush = {0x0000FF, TBrushStyle::BDiagonal};
  svg.Polygon({{0, 0}, {20, 0}, {20, 20}});
  svg.Polygon({{30, 0}, {50, 0}, {50, 20}});
  svg.Brush.Color = 0x00FF00;
  svg.Polygon({{60, 0}, {80, 0}, {80, 20}});
  const std::string document = svg.Document();
  // The same blue brush on two polygons shares one pattern, and the green adds a second.
  EXPECT_EQ(Count(document, "<pattern"), 2u);
  // The id writes the colour's bytes in reverse order: 0x0000FF becomes "ff0000".
  EXPECT_EQ(Count(document, "fill=\"url(#hatchff0000)\""), 2u);
  EXPECT_EQ(Count(document, "fill=\"url(#hatch00ff00)\""), 1u);
}

}  // namespace
