#include "windows/mens1reihe.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QTextOption>
#include <QToolTip>

#include "windows/appwindows.h"
#include "windows/formcommon.h"
#include "windows/helpviewer.h"
#include "windows/mens1main.h"

namespace {

constexpr int ItemHeight = 13;
constexpr int TextMargin = 2;

// Tab stops every 20 dialog units: a dialog unit is a quarter of the font's average
// letter width.
qreal DialogTabStops(const QFont& font) {
  const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  const qreal average = QFontMetricsF(font).horizontalAdvance(letters) / letters.size();
  return 20 * average / 4;
}

QTextOption LineOption(const QFont& font) {
  QTextOption option(Qt::AlignLeft | Qt::AlignVCenter);
  option.setWrapMode(QTextOption::NoWrap);
  option.setTabStopDistance(DialogTabStops(font));
  return option;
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

    const QTextOption textOption = LineOption(opt.font);
    const bool selected = opt.state & QStyle::State_Selected;
    painter->save();
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(QRectF(opt.rect.adjusted(TextMargin, 0, -TextMargin, 0)), text, textOption);
    painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(qMax(ItemHeight, QFontMetrics(option.font).height()));
    return size;
  }
};

}  // namespace

TFList::TFList(const QString& name, QWidget* parent) : TPlacedWindow(parent, Qt::Tool) {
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

  ListBox1->viewport()->installEventFilter(this);

  SetHelpContext(this, HelpContext::Series);
}

bool TFList::LineCut(int row) const {
  const QListWidgetItem* item = ListBox1->item(row);
  if (!item) return false;
  QTextLayout layout(item->text(), ListBox1->font());
  layout.setTextOption(LineOption(ListBox1->font()));
  layout.beginLayout();
  QTextLine line = layout.createLine();
  layout.endLayout();
  const QRect place = ListBox1->visualItemRect(item).intersected(ListBox1->viewport()->rect());
  return line.isValid() && line.naturalTextWidth() > place.width() - 2 * TextMargin;
}

QString TFList::TipText(int row) const {
  const QListWidgetItem* item = ListBox1->item(row);
  if (item && LineCut(row)) return item->text().simplified();
  return ListBox1->toolTip();
}

bool TFList::eventFilter(QObject* watched, QEvent* event) {
  // A line cut by the window's width gives its whole text (the unit's whole name) as tip.
  if (watched == ListBox1->viewport() && event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = ListBox1->indexAt(help->pos());
    if (index.isValid() && LineCut(index.row())) {
      QToolTip::showText(help->globalPos(), TipText(index.row()), ListBox1->viewport(),
                         ListBox1->visualRect(index));
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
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
