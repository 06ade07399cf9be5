// The patch generator taking over finished records: the tile plan, placement in image pages,
// the pages replayed on the CPU from the recording device's sprite draws, meshes and render
// instances, bad records, and the faults of applying (pose after a new instance, pages lost to a
// reset or an eviction, the staging atlas bound). Each case that places images makes 4096² pages
// (128 MiB of host memory each on the recording device): such cases are few.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <set>
#include <thread>

#include "GeneratorHilfen.h"
#include "Plattform/d3d9/null/NullObjekte.h"
#include "SeitenPruefung.h"
#include "SpriteNachbau.h"
#include "Zarvo_IndexBuffer.h"
#include "Zarvo_Renderziel.h"
#include "Zarvo_VertexBuffer.h"

namespace {

using namespace generatortest;

TEST(GeneratorKachelPlan, TabelleDerAufrufe) {
  using E = Generator::KachelEingabe;
  {
    const std::vector<E> eingaben = {{128, 128, 0, 1024, 0}, {1024, 1024, 0, 0, 0}};
    const Generator::KachelPlan plan = Generator::PlaneKacheln(eingaben);
    EXPECT_EQ(plan.T, 128u);
    ASSERT_EQ(plan.kacheln.size(), 65u);
    ASSERT_EQ(plan.paare.size(), 1u);
    EXPECT_EQ(plan.paare[0].breite, 2816u);
    EXPECT_EQ(plan.paare[0].hoehe, 384u);
    const Generator::KachelPlan::Kachel& k = plan.kacheln[1 + 8 * 2 + 3];  // record 1, row 2, column 3
    EXPECT_EQ(k.datensatz, 1u);
    EXPECT_EQ(k.quellX, 3u * 128);
    EXPECT_EQ(k.quellY, 2u * 128);
    EXPECT_EQ(k.zielX, 3u * 128);
    EXPECT_EQ(k.zielY, 2u * 128);
    EXPECT_EQ(k.eintrag, 20u);
    EXPECT_EQ(plan.kacheln[0].zielX, 1024u);
  }
  {
    std::vector<E> eingaben;
    for (uint32_t i = 0; i < 17; ++i) eingaben.push_back({1024, 1024, i / 16, (i % 4) * 1024, (i % 16 / 4) * 1024});
    const Generator::KachelPlan plan = Generator::PlaneKacheln(eingaben);
    EXPECT_EQ(plan.T, 1024u);
    ASSERT_EQ(plan.paare.size(), 2u);
    EXPECT_EQ(plan.paare[0].breite, 4096u);
    EXPECT_EQ(plan.paare[0].hoehe, 4096u);
    EXPECT_EQ(plan.paare[0].anzahl, 16u);
    EXPECT_EQ(plan.paare[1].breite, 1024u);
    EXPECT_EQ(plan.paare[1].hoehe, 1024u);
    EXPECT_EQ(plan.kacheln[16].paar, 1u);
    EXPECT_EQ(plan.kacheln[16].eintrag, 0u);
    EXPECT_EQ(plan.kacheln[16].seite, 1u);
  }
  {
    // 4096 tiles of 64 exactly fill one 4096² pair; one more starts a second.
    std::vector<E> eingaben(4097, E{64, 64, 0, 0, 0});
    const Generator::KachelPlan plan = Generator::PlaneKacheln(eingaben);
    ASSERT_EQ(plan.paare.size(), 2u);
    EXPECT_EQ(plan.paare[0].breite, 4096u);
    EXPECT_EQ(plan.paare[0].hoehe, 4096u);
    EXPECT_EQ(plan.paare[1].breite, 64u);
    EXPECT_EQ(plan.paare[1].hoehe, 64u);
  }
  EXPECT_TRUE(Generator::PlaneKacheln({}).paare.empty());
}

// The recording device with the sprite draws replayed into the page bytes.
template <class Basis>
class MitNachbau : public Basis {
 protected:
  void SetUp() override {
    Basis::SetUp();
    nachbau = std::make_unique<SpriteNachbau>(*d3d9::null::AktuelleWelt());
  }
  void TearDown() override {
    Basis::TearDown();
    nachbau.reset();
  }
  seitenpruefung::Seitenbilder Lies(uint32_t s) {
    return seitenpruefung::LiesSeitenbilder(*this->bildschirm.Kontext(), this->g(), s);
  }
  // Sides by key.
  void Seiten(std::function<uint32_t(uint32_t key)> seite) {
    TestErbauer::Einstellung e;
    e.seite = [seite](const TestErbauer::Aufruf& a) { return seite(a.key); };
    this->erbauer.Setze(e);
  }
  d3d9::null::Welt& Welt() { return *d3d9::null::AktuelleWelt(); }
  std::unique_ptr<SpriteNachbau> nachbau;
};

using GeneratorSeiten = MitNachbau<GeneratorUmgebung<1>>;

bool IstBelegt(const TPlatz& platz, uint32_t x, uint32_t y) {
  for (const TRechteck& r : platz.Belegt())
    if (r.x == x && r.y == y) return true;
  return false;
}

std::vector<Spiel::WeltVertex> Vertices(const Spiel::Modell& modell) {
  const auto& puffer = *dynamic_cast<d3d9::null::VertexPuffer*>(modell.vertexBuffer->buffer);
  std::vector<Spiel::WeltVertex> v(puffer.bytes.size() / sizeof(Spiel::WeltVertex));
  std::memcpy(v.data(), puffer.bytes.data(), v.size() * sizeof(Spiel::WeltVertex));
  return v;
}

// Staging textures made in the call: the device's non-render-target textures, (width, height).
std::vector<std::pair<uint64_t, uint64_t>> StagingTexturen(d3d9::null::Welt& welt) {
  std::vector<std::pair<uint64_t, uint64_t>> liste;
  for (const d3d9::null::Aufruf& a : welt.Aufrufe("CreateTexture"))
    if (a.ergebnis == d3d9::D3D_OK && !(a.argumente[3] & d3d9::D3DUSAGE_RENDERTARGET)) liste.emplace_back(a.argumente[0], a.argumente[1]);
  return liste;
}

// The mip levels asked for by each staging texture the call tried to make.
std::vector<uint64_t> StagingStufen(d3d9::null::Welt& welt) {
  std::vector<uint64_t> liste;
  for (const d3d9::null::Aufruf& a : welt.Aufrufe("CreateTexture"))
    if (!(a.argumente[3] & d3d9::D3DUSAGE_RENDERTARGET)) liste.push_back(a.argumente[2]);
  return liste;
}

TEST_F(GeneratorSeiten, GeaenderteAnforderungGibtDenGebautenPatchSofortFrei) {
  Seiten([](uint32_t) { return 16u; });
  Im([&] {
    g().FordereAn(1, Flaeche({0, 0, 0}));
    g().FordereAn(2, Flaeche({2, 0, 0}));
  });
  ASSERT_TRUE(BisRuhe({0, 0, 0}));
  const Generator::Patch gebaut = [&] {
    const Generator::Patch* p = g().GibPatch(1);
    Generator::Patch kopie;
    kopie.instanz = p->instanz, kopie.seite = p->seite, kopie.x = p->x, kopie.y = p->y, kopie.breite = p->breite;
    return kopie;
  }();
  ASSERT_TRUE(pool.IstLebend(gebaut.instanz));
  ASSERT_TRUE(IstBelegt(g().Seiten()[gebaut.seite].platz, gebaut.x, gebaut.y));
  const uint32_t nachbar = Generation(2);
  Im([&] { g().FordereAn(1, Flaeche({0, 0, 0}, 1)); });
  EXPECT_EQ(g().GibPatch(1), nullptr);
  EXPECT_FALSE(pool.IstLebend(gebaut.instanz));
  EXPECT_FALSE(IstBelegt(g().Seiten()[gebaut.seite].platz, gebaut.x, gebaut.y));
  EXPECT_GT(Generation(2), nachbar);
  ASSERT_TRUE(BisRuhe({0, 0, 0}));
  ASSERT_NE(g().GibPatch(1), nullptr);
  EXPECT_TRUE(pool.IstLebend(g().GibPatch(1)->instanz));
}

// Widths 128 and 1024 in one call: T = 128, 65 tiles through one 2816 x 384 staging pair; then a
// call of width 32. Every rectangle equals its images; UVs point into the page.
TEST_F(GeneratorSeiten, GemischteBreitenInEinemAufrufDannZweiunddreissig) {
  Seiten([](uint32_t key) { return key == 1 ? 128u : key == 2 ? 1024u : 32u; });
  Im([&] {
    g().FordereAn(1, Flaeche({0, 0, 0}));
    g().FordereAn(2, Flaeche({10, 0, 0}));
    g().AktualisierePatches({0, 0, 50});
    g().WarteAufOffene();
    Welt().Leere();
    g().UebernimmFertigePatches();
  });
  const Generator::Uebernahme& u = g().LetzteUebernahme();
  EXPECT_EQ(u.datensaetze, 2u);
  EXPECT_EQ(u.platziert, 2u);
  EXPECT_EQ(u.kacheln, 65u);
  EXPECT_EQ(u.paare, 1u);
  EXPECT_EQ(StagingTexturen(Welt()), (std::vector<std::pair<uint64_t, uint64_t>>{{2816, 384}, {2816, 384}}));
  EXPECT_EQ(nachbau->sprites, 130u);
  EXPECT_EQ(nachbau->nichtNachgebaut, 0);
  EXPECT_EQ(bildschirm.Kontext()->renderZielId, Zarvo_ZeichenKontext::ALLE) << "the back buffer is bound again";
  ASSERT_EQ(g().Seiten().size(), 1u);
  EXPECT_TRUE(seitenpruefung::PatchesStimmen(g(), Lies(0), 0));

  for (uint32_t key : {1u, 2u}) {
    const Generator::Patch& p = *g().GibPatch(key);
    ASSERT_NE(p.modell, nullptr);
    const std::vector<Spiel::WeltVertex> v = Vertices(*p.modell);
    ASSERT_EQ(v.size(), 4u);
    for (int i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(v[i].u, (float(p.x) + float(i & 1) * float(p.breite)) / 4096) << key << " " << i;
      EXPECT_FLOAT_EQ(v[i].v, (float(p.y) + float(i >> 1) * float(p.breite)) / 4096) << key << " " << i;
    }
    const Spiel::Szene::Instanz& inst = pool[p.instanz];
    EXPECT_EQ(inst.modell, p.modell.get());
    EXPECT_EQ(inst.farbTextur, g().Seiten()[0].farbTextur);
    EXPECT_EQ(inst.normalTextur, g().Seiten()[0].normalTextur);
    EXPECT_EQ(inst.dreiecke, 2u);
    EXPECT_EQ(inst.nachbarmaske, 1u);
    EXPECT_EQ(inst.einsen, ~0u);
    EXPECT_FLOAT_EQ(inst.mitte[0], key == 1 ? 1.0f : 11.0f);
    EXPECT_FLOAT_EQ(inst.halbeGroesse[2], 1.0f);
  }

  Im([&] {
    g().FordereAn(3, Flaeche({0, 0, 10}));
    g().AktualisierePatches({0, 0, 50});  // all at level 1: nothing else is rebuilt
    g().WarteAufOffene();
    g().UebernimmFertigePatches();
  });
  EXPECT_EQ(g().LetzteUebernahme().kacheln, 1u);
  EXPECT_EQ(g().GibPatch(3)->breite, 32u);
  EXPECT_TRUE(seitenpruefung::PatchesStimmen(g(), Lies(0), 0));
}

// A job held while its patch is released far away and its request bumped; the patch is rebuilt
// meanwhile. The held job's record then arrives stale and is skipped whole.
TEST_F(GeneratorSeiten, VeralteterDatensatzLaesstRechteckUndEintrag) {
  Tor tor;
  TestErbauer::Einstellung e;
  e.tor = &tor.zaehler;
  e.amTor = [](const TestErbauer::Aufruf& a) { return a.nummer == 0; };
  e.seite = [](const TestErbauer::Aufruf&) { return 64u; };
  erbauer.Setze(e);
  const V3 nah{0, 0, 30};  // d² about 900: level 1
  Im([&] { g().FordereAn(1, Flaeche({0, 0, 0})); });
  Schritt(nah);  // held
  while (erbauer.AnzahlAufrufe() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));  // inside the builder
  Schritt({0, 0, 200});  // far: the built entry goes
  ASSERT_EQ(g().GibPatch(1), nullptr);
  Im([&] { g().FordereAn(2, Flaeche({2, 0, 0})); });  // bumps patch 1
  // Frames until the rebuild is in; the held job keeps `offen` above 0, so no wait for all.
  const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!(g().GibPatch(1) && g().GibPatch(1)->breite != 0) && std::chrono::steady_clock::now() < ende) {
    Schritt(nah);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const Generator::Patch* p = g().GibPatch(1);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->breite, 0u);
  const uint32_t x = p->x, y = p->y, generation = p->generation;
  const uint64_t instanz = p->instanz;
  ASSERT_TRUE(seitenpruefung::PatchesStimmen(g(), Lies(0), 0));
  const uint64_t gezeichnet = nachbau->sprites;

  tor.Oeffne();
  Im([&] {
    g().WarteAufOffene();
    g().UebernimmFertigePatches();
  });
  p = g().GibPatch(1);
  EXPECT_EQ(p->x, x);
  EXPECT_EQ(p->y, y);
  EXPECT_EQ(p->generation, generation);
  EXPECT_EQ(p->instanz, instanz);
  EXPECT_EQ(nachbau->sprites, gezeichnet) << "the stale record draws nothing";
  EXPECT_TRUE(seitenpruefung::PatchesStimmen(g(), Lies(0), 0));
  EXPECT_LT(erbauer.Aufrufe()[0].generation, generation);
}

