// The data that ships with the program: the catalogue (its structure, that every unit is
// usable, that its values agree with well-established figures and with each other), and
// the help book and pictures that the windows open by name.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "core/catalogue.h"
#include "core/convert.h"
#include "core/textfile.h"

namespace {

const char* const kShippedFile = MENSOLDE_SOURCE_DIR "/data/mens1.txt";
const std::filesystem::path kDataDir = MENSOLDE_SOURCE_DIR "/data";

std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ShippedCatalogue : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    catalogue_ = new TCatalogue;
    LoadCatalogue(*catalogue_, kShippedFile);
  }
  static void TearDownTestSuite() {
    delete catalogue_;
    catalogue_ = nullptr;
  }

  static const TCatalogue& Cat() { return *catalogue_; }

  // Looks a unit up by its name as shown; fails the test when the name is missing.
  static TUnit Unit(const std::string& name) {
    TUnit unit;
    const auto& entries = Cat().Entries();
    for (int i = 0; i < Cat().Count(); ++i) {
      if (entries[i].Level == 1 && entries[i].Text == name) {
        Cat().LookupUnit(unit, i);
        return unit;
      }
    }
    ADD_FAILURE() << "no unit named " << name;
    return unit;
  }

  static TCatalogue* catalogue_;
};
TCatalogue* ShippedCatalogue::catalogue_ = nullptr;

TEST_F(ShippedCatalogue, StartsWithTheMetreAndIsLargeAndPictured) {
  const auto& entries = Cat().Entries();
  ASSERT_GE(Cat().Count(), 2);
  EXPECT_EQ(entries[0].Level, 0);
  EXPECT_EQ(entries[1].Level, 1);
  EXPECT_EQ(entries[1].Text, "Meter");
  EXPECT_EQ(entries[1].Picture, PictureBaseUnit);  // factor written exactly "1"
  // The m buttons select index 0, which resolves to the metre.
  EXPECT_EQ(Cat().ResolveUnitIndex(0), 1);
  TUnit metre;
  Cat().LookupUnit(metre, 0);
  EXPECT_EQ(metre.Factor, 1.0L);
  EXPECT_EQ(metre.Offset, 0.0L);

  // New units are appended to the file and so join its last category.
  std::string lastCategory;
  int categories = 0, units = 0;
  for (const auto& e : entries) {
    if (e.Level == 0) {
      ++categories;
      lastCategory = e.Text;
      EXPECT_GE(e.Picture, 0) << e.Text;
      EXPECT_LE(e.Picture, 8) << e.Text;
    }
    if (e.Level == 1) ++units;
  }
  EXPECT_EQ(lastCategory, "Eigene Einheiten");
  EXPECT_GE(categories, 18);
  EXPECT_GE(units, 180);
}

// Every unit sits in a category, looks up without error and converts sensibly. A unit
// line with subdivisions but an empty offset field would shift the subdivisions into the
// offset; the offset check catches that.
TEST_F(ShippedCatalogue, EveryUnitIsUsable) {
  const auto& entries = Cat().Entries();
  std::set<std::string> names;
  for (int i = 0; i < Cat().Count(); ++i) {
    const auto& e = entries[i];
    if (e.Level == 0) {
      EXPECT_NO_THROW(Cat().ResolveUnitIndex(i)) << "category without units: " << e.Text;
      continue;
    }
    if (e.Level != 1) continue;
    SCOPED_TRACE(e.Text);
    EXPECT_GE(e.Parent, 0) << "unit before the first category";
    EXPECT_EQ(e.Text.find('['), std::string::npos);
    // Units are found by name on the command line (the first of that name wins).
    EXPECT_TRUE(names.insert(e.Text).second) << "duplicate name";
    TUnit unit;
    ASSERT_NO_THROW(Cat().LookupUnit(unit, i));
    EXPECT_EQ(unit.Name, e.Text);
    EXPECT_GT(unit.Factor, 0.0L);
    EXPECT_EQ(unit.Offset, 0.0L);
    EXPECT_GE(unit.Subdivisions, 0);
    // Fraction mode multiplies the result by this count; a factor typed into the wrong
    // field would show up here.
    EXPECT_LE(unit.Subdivisions, 10000);
  }
}

struct KnownValue {
  const char* name;
  long double metres;
};

// Legal or generally agreed values; a typo in one of these would mislead every user.
TEST_F(ShippedCatalogue, AgreesWithEstablishedValues) {
  const KnownValue cases[] = {
      {"Fuß (Preußen)", 0.3138535L},        // 139.13 Pariser Linien, 1816
      {"Fuß (Bayern)", 0.2918592L},         // 1809 / 1869
      {"Fuß (Württemberg)", 0.2864903L},    // 127 Pariser Linien
      {"Fuß (Baden)", 0.3L},                // 1810, exact
      {"Fuß (Schweiz, 1838)", 0.3L},        // Konkordat, exact
      {"Fuß (Hessen-Darmstadt)", 0.25L},    // 1817, exact
      {"Klafter (Wien)", 1.89648384L},      // 1871, exact
      {"Pariser Fuß, pied du roi", 144 / 443.296L},
      {"Fuß, foot (England)", 0.3048L},     // 1959, exact
      {"Mile, statute (England)", 1609.344L},
      {"Arschin (Russland)", 0.7112L},
      {"Shaku (Japan)", 10 / 33.0L},
      {"Fuß, pes (Rom)", 0.2957L},
  };
  const TUnit metre = Unit("Meter");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TUnit unit = Unit(c.name);
    EXPECT_NEAR(static_cast<double>(Convert(unit, metre, 1)), static_cast<double>(c.metres),
                static_cast<double>(c.metres) * 1e-9);
  }
}

