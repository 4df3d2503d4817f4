#pragma once
// The unit chooser: the catalogue tree, of which it holds the program's only copy. The main
// window shows it for one side and reads SelectedIndex and Cancelled on its next activation.

#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QTreeWidget>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "core/catalogue.h"

class QPushButton;

// The tree view with the chooser's own mouse handling (UnitsMouseDown).
class TUnitsView : public QTreeWidget {
 public:
  explicit TUnitsView(QWidget* parent = nullptr) : QTreeWidget(parent) {}
  // Called after a press has been handled by the view, with the entry that was under the
  // pointer when the press came (nullptr: none); a left press has made it the selection.
  std::function<void(Qt::MouseButton, const QPoint&, QTreeWidgetItem*)> OnMouseDown;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  // No expand buttons: the tree opens by clicks on categories and by the keyboard.
  void drawBranches(QPainter*, const QRect&, const QModelIndex&) const override {}
};

class TFTree : public QWidget {
  Q_OBJECT

 public:
  // Loads the catalogue and the tree pictures (FormCreate). Throws CatalogueFileError
  // ("Datei nicht gefunden!") when the catalogue cannot be read: the start-up then shows
  // that text with the caption "Fehler" and ends the program. Missing tree pictures are
  // reported through the general error report; the tree then shows no pictures.
  explicit TFTree(QWidget* parent = nullptr, const std::string& catalogueFile = CatalogueFileName,
                  const QString& picturesFile = QStringLiteral("mens1tree.bmp"));

  // Item data role holding an item's absolute catalogue index.
  static constexpr int IndexRole = Qt::UserRole + 1;

  const TCatalogue& Catalogue() const { return catalogue_; }

  // The main window's interface.
  void SelectIndex(int index);           // a bad index selects nothing new
  int SelectedIndex() const { return selectedIndex_; }
  bool Cancelled() const { return cancelled_; }

  // The tree item of an absolute index (nullptr when out of range) and back (-1 for none).
  QTreeWidgetItem* ItemAt(int index) const;
  static int IndexOf(const QTreeWidgetItem* item);
  // The entry's ancestor on a level (0 category, 1 unit, 2 value): itself when on that
  // level, nullptr when the entry is nullptr or lies above that level.
  static QTreeWidgetItem* AncestorAtLevel(QTreeWidgetItem* item, int level);
  static int LevelOf(const QTreeWidgetItem* item);

  // The pictures cut from the tree bitmap (16x16 each); empty when it could not be read.
  const std::vector<QPixmap>& Pictures() const { return pictures_; }

  TUnitsView* Units = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* AbbrBtn = nullptr;

  // Handlers.
  void OKBtnClick();  // an entry without a unit is reported and the chooser stays open
  void AbbrBtnClick();
  void UnitsChanging(QTreeWidgetItem* current, QTreeWidgetItem* next);
  void UnitsMouseDown(Qt::MouseButton button, const QPoint& pos, QTreeWidgetItem* pressed);
  void FormClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void FillTree();
  void LoadPictures(const QString& file);

  TCatalogue catalogue_;
  std::vector<QTreeWidgetItem*> items_;  // by absolute index
  std::vector<QPixmap> pictures_;
  QTreeWidgetItem* selectedEntry_ = nullptr;
  int selectedIndex_ = 0;
  bool cancelled_ = false;
};
