// The patch generator's tile pipeline (see GeneratorKacheln.h): the plan, the staging textures,
// the parallel copy of the tiles into them and the sprite draws into the pages.
#include "GeneratorKacheln.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include "Generator.h"
#include "TBereich.h"
#include "Zarvo_Screen3D.h"
#include "Zarvo_TeileArbeit.h"
#include "Zarvo_Textur.h"
#include "Zarvo_VertexBuffer.h"
#include "Zarvo_ZeichenKontext.h"

namespace Spiel {

Generator::KachelPlan Generator::PlaneKacheln(std::span<const KachelEingabe> eingaben) {
  KachelPlan plan;
  for (const KachelEingabe& e : eingaben)
    if (e.breite != 0 && (plan.T == 0 || e.breite < plan.T)) plan.T = e.breite;
  if (plan.T == 0) return plan;
  const uint32_t T = plan.T;
  for (uint32_t r = 0; r < eingaben.size(); ++r) {
    const KachelEingabe& e = eingaben[r];
    for (uint32_t j = 0; j < e.hoehe / T; ++j)
      for (uint32_t i = 0; i < e.breite / T; ++i)
        plan.kacheln.push_back({r, i * T, j * T, 0, 0, e.seite, e.x + i * T, e.y + j * T});
  }
  const uint64_t proPaar = uint64_t(SEITEN_KANTE / T) * (SEITEN_KANTE / T);
  for (uint64_t start = 0; start < plan.kacheln.size(); start += proPaar) {
    const uint64_t n = std::min<uint64_t>(proPaar, plan.kacheln.size() - start);
    const uint64_t zeilen = (n * T + SEITEN_KANTE - 1) / SEITEN_KANTE;
    const uint64_t spalten = (n + zeilen - 1) / zeilen;
    const uint32_t paar = uint32_t(plan.paare.size());
    plan.paare.push_back({uint32_t(spalten * T), uint32_t(zeilen * T), uint32_t(start), uint32_t(n)});
    for (uint64_t k = 0; k < n; ++k) {
      plan.kacheln[start + k].eintrag = uint32_t(k);
      plan.kacheln[start + k].paar = paar;
    }
  }
  return plan;
}

namespace {

// Frees a staging texture through the drawing context that made it.
struct StagingFreigabe {
  Zarvo_ZeichenKontext* kontext;
  void operator()(Zarvo_Textur* textur) const { kontext->GibFrei(textur); }
};
using StagingTextur = std::unique_ptr<Zarvo_Textur, StagingFreigabe>;

// A staging texture of a pair: dynamic, one level, written by locking it. The tiles are drawn at
// their size, so nothing samples a smaller level.
StagingTextur ErzeugeStagingTextur(Zarvo_ZeichenKontext& kontext, const Generator::KachelPlan::Paar& paar) {
  const uint32_t flags = PXFMT_A8R8G8B8 | Zarvo_BasisObjekt::FLAG_DYNAMISCH | Zarvo_BasisObjekt::FLAG_FLUECHTIG;
  return StagingTextur(kontext.ErzeugeTextur(paar.breite, paar.hoehe, 1, flags, {}), StagingFreigabe{&kontext});
}

bool IstBereit(const StagingTextur& textur) { return textur && textur->zustand == Zarvo_BasisObjekt::ZUSTAND_BEREIT; }

// Slot n of a pair's staging textures: row-major, as many tiles a row as the texture is wide.
struct Slot {
  uint64_t x, y;
};
Slot SlotVon(uint64_t n, uint64_t spalten, uint64_t T) { return {n % spalten * T, n / spalten * T}; }

// Copies T rows of T pixels whole (images and staging textures share the format).
void KopiereKachel(const Zarvo_Bild& bild, uint64_t quellX, uint64_t quellY, const TBereich& ziel, Slot slot, uint64_t T) {
  const uint64_t zeile = T * 4;
  const uint8_t* von = bild.Pixel() + quellY * bild.Zeilenbytes() + quellX * 4;
  uint8_t* nach = ziel.Daten() + slot.y * ziel.Pitch() + slot.x * 4;
  for (uint64_t r = 0; r < T; ++r) std::memcpy(nach + r * ziel.Pitch(), von + r * bild.Zeilenbytes(), zeile);
}

void LeereSlot(const TBereich& ziel, Slot slot, uint64_t T) {
  uint8_t* nach = ziel.Daten() + slot.y * ziel.Pitch() + slot.x * 4;
  for (uint64_t r = 0; r < T; ++r) std::memset(nach + r * ziel.Pitch(), 0, T * 4);
}

// Bytes of tiles a piece of the staging copy moves at least.
constexpr uint64_t STUECK_BYTES = uint64_t(1) << 20;

}  // namespace

// Level 0 of both staging textures of a pair, each locked once: every tile of the pair copied
// into its slot from the colour and the normal image of its record, the slots no tile takes
// cleared. The copy is memory only, so free workers help with it; the locks stay on this thread.
// False when a level cannot be locked.
bool Generator::FuelleStaging(Zarvo_Textur& farbTextur, Zarvo_Textur& normalTextur, const KachelPlan::Paar& paar, uint32_t T,
                              std::span<const KachelPlan::Kachel> kacheln, const std::vector<FertigerPatch*>& platziert,
                              Uebernahme& bilanz) {
  const Uhr::time_point sperrStart = Uhr::now();
  TBereich ziele[2];
  const bool farbeGesperrt = farbTextur.SperreStufe(0, ziele[0]);
  const bool gesperrt = farbeGesperrt && normalTextur.SperreStufe(0, ziele[1]);
  if (farbeGesperrt && !gesperrt) farbTextur.EntsperreStufe(0);
  bilanz.sekundenTexturen += SekundenSeit(sperrStart);
  if (!gesperrt) return false;

  const Uhr::time_point kopierStart = Uhr::now();
  const uint64_t spalten = paar.breite / T, slots = spalten * (paar.hoehe / T);
  const uint64_t jeStueck = std::max<uint64_t>(1, STUECK_BYTES / (uint64_t(T) * T * 4));  // slots
  const uint64_t stueckeJeTextur = (slots + jeStueck - 1) / jeStueck;
  const std::function<void(uint32_t)> stueck = [&](uint32_t i) {
    const bool normale = i >= stueckeJeTextur;
    const TBereich& ziel = ziele[normale ? 1 : 0];
    const uint64_t anfang = (i % stueckeJeTextur) * jeStueck, ende = std::min(anfang + jeStueck, slots);
    for (uint64_t n = anfang; n < ende; ++n) {
      if (n >= kacheln.size()) {
        LeereSlot(ziel, SlotVon(n, spalten, T), T);
        continue;
      }
      const KachelPlan::Kachel& k = kacheln[n];
      const FertigerPatch& d = *platziert[k.datensatz];
      KopiereKachel(normale ? d.normale : d.farbe, k.quellX, k.quellY, ziel, SlotVon(k.eintrag, spalten, T), T);
    }
  };
  const uint32_t stuecke = uint32_t(2 * stueckeJeTextur);
  Zarvo_TeileArbeit(stuecke, g_Parallel != nullptr ? g_Parallel->AnzahlParallel() : 0, stueck);
  bilanz.sekundenKopieren += SekundenSeit(kopierStart);

  const Uhr::time_point entsperrStart = Uhr::now();
  farbTextur.EntsperreStufe(0);
  normalTextur.EntsperreStufe(0);
  bilanz.sekundenTexturen += SekundenSeit(entsperrStart);
  return true;
}

// The staging and draw passes: per staging pair, make its two textures and copy its tiles into
// them, then per page draw the pair's tiles on it into the colour and the normal page. Gives per
// record whether a tile of it did not reach its page (a staging texture the device could not
// make or lost, a draw that could not be made).
std::vector<bool> Generator::ZeichneKacheln(const std::vector<FertigerPatch*>& platziert, std::span<const KachelEingabe> eingaben,
                                            Uebernahme& bilanz) {
  const KachelPlan plan = PlaneKacheln(eingaben);
  bilanz.kacheln = uint32_t(plan.kacheln.size());
  bilanz.paare = uint32_t(plan.paare.size());
  bilanz.kachelBytes = uint64_t(plan.kacheln.size()) * plan.T * plan.T * 4 * 2;
  Zarvo_ZeichenKontext* kontext = Zarvo_Screen3D::GibZeichenKontext();
  if (kontext == nullptr) return std::vector<bool>(platziert.size(), true);
  std::vector<bool> gescheitert(platziert.size(), false);
  auto scheitere = [&](std::span<const KachelPlan::Kachel> kacheln) {
    for (const KachelPlan::Kachel& k : kacheln) gescheitert[k.datensatz] = true;
  };
  const float T = float(plan.T);
  std::vector<Zarvo_SpriteInstanz> sprites;
  for (const KachelPlan::Paar& paar : plan.paare) {
    const std::span<const KachelPlan::Kachel> kacheln(plan.kacheln.data() + paar.ersteKachel, paar.anzahl);
    const Uhr::time_point stagingStart = Uhr::now();
    StagingTextur farbTextur = ErzeugeStagingTextur(*kontext, paar);
    StagingTextur normalTextur = ErzeugeStagingTextur(*kontext, paar);
    bilanz.sekundenTexturen += SekundenSeit(stagingStart);
    const bool bereit = IstBereit(farbTextur) && IstBereit(normalTextur) &&
                        FuelleStaging(*farbTextur, *normalTextur, paar, plan.T, kacheln, platziert, bilanz);
    bilanz.sekundenStaging += SekundenSeit(stagingStart);
    if (!bereit) {  // no room even after an eviction
      scheitere(kacheln);
      continue;
    }

    const Uhr::time_point zeichnenStart = Uhr::now();
    const uint64_t spalten = paar.breite / plan.T;
    bool gezeichnet = true;
    for (uint32_t s = 0; s < seiten.size(); ++s) {
      sprites.clear();
      for (const KachelPlan::Kachel& k : kacheln) {
        if (k.seite != s) continue;
        const Slot slot = SlotVon(k.eintrag, spalten, plan.T);
        sprites.push_back({float(k.zielX), float(k.zielY), 0.5f, T, T, float(slot.x), float(slot.y), T, T, 1, 1, 1, 1, 0, 0});
      }
      if (sprites.empty()) continue;
      Seite& seite = seiten[s];
      SichereSeite(seite);
      kontext->SetRenderZiel(seite.farbZiel);
      gezeichnet &= ZeichneSprites(*farbTextur, sprites);
      kontext->SetRenderZiel(seite.normalZiel);
      gezeichnet &= ZeichneSprites(*normalTextur, sprites);
    }
    if (!gezeichnet) scheitere(kacheln);
    bilanz.sekundenZeichnen += SekundenSeit(zeichnenStart);
  }
  kontext->SetRenderZiel(nullptr);  // nothing later in the frame draws into a page
  return gescheitert;
}

// One draw of the sprites from a staging texture, with a batch buffer of exactly their count.
// False when nothing is drawn: the texture lost its pixels since it was filled (evicted to make
// room for the buffer or a page; it keeps no copy, and binding would make it again empty), the
// batch cannot bind, or the device cannot make the instance buffer.
bool Generator::ZeichneSprites(Zarvo_Textur& textur, const std::vector<Zarvo_SpriteInstanz>& sprites) {
  stapel.SetKapazitaet(sprites.size());
  if (textur.zustand != Zarvo_BasisObjekt::ZUSTAND_BEREIT) return false;
  if (!stapel.StarteZeichnen(&textur, false)) return false;
  // Binding makes a missing instance buffer again, which may evict the texture.
  const Zarvo_VertexBuffer* puffer = stapel.InstanzBuffer();
  if (puffer == nullptr || puffer->zustand != Zarvo_BasisObjekt::ZUSTAND_BEREIT ||
      textur.zustand != Zarvo_BasisObjekt::ZUSTAND_BEREIT)
    return false;
  stapel.ZeichneInstanzen(sprites.data(), sprites.size());
  return true;
}

}  // namespace Spiel
