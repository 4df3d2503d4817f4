#include "core/catalogue.h"

#include <cmath>
#include <limits>

#include "core/textfile.h"

namespace {

std::string Quoted(const std::string& text) { return "„" + text + "“"; }

// Fields 1 to 4 of a tab-separated line; later fields are ignored.
void SplitUnitFields(const std::string& line, std::string (&fields)[4]) {
  size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    if (start > line.size()) break;
    size_t tab = line.find('\t', start);
    if (tab == std::string::npos) tab = line.size();
    fields[i].assign(line, start, tab - start);
    start = tab + 1;
  }
}

// Only "1" to "9" name a picture; any other character (or none) leaves the category without
// one rather than pointing past the image list.
int CategoryPicture(const std::string& line) {
  size_t tab = line.find('\t');
  if (tab == std::string::npos || tab + 1 >= line.size()) return PictureNone;
  char c = line[tab + 1];
  if (c < '1' || c > '9') return PictureNone;
  return c - '1';
}

}  // namespace

int TCatalogue::Depth(int index) const {
  int depth = 0;
  for (int p = entries_.at(index).Parent; p >= 0; p = entries_[p].Parent) ++depth;
  return depth;
}

void TCatalogue::Clear() {
  entries_.clear();
  lastTop_ = currentCat_ = lastUnit_ = -1;
}

void TCatalogue::Append(CatalogueEntry entry, int parent, int& previousSibling) {
  int index = Count();
  entry.Parent = parent;
  if (previousSibling >= 0)
    entries_[previousSibling].NextSibling = index;
  else if (parent >= 0)
    entries_[parent].FirstChild = index;
  entries_.push_back(std::move(entry));
  previousSibling = index;
}

void TCatalogue::AddCategoryLine(const std::string& line) {
  CatalogueEntry entry;
  entry.Level = 0;
  size_t open = line.find('[');
  if (open == std::string::npos) open = 0; else ++open;
  // The closing bracket that belongs to the name is the first one after the opening one.
  size_t close = line.find(']', open);
  entry.Text = line.substr(open, close == std::string::npos ? std::string::npos : close - open);
  entry.Picture = entry.SelectedPicture = CategoryPicture(line);
  Append(std::move(entry), -1, lastTop_);
  currentCat_ = lastTop_;
  lastUnit_ = -1;
}

void TCatalogue::AddUnitLine(const std::string& line) {
  std::string fields[4];
  SplitUnitFields(line, fields);
  CatalogueEntry unit;
  unit.Level = 1;
  unit.Text = fields[0];
  unit.Picture = fields[1] == "1" ? PictureBaseUnit : PictureUnit;
  unit.SelectedPicture = PictureUnitSelected;
  int unitIndex;
  if (currentCat_ >= 0) {
    Append(std::move(unit), currentCat_, lastUnit_);
    unitIndex = lastUnit_;
  } else {
    Append(std::move(unit), -1, lastTop_);
    unitIndex = lastTop_;
  }
  static constexpr int valuePictures[3] = {PictureFactor, PictureOffset, PictureSubdivisions};
  int previousValue = -1;
  for (int i = 1; i < 4; ++i) {
    if (fields[i].empty()) continue;
    CatalogueEntry value;
    value.Level = 2;
    value.Text = std::move(fields[i]);
    value.Picture = value.SelectedPicture = valuePictures[i - 1];
    Append(std::move(value), unitIndex, previousValue);
  }
}

void TCatalogue::AddLine(const std::string& line) {
  if (line.empty() || line[0] == ';') return;
  if (line.find('[') != std::string::npos)
    AddCategoryLine(line);
  else
    AddUnitLine(line);
}

int TCatalogue::ResolveUnitIndex(int index) const {
  if (index < 0 || index >= Count()) {
    if (entries_.empty())
      throw RangeError("Der Katalogindex " + std::to_string(index) +
                       " liegt außerhalb des Katalogs: der Katalog ist leer.");
    throw RangeError("Der Katalogindex " + std::to_string(index) +
                     " liegt außerhalb des Katalogs (0 bis " + std::to_string(Count() - 1) + ").");
  }
  const CatalogueEntry& entry = entries_[index];
  if (entry.Level == 0) {
    if (entry.FirstChild < 0)
      throw RangeError("Die Kategorie " + Quoted(entry.Text) + " (Katalogindex " +
                       std::to_string(index) + ") enthält keine Einheit.");
    return entry.FirstChild;
  }
  if (entry.Level == 2) return entry.Parent;
  return index;
}

