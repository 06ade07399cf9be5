#pragma once
// The scene file "szene.dat": the outer segment "SZNE" (version 256) around the map segment.
// Undo snapshots are the same bytes in a buffer.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string_view>

class Karte;
class TSpeicher;

namespace Spiel {

class SzenenDatei {
 public:
  static constexpr uint32_t VERSION = 256;

  enum class Ergebnis { Fehlt, Geladen, Beschaedigt };

  // The file's size in bytes for this map.
  static uint64_t Groesse(const Karte& karte);
  static void Schreibe(TSpeicher& speicher, const Karte& karte);
  // False when the map segment is damaged; the map is then unchanged.
  static bool Lies(TSpeicher& speicher, Karte& karte);

  // Replaces the file whole or not at all, durably (TDateiSystem::SpeichereAtomar): a failed save
  // keeps the old file. False (with an error line) when anything fails.
  static bool Speichere(const std::filesystem::path& pfad, const Karte& karte);
  // The same file under the first free numbered name "<pfad><endung>", "<pfad><endung>2" ... (up
  // to 100), never over another file: true with `ziel` the name written; false, with no message,
  // when no name is free (`ziel` empty) or the save failed (`ziel` the name tried).
  static bool SpeichereUnterFreiemNamen(const std::filesystem::path& pfad, std::string_view endung, const Karte& karte,
                                        std::filesystem::path& ziel);
  // A file that cannot be opened is missing: the map stays, no message. A file that cannot be
  // read whole or does not parse is damaged: the map stays, one error line.
  static Ergebnis Lade(const std::filesystem::path& pfad, Karte& karte);

 private:
  // The whole file into `strom`; false when the stream took less.
  static bool SchreibeInStrom(FILE* strom, const Karte& karte);
};

}  // namespace Spiel
