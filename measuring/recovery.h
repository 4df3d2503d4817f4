#pragma once
// The figures in hand, kept in a file of the user's state folder so that a crash, a kill or
// a lost session costs at most the last second or two of work. The file is an ordinary
// figures file with the calibration; the overlay offers it back at the next "Messen".
//
// One file per process: each run holds a lock beside the file it writes for as long as it
// runs (QLockFile, which knows a lock of a process that died as stale), so a second copy of
// the program (another display, another session, a second machine on the same home folder)
// takes the next free name instead of writing over the first one's figures. The name carries
// the machine's name as well, as a lock is only known stale on the machine that took it. The
// first free name is the one a crashed run held, so the next run finds its figures there.

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <functional>
#include <memory>

#include "drawing/calibration.h"
#include "drawing/figfile.h"

class QLockFile;
class TObjList;

// What is to be kept: copies of the figures (null: nothing, the file goes) and their
// calibration. Made on the interface thread, written on another. Later: not now, the
// interface is busy (a figure in hand, whose steps must not wait for the copy).
struct TFiguresSnapshot {
  std::shared_ptr<const TObjList> Figures;
  TCalibration Calibration;
  bool Later = false;
  static TFiguresSnapshot NotNow() {
    TFiguresSnapshot s;
    s.Later = true;
    return s;
  }
};

// Every figure of the list copied with its members, under its own name.
std::unique_ptr<TObjList> CopyFigures(const TObjList& list);

// Where the file may lie, the first that can be made serves: $XDG_STATE_HOME/mensolde (or
// ~/.local/state/mensolde), then <cache>/mensolde.
QStringList RecoveryFolders();

class TRecoveryFile : public QObject {
  Q_OBJECT

 public:
  // mayWait: whether the source may answer Later.
  using Source = std::function<TFiguresSnapshot(bool mayWait)>;
  static constexpr int MaxSlots = 8;  // copies of the program on one machine with a file each

  // source: asked on the interface thread, at the time of writing, for what is to be kept.
  TRecoveryFile(const QStringList& folders, Source source, QObject* parent = nullptr);
  // Waits for a write under way; the file stays (the figures were not saved).
  ~TRecoveryFile() override;

  // How long changes are gathered before one write; how soon a source that answers Later is
  // asked again, and for how long at most after the first change not yet written.
  int DelayMs = 1000;
  int RetryMs = 200;
  int MaxWaitMs = 5000;

  // The figures changed: written within DelayMs, off the interface thread. Until a file of
  // an earlier run has been dealt with, nothing is written over it.
  void Changed();
  // Saved or discarded: nothing to keep, the file goes (after a write under way).
  void Remove();
  // What is pending is taken now (the source may not answer Later) and written.
  void WriteNow();
  // Writes what is pending at once and waits for it, at most timeoutMs (the session ends);
  // true when everything is on the disk or removed.
  bool Settle(int timeoutMs);
  // A write under way or waiting for its time; under way.
  bool Busy() const { return busy_ || timer_.isActive(); }
  bool Writing() const { return busy_; }

  // The file of this run; empty when no folder could be made or every name is taken.
  QString FileName();
  QString LockFileName();

  // A file an earlier run of this name left behind, not yet dealt with.
  bool HasLeftover();
  QDateTime LeftoverTime();
  // Reads the leftover into the list (appended) and the calibration (untouched when the
  // file keeps none). Anything but Ok: the file is damaged, see SetLeftoverAside.
  TLoadResult ReadLeftover(TObjList& figures, TCalibration& calibration, TLoadReport& report);
  // The leftover is restored: its figures are this run's now, changes write over it again.
  void LeftoverTaken();
  // The user does not want it: removed.
  void DiscardLeftover();
  // A damaged leftover renamed to "<name>.beschädigt-<time>", never removed unread; answers
  // the new name, or empty when the rename failed (the file then stays and is not written
  // over in this run).
  QString SetLeftoverAside();

 signals:
  // A write or a removal failed (German reason); once until the next one succeeds.
  void Failed(const QString& reason);
  // The file was written (tests and benchmarks wait for it).
  void Written();

 private:
  bool Claim();
  void StartWrite(bool mayWait);
  void WriteDone(TSaveResult result);
  void RemoveFile();
  void Succeeded();
  void Fail(const QString& reason);

  QStringList folders_;
  Source source_;
  QTimer timer_;
  QElapsedTimer waiting_;  // since the first change not yet written
  QThreadPool pool_;  // one thread: writes stay in order
  bool claimed_ = false;
  std::unique_ptr<QLockFile> lock_;
  QString fileName_;
  bool leftover_ = false;   // a file of an earlier run, unread or not yet dealt with
  bool pending_ = false;    // a change not yet written
  bool busy_ = false;       // a write under way
  bool removeAfter_ = false;  // the file goes when the write under way is done
  bool failing_ = false;
};
