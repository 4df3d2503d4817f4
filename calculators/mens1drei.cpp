#include "calculators/mens1drei.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include "calculators/engine/dreisatzengine.h"
#include "components/HLEdit.h"
#include "core/settings.h"
#include "windows/appwindows.h"
#include "windows/helpviewer.h"
#include "windows/mens1main.h"

namespace {

const QColor Navy(0, 0, 128);
const QColor Lime(0, 255, 0);

const QString ProportionHint = QStringLiteral("Proportionale Berechnung (A:B = X:C)");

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

TEditHL* MakeField(const QString& name, const QRect& place, const QString& hint, QWidget* parent) {
  TEditHL* field = MakeTypedField(name, etFloat, place, hint, parent);
  field->SetValueFloat(0);
  field->setText(QStringLiteral("0"));
  return field;
}

void SwapPlaces(QWidget* a, QWidget* b) {
  const QRect place = a->geometry();
  a->setGeometry(b->geometry());
  b->setGeometry(place);
}

}  // namespace

TFDreisatz::TFDreisatz(QWidget* parent) : TForm(parent, Qt::Tool) {
  setObjectName(QStringLiteral("FDreisatz"));
  setWindowTitle(QStringLiteral("Dreisatz"));
  setFixedSize(240, 78);

  Label2 = MakeLabel(QStringLiteral("A"), 2, 7, ProportionHint, this);
  Label3 = MakeLabel(QStringLiteral("B"), 2, 32, ProportionHint, this);
  Label1 = MakeLabel(QStringLiteral("="), 112, 16, ProportionHint, this);
  QFont big = Label1->font();
  big.setBold(true);
  big.setPointSizeF(big.pointSizeF() * 1.5);
  Label1->setFont(big);
  Label1->adjustSize();
  Label4 = MakeLabel(QStringLiteral("X"), 136, 7, ProportionHint, this);
  Label5 = MakeLabel(QStringLiteral("C"), 135, 32, ProportionHint, this);
  Label6 = MakeLabel(QStringLiteral("/"), 3, 59, QString(), this);
  QFont bold = Label6->font();
  bold.setBold(true);
  Label6->setFont(bold);
  Label6->adjustSize();

  LbRatio = new TClickLabel(QStringLiteral("0 %"), this);
  LbRatio->setObjectName(QStringLiteral("LbRatio"));
  LbRatio->setGeometry(18, 59, 120, 15);
  QPalette ratio = LbRatio->palette();
  ratio.setColor(QPalette::WindowText, PaleGreen);
  LbRatio->setPalette(ratio);
  connect(LbRatio, &TClickLabel::clicked, this, [this] { Reported([this] { LbRatioClick(); }); });

  // Creation order is the tab order: A, B, C, then the button; X is no tab stop.
  EdDr1 = MakeField(QStringLiteral("EdDr1"), QRect(14, 4, 88, 21), QStringLiteral("Zähler eingeben"), this);
  EdDr2 = MakeField(QStringLiteral("EdDr2"), QRect(14, 29, 88, 21), QStringLiteral("Nenner eingeben"), this);
  EdDrX = MakeField(QStringLiteral("EdDrX"), QRect(149, 4, 88, 21),
                    QStringLiteral("Ergebnis (Klick überträgt den Wert in das Eingabefeld)"), this);
  EdDr3 = MakeField(QStringLiteral("EdDr3"), QRect(149, 29, 88, 21),
                    QStringLiteral("Proportions-Faktor eingeben"), this);
  EdDrX->setReadOnly(true);
  EdDrX->setFocusPolicy(Qt::ClickFocus);
  QFont xFont = EdDrX->font();
  xFont.setBold(true);
  EdDrX->setFont(xFont);
  QPalette x = EdDrX->palette();
  x.setColor(QPalette::Base, Grey);
  x.setColor(QPalette::Text, Lime);
  EdDrX->setPalette(x);
  EdDrX->SetBGOnFocus(Grey);
  EdDrX->SetFGOnFocus(Navy);

  BUebernehmen = new QPushButton(QStringLiteral("&Invertieren"), this);
  BUebernehmen->setObjectName(QStringLiteral("BUebernehmen"));
  BUebernehmen->setGeometry(150, 55, 88, 20);
  BUebernehmen->setToolTip(QStringLiteral("X und C vertauschen"));
  SetNavyBold(BUebernehmen);
  connect(BUebernehmen, &QPushButton::clicked, this, [this] { Reported([this] { ToggleState(); }); });

  for (TEditHL* field : {EdDr1, EdDr2, EdDr3})
    connect(field, &TEditHL::OnExit, this, [this](TEditHL*) { Reported([this] { Calc(); }); });

  if (App.FMain) SetBackground(App.FMain->Background());
  DirectOrder = true;
  for (TEditHL* field : {EdDr1, EdDr2, EdDr3}) field->SetValueFloat(1);
  Calc();

  SetHelpContext(this, HelpContext::RuleOfThree);
  InstallKeyPreview();  // Enter and Escape act before the fields see them
}