// A gate that gets a new instance (first build, return after a far release) is
// announced, so its mechanism can set the pose; a level rebuild keeps the pose and announces
// nothing.
TEST_F(GeneratorSeiten, Fehler3_NeueInstanzWirdGemeldetStufenwechselBehaeltDiePose) {
  Seiten([](uint32_t) { return 16u; });
  std::vector<std::pair<uint32_t, uint64_t>> meldungen;
  g().beiNeuerInstanz = [&](uint32_t key, uint64_t instanz) { meldungen.emplace_back(key, instanz); };
  const uint32_t GITTER = OBJEKT + 4;
  const V3 ort{5, 1, 5};
  Im([&] {
    g().FordereAn(GITTER, Gitter(ort), ort, {1, 1, 1});
    g().FordereAn(1, Flaeche({20, 0, 20}));
  });
  ASSERT_TRUE(BisRuhe({5, 1, 35}));  // d² 900: level 1
  ASSERT_EQ(meldungen.size(), 1u);
  EXPECT_EQ(meldungen[0].first, GITTER);
  const uint64_t instanz = g().GibPatch(GITTER)->instanz;
  EXPECT_EQ(meldungen[0].second, instanz);
  EXPECT_EQ(pool[instanz].matrix[3], 5.0f) << "the builder's rest transform";

  // The mechanism opens the gate: a pose of its own.
  const float offen[16] = {0, 0, 1, 5, 0, 1, 0, 2.5f, -1, 0, 0, 5, 0, 0, 0, 1};
  std::copy(std::begin(offen), std::end(offen), pool[instanz].matrix);
  ASSERT_TRUE(BisRuhe({5, 1, 20}));  // d² 225: level 2, one rebuild
  const Generator::Patch* p = g().GibPatch(GITTER);
  ASSERT_EQ(p->stufe, 2u);
  EXPECT_EQ(meldungen.size(), 1u) << "a level rebuild announces nothing";
  EXPECT_TRUE(std::equal(std::begin(offen), std::end(offen), pool[p->instanz].matrix)) << "the pose stays";
  EXPECT_FLOAT_EQ(pool[p->instanz].mitte[1], 2.5f);
  EXPECT_EQ(pool[p->instanz].nachbarmaske, 1u);

  const uint64_t zweite = p->instanz;
  ASSERT_TRUE(BisRuhe({5, 1, 200}));  // far: released, the request stays
  EXPECT_EQ(g().GibPatch(GITTER), nullptr);
  EXPECT_FALSE(pool.IstLebend(zweite));
  EXPECT_TRUE(g().HatAnforderung(GITTER));
  ASSERT_TRUE(BisRuhe({5, 1, 35}));
  ASSERT_EQ(meldungen.size(), 2u) << "back from far away: a new instance";
  EXPECT_EQ(meldungen[1].first, GITTER);
  EXPECT_EQ(meldungen[1].second, g().GibPatch(GITTER)->instanz);
  for (const auto& [key, id] : meldungen) EXPECT_NE(key, 1u) << "faces are not announced";
}

