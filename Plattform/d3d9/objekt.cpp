/*
 * Implements the shared object base and host memory for the Direct3D layer. HoleSpeicher picks
 * malloc, calloc or the process-wide BlockVorrat from the size and Anfang. GibSpeicherFrei must
 * get the same size, so it takes the same branch back. Each Objekt enters its Konto's set of live
 * objects when built, and on destruction leaves it and returns its kosten; ResetHindernisse scans
 * that set. Binde changes ref and gebunden together, so FremdeRefs stays ref less the device's own
 * references.
 */
#include "Plattform/d3d9/objekt.h"

#include <algorithm>
#include <cstdlib>

#include "Plattform/d3d9/BlockVorrat.h"
#include "Plattform/system/FaserMelder.h"
#include "Plattform/system/Speicher.h"

namespace d3d9 {

namespace {

// Sizes from 64 KiB up go to the BlockVorrat, except in address-checker builds.
constexpr size_t EIGENER_BLOCK = size_t(64) << 10;
constexpr size_t VORRAT_GRENZE = size_t(256) << 20;  // a staging pair of 4096² textures with their chains

// HoleSpeicher and GibSpeicherFrei both test this with the same byte count, so a pointer is handed
// back along the route it came from.
bool InEigenemBlock(size_t bytes) { return !win32::MIT_ADRESS_PRUEFER && bytes >= EIGENER_BLOCK; }

// Never destroyed: surfaces may be freed by other static objects' destructors at exit.
BlockVorrat& Bloecke() {
  static BlockVorrat* vorrat = new BlockVorrat(VORRAT_GRENZE);
  return *vorrat;
}

}  // namespace

// Memory whose old contents may stay comes from the process heap below its own mappings' size:
// what the last such block left there is warm, and the heap serves each size from one region.
void* HoleSpeicher(size_t bytes, Anfang anfang) {
  // Example: Beliebig with 1 MiB is below HeapBloeckeBis (32 MiB) and gets malloc; with 40 MiB it
  // falls through and, outside checker builds, reaches the BlockVorrat.
  if (anfang == Anfang::Beliebig && bytes < win32::HeapBloeckeBis()) return std::malloc(bytes);
  // Beliebig reaches this line only in checker builds; Null below 64 KiB always gets calloc here.
  if (!InEigenemBlock(bytes)) return anfang == Anfang::Null ? std::calloc(bytes, 1) : std::malloc(bytes);
  return Bloecke().Hole(bytes, anfang);
}

void GibSpeicherFrei(void* speicher, size_t bytes) noexcept {
  if (speicher == nullptr) return;
  // When GibFrei answers false the pointer is not one of the Vorrat's, so it goes to std::free.
  if (InEigenemBlock(bytes) && Bloecke().GibFrei(speicher)) return;
  std::free(speicher);
}

Objekt::Objekt(std::shared_ptr<Konto> konto, D3DPOOL pool, uint64_t kosten, std::string art)
    : pool(pool), kosten(kosten), art(std::move(art)), konto(std::move(konto)) {
  // The pointer is the key, so the destructor can erase exactly this entry.
  this->konto->lebende.insert(this);
}

Objekt::~Objekt() {
  // The Konto is shared, so this works even after the device is gone.
  konto->belegt -= kosten;
  konto->lebende.erase(this);
}

UINT Objekt::MehrRef() {
  // A level surface keeps no count of its own; every reference goes to its container.
  if (behaelter) return behaelter->MehrRef();
  return ++ref;
}

UINT Objekt::WenigerRef() {
  if (behaelter) return behaelter->WenigerRef();
  const UINT rest = --ref;
  // The remaining count is read before the delete, so after a 0 the caller must not touch the
  // object.
  if (rest == 0) delete this;
  return rest;
}

std::string ResetHindernisse(const Konto& konto) {
  std::string namen;
  for (Objekt* o : konto.lebende) {
    // Example: ref 3, gebunden 2, eigen 1 gives FremdeRefs 0, so the object does not block a
    // Reset.
    if (o->behaelter || o->pool != D3DPOOL_DEFAULT || o->FremdeRefs() == 0) continue;
    if (!namen.empty()) namen += ", ";
    namen += o->art;
  }
  return namen;
}

HRESULT Belaste(Konto& konto, uint64_t bytes) {
  // Example: budget 100, belegt 90, bytes 20 gives 110 > 100, so the call fails and belegt stays
  // 90.
  if (konto.budget != 0 && konto.belegt + bytes > konto.budget) return D3DERR_OUTOFVIDEOMEMORY;
  konto.belegt += bytes;
  return D3D_OK;
}

namespace {
// Main memory running out, past the account's host limit or what a vector can hold.
void PruefeHostGrenze(const Konto& konto, uint64_t bytes, size_t hoechstens) {
  // Checking against max_size keeps the later size_t conversion lossless.
  if ((konto.hostGrenze != 0 && bytes > konto.hostGrenze) || bytes > hoechstens) throw std::bad_alloc();
}
}  // namespace

void BelegeHostSpeicher(const Konto& konto, std::vector<uint8_t>& speicher, uint64_t bytes) {
  PruefeHostGrenze(konto, bytes, speicher.max_size());
  speicher.assign(size_t(bytes), 0);
}

void BelegeHostSpeicher(const Konto& konto, HostSpeicher& speicher, uint64_t bytes, Anfang anfang) {
  PruefeHostGrenze(konto, bytes, speicher.max_size());
  // A matching size keeps the block: Null zeroes it, Beliebig leaves the old bytes in place.
  if (speicher.size() == bytes) {
    if (anfang == Anfang::Null) std::fill(speicher.begin(), speicher.end(), uint8_t(0));
    return;
  }
  // If the allocation throws, speicher is unchanged. The old block is freed only when frisch goes
  // out of scope after the swap.
  HostSpeicher frisch(static_cast<size_t>(bytes), HostZuteilung<uint8_t>(anfang));
  speicher.swap(frisch);
}

bool operator==(const HostSpeicher& a, const std::vector<uint8_t>& b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

void Binde(Objekt*& platz, Objekt* neu) {
  // Rebinding the same object changes no counts.
  if (platz == neu) return;
  if (neu) {
    // The new reference is taken before the old one is released, so a container shared by both
    // never reaches zero in between.
    neu->MehrRef();
    ++neu->Wurzel()->gebunden;
  }
  Objekt* alt = platz;
  platz = neu;
  if (alt) {
    --alt->Wurzel()->gebunden;
    // This comes last because it may delete alt.
    alt->WenigerRef();
  }
}

// Example: 8 x 2 halves to 4 x 1, 2 x 1 and 1 x 1, giving 4 levels.
UINT VolleKette(UINT breite, UINT hoehe) {
  UINT levels = 1;
  while (breite > 1 || hoehe > 1) {
    breite = std::max(1u, breite / 2);
    hoehe = std::max(1u, hoehe / 2);
    ++levels;
  }
  return levels;
}

uint64_t TexturBytes(D3DFORMAT format, UINT breite, UINT hoehe, UINT levels) {
  uint64_t summe = 0;
  // Each level shifts by l and clamps to 1. Example: 8 x 2 at level 2 is 2 x 1.
  for (UINT l = 0; l < levels; ++l) summe += EbenenGroesse(format, std::max(1u, breite >> l), std::max(1u, hoehe >> l));
  return summe;
}

std::map<DWORD, DWORD> VorgabeRenderZustaende() {
  return {{D3DRS_ZENABLE, 1},
          {D3DRS_ZWRITEENABLE, 1},
          {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
          {D3DRS_CULLMODE, D3DCULL_CCW},
          {D3DRS_ALPHABLENDENABLE, 0},
          {D3DRS_SRCBLEND, D3DBLEND_ONE},
          {D3DRS_DESTBLEND, D3DBLEND_ZERO},
          {D3DRS_BLENDOP, D3DBLENDOP_ADD},
          {D3DRS_SEPARATEALPHABLENDENABLE, 0},
          {D3DRS_SRCBLENDALPHA, D3DBLEND_ONE},
          {D3DRS_DESTBLENDALPHA, D3DBLEND_ZERO},
          {D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD},
          {D3DRS_COLORWRITEENABLE, 0xF},
          {D3DRS_FILLMODE, D3DFILL_SOLID}};
}

std::map<DWORD, DWORD> VorgabeSamplerZustaende() {
  return {{D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP}, {D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP}, {D3DSAMP_ADDRESSW, D3DTADDRESS_WRAP},
          {D3DSAMP_BORDERCOLOR, 0},           {D3DSAMP_MAGFILTER, D3DTEXF_POINT},  {D3DSAMP_MINFILTER, D3DTEXF_POINT},
          {D3DSAMP_MIPFILTER, D3DTEXF_NONE},  {D3DSAMP_MAXMIPLEVEL, 0},            {D3DSAMP_MAXANISOTROPY, 1}};
}

}  // namespace d3d9
