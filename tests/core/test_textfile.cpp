#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/textfile.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/textfile-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  void Put(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string Get(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static std::vector<std::string> ReadAllLines(TextFileReader& reader) {
    std::vector<std::string> lines;
    std::string line;
    while (reader.ReadLine(line)) lines.push_back(line);
    return lines;
  }

  fs::path dir_;
};

TEST_F(TextFileTest, EveryLineEndStyleSplitsLines) {
  const struct {
    std::string bytes;
    Lines lines;
    std::string lineEnd;
  } cases[] = {
      {"a\r\nb\r\n", {"a", "b"}, "\r\n"},
      {"a\nb", {"a", "b"}, "\n"},
      {"a\rb\r", {"a", "b"}, "\r"},
      {"a\r\n\r\nb\n\nc\r\rd", {"a", "", "b", "", "c", "", "d"}, "\r\n"},
      {"\n", {""}, "\n"},
      {"", {}, "\r\n"},
      {"one line", {"one line"}, "\r\n"},
      {"a\tb\x1A" "after\r\n", {"a\tb"}, "\r\n"},  // Ctrl-Z ends the file
      {"a\r\n\x1A", {"a"}, "\r\n"},
  };
  for (const auto& c : cases) {
    TextFileReader reader;
    ASSERT_TRUE(ReadTextBytes(c.bytes, reader));
    EXPECT_EQ(ReadAllLines(reader), c.lines) << testing::PrintToString(c.bytes);
    EXPECT_EQ(reader.LineEnd(), c.lineEnd) << testing::PrintToString(c.bytes);
  }
}

TEST_F(TextFileTest, DetectsUtf8ElseWindows1252) {
  const struct {
    std::string bytes;
    std::string line;
    TextEncoding encoding;
  } cases[] = {
      {"Fu\xDF \x80", "Fuß €", TextEncoding::Windows1252},
      {"Fuß €", "Fuß €", TextEncoding::Utf8},
      {"\xEF\xBB\xBF" "Elle", "Elle", TextEncoding::Utf8},  // the mark is dropped
      {"\xEF\xBB\xBF" "Fu\xDF", "Fuß", TextEncoding::Utf8},  // marked, yet a stray 1252 byte
      {"Fuß Fu\xDF", "FuÃŸ Fuß", TextEncoding::Windows1252},  // not valid UTF-8 as a whole
      {"\xC0\xAF", "À¯", TextEncoding::Windows1252},          // overlong form is no UTF-8
      {"\xED\xA0\x80", "í\xC2\xA0€", TextEncoding::Windows1252},  // neither is a surrogate
      {"plain", "plain", TextEncoding::Windows1252},
  };
  for (const auto& c : cases) {
    TextFileReader reader;
    ReadTextBytes(c.bytes, reader);
    std::string line;
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(line, c.line) << testing::PrintToString(c.bytes);
    EXPECT_EQ(reader.Encoding(), c.encoding) << testing::PrintToString(c.bytes);
  }
}

TEST_F(TextFileTest, Windows1252RoundTripsEveryByte) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(Windows1252FromUtf8(Utf8FromWindows1252(all)), all);
  EXPECT_EQ(Utf8FromWindows1252("\x80\x9F\xFF"), "€Ÿÿ");
  // Unmappable characters and broken UTF-8 become "?".
  EXPECT_EQ(Windows1252FromUtf8("a→b😀c\xFF" "d"), "a?b?c?d");
}

TEST_F(TextFileTest, OpenFailsCleanly) {
  TextFileReader reader;
  EXPECT_FALSE(OpenTextFile(Path("missing.txt"), reader));
  EXPECT_FALSE(OpenTextFile(dir_.string(), reader));  // a folder
  std::string line;
  EXPECT_FALSE(reader.ReadLine(line));
}

TEST_F(TextFileTest, CreateWritesWindows1252WithCrLf) {
  Put("f.txt", "old content that must go");
  TextFileWriter writer;
  ASSERT_TRUE(CreateTextFile(Path("f.txt"), writer));
  writer.WriteLine("Fuß\t0.3");
  writer.Write("€ →");
  ASSERT_TRUE(writer.Close());
  EXPECT_EQ(Get("f.txt"), "Fu\xDF\t0.3\r\n\x80 ?");

  ASSERT_TRUE(CreateTextFile(Path("u.txt"), writer, TextEncoding::Utf8));
  writer.WriteLine("Fuß →");
  ASSERT_TRUE(writer.Close());
  EXPECT_EQ(Get("u.txt"), "Fuß →\r\n");

  TextFileReader reader;
  ASSERT_TRUE(OpenTextFile(Path("f.txt"), reader));
  EXPECT_EQ(ReadAllLines(reader), (Lines{"Fuß\t0.3", "€ ?"}));
}

TEST_F(TextFileTest, WriteFailuresAreReported) {
  TextFileWriter writer;
  EXPECT_FALSE(CreateTextFile(Path("no/such/folder/f.txt"), writer));
  EXPECT_FALSE(writer.WriteLine("x"));
  if (fs::exists("/dev/full")) {  // a full disk shows when the buffer is flushed at the latest
    ASSERT_TRUE(CreateTextFile("/dev/full", writer));
    writer.WriteLine(std::string(100, 'x'));
    EXPECT_FALSE(writer.Close());
  }
}

TEST_F(TextFileTest, AppendKeepsTheFilesStyleAndEndsItsLastLine) {
  const struct {
    std::string before;
    std::string after;
  } cases[] = {
      {"Fuß\t0.3\nElle\t0.6", "Fuß\t0.3\nElle\t0.6\nNeu ß\n"},           // UTF-8, LF, no final end
      {"Fu\xDF\t0.3\r\n", "Fu\xDF\t0.3\r\nNeu \xDF\r\n"},                 // 1252, CR LF
      {"a\rb", "a\rb\rNeu \xDF\r"},                                        // CR, ASCII: 1252
      {"\xEF\xBB\xBF" "a\n", "\xEF\xBB\xBF" "a\nNeu ß\n"},               // marked UTF-8
      {"", "Neu \xDF\r\n"},
      {"a\r\n\x1A", "a\r\nNeu \xDF\r\n"},                                  // old end mark
      {"a\r\nb\x1A" "junk", "a\r\nb\r\nNeu \xDF\r\n"},
  };
  for (const auto& c : cases) {
    Put("cat.txt", c.before);
    TextFileWriter writer;
    ASSERT_TRUE(AppendTextFile(Path("cat.txt"), writer));
    writer.WriteLine("Neu ß");
    ASSERT_TRUE(writer.Close());
    EXPECT_EQ(Get("cat.txt"), c.after) << testing::PrintToString(c.before);
    TextFileReader reader;
    ASSERT_TRUE(OpenTextFile(Path("cat.txt"), reader));
    EXPECT_EQ(ReadAllLines(reader).back(), "Neu ß");
  }
  TextFileWriter writer;
  EXPECT_FALSE(AppendTextFile(Path("missing.txt"), writer));
  EXPECT_FALSE(fs::exists(Path("missing.txt")));
}

}  // namespace
