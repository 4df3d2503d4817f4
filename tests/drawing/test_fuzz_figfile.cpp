// Arbitrary figures files, near the grammar: loading, drawing, saving and loading again
// never fail, every number written reads back, and a saved file loads as the same figures.

#include <gtest/gtest.h>

#include <random>

#include "core/settings.h"
#include "core/textfile.h"
#include "drawing/compound.h"
#include "drawing/figfile.h"
#include "drawing/measureglobals.h"
#include "drawing/objlist.h"
#include "drawing/recordingcanvas.h"

namespace {

const char* const kTypes[] = {"TLine",  "TReck",     "TSquare",   "TCircle", "TArc",
                              "TRatio", "TInterCol", "TCompound", "TReady"};
const char* const kNumbers[] = {"0", "10", "-7", "35.5", "2147483647", "-2147483648", "2147483600.5", "1E20",
                                "1e300", "-1e301", "1e4000", "1e-4000", "nan", "x", "", "99999999999"};

// A section of a random type with random options, point count and coordinates; now and
// then a line is left out or damaged.
std::string RandomSection(std::mt19937_64& rng) {
  const auto pick = [&rng](const auto& list) { return list[rng() % std::size(list)]; };
  std::string s = "[F]\r\nTY=" + std::string(rng() % 40 == 0 ? "TFoo" : pick(kTypes)) + "\r\n";
  s += "Objects=" + std::to_string(static_cast<int>(rng() % 5) - 1) + "\r\n";
  for (const char* key : {"LC", "NC", "BC", "FC", "DI", "SH", "TR", "MI", "FI"})
    if (rng() % 30 != 0) s += std::string(key) + "=" + std::to_string(rng() % 3) + "\r\n";
  const int points = static_cast<int>(rng() % 6);
  s += "Points=" + std::to_string(points) + "\r\n";
  for (int i = 0; i < points; ++i)
    for (const char* axis : {"X", "Y"}) {
      const bool wild = rng() % 6 == 0;
      const std::string value = wild ? std::string(pick(kNumbers)) : std::to_string(rng() % 2000);
      s += axis + std::to_string(i) + "=" + value + "\r\n";
    }
  return s;
}

// Collects what SaveToFile writes, as the file writer would.
class TextWriter : public TFigureWriter {
 public:
  std::string Text;
  bool BeginSection(const std::string& header) override {
    Text += "[" + header + "]\r\n";
    return true;
  }
  bool WriteValue(const std::string& key, const std::string& value) override {
    if (key[0] == 'X' || key[0] == 'Y') {
      const Real v = PlainNumber(value);  // throws for "nan", "inf" or "35,5"
      EXPECT_LE(std::fabs(v), CoordinateLimit) << key << "=" << value;
    }
    Text += key + "=" + value + "\r\n";
    return true;
  }
};

TLoadResult Load(const std::string& text, TObjList& list, TLoadReport& report) {
  TextFileReader reader;
  ReadTextBytes(text, reader);
  return LoadFiguresFrom(reader, list, report);
}

}  // namespace

TEST(FuzzFigFile, RandomFilesLoadDrawSaveAndLoadAgain) {
  const TSettings saved = Settings;
  Settings = TSettings{};
  Settings.Style.PunkteAnzeigen = true;
  Settings.Style.SeitenProportion = true;
  TRecordingCanvas canvas;
  MeasureGlobalsGuard globals(&canvas, 1);
  long loaded = 0, leftOut = 0;
  for (uint64_t seed : {1u, 2u}) {
    std::mt19937_64 rng(seed);
    for (int input = 0; input < 10000; ++input) {
      std::string text;
      for (int n = static_cast<int>(rng() % 8); n > 0; --n) text += RandomSection(rng);
      TObjList list;
      TLoadReport report;
      const TLoadResult result = Load(text, list, report);
      ASSERT_TRUE(result == TLoadResult::Ok || result == TLoadResult::UnknownType) << text;
      leftOut += report.Total();
      list.ResetList();
      canvas.Clear();
      list.Draw();
      for (const TCanvasCall& c : canvas.Calls) {
        if (c.Op == TCanvasOp::Ellipse || c.Op == TCanvasOp::Arc || c.Op == TCanvasOp::Rectangle) {
          ASSERT_TRUE(c.Points[0].x <= c.Points[1].x && c.Points[0].y <= c.Points[1].y) << text;
        }
      }
      TextWriter out;
      for (int i = 0; i < list.Count(); ++i) list.ObjNr(i)->SaveToFile(out);
      TObjList again;
      ASSERT_EQ(Load(out.Text, again, report), TLoadResult::Ok) << out.Text;
      ASSERT_EQ(again.Count(), list.Count()) << out.Text;
      EXPECT_EQ(report.Total(), 0) << out.Text;
      loaded += list.Count();
    }
  }
  Settings = saved;
  // Both outcomes come up often, or the generator tests nothing.
  EXPECT_GT(loaded, 10000);
  EXPECT_GT(leftOut, 1000);
}
