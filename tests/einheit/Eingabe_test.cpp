// Input system, mouse and keyboard on the scripted back end.
#include <cmath>
#include <utility>

#include "EingabeHilfen.h"
#include "Plattform/eingabe/Fenster.h"
#include "WinInput.h"

using eingabe::Aufruf;
using V = std::vector<std::string>;

namespace {

// Pairs a scripted platform call with the text the creation error is expected to carry when that
// call fails.
struct Schritt {
  Aufruf aufruf;
  const char* fehler;
};

}  // namespace

// Each creation step is failed in turn, and each time the test expects no input system, no
// callbacks left on, no live objects and a log line naming that step.
TEST_F(EingabeTest, FailedCreationLeavesNothingBehind) {
  const Schritt schritte[] = {
      {Aufruf::DirectInput8Create, "Unable to init DirectX8 Input"},
      {Aufruf::TastaturErzeugen, "Could not init default keyboard"},
      {Aufruf::TastaturFormat, "Keyboard format error"},
      {Aufruf::GeraeteAnzahl, "unable to get device count"},
      {Aufruf::GeraeteListe, "unable to retrieve device list"},
      {Aufruf::RegisterRawInputDevices, "failed to register for input messages"},
  };
  quelle.pads.push_back({});
  for (const Schritt& s : schritte) {
    SCOPED_TRACE(s.fehler);
    // Cleared per step, so HatLog only matches lines written by this attempt.
    log.clear();
    // Only this one call fails, with result -1; every earlier step is expected to succeed and be
    // undone.
    quelle.fehler = {{s.aufruf, -1}};
    EXPECT_FALSE(OPRIX::OpenWindowInput(&fenster));
    EXPECT_EQ(OPRIX::gInputSystem, nullptr);
    EXPECT_TRUE(HatLog(std::string("Exception while creating OPRIX instance: ") + s.fehler));
    EXPECT_FALSE(quelle.rueckrufeAn);
    EXPECT_EQ(eingabe::LebendeObjekte(), 0);
  }
  log.clear();
  // A null window is refused with its own message, also with no system left behind.
  EXPECT_FALSE(OPRIX::OpenWindowInput(nullptr));
  EXPECT_TRUE(HatLog("Exception while creating OPRIX instance: HWND is not valid"));
  EXPECT_EQ(OPRIX::gInputSystem, nullptr);
}

TEST_F(EingabeTest, CreationLifecycle) {
  OPRIX::NoteWindowFocus(false);
  OPRIX::InputSystem* s = Starte();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(HatLog("OPRIX instance created."));
  EXPECT_TRUE(quelle.rueckrufeAn);
  // A second open while one is live must fail without replacing the live instance, which the next
  // checks confirm.
  EXPECT_FALSE(OPRIX::OpenWindowInput(&fenster));
  EXPECT_TRUE(HatLog("Exception while creating OPRIX instance: Input already initialized"));
  EXPECT_EQ(OPRIX::gInputSystem, s);
  quelle.Im([] { Druecke(GLFW_KEY_W); });
  Frame();
  // GLFW W arrives on handler slot 1 as code 17, as in the key table below.
  EXPECT_EQ(handler.Von(1), V({"17 down"}));
  OPRIX::CloseInput();
  // Closing twice must be harmless; the checks below hold after both calls.
  OPRIX::CloseInput();
  EXPECT_TRUE(HatLog("OPRIX instance going down."));
  EXPECT_FALSE(quelle.rueckrufeAn);
  EXPECT_EQ(eingabe::LebendeObjekte(), 0);
}

// The first update after opening reaches no handler, and its press does not count as held: A, code
// 30, is not held a frame later.
TEST_F(EingabeTest, FirstUpdateIsMutedAndEdgesLastOneFrame) {
  ASSERT_TRUE(OPRIX::OpenWindowInput(&fenster));
  OPRIX::InputSystem* s = OPRIX::gInputSystem;
  s->handler = &handler;
  quelle.Im([] { Druecke(GLFW_KEY_A); });
  Frame();
  EXPECT_TRUE(handler.aufrufe.empty());
  quelle.Im([] { Druecke(GLFW_KEY_F4); });
  Frame();
  OPRIX::Keyboard* k = s->PrimaryKeyboard();
  // F4 is code 62; went-down holds for the frame of the press only, held continues, and went-up
  // likewise lasts one frame.
  EXPECT_TRUE(k->KeyWentDown(62));
  EXPECT_FALSE(k->KeyHeld(30));
  Frame();
  EXPECT_FALSE(k->KeyWentDown(62));
  EXPECT_TRUE(k->KeyHeld(62));
  quelle.Im([] { Loese(GLFW_KEY_F4); });
  Frame();
  EXPECT_TRUE(k->KeyWentUp(62));
  Frame();
  EXPECT_FALSE(k->KeyWentUp(62));
  EXPECT_EQ(handler.Von(1), V({"62 down", "62 up"}));
}

