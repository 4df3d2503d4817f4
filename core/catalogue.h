#pragma once
// The unit catalogue: the file "mens1.txt" read into a three-level tree whose entries
// are named by their absolute depth-first index.

#include <cstdint>
#include <string>
#include <vector>

#include "core/numtext.h"

struct TUnit {
  Real Factor = 0;           // metres per one of this unit
  Real Offset = 0;           // metres added after scaling
  int32_t Subdivisions = 0;  // 0: none
  std::string Name;
};

// Missing or unreadable catalogue file.
struct CatalogueFileError : MensoldeError {
  using MensoldeError::MensoldeError;
};

struct CatalogueEntry {
  int Level = 0;              // 0 category, 1 unit, 2 value
  std::string Text;           // as written in the file
  int Picture = -1;           // -1: none
  int SelectedPicture = -1;
  int Parent = -1;            // absolute index, -1 at top level
  int FirstChild = -1;
  int NextSibling = -1;
};

// Entries in depth-first order: a vector index is the absolute index.
class TCatalogue {
 public:
  const std::vector<CatalogueEntry>& Entries() const { return entries_; }
  int Count() const { return static_cast<int>(entries_.size()); }

  void Clear();
  void AddCategoryLine(const std::string& line);
  void AddUnitLine(const std::string& line);
  void AddLine(const std::string& line);  // decides the kind of line

  int ResolveUnitIndex(int index) const;               // throws RangeError
  void FillUnit(TUnit& unit, int entryIndex) const;    // throws ConvertError
  void LookupUnit(TUnit& unit, int index) const;       // unit unchanged on a bad index

 private:
  std::vector<CatalogueEntry> entries_;
  int lastTop_ = -1;       // last top-level entry
  int currentCat_ = -1;    // current category
  int lastUnit_ = -1;      // last unit entry of the current category
};

inline constexpr const char* CatalogueFileName = "mens1.txt";

// Throws CatalogueFileError("Datei nicht gefunden!") when the file cannot be opened.
void LoadCatalogue(TCatalogue& catalogue, const std::string& fileName = CatalogueFileName);
// Throws MensoldeError when the file cannot be opened or written.
void AppendUnitLine(const TUnit& unit, const std::string& fileName = CatalogueFileName);
