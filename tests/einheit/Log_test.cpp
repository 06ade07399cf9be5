/*
 * Tests the game log: how one line is built from a timestamp, thread tag and printf format, and
 * how Starte, Schreibe, LeereWarteschlange and Schliesse route lines to the file and the display.
 * A fixture gives each dispatch test its own Zarvo_Log, a temporary folder and a counter the test
 * sets by hand. It also restores t_logfile and t_debug afterwards. Lines from other threads or
 * written before Starte are held back. They reach the file and the display only later, on the main
 * thread, behind what is already there.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "LogHilfen.h"
#include "Plattform/system/Faden.h"
#include "Plattform/system/Zaehler.h"
#include "Zarvo_Log.h"
#include "Zarvo_Start.h"

namespace {

using testhilfe::LiesDatei;
using testhilfe::Mitschnitt;
using testhilfe::NachrichtVon;
using testhilfe::TempOrdner;

// The format attribute lets the compiler check each test's arguments against its format string, as
// it would for printf.
size_t Baue(char* puffer, int64_t mikrosekunden, uint32_t fadenId, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
size_t Baue(char* puffer, int64_t mikrosekunden, uint32_t fadenId, const char* format, ...) {
  va_list argumente;
  va_start(argumente, format);
  // BaueZeile takes a va_list, so this wrapper gives the tests a printf-style call.
  const size_t laenge = Zarvo_Log::BaueZeile(puffer, mikrosekunden, fadenId, format, argumente);
  va_end(argumente);
  return laenge;
}

// FNV-1a 64 over the four bytes of the id, lowest first; the tag is the low 16 bits.
uint16_t Fnv1a64Kennung(uint32_t id) {
  // The bytes are hashed lowest first, so the result does not depend on the host's byte order.
  const uint8_t bytes[4] = {uint8_t(id), uint8_t(id >> 8), uint8_t(id >> 16), uint8_t(id >> 24)};
  uint64_t hash = 0xcbf29ce484222325ull;
  for (uint8_t byte : bytes) {
    hash ^= byte;
    hash *= 0x100000001b3ull;
  }
  // Only the low 16 bits are kept, which fits the four hex digits of the "(tXXXX)" prefix.
  return uint16_t(hash & 0xFFFF);
}

// Restores a bool variable's value at the end of a test.
class BoolZuruecksetzer {
 public:
  // Takes the value at construction and writes it back through SetzeBool in the destructor, so a
  // test may switch the variable freely.
  explicit BoolZuruecksetzer(Zarvo_Variable& v) : variable(v), alt(v.boolWert) {}
  ~BoolZuruecksetzer() { variable.SetzeBool(alt); }

 private:
  Zarvo_Variable& variable;
  bool alt;
};

// A plain global, read through the function LiesTestZaehler, which the dispatch fixture installs
// as the log's counter source.
int64_t g_Zaehler = 0;
int64_t LiesTestZaehler() { return g_Zaehler; }

// ---- Format --------------------------------------------------------------------------------

TEST(LogFormat, FadenKennungWieFnv1a64) {
  struct Fall {
    uint32_t id;
    uint16_t kennung;
  };
  const Fall faelle[] = {{0, 0x13f5}, {1, 0x5764}, {1234, 0xc83b}, {0x12345678, 0x3365}, {0xFFFFFFFF, 0x3951}};
  for (const Fall& f : faelle) {
    EXPECT_EQ(Fnv1a64Kennung(f.id), f.kennung) << f.id;
    // The log's own function must agree with the reference hash above for every listed id.
    EXPECT_EQ(Zarvo_Log::FadenKennung(f.id), f.kennung) << f.id;
  }
}

TEST(LogFormat, PraefixAusZeitUndFaden) {
  char puffer[Zarvo_Log::MAX_ZEILE + 2];
  struct Fall {
    int64_t mikrosekunden;
    const char* praefix;
  };
  // The seconds part is padded to at least four digits and the rest to six: 65'500'000 becomes
  // "0065:500000", and 12'345'000'001 widens to "12345:000001".
  const Fall faelle[] = {
      {65'500'000, "0065:500000 (t5764): "},
      {0, "0000:000000 (t5764): "},
      {999'999, "0000:999999 (t5764): "},
      {12'345'000'001, "12345:000001 (t5764): "},
  };
  for (const Fall& f : faelle) {
    // Thread id 1 gives the tag shown in every prefix here.
    const size_t laenge = Baue(puffer, f.mikrosekunden, 1, "x");
    EXPECT_EQ(std::string(puffer, laenge), std::string(f.praefix) + "x\n");
  }
}

TEST(LogFormat, Zeilenende) {
  char puffer[Zarvo_Log::MAX_ZEILE + 2];
  const std::string praefix = "0001:000002 (t5764): ";
  struct Fall {
    const char* format;
    std::string erwartet;
  };
  const Fall faelle[] = {
      {"", praefix + "\n"},
      {"text", praefix + "text\n"},
      {"text\n", praefix + "text\n"},
      {"zwei\n\n", praefix + "zwei\n\n"},
      {"%d%%", praefix + "42%\n"},
  };
  for (const Fall& f : faelle) {
    // The extra 42 is used only by "%d%%". A format without its own newline gets one. A single
    // trailing newline is not doubled, and "zwei\n\n" keeps both newlines.
    const size_t laenge = Baue(puffer, 1'000'002, 1, f.format, 42);
    EXPECT_EQ(std::string(puffer, laenge), f.erwartet) << f.format;
    // The built line is also NUL-terminated just past its returned length.
    EXPECT_EQ(puffer[laenge], '\0');
  }
}

TEST(LogFormat, UeberlangeNachrichtWirdAuf1997ZeichenGekuerzt) {
  char puffer[Zarvo_Log::MAX_ZEILE + 2];
  const std::string lang(3000, 'x');
  const size_t laenge = Baue(puffer, 0, 1, "%s", lang.c_str());
  // The prefix is 21 characters, so a 3000-character message keeps 1997 - 21 = 1976 of them,
  // followed by the newline.
  ASSERT_EQ(laenge, 1998u);
  EXPECT_EQ(puffer[1997], '\n');
  EXPECT_EQ(std::memchr(puffer, '\0', laenge), nullptr);
  EXPECT_EQ(std::string(puffer + 21, 1997 - 21), std::string(1997 - 21, 'x'));

  // A message that fills the line exactly keeps all its characters.
  const std::string passend(1997 - 21, 'y');
  EXPECT_EQ(Baue(puffer, 0, 1, "%s", passend.c_str()), 1998u);
  EXPECT_EQ(std::string(puffer + 21, passend.size()), passend);
}

TEST(LogFormat, ScheiternderFormatierungGibtLeereNachricht) {
  char puffer[Zarvo_Log::MAX_ZEILE + 2];
  // A wide character that the "C" locale cannot convert: vsnprintf fails.
  const wchar_t breit[] = {0x00E4, 0};
  // The failing call still gives a full prefix and a newline, with an empty message between them.
  const size_t laenge = Baue(puffer, 0, 1, "%ls", breit);
  EXPECT_EQ(std::string(puffer, laenge), "0000:000000 (t5764): \n");
}

// ---- Dispatch ------------------------------------------------------------------------------

class LogVerteilung : public ::testing::Test {
 protected:
  void SetUp() override {
    // The counter does not start at zero. The Log-Start line still shows 0000:000000, so times
    // count from Starte.
    g_Zaehler = 5'000'000'000;
    win32::SetzeZaehlerQuelle(LiesTestZaehler);
  }
  void TearDown() override {
    // The log is closed before the members are destroyed, so the file is shut before the temporary
    // folder goes.
    log.Schliesse();
    win32::SetzeZaehlerQuelle(nullptr);
  }

  std::filesystem::path LogPfad() const { return ordner.Pfad() / "spiel.log"; }
  std::vector<std::string> DateiNachrichten() const {
    std::vector<std::string> ergebnis;
    std::istringstream inhalt(LiesDatei(LogPfad()));
    for (std::string zeile; std::getline(inhalt, zeile);) ergebnis.push_back(NachrichtVon(zeile));
    return ergebnis;
  }

  // Members are destroyed in reverse order, so the log goes before the folder is removed.
  TempOrdner ordner;
  Zarvo_Log log;  // a log of the test's own, in its start-up state
  BoolZuruecksetzer logfile{g_tLogfile};
  BoolZuruecksetzer debug{g_tDebug};
};

TEST_F(LogVerteilung, StarteSchreibtLogStartInDateiUndAnzeige) {
  Mitschnitt anzeige(&log);
  log.Starte(ordner.Pfad(), "spiel.log");
  // 65'500'000'000 counter steps after Starte appear as 0065:500000 in the next line.
  g_Zaehler += 65'500'000'000;
  log.Schreibe("Zeile %d", 1);
  ASSERT_TRUE(log.HatDatei());
  ASSERT_NE(log.Pfad(), nullptr);
  EXPECT_EQ(*log.Pfad(), LogPfad());

  const std::string kennung = [] {
    char text[8];
    // Schreibe runs on this thread here, so the expected tag comes from the current thread id.
    snprintf(text, sizeof text, "%04x", unsigned(Zarvo_Log::FadenKennung(win32::GetCurrentThreadId())));
    return std::string(text);
  }();
  const std::string inhalt = LiesDatei(LogPfad());
  EXPECT_EQ(inhalt, "0000:000000 (t" + kennung + "): Log-Start\n0065:500000 (t" + kennung + "): Zeile 1\n");
  // The display gets each whole line, with its prefix and newline, exactly as the file does.
  EXPECT_EQ(anzeige.zeilen, (std::vector<std::string>{"0000:000000 (t" + kennung + "): Log-Start\n",
                                                      "0065:500000 (t" + kennung + "): Zeile 1\n"}));
}

// The last run's log (a crash report at its end) stays as spiel.log.alt, in place of an older one;
// the new log starts empty under the old name.
TEST_F(LogVerteilung, StarteBehaeltDenVorigenLogAlsAlt) {
  const std::filesystem::path alt = ordner.Pfad() / "spiel.log.alt";
  testhilfe::SchreibeDatei(alt, "vorvoriger Lauf\n");
  testhilfe::SchreibeDatei(LogPfad(), "voriger Lauf\nAbsturzbericht\n");
  // Starte moves spiel.log over spiel.log.alt, replacing the older copy, and begins an empty
  // spiel.log.
  log.Starte(ordner.Pfad(), "spiel.log");
  log.Schreibe("dieser Lauf");
  EXPECT_EQ(DateiNachrichten(), (std::vector<std::string>{"Log-Start", "dieser Lauf"}));
  EXPECT_EQ(LiesDatei(alt), "voriger Lauf\nAbsturzbericht\n");
  log.Schliesse();

  // A second start rotates again, so .alt now holds this run's lines.
  log.Starte(ordner.Pfad(), "spiel.log");
  EXPECT_EQ(DateiNachrichten(), (std::vector<std::string>{"Log-Start"}));
  const std::string vorige = LiesDatei(alt);
  EXPECT_NE(vorige.find("): Log-Start\n"), std::string::npos) << vorige;
  EXPECT_NE(vorige.find("): dieser Lauf\n"), std::string::npos) << vorige;
}

// A previous log that cannot be moved aside is continued, with a line that says so, not emptied.
TEST_F(LogVerteilung, NichtBeiseitegelegterLogWirdFortgesetzt) {
  const std::filesystem::path alt = ordner.Pfad() / "spiel.log.alt";
  // A non-empty directory at the .alt path makes the move fail.
  std::filesystem::create_directory(alt);
  testhilfe::SchreibeDatei(alt / "im Weg", "");
  testhilfe::SchreibeDatei(LogPfad(), "voriger Lauf\nAbsturzbericht\n");
  log.Starte(ordner.Pfad(), "spiel.log");
  log.Schreibe("dieser Lauf");
  EXPECT_EQ(DateiNachrichten(),
            (std::vector<std::string>{"voriger Lauf", "Absturzbericht", "Log-Start",
                                      "! Voriger Log nicht nach " + alt.string() + " verschoben, er wird fortgesetzt",
                                      "dieser Lauf"}));
  // The directory in the way is left alone.
  EXPECT_TRUE(std::filesystem::is_directory(alt));
}

TEST_F(LogVerteilung, StarteInOrdnerMitUmlautUndKanji) {
  const auto unterordner = ordner.Pfad() / "Prüfung 漢字";
  std::filesystem::create_directory(unterordner);
  log.Starte(unterordner, "spiel.log");
  log.Schreibe("Grüße");
  log.Schliesse();
  // Offset 21 means Log-Start sits right after the first prefix, so the file began empty despite
  // the non-ASCII folder name.
  EXPECT_EQ(LiesDatei(unterordner / "spiel.log").find("Log-Start\n"), 21u);
  EXPECT_NE(LiesDatei(unterordner / "spiel.log").find("Grüße\n"), std::string::npos);
}

TEST_F(LogVerteilung, UnoeffnbareDateiLaesstLogOhneDateiLaufen) {
  Mitschnitt anzeige(&log);
  // The folder does not exist, so the file cannot be opened, but the log still runs and feeds the
  // display.
  log.Starte(ordner.Pfad() / "gibt es nicht", "spiel.log");
  log.Schreibe("trotzdem");
  EXPECT_TRUE(log.IstAktiv());
  EXPECT_FALSE(log.HatDatei());
  EXPECT_EQ(anzeige.Nachrichten(), (std::vector<std::string>{"Log-Start", "trotzdem"}));
}

TEST_F(LogVerteilung, OhneLogfileKeineDatei_AnzeigeBekommtAlles) {
  testhilfe::SchreibeDatei(LogPfad(), "alter Log\n");
  // With t_logfile off, Starte neither writes a file nor rotates an existing one.
  g_tLogfile.SetzeBool(false);
  Mitschnitt anzeige(&log);
  log.Starte(ordner.Pfad(), "spiel.log");
  log.Schreibe("eins");
  log.Schreibe("!zwei");
  EXPECT_FALSE(log.HatDatei());
  EXPECT_EQ(anzeige.Nachrichten(), (std::vector<std::string>{"Log-Start", "eins", "!zwei"}));
  log.Schliesse();
  EXPECT_EQ(LiesDatei(LogPfad()), "alter Log\n");
  EXPECT_FALSE(std::filesystem::exists(ordner.Pfad() / "spiel.log.alt")) << "without a new log the old one stays";

  std::filesystem::remove(LogPfad());
  log.Starte(ordner.Pfad(), "spiel.log");
  // Without t_logfile, Starte creates no file where none exists.
  EXPECT_FALSE(std::filesystem::exists(LogPfad()));
}

// A second Starte without Schliesse: the earlier file is closed, not written on.
TEST_F(LogVerteilung, NeuerStartOhneLogfileSchliesstDieAlteDatei) {
  log.Starte(ordner.Pfad(), "spiel.log");
  ASSERT_TRUE(log.HatDatei());
  g_tLogfile.SetzeBool(false);
  log.Starte(ordner.Pfad(), "spiel.log");
  EXPECT_FALSE(log.HatDatei());
  EXPECT_EQ(log.Pfad(), nullptr);
  // Turning t_logfile back on does not reopen a file until the next Starte.
  g_tLogfile.SetzeBool(true);
  log.Schreibe("nicht in die alte Datei");
  EXPECT_EQ(DateiNachrichten(), (std::vector<std::string>{"Log-Start"}));
}

// Crash mode writes by descriptor: after a restart without a file it must not write to the
// descriptor the closed file had, which the next opened file reuses.
TEST_F(LogVerteilung, NeuerStartOhneLogfileLaesstDenAltenDeskriptorLos) {
  log.Starte(ordner.Pfad(), "spiel.log");
  g_tLogfile.SetzeBool(false);
  log.Starte(ordner.Pfad(), "spiel.log");
  const std::filesystem::path andere = ordner.Pfad() / "andere.txt";
  // Opened after the log's file was closed, this file can get the freed descriptor number.
  FILE* fremd = std::fopen(andere.c_str(), "wb");
  ASSERT_NE(fremd, nullptr);
  testing::internal::CaptureStderr();
  log.BeginneAbsturz();
  log.Schreibe("im Absturz");
  const std::string fehlerAusgabe = testing::internal::GetCapturedStderr();
  std::fclose(fremd);
  // The crash-mode line went to stderr, and none of it reached the other file.
  EXPECT_EQ(LiesDatei(andere), "");
  EXPECT_NE(fehlerAusgabe.find("): im Absturz\n"), std::string::npos) << fehlerAusgabe;
}

TEST_F(LogVerteilung, DebugAusgabeNurMitTDebug) {
  Mitschnitt anzeige(&log);
  log.Starte(ordner.Pfad(), "spiel.log");
  g_tDebug.SetzeBool(false);
  log.DebugAusgabe("still %d", 1);
  g_tDebug.SetzeBool(true);
  log.DebugAusgabe("laut %d", 2);
  EXPECT_EQ(anzeige.Nachrichten(), (std::vector<std::string>{"Log-Start", "laut 2"}));
}

TEST_F(LogVerteilung, ArbeiterZeilenErstNachDemLeeren_HinterDenZeilenDesHauptfadens) {
  Mitschnitt anzeige(&log);
  log.Starte(ordner.Pfad(), "spiel.log");
  log.Schreibe("haupt 1");
  std::thread arbeiter([this] {
    for (int i = 0; i < 45; ++i) log.Schreibe("arbeiter %d", i);
    // On a worker thread, LeereWarteschlange returns without writing anything.
    log.LeereWarteschlange();  // not the main thread: does nothing
  });
  arbeiter.join();
  log.Schreibe("haupt 2");
  std::vector<std::string> erwartet = {"Log-Start", "haupt 1", "haupt 2"};
  EXPECT_EQ(anzeige.Nachrichten(), erwartet);
  EXPECT_EQ(DateiNachrichten(), erwartet);

  // On the main thread, the 45 queued worker lines come out in order, behind the main thread's
  // lines.
  log.LeereWarteschlange();
  for (int i = 0; i < 45; ++i) erwartet.push_back("arbeiter " + std::to_string(i));
  EXPECT_EQ(anzeige.Nachrichten(), erwartet);
  EXPECT_EQ(DateiNachrichten(), erwartet);
}

TEST_F(LogVerteilung, SchliesseLeertDieWarteschlangeUndSchliesstDieDatei) {
  log.Starte(ordner.Pfad(), "spiel.log");
  std::thread([this] { log.Schreibe("spaet"); }).join();
  // Schliesse empties the queue first, so the worker's "spaet" still reaches the file.
  log.Schliesse();
  EXPECT_FALSE(log.IstAktiv());
  EXPECT_FALSE(log.HatDatei());
  EXPECT_EQ(log.Pfad(), nullptr);
  // After Schliesse, the log is inactive and this line is dropped.
  log.Schreibe("nach dem Schliessen");
  EXPECT_EQ(DateiNachrichten(), (std::vector<std::string>{"Log-Start", "spaet"}));
}

TEST_F(LogVerteilung, ZeilenVorDemStartFolgenLogStart) {
  Mitschnitt anzeige(&log);
  testing::internal::CaptureStderr();
  // Every fiftieth line is marked as an error with a leading '!'.
  for (int i = 0; i < 150; ++i) log.Schreibe(i % 50 == 0 ? "!vorher %d" : "vorher %d", i);
  std::thread([this] { log.Schreibe("!fremder Faden"); }).join();
  const std::string fehlerAusgabe = testing::internal::GetCapturedStderr();
  // Before Starte, nothing reaches the display.
  EXPECT_TRUE(anzeige.zeilen.empty());

  log.Starte(ordner.Pfad(), "spiel.log");
  std::vector<std::string> erwartet = {"Log-Start"};
  // Of the 150 early lines, only the first 100 are replayed after Log-Start. The other thread's
  // line is not among them.
  for (int i = 0; i < 100; ++i) erwartet.push_back((i % 50 == 0 ? "!vorher " : "vorher ") + std::to_string(i));
  EXPECT_EQ(anzeige.Nachrichten(), erwartet);
  EXPECT_EQ(DateiNachrichten(), erwartet);

  // Error lines went to stderr at once, the others did not.
  for (int i : {0, 50, 100}) EXPECT_NE(fehlerAusgabe.find("!vorher " + std::to_string(i) + "\n"), std::string::npos) << i;
  // "!vorher 100" reached stderr even though that line was not replayed.
  EXPECT_EQ(fehlerAusgabe.find("vorher 1\n"), std::string::npos);
}

TEST_F(LogVerteilung, ZweiteAnzeigeErsetztDieErste) {
  log.Starte(ordner.Pfad(), "spiel.log");
  Mitschnitt erste(&log);
  log.Schreibe("an die erste");
  {
    // Constructing a display makes it the log's only display.
    Mitschnitt zweite(&log);
    log.Schreibe("an die zweite");
    EXPECT_EQ(zweite.Nachrichten(), (std::vector<std::string>{"an die zweite"}));
  }
  // The second display's destructor left the log with no display, so this line reaches neither.
  log.Schreibe("an keine");
  EXPECT_EQ(erste.Nachrichten(), (std::vector<std::string>{"an die erste"}));

  // Destroying a display that is no longer the log's leaves the current one in place.
  auto dritte = std::make_unique<Mitschnitt>(&log);
  Mitschnitt vierte(&log);
  dritte.reset();
  log.Schreibe("an die vierte");
  EXPECT_EQ(vierte.Nachrichten(), (std::vector<std::string>{"an die vierte"}));
}

// FuehreZeileAus echoes the line to the display's log and runs it as a console command.
TEST(LogKonsole, FuehreZeileAusSchreibtEchoUndFuehrtAus) {
  testhilfe::GestarteterLog gestartet;
  // Clears what the helper's own start-up already recorded.
  gestartet.anzeige.Leere();
  gestartet.anzeige.FuehreZeileAus("set displaydepth");
  gestartet.anzeige.FuehreZeileAus("gibtsnicht 1");
  EXPECT_EQ(gestartet.anzeige.Nachrichten(),
            (std::vector<std::string>{">set displaydepth", "displaydepth = 32", ">gibtsnicht 1",
                                      "!Unbekannter Befehl \"gibtsnicht\""}));
}

TEST(LogKonsole, ErsteZeileDerDatei) {
  {
    testhilfe::GestarteterLog gestartet;
    const std::string inhalt = LiesDatei(gestartet.ordner.Pfad() / "spiel.log");
    const std::string ersteZeile = inhalt.substr(0, inhalt.find('\n'));
    // The first line of the file is a prefix followed by Log-Start, with nothing before it.
    EXPECT_TRUE(std::regex_match(ersteZeile, std::regex(R"(\d{4}:\d{6} \(t[0-9a-f]{4}\): Log-Start)"))) << ersteZeile;
  }
  // Leaving the scope of GestarteterLog closes the global log.
  EXPECT_FALSE(g_Log.IstAktiv());
}

}  // namespace