namespace {

// A key or a mouse button, pressed and released as the display delivers it.
struct Knopfart {
  const char* name;
  int slot;  // the handler slot of its events
  int nummer;
  void (*ereignis)(bool ab);
  OPRIX::Device* (*geraet)(OPRIX::InputSystem& s);
};

int GlfwAktion(bool ab) { return ab ? GLFW_PRESS : GLFW_RELEASE; }

// Two kinds: F1, code 59 on slot 1 of the primary keyboard, and mouse button 1 on slot 3 of the
// primary mouse.
const Knopfart KNOPFARTEN[] = {
    {"key F1", 1, 59, [](bool ab) { eingabe::Taste(GLFW_KEY_F1, 0, GlfwAktion(ab)); },
     [](OPRIX::InputSystem& s) -> OPRIX::Device* { return s.PrimaryKeyboard(); }},
    {"right mouse button", 3, 1, [](bool ab) { eingabe::Knopf(1, GlfwAktion(ab)); },
     [](OPRIX::InputSystem& s) -> OPRIX::Device* { return s.PrimaryMouse(); }},
};

}  // namespace

// Whatever went down or up since the last update counts in the next one, also when it went down
// and up again in between, and also when it came through the window procedure between two updates;
// the handler gets every event as it arrives; the edges last one frame.
TEST_F(EingabeTest, EdgesSinceTheLastUpdateCountInTheNext) {
  // One sequence of events between two updates and the edges the next update must show; the held
  // state expected afterwards is the last event, or the prior state when there is none.
  struct Fall {
    const char* name;
    bool vorherGehalten;
    std::vector<bool> ereignisse;  // down (true) or up, in order
    bool runter, hoch;             // went down, went up in the next update
  } faelle[] = {
      {"down and up", false, {true, false}, true, true},
      {"down only", false, {true}, true, false},
      {"up only", true, {false}, false, true},
      {"two taps", false, {true, false, true, false}, true, true},
      {"up and down again while held", true, {false, true}, true, true},
      {"held through", true, {}, false, false},
  };
  OPRIX::InputSystem* s = Starte();
  ASSERT_NE(s, nullptr);
  for (const Knopfart& art : KNOPFARTEN) {
    OPRIX::Device* d = art.geraet(*s);
    ASSERT_NE(d, nullptr);
    for (const bool durchFenster : {false, true}) {
      for (const Fall& f : faelle) {
        SCOPED_TRACE(std::string(art.name) + ", " + f.name + (durchFenster ? ", through the window procedure" : ""));
        // Sets the prior state, then two frames let its edges pass, so only this case's events
        // count.
        quelle.Im([&] { art.ereignis(f.vorherGehalten); });
        Frame();
        Frame();
        handler.aufrufe.clear();
        V erwartet;
        // For "two taps" (down, up, down, up) four handler entries are expected, held ends false,
        // and both edges are true.
        bool gehalten = f.vorherGehalten;
        for (const bool ab : f.ereignisse) {
          erwartet.push_back(std::to_string(art.nummer) + (ab ? " down" : " up"));
          gehalten = ab;
        }
        // Through the window each event goes to the hook in its own WM_INPUT message between
        // updates; otherwise all events are delivered together inside the next update.
        if (durchFenster) {
          for (const bool ab : f.ereignisse) {
            art.ereignis(ab);
            win32::CallWindowProcW(&OPRIX::WinInput::WindowHook, &fenster, win32::WM_INPUT, 0, 0);
          }
        } else {
          quelle.Im([&] {
            for (const bool ab : f.ereignisse) art.ereignis(ab);
          });
        }
        Frame();
        EXPECT_EQ(handler.Von(art.slot), erwartet);
        EXPECT_EQ(d->ButtonWentDown(art.nummer), f.runter);
        EXPECT_EQ(d->ButtonWentUp(art.nummer), f.hoch);
        EXPECT_EQ(d->ButtonHeld(art.nummer), gehalten);
        // One frame later both edges are gone while the held state stays.
        Frame();
        EXPECT_FALSE(d->ButtonWentDown(art.nummer)) << "the next frame";
        EXPECT_FALSE(d->ButtonWentUp(art.nummer)) << "the next frame";
        EXPECT_EQ(d->ButtonHeld(art.nummer), gehalten) << "the next frame";
        // Releases at the end so the next case starts from up.
        quelle.Im([&] { art.ereignis(false); });
        Frame();
      }
    }
  }
}

TEST_F(EingabeTest, RepeatTimeline) {
  Starte();
  quelle.Im([] { Druecke(GLFW_KEY_W, 'w'); });
  Frame();
  handler.aufrufe.clear();
  // The first frame after the press is not timed; the loop then counts elapsed milliseconds until
  // the first repeat appears and the slot 7 entries up to 950 ms.
  int verstrichen = 0, paareBei950 = -1, erstesPaarBei = -1;
  for (int n = 0; verstrichen < 1050; ++n) {
    // Frames of 16, 16 and 17 ms in turn, about 16.3 ms on average, so repeat times are hit
    // between frames.
    const int ms = n % 3 == 2 ? 17 : 16;
    Frame(ms);
    verstrichen += ms;
    if (erstesPaarBei < 0 && !handler.aufrufe.empty()) erstesPaarBei = verstrichen;
    if (verstrichen <= 950) paareBei950 = int(handler.Von(7).size());
  }
  EXPECT_GT(erstesPaarBei, 700);
  // The first repeat must come in the first frame past 700 ms.
  EXPECT_LE(erstesPaarBei, 700 + 17);  // within a frame
  EXPECT_EQ(paareBei950, 3);
  V ohneZweiteChance;
  // Slot 8 entries are left out; each repeat is then an up, a down and the character again, with
  // four of them by 1050 ms and three by 950 ms.
  for (const std::string& a : handler.aufrufe)
    if (a[0] != '8') ohneZweiteChance.push_back(a);
  V vierPaare;
  for (int i = 0; i < 4; ++i) vierPaare.insert(vierPaare.end(), {"1:17 up", "1:17 down", "7:U+0077"});
  EXPECT_EQ(ohneZweiteChance, vierPaare);
}

