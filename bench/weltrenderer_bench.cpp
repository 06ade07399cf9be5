// The world renderer on the shipped level's start view under the virtual display (Xvfb,
// llvmpipe), with the shipped bloom set, at 640 x 360 and 1280 x 720: the whole frame, and each
// step alone (targets, shadow, ambient, main, filters), each closed with glFinish. The counters
// give the context's draws, constant, texture and program sets per frame, the instance count and
// the triangles each pass draws.
//
// The baseline runs in the same program in a hidden window of its own: plain GL 3.3 drawing the
// same vertex and index data (copied from the instances' meshes) with one trivial program (one
// MVP uniform per draw, a constant colour) in the same three passes into targets of the same
// sizes and formats with the same clears, then one full-screen copy. Engine / baseline per pass
// and per frame is the engine's overhead: its layer, its caches and the world shaders' lighting.
// A table of those ratios follows the benchmark output.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FilterSatz.h"
#include "Modell.h"
#include "Plattform/d3d9/d3d9.h"
#include "Ressourcen.h"
#include "StartAnsicht.h"
#include "VerstecktesFenster.h"
#include "WeltRenderer.h"
#include "WeltRendererMathe.h"
#include "Zarvo_IndexBuffer.h"
#include "Zarvo_Screen3D.h"
#include "Zarvo_Start.h"
#include "Zarvo_Textur.h"
#include "Zarvo_VertexBuffer.h"
#include "Zarvo_ZeichenKontext.h"

namespace {

namespace mathe = Spiel::WeltRendererMathe;

// Width and height of the screen in pixels for one run.
struct Groesse {
  uint32_t b, h;
};
// Every frame and step benchmark is registered once for each of these two sizes, and the ratio
// table is printed per size.
constexpr Groesse GROESSEN[2] = {{640, 360}, {1280, 720}};

// The order here must match SCHRITT_NAMEN, because the enum value is used as the index into it.
// ANZAHL_SCHRITTE is the count that sizes that array and bounds the registration loop.
enum Schritt { ZIELE, SCHATTEN, UMGEBUNG, HAUPT, FILTER, ANZAHL_SCHRITTE };
const char* const SCHRITT_NAMEN[ANZAHL_SCHRITTE] = {"Ziele", "Schatten", "Umgebung", "Haupt", "Filter"};

// ---- the engine ----

struct Engine {
  // Any failed step returns early and leaves bereit false. If the screen itself fails, kontext
  // also stays null, which the destructor tests. bereit becomes true only when the bloom set
  // reports that it reads a result.
  Engine() {
    g_System.anwendungsVerzeichnis = MORVELUNT_BAUORDNER;
    d3d9::WaehleGl33Backend();
    g_Vollbild.SetzeBool(false);
    if (!Zarvo_Screen3D::Init(0, 0, {GROESSEN[0].b, GROESSEN[0].h, 0, 0}, 0)) return;
    kontext = Zarvo_Screen3D::GibZeichenKontext();
    Spiel::Ressourcen::Lade();
    level = std::make_unique<startansicht::Level>(4);
    if (!level->Lade(MORVELUNT_MITGELIEFERTE_SZENE) || level->BisRuhe() < 0) return;
    renderer = std::make_unique<Spiel::WeltRenderer>();
    bloom.AddFilter(-3, renderer->verwaltung.GibEffekt("bloom"));
    bereit = bloom.liestErgebnis != 0;
  }
  // The engine's context is made current before teardown, because the baseline may have left its
  // own window current. Renderer and level are released before the shared resources and the screen
  // they use.
  ~Engine() {
    if (kontext == nullptr) return;
    MachAktuell();
    renderer.reset();
    level.reset();
    Spiel::Ressourcen::Freigeben();
    Zarvo_Screen3D::Schliessen();
  }
  // Binds the engine window's GL context to this thread. Every engine call after a baseline case
  // depends on this.
  void MachAktuell() const { glfwMakeContextCurrent(static_cast<GLFWwindow*>(Zarvo_Screen3D::Zustand().fenster)); }
  // The screen at that size; after a change the device was reset, so the pages are built again.
  bool Setze(const Groesse& g) {
    MachAktuell();
    // At the same size there is no reset and no wait, so repeated setups at one size are cheap.
    if (kontext->bildschirm.breite == g.b && kontext->bildschirm.hoehe == g.h) return true;
    Zarvo_Screen3D::SetzeFenstergroesse({g.b, g.h, 0, 0}, false, false);
    // After a resize, success requires a positive result from BisRuhe. The constructor accepts
    // zero as well.
    return level->BisRuhe() > 0;
  }
  // Built from the current screen size. It is used only by the main pass when that step runs
  // alone.
  BMatrix Projektion() const { return mathe::SpielProjektion(kontext->bildschirm.breite, kontext->bildschirm.hoehe); }
  // glFinish blocks until the GL work is done, so each timed iteration includes the frame's
  // rendering and not just its submission.
  void Bild() {
    renderer->Zeichne(*level->szene, nullptr, level->sicht, bloom);
    glFinish();
  }
  // Runs one step with the level's view. A step run alone reuses targets, shadow and ambient
  // results left by the frame drawn during setup.
  void EinSchritt(Schritt s) {
    Spiel::Szene& szene = *level->szene;
    switch (s) {
      case ZIELE: renderer->ErneuereZiele(); break;
      case SCHATTEN: renderer->ZeichneSchattenPassage(szene, level->sicht); break;
      case UMGEBUNG: renderer->ZeichneHoehenPassage(szene, level->sicht); break;
      case HAUPT: renderer->ZeichneHauptPassage(szene, level->sicht, Projektion(), bloom); break;
      case FILTER:
        // Applies bloom to the renderer's main texture over a rectangle covering the whole screen.
        renderer->verwaltung.WendeFilterAn(bloom, renderer->hauptTextur,
                                           {nullptr, 0, 0, kontext->bildschirm.breite, kontext->bildschirm.hoehe});
        break;
      default: break;
    }
    glFinish();
  }

