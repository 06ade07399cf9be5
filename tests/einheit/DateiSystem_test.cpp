#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "Dauerhaft.h"
#include "EigenerOrdner.h"
#include "LogMitschnitt.h"
#include "TDateiSystem.h"

namespace {

// A stream that counts how often it is closed.
int schliessungen = 0;

FILE* ZaehlenderStrom() {
  cookie_io_functions_t funktionen{};
  funktionen.close = [](void*) {
    ++schliessungen;
    return 0;
  };
  return fopencookie(nullptr, "w", funktionen);
}

TDateiSystem::Datei GibZurueck() { return TDateiSystem::Datei(ZaehlenderStrom()); }

class DateiSystem : public ::testing::Test {
 protected:
  void SetUp() override { schliessungen = 0; }
  EigenerOrdner ordner;
};

TEST_F(DateiSystem, PfadMitZeichenAusserhalbVonAsciiOeffnetSich) {
  const std::filesystem::path pfad = ordner / "Prüfung 漢字 – Größe.bin";
  {
    TDateiSystem::Datei datei = TDateiSystem::OeffneDatei(pfad, "wb");
    ASSERT_TRUE(datei);
    ASSERT_EQ(std::fwrite("\x00\xFF" "abc", 1, 5, datei.Strom()), 5u);
  }
  TDateiSystem::Datei lesen = TDateiSystem::OeffneDatei(pfad, "rb");
  ASSERT_TRUE(lesen);
  char puffer[8] = {};
  EXPECT_EQ(std::fread(puffer, 1, sizeof puffer, lesen.Strom()), 5u);
  EXPECT_EQ(std::string(puffer, 5), std::string("\x00\xFF" "abc", 5));
  std::string inhalt;
  EXPECT_TRUE(TDateiSystem::LiesInhalt(pfad, inhalt));
  EXPECT_EQ(inhalt, std::string("\x00\xFF" "abc", 5));
}

TEST_F(DateiSystem, FehlendeDateiGibtLeerenGriff) {
  TDateiSystem::Datei datei = TDateiSystem::OeffneDatei(ordner / "fehlt.txt", "rb");
  EXPECT_FALSE(datei);
  EXPECT_EQ(datei.Strom(), nullptr);
  std::string inhalt = "bleibt";
  EXPECT_FALSE(TDateiSystem::LiesInhalt(ordner / "fehlt.txt", inhalt));
  EXPECT_FALSE(TDateiSystem::LiesInhalt(ordner.Pfad(), inhalt));  // a folder cannot be read
}

TEST_F(DateiSystem, NieGeoeffneteDateiSchliesstNichts) {
  {
    TDateiSystem::Datei leer;
    TDateiSystem::SchliesseDatei(leer);
    EXPECT_FALSE(leer);
    TDateiSystem::Datei offen(ZaehlenderStrom());
    leer = TDateiSystem::Datei();
  }
  EXPECT_EQ(schliessungen, 1);  // only the open one
}

TEST_F(DateiSystem, VerschobeneDateiWirdGenauEinmalGeschlossen) {
  {
    TDateiSystem::Datei erste = GibZurueck();
    TDateiSystem::Datei zweite(std::move(erste));
    EXPECT_FALSE(erste);
    TDateiSystem::Datei dritte;
    dritte = std::move(zweite);
    EXPECT_FALSE(zweite);
    EXPECT_TRUE(dritte);
    dritte = std::move(dritte);
    EXPECT_TRUE(dritte);
    EXPECT_EQ(schliessungen, 0);
  }
  EXPECT_EQ(schliessungen, 1);
}

TEST_F(DateiSystem, ZuweisungSchliesstDenAltenStromSofort) {
  TDateiSystem::Datei ziel(ZaehlenderStrom());
  ziel = GibZurueck();
  EXPECT_EQ(schliessungen, 1);
  TDateiSystem::SchliesseDatei(ziel);
  TDateiSystem::SchliesseDatei(ziel);
  EXPECT_EQ(schliessungen, 2);
  EXPECT_FALSE(ziel);
}

// A close that cannot flush what was buffered reports it; a file never opened closes fine.
TEST_F(DateiSystem, SchliessenMeldetEinenGescheitertenSchluss) {
  cookie_io_functions_t funktionen{};
  funktionen.write = [](void*, const char*, size_t) -> ssize_t { return -1; };
  funktionen.close = [](void*) { return 0; };
  TDateiSystem::Datei datei(fopencookie(nullptr, "w", funktionen));
  ASSERT_TRUE(datei);
  std::fputs("gepuffert", datei.Strom());
  EXPECT_FALSE(TDateiSystem::SchliesseDatei(datei));
  EXPECT_FALSE(datei);
  EXPECT_TRUE(TDateiSystem::SchliesseDatei(datei));
}

TEST_F(DateiSystem, ZuLangerModusGibtLeerenGriffUndPruefZeile) {
  LogMitschnitt log;
  const std::filesystem::path pfad = ordner / "modus.txt";
  SchreibeDatei(pfad, "x");
  const std::string neunzehn = "rb" + std::string(17, 'b');
  EXPECT_TRUE(TDateiSystem::OeffneDatei(pfad, neunzehn.c_str()));
  EXPECT_TRUE(log.zeilen.empty());
  const std::string zwanzig = neunzehn + "b";
  EXPECT_FALSE(TDateiSystem::OeffneDatei(pfad, zwanzig.c_str()));
  ASSERT_EQ(log.zeilen.size(), 1u);
  EXPECT_TRUE(log.zeilen[0].starts_with(
      "!Ausnahme \"false\" aufgetreten in Funktion TDateiSystem::OeffneDatei (SourceExt\\Zarvoklassen\\TDateiSystem:"))
      << log.zeilen[0];
  EXPECT_TRUE(log.zeilen[0].ends_with(").")) << log.zeilen[0];
}

// ---- replacing a file whole ----

bool SchreibeText(FILE* strom, const std::string& text) { return std::fwrite(text.data(), 1, text.size(), strom) == text.size(); }

// The new bytes are in place and nothing is left beside them; the file was synced under its
// temporary name beside it, so before the rename, and then its folder.
TEST_F(DateiSystem, AtomaresSpeichernErsetztUndSynchronisiertDateiUndOrdner) {
  const std::filesystem::path pfad = ordner / "wert.txt";
  SchreibeDatei(pfad, "alter Inhalt");
  dauerhaft::SynchronisiertIn(ordner.Pfad());
  EXPECT_TRUE(TDateiSystem::SpeichereAtomar(pfad, [](FILE* strom) { return SchreibeText(strom, "neu"); }));
  EXPECT_EQ(LiesDatei(pfad), "neu");
  EXPECT_EQ(NamenIn(ordner.Pfad()), std::set<std::string>{"wert.txt"});
  const std::filesystem::path wurzel = std::filesystem::weakly_canonical(ordner.Pfad());
  const std::vector<std::filesystem::path> synchronisiert = dauerhaft::SynchronisiertIn(ordner.Pfad());
  ASSERT_EQ(synchronisiert.size(), 2u);
  EXPECT_EQ(synchronisiert[0].parent_path(), wurzel);
  EXPECT_TRUE(synchronisiert[0].filename().string().starts_with("wert.txt.neu-")) << synchronisiert[0];
  EXPECT_EQ(synchronisiert[1], wurzel);
}

// Every failure keeps the old file byte for byte and leaves no temporary file of its own.
TEST_F(DateiSystem, GescheitertesAtomaresSpeichernBehaeltDieAlteDatei) {
  const std::string alt("alter Inhalt\n\0mit Null", 22);
  const std::string gross(64 * 1024, 'x');
  struct Fall {
    const char* name;
    std::function<bool(FILE*)> schreibe;
    off_t grenze;                  // no file may grow past this many bytes; 0: no limit
    bool ordnerAmTemporaerenNamen;  // a folder holds the name of the temporary file
  };
  const Fall faelle[] = {
      {"der Schreiber gibt nach der Haelfte auf",
       [&](FILE* strom) {
         SchreibeText(strom, gross.substr(0, gross.size() / 2));
         return false;
       },
       0, false},
      {"die Platte ist nach dem ersten Teil voll", [&](FILE* strom) { return SchreibeText(strom, gross); }, 4096, false},
      {"der temporaere Name ist ein Ordner", [&](FILE* strom) { return SchreibeText(strom, gross); }, 0, true},
  };
  dauerhaft::FesterNebenname fest("fest");
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    EigenerOrdner eigener;
    const std::filesystem::path pfad = eigener / "wert.txt";
    SchreibeDatei(pfad, alt);
    if (f.ordnerAmTemporaerenNamen) std::filesystem::create_directory(eigener / "wert.txt.neu-fest");
    const auto speichere = [&] { return TDateiSystem::SpeichereAtomar(pfad, f.schreibe) ? 1 : 0; };
    EXPECT_EQ(f.grenze ? dauerhaft::MitDateiGrenze(f.grenze, speichere) : speichere(), 0);
    EXPECT_EQ(LiesDatei(pfad), alt);
    std::set<std::string> bleibt{"wert.txt"};
    if (f.ordnerAmTemporaerenNamen) bleibt.insert("wert.txt.neu-fest");
    EXPECT_EQ(NamenIn(eigener.Pfad()), bleibt) << "only a folder not of its own stays";
  }
}

