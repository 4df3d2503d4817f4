#pragma once
// The rule-of-three window: solves A:B = X:C (or, inverted, A:B = C:X) for X and hands X
// to the converter's input line.

#include "core/numtext.h"
#include "windows/formcommon.h"

class QLabel;
class QPushButton;
class TClickLabel;
class TEditHL;

class TFDreisatz : public TForm {
  Q_OBJECT

 public:
  explicit TFDreisatz(QWidget* parent = nullptr);

  // True: X = C * A / B (A:B = X:C); false: X = C * B / A (A:B = C:X).
  bool DirectOrder = true;
  // True: the ratio A/B is shown as a percentage.
  bool PercentDisplay = false;

  QLabel* Label1 = nullptr;  // "="
  QLabel* Label2 = nullptr;  // "A"
  QLabel* Label3 = nullptr;  // "B"
  QLabel* Label4 = nullptr;  // "X"
  QLabel* Label5 = nullptr;  // "C"
  QLabel* Label6 = nullptr;  // "/"
  TClickLabel* LbRatio = nullptr;
  TEditHL* EdDr1 = nullptr;  // A
  TEditHL* EdDr2 = nullptr;  // B
  TEditHL* EdDrX = nullptr;  // X, read-only
  TEditHL* EdDr3 = nullptr;  // C
  QPushButton* BUebernehmen = nullptr;

  // Handlers.
  void FormActivate();  // decimals of the fields from the setting "Stellen Dreisatz"
  void Calc();
  void ToggleState();   // swaps X and C in the formula and on the screen
  void LbRatioClick();  // plain ratio <-> percentage
  void EditClick(TEditHL* field);
  void PanelClick();    // X into the converter's input line
  void Image1Click();

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool FormKeyPress(QKeyEvent* event);

  QObject* afterDoubleClick_ = nullptr;
};
