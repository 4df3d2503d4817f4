#pragma once
// Conversion through metres and the presentation of a result.

#include <functional>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "core/settings.h"

// Where the messages of a conversion go: the GUI fills it with message boxes,
// the command line with standard error.
class Reporter {
 public:
  virtual ~Reporter() = default;
  virtual void Warning(const std::string& text) = 0;  // e.g. "Divisor = 0"
  virtual void Error(const std::string& text) = 0;    // the general error report
};
// The reporter in use; never null (the default writes to standard error).
Reporter& CurrentReporter();
void SetReporter(Reporter* reporter);  // nullptr restores the default

// A target factor of 0 warns "Divisor = 0" and answers 1. A result beyond the range of
// extended reals throws RangeError: it is no value to show or hand on.
Real Convert(const TUnit& from, const TUnit& to, Real x);
// Why a unit cannot take part in a conversion (its factor is 0); empty when it can.
std::string UnusableUnit(const TUnit& unit);

struct CalcResult {
  Real ExactResult = 0;
  std::string ResultText;
  Real Difference = 0;
  Real BackValue = 0;
};
// Uses Stellen, AusgabeAlsBruch and MaximalerNenner of the settings; snapping goes through
// SnapToInteger and so uses SnapTolerance, the copy of Grenzwert. In fraction mode a negative
// result gives each part its own sign ("-3 -1/3"), so the text reads back through MixedToFloat
// to the shown value; a magnitude of 2^63 or more, which no integer can hold, shows as decimals.
// Throws RangeError as Convert does.
CalcResult Calculate(Real value, const TUnit& from, const TUnit& to, const TSettings& settings);

// The texts of EdRoundFrom, LbDiff and EdRoundResult; all empty when Difference is 0.
struct ResultLabels {
  std::string RoundFrom;
  std::string Diff;
  std::string RoundResult;
};
ResultLabels MakeResultLabels(const std::string& inputText, const CalcResult& result, int stellen);

// The history of results, newest first, every result of the run kept.
class ResultHistory {
 public:
  void Add(const std::string& resultText) { items_.insert(items_.begin(), resultText); }
  const std::vector<std::string>& Items() const { return items_; }

 private:
  std::vector<std::string> items_;
};

enum class SeriesKind { Plus = 0, Times = 1, Divide = 2 };
// Heading line and rows of one series table, each handed to `line` as it is made. A division
// by a zero step or a row beyond the range of extended reals reports through
// CurrentReporter().Error and ends the table with the lines made so far.
void FillSeries(SeriesKind kind, Real value, const TUnit& from, const TUnit& to, const TSettings& settings,
                const std::function<void(const std::string&)>& line);
// The same collected; for tables of a bounded number of rows.
std::vector<std::string> FillSeries(SeriesKind kind, Real value, const TUnit& from, const TUnit& to,
                                    const TSettings& settings);
