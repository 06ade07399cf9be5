// The builders' shared passes against their per-texel definitions: the relief normals, whose
// inner texels are done several at a time, the rasteriser, which tests several texels of a row at
// a time, and the face grid's coverage, on which the face's colour image and position buffer rely
// (they are not written before the rasteriser reaches each texel).
#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <random>

#include "PatchbauHilfen.h"

namespace patchbau {
namespace {

// A relief of side S: entries from `eintrag(x, y)`.
template <class F>
std::vector<V3> Relief(uint32_t S, F&& eintrag) {
  std::vector<V3> r(size_t(S) * S);
  for (uint32_t y = 0; y < S; ++y)
    for (uint32_t x = 0; x < S; ++x) r[size_t(y) * S + x] = eintrag(x, y);
  return r;
}

// Every pixel of the whole-map pass equals the per-texel normal: sides around the group width
// (with and without a remainder, too small for an inner texel), both signs, and reliefs whose
// sums are ordinary, zero (flat and constant patches), NaN or infinite, or tiny.
TEST(ReliefNormalen, GleichDemEinzelnenTexel) {
  std::mt19937 zufall(20240611);
  std::uniform_real_distribution<float> wert(-3, 3);
  const float NAN_F = std::numeric_limits<float>::quiet_NaN(), INF_F = std::numeric_limits<float>::infinity();
  const struct Fall {
    const char* name;
    std::function<V3(uint32_t, uint32_t)> eintrag;
  } faelle[] = {
      {"random", [&](uint32_t, uint32_t) { return V3(wert(zufall), wert(zufall), wert(zufall)); }},
      {"tilted plane", [](uint32_t x, uint32_t y) { return V3(float(x) * 0.01f, float(x + 2 * y) * 0.003f, float(y) * 0.01f); }},
      {"flat and constant patches",
       [&](uint32_t x, uint32_t y) { return (x / 3 + y / 2) % 2 ? V3(1, 2, 3) : V3(float(x) * 0.1f, 0, float(y) * 0.1f); }},
      {"not finite here and there",
       [&](uint32_t x, uint32_t y) {
         const uint32_t k = (x * 7 + y * 13) % 17;
         return k == 0 ? V3(NAN_F, 0, 0) : k == 1 ? V3(0, INF_F, 0) : k == 2 ? V3(3e38f, -3e38f, 0) : V3(wert(zufall), 0, wert(zufall));
       }},
      {"tiny", [&](uint32_t, uint32_t) { return V3(wert(zufall) * 1e-20f, wert(zufall) * 1e-20f, wert(zufall) * 1e-20f); }},
  };
  for (const Fall& fall : faelle)
    for (uint32_t S : {1u, 2u, 3u, 5u, 6u, 9u, 10u, 64u, 67u})
      for (float vorzeichen : {-1.0f, 1.0f}) {
        SCOPED_TRACE(std::string(fall.name) + ", side " + std::to_string(S) + ", sign " + std::to_string(int(vorzeichen)));
        const std::vector<V3> r = Relief(S, fall.eintrag);
        Zarvo_Bild normale = Intern::BildFuerAllePixel(S);
        Intern::BerechneReliefNormalen(r, S, vorzeichen, normale);
        for (uint32_t y = 0; y < S; ++y)
          for (uint32_t x = 0; x < S; ++x)
            ASSERT_EQ(Pixel(normale, x, y), Intern::ReliefNormale(r, S, x, y, vorzeichen)) << x << ", " << y;
      }
}

// The per-texel normal itself: the four terms where the neighbours exist, times the sign.
TEST(ReliefNormalen, EinzelnesTexel) {
  // z = x·y over a 3 x 3 relief: each of the centre's four terms is (1, 1, −1); the corner (0, 0)
  // has only (D − M) × (R − M) = (0, 0, −1). A constant relief has no normal.
  const std::vector<V3> r = Relief(3, [](uint32_t x, uint32_t y) { return V3(float(x), float(y), float(x) * float(y)); });
  EXPECT_EQ(Intern::ReliefNormale(r, 3, 1, 1, 1.0f), Intern::PackeNormale(V3(1, 1, -1).Normalisiert()));
  EXPECT_EQ(Intern::ReliefNormale(r, 3, 1, 1, -1.0f), Intern::PackeNormale(V3(-1, -1, 1).Normalisiert()));
  EXPECT_EQ(Intern::ReliefNormale(r, 3, 0, 0, 1.0f), Intern::PackeNormale(V3(0, 0, -1)));
  const std::vector<V3> eben = Relief(3, [](uint32_t, uint32_t) { return V3(1, 2, 3); });
  EXPECT_EQ(Intern::ReliefNormale(eben, 3, 1, 1, -1.0f), 0xFF000000u);
}

// One visit of the rasteriser, its weights as bits.
struct Besuch {
  int x, y;
  uint32_t dreieck;
  uint32_t l0, l1, l2;
  bool operator==(const Besuch&) const = default;
};
std::ostream& operator<<(std::ostream& aus, const Besuch& b) {
  return aus << "(" << b.x << ", " << b.y << ") triangle " << b.dreieck << " weights " << std::hex << b.l0 << " " << b.l1 << " "
             << b.l2 << std::dec;
}

// The face grid at every level of a full face, a triangular stair side (b = 0) and a ramp:
// pruefe(vertices, indices, S) for each.
template <class F>
void FuerJedesFlaechenGitter(F&& pruefe) {
  const Generator::FlaechenPatch flaechen[] = {
      BlockFlaeche(5, 3, 1, 5), {{8, 2, 10}, {-2, 0, 0}, {0, 0, 0}, {-2, 1, 0}, 0}, BlockFlaeche(5, 4, 0, 5, {0.5f, 0, 0.5f, 0})};
  for (const Generator::FlaechenPatch& f : flaechen)
    for (uint32_t stufe = 1; stufe <= 4; ++stufe) {
      SCOPED_TRACE("face grid, level " + std::to_string(stufe));
      std::vector<Spiel::WeltVertex> vertices;
      std::vector<uint32_t> indices;
      Intern::BaueFlaechenGitter(f, stufe, vertices, indices);
      pruefe(vertices, indices, Intern::FlaechenSeite(stufe));
    }
}

// The rasteriser's definition, one texel at a time: triangles in index order, the texel box from
// the corners' u·S and v·S, the sample at the texel centre, λ1 = (du·e2v − dv·e2u)/det and
// λ2 = (e1u·dv − e1v·du)/det, tolerances −0.01 and 1.02.
std::vector<Besuch> EinzelnGerastert(const std::vector<Spiel::WeltVertex>& v, const std::vector<uint32_t>& idx, uint32_t S) {
  std::vector<Besuch> besuche;
  const float seite = float(S);
  auto box = [&](float a, float b, float c, int& von, int& bis) {
    von = int(std::clamp(std::min({a, b, c}) * seite, 0.0f, seite));
    bis = int(std::clamp(std::max({a, b, c}) * seite + 0.999f, 0.0f, seite));
  };
  for (size_t t = 0; t + 2 < idx.size(); t += 3) {
    const Spiel::WeltVertex &a = v[idx[t]], &b = v[idx[t + 1]], &c = v[idx[t + 2]];
    const float e1u = b.u - a.u, e1v = b.v - a.v, e2u = c.u - a.u, e2v = c.v - a.v;
    const float nenner = e1u * e2v - e1v * e2u;
    if (!(nenner != 0.0f) || !std::isfinite(nenner) || !std::isfinite(a.u + b.u + c.u + a.v + b.v + c.v)) continue;
    const float kehr = 1.0f / nenner;
    int x0, x1, y0, y1;
    box(a.u, b.u, c.u, x0, x1);
    box(a.v, b.v, c.v, y0, y1);
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const float du = (float(x) + 0.5f) / seite - a.u, dv = (float(y) + 0.5f) / seite - a.v;
        const float l1 = (du * e2v - dv * e2u) * kehr, l2 = (e1u * dv - e1v * du) * kehr;
        if (l1 > -0.01f && l2 > -0.01f && l1 + l2 < 1.02f)
          besuche.push_back({x, y, uint32_t(t / 3), std::bit_cast<uint32_t>(1.0f - l1 - l2), std::bit_cast<uint32_t>(l1),
                             std::bit_cast<uint32_t>(l2)});
      }
  }
  return besuche;
}

// The rasteriser visits the same texels in the same order with the same weights and triangles as
// its one-texel definition: the face grids at every level (a full face, a stair side, a ramp) and
// random meshes over sides around the lane width, with triangles partly or wholly outside the
// image, tiny ones, ones of zero area and ones with coordinates that are not finite.
TEST(Rasteriser, GleichDerEinzelnenProbe) {
  auto pruefe = [](const std::vector<Spiel::WeltVertex>& vertices, const std::vector<uint32_t>& indices, uint32_t S) {
    std::vector<Besuch> besuche;
    Intern::Rastere(vertices, indices, S, [&](int x, int y, const Intern::RasterDreieck& d, float l0, float l1, float l2) {
      besuche.push_back(
          {x, y, d.nummer, std::bit_cast<uint32_t>(l0), std::bit_cast<uint32_t>(l1), std::bit_cast<uint32_t>(l2)});
    });
    const std::vector<Besuch> erwartet = EinzelnGerastert(vertices, indices, S);
    ASSERT_EQ(besuche.size(), erwartet.size());
    for (size_t i = 0; i < besuche.size(); ++i) ASSERT_EQ(besuche[i], erwartet[i]) << "visit " << i;
  };
  FuerJedesFlaechenGitter(pruefe);
  std::mt19937 zufall(20261213);
  std::uniform_real_distribution<float> koordinate(-0.3f, 1.3f), klein(0.0f, 0.02f), lage(-5, 5);
  const float NAN_F = std::numeric_limits<float>::quiet_NaN();
  for (uint32_t S : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 17u, 64u, 67u}) {
    SCOPED_TRACE("random mesh, side " + std::to_string(S));
    std::vector<Spiel::WeltVertex> vertices;
    std::vector<uint32_t> indices;
    for (uint32_t t = 0; t < 200; ++t) {
      const uint32_t basis = uint32_t(vertices.size());
      const float u = koordinate(zufall), w = koordinate(zufall);
      for (int k = 0; k < 3; ++k) {
        const bool winzig = t % 5 == 1, flach = t % 11 == 2, kaputt = t == 7 && k == 1;
        const float du = winzig ? klein(zufall) : koordinate(zufall) - u, dv = winzig ? klein(zufall) : koordinate(zufall) - w;
        vertices.push_back({lage(zufall), lage(zufall), lage(zufall), kaputt ? NAN_F : u + (k ? du : 0.0f),
                            w + (k ? (flach ? du : dv) : 0.0f), 0});
      }
      indices.insert(indices.end(), {basis, basis + 1, basis + 2});
    }
    pruefe(vertices, indices, S);
  }
}

// The face grid's triangles reach every texel at every level, whatever the face (its texture
// coordinates do not depend on it): a full face, a triangular stair side (b = 0) and a ramp.
TEST(FlaechenGitter, DecktJedesTexel) {
  FuerJedesFlaechenGitter([](const std::vector<Spiel::WeltVertex>& vertices, const std::vector<uint32_t>& indices, uint32_t S) {
    std::vector<uint8_t> besucht(size_t(S) * S, 0);
    Intern::Rastere(vertices, indices, S, [&](int x, int y, const Intern::RasterDreieck&, float, float, float) {
      besucht[size_t(y) * S + uint32_t(x)] = 1;
    });
    const auto luecke = std::find(besucht.begin(), besucht.end(), 0);
    EXPECT_EQ(luecke, besucht.end()) << "texel " << (luecke - besucht.begin()) % S << ", " << (luecke - besucht.begin()) / S;
  });
}

}  // namespace
}  // namespace patchbau
