/*
 * Opens, reads and replaces files through owned C streams. Speichere lets a callback fill a
 * temporary file beside the link-resolved target, then syncs it and renames it over the target.
 * AufFreiemNamen walks the names from NummerierterName so LegeBeiseite and
 * SpeichereUnterFreiemNamen can move or save onto a free name without overwriting anything.
 */
#include "TDateiSystem.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

#include "Plattform/system/Datei.h"
#include "Zarvo_Ausnahme.h"

TDateiSystem::Datei::Datei(Datei&& andere) noexcept : strom(std::exchange(andere.strom, nullptr)) {}

TDateiSystem::Datei& TDateiSystem::Datei::operator=(Datei&& andere) noexcept {
  if (this != &andere) {
    // The stream this object held is closed before it takes the other one's.
    SchliesseDatei(*this);
    strom = std::exchange(andere.strom, nullptr);
  }
  return *this;
}

TDateiSystem::Datei::~Datei() { SchliesseDatei(*this); }

TDateiSystem::Datei TDateiSystem::OeffneDatei(const std::filesystem::path& pfad, const char* modus) {
  if (std::strlen(modus) >= MAX_MODUS_LAENGE) {
    ZARVO_PRUEFE("false");
    return Datei();
  }
  return Datei(std::fopen(pfad.string().c_str(), modus));
}

bool TDateiSystem::LiesInhalt(const std::filesystem::path& pfad, std::string& inhalt) {
  Datei datei = OeffneDatei(pfad, "rb");
  if (!datei) return false;
  // The text is cleared only once the file is open, so a failed open leaves the caller's text
  // unchanged.
  inhalt.clear();
  char block[16384];
  size_t gelesen;
  while ((gelesen = std::fread(block, 1, sizeof block, datei.Strom())) > 0) {
    inhalt.append(block, gelesen);
  }
  // fread returns 0 both at end of file and on an error, and ferror tells them apart. On an error
  // the bytes read so far stay in inhalt.
  return std::ferror(datei.Strom()) == 0;
}

bool TDateiSystem::SchliesseDatei(Datei& datei) {
  if (datei.strom == nullptr) return true;
  const bool geschlossen = std::fclose(datei.strom) == 0;
  // The pointer is reset even when fclose fails, since the stream is unusable afterwards and a
  // second close is then a no-op.
  datei.strom = nullptr;
  return geschlossen;
}

namespace {

constexpr int MAX_VERKNUEPFUNGEN = 40;  // links followed before a chain counts as a loop

// The file a save of `pfad` replaces: `pfad`, or the end of its chain of links (for a link that
// points nowhere, the file it names). Empty when a link cannot be read or the chain is too long.
std::filesystem::path ZielVon(const std::filesystem::path& pfad) {
  std::filesystem::path ziel = pfad;
  for (int i = 0; i < MAX_VERKNUEPFUNGEN; ++i) {
    std::error_code fehler;
    // symlink_status looks at the link itself, so a link that points nowhere is still followed to
    // the name it holds.
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(ziel, fehler))) return ziel;
    const std::filesystem::path weiter = std::filesystem::read_symlink(ziel, fehler);
    if (fehler) return {};
    // A relative target counts from the link's folder, so /a/x pointing to ../b/x gives /a/../b/x.
    ziel = weiter.is_absolute() ? weiter : ziel.parent_path() / weiter;
  }
  return {};
}

}  // namespace

bool TDateiSystem::Existiert(const std::filesystem::path& pfad) {
  std::error_code fehler;
  return std::filesystem::exists(std::filesystem::symlink_status(pfad, fehler));
}

bool TDateiSystem::SpeichereAtomar(const std::filesystem::path& pfad, const std::function<bool(FILE* strom)>& schreibe) {
  return Speichere(pfad, schreibe, true);
}

bool TDateiSystem::Speichere(const std::filesystem::path& pfad, const std::function<bool(FILE* strom)>& schreibe,
                             bool ersetzen) {
  if (!pfad.has_filename()) return false;
  const std::filesystem::path ziel = ZielVon(pfad);
  if (!ziel.has_filename() || !win32::DarfErsetzen(ziel)) return false;
  std::filesystem::path neu;
  {
    Datei datei(win32::ErzeugeNebendatei(ziel, neu));
    if (!datei) return false;  // nothing was made
    // The operators short-circuit, so a failed write skips the flush and the sync.
    const bool ganz = schreibe(datei.Strom()) && std::fflush(datei.Strom()) == 0 && win32::FlushFileBuffers(datei.Strom());
    const uint32_t art = (ersetzen ? win32::MOVEFILE_REPLACE_EXISTING : 0) | win32::MOVEFILE_WRITE_THROUGH;
    // The stream is closed before the rename. Without the replace flag, MoveFileEx fails when the
    // target exists.
    if (SchliesseDatei(datei) && ganz && win32::MoveFileEx(neu, ziel, art)) return true;
  }
  std::error_code fehler;
  // This is reached on any failure after the temporary file was made, and the Datei is already
  // closed when its block ends.
  std::filesystem::remove(neu, fehler);
  return false;
}

std::filesystem::path TDateiSystem::NummerierterName(const std::filesystem::path& pfad, std::string_view endung, int nummer) {
  std::filesystem::path name = pfad;
  // For spiel.cfg and .beschaedigt, nummer 1 gives spiel.cfg.beschaedigt and 2 gives
  // spiel.cfg.beschaedigt2.
  name += std::string(endung) + (nummer == 1 ? std::string() : std::to_string(nummer));
  return name;
}

bool TDateiSystem::AufFreiemNamen(const std::filesystem::path& pfad, std::string_view endung,
                                  const std::function<bool(const std::filesystem::path& name)>& lege,
                                  std::filesystem::path& ziel) {
  ziel.clear();
  for (int nummer = 1; nummer <= MAX_NUMMER; ++nummer) {
    const std::filesystem::path name = NummerierterName(pfad, endung, nummer);
    if (Existiert(name)) continue;
    ziel = name;
    if (lege(name)) return true;
    // If the name still names nothing, lege failed for its own reason and the search stops with
    // ziel set to the name tried. If it exists now, another program took it and the next number is
    // tried.
    if (!Existiert(name)) return false;
  }
  return false;
}

// The rename is not synced by itself: the save that follows it syncs the folder.
bool TDateiSystem::LegeBeiseite(const std::filesystem::path& pfad, std::string_view endung, std::filesystem::path& ziel) {
  ziel.clear();
  if (!Existiert(pfad)) return true;
  // Flags 0 make the move fail rather than overwrite a name taken meanwhile.
  const auto verschiebe = [&](const std::filesystem::path& name) { return win32::MoveFileEx(pfad, name, 0); };
  if (AufFreiemNamen(pfad, endung, verschiebe, ziel)) return true;
  if (Existiert(pfad)) return false;
  ziel.clear();  // another program moved it meanwhile
  return true;
}

bool TDateiSystem::SpeichereUnterFreiemNamen(const std::filesystem::path& pfad, std::string_view endung,
                                             const std::function<bool(FILE* strom)>& schreibe, std::filesystem::path& ziel) {
  // ersetzen is false, so a name taken between the check and the rename makes the rename fail and
  // the next number is tried.
  const auto speichere = [&](const std::filesystem::path& name) { return Speichere(name, schreibe, false); };
  return AufFreiemNamen(pfad, endung, speichere, ziel);
}
