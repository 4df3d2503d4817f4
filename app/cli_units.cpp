#include <cstdio>

#include "app/cli_common.h"

extern const char* const CliUsage_units =
    "  mensolde-cli units [--catalogue DATEI]\n"
    "      den ganzen Katalog, ein Eintrag je Zeile: Index, Tab, Ebene, Tab, Text";

int CliRun_units(const CliArgs& args) {
  CliOptions options = ParseCliOptions(args, {"catalogue"}, {});
  if (options.Help) {
    std::puts(CliUsage_units);
    return ExitOk;
  }
  if (!options.Positional.empty())
    throw CliError{ExitUsage, "Überzähliges Argument " + CliQuoted(options.Positional[0]) + "."};
  TCatalogue catalogue;
  LoadCliCatalogue(catalogue, options);
  for (int i = 0; i < catalogue.Count(); ++i)
    std::printf("%d\t%d\t%s\n", i, catalogue.Depth(i), catalogue.Entries()[i].Text.c_str());
  return ExitOk;
}
