#pragma once
// The pocket calculator's arithmetic: a desk calculator with percent, repeat by "="
// and an error state, independent of any window.

#include <cstdint>
#include <string>

#include "core/numtext.h"

class TCalcEngine {
 public:
  enum State : uint8_t { Ready = 0, Entering = 1, Error = 2 };

  TCalcEngine() { Clear(); }

  void Clear();
  void Digit(char digit);  // '0' to '9'
  void Point();
  void Back();
  void Negative();
  void Operator(char key);  // '+', '-', '*', '/', '%' or '='
  // A value taken over from the converter; the entry state stays.
  void SetValue(Real value);
  // One typed character (compared in upper case); false when it means nothing here.
  bool Key(char key);

  // What the panel shows: the error text in the error state, else the display text.
  std::string PanelText() const { return state_ == Error ? ErrorText : display_; }
  // The number text kept for the converter; in the error state the one from before the failure.
  const std::string& DisplayText() const { return display_; }
  Real Value() const { return x_; }
  State EntryState() const { return state_; }

  std::string ErrorText = "Error";

  // 15 significant digits, no trailing zeros; scientific outside 0.0001 <= |x| < 10^15.
  static std::string GeneralText(Real x);

 private:
  void SetDisplay(const std::string& text);
  void Fail();

  std::string display_;
  State state_ = Ready;
  char lastOp_ = 0;
  char pendingOp_ = '=';
  Real x_ = 0;
  Real r_ = 0;
  Real a_ = 0;
};
