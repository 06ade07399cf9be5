/*
 * Tests loading and saving of the XML configuration. Zarvo_Konfig::Lade reads a named file in a
 * folder, sets the registered Zarvo_Variable values by name and remembers the path in
 * g_KonfigPfad, and Zarvo_Konfig::Speichere writes the saved variables back to that path. The
 * fixture snapshots every registered variable's text before each test and restores it afterwards,
 * clearing the remembered path, and each test checks the log lines captured by the recording
 * display. The cases cover the exact output bytes, round trips with special characters, malformed
 * files that keep the defaults, document order, sync order, failed saves and setting damaged files
 * aside.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "Dauerhaft.h"
#include "LogHilfen.h"
#include "TDateiSystem.h"
#include "Zarvo_Konfig.h"
#include "Zarvo_Start.h"
#include "Zarvo_Variable.h"

namespace {

using testhilfe::LiesDatei;
using testhilfe::SchreibeDatei;

// The exact log lines expected: the first also for files that exist but do not parse, the second
// for parsed XML without usable content.
const char* const KEINE_DATEI = "?Keine Konfig-Datei gefunden, benutze Standardwerte.";
const char* const FEHLERHAFT = "?Konfig-Datei fehlerhaft, benutze Standardwerte.";

// Name to current text for every registered variable; an ordered map lets the whole state be
// compared at once.
std::map<std::string, std::string> AlleTexte() {
  std::map<std::string, std::string> texte;
  for (const auto& [name, variable] : *Zarvo_Variable::Register()) texte[name] = variable->text;
  return texte;
}

// The global log started with a recording display; every variable's text is restored at the end.
class Konfig : public ::testing::Test {
 protected:
  // The log is emptied so messages from start-up or earlier tests do not reach the assertions.
  void SetUp() override {
    for (const auto& [name, variable] : *Zarvo_Variable::Register()) gesichert.emplace_back(variable, variable->text);
    log.anzeige.Leere();
  }
  void TearDown() override {
    for (const auto& [variable, text] : gesichert) variable->SetzeText(text);
    // Clearing the path leaves no save target from this test to the next.
    g_KonfigPfad.clear();
  }

  std::filesystem::path Datei() const { return log.ordner.Pfad() / "spiel.cfg"; }
  // Writes `inhalt` as spiel.cfg and loads it; returns the messages of the load.
  std::vector<std::string> LadeText(std::string_view inhalt) {
    SchreibeDatei(Datei(), inhalt);
    // Emptied after writing, so only the messages of the load are returned.
    log.anzeige.Leere();
    Zarvo_Konfig::Lade(log.ordner.Pfad(), "spiel.cfg");
    return log.anzeige.Nachrichten();
  }

  // Provides the temporary folder and the recording display used by every test.
  testhilfe::GestarteterLog log;
  std::vector<std::pair<Zarvo_Variable*, std::string>> gesichert;
};

// A variable with flags 0 is not written. The saved ones appear sorted by name, each as a var
// element with name and wert attributes, with booleans as "ja" or "nein". Lade remembers the path
// even though the file does not exist yet.
TEST_F(Konfig, SpeichertDieGespeichertenVariablenNachNamen) {
  Zarvo_Variable ungespeichert("aa_fluechtig", Zarvo_Variable::TEXT, "weg", 0, nullptr);
  Zarvo_Konfig::Lade(log.ordner.Pfad(), "spiel.cfg");
  EXPECT_EQ(g_KonfigPfad, Datei());
  Zarvo_Konfig::Speichere();

  EXPECT_EQ(LiesDatei(Datei()),
            "<?xml version=\"1.0\" ?>\n"
            "<config>\n"
            "    <var name=\"debugShader\" wert=\"nein\" />\n"
            "    <var name=\"displaydepth\" wert=\"32\" />\n"
            "    <var name=\"displayheight\" wert=\"0\" />\n"
            "    <var name=\"displaywidth\" wert=\"0\" />\n"
            "    <var name=\"fullscreen\" wert=\"ja\" />\n"
            "    <var name=\"sprache\" wert=\"-1\" />\n"
            "    <var name=\"t_debug\" wert=\"ja\" />\n"
            "    <var name=\"t_logfile\" wert=\"ja\" />\n"
            "    <var name=\"vsync\" wert=\"ja\" />\n"
            "</config>\n");

  // The same read back by the XML library: declaration, one root, only "var" with two attributes.
  TiXmlDocument dokument;
  ASSERT_TRUE(dokument.LoadFile(Datei().c_str()));
  const TiXmlDeclaration* deklaration = dokument.FirstChild()->ToDeclaration();
  ASSERT_NE(deklaration, nullptr);
  EXPECT_STREQ(deklaration->Version(), "1.0");
  EXPECT_STREQ(deklaration->Encoding(), "");
  EXPECT_STREQ(deklaration->Standalone(), "");
  const TiXmlElement* wurzel = dokument.RootElement();
  ASSERT_NE(wurzel, nullptr);
  EXPECT_EQ(wurzel->ValueStr(), "config");
  // The document must have a single root element.
  EXPECT_EQ(wurzel->NextSibling(), nullptr);
  std::vector<std::string> namen;
  for (const TiXmlNode* kind = wurzel->FirstChild(); kind; kind = kind->NextSibling()) {
    const TiXmlElement* var = kind->ToElement();
    ASSERT_NE(var, nullptr);
    EXPECT_EQ(var->ValueStr(), "var");
    // A var element has no children and no text.
    EXPECT_EQ(var->FirstChild(), nullptr);
    const TiXmlAttribute* erstes = var->FirstAttribute();
    ASSERT_NE(erstes, nullptr);
    EXPECT_EQ(erstes->NameTStr(), "name");
    ASSERT_NE(erstes->Next(), nullptr);
    EXPECT_EQ(erstes->Next()->NameTStr(), "wert");
    EXPECT_EQ(erstes->Next()->Next(), nullptr);
    namen.push_back(erstes->ValueStr());
  }
  EXPECT_EQ(namen, (std::vector<std::string>{"debugShader", "displaydepth", "displayheight", "displaywidth",
                                             "fullscreen", "sprache", "t_debug", "t_logfile", "vsync"}));
}

// Quotes, angle brackets, ampersand, apostrophe, non-ASCII text, double and trailing spaces must
// survive a save and a load. A colour must be read from three numbers, one in exponent form, and
// loading a good file must log nothing.
TEST_F(Konfig, RundreiseMitSonderzeichen) {
  Zarvo_Variable text("zz_text", Zarvo_Variable::TEXT, "", Zarvo_Variable::GESPEICHERT, nullptr);
  Zarvo_Variable farbe("zz_farbe", Zarvo_Variable::FARBE, "", Zarvo_Variable::GESPEICHERT, nullptr);
  const std::string sonderbar = "a\"<&>'b äöüß 漢字  zwei Leerzeichen ";
  Zarvo_Konfig::Lade(log.ordner.Pfad(), "spiel.cfg");
  text.SetzeText(sonderbar);
  farbe.SetzeText("0.1 0.25 1e-3");
  g_DisplayBreite.SetzeInt(1920);
  g_Vollbild.SetzeBool(false);
  g_Sprache.SetzeInt(3);
  // Taken before the save, so the later comparison covers every variable and not only the ones
  // changed here.
  const auto gespeichert = AlleTexte();
  Zarvo_Konfig::Speichere();

  text.SetzeText("anders");
  farbe.SetzeText("");
  g_DisplayBreite.SetzeInt(0);
  g_Vollbild.SetzeBool(true);
  g_Sprache.SetzeInt(-1);
  log.anzeige.Leere();
  Zarvo_Konfig::Lade(log.ordner.Pfad(), "spiel.cfg");
  EXPECT_TRUE(log.anzeige.zeilen.empty());
  EXPECT_EQ(AlleTexte(), gespeichert);
  EXPECT_EQ(text.text, sonderbar);
  EXPECT_EQ(farbe.farbe.r, 0.1f);
  EXPECT_EQ(farbe.farbe.b, 1e-3f);
  EXPECT_FALSE(g_Vollbild.boolWert);
  EXPECT_EQ(g_DisplayBreite.intWert, 1920);
}

// Every bad file leaves all variables at their defaults. Even a valid displaywidth line is not
// applied when the rest does not parse. Unknown names are matched case-sensitively and skipped
// silently ("DisplayWidth"), and so are var elements missing an attribute.
TEST_F(Konfig, SchlechteDateienBehaltenDieStandardwerte) {
  std::string verschachtelt = "<config><var name=\"displaywidth\" wert=\"640\"/>";
  for (int i = 0; i < 50'000; ++i) verschachtelt += "<a>";
  for (int i = 0; i < 50'000; ++i) verschachtelt += "</a>";
  verschachtelt += "</config>";
  struct Fall {
    const char* name;
    std::string inhalt;
    const char* meldung;  // null: loads silently
  };
  const Fall faelle[] = {
      {"leer", "", KEINE_DATEI},
      {"nur Leerzeichen", "  \n ", KEINE_DATEI},
      {"kein XML", "displaywidth = 640\n", KEINE_DATEI},
      {"abgebrochen", "<config><var name=\"displaywidth\" wert=\"640\"", KEINE_DATEI},
      {"ohne Endmarke", "<config><var name=\"displaywidth\" wert=\"640\"/>", KEINE_DATEI},
      {"Binaerdaten", std::string("\0\xff\xfe<\x01", 5), KEINE_DATEI},
      {"50000 verschachtelte Elemente", verschachtelt, KEINE_DATEI},
      // UTF-8 lead bytes up to the end of the text (found by fuzzing).
      {"UTF-8-Anfangsbytes am Ende",
       "<?xml version=\"1.0\" ?>\n<config>\n  \xe0 <var name=\"debug#=\"\xe4\xe4\xe4\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe4\xe4\xe4\xe4\n",
       KEINE_DATEI},
      {"nur Deklaration", "<?xml version=\"1.0\" ?>", FEHLERHAFT},
      {"kein var", "<config><wert name=\"displaywidth\" wert=\"640\"/></config>", FEHLERHAFT},
      {"var nicht direkt unter der Wurzel", "<config><g><var name=\"displaywidth\" wert=\"640\"/></g></config>",
       FEHLERHAFT},
      {"leere Wurzel", "<config/>", FEHLERHAFT},
      {"unbekannte Namen", "<config><var name=\"gibtsnicht\" wert=\"1\"/><var name=\"DisplayWidth\" wert=\"1\"/></config>",
       nullptr},
      {"fehlende Attribute",
       "<config><var name=\"displaywidth\"/><var wert=\"640\"/><var nam=\"displaywidth\" wert=\"640\"/></config>",
       nullptr},
  };
  // Captured once; state is not reset between cases, so a value leaked by one case fails that case
  // and every later one.
  const auto standard = AlleTexte();
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    const auto meldungen = LadeText(f.inhalt);
    if (f.meldung) EXPECT_EQ(meldungen, std::vector<std::string>{f.meldung});
    else EXPECT_TRUE(meldungen.empty());
    EXPECT_EQ(AlleTexte(), standard);
  }

  // Missing, and a folder in its place.
  std::filesystem::remove(Datei());
  // The first pass has no file at all; the directory created at its end makes the second pass find
  // a folder under the file's name, and both must report KEINE_DATEI.
  for (int versuch = 0; versuch < 2; ++versuch) {
    log.anzeige.Leere();
    Zarvo_Konfig::Lade(log.ordner.Pfad(), "spiel.cfg");
    EXPECT_EQ(log.anzeige.Nachrichten(), std::vector<std::string>{KEINE_DATEI});
    EXPECT_EQ(AlleTexte(), standard);
    std::filesystem::create_directory(Datei());
  }
}

// Values are applied in document order, so the later displaywidth (800) wins. The root may have
// any name, comments and other elements are ignored, a var with a child element or an extra
// attribute still counts, and t_konfig and t_logfile are set from the file as well.
TEST_F(Konfig, LaedtInDokumentreihenfolge_AuchSchreibgeschuetzte) {
  const auto meldungen = LadeText(
      "<?xml version=\"1.0\" ?>\n<einstellungen>\n"
      "  <!-- comment -->\n"
      "  <var name=\"t_konfig\" wert=\"andere.cfg\"/>\n"
      "  <var name=\"t_logfile\" wert=\"nein\"/>\n"
      "  <var name=\"displaywidth\" wert=\"640\"/>\n"
      "  <anderes name=\"displayheight\" wert=\"480\"/>\n"
      "  <var name=\"displaywidth\" wert=\"800\"><kind/></var>\n"
      "  <var name=\"fullscreen\" wert=\"nein\" extra=\"1\"/>\n"
      "</einstellungen>\n");
  EXPECT_TRUE(meldungen.empty());
  EXPECT_EQ(g_tKonfig.text, "andere.cfg");
  EXPECT_FALSE(g_tLogfile.boolWert);
  EXPECT_EQ(g_DisplayBreite.intWert, 800);
  // The height stays 0 because only var elements are read.
  EXPECT_EQ(g_DisplayHoehe.intWert, 0);
  EXPECT_FALSE(g_Vollbild.boolWert);
}

// The file is replaced whole and is on the device when the save returns: synced under its
// temporary name, so before the rename, and then its folder.
TEST_F(Konfig, SpeichernSynchronisiertDateiUndOrdner) {
  Zarvo_Konfig::Lade(log.ordner.Pfad(), "spiel.cfg");
  SchreibeDatei(Datei(), "alt");
  // Called first so that the later call sees only the syncs made by the save.
  dauerhaft::SynchronisiertIn(log.ordner.Pfad());
  EXPECT_TRUE(Zarvo_Konfig::Speichere());
  // Compared in canonical form, as the recorded paths are.
  const std::filesystem::path wurzel = std::filesystem::weakly_canonical(log.ordner.Pfad());
  const std::vector<std::filesystem::path> synchronisiert = dauerhaft::SynchronisiertIn(log.ordner.Pfad());
  // Exactly two syncs in this order: the temporary file, then the folder after the rename.
  ASSERT_EQ(synchronisiert.size(), 2u);
  EXPECT_EQ(synchronisiert[0].parent_path(), wurzel);
  EXPECT_TRUE(synchronisiert[0].filename().string().starts_with("spiel.cfg.neu-")) << synchronisiert[0];
  EXPECT_EQ(synchronisiert[1], wurzel);
  EXPECT_TRUE(LiesDatei(Datei()).starts_with("<?xml version=\"1.0\" ?>\n<config>\n"));
  // No temporary file is left; only the config and the log remain.
  EXPECT_EQ(NamenIn(log.ordner.Pfad()), (std::set<std::string>{"spiel.cfg", "spiel.log"}));
}

// A save that fails, also after part of the file reached the disk, keeps the old file byte for
// byte, leaves no temporary file and says so in one line that names the path.
TEST_F(Konfig, GescheitertesSpeichernBehaeltDieAlteDatei) {
  struct Fall {
    const char* name;
    off_t grenze;                  // no file may grow past this many bytes; 0: no limit
    bool ordnerAmTemporaerenNamen;  // a folder holds the name of the temporary file
  };
  const Fall faelle[] = {
      {"Platte nach dem ersten Teil voll", 100, false},
      {"der temporaere Name ist ein Ordner", 0, true},
  };
  Zarvo_Konfig::Lade(log.ordner.Pfad(), "spiel.cfg");
  // Fixes the temporary suffix to "fest", so the temporary file is known to be spiel.cfg.neu-fest.
  dauerhaft::FesterNebenname fest("fest");
  const std::filesystem::path neu = log.ordner.Pfad() / "spiel.cfg.neu-fest";
  const std::string meldung = "!Zarvo_Konfig::Speichere(): '" + Datei().string() + "' konnte nicht sicher gespeichert werden.";
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    g_DisplayBreite.SetzeInt(1920);
    // A successful save first puts known old content in place.
    ASSERT_TRUE(Zarvo_Konfig::Speichere());
    const std::string alt = LiesDatei(Datei());
    g_DisplayBreite.SetzeInt(640);
    if (f.ordnerAmTemporaerenNamen) std::filesystem::create_directory(neu);
    log.anzeige.Leere();
    // Returns 0 only when the save fails and logs exactly the expected line, 1 when it succeeds
    // and 2 for any other log.
    const auto speichere = [&] {
      if (Zarvo_Konfig::Speichere()) return 1;
      return log.anzeige.Nachrichten() == std::vector<std::string>{meldung} ? 0 : 2;
    };
    // With a limit, the save runs under a file-size cap of 100 bytes so its write stops partway.
    EXPECT_EQ(f.grenze ? dauerhaft::MitDateiGrenze(f.grenze, speichere) : speichere(), 0);
    EXPECT_EQ(LiesDatei(Datei()), alt);
    EXPECT_EQ(std::filesystem::exists(neu), f.ordnerAmTemporaerenNamen) << "only a folder not of its own stays";
    // Removes the leftover folder so the next case starts without it.
    std::filesystem::remove(neu);
  }
}

// A file that is there but does not load is kept under the first free name of
// "spiel.cfg.beschaedigt", "...2" ... before the defaults are saved over it, once; a file that
// loads, or none, is replaced as it is.
TEST_F(Konfig, BeschaedigteDateiBleibtBeiseiteGelegtErhalten) {
  struct Fall {
    const char* name;
    std::function<void()> lege;  // puts the file (or what is in its place) there
    const char* beiseite;        // the name it is kept under; null: nothing is kept
  };
  const std::filesystem::path ordner = log.ordner.Pfad();
  // A folder under the file's name is also set aside, and when the first name is taken the next
  // numbered one is used.
  const Fall faelle[] = {
      {"kein XML", [&] { SchreibeDatei(Datei(), "displaywidth = 640\n"); }, "spiel.cfg.beschaedigt"},
      {"leer", [&] { SchreibeDatei(Datei(), ""); }, "spiel.cfg.beschaedigt"},
      {"ohne var", [&] { SchreibeDatei(Datei(), "<config><wert/></config>"); }, "spiel.cfg.beschaedigt"},
      {"ein Ordner", [&] { std::filesystem::create_directory(Datei()); }, "spiel.cfg.beschaedigt"},
      {"der erste Name belegt",
       [&] {
         SchreibeDatei(Datei(), "<config");
         SchreibeDatei(ordner / "spiel.cfg.beschaedigt", "frueher");
       },
       "spiel.cfg.beschaedigt2"},
      {"gut", [&] { SchreibeDatei(Datei(), "<config><var name=\"displaywidth\" wert=\"640\"/></config>"); }, nullptr},
      {"keine", [] {}, nullptr},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    f.lege();
    // Read before the load and save, since the save moves the old content away.
    const std::string vorher = std::filesystem::is_regular_file(Datei()) ? LiesDatei(Datei()) : "";
    const bool ordnerVorher = std::filesystem::is_directory(Datei());
    Zarvo_Konfig::Lade(ordner, "spiel.cfg");
    // Emptied after Lade, so only the save's messages are checked.
    log.anzeige.Leere();
    ASSERT_TRUE(Zarvo_Konfig::Speichere());
    const std::string gespeichert = LiesDatei(Datei());
    EXPECT_TRUE(gespeichert.starts_with("<?xml version=\"1.0\" ?>\n<config>\n"));
    if (f.beiseite) {
      const std::filesystem::path beiseite = ordner / f.beiseite;
      if (ordnerVorher) EXPECT_TRUE(std::filesystem::is_directory(beiseite));
      else EXPECT_EQ(LiesDatei(beiseite), vorher);
      EXPECT_EQ(log.anzeige.Nachrichten(), std::vector<std::string>{"?Zarvo_Konfig::Speichere(): die fehlerhafte Datei bleibt als '" +
                                                                      beiseite.string() + "' erhalten."});
    } else {
      EXPECT_TRUE(log.anzeige.Nachrichten().empty());
    }
    const std::set<std::string> namen = NamenIn(ordner);
    // A second save sets nothing aside, so the set of names must stay the same.
    ASSERT_TRUE(Zarvo_Konfig::Speichere());
    EXPECT_EQ(NamenIn(ordner), namen) << "the file saved is no longer damaged";
    // Everything but the log is removed so each case starts from an empty folder.
    for (const std::string& name : namen)
      if (name != "spiel.log") std::filesystem::remove_all(ordner / name);
  }
}

// With every name taken the damaged file stays and nothing is saved over it.
TEST_F(Konfig, OhneFreienNamenBleibtDieBeschaedigteDatei) {
  // Every numbered name from 1 to MAX_NUMMER is taken, so the damaged file cannot be set aside;
  // the save must fail, keep the file unchanged and log one line.
  SchreibeDatei(Datei(), "<config");
  for (int n = 1; n <= TDateiSystem::MAX_NUMMER; ++n) SchreibeDatei(TDateiSystem::NummerierterName(Datei(), ".beschaedigt", n), "");
  Zarvo_Konfig::Lade(log.ordner.Pfad(), "spiel.cfg");
  log.anzeige.Leere();
  EXPECT_FALSE(Zarvo_Konfig::Speichere());
  EXPECT_EQ(LiesDatei(Datei()), "<config");
  EXPECT_EQ(log.anzeige.Nachrichten(),
            std::vector<std::string>{"!Zarvo_Konfig::Speichere(): die fehlerhafte Datei '" + Datei().string() +
                                     "' konnte nicht beiseitegelegt werden (kein freier Name); nichts wurde gespeichert."});
}

TEST_F(Konfig, UnschreibbarerPfadLaesstNichtsZurueck) {
  // Loads from a folder that does not exist; the save after it must not create that folder.
  Zarvo_Konfig::Lade(log.ordner.Pfad() / "fehlt", "spiel.cfg");
  Zarvo_Konfig::Speichere();
  EXPECT_FALSE(std::filesystem::exists(log.ordner.Pfad() / "fehlt"));
}

}  // namespace
