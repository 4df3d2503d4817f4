#pragma once
// The process-wide values that connect the figures with the measuring windows:
// the overlay sets DrawCanvas, PixelFactor and PixelUnit, the measure bar installs InfoProc.

#include <functional>
#include <string>

#include "core/numtext.h"

class TDrawCanvas;

using TInfoProc = std::function<void(const std::string&)>;

extern Real PixelFactor;       // units per pixel; 1 at start
extern std::string PixelUnit;  // the name of those units, shown after lengths; empty: none shown
extern TInfoProc InfoProc;     // shows a prompt; an empty text ends it
extern TDrawCanvas* DrawCanvas;  // the overlay's drawing surface; none: figures draw nothing

// Calls InfoProc when one is installed.
void ShowInfo(const std::string& text);

// Sets the values for a scope and restores the previous ones (tests, command line).
class MeasureGlobalsGuard {
 public:
  MeasureGlobalsGuard();
  MeasureGlobalsGuard(TDrawCanvas* canvas, Real factor, TInfoProc info = {}, std::string unit = {});
  ~MeasureGlobalsGuard();
  MeasureGlobalsGuard(const MeasureGlobalsGuard&) = delete;
  MeasureGlobalsGuard& operator=(const MeasureGlobalsGuard&) = delete;

 private:
  Real savedFactor_;
  std::string savedUnit_;
  TInfoProc savedInfo_;
  TDrawCanvas* savedCanvas_;
};
