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

// Picture numbers of the tree's image list.
inline constexpr int PictureNone = -1;
inline constexpr int PictureUnit = 6;
inline constexpr int PictureBaseUnit = 8;  // factor written exactly as "1"
inline constexpr int PictureUnitSelected = 10;
inline constexpr int PictureFactor = 12;
inline constexpr int PictureOffset = 13;
inline constexpr int PictureSubdivisions = 14;

struct CatalogueEntry {
  int Level = 0;              // kind: 0 category, 1 unit, 2 value (also a unit before any category is 1)
  std::string Text;           // as written in the file
  int Picture = PictureNone;
  int SelectedPicture = PictureNone;
  int Parent = -1;            // absolute index, -1 at top level
  int FirstChild = -1;
  int NextSibling = -1;
};

// Entries in depth-first order: a vector index is the absolute index. File order is
// depth-first order because categories are only ever added at the end and units to the
// last category.
class TCatalogue {
 public:
  const std::vector<CatalogueEntry>& Entries() const { return entries_; }
  int Count() const { return static_cast<int>(entries_.size()); }
  // Depth in the tree (0 at top level); differs from Level only for a unit before any category
  // and its value entries.
  int Depth(int index) const;

  void Clear();
  void AddCategoryLine(const std::string& line);
  void AddUnitLine(const std::string& line);
  void AddLine(const std::string& line);  // decides the kind of line

  // The unit entry an index stands for: a category its first unit, a value entry its unit.
  // Throws RangeError for an index past the ends or a category without units.
  int ResolveUnitIndex(int index) const;
  // Throws ConvertError (or RangeError for subdivisions beyond 32 bits) naming the bad text
  // and the unit; the unit then keeps the fields set before the bad one.
  void FillUnit(TUnit& unit, int entryIndex) const;
  // FillUnit of ResolveUnitIndex(index); a bad index leaves the unit unchanged.
  void LookupUnit(TUnit& unit, int index) const;
  // For stored indices (settings Von, Zu) that an edited catalogue may no longer have:
  // an index that does not resolve falls back to index 0. Answers the index used.
  int LookupUnitOrFirst(TUnit& unit, int index) const;

  // The first unit entry in file order whose text is exactly name; -1 when none.
  int FindUnit(const std::string& name) const;

 private:
  std::vector<CatalogueEntry> entries_;
  int lastTop_ = -1;       // last top-level entry
  int currentCat_ = -1;    // current category
  int lastUnit_ = -1;      // last unit entry of the current category
  void Append(CatalogueEntry entry, int parent, int& previousSibling);
};

inline constexpr const char* CatalogueFileName = "mens1.txt";

// Throws CatalogueFileError("Datei nicht gefunden!") when the file cannot be opened.
void LoadCatalogue(TCatalogue& catalogue, const std::string& fileName = CatalogueFileName);
// The same from the bytes of a catalogue file.
void LoadCatalogueBytes(TCatalogue& catalogue, const std::string& bytes);
// Throws MensoldeError when the file cannot be opened or written, or when the name would
// not read back as this one unit line.
void AppendUnitLine(const TUnit& unit, const std::string& fileName = CatalogueFileName);
