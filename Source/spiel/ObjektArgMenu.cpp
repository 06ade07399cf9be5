/*
 * Builds the editor's object-parameter dialog as a modal column page and handles its fields and
 * buttons. Each field edit writes straight into the map object and rebuilds the scene. The first
 * edit pushes an undo snapshot, which Abbruch rolls back. Both buttons close through Schliesse,
 * which hides the page and schedules its deletion. The destructor tells the editor to forget the
 * dialog.
 */
#include "ObjektArgMenu.h"

#include <cmath>
#include <string>

#include "Abstand.h"
#include "Anordnung.h"
#include "Button.h"
#include "Editor.h"
#include "Ereignis.h"
#include "Oberflaeche.h"
#include "Seite.h"
#include "Szene.h"
#include "Text.h"
#include "Verankerung.h"
#include "ZahlEingabe.h"
#include "Zarvo_Screen3D.h"

namespace Spiel {

namespace {
// Frame-clock seconds between hiding the page and its deletion by the surface.
constexpr float LOESCHEN_NACH_SEKUNDEN = 0.1f;
// 90 % of the screen's width and half its height, centred, also after the screen is resized.
constexpr Gui::Verankerung BILDSCHIRM_MITTE{{0.9f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0, 0, 0}};
}  // namespace

ObjektArgMenu::ObjektArgMenu(Szene& szene_, uint64_t objektIndex_) : szene(szene_), objektIndex(objektIndex_) {
  const Zarvo_BildschirmZustand& schirm = Zarvo_Screen3D::Zustand();
  Verankere(BILDSCHIRM_MITTE);
  // Sized against the screen until the surface gives it a parent size.
  RichteAus({float(schirm.breite), float(schirm.hoehe), 0});  // in the screen until it is on the surface
  SetLayout(new Gui::Anordnung{Gui::Anordnung::SPALTE, 0.5f, 0.5f});

  FuegeHinzu(new Gui::Abstand());
  FuegeHinzu(new Gui::Text("Objekt-Params", 0));
  // at() throws when the index is past the end of the object vector.
  const Karte::Objekt& objekt = szene.karte.objekte.at(objektIndex);
  const Karte::ObjektTyp& typ = Karte::ObjektTypVon(objekt.typ);
  // At most four arguments; unnamed ones get no row, and components are capped at 4 to stay inside
  // args[k][j].
  for (uint64_t k = 0; k < 4; ++k) {
    const Karte::ObjektTyp::Argument& argument = typ.argumente[k];
    if (!argument.name) continue;
    auto* reihe = new Gui::Seite(Gui::Anordnung::ZEILE, {1.0f, 1.0f, 0});
    reihe->FuegeHinzu(new Gui::Text(argument.name, 0));
    for (uint64_t j = 0; j < argument.komponenten && j < 4; ++j) {
      auto* feld = new Gui::ZahlEingabe(objekt.args[k][j], 0);
      // Each field calls back with its own argument and component index.
      feld->beiWert = [this, k, j](float wert) { FeldGeaendert(k, j, wert); };
      reihe->FuegeHinzu(feld);
    }
    FuegeHinzu(reihe);
  }
  auto* speichern = new Gui::Button("Speichern");
  // Esc triggers Speichern, so Esc keeps the changes.
  speichern->SetTaste(Gui::Taste::ESCAPE);
  speichern->beiKlick = [this] { SpeichernGeklickt(); };
  FuegeHinzu(speichern);
  auto* abbruch = new Gui::Button("Abbruch");
  abbruch->beiKlick = [this] { AbbruchGeklickt(); };
  FuegeHinzu(abbruch);
  FuegeHinzu(new Gui::Abstand());
}

ObjektArgMenu::~ObjektArgMenu() {
  if (Editor* editor = Editor::Global()) editor->VergissDialog(this);
}

bool ObjektArgMenu::IstModal() const { return true; }

void ObjektArgMenu::FeldGeaendert(uint64_t k, uint64_t j, float wert) {
  Editor* editor = Editor::Global();
  // The index is checked again because an undo may have shrunk the object vector since the dialog
  // was built.
  if (!editor || !std::isfinite(wert) || objektIndex >= szene.karte.objekte.size() || k >= 4 || j >= 4) return;
  // Only the first change of an opening pushes a snapshot, so one undo in Abbruch reverts all of
  // them.
  if (!geaendert) {
    editor->SichereZustand();
    geaendert = 1;
  }
  szene.karte.objekte[objektIndex].args[k][j] = wert;
  // Rebuilt on every change, so the level shows each value live.
  szene.BaueAusObjekten();
}

void ObjektArgMenu::SpeichernGeklickt() { Schliesse(); }

void ObjektArgMenu::AbbruchGeklickt() {
  // A second click while the deletion is pending must not undo a second time.
  if (HatVernichtungAusstehend()) return;
  Editor* editor = Editor::Global();
  // Undoes only when a snapshot was pushed; the flag is cleared so nothing is undone twice.
  if (geaendert && editor) editor->Rueckgaengig();
  geaendert = 0;
  Schliesse();
}

// Hidden at once, deleted by the surface 0.1 s later; a second click meanwhile does nothing.
void ObjektArgMenu::Schliesse() {
  if (HatVernichtungAusstehend()) return;
  SetSichtbar(false);
  if (Gui::Oberflaeche* oberflaeche = GibOberflaeche()) oberflaeche->VernichteKomponenteNachZeit(this, LOESCHEN_NACH_SEKUNDEN);
}

}  // namespace Spiel
