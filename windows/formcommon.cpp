#include "windows/formcommon.h"

#include <QContextMenuEvent>
#include <QFrame>
#include <QMouseEvent>
#include <QPainter>

#include "windows/appwindows.h"
#include "windows/mens1main.h"

TForm::TForm(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {}

void TForm::SetBackground(const QPixmap& picture) {
  background_ = picture;
  update();
}

void TForm::InstallKeyPreview() {
  for (QWidget* child : findChildren<QWidget*>())
    if (child->window() == this) child->installEventFilter(this);
}

void TForm::paintEvent(QPaintEvent*) {
  if (background_.isNull()) return;
  QPainter painter(this);
  painter.drawPixmap(rect(), background_);
}

void TForm::mousePressEvent(QMouseEvent* event) {
  // Presses that labels and pages leave unhandled arrive here too: only the free area counts.
  if (event->button() == Qt::LeftButton && !childAt(event->position().toPoint()))
    PopupMainMenu(isWindow() ? frameGeometry().topLeft() : mapToGlobal(QPoint(0, 0)));
}

void TForm::contextMenuEvent(QContextMenuEvent* event) { PopupHelpMenu(event->globalPos()); }

void PopupMainMenu(const QPoint& globalPos) {
  if (App.FMain) App.FMain->PopupMain(globalPos);
}

void PopupHelpMenu(const QPoint& globalPos) {
  if (App.FMain) App.FMain->PopupHelp(globalPos);
}

void ShowWindow(QWidget* window) {
  if (!window) return;
  if (window->isMinimized()) window->showNormal();
  window->show();
  window->raise();
  window->activateWindow();
}

void ReturnToMainWindow(QWidget* dialog) {
  dialog->hide();
  if (App.FMain && App.FMain->isVisible()) App.FMain->activateWindow();
}

TEditHL* MakeTypedField(const QString& name, TEditTypes type, const QRect& place, const QString& hint,
                        QWidget* parent) {
  auto* field = new TEditHL(parent);
  field->setObjectName(name);
  field->setGeometry(place);
  field->SetEditType(type);
  field->SetDigits(2);
  field->SetFormatDate(QStringLiteral("dd.MM.yy"));
  field->SetFormatTime(QStringLiteral("hh:mm"));
  field->SetTimeSeconds(false);
  field->setToolTip(hint);
  return field;
}

QFrame* MakeBevel(const QRect& place, QWidget* parent) {
  auto* bevel = new QFrame(parent);
  bevel->setGeometry(place);
  bevel->setFrameShape(QFrame::Panel);
  bevel->setFrameShadow(QFrame::Sunken);
  return bevel;
}

void SetNavyBold(QWidget* button) {
  QFont bold = button->font();
  bold.setBold(true);
  button->setFont(bold);
  QPalette navy = button->palette();
  navy.setColor(QPalette::ButtonText, QColor(0, 0, 128));
  button->setPalette(navy);
}
