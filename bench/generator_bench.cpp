// The patch generator on the shipped level: every visible face (as its full square) and every
// plate, lever, gate, button, tree and mosaic requested as the scene's rebuild rules form them,
// the viewer at the start cell. Frames run back to back (UebernimmFertigePatches, then
// AktualisierePatches) until every request within reach is built at its target level with no
// job pending, with 1 and with 8 workers, on the recording device and on the OpenGL device under
// the virtual display. The baseline runs the 1-worker run's exact job list (kind, key, level,
// generation, payload) through the same builders serially in a plain loop on one thread. The
// copy floor is one plain memcpy of as many bytes as the 8-worker run's worst take-over frame
// moved through its tiles (colour and normal), between buffers made and touched beforehand.
// Reported: wall times and their ratios, the worst UebernimmFertigePatches frame with its mix
// and split and as a multiple of its copy floor, the page count, and which builders ran (the game's where StandardErbauer() has
// them, else the test builder with the real sizes). "--klein": only requests near the viewer and
// only the recording device (the ctest smoke run).
#include <benchmark/benchmark.h>
#include <sys/mman.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <variant>
#include <string>
#include <vector>

#include "Generator.h"
#include "Karte.h"
#include "Objektregeln.h"
#include "Plattform/d3d9/d3d9.h"
#include "Raster.h"
#include "Szene.h"
#include "SzenenDatei.h"
#include "TestErbauer.h"
#include "Zarvo_Parallel.h"
#include "Zarvo_Screen3D.h"
#include "Zarvo_Start.h"
#include "einheit/NullBildschirm.h"

