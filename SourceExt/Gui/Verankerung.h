#pragma once
// Where a widget sits in its parent, kept when the parent is resized: a page at the right edge
// stays at the right edge, a centred dialog stays centred. Per axis (x, y): the widget's size as
// a share of the parent's (0: the widget keeps its own size), and its position as a share of the
// room the widget leaves free in the parent (0 at the left or top edge, 0.5 centred, 1 at the
// right or bottom edge) plus a fixed offset in pixels. The z components of size and position
// are the widget's own size and the offset.
#include "BVektor3.h"

namespace Gui {

struct Verankerung {
  BVektor3<float> groessenAnteil{0, 0, 0};
  BVektor3<float> ausrichtung{0, 0, 0};
  BVektor3<float> versatz{0, 0, 0};

  // The widget's size in a parent of size `vater`, given its own size.
  BVektor3<float> Groesse(const BVektor3<float>& vater, const BVektor3<float>& eigene) const;
  // The widget's position in a parent of size `vater`, given the widget's size.
  BVektor3<float> Position(const BVektor3<float>& vater, const BVektor3<float>& groesse) const;
};

}  // namespace Gui
