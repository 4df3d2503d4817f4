#include "calculators/mens1Calc.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QToolButton>

#include "components/HLEdit.h"
#include "windows/appwindows.h"
#include "windows/glyphs.h"
#include "windows/helpviewer.h"
#include "windows/mens1app.h"
#include "windows/mens1main.h"

namespace {

const QColor Navy(0, 0, 128);
const QColor Lime(0, 255, 0);

const char* const TagProperty = "Tag";

// The operator pictures are drawn files; without them the button shows its symbol, not
// the generic placeholder of a missing glyph.
bool HaveGlyphFile(const QString& name) {
  const QString relative = QStringLiteral("glyphs/") + name + QStringLiteral(".png");
  for (const QString& base : {QDir::currentPath(), InstalledDataFolder()})
    if (!base.isEmpty() && QFileInfo::exists(QDir(base).filePath(relative))) return true;
  return false;
}

}  // namespace

TFCalc::TFCalc(QWidget* parent)
    : TForm(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("FCalc"));
  setWindowTitle(QStringLiteral("Rechner"));
  setFixedSize(151, 171);
  // The buttons never take the focus, so the window itself receives the keys.
  setFocusPolicy(Qt::StrongFocus);

  DisplayPanel = new TClickLabel(QString(), this);
  DisplayPanel->setObjectName(QStringLiteral("DisplayPanel"));
  DisplayPanel->setGeometry(2, 2, 147, 24);
  DisplayPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  DisplayPanel->setLineWidth(2);
  DisplayPanel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  DisplayPanel->setMargin(2);
  DisplayPanel->setAutoFillBackground(true);
  QPalette panel = DisplayPanel->palette();
  panel.setColor(QPalette::Window, Grey);
  panel.setColor(QPalette::WindowText, Lime);
  DisplayPanel->setPalette(panel);
  DisplayPanel->setToolTip(QStringLiteral("Ergebnis (Klick überträgt den Wert in das Eingabefeld)"));
  connect(DisplayPanel, &TClickLabel::clicked, this, [this] { Reported([this] { DisplayPanelClick(); }); });

  ClearButton = MakeButton(QStringLiteral("ClearButton"), QStringLiteral("C"), 'C', 2, 30);
  BackButton = MakeButton(QStringLiteral("BackButton"), QStringLiteral("<-"), 8, 38, 30);
  Percentbutton = MakeButton(QStringLiteral("Percentbutton"), QStringLiteral("%"), '%', 74, 30);
  DivideButton = MakeButton(QStringLiteral("DivideButton"), QStringLiteral("/"), '/', 114, 30);
  MultiplyButton = MakeButton(QStringLiteral("MultiplyButton"), QStringLiteral("*"), '*', 114, 58);
  MinusButton = MakeButton(QStringLiteral("MinusButton"), QStringLiteral("-"), '-', 114, 86);
  PlusButton = MakeButton(QStringLiteral("PlusButton"), QStringLiteral("+"), '+', 114, 114);
  EqualButton = MakeButton(QStringLiteral("EqualButton"), QStringLiteral("="), '=', 114, 142);
  Pointbutton = MakeButton(QStringLiteral("Pointbutton"), QStringLiteral("."), '.', 38, 142);
  NegativeButton = MakeButton(QStringLiteral("NegativeButton"), QStringLiteral("+/-"), '_', 74, 142);
  static const int digitPlace[10][2] = {{2, 142},  {2, 114},  {38, 114}, {74, 114}, {2, 86},
                                        {38, 86},  {74, 86},  {2, 58},   {38, 58},  {74, 58}};
  for (int d = 0; d < 10; ++d) {
    const QString digit = QString::number(d);
    DigitButton[d] = MakeButton(QStringLiteral("Button") + digit, digit, '0' + d, digitPlace[d][0], digitPlace[d][1]);
  }

  // Digits black, operators navy, clear and backspace lime; all bold.
  auto colour = [](QToolButton* button, const QColor& c) {
    QFont bold = button->font();
    bold.setBold(true);
    button->setFont(bold);
    QPalette p = button->palette();
    p.setColor(QPalette::ButtonText, c);
    button->setPalette(p);
  };
  for (QToolButton* b : DigitButton) colour(b, Qt::black);
  for (QToolButton* b : {Percentbutton, DivideButton, MultiplyButton, MinusButton, PlusButton, EqualButton,
                         Pointbutton, NegativeButton})
    colour(b, Navy);
  colour(ClearButton, Lime);
  colour(BackButton, Lime);

  static const struct {
    QToolButton* TFCalc::*button;
    const char* glyph;
  } pictures[] = {{&TFCalc::PlusButton, "taste-plus"},
                  {&TFCalc::MinusButton, "taste-minus"},
                  {&TFCalc::MultiplyButton, "taste-mal"},
                  {&TFCalc::DivideButton, "taste-durch"},
                  {&TFCalc::EqualButton, "taste-gleich"}};
  for (const auto& picture : pictures) {
    QToolButton* button = this->*picture.button;
    const QString name = QString::fromLatin1(picture.glyph);
    if (!HaveGlyphFile(name)) continue;
    button->setIcon(Glyph(name));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
  }

  for (QToolButton* b : DigitButton)
    connect(b, &QToolButton::clicked, this, [this, b] { Reported([this, b] { NumberButtonClick(b); }); });
  for (QToolButton* b : {Percentbutton, DivideButton, MultiplyButton, MinusButton, PlusButton, EqualButton})
    connect(b, &QToolButton::clicked, this, [this, b] { Reported([this, b] { DoCalc(b); }); });
  connect(ClearButton, &QToolButton::clicked, this, [this] { ClearButtonClick(); });
  connect(BackButton, &QToolButton::clicked, this, [this] { BackButtonClick(); });
  connect(Pointbutton, &QToolButton::clicked, this, [this] { PointButtonClick(); });
  connect(NegativeButton, &QToolButton::clicked, this, [this] { NegativeButtonClick(); });

  PopupMenu = new QMenu(this);
  StayOnTopMenuItem = PopupMenu->addAction(QStringLiteral("&Stay on top"));
  StayOnTopMenuItem->setCheckable(true);
  StayOnTopMenuItem->setChecked(false);
  HideMenuItem = PopupMenu->addAction(QStringLiteral("&Hide"));
  // The handler flips the check mark itself: undo the action's own toggling first.
  connect(StayOnTopMenuItem, &QAction::triggered, this, [this] {
    StayOnTopMenuItem->setChecked(!StayOnTopMenuItem->isChecked());
    StayOnTopMenuItemClick();
  });
  connect(HideMenuItem, &QAction::triggered, this, [this] { HideMenuItemClick(); });

  if (App.FMain) SetBackground(App.FMain->Background());
  Pointbutton->setText(QStringLiteral("."));
  engine_.ErrorText = "Error";
  ClearButtonClick();

  SetHelpContext(this, HelpContext::Calculator);
  InstallKeyPreview();
}

