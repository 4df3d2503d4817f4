#pragma once
// What the figure list and compound tests start from: default settings, pixel factor 1, a
// recording canvas, the prompts collected, and an empty figure list.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/settings.h"
#include "tests/drawing/default_settings.h"
#include "drawing/classtable.h"
#include "drawing/measureglobals.h"
#include "drawing/objlist.h"
#include "drawing/recordingcanvas.h"

inline void PrintTo(const TScreenPoint& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }

class FigureListTest : public DefaultSettingsTest {
 protected:
  TRecordingCanvas canvas;
  std::vector<std::string> prompts;
  MeasureGlobalsGuard globals{&canvas, 1, [this](const std::string& s) { prompts.push_back(s); }};
  TObjList list;

  // A complete line through the list, as two clicks of the user make it.
  TDrawObject* AddLine(int x0, int y0, int x1, int y1) {
    list.NewKind = KindLine;
    list.Click(x0, y0);
    list.Click(x1, y1);
    return list.Obj;
  }

};