TEST_F(EingabeTest, RepeatCountdownLimits) {
  OPRIX::InputSystem* s = Starte();
  quelle.Im([] { Druecke(GLFW_KEY_W); });
  Frame();
  handler.aufrufe.clear();
  Frame(2000);
  // Together these 2.55 s are expected to count only 0.2 s toward the 0.7 s delay, so long gaps
  // are not counted in full.
  Frame(550);
  EXPECT_TRUE(handler.aufrufe.empty());  // 0.2 s counted of 0.7
  // Moving the clock back 500 ms must neither fire the repeat nor reset its countdown.
  zeit -= int64_t(500) * 1'000'000;  // tick goes back: nothing counted
  int frames = 0;
  while (handler.aufrufe.empty() && frames < 100) {
    Frame(16);
    ++frames;
  }
  // One frame for the backward step, then 500 / 16 rounds up to 32 frames of 16 ms; the bounds
  // allow one frame either way.
  EXPECT_GE(frames, 1 + 31);  // the remaining 0.5 s
  EXPECT_LE(frames, 1 + 33);
  // Releasing another key keeps the repeat, a newer press takes it over, its release stops it.
  quelle.Im([] {
    // Pressing and releasing E while W is held must leave W's repeat running.
    Druecke(GLFW_KEY_E);
    Loese(GLFW_KEY_E);
  });
  Frame(100);
  handler.aufrufe.clear();
  quelle.Im([] { Druecke(GLFW_KEY_R); });
  Frame(16);
  for (int i = 0; i < 8; ++i) Frame(100);
  // R's press comes first, then repeats are of R, code 19, each starting with its up.
  EXPECT_EQ(handler.Von(1).front(), "19 down");
  EXPECT_EQ(handler.Von(1)[1], "19 up");
  quelle.Im([] { Loese(GLFW_KEY_R); });
  Frame();
  handler.aufrufe.clear();
  for (int i = 0; i < 10; ++i) Frame(100);
  // After R is released no repeat resumes, although W is still held.
  EXPECT_TRUE(handler.aufrufe.empty());
  // With repeat off, a held key gives its single down and nothing more over a second.
  s->keyRepeatEnabled = false;
  quelle.Im([] { Druecke(GLFW_KEY_T); });
  for (int i = 0; i < 10; ++i) Frame(100);
  EXPECT_EQ(handler.Von(1), V({"20 down"}));
}

TEST_F(EingabeTest, TickWrapStillCounts) {
  // The clock starts 16 ms before 2^32 ms, so the countdown crosses the 32-bit tick wrap.
  zeit = int64_t(0xFFFFFFF0u) * 1'000'000;
  Starte();
  quelle.Im([] { Druecke(GLFW_KEY_W); });
  Frame();
  handler.aufrufe.clear();
  // 43 frames of 16 ms are 688 ms, short of 700; the 44th brings 704 ms and must fire the repeat
  // despite the wrap.
  for (int i = 0; i < 43; ++i) Frame(16);  // crosses 2^32 ms
  EXPECT_TRUE(handler.aufrufe.empty());
  Frame(16);
  EXPECT_EQ(handler.Von(1), V({"17 up", "17 down"}));
}

