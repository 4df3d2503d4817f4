#include "core/settings.h"

#include <cmath>
#include <cstring>

TSettings Settings;

namespace {

enum class Kind { Boolean, Integer, Colour, Real, Text, Name };  // Name: a text that may be missing

struct Setting {
  const char* name;
  Kind kind;
  void* (*field)(TSettings&);
  const SettingBounds* bounds = nullptr;  // whole numbers with bounds
};

#define FIELD(member) [](TSettings& s) -> void* { return &s.member; }

const Setting kLoadOrder[] = {
    {"Ausgabe als Bruch", Kind::Boolean, FIELD(AusgabeAlsBruch)},
    {"Stellen", Kind::Integer, FIELD(Stellen), &StellenBounds},
    {"Stellen Dreisatz", Kind::Integer, FIELD(StellenDreisatz), &StellenBounds},
    {"Zeilen", Kind::Integer, FIELD(Zeilen), &ZeilenBounds},
    {"Maximaler Nenner", Kind::Integer, FIELD(MaximalerNenner), &NennerBounds},
    {"Grenzwert", Kind::Real, FIELD(Grenzwert)},
    {"Von", Kind::Integer, FIELD(Von)},
    {"Zu", Kind::Integer, FIELD(Zu)},
    {"VonName", Kind::Name, FIELD(VonName)},
    {"ZuName", Kind::Name, FIELD(ZuName)},
    {"Reihen-Summand", Kind::Real, FIELD(ReihenSummand)},
    {"Reihen-Faktor", Kind::Real, FIELD(ReihenFaktor)},
    {"Reihen-Dividend", Kind::Real, FIELD(ReihenDividend)},
    {"BitmapHG", Kind::Text, FIELD(BitmapHG)},
    {"BitmapLogo", Kind::Text, FIELD(BitmapLogo)},
    {"AutoSnap", Kind::Boolean, FIELD(AutoSnap)},
    {"CopyObj", Kind::Boolean, FIELD(CopyObj)},
    {"Linienfarbe", Kind::Colour, FIELD(Style.Linienfarbe)},
    {"Markierungsfarbe", Kind::Colour, FIELD(Markierungsfarbe)},
    {"Hintergrundfarbe", Kind::Colour, FIELD(Style.Hintergrundfarbe)},
    {"Zahlenfarbe", Kind::Colour, FIELD(Style.Zahlenfarbe)},
    {"Diagonale", Kind::Boolean, FIELD(Style.Diagonale)},
    {"DiagonaleZuerst", Kind::Boolean, FIELD(Style.DiagonaleZuerst)},
    {"Bemasst", Kind::Boolean, FIELD(Style.Bemasst)},
    {"SeitenProportion", Kind::Boolean, FIELD(Style.SeitenProportion)},
    {"PunkteAnzeigen", Kind::Boolean, FIELD(Style.PunkteAnzeigen)},
    {"Transparent", Kind::Boolean, FIELD(Style.Transparent)},
    {"KreisMitte", Kind::Boolean, FIELD(Style.KreisMitte)},
    {"Fill", Kind::Boolean, FIELD(Style.Fill)},
    {"FillColor", Kind::Colour, FIELD(Style.FillColor)},
    {"Beschriftung", Kind::Integer, FIELD(Beschriftung), &BeschriftungBounds},
    {"Legende", Kind::Boolean, FIELD(Legende)},
    {"LegendeDatum", Kind::Boolean, FIELD(LegendeDatum)},
    {"OrdnerFiguren", Kind::Text, FIELD(OrdnerFiguren)},
    {"OrdnerBilder", Kind::Text, FIELD(OrdnerBilder)},
    {"OrdnerMesswerte", Kind::Text, FIELD(OrdnerMesswerte)},
};

#undef FIELD

const char* const kSaveOrder[] = {
    "Ausgabe als Bruch", "Stellen", "Stellen Dreisatz", "Zeilen", "Maximaler Nenner", "Grenzwert",
    "Reihen-Summand", "Reihen-Faktor", "Reihen-Dividend", "Von", "Zu", "VonName", "ZuName", "BitmapHG",
    "BitmapLogo", "AutoSnap", "CopyObj", "Linienfarbe", "Markierungsfarbe", "Hintergrundfarbe", "Zahlenfarbe",
    "Transparent", "Bemasst", "SeitenProportion", "PunkteAnzeigen", "Diagonale", "DiagonaleZuerst",
    "KreisMitte", "Fill", "FillColor", "Beschriftung", "Legende", "LegendeDatum",
    "OrdnerFiguren", "OrdnerBilder", "OrdnerMesswerte",
};

const Setting& ByName(const char* name) {
  for (const auto& s : kLoadOrder)
    if (std::strcmp(s.name, name) == 0) return s;
  return kLoadOrder[0];  // unreachable: both tables name the same values
}

// Reals are kept as an IEEE double, little-endian, whatever the machine.
std::vector<uint8_t> BytesOf(Real value) {
  double d = static_cast<double>(value);
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  std::vector<uint8_t> bytes(8);
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
  return bytes;
}

Real RealOf(const std::vector<uint8_t>& bytes) {
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// False when the value is missing or unreadable; `refused` says why a readable value is no
// setting. Either way the field keeps what it had.
bool ReadSetting(SettingsStore& store, const Setting& s, TSettings& settings, std::string& refused) {
  void* field = s.field(settings);
  switch (s.kind) {
    case Kind::Boolean: {
      uint32_t v;
      if (!store.ReadDword(s.name, v)) return false;
      *static_cast<bool*>(field) = v != 0;
      return true;
    }
    case Kind::Integer: {
      uint32_t v;
      if (!store.ReadDword(s.name, v)) return false;
      const auto value = static_cast<int32_t>(v);
      *static_cast<int32_t*>(field) = s.bounds ? s.bounds->Clamp(value) : value;
      return true;
    }
    case Kind::Colour: {
      uint32_t v;
      if (!store.ReadDword(s.name, v)) return false;
      *static_cast<TColor*>(field) = v;
      return true;
    }
    case Kind::Real: {
      std::vector<uint8_t> bytes;
      if (!store.ReadBinary(s.name, bytes) || bytes.size() != 8) return false;
      const Real value = RealOf(bytes);
      if (!std::isfinite(value)) {
        refused = std::string("„") + s.name + "“ ist keine Zahl und wird nicht verwendet.";
        return false;
      }
      *static_cast<Real*>(field) = value;
      return true;
    }
    case Kind::Text:
    case Kind::Name: {
      std::string text;
      if (!store.ReadString(s.name, text)) return false;
      if (text.size() > MaxSettingText) {
        refused = std::string("„") + s.name + "“ ist mit " + std::to_string(text.size()) + " Bytes länger als " +
                  (s.kind == Kind::Text ? "jeder Dateiname" : "jeder Name einer Einheit") + " (höchstens " +
                  std::to_string(MaxSettingText) + " Bytes) und wird nicht verwendet.";
        return false;
      }
      if (s.kind == Kind::Name)
        *static_cast<std::optional<std::string>*>(field) = std::move(text);
      else
        *static_cast<std::string*>(field) = std::move(text);
      return true;
    }
  }
  return false;
}

bool WriteSetting(SettingsStore& store, const Setting& s, TSettings& settings) {
  void* field = s.field(settings);
  switch (s.kind) {
    case Kind::Boolean:
      return store.WriteDword(s.name, *static_cast<bool*>(field) ? 1 : 0);
    case Kind::Integer:
      return store.WriteDword(s.name, static_cast<uint32_t>(*static_cast<int32_t*>(field)));
    case Kind::Colour:
      return store.WriteDword(s.name, *static_cast<TColor*>(field));
    case Kind::Real:
      return store.WriteBinary(s.name, BytesOf(*static_cast<Real*>(field)));
    case Kind::Text:
      return store.WriteString(s.name, *static_cast<std::string*>(field));
    case Kind::Name: {
      // An unknown name must not leave an old one beside a new index.
      const auto& name = *static_cast<std::optional<std::string>*>(field);
      return name ? store.WriteString(s.name, *name) : store.DeleteValue(s.name);
    }
  }
  return false;
}

}  // namespace

std::vector<std::string> LoadSettings(SettingsStore& store, TSettings& settings) {
  std::vector<std::string> refused;
  if (!store.Open()) return refused;
  for (const auto& s : kLoadOrder) {
    std::string why;
    if (!ReadSetting(store, s, settings, why)) {
      if (!why.empty()) refused.push_back(std::move(why));
      continue;
    }
    if (s.kind == Kind::Real && std::strcmp(s.name, "Grenzwert") == 0) SnapTolerance = settings.Grenzwert;
  }
  store.Close();
  return refused;
}

bool SaveSettings(SettingsStore& store, const TSettings& settings) {
  if (!store.Open()) return false;
  TSettings values = settings;  // the field table hands out mutable pointers
  for (const char* name : kSaveOrder)
    if (!WriteSetting(store, ByName(name), values)) break;
  return store.Close();
}

bool WindowPositions(SettingsStore& store, const std::vector<PositionedWindow*>& windows, int direction) {
  if (!store.Open()) return false;
  for (PositionedWindow* w : windows) {
    if (!w) continue;
    const std::string name = w->WindowName();
    if (direction == 0) {
      uint32_t v;
      if (!store.ReadDword(name + ".Left", v)) continue;
      w->SetWindowLeft(static_cast<int32_t>(v));
      if (!store.ReadDword(name + ".Top", v)) continue;
      w->SetWindowTop(static_cast<int32_t>(v));
      w->RepaintWindow();
    } else {
      if (!store.WriteDword(name + ".Left", static_cast<uint32_t>(w->WindowLeft()))) continue;
      store.WriteDword(name + ".Top", static_cast<uint32_t>(w->WindowTop()));
    }
  }
  return store.Close();
}
