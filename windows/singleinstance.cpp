#include "windows/singleinstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStringDecoder>
#include <QTimer>

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace {
const QByteArray Magic("MNS1");
constexpr int ConnectTimeoutMs = 1000;
constexpr int ReadTimeoutMs = 2000;

// The peer must be this user: the socket's folder rights already say so, this checks it.
bool PeerIsSameUser(QLocalSocket* socket) {
#ifdef SO_PEERCRED
  struct ucred cred {};
  socklen_t len = sizeof cred;
  if (getsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
    return false;
  return cred.uid == getuid();
#else
  Q_UNUSED(socket);
  return true;
#endif
}
}  // namespace

TOneInstance::TOneInstance(const QString& name, QObject* parent) : QObject(parent), name_(name) {}

TOneInstance::~TOneInstance() = default;

QString TOneInstance::DefaultName() {
  const QString base = QStringLiteral("mensolde-") + QString::number(getuid());
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty()) {
    const QFileInfo dir(QString::fromLocal8Bit(runtime));
    // Only a folder of this user that nobody else may enter.
    if (dir.isDir() && dir.ownerId() == getuid() &&
        !(dir.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                               QFile::WriteOther | QFile::ExeOther)))
      return QDir(dir.absoluteFilePath()).filePath(base + QStringLiteral(".sock"));
  }
  return base;
}

QByteArray TOneInstance::Encode(const QStringList& arguments) {
  QByteArray out = Magic;
  const int count = static_cast<int>(std::min<qsizetype>(arguments.size(), MaxArguments));
  out.append(static_cast<char>(count));
  for (int i = 0; i < count; ++i) {
    const QByteArray bytes = arguments[i].left(MaxArgumentLength).toUtf8();
    out.append(static_cast<char>((bytes.size() >> 8) & 0xFF));
    out.append(static_cast<char>(bytes.size() & 0xFF));
    out.append(bytes);
  }
  return out;
}

std::optional<QStringList> TOneInstance::Decode(const QByteArray& message) {
  if (message.size() < 5 || message.size() > MaxMessageBytes || !message.startsWith(Magic)) return std::nullopt;
  const int count = static_cast<unsigned char>(message[4]);
  if (count > MaxArguments) return std::nullopt;
  QStringList arguments;
  qsizetype at = 5;
  for (int i = 0; i < count; ++i) {
    if (at + 2 > message.size()) return std::nullopt;
    const int length = (static_cast<unsigned char>(message[at]) << 8) | static_cast<unsigned char>(message[at + 1]);
    at += 2;
    if (length > MaxArgumentLength * 4 || at + length > message.size()) return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(message.mid(at, length));
    if (decoder.hasError() || text.size() > MaxArgumentLength) return std::nullopt;
    arguments.append(text);
    at += length;
  }
  if (at != message.size()) return std::nullopt;
  return arguments;
}

bool TOneInstance::Claim(const QStringList& arguments) {
  {
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (socket.waitForConnected(ConnectTimeoutMs) && PeerIsSameUser(&socket)) {
      socket.write(Encode(arguments));
      socket.waitForBytesWritten(ConnectTimeoutMs);
      socket.disconnectFromServer();
      if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(ConnectTimeoutMs);
      return false;
    }
  }
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(name_)) {
    // Nobody answered, so the socket left behind is stale (a copy that crashed).
    QLocalServer::removeServer(name_);
    if (!server_->listen(name_)) return true;  // run unguarded rather than not at all
  }
  connect(server_, &QLocalServer::newConnection, this, &TOneInstance::Accept);
  return true;
}

void TOneInstance::Accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    if (!PeerIsSameUser(socket)) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    socket->setProperty("buffer", QByteArray());
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Read(socket); });
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
      Read(socket);
      const QByteArray message = socket->property("buffer").toByteArray();
      socket->setProperty("buffer", QByteArray());
      socket->deleteLater();
      if (message.isEmpty()) return;
      if (auto arguments = Decode(message)) emit SecondStart(*arguments);
    });
    // A peer that never finishes is cut off.
    QTimer::singleShot(ReadTimeoutMs, socket, [socket] { socket->abort(); });
  }
}

void TOneInstance::Read(QLocalSocket* socket) {
  QByteArray buffer = socket->property("buffer").toByteArray();
  if (buffer.size() > MaxMessageBytes) {
    socket->readAll();
    return;
  }
  buffer += socket->read(MaxMessageBytes + 1 - buffer.size());
  socket->readAll();  // anything beyond the limit is dropped
  socket->setProperty("buffer", buffer);
}
