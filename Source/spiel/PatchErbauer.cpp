/*
 * Builds the CPU-side data of generated patches (faces, gates, levers and buttons): mesh vertices
 * and indices, a colour image, a normal image and a transform. Each builder first checks the level
 * and its inputs, and on failure returns a record holding only key, level and generation.
 * Otherwise it builds a grid and rasterises it into an S×S texel grid, keeping one relief position
 * per texel. It then paints colour, derives normals from the relief, moves vertices onto it and
 * copies image borders. Faces also gather decorations from neighbouring records (plates, levers,
 * buttons, a mosaic) and paint them in first.
 */
#include "PatchErbauer.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <variant>
#include <vector>

#include "PatchErbauerIntern.h"
#include "Plattform/system/Zufall.h"

namespace Spiel::PatchErbauer {

using FertigerPatch = Generator::FertigerPatch;

namespace Intern {

// ---- shared helpers ----

Zarvo_Bild GefuelltesBild(uint32_t seite, uint32_t farbe) {
  // Every row of the square image gets the same colour.
  Zarvo_Bild bild(seite, seite, PXFMT_A8R8G8B8, 1);
  for (uint32_t y = 0; y < seite; ++y) std::fill_n(Zeile(bild, y), seite, farbe);
  return bild;
}

// Left unfilled; callers pass it as the output of BerechneReliefNormalen.
Zarvo_Bild BildFuerAllePixel(uint32_t seite) { return Zarvo_Bild(seite, seite, PXFMT_A8R8G8B8, 1); }

void TexelAnteile(uint32_t S, float versatz, std::vector<float>& anteile, uint32_t darueber) {
  anteile.resize(size_t(S) + darueber);
  // Example: S = 4, versatz 0.5, darueber 1 gives 0.125, 0.375, 0.625, 0.875, 1.125.
  for (uint32_t k = 0; k < anteile.size(); ++k) anteile[k] = (float(k) + versatz) / float(S);
}

// An empty record still carries key, level and generation.
FertigerPatch LeererDatensatz(uint32_t key, uint32_t stufe, uint32_t generation) {
  FertigerPatch d;
  d.key = key;
  d.stufe = stufe;
  d.generation = generation;
  return d;
}

// One non-finite position discards mesh and images alike, keeping only the identity fields.
void VerwirfNichtEndliches(FertigerPatch& d) {
  for (const WeltVertex& v : d.vertices)
    if (!IstEndlich(Position(v))) {
      d = LeererDatensatz(d.key, d.stufe, d.generation);
      return;
    }
}

void SetzeVerschiebung(float transform[16], const V3& position) {
  // Row-major, with the translation in entries 3, 7 and 11.
  const float einheit[16] = {1, 0, 0, position.x, 0, 1, 0, position.y, 0, 0, 1, position.z, 0, 0, 0, 1};
  std::copy(einheit, einheit + 16, transform);
}

void SetzeAufRelief(std::vector<WeltVertex>& vertices, std::span<const V3> relief, uint32_t S) {
  const float seite = float(S), letzte = float(S - 1);
  for (WeltVertex& v : vertices) {
    // Example: S = 64, u = 0.5 gives texel 32; u = 1 gives 64, clamped to 63. Only the position
    // changes; the texture coordinates stay.
    const uint32_t x = uint32_t(std::clamp(v.u * seite, 0.0f, letzte));
    const uint32_t y = uint32_t(std::clamp(v.v * seite, 0.0f, letzte));
    const V3& q = relief[size_t(y) * S + x];
    v.x = q.x;
    v.y = q.y;
    v.z = q.z;
  }
}

// ---- the face ----

V3 FlaechenNormale(const Generator::FlaechenPatch& f) {
  // a × b is tried first, then a × c, and (0, 1, 0) when both are degenerate.
  const V3 n = f.a.Kreuz(f.b).Normalisiert();
  if (n != V3()) return n;
  const V3 dreieck = f.a.Kreuz(f.c).Normalisiert();
  if (dreieck != V3()) return dreieck;
  return {0, 1, 0};
}

bool HebelMalbar(const Generator::HebelPatch& h) {
  // A cross product of at least 0.5 gives the lever a usable frame.
  return IstEndlich(h.position) && IstEndlich(h.d0) && IstEndlich(h.e1) && IstEndlich(h.e2) && h.d0.Kreuz(h.e1).Laenge() >= 0.5f;
}

// Sizes in (0, 2048]; NaN and infinities fail isfinite.
bool KnopfGroesseGueltig(float groesse) { return std::isfinite(groesse) && groesse > 0.0f && groesse <= 2048.0f; }

bool MosaikMalbar(const Generator::MosaikPatch& m) {
  auto groesse = [](float g) { return std::isfinite(g) && g > 0.0f && g <= 2048.0f; };
  return IstEndlich(m.position) && IstEndlich(m.richtung) && IstEndlich(m.achse1) && IstEndlich(m.achse2) && groesse(m.breite) &&
         groesse(m.hoehe) && m.achse1.Laenge() >= 0.5f && m.achse2.Laenge() >= 0.5f;
}

Dekorationen SammleDekorationen(Generator& generator, uint32_t key, const Generator::FlaechenPatch& f, const V3& n) {
  Dekorationen d;
  std::vector<uint32_t> keys;
  // Neighbours within 0.2 of the key; sorting makes the choice below independent of the table's
  // order.
  generator.SucheNachbarn(keys, key, 0.2f);
  std::sort(keys.begin(), keys.end());  // object order, whatever the table's history
  // Grid point t = 0.5, u = 0.5: p + b/2 + (a + (c − a)/2)/2.
  const V3 mitte = f.p + (f.a + f.c) * 0.25f + f.b * 0.5f;
  // Squared distances; the strict < keeps the first plate in key order on a tie.
  float naechste = 1e8f;
  for (uint32_t anderer : keys) {
    const std::optional<Generator::Anforderung> a = generator.LiesAnforderung(anderer);
    if (!a) continue;
    const Generator::PatchBeschreibung& b = a->beschreibung;
    if (const auto* platte = std::get_if<Generator::DruckplattenPatch>(&b)) {
      const V3 abstand = platte->position - mitte;
      const float d2 = abstand.Punkt(abstand);
      if (d2 < naechste) {
        naechste = d2;
        d.hatPlatte = true;
        d.platte = platte->position;
      }
    } else if (const auto* hebel = std::get_if<Generator::HebelPatch>(&b)) {
      // Only levers whose d0 lies along the normal count, at most 4; any further ones are dropped.
      if (d.hebelAnzahl < 4 && n.Punkt(hebel->d0) > 0.99f && HebelMalbar(*hebel)) d.hebel[d.hebelAnzahl++] = *hebel;
    } else if (const auto* knopf = std::get_if<Generator::KnopfPatch>(&b)) {
      if (d.knopfAnzahl < 4 && n.Punkt(knopf->richtung) > 0.99f && KnopfGroesseGueltig(knopf->groesse) &&
          IstEndlich(knopf->position))
        d.knoepfe[d.knopfAnzahl++] = *knopf;
    } else if (const auto* mosaik = std::get_if<Generator::MosaikPatch>(&b)) {
      // The mosaic may face either way, hence fabs; a later mosaic replaces an earlier one.
      if (std::fabs(n.Punkt(mosaik->richtung)) > 0.99f && MosaikMalbar(*mosaik)) {
        d.hatMosaik = true;
        d.mosaik = *mosaik;
      }
    }
  }
  return d;
}

void MalePlatte(const Flaechenpunkte& fp, const V3& n, const V3& P, std::span<V3> relief, Zarvo_Bild& farbe, bool voll) {
  const Schicht schichten[3] = {Umgebung({1, 0, 0}, P.x, 0.525f), Umgebung({0, 1, 0}, P.y, 0.525f), Umgebung({0, 0, 1}, P.z, 0.525f)};
  LaufeTexel(fp, schichten, voll, [&](uint32_t i, uint32_t j, const V3& q) {
    const float abstand = std::max({std::fabs(q.x - P.x), std::fabs(q.y - P.y), std::fabs(q.z - P.z)});
    // Box distance from P: d = 0.45 gives w = 1, d = 0.5 gives 0, d ≥ 0.525 gives −0.5, and those
    // texels are skipped.
    const float w = std::clamp(10.0f - 20.0f * abstand, -0.5f, 1.0f);
    if (!(w > -0.5f)) return;
    relief[size_t(j) * fp.S + i] = q + n * (0.05f * w);
    uint32_t& pixel = Zeile(farbe, j)[i];
    // w = 1 keeps the colour, w = 0 scales it to about 0.23, and w ≤ −0.3 makes it black.
    pixel = Skaliere(pixel, std::max(0.0f, w * 0.7692308f + 0.23076925f));
  });
}

void MaleHebelSockel(const Flaechenpunkte& fp, const V3& n, const Generator::HebelPatch& h, std::span<V3> relief,
                     Zarvo_Bild& farbe, bool voll) {
  const Schicht schichten[2] = {Umgebung(h.e1, h.position.Punkt(h.e1), 0.35f), Umgebung(h.e2, h.position.Punkt(h.e2), 0.23f)};
  LaufeTexel(fp, schichten, voll, [&](uint32_t i, uint32_t j, const V3& q) {
    const V3 o = q - h.position;
    // Signed box distance with half-extents 0.2 along e1 and 0.08 along e2; texels at s ≥ 0.15 are
    // untouched.
    const float s = std::max(std::fabs(o.Punkt(h.e1)) - 0.2f, std::fabs(o.Punkt(h.e2)) - 0.08f);
    if (!(s < 0.15f)) return;
    V3& eintrag = relief[size_t(j) * fp.S + i];
    uint32_t& pixel = Zeile(farbe, j)[i];
    if (s < -0.0486253f) {  // the slot
      eintrag = q + n * 0.01f;
      pixel = 0xFF000000u;
      return;
    }
    // Example: s = 0.05 gives w = 0.5, a raise of 0.02 and grey 0.3556, byte 91. Beyond the raised
    // band the relief stays flat at grey 0.533.
    const float w = std::clamp(1.0f - 10.0f * s, -0.5f, 1.0f);
    const bool auf = w > -0.48536f;
    eintrag = q + n * (auf ? 0.04f * w : 0.0f);
    const float g = auf ? w * 0.3555556f + 0.1777778f : 0.53333336f;
    pixel = Grau(Byte(g * 255.0f + 0.5f));
  });
}

void MaleKnopfSockel(const Flaechenpunkte& fp, const V3& n, const Generator::KnopfPatch& k, std::span<V3> relief,
                     Zarvo_Bild& farbe, bool voll) {
  const V3& P = k.position;
  const float r = k.groesse;
  const Schicht schichten[3] = {Umgebung({1, 0, 0}, P.x, r), Umgebung({0, 1, 0}, P.y, r), Umgebung({0, 0, 1}, P.z, r)};
  LaufeTexel(fp, schichten, voll, [&](uint32_t i, uint32_t j, const V3& q) {
    const V3 o = q - P;
    // L1 distance from P minus r: at r − 0.005 w is 0.5; at r − 0.01 or deeper it is 1; at r or
    // beyond it is 0 and the texel is skipped.
    const float w = std::min(-100.0f * std::min(std::fabs(o.x) + std::fabs(o.y) + std::fabs(o.z) - r, 0.0f), 1.0f);
    if (!(w > 0.0f)) return;
    // Sunk by up to 0.02 and darkened to black at the centre.
    relief[size_t(j) * fp.S + i] = q + n * (-0.02f * w);
    uint32_t& pixel = Zeile(farbe, j)[i];
    pixel = Skaliere(pixel, 1.0f - w);
  });
}

WeltVertex FlaechenGitterVertex(const Generator::FlaechenPatch& f, uint32_t stufe, uint32_t i, uint32_t j) {
  // N = 8 << stufe cells per side. The texture coordinate for u = 1 is (S − 0.49)/S, just past the
  // last texel centre (S − 0.5)/S.
  const uint32_t S = FlaechenSeite(stufe), N = 8u << stufe;
  const float skala = (float(S) - 0.99f) / float(S), versatz = 0.5f / float(S);
  const float t = float(j) / float(N), u = float(i) / float(N);
  // Edge a at t = 0 and edge c at t = 1, both starting from p + b·t.
  const V3 q = f.p + f.b * t + (f.a + (f.c - f.a) * t) * u;
  return {q.x, q.y, q.z, u * skala + versatz, t * skala + versatz, 0};
}

void BaueFlaechenGitter(const Generator::FlaechenPatch& f, uint32_t stufe, std::vector<WeltVertex>& vertices,
                        std::vector<uint32_t>& indices) {
  const uint32_t N = 8u << stufe;
  vertices.reserve(size_t(N + 1) * (N + 1));
  for (uint32_t j = 0; j <= N; ++j)
    for (uint32_t i = 0; i <= N; ++i) vertices.push_back(FlaechenGitterVertex(f, stufe, i, j));
  indices.reserve(size_t(6) * N * N);
  for (uint32_t j = 0; j < N; ++j)
    for (uint32_t i = 0; i < N; ++i) {
      // Two triangles per cell; for N = 8, cell (0,0) uses 0, 1, 9 and 10.
      const uint32_t k0 = j * (N + 1) + i, k1 = k0 + 1, k2 = (j + 1) * (N + 1) + i, k3 = k2 + 1;
      indices.insert(indices.end(), {k0, k1, k2, k1, k3, k2});
    }
}

// Edges shorter than 1.5 get half the RAND_PUNKTE segments.
uint32_t RandSegmente(const V3& kante) { return kante.Laenge() < 1.5f ? RAND_PUNKTE / 2 : RAND_PUNKTE; }

void LegeRandAufKanten(std::vector<WeltVertex>& vertices, const Generator::FlaechenPatch& f, uint32_t stufe) {
  const uint32_t N = 8u << stufe;
  // Example with 4 segments on an edge of N = 16: step 4, so vertices 1 to 3 snap to 0 and 5 to 7
  // snap to 4.
  const auto schritt = [&](const V3& kante) { return std::max(N / RandSegmente(kante), 1u); };
  // Edges t = 0, t = 1, u = 0, u = 1.
  const uint32_t unten = schritt(f.a), oben = schritt(f.c), links = schritt(f.b), rechts = schritt(f.b + f.c - f.a);
  const auto setze = [&](uint32_t i, uint32_t j, uint32_t zuI, uint32_t zuJ) {
    // Position and texture coordinates are both replaced by those of the unrelieved grid vertex.
    vertices[size_t(j) * (N + 1) + i] = FlaechenGitterVertex(f, stufe, zuI, zuJ);
  };
  for (uint32_t k = 0; k <= N; ++k) {
    setze(k, 0, k - k % unten, 0);
    setze(k, N, k - k % oben, N);
    setze(0, k, 0, k - k % links);
    setze(N, k, N, k - k % rechts);
  }
}

FertigerPatch BaueFlaecheMit(uint32_t key, uint32_t stufe, uint32_t generation, const Generator::FlaechenPatch& f,
                             const Dekorationen& dekorationen, bool voll) {
  const uint32_t S = FlaechenSeite(stufe);
  const V3 n = FlaechenNormale(f);
  FertigerPatch d = LeererDatensatz(key, stufe, generation);
  BaueFlaechenGitter(f, stufe, d.vertices, d.indices);

  // The grid's texture coordinates reach past every texel centre whatever the face, so the
  // rasteriser visits every texel and each gets the ground colour: the image starts with it.
  const uint32_t grund = f.material != 0 ? 0xFF998877u : n.y > 0.99f ? 0xFFFFFFFFu : 0xFF88AA88u;
  d.farbe = GefuelltesBild(S, grund);
  d.normale = BildFuerAllePixel(S);
  // The rasteriser writes every entry (see above) before the painters and the normals read them.
  const Reliefpuffer puffer(size_t(S) * S);
  const std::span<V3> relief = puffer.Alle();
  Rastere(d.vertices, d.indices, S, [&](int x, int y, const RasterDreieck& dreieck, float, float l1, float l2) {
    // Each texel stores the interpolated position on its triangle.
    relief[size_t(y) * S + uint32_t(x)] = dreieck.Punkt(l1, l2);
  });

  const Flaechenpunkte fp(f, S);
  // Painted in this order, so later painters act on texels the earlier ones changed.
  if (dekorationen.hatMosaik) MaleMosaik(f, dekorationen.mosaik, relief, d.farbe, voll);
  if (dekorationen.hatPlatte) MalePlatte(fp, n, dekorationen.platte, relief, d.farbe, voll);
  for (uint32_t h = 0; h < dekorationen.hebelAnzahl; ++h) MaleHebelSockel(fp, n, dekorationen.hebel[h], relief, d.farbe, voll);
  for (uint32_t k = 0; k < dekorationen.knopfAnzahl; ++k) MaleKnopfSockel(fp, n, dekorationen.knoepfe[k], relief, d.farbe, voll);

  // Normals come from the finished relief, after every painter.
  BerechneReliefNormalen(relief, S, -1.0f, d.normale);
  SetzeAufRelief(d.vertices, relief, S);
  // Runs after SetzeAufRelief, so the edge vertices are put back on the flat face.
  LegeRandAufKanten(d.vertices, f, stufe);
  Generator::KopiereRand(d.farbe);
  Generator::KopiereRand(d.normale);
  VerwirfNichtEndliches(d);
  return d;
}

FertigerPatch BaueFlaeche(Generator& generator, uint32_t key, uint32_t stufe, uint32_t generation,
                          const Generator::FlaechenPatch& f, bool voll) {
  // Level and all four vectors are checked before the neighbour search.
  if (!IstStufe(stufe) || !IstEndlich(f.p) || !IstEndlich(f.a) || !IstEndlich(f.b) || !IstEndlich(f.c))
    return LeererDatensatz(key, stufe, generation);
  const Dekorationen dekorationen = SammleDekorationen(generator, key, f, FlaechenNormale(f));
  return BaueFlaecheMit(key, stufe, generation, f, dekorationen, voll);
}

}  // namespace Intern

using namespace Intern;

FertigerPatch Flaeche(Generator& generator, uint32_t key, uint32_t stufe, uint32_t generation, const Generator::FlaechenPatch& f) {
  // The public builder always passes voll = false.
  return BaueFlaeche(generator, key, stufe, generation, f, false);
}

// ---- gate ----

namespace {

// The bar's cross-section: (offset along N, offset along a), the last repeating the first.
constexpr float GITTER_QUERSCHNITT[9][2] = {{-0.08f, 0.0f}, {-0.04f, 0.03f}, {0.0f, 0.03f},   {0.04f, 0.03f}, {0.08f, 0.0f},
                                            {0.04f, -0.03f}, {0.0f, -0.03f}, {-0.04f, -0.03f}, {-0.08f, 0.0f}};
// 8 × 33 × 9 = 2376 vertices; a bar spans 33 × 9 = 297 vertices, the stride used for the indices.
constexpr uint32_t GITTER_STAEBE = 8, GITTER_RINGE = 33, GITTER_PUNKTE = 9;

void BaueGitterNetz(const V3& N, const V3& a, const V3& b, FertigerPatch& d) {
  d.vertices.reserve(GITTER_STAEBE * GITTER_RINGE * GITTER_PUNKTE);
  for (uint32_t i = 0; i < GITTER_STAEBE; ++i) {
    // Bars at −0.875, −0.625, … 0.875 along N.
    const float g = 0.25f * float(i) - 0.875f;
    for (uint32_t j = 0; j < GITTER_RINGE; ++j) {
      // Rings from −1 to 1 along b in steps of 1/16.
      const float h = float(j) / 16.0f - 1.0f;
      const V3 mitte = N * g + b * h;
      for (uint32_t k = 0; k < GITTER_PUNKTE; ++k) {
        const V3 q = mitte + N * GITTER_QUERSCHNITT[k][0] + a * GITTER_QUERSCHNITT[k][1];
        // Bar i spans u from i/16 to (i + 1)/16; v spans 0 to 0.5.
        d.vertices.push_back({q.x, q.y, q.z, 0.0625f * float(i) + float(k) / 128.0f, float(j) / 64.0f, 0});
      }
    }
  }
  d.indices.reserve(size_t(GITTER_STAEBE) * 32 * 8 * 6);
  for (uint32_t i = 0; i < GITTER_STAEBE; ++i)
    for (uint32_t j = 0; j + 1 < GITTER_RINGE; ++j)
      for (uint32_t k = 0; k + 1 < GITTER_PUNKTE; ++k) {
        const uint32_t k0 = 297 * i + 9 * j + k, k1 = k0 + 1, k2 = k0 + 9, k3 = k2 + 1;
        d.indices.insert(d.indices.end(), {k0, k1, k2, k1, k3, k2});
      }
}

}  // namespace

FertigerPatch Gitter(Generator&, uint32_t key, uint32_t stufe, uint32_t generation, const Generator::GitterPatch& g) {
  if (!IstStufe(stufe) || !IstEndlich(g.position) || !IstEndlich(g.a) || !IstEndlich(g.b)) return LeererDatensatz(key, stufe, generation);
  const V3 quer = g.b.Kreuz(g.a);
  // A cross product shorter than 0.5 leaves no frame, so an empty record is returned.
  if (!(quer.Laenge() >= 0.5f)) return LeererDatensatz(key, stufe, generation);  // no frame
  const uint32_t S = GitterSeite(stufe);
  FertigerPatch d = LeererDatensatz(key, stufe, generation);
  BaueGitterNetz(quer.Normalisiert(), g.a, g.b, d);
  // One packed normal per triangle, so the normal image is flat-shaded per facet.
  std::vector<uint32_t> facetten(d.indices.size() / 3);
  for (size_t t = 0; t < facetten.size(); ++t) {
    const V3 p0 = Position(d.vertices[d.indices[3 * t]]), p1 = Position(d.vertices[d.indices[3 * t + 1]]),
             p2 = Position(d.vertices[d.indices[3 * t + 2]]);
    facetten[t] = PackeNormale((p1 - p0).Kreuz(p2 - p0).Normalisiert());
  }
  d.farbe = GefuelltesBild(S, 0xFF000000u);
  d.normale = GefuelltesBild(S, 0xFF7F7F7Fu);
  Rastere(d.vertices, d.indices, S, [&](int x, int y, const RasterDreieck& dreieck, float, float, float) {
    // Each covered texel gets a grey from win32::rand; uncovered texels keep opaque black.
    Zeile(d.farbe, uint32_t(y))[x] = Grau(Byte(float(win32::rand()) * 0.00077822205f + 51.500004f));
    Zeile(d.normale, uint32_t(y))[x] = facetten[dreieck.nummer];
  });
  Generator::KopiereRand(d.farbe);
  Generator::KopiereRand(d.normale);
  // The mesh is built around the origin; the transform moves it to the position.
  SetzeVerschiebung(d.transform, g.position);
  VerwirfNichtEndliches(d);
  return d;
}

// ---- lever ----

namespace {

// T · Q: Q turns about f by −45° (the lever's pose at state 0), T moves to the foot P − 0.02·d0.
void SetzeHebelTransform(float m[16], const V3& f, const V3& fuss) {
  // Rotation by θ about the unit axis f, with the foot in the fourth column.
  const float theta = -0.7853982f, s = std::sin(theta), c = std::cos(theta), k = 1.0f - c;
  const float zeilen[16] = {f.x * f.x * k + c,       f.x * f.y * k + f.z * s, f.x * f.z * k - f.y * s, fuss.x,
                            f.x * f.y * k - f.z * s, f.y * f.y * k + c,       f.y * f.z * k + f.x * s, fuss.y,
                            f.x * f.z * k + f.y * s, f.y * f.z * k - f.x * s, f.z * f.z * k + c,       fuss.z,
                            0,                       0,                       0,                       1};
  std::copy(zeilen, zeilen + 16, m);
}

}  // namespace

FertigerPatch Hebel(Generator&, uint32_t key, uint32_t stufe, uint32_t generation, const Generator::HebelPatch& h) {
  if (!IstStufe(stufe) || !IstEndlich(h.position) || !IstEndlich(h.d0) || !IstEndlich(h.e1))
    return LeererDatensatz(key, stufe, generation);
  if (!(h.d0.Kreuz(h.e1).Laenge() >= 0.5f)) return LeererDatensatz(key, stufe, generation);  // no frame
  const V3 d = h.d0.Normalisiert(), e = h.e1.Normalisiert(), f = d.Kreuz(e).Normalisiert();
  // stufe 0: n = 2 and m = 1; stufe 2: n = 8, m = 4 and W = 9 vertices per ring, the last
  // repeating the first at 2π.
  const uint32_t n = 2u << stufe, m = n / 2, S = HebelSeite(stufe), W = n + 1;
  FertigerPatch ergebnis = LeererDatensatz(key, stufe, generation);
  ergebnis.vertices.reserve(size_t(m + 1) * W);
  for (uint32_t r = 0; r <= m; ++r) {
    // Radius 0.02, closing to a point on the last ring at 0.2 along d.
    const float t = float(r) / float(m), w = r < m ? 0.02f : 0.0f;
    for (uint32_t k = 0; k <= n; ++k) {
      const float phi = (float(k) / float(n)) * 6.2831855f;
      const V3 q = d * (0.2f * t) + (f * std::cos(phi) - e * std::sin(phi)) * w;
      // v runs from 0 to 0.8 along the tube.
      ergebnis.vertices.push_back({q.x, q.y, q.z, float(k) / float(n), 0.8f * t, 0});
    }
  }
  ergebnis.indices.reserve(size_t(6) * m * n);
  for (uint32_t r = 0; r < m; ++r)
    for (uint32_t k = 0; k < n; ++k) {
      const uint32_t oben = (r + 1) * W + k, unten = r * W + k;
      ergebnis.indices.insert(ergebnis.indices.end(), {oben, unten, unten + 1, oben, unten + 1, oben + 1});
    }

  ergebnis.farbe = GefuelltesBild(S, 0xFF554433u);
  ergebnis.normale = BildFuerAllePixel(S);
  std::vector<V3> relief(size_t(S) * S);
  Rastere(ergebnis.vertices, ergebnis.indices, S, [&](int x, int y, const RasterDreieck& dreieck, float, float l1, float l2) {
    const V3 q = dreieck.Punkt(l1, l2);
    relief[size_t(y) * S + uint32_t(x)] = q;
    // Zero at the foot, full at 1/30 along d; full shadow gives bytes 119, 102 and 85.
    const float schatten = std::clamp(30.0f * q.Punkt(d), 0.0f, 1.0f);
    Zeile(ergebnis.farbe, uint32_t(y))[x] =
        Argb(Byte(schatten * 119.00001f + 0.5f), Byte(schatten * 102.00001f + 0.5f), Byte(schatten * 85.0f + 0.5f));
  });
  // The four-term sum is −4 (∂P/∂u × ∂P/∂v), which for the tube points inward: negated, as for
  // the face, the map points outward.
  BerechneReliefNormalen(relief, S, -1.0f, ergebnis.normale);
  Generator::KopiereRand(ergebnis.farbe);
  Generator::KopiereRand(ergebnis.normale);
  SetzeHebelTransform(ergebnis.transform, f, h.position - h.d0 * 0.02f);
  VerwirfNichtEndliches(ergebnis);
  return ergebnis;
}

// ---- button ----

FertigerPatch Knopf(Generator&, uint32_t key, uint32_t stufe, uint32_t generation, const Generator::KnopfPatch& k) {
  if (!IstStufe(stufe) || !IstEndlich(k.position) || !IstEndlich(k.richtung) || !KnopfGroesseGueltig(k.groesse))
    return LeererDatensatz(key, stufe, generation);
  const V3& d = k.richtung;
  const float r = k.groesse;
  // Near the y axis the helper switches to z so that the cross product stays non-zero.
  const V3 hilfe = std::fabs(d.y) > 0.999f ? V3(0, 0, 1) : V3(0, 1, 0);
  const V3 t1 = d.Kreuz(hilfe).Normalisiert(), t2 = t1.Kreuz(d).Normalisiert();
  const uint32_t n = 2u << stufe, S = KnopfSeite(stufe);
  FertigerPatch ergebnis = LeererDatensatz(key, stufe, generation);
  // gx = −1 maps to the first texel centre 0.5/S, and gx = 1 to the last, (S − 0.5)/S.
  const float skala = (float(S) - 1.0f) / float(S), versatz = 0.5f / float(S);
  ergebnis.vertices.reserve(size_t(n + 1) * (n + 1));
  for (uint32_t j = 0; j <= n; ++j) {
    const float gy = float(2 * j) / float(n) - 1.0f;
    for (uint32_t i = 0; i <= n; ++i) {
      const float gx = float(2 * i) / float(n) - 1.0f;
      const V3 q = t1 * (r * gx) + t2 * (r * gy);
      ergebnis.vertices.push_back({q.x, q.y, q.z, (gx + 1.0f) / 2.0f * skala + versatz, (gy + 1.0f) / 2.0f * skala + versatz, 0});
    }
  }
  ergebnis.indices.reserve(size_t(6) * n * n);
  for (uint32_t j = 0; j < n; ++j)
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t k0 = j * (n + 1) + i, k2 = (j + 1) * (n + 1) + i;
      ergebnis.indices.insert(ergebnis.indices.end(), {k2, k2 + 1, k0, k2 + 1, k0 + 1, k0});
    }