void TFDreisatz::FormActivate() {
  for (TEditHL* field : {EdDr1, EdDr2, EdDrX, EdDr3}) field->SetDigits(Settings.StellenDreisatz);
}

void TFDreisatz::Calc() {
  // B is read first; A only where the formula needs it, so an unreadable A is marked
  // only then.
  const Real b = EdDr2->ValueFloat();
  const Real a = (b != 0 || !DirectOrder) ? EdDr1->ValueFloat() : 0;
  const Real c = EdDr3->ValueFloat();
  const DreisatzResult result = SolveDreisatz(a, b, c, DirectOrder, PercentDisplay);
  auto markInvalid = [](TEditHL* field) {
    field->setFocus();
    field->setText(InvalidText);
    field->selectAll();
  };
  if (result.BInvalid) markInvalid(EdDr2);
  if (result.AInvalid) markInvalid(EdDr1);
  if (result.XChanged) EdDrX->SetValueFloat(result.X);
  LbRatio->setText(QString::fromStdString(result.RatioText));
}

void TFDreisatz::ToggleState() {
  DirectOrder = !DirectOrder;
  SwapPlaces(EdDrX, EdDr3);
  SwapPlaces(Label4, Label5);
  Calc();
}

void TFDreisatz::LbRatioClick() {
  PercentDisplay = !PercentDisplay;
  Calc();
}

void TFDreisatz::EditClick(TEditHL* field) { field->selectAll(); }

void TFDreisatz::PanelClick() {
  Calc();
  if (App.FMain && App.FMain->InputLine) App.FMain->InputLine->SetValueFloat(EdDrX->ValueFloat());
}

void TFDreisatz::Image1Click() { PopupMainMenu(frameGeometry().topLeft()); }

bool TFDreisatz::FormKeyPress(QKeyEvent* event) {
  return EnterOrEscape(event, [this] { Reported([this] { Calc(); }); }, [this] { hide(); });
}

bool TFDreisatz::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
      if (FormKeyPress(static_cast<QKeyEvent*>(event))) return true;
      break;
    case QEvent::MouseButtonPress:
      afterDoubleClick_ = nullptr;  // a new click begins
      break;
    case QEvent::MouseButtonDblClick:
      if ((watched == EdDrX || watched == EdDr3) &&
          static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // The release that ends a double click is no click of its own.
        afterDoubleClick_ = watched;
        Reported([this] { ToggleState(); });
        return true;
      }
      break;
    case QEvent::MouseButtonRelease: {
      if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) break;
      auto* field = qobject_cast<TEditHL*>(watched);
      if (!field || (field != EdDr1 && field != EdDr2 && field != EdDr3 && field != EdDrX)) break;
      if (afterDoubleClick_ == watched) {
        afterDoubleClick_ = nullptr;
        break;
      }
      // A click ends with the release, after the press has placed the cursor.
      if (field == EdDrX)
        Reported([this] { PanelClick(); });
      else
        EditClick(field);
      break;
    }
    default:
      break;
  }
  return TForm::eventFilter(watched, event);
}

bool TFDreisatz::event(QEvent* event) {
  if (event->type() == QEvent::KeyPress && FormKeyPress(static_cast<QKeyEvent*>(event))) return true;
  if (event->type() == QEvent::WindowActivate) FormActivate();
  return TForm::event(event);
}
