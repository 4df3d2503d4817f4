// Capture through the desktop portal: what the program adds to the portal's own work, for a
// desktop of two 4K screens side by side (7680 x 2160). The round trip asks the tests'
// stand-in portal on a private session bus and reads, cuts and deletes its PNG; it runs when
// MENSOLDE_FAKE_PORTAL names the stand-in (build/tests/mensolde-fake-portal):
//   MENSOLDE_FAKE_PORTAL=build/tests/mensolde-fake-portal build/bench/bench_portal

#include <benchmark/benchmark.h>

#include <QDBusConnection>
#include <QGuiApplication>
#include <QImage>
#include <cstdlib>

#include "measuring/screenlayer.h"
#include "measuring/screenportal.h"
#include "tests/gui/fake_screen.h"
#include "tests/portal/privatebus.h"

namespace {

constexpr QRect Desktop(0, 0, 7680, 2160);
constexpr QRect RightScreen(3840, 0, 3840, 2160);

void Prepare() {
  static QGuiApplication* app = nullptr;
  if (app) return;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "bench_portal";
  static char* argv[] = {name, nullptr};
  app = new QGuiApplication(argc, argv);
}

QImage DesktopPicture() {
  TFakeScreenLayer screen;
  screen.Screen.Geometry = Desktop;
  screen.MakePicture();
  return screen.Picture;
}

void BM_CutOutScreen(benchmark::State& state) {
  Prepare();
  const QImage picture = DesktopPicture();
  QString failure;
  for (auto _ : state) benchmark::DoNotOptimize(CutOutScreen(picture, Desktop, RightScreen, &failure));
}
BENCHMARK(BM_CutOutScreen)->Unit(benchmark::kMillisecond);

void BM_PortalRoundTrip(benchmark::State& state) {
  const char* portal = std::getenv("MENSOLDE_FAKE_PORTAL");
  if (!portal) {
    state.SkipWithError("MENSOLDE_FAKE_PORTAL not set");
    return;
  }
  Prepare();
  TPrivatePortalBus bus{QString::fromLocal8Bit(portal)};
  const QString png = bus.Dir.filePath("desktop.png");
  DesktopPicture().save(png);
  if (!bus.StartBus() || !bus.StartPortal({"--picture", png, "--dir", bus.Shots()})) {
    state.SkipWithError("no session bus with the stand-in portal");
    return;
  }
  const QDBusConnection connection = bus.Bus();
  for (auto _ : state) {
    const TPortalPicture shot = PortalScreenshot(connection);
    QString failure;
    benchmark::DoNotOptimize(CutOutScreen(shot.Picture, Desktop, RightScreen, &failure));
    if (!shot.Failure.isEmpty()) state.SkipWithError(shot.Failure.toStdString().c_str());
  }
}
BENCHMARK(BM_PortalRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
