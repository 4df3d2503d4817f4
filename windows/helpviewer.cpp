#include "windows/helpviewer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QPointer>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include "windows/errorreport.h"
#include "windows/formcommon.h"
#include "windows/mens1app.h"

namespace {

class THelpViewer : public TPlacedWindow<QWidget> {
 public:
  THelpViewer() {
    setWindowTitle(QStringLiteral("Mensolde – Hilfe"));
    setObjectName(QStringLiteral("FHelp"));
    resize(640, 560);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Browser = new QTextBrowser(this);
    // Only the book's own pages are shown; nothing outside is opened or fetched.
    Browser->setOpenExternalLinks(false);
    Browser->setOpenLinks(true);
    layout->addWidget(Browser);
    auto* back = new QShortcut(QKeySequence(QKeySequence::Back), this);
    QObject::connect(back, &QShortcut::activated, Browser, &QTextBrowser::backward);
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    QObject::connect(close, &QShortcut::activated, this, &QWidget::hide);
    PlaceOnFirstShow(this);  // beside the converter, no larger than the screen
  }
  QTextBrowser* Browser;
};

QPointer<THelpViewer> g_viewer;

void OpenPage(const QString& page) {
  const QString folder = HelpFolder();
  QString file = folder.isEmpty() ? QString() : QDir(folder).filePath(page);
  if (!file.isEmpty() && !QFileInfo::exists(file)) file = QDir(folder).filePath(QStringLiteral("index.html"));
  if (file.isEmpty() || !QFileInfo::exists(file)) {
    ReportError(QStringLiteral("Die Hilfe wurde nicht gefunden (Ordner \"help\")."));
    return;
  }
  if (!g_viewer) g_viewer = new THelpViewer;
  g_viewer->Browser->setSearchPaths({folder});
  g_viewer->Browser->setSource(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
  if (g_viewer->isMinimized()) g_viewer->showNormal();
  g_viewer->show();
  g_viewer->raise();
  g_viewer->activateWindow();
}

}  // namespace

QString HelpFolder() {
  for (const QString& base : {QDir::currentPath(), InstalledDataFolder()}) {
    if (base.isEmpty()) continue;
    const QString folder = QDir(base).filePath(QStringLiteral("help"));
    if (QFileInfo::exists(QDir(folder).filePath(QStringLiteral("index.html")))) return folder;
  }
  return QString();
}

void ShowHelpTopic(int context) { OpenPage(QString::number(context) + QStringLiteral(".html")); }

void ShowHelpContents() { OpenPage(QStringLiteral("index.html")); }

QWidget* HelpWindow() { return g_viewer; }
QString HelpSource() { return g_viewer ? g_viewer->Browser->source().toLocalFile() : QString(); }

void SetHelpContext(QWidget* window, int context) {
  window->setProperty("helpContext", context);
  auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), window);
  f1->setContext(Qt::WindowShortcut);
  QObject::connect(f1, &QShortcut::activated, window, [context] { ShowHelpTopic(context); });
}
