#pragma once
// The settings dialog: shows the settings on five pages and changes them in memory on
// "&OK". Its creation loads the settings and the background picture that most windows copy.

#include <QColor>
#include <QString>
#include <QWidget>

#include "core/settings.h"
#include "windows/formcommon.h"

class QCheckBox;
class QColorDialog;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TEditHL;

// Colours of the settings (0x00BBGGRR) and of Qt.
QColor ColorFromTColor(TColor color);
TColor TColorFromColor(const QColor& color);

// A rectangle preview: outline in the pen colour, filled with the brush colour in the brush
// style (Qt::NoBrush: unfilled).
class TShape : public QWidget {
  Q_OBJECT

 public:
  explicit TShape(QWidget* parent = nullptr) : QWidget(parent) {}
  QColor PenColor = Qt::black;
  QColor BrushColor = Qt::white;
  Qt::BrushStyle BrushStyle = Qt::NoBrush;
  void SetPenColor(const QColor& c) { PenColor = c; update(); }
  void SetBrushColor(const QColor& c) { BrushColor = c; update(); }
  void SetBrushStyle(Qt::BrushStyle s) { BrushStyle = s; update(); }

 signals:
  void mouseDown(Qt::MouseButton button);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
};

class TFOptions : public TForm {
  Q_OBJECT

 public:
  // FormCreate: loads the settings from the user's store (handing Von and Zu to the main
  // window when it exists) and the background picture named by BitmapHG, which the main
  // window and the new-unit dialog get a copy of. A picture that cannot be read is reported
  // through the general error report; the windows then have no background.
  explicit TFOptions(QWidget* parent = nullptr);

  // The page shown; the dialog opens on the last page the first time.
  QTabWidget* PageControl1 = nullptr;
  QPushButton* BAbbruch = nullptr;
  QPushButton* BOk = nullptr;

  // "Umrechnung"
  QCheckBox* ChOutputBruch = nullptr;
  QLabel* Label13 = nullptr;
  QSpinBox* SpEStellen = nullptr;
  QSpinBox* SpEMaxNenner = nullptr;
  TEditHL* EdGrenzwert = nullptr;
  // "Zusatzfenster"
  TEditHL* EdSummand = nullptr;
  TEditHL* EdFaktor = nullptr;
  TEditHL* EdDivisor = nullptr;
  QSpinBox* SpEZeilen = nullptr;
  // "Funktionen"
  QSpinBox* SpEDreiStellen = nullptr;
  // "Farben"
  QLabel* LabelLinie = nullptr;
  QCheckBox* cbFill = nullptr;
  QLabel* LabelFill = nullptr;
  QLabel* LabelMarkColor = nullptr;
  TShape* Shape1 = nullptr;
  TShape* Shape2 = nullptr;
  QCheckBox* ChTransp = nullptr;
  QLabel* LabelForeGround = nullptr;
  QLabel* LabelBackGorund = nullptr;
  QLabel* Label17 = nullptr;
  QLabel* LabelMessen = nullptr;
  // "Meßfiguren"
  QCheckBox* CbShowTags = nullptr;
  QCheckBox* cbShowProps = nullptr;
  QCheckBox* CbDiags = nullptr;
  QCheckBox* cbDiagsFirst = nullptr;
  QCheckBox* cbCirc = nullptr;
  QCheckBox* cbautoSnap = nullptr;
  QCheckBox* cbShowPts = nullptr;
  QCheckBox* cbCopyObj = nullptr;
  QComboBox* CbBeschriftung = nullptr;   // "Kasten", "Figurfarben"
  QCheckBox* cbLegend = nullptr;         // on saved pictures
  QCheckBox* cbLegendDetails = nullptr;  // with date and file name

  // The one colour dialog; it opens with the colour last chosen in it (red at first).
  QColorDialog* ColorDialog1 = nullptr;

  // The preview colours (the working copy of the colour settings).
  QColor LinePreviewColor() const;
  QColor FillPreviewColor() const;
  QColor MarkPreviewColor() const;
  QColor NumberPreviewColor() const;
  QColor NumberBackPreviewColor() const;
  bool NumberPreviewTransparent() const;

  // Handlers.
  void FormShow();   // controls and previews from the settings
  void BOkClick();   // controls into the settings, SnapTolerance pushed, dialog hidden
  void BAbbruchClick();
  void Label13Click();
  void cbFillClick();
  void ChTranspClick();
  void CbShowTagsClick();
  void LabelLineColorClick();
  void LabelFillClick();
  void LabelMarkColorClick();
  void LabelForeGroundClick();
  void LabelBackGroundClick();
  void Shape1MouseDown(Qt::MouseButton button);
  void Shape2MouseDown(Qt::MouseButton button);
  void LabelMessenMouseDown(Qt::MouseButton button);
  void FormClick();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildControls();
  void LoadBackground();
  bool PickColor(QColor& color);  // false: the colour dialog was cancelled
  void SetNumberPreview(const QColor& text, const QColor& back, bool transparent);

  QColor numberText_;
  QColor numberBack_;
  bool numberTransparent_ = false;
  QColor lastChosen_ = Qt::red;  // what the colour dialog offers next
};