TEST_F(EingabeTest, DispatchOrderAgainstAnswers) {
  struct Fall {
    // Handlers are called in slot order 1, 7, 8 for a key with a character; a slot answering true
    // stops the later slots for that event only.
    int verbraucht;  // slot that consumes, 0 none
    V erwartet;
  };
  const Fall faelle[] = {
      {0, {"1:17 down", "7:U+0077", "8:17 down"}},
      {1, {"1:17 down"}},
      {7, {"1:17 down", "7:U+0077"}},
      {8, {"1:17 down", "7:U+0077", "8:17 down"}},
  };
  Starte();
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.verbraucht);
    // All answers are reset, so only the slot of this case consumes.
    for (bool& a : handler.antwort) a = false;
    if (f.verbraucht) handler.antwort[f.verbraucht] = true;
    handler.aufrufe.clear();
    quelle.Im([] { Druecke(GLFW_KEY_W, 'w'); });
    Frame();
    EXPECT_EQ(handler.aufrufe, f.erwartet);
    quelle.Im([] {
      // A press of a key already down adds nothing, so the first entry after this frame is the
      // release on slot 1.
      Druecke(GLFW_KEY_W);  // duplicate press: nothing
      Loese(GLFW_KEY_W);
    });
    handler.aufrufe.clear();
    Frame();
    EXPECT_EQ(handler.aufrufe.front(), "1:17 up");
  }
  // Mouse button, wheel and motion of one frame: a consuming slot ends its event's road only.
  const Fall mausFaelle[] = {
      {0, {"3:0 down", "8:0 down", "3:0 up", "8:0 up", "4:120", "9:2=120.000", "2:325,240", "9:0=5.000"}},
      {3, {"3:0 down", "3:0 up", "4:120", "9:2=120.000", "2:325,240", "9:0=5.000"}},
      {4, {"3:0 down", "8:0 down", "3:0 up", "8:0 up", "4:120", "2:325,240", "9:0=5.000"}},
      {2, {"3:0 down", "8:0 down", "3:0 up", "8:0 up", "4:120", "9:2=120.000", "2:325,240"}},
  };
  for (const Fall& f : mausFaelle) {
    SCOPED_TRACE(f.verbraucht);
    for (bool& a : handler.antwort) a = false;
    quelle.cursorX = 320;
    // Run before the answers are set, so the return to 320 and the wheel's zero event from the
    // case before reach no consuming slot.
    Frame();  // the cursor back and the previous wheel's zero-delta event
    if (f.verbraucht) handler.antwort[f.verbraucht] = true;
    handler.aufrufe.clear();
    quelle.Im([] {
      eingabe::Knopf(0, GLFW_PRESS);
      eingabe::Knopf(0, GLFW_RELEASE);
      eingabe::Rollen(0, 1);
    });
    // Moving from 320 to 325 gives the position 325,240 and axis 0 motion of 5; one wheel step
    // gives 120.
    quelle.cursorX = 325;
    Frame();
    EXPECT_EQ(handler.aufrufe, f.erwartet);
  }
}

TEST_F(EingabeTest, WithoutHandlerStateChangesOnly) {
  OPRIX::InputSystem* s = Starte();
  // With no handler the device state still changes, and no handler call is recorded.
  s->handler = nullptr;
  quelle.Im([] { Druecke(GLFW_KEY_W, 'w'); });
  Frame();
  EXPECT_TRUE(s->PrimaryKeyboard()->KeyHeld(17));
  EXPECT_TRUE(handler.aufrufe.empty());
}

