#include "drawing/measureglobals.h"

Real PixelFactor = 1;
TInfoProc InfoProc;
TDrawCanvas* DrawCanvas = nullptr;

void ShowInfo(const std::string& text) {
  if (InfoProc) InfoProc(text);
}

MeasureGlobalsGuard::MeasureGlobalsGuard()
    : savedFactor_(PixelFactor), savedInfo_(InfoProc), savedCanvas_(DrawCanvas) {}

MeasureGlobalsGuard::MeasureGlobalsGuard(TDrawCanvas* canvas, Real factor, TInfoProc info)
    : MeasureGlobalsGuard() {
  DrawCanvas = canvas;
  PixelFactor = factor;
  InfoProc = std::move(info);
}

MeasureGlobalsGuard::~MeasureGlobalsGuard() {
  PixelFactor = savedFactor_;
  InfoProc = std::move(savedInfo_);
  DrawCanvas = savedCanvas_;
}
