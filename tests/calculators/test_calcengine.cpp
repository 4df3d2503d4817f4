#include <gtest/gtest.h>

#include "calculators/engine/calcengine.h"

namespace {

// Feeds keys as the keyboard does; "C" clears, "_" changes the sign, "\b" is backspace.
std::string Press(TCalcEngine& calc, const std::string& keys) {
  for (char k : keys) EXPECT_TRUE(calc.Key(k)) << "key " << k;
  return calc.PanelText();
}

struct KeyCase {
  const char* keys;
  const char* panel;
};

class CalcKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(CalcKeys, PanelAfterKeys) {
  TCalcEngine calc;
  EXPECT_EQ(Press(calc, GetParam().keys), GetParam().panel) << GetParam().keys;
}

INSTANTIATE_TEST_SUITE_P(
    DeskCalculator, CalcKeys,
    ::testing::Values(KeyCase{"2+3=", "5"}, KeyCase{"2+3==", "8"}, KeyCase{"2+3===", "11"},
                      KeyCase{"2+*3=", "6"},                   // the second operator replaces the first
                      KeyCase{"1/3=", "0.333333333333333"},
                      KeyCase{"2+3=C=", "3"},                  // clearing keeps the last operation
                      KeyCase{"7/0=", "Error"}, KeyCase{"7/0=+", "0"}, KeyCase{"7/0=+4", "4"},
                      KeyCase{"07", "7"}, KeyCase{"00", "0"}, KeyCase{"..", "0."},
                      KeyCase{"12_3", "-123"}, KeyCase{"10000000*100000000=", "1E15"},
                      KeyCase{"50+10%", "55"}, KeyCase{"50-10%", "45"}, KeyCase{"50*10%", "5"},
                      KeyCase{"50/10%", "500"}, KeyCase{"10%", "10"},
                      KeyCase{"6/2==", "1.5"},               // "=" repeats the division
                      KeyCase{"5/0+", "Error"},              // pending "/" by zero fails on any operator
                      KeyCase{"123\b\b", "1"}, KeyCase{"1\b", "0"},
                      KeyCase{"0.00001*1=", "1E-5"}, KeyCase{"0.0001*1=", "0.0001"},
                      KeyCase{"0.000015*1=", "1.5E-5"}, KeyCase{"c", "0"}));

TEST(CalcEngine, AtMostFifteenCharactersAreTyped) {
  TCalcEngine calc;
  EXPECT_EQ(Press(calc, "1234567890123456789"), "123456789012345");
  TCalcEngine signedCalc;
  EXPECT_EQ(Press(signedCalc, "1_23456789012345"), "-12345678901234");
  EXPECT_EQ(Press(signedCalc, "."), "-12345678901234");  // the point counts too
  TCalcEngine point;
  EXPECT_EQ(Press(point, "12345678901234.5"), "12345678901234.");
}

TEST(CalcEngine, ErrorStateKeepsTextForConverterAndRecovers) {
  TCalcEngine calc;
  Press(calc, "9/0");
  calc.Operator('=');
  EXPECT_EQ(calc.EntryState(), TCalcEngine::Error);
  EXPECT_EQ(calc.PanelText(), "Error");
  EXPECT_EQ(calc.DisplayText(), "0");  // the text from before the failure
  EXPECT_EQ(calc.Value(), 0);
  calc.Back();
  calc.Negative();
  EXPECT_EQ(calc.PanelText(), "Error");  // backspace and sign do nothing
  calc.Point();
  EXPECT_EQ(calc.PanelText(), "0.");     // a point clears and starts a new number
}

TEST(CalcEngine, RepeatingDivisionByZeroFails) {
  TCalcEngine calc;
  Press(calc, "8/0");  // nothing computed yet: "0" is just typed
  calc.SetValue(4);    // take over a value while entering
  Press(calc, "=");
  EXPECT_EQ(calc.PanelText(), "2");  // 8 / 4
  TCalcEngine zero;
  Press(zero, "5/2=");
  zero.SetValue(1);
  // repeat divides by the last typed number 2, not by the taken-over value
  EXPECT_EQ(Press(zero, "="), "0.5");
}

TEST(CalcEngine, SetValueKeepsEntryStateAndShowsGeneralText) {
  TCalcEngine calc;
  Press(calc, "12");
  calc.SetValue(2.5L);
  EXPECT_EQ(calc.PanelText(), "2.5");
  EXPECT_EQ(calc.EntryState(), TCalcEngine::Entering);
  EXPECT_EQ(Press(calc, "5"), "2.55");  // digits still append
  calc.SetValue(1e20L);
  EXPECT_EQ(calc.PanelText(), "1E20");
  calc.SetValue(-1.0L / 3);
  EXPECT_EQ(calc.PanelText(), "-0.333333333333333");
}

TEST(CalcEngine, UnreadableDisplayTextKeepsAUsableValue) {
  TCalcEngine calc;
  Press(calc, "5_");      // "-5" while entering
  Press(calc, "\b");      // a lone "-"
  EXPECT_EQ(calc.PanelText(), "-");
  EXPECT_EQ(calc.Value(), 0);
  EXPECT_EQ(Press(calc, "3+1="), "-2");
}

TEST(CalcEngine, KeysWithoutMeaning) {
  TCalcEngine calc;
  for (char k : {',', '\x1b', 'x', ' '}) EXPECT_FALSE(calc.Key(k)) << int(k);
  EXPECT_EQ(calc.PanelText(), "0");
}

TEST(CalcEngine, GeneralText) {
  const std::pair<long double, const char*> cases[] = {
      {0, "0"}, {1, "1"}, {-2.5L, "-2.5"}, {123456789012345.0L, "123456789012345"},
      {999999999999999.9L, "1E15"}, {0.1L + 0.2L, "0.3"}, {1.5e-5L, "1.5E-5"}, {1e-4L, "0.0001"},
      {-1e300L, "-1E300"}, {2.0L / 3, "0.666666666666667"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(TCalcEngine::GeneralText(value), text);
}

}  // namespace
