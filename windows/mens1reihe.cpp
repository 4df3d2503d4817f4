#include "windows/mens1reihe.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextOption>

#include "windows/appwindows.h"
#include "windows/formcommon.h"
#include "windows/helpviewer.h"
#include "windows/mens1main.h"

namespace {

constexpr int ItemHeight = 13;

// Tab stops every 20 dialog units: a dialog unit is a quarter of the font's average
// letter width.
qreal DialogTabStops(const QFont& font) {
  const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  const qreal average = QFontMetricsF(font).horizontalAdvance(letters) / letters.size();
  return 20 * average / 4;
}

// Draws an item's text with the list's tab stops, so the tab-separated columns line up.
class TabStopDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QString text = opt.text;
    opt.text.clear();
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    QTextOption textOption(Qt::AlignLeft | Qt::AlignVCenter);
    textOption.setWrapMode(QTextOption::NoWrap);
    textOption.setTabStopDistance(DialogTabStops(opt.font));
    const bool selected = opt.state & QStyle::State_Selected;
    painter->save();
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(QRectF(opt.rect.adjusted(2, 0, -2, 0)), text, textOption);
    painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(qMax(ItemHeight, QFontMetrics(option.font).height()));
    return size;
  }
};

}  // namespace

TFList::TFList(const QString& name, QWidget* parent) : QWidget(parent, Qt::Tool) {
  setObjectName(name);
  setWindowTitle(QStringLiteral("Reihe"));
  // Outer size 219 by 218 at 216, 7 until a stored position replaces it.
  resize(211, 190);
  move(216, 7);
  QFont small = font();
  small.setPixelSize(11);  // rows of 13 pixels
  setFont(small);

  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  ListBox1->setItemDelegate(new TabStopDelegate(ListBox1));
  ListBox1->setUniformItemSizes(true);
  ListBox1->setToolTip(QStringLiteral("Änderungen bei \"Einstellungen\" vornehmen"));
  ListBox1->setGeometry(rect());

  SetHelpContext(this, HelpContext::Series);
}

void TFList::FillLines(const std::vector<std::string>& lines) {
  QStringList list;
  list.reserve(static_cast<qsizetype>(lines.size()));
  for (const std::string& line : lines) list.append(QString::fromStdString(line));
  FillLines(list);
}

void TFList::FillLines(const QStringList& lines) {
  ListBox1->setUpdatesEnabled(false);
  ListBox1->clear();
  ListBox1->addItems(lines);
  ListBox1->setUpdatesEnabled(true);
}

QStringList TFList::Lines() const {
  QStringList lines;
  for (int i = 0; i < ListBox1->count(); ++i) lines.append(ListBox1->item(i)->text());
  return lines;
}

qreal TFList::TabStopDistance() const { return DialogTabStops(ListBox1->font()); }

void TFList::FormClose() {
  if (App.FMain) App.FMain->SetToggleDown(Tag, false);
}

void TFList::closeEvent(QCloseEvent* event) {
  FormClose();
  event->accept();  // only hides: the window is kept for the whole run
}

void TFList::contextMenuEvent(QContextMenuEvent* event) { PopupHelpMenu(event->globalPos()); }

void TFList::resizeEvent(QResizeEvent*) { ListBox1->setGeometry(rect()); }
