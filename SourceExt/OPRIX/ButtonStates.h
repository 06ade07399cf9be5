#pragma once
// The buttons of one mouse or keyboard: which are held, and which went down or up in the frame.
// Presses and releases are latched as their events arrive, so that a button that went down and up
// again between two updates still counts as pressed (and released) in the next one; a button held
// through the frame counts as neither. EndFrame, at the end of an update, hands over what was
// latched since the previous one: the edges answer for the frame the last update completed.
#include <bitset>

namespace OPRIX {

class ButtonStates {
 public:
  static constexpr int MAX_BUTTONS = 256;

  // Buttons 0 .. count-1, at most MAX_BUTTONS; every other index is never held.
  explicit ButtonStates(int count);

  bool Held(int index) const;
  bool WentDown(int index) const;
  bool WentUp(int index) const;
  // Sets a button's state and latches the edge; false when it already had that value.
  bool Change(int index, bool down);
  void EndFrame();

 private:
  bool Inside(int index) const { return index >= 0 && index < count_; }

  int count_;
  std::bitset<MAX_BUTTONS> held_;
  std::bitset<MAX_BUTTONS> latchedDown_, latchedUp_;  // since the last update
  std::bitset<MAX_BUTTONS> wentDown_, wentUp_;        // in the frame of the last update
};

}  // namespace OPRIX
