// Runs the built mensolde-cli figures as a process: listing, options, saving, exit codes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/core/cli_process.h"

namespace fs = std::filesystem;

namespace {

std::string Crlf(const std::string& lf) {
  std::string out;
  for (char c : lf) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

const std::string kLine = Crlf(
    "[Strecke1]\nTY=TLine\nLC=255\nNC=65280\nBC=0\nFC=16711680\nDI=0\nSH=1\nTR=0\nMI=0\nFI=0\n"
    "Points=3\nX0=10\nY0=20\nX1=110\nY1=20\nX2=60\nY2=20\n");
const std::string kReck = Crlf(
    "[Rechteck2]\nTY=TReck\nLC=255\nNC=65280\nBC=0\nFC=16711680\nDI=0\nSH=1\nTR=0\nMI=0\nFI=0\n"
    "Points=4\nX0=0\nY0=0\nX1=100\nY1=0\nX2=100\nY2=-33\nX3=0\nY3=-33\n");
const std::string kReady = Crlf("[ReadyMade3]\nTY=TReady\nObjects=2\n") + kLine + kLine;

class CliFigures : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "mensolde-cli-figures-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
  }
  void TearDown() override { fs::remove_all(dir_); }

  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }

  CliRun Cli(std::vector<std::string> args, long memoryKb = 0) {
    args.insert(args.begin(), "figures");
    return RunCli(dir_, args, "", memoryKb);
  }

  fs::path dir_;
};

TEST_F(CliFigures, ListsEveryFigureOfTheFile) {
  Write("f.txt", kLine + kReck + kReady);
  struct Case {
    std::vector<std::string> options;
    std::string out;
  };
  const Case cases[] = {
      {{},
       "TLine\nLänge :\t100.00\nWinkel zur Y-Achse: 90.00°\n\n"
       "TReck\nProportion:\t3.03:1\nGrundlinie:\t100.00\nHöhe:\t\t33.00\nLänge der Diagonale:\t105.30\n"
       "Winkel zur Y-Achse:\t90.00°\n\n"
       "TReady\nZahl der Elemente: 2\n"},
      {{"--factor", "0.5", "--tolerance", "0.05"},
       "TLine\nLänge :\t50.00\nWinkel zur Y-Achse: 90.00°\n\n"
       "TReck\nProportion:\t3:1\nGrundlinie:\t50.00\nHöhe:\t\t16.50\nLänge der Diagonale:\t52.65\n"
       "Winkel zur Y-Achse:\t90.00°\n\n"
       "TReady\nZahl der Elemente: 2\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.options;
    args.push_back("f.txt");
    const CliRun run = Cli(args);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
  }
}

TEST_F(CliFigures, SaveWritesWhatWasLoaded) {
  Write("f.txt", kLine + kReady);
  const CliRun first = Cli({"--save", "copy.txt", "f.txt"});
  ASSERT_EQ(first.code, 0) << first.err;
  const std::string saved = ReadFile(dir_ / "copy.txt");
  EXPECT_NE(saved.find("[TReady]\r\nTY=TReady\r\nObjects=2\r\n[TLine #2]\r\n"), std::string::npos) << saved;
  const CliRun second = Cli({"copy.txt"});
  EXPECT_EQ(second.code, 0);
  EXPECT_EQ(second.out, first.out);

  const CliRun failed = Cli({"--save", "no/such/folder/x.txt", "f.txt"});
  EXPECT_EQ(failed.code, 7);
  EXPECT_NE(failed.err.find("Datei konnte nicht neu angelegt werden!"), std::string::npos);
}

TEST_F(CliFigures, FailuresHaveTheirExitCodes) {
  const CliRun missing = Cli({"missing.txt"});
  EXPECT_EQ(missing.code, 5);
  EXPECT_EQ(missing.out, "");
  EXPECT_NE(missing.err.find("Datei konnte nicht geöffnet werden!"), std::string::npos) << missing.err;

  Write("picture.txt", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16));
  const CliRun binary = Cli({"picture.txt"});
  EXPECT_EQ(binary.code, 5);
  EXPECT_EQ(binary.out, "");
  EXPECT_EQ(binary.err, "mensolde-cli: „picture.txt“: Die Datei ist keine Figurendatei.\n");

  // The figures before an unknown type are listed; nothing is saved.
  Write("bad.txt", kLine + Crlf("[X]\nTY=TKreis\n") + kReck);
  const CliRun bad = Cli({"--save", "out.txt", "bad.txt"});
  EXPECT_EQ(bad.code, 6);
  EXPECT_EQ(bad.out, "TLine\nLänge :\t100.00\nWinkel zur Y-Achse: 90.00°\n");
  EXPECT_NE(bad.err.find("Unbekannter oder fehlender Typ"), std::string::npos) << bad.err;
  EXPECT_FALSE(fs::exists(dir_ / "out.txt"));

  Write("f.txt", kLine);
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {}, {"f.txt", "g.txt"}, {"--factor", "x", "f.txt"}, {"--farbe", "1", "f.txt"}}) {
    const CliRun usage = Cli(args);
    EXPECT_EQ(usage.code, 1) << usage.err;
    EXPECT_EQ(usage.out, "");
  }
}

// A file larger than any figures file, or one whose figures do not fit into memory, is
// refused in German with the exit code of an unreadable figures file.
TEST_F(CliFigures, FilesTooLargeAreRefusedWithTheirExitCode) {
  Write("huge.txt", "");
  fs::resize_file(dir_ / "huge.txt", (uint64_t{16} << 20) + 1);  // sparse
  const CliRun huge = Cli({"huge.txt"});
  EXPECT_EQ(huge.code, 5);
  EXPECT_EQ(huge.err, "mensolde-cli: „huge.txt“: Die Datei ist mit mehr als 16 MB zu groß für eine Figurendatei.\n");

#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs more address space than the bound leaves";
#endif
  std::string many;
  while (many.size() < (size_t{12} << 20)) many += kLine;
  Write("many.txt", many);
  const CliRun tight = Cli({"many.txt"}, 24 * 1024);
  EXPECT_EQ(tight.code, 5) << tight.err;
  EXPECT_EQ(tight.err, "mensolde-cli: Zu wenig Arbeitsspeicher: die Figurendatei ist zu groß.\n");
}

TEST_F(CliFigures, EmptyFileListsNothing) {
  Write("empty.txt", "");
  const CliRun run = Cli({"empty.txt"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
}

TEST_F(CliFigures, FiguresWithoutTheirPointsAreLeftOutWithANote) {
  // A figure without its points, and a compound whose member lacks them.
  Write("f.txt", Crlf("[A]\nTY=TCircle\nMI=1\n") + kLine + Crlf("[R]\nTY=TRatio\nObjects=2\n[B]\nTY=TLine\n") + kLine);
  const CliRun run = Cli({"f.txt"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, "TLine\nLänge :\t100.00\nWinkel zur Y-Achse: 90.00°\n");
  EXPECT_EQ(run.err,
            "mensolde-cli: 1 Figur mit zu wenigen Punkten ausgelassen.\n"
            "mensolde-cli: 1 Verbundfigur mit beschädigtem Element samt allen Elementen ausgelassen.\n");
}

}  // namespace
