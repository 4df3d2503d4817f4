#pragma once
// The new-unit dialog: a name and how many metres a quantity of the unit makes; the unit
// line is appended to the catalogue file, and the unit chooser offers it at once.

#include <QPointer>
#include <QString>

#include "core/catalogue.h"
#include "windows/formcommon.h"

class QLabel;
class QPushButton;
class QWindow;
class TEditHL;

class TFNeu : public TForm {
  Q_OBJECT

 public:
  explicit TFNeu(QWidget* parent = nullptr);
  ~TFNeu() override;

  // The catalogue file: its code page decides which letters a name may hold; appended to
  // directly when no main window exists.
  std::string CatalogueFile = CatalogueFileName;

  // Why a name cannot go into the catalogue file (German, for the user); empty when usable.
  static QString NameProblem(const QString& name);
  // The unit the fields describe; throws DivByZeroError for a quantity of 0 and
  // MensoldeError for a factor of 0 or one too large to hold.
  TUnit MakeUnit() const;

  QLabel* Label1 = nullptr;
  TEditHL* EdNeu = nullptr;
  QLabel* Label2 = nullptr;
  TEditHL* EdQuant = nullptr;
  QLabel* Label3 = nullptr;
  TEditHL* EdMeter = nullptr;
  QLabel* Label4 = nullptr;
  TEditHL* EdAdd = nullptr;
  QPushButton* BAbbruch = nullptr;
  QPushButton* BOK = nullptr;

  // Handlers.
  void FormActivate();  // resets name, quantity and metres
  void BOKClick();      // throws on a bad name or a quantity of 0; the dialog stays open
  void BAbbruchClick();

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool FormKeyPress(QKeyEvent* event);
  void FocusWindowChanged(QWindow* window);

  QPointer<QWindow> lastFocusWindow_;  // the window active before this one
  bool lastFocusTransient_ = false;    // it was a message box, menu or other modal window
};
