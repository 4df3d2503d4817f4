#pragma once
// Number text: the program's one place for turning reals into text and back.
// Every number is written and read with "." and no grouping, whatever the locale.

#include <cstdint>
#include <stdexcept>
#include <string>

using Real = long double;  // the 80-bit extended real of measured and converted values

// Failures are exceptions carrying a German text for the general error report.
struct MensoldeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// A text that is not a number (or a fraction whose parts are not numbers).
struct ConvertError : MensoldeError {
  using MensoldeError::MensoldeError;
};
// Division by zero, e.g. a fraction with denominator 0. Distinct from ConvertError.
struct DivByZeroError : MensoldeError {
  using MensoldeError::MensoldeError;
};
// A value that does not fit where it must go (e.g. rounding into an integer).
struct RangeError : MensoldeError {
  using MensoldeError::MensoldeError;
};

// A text as error messages quote it: cut short after 60 bytes with "…", so a pasted page
// or a damaged file does not make a message of megabytes; UTF-8 characters stay whole.
std::string ShortenedText(const std::string& text);

// Tolerance of SnapToInteger; a copy of the setting Grenzwert. Starts at 0.
extern Real SnapTolerance;

// 18 significant digits rounded to `digits` decimals, halves away from zero; scientific
// (1.23456789012345678E+20) above 18 integer digits.
std::string FixedText(Real x, int digits, int width = 0);
Real RoundDecimals(Real x, int digits);
// The first `count` (1 to 19) significant decimal digits of a finite magnitude above 0,
// rounded to nearest with halves to the even digit as printf rounds them: a whole number of
// exactly `count` digits, and the power of ten of the first digit.
void SignificantDigits(Real magnitude, int count, uint64_t& digits, int& exponent);
void TrimZeros(std::string& text);
void BlankZeros(std::string& text);
std::string FieldOf(const std::string& text, char separator, int n);

// Plain number: [blanks][sign]digits[.digits][(E|e)[sign]digits][blanks]. Throws ConvertError.
Real PlainNumber(const std::string& text);
// Whole number: [sign]digits. Throws ConvertError (RangeError when it does not fit 64 bits).
int64_t WholeNumber(const std::string& text);
// Plain number or mixed fraction "w n/d" (each part with its own sign; only blanks may
// follow). Throws ConvertError, naming the text, or DivByZeroError for a zero denominator.
Real MixedToFloat(const std::string& text);

// True when x lay closer than SnapTolerance to a whole number; x is then that number.
bool SnapToInteger(Real& x);
// False when no value can snap (a tolerance of 0 or below, or no number): a search over
// many candidates can stop before it starts.
bool SnapPossible();
void SwapIntegers(int32_t& a, int32_t& b);
