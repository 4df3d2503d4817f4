#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "core/numtext.h"

namespace {

struct FixedCase {
  Real x;
  int digits;
  int width;
  const char* text;
};

TEST(FixedText, RoundsTheEighteenDigitExpansionHalvesAwayFromZero) {
  const FixedCase cases[] = {
      {2.5L, 3, 0, "2.500"},
      {0.125L, 2, 0, "0.13"},
      {1.5L, 3, 8, "   1.500"},
      {7, 0, 0, "7"},
      {123.456L, 2, 3, "123.46"},  // a narrow width never cuts
      // Binary rounding would give 9.999 and 1.00: the decimal expansion decides.
      {9.9995L, 3, 0, "10.000"},
      {1.005L, 2, 0, "1.01"},
      {999.9996L, 3, 0, "1000.000"},
      {0.05L, 1, 0, "0.1"},
      {0.5L, 0, 0, "1"},
      {0.4999L, 0, 0, "0"},
      {0.0004L, 3, 0, "0.000"},
      {-2.5L, 0, 0, "-3"},
      {-0.125L, 2, 0, "-0.13"},
      {-9.9995L, 3, 0, "-10.000"},
      {-0.0005L, 3, 0, "-0.001"},
      {-0.0004L, 3, 0, "0.000"},  // rounds to zero: no sign
      {-0.0L, 2, 0, "0.00"},
      // Only 18 significant digits count; the rest are zeros.
      {0.1234567890123456789L, 20, 0, "0.12345678901234567900"},
      {1.0L / 3, 25, 0, "0.3333333333333333330000000"},
      {123456789012345678.0L, 2, 0, "123456789012345678.00"},
      {999999999999999999.0L, 0, 0, "999999999999999999"},
      {1e-30L, 3, 0, "0.000"},
      // More than 18 integer digits switch to scientific notation.
      {1e18L, 2, 0, "1.00000000000000000E+18"},
      {1.23456789012345678e20L, 3, 0, "1.23456789012345678E+20"},
      {-1e300L, 0, 0, "-1.00000000000000000E+300"},
      {1e25L, 2, 26, "   1.00000000000000000E+25"},
      // Negative decimals count as none.
      {123.456L, -2, 0, "123"},
      {std::numeric_limits<Real>::infinity(), 2, 0, "INF"},
      {-std::numeric_limits<Real>::infinity(), 2, 5, " -INF"},
      {std::numeric_limits<Real>::quiet_NaN(), 2, 0, "NAN"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FixedText(c.x, c.digits, c.width), c.text) << "x=" << static_cast<double>(c.x)
                                                         << " digits=" << c.digits;
}

// The digits printf writes for a magnitude: what the exact arithmetic has to meet.
void PrintfDigits(Real magnitude, int count, uint64_t& digits, int& exponent) {
  char buf[80];
  std::snprintf(buf, sizeof buf, "%.*Le", count - 1, magnitude);
  digits = 0;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits = digits * 10 + static_cast<uint64_t>(*p - '0');
  exponent = std::atoi(p + 1);
}

TEST(SignificantDigits, AreTheDigitsPrintfWrites) {
  std::mt19937_64 rng(11);
  std::vector<Real> values = {1, 0.5L, 1.0L / 3, 2.0L / 3, 0.01L, 1e-4L, 9.9995L, 1.005L, 123.456L, 1e18L, 1e300L,
                              1e-300L, std::numeric_limits<Real>::max(), std::numeric_limits<Real>::denorm_min()};
  // Powers of ten and their neighbours, where the count of digits before the point changes.
  for (int k = -8; k <= 21; ++k) {
    const Real p = std::pow(10.0L, static_cast<Real>(k));
    values.insert(values.end(), {p, std::nextafter(p, 0.0L), std::nextafter(p, 2 * p)});
  }
  // Exact halves at the last digit kept (1, 15 and 18 digits): integers plus a half, and
  // odd multiples of 1/2^k whose decimal expansion ends one digit further with a 5.
  for (int count : {1, 15, 18}) {
    for (int k = 1; k <= 6; ++k) {
      for (int i = 0; i < 300; ++i) {
        const int whole = count + 1 - k;  // digits before the point
        if (whole < 1) continue;
        const uint64_t low = static_cast<uint64_t>(std::pow(10.0L, whole - 1));
        const uint64_t n = low + rng() % (9 * low);
        const uint64_t odd = 2 * (rng() % (1u << (k - 1))) + 1;
        const unsigned __int128 scaled = (static_cast<unsigned __int128>(n) << k) + odd;
        if (scaled >> 64 != 0) continue;
        values.push_back(std::ldexp(static_cast<Real>(static_cast<uint64_t>(scaled)), -k));
      }
    }
  }
  // Any mantissa from far below to far above the measures.
  for (int i = 0; i < 40000; ++i)
    values.push_back(std::ldexp(static_cast<Real>(rng() | (1ull << 63)), static_cast<int>(rng() % 200) - 150));
  for (Real v : values) {
    for (int count : {1, 2, 6, 15, 17, 18, 19}) {
      uint64_t want, got;
      int wantExponent, gotExponent;
      PrintfDigits(v, count, want, wantExponent);
      SignificantDigits(v, count, got, gotExponent);
      ASSERT_EQ(got, want) << static_cast<double>(v) << " count " << count;
      ASSERT_EQ(gotExponent, wantExponent) << static_cast<double>(v) << " count " << count;
    }
  }
}

TEST(FixedText, HugeDecimalCountStaysBounded) {
  std::string text = FixedText(1.5L, std::numeric_limits<int>::max());
  EXPECT_LT(text.size(), 10000u);
  EXPECT_EQ(text.substr(0, 4), "1.50");
  // The smallest extended reals still show their digits.
  EXPECT_NE(FixedText(std::numeric_limits<Real>::denorm_min(), 5000).find_first_of("123456789"),
            std::string::npos);
}

// The GUI toolkit takes LC_NUMERIC from the user's environment; a German user must still
// get and read "." numbers. When no comma locale is installed, one is built for the test.
bool SetCommaLocale() {
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) return true;
  char dir[] = "/tmp/numtext-locale-XXXXXX";
  if (!mkdtemp(dir)) return false;
  const std::string base = dir;
  if (FILE* f = std::fopen((base + "/src").c_str(), "w")) {
    std::fputs("LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\nEND LC_NUMERIC\n", f);
    std::fclose(f);
  }
  const std::string cmd = "localedef -c -i " + base + "/src -f UTF-8 " + base + "/xx_XX.UTF-8 >/dev/null 2>&1";
  [[maybe_unused]] int rc = std::system(cmd.c_str());
  setenv("LOCPATH", dir, 1);
  const bool ok = std::setlocale(LC_NUMERIC, "xx_XX.UTF-8") != nullptr;  // loaded: files may go
  std::filesystem::remove_all(base);
  return ok;
}

TEST(FixedText, IgnoresTheLocaleDecimalComma) {
  // Put back however the test ends: the tests after it assume the C locale.
  struct Restore {
    std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    ~Restore() { std::setlocale(LC_NUMERIC, saved.c_str()); }
  } restore;
  if (!SetCommaLocale()) GTEST_SKIP() << "no locale with a decimal comma available";
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 2.5);
  ASSERT_STREQ(probe, "2,5");  // the locale is in effect
  EXPECT_EQ(FixedText(2.5L, 2), "2.50");
  EXPECT_EQ(MixedToFloat("2.25"), 2.25L);
  EXPECT_EQ(MixedToFloat("1 1/4"), 1.25L);
  EXPECT_EQ(RoundDecimals(1.005L, 2), 1.01L);
  EXPECT_THROW(MixedToFloat("2,25"), ConvertError);
}

