#pragma once
// What the program's windows share: the background picture stretched over the client
// area, the popup menus on the free area, the key preview and handlers whose failures go
// to the general error report without ending the window's work.

#include <QColor>
#include <QKeyEvent>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <vector>

#include "components/HLEdit.h"
#include "windows/errorreport.h"
#include "windows/placedwindow.h"

class QFrame;

// The pale green of texts on the dark background picture (0xC4F1B6 as the settings write it).
inline const QColor PaleGreen(0xB6, 0xF1, 0xC4);
// The grey of fields and panels on it.
inline const QColor Grey(128, 128, 128);

// The text colour of a label, field or button.
void SetTextColour(QWidget* w, const QColor& text);
// Its background, filled.
void SetBackColour(QWidget* w, const QColor& back);

// A window with the program's background picture. A left press on its free area pops the
// main menu up at the window's top left, a right click the help menu.
class TForm : public TPlacedWindow<QWidget> {
  Q_OBJECT

 public:
  explicit TForm(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

  // Empty: none.
  void SetBackground(const QPixmap& picture);
  const QPixmap& Background() const { return background_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

  // Key preview: key presses of the window's own controls reach its eventFilter first
  // (not those of the menus and dialogs it owns, which handle their own keys).
  void InstallKeyPreview();

 private:
  QPixmap background_;
};

// The main window's menus; nothing while there is no main window.
void PopupMainMenu(const QPoint& globalPos);
void PopupHelpMenu(const QPoint& globalPos);

// --- Where windows open -------------------------------------------------------------------
// At its first showing in a run a window with a position from the settings store opens
// there, moved wholly onto a screen where it would lie partly off every one; any other
// opens beside the converter window, clear of it and of the program's other open windows
// where the screen leaves room (centred on the screen while the converter is not shown).
// No window opens larger than its screen.
void PlaceOnFirstShow(QWidget* window);
// The settings store gave the window its position.
void MarkStoredPlace(QWidget* window);
// True once the window has a place of its own (shown once, or stored). Windows without one are
// left out when positions are saved, so that they keep opening beside the converter.
bool HasPlace(const QWidget* window);

// The geometry of it, in one coordinate space; frames include the window's border.
// The frame moved, and shrunk where it is larger, to lie wholly on the screen it overlaps
// most (the nearest when it overlaps none).
QRect FitOnScreens(const QRect& frame, const std::vector<QRect>& screens);
// The top-left corner for a frame of `size` beside `anchor` on `screen`: the place nearest
// to the anchor that overlaps neither it nor a `taken` frame; where there is none, the one
// that covers the anchor least, then the taken frames.
QPoint PlaceBeside(const QSize& size, const QRect& anchor, const std::vector<QRect>& taken, const QRect& screen);

// Window positions as the settings store keeps them: pixels of the screen, so that a
// window keeps its place when the scale factor changes.
QPoint ToScreenPixels(const QPoint& logical);
QPoint FromScreenPixels(const QPoint& pixels);

// Shows the window restored, raised and active.
void ShowWindow(QWidget* window);
// Hides a dialog of the main window; the main window takes its results over when it becomes
// active again.
void ReturnToMainWindow(QWidget* dialog);

// Runs a handler from a control's signal: a failure ends the handler and is reported, so it
// never unwinds through the control's own code.
template <typename F>
void Reported(F&& handler) {
  try {
    handler();
  } catch (...) {
    ReportCurrentException();
  }
}

// Key preview of a dialog: Enter runs `enter`, Escape runs `escape`; both keys are
// swallowed (true), every other key passes (false).
template <typename Enter, typename Escape>
bool EnterOrEscape(const QKeyEvent* event, Enter&& enter, Escape&& escape) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      enter();
      return true;
    case Qt::Key_Escape:
      escape();
      return true;
    default:
      return false;
  }
}

// A typed edit field as the windows design them: two decimals, a hint, dates and times short.
TEditHL* MakeTypedField(const QString& name, TEditTypes type, const QRect& place, const QString& hint,
                        QWidget* parent);
// The sunken frame that groups a row of buttons.
QFrame* MakeBevel(const QRect& place, QWidget* parent);
// The confirming button's look: navy, bold.
void SetNavyBold(QWidget* button);