// A page's contents are gone after a reset and after an eviction; its patches are
// rebuilt at their level and the page shows their images again.
TEST_F(GeneratorSeiten, Fehler4_SeitenNachReInitUndAuslagerungNeuGebaut) {
  Seiten([](uint32_t key) { return key == 1 ? 64u : 32u; });
  Im([&] {
    g().FordereAn(1, Flaeche({0, 0, 0}));
    g().FordereAn(2, Flaeche({4, 0, 0}));
  });
  ASSERT_TRUE(BisRuhe({0, 0, 30}));
  ASSERT_TRUE(seitenpruefung::PatchesStimmen(g(), Lies(0), 0));
  const size_t vorher = erbauer.AnzahlAufrufe();
  const uint64_t instanz = g().GibPatch(1)->instanz;

  ASSERT_TRUE(bildschirm.Kontext()->ReInit());
  EXPECT_FALSE(seitenpruefung::PatchesStimmen(g(), Lies(0), 0)) << "a reset leaves the page undefined";
  ASSERT_TRUE(BisRuhe({0, 0, 30}));
  EXPECT_EQ(erbauer.AnzahlAufrufe(), vorher + 2) << "both patches rebuilt once";
  EXPECT_EQ(erbauer.Aufrufe().back().stufe, 1u) << "at their level";
  EXPECT_EQ(g().GibPatch(1)->instanz, instanz);
  EXPECT_TRUE(seitenpruefung::PatchesStimmen(g(), Lies(0), 0));

  // An eviction: everything used before now is old; a new texture does not fit the budget.
  d3d9::null::Geraet& geraet = *Welt().geraet;
  const TZeit jetzt = g_Zeit.zeit;
  g_Zeit.zeit += 10'000'000'000;
  geraet.SetVideoMemoryBudget(geraet.konto->belegt + 1024 * 1024);
  Zarvo_Textur* druck = bildschirm.Kontext()->ErzeugeTextur(1024, 1024, 1, Zarvo_BasisObjekt::FLAG_DYNAMISCH, {});
  EXPECT_EQ(g().Seiten()[0].farbTextur->zustand, Zarvo_BasisObjekt::ZUSTAND_FEHLT) << "the page was evicted";
  bildschirm.Kontext()->GibFrei(druck);
  geraet.SetVideoMemoryBudget(0);
  const uint64_t sprites = nachbau->sprites;
  ASSERT_TRUE(BisRuhe({0, 0, 30}));
  EXPECT_EQ(nachbau->sprites, sprites + 10) << "five tiles, colour and normal";
  EXPECT_EQ(erbauer.AnzahlAufrufe(), vorher + 4);
  EXPECT_TRUE(seitenpruefung::PatchesStimmen(g(), Lies(0), 0));
  g_Zeit.zeit = jetzt;
}

