#include "windows/mens1tree.h"

#include <QContextMenuEvent>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>
#include <QShowEvent>

#include "windows/appwindows.h"
#include "windows/errorreport.h"
#include "windows/formcommon.h"
#include "windows/helpviewer.h"
#include "windows/mens1main.h"

namespace {

void CollapseWithChildren(QTreeWidgetItem* item) {
  if (!item) return;
  for (int i = 0; i < item->childCount(); ++i) CollapseWithChildren(item->child(i));
  item->setExpanded(false);
}

}  // namespace

void TUnitsView::mousePressEvent(QMouseEvent* event) {
  const Qt::MouseButton button = event->button();
  const QPoint pos = event->position().toPoint();
  // The entry is taken before anything moves: selecting it folds the category left behind,
  // and the rows below that one move up under the pointer. The right button opens the menu
  // in place, and a press on the empty area keeps the selection shown.
  QTreeWidgetItem* item = itemAt(pos);
  if (button == Qt::LeftButton) {
    setFocus(Qt::MouseFocusReason);
    if (item) setCurrentItem(item);
  }
  if (OnMouseDown) OnMouseDown(button, pos, item);
  event->accept();
}

void TUnitsView::mouseMoveEvent(QMouseEvent* event) {
  // Dragging with a button held does not move the selection; only presses do.
  if (event->buttons() == Qt::NoButton) QTreeWidget::mouseMoveEvent(event);
}

void TUnitsView::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

void TUnitsView::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a double click: a category opens and closes on it like on any
  // press; a unit opens or closes its value entries, as the tree's own means do.
  if (event->button() != Qt::LeftButton) return;
  mousePressEvent(event);
  QTreeWidgetItem* item = currentItem();
  if (item && item == itemAt(event->position().toPoint()) && TFTree::LevelOf(item) == 1)
    item->setExpanded(!item->isExpanded());
}

TFTree::TFTree(QWidget* parent, const std::string& catalogueFile, const QString& picturesFile)
    : QWidget(parent, Qt::Tool) {
  setObjectName(QStringLiteral("FTree"));
  setWindowTitle(QStringLiteral("Einheit wählen"));
  resize(259, 215);  // outer size 267 by 243

  Units = new TUnitsView(this);
  Units->setObjectName(QStringLiteral("Units"));
  Units->setGeometry(-2, -1, 261, 194);
  Units->setHeaderHidden(true);
  Units->setColumnCount(1);
  Units->setRootIsDecorated(false);
  Units->setIndentation(19);
  Units->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Units->setSelectionMode(QAbstractItemView::SingleSelection);
  Units->setIconSize(QSize(16, 16));
  // The selection stays visible while another window has the focus.
  QPalette palette = Units->palette();
  palette.setColor(QPalette::Inactive, QPalette::Highlight,
                   palette.color(QPalette::Active, QPalette::Highlight));
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   palette.color(QPalette::Active, QPalette::HighlightedText));
  Units->setPalette(palette);
  Units->OnMouseDown = [this](Qt::MouseButton button, const QPoint& pos, QTreeWidgetItem* item) {
    UnitsMouseDown(button, pos, item);
  };

  OKBtn = new QPushButton(QStringLiteral("O&K"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setGeometry(0, 194, 100, 20);
  AbbrBtn = new QPushButton(QStringLiteral("&Abbruch"), this);
  AbbrBtn->setObjectName(QStringLiteral("AbbrBtn"));
  AbbrBtn->setGeometry(159, 193, 100, 21);
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(AbbrBtn, &QPushButton::clicked, this, [this] { AbbrBtnClick(); });

  // FormCreate
  LoadCatalogue(catalogue_, catalogueFile);
  LoadPictures(picturesFile);
  FillTree();
  connect(Units, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* next, QTreeWidgetItem* current) { UnitsChanging(current, next); });
  SelectIndex(0);

  SetHelpContext(this, HelpContext::Chooser);
}

void TFTree::LoadPictures(const QString& file) {
  pictures_.clear();
  QImage strip;
  if (!strip.load(file) || strip.width() < 16 || strip.height() < 16) {
    ReportError(QStringLiteral("Die Bilddatei \"%1\" kann nicht gelesen werden.").arg(file));
    return;
  }
  const QPixmap all = QPixmap::fromImage(strip.convertToFormat(QImage::Format_RGB32));
  for (int x = 0; x + 16 <= strip.width(); x += 16) {
    QPixmap picture = all.copy(x, 0, 16, 16);
    picture.setMask(picture.createMaskFromColor(QColor(128, 0, 128), Qt::MaskInColor));
    pictures_.push_back(picture);
  }
}