TEST(RoundDecimals, IsThePlainReadingOfFixedText) {
  EXPECT_EQ(RoundDecimals(2.00004L, 4), 2.0L);
  EXPECT_EQ(RoundDecimals(2.00006L, 4), 2.0001L);
  EXPECT_EQ(RoundDecimals(-2.5L, 0), -3.0L);
  EXPECT_EQ(RoundDecimals(9.9995L, 3), 10.0L);
  EXPECT_EQ(RoundDecimals(1e20L, 2), 1e20L);
  EXPECT_TRUE(std::isinf(RoundDecimals(std::numeric_limits<Real>::infinity(), 2)));
}

TEST(TrimAndBlankZeros, CutTrailingDecimalZeros) {
  const struct {
    const char* in;
    const char* trimmed;
    const char* blanked;
  } cases[] = {
      {"3.1400", "3.14", "3.14  "},
      {"3.000", "3", "3    "},
      {"100", "100", "100"},
      {"120", "120", "120"},
      {"0.000", "0", "0    "},
      {"12.50", "12.5", "12.5 "},
      {"   1.000", "   1", "   1    "},
      {"-0.500", "-0.5", "-0.5  "},
      {"", "", ""},
      // An exponent is kept whole: only the mantissa loses its zeros.
      {"1.50000000000000000E+20", "1.5E+20", "1.5E+20                "},
      {"1.00000000000000000E+30", "1E+30", "1E+30                  "},
  };
  for (const auto& c : cases) {
    std::string t = c.in, b = c.in;
    TrimZeros(t);
    BlankZeros(b);
    EXPECT_EQ(t, c.trimmed) << c.in;
    EXPECT_EQ(b, c.blanked) << c.in;
  }
}

