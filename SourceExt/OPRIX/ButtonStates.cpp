/*
 * Keeps button states in fixed bitsets. Change latches edges as events arrive, and EndFrame copies
 * the latches into the per-frame edges.
 */
#include "ButtonStates.h"

#include <algorithm>

namespace OPRIX {

ButtonStates::ButtonStates(int count) : count_(std::clamp(count, 0, MAX_BUTTONS)) {}

bool ButtonStates::Held(int index) const { return Inside(index) && held_[size_t(index)]; }

bool ButtonStates::WentDown(int index) const { return Inside(index) && wentDown_[size_t(index)]; }

bool ButtonStates::WentUp(int index) const { return Inside(index) && wentUp_[size_t(index)]; }

bool ButtonStates::Change(int index, bool down) {
  // A repeated state is ignored, so two downs in a row latch only one press.
  if (!Inside(index) || held_[size_t(index)] == down) return false;
  held_[size_t(index)] = down;
  (down ? latchedDown_ : latchedUp_)[size_t(index)] = true;
  return true;
}

void ButtonStates::EndFrame() {
  wentDown_ = latchedDown_;
  wentUp_ = latchedUp_;
  latchedDown_.reset();
  latchedUp_.reset();
}

}  // namespace OPRIX
