#include "measuring/mens1mass.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include "components/HLEdit.h"
#include "windows/appwindows.h"
#include "windows/helpviewer.h"
#include "windows/mens1main.h"

namespace {

const QColor Lime(0, 255, 0);

QLabel* MakeLabel(const QString& text, int left, int top, const QString& hint, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->move(left, top);
  label->setToolTip(hint);
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, PaleGreen);
  label->setPalette(p);
  label->adjustSize();
  return label;
}

TEditHL* MakeField(const QString& name, int left, int top, Real value, const QString& hint, QWidget* parent) {
  TEditHL* field = MakeTypedField(name, etFloat, QRect(left, top, 62, 21), hint, parent);
  field->SetValueFloat(value);
  return field;
}

// A value for the converter's input line; the input line writes it with its own decimals.
void ToInputLine(Real value) {
  if (App.FMain && App.FMain->InputLine) App.FMain->InputLine->SetValueFloat(value);
}

}  // namespace

TFMassStab::TFMassStab(QWidget* parent) : TForm(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("FMassStab"));
  setWindowTitle(QStringLiteral("Maßstab ermitteln"));
  setFixedSize(226, 146);

  const QString pixelHint = QStringLiteral("Bildschirmpunkte");
  // Creation order is the tab order.
  Pixel1 = MakeField(QStringLiteral("Pixel1"), 6, 6, 100,
                     QStringLiteral("bekannte Strecke (gemessen auf dem Bildschirm)"), this);
  MakeLabel(QStringLiteral("Pixel ="), 72, 9, pixelHint, this);
  Len1 = MakeField(QStringLiteral("Len1"), 122, 6, 1, QStringLiteral("bekannte Strecke (reale Länge)"), this);
  MakeLabel(QStringLiteral("cm"), 188, 9, QString(), this);
  Pixel2 = MakeField(QStringLiteral("Pixel2"), 6, 32, 100,
                     QStringLiteral("bemaßte Strecke (gemessen auf dem Bildschirm)"), this);
  MakeLabel(QStringLiteral("Pixel ="), 72, 35, pixelHint, this);
  Len2 = MakeField(QStringLiteral("Len2"), 122, 32, 1, QStringLiteral("bemaßte Strecke (angegebenes Maß)"), this);
  MakeLabel(QStringLiteral("units"), 188, 35, QString(), this);

  Frame = new QGroupBox(QStringLiteral("Maßstab"), this);
  Frame->setObjectName(QStringLiteral("Frame"));
  Frame->setGeometry(2, 58, 222, 52);
  QPalette framePalette = Frame->palette();
  framePalette.setColor(QPalette::WindowText, PaleGreen);
  Frame->setPalette(framePalette);
  MLen = MakeField(QStringLiteral("MLen"), 4, 22, 100, QStringLiteral("Vergleichswert (Standardlänge)"), Frame);
  MakeLabel(QStringLiteral("units ="), 70, 25, QString(), Frame);
  MResult = MakeField(QStringLiteral("MResult"), 120, 22, 0, QStringLiteral("Entsprechung (reale Länge)"), Frame);
  MakeLabel(QStringLiteral("cm"), 186, 25, QString(), Frame);
  QFont bold = MResult->font();
  bold.setBold(true);
  MResult->setFont(bold);
  QPalette result = MResult->palette();
  result.setColor(QPalette::Base, Grey);
  result.setColor(QPalette::Text, Lime);
  MResult->setPalette(result);
  MResult->SetBGOnFocus(Grey);
  MResult->SetFGOnFocus(Lime);

  BCalc = new QPushButton(QStringLiteral("&berechnen"), this);
  BCalc->setObjectName(QStringLiteral("BCalc"));
  BCalc->setGeometry(63, 117, 100, 24);
  connect(BCalc, &QPushButton::clicked, this, [this] { ReportedCalc(); });

  for (TEditHL* field : {Pixel1, Len1, Pixel2, Len2, MLen})
    connect(field, &TEditHL::OnExit, this, [this](TEditHL*) { ReportedCalc(); });
  connect(Len1, &QLineEdit::textChanged, this, [this] { Len1Change(); });

  if (App.FMain) SetBackground(App.FMain->Background());
  ReportedCalc();
  creating_ = false;

  SetHelpContext(this, HelpContext::ScaleFinder);
  InstallKeyPreview();  // Enter and Escape act before the fields see them
}

Real TFMassStab::ScaleResult(Real pixel1, Real len1, Real pixel2, Real len2, Real mLen) {
  if (pixel1 == 0 || len2 == 0) throw DivByZeroError("Gleitkommadivision durch Null");
  return ((pixel2 / pixel1) * len1 / len2) * mLen;
}

void TFMassStab::BCalcClick() {
  // Every field is read, so each unreadable one shows "ungültig".
  const Real pixel1 = Pixel1->ValueFloat();
  const Real len1 = Len1->ValueFloat();
  const Real pixel2 = Pixel2->ValueFloat();
  const Real len2 = Len2->ValueFloat();
  const Real mLen = MLen->ValueFloat();
  Real value = 0;
  try {
    value = ScaleResult(pixel1, len1, pixel2, len2, mLen);
  } catch (const DivByZeroError&) {
    MResult->SetValueFloat(0);
    throw;
  }
  MResult->SetValueFloat(value);
}

void TFMassStab::ReportedCalc() {
  Reported([this] { BCalcClick(); });
}

void TFMassStab::EditClick(TEditHL* field) { field->selectAll(); }

void TFMassStab::Len1Change() {
  if (creating_) return;
  // Read without marking: a text half typed ("-", "1 1/") must not turn into "ungültig"
  // under the user's fingers; it is simply not passed on yet.
  try {
    ToInputLine(MixedToFloat(Len1->text().trimmed().toStdString()));
  } catch (const std::exception&) {
  }
}

void TFMassStab::Len2Click() { ToInputLine(Len2->ValueFloat()); }

void TFMassStab::MResultClick() { ToInputLine(MResult->ValueFloat()); }

bool TFMassStab::FormKeyPress(QKeyEvent* event) {
  return EnterOrEscape(event, [this] { ReportedCalc(); }, [this] { hide(); });
}

bool TFMassStab::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
      if (FormKeyPress(static_cast<QKeyEvent*>(event))) return true;
      break;
    case QEvent::MouseButtonDblClick:
      if (watched == Len2 && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        Reported([this] { Len2Click(); });
      break;
    case QEvent::MouseButtonRelease: {
      if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) break;
      auto* field = qobject_cast<TEditHL*>(watched);
      if (!field) break;
      // A click ends with the release, after the press has placed the cursor.
      if (field == MResult)
        Reported([this] { MResultClick(); });
      else
        EditClick(field);
      break;
    }
    default:
      break;
  }
  return TForm::eventFilter(watched, event);
}

bool TFMassStab::event(QEvent* event) {
  if (event->type() == QEvent::KeyPress && FormKeyPress(static_cast<QKeyEvent*>(event))) return true;
  return TForm::event(event);
}