void TFTree::FillTree() {
  const auto& entries = catalogue_.Entries();
  auto icon = [this](int normal, int selected) {
    QIcon result;
    if (normal >= 0 && normal < static_cast<int>(pictures_.size()))
      result.addPixmap(pictures_[normal], QIcon::Normal);
    if (selected >= 0 && selected < static_cast<int>(pictures_.size()))
      result.addPixmap(pictures_[selected], QIcon::Selected);
    return result;
  };
  items_.assign(entries.size(), nullptr);
  QList<QTreeWidgetItem*> topLevel;
  // Children are attached before the top-level items go into the view: one insertion.
  for (size_t i = 0; i < entries.size(); ++i) {
    const CatalogueEntry& entry = entries[i];
    auto* item = entry.Parent >= 0 ? new QTreeWidgetItem(items_[entry.Parent]) : new QTreeWidgetItem();
    if (entry.Parent < 0) topLevel.append(item);
    item->setText(0, QString::fromStdString(entry.Text));
    item->setData(0, IndexRole, static_cast<int>(i));
    item->setIcon(0, icon(entry.Picture, entry.SelectedPicture));
    items_[i] = item;
  }
  Units->insertTopLevelItems(0, topLevel);
}

QTreeWidgetItem* TFTree::ItemAt(int index) const {
  if (index < 0 || index >= static_cast<int>(items_.size())) return nullptr;
  return items_[index];
}

int TFTree::IndexOf(const QTreeWidgetItem* item) {
  if (!item) return -1;
  bool ok = false;
  const int index = item->data(0, IndexRole).toInt(&ok);
  return ok ? index : -1;
}

int TFTree::LevelOf(const QTreeWidgetItem* item) {
  if (!item) return -1;
  int level = 0;
  for (const QTreeWidgetItem* p = item->parent(); p; p = p->parent()) ++level;
  return level;
}

QTreeWidgetItem* TFTree::AncestorAtLevel(QTreeWidgetItem* item, int level) {
  int itemLevel = LevelOf(item);
  if (!item || itemLevel < level) return nullptr;
  while (itemLevel > level) {
    item = item->parent();
    --itemLevel;
  }
  return item;
}

void TFTree::SelectIndex(int index) {
  QTreeWidgetItem* item = ItemAt(index);
  if (!item) return;
  selectedIndex_ = index;
  selectedEntry_ = item;
}

void TFTree::UnitsChanging(QTreeWidgetItem* current, QTreeWidgetItem* next) {
  QTreeWidgetItem* oldCategory = AncestorAtLevel(current, 0);
  QTreeWidgetItem* oldUnit = AncestorAtLevel(current, 1);
  QTreeWidgetItem* newCategory = AncestorAtLevel(next, 0);
  QTreeWidgetItem* newUnit = AncestorAtLevel(next, 1);
  if (oldCategory == newCategory) {
    if (oldUnit && oldUnit != newUnit) CollapseWithChildren(oldUnit);
  } else if (oldCategory) {
    CollapseWithChildren(oldCategory);
  }
  if (next) {
    selectedEntry_ = next;
    selectedIndex_ = IndexOf(next);
  }
}

void TFTree::UnitsMouseDown(Qt::MouseButton button, const QPoint& pos, QTreeWidgetItem* pressed) {
  if (button == Qt::LeftButton) {
    if (LevelOf(pressed) != 0) return;
    if (pressed->isExpanded())
      CollapseWithChildren(pressed);
    else
      pressed->setExpanded(true);
  } else if (button == Qt::RightButton) {
    PopupHelpMenu(Units->viewport()->mapToGlobal(pos));
  }
}

void TFTree::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (event->spontaneous()) return;
  Units->setFocus();
  if (selectedEntry_) {
    Units->setCurrentItem(selectedEntry_);  // runs UnitsChanging like a user's selection
    Units->scrollToItem(selectedEntry_);     // opens the entry's category and unit
  }
}

void TFTree::OKBtnClick() {
  // An entry that stands for no unit (a category without units) is no choice: the chooser
  // stays open and the unit stays as it was.
  try {
    catalogue_.ResolveUnitIndex(selectedIndex_);
  } catch (const MensoldeError& error) {
    ReportException(error);
    return;
  }
  cancelled_ = false;
  ReturnToMainWindow(this);
}

void TFTree::AbbrBtnClick() {
  cancelled_ = true;
  ReturnToMainWindow(this);
}

void TFTree::FormClick() { PopupMainMenu(frameGeometry().topLeft()); }

void TFTree::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && !childAt(event->position().toPoint())) FormClick();
}

void TFTree::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }

void TFTree::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      OKBtnClick();
      break;
    case Qt::Key_Escape:
      AbbrBtnClick();
      break;
    default:
      QWidget::keyPressEvent(event);
  }
}
