#include "drawing/objlist.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "core/settings.h"
#include "drawing/classtable.h"
#include "drawing/compound.h"
#include "drawing/measureglobals.h"

// The operations that the built-in walk drives go by a local index here, re-reading the
// count at every step as the walk does; so a caller's NextObj walk is never disturbed
// and an exception inside one figure cannot leave the walk standing in the middle.

TObjList::TObjList() = default;

TObjList::~TObjList() {
  for (auto& figure : items_) figure.reset();  // in list order
}

TDrawObject* TObjList::ObjNr(int32_t index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return items_[static_cast<size_t>(index)].get();
}

void TObjList::ResetList() {
  Obj = items_.empty() ? nullptr : items_.back().get();
  for (int32_t i = 0; i < Count(); ++i) ObjNr(i)->Ready();
  FuncState = StateIdle;
  LeadLine.reset();  // an interrupted function's reference means nothing any more
}

TDrawObject* TObjList::NewObj(int32_t kind, const std::string& name) {
  int32_t row;
  if (kind == -1) {
    row = FigureClassRowOf(name);
    if (row < 0) return nullptr;
  } else if (kind < 0) {
    return nullptr;  // no row
  } else {
    row = !name.empty() || kind > KindInterCol ? KindCompound : kind;
  }
  std::unique_ptr<TDrawObject> figure = CreateFigure(row);
  if (!figure) return nullptr;
  NewKind = static_cast<uint8_t>(row);
  figure->Name = !name.empty() ? name : std::string(FigureClassRow(row)->Label) + " " + std::to_string(Count() + 1);
  Obj = Append(std::move(figure));
  return Obj;
}

bool TObjList::NextObj() {
  if (IterIndex >= 0 && IterIndex < Count()) {
    ONext = ObjNr(IterIndex);
    ++IterIndex;
    return true;
  }
  ONext = nullptr;
  IterIndex = 0;
  return false;
}

void TObjList::Draw() {
  for (int32_t i = 0; i < Count(); ++i) ObjNr(i)->Draw();
}

bool TObjList::Click(int32_t x, int32_t y) {
  if (!Obj || Obj->Complete()) NewObj(NewKind);
  Obj->Click(x, y);
  if (Obj->Dragging()) {
    FuncState = StateBuilding;
    return true;
  }
  FuncState = StateIdle;
  return false;
}

bool TObjList::Dragging() const { return Obj && Obj->Status > 0; }

void TObjList::Drag(int32_t x, int32_t y) {
  switch (FuncState) {
    case StateBuilding:
      if (!Obj) return;
      try {
        Obj->Drag(x, y);
      } catch (const std::exception&) {
        // A figure too short for its own drag: the move is simply lost.
      }
      break;
    case StateMoving:
      Move(x, y);
      break;
    case StateTurnStart:
    case StateTurning:
      Turn(x, y);
      break;
    case StateScaleRef:
    case StateScaling:
      Scale(x, y);
      break;
    default:
      break;
  }
}

TDrawObject* TObjList::FindObject(int32_t x, int32_t y) const {
  Real best = 1000;
  TDrawObject* found = nullptr;
  for (size_t i = 0; i < items_.size(); ++i) {
    const Real d = items_[i]->MinDist(x, y);
    if (d < best) {
      best = d;
      found = items_[i].get();
    }
  }
  return found;
}

void TObjList::FindHighlight(int32_t x, int32_t y) {
  TDrawObject* f = FindObject(x, y);
  if (!f) return;
  f->SetHighlight(!f->Highlighted());
  f->Draw();
}

void TObjList::DelObj() {
  if (items_.empty()) return;
  bool anyMarked = false;
  for (int32_t i = Count() - 1; i >= 0; --i) {
    if (!ObjNr(i)->Highlighted()) continue;
    anyMarked = true;
    Delete(i);
  }
  if (!anyMarked) Delete(Count() - 1);
  Obj = items_.empty() ? nullptr : items_.back().get();
  FuncState = StateIdle;
}

bool TObjList::Snap(int32_t& x, int32_t& y) const {
  for (const auto& figure : items_)
    if (figure->Snap(x, y)) return true;
  return false;
}