TEST_F(EingabeTest, KeyTableThroughPacketPath) {
  // Every key with a code, row by row.
  const std::pair<int, int> tabelle[] = {
      {GLFW_KEY_ESCAPE, 1}, {GLFW_KEY_1, 2}, {GLFW_KEY_2, 3}, {GLFW_KEY_3, 4}, {GLFW_KEY_4, 5}, {GLFW_KEY_5, 6},
      {GLFW_KEY_6, 7}, {GLFW_KEY_7, 8}, {GLFW_KEY_8, 9}, {GLFW_KEY_9, 10}, {GLFW_KEY_0, 11}, {GLFW_KEY_MINUS, 12},
      {GLFW_KEY_EQUAL, 13}, {GLFW_KEY_BACKSPACE, 14}, {GLFW_KEY_TAB, 15},
      {GLFW_KEY_Q, 16}, {GLFW_KEY_W, 17}, {GLFW_KEY_E, 18}, {GLFW_KEY_R, 19}, {GLFW_KEY_T, 20}, {GLFW_KEY_Y, 21},
      {GLFW_KEY_U, 22}, {GLFW_KEY_I, 23}, {GLFW_KEY_O, 24}, {GLFW_KEY_P, 25}, {GLFW_KEY_LEFT_BRACKET, 26},
      {GLFW_KEY_RIGHT_BRACKET, 27}, {GLFW_KEY_ENTER, 28}, {GLFW_KEY_LEFT_CONTROL, 29},
      {GLFW_KEY_A, 30}, {GLFW_KEY_S, 31}, {GLFW_KEY_D, 32}, {GLFW_KEY_F, 33}, {GLFW_KEY_G, 34}, {GLFW_KEY_H, 35},
      {GLFW_KEY_J, 36}, {GLFW_KEY_K, 37}, {GLFW_KEY_L, 38}, {GLFW_KEY_SEMICOLON, 39}, {GLFW_KEY_APOSTROPHE, 40},
      {GLFW_KEY_GRAVE_ACCENT, 41}, {GLFW_KEY_LEFT_SHIFT, 42}, {GLFW_KEY_BACKSLASH, 43},
      {GLFW_KEY_Z, 44}, {GLFW_KEY_X, 45}, {GLFW_KEY_C, 46}, {GLFW_KEY_V, 47}, {GLFW_KEY_B, 48}, {GLFW_KEY_N, 49},
      {GLFW_KEY_M, 50}, {GLFW_KEY_COMMA, 51}, {GLFW_KEY_PERIOD, 52}, {GLFW_KEY_SLASH, 53},
      {GLFW_KEY_RIGHT_SHIFT, 54}, {GLFW_KEY_KP_MULTIPLY, 55}, {GLFW_KEY_LEFT_ALT, 56}, {GLFW_KEY_SPACE, 57},
      {GLFW_KEY_CAPS_LOCK, 58},
      {GLFW_KEY_F1, 59}, {GLFW_KEY_F2, 60}, {GLFW_KEY_F3, 61}, {GLFW_KEY_F4, 62}, {GLFW_KEY_F5, 63},
      {GLFW_KEY_F6, 64}, {GLFW_KEY_F7, 65}, {GLFW_KEY_F8, 66}, {GLFW_KEY_F9, 67}, {GLFW_KEY_F10, 68},
      {GLFW_KEY_NUM_LOCK, 69}, {GLFW_KEY_SCROLL_LOCK, 70}, {GLFW_KEY_KP_7, 71}, {GLFW_KEY_KP_8, 72},
      {GLFW_KEY_KP_9, 73}, {GLFW_KEY_KP_SUBTRACT, 74}, {GLFW_KEY_KP_4, 75}, {GLFW_KEY_KP_5, 76},
      {GLFW_KEY_KP_6, 77}, {GLFW_KEY_KP_ADD, 78}, {GLFW_KEY_KP_1, 79}, {GLFW_KEY_KP_2, 80}, {GLFW_KEY_KP_3, 81},
      {GLFW_KEY_KP_0, 82}, {GLFW_KEY_KP_DECIMAL, 83},
      {GLFW_KEY_WORLD_1, 86}, {GLFW_KEY_F11, 87}, {GLFW_KEY_F12, 88}, {GLFW_KEY_F13, 100}, {GLFW_KEY_F14, 101},
      {GLFW_KEY_F15, 102}, {GLFW_KEY_KP_EQUAL, 141},
      {GLFW_KEY_KP_ENTER, 156}, {GLFW_KEY_RIGHT_CONTROL, 157}, {GLFW_KEY_KP_DIVIDE, 181},
      {GLFW_KEY_PRINT_SCREEN, 183}, {GLFW_KEY_RIGHT_ALT, 184}, {GLFW_KEY_PAUSE, 197},
      {GLFW_KEY_HOME, 199}, {GLFW_KEY_UP, 200}, {GLFW_KEY_PAGE_UP, 201}, {GLFW_KEY_LEFT, 203},
      {GLFW_KEY_RIGHT, 205}, {GLFW_KEY_END, 207}, {GLFW_KEY_DOWN, 208}, {GLFW_KEY_PAGE_DOWN, 209},
      {GLFW_KEY_INSERT, 210}, {GLFW_KEY_DELETE, 211},
      {GLFW_KEY_LEFT_SUPER, 219}, {GLFW_KEY_RIGHT_SUPER, 220}, {GLFW_KEY_MENU, 221},
  };
  Starte();
  // Each key is pressed and released inside one update, so both events must come out in order.
  for (const auto& [taste, dik] : tabelle) {
    handler.aufrufe.clear();
    quelle.Im([taste = taste] {
      Druecke(taste);
      Loese(taste);
    });
    Frame();
    EXPECT_EQ(handler.Von(1), V({std::to_string(dik) + " down", std::to_string(dik) + " up"})) << "GLFW key " << taste;
  }
  handler.aufrufe.clear();
  // Of these six events only one, 22 down, is expected: the other unknown keys, the keys without a
  // code and the GLFW repeat give nothing.
  quelle.Im([] {
    eingabe::Taste(GLFW_KEY_UNKNOWN, 30, GLFW_PRESS);
    eingabe::Taste(GLFW_KEY_UNKNOWN, 8, GLFW_PRESS);
    eingabe::Taste(GLFW_KEY_UNKNOWN, 97, GLFW_PRESS);
    eingabe::Taste(GLFW_KEY_WORLD_2, 0, GLFW_PRESS);
    eingabe::Taste(GLFW_KEY_F16, 0, GLFW_PRESS);
    eingabe::Taste(GLFW_KEY_A, 0, GLFW_REPEAT);
  });
  Frame();
  EXPECT_EQ(handler.Von(1), V({"22 down"}));
}

namespace {

// Builds a keyboard raw input packet for the given device handle with its make code, virtual key
// and flags.
win32::RAWINPUT TastenPaket(uintptr_t geraet, int make, int vk, int flags) {
  win32::RAWINPUT p{};
  p.header = {win32::RIM_TYPEKEYBOARD, sizeof(win32::RAWINPUT), reinterpret_cast<win32::HANDLE>(geraet), 0};
  p.data.keyboard.MakeCode = win32::USHORT(make);
  p.data.keyboard.VKey = win32::USHORT(vk);
  p.data.keyboard.Flags = win32::USHORT(flags);
  return p;
}

// Builds a mouse raw input packet carrying only button flags.
win32::RAWINPUT MausPaket(uintptr_t geraet, int knopfFlags) {
  win32::RAWINPUT p{};
  p.header = {win32::RIM_TYPEMOUSE, sizeof(win32::RAWINPUT), reinterpret_cast<win32::HANDLE>(geraet), 0};
  p.data.mouse.usButtonFlags = win32::USHORT(knopfFlags);
  return p;
}

}  // namespace

