// The editor's scene file: opening a missing, shipped or damaged file, saving on leaving, a
// failed save with its rescue copy, and a damaged file moved aside instead of overwritten.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>

#include "Dauerhaft.h"
#include "EditorTestBasis.h"
#include "SzenenDatei.h"
#include "TDateiSystem.h"

namespace {

std::vector<uint8_t> LiesDatei(const std::filesystem::path& pfad) {
  std::ifstream datei(pfad, std::ios::binary);
  return {std::istreambuf_iterator<char>(datei), {}};
}
void SchreibeDatei(const std::filesystem::path& pfad, const std::vector<uint8_t>& bytes) {
  std::ofstream datei(pfad, std::ios::binary | std::ios::trunc);
  datei.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class EditorDatei : public EditorTest {
 public:
  std::filesystem::path Beiseite(const std::string& endung = "") const {
    return ordner / "Daten" / ("szene.dat.beschaedigt" + endung);
  }
  std::filesystem::path Gerettet(const std::string& endung = "") const { return Benutzer() / ("szene.dat.gerettet" + endung); }
  // From now on every save of the scene file fails: a folder holds its temporary file's name.
  void VerhindereSpeichern() {
    fest.emplace("fest");
    std::filesystem::create_directory(ordner / "Daten" / "szene.dat.neu-fest");
  }
  static std::string Gescheitert(const std::filesystem::path& szene, const std::filesystem::path& kopie) {
    return "!Spiel::Editor: '" + szene.string() + "' konnte nicht gespeichert werden; die Karte liegt in '" + kopie.string() +
           "'.";
  }
  std::optional<dauerhaft::FesterNebenname> fest;
  // A block set at cell (4, 1, 9) of the map in hand.
  void EineAenderung() {
    KlickeAuf(ZellMitte(4, 9));
    ASSERT_EQ(Tiefe(), 1u);
  }
};

TEST_F(EditorDatei, OhneDateiDieStandardkarteUndBeimVerlassenEineDatei) {
  OeffneEditor();
  Ruhig();
  EXPECT_EQ(K().X, 64u);
  EXPECT_EQ(K().Y, 16u);
  EXPECT_EQ(K().Z, 32u);
  EXPECT_EQ(K().ZelleBei(10, 0, 10).typ, 1u);
  EXPECT_FALSE(E().DateiBeschaedigt());
  EXPECT_EQ(log.Anzahl("!"), 0u);
  const Karte karte = K();
  BeendeEditor();
  Karte gelesen;
  ASSERT_EQ(Spiel::SzenenDatei::Lade(SzenenPfad(), gelesen), Spiel::SzenenDatei::Ergebnis::Geladen);
  EXPECT_TRUE(KartenBitgleich(gelesen, karte));
}

TEST_F(EditorDatei, MitgelieferteSzeneUnveraendertByteGleich) {
  NimmMitgelieferteSzene();
  const std::vector<uint8_t> vorher = LiesDatei(SzenenPfad());
  ASSERT_GT(vorher.size(), 64u);
  OeffneEditor();
  Bilder(3);
  BeendeEditor();
  EXPECT_EQ(LiesDatei(SzenenPfad()), vorher);
  EXPECT_EQ(LiesDatei(MORVELUNT_MITGELIEFERTE_SZENE), vorher);
}

// The program ends (the editor's destructor) and the save fails: the old file stays, and the
// edited map is in the user-data folder, byte for byte what the scene file would hold; one line
// names both paths.
TEST_F(EditorDatei, FehlgeschlagenesSpeichernBeimBeendenRettetDieKarte) {
  OeffneFixture();
  const std::vector<uint8_t> vorher = LiesDatei(SzenenPfad());
  EineAenderung();
  const std::vector<uint8_t> karte = Bytes(K());
  ASSERT_NE(karte, vorher);
  VerhindereSpeichern();
  BeendeEditor();
  EXPECT_EQ(LiesDatei(SzenenPfad()), vorher);
  EXPECT_EQ(LiesDatei(Gerettet()), karte);
  EXPECT_EQ(NamenIn(Benutzer()), std::set<std::string>{"szene.dat.gerettet"});
  EXPECT_EQ(log.Anzahl("!SzenenDatei::Speichere()"), 1u);
  EXPECT_EQ(log.Anzahl("!Spiel::Editor"), 1u);
  EXPECT_TRUE(log.Enthaelt(Gescheitert(SzenenPfad(), Gerettet()))) << log.zeilen.back();
}

// A failed save while the editor stays open (F4): the copy goes to the first free name, and the
// header lines say that the level was not saved and where the copy is, or that the copy failed
// too. The next save that works clears them.
TEST_F(EditorDatei, FehlgeschlagenesSpeichernSagtEsInDenKopfzeilen) {
  const std::string nicht = "Fehler: szene.dat nicht gespeichert - Platz schaffen, dann F4";
  struct Fall {
    const char* name;
    std::function<void(EditorDatei&)> vorher;
    std::string endung;  // of the copy written or tried; empty tried: no free name
    bool gerettet;
  };
  const Fall faelle[] = {
      {"frei", [](EditorDatei&) {}, "", true},
      {"der erste Name belegt", [](EditorDatei& t) { SchreibeDatei(t.Gerettet(), {7}); }, "2", true},
      {"alle Namen belegt",
       [](EditorDatei& t) {
         for (int n = 1; n <= TDateiSystem::MAX_NUMMER; ++n) SchreibeDatei(t.Gerettet(n == 1 ? "" : std::to_string(n)), {7});
       },
       "", false},
      {"der Benutzerordner ist eine Datei",
       [](EditorDatei& t) {
         std::filesystem::remove(t.Benutzer());
         SchreibeDatei(t.Benutzer(), {7});
       },
       "", false},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    OeffneFixture();
    EineAenderung();
    const std::vector<uint8_t> karte = Bytes(K());
    f.vorher(*this);
    VerhindereSpeichern();
    log.zeilen.clear();
    EXPECT_FALSE(E().Speichere());
    Bild();
    ASSERT_NE(TextBei(10, 90), nullptr);
    EXPECT_EQ(TextBei(10, 90)->text, nicht);
    ASSERT_NE(TextBei(10, 110), nullptr);
    const std::filesystem::path kopie = Gerettet(f.endung);
    EXPECT_EQ(log.Anzahl("!Spiel::Editor"), 1u);
    if (f.gerettet) {
      EXPECT_EQ(LiesDatei(kopie), karte);
      EXPECT_EQ(TextBei(10, 110)->text, "Kopie der Karte: " + kopie.string());
      EXPECT_TRUE(log.Enthaelt(Gescheitert(SzenenPfad(), kopie)));
    } else {
      EXPECT_EQ(TextBei(10, 110)->text, "Auch die Kopie " + kopie.string() + " konnte nicht geschrieben werden");
      EXPECT_TRUE(log.Enthaelt("!Spiel::Editor: '" + SzenenPfad().string() +
                               "' konnte nicht gespeichert werden, auch nicht die Kopie '" + kopie.string() + "'."));
    }

    fest.reset();
    EXPECT_TRUE(E().Speichere());
    Bild();
    EXPECT_EQ(TextBei(10, 90), nullptr);
    EXPECT_EQ(TextBei(10, 110), nullptr);
    EXPECT_EQ(LiesDatei(SzenenPfad()), karte);
    BeendeEditor();
    std::filesystem::remove_all(Benutzer());
    std::filesystem::create_directory(Benutzer());
    std::filesystem::remove(ordner / "Daten" / "szene.dat.neu-fest");
  }
}

// A save that worked and no change since: leaving does not save again; a change after it does.
TEST_F(EditorDatei, NachGelungenemSpeichernSpeichertNurEineAenderung) {
  OeffneFixture();
  ASSERT_TRUE(E().Speichere());
  VerhindereSpeichern();
  BeendeEditor();
  EXPECT_EQ(log.Anzahl("!"), 0u);

  fest.reset();
  OeffneFixture();
  ASSERT_TRUE(E().Speichere());
  EineAenderung();
  const std::vector<uint8_t> karte = Bytes(K());
  BeendeEditor();
  EXPECT_EQ(LiesDatei(SzenenPfad()), karte);
}

// ---- a damaged file ----

struct Schaden {
  const char* name;
  std::function<void(std::vector<uint8_t>&)> anwenden;
};

const Schaden SCHAEDEN[] = {
    {"one byte cut", [](std::vector<uint8_t>& b) { b.pop_back(); }},
    {"width past the limit", [](std::vector<uint8_t>& b) { b[33] = 0x40; }},  // X = 16 + 0x4000
    {"huge object count",
     [](std::vector<uint8_t>& b) {
       // "VCTR" and the count stand before the records and the two end markers.
       const size_t zaehler = b.size() - 8 - 92 * OBJEKTE - 8;
       for (size_t i = 0; i < 8; ++i) b[zaehler + i] = i < 3 ? 0 : 0xFF;
     }},
};

class EditorBeschaedigt : public EditorDatei {
 public:
  // The fixture's file damaged; the editor opened on it.
  std::vector<uint8_t> OeffneBeschaedigt(const Schaden& schaden) {
    SchreibeSzene(FIXTURE, MitTyp9);
    std::vector<uint8_t> bytes = LiesDatei(SzenenPfad());
    schaden.anwenden(bytes);
    SchreibeDatei(SzenenPfad(), bytes);
    log.zeilen.clear();
    OeffneEditor();
    Ruhig();
    return bytes;
  }
};

TEST_F(EditorBeschaedigt, MeldungUndHinweis) {
  for (const Schaden& s : SCHAEDEN) {
    SCOPED_TRACE(s.name);
    OeffneBeschaedigt(s);
    EXPECT_TRUE(E().DateiBeschaedigt());
    EXPECT_EQ(K().X, 64u) << "the default map";
    EXPECT_GE(log.Anzahl("!"), 2u) << "the loader's line and the editor's";
    EXPECT_EQ(log.Anzahl("!Spiel::Editor"), 1u);
    EXPECT_TRUE(log.Enthaelt(
        "!Spiel::Editor: 'szene.dat' ist beschädigt; bearbeitet wird die Standardkarte, die Datei bleibt erhalten."));
    const Editor::Text* hinweis = TextBei(10, 70);
    ASSERT_NE(hinweis, nullptr);
    EXPECT_EQ(hinweis->text, "Achtung: szene.dat ist beschädigt - Standardkarte");
    BeendeEditor();
  }
}

TEST_F(EditorBeschaedigt, UnveraendertBleibtDieDatei) {
  for (const Schaden& s : SCHAEDEN) {
    SCOPED_TRACE(s.name);
    const std::vector<uint8_t> bytes = OeffneBeschaedigt(s);
    Bilder(3);
    BeendeEditor();
    EXPECT_EQ(LiesDatei(SzenenPfad()), bytes);
    EXPECT_FALSE(std::filesystem::exists(Beiseite()));
  }
}

TEST_F(EditorBeschaedigt, NachEinerAenderungBeiseiteGelegt) {
  for (const Schaden& s : SCHAEDEN) {
    SCOPED_TRACE(s.name);
    const std::vector<uint8_t> bytes = OeffneBeschaedigt(s);
    EineAenderung();
    const Karte karte = K();
    BeendeEditor();
    EXPECT_EQ(LiesDatei(Beiseite()), bytes);
    Karte gelesen;
    ASSERT_EQ(Spiel::SzenenDatei::Lade(SzenenPfad(), gelesen), Spiel::SzenenDatei::Ergebnis::Geladen);
    EXPECT_TRUE(KartenBitgleich(gelesen, karte));
    std::filesystem::remove(Beiseite());
  }
}

TEST_F(EditorBeschaedigt, BelegterNameGehtWeiterZuZwei) {
  const std::vector<uint8_t> bytes = OeffneBeschaedigt(SCHAEDEN[0]);
  SchreibeDatei(Beiseite(), {1, 2, 3});
  EineAenderung();
  BeendeEditor();
  EXPECT_EQ(LiesDatei(Beiseite()), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(LiesDatei(Beiseite("2")), bytes);
}

// With no free name the damaged file stays; the edit is not lost but goes to the rescue copy.
TEST_F(EditorBeschaedigt, OhneFreienNamenWirdNichtsDarueberGeschrieben) {
  const std::vector<uint8_t> bytes = OeffneBeschaedigt(SCHAEDEN[1]);
  for (int n = 1; n <= 100; ++n) SchreibeDatei(Beiseite(n == 1 ? "" : std::to_string(n)), {});
  EineAenderung();
  const std::vector<uint8_t> karte = Bytes(K());
  BeendeEditor();
  EXPECT_EQ(LiesDatei(SzenenPfad()), bytes);
  EXPECT_EQ(log.Anzahl("nichts wurde darüber gespeichert"), 1u);
  EXPECT_FALSE(std::filesystem::exists(Beiseite("101")));
  EXPECT_EQ(LiesDatei(Gerettet()), karte);
  EXPECT_TRUE(log.Enthaelt(Gescheitert(SzenenPfad(), Gerettet())));
}

TEST_F(EditorBeschaedigt, VorhandeneAberUnlesbareDatei) {
  std::filesystem::create_directory(SzenenPfad());  // exists, does not read
  OeffneEditor();
  Ruhig();
  EXPECT_TRUE(E().DateiBeschaedigt());
  EineAenderung();
  BeendeEditor();
  EXPECT_TRUE(std::filesystem::is_directory(Beiseite()));
  EXPECT_TRUE(std::filesystem::is_regular_file(SzenenPfad()));
}

}  // namespace