void TObjList::StartFunc(int32_t x, int32_t y) {
  // Any other state would step into building or marking with every figure's Status.
  if (FuncState != StateMoveChosen && FuncState != StateTurnChosen && FuncState != StateScaleChosen) return;
  OriginPt.MoveTo(x, y);
  LeadLine = TLine::StartLeadLine(x, y);
  NextState();
  if (Settings.CopyObj) CopyObj();
}

void TObjList::DoFunc(int32_t x, int32_t y) {
  if (FuncState == StateTurnStart) {
    RefValue = DirAngle(OriginPt.X, OriginPt.Y, x, y);
  } else if (FuncState == StateScaleRef) {
    const Real d = PointDistance(OriginPt.X, OriginPt.Y, x, y);
    if (d == 0) {
      // A reference of length 0 gives no factor: the click is not taken.
      ShowInfo("Vergleichsstrecke angeben");
      return;
    }
    RefValue = d;
  } else {
    return;
  }
  if (LeadLine) LeadLine->Draw();  // xor: leaves the reference line on the screen
  NextState();
}

void TObjList::Endfunc() {
  LeadLine.reset();
  SetComplete();
}

void TObjList::Move(int32_t x, int32_t y) {
  if (FuncState != StateMoving || !LeadLine || LeadLine->PointCount() < 2) return;
  const TEPoint p = LeadLine->EPt(1);
  LeadLine->Drag(x, y);
  const Real dx = x - p.X, dy = y - p.Y;
  for (int32_t i = 0; i < Count(); ++i) {
    TDrawObject* f = ObjNr(i);
    if (!f->Highlighted()) continue;
    f->Draw();
    f->Move(dx, dy);
    f->Draw();
  }
}

void TObjList::Turn(int32_t x, int32_t y) {
  if (FuncState != StateTurnStart && FuncState != StateTurning) return;
  if (LeadLine) LeadLine->Drag(x, y);
  if (FuncState != StateTurning) return;
  const Real a = DirAngle(OriginPt.X, OriginPt.Y, x, y);
  for (int32_t i = 0; i < Count(); ++i) {
    TDrawObject* f = ObjNr(i);
    if (!f->Highlighted()) continue;
    f->Draw();
    f->Turn(OriginPt.X, OriginPt.Y, a - RefValue);
    f->Draw();
  }
  RefValue = a;
}

void TObjList::Scale(int32_t x, int32_t y) {
  if (FuncState != StateScaleRef && FuncState != StateScaling) return;
  if (LeadLine) LeadLine->Drag(x, y);
  if (FuncState != StateScaling) return;
  const Real d = PointDistance(OriginPt.X, OriginPt.Y, x, y);
  // A step onto the zero point would collapse the figures into it for good; it is
  // passed over, and the next step scales from the last length that was not 0.
  if (d == 0 || RefValue == 0) return;
  for (int32_t i = 0; i < Count(); ++i) {
    TDrawObject* f = ObjNr(i);
    if (!f->Highlighted()) continue;
    f->Draw();
    f->Scale(OriginPt.X, OriginPt.Y, d / RefValue);
    f->Draw();
  }
  RefValue = d;
}

void TObjList::CopyObj() {
  // Copies land behind and are not marked, so the walk passes over them.
  for (int32_t i = 0; i < Count(); ++i)
    if (ObjNr(i)->Highlighted()) Append(ObjNr(i)->Copy());
}

void TObjList::CombineObjects() {
  if (!AnyHighlighted()) return;
  TCompound* compound = AsCompound(NewObj(KindCompound));
  for (int32_t i = Count() - 2; i >= 0; --i) {
    if (!ObjNr(i)->Highlighted()) continue;
    std::unique_ptr<TDrawObject> f = Take(i);
    if (TCompound* c = AsCompound(f.get())) {
      f.release();
      compound->Swallow(std::unique_ptr<TCompound>(c));
    } else {
      compound->Add(std::move(f));
    }
  }
  NewKind = KindLine;
  compound->SetStatus(-1);
  compound->SetHighlight(true);
  ResetList();
}

void TObjList::SetComplete() {
  for (int32_t i = 0; i < Count(); ++i) ObjNr(i)->SetStatus(-1);
  FuncState = StateIdle;
  ShowInfo("");
}

void TObjList::InfoState() const {
  switch (FuncState) {
    case StateMoveChosen:
      ShowInfo("Anfangspunkt setzen");
      break;
    case StateTurnChosen:
      ShowInfo("Drehpunkt setzen");
      break;
    case StateScaleChosen:
      ShowInfo("Nullpunkt setzen");
      break;
    default:
      break;
  }
}

