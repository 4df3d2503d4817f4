#pragma once
// A private session bus that starts no services on demand, and the tests' stand-in
// Screenshot portal on it (see fakeportal.cpp); both end with their owner, or with this
// process should it die.

#include <QDBusConnection>
#include <QDir>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <csignal>
#include <sys/prctl.h>
#include <utility>

class TPrivatePortalBus {
 public:
  explicit TPrivatePortalBus(QString portalProgram) : program_(std::move(portalProgram)) {}
  ~TPrivatePortalBus() {
    StopPortal();
    Stop(bus_);
  }
  TPrivatePortalBus(const TPrivatePortalBus&) = delete;
  TPrivatePortalBus& operator=(const TPrivatePortalBus&) = delete;

  QTemporaryDir Dir;  // the bus's socket, the portal's pictures and its log
  QString Address;

  bool StartBus() {
    bus_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    bus_.start(QStringLiteral("dbus-daemon"),
               {QStringLiteral("--config-file=" MENSOLDE_SOURCE_DIR "/tests/portal/bus.conf"),
                QStringLiteral("--address=unix:path=") + Dir.filePath("bus"), QStringLiteral("--print-address"),
                QStringLiteral("--nofork")});
    if (!bus_.waitForReadyRead(10000)) return false;
    Address = QString::fromUtf8(bus_.readLine()).trimmed();
    QDir(Dir.path()).mkpath(QStringLiteral("shots"));
    return !Address.isEmpty();
  }
  QDBusConnection Bus() const { return QDBusConnection::connectToBus(Address, QStringLiteral("private-portal-bus")); }
  QString Shots() const { return Dir.filePath("shots"); }
  QString Log() const { return Dir.filePath("portal.log"); }

  // The stand-in portal with these arguments (fakeportal.cpp), logging to Log().
  bool StartPortal(const QStringList& how) {
    StopPortal();
    QFile::remove(Log());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), Address);
    portal_.setProcessEnvironment(env);
    portal_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    portal_.start(program_, how + QStringList{QStringLiteral("--log"), Log()});
    return portal_.waitForReadyRead(10000) && portal_.readLine().trimmed() == "ready";
  }
  void StopPortal() { Stop(portal_); }

 private:
  static void Stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    process.kill();
    process.waitForFinished(5000);
  }

  QString program_;
  QProcess bus_;
  QProcess portal_;
};