TEST_F(EingabeTest, RawKeyboardPacketsByVirtualKey) {
  Starte();
  quelle.Im([] {
    // Both shift packets share virtual key 16 and are told apart by make code, giving 42 and 54.
    eingabe::Einreihen(TastenPaket(eingabe::TASTATUR_HANDLE, 0x2A, 16, 0));
    eingabe::Einreihen(TastenPaket(eingabe::TASTATUR_HANDLE, 0x36, 16, 0));
    eingabe::Einreihen(TastenPaket(eingabe::TASTATUR_HANDLE, 0x45, 19, win32::RI_KEY_E1));
    // Of the seven packets five give codes: virtual key 255 and the unknown device give nothing;
    // the E1 and E0 flags select 197 and 200.
    eingabe::Einreihen(TastenPaket(eingabe::TASTATUR_HANDLE, 0x10, 255, 0));
    eingabe::Einreihen(TastenPaket(eingabe::TASTATUR_HANDLE, 0x48, 38, 0));
    eingabe::Einreihen(TastenPaket(eingabe::TASTATUR_HANDLE, 0x48, 38, win32::RI_KEY_E0));
    eingabe::Einreihen(TastenPaket(99, 0x1E, 'A', 0));  // unknown device
  });
  Frame();
  EXPECT_EQ(handler.Von(1), V({"42 down", "54 down", "197 down", "72 down", "200 down"}));
}

TEST_F(EingabeTest, DeadKeyPendingMarkComposes) {
  OPRIX::InputSystem* s = Starte();
  // The source's text answers for the three key events in order: the first press, its release,
  // then E.
  quelle.zeichenAntworten = {L"^^", L"", L"e"};
  quelle.Im([] {
    Druecke(GLFW_KEY_LEFT_BRACKET);
    Loese(GLFW_KEY_LEFT_BRACKET);
  });
  Frame();
  auto* k = static_cast<OPRIX::WinKeyboard*>(s->PrimaryKeyboard());
  // After the dead key a mark is pending and no character is sent; the next key is expected to use
  // it and clear it.
  EXPECT_EQ(k->PendingMark(), 0x302u);
  EXPECT_TRUE(handler.Von(7).empty());
  quelle.Im([] { Druecke(GLFW_KEY_E); });
  Frame();
  EXPECT_EQ(handler.Von(7), V({"U+00EA"}));
  EXPECT_EQ(k->PendingMark(), 0u);
}

TEST_F(EingabeTest, TextPairing) {
  struct Fall {
    const char* name;
    void (*ereignisse)();
    V erwartet;
  };
  const Fall faelle[] = {
      {"press char release", [] { Druecke(GLFW_KEY_W, 'w'); Loese(GLFW_KEY_W); }, {"1:17 down", "7:U+0077", "1:17 up"}},
      {"composed", [] { Druecke(GLFW_KEY_E, 0xEA); }, {"1:18 down", "7:U+00EA"}},
      {"repeat", [] { eingabe::Taste(GLFW_KEY_W, 0, GLFW_REPEAT); eingabe::Zeichen('w'); }, {}},
      {"char alone", [] { eingabe::Zeichen('x'); }, {}},
      {"second char", [] { Druecke(GLFW_KEY_W, 'w'); eingabe::Zeichen('x'); }, {"1:17 down", "7:U+0077"}},
      {"no code", [] { eingabe::Taste(GLFW_KEY_UNKNOWN, 8, GLFW_PRESS); eingabe::Zeichen(0xFC); }, {}},
      {"astral", [] { Druecke(GLFW_KEY_A, 0x1F600); }, {"1:30 down", "7:U+1F600"}},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    // Each case starts from a fresh input system, so no character or repeat state carries over.
    OPRIX::CloseInput();
    Starte();
    handler.aufrufe.clear();
    quelle.Im(f.ereignisse);
    Frame();
    V ohneZweiteChance;
    for (const std::string& a : handler.aufrufe)
      if (a[0] != '8') ohneZweiteChance.push_back(a);
    // A character is sent only right after the press that produced it: a repeat, a lone character,
    // a second character and a key without a code give none; a code point above U+FFFF comes
    // through whole.
    EXPECT_EQ(ohneZweiteChance, f.erwartet);
  }
}

TEST_F(EingabeTest, SwapMiceByActivity) {
  quelle.rohGeraete = {{1, 1, "kbd"}, {10, 0, "m0"}, {11, 0, "m1"}, {12, 0, "RDP_MOU"}};
  OPRIX::InputSystem* s = Starte();
  // Three mouse entries give only two mice, so the entry named RDP_MOU is not counted.
  EXPECT_EQ(s->MouseCount(), 2);
  OPRIX::Mouse* zweite = s->MouseAt(1);
  quelle.Im([] { eingabe::Einreihen(MausPaket(11, 1)); });
  Frame();
  // Activity on the second mouse makes it primary at index 0, with one swap logged.
  EXPECT_EQ(s->PrimaryMouse(), zweite);
  EXPECT_EQ(zweite->Index(), 0);
  EXPECT_EQ(s->MouseAt(0), zweite);
  int swaps = 0;
  for (const std::string& z : log) swaps += z.rfind("Swap mice due to activity: ", 0) == 0;
  EXPECT_EQ(swaps, 1);
  quelle.Im([] { eingabe::Einreihen(MausPaket(10, 1)); });
  Frame();
  swaps = 0;
  // Activity on the first mouse afterwards logs no further swap of any kind.
  for (const std::string& z : log) swaps += z.rfind("Swap mice", 0) == 0;
  EXPECT_EQ(swaps, 1);
}