bool TObjList::AnyHighlighted() const {
  for (int32_t i = 0; i < Count(); ++i)
    if (ObjNr(i)->Highlighted()) return true;
  return false;
}

void TObjList::HighlightAll(bool f) {
  for (int32_t i = 0; i < Count(); ++i) ObjNr(i)->SetHighlight(f);
}

void TObjList::SetState(uint32_t n) {
  FuncState = n;
  for (int32_t i = 0; i < Count(); ++i) ObjNr(i)->SetStatus(static_cast<int32_t>(n));
}

void TObjList::NextState() {
  SetState(FuncState + 1);
  switch (FuncState) {
    case StateMoving:
      ShowInfo("Zielpunkt festlegen");
      break;
    case StateTurnStart:
      ShowInfo("Startwinkel angeben");
      break;
    case StateTurning:
      ShowInfo("Neuen Winkel festlegen");
      break;
    case StateScaleRef:
      ShowInfo("Vergleichsstrecke angeben");
      break;
    case StateScaling:
      ShowInfo("neue Länge festlegen");
      break;
    default:
      break;
  }
}

TDrawObject* TObjList::Append(std::unique_ptr<TDrawObject> figure) {
  if (!figure) return nullptr;
  items_.push_back(std::move(figure));
  return items_.back().get();
}

std::unique_ptr<TDrawObject> TObjList::Take(int32_t index) {
  if (index < 0 || index >= Count()) return nullptr;
  std::unique_ptr<TDrawObject> figure = std::move(items_[static_cast<size_t>(index)]);
  items_.erase(items_.begin() + index);
  AfterRemoval(figure.get());
  return figure;
}

void TObjList::Delete(int32_t index) { Take(index).reset(); }

TDrawObject* TObjList::Insert(int32_t index, std::unique_ptr<TDrawObject> figure) {
  if (!figure) return nullptr;
  const auto at = items_.begin() + std::clamp(index, 0, Count());
  return items_.insert(at, std::move(figure))->get();
}

std::unique_ptr<TDrawObject> TObjList::Replace(int32_t index, std::unique_ptr<TDrawObject> figure) {
  if (index < 0 || index >= Count() || !figure) return nullptr;
  std::swap(items_[static_cast<size_t>(index)], figure);
  AfterRemoval(figure.get());
  return figure;
}

void TObjList::InsertAt(std::vector<TPlacedFigure>& figures) {
  size_t entries = 0;
  for (const TPlacedFigure& p : figures) entries += p.Figure ? 1 : 0;
  if (entries == 0) return;
  // Filled from the back, so only the figures from the first index on move, each once.
  size_t src = items_.size();
  items_.resize(items_.size() + entries);
  size_t dst = items_.size();
  for (size_t e = figures.size(); e-- > 0;) {
    if (!figures[e].Figure) continue;
    --entries;  // those still to come lie below this one
    const size_t at = std::clamp(static_cast<size_t>(std::max(figures[e].Index, 0)), entries, src + entries);
    while (dst > at + 1) items_[--dst] = std::move(items_[--src]);
    items_[--dst] = std::move(figures[e].Figure);
  }
}

void TObjList::TakeAt(std::vector<TPlacedFigure>& figures) {
  if (figures.empty()) return;
  const size_t n = items_.size();
  size_t write = static_cast<size_t>(std::clamp(figures.front().Index, 0, Count()));
  size_t e = 0;
  for (size_t read = write; read < n; ++read) {
    while (e < figures.size() && figures[e].Index < static_cast<int32_t>(read)) ++e;
    if (e < figures.size() && figures[e].Index == static_cast<int32_t>(read) && !figures[e].Figure) {
      figures[e++].Figure = std::move(items_[read]);
    } else {
      items_[write++] = std::move(items_[read]);
    }
  }
  items_.resize(write);
  for (const TPlacedFigure& p : figures)
    if (p.Figure) AfterRemoval(p.Figure.get());
}

void TObjList::AfterRemoval(const TDrawObject* removed) {
  if (Obj == removed) Obj = items_.empty() ? nullptr : items_.back().get();
  if (ONext == removed) ONext = nullptr;
}
