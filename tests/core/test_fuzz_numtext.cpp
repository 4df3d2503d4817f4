// Randomised input for the number reader and the settings-file reader: never a crash or a
// hang, always a value or one of the documented errors, and what is read back is right.

// std::regex trips a false -Wmaybe-uninitialized in g++ 12 under the sanitizers.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <regex>

#include "core/numtext.h"
#include "core/settings.h"

namespace {

// Bytes biased towards the characters the grammar cares about.
std::string RandomText(std::mt19937& rng, const std::string& alphabet, size_t maxLength, bool noise = true) {
  std::uniform_int_distribution<size_t> length(0, maxLength);
  std::uniform_int_distribution<int> pick(0, 9);
  std::uniform_int_distribution<size_t> inAlphabet(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> anyByte(0, 255);
  std::string text(length(rng), ' ');
  for (char& c : text) c = noise && pick(rng) == 0 ? static_cast<char>(anyByte(rng)) : alphabet[inAlphabet(rng)];
  return text;
}

TEST(FuzzMixedToFloat, AcceptsExactlyTheGrammar) {
  std::mt19937 rng(20240611);
  const std::regex plain(" *[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]*)([eE][+-]?[0-9]+)? *");
  int accepted = 0, fractions = 0;
  for (int i = 0; i < 100000; ++i) {
    const std::string text = RandomText(rng, "0123456789000111 .+-eE/", i % 3 == 0 ? 24 : 8);
    const bool isFraction = text.find('/') != std::string::npos;
    try {
      Real v = MixedToFloat(text);
      ++accepted;
      if (isFraction) {
        ++fractions;
        continue;
      }
      ASSERT_TRUE(std::regex_match(text, plain)) << "accepted '" << text << "'";
      ASSERT_TRUE(std::isfinite(v)) << text;
      // An independent reading: the C library on the same text (a lone "." is 0).
      const bool hasDigit = text.find_first_of("0123456789") < text.find_first_of("eE");
      Real expected = hasDigit ? std::strtold(text.c_str(), nullptr) : 0;
      ASSERT_EQ(v, expected) << text;
    } catch (const ConvertError&) {
      if (!isFraction) {
        // Rejected plain texts are off the grammar, or too large for the extended real.
        if (std::regex_match(text, plain)) {
          ASSERT_TRUE(std::isinf(std::strtold(text.c_str(), nullptr))) << "rejected '" << text << "'";
        }
      }
    } catch (const DivByZeroError&) {
      ASSERT_TRUE(isFraction) << text;
    }
  }
  // The generator reaches both sides of the grammar.
  EXPECT_GT(accepted, 10000);
  EXPECT_GT(fractions, 500);
}

TEST(FuzzFixedText, WritesEveryFiniteValueReadably) {
  std::mt19937_64 rng(77);
  std::uniform_int_distribution<int> digits(-3, 30);
  const std::regex written("-?[0-9]+(\\.[0-9]+)?|-?[0-9]\\.[0-9]{17}E\\+[0-9]{2,4}");
  for (int i = 0; i < 100000; ++i) {
    // Random bit patterns cover tiny, huge and subnormal values alike.
    Real x;
    uint64_t mantissa = rng();
    uint16_t signExp = static_cast<uint16_t>(rng());
    if (i % 2) signExp = static_cast<uint16_t>((signExp & 0x8000) | (0x3FFF - 70 + signExp % 140));
    if ((signExp & 0x7FFF) == 0x7FFF) continue;  // infinities and NaNs
    // The explicit integer bit of the 80-bit format: set for normal values, clear for subnormal.
    mantissa = (signExp & 0x7FFF) ? mantissa | (1ULL << 63) : mantissa & ~(1ULL << 63);
    std::memset(&x, 0, sizeof x);
    std::memcpy(&x, &mantissa, 8);
    std::memcpy(reinterpret_cast<char*>(&x) + 8, &signExp, 2);
    const int d = digits(rng);
    const std::string text = FixedText(x, d);
    ASSERT_TRUE(std::regex_match(text, written)) << text;
    Real back = 0;
    ASSERT_NO_THROW(back = RoundDecimals(x, d)) << text;
    if (std::fabs(x) < 1e18L) {
      // Off by at most half a unit of the last decimal, plus the 18-digit cut.
      const Real unit = std::pow(10.0L, -static_cast<Real>(d < 0 ? 0 : d));
      ASSERT_LE(std::fabs(back - x), unit / 2 + std::fabs(x) * 1e-17L) << text;
    } else {
      ASSERT_NE(text.find('E'), std::string::npos) << text;
      ASSERT_LE(std::fabs(back - x), std::fabs(x) * 1e-17L) << text;
    }
  }
}

TEST(FuzzSettingsReader, AnyFileLoadsAndSavesSoundly) {
  std::mt19937 rng(4711);
  const std::string pieces[] = {
      "Windows Registry Editor Version 5.00\n", "[HKEY_CURRENT_USER\\Software\\Harlund\\Mensolde]\n",
      "[HKEY_CURRENT_USER\\Software\\Harlund\\Mensolde\\X]\n", "[Other]\n", "\n", "\r\n", ";c\n",
      "\"Ausgabe als Bruch\"=", "\"Stellen\"=", "\"Grenzwert\"=", "\"BitmapHG\"=", "\"FMain.Left\"=",
      "dword:", "hex:", "hex(2):", "hex(4):", "00", "7b,", "ff", ",", "\\\n", "\"", "\\\"", "\\\\",
      "-", "=", "3f", "0000000a", "\xFF\xFE", "\xEF\xBB\xBF", "\0", "ß",
  };
  std::uniform_int_distribution<size_t> piece(0, std::size(pieces) - 1);
  std::uniform_int_distribution<int> count(0, 28), anyByte(0, 255), pick(0, 7);
  for (int i = 0; i < 100000; ++i) {
    std::string text;
    for (int n = count(rng); n > 0; --n) {
      if (pick(rng) == 0)
        text += static_cast<char>(anyByte(rng));
      else
        text += pieces[piece(rng)];
    }
    TSettings loaded;
    auto store = MakeRegTextStore(text);
    LoadSettings(*store, loaded);  // must not fail, whatever it finds

    if (i % 6 == 0) {
      // Whatever stood in the file, a save followed by a load gives back what was saved.
      TSettings saved;
      saved.Stellen = static_cast<int32_t>(rng());
      saved.Grenzwert = static_cast<double>(rng() % 1000) / 64;
      saved.BitmapHG = RandomText(rng, "ab\\\"\n\t ", 6, false);  // in memory texts are UTF-8
      SaveSettings(*store, saved);
      TSettings again;
      LoadSettings(*store, again);
      ASSERT_EQ(again.Stellen, StellenBounds.Clamp(saved.Stellen)) << testing::PrintToString(text);
      ASSERT_EQ(again.Grenzwert, saved.Grenzwert) << testing::PrintToString(text);
      ASSERT_EQ(again.BitmapHG, saved.BitmapHG) << testing::PrintToString(text);
      ASSERT_EQ(again.Style.FillColor, saved.Style.FillColor) << testing::PrintToString(text);
    }
  }
  SnapTolerance = 0;
}

}  // namespace
