#include "core/numtext.h"

#include <array>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

Real SnapTolerance = 0;

namespace {

std::string Quoted(const std::string& text) { return "'" + ShortenedText(text) + "'"; }

[[noreturn]] void ThrowNotANumber(const std::string& text) {
  throw ConvertError(Quoted(text) + " ist kein gültiger Zahlenwert");
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// strtold follows LC_NUMERIC, which the GUI toolkit sets from the user's locale;
// numbers here are always written with ".".
locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

// Decimal digits of a magnitude and the power of ten of the first one.
struct DecimalDigits {
  std::string digits;
  int exponent = 0;
};

// The 18-significant-digit expansion, the 18th digit rounded to nearest.
DecimalDigits Expansion18(Real magnitude) {
  constexpr size_t kCount = 18;
  DecimalDigits d;
  d.digits.assign(kCount, '0');
  if (magnitude == 0) return d;
  uint64_t digits;
  SignificantDigits(magnitude, kCount, digits, d.exponent);
  for (size_t i = kCount; i-- > 0; digits /= 10) d.digits[i] = static_cast<char>('0' + digits % 10);
  return d;
}

// Halves away from zero on the digit string: keep `keep` leading digits.
void RoundDigits(DecimalDigits& d, long keep) {
  if (keep >= static_cast<long>(d.digits.size())) return;
  if (keep < 0) {  // the first dropped decimal lies above every digit: it is 0
    d.digits = "0";
    return;
  }
  bool up = d.digits[keep] >= '5';
  d.digits.resize(keep);
  if (up) {
    long i = keep - 1;
    for (; i >= 0 && d.digits[i] == '9'; --i) d.digits[i] = '0';
    if (i >= 0) {
      ++d.digits[i];
    } else {
      d.digits.insert(d.digits.begin(), '1');
      ++d.exponent;
    }
  }
  if (d.digits.empty()) d.digits = "0";
}

bool AllZero(const std::string& digits) {
  return digits.find_first_not_of('0') == std::string::npos;
}

// Beyond this many decimals only zeros could follow even for the smallest extended real;
// the bound keeps a wild setting from building a text of gigabytes.
constexpr int kMaxDecimals = 5000;

// Position of the exponent mark of a written number, npos when it has none.
size_t ExponentMark(const std::string& text) { return text.find_first_of("Ee"); }

}  // namespace

std::string ShortenedText(const std::string& text) {
  constexpr size_t kMax = 60;
  if (text.size() <= kMax) return text;
  size_t cut = kMax;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // keep UTF-8 whole
  return text.substr(0, cut) + "…";
}

// Negative `digits` count as 0, as no decimals: the settings that feed it have no bounds.
// A value that rounds to zero is written without "-".
// More than 18 integer digits: 18 significant digits as d.ddddddddddddddddd, "E", sign and
// at least two exponent digits (1.23456789012345678E+20); `digits` does not apply there.
// Not-a-number and infinities are written "NAN", "INF" and "-INF".
std::string FixedText(Real x, int digits, int width) {
  std::string text;
  if (std::isnan(x)) {
    text = "NAN";
  } else if (std::isinf(x)) {
    text = x < 0 ? "-INF" : "INF";
  } else {
    digits = digits < 0 ? 0 : (digits > kMaxDecimals ? kMaxDecimals : digits);
    const bool negative = std::signbit(x);
    DecimalDigits d = Expansion18(std::fabs(x));
    if (d.exponent >= 18) {
      text = negative ? "-" : "";
      text += d.digits[0];
      text += '.';
      text.append(d.digits, 1, std::string::npos);
      char exp[16];
      std::snprintf(exp, sizeof exp, "E+%02d", d.exponent);
      text += exp;
    } else {
      RoundDigits(d, static_cast<long>(d.exponent) + digits + 1);
      auto digitAt = [&d](long place) {
        long i = static_cast<long>(d.exponent) - place;
        return i >= 0 && i < static_cast<long>(d.digits.size()) ? d.digits[i] : '0';
      };
      if (negative && !AllZero(d.digits)) text += '-';
      for (long place = d.exponent > 0 ? d.exponent : 0; place >= 0; --place) text += digitAt(place);
      if (digits > 0) {
        text += '.';
        for (long place = -1; place >= -static_cast<long>(digits); --place) text += digitAt(place);
      }
    }
  }
  if (width > static_cast<int>(text.size())) text.insert(0, width - text.size(), ' ');
  return text;
}

namespace {

// printf writes a long double through a multi-precision division, several thousand
// instructions a number. For the magnitudes of measured and converted values (at most 19
// digits before and after the point together) the mantissa times a power of ten fits 128
// bits, and the binary point is a shift whose remainder decides the rounding exactly.
bool ExactSignificantDigits(Real magnitude, int count, uint64_t& digits, int& exponent) {
  constexpr auto pow10 = [] {
    std::array<uint64_t, 20> p{};
    p[0] = 1;
    for (size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
    return p;
  }();
  if (std::numeric_limits<Real>::digits != 64 || !(magnitude > 0 && magnitude < 1e19L)) return false;
  int binary;
  const Real fraction = std::frexp(magnitude, &binary);  // magnitude = fraction * 2^binary
  const auto mantissa = static_cast<uint64_t>(std::ldexp(fraction, 64));
  const int shift = 64 - binary;  // magnitude = mantissa / 2^shift
  if (shift < 1 || shift > 127) return false;
  const auto low = static_cast<unsigned __int128>(pow10[static_cast<size_t>(count - 1)]);
  int x = static_cast<int>(std::floor((binary - 1) * 0.30103L));  // a first guess, off by one at most
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int scale = count - 1 - x;
    if (scale < 0 || scale >= static_cast<int>(pow10.size())) return false;
    const unsigned __int128 scaled = static_cast<unsigned __int128>(mantissa) * pow10[static_cast<size_t>(scale)];
    unsigned __int128 q = scaled >> shift;
    if (q >= low * 10) {
      ++x;
      continue;
    }
    if (q < low) {
      --x;
      continue;
    }
    const unsigned __int128 rest = scaled - (q << shift), half = static_cast<unsigned __int128>(1) << (shift - 1);
    if (rest > half || (rest == half && (q & 1) != 0)) ++q;
    if (q == low * 10) {  // rounded up to the next power of ten
      q = low;
      ++x;
    }
    digits = static_cast<uint64_t>(q);
    exponent = x;
    return true;
  }
  return false;
}

}  // namespace

void SignificantDigits(Real magnitude, int count, uint64_t& digits, int& exponent) {
  count = count < 1 ? 1 : (count > 19 ? 19 : count);
  if (ExactSignificantDigits(magnitude, count, digits, exponent)) return;
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf - 1, magnitude, std::chars_format::scientific, count - 1);
  *res.ptr = '\0';
  digits = 0;
  const char* p = buf;
  for (; p < res.ptr && *p != 'e'; ++p)
    if (IsDigit(*p)) digits = digits * 10 + static_cast<uint64_t>(*p - '0');
  exponent = p < res.ptr ? std::atoi(p + 1) : 0;
}

