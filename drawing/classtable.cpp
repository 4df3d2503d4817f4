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