// A staging texture of the call that the device cannot make within its video memory, even after
// an eviction pass: the pair's tiles never reach the page, so its record's patch is out of date
// and rebuilt at its level once there is memory; the page then shows its images. Staging
// textures have one level: nothing samples a smaller one.
TEST_F(GeneratorSeiten, StagingTexturOhneSpeicherBautDenPatchNeu) {
  Seiten([](uint32_t) { return 64u; });
  Im([&] { g().FordereAn(1, Flaeche({0, 0, 0})); });
  const V3 betrachter{0, 0, 30};
  ASSERT_TRUE(BisRuhe(betrachter));
  d3d9::null::Geraet& geraet = *Welt().geraet;
  // Room for the mesh; a 64² staging texture takes 16384 bytes.
  const struct {
    const char* name;
    uint64_t platz;
    size_t gemacht;  // staging textures made
  } faelle[] = {{"neither texture", 4096, 0}, {"the colour texture only", 4096 + 16384 + 8192, 1}};
  uint32_t key = 1;
  for (const auto& f : faelle) {
    ++key;
    Im([&] { g().FordereAn(key, Flaeche({10.0f * float(key), 0, 0})); });  // apart from the others
    const size_t aufrufe = erbauer.AnzahlAufrufe();
    Welt().Leere();
    geraet.SetVideoMemoryBudget(geraet.konto->belegt + f.platz);
    Im([&] {
      g().AktualisierePatches(betrachter);
      g().WarteAufOffene();
      g().UebernimmFertigePatches();
    });
    geraet.SetVideoMemoryBudget(0);
    ASSERT_EQ(g().LetzteUebernahme().platziert, 1u) << f.name;
    size_t ohneSpeicher = 0;
    for (const d3d9::null::Aufruf& a : Welt().Aufrufe("CreateTexture")) ohneSpeicher += a.ergebnis == d3d9::D3DERR_OUTOFVIDEOMEMORY;
    EXPECT_EQ(ohneSpeicher, 2 - f.gemacht) << f.name;
    EXPECT_EQ(StagingTexturen(Welt()).size(), f.gemacht) << f.name;
    EXPECT_EQ(StagingStufen(Welt()), std::vector<uint64_t>(2, 1)) << f.name;
    EXPECT_EQ(g().GibPatch(key)->generation, 0u) << f.name << ": out of date, as on a lost page";
    ASSERT_TRUE(BisAktuell(key, betrachter));
    EXPECT_EQ(erbauer.AnzahlAufrufe(), aufrufe + 2) << f.name << ": built, then rebuilt once";
    EXPECT_EQ(erbauer.Aufrufe().back().stufe, 1u) << f.name;
    EXPECT_EQ(g().GibPatch(key)->generation, Generation(key)) << f.name;
    EXPECT_TRUE(seitenpruefung::PatchesStimmen(g(), Lies(0), 0)) << f.name;
  }
}

