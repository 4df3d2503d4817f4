/*
 * Implements the typed-in field: the text stays as typed, and Validate reads it, by edit type,
 * into one value that fills the float, integer, date and time slots, but only while QLineEdit's
 * modified mark is set. Getters call Validate first; setters clear the mark so their stored value
 * is not overwritten by a later read. Key presses pass through the decimal-point mapping, Escape
 * handling and OnKeypress before QLineEdit sees them. Focus-in swaps to the focus colours and
 * fires OnEnter. Leaving restores the colours, reads the text and then fires OnExit.
 */
#include "components/HLEdit.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QPalette>
#include <QStringList>

#include <cfloat>
#include <cmath>
#include <exception>
#include <string>

#include "core/numtext.h"

namespace {

// Day 0 of the date-time form; the next day counts as 1, earlier days are negative.
const QDate kDateTimeEpoch(1899, 12, 30);
constexpr double kMsecsPerDay = 86400000.0;
// Beyond this many days no calendar date is shown (about 27,000 years either way).
constexpr double kMaxDays = 1e7;

// Every code point up to the space counts, NUL and tab included; other Unicode spaces above 0x20
// stay in the text.
bool IsBlankOrControl(QChar c) { return c.unicode() <= 0x20; }

QString TrimBlanksAndControls(const QString& text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && IsBlankOrControl(text[begin])) ++begin;
  while (end > begin && IsBlankOrControl(text[end - 1])) --end;
  return text.mid(begin, end - begin);
}

// Every reading failure of the reader counts as unreadable text, a zero denominator
// included: the field shows "ungültig" and goes on with 0.
bool ReadNumber(const QString& text, long double& value) {
  // value is written only on success; only exceptions derived from std::exception are caught here.
  try {
    value = MixedToFloat(TrimBlanksAndControls(text).toStdString());
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Qt reads "yy" as 19yy; users of a two-digit year mean the century around today.
QDate NearestCentury(const QDate& date) {
  const int base = QDate::currentDate().year() - 50;
  // The double modulo keeps the offset in 0..99 although C++ % can be negative, so the year lands
  // in base..base+99 with the same last two digits: with base 1980, a parsed 1925 gives 1980 +
  // ((25 - 1980) % 100 + 100) % 100 = 1980 + 45 = 2025.
  const int year = base + (((date.year() % 100) - base) % 100 + 100) % 100;
  // A 29 February moved to a non-leap year is invalid here, and so falls through to the four-digit
  // retry below.
  return QDate(year, date.month(), date.day());
}

bool ReadDate(const QString& text, long double& value) {
  const QLocale locale = QLocale::system();
  QString format = locale.dateFormat(QLocale::ShortFormat);
  QDate date;
  // With a four-digit year in the format, the parse is taken as it is, with no century shift.
  if (format.contains(QLatin1String("yyyy"))) {
    date = locale.toDate(text, format);
  } else {
    date = locale.toDate(text, format);
    if (date.isValid()) date = NearestCentury(date);
    if (!date.isValid() && format.contains(QLatin1String("yy")))
      date = locale.toDate(text, format.replace(QLatin1String("yy"), QLatin1String("yyyy")));
  }
  if (!date.isValid()) return false;
  value = DateToDateTime(date);
  return true;
}

// The locale's long time form without the time zone, which a time of day does not have.
QString LongTimeFormat(const QLocale& locale) {
  const QString format = locale.timeFormat(QLocale::LongFormat);
  QString result;
  bool quoted = false;
  for (QChar c : format) {
    // Quote marks are kept in the result, so quoted literal text, any 't' in it included,
    // survives.
    if (c == QLatin1Char('\'')) quoted = !quoted;
    if (!quoted && c == QLatin1Char('t')) continue;
    result += c;
  }
  // Removes the blank a dropped zone letter leaves at the end.
  return result.trimmed();
}

bool ReadTime(const QString& text, long double& value) {
  const QLocale locale = QLocale::system();
  const QString shortFormat = locale.timeFormat(QLocale::ShortFormat);
  QString separator = QStringLiteral(":");
  // The separator is the first non-letter after an h or H: "HH.mm" skips the first H, whose
  // neighbour is a letter, and yields '.'. Without such a character it stays ':'.
  for (qsizetype i = 0; i + 1 < shortFormat.size(); ++i) {
    if ((shortFormat[i] == QLatin1Char('h') || shortFormat[i] == QLatin1Char('H')) &&
        !shortFormat[i + 1].isLetter()) {
      separator = shortFormat[i + 1];
      break;
    }
  }
  // Hours alone, with minutes or with seconds; in 24-hour form or with the day-half marker.
  const QStringList formats = {
      shortFormat,
      LongTimeFormat(locale),
      QStringLiteral("H"),
      QStringLiteral("H") + separator + QStringLiteral("m"),
      QStringLiteral("H") + separator + QStringLiteral("m") + separator + QStringLiteral("s"),
      QStringLiteral("h AP"),
      QStringLiteral("h") + separator + QStringLiteral("m AP"),
      QStringLiteral("h") + separator + QStringLiteral("m") + separator + QStringLiteral("s AP"),
  };
  // The first format that parses wins, so the locale's own forms are tried before the bare ones.
  for (const QString& format : formats) {
    const QTime time = locale.toTime(text, format);
    if (time.isValid()) {
      value = TimeToDateTime(time);
      return true;
    }
  }
  return false;
}

// A value of 2^31 or more has no 32-bit integer: it saturates, so its sign and
// "very large" survive; not-a-number gives 0.
int32_t TruncToInt32(long double value) {
  if (std::isnan(value)) return 0;
  const long double t = std::trunc(value);
  // Truncation is toward zero: -2.7 gives -2, 3e9 gives INT32_MAX.
  if (t >= 2147483647.0L) return INT32_MAX;
  if (t <= -2147483648.0L) return INT32_MIN;
  return static_cast<int32_t>(t);
}

double ToDouble(long double value) {
  // Finite long doubles beyond double range become signed infinity; NaN and infinities go through
  // the plain cast.
  if (std::isfinite(value) && std::fabs(value) > static_cast<long double>(DBL_MAX))
    return std::copysign(HUGE_VAL, static_cast<double>(value < 0 ? -1 : 1));
  return static_cast<double>(value);
}

// Used where the character typed is replaced, so QLineEdit sees a consistent event.
Qt::Key KeyFor(QChar c) {
  switch (c.unicode()) {
    case 8: return Qt::Key_Backspace;
    case 9: return Qt::Key_Tab;
    case 13: return Qt::Key_Return;
    case 27: return Qt::Key_Escape;
    default: break;
  }
  // For Latin letters and digits the upper-case code equals the Qt::Key value.
  if (c.isPrint()) return static_cast<Qt::Key>(c.toUpper().unicode());
  return Qt::Key_unknown;
}

}  // namespace

double DateToDateTime(const QDate& date) {
  return static_cast<double>(kDateTimeEpoch.daysTo(date));
}

double TimeToDateTime(const QTime& time) {
  // 06:00 gives 21600000 / 86400000 = 0.25.
  return time.msecsSinceStartOfDay() / kMsecsPerDay;
}

QDate DateTimeToDate(double value) {
  // An out-of-range value gives an invalid date, which SetValueDate shows as "ungültig".
  if (!std::isfinite(value) || std::fabs(value) > kMaxDays) return QDate();
  return kDateTimeEpoch.addDays(static_cast<qint64>(std::trunc(value)));
}

QTime DateTimeToTime(double value) {
  if (!std::isfinite(value)) return QTime();
  // The fraction is taken as a magnitude, so -1.25 gives 0.25, that is 06:00.
  const double fraction = std::fabs(value - std::trunc(value));
  long long msecs = std::llround(fraction * kMsecsPerDay);
  // A fraction that rounds up to a whole day, such as 0.9999999999, would be 24:00 and wraps to
  // midnight.
  if (msecs >= static_cast<long long>(kMsecsPerDay)) msecs = 0;
  return QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecs));
}