TEST_F(EingabeTest, ThreeMiceSwapOnlyDownwards) {
  quelle.rohGeraete = {{1, 1, "kbd"}, {10, 0, "m0"}, {11, 0, "m1"}, {12, 0, "m2"}};
  OPRIX::InputSystem* s = Starte();
  OPRIX::Mouse* erste = s->MouseAt(0);
  quelle.Im([] {
    eingabe::Einreihen(MausPaket(10, 1));
    eingabe::Einreihen(MausPaket(11, 1));
  });
  Frame();
  // With activity on two mice in one frame the primary mouse stays, and no swap is logged.
  EXPECT_EQ(s->PrimaryMouse(), erste);
  for (const std::string& z : log) EXPECT_NE(z.rfind("Swap", 0), 0u) << z;
}

TEST_F(EingabeTest, MouseButtonsWheelAndMotion) {
  OPRIX::InputSystem* s = Starte();
  OPRIX::Mouse* m = s->PrimaryMouse();
  quelle.Im([] {
    for (int b = 0; b < 8; ++b) eingabe::Knopf(b, GLFW_PRESS);
    eingabe::Rollen(0.3, 1);
  });
  Frame();
  // Of eight buttons pressed only buttons 0 to 4 reach the handler.
  EXPECT_EQ(handler.Von(3), V({"0 down", "1 down", "2 down", "3 down", "4 down"}));
  EXPECT_EQ(handler.Von(4), V({"120"}));
  EXPECT_EQ(m->AxisPosition(2), 120.0f);
  // One wheel step counts 120; the next frame sets the position back to 0 with a -120 motion and a
  // zero event.
  EXPECT_EQ(m->AxisMotion(2), 120.0f);
  EXPECT_TRUE(m->ButtonWentDown(0));
  handler.aufrufe.clear();
  quelle.cursorX = 330;
  quelle.cursorY = 235;
  Frame();
  EXPECT_EQ(handler.Von(4), V({"0"}));
  EXPECT_EQ(m->AxisPosition(2), 0.0f);
  EXPECT_EQ(m->AxisMotion(2), -120.0f);
  EXPECT_EQ(handler.Von(2), V({"330,235"}));
  // The cursor moved from 320,240 to 330,235, giving relative motion 10 and -5.
  EXPECT_EQ(m->RelativeX(), 10.0f);
  EXPECT_EQ(m->RelativeY(), -5.0f);
  EXPECT_TRUE(m->ButtonHeld(0));
  EXPECT_FALSE(m->ButtonWentDown(0));
  handler.aufrufe.clear();
  Frame();
  // A frame with no change reaches no handler and resets relative motion to 0.
  EXPECT_TRUE(handler.aufrufe.empty());
  EXPECT_EQ(m->RelativeX(), 0.0f);
  // A scroll that is no number gives nothing; a huge one is clamped to the packet's range.
  quelle.Im([] {
    eingabe::Rollen(0, std::nan(""));
    eingabe::Rollen(0, 1e9);
  });
  Frame();
  // The NaN scroll gives no event; 1e9 steps give 32767.
  EXPECT_EQ(handler.Von(4), V({"32767"}));
}

TEST_F(EingabeTest, GrabWarpsAndFocusLogs) {
  OPRIX::InputSystem* s = Starte();
  OPRIX::Mouse* m = s->PrimaryMouse();
  s->mouseGrabWanted = true;
  s->RecomputeGrab();
  EXPECT_TRUE(HatLog("OPRIX: grabbing mouse"));
  ASSERT_FALSE(quelle.sprunge.empty());
  // Grabbing warps the cursor to 320,240 and keeps warping it back after motion, while the
  // absolute position still adds each move.
  EXPECT_EQ(quelle.sprunge.back(), std::make_pair(320, 240));
  const float x = m->AbsoluteX();
  quelle.cursorX = 330;
  Frame();
  EXPECT_EQ(m->AbsoluteX(), x + 10);
  EXPECT_EQ(quelle.sprunge.back(), std::make_pair(320, 240));
  log.clear();
  OPRIX::NoteWindowFocus(false);
  // Losing focus releases the grab and gaining it grabs again, each logging in this order.
  EXPECT_EQ(log, V({"OPRIX: lost focus", "OPRIX: releasing mouse"}));
  log.clear();
  OPRIX::NoteWindowFocus(true);
  EXPECT_EQ(log, V({"OPRIX: got focus", "OPRIX: grabbing mouse"}));
  EXPECT_EQ(quelle.sprunge.back(), std::make_pair(320, 240));
  // The release warp is limited to the window.
  s->mouseGrabWanted = false;
  quelle.cursorX = 2000;
  Frame();
  s->RecomputeGrab();
  s->mouseGrabWanted = true;
  s->RecomputeGrab();
  quelle.cursorX = 2000;
  Frame();
  s->mouseGrabWanted = false;
  s->RecomputeGrab();
  // With the cursor at 2000 the release warp lands at 640.
  EXPECT_EQ(quelle.sprunge.back().first, 640);
}

