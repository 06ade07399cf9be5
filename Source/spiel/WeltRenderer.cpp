/*
 * Renders the world each frame in three passes over the scene's live render instances, then the
 * particles and the post filters. The constructor builds the vertex input, the shader programs,
 * the shadow map and the ambient height map, in that order, and frees everything again if a step
 * throws. Zeichne refreshes the screen-sized depth buffer and the targets that share it. It then
 * draws the shadow pass from the sun, the ambient height pass with its filter, and the main pass
 * with the line batch. Later passes read the textures and light values that earlier passes left in
 * members. Programs can be reloaded in place; a set whose new shader files fail to load keeps its
 * previous program.
 */
#include "WeltRenderer.h"

#include <filesystem>
#include <string>

#include "Partikel.h"
#include "SpielAblauf.h"
#include "Szene.h"
#include "WeltRendererMathe.h"
#include "Zarvo_AlphaZustand.h"
#include "Zarvo_Ausnahme.h"
#include "Zarvo_IndexBuffer.h"
#include "Zarvo_LinienStapel.h"
#include "Zarvo_PixelShader.h"
#include "Zarvo_Programm.h"
#include "Zarvo_Renderziel.h"
#include "Zarvo_Sampler.h"
#include "Zarvo_Screen3D.h"
#include "Zarvo_ShaderTools.h"
#include "Zarvo_Start.h"
#include "Zarvo_Textur.h"
#include "Zarvo_TiefeZustand.h"
#include "Zarvo_VertexBuffer.h"
#include "Zarvo_VertexEingabe.h"
#include "Zarvo_VertexShader.h"
#include "Zarvo_ZBuffer.h"
#include "Zarvo_ZeichenKontext.h"