TEditHL::TEditHL(QWidget* parent) : QLineEdit(parent) {
  // Saved and focus colours start equal, so focusing changes nothing until SetBGOnFocus or
  // SetFGOnFocus is called.
  bgOnFocus_ = savedBackground_ = palette().color(QPalette::Base);
  fgOnFocus_ = savedForeground_ = palette().color(QPalette::Text);
  const QLocale locale = QLocale::system();
  formatDate_ = locale.dateFormat(QLocale::ShortFormat);
  formatTime_ = locale.timeFormat(QLocale::ShortFormat);
  setText(QString());
  // setText clears the mark; setting it again makes Validate run and store 0 for the string type.
  setModified(true);
  Validate();
}

void TEditHL::SetEditType(TEditTypes type) {
  editType_ = type;
  // Gives Validate a number to read instead of the empty text.
  if (type != etString && text().isEmpty()) setText(QStringLiteral("0"));
  setModified(true);
  Validate();
}

long double TEditHL::ValueFloat() {
  Validate();
  return valueFloat_;
}

int32_t TEditHL::ValueInteger() {
  Validate();
  return valueInteger_;
}

double TEditHL::ValueDate() {
  Validate();
  return valueDate_;
}

double TEditHL::ValueTime() {
  Validate();
  return valueTime_;
}

void TEditHL::SetValueFloat(long double value) {
  valueFloat_ = value;
  if (editType_ == etFloat) SetProgramText(QString::fromStdString(FixedText(value, digits_)), true);
  // Without clearing the mark, a getter could reread the rounded display text over the exact
  // value.
  setModified(false);
}

void TEditHL::SetValueFloatText(long double value, const QString& text) {
  valueFloat_ = value;
  if (editType_ == etFloat) SetProgramText(text, true);
  setModified(false);
}

void TEditHL::SetValueInteger(int32_t value) {
  valueInteger_ = value;
  if (editType_ == etInteger) SetProgramText(QString::number(value), true);
  setModified(false);
}

