#pragma once
// The general error report: an exception thrown by any event handler ends that event and
// is shown in a message box with its text; the program goes on.

#include <QApplication>
#include <QString>
#include <QStringList>
#include <exception>

class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

// The program's title, also the caption of message boxes without one of their own.
inline const QString AppTitle = QStringLiteral("Mensolde 1.0");

// Shows the text in the message box of the general error report (caption "Fehler").
void ReportError(const QString& text);
// The same for a caught exception. Used where a failure must not end the surrounding
// work (e.g. a missing picture at start-up).
void ReportException(const std::exception& error);
void ReportCurrentException();  // call inside a catch block
// The text such a report shows for the exception being handled; inside a catch block only.
QString CurrentExceptionText();

// Every other fixed message box of the program goes through here as well.
enum class MessageKind { Information, Warning, Error };
void ShowMessage(MessageKind kind, const QString& caption, const QString& text);

// A question: the buttons in this order, the first the default (Enter); Esc or closing the box
// chooses the button `escape`. Answers the index of the button chosen; with a time limit, -1
// when nobody answered within it (the box then goes away).
int AskQuestion(const QString& caption, const QString& text, const QStringList& buttons, int escape,
                int timeLimitMs = 0);

// Tests replace the message boxes by a recorder; nullptr restores the boxes.
using MessageSink = void (*)(MessageKind kind, const QString& caption, const QString& text);
void SetMessageSink(MessageSink sink);
// The same for the general error report alone (the text only).
using ErrorSink = void (*)(const QString& text);
void SetErrorSink(ErrorSink sink);
// The same for the questions: the sink answers the index of a button.
using QuestionSink = int (*)(const QString& caption, const QString& text, const QStringList& buttons);
void SetQuestionSink(QuestionSink sink);