  ergebnis.farbe = GefuelltesBild(S, 0xFFAAAAAAu);
  ergebnis.normale = BildFuerAllePixel(S);
  std::vector<V3> relief(size_t(S) * S);
  Rastere(ergebnis.vertices, ergebnis.indices, S, [&](int x, int y, const RasterDreieck& dreieck, float, float l1, float l2) {
    const V3 q = dreieck.Punkt(l1, l2);
    // L1 distance from the centre: up to r/2 gives w = 1, r or more gives 0. The relief rises 0.4r
    // at w = 1 and sinks 0.2r at w = 0.
    const float w = 1.0f - std::clamp(2.0f * (std::fabs(q.x) + std::fabs(q.y) + std::fabs(q.z)) / r - 1.0f, 0.0f, 1.0f);
    relief[size_t(y) * S + uint32_t(x)] = q + d * ((0.6f * w - 0.2f) * r);
    Zeile(ergebnis.farbe, uint32_t(y))[x] = Grau(Byte(170.0f * w + 0.5f));
  });
  // Sign +1, unlike the face and the lever.
  BerechneReliefNormalen(relief, S, 1.0f, ergebnis.normale);
  // No edge snapping here; every vertex takes the relief.
  SetzeAufRelief(ergebnis.vertices, relief, S);
  Generator::KopiereRand(ergebnis.farbe);
  Generator::KopiereRand(ergebnis.normale);
  SetzeVerschiebung(ergebnis.transform, k.position);
  VerwirfNichtEndliches(ergebnis);
  return ergebnis;
}

}  // namespace Spiel::PatchErbauer
