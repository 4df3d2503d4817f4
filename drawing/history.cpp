#include "drawing/history.h"

#include <algorithm>
#include <utility>

#include "drawing/classtable.h"
#include "drawing/compound.h"

namespace {

const TCompound* AsConstCompound(const TDrawObject& f) { return dynamic_cast<const TCompound*>(&f); }

bool SamePoints(const TDrawObject& a, const TDrawObject& b) {
  if (a.PointCount() != b.PointCount()) return false;
  for (int32_t i = 0; i < a.PointCount(); ++i)
    if (a.EPt(i).X != b.EPt(i).X || a.EPt(i).Y != b.EPt(i).Y) return false;
  const TCompound* ca = AsConstCompound(a);
  const TCompound* cb = AsConstCompound(b);
  if (!ca || !cb) return !ca && !cb;
  if (ca->MemberCount() != cb->MemberCount()) return false;
  for (int32_t i = 0; i < ca->MemberCount(); ++i)
    if (!SamePoints(*ca->Member(i), *cb->Member(i))) return false;
  return true;
}

// "Kreis löschen" for one figure, "3 Figuren löschen" for more.
template <typename Figures>
std::string FiguresLabel(const Figures& figures, const std::string& verb) {
  if (figures.size() == 1) return KindName(*figures.front()) + " " + verb;
  return std::to_string(figures.size()) + " Figuren " + verb;
}

// Where ResetList leaves a list, without making every figure ready again: undo must not
// cost the whole list. Only complete figures go in and out, so none needs it.
void Settle(TObjList& list) {
  list.FuncState = StateIdle;
  list.LeadLine.reset();
  list.Obj = list.ObjNr(list.Count() - 1);
  list.ONext = nullptr;
  list.IterIndex = 0;
}

// A figure still being built is no part of any step: it goes first, as Esc takes it.
void DropHalfBuilt(TObjList& list) {
  if (list.FuncState != StateBuilding || !list.Obj || list.Obj->Complete()) return;
  for (int32_t i = list.Count() - 1; i >= 0; --i)
    if (list.ObjNr(i) == list.Obj) {
      list.Delete(i);
      break;
    }
  Settle(list);
}

void SetMark(TObjList& list, int32_t index, bool on) {
  if (TDrawObject* f = list.ObjNr(index)) f->SetHighlight(on);
}

void SwapChanged(TFigureStep& step, TObjList& list) {
  for (TPlacedFigure& c : step.Changed) c.Figure = list.Replace(c.Index, std::move(c.Figure));
}

size_t StepBytes(const TFigureStep& step, const TObjList& list) {
  size_t bytes = sizeof(TFigureStep) + step.Label.capacity() + step.Marks.size() * sizeof(TMarkChange);
  for (const auto* entries : {&step.Removed, &step.Added, &step.Changed}) {
    bytes += entries->size() * sizeof(TPlacedFigure);
    // Added figures stand in the list now and come to the step when undone.
    for (const TPlacedFigure& p : *entries) {
      const TDrawObject* f = p.Figure ? p.Figure.get() : list.ObjNr(p.Index);
      if (f) bytes += FigureBytes(*f);
    }
  }
  return bytes;
}

}  // namespace

std::unique_ptr<TDrawObject> CloneFigure(const TDrawObject& figure) {
  std::unique_ptr<TDrawObject> c = figure.Create();
  c->Name = figure.Name;
  c->PropertiesText = figure.PropertiesText;
  c->Options = figure.Options;
  c->Points = figure.Points;
  c->Status = figure.Status;
  c->Highlight = figure.Highlight;
  if (const TCompound* from = AsConstCompound(figure)) {
    TCompound* to = AsCompound(c.get());
    const TObjList& members = *from->FCompoundObjects;
    TObjList& into = *to->FCompoundObjects;
    for (int32_t i = 0; i < members.Count(); ++i) {
      TDrawObject* member = into.Append(CloneFigure(*members.ObjNr(i)));
      if (members.Obj == members.ObjNr(i)) into.Obj = member;
    }
    into.NewKind = members.NewKind;
    into.FuncState = members.FuncState;
  }
  return c;
}