void TEditHL::SetValueDate(double value) {
  valueDate_ = value;
  if (editType_ == etDate) {
    const QDate date = DateTimeToDate(value);
    // QLocale's short date form is used, not formatDate_.
    SetProgramText(date.isValid() ? QLocale::system().toString(date, QLocale::ShortFormat)
                                  : InvalidText,
                   true);
  }
  setModified(false);
}

void TEditHL::SetValueTime(double value) {
  valueTime_ = value;
  if (editType_ == etTime) {
    const QTime time = DateTimeToTime(value);
    const QLocale locale = QLocale::system();
    SetProgramText(time.isValid() ? locale.toString(time, LongTimeFormat(locale)) : InvalidText,
                   true);
  }
  setModified(false);
}

void TEditHL::AssignText(const QString& text) {
  SetProgramText(text, true);
  // Marked so the Validate below reads it now.
  setModified(true);
  Validate();
}

void TEditHL::Validate() {
  if (!isModified()) return;
  // The mark is cleared before reading, so a field that stays unreadable is not read again on
  // every getter call.
  setModified(false);
  long double value = 0;
  bool readable = true;
  switch (editType_) {
    case etInteger:
    case etFloat: readable = ReadNumber(text(), value); break;
    case etDate: readable = ReadDate(text(), value); break;
    case etTime: readable = ReadTime(text(), value); break;
    // No reading for these types: the value is 0.
    case etString:
    case etFormula: break;
  }
  if (!readable) {
    setText(InvalidText);  // clears the mark: "ungültig" is not read again until the user types
    // Selected so the next keystroke replaces "ungültig".
    selectAll();
    value = 0;
  }
  StoreAll(value);
  update();
}

void TEditHL::StoreAll(long double value) {
  valueFloat_ = value;
  // Date and time get the same double; their slot type differs only in meaning.
  valueDate_ = valueTime_ = ToDouble(value);
  valueInteger_ = TruncToInt32(value);
}

void TEditHL::SetProgramText(const QString& text, bool remember) {
  setText(text);
  // Escape passes false, so putting the text back does not change what Escape restores.
  if (remember) remembered_ = text;
}

void TEditHL::SetColors(const QColor& background, const QColor& foreground) {
  QPalette p = palette();
  p.setColor(QPalette::Base, background);
  p.setColor(QPalette::Text, foreground);
  setPalette(p);
  update();
}

void TEditHL::keyPressEvent(QKeyEvent* event) {
  QString typed = event->text();
  // Makes an Escape that carries no text go through the loop and OnKeypress like a typed one.
  if (typed.isEmpty() && event->key() == Qt::Key_Escape) typed = QChar(27);
  if (typed.isEmpty()) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  QString passed;
  bool changed = false;
  for (QChar c : typed) {
    const QChar original = c;
    if (c.unicode() == 27) {
      // The Escape character itself still goes to the handler and, if unchanged, on to QLineEdit.
      SetProgramText(remembered_, false);
      selectAll();
    } else if (editType_ == etFloat && (c == QLatin1Char(',') || c == QLatin1Char('.'))) {
      // A typed '.' stays the same and does not count as a change; only ',' does.
      c = QLatin1Char('.');
    }
    emit OnKeypress(this, c);
    if (c != original) changed = true;
    // A null QChar from the handler swallows the character.
    if (!c.isNull()) passed += c;
  }
  // Unchanged keys, Escape and Enter included, take QLineEdit's usual way: what it does
  // not use goes on to the parent window.
  if (!changed) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  if (passed.isEmpty()) {
    event->accept();
    return;
  }
  // The key code follows the first character left, and the count is the number of characters
  // passed.
  QKeyEvent replaced(event->type(), KeyFor(passed[0]), event->modifiers(), passed,
                     event->isAutoRepeat(), static_cast<quint16>(passed.size()));
  QLineEdit::keyPressEvent(&replaced);
  // Passes QLineEdit's acceptance back, so a key it ignores still reaches the parent.
  event->setAccepted(replaced.isAccepted());
}

// Entering and leaving are about the focus within the field's window, as the windows
// recalculate on leaving: switching to another window or opening a popup menu leaves
// the field entered.
void TEditHL::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  // Stops a second focus-in, such as on returning to the window, from saving the focus colours as
  // the originals.
  if (entered_) return;
  entered_ = true;
  savedBackground_ = palette().color(QPalette::Base);
  savedForeground_ = palette().color(QPalette::Text);
  SetColors(bgOnFocus_, fgOnFocus_);
  emit OnEnter(this);
}

void TEditHL::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // A window switch or a popup leaves the field entered, so no recalculation runs.
  if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
    return;
  Leave();
}

bool TEditHL::event(QEvent* event) {
  // The focus may have moved on while the window was inactive, without a focus-out.
  if (event->type() == QEvent::WindowActivate && entered_ && window()->focusWidget() != this)
    Leave();
  return QLineEdit::event(event);
}

void TEditHL::Leave() {
  // Leaving twice does nothing, so the window-activation path and focus-out cannot both fire
  // OnExit.
  if (!entered_) return;
  entered_ = false;
  SetColors(savedBackground_, savedForeground_);
  // The text is read before OnExit, so handlers see the new values and any "ungültig".
  Validate();
  emit OnExit(this);
}