// Tiles that miss their page after a reset, because the device cannot make the staging textures
// or the batch's instance buffer again: the patch is out of date and tried again as after a build
// that threw, ever more rarely and never in the frame that took the failure over, with nothing
// drawn meanwhile; once the failure is gone the page shows its images again.
TEST_F(GeneratorSeiten, KachelnOhneSeiteWerdenSpaeterWiederholt) {
  const char* methoden[] = {"CreateTexture", "CreateVertexBuffer"};  // the device call that fails
  Seiten([](uint32_t) { return 64u; });
  const V3 betrachter{0, 0, 30};  // level 1
  uint32_t key = 0;
  for (const char* methode : methoden) {
    ++key;
    Im([&] { g().FordereAn(key, Flaeche({10.0f * float(key), 0, 0})); });
    ASSERT_TRUE(BisRuhe(betrachter)) << methode;
    ASSERT_TRUE(bildschirm.Kontext()->ReInit());  // the pages' contents and the batch's buffer are gone
    Welt().Scheitere(methode, 1'000'000, d3d9::D3DERR_INVALIDCALL);
    const uint64_t sprites = nachbau->sprites;
    std::vector<int> versuche;  // frames in which the key's job ran
    for (int bild = 0; bild < 40; ++bild) {
      const size_t vorher = AufrufeFuer(key).size();
      Im([&] {
        g().WarteAufOffene();
        g().UebernimmFertigePatches();
        g().AktualisierePatches(betrachter);
        g().WarteAufOffene();
      });
      if (AufrufeFuer(key).size() > vorher) versuche.push_back(bild);
      ASSERT_EQ(g().GibPatch(key)->generation, 0u) << methode << ", frame " << bild << ": never counted as drawn";
    }
    EXPECT_GE(versuche.size(), 3u) << methode << ": tried again";
    EXPECT_LE(versuche.size(), 6u) << methode << ": ever more rarely";
    for (size_t i = 1; i < versuche.size(); ++i)
      EXPECT_GE(versuche[i] - versuche[i - 1], 2) << methode << ": not in the frame that took over the failure";
    EXPECT_EQ(nachbau->sprites, sprites) << methode << ": nothing drawn";

    Welt().konfig.fehler.clear();
    ASSERT_TRUE(BisAktuell(key, betrachter)) << methode;
    EXPECT_EQ(g().GibPatch(key)->fehlschlaege, 0u) << methode;
    EXPECT_EQ(g().GibPatch(key)->stufe, 1u) << methode;
    EXPECT_TRUE(seitenpruefung::PatchesStimmen(g(), Lies(0), 0)) << methode;
  }
}