namespace {

using Generator = Spiel::Generator;
using V3 = BVektor3<float>;
using Uhr = std::chrono::steady_clock;

// Set by main before SchlossAnfragen first runs. The request list is built once and cached, so
// setting it later has no effect.
bool g_klein = false;

// One request: its key, what to build, and its bounding box as centre and half size, in doubled
// units.
struct Anfrage {
  uint32_t key;
  Generator::PatchBeschreibung beschreibung;
  V3 mitte, halbeGroesse;
};

struct Anfragen {
  std::vector<Anfrage> liste;
  V3 betrachter;
};

// Turns a stored direction value into its unit cell step as a vector.
V3 Richtung(float wert) {
  const Spiel::Objektregeln::Zellposition s = Spiel::Objektregeln::RichtungsSchritt(Spiel::Objektregeln::Richtung(wert));
  return {float(s.x), float(s.y), float(s.z)};
}

V3 Kreuz(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// Negative, too large or NaN values give 0. The bound stays just under 2^64, so the conversion is
// always defined.
uint64_t AlsU64(float wert) { return wert >= 0.0f && wert < 1.8e19f ? uint64_t(wert) : 0; }

// The face quads of a full cell (corner heights 1), in doubled units.
Generator::FlaechenPatch Quadrat(uint32_t f, float x, float y, float z, uint32_t material) {
  // Each row holds p, a, b and c of one face. The fourth vector repeats the second, so p+b+c is
  // the far corner. Example: face 0 at cell (1,2,3) gives p (2,4,6), a (0,0,2), b (0,2,0) after
  // doubling.
  const V3 quadrate[6][4] = {
      {{x, y, z}, {0, 0, 1}, {0, 1, 0}, {0, 0, 1}},
      {{x + 1, y, z + 1}, {0, 0, -1}, {0, 1, 0}, {0, 0, -1}},
      {{x, y, z + 1}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}},
      {{x + 1, y, z}, {-1, 0, 0}, {0, 1, 0}, {-1, 0, 0}},
      {{x, y, z}, {1, 0, 0}, {0, 0, 1}, {1, 0, 0}},
      {{x + 1, y + 1, z}, {-1, 0, 0}, {0, 0, 1}, {-1, 0, 0}},
  };
  const V3* q = quadrate[f];
  return {q[0] * 2, q[1] * 2, q[2] * 2, q[3] * 2, material};
}

std::optional<Anfrage> ObjektAnfrage(const Karte::Objekt& o, uint32_t key) {
  // Only types 1 to 6 become requests. Type 0 is the start marker and is read separately.
  if (o.typ < 1 || o.typ > 6) return std::nullopt;
  // Snapped to the raster for the object's type, then doubled like the faces.
  const V3 s = Spiel::Raster::Einrasten(Karte::ObjektTypen[o.typ], {o.x, o.y, o.z}) * 2;
  const float(&a)[4][4] = o.args;
  switch (o.typ) {
    case 1: return Anfrage{key, Generator::DruckplattenPatch{s}, s, {0.6f, 0.2f, 0.6f}};
    case 2: {
      const V3 d0 = Richtung(a[0][0]), d1 = Richtung(a[0][1]);
      return Anfrage{key, Generator::HebelPatch{s, d0, d1, Kreuz(d0, d1)}, s, {0.4f, 0.4f, 0.4f}};
    }
    case 3: return Anfrage{key, Generator::GitterPatch{s, Richtung(a[0][0]), Richtung(a[0][1])}, s, {1, 1, 1}};
    case 4: {
      const float r = a[1][0];
      return Anfrage{key, Generator::KnopfPatch{s, Richtung(a[0][0]), r}, s, {2 * r, 2 * r, 2 * r}};
    }
    case 5:
      // The tree's box is centred 5, 8, 5 above its base and spans 20 by 32 by 20.
      return Anfrage{key, Generator::BaumPatch{s, a[0][0], a[0][1], a[2][0], a[2][1], AlsU64(a[1][0])}, s + V3(5, 8, 5),
                     {10, 16, 10}};
    default: {
      const V3 d0 = Richtung(a[0][0]), d1 = Richtung(a[0][1]), e = Kreuz(d0, d1), gg = Kreuz(e, d1);
      // An image index outside 0 to 4e9, or NaN, becomes 0.
      const uint32_t bild = a[2][0] >= 0 && a[2][0] < 4e9f ? uint32_t(a[2][0]) : 0;
      // Per axis, the plate's extent along e, d1 and a 0.2 depth along their cross product.
      // Example: e (0,0,1), d1 (0,1,0), sizes 0.5 and 1 give gg (-1,0,0) and halb (0.4, 2, 1).
      const V3 halb{2 * (std::fabs(e.x) * a[1][0] + std::fabs(d1.x) * a[1][1] + 0.2f * std::fabs(gg.x)),
                    2 * (std::fabs(e.y) * a[1][0] + std::fabs(d1.y) * a[1][1] + 0.2f * std::fabs(gg.y)),
                    2 * (std::fabs(e.z) * a[1][0] + std::fabs(d1.z) * a[1][1] + 0.2f * std::fabs(gg.z))};
      return Anfrage{key, Generator::MosaikPatch{s, d0, d1, e, 2 * a[1][0], 2 * a[1][1], bild}, s, halb};
    }
  }
}

const Anfragen& SchlossAnfragen() {
  // Built on first call. If the scene fails to load, the list stays empty and every generator
  // benchmark skips.
  static const Anfragen anfragen = [] {
    Anfragen ergebnis;
    Karte karte;
    if (Spiel::SzenenDatei::Lade(MORVELUNT_MITGELIEFERTE_SZENE, karte) !=
        Spiel::SzenenDatei::Ergebnis::Geladen)
      return ergebnis;
    // The first start marker puts the viewer at its cell's centre, in doubled units.
    for (const Karte::Objekt& o : karte.objekte)
      if (o.typ == 0) {
        const Spiel::Objektregeln::Zellposition z = Spiel::Objektregeln::StartZelle(o);
        ergebnis.betrachter = V3(float(z.x) + 0.5f, float(z.y) + 0.5f, float(z.z) + 0.5f) * 2;
        break;
      }
    // Every non-zero face value of every cell becomes one full-square request.
    for (uint32_t y = 0; y < karte.Y; ++y)
      for (uint32_t z = 0; z < karte.Z; ++z)
        for (uint32_t x = 0; x < karte.X; ++x)
          for (uint32_t f = 0; f < 6; ++f) {
            const uint32_t wert = karte.ZelleBei(x, y, z).flaechen[f];
            if (wert == 0) continue;
            const uint32_t material = (wert == 2 || wert >= 11) ? 1 : 0;
            const Generator::FlaechenPatch q = Quadrat(f, float(x), float(y), float(z), material);
            // Bounding box of the corners p, p+a, p+b and p+b+c.
            V3 lo = q.p, hi = q.p;
            for (const V3& e : {q.p + q.a, q.p + q.b, q.p + q.b + q.c}) {
              lo = {std::min(lo.x, e.x), std::min(lo.y, e.y), std::min(lo.z, e.z)};
              hi = {std::max(hi.x, e.x), std::max(hi.y, e.y), std::max(hi.z, e.z)};
            }
            // Key layout: face in bits 29 to 31, z from bit 19, y from bit 10, x in the low bits.
            // Example: f 2, z 1, y 3, x 5 gives 0x40080C05. Faces stop at 5, so their top bits
            // never read 11, and the object keys below cannot collide with them.
            ergebnis.liste.push_back({f << 29 | z << 19 | y << 10 | x, q, (lo + hi) * 0.5f, (hi - lo) * 0.5f});
          }
    for (uint32_t i = 0; i < karte.objekte.size(); ++i)
      if (auto a = ObjektAnfrage(karte.objekte[i], 0xC0000000u | i)) ergebnis.liste.push_back(*a);
    if (g_klein) {  // the smoke run: what lies within 12 units
      std::vector<Anfrage> nah;
      for (const Anfrage& a : ergebnis.liste) {
        const V3 d = a.mitte - ergebnis.betrachter;
        // Squared distance under 144 keeps what lies within 12 units.
        if (d.Punkt(d) < 144) nah.push_back(a);
      }
      ergebnis.liste = std::move(nah);
    }
    return ergebnis;
  }();
  return anfragen;
}

// ---- builders: the game's where it has them, else the test builder at the real sizes ----

struct Auftrag {
  // One logged builder call, enough to repeat it outside the generator.
  uint32_t key, stufe, generation;
  Generator::PatchBeschreibung beschreibung;
};

struct Erbauerwahl {
  TestErbauer test;
  Generator::Erbauer basis;  // what runs
  std::string namen;
  std::mutex mutex;
  std::vector<Auftrag> auftraege;  // every call, for the serial baseline
  bool protokolliere = false;

