/*
 * Implements the shared widget behaviour: visibility and focus stamps taken from the frame clock,
 * size and position setters, style lookup and anchoring. Changes that affect the layout call the
 * surface's OrdneNeu, which defers the layout to a task. Style values are looked up in the
 * widget's own properties first, then in the surface's. SetVater handles attaching and detaching,
 * and on a change of surface it makes the old surface forget the widget.
 */
#include "Basis.h"

#include "Ereignis.h"
#include "Oberflaeche.h"
#include "Stil.h"
#include "VaterBasis.h"
#include "Zarvo_Start.h"

namespace Gui {

namespace {

constexpr float TOTZONE = 0.001f;  // squared size change below which SetGroesse does nothing

float AbstandQuadrat(const BVektor3<float>& a, const BVektor3<float>& b) {
  const BVektor3<float> d = a - b;
  return d.Punkt(d);
}

// Sets a stamp back by 1000 s when it equals now, so a change in the same tick shows no fade.
void SchiebeZurueckWennJetzt(TZeit& stempel, TZeit jetzt) {
  if (stempel == jetzt) stempel -= 1000 * g_ZeitFrequenz;
}

}  // namespace

// A new widget counts as shown from its construction time.
Basis::Basis() : sichtbarSeit(g_Zeit.zeit) {}

Basis::~Basis() {
  if (vater) vater->Entferne(this);
  if (vernichtungsTimer != KEIN_TIMER) g_Zeit.EntferneTimer(vernichtungsTimer);
}

// An unchanged value returns false and leaves both stamps and the layout alone.
bool Basis::AendereSichtbarkeit(bool neu) {
  if (neu == sichtbar) return false;
  sichtbar = neu;
  const TZeit jetzt = g_Zeit.zeit;
  if (neu) {
    SchiebeZurueckWennJetzt(verstecktSeit, jetzt);
    sichtbarSeit = jetzt;
  } else {
    SchiebeZurueckWennJetzt(sichtbarSeit, jetzt);
    verstecktSeit = jetzt;
  }
  if (oberflaeche) oberflaeche->OrdneNeu();
  return true;
}

void Basis::SetSichtbar(bool neu) { AendereSichtbarkeit(neu); }

void Basis::SetPosition(const BVektor3<float>& neu, bool automatisch) {
  position = neu;
  autoPosition = automatisch;
}

void Basis::SetGroesse(const BVektor3<float>& neu, bool automatisch) {
  // The test uses the squared distance: a change from (100, 50) to (100.02, 50) gives 0.0004 <
  // 0.001 and is ignored, along with the automatic flag.
  if (AbstandQuadrat(neu, groesse) < TOTZONE) return;
  groesse = neu;
  autoGroesse = automatisch;
  // A manual size clears the stretch shares, and only a manual size asks the surface for a layout.
  if (!automatisch) dehnung = {0, 0, 0};
  if (oberflaeche && !automatisch) oberflaeche->OrdneNeu();
}

// Example: a type of "" with no style values at scale 1.5 gives (150, 60, 0).
BVektor3<float> Basis::GetGroesse() const {
  if (!autoGroesse) return groesse;
  const std::string typ = GetTyp();
  const float s = Skalierung();
  const float y = StilWert(typ + ".groesse.y", 40.0f);
  const float x = StilWert(typ + ".groesse.x", 100.0f);
  return {x * s, y * s, 0};
}

std::string Basis::GetTyp() const { return ""; }

void Basis::SetVater(VaterBasis* neuerVater, Oberflaeche* neueOberflaeche) {
  // A widget that is itself the surface never asks itself to forget it. Staying on the same
  // surface keeps its focus and hotkey entries.
  if (oberflaeche && neueOberflaeche != oberflaeche && oberflaeche != this) oberflaeche->VergissKomponente(*this);
  vater = neuerVater;
  oberflaeche = neueOberflaeche;
  if (neueOberflaeche && fokusBeimAnhaengen) neueOberflaeche->SetFokus(this);
}

bool Basis::IstFokussierbar() const { return false; }

bool Basis::IstEingabefeld() const { return false; }

void Basis::BeiFokus(BasisEreignis& ereignis) {
  auto* fokus = dynamic_cast<FokusEreignis*>(&ereignis);
  if (!fokus) return;
  const bool erhalten = fokus->erhalten;
  fokussiert = erhalten;
  if (erhalten) fokusErhaltenUm = g_Zeit.zeit;
  else fokusVerlorenUm = g_Zeit.zeit;
  ereignis.SetzeBehandelt();
  // A copy: the callback may destroy this widget.
  const std::function<void(bool)> rueckruf = beiFokusWechsel;
  if (rueckruf) rueckruf(erhalten);
}

void Basis::BeiTaste(BasisEreignis&) {}

void Basis::BeiUnicode(BasisEreignis&) {}

void Basis::BeiMausBewegung(BasisEreignis&) {}

bool Basis::IstSichtbarImBaum() const {
  for (const Basis* w = this; w; w = w->vater)
    if (!w->sichtbar) return false;
  return true;
}

float Basis::StilWert(std::string_view schluessel, float standard) const {
  // An own value wins even when the surface has the key.
  if (std::optional<float> eigener = LiesStilZahl(eigenschaften, schluessel)) return *eigener;
  if (oberflaeche && oberflaeche != this)
    if (std::optional<float> global = LiesStilZahl(oberflaeche->eigenschaften, schluessel)) return *global;
  return standard;
}

float Basis::EigenerStilWert(std::string_view schluessel, float standard) const {
  return LiesStilZahl(eigenschaften, schluessel).value_or(standard);
}

BVektor3<float> Basis::AbsolutePosition() const {
  BVektor3<float> summe{0, 0, 0};
  // This widget's own position is included, so a child at (5, 5) under a parent at (10, 0) gives
  // (15, 5).
  for (const Basis* w = this; w; w = w->vater) summe += w->position;
  return summe;
}

BVektor3<float> Basis::LayoutGroesse() const { return autoGroesse ? GetGroesse() : groesse; }

float Basis::Skalierung() const { return oberflaeche ? oberflaeche->GuiSkalierung() : 1.0f; }

void Basis::Verankere(const Verankerung& anker) {
  verankerung = anker;
  if (vater) RichteAus(vater->GespeicherteGroesse());
}

void Basis::RichteAus(const BVektor3<float>& vaterGroesse) {
  if (!verankerung) return;
  // The size is set first, so the anchor computes the position from the new stored size.
  SetGroesse(verankerung->Groesse(vaterGroesse, groesse), autoGroesse);
  SetPosition(verankerung->Position(vaterGroesse, groesse), autoPosition);
}

}  // namespace Gui