namespace Spiel {

namespace mathe = WeltRendererMathe;

namespace {

constexpr uint32_t TYP_FLOAT1 = 0, TYP_FLOAT2 = 1, TYP_FLOAT3 = 2;  // Zarvo_VertexEingabe::AddKanal
// The layout built by BaueEingabe is read from stream 0 with this stride: three floats at byte 0,
// two at 12 and one at 20.
constexpr uint32_t STRIDE = sizeof(WeltVertex);
constexpr uint32_t FLAGS_SCHATTEN = 0xA06;  // render target, volatile, R32F
constexpr uint32_t FLAGS_AMBIENT = 0xA09;   // render target, volatile, G16R16
constexpr uint32_t FLAGS_HAUPT = 0xA05;     // render target, volatile, A16B16G16R16F
constexpr uint32_t KEIN_CULLING = 0, CULLING_GEGEN_UHRZEIGER = 2;
constexpr uint32_t LEERE_FARBE_UND_TIEFE = 3;
constexpr uint32_t BLEND_ADDIEREN = 0, BLEND_MAXIMUM = 4, FAKTOR_EINS = 1, FAKTOR_INV_QUELL_ALPHA = 4;
constexpr uint32_t VERGLEICH_KLEINER_GLEICH = 2;
// Before each pass, the shadow map's one channel is cleared to 1 and the ambient map to 0.
constexpr float LEERE_SCHATTEN[4] = {1, 0, 0, 0};
constexpr float LEERE_AMBIENT[4] = {0, 0, 0, 0};
constexpr float LEERE_HAUPT[4] = {0.3f, 0.35f, 0.4f, 0};
// Zeichne copies these into lichtFarbe and umFarbe every frame, so SetzeLicht hands them to any
// program that declares them.
constexpr float SONNE[4] = {0.5f, 0.4f, 0.3f, 1.0f};
constexpr float UMGEBUNG[4] = {0.1f, 0.2f, 0.4f, 1.0f};

Zarvo_SamplerBeschr SamplerBeschreibung(uint64_t filter) {
  Zarvo_SamplerBeschr b{};
  b.filter = filter;
  b.adresse = 21;  // clamp in U, V and W
  b.maxAnisotropie = 16;
  return b;
}

std::filesystem::path DatenOrdner() { return g_System.anwendungsVerzeichnis / "Daten"; }

// Frees the object and nulls the pointer; ErneuereZiele relies on a null hauptTextur to know that
// the screen targets must be rebuilt.
template <class T>
void GibFrei(Zarvo_ZeichenKontext& kontext, T*& objekt) {
  kontext.GibFrei(objekt);
  objekt = nullptr;
}

void Kopiere(const float (&von)[4], float (&nach)[4]) {
  for (int i = 0; i < 4; ++i) nach[i] = von[i];
}

}  // namespace

// A set is drawable only when the program and both of its device shaders exist. After a failed
// first load or GibProgrammFrei it is not, and ZeichneWelt and ZeichnePartikel then skip it.
bool WeltRenderer::Programmsatz::Nutzbar() const {
  return programm != nullptr && programm->geraeteVertexShader != nullptr && programm->geraetePixelShader != nullptr;
}

// Whatever a step made before a throw goes back to the registry; the effect manager and its sets
// unwind as members.
WeltRenderer::WeltRenderer() : kontext(*Zarvo_Screen3D::GibZeichenKontext()), verwaltung(DatenOrdner()) {
  // BaueEingabe must run before LadeShader, because every program is created against this vertex
  // input.
  try {
    BaueEingabe();
    LadeShader();
    BaueSchattenKarte();
    BaueAmbientKarte();
  } catch (...) {
    // A failed first shader load rethrows from HoleShaderParameter, so construction fails and
    // keeps nothing.
    GibAllesFrei();
    throw;
  }
}

WeltRenderer::~WeltRenderer() { GibAllesFrei(); }

// The screen targets go first, through GibZieleFrei, then the remaining states, samplers, targets,
// textures and the input, then every program set.
void WeltRenderer::GibAllesFrei() {
  GibZieleFrei();
  for (Zarvo_BasisObjekt* o : std::initializer_list<Zarvo_BasisObjekt*>{
           ambientAlpha, ambientSampler, ambientZiel, ambientTextur, partikelAlpha, partikelTiefe, szenenTiefe,
           schattenSampler, schattenZiel, schattenTextur, eingabe})
    kontext.GibFrei(o);
  for (Programmsatz& satz : programme) GibProgrammFrei(satz);
}

// The shadow map with its target, sampler, the depth and blend states, and "shadow_postfx".
void WeltRenderer::BaueSchattenKarte() {
  // This target has no depth buffer. ErneuereZiele replaces it with one bound to the shared depth
  // buffer when it first builds the screen targets.
  schattenTextur = kontext.ErzeugeTextur(mathe::SCHATTEN_KANTE, mathe::SCHATTEN_KANTE, 1, FLAGS_SCHATTEN, {});
  schattenZiel = kontext.ErzeugeRenderziel(Zarvo_RenderzielBeschr(schattenTextur, nullptr));
  schattenSampler = kontext.ErzeugeSampler(SamplerBeschreibung(21));  // linear minification, magnification, mips
  // This state and the particle state below use the same comparison. They differ only in the
  // second field, which is 1 here and 0 for particles.
  szenenTiefe = kontext.ErzeugeTiefeZustand({1, 1, VERGLEICH_KLEINER_GLEICH});
  partikelTiefe = kontext.ErzeugeTiefeZustand({1, 0, VERGLEICH_KLEINER_GLEICH});
  // Adds the source times one to the destination times one minus the source alpha.
  partikelAlpha = kontext.ErzeugeAlphaZustand(Zarvo_AlphaZustand::Beschreibung(BLEND_ADDIEREN, FAKTOR_EINS, FAKTOR_INV_QUELL_ALPHA));
  TrageEffektEin(schattenSatz, "shadow_postfx");
}

// The ambient height map with its target, sampler and blend state, and "ambient".
void WeltRenderer::BaueAmbientKarte() {
  ambientTextur = kontext.ErzeugeTextur(mathe::UMGEBUNG_KANTE, mathe::UMGEBUNG_KANTE, 1, FLAGS_AMBIENT, {});
  ambientZiel = kontext.ErzeugeRenderziel(Zarvo_RenderzielBeschr(ambientTextur, nullptr));
  ambientSampler = kontext.ErzeugeSampler(SamplerBeschreibung(5));  // linear, point mips
  // Keeps the maximum of source and destination, each taken whole.
  ambientAlpha = kontext.ErzeugeAlphaZustand(Zarvo_AlphaZustand::Beschreibung(BLEND_MAXIMUM, FAKTOR_EINS, FAKTOR_EINS));
  TrageEffektEin(ambientSatz, "ambient");
}

void WeltRenderer::BaueEingabe() {
  eingabe = kontext.ErzeugeVertexEingabe();
  // Each channel's offset follows from the size of the one before it: 12 bytes for three floats,
  // then 8 bytes for two.
  eingabe->AddKanal(0, TYP_FLOAT3, 0, false);
  eingabe->AddKanal(0, TYP_FLOAT2, 12, false);
  eingabe->AddKanal(0, TYP_FLOAT1, 20, false);
  eingabe->Beenden();
}

// A missing effect is logged and leaves the set empty instead of throwing, so the renderer still
// starts.
void WeltRenderer::TrageEffektEin(FilterSatz& satz, const char* name) {
  const FilterEffekt* effekt = verwaltung.GibEffekt(name);
  if (effekt == nullptr) {
    g_Log.Schreibe("?Spiel::WeltRenderer::WeltRenderer(): Filtereffekt \"%s\" nicht geladen, sein Satz bleibt leer.", name);
    return;
  }
  satz.AddFilter(0, effekt);
}

// ---- programs ----

void WeltRenderer::LadeShader() {
  // Each entry of PROGRAMM_NAMEN fills the set at the same index.
  for (int i = 0; i < ANZAHL_PROGRAMME; ++i) HoleShaderParameter(PROGRAMM_NAMEN[i], programme[i], eingabe);
}

// Builds into a fresh set `neu`, so the current set stays untouched until everything has
// succeeded. For example, the name "x" loads "x.vs" and "x.ps" from the data folder.
void WeltRenderer::HoleShaderParameter(const char* name, Programmsatz& satz, Zarvo_VertexEingabe* vertexEingabe) {
  const std::filesystem::path ordner = DatenOrdner();
  Programmsatz neu;
  try {
    neu.vertexShader = Zarvo_ShaderTools::ErzeugeVertexShaderAusDatei(kontext, (ordner / (std::string(name) + ".vs")).string(), {});
    neu.pixelShader = Zarvo_ShaderTools::ErzeugePixelShaderAusDatei(kontext, (ordner / (std::string(name) + ".ps")).string(), {});
  } catch (const Zarvo_Ausnahme&) {
    GibProgrammFrei(neu);
    // With no previous program (the first load) the error goes on to the constructor; a failed
    // reload returns here.
    if (satz.programm == nullptr) throw;
    return;  // an edit in progress: the previous program stays
  }
  neu.programm = kontext.ErzeugeProgramm(vertexEingabe, neu.vertexShader, neu.pixelShader);
  const Zarvo_Programm& p = *neu.programm;
  // ZeichneWelt tests the light, ambient, colour-texture and light-array entries with Hat or
  // HatSampler before it uses them, so a program may leave those undeclared.
  neu.sichtMatrix = p.GibKonstante("SichtMatrix");
  neu.projMatrix = p.GibKonstante("ProjMatrix");
  neu.weltMatrix = p.GibKonstante("WeltMatrix");
  neu.umFarbe = p.GibKonstante("gUmFarbe");
  neu.lichtTransform = p.GibKonstante("gLichtTransform");
  neu.lichtRichtung = p.GibKonstante("gLichtRichtung");
  neu.lichtFarbe = p.GibKonstante("gLichtFarbe");
  neu.segmentSichtbarFlags = p.GibKonstante("SegmentSichtbarFlags");
  neu.texFarbe = p.GibSampler("TexFarbe");
  neu.texNormale = p.GibSampler("TexNormale");
  neu.texSchatten = p.GibSampler("TexSchatten");
  neu.texAmbientHoehe = p.GibSampler("TexAmbientHoehe");
  neu.ambientZentrum = p.GibKonstante("gAmbientZentrum");
  neu.lichtArray = p.GibKonstante("gLichtArray");
  // The old set is freed only now, after the new program and all its lookups exist.
  GibProgrammFrei(satz);
  satz = neu;
}

void WeltRenderer::GibProgrammFrei(Programmsatz& satz) {
  kontext.GibFrei(satz.programm);
  kontext.GibFrei(satz.vertexShader);
  kontext.GibFrei(satz.pixelShader);
  // The reset to an empty set makes Nutzbar false.
  satz = Programmsatz{};
}

// ---- frames ----

void WeltRenderer::Zeichne(SpielAblauf& spiel, const BMatrix& sicht, FilterSatz& nachFilter) {
  // Draws the game's scene together with its particle system.
  Zeichne(spiel.GibSzene(), &spiel.GibPartikel(), sicht, nachFilter);
}

void WeltRenderer::Zeichne(Szene& szene, const PartikelSystem* partikel, const BMatrix& sicht, FilterSatz& nachFilter) {
  // All sizes follow the screen. At 1280 by 720, the projection, the screen targets and the final
  // filter rectangle all use 1280 by 720.
  const uint64_t breite = kontext.bildschirm.breite, hoehe = kontext.bildschirm.hoehe;
  const BMatrix projektion = mathe::SpielProjektion(breite, hoehe);
  Kopiere(SONNE, lichtFarbe);
  Kopiere(UMGEBUNG, umFarbe);
  ZeichnePassagen(szene, sicht, projektion, nachFilter);
  // Particles come after the main pass, so they blend over its image in the same target.
  if (partikel != nullptr && partikel->Anzahl() != 0) ZeichnePartikel(*partikel, sicht, projektion);
  // The post set reads hauptTextur, which the main pass fills only when that set reads the result;
  // the rectangle covers the whole screen.
  verwaltung.WendeFilterAn(nachFilter, hauptTextur, {nullptr, 0, 0, breite, hoehe});
}

void WeltRenderer::ZeichnePassagen(Szene& szene, const BMatrix& sicht, const BMatrix& projektion, FilterSatz& nachFilter) {
  // This order is required. The main pass samples the shadow map and uses lichtTransform from the
  // shadow pass, and it samples the ambient map with the ambientZentrum from the height pass.
  ErneuereZiele();
  ZeichneSchattenPassage(szene, sicht);
  ZeichneHoehenPassage(szene, sicht);
  ZeichneHauptPassage(szene, sicht, projektion, nachFilter);
}

// The targets are rebuilt only when the screen size differs from the main texture's. Going from
// 1280×720 to 1920×1080 frees all screen targets and the depth buffer and creates them anew. The
// depth buffer takes its size from TiefenpufferGroesse and is shared by the shadow, main and
// ambient targets.
void WeltRenderer::ErneuereZiele() {
  const uint64_t breite = kontext.bildschirm.breite, hoehe = kontext.bildschirm.hoehe;
  if (hauptTextur != nullptr && hauptTextur->breite == breite && hauptTextur->hoehe == hoehe) return;
  GibZieleFrei();
  const mathe::Groesse groesse = mathe::TiefenpufferGroesse(breite, hoehe);
  tiefe = kontext.ErzeugeZBuffer(groesse.breite, groesse.hoehe);
  schattenZiel = kontext.ErzeugeRenderziel(Zarvo_RenderzielBeschr(schattenTextur, tiefe));
  hauptTextur = kontext.ErzeugeTextur(breite, hoehe, 1, FLAGS_HAUPT, {});
  hauptZiel = kontext.ErzeugeRenderziel(Zarvo_RenderzielBeschr(hauptTextur, tiefe));
  ambientZiel = kontext.ErzeugeRenderziel(Zarvo_RenderzielBeschr(ambientTextur, tiefe));
}

// The main target and texture, and the targets that use the depth buffer, then the depth buffer.
void WeltRenderer::GibZieleFrei() {
  GibFrei(kontext, hauptZiel);
  GibFrei(kontext, hauptTextur);
  GibFrei(kontext, ambientZiel);
  GibFrei(kontext, schattenZiel);
  GibFrei(kontext, tiefe);
}

// A map pass: its target, depth and blend state, no culling, colour and depth cleared.
void WeltRenderer::BeginneKartenPassage(Zarvo_Renderziel* ziel, Zarvo_TiefeZustand* tiefeZustand, Zarvo_AlphaZustand* alpha,
                                        const float (&farbe)[4]) {
  kontext.SetRenderZiel(ziel);
  kontext.SetTiefeZustand(tiefeZustand);
  kontext.SetAlphaZustand(alpha);
  kontext.SetRueckseite(KEIN_CULLING);
  kontext.Leeren(LEERE_FARBE_UND_TIEFE, farbe);
}

void WeltRenderer::ZeichneSchattenPassage(Szene& szene, const BMatrix& sicht) {
  BeginneKartenPassage(schattenZiel, szenenTiefe, nullptr, LEERE_SCHATTEN);
  // The sun's transform and direction stay in members for SetzeLicht, which the main pass and the
  // particles also call.
  const mathe::Licht licht = mathe::BerechneLicht(sicht);
  lichtTransform = licht.transform;
  lichtRichtung = licht.richtung;
  ZeichneWelt(szene, programme[SCHATTEN], lichtTransform, BMatrix::Einheit());
}

void WeltRenderer::ZeichneHoehenPassage(Szene& szene, const BMatrix& sicht) {
  BeginneKartenPassage(ambientZiel, nullptr, ambientAlpha, LEERE_AMBIENT);
  const mathe::Umgebung umgebung = mathe::BerechneUmgebung(sicht);
  // The centre is kept so that ZeichneWelt can pass it to programs that sample the height map.
  Kopiere(umgebung.zentrum, ambientZentrum);
  ZeichneWelt(szene, programme[HOEHE], umgebung.sicht, umgebung.projektion);
  // Runs the ambient filter set on the height texture, writing into the ambient target over its
  // whole square.
  verwaltung.WendeFilterAn(ambientSatz, ambientTextur, {ambientZiel, 0, 0, mathe::UMGEBUNG_KANTE, mathe::UMGEBUNG_KANTE});
}

void WeltRenderer::ZeichneHauptPassage(Szene& szene, const BMatrix& sicht, const BMatrix& projektion,
                                       const FilterSatz& nachFilter) {
  // When the post set reads the result, the scene goes into hauptZiel for the filter. Otherwise it
  // goes to the null target, and hauptTextur is not drawn this frame.
  if (nachFilter.liestErgebnis)
    kontext.SetRenderZiel(hauptZiel);
  else
    kontext.SetRenderZiel(nullptr);
  kontext.SetTiefeZustand(szenenTiefe);
  kontext.SetRueckseite(CULLING_GEGEN_UHRZEIGER);
  kontext.Leeren(LEERE_FARBE_UND_TIEFE, LEERE_HAUPT);
  ZeichneWelt(szene, programme[START], sicht, projektion);
  // The line batch uses the same view and projection and is drawn after the world into the same
  // target.
  Zarvo_LinienStapel::Zeichne(sicht.m, projektion.m);
}

// The sun, the surrounding colour and the shadow map, for a program that declares the sun.
void WeltRenderer::SetzeLicht(const Programmsatz& satz) {
  // Sets the matrix, a three-component direction and two four-component colours; the shadow
  // texture uses its own sampler.
  kontext.SetProgrammKonstante(satz.lichtTransform, lichtTransform.m);
  kontext.SetProgrammKonstante(satz.lichtRichtung, lichtRichtung.x, lichtRichtung.y, lichtRichtung.z);
  kontext.SetProgrammKonstante(satz.lichtFarbe, lichtFarbe[0], lichtFarbe[1], lichtFarbe[2], lichtFarbe[3]);
  kontext.SetProgrammKonstante(satz.umFarbe, umFarbe[0], umFarbe[1], umFarbe[2], umFarbe[3]);
  kontext.SetTextur(satz.texSchatten, schattenSampler, schattenTextur);
}

void WeltRenderer::ZeichneWelt(Szene& szene, const Programmsatz& satz, const BMatrix& sicht, const BMatrix& projektion) {
  // An unusable set draws nothing, so that pass shows no world.
  if (!satz.Nutzbar()) return;
  kontext.SetProgramm(satz.programm);
  kontext.SetProgrammKonstante(satz.sichtMatrix, sicht.m);
  kontext.SetProgrammKonstante(satz.projMatrix, projektion.m);
  kontext.SetAlphaZustand(nullptr);
  kontext.SetTiefeZustand(szenenTiefe);
  // Only programs that declare the light transform or the light colour get the sun and the shadow
  // map.
  if (Programmsatz::Hat(satz.lichtTransform) || Programmsatz::Hat(satz.lichtFarbe)) SetzeLicht(satz);
  if (Programmsatz::HatSampler(satz.texAmbientHoehe)) {
    kontext.SetTextur(satz.texAmbientHoehe, ambientSampler, ambientTextur);
    kontext.SetProgrammKonstante(satz.ambientZentrum, ambientZentrum[0], ambientZentrum[1], ambientZentrum[2], ambientZentrum[3]);
  }
  // The wireframe overlay applies only to programs with a light transform, and it is drawn per
  // instance over the filled mesh.
  const bool mitDrahtgitter = drahtgitter != 0 && Programmsatz::Hat(satz.lichtTransform);
  szene.instanzen.FuerLebende([&](uint64_t, const Szene::Instanz& instanz) {
    // Skips instances with no mesh or an empty one; ErzeugeInstanz leaves the model null when the
    // mesh is not loaded.
    if (instanz.modell == nullptr || !instanz.modell->HatInhalt()) return;
    kontext.SetProgrammKonstante(satz.weltMatrix, instanz.matrix);
    // One four-float register holds the instance's neighbour mask as a float, then segmentGrenze,
    // then 0 and 1.
    kontext.SetProgrammKonstante(satz.segmentSichtbarFlags, float(instanz.nachbarmaske), segmentGrenze, 0.0f, 1.0f);
    if (Programmsatz::HatSampler(satz.texFarbe)) {
      // The colour and normal textures share the shadow sampler.
      kontext.SetTextur(satz.texFarbe, schattenSampler, instanz.farbTextur);
      kontext.SetTextur(satz.texNormale, schattenSampler, instanz.normalTextur);
    }
    if (Programmsatz::Hat(satz.lichtArray)) {
      // Each instance gets its own light registers, built by LichtArray from the scene's lights
      // and the instance's box, and sent as LICHT_REGISTER registers.
      const mathe::LichtRegister lichter = mathe::LichtArray(szene.GibLichter(), instanz.mitte, instanz.halbeGroesse);
      kontext.SetProgrammKonstante(satz.lichtArray, lichter.data(), mathe::LICHT_REGISTER);
    }
    kontext.SetVertexBuffer(0, instanz.modell->vertexBuffer, 0, STRIDE);
    kontext.SetIndexBuffer(instanz.modell->indexBuffer);
    // `dreiecke` is the triangle count: ErzeugeInstanz divides the index buffer's byte size by 12,
    // so a 1200-byte buffer gives 100.
    kontext.ZeichneIndexElemente(0, instanz.dreiecke);
    if (!mitDrahtgitter) return;
    // The second draw is white, without culling, in the other fill mode; afterwards culling goes
    // back to counter-clockwise.
    kontext.SetProgrammKonstante(satz.umFarbe, 1.0f, 1.0f, 1.0f, 1.0f);
    kontext.SetFuellModus(true);
    kontext.SetRueckseite(KEIN_CULLING);
    kontext.ZeichneIndexElemente(0, instanz.dreiecke);
    kontext.SetFuellModus(false);
    kontext.SetRueckseite(CULLING_GEGEN_UHRZEIGER);
  });
}

void WeltRenderer::ZeichnePartikel(const PartikelSystem& partikel, const BMatrix& sicht, const BMatrix& projektion) {
  const Programmsatz& satz = programme[PARTIKEL];
  // Skipped when the particle program is unusable or the system has no vertex buffer.
  if (!satz.Nutzbar() || partikel.vertexBuffer == nullptr) return;
  kontext.SetProgramm(satz.programm);
  kontext.SetProgrammKonstante(satz.sichtMatrix, sicht.m);
  kontext.SetProgrammKonstante(satz.projMatrix, projektion.m);
  SetzeLicht(satz);
  kontext.SetAlphaZustand(partikelAlpha);
  kontext.SetTiefeZustand(partikelTiefe);
  kontext.SetProgrammKonstante(satz.weltMatrix, BMatrix::Einheit().m);
  kontext.SetVertexBuffer(0, partikel.vertexBuffer, 0, STRIDE);
  kontext.SetIndexBuffer(partikel.indexBuffer);
  // Passes twice the particle count; this argument counts triangles, as it does for instances, so
  // each particle is two triangles.
  kontext.ZeichneIndexElemente(0, partikel.Anzahl() * 2);
}

}  // namespace Spiel