// A rename that fails (the target is a folder) removes the fully written temporary file; a path
// without a file name writes nothing.
TEST_F(DateiSystem, AtomaresSpeichernOhneZielDateiLaesstNichtsZurueck) {
  const std::filesystem::path pfad = ordner / "ordner";
  std::filesystem::create_directory(pfad);
  SchreibeDatei(pfad / "darin", "bleibt");
  EXPECT_FALSE(TDateiSystem::SpeichereAtomar(pfad, [](FILE* strom) { return SchreibeText(strom, "neu"); }));
  EXPECT_EQ(LiesDatei(pfad / "darin"), "bleibt");
  EXPECT_EQ(NamenIn(ordner.Pfad()), std::set<std::string>{"ordner"});

  int aufrufe = 0;
  EXPECT_FALSE(TDateiSystem::SpeichereAtomar(ordner.Pfad() / "", [&](FILE*) { return ++aufrufe > 0; }));
  EXPECT_EQ(aufrufe, 0);
  EXPECT_EQ(NamenIn(ordner.Pfad()), std::set<std::string>{"ordner"});
}

// How many bytes, and how many of them are 'a' and 'b'.
std::string Beschreibe(const std::string& inhalt) {
  return std::to_string(inhalt.size()) + " Bytes, " + std::to_string(std::count(inhalt.begin(), inhalt.end(), 'a')) + " a, " +
         std::to_string(std::count(inhalt.begin(), inhalt.end(), 'b')) + " b";
}

