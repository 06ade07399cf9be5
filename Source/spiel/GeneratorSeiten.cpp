// The patch generator's image pages: 4096² colour and normal render targets that share one
// packer. A record's images get the first rectangle with room, in a new page when no page has
// one. The pages are volatile: a page whose contents the device dropped (a reset, or an eviction,
// which goes through the same release) puts every patch on it out of date, and its targets take
// the textures' new surfaces before anything is drawn into it again.
#include "Generator.h"

#include "Zarvo_Renderziel.h"
#include "Zarvo_Screen3D.h"
#include "Zarvo_ZeichenKontext.h"

namespace Spiel {

Generator::SeitenTextur::SeitenTextur(Zarvo_ZeichenKontext& kontext)
    : Zarvo_Textur(kontext, SEITEN_KANTE, SEITEN_KANTE, 1, PXFMT_A8R8G8B8 | FLAG_RENDERZIEL | FLAG_FLUECHTIG, {}) {}

void Generator::SeitenTextur::VorZuruecksetzen() {
  verloren = true;
  Zarvo_Textur::VorZuruecksetzen();
}

Generator::Seite Generator::LegeSeiteAn() {
  Seite seite;
  Zarvo_ZeichenKontext* kontext = Zarvo_Screen3D::GibZeichenKontext();
  if (kontext == nullptr) return seite;
  seite.farbTextur = kontext->Registriere<SeitenTextur>(*kontext);
  seite.normalTextur = kontext->Registriere<SeitenTextur>(*kontext);
  seite.farbZiel = kontext->ErzeugeRenderziel(Zarvo_RenderzielBeschr(seite.farbTextur, nullptr));
  seite.normalZiel = kontext->ErzeugeRenderziel(Zarvo_RenderzielBeschr(seite.normalTextur, nullptr));
  return seite;
}

Generator::Platzierung Generator::PlatziereBild(uint32_t breite, uint32_t hoehe, Uebernahme& bilanz) {
  uint64_t x = 0, y = 0;
  const Uhr::time_point start = Uhr::now();
  for (uint32_t s = 0; s < seiten.size(); ++s)
    if (seiten[s].platz.HolePlatz(breite, hoehe, x, y)) {
      bilanz.sekundenPlatz += SekundenSeit(start);
      return {s, uint32_t(x), uint32_t(y)};
    }
  bilanz.sekundenPlatz += SekundenSeit(start);
  const Uhr::time_point neu = Uhr::now();
  seiten.push_back(LegeSeiteAn());
  bilanz.sekundenNeueSeiten += SekundenSeit(neu);
  const Uhr::time_point platz = Uhr::now();
  seiten.back().platz.HolePlatz(breite, hoehe, x, y);  // a new page holds any image up to 4096²
  bilanz.sekundenPlatz += SekundenSeit(platz);
  return {uint32_t(seiten.size() - 1), uint32_t(x), uint32_t(y)};
}

// Before drawing into a page: both textures used (stamped, and made again when the device dropped
// them); when one was dropped during this call, the targets take the new surfaces.
void Generator::SichereSeite(Seite& seite) {
  if (seite.farbTextur == nullptr) return;
  seite.farbTextur->Benutzen();
  seite.normalTextur->Benutzen();
  if (seite.farbTextur->verloren || seite.normalTextur->verloren) ErneuereZiele(seite);
}

// A target keeps the surface of the texture it was made on; after an eviction of the texture
// alone that surface belongs to no texture any more, so both targets take their textures' again.
void Generator::ErneuereZiele(Seite& seite) {
  seite.farbZiel->ErzeugeDaten();
  seite.normalZiel->ErzeugeDaten();
}

// Every patch on a page whose contents the device dropped is out of date: built generation 0, so
// it is rebuilt at its level; its mesh and instance stay until then.
void Generator::MarkiereVerloreneSeiten() {
  for (uint32_t s = 0; s < seiten.size(); ++s) {
    Seite& seite = seiten[s];
    if (seite.farbTextur == nullptr || !(seite.farbTextur->verloren || seite.normalTextur->verloren)) continue;
    seite.farbTextur->verloren = false;
    seite.normalTextur->verloren = false;
    for (auto& [key, patch] : patches)
      if (patch.seite == s) patch.generation = 0;
    ErneuereZiele(seite);
  }
}

void Generator::GibSeiteFrei(Seite& seite) {
  Zarvo_ZeichenKontext* kontext = Zarvo_Screen3D::GibZeichenKontext();
  if (kontext == nullptr) return;
  kontext->GibFrei(seite.farbZiel);
  kontext->GibFrei(seite.normalZiel);
  kontext->GibFrei(seite.farbTextur);
  kontext->GibFrei(seite.normalTextur);
  seite = {};
}

}  // namespace Spiel
