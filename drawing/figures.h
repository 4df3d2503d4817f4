#pragma once
// The simple figure kinds: line, circle, arc, rectangle and square.

#include <memory>

#include "drawing/drawobject.h"

class TLine : public TDrawObject {
 public:
  std::unique_ptr<TDrawObject> Create() const override;
  void Click(int32_t x, int32_t y) override;
  void Drag(int32_t x, int32_t y) override;
  void Finish() override;
  void Draw() override;
  void WriteResults() override;
  std::string Properties() const override;
  std::vector<TMeasure> Measures() const override;
  std::string ClassName() const override { return "TLine"; }
  int32_t ConstructionPoints() const override { return 2; }

  // A lead line: a rubber band from (x, y) that follows Drag in the marking colour.
  // Never finished and never labelled; its owner draws it once more to erase it.
  static std::unique_ptr<TLine> StartLeadLine(int32_t x, int32_t y);
};

class TCircle : public TDrawObject {
 public:
  std::unique_ptr<TDrawObject> Create() const override;
  void Click(int32_t x, int32_t y) override;
  void Drag(int32_t x, int32_t y) override;
  void Finish() override;
  void Draw() override;
  void WriteResults() override;
  std::string Properties() const override;
  std::vector<TMeasure> Measures() const override;
  std::string ClassName() const override { return "TCircle"; }
  int32_t ConstructionPoints() const override { return 2; }
};

class TArc : public TDrawObject {
 public:
  std::unique_ptr<TLine> Leadline;  // between the first and the last click only

  std::unique_ptr<TDrawObject> Create() const override;
  void Click(int32_t x, int32_t y) override;
  void Drag(int32_t x, int32_t y) override;
  void Ready() override;
  void Finish() override;
  void Draw() override;
  void WriteResults() override;
  std::string Properties() const override;
  std::vector<TMeasure> Measures() const override;
  std::string ClassName() const override { return "TArc"; }
  int32_t ConstructionPoints() const override { return 3; }

 private:
  bool PutEndOnCircle();
};

class TReck : public TDrawObject {
 public:
  std::unique_ptr<TLine> Leadline;  // between the first and the second click only

  std::unique_ptr<TDrawObject> Create() const override;
  void Click(int32_t x, int32_t y) override;
  void Drag(int32_t x, int32_t y) override;
  void Ready() override;
  void Finish() override;
  void Draw() override;
  void WriteResults() override;
  std::string Properties() const override;
  std::vector<TMeasure> Measures() const override;
  std::string ClassName() const override { return "TReck"; }
  int32_t ConstructionPoints() const override { return 4; }

  virtual void Setup(int32_t x, int32_t y);  // 22: places P2 and P3 for a mouse position
  virtual void DrawDiag(int32_t k);          // 23: dotted diagonal
};

class TSquare : public TReck {
 public:
  std::unique_ptr<TDrawObject> Create() const override;
  void Click(int32_t x, int32_t y) override;
  void WriteResults() override;
  std::string ClassName() const override { return "TSquare"; }
};
