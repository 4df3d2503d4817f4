#include "drawing/measureglobals.h"

Real PixelFactor = 1;
std::string PixelUnit;
TInfoProc InfoProc;
TDrawCanvas* DrawCanvas = nullptr;

void ShowInfo(const std::string& text) {
  if (InfoProc) InfoProc(text);
}

MeasureGlobalsGuard::MeasureGlobalsGuard()
    : savedFactor_(PixelFactor), savedUnit_(PixelUnit), savedInfo_(InfoProc), savedCanvas_(DrawCanvas) {}

MeasureGlobalsGuard::MeasureGlobalsGuard(TDrawCanvas* canvas, Real factor, TInfoProc info, std::string unit)
    : MeasureGlobalsGuard() {
  DrawCanvas = canvas;
  PixelFactor = factor;
  PixelUnit = std::move(unit);
  InfoProc = std::move(info);
}

MeasureGlobalsGuard::~MeasureGlobalsGuard() {
  PixelFactor = savedFactor_;
  PixelUnit = std::move(savedUnit_);
  InfoProc = std::move(savedInfo_);
  DrawCanvas = savedCanvas_;
}
