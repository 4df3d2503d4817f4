#include <cstdio>

#include "app/cli_common.h"

extern const char* const CliUsage_series =
    "  mensolde-cli series plus|times|divide [--catalogue DATEI] [--digits N] [--rows N] [--step X]\n"
    "                      WERT VON ZU\n"
    "      die Reihentabelle: Kopfzeile und Zeilen wie im Reihenfenster";

int CliRun_series(const CliArgs& args) {
  CliOptions options = ParseCliOptions(args, {"catalogue", "digits", "rows", "step"}, {});
  if (options.Help) {
    std::puts(CliUsage_series);
    return ExitOk;
  }
  if (options.Positional.size() != 4)
    throw CliError{ExitUsage, "Erwartet werden die Art der Reihe, WERT, VON und ZU."};
  const std::string& kindText = options.Positional[0];
  SeriesKind kind;
  if (kindText == "plus")
    kind = SeriesKind::Plus;
  else if (kindText == "times")
    kind = SeriesKind::Times;
  else if (kindText == "divide")
    kind = SeriesKind::Divide;
  else
    throw CliError{ExitUsage, "Unbekannte Reihe " + CliQuoted(kindText) + " (plus, times oder divide)."};

  TSettings settings;
  settings.Stellen = CliIntOption(options, "digits", settings.Stellen);
  settings.Zeilen = CliIntOption(options, "rows", settings.Zeilen);
  settings.ReihenSummand = settings.ReihenFaktor = settings.ReihenDividend =
      CliRealOption(options, "step", settings.ReihenSummand);
  Real value = ReadCliValue(options.Positional[1]);
  TCatalogue catalogue;
  LoadCliCatalogue(catalogue, options);
  const TUnitMatcher matcher(catalogue);
  TUnit from = LookupCliUnit(catalogue, matcher, options.Positional[2]);
  TUnit to = LookupCliUnit(catalogue, matcher, options.Positional[3]);

  RequireUsableUnits(from, to);

  CliReporter reporter;
  // Row by row: --rows has no bound, the memory has.
  FillSeries(kind, value, from, to, settings, [](const std::string& line) { std::printf("%s\n", line.c_str()); });
  // The table stops at a division by zero or an overflow; that is no success.
  return reporter.HadError ? ExitBadValue : ExitOk;
}
