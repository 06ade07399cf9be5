// The application headless: a real Spiel::Anwendung on the recording device over the scripted
// window system, the scripted input back end, the fixed frame clock of 64 frames per second and
// OpenAL Soft's null output, with a temporary application folder whose "Daten" links the built
// files and holds its own copy of the shipped level.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <GLFW/glfw3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <memory>
#include <sstream>
#include <thread>
#include <chrono>
#include <string>
#include <vector>

#include "Anwendung.h"
#include "ProgrammOrdner.h"
#include "Buttons.h"
#include "Dauerhaft.h"
#include "EigenerOrdner.h"
#include "Einstieg.h"
#include "Editor.h"
#include "FensterAttrappe.h"
#include "FilterEffekt.h"
#include "GuiAufzeichner.h"
#include "Hauptschleife.h"
#include "Kartenbeschreibung.h"
#include "ObjektArgMenu.h"
#include "Kamera.h"
#include "Raster.h"
#include "SzenenDatei.h"
#include "TSpeicher.h"
#include "Oberflaeche.h"
#include "Oprix.h"
#include "PauseMenu.h"
#include "Plattform/d3d9/d3d9.h"
#include "Plattform/d3d9/null/NullGeraet.h"
#include "Plattform/d3d9/null/NullObjekte.h"
#include "Plattform/eingabe/Aufnahme.h"
#include "Plattform/system/Zaehler.h"
#include "Zarvo_Timer.h"
#include "Ressourcen.h"
#include "SkriptQuelle.h"
#include "SpielAblauf.h"
#include "WeltRenderer.h"
#include "Zarvo_AudioInstanz.h"
#include "Zarvo_Font3D.h"
#include "Zarvo_SpriteAtlas.h"
#include "Zarvo_VertexBuffer.h"
#include "Zarvo_KonsoleStandardAnzeige.h"
#include "Zarvo_Parallel.h"
#include "Zarvo_Screen3D.h"
#include "Zarvo_Start.h"
#include "Zarvo_ZeichenKontext.h"
#include "Zustandsbericht.h"

namespace {

namespace fs = std::filesystem;
using Modus = Spiel::Hauptschleife::Modus;

using programm_ordner::Inode;
using programm_ordner::LiesDatei;

// The recording device's copy of the atlas batch's instance buffer, or null before its first draw.
const d3d9::null::VertexPuffer* InstanzPuffer(const Zarvo_SpriteAtlas& atlas) {
  // Both the batch's buffer wrapper and the device buffer inside it may be missing before the
  // first draw. The cast relies on SetUp having chosen the null back end, whose buffers are
  // recording VertexPuffer objects.
  const Zarvo_VertexBuffer* puffer = atlas.Stapel().InstanzBuffer();
  return puffer && puffer->buffer ? static_cast<const d3d9::null::VertexPuffer*>(puffer->buffer) : nullptr;
}
// The first `anzahl` sprite instances the atlas's batch wrote to the recording device last.
std::vector<Zarvo_SpriteInstanz> GeschriebeneSprites(const Zarvo_SpriteAtlas& atlas, size_t anzahl) {
  const d3d9::null::VertexPuffer* puffer = InstanzPuffer(atlas);
  // Asks for `anzahl` whole instances from the start of the recorded bytes. For example, 3 sprites
  // need 3 * sizeof(Zarvo_SpriteInstanz) bytes. If fewer bytes were written, the result is empty,
  // so a caller's .at(0) throws rather than reading past the end.
  if (!puffer || puffer->bytes.size() < anzahl * sizeof(Zarvo_SpriteInstanz)) return {};
  std::vector<Zarvo_SpriteInstanz> sprites(anzahl);
  // The recording keeps raw bytes, so the instances are copied out rather than reinterpreted in
  // place.
  std::memcpy(sprites.data(), puffer->bytes.data(), anzahl * sizeof(Zarvo_SpriteInstanz));
  return sprites;
}
// How often the atlas's batch has written its instances.
int GeschriebeneSperren(const Zarvo_SpriteAtlas& atlas) {
  const d3d9::null::VertexPuffer* puffer = InstanzPuffer(atlas);
  // A buffer that was never drawn counts as zero writes, so a before/after comparison also works
  // across the first frame.
  return puffer ? puffer->sperren : 0;
}

// Each test gets fresh application and user folders and a 1280 x 720 windowed screen without
// vsync. It runs on the null device with a counter that moves only when a frame is presented, so
// frame times are exact.
class AnwendungRahmen : public ::testing::Test {
 protected:
  // 15,625,000 ticks times 64 frames is 1,000,000,000 ticks, one second of counter time.
  static constexpr int64_t BILD_TICKS = 15'625'000;  // 1/64 s
  // Shared by every test in the process and only ever raised, so it carries the last test's end
  // time into the next SetUp.
  static inline int64_t zeit = 0;
  // A test may raise it before Starte; for example, 250,000,000 gives 4 frames a second. SetUp
  // puts it back to 1/64 s.
  static inline int64_t bildTicks = BILD_TICKS;  // the time each present adds

  void SetUp() override {
    // The two folder globals are saved here and given back in TearDown, so later tests see the
    // values from before this fixture.
    vorher = {g_System.anwendungsVerzeichnis, g_System.benutzerDaten};
    g_System.anwendungsVerzeichnis = anwendungsOrdner.Pfad();
    g_System.benutzerDaten = benutzerOrdner.Pfad();
    g_System.beenden = false;
    // The screen settings are fixed before the application reads them: 1280 x 720, windowed, no
    // vsync, cursor later placed at the centre.
    g_DisplayBreite.intWert = 1280;
    g_DisplayHoehe.intWert = 720;
    g_Vollbild.boolWert = false;
    g_VSync.boolWert = false;
    const fs::path daten = anwendungsOrdner / "Daten";
    fs::create_directory(daten);
    // The built data files are linked in, while the level is a separate copy. Saves therefore
    // replace only the copy, and inode comparisons of szene.dat see only this test's writes.
    VerlinkeGebauteDaten(MORVELUNT_DATEN_ZIEL, daten);
    fs::copy_file(MORVELUNT_MITGELIEFERTE_SZENE, SzenenPfad());
    d3d9::WaehleNullBackend({});
    // The scripted window stands in for the real window system until TearDown removes it.
    Zarvo_Screen3D::SetzeFenstersystem(&fenster);
    // 1/64 s per present, from the real counter on and never below an earlier test's end, so
    // that the process-wide frame clock never steps backward.
    zeit = std::max(zeit, LiesZaehler());
    // Everything that reads the counter sees `zeit`, so time stands still within a frame and moves
    // only in the present hook below.
    win32::SetzeZaehlerQuelle([] { return zeit; });
    bildTicks = BILD_TICKS;
    // Each present adds one frame's ticks. Frame-count limits in the tests (0.1 s delays, fade
    // lengths) therefore come out the same on every run.
    d3d9::SetzePresentHaken([] { zeit += bildTicks; });
    // (640, 360) is the middle of the 1280 x 720 screen.
    quelle.cursorX = 640;
    quelle.cursorY = 360;
  }

