#pragma once
// Figures made of member figures: the general compound that joining makes, and the
// kinds derived from it (ratio of two lines, intercolumniation, ready-made compound).

#include <memory>
#include <string>

#include "drawing/drawobject.h"
#include "drawing/objlist.h"

class TCompound : public TDrawObject {
 public:
  // The members in order; the compound owns them. Its own Points stay empty.
  std::unique_ptr<TObjList> FCompoundObjects;

  TCompound();
  ~TCompound() override;

  std::unique_ptr<TDrawObject> Create() const override;
  std::unique_ptr<TDrawObject> Copy() const override;
  void Click(int32_t x, int32_t y) override;
  void Drag(int32_t x, int32_t y) override;
  void Draw() override;
  void Move(Real dx, Real dy) override;
  void Turn(Real cx, Real cy, Real angle) override;
  void Scale(Real cx, Real cy, Real factor) override;
  void SaveToFile(TFigureWriter& out) const override;
  bool ReadFromFile(const TSectionLines& lines) override;
  // The point of the member built last, which the measure bar follows.
  TScreenPoint StatusPt(int32_t i) const override;
  Real MinDist(int32_t x, int32_t y) const override;
  bool Snap(int32_t& x, int32_t& y) const override;
  std::string Properties() const override;
  std::vector<TMeasure> Measures() const override;
  void SetStatus(int32_t n) override;
  void SetHighlight(bool f) override;
  bool Highlighted() const override;
  std::string ClassName() const override { return "TCompound"; }

  int32_t MemberCount() const { return FCompoundObjects->Count(); }
  TDrawObject* Member(int32_t i) const { return FCompoundObjects->ObjNr(i); }
  void Add(std::unique_ptr<TDrawObject> figure);
  // Takes over every member of c in c's order and destroys the emptied c.
  void Swallow(std::unique_ptr<TCompound> c);
};

// Two lines that meet at a common point: their lengths, ratio and the angle between them.
class TRatio : public TCompound {
 public:
  std::unique_ptr<TDrawObject> Create() const override;
  void Click(int32_t x, int32_t y) override;
  std::string Properties() const override;
  std::vector<TMeasure> Measures() const override;
  std::string ClassName() const override { return "TRatio"; }
};

// A column (circle), the free space to the next column (line) and that next column:
// the spacing in column diameters and its classical class.
class TInterCol : public TCompound {
 public:
  TInterCol();
  std::unique_ptr<TDrawObject> Create() const override;
  void Click(int32_t x, int32_t y) override;
  void Drag(int32_t x, int32_t y) override;
  std::string Properties() const override;
  std::vector<TMeasure> Measures() const override;
  std::string ClassName() const override { return "TInterCol"; }
};

// A compound that only a figures file makes; it takes no clicks.
class TReady : public TCompound {
 public:
  std::unique_ptr<TDrawObject> Create() const override;
  void Click(int32_t x, int32_t y) override;
  void Drag(int32_t x, int32_t y) override;
  std::string ClassName() const override { return "TReady"; }
};

// The compound of a figure, or none for a simple one.
inline TCompound* AsCompound(TDrawObject* f) { return dynamic_cast<TCompound*>(f); }
