#pragma once
// Conversion through metres and the presentation of a result.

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

Real Convert(const TUnit& from, const TUnit& to, Real x);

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
// Heading line and rows of one series table. A division by a zero step reports through
// CurrentReporter().Error and ends the table with the lines made so far.
std::vector<std::string> FillSeries(SeriesKind kind, Real value, const TUnit& from, const TUnit& to,
                                    const TSettings& settings);
