// A stand-in for the desktop's Screenshot portal on a private session bus. It answers
// Screenshot in one of these ways:
//   --picture FILE --dir DIR   success with a fresh copy of FILE written into DIR
//   --uri URI                  success with this URI as it stands
//   --answer CODE              the Response code alone (1 cancelled, 2 denied)
//   --silent                   a request handle, but never a Response
//   --no-reply                 not even a reply to the call
// and, with any of them:
//   --early                    the Response goes out before the call's reply
//   --own-path                 the handle is a path of its own, not the one the caller expects
//   --log FILE                 one line per call of Screenshot or Close
// It prints "ready" once it owns the portal's name and ends with its parent.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>
#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/prctl.h>
#include <utility>
#include <vector>

namespace {

struct Options {
  QString picture, dir, uri, log;
  int answer = 0;
  bool silent = false, noReply = false, early = false, ownPath = false;
};

Options g_options;

void Log(const QString& line) {
  if (g_options.log.isEmpty()) return;
  QFile file(g_options.log);
  if (file.open(QIODevice::Append)) file.write((line + QLatin1Char('\n')).toUtf8());
}

// A request object: the caller may close it.
class Request : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")

 public:
  explicit Request(QString path) : path_(std::move(path)) {}

 public slots:
  void Close() { Log(QStringLiteral("close ") + path_); }

 private:
  QString path_;
};

class ScreenshotPortal : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")

 public:
  explicit ScreenshotPortal(QDBusConnection bus) : bus_(std::move(bus)) {}

 public slots:
  QDBusObjectPath Screenshot(const QString& parent, const QVariantMap& options, const QDBusMessage& message) {
    QString sender = message.service().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString token = options.value(QStringLiteral("handle_token")).toString();
    const QString requests = QStringLiteral("/org/freedesktop/portal/desktop/request/");
    const QString path = g_options.ownPath ? requests + QStringLiteral("own/r%1").arg(++count_)
                                           : requests + sender + QLatin1Char('/') + token;
    Log(QStringLiteral("screenshot parent=%1 interactive=%2 token=%3 path=%4")
            .arg(parent, options.contains(QStringLiteral("interactive"))
                             ? options.value(QStringLiteral("interactive")).toString()
                             : QStringLiteral("absent"),
                 token, path));
    auto request = std::make_unique<Request>(path);
    bus_.registerObject(path, request.get(), QDBusConnection::ExportAllSlots);
    requests_.push_back(std::move(request));

    if (g_options.noReply) {
      message.setDelayedReply(true);
      return {};
    }
    if (g_options.early) {
      message.setDelayedReply(true);
      Respond(path);
      bus_.send(message.createReply(QVariant::fromValue(QDBusObjectPath(path))));
      return {};
    }
    // After the reply, as a real portal answers once the user or the compositor is done.
    if (!g_options.silent) QTimer::singleShot(20, this, [this, path] { Respond(path); });
    return QDBusObjectPath(path);
  }

 private:
  void Respond(const QString& path) {
    QVariantMap results;
    uint code = static_cast<uint>(g_options.answer);
    if (!g_options.uri.isEmpty()) {
      results.insert(QStringLiteral("uri"), g_options.uri);
    } else if (!g_options.picture.isEmpty()) {
      const QString copy = QDir(g_options.dir).filePath(QStringLiteral("shot-%1.png").arg(++count_));
      if (QFile::copy(g_options.picture, copy))
        results.insert(QStringLiteral("uri"), QUrl::fromLocalFile(copy).toString(QUrl::FullyEncoded));
      else
        code = 2;
    }
    QDBusMessage signal = QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Request"),
                                                     QStringLiteral("Response"));
    signal << code << results;
    bus_.send(signal);
  }

  QDBusConnection bus_;
  std::vector<std::unique_ptr<Request>> requests_;
  int count_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  for (int i = 1; i < args.size(); ++i) {
    const QString& a = args[i];
    const QString next = i + 1 < args.size() ? args[i + 1] : QString();
    if (a == QLatin1String("--picture")) g_options.picture = next, ++i;
    else if (a == QLatin1String("--dir")) g_options.dir = next, ++i;
    else if (a == QLatin1String("--uri")) g_options.uri = next, ++i;
    else if (a == QLatin1String("--log")) g_options.log = next, ++i;
    else if (a == QLatin1String("--answer")) g_options.answer = next.toInt(), ++i;
    else if (a == QLatin1String("--silent")) g_options.silent = true;
    else if (a == QLatin1String("--no-reply")) g_options.noReply = true;
    else if (a == QLatin1String("--early")) g_options.early = true;
    else if (a == QLatin1String("--own-path")) g_options.ownPath = true;
    else {
      std::fprintf(stderr, "unknown argument: %s\n", qPrintable(a));
      return 2;
    }
  }
  QDBusConnection bus = QDBusConnection::sessionBus();
  ScreenshotPortal portal(bus);
  if (!bus.isConnected() ||
      !bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                          QDBusConnection::ExportAllSlots) ||
      !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
    std::fprintf(stderr, "cannot serve on the session bus\n");
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  return app.exec();
}

#include "fakeportal.moc"
