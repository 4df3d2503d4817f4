#include "core/textfile.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace {

// Windows-1252 bytes 0x80 to 0x9F. The five bytes the code page leaves unassigned map to the
// C1 controls of the same number, so every byte survives a round trip.
constexpr char32_t kHigh1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t CodePointOf1252(unsigned char byte) {
  return byte >= 0x80 && byte <= 0x9F ? kHigh1252[byte - 0x80] : byte;
}

bool IsUtf8WithNonAscii(const std::string& bytes) {
  bool nonAscii = false;
  for (size_t i = 0; i < bytes.size();) {
    char32_t c;
    size_t len = DecodeUtf8(bytes, i, c);
    if (len == 0) return false;
    if (len > 1) nonAscii = true;
    i += len;
  }
  return nonAscii;
}

// Malformed bytes in a file marked as UTF-8 are taken as Windows-1252, so nothing is dropped.
std::string CleanUtf8(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    char32_t c;
    size_t len = DecodeUtf8(bytes, i, c);
    if (len == 0) {
      AppendUtf8(out, CodePointOf1252(static_cast<unsigned char>(bytes[i])));
      ++i;
    } else {
      out.append(bytes, i, len);
      i += len;
    }
  }
  return out;
}

const std::string kBom = "\xEF\xBB\xBF";

bool ReadAll(const std::string& name, std::string& bytes) {
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) return false;
  bytes.clear();
  char buf[65536];
  size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, got);
  bool ok = !std::ferror(f);  // a folder opens but cannot be read
  std::fclose(f);
  return ok;
}

bool HasUtf8Bom(const std::string& bytes) { return bytes.compare(0, kBom.size(), kBom) == 0; }

// The file's first line end; "\r\n" when it has none.
std::string FirstLineEnd(const std::string& bytes) {
  size_t pos = bytes.find_first_of("\r\n");
  if (pos == std::string::npos) return "\r\n";
  if (bytes[pos] == '\n') return "\n";
  return pos + 1 < bytes.size() && bytes[pos + 1] == '\n' ? "\r\n" : "\r";
}

}  // namespace

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Length of the well-formed UTF-8 sequence at `i` and its code point; 0 when malformed
// (overlong forms, surrogates and values beyond U+10FFFF included).
size_t DecodeUtf8(const std::string& s, size_t i, char32_t& c) {
  const auto byte = [&s](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b = byte(i);
  size_t len;
  char32_t min;
  if (b < 0x80) {
    c = b;
    return 1;
  } else if ((b & 0xE0) == 0xC0) {
    len = 2, c = b & 0x1F, min = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    len = 3, c = b & 0x0F, min = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    len = 4, c = b & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (byte(i + k) & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return len;
}

std::string Utf8FromWindows1252(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char b : bytes) AppendUtf8(out, CodePointOf1252(b));
  return out;
}

// Characters the code page cannot hold, and malformed UTF-8 bytes, are written as "?":
// the line keeps its shape and the loss is visible where it happened.
std::string Windows1252FromUtf8(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    char32_t c;
    size_t len = DecodeUtf8(utf8, i, c);
    if (len == 0) {
      out += '?';
      ++i;
      continue;
    }
    i += len;
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out += static_cast<char>(c);
      continue;
    }
    char mapped = '?';
    for (int k = 0; k < 32; ++k)
      if (kHigh1252[k] == c) mapped = static_cast<char>(0x80 + k);
    out += mapped;
  }
  return out;
}

bool TextFileReader::ReadLine(std::string& line) {
  if (next_ >= lines_.size()) return false;
  line = std::move(lines_[next_++]);
  return true;
}

bool ReadTextBytes(const std::string& input, TextFileReader& file) {
  file.lines_.clear();
  file.next_ = 0;
  std::string bytes = input.substr(0, input.find('\x1A'));
  // Plain ASCII reads the same in both encodings and needs neither check nor conversion.
  const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; });
  if (HasUtf8Bom(bytes)) {
    bytes.erase(0, kBom.size());
    file.encoding_ = TextEncoding::Utf8;
    bytes = CleanUtf8(bytes);
  } else if (!ascii && IsUtf8WithNonAscii(bytes)) {
    file.encoding_ = TextEncoding::Utf8;
  } else {
    file.encoding_ = TextEncoding::Windows1252;
    if (!ascii) bytes = Utf8FromWindows1252(bytes);
  }
  file.lineEnd_ = FirstLineEnd(bytes);
  // Files edited on Linux end their lines with LF, old Macintosh ones with CR.
  const char* const text = bytes.data();
  const size_t size = bytes.size();
  size_t start = 0;
  while (start < size) {
    size_t end = start;
    while (end < size && text[end] != '\r' && text[end] != '\n') ++end;
    file.lines_.emplace_back(text + start, end - start);
    if (end == size) break;
    start = end + (text[end] == '\r' && end + 1 < size && text[end + 1] == '\n' ? 2 : 1);
  }
  return true;
}

bool OpenTextFile(const std::string& name, TextFileReader& file) {
  std::string bytes;
  if (!ReadAll(name, bytes)) {
    file = TextFileReader();
    return false;
  }
  return ReadTextBytes(bytes, file);
}

TextFileWriter::~TextFileWriter() {
  if (file_) std::fclose(file_);
}

bool TextFileWriter::Write(const std::string& utf8Text) {
  if (!file_) return false;
  const std::string bytes = encoding_ == TextEncoding::Utf8 ? utf8Text : Windows1252FromUtf8(utf8Text);
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
  return !failed_;
}

bool TextFileWriter::WriteLine(const std::string& utf8Line) { return Write(utf8Line + lineEnd_); }

bool TextFileWriter::Close() {
  if (!file_) return !failed_;
  if (std::fflush(file_) != 0) failed_ = true;
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  return !failed_;
}

bool CreateTextFile(const std::string& name, TextFileWriter& file, TextEncoding encoding) {
  file.Close();
  file.failed_ = false;
  file.encoding_ = encoding;
  file.lineEnd_ = "\r\n";
  file.file_ = std::fopen(name.c_str(), "wb");
  return file.file_ != nullptr;
}

// Text after a Ctrl-Z would never be read back, so appending starts at the first Ctrl-Z
// (which is removed with whatever followed it).
bool AppendTextFile(const std::string& name, TextFileWriter& file) {
  file.Close();
  file.failed_ = false;
  std::string bytes;
  if (!ReadAll(name, bytes)) return false;
  const size_t end = std::min(bytes.find('\x1A'), bytes.size());
  bytes.resize(end);
  TextFileReader probe;
  ReadTextBytes(bytes, probe);

  std::FILE* f = std::fopen(name.c_str(), "r+b");
  if (!f) return false;
  if (std::fseek(f, 0, SEEK_END) != 0 || (static_cast<size_t>(std::ftell(f)) != end &&
                                          ftruncate(fileno(f), static_cast<off_t>(end)) != 0)) {
    std::fclose(f);
    return false;
  }
  if (std::fseek(f, static_cast<long>(end), SEEK_SET) != 0) {
    std::fclose(f);
    return false;
  }
  file.file_ = f;
  file.encoding_ = probe.Encoding();
  file.lineEnd_ = probe.LineEnd();
  const char last = bytes.empty() ? '\n' : bytes.back();
  if (last != '\n' && last != '\r' && !file.Write(file.lineEnd_)) {
    file.Close();
    return false;
  }
  return true;
}
