// The builders' shared passes against their per-texel definitions: the relief normals, whose
// inner texels are done several at a time, and the face grid's coverage, on which the face's
// colour image relies (it starts with the ground colour instead of having each texel written).
#include <gtest/gtest.h>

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

// The face grid's triangles reach every texel at every level, whatever the face (its texture
// coordinates do not depend on it): a full face, a triangular stair side (b = 0) and a ramp.
TEST(FlaechenGitter, DecktJedesTexel) {
  const Generator::FlaechenPatch flaechen[] = {
      BlockFlaeche(5, 3, 1, 5), {{8, 2, 10}, {-2, 0, 0}, {0, 0, 0}, {-2, 1, 0}, 0}, BlockFlaeche(5, 4, 0, 5, {0.5f, 0, 0.5f, 0})};
  for (const Generator::FlaechenPatch& f : flaechen)
    for (uint32_t stufe = 1; stufe <= 4; ++stufe) {
      SCOPED_TRACE("level " + std::to_string(stufe));
      std::vector<Spiel::WeltVertex> vertices;
      std::vector<uint32_t> indices;
      Intern::BaueFlaechenGitter(f, stufe, vertices, indices);
      const uint32_t S = Intern::FlaechenSeite(stufe);
      std::vector<uint8_t> besucht(size_t(S) * S, 0);
      Intern::Rastere(vertices, indices, S, [&](int x, int y, const Intern::RasterDreieck&, float, float, float) {
        besucht[size_t(y) * S + uint32_t(x)] = 1;
      });
      const auto luecke = std::find(besucht.begin(), besucht.end(), 0);
      EXPECT_EQ(luecke, besucht.end()) << "texel " << (luecke - besucht.begin()) % S << ", " << (luecke - besucht.begin()) / S;
    }
}

}  // namespace
}  // namespace patchbau
