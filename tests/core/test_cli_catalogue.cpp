// The catalogue as mensolde-cli reads it: files that are text in another encoding, files
// that are no catalogue, and a catalogue that does not fit into memory.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/catalogue.h"
#include "tests/core/cli_process.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

class CliCatalogue : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "mensolde-cli-catalogue-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
  }
  void TearDown() override { fs::remove_all(dir_); }

  void Write(const std::string& bytes) { std::ofstream(dir_ / "mens1.txt", std::ios::binary) << bytes; }

  fs::path dir_;
};

TEST_F(CliCatalogue, Utf16WithItsMarkIsReadAsText) {
  std::string utf16 = "\xFF\xFE";
  for (char latin1 : std::string("[Ma\xDF" "e]\t1\r\nm\t1\r\nFu\xDF\t0.3\r\n")) utf16 += {latin1, '\0'};
  Write(utf16);
  const CliRun run = RunCli(dir_, {"convert", "2", "Fuß", "m"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "0.6\n");
}

TEST_F(CliCatalogue, FilesThatAreNoCatalogueEndWithTheReason) {
  const std::pair<std::string, const char*> cases[] = {
      {"\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, "„./mens1.txt“ ist keine Textdatei und damit kein Einheitenkatalog."},
      {std::string(MaxCatalogueBytes + 1, 'x'), "„./mens1.txt“ ist mit mehr als 16 MB zu groß"},
  };
  for (const auto& [bytes, reason] : cases) {
    Write(bytes);
    const CliRun run = RunCli(dir_, {"units"});
    EXPECT_EQ(run.code, 4);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(reason), std::string::npos) << run.err;
  }
}

TEST_F(CliCatalogue, ACatalogueBeyondTheMemoryIsReportedNotACrash) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer reserves more address space than the limit allows";
#else
  std::string bytes = "[K]\t1\n";
  while (bytes.size() < MaxCatalogueBytes - 100) bytes += "Einheit mit einem langen Namen\t0.25\t0\t12\n";
  Write(bytes);
  // 40 MB of address space: the program starts, the catalogue does not fit.
  const std::string command = "cd " + ShellQuoted(dir_.string()) + " && ulimit -v 40000 && " +
                              ShellQuoted(MENSOLDE_CLI) + " units >out 2>err";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 4);
  EXPECT_EQ(ReadFile(dir_ / "err"),
            "mensolde-cli: Der Arbeitsspeicher reicht nicht, um die Katalogdatei „./mens1.txt“ zu lesen.\n");
#endif
}

}  // namespace
