#pragma once
// The scale finder: from a known distance and a labelled distance, both measured on the
// screen in pixels, the real length (cm) of a number of the drawing's own units.

#include "core/numtext.h"
#include "windows/formcommon.h"

class QGroupBox;
class QLabel;
class QPushButton;
class TEditHL;

class TFMassStab : public TForm {
  Q_OBJECT

 public:
  explicit TFMassStab(QWidget* parent = nullptr);

  // ((Pixel2 / Pixel1) * Len1 / Len2) * MLen; throws DivByZeroError for Pixel1 or Len2
  // of 0 (or unreadable).
  static Real ScaleResult(Real pixel1, Real len1, Real pixel2, Real len2, Real mLen);

  TEditHL* Pixel1 = nullptr;
  TEditHL* Len1 = nullptr;
  TEditHL* Pixel2 = nullptr;
  TEditHL* Len2 = nullptr;
  TEditHL* MLen = nullptr;
  TEditHL* MResult = nullptr;
  QGroupBox* Frame = nullptr;  // "Maßstab"
  QPushButton* BCalc = nullptr;

  // Handlers.
  // Computes MResult; on a division by zero MResult becomes 0 and the error is thrown on.
  void BCalcClick();
  void EditClick(TEditHL* field);
  void Len1Change();   // the known real length into the converter's input line
  void Len2Click();    // the labelled measure into the converter's input line
  void MResultClick(); // the result into the converter's input line

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool FormKeyPress(QKeyEvent* event);
  void ReportedCalc();

  bool creating_ = true;
};
