#pragma once
// The tray icon: tip "Mensolde"; a left click opens the main menu, a right click the help
// menu, each at the mouse cursor.

#include <QObject>

class QMenu;
class QSystemTrayIcon;

class TTrayIcon : public QObject {
  Q_OBJECT

 public:
  TTrayIcon(QMenu* leftMenu, QMenu* rightMenu, QObject* parent = nullptr);
  // False where the desktop has no system tray: then nothing is shown.
  static bool Available();
  void Show();
  QSystemTrayIcon* Icon() const { return icon_; }

 private:
  QSystemTrayIcon* icon_;
  QMenu* left_;
  QMenu* right_;
};
