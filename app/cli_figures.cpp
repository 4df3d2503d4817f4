// mensolde-cli figures: the measurements of a saved figures file as text.

#include <cstdio>
#include <string>

#include "app/cli_common.h"
#include "core/settings.h"
#include "drawing/figfile.h"
#include "drawing/measureglobals.h"
#include "drawing/objlist.h"

extern const char* const CliUsage_figures =
    "  mensolde-cli figures [--factor X] [--tolerance X] [--save AUSGABE] DATEI\n"
    "      die Maße jeder Figur einer Figurendatei, Figuren durch eine Leerzeile getrennt;\n"
    "      --factor Einheiten je Pixel (1), --tolerance der Grenzwert (0.01),\n"
    "      --save schreibt die geladenen Figuren in AUSGABE";

namespace {

std::string WithLineEnds(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

}  // namespace

int CliRun_figures(const CliArgs& args) {
  CliOptions options = ParseCliOptions(args, {"factor", "tolerance", "save"}, {});
  if (options.Help) {
    std::puts(CliUsage_figures);
    return ExitOk;
  }
  if (options.Positional.empty()) throw CliError{ExitUsage, "Die Figurendatei fehlt."};
  if (options.Positional.size() > 1)
    throw CliError{ExitUsage, "Überzähliges Argument " + CliQuoted(options.Positional[1]) + "."};
  const Real factor = CliRealOption(options, "factor", 1);
  const Real tolerance = CliRealOption(options, "tolerance", 0.01L);
  Settings.Grenzwert = tolerance;
  SnapTolerance = tolerance;
  MeasureGlobalsGuard globals(nullptr, factor);

  TObjList list;
  TLoadReport report;
  const TLoadResult loaded = LoadFigures(options.Positional[0], list, report);
  if (loaded == TLoadResult::CannotOpen) throw CliError{ExitCannotOpenFigures, FigFileCannotOpen};
  if (loaded == TLoadResult::NotFigures)
    throw CliError{ExitCannotOpenFigures, "„" + options.Positional[0] + "“: " + FigFileNotFigures};
  if (loaded == TLoadResult::TooLarge)
    throw CliError{ExitCannotOpenFigures, "„" + options.Positional[0] + "“: " + FigFileTooLarge};
  for (const std::string& line : LoadReportLines(report)) PrintCliError(line);
  list.ResetList();  // as the overlay's redraw: every figure ready, its text built
  for (int32_t i = 0; i < list.Count(); ++i) {
    if (i > 0) std::fputs("\n", stdout);
    std::printf("%s\n", WithLineEnds(list.ObjNr(i)->PropertiesText).c_str());
  }
  std::fflush(stdout);
  if (loaded == TLoadResult::UnknownType) throw CliError{ExitUnknownType, FigFileUnknownType};

  if (auto save = options.Values.find("save"); save != options.Values.end()) {
    switch (SaveFigures(save->second, list)) {
      case TSaveResult::Ok:
        break;
      case TSaveResult::CannotCreate:
        throw CliError{ExitCannotSave, FigFileCannotCreate};
      case TSaveResult::WriteError:
        throw CliError{ExitCannotSave, FigFileCannotWrite};
    }
  }
  return ExitOk;
}