// Builders that throw (as on an allocation failure) for two faces while a third builds: the
// failing patches stay requested and are tried again, never in the frame that took over the
// failure and ever more rarely, with one error line per key; once the failure is gone they are
// built and the page shows their images.
TEST_F(GeneratorSeiten, WerfenderErbauerWirdSpaeterWiederholt) {
  std::atomic<bool> scheitern{true};
  TestErbauer::Einstellung e;
  e.seite = [](const TestErbauer::Aufruf&) { return 64u; };
  e.fehler = [&](const TestErbauer::Aufruf& a) { return a.key != 2 && scheitern ? Fehler::Wirf : Fehler::Keiner; };
  erbauer.Setze(e);
  Im([&] {
    for (uint32_t key = 1; key <= 3; ++key) g().FordereAn(key, Flaeche({10.0f * float(key - 1), 0, 0}));
  });
  const V3 betrachter{0, 0, 30};  // level 1 for all three
  int bild = 0;
  auto naechstesBild = [&] {
    Im([&] {
      g().WarteAufOffene();
      g().UebernimmFertigePatches();
      g().AktualisierePatches(betrachter);
    });
    ++bild;
  };
  std::vector<int> versuche;  // frames in which the job for key 1 started
  for (int i = 0; i < 40; ++i) {
    const size_t vorher = AufrufeFuer(1).size();
    naechstesBild();
    Im([&] { g().WarteAufOffene(); });
    if (AufrufeFuer(1).size() > vorher) versuche.push_back(bild);
    const Generator::Patch* p = g().GibPatch(1);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->instanz, Spiel::Szene::KEINE_INSTANZ) << bild;
    ASSERT_EQ(p->stufe, 0u) << bild << ": a failed build is not stored as built";
  }
  EXPECT_GE(versuche.size(), 3u) << "tried again";
  EXPECT_LE(versuche.size(), 6u) << "ever more rarely";
  for (size_t i = 1; i < versuche.size(); ++i)
    EXPECT_GE(versuche[i] - versuche[i - 1], 2) << "not in the frame that took over the failure";
  EXPECT_EQ(AufrufeFuer(3).size(), versuche.size());
  ASSERT_NE(g().GibPatch(2), nullptr);
  EXPECT_NE(g().GibPatch(2)->breite, 0u) << "the healthy patch is built meanwhile";
  g_Log.LeereWarteschlange();
  EXPECT_EQ(log.Anzahl("scheiterte"), 2u) << "one line per failing key";

  scheitern = false;
  for (int i = 0; i < 200 && !(g().GibPatch(1)->breite != 0 && g().GibPatch(3)->breite != 0); ++i) naechstesBild();
  Im([&] {
    g().WarteAufOffene();
    g().UebernimmFertigePatches();
  });
  for (uint32_t key : {1u, 3u}) {
    const Generator::Patch* p = g().GibPatch(key);
    ASSERT_NE(p, nullptr) << key;
    EXPECT_TRUE(pool.IstLebend(p->instanz)) << key;
    EXPECT_EQ(p->breite, 64u) << key;
    EXPECT_EQ(p->stufe, 1u) << key;
    EXPECT_EQ(p->generation, Generation(key)) << key;
  }
  EXPECT_TRUE(seitenpruefung::PatchesStimmen(g(), Lies(0), 0));
  g_Log.LeereWarteschlange();
  EXPECT_EQ(log.Anzahl("scheiterte"), 2u);
}

// A full page stays one page through a reset: each patch's old place is free before its rebuilt
// image of the same size is placed. (No page replay: only the rectangles count here.)
using GeneratorPlatz = generatortest::GeneratorUmgebung<1>;
TEST_F(GeneratorPlatz, VolleSeiteBleibtNachReInitEineSeite) {
  TestErbauer::Einstellung e;
  e.seite = [](const TestErbauer::Aufruf&) { return 2048u; };
  erbauer.Setze(e);
  Im([&] {
    for (uint32_t key = 1; key <= 4; ++key) g().FordereAn(key, Flaeche({2.0f * float(key), 0, 0}));
  });
  ASSERT_TRUE(BisRuhe({0, 0, 30}));
  ASSERT_EQ(g().Seiten().size(), 1u) << "four 2048² images fill one page";
  const size_t vorher = erbauer.AnzahlAufrufe();

  ASSERT_TRUE(bildschirm.Kontext()->ReInit());
  ASSERT_TRUE(BisRuhe({0, 0, 30}));
  EXPECT_EQ(erbauer.AnzahlAufrufe(), vorher + 4) << "every patch rebuilt once";
  EXPECT_EQ(g().Seiten().size(), 1u);
  EXPECT_EQ(g().Seiten()[0].platz.Belegt().size(), 4u);
}

