/*
 * Checks how the system layer derives its folders and user name, and how the process-wide g_System
 * takes them over and tracks its activity state. BerechnePfade is a pure function of program path,
 * application-data folder and optional user name: it returns the paths together with the messages
 * it would log, and creates the user-data folder. Uebernimm is the later step that writes those
 * messages to the log and copies the values into g_System. The AktivZustand fixture registers
 * itself as both observers of g_System and puts back every field it touches, so each test finds
 * the global as the one before found it.
 */
#include <gtest/gtest.h>
#include <malloc.h>

#include <map>

#include "EigenerOrdner.h"
#include "LogMitschnitt.h"
#include "Plattform/system/FaserMelder.h"
#include "Plattform/system/Ordner.h"
#include "Plattform/system/Speicher.h"
#include "Zarvo_Ausnahme.h"
#include "Zarvo_Start.h"
#include "Zarvo_System.h"

namespace {

namespace fs = std::filesystem;

// The exact log lines, with their leading severity sign, that the tests compare against in order.
const std::string KEIN_APPDATA = "?Unable to obtain path to \"AppData\". Trying application directory...";
const std::string KEIN_NAME = "?Unable to obtain user name. Using dummy name instead...";

std::string NichtAnlegbar(const fs::path& pfad) {
  return "!Unable to create user data path \"" + pfad.string() + "\". This will end in tears.";
}

TEST(BerechnePfade, AnwendungsVerzeichnisAusDemProgrammPfad) {
  EigenerOrdner daten;
  struct Fall {
    const char* programm;
    const char* erwartet;
  };
  // Only an immediate parent named exactly "bin64" or "bin32" is stripped: a suffix ("bin32x"),
  // other case ("BIN64") or a bin folder higher up keeps the parent. "/bin64/x" strips down to the
  // root "/".
  const Fall faelle[] = {
      {"/opt/spiel/bin64/morvelunt", "/opt/spiel"},   {"/opt/spiel/bin32/morvelunt", "/opt/spiel"},
      {"/opt/spiel/bin32x/morvelunt", "/opt/spiel/bin32x"}, {"/opt/spiel/BIN64/morvelunt", "/opt/spiel/BIN64"},
      {"/opt/spiel/bin64x/morvelunt", "/opt/spiel/bin64x"}, {"/opt/bin64/spiel/morvelunt", "/opt/bin64/spiel"},
      {"/bin64/x", "/"},                              {"/opt/spiel/morvelunt", "/opt/spiel"},
  };
  for (const Fall& f : faelle) {
    Zarvo_SystemPfade pfade = BerechnePfade(fs::path(f.programm), daten.Pfad(), "anna");
    EXPECT_EQ(pfade.anwendungsVerzeichnis, fs::path(f.erwartet)) << f.programm;
    EXPECT_FALSE(pfade.programmPfadFehlt) << f.programm;
    EXPECT_TRUE(pfade.meldungen.empty()) << f.programm;
  }
}

TEST(BerechnePfade, FehlenderProgrammPfadWirdVermerktUndGemeldet) {
  EigenerOrdner daten;
  // Without a program path the flag is set and two messages are recorded, yet the user data and
  // name are still derived from the other arguments.
  Zarvo_SystemPfade pfade = BerechnePfade(std::nullopt, daten.Pfad(), "anna");
  EXPECT_TRUE(pfade.programmPfadFehlt);
  EXPECT_EQ(pfade.meldungen,
            (std::vector<std::string>{"!Unable to obtain path to executable.", "!Now we are all going to die."}));
  EXPECT_EQ(pfade.benutzerDaten, daten.Pfad() / "MORVELUNT");
  EXPECT_EQ(pfade.benutzerName, "anna");
}

// The platform's folder rule over an injected environment, followed by the system's rule.
TEST(BerechnePfade, BenutzerDatenAusDerUmgebung) {
  EigenerOrdner ordner;
  const fs::path programm = ordner / "spiel/bin64/morvelunt";
  const fs::path spiel = ordner / "spiel";
  fs::create_directories(spiel);
  SchreibeDatei(ordner / "datei", "x");
  // Both folders are only named here, not created; the cases expect BerechnePfade to create the
  // chosen one.
  const std::string xdg = (ordner / "xdg").string(), heim = (ordner / "heim").string();
  struct Fall {
    const char* fall;
    std::map<std::string, std::string> variablen;
    fs::path erwartet;
    std::vector<std::string> meldungen;
  };
  // An absolute, existing XDG_DATA_HOME wins; an empty or relative one is ignored in favour of
  // HOME/.local/share. When it names a file, or neither variable is set, the user data falls back
  // to the game folder above bin64 and KEIN_APPDATA is reported.
  const Fall faelle[] = {
      {"XDG gesetzt", {{"XDG_DATA_HOME", xdg}, {"HOME", heim}}, fs::path(xdg) / "MORVELUNT", {}},
      {"XDG leer", {{"XDG_DATA_HOME", ""}, {"HOME", heim}}, fs::path(heim) / ".local/share/MORVELUNT", {}},
      {"XDG relativ", {{"XDG_DATA_HOME", "xdg"}, {"HOME", heim}}, fs::path(heim) / ".local/share/MORVELUNT", {}},
      {"XDG ist Datei", {{"XDG_DATA_HOME", (ordner / "datei").string()}, {"HOME", heim}}, spiel / "MORVELUNT", {KEIN_APPDATA}},
      {"ohne XDG mit HOME", {{"HOME", heim}}, fs::path(heim) / ".local/share/MORVELUNT", {}},
      {"weder noch", {}, spiel / "MORVELUNT", {KEIN_APPDATA}},
  };
  for (const Fall& f : faelle) {
    win32::Umgebung umgebung;
    umgebung.variable = [&](const char* name) -> std::optional<std::string> {
      auto eintrag = f.variablen.find(name);
      if (eintrag == f.variablen.end()) return std::nullopt;
      return eintrag->second;
    };
    // The password database yields nothing, so HOME is the only way to a home folder in these
    // cases.
    umgebung.passwdHeim = [] { return std::optional<std::string>(); };
    umgebung.passwdName = [] { return std::optional<std::string>(); };
    Zarvo_SystemPfade pfade = BerechnePfade(programm, win32::AnwendungsDatenOrdner(umgebung, true), "anna");
    EXPECT_EQ(pfade.benutzerDaten, f.erwartet) << f.fall;
    EXPECT_TRUE(fs::is_directory(pfade.benutzerDaten)) << f.fall;
    EXPECT_EQ(pfade.meldungen, f.meldungen) << f.fall;
  }
}

TEST(BerechnePfade, NichtAnlegbarerBenutzerOrdnerWirdGemeldetUndEsGehtWeiter) {
  EigenerOrdner ordner;
  const fs::path programm = ordner / "bin64/morvelunt";
  struct Fall {
    const char* fall;
    fs::path anwendungsDaten;
  };
  // A file already sits where the user-data folder would go, so creating it must fail.
  SchreibeDatei(ordner / "MORVELUNT", "eine Datei, kein Ordner");
  SchreibeDatei(ordner / "datei", "x");
  const Fall faelle[] = {
      {"MORVELUNT ist eine Datei", ordner.Pfad()},
      {"Anwendungsdaten sind eine Datei", ordner / "datei"},
  };
  for (const Fall& f : faelle) {
    // A failed creation is reported but not fatal: the path is still returned, its message comes
    // before the missing-name one, and the name falls back to "user".
    Zarvo_SystemPfade pfade = BerechnePfade(programm, f.anwendungsDaten, std::nullopt);
    const fs::path erwartet = f.anwendungsDaten / "MORVELUNT";
    EXPECT_EQ(pfade.benutzerDaten, erwartet) << f.fall;
    EXPECT_EQ(pfade.meldungen, (std::vector<std::string>{NichtAnlegbar(erwartet), KEIN_NAME})) << f.fall;
    EXPECT_EQ(pfade.benutzerName, "user") << f.fall;
    EXPECT_EQ(pfade.anwendungsVerzeichnis, ordner.Pfad()) << f.fall;
  }
  // The blocking file is left as it was.
  EXPECT_EQ(LiesDatei(ordner / "MORVELUNT"), "eine Datei, kein Ordner");
}

TEST(BerechnePfade, VorhandenerOrdnerBleibtUnberuehrt) {
  EigenerOrdner ordner;
  fs::create_directories(ordner / "MORVELUNT");
  SchreibeDatei(ordner / "MORVELUNT/spiel.cfg", "alt");
  // The program lies directly in the folder, so no bin folder is stripped, and an existing
  // user-data folder gives no message and keeps its contents.
  Zarvo_SystemPfade pfade = BerechnePfade(ordner / "morvelunt", ordner.Pfad(), "anna");
  EXPECT_TRUE(pfade.meldungen.empty());
  EXPECT_EQ(LiesDatei(ordner / "MORVELUNT/spiel.cfg"), "alt");
}

TEST(BerechnePfade, BenutzerName) {
  EigenerOrdner ordner;
  struct Fall {
    std::optional<std::string> benutzer;
    std::string erwartet;
    std::vector<std::string> meldungen;
  };
  // A non-ASCII name passes through unchanged; only a missing one is replaced, with a message.
  const Fall faelle[] = {
      {"anna", "anna", {}},
      {"Jürgen", "Jürgen", {}},
      {std::nullopt, "user", {KEIN_NAME}},
  };
  for (const Fall& f : faelle) {
    Zarvo_SystemPfade pfade = BerechnePfade(ordner / "morvelunt", ordner.Pfad(), f.benutzer);
    EXPECT_EQ(pfade.benutzerName, f.erwartet);
    EXPECT_EQ(pfade.meldungen, f.meldungen);
  }
}

TEST(SystemUebernimm, SchreibtDieMeldungenInsLogUndSetztDieWerte) {
  // The global's current values, kept with no messages so that restoring them at the end logs
  // nothing.
  const Zarvo_SystemPfade alt{g_System.programmPfadFehlt, g_System.anwendungsVerzeichnis, g_System.benutzerDaten,
                              g_System.benutzerName, {}};
  EigenerOrdner ordner;
  {
    LogMitschnitt log;
    // Uebernimm logs the messages in the order BerechnePfade recorded them and then takes over the
    // values.
    g_System.Uebernimm(BerechnePfade(std::nullopt, ordner.Pfad(), std::nullopt));
    EXPECT_EQ(log.zeilen, (std::vector<std::string>{"!Unable to obtain path to executable.", "!Now we are all going to die.",
                                                     KEIN_NAME}));
    EXPECT_TRUE(g_System.programmPfadFehlt);
    // PruefeProgrammPfad throws while the program-path flag is set.
    EXPECT_THROW(g_System.PruefeProgrammPfad(), Zarvo_Ausnahme);
    log.zeilen.clear();
    // A second take-over with a bin32 program path and a name logs nothing and clears the flag, so
    // the values checked below come from this call.
    g_System.Uebernimm(BerechnePfade(ordner / "bin32/morvelunt", ordner.Pfad(), "anna"));
    EXPECT_TRUE(log.zeilen.empty());
  }
  EXPECT_FALSE(g_System.programmPfadFehlt);
  EXPECT_NO_THROW(g_System.PruefeProgrammPfad());
  EXPECT_EQ(g_System.anwendungsVerzeichnis, ordner.Pfad());
  EXPECT_EQ(g_System.benutzerDaten, ordner / "MORVELUNT");
  EXPECT_EQ(g_System.benutzerName, "anna");
  g_System.Uebernimm(alt);
}

// The activity state of the global object; the fixture restores what it changes.
class AktivZustand : public ::testing::Test, public Zarvo_ZustandsBeobachter, public Zarvo_SystemBeobachter {
 protected:
  void SetUp() override {
    alt = {g_System.zustand, g_System.flagA, g_System.flagB, g_System.beenden, g_System.zustandsBeobachter, g_System.beobachter};
    g_System.zustandsBeobachter = this;
    g_System.beobachter = this;
  }
  void TearDown() override {
    g_System.zustand = alt.zustand;
    g_System.flagA = alt.flagA;
    g_System.flagB = alt.flagB;
    g_System.beenden = alt.beenden;
    g_System.zustandsBeobachter = alt.zustandsBeobachter;
    g_System.beobachter = alt.beobachter;
  }
  // The observer is handed a pointer to g_System's own state field, not a copy.
  void ZustandGeaendert(const uint32_t* neuerZustand) override {
    EXPECT_EQ(neuerZustand, &g_System.zustand);
    gemeldet.push_back(*neuerZustand);
  }
  void Benachrichtigt() override { ++benachrichtigt; }

