#pragma once
// A series window: one table of the converter (steps added, multiples or divisions), filled
// by the main window's recalculation while the window is visible.

#include <QListWidget>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <string>
#include <vector>

#include "windows/placedwindow.h"

class TFList : public TPlacedWindow<QWidget> {
  Q_OBJECT

 public:
  // name: the window's store name ("FList", "FList_1", "FList_2"); caption "Reihe" until
  // the start-up sets another.
  explicit TFList(const QString& name = QStringLiteral("FList"), QWidget* parent = nullptr);

  // The tag of the toggle button that last showed or hid the window (0, 1, 2).
  int Tag = 0;

  // Replaces the list's lines; tabs line up as columns.
  void FillLines(const std::vector<std::string>& lines);
  void FillLines(const QStringList& lines);
  QStringList Lines() const;

  // Distance between tab stops in pixels (20 dialog units of the list's font).
  qreal TabStopDistance() const;

  // True when the window's width cuts the line; its tip then is the whole line.
  bool LineCut(int row) const;
  QString TipText(int row) const;

  QListWidget* ListBox1 = nullptr;

  // The close box: releases the main window's toggle button of Tag; the window is hidden.
  void FormClose();


 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
};
