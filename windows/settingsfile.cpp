#include "windows/settingsfile.h"

#include <QWidget>
#include <utility>
#include <vector>

#include "core/storedunit.h"
#include "windows/appwindows.h"
#include "windows/errorreport.h"
#include "windows/formcommon.h"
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
void ReportSaveFailure(const SettingsStore& store) {
  ReportError(QStringLiteral("Die Einstellungen wurden nicht gespeichert: %1. Die bisherige Datei bleibt, "
                             "wie sie war; die Änderungen dieser Sitzung sind nicht gesichert.")
                  .arg(QString::fromStdString(store.Failure())));
}
}  // namespace

int QtPositionedWindow::WindowLeft() const { return ToScreenPixels(window_->frameGeometry().topLeft()).x(); }
int QtPositionedWindow::WindowTop() const { return ToScreenPixels(window_->frameGeometry().topLeft()).y(); }
void QtPositionedWindow::SetWindowLeft(int left) {
  window_->move(FromScreenPixels(QPoint(left, WindowTop())));
  MarkStoredPlace(window_);
}
void QtPositionedWindow::SetWindowTop(int top) { window_->move(FromScreenPixels(QPoint(WindowLeft(), top))); }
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
}

void SaveProgramState() {
  if (App.FMain) {
    Settings.Von = App.FMain->FromIndex;
    Settings.Zu = App.FMain->ToIndex;
    // By their names the units are found again when the catalogue has moved them.
    if (const TCatalogue* catalogue = App.FMain->Catalogue) {
      Settings.VonName = StoredUnitName(*catalogue, Settings.Von);
      Settings.ZuName = StoredUnitName(*catalogue, Settings.Zu);
    }
  }
  auto windows = ProgramWindows();
  std::erase_if(windows, [](const auto& w) { return !HasPlace(w->Window()); });
  auto store = OpenProgramStore();
  // Both go to the same file: when the first fails, the second fails for the same reason,
  // and the user hears of it once.
  const bool saved = SaveSettings(*store, Settings);
  if (!saved) ReportSaveFailure(*store);
  if (!SaveWindowPositions(*store, Raw(windows)) && saved) ReportSaveFailure(*store);
}