TEST_F(EingabeTest, FocusLossReleasesEverything) {
  OPRIX::InputSystem* s = Starte();
  quelle.Im([] {
    Druecke(GLFW_KEY_W);
    eingabe::Knopf(0, GLFW_PRESS);
  });
  Frame();
  handler.aufrufe.clear();
  quelle.Im([] { OPRIX::NoteWindowFocus(false); });
  Frame();
  // Focus loss inside an update gives the held key and button their up events and their went-up
  // edges.
  EXPECT_EQ(handler.Von(1), V({"17 up"}));
  EXPECT_EQ(handler.Von(3), V({"0 up"}));
  EXPECT_TRUE(s->PrimaryMouse()->ButtonWentUp(0));
  EXPECT_TRUE(HatLog("OPRIX: lost focus"));
  handler.aufrufe.clear();
  for (int i = 0; i < 60; ++i) Frame();
  // Sixty frames after the loss no repeat arrives, although W was never released.
  EXPECT_TRUE(handler.aufrufe.empty());  // the repeat stopped
  quelle.cursorX = 100;
  OPRIX::NoteWindowFocus(true);
  // Regaining focus reports the cursor at once, without waiting for an update.
  EXPECT_EQ(handler.Von(2), V({"100,240"}));
}

TEST_F(EingabeTest, PressQueuedBeforeFocusLossIsReleased) {
  OPRIX::InputSystem* s = Starte();
  quelle.Im([] {
    Druecke(GLFW_KEY_W);
    OPRIX::NoteWindowFocus(false);
  });
  Frame();
  // A press queued before a focus loss in the same batch comes out as down and up, and the key
  // ends up not held.
  EXPECT_FALSE(s->PrimaryKeyboard()->KeyHeld(17));
  EXPECT_EQ(handler.Von(1), V({"17 down", "17 up"}));
}

TEST_F(EingabeTest, KeyNamesFromSystemKeyboard) {
  OPRIX::InputSystem* s = Starte();
  OPRIX::Keyboard* k = s->PrimaryKeyboard();
  ASSERT_NE(k, nullptr);
  quelle.tastenName = "\xC3\xBC";  // a printable key named by the layout, not ASCII
  // Printable keys take the layout's name, here one outside ASCII.
  EXPECT_EQ(k->ButtonLabel(17), "\xC3\xBC");
  quelle.tastenName = "\xF0\x9F\x98\x80";
  EXPECT_EQ(k->ButtonLabel(17), "\xF0\x9F\x98\x80");
  const std::pair<int, const char*> benannt[] = {
      {1, "Esc"}, {200, "Up Arrow"}, {156, "Num Enter"}, {211, "Delete"}, {83, "Num Del"}};
  for (const auto& [taste, name] : benannt) EXPECT_EQ(k->ButtonLabel(taste), name) << taste;
  quelle.tastenName = "";  // the layout names no printable key
  // These codes have fixed names; with the layout giving an empty name, other codes and codes
  // outside the table give an empty label.
  for (int ohneName : {17, 0, 84, 255, -1, 256}) EXPECT_EQ(k->ButtonLabel(ohneName), "") << ohneName;
}

namespace {

// Messages that reached the previous window procedure, in order.
std::vector<win32::UINT> weitergereicht;

// Installed as the window procedure before Starte, so the hook has one to pass messages to; it
// records each message and returns 7 so the test can tell it ran.
win32::LRESULT VorherigeProzedur(win32::HWND, win32::UINT nachricht, win32::WPARAM, win32::LPARAM) {
  weitergereicht.push_back(nachricht);
  return 7;
}

}  // namespace

TEST_F(EingabeTest, WindowHookReadsRawInputMessage) {
  weitergereicht.clear();
  const auto eigene = reinterpret_cast<win32::LONG_PTR>(&VorherigeProzedur);
  ASSERT_NE(win32::SetWindowLongPtrW(&fenster, win32::GWLP_WNDPROC, eigene), 0);
  Starte();
  const auto nachricht = [this](win32::UINT n) {
    return win32::CallWindowProcW(&OPRIX::WinInput::WindowHook, &fenster, n, 0, 0);
  };
  Druecke(GLFW_KEY_W, 'w');
  eingabe::Einreihen(MausPaket(99, 1));  // a device not in the tables
  // WM_INPUT is answered with 0 and reads the queued packets: the key with its character goes
  // through all slots, the unknown mouse is ignored.
  EXPECT_EQ(nachricht(win32::WM_INPUT), 0);
  EXPECT_EQ(handler.aufrufe, V({"1:17 down", "7:U+0077", "8:17 down"}));
  handler.aufrufe.clear();
  EXPECT_EQ(nachricht(win32::WM_INPUT), 0);
  EXPECT_EQ(nachricht(win32::WM_INPUT), 0);  // nothing left to read
  EXPECT_TRUE(handler.aufrufe.empty());
  EXPECT_TRUE(weitergereicht.empty());
  // A message other than WM_INPUT goes to the previous procedure and returns its result.
  EXPECT_EQ(nachricht(0x0100), 7);
  EXPECT_EQ(weitergereicht, std::vector<win32::UINT>({0x0100}));
  OPRIX::CloseInput();
  const auto zurueck = win32::SetWindowLongPtrW(&fenster, win32::GWLP_WNDPROC,
                                                reinterpret_cast<win32::LONG_PTR>(&win32::DefWindowProcW));
  // CloseInput must put back the procedure that was there before Starte.
  EXPECT_EQ(zurueck, eigene);
  EXPECT_FALSE(quelle.rueckrufeAn);
}
