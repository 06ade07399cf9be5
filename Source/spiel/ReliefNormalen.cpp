// The normal map of a relief. The texels inside the border, which have all four neighbours, are
// done Fv::size() at a time: three rows of the relief are kept component by component, so that a
// texel's lanes and its neighbours' load as whole vectors. Each lane performs the scalar path's
// operations in the same order, so both give the same bytes.
#include <experimental/simd>

#include "PatchErbauerIntern.h"

namespace Spiel::PatchErbauer::Intern {

namespace {

namespace stdx = std::experimental;
using Fv = stdx::native_simd<float>;
using Iv = stdx::rebind_simd_t<int32_t, Fv>;
using Uv = stdx::rebind_simd_t<uint32_t, Fv>;

// Fv::size() vectors, one per lane, with the operations of BVektor3 the sums use, written the same.
struct V3v {
  Fv x{0.0f}, y{0.0f}, z{0.0f};
  V3v operator-(const V3v& b) const { return {x - b.x, y - b.y, z - b.z}; }
  V3v operator*(const Fv& s) const { return {x * s, y * s, z * s}; }
  V3v& operator+=(const V3v& b) {
    x += b.x;
    y += b.y;
    z += b.z;
    return *this;
  }
  V3v Kreuz(const V3v& b) const { return {y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x}; }
  Fv Punkt(const V3v& b) const { return x * b.x + y * b.y + z * b.z; }
};

// ---- one texel ----

// The four-term sum at texel (x, y), each term when both its neighbours exist.
V3 ReliefSumme(std::span<const V3> r, uint32_t S, uint32_t x, uint32_t y) {
  const size_t i = size_t(y) * S + x;
  const V3& M = r[i];
  const bool oben = y > 0, unten = y + 1 < S, links = x > 0, rechts = x + 1 < S;
  V3 N;
  if (oben && links) N += (r[i - S] - M).Kreuz(r[i - 1] - M);
  if (rechts && oben) N += (r[i + 1] - M).Kreuz(r[i - S] - M);
  if (links && unten) N += (r[i - 1] - M).Kreuz(r[i + S] - M);
  if (unten && rechts) N += (r[i + S] - M).Kreuz(r[i + 1] - M);
  return N;
}

// PackeNormale(vorzeichen · N / |N|); 0xFF000000 when |N| is 0 or NaN.
uint32_t PackeReliefNormale(const V3& N, float vorzeichen) {
  const float laenge = N.Laenge();
  if (!(laenge > 0.0f)) return 0xFF000000u;
  return PackeNormale(V3(N.x / laenge, N.y / laenge, N.z / laenge) * vorzeichen);
}

// ---- Fv::size() texels of a row ----

// ReliefSumme where all four neighbours exist, given as differences from the texel's entry.
V3v InnereReliefSumme(const V3v& oben, const V3v& unten, const V3v& links, const V3v& rechts) {
  V3v N;
  N += oben.Kreuz(links);
  N += rechts.Kreuz(oben);
  N += links.Kreuz(unten);
  N += unten.Kreuz(rechts);
  return N;
}

// Byte per lane.
Uv Bytes(const Fv& v) {
  Fv begrenzt(0.0f);
  where(v > 0.0f, begrenzt) = stdx::min(v, Fv(255.0f));
  return stdx::static_simd_cast<Uv>(stdx::static_simd_cast<Iv>(begrenzt));
}

// PackeReliefNormale per lane.
Uv PackeReliefNormalen(const V3v& N, float vorzeichen) {
  const Fv laenge = stdx::sqrt(N.Punkt(N));
  const V3v n = V3v{N.x / laenge, N.y / laenge, N.z / laenge} * Fv(vorzeichen);
  const Fv::mask_type leer = !(laenge > 0.0f);
  const auto kanal = [&](const Fv& c) {  // 0 in the lanes of a zero or NaN length
    Fv v = c * 127.99f + 127.0f;
    where(leer, v) = 0.0f;
    return Bytes(v);
  };
  return Uv(0xFF000000u) | kanal(n.x) << 16 | kanal(n.y) << 8 | kanal(n.z);
}

// Rows y − 1, y and y + 1 of the relief, each as three arrays of x, y and z.
class Zeilenfenster {
 public:
  Zeilenfenster(std::span<const V3> relief, uint32_t S) : r(relief), S(S), komponenten(size_t(9) * S) {}

  // Moves the window to row y (1 ≤ y ≤ S − 2), reading each row once while going down.
  void Zeige(uint32_t y) {
    if (naechste + 1 < y || naechste > y + 2) naechste = y - 1;  // a jump: read all three
    while (naechste <= y + 1) Entflechte(naechste++);
    mitte = y;
  }
  // The entries of row mitte + dy at columns x .. x + Fv::size() − 1.
  V3v Lanes(int dy, uint32_t x) const {
    const float* k = &komponenten[size_t(3) * S * ((mitte + uint32_t(3 + dy)) % 3) + x];
    return {Fv(k, stdx::element_aligned), Fv(k + S, stdx::element_aligned), Fv(k + 2 * size_t(S), stdx::element_aligned)};
  }

 private:
  void Entflechte(uint32_t y) {
    float* k = &komponenten[size_t(3) * S * (y % 3)];
    const V3* zeile = &r[size_t(y) * S];
    for (uint32_t x = 0; x < S; ++x) {
      k[x] = zeile[x].x;
      k[S + x] = zeile[x].y;
      k[2 * size_t(S) + x] = zeile[x].z;
    }
  }

  std::span<const V3> r;
  uint32_t S;
  std::vector<float> komponenten;
  uint32_t naechste = 0, mitte = 0;  // the next row to read; the window's middle
};

// The texels 1 .. of row y (1 ≤ y ≤ S − 2) in groups of Fv::size() while the group stays inside
// the border; returns the first column not done.
uint32_t InnereZeile(Zeilenfenster& fenster, uint32_t S, uint32_t y, float vorzeichen, uint32_t* zeile) {
  constexpr uint32_t L = uint32_t(Fv::size());
  fenster.Zeige(y);
  uint32_t x = 1;
  for (; x + L < S; x += L) {
    const V3v M = fenster.Lanes(0, x);
    const V3v N = InnereReliefSumme(fenster.Lanes(-1, x) - M, fenster.Lanes(1, x) - M, fenster.Lanes(0, x - 1) - M,
                                    fenster.Lanes(0, x + 1) - M);
    PackeReliefNormalen(N, vorzeichen).copy_to(zeile + x, stdx::element_aligned);
  }
  return x;
}

}  // namespace

uint32_t ReliefNormale(std::span<const V3> relief, uint32_t S, uint32_t x, uint32_t y, float vorzeichen) {
  return PackeReliefNormale(ReliefSumme(relief, S, x, y), vorzeichen);
}

void BerechneReliefNormalen(std::span<const V3> r, uint32_t S, float vorzeichen, Zarvo_Bild& normale) {
  Zeilenfenster fenster(r, S);
  for (uint32_t y = 0; y < S; ++y) {
    uint32_t* zeile = Zeile(normale, y);
    uint32_t x = 0;
    if (y > 0 && y + 1 < S) {
      zeile[0] = ReliefNormale(r, S, 0, y, vorzeichen);
      x = InnereZeile(fenster, S, y, vorzeichen, zeile);
    }
    for (; x < S; ++x) zeile[x] = ReliefNormale(r, S, x, y, vorzeichen);
  }
}

}  // namespace Spiel::PatchErbauer::Intern