  Zarvo_ZeichenKontext* kontext = nullptr;
  std::unique_ptr<startansicht::Level> level;
  std::unique_ptr<Spiel::WeltRenderer> renderer;
  FilterSatz bloom;
  bool bereit = false;
};

// Created on first use, and reset in main before the benchmark library shuts down.
std::unique_ptr<Engine> g_engine;
Engine& DieEngine() {
  if (!g_engine) g_engine = std::make_unique<Engine>();
  return *g_engine;
}

// ---- the baseline ----

const char* const VS = R"(#version 330 core
layout(location = 0) in vec3 ePos;
uniform mat4 gMVP;
void main() { gl_Position = gMVP * vec4(ePos, 1.0); }
)";
// Writes one constant grey, so the baseline pays for no lighting.
const char* const PS = R"(#version 330 core
out vec4 farbe;
void main() { farbe = vec4(0.8, 0.8, 0.8, 1.0); }
)";
// Makes a full-screen triangle from gl_VertexID, with no vertex data. IDs 0, 1 and 2 give p = (-1,
// -1), (3, -1) and (-1, 3), covering the screen. aTex runs from 0 to 2, so the visible part spans
// 0 to 1.
const char* const VS_KOPIE = R"(#version 330 core
out vec2 aTex;
void main() {
  vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
  aTex = p * 0.5 + 0.5;
  gl_Position = vec4(p, 0.0, 1.0);
}
)";
// sQuelle is never set, so it keeps the default unit 0. Kopie binds the main texture there.
const char* const PS_KOPIE = R"(#version 330 core
uniform sampler2D sQuelle;
in vec2 aTex;
out vec4 farbe;
void main() { farbe = texture(sQuelle, aTex); }
)";

