#pragma once
// The about box: a borderless splash with logo, sources of the catalogue and the clock;
// any key or click closes it, except a click on the subtitle.

#include <QDialog>
#include <QPixmap>

#include "windows/placedwindow.h"

class QLabel;
class TUhr;

class TFAbout : public TPlacedWindow<QDialog> {
  Q_OBJECT

 public:
  // Copies the settings dialog's background and loads the logo named by BitmapLogo; a logo
  // that cannot be read is reported once through the general error report and the program
  // name is shown in its place. The same name with "@2x" before its suffix, at twice the
  // size, is shown on screens that scale by two or more.
  explicit TFAbout(QWidget* parent = nullptr);

  // Shows the box modally (start-up splash and "&Info"); answers QDialog::Accepted.
  int ShowModalSplash();

  void SetBackground(const QPixmap& picture);
  const QPixmap& Background() const { return background_; }
  const QPixmap& Logo() const { return logo_; }
  const QPixmap& LargeLogo() const { return largeLogo_; }  // null without a fitting file

  QLabel* Image1 = nullptr;  // logo
  QLabel* Label1 = nullptr;  // subtitle: a click on it does nothing
  QLabel* Label2 = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label5 = nullptr;
  TUhr* Uhr1 = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void ShowLogo();  // the picture for the screen's scale


  QPixmap background_;
  QPixmap logo_;
  QPixmap largeLogo_;
};
