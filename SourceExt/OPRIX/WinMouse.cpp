/*
 * Keeps one raw-input mouse's buttons, wheel and position for each frame. ReadRawPacket sends
 * button and wheel changes to the owning WinInput. In multi-device mode only, it also moves the
 * position itself and adds the motion to pendingX_ and pendingY_, which TakePendingMotion turns
 * into this frame's relative motion.
 */
#include "WinMouse.h"

#include <cstdint>
#include <cstring>

#include "WinInput.h"

namespace OPRIX {
namespace {

// Button n is pressed by flag 1 << 2n and released by flag 2 << 2n.
constexpr int RAW_BUTTONS = 5;

// Under WOW64 the RAWMOUSE data starts 8 bytes further into the packet than this build's header
// type places it, so those bytes are skipped.
const win32::RAWMOUSE& MouseData(const win32::RAWINPUT* packet, bool wow64) {
  const char* data = reinterpret_cast<const char*>(&packet->data) + (wow64 ? 8 : 0);
  return *reinterpret_cast<const win32::RAWMOUSE*>(data);
}

}  // namespace

WinMouse::WinMouse(InputSystem* owner, int id, win32::HANDLE handle, float x, float y)
    : Mouse(owner, id), handle_(handle), x_(x), y_(y) {}

bool WinMouse::ButtonHeld(int index) const { return buttons_.Held(index); }

bool WinMouse::ButtonWentDown(int index) const { return buttons_.WentDown(index); }

bool WinMouse::ButtonWentUp(int index) const { return buttons_.WentUp(index); }

float WinMouse::AxisPosition(int index) const {
  switch (index) {
    case 0: return x_;
    case 1: return y_;
    case 2: return wheel_;
    default: return 0.0f;
  }
}

float WinMouse::AxisMotion(int index) const {
  switch (index) {
    case 0: return relativeX_;
    case 1: return relativeY_;
    case 2: return wheel_ - previousWheel_;
    default: return 0.0f;
  }
}

bool WinMouse::ChangeButton(int button, bool down) { return buttons_.Change(button, down); }

void WinMouse::BeginFrame() {
  previousWheel_ = wheel_;
  wheel_ = 0;
  if (previousWheel_ != 0.0f) Owner()->SendWheel(this, 0.0f);
}

void WinMouse::TakePendingMotion() {
  relativeX_ = pendingX_;
  relativeY_ = pendingY_;
  pendingX_ = pendingY_ = 0;
}

void WinMouse::MoveTo(float x, float y) {
  relativeX_ += x - x_;
  relativeY_ += y - y_;
  x_ = x;
  y_ = y;
}

void WinMouse::MoveBy(float dx, float dy) {
  relativeX_ += dx;
  relativeY_ += dy;
  x_ += dx;
  y_ += dy;
}

void WinMouse::ReleaseAllButtons() {
  for (int b = 0; b < 8; ++b)
    if (ButtonHeld(b)) Owner()->SendMouseButton(this, b, false);
}

void WinMouse::ReadRawPacket(WinMouse* mouse, const win32::RAWINPUT* packet, bool wow64) {
  if (mouse->Muted()) return;
  WinInput* input = static_cast<WinInput*>(mouse->Owner());
  if (!mouse->Active()) input->ActivateMouse(mouse);
  const win32::RAWMOUSE& data = MouseData(packet, wow64);
  for (int b = 0; b < RAW_BUTTONS; ++b) {
    // For b = 2, bit 16 presses button 2 and bit 32 releases it. Both can be set in one packet,
    // and the press is sent first.
    if (data.usButtonFlags & (1u << (2 * b))) input->SendMouseButton(mouse, b, true);
    if (data.usButtonFlags & (2u << (2 * b))) input->SendMouseButton(mouse, b, false);
  }
  // usButtonData holds the wheel delta as a signed 16-bit value, so it goes through int16_t first:
  // 0xFF88 becomes -120.
  if (data.usButtonFlags & win32::RI_MOUSE_WHEEL) input->SendWheel(mouse, float(int16_t(data.usButtonData)));
  // Outside multi-device mode the position is not taken from packets.
  if (!input->multiDevice) return;
  if (data.usFlags & win32::MOUSE_MOVE_ABSOLUTE) {
    // An absolute packet carries the new position, and the step from the old one is added to the
    // pending motion. Moving from 100 to 130 adds 30.
    mouse->pendingX_ += float(data.lLastX) - mouse->x_;
    mouse->pendingY_ += float(data.lLastY) - mouse->y_;
    mouse->x_ = float(data.lLastX);
    mouse->y_ = float(data.lLastY);
  } else {
    mouse->pendingX_ += float(data.lLastX);
    mouse->pendingY_ += float(data.lLastY);
    mouse->x_ += float(data.lLastX);
    mouse->y_ += float(data.lLastY);
  }
}

}  // namespace OPRIX
