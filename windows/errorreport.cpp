#include "windows/errorreport.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <new>

namespace {
MessageSink g_messageSink = nullptr;
ErrorSink g_errorSink = nullptr;
QuestionSink g_questionSink = nullptr;
int g_depth = 0;  // message boxes open
}  // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  // Exceptions must not cross Qt's event loop: each ends its own event and is shown.
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    ReportException(error);
  } catch (...) {
    ReportError(QStringLiteral("Unbekannter Fehler"));
  }
  return false;
}

void ShowMessage(MessageKind kind, const QString& caption, const QString& text) {
  if (kind == MessageKind::Error && g_errorSink) {
    g_errorSink(text);
    return;
  }
  if (g_messageSink) {
    g_messageSink(kind, caption, text);
    return;
  }
  // A failure raised again and again while a box is up (a timer, a repaint) would stack
  // boxes without end: one at a time.
  if (g_depth > 0) return;
  const QMessageBox::Icon icon = kind == MessageKind::Error     ? QMessageBox::Critical
                                 : kind == MessageKind::Warning ? QMessageBox::Warning
                                                                : QMessageBox::Information;
  ++g_depth;
  QMessageBox box(icon, caption.isEmpty() ? AppTitle : caption, text, QMessageBox::Ok);
  box.setObjectName(QStringLiteral("MensoldeMessage"));
  box.exec();
  --g_depth;
}

int AskQuestion(const QString& caption, const QString& text, const QStringList& buttons, int escape,
                int timeLimitMs) {
  if (g_questionSink) return g_questionSink(caption, text, buttons);
  // Over the window it is about, also where that covers the screen.
  QMessageBox box(QMessageBox::Question, caption.isEmpty() ? AppTitle : caption, text, QMessageBox::NoButton,
                  QApplication::activeWindow());
  box.setObjectName(QStringLiteral("MensoldeQuestion"));
  QList<QAbstractButton*> added;
  // The roles only place the buttons as the desktop is used to.
  for (int i = 0; i < buttons.size(); ++i)
    added << box.addButton(buttons[i], i == 0        ? QMessageBox::AcceptRole
                                       : i == escape ? QMessageBox::RejectRole
                                                     : QMessageBox::DestructiveRole);
  if (added.isEmpty()) return -1;
  box.setDefaultButton(static_cast<QPushButton*>(added.first()));
  if (escape >= 0 && escape < added.size()) box.setEscapeButton(added[escape]);
  bool late = false;
  if (timeLimitMs > 0)
    QTimer::singleShot(timeLimitMs, &box, [&box, &late] {
      late = true;
      box.done(QDialog::Rejected);
    });
  box.exec();
  if (late) return -1;
  const int chosen = added.indexOf(box.clickedButton());
  return chosen >= 0 ? chosen : escape;
}

void ReportError(const QString& text) { ShowMessage(MessageKind::Error, QStringLiteral("Fehler"), text); }

void ReportException(const std::exception& error) { ReportError(QString::fromUtf8(error.what())); }

void ReportCurrentException() { ReportError(CurrentExceptionText()); }

QString CurrentExceptionText() {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return QStringLiteral("Nicht genug Arbeitsspeicher.");
  } catch (const std::exception& error) {
    return QString::fromUtf8(error.what());
  } catch (...) {
    return QStringLiteral("Unbekannter Fehler");
  }
}

void SetMessageSink(MessageSink sink) { g_messageSink = sink; }
void SetErrorSink(ErrorSink sink) { g_errorSink = sink; }
void SetQuestionSink(QuestionSink sink) { g_questionSink = sink; }