// A second save of the same file (another running program) that runs while the first writes:
// before its first byte, halfway with half of it on the disk, or after its last. Each save has a
// file of its own, so the file ends up whole, with the bytes of the save that renamed last (the
// first), and nothing is left beside it.
TEST_F(DateiSystem, ZweiVerschraenkteSpeicherungenLassenEineGanzeFassung) {
  const std::string erste(64 * 1024, 'a');
  const std::string zweite(64 * 1024, 'b');
  enum Stelle { VOR_DEM_ERSTEN_BYTE, NACH_DER_HAELFTE, NACH_DEM_LETZTEN_BYTE };
  for (const Stelle stelle : {VOR_DEM_ERSTEN_BYTE, NACH_DER_HAELFTE, NACH_DEM_LETZTEN_BYTE}) {
    SCOPED_TRACE(int(stelle));
    EigenerOrdner eigener;
    const std::filesystem::path pfad = eigener / "spiel.cfg";
    SchreibeDatei(pfad, "alt");
    bool zweiteGelungen = false;
    const auto zweiteSpeicherung = [&] {
      zweiteGelungen = TDateiSystem::SpeichereAtomar(pfad, [&](FILE* strom) { return SchreibeText(strom, zweite); });
      EXPECT_TRUE(LiesDatei(pfad) == zweite) << Beschreibe(LiesDatei(pfad));
    };
    const bool ersteGelungen = TDateiSystem::SpeichereAtomar(pfad, [&](FILE* strom) {
      if (stelle == VOR_DEM_ERSTEN_BYTE) zweiteSpeicherung();
      bool ganz = SchreibeText(strom, erste.substr(0, erste.size() / 2)) && std::fflush(strom) == 0;
      if (stelle == NACH_DER_HAELFTE) zweiteSpeicherung();
      ganz = ganz && SchreibeText(strom, erste.substr(erste.size() / 2)) && std::fflush(strom) == 0;
      if (stelle == NACH_DEM_LETZTEN_BYTE) zweiteSpeicherung();
      return ganz;
    });
    EXPECT_TRUE(zweiteGelungen);
    EXPECT_TRUE(ersteGelungen);
    EXPECT_TRUE(LiesDatei(pfad) == erste) << Beschreibe(LiesDatei(pfad));
    EXPECT_EQ(NamenIn(eigener.Pfad()), std::set<std::string>{"spiel.cfg"});
  }
}

