#pragma once
// The measure bar: a slim strip on top of the measuring overlay that shows the segment in
// hand in pixels, in the converter's from-unit (pixels × factor) and in its to-unit, and
// its direction; takes a known length to calibrate the factor; chooses the kind of the next
// figure; and carries "M" (picture away / new picture), "C" (wipe figures) and "X" (close).

#include <QPixmap>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>

#include "core/catalogue.h"
#include "core/numtext.h"
#include "drawing/calibration.h"
#include "windows/formcommon.h"

class QComboBox;
class QKeyEvent;
class QLabel;
class QPushButton;
class TClickLabel;
class TEditHL;

class TFMessen : public TForm {
  Q_OBJECT

 public:
  // FormCreate: background from the main window, factor 1, kinds 0 to 6, ShowInfo installed
  // as the figures' prompt procedure.
  explicit TFMessen(QWidget* parent = nullptr);
  ~TFMessen() override;

  // --- Controls ------------------------------------------------------------------------
  QComboBox* ObjBox1 = nullptr;
  QLabel* lbInfo = nullptr;
  TClickLabel* LabelMesswert = nullptr;
  QLabel* Label1 = nullptr;
  TEditHL* EdFaktor = nullptr;
  QLabel* Label2 = nullptr;
  TEditHL* EdResult = nullptr;
  TClickLabel* LabelVon = nullptr;
  QLabel* Label4 = nullptr;
  TEditHL* EdZu = nullptr;
  TClickLabel* LabelZu = nullptr;
  TClickLabel* LabelWinkel = nullptr;
  TClickLabel* Panel1 = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;

  // --- Fields ------------------------------------------------------------------------------
  uint8_t AngleRelative = 0;
  Real PixelDist = 0;
  Real RefAngle = 0;
  Real CurAngle = 0;

  // --- Operations ------------------------------------------------------------------------
  // The factor in use and the from-unit it belongs to.
  TCalibration Calibration() const;
  // Takes a calibration (undo, a loaded file): the factor is converted into the converter's
  // from-unit, the figures are drawn again; nothing is recorded for undo.
  void SetCalibration(const TCalibration& calibration);
  // Follows the converter's from-unit: a factor that was calibrated is converted, so that every
  // length stays physically the same. True when factor or unit changed.
  bool FollowFromUnit();
  // The factor as the field shows it: enough significant digits to give every length shown.
  static QString FactorText(Real factor);
  // The figures' labels and measures follow the factor and its unit.
  void ApplyCalibration();
  void ShowInfo(const std::string& text);
  void ShowAngle();
  void ShowResults();
  void SetAngleMode(uint8_t relative);
  void ToggleAngleMode();
  void StayOnTop();
  void ShowPanelState();
  // Places the bar along the overlay's bottom; the unit labels take the width that is left.
  void Layout();
  // The default font's line height and padding, at least the 22 pixels of the design.
  static int BarHeight();
  // The kind box and the prompt line at least `needed` wide, also after every layout; true
  // when they grew.
  bool WidenKindRoom(int needed);
  // The kind box's colour: pale green while a figure is under work.
  void SetKindBoxBusy(bool busy);
  // A digit typed on the overlay: the entry of a known length begins with it, counting as
  // typed. Until the bar is active, the overlay hands further keys of the entry on.
  void StartLengthEntry(QChar digit);
  bool EntryPending() const { return entry_ == Entry::Begun; }
  // A key on the overlay: true when it belongs to an entry begun there, which takes it.
  bool TakeOverlayKey(QKeyEvent* event);
  // A click on the overlay ends an entry begun there, as leaving the bar would.
  void OverlayClicked();
  // Tab on the overlay.
  void FocusFactor();
  // Where the compositor places windows (Wayland), the bar lies inside the full-screen
  // overlay as a part of it; null makes it a window of its own again.
  void DockInto(QWidget* overlay);
  bool Docked() const { return docked_; }
  // Whether a capture is under way (a second start waits for it).
  bool Capturing() const { return capturing_; }
  void SetCapturing(bool on) { capturing_ = on; }

  // --- Handlers ----------------------------------------------------------------------------
  void FormActivate();
  void FormDeactivate();
  bool FormCloseQuery();
  void Button1Click();
  void Button2Click();
  void Panel1Click();
  void LabelVonClick();
  void LabelZuClick();
  void LabelWinkelClick();
  void EdPixelEnter();
  void EdResultClick();
  void EdResultDblClick();
  void EdZuClick();
  void EdResultExit();
  void EdFaktorExit();
  void FinishCalibration();  // shows the results and draws the figures in the factor in use
  void ObjBox1Change(int row);

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void BuildControls();
  void EndEntry(TEditHL* field);  // leaves the field, which runs its exit work
  // After an entry, a kind chosen or a label clicked the keys go to the picture again.
  void BackToOverlay();
  // Docked, the bar is active while the keyboard focus is in it.
  void FocusMoved(QWidget* old, QWidget* now);

  // A calibration of the user's (a length or factor typed): in use at once, recorded for undo.
  void Calibrate(Real factor, const QString& typed);
  void ShowFactor(const QString& typed = QString());

  void ApplyKindRoom();
  int kindRoom_ = 0;  // what the longest kind or prompt needs
  TCalibration calibration_;
  TUnit calibrationUnit_;   // the from-unit the factor was made in
  bool calibrated_ = false;  // a factor of 1 nobody chose means nothing in any unit
  QPixmap picture_;  // the background picture as the main window has it
  // The entry of a length or factor, and the one field it is in. Begun: by a digit on the
  // overlay, the keys still going there; InField: the field has the focus within the bar.
  // The entry's work runs once, as it goes back to None.
  enum class Entry { None, Begun, InField };
  Entry entry_ = Entry::None;
  TEditHL* entryField_ = nullptr;
  bool EntryEnds(TEditHL* field);  // true for the call that ends it
  bool capturing_ = false;
  bool docked_ = false;
  std::string warnedToUnit_;  // the to-unit of factor 0 whose warning was shown
};

// "&Messen": hides the program's windows, captures the screen that held the main window,
// covers it with the overlay and shows the bar; with the overlay shown, only brings it to
// the front. A capture that fails brings the converter back with a message.
void StartMeasuring();
// "X" and every close request of the bar or the overlay: both hidden, once the figures may be
// left. Without a system tray the main window comes back, as nothing else could bring the
// program back.
void EndMeasuring();
// Whether the overlay's figures may be left (measuring or the program ends): at once without
// unsaved changes; else the user saves them (F2; only a save that succeeded goes on),
// discards the changes or stays. With a time limit an unanswered question goes on, the
// figures kept in their recovery file.
bool MayLeaveFigures(int timeLimitMs = 0);
// The session ends: the figures go to their recovery file at once, then the question comes
// where the session manager lets the program ask (mayAsk), for a limited time.
bool MayEndSession(const std::function<bool()>& mayAsk);
