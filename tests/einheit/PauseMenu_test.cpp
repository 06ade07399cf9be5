// The pause menu on the bridge's surface, driven as the main loop drives it: its page, the Esc
// rule, "Weiter" by Esc and by mouse, "Ende", the modal block, held Esc, a second click, and its
// lifetime against the game clock, the frame clock and the surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Abstand.h"
#include "BrueckenTest.h"
#include "Button.h"
#include "PauseMenu.h"
#include "Text.h"

using guihilfen::Mitte;
using Spiel::PauseMenu;

namespace {

// Collects every menu the Esc rule opens in `geoeffnet`, so a test can count them and check that a
// held or repeated Esc opens no second one; `escTastatur` decides whether the rule is given the
// keyboard at all.
class PauseMenuTest : public BrueckenTest {
 protected:
  void SetUp() override {
    BrueckenTest::SetUp();
    // The game clock on the fake counter; its first two ticks settle its step.
    spielUhr = std::make_unique<Zarvo_Timer>();
    spielUhr->Aktualisiere();
    spielUhr->Aktualisiere();
    // The main loop after the frame clock: the game flow ticks its clock, then the Esc rule.
    danach = [this] {
      spielUhr->Aktualisiere();
      // The rule returns the menu it opened or null; with `escTastatur` false it gets a null
      // keyboard, and the "no keyboard" case expects that to open nothing.
      if (PauseMenu* m = PauseMenu::OeffneBeiEsc(*spielUhr, escTastatur ? Tastatur() : nullptr, Oberflaeche())) geoeffnet.push_back(m);
    };
  }
  void TearDown() override {
    // Runs before the base teardown, so every menu on this clock is closed and the clock unpaused
    // while the surface still exists; this is the order of menus, clock, bridge that the lifetime
    // test also checks.
    PauseMenu::SchliesseAlle(*spielUhr);
    BrueckenTest::TearDown();
  }

  // Only compares pointer values and never dereferences `w`, so it can be asked about a menu that
  // has already been deleted.
  bool AufDerOberflaeche(const Gui::Basis* w) {
    const std::vector<Gui::Basis*>& k = Oberflaeche().Kinder();
    return std::find(k.begin(), k.end(), w) != k.end();
  }
  // A menu as the main loop makes it, laid out.
  PauseMenu* NeuesMenu() {
    // Constructing the menu already pauses the clock. The test keeps only a raw pointer and never
    // deletes it; the checks below expect the menu to leave the surface on its own.
    auto* m = new PauseMenu(*spielUhr);
    Oberflaeche().FuegeHinzu(m);
    // One frame, so the deferred layout is done before any hit test or cursor move aims at a
    // button.
    Frame();
    return m;
  }
  // Starts the bridge and opens a menu by Esc held over one poll.
  PauseMenu* OeffneMitEsc() {
    Starte();
    // Esc is pressed but not released here, so it stays held after this helper returns;
    // GehaltenesEscUndZweiterKlick relies on that.
    Im([] { Druecke(GLFW_KEY_ESCAPE); });
    Frame();
    EXPECT_EQ(geoeffnet.size(), 1u);
    // Returns null when nothing opened, so callers assert on it before use.
    return geoeffnet.empty() ? nullptr : geoeffnet[0];
  }
  // A reference `dynamic_cast` throws if child `i` is no button; index 2 is "Weiter" and index 3
  // is "Ende".
  static Gui::Button& Knopf(PauseMenu& m, size_t i) { return dynamic_cast<Gui::Button&>(*m.Kinder()[i]); }
  void BewegeZu(const Gui::Basis& w) {
    // Moves only the fake cursor; the surface sees the new position at the next frame's poll.
    const BVektor3<float> p = Mitte(w);
    quelle.cursorX = p.x;
    quelle.cursorY = p.y;
  }
  // The release is queued without running a frame, so it is delivered by the caller's next Frame.
  void Klicke() {
    Im([] { eingabe::Knopf(0, GLFW_PRESS); });
    Frame();
    Im([] { eingabe::Knopf(0, GLFW_RELEASE); });
  }

