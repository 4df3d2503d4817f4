#include "measuring/recovery.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <exception>
#include <utility>

#include "drawing/history.h"
#include "drawing/objlist.h"

namespace {

std::string LocalName(const QString& name) { return QFile::encodeName(name).toStdString(); }

// The machine's name as it may stand in a file name.
QString MachinePart() {
  QString host = QSysInfo::machineHostName();
  for (QChar& c : host)
    if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('-') && c != QLatin1Char('.')) c = QLatin1Char('_');
  return host.isEmpty() ? QStringLiteral("lokal") : host;
}

// The figures may be private: the folder is the user's alone.
bool MakePrivateFolder(const QString& folder) {
  if (!QDir().mkpath(folder)) return false;
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return QFileInfo(folder).isWritable();
}

}  // namespace

std::unique_ptr<TObjList> CopyFigures(const TObjList& list) {
  auto copy = std::make_unique<TObjList>();
  for (int32_t i = 0; i < list.Count(); ++i) copy->Append(CloneFigure(*list.ObjNr(i)));
  return copy;
}

QStringList RecoveryFolders() {
  // A relative XDG path is invalid and to be ignored.
  QString state = qEnvironmentVariable("XDG_STATE_HOME");
  if (!QDir::isAbsolutePath(state)) state = QDir::homePath() + QStringLiteral("/.local/state");
  QStringList folders{QDir(state).filePath(QStringLiteral("mensolde"))};
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  if (!cache.isEmpty()) folders << QDir(cache).filePath(QStringLiteral("mensolde"));
  return folders;
}

TRecoveryFile::TRecoveryFile(const QStringList& folders, Source source, QObject* parent)
    : QObject(parent), folders_(folders), source_(std::move(source)) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, [this] { StartWrite(waiting_.isValid() && waiting_.elapsed() < MaxWaitMs); });
  pool_.setMaxThreadCount(1);
}

TRecoveryFile::~TRecoveryFile() {
  timer_.stop();
  pool_.waitForDone();
  if (removeAfter_) QFile::remove(fileName_);
}

bool TRecoveryFile::Claim() {
  if (claimed_) return !fileName_.isEmpty();
  claimed_ = true;
  const QString machine = MachinePart();
  for (const QString& folder : folders_) {
    if (!MakePrivateFolder(folder)) continue;
    for (int slot = 1; slot <= MaxSlots; ++slot) {
      QString base = QDir(folder).filePath(QStringLiteral("figuren-") + machine);
      if (slot > 1) base += QLatin1Char('-') + QString::number(slot);
      auto lock = std::make_unique<QLockFile>(base + QStringLiteral(".lock"));
      // Stale only when its process is gone: a long run keeps its name however long it runs.
      lock->setStaleLockTime(0);
      if (!lock->tryLock(0)) {
        if (lock->error() == QLockFile::LockFailedError) continue;  // a running copy's
        break;  // no files can be made here
      }
      lock_ = std::move(lock);
      fileName_ = base + QStringLiteral(".txt");
      leftover_ = QFileInfo::exists(fileName_);
      return true;
    }
  }
  Fail(QStringLiteral("Es findet sich kein Ordner, in dem sie sicher liegen könnten."));
  return false;
}

QString TRecoveryFile::FileName() {
  Claim();
  return fileName_;
}

QString TRecoveryFile::LockFileName() {
  Claim();
  return lock_ ? lock_->fileName() : QString();
}

void TRecoveryFile::Changed() {
  if (!pending_) waiting_.start();
  pending_ = true;
  if (!busy_ && !timer_.isActive()) timer_.start(DelayMs);
}

void TRecoveryFile::Remove() {
  timer_.stop();
  pending_ = false;
  // Nothing of this run was written before the claim; a leftover is never removed unread.
  if (!claimed_ || leftover_) return;
  RemoveFile();
}

void TRecoveryFile::WriteNow() {
  timer_.stop();
  StartWrite(false);
}