  void TearDown() override {
    // The application ends first, while the null back end, the counter and the window hooks it was
    // built on are still in place; only then are they taken away.
    Beende();
    d3d9::SetzePresentHaken(nullptr);
    win32::SetzeZaehlerQuelle(nullptr);
    Zarvo_Screen3D::SetzeFenstersystem(nullptr);
    d3d9::WaehleGl33Backend();
    // Some tests replace the device-loss wait with a recorder, and this gives back a real sleep
    // for the tests after them.
    Zarvo_ZeichenKontextImplDX9::warte = [](uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    g_System.anwendungsVerzeichnis = vorher.first;
    g_System.benutzerDaten = vorher.second;
    g_System.beenden = false;
    // Closing the log lets the next test's Starte open a new file in its own user folder.
    if (g_Log.IstAktiv()) g_Log.Schliesse();
  }

  // An open 8 x 4 x 8 room in place of the shipped level: few patches, built in a few frames.
  void SchreibeKleinenRaum() {
    Karte karte;
    // Builds an 8 x 4 x 8 map with a floor of Fels across x and z from 0 to 7 and one start point
    // object. The build counts as passed only when Baue returns false. The ASSERT ends this helper
    // early, so callers see a fatal failure rather than a missing level.
    ASSERT_FALSE(Kartenbeschreibung::Baue("groesse 8 4 8\nquader 0 0 0 7 0 7 Fels\nobjekt Startpunkt 2.5 1.0 2.5 | 2\n", karte));
    // Overwrites the copied shipped level, so the application loads the small room instead.
    ASSERT_TRUE(Spiel::SzenenDatei::Speichere(SzenenPfad(), karte));
  }
  fs::path SzenenPfad() const { return anwendungsOrdner / "Daten" / "szene.dat"; }
  fs::path LogPfad() const { return benutzerOrdner / "spiel.log"; }

  // The application and its loop's set-up, with the log into the user folder.
  void Starte() {
    // The log is opened before the application is built, so the start-up lines that the order test
    // checks land in the file.
    g_Log.Starte(benutzerOrdner.Pfad(), "spiel.log");
    app = std::make_unique<Spiel::Anwendung>();
    // Construction brings up the screen and core, and Aufbau then sets up the loop. Beende undoes
    // these in the opposite order.
    L().Aufbau();
  }
  // The loop's shutdown and the application's end, as Ausfuehren and the entry end them.
  void Beende() {
    // Without an application this does nothing, so TearDown may call it after a test has already
    // ended the run.
    if (!app) return;
    L().Abbau();
    app.reset();
  }
  Spiel::Hauptschleife& L() { return app->Schleife(); }
  Spiel::SpielAblauf& S() { return *L().GibSpiel(); }

  // One frame is one loop pass, and its present advances the clock by bildTicks.
  void Bild() { L().Bild(); }
  void Bilder(int n) {
    for (int i = 0; i < n; ++i) Bild();
  }
  template <class F>
  int BilderBis(F&& fertig, int grenze = 64 * 10) {
    for (int i = 1; i <= grenze; ++i) {
      Bild();
      if (fertig()) return i;
    }
    return -1;
  }
  void Druecke(int taste) {
    // The key event is queued in the scripted source and reaches the game during the next frame,
    // not at this call.
    quelle.Im([taste] { eingabe::Taste(taste, 0, GLFW_PRESS); });
  }
  void Loese(int taste) {
    quelle.Im([taste] { eingabe::Taste(taste, 0, GLFW_RELEASE); });
  }
  // Down in one frame, up in the next.
  void Tippe(int taste) {
    Druecke(taste);
    Bild();
    Loese(taste);
    Bild();
  }

  // The text up to and including "): " is cut from each line. For example, "a (b): Text" becomes
  // "Text", so tests can match messages and the '!' error mark at the start. Lines without that
  // marker stay whole.
  std::vector<std::string> LogZeilen() const {
    std::vector<std::string> zeilen;
    std::istringstream ein(LiesDatei(LogPfad()));
    for (std::string zeile; std::getline(ein, zeile);) {
      const size_t praefix = zeile.find("): ");
      zeilen.push_back(praefix == std::string::npos ? zeile : zeile.substr(praefix + 3));
    }
    return zeilen;
  }
  size_t ZeilenMit(const std::string& teil) const {
    size_t n = 0;
    // Counts lines, not occurrences: a line containing `teil` twice still adds one.
    for (const std::string& z : LogZeilen()) n += z.find(teil) != std::string::npos;
    return n;
  }
  size_t FehlerZeilen() const {
    size_t n = 0;
    // After the prefix is cut, an error line is one whose message starts with '!'.
    for (const std::string& z : LogZeilen()) n += !z.empty() && z[0] == '!';
    return n;
  }
  // The index of the first log line containing `teil`, or -1.
  int Stelle(const std::string& teil) const {
    const std::vector<std::string> zeilen = LogZeilen();
    for (size_t i = 0; i < zeilen.size(); ++i)
      if (zeilen[i].find(teil) != std::string::npos) return int(i);
    return -1;
  }

  // Points into the post filter's parameter list, so the pointer is only good until that list
  // changes; null when no parameter has this name.
  const FilterSatz::Parameter* Parameter(const char* name) {
    for (const FilterSatz::Parameter& p : L().GibNachFilter()->parameter)
      if (p.name == name) return &p;
    return nullptr;
  }
  bool PauseFilterAktiv() {
    const auto& effekte = L().GibNachFilter()->effekte;
    const auto stelle = effekte.find(Spiel::Hauptschleife::PAUSE_ID);
    // An entry under PAUSE_ID counts only if it holds an effect and that effect is named "pause";
    // an empty slot or another effect does not.
    return stelle != effekte.end() && stelle->second && stelle->second->name == "pause";
  }
  // The window resized to 800 x 600 from outside; the frames that take the change in.
  void VerkleinereFenster() {
    // The scripted window hands out the queued size on a later poll, and three frames give the
    // loop time to take it in. The ASSERT is fatal only inside this helper, so callers check
    // HasFatalFailure.
    fenster.wartendeGroessen.emplace_back(800, 600);
    Bilder(3);
    ASSERT_EQ(Zarvo_Screen3D::Zustand().breite, 800u);
  }
  // The surface drawn through a recording renderer: every widget is drawn in the clip of the
  // whole 800 x 600 screen and lies inside it.
  void PruefeAllesImKleinenFenster() {
    Gui::Oberflaeche& oberflaeche = *L().GibBruecke()->GibOberflaeche();
    GuiAufzeichner aufzeichner;
    // The whole surface is drawn into a recorder rather than the device, so each call's widget and
    // clip can be examined.
    Gui::ZeichneOberflaeche(oberflaeche, aufzeichner);
    size_t gezeichnet = 0;
    for (const GuiAufzeichner::Aufruf& a : aufzeichner.aufrufe) {
      // Calls with no widget and the surface itself are skipped; only its descendants are checked
      // against the screen.
      if (!a.komponente || a.komponente == &oberflaeche) continue;
      ++gezeichnet;
      EXPECT_EQ(a.clipGroesse, (BVektor3<float>{800, 600, 0}));
      const BVektor3<float> p = a.komponente->AbsolutePosition(), g = a.komponente->GespeicherteGroesse();
      EXPECT_TRUE(p.x >= 0 && p.y >= 0 && p.x + g.x <= 800 && p.y + g.y <= 600)
          << GuiAufzeichner::Name(*a.komponente) << " at " << p.x << ", " << p.y << " size " << g.x << " x " << g.y;
    }
    // Guards against an empty recording, which would let the loop above pass with no checks at
    // all.
    EXPECT_GT(gezeichnet, 0u);
  }
  Spiel::PauseMenu* Menu() {
    // Only the surface's direct children are searched, which is where the pause menu is expected.
    for (Gui::Basis* kind : L().GibBruecke()->GibOberflaeche()->Kinder())
      if (auto* menu = dynamic_cast<Spiel::PauseMenu*>(kind)) return menu;
    return nullptr;
  }

  // Both folders exist as members before SetUp runs, which is why SetUp can point the globals at
  // their paths.
  EigenerOrdner anwendungsOrdner, benutzerOrdner;
  FensterAttrappe fenster;
  SkriptQuelle quelle;
  std::unique_ptr<Spiel::Anwendung> app;

 private:
  // The folder globals from before the test, given back in TearDown.
  std::pair<fs::path, fs::path> vorher;
};

// ---- order ----

TEST_F(AnwendungRahmen, AufUndAbbauInDerReihenfolge) {
  // Three frames bring up the whole run before it is ended, so the log holds both the start and
  // the shutdown lines.
  Starte();
  Bilder(3);
  Beende();
  // Each position is the first matching log line, or -1 if none, so one missing step breaks the
  // ordering checks below.
  const int eingabe = Stelle("Creating Input"), oprix = Stelle("Input says: OPRIX instance created."),
            audio = Stelle("Audio wird initialisiert."), herunter = Stelle("Input says: OPRIX instance going down."),
            alloks = Stelle("Am Ende waren es ");
  ASSERT_GE(eingabe, 0);
  EXPECT_LT(eingabe, oprix);
  EXPECT_LT(oprix, audio);
  EXPECT_LT(audio, herunter);
  EXPECT_LT(herunter, alloks);
  // The core's closing count must be the very last line of the log.
  EXPECT_EQ(alloks, int(LogZeilen().size()) - 1) << "the core's line comes last";
  EXPECT_EQ(ZeilenMit("noch belegt"), 0u);
  // After shutdown, every global the run set up is gone again, so a later start begins from
  // nothing.
  EXPECT_FALSE(Zarvo_Screen3D::IstInitialisiert());
  EXPECT_EQ(OPRIX::gInputSystem, nullptr);
  EXPECT_EQ(g_Parallel, nullptr);
  EXPECT_EQ(Spiel::Ressourcen::Atlas(), nullptr);
  EXPECT_EQ(Zarvo_Screen3D::fokusHaken, nullptr);
}

TEST_F(AnwendungRahmen, BildschirmFlags) {
  struct Fall {
    bool vollbild, vsync;
    uint64_t flags;
  };
  // The expected values fit a base of 2, plus 1 for fullscreen and plus 8 for vsync: 2, 3, 10, 11.
  for (const Fall& fall : {Fall{false, false, 2}, Fall{true, false, 3}, Fall{false, true, 10}, Fall{true, true, 11}}) {
    // The settings are set as well as passed, because the constructor reads the globals to open
    // the screen that the next checks inspect.
    g_Vollbild.boolWert = fall.vollbild;
    g_VSync.boolWert = fall.vsync;
    EXPECT_EQ(Spiel::Anwendung::BildschirmFlags(fall.vollbild, fall.vsync), fall.flags);
    // Construction alone, without Aufbau, is enough to open the screen with these flags and set
    // the window's fullscreen state.
    app = std::make_unique<Spiel::Anwendung>();
    EXPECT_EQ(Zarvo_Screen3D::Zustand().flags, fall.flags) << fall.vollbild << fall.vsync;
    EXPECT_EQ(fenster.vollbild, fall.vollbild);
    app.reset();
  }
}

// ---- start failures through the program entry ----

TEST_F(AnwendungRahmen, StartFehlerBauenAllesAbUndEinZweiterStartGelingt) {
  struct Fall {
    const char* name;
    std::function<void()> stoere;
    std::function<void()> heile;
    const char* meldung;
  };
  const fs::path daten = anwendungsOrdner / "Daten";
  // Each call returns a step that captures the file name by value and `daten` by reference;
  // `daten` lives as long as the cases do.
  const auto entferne = [&](const char* datei) { return [&, datei] { fs::remove(daten / datei); }; };
  const auto verlinke = [&](const char* datei) {
    // Healing restores the link to the built file that SetUp created.
    return [&, datei] { fs::create_symlink(fs::path(MORVELUNT_DATEN_ZIEL) / datei, daten / datei); };
  };
  const std::vector<Fall> faelle = {
      {"Fenster verweigert", [&] { fenster.erzeugungScheitert = true; }, [&] { fenster.erzeugungScheitert = false; },
       "Screen initialisation failed."},
      {"RegisterRawInputDevices", [&] { quelle.fehler.insert({eingabe::Aufruf::RegisterRawInputDevices, -1}); },
       [&] { quelle.fehler.clear(); }, "Failed to initialize input system"},
      {"grafik.png fehlt", entferne("grafik.png"), verlinke("grafik.png"), "grafik.png"},
      {"calibrib.ttf fehlt", entferne("calibrib.ttf"), verlinke("calibrib.ttf"), "calibrib.ttf"},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    // The settings file is removed so the check below shows that even a failed start writes it.
    fs::remove(benutzerOrdner / "spiel.cfg");
    fall.stoere();
    // With `beenden` already set, a start that succeeds leaves the loop at once and Einstieg
    // returns 0 without running frames.
    g_System.beenden = true;  // a start that succeeds ends at once
    // A failed start returns -1 and logs exactly one exception line naming the cause.
    EXPECT_EQ(Spiel::Einstieg(Spiel::LaufVon<Spiel::Anwendung>()), -1);
    EXPECT_EQ(ZeilenMit("Exception thrown: "), 1u);
    EXPECT_GE(ZeilenMit(fall.meldung), 1u) << LiesDatei(LogPfad());
    EXPECT_TRUE(fs::exists(benutzerOrdner / "spiel.cfg"));
    // The failed start must leave no screen, input system, parallel worker, atlas or focus hook
    // behind. Otherwise the second start in the same process could not succeed.
    EXPECT_FALSE(Zarvo_Screen3D::IstInitialisiert());
    EXPECT_EQ(OPRIX::gInputSystem, nullptr);
    EXPECT_EQ(g_Parallel, nullptr);
    EXPECT_EQ(Spiel::Ressourcen::Atlas(), nullptr);
    EXPECT_EQ(Zarvo_Screen3D::fokusHaken, nullptr);
    fall.heile();
    // Once the cause is healed, a start in the same process succeeds and logs no exception.
    EXPECT_EQ(Spiel::Einstieg(Spiel::LaufVon<Spiel::Anwendung>()), 0) << LiesDatei(LogPfad());
    EXPECT_EQ(ZeilenMit("Exception thrown: "), 0u);
  }
}

TEST_F(AnwendungRahmen, OhneBitmapSchriftLaeuftEs) {
  // Only the bitmap font description is removed; the game still reaches its play mode.
  fs::remove(anwendungsOrdner / "Daten" / "calibrib.fnt");
  Starte();
  Bilder(3);
  EXPECT_EQ(L().GibModus(), Modus::SPIEL);
}

// ---- keys ----

TEST_F(AnwendungRahmen, F4ZweimalSpeichertEinmal) {
  Starte();
  Bilder(2);
  // The bytes and the inode are captured before the first F4, so later checks can tell a rewrite
  // apart from no write.
  const std::string vorher = LiesDatei(SzenenPfad());
  const ino_t inode = Inode(SzenenPfad());
  Tippe(GLFW_KEY_F4);
  EXPECT_EQ(L().GibModus(), Modus::EDITOR);
  EXPECT_NE(L().GibEditor(), nullptr);
  // A save shows as a new inode at the level's path, even when the bytes stay the same.
  EXPECT_EQ(Inode(SzenenPfad()), inode) << "leaving the game saves nothing";
  Tippe(GLFW_KEY_F4);
  EXPECT_EQ(L().GibModus(), Modus::SPIEL);
  EXPECT_EQ(L().GibEditor(), nullptr);
  EXPECT_NE(Inode(SzenenPfad()), inode) << "leaving the editor saves";
  // Nothing was edited, so the saved level matches the loaded one byte for byte.
  EXPECT_EQ(LiesDatei(SzenenPfad()), vorher);
  const ino_t gespeichert = Inode(SzenenPfad());
  // Further frames in play mode must not save again.
  Bilder(3);
  EXPECT_EQ(Inode(SzenenPfad()), gespeichert);
}

// F4 in the editor while the level cannot be saved: the editor stays open, its header lines say
// so and where the copy of the map went, and the copy holds the edited map; once the cause is gone,
// F4 saves the edit and leaves.
TEST_F(AnwendungRahmen, F4MitGescheitertemSpeichernBleibtImEditor) {
  Starte();
  Bilder(2);
  Tippe(GLFW_KEY_F4);
  ASSERT_EQ(L().GibModus(), Modus::EDITOR);
  Spiel::Editor& editor = *L().GibEditor();
  const std::string vorher = LiesDatei(SzenenPfad());
  g_Parallel->MachSofort([&] {
    // Toggles cell (1, 1, 1) between Fels and Mauer, so the edit always changes the map whatever
    // the level held there.
    const uint32_t typ = editor.GibSzene().karte.ZelleBei(1, 1, 1).typ == Karte::Fels ? Karte::Mauer : Karte::Fels;
    // The state is saved before the block is set, matching the order the editor's own edits use.
    editor.SichereZustand();
    editor.SetzeBlock({1, 1, 1}, typ);
  });
  TSpeicher karte;
  // The expected bytes are the edited map written the way the save would write it.
  Spiel::SzenenDatei::Schreibe(karte, editor.GibSzene().karte);
  const std::string bytes(reinterpret_cast<const char*>(karte.Daten()), karte.Groesse());
  ASSERT_NE(bytes, vorher);

  // The fixed side name makes the save's temporary file "szene.dat.neu-fest", so the directory
  // created below stands exactly in its way.
  std::optional<dauerhaft::FesterNebenname> fest(std::in_place, "fest");
  const fs::path sperre = anwendungsOrdner / "Daten" / "szene.dat.neu-fest";  // in the way of the save
  fs::create_directory(sperre);
  Tippe(GLFW_KEY_F4);
  ASSERT_EQ(L().GibModus(), Modus::EDITOR);
  ASSERT_EQ(L().GibEditor(), &editor);
  // When the save fails, the map is written to this copy in the user folder instead, and the level
  // file keeps its old bytes.
  const fs::path kopie = benutzerOrdner / "szene.dat.gerettet";
  EXPECT_EQ(LiesDatei(kopie), bytes);
  EXPECT_EQ(LiesDatei(SzenenPfad()), vorher);
  const auto zeigt = [&](const std::string& text) {
    return std::any_of(editor.GibTexte().begin(), editor.GibTexte().end(), [&](const auto& t) { return t.text == text; });
  };
  EXPECT_TRUE(zeigt("Fehler: szene.dat nicht gespeichert - Platz schaffen, dann F4"));
  EXPECT_TRUE(zeigt("Kopie der Karte: " + kopie.string()));
  EXPECT_EQ(ZeilenMit("!Spiel::Editor: '" + SzenenPfad().string() + "' konnte nicht gespeichert werden; die Karte liegt in '" +
                      kopie.string() + "'."),
            1u);

  // The fixed name is released and the blocker removed, so the next F4 can save and leave the
  // editor.
  fest.reset();
  fs::remove(sperre);
  Tippe(GLFW_KEY_F4);
  EXPECT_EQ(L().GibModus(), Modus::SPIEL);
  EXPECT_EQ(LiesDatei(SzenenPfad()), bytes);
}

// Every game flow loads the music and frees it when it ends: game -> editor -> game round trips
// leave as many samples loaded as the first game flow had, and each new game plays its music.
TEST_F(AnwendungRahmen, F4RundenLassenKeineMusikZurueck) {
  SchreibeKleinenRaum();
  Starte();
  Bilder(2);
  ASSERT_NE(S().GibMusikId(), Spiel::SpielAblauf::KEINE_MUSIK);
  // This count, taken in the first game flow, includes that flow's music.
  const uint64_t samples = g_Audio.AnzahlSamples();
  for (int runde = 1; runde <= 3; ++runde) {
    SCOPED_TRACE(runde);
    Tippe(GLFW_KEY_F4);
    ASSERT_EQ(L().GibModus(), Modus::EDITOR);
    // In the editor there is one sample fewer than in play: the music left with the game flow.
    EXPECT_EQ(g_Audio.AnzahlSamples(), samples - 1) << "the game flow took its music along";
    Tippe(GLFW_KEY_F4);
    ASSERT_EQ(L().GibModus(), Modus::SPIEL);
    // Each return to play loads exactly one music sample again, so three rounds leave the count
    // where it started.
    EXPECT_EQ(g_Audio.AnzahlSamples(), samples);
    EXPECT_NE(S().GibMusikId(), Spiel::SpielAblauf::KEINE_MUSIK);
    EXPECT_FALSE(S().GibMusikKanal().IstNull());
  }
}

TEST_F(AnwendungRahmen, EscPausiertF4WirdIgnoriertEscIstWeiter) {
  Starte();
  Bilder(2);
  Tippe(GLFW_KEY_ESCAPE);
  ASSERT_NE(Menu(), nullptr);
  EXPECT_TRUE(S().GibUhr().IstPausiert());
  Tippe(GLFW_KEY_F4);
  EXPECT_EQ(L().GibModus(), Modus::SPIEL);
  Tippe(GLFW_KEY_ESCAPE);  // the menu's "Weiter" hotkey
  // "Weiter" only hides the menu; the menu itself is deleted 0.1 s later.
  ASSERT_NE(Menu(), nullptr) << "hidden, deleted 0.1 s later";
  EXPECT_FALSE(Menu()->IstSichtbar());
  // 0.1 s at 64 frames a second is 6.4 frames, so the clock resumes in the 4th to 8th frame.
  const int bis = BilderBis([&] { return !S().GibUhr().IstPausiert(); });
  EXPECT_GE(bis, 4);
  EXPECT_LE(bis, 8);
  EXPECT_EQ(Menu(), nullptr);
}

// At 4 frames a second every clock step is the 0.1 s limit, so the menu's deletion fires in the
// clock tick right after the Esc that chose "Weiter": that Esc is the menu's, not a new one.
TEST_F(AnwendungRahmen, EscIstWeiterAuchBeiLangsamenBildern) {
  // 250,000,000 ticks is 0.25 s, so the frame rate is 4 a second, more than the 0.1 s limit per
  // clock step.
  bildTicks = 250'000'000;
  Starte();
  Bilder(2);
  Tippe(GLFW_KEY_ESCAPE);
  ASSERT_NE(Menu(), nullptr);
  Tippe(GLFW_KEY_ESCAPE);
  Bilder(2);
  EXPECT_EQ(Menu(), nullptr);
  EXPECT_FALSE(S().GibUhr().IstPausiert());
  // Esc and F4 pressed in the same frame open the menu again, and the F4 is ignored as in the
  // same-frame test further down.
  Druecke(GLFW_KEY_ESCAPE);
  Druecke(GLFW_KEY_F4);
  Bild();
  ASSERT_NE(Menu(), nullptr) << "the next Esc opens the menu again";
  Loese(GLFW_KEY_ESCAPE);
  Loese(GLFW_KEY_F4);
  // This Esc is the menu's "Weiter"; the F4 pressed with it must not switch to the editor.
  Druecke(GLFW_KEY_ESCAPE);
  Druecke(GLFW_KEY_F4);
  Bild();
  Loese(GLFW_KEY_ESCAPE);
  Loese(GLFW_KEY_F4);
  Bilder(2);
  EXPECT_EQ(L().GibModus(), Modus::SPIEL) << "F4 with the Esc that closed the menu";
  EXPECT_EQ(Menu(), nullptr);
}

TEST_F(AnwendungRahmen, EscUndF4ImSelbenBildBleibenImSpielMitMenu) {
  Starte();
  Bilder(2);
  // Both keys are down in one frame: Esc pauses, and F4 has no effect while the menu is open.
  Druecke(GLFW_KEY_ESCAPE);
  Druecke(GLFW_KEY_F4);
  Bild();
  Loese(GLFW_KEY_ESCAPE);
  Loese(GLFW_KEY_F4);
  Bild();
  EXPECT_EQ(L().GibModus(), Modus::SPIEL);
  ASSERT_NE(Menu(), nullptr);
  // The menu pauses the game flow's own clock, not a separate one.
  EXPECT_EQ(&Menu()->SpielUhr(), &S().GibUhr());
  EXPECT_TRUE(S().GibUhr().IstPausiert());
}

TEST_F(AnwendungRahmen, F6LaedtEinmalJeDruckF7NurGehalten) {
  Starte();
  Bilder(2);
  // The address of the start program is taken before the reload, so a reload shows as a new
  // program object.
  const Zarvo_Programm* vorher = L().GibWeltRenderer()->Programm(Spiel::WeltRenderer::START).programm;
  Druecke(GLFW_KEY_F6);
  Bild();
  const Zarvo_Programm* neu = L().GibWeltRenderer()->Programm(Spiel::WeltRenderer::START).programm;
  EXPECT_NE(neu, vorher);
  // A held F6 reloads only on the frame it goes down, not again while it stays down.
  Bilder(3);  // held: no further reload
  EXPECT_EQ(L().GibWeltRenderer()->Programm(Spiel::WeltRenderer::START).programm, neu);
  Loese(GLFW_KEY_F6);
  Bild();

  // The wireframe flag follows F7: 1 only while the key is held, 0 as soon as it is released.
  EXPECT_EQ(L().GibWeltRenderer()->drahtgitter, 0);
  Druecke(GLFW_KEY_F7);
  Bilder(3);
  EXPECT_EQ(L().GibWeltRenderer()->drahtgitter, 1);
  Loese(GLFW_KEY_F7);
  Bild();
  EXPECT_EQ(L().GibWeltRenderer()->drahtgitter, 0);
}

TEST_F(AnwendungRahmen, F11GibtDieEingabeDerKonsoleUndZurueck) {
  Starte();
  Bilder(2);
  // The player's cell before the key press, to show later that W did not move the player.
  const Spiel::SpielAblauf::Zellposition zelle = S().GibZelle();
  Tippe(GLFW_KEY_F11);
  Zarvo_KonsoleStandardAnzeige* konsole = app->GibKonsole();
  EXPECT_TRUE(konsole->IstSichtbar());
  EXPECT_EQ(OPRIX::gInputSystem->handler, konsole);
  quelle.Im([] {
    eingabe::Taste(GLFW_KEY_W, 0, GLFW_PRESS);
    eingabe::Zeichen('w');
  });
  Bild();
  Loese(GLFW_KEY_W);
  // One second of frames, enough for the game to have moved if W had reached it.
  Bilder(64);
  EXPECT_EQ(konsole->Eingabe(), "w");
  EXPECT_EQ(S().GibZelle(), zelle) << "W went to the console, not to the game";
  Tippe(GLFW_KEY_F11);
  EXPECT_FALSE(konsole->IstSichtbar());
  // Closing the console gives the input back to the loop's bridge.
  EXPECT_EQ(OPRIX::gInputSystem->handler, L().GibBruecke());
}

// ---- fade and filters ----

TEST_F(AnwendungRahmen, PausenBlendeUndFilter) {
  Starte();
  Bilder(2);
  EXPECT_FALSE(PauseFilterAktiv());
  Tippe(GLFW_KEY_ESCAPE);
  // Counts frames until the fade is full. 28 to 32 frames is about 0.44 to 0.5 s at 64 frames a
  // second.
  const int hin = BilderBis([&] { return L().GibBlende() >= 1.0f; });
  EXPECT_GE(hin, 28);
  EXPECT_LE(hin, 32);
  EXPECT_TRUE(PauseFilterAktiv());
  ASSERT_NE(Parameter("staerke"), nullptr);
  EXPECT_FLOAT_EQ(Parameter("staerke")->wert[0], 1.0f);
  Tippe(GLFW_KEY_ESCAPE);
  int zurueck = 0;
  // While the fade goes back to zero, the pause filter stays on and its strength equals the fade
  // in each frame. The loop counts the frames, up to one second.
  for (; zurueck < 64 && L().GibBlende() > 0; ++zurueck) {
    EXPECT_TRUE(PauseFilterAktiv());
    if (Parameter("staerke")) EXPECT_FLOAT_EQ(Parameter("staerke")->wert[0], L().GibBlende());
    Bild();
  }
  EXPECT_GE(zurueck, 32);
  EXPECT_LE(zurueck, 40);
  // The filter is removed only once the fade has reached 0.
  EXPECT_FALSE(PauseFilterAktiv());
}

TEST_F(AnwendungRahmen, VignetteUndSegmentGrenzeJeModus) {
  Starte();
  Bilder(2);
  ASSERT_NE(Parameter("Vignette"), nullptr);
  // The game flow's own four vignette values; the filter's parameter must carry them unchanged.
  const float(&spiel)[4] = S().GibVignette();
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(Parameter("Vignette")->wert[i], spiel[i]);
  // In play the segment limit is 1e8, while the editor uses its cut height for it.
  EXPECT_FLOAT_EQ(L().GibWeltRenderer()->segmentGrenze, 1e8f);
  Tippe(GLFW_KEY_F4);
  // One more frame after F4 lets the editor's values reach the filter.
  Bild();
  const float editor[4] = {0, 0, 0, 5};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(Parameter("Vignette")->wert[i], editor[i]);
  EXPECT_FLOAT_EQ(L().GibWeltRenderer()->segmentGrenze, L().GibEditor()->GibSchnittHoehe());
  EXPECT_EQ(L().GibCursor(), Spiel::Hauptschleife::KEIN_CURSOR) << "the editor has no cursor sprite";
}

// ---- output ----

// The shipped level's keypad has two rows of six buttons, two to a cell: the state line names
// each button once, by its index.
TEST_F(AnwendungRahmen, ZustandNenntJedenKnopfEinmal) {
  Starte();
  Bilder(2);
  TiXmlDocument zustand;
  // The state report is XML; each button is a "knopf" element with "nr" and "x", "y", "z"
  // attributes.
  zustand.Parse(Spiel::Zustandsbericht(L()).c_str());
  ASSERT_FALSE(zustand.Error()) << zustand.ErrorDesc();
  std::set<std::string> nummern;
  std::map<std::string, int> jeZelle;
  int knoepfe = 0;
  for (const TiXmlElement* k = zustand.RootElement()->FirstChildElement("knopf"); k; k = k->NextSiblingElement("knopf")) {
    ++knoepfe;
    if (const char* nr = k->Attribute("nr")) nummern.insert(nr);
    // The key joins the three cell coordinates, e.g. "3,1,4", so two buttons in one cell share a
    // key.
    ++jeZelle[std::string(k->Attribute("x")) + "," + k->Attribute("y") + "," + k->Attribute("z")];
  }
  EXPECT_EQ(size_t(knoepfe), S().GibSzene().GibKnoepfe().size());
  // 12 elements with 12 different numbers in 6 cells means each button appears once, two to a
  // cell.
  EXPECT_EQ(knoepfe, 12);
  EXPECT_EQ(nummern.size(), 12u);
  EXPECT_EQ(jeZelle.size(), 6u);
}

// Every block spans 32 presents, the first one too: the value never shows a frame more or less.
TEST_F(AnwendungRahmen, BildrateUeber32Bilder) {
  SchreibeKleinenRaum();
  Starte();
  // Frames 1 to 31 have no finished block yet, so the rate stays 0 and the text shows "0.00fps".
  for (int bild = 1; bild < 32; ++bild) {
    Bild();
    EXPECT_EQ(L().GibFps(), 0.0f) << bild;
  }
  EXPECT_STREQ(Spiel::Ressourcen::Schrift()->FormatPuffer(), "0.00fps");
  for (int bild = 32; bild <= 100; ++bild) {
    Bild();
    // A block is 32 presents of 15,625,000 ticks, which is 500,000,000 ticks or 0.5 s, so 32 / 0.5
    // gives exactly 64.
    if (L().GibFps() != 0.0f) EXPECT_FLOAT_EQ(L().GibFps(), 64.0f) << bild;
    // By frame 64 the text has been formatted from a finished block.
    if (bild >= 64) EXPECT_STREQ(Spiel::Ressourcen::Schrift()->FormatPuffer(), "64.00fps") << bild;
  }
}

// The cursor sprite, centred on the mouse, is the last the sprite atlas draws in a game frame.
TEST_F(AnwendungRahmen, CursorMittigAnDerMaus) {
  Starte();
  // The cursor is placed before the first frame, so the cursor sprite is drawn at this point from
  // the start.
  quelle.cursorX = 321;
  quelle.cursorY = 123;
  Bilder(2);
  ASSERT_NE(L().GibCursor(), Spiel::Hauptschleife::KEIN_CURSOR);
  // The cursor goes in its own final batch, so it is the first instance in the atlas's last write.
  const Zarvo_SpriteInstanz cursor = GeschriebeneSprites(*Spiel::Ressourcen::Atlas(), 1).at(0);
  EXPECT_EQ(cursor.x, 321.0f);
  EXPECT_EQ(cursor.y, 123.0f);
  EXPECT_EQ(cursor.drehpunkt, 0.5f) << "placed by its centre";
  EXPECT_GT(cursor.breite, 0.0f);
  // The centring used for the cursor is switched back, so other sprites are not drawn centred.
  EXPECT_EQ(Spiel::Ressourcen::Atlas()->Liste().zentriert, 0) << "the atlas's own setting is restored";

  Tippe(GLFW_KEY_F4);
  // Write count after entering the editor; three editor frames must not raise it.
  const int sperrenVorher = GeschriebeneSperren(*Spiel::Ressourcen::Atlas());
  Bilder(3);
  EXPECT_EQ(L().GibCursor(), Spiel::Hauptschleife::KEIN_CURSOR);
  EXPECT_EQ(GeschriebeneSperren(*Spiel::Ressourcen::Atlas()), sperrenVorher) << "the editor draws no cursor sprite";
}

TEST_F(AnwendungRahmen, ScreenshotNummern) {
  struct Fall {
    int vorhanden;
    const char* neu;  // nullptr: no file and no line
  };
  // With 0000 to 0004 present, the next free name is 0005. With 0000 to 9999 all taken, no number
  // is left, so there is no new file and no log line.
  for (const Fall& fall : {Fall{5, "screenshot0005.png"}, Fall{10000, nullptr}}) {
    SCOPED_TRACE(fall.vorhanden);
    const fs::path ordner = benutzerOrdner / "screenshots";
    fs::remove_all(ordner);
    fs::create_directory(ordner);
    for (int i = 0; i < fall.vorhanden; ++i) {
      char name[32];
      // A 32-byte buffer holds "screenshot%04d.png" for every index written here.
      std::snprintf(name, sizeof name, "screenshot%04d.png", i);
      std::ofstream(ordner / name) << "x";
    }
    Starte();
    Bilder(2);
    Tippe(GLFW_KEY_F1);
    // Counted after F1, so the count covers the existing files plus any new one.
    const auto dateien = std::distance(fs::directory_iterator(ordner), fs::directory_iterator());
    if (fall.neu) {
      EXPECT_TRUE(fs::exists(ordner / fall.neu));
      EXPECT_EQ(ZeilenMit("Screenshot saved as \"" + (ordner / fall.neu).string() + "\"."), 1u);
    } else {
      EXPECT_EQ(ZeilenMit("Screenshot saved as"), 0u);
    }
    EXPECT_EQ(dateien, fall.vorhanden + (fall.neu ? 1 : 0));
    // A full number range is not an error: no '!' line appears.
    EXPECT_EQ(FehlerZeilen(), 0u) << LiesDatei(LogPfad());
    // Each case ends the run, closes the log and deletes it, so the next case's Starte begins a
    // new log and counts only its own lines.
    Beende();
    if (g_Log.IstAktiv()) g_Log.Schliesse();
    fs::remove(LogPfad());
  }
}

TEST_F(AnwendungRahmen, ScreenshotOrdnerKaputt) {
  struct Fall {
    const char* name;
    std::function<void(const fs::path&)> lege;
  };
  const fs::path ordner = benutzerOrdner / "screenshots";
  // Two kinds of broken folder: a link that points at itself, and a plain file standing where the
  // folder should be.
  const std::vector<Fall> faelle = {
      {"Verweis auf sich selbst", [](const fs::path& o) { fs::create_directory_symlink(o, o); }},
      {"eine Datei", [](const fs::path& o) { std::ofstream(o) << "keine Bilder"; }},
  };
  Starte();
  Bilder(2);
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    fall.lege(ordner);
    const size_t vorher = FehlerZeilen();
    Tippe(GLFW_KEY_F1);
    // Each broken folder yields exactly one error line and no saved screenshot.
    EXPECT_EQ(FehlerZeilen(), vorher + 1) << LiesDatei(LogPfad());
    EXPECT_EQ(ZeilenMit("Screenshot saved as"), 0u);
    // A key tapped after the failure shows that frames keep running in play mode.
    Tippe(GLFW_KEY_W);  // play goes on
    EXPECT_EQ(L().GibModus(), Modus::SPIEL);
    // Removes the link itself or the file, clearing the path for the next case.
    fs::remove(ordner);
  }
}

// ---- shutdown with pages open ----

TEST_F(AnwendungRahmen, SchliessenMitOffenemMenu) {
  struct Fall {
    const char* name;
    std::function<void()> vorher;
  };
  const std::vector<Fall> faelle = {
      {"gleich nach Esc", [&] { Tippe(GLFW_KEY_ESCAPE); }},
      {"in den 0.1 s nach Weiter", [&] {
         Tippe(GLFW_KEY_ESCAPE);
         Druecke(GLFW_KEY_ESCAPE);
         Bild();
       }},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    Starte();
    Bilder(2);
    const ino_t inode = Inode(SzenenPfad());
    fall.vorher();
    ASSERT_NE(Menu(), nullptr);
    // Closing with the menu open must not save the level.
    Beende();  // the loop's shutdown closes the menu before the game flow and its clock
    EXPECT_EQ(Inode(SzenenPfad()), inode);
    EXPECT_FALSE(g_System.beenden) << "the menu closed with its choice Weiter";
    // The global is cleared regardless, so the next case starts with it false.
    g_System.beenden = false;
  }
}

TEST_F(AnwendungRahmen, EndeBeendetOhneSpeichern) {
  Starte();
  Bilder(2);
  const ino_t inode = Inode(SzenenPfad());
  Tippe(GLFW_KEY_ESCAPE);
  ASSERT_NE(Menu(), nullptr);
  // Chooses "Ende" directly, as a click on that button would.
  Menu()->EndeGeklickt();
  // Quitting waits for the menu's 0.1 s close: 4 to 8 frames at 64 frames a second.
  const int bis = BilderBis([] { return g_System.beenden; });
  EXPECT_GE(bis, 4);
  EXPECT_LE(bis, 8);
  Beende();
  // Ending from the menu leaves the level file untouched.
  EXPECT_EQ(Inode(SzenenPfad()), inode);
}

TEST_F(AnwendungRahmen, SchliessenImEditorSpeichertEinmal) {
  Starte();
  Bilder(2);
  Tippe(GLFW_KEY_F4);
  ASSERT_EQ(L().GibModus(), Modus::EDITOR);
  const ino_t inode = Inode(SzenenPfad());
  Beende();
  // Closing from the editor saves the level, which shows as a new inode.
  EXPECT_NE(Inode(SzenenPfad()), inode);
}

// ---- device loss and resize ----

TEST_F(AnwendungRahmen, GeraeteverlustMitWarten) {
  std::vector<uint32_t> wartezeiten;
  // The waits are recorded instead of slept, so the count of lost-device waits can be checked and
  // the test runs without delay.
  Zarvo_ZeichenKontextImplDX9::warte = [&](uint32_t ms) { wartezeiten.push_back(ms); };
  SchreibeKleinenRaum();
  Starte();
  Zarvo_ZeichenKontext* kontext = Zarvo_Screen3D::GibZeichenKontext();
  // Until the generator has built the small room, so that the registry changes only by the loss.
  const auto belegte = [&] {
    int n = 0;
    kontext->registerListe.FuerAlle([&](Zarvo_BasisObjekt*) { ++n; });
    return n;
  };
  int ruhig = 0, zuletzt = -1;
  ASSERT_GT(BilderBis(
                [&] {
                  const int n = belegte();
                  // `ruhig` counts frames in a row with the same registry size and no open
                  // generator work; any change resets it to 0.
                  ruhig = n == zuletzt && S().GibSzene().generator.Offen() == 0 ? ruhig + 1 : 0;
                  zuletzt = n;
                  // 64 quiet frames is one second. The limit of 64 * 60 frames gives the room up
                  // to a minute to finish.
                  return ruhig >= 64;
                },
                64 * 60),
            0);
  const int belegt = belegte();
  const size_t seiten = S().GibSzene().generator.Seiten().size();
  // The device answers "lost" three times before it can be reset.
  kontext->impl.geraet->SimulateDeviceLost(3);
  Bilder(6);
  EXPECT_EQ(S().GibSzene().generator.Seiten().size(), seiten) << "the rebuilt patches take their old room";
  size_t verloren = 0;
  // Only waits of the lost length count; other waits are ignored.
  for (uint32_t ms : wartezeiten) verloren += ms == Zarvo_ZeichenKontextImplDX9::WARTE_VERLOREN_MS;
  EXPECT_EQ(verloren, 4u) << "three lost answers, then the one that asks for the reset";
  EXPECT_FALSE(kontext->impl.geraetVerloren);
  // After the reset, the registry holds as many objects as before the loss, so nothing is leaked
  // or dropped.
  EXPECT_EQ(belegte(), belegt);

  // Input, clocks and the game run in the lost frames: Esc still pauses.
  kontext->impl.geraet->SimulateDeviceLost(3);
  // While the device is still lost, the Esc tap still opens the menu and pauses the clock.
  Tippe(GLFW_KEY_ESCAPE);
  EXPECT_TRUE(kontext->impl.geraetVerloren);
  EXPECT_NE(Menu(), nullptr);
  EXPECT_TRUE(S().GibUhr().IstPausiert());
  // Four more frames outlast the loss, and the device comes back.
  Bilder(4);
  EXPECT_FALSE(kontext->impl.geraetVerloren);
}

TEST_F(AnwendungRahmen, VerlustWaehrendIkonisiertWartetBisZurueck) {
  std::vector<uint32_t> wartezeiten;
  Zarvo_ZeichenKontextImplDX9::warte = [&](uint32_t ms) { wartezeiten.push_back(ms); };
  Starte();
  Bilder(2);
  // With the window minimised, a lost device causes no waits at all.
  fenster.rueckrufe.ikonisiert(true);
  Zarvo_Screen3D::GibZeichenKontext()->impl.geraet->SimulateDeviceLost(2);
  Bilder(5);
  EXPECT_TRUE(wartezeiten.empty());
  // Once the window is restored, the waits begin and the device is recovered within five frames.
  fenster.rueckrufe.ikonisiert(false);
  Bilder(5);
  EXPECT_FALSE(wartezeiten.empty());
  EXPECT_FALSE(Zarvo_Screen3D::GibZeichenKontext()->impl.geraetVerloren);
}

TEST_F(AnwendungRahmen, GroessenAenderungNachDerNaechstenAbfrage) {
  Starte();
  Bilder(2);
  // The number of Reset calls so far, so that exactly one more can be checked.
  const int resetsVorher = d3d9::null::AktuelleWelt()->Anzahl("Reset");
  fenster.wartendeGroessen.emplace_back(800, 600);
  // Queuing the size changes nothing yet: the screen keeps 1280 until a frame polls the window.
  EXPECT_EQ(Zarvo_Screen3D::Zustand().breite, 1280u);
  Bild();
  Bilder(2);
  EXPECT_EQ(d3d9::null::AktuelleWelt()->Anzahl("Reset"), resetsVorher + 1) << "one ReInit";
  // The fps text ends at the right edge of the new width.
  const Zarvo_Font3D& schrift = *Spiel::Ressourcen::Schrift();
  float rechts = 0;
  // Reads one glyph instance per character of the fps text from the font's last write and keeps
  // the largest right edge.
  for (const Zarvo_SpriteInstanz& g : GeschriebeneSprites(schrift.Glyphen(), std::strlen(schrift.FormatPuffer())))
    rechts = std::max(rechts, g.x + g.breite);
  EXPECT_NEAR(rechts, 800.0f, 3.0f) << schrift.FormatPuffer();
  EXPECT_EQ(Zarvo_Screen3D::Zustand().breite, 800u);
  EXPECT_EQ(Zarvo_Screen3D::Zustand().hoehe, 600u);
  const BVektor3<float> groesse = L().GibBruecke()->GibOberflaeche()->GespeicherteGroesse();
  EXPECT_EQ(groesse.x, 800.0f);
  EXPECT_EQ(groesse.y, 600.0f);
  // The screenshot taken after the resize is read back from disk, and its size shows the new back
  // buffer.
  Tippe(GLFW_KEY_F1);
  std::vector<fs::path> bilder;
  for (const auto& eintrag : fs::directory_iterator(benutzerOrdner / "screenshots")) bilder.push_back(eintrag.path());
  ASSERT_EQ(bilder.size(), 1u);
  Zarvo_Bild bild;
  ASSERT_TRUE(bild.LadeBildAusDatei(bilder[0]));
  EXPECT_EQ(bild.Breite(), 800u);
  EXPECT_EQ(bild.Hoehe(), 600u);
}

// The movement page keeps its distance to the right edge, the inventory its place at the left,
// the pause menu the middle half of the screen.
TEST_F(AnwendungRahmen, SeitenFolgenDerGroessenAenderung) {
  SchreibeKleinenRaum();
  Starte();
  Bilder(2);
  Tippe(GLFW_KEY_ESCAPE);
  ASSERT_NE(Menu(), nullptr);
  VerkleinereFenster();
  if (HasFatalFailure()) return;
  PruefeAllesImKleinenFenster();
  const Gui::Seite& bewegung = *S().GibBewegungsSeite();
  // 780 is 800 minus the 20 pixel margin kept on the right.
  EXPECT_EQ(bewegung.Position().x + bewegung.GespeicherteGroesse().x, 780.0f);
  EXPECT_EQ(bewegung.Position().y, 20.0f);
  EXPECT_EQ(S().GibInventarSeite()->Position(), (BVektor3<float>{20, 20, 0}));
  // The middle half of 800 x 600 is 400 x 300, placed at a quarter of each side: 200, 150.
  EXPECT_EQ(Menu()->Position(), (BVektor3<float>{200, 150, 0}));
  EXPECT_EQ(Menu()->GespeicherteGroesse(), (BVektor3<float>{400, 300, 0}));
}

}  // namespace

