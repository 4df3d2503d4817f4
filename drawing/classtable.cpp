#include "drawing/classtable.h"

#include <iterator>

#include "drawing/compound.h"
#include "drawing/figures.h"

namespace {

template <class T>
std::unique_ptr<TDrawObject> Make() {
  return std::make_unique<T>();
}

// Row order is the kind number and is stored nowhere else.
const TFigureClass Rows[] = {
    {"TLine", "Strecke", &Make<TLine>},
    {"TReck", "Rechteck", &Make<TReck>},
    {"TSquare", "Quadrat", &Make<TSquare>},
    {"TCircle", "Kreis", &Make<TCircle>},
    {"TArc", "Bogen", &Make<TArc>},
    {"TRatio", "Ratio", &Make<TRatio>},
    {"TInterCol", "Interkolumnium", &Make<TInterCol>},
    {"TCompound", "Verbund", &Make<TCompound>},
    {"TReady", "ReadyMade", &Make<TReady>},
};

}  // namespace

int FigureClassCount() { return static_cast<int>(std::size(Rows)); }

const TFigureClass* FigureClassRow(int row) {
  if (row < 0 || row >= FigureClassCount()) return nullptr;
  return &Rows[row];
}

int FigureClassRowOf(std::string_view className) {
  for (int row = 0; row < FigureClassCount(); ++row)
    if (className == Rows[row].ClassName) return row;
  return -1;
}

std::unique_ptr<TDrawObject> CreateFigure(int row) {
  const TFigureClass* c = FigureClassRow(row);
  return c ? c->Make() : nullptr;
}

std::string KindName(const TDrawObject& figure) {
  // The labels of the kind box, but words a reader of a table understands.
  const std::string type = figure.ClassName();
  if (type == "TRatio") return "Verhältnis";
  if (type == "TReady") return "Fertigfigur";
  const int row = FigureClassRowOf(type);
  return row >= 0 ? Rows[row].Label : type;
}