  Erbauerwahl() {
    TestErbauer::Einstellung e;
    e.gross = true;
    test.Setze(e);
    // Each builder slot the game leaves empty is filled from the large test builder, and namen
    // records which source each slot got.
    const Generator::Erbauer standard = Generator::StandardErbauer(), ersatz = test.Tabelle();
    basis = standard;
    Waehle(basis.flaeche, ersatz.flaeche, "Flaeche");
    Waehle(basis.gitter, ersatz.gitter, "Gitter");
    Waehle(basis.hebel, ersatz.hebel, "Hebel");
    Waehle(basis.knopf, ersatz.knopf, "Knopf");
    Waehle(basis.baum, ersatz.baum, "Baum");
  }
  template <class F>
  void Waehle(F& eintrag, const F& ersatz, const char* name) {
    if (!namen.empty()) namen += ", ";
    // Builds a label such as "Flaeche=Spiel, Gitter=Test".
    namen += std::string(name) + (eintrag ? "=Spiel" : "=Test");
    if (!eintrag) eintrag = ersatz;
  }
  // The table the generator gets: each call logged, then the chosen builder.
  Generator::Erbauer Tabelle() {
    Generator::Erbauer t;
    t.flaeche = Protokolliert(basis.flaeche);
    t.gitter = Protokolliert(basis.gitter);
    t.hebel = Protokolliert(basis.hebel);
    t.knopf = Protokolliert(basis.knopf);
    t.baum = Protokolliert(basis.baum);
    return t;
  }
  template <class Nutzlast>
  Generator::ErbauerFunktion<Nutzlast> Protokolliert(const Generator::ErbauerFunktion<Nutzlast>& f) {
    // f is captured by copy. Builders run on several workers at once, so appends to the log are
    // serialised by the mutex.
    return [this, f](Generator& g, uint32_t key, uint32_t stufe, uint32_t generation, const Nutzlast& p) {
      if (protokolliere) {
        std::lock_guard<std::mutex> halt(mutex);
        auftraege.push_back({key, stufe, generation, p});
      }
      return f(g, key, stufe, generation, p);
    };
  }
};

Erbauerwahl& Wahl() {
  // One instance for the whole program, so SeriellBasis sees the job list logged by the 1-worker
  // run.
  static Erbauerwahl wahl;
  return wahl;
}

// ---- one run ----

struct Lauf {
  double sekunden = 0;
  uint64_t frames = 0;
  uint64_t seiten = 0;
  // The take-over frame with the largest total time in the run.
  Generator::Uebernahme schlimmster;
  bool fertig = false;
};

struct Ergebnisse {
  std::optional<Lauf> null1, null8, gl1, gl8;
  std::optional<double> seriell;
  std::optional<double> kopieNull8, kopieGl8;    // the copy floors of the worst frames
  std::optional<double> frischNull8, frischGl8;  // the same into memory allocated just before
} g_ergebnisse;

bool AllesGebaut(Generator& g, const Anfragen& anfragen) {
  // Not done while any job is still open.
  if (g.Offen() != 0) return false;
  for (const Anfrage& a : anfragen.liste) {
    const size_t art = a.beschreibung.index();
    if (art == 2 || art == 6) continue;  // build nothing of their own
    const V3 d = a.mitte - anfragen.betrachter;
    const float d2 = d.Punkt(d);
    // Requests beyond generation reach, and NaN distances, are not waited for.
    if (!(d2 <= Generator::FERN_QUADRAT)) continue;
    const Generator::Patch* p = g.GibPatch(a.key);
    const std::optional<Generator::Anforderung> r = g.LiesAnforderung(a.key);
    // Done for a request only when its patch exists with no job pending, at the level its distance
    // asks for, and of the generation the request currently has.
    if (!p || !r || p->auftrag || p->stufe != Generator::StufeFuerAbstand(d2) || p->generation != r->generation) return false;
  }
  return true;
}

// Each run gets a fresh core, instance pool and generator. Only when logging is asked for is the
// previous job list cleared and refilled.
Lauf LaufeGenerator(uint32_t arbeiter, bool protokolliere) {
  const Anfragen& anfragen = SchlossAnfragen();
  Lauf lauf;
  Zarvo_Parallel kern(arbeiter);
  Spiel::Szene::InstanzPool pool;
  Erbauerwahl& wahl = Wahl();
  wahl.protokolliere = protokolliere;
  if (protokolliere) wahl.auftraege.clear();
  auto generator = std::make_unique<Generator>(pool, wahl.Tabelle());
  kern.MachSofort([&] {
    // All requests are issued before the clock starts, so only frames are timed.
    for (const Anfrage& a : anfragen.liste) generator->FordereAn(a.key, a.beschreibung, a.mitte, a.halbeGroesse);
    const Uhr::time_point start = Uhr::now();
    const Uhr::time_point grenze = start + std::chrono::minutes(10);
    // Frames run back to back until everything is built or 10 minutes pass. In the second case
    // fertig stays false and Melde reports an error.
    for (; Uhr::now() < grenze; ++lauf.frames) {
      generator->UebernimmFertigePatches();
      // Read right after the take-over, which is what LetzteUebernahme describes.
      if (generator->LetzteUebernahme().sekundenGesamt > lauf.schlimmster.sekundenGesamt)
        lauf.schlimmster = generator->LetzteUebernahme();
      generator->AktualisierePatches(anfragen.betrachter);
      if (AllesGebaut(*generator, anfragen)) {
        lauf.fertig = true;
        break;
      }
    }
    lauf.sekunden = std::chrono::duration<double>(Uhr::now() - start).count();
    lauf.seiten = generator->Seiten().size();
    // The generator is torn down inside the job on the core, before MachSofort returns.
    generator.reset();
  });
  // Logging is switched off so later runs through the shared table append nothing.
  wahl.protokolliere = false;
  return lauf;
}

void Melde(benchmark::State& state, const Lauf& lauf) {
  // Manual time: the run's own wall seconds, without scene loading and request setup.
  state.SetIterationTime(lauf.sekunden);
  state.counters["Frames"] = double(lauf.frames);
  state.counters["Seiten"] = double(lauf.seiten);
  const Generator::Uebernahme& u = lauf.schlimmster;
  state.counters["MaxFrame_ms"] = u.sekundenGesamt * 1e3;
  state.counters["MaxDatensaetze"] = u.datensaetze;
  state.counters["MaxKacheln"] = u.kacheln;
  state.counters["MaxPaare"] = u.paare;
  state.counters["MaxPlatz_ms"] = u.sekundenPlatz * 1e3;
  state.counters["MaxNeueSeiten_ms"] = u.sekundenNeueSeiten * 1e3;
  state.counters["MaxModelle_ms"] = u.sekundenModelle * 1e3;
  state.counters["MaxStaging_ms"] = u.sekundenStaging * 1e3;
  state.counters["MaxKopieren_ms"] = u.sekundenKopieren * 1e3;
  state.counters["MaxTexturen_ms"] = u.sekundenTexturen * 1e3;
  // Bytes to MiB: 3145728 bytes gives 3.0.
  state.counters["MaxKachelMB"] = double(u.kachelBytes) / (1 << 20);
  state.counters["MaxZeichnen_ms"] = u.sekundenZeichnen * 1e3;
  state.SetLabel(Wahl().namen);
  if (!lauf.fertig) state.SkipWithError("not every request built within 10 minutes");
}

void NullGeraet(benchmark::State& state) {
  if (SchlossAnfragen().liste.empty()) return state.SkipWithError("no szene.dat");
  // The argument is the worker count: 1 or 8.
  const uint32_t arbeiter = uint32_t(state.range(0));
  NullBildschirm bildschirm(320, 240);
  if (!bildschirm.Offen()) return state.SkipWithError("no screen on the recording device");
  Lauf lauf;
  for (auto _ : state) {
    // Only the 1-worker run logs jobs; that list is SeriellBasis's input.
    lauf = LaufeGenerator(arbeiter, arbeiter == 1);
    Melde(state, lauf);
  }
  (arbeiter == 1 ? g_ergebnisse.null1 : g_ergebnisse.null8) = lauf;
}

void Gl33Geraet(benchmark::State& state) {
  if (SchlossAnfragen().liste.empty()) return state.SkipWithError("no szene.dat");
  const uint32_t arbeiter = uint32_t(state.range(0));
  // The OpenGL backend, windowed, 320 by 240; the screen is closed after the runs.
  d3d9::WaehleGl33Backend();
  g_Vollbild.SetzeBool(false);
  if (!Zarvo_Screen3D::Init(0, 0, {320, 240, 0, 0}, 0)) return state.SkipWithError("no screen (DISPLAY?)");
  Lauf lauf;
  for (auto _ : state) {
    lauf = LaufeGenerator(arbeiter, false);
    Melde(state, lauf);
  }
  Zarvo_Screen3D::Schliessen();
  (arbeiter == 1 ? g_ergebnisse.gl1 : g_ergebnisse.gl8) = lauf;
}

// The 1-worker run's jobs through the same builders in a plain loop, on a generator that holds
// the requests (the builders read them).
void SeriellBasis(benchmark::State& state) {
  Erbauerwahl& wahl = Wahl();
  if (wahl.auftraege.empty()) return state.SkipWithError("run NullGeraet/1 first (its job list is the baseline)");
  NullBildschirm bildschirm(320, 240);
  Spiel::Szene::InstanzPool pool;
  // The empty builder table means this generator builds nothing itself. It only holds the requests
  // the builders read.
  Generator generator(pool, Generator::Erbauer{});
  for (const Anfrage& a : SchlossAnfragen().liste) generator.FordereAn(a.key, a.beschreibung, a.mitte, a.halbeGroesse);
  double sekunden = 0;
  for (auto _ : state) {
    const Uhr::time_point start = Uhr::now();
    uint64_t vertices = 0;
    for (const Auftrag& auftrag : wahl.auftraege)
      std::visit(
          [&](const auto& p) {
            using Art = std::decay_t<decltype(p)>;
            Generator::FertigerPatch d;
            if constexpr (std::is_same_v<Art, Generator::FlaechenPatch>) d = wahl.basis.flaeche(generator, auftrag.key, auftrag.stufe, auftrag.generation, p);
            if constexpr (std::is_same_v<Art, Generator::GitterPatch>) d = wahl.basis.gitter(generator, auftrag.key, auftrag.stufe, auftrag.generation, p);
            if constexpr (std::is_same_v<Art, Generator::HebelPatch>) d = wahl.basis.hebel(generator, auftrag.key, auftrag.stufe, auftrag.generation, p);
            if constexpr (std::is_same_v<Art, Generator::KnopfPatch>) d = wahl.basis.knopf(generator, auftrag.key, auftrag.stufe, auftrag.generation, p);
            if constexpr (std::is_same_v<Art, Generator::BaumPatch>) d = wahl.basis.baum(generator, auftrag.key, auftrag.stufe, auftrag.generation, p);
            vertices += d.vertices.size();
          },
          auftrag.beschreibung);
    // Only the last iteration's time is kept; registration fixes one iteration.
    sekunden = std::chrono::duration<double>(Uhr::now() - start).count();
    state.SetIterationTime(sekunden);
    benchmark::DoNotOptimize(vertices);
  }
  state.counters["Auftraege"] = double(wahl.auftraege.size());
  state.SetLabel(wahl.namen);
  g_ergebnisse.seriell = sekunden;
}

// One memcpy of the bytes the worst take-over frame of the 8-worker run moved (0: recording
// device, 1: OpenGL), from and into buffers written before the clock starts; the fastest of 5.
// Beside it (counter Frisch_ms) the same memcpy into memory mapped just before, as staging
// memory made in the frame is: its first writes fault in every page.
void KopierBasis(benchmark::State& state) {
  const bool gl = state.range(0) == 1;
  const std::optional<Lauf>& lauf = gl ? g_ergebnisse.gl8 : g_ergebnisse.null8;
  if (!lauf || lauf->schlimmster.kachelBytes == 0)
    return state.SkipWithError(gl ? "run Gl33Geraet/8 first" : "run NullGeraet/8 first");
  const size_t bytes = size_t(lauf->schlimmster.kachelBytes);
  // Both buffers are written at construction, so every page is touched before any timing.
  std::vector<uint8_t> quelle(bytes, 0x5A), ziel(bytes, 0);
  double sekunden = 0;
  for (auto _ : state) {
    double bester = 0;
    for (int i = 0; i < 5; ++i) {
      const Uhr::time_point start = Uhr::now();
      std::memcpy(ziel.data(), quelle.data(), bytes);
      benchmark::ClobberMemory();
      const double s = std::chrono::duration<double>(Uhr::now() - start).count();
      // The fastest of 5 copies, to leave out one-off delays.
      if (i == 0 || s < bester) bester = s;
    }
    sekunden = bester;
    state.SetIterationTime(sekunden);
  }
  double frisch = 0;
  for (int i = 0; i < 5; ++i) {
    // Mapped anew every time: the allocator could hand back warm memory.
    const Uhr::time_point start = Uhr::now();
    // The mapping's cost is inside the timed span, as it would be for staging memory made in the
    // frame.
    void* neu = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (neu == MAP_FAILED) return state.SkipWithError("mmap failed");
    std::memcpy(neu, quelle.data(), bytes);
    benchmark::ClobberMemory();
    const double s = std::chrono::duration<double>(Uhr::now() - start).count();
    munmap(neu, bytes);
    if (i == 0 || s < frisch) frisch = s;
  }
  state.counters["MB"] = double(bytes) / (1 << 20);
  state.counters["Frisch_ms"] = frisch * 1e3;
  // How many copy floors the worst frame took. Example: 12 ms against a 3 ms copy gives 4.
  state.counters["MaxFrame_x"] = lauf->schlimmster.sekundenGesamt / sekunden;
  state.counters["MaxFrame_x_frisch"] = lauf->schlimmster.sekundenGesamt / frisch;
  (gl ? g_ergebnisse.kopieGl8 : g_ergebnisse.kopieNull8) = sekunden;
  (gl ? g_ergebnisse.frischGl8 : g_ergebnisse.frischNull8) = frisch;
}

// Benchmarks run in registration order: NullGeraet/1 logs the job list before SeriellBasis, and
// the 8-worker runs fill their results before KopierBasis. When a filter drops a producer, its
// consumer skips with an error.
BENCHMARK(NullGeraet)->Arg(1)->Arg(8)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SeriellBasis)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Gl33Geraet)->Arg(1)->Arg(8)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(KopierBasis)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void DruckeVerhaeltnis(const char* name, const std::optional<Lauf>& eins, const std::optional<Lauf>& acht,
                       const std::optional<double>& kopie, const std::optional<double>& frisch) {
  // Prints only when both worker counts ran. The speedup is 1-worker time over 8-worker time: 800
  // ms over 200 ms gives 4.00.
  if (!eins || !acht) return;
  std::printf("%s: 1 Arbeiter %.1f ms, 8 Arbeiter %.1f ms, Beschleunigung %.2f, Seiten %llu\n", name, eins->sekunden * 1e3,
              acht->sekunden * 1e3, eins->sekunden / acht->sekunden, static_cast<unsigned long long>(acht->seiten));
  for (const auto& [arbeiter, lauf] : {std::pair{1, &*eins}, std::pair{8, &*acht}}) {
    const Generator::Uebernahme& u = lauf->schlimmster;
    std::printf("  schlimmster Frame (%d Arbeiter): %.1f ms, %u Datensaetze, %u Kacheln (%.1f MB), %u Paare; HolePlatz %.2f ms, "
                "neue Seiten %.2f ms, Modelle %.2f ms, Staging %.2f ms (Kopieren %.2f ms, Texturen %.2f ms), Zeichnen %.2f ms\n",
                arbeiter, u.sekundenGesamt * 1e3, u.datensaetze, u.kacheln, double(u.kachelBytes) / (1 << 20), u.paare,
                u.sekundenPlatz * 1e3, u.sekundenNeueSeiten * 1e3, u.sekundenModelle * 1e3, u.sekundenStaging * 1e3,
                u.sekundenKopieren * 1e3, u.sekundenTexturen * 1e3, u.sekundenZeichnen * 1e3);
  }
  // Copy lines only when both floors were measured and are above zero.
  if (kopie && *kopie > 0 && frisch && *frisch > 0)
    std::printf("  memcpy der %.1f MB des schlimmsten Frames (8 Arbeiter): %.2f ms, in frischen Speicher %.2f ms; "
                "schlimmster Frame = %.1f x memcpy, %.1f x memcpy in frischen Speicher\n",
                double(acht->schlimmster.kachelBytes) / (1 << 20), *kopie * 1e3, *frisch * 1e3,
                acht->schlimmster.sekundenGesamt / *kopie, acht->schlimmster.sekundenGesamt / *frisch);
  if (g_ergebnisse.seriell && *g_ergebnisse.seriell > 0)
    std::printf("  seriell %.1f ms: Generator(1)/seriell %.2f, seriell/Generator(8) %.2f\n", *g_ergebnisse.seriell * 1e3,
                eins->sekunden / *g_ergebnisse.seriell, *g_ergebnisse.seriell / acht->sekunden);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> argumente;
  // --klein is removed before the benchmark library sees the arguments, and g_klein is set before
  // the first SchlossAnfragen call below.
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--klein") == 0)
      g_klein = true;
    else
      argumente.push_back(argv[i]);
  }
  int anzahl = int(argumente.size());
  // This call builds and caches the request list, so the flag must already be set.
  benchmark::AddCustomContext("Anfragen", std::to_string(SchlossAnfragen().liste.size()));
  benchmark::AddCustomContext("Erbauer", Wahl().namen);
  benchmark::Initialize(&anzahl, argumente.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("Erbauer: %s; %zu Anfragen\n", Wahl().namen.c_str(), SchlossAnfragen().liste.size());
  DruckeVerhaeltnis("Aufzeichnungsgeraet", g_ergebnisse.null1, g_ergebnisse.null8, g_ergebnisse.kopieNull8, g_ergebnisse.frischNull8);
  DruckeVerhaeltnis("OpenGL", g_ergebnisse.gl1, g_ergebnisse.gl8, g_ergebnisse.kopieGl8, g_ergebnisse.frischGl8);
  return 0;
}