TEST(FieldOf, CountsFromOneWithEmptyFields) {
  const std::string line = "Fuß\t0.3\t\t12";
  const char* expected[] = {"Fuß", "Fuß", "Fuß", "0.3", "", "12", "", ""};
  for (int n = -1; n <= 6; ++n) EXPECT_EQ(FieldOf(line, '\t', n), expected[n + 1]) << n;
  EXPECT_EQ(FieldOf("abc", ' ', 1), "abc");
  EXPECT_EQ(FieldOf("abc", ' ', 2), "");
  EXPECT_EQ(FieldOf("", ' ', 1), "");
  EXPECT_EQ(FieldOf("a,", ',', 2), "");
}

TEST(MixedToFloat, ReadsPlainNumbersAndMixedFractions) {
  const struct {
    const char* text;
    Real value;
  } cases[] = {
      {"5", 5},
      {"5.", 5},
      {".5", 0.5L},
      {"0.", 0},
      {".", 0},
      {"-.", 0},
      {"  +1.5e2  ", 150},
      {"-.5E+1", -5},
      {"2.5e-3", 0.0025L},
      {"007", 7},
      {"1e-99999", 0},  // underflow reads as zero
      {"2 1/3", 2 + 1.0L / 3},
      {"-2 -1/3", -(2 + 1.0L / 3)},
      {"-1 1/2", -0.5L},
      {"3/4", 0.75L},
      {"1.5/2", 0.75L},
      {"1/-4", -0.25L},
      {"1 1/2 ", 1.5L},
      {"1e1/4", 2.5L},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MixedToFloat(c.text), c.value) << c.text;
  }
  EXPECT_EQ(MixedToFloat("0.1"), 0.1L);  // correctly rounded, not assembled digit by digit
  EXPECT_EQ(MixedToFloat("0.123456789012345678901234567890"), 0.123456789012345678901234567890L);
}

TEST(MixedToFloat, RejectsWhatIsNoNumber) {
  const char* bad[] = {
      "", " ", "+", "-", "abc", "1,5", "1.5.2", "1e", "1e+", "e5", "0x10", "inf", "nan",
      "1 2", "\t1", "1\t", "--1", "1-", "1e99999",
      "1  1/2",      // the fraction text between the first two blanks is empty
      "1/2.5",       // the denominator is a whole number
      "1/ 2", "1/", "/2", "/", " 1/2", "1/2 ", "a 1/2", "1 a/2", "1/2/3",
      "1 1/2 7",     // nothing may follow the fraction
      "1/99999999999999999999",
      // Parts that fit but whose sum does not: no number, as a plain overflow.
      "1e4932 1e4932/1", "-1e4932 -1e4932/1",
  };
  for (const char* text : bad) {
    try {
      MixedToFloat(text);
      ADD_FAILURE() << "accepted '" << text << "'";
    } catch (const ConvertError& e) {
      EXPECT_NE(std::string(e.what()).find("ist kein gültiger Zahlenwert"), std::string::npos);
    }
  }
}

