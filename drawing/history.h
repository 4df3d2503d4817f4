#pragma once
// Undo and redo of the changes to a figure list. A step keeps only what it changed, so it
// costs what it touches and not the whole list: the figures it took out (kept as they were,
// by index), the figures it put in (by index; kept while undone), the other version of each
// figure it changed (by index; swapped at undo and redo), marks, and a calibration.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "drawing/calibration.h"
#include "drawing/objlist.h"

struct TCalibrationChange {
  TCalibration Before, After;
};

struct TMarkChange {
  int32_t Index = 0;
  bool Before = false, After = false;
};

struct TFigureStep {
  std::string Label;  // German, what the menu says after "Rückgängig: "
  uint64_t Serial = 0;
  size_t Bytes = 0;   // estimated, fixed when the step is kept
  std::vector<TPlacedFigure> Removed;  // indices in the list before the change
  std::vector<TPlacedFigure> Added;    // indices in the list after the change
  std::vector<TPlacedFigure> Changed;  // indices after; the version that is not in the list
  std::vector<TMarkChange> Marks;
  std::optional<TCalibrationChange> Calibration;

  bool Empty() const { return Removed.empty() && Added.empty() && Changed.empty() && Marks.empty() && !Calibration; }
};

// What an undo or redo did.
struct THistoryResult {
  bool Done = false;
  std::optional<TCalibration> Calibration;  // the one to take now, when the step had one
};

class TFigureHistory {
 public:
  // Enough for a few hundred wipes of a large drawing; beyond it the oldest steps go.
  static constexpr size_t DefaultByteLimit = size_t{64} << 20;

  explicit TFigureHistory(size_t byteLimit = DefaultByteLimit) : limit_(byteLimit) {}
  TFigureHistory(const TFigureHistory&) = delete;
  TFigureHistory& operator=(const TFigureHistory&) = delete;
  TFigureHistory(TFigureHistory&&) = default;
  TFigureHistory& operator=(TFigureHistory&&) = default;

  // --- Changes. Each keeps one step (none when nothing changed: false) and drops the redo
  // steps.
  // The figure at index is finished ("Kreis zeichnen").
  bool RecordDrawn(const TObjList& list, int32_t index);
  // The figures from index first to the end came from a file, which may have brought its
  // calibration along.
  bool RecordLoaded(const TObjList& list, int32_t first, std::optional<TCalibrationChange> calibration = {});
  // Deletes the marked figures, or the last one when none is marked (Del).
  bool DeleteFigures(TObjList& list);
  // Deletes every figure ("C").
  bool DeleteAll(TObjList& list);
  // Joins the marked figures into a new compound ("Objekte verbinden").
  bool JoinFigures(TObjList& list);
  // The marks of the figures before a marking operation; RecordMarks keeps what it changed.
  static std::vector<uint8_t> Marks(const TObjList& list);
  bool RecordMarks(const TObjList& list, const std::vector<uint8_t>& before);
  bool RecordCalibration(const TCalibration& before, const TCalibration& after);

  // A move, turn or scale from its first click to its last: BeginEdit (before StartFunc, which
  // appends the copies) keeps the marked figures as they are; EndEdit makes one step of all
  // that happened since; CancelEdit puts the figures back as they were, copies gone, and
  // ends the function. verb: "verschieben", "drehen", "skalieren". An edit still running at
  // BeginEdit ends as a step first.
  void BeginEdit(TObjList& list, std::string verb);
  bool Editing() const { return edit_.has_value(); }
  bool EndEdit(TObjList& list);
  void CancelEdit(TObjList& list);

  // Undo and redo leave the list idle with its last figure in hand; a running edit is
  // cancelled first. The caller redraws and takes the result's calibration.
  THistoryResult Undo(TObjList& list);
  THistoryResult Redo(TObjList& list);
  bool CanUndo() const { return !done_.empty(); }
  bool CanRedo() const { return !undone_.empty(); }
  std::string UndoLabel() const { return done_.empty() ? std::string() : done_.back().Label; }
  std::string RedoLabel() const { return undone_.empty() ? std::string() : undone_.back().Label; }
  size_t UndoCount() const { return done_.size(); }
  size_t RedoCount() const { return undone_.size(); }

  // The state the figures file holds: MarkSaved after a save or load; Modified while the
  // figures stand elsewhere.
  void MarkSaved() { saved_ = Position(); }
  bool Modified() const { return Position() != saved_; }

  size_t Bytes() const { return bytes_; }
  size_t ByteLimit() const { return limit_; }

 private:
  struct Edit {
    std::vector<TPlacedFigure> Before;  // clones of the marked figures
    int32_t CopiesFrom = 0;
    std::string Verb;
  };

  // The serial of the step the list stands after.
  uint64_t Position() const { return done_.empty() ? base_ : done_.back().Serial; }
  bool Push(TFigureStep step, const TObjList& list);

  std::deque<TFigureStep> done_;     // oldest first
  std::vector<TFigureStep> undone_;  // the next to redo last
  std::optional<Edit> edit_;
  uint64_t nextSerial_ = 1;
  uint64_t base_ = 0;   // the serial of the last step dropped for memory
  uint64_t saved_ = 0;
  size_t bytes_ = 0;
  size_t limit_;
};

// An exact, independent copy of a figure: name, marks and state included (Copy makes a new
// figure named as a copy).
std::unique_ptr<TDrawObject> CloneFigure(const TDrawObject& figure);
// What a figure costs in memory, roughly.
size_t FigureBytes(const TDrawObject& figure);