// Plain GL 3.3 baseline in its own hidden window: the same meshes, the same pass targets, and a
// trivial program.
struct Basis {
  // One instance: its vertex array, how many indices to draw and its world matrix.
  struct Netz {
    GLuint vao = 0;
    GLsizei indizes = 0;
    BMatrix welt;
  };
  // A framebuffer with one colour texture and the shared depth renderbuffer.
  struct Ziel {
    GLuint fbo = 0, textur = 0;
    GLsizei b = 0, h = 0;
  };

  // Builds nothing unless the engine is ready. It loads every live instance that has a model with
  // content, the same set ZaehlerDesBildes counts. It then makes the engine's context current
  // again.
  Basis() {
    Engine& e = DieEngine();
    if (!e.bereit) return;
    fenster = ErzeugeVerstecktesFenster("weltrenderer basis");
    if (fenster == nullptr) return;
    programm = Programm(VS, PS);
    kopie = Programm(VS_KOPIE, PS_KOPIE);
    mvp = glGetUniformLocation(programm, "gMVP");
    glGenVertexArrays(1, &leer);
    e.level->szene->instanzen.FuerLebende([&](uint64_t, const Spiel::Szene::Instanz& i) {
      if (i.modell == nullptr || !i.modell->HatInhalt()) return;
      netze.push_back(Lade(*i.modell, i));
    });
    e.MachAktuell();
  }
  ~Basis() {
    if (fenster) glfwDestroyWindow(fenster);
  }
  bool Bereit() const { return fenster != nullptr; }

