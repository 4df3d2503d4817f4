#include "calculators/engine/dreisatzengine.h"

DreisatzResult SolveDreisatz(Real a, Real b, Real c, bool direct, bool percent) {
  DreisatzResult res;
  Real r = 1;
  if (b != 0)
    r = a / b;
  else
    res.BInvalid = true;
  res.Ratio = r;

  if (direct) {
    res.X = c * r;
    res.XChanged = true;
  } else if (a == 0 || r == 0) {
    // r can only be 0 here when A / B underflows; treated like A = 0 rather than
    // dividing by zero.
    res.AInvalid = true;
  } else {
    res.X = c / r;
    res.XChanged = true;
  }
  res.RatioText = percent ? FixedText(r * 100, 2) + " %" : FixedText(r, 2);
  return res;
}