// The new file has the old one's permission bits; a file that was not there gets those of any
// new file.
TEST_F(DateiSystem, AtomaresSpeichernBehaeltDieRechte) {
  const auto rechte = [](const std::filesystem::path& pfad) { return std::filesystem::status(pfad).permissions() & std::filesystem::perms::mask; };
  using std::filesystem::perms;
  for (const perms alt : {perms::owner_read | perms::owner_write, perms::owner_read | perms::owner_write | perms::group_read,
                          perms::owner_all | perms::group_read | perms::others_read}) {
    const std::filesystem::path pfad = ordner / "wert.txt";
    SchreibeDatei(pfad, "alt");
    std::filesystem::permissions(pfad, alt);
    ASSERT_TRUE(TDateiSystem::SpeichereAtomar(pfad, [](FILE* strom) { return SchreibeText(strom, "neu"); }));
    EXPECT_EQ(LiesDatei(pfad), "neu");
    EXPECT_EQ(rechte(pfad), alt);
  }
  const mode_t maske = ::umask(027);
  EXPECT_TRUE(TDateiSystem::SpeichereAtomar(ordner / "frisch.txt", [](FILE* strom) { return SchreibeText(strom, "neu"); }));
  ::umask(maske);
  EXPECT_EQ(rechte(ordner / "frisch.txt"), perms::owner_read | perms::owner_write | perms::group_read);
}

