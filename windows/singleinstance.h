#pragma once
// One copy of the program per user: a second start hands its arguments to the running
// copy over a local socket that only the same user can reach, and ends.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

class QLocalServer;
class QLocalSocket;

class TOneInstance : public QObject {
  Q_OBJECT

 public:
  static constexpr int MaxArguments = 10;
  static constexpr int MaxArgumentLength = 300;  // characters

  // name: the server name; by default per user, inside the user's runtime folder when
  // there is a private one.
  explicit TOneInstance(const QString& name = DefaultName(), QObject* parent = nullptr);
  ~TOneInstance() override;

  // True: this is the first copy and now listens. False: another copy runs and has been
  // handed the arguments; this copy should end.
  bool Claim(const QStringList& arguments);

  static QString DefaultName();
  // Wire form of the handed arguments: at most MaxArguments, each cut to MaxArgumentLength.
  static QByteArray Encode(const QStringList& arguments);
  // nullopt for anything that is not exactly a well-formed message within the limits.
  static std::optional<QStringList> Decode(const QByteArray& message);
  static constexpr int MaxMessageBytes = 4 + 1 + MaxArguments * (2 + MaxArgumentLength * 4);

 signals:
  // A second copy started (its checked arguments, which the program does not use).
  void SecondStart(const QStringList& arguments);

 private:
  void Accept();
  void Read(QLocalSocket* socket);

  QString name_;
  QLocalServer* server_ = nullptr;
};
