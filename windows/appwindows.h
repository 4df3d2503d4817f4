#pragma once
// The program's windows, created once at start-up and kept for the whole run.
// Windows reach each other through these pointers, as the start-up wires them.

class TFMain;      // windows/mens1main.h     converter window
class TFNeu;       // windows/mens1neu.h      new-unit dialog
class TFOptions;   // windows/mens1options.h  settings dialog
class TFList;      // windows/mens1reihe.h    series table (three instances)
class TFDreisatz;  // calculators/mens1drei.h rule of three
class TFCalc;      // calculators/mens1Calc.h pocket calculator
class TFMassStab;  // measuring/mens1mass.h   scale finder
class TFMessen;    // measuring/mens1mess.h   measure bar
class TFPixel;     // measuring/mens1pixel.h  measuring overlay
class TFTree;      // windows/mens1tree.h     unit chooser
class TFAbout;     // windows/mens1about.h    about box

struct AppWindows {
  TFMain* FMain = nullptr;
  TFNeu* FNeu = nullptr;
  TFOptions* FOptions = nullptr;
  TFList* FList[3] = {nullptr, nullptr, nullptr};  // "Reihe", "Mehrfache", "Unterteilungen"
  TFDreisatz* FDreisatz = nullptr;
  TFCalc* FCalc = nullptr;
  TFMassStab* FMassStab = nullptr;
  TFMessen* FMessen = nullptr;
  TFPixel* FPixel = nullptr;
  TFTree* FTree = nullptr;
  TFAbout* FAbout = nullptr;
};

// Filled by the start-up in creation order; null where a window does not exist (yet).
inline AppWindows App;
