#pragma once
// What one pixel of the picture measures: a factor that belongs to the unit it was made in.
// A length stays physically the same only while factor and unit travel together.

#include <cstdint>
#include <string>

#include "core/numtext.h"

struct TCalibration {
  Real Factor = 1;         // units per pixel
  std::string UnitName;    // the from-unit the factor was made in; empty: not known
  int32_t UnitIndex = -1;  // its absolute catalogue index; -1: not known
  friend bool operator==(const TCalibration&, const TCalibration&) = default;
};
