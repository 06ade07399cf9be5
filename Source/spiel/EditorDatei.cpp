// The editor's life cycle and its files: opening with the scene file, the undo snapshots, and
// leaving with the save (a damaged file is moved aside first, never overwritten; a failed save
// leaves a copy in the user-data folder).
#include <algorithm>
#include <string>

#include "Editor.h"
#include "ObjektArgMenu.h"
#include "SzenenDatei.h"
#include "TDateiSystem.h"
#include "Zarvo_Start.h"

namespace Spiel {

Editor* Editor::global = nullptr;

namespace {
constexpr float MAX_SCHRITT_SEKUNDEN = 0.1f;
}  // namespace

Editor::Editor(Zarvo_Audio* audio, Zarvo_AudioKanal* kanal, Generator::Erbauer erbauer)
    : szene(uhr, audio, kanal, std::move(erbauer)) {
  uhr.SetMaxSchritt(SekundenAlsTicks(MAX_SCHRITT_SEKUNDEN));
  pfad = g_System.anwendungsVerzeichnis / "Daten" / "szene.dat";
  LadeSzene();
  global = this;
}

Editor::~Editor() {
  // The dialog holds the scene: it goes first, with a pending deletion of it.
  delete dialog;
  dialog = nullptr;
  if (!gespeichert) Speichere();
  if (global == this) global = nullptr;
}

// A file that exists but does not open counts as damaged, like one that does not parse.
void Editor::LadeSzene() {
  const SzenenDatei::Ergebnis ergebnis = SzenenDatei::Lade(pfad, szene.karte);
  const bool vorhanden = TDateiSystem::Existiert(pfad);
  if (ergebnis == SzenenDatei::Ergebnis::Beschaedigt || (ergebnis == SzenenDatei::Ergebnis::Fehlt && vorhanden)) {
    dateiBeschaedigt = true;
    g_Log.Schreibe(
        "!Spiel::Editor: 'szene.dat' ist beschädigt; bearbeitet wird die Standardkarte, die Datei bleibt erhalten.");
  }
  szene.AktualisiereAlleBlockPatches();
  szene.BaueAusObjekten();
  // The working layer stays inside the map loaded: a map one layer high works in layer 0.
  schicht = std::clamp(schicht, 0, std::max(int32_t(szene.karte.Y), 1) - 1);
}

bool Editor::Speichere() {
  gespeichert = SpeichereSzene();
  if (gespeichert) {
    speicherFehler.reset();
    return true;
  }
  Rette();
  return false;
}

// A damaged file left unchanged is kept and nothing is written; once changed, it is moved aside
// before the save.
bool Editor::SpeichereSzene() {
  if (dateiBeschaedigt) {
    if (!geaendert) return true;
    if (!LegeBeschaedigteDateiBeiseite()) return false;
    dateiBeschaedigt = false;
  }
  return SzenenDatei::Speichere(pfad, szene.karte);
}

// The map, as the scene file would hold it, to the first free name of "szene.dat.gerettet",
// "...gerettet2" ... in the user-data folder; one error line names both paths.
void Editor::Rette() {
  const std::filesystem::path ordner = g_System.benutzerDaten;
  std::filesystem::path kopie;
  const bool gerettet =
      !ordner.empty() && SzenenDatei::SpeichereUnterFreiemNamen(ordner / "szene.dat", ".gerettet", szene.karte, kopie);
  if (kopie.empty()) kopie = ordner / "szene.dat.gerettet";
  speicherFehler = SpeicherFehler{gerettet, kopie};
  const std::string szenePfad = pfad.string(), kopiePfad = kopie.string();
  if (gerettet)
    g_Log.Schreibe("!Spiel::Editor: '%s' konnte nicht gespeichert werden; die Karte liegt in '%s'.", szenePfad.c_str(),
                   kopiePfad.c_str());
  else
    g_Log.Schreibe("!Spiel::Editor: '%s' konnte nicht gespeichert werden, auch nicht die Kopie '%s'.", szenePfad.c_str(),
                   kopiePfad.c_str());
}

// Moves the damaged file to the first free name of "szene.dat.beschaedigt", "...beschaedigt2"
// up to "...beschaedigt100". True when it is out of the way (also when it is gone already).
bool Editor::LegeBeschaedigteDateiBeiseite() {
  std::filesystem::path ziel;
  if (TDateiSystem::LegeBeiseite(pfad, ".beschaedigt", ziel)) return true;
  if (ziel.empty())
    g_Log.Schreibe(
        "!Spiel::Editor: '%s' konnte nicht beiseitegelegt werden (kein freier Name); nichts wurde darüber gespeichert.",
        pfad.string().c_str());
  else
    g_Log.Schreibe("!Spiel::Editor: '%s' konnte nicht nach '%s' beiseitegelegt werden; nichts wurde darüber gespeichert.",
                   pfad.string().c_str(), ziel.string().c_str());
  return false;
}

// ---- undo ----

void Editor::SichereZustand() {
  TSpeicher speicher;
  SzenenDatei::Schreibe(speicher, szene.karte);
  rueckgaengig.push_back(std::move(speicher));
  geaendert = true;
  gespeichert = false;
}

void Editor::Rueckgaengig() {
  if (rueckgaengig.empty()) return;
  TSpeicher& neuester = rueckgaengig.back();
  neuester.SetzePosition(0);
  neuester.LoescheLesefehler();
  if (SzenenDatei::Lies(neuester, szene.karte)) {
    gespeichert = false;
    szene.AktualisiereAlleBlockPatches();
    szene.BaueAusObjekten();
    auswahl.clear();
  } else {
    g_Log.Schreibe("!Spiel::Editor::Rueckgaengig(): der Schnappschuss ist nicht lesbar und wird verworfen.");
  }
  rueckgaengig.pop_back();
}

}  // namespace Spiel
