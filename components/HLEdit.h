#pragma once
// TEditHL: the single-line field behind every typed-in number of the program.
// The text stays as typed; it is read into the four typed values only when needed
// (the modified mark says when), and an unreadable text turns into "ungültig".

#include <QChar>
#include <QColor>
#include <QDate>
#include <QLineEdit>
#include <QString>
#include <QTime>

#include <cstdint>

class QEvent;
class QFocusEvent;
class QKeyEvent;

// The stored value of each type is its position; keep the order.
enum TEditTypes : uint8_t { etString, etInteger, etFloat, etDate, etTime, etFormula };

// The one word for an unusable value in a field.
inline const QString InvalidText = QStringLiteral("ung\u00FCltig");

// Dates and times as the program's date-time form: days since 30 December 1899,
// the fraction being the time of day.
double DateToDateTime(const QDate& date);
double TimeToDateTime(const QTime& time);
QDate DateTimeToDate(double value);  // invalid when value is not finite or out of range
QTime DateTimeToTime(double value);  // time of day of the fraction

class TEditHL : public QLineEdit {
  Q_OBJECT

 public:
  explicit TEditHL(QWidget* parent = nullptr);

  TEditTypes EditType() const { return editType_; }
  void SetEditType(TEditTypes type);  // reads the text at once

  QColor BGOnFocus() const { return bgOnFocus_; }
  void SetBGOnFocus(const QColor& color) { bgOnFocus_ = color; }
  QColor FGOnFocus() const { return fgOnFocus_; }
  void SetFGOnFocus(const QColor& color) { fgOnFocus_ = color; }

  // Getters read the text first (Validate). Setters store only their own value,
  // write the text only when the type matches, and never fire an event.
  long double ValueFloat();
  void SetValueFloat(long double value);
  // The value with a text of the caller's (more digits than the field's, or as typed),
  // remembered for Escape.
  void SetValueFloatText(long double value, const QString& text);
  int32_t ValueInteger();
  void SetValueInteger(int32_t value);
  double ValueDate();
  void SetValueDate(double value);
  double ValueTime();
  void SetValueTime(double value);

  // Held for the windows only; reading and writing use the system locale's formats.
  QString FormatDate() const { return formatDate_; }
  void SetFormatDate(const QString& format) { formatDate_ = format; }
  QString FormatTime() const { return formatTime_; }
  void SetFormatTime(const QString& format) { formatTime_ = format; }
  bool TimeSeconds() const { return timeSeconds_; }
  void SetTimeSeconds(bool on) { timeSeconds_ = on; }

  int32_t Digits() const { return digits_; }
  void SetDigits(int32_t digits) { digits_ = digits; }

  // The text as if typed: remembered for Escape and read at once.
  void AssignText(const QString& text);
  // Reads the text into the four values when the field is marked modified.
  // The mark is QLineEdit's modified flag: typing sets it, setText clears it.
  void Validate();
  // Leaves an entered field as a focus-out would (colours back, value read, OnExit), also
  // where no focus-out can come (no active window); nothing when it is not entered.
  void Leave();

  // What Escape puts back.
  QString RememberedText() const { return remembered_; }

 signals:
  // Fired when the focus moves onto the field within its window.
  void OnEnter(TEditHL* sender);
  // Fired when the focus moves away within its window, after the text has been read
  // (values and "ungültig" are already in place) and the colours put back.
  void OnExit(TEditHL* sender);
  // Fired for every character typed, after Escape and the decimal point are handled.
  // The handler may change key, or set it to a null QChar to swallow it. Connect it
  // directly (the default within the GUI thread); a queued connection cannot pass
  // the change back.
  void OnKeypress(TEditHL* sender, QChar& key);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void StoreAll(long double value);
  void SetProgramText(const QString& text, bool remember);
  void SetColors(const QColor& background, const QColor& foreground);

  TEditTypes editType_ = etString;
  QColor savedBackground_;
  QColor savedForeground_;
  QColor bgOnFocus_;
  QColor fgOnFocus_;
  bool timeSeconds_ = false;
  QString formatDate_;
  QString formatTime_;
  QString remembered_;
  int32_t digits_ = 2;
  long double valueFloat_ = 0;
  int32_t valueInteger_ = 0;
  double valueDate_ = 0;
  double valueTime_ = 0;
  bool entered_ = false;  // focus is on the field within its window
};
