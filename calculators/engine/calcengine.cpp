#include "calculators/engine/calcengine.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {
constexpr size_t kMaxDisplay = 15;
}

std::string TCalcEngine::GeneralText(Real x) {
  if (x == 0 || !std::isfinite(x)) return x == 0 ? "0" : (std::isnan(x) ? "NAN" : (x < 0 ? "-INF" : "INF"));
  // Round to 15 significant digits first: the rounded exponent decides the notation,
  // so 999999999999999.9 becomes 1E15 rather than a 16-digit text.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14Le", std::fabs(x));
  std::string digits;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (std::isdigit(static_cast<unsigned char>(*p))) digits += *p;
  const int exponent = std::atoi(p + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string text = x < 0 ? "-" : "";
  if (exponent >= -4 && exponent < 15) {
    if (exponent >= 0) {
      std::string whole = digits.substr(0, std::min<size_t>(digits.size(), exponent + 1));
      whole.append(exponent + 1 - whole.size(), '0');
      text += whole;
      if (digits.size() > static_cast<size_t>(exponent + 1)) text += "." + digits.substr(exponent + 1);
    } else {
      text += "0." + std::string(-exponent - 1, '0') + digits;
    }
  } else {
    text += digits.substr(0, 1);
    if (digits.size() > 1) text += "." + digits.substr(1);
    text += "E" + std::to_string(exponent);
  }
  return text;
}

void TCalcEngine::SetDisplay(const std::string& text) {
  display_ = text;
  // A text that is no number yet (a lone "-" left by backspace, a point after an
  // exponent) keeps the last value, except that a lone sign stands for 0.
  if (text == "-") {
    x_ = 0;
    return;
  }
  try {
    x_ = PlainNumber(text);
  } catch (const ConvertError&) {
  }
}

void TCalcEngine::Clear() {
  state_ = Ready;
  x_ = 0;
  a_ = 0;
  pendingOp_ = '=';
  display_ = "0";
}

void TCalcEngine::Fail() {
  state_ = Error;
  x_ = 0;
}

void TCalcEngine::Digit(char digit) {
  if (state_ == Error) Clear();
  if (state_ == Ready) {
    state_ = Entering;
    SetDisplay(std::string(1, digit));
    return;
  }
  if (display_.size() >= kMaxDisplay) return;
  SetDisplay(display_ == "0" ? std::string(1, digit) : display_ + digit);
}

void TCalcEngine::Point() {
  if (state_ == Error) Clear();
  std::string text = display_;
  if (state_ == Ready) {
    state_ = Entering;
    text = "0";
  }
  if (text.find('.') == std::string::npos && text.size() < kMaxDisplay) text += '.';
  SetDisplay(text);
}

void TCalcEngine::Back() {
  if (state_ != Entering) return;
  std::string text = display_;
  if (!text.empty()) text.pop_back();
  SetDisplay(text.empty() ? "0" : text);
}

void TCalcEngine::Negative() {
  if (state_ == Error) return;
  x_ = -x_;
  display_ = GeneralText(x_);
}

void TCalcEngine::SetValue(Real value) {
  x_ = value;
  display_ = GeneralText(value);
}

void TCalcEngine::Operator(char key) {
  if (state_ == Error) {
    Clear();
    return;
  }
  if (state_ == Entering) {
    state_ = Ready;
    r_ = x_;
    lastOp_ = pendingOp_;
    if (key == '%') {
      if (pendingOp_ == '*' || pendingOp_ == '/')
        x_ = x_ * 0.01L;
      else if (pendingOp_ == '+' || pendingOp_ == '-')
        x_ = a_ * x_ * 0.01L;
    }
    switch (pendingOp_) {
      case '+': x_ = a_ + x_; break;
      case '-': x_ = a_ - x_; break;
      case '*': x_ = a_ * x_; break;
      case '/':
        if (x_ == 0) return Fail();
        x_ = a_ / x_;
        break;
      default: break;
    }
  } else if (key == '=') {
    switch (lastOp_) {
      case '+': x_ = x_ + r_; break;
      case '-': x_ = x_ - r_; break;
      case '*': x_ = x_ * r_; break;
      case '/':
        if (r_ == 0) return Fail();
        x_ = x_ / r_;
        break;
      default: break;
    }
  }
  // Beyond the extended range there is no number to show or hand on: an error, as a
  // desk calculator shows it.
  if (!std::isfinite(x_)) return Fail();
  a_ = x_;
  pendingOp_ = key;
  display_ = GeneralText(x_);
}

bool TCalcEngine::Key(char key) {
  const char k = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
  if (k >= '0' && k <= '9') {
    Digit(k);
  } else if (k == '.') {
    Point();
  } else if (k == '+' || k == '-' || k == '*' || k == '/' || k == '%' || k == '=') {
    Operator(k);
  } else if (k == 'C') {
    Clear();
  } else if (k == 8) {
    Back();
  } else if (k == '_') {
    Negative();
  } else {
    return false;
  }
  return true;
}
