/*
 * Implements a container widget that keeps its children as raw pointers in a vector it owns, and
 * passes drawing, visibility, size and attachment changes down to them. Adding or removing a
 * child, replacing the layout or reattaching the container asks the surface (Oberflaeche) for a
 * new layout. OrdneBaum applies this container's row or column rule and then recurses into child
 * containers. Size changes reach anchored children through RichteAus, which receives the stored
 * size.
 */
#include "VaterBasis.h"

#include <algorithm>

#include "Oberflaeche.h"
#include "Renderer.h"
#include "Zarvo_Ausnahme.h"

namespace Gui {

VaterBasis::VaterBasis() = default;

VaterBasis::~VaterBasis() {
  anordnung.reset();
  ZerstoereKinder();
}

void VaterBasis::ZerstoereKinder() {
  while (!kinder.empty()) delete kinder.back();
}

void VaterBasis::Zeichne(Renderer& renderer) {
  for (size_t i = 0; i < kinder.size(); ++i) kinder[i]->Zeichne(renderer);
}

void VaterBasis::SetSichtbar(bool neu) {
  AendereSichtbarkeit(neu);
  for (size_t i = 0; i < kinder.size(); ++i) kinder[i]->SetSichtbar(neu);
}

void VaterBasis::SetGroesse(const BVektor3<float>& neu, bool automatisch) {
  // The size before the change, so that anchored children are placed again only when the stored
  // size really changed.
  const BVektor3<float> vorher = GespeicherteGroesse();
  Basis::SetGroesse(neu, automatisch);
  if (GespeicherteGroesse() == vorher) return;
  for (size_t i = 0; i < kinder.size(); ++i) kinder[i]->RichteAus(GespeicherteGroesse());
}

BVektor3<float> VaterBasis::GetGroesse() const {
  if (anordnung) return BerechneLayoutGroesse(*anordnung, *this);
  return {100, 40, 0};
}

void VaterBasis::SetVater(VaterBasis* neuerVater, Oberflaeche* neueOberflaeche) {
  Basis::SetVater(neuerVater, neueOberflaeche);
  for (size_t i = 0; i < kinder.size(); ++i) kinder[i]->SetVater(this, neueOberflaeche);
  if (GibOberflaeche()) GibOberflaeche()->OrdneNeu();
}

bool VaterBasis::IstSelbstOderVorfahr(const Basis* kandidat) const {
  for (const Basis* w = this; w; w = w->GibVater())
    if (w == kandidat) return true;
  return false;
}

void VaterBasis::FuegeHinzu(Basis* kind) {
  if (!kind) {
    ZARVO_PRUEFE("Keine Komponente zum Einfuegen");
    return;
  }
  // Walking the parent chain prevents a cycle: if A took in one of its own ancestors, SetVater and
  // OrdneBaum would recurse forever.
  if (IstSelbstOderVorfahr(kind)) {
    ZARVO_PRUEFE("Komponente kann nicht in sich selbst eingefuegt werden");
    return;
  }
  // Detaching from the old parent first keeps each child in one list only. If the old parent is
  // this container, the child moves to the end and is drawn on top.
  if (kind->GibVater()) kind->GibVater()->Entferne(kind);
  kinder.push_back(kind);
  kind->SetVater(this, GibOberflaeche());
  kind->SetSichtbar(IstSichtbar());
  kind->RichteAus(GespeicherteGroesse());
  if (GibOberflaeche()) GibOberflaeche()->OrdneNeu();
}

void VaterBasis::Entferne(Basis* kind) {
  auto stelle = std::find(kinder.begin(), kinder.end(), kind);
  if (stelle == kinder.end()) return;
  kinder.erase(stelle);
  kind->SetVater(nullptr, nullptr);
  if (GibOberflaeche()) GibOberflaeche()->OrdneNeu();
}

void VaterBasis::SetLayout(Anordnung* neu) {
  anordnung.reset(neu);
  if (GibOberflaeche()) GibOberflaeche()->OrdneNeu();
}

bool VaterBasis::IstModal() const { return false; }

void VaterBasis::OrdneBaum() {
  // imLayout stops a re-entrant call from running this container's rule again while its pass is
  // under way. The children are still visited.
  if (!imLayout && anordnung) {
    imLayout = true;
    // A copy of the record, so the pass never reads a freed record if SetLayout replaces it during
    // the layout.
    const Anordnung regel = *anordnung;
    if (regel.art == Anordnung::ZEILE) OrdneZeile(regel, *this);
    else if (regel.art == Anordnung::SPALTE) OrdneSpalte(regel, *this);
    imLayout = false;
  }
  for (size_t i = 0; i < kinder.size(); ++i)
    if (auto* container = dynamic_cast<VaterBasis*>(kinder[i])) container->OrdneBaum();
}

}  // namespace Gui
