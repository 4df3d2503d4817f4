#pragma once
// The pocket calculator window: buttons and keyboard drive TCalcEngine; values flow to
// and from the converter's input line.

#include <QString>

#include "calculators/engine/calcengine.h"
#include "core/numtext.h"
#include "windows/formcommon.h"

class QAction;
class QMenu;
class QToolButton;
class TClickLabel;

class TFCalc : public TForm {
  Q_OBJECT

 public:
  explicit TFCalc(QWidget* parent = nullptr);

  // A value taken over from the converter; the window need not be visible.
  void SetValue(Real value);

  const TCalcEngine& Engine() const { return engine_; }
  // What the display panel shows.
  QString PanelText() const;

  TClickLabel* DisplayPanel = nullptr;
  QToolButton* ClearButton = nullptr;
  QToolButton* BackButton = nullptr;
  QToolButton* Percentbutton = nullptr;
  QToolButton* DivideButton = nullptr;
  QToolButton* MultiplyButton = nullptr;
  QToolButton* MinusButton = nullptr;
  QToolButton* PlusButton = nullptr;
  QToolButton* EqualButton = nullptr;
  QToolButton* Pointbutton = nullptr;
  QToolButton* NegativeButton = nullptr;
  QToolButton* DigitButton[10] = {};  // Button0 ... Button9

  QMenu* PopupMenu = nullptr;
  QAction* StayOnTopMenuItem = nullptr;
  QAction* HideMenuItem = nullptr;

  // Handlers. A button's tag is the character it stands for.
  void ClearButtonClick();
  void BackButtonClick();
  void NumberButtonClick(QToolButton* sender);  // the digit is the last character of its name
  void PointButtonClick();
  void NegativeButtonClick();
  void DoCalc(QToolButton* sender);  // the operator is the sender's tag
  void DisplayPanelClick();          // the display into the converter's input line
  void StayOnTopMenuItemClick();
  void HideMenuItemClick();

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;  // its own menu
  void mousePressEvent(QMouseEvent* event) override;         // no main menu on the free area

 private:
  bool FormKeyDown(QKeyEvent* event);  // true: the key was used and is swallowed
  QToolButton* MakeButton(const QString& name, const QString& caption, int tag, int left, int top);
  void ShowDisplay();

  TCalcEngine engine_;
};