  // Returns the compiled shader's name. Programm attaches one vertex and one fragment stage and
  // links them.
  static GLuint Stufe(GLenum art, const char* quelle) {
    const GLuint s = glCreateShader(art);
    glShaderSource(s, 1, &quelle, nullptr);
    glCompileShader(s);
    return s;
  }
  static GLuint Programm(const char* vs, const char* ps) {
    const GLuint p = glCreateProgram();
    glAttachShader(p, Stufe(GL_VERTEX_SHADER, vs));
    glAttachShader(p, Stufe(GL_FRAGMENT_SHADER, ps));
    glLinkProgram(p);
    return p;
  }
  // The instance's mesh, copied from the engine's kept buffer contents.
  static Netz Lade(const Spiel::Modell& modell, const Spiel::Szene::Instanz& instanz) {
    Netz n;
    glGenVertexArrays(1, &n.vao);
    glBindVertexArray(n.vao);
    GLuint puffer[2];
    glGenBuffers(2, puffer);
    glBindBuffer(GL_ARRAY_BUFFER, puffer[0]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(modell.vertexBuffer->groesse), modell.vertexBuffer->kopie, GL_STATIC_DRAW);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Spiel::WeltVertex), nullptr);
    glEnableVertexAttribArray(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, puffer[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(modell.indexBuffer->groesse), modell.indexBuffer->kopie, GL_STATIC_DRAW);
    glBindVertexArray(0);
    n.indizes = GLsizei(instanz.dreiecke * 3);
    n.welt = BMatrix::AusZeilen(instanz.matrix);
    return n;
  }
  // With only level 0 and linear minification, the texture is complete without mipmaps, so it can
  // be sampled.
  static Ziel ErzeugeZiel(GLenum intern, GLenum format, GLenum typ, GLsizei b, GLsizei h, GLuint tiefe) {
    Ziel z{0, 0, b, h};
    glGenTextures(1, &z.textur);
    glBindTexture(GL_TEXTURE_2D, z.textur);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(intern), b, h, 0, format, typ, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glGenFramebuffers(1, &z.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, z.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, z.textur, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, tiefe);
    return z;
  }
  // Targets of the engine's sizes and formats for a screen of b x h, made on the first use.
  void Setze(const Groesse& g) {
    glfwMakeContextCurrent(fenster);
    if (haupt.b == GLsizei(g.b) && haupt.h == GLsizei(g.h)) return;
    glfwSetWindowSize(fenster, int(g.b), int(g.h));
    const mathe::Groesse t = mathe::TiefenpufferGroesse(g.b, g.h);
    if (tiefe == 0) glGenRenderbuffers(1, &tiefe);
    glBindRenderbuffer(GL_RENDERBUFFER, tiefe);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT32, GLsizei(t.breite), GLsizei(t.hoehe));
    for (Ziel* z : {&schatten, &umgebung, &haupt})
      if (z->fbo) {
        glDeleteFramebuffers(1, &z->fbo);
        glDeleteTextures(1, &z->textur);
      }
    // Shadow is 4096², ambient 512² and main at screen size, each in its own format. All three
    // share the depth renderbuffer `tiefe`.
    schatten = ErzeugeZiel(GL_R32F, GL_RED, GL_FLOAT, 4096, 4096, tiefe);
    umgebung = ErzeugeZiel(GL_RG16, GL_RG, GL_UNSIGNED_SHORT, 512, 512, tiefe);
    haupt = ErzeugeZiel(GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, GLsizei(g.b), GLsizei(g.h), tiefe);
    // The engine's matrices of this view: the last frame's light transform and ambient view.
    const Engine& e = DieEngine();
    licht = e.renderer->lichtTransform;
    const mathe::Umgebung u = mathe::BerechneUmgebung(e.level->sicht);
    umgebungsMatrix = u.projektion * u.sicht;
    hauptMatrix = mathe::SpielProjektion(g.b, g.h) * e.level->sicht;
    bildschirm = g;
  }
  // Clears colour and depth, then draws every mesh with MVP = ansicht × welt. Only the main pass
  // culls back faces.
  void Durchgang(const Ziel& z, const float (&farbe)[4], const BMatrix& ansicht, bool culling) {
    glBindFramebuffer(GL_FRAMEBUFFER, z.fbo);
    glViewport(0, 0, z.b, z.h);
    glClearColor(farbe[0], farbe[1], farbe[2], farbe[3]);
    glClearDepth(1.0);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    if (culling) {
      glEnable(GL_CULL_FACE);
      glCullFace(GL_BACK);
    } else {
      glDisable(GL_CULL_FACE);
    }
    glUseProgram(programm);
    for (const Netz& n : netze) {
      const BMatrix m = ansicht * n.welt;
      // GL_TRUE transposes, so the matrix data is read as rows.
      glUniformMatrix4fv(mvp, 1, GL_TRUE, m.m);
      glBindVertexArray(n.vao);
      glDrawElements(GL_TRIANGLES, n.indizes, GL_UNSIGNED_INT, nullptr);
    }
  }
  // Draws the three-vertex triangle into the hidden window's default framebuffer. The empty vertex
  // array is bound because a core context draws only with one bound.
  void Kopie() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, GLsizei(bildschirm.b), GLsizei(bildschirm.h));
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glUseProgram(kopie);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, haupt.textur);
    glBindVertexArray(leer);
    glDrawArrays(GL_TRIANGLES, 0, 3);
  }
  // ZIELE has no counterpart here and does nothing.
  void EinSchritt(Schritt s) {
    static constexpr float SCHATTEN_FARBE[4] = {1, 0, 0, 0}, UMGEBUNG_FARBE[4] = {0, 0, 0, 0}, HAUPT_FARBE[4] = {0.3f, 0.35f, 0.4f, 0};
    switch (s) {
      case SCHATTEN: Durchgang(schatten, SCHATTEN_FARBE, licht, false); break;
      case UMGEBUNG: Durchgang(umgebung, UMGEBUNG_FARBE, umgebungsMatrix, false); break;
      case HAUPT: Durchgang(haupt, HAUPT_FARBE, hauptMatrix, true); break;
      case FILTER: Kopie(); break;
      default: break;
    }
  }
  // Runs the three passes and the copy, then finishes once for the whole frame.
  void Bild() {
    for (Schritt s : {SCHATTEN, UMGEBUNG, HAUPT, FILTER}) EinSchritt(s);
    glFinish();
  }

  // leer is the empty vertex array for the copy, and tiefe the shared depth storage. bildschirm is
  // the size last set, used for the copy's viewport.
  GLFWwindow* fenster = nullptr;
  GLuint programm = 0, kopie = 0, leer = 0, tiefe = 0;
  GLint mvp = -1;
  std::vector<Netz> netze;
  Ziel schatten, umgebung, haupt;
  BMatrix licht, umgebungsMatrix, hauptMatrix;
  Groesse bildschirm{0, 0};
};