namespace {

// The editor's object dialog: End over an object the editor's pick finds.
class AnwendungDialog : public AnwendungRahmen {
 protected:
  // F4 opens the editor, and key 2 switches to object mode. Each object's snapped position, times
  // 2, is projected to the 1280 x 720 screen. The first object that the editor's own pick finds
  // through that point gets the cursor and an End tap.
  void OeffneDialog() {
    Tippe(GLFW_KEY_F4);
    ASSERT_EQ(L().GibModus(), Modus::EDITOR);
    Tippe(GLFW_KEY_2);  // object mode
    Spiel::Editor& e = *L().GibEditor();
    const Spiel::Kamera::Schirm schirm{1280, 720};
    for (size_t i = 0; i < e.GibSzene().karte.objekte.size(); ++i) {
      const Karte::Objekt& o = e.GibSzene().karte.objekte[i];
      const BVektor3<float> punkt = Spiel::Raster::Einrasten(Karte::ObjektTypVon(o.typ), {o.x, o.y, o.z}) * 2.0f;
      float x = 0, y = 0;
      if (!Spiel::Kamera::ProjiziereAufBildschirm(punkt, e.GibAnsicht(), schirm, x, y)) continue;
      // Points within 100 pixels of an edge are skipped so the cursor stays well inside the
      // screen.
      if (x < 100 || y < 100 || x > 1180 || y > 620) continue;
      const Spiel::Editor::Wahl w =
          e.WaehleObjekt(e.GibKameraPosition(), Spiel::Kamera::StrahlDurchMaus(e.GibAnsicht(), x, y, schirm));
      // Only an object that the pick itself finds under the point is used, so End opens the dialog
      // for that object and not another in front of it.
      if (!w.gefunden || w.index != i) continue;
      quelle.cursorX = x;
      quelle.cursorY = y;
      // One frame lets the loop see the new cursor position before End is tapped.
      Bild();
      Tippe(GLFW_KEY_END);
      if (e.GibDialog()) return;
    }
    // The FAIL is fatal only inside this helper, so each test checks HasFatalFailure before going
    // on.
    FAIL() << "no object to open the dialog on";
  }
};

TEST_F(AnwendungDialog, F4WartetBisDerDialogFortIst) {
  Starte();
  Bilder(2);
  OeffneDialog();
  if (HasFatalFailure()) return;
  Tippe(GLFW_KEY_F4);
  EXPECT_EQ(L().GibModus(), Modus::EDITOR) << "the dialog is open";
  // Clicking save starts the dialog's close, but the dialog stays until its closing ends.
  L().GibEditor()->GibDialog()->SpeichernGeklickt();
  Tippe(GLFW_KEY_F4);
  EXPECT_EQ(L().GibModus(), Modus::EDITOR) << "the dialog is closing";
  // The closing must finish within 16 frames, a quarter second. Only then does F4 leave the
  // editor.
  ASSERT_GT(BilderBis([&] { return L().GibEditor()->GibDialog() == nullptr; }, 16), 0);
  Tippe(GLFW_KEY_F4);
  EXPECT_EQ(L().GibModus(), Modus::SPIEL);
  EXPECT_EQ(L().GibEditor(), nullptr);
}

// The dialog keeps 90 % of the width and half the height, centred.
TEST_F(AnwendungDialog, DialogFolgtDerGroessenAenderung) {
  Starte();
  Bilder(2);
  OeffneDialog();
  if (HasFatalFailure()) return;
  VerkleinereFenster();
  if (HasFatalFailure()) return;
  PruefeAllesImKleinenFenster();
  const Spiel::ObjektArgMenu& dialog = *L().GibEditor()->GibDialog();
  // 90 % of 800 is 720, which leaves 80 pixels and puts x at 40. Half of 600 is 300, centred at y
  // 150.
  EXPECT_NEAR(dialog.Position().x, 40.0f, 1e-3);
  EXPECT_NEAR(dialog.Position().y, 150.0f, 1e-3);
  EXPECT_NEAR(dialog.GespeicherteGroesse().x, 720.0f, 1e-3);
  EXPECT_NEAR(dialog.GespeicherteGroesse().y, 300.0f, 1e-3);
}

TEST_F(AnwendungDialog, SchliessenMitOffenemDialogSpeichertEinmal) {
  Starte();
  Bilder(2);
  OeffneDialog();
  if (HasFatalFailure()) return;
  const ino_t inode = Inode(SzenenPfad());
  Beende();
  // Closing with the dialog open still saves the level once, which shows as a new inode.
  EXPECT_NE(Inode(SzenenPfad()), inode);
}

}  // namespace