  struct {
    uint32_t zustand;
    bool flagA, flagB, beenden;
    Zarvo_ZustandsBeobachter* zustandsBeobachter;
    Zarvo_SystemBeobachter* beobachter;
  } alt{};
  std::vector<uint32_t> gemeldet;
  int benachrichtigt = 0;
};

// These are the values saved before the fixture changed anything: state 0 with both flags set and
// no request to end.
TEST_F(AktivZustand, BeginntAktivMitGesetztenFlags) {
  EXPECT_EQ(alt.zustand, 0u);
  EXPECT_TRUE(alt.flagA);
  EXPECT_TRUE(alt.flagB);
  EXPECT_FALSE(alt.beenden);
}

TEST_F(AktivZustand, FolgeVonFlagsMitMeldungNurBeiAenderung) {
  struct Schritt {
    char flag;
    bool wert;
    uint32_t zustand;
    bool meldung;
  };
  // The state follows from the flags: 0 when A and B are both set, 1 when only A is set, 2
  // whenever A is clear, whatever B is. A report comes only when a call changes the state, e.g.
  // setting B to true while A is clear keeps 2 and reports nothing.
  const Schritt schritte[] = {
      {'A', true, 0, false},  {'B', true, 0, false},  {'B', false, 1, true}, {'B', false, 1, false},
      {'A', false, 2, true},  {'B', true, 2, false},  {'B', false, 2, false}, {'A', false, 2, false},
      {'A', true, 1, true},   {'B', true, 0, true},   {'A', false, 2, true}, {'A', true, 0, true},
  };
  for (const Schritt& s : schritte) {
    const size_t vorher = gemeldet.size();
    if (s.flag == 'A') {
      g_System.SetzeFlagA(s.wert);
    } else {
      g_System.SetzeFlagB(s.wert);
    }
    EXPECT_EQ(g_System.zustand, s.zustand) << s.flag << s.wert;
    ASSERT_EQ(gemeldet.size(), vorher + (s.meldung ? 1 : 0)) << s.flag << s.wert;
    if (s.meldung) {
      EXPECT_EQ(gemeldet.back(), s.zustand);
    }
  }
}

TEST_F(AktivZustand, OhneBeobachterWirdNurGespeichert) {
  // With both observers null the state is still computed (A clear gives 2), but nobody is called.
  g_System.zustandsBeobachter = nullptr;
  g_System.beobachter = nullptr;
  g_System.SetzeFlagA(false);
  g_System.Benachrichtige();
  EXPECT_EQ(g_System.zustand, 2u);
  EXPECT_TRUE(gemeldet.empty());
  EXPECT_EQ(benachrichtigt, 0);
}

TEST_F(AktivZustand, BenachrichtigeUndBeende) {
  g_System.Benachrichtige();
  g_System.Benachrichtige();
  EXPECT_EQ(benachrichtigt, 2);
  // Beende only sets the end request; it triggers no state report.
  g_System.Beende();
  EXPECT_TRUE(g_System.beenden);
  EXPECT_TRUE(gemeldet.empty());
}

}  // namespace

// A block of several megabytes comes from the heap and stays with it when freed, rather than a
// mapping of its own that a free gives back to the system (the sanitizers keep their own
// allocator).
TEST(ProzessHeap, BloeckeBisZweiunddreissigMiBBleibenImHeap) {
  // The sanitizer builds replace malloc, so mallinfo2 would not describe the blocks.
  if (win32::MIT_ADRESS_PRUEFER || win32::MIT_FADEN_PRUEFER) GTEST_SKIP() << "the sanitizer's allocator";
  // hblkhd counts the bytes malloc holds in separate mappings; it must not grow while the blocks
  // are allocated.
  const size_t vorher = mallinfo2().hblkhd;
  for (size_t mib : {1, 8, 31}) {
    // mib << 20 is the size in bytes, e.g. 31 << 20 = 32,505,856.
    void* block = std::malloc(mib << 20);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(mallinfo2().hblkhd, vorher) << mib << " MiB";
    std::free(block);
    // After the free, fordblks, the free bytes held in the heap, is at least the freed block's
    // size, since the block went back to the heap.
    EXPECT_GE(mallinfo2().fordblks, mib << 20) << mib << " MiB";
  }
}
