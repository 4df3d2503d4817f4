#pragma once
// What the measuring tests start from: every window of the program made as the start-up makes
// them, over a fake screen whose picture and pointer the test controls, and the overlay shown
// by "&Messen". Mouse events carry fractional positions the way a scaled screen delivers them.

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include "core/settings.h"
#include "drawing/measureglobals.h"
#include "measuring/mens1mess.h"
#include "measuring/mens1pixel.h"
#include "measuring/screenlayer.h"
#include "tests/gui/fake_screen.h"
#include "tests/gui/guitest.h"
#include "windows/appwindows.h"
#include "windows/errorreport.h"
#include "windows/mens1app.h"
#include "windows/mens1main.h"
#include "windows/mens1tree.h"

struct RecordedMessage {
  MessageKind kind;
  QString caption;
  QString text;
};
inline QList<RecordedMessage> g_messages;
inline void RecordMessage(MessageKind kind, const QString& caption, const QString& text) {
  g_messages.append({kind, caption, text});
}

// Accepts the next file dialog of the overlay with this file.
inline void AcceptNextDialog(QFileDialog* dialog, const QString& file) {
  QTimer::singleShot(0, dialog, [dialog, file] {
    // The name field as typed: selectFile leaves a focused field alone.
    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->setText(file);
    QMetaObject::invokeMethod(dialog, "accept");
  });
}

class MeasuringFixture {
 public:
  TFakeScreenLayer Screen;

  // A working folder with the shipped pictures and a small catalogue.
  bool SetUpOnce() {
    if (!home_.isValid() || !PinLook()) return false;
    QDir(home_.path()).mkpath(QStringLiteral("work"));
    QDir(home_.path()).mkpath(QStringLiteral("run"));
    QFile::setPermissions(home_.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", home_.filePath("run").toUtf8());
    const QDir data(QStringLiteral(MENSOLDE_SOURCE_DIR "/data"));
    for (const char* picture : {"mens1background.bmp", "mens1.bmp", "mens1tree.bmp"})
      QFile::copy(data.filePath(QLatin1String(picture)), home_.filePath(QStringLiteral("work/") + picture));
    QFile catalogue(home_.filePath("work/mens1.txt"));
    if (!catalogue.open(QIODevice::WriteOnly)) return false;
    catalogue.write(QString::fromUtf8("[Metrisch]\t1\r\nm\t1\r\ncm\t0.01\r\n[Alt]\t2\r\nFuß\t0.3\r\nNull\t0\r\n").toLatin1());
    catalogue.close();
    oldDir_ = EnterTestFolder(home_.filePath("work"), home_.filePath("config"), RecordMessage);
    return true;
  }
  void TearDownOnce() { LeaveTestFolder(oldDir_); }
  QString Path(const QString& name) const { return home_.filePath(name); }

  // Windows made, the converter shown, then "&Messen" over a screen of this ratio; `wayland`:
  // a platform that neither moves the pointer nor lets windows place themselves (the
  // overlay then covers the whole offscreen screen, 800 × 800).
  void Start(qreal ratio = 1, QRect geometry = QRect(0, 0, 640, 480), bool wayland = false) {
    Settings = TSettings{};
    g_messages.clear();
    Screen = TFakeScreenLayer{};
    Screen.Screen = {geometry, ratio, QStringLiteral("fake")};
    Screen.Movable = Screen.Placeable = !wayland;
    Screen.MakePicture();
    Screen.Warped = [this](const QPoint& global) {
      Send(QPointF(global - P()->geometry().topLeft()), Qt::NoButton, Qt::NoButton, QEvent::MouseMove, Qt::NoModifier);
    };
    SetScreenLayer(&Screen);
    CreateWindows();
    App.FMain->show();
    StartMeasuring();
    QTRY_VERIFY(P()->isActiveWindow());
  }
  void Stop() {
    DestroyWindows();
    SetScreenLayer(nullptr);
  }

  static TFPixel* P() { return App.FPixel; }
  static TFMessen* B() { return App.FMessen; }
  static TObjList& Objects() { return App.FPixel->Objects; }
  static int Unit(const char* name) { return App.FTree->Catalogue().FindUnit(name); }

  // The pointer goes there and the overlay hears of it (positions in logical pixels), by the
  // road the platform's events take, fractions of a logical pixel included.
  void Move(QPointF local) {
    const QPointF global = local + QPointF(P()->geometry().topLeft());
    Screen.Cursor = global.toPoint();
    Send(local, Qt::NoButton, Qt::NoButton, QEvent::MouseMove, Qt::NoModifier);
  }
  void Press(QPointF local, Qt::KeyboardModifiers modifiers = Qt::NoModifier, Qt::MouseButton button = Qt::LeftButton) {
    Send(local, button, button, QEvent::MouseButtonPress, modifiers);
    Send(local, Qt::NoButton, button, QEvent::MouseButtonRelease, modifiers);
  }
  // A move there and a click, as a hand does it.
  void Click(QPointF local, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    Move(local);
    Press(local, modifiers);
  }
  void Send(QPointF local, Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
            Qt::KeyboardModifiers modifiers) {
    // Apart in time, so that two clicks on one spot stay two clicks.
    timestamp_ += 1000;
    qt_handleMouseEvent(P()->windowHandle(), local, local + QPointF(P()->geometry().topLeft()), state, button, type,
                        modifiers, timestamp_);
  }
  static void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(P(), Qt::Key(key), modifiers); }

 private:
  QTemporaryDir home_;
  QString oldDir_;
  int timestamp_ = 0;
};
