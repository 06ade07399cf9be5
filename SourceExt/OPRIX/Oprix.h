#pragma once
// Entry points of the input library: creating and destroying the one instance, and the hooks the
// application installs (log lines, the event pump, window focus).
#include "InputSystem.h"

namespace OPRIX {

// Creates the instance on the window (the screen's native handle, its platform already started). False on any
// failure, which is logged; an existing instance stays.
bool OpenWindowInput(void* window);
void CloseInput();

void SetLogHook(LogHook hook);
// Called once per frame inside the update, before the queued packets are read, so that the events it
// delivers count in this frame.
void SetEventPump(EventPump pump);
// Target of the window's focus and iconify callbacks; nothing without an instance.
void NoteWindowFocus(bool focused);

}  // namespace OPRIX