size_t FigureBytes(const TDrawObject& figure) {
  // The object with its allocations' overhead, and what its texts and points hold.
  size_t bytes = sizeof(TCompound) + 64 + figure.Points.capacity() * sizeof(TEPoint) + figure.Name.capacity() +
                 figure.PropertiesText.capacity();
  if (const TCompound* c = AsConstCompound(figure)) {
    bytes += sizeof(TObjList);
    for (int32_t i = 0; i < c->MemberCount(); ++i) bytes += sizeof(void*) + FigureBytes(*c->Member(i));
  }
  return bytes;
}

// --- Changes ---------------------------------------------------------------------------

bool TFigureHistory::Push(TFigureStep step, const TObjList& list) {
  if (step.Empty()) return false;
  for (const TFigureStep& s : undone_) bytes_ -= s.Bytes;
  undone_.clear();
  step.Serial = nextSerial_++;
  step.Bytes = StepBytes(step, list);
  bytes_ += step.Bytes;
  done_.push_back(std::move(step));
  // The newest step stays even alone above the limit: its figures were in the list a moment ago.
  while (bytes_ > limit_ && done_.size() > 1) {
    base_ = done_.front().Serial;
    bytes_ -= done_.front().Bytes;
    done_.pop_front();
  }
  return true;
}

bool TFigureHistory::RecordDrawn(const TObjList& list, int32_t index) {
  const TDrawObject* f = list.ObjNr(index);
  if (!f) return false;
  TFigureStep step;
  step.Label = KindName(*f) + " zeichnen";
  step.Added.push_back({index, nullptr});
  return Push(std::move(step), list);
}

bool TFigureHistory::RecordLoaded(const TObjList& list, int32_t first, std::optional<TCalibrationChange> calibration) {
  TFigureStep step;
  step.Label = "Figuren laden";
  for (int32_t i = std::max(first, 0); i < list.Count(); ++i) step.Added.push_back({i, nullptr});
  if (calibration && calibration->Before != calibration->After) step.Calibration = std::move(calibration);
  return Push(std::move(step), list);
}

bool TFigureHistory::DeleteFigures(TObjList& list) {
  if (list.Count() == 0) return false;
  TFigureStep step;
  std::vector<const TDrawObject*> figures;
  for (int32_t i = 0; i < list.Count(); ++i)
    if (list.ObjNr(i)->Highlighted()) {
      step.Removed.push_back({i, nullptr});
      figures.push_back(list.ObjNr(i));
    }
  if (step.Removed.empty()) {
    step.Removed.push_back({list.Count() - 1, nullptr});
    figures.push_back(list.ObjNr(list.Count() - 1));
  }
  step.Label = FiguresLabel(figures, "löschen");
  list.TakeAt(step.Removed);
  Settle(list);
  Push(std::move(step), list);
  return true;
}

bool TFigureHistory::DeleteAll(TObjList& list) {
  if (list.Count() == 0) return false;
  TFigureStep step;
  step.Label = "Alle Figuren löschen";
  for (int32_t i = 0; i < list.Count(); ++i) step.Removed.push_back({i, nullptr});
  list.TakeAt(step.Removed);
  Settle(list);
  Push(std::move(step), list);
  return true;
}

bool TFigureHistory::JoinFigures(TObjList& list) {
  if (!list.AnyHighlighted()) return false;
  // The compound takes the figures themselves (and dissolves compounds among them), so
  // undo brings back copies of them as they stand now.
  TFigureStep step;
  std::vector<const TDrawObject*> figures;
  for (int32_t i = 0; i < list.Count(); ++i) {
    const TDrawObject* f = list.ObjNr(i);
    if (!f->Highlighted()) continue;
    step.Removed.push_back({i, CloneFigure(*f)});
    figures.push_back(f);
  }
  step.Label = FiguresLabel(figures, "verbinden");
  list.CombineObjects();
  step.Added.push_back({list.Count() - 1, nullptr});
  Push(std::move(step), list);
  return true;
}

std::vector<uint8_t> TFigureHistory::Marks(const TObjList& list) {
  std::vector<uint8_t> marks(static_cast<size_t>(list.Count()));
  for (int32_t i = 0; i < list.Count(); ++i) marks[static_cast<size_t>(i)] = list.ObjNr(i)->Highlighted();
  return marks;
}