// Near the largest extended real the 18-digit text can read back beyond it; then x stays.
Real RoundDecimals(Real x, int digits) {
  if (!std::isfinite(x)) return x;
  try {
    return PlainNumber(FixedText(x, digits));
  } catch (const ConvertError&) {
    return x;
  }
}

// A written number with an exponent keeps its exponent: only the mantissa loses zeros.
void TrimZeros(std::string& text) {
  size_t mark = ExponentMark(text);
  size_t end = mark == std::string::npos ? text.size() : mark;
  if (text.find('.') >= end) return;
  size_t keep = end;
  while (keep > 0 && text[keep - 1] == '0') --keep;
  if (keep > 0 && text[keep - 1] == '.') --keep;
  text.erase(keep, end - keep);
}

// Without an exponent the removed characters end the text, so blanks in their place are
// blanks appended; with one they go to the end too, so the number stays one readable word.
void BlankZeros(std::string& text) {
  const size_t length = text.size();
  TrimZeros(text);
  text.append(length - text.size(), ' ');
}

std::string FieldOf(const std::string& text, char separator, int n) {
  size_t start = 0;
  for (int i = 1; i < n; ++i) {
    size_t pos = text.find(separator, start);
    if (pos == std::string::npos) return std::string();  // the appended separator was cut
    start = pos + 1;
  }
  size_t end = text.find(separator, start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Overflow to infinity is no number; underflow reads as the nearest tiny value or 0.
Real PlainNumber(const std::string& text) {
  size_t i = 0, n = text.size();
  while (i < n && text[i] == ' ') ++i;
  std::string canon;
  if (i < n && (text[i] == '+' || text[i] == '-')) canon += text[i++];
  size_t intStart = i;
  while (i < n && IsDigit(text[i])) ++i;
  std::string intDigits = text.substr(intStart, i - intStart);
  bool point = false;
  std::string fracDigits;
  if (i < n && text[i] == '.') {
    point = true;
    size_t fracStart = ++i;
    while (i < n && IsDigit(text[i])) ++i;
    fracDigits = text.substr(fracStart, i - fracStart);
  }
  if (intDigits.empty() && fracDigits.empty() && !point) ThrowNotANumber(text);
  std::string exponent;
  if (i < n && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) exponent += text[i++];
    size_t expStart = i;
    while (i < n && IsDigit(text[i])) ++i;
    if (i == expStart) ThrowNotANumber(text);
    exponent.append(text, expStart, i - expStart);
  }
  while (i < n && text[i] == ' ') ++i;
  if (i != n) ThrowNotANumber(text);
  if (intDigits.empty() && fracDigits.empty()) return 0;  // a lone "." reads as 0

  canon += intDigits.empty() ? "0" : intDigits;
  canon += '.';
  canon += fracDigits.empty() ? "0" : fracDigits;
  if (!exponent.empty()) canon += "e" + exponent;
  Real value = strtold_l(canon.c_str(), nullptr, CLocale());
  if (std::isinf(value)) ThrowNotANumber(text);
  return value;
}

int64_t WholeNumber(const std::string& text) {
  size_t i = 0, n = text.size();
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == n) ThrowNotANumber(text);
  // Accumulate towards the negative side, which holds one more value.
  int64_t value = 0;
  for (; i < n; ++i) {
    if (!IsDigit(text[i])) ThrowNotANumber(text);
    int digit = text[i] - '0';
    if (value < (std::numeric_limits<int64_t>::min() + digit) / 10)
      throw RangeError(Quoted(text) + " ist zu groß");
    value = value * 10 - digit;
  }
  if (!negative) {
    if (value == std::numeric_limits<int64_t>::min()) throw RangeError(Quoted(text) + " ist zu groß");
    value = -value;
  }
  return value;
}