void TCatalogue::FillUnit(TUnit& unit, int entryIndex) const {
  if (entryIndex < 0 || entryIndex >= Count())
    throw RangeError("Der Katalogindex " + std::to_string(entryIndex) + " liegt außerhalb des Katalogs.");
  const CatalogueEntry& entry = entries_[entryIndex];
  unit.Factor = 0;
  unit.Offset = 0;
  unit.Subdivisions = 0;
  unit.Name = entry.Text;

  auto real = [&](const std::string& text, const char* what) {
    try {
      return PlainNumber(text);  // never infinite: an overflow is no number
    } catch (const MensoldeError&) {
      throw ConvertError(std::string("Der ") + what + " " + Quoted(text) + " der Einheit " +
                         Quoted(entry.Text) + " ist keine Zahl.");
    }
  };

  int child = entry.FirstChild;
  if (child < 0) return;
  unit.Factor = real(entries_[child].Text, "Faktor");
  child = entries_[child].NextSibling;
  if (child < 0) return;
  unit.Offset = real(entries_[child].Text, "Offset");
  child = entries_[child].NextSibling;
  if (child < 0) return;
  const std::string& text = entries_[child].Text;
  int64_t subdivisions;
  try {
    subdivisions = WholeNumber(text);
  } catch (const ConvertError&) {
    throw ConvertError("Die Unterteilung " + Quoted(text) + " der Einheit " + Quoted(entry.Text) +
                       " ist keine ganze Zahl.");
  } catch (const MensoldeError&) {
    subdivisions = std::numeric_limits<int64_t>::max();  // reported below as too large
  }
  if (subdivisions < std::numeric_limits<int32_t>::min() ||
      subdivisions > std::numeric_limits<int32_t>::max())
    throw RangeError("Die Unterteilung " + Quoted(text) + " der Einheit " + Quoted(entry.Text) +
                     " ist zu groß.");
  unit.Subdivisions = static_cast<int32_t>(subdivisions);
}

void TCatalogue::LookupUnit(TUnit& unit, int index) const { FillUnit(unit, ResolveUnitIndex(index)); }

int TCatalogue::LookupUnitOrFirst(TUnit& unit, int index) const {
  int used = index;
  int entry;
  try {
    entry = ResolveUnitIndex(index);
  } catch (const RangeError&) {
    used = 0;
    entry = ResolveUnitIndex(0);
  }
  FillUnit(unit, entry);
  return used;
}

int TCatalogue::FindUnit(const std::string& name) const {
  for (int i = 0; i < Count(); ++i)
    if (entries_[i].Level == 1 && entries_[i].Text == name) return i;
  return -1;
}

namespace {
void ReadAll(TCatalogue& catalogue, TextFileReader& reader) {
  catalogue.Clear();
  std::string line;
  while (reader.ReadLine(line)) catalogue.AddLine(line);
}
}  // namespace

void LoadCatalogue(TCatalogue& catalogue, const std::string& fileName) {
  TextFileReader reader;
  if (!OpenTextFile(fileName, reader)) throw CatalogueFileError("Datei nicht gefunden!");
  ReadAll(catalogue, reader);
}

void LoadCatalogueBytes(TCatalogue& catalogue, const std::string& bytes) {
  TextFileReader reader;
  if (!ReadTextBytes(bytes, reader)) throw CatalogueFileError("Datei nicht gefunden!");
  ReadAll(catalogue, reader);
}

void AppendUnitLine(const TUnit& unit, const std::string& fileName) {
  // A name that would not read back as the name of this one unit line (a tab, a line end,
  // an end-of-file mark, "[" or a leading ";") would corrupt the catalogue or lose the unit.
  for (unsigned char c : unit.Name)
    if (c < 0x20 || c == '[')
      throw MensoldeError("Der Name " + Quoted(unit.Name) +
                          " darf weder „[“ noch Tabulatoren oder Steuerzeichen enthalten.");
  if (unit.Name.empty() || unit.Name[0] == ';')
    throw MensoldeError("Der Name " + Quoted(unit.Name) +
                        " darf nicht leer sein und nicht mit „;“ beginnen.");
  if (!std::isfinite(unit.Factor) || !std::isfinite(unit.Offset))
    throw MensoldeError("Faktor und Offset der Einheit " + Quoted(unit.Name) + " müssen Zahlen sein.");

  std::string factor = FixedText(unit.Factor, 30);
  TrimZeros(factor);
  std::string offset = FixedText(unit.Offset, 30);
  TrimZeros(offset);

  // The code page of an old catalogue cannot hold every character; "?" in the name would be
  // a silent change of what the user typed.
  TextFileReader probe;
  if (OpenTextFile(fileName, probe) && probe.Encoding() == TextEncoding::Windows1252 &&
      Utf8FromWindows1252(Windows1252FromUtf8(unit.Name)) != unit.Name)
    throw MensoldeError("Der Name " + Quoted(unit.Name) +
                        " enthält Zeichen, die die Katalogdatei (Windows-1252) nicht aufnehmen kann.");

  TextFileWriter file;
  if (!AppendTextFile(fileName, file))
    throw MensoldeError("Die Datei " + Quoted(fileName) + " kann nicht zum Schreiben geöffnet werden.");
  bool written = file.WriteLine(unit.Name + "\t" + factor + "\t" + offset);
  if (!file.Close() || !written)
    throw MensoldeError("Die Einheit " + Quoted(unit.Name) + " konnte nicht in die Datei " +
                        Quoted(fileName) + " geschrieben werden.");
}