void TRecoveryFile::StartWrite(bool mayWait) {
  if (busy_ || !pending_ || !Claim() || leftover_) return;
  TFiguresSnapshot snapshot = source_(mayWait);
  if (snapshot.Later && mayWait) {
    timer_.start(RetryMs);
    return;
  }
  pending_ = false;
  waiting_.invalidate();
  if (!snapshot.Figures) {
    RemoveFile();
    return;
  }
  busy_ = true;
  pool_.start([this, snapshot = std::move(snapshot), name = LocalName(fileName_)] {
    TSaveResult result = TSaveResult::WriteError;
    try {
      result = ::SaveFigures(name, *snapshot.Figures, &snapshot.Calibration);
    } catch (const std::exception&) {
      // Out of memory on the way: the old file stays, the next change tries again.
    }
    // The destructor waits for this task, so the object is still there to receive it.
    QMetaObject::invokeMethod(this, [this, result] { WriteDone(result); }, Qt::QueuedConnection);
  });
}

void TRecoveryFile::WriteDone(TSaveResult result) {
  busy_ = false;
  if (result == TSaveResult::Ok) {
    Succeeded();
    emit Written();
  } else {
    Fail(result == TSaveResult::CannotCreate
             ? QStringLiteral("Die Datei kann nicht angelegt werden:\n%1").arg(QDir::toNativeSeparators(fileName_))
             : QStringLiteral("Die Datei kann nicht vollständig geschrieben werden:\n%1")
                   .arg(QDir::toNativeSeparators(fileName_)));
  }
  if (std::exchange(removeAfter_, false)) RemoveFile();
  if (pending_ && !timer_.isActive()) timer_.start(DelayMs);
}

void TRecoveryFile::RemoveFile() {
  if (fileName_.isEmpty()) return;
  if (busy_) {
    removeAfter_ = true;
    return;
  }
  if (QFile::exists(fileName_) && !QFile::remove(fileName_))
    Fail(QStringLiteral("Die alte Sicherung kann nicht entfernt werden:\n%1").arg(QDir::toNativeSeparators(fileName_)));
}

bool TRecoveryFile::Settle(int timeoutMs) {
  const QDeadlineTimer deadline(timeoutMs);
  WriteNow();
  while (busy_) {
    if (!pool_.waitForDone(static_cast<int>(deadline.remainingTime()))) return false;
    // The answer of the finished write, which may start the removal asked for meanwhile.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
  }
  timer_.stop();
  return !pending_;
}

bool TRecoveryFile::HasLeftover() { return Claim() && leftover_; }

QDateTime TRecoveryFile::LeftoverTime() { return HasLeftover() ? QFileInfo(fileName_).lastModified() : QDateTime(); }

TLoadResult TRecoveryFile::ReadLeftover(TObjList& figures, TCalibration& calibration, TLoadReport& report) {
  report = {};
  if (!HasLeftover()) return TLoadResult::CannotOpen;
  const int32_t before = figures.Count();
  const TLoadResult result = LoadFigures(LocalName(fileName_), figures, report, &calibration);
  // Written only while there were figures: without one it is no file of ours as it was.
  if (result == TLoadResult::Ok && figures.Count() == before) return TLoadResult::NotFigures;
  return result;
}

void TRecoveryFile::LeftoverTaken() {
  leftover_ = false;
  if (pending_) Changed();
}

void TRecoveryFile::DiscardLeftover() {
  if (!HasLeftover()) return;
  leftover_ = false;
  RemoveFile();
  if (pending_) Changed();
}

QString TRecoveryFile::SetLeftoverAside() {
  if (!HasLeftover()) return QString();
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  for (int n = 1; n <= 100; ++n) {
    QString aside = fileName_ + QStringLiteral(".beschädigt-") + stamp;
    if (n > 1) aside += QLatin1Char('-') + QString::number(n);
    if (QFileInfo::exists(aside)) continue;
    if (!QFile::rename(fileName_, aside)) break;
    leftover_ = false;
    if (pending_) Changed();
    return aside;
  }
  return QString();
}

void TRecoveryFile::Succeeded() { failing_ = false; }

void TRecoveryFile::Fail(const QString& reason) {
  if (std::exchange(failing_, true)) return;
  emit Failed(reason);
}
