#include "drawing/figfile.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "core/asciitext.h"
#include "core/numtext.h"
#include "drawing/classtable.h"
#include "drawing/compound.h"
#include "drawing/objlist.h"

namespace {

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
  // Whole sections at a time, so that the file is written in few large pieces.
  constexpr size_t kPiece = 64 * 1024;
  if (failed_ || (pending_.size() >= kPiece && !Flush())) return false;
  // A line end inside a name would break the file's structure.
  std::string unique = header;
  std::replace_if(unique.begin(), unique.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  std::string key = LowerAscii(unique);
  if (!used_.insert(key).second) {
    const std::string base = unique;
    int& n = next_.try_emplace(std::move(key), 2).first->second;
    do {
      unique = base + " #" + std::to_string(n++);
    } while (!used_.insert(LowerAscii(unique)).second);
  }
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

bool TIniSectionReader::Next(TSectionLines& lines) {
  lines.Clear();
  std::string_view line;
  while (!inSection_) {  // up to the first header
    if (!file_.ReadLine(line)) return false;
    const std::string_view text = TrimSpaceTab(line);
    if (text.empty() || text[0] == ';') continue;
    if (text[0] == '[') inSection_ = true;
    else ++stray_;
  }
  while (file_.ReadLine(line)) {
    const std::string_view text = TrimSpaceTab(line);
    if (text.empty() || text[0] == ';') continue;
    if (text[0] == '[') return true;  // the next section's header
    const size_t eq = text.find('=');
    if (eq != std::string_view::npos) lines.Add(TrimSpaceTab(text.substr(0, eq)), TrimSpaceTab(text.substr(eq + 1)));
  }
  inSection_ = false;
  return true;
}

std::vector<std::string> LoadReportLines(const TLoadReport& report) {
  std::vector<std::string> lines;
  const auto count = [](int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  if (report.Skipped > 0)
    lines.push_back(count(report.Skipped, "Figur", "Figuren") + " mit zu wenigen Punkten ausgelassen.");
  if (report.BrokenCompounds > 0)
    lines.push_back(count(report.BrokenCompounds, "Verbundfigur", "Verbundfiguren") +
                    " mit beschädigtem Element samt allen Elementen ausgelassen.");
  if (report.TooDeep > 0)
    lines.push_back(count(report.TooDeep, "Verbundfigur", "Verbundfiguren") + " mit mehr als " +
                    std::to_string(MaxCompoundDepth) + " ineinander verschachtelten Verbünden ausgelassen.");
  return lines;
}

TSaveResult SaveFigures(const std::string& fileName, const TObjList& list, const TCalibration* calibration) {
  (void)calibration;
  TextFileWriter file;
  if (!CreateTextFile(fileName, file, TextEncoding::Windows1252)) return TSaveResult::CannotCreate;
  TFigureFileWriter writer(file);
  for (int32_t i = 0; i < list.Count(); ++i) list.ObjNr(i)->SaveToFile(writer);
  const bool written = writer.Flush();
  return file.Close() && written ? TSaveResult::Ok : TSaveResult::WriteError;
}

TLoadResult LoadFigures(const std::string& fileName, TObjList& list, TLoadReport& report, TCalibration* calibration) {
  report = {};
  TextFileReader file;
  if (!OpenTextFile(fileName, file, MaxFiguresFileBytes)) {
    switch (file.Status()) {
      case TextFileStatus::NotText: return TLoadResult::NotFigures;
      case TextFileStatus::TooLarge: return TLoadResult::TooLarge;
      default: return TLoadResult::CannotOpen;
    }
  }
  return LoadFiguresFrom(file, list, report, calibration);
}

TLoadResult LoadFiguresFrom(TextFileReader& file, TObjList& list, TLoadReport& report, TCalibration* calibration) {
  (void)calibration;
  report = {};
  TIniSectionReader sections(file);
  TSectionLines lines;
  bool anySection = false;
  int64_t remaining = 0;     // member sections still owed to the innermost compound
  TObjList* target = &list;  // none while the members of a compound left out are passed over
  int depth = 0;             // how many compounds enclose the figures of target
  while (sections.Next(lines)) {
    anySection = true;
    if (remaining == 0) {
      target = &list;
      depth = 0;
    }
    const std::string type = SectionValue(lines, "TY");
    const int kind = FigureClassRowOf(type);
    if (kind < 0) {
      // A compound cut short by it goes as a damaged one would, with all its members.
      if (target && target != &list) {
        list.Delete(list.Count() - 1);
        ++report.BrokenCompounds;
      }
      return TLoadResult::UnknownType;
    }
    const bool compound = IsCompoundKind(kind);
    if (compound && target && depth >= MaxCompoundDepth) {
      list.Delete(list.Count() - 1);  // the outermost compound, whose members these are
      ++report.TooDeep;
      target = nullptr;
    }
    if (!target) {
      if (compound) remaining = MemberCountOf(lines);
      else if (remaining > 0) --remaining;
      continue;
    }
    TObjList* owner = target;
    TDrawObject* f = owner->NewObj(-1, type);
    if (compound) {
      target = AsCompound(f)->FCompoundObjects.get();
      remaining = MemberCountOf(lines);
      ++depth;
    }
    if (!f->ReadFromFile(lines)) {
      // Too few points for its kind: left out rather than half made, and with it the
      // compound it belongs to.
      list.Delete(list.Count() - 1);
      if (owner == &list) {
        ++report.Skipped;
      } else {
        ++report.BrokenCompounds;
        target = nullptr;
      }
    }
    if (!compound && remaining > 0) --remaining;
  }
  if (!anySection && sections.Stray() > 0) return TLoadResult::NotFigures;
  return TLoadResult::Ok;
}