  std::unique_ptr<Zarvo_Timer> spielUhr;
  bool escTastatur = true;
  std::vector<PauseMenu*> geoeffnet;
};

// At 1280 x 720 the menu must be 640 x 360 at (320, 180), so each button must lie within x 320 to
// 960 and y 180 to 540.
TEST_F(PauseMenuTest, AufbauUndLayout) {
  struct Fall {
    uint32_t breite, hoehe;
    const char* stil;  // null: the shipped file
  } faelle[] = {{1280, 720, nullptr}, {640, 480, nullptr}, {1280, 720, "<gui/>"}, {640, 480, "<gui/>"}};
  for (const Fall& f : faelle) {
    SCOPED_TRACE(std::to_string(f.breite) + "x" + std::to_string(f.hoehe) + (f.stil ? f.stil : " shipped"));
    // The bridge is dropped first, then the screen is replaced; Starte builds the bridge again on
    // the new size.
    bruecke.reset();
    bildschirm.reset();
    bildschirm = std::make_unique<NullBildschirm>(f.breite, f.hoehe);
    if (f.stil) SchreibeStil(f.stil);
    Starte();
    const float w = float(f.breite), h = float(f.hoehe);

    auto* m = new PauseMenu(*spielUhr);
    EXPECT_TRUE(spielUhr->IstPausiert());
    EXPECT_EQ(m->GespeicherteGroesse(), (BVektor3<float>{w / 2, h / 2, 0}));
    EXPECT_EQ(m->Position(), (BVektor3<float>{w / 4, h / 4, 0}));
    EXPECT_TRUE(m->IstAutoGroesse() && m->IstAutoPosition());
    EXPECT_TRUE(m->IstModal());
    EXPECT_EQ(m->Wahl(), PauseMenu::WAHL_WEITER);
    ASSERT_EQ(m->Kinder().size(), 5u);
    EXPECT_NE(dynamic_cast<Gui::Abstand*>(m->Kinder()[0]), nullptr);
    auto* titel = dynamic_cast<Gui::Text*>(m->Kinder()[1]);
    ASSERT_NE(titel, nullptr);
    EXPECT_EQ(titel->text, "Pause");
    EXPECT_EQ(titel->Flag(), 0u);
    EXPECT_EQ(Knopf(*m, 2).beschriftung, "Weiter");
    EXPECT_EQ(Knopf(*m, 2).GibTaste(), Gui::Taste::ESCAPE);
    EXPECT_EQ(Knopf(*m, 3).beschriftung, "Ende");
    EXPECT_EQ(Knopf(*m, 3).GibTaste(), Gui::Taste::KEINE);
    EXPECT_EQ(Knopf(*m, 2).Bild().Atlas(), nullptr);
    EXPECT_NE(dynamic_cast<Gui::Abstand*>(m->Kinder()[4]), nullptr);

    Oberflaeche().FuegeHinzu(m);
    EXPECT_EQ(Oberflaeche().Kinder().back(), m);
    Frame();  // the deferred layout
    // Starting at −1 lets the first button's y (at least h/4) pass; each later button must then
    // lie strictly lower.
    float obenVorher = -1;
    for (size_t i : {2u, 3u}) {
      const Gui::Basis& b = *m->Kinder()[i];
      const BVektor3<float> p = b.AbsolutePosition();
      const BVektor3<float>& g = b.GespeicherteGroesse();
      // A centred button has its middle at w/2, for example at 640 on a 1280-wide screen.
      EXPECT_NEAR(p.x + g.x / 2, w / 2, 1e-3) << "button " << i << " centred";
      EXPECT_GT(p.y, obenVorher) << "in order";
      obenVorher = p.y;
      EXPECT_GE(p.x, w / 4);
      EXPECT_GE(p.y, h / 4);
      EXPECT_LE(p.x + g.x, w * 3 / 4);
      EXPECT_LE(p.y + g.y, h * 3 / 4);
    }
    // Unpauses the clock, so the next case's new menu pauses it afresh.
    PauseMenu::SchliesseAlle(*spielUhr);
    EXPECT_FALSE(spielUhr->IstPausiert());
  }
}

// The "held into the next frame" case shows that a menu opens only on the press, not for every
// frame in which Esc is down.
TEST_F(PauseMenuTest, EscRegel) {
  Starte();
  struct Fall {
    const char* name;
    bool pausiert;
    bool tastatur;
    std::vector<std::function<void()>> frames;  // the events of each frame's poll
    size_t menus;
  } faelle[] = {
      {"running, Esc held over a poll", false, true, {[] { Druecke(GLFW_KEY_ESCAPE); }}, 1},
      {"held into the next frame: still one", false, true, {[] { Druecke(GLFW_KEY_ESCAPE); }, [] {}, [] {}}, 1},
      {"clock paused", true, true, {[] { Druecke(GLFW_KEY_ESCAPE); }}, 0},
      {"no keyboard", false, false, {[] { Druecke(GLFW_KEY_ESCAPE); }}, 0},
      {"a tap within one poll", false, true, {[] {
                                                Druecke(GLFW_KEY_ESCAPE);
                                                Loese(GLFW_KEY_ESCAPE);
                                              }},
       1},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    geoeffnet.clear();
    escTastatur = f.tastatur;
    // A clock that is already paused makes the rule open nothing, even with Esc pressed.
    if (f.pausiert) spielUhr->Pausiere();
    for (const auto& ereignisse : f.frames) {
      Im(ereignisse);
      Frame();
    }
    ASSERT_EQ(geoeffnet.size(), f.menus);
    if (f.menus) {
      EXPECT_EQ(Oberflaeche().Kinder().back(), geoeffnet[0]) << "the surface's last child";
    }
    // Each case ends with no menu, a running clock and Esc released over one frame, so the next
    // case's press counts as a new one.
    PauseMenu::SchliesseAlle(*spielUhr);
    spielUhr->Fortsetzen();
    Im([] { Loese(GLFW_KEY_ESCAPE); });
    Frame();
  }
}

TEST_F(PauseMenuTest, WeiterDurchEsc) {
  PauseMenu* m = OeffneMitEsc();
  ASSERT_NE(m, nullptr);
  Im([] { Loese(GLFW_KEY_ESCAPE); });
  Frame();
  // Taken while the menu is open; the clock must not move from this value until the menu is gone.
  const TZeit uhrZeit = spielUhr->zeit;

  Im([] { Druecke(GLFW_KEY_ESCAPE); });
  Frame();  // the frame clock's first tick after the click
  EXPECT_FALSE(m->IstSichtbar()) << "hidden at once";
  // The clock is still paused in this frame, so the rule opens nothing.
  EXPECT_EQ(geoeffnet.size(), 1u) << "Esc in that frame opens nothing";
  Im([] { Loese(GLFW_KEY_ESCAPE); });
  for (int tick = 2; tick <= 6; ++tick) {
    Frame();
    ASSERT_TRUE(AufDerOberflaeche(m)) << "gone before 0.1 s, at tick " << tick;
    EXPECT_TRUE(spielUhr->IstPausiert());
    EXPECT_EQ(spielUhr->zeit, uhrZeit) << "the game clock stands while the menu exists";
  }
  Frame();  // tick 7: 0.109 s
  EXPECT_FALSE(AufDerOberflaeche(m));
  EXPECT_FALSE(spielUhr->IstPausiert());
  Frame();
  // The clock advances only in the frame after the menu's removal.
  EXPECT_GT(spielUhr->zeit, uhrZeit);
  EXPECT_EQ(geoeffnet.size(), 1u);
  EXPECT_FALSE(g_System.beenden);
}

// In the third case focus is already on "Weiter" when the move onto "Ende" and the press arrive in
// one poll, so the press still goes to "Weiter".
TEST_F(PauseMenuTest, WeiterUndEndeMitDerMaus) {
  Starte();
  struct Fall {
    const char* name;
    bool ende;         // aim at "Ende", else at "Weiter"
    bool imSelbenPoll;  // move and press in one poll, from "Weiter"
    uint32_t wahl;
  } faelle[] = {
      {"Weiter: move in one frame, press in a later one", false, false, PauseMenu::WAHL_WEITER},
      {"Ende: move in one frame, press in a later one", true, false, PauseMenu::WAHL_ENDE},
      {"over Weiter, a move onto Ende and a press in one poll choose Weiter", true, true, PauseMenu::WAHL_WEITER},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    // An "Ende" case sets the quit flag, so each case starts with it cleared.
    g_System.beenden = false;
    PauseMenu* m = NeuesMenu();
    Gui::Button& ziel = Knopf(*m, f.ende ? 3 : 2);
    if (f.imSelbenPoll) {
      BewegeZu(Knopf(*m, 2));
      Frame();
      ASSERT_EQ(Oberflaeche().Fokus(), &Knopf(*m, 2));
      BewegeZu(ziel);
      Klicke();
    } else {
      BewegeZu(ziel);
      Frame();
      ASSERT_EQ(Oberflaeche().Fokus(), &ziel);
      Klicke();
    }
    EXPECT_FALSE(m->IstSichtbar());
    EXPECT_EQ(m->Wahl(), f.wahl);
    // The menu is still there after six frames (the click frame plus five) and is gone after the
    // seventh, just past 0.1 s.
    Frames(5);
    ASSERT_TRUE(AufDerOberflaeche(m));
    EXPECT_FALSE(g_System.beenden) << "the quit flag waits for the deletion";
    Frame();
    EXPECT_FALSE(AufDerOberflaeche(m));
    EXPECT_EQ(g_System.beenden, f.wahl == PauseMenu::WAHL_ENDE);
    EXPECT_EQ(spielUhr->IstPausiert(), f.wahl == PauseMenu::WAHL_ENDE) << "Ende leaves the game clock paused";
    // "Ende" leaves the clock paused, so it is resumed here. The cursor is then moved off the
    // buttons, so the next menu does not start with one focused.
    spielUhr->Fortsetzen();
    quelle.cursorX = quelle.cursorY = 5;
    Frame();
  }
}

// The button's key 17 must fire when GLFW_KEY_W is pressed; the first tap checks that before any
// menu exists.
TEST_F(PauseMenuTest, ModalBisZumLoeschen) {
  Starte();
  int vorwaerts = 0;
  auto* w = new Gui::Button("W");
  w->SetPosition({10, 10, 0}, false);
  w->SetGroesse({100, 30, 0}, false);
  w->SetTaste(17);
  w->beiKlick = [&] { ++vorwaerts; };
  Oberflaeche().FuegeHinzu(w);
  auto tippeW = [&] {
    Im([] { Druecke(GLFW_KEY_W); });
    Frame();
    Im([] { Loese(GLFW_KEY_W); });
    Frame();
  };
  tippeW();
  ASSERT_EQ(vorwaerts, 1);

  PauseMenu* m = NeuesMenu();
  tippeW();
  EXPECT_EQ(vorwaerts, 1) << "the menu blocks hotkeys below it";
  // While the menu exists, a hit at the button's centre finds nothing, even though the menu covers
  // only the middle of the screen.
  EXPECT_EQ(Oberflaeche().TrefferTest(Mitte(*w)), nullptr);
  m->WeiterGeklickt();
  tippeW();
  EXPECT_EQ(vorwaerts, 2) << "the hidden menu no longer blocks hotkeys";
  // Once the menu is hidden, hotkeys pass through again, but hits stay blocked until the menu is
  // deleted.
  EXPECT_EQ(Oberflaeche().TrefferTest(Mitte(*w)), nullptr) << "hits outside stay blocked until the deletion";
  Frames(5);
  ASSERT_FALSE(AufDerOberflaeche(m));
  EXPECT_EQ(Oberflaeche().TrefferTest(Mitte(*w)), w);
}

// Esc is still held from opening the menu, so the "Weiter" button's Esc key repeats; the loop
// allows about one second for the repeat and the removal.
TEST_F(PauseMenuTest, GehaltenesEscUndZweiterKlick) {
  PauseMenu* m = OeffneMitEsc();
  ASSERT_NE(m, nullptr);
  float versteckt = -1, geloescht = -1;
  for (int frame = 1; frame <= 63; ++frame) {
    Frame();
    const float t = float(frame) * FRAME_SEKUNDEN;
    if (versteckt < 0 && !m->IstSichtbar()) versteckt = t;
    if (geloescht < 0 && !AufDerOberflaeche(m)) geloescht = t;
    if (geloescht >= 0) break;
  }
  EXPECT_GE(versteckt, 0.7f) << "the first repeat chooses Weiter";
  EXPECT_LT(versteckt, 0.7f + FRAME_SEKUNDEN);
  EXPECT_NEAR(geloescht - versteckt, 0.1f, FRAME_SEKUNDEN);
  // Esc is still held after the removal; because the rule reacts only to a press, nothing opens
  // again.
  Frames(10);
  EXPECT_EQ(geoeffnet.size(), 1u) << "still held: nothing opens again";
  EXPECT_FALSE(spielUhr->IstPausiert());
  Im([] { Loese(GLFW_KEY_ESCAPE); });
  Frame();

  // A second click while the deletion is pending does nothing.
  m = NeuesMenu();
  m->WeiterGeklickt();
  // The first click scheduled one frame-clock timer; later clicks on either button must add none
  // and must not change the choice.
  const size_t timer = g_Zeit.AnzahlTimer();
  m->WeiterGeklickt();
  EXPECT_EQ(g_Zeit.AnzahlTimer(), timer);
  m->EndeGeklickt();
  EXPECT_EQ(g_Zeit.AnzahlTimer(), timer);
  EXPECT_EQ(m->Wahl(), PauseMenu::WAHL_WEITER);
  Frames(7);
  EXPECT_FALSE(AufDerOberflaeche(m));
  EXPECT_FALSE(g_System.beenden);
  EXPECT_FALSE(spielUhr->IstPausiert());
}

// Every menu dies once, and never after its game clock: the cases run under ASan.
TEST_F(PauseMenuTest, LebensdauerGegenUhrUndOberflaeche) {
  // Each case starts a fresh bridge and must leave the frame clock with as many timers as before.
  struct Fall {
    const char* name;
    std::function<void()> ablauf;
  } faelle[] = {
      {"SchliesseAlle with the menu shown", [this] {
         PauseMenu* m = NeuesMenu();
         PauseMenu::SchliesseAlle(*spielUhr);
         EXPECT_FALSE(AufDerOberflaeche(m));
         EXPECT_FALSE(spielUhr->IstPausiert());
       }},
      {"SchliesseAlle with Ende pending", [this] {
         // Closing with "Ende" pending sets the quit flag at once; the step afterwards checks that
         // no timer still reaches the deleted menu.
         NeuesMenu()->EndeGeklickt();
         PauseMenu::SchliesseAlle(*spielUhr);
         EXPECT_TRUE(g_System.beenden);
         guihilfen::Schritt(1);
       }},
      {"a menu on another clock stays", [this] {
         // A local clock: its menu must be closed by SchliesseAlle(andere) before `andere` leaves
         // scope, and SchliesseAlle on the game clock must leave that menu alone.
         Zarvo_Timer andere;
         auto* fremd = new PauseMenu(andere);
         Oberflaeche().FuegeHinzu(fremd);
         PauseMenu* eigen = NeuesMenu();
         PauseMenu::SchliesseAlle(*spielUhr);
         EXPECT_FALSE(AufDerOberflaeche(eigen));
         EXPECT_TRUE(AufDerOberflaeche(fremd));
         EXPECT_TRUE(andere.IstPausiert());
         PauseMenu::SchliesseAlle(andere);
         EXPECT_FALSE(AufDerOberflaeche(fremd));
         EXPECT_FALSE(andere.IstPausiert());
       }},
      {"the shutdown order: menus, clock, bridge", [this] {
         // Closes both menus, one shown and one with Weiter pending, then drops the clock and the
         // bridge, and steps the frame clock once more.
         auto uhr = std::make_unique<Zarvo_Timer>();
         Oberflaeche().FuegeHinzu(new PauseMenu(*uhr));
         auto* wartend = new PauseMenu(*uhr);
         Oberflaeche().FuegeHinzu(wartend);
         wartend->WeiterGeklickt();
         PauseMenu::SchliesseAlle(*uhr);
         uhr.reset();
         bruecke.reset();
         guihilfen::Schritt(1);
       }},
      {"the bridge deleted with a Weiter task pending", [this] {
         // Deleting the bridge with a Weiter task pending must still unpause the game clock.
         NeuesMenu()->WeiterGeklickt();
         bruecke.reset();
         EXPECT_FALSE(spielUhr->IstPausiert());
         guihilfen::Schritt(1);
       }},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    g_System.beenden = false;
    Starte();
    const size_t timer = g_Zeit.AnzahlTimer();
    f.ablauf();
    // Skipped when the case has already deleted the bridge.
    if (bruecke) guihilfen::EinTick();  // the surface's re-layout after the removal
    EXPECT_EQ(g_Zeit.AnzahlTimer(), timer) << "the frame clock back to its earlier timers";
    // Resets the bridge and resumes the clock, so the next case's Starte begins from a known
    // state.
    bruecke.reset();
    spielUhr->Fortsetzen();
  }
}

}  // namespace
