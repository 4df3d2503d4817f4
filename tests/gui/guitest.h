#pragma once
// What the window tests start from: a private working folder and settings store, message
// boxes recorded instead of shown, and a pinned look, so that sizes and pixels do not
// depend on the machine's desktop style or default font.

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontInfo>
#include <QString>
#include <QStyle>

#include "windows/errorreport.h"
#include "windows/mens1app.h"

// Fusion and DejaVu Sans (fonts-dejavu-core), where windows set their own sizes; false when the
// font is not installed, so a test fails plainly instead of measuring another font.
inline bool PinLook() {
  QApplication::setStyle(QStringLiteral("Fusion"));
  QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
  return QFontInfo(QApplication::font()).family() == QStringLiteral("DejaVu Sans");
}

// Makes `work` the working folder and `config` the settings store's home, the messages going
// to `sink`; answers the folder to go back to.
inline QString EnterTestFolder(const QString& work, const QString& config, MessageSink sink) {
  qputenv("XDG_CONFIG_HOME", config.toUtf8());
  const QString previous = QDir::currentPath();
  QDir::setCurrent(work);
  SetNumberConventions();
  SetMessageSink(sink);
  return previous;
}

inline void LeaveTestFolder(const QString& previous) {
  SetMessageSink(nullptr);
  QDir::setCurrent(previous);
}