// The editor deletes a gate while its job runs and a plate moves into its object index. The
// gate's record arrives while the plate's fresh entry (generation 0) waits for its own job: it
// is discarded whole; the plate's record then ends the plate's job.
TEST_F(GeneratorPlatz, AlterDatensatzEinerAnderenArtWirdVerworfen) {
  Tor tor;
  TestErbauer::Einstellung e;
  e.tor = &tor.zaehler;
  e.seite = [](const TestErbauer::Aufruf&) { return 16u; };
  erbauer.Setze(e);
  std::vector<uint32_t> gemeldet;
  g().beiNeuerInstanz = [&](uint32_t key, uint64_t) { gemeldet.push_back(key); };
  const uint32_t KEY = OBJEKT + 5;
  const V3 ort{0, 0, 0}, betrachter{0, 0, 30};  // d² 900: level 1
  Im([&] { g().FordereAn(KEY, Gitter(ort), ort, {1, 1, 1}); });
  Schritt(betrachter);  // the gate's job, held
  while (erbauer.AnzahlAufrufe() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The only worker then runs, in this order: a busy job, the gate's job, a second busy job and
  // the plate's job, so the gate's record can be taken over before the plate's job ends.
  std::atomic<bool> ersterLos{false}, zweiterLos{false};
  Im([&] {
    kern.StarteParallelAuftrag([&] {
      while (!ersterLos) std::this_thread::yield();
    });
    tor.Oeffne();
    kern.StarteParallelAuftrag([&] {
      while (!zweiterLos) std::this_thread::yield();
    });
    g().FordereAn(KEY, Generator::DruckplattenPatch{ort}, ort, {0.6f, 0.2f, 0.6f});
    g().AktualisierePatches(betrachter);
    ersterLos = true;
  });
  ASSERT_NE(g().GibPatch(KEY), nullptr);
  while (g().Offen() > 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the gate's record is in
  Im([&] { g().UebernimmFertigePatches(); });
  EXPECT_EQ(g().LetzteUebernahme().datensaetze, 1u);
  const Generator::Patch* p = g().GibPatch(KEY);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->instanz, Spiel::Szene::KEINE_INSTANZ) << "no gate on the plate's key";
  EXPECT_EQ(p->modell, nullptr);
  EXPECT_EQ(p->breite, 0u);
  EXPECT_EQ(p->stufe, 0u);
  EXPECT_EQ(p->generation, 0u);
  EXPECT_TRUE(p->auftrag) << "the gate's record does not end the plate's job";
  EXPECT_TRUE(gemeldet.empty());
  EXPECT_EQ(pool.AnzahlLebend(), 0u);

  zweiterLos = true;
  Im([&] {
    g().WarteAufOffene();
    g().UebernimmFertigePatches();
  });
  p = g().GibPatch(KEY);
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(p->auftrag) << "the plate's own record ends its job";
  EXPECT_EQ(p->stufe, 1u);
  EXPECT_EQ(p->generation, Generation(KEY));
  EXPECT_EQ(p->instanz, Spiel::Szene::KEINE_INSTANZ);
  EXPECT_EQ(p->breite, 0u);
  ASSERT_TRUE(BisRuhe(betrachter));
  EXPECT_EQ(generatorschritte::MitAuftrag(g()), 0u) << "no key is skipped for good";
  EXPECT_EQ(pool.AnzahlLebend(), 0u);
  EXPECT_TRUE(gemeldet.empty());
}

// Records that cannot be placed: one consistency line each, stored without mesh, instance or
// rectangle, offen balanced, and one build per generation (no rebuild loop). A record without
// triangles (a refused build) is stored the same way, silently. (A builder that throws is tried
// again: WerfenderErbauerWirdSpaeterWiederholt.)
TEST_F(GeneratorSeiten, SchlechteDatensaetze) {
  const struct {
    Fehler fehler;
    size_t zeilen;  // consistency lines
  } faelle[] = {{Fehler::Leer, 1},           {Fehler::NichtQuadratisch, 1}, {Fehler::KeineZweierpotenz, 1},
                {Fehler::FalschesFormat, 1}, {Fehler::UngleicheGroessen, 1}, {Fehler::OhneDreiecke, 0}};
  uint32_t key = OBJEKT;
  for (const auto& f : faelle) {
    ++key;
    TestErbauer::Einstellung e;
    e.fehler = [f](const TestErbauer::Aufruf&) { return f.fehler; };
    erbauer.Setze(e);
    g_Log.LeereWarteschlange();  // lines of the case before, from the workers
    const size_t zeilen = log.Anzahl("!Ausnahme"), scheiterte = log.Anzahl("scheiterte");
    const size_t aufrufe = erbauer.AnzahlAufrufe();
    Im([&] { g().FordereAn(key, Hebel({0, 0, 0}), {0, 0, 0}, {0.4f, 0.4f, 0.4f}); });
    ASSERT_TRUE(BisRuhe({0, 0, 30}));
    ASSERT_TRUE(BisRuhe({0, 0, 30}));
    g_Log.LeereWarteschlange();
    const int art = int(f.fehler);
    EXPECT_EQ(log.Anzahl("!Ausnahme") - zeilen, f.zeilen) << art;
    EXPECT_EQ(log.Anzahl("scheiterte") - scheiterte, 0u) << art;
    EXPECT_EQ(g().Offen(), 0u) << art;
    EXPECT_EQ(erbauer.AnzahlAufrufe(), aufrufe + 1) << art;
    const Generator::Patch* p = g().GibPatch(key);
    ASSERT_NE(p, nullptr) << art;
    EXPECT_EQ(p->stufe, 1u) << art;
    EXPECT_EQ(p->generation, Generation(key)) << art;
    EXPECT_EQ(p->modell, nullptr) << art;
    EXPECT_EQ(p->instanz, Spiel::Szene::KEINE_INSTANZ) << art;
    EXPECT_EQ(p->breite, 0u) << art;
    if (f.fehler == Fehler::KeineZweierpotenz) {
      EXPECT_TRUE(log.EnthaeltTeil(" 96 x 96 ")) << "the line names the size";
    }
    // A changed request builds again, once.
    Im([&] { g().FordereAn(key, Hebel({0, 0, 1}), {0, 0, 1}, {0.4f, 0.4f, 0.4f}); });
    ASSERT_TRUE(BisRuhe({0, 0, 30}));
    EXPECT_EQ(erbauer.AnzahlAufrufe(), aufrufe + 2) << art;
    Im([&] { g().Verwirf(key); });
  }
  EXPECT_TRUE(g().Seiten().empty());
  EXPECT_EQ(nachbau->sprites, 0u);
}

}  // namespace

