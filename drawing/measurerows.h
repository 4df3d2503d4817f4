#pragma once
// The measures of a figure list as a table, one row per figure of the list (a compound is
// one row) and one column for every measure label in the order the rows first show it, so
// that figures of different kinds share a rectangle; and that table as CSV for spreadsheets.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "drawing/calibration.h"
#include "drawing/drawobject.h"

class TObjList;

struct TMeasureColumn {
  std::string Label;
  TMeasureKind Kind = TMeasureKind::Length;
  friend bool operator==(const TMeasureColumn&, const TMeasureColumn&) = default;
};

struct TMeasureRow {
  int32_t Number = 0;  // from 1
  int32_t Index = 0;   // of the figure in the list
  std::string Kind;    // KindName
  std::string Name;
  std::vector<TMeasure> Measures;
  std::vector<int32_t> Columns;  // the table column of each measure

  // The measure in a column of the table; none where the figure has none.
  const TMeasure* At(int32_t column) const;
};

struct TMeasureTable {
  std::vector<TMeasureColumn> Columns;
  std::vector<TMeasureRow> Rows;
};

// One pass over the list.
TMeasureTable MeasureTable(const TObjList& list);

// A number for a program to read: a dot, no grouping, up to 15 significant digits, an
// exponent ("1.5E-20") only for very large or small values; empty for no number (inf, NaN).
std::string PlainNumberText(Real v);
// A field of a CSV line: in quotes, with quotes doubled, when it holds a comma, a quote,
// CR or LF.
std::string CsvField(std::string_view text);
// A header row and one row per figure: Nr, Art, Name, then the columns of MeasureTable; a
// length twice, times the factor in the calibration's unit and in pixels; an angle in
// degrees. UTF-8, CR LF after every row.
std::string MeasuresCsv(const TObjList& list, const TCalibration& calibration);
