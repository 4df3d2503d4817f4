#pragma once
// Reads CSV as RFC 4180 has it, strictly, so that a writer that strays from it fails.

#include <optional>
#include <string>
#include <vector>

using CsvRecord = std::vector<std::string>;

// Every record ends with CR LF, a quote inside a quoted field is doubled,
// and a quote, CR or LF anywhere else is an error (none answered).
inline std::optional<std::vector<CsvRecord>> ParseCsv(const std::string& text) {
  std::vector<CsvRecord> records;
  CsvRecord record;
  std::string field;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '"') {
      for (++i;; ++i) {
        if (i >= text.size()) return std::nullopt;
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            field += '"';
            ++i;
          } else {
            ++i;
            break;
          }
        } else {
          field += text[i];
        }
      }
    } else {
      while (i < text.size() && text[i] != ',' && text[i] != '\r') {
        if (text[i] == '"' || text[i] == '\n') return std::nullopt;
        field += text[i++];
      }
    }
    record.push_back(std::move(field));
    field.clear();
    if (i < text.size() && text[i] == ',') {
      ++i;
    } else if (text.compare(i, 2, "\r\n") == 0) {
      i += 2;
      records.push_back(std::move(record));
      record.clear();
    } else {
      return std::nullopt;  // a record without its CR LF, or text after a closing quote
    }
  }
  return records;
}