// With textures of at most 4096², seventeen 1024² images in one call go through a
// 4096² and a 1024² staging pair; every tile is drawn, into two pages.
class GeneratorTexturGrenze : public generatortest::GeneratorUmgebung<1> {
 protected:
  GeneratorTexturGrenze() : GeneratorUmgebung(KleineTexturenKonfig()) {}
  static d3d9::NullKonfig KleineTexturenKonfig() {
    d3d9::NullKonfig k;
    k.caps.MaxTextureWidth = k.caps.MaxTextureHeight = 4096;
    return k;
  }
};

TEST_F(GeneratorTexturGrenze, Fehler5_StagingPaareHoechstens4096) {
  using namespace generatortest;
  SpriteNachbau nachbau(*d3d9::null::AktuelleWelt());
  TestErbauer::Einstellung e;
  e.seite = [](const TestErbauer::Aufruf&) { return 1024u; };
  erbauer.Setze(e);
  Im([&] {
    for (uint32_t i = 0; i < 17; ++i) g().FordereAn(i + 1, Flaeche({2.0f * float(i % 5), 0, 2.0f * float(i / 5)}));
    g().AktualisierePatches({0, 0, 40});  // sixteen start
    g().WarteAufOffene();
    g().AktualisierePatches({0, 0, 40});  // the seventeenth
    g().WarteAufOffene();
    d3d9::null::AktuelleWelt()->Leere();
    g().UebernimmFertigePatches();
  });
  const Generator::Uebernahme& u = g().LetzteUebernahme();
  EXPECT_EQ(u.platziert, 17u);
  EXPECT_EQ(u.kacheln, 17u);
  EXPECT_EQ(u.paare, 2u);
  std::vector<std::pair<uint64_t, uint64_t>> staging;
  for (const d3d9::null::Aufruf& a : d3d9::null::AktuelleWelt()->Aufrufe("CreateTexture"))
    if (!(a.argumente[3] & d3d9::D3DUSAGE_RENDERTARGET)) staging.emplace_back(a.argumente[0], a.argumente[1]);
  EXPECT_EQ(staging, (std::vector<std::pair<uint64_t, uint64_t>>{{4096, 4096}, {4096, 4096}, {1024, 1024}, {1024, 1024}}));
  EXPECT_EQ(nachbau.sprites, 34u) << "every tile, colour and normal";
  EXPECT_FALSE(log.EnthaeltTeil("!Ausnahme"));
  ASSERT_EQ(g().Seiten().size(), 2u);
  for (uint32_t s = 0; s < 2; ++s)
    EXPECT_TRUE(seitenpruefung::PatchesStimmen(g(), seitenpruefung::LiesSeitenbilder(*bildschirm.Kontext(), g(), s), s)) << s;
}