struct Relation {
  const char* larger;
  const char* smaller;
  long double ratio;  // smaller units in one larger unit
};

// Derived units must agree with the unit they are defined by, or a conversion between
// them shows a wrong count (rounded sources allow a few parts in ten million).
TEST_F(ShippedCatalogue, DerivedUnitsAgreeWithTheirDefinition) {
  const Relation cases[] = {
      {"Klafter (Preußen)", "Fuß (Preußen)", 6},
      {"Rute (Preußen)", "Fuß (Preußen)", 12},
      {"Fuß (Preußen)", "Zoll (Preußen)", 12},
      {"Meile (Preußen)", "Rute (Preußen)", 2000},
      {"Elle (Preußen)", "Zoll (Preußen)", 25.5L},
      {"Rute (Hannover)", "Fuß (Hannover)", 16},
      {"Klafter (Sachsen)", "Fuß (Sachsen)", 6},
      {"Rute (Bayern)", "Fuß (Bayern)", 10},
      {"Elle (Bayern)", "Zoll (Bayern)", 34.25L},
      {"Klafter (Wien)", "Fuß (Wien)", 6},
      {"Postmeile (Österreich)", "Klafter (Wien)", 4000},
      {"Rute (Prag)", "Fuß (Prag)", 16},
      {"Toise (Paris)", "Pariser Fuß, pied du roi", 6},
      {"Pariser Fuß, pied du roi", "Pariser Linie, ligne", 144},
      {"Mile, statute (England)", "Fuß, foot (England)", 5280},
      {"Meile, mille passus (Rom)", "Fuß, pes (Rom)", 5000},
      {"Fuß, pes (Rom)", "Finger, digitus (Rom)", 16},
      {"Stadion (attisch)", "Fuß, pous (attisch)", 600},
      {"Königselle, meh nesut (Ägypten)", "Finger, djeba (Ägypten)", 28},
      {"Canna architettonica (Rom)", "Palmo architettonico (Rom)", 10},
      {"Rijnlandse roede (Leiden)", "Rijnlandse voet (Leiden)", 12},
      {"Ken (Japan)", "Shaku (Japan)", 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.larger) + " / " + c.smaller);
    const Real count = Convert(Unit(c.larger), Unit(c.smaller), 1);
    EXPECT_NEAR(static_cast<double>(count / c.ratio), 1.0, 1e-6);
  }
}

// The program's own file format: Windows-1252 with CR LF, the last line ended, so that a
// unit appended later starts on a line of its own.
TEST_F(ShippedCatalogue, IsWrittenInTheProgramsFileFormat) {
  const std::string bytes = ReadBytes(kShippedFile);
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n') {
      ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "lone LF at byte " << i;
    }
    if (bytes[i] == '\r') {
      ASSERT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "lone CR at byte " << i;
    }
  }
  TextFileReader reader;
  ASSERT_TRUE(OpenTextFile(kShippedFile, reader));
  EXPECT_EQ(reader.Encoding(), TextEncoding::Windows1252);
}

// F1 in a window opens help/<its context number>.html; a missing page or a broken link
// leaves the user with an empty help window.
TEST(ShippedHelp, EveryContextHasAPageAndEveryLinkResolves) {
  const std::filesystem::path help = kDataDir / "help";
  for (int context : {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 200, 902})
    EXPECT_TRUE(std::filesystem::exists(help / (std::to_string(context) + ".html"))) << context;

  const std::regex reference(R"re((?:href|src)="([^"#:]+)(?:#[^"]*)?")re");
  int pages = 0, links = 0;
  for (const auto& entry : std::filesystem::directory_iterator(help)) {
    if (entry.path().extension() != ".html") continue;
    ++pages;
    const std::string html = ReadBytes(entry.path());
    EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos) << entry.path();
    for (std::sregex_iterator m(html.begin(), html.end(), reference), end; m != end; ++m) {
      ++links;
      EXPECT_TRUE(std::filesystem::exists(help / (*m)[1].str()))
          << entry.path().filename() << " -> " << (*m)[1].str();
    }
  }
  EXPECT_GE(pages, 14);  // the contents and the thirteen topics
  EXPECT_GT(links, 0);
}

// Width and height of a Windows bitmap, from its header; {0, 0} when it is none.
std::pair<int32_t, int32_t> BitmapSize(const std::filesystem::path& file) {
  const std::string b = ReadBytes(file);
  if (b.size() < 26 || b.compare(0, 2, "BM") != 0) return {0, 0};
  auto le32 = [&b](size_t at) {
    return static_cast<int32_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
                                static_cast<uint8_t>(b[at + 2]) << 16 |
                                static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24);
  };
  return {le32(18), le32(22)};
}

// The chooser cuts 16 x 16 pictures from the strip and needs indices 0 to 14.
TEST(ShippedPictures, AreBitmapsOfTheExpectedShape) {
  const auto [treeWidth, treeHeight] = BitmapSize(kDataDir / "mens1tree.bmp");
  EXPECT_EQ(treeHeight, 16);
  EXPECT_GE(treeWidth, 15 * 16);
  EXPECT_EQ(treeWidth % 16, 0);
  for (const char* name : {"mens1background.bmp", "mens1.bmp"}) {
    const auto [w, h] = BitmapSize(kDataDir / name);
    EXPECT_GT(w, 0) << name;
    EXPECT_NE(h, 0) << name;
  }
  const std::string icon = ReadBytes(kDataDir / "mensolde.png");
  EXPECT_EQ(icon.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
}

}  // namespace
