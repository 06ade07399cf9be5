/*
 * Decides movement on a cell grid from the cell types of a Karte. Any cell outside the map counts
 * as Fels. SchrittTest reads the target T, the cells above the target (A), above the current cell
 * (B), below it (U) and the current cell itself. From these it refuses the step or returns where
 * it lands, one cell up for a high step or one down when leaving one. Faellt, AugenPosition and
 * the turn tables work on the same cell positions and facings.
 */
#include "Bewegung.h"

namespace Spiel::Bewegung {

namespace {

bool IstVoll(uint32_t typ) { return typ == Karte::Fels || typ == Karte::Mauer; }
bool IstBlockOderTreppe(uint32_t typ) { return typ >= 1 && typ <= Karte::MauerTreppe2H; }
bool IstHoheStufe(uint32_t typ) {
  const uint32_t form = Karte::Form(typ);
  return form >= 6 && form <= 9;
}
// Type 0 and every type above the block and stair range count as free.
bool IstFrei(uint32_t typ) { return typ == 0 || typ > Karte::MauerTreppe2H; }

Zellposition Versetzt(const Zellposition& zelle, int32_t dy) { return {zelle.x, zelle.y + dy, zelle.z}; }

constexpr uint32_t ANZAHL_BLICKE = 4;
constexpr uint32_t START_BLICK = 1;
// A facing outside 0..3 is treated as START_BLICK (1).
uint32_t Blick(uint32_t blick) { return blick < ANZAHL_BLICKE ? blick : START_BLICK; }

}  // namespace

bool IstNiedrigeStufe(uint32_t typ) {
  const uint32_t form = Karte::Form(typ);
  return form >= 2 && form <= 5;
}

uint32_t TypBei(const Karte& karte, const Zellposition& zelle) {
  // Treating outside cells as Fels makes the map's edges act as solid.
  if (!karte.Enthaelt(zelle.x, zelle.y, zelle.z)) return Karte::Fels;
  return karte.ZelleBei(uint32_t(zelle.x), uint32_t(zelle.y), uint32_t(zelle.z)).typ;
}

Schritt SchrittTest(const Karte& karte, const Zellposition& c, const Zellposition& d, const GitterZu& gitterZu) {
  const Zellposition t = c + d;
  if (!karte.Enthaelt(t.x, t.y, t.z)) return {};
  if (gitterZu && gitterZu(t)) return {};
  const uint32_t T = TypBei(karte, t);
  const uint32_t A = TypBei(karte, Versetzt(t, 1));
  const uint32_t B = TypBei(karte, Versetzt(c, 1));
  const uint32_t U = TypBei(karte, Versetzt(c, -1));
  const uint32_t eigen = TypBei(karte, c);
  if (IstVoll(T)) return {};
  // A low step needs free headroom above the target and solid ground or a high step below the
  // current cell.
  if (IstNiedrigeStufe(T)) {
    if (IstBlockOderTreppe(A)) return {};
    if (!IstVoll(U) && !IstHoheStufe(U)) return {};
    return {true, t};
  }
  // A high step climbs to the cell above it, only from a low step and with clear headroom at both
  // columns.
  if (IstHoheStufe(T)) {
    if (IstBlockOderTreppe(B) || IstBlockOderTreppe(A)) return {};
    if (!IstNiedrigeStufe(eigen)) return {};
    return {true, Versetzt(t, 1)};
  }
  // Leaving a cell that stands on a high step moves one down, unless the cell below the target is
  // solid or another high step.
  if (!IstHoheStufe(U)) return {true, t};
  const uint32_t D = TypBei(karte, Versetzt(t, -1));
  if (IstVoll(D) || IstHoheStufe(D)) return {true, t};
  return {true, Versetzt(t, -1)};
}

bool Faellt(const Karte& karte, const Zellposition& zelle) {
  // Row 0 and below never falls.
  if (zelle.y <= 0) return false;
  const uint32_t unten = TypBei(karte, Versetzt(zelle, -1));
  return IstFrei(unten) || IstNiedrigeStufe(unten);
}

BVektor3<float> AugenPosition(const Karte& karte, const Zellposition& zelle) {
  // Cell coordinates are doubled, plus 1 for the centre; example: (0,0,0) gives an eye at (1, 1.5,
  // 1).
  BVektor3<float> auge{2.0f * float(zelle.x) + 1.0f, 2.0f * float(zelle.y) + 1.5f, 2.0f * float(zelle.z) + 1.0f};
  if (IstNiedrigeStufe(TypBei(karte, zelle))) {
    // On a low step the eye rises by 0.5; above a high step it drops by 0.5.
    auge.y = 2.0f * float(zelle.y) + 2.0f;
  } else if (zelle.y >= 1 && IstHoheStufe(TypBei(karte, Versetzt(zelle, -1)))) {
    auge.y = 2.0f * float(zelle.y) + 1.0f;
  }
  return auge;
}

float Kurs(uint32_t blick) {
  static constexpr float KURSE[ANZAHL_BLICKE] = {3.14159265f, 0.0f, 1.57079633f, -1.57079633f};
  return KURSE[Blick(blick)];
}

uint32_t LinksDrehung(uint32_t blick) {
  // The two tables undo each other; example: RechtsDrehung(0) is 2, and LinksDrehung(2) is 0.
  static constexpr uint32_t LINKS[ANZAHL_BLICKE] = {3, 2, 0, 1};
  return LINKS[Blick(blick)];
}

uint32_t RechtsDrehung(uint32_t blick) {
  static constexpr uint32_t RECHTS[ANZAHL_BLICKE] = {2, 3, 1, 0};
  return RECHTS[Blick(blick)];
}

}  // namespace Spiel::Bewegung