std::unique_ptr<Basis> g_basis;
Basis& DieBasis() {
  if (!g_basis) g_basis = std::make_unique<Basis>();
  return *g_basis;
}

// ---- the benchmarks ----

void ZaehlerDesBildes(benchmark::State& state, Engine& e) {
  e.kontext->LeereZaehler();
  e.Bild();
  const auto& z = e.kontext->zaehler;
  state.counters["Zeichnungen"] = double(z[Zarvo_ZeichenKontext::INDEX_ZEICHNEN]);
  state.counters["Konstanten"] = double(z[Zarvo_ZeichenKontext::KONSTANTEN_SETS]);
  state.counters["Texturen"] = double(z[Zarvo_ZeichenKontext::TEXTUR_SETS]);
  state.counters["Programme"] = double(z[Zarvo_ZeichenKontext::PROGRAMM_SETS]);
  state.counters["Instanzen"] = double(e.level->Instanzen());
  uint64_t dreiecke = 0;
  e.level->szene->instanzen.FuerLebende([&](uint64_t, const Spiel::Szene::Instanz& i) {
    // The triangle sum is per pass, because each pass draws the same instances.
    if (i.modell != nullptr && i.modell->HatInhalt()) dreiecke += i.dreiecke;
  });
  state.counters["DreieckeJePass"] = double(dreiecke);
}

// The engine at that size after one frame, or null (and the run skipped).
Engine* BereiteEngineVor(benchmark::State& state, const Groesse& g) {
  Engine& e = DieEngine();
  // Fails when the engine is not ready or the resize does not reach a positive BisRuhe result.
  if (!e.bereit || !e.Setze(g)) {
    state.SkipWithError("no screen, level or renderer");
    return nullptr;
  }
  e.Bild();  // every step finds what the frame before it left
  return &e;
}

// The baseline at that size after one frame of its own, its context current, or null.
Basis* BereiteBasisVor(benchmark::State& state, const Groesse& g) {
  // The engine is prepared first, so the light transform Basis::Setze copies comes from a frame at
  // this size.
  if (BereiteEngineVor(state, g) == nullptr) return nullptr;
  Basis& b = DieBasis();
  if (!b.Bereit()) {
    state.SkipWithError("no baseline window");
    return nullptr;
  }
  b.Setze(g);
  b.Bild();
  return &b;
}

void EngineBild(benchmark::State& state, const Groesse& g) {
  Engine* e = BereiteEngineVor(state, g);
  if (e == nullptr) return;
  for (auto _ : state) e->Bild();
  // Counters are gathered after the timed loop, so their extra frame is not timed.
  ZaehlerDesBildes(state, *e);
}

void EngineSchritt(benchmark::State& state, const Groesse& g, Schritt s) {
  Engine* e = BereiteEngineVor(state, g);
  if (e == nullptr) return;
  for (auto _ : state) e->EinSchritt(s);
}

void BasisBild(benchmark::State& state, const Groesse& g) {
  Basis* b = BereiteBasisVor(state, g);
  if (b == nullptr) return;
  for (auto _ : state) b->Bild();
  // Three passes each draw every mesh, plus one copy. For example, 100 meshes give 301.
  state.counters["Zeichnungen"] = double(3 * b->netze.size() + 1);
  // Restores the engine's context for the engine cases that follow.
  DieEngine().MachAktuell();
}

void BasisSchritt(benchmark::State& state, const Groesse& g, Schritt s) {
  Basis* b = BereiteBasisVor(state, g);
  if (b == nullptr) return;
  for (auto _ : state) {
    b->EinSchritt(s);
    // The baseline step does not finish by itself, so glFinish is called per iteration to match
    // the engine steps.
    glFinish();
  }
  DieEngine().MachAktuell();
}

