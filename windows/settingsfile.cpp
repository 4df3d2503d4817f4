#include "windows/settingsfile.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "windows/appwindows.h"
#include "windows/errorreport.h"
#include "calculators/mens1Calc.h"
#include "calculators/mens1drei.h"
#include "windows/mens1about.h"
#include "windows/mens1main.h"
#include "windows/mens1neu.h"
#include "windows/mens1options.h"
#include "windows/mens1reihe.h"
#include "measuring/mens1mass.h"
#include "measuring/mens1mess.h"
#include "measuring/mens1pixel.h"
#include "windows/mens1tree.h"

std::unique_ptr<SettingsStore> OpenProgramStore() { return MakeRegFileStore(DefaultStorePath()); }

void LoadProgramSettings() {
  auto store = OpenProgramStore();
  const std::vector<std::string> refused = LoadSettings(*store, Settings);
  if (App.FMain) {
    App.FMain->FromIndex = Settings.Von;
    App.FMain->ToIndex = Settings.Zu;
  }
  if (refused.empty()) return;
  QString text = QStringLiteral("Aus „%1“ nicht übernommen:").arg(QString::fromStdString(DefaultStorePath()));
  for (const std::string& line : refused) text += QLatin1Char('\n') + QString::fromStdString(line);
  ShowMessage(MessageKind::Warning, QStringLiteral("Einstellungen"), text);
}

namespace {
// The window positions are saved right after the settings, to the same file: when that
// fails, they fail for the same reason, and the user hears of it once.
bool g_settingsSaveFailed = false;

void ReportSaveFailure(const SettingsStore& store) {
  ReportError(QStringLiteral("Die Einstellungen wurden nicht gespeichert: %1. Die bisherige Datei bleibt, "
                             "wie sie war; die Änderungen dieser Sitzung sind nicht gesichert.")
                  .arg(QString::fromStdString(store.Failure())));
}
}  // namespace

void SaveProgramSettings() {
  if (App.FMain) {
    Settings.Von = App.FMain->FromIndex;
    Settings.Zu = App.FMain->ToIndex;
  }
  auto store = OpenProgramStore();
  g_settingsSaveFailed = !SaveSettings(*store, Settings);
  if (g_settingsSaveFailed) ReportSaveFailure(*store);
}

int QtPositionedWindow::WindowLeft() const { return window_->frameGeometry().left(); }
int QtPositionedWindow::WindowTop() const { return window_->frameGeometry().top(); }
void QtPositionedWindow::SetWindowLeft(int left) { window_->move(left, window_->frameGeometry().top()); }
void QtPositionedWindow::SetWindowTop(int top) { window_->move(window_->frameGeometry().left(), top); }
void QtPositionedWindow::RepaintWindow() { window_->update(); }

std::vector<std::pair<QWidget*, std::string>> AppWindowList() {
  std::vector<std::pair<QWidget*, std::string>> list;
  auto add = [&list](QWidget* w, const char* name) {
    if (w) list.emplace_back(w, name);
  };
  add(App.FMain, "FMain");
  add(App.FNeu, "FNeu");
  add(App.FOptions, "FOptions");
  add(App.FList[0], "FList");
  add(App.FList[1], "FList_1");
  add(App.FList[2], "FList_2");
  add(App.FDreisatz, "FDreisatz");
  add(App.FCalc, "FCalc");
  add(App.FMassStab, "FMassStab");
  add(App.FMessen, "FMessen");
  add(App.FPixel, "FPixel");
  add(App.FTree, "FTree");
  add(App.FAbout, "FAbout");
  return list;
}

std::vector<std::unique_ptr<QtPositionedWindow>> ProgramWindows() {
  std::vector<std::unique_ptr<QtPositionedWindow>> windows;
  for (auto& [widget, name] : AppWindowList()) windows.push_back(std::make_unique<QtPositionedWindow>(widget, name));
  return windows;
}

namespace {
std::vector<PositionedWindow*> Raw(const std::vector<std::unique_ptr<QtPositionedWindow>>& windows) {
  std::vector<PositionedWindow*> raw;
  for (const auto& w : windows) raw.push_back(w.get());
  return raw;
}
}  // namespace

void LoadProgramWindowPositions() {
  const auto windows = ProgramWindows();
  auto store = OpenProgramStore();
  LoadWindowPositions(*store, Raw(windows));
  for (const auto& w : windows) KeepOnScreen(w->Window());
}

void SaveProgramWindowPositions() {
  const auto windows = ProgramWindows();
  auto store = OpenProgramStore();
  const bool reported = std::exchange(g_settingsSaveFailed, false);
  if (!SaveWindowPositions(*store, Raw(windows)) && !reported) ReportSaveFailure(*store);
}

QPoint PlaceOnScreens(const QRect& frame, const std::vector<QRect>& screens) {
  if (screens.empty()) return frame.topLeft();
  // The title area is what the user needs to reach to move the window.
  const QRect title(frame.left(), frame.top(), frame.width(), std::min(frame.height(), 24));
  for (const QRect& screen : screens) {
    const QRect seen = screen.intersected(title);
    if (seen.width() >= std::min(40, title.width()) && seen.height() >= std::min(8, title.height()))
      return frame.topLeft();
  }
  // Onto the screen nearest to the window's centre, wholly inside where it fits.
  const QPoint centre = frame.center();
  const QRect* best = &screens.front();
  long long bestDistance = -1;
  for (const QRect& screen : screens) {
    const int dx = std::max({screen.left() - centre.x(), 0, centre.x() - screen.right()});
    const int dy = std::max({screen.top() - centre.y(), 0, centre.y() - screen.bottom()});
    const long long distance = 1LL * dx * dx + 1LL * dy * dy;
    if (bestDistance < 0 || distance < bestDistance) {
      bestDistance = distance;
      best = &screen;
    }
  }
  const int left = std::clamp(frame.left(), best->left(), std::max(best->left(), best->right() + 1 - frame.width()));
  const int top = std::clamp(frame.top(), best->top(), std::max(best->top(), best->bottom() + 1 - frame.height()));
  return QPoint(left, top);
}

void KeepOnScreen(QWidget* window) {
  std::vector<QRect> screens;
  for (QScreen* screen : QGuiApplication::screens()) screens.push_back(screen->availableGeometry());
  const QRect frame = window->frameGeometry();
  const QPoint place = PlaceOnScreens(frame, screens);
  if (place != frame.topLeft()) window->move(place);
}
