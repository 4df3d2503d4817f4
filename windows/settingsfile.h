#pragma once
// The program's settings store (the file at DefaultStorePath()) and the window positions
// of the program's windows.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/settings.h"

class QWidget;

// The store of the current user; tests point XDG_CONFIG_HOME at a temporary folder.
std::unique_ptr<SettingsStore> OpenProgramStore();

// LoadSettings into the program-wide Settings; hands Von and Zu to the main window's unit
// indices when it exists. Called once, where the settings dialog is created. Values refused
// as no real setting are named in one message.
void LoadProgramSettings();
// A Qt window under its store name ("FMain", "FList_1", ...). Left and top are the edges of
// the window's frame on the screen, in the screen's pixels.
class QtPositionedWindow : public PositionedWindow {
 public:
  QtPositionedWindow(QWidget* window, std::string name) : window_(window), name_(std::move(name)) {}
  std::string WindowName() const override { return name_; }
  int WindowLeft() const override;
  int WindowTop() const override;
  void SetWindowLeft(int left) override;
  void SetWindowTop(int top) override;
  void RepaintWindow() override;
  QWidget* Window() const { return window_; }

 private:
  QWidget* window_;
  std::string name_;
};

// Every existing window of App in creation order with its store name.
std::vector<std::pair<QWidget*, std::string>> AppWindowList();
// The same as store adapters.
std::vector<std::unique_ptr<QtPositionedWindow>> ProgramWindows();
void LoadProgramWindowPositions();
// SaveSettings with Von and Zu taken from the main window's current unit indices, then the
// window positions. A window that has not been shown and had no stored position has no
// place of its own yet: it is left out, so that it keeps opening beside the converter
// window. A save that fails is reported once.
void SaveProgramState();
