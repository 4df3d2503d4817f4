#pragma once
// What the window tests start from: a private working folder and settings store, message
// boxes recorded instead of shown, and a pinned look, so that sizes and pixels do not
// depend on the machine's desktop style or default font.

#include <cstdlib>

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontInfo>
#include <QImage>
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

// A question no test answers itself goes on without keeping anything ("Verwerfen"), as a
// test that does not ask for figures to be kept expects; a modal box would hold it for ever.
inline int DiscardingAnswer(const QString&, const QString&, const QStringList& buttons) {
  return static_cast<int>(buttons.indexOf(QStringLiteral("Verwerfen")));
}

// Makes `work` the working folder and `config` the settings store's home (and the figures'
// recovery folder's), the messages going to `sink`; answers the folder to go back to.
inline QString EnterTestFolder(const QString& work, const QString& config, MessageSink sink) {
  qputenv("XDG_CONFIG_HOME", config.toUtf8());
  qputenv("XDG_STATE_HOME", QDir(config).filePath(QStringLiteral("state")).toUtf8());
  SetQuestionSink(DiscardingAnswer);
  const QString previous = QDir::currentPath();
  QDir::setCurrent(work);
  SetNumberConventions();
  SetMessageSink(sink);
  return previous;
}

inline void LeaveTestFolder(const QString& previous) {
  SetMessageSink(nullptr);
  SetQuestionSink(nullptr);
  QDir::setCurrent(previous);
}

// The first pixel where two pictures differ as the eye sees them, or "" when they agree: alpha
// exactly, each colour weighted by its alpha (premultiplied) within one step. Premultiplying
// rounds by one step differently by processor (Qt picks its conversion code at run time), so
// a picture that went through premultiplied pixels on one side only may differ there, and by
// no more.
inline QString SeenDifference(const QImage& shown, const QImage& expected) {
  if (shown.size() != expected.size())
    return QStringLiteral("size %1x%2, expected %3x%4")
        .arg(shown.width()).arg(shown.height()).arg(expected.width()).arg(expected.height());
  const QImage a = shown.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QImage b = expected.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      bool same = qAlpha(p) == qAlpha(q);
      for (int shift : {0, 8, 16}) same = same && std::abs(int((p >> shift) & 0xff) - int((q >> shift) & 0xff)) <= 1;
      if (!same)
        return QStringLiteral("pixel %1,%2 is #%3, expected #%4 (premultiplied)")
            .arg(x).arg(y).arg(p, 8, 16, QChar('0')).arg(q, 8, 16, QChar('0'));
    }
  return {};
}
