#pragma once
// The application and a working folder with the shipped data and a private settings store,
// once for the whole run of a benchmark program that measures the program's windows.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

#include "core/settings.h"
#include "windows/errorreport.h"
#include "windows/mens1app.h"

// Messages are not shown while measuring.
inline void QuietMessages(MessageKind, const QString&, const QString&) {}
// Questions are answered as if nobody were there: nothing is kept.
inline int QuietAnswer(const QString&, const QString&, const QStringList& buttons) {
  return static_cast<int>(buttons.indexOf(QStringLiteral("Verwerfen")));
}

// False when it had been done before. Without a display the offscreen platform serves.
inline bool EnterProgramFolder(const char* programName) {
  static QApplication* app = nullptr;
  if (app) return false;
  if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char* argv[] = {const_cast<char*>(programName), nullptr};
  auto* folder = new QTemporaryDir;  // lives for the whole run
  qputenv("XDG_CONFIG_HOME", folder->filePath("config").toUtf8());
  qputenv("XDG_RUNTIME_DIR", folder->path().toUtf8());
  qputenv("XDG_STATE_HOME", folder->filePath("state").toUtf8());
  app = new TApplication(argc, argv);
  SetNumberConventions();
  SetMessageSink(QuietMessages);
  SetQuestionSink(QuietAnswer);
  const QDir data(QStringLiteral(MENSOLDE_SOURCE_DIR "/data"));
  for (const QString& file : data.entryList(QDir::Files)) QFile::copy(data.filePath(file), folder->filePath(file));
  QDir::setCurrent(folder->path());
  Settings = TSettings{};
  return true;
}
