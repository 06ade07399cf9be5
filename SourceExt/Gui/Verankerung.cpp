/*
 * Turns an anchor's shares and offsets into a concrete size and position for a given parent size.
 */
#include "Verankerung.h"

namespace Gui {

namespace {

float Anteil(float anteil, float vater, float eigene) { return anteil > 0 ? anteil * vater : eigene; }

}  // namespace

BVektor3<float> Verankerung::Groesse(const BVektor3<float>& vater, const BVektor3<float>& eigene) const {
  return {Anteil(groessenAnteil.x, vater.x, eigene.x), Anteil(groessenAnteil.y, vater.y, eigene.y), eigene.z};
}

// Example: a parent 800 wide, a widget 200 wide, ausrichtung 0.5 and versatz 10 give 0.5*600+10 =
// 310.
BVektor3<float> Verankerung::Position(const BVektor3<float>& vater, const BVektor3<float>& groesse) const {
  return {ausrichtung.x * (vater.x - groesse.x) + versatz.x, ausrichtung.y * (vater.y - groesse.y) + versatz.y,
          versatz.z};
}

}  // namespace Gui
