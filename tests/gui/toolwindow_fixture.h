#pragma once
// What the tests of the converter's tool windows (pocket calculator, rule of three, scale
// finder) start from: a private working folder and settings store, the messages recorded,
// the pinned look, default settings, and a main window to hand values to. A test file
// derives its test class from ToolWindowTest and includes "moc_toolwindow_fixture.cpp".

#include <QDir>
#include <QFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include "components/HLEdit.h"
#include "core/settings.h"
#include "tests/gui/guitest.h"
#include "windows/appwindows.h"
#include "windows/errorreport.h"
#include "windows/helpviewer.h"
#include "windows/mens1main.h"

inline QStringList g_messages;
inline void Record(MessageKind, const QString&, const QString& text) { g_messages.append(text); }

class ToolWindowTest : public QObject {
  Q_OBJECT

 protected:
  QTemporaryDir home_;
  QString oldDir_;
  TFMain* main_ = nullptr;

  // The main window; with units, one converting metres into centimetres.
  void MakeMain(bool units = true) {
    main_ = new TFMain;
    App.FMain = main_;
    if (!units) return;
    main_->FromUnit = TUnit{1, 0, 0, "m"};
    main_->ToUnit = TUnit{0.01L, 0, 0, "cm"};
  }

  static void ShowActive(QWidget& w) {
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
  }

  static void Retype(TEditHL* field, const QString& text) {
    field->clear();
    QTest::keyClicks(field, text);
  }

  // F1 in the window opens its page of the help book.
  template <class Window>
  void CheckF1OpensPage(const char* page) {
    QDir(home_.path()).mkpath("help");
    for (const QString& name : {QStringLiteral("index.html"), QString::fromLatin1(page)}) {
      QFile file(home_.filePath(QStringLiteral("help/") + name));
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("<html><body>Thema</body></html>");
    }
    Window w;
    ShowActive(w);
    QTest::keyClick(&w, Qt::Key_F1);
    QTRY_VERIFY(HelpSource().endsWith(QString::fromLatin1(page)));
    QVERIFY(HelpWindow() && HelpWindow()->isVisible());
    HelpWindow()->hide();
  }

 private slots:
  void initTestCase() {
    QVERIFY(home_.isValid());
    QVERIFY(PinLook());
    oldDir_ = EnterTestFolder(home_.path(), home_.filePath("config"), Record);
  }

  void cleanupTestCase() { LeaveTestFolder(oldDir_); }

  void init() {
    Settings = TSettings{};
    g_messages.clear();
    App = AppWindows{};
  }

  void cleanup() {
    delete main_;
    main_ = nullptr;
    App = AppWindows{};
  }
};