QToolButton* TFCalc::MakeButton(const QString& name, const QString& caption, int tag, int left, int top) {
  auto* button = new QToolButton(this);
  button->setObjectName(name);
  button->setText(caption);
  button->setGeometry(left, top, 35, 28);
  button->setFocusPolicy(Qt::NoFocus);
  button->setProperty(TagProperty, tag);
  return button;
}

QString TFCalc::PanelText() const { return QString::fromStdString(engine_.PanelText()); }

void TFCalc::ShowDisplay() { DisplayPanel->setText(PanelText()); }

void TFCalc::SetValue(Real value) {
  engine_.SetValue(value);
  ShowDisplay();
}

void TFCalc::ClearButtonClick() {
  engine_.Clear();
  ShowDisplay();
}

void TFCalc::BackButtonClick() {
  engine_.Back();
  ShowDisplay();
}

void TFCalc::NumberButtonClick(QToolButton* sender) {
  const QString name = sender->objectName();
  if (name.isEmpty() || !name.back().isDigit()) return;
  engine_.Digit(static_cast<char>(name.back().toLatin1()));
  ShowDisplay();
}

void TFCalc::PointButtonClick() {
  engine_.Point();
  ShowDisplay();
}

void TFCalc::NegativeButtonClick() {
  engine_.Negative();
  ShowDisplay();
}

void TFCalc::DoCalc(QToolButton* sender) {
  engine_.Operator(static_cast<char>(sender->property(TagProperty).toInt()));
  ShowDisplay();
}

void TFCalc::DisplayPanelClick() {
  if (!App.FMain || !App.FMain->InputLine) return;
  App.FMain->InputLine->AssignText(QString::fromStdString(engine_.DisplayText()));
  App.FMain->Recalc();
}

void TFCalc::StayOnTopMenuItemClick() {
  StayOnTopMenuItem->setChecked(!StayOnTopMenuItem->isChecked());
  const bool visible = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, StayOnTopMenuItem->isChecked());
  // Changing the flags hides the window; it stays where it was.
  if (visible) show();
}

void TFCalc::HideMenuItemClick() { close(); }

bool TFCalc::FormKeyDown(QKeyEvent* event) {
  if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      Reported([this] { DoCalc(EqualButton); });
      return true;
    case Qt::Key_Backspace:
      BackButtonClick();
      return true;
    default:
      break;
  }
  const QString text = event->text();
  if (text.size() != 1) return false;
  const QChar key = text.front().toUpper();
  if (key.isDigit() && key.unicode() < 128) {
    NumberButtonClick(DigitButton[key.digitValue()]);
    return true;
  }
  for (QToolButton* b : {Percentbutton, DivideButton, MultiplyButton, MinusButton, PlusButton, EqualButton})
    if (key.unicode() == b->property(TagProperty).toInt()) {
      Reported([this, b] { DoCalc(b); });
      return true;
    }
  switch (key.unicode()) {
    case '.': PointButtonClick(); return true;
    case 'C': ClearButtonClick(); return true;
    case 8: BackButtonClick(); return true;
    case '_': NegativeButtonClick(); return true;
    default: return false;
  }
}

bool TFCalc::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && FormKeyDown(static_cast<QKeyEvent*>(event))) return true;
  return TForm::eventFilter(watched, event);
}

bool TFCalc::event(QEvent* event) {
  if (event->type() == QEvent::KeyPress && FormKeyDown(static_cast<QKeyEvent*>(event))) return true;
  return TForm::event(event);
}

void TFCalc::contextMenuEvent(QContextMenuEvent* event) { PopupMenu->popup(event->globalPos()); }

void TFCalc::mousePressEvent(QMouseEvent* event) { QWidget::mousePressEvent(event); }
