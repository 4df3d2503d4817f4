#pragma once
// Text files of the program: read as UTF-8 or Windows-1252, lines ended by CR LF, CR or LF,
// Ctrl-Z ends the file. In memory every text is UTF-8.

#include <cstdio>
#include <string>
#include <vector>

enum class TextEncoding { Windows1252, Utf8 };

class TextFileReader {
 public:
  bool ReadLine(std::string& line);  // false at the end of the file
  TextEncoding Encoding() const { return encoding_; }
  const std::string& LineEnd() const { return lineEnd_; }  // the file's first line end, "\r\n" when none

 private:
  friend bool OpenTextFile(const std::string& name, TextFileReader& file);
  friend bool ReadTextBytes(const std::string& bytes, TextFileReader& file);
  std::vector<std::string> lines_;
  size_t next_ = 0;
  TextEncoding encoding_ = TextEncoding::Windows1252;
  std::string lineEnd_ = "\r\n";
};

class TextFileWriter {
 public:
  TextFileWriter() = default;
  TextFileWriter(const TextFileWriter&) = delete;  // owns the open file
  TextFileWriter& operator=(const TextFileWriter&) = delete;
  ~TextFileWriter();
  bool WriteLine(const std::string& utf8Line);  // adds the line end
  bool Write(const std::string& utf8Text);
  bool Close();  // false when anything could not be written

 private:
  friend bool CreateTextFile(const std::string& name, TextFileWriter& file, TextEncoding encoding);
  friend bool AppendTextFile(const std::string& name, TextFileWriter& file);
  std::FILE* file_ = nullptr;
  TextEncoding encoding_ = TextEncoding::Windows1252;
  std::string lineEnd_ = "\r\n";
  bool failed_ = false;
};

// Never throw: false on any failure, and nothing stays open.
bool OpenTextFile(const std::string& name, TextFileReader& file);
bool ReadTextBytes(const std::string& bytes, TextFileReader& file);  // the same from memory
bool CreateTextFile(const std::string& name, TextFileWriter& file,
                    TextEncoding encoding = TextEncoding::Windows1252);
// Appends in the file's own encoding and line-end style; a last line without a line end
// is ended first, so appended text never joins it.
bool AppendTextFile(const std::string& name, TextFileWriter& file);

// One code point appended as UTF-8.
void AppendUtf8(std::string& out, char32_t c);
// Length of the well-formed UTF-8 sequence at `i` and its code point; 0 when malformed.
size_t DecodeUtf8(const std::string& s, size_t i, char32_t& c);

// Conversions between UTF-8 and Windows-1252 (unmappable characters become "?").
std::string Utf8FromWindows1252(const std::string& bytes);
std::string Windows1252FromUtf8(const std::string& utf8);