// Keeps each run's time per iteration, so that the ratios can be printed after the runs. With
// repetitions the mean stands for the case; the spread of the other aggregates is no time.
class MitVerhaeltnissen : public benchmark::ConsoleReporter {
 public:
  // Skips failed runs and every aggregate except the mean. Since the key is the registered name, a
  // mean reported after its single runs replaces their time.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred || (r.run_type == Run::RT_Aggregate && r.aggregate_name != "mean")) continue;
      zeiten[r.run_name.function_name] = r.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // For each size, prints the frame row and four step rows. Ziele has no baseline, so it gets no
  // row.
  void DruckeVerhaeltnisse() const {
    std::printf("\nengine / baseline (real time per iteration)\n");
    for (const Groesse& g : GROESSEN) {
      const std::string s = std::to_string(g.b);
      Zeile("Bild/" + s, "Engine/Bild/" + s, "Basis/Bild/" + s);
      for (Schritt schritt : {SCHATTEN, UMGEBUNG, HAUPT, FILTER}) {
        const std::string name = std::string(SCHRITT_NAMEN[schritt]) + "/" + s;
        Zeile(name, "Engine/" + name, "Basis/" + name);
      }
    }
  }

 private:
  // Rows with a missing time, or a baseline that is not positive, are skipped, which also avoids a
  // division by zero.
  void Zeile(const std::string& name, const std::string& engine, const std::string& basis) const {
    const auto e = zeiten.find(engine), b = zeiten.find(basis);
    if (e == zeiten.end() || b == zeiten.end() || b->second <= 0) return;
    std::printf("  %-14s %10.3f / %10.3f = %6.2f\n", name.c_str(), e->second, b->second, e->second / b->second);
  }
  std::map<std::string, double> zeiten;
};

}  // namespace

// The first line of a small text file, or "?".
std::string ErsteZeile(const char* pfad) {
  // An unopenable file leaves "?" and an empty file gives an empty string. At most 255 characters
  // of the first line are read.
  char zeile[256] = "?";
  if (FILE* f = std::fopen(pfad, "r")) {
    if (std::fgets(zeile, sizeof zeile, f) == nullptr) zeile[0] = 0;
    std::fclose(f);
  }
  std::string text = zeile;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

int main(int argc, char** argv) {
  // Overwrite flag 0 keeps a value the caller already set. Otherwise Mesa is forced to render in
  // software.
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  benchmark::Initialize(&argc, argv);
  const char* threads = std::getenv("LP_NUM_THREADS");
  // Records the thread setting, and below the load average, in the context printed with the
  // results.
  benchmark::AddCustomContext("LP_NUM_THREADS", threads ? threads : "unset (llvmpipe: one per processor)");
  benchmark::AddCustomContext("loadavg", ErsteZeile("/proc/loadavg"));
  for (const Groesse& g : GROESSEN) {
    const std::string s = std::to_string(g.b);
    // These names must match those DruckeVerhaeltnisse builds, or their rows stay empty.
    benchmark::RegisterBenchmark(("Engine/Bild/" + s).c_str(), EngineBild, g)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark(("Basis/Bild/" + s).c_str(), BasisBild, g)->Unit(benchmark::kMillisecond)->UseRealTime();
    for (int schritt = 0; schritt < ANZAHL_SCHRITTE; ++schritt) {
      const std::string name = std::string(SCHRITT_NAMEN[schritt]) + "/" + s;
      benchmark::RegisterBenchmark(("Engine/" + name).c_str(), EngineSchritt, g, Schritt(schritt))
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
      // The target step has no baseline, so no Basis benchmark is registered for it.
      if (schritt != ZIELE)
        benchmark::RegisterBenchmark(("Basis/" + name).c_str(), BasisSchritt, g, Schritt(schritt))
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
  }
  MitVerhaeltnissen reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.DruckeVerhaeltnisse();
  // The baseline's window is destroyed before the engine closes its screen.
  g_basis.reset();
  g_engine.reset();
  benchmark::Shutdown();
  return 0;
}
