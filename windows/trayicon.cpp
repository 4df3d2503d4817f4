#include "windows/trayicon.h"

#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

#include "windows/glyphs.h"

TTrayIcon::TTrayIcon(QMenu* leftMenu, QMenu* rightMenu, QObject* parent)
    : QObject(parent), icon_(new QSystemTrayIcon(MensoldeIcon(), this)), left_(leftMenu), right_(rightMenu) {
  icon_->setToolTip(QStringLiteral("Mensolde"));
  connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger)
      left_->popup(QCursor::pos());
    else if (reason == QSystemTrayIcon::Context)
      right_->popup(QCursor::pos());
  });
}

bool TTrayIcon::Available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

void TTrayIcon::Show() { icon_->show(); }