TEST(MixedToFloat, ErrorsNameTheText) {
  try {
    MixedToFloat("abc");
    FAIL();
  } catch (const ConvertError& e) {
    EXPECT_STREQ(e.what(), "'abc' ist kein gültiger Zahlenwert");
  }
  try {
    MixedToFloat(std::string(500, '7') + "x");
    FAIL();
  } catch (const ConvertError& e) {
    EXPECT_LT(std::string(e.what()).size(), 120u);  // a pasted page is shortened
  }
}

TEST(MixedToFloat, ZeroDenominatorIsDivisionByZero) {
  for (const char* text : {"1/0", "2 3/0", "0/-0", "0/00"}) {
    EXPECT_THROW(MixedToFloat(text), DivByZeroError) << text;
  }
  try {
    MixedToFloat("1/0");
  } catch (const ConvertError&) {
    FAIL() << "a zero denominator is no conversion error";
  } catch (const DivByZeroError& e) {
    EXPECT_STREQ(e.what(), "Division durch Null");
  }
  // A bad numerator is reported before the zero.
  EXPECT_THROW(MixedToFloat("x/0"), ConvertError);
}

TEST(WholeNumber, ReadsSixtyFourBits) {
  EXPECT_EQ(WholeNumber("-9223372036854775808"), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(WholeNumber("+9223372036854775807"), std::numeric_limits<int64_t>::max());
  EXPECT_THROW(WholeNumber("9223372036854775808"), RangeError);
  EXPECT_THROW(WholeNumber("-9223372036854775809"), RangeError);
  EXPECT_THROW(WholeNumber(" 1"), ConvertError);
  EXPECT_THROW(WholeNumber("-"), ConvertError);
}

class SnapTest : public ::testing::Test {
 protected:
  void TearDown() override { SnapTolerance = 0; }
};

TEST_F(SnapTest, SnapsWithinToleranceSymmetrically) {
  const struct {
    Real tolerance;
    Real x;
    bool snaps;
    Real after;
  } cases[] = {
      {0.01L, 2.995L, true, 3},
      {0.01L, 3.004L, true, 3},
      {0.01L, 3.25L, false, 3.25L},
      {0.01L, -2.995L, true, -3},
      {0.01L, -3.004L, true, -3},
      {0.01L, -3.25L, false, -3.25L},
      {0.01L, -0.004L, true, 0},
      {0, 3, false, 3},        // 0 is not greater than 0
      {0, 2.999L, false, 2.999L},
      {0.5L, 2.5L, false, 2.5L},  // a half needs more than 0.5
      {0.51L, 2.5L, true, 2},     // ... and then goes to the even neighbour
      {0.51L, 3.5L, true, 4},
      {0.51L, -2.5L, true, -2},
      {0.01L, 3e9L + 0.001L, true, 3e9L},  // beyond 32 bits
      {0.01L, 1e19L, false, 1e19L},        // beyond 64 bits
  };
  for (const auto& c : cases) {
    SnapTolerance = c.tolerance;
    Real x = c.x;
    EXPECT_EQ(SnapToInteger(x), c.snaps) << static_cast<double>(c.x);
    EXPECT_EQ(x, c.after) << static_cast<double>(c.x);
  }
  SnapTolerance = 0.01L;
  Real zero = -0.004L;
  SnapToInteger(zero);
  EXPECT_FALSE(std::signbit(zero));
  Real nan = std::numeric_limits<Real>::quiet_NaN();
  EXPECT_FALSE(SnapToInteger(nan));
  EXPECT_TRUE(std::isnan(nan));
}

TEST(SwapIntegers, Swaps) {
  int32_t a = 1, b = -7;
  SwapIntegers(a, b);
  EXPECT_EQ(a, -7);
  EXPECT_EQ(b, 1);
}

}  // namespace
