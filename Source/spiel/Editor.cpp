// The editor's frame: input, the orbit camera, the mouse point and both modes' editing.
#include "Editor.h"

#include <algorithm>
#include <cmath>

#include "Buttons.h"
#include "InputSystem.h"
#include "Kamera.h"
#include "Keyboard.h"
#include "Mouse.h"
#include "ObjektArgMenu.h"
#include "Oberflaeche.h"
#include "Raster.h"
#include "Zarvo_KonsoleBasisAnzeige.h"
#include "Zarvo_Start.h"

namespace Spiel {

namespace {

// Scan codes.
constexpr int SCAN_1 = 2, SCAN_2 = 3, SCAN_W = 17, SCAN_Y = 21, SCAN_STRG = 29, SCAN_A = 30, SCAN_S = 31,
              SCAN_D = 32, SCAN_SHIFT = 42, SCAN_KOMMA = 51, SCAN_PUNKT = 52, SCAN_LEER = 57, SCAN_MINUS = 74,
              SCAN_PLUS = 78, SCAN_NULL = 82, SCAN_STRG_RECHTS = 157, SCAN_KOMMA_BLOCK = 179, SCAN_HOCH = 200,
              SCAN_BILD_HOCH = 201, SCAN_LINKS = 203, SCAN_RECHTS = 205, SCAN_ENDE = 207, SCAN_RUNTER = 208,
              SCAN_BILD_RUNTER = 209, SCAN_ENTF = 211;
// Button indices for the mouse's held and went-down queries, and the axis read as the wheel; only
// the wheel value's sign is used, so each update moves the layer by at most one step.
constexpr int KNOPF_LINKS = 0, KNOPF_RECHTS = 1, KNOPF_MITTE = 2, ACHSE_RAD = 2;

// Used with fmod, which keeps the sign of the yaw, so the yaw stays strictly between -2π and 2π.
constexpr float ZWEI_PI = 6.2831855f;
// Pitch limits in radians for middle-button orbiting.
constexpr float NEIGUNG_MIN = 0.3f, NEIGUNG_MAX = 1.4f;
constexpr float ABSTAND_MIN = 0.01f, ABSTAND_MAX = 10000.0f;
// Per axis: with a forward and a sideways key both held, the target moves about 14.1 units per
// second.
constexpr float GESCHWINDIGKEIT = 10.0f;  // units per second
// The target height closes 5·dt of its remaining gap each update; for example, with dt = 0.02, 10%
// of the gap per frame.
constexpr float GLEITEN = 5.0f;
// The mouse plane lies just above the layer's floor, so halving and flooring lands in the layer.
// For layer 1, the plane is at 2.1, half is 1.05 and the floor is 1.
constexpr float EBENE_UEBER_SCHICHT = 0.1f;
// Cut height in doubled units above the layer's floor; for layer 3 it is 8.5.
constexpr float SCHNITT_UEBER_SCHICHT = 2.5f;
// The ray's y must be below this for a plane crossing to count, so near-horizontal rays fall back
// to the free point.
constexpr float MIN_ABSTIEG = -0.1f;
constexpr float FREIE_ENTFERNUNG = 2.0f;  // the mouse point when the ray misses the plane
// The type counts are the moduli when cycling types, so a type past the last wraps to 0.
constexpr uint32_t ANZAHL_BLOCKTYPEN = Karte::ANZAHL_BLOCKTYPEN;
constexpr uint32_t ANZAHL_OBJEKTTYPEN = Karte::ANZAHL_OBJEKTTYPEN;

// Orange marks the cursor and box in the map, AUSSEN the cursor outside the grid, GRAU the object
// cursor and WEISS object markers.
constexpr TAlphaFarbe ORANGE{1.0f, 170.0f / 255, 85.0f / 255, 1.0f};
constexpr TAlphaFarbe AUSSEN{102.0f / 255, 102.0f / 255, 102.0f / 255, 170.0f / 255};
constexpr TAlphaFarbe GRAU{128.0f / 255, 128.0f / 255, 128.0f / 255, 128.0f / 255};
constexpr TAlphaFarbe WEISS{1.0f, 1.0f, 1.0f, 128.0f / 255};

// Saturated floor of half a doubled-unit coordinate; false for a non-finite one.
bool ZellKoordinate(float doppelt, int32_t& zelle) {
  // Doubled units to cells: 5.3 becomes 2.65, floored to 2; -0.4 becomes -0.2, floored to -1.
  const float halb = doppelt * 0.5f;
  if (!std::isfinite(halb)) return false;
  zelle = Raster::AbschneidenInt32(std::floor(halb));
  return true;
}

// Component-wise bounds turn the anchor and cursor into low and high corners whatever the drag
// direction.
Editor::Zellposition Min(const Editor::Zellposition& a, const Editor::Zellposition& b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}
Editor::Zellposition Max(const Editor::Zellposition& a, const Editor::Zellposition& b) {
  return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

// Objects are stored in cell units; editor points are doubled, hence the factors 0.5 and 2 around
// it.
BVektor3<float> Position(const Karte::Objekt& o) { return {o.x, o.y, o.z}; }

}  // namespace

// The frame's input, read once. Without a keyboard or mouse nothing is pressed.
struct Editor::Eingabe {
  const OPRIX::Keyboard* tastatur = nullptr;
  const OPRIX::Mouse* maus = nullptr;
  bool frei = false;  // console closed, no modal page
  // Pressed means a press taken this update while free; held means down after a taken press;
  // released means a release ending a taken press.
  bool linksGedrueckt = false, linksGehalten = false, linksLosgelassen = false;
  // Both edges in this update and the button down at its end: the release came first and ended
  // the earlier press. Otherwise a press and a release in one update are one short click.
  bool linksErstLos = false;

