#pragma once
// The ordered, owning list of figures on which the overlay's editing works: building
// figures click by click, finding, marking, deleting, snapping, copying, joining, and
// the two-step functions move, turn and scale. Every compound keeps its members in one.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "drawing/drawobject.h"
#include "drawing/figures.h"

// A figure with the place it has in a list, or is to have there; the figure is none
// while it stands in the list.
struct TPlacedFigure {
  int32_t Index = 0;
  std::unique_ptr<TDrawObject> Figure;
};

// Values of TObjList::FuncState. While a move, turn or scale runs (221 to 242) every
// figure's Status equals the state, so the figures draw as rubber bands.
enum TFuncState : uint32_t {
  StateIdle = 0,
  StateBuilding = 1,
  StateMarkOnce = 211,
  StateMarking = 212,
  StateMoveChosen = 220,
  StateMoving = 221,
  StateTurnChosen = 230,
  StateTurnStart = 231,
  StateTurning = 232,
  StateScaleChosen = 240,
  StateScaleRef = 241,
  StateScaling = 242,
};

class TObjList {
 public:
  TDrawObject* ONext = nullptr;    // where the last step of the built-in walk stands
  TDrawObject* Obj = nullptr;      // the figure that receives clicks and drags
  std::unique_ptr<TLine> LeadLine;  // the reference of a running move, turn or scale
  uint8_t NewKind = 0;             // class table row of the next figure a click starts
  int32_t IterIndex = 0;
  uint32_t FuncState = StateIdle;
  TEPoint OriginPt;                // start of a move, pivot of a turn, zero of a scale
  Real RefValue = 0;               // start angle of a turn (radians), reference length of a scale

  TObjList();
  ~TObjList();
  TObjList(const TObjList&) = delete;
  TObjList& operator=(const TObjList&) = delete;

  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  TDrawObject* ObjNr(int32_t index) const;  // none outside the list

  // Obj := last figure; every figure made ready; idle, and the lead line of an
  // interrupted function dropped.
  void ResetList();
  // Kind -1 creates by class name (exact, with case; none when no row has it). Any other
  // kind creates its row, or a compound for a kind above 6 or when a name is given;
  // other negative kinds have no row and create nothing. The new figure becomes Obj.
  TDrawObject* NewObj(int32_t kind, const std::string& name = {});
  // One step of the built-in walk; the figure stands in ONext. Not reentrant.
  bool NextObj();

  void Draw();
  // True while the current figure is still being built.
  bool Click(int32_t x, int32_t y);
  bool Dragging() const;
  void Drag(int32_t x, int32_t y);
  // The figure with a point nearest to (x, y), the first of equals; none beyond 1000 pixels.
  TDrawObject* FindObject(int32_t x, int32_t y) const;
  void FindHighlight(int32_t x, int32_t y);
  // Deletes the marked figures, or the last one when none is marked.
  void DelObj();
  // Pulls (x, y) onto a point of the first figure that has one within 15 pixels.
  bool Snap(int32_t& x, int32_t& y) const;

  // The steps of move (220), turn (230) and scale (240): StartFunc takes the origin,
  // DoFunc the reference (turn and scale only), Endfunc ends the function.
  void StartFunc(int32_t x, int32_t y);
  void DoFunc(int32_t x, int32_t y);
  void Endfunc();
  // Mouse steps of the functions, called by Drag.
  void Move(int32_t x, int32_t y);
  void Turn(int32_t x, int32_t y);
  void Scale(int32_t x, int32_t y);

  void CopyObj();         // appends an unmarked copy of every marked figure
  void CombineObjects();  // joins the marked figures into a new compound
  void SetComplete();
  void InfoState() const;
  bool AnyHighlighted() const;
  void HighlightAll(bool f);
  void SetState(uint32_t n);
  void NextState();

  // Figures handed in and out as they are (compounds, joining, loading, cancelling).
  TDrawObject* Append(std::unique_ptr<TDrawObject> figure);  // Obj stays
  std::unique_ptr<TDrawObject> Take(int32_t index);          // none outside the list
  void Delete(int32_t index);                                // takes out and destroys
  // Puts a figure in at index (clamped to 0 .. Count), the ones from there on move up; Obj stays.
  TDrawObject* Insert(int32_t index, std::unique_ptr<TDrawObject> figure);
  // Puts a figure in the place of the one at index and hands that one out; none outside the list.
  std::unique_ptr<TDrawObject> Replace(int32_t index, std::unique_ptr<TDrawObject> figure);
  // Many at once in one pass over the list, as undo needs them. InsertAt puts each figure in
  // at its index (ascending: the index it has afterwards); TakeAt takes the figures at the
  // indices (ascending) into the entries. The entries keep their indices.
  void InsertAt(std::vector<TPlacedFigure>& figures);
  void TakeAt(std::vector<TPlacedFigure>& figures);

 private:
  void AfterRemoval(const TDrawObject* removed);

  std::vector<std::unique_ptr<TDrawObject>> items_;
};
