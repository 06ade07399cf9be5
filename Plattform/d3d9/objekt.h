#pragma once
// What both back ends' objects share: Direct3D's reference rules, the charge of default-pool
// objects against the video-memory budget, and main memory for host copies.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Plattform/d3d9/BlockVorrat.h"
#include "Plattform/d3d9/d3d9.h"

namespace d3d9 {

class Objekt;

// Bytes held by default-pool objects and the objects alive; shared by the device and its objects,
// so that objects released after the device still give their bytes back.
struct Konto {
  uint64_t budget = 0;
  uint64_t belegt = 0;
  uint64_t hostGrenze = 0;  // largest host allocation allowed; 0 = no limit
  std::set<Objekt*> lebende;
};

// Base of every object of the device: reference count, device references, pool and charge.
class Objekt {
 public:
  Objekt(std::shared_ptr<Konto> konto, D3DPOOL pool, uint64_t kosten, std::string art);
  virtual ~Objekt();

  UINT MehrRef();
  UINT WenigerRef();
  // The object that owns the count: a level surface's texture, else itself.
  Objekt* Wurzel() { return behaelter ? behaelter : this; }
  // References held by something other than the device.
  UINT FremdeRefs() const { return ref - gebunden - eigen; }

  UINT ref = 1;
  UINT gebunden = 0;  // references of the device's bindings
  UINT eigen = 0;     // the device's own references (back buffer, its depth surface)
  D3DPOOL pool;
  uint64_t kosten;
  std::string art;
  Objekt* behaelter = nullptr;
  std::shared_ptr<Konto> konto;
};

// Moves a device binding from what `platz` holds to `neu`: the device's reference and binding count.
void Binde(Objekt*& platz, Objekt* neu);
// Levels of the full chain down to 1 x 1, and the bytes of `levels` levels.
UINT VolleKette(UINT breite, UINT hoehe);
uint64_t TexturBytes(D3DFORMAT format, UINT breite, UINT hoehe, UINT levels);
// Direct3D 9's render and sampler states after CreateDevice and Reset.
std::map<DWORD, DWORD> VorgabeRenderZustaende();
std::map<DWORD, DWORD> VorgabeSamplerZustaende();

// The names of the default-pool objects something other than the device still references
// (what blocks a Reset), comma-separated.
std::string ResetHindernisse(const Konto& konto);
// Charges `bytes` unless the budget (0 = none) would be passed.
HRESULT Belaste(Konto& konto, uint64_t bytes);

// Host memory, zeroed unless `anfang` is Beliebig. Zeroed memory is calloc, and from 64 KiB on a
// block of a BlockVorrat: a mapping that costs no pass over its bytes until they are written (in
// large pages from several megabytes on), or a freed one of a similar size, warm and cleared once.
// Memory whose old contents may stay is malloc, up to the size the process heap keeps, and a
// BlockVorrat block beyond it, not cleared. The address checker's builds keep the C heap, which it
// watches. HoleSpeicher gives null when the memory cannot be had; GibSpeicherFrei takes the size
// it was asked for.
void* HoleSpeicher(size_t bytes, Anfang anfang);
void GibSpeicherFrei(void* speicher, size_t bytes) noexcept;

// Allocates host memory (HoleSpeicher), zeroed unless made with Anfang::Beliebig: a large block
// arrives as untouched zero pages, so a big surface costs no pass over its bytes until they are
// written. Value-initialising an element therefore writes nothing (with Beliebig, an element holds
// what the memory held); a vector of it is only ever sized fresh (BelegeHostSpeicher).
template <class T>
struct HostZuteilung {
  using value_type = T;
  HostZuteilung() = default;
  explicit HostZuteilung(Anfang anfang) noexcept : anfang(anfang) {}
  template <class U>
  HostZuteilung(const HostZuteilung<U>& andere) noexcept : anfang(andere.anfang) {}
  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    void* p = HoleSpeicher(n * sizeof(T), anfang);
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t n) noexcept { GibSpeicherFrei(p, n * sizeof(T)); }
  template <class U>
  void construct(U*) noexcept {}  // the memory is zero already, or may hold anything
  template <class U, class... A>
  void construct(U* p, A&&... argumente) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(argumente)...);
  }
  template <class U>
  bool operator==(const HostZuteilung<U>&) const noexcept {
    return true;  // any one frees what another allocated
  }
  Anfang anfang = Anfang::Null;
};
// Surface contents and lock memory.
using HostSpeicher = std::vector<uint8_t, HostZuteilung<uint8_t>>;
bool operator==(const HostSpeicher& a, const std::vector<uint8_t>& b);

// Makes `speicher` hold `bytes` bytes of main memory (level contents, lock staging, system-memory
// surfaces, buffer contents), zeroed. Throws std::bad_alloc when they cannot be had, also past the
// account's host limit, which simulates main memory running out. A HostSpeicher of another size
// gets a fresh block (zero pages, nothing written); one of the same size is cleared. With
// Anfang::Beliebig, for contents the caller overwrites whole before they are read, the bytes hold
// whatever the memory held: the same size keeps them, and a reused block is not cleared.
void BelegeHostSpeicher(const Konto& konto, std::vector<uint8_t>& speicher, uint64_t bytes);
void BelegeHostSpeicher(const Konto& konto, HostSpeicher& speicher, uint64_t bytes, Anfang anfang = Anfang::Null);

// Runs `schritt` (returning an HRESULT); main memory running out inside it answers E_OUTOFMEMORY.
template <class Schritt>
HRESULT OhneSpeichermangel(Schritt&& schritt) {
  try {
    return schritt();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

// A new object in three steps, with nothing left behind when one fails: its host part from
// `bau` (E_OUTOFMEMORY when main memory runs out), the charge of `kosten` against the budget, and
// its device memory from `geraeteSpeicher(objekt)`, which answers D3D_OK or the allocation's error.
template <class Schnittstelle, class Bau, class GeraeteSpeicher>
HRESULT ErzeugeObjekt(Konto& konto, uint64_t kosten, Schnittstelle** aus, Bau&& bau, GeraeteSpeicher&& geraeteSpeicher) {
  std::unique_ptr<std::remove_pointer_t<decltype(bau())>> neu;
  HRESULT hr = OhneSpeichermangel([&] {
    neu.reset(bau());
    return D3D_OK;
  });
  if (SUCCEEDED(hr)) hr = Belaste(konto, kosten);
  if (FAILED(hr)) return hr;
  hr = geraeteSpeicher(*neu);
  if (FAILED(hr)) {
    konto.belegt -= kosten;
    return hr;
  }
  neu->kosten = kosten;
  *aus = neu.release();
  return D3D_OK;
}

// The same for objects without device memory of their own.
template <class Schnittstelle, class Bau>
HRESULT ErzeugeObjekt(Konto& konto, uint64_t kosten, Schnittstelle** aus, Bau&& bau) {
  return ErzeugeObjekt(konto, kosten, aus, std::forward<Bau>(bau), [](auto&) { return D3D_OK; });
}

}  // namespace d3d9