// Errors name the whole text as typed, not the part that failed.
// Text after the fraction may only be blanks, and the fraction has one "/": "1 1/2 7" and
// "1/2/3" are no numbers rather than 1.5 and 0.5 with the rest silently dropped.
Real MixedToFloat(const std::string& text) {
  if (text.find('/') == std::string::npos) return PlainNumber(text);
  std::string fraction = text;
  Real whole = 0;
  int64_t denominator = 0;
  Real numerator = 0;
  try {
    if (size_t blank = text.find(' '); blank != std::string::npos) {
      whole = PlainNumber(FieldOf(text, ' ', 1));
      fraction = FieldOf(text, ' ', 2);
      size_t second = text.find(' ', blank + 1);
      if (second != std::string::npos && text.find_first_not_of(' ', second) != std::string::npos)
        ThrowNotANumber(text);
    }
    if (fraction.find('/') != fraction.rfind('/')) ThrowNotANumber(text);
    numerator = PlainNumber(FieldOf(fraction, '/', 1));
    denominator = WholeNumber(FieldOf(fraction, '/', 2));
  } catch (const MensoldeError&) {  // a denominator beyond 64 bits is unreadable too
    ThrowNotANumber(text);
  }
  if (denominator == 0) throw DivByZeroError("Division durch Null");
  const Real value = numerator / static_cast<Real>(denominator) + whole;
  if (std::isinf(value)) ThrowNotANumber(text);  // as an overflowing plain number
  return value;
}

// Negative values snap symmetrically to positive ones (-2.995 becomes -3), measured on the
// magnitude. The rounding is done in the extended real with a 64-bit integer range:
// magnitudes of 2^63 and more, and NaN or infinities, answer false and stay unchanged.
bool SnapToInteger(Real& x) {
  if (!std::isfinite(x)) return false;
  const Real magnitude = std::fabs(x);
  if (magnitude >= 9223372036854775808.0L) return false;
  const Real whole = std::trunc(magnitude);
  const Real f = magnitude - whole;
  const Real distance = f < 0.5L ? f : std::fabs(1 - f);
  if (!(SnapTolerance > distance)) return false;
  Real rounded = whole;
  if (f > 0.5L || (f == 0.5L && std::fmod(whole, 2.0L) != 0)) rounded += 1;
  x = rounded == 0 ? 0 : (std::signbit(x) ? -rounded : rounded);  // no -0 from snapping
  return true;
}

bool SnapPossible() { return SnapTolerance > 0; }

void SwapIntegers(int32_t& a, int32_t& b) {
  int32_t t = a;
  a = b;
  b = t;
}
