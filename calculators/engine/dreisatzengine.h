#pragma once
// The rule of three A:B = X:C (direct) or A:B = C:X (inverted), solved for X.

#include <string>

#include "core/numtext.h"

struct DreisatzResult {
  bool BInvalid = false;   // B was 0: the field shows "ungültig", the ratio is taken as 1
  bool AInvalid = false;   // inverted order and A was 0: the field shows "ungültig", X stays
  bool XChanged = false;   // false: X keeps its previous value
  Real X = 0;
  Real Ratio = 0;
  std::string RatioText;   // 2 decimals, with " %" in percent display
};

DreisatzResult SolveDreisatz(Real a, Real b, Real c, bool direct, bool percent);
