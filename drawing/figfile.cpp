#include "drawing/figfile.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "core/numtext.h"
#include "drawing/compound.h"
#include "drawing/objlist.h"

namespace {

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// "Objects" of a compound; 0 when absent or not a whole number.
int64_t MemberCountOf(const TSectionLines& lines) {
  try {
    return std::max<int64_t>(0, WholeNumber(SectionValue(lines, "Objects")));
  } catch (const MensoldeError&) {
    return 0;
  }
}

}  // namespace

bool TFigureFileWriter::BeginSection(const std::string& header) {
  if (!Flush()) return false;
  // A line end inside a name would break the file's structure.
  std::string unique = header;
  std::replace_if(unique.begin(), unique.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  std::string key = Lower(unique);
  if (used_.count(key) != 0) {
    const std::string base = unique;
    int& n = next_.try_emplace(key, 2).first->second;
    do {
      unique = base + " #" + std::to_string(n++);
      key = Lower(unique);
    } while (used_.count(key) != 0);
  }
  used_.insert(std::move(key));
  pending_.append(1, '[').append(unique).append("]\r\n");
  return true;
}

bool TFigureFileWriter::WriteValue(const std::string& key, const std::string& value) {
  if (failed_) return false;
  pending_.append(key).append(1, '=').append(value).append("\r\n");
  return true;
}

bool TFigureFileWriter::Flush() {
  if (!pending_.empty() && !failed_) failed_ = !file_.Write(pending_);
  pending_.clear();
  return !failed_;
}

std::vector<TIniSection> ReadIniSections(TextFileReader& file) {
  std::vector<TIniSection> sections;
  std::string line;
  while (file.ReadLine(line)) {
    const std::string_view text = Trim(line);
    if (text.empty() || text[0] == ';') continue;
    if (text[0] == '[') {
      const size_t close = text.find(']');
      sections.push_back({std::string(Trim(text.substr(1, close == std::string_view::npos ? close : close - 1))), {}});
      continue;
    }
    const size_t eq = text.find('=');
    if (sections.empty() || eq == std::string_view::npos) continue;  // outside a section, or no value
    const std::string_view key = Trim(text.substr(0, eq)), value = Trim(text.substr(eq + 1));
    std::string& kept = sections.back().Lines.emplace_back();
    kept.reserve(key.size() + 1 + value.size());
    kept.append(key).append(1, '=').append(value);
  }
  return sections;
}

TSaveResult SaveFigures(const std::string& fileName, const TObjList& list) {
  TextFileWriter file;
  if (!CreateTextFile(fileName, file, TextEncoding::Windows1252)) return TSaveResult::CannotCreate;
  TFigureFileWriter writer(file);
  for (int32_t i = 0; i < list.Count(); ++i) list.ObjNr(i)->SaveToFile(writer);
  const bool written = writer.Flush();
  return file.Close() && written ? TSaveResult::Ok : TSaveResult::WriteError;
}

TLoadResult LoadFigures(const std::string& fileName, TObjList& list, int* skipped) {
  TextFileReader file;
  if (!OpenTextFile(fileName, file)) return TLoadResult::CannotOpen;
  return LoadFiguresFrom(file, list, skipped);
}

TLoadResult LoadFiguresFrom(TextFileReader& file, TObjList& list, int* skipped) {
  if (skipped) *skipped = 0;
  const std::vector<TIniSection> sections = ReadIniSections(file);
  int64_t remaining = 0;  // member sections still owed to the last compound
  TObjList* target = &list;
  for (const TIniSection& section : sections) {
    if (remaining == 0) target = &list;
    TObjList* owner = target;
    TDrawObject* f = owner->NewObj(-1, SectionValue(section.Lines, "TY"));
    if (!f) return TLoadResult::UnknownType;
    TCompound* compound = AsCompound(f);
    if (compound) {
      target = compound->FCompoundObjects.get();
      remaining = MemberCountOf(section.Lines);
    }
    if (!f->ReadFromFile(section.Lines)) {
      // Too few points for its kind: left out rather than half made.
      owner->Delete(owner->Count() - 1);
      if (skipped) ++*skipped;
    }
    if (!compound && remaining > 0) --remaining;
  }
  return TLoadResult::Ok;
}