// A link stays a link: the file at the end of its chain is replaced, with the temporary file
// beside that file, not beside the link. A link that points nowhere makes the file it names.
TEST_F(DateiSystem, VerknuepfungBleibtUndIhrZielWirdErsetzt) {
  const std::filesystem::path daten = ordner / "daten";
  const std::filesystem::path benutzer = ordner / "benutzer";
  std::filesystem::create_directory(daten);
  std::filesystem::create_directory(benutzer);
  struct Fall {
    const char* name;
    std::filesystem::path verknuepfung;  // the path saved
    std::function<void()> lege;          // makes the links
    std::filesystem::path ziel;          // the file that must hold the new bytes
  };
  const Fall faelle[] = {
      {"relativ in einen anderen Ordner", benutzer / "spiel.cfg",
       [&] { std::filesystem::create_symlink("../daten/echt.cfg", benutzer / "spiel.cfg"); }, daten / "echt.cfg"},
      {"absolute Kette ueber zwei Glieder", benutzer / "kette.cfg",
       [&] {
         std::filesystem::create_symlink(benutzer / "glied.cfg", benutzer / "kette.cfg");
         std::filesystem::create_symlink(daten / "echt.cfg", benutzer / "glied.cfg");
       },
       daten / "echt.cfg"},
      {"ins Leere", benutzer / "leer.cfg", [&] { std::filesystem::create_symlink("../daten/neu.cfg", benutzer / "leer.cfg"); },
       daten / "neu.cfg"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    SchreibeDatei(daten / "echt.cfg", "alt");
    f.lege();
    const std::set<std::string> verknuepfungen = NamenIn(benutzer);
    ASSERT_TRUE(TDateiSystem::SpeichereAtomar(f.verknuepfung, [](FILE* strom) { return SchreibeText(strom, "neu"); }));
    EXPECT_TRUE(std::filesystem::is_symlink(f.verknuepfung));
    EXPECT_EQ(LiesDatei(f.verknuepfung), "neu");
    EXPECT_EQ(LiesDatei(f.ziel), "neu");
    EXPECT_EQ(NamenIn(benutzer), verknuepfungen) << "nothing beside the links";
    std::set<std::string> erwartet{"echt.cfg"};
    erwartet.insert(f.ziel.filename().string());
    EXPECT_EQ(NamenIn(daten), erwartet);
    for (const auto& eintrag : std::filesystem::directory_iterator(benutzer)) std::filesystem::remove(eintrag.path());
    std::filesystem::remove(daten / "neu.cfg");
  }
}

// A file the user may not write is not replaced, as a write in place would fail (root may write
// any file, so the case needs another user).
TEST_F(DateiSystem, NichtSchreibbareDateiWirdNichtErsetzt) {
  const std::filesystem::path pfad = ordner / "wert.txt";
  SchreibeDatei(pfad, "alt");
  // The folder is open to all, so only the file's own bits forbid the save (root's rights are
  // given up in the child that saves).
  std::filesystem::permissions(ordner.Pfad(), std::filesystem::perms::all);
  std::filesystem::permissions(pfad, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  const int ergebnis = dauerhaft::OhneVorrechte([&] {
    int aufrufe = 0;
    const bool gespeichert =
        TDateiSystem::SpeichereAtomar(pfad, [&](FILE* strom) { return ++aufrufe > 0 && SchreibeText(strom, "neu"); });
    return gespeichert ? 1 : aufrufe != 0 ? 2 : 0;
  });
  EXPECT_EQ(ergebnis, 0) << "1: saved, 2: written but not saved, 99: the rights of root could not be given up";
  EXPECT_EQ(LiesDatei(pfad), "alt");
  EXPECT_EQ(NamenIn(ordner.Pfad()), std::set<std::string>{"wert.txt"});
}

// ---- numbered names ----

// What is in the way goes to the first free numbered name, never over another; nothing there is
// out of the way already; with all 100 names taken it stays.
TEST_F(DateiSystem, BeiseitelegenNimmtDenErstenFreienNamen) {
  const std::filesystem::path pfad = ordner / "spiel.cfg";
  std::filesystem::path ziel = "unberuehrt";
  EXPECT_TRUE(TDateiSystem::LegeBeiseite(pfad, ".beschaedigt", ziel));
  EXPECT_TRUE(ziel.empty());

  SchreibeDatei(pfad, "kaputt 1");
  ASSERT_TRUE(TDateiSystem::LegeBeiseite(pfad, ".beschaedigt", ziel));
  EXPECT_EQ(ziel, ordner / "spiel.cfg.beschaedigt");
  SchreibeDatei(pfad, "kaputt 2");
  std::filesystem::create_symlink("nirgends", ordner / "spiel.cfg.beschaedigt2");  // taken, though it leads nowhere
  ASSERT_TRUE(TDateiSystem::LegeBeiseite(pfad, ".beschaedigt", ziel));
  EXPECT_EQ(ziel, ordner / "spiel.cfg.beschaedigt3");
  EXPECT_EQ(LiesDatei(ordner / "spiel.cfg.beschaedigt"), "kaputt 1");
  EXPECT_EQ(LiesDatei(ordner / "spiel.cfg.beschaedigt3"), "kaputt 2");
  EXPECT_FALSE(std::filesystem::exists(pfad));

  std::filesystem::create_symlink("spiel.cfg.beschaedigt", pfad);  // a link moves as a link
  ASSERT_TRUE(TDateiSystem::LegeBeiseite(pfad, ".beschaedigt", ziel));
  EXPECT_EQ(ziel, ordner / "spiel.cfg.beschaedigt4");
  EXPECT_TRUE(std::filesystem::is_symlink(ziel));

  for (int n = 5; n <= TDateiSystem::MAX_NUMMER; ++n) SchreibeDatei(TDateiSystem::NummerierterName(pfad, ".beschaedigt", n), "");
  SchreibeDatei(pfad, "kaputt 3");
  EXPECT_FALSE(TDateiSystem::LegeBeiseite(pfad, ".beschaedigt", ziel));
  EXPECT_TRUE(ziel.empty());
  EXPECT_EQ(LiesDatei(pfad), "kaputt 3");
  EXPECT_FALSE(std::filesystem::exists(ordner / "spiel.cfg.beschaedigt101"));
}

// A copy under a free name never goes over another file, also one that takes the name while the
// copy is written (another program): it goes to the next free name.
TEST_F(DateiSystem, SpeichernUnterFreiemNamenNieUeberEineAndereDatei) {
  const std::filesystem::path pfad = ordner / "szene.dat";
  std::filesystem::path ziel;
  int aufrufe = 0;
  const auto schreibe = [&](FILE* strom) {
    if (++aufrufe == 1) SchreibeDatei(ordner / "szene.dat.gerettet", "fremd");
    return SchreibeText(strom, "karte");
  };
  ASSERT_TRUE(TDateiSystem::SpeichereUnterFreiemNamen(pfad, ".gerettet", schreibe, ziel));
  EXPECT_EQ(ziel, ordner / "szene.dat.gerettet2");
  EXPECT_EQ(aufrufe, 2);
  EXPECT_EQ(LiesDatei(ordner / "szene.dat.gerettet"), "fremd");
  EXPECT_EQ(LiesDatei(ziel), "karte");
  EXPECT_EQ(NamenIn(ordner.Pfad()), (std::set<std::string>{"szene.dat.gerettet", "szene.dat.gerettet2"}));
}

}  // namespace