bool TFigureHistory::RecordMarks(const TObjList& list, const std::vector<uint8_t>& before) {
  if (before.size() != static_cast<size_t>(list.Count())) return false;  // not one list any more
  TFigureStep step;
  step.Label = "Markierung";
  for (int32_t i = 0; i < list.Count(); ++i) {
    const bool was = before[static_cast<size_t>(i)] != 0, now = list.ObjNr(i)->Highlighted();
    if (was != now) step.Marks.push_back({i, was, now});
  }
  return Push(std::move(step), list);
}

bool TFigureHistory::RecordCalibration(const TCalibration& before, const TCalibration& after) {
  if (before == after) return false;
  TFigureStep step;
  step.Label = "Kalibrierung";
  step.Calibration = TCalibrationChange{before, after};
  return Push(std::move(step), TObjList());
}

// --- Move, turn and scale --------------------------------------------------------------------

void TFigureHistory::BeginEdit(TObjList& list, std::string verb) {
  EndEdit(list);
  Edit e;
  e.Verb = std::move(verb);
  e.CopiesFrom = list.Count();
  for (int32_t i = 0; i < list.Count(); ++i)
    if (list.ObjNr(i)->Highlighted()) e.Before.push_back({i, CloneFigure(*list.ObjNr(i))});
  edit_ = std::move(e);
}

bool TFigureHistory::EndEdit(TObjList& list) {
  if (!edit_) return false;
  Edit e = std::move(*edit_);
  edit_.reset();
  if (list.Count() < e.CopiesFrom) return false;  // the list went another way meanwhile
  TFigureStep step;
  std::vector<const TDrawObject*> figures;
  for (const TPlacedFigure& b : e.Before) figures.push_back(b.Figure.get());
  const bool copies = list.Count() > e.CopiesFrom;
  step.Label = FiguresLabel(figures, copies ? "kopieren und " + e.Verb : e.Verb);
  for (TPlacedFigure& b : e.Before) {
    const TDrawObject* now = list.ObjNr(b.Index);
    if (now && !SamePoints(*now, *b.Figure)) step.Changed.push_back(std::move(b));
  }
  for (int32_t i = e.CopiesFrom; i < list.Count(); ++i) step.Added.push_back({i, nullptr});
  return Push(std::move(step), list);
}

void TFigureHistory::CancelEdit(TObjList& list) {
  if (!edit_) return;
  Edit e = std::move(*edit_);
  edit_.reset();
  if (list.Count() >= e.CopiesFrom) {
    while (list.Count() > e.CopiesFrom) list.Delete(list.Count() - 1);
    for (TPlacedFigure& b : e.Before) list.Replace(b.Index, std::move(b.Figure));
  }
  list.SetComplete();
  Settle(list);
}

// --- Undo and redo --------------------------------------------------------------------------

THistoryResult TFigureHistory::Undo(TObjList& list) {
  CancelEdit(list);
  DropHalfBuilt(list);
  if (done_.empty()) return {};
  TFigureStep step = std::move(done_.back());
  done_.pop_back();
  for (const TMarkChange& m : step.Marks) SetMark(list, m.Index, m.Before);
  SwapChanged(step, list);
  list.TakeAt(step.Added);
  list.InsertAt(step.Removed);
  Settle(list);
  THistoryResult result{true, {}};
  if (step.Calibration) result.Calibration = step.Calibration->Before;
  undone_.push_back(std::move(step));
  return result;
}

THistoryResult TFigureHistory::Redo(TObjList& list) {
  CancelEdit(list);
  DropHalfBuilt(list);
  if (undone_.empty()) return {};
  TFigureStep step = std::move(undone_.back());
  undone_.pop_back();
  list.TakeAt(step.Removed);
  list.InsertAt(step.Added);
  SwapChanged(step, list);
  for (const TMarkChange& m : step.Marks) SetMark(list, m.Index, m.After);
  Settle(list);
  THistoryResult result{true, {}};
  if (step.Calibration) result.Calibration = step.Calibration->After;
  done_.push_back(std::move(step));
  return result;
}
