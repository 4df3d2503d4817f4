#include "measuring/filefolders.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QScreen>
#include <QStandardPaths>
#include <QTreeView>
#include <algorithm>

#include "core/settings.h"

namespace {

std::string& Remembered(TFileKind kind) {
  switch (kind) {
    case TFileKind::Pictures:
      return Settings.OrdnerBilder;
    case TFileKind::Measures:
      return Settings.OrdnerMesswerte;
    case TFileKind::Figures:
      break;
  }
  return Settings.OrdnerFiguren;
}

bool IsFolder(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

// Qt's own dialog sizes its columns by English samples ("mp3Folder"): "Verzeichnis" and
// "Änderungsdatum" came out as "Ver…nis". Each column grows to its heading and to what the
// folder shows; the name column keeps its room.
void FitColumns(QTreeView* list) {
  QHeaderView* header = list->header();
  const QAbstractItemView* view = list;  // the size hints are public there
  for (int i = 1; i < header->count(); ++i)
    header->resizeSection(i, std::max({header->sectionSize(i), header->sectionSizeHint(i),
                                       view->sizeHintForColumn(i)}));
  // The dialog widens to show the last column whole, as far as its screen allows.
  QWidget* dialog = list->window();
  const int missing = header->length() - list->viewport()->width();
  if (missing <= 0 || !dialog->screen()) return;
  const int width = std::min(dialog->width() + missing, dialog->screen()->availableGeometry().width());
  if (width > dialog->width()) dialog->resize(width, dialog->height());
}

void KeepColumnsFitting(QFileDialog* dialog) {
  auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
  if (!list || dialog->property("mensoldeFitted").toBool()) return;  // a desktop's dialog draws its own
  dialog->setProperty("mensoldeFitted", true);
  QObject::connect(dialog, &QFileDialog::directoryEntered, list, [list] { FitColumns(list); });
  if (auto* model = dialog->findChild<QFileSystemModel*>())
    QObject::connect(model, &QFileSystemModel::directoryLoaded, list, [list] { FitColumns(list); });
  FitColumns(list);
}

}  // namespace

QString StartFolder(TFileKind kind) {
  const QString last = QString::fromStdString(Remembered(kind));
  if (IsFolder(last)) return QDir::cleanPath(last);
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (IsFolder(documents)) return documents;
  return QDir::homePath();
}

void RememberFolder(TFileKind kind, const QString& chosenFile) {
  const QString folder = QFileInfo(chosenFile).absolutePath();
  if (chosenFile.isEmpty() || !IsFolder(folder)) return;  // a typed folder that is not there
  Remembered(kind) = folder.toStdString();
}

void OpenIn(QFileDialog* dialog, TFileKind kind, const QString& name) {
  dialog->setDirectory(StartFolder(kind));
  dialog->selectFile(name);
  KeepColumnsFitting(dialog);
}
