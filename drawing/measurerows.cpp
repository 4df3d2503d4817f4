#include "drawing/measurerows.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "drawing/classtable.h"
#include "drawing/objlist.h"

namespace {

// The column of a measure: the first of its label and kind that the row has not taken yet,
// else a new one at the end.
int32_t ColumnOf(std::vector<TMeasureColumn>& columns, const TMeasure& m, const std::vector<int32_t>& taken) {
  for (size_t c = 0; c < columns.size(); ++c)
    if (columns[c].Kind == m.Kind && columns[c].Label == m.Label &&
        std::find(taken.begin(), taken.end(), static_cast<int32_t>(c)) == taken.end())
      return static_cast<int32_t>(c);
  columns.push_back({m.Label, m.Kind});
  return static_cast<int32_t>(columns.size() - 1);
}

// A field after the first of a line.
void AddField(std::string& line, std::string_view field) { line.append(1, ',').append(CsvField(field)); }

}  // namespace

const TMeasure* TMeasureRow::At(int32_t column) const {
  for (size_t i = 0; i < Columns.size(); ++i)
    if (Columns[i] == column) return &Measures[i];
  return nullptr;
}

TMeasureTable MeasureTable(const TObjList& list) {
  TMeasureTable table;
  table.Rows.reserve(static_cast<size_t>(list.Count()));
  for (int32_t i = 0; i < list.Count(); ++i) {
    const TDrawObject& figure = *list.ObjNr(i);
    TMeasureRow& row = table.Rows.emplace_back();
    row.Number = i + 1;
    row.Index = i;
    row.Kind = KindName(figure);
    row.Name = figure.Name;
    row.Measures = figure.Measures();
    for (const TMeasure& m : row.Measures) row.Columns.push_back(ColumnOf(table.Columns, m, row.Columns));
  }
  return table;
}

std::string PlainNumberText(Real v) {
  if (!std::isfinite(v)) return {};
  if (v == 0) return "0";  // no "-0"
  uint64_t digits;
  int exponent;
  SignificantDigits(std::fabs(v), 15, digits, exponent);
  std::string d = std::to_string(digits);
  d.erase(d.find_last_not_of('0') + 1);  // the first digit is never 0
  const int n = static_cast<int>(d.size());
  std::string out = v < 0 ? "-" : "";
  if (exponent >= 15 || exponent < -5) {
    out += d[0];
    if (n > 1) out.append(1, '.').append(d, 1);
    return out.append(exponent < 0 ? "E-" : "E").append(std::to_string(std::abs(exponent)));
  }
  if (exponent < 0) return out.append("0.").append(static_cast<size_t>(-exponent - 1), '0').append(d);
  if (n <= exponent + 1) return out.append(d).append(static_cast<size_t>(exponent + 1 - n), '0');
  const auto point = static_cast<size_t>(exponent) + 1;
  return out.append(d, 0, point).append(1, '.').append(d, point);
}

std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out += '"';
}

std::string MeasuresCsv(const TObjList& list, const TCalibration& calibration) {
  const TMeasureTable table = MeasureTable(list);
  const std::string unit = " (" + (calibration.UnitName.empty() ? std::string("Einheit") : calibration.UnitName) + ")";
  std::string out = "Nr,Art,Name";
  for (const TMeasureColumn& c : table.Columns) {
    switch (c.Kind) {
      case TMeasureKind::Length:
        AddField(out, c.Label + unit);
        AddField(out, c.Label + " (Pixel)");
        break;
      case TMeasureKind::Angle:
        AddField(out, c.Label + " (Grad)");
        break;
      default:
        AddField(out, c.Label);
        break;
    }
  }
  out += "\r\n";
  for (const TMeasureRow& row : table.Rows) {
    out += std::to_string(row.Number);
    AddField(out, row.Kind);
    AddField(out, row.Name);
    for (size_t c = 0; c < table.Columns.size(); ++c) {
      const TMeasure* m = row.At(static_cast<int32_t>(c));
      const bool length = table.Columns[c].Kind == TMeasureKind::Length;
      if (!m) {
        out += length ? ",," : ",";
      } else if (length) {
        AddField(out, PlainNumberText(m->Value * calibration.Factor));
        AddField(out, PlainNumberText(m->Value));
      } else {
        AddField(out, m->Kind == TMeasureKind::Text ? m->Text : PlainNumberText(m->Value));
      }
    }
    out += "\r\n";
  }
  return out;
}