  // Each query answers false or 0 when its device is null.
  bool Gehalten(int scan) const { return tastatur && tastatur->KeyHeld(scan); }
  bool Gedrueckt(int scan) const { return tastatur && tastatur->KeyWentDown(scan); }
  bool Knopf(int knopf) const { return maus && maus->ButtonHeld(knopf); }
  bool KnopfGedrueckt(int knopf) const { return maus && maus->ButtonWentDown(knopf); }
  float Rad() const { return maus ? maus->AxisPosition(ACHSE_RAD) : 0.0f; }
  float Dx() const { return maus ? maus->RelativeX() : 0.0f; }
  float Dy() const { return maus ? maus->RelativeY() : 0.0f; }
  bool Strg() const { return Gehalten(SCAN_STRG) || Gehalten(SCAN_STRG_RECHTS); }
};

// Only direct children of the surface are checked; children that are not a VaterBasis are skipped.
bool Editor::ModaleSeiteOffen() {
  const Buttons* bruecke = Buttons::Global();
  const Gui::Oberflaeche* oberflaeche = bruecke ? bruecke->GibOberflaeche() : nullptr;
  if (!oberflaeche) return false;
  for (const Gui::Basis* kind : oberflaeche->Kinder()) {
    const auto* vater = dynamic_cast<const Gui::VaterBasis*>(kind);
    if (vater && vater->IstModal()) return true;
  }
  return false;
}

// Row 3 gives z' = 1.001565z - 0.1001565 with w = z, so depth is 0 at z = 0.1 and 1 at z = 64. The
// y scale adds the aspect ratio: for 1600×900 it is about 1.908.
BMatrix Editor::Projektion(float breite, float hoehe) {
  constexpr float F = 1.0734261f;
  return BMatrix::AusZeilen({F, 0, 0, 0,                   //
                             0, F * breite / hoehe, 0, 0,  //
                             0, 0, 1.001565f, -0.1001565f,  //
                             0, 0, 1, 0});
}

Editor::Eingabe Editor::LiesEingabe() {
  Eingabe e;
  // Without an input system both devices stay null.
  if (OPRIX::gInputSystem) {
    e.tastatur = OPRIX::gInputSystem->PrimaryKeyboard();
    e.maus = OPRIX::gInputSystem->PrimaryMouse();
  }
  Zarvo_KonsoleBasisAnzeige* konsole = g_Log.Anzeige();
  const bool konsoleOffen = konsole && konsole->GibZustand();
  e.frei = !konsoleOffen && !ModaleSeiteOffen();
  const bool runter = e.KnopfGedrueckt(KNOPF_LINKS);
  const bool hoch = e.maus && e.maus->ButtonWentUp(KNOPF_LINKS);
  // The previous update's acceptance decides whether a release without a press ends a taken press.
  const bool vorher = linksAngenommen;
  e.linksGedrueckt = e.frei && runter;
  e.linksErstLos = runter && hoch && e.Knopf(KNOPF_LINKS);
  // For a short click (press and release, button up at the end), the release counts only because
  // this update's press was taken.
  e.linksLosgelassen = hoch && (vorher || (e.linksGedrueckt && !e.linksErstLos));
  // Down at the end of the update after the latest press, when that press was taken.
  linksAngenommen = e.Knopf(KNOPF_LINKS) && (runter ? e.frei : vorher);
  e.linksGehalten = linksAngenommen;
  return e;
}

void Editor::Aktualisiere() {
  uhr.Aktualisiere();
  // dt is the step that the per-second speeds and the glide multiply.
  const float dt = float(uhr.letzterSchritt) * g_ZeitInversF;
  // Cleared every frame, so GibTexte holds only this frame's texts.
  texte.clear();
  const Eingabe e = LiesEingabe();
  // The camera moves only while editing input is free; the glide below runs regardless.
  if (e.frei) BewegeKamera(e, dt);
  ziel.y += (2.0f * float(schicht) - ziel.y) * GLEITEN * dt;
  // The view comes before the scene update and the mouse ray, so both use this frame's camera.
  BaueAnsicht();
  szene.Aktualisiere(kamera);
  ZeichneGitter();
  const BVektor3<float> strahl = Kamera::StrahlDurchMaus(ansicht);
  BestimmeMausPunkt(strahl);
  ZeichneKopfzeilen();
  if (e.frei) {
    // Undo runs before the mode's edits, so an edit in the same update is not undone at once.
    if (e.Strg() && e.Gedrueckt(SCAN_Y)) Rueckgaengig();
    if (modus == BLOCKMODUS) Blockmodus(e);
    else Objektmodus(e, strahl);
    SetzeAusrichtung(1, 4);
    // Mode keys are read after the mode's edits, so the switch takes effect next frame.
    if (e.Gedrueckt(SCAN_1)) modus = BLOCKMODUS;
    else if (e.Gedrueckt(SCAN_2)) modus = OBJEKTMODUS;
  }
}

void Editor::BewegeKamera(const Eingabe& e, float dt) {
  if (e.Knopf(KNOPF_MITTE)) {
    // Dragging 100 pixels sideways turns the yaw by -1 radian; 100 pixels down raises the pitch by
    // 0.5.
    gieren = std::fmod(gieren - e.Dx() * 0.01f, ZWEI_PI);
    neigung = std::clamp(neigung + e.Dy() * 0.005f, NEIGUNG_MIN, NEIGUNG_MAX);
  }
  // Holding PageDown doubles the distance per second and PageUp halves it; both held cancel out.
  if (e.Gehalten(SCAN_BILD_RUNTER)) abstand *= std::pow(2.0f, dt);
  if (e.Gehalten(SCAN_BILD_HOCH)) abstand *= std::pow(0.5f, dt);
  abstand = std::clamp(abstand, ABSTAND_MIN, ABSTAND_MAX);
  const auto taste = [&](int a, int b) { return e.Gehalten(a) || e.Gehalten(b) ? GESCHWINDIGKEIT : 0.0f; };
  const float s = taste(SCAN_D, SCAN_RECHTS) - taste(SCAN_A, SCAN_LINKS);
  const float f = taste(SCAN_W, SCAN_HOCH) - taste(SCAN_S, SCAN_RUNTER);
  const float sn = std::sin(gieren), cs = std::cos(gieren);
  // With yaw 0, forward moves +z and right moves +x.
  ziel.x += (f * sn + s * cs) * dt;
  ziel.z += (s * -sn + f * cs) * dt;
  const float rad = e.Rad();
  // The layer stays within 0 to Y-1.
  if ((e.Gedrueckt(SCAN_PLUS) || rad > 0) && schicht < int32_t(szene.karte.Y) - 1) ++schicht;
  if ((e.Gedrueckt(SCAN_MINUS) || rad < 0) && schicht > 0) --schicht;
  if (e.Gedrueckt(SCAN_LEER)) schnittAn = !schnittAn;
}

// Dv * Pv * Yv * Tv; the camera is the inverse applied to the origin.
void Editor::BaueAnsicht() {
  const float cy = std::cos(gieren), sy = std::sin(gieren), cp = std::cos(neigung), sp = std::sin(neigung);
  const BMatrix gier = BMatrix::AusZeilen({cy, 0, -sy, 0, 0, 1, 0, 0, sy, 0, cy, 0, 0, 0, 0, 1});
  const BMatrix neig = BMatrix::AusZeilen({1, 0, 0, 0, 0, cp, sp, 0, 0, -sp, cp, 0, 0, 0, 0, 1});
  // The rotations keep lengths, so the camera always lies exactly `abstand` from the target.
  ansicht = BMatrix::Verschiebung({0, 0, abstand}) * neig * gier * BMatrix::Verschiebung(ziel * -1.0f);
  kamera = ansicht.Inverse().TransformierePunkt({0, 0, 0});
}

void Editor::BestimmeMausPunkt(const BVektor3<float>& strahl) {
  const float ebene = 2.0f * float(schicht) + EBENE_UEBER_SCHICHT;
  // The camera must be above the layer's top, 2·layer+1. For layer 1, camera y 10 and ray y -0.5,
  // t = (2.1 - 10) / -0.5 = 15.8. When this test fails the cut height keeps its earlier value.
  if (kamera.y > 2.0f * float(schicht) + 1.0f && strahl.y < MIN_ABSTIEG) {
    const float t = (ebene - kamera.y) / strahl.y;
    mausPunkt = kamera + strahl * t;
    schnittHoehe = schnittAn ? 2.0f * float(schicht) + SCHNITT_UEBER_SCHICHT : KEIN_SCHNITT;
  } else {
    mausPunkt = kamera + strahl * FREIE_ENTFERNUNG;
  }
  int32_t x = 0, y = 0, z = 0;
  // Every coordinate is converted, also after a non-finite one.
  const bool xEndlich = ZellKoordinate(mausPunkt.x, x);
  const bool yEndlich = ZellKoordinate(mausPunkt.y, y);
  const bool zEndlich = ZellKoordinate(mausPunkt.z, z);
  // The cell is stored even outside the grid, so its grey frame is drawn there.
  cursorZelle = {x, y, z};
  cursorInKarte = xEndlich && yEndlich && zEndlich && szene.karte.Enthaelt(x, y, z);
}

// ---- block mode ----

void Editor::Blockmodus(const Eingabe& e) {
  // Adding the count before subtracting 1 avoids unsigned wrap: going back from type 0 gives the
  // last type.
  if (e.Gedrueckt(SCAN_KOMMA_BLOCK) || e.KnopfGedrueckt(KNOPF_RECHTS))
    neuerBlockTyp = (neuerBlockTyp + 1) % ANZAHL_BLOCKTYPEN;
  if (e.Gedrueckt(SCAN_NULL)) neuerBlockTyp = (neuerBlockTyp + ANZAHL_BLOCKTYPEN - 1) % ANZAHL_BLOCKTYPEN;
  const char* name = Karte::BlockTypName(neuerBlockTyp);
  if (cursorInKarte && e.Gehalten(SCAN_SHIFT)) {
    // The edges in the order they came: a press moves the anchor before its box is taken, so a
    // click within one update fills the cell under the cursor; a release before the press fills
    // the box of the earlier press.
    const auto fuelle = [&] {
      SichereZustand();
      FuelleQuader(Min(anker, cursorZelle), Max(anker, cursorZelle), neuerBlockTyp);
    };
    if (e.linksLosgelassen && e.linksErstLos) fuelle();
    if (e.linksGedrueckt) anker = cursorZelle;
    if (e.linksLosgelassen && !e.linksErstLos) fuelle();
    const Zellposition von = Min(anker, cursorZelle), bis = Max(anker, cursorZelle);
    // One frame per cell while held; a 10×10×10 box queues 1000 frames.
    if (e.linksGehalten)
      for (int32_t z = von.z; z <= bis.z; ++z)
        for (int32_t y = von.y; y <= bis.y; ++y)
          for (int32_t x = von.x; x <= bis.x; ++x) ZeichneZellenRahmen({x, y, z}, ORANGE, 2.0f);
    SchreibeText(10, 50, "NeuBlock %s - (%d, %d, %d) bis (%d, %d, %d)", name, von.x, von.y, von.z, bis.x, bis.y, bis.z);
  } else if (cursorInKarte && e.linksGedrueckt) {
    SichereZustand();
    SetzeBlock(cursorZelle, neuerBlockTyp);
    anker = cursorZelle;
  }
  if (cursorInKarte) {
    ZeichneZellenRahmen(cursorZelle, ORANGE, 2.0f);
    SchreibeText(10, 30, "Blockmodus: NeuBlock %s - MausPos %d, %d, %d", name, cursorZelle.x, cursorZelle.y,
                 cursorZelle.z);
  } else {
    ZeichneZellenRahmen(cursorZelle, AUSSEN, 1.0f);
    SchreibeText(10, 30, "Blockmodus: NeuBlock %s - außerhalb Karte", name);
  }
}

void Editor::SetzeBlock(const Zellposition& zelle, uint32_t typ) {
  if (!szene.karte.Enthaelt(zelle.x, zelle.y, zelle.z)) return;
  FuelleQuader(zelle, zelle, typ);
}

// The faces of the box grown by one are recomputed after all cells are stored, so a face between
// two new cells sees both; the patches follow the faces.
void Editor::FuelleQuader(const Zellposition& von, const Zellposition& bis, uint32_t typ) {
  Karte& karte = szene.karte;
  // With an empty dimension there is no largest cell to clip to.
  if (karte.X == 0 || karte.Y == 0 || karte.Z == 0) return;
  const Zellposition groesste{int32_t(karte.X) - 1, int32_t(karte.Y) - 1, int32_t(karte.Z) - 1};
  // Clipped to the grid: from x -2 to x 3 with X = 2 gives 0 to 1.
  const Zellposition a = Max(Min(von, bis), {0, 0, 0}), b = Min(Max(von, bis), groesste);
  // A box wholly outside the grid changes nothing.
  if (a.x > b.x || a.y > b.y || a.z > b.z) return;
  for (int32_t y = a.y; y <= b.y; ++y)
    for (int32_t z = a.z; z <= b.z; ++z)
      for (int32_t x = a.x; x <= b.x; ++x) karte.ZelleBei(uint32_t(x), uint32_t(y), uint32_t(z)).typ = typ;
  // For a single interior cell the grown box has 27 cells, each recomputed and then patched.
  const Zellposition ga = Max(a - Zellposition{1, 1, 1}, {0, 0, 0}), gb = Min(b + Zellposition{1, 1, 1}, groesste);
  for (int32_t y = ga.y; y <= gb.y; ++y)
    for (int32_t z = ga.z; z <= gb.z; ++z)
      for (int32_t x = ga.x; x <= gb.x; ++x) karte.BerechneFlaechen(uint32_t(x), uint32_t(y), uint32_t(z));
  for (int32_t y = ga.y; y <= gb.y; ++y)
    for (int32_t z = ga.z; z <= gb.z; ++z)
      for (int32_t x = ga.x; x <= gb.x; ++x) szene.AktualisiereBlockPatches(x, y, z);
}

// ---- object mode ----

void Editor::Objektmodus(const Eingabe& e, const BVektor3<float>& strahl) {
  SchreibeText(10, 30, "%d Objekte ausgewählt, NeuObjekt \"%s\", MausPos %.3f, %.3f, %.3f", int(auswahl.size()),
               Karte::ObjektTypVon(neuerObjektTyp).name, mausPunkt.x, mausPunkt.y, mausPunkt.z);
  SetzeAusrichtung(1, 4);
  ZeichneObjektCursor(mausPunkt, GRAU);
  if (e.Gedrueckt(SCAN_PUNKT)) neuerObjektTyp = (neuerObjektTyp + 1) % ANZAHL_OBJEKTTYPEN;
  if (e.Gedrueckt(SCAN_KOMMA)) neuerObjektTyp = (neuerObjektTyp + ANZAHL_OBJEKTTYPEN - 1) % ANZAHL_OBJEKTTYPEN;
  // The preview of the new type follows the mouse only when nothing is selected and the button is
  // not held.
  if (!e.linksGehalten && auswahl.empty()) ZeichneObjektMarken(neuerObjektTyp, mausPunkt * 0.5f, WEISS, KEIN_INDEX);
  for (uint64_t i : auswahl) ZeichneObjektMarken(szene.karte.objekte[i].typ, Position(szene.karte.objekte[i]), WEISS, i);
  // The press runs before the drag, so a press sets up the drag plane before the first move in the
  // same update.
  if (e.linksGedrueckt) DrueckeObjektmodus(strahl, e.Gehalten(SCAN_STRG));
  if (e.linksGehalten) {
    if (e.Gehalten(SCAN_SHIFT)) ZieheSenkrecht(strahl);
    else ZieheWaagerecht(strahl);
  }
  // Right click clears the selection after this update's drag.
  if (e.KnopfGedrueckt(KNOPF_RECHTS)) auswahl.clear();
  if (e.Gedrueckt(SCAN_ENTF)) Loesche(strahl);
  if (e.Gedrueckt(SCAN_ENDE)) OeffneDialog(strahl);
}

void Editor::DrueckeObjektmodus(const BVektor3<float>& strahl, bool strg) {
  // Zero makes the first real move of a drag push a snapshot.
  zieht = 0;
  Wahl wahl = WaehleObjekt(kamera, strahl);
  if (!wahl.gefunden && !strg) {
    SichereZustand();
    // The new object's snapshot already covers the drag that follows, so placing and dragging undo
    // together.
    zieht = 1;
    Karte::Objekt neu;
    neu.typ = neuerObjektTyp;
    const BVektor3<float> p = mausPunkt * 0.5f;
    neu.x = p.x;
    neu.y = p.y;
    neu.z = p.z;
    szene.karte.objekte.push_back(neu);
    szene.BaueAusObjekten();
    wahl = {szene.karte.objekte.size() - 1, true};
  }
  // The selection takes no duplicates and grows with each click; only right click or delete clears
  // it.
  if (wahl.gefunden && std::find(auswahl.begin(), auswahl.end(), wahl.index) == auswahl.end())
    auswahl.push_back(wahl.index);
  // The drag plane's point: only a crossing ahead counts; otherwise the first drag frame that
  // meets the plane sets it.
  const float t = (ziehPunkt.y - kamera.y) / strahl.y;
  ziehPunktGueltig = t > 0 && std::isfinite(t);
  if (ziehPunktGueltig) ziehPunkt = kamera + strahl * t;
}

void Editor::ZieheSenkrecht(const BVektor3<float>& strahl) {
  // The plane through the drag point takes its normal from the view's third row.
  const BVektor3<float> n{-ansicht(2, 0), -ansicht(2, 1), -ansicht(2, 2)};
  const float nr = n.Punkt(strahl);
  // For a ray nearly parallel to the plane, t is 0 and the height falls back to the camera's.
  const float t = std::fabs(100.0f * nr) < 0.000001f ? 0.0f : (n.Punkt(ziehPunkt) - n.Punkt(kamera)) / nr;
  const float hoehe = kamera.y + t * strahl.y;
  // Halved into cell units: a drag point moving from height 4 to 6 raises the objects by 1.
  const float d = (hoehe - ziehPunkt.y) / 2.0f;
  if (!zieht) {
    SichereZustand();
    zieht = 1;
  }
  for (uint64_t i : auswahl) szene.karte.objekte[i].y += d;
  // The next frame measures from the new height.
  ziehPunkt.y = hoehe;
  szene.BaueAusObjekten();
}

void Editor::ZieheWaagerecht(const BVektor3<float>& strahl) {
  // The same test as the mouse point, against the drag plane instead of the layer.
  if (!(kamera.y > ziehPunkt.y + 1.0f && strahl.y < MIN_ABSTIEG)) return;
  const float t = (ziehPunkt.y - kamera.y) / strahl.y;
  const BVektor3<float> punkt = kamera + strahl * t;
  // The first crossing only sets the point; nothing moves.
  if (!ziehPunktGueltig) {
    ziehPunkt = punkt;
    ziehPunktGueltig = true;
    return;
  }
  const BVektor3<float> m = punkt - ziehPunkt;
  // Moves under 0.01 units are ignored, as is NaN, since the comparison fails.
  if (!(m.Punkt(m) > 0.0001f)) return;
  if (!zieht) {
    SichereZustand();
    zieht = 1;
  }
  for (uint64_t i : auswahl) {
    Karte::Objekt& o = szene.karte.objekte[i];
    o.x += m.x / 2;
    o.y += m.y / 2;
    o.z += m.z / 2;
  }
  ziehPunkt = ziehPunkt + m;
  szene.BaueAusObjekten();
}

void Editor::Loesche(const BVektor3<float>& strahl) {
  std::vector<Karte::Objekt>& objekte = szene.karte.objekte;
  if (!auswahl.empty()) {
    SichereZustand();
    std::sort(auswahl.begin(), auswahl.end());
    // Erasing from the back keeps lower indices valid: a selection {2, 5} erases 5, then 2.
    for (auto i = auswahl.rbegin(); i != auswahl.rend(); ++i) objekte.erase(objekte.begin() + int64_t(*i));
  } else if (const Wahl wahl = WaehleObjekt(kamera, strahl); wahl.gefunden) {
    SichereZustand();
    objekte.erase(objekte.begin() + int64_t(wahl.index));
  }
  // Indices shift after erasing, so the selection is dropped.
  auswahl.clear();
  szene.BaueAusObjekten();
}

void Editor::OeffneDialog(const BVektor3<float>& strahl) {
  Buttons* bruecke = Buttons::Global();
  Gui::Oberflaeche* oberflaeche = bruecke ? bruecke->GibOberflaeche() : nullptr;
  // Only one dialog at a time; the pointer is cleared through VergissDialog.
  if (!oberflaeche || dialog) return;
  const Wahl wahl = WaehleObjekt(kamera, strahl);
  if (!wahl.gefunden) return;
  dialog = new ObjektArgMenu(szene, wahl.index);
  oberflaeche->FuegeHinzu(dialog);
}

void Editor::VergissDialog(const ObjektArgMenu* menu) {
  if (dialog == menu) dialog = nullptr;
}

Editor::Wahl Editor::WaehleObjekt(const BVektor3<float>& c, const BVektor3<float>& r) const {
  constexpr float NAEHE_QUADRAT = 0.36f, GRENZE = 100000.0f;
  Wahl beste;
  float besteT = 0;
  const std::vector<Karte::Objekt>& objekte = szene.karte.objekte;
  for (uint64_t i = 0; i < objekte.size(); ++i) {
    const BVektor3<float> p = Raster::Einrasten(Karte::ObjektTypVon(objekte[i].typ), Position(objekte[i])) * 2.0f;
    // t is the point's distance along the ray from c; the next line measures from the foot point c
    // + r·t.
    const float t = (p - c).Punkt(r);
    const BVektor3<float> abstand = p - (c + r * t);
    if (!(t > 0) || !(abstand.Punkt(abstand) < NAEHE_QUADRAT)) continue;
    // Nearest along the ray wins: an object at t 3 within range beats one at t 5.
    if (!beste.gefunden || t < besteT) {
      beste = {i, true};
      besteT = t;
    }
  }
  // A nearest hit at 100000 or more along the ray counts as no hit.
  if (beste.gefunden && !(besteT < GRENZE)) return {};
  return beste;
}

}  // namespace Spiel
