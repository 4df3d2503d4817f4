#pragma once
// The figure class table: one row per figure kind; the row number is the kind.

#include <memory>
#include <string>
#include <string_view>

#include "drawing/drawobject.h"

struct TFigureClass {
  const char* ClassName;  // the type in the figures file
  const char* Label;      // German label; with a count it names new figures
  std::unique_ptr<TDrawObject> (*Make)();
};

// Row numbers of the kinds.
enum TFigureKind : int {
  KindLine = 0, KindReck = 1, KindSquare = 2, KindCircle = 3, KindArc = 4,
  KindRatio = 5, KindInterCol = 6, KindCompound = 7, KindReady = 8,
};

// Rows from KindRatio on are compounds.
inline bool IsCompoundKind(int row) { return row >= KindRatio && row <= KindReady; }

int FigureClassCount();
const TFigureClass* FigureClassRow(int row);             // none outside the table
int FigureClassRowOf(std::string_view className);        // exact, with case; -1 when none
std::unique_ptr<TDrawObject> CreateFigure(int row);      // none outside the table
// The German name of a figure's kind for people ("Strecke", "Kreis"), by its class name.
std::string KindName(const TDrawObject& figure);
